#pragma once
// The station's heartbeat: one row per station in table StationHeartbeat, so the centre's staff
// see which station is down, has no receiver or keeps failing (oxletsync --status) before a
// member has to tell them.
//
// The row is written on a thread of its own over a connection of its own, with short time-outs:
// a server that is slow or gone never holds up the window or a visit. A write that fails is one
// log line; the next beat tries again.

#include "data/DbConnection.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QThread;

namespace oxlet {

class TDbConnection;

// Where the heartbeat writes: the station's own database login.
struct THeartbeatTarget {
    QString host;
    int port = 3306;
    // The nodes of a cluster, tried in order; when empty, host and port.
    std::vector<TServerAddress> servers;
    QString userName;
    QString password;
    QString database = QStringLiteral("zvb");
};

// What a station says of itself.
struct TStationBeat {
    QString station;
    QString version;
    QDateTime startedAt;
    QDateTime lastSyncAt;    // invalid: none yet
    QDateTime lastFailureAt; // invalid: none yet
    QString lastFailure;     // the cause in a few words
    bool receiverPresent = false;
};

class HeartbeatWriter;

class StationHeartbeat : public QObject {
    Q_OBJECT

public:
    // station: the station's name (empty: the host name); version: the program's.
    StationHeartbeat(const THeartbeatTarget& target, const QString& station, const QString& version,
                     QObject* parent = nullptr);
    ~StationHeartbeat() override;

    // The first beat, then one every period (5 minutes unless tests set another).
    void Start(int periodMs = 5 * 60 * 1000);

    // What happened; each writes a beat.
    void SyncSucceeded();
    void SyncFailed(const QString& cause);
    void SetReceiverPresent(bool present);
    // Asked at every beat whether the receiver is plugged in (instead of SetReceiverPresent).
    void SetReceiverProbe(std::function<bool()> probe) { receiverProbe_ = std::move(probe); }
    void Beat();

    const TStationBeat& Current() const { return beat_; }
    // Waits until every beat asked for so far was written or given up (tests, shutdown).
    void Flush();
    // Beats whose write failed so far (for tests and the log).
    int FailedWrites() const;

private:
    TStationBeat beat_;
    std::function<bool()> receiverProbe_;
    QTimer timer_;
    QThread* thread_ = nullptr;
    HeartbeatWriter* writer_ = nullptr; // lives on thread_
};

// The station's name when the config gives none.
QString DefaultStationName();

// A station's row as oxletsync --status shows it.
struct TStationStatusRow {
    TStationBeat beat;
    QDateTime updatedAt;    // server time of the last beat
    int64_t ageSeconds = 0; // since the last beat, by the server's clock
};

// Every station's row, by name.
std::vector<TStationStatusRow> ReadStationHeartbeats(TDbConnection& connection);

// A station not heard from for this long is silent: down, cut off, or hung.
inline constexpr int64_t kSilentStationSeconds = 15 * 60;

} // namespace oxlet
