/*
 * Writes each message to standard error behind the library's name.
 */
#include "Log.h"

#include <cstdio>

namespace rx_legacy {
void logLine(const std::string& text) { std::fprintf(stderr, "rxTarnwave: %s\n", text.c_str()); }
}  // namespace rx_legacy
