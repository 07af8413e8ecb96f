// Port layer of the heart-rate library: the open line, the reader thread that moves received
// bytes into the byte queue and notices a lost line, and the 4-byte frame reader and writer.
#pragma once

#include "tarnwave/LinePort.h"

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace rx_legacy {

struct Frame {
    std::uint8_t code = 0, p1 = 0, p2 = 0;
};

std::array<std::uint8_t, 4> encodeFrame(const Frame& f);
bool validFrame(const std::array<std::uint8_t, 4>& bytes);

// Port errors, as the host's calls see them.
enum PortError : std::uint8_t {
    kPortOk = 0,
    kPortIoFailed = 1,   // a serial read or write failed
    kBridgeNotFound = 2, // the bridge device is gone or was not found
    kBridgeIoError = 4,  // the bridge reported an I/O error
};

class HrPort {
public:
    using Clock = std::chrono::steady_clock;
    // Called on the reader thread when a bridge device was lost and should be reopened.
    using LostHandler = std::function<void()>;

    HrPort(std::unique_ptr<tarnwave::LinePort> line, bool bridge, int receiveTimeoutMs, LostHandler onBridgeLost);
    ~HrPort();
    HrPort(const HrPort&) = delete;
    HrPort& operator=(const HrPort&) = delete;

    std::uint8_t error() const { return error_.load(); }
    int receiveTimeoutMs() const { return timeoutMs_; }

    bool send(const Frame& f);
    // Reads one frame. wait: up to the receive time-out; otherwise only what has arrived
    // (a frame already started gets 10 ms to complete). False on time-out.
    bool read(bool wait, Frame& out);

private:
    void readerLoop();

    std::unique_ptr<tarnwave::LinePort> line_;
    const bool bridge_;
    const int timeoutMs_;
    LostHandler onBridgeLost_;

    std::mutex portLock_;
    std::mutex queueLock_;
    std::condition_variable queueChanged_;
    std::deque<std::uint8_t> queue_;

    std::atomic<std::uint8_t> error_{kPortOk};
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

} // namespace rx_legacy
