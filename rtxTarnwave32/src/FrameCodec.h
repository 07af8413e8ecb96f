#pragma once
// The receiver line's byte rules, free of I/O: building command frames and cutting the
// incoming byte stream into frames. Both receiver libraries use it; each gives its own limits.
//
// Frame: 0xD3, code, length N, N payload bytes, check = XOR of every preceding byte.
// This library sends at most 64 payload bytes; the receiver may send up to 128, with codes
// 0..35 (replies) or 64..96 (64 ends any reply wait, 65..69 events, 96 start-up notice).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "DriverRecords.h"
#include "ReceiverProtocol.h"

namespace rtx {

// What one receiver generation may send: the longest payload and the codes it uses.
struct FrameLimits {
    std::size_t maxPayload;
    bool (*acceptsCode)(uint8_t code);
};
constexpr FrameLimits kReceiverFrameLimits{kMaxReceivePayload, IsAcceptedReceiverCode};

// XOR check over start byte, code, length and payload.
uint8_t FrameCheck(uint8_t code, std::span<const uint8_t> payload);

// Returns the complete command frame, or an empty vector when the payload is longer than
// maxPayload bytes (such a frame is never sent).
std::vector<uint8_t> BuildCommandFrame(uint8_t code, std::span<const uint8_t> payload,
                                       std::size_t maxPayload = kMaxCommandPayload);

// Four-state receive parser: Idle -> Code -> Length -> Payload -> Idle. Bad frames (code or
// length out of range, wrong check) are dropped and parsing restarts at the next start byte;
// a rejected code or length byte is not itself re-examined as a start byte.
class cFrameParser {
public:
    enum class State : uint8_t { Idle, Code, Length, Payload };

    // limits.maxPayload is at most kMaxReceivePayload.
    explicit cFrameParser(FrameLimits limits = kReceiverFrameLimits) : limits_(limits) { Reset(); }

    // Feeds one byte. Returns true when it completed a frame with a good check; the frame is
    // then available from Frame() until the next call.
    bool Push(uint8_t byte);

    template <typename OnFrame>
    void Feed(std::span<const uint8_t> bytes, OnFrame&& onFrame)
    {
        for (uint8_t b : bytes) {
            if (Push(b))
                onFrame(frame_);
        }
    }

    void Reset();
    const ReplyRecord& Frame() const { return frame_; }
    State CurrentState() const { return state_; }
    // Frames thrown away since construction (bad code, bad length or bad check).
    uint64_t Dropped() const { return dropped_; }

private:
    FrameLimits limits_;
    State state_ = State::Idle;
    uint8_t code_ = 0xFF;
    uint8_t count_ = 0;
    uint8_t length_ = 0;
    uint8_t check_ = 0;
    uint8_t payload_[kMaxReceivePayload] = {};
    ReplyRecord frame_{};
    uint64_t dropped_ = 0;
};

} // namespace rtx
