#pragma once
// The receiver libraries' log: one line per notable event (a port failure, a refused chunk,
// dropped frames). rtxTarnwave32 and the two legacy libraries each link their own copy, so each
// keeps its own destination and rate limit and tags its lines with its name.
//
// Where lines go: the file named by the environment variable RTX_LOG_FILE (appended to, one
// line each, with the local time), read when the library is initialised or opens a port and on
// the first line; standard error when it is unset or cannot be opened. A sink set with
// SetLogSink takes every line instead (tests, tools).
//
// A noisy receiver must not flood the log: a line of the same kind as one written less than a
// second ago is counted instead of written, and the next one written of that kind carries the
// count of those held back.

#include <chrono>
#include <cstdarg>
#include <functional>
#include <string>

namespace rtx {

using LogSink = void (*)(const char* line);

// Sets where log lines go; nullptr restores the default (RTX_LOG_FILE or standard error). Not
// meant to be changed while the driver is running.
void SetLogSink(LogSink sink);

// Reads RTX_LOG_FILE again (the libraries call it on initialise or open).
void ReloadLogDestination();

// Replaces the clock of the rate limit (tests); an empty function restores the steady clock.
// Also forgets which lines were held back.
void SetLogClock(std::function<std::chrono::steady_clock::time_point()> clock);

// A line of rtxTarnwave32. Lines of one format are of one kind, whatever their values.
void LogDriver(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A line of another library ("rtxTarnwave", "rxTarnwave"), written as it is. Lines that differ
// only in their numbers are of one kind.
void LogLibraryLine(const char* library, const std::string& text);

} // namespace rtx
