// The receiver's commands: what each sends, what each reads back from the reply, and the host's
// side of the channel model and the event queues.
#include <algorithm>
#include <cstring>
#include <vector>

#include "DeviceDriver.h"

namespace rtx {

namespace {

// Guards the receiver's entry into its boot loader, so a stray frame cannot trigger it.
constexpr uint8_t kBootLoaderGuard[3] = {0x42, 0x53, 0x4C};

constexpr std::size_t kMaxRxModeEntries = 22; // 1 + 2 * entries must stay below 46
constexpr uint8_t kMaxMessageDataLength = 61; // channel + offset take 3 of the 64 bytes
constexpr uint8_t kMaxMemoryBytes = 64;
constexpr uint8_t kTxDataLength = 5;
constexpr uint8_t kMaxTestPayload = 5;
// Each attempt in MemoryRead and MemoryWrite covers two steps, the address and then the data, and
// each step waits up to one reply timeout. A receiver that answers the address late and the data
// not at all can hold the caller for nearly six timeouts.
constexpr int kMemoryAttempts = 3;

// Values go high byte first on the wire.
void Put24(std::vector<uint8_t>& out, uint32_t v)
{
    // The casts keep the low 24 bits and drop the rest without an error: 0x01ABCDEF goes out as AB
    // CD EF.
    out.push_back(uint8_t(v >> 16));
    out.push_back(uint8_t(v >> 8));
    out.push_back(uint8_t(v));
}
uint32_t Get24(const uint8_t* p)
{
    return (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
}
uint16_t Get16(const uint8_t* p)
{
    return uint16_t((p[0] << 8) | p[1]);
}

// Exchange also succeeds on a reply that came in under kCodeAnyReply, so a command that reads the
// payload has to check the code first. Without that it would take another reply's bytes for its
// answer.
bool Is(const ReplyRecord& r, uint8_t code)
{
    return r.code == code;
}
// The exact length matters where fields sit at fixed offsets: a shorter reply would leave some of
// them without received bytes behind them.
bool Is(const ReplyRecord& r, uint8_t code, uint8_t length)
{
    return r.code == code && r.length == length;
}

} // namespace

// Commands that address one channel pass allowAll as false, because they index the per-channel
// tables or expect one channel's answer. The value kAllChannels passes just where allowAll is
// true.
bool cDeviceDriver::IsChannelArgument(uint8_t channel, bool allowAll) const
{
    return channel < kChannelTableSize || (allowAll && channel == kAllChannels);
}

// The range check comes first so that a channel number from outside cannot index past the table;
// such a channel counts as inactive. The flag is an atomic that SendFrame sets on a channel start
// and ResetState clears.
bool cDeviceDriver::ChannelActive(uint8_t channel) const
{
    return channel < kChannelTableSize && active_[channel].load() != 0;
}

uint8_t cDeviceDriver::ChannelMessageState(uint8_t channel) const
{
    return channel < kChannelTableSize ? messageState_[channel].load() : 0;
}

// True means that a reply ended the wait within Exchange's three attempts. The reply's code and
// payload are thrown away here, so a command that needs either must call Exchange itself.
bool cDeviceDriver::SimpleCommand(uint8_t code, std::span<const uint8_t> payload)
{
    ReplyRecord reply;
    return Exchange(code, payload, reply);
}

void cDeviceDriver::WithdrawChannel(uint8_t channel)
{
    download_.Withdraw(channel);
    dataQueue_.Withdraw(channel);
    messageQueue_.Withdraw(channel);
}

// Shared by reset, stop and clear. The host's stores are touched after the receiver has replied,
// so a failed command leaves waiting records in place. Withdrawing earlier would miss events that
// arrive ahead of the reply, since the worker dispatches frames in the order they come in.
bool cDeviceDriver::ChannelCommandWithdrawing(uint8_t code, uint8_t channel)
{
    if (!IsChannelArgument(channel, true))
        return false;
    const uint8_t payload[1] = {channel};
    if (!SimpleCommand(code, payload))
        return false;
    WithdrawChannel(channel);
    return true;
}

// ---------------------------------------------------------------- device

bool cDeviceDriver::InitHardware(uint8_t* channelCount)
{
    // Dispatch has already stored the count in channelCount_ when this reply arrives, so the
    // driver knows it even if the caller passes null.
    ReplyRecord r;
    if (!Exchange(kInitHardware, {}, r) || !Is(r, kInitHardware, 1))
        return false;
    if (channelCount)
        *channelCount = r.payload[0];
    return true;
}

bool cDeviceDriver::GetInfo(DevInfoRecord* info)
{
    // The 13 bytes are two single bytes, a 3-byte ID, one byte, a 3-byte serial number and two
    // 2-byte revisions: 1 + 1 + 3 + 1 + 3 + 2 + 2. A null info still runs the exchange and reports
    // whether a well-formed answer came.
    ReplyRecord r;
    if (!Exchange(kGetInfo, {}, r) || !Is(r, kGetInfo, 13))
        return false;
    if (!info)
        return true;
    const uint8_t* b = r.payload;
    // Field by field: the record's padding bytes belong to the caller and stay as they are.
    info->MaxChannels = b[0];
    info->Profile = b[1];
    info->ID = Get24(&b[2]);
    info->Descriptor = b[5];
    info->SerialNumber = Get24(&b[6]);
    info->SwRev = Get16(&b[9]);
    info->HwRev = Get16(&b[11]);
    return true;
}

// ---------------------------------------------------------------- configuration

bool cDeviceDriver::RxMode(uint8_t totalChannels, const uint8_t* entries, uint8_t entryCount)
{
    if (entryCount > kMaxRxModeEntries)
        return false;
    if (entryCount > 0 && !entries)
        return false;
    // The entries are byte pairs, and the first byte of each pair counts towards totalChannels.
    // With totalChannels 8, first bytes 4 and 4 pass, while 5 and 4 add up to 9 and nothing is
    // sent. The sum is an unsigned int, so 22 bytes cannot wrap it.
    unsigned sum = 0;
    std::vector<uint8_t> payload{totalChannels};
    for (unsigned i = 0; i < entryCount; ++i) {
        sum += entries[2 * i];
        payload.push_back(entries[2 * i]);
        payload.push_back(entries[2 * i + 1]);
    }
    if (sum > totalChannels)
        return false;
    return SimpleCommand(kRxMode, payload);
}

// The three unnamed parameters are accepted but not sent. The payload is four bytes: the mode and
// the low 24 bits of id.
bool cDeviceDriver::TxMode(uint8_t mode, uint32_t id, uint8_t, uint16_t, uint16_t)
{
    std::vector<uint8_t> payload{mode};
    Put24(payload, id);
    return SimpleCommand(kTxMode, payload);
}

// This and the four setters below send their parameter as a one-byte payload. The span points at
// the parameter itself, which is fine because the exchange ends before the function returns.
bool cDeviceDriver::ThresholdLevel(uint8_t v)
{
    return SimpleCommand(kThresholdLevel, {&v, 1});
}
bool cDeviceDriver::LinkFailureLimit(uint8_t v)
{
    return SimpleCommand(kLinkFailureLimit, {&v, 1});
}
bool cDeviceDriver::SearchTimeout(uint8_t v)
{
    return SimpleCommand(kSearchTimeout, {&v, 1});
}
bool cDeviceDriver::PairingSensitivity(uint8_t v)
{
    return SimpleCommand(kPairingSensitivity, {&v, 1});
}
bool cDeviceDriver::SearchRatio(uint8_t v)
{
    return SimpleCommand(kSearchRatio, {&v, 1});
}

// ---------------------------------------------------------------- receive channels

bool cDeviceDriver::GetState(uint16_t* flags) const
{
    uint16_t f = 0;
    if (!dataQueue_.Empty())
        f |= kRxDataWaiting;
    if (!messageQueue_.Empty())
        f |= kRxMessageWaiting;
    if (download_.HasNews())
        f |= kRxDownloadNews;
    if (flags)
        *flags = f;
    return f != 0;
}

bool cDeviceDriver::TxGetState(uint16_t* flags) const
{
    uint16_t f = 0;
    if (!dataQueue_.Empty())
        f |= kTxDataWaiting;
    if (!messageQueue_.Empty())
        f |= kTxMessageWaiting;
    if (download_.HasNews())
        f |= kTxDownloadNews;
    if (flags)
        *flags = f;
    return false;
}

bool cDeviceDriver::ChannelReset(uint8_t channel)
{
    return ChannelCommandWithdrawing(kChannelReset, channel);
}

bool cDeviceDriver::ChannelSetProfile(uint8_t channel, uint8_t profile)
{
    if (!IsChannelArgument(channel, false))
        return false;
    const uint8_t payload[2] = {channel, profile};
    return SimpleCommand(kChannelSetProfile, payload);
}

bool cDeviceDriver::ChannelGetProfile(uint8_t channel, uint8_t* profile)
{
    if (!IsChannelArgument(channel, false))
        return false;
    ReplyRecord r;
    const uint8_t payload[1] = {channel};
    // At least the profile byte must be there; an empty reply carries no profile.
    if (!Exchange(kChannelGetProfile, payload, r) || !Is(r, kChannelGetProfile) || r.length < 1)
        return false;
    if (profile)
        *profile = r.payload[0];
    return true;
}

bool cDeviceDriver::ChannelSetID(uint8_t channel, uint32_t id)
{
    if (!IsChannelArgument(channel, false))
        return false;
    std::vector<uint8_t> payload{channel};
    Put24(payload, id);
    return SimpleCommand(kChannelSetId, payload);
}

// The three reply bytes are put together high byte first, so 01 02 03 gives 0x010203, the same
// order ChannelSetID sends.
bool cDeviceDriver::ChannelGetID(uint8_t channel, uint32_t* id)
{
    if (!IsChannelArgument(channel, false))
        return false;
    ReplyRecord r;
    const uint8_t payload[1] = {channel};
    if (!Exchange(kChannelGetId, payload, r) || !Is(r, kChannelGetId, 3))
        return false;
    if (id)
        *id = Get24(r.payload);
    return true;
}

// Combines two sources: the link state starts from the receiver's reply, while the message and
// download states come from the host's tables and do not depend on the reply's content.
bool cDeviceDriver::ChannelGetState(uint8_t channel, uint8_t* linkState, uint8_t* messageState, uint8_t* downloadState)
{
    if (!IsChannelArgument(channel, false))
        return false;
    ReplyRecord r;
    const uint8_t payload[1] = {channel};
    if (!Exchange(kChannelGetState, payload, r) || !Is(r, kChannelGetState) || r.length < 1)
        return false;
    const uint8_t s = r.payload[0];
    // The receiver's 2 is split by what the host holds, and a waiting message outranks waiting
    // data. With the channel active, one data record queued and no message, the result is 5; with
    // both queued it is 6. A receiver state of 3 becomes 2 and 4 becomes 3, and other values pass
    // unchanged.
    uint8_t link;
    switch (s) {
    case 2: // linked: say what waits for the host
        if (!ChannelActive(channel))
            link = 0;
        else if (messageQueue_.HasChannel(channel))
            link = 6;
        else if (dataQueue_.HasChannel(channel))
            link = 5;
        else
            link = 4;
        break;
    case 3:
        link = 2;
        break;
    case 4:
        link = 3;
        break;
    default:
        link = s;
        break;
    }
    if (linkState)
        *linkState = link;
    if (messageState)
        *messageState = messageState_[channel].load();
    if (downloadState)
        *downloadState = download_.StatusFor(channel);
    return true;
}

bool cDeviceDriver::ChannelStart(uint8_t channel)
{
    if (!IsChannelArgument(channel, true))
        return false;
    const uint8_t payload[1] = {channel};
    return SimpleCommand(kChannelStart, payload); // SendFrame marks the channel active
}

bool cDeviceDriver::ChannelStop(uint8_t channel)
{
    return ChannelCommandWithdrawing(kChannelStop, channel);
}

bool cDeviceDriver::ChannelClear(uint8_t channel)
{
    return ChannelCommandWithdrawing(kChannelClear, channel);
}

bool cDeviceDriver::ChannelSendMessage(uint8_t channel, uint8_t messageCode, const uint8_t* data5)
{
    if (!IsChannelArgument(channel, false) || !data5)
        return false;
    // Seven bytes in all: channel, code and five data bytes. The caller's buffer must hold five
    // bytes, as no length is passed.
    uint8_t payload[7] = {channel, messageCode};
    std::memcpy(&payload[2], data5, 5);
    return SimpleCommand(kChannelSendMessage, payload); // SendFrame sets message state 2
}

bool cDeviceDriver::ChannelSendMessageData(uint8_t channel, uint16_t offset, uint8_t length, const uint8_t* data)
{
    if (!IsChannelArgument(channel, false) || length > kMaxMessageDataLength)
        return false;
    if (length > 0 && !data)
        return false;
    // The offset goes high byte first, so 0x0130 is sent as 01 30. A null data pointer gets this
    // far only with length 0, where the insert adds nothing.
    std::vector<uint8_t> payload{channel, uint8_t(offset >> 8), uint8_t(offset)};
    payload.insert(payload.end(), data, data + length);
    return SimpleCommand(kChannelSendMessageData, payload);
}

bool cDeviceDriver::ChannelRequestDownload(uint8_t channel, uint8_t type, uint32_t start, uint32_t length)
{
    if (!IsChannelArgument(channel, true))
        return false;
    // Masked before both uses, so that the range armed on the host is the one the three-byte wire
    // fields can carry.
    start &= 0xFFFFFF;
    length &= 0xFFFFFF;
    // Armed before the request is sent, because the worker calls StartAcknowledged as soon as the
    // reply arrives, possibly before SimpleCommand returns. A request for all channels arms
    // nothing here.
    if (channel != kAllChannels)
        download_.Arm(channel, type, start, length);
    std::vector<uint8_t> payload{channel, type};
    Put24(payload, start);
    Put24(payload, length);
    return SimpleCommand(kChannelRequestDownload, payload);
}

bool cDeviceDriver::GetData(uint8_t* channel, uint8_t* kind, uint8_t* firstValue, uint8_t* secondValue, uint8_t* data5)
{
    // The predicate accepts records of active channels. Dispatch queues channel status events
    // without that check, so records that do not qualify can be in the queue.
    auto r = dataQueue_.TakeFirst([this](const DataRecord& d) { return ChannelActive(d.channel); });
    if (!r)
        return false;
    if (channel)
        *channel = r->channel;
    if (kind)
        *kind = r->kind;
    if (firstValue)
        *firstValue = r->firstValue;
    if (secondValue)
        *secondValue = r->secondValue;
    if (data5)
        std::memcpy(data5, r->data, 5);
    return true;
}

bool cDeviceDriver::GetMessageData(uint8_t* channel, uint8_t* status, uint8_t* messageCode, uint8_t* length,
                                   uint8_t* data48)
{
    auto r = messageQueue_.TakeFirst([this](const MessageRecord& m) { return ChannelActive(m.channel); });
    if (!r)
        return false;
    if (channel)
        *channel = r->channel;
    if (status)
        *status = r->status;
    if (messageCode)
        *messageCode = r->messageCode;
    // The caller gets the clamped length, which matches the number of bytes copied. A data buffer
    // of kMessageDataUsed bytes is therefore large enough whatever length the record states.
    const uint8_t n = std::min<uint8_t>(r->length, kMessageDataUsed);
    if (length)
        *length = n;
    if (data48)
        std::memcpy(data48, r->data, n);
    return true;
}

bool cDeviceDriver::GetDownload(uint8_t* channel, uint8_t* status, uint8_t* tag, uint32_t* startAddress, uint32_t* size,
                                uint8_t* data)
{
    DownloadNews news;
    // The size parameter works both ways: on entry it gives the capacity of data, on success it
    // receives the size of the news. A null size means a capacity of 0. On false, size keeps the
    // caller's value.
    const uint32_t capacity = size ? *size : 0;
    if (!download_.TakeNews(news, data, capacity))
        return false;
    if (channel)
        *channel = news.channel;
    if (status)
        *status = news.status;
    if (tag)
        *tag = news.tag;
    if (startAddress)
        *startAddress = news.startAddress;
    if (size)
        *size = news.size;
    return true;
}

// ---------------------------------------------------------------- transmit mode

bool cDeviceDriver::TxStart()
{
    return SimpleCommand(kTxStart, {});
}

bool cDeviceDriver::TxStop()
{
    const uint8_t payload[1] = {0x00};
    return SimpleCommand(kTxStop, payload);
}

bool cDeviceDriver::TxWriteData(const uint8_t* data5, uint8_t length)
{
    // The length must be exactly five; shorter data is refused, not padded.
    if (length != kTxDataLength || !data5)
        return false;
    return SimpleCommand(kTxWriteData, {data5, kTxDataLength});
}

bool cDeviceDriver::TxSetStandbyInfo(uint8_t info)
{
    return SimpleCommand(kTxSetStandbyInfo, {&info, 1});
}

// ---------------------------------------------------------------- service

bool cDeviceDriver::CfgMemWrite(uint8_t address, const uint8_t* data, uint8_t length)
{
    if (!data || length > kMaxMemoryBytes)
        return false;
    // A zero byte follows the address, so 62 data bytes fill the 64-byte payload.
    std::vector<uint8_t> payload{address, 0x00};
    payload.insert(payload.end(), data, data + length);
    return SimpleCommand(kCfgMemWrite, payload); // 63 and 64 bytes exceed the frame: false
}

bool cDeviceDriver::CfgMemRead(uint8_t* data16, const uint8_t* extra)
{
    if (!data16)
        return false;
    // The request is 0x00 0x10, followed by as many zero bytes as asked for.
    std::vector<uint8_t> payload{0x00, 0x10};
    // The count in extra also has to fit the frame: 62 zero bytes bring the payload to 64, and
    // more make the exchange fail.
    payload.resize(2 + (extra ? *extra : 0), 0x00);
    ReplyRecord r;
    if (!Exchange(kCfgMemRead, payload, r) || !Is(r, kCfgMemRead, 16))
        return false;
    std::memcpy(data16, r.payload, 16);
    return true;
}

bool cDeviceDriver::MemoryRead(uint16_t address, uint8_t* data, const uint8_t* count)
{
    if (!count || (*count > 0 && !data))
        return false;
    const uint8_t n = *count;
    const uint8_t addressPayload[3] = {0x00, uint8_t(address >> 8), uint8_t(address)};
    const uint8_t readPayload[1] = {n};
    // One exchange object spans both steps and all attempts. Calling Exchange for each step would
    // open a separate one per step, and would retry a step alone instead of starting again at the
    // address.
    cReplyExchange exchange(replies_);
    for (int attempt = 0; attempt < kMemoryAttempts; ++attempt) {
        ReplyRecord r;
        if (!SendFrame(kMemoryAddress, addressPayload) || !WaitReply(kMemoryAddress, r, ReplyTimeout()))
            continue;
        if (!SendFrame(kMemoryReadData, readPayload) || !WaitReply(kMemoryReadData, r, ReplyTimeout()))
            continue;
        // A code-64 reply ends the wait but carries no memory: only reply 16 counts.
        if (Is(r, kMemoryReadData, n)) {
            if (n)
                std::memcpy(data, r.payload, n);
            return true;
        }
    }
    return false;
}

bool cDeviceDriver::MemoryWrite(uint16_t address, const uint8_t* data, const uint8_t* count)
{
    if (!count || !data || *count == 0 || *count > kMaxMemoryBytes)
        return false;
    const uint8_t addressPayload[3] = {0x00, uint8_t(address >> 8), uint8_t(address)};
    cReplyExchange exchange(replies_);
    // A failed data step goes back to the address step, so the data is not sent again without its
    // address. If just the last reply was lost, the same bytes are written a second time.
    for (int attempt = 0; attempt < kMemoryAttempts; ++attempt) {
        ReplyRecord r;
        if (!SendFrame(kMemoryAddress, addressPayload) || !WaitReply(kMemoryAddress, r, ReplyTimeout()))
            continue;
        if (SendFrame(kMemoryWriteData, {data, *count}) && WaitReply(kMemoryWriteData, r, ReplyTimeout()))
            return true;
    }
    return false;
}

bool cDeviceDriver::TestSendCmd(uint8_t code, const uint8_t* payload, uint8_t length)
{
    // Longer payloads are cut, not refused: a length of 9 sends the first five bytes. A null
    // payload is sent as an empty one. Unlike SimpleCommand, success requires the reply to carry
    // the command's own code.
    length = std::min(length, kMaxTestPayload);
    if (!payload)
        length = 0;
    ReplyRecord r;
    return Exchange(code, {payload, length}, r) && r.code == code;
}

bool cDeviceDriver::InvokeBsl()
{
    ReplyRecord r;
    // A reply under another code counts as failure, while the reply's length does not matter.
    return Exchange(kInvokeBsl, kBootLoaderGuard, r) && Is(r, kInvokeBsl);
}

} // namespace rtx
