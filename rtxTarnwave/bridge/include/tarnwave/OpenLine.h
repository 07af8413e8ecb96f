// Steps both legacy receiver libraries take when they open a receiver's line by port name.
#pragma once

#include "tarnwave/LinePort.h"
#include "tarnwave/PortName.h"

#include <cstdint>
#include <memory>
#include <string>

namespace tarnwave {

// Opens the serial device a port name classified as serial points at. Returns null and fills
// error with a line for the log when the name names no serial port or the device cannot be
// opened.
std::unique_ptr<LinePort> openSerialTarget(const PortTarget& target, const std::string& name,
                                           std::uint32_t baud, std::string& error);

// Brings a freshly opened line to its starting state: DTR is driven to the opposite level
// first so the receiver sees an edge, then RTS is set and stale received bytes are dropped.
void startLine(LinePort& line, bool rts, bool dtr);

}  // namespace tarnwave
