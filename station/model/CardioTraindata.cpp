#include "model/CardioTraindata.h"

#include "model/MemberSession.h"

#include <algorithm>

namespace oxlet {

namespace {

} // namespace

std::unique_ptr<TCardioTraindata> TCardioTraindata::CreateData(MemberSession* session)
{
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
    if (moment < TrainBegdate_)
        return 1;
    const int64_t days = static_cast<int64_t>(moment - TrainBegdate_);
    return static_cast<int32_t>(days / 7 + 1);
}

int32_t TCardioTraindata::week() const
{
    const TDateTime today = session_ ? session_->Today() : TDateTime::Now().DateOnly();
    return WeekOf(today);
}

int32_t TCardioTraindata::weekOndate(TDateTime dt) const
{
    return WeekOf(dt);
}

int32_t TCardioTraindata::SheduleMinutes(int32_t w) const
{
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
        if (minutes == 0)
            return TColor::clWindowBackground();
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

bool TCardioTraindata::ToRewrite(int32_t iDev) const
{
    return iDev >= 1 && DevRewrites_.size() >= iDev && DevRewrites_.at(iDev - 1) == QLatin1Char('1');
}

void TCardioTraindata::ResetRewrite(int32_t iDev)
{
    if (iDev >= 1 && DevRewrites_.size() >= iDev)
        DevRewrites_[iDev - 1] = QLatin1Char('0');
}

void TCardioTraindata::GetCustomActivity(int32_t id, int32_t& hrMin, int32_t& hrMax,
                                         Real6& pointsPerMinute) const
{
    hrMin = 0;
    hrMax = 0;
    pointsPerMinute = Real6();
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
    for (const auto& weeks : ActWeekPoints_)
        week12 += weeks[12];
    if (CollectedFitUnits_[12] > week12)
        CollectedFitUnits_[12] = static_cast<int32_t>(week12);

    // Rows without six-minute values get them from the ten-minute values.
    for (int code = 1; code <= 15; ++code) {
        if (FITTUnitValue6_[code].Value() == 0 && FITTUnitValue_[code].Value() > 0)
            FITTUnitValue6_[code] = Real6::FromValue(0.6L * FITTUnitValue_[code].Value());
    }
}

} // namespace oxlet
