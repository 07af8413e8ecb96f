// Version, lifecycle and error state.
#include "LibraryState.h"

#include "DriverLog.h"

using namespace rtx;

extern "C" {

uint32_t rtxDll_GetVersion(void)
{
    return 0x0212; // 2.12: major in the high byte, minor as two hexadecimal digits
}

uint32_t rtxGetErrorState(void)
{
    return 2; // the library keeps no error code for the host
}

bool rtxDll_IsInitialized(void)
{
    return State().initialised.load();
}

bool rtxDll_Initialize(void)
{
    try {
        ReloadLogDestination(); // the host may have chosen a log file since the last call
        cLibraryState& state = State();
        std::unique_lock lock(state.lifecycle);
        // A second initialise without de-initialise replaces the first driver and detector
        // rather than leaking their threads and the open port.
        state.Release();

        auto driver = std::make_unique<cDeviceDriver>();
        auto detector = std::make_unique<cUsbDetect>(cUsbDetect::OptionsFromEnvironment());
        if (!driver->IsReady() || !detector->IsReady()) {
            LogDriver("initialise failed: %s not ready", driver->IsReady() ? "unplug detector" : "driver");
            return false; // both are released here; the library stays not initialised
        }
        state.driver = std::move(driver);
        state.detector = std::move(detector);
        state.initialised.store(true);
        return true;
    } catch (...) {
        return false;
    }
}

bool rtxDll_DeInitialize(void)
{
    try {
        cLibraryState& state = State();
        std::unique_lock lock(state.lifecycle);
        state.Release();
    } catch (...) {
    }
    return true;
}

} // extern "C"
