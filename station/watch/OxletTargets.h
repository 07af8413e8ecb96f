#pragma once
// How a week's target is split over the training sessions of the week and packed into the
// four target bytes the Oxlet shows per week.
//
// The Oxlet has room for four targets a week; sessions 5 to 7 are folded into the fourth.
// Only the low 8 bits of each slot reach the Oxlet, as the target byte is all it stores.

#include <array>
#include <cstdint>

namespace oxlet::watch {

constexpr int kMaxWeeklyTarget = 1000;
constexpr int kMaxSessionsPerWeek = 7;

using WeekTargets = std::array<uint8_t, 4>;

// Percent of the weekly target for session k (1-based) of n sessions a week, for the
// sessions before the last (the last takes the remainder). 0 outside the table.
int SessionSharePercent(int session, int sessions);

// Standard programmes: the week's target in whole units, limited to 1000, split by the share
// table over `sessions` sessions (0..7; values outside are clamped).
WeekTargets SplitStandardWeek(int64_t units, int sessions);

// Custom (REZ) programmes: the week's schedule minutes, limited to 1000, split by the day
// shares of the schedule (percent, 0 = no session that day); session `remainderSession` takes
// what the rounded shares before it leave.
WeekTargets SplitScheduleWeek(int64_t minutes, int remainderSession, const std::array<uint8_t, 7>& dayShares);

} // namespace oxlet::watch
