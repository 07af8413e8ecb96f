// The station's heartbeat as the kiosk keeps it: a row at start, the last synchronisation after a
// visit, the cause after a failed one, whether the receiver is plugged in; and oxletsync --status
// marking a station that has gone silent.
#include "StationFixture.h"
#include "VisitHeartbeat.h"

#include "data/StationHeartbeat.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace oxlet;
using oxlet::test::RunRootSql;
using oxlet::test::TestDb;

namespace {

// Checks the heartbeat from both ends: what the station window's visits write to its
// StationHeartbeat row, and what a separate oxletsync --status process makes of such rows. The
// first test ties a StationHeartbeat to the window, drives visits with the simulator and reads the
// row back through root SQL. The second needs no window: it inserts rows of chosen ages and judges
// the program's output and exit code. Both work on the same table of the private server, and in
// the first each Flush comes before the row is read.
class HeartbeatTest : public oxlet::test::StationWindowTest {
protected:
    static THeartbeatTarget LocalLogin()
    {
        THeartbeatTarget target;
        target.host = QStringLiteral("127.0.0.1");
        target.port = TestDb().port;
        target.userName = QStringLiteral("zvb_manager");
        target.password = TestDb().localPassword;
        return target;
    }
    struct Run {
        int exitCode = -1;
        QString out;
    };
    // oxletsync --status against the private server.
    static Run Status()
    {
        QProcess process;
        process.setProcessEnvironment(
            oxlet::test::StationProcessEnvironment(oxlet::test::TestScratchFolder() + QStringLiteral("/status")));
        process.start(QStringLiteral(OXLETSYNC_PROGRAM),
                      {QStringLiteral("--status"), QStringLiteral("127.0.0.1:%1").arg(TestDb().port),
                       QStringLiteral("--config"), TestDb().stationConf});
        // EXPECT rather than ASSERT, because a fatal assertion returns void and this function
        // returns a Run.
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), QString::fromUtf8(process.readAllStandardOutput())};
    }
    // Receiver, last failure, whether a last synchronisation is recorded.
    static QString Row()
    {
        // The columns come back separated by tabs, so "1\t-\t0" reads as receiver present, no
        // failure, never synchronised. IFNULL gives a missing failure a fixed mark to compare
        // with.
        return RunRootSql(QStringLiteral("SELECT ReceiverPresent, IFNULL(LastFailure, '-'), LastSyncAt IS NOT NULL "
                                         "FROM StationHeartbeat WHERE Station = 'desk-1'"))
            .trimmed();
    }
};

TEST_F(HeartbeatTest, StartVisitAndFailedVisitAreInTheRow)
{
    StartSimulator();
    TfrmMain& f = OpenWindow();
    // The station name must be the one Row() selects on, or the row is not found.
    StationHeartbeat heartbeat(LocalLogin(), QStringLiteral("desk-1"), QStringLiteral("1.30"));
    ReportVisitsToHeartbeat(f, heartbeat);
    heartbeat.Flush();
    EXPECT_EQ(Row(), QStringLiteral("1\t-\t0"));

    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitUntil([&] { return !f.Busy(); }));
    heartbeat.Flush();
    EXPECT_EQ(Row(), QStringLiteral("1\t-\t1"));

    // Out of range: the attempt fails at the Oxlet and the row says so.
    f.btLogoffClick();
    Sim().Command("range out");
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitUntil([&] { return !f.Busy(); }));
    heartbeat.Flush();
    const QStringList row = Row().split(QLatin1Char('\t'));
    // Fatal, since the checks below index into the row.
    ASSERT_EQ(row.size(), 3);
    EXPECT_TRUE(row[1].startsWith(QStringLiteral("oxlet: "))) << row[1].toStdString();
    // The earlier success stays recorded: a failed visit does not clear the last synchronisation.
    EXPECT_EQ(row[2], QStringLiteral("1"));

    // The receiver pulled: the next beat says so.
    f.btLogoffClick();
    Sim().Command("unplug");
    f.btSyncronizeClick();
    ASSERT_TRUE(WaitUntil([&] { return f.bNoDongle_; }));
    // Beats at once instead of waiting for a beat to come by itself.
    heartbeat.Beat();
    heartbeat.Flush();
    EXPECT_TRUE(Row().startsWith(QStringLiteral("0\t"))) << Row().toStdString();
}

TEST_F(HeartbeatTest, StatusMarksAStationSilentForFifteenMinutes)
{
    // The ages lie on either side of the fifteen minutes: desk-1 was heard from 30 seconds ago,
    // gym-2 20 minutes ago.
    RunRootSql(QStringLiteral(
        "INSERT INTO StationHeartbeat (Station, ProgramVersion, StartedAt, UpdatedAt, LastSyncAt, LastFailureAt, "
        "LastFailure, ReceiverPresent) VALUES "
        "('desk-1', '1.30', NOW() - INTERVAL 2 HOUR, NOW() - INTERVAL 30 SECOND, NOW() - INTERVAL 5 MINUTE, NULL, "
        "NULL, 1), "
        "('gym-2', '1.29', NOW() - INTERVAL 1 DAY, NOW() - INTERVAL 20 MINUTE, NULL, NOW() - INTERVAL 21 MINUTE, "
        "'receiver: no receiver found', 0)"));
    const Run run = Status();
    EXPECT_EQ(run.exitCode, 1);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // A heading, one line per station and the summary: 1 + 2 + 1 = 4.
    ASSERT_EQ(lines.size(), 4) << run.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("station"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("desk-1"))) << lines[1].toStdString();
    EXPECT_FALSE(lines[1].contains(QStringLiteral("SILENT")));
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("gym-2"))) << lines[2].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral("20 min ago SILENT")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("NONE")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("receiver: no receiver found")));
    EXPECT_TRUE(lines[3].startsWith(QStringLiteral("1 of 2 station(s) SILENT")));

    // Everybody heard from: exit code 0.
    RunRootSql(QStringLiteral("UPDATE StationHeartbeat SET UpdatedAt = NOW()"));
    // Only UpdatedAt has changed: gym-2 still has its failure and no receiver, so the exit code
    // follows silence alone.
    EXPECT_EQ(Status().exitCode, 0);
}

} // namespace
