#pragma once
// The programme counters a hand entry or its deletion changes, kept to put them back when the
// transaction that stores the change fails.

#include "model/CardioTraindata.h"

namespace oxlet {

struct HandEntryCounters {
    TCardioTraindata::WeekInts collectedFitUnits;
    IndexedArray<int32_t, 1, 12> collectedUnitsPerActivity;
    IndexedArray<uint16_t, 1, TCardioTraindata::kWeeks> pwPointsAchieved;
    TCardioTraindata::ActivityWeekInts actWeekPoints;

    static HandEntryCounters Take(const TCardioTraindata& t)
    {
        return {t.CollectedFitUnits_, t.CollectedUnitsPerActivity_, t.PWPointsAchieved_, t.ActWeekPoints_};
    }
    void Restore(TCardioTraindata& t) const
    {
        t.CollectedFitUnits_ = collectedFitUnits;
        t.CollectedUnitsPerActivity_ = collectedUnitsPerActivity;
        t.PWPointsAchieved_ = pwPointsAchieved;
        t.ActWeekPoints_ = actWeekPoints;
    }
};

} // namespace oxlet
