/*
 * Turns what the station reports about itself into one insert-or-update per beat, and reads the
 * stored rows back. StationHeartbeat gathers the state on its owner's thread and posts a copy to
 * the writer, which alone touches the writing connection. Beats come from a timer and from
 * reported events, and are written in the order they were posted. Flush and the destructor block
 * until that queue has run, so neither may be called on the heartbeat's own thread.
 */
#include "data/StationHeartbeat.h"

#include "data/DbConnection.h"
#include "data/LogCategories.h"
#include "data/StationLog.h"

#include <QMetaObject>
#include <QSysInfo>
#include <QThread>

#include <atomic>

namespace oxlet {

// Owns the heartbeat's connection; every call runs on the heartbeat's thread.
class HeartbeatWriter : public QObject {
public:
    explicit HeartbeatWriter(const THeartbeatTarget& target) : target_(target) {}

    // Runs from a queued call, so a database failure must end here: an exception must not travel
    // through Qt's event loop. A failed beat is counted and dropped, not queued again.
    void Write(const TStationBeat& beat)
    {
        try {
            // Built on the first beat and again after a failed one, so that it is made and used on
            // this thread only.
            if (!connection_) {
                connection_ = std::make_unique<TDbConnection>(QStringLiteral("heartbeat"));
                connection_->SetServer(target_.host);
                connection_->SetPort(target_.port);
                if (!target_.servers.empty())
                    connection_->SetServers(target_.servers);
                connection_->SetUsername(target_.userName);
                connection_->SetPassword(target_.password);
                connection_->SetDatabase(target_.database);
                // A beat is not worth waiting for: the next one comes in a few minutes.
                connection_->SetConnectTimeout(5);
                connection_->SetReadTimeout(10);
                connection_->SetWriteTimeout(10);
            }
            // An invalid time becomes a null value, so "none yet" is stored as NULL and reads back
            // as an invalid QDateTime.
            const auto optionalTime = [](const QDateTime& t) { return t.isValid() ? QVariant(t) : QVariant(); };
            connection_->Execute(
                QStringLiteral(
                    "INSERT INTO StationHeartbeat (Station, ProgramVersion, StartedAt, UpdatedAt, LastSyncAt, "
                    "LastFailureAt, LastFailure, ReceiverPresent) VALUES (?, ?, ?, NOW(), ?, ?, ?, ?) "
                    "ON DUPLICATE KEY UPDATE ProgramVersion = VALUES(ProgramVersion), StartedAt = VALUES(StartedAt), "
                    "UpdatedAt = NOW(), LastSyncAt = VALUES(LastSyncAt), LastFailureAt = VALUES(LastFailureAt), "
                    "LastFailure = VALUES(LastFailure), ReceiverPresent = VALUES(ReceiverPresent)"),
                {beat.station, beat.version, beat.startedAt, optionalTime(beat.lastSyncAt),
                 optionalTime(beat.lastFailureAt), beat.lastFailure.isEmpty() ? QVariant() : QVariant(beat.lastFailure),
                 beat.receiverPresent ? 1 : 0});
            if (failing_)
                LogInfo(lcData, QStringLiteral("heartbeat of station %1 written again").arg(beat.station));
            failing_ = false;
        } catch (const std::exception& e) {
            ++failedWrites_;
            // One line when it starts failing, not one every five minutes.
            if (!failing_)
                LogWarning(lcData, QStringLiteral("heartbeat of station %1 not written: %2")
                                       .arg(beat.station, QString::fromLocal8Bit(e.what())));
            failing_ = true;
            // The next beat starts with a new connection instead of one in an unknown state.
            connection_.reset();
        }
    }

    void Close() { connection_.reset(); }

    // Atomic because FailedWrites reads it from another thread while Write counts.
    std::atomic<int> failedWrites_{0};

private:
    THeartbeatTarget target_;
    std::unique_ptr<TDbConnection> connection_;
    // True from the first failed write to the next good one; it limits the log to one line at each
    // change.
    bool failing_ = false;
};

QString DefaultStationName()
{
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("station") : host;
}

// A name of blanks counts as none. The thread runs from here on, but nothing is written until
// Start or a reported event posts a beat.
StationHeartbeat::StationHeartbeat(const THeartbeatTarget& target, const QString& station, const QString& version,
                                   QObject* parent)
    : QObject(parent)
{
    // The table's column holds 64 characters; a longer host name is cut, not refused.
    beat_.station = (station.trimmed().isEmpty() ? DefaultStationName() : station.trimmed()).left(64);
    beat_.version = version;
    beat_.startedAt = QDateTime::currentDateTime();
    thread_ = new QThread(this);
    thread_->setObjectName(QStringLiteral("heartbeat"));
    // Without a parent, since Qt does not move an object that has one to another thread.
    writer_ = new HeartbeatWriter(target);
    writer_->moveToThread(thread_);
    // The writer is deleted on its own thread as that thread finishes, so nothing else may delete
    // it.
    connect(thread_, &QThread::finished, writer_, &QObject::deleteLater);
    thread_->start();
    connect(&timer_, &QTimer::timeout, this, &StationHeartbeat::Beat);
}

StationHeartbeat::~StationHeartbeat()
{
    // Close queues behind beats already posted, so the destructor also waits for their writes,
    // however long the time-outs let them take.
    timer_.stop();
    // The connection belongs to the thread: closed there, then the thread ends.
    QMetaObject::invokeMethod(
        writer_, [w = writer_] { w->Close(); }, Qt::BlockingQueuedConnection);
    thread_->quit();
    thread_->wait();
}

void StationHeartbeat::Start(int periodMs)
{
    timer_.start(periodMs);
    // The timer fires only after a full period, so the first beat is sent by hand.
    Beat();
}

void StationHeartbeat::SyncSucceeded()
{
    beat_.lastSyncAt = QDateTime::currentDateTime();
    Beat();
}

// A later success leaves this cause and time in place; comparing the two times shows which came
// last.
void StationHeartbeat::SyncFailed(const QString& cause)
{
    beat_.lastFailureAt = QDateTime::currentDateTime();
    beat_.lastFailure = cause.left(255);
    Beat();
}

void StationHeartbeat::SetReceiverPresent(bool present)
{
    // An unchanged state sends no beat. With a probe set, Beat overwrites the value given here.
    if (beat_.receiverPresent == present)
        return;
    beat_.receiverPresent = present;
    Beat();
}

void StationHeartbeat::Beat()
{
    // The probe runs on the caller's thread, not the heartbeat's, so a slow one holds up the
    // caller.
    if (receiverProbe_)
        beat_.receiverPresent = receiverProbe_();
    // The beat is captured by value: beat_ may change right after this without touching what the
    // writer sees.
    QMetaObject::invokeMethod(
        writer_, [w = writer_, beat = beat_] { w->Write(beat); }, Qt::QueuedConnection);
}

void StationHeartbeat::Flush()
{
    // Queued calls run in order: when this one has run, every earlier beat has.
    QMetaObject::invokeMethod(
        writer_, [] {}, Qt::BlockingQueuedConnection);
}

int StationHeartbeat::FailedWrites() const
{
    return writer_->failedWrites_.load();
}

// Nothing is caught here, so a failed query passes on to the caller.
std::vector<TStationStatusRow> ReadStationHeartbeats(TDbConnection& connection)
{
    // The age is worked out by the server from two of its own times, so a wrong clock on a station
    // does not distort it. The indexes below follow the order of this column list.
    const TResultSet result = connection.Select(QStringLiteral(
        "SELECT Station, ProgramVersion, StartedAt, UpdatedAt, LastSyncAt, LastFailureAt, LastFailure, "
        "ReceiverPresent, TIMESTAMPDIFF(SECOND, UpdatedAt, NOW()) FROM StationHeartbeat ORDER BY Station"));
    std::vector<TStationStatusRow> rows;
    rows.reserve(result.rows.size());
    for (const QVector<QVariant>& r : result.rows) {
        TStationStatusRow row;
        row.beat.station = r[0].toString();
        row.beat.version = r[1].toString();
        row.beat.startedAt = r[2].toDateTime();
        row.updatedAt = r[3].toDateTime();
        row.beat.lastSyncAt = r[4].toDateTime();
        row.beat.lastFailureAt = r[5].toDateTime();
        row.beat.lastFailure = r[6].toString();
        row.beat.receiverPresent = r[7].toInt() != 0;
        row.ageSeconds = r[8].toLongLong();
        rows.push_back(row);
    }
    return rows;
}

} // namespace oxlet
