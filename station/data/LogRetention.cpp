/*
 * Each pass first moves a finished library log to its dated name, so that the folder listing that
 * follows counts and ages it like the other dated files. Deletion then walks those files from the
 * oldest day on and stops at the first one that neither age nor total size condemns. The class
 * runs a pass from Start and arms a single-shot timer whose timeout runs the next pass and arms it
 * again; Stop breaks that chain.
 */
#include "data/LogRetention.h"

#include "data/StationLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <vector>

namespace oxlet {

namespace {

const QString kLibraryLog = QStringLiteral("rtxTarnwave32.log");

struct DatedFile {
    QDate day;
    QString name;
    int64_t bytes = 0;
};

// The day in a kept log file's name, or an invalid date for any other file.
QDate DayOfLogFile(const QString& name)
{
    // The digits check only the shape: "oxletsync-2023-02-31.log" matches, but fromString turns it
    // into an invalid date, so the caller passes over that file too.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:oxletsync|rtxTarnwave32)-(\\d{4}-\\d{2}-\\d{2})\\.log$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return {};
    return QDate::fromString(match.captured(1), Qt::ISODate);
}

// A finished day of the library's log gets the date of its last line.
void RenameFinishedLibraryLog(const QDir& dir, const QDate& today, LogRetentionResult& result)
{
    const QFileInfo live(dir.filePath(kLibraryLog));
    // isFile() follows links, so the link test is needed to leave a linked log alone.
    if (!live.isFile() || live.isSymLink())
        return;
    // The day comes from the modification time, not from today: a log last written on 3 March and
    // found on 6 March is named for 3 March.
    const QDate lastWritten = live.lastModified().date();
    if (!lastWritten.isValid() || lastWritten >= today)
        return;
    const QString dated = QStringLiteral("rtxTarnwave32-%1.log").arg(lastWritten.toString(Qt::ISODate));
    // QFile::rename refuses a target that exists, so a day that already has its file needs a
    // branch of its own.
    if (dir.exists(dated)) {
        // A second file of that day (the clock was set back): keep both, append this one.
        QFile target(dir.filePath(dated));
        QFile source(live.filePath());
        if (target.open(QIODevice::Append) && source.open(QIODevice::ReadOnly)) {
            target.write(source.readAll());
            source.close();
            source.remove();
            result.renamed << dated;
        }
        return;
    }
    if (QFile::rename(live.filePath(), dir.filePath(dated)))
        result.renamed << dated;
    else
        LogWarning(lcData, QStringLiteral("log retention: %1 could not be renamed to %2").arg(kLibraryLog, dated));
}

} // namespace

LogRetentionResult ApplyLogRetention(const QString& folder, const LogRetentionPolicy& policy, const QDate& today)
{
    LogRetentionResult result;
    if (folder.isEmpty())
        return result;
    const QDir dir(folder);
    if (!dir.exists())
        return result;
    // Must come before the listing, or the finished day would be counted under its old name and
    // not be up for removal in this pass.
    RenameFinishedLibraryLog(dir, today, result);

    std::vector<DatedFile> files;
    int64_t total = 0;
    const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot | QDir::System);
    for (const QFileInfo& info : entries) {
        // For a link, size() would give the target's size, which removing the link does not free.
        const int64_t bytes = info.isSymLink() ? 0 : info.size();
        const QDate day = DayOfLogFile(info.fileName());
        if (info.fileName() == kLibraryLog)
            total += bytes; // today's library log: counted, never removed
        if (!day.isValid())
            continue;
        total += bytes;
        files.push_back({day, info.fileName(), bytes});
    }
    // Within one day the name decides, so the "oxletsync" file goes before the "rtxTarnwave32"
    // one.
    std::sort(files.begin(), files.end(),
              [](const DatedFile& a, const DatedFile& b) { return a.day != b.day ? a.day < b.day : a.name < b.name; });

    // Today counts as one of the kept days: with keepDays 30 on 31 March the oldest kept day is 2
    // March. Values below 1 act as 1.
    const QDate oldestKept = today.addDays(-(std::max(policy.keepDays, 1) - 1));
    for (const DatedFile& file : files) {
        if (file.day >= today)
            break;
        const bool tooOld = file.day < oldestKept;
        const bool overSize = total > policy.maxBytes;
        // Later files are no older and total falls only on a removal, so none after this one can
        // qualify.
        if (!tooOld && !overSize)
            break;
        // A failed removal leaves total as it was, so the size rule may take the next file
        // instead.
        if (!QFile::remove(dir.filePath(file.name))) {
            LogWarning(lcData, QStringLiteral("log retention: %1 could not be removed").arg(file.name));
            continue;
        }
        total -= file.bytes;
        result.removed << file.name;
    }
    result.keptBytes = total;
    if (!result.removed.isEmpty())
        LogInfo(lcData, QStringLiteral("log retention: removed %1 old log file(s), %2 to %3; %4 KB kept")
                            .arg(result.removed.size())
                            .arg(result.removed.first(), result.removed.last())
                            .arg(total / 1024));
    return result;
}

LogRetention::LogRetention(QObject* parent) : QObject(parent)
{
    // Each wait is computed afresh, since a local day may last 23 or 25 hours.
    midnight_.setSingleShot(true);
    connect(&midnight_, &QTimer::timeout, this, &LogRetention::RunAndRearm);
}

void LogRetention::Start(const QString& folder, const LogRetentionPolicy& policy)
{
    folder_ = folder;
    policy_ = policy;
    RunAndRearm();
}

void LogRetention::Stop()
{
    midnight_.stop();
}

void LogRetention::RunAndRearm()
{
    ApplyLogRetention(folder_, policy_, QDate::currentDate());
    // A minute past midnight, so the new day's first file is the one being written.
    const QDateTime now = QDateTime::currentDateTime();
    const QDateTime next(now.date().addDays(1), QTime(0, 1));
    // A pass at 22:00 waits 2 h 1 min, or 7260000 ms. The lower bound prevents a busy loop; the
    // upper one keeps the value within an int.
    midnight_.start(static_cast<int>(std::clamp<qint64>(now.msecsTo(next), 1000, 25LL * 3600 * 1000)));
}

} // namespace oxlet
