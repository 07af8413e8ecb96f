/*
 * Turns speeds into heart-rate zones per training activity, and moves the stored model in and out
 * of column VTL. A zone request takes one of two routes: percentages of the deflection speed,
 * scaled by coefficients from the data module's qActScores, or speeds from the activity's own
 * VO2Coeff row, queried on the spot. The first route fails until MakeHRScores has opened
 * qActScores for the member. The second reuses qExec and qExec1, closing whatever was open there.
 * Zone methods return false when the session, test or coefficients they need are absent; the
 * bounds passed in may then already be partly overwritten.
 */
#include "model/VantrelData.h"

#include "data/DataModule.h"
#include "data/DataSet.h"
#include "data/Rounding.h"
#include "data/StationLog.h"
#include "model/CardioTraindata.h"
#include "model/MemberAge.h"
#include "model/MemberSession.h"

#include <exception>

namespace oxlet {

namespace {

// A cycle test is made at a lower speed than running at the same effort.
constexpr long double kCycleSpeedFactor = 0.9L;
constexpr int32_t kZoneLowPercent = 70;
constexpr int32_t kZoneHighPercent = 90;

// A missing test counts as not a cycle test, so callers may pass null and get the speed
// unconverted.
bool IsCycleTest(const TCardioTestData* test)
{
    return test && test->TestMachine_ == TTestMachine::tmCycle;
}

Real6 ToReal6(long double value)
{
    return Real6::FromValue(value);
}

// Band 4 with bound "Min" names column V4Min.
QString SpeedColumn(long long band, const char* bound)
{
    return QStringLiteral("V%1%2").arg(band).arg(QLatin1String(bound));
}

} // namespace

// Keeps the low eight bits: 168 stays 168, while a value above 255 wraps instead of being capped.
uint8_t LowByte(long long value)
{
    return static_cast<uint8_t>(value & 0xFF);
}

// Adding 1 before truncating makes the bands start at 1: score 3.7 becomes 4.7 and gives band 4. A
// score of -0.5 gives 0, which the callers reject as out of range.
long long ScoreBand(long double score)
{
    return Truncate(score + 1.0L);
}

// The upper bound stays put: 140 to 148 becomes 136 to 148. A lower bound above the upper one
// gives a negative width and is pulled down the same way.
void WidenZone(uint8_t& hrMin, uint8_t hrMax)
{
    if (static_cast<int>(hrMax) - static_cast<int>(hrMin) < 12)
        hrMin = LowByte(static_cast<long long>(hrMax) - 12);
}

// Speed 10 at weight 80 gives (34.05 * 0.9 * 80 - 320) / 11.35 = 187.8, so 188 watts. The result
// is not clamped and turns negative for small loads.
int32_t SpeedToWatts(Real6 speed, Real6 weight)
{
    const long double s = speed.Value();
    const long double w = weight.Value();
    return static_cast<int32_t>(RoundHalfEven(((s * 2.98L + 4.25L) * 0.9L * w - 320.0L) / 11.35L));
}

// --- column VTL ------------------------------------------------------------------------------

bool TVantrelData::ReadFromCardioDB(TDbDataSet* tc)
{
    if (!tc)
        return false;
    try {
        DecodeVtlColumn(tc->FieldByName(QStringLiteral("VTL")).AsBytes(), *this);
        return true;
    } catch (const std::exception& e) {
        LogWarning(lcModel, QStringLiteral("heart-rate model not read: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

bool TVantrelData::SaveToCardioDB(TDbDataSet* tc) const
{
    if (!tc)
        return false;
    // A dataset that is only browsing is edited and posted here; one the caller is already editing
    // just gets the field set, and posting stays with the caller.
    const bool ownEdit = tc->State() == TDataSetState::Browse;
    try {
        // Encoding comes before Edit, so a failure in it leaves the dataset in its previous state.
        const QByteArray column = EncodeVtlColumn(*this);
        if (ownEdit)
            tc->Edit();
        tc->FieldByName(QStringLiteral("VTL")).SetAsBytes(column);
        if (ownEdit)
            tc->Post();
        return true;
    } catch (const std::exception& e) {
        // Cancels only an edit begun here; the caller's own pending changes are kept.
        if (ownEdit && tc->State() != TDataSetState::Browse)
            tc->Cancel();
        LogError(lcModel, QStringLiteral("heart-rate model not saved: %1").arg(QString::fromUtf8(e.what())));
        return false;
    }
}

// --- ages and percentages ------------------------------------------------------------------

uint8_t TVantrelData::AgeAtDate(TDateTime dt) const
{
    if (!session_)
        return 0;
    // Date value zero stands for "no date" and is replaced by the session's today.
    if (dt.Value() == 0.0)
        dt = session_->Today();
    return AgeInYears(dt - session_->BirthDate_);
}

// The score threshold rises with age: a score of 4.5 gives 55 percent at age 45 but 60 at age 55.
// Without a test the score counts as 0, which gives 60.
int32_t TVantrelData::AgeScorePercent() const
{
    if (!session_)
        return 60;
    const int age = session_->GetAgeOnDate(TDateTime());
    const long double score = session_->CardioTest_ ? session_->CardioTest_->CardioScore_.Value() : 0.0L;
    const long double threshold = age <= 49 ? 4.0L : age <= 64 ? 5.0L : 6.0L;
    return score < threshold ? 60 : 55;
}

// Requires a session. The query is left open because ZoneFromPercentOfDeflection looks up
// activities in its rows; call this again when the member or test changes. Without a test, the age
// is today's.
void TVantrelData::MakeHRScores()
{
    TdmData& dm = session_->DataModule();
    const TDateTime testDate = session_->CardioTest_ ? session_->CardioTest_->TestDate_ : TDateTime();
    TDbQuery& q = dm.qActScores;
    q.Close();
    q.SetSQL({QStringLiteral("Select  * FROM VO2Coeff"),
              QStringLiteral("Where Gender = :gender AND :age >= Agemin and :age <= Agemax ")});
    q.ParamByName(QStringLiteral("gender")).SetAsInteger(session_->Sex_);
    q.ParamByName(QStringLiteral("Age")).SetAsInteger(AgeAtDate(testDate));
    q.Open();
}

// --- speeds and heart rates ----------------------------------------------------------------

long double TVantrelData::DeflSpeed() const
{
    const long double x = DeflPoint_.X.Value();
    const TCardioTestData* test = session_ ? session_->CardioTest_.get() : nullptr;
    return IsCycleTest(test) ? x / kCycleSpeedFactor : x;
}

// Halves go to the even beat: B0 60, B1 9 and speed 10.5 give 154.5, so 154.
int32_t TVantrelData::GetHRFromRegrLine(Real6 x) const
{
    return static_cast<int32_t>(RoundHalfEven(Regr1_.B1.Value() * x.Value() + Regr1_.B0.Value()));
}

void TVantrelData::ZoneFromSpeed(Real6 v, int32_t prMin, int32_t prMax, uint8_t& hrMin, uint8_t& hrMax) const
{
    const long double speed = v.Value();
    const long double b0 = Regr1_.B0.Value();
    const long double b1 = Regr1_.B1.Value();
    // The percentage applies to the speed part only, B0 is added whole. With B0 60, B1 10, speed
    // 12 and 70 to 90 percent, the zone is 144 to 168.
    hrMin = LowByte(RoundHalfEven(speed * b1 * prMin / 100 + b0));
    hrMax = LowByte(RoundHalfEven(speed * b1 * prMax / 100 + b0));
    WidenZone(hrMin, hrMax);
}

// The zone between two percentages of the deflection speed, scaled for every activity but the
// first by the activity's share of that speed (SC columns, or the age rule for activity 13).
bool TVantrelData::ZoneFromPercentOfDeflection(int32_t IDActivity, int32_t prMin, int32_t prMax, bool cycleTest,
                                               Real6 score, uint8_t& hrMin, uint8_t& hrMax)
{
    if (!session_)
        return false;
    TDbQuery& scores = session_->DataModule().qActScores;
    if (!scores.Active() || IDActivity < 1 || IDActivity > 15)
        return false;
    Real6 v = DeflPoint_.X;
    if (cycleTest)
        v = ToReal6(v.Value() / kCycleSpeedFactor);
    // Activity 1 uses the deflection speed itself, so it needs neither a score band nor a
    // coefficient row.
    if (IDActivity == 1) {
        ZoneFromSpeed(v, prMin, prMax, hrMin, hrMax);
        return true;
    }
    const long long band = ScoreBand(score.Value());
    if (band < 1 || band > 13)
        return false;
    int32_t percent = 0;
    if (IDActivity == 13) {
        percent = AgeScorePercent();
    } else {
        if (!scores.Locate(QStringLiteral("Activity"), QVariant::fromValue(IDActivity)))
            return false;
        percent = scores.FieldByName(QStringLiteral("SC%1").arg(band)).AsInteger();
    }
    // The activity's share comes off first, the zone percentages then apply to what remains: speed
    // 12 at 60 percent is 7.2, and 70 to 90 percent of that with B0 60 and B1 10 gives 110 to 125.
    const Real6 scaled = ToReal6(v.Value() * percent / 100);
    ZoneFromSpeed(scaled, prMin, prMax, hrMin, hrMax);
    return true;
}

bool TVantrelData::GetHRZone(uint8_t& HRMin, uint8_t& HRMax, int32_t IDActivity)
{
    const TCardioTestData* base = session_ && session_->Train_ ? session_->Train_->cardioTestbase_.get() : nullptr;
    if (!base)
        return false;
    return ZoneFromPercentOfDeflection(IDActivity, kZoneLowPercent, kZoneHighPercent, IsCycleTest(base),
                                       base->CardioScore_, HRMin, HRMax);
}

// Takes the score and test machine from the session's current test, whereas GetHRZone takes them
// from the programme's base test.
bool TVantrelData::GetHRZonePercent(int32_t IDActivity, int32_t PrMin, int32_t Prmax, uint8_t& HRMin, uint8_t& HRmax)
{
    const TCardioTestData* test = session_ ? session_->CardioTest_.get() : nullptr;
    if (!test)
        return false;
    return ZoneFromPercentOfDeflection(IDActivity, PrMin, Prmax, IsCycleTest(test), test->CardioScore_, HRMin, HRmax);
}

// Steps shared by the two speed rules: the member's coefficient row of the activity, the score
// band, and the lower bound from its V<n>Min speed.
bool TVantrelData::SpeedRangeLowerBound(TDbQuery& q, int32_t activity, Real6 score, uint8_t& hrMin)
{
    const TDateTime testDate = session_->CardioTest_ ? session_->CardioTest_->TestDate_ : TDateTime();
    q.Close();
    q.SetSQL({QStringLiteral("Select * FROM VO2Coeff"),
              QStringLiteral("Where Gender = :gender AND :age >= Agemin and :age <= Agemax And activity =:activity")});
    q.ParamByName(QStringLiteral("gender")).SetAsInteger(session_->Sex_);
    q.ParamByName(QStringLiteral("Age")).SetAsInteger(session_->GetAgeOnDate(testDate));
    q.ParamByName(QStringLiteral("Activity")).SetAsInteger(activity);
    q.Open();
    const long long band = ScoreBand(score.Value());
    // The speed columns are used for bands 1 to 12 only, one fewer than the SC columns.
    if (band < 1 || band > 12 || q.IsEmpty())
        return false;
    const Real6 s1 = ToReal6(q.FieldByName(SpeedColumn(band, "Min")).AsFloat());
    // A zero speed means the table has no range for this band.
    if (s1.Value() == 0)
        return false;
    hrMin = LowByte(GetHRFromRegrLine(s1));
    return true;
}

bool TVantrelData::getHRZonefromSpeedRange(int32_t activity, Real6 score, uint8_t& hrMin, uint8_t& hrMax)
{
    if (!session_)
        return false;
    TDbQuery& q = session_->DataModule().qExec;
    if (!SpeedRangeLowerBound(q, activity, score, hrMin))
        return false;
    const Real6 s2 = ToReal6(q.FieldByName(SpeedColumn(ScoreBand(score.Value()), "Max")).AsFloat());
    if (s2.Value() == 0)
        return false;
    hrMax = LowByte(GetHRFromRegrLine(s2));
    WidenZone(hrMin, hrMax);
    q.Close();
    return true;
}

bool TVantrelData::getHRZonefromSpeedAndpercentRange(int32_t activity, int32_t percent, Real6 score, uint8_t& hrMin,
                                                     uint8_t& hrMax)
{
    if (!session_)
        return false;
    TDbQuery& q = session_->DataModule().qExec1;
    if (!SpeedRangeLowerBound(q, activity, score, hrMin))
        return false;
    Real6 s2 = DeflPoint_.X;
    // The conversion precedes the percentage: for activity 14 a cycle speed of 10.8 becomes 12,
    // and 85 percent of it is 10.2.
    if (IsCycleTest(session_->CardioTest_.get()) && activity == 14)
        s2 = ToReal6(s2.Value() / kCycleSpeedFactor);
    s2 = ToReal6(s2.Value() * percent / 100);
    if (s2.Value() == 0)
        return false;
    hrMax = LowByte(GetHRFromRegrLine(s2));
    WidenZone(hrMin, hrMax);
    q.Close();
    return true;
}

bool TVantrelData::GetHRZoneForActivity(int32_t idActivity, uint8_t& hrMin, uint8_t& HRMax)
{
    const TCardioTestData* base = session_ && session_->Train_ ? session_->Train_->cardioTestbase_.get() : nullptr;
    if (!base)
        return false;
    const Real6 score = base->CardioScore_;
    // Members below score 2 train every activity in the zone of the basic endurance activity.
    if (score.Value() < 2.0L)
        return getHRZonefromSpeedAndpercentRange(14, 85, score, hrMin, HRMax);
    switch (idActivity) {
    case 4:
    case 12:
        return getHRZonefromSpeedRange(idActivity, score, hrMin, HRMax);
    case 14:
        return getHRZonefromSpeedAndpercentRange(14, 85, score, hrMin, HRMax);
    case 13:
        // When the speed table gives no zone, activity 13 falls back to 50 to 90 percent of its
        // scaled deflection speed, which overwrites any lower bound the first attempt left.
        if (getHRZonefromSpeedAndpercentRange(13, 90, score, hrMin, HRMax))
            return true;
        return GetHRZonePercent(13, 50, 90, hrMin, HRMax);
    default:
        return GetHRZone(hrMin, HRMax, idActivity);
    }
}

} // namespace oxlet
