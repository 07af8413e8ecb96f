// Service functions: configuration memory, receiver memory, test commands, boot loader.
#include "LibraryState.h"

using namespace rtx;

extern "C" {

bool rtxService_CfgMemWrite(uint8_t address, const uint8_t* data, uint8_t length)
{
    // Null is refused even for length 0, unlike in rtxService_TestSendCmd.
    if (!data)
        return false;
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.CfgMemWrite(address, data, length); });
}

bool rtxService_CfgMemRead(uint8_t* data16, uint8_t* length)
{
    // Both places are required, since the bytes are of no use without their number.
    if (!data16 || !length)
        return false;
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.CfgMemRead(data16, length); });
}

bool rtxService_MemoryRead(uint16_t address, uint8_t* data, uint8_t* count)
{
    if (!data || !count)
        return false;
    // count goes to the driver by pointer, so the driver can both read and change it.
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.MemoryRead(address, data, count); });
}

bool rtxService_MemoryWrite(uint16_t address, const uint8_t* data, uint8_t* count)
{
    if (!data || !count)
        return false;
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.MemoryWrite(address, data, count); });
}

// Changes only the stored type and takes no lifecycle lock. The type is handed to the driver by
// rtxDevice_Open, so a device that is already open is not affected; a later scan overwrites it.
bool rtxService_SetDeviceType(uint16_t deviceType)
{
    cLibraryState& state = State();
    if (!state.initialised.load())
        return false;
    switch (deviceType) {
    case RTX_DEVICE_TYPE_USB_SERIAL:
    case RTX_DEVICE_TYPE_BRIDGE:
    case RTX_DEVICE_TYPE_USB_SERIAL_08B4:
    case RTX_DEVICE_TYPE_USB_SERIAL_08BB:
        state.deviceType.store(deviceType);
        return true;
    default:
        return false; // the type stays as it was
    }
}

bool rtxService_TestSendCmd(uint8_t command, const uint8_t* payload, uint8_t length)
{
    // A command without payload may pass null with length 0.
    if (length > 0 && !payload)
        return false;
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.TestSendCmd(command, payload, length); });
}

bool rtxService_TestModeSet(void)
{
    return false;
}

bool rtxService_InvokeBsl(void)
{
    // The open flag is left as it is, so the host must call rtxDevice_Close before rtxDevice_Open
    // can succeed again.
    return WithDriver(true, [](cDeviceDriver& driver) { return driver.InvokeBsl(); });
}

} // extern "C"
