/*
 * Carries outgoing frames from send() or sendRaw() to the port writer and the log. send() encodes
 * the frame and applies the drop fault, the corrupt fault and the reply delay in that order;
 * enqueue() then holds the frame back or gives it a slot on the simulated line, and deliver()
 * writes and logs it. lineFreeAt_ links the slots, since it keeps the moment the line next falls
 * idle.
 */
#include "frame_output.h"

#include "wire_frame.h"

namespace tarnwave_sim {

FrameOutput::FrameOutput(Scheduler& scheduler, FrameLog& log, const Pacing& pacing)
    : scheduler_(scheduler), log_(log), lineTiming_(pacing.lineTiming), baud_(pacing.baud)
{
}

// Ceiling division: 10 bytes at 115200 baud are 100 bits, or 868055.6 ns, which counts as 868056.
// The baud rate must not be zero.
Duration FrameOutput::frameLineTime(std::size_t bytes) const
{
    // 8N1: start bit, 8 data bits, stop bit. Rounded up so the line is never faster than real.
    const auto nanos = (static_cast<long long>(bytes) * 10 * 1000000000LL + baud_ - 1) / baud_;
    return std::chrono::duration_cast<Duration>(std::chrono::nanoseconds(nanos));
}

void FrameOutput::send(FrameKind kind, std::uint8_t code, std::span<const std::uint8_t> payload)
{
    auto bytes = encodeFrame(code, payload);
    // Injected frames pass both faults by without using up their counts. A dropped frame returns
    // here, so it leaves the corrupt count alone.
    if (kind != FrameKind::Injected && drop_.hits(code)) {
        --drop_.remaining;
        log_.add(scheduler_.now(), Direction::ToHost, std::move(bytes), "dropped");
        return;
    }
    std::string note;
    if (kind != FrameKind::Injected && corrupt_.hits(code)) {
        --corrupt_.remaining;
        bytes.back() ^= 0xFF; // a wrong check byte: the host must throw the frame away
        note = "corrupted";
    }
    if (kind == FrameKind::Reply && replyDelay_ > Duration::zero()) {
        // Only replies wait, so an event sent meanwhile can overtake one. Whether output is held
        // is tested when the delay ends, not now.
        scheduler_.after(replyDelay_, [this, bytes = std::move(bytes), note = std::move(note)]() mutable {
            enqueue(std::move(bytes), std::move(note));
        });
        return;
    }
    enqueue(std::move(bytes), std::move(note));
}

void FrameOutput::sendRaw(std::vector<std::uint8_t> bytes)
{
    enqueue(std::move(bytes), "raw");
}

void FrameOutput::enqueue(std::vector<std::uint8_t> bytes, std::string note)
{
    if (held_) {
        heldFrames_.emplace_back(std::move(bytes), std::move(note));
        return;
    }
    if (sent_)
        sent_(bytes, note);
    if (!lineTiming_) {
        deliver(bytes, note);
        return;
    }
    const TimePoint now = scheduler_.now();
    // Frames run back to back: with the line busy until 5 ms and the time at 3 ms, a 1 ms frame is
    // done at 6 ms.
    const TimePoint start = lineFreeAt_ > now ? lineFreeAt_ : now;
    const TimePoint done = start + frameLineTime(bytes.size());
    lineFreeAt_ = done;
    ++onTheLine_;
    scheduler_.at(done, [this, bytes = std::move(bytes), note = std::move(note)] {
        --onTheLine_;
        deliver(bytes, note);
    });
}

std::size_t FrameOutput::release()
{
    // Cleared before the loop, or enqueue() would put the frames straight back into heldFrames_.
    held_ = false;
    auto frames = std::move(heldFrames_);
    heldFrames_.clear();
    for (auto& [bytes, note] : frames)
        enqueue(std::move(bytes), std::move(note));
    return frames.size();
}

void FrameOutput::deliver(const std::vector<std::uint8_t>& bytes, const std::string& note)
{
    const bool written = writer_ && writer_(bytes);
    std::string logged = note;
    // A frame the writer did not take is still logged, and a note such as "raw" is kept in front.
    if (!written)
        logged = logged.empty() ? "port closed" : logged + ", port closed";
    log_.add(scheduler_.now(), Direction::ToHost, bytes, std::move(logged));
}

} // namespace tarnwave_sim
