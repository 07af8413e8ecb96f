#include "DriverLog.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <string>

namespace rtx {

namespace {

constexpr auto kRepeatWindow = std::chrono::seconds(1);
constexpr std::size_t kTrackedFormats = 32;

// What the rate limit remembers of one format.
struct Recent {
    const char* format = nullptr;
    std::chrono::steady_clock::time_point written{};
    unsigned long long heldBack = 0;
};

struct LogState {
    std::mutex mutex;
    std::string file;
    bool fileKnown = false;
    std::function<std::chrono::steady_clock::time_point()> clock;
    Recent recent[kTrackedFormats];
    std::size_t nextSlot = 0;
};

LogState& State() {
    static LogState* state = new LogState;  // lives until exit: worker threads may log late
    return *state;
}

std::atomic<LogSink> g_sink{nullptr};

void ReadDestinationLocked(LogState& s) {
    const char* file = std::getenv("RTX_LOG_FILE");
    s.file = file ? file : "";
    s.fileKnown = true;
}

void WriteDefault(LogState& s, const char* line) {
    if (!s.file.empty()) {
        if (FILE* f = std::fopen(s.file.c_str(), "ae")) {
            char stamp[32] = "";
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            if (::localtime_r(&now, &local)) std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
            std::fprintf(f, "%s rtxTarnwave32: %s\n", stamp, line);
            std::fclose(f);
            return;
        }
    }
    std::fprintf(stderr, "rtxTarnwave32: %s\n", line);
}

// Same format as a line written less than a second ago: hold it back. Formats are compared by
// text, so every call site is one kind of line whatever its values.
bool HoldBack(LogState& s, const char* format, std::chrono::steady_clock::time_point now,
              unsigned long long& heldBefore) {
    heldBefore = 0;
    for (Recent& r : s.recent) {
        if (r.format && std::strcmp(r.format, format) == 0) {
            if (now - r.written < kRepeatWindow) {
                ++r.heldBack;
                return true;
            }
            heldBefore = r.heldBack;
            r.heldBack = 0;
            r.written = now;
            return false;
        }
    }
    Recent& slot = s.recent[s.nextSlot];
    s.nextSlot = (s.nextSlot + 1) % kTrackedFormats;
    slot = Recent{format, now, 0};
    return false;
}

}  // namespace

void SetLogSink(LogSink sink) { g_sink.store(sink); }

void ReloadLogDestination() {
    LogState& s = State();
    std::lock_guard<std::mutex> g(s.mutex);
    ReadDestinationLocked(s);
}

void SetLogClock(std::function<std::chrono::steady_clock::time_point()> clock) {
    LogState& s = State();
    std::lock_guard<std::mutex> g(s.mutex);
    s.clock = std::move(clock);
    for (Recent& r : s.recent) r = Recent{};
    s.nextSlot = 0;
}

void LogDriver(const char* format, ...) {
    char line[600];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, 512, format, args);
    va_end(args);

    LogState& s = State();
    std::lock_guard<std::mutex> g(s.mutex);
    const auto now = s.clock ? s.clock() : std::chrono::steady_clock::now();
    unsigned long long heldBefore = 0;
    if (HoldBack(s, format, now, heldBefore)) return;
    if (heldBefore > 0) {
        const std::size_t used = std::strlen(line);
        std::snprintf(line + used, sizeof line - used, " (and %llu more like it in the last second)",
                      heldBefore);
    }
    if (LogSink sink = g_sink.load()) {
        sink(line);
        return;
    }
    if (!s.fileKnown) ReadDestinationLocked(s);
    WriteDefault(s, line);
}

}  // namespace rtx
