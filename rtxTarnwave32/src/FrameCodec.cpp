/*
 * Builds command frames and cuts the received byte stream back into frames, one byte per Push
 * call. Both directions use the same XOR rule, which BuildCommandFrame applies in one go and the
 * parser accumulates as bytes arrive. The parser holds its partial frame in members, so a frame
 * may be spread over several reads. A good frame is copied to frame_, which Reset leaves alone, so
 * it outlives the return to Idle.
 */
#include "FrameCodec.h"

#include <cstring>

namespace rtx {

uint8_t FrameCheck(uint8_t code, std::span<const uint8_t> payload)
{
    // With code 4 and no payload the check is 0xD3 ^ 4 ^ 0 = 0xD7.
    uint8_t check = kFrameStart ^ code ^ static_cast<uint8_t>(payload.size());
    for (uint8_t b : payload)
        check ^= b;
    return check;
}

std::vector<uint8_t> BuildCommandFrame(uint8_t code, std::span<const uint8_t> payload, std::size_t maxPayload)
{
    if (payload.size() > maxPayload)
        return {};
    std::vector<uint8_t> frame;
    frame.reserve(payload.size() + 4);
    frame.push_back(kFrameStart);
    frame.push_back(code);
    frame.push_back(static_cast<uint8_t>(payload.size()));
    frame.insert(frame.end(), payload.begin(), payload.end());
    frame.push_back(FrameCheck(code, payload));
    return frame;
}

void cFrameParser::Reset()
{
    state_ = State::Idle;
    code_ = 0xFF;
    count_ = 0;
    length_ = 0;
    check_ = 0;
    std::memset(payload_, 0, sizeof payload_);
}

bool cFrameParser::Push(uint8_t b)
{
    switch (state_) {
    case State::Idle:
        if (b == kFrameStart) {
            check_ = kFrameStart;
            state_ = State::Code;
        }
        return false;
    case State::Code:
        check_ ^= b;
        code_ = b;
        count_ = 0;
        if (limits_.acceptsCode(b)) {
            state_ = State::Length;
        } else {
            ++dropped_;
            Reset();
        }
        return false;
    case State::Length:
        if (b <= limits_.maxPayload) {
            check_ ^= b;
            length_ = b;
            state_ = State::Payload;
        } else {
            ++dropped_;
            Reset();
        }
        return false;
    case State::Payload:
        // The byte after the last payload byte is the check; with length 0 that is the first byte
        // seen here.
        if (count_ < length_) {
            check_ ^= b;
            payload_[count_++] = b;
            return false;
        }
        {
            const bool good = (b == check_);
            if (good) {
                frame_.code = code_;
                frame_.length = length_;
                // Copies the whole buffer, zeroed by Reset before each frame, so no bytes of an
                // earlier frame remain beyond length.
                std::memcpy(frame_.payload, payload_, sizeof payload_);
                frame_.check = b;
            } else {
                ++dropped_;
            }
            Reset();
            return good;
        }
    }
    return false;
}

} // namespace rtx
