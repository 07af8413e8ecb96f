// Start-up of the data module: server choice, logins, failure path, the dataset inventory.
#include "data/DataModule.h"
#include "data/Settings.h"
#include "data/StationLog.h"
#include "support/LoopbackSockets.h"
#include "support/TestDatabase.h"

#include "data/DbConnection.h"
#include "data/StationConfig.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <gtest/gtest.h>

using namespace oxlet;
using oxlet::test::RunRootSql;
using oxlet::test::TestDb;

namespace {

// Joins the text of the log files in the current log folder. A file that cannot be opened is
// skipped and an empty folder gives an empty string, so a check that something is absent needs a
// check beside it that something is present.
QString ReadAllLogs()
{
    QString text;
    QDir dir(LogFolder());
    for (const QString& name : dir.entryList({"*.log"}, QDir::Files)) {
        QFile f(dir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}

// Gives each test a clean start: its own log folder, no settings file and an empty work language.
// WorkLanguage is a global, so its old value is put back afterwards for the tests that follow.
class DataModuleStart : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Redirected before the settings file name is asked for, as XDG_CONFIG_HOME is where Linux
        // programs look for the user's configuration.
        qputenv("XDG_CONFIG_HOME", test::TestScratchFolder().toLocal8Bit());
        config_ = test::TestStationConfig();
        // The test's name is part of the folder, so ReadAllLogs does not pick up lines that
        // another test of this fixture wrote.
        config_.logFolder = QDir(test::TestScratchFolder())
                                .filePath(QStringLiteral("log-%1").arg(
                                    ::testing::UnitTest::GetInstance()->current_test_info()->name()));
        savedLanguage_ = WorkLanguage;
        // Empty is neither a language nor the default, so a later value shows that the start-up
        // set it, and a failed start can be seen to have left it alone.
        WorkLanguage.clear();
        // Without this a "German" saved by one test would reach the test that expects the English
        // default.
        QFile::remove(DefaultSettingsFileName());
    }
    void TearDown() override { WorkLanguage = savedLanguage_; }

    TStationConfig config_;
    QString savedLanguage_;
};

TEST_F(DataModuleStart, LocalModeConnectsAndReadsTheWorkLanguage)
{
    SettingsFileName = DefaultSettingsFileName();
    // Written before the module starts, because the language is read during DataModuleCreate.
    ASSERT_TRUE(WriteSettingString("Settings", "WorkLang", "German"));

    TdmData dm;
    // The global pointer is set by constructing the module, before any connection is made.
    EXPECT_EQ(dmData, &dm);
    ASSERT_TRUE(dm.DataModuleCreate(QStringLiteral("127.0.0.1:%1").arg(TestDb().port), config_));
    EXPECT_FALSE(dm.bmasterDB_);
    EXPECT_FALSE(dm.bTerminateRequested_);
    EXPECT_EQ(dm.cnctZVB.Username(), "zvb_manager");
    EXPECT_EQ(dm.cnctZVB.Database(), "zvb");
    EXPECT_EQ(SettingsFileName, DefaultSettingsFileName());
    EXPECT_EQ(WorkLanguage, "German");

    // Connection options as the station needs them.
    TDbQuery q(dm.cnctZVB, "q", "SELECT @@character_set_client AS cs, @@character_set_results AS rs");
    q.Open();
    EXPECT_EQ(q.FieldByName("cs").AsString(), "utf8mb4");
    EXPECT_EQ(q.FieldByName("rs").AsString(), "utf8mb4");
    TDbQuery status(dm.cnctZVB, "s", "SHOW SESSION STATUS LIKE 'Compression'");
    status.Open();
    // SHOW STATUS answers with a name and a value column; index 1 is the value.
    EXPECT_EQ(status.Fields(1).AsString(), "ON");
    EXPECT_EQ(dm.cnctZVB.ConnectTimeout(), 5); // per host, the config's default
}

TEST_F(DataModuleStart, WorkLanguageDefaultsToEnglish)
{
    TdmData dm;
    ASSERT_TRUE(dm.DataModuleCreate(QStringLiteral("127.0.0.1:%1").arg(TestDb().port), config_));
    EXPECT_EQ(WorkLanguage, "English");
}

// No server argument selects master mode: host and port then come from the configuration and a
// different database login is used.
TEST_F(DataModuleStart, MasterModeWithoutServerArgument)
{
    TdmData dm;
    ASSERT_TRUE(dm.DataModuleCreate(std::nullopt, config_)) << dm.ConnectFailureReason_.toStdString();
    EXPECT_TRUE(dm.bmasterDB_);
    EXPECT_EQ(dm.cnctZVB.Username(), "zvb_manager_zvb");
    EXPECT_EQ(dm.cnctZVB.Server(), "127.0.0.1");
    EXPECT_EQ(dm.cnctZVB.Port(), TestDb().port);
    TDbQuery q(dm.cnctZVB, "q", "SELECT CURRENT_USER() AS u");
    q.Open();
    // CURRENT_USER() gives user@host as the server matched the account; the host part depends on
    // the grant, so only the start is compared.
    EXPECT_TRUE(q.FieldByName("u").AsString().startsWith("zvb_manager_zvb@"));
}

// The reason for a refused login must reach both ConnectFailureReason_ and the log, while the
// password that was tried must appear in neither.
TEST_F(DataModuleStart, RefusedLoginGivesNoServerConnectionWithoutThePassword)
{
    const QString wrong = QStringLiteral("Wr0ng-Pa55word-x9");
    config_.localPassword = wrong;
    QStringList shown;
    TdmData dm;
    // Set before DataModuleCreate, which reports the failure through it during the call.
    dm.OnNoServerConnection = [&](const QString& text) { shown << text; };
    EXPECT_FALSE(dm.DataModuleCreate(QStringLiteral("127.0.0.1:%1").arg(TestDb().port), config_));
    EXPECT_EQ(shown, QStringList{"No server connection"});
    EXPECT_TRUE(dm.bTerminateRequested_);
    EXPECT_TRUE(WorkLanguage.isEmpty());
    EXPECT_TRUE(dm.ConnectFailureReason_.contains("Access denied")) << dm.ConnectFailureReason_.toStdString();
    EXPECT_FALSE(dm.ConnectFailureReason_.contains(wrong));

    const QString log = ReadAllLogs();
    // These two positive checks also prove that the log was found and read; without them the
    // absences below would hold for an empty text.
    EXPECT_TRUE(log.contains("No server connection")) << log.toStdString();
    EXPECT_TRUE(log.contains("Access denied"));
    EXPECT_FALSE(log.contains(wrong));
    EXPECT_FALSE(log.contains(TestDb().localPassword));
    EXPECT_FALSE(log.contains(TestDb().masterPassword));
}

TEST_F(DataModuleStart, UnreachableServerGivesNoServerConnection)
{
    QStringList shown;
    TdmData dm;
    dm.OnNoServerConnection = [&](const QString& text) { shown << text; };
    // Nothing is expected to listen on port 1, so the connect fails without a login being tried.
    EXPECT_FALSE(dm.DataModuleCreate(QStringLiteral("127.0.0.1:1"), config_));
    EXPECT_EQ(shown, QStringList{"No server connection"});
    EXPECT_TRUE(WorkLanguage.isEmpty());
    EXPECT_FALSE(dm.cnctZVB.Connected());
    EXPECT_TRUE(ReadAllLogs().contains("127.0.0.1:1"));
}

TEST_F(DataModuleStart, MissingPasswordKeyIsNamed)
{
    // An unset password is a different case from a wrong one: the failure names the configuration
    // key to fill in.
    config_.masterPassword.reset();
    QStringList shown;
    TdmData dm;
    dm.OnNoServerConnection = [&](const QString& text) { shown << text; };
    EXPECT_FALSE(dm.DataModuleCreate(std::nullopt, config_));
    EXPECT_EQ(shown, QStringList{"No server connection"});
    EXPECT_TRUE(dm.ConnectFailureReason_.contains("MasterPassword")) << dm.ConnectFailureReason_.toStdString();
    EXPECT_TRUE(ReadAllLogs().contains("MasterPassword"));

    config_.localPassword.reset();
    // By now both passwords are unset; LocalPassword is the one named because the server argument
    // selects the local login.
    TdmData local;
    EXPECT_FALSE(local.DataModuleCreate(QStringLiteral("127.0.0.1"), config_));
    EXPECT_TRUE(local.ConnectFailureReason_.contains("LocalPassword"));
}

class DataModuleInventory : public test::StationDatabaseTest {};

TEST_F(DataModuleInventory, EveryDatasetOpensOnTheSchema)
{
    TdmData& d = dm();
    // These three get their SQL here, before the loop opens them; the other datasets open with
    // what the module gave them.
    d.qClients.SetSQL("Select * FROM Clients");
    d.qPhotos.SetSQL("Select * FROM Photos");
    d.qCustTrainings.SetSQL("Select * FROM CustomcardioProgram");
    // The list is kept by hand: a dataset left out of it is neither opened nor checked for closing
    // below.
    TDbDataSet* all[] = {&d.qCardio,    &d.qCardio1,       &d.tStrings,   &d.qClients,   &d.qcardioTrain,
                         &d.qPhotos,    &d.qOxletTraining, &d.qExec,      &d.qActScores, &d.qExec1,
                         &d.qExecOxlet, &d.qCustTrainings, &d.tTrainSum1, &d.tgadgets,   &d.tCustAct,
                         &d.qDelOxlet,  &d.tPersAct1};
    for (TDbDataSet* ds : all) {
        SCOPED_TRACE(ds->Name().toStdString());
        // EXPECT rather than ASSERT lets the loop go on after a failure, and the trace above tells
        // which dataset failed.
        EXPECT_NO_THROW(ds->Open());
        EXPECT_TRUE(ds->Active());
    }
    // Order and letter case are compared exactly, including mixed spellings such as W10 followed
    // by w11.
    EXPECT_EQ(d.tgadgets.FieldNames().join(','),
              "idgadgets,ClientID,SerialNr,Type,Name,Location,SerialStr,Linkdate,UnlinkDate,Status,namestr,"
              "StatusStr,Hardwareversion,Softwareversion,BeltSerialNr");
    EXPECT_EQ(d.tTrainSum1.FieldNames().join(','), "ID,Name,W1,W2,W3,W4,W5,W6,W7,W8,W9,W10,w11,w12,SubTotal,Totals");
    EXPECT_EQ(d.tTrainSum1.FieldByName("W5").Size(), 20);
    EXPECT_EQ(d.tTrainSum1.FieldByName("W4").Size(), 12);
    EXPECT_EQ(d.tPersAct1.FieldByName("FFIT10").DisplayFormat(), "###.0");
    EXPECT_TRUE(d.tPersAct1.FieldByName("HRZone").RightAligned());
    // The groups add up to 42 fields, the last two groups being the five named in the note and two
    // more.
    EXPECT_EQ(d.tPersAct1.FieldCount(), 5 + 6 + 12 + 12 + 5 + 2); // ID, Location, InUse, ActName, MachineName
    EXPECT_EQ(d.tCustAct.FieldCount(), 15);
    EXPECT_EQ(d.qDelOxlet.FieldCount(), 27);
    EXPECT_TRUE(d.qDelOxlet.FieldByName("ActName").Calculated());
    // The count is taken with the filter of the next line in force, so it covers the lines with ID
    // 1 to 7.
    EXPECT_EQ(d.tTrainSum1.RecordCount(), 7); // reference lines 1..7
    EXPECT_EQ(d.tTrainSum1.Filter(), "ID <= 7");
    EXPECT_EQ(d.tCustAct.Filter(), "InUse=1");
    EXPECT_EQ(d.qOxletTraining.IndexFieldNames(), "TraindateTime");
    EXPECT_EQ(d.qcardioTrain.SQLText(), "select * from CardioTrainings");

    d.CloseDataSets();
    for (TDbDataSet* ds : all)
        EXPECT_FALSE(ds->Active()) << ds->Name().toStdString();
}

// Follows one edit from the parameterised query to the stored row, with a binary field among the
// changed ones.
TEST_F(DataModuleInventory, ProgrammeRowIsEditedThroughItsQuery)
{
    RunRootSql(
        "INSERT INTO CardioTrainings (ClientID, SessionID, Weeks) VALUES (1001, 1, 12), (1001, 2, 8), (1002, 1, 4)");
    TDbQuery& q = dm().qcardioTrain;
    // The query is closed before its SQL is replaced, then bound, prepared and opened again in
    // that order.
    q.Close();
    q.SetSQL({"Select * FROM cardioTrainings", "Where ClientID= :clientID"});
    // The SQL spells the parameter clientID, so this also relies on names being matched without
    // regard to case.
    q.ParamByName("ClientID").SetAsInteger(1001);
    q.Prepare();
    q.Open();
    // Moves to the row of session 2, which is the one that Edit and Post then work on.
    q.Last();
    ASSERT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("SessionID").AsInteger(), 2);
    QByteArray units(2707, '\x5a');
    // A zero as first byte shows that the value is handled by length: treated as a C string it
    // would be stored empty, not as 2707 bytes.
    units[0] = '\0';
    q.Edit();
    q.FieldByName("Weeks").SetAsInteger(9);
    q.FieldByName("FITUnits").SetAsBytes(units);
    q.Post();
    // Read back with separate SQL instead of from q, so that the check sees the stored row and not
    // the dataset's own copy. HEX of the first two bytes gives 005A, the zero and the first 5A.
    EXPECT_EQ(
        test::RunRootSql("SELECT CONCAT_WS('|', Weeks, LENGTH(FITUnits), HEX(LEFT(FITUnits, 2))) FROM CardioTrainings "
                         "WHERE ClientID = 1001 AND SessionID = 2")
            .trimmed(),
        "9|2707|005A");
    // In order of client and session the weeks were 12, 8, 4; only the 8 became 9, so Post touched
    // no other row.
    EXPECT_EQ(
        test::RunRootSql("SELECT GROUP_CONCAT(Weeks ORDER BY ClientID, SessionID) FROM CardioTrainings").trimmed(),
        "12,9,4");
}

} // namespace

namespace {

// A loopback port nobody listens on: a connect there is refused at once.
int RefusedPort()
{
    int port = 0;
    // Listening first yields a port number that is free on this machine; closing the socket leaves
    // it without a listener.
    const int fd = test::ListenOnLoopback(1, port);
    ::close(fd);
    return port;
}

TEST_F(DataModuleStart, AMasterHostListSkipsANodeThatCannotBeReachedAndSaysWhichNodeItUses)
{
    const int dead = RefusedPort();
    // The dead node stands first, so the module has to get past it to connect at all.
    config_.masterHost = QStringLiteral("127.0.0.1:%1, 127.0.0.1:%2").arg(dead).arg(TestDb().port);
    TdmData dm;
    ASSERT_TRUE(dm.DataModuleCreate(std::nullopt, config_)) << dm.ConnectFailureReason_.toStdString();
    // One attempt on the dead node and one on the live one.
    EXPECT_EQ(dm.cnctZVB.ConnectAttempts(), 2);
    EXPECT_EQ(dm.cnctZVB.CurrentNode(), (TServerAddress{QStringLiteral("127.0.0.1"), TestDb().port}));
    // A single server, not a cluster node: no cluster state, and no causal reads asked of it.
    EXPECT_TRUE(dm.cnctZVB.NodeState().isEmpty());
    TDbQuery q(dm.cnctZVB, "q", "SELECT @@SESSION.wsrep_sync_wait AS w");
    q.Open();
    EXPECT_EQ(q.FieldByName("w").AsInteger(), 0);
    const QString logs = ReadAllLogs();
    EXPECT_TRUE(logs.contains(QStringLiteral("using node 127.0.0.1:%1 (a single server)").arg(TestDb().port)))
        << logs.toStdString();
    EXPECT_TRUE(logs.contains(QStringLiteral("connected to 127.0.0.1:%1").arg(TestDb().port))) << logs.toStdString();

    // Lost, the connection is made again through the list.
    RunRootSql(QStringLiteral("KILL %1").arg(dm.cnctZVB.ConnectionId()));
    // The killed session is noticed by this statement, which still succeeds because the connection
    // is made anew underneath it.
    EXPECT_EQ(dm.cnctZVB.Select(QStringLiteral("SELECT 1")).rows.size(), 1u);
    // The two attempts from the start plus two more: the reconnect begins at the head of the list
    // again and does not go straight to the node that worked last.
    EXPECT_EQ(dm.cnctZVB.ConnectAttempts(), 4);
}

TEST_F(DataModuleStart, WhenNoNodeOfTheListAnswersEachOneIsNamed)
{
    const int first = RefusedPort();
    const int second = RefusedPort();
    TdmData dm;
    EXPECT_FALSE(dm.DataModuleCreate(QStringLiteral("127.0.0.1:%1,127.0.0.1:%2").arg(first).arg(second), config_));
    EXPECT_EQ(dm.cnctZVB.ConnectAttempts(), 2);
    // The blank after the port keeps a longer number from matching: 4000 would otherwise be found
    // in 40001.
    EXPECT_TRUE(dm.ConnectFailureReason_.contains(QStringLiteral("127.0.0.1:%1 ").arg(first)))
        << dm.ConnectFailureReason_.toStdString();
    EXPECT_TRUE(dm.ConnectFailureReason_.contains(QStringLiteral("127.0.0.1:%1 ").arg(second)))
        << dm.ConnectFailureReason_.toStdString();
}

TEST(StationConfigConnectTimeout, ReadsThePerHostTimeOutAndRejectsNonsense)
{
    QTemporaryDir dir;
    // Each call overwrites the same file, and closes it before loading so that the text has left
    // the write buffer.
    const auto load = [&](const QByteArray& text) {
        const QString path = dir.filePath(QStringLiteral("station.conf"));
        QFile f(path);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(text);
        f.close();
        return LoadStationConfig(path);
    };
    EXPECT_EQ(load("[Database]\n").connectTimeout, 5);
    EXPECT_EQ(load("[Database]\nConnectTimeout=3\n").connectTimeout, 3);
    const TStationConfig bad = load("[Database]\nConnectTimeout=0\n");
    // Zero is not taken over: the default of 5 stays and the rejected value is recorded as one
    // problem, without the load failing.
    EXPECT_EQ(bad.connectTimeout, 5);
    EXPECT_EQ(bad.problems.size(), 1);
}

} // namespace
