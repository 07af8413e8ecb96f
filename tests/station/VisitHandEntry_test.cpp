// The visit's hand entry and deletion without any window, against the private server and the
// demo members: 1001 (Vantrel), 1002 (REZ), 1003 (RedeVev) and 1004 (a standard programme,
// which takes no hand entries).
#include "StationFixture.h"
#include "model/CardioTraindata.h"
#include "support/TestDatabase.h"
#include "visit/Visit.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <ostream>

// Stored rows read in failure messages.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace oxlet {
namespace {

using namespace oxlet::test;

// The demo rows as the window's tests have them; no window is opened.
class VisitHandEntryTest : public StationWindowTest {
protected:
    // A visit of this member, checked in by number.
    std::unique_ptr<Visit> CheckIn(int32_t member)
    {
        VisitOptions options;
        options.clock = [] { return TDateTime::FromDateTime(2026, 12, 14, 14, 24, 0); };
        auto visit = std::make_unique<Visit>(dm(), options);
        EXPECT_TRUE(visit->LoadMemberByID(member));
        EXPECT_NE(visit->Member().Train_, nullptr);
        return visit;
    }

    static QString HandRows(int32_t member)
    {
        return RunRootSql(QStringLiteral("SELECT Week, Traindate, TrainTime, Code1, Units1, Code2, Units2, Code3, "
                                         "Units3 FROM OxletTrainings WHERE ClientID = %1 AND EnterType = 2")
                              .arg(member))
            .trimmed();
    }
};

TEST_F(VisitHandEntryTest, TheMembersInputBecomesOneCreditedRowOrNothing)
{
    const struct {
        const char* what;
        int32_t member;
        std::array<int32_t, 3> activities;
        std::array<int32_t, 3> minutes;
        HandEntryResult result;
        int32_t points;
        const char* row; // as stored, or empty: none
    } cases[] = {
        // 45 minutes at 0.5 a minute round to the even 22, 70 at 1.5 give 105.
        {"Vantrel",
         1001,
         {3, 1, 0},
         {45, 70, 0},
         HandEntryResult::Stored,
         127,
         "3\t2026-12-01\t07:30:00\t3\t22\t1\t105\t0\t0"},
        // The Treadmill (21) at 1.2 points a minute, in tenths.
        {"REZ",
         1002,
         {0, 21, 0},
         {0, 30, 0},
         HandEntryResult::Stored,
         360,
         "3\t2026-12-01\t07:30:00\t0\t0\t21\t360\t0\t0"},
        // The Rowing ergometer (20) at 1.1 points a minute, whole points.
        {"RedeVev",
         1003,
         {20, 0, 0},
         {40, 0, 0},
         HandEntryResult::Stored,
         44,
         "3\t2026-12-01\t07:30:00\t20\t44\t0\t0\t0\t0"},
        {"a standard programme", 1004, {1, 0, 0}, {30, 0, 0}, HandEntryResult::NotTaken, 0, ""},
        {"no activity", 1002, {0, 0, 0}, {30, 20, 10}, HandEntryResult::NoActivity, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::unique_ptr<Visit> visit = CheckIn(c.member);
        TCardioTraindata& programme = *visit->Member().Train_;
        programme.FITTUnitValue_[3] = Real6::FromValue(0.5L);
        programme.FITTUnitValue_[1] = Real6::FromValue(1.5L);
        const QString rowsBefore = HandRows(c.member);
        const int32_t collectedBefore = programme.CollectedUnitsPerActivity_[3];

        HandEntryInput input;
        input.week = 3;
        input.date = TDateTime::FromDate(2026, 12, 1);
        input.hour = 7;
        input.minute = 30;
        input.activities = c.activities;
        input.minutes = c.minutes;
        const HandEntryOutcome outcome = visit->EnterByHand(input);

        EXPECT_EQ(outcome.result, c.result);
        EXPECT_EQ(outcome.points, c.points);
        if (*c.row) {
            EXPECT_EQ(HandRows(c.member), QLatin1String(c.row));
            EXPECT_EQ(programme.CollectedUnitsPerActivity_[3], collectedBefore + c.points);
        } else {
            EXPECT_EQ(HandRows(c.member), rowsBefore);
            EXPECT_EQ(programme.CollectedUnitsPerActivity_[3], collectedBefore);
        }
    }
}

TEST_F(VisitHandEntryTest, ADeletionTakesThePointsBackOnceAndAGoneRowChangesNothing)
{
    const std::unique_ptr<Visit> visit = CheckIn(1002);
    TCardioTraindata& programme = *visit->Member().Train_;
    const int32_t before = programme.CollectedFitUnits_[3];
    HandEntryInput input;
    input.week = 3;
    input.date = TDateTime::FromDate(2026, 12, 1);
    input.activities = {21, 0, 0};
    input.minutes = {30, 0, 0};
    ASSERT_EQ(visit->EnterByHand(input).result, HandEntryResult::Stored);
    ASSERT_EQ(programme.CollectedFitUnits_[3], before + 360);
    const int32_t rowId =
        RunRootSql(
            QStringLiteral("SELECT idOxletTrainings FROM OxletTrainings WHERE ClientID = 1002 AND EnterType = 2"))
            .trimmed()
            .toInt();
    ASSERT_GT(rowId, 0);

    EXPECT_TRUE(visit->DeleteHandEntry(rowId));
    EXPECT_EQ(HandRows(1002), QString());
    EXPECT_EQ(programme.CollectedFitUnits_[3], before);
    // Deleted already (as by another station): refused, and no counter moves.
    EXPECT_FALSE(visit->DeleteHandEntry(rowId));
    EXPECT_EQ(programme.CollectedFitUnits_[3], before);
    auto stored = TCardioTraindata::CreateData(&visit->Member());
    ASSERT_TRUE(stored->ReadFromDB());
    EXPECT_EQ(stored->CollectedFitUnits_[3], before);
}

} // namespace
} // namespace oxlet
