#pragma once
// Keeps the log folder from growing for ever. The station writes one file a day
// ("oxletsync-YYYY-MM-DD.log"); the receiver library appends to one file ("rtxTarnwave32.log"),
// which is closed after every line, so a finished day of it is renamed to
// "rtxTarnwave32-YYYY-MM-DD.log" and then ages like the station's own files.
//
// Files older than KeepDays days go first; then, while the folder holds more than MaxMegabytes,
// the oldest day's files. Today's files are never removed: they are being written. Only files
// with exactly these names are touched; anything else in the folder is left alone.

#include <QDate>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>

namespace oxlet {

struct LogRetentionPolicy {
    int keepDays = 30;
    int64_t maxBytes = int64_t{200} * 1024 * 1024;
};

struct LogRetentionResult {
    QStringList renamed; // the library's log of a finished day, to its dated name
    QStringList removed; // file names, oldest first
    int64_t keptBytes = 0;
};

// One pass over the folder as of `today`. Logs what it renamed and removed.
LogRetentionResult ApplyLogRetention(const QString& folder, const LogRetentionPolicy& policy, const QDate& today);

// Applies the policy at once and again shortly after every midnight while it lives.
class LogRetention : public QObject {
    Q_OBJECT

public:
    explicit LogRetention(QObject* parent = nullptr);

    void Start(const QString& folder, const LogRetentionPolicy& policy);
    void Stop();

private:
    void RunAndRearm();

    QString folder_;
    LogRetentionPolicy policy_;
    QTimer midnight_;
};

} // namespace oxlet
