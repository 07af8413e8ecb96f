// Heart-rate zones of the activities against coefficient rows written for the case at hand.
#include "model/CardioTraindata.h"
#include "model/MemberSession.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace oxlet {
namespace {

using namespace oxlet::test;

struct Zone {
    bool ok;
    int min, max;
    friend bool operator==(const Zone&, const Zone&) = default;
};

std::ostream& operator<<(std::ostream& os, const Zone& z)
{
    return os << (z.ok ? "ok " : "failed ") << z.min << "-" << z.max;
}

class ZoneModelDatabase : public StationDatabaseTest {
protected:
    void SetUp() override
    {
        StationDatabaseTest::SetUp();
        // Member aged 55 on the test date; male.
        RunRootSql(QStringLiteral(
            "INSERT INTO VO2Coeff (Gender, Agemin, Agemax, activity, SC4, SC13, V4Min, V4Max, V5Min, V5Max, V2Min, V2Max)"
            " VALUES (0, 50, 59, 7, 80, 70, 0, 0, 0, 0, 0, 0),"
            "        (0, 50, 59, 4, 90, 90, 9.0, 11.0, 9.5, 0, 7.5, 9.0),"
            "        (0, 50, 59, 12, 90, 90, 8.0, 9.0, 0, 0, 7.0, 8.5),"
            "        (0, 50, 59, 14, 85, 85, 0, 0, 0, 0, 7.0, 7.5),"
            "        (1, 50, 59, 7, 50, 50, 0, 0, 0, 0, 0, 0),"
            "        (0, 30, 49, 7, 60, 60, 0, 0, 0, 0, 0, 0)"));
        session_ = std::make_unique<MemberSession>(&dm());
        session_->SetClock([] { return TDateTime::FromDate(2026, 12, 14); });
        session_->BirthDate_ = TDateTime::FromDate(1971, 6, 1);
        session_->Sex_ = 0;
        session_->CreateMemberObjects();
        session_->CardioTest_->TestDate_ = TDateTime::FromDate(2026, 10, 1);
        for (TVantrelData* m : {session_->Vtrel_.get(), session_->Train_->Vtrelbase_.get()}) {
            m->DeflPoint_.X = Real6::FromValue(10.0L);
            m->Regr1_.B0 = Real6::FromValue(60.0L);
            m->Regr1_.B1 = Real6::FromValue(8.0L);
        }
        Score(3.4L);
        session_->Vtrel_->MakeHRScores();
    }

    void Score(long double s)
    {
        session_->CardioTest_->CardioScore_ = Real6::FromValue(s);
        session_->Train_->cardioTestbase_->CardioScore_ = Real6::FromValue(s);
    }
    void Cycle(bool cycle)
    {
        const TTestMachine m = cycle ? TTestMachine::tmCycle : TTestMachine::tmThreadmil;
        session_->CardioTest_->TestMachine_ = m;
        session_->Train_->cardioTestbase_->TestMachine_ = m;
    }
    TVantrelData& Model() { return *session_->Train_->Vtrelbase_; }

    Zone ForActivity(int32_t activity)
    {
        uint8_t lo = 0, hi = 0;
        const bool ok = Model().GetHRZoneForActivity(activity, lo, hi);
        return {ok, lo, hi};
    }

    std::unique_ptr<MemberSession> session_;
};

TEST_F(ZoneModelDatabase, ActivityOneIsSeventyToNinetyPercentOfTheDeflectionSpeed)
{
    EXPECT_EQ(ForActivity(1), (Zone{true, 116, 132})); // 60 + 56, 60 + 72
    Cycle(true);                                       // 10 / 0.9 = 11.11...
    EXPECT_EQ(ForActivity(1), (Zone{true, 122, 140}));
}

TEST_F(ZoneModelDatabase, OtherActivitiesScaleByTheirShareOfTheDeflectionSpeed)
{
    EXPECT_EQ(ForActivity(7), (Zone{true, 105, 118})); // SC4 = 80: 8.0 -> 60 + 44.8, 60 + 57.6
    // Activity 13 takes the age rule: 55 years, score 4.5 -> 60 %: 6.0 -> 93.6, 103.2, widened.
    Score(4.5L);
    uint8_t lo = 0, hi = 0;
    ASSERT_TRUE(Model().GetHRZone(lo, hi, 13));
    EXPECT_EQ(Zone(true, lo, hi), (Zone{true, 91, 103}));
    // Band 13 (score 12.5) has an SC column: SC13 = 70 for activity 7.
    Score(12.5L);
    EXPECT_EQ(ForActivity(7), (Zone{true, 98, 110})); // 7.0 km/h: 99.2, 110.4, widened
}

TEST_F(ZoneModelDatabase, ZoneRulesFailWithoutTheirData)
{
    uint8_t lo = 1, hi = 2;
    EXPECT_FALSE(Model().GetHRZone(lo, hi, 9));  // no coefficient row for activity 9
    EXPECT_FALSE(Model().GetHRZone(lo, hi, 16)); // outside 1..15
    EXPECT_FALSE(Model().GetHRZone(lo, hi, 0));
    EXPECT_EQ(Zone(true, lo, hi), (Zone{true, 1, 2})); // outputs untouched
    Score(14.0L);                                      // band 15
    EXPECT_FALSE(Model().GetHRZone(lo, hi, 7));
    dm().qActScores.Close();
    Score(3.4L);
    EXPECT_FALSE(Model().GetHRZone(lo, hi, 1));
}

TEST_F(ZoneModelDatabase, SpeedRulesTakeTheBoundsOfTheScoreBand)
{
    EXPECT_EQ(ForActivity(4), (Zone{true, 132, 148}));  // band 4: 9.0 and 11.0 km/h
    EXPECT_EQ(ForActivity(12), (Zone{true, 120, 132})); // 8.0 -> 124, 9.0 -> 132, widened to 120
    EXPECT_EQ(ForActivity(14), (Zone{false, 0, 0}));    // band 4 has no lower speed for 14

    // V5Max = 0: failure, the lower bound already set from V5Min (9.5 -> 136).
    Score(4.5L);
    uint8_t lo = 0, hi = 0;
    EXPECT_FALSE(Model().getHRZonefromSpeedRange(4, Real6::FromValue(4.5L), lo, hi));
    EXPECT_EQ(lo, 136);
    EXPECT_EQ(hi, 0);

    // Band 13 works for the SC rule but not for the speed rules.
    EXPECT_FALSE(Model().getHRZonefromSpeedRange(4, Real6::FromValue(12.5L), lo, hi));
    EXPECT_FALSE(Model().getHRZonefromSpeedAndpercentRange(14, 85, Real6::FromValue(12.5L), lo, hi));
}

TEST_F(ZoneModelDatabase, LowScoresTrainEveryActivityInTheBasicEnduranceZone)
{
    // Score 1.9 (band 2): activity 14 with 85 %: V2Min 7.0 -> 116, 10 x 0.85 = 8.5 -> 128.
    Score(1.9L);
    for (int activity : {1, 4, 7, 12, 13, 14})
        EXPECT_EQ(ForActivity(activity), (Zone{true, 116, 128})) << activity;
    // A cycle test scales the deflection speed for activity 14: 11.11 x 0.85 = 9.44 -> 135.6.
    Cycle(true);
    EXPECT_EQ(ForActivity(7), (Zone{true, 116, 136}));
}

TEST_F(ZoneModelDatabase, ActivityThirteenFallsBackToFiftyToNinetyPercent)
{
    // No row for activity 13: the speed rule fails, the percentage rule of the session test runs.
    Score(4.5L); // 55 years, below 5.0 -> 60 %: 6.0 km/h -> 84 and 103.2
    EXPECT_EQ(ForActivity(13), (Zone{true, 84, 103}));
}

TEST_F(ZoneModelDatabase, CoefficientRowsFollowGenderAndAge)
{
    // Female: SC4 of activity 7 is 50 -> 5.0 km/h -> 88, 96 -> widened to 84.
    session_->Sex_ = 1;
    session_->Vtrel_->MakeHRScores();
    EXPECT_EQ(ForActivity(7), (Zone{true, 84, 96}));
    // Aged 40 on the test date: the 30-49 row, SC4 = 60 -> 6.0 km/h -> 94 (93.6), 103 (103.2) -> 91.
    session_->Sex_ = 0;
    session_->BirthDate_ = TDateTime::FromDate(1986, 6, 1);
    session_->Vtrel_->MakeHRScores();
    EXPECT_EQ(ForActivity(7), (Zone{true, 91, 103}));
    EXPECT_EQ(dm().qActScores.RecordCount(), 1);
}

} // namespace
} // namespace oxlet
