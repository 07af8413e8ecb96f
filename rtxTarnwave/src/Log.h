// Failures worth a line go to standard error, tagged with the library's name.
#pragma once

#include <string>

namespace rtx_legacy {
void logLine(const std::string& text);
// For tools that drive the library with masses of bad input (the fuzzer).
void setLogQuiet(bool quiet);
}
