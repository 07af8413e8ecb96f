/*
 * Opens the line a classified port target stands for, through the bridge backend or as a serial
 * device, and brings it to a known starting state. Both helpers return null with an error text on
 * failure, and openLineByName passes that text to the caller's log, so a null result has already
 * been reported.
 */
#include "tarnwave/OpenLine.h"

#include "tarnwave/Bridge.h"

namespace tarnwave {

namespace {

std::unique_ptr<LinePort> openBridgeDevice(const PortTarget& target, const std::string& name,
                                           const BridgeOpening& opening, std::string& error)
{
    BridgeStatus status;
    std::unique_ptr<LinePort> line = bridge().open(target.bridgeKey, opening.bySerialNumber, opening.baud, status);
    // The transfer parameter is optional and is applied only when set. If the line refuses it, the
    // opened line is released and the failure is reported as an I/O error.
    if (line && opening.transferParameter && !line->setTransferParameter(*opening.transferParameter)) {
        line.reset();
        status = BridgeStatus::IoError;
    }
    if (!line)
        error = "no bridge device \"" + name + "\" could be opened ("
                + (status == BridgeStatus::NotFound ? "not found" : "I/O error") + ")";
    return line;
}

std::unique_ptr<LinePort> openSerialDevice(const PortTarget& target, const std::string& name, std::uint32_t baud,
                                           std::string& error)
{
    // classifyPortName leaves the path empty for a COM name without a valid number, such as
    // "COM0".
    if (target.devicePath.empty()) {
        error = "\"" + name + "\" names no serial port";
        return nullptr;
    }
    return openSerialLine(target.devicePath, baud, error);
}

} // namespace

std::unique_ptr<LinePort> openLineByName(const PortTarget& target, const std::string& name, std::uint32_t serialBaud,
                                         const BridgeOpening& bridgeOpening, bool rts, bool dtr,
                                         const std::function<void(const std::string&)>& log)
{
    std::string error;
    std::unique_ptr<LinePort> line = target.bridge ? openBridgeDevice(target, name, bridgeOpening, error)
                                                   : openSerialDevice(target, name, serialBaud, error);
    if (!line) {
        log(error);
        return nullptr;
    }
    // Setting the opposite level first makes the second call a real DTR transition, whatever level
    // opening left behind: dtr true goes low, then high.
    line->setDtr(!dtr);
    line->setDtr(dtr);
    line->setRts(rts);
    // Purging comes last, so that input received while the control lines were switching is dropped
    // before the caller's first read.
    line->purgeReceive();
    return line;
}

} // namespace tarnwave
