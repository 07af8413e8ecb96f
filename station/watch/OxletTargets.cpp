/*
 * Splits a week's target into whole-number session slots and folds these into four bytes. Both
 * split functions cap the amount at 1000, fill slots numbered from 1 (slot 0 stays unused) and
 * give one session the remainder instead of a rounded share, then pass the slots to the same
 * packing step. They differ in where the percentages come from: a fixed table or the caller's day
 * shares.
 */
#include "watch/OxletTargets.h"

#include "data/Rounding.h"

#include <algorithm>

namespace oxlet::watch {

namespace {

// Rows: sessions per week 2..7; columns: sessions 1..6.
constexpr int kShares[6][6] = {
    {55, 0, 0, 0, 0, 0},    {35, 40, 0, 0, 0, 0},    {35, 15, 30, 0, 0, 0},
    {30, 15, 25, 10, 0, 0}, {25, 10, 15, 20, 20, 0}, {20, 10, 15, 15, 20, 10},
};

int64_t ShareOf(int64_t percent, int64_t amount)
{
    return RoundHalfEven(static_cast<long double>(percent * amount) / 100.0L);
}

// Slots 1..7 -> four target bytes: slot 4 collects slots 4 to 7.
WeekTargets Pack(const std::array<int64_t, 8>& slot)
{
    const int64_t fourth = slot[4] + slot[5] + slot[6] + slot[7];
    return {static_cast<uint8_t>(slot[1] & 0xFF), static_cast<uint8_t>(slot[2] & 0xFF),
            static_cast<uint8_t>(slot[3] & 0xFF), static_cast<uint8_t>(fourth & 0xFF)};
}

} // namespace

int SessionSharePercent(int session, int sessions)
{
    // The last session is refused too, since its share is not in the table; what passes gives row
    // and column indexes of 0 to 5.
    if (sessions < 2 || sessions > kMaxSessionsPerWeek || session < 1 || session >= sessions)
        return 0;
    return kShares[sessions - 2][session - 1];
}

WeekTargets SplitStandardWeek(int64_t units, int sessions)
{
    units = std::min<int64_t>(units, kMaxWeeklyTarget);
    // A stored value outside 0..7 would index past the seven slots.
    const int n = std::clamp(sessions, 0, kMaxSessionsPerWeek);
    std::array<int64_t, 8> slot{};
    int64_t sum = 0;
    for (int k = 1; k < n; ++k) {
        slot[static_cast<std::size_t>(k)] = ShareOf(SessionSharePercent(k, n), units);
        sum += slot[static_cast<std::size_t>(k)];
    }
    // The last session absorbs the rounding: 200 units over 3 sessions give 70, 80 and then 200 -
    // 150 = 50. With n = 0 all slots stay zero.
    if (n >= 1)
        slot[static_cast<std::size_t>(n)] = units - sum;
    return Pack(slot);
}

WeekTargets SplitScheduleWeek(int64_t minutes, int remainderSession, const std::array<uint8_t, 7>& dayShares)
{
    minutes = std::min<int64_t>(minutes, kMaxWeeklyTarget);
    std::array<int64_t, 8> slot{};
    int k = 1;
    int64_t sum = 0;
    for (uint8_t share : dayShares) {
        if (share == 0)
            continue;
        if (k == remainderSession) {
            slot[static_cast<std::size_t>(k)] = minutes - sum;
        } else {
            slot[static_cast<std::size_t>(k)] = ShareOf(share, minutes);
            sum += slot[static_cast<std::size_t>(k)];
        }
        // Rest days do not advance k, so remainderSession counts training days, not weekdays.
        ++k;
    }
    return Pack(slot);
}

} // namespace oxlet::watch
