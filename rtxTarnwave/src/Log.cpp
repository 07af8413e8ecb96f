#include "Log.h"

#include <cstdio>

namespace rtx_legacy {
void logLine(const std::string& text) { std::fprintf(stderr, "rtxTarnwave: %s\n", text.c_str()); }
}  // namespace rtx_legacy
