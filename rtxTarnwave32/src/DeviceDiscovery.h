// Finding Tarnwave receivers by device-type code.
//
// Three search paths cover the three ways a receiver attaches: a USB device that provides its
// own serial port, a serial port behind an FTDI USB bridge, and a boot-loader device of the
// HID class without any serial port. Discovery only reads the registry view; it never opens a
// port and keeps no state between calls.
#pragma once

#include "RegistryView.h"
#include "rtxTarnwave32.h" // the device-type codes (RTX_DEVICE_TYPE_*)

#include <cstdint>
#include <string>
#include <vector>

namespace rtx {

// One found device.
struct cDeviceEntry {
    uint32_t type = 0;        // device-type code of the search that found it
    std::string PortName;     // serial port; for a boot-loader device its descriptive name
    std::string PhysName;     // the port's "SymbolicName"
    std::string DevDescr;     // "DeviceDesc" or "FriendlyName"
    std::string enumName;     // empty, or " " on the bridge and boot-loader paths
    std::string LocationName; // "LocationInformation"
    std::string SerialNumber; // device instance identifier, upper-cased
    uint16_t Vid = 0;
    uint16_t Pid = 0;
};

class cDeviceDiscovery {
public:
    explicit cDeviceDiscovery(const cRegistryView& registry) : registry_(registry) {}

    // The devices found for one device-type code, in search order; empty for an unknown code.
    std::vector<cDeviceEntry> Discover(uint16_t deviceType) const;

    // The present serial port names, in the port map's order.
    std::vector<std::string> ReadPortMap() const;

private:
    std::vector<cRegistryValue> ReadValues(const std::string& keyPath) const;
    std::optional<std::string> ReadValue(const std::string& keyPath, const std::string& valueName) const;

    void SearchUsbSerial(uint32_t type, uint16_t vid, uint16_t pid, const std::vector<std::string>& ports,
                         std::vector<cDeviceEntry>& found) const;
    bool ReadDeviceDetails(uint32_t type, uint16_t vid, uint16_t pid, const std::string& instance,
                           cDeviceEntry& entry) const;
    void SearchBridge(uint32_t type, uint16_t vid, uint16_t pid, std::vector<cDeviceEntry>& found) const;
    void SearchBootLoader(uint32_t type, uint16_t vid, uint16_t pid, std::vector<cDeviceEntry>& found) const;

    const cRegistryView& registry_;
};

// Runs discovery over the system registry view (see MakeSystemRegistryView).
std::vector<cDeviceEntry> DiscoverDevices(uint16_t deviceType);

// Four upper-case hexadecimal digits, the way identifiers appear in registry paths.
std::string Hex4(uint16_t value);

// The descriptive name a boot-loader device of vendor 2047 is listed under.
std::string BootLoaderName(uint16_t pid);

} // namespace rtx
