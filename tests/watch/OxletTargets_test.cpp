// Splitting a week's target over its training sessions.
#include "watch/OxletTargets.h"

#include <gtest/gtest.h>

using namespace oxlet::watch;

TEST(StandardWeekTargets, SplitBySessionShares)
{
    struct Case {
        int64_t units;
        int sessions;
        WeekTargets expected;
    };
    const Case cases[] = {
        {200, 3, {70, 80, 50, 0}},
        {300, 4, {105, 45, 90, 60}},
        {100, 7, {20, 10, 15, 55}}, // 15 + 20 + 10 + 10 folded into the fourth
        {1000, 1, {232, 0, 0, 0}},  // 1000 keeps its low 8 bits
        {1500, 1, {232, 0, 0, 0}},  // limited to 1000 first
        {1500, 2, {(550 & 0xFF), (450 & 0xFF), 0, 0}},
        {100, 2, {55, 45, 0, 0}},
        {5, 2, {3, 2, 0, 0}},    // 2.75 rounds to 3, the last takes the rest
        {10, 2, {6, 4, 0, 0}},   // 5.5 rounds to the even 6
        {30, 2, {16, 14, 0, 0}}, // 16.5 rounds to the even 16
        {100, 0, {0, 0, 0, 0}},
        {100, 5, {30, 15, 25, 30}},
        {100, 6, {25, 10, 15, 50}},
        {100, 9, {20, 10, 15, 55}}, // a stored 9 is taken as the maximum of 7
        {0, 3, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitStandardWeek(c.units, c.sessions), c.expected)
            << c.units << " units, " << c.sessions << " sessions";
}

TEST(StandardWeekTargets, SharesTable)
{
    const int table[8][7] = {
        {},
        {},
        {0, 55},
        {0, 35, 40},
        {0, 35, 15, 30},
        {0, 30, 15, 25, 10},
        {0, 25, 10, 15, 20, 20},
        {0, 20, 10, 15, 15, 20, 10},
    };
    for (int n = 0; n <= 7; ++n)
        for (int k = 1; k <= 7; ++k)
            EXPECT_EQ(SessionSharePercent(k, n), k < n ? table[n][k] : 0) << k << " of " << n;
}

TEST(ScheduleWeekTargets, SplitByDayShares)
{
    struct Case {
        int64_t minutes;
        int remainderSession;
        std::array<uint8_t, 7> shares;
        WeekTargets expected;
    };
    const Case cases[] = {
        {120, 3, {40, 0, 30, 0, 30, 0, 0}, {48, 36, 36, 0}},
        {100, 3, {33, 0, 33, 0, 34, 0, 0}, {33, 33, 34, 0}},
        {101, 3, {33, 0, 33, 0, 34, 0, 0}, {33, 33, 35, 0}}, // remainder, not 34.34
        {90, 2, {50, 50, 0, 0, 0, 0, 0}, {45, 45, 0, 0}},
        {1200, 1, {100, 0, 0, 0, 0, 0, 0}, {232, 0, 0, 0}},   // limited to 1000
        {70, 7, {10, 10, 10, 10, 10, 10, 40}, {7, 7, 7, 49}}, // 7 + 7 + 7 + 28
        {60, 0, {50, 50, 0, 0, 0, 0, 0}, {30, 30, 0, 0}},     // no remainder session
        {60, 2, {0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SplitScheduleWeek(c.minutes, c.remainderSession, c.shares), c.expected) << c.minutes << " minutes";
}
