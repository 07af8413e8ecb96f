#include "DriverLog.h"

#include <atomic>
#include <cstdio>

namespace rtx {

namespace {
void StandardErrorSink(const char* line) { std::fprintf(stderr, "rtxTarnwave32: %s\n", line); }
std::atomic<LogSink> g_sink{&StandardErrorSink};
}  // namespace

void SetLogSink(LogSink sink) { g_sink.store(sink ? sink : &StandardErrorSink); }

void LogDriver(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    g_sink.load()(line);
}

}  // namespace rtx
