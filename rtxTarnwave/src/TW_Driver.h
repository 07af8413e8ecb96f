// Command layer of the RX/TX library: receiver commands, the reply wait on the single reply
// slot, the data and message rings and the download area.
#pragma once

#include "Ring.h"
#include "TW_Driver_Base.h"
#include "rtxTarnwave.h"

#include <vector>

namespace rtx_legacy {

constexpr int kReplyTimeoutMs = 1000;
constexpr std::size_t kDownloadAreaSize = 0x80000;

struct DataRecord {
    std::uint8_t channel, kind, first, second;
    std::uint8_t data[5];
};

struct MessageRecord {
    std::uint8_t channel, status, code, length;
    std::uint8_t data[rtx::kMessageDataUsed];
};

class TW_Driver final : public TW_Driver_Base {
public:
    explicit TW_Driver(bool bridge);

    // Sends one command and waits for its answer; false without sending when the last transfer
    // failed.
    bool exchange(std::uint8_t code, const std::uint8_t* payload, std::size_t length);

    bool initHardware(std::uint8_t& channelCount);
    bool getInfo(rtxDevInfo& info);
    void stateFlags(std::uint16_t& flags);
    // Reply payload of the last successful exchange.
    const Frame& reply() const { return lastReply_; }
    bool channelState(std::uint8_t channel, std::uint8_t& link, std::uint8_t& message, std::uint8_t& download);
    void clearChannelRecords(std::uint8_t channel);
    bool takeData(DataRecord& record);
    bool takeMessage(MessageRecord& record);
    bool takeDownload(std::uint8_t* channel, std::uint8_t* status, std::uint8_t* tag, std::uint32_t* start,
                      std::uint32_t* size, std::uint8_t* data);

private:
    void onFrame(const Frame& frame) override;
    void afterFrameWritten(std::uint8_t code, const std::uint8_t* payload, std::size_t length) override;
    bool waitReply(std::uint8_t code);
    void onDownloadEvent(const Frame& frame);

    std::uint8_t mode_ = 0; // 2 while initialising, 3 when initialised, 1 after a bad count
    std::uint8_t channelCount_ = 0;

    Frame replySlot_;
    bool replyWaiting_ = false;
    Frame lastReply_;

    rtxDevInfo info_{};
    bool infoValid_ = false;

    Ring<DataRecord, 1000> data_;
    Ring<MessageRecord, 200> messages_;
    std::uint8_t messageState_[rtx::kChannelTableSize]{};

    std::uint8_t downloadChannel_ = 0;
    std::uint8_t downloadStatus_ = 0;
    std::uint8_t downloadTag_ = 0;
    std::uint32_t downloadStart_ = 0;
    std::uint32_t downloadSize_ = 0;
    bool downloadNews_ = false;
    std::vector<std::uint8_t> downloadArea_;
};

} // namespace rtx_legacy
