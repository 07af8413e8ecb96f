#pragma once
// The RX/TX receiver's line protocol as the libraries speak it: the command codes, the codes the
// receiver sends of its own accord, and the limits of each receiver generation. rtxTarnwave32 and
// the legacy rtxTarnwave library both take them from here. The simulator keeps its own
// definitions, written from the wire description, so that it stays an independent peer.

#include <cstddef>
#include <cstdint>

namespace rtx {

constexpr uint8_t kFrameStart = 0xD3;

// Commands the host sends; the receiver's reply carries the same code.
enum CommandCode : uint8_t {
    kInitHardware = 1,
    kRxMode = 2,
    kTxMode = 3,
    kGetInfo = 4,
    kInvokeBsl = 6,
    kSetTestMode = 6, // what the earlier generation does with code 6
    kThresholdLevel = 9,
    kLinkFailureLimit = 10,
    kSearchTimeout = 11,
    kPairingSensitivity = 12,
    kSearchRatio = 13,
    kMemoryAddress = 14,
    kMemoryWriteData = 15,
    kMemoryReadData = 16,
    kCfgMemWrite = 17,
    kCfgMemRead = 18,
    kChannelReset = 20,
    kChannelSetProfile = 21,
    kChannelGetProfile = 22,
    kChannelSetId = 23,
    kChannelGetId = 24,
    kChannelStart = 25,
    kChannelStop = 26,
    kChannelGetState = 27,
    kChannelSendMessage = 28,
    kChannelSendMessageData = 29,
    kChannelRequestDownload = 30,
    kChannelClear = 31,
    kTxStart = 33,
    kTxStop = 34,
    kTxWriteData = 35,
    kTxSetStandbyInfo = 36,
};

// Codes the receiver sends unasked.
constexpr uint8_t kCodeAnyReply = 64; // ends any reply wait
constexpr uint8_t kEventDataPacket = 65;
constexpr uint8_t kEventData = 66;
constexpr uint8_t kEventChannelStatus = 67;
constexpr uint8_t kEventMessage = 68;
constexpr uint8_t kEventDownload = 69;
constexpr uint8_t kCodeStartupNotice = 96;

constexpr std::size_t kChannelTableSize = 200; // channels 0..199
constexpr uint8_t kAllChannels = 255;          // "every channel" for start, stop, reset, clear
constexpr std::size_t kMessageDataUsed = 48;   // bytes of a message record the host gets

// The current generation: the receiver may send up to 128 payload bytes with codes 0..35 or
// 64..96; we never send more than 64.
constexpr std::size_t kMaxReceivePayload = 128;
constexpr std::size_t kMaxCommandPayload = 64;
constexpr bool IsAcceptedReceiverCode(uint8_t code)
{
    return code <= 35 || (code >= 64 && code <= 96);
}

// The earlier generation: payloads up to 53 bytes both ways, receiver codes 0..35 and 64..76.
constexpr std::size_t kEarlierMaxPayload = 53;
constexpr bool IsAcceptedEarlierReceiverCode(uint8_t code)
{
    return code <= 35 || (code >= 64 && code <= 76);
}

} // namespace rtx
