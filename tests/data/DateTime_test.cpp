/*
 * Checks a date-time value held as a double: whole days from 30 December 1899, with the time of
 * day as the fraction. Dates and times are turned into that number and back, on both sides of day
 * zero and at the rounding edge before midnight. Further tests cover day arithmetic, the validity
 * checks and the crossing to and from Qt types, where the wall time has to survive even if the
 * local zone skips it.
 */
#include "data/DateTime.h"
#include "support/ScopedEnv.h"

#include <QDateTime>
#include <gtest/gtest.h>

#include <ctime>
#include <memory>

using oxlet::TDateTime;

namespace {

TEST(TDateTime, DaysCountFromThirtiethDecember1899)
{
    struct Case {
        int y, m, d;
        double days;
    } cases[] = {
        {1899, 12, 30, 0},  {1899, 12, 31, 1},   {1900, 1, 1, 2},     {1900, 3, 1, 61},
        {1899, 12, 29, -1}, {2000, 1, 1, 36526}, {2014, 3, 7, 41705}, {2026, 12, 14, 46370},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        const TDateTime t = TDateTime::FromDate(c.y, c.m, c.d);
        EXPECT_EQ(t.Value(), c.days);
        const auto parts = t.DecodeDate();
        EXPECT_EQ(parts.year, c.y);
        EXPECT_EQ(parts.month, c.m);
        EXPECT_EQ(parts.day, c.d);
    }
}

TEST(TDateTime, TimeOfDayIsTheFraction)
{
    const TDateTime t = TDateTime::FromDateTime(2014, 3, 7, 14, 5, 9);
    EXPECT_EQ(t.Days(), 41705);
    const auto time = t.DecodeTime();
    EXPECT_EQ(time.hour, 14);
    EXPECT_EQ(time.minute, 5);
    EXPECT_EQ(time.second, 9);
    // 14:05:09 has no exact binary fraction, so decoding has to round to the nearest millisecond
    // to give 0 here.
    EXPECT_EQ(time.msec, 0);
    EXPECT_DOUBLE_EQ(TDateTime::FromDateTime(2000, 1, 1, 6, 0, 0).Value(), 36526.25);
    // Before the epoch the time still reads forward from midnight.
    const TDateTime before = TDateTime::FromDateTime(1899, 12, 29, 6, 0, 0);
    // The fraction is added away from zero: day -1 and 0.25 give -1.25, not -0.75. Decoding takes
    // the size of the fraction, so it reads 06:00 on the 29th.
    EXPECT_DOUBLE_EQ(before.Value(), -1.25);
    EXPECT_EQ(before.DecodeTime().hour, 6);
    EXPECT_EQ(before.DecodeDate().day, 29);
}

TEST(TDateTime, MillisecondRoundingCarriesIntoTheNextDay)
{
    // About 9 microseconds before the end of 7 March 2014. Rounded to milliseconds that is
    // midnight, so the day has to move on to the 8th as well.
    const TDateTime almost(41705.0 + 0.9999999999);
    EXPECT_EQ(almost.DecodeDate().day, 8);
    EXPECT_EQ(almost.DecodeTime().hour, 0);
}

TEST(TDateTime, WeekArithmeticAndDayOfWeek)
{
    const TDateTime start = TDateTime::FromDate(2026, 12, 14); // a Monday
    // Days run from 1 for Sunday to 7 for Saturday, so a Monday is 2 and six days later comes 1.
    EXPECT_EQ(start.DayOfWeek(), 2);
    EXPECT_EQ((start + 6).DayOfWeek(), 1);
    EXPECT_EQ(TDateTime::FromDate(1899, 12, 30).DayOfWeek(), 7);
    EXPECT_EQ((start + 7) - start, 7.0);
}

TEST(TDateTime, ValidityChecks)
{
    EXPECT_TRUE(TDateTime::IsValidDate(2024, 2, 29));
    EXPECT_FALSE(TDateTime::IsValidDate(2023, 2, 29));
    EXPECT_FALSE(TDateTime::IsValidDate(2023, 13, 1));
    EXPECT_FALSE(TDateTime::IsValidDate(2023, 0, 1));
    EXPECT_FALSE(TDateTime::IsValidDate(2023, 1, 0));
    EXPECT_TRUE(TDateTime::IsValidTime(23, 59, 59, 999));
    EXPECT_FALSE(TDateTime::IsValidTime(24, 0, 0));
}

TEST(TDateTime, QtRoundTrip)
{
    const QDateTime qt(QDate(2014, 3, 7), QTime(14, 5, 9, 250));
    const TDateTime t = TDateTime::FromQDateTime(qt);
    EXPECT_EQ(t.ToQDateTime(), qt);
    EXPECT_EQ(TDateTime::FromQDate(QDate(2014, 3, 7)).Value(), 41705.0);
    // An invalid QDateTime becomes 0, the same value as midnight on 30 December 1899, so the two
    // cannot be told apart afterwards.
    EXPECT_EQ(TDateTime::FromQDateTime(QDateTime()).Value(), 0.0);
}

// Amsterdam clocks go from 02:00 to 03:00 on 28 March 2027; the wall times in between are kept
// as they are, both ways, like any other.
TEST(TDateTime, WallTimesInTheDaylightSavingGapCrossToQtAndBack)
{
    // Held by pointer so that it can be destroyed before the last tzset rather than at the end of
    // the scope.
    auto tz = std::make_unique<oxlet::test::ScopedEnv>("TZ", QByteArray("Europe/Amsterdam"));
    tzset();
    // 02:00, 02:30 and 02:59 fall in the gap; 01:59 and 03:00 are the valid minutes on either
    // side.
    struct Case {
        int hour, minute;
    } cases[] = {{1, 59}, {2, 0}, {2, 30}, {2, 59}, {3, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hour * 100 + c.minute);
        const TDateTime wall = TDateTime::FromDateTime(2027, 3, 28, c.hour, c.minute, 0);
        const QDateTime qt = wall.ToQDateTime();
        EXPECT_TRUE(qt.isValid());
        // Date and time are checked as well as validity, since 02:30 moved to 03:30 would still be
        // valid.
        EXPECT_EQ(qt.date(), QDate(2027, 3, 28));
        EXPECT_EQ(qt.time(), QTime(c.hour, c.minute));
        // What the database driver hands over for such a column value.
        EXPECT_EQ(TDateTime::FromQDateTime(QDateTime(QDate(2027, 3, 28), QTime(c.hour, c.minute))), wall);
    }
    // tzset reads TZ again, so the object has to go first; the other way round Amsterdam would
    // stay in force for later tests.
    tz.reset();
    tzset();
}

} // namespace
