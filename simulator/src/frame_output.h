// The receiver's transmit side: faults that hit outgoing frames, then the serial line's pace.
//
// With line timing on, a frame reaches the host no earlier than the moment its last byte would
// have left a 115200-baud 8N1 line (10 bit times per byte) behind every frame before it, so a
// host never sees data faster than the real receiver could deliver it.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "frame_log.h"
#include "scenario.h"
#include "scheduler.h"

namespace tarnwave_sim {

enum class FrameKind { Reply, Event, Notice, Injected };

// N frames to come that a fault hits; an empty code set means any code.
struct FrameFault {
    unsigned remaining = 0;
    std::set<std::uint8_t> codes;
    bool hits(std::uint8_t code) const { return remaining > 0 && (codes.empty() || codes.count(code)); }
};

class FrameOutput {
public:
    // Writes bytes to the port; returns false when no host has the port open (bytes are lost,
    // as they are on a real line nobody listens to).
    using PortWriter = std::function<bool(const std::vector<std::uint8_t>&)>;

    FrameOutput(Scheduler& scheduler, FrameLog& log, const Pacing& pacing);
    void setPortWriter(PortWriter writer) { writer_ = std::move(writer); }
    // Called with every frame as it is put on the line (not dropped, not held), before the line
    // delivers it: what the receiver does next comes after this frame.
    using SentObserver = std::function<void(const std::vector<std::uint8_t>& bytes, const std::string& note)>;
    void setSentObserver(SentObserver observer) { sent_ = std::move(observer); }

    void send(FrameKind kind, std::uint8_t code, std::span<const std::uint8_t> payload);
    // Raw bytes exactly as given (tests of the host's parser); they take line time like a frame.
    void sendRaw(std::vector<std::uint8_t> bytes);

    FrameFault& dropFault() { return drop_; }
    FrameFault& corruptFault() { return corrupt_; }
    void setReplyDelay(Duration d) { replyDelay_ = d; }
    Duration replyDelay() const { return replyDelay_; }
    void setLineTiming(bool on) { lineTiming_ = on; }
    bool lineTiming() const { return lineTiming_; }
    void setBaud(unsigned baud) { baud_ = baud; }
    Duration frameLineTime(std::size_t bytes) const;
    // A host opening the port finds an idle line.
    void resetLine() { lineFreeAt_ = TimePoint{}; }
    // While held, frames the receiver sends wait (in order, not yet on the line nor logged) until
    // release(), so a host can be kept inside one step for as long as a test needs; frames
    // already on the line still arrive. release() returns the frames let go.
    void hold() { held_ = true; }
    std::size_t release();
    bool held() const { return held_; }
    // No frame is on its way along the line: every frame sent so far has been delivered (or found
    // the port closed) and logged.
    bool drained() const { return onTheLine_ == 0; }

private:
    void enqueue(std::vector<std::uint8_t> bytes, std::string note);
    void deliver(const std::vector<std::uint8_t>& bytes, const std::string& note);

    Scheduler& scheduler_;
    FrameLog& log_;
    PortWriter writer_;
    SentObserver sent_;
    bool lineTiming_;
    unsigned baud_;
    Duration replyDelay_{};
    TimePoint lineFreeAt_{};
    std::size_t onTheLine_ = 0;
    FrameFault drop_, corrupt_;
    bool held_ = false;
    std::vector<std::pair<std::vector<std::uint8_t>, std::string>> heldFrames_;
};

} // namespace tarnwave_sim
