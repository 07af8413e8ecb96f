/*
 * Writes tagged lines to standard error unless an atomic flag, safe to switch mid-run, silences
 * them.
 */
#include "Log.h"

#include <atomic>
#include <cstdio>

namespace rtx_legacy {
namespace {
std::atomic<bool> quiet{false};
}

void setLogQuiet(bool q) { quiet = q; }

void logLine(const std::string& text) {
    if (!quiet) std::fprintf(stderr, "rtxTarnwave: %s\n", text.c_str());
}
}  // namespace rtx_legacy
