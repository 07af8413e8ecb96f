// The USB bridge (FTDI) in the roles the legacy receiver libraries need: open a device by its
// description or serial number, probe whether a device is attached, and register the vendor and
// product ids to look for.
//
// Two backends: the real one loads libftdi1 at run time (no build-time dependency; without the
// library every bridge open fails cleanly), and a test backend that serves bridge devices from
// serial paths, selected when TARNWAVE_BRIDGE_MAP is set to "key=path[;key=path...]" (a key is a
// description, or "serial:" and a serial number; the first entry is device 0).
#pragma once

#include "tarnwave/LinePort.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tarnwave {

enum class BridgeStatus {
    Ok,
    NotFound, // no attached device matches
    IoError,  // a device matches but could not be opened or set up
};

class Bridge {
public:
    virtual ~Bridge() = default;
    virtual std::unique_ptr<LinePort> open(const std::string& key, bool bySerialNumber, std::uint32_t baud,
                                           BridgeStatus& status) = 0;
    // True when at least one bridge device of a registered id is attached and can be opened.
    virtual bool firstDeviceAttached() = 0;
    // Adds a vendor/product id pair to the ids looked for (the defaults cover FTDI's own).
    virtual void registerDeviceId(std::uint16_t vendor, std::uint16_t product) = 0;
    virtual std::string name() const = 0;
};

// The process-wide bridge, chosen once from the environment.
Bridge& bridge();

// Whether the real backend found libftdi1 with every function it needs.
bool ftdiLibraryLoaded();

// A backend over libftdi1 of its own (the process-wide one is chosen by bridge()).
std::unique_ptr<Bridge> makeFtdiBridge();

// A backend over a fixed map, for tests that want one without the environment.
std::unique_ptr<Bridge> makeMappedBridge(const std::string& map);

} // namespace tarnwave
