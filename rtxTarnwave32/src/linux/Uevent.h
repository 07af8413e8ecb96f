// Kernel device events (uevents) as the unplug detector sees them.
//
// A uevent datagram is "ACTION@DEVPATH" followed by NUL-separated KEY=VALUE fields. The
// detector only needs to know whether a device arrived or was removed and the name of its
// device interface, which is built in the form "\\?\USB#VID_vvvv&PID_pppp#<instance>#{class}"
// with the instance taken from the last part of DEVPATH (the USB device's sysfs name, for
// example "1-1.4"). That is the instance discovery records as a device's serial number, so
// "#<serial number>#" is found inside the name of exactly that device.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace rtx {

enum class DeviceChange { Arrival, RemovalComplete, Other };

struct cDeviceNotification {
    DeviceChange change = DeviceChange::Other;
    std::string deviceInterfaceName; // empty unless the event is about a whole USB device
};

// nullopt for a datagram that is not a kernel uevent (no "ACTION@DEVPATH" header, missing
// action or device path).
std::optional<cDeviceNotification> ParseUevent(const char* data, size_t size);

} // namespace rtx
