// The station's heartbeat row: written at start and on every event, by the station's own login;
// a server out of reach costs a log line, not the window; ages are read by the server's clock.
#include "data/StationHeartbeat.h"
#include "support/TestDatabase.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace oxlet;
using oxlet::test::RunRootSql;
using oxlet::test::TestDb;

namespace {

THeartbeatTarget LocalLogin(int port = 0)
{
    THeartbeatTarget target;
    target.host = QStringLiteral("127.0.0.1");
    target.port = port ? port : TestDb().port;
    target.userName = QStringLiteral("zvb_manager");
    target.password = TestDb().localPassword;
    return target;
}

// The row of a station as tab-separated text: version, receiver, last failure, whether the last
// sync and failure times are set.
QString Row(const QString& station)
{
    return RunRootSql(QStringLiteral("SELECT ProgramVersion, ReceiverPresent, IFNULL(LastFailure, '-'), "
                                     "LastSyncAt IS NOT NULL, LastFailureAt IS NOT NULL FROM StationHeartbeat "
                                     "WHERE Station = '%1'")
                          .arg(station))
        .trimmed();
}

// A local TCP port that nothing listens on: bound, read, released.
int ClosedPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return 0;
    ::close(fd);
    return ntohs(address.sin_port);
}

class StationHeartbeatTest : public oxlet::test::StationDatabaseTest {
protected:
    // The heartbeat's thread runs an event loop, which needs the application object the
    // station always has.
    static void SetUpTestSuite()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "station_data_tests";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
    }
};

TEST_F(StationHeartbeatTest, StartWritesTheRowAndEveryEventUpdatesIt)
{
    StationHeartbeat heartbeat(LocalLogin(), QStringLiteral("kiosk-1"), QStringLiteral("1.30"));
    heartbeat.Start();
    heartbeat.Flush();
    EXPECT_EQ(Row(QStringLiteral("kiosk-1")), QStringLiteral("1.30\t0\t-\t0\t0"));

    heartbeat.SetReceiverPresent(true);
    heartbeat.SyncFailed(QStringLiteral("oxlet: no Oxlet answered at the receiver"));
    heartbeat.Flush();
    EXPECT_EQ(Row(QStringLiteral("kiosk-1")),
              QStringLiteral("1.30\t1\toxlet: no Oxlet answered at the receiver\t0\t1"));

    heartbeat.SyncSucceeded();
    heartbeat.Flush();
    // The last failure stays for the staff to read; the sync time is now set too.
    EXPECT_EQ(Row(QStringLiteral("kiosk-1")),
              QStringLiteral("1.30\t1\toxlet: no Oxlet answered at the receiver\t1\t1"));
    EXPECT_EQ(heartbeat.FailedWrites(), 0);
}

TEST_F(StationHeartbeatTest, ARestartedStationKeepsOneRow)
{
    {
        StationHeartbeat first(LocalLogin(), QStringLiteral("kiosk-2"), QStringLiteral("1.29"));
        first.Start();
        first.SyncFailed(QStringLiteral("receiver: no receiver found"));
        first.Flush();
    }
    StationHeartbeat second(LocalLogin(), QStringLiteral("kiosk-2"), QStringLiteral("1.30"));
    second.Start();
    second.Flush();
    EXPECT_EQ(RunRootSql(QStringLiteral("SELECT COUNT(*) FROM StationHeartbeat")).trimmed(), QStringLiteral("1"));
    // A new run starts with a clean slate: no failure of the previous run is carried.
    EXPECT_EQ(Row(QStringLiteral("kiosk-2")), QStringLiteral("1.30\t0\t-\t0\t0"));
}

TEST_F(StationHeartbeatTest, AnEmptyNameIsTheHostName)
{
    StationHeartbeat heartbeat(LocalLogin(), QStringLiteral("  "), QStringLiteral("1.30"));
    EXPECT_EQ(heartbeat.Current().station, DefaultStationName());
    EXPECT_FALSE(heartbeat.Current().station.isEmpty());
}

TEST_F(StationHeartbeatTest, AServerOutOfReachIsCountedAndTheNextBeatWritesAgain)
{
    // A port nobody listens on: the connect is refused at once.
    const int closedPort = ClosedPort();
    ASSERT_GT(closedPort, 0);

    StationHeartbeat unreachable(LocalLogin(closedPort), QStringLiteral("kiosk-3"), QStringLiteral("1.30"));
    unreachable.Start();
    unreachable.SyncSucceeded();
    unreachable.Flush();
    EXPECT_EQ(unreachable.FailedWrites(), 2);
    EXPECT_TRUE(Row(QStringLiteral("kiosk-3")).isEmpty());

    // A login the server refuses fails the same way.
    THeartbeatTarget wrong = LocalLogin();
    wrong.password = QStringLiteral("not-the-password");
    StationHeartbeat refused(wrong, QStringLiteral("kiosk-4"), QStringLiteral("1.30"));
    refused.Start();
    refused.Flush();
    EXPECT_EQ(refused.FailedWrites(), 1);
}

TEST_F(StationHeartbeatTest, AgesComeFromTheServersClock)
{
    RunRootSql(QStringLiteral(
        "INSERT INTO StationHeartbeat (Station, ProgramVersion, StartedAt, UpdatedAt, ReceiverPresent) VALUES "
        "('quiet', '1.30', NOW() - INTERVAL 1 DAY, NOW() - INTERVAL 20 MINUTE, 1), "
        "('busy', '1.30', NOW() - INTERVAL 1 DAY, NOW() - INTERVAL 1 MINUTE, 0)"));
    const std::vector<TStationStatusRow> rows = ReadStationHeartbeats(dm().cnctZVB);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].beat.station, QStringLiteral("busy"));
    EXPECT_GE(rows[0].ageSeconds, 60);
    EXPECT_LT(rows[0].ageSeconds, kSilentStationSeconds);
    EXPECT_FALSE(rows[0].beat.receiverPresent);
    EXPECT_EQ(rows[1].beat.station, QStringLiteral("quiet"));
    EXPECT_GE(rows[1].ageSeconds, kSilentStationSeconds);
    EXPECT_TRUE(rows[1].beat.receiverPresent);
    EXPECT_FALSE(rows[1].beat.lastSyncAt.isValid());
}

} // namespace
