#pragma once
// Where an activity's points are counted in the programme.
//
// The per-activity counters (PWActWeekPoints_, PointsPerPWActivities_, ActWeekPoints_, stored in
// FITUnits) have one slot for each number 1 to 23. A standard activity code and a custom
// activity's identifier both count in the slot of that same number: the number an Oxlet reports
// with its trainings and a hand entry stores in its row. Downloads, hand entries, deletions (the
// credit rules of TrainingLedger) and the status screen therefore meet in one slot, whatever
// list, order or filter a screen shows.
// An activity numbered above 23 (the custom "Ergo - Mix" is 50) has no slot of its own: its
// points still count in the week totals.
//
// An Oxlet carries an activity in one byte, so only identifiers 1 to 255 can be loaded onto it.

#include "model/CardioTraindata.h"

#include <cstdint>

namespace oxlet {

class ActivityCounters {
public:
    static constexpr int32_t kNoSlot = 0;
    static constexpr int32_t kLargestOxletActivity = 255;

    // The slot of an activity in the per-activity counters (1..23), kNoSlot when it has none.
    static int32_t SlotOf(int32_t activity);
    // Whether the Oxlet can hold the activity: an identifier that fits its byte, never 0.
    static bool CarriedByOxlet(int32_t activity);

    // The activity's points in a week: all of them, and those read from the Oxlet. 0 for an
    // activity without a slot and for weeks outside 1..12.
    static int32_t WeekPoints(const TCardioTraindata& programme, int32_t activity, int32_t week);
    static int32_t OxletWeekPoints(const TCardioTraindata& programme, int32_t activity, int32_t week);
};

} // namespace oxlet
