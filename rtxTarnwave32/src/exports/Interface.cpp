// Device discovery and unplug detection.
#include "LibraryState.h"

#include <algorithm>
#include <cstring>

using namespace rtx;

namespace {

// Copies text into a 256-byte field: at most 255 characters (a longer registry text is cut),
// then NUL, and zeros to the end of the field.
void CopyField(char (&field)[256], const std::string& text)
{
    // The parameter is a reference to the array, so sizeof gives 256 and not a pointer's size. A
    // text of 300 characters is cut to 255 plus one zero; one of 10 gets 246 zeros.
    const size_t length = std::min(text.size(), sizeof field - 1);
    std::memcpy(field, text.data(), length);
    std::memset(field + length, 0, sizeof field - length);
}

// The counterpart of WithDriver for the detector: it needs no open device, and it hands the state
// to the body as well. The shared lock is held until the body returns.
template <class Body>
bool WithDetector(Body&& body) noexcept
{
    try {
        cLibraryState& state = State();
        std::shared_lock lock(state.lifecycle);
        if (!state.initialised.load() || !state.detector)
            return false;
        return body(*state.detector, state);
    } catch (...) {
        return false;
    }
}

} // namespace

extern "C" {

bool rtxInterface_ScanForDevices(uint16_t deviceType, uint32_t* count)
{
    if (!count)
        return false;
    *count = 0;
    try {
        cLibraryState& state = State();
        std::shared_lock lock(state.lifecycle);
        if (!state.initialised.load())
            return false;
        std::vector<cDeviceEntry> found;
        {
            // The old list goes before the scan, so a scan that throws leaves an empty list and a
            // count of 0. The mutex is free during the scan itself.
            std::lock_guard devicesLock(state.devicesMutex);
            state.devices.clear();
        }
        found = DiscoverDevices(deviceType);
        // Taken before the move below, after which found no longer holds the list.
        const uint32_t n = static_cast<uint32_t>(found.size());
        {
            std::lock_guard devicesLock(state.devicesMutex);
            state.devices = std::move(found);
        }
        // rtxDevice_Open and rtxInterface_UnplugDetectionStart work with this type afterwards.
        state.deviceType.store(deviceType); // also when nothing was found
        *count = n;
        return true;
    } catch (...) {
        return false;
    }
}

bool rtxInterface_GetInfo(uint8_t index, rtxUsbDeviceInfo* info)
{
    if (!info)
        return false;
    try {
        cLibraryState& state = State();
        std::shared_lock lock(state.lifecycle);
        if (!state.initialised.load())
            return false;
        // Held until the last field is copied, because entry refers into the vector that a new
        // scan would clear.
        std::lock_guard devicesLock(state.devicesMutex);
        // With two devices found, 0 and 1 are valid; before any scan every index is refused.
        if (index >= state.devices.size())
            return false;
        const cDeviceEntry& entry = state.devices[index];
        // Keeps the low 16 bits, so 0x10003 would become 0x0003.
        info->DeviceType = static_cast<uint16_t>(entry.type & 0xFFFF);
        CopyField(info->PortName, entry.PortName);
        CopyField(info->PhysName, entry.PhysName);
        CopyField(info->DevDescr, entry.DevDescr);
        CopyField(info->enumName, entry.enumName);
        CopyField(info->LocationName, entry.LocationName);
        CopyField(info->SerialNumber, entry.SerialNumber);
        info->Vid = entry.Vid;
        info->Pid = entry.Pid;
        return true;
    } catch (...) {
        return false;
    }
}

bool rtxInterface_UnplugDetectionStart(const char* portName)
{
    return WithDetector([&](cUsbDetect& detector, cLibraryState& state) {
        // A null or unknown port name is not filtered here: StartWatch returns false for it and
        // drops the previous watch.
        return detector.StartWatch(portName, state.deviceType.load());
    });
}

bool rtxInterface_UnplugDetectionStop(void)
{
    return WithDetector([](cUsbDetect& detector, cLibraryState&) { return detector.StopWatch(); });
}

bool rtxInterface_UnplugDetected(void)
{
    // Each call may wait up to a millisecond, and a true answer uses up the report.
    return WithDetector([](cUsbDetect& detector, cLibraryState&) { return detector.Detected(); });
}

} // extern "C"
