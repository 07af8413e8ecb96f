// Arithmetic of the heart-rate model and the member's session that needs no database.
#include "model/MemberSession.h"
#include "model/VantrelData.h"

#include <gtest/gtest.h>

namespace oxlet {
namespace {

// Checks the formulas for heart rate, zones, scores, load, age and oxygen uptake with numbers that
// can be worked out on paper. Free functions are called directly; the others run on a
// MemberSession whose clock is fixed where the result depends on today. Where a test uses the
// session's own CardioTest_ and Vtrel_, CreateMemberObjects has to run first.
TEST(RegressionLine, RoundsHalvesToTheEvenNeighbour)
{
    TVantrelData m;
    m.Regr1_.B0 = Real6::FromValue(60.0L);
    m.Regr1_.B1 = Real6::FromValue(8.0L);
    struct Case {
        long double speed;
        int32_t hr;
    };
    // The line is 60 + 8 x speed. 10.0625 and 10.1875 are exact in binary, so the results end in
    // exactly .5: 140.5 goes down to 140 and 141.5 up to 142. 10.07 gives 140.56 and rounds up as
    // usual.
    const Case cases[] = {
        {10.0L, 140},  {10.0625L, 140}, /* 140.5 */ {10.1875L, 142}, /* 141.5 */
        {10.07L, 141}, {0.0L, 60},      {-10.0L, -20},
    };
    for (const auto& c : cases)
        EXPECT_EQ(m.GetHRFromRegrLine(Real6::FromValue(c.speed)), c.hr) << static_cast<double>(c.speed);
}

TEST(ZoneWidening, NarrowZonesBecomeTwelveBeatsWide)
{
    struct Case {
        uint8_t min, max, widenedMin;
    };
    // A zone narrower than 12 gets min = max - 12, so 140-146 becomes 134-146. Wider zones stay. A
    // max below min counts as narrow too: 150-140 gives 128. With max 10 the result is -2, stored
    // as 254.
    const Case cases[] = {
        {140, 146, 134}, {134, 146, 134}, {135, 146, 134},
        {100, 150, 100}, {150, 140, 128}, {5, 10, 254}, // byte arithmetic below zero wraps
    };
    for (const auto& c : cases) {
        // WidenZone changes its first argument in place and the cases are const, hence the copy.
        uint8_t min = c.min;
        WidenZone(min, c.max);
        EXPECT_EQ(min, c.widenedMin) << int(c.min) << "-" << int(c.max);
    }
}

TEST(ScoreBands, WholeScoreStepsFromBandOne)
{
    struct Case {
        long double score;
        long long band;
    };
    // From zero up the band is the whole part plus one, so 3.4 gives 4, and 13.0 still steps on to
    // 14. Both negative scores give 0.
    const Case cases[] = {{0.0L, 1},   {0.99L, 1},  {1.0L, 2},   {3.4L, 4},  {11.99L, 12},
                          {12.0L, 13}, {12.5L, 13}, {13.0L, 14}, {-0.5L, 0}, {-1.5L, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ScoreBand(c.score), c.band) << static_cast<double>(c.score);
}

TEST(SpeedToWatts, ErgometerLoadForARunningSpeed)
{
    // ((10 x 2.98 + 4.25) x 0.9 x 75 - 320) / 11.35 = 174.3
    EXPECT_EQ(SpeedToWatts(Real6::FromValue(10.0L), Real6::FromValue(75.0L)), 174);
    // ((12 x 2.98 + 4.25) x 0.9 x 80 - 320) / 11.35 = 225.6
    EXPECT_EQ(SpeedToWatts(Real6::FromValue(12.0L), Real6::FromValue(80.0L)), 226);
    // With no speed and no weight only the -320 term is left; the negative load is returned as it
    // is, not raised to zero.
    EXPECT_EQ(SpeedToWatts(Real6(), Real6()), -28); // -320 / 11.35
}

TEST(MemberAge, FullYearsOnADate)
{
    MemberSession s;
    s.BirthDate_ = TDateTime::FromDate(1980, 3, 15);
    // An empty date means today, so the clock has to be fixed for the expected 46 to hold.
    s.SetClock([] { return TDateTime::FromDateTime(2026, 12, 14, 9, 30, 0); });
    struct Case {
        TDateTime on;
        int age;
    };
    const Case cases[] = {
        {TDateTime::FromDate(2010, 3, 14), 29},
        {TDateTime::FromDate(2010, 3, 15), 30},
        {TDateTime::FromDateTime(2010, 3, 14, 23, 59, 0), 29},
        {TDateTime::FromDate(1980, 3, 15), 0},
        {TDateTime(), 46},                       // today
        {TDateTime::FromDate(1979, 3, 15), 254}, // before birth: kept in one byte
    };
    for (const auto& c : cases) {
        EXPECT_EQ(s.GetAgeOnDate(c.on), c.age) << c.on.Value();
        TVantrelData m(&s);
        EXPECT_EQ(m.AgeAtDate(c.on), c.age) << c.on.Value();
    }
}

TEST(AgeScorePercent, ThresholdRisesWithAge)
{
    MemberSession s;
    s.SetClock([] { return TDateTime::FromDate(2026, 12, 14); });
    s.CreateMemberObjects();
    struct Case {
        int birthYear; // age on 14 Dec 2026 (born 1 January)
        long double score;
        int32_t percent;
    };
    // A score below the threshold gives 60, one that reaches it 55. The threshold rises with age:
    // 4.0 is enough at 49, while 4.5 is too low at 50 and 5.5 at 65.
    const Case cases[] = {
        {1977, 3.9L, 60},  {1977, 4.0L, 55},                   // 49
        {1976, 4.5L, 60},  {1976, 5.0L, 55},                   // 50
        {1971, 4.5L, 60},                                      // 55: threshold 5.0
        {1962, 4.99L, 60}, {1961, 5.5L, 60}, {1961, 6.0L, 55}, // 64, 65
    };
    for (const auto& c : cases) {
        s.BirthDate_ = TDateTime::FromDate(c.birthYear, 1, 1);
        s.CardioTest_->CardioScore_ = Real6::FromValue(c.score);
        EXPECT_EQ(s.Vtrel_->AgeScorePercent(), c.percent) << c.birthYear << " " << static_cast<double>(c.score);
    }
}

TEST(OxygenUptake, RunningFormulaOrErgometerLoad)
{
    MemberSession s;
    TCardioTestData test;
    test.WeightOnTestDate_ = Real6::FromValue(75.0L);
    TVantrelData model;
    model.DeflPoint_.X = Real6::FromValue(10.0L);

    test.TestMachine_ = TTestMachine::tmThreadmil;
    const long double running = s.getIANTVo2Any(test, model, false);
    EXPECT_NEAR(static_cast<double>(running), (2.98 * 10 + 4.25) * 75, 1e-6);
    EXPECT_EQ(running, RoundToReal6(running)); // passed through the 6-byte real

    test.TestMachine_ = TTestMachine::tmCycle;
    // The load is rounded to 174 watts before it is turned into uptake: 174 x 11.35 + 320 =
    // 2294.9, where the unrounded load would give 2298.375.
    EXPECT_NEAR(static_cast<double>(s.getIANTVo2Any(test, model, false)), 174 * 11.35 + 320, 1e-6);
    EXPECT_EQ(s.getIANTVo2Any(test, model, true), running); // the flag selects the running formula

    model.DeflPoint_.X = Real6();
    test.TestMachine_ = TTestMachine::tmField;
    EXPECT_NEAR(static_cast<double>(s.getIANTVo2Any(test, model, false)), 4.25 * 75, 1e-6);
}

TEST(DeflectionSpeed, CycleTestsAreScaledToRunning)
{
    MemberSession s;
    s.CreateMemberObjects();
    s.Vtrel_->DeflPoint_.X = Real6::FromValue(9.0L);
    s.CardioTest_->TestMachine_ = TTestMachine::tmThreadmil;
    EXPECT_EQ(s.Vtrel_->DeflSpeed(), 9.0L);
    s.CardioTest_->TestMachine_ = TTestMachine::tmCycle;
    // A cycle speed of 9 counts as 10 in running, 9 / 0.9, with the same 0.9 as in the load
    // formula above.
    EXPECT_NEAR(static_cast<double>(s.Vtrel_->DeflSpeed()), 10.0, 1e-12);
}

} // namespace
} // namespace oxlet
