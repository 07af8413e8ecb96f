#pragma once
// The driver's log: one line per notable event (a port failure, a refused chunk, dropped
// frames). Lines go to standard error by default; a host may route them elsewhere.
//
// Where lines go: the file named by the environment variable RTX_LOG_FILE (appended to, one
// line each, with the local time), read when the library is initialised and on the first line;
// standard error when it is unset or cannot be opened. A sink set with SetLogSink takes every
// line instead (tests, tools).
//
// A noisy receiver must not flood the log: a line whose format repeats within a second of the
// last one written for it is counted instead of written, and the next one written carries the
// count of those held back.

#include <chrono>
#include <cstdarg>
#include <functional>

namespace rtx {

using LogSink = void (*)(const char* line);

// Sets where log lines go; nullptr restores the default (RTX_LOG_FILE or standard error). Not
// meant to be changed while the driver is running.
void SetLogSink(LogSink sink);

// Reads RTX_LOG_FILE again (the library calls it on initialise).
void ReloadLogDestination();

// Replaces the clock of the rate limit (tests); an empty function restores the steady clock.
// Also forgets which lines were held back.
void SetLogClock(std::function<std::chrono::steady_clock::time_point()> clock);

void LogDriver(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace rtx
