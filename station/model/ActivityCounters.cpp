/*
 * Looks up an activity's weekly points in the programme, passing activity and week through range
 * checks first so that neither can index outside the counter arrays.
 */
#include "model/ActivityCounters.h"

namespace oxlet {

namespace {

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
    // Wider than the slot range: 50 passes here, though SlotOf answers kNoSlot for it.
    return activity >= 1 && activity <= kLargestOxletActivity;
}

int32_t ActivityCounters::WeekPoints(const TCardioTraindata& p, int32_t activity, int32_t week)
{
    const int32_t slot = SlotOf(activity);
    return slot != kNoSlot && CountedWeek(week) ? p.ActWeekPoints_[slot][week] : 0;
}

int32_t ActivityCounters::OxletWeekPoints(const TCardioTraindata& p, int32_t activity, int32_t week)
{
    const int32_t slot = SlotOf(activity);
    // Activity 23 in week 12 reads its counter; activity 24 or week 13 gives 0 with no array
    // access.
    return slot != kNoSlot && CountedWeek(week) ? p.PWActWeekPoints_[slot][week] : 0;
}

} // namespace oxlet
