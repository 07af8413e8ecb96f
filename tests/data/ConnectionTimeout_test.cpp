// A server that stops answering (stopped with SIGSTOP: the connection stays open, nothing
// comes back) must fail a statement as a lost connection within the read time-out, not block
// the station for ever. A row held by another session is a lock wait, not a lost connection.
#include "support/ServerDoor.h"
#include "support/TestDatabase.h"

#include "data/DatabaseError.h"
#include "data/StationLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <functional>
#include <string>
#include <mutex>
#include <thread>

namespace oxlet {
namespace {

using namespace oxlet::test;

// Stops the server; it runs again when this goes out of scope, or after a minute at the latest
// so that a station that does block cannot leave the server stopped.
class StoppedServer {
public:
    explicit StoppedServer(pid_t pid) : pid_(pid)
    {
        ::kill(pid_, SIGSTOP);
        // The signal stops the server's threads asynchronously: wait until every one has.
        for (int i = 0; i < 100000 && !AllThreadsStopped(); ++i)
            std::this_thread::yield();
        guard_ = std::thread([this] {
            std::unique_lock<std::mutex> l(mutex_);
            cv_.wait_for(l, std::chrono::minutes(1), [this] { return resumed_; });
            ::kill(pid_, SIGCONT);
        });
    }
    ~StoppedServer() { Resume(); }
    void Resume()
    {
        {
            std::lock_guard<std::mutex> g(mutex_);
            resumed_ = true;
        }
        cv_.notify_all();
        if (guard_.joinable())
            guard_.join();
    }

private:
    bool AllThreadsStopped() const
    {
        const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid_));
        const QStringList ids = tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& id : ids) {
            QFile stat(tasks.filePath(id + QStringLiteral("/stat")));
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = stat.readAll();
            const int end = text.lastIndexOf(')'); // the state follows the command name
            if (end < 0 || end + 2 >= text.size() || (text[end + 2] != 'T' && text[end + 2] != 't'))
                return false;
        }
        return !ids.isEmpty();
    }

    pid_t pid_;
    std::mutex mutex_;
    std::condition_variable cv_;
    bool resumed_ = false;
    std::thread guard_;
};

class ConnectionTimeout : public StationDatabaseTest {};

TEST_F(ConnectionTimeout, AStoppedServerFailsTheStatementWithinTheReadTimeout)
{
    QFile pidFile(QDir(TestDb().dir).filePath(QStringLiteral("mariadbd.pid")));
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const pid_t pid = static_cast<pid_t>(pidFile.readAll().trimmed().toInt());
    ASSERT_GT(pid, 0);

    TDbConnection& c = dm().cnctZVB;
    EXPECT_EQ(c.ReadTimeout(), 30);
    EXPECT_EQ(c.WriteTimeout(), 30);
    // Shortened for the test; they take effect at the next connect.
    c.SetReadTimeout(2);
    c.SetWriteTimeout(2);
    c.SetConnectTimeout(2);
    c.Disconnect();
    c.Connect();

    for (const bool insideTransaction : {false, true}) {
        SCOPED_TRACE(insideTransaction ? "a write inside a transaction" : "a read");
        ASSERT_EQ(c.Select(QStringLiteral("SELECT 1")).rows.size(), 1u);
        if (insideTransaction)
            c.StartTransaction();
        {
            StoppedServer stopped(pid);
            QElapsedTimer took;
            took.start();
            if (insideTransaction)
                EXPECT_THROW(c.Execute(QStringLiteral("INSERT INTO Clients (ID, LastName) VALUES (?, ?)"),
                                       {4711, QStringLiteral("Smit")}),
                             EConnectionLost);
            else
                EXPECT_THROW(c.Select(QStringLiteral("SELECT COUNT(*) FROM Clients")), EDatabaseError);
            EXPECT_LT(took.elapsed(), 20000) << "given up by the time-outs, not by the guard's minute";
        }
        c.Rollback();
        // With the server back, the next statement works on a new connection.
        EXPECT_EQ(c.Select(QStringLiteral("SELECT 1")).rows.size(), 1u);
    }
    EXPECT_EQ(RunRootSql(QStringLiteral("SELECT COUNT(*) FROM Clients WHERE ID = 4711")).trimmed(),
              QStringLiteral("0"));
}

TEST_F(ConnectionTimeout, AServerThatDoesNotAnswerIsTriedOncePerAction)
{
    ServerDoor door(TestDb().port);
    TDbConnection& c = dm().cnctZVB;
    c.SetConnectTimeout(1);
    c.SetOneConnectPerAction(true);
    c.Disconnect();
    c.SetPort(door.Port());
    ASSERT_EQ(c.Select(QStringLiteral("SELECT 1")).rows.size(), 1u);
    EXPECT_EQ(door.Connections(), 1);

    // The server goes away mid-action: the statement's reconnect is the action's one try, and
    // nothing after it in the same action tries again.
    door.Shut();
    EXPECT_THROW(c.Select(QStringLiteral("SELECT 2")), ENoConnection);
    EXPECT_EQ(door.Connections(), 2);
    EXPECT_TRUE(c.ConnectBlocked());
    for (int i = 0; i < 5; ++i)
        EXPECT_THROW(c.Select(QStringLiteral("SELECT 3")), ENoConnection);
    EXPECT_THROW(c.Execute(QStringLiteral("DO 1")), ENoConnection);
    EXPECT_THROW(c.StartTransaction(), ENoConnection);
    EXPECT_EQ(door.Connections(), 2);

    // The next action: one try, still nobody answers.
    c.AllowConnect();
    EXPECT_THROW(c.Select(QStringLiteral("SELECT 4")), ENoConnection);
    EXPECT_THROW(c.Select(QStringLiteral("SELECT 5")), ENoConnection);
    EXPECT_EQ(door.Connections(), 3);

    // The server is back: found at the next action, not before.
    door.Open();
    EXPECT_THROW(c.Select(QStringLiteral("SELECT 6")), ENoConnection);
    EXPECT_EQ(door.Connections(), 3);
    c.AllowConnect();
    EXPECT_EQ(c.Select(QStringLiteral("SELECT 7")).rows.size(), 1u);
    EXPECT_EQ(door.Connections(), 4);
}

TEST_F(ConnectionTimeout, WithoutTheActionRuleEveryStatementTriesAgain)
{
    ServerDoor door(TestDb().port);
    TDbConnection& c = dm().cnctZVB;
    c.SetConnectTimeout(1);
    c.Disconnect();
    c.SetPort(door.Port());
    door.Shut();
    for (int i = 0; i < 2; ++i)
        EXPECT_THROW(c.Select(QStringLiteral("SELECT 1")), ENoConnection);
    EXPECT_FALSE(c.ConnectBlocked());
    EXPECT_EQ(door.Connections(), 2);
}

TEST_F(ConnectionTimeout, ARowHeldByAnotherSessionFailsTheWriteAsALockWait)
{
    RunRootSql(QStringLiteral("INSERT INTO gadgets (idgadgets, ClientID, SerialNr, Type, Status) "
                              "VALUES (77, 1001, 7300451, 1, 0)"));
    TDbConnection& c = dm().cnctZVB;
    // Each session waits less for a lock than for an answer.
    EXPECT_EQ(c.Select(QStringLiteral("SELECT @@SESSION.innodb_lock_wait_timeout")).rows.front().value(0).toInt(), 20);
    c.SetLockWaitTimeout(1);
    c.Disconnect();
    c.Connect();
    EXPECT_EQ(c.Select(QStringLiteral("SELECT @@SESSION.innodb_lock_wait_timeout")).rows.front().value(0).toInt(), 1);

    // Another station holds the device row in its transaction.
    TDbConnection other(QStringLiteral("other-station"));
    other.SetServer(QStringLiteral("127.0.0.1"));
    other.SetPort(TestDb().port);
    other.SetUsername(QStringLiteral("zvb_manager"));
    other.SetPassword(TestDb().localPassword);
    other.StartTransaction();
    ASSERT_EQ(other.Select(QStringLiteral("SELECT idgadgets FROM gadgets WHERE idgadgets = 77 FOR UPDATE")).rows.size(),
              1u);

    const int64_t session = c.ConnectionId();
    const int reconnects = c.ReconnectCount();
    // The check-in's write of the Oxlet's versions.
    const QString write =
        QStringLiteral("UPDATE gadgets SET hardwareVersion = ?, SoftwareVersion = ? WHERE idgadgets = ?");
    for (const bool insideTransaction : {false, true}) {
        SCOPED_TRACE(insideTransaction ? "inside a transaction" : "alone");
        if (insideTransaction)
            c.StartTransaction();
        try {
            c.Execute(write, {QStringLiteral("1.0"), QStringLiteral("2.0"), 77});
            ADD_FAILURE() << "the write went through a held row";
        } catch (const ELockWait& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("lock wait"))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("error 1205"))) << e.Message().toStdString();
        }
        c.Rollback();
    }
    // The same session, never taken for a lost one.
    EXPECT_EQ(c.ConnectionId(), session);
    EXPECT_EQ(c.ReconnectCount(), reconnects);
    QFile log(CurrentLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("WARN [data] cnctZVB: lock wait: a row this statement needs was held by "
                                             "another session for more than 1 s")))
        << text.right(2000).toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("connection lost")));

    // Once the other transaction ends the write goes through.
    other.Rollback();
    EXPECT_EQ(c.Execute(write, {QStringLiteral("1.0"), QStringLiteral("2.0"), 77}).rowsAffected, 1);
}

TEST_F(ConnectionTimeout, TheLockWaitStaysBelowTheReadTimeout)
{
    TDbConnection& c = dm().cnctZVB;
    const struct {
        int lockWait, readTimeout, expected;
    } cases[] = {{20, 30, 20}, {40, 30, 25}, {20, 6, 1}, {20, 2, 1}, {3, 30, 3}};
    for (const auto& k : cases) {
        c.SetLockWaitTimeout(k.lockWait);
        c.SetReadTimeout(k.readTimeout);
        c.Disconnect();
        c.Connect();
        EXPECT_EQ(c.Select(QStringLiteral("SELECT @@SESSION.innodb_lock_wait_timeout")).rows.front().value(0).toInt(),
                  k.expected)
            << k.lockWait << " s lock wait, " << k.readTimeout << " s read time-out";
    }
}

} // namespace
} // namespace oxlet
