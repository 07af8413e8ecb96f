#include "tarnwave/OpenLine.h"

namespace tarnwave {

std::unique_ptr<LinePort> openSerialTarget(const PortTarget& target, const std::string& name,
                                           std::uint32_t baud, std::string& error) {
    if (target.devicePath.empty()) {
        error = "\"" + name + "\" names no serial port";
        return nullptr;
    }
    return openSerialLine(target.devicePath, baud, error);
}

void startLine(LinePort& line, bool rts, bool dtr) {
    line.setDtr(!dtr);
    line.setDtr(dtr);
    line.setRts(rts);
    line.purgeReceive();
}

}  // namespace tarnwave
