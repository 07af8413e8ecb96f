// The steps both legacy receiver libraries take when they open a receiver's line by port name.
#pragma once

#include "tarnwave/LinePort.h"
#include "tarnwave/PortName.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace tarnwave {

// How a bridge device is opened when the port name names one.
struct BridgeOpening {
    bool bySerialNumber = false; // the key is a serial number rather than a description
    std::uint32_t baud = 0;
    std::optional<std::uint8_t> transferParameter; // the bridge's latency, set when given
};

// Opens the serial device or bridge device a classified port name points at and brings the
// line to its starting state: DTR is driven to the opposite level first so the receiver sees
// an edge, then RTS is set and stale received bytes are dropped. When nothing could be opened,
// hands log a line that says why and returns null.
std::unique_ptr<LinePort> openLineByName(const PortTarget& target, const std::string& name, std::uint32_t serialBaud,
                                         const BridgeOpening& bridgeOpening, bool rts, bool dtr,
                                         const std::function<void(const std::string&)>& log);

} // namespace tarnwave
