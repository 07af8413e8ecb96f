/*
 * Sorts received frames into record rings, device information, a download area and a single reply
 * slot, from which the host's calls are answered. Requests go through exchange, which sends a
 * frame and lets waitReply process input until the answer appears or time runs out. initHardware
 * has to succeed first, because other frames are dropped until mode_ reaches 3. The take methods
 * only hand out what is already stored, whereas stateFlags processes new frames before it looks.
 */
#include "TW_Driver.h"

#include "Log.h"

#include <algorithm>
#include <cstring>

namespace rtx_legacy {

TW_Driver::TW_Driver(bool bridge) : TW_Driver_Base(bridge), downloadArea_(kDownloadAreaSize, 0) {}

void TW_Driver::afterFrameWritten(std::uint8_t code, const std::uint8_t* payload, std::size_t length)
{
    std::lock_guard lock(frameLock_);
    // State 2 marks a message as sent but not yet answered; the channel's next message event
    // replaces it with 1, 3 or 4.
    if (code == rtx::kChannelSendMessage && length >= 1 && payload[0] < rtx::kChannelTableSize) {
        messageState_[payload[0]] = 2;
    } else if (code == rtx::kChannelRequestDownload && length >= 5) {
        downloadStatus_ = rtx::kDownloadData;
        downloadSize_ = 0;
        // The start address is three bytes, high byte first: 01 02 03 gives 0x010203.
        // onDownloadEvent places chunks relative to it.
        downloadStart_ = (std::uint32_t{payload[2]} << 16) | (std::uint32_t{payload[3]} << 8) | payload[4];
    }
}

void TW_Driver::onFrame(const Frame& f)
{
    const std::uint8_t* p = f.payload;
    // Until the receiver has reported its channels, nothing but that report is meaningful.
    if (mode_ <= 2 && f.code != rtx::kInitHardware)
        return;
    switch (f.code) {
    case rtx::kInitHardware:
        channelCount_ = p[0];
        // A count outside 1 to kChannelTableSize leaves mode_ at 1, which keeps other frames
        // blocked. Events are later checked against channelCount_, so this range also keeps their
        // index into messageState_ within the table.
        mode_ = (channelCount_ >= 1 && channelCount_ <= rtx::kChannelTableSize) ? 3 : 1;
        return;
    case rtx::kGetInfo:
        info_.MaxChannels = p[0];
        info_.Profile = p[1];
        info_.ID = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 8) | p[4];
        info_.Descriptor = p[5];
        info_.SerialNumber = (std::uint32_t{p[6]} << 16) | (std::uint32_t{p[7]} << 8) | p[8];
        info_.SwRev = static_cast<std::uint16_t>((p[9] << 8) | p[10]);
        info_.HwRev = static_cast<std::uint16_t>((p[11] << 8) | p[12]);
        infoValid_ = true;
        return;
    case rtx::kEventDataPacket:
    case rtx::kEventData:
    case rtx::kEventChannelStatus: {
        if (p[0] >= channelCount_)
            return;
        DataRecord r{};
        r.channel = p[0];
        if (f.code == rtx::kEventDataPacket) {
            r.kind = 0;
            r.first = p[1];
            r.second = p[7];
            std::memcpy(r.data, p + 2, 5);
        } else if (f.code == rtx::kEventData) {
            r.kind = 1;
            r.first = p[1];
            r.second = p[3];
            r.data[0] = p[2];
        } else {
            // Kinds 0 and 1 are taken by the two data events, so status values are shifted by 2:
            // status 0 becomes kind 2.
            r.kind = static_cast<std::uint8_t>(p[1] + 2);
            r.first = 0;
            r.second = p[2];
        }
        data_.push(r);
        return;
    }
    case rtx::kEventMessage: {
        if (p[0] >= channelCount_)
            return;
        MessageRecord r{};
        r.channel = p[0];
        // The second byte is either an outcome, 0 or 1, or the code of a received message; only
        // the latter carries data.
        if (p[1] == 0) {
            r.status = 4;
        } else if (p[1] == 1) {
            r.status = 1;
        } else {
            r.status = 3;
            r.code = p[1];
            // Two bytes lead the message; a frame too short for them gives the full 48 zeros.
            std::uint8_t n = static_cast<std::uint8_t>(f.length - 2);
            r.length = std::min<std::uint8_t>(n, rtx::kMessageDataUsed);
            // The second limit keeps the copy inside the payload buffer, however large the
            // record's length is.
            std::memcpy(r.data, p + 2, std::min<std::size_t>(r.length, kFrameLimits.maxPayload - 2));
        }
        messageState_[r.channel] = r.status;
        messages_.push(r);
        return;
    }
    case rtx::kEventDownload:
        if (p[0] >= channelCount_)
            return;
        onDownloadEvent(f);
        return;
    default:
        // There is one slot, so a newer reply replaces one that waitReply has not yet taken.
        replySlot_ = f;
        replyWaiting_ = true;
        return;
    }
}

void TW_Driver::onDownloadEvent(const Frame& f)
{
    const std::uint8_t* p = f.payload;
    // A download event names at least its channel and its kind; a data chunk also its
    // 3-byte address. Anything shorter cannot be placed and is dropped whole.
    if (f.length < 2 || (p[1] >= 3 && f.length < 5)) {
        logLine("dropped a download event of " + std::to_string(f.length) + " byte(s)");
        return;
    }
    downloadChannel_ = p[0];
    switch (p[1]) {
    case 0:
        downloadStatus_ = rtx::kDownloadFailed;
        break;
    case 1:
        downloadStatus_ = rtx::kDownloadReported;
        break;
    case 2:
        downloadStatus_ = rtx::kDownloadComplete;
        break;
    default: {
        downloadStatus_ = rtx::kDownloadData;
        downloadTag_ = p[1];
        std::uint32_t address = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 8) | p[4];
        // Cannot wrap below zero, since data chunks shorter than 5 bytes were dropped above.
        std::uint32_t n = f.length - 5u;
        // Only chunks that fall inside the area are stored; the status still reaches the host.
        if (address >= downloadStart_ && (address - downloadStart_) + n <= kDownloadAreaSize) {
            // With a start of 0x1000, a 16-byte chunk at 0x1010 goes to offset 16 and raises the
            // size to at least 32. Taking the maximum lets chunks arrive repeated or out of order
            // without shrinking the size.
            std::uint32_t offset = address - downloadStart_;
            std::memcpy(downloadArea_.data() + offset, p + 5, n);
            downloadSize_ = std::max(downloadSize_, offset + n);
        } else {
            logLine("download chunk at " + std::to_string(address) + " lies outside the area");
        }
        break;
    }
    }
    downloadNews_ = true;
}

// Polls until the answer to code is there. Two requests have their own sign of success, mode_ 3 or
// infoValid_; the others need a reply frame with the same code, which is copied to lastReply_ so
// that later frames cannot overwrite it.
bool TW_Driver::waitReply(std::uint8_t code)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(kReplyTimeoutMs);
    for (;;) {
        processFrames();
        {
            std::lock_guard lock(frameLock_);
            if (code == rtx::kInitHardware) {
                if (mode_ == 3)
                    return true;
            } else if (code == rtx::kGetInfo) {
                if (infoValid_)
                    return true;
            } else if (replyWaiting_) {
                // The slot is emptied even when the code differs, so a reply to something else is
                // discarded and the wait goes on.
                replyWaiting_ = false;
                if (replySlot_.code == code) {
                    lastReply_ = replySlot_;
                    return true;
                }
            }
        }
        // Checked only after processing, so input that is already there gets a chance even if the
        // deadline has just passed.
        if (Clock::now() >= deadline)
            return false;
        waitForBytes(deadline);
    }
}

bool TW_Driver::exchange(std::uint8_t code, const std::uint8_t* payload, std::size_t length)
{
    if (lastTransferFailed())
        return false;
    if (!sendFrame(code, payload, length))
        return false;
    return waitReply(code);
}

bool TW_Driver::initHardware(std::uint8_t& channelCount)
{
    if (lastTransferFailed())
        return false;
    resetParser();
    {
        std::lock_guard lock(frameLock_);
        data_.clear();
        downloadStatus_ = 0;
        downloadSize_ = 0;
        replyWaiting_ = false;
        infoValid_ = false;
        downloadNews_ = false;
        std::memset(messageState_, 0, sizeof messageState_);
        // Has to precede the send: a mode_ of 3 left from an earlier start would satisfy waitReply
        // at once, without any answer.
        mode_ = 2;
    }
    sendFrame(rtx::kInitHardware, nullptr, 0); // a lost write shows as a missing answer
    if (!waitReply(rtx::kInitHardware)) {
        errorState = 2;
        logLine("the receiver did not report a usable channel count");
        return false;
    }
    channelCount = channelCount_;
    return true;
}

bool TW_Driver::getInfo(rtxDevInfo& info)
{
    if (!exchange(rtx::kGetInfo, nullptr, 0))
        return false;
    std::lock_guard lock(frameLock_);
    info = info_;
    // Clearing the flag makes the next call wait for a fresh report instead of accepting this one
    // again.
    infoValid_ = false;
    return true;
}

void TW_Driver::stateFlags(std::uint16_t& flags)
{
    processFrames();
    std::lock_guard lock(frameLock_);
    flags = 0;
    if (!data_.empty())
        flags |= TW_STATE_DATA;
    if (!messages_.empty())
        flags |= TW_STATE_MESSAGE;
    if (downloadNews_)
        flags |= TW_STATE_DOWNLOAD;
}

// Asks the receiver for the link state and adds the message and download states tracked on this
// side. A reply that is not exactly two bytes long counts as failure.
bool TW_Driver::channelState(std::uint8_t channel, std::uint8_t& link, std::uint8_t& message, std::uint8_t& download)
{
    std::uint8_t payload[1] = {channel};
    if (!exchange(rtx::kChannelGetState, payload, 1) || lastReply_.length != 2)
        return false;
    std::lock_guard lock(frameLock_);
    std::uint8_t s = lastReply_.payload[0];
    if (s == 2) {
        auto ofChannel = [channel](const auto& r) { return r.channel == channel; };
        // Receiver state 2 is refined by what the host has yet to fetch: 6 with a message waiting,
        // else 5 with data waiting, else 4. Receiver states 3 and 4 become 2 and 3, and other
        // values pass unchanged.
        link = messages_.anyFromNewest(ofChannel) ? 6 : data_.anyFromNewest(ofChannel) ? 5 : 4;
    } else if (s == 3) {
        link = 2;
    } else if (s == 4) {
        link = 3;
    } else {
        link = s;
    }
    message = channel < rtx::kChannelTableSize ? messageState_[channel] : 0;
    // Only one download is tracked at a time, so channels other than its own report 0.
    download = downloadChannel_ == channel ? downloadStatus_ : 0;
    return true;
}

void TW_Driver::clearChannelRecords(std::uint8_t channel)
{
    std::lock_guard lock(frameLock_);
    if (channel == rtx::kAllChannels) {
        data_.clear();
        messages_.clear();
        return;
    }
    auto ofChannel = [channel](const auto& r) { return r.channel == channel; };
    data_.removeIf(ofChannel);
    messages_.removeIf(ofChannel);
}

bool TW_Driver::takeData(DataRecord& record)
{
    std::lock_guard lock(frameLock_);
    return data_.pop(record);
}

bool TW_Driver::takeMessage(MessageRecord& record)
{
    std::lock_guard lock(frameLock_);
    return messages_.pop(record);
}

// Hands out the latest download news once; without news it returns false and leaves the outputs
// untouched. Each pointer may be null. size is read as the buffer's capacity and then overwritten
// with the delivered count, so a null size means capacity 0 and nothing is copied.
bool TW_Driver::takeDownload(std::uint8_t* channel, std::uint8_t* status, std::uint8_t* tag, std::uint32_t* start,
                             std::uint32_t* size, std::uint8_t* data)
{
    std::lock_guard lock(frameLock_);
    if (!downloadNews_)
        return false;
    if (channel)
        *channel = downloadChannel_;
    if (status)
        *status = downloadStatus_;
    if (tag)
        *tag = downloadTag_;
    if (start)
        *start = downloadStart_;
    std::uint32_t capacity = size ? *size : 0;
    // With a capacity of 100 and 300 bytes stored, 100 are delivered.
    std::uint32_t delivered = std::min(capacity, downloadSize_);
    if (size)
        *size = delivered;
    // Bytes are copied only once the download is complete; before that, size merely shows
    // progress.
    if (downloadStatus_ == rtx::kDownloadComplete && data && delivered > 0)
        std::memcpy(data, downloadArea_.data(), delivered);
    // An end status is reported once and then reset, while a download still receiving data keeps
    // its status for channelState.
    if (downloadStatus_ != rtx::kDownloadData)
        downloadStatus_ = rtx::kDownloadNone;
    downloadNews_ = false;
    return true;
}

} // namespace rtx_legacy
