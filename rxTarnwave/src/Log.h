// Failures worth a line go to standard error, tagged with the library's name.
#pragma once

#include <string>

namespace rx_legacy {
void logLine(const std::string& text);
}
