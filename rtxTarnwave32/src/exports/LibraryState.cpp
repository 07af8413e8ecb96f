#include "LibraryState.h"

namespace rtx {

cLibraryState::~cLibraryState()
{
    // A host that unloads the library without de-initialising must not leave our threads
    // running code that is about to be unmapped.
    try {
        std::unique_lock lock(lifecycle);
        Release();
    } catch (...) {
    }
}

void cLibraryState::Release()
{
    if (deviceOpen.load() && driver)
        driver->Close();
    {
        std::lock_guard lock(devicesMutex);
        devices.clear();
    }
    detector.reset(); // ends the detector thread
    driver.reset();   // ends the worker thread and closes the port
    initialised.store(false);
    deviceOpen.store(false);
    deviceType.store(kNoDeviceType);
}

cLibraryState& State()
{
    static cLibraryState state;
    return state;
}

} // namespace rtx
