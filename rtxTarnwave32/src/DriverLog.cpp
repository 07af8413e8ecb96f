/*
 * Writes log lines to a sink, a file or stderr, and thins out repeats on the way. LogDriver and
 * LogLibraryLine each derive a kind from their text and pass it to Write, which asks HoldBack
 * whether that kind was written too recently. Lines that get through go to the sink if one is set,
 * otherwise to WriteDefault. One mutex guards the shared state; the sink pointer is a separate
 * atomic.
 */
#include "DriverLog.h"

#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string_view>
#include <unistd.h>

namespace rtx {

namespace {

constexpr auto kRepeatWindow = std::chrono::seconds(1);
constexpr std::size_t kTrackedKinds = 32;

// What the rate limit remembers of one kind of line.
struct Recent {
    std::string kind; // empty: slot unused
    std::chrono::steady_clock::time_point written{};
    unsigned long long heldBack = 0;
};

struct LogState {
    std::mutex mutex;
    std::string file;
    // Tells "environment not read yet" from "read, but no file named", as file is empty in both
    // cases.
    bool fileKnown = false;
    std::function<std::chrono::steady_clock::time_point()> clock;
    Recent recent[kTrackedKinds];
    std::size_t nextSlot = 0;
};

LogState& State()
{
    static LogState* state = new LogState; // lives until exit: worker threads may log late
    return *state;
}

std::atomic<LogSink> g_sink{nullptr};

void ReadDestinationLocked(LogState& s)
{
    // secure_getenv returns null when the process runs with raised privileges, so the variable is
    // ignored there and lines go to stderr.
    const char* file = ::secure_getenv("RTX_LOG_FILE");
    s.file = file ? file : "";
    s.fileKnown = true;
}

void WriteDefault(LogState& s, const char* library, const char* line)
{
    if (!s.file.empty()) {
        // Created private (the log names ports and devices), and never through a symlink
        // someone put in its place.
        const int fd = ::open(s.file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (FILE* f = fd >= 0 ? ::fdopen(fd, "a") : nullptr) {
            char stamp[32] = "";
            const std::time_t now = std::time(nullptr);
            std::tm local{};
            if (::localtime_r(&now, &local))
                std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
            std::fprintf(f, "%s %s: %s\n", stamp, library, line);
            // Also closes fd, which the stream took over. The file is opened anew for each line.
            std::fclose(f);
            return;
        }
        // Reached when fdopen failed and fd still belongs to this function; the line then goes to
        // stderr.
        if (fd >= 0)
            ::close(fd);
    }
    std::fprintf(stderr, "%s: %s\n", library, line);
}

// Same kind as a line written less than a second ago: hold it back.
bool HoldBack(LogState& s, std::string_view kind, std::chrono::steady_clock::time_point now,
              unsigned long long& heldBefore)
{
    heldBefore = 0;
    for (Recent& r : s.recent) {
        if (!r.kind.empty() && r.kind == kind) {
            // Held lines don't move the written time, so a steady repeat still gets through about
            // once a second. With lines at 0, 0.4, 0.8 and 1.2 s, the first is written, two are
            // held, and the last is written with a count of 2.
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
    // A new kind takes the slots in turn, so the 33rd pushes out the first, together with its
    // count of held lines.
    Recent& slot = s.recent[s.nextSlot];
    s.nextSlot = (s.nextSlot + 1) % kTrackedKinds;
    slot = Recent{std::string(kind), now, 0};
    return false;
}

void Write(const char* library, std::string_view kind, std::string line)
{
    LogState& s = State();
    std::lock_guard<std::mutex> g(s.mutex);
    const auto now = s.clock ? s.clock() : std::chrono::steady_clock::now();
    unsigned long long heldBefore = 0;
    if (HoldBack(s, kind, now, heldBefore))
        return;
    if (heldBefore > 0)
        line += " (and " + std::to_string(heldBefore) + " more like it in the last second)";
    if (LogSink sink = g_sink.load()) {
        // Called with the mutex held, so a sink must not log through these functions itself: the
        // mutex is not recursive.
        sink(line.c_str());
        return;
    }
    if (!s.fileKnown)
        ReadDestinationLocked(s);
    WriteDefault(s, library, line.c_str());
}

// The text with each run of digits as one '#': "dropped 3 frames" and "dropped 12 frames" are
// one kind.
std::string KindOf(const std::string& text)
{
    std::string kind;
    kind.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The cast matters because isdigit is undefined for negative char values.
        const bool digit = std::isdigit(static_cast<unsigned char>(text[i]));
        if (!digit)
            kind += text[i];
        else if (i == 0 || !std::isdigit(static_cast<unsigned char>(text[i - 1])))
            kind += '#';
    }
    return kind;
}

} // namespace

void SetLogSink(LogSink sink)
{
    // Doesn't wait for the mutex, so a line being written right now may still reach the previous
    // sink.
    g_sink.store(sink);
}

void ReloadLogDestination()
{
    LogState& s = State();
    std::lock_guard<std::mutex> g(s.mutex);
    ReadDestinationLocked(s);
}

void SetLogClock(std::function<std::chrono::steady_clock::time_point()> clock)
{
    LogState& s = State();
    std::lock_guard<std::mutex> g(s.mutex);
    s.clock = std::move(clock);
    // Times taken from the old clock can't be compared with the new one, so the rate limit starts
    // afresh.
    for (Recent& r : s.recent)
        r = Recent{};
    s.nextSlot = 0;
}

void LogDriver(const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    // The format string serves as the kind, so lines that differ only in their arguments are
    // limited together. Text beyond 511 characters is cut off.
    Write("rtxTarnwave32", format, line);
}

void LogLibraryLine(const char* library, const std::string& text)
{
    Write(library, KindOf(text), text);
}

} // namespace rtx
