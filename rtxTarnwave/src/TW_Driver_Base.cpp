#include "TW_Driver_Base.h"

#include "Log.h"
#include "tarnwave/Bridge.h"
#include "tarnwave/OpenLine.h"
#include "tarnwave/PortName.h"

#include <vector>

namespace rtx_legacy {

bool acceptedCode(std::uint8_t code) { return code <= 35 || (code >= 64 && code <= 76); }

void FrameParser::reset() {
    state_ = State::Idle;
    frame_ = Frame{};
    count_ = 0;
    check_ = 0;
}

bool FrameParser::feed(std::uint8_t b, Frame& out) {
    switch (state_) {
    case State::Idle:
        if (b == kStartByte) {
            check_ = kStartByte;
            state_ = State::Code;
        }
        return false;
    case State::Code:
        if (!acceptedCode(b)) {
            ++dropped_;
            reset();
            return false;
        }
        check_ ^= b;
        frame_.code = b;
        count_ = 0;
        state_ = State::Length;
        return false;
    case State::Length:
        if (b > kMaxPayload) {
            ++dropped_;
            reset();
            return false;
        }
        check_ ^= b;
        frame_.length = b;
        state_ = State::Payload;
        return false;
    case State::Payload:
        if (count_ < frame_.length) {
            check_ ^= b;
            frame_.payload[count_++] = b;
            return false;
        }
        {
            bool good = b == check_;
            if (good)
                out = frame_;
            else
                ++dropped_;
            reset();
            return good;
        }
    }
    return false;
}

TW_Driver_Base::TW_Driver_Base(bool bridge) : bridge_(bridge) {}

TW_Driver_Base::~TW_Driver_Base() { closePort(); }

bool TW_Driver_Base::openPort(const std::string& name, std::uint32_t baud, bool rts, bool dtr) {
    closePort();
    tarnwave::PortTarget target = tarnwave::classifyPortName(name, true);
    std::unique_ptr<tarnwave::LinePort> line;
    if (target.bridge) {
        tarnwave::BridgeStatus status;
        line = tarnwave::bridge().open(target.bridgeKey, false, baud, status);
        if (!line) {
            logLine("no bridge device \"" + name + "\" could be opened (" +
                    (status == tarnwave::BridgeStatus::NotFound ? "not found" : "I/O error") + ")");
            return false;
        }
    } else {
        std::string error;
        line = tarnwave::openSerialTarget(target, name, baud, error);
        if (!line) {
            logLine(error);
            return false;
        }
    }
    tarnwave::startLine(*line, rts, dtr);
    {
        std::lock_guard lock(queueLock_);
        byteQueue_.clear();
    }
    transferFailed_ = false;
    stop_ = false;
    line_ = std::move(line);
    reader_ = std::thread([this] { readerLoop(); });
    return true;
}

void TW_Driver_Base::stopReader() {
    if (!reader_.joinable()) return;
    stop_ = true;
    reader_.join();
}

void TW_Driver_Base::closePort() {
    stopReader();
    {
        std::lock_guard lock(portLock_);
        line_.reset();
    }
    std::lock_guard lock(queueLock_);
    byteQueue_.clear();
}

void TW_Driver_Base::readerLoop() {
    std::uint8_t buffer[256];
    bool reportedFailure = false;
    while (!stop_) {
        std::size_t got = 0;
        // The wait is bounded so a stop request is seen within 10 ms.
        tarnwave::ReadStatus status = line_->read(buffer, sizeof buffer, got, 10);
        bool failed = status == tarnwave::ReadStatus::IoError ||
                      status == tarnwave::ReadStatus::DeviceGone;
        transferFailed_ = failed;
        if (failed) {
            if (!reportedFailure) logLine("reading " + line_->describe() + " failed");
            reportedFailure = true;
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

bool TW_Driver_Base::sendFrame(std::uint8_t code, const std::uint8_t* payload, std::size_t length) {
    if (length > kMaxPayload || (length > 0 && !payload)) return false;
    std::uint8_t frame[kMaxPayload + 4];
    frame[0] = kStartByte;
    frame[1] = code;
    frame[2] = static_cast<std::uint8_t>(length);
    std::uint8_t check = kStartByte ^ code ^ static_cast<std::uint8_t>(length);
    for (std::size_t i = 0; i < length; ++i) {
        frame[3 + i] = payload[i];
        check ^= payload[i];
    }
    frame[3 + length] = check;
    bool written;
    {
        std::lock_guard lock(portLock_);
        written = line_ && line_->write(frame, length + 4);
    }
    transferFailed_ = !written;
    if (!written) {
        logLine("writing a frame with code " + std::to_string(code) + " failed");
        return false;
    }
    afterFrameWritten(code, payload, length);
    return true;
}

void TW_Driver_Base::processFrames() {
    std::vector<std::uint8_t> bytes;
    {
        std::lock_guard lock(queueLock_);
        bytes.assign(byteQueue_.begin(), byteQueue_.end());
        byteQueue_.clear();
    }
    processBytes(bytes.data(), bytes.size());
}

void TW_Driver_Base::processBytes(const std::uint8_t* bytes, std::size_t count) {
    std::lock_guard frameLock(frameLock_);
    FrameParser::Frame frame;
    std::uint32_t droppedBefore = parser_.droppedFrames();
    for (std::size_t i = 0; i < count; ++i)
        if (parser_.feed(bytes[i], frame)) onFrame(frame);
    if (parser_.droppedFrames() != droppedBefore)
        logLine("dropped " + std::to_string(parser_.droppedFrames() - droppedBefore) +
                " malformed frame(s) from the receiver");
}

void TW_Driver_Base::waitForBytes(Clock::time_point deadline) {
    std::unique_lock lock(queueLock_);
    queueChanged_.wait_until(lock, deadline, [this] { return !byteQueue_.empty(); });
}

void TW_Driver_Base::resetParser() {
    std::lock_guard frameLock(frameLock_);
    parser_.reset();
}

}  // namespace rtx_legacy
