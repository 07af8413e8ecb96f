// Reading trainings from the simulated Oxlet into the private database: rows, credits, the
// duplicate check, erasing on a programme change, and faults of the link and the database.
#include "TavoHarness.h"

#include "model/CardioTraindata.h"
#include "model/MemberSession.h"
#include "model/TrainingLedger.h"
#include "TcpCutter.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <string>

using namespace oxlet;
using namespace oxlet::test;

namespace {

// The SQL in SetUp and the JSON of Scenario spell this number out as a literal, so a change here
// has to be made in those strings too.
constexpr int kMember = 1001;

// Builds one training as JSON. The heart rates, the time below and the time above are fixed, and
// the row comparison in the first test expects exactly these: 131, 172, 300 and 60. The activities
// text is inserted as it stands, so it must already be a complete JSON array.
std::string Training(int number, int week, const std::string& start, int energy, int timeIn,
                     const std::string& activities)
{
    return R"({"number": )" + std::to_string(number) + R"(, "week": )" + std::to_string(week) + R"(, "start": ")"
           + start + R"(", "hr_avg": 131, "hr_max": 172, "time_below": 300, "time_in": )" + std::to_string(timeIn)
           + R"(, "time_above": 60, "energy": )" + std::to_string(energy) + R"(, "activities": )" + activities + "}";
}

// The trainings come comma-separated without brackets, so an empty string gives an empty array.
// Software 2.9 makes a new Oxlet whose energy is multiplied by ten on storing, while 2.8 makes an
// old one whose energy is taken unchanged. The extra text lands after the inner object has closed,
// so it has to begin with its own comma.
std::string Scenario(const std::string& trainings, const std::string& startDate = "2014-01-06",
                     const std::string& software = "2.9", const std::string& extra = "")
{
    return R"({"oxlet": {"serial_number": 7300451, "software_version": ")" + software
           + R"(", "personal": {"member_id": 1001, "start_date": ")" + startDate + R"("}, "trainings": [)" + trainings
           + "]}" + extra + "}";
}

// Gives each test one client and one twelve-week programme starting on 6 January 2014. Tests
// compare two views of it: session_ holds the counters the engine changes in memory, and Stored()
// reads the same programme again from the database. A credit that reached just one of them shows
// up as a difference.
class TavoTrainingsTest : public StationDatabaseTest {
protected:
    // The order matters: the programme row must exist before its id is read and before
    // LoadSession, which expects to find the programme in the database.
    void SetUp() override
    {
        StationDatabaseTest::SetUp();
        EnsureQtApp();
        RunRootSql("INSERT INTO Clients (ID, FirstName, LastName, BirthDate, Sex) "
                   "VALUES (1001, 'Eva', 'Boer', '1984-03-15', 1)");
        RunRootSql("INSERT INTO CardioTrainings (ClientID, SessionID, TrainBegDate, TrainEndDate, Weeks, "
                   "Weeksessions, MoreActivities, IniitHardware) "
                   "VALUES (1001, 1, '2014-01-06', '2014-03-31', 12, 3, 85, '00')");
        // The database assigns this id, so it is read back instead of assumed. The query needs no
        // condition because the table holds the one programme just inserted.
        programmeId_ = RunRootSql("SELECT IDcardioTrainings FROM CardioTrainings").trimmed().toInt();
        session_ = LoadSession();
    }

    // The session was built on a pointer to dm(), so it is released before the base class tears
    // down its part.
    void TearDown() override
    {
        session_.reset();
        StationDatabaseTest::TearDown();
    }

    // The member number is set before the member objects are created and the programme is read for
    // it. A failed read is recorded as a test failure but does not stop the test, since a fatal
    // assertion cannot be used in a function that returns a value.
    std::unique_ptr<MemberSession> LoadSession()
    {
        auto session = std::make_unique<MemberSession>(&dm());
        session->MFPID_ = kMember;
        session->BirthDate_ = TDateTime::FromDate(1984, 3, 15);
        session->CreateMemberObjects();
        EXPECT_TRUE(session->Train_->ReadFromDB());
        return session;
    }

    // The engine gets a plain pointer to the session, so session_ must not be replaced while an
    // engine from here is alive; the looping tests reload it before they connect. The clock is set
    // after the first link is made, and it fixes the EnteredAt value of rows stored later.
    std::unique_ptr<TfrmTavo> Connect()
    {
        auto tavo = ConnectedEngine(session_.get());
        tavo->Clock = [] { return TDateTime::FromDateTime(2014, 3, 7, 14, 5, 9); };
        return tavo;
    }

    // Counts the rows of all members. It does not use the station's own connection, so it still
    // works after a test has killed that one.
    static int RowCount() { return RunRootSql("SELECT COUNT(*) FROM OxletTrainings").trimmed().toInt(); }

    // The programme as stored, read back by a fresh session.
    std::unique_ptr<MemberSession> Stored() { return LoadSession(); }

    int programmeId_ = 0;
    std::unique_ptr<MemberSession> session_;
};

// Week 2 earns 123 + 257 = 380 points and week 3 earns 50 + 40 = 90; code 5 occurs in both, giving
// 173 in total. The unused activity slot sits in the middle of the first training and at the end
// of the second, so a reader that stopped at the first empty slot would lose the 257 points.
const std::string kTwoTrainings =
    Training(1, 2, "2014-01-14 18:30:00", 35, 1800,
             R"([{"code": 5, "points": 123}, {"code": 0, "points": 0}, {"code": 14, "points": 257}])")
    + ","
    + Training(2, 3, "2014-01-21 07:00:05", 20, 900,
               R"([{"code": 5, "points": 50}, {"code": 3, "points": 40}, {"code": 0, "points": 0}])");

// The expected values are absolute, not differences, so the counters must start at zero. That is
// also what exposes a double credit: week 2 would then hold 760 instead of 380. Most arrays are
// indexed by the activity code itself, but CollectedUnitsPerActivity_ is indexed by the code minus
// one.
void ExpectCreditsOfTwoTrainings(const TCardioTraindata& t)
{
    EXPECT_EQ(t.PWPointsAchieved_[2], 380);
    EXPECT_EQ(t.PWPointsAchieved_[3], 90);
    EXPECT_EQ(t.PWActWeekPoints_[5][2], 123);
    EXPECT_EQ(t.PWActWeekPoints_[14][2], 257);
    EXPECT_EQ(t.PWActWeekPoints_[5][3], 50);
    EXPECT_EQ(t.PWActWeekPoints_[3][3], 40);
    EXPECT_EQ(t.ActWeekPoints_[5][2], 123);
    EXPECT_EQ(t.ActWeekPoints_[3][3], 40);
    EXPECT_EQ(t.PointsPerPWActivities_[5], 173);
    EXPECT_EQ(t.PointsPerPWActivities_[14], 257);
    EXPECT_EQ(t.PointsPerPWActivities_[3], 40);
    EXPECT_EQ(t.CollectedUnitsPerActivity_[4], 173); // code 5 -> slot 4
    EXPECT_EQ(t.CollectedUnitsPerActivity_[2], 40);  // code 3 -> slot 2
    EXPECT_EQ(t.CollectedFitUnits_[2], 380);
    EXPECT_EQ(t.CollectedFitUnits_[3], 90);
    EXPECT_EQ(t.Calories_[2], 350); // 35 kcal of a new Oxlet in tenths
    EXPECT_EQ(t.Calories_[3], 200);
    EXPECT_EQ(t.TimeInZone_[2], 1800);
    EXPECT_EQ(t.TimeInZone_[3], 900);
}

} // namespace

TEST_F(TavoTrainingsTest, StoresEveryColumnCreditsOnceAndStoresNothingOnTheNextLink)
{
    SimulatedOxlet oxlet(Scenario(kTwoTrainings));
    auto tavo = Connect();
    ASSERT_EQ(tavo->TrainingsCount(), 2);

    ASSERT_TRUE(tavo->PerformGetTrainingData());
    EXPECT_TRUE(tavo->PointsRegistered());
    // Compares the rows as text, ordered by start time. The empty middle activity must keep its
    // place as Units2 and Code2, both 0, rather than letting the third move up. Energies 35 and 20
    // appear as 350 and 200.
    const QString rows =
        RunRootSql("SELECT ClientID, TrainID, TestID, TraindateTime, Traindate, TrainTime, Training, Week, HRAverage, "
                   "HRmax, TimeLo, TimeIn, TimeHi, Calories, Units1, Units2, Units3, Code1, Code2, Code3, EnterType, "
                   "EnteredAt, Oxlet FROM OxletTrainings ORDER BY TraindateTime");
    const QString id = QString::number(programmeId_);
    EXPECT_EQ(
        rows,
        "1001\t" + id
            + "\t0\t2014-01-14 18:30:00\t2014-01-14\t18:30:00\t1\t2\t131\t172\t300\t1800\t60\t350\t123\t0\t257\t5\t0\t14\t0\t2014-03-07 14:05:09\t7300451\n"
              "1001\t"
            + id
            + "\t0\t2014-01-21 07:00:05\t2014-01-21\t07:00:05\t2\t3\t131\t172\t300\t900\t60\t200\t50\t40\t0\t5\t3\t0\t0\t2014-03-07 14:05:09\t7300451\n");
    ExpectCreditsOfTwoTrainings(*session_->Train_);
    ExpectCreditsOfTwoTrainings(*Stored()->Train_);
    EXPECT_TRUE(tavo->Log().Contains(QStringLiteral("2 found")));
    EXPECT_TRUE(tavo->Log().Contains(QStringLiteral("Reading 2 trainings")));
    EXPECT_EQ(tavo->Log().Lines().count(QStringLiteral("Adding training")), 2);
    const TDateTime stored = TDateTime::FromDate(2014, 1, 14);
    // The duplicate check takes the day and the time of day separately. A pure time is written on
    // 30 December 1899, day zero of TDateTime, so that just the fraction of the day is left. One
    // second's difference already makes another training.
    EXPECT_TRUE(session_->Ledger().IsDuplicateTraining(stored, TDateTime::FromDateTime(1899, 12, 30, 18, 30, 0)));
    EXPECT_FALSE(session_->Ledger().IsDuplicateTraining(stored, TDateTime::FromDateTime(1899, 12, 30, 18, 30, 1)));
    EXPECT_FALSE(session_->Ledger().IsDuplicateTraining(TDateTime::FromDate(2014, 1, 15),
                                                        TDateTime::FromDateTime(1899, 12, 30, 18, 30, 0)));
    // Storing reads none of the member's earlier trainings into memory.
    EXPECT_FALSE(dm().qOxletTraining.Active());

    // The Oxlet keeps its trainings: the next link reads them again and stores nothing.
    ASSERT_TRUE(tavo->StopSearching());
    ASSERT_TRUE(tavo->ConnectTOOxlet());
    ASSERT_TRUE(tavo->PerformGetTrainingData());
    // The flag speaks of the latest download: reading again succeeds, but since both trainings are
    // duplicates no points are registered.
    EXPECT_FALSE(tavo->PointsRegistered());
    EXPECT_EQ(RowCount(), 2);
    ExpectCreditsOfTwoTrainings(*Stored()->Train_);
}

// Six records go in and three rows come out. Records 2 and 3 share a start within one download, so
// the duplicate check must also see rows written earlier in the same run, not just those of
// previous links.
TEST_F(TavoTrainingsTest, RecordsThatAreStoredWithoutCreditOrSkipped)
{
    const std::string trainings =
        // week 13: stored, nothing credited
        Training(1, 13, "2014-04-07 10:00:00", 40, 600, R"([{"code": 5, "points": 100}])")
        + ","
        // no points: stored, nothing credited
        + Training(2, 4, "2014-01-28 10:00:00", 30, 700, R"([{"code": 0, "points": 0}])")
        + ","
        // the same start as the one before: a duplicate
        + Training(3, 4, "2014-01-28 10:00:00", 30, 700, R"([{"code": 5, "points": 80}])")
        + ","
        // before the programme start: stored in no programme week, nothing credited
        + Training(4, 1, "2014-01-01 10:00:00", 30, 700, R"([{"code": 5, "points": 80}])")
        + ","
        // a start at exactly midnight counts as no time
        + Training(5, 5, "2014-02-04 00:00:00", 30, 700, R"([{"code": 5, "points": 80}])")
        + ","
        // no valid time of day
        + R"({"number": 6, "week": 5, "start_raw": [114, 2, 4, 25, 0, 0], "energy": 30,
              "activities": [{"code": 5, "points": 80}]})";
    SimulatedOxlet oxlet(Scenario(trainings));
    auto tavo = Connect();
    ASSERT_EQ(tavo->TrainingsCount(), 6);

    ASSERT_TRUE(tavo->PerformGetTrainingData());
    EXPECT_FALSE(tavo->PointsRegistered());
    // The Oxlet carries this very programme, so its own week number is kept: 7 April is 91 days
    // after the start, which by date would be week 14, yet 13 is stored. The record from before
    // the start is the exception and gets week 0, although the Oxlet said 1.
    EXPECT_EQ(RunRootSql("SELECT Training, Week, Units1, Calories FROM OxletTrainings ORDER BY Training"),
              "1\t13\t100\t400\n2\t4\t0\t300\n4\t0\t80\t300\n");
    const auto stored = Stored();
    const TCardioTraindata& t = *stored->Train_;
    for (int week = 1; week <= 12; ++week) {
        EXPECT_EQ(t.PWPointsAchieved_[week], 0) << week;
        EXPECT_EQ(t.CollectedFitUnits_[week], 0) << week;
        // Training 2 has no points, but its energy (30 as 300 tenths) and its 700 seconds in the
        // zone still count for week 4. Missing points hold back the points counters alone, whereas
        // a week outside the programme holds back everything.
        EXPECT_EQ(t.Calories_[week], week == 4 ? 300 : 0) << week;
        EXPECT_EQ(t.TimeInZone_[week], week == 4 ? 700 : 0) << week;
    }
    EXPECT_EQ(t.PointsPerPWActivities_[5], 0);
    EXPECT_EQ(tavo->Log().Lines().count(QStringLiteral("Adding training")), 3);
    // Every record is logged, also those then skipped.
    const QStringList trainingLines = tavo->Log().Lines().filter(QRegularExpression(QStringLiteral("^Training ")));
    EXPECT_EQ(trainingLines.size(), 6);
}

TEST_F(TavoTrainingsTest, OldOxletEnergyIsAlreadyInTenths)
{
    SimulatedOxlet oxlet(Scenario(Training(1, 2, "2014-01-14 18:30:00", 35, 1800, R"([{"code": 5, "points": 10}])"),
                                  "2014-01-06", "2.8"));
    auto tavo = Connect();
    ASSERT_FALSE(tavo->NewVersion());
    ASSERT_TRUE(tavo->PerformGetTrainingData());
    // The same 35 from an Oxlet with software 2.9 would be stored as 350.
    EXPECT_EQ(RunRootSql("SELECT Calories FROM OxletTrainings").trimmed(), QStringLiteral("35"));
    EXPECT_EQ(session_->Train_->Calories_[2], 35);
}

TEST_F(TavoTrainingsTest, NoTrainingsAsksForNoDownload)
{
    SimulatedOxlet oxlet(Scenario(""));
    auto tavo = Connect();
    ASSERT_EQ(tavo->TrainingsCount(), 0);
    // Having nothing to read counts as success, so a caller can tell it from a download that
    // failed.
    EXPECT_TRUE(tavo->PerformGetTrainingData());
    EXPECT_TRUE(tavo->Log().Contains(QStringLiteral("No trainings")));
    EXPECT_EQ(oxlet.FramesFromStation(30), 0);
    EXPECT_EQ(RowCount(), 0);
}

// When the Oxlet does not carry the member's present programme, its week numbers mean nothing here
// and the week is worked out from the date. The trainings are stored first and then erased from
// the Oxlet, as it would otherwise offer them again.
TEST_F(TavoTrainingsTest, TrainingsOfAnotherProgrammeAreStoredCreditedByDateThenErased)
{
    const std::string trainings =
        // before the programme's start (6 Jan 2014): in none of its weeks, nothing credited
        Training(1, 17, "2014-01-03 18:00:00", 30, 600, R"([{"code": 5, "points": 60}])")
        + ","
        // 14 Jan is the programme's week 2, whatever week the Oxlet counted
        + Training(2, 19, "2014-01-14 18:30:00", 35, 1800, R"([{"code": 5, "points": 123}])")
        + ","
        // 8 Apr is its week 14: stored, nothing credited
        + Training(3, 33, "2014-04-08 10:00:00", 20, 900, R"([{"code": 5, "points": 70}])");
    const struct {
        const char* what;
        const char* oxletStart;
        bool relinked;
    } cases[] = {
        {"another start day on the Oxlet", "2013-09-02", false},
        // an Oxlet that carried no member number: the link makes its trainings the member's
        {"the programme's start day on a re-linked Oxlet of no known wearer", "2014-01-06", true},
    };
    const QString id = QString::number(programmeId_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // This clears the rows of the previous case but not the credits already saved with the
        // programme. The checks below therefore compare the counters before and after the download
        // instead of expecting absolute values.
        RunRootSql("DELETE FROM OxletTrainings");
        session_ = LoadSession();
        const auto before = Stored();
        SimulatedOxlet oxlet(Scenario(trainings, c.oxletStart));
        auto tavo = Connect();
        // In the second case the start days are equal, so the mark is what keeps the Oxlet from
        // being taken as carrying the programme. It has to be set before the download decides
        // which path to follow.
        if (c.relinked)
            tavo->MarkRelinked(0);
        ASSERT_EQ(tavo->TrainingsCount(), 3);
        ASSERT_FALSE(tavo->CarriesProgramme());

        EXPECT_TRUE(tavo->PerformGetTrainingData());
        EXPECT_TRUE(tavo->PointsRegistered());
        // The weeks follow from whole days since the start: 14 January is 8 days on, and 8 / 7 + 1
        // = 2; 8 April is 92 days on, and 92 / 7 + 1 = 14. A date before the start gives 0.
        EXPECT_EQ(RunRootSql("SELECT Training, Week, Units1, TrainID FROM OxletTrainings ORDER BY Training"),
                  "1\t0\t60\t" + id + "\n2\t2\t123\t" + id + "\n3\t14\t70\t" + id + "\n");
        const auto after = Stored();
        for (int week = 1; week <= 12; ++week) {
            const TCardioTraindata& a = *after->Train_;
            const TCardioTraindata& b = *before->Train_;
            EXPECT_EQ(a.PWPointsAchieved_[week] - b.PWPointsAchieved_[week], week == 2 ? 123 : 0) << week;
            EXPECT_EQ(a.CollectedFitUnits_[week] - b.CollectedFitUnits_[week], week == 2 ? 123 : 0) << week;
            EXPECT_EQ(a.ActWeekPoints_[5][week] - b.ActWeekPoints_[5][week], week == 2 ? 123 : 0) << week;
            EXPECT_EQ(a.Calories_[week] - b.Calories_[week], week == 2 ? 350 : 0) << week;
            EXPECT_EQ(a.TimeInZone_[week] - b.TimeInZone_[week], week == 2 ? 1800 : 0) << week;
        }
        // Just the training in week 2 counts. Crediting all three would have added 60 + 123 + 70 =
        // 253.
        EXPECT_EQ(after->Train_->PointsPerPWActivities_[5] - before->Train_->PointsPerPWActivities_[5], 123);
        // Erased only after the rows were stored.
        const QStringList log = tavo->Log().Lines();
        ASSERT_TRUE(log.contains(QStringLiteral("Erasing trainings")));
        EXPECT_GT(log.indexOf(QStringLiteral("Erasing trainings")), log.lastIndexOf(QStringLiteral("Adding training")));
        // The simulated Oxlet erases only on the right guard value.
        EXPECT_EQ(oxlet.Status()["oxlet"].toObject()["trainings"].toInt(-1), 0);

        // Met again (not yet rewritten), the same trainings are stored and credited no second time.
        oxlet.Command("trainings [" + trainings + "]");
        // The trainings have been put back on the simulated Oxlet after the erase, so the rows in
        // the database are now the one thing that can stop a second credit.
        ASSERT_TRUE(tavo->StopSearching());
        ASSERT_TRUE(tavo->ConnectTOOxlet());
        if (c.relinked)
            tavo->MarkRelinked(0);
        EXPECT_TRUE(tavo->PerformGetTrainingData());
        EXPECT_FALSE(tavo->PointsRegistered());
        EXPECT_EQ(RowCount(), 3);
        EXPECT_EQ(Stored()->Train_->PWPointsAchieved_[2], after->Train_->PWPointsAchieved_[2]);
    }
}

// Erasing destroys the Oxlet's copy, so it must wait for a successful commit. Here the connection
// is killed just before the commit: the server rolls the rows back, the exception leaves the
// download, and the erase is not reached.
TEST_F(TavoTrainingsTest, AFailedStoreOfAnotherProgrammesTrainingsErasesNothing)
{
    SimulatedOxlet oxlet(Scenario(kTwoTrainings, "2013-09-02"));
    auto tavo = Connect();
    const int64_t connectionId = dm().cnctZVB.ConnectionId();
    session_->Ledger().BeforeCommit = [&] { RunRootSql(QStringLiteral("KILL %1").arg(connectionId)); };
    EXPECT_ANY_THROW(tavo->PerformGetTrainingData());
    EXPECT_EQ(RowCount(), 0);
    EXPECT_FALSE(tavo->Log().Contains(QStringLiteral("Erasing trainings")));
    // The default of -1 keeps a missing value from being read as a count; both trainings are still
    // there to be fetched by a later link.
    EXPECT_EQ(oxlet.Status()["oxlet"].toObject()["trainings"].toInt(-1), 2);
}

// The programme's start and the Oxlet's start date must be compared by day. With the time
// included, 09:15 would differ from the Oxlet's bare date, the programme would look like another
// one and its trainings would be erased; the 08:00 training would also fall before the start.
TEST_F(TavoTrainingsTest, AStartTimeOfDayOnTheProgrammeIsStillTheSameProgramme)
{
    RunRootSql("UPDATE CardioTrainings SET TrainBegDate = '2014-01-06 09:15:00'");
    session_ = LoadSession();
    // A training early on the start day belongs to the programme too.
    const std::string trainings =
        kTwoTrainings + "," + Training(3, 1, "2014-01-06 08:00:00", 10, 600, R"([{"code": 5, "points": 30}])");
    SimulatedOxlet oxlet(Scenario(trainings, "2014-01-06"));
    auto tavo = Connect();
    ASSERT_EQ(tavo->TrainingsCount(), 3);
    EXPECT_TRUE(tavo->PerformGetTrainingData());
    EXPECT_FALSE(tavo->Log().Contains(QStringLiteral("Erasing trainings")));
    EXPECT_EQ(RowCount(), 3);
    EXPECT_TRUE(tavo->PointsRegistered());
}

TEST_F(TavoTrainingsTest, LinkLostDuringTheDownloadStoresNothing)
{
    std::string trainings;
    // Appending one digit gives the days 10 to 19 January, so each start is different and none is
    // dropped as a duplicate. More than ten rounds would produce invalid dates.
    for (int i = 0; i < 10; ++i)
        trainings += (i ? "," : "")
                     + Training(i + 1, 2, "2014-01-1" + std::to_string(i) + " 18:30:00", 35, 1800,
                                R"([{"code": 5, "points": 10}])");
    SimulatedOxlet oxlet(Scenario(trainings));
    auto tavo = Connect();
    ASSERT_EQ(tavo->TrainingsCount(), 10);
    oxlet.Command("lose-link-after 3");
    // Records that arrived before the link was lost are not stored either: a download counts as a
    // whole or not at all.
    EXPECT_FALSE(tavo->PerformGetTrainingData());
    EXPECT_FALSE(tavo->PointsRegistered());
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(Stored()->Train_->PWPointsAchieved_[2], 0);
}

TEST_F(TavoTrainingsTest, DatabaseFailureBeforeTheSaveCommitsNothingAndTheNextSyncCreditsOnce)
{
    SimulatedOxlet oxlet(Scenario(kTwoTrainings));
    auto tavo = Connect();
    const int64_t connectionId = dm().cnctZVB.ConnectionId();
    ASSERT_GT(connectionId, 0);
    bool killed = false;
    // This hook runs after the rows are written and before the programme with its credits is
    // saved, the point where a partial commit would leave trainings that later look like
    // duplicates and are not credited.
    session_->Ledger().BeforeProgrammeSave = [&] {
        // The rows are written; now the server drops the station's connection.
        RunRootSql(QStringLiteral("KILL %1").arg(connectionId));
        killed = true;
    };
    EXPECT_ANY_THROW(tavo->PerformGetTrainingData());
    ASSERT_TRUE(killed);
    EXPECT_EQ(RowCount(), 0);
    EXPECT_FALSE(tavo->PointsRegistered());
    // Were the memory left as it was, the repeated download would add its 380 points to the 380
    // already there and save 760.
    EXPECT_EQ(session_->Train_->PWPointsAchieved_[2], 0); // the credit in memory is undone too
    EXPECT_EQ(Stored()->Train_->PWPointsAchieved_[2], 0);

    // The hook is removed so that the second download is not interrupted as well. The test does
    // not reopen the database connection itself; the repeated download has to manage with the
    // connection it lost.
    session_->Ledger().BeforeProgrammeSave = nullptr;
    ASSERT_TRUE(tavo->StopSearching());
    ASSERT_TRUE(tavo->ConnectTOOxlet());
    ASSERT_TRUE(tavo->PerformGetTrainingData());
    EXPECT_TRUE(tavo->PointsRegistered());
    EXPECT_EQ(RowCount(), 2);
    ExpectCreditsOfTwoTrainings(*Stored()->Train_);
}

TEST_F(TavoTrainingsTest, RegPointsCreditsByWeekAndActivity)
{
    // The first five fields are the arguments of RegPoints, the others what each counter must hold
    // afterwards. A slot of 0 means that the activity has no counter of its own, and then just the
    // sums are checked. The two switches are independent: noOxlet holds back PWPointsAchieved_,
    // noCollected holds back CollectedFitUnits_.
    struct Case {
        int pnt, code, week;
        bool noCollected, noOxlet;
        int pwWeek, slot, pwAct, perAct, collectedSlot, collectedUnits, fitUnits, actWeek;
    };
    const Case cases[] = {
        // pnt code week  noColl noOx   PWPoints slot PWActWeek PerAct cslot slotUnits FitUnits ActWeek
        {50, 5, 2, false, false, 50, 5, 50, 50, 4, 50, 50, 50},
        {50, 5, 2, true, false, 50, 5, 50, 50, 4, 50, 0, 50},  // REZ / RedeVev: not collected
        {50, 5, 2, false, true, 0, 5, 50, 50, 4, 50, 50, 50},  // not from the Oxlet
        {50, 1, 2, false, false, 50, 1, 50, 50, 0, 0, 50, 50}, // code 1 has no collected slot
        {50, 13, 2, false, false, 50, 13, 50, 50, 12, 50, 50, 50},
        {50, 14, 2, false, false, 50, 14, 50, 50, 0, 0, 50, 50}, // code 14 and above: none
        {50, 20, 2, false, false, 50, 20, 50, 50, 0, 0, 50, 50}, // a custom identifier
        {50, 23, 12, false, false, 50, 23, 50, 50, 0, 0, 50, 50},
        // Identifiers above 23 have no counter of their own: the week totals only.
        {50, 24, 2, false, false, 50, 0, 0, 0, 0, 0, 50, 0},
        {40, 50, 3, true, false, 40, 0, 0, 0, 0, 0, 0, 0},
        {40, 255, 3, false, false, 40, 0, 0, 0, 0, 0, 40, 0},
    };
    for (const Case& c : cases) {
        // Fresh member objects start with zeroed counters, so each case can be checked without
        // regard to the one before.
        session_->CreateMemberObjects();
        const bool credited =
            TrainingLedger::RegPoints(*session_->Train_, c.pnt, c.code, c.week, c.noCollected, c.noOxlet);
        const TCardioTraindata& t = *session_->Train_;
        SCOPED_TRACE(testing::Message() << "code " << c.code << " week " << c.week);
        EXPECT_TRUE(credited);
        EXPECT_EQ(t.PWPointsAchieved_[c.week], c.pwWeek);
        EXPECT_EQ(t.CollectedFitUnits_[c.week], c.fitUnits);
        // Every per-activity counter, summed: only the activity's own slot holds anything.
        int pwActTotal = 0, perActTotal = 0, actWeekTotal = 0;
        // Summing over all 23 activities and 12 weeks catches points written to a wrong slot,
        // which looking at the expected slot alone would miss. For code 24 the sums must be 0
        // although the week totals have grown.
        for (int a = 1; a <= 23; ++a) {
            for (int w = 1; w <= 12; ++w) {
                pwActTotal += t.PWActWeekPoints_[a][w];
                actWeekTotal += t.ActWeekPoints_[a][w];
            }
            perActTotal += t.PointsPerPWActivities_[a];
        }
        EXPECT_EQ(pwActTotal, c.pwAct);
        EXPECT_EQ(perActTotal, c.perAct);
        EXPECT_EQ(actWeekTotal, c.actWeek);
        if (c.slot != 0) {
            EXPECT_EQ(t.PWActWeekPoints_[c.slot][c.week], c.pwAct);
            EXPECT_EQ(t.PointsPerPWActivities_[c.slot], c.perAct);
            EXPECT_EQ(t.ActWeekPoints_[c.slot][c.week], c.actWeek);
        }
        if (c.collectedSlot != 0) {
            EXPECT_EQ(t.CollectedUnitsPerActivity_[c.collectedSlot], c.collectedUnits);
        }
        int slotTotal = 0;
        for (int32_t v : t.CollectedUnitsPerActivity_)
            slotTotal += v;
        EXPECT_EQ(slotTotal, c.collectedUnits);
    }

    // Nothing at all for these.
    const int ignored[][3] = {{0, 5, 2}, {50, 0, 2}, {50, 5, 0}, {50, 5, 13}, {50, -1, 2}};
    // In turn: no points, no activity, a week below and a week above the range 1 to 12, and a
    // negative code. The result must be false and the week totals untouched.
    for (const auto& c : ignored) {
        session_->CreateMemberObjects();
        EXPECT_FALSE(TrainingLedger::RegPoints(*session_->Train_, c[0], c[1], c[2], false, false))
            << c[0] << " " << c[1] << " " << c[2];
        int total = 0;
        for (int w = 1; w <= 12; ++w)
            total += session_->Train_->PWPointsAchieved_[w] + session_->Train_->CollectedFitUnits_[w];
        EXPECT_EQ(total, 0);
    }
}

// Rows are written under the session's member number, not the one the Oxlet reports. The duplicate
// check has to use the same number: if it looked for 1001 while the rows carry 2002, the second
// download would leave four rows instead of two.
TEST_F(TavoTrainingsTest, RowsAndTheDuplicateCheckUseTheCheckedInMember)
{
    struct Case {
        const char* name;
        int checkedIn; // the main window's member
        int rowsAfterTwoSyncs;
        bool stored;
    };
    const Case cases[] = {
        // The Oxlet carries member 1001 (the scenario); the station knows the member as 2002.
        {"Oxlet and station number the member differently", 2002, 2, true},
        {"nobody checked in", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunRootSql("DELETE FROM OxletTrainings");
        // The programme is the checked-in member's (the first case's member has it as 2002).
        const int owner = c.checkedIn != 0 ? c.checkedIn : kMember;
        // Setting FITUnits to NULL discards the credits saved by the previous case; the absolute
        // checks further down rely on it.
        RunRootSql(QStringLiteral("UPDATE CardioTrainings SET FITUnits = NULL, ClientID = %1").arg(owner));
        auto load = [&] {
            auto s = std::make_unique<MemberSession>(&dm());
            s->MFPID_ = owner;
            s->CreateMemberObjects();
            EXPECT_TRUE(s->Train_->ReadFromDB());
            return s;
        };
        session_ = load();
        // The number is changed after the programme has been loaded, so the second case has a
        // complete programme in memory but nobody checked in. The refusal therefore comes from the
        // missing member, not from a missing programme.
        session_->MFPID_ = c.checkedIn;
        SimulatedOxlet oxlet(Scenario(kTwoTrainings));
        auto tavo = Connect();
        ASSERT_EQ(tavo->MFPID(), kMember);
        for (int sync = 0; sync < 2; ++sync) {
            if (sync > 0) {
                ASSERT_TRUE(tavo->StopSearching());
                ASSERT_TRUE(tavo->ConnectTOOxlet());
            }
            EXPECT_EQ(tavo->PerformGetTrainingData(), c.stored);
        }
        EXPECT_EQ(RowCount(), c.rowsAfterTwoSyncs);
        if (c.stored) {
            EXPECT_EQ(RunRootSql("SELECT DISTINCT ClientID FROM OxletTrainings").trimmed(),
                      QString::number(c.checkedIn));
            ExpectCreditsOfTwoTrainings(*load()->Train_); // credited once
            EXPECT_TRUE(session_->Ledger().IsDuplicateTraining(TDateTime::FromDate(2014, 1, 14),
                                                               TDateTime::FromDateTime(1899, 12, 30, 18, 30, 0)));
        } else {
            EXPECT_TRUE(tavo->Log().Contains(QStringLiteral("No member checked in: trainings not stored")));
            EXPECT_EQ(load()->Train_->PWPointsAchieved_[2], 0);
        }
    }
}

// Calories are kept as a signed 32-bit number, at most 2147483647. From a new Oxlet 300000000
// becomes 3000000000 and is cut to that limit, while 214748364 becomes 2147483640 and just fits.
// An old Oxlet's value is not multiplied but can exceed the limit by itself.
TEST_F(TavoTrainingsTest, AHugeEnergyValueIsClampedAndLoggedAndTheRestIsStored)
{
    struct Case {
        const char* software;
        long long energy;
        const char* storedCalories;
    };
    const Case cases[] = {
        {"2.9", 4000000000LL, "2147483647"}, // new Oxlet: kcal, times ten
        {"2.9", 300000000LL, "2147483647"},
        {"2.8", 4294967295LL, "2147483647"}, // old Oxlet: already tenths
        {"2.9", 214748364LL, "2147483640"},  // the largest that fits is stored as it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.software) + " " + std::to_string(c.energy));
        RunRootSql("DELETE FROM OxletTrainings");
        RunRootSql("UPDATE CardioTrainings SET FITUnits = NULL");
        session_ = LoadSession();
        const std::string trainings = Training(1, 2, "2014-01-14 18:30:00", 35, 1800, R"([{"code": 5, "points": 10}])")
                                      + "," + R"({"number": 2, "week": 2, "start": "2014-01-15 18:30:00", "energy": )"
                                      + std::to_string(c.energy) + R"(, "activities": [{"code": 5, "points": 20}]})";
        SimulatedOxlet oxlet(Scenario(trainings, "2014-01-06", c.software));
        auto tavo = Connect();
        ASSERT_TRUE(tavo->PerformGetTrainingData());
        EXPECT_EQ(RowCount(), 2);
        EXPECT_EQ(RunRootSql("SELECT Calories FROM OxletTrainings WHERE Training = 2").trimmed(),
                  QString::fromLatin1(c.storedCalories));
        const bool clamped = QString::fromLatin1(c.storedCalories) == QLatin1String("2147483647");
        // The last case logs nothing, because its own value fits, yet the week's total is still
        // capped: 350 + 2147483640 = 2147483990 is above the limit.
        EXPECT_EQ(tavo->Log().Lines().filter(QStringLiteral("out of range")).size(), clamped ? 1 : 0);
        // The week's total stays inside its range too, and the points of both count.
        EXPECT_EQ(Stored()->Train_->Calories_[2], 2147483647);
        EXPECT_EQ(Stored()->Train_->PWPointsAchieved_[2], 30);
        // Nothing blocks the next synchronisation.
        ASSERT_TRUE(tavo->StopSearching());
        ASSERT_TRUE(tavo->ConnectTOOxlet());
        EXPECT_TRUE(tavo->PerformGetTrainingData());
        EXPECT_EQ(RowCount(), 2);
    }
}

TEST_F(TavoTrainingsTest, ConnectionLostAtCommitFindsTheRowsStoredReadsTheProgrammeBackAndCreditsOnce)
{
    // The station reaches the server through a relay that can cut the connection right after
    // the server has answered COMMIT.
    TcpCutter relay(TestDb().port);
    // The connection is closed before its server and port are changed, and the session is loaded
    // again afterwards, so the work that follows runs through the relay.
    dm().cnctZVB.Disconnect();
    dm().cnctZVB.SetServer(QStringLiteral("127.0.0.1"));
    dm().cnctZVB.SetPort(relay.Port());
    session_ = LoadSession();

    SimulatedOxlet oxlet(Scenario(kTwoTrainings));
    auto tavo = Connect();
    int commits = 0;
    session_->Ledger().BeforeCommit = [&] {
        ++commits;
        // The commit sends two requests: the release of the transaction's savepoint, then COMMIT.
        relay.CutAfterReplyTo(2);
    };
    // The rows are found stored on a new connection: the download succeeded, not to be repeated.
    EXPECT_TRUE(tavo->PerformGetTrainingData());
    // Proves that the cut really took place; without it the remaining checks would pass on an
    // ordinary commit. The single commit below shows that the transaction was not run a second
    // time to settle the doubt.
    ASSERT_EQ(relay.Cuts(), 1);
    EXPECT_EQ(commits, 1);
    EXPECT_EQ(tavo->LastDownload().storedTrainings, 2);
    // The server committed the rows and the credit ...
    EXPECT_EQ(RowCount(), 2);
    ExpectCreditsOfTwoTrainings(*Stored()->Train_);
    // ... so the engine holds what is stored, not the counters from before the download.
    ExpectCreditsOfTwoTrainings(*session_->Train_);
    // A later save of the programme keeps the committed credit.
    ASSERT_TRUE(session_->Train_->SaveToDB());
    // Had the counters in memory been rolled back as after a real failure, this save would have
    // overwritten the committed 380 and 90 points with zeros, and the rows, now duplicates, would
    // not have earned them again.
    ExpectCreditsOfTwoTrainings(*Stored()->Train_);

    // The next synchronisation finds the rows and credits nothing twice.
    session_->Ledger().BeforeCommit = nullptr;
    ASSERT_TRUE(tavo->StopSearching());
    ASSERT_TRUE(tavo->ConnectTOOxlet());
    ASSERT_TRUE(tavo->PerformGetTrainingData());
    EXPECT_FALSE(tavo->PointsRegistered());
    EXPECT_EQ(RowCount(), 2);
    ExpectCreditsOfTwoTrainings(*Stored()->Train_);
    ExpectCreditsOfTwoTrainings(*session_->Train_);
}
