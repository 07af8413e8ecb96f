// oxletsync --status: every station's heartbeat as a table, for the centre's staff. A station
// not heard from for 15 minutes is marked SILENT and makes the exit code 1, so a monitor can
// run it.
#include "ServiceCommands.h"

#include "data/DataModule.h"
#include "data/StationHeartbeat.h"
#include "data/StationLog.h"

#include <algorithm>
#include <array>
#include <vector>

namespace oxlet {

namespace {

// A time that was never set shows as "-", which also keeps its column from being blank.
QString Time(const QDateTime& t)
{
    return t.isValid() ? t.toString(QStringLiteral("yyyy-MM-dd HH:mm")) : QStringLiteral("-");
}

// Each unit starts at two of it, so "1 min ago" or "1 h ago" never appears, and division rounds
// down: 119 gives "119 s ago", 120 "2 min ago", 7199 "119 min ago", 7200 "2 h ago".
QString Age(int64_t seconds)
{
    // A negative age, from a heartbeat dated ahead of the clock it is measured against, shows as
    // "0 s ago".
    if (seconds < 0)
        seconds = 0;
    if (seconds < 120)
        return QStringLiteral("%1 s ago").arg(seconds);
    if (seconds < 2 * 3600)
        return QStringLiteral("%1 min ago").arg(seconds / 60);
    if (seconds < 2 * 86400)
        return QStringLiteral("%1 h ago").arg(seconds / 3600);
    return QStringLiteral("%1 days ago").arg(seconds / 86400);
}

} // namespace

int RunStationStatus(const QStringList& arguments, QTextStream& out)
{
    TdmData dm;
    if (!dm.DataModuleCreate(arguments)) {
        out << "database: FAILED " << TdmData::kNoServerConnection << ": " << dm.ConnectFailureReason_ << '\n';
        out.flush();
        return 1;
    }
    std::vector<TStationStatusRow> rows;
    try {
        rows = ReadStationHeartbeats(dm.cnctZVB);
    } catch (const std::exception& e) {
        out << "heartbeats: FAILED " << QString::fromLocal8Bit(e.what()) << " (is the database at schema version "
            << kSchemaVersion << "? oxletsync --check)\n";
        out.flush();
        return 1;
    }
    // An empty table also returns 1, so a monitor doesn't take a centre without any reports for a
    // healthy one.
    if (rows.empty()) {
        out << "no station has reported yet\n";
        out.flush();
        return 1;
    }

    constexpr int kColumns = 7;
    const std::array<QString, kColumns> header{QStringLiteral("station"),     QStringLiteral("version"),
                                               QStringLiteral("started"),     QStringLiteral("last sync"),
                                               QStringLiteral("receiver"),    QStringLiteral("heard"),
                                               QStringLiteral("last failure")};
    std::vector<std::array<QString, kColumns>> lines{header};
    int silent = 0;
    for (const TStationStatusRow& row : rows) {
        // The limit itself counts as silent, matching "or more" in the closing line.
        const bool isSilent = row.ageSeconds >= kSilentStationSeconds;
        silent += isSilent ? 1 : 0;
        QString failure = QStringLiteral("-");
        if (row.beat.lastFailureAt.isValid())
            failure = Time(row.beat.lastFailureAt) + QLatin1Char(' ') + row.beat.lastFailure;
        lines.push_back({row.beat.station, row.beat.version, Time(row.beat.startedAt), Time(row.beat.lastSyncAt),
                         row.beat.receiverPresent ? QStringLiteral("yes") : QStringLiteral("NONE"),
                         Age(row.ageSeconds) + (isSilent ? QStringLiteral(" SILENT") : QString()), failure});
    }
    // The header is the first entry of lines, so a column is never narrower than its title. Widths
    // need all rows, which is why nothing is printed before this.
    std::array<int, kColumns> widths{};
    for (const auto& line : lines)
        for (int c = 0; c < kColumns; ++c)
            widths[c] = std::max(widths[c], static_cast<int>(line[c].size()));
    for (const auto& line : lines) {
        QString text;
        // Columns are padded to their widest entry plus two spaces. The last one isn't, so a long
        // failure text doesn't lengthen the other lines.
        for (int c = 0; c < kColumns; ++c)
            text += c + 1 < kColumns ? line[c].leftJustified(widths[c] + 2) : line[c];
        out << text.trimmed() << '\n';
    }
    if (silent > 0)
        out << silent << " of " << rows.size() << " station(s) SILENT: not heard from for "
            << kSilentStationSeconds / 60 << " minutes or more\n";
    out.flush();
    // A silent station gives the same exit code as a failed connect; only the printed text tells
    // them apart.
    return silent > 0 ? 1 : 0;
}

} // namespace oxlet
