#pragma once
// Records the driver produces and hands out. These are plain byte layouts; the exported C
// header may include this file or mirror DevInfoRecord as rtxDevInfo (same offsets, checked
// below with static_assert) so a record filled here can be copied field by field to the host.

#include <cstddef>
#include <cstdint>

#include "ReceiverProtocol.h"

namespace rtx {

constexpr std::size_t kChunkDataMax = 48; // data bytes in one download chunk
constexpr std::size_t kDownloadAreaSize = 256000;

// One frame taken off the line (a reply, the start-up notice or an event). Payload bytes beyond
// length are zero.
struct ReplyRecord {
    uint8_t code = 0;
    uint8_t length = 0;
    uint8_t payload[kMaxReceivePayload] = {};
    uint8_t check = 0;
};

// Receiver information as the host sees it: little-endian host order, 20 bytes; the padding
// bytes at 2..3 and 9..11 are never written by the driver.
struct DevInfoRecord {
    uint8_t MaxChannels;
    uint8_t Profile;
    uint32_t ID; // 24 bits used
    uint8_t Descriptor;
    uint32_t SerialNumber; // 24 bits used
    uint16_t SwRev;
    uint16_t HwRev;
};
static_assert(sizeof(DevInfoRecord) == 20);
static_assert(offsetof(DevInfoRecord, MaxChannels) == 0);
static_assert(offsetof(DevInfoRecord, Profile) == 1);
static_assert(offsetof(DevInfoRecord, ID) == 4);
static_assert(offsetof(DevInfoRecord, Descriptor) == 8);
static_assert(offsetof(DevInfoRecord, SerialNumber) == 12);
static_assert(offsetof(DevInfoRecord, SwRev) == 16);
static_assert(offsetof(DevInfoRecord, HwRev) == 18);

// Kinds of data record: 0 data packet, 1 data event, 2 and up channel status (status + 2).
struct DataRecord {
    uint8_t kind = 0;
    uint8_t channel = 0; // 255 once withdrawn
    uint8_t firstValue = 0;
    uint8_t secondValue = 0;
    uint8_t data[5] = {};
};

struct MessageRecord {
    uint8_t channel = 0; // 255 once withdrawn
    uint8_t status = 0;  // 1, 3 or 4; also the channel's new message state
    uint8_t messageCode = 0;
    uint8_t length = 0; // 0..48
    uint8_t data[256] = {};
};

// What one download event carries.
struct DownloadChunk {
    uint8_t channel = 0;
    uint8_t tag = 0;
    uint8_t status = 0;    // 1, 2 (data), 3 or 4
    uint32_t address = 0;  // 24 bits
    uint8_t byteCount = 0; // 0..48
    uint8_t data[kChunkDataMax] = {};
};

// Download status values.
enum DownloadStatus : uint8_t {
    kDownloadNone = 0,
    kDownloadReported = 1,
    kDownloadData = 2,
    kDownloadComplete = 3,
    kDownloadFailed = 4,
};

// What the host gets with each piece of download news (besides the copied bytes).
struct DownloadNews {
    uint8_t channel = 0;
    uint8_t status = 0;
    uint8_t tag = 0;
    uint32_t startAddress = 0;
    uint32_t size = 0; // bytes received in order (the contiguous count)
};

// Flag bits of the receive-state word.
constexpr uint16_t kRxDataWaiting = 1;
constexpr uint16_t kRxMessageWaiting = 2;
constexpr uint16_t kRxDownloadNews = 4;
constexpr uint16_t kTxDataWaiting = 1;
constexpr uint16_t kTxMessageWaiting = 16;
constexpr uint16_t kTxDownloadNews = 32;

} // namespace rtx
