// Receive channels, the queues the host drains, and transmit mode.
#include "LibraryState.h"

using namespace rtx;

extern "C" {

// Needs no open device. The flags are cleared first, so a call that fails before reaching the
// driver leaves 0 and not the caller's old value.
bool rtxRX_GetState(uint16_t* flags)
{
    if (!flags)
        return false;
    *flags = 0;
    return WithDriver(false, [&](cDeviceDriver& driver) { return driver.GetState(flags); });
}

// Needs an open device, like the other channel commands here; the channel number is handed to the
// driver as given.
bool rtxRX_ChannelReset(uint8_t channel)
{
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.ChannelReset(channel); });
}

// Both numbers are passed through without a range check at this level.
bool rtxRX_ChannelSetProfile(uint8_t channel, uint8_t profile)
{
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.ChannelSetProfile(channel, profile); });
}

bool rtxRX_ChannelGetProfile(uint8_t channel, uint8_t* profile)
{
    // A null result pointer is refused before the lock is taken, so the driver is not asked for a
    // value that has nowhere to go.
    if (!profile)
        return false;
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.ChannelGetProfile(channel, profile); });
}

// The id is passed by value and this layer keeps no copy; rtxRX_ChannelGetID asks the driver
// again.
bool rtxRX_ChannelSetID(uint8_t channel, uint32_t id)
{
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.ChannelSetID(channel, id); });
}

bool rtxRX_ChannelGetID(uint8_t channel, uint32_t* id)
{
    if (!id)
        return false;
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.ChannelGetID(channel, id); });
}

bool rtxRX_ChannelGetState(uint8_t channel, uint8_t* linkState, uint8_t* messageState, uint8_t* downloadState)
{
    // All three results are required; a caller interested in one state must still supply places
    // for the others.
    if (!linkState || !messageState || !downloadState)
        return false;
    return WithDriver(true, [&](cDeviceDriver& driver) {
        return driver.ChannelGetState(channel, linkState, messageState, downloadState);
    });
}

// The result is the driver's own, or false when the library is not initialised, no device is open
// or the driver throws.
bool rtxRX_ChannelStart(uint8_t channel)
{
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.ChannelStart(channel); });
}

bool rtxRX_ChannelStop(uint8_t channel)
{
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.ChannelStop(channel); });
}

bool rtxRX_ChannelSendMessage(uint8_t channel, uint8_t messageCode, const uint8_t* data5)
{
    // No length travels with data5, so the pointer is required whatever the message code, and the
    // caller must supply as many bytes as the driver reads.
    if (!data5)
        return false;
    return WithDriver(true,
                      [&](cDeviceDriver& driver) { return driver.ChannelSendMessage(channel, messageCode, data5); });
}

bool rtxRX_ChannelSendMessageData(uint8_t channel, uint16_t offset, uint8_t length, const uint8_t* data)
{
    // An empty block may come with a null pointer: length 0 with null passes, length 1 with null
    // is refused.
    if (length > 0 && !data)
        return false;
    return WithDriver(
        true, [&](cDeviceDriver& driver) { return driver.ChannelSendMessageData(channel, offset, length, data); });
}

bool rtxRX_ChannelRequestDownload(uint8_t channel, uint8_t downloadType, uint32_t startAddress, uint32_t length)
{
    // Only hands over the request; the download itself is collected with rtxRX_GetDownload.
    return WithDriver(true, [&](cDeviceDriver& driver) {
        return driver.ChannelRequestDownload(channel, downloadType, startAddress, length);
    });
}

bool rtxRX_ChannelClear(uint8_t channel)
{
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.ChannelClear(channel); });
}

bool rtxRX_GetData(uint8_t* channel, uint8_t* kind, uint8_t* firstValue, uint8_t* secondValue, uint8_t* data5)
{
    // A record taken into nowhere would be lost, so all five places must exist.
    if (!channel || !kind || !firstValue || !secondValue || !data5)
        return false;
    // With false no open device is demanded, so the host can still reach the driver's queue after
    // rtxDevice_Close, as long as the library stays initialised.
    return WithDriver(
        false, [&](cDeviceDriver& driver) { return driver.GetData(channel, kind, firstValue, secondValue, data5); });
}

bool rtxRX_GetMessageData(uint8_t* channel, uint8_t* status, uint8_t* messageCode, uint8_t* length, uint8_t* data48)
{
    // The same rule as in rtxRX_GetData: every place must exist before a message is taken.
    if (!channel || !status || !messageCode || !length || !data48)
        return false;
    return WithDriver(false, [&](cDeviceDriver& driver) {
        return driver.GetMessageData(channel, status, messageCode, length, data48);
    });
}

bool rtxRX_GetDownload(uint8_t* channel, uint8_t* status, uint8_t* tag, uint32_t* startAddress, uint32_t* size,
                       uint8_t* data)
{
    // data may be null: the news is then taken without copying bytes.
    if (!channel || !status || !tag || !startAddress || !size)
        return false;
    // Passes data on even when it is null, so the driver's GetDownload has to keep accepting null
    // there.
    return WithDriver(false, [&](cDeviceDriver& driver) {
        return driver.GetDownload(channel, status, tag, startAddress, size, data);
    });
}

bool rtxTX_GetState(uint16_t* flags)
{
    if (!flags)
        return false;
    // The driver's result is dropped on purpose of the fixed return value. The flags are not
    // preset as in rtxRX_GetState, so without an initialised library they keep the caller's value.
    WithDriver(false, [&](cDeviceDriver& driver) { return driver.TxGetState(flags); });
    return false; // the flags are filled, the result is false in every case
}

bool rtxTX_Start(void)
{
    return WithDriver(true, [](cDeviceDriver& driver) { return driver.TxStart(); });
}

bool rtxTX_Stop(void)
{
    return WithDriver(true, [](cDeviceDriver& driver) { return driver.TxStop(); });
}

bool rtxTX_WriteData(const uint8_t* data5, uint8_t length)
{
    // Null is refused even for length 0, unlike in rtxRX_ChannelSendMessageData.
    if (!data5)
        return false;
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.TxWriteData(data5, length); });
}

bool rtxTX_SetStandbyInfo(uint8_t standbyInfo)
{
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.TxSetStandbyInfo(standbyInfo); });
}

bool rtxTX_GetMessage(void)
{
    return false;
}

bool rtxTX_GetMessageData(void)
{
    return false;
}

} // extern "C"
