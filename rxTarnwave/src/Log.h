// Failures worth a line, tagged with the library's name: to standard error or the file the host
// names in RTX_LOG_FILE, repeats within a second counted (see DriverLog.h).
#pragma once

#include "DriverLog.h"

#include <string>

namespace rx_legacy {
inline void logLine(const std::string& text)
{
    rtx::LogLibraryLine("rxTarnwave", text);
}
} // namespace rx_legacy
