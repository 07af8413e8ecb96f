// The library's global state: one per loaded library, no per-caller handles.
//
// Lifecycle exports (initialise, de-initialise) take the lifecycle lock exclusively; every
// other export holds it shared for its whole run, so a driver or detector is never destroyed
// under a call that uses it. Exports are still meant for one caller thread at a time.
#pragma once

#define RTXTARNWAVE32_BUILDING 1
#include "rtxTarnwave32.h"

#include "DeviceDiscovery.h"
#include "DeviceDriver.h"
#include "UsbDetect.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace rtx {

constexpr uint16_t kNoDeviceType = 0xFFFF;

struct cLibraryState {
    ~cLibraryState();

    std::shared_mutex lifecycle;
    std::atomic<bool> initialised{false};
    std::atomic<bool> deviceOpen{false};
    std::atomic<uint16_t> deviceType{kNoDeviceType};
    std::unique_ptr<cDeviceDriver> driver;
    std::unique_ptr<cUsbDetect> detector;

    std::mutex devicesMutex;
    std::vector<cDeviceEntry> devices; // the found-device list of the last scan

    // Closes an open device and destroys detector and driver; leaves both flags false and no
    // device type. Caller holds the lifecycle lock exclusively.
    void Release();
};

cLibraryState& State();

// Runs body(driver) for an export that needs the library initialised (and, with needOpen, a
// device open); false when the precondition fails or anything is thrown. Nothing but a bool
// leaves an export.
template <class Body>
bool WithDriver(bool needOpen, Body&& body) noexcept
{
    try {
        cLibraryState& state = State();
        std::shared_lock lock(state.lifecycle);
        if (!state.initialised.load() || !state.driver)
            return false;
        if (needOpen && !state.deviceOpen.load())
            return false;
        return body(*state.driver);
    } catch (...) {
        return false;
    }
}

} // namespace rtx
