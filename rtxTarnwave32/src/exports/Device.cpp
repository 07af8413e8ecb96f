// Opening and closing the receiver, its hardware set-up and configuration.
#include "LibraryState.h"

using namespace rtx;

extern "C" {

bool rtxDevice_Open(const char* portName)
{
    // Only null is refused here; an empty name goes on to the driver.
    if (!portName)
        return false;
    try {
        cLibraryState& state = State();
        std::shared_lock lock(state.lifecycle);
        if (!state.initialised.load() || !state.driver)
            return false;
        if (state.deviceOpen.load())
            return false; // the open device stays as it is
        // The type comes from the last rtxInterface_ScanForDevices or rtxService_SetDeviceType
        // call, so one of them has to run first; until then it is kNoDeviceType.
        const bool opened = state.driver->Open(state.deviceType.load(), portName);
        // This flag is what WithDriver(true, ...) tests, so a failed open keeps the device
        // commands locked out.
        state.deviceOpen.store(opened);
        return opened;
    } catch (...) {
        return false;
    }
}

// Reads the two flags without the lifecycle lock, so it does not wait for a running initialise. It
// reflects the last open or close, not the condition of the port.
bool rtxDevice_IsOpen(void)
{
    cLibraryState& state = State();
    return state.initialised.load() && state.deviceOpen.load();
}

bool rtxDevice_Close(void)
{
    try {
        cLibraryState& state = State();
        std::shared_lock lock(state.lifecycle);
        if (!state.initialised.load() || !state.driver)
            return false;
        // Cleared before the driver is asked, so device commands are refused and a new open is
        // possible even when Close below reports failure.
        state.deviceOpen.store(false);
        if (!state.driver->IsReady())
            return false;
        return state.driver->Close();
    } catch (...) {
        return false;
    }
}

bool rtxDevice_InitHardware(uint8_t* channelCount)
{
    if (!channelCount)
        return false;
    // The count is written by the driver; this layer neither presets nor checks it.
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.InitHardware(channelCount); });
}

bool rtxDevice_GetInfo(rtxDevInfo* info)
{
    if (!info)
        return false;
    return WithDriver(true, [&](cDeviceDriver& driver) {
        // The driver fills a local record, so the caller's structure stays untouched when GetInfo
        // fails.
        DevInfoRecord record{};
        if (!driver.GetInfo(&record))
            return false;
        // Field by field: the record's padding belongs to the caller.
        info->MaxChannels = record.MaxChannels;
        info->Profile = record.Profile;
        info->ID = record.ID;
        info->Descriptor = record.Descriptor;
        info->SerialNumber = record.SerialNumber;
        info->SwRev = record.SwRev;
        info->HwRev = record.HwRev;
        return true;
    });
}

bool rtxConfig_RxMode(uint8_t totalChannels, const rtxRxModeEntry* entries, uint8_t entryCount)
{
    // No entries may be given as null with a count of 0.
    if (entryCount > 0 && !entries)
        return false;
    return WithDriver(true, [&](cDeviceDriver& driver) {
        // The entries are reinterpreted as raw bytes, so the layout of rtxRxModeEntry must match
        // what the driver reads. entryCount remains a number of entries, not of bytes.
        return driver.RxMode(totalChannels, reinterpret_cast<const uint8_t*>(entries), entryCount);
    });
}

bool rtxConfig_TxMode(uint8_t mode, uint32_t id, uint8_t value8, uint16_t value16a, uint16_t value16b)
{
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.TxMode(mode, id, value8, value16a, value16b); });
}

bool rtxConfig_ThresholdLevel(uint8_t value)
{
    // Passed through unchanged, like the other one-byte settings below; cLibraryState keeps no
    // copy of them.
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.ThresholdLevel(value); });
}

bool rtxConfig_LinkFailureLimit(uint8_t value)
{
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.LinkFailureLimit(value); });
}

bool rtxConfig_SearchTimeout(uint8_t value)
{
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.SearchTimeout(value); });
}

bool rtxConfig_PairingSensitivity(uint8_t value)
{
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.PairingSensitivity(value); });
}

bool rtxConfig_SearchRatio(uint8_t value)
{
    return WithDriver(true, [&](cDeviceDriver& driver) { return driver.SearchRatio(value); });
}

} // extern "C"
