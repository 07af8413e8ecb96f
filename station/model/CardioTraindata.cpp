/*
 * Answers questions about a training programme held in memory and keeps its point counters
 * consistent. Week numbers come from the start date and from today, which the session supplies
 * when there is one. Progress colours compare a week's collected tenths of a unit with its target
 * or scheduled minutes. Counters takes a snapshot of the counter fields, and its merge adds this
 * record's changes to what the row holds by then. The load rules work on values already decoded,
 * so they have to run after the columns are read.
 */
#include "model/CardioTraindata.h"

#include "model/MemberSession.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <type_traits>

namespace oxlet {

namespace {

} // namespace

std::unique_ptr<TCardioTraindata> TCardioTraindata::CreateData(MemberSession* session)
{
    // The constructor is private, so std::make_unique could not call it.
    std::unique_ptr<TCardioTraindata> p(new TCardioTraindata(session));
    p->weekdays_ = QStringLiteral("0000000");
    p->cardioTestbase_ = TCardioTestData::CreateTest(session ? session->Today() : TDateTime::Now().DateOnly());
    p->Vtrelbase_ = std::make_unique<TVantrelData>(session);
    return p;
}

// --- programme kinds ---------------------------------------------------------------------------

bool TCardioTraindata::ISVantrelTraining() const
{
    return ProgramGroupType_ == 0;
}

bool TCardioTraindata::IsInRedeVevTraining() const
{
    // TrainType_ alone separates this kind from the TMV one, so the two never hold together. A
    // group 1 programme with another ProgramType_ is neither, and its progress is measured against
    // FITTUnits_.
    return ProgramGroupType_ == 1 && (ProgramType_ == 2 || ProgramType_ == 3) && TrainType_ == 0;
}

bool TCardioTraindata::ISTMVTraining() const
{
    return ProgramGroupType_ == 1 && (ProgramType_ == 2 || ProgramType_ == 3) && TrainType_ == 1;
}

FitUnitsLayout TCardioTraindata::Layout() const
{
    return FitUnitsLayoutFor(byMoreActivities_);
}

// --- weeks and progress ------------------------------------------------------------------------

int32_t TCardioTraindata::WeekOf(TDateTime moment) const
{
    // Widened to 64 bits before subtracting, so that distant dates cannot overflow. Days 0 to 6
    // after the start give week 1 and day 7 gives week 2; earlier dates count as week 1. There is
    // no upper limit, so callers must check the range before indexing an array.
    const int64_t days = int64_t{moment.Days()} - TrainBegdate_.Days();
    if (days < 0)
        return 1;
    return static_cast<int32_t>(days / 7 + 1);
}

int32_t TCardioTraindata::week() const
{
    return WeekOf(Today());
}

bool TCardioTraindata::HasEnded(TDateTime day) const
{
    // A missing end date reads as 0 (30 Dec 1899), a day no programme ends on.
    if (TrainEndDate_.Value() == 0)
        return false;
    // The end date itself still belongs to the programme; it has ended from the following day.
    return day.Days() > TrainEndDate_.Days();
}

bool TCardioTraindata::HasEnded() const
{
    return HasEnded(Today());
}

TDateTime TCardioTraindata::Today() const
{
    return session_ ? session_->Today() : TDateTime::Now().DateOnly();
}

int32_t TCardioTraindata::weekOndate(TDateTime dt) const
{
    return WeekOf(dt);
}

int32_t TCardioTraindata::SheduleMinutes(int32_t w) const
{
    // The schedule spans 24 weeks, while the point counters stop at 12.
    if (!WeeksShedule_.Contains(w))
        return 0;
    return WeeksShedule_[w].ScheduleMinutes();
}

TColor TCardioTraindata::getprogressColor(int32_t w) const
{
    if (!WeekInts::Contains(w))
        return TColor::clWindowBackground();
    long double ratio = 0;
    if (IsCustomTraining()) {
        // Custom programmes compare units against scheduled minutes; RedeVev counts half.
        int32_t minutes = SheduleMinutes(w);
        if (IsInRedeVevTraining())
            minutes /= 2;
        // Tested after the halving, because one scheduled minute halves to 0 in integer division
        // and would become the divisor below.
        if (minutes == 0)
            return TColor::clWindowBackground();
        // The points are tenths of a unit, hence the division by 10: 600 collected over 60 minutes
        // gives 1.0. The cast comes first so that neither division drops the fraction.
        ratio = static_cast<long double>(PWPointsAchieved_[w] + CollectedFitUnits_[w]) / minutes / 10;
    } else {
        const int32_t target = FITTUnits_[w];
        if (target == 0)
            return TColor::clWindowBackground();
        ratio = static_cast<long double>(CollectedFitUnits_[w]) / target / 10;
    }
    // The ratio passes through the 6-byte real before it meets the thresholds, so exactly 70 %
    // lands just below 0.7 and still shows as behind.
    const long double r = RoundToReal6(ratio);
    // The bands are checked upwards and each excludes its upper limit. With a target of 50 units,
    // 300 collected tenths give 0.6 and the first colour, 450 give 0.9, 600 give 1.2, and 700 give
    // 1.4 and the last colour.
    if (r < 0.7L)
        return TColor::Rgb(255, 191, 191);
    if (r < 0.95L)
        return TColor::Rgb(255, 196, 136);
    if (r < 1.3L)
        return TColor::Rgb(192, 220, 192);
    return TColor::Rgb(115, 230, 0);
}

// --- counters, flags, custom activities --------------------------------------------------------

void TCardioTraindata::ResetCollected()
{
    // StoredCounters_ stays as it is, so a later merge sees the reset as a decrease. With 50 read
    // and 70 now in the row, the result is 70 + 0 - 50 = 20, which keeps what another writer
    // added.
    CollectedFitUnits_.Fill(0);
    CollectedUnitsPerActivity_.Fill(0);
    TimeRunning_.Fill(0);
    WeeklyKcals_.fill(0);
    PWPointsAchieved_.Fill(0);
    for (auto& weeks : PWActWeekPoints_)
        weeks.Fill(0);
    PointsPerPWActivities_.Fill(0);
    for (auto& weeks : ActWeekPoints_)
        weeks.Fill(0);
    Calories_.Fill(0);
    TimeInZone_.Fill(0);
    cardFL_ = 1;
}

// --- counters and their merge with the stored row ---------------------------------------------

TCardioTraindata::Counters TCardioTraindata::Counters::Of(const TCardioTraindata& p)
{
    // The values are matched by position and must follow the declaration order in Counters.
    // Several members share a type, so a swapped pair would still compile and mix up two counters.
    return {p.CollectedFitUnits_, p.CollectedUnitsPerActivity_, p.TimeRunning_,   p.WeeklyKcals_, p.PWPointsAchieved_,
            p.PWActWeekPoints_,   p.PointsPerPWActivities_,     p.ActWeekPoints_, p.Calories_,    p.TimeInZone_};
}

void TCardioTraindata::Counters::ApplyTo(TCardioTraindata& p) const
{
    p.CollectedFitUnits_ = CollectedFitUnits;
    p.CollectedUnitsPerActivity_ = CollectedUnitsPerActivity;
    p.TimeRunning_ = TimeRunning;
    p.WeeklyKcals_ = WeeklyKcals;
    p.PWPointsAchieved_ = PWPointsAchieved;
    p.PWActWeekPoints_ = PWActWeekPoints;
    p.PointsPerPWActivities_ = PointsPerPWActivities;
    p.ActWeekPoints_ = ActWeekPoints;
    p.Calories_ = Calories;
    p.TimeInZone_ = TimeInZone;
}

namespace {

// Adds this record's own change to the row's value: stored 120, base 100 and mine 130 give 150.
// The sum is formed in 64 bits and then limited to the 32-bit range.
int32_t MergeValue(int32_t stored, int32_t base, int32_t mine)
{
    const int64_t v = static_cast<int64_t>(stored) + mine - base;
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// Wraps modulo 65536 instead of clamping: stored 65530, base 10 and mine 20 give 4.
uint16_t MergeValue(uint16_t stored, uint16_t base, uint16_t mine)
{
    return static_cast<uint16_t>(stored + mine - base);
}

template <typename T, int First, int Last>
void MergeArray(IndexedArray<T, First, Last>& out, const IndexedArray<T, First, Last>& stored,
                const IndexedArray<T, First, Last>& base, const IndexedArray<T, First, Last>& mine)
{
    for (int i = First; i <= Last; ++i) {
        // Nested arrays recurse until the elements are integers, where the element type picks the
        // clamping or the wrapping overload.
        if constexpr (std::is_integral_v<T>)
            out[i] = MergeValue(stored[i], base[i], mine[i]);
        else
            MergeArray(out[i], stored[i], base[i], mine[i]);
    }
}

} // namespace

TCardioTraindata::Counters TCardioTraindata::Counters::Merge(const Counters& stored, const Counters& base,
                                                             const Counters& mine)
{
    // Starts at zero, so a counter added to the struct but not merged below would come out as 0.
    Counters out;
    MergeArray(out.CollectedFitUnits, stored.CollectedFitUnits, base.CollectedFitUnits, mine.CollectedFitUnits);
    MergeArray(out.CollectedUnitsPerActivity, stored.CollectedUnitsPerActivity, base.CollectedUnitsPerActivity,
               mine.CollectedUnitsPerActivity);
    MergeArray(out.TimeRunning, stored.TimeRunning, base.TimeRunning, mine.TimeRunning);
    // Six bytes a week whose meaning the station does not know: no arithmetic on them.
    out.WeeklyKcals = mine.WeeklyKcals != base.WeeklyKcals ? mine.WeeklyKcals : stored.WeeklyKcals;
    MergeArray(out.PWPointsAchieved, stored.PWPointsAchieved, base.PWPointsAchieved, mine.PWPointsAchieved);
    MergeArray(out.PWActWeekPoints, stored.PWActWeekPoints, base.PWActWeekPoints, mine.PWActWeekPoints);
    MergeArray(out.PointsPerPWActivities, stored.PointsPerPWActivities, base.PointsPerPWActivities,
               mine.PointsPerPWActivities);
    MergeArray(out.ActWeekPoints, stored.ActWeekPoints, base.ActWeekPoints, mine.ActWeekPoints);
    MergeArray(out.Calories, stored.Calories, base.Calories, mine.Calories);
    MergeArray(out.TimeInZone, stored.TimeInZone, base.TimeInZone, mine.TimeInZone);
    return out;
}

bool TCardioTraindata::ToRewrite(int32_t iDev) const
{
    // Device numbers start at 1 and string positions at 0: with "01", device 2 is marked and
    // device 1 is not. A device beyond the end of the string counts as not marked.
    return iDev >= 1 && DevRewrites_.size() >= iDev && DevRewrites_.at(iDev - 1) == QLatin1Char('1');
}

void TCardioTraindata::ResetRewrite(int32_t iDev)
{
    if (iDev >= 1 && DevRewrites_.size() >= iDev)
        DevRewrites_[iDev - 1] = QLatin1Char('0');
}

void TCardioTraindata::GetCustomActivity(int32_t id, int32_t& hrMin, int32_t& hrMax, Real6& pointsPerMinute) const
{
    hrMin = 0;
    hrMax = 0;
    pointsPerMinute = Real6();
    // Searches the first 23 of the 31 records, and the first match wins. An id that is not found
    // leaves the zeros set above.
    for (int i = 1; i <= kSearchedCustomActivities; ++i) {
        const TCustomActDetail& a = CustomActTraining_[i];
        if (a.ActivityID == id) {
            hrMin = a.HRMin;
            hrMax = a.HRMax;
            pointsPerMinute = a.PointsPerMinute;
            return;
        }
    }
}

void TCardioTraindata::ApplyLoadRules()
{
    // Week 12 collects everything after the programme's end too; it never shows more than the
    // activities of that week add up to.
    int64_t week12 = 0;
    // Summed in 64 bits, since 23 activity counters of 32 bits could overflow a smaller total. If
    // they add up to 300, a collected 340 is cut to 300, while 280 stays.
    for (const auto& weeks : ActWeekPoints_)
        week12 += weeks[12];
    if (CollectedFitUnits_[12] > week12)
        CollectedFitUnits_[12] = static_cast<int32_t>(week12);

    // Rows without six-minute values get them from the ten-minute values.
    for (int code = 1; code <= 15; ++code) {
        // Fills only an empty value, so stored six-minute values are kept and a second run changes
        // nothing. A ten-minute value of 2.5 gives 1.5. Codes 16 and 17 are left as read.
        if (FITTUnitValue6_[code].Value() == 0 && FITTUnitValue_[code].Value() > 0)
            FITTUnitValue6_[code] = Real6::FromValue(0.6L * FITTUnitValue_[code].Value());
    }
}

} // namespace oxlet
