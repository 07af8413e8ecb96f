#include "watch/LinkLog.h"

#include "data/StationLog.h"

namespace oxlet {

namespace {
// The in-memory list is a diagnostic aid; a station running all day must not grow it forever.
constexpr int kMaxKeptLines = 5000;
} // namespace

void LinkLog::Append(const QString& line)
{
    if (lines_.size() >= kMaxKeptLines)
        lines_.remove(0, kMaxKeptLines / 2);
    lines_.append(line);
    LogInfo(lcWatch, line);
}

void LinkLog::Warn(const QString& line)
{
    if (lines_.size() >= kMaxKeptLines)
        lines_.remove(0, kMaxKeptLines / 2);
    lines_.append(line);
    LogWarning(lcWatch, line);
}

} // namespace oxlet
