// oxletsync as a process: what it answers without starting, how it fails without a database,
// and how it stops on SIGTERM.
#include "StationFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <csignal>

using namespace oxlet;
using namespace oxlet::test;

namespace {

// Runs the built program as a child process and judges it from outside, by exit code, output and
// the files it leaves. SetUp prepares an environment around a temporary home, a test may add
// variables to it, and Run or the test's own QProcess hands it to the child. gtest builds a fresh
// fixture for each test, so variables added in one test don't reach the next. Variables must be in
// env_ before the child starts.
class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        env_ = StationProcessEnvironment(home_.path());
        env_.insert(QStringLiteral("OXLETSYNC_MESSAGE_TIMEOUT_MS"), QStringLiteral("50"));
    }

    struct Result {
        int exitCode = -1;
        QProcess::ExitStatus status = QProcess::CrashExit;
        QString out, err;
    };
    // Blocks until the child ends or timeoutMs has passed. A child that overruns is reported by a
    // non-fatal EXPECT, since ASSERT can't be used in a function that returns a value, then killed
    // and waited for, so no process is left behind and a Result still comes back.
    Result Run(const QStringList& args, int timeoutMs = 60000)
    {
        QProcess process;
        process.setProcessEnvironment(env_);
        process.start(QStringLiteral(OXLETSYNC_PROGRAM), args);
        const bool finished = process.waitForFinished(timeoutMs);
        EXPECT_TRUE(finished) << "oxletsync " << args.join(' ').toStdString() << " did not end";
        if (!finished) {
            process.kill();
            process.waitForFinished();
        }
        return {process.exitCode(), process.exitStatus(), QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QTemporaryDir home_;
    QProcessEnvironment env_;
};

TEST_F(ProgramTest, HelpAndVersionAnswerWithoutDisplayDatabaseOrReceiver)
{
    const Result version = Run({QStringLiteral("--version")});
    EXPECT_EQ(version.status, QProcess::NormalExit);
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out.trimmed(), QStringLiteral("oxletsync 1.30"));

    const Result help = Run({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--config FILE")));

    // A bad command line gives 2, which keeps it apart from the 1 of a failed database connection.
    const Result unknown = Run({QStringLiteral("--frobnicate")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains(QStringLiteral("unknown option --frobnicate")));
}

TEST_F(ProgramTest, NoDatabaseIsOneClearMessageAndANonZeroExit)
{
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // A config that does not exist, and one whose login the server refuses.
    QFile wrong(home_.filePath(QStringLiteral("wrong.conf")));
    ASSERT_TRUE(wrong.open(QIODevice::WriteOnly));
    wrong.write(QStringLiteral("[Database]\nLocalUser=zvb_manager\nLocalPassword=not-the-password\n").toUtf8());
    // Closing flushes the buffered text to disk before the child opens the file.
    wrong.close();
    const QString server = QStringLiteral("127.0.0.1:%1").arg(TestDb().port);
    const QStringList cases[] = {
        {QStringLiteral("--config"), home_.filePath(QStringLiteral("missing.conf"))},
        {server, QStringLiteral("--config"), wrong.fileName()},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Result r = Run(args);
        EXPECT_EQ(r.status, QProcess::NormalExit);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("No server connection"))) << r.err.toStdString();
        // The refused password must not turn up in the error output.
        EXPECT_FALSE(r.err.contains(QStringLiteral("not-the-password")));
    }
}

TEST_F(ProgramTest, SigtermClosesTheWindowAsTheCloseButtonDoes)
{
    EnsureWidgetApp();
    SimulatedOxlet sim(DemoScenario());
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env_.insert(QStringLiteral("RTX_REGISTRY_FILE"), qEnvironmentVariable("RTX_REGISTRY_FILE"));

    // Declared after sim, so when an ASSERT returns early the QProcess destructor kills the child
    // while the simulator still exists.
    QProcess process;
    process.setProcessEnvironment(env_);
    process.start(QStringLiteral(OXLETSYNC_PROGRAM), {QStringLiteral("127.0.0.1:%1").arg(TestDb().port),
                                                      QStringLiteral("--config"), TestDb().stationConf});
    ASSERT_TRUE(process.waitForStarted());
    QByteArray err;
    // A station that never gets there fails the test instead of hanging it.
    const QDeadlineTimer deadline(60000);
    // The wait follows standard output, QProcess's default read channel, so the 500 ms limit is
    // what gets standard error looked at regularly. The chunks are collected in err because a log
    // line may arrive in pieces.
    while (!err.contains("station window created") && process.state() == QProcess::Running && !deadline.hasExpired()) {
        process.waitForReadyRead(500);
        err += process.readAllStandardError();
    }
    // The loop stops at the shorter text, so a window line with a different ending fails here at
    // once and not after 60 seconds.
    ASSERT_TRUE(err.contains("station window created (receiver ready)")) << err.toStdString();
    // The receiver is open while the station runs.
    EXPECT_TRUE(sim.Status()["host_open"].toBool());

    ::kill(static_cast<pid_t>(process.processId()), SIGTERM);
    // Left to its default action, SIGTERM would end the child as CrashExit. NormalExit with code 0
    // therefore shows that the signal went through an orderly shutdown.
    ASSERT_TRUE(process.waitForFinished(20000));
    err += process.readAllStandardError();
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 0);
    EXPECT_TRUE(err.contains("station window closed")) << err.toStdString();
    EXPECT_FALSE(sim.Status()["host_open"].toBool());
    // Read after the child has ended, when its settings have been written out.
    const QSettings settings(QDir(home_.filePath(QStringLiteral("config"))).filePath(QStringLiteral("oxletsync.ini")),
                             QSettings::IniFormat);
    EXPECT_EQ(settings.value(QStringLiteral("Settings/Language")).toString(), QStringLiteral("Dutch"));
}

} // namespace
