// The receiver's side of the serial framing: 0xD3, code, length, payload, check, where the check
// is the exclusive-or of every byte before it.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace tarnwave_sim {

constexpr std::uint8_t kFrameStart = 0xD3;
// The receiver takes no command payload longer than this; such a frame is dropped whole.
constexpr std::size_t kMaxCommandPayload = 64;
// What one receiver frame can carry towards the host.
constexpr std::size_t kMaxReplyPayload = 128;

struct Frame {
    std::uint8_t code = 0;
    std::vector<std::uint8_t> payload;
};

// Builds one receiver-to-host frame. Payloads over kMaxReplyPayload are a programming error of
// the simulator and are cut to that size rather than sent malformed.
std::vector<std::uint8_t> encodeFrame(std::uint8_t code, std::span<const std::uint8_t> payload);
std::uint8_t frameCheck(std::span<const std::uint8_t> bytesBeforeCheck);

// Why a run of host bytes did not become a command.
enum class RejectReason { BadCheck, TooLong };

// Cuts the host's byte stream into command frames. Bytes before a start byte are skipped; a
// frame with a wrong check byte or a length over 64 is dropped and the search for the next
// start byte begins with the byte after the one that gave it away.
class CommandFrameParser {
public:
    using FrameHandler = std::function<void(const Frame&)>;
    using RejectHandler = std::function<void(RejectReason, std::span<const std::uint8_t> bytes)>;

    CommandFrameParser(FrameHandler onFrame, RejectHandler onReject);
    void feed(std::span<const std::uint8_t> bytes);
    void reset();

private:
    enum class State { Idle, Code, Length, Payload, Check };
    FrameHandler onFrame_;
    RejectHandler onReject_;
    State state_ = State::Idle;
    std::vector<std::uint8_t> raw_; // the frame so far, for the reject log
    Frame frame_;
    std::uint8_t length_ = 0;
    std::uint8_t check_ = 0;
};

} // namespace tarnwave_sim
