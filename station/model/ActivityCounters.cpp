#include "model/ActivityCounters.h"

#include <algorithm>

namespace oxlet {

namespace {

constexpr int32_t kLargestUint16 = 0xFFFF;

// value - amount, and 0 where that would go below 0.
int32_t Reduced(int32_t value, int32_t amount)
{
    const int64_t rest = static_cast<int64_t>(value) - amount;
    return rest < 0 ? 0 : static_cast<int32_t>(rest);
}

bool CountedWeek(int32_t week)
{
    return TCardioTraindata::WeekInts::Contains(week);
}

} // namespace

int32_t ActivityCounters::SlotOf(int32_t activity)
{
    return TCardioTraindata::ActivityWeekInts::Contains(activity) ? activity : kNoSlot;
}

bool ActivityCounters::CarriedByOxlet(int32_t activity)
{
    return activity >= 1 && activity <= kLargestOxletActivity;
}

bool ActivityCounters::CreditDownload(TCardioTraindata& p, int32_t activity, int32_t week, int32_t points,
                                      bool toCollected, bool toOxletPoints)
{
    if (points == 0 || activity <= 0 || !CountedWeek(week))
        return false;
    if (toOxletPoints)
        p.PWPointsAchieved_[week] = static_cast<uint16_t>(p.PWPointsAchieved_[week] + points);
    if (toCollected)
        p.CollectedFitUnits_[week] += points;
    const int32_t slot = SlotOf(activity);
    if (slot == kNoSlot)
        return true;
    p.PWActWeekPoints_[slot][week] += points;
    p.PointsPerPWActivities_[slot] = static_cast<uint16_t>(p.PointsPerPWActivities_[slot] + points);
    if (slot - 1 >= 1 && slot - 1 <= 12)
        p.CollectedUnitsPerActivity_[slot - 1] += points;
    p.ActWeekPoints_[slot][week] += points;
    return true;
}

void ActivityCounters::CreditHandEntry(TCardioTraindata& p, int32_t activity, int32_t week, int32_t points)
{
    if (points == 0 || activity <= 0 || !CountedWeek(week))
        return;
    if (p.IsInRedeVevTraining()) {
        p.PWPointsAchieved_[week] =
            static_cast<uint16_t>(std::min<int32_t>(kLargestUint16, p.PWPointsAchieved_[week] + points));
    } else if (p.ISVantrelTraining() || p.ISTMVTraining()) {
        p.CollectedFitUnits_[week] += points;
    } else {
        return;
    }
    p.CollectedUnitsPerActivity_[week] += points;
    if (const int32_t slot = SlotOf(activity); slot != kNoSlot)
        p.ActWeekPoints_[slot][week] += points;
}

void ActivityCounters::TakeBackHandEntry(TCardioTraindata& p, int32_t activity, int32_t week, int32_t points)
{
    if (points <= 0 || activity <= 0 || !CountedWeek(week))
        return;
    if (p.IsInRedeVevTraining())
        p.PWPointsAchieved_[week] = static_cast<uint16_t>(Reduced(p.PWPointsAchieved_[week], points));
    else if (p.ISVantrelTraining() || p.ISTMVTraining())
        p.CollectedFitUnits_[week] = Reduced(p.CollectedFitUnits_[week], points);
    else
        return;
    p.CollectedUnitsPerActivity_[week] = Reduced(p.CollectedUnitsPerActivity_[week], points);
    if (const int32_t slot = SlotOf(activity); slot != kNoSlot)
        p.ActWeekPoints_[slot][week] = Reduced(p.ActWeekPoints_[slot][week], points);
}

int32_t ActivityCounters::WeekPoints(const TCardioTraindata& p, int32_t activity, int32_t week)
{
    const int32_t slot = SlotOf(activity);
    return slot != kNoSlot && CountedWeek(week) ? p.ActWeekPoints_[slot][week] : 0;
}

int32_t ActivityCounters::OxletWeekPoints(const TCardioTraindata& p, int32_t activity, int32_t week)
{
    const int32_t slot = SlotOf(activity);
    return slot != kNoSlot && CountedWeek(week) ? p.PWActWeekPoints_[slot][week] : 0;
}

} // namespace oxlet
