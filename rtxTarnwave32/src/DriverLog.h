#pragma once
// The driver's log: one line per notable event (a port failure, a refused chunk, dropped
// frames). Lines go to standard error by default; a host may route them elsewhere.

#include <cstdarg>

namespace rtx {

using LogSink = void (*)(const char* line);

// Sets where log lines go; nullptr restores standard error. Not meant to be changed while the
// driver is running.
void SetLogSink(LogSink sink);

void LogDriver(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace rtx
