// Writing the member's programme onto the simulated Oxlet: personal information, the activity
// table and the target table as the Oxlet's memory holds them afterwards.
#include "TavoHarness.h"

#include "model/CardioTraindata.h"
#include "model/MemberSession.h"
#include "support/TestDatabase.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace oxlet;
using namespace oxlet::test;

namespace {

// Runs the watch engine's uploads against a simulated Oxlet and compares the memory it then holds,
// read back as JSON, with what the member's programme should produce. The fixture builds a session
// with a known programme. A test starts an Oxlet from a scenario, connects an engine to the
// session, adjusts the programme or injects a fault, uploads, and dumps the memory. The Oxlet has
// to exist before the engine connects. Later tests also follow the rewrite mark, which may only be
// cleared once the Oxlet holds the tables.
std::string OxletScenario(const std::string& software)
{
    return R"({"oxlet": {"software_version": ")" + software + R"(",
      "personal": {"member_id": 1001, "start_date": "2013-09-02", "belt_id": 4711},
      "targets": [[1, 2, 3, 4], [5, 6, 7, 8]],
      "activities": [{"code": 7, "factor": 9, "points": 99, "period": 360, "lower": [1, 1, 1, 1], "upper": [2, 2, 2, 2]}]}})";
}

QJsonArray Ints(std::initializer_list<int> values)
{
    QJsonArray a;
    for (int v : values)
        a.append(v);
    return a;
}

// An activity entry has four lower and four upper limits. The upload is expected to fill all four
// with the same value.
QJsonArray Repeat(int value)
{
    return Ints({value, value, value, value});
}

// Builds one activity table row as the memory dump shows it, for comparison as a whole object.
QJsonObject Entry(int code, int factor, int points, int period, int lower, int upper, bool newLayout)
{
    QJsonObject e{
        {"code", code}, {"points", points}, {"period", period}, {"lower", Repeat(lower)}, {"upper", Repeat(upper)}};
    // Object comparison also counts the keys, so an old-layout row must lack "factor" altogether.
    // With newLayout false the factor argument is ignored.
    if (newLayout)
        e.insert("factor", factor);
    return e;
}

// Gives each test a fresh member session whose programme values are chosen so that the uploaded
// numbers can be worked out by hand.
class TavoUploadTest : public StationDatabaseTest {
protected:
    void SetUp() override
    {
        StationDatabaseTest::SetUp();
        EnsureQtApp();
        session_ = std::make_unique<MemberSession>(&dm());
        session_->MFPID_ = 1001;
        session_->BirthDate_ = TDateTime::FromDate(1984, 3, 15);
        // The calls below dereference Train_, Vtrel_ and CardioTest_, so this has to come first.
        session_->CreateMemberObjects();

        TCardioTraindata& t = *session_->Train_;
        // Comes back from the Oxlet as "online_id"; the member number travels separately as
        // "member_id".
        t.ID_ = 4242;
        t.TrainBegdate_ = TDateTime::FromDate(2014, 1, 6);
        t.cardioTestbase_->TestDate_ = TDateTime::FromDate(2013, 12, 20);
        t.cardioTestbase_->WeightOnTestDate_ = Real6::FromValue(64.5L); // 64: a half goes to even
        t.cardioTestbase_->CardioScore_ = Real6::FromValue(2.5L);
        t.Vtrelbase_->DeflPoint_.Y = 158;
        // Intercept 60 and slope 10 give the line bpm = 60 + 10 x speed. 90% of 12 km/h is 10.8
        // km/h, and 60 + 108 = 168 bpm.
        t.Vtrelbase_->Regr1_.B0 = Real6::FromValue(60);
        t.Vtrelbase_->Regr1_.B1 = Real6::FromValue(10);
        // The member's own model: deflection at 12 km/h; 90% of it lies at 168 bpm on the
        // programme's regression line. VO2 = (2.98 x 12 + 4.25) x 64.5 = 2580.6; x 90 / 168 = 1382.
        session_->Vtrel_->DeflPoint_.X = Real6::FromValue(12);
        session_->CardioTest_->WeightOnTestDate_ = Real6::FromValue(64.5L);

        t.PWActivities_[0] = 5;
        // A gap between two activities: the upload must keep it as an empty row and leave activity
        // 14 in the third.
        t.PWActivities_[1] = 0;
        t.PWActivities_[2] = 14;
        t.FITTUnitValue6_[5] = Real6::FromValue(1.5L); // 15 tenths per 6 minutes
        t.FITTUnitValue_[14] = Real6::FromValue(2.0L); // no six-minute value: 2.0 x 6 / 10
        t.weeksessions_ = 3;
        // Indexed by week from 1, while the Oxlet's target rows count from 0: week 1 lands in row
        // 0 and week 12 in row 11. Weeks not set here are expected as rows of zeros.
        t.FITTUnits_[1] = 200;
        t.FITTUnits_[2] = 1500;
        t.FITTUnits_[12] = 100;
    }

    void TearDown() override
    {
        // The session was built on the address of dm(), so it goes before the base class tears
        // down.
        session_.reset();
        StationDatabaseTest::TearDown();
    }

    // The zone the programme's model gives an activity (0-0 when it has none).
    std::pair<int, int> Zone(int activity)
    {
        uint8_t lo = 0;
        uint8_t hi = 0;
        // A failing model is not an error here. The limits start at zero, so a throw before they
        // are assigned yields 0-0.
        try {
            session_->Train_->Vtrelbase_->GetHRZoneForActivity(activity, lo, hi);
        } catch (...) {
        }
        return {lo, hi};
    }

    // Owned by the fixture and lent to the engines as a raw pointer. The engines are locals of the
    // test bodies, so they are gone before TearDown resets it.
    std::unique_ptr<MemberSession> session_;
};

} // namespace

TEST_F(TavoUploadTest, FullUploadWritesPersonalActivitiesAndTargets)
{
    SimulatedOxlet oxlet(OxletScenario("2.9"));
    auto tavo = ConnectedEngine(session_.get());
    ASSERT_TRUE(tavo->NewVersion());
    // The expected limits come from the programme's own model. The test therefore checks that the
    // upload carries them over, not how they are computed.
    const auto zone5 = Zone(5);
    const auto zone14 = Zone(14);

    ASSERT_TRUE(tavo->PerformWatchFullUpload());
    const QJsonObject memory = oxlet.Dump("memory").toObject();

    const QJsonObject personal = memory["personal"].toObject();
    EXPECT_EQ(personal["online_id"].toInt(), 4242);
    EXPECT_EQ(personal["member_id"].toInt(), 1001);
    EXPECT_EQ(personal["birth_date"].toString(), "1984-03-15");
    EXPECT_EQ(personal["start_date"].toString(), "2014-01-06");
    EXPECT_EQ(personal["test_date"].toString(), "2013-12-20");
    EXPECT_EQ(personal["weight"].toInt(), 64);
    EXPECT_EQ(personal["factor"].toInt(), 1382);
    EXPECT_EQ(personal["iant_hr"].toInt(), 158);
    // Sent in tenths: a score of 2.5 becomes 25.
    EXPECT_EQ(personal["fitness"].toInt(), 25);
    EXPECT_EQ(personal["gender"].toInt(), 0);
    EXPECT_EQ(personal["height"].toInt(), 0);
    EXPECT_EQ(personal["belt_id"].toInt(), 4711); // only the 24-byte layout is written

    // Points are tenths per period and the period is in seconds, so 15 in 360 s is 1.5 per six
    // minutes. Both used rows carry the same factor as the personal information; the empty row has
    // factor 0 as well.
    const QJsonArray expectedActivities = {
        Entry(5, 1382, 15, 360, zone5.first, zone5.second, true),
        Entry(0, 0, 0, 0, 0, 0, true),
        Entry(14, 1382, 12, 360, zone14.first, zone14.second, true),
    };
    EXPECT_EQ(memory["activities_new"].toArray(), expectedActivities);
    // The old table of a new Oxlet is not touched.
    EXPECT_EQ(memory["activities_old"].toArray().at(0).toObject()["code"].toInt(), 7);

    const QJsonArray targets = memory["targets"].toArray();
    ASSERT_EQ(targets.size(), 12);
    // Three sessions take 35, 40 and 25 percent: of 200 that is 70, 80 and 50. The fourth cell
    // stays 0.
    EXPECT_EQ(targets[0].toArray(), Ints({70, 80, 50, 0}));                  // 200 over 3 sessions
    // A cell is one byte and keeps the low eight bits: 350 reads back as 94 and 400 as 144.
    EXPECT_EQ(targets[1].toArray(), Ints({350 & 0xFF, 400 & 0xFF, 250, 0})); // 1500 limited to 1000
    EXPECT_EQ(targets[2].toArray(), Ints({0, 0, 0, 0}));
    EXPECT_EQ(targets[11].toArray(), Ints({35, 40, 25, 0}));
}

TEST_F(TavoUploadTest, SessionSharesReachTheOxlet)
{
    SimulatedOxlet oxlet(OxletScenario("2.9"));
    auto tavo = ConnectedEngine(session_.get());
    struct Case {
        int sessions;
        int units;
        std::initializer_list<int> week1;
    };
    // Four sessions split 35/15/30/20 percent. With seven sessions there are still four cells, and
    // the last holds what the first three leave: 100 - 20 - 10 - 15 = 55. A single session takes
    // the whole week: 1000 leaves 232 in the byte, and 1500 is first limited to 1000, giving the
    // same.
    const Case cases[] = {
        {4, 300, {105, 45, 90, 60}},
        {7, 100, {20, 10, 15, 55}},
        {1, 1000, {232, 0, 0, 0}},
        {1, 1500, {232, 0, 0, 0}},
    };
    // One Oxlet and one engine serve all cases, so each upload must overwrite the row left by the
    // one before.
    for (const Case& c : cases) {
        session_->Train_->weeksessions_ = c.sessions;
        session_->Train_->FITTUnits_[1] = c.units;
        ASSERT_TRUE(tavo->PerformWatchFullUpload());
        EXPECT_EQ(oxlet.Dump("memory").toObject()["targets"].toArray()[0].toArray(), Ints(c.week1))
            << c.sessions << " sessions, " << c.units << " units";
    }
}

// With a score of 1.9, activity 5 keeps its code but gets activity 14's points, 20 in place of its
// own 15.
TEST_F(TavoUploadTest, LowCardioScoreEarnsAtTheRateOfActivity14)
{
    SimulatedOxlet oxlet(OxletScenario("2.9"));
    auto tavo = ConnectedEngine(session_.get());
    session_->Train_->cardioTestbase_->CardioScore_ = Real6::FromValue(1.9L);
    // Activity 14 now has a six-minute value of its own, so its row shows 20 and not the 12
    // derived from FITTUnitValue_.
    session_->Train_->FITTUnitValue6_[14] = Real6::FromValue(2.0L);
    ASSERT_TRUE(tavo->PerformWatchFullUpload());
    const QJsonObject memory = oxlet.Dump("memory").toObject();
    const QJsonArray table = memory["activities_new"].toArray();
    EXPECT_EQ(table[0].toObject()["code"].toInt(), 5);
    EXPECT_EQ(table[0].toObject()["points"].toInt(), 20);
    EXPECT_EQ(table[2].toObject()["points"].toInt(), 20);
    EXPECT_EQ(memory["personal"].toObject()["fitness"].toInt(), 19);
}

TEST_F(TavoUploadTest, OldOxletGetsTheOldActivityTableAndNoFactorWithoutDeflectionSpeed)
{
    SimulatedOxlet oxlet(OxletScenario("2.8"));
    auto tavo = ConnectedEngine(session_.get());
    ASSERT_FALSE(tavo->NewVersion());
    // The factor is computed from this speed; without it the upload still succeeds and sends
    // factor 0.
    session_->Vtrel_->DeflPoint_.X = Real6();
    const auto zone5 = Zone(5);
    ASSERT_TRUE(tavo->PerformWatchFullUpload());
    const QJsonObject memory = oxlet.Dump("memory").toObject();
    EXPECT_EQ(memory["personal"].toObject()["factor"].toInt(), 0);
    EXPECT_EQ(memory["activities_old"].toArray().at(0).toObject(),
              Entry(5, 0, 15, 360, zone5.first, zone5.second, false));
    EXPECT_EQ(memory["activities_new"].toArray().at(0).toObject()["code"].toInt(), 7); // untouched
}

TEST_F(TavoUploadTest, RezProgrammeUsesItsScheduleAndCustomActivities)
{
    SimulatedOxlet oxlet(OxletScenario("2.9"));
    auto tavo = ConnectedEngine(session_.get());
    TCardioTraindata& t = *session_->Train_;
    // This combination of the three types is what makes ISTMVTraining true, which the assertion
    // below confirms before the upload relies on it.
    t.ProgramGroupType_ = 1;
    t.ProgramType_ = 2;
    t.TrainType_ = 1;
    ASSERT_TRUE(t.ISTMVTraining());
    t.weeks_ = 20;
    for (int week = 1; week <= 20; ++week)
        t.WeeksShedule_[week] = TWeekShedule{0, 3, 2, static_cast<uint8_t>(week), {40, 0, 30, 0, 30, 0, 0}};
    // Custom limits go out as they stand, 120 to 150, and 1.5 points per minute becomes 15 tenths
    // with a period of 60 s, not 360.
    t.CustomActTraining_[1].ActivityID = 5;
    t.CustomActTraining_[1].HRMin = 120;
    t.CustomActTraining_[1].HRMax = 150;
    t.CustomActTraining_[1].PointsPerMinute = Real6::FromValue(1.5L);
    // Removes activity 14, leaving activity 5 as the only filled row.
    t.PWActivities_[2] = 0;

    ASSERT_TRUE(tavo->PerformWatchFullUpload());
    const QJsonObject memory = oxlet.Dump("memory").toObject();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(memory["activities_new"].toArray(),
              (QJsonArray{Entry(5, 0, 15, 60, 120, 150, true), Entry(0, 0, 0, 0, 0, 0, true),
                          Entry(0, 0, 0, 0, 0, 0, true)}));
    const QJsonArray targets = memory["targets"].toArray();
    // Week w: 120 + w minutes split 40 / 30 / 30 percent, the third session takes the rest.
    for (int week = 1; week <= 12; ++week) {
        const int minutes = 120 + week;
        // nearbyint rounds a half to even in the default mode. Week 5 has 125 minutes: 50, then
        // 37.5 becomes 38, and the rest is 37.
        const int first = static_cast<int>(std::nearbyint(40.0 * minutes / 100.0));
        const int second = static_cast<int>(std::nearbyint(30.0 * minutes / 100.0));
        EXPECT_EQ(targets[week - 1].toArray(), Ints({first, second, minutes - first - second, 0})) << week;
    }
}

TEST_F(TavoUploadTest, RedeVevProgrammeClearsTheOxletsTables)
{
    SimulatedOxlet oxlet(OxletScenario("2.9"));
    auto tavo = ConnectedEngine(session_.get());
    // The activities and weekly units from SetUp stay in place, so the zeros expected below come
    // from the programme type alone.
    session_->Train_->ProgramGroupType_ = 1;
    session_->Train_->ProgramType_ = 3;
    session_->Train_->TrainType_ = 0;
    ASSERT_TRUE(session_->Train_->IsInRedeVevTraining());
    ASSERT_TRUE(tavo->PerformWatchFullUpload());
    const QJsonObject memory = oxlet.Dump("memory").toObject();
    for (const QJsonValue week : memory["targets"].toArray())
        EXPECT_EQ(week.toArray(), Ints({0, 0, 0, 0}));
    for (const QJsonValue entry : memory["activities_new"].toArray())
        EXPECT_EQ(entry.toObject(), Entry(0, 0, 0, 0, 0, 0, true));
    EXPECT_EQ(memory["personal"].toObject()["online_id"].toInt(), 4242);
}

TEST_F(TavoUploadTest, RewriteMarkIsClearedOnlyWhenTheTablesWereWritten)
{
    // The client number matches the session's member, and the first '1' in IniitHardware is the
    // mark that ToRewrite(1) reports after reading.
    RunRootSql("INSERT INTO CardioTrainings (ClientID, SessionID, TrainBegDate, Weeks, Weeksessions, "
               "MoreActivities, IniitHardware) VALUES (1001, 1, '2014-01-06', 12, 3, 85, '10')");
    ASSERT_TRUE(session_->Train_->ReadFromDB());
    ASSERT_TRUE(session_->Train_->ToRewrite(1));
    SimulatedOxlet oxlet(OxletScenario("2.9"));
    auto tavo = ConnectedEngine(session_.get());
    // The training steps are called directly here, so the tables must be filled before
    // PerformTrainingData sends them.
    tavo->FillTraining();

    oxlet.Command("drop 3 29"); // the receiver never confirms the activity write
    EXPECT_FALSE(tavo->PerformTrainingData());
    EXPECT_TRUE(session_->Train_->ToRewrite(1));
    EXPECT_EQ(RunRootSql("SELECT IniitHardware FROM CardioTrainings").trimmed(), QStringLiteral("10"));

    oxlet.Command("clear-faults");
    // Retried on the same engine, without filling the tables again.
    EXPECT_TRUE(tavo->PerformTrainingData());
    EXPECT_FALSE(session_->Train_->ToRewrite(1));
    EXPECT_EQ(RunRootSql("SELECT IniitHardware FROM CardioTrainings").trimmed(), QStringLiteral("00"));
}

TEST_F(TavoUploadTest, AWriteTheOxletDidNotTakeWholeIsNotDoneAndKeepsTheRewriteMark)
{
    const struct {
        const char* what;
        const char* fault;
        bool fullUpload;     // else the activity change's upload
        bool targetsReached; // the last block, the target table, lands in the Oxlet
    } cases[] = {
        {"out of range after the first block", "leave-range-after-blocks 1", true, false},
        {"out of range after the second block", "leave-range-after-blocks 2", true, false},
        {"the first block lost on the radio", "fail-messages 1", true, true},
        {"activities: out of range after the first block", "leave-range-after-blocks 1", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Marked and given a new Oxlet in every round, so neither a cleared mark nor a fault
        // carries over.
        session_->Train_->DevRewrites_ = QStringLiteral("10");
        SimulatedOxlet oxlet(OxletScenario("2.9"));
        auto tavo = ConnectedEngine(session_.get());
        const QJsonArray targetsBefore = oxlet.Dump("memory").toObject()["targets"].toArray();
        oxlet.Command(c.fault);
        // The receiver takes every block; only the Oxlet's answers tell what it holds.
        EXPECT_FALSE(c.fullUpload ? tavo->PerformWatchFullUpload() : tavo->PerformTrainUpload(false));
        // Three frames leave the station in every case, so the frame count alone cannot tell a
        // whole upload from a partial one.
        EXPECT_EQ(oxlet.FramesFromStation(29), 3);
        // In the third case the targets do arrive, yet the upload must still count as failed
        // because an earlier block is missing.
        EXPECT_EQ(oxlet.Dump("memory").toObject()["targets"].toArray() != targetsBefore, c.targetsReached);
        EXPECT_EQ(session_->Train_->DevRewrites_, QStringLiteral("10"));
    }
}

TEST_F(TavoUploadTest, TablesTheDatabaseCouldNotComputeAreNotWrittenAndStayMarked)
{
    session_->Train_->DevRewrites_ = QStringLiteral("10");
    SimulatedOxlet oxlet(OxletScenario("2.9"));
    auto tavo = ConnectedEngine(session_.get());
    const QJsonObject before = oxlet.Dump("memory").toObject();
    // The zones come from the coefficients table: gone, they cannot be computed (nor 0 sent).
    RunRootSql("RENAME TABLE VO2Coeff TO VO2CoeffAway");
    // A non-fatal check on purpose: an ASSERT would return before the table gets its name back.
    EXPECT_FALSE(tavo->PerformWatchFullUpload());
    RunRootSql("RENAME TABLE VO2CoeffAway TO VO2Coeff");
    const QJsonObject after = oxlet.Dump("memory").toObject();
    EXPECT_EQ(after["activities_new"].toArray(), before["activities_new"].toArray());
    EXPECT_EQ(after["targets"].toArray(), before["targets"].toArray());
    EXPECT_EQ(session_->Train_->DevRewrites_, QStringLiteral("10"));

    // With the table back the same upload goes through whole.
    ASSERT_TRUE(tavo->PerformWatchFullUpload());
    // Asked only now, because the zone needs the coefficients table too.
    const auto zone5 = Zone(5);
    EXPECT_EQ(oxlet.Dump("memory").toObject()["activities_new"].toArray().at(0),
              Entry(5, 1382, 15, 360, zone5.first, zone5.second, true));
    EXPECT_EQ(session_->Train_->DevRewrites_, QStringLiteral("00"));
}

TEST_F(TavoUploadTest, UploadWithoutReceiverFails)
{
    SimulatedOxlet oxlet(OxletScenario("2.9"));
    auto tavo = ConnectedEngine(session_.get());
    // Unplugged after connecting, so it is the uploads that meet the missing receiver, not the
    // connection.
    oxlet.Command("unplug");
    EXPECT_FALSE(tavo->PerformWatchFullUpload());
    EXPECT_FALSE(tavo->PerformTrainUpload(false));
}
