/*
 * Carries four-byte frames over a serial line. A background thread moves incoming bytes into a
 * queue, from which read() assembles and checks frames, while send() writes directly from the
 * calling thread. The queue has its own lock, so a slow write does not hold up reception. A line
 * failure ends the thread and leaves an error code that read() checks.
 */
#include "HrPort.h"

#include "Log.h"

namespace rx_legacy {

std::array<std::uint8_t, 4> encodeFrame(const Frame& f)
{
    if (f.code == 0 && f.p1 == 0 && f.p2 == 0)
        return {0, 0, 0, 0}; // the zero frame
    // The check byte makes all four XOR to 0xFF: code 1, p1 2, p2 0 XOR to 3, so the check is
    // 0xFC.
    return {f.code, f.p1, f.p2, static_cast<std::uint8_t>(~(f.code ^ f.p1 ^ f.p2))};
}

bool validFrame(const std::array<std::uint8_t, 4>& b)
{
    return (b[0] ^ b[1] ^ b[2] ^ b[3]) == 0xFF;
}

HrPort::HrPort(std::unique_ptr<tarnwave::LinePort> line, bool bridge, int receiveTimeoutMs, LostHandler onBridgeLost)
    : line_(std::move(line)), bridge_(bridge), timeoutMs_(receiveTimeoutMs), onBridgeLost_(std::move(onBridgeLost))
{
    reader_ = std::thread([this] { readerLoop(); });
}

HrPort::~HrPort()
{
    // The reader uses line_ without portLock_, so it must have ended before the line is destroyed.
    stop_ = true;
    reader_.join();
    std::lock_guard lock(portLock_);
    line_.reset();
}

void HrPort::readerLoop()
{
    std::uint8_t buffer[256];
    while (!stop_) {
        std::size_t got = 0;
        tarnwave::ReadStatus status = line_->read(buffer, sizeof buffer, got, 10);
        if (status == tarnwave::ReadStatus::Data) {
            std::lock_guard lock(queueLock_);
            queue_.insert(queue_.end(), buffer, buffer + got);
            queueChanged_.notify_all();
            continue;
        }
        if (status == tarnwave::ReadStatus::NoData)
            continue;
        // The line failed: the port stays unusable until it is reopened, by the host or, for a
        // bridge device, by the reconnect.
        if (!bridge_) {
            error_ = kPortIoFailed;
        } else {
            error_ = status == tarnwave::ReadStatus::DeviceGone ? kBridgeNotFound : kBridgeIoError;
        }
        logLine("reading " + line_->describe() + " failed (port error " + std::to_string(error_.load()) + ")");
        {
            // Taking the lock keeps this wake-up from falling between a waiting read()'s error
            // check and its wait, where it would be missed.
            std::lock_guard lock(queueLock_);
            queueChanged_.notify_all();
        }
        // The handler runs on the reader thread, so it must not destroy this port: the destructor
        // would join the thread from itself.
        if (bridge_ && onBridgeLost_)
            onBridgeLost_();
        return;
    }
}

bool HrPort::send(const Frame& f)
{
    auto bytes = encodeFrame(f);
    bool ok;
    {
        std::lock_guard lock(portLock_);
        ok = line_->write(bytes.data(), bytes.size());
    }
    if (!ok) {
        error_ = kPortIoFailed;
        logLine("writing to " + line_->describe() + " failed");
    }
    return ok;
}

bool HrPort::read(bool wait, Frame& out)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs_);
    bool frameStarted = false;
    std::array<std::uint8_t, 4> window{};
    std::size_t have = 0;
    std::unique_lock lock(queueLock_);
    for (;;) {
        while (have < 4 && !queue_.empty()) {
            window[have++] = queue_.front();
            queue_.pop_front();
            // A non-waiting read gives a frame it has begun at most 10 ms to complete, or the
            // normal time-out if that is shorter.
            if (!wait && !frameStarted) {
                frameStarted = true;
                deadline = std::min(deadline, Clock::now() + std::chrono::milliseconds(10));
            }
        }
        if (have == 4) {
            if (validFrame(window)) {
                out = Frame{window[0], window[1], window[2]};
                return true;
            }
            // Out of step with the receiver: drop what is queued, ask the receiver to resync
            // with the zero frame, and read on from the next frame.
            queue_.clear();
            have = 0;
            // Released so the reader thread can keep queueing bytes during the write.
            lock.unlock();
            logLine("frame with a bad check dropped; resynchronising");
            send(Frame{});
            lock.lock();
            continue;
        }
        if (!wait && have == 0)
            return false;
        // Checked only after the queue has been used, so complete frames received before a failure
        // are still delivered.
        if (error_ != kPortOk || Clock::now() >= deadline)
            return false;
        queueChanged_.wait_until(lock, deadline);
    }
}

} // namespace rx_legacy
