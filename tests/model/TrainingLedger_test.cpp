// The training ledger against the private server, without the radio and the window: each kind
// of write undone whole when the connection dies inside its transaction, and a download that
// meets trainings already stored.
#include "demo/DemoData.h"
#include "model/CardioTraindata.h"
#include "model/MemberSession.h"
#include "model/TrainingLedger.h"
#include "support/TestDatabase.h"

#include "data/DbConnection.h"
#include "data/StationConfig.h"
#include "data/TransactionRetry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTime>

#include <functional>
#include <future>
#include <thread>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace oxlet {
namespace {

using namespace oxlet::test;

constexpr int32_t kVantrelMember = 1001; // a demo member whose programme takes hand entries

class TrainingLedgerTest : public StationDatabaseTest {
public:
    // Public for the table of cases, whose steps get the fixture passed in.
    void SetUp() override
    {
        StationDatabaseTest::SetUp();
        for (const demo::DemoMember& m : demo::WriteDemoData(*OpenAdminDataModule()))
            if (m.member == kVantrelMember)
                member_ = m;
        ASSERT_EQ(member_.member, kVantrelMember);
        ASSERT_EQ(member_.kind, demo::ProgrammeKind::Vantrel);
        session_ = std::make_unique<MemberSession>(&dm());
        session_->SetClock([] { return demo::DemoDay() + 0.4; });
        session_->MFPID_ = kVantrelMember;
        session_->CreateMemberObjects();
        ASSERT_TRUE(session_->Train_->ReadFromDB());
        ASSERT_EQ(session_->Train_->ID_, member_.programmeId);
    }

    TrainingLedger& Ledger() { return session_->Ledger(); }
    TCardioTraindata& Programme() { return *session_->Train_; }

    // The member's rows and the programme's stored counters, as the server holds them.
    QString Stored()
    {
        return RunRootSql(QStringLiteral("SELECT COUNT(*), IFNULL(SUM(Units1 + Units2 + Units3), 0) FROM "
                                         "OxletTrainings WHERE ClientID = %1")
                              .arg(kVantrelMember))
               + RunRootSql(QStringLiteral("SELECT MD5(FITUnits) FROM CardioTrainings WHERE IDcardioTrainings = %1")
                                .arg(member_.programmeId));
    }

    // Week 2 of the programme, its second day, at 18:33:00 (the demo's trainings start on the
    // hour and the half hour).
    TDateTime Day() const { return member_.start.DateOnly() + 8.0; }
    static TDateTime Time() { return TDateTime::FromDateTime(1899, 12, 30, 18, 33, 0); }

    HandEntry Entry() const
    {
        HandEntry e;
        e.week = 2;
        e.date = Day();
        e.time = Time();
        e.codes = {5, 0, 0};
        e.points = {120, 0, 0};
        e.enteredAt = demo::DemoDay();
        return e;
    }

    DownloadedTraining Download(int minute) const
    {
        DownloadedTraining t;
        t.number = 1;
        t.week = 2;
        t.date = Day();
        t.hour = 18;
        t.minute = minute;
        t.time = TDateTime::FromDateTime(1899, 12, 30, t.hour, t.minute, 0);
        t.energyTenths = 3500;
        t.timeIn = 1800;
        t.units = {80, 0, 0};
        t.codes = {5, 0, 0};
        return t;
    }

    DownloadSource Source() const
    {
        DownloadSource s;
        s.owner = kVantrelMember;
        s.oxlet = 7300451;
        s.enteredAt = demo::DemoDay();
        return s;
    }

    void TearDown() override
    {
        RetryPolicy().beforeRetry = nullptr;
        StationDatabaseTest::TearDown();
    }

    // Oxlet rows of the member that started on Day() at hour:minute.
    int OxletRowsAt(int hour, int minute)
    {
        return RunRootSql(QStringLiteral("SELECT COUNT(*) FROM OxletTrainings WHERE ClientID = %1 AND EnterType = 0 "
                                         "AND Traindate = '%2' AND TrainTime = '%3'")
                              .arg(kVantrelMember)
                              .arg(Day().ToQDate().toString(Qt::ISODate))
                              .arg(QTime(hour, minute).toString(QStringLiteral("HH:mm:ss"))))
            .trimmed()
            .toInt();
    }

    // The member's rows on Day().
    int RowsOnDay()
    {
        return RunRootSql(QStringLiteral("SELECT COUNT(*) FROM OxletTrainings WHERE ClientID = %1 AND Traindate = '%2'")
                              .arg(kVantrelMember)
                              .arg(Day().ToQDate().toString(Qt::ISODate)))
            .trimmed()
            .toInt();
    }

    // Done once: the programme read afresh holds what memory holds.
    void ExpectMemoryHoldsWhatIsStored()
    {
        const TCardioTraindata::Counters kept = TCardioTraindata::Counters::Of(Programme());
        ASSERT_TRUE(Programme().ReadFromDB());
        EXPECT_TRUE(TCardioTraindata::Counters::Of(Programme()) == kept);
    }

    void KillTheConnection() { RunRootSql(QStringLiteral("KILL %1").arg(dm().cnctZVB.ConnectionId())); }
    void EndTheTransactionUntold() { EndTransactionUntold(dm().cnctZVB); }

    demo::DemoMember member_;
    std::unique_ptr<MemberSession> session_;
};

// A second connection to the test server with this login.
std::unique_ptr<TDbConnection> ConnectAs(const QString& name, const QString& user, const QString& password)
{
    auto c = std::make_unique<TDbConnection>(name);
    c->SetServer(QStringLiteral("127.0.0.1"));
    c->SetPort(TestDb().port);
    c->SetUsername(user);
    c->SetPassword(password);
    c->Connect();
    return c;
}

// Another station's connection to the same server, with the station's local login.
std::unique_ptr<TDbConnection> AnotherStation(const QString& name)
{
    const TStationConfig config = TestStationConfig();
    return ConnectAs(name, config.localUser, config.localPassword.value_or(QString()));
}

// A connection of the centre's administration (zvb_admin), writing where a station may not.
std::unique_ptr<TDbConnection> AdminConnection(const QString& name)
{
    return ConnectAs(name, QStringLiteral("zvb_admin"), TestDb().adminPassword);
}

// Returns once a transaction on the server waits for a lock another one holds.
void AwaitALockWait()
{
    for (int i = 0; i < 3000; ++i) {
        if (RunRootSql(QStringLiteral("SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_state = "
                                      "'LOCK WAIT'"))
                .trimmed()
                .toInt()
            > 0)
            return;
        std::this_thread::yield();
    }
    throw std::runtime_error("no transaction came to wait for a lock");
}

// Every kind of write of the ledger, for the tables of cases below.
struct WriteCase {
    const char* what;
    std::function<void(TrainingLedgerTest&)> prepare;
    std::function<void(TrainingLedgerTest&)> write;
};

std::vector<WriteCase> EveryKindOfWrite()
{
    return {
        {"a download", [](TrainingLedgerTest&) {},
         [](TrainingLedgerTest& t) { t.Ledger().StoreDownload({t.Download(41)}, t.Source(), nullptr); }},
        {"a hand entry", [](TrainingLedgerTest&) {},
         [](TrainingLedgerTest& t) { t.Ledger().StoreHandEntry(t.Entry()); }},
        {"the deletion of a hand entry",
         [](TrainingLedgerTest& t) { ASSERT_TRUE(t.Ledger().StoreHandEntry(t.Entry())); },
         [](TrainingLedgerTest& t) {
             const int32_t row =
                 RunRootSql(QStringLiteral("SELECT MAX(idOxletTrainings) FROM OxletTrainings WHERE EnterType = 2"))
                     .trimmed()
                     .toInt();
             t.Ledger().DeleteHandEntry(row);
         }},
        // A credit made in memory and not saved yet stays in memory, and does not reach the row.
        {"a programme save", [](TrainingLedgerTest& t) { TrainingLedger::CreditHandEntry(t.Programme(), 5, 2, 70); },
         [](TrainingLedgerTest& t) {
             if (!t.Ledger().SaveProgramme())
                 throw std::runtime_error("not saved");
         }},
    };
}

TEST_F(TrainingLedgerTest, AConnectionKilledInsideEveryAttemptOfAWriteLeavesDatabaseAndMemoryAsBefore)
{
    for (const WriteCase& c : EveryKindOfWrite()) {
        SCOPED_TRACE(c.what);
        c.prepare(*this);
        const QString stored = Stored();
        const TCardioTraindata::Counters inMemory = TCardioTraindata::Counters::Of(Programme());
        int killed = 0;
        Ledger().BeforeProgrammeSave = [&] {
            KillTheConnection();
            ++killed;
        };
        EXPECT_ANY_THROW(c.write(*this));
        Ledger().BeforeProgrammeSave = nullptr;
        EXPECT_EQ(killed, RetryPolicy().attempts);
        EXPECT_EQ(Stored(), stored);
        EXPECT_TRUE(TCardioTraindata::Counters::Of(Programme()) == inMemory);

        // The same write goes through on the next try, once.
        c.write(*this);
        EXPECT_NE(Stored(), stored);
    }
}

// A fault a write is run again for, striking inside it once. A cluster node may undo a
// transaction while the station is between statements and the answer saying so can be lost: the
// rest of the write must then neither commit on its own (the credit without its rows) nor count
// as done.
struct FaultCase {
    const char* name;
    std::function<void(TrainingLedgerTest&)> strike;
    std::optional<int> code; // the error the retry is for, where it is always the same
};

class TrainingLedgerFaultTest : public TrainingLedgerTest, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(TrainingLedgerFaultTest, AWriteMetOnceByTheFaultIsRetriedAndDoneOnce)
{
    const FaultCase& fault = GetParam();
    const int rowsBefore = RowsOnDay();
    for (const WriteCase& c : EveryKindOfWrite()) {
        SCOPED_TRACE(c.what);
        c.prepare(*this);
        const QString before = Stored();
        std::vector<int> codes;
        RetryPolicy().beforeRetry = [&](int, int code) { codes.push_back(code); };
        int runs = 0;
        Ledger().BeforeProgrammeSave = [&] {
            if (++runs == 1)
                fault.strike(*this);
        };
        EXPECT_NO_THROW(c.write(*this));
        Ledger().BeforeProgrammeSave = nullptr;
        RetryPolicy().beforeRetry = nullptr;
        EXPECT_EQ(runs, 2);
        EXPECT_EQ(codes.size(), 1u);
        if (fault.code)
            EXPECT_EQ(codes, std::vector<int>{*fault.code});
        EXPECT_NE(Stored(), before);
        ExpectMemoryHoldsWhatIsStored();
    }
    // The download's row and the hand entry's row (the second hand entry was deleted again).
    EXPECT_EQ(OxletRowsAt(18, 41), 1);
    EXPECT_EQ(RowsOnDay(), rowsBefore + 2);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, TrainingLedgerFaultTest,
    ::testing::Values(FaultCase{"ConnectionKilled", [](TrainingLedgerTest& t) { t.KillTheConnection(); }, std::nullopt},
                      FaultCase{"TransactionEndedUntold", [](TrainingLedgerTest& t) { t.EndTheTransactionUntold(); },
                                1305}),
    [](const ::testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

TEST_F(TrainingLedgerTest, ADownloadStoresAndCreditsOnlyStartsNotStoredYet)
{
    // A hand entry at 18:33 is a training of that start already.
    ASSERT_TRUE(Ledger().StoreHandEntry(Entry()));
    const int32_t before = Programme().PWPointsAchieved_[2];

    const DownloadOutcome first = Ledger().StoreDownload({Download(33), Download(47)}, Source(), nullptr);
    EXPECT_TRUE(first.stored);
    EXPECT_TRUE(first.committed);
    EXPECT_EQ(first.storedTrainings, 1);
    EXPECT_EQ(first.creditedPoints, 80);
    EXPECT_TRUE(first.pointsRegistered);
    EXPECT_EQ(Programme().PWPointsAchieved_[2], before + 80);
    const QString stored = Stored();

    // The same download again adds no row and no point, in memory or on the server.
    const DownloadOutcome again = Ledger().StoreDownload({Download(33), Download(47)}, Source(), nullptr);
    EXPECT_TRUE(again.stored);
    EXPECT_EQ(again.storedTrainings, 0);
    EXPECT_EQ(again.creditedPoints, 0);
    EXPECT_FALSE(again.pointsRegistered);
    EXPECT_EQ(Stored(), stored);
    EXPECT_EQ(Programme().PWPointsAchieved_[2], before + 80);
    EXPECT_TRUE(Ledger().IsDuplicateTraining(Day(), TDateTime::FromDateTime(1899, 12, 30, 18, 47, 0)));
}

TEST_F(TrainingLedgerTest, AConnectionKilledAtTheCommitIsSettledAndTheWriteDoneOnce)
{
    const int rowsBefore = RowsOnDay();
    std::vector<WriteCase> cases = EveryKindOfWrite();
    // Whether a lost save of the programme alone committed cannot be told; the other writes can.
    cases.pop_back();
    for (const WriteCase& c : cases) {
        SCOPED_TRACE(c.what);
        c.prepare(*this);
        const QString before = Stored();
        int commits = 0;
        Ledger().BeforeCommit = [&] {
            if (++commits == 1)
                KillTheConnection();
        };
        EXPECT_NO_THROW(c.write(*this));
        Ledger().BeforeCommit = nullptr;
        // The first commit never reached the server: found out, and the write ran again.
        EXPECT_EQ(commits, 2);
        EXPECT_NE(Stored(), before);
        ExpectMemoryHoldsWhatIsStored();
    }
    EXPECT_EQ(OxletRowsAt(18, 41), 1);
    EXPECT_EQ(RowsOnDay(), rowsBefore + 2);
}

TEST_F(TrainingLedgerTest, ALockHeldPastTheWaitTimeOutIsWaitedForAgainAndTheDownloadStoredOnce)
{
    auto other = AnotherStation(QStringLiteral("other station"));
    other->StartTransaction();
    ASSERT_EQ(other
                  ->Select(QStringLiteral("SELECT 1 FROM CardioTrainings WHERE IDcardioTrainings = ? FOR UPDATE"),
                           {member_.programmeId})
                  .rows.size(),
              1u);
    dm().cnctZVB.Execute(QStringLiteral("SET SESSION innodb_lock_wait_timeout = 1"));
    std::vector<int> codes;
    RetryPolicy().beforeRetry = [&](int, int code) {
        codes.push_back(code);
        other->Rollback();
    };
    const int32_t points = Programme().PWPointsAchieved_[2];

    const DownloadOutcome outcome = Ledger().StoreDownload({Download(41)}, Source(), nullptr);
    EXPECT_EQ(codes, std::vector<int>{1205});
    EXPECT_TRUE(outcome.committed);
    EXPECT_EQ(outcome.storedTrainings, 1);
    EXPECT_EQ(outcome.creditedPoints, 80);
    EXPECT_EQ(Programme().PWPointsAchieved_[2], points + 80);
    EXPECT_EQ(OxletRowsAt(18, 41), 1);
    ASSERT_TRUE(Programme().ReadFromDB());
    EXPECT_EQ(Programme().PWPointsAchieved_[2], points + 80);
}

TEST_F(TrainingLedgerTest, ADeadlockWithAnotherStationIsRetriedAndTheDownloadStoredOnce)
{
    // Another writer (the administration: it adds devices a station may not add) writes many
    // rows, so that the server picks this station's smaller transaction to undo, and then waits
    // for the programme's row, which this station holds; this station then wants one of the
    // other's new rows (a device row, which a station may update): a deadlock.
    std::promise<void> holdsRows;
    std::promise<void> programmeLocked; // this station holds the programme's row
    std::string otherFailure;
    std::thread other([&] {
        auto c = AdminConnection(QStringLiteral("deadlocking writer"));
        c->StartTransaction();
        QStringList rows;
        for (int i = 0; i < 400; ++i)
            rows << QStringLiteral("(%1, %1, %2)").arg(990000 + i).arg(i);
        c->Execute(QStringLiteral("INSERT INTO gadgets (idgadgets, ClientID, SerialNr) VALUES ")
                   + rows.join(QStringLiteral(", ")));
        holdsRows.set_value();
        programmeLocked.get_future().wait();
        try {
            c->Select(QStringLiteral("SELECT 1 FROM CardioTrainings WHERE IDcardioTrainings = ? FOR UPDATE"),
                      {member_.programmeId});
        } catch (const std::exception& e) {
            otherFailure = e.what();
        }
        c->Rollback();
    });
    holdsRows.get_future().wait();
    std::vector<int> codes;
    RetryPolicy().beforeRetry = [&](int, int code) { codes.push_back(code); };
    int runs = 0;
    Ledger().BeforeProgrammeSave = [&] {
        if (++runs > 1)
            return;
        programmeLocked.set_value();
        AwaitALockWait();
        dm().cnctZVB.Execute(QStringLiteral("UPDATE gadgets SET Name = 'a' WHERE idgadgets = 990000"));
    };
    const int32_t points = Programme().PWPointsAchieved_[2];

    DownloadOutcome outcome;
    EXPECT_NO_THROW(outcome = Ledger().StoreDownload({Download(41)}, Source(), nullptr));
    if (runs == 0)
        programmeLocked.set_value(); // never got that far: let the other station end
    other.join();
    // This station's transaction was the one undone, not the other's.
    EXPECT_EQ(otherFailure, std::string());
    EXPECT_EQ(codes, std::vector<int>{1213});
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(outcome.storedTrainings, 1);
    EXPECT_EQ(OxletRowsAt(18, 41), 1);
    EXPECT_EQ(Programme().PWPointsAchieved_[2], points + 80);
    ASSERT_TRUE(Programme().ReadFromDB());
    EXPECT_EQ(Programme().PWPointsAchieved_[2], points + 80);
}

TEST_F(TrainingLedgerTest, ATrainingAnotherStationStoresMeanwhileIsAlreadyStoredNotCreditedTwice)
{
    // The other station has stored the same training and commits it while this one inserts it:
    // the key refuses the second copy (1062), and the download, run again, finds it stored.
    std::promise<void> inserted;
    std::thread other([&] {
        auto c = AnotherStation(QStringLiteral("the other station"));
        c->StartTransaction();
        c->Execute(QStringLiteral("INSERT INTO OxletTrainings (ClientID, TrainID, Traindate, TrainTime, TraindateTime, "
                                  "EnterType, Units1, Code1) VALUES (?, ?, ?, ?, ?, 0, 80, 5)"),
                   {kVantrelMember, member_.programmeId, Day().ToQDate(), QTime(18, 41),
                    QDateTime(Day().ToQDate(), QTime(18, 41))});
        inserted.set_value();
        AwaitALockWait();
        c->Commit();
    });
    inserted.get_future().wait();
    std::vector<int> codes;
    RetryPolicy().beforeRetry = [&](int, int code) { codes.push_back(code); };
    const int32_t points = Programme().PWPointsAchieved_[2];

    DownloadOutcome outcome;
    EXPECT_NO_THROW(outcome = Ledger().StoreDownload({Download(41), Download(47)}, Source(), nullptr));
    other.join();
    EXPECT_EQ(codes, std::vector<int>{1062});
    EXPECT_TRUE(outcome.stored);
    EXPECT_EQ(outcome.storedTrainings, 1); // 18:47 only
    EXPECT_EQ(outcome.creditedPoints, 80);
    EXPECT_EQ(OxletRowsAt(18, 41), 1);
    EXPECT_EQ(OxletRowsAt(18, 47), 1);
    EXPECT_EQ(Programme().PWPointsAchieved_[2], points + 80);
}

TEST_F(TrainingLedgerTest, TheKeyHoldsOneOxletTrainingPerStartAndLeavesHandEntriesAlone)
{
    const QString insert =
        QStringLiteral("INSERT INTO OxletTrainings (ClientID, Traindate, TrainTime, TraindateTime, "
                       "EnterType) VALUES (%1, '2026-03-02', '10:00:00', '2026-03-02 10:00:00', %2)");
    RunRootSql(insert.arg(kVantrelMember).arg(0));
    EXPECT_ANY_THROW(RunRootSql(insert.arg(kVantrelMember).arg(0)));
    // Another member, and hand entries of the same start, are other rows.
    RunRootSql(insert.arg(kVantrelMember + 1).arg(0));
    RunRootSql(insert.arg(kVantrelMember).arg(2));
    RunRootSql(insert.arg(kVantrelMember).arg(2));
    EXPECT_EQ(
        RunRootSql(QStringLiteral("SELECT COUNT(*) FROM OxletTrainings WHERE Traindate = '2026-03-02'")).trimmed(),
        QStringLiteral("4"));
}

TEST_F(TrainingLedgerTest, TheSchemaStepKeepsAndMarksCopiesStoredBeforeItAndListsThem)
{
    // A database as it was before the key, with a training stored three times.
    RunRootSql(QStringLiteral("DROP INDEX ux_oxlettrainings_oxlet_start ON OxletTrainings; ALTER TABLE OxletTrainings "
                              "DROP COLUMN OxletStart, DROP COLUMN DuplicateOf; DELETE FROM SchemaVersion WHERE "
                              "Version = 4"));
    const QString insert =
        QStringLiteral("INSERT INTO OxletTrainings (ClientID, Traindate, TrainTime, TraindateTime, "
                       "EnterType) VALUES (%1, '2026-03-02', '10:00:00', '2026-03-02 10:00:00', %2)");
    for (int type : {0, 0, 0, 2, 2})
        RunRootSql(insert.arg(kVantrelMember).arg(type));
    const int first = RunRootSql(QStringLiteral("SELECT MIN(idOxletTrainings) FROM OxletTrainings WHERE Traindate = "
                                                "'2026-03-02'"))
                          .trimmed()
                          .toInt();

    QFile schemaFile(QDir(TestSourceDir()).filePath(QStringLiteral("db/schema.sql")));
    ASSERT_TRUE(schemaFile.open(QIODevice::ReadOnly));
    const QString schema = QString::fromUtf8(schemaFile.readAll());
    const QString listed = RunRootSql(schema);
    // The two copies are listed, each with the row that stays the training's.
    const QStringList lines = listed.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << listed.toStdString();
    for (const QString& line : lines) {
        EXPECT_TRUE(line.startsWith(QLatin1String("duplicate Oxlet training, kept and marked")));
        EXPECT_TRUE(line.endsWith(QStringLiteral("\t%1").arg(first))) << line.toStdString();
    }
    // All five rows are kept; the copies are marked, and the key holds from now on.
    EXPECT_EQ(RunRootSql(QStringLiteral("SELECT EnterType, IFNULL(DuplicateOf - %1, 'none') FROM OxletTrainings WHERE "
                                        "Traindate = '2026-03-02' ORDER BY idOxletTrainings")
                             .arg(first)),
              QStringLiteral("0\tnone\n0\t0\n0\t0\n2\tnone\n2\tnone\n"));
    EXPECT_ANY_THROW(RunRootSql(insert.arg(kVantrelMember).arg(0)));
    EXPECT_EQ(RunRootSql(QStringLiteral("SELECT MAX(Version) FROM SchemaVersion")).trimmed(), QStringLiteral("4"));
    // Loading it again lists nothing and changes nothing.
    EXPECT_EQ(RunRootSql(schema), QString());
    EXPECT_EQ(RunRootSql(QStringLiteral("SELECT COUNT(*) FROM OxletTrainings WHERE DuplicateOf IS NOT NULL")).trimmed(),
              QStringLiteral("2"));
}

TEST_F(TrainingLedgerTest, EverySaveChangesTheProgrammeRowEvenWhenNothingElseChanged)
{
    const auto changes = [&] {
        return RunRootSql(QStringLiteral("SELECT ChangeCount FROM CardioTrainings WHERE IDcardioTrainings = %1")
                              .arg(member_.programmeId))
            .trimmed()
            .toInt();
    };
    const int before = changes();
    ASSERT_TRUE(Ledger().SaveProgramme());
    ASSERT_TRUE(Ledger().SaveProgramme());
    EXPECT_EQ(changes(), before + 2);
    // A download of trainings that credit nothing changes it too.
    DownloadedTraining zero = Download(52);
    zero.units = {0, 0, 0};
    zero.energyTenths = 0;
    zero.timeIn = 0;
    const DownloadOutcome outcome = Ledger().StoreDownload({zero}, Source(), nullptr);
    EXPECT_EQ(outcome.storedTrainings, 1);
    EXPECT_EQ(outcome.creditedPoints, 0);
    EXPECT_EQ(changes(), before + 3);
}

} // namespace
} // namespace oxlet
