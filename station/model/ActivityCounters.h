#pragma once
// Where an activity's points are counted in the programme.
//
// The per-activity counters (PWActWeekPoints_, PointsPerPWActivities_, ActWeekPoints_, stored in
// FITUnits) have one slot for each number 1 to 23. A standard activity code and a custom
// activity's identifier both count in the slot of that same number: the number an Oxlet reports
// with its trainings and a hand entry stores in its row. Downloads, hand entries, deletions and
// the status screen therefore meet in one slot, whatever list, order or filter a screen shows.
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

    // The points (tenths) of one activity of a training read from the Oxlet, in programme week
    // 1..12: the week's collected total (toCollected), the Oxlet's week total (toOxletPoints),
    // the activity's counters and its collected slot (activity - 1 for activities 2 to 13).
    // False, and nothing changed, without points, without an activity or outside weeks 1..12.
    static bool CreditDownload(TCardioTraindata& programme, int32_t activity, int32_t week, int32_t points,
                               bool toCollected, bool toOxletPoints);

    // A hand entry's points of one activity in programme week 1..12. RedeVev programmes count
    // them with the Oxlet's week total, Vantrel and REZ programmes in the collected total; both
    // in the week's collected slot and the activity's counter. Other programme kinds, other
    // weeks and zero points change nothing.
    static void CreditHandEntry(TCardioTraindata& programme, int32_t activity, int32_t week, int32_t points);
    // Takes back what CreditHandEntry credited for the same activity, week and points; a counter
    // that holds less is left at 0.
    static void TakeBackHandEntry(TCardioTraindata& programme, int32_t activity, int32_t week, int32_t points);

    // The activity's points in a week: all of them, and those read from the Oxlet. 0 for an
    // activity without a slot and for weeks outside 1..12.
    static int32_t WeekPoints(const TCardioTraindata& programme, int32_t activity, int32_t week);
    static int32_t OxletWeekPoints(const TCardioTraindata& programme, int32_t activity, int32_t week);
};

} // namespace oxlet
