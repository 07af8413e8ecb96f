/*
 * Decides from the text of a port name alone whether it means a serial device path or a key for
 * the bridge; no device is touched.
 */
#include "tarnwave/PortName.h"

#include <cctype>

namespace tarnwave {
namespace {

// "7" -> /dev/ttyS6; empty when the rest is not a port number from 1 to 256.
std::string serialPathForNumber(const std::string& digits)
{
    // At most three digits keeps stoi from overflowing. "007" still means port 7, but "0007" is
    // refused.
    if (digits.empty() || digits.size() > 3)
        return {};
    for (char c : digits)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return {};
    int n = std::stoi(digits);
    if (n < 1 || n > 256)
        return {};
    return "/dev/ttyS" + std::to_string(n - 1);
}

} // namespace

PortTarget classifyPortName(const std::string& name, bool acceptDevicePathPrefix)
{
    PortTarget target;
    static const std::string devicePrefix = "\\\\.\\COM";
    // The prefix alone settles the kind: "COMx" is no bridge key but a serial target with an empty
    // path, which openSerialDevice refuses.
    if (name.compare(0, 3, "COM") == 0) {
        target.devicePath = serialPathForNumber(name.substr(3));
    } else if (acceptDevicePathPrefix && name.compare(0, devicePrefix.size(), devicePrefix) == 0) {
        target.devicePath = serialPathForNumber(name.substr(devicePrefix.size()));
    } else if (!name.empty() && name[0] == '/') {
        target.devicePath = name;
    } else {
        target.bridge = true;
        target.bridgeKey = name;
    }
    return target;
}

} // namespace tarnwave
