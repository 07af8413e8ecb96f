// The exported C interface: one driver object at a time, created by TW_OpenCOM and destroyed by
// TW_CloseCOM. Calls are serialised; no exception crosses the interface.
#include "TW_Driver.h"
#include "Log.h"
#include "rtxTarnwave.h"

#include "tarnwave/PortName.h"

#include <cstring>
#include <mutex>

static_assert(sizeof(bool) == 1, "the interface's bool is one byte");
// Hosts pass this record by pointer across the C interface, so a change in its size has to stop
// the build.
static_assert(sizeof(rtxDevInfo) == 20, "rtxDevInfo is 20 bytes");

using rtx_legacy::TW_Driver;

namespace {

std::mutex gApi;              // trivially destructible in practice; outlives the unload handler
// Read and changed only with gApi held; null means that no port is open.
TW_Driver* gDriver = nullptr; // plain pointer: destroyed explicitly, never by static teardown

// Runs f with the driver when one exists and the last transfer did not fail.
template <typename F>
bool withReceiver(F f)
{
    // The lock stays held until f has returned, including any wait for a reply. f must therefore
    // not call another exported function that takes gApi, as the mutex is not recursive.
    std::lock_guard lock(gApi);
    try {
        if (!gDriver || gDriver->lastTransferFailed())
            return false;
        return f(*gDriver);
    } catch (const std::exception& e) {
        rtx_legacy::logLine(std::string("internal error: ") + e.what());
        return false;
    }
}

// The braced bytes live until the caller's full expression ends, and withReceiver runs the lambda
// before it returns, so capturing the list by reference is enough.
bool command(std::uint8_t code, std::initializer_list<std::uint8_t> payload)
{
    return withReceiver([&](TW_Driver& d) { return d.exchange(code, payload.begin(), payload.size()); });
}

// The caller must hold gApi. Deleting a null driver does nothing; deleting a live one joins its
// reader thread and closes the line.
void closeLocked()
{
    delete gDriver;
    gDriver = nullptr;
}

} // namespace

extern "C" {

// Needs neither an open port nor the lock.
__attribute__((visibility("default"))) uint16_t TW_GetDriverInfo(void)
{
    return 0x0103;
}

// On every failure the library is left with no driver, and a port that was open before the call
// stays closed, even when the new name is null.
__attribute__((visibility("default"))) bool TW_OpenCOM(const char* port, uint32_t baudRate, uint8_t rts, uint8_t dtr)
{
    std::lock_guard lock(gApi);
    rtx::ReloadLogDestination(); // the host may have chosen a log file since the last open
    try {
        // A second open while a port is open closes the first cleanly before opening anew.
        closeLocked();
        if (!port)
            return false;
        std::string name(port);
        // The driver has to know at construction whether it talks to a bridge, so the name is
        // classified here and again inside openPort.
        gDriver = new TW_Driver(tarnwave::classifyPortName(name, true).bridge);
        if (!gDriver->openPort(name, baudRate, rts != 0, dtr != 0)) {
            closeLocked();
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        rtx_legacy::logLine(std::string("open failed: ") + e.what());
        // gDriver is assigned before openPort runs, so an exception from there would otherwise
        // leave a driver without a working port.
        closeLocked();
        return false;
    }
}

__attribute__((visibility("default"))) void TW_CloseCOM(void)
{
    std::lock_guard lock(gApi);
    closeLocked();
}

// The host's count is written only on success, and a null pointer just means that the host does
// not want it.
__attribute__((visibility("default"))) bool TW_InitHardware(uint8_t* channelCount)
{
    return withReceiver([&](TW_Driver& d) {
        std::uint8_t count = 0;
        if (!d.initHardware(count))
            return false;
        if (channelCount)
            *channelCount = count;
        return true;
    });
}

__attribute__((visibility("default"))) bool TW_ConfigRX(uint8_t totalChannels, const twRxConfigEntry* first)
{
    // The frame carries the total and at most 23 entries; further entries are left out.
    std::uint8_t payload[1 + 2 * 23];
    std::size_t n = 0;
    payload[n++] = totalChannels;
    // The list ends at a null Next or when the buffer is full. After 22 entries n is 45 and 45 + 2
    // still fits the 47 bytes; after the 23rd n is 47 and the loop stops. A null first sends the
    // total alone.
    for (const twRxConfigEntry* e = first; e && n + 2 <= sizeof payload; e = e->Next) {
        payload[n++] = e->ChannelCount;
        payload[n++] = e->Profile;
    }
    return withReceiver([&](TW_Driver& d) { return d.exchange(rtx::kRxMode, payload, n); });
}

__attribute__((visibility("default"))) bool TW_ConfigTX(uint8_t mode, uint32_t id)
{
    // The identifier goes out as its low 24 bits, high byte first: 0x00123456 becomes 12 34 56,
    // and bits 24 to 31 are not sent. The mode byte is both the first and the last of the five.
    return command(rtx::kTxMode, {mode, uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id), mode});
}

__attribute__((visibility("default"))) bool TW_GetInfo(rtxDevInfo* info)
{
    return withReceiver([&](TW_Driver& d) {
        // Filled locally first, so a failed read leaves the host's record untouched.
        rtxDevInfo read{};
        if (!d.getInfo(read))
            return false;
        if (info)
            *info = read;
        return true;
    });
}

// Goes past withReceiver, so the flags can still be polled after a failed transfer. The result
// only says that a driver exists; whether anything is waiting is in the flags.
__attribute__((visibility("default"))) bool TW_GetState(uint16_t* flags)
{
    std::lock_guard lock(gApi);
    if (!gDriver)
        return false;
    std::uint16_t value = 0;
    gDriver->stateFlags(value);
    if (flags)
        *flags = value;
    return true;
}

__attribute__((visibility("default"))) uint16_t TW_GetErrorState(void)
{
    std::lock_guard lock(gApi);
    if (!gDriver)
        return 2;
    // Reading clears the state, so an error is reported once. Without a driver the answer is 2
    // each time, the same value as a failed hardware initialisation.
    std::uint16_t e = gDriver->errorState;
    gDriver->errorState = 0;
    return e;
}

// This and the four setters below send a one-byte payload with the value unchanged, and return
// true only when the exchange succeeds.
__attribute__((visibility("default"))) bool TW_SetTestMode(uint8_t mode)
{
    return command(rtx::kSetTestMode, {mode});
}
__attribute__((visibility("default"))) bool TW_SetLinkFailureLimit(uint8_t v)
{
    return command(rtx::kLinkFailureLimit, {v});
}
__attribute__((visibility("default"))) bool TW_SetSearchTimeout(uint8_t v)
{
    return command(rtx::kSearchTimeout, {v});
}
__attribute__((visibility("default"))) bool TW_SetPairingSensitivity(uint8_t v)
{
    return command(rtx::kPairingSensitivity, {v});
}
__attribute__((visibility("default"))) bool TW_SetSearchRatio(uint8_t v)
{
    return command(rtx::kSearchRatio, {v});
}

__attribute__((visibility("default"))) bool TW_SetConfigMem(uint8_t address, uint8_t secondByte, uint8_t length,
                                                            const uint8_t* data)
{
    // Address and second byte take 2 of the payload.
    if (length > rtx::kEarlierMaxPayload - 2 || (length > 0 && !data))
        return false;
    std::uint8_t payload[rtx::kEarlierMaxPayload] = {address, secondByte};
    // A zero length may come with a null data pointer, which must not reach memcpy.
    if (length)
        std::memcpy(payload + 2, data, length);
    // Only the bytes filled in are sent: 4 data bytes make a payload of 6, not the whole buffer.
    return withReceiver([&](TW_Driver& d) { return d.exchange(rtx::kCfgMemWrite, payload, length + 2u); });
}

__attribute__((visibility("default"))) bool TWRX_ChannelReset(uint8_t channel)
{
    return command(rtx::kChannelReset, {channel});
}

__attribute__((visibility("default"))) bool TWRX_ChannelSetProfile(uint8_t channel, uint8_t profile)
{
    return command(rtx::kChannelSetProfile, {channel, profile});
}

__attribute__((visibility("default"))) bool TWRX_ChannelGetProfile(uint8_t channel, uint8_t* profile)
{
    return withReceiver([&](TW_Driver& d) {
        std::uint8_t payload[1] = {channel};
        // A reply of another length is treated as a failure. gApi is still held here, so no other
        // exported call can replace the stored reply between the exchange and the read.
        if (!d.exchange(rtx::kChannelGetProfile, payload, 1) || d.reply().length != 1)
            return false;
        if (profile)
            *profile = d.reply().payload[0];
        return true;
    });
}

__attribute__((visibility("default"))) bool TWRX_ChannelSetID(uint8_t channel, uint32_t id)
{
    // Four bytes: the channel, then the low 24 bits of the identifier, high byte first, in the
    // order TWRX_ChannelGetID reads them back.
    return command(rtx::kChannelSetId, {channel, uint8_t(id >> 16), uint8_t(id >> 8), uint8_t(id)});
}

__attribute__((visibility("default"))) bool TWRX_ChannelGetID(uint8_t channel, uint32_t* id)
{
    return withReceiver([&](TW_Driver& d) {
        std::uint8_t payload[1] = {channel};
        if (!d.exchange(rtx::kChannelGetId, payload, 1) || d.reply().length != 3)
            return false;
        const auto& p = d.reply().payload;
        // The first byte is the highest: 01 02 03 gives 0x010203, which is 66051. Widening before
        // the shift keeps the arithmetic unsigned.
        if (id)
            *id = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
        return true;
    });
}

__attribute__((visibility("default"))) bool TWRX_ChannelGetState(uint8_t channel, uint8_t* linkState,
                                                                 uint8_t* messageState, uint8_t* downloadState)
{
    return withReceiver([&](TW_Driver& d) {
        // All three values are fetched together, and the host may pass null for those it does not
        // need. Nothing is written when the query fails.
        std::uint8_t link = 0, message = 0, download = 0;
        if (!d.channelState(channel, link, message, download))
            return false;
        if (linkState)
            *linkState = link;
        if (messageState)
            *messageState = message;
        if (downloadState)
            *downloadState = download;
        return true;
    });
}

__attribute__((visibility("default"))) bool TWRX_ChannelStart(uint8_t channel)
{
    return command(rtx::kChannelStart, {channel});
}
__attribute__((visibility("default"))) bool TWRX_ChannelStop(uint8_t channel)
{
    return command(rtx::kChannelStop, {channel});
}

__attribute__((visibility("default"))) bool TWRX_ChannelSendMessage(uint8_t channel, uint8_t messageCode,
                                                                    const uint8_t* data5)
{
    // Five bytes are always read from data5, so null is refused before the payload is built.
    if (!data5)
        return false;
    return command(rtx::kChannelSendMessage, {channel, messageCode, data5[0], data5[1], data5[2], data5[3], data5[4]});
}

__attribute__((visibility("default"))) bool TWRX_ChannelSendMessageData(uint8_t channel, uint16_t offset,
                                                                        uint8_t length, const uint8_t* data)
{
    // Channel and offset take 3 of the payload.
    if (length > rtx::kEarlierMaxPayload - 3 || (length > 0 && !data))
        return false;
    // The offset is sent high byte first: 0x0120 becomes 01 20. The data follows from the fourth
    // byte on.
    std::uint8_t payload[rtx::kEarlierMaxPayload] = {channel, uint8_t(offset >> 8), uint8_t(offset)};
    if (length)
        std::memcpy(payload + 3, data, length);
    return withReceiver([&](TW_Driver& d) { return d.exchange(rtx::kChannelSendMessageData, payload, length + 3u); });
}

__attribute__((visibility("default"))) bool TWRX_ChannelRequestDownload(uint8_t channel, uint8_t downloadType,
                                                                        uint32_t startAddress, uint32_t length)
{
    // Start address and length are each cut to 24 bits and sent high byte first, so a length of
    // 256 goes out as 00 01 00. With the channel and type that makes eight bytes.
    return command(rtx::kChannelRequestDownload,
                   {channel, downloadType, uint8_t(startAddress >> 16), uint8_t(startAddress >> 8),
                    uint8_t(startAddress), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length)});
}

// Takes the lock itself instead of using command, because the local records have to be cleared
// whatever the exchange returns. After an earlier failed transfer it returns before either step,
// and the records stay.
__attribute__((visibility("default"))) bool TWRX_ChannelClear(uint8_t channel)
{
    std::lock_guard lock(gApi);
    if (!gDriver || gDriver->lastTransferFailed())
        return false;
    std::uint8_t payload[1] = {channel};
    bool ok = gDriver->exchange(rtx::kChannelClear, payload, 1);
    // The host asked for the channel's records to go; they go even when the receiver did not
    // confirm.
    gDriver->clearChannelRecords(channel);
    return ok;
}

__attribute__((visibility("default"))) bool TWRX_GetData(uint8_t* channel, uint8_t* kind, uint8_t* firstValue,
                                                         uint8_t* secondValue, uint8_t* data5)
{
    std::lock_guard lock(gApi);
    rtx_legacy::DataRecord r;
    // The last transfer's result is not checked, so records already received can still be taken
    // after the line has failed. False means no driver or no record.
    if (!gDriver || !gDriver->takeData(r))
        return false;
    if (channel)
        *channel = r.channel;
    if (kind)
        *kind = r.kind;
    if (firstValue)
        *firstValue = r.first;
    if (secondValue)
        *secondValue = r.second;
    if (data5)
        std::memcpy(data5, r.data, 5);
    return true;
}

__attribute__((visibility("default"))) bool TWRX_GetMessageData(uint8_t* channel, uint8_t* status, uint8_t* messageCode,
                                                                uint8_t* length, uint8_t* data48)
{
    std::lock_guard lock(gApi);
    rtx_legacy::MessageRecord r;
    if (!gDriver || !gDriver->takeMessage(r))
        return false;
    if (channel)
        *channel = r.channel;
    if (status)
        *status = r.status;
    if (messageCode)
        *messageCode = r.code;
    if (length)
        *length = r.length;
    if (data48)
        std::memcpy(data48, r.data, r.length);
    return true;
}

__attribute__((visibility("default"))) bool TWRX_GetDownload(uint8_t* channel, uint8_t* status, uint8_t* tag,
                                                             uint32_t* startAddress, uint32_t* size, uint8_t* data)
{
    std::lock_guard lock(gApi);
    // The pointers are handed on unchanged, nulls included, and gApi stays held while takeDownload
    // fills them.
    return gDriver && gDriver->takeDownload(channel, status, tag, startAddress, size, data);
}

} // extern "C"

// The library closes its port when it is unloaded, so the reader thread never outlives it.
__attribute__((destructor)) static void closeOnUnload()
{
    // The ordinary close joins the reader before the library's code is unmapped; if the host has
    // already closed the port, nothing is left to do.
    TW_CloseCOM();
}
