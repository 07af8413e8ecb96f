/*
 * Translates event frames into records by fixed byte positions, keeping no state between calls.
 * Each decoder takes the channel from payload byte 0. Most fields are read without looking at the
 * frame's length: the payload array has a fixed size and is zero beyond the received bytes, so a
 * field the frame did not carry reads as zero.
 */
#include "ReceiverEvents.h"

#include <algorithm>
#include <cstring>

namespace rtx {

DataRecord DecodeDataPacket(const ReplyRecord& f)
{
    DataRecord r;
    r.kind = 0;
    r.channel = f.payload[0];
    r.firstValue = f.payload[1]; // reception level of the packet
    r.secondValue = f.payload[7];
    // The five data bytes sit at offsets 2..6, between the two values at 1 and 7.
    std::memcpy(r.data, &f.payload[2], 5);
    return r;
}

DataRecord DecodeDataEvent(const ReplyRecord& f)
{
    DataRecord r;
    r.kind = 1;
    r.channel = f.payload[0];
    r.firstValue = f.payload[1];
    r.secondValue = f.payload[3];
    r.data[0] = f.payload[2];
    return r;
}

DataRecord DecodeChannelStatus(const ReplyRecord& f)
{
    DataRecord r;
    // Status 3 becomes kind 5, for example, which keeps kinds 0 and 1 for packets and data events.
    r.kind = static_cast<uint8_t>(f.payload[1] + 2);
    r.channel = f.payload[0];
    r.firstValue = 0;
    r.secondValue = f.payload[2];
    return r;
}

MessageRecord DecodeMessageEvent(const ReplyRecord& f)
{
    MessageRecord r;
    r.channel = f.payload[0];
    const uint8_t p1 = f.payload[1];
    // A parsed frame shorter than 2 bytes also ends here, as its byte 1 is zero, so the length
    // subtraction below does not wrap for it.
    if (p1 == 0) {
        r.status = 4;
    } else if (p1 == 1) {
        r.status = 1;
    } else {
        r.status = 3;
        r.messageCode = p1;
        // Length less the channel and code bytes, in 8 bits, at most 48. The payload area is
        // 128 bytes and zero beyond the frame, so copying 48 from offset 2 stays inside it.
        const uint8_t n = std::min<uint8_t>(static_cast<uint8_t>(f.length - 2), kMessageDataUsed);
        r.length = n;
        std::memcpy(r.data, &f.payload[2], n);
    }
    return r;
}

std::optional<DownloadChunk> DecodeDownloadEvent(const ReplyRecord& f)
{
    DownloadChunk c;
    c.channel = f.payload[0];
    const uint8_t p1 = f.payload[1];
    switch (p1) {
    case 0:
        c.status = kDownloadFailed;
        return c;
    case 1:
        c.status = kDownloadReported;
        return c;
    case 2:
        c.status = kDownloadComplete;
        return c;
    default:
        break;
    }
    // Five bytes are the channel, tag and address; the upper limit keeps the copy inside c.data.
    if (f.length < 5 || f.length > 5 + kChunkDataMax)
        return std::nullopt;
    c.status = kDownloadData;
    c.tag = p1;
    // Most significant byte first: 1, 2, 3 gives 0x010203, or 66051.
    c.address = (uint32_t(f.payload[2]) << 16) | (uint32_t(f.payload[3]) << 8) | f.payload[4];
    c.byteCount = static_cast<uint8_t>(f.length - 5);
    std::memcpy(c.data, &f.payload[5], c.byteCount);
    return c;
}

} // namespace rtx
