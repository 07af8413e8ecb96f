#include "watch/LinkLog.h"

#include "data/StationLog.h"

namespace oxlet {

namespace {
// The in-memory list is a diagnostic aid; a station running all day must not grow it forever.
constexpr int kMaxKeptLines = 5000;
const QString kComponent = QStringLiteral("watch");
} // namespace

void LinkLog::Append(const QString& line)
{
    if (lines_.size() >= kMaxKeptLines)
        lines_.remove(0, kMaxKeptLines / 2);
    lines_.append(line);
    LogInfo(kComponent, line);
}

void LinkLog::Warn(const QString& line)
{
    if (lines_.size() >= kMaxKeptLines)
        lines_.remove(0, kMaxKeptLines / 2);
    lines_.append(line);
    LogWarning(kComponent, line);
}

} // namespace oxlet
