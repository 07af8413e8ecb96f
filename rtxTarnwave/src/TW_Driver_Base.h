// Port layer of the RX/TX library: the open line, the reader thread that only moves received
// bytes into the byte queue, the frame parser (run on the caller's thread) and the frame writer.
#pragma once

#include "FrameCodec.h"
#include "tarnwave/LinePort.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace rtx_legacy {

// This generation's limits on the line.
constexpr rtx::FrameLimits kFrameLimits{rtx::kEarlierMaxPayload, rtx::IsAcceptedEarlierReceiverCode};

// One frame off the line; payload bytes beyond length are zero.
using Frame = rtx::ReplyRecord;

class TW_Driver_Base {
public:
    using Clock = std::chrono::steady_clock;

    explicit TW_Driver_Base(bool bridge);
    virtual ~TW_Driver_Base();
    TW_Driver_Base(const TW_Driver_Base&) = delete;
    TW_Driver_Base& operator=(const TW_Driver_Base&) = delete;

    bool isBridge() const { return bridge_; }
    bool openPort(const std::string& name, std::uint32_t baud, bool rts, bool dtr);
    void closePort();
    bool portOpen() const { return line_ != nullptr; }
    bool lastTransferFailed() const { return transferFailed_.load(); }

    // Builds and writes one frame; refuses payloads over this generation's limit.
    bool sendFrame(std::uint8_t code, const std::uint8_t* payload, std::size_t length);

    // Runs every queued byte through the parser and hands complete frames to onFrame,
    // under the frame lock.
    void processFrames();
    // Parses the given bytes as if they had been received (the same path as processFrames).
    void processBytes(const std::uint8_t* bytes, std::size_t count);
    // Blocks until the reader queues a byte or the deadline passes.
    void waitForBytes(Clock::time_point deadline);

    std::uint16_t errorState = 0; // 0 none, 2 hardware initialisation failed

protected:
    virtual void onFrame(const Frame& frame) = 0;
    virtual void afterFrameWritten(std::uint8_t code, const std::uint8_t* payload, std::size_t length) = 0;
    void resetParser();
    std::mutex frameLock_;

private:
    void readerLoop();
    void stopReader();

    const bool bridge_;
    std::unique_ptr<tarnwave::LinePort> line_;
    std::mutex portLock_;

    std::mutex queueLock_;
    std::condition_variable queueChanged_;
    std::deque<std::uint8_t> byteQueue_;

    std::thread reader_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> transferFailed_{false};
    rtx::cFrameParser parser_{kFrameLimits};
};

} // namespace rtx_legacy
