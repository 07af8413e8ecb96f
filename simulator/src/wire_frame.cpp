/*
 * Builds the frames sent to the host and cuts the host's bytes into commands. encodeFrame does its
 * work in a single call, while CommandFrameParser keeps its place between calls to feed, so a
 * frame may arrive split at any byte. A finished or rejected frame resets the parser before its
 * handler runs.
 */
#include "wire_frame.h"

#include <algorithm>

namespace tarnwave_sim {

std::uint8_t frameCheck(std::span<const std::uint8_t> bytesBeforeCheck)
{
    std::uint8_t check = 0;
    for (auto b : bytesBeforeCheck)
        check ^= b;
    return check;
}

std::vector<std::uint8_t> encodeFrame(std::uint8_t code, std::span<const std::uint8_t> payload)
{
    const std::size_t n = std::min(payload.size(), kMaxReplyPayload);
    std::vector<std::uint8_t> out;
    out.reserve(n + 4);
    out.push_back(kFrameStart);
    out.push_back(code);
    out.push_back(static_cast<std::uint8_t>(n));
    out.insert(out.end(), payload.begin(), payload.begin() + static_cast<std::ptrdiff_t>(n));
    // At this point out holds start, code, length and payload. Code 0x10 with the payload byte
    // 0x02 gives D3 10 01 02, and the check is 0xC0.
    out.push_back(frameCheck(out));
    return out;
}

CommandFrameParser::CommandFrameParser(FrameHandler onFrame, RejectHandler onReject)
    : onFrame_(std::move(onFrame)), onReject_(std::move(onReject))
{
}

void CommandFrameParser::reset()
{
    state_ = State::Idle;
    raw_.clear();
    frame_ = Frame{};
    length_ = 0;
    check_ = 0;
}

void CommandFrameParser::feed(std::span<const std::uint8_t> bytes)
{
    for (const std::uint8_t b : bytes) {
        switch (state_) {
        case State::Idle:
            // Only an idle parser looks for the start byte; 0xD3 later in a frame is ordinary
            // data.
            if (b == kFrameStart) {
                raw_.assign(1, b);
                check_ = b;
                state_ = State::Code;
            }
            break;
        case State::Code:
            raw_.push_back(b);
            check_ ^= b;
            frame_.code = b;
            frame_.payload.clear();
            state_ = State::Length;
            break;
        case State::Length:
            raw_.push_back(b);
            if (b > kMaxCommandPayload) {
                auto raw = raw_;
                reset();
                if (onReject_)
                    onReject_(RejectReason::TooLong, raw);
                break;
            }
            check_ ^= b;
            length_ = b;
            // An empty payload must skip the Payload state, which stores a byte before it compares
            // sizes and so would never match 0.
            state_ = length_ == 0 ? State::Check : State::Payload;
            break;
        case State::Payload:
            raw_.push_back(b);
            check_ ^= b;
            frame_.payload.push_back(b);
            if (frame_.payload.size() == length_)
                state_ = State::Check;
            break;
        case State::Check: {
            raw_.push_back(b);
            const bool good = b == check_;
            // Both are taken out first because reset clears them; the handler then finds the
            // parser idle.
            auto raw = raw_;
            Frame frame = std::move(frame_);
            reset();
            if (good) {
                if (onFrame_)
                    onFrame_(frame);
            } else if (onReject_) {
                onReject_(RejectReason::BadCheck, raw);
            }
            break;
        }
        }
    }
}

} // namespace tarnwave_sim
