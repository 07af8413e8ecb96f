// oxletsync's service commands as processes against the private server and tarnwave-sim:
// --sync-once (one synchronisation through the kiosk's own visit), --check (the
// installation, good and broken piece by piece) and --tour (a member's visit in pictures).
#include "StationFixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <sys/stat.h>

#include <functional>
#include <set>

using namespace oxlet;
using namespace oxlet::test;

namespace {

// Tests compare the member number printed by the station with this one; a failed run prints
// member=0 instead.
constexpr int kDemoMember = 1001;
// A first synchronisation of the demo scenario is expected to add exactly this many rows, and a
// second one none.
constexpr int kDemoOxletTrainings = 12;

// What one finished process left behind. The lines are the standard output split at newlines
// without the empty parts, so the last entry is the last line that has text.
struct Outcome {
    int exitCode = -1;
    QString out, err;
    QStringList lines;
};

// The summary line of --sync-once in parts. The numbers start at -1 because 0 is a real result: a
// run that fails prints stored=0 and member=0. The credited amount stays text so that its single
// decimal is compared exactly.
struct Summary {
    bool found = false;
    int stored = -1;
    QString credited;
    QString rewritten;
    int member = -1;
};

// The last line of --sync-once.
Summary ParseSummary(const Outcome& run)
{
    Summary s;
    // A run that printed nothing has no last line, and last() must not be called on an empty list.
    if (run.lines.isEmpty())
        return s;
    // Anchored at both ends, so extra text on the line is no match. For example "stored=12
    // credited=7.5 rewritten=no member=1001" gives 12, "7.5", "no" and 1001, while "credited=7"
    // without a decimal is refused.
    static const QRegularExpression pattern(
        QStringLiteral("^stored=(\\d+) credited=(\\d+\\.\\d) rewritten=(yes|no) member=(\\d+)$"));
    const auto m = pattern.match(run.lines.last());
    // found stays false here, which is why the tests assert it before they trust the other fields.
    if (!m.hasMatch())
        return s;
    s.found = true;
    s.stored = m.captured(1).toInt();
    s.credited = m.captured(2);
    s.rewritten = m.captured(3);
    s.member = m.captured(4).toInt();
    return s;
}

// Text that is not a whole number, such as an empty result, becomes 0. A test that expects 0
// therefore cannot tell it from a query that returned nothing usable.
int SqlInt(const QString& sql)
{
    return RunRootSql(sql).trimmed().toInt();
}

// Runs oxletsync as a child process with an environment of its own. Changes go into env_ and not
// into the test's process, so they take effect for the processes started afterwards.
class ServiceCommandTest : public StationWindowTest {
protected:
    void SetUp() override
    {
        StationWindowTest::SetUp();
        ASSERT_TRUE(home_.isValid());
        env_ = StationProcessEnvironment(home_.path());
        // A registry export without any receiver, until a test starts the simulator.
        QFile empty(home_.filePath(QStringLiteral("no-receiver.reg")));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
        // The header followed by a blank line is a well-formed export that holds no keys.
        empty.write("Windows Registry Editor Version 5.00\r\n\r\n");
        empty.close();
        // A test that does not call UseSimulator keeps this value, and the tests of a missing
        // receiver rely on that.
        env_.insert(QStringLiteral("RTX_REGISTRY_FILE"), empty.fileName());
    }

    // env_ was put together in SetUp, before the simulator ran, so the variable has to be copied
    // from the test's own environment, and only after StartSimulator. Without the copy the child
    // process would still read the empty export.
    void UseSimulator(const std::string& scenario = DemoScenario())
    {
        StartSimulator(scenario);
        env_.insert(QStringLiteral("RTX_REGISTRY_FILE"), qEnvironmentVariable("RTX_REGISTRY_FILE"));
    }

    QString Server() const { return QStringLiteral("127.0.0.1:%1").arg(TestDb().port); }

    // Blocks until the process ends. The checks in here are EXPECTs because an ASSERT cannot be
    // used in a function that returns a value; the caller gets an Outcome even after a timeout or
    // a crash.
    Outcome Oxletsync(QStringList args, int timeoutMs = 120000)
    {
        QProcess process;
        process.setProcessEnvironment(env_);
        process.start(QStringLiteral(OXLETSYNC_PROGRAM), args);
        EXPECT_TRUE(process.waitForFinished(timeoutMs)) << args.join(' ').toStdString();
        Outcome r{process.exitCode(),
                  QString::fromUtf8(process.readAllStandardOutput()),
                  QString::fromUtf8(process.readAllStandardError()),
                  {}};
        // The newline that ends the output would otherwise give an empty last entry, and
        // ParseSummary would look at that instead of the summary.
        r.lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // An exit code means something only after a normal exit, so a crash is reported
        // separately, together with what the process wrote to its error output.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << r.err.toStdString();
        return r;
    }

    Outcome SyncOnce(const QStringList& extra = {})
    {
        return Oxletsync(QStringList{QStringLiteral("--sync-once")} + extra
                         + QStringList{Server(), QStringLiteral("--config"), TestDb().stationConf});
    }

    // Nothing of the passwords may reach what the commands print.
    void ExpectNoPassword(const Outcome& r)
    {
        for (const QString& secret : {TestDb().localPassword, TestDb().masterPassword}) {
            EXPECT_FALSE(r.out.contains(secret));
            EXPECT_FALSE(r.err.contains(secret));
        }
    }

    // The folder and everything the processes wrote into it are removed when the fixture is
    // destroyed, so each test starts with an empty home.
    QTemporaryDir home_;
    QProcessEnvironment env_;
};

// Counts all rows of the demo member, hand entries included. The tests compare with a count taken
// beforehand, so rows that are already in the database do no harm.
int StoredRows()
{
    return SqlInt(QStringLiteral("SELECT COUNT(*) FROM OxletTrainings WHERE ClientID = %1").arg(kDemoMember));
}

// Rows the member entered by hand.
int HandEntries()
{
    return SqlInt(
        QStringLiteral("SELECT COUNT(*) FROM OxletTrainings WHERE ClientID = %1 AND EnterType = 2").arg(kDemoMember));
}

// ---------------------------------------------------------------------------------------
// --sync-once

TEST_F(ServiceCommandTest, SyncOnceStoresAndCreditsOnceAndTheSecondRunStoresNothing)
{
    UseSimulator();
    const int rowsBefore = StoredRows();
    // Marks where the new rows begin: whatever has a higher id after the run was stored by it. On
    // an empty table MAX is NULL and COALESCE makes it 0, so every row counts as new.
    const int maxIdBefore = SqlInt(QStringLiteral("SELECT COALESCE(MAX(idOxletTrainings), 0) FROM OxletTrainings"));

    const Outcome first = SyncOnce();
    ASSERT_EQ(first.exitCode, 0) << first.out.toStdString() << first.err.toStdString();
    const Summary s1 = ParseSummary(first);
    ASSERT_TRUE(s1.found) << first.out.toStdString();
    EXPECT_EQ(s1.stored, kDemoOxletTrainings);
    EXPECT_EQ(s1.member, kDemoMember);
    EXPECT_EQ(s1.rewritten, QStringLiteral("no"));
    EXPECT_EQ(StoredRows(), rowsBefore + kDemoOxletTrainings);
    // What was credited is what the new rows carry (every demo training's activity is credited).
    const int newUnits = SqlInt(QStringLiteral("SELECT SUM(Units1 + Units2 + Units3) FROM OxletTrainings "
                                               "WHERE idOxletTrainings > %1")
                                    .arg(maxIdBefore));
    // Without this, a run that credited nothing would pass the next comparison with 0.0 on both
    // sides.
    ASSERT_GT(newUnits, 0);
    // The units are stored in tenths: 123 units must be printed as 12.3. Whole-number division and
    // remainder avoid any rounding of a floating-point value.
    EXPECT_EQ(s1.credited, QStringLiteral("%1.%2").arg(newUnits / 10).arg(newUnits % 10));
    // One line per step before the summary.
    for (const char* step : {"database:", "receiver:", "oxlet:", "member:", "trainings:", "rewrite:"})
        EXPECT_TRUE(std::any_of(first.lines.begin(), first.lines.end(),
                                [&](const QString& l) { return l.startsWith(QLatin1String(step)); }))
            << step << "\n"
            << first.out.toStdString();
    EXPECT_TRUE(first.out.contains(QStringLiteral("linked Oxlet 7300451")));
    EXPECT_FALSE(first.out.contains(QStringLiteral("FAILED")));
    // The receiver was closed when the run ended.
    EXPECT_FALSE(Sim().Status()["host_open"].toBool());
    ExpectNoPassword(first);

    // The second run meets the same simulator and the same database, so what it finds stored comes
    // from the first run. It still has to succeed and name the member, with nothing stored and
    // nothing credited.
    const Outcome second = SyncOnce();
    ASSERT_EQ(second.exitCode, 0) << second.out.toStdString();
    const Summary s2 = ParseSummary(second);
    ASSERT_TRUE(s2.found) << second.out.toStdString();
    EXPECT_EQ(s2.stored, 0);
    EXPECT_EQ(s2.credited, QStringLiteral("0.0"));
    EXPECT_EQ(s2.member, kDemoMember);
    EXPECT_EQ(StoredRows(), rowsBefore + kDemoOxletTrainings);
}

// A synchronisation needs no display and no platform plugin: a widget application would abort
// on a plugin that does not exist.
TEST_F(ServiceCommandTest, SyncOnceRunsWithoutDisplayOrPlatformPlugin)
{
    UseSimulator();
    env_.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("no-such-platform"));
    // These two are preconditions: with a display in the environment the run would not prove that
    // it can do without one.
    ASSERT_FALSE(env_.contains(QStringLiteral("DISPLAY")));
    ASSERT_FALSE(env_.contains(QStringLiteral("WAYLAND_DISPLAY")));
    const int rowsBefore = StoredRows();

    const Outcome run = SyncOnce();
    ASSERT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    const Summary s = ParseSummary(run);
    ASSERT_TRUE(s.found) << run.out.toStdString();
    EXPECT_EQ(s.stored, kDemoOxletTrainings);
    EXPECT_EQ(s.member, kDemoMember);
    EXPECT_EQ(StoredRows(), rowsBefore + kDemoOxletTrainings);
    // Qt names the platform plugin it cannot load in its error message, so the missing name shows
    // that no plugin was asked for.
    EXPECT_FALSE(run.err.contains(QStringLiteral("no-such-platform"))) << run.err.toStdString();
}

TEST_F(ServiceCommandTest, SyncOnceWithoutReceiverOrOxletFailsWithOneClearLine)
{
    // The demo scenario with one change, the Oxlet being absent. The receiver stays, so the run
    // gets one step further than without a receiver.
    QJsonObject noOxlet = QJsonDocument::fromJson(QByteArray::fromStdString(DemoScenario())).object();
    QJsonObject oxlet = noOxlet[QStringLiteral("oxlet")].toObject();
    oxlet[QStringLiteral("present")] = false;
    // toObject returned a copy, so the changed part has to be put back into the scenario.
    noOxlet[QStringLiteral("oxlet")] = oxlet;

    struct Case {
        const char* name;
        std::function<void()> arrange;
        const char* stepLine;
        const char* failure;
    };
    // The order matters. The first case lives on the empty export from SetUp; the second starts
    // the simulator and leaves env_ pointing at it, so in reverse order "no receiver" would find
    // one.
    const Case cases[] = {
        {"no receiver", [] {}, "receiver:  FAILED", "FAILED at step receiver: no receiver found"},
        {"no Oxlet", [&] { UseSimulator(QJsonDocument(noOxlet).toJson().toStdString()); }, "oxlet:     FAILED",
         "FAILED at step oxlet: no Oxlet answered at the receiver"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const int rowsBefore = StoredRows();
        const Outcome r = SyncOnce();
        // A run that started and failed at a step ends with 1; arguments that are refused end with
        // 2.
        EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String(c.stepLine))) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QLatin1String(c.failure))) << r.out.toStdString();
        // A failed run prints its summary line too, with zeros, so a reader of the last line gets
        // an answer in both cases.
        const Summary s = ParseSummary(r);
        ASSERT_TRUE(s.found) << r.out.toStdString();
        EXPECT_EQ(s.stored, 0);
        EXPECT_EQ(s.member, 0);
        EXPECT_EQ(StoredRows(), rowsBefore);
    }
}

TEST_F(ServiceCommandTest, SyncOnceByMemberNumberChecksInWithoutReadingTheOxlet)
{
    UseSimulator();
    const int rowsBefore = StoredRows();
    // The number is passed as a separate argument here and with an equals sign below, so both
    // spellings are covered.
    const Outcome known = SyncOnce({QStringLiteral("--member"), QString::number(kDemoMember)});
    EXPECT_EQ(known.exitCode, 0) << known.out.toStdString() << known.err.toStdString();
    EXPECT_TRUE(known.out.contains(QStringLiteral("member:    1001 Eva de Boer checked in")))
        << known.out.toStdString();
    EXPECT_TRUE(known.out.contains(QStringLiteral("trainings: not read"))) << known.out.toStdString();
    const Summary s = ParseSummary(known);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.member, kDemoMember);
    EXPECT_EQ(s.stored, 0);
    EXPECT_EQ(StoredRows(), rowsBefore);

    // 9999 is a well-formed number, so the arguments are accepted and the run fails later, at the
    // member step, with 1 instead of 2.
    const Outcome unknown = SyncOnce({QStringLiteral("--member=9999")});
    EXPECT_EQ(unknown.exitCode, 1) << unknown.out.toStdString();
    EXPECT_TRUE(unknown.out.contains(QStringLiteral("FAILED at step member: member 9999 not found")))
        << unknown.out.toStdString();
}

TEST_F(ServiceCommandTest, OptionsThatDoNotGoTogetherAreRefusedBeforeAnythingStarts)
{
    // In turn: --member and --oxlet without --sync-once, a member that is no number, member 0,
    // --member together with --oxlet, two commands at once, and --tour without its folder.
    const QStringList cases[] = {
        {QStringLiteral("--member"), QStringLiteral("5")},
        {QStringLiteral("--oxlet")},
        {QStringLiteral("--sync-once"), QStringLiteral("--member"), QStringLiteral("x")},
        {QStringLiteral("--sync-once"), QStringLiteral("--member"), QStringLiteral("0")},
        {QStringLiteral("--sync-once"), QStringLiteral("--member"), QStringLiteral("3"), QStringLiteral("--oxlet")},
        {QStringLiteral("--sync-once"), QStringLiteral("--check")},
        {QStringLiteral("--tour")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // A refusal comes before any work, so a much shorter limit than the usual two minutes is
        // enough.
        const Outcome r = Oxletsync(args, 20000);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_TRUE(r.err.startsWith(QStringLiteral("oxletsync: "))) << r.err.toStdString();
        // The complaint belongs on the error output alone; a script that reads the standard output
        // must not take it for a result.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
    const Outcome help = Oxletsync({QStringLiteral("--help")});
    for (const char* option : {"--sync-once", "--member N", "--oxlet", "--check", "--tour DIR"})
        EXPECT_TRUE(help.out.contains(QLatin1String(option))) << option;
}

// ---------------------------------------------------------------------------------------
// --check

TEST_F(ServiceCommandTest, CheckPassesOnAGoodInstallationAndNamesEachBrokenPiece)
{
    UseSimulator();
    const QString goodConf = QFile::decodeName(QFile::encodeName(TestDb().stationConf));
    QFile source(goodConf);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    // Kept in memory as the template: each case writes its own variant to a file in the temporary
    // home, and the suite's configuration stays as it is.
    const QString goodText = QString::fromUtf8(source.readAll());
    source.close();
    const QString conf = home_.filePath(QStringLiteral("station.conf"));
    // Remembered because the "no receiver" case replaces the variable and has to put it back for
    // the cases after it.
    const QString registryWithReceiver = env_.value(QStringLiteral("RTX_REGISTRY_FILE"));
    // No folder can be created below a plain file, whoever runs the test. Taking away write
    // permission would not stop root.
    const QString notAFolder = home_.filePath(QStringLiteral("plain-file"));
    {
        QFile f(notAFolder);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }

    // The old file is removed first: a file with mode 0400 cannot be opened for writing by an
    // ordinary user, and after the symbolic link case the name is still a link. chmod comes last
    // and sets the exact mode whatever the umask is.
    auto writeConf = [&](const QString& text, mode_t mode) {
        QFile::remove(conf);
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.close();
        ASSERT_EQ(::chmod(QFile::encodeName(conf).constData(), mode), 0);
    };
    // Compares with the equals sign included, so a longer key that merely begins with the same
    // word is kept.
    auto withoutLine = [&](const QString& key) {
        QStringList kept;
        for (const QString& line : goodText.split(QLatin1Char('\n')))
            if (!line.startsWith(key + QLatin1Char('=')))
                kept.append(line);
        return kept.join(QLatin1Char('\n'));
    };
    // Works on the exact text key=password. If the file spelled it differently nothing would be
    // replaced, the master login would pass, and the case would fail on the missing "master
    // login".
    QString wrongMaster = goodText;
    wrongMaster.replace(QStringLiteral("MasterPassword=") + TestDb().masterPassword,
                        QStringLiteral("MasterPassword=not-the-password"));

    // arrange prepares one fault. restore undoes what reaches beyond the configuration file, since
    // the database and env_ are shared with the following cases. The file itself needs no
    // restoring because the cases write it anew or remove it.
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> restore;
        std::set<QString> failing; // names of the checks that must fail; every other one passes
        std::size_t checks = 11;   // lines of checks printed
    };
    // Each case breaks one thing and lists all the checks that suffer from it: a missing local
    // password fails both the keys and the local login. Without a configuration 6 checks are
    // printed instead of 11, of which 4 fail and 2 pass.
    const Case cases[] = {
        // Owner read-only: the owner rule holds whoever runs the test.
        {"good", [&] { writeConf(goodText, 0400); }, [] {}, {}},
        {"config readable by everybody", [&] { writeConf(goodText, 0444); }, [] {}, {QStringLiteral("config mode")}},
        {"config writable by its group", [&] { writeConf(goodText, 0420); }, [] {}, {QStringLiteral("config mode")}},
        {"config a symbolic link",
         [&] {
             // The target keeps its good content and mode, so the link itself is the one thing
             // left to object to.
             writeConf(goodText, 0400);
             QFile::rename(conf, conf + QStringLiteral(".real"));
             QFile::link(conf + QStringLiteral(".real"), conf);
         },
         [&] { QFile::remove(conf + QStringLiteral(".real")); },
         {QStringLiteral("config mode")}},
        {"config without the local password",
         [&] { writeConf(withoutLine(QStringLiteral("LocalPassword")), 0400); },
         [] {},
         {QStringLiteral("config keys"), QStringLiteral("local login")}},
        {"wrong master password", [&] { writeConf(wrongMaster, 0400); }, [] {}, {QStringLiteral("master login")}},
        {"no config",
         [&] { QFile::remove(conf); },
         [] {},
         {QStringLiteral("config file"), QStringLiteral("master login"), QStringLiteral("local login"),
          QStringLiteral("server settings")},
         6},
        {"old schema",
         [&] {
             // Takes away the record of version 4 and leaves the tables alone. INSERT IGNORE puts
             // it back and does not mind if the row is there already.
             writeConf(goodText, 0400);
             RunRootSql(QStringLiteral("DELETE FROM SchemaVersion WHERE Version = 4"));
         },
         [] { RunRootSql(QStringLiteral("INSERT IGNORE INTO SchemaVersion (Version) VALUES (4)")); },
         {QStringLiteral("schema version")}},
        {"case-sensitive collation",
         [&] {
             // This changes the default collation of the database; existing tables keep theirs, so
             // setting the default back restores everything.
             writeConf(goodText, 0400);
             RunRootSql(QStringLiteral("ALTER DATABASE zvb COLLATE utf8mb4_bin"));
         },
         [] { RunRootSql(QStringLiteral("ALTER DATABASE zvb COLLATE utf8mb4_unicode_ci")); },
         {QStringLiteral("collation")}},
        {"no receiver",
         [&] {
             writeConf(goodText, 0400);
             env_.insert(QStringLiteral("RTX_REGISTRY_FILE"), home_.filePath(QStringLiteral("no-receiver.reg")));
         },
         [&] { env_.insert(QStringLiteral("RTX_REGISTRY_FILE"), registryWithReceiver); },
         {QStringLiteral("receiver")}},
        {"log folder not writable",
         [&] {
             writeConf(goodText + QStringLiteral("\n[Log]\nFolder=") + notAFolder + QStringLiteral("/log\n"), 0400);
         },
         [] {},
         {QStringLiteral("log folder")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        const Outcome r = Oxletsync({QStringLiteral("--check"), Server(), QStringLiteral("--config"), conf});
        // Undone right after the process has ended and before the first expectation, so a failed
        // check cannot leave the fault behind for the next case.
        c.restore();
        EXPECT_EQ(r.exitCode, c.failing.empty() ? 0 : 1) << r.out.toStdString();
        // A check's line is a tag of 6 characters, a name in a column of 22 and then the
        // explanation. "FAIL  config mode" followed by padding gives "config mode". Notes and the
        // closing line carry neither tag and are passed over.
        std::set<QString> failed, passed;
        for (const QString& line : r.lines) {
            if (line.startsWith(QLatin1String("FAIL  "))) {
                failed.insert(line.mid(6, 22).trimmed());
            } else if (line.startsWith(QLatin1String("OK    "))) {
                passed.insert(line.mid(6, 22).trimmed());
            }
        }
        // Compares the whole set, so a check that fails without being listed is noticed as well as
        // one that should have failed and did not.
        EXPECT_EQ(failed, c.failing) << r.out.toStdString();
        // The private server is a single server, not a cluster node.
        if (passed.count(QStringLiteral("cluster node")) != 0) {
            EXPECT_TRUE(r.out.contains(QStringLiteral("is a single server (wsrep off)"))) << r.out.toStdString();
        }
        // Every check has its line, and a failed one says what to do about it.
        EXPECT_EQ(failed.size() + passed.size(), c.checks) << r.out.toStdString();
        for (const QString& line : r.lines) {
            if (line.startsWith(QLatin1String("FAIL  "))) {
                // Tag and name take up 28 characters, so more than 40 leaves at least 13 for the
                // explanation.
                EXPECT_GT(line.size(), 40) << line.toStdString();
            }
        }
        EXPECT_TRUE(r.lines.last().endsWith(c.failing.empty() ? QStringLiteral("checks passed")
                                                              : QStringLiteral("checks failed")))
            << r.out.toStdString();
        ExpectNoPassword(r);
        // The wrong password is made up by this test and is not among those ExpectNoPassword looks
        // for, so it is checked here.
        EXPECT_FALSE(r.out.contains(QStringLiteral("not-the-password")));
        // The suite points the library at the simulator through a test hook: said, not hidden.
        EXPECT_TRUE(r.out.contains(QStringLiteral("NOTE  test hook"))
                    && r.out.contains(QStringLiteral("RTX_REGISTRY_FILE=")))
            << r.out.toStdString();
    }
}

// ---------------------------------------------------------------------------------------
// --tour

TEST_F(ServiceCommandTest, TourPicturesEveryScreenOfAVisit)
{
    UseSimulator();
    const int rowsBefore = StoredRows();
    const int handEntriesBefore = HandEntries();
    const QString folder = home_.filePath(QStringLiteral("tour"));
    // A picture of an earlier tour does not survive into this one.
    QDir().mkpath(folder);
    // Named like a picture, with two digits, a dash and .png, so it would turn up in the folder
    // listing compared below if the tour left it there.
    QFile stale(QDir(folder).filePath(QStringLiteral("42-stale.png")));
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    const Outcome r =
        Oxletsync({QStringLiteral("--tour"), folder, Server(), QStringLiteral("--config"), TestDb().stationConf});
    ASSERT_EQ(r.exitCode, 0) << r.out.toStdString() << r.err.right(3000).toStdString();

    // A line such as "tour: 03 TEXT (page tsTrainStatus) -> DIR/03-status.png" gives the number
    // 03, the page and the path of the picture.
    static const QRegularExpression shotLine(QStringLiteral("^tour: (\\d\\d) .* \\(page (\\w+)\\) -> (.+\\.png)$"));
    QStringList files;
    std::map<QString, QString> pageOf; // picture name -> page it shows
    for (const QString& line : r.lines) {
        const auto m = shotLine.match(line);
        if (!m.hasMatch())
            continue;
        // The number is compared before the file is appended, so the first picture must be 01 and
        // no number may be missing or repeated.
        EXPECT_EQ(m.captured(1).toInt(), files.size() + 1) << line.toStdString();
        const QString file = m.captured(3);
        files.append(QFileInfo(file).fileName());
        // Cuts off the number and the dash: "03-status" becomes "status". The names can then be
        // looked up below without fixing the position of a picture in the tour.
        const QString name = QFileInfo(file).completeBaseName().mid(3);
        pageOf[name] = m.captured(2);
        const QImage image(file);
        EXPECT_FALSE(image.isNull()) << file.toStdString();
        EXPECT_EQ(image.size(), QSize(1018, 662)) << file.toStdString();
    }
    // Exactly the pictures the tour announced lie in the folder.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.png")}, QDir::Files, QDir::Name), files);
    // A picture that was not announced gives an empty page name here, so the comparison fails for
    // a missing picture as well as for a wrong page.
    EXPECT_EQ(pageOf[QStringLiteral("idle")], QStringLiteral("tsCheckin"));
    EXPECT_EQ(pageOf[QStringLiteral("reading")], QStringLiteral("tsConnecting"));
    EXPECT_EQ(pageOf[QStringLiteral("status")], QStringLiteral("tsTrainStatus"));
    EXPECT_EQ(pageOf[QStringLiteral("activities")], QStringLiteral("tsNewSelAct"));
    EXPECT_EQ(pageOf[QStringLiteral("logged-off")], QStringLiteral("tsCheckin"));
    // For these two only the presence is checked. count() is used because the index operator would
    // add the missing entry itself.
    for (const char* name : {"details", "manual-entry"})
        EXPECT_EQ(pageOf.count(QLatin1String(name)), 1u) << name;
    EXPECT_TRUE(r.lines.last().startsWith(QStringLiteral("tour: %1 pictures in ").arg(files.size())))
        << r.out.toStdString();
    // The visit was real: the Oxlet's trainings were stored and the hand entry of the tour too.
    EXPECT_EQ(HandEntries(), handEntriesBefore + 1);
    // The hand entry is also a row of the member, so the total grows by the 12 trainings of the
    // Oxlet plus 1.
    EXPECT_EQ(StoredRows(), rowsBefore + kDemoOxletTrainings + 1);
}

TEST_F(ServiceCommandTest, TourWithoutReceiverSaysWhichStepFailedAndWhereTheLogIs)
{
    // The simulator is not started, so the process sees the empty export from SetUp and stops at
    // the receiver step.
    const Outcome r = Oxletsync({QStringLiteral("--tour"), home_.filePath(QStringLiteral("tour")), Server(),
                                 QStringLiteral("--config"), TestDb().stationConf});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(QStringLiteral("tour: step \"receiver\" failed: no receiver found")))
        << r.out.toStdString();
    // The log lies below the temporary home given to the process. Just the beginning of the file
    // name is compared, as the rest is not fixed here.
    EXPECT_TRUE(r.out.contains(home_.filePath(QStringLiteral("state/oxletsync/log/oxletsync-"))))
        << r.out.toStdString();
}

} // namespace
