// How a host's port name maps onto a Linux device: "COMn" is the n-th serial port,
// a path is used as it stands, anything else names a USB bridge device.
#pragma once

#include <string>

namespace tarnwave {

struct PortTarget {
    bool bridge = false;    // open through the USB bridge by description or serial number
    std::string devicePath; // serial: the device to open; empty when the name is unusable
    std::string bridgeKey;  // bridge: the description or serial number to look for
};

// acceptDevicePathPrefix: whether "\\.\COMn" also names a serial port. The RX/TX library takes
// it as a serial port; the heart-rate library compares only the first three characters and so
// treats it as a bridge description.
PortTarget classifyPortName(const std::string& name, bool acceptDevicePathPrefix);

} // namespace tarnwave
