// Programme rules that need no database: weeks, progress colours, kinds, rewrite flags.
#include "model/CardioTraindata.h"
#include "model/MemberSession.h"

#include <gtest/gtest.h>

namespace oxlet {
namespace {

// The week is the number of full sevens of days since the start, plus 1: 83 days give 11 + 1 = 12,
// 84 give 13. Days before the start count as week 1. The result is not capped at the twelve weeks
// the arrays hold: 400 days give 58, so check it before using it as an index.
TEST(ProgrammeWeek, CountsWholeWeeksFromTheStartDay)
{
    auto p = TCardioTraindata::CreateData(nullptr);
    p->TrainBegdate_ = TDateTime::FromDate(2026, 9, 7);
    struct Case {
        double daysAfterStart;
        int32_t week;
    };
    const Case cases[] = {
        {-30, 1}, {-1, 1}, {0, 1}, {6, 1}, {6.99, 1}, {7, 2}, {13, 2}, {14, 3}, {83, 12}, {84, 13}, {400, 58},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p->weekOndate(p->TrainBegdate_ + c.daysAfterStart), c.week) << c.daysAfterStart;
}

// The start's time of day must not move the week boundary. From 7 September 9:30 to midnight of 14
// September is only about 6.6 days, so subtracting the raw values would give week 1 where week 2
// is due.
TEST(ProgrammeWeek, AStartWithATimeOfDayCountsFromItsCalendarDay)
{
    auto p = TCardioTraindata::CreateData(nullptr);
    p->TrainBegdate_ = TDateTime::FromDateTime(2026, 9, 7, 9, 30, 0);
    struct Case {
        TDateTime moment;
        int32_t week;
    };
    const Case cases[] = {
        {TDateTime::FromDate(2026, 9, 6), 1},
        {TDateTime::FromDate(2026, 9, 7), 1},
        {TDateTime::FromDateTime(2026, 9, 13, 23, 59, 0), 1},
        {TDateTime::FromDate(2026, 9, 14), 2},
        {TDateTime::FromDateTime(2026, 9, 14, 8, 0, 0), 2},
        {TDateTime::FromDate(2026, 11, 30), 13},
    };
    for (const auto& c : cases)
        EXPECT_EQ(p->weekOndate(c.moment), c.week) << c.moment.Value();
}

// HasEnded compares calendar days, and the end date itself still belongs to the programme: with an
// end at 9:30, 18:00 of that day is not past it, but the following midnight is.
TEST(ProgrammeWeek, EndsTheDayAfterItsEndDateAndNeverWithoutOne)
{
    auto p = TCardioTraindata::CreateData(nullptr);
    p->TrainBegdate_ = TDateTime::FromDate(2026, 9, 7);
    struct Case {
        TDateTime end;
        TDateTime day;
        bool ended;
    };
    const Case cases[] = {
        {TDateTime::FromDate(2026, 11, 30), TDateTime::FromDate(2026, 11, 30), false},
        {TDateTime::FromDate(2026, 11, 30), TDateTime::FromDate(2026, 12, 1), true},
        {TDateTime::FromDateTime(2026, 11, 30, 9, 30, 0), TDateTime::FromDateTime(2026, 11, 30, 18, 0, 0), false},
        {TDateTime::FromDateTime(2026, 11, 30, 9, 30, 0), TDateTime::FromDate(2026, 12, 1), true},
        {TDateTime(), TDateTime::FromDate(2031, 1, 1), false}, // no end date
    };
    for (const auto& c : cases) {
        p->TrainEndDate_ = c.end;
        EXPECT_EQ(p->HasEnded(c.day), c.ended) << c.end.Value() << " " << c.day.Value();
    }
}

// week() takes no date and asks the session's clock, so the programme comes from
// CreateMemberObjects here, not from CreateData(nullptr). 14 December is 98 days after the start:
// 98 / 7 + 1 = 15.
TEST(ProgrammeWeek, WeekOfTodayFollowsTheSessionClock)
{
    MemberSession session;
    session.CreateMemberObjects();
    session.Train_->TrainBegdate_ = TDateTime::FromDate(2026, 9, 7);
    struct Case {
        TDateTime now;
        int32_t week;
    };
    const Case cases[] = {
        {TDateTime::FromDateTime(2026, 9, 7, 8, 0, 0), 1},  {TDateTime::FromDateTime(2026, 9, 13, 23, 59, 0), 1},
        {TDateTime::FromDateTime(2026, 9, 14, 0, 1, 0), 2}, {TDateTime::FromDateTime(2026, 12, 14, 10, 0, 0), 15},
        {TDateTime::FromDateTime(2026, 8, 1, 10, 0, 0), 1},
    };
    for (const auto& c : cases) {
        // Set anew in each pass because the lambda refers to that pass's case; week() must follow
        // the new time and not keep an earlier answer.
        session.SetClock([&] { return c.now; });
        EXPECT_EQ(session.Train_->week(), c.week) << c.now.Value();
    }
}

// Group 0 makes a programme Vantrel even with type 3 and train type 1, which in group 1 would be
// REZ. Group 1 needs type 2 or 3; train type 0 is then RedeVev and 1 is REZ. Other combinations in
// the table fit none of the three.
TEST(ProgrammeKind, FollowsGroupTypeAndTrainType)
{
    struct Case {
        int32_t group, type, train;
        bool vantrel, redevev, rez;
    };
    const Case cases[] = {
        {0, 0, 0, true, false, false},  {0, 3, 1, true, false, false},  {1, 2, 0, false, true, false},
        {1, 3, 0, false, true, false},  {1, 2, 1, false, false, true},  {1, 3, 1, false, false, true},
        {1, 1, 0, false, false, false}, {1, 2, 2, false, false, false}, {2, 2, 0, false, false, false},
    };
    for (const auto& c : cases) {
        auto p = TCardioTraindata::CreateData(nullptr);
        p->ProgramGroupType_ = c.group;
        p->ProgramType_ = c.type;
        p->TrainType_ = c.train;
        SCOPED_TRACE(testing::Message() << c.group << "/" << c.type << "/" << c.train);
        EXPECT_EQ(p->ISVantrelTraining(), c.vantrel);
        EXPECT_EQ(p->IsInRedeVevTraining(), c.redevev);
        EXPECT_EQ(p->ISTMVTraining(), c.rez);
    }
}

// Expected colour per band of collected against target, upper limits included: up to 70 % behind,
// up to 95 % nearly, up to 130 % on target, ahead beyond that.
const TColor kBehind = TColor::Rgb(255, 191, 191);
const TColor kNearly = TColor::Rgb(255, 196, 136);
const TColor kOnTarget = TColor::Rgb(192, 220, 192);
const TColor kAhead = TColor::Rgb(115, 230, 0);

// The target is in whole units and the collected sum in tenths, so a target of 100 is met by 1000,
// and 701 is 70.1 %, just out of the lowest band. A target of 0 allows no ratio and gives the
// background colour.
TEST(ProgressColour, StandardProgrammeComparesCollectedTenthsWithTheTarget)
{
    struct Case {
        int32_t target, collected;
        TColor colour;
    };
    const Case cases[] = {
        {100, 0, kBehind},
        {100, 699, kBehind},
        {100, 700, kBehind}, // exactly 70 %: just below 0.7 once held as a 6-byte real
        {100, 701, kNearly},
        {100, 950, kNearly}, // exactly 95 %
        {100, 951, kOnTarget},
        {100, 1300, kOnTarget}, // exactly 130 %
        {100, 1301, kAhead},
        {100, 5000, kAhead},
        {0, 700, TColor::clWindowBackground()},
    };
    for (const auto& c : cases) {
        auto p = TCardioTraindata::CreateData(nullptr);
        p->FITTUnits_[3] = c.target;
        p->CollectedFitUnits_[3] = c.collected;
        p->PWPointsAchieved_[3] = 5000; // Oxlet points count only in custom programmes
        EXPECT_EQ(p->getprogressColor(3), c.colour) << c.target << " " << c.collected;
    }
}

// Oxlet points and collected units are added, in tenths, and set against the week's minutes: 500 +
// 450 = 950 tenths, or 95 units, against 1:40 = 100 minutes is 95 %. RedeVev halves the minutes in
// whole numbers, so 0:01 becomes 0, and the test for zero has to follow the halving.
TEST(ProgressColour, CustomProgrammesCompareUnitsWithScheduledMinutes)
{
    struct Case {
        int32_t train; // 1 REZ, 0 RedeVev
        uint8_t hours, minutes;
        uint16_t oxlet;
        int32_t collected;
        TColor colour;
    };
    const Case cases[] = {
        {1, 1, 40, 300, 400, kBehind},   // 700 tenths against 100 minutes
        {1, 1, 40, 500, 450, kNearly},   // 950
        {1, 1, 40, 500, 800, kOnTarget}, // 1300
        {1, 1, 40, 1000, 301, kAhead},
        {0, 3, 20, 300, 400, kBehind}, // RedeVev: 200 minutes count as 100
        {0, 3, 20, 600, 700, kOnTarget},
        {0, 0, 1, 10, 10, TColor::clWindowBackground()}, // 1 minute halves to 0
        {1, 0, 0, 10, 10, TColor::clWindowBackground()},
    };
    for (const auto& c : cases) {
        auto p = TCardioTraindata::CreateData(nullptr);
        p->ProgramGroupType_ = 1;
        p->ProgramType_ = 2;
        p->TrainType_ = c.train;
        p->FITTUnits_[2] = 100; // not used by custom programmes
        p->WeeksShedule_[2].Hours = c.hours;
        p->WeeksShedule_[2].Minutes = c.minutes;
        p->PWPointsAchieved_[2] = c.oxlet;
        p->CollectedFitUnits_[2] = c.collected;
        // The casts print hours and minutes as numbers; a uint8_t would go to the stream as a
        // character.
        EXPECT_EQ(p->getprogressColor(2), c.colour)
            << c.train << " " << int(c.hours) << ":" << int(c.minutes) << " " << c.oxlet << "+" << c.collected;
    }
}

// The arrays throw on an index outside weeks 1 to 12, so getprogressColor has to test the week
// before reading them. The fill rules out a target of 0 as the reason for the background colour.
TEST(ProgressColour, WeeksOutsideTheArraysShowTheBackground)
{
    auto p = TCardioTraindata::CreateData(nullptr);
    p->FITTUnits_.Fill(100);
    EXPECT_EQ(p->getprogressColor(0), TColor::clWindowBackground());
    EXPECT_EQ(p->getprogressColor(13), TColor::clWindowBackground());
}

// Device n owns the n-th character, counted from 1, and '1' asks for a rewrite. A reset puts '0'
// there even over another character, so x1 becomes 01, but it does not lengthen the text: device 2
// of "1" changes nothing, nor do devices 0 and -1.
TEST(RewriteFlags, OneCharacterPerDevice)
{
    struct Case {
        const char* text;
        int32_t device;
        bool rewrite;
        const char* afterReset;
    };
    const Case cases[] = {
        {"", 1, false, ""},   {"10", 1, true, "00"}, {"10", 2, false, "10"}, {"01", 2, true, "00"},
        {"1", 2, false, "1"}, {"1", 0, false, "1"},  {"x1", 1, false, "01"}, {"11", -1, false, "11"},
    };
    for (const auto& c : cases) {
        auto p = TCardioTraindata::CreateData(nullptr);
        p->DevRewrites_ = QString::fromLatin1(c.text);
        EXPECT_EQ(p->ToRewrite(c.device), c.rewrite) << c.text << " " << c.device;
        p->ResetRewrite(c.device);
        EXPECT_EQ(p->DevRewrites_, QString::fromLatin1(c.afterReset)) << c.text << " " << c.device;
    }
}

// One element of each counter array is made nonzero, and after the reset the whole array is
// compared with a new record's. A counter that ResetCollected must clear needs a line in both
// places.
TEST(ProgrammeRecord, CreationAndResetOfCollectedCounters)
{
    auto p = TCardioTraindata::CreateData(nullptr);
    EXPECT_EQ(p->weekdays_, QStringLiteral("0000000"));
    ASSERT_TRUE(p->cardioTestbase_);
    ASSERT_TRUE(p->Vtrelbase_);
    EXPECT_EQ(p->cardioTestbase_->TestStart_, 3);
    EXPECT_EQ(p->Vtrelbase_->DeflPoint_.X.Value(), 0.0L);

    p->FITTUnits_[1] = 50;
    p->FITTUnitValue_[1] = Real6::FromValue(2.0L);
    p->CollectedFitUnits_[1] = 1;
    p->CollectedUnitsPerActivity_[12] = 2;
    p->TimeRunning_[4] = 3;
    p->WeeklyKcals_[70] = 4;
    p->PWPointsAchieved_[12] = 5;
    p->PWActWeekPoints_[23][12] = 6;
    p->PointsPerPWActivities_[23] = 7;
    p->ActWeekPoints_[5][5] = 8;
    p->Calories_[6] = 9;
    p->TimeInZone_[7] = 10;
    p->ResetCollected();
    const auto blank = TCardioTraindata::CreateData(nullptr);
    EXPECT_EQ(p->CollectedFitUnits_, blank->CollectedFitUnits_);
    EXPECT_EQ(p->CollectedUnitsPerActivity_, blank->CollectedUnitsPerActivity_);
    EXPECT_EQ(p->TimeRunning_, blank->TimeRunning_);
    EXPECT_EQ(p->WeeklyKcals_, blank->WeeklyKcals_);
    EXPECT_EQ(p->PWPointsAchieved_, blank->PWPointsAchieved_);
    EXPECT_EQ(p->PWActWeekPoints_, blank->PWActWeekPoints_);
    EXPECT_EQ(p->PointsPerPWActivities_, blank->PointsPerPWActivities_);
    EXPECT_EQ(p->ActWeekPoints_, blank->ActWeekPoints_);
    EXPECT_EQ(p->Calories_, blank->Calories_);
    EXPECT_EQ(p->TimeInZone_, blank->TimeInZone_);
    EXPECT_EQ(p->cardFL_, 1);
    // Targets and values are not collected counters.
    EXPECT_EQ(p->FITTUnits_[1], 50);
    // Real6 holds 2.0 exactly, being a power of two, so plain equality is enough.
    EXPECT_EQ(p->FITTUnitValue_[1].Value(), 2.0L);
}

// The index operator itself throws, before the addition or assignment can touch memory. Contains
// answers the same question without throwing: week 12 is inside, activity 0 is not.
TEST(ProgrammeRecord, IndexOutsideTheArraysThrowsInsteadOfOverwriting)
{
    auto p = TCardioTraindata::CreateData(nullptr);
    EXPECT_THROW(p->ActWeekPoints_[24][1] += 1, std::out_of_range);
    EXPECT_THROW(p->CollectedFitUnits_[13] += 1, std::out_of_range);
    EXPECT_THROW(p->PWActivities_[3] = 1, std::out_of_range);
    EXPECT_FALSE(TCardioTraindata::ActivityWeekInts::Contains(0));
    EXPECT_TRUE(TCardioTraindata::WeekInts::Contains(12));
}

} // namespace
} // namespace oxlet
