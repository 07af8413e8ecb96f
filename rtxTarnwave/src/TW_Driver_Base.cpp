/*
 * Moves bytes between an open line and the frame parser. The reader thread appends what it reads
 * to byteQueue_ and wakes waitForBytes; processFrames then empties the queue on the calling thread
 * and feeds the parser, which hands complete frames to onFrame. Sending goes straight from
 * sendFrame to the line. Three locks keep these apart: portLock_ for writing and closing,
 * queueLock_ for the queue, frameLock_ for the parser.
 */
#include "TW_Driver_Base.h"

#include "Log.h"
#include "tarnwave/OpenLine.h"
#include "tarnwave/PortName.h"

#include <span>
#include <vector>

namespace rtx_legacy {

TW_Driver_Base::TW_Driver_Base(bool bridge) : bridge_(bridge) {}

TW_Driver_Base::~TW_Driver_Base()
{
    closePort();
}

bool TW_Driver_Base::openPort(const std::string& name, std::uint32_t baud, bool rts, bool dtr)
{
    closePort();
    const tarnwave::PortTarget target = tarnwave::classifyPortName(name, true);
    // A bridge device is found by its description and runs at the rate asked for.
    const tarnwave::BridgeOpening bridgeOpening{
        .bySerialNumber = false, .baud = baud, .transferParameter = std::nullopt};
    std::unique_ptr<tarnwave::LinePort> line =
        tarnwave::openLineByName(target, name, baud, bridgeOpening, rts, dtr, logLine);
    if (!line)
        return false;
    {
        std::lock_guard lock(queueLock_);
        byteQueue_.clear();
    }
    // The flags and the line are set before the thread starts, because readerLoop uses them at
    // once.
    transferFailed_ = false;
    stop_ = false;
    line_ = std::move(line);
    reader_ = std::thread([this] { readerLoop(); });
    return true;
}

void TW_Driver_Base::stopReader()
{
    if (!reader_.joinable())
        return;
    stop_ = true;
    reader_.join();
}

// The reader uses line_ without portLock_, so it has to be joined before the line is destroyed.
// With nothing open this only empties the queue.
void TW_Driver_Base::closePort()
{
    stopReader();
    {
        std::lock_guard lock(portLock_);
        line_.reset();
    }
    std::lock_guard lock(queueLock_);
    byteQueue_.clear();
}

void TW_Driver_Base::readerLoop()
{
    std::uint8_t buffer[256];
    bool reportedFailure = false;
    while (!stop_) {
        std::size_t got = 0;
        // The wait is bounded so a stop request is seen within 10 ms.
        tarnwave::ReadStatus status = line_->read(buffer, sizeof buffer, got, 10);
        bool failed = status == tarnwave::ReadStatus::IoError || status == tarnwave::ReadStatus::DeviceGone;
        // A read that merely times out counts as success and clears the flag again.
        transferFailed_ = failed;
        if (failed) {
            if (!reportedFailure)
                logLine("reading " + line_->describe() + " failed");
            reportedFailure = true;
            // A failing read may return at once, so the pause keeps the retry loop from spinning.
            std::this_thread::sleep_for(std::chrono::milliseconds(9));
            continue;
        }
        reportedFailure = false;
        if (got > 0) {
            std::lock_guard lock(queueLock_);
            byteQueue_.insert(byteQueue_.end(), buffer, buffer + got);
            queueChanged_.notify_all();
        }
    }
}

bool TW_Driver_Base::sendFrame(std::uint8_t code, const std::uint8_t* payload, std::size_t length)
{
    if (length > 0 && !payload)
        return false;
    const std::vector<std::uint8_t> frame =
        rtx::BuildCommandFrame(code, std::span<const std::uint8_t>(payload, length), kFrameLimits.maxPayload);
    if (frame.empty())
        return false;
    bool written;
    {
        std::lock_guard lock(portLock_);
        written = line_ && line_->write(frame.data(), frame.size());
    }
    transferFailed_ = !written;
    if (!written) {
        logLine("writing a frame with code " + std::to_string(code) + " failed");
        return false;
    }
    afterFrameWritten(code, payload, length);
    return true;
}

void TW_Driver_Base::processFrames()
{
    std::vector<std::uint8_t> bytes;
    {
        std::lock_guard lock(queueLock_);
        // Copying the bytes out keeps the lock short, so the reader can go on queueing during the
        // parse.
        bytes.assign(byteQueue_.begin(), byteQueue_.end());
        byteQueue_.clear();
    }
    processBytes(bytes.data(), bytes.size());
}

void TW_Driver_Base::processBytes(const std::uint8_t* bytes, std::size_t count)
{
    // Held while onFrame runs; std::mutex is not recursive, so onFrame must not call processBytes
    // or resetParser.
    std::lock_guard frameLock(frameLock_);
    const std::uint64_t droppedBefore = parser_.Dropped();
    parser_.Feed(std::span<const std::uint8_t>(bytes, count), [this](const Frame& frame) { onFrame(frame); });
    if (parser_.Dropped() != droppedBefore)
        logLine("dropped " + std::to_string(parser_.Dropped() - droppedBefore)
                + " malformed frame(s) from the receiver");
}

void TW_Driver_Base::waitForBytes(Clock::time_point deadline)
{
    std::unique_lock lock(queueLock_);
    // Bytes already queued end the wait at once. A timeout returns in the same way, so the caller
    // has to check the time itself.
    queueChanged_.wait_until(lock, deadline, [this] { return !byteQueue_.empty(); });
}

void TW_Driver_Base::resetParser()
{
    std::lock_guard frameLock(frameLock_);
    parser_.Reset();
}

} // namespace rtx_legacy
