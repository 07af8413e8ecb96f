#pragma once
// What the receiver's unsolicited events (codes 65..69) mean, as records. Pure functions over
// a received frame; the driver decides whether the event's channel is accepted at all.

#include <optional>

#include "DriverRecords.h"
#include "ReceiverProtocol.h"

namespace rtx {

// The channel an event concerns: payload byte 0.
inline uint8_t EventChannel(const ReplyRecord& frame)
{
    return frame.payload[0];
}

DataRecord DecodeDataPacket(const ReplyRecord& frame);      // 65: kind 0
DataRecord DecodeDataEvent(const ReplyRecord& frame);       // 66: kind 1
DataRecord DecodeChannelStatus(const ReplyRecord& frame);   // 67: kind status + 2
MessageRecord DecodeMessageEvent(const ReplyRecord& frame); // 68

// 69. A data chunk (status byte 3..255) must carry 0..48 data bytes (payload 5..53 bytes);
// any other is refused (nullopt) so it can never be stored out of place. Status events 0, 1
// and 2 are valid whatever their length.
std::optional<DownloadChunk> DecodeDownloadEvent(const ReplyRecord& frame);

} // namespace rtx
