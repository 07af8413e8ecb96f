/*
 * Fills the database with four demo members, each with a cardio test, a programme and past
 * trainings, all dated relative to one fixed demo day. WriteDemoData drives everything inside one
 * transaction: it clears the old demo rows, writes the coefficient table, then builds each member
 * from a pair of plan records. The order follows the keys: the test row gives the id the programme
 * needs, and the stored programme gives the id its trainings carry. Writing the trainings also
 * raises counters in the programme object, so the programme is saved a second time. Any failure
 * throws and rolls the whole run back.
 */
#include "demo/DemoData.h"

#include "data/DataModule.h"
#include "data/DataSet.h"
#include "data/Rounding.h"
#include "model/TrainingLedger.h"
#include "model/CardioTestColumns.h"
#include "model/CardioTraindata.h"
#include "model/MemberSession.h"

#include <array>
#include <cmath>
#include <stdexcept>

namespace oxlet::demo {

namespace {

// Input for BuildTest and BuildModel, which must get the same plan so that the recorded curve and
// the fitted model agree.
struct TestPlan {
    int32_t testNumber;
    TDateTime made;
    TTestMachine machine;
    double score;
    double weight;
    double deflSpeed;
    uint8_t deflHR;
    // Heart rate as a line over speed, b0 + b1 * speed. It should pass through the deflection
    // point: 63 + 9.0 * 12.0 = 171 in the first plan. Keep this when changing deflSpeed or deflHR.
    double b0, b1;
    // Must be well above 30, since the last 30 samples are the cool-down and the climb is divided
    // by the number of samples before it.
    int samples;
    bool edited; // carries a first-recorded curve
};

// Describes one member's programme. The record at index i in WriteDemoData belongs to the test
// plan at the same index.
struct ProgrammePlan {
    int32_t member;
    ProgrammeKind kind;
    TDateTime start;
    int32_t weeks;
    uint8_t marker;
    // At least the first two must have a point value, because WriteHistory credits trainings to
    // them.
    std::array<uint8_t, 3> activities;
    int32_t sessions;
    int32_t firstTarget; // weekly target of week 1 in whole units, rising by 5 a week
    int32_t location;
};

// Both ends of a band are inclusive, and the band index also selects the entry in kAgeSpeedFactor,
// so the two arrays must keep the same length and order.
constexpr std::array<std::pair<int, int>, 5> kAgeBands{{{0, 29}, {30, 39}, {40, 49}, {50, 59}, {60, 120}}};
constexpr std::array<double, 5> kAgeSpeedFactor{1.0, 0.98, 0.95, 0.91, 0.86};
// Share of the deflection speed per activity 1..15 in the middle score band.
constexpr std::array<int, 16> kActivityPercent{0, 100, 88, 80, 95, 85, 75, 80, 70, 78, 72, 82, 90, 92, 85, 76};

// Only prepares the statement; the caller binds the parameters and calls ExecSQL. The returned
// query is the data module's shared qExec, so the next Exec replaces its text: finish with one
// statement, including reading its new key, before preparing another.
TDbQuery& Exec(TdmData& dm, std::initializer_list<QString> sql)
{
    TDbQuery& q = dm.qExec;
    q.Close();
    q.SetSQL(sql);
    return q;
}

int32_t InsertedId(TDbQuery& q)
{
    // A null key is refused here, because toInt would turn it into 0 and later rows would then
    // refer to a test or programme that does not exist.
    const QVariant id = q.LastInsertId();
    if (id.isNull())
        throw std::runtime_error("the server gave no key for the new row");
    return id.toInt();
}

Real6 R6(long double v)
{
    return Real6::FromValue(v);
}

// Builds a complete test in memory without touching the database; ID_ is filled in later by
// WriteCardioTest.
std::unique_ptr<TCardioTestData> BuildTest(const TestPlan& plan)
{
    auto t = TCardioTestData::CreateTest(plan.made);
    t->TestNumber_ = plan.testNumber;
    t->TestMachine_ = plan.machine;
    t->TestStatus_ = TTestStatus::tsTraining;
    t->TestStart_ = 3;
    t->Coach_ = QStringLiteral("Anja Visser");
    t->CoachPrepared_ = t->Coach_;
    t->CoachMade_ = QStringLiteral("Ruben Claes");
    t->CoachAnalyzed_ = t->Coach_;
    // Dates count in days, so fractions are times of day: prepared three days earlier at 09:36
    // (0.4), made at 18:00 (0.75), analysed the next day shortly after 10:00 (0.42).
    t->CoachPreparedAt_ = plan.made - 3 + 0.4;
    t->CoachMadeAt_ = plan.made + 0.75;
    t->CoachAnalyzedAt_ = plan.made + 1 + 0.42;
    t->TestDate_ = t->CoachMadeAt_;
    t->WeightOnTestDate_ = R6(plan.weight);
    t->CardioScore_ = R6(plan.score);
    t->Notes_ = QStringLiteral("Demo test: steady effort, good cooperation.");
    t->machineNr_ = plan.machine == TTestMachine::tmField ? 0 : 2;
    t->beltNo_ = 7;
    t->beltSerialNo_ = 480112;
    t->BrandCycle_ = plan.machine == TTestMachine::tmCycle ? 3 : -1;
    t->CycleVerNo_ = plan.machine == TTestMachine::tmCycle ? QStringLiteral("2.14") : QString();
    t->CycleSerno_ = plan.machine == TTestMachine::tmCycle ? QStringLiteral("ERG-55120") : QString();
    t->Actlevel_ = 3;
    t->Sportsactlevel_ = 2;
    t->avertraining_ = 2;
    t->mainActivity_ = 1;
    t->TestSituation_ = 1;
    t->profcat_ = 2;
    t->mainParameter_ = 1;
    if (plan.machine == TTestMachine::tmField) {
        t->Lap_ = 400;
        t->Protocol_ = 1;
        t->Surface_ = 1;
        t->LocDescr_ = QStringLiteral("Athletics track, lane 2");
        t->temperature_ = 14;
        t->wethercond1_ = 1;
    } else {
        t->Protocol_ = 2;
    }

    // A ramp test: the heart rate climbs from rest to above the deflection point, the speed
    // (pedal rate on a cycle, tenths of km/h on a treadmill) with it; a cool-down at the end.
    const int n = plan.samples;
    const int coolDown = n - 30;
    t->SamplesInterval_ = 5;
    t->DataBeg_ = 12;
    t->CoolDownBeg_ = static_cast<uint16_t>(coolDown);
    t->PowerChange_ = 25;
    t->LowerRPM_ = 75;
    t->HigherRPM_ = 85;
    for (int i = 0; i < n; ++i) {
        // f is the effort from 0 to 1. With 260 samples the cool-down starts at 230: f climbs up
        // to that sample, is 1.0 there, then falls by 1/45 per sample and ends near 0.36, so the
        // heart rate does not return to rest.
        const double f = i < coolDown ? static_cast<double>(i) / coolDown : 1.0 - (i - coolDown) / 45.0;
        // For a deflection rate of 171 this runs from 72 up to 185 and ends at 112. All values
        // must fit a byte, which limits deflHR to 241.
        t->HRData_[i] = static_cast<uint8_t>(72 + (plan.deflHR + 14 - 72) * f);
        t->RPM_[i] = static_cast<uint8_t>(plan.machine == TTestMachine::tmCycle ? 78 + 14 * f : 60 + 100 * f);
    }
    t->HRData_[1] = 9; // belt not settled yet: not a valid sample
    t->HRData_[2] = 12;
    // Two fewer than the stored samples, matching the two unsettled readings just written at
    // positions 1 and 2.
    t->Count_ = static_cast<uint16_t>(n - 2);
    t->StoredSamples_ = static_cast<uint16_t>(n);
    t->LastInterval_ = static_cast<uint8_t>(coolDown / 30);
    // Only machines with an interval part get interval marks; with 260 samples there are 230 / 30
    // = 7 of them.
    if (HasIntervalPart(static_cast<int>(plan.machine))) {
        t->IntervalCount_ = static_cast<uint8_t>(coolDown / 30);
        for (int i = 0; i < t->IntervalCount_; ++i) {
            // Marks start at the first data sample, 12, and follow every 30 samples: 12, 42, 72
            // and so on. The original of the third is 75 instead of 72, so that one mark looks
            // moved by hand.
            t->TimeIntervals_[i] = static_cast<uint16_t>(12 + 30 * i);
            t->OrigTimeIntervals_[i] = static_cast<uint16_t>(12 + 30 * i + (i == 2 ? 3 : 0));
        }
    }
    // The marker also makes WriteCardioTest store an edit time. The curve is copied first and the
    // spike set afterwards, so that it exists only in the original and the edited curve stays
    // smooth.
    if (plan.edited) {
        t->isOrigHR_ = TCardioTestData::kOrigHRMarker;
        for (int i = 0; i < n; ++i)
            t->OrigHRData_[i] = t->HRData_[i];
        t->OrigHRData_[40] = 231; // a spike the coach removed
        t->EditHRUser_ = 12;
    }
    return t;
}

TVantrelData BuildModel(const TestPlan& plan)
{
    TVantrelData m;
    m.DeflPoint_ = {R6(plan.deflSpeed), plan.deflHR};
    // The point at 85 percent of the deflection speed lies on the same line: for 12.0 that is
    // speed 10.2 and 63 + 91.8 = 154.8, cut to 154.
    m.DeflPoint05_ = {R6(plan.deflSpeed * 0.85), static_cast<uint8_t>(plan.b0 + plan.b1 * plan.deflSpeed * 0.85)};
    m.MaxPoint_ = {R6(plan.deflSpeed + 2.5), static_cast<uint8_t>(plan.deflHR + 16)};
    m.Regr1_ = {R6(plan.b0), R6(plan.b1), R6(0.985)};
    m.Regr2_ = {R6(plan.b0 + 40), R6(plan.b1 * 0.45), R6(0.91)};
    m.Regr_ = R6(0.97);
    m.TrainType_ = TTrainType::Cond_Train;
    m.Count_ = 20;
    for (int i = 0; i < m.Count_; ++i) {
        // Twenty points from 50 to 126 percent of the deflection speed in steps of 4 percent: 6.0
        // to 15.12 for a speed of 12.0.
        const double speed = plan.deflSpeed * (0.5 + 0.04 * i);
        auto& point = m.VTL_[i];
        // A curve point starts with the six bytes of the speed, followed by the heart rate in byte
        // 6 and the point's index in byte 7.
        R6(speed).WriteTo(point.data());
        point[6] = static_cast<uint8_t>(plan.b0 + plan.b1 * speed);
        point[7] = static_cast<uint8_t>(i);
    }
    return m;
}

// Weekly schedule of a custom programme: three or four sessions, a little more time each month.
void FillShedule(TCardioTraindata& p)
{
    // Schedule records are 1-based and limited in number, so a longer programme is cut to the
    // records there are.
    const int records = std::min(p.weeks_, TCardioTraindata::kSheduleWeeks);
    for (int w = 1; w <= records; ++w) {
        TWeekShedule& s = p.WeeksShedule_[w];
        // Fifteen minutes more every four weeks: 150 in weeks 1 to 4, 165 in weeks 5 to 8, 180
        // from week 9. Hours and minutes are stored apart, so 165 becomes 2 and 45.
        const int minutes = 150 + 15 * ((w - 1) / 4);
        s.Hours = static_cast<uint8_t>(minutes / 60);
        s.Minutes = static_cast<uint8_t>(minutes % 60);
        // The day percentages must add up to 100, and as many days are non-zero as there are
        // sessions: 35 + 40 + 25 for three, 30 + 20 + 30 + 20 for four.
        if (w % 2) {
            s.RemainderSession = 3;
            s.DayPercent = {35, 0, 40, 0, 0, 25, 0};
        } else {
            s.RemainderSession = 4;
            s.DayPercent = {30, 0, 20, 0, 30, 0, 20};
        }
    }
}

// The location's custom activities with their zones and points per minute.
void FillCustomActivities(TCardioTraindata& p)
{
    struct Act {
        uint8_t id, hrMin, hrMax;
        double pointsPerMinute;
    };
    // Must contain the activities the custom programme plans name (2, 20, 21 and 22), because
    // WriteHistory asks the programme for their points per minute.
    const Act acts[] = {{1, 128, 150, 1.2},  {2, 122, 144, 1.0},  {20, 125, 147, 1.1},
                        {21, 130, 152, 1.2}, {22, 110, 135, 0.8}, {50, 120, 145, 1.0}};
    // Records count from 1; entry 0 is not written.
    int record = 1;
    for (const Act& a : acts) {
        TCustomActDetail& d = p.CustomActTraining_[record++];
        d.ActivityID = a.id;
        d.HRMin = a.hrMin;
        d.HRMax = a.hrMax;
        d.PointsPerMinute = R6(a.pointsPerMinute);
    }
}

void FillValues(TCardioTraindata& p, const ProgrammePlan& plan)
{
    // Units per ten minutes of activities 1..15: endurance activities earn most.
    constexpr std::array<double, 16> perTen{0,   1.5, 1.3, 1.0, 1.4, 1.2, 0.9, 1.0,
                                            0.8, 1.1, 0.9, 1.0, 1.3, 1.4, 1.5, 1.0};
    // The marker decides how many activity codes get a value: 15, 14 or 11. Codes and array
    // positions are the same, so position 0 stays unused.
    const int codes = plan.marker == TCardioTraindata::kMarkerZ   ? 15
                      : plan.marker == TCardioTraindata::kMarkerU ? 14
                                                                  : 11;
    for (int c = 1; c <= codes; ++c) {
        p.FITTUnitValue_[c] = R6(perTen[c]);
        // The second value set, at 60 percent of the first, is filled for these two markers only.
        if (plan.marker == TCardioTraindata::kMarkerU || plan.marker == TCardioTraindata::kMarkerZ)
            p.FITTUnitValue6_[c] = R6(perTen[c] * 0.6);
    }
    // Custom programmes take their weekly targets from the schedule instead.
    for (int w = 1; w <= TCardioTraindata::kWeeks; ++w)
        p.FITTUnits_[w] = plan.firstTarget > 0 ? plan.firstTarget + 5 * (w - 1) : 0;
}

// Two trainings in every week before the demo day's week, stored and credited.
void WriteHistory(TdmData& dm, int32_t member, int32_t serial, TCardioTraindata& p, int32_t weekOnDemoDay)
{
    // Needs a programme that already has its ID_, because each training row stores it. Besides the
    // rows it changes the counters in p, which the caller must save afterwards.
    const bool custom = p.IsCustomTraining();
    int training = 0;
    // The demo day's own week stays empty, and no history is written past week 12. A programme in
    // its first week gets none.
    for (int w = 1; w < weekOnDemoDay && w <= 12; ++w) {
        for (int k = 0; k < 2; ++k) {
            const uint8_t code = p.PWActivities_[k];
            // The first training is on the week's second day at 18:30, the second on its fifth day
            // at 19:30.
            const TDateTime start = p.TrainBegdate_ + (w - 1) * 7 + (k == 0 ? 1 : 4) + (18.5 + k) / 24.0;
            const int minutes = 40 + 5 * ((w + k) % 4);
            int32_t units = 0;
            if (custom) {
                int32_t hrMin = 0, hrMax = 0;
                Real6 ppm;
                p.GetCustomActivity(code, hrMin, hrMax, ppm);
                // Points per minute times 10 gives tenths: 1.1 over 45 minutes is 495, meaning
                // 49.5 points.
                units = static_cast<int32_t>(RoundHalfEven(ppm.Value() * 10 * minutes));
            } else {
                // This value is per ten minutes, so multiplying by plain minutes already gives
                // tenths: 1.5 over 45 minutes is 67.5, rounded to 68, or 6.8 points.
                units = static_cast<int32_t>(RoundHalfEven(p.FITTUnitValue_[code].Value() * minutes));
            }
            const int32_t calories = 85 * minutes; // tenths of a kcal
            // The 300 seconds taken off are the 180 below and 120 above the zone bound further
            // down, so the three times add up to the whole training. Change them together.
            const int32_t inZone = minutes * 60 - 300;
            TDbQuery& q = Exec(
                dm,
                {QStringLiteral(
                     "INSERT INTO OxletTrainings (ClientID, TrainID, TestID, TraindateTime, Traindate, TrainTime,"),
                 QStringLiteral(" Training, Week, HRAverage, HRmax, TimeLo, TimeIn, TimeHi, Calories, Units1, Code1,"),
                 QStringLiteral(" EnterType, EnteredAt, Oxlet)"),
                 QStringLiteral("VALUES (:client, :train, :test, :at, :day, :time, :number, :week, :hravg, :hrmax,"),
                 QStringLiteral(" :lo, :inzone, :hi, :cal, :units, :code, 0, :entered, :oxlet)")});
            q.ParamByName(QStringLiteral("client")).SetAsInteger(member);
            q.ParamByName(QStringLiteral("train")).SetAsInteger(p.ID_);
            q.ParamByName(QStringLiteral("test")).SetAsInteger(p.TestID_);
            q.ParamByName(QStringLiteral("at")).SetAsDateTime(start);
            q.ParamByName(QStringLiteral("day")).SetAsDate(start.DateOnly());
            q.ParamByName(QStringLiteral("time")).SetAsTime(TDateTime(start.TimeOfDay()));
            // Numbered through the whole programme, not per week, so week 2 starts with training
            // 3.
            q.ParamByName(QStringLiteral("number")).SetAsInteger(++training);
            q.ParamByName(QStringLiteral("week")).SetAsInteger(w);
            q.ParamByName(QStringLiteral("hravg")).SetAsInteger(138 + k * 4);
            q.ParamByName(QStringLiteral("hrmax")).SetAsInteger(166 + k * 3);
            q.ParamByName(QStringLiteral("lo")).SetAsInteger(180);
            q.ParamByName(QStringLiteral("inzone")).SetAsInteger(inZone);
            q.ParamByName(QStringLiteral("hi")).SetAsInteger(120);
            q.ParamByName(QStringLiteral("cal")).SetAsInteger(calories);
            q.ParamByName(QStringLiteral("units")).SetAsInteger(units);
            q.ParamByName(QStringLiteral("code")).SetAsInteger(code);
            // Entered twelve hours after the training ended, so the entry time always lies behind
            // the start.
            q.ParamByName(QStringLiteral("entered")).SetAsDateTime(start + minutes / 1440.0 + 0.5);
            q.ParamByName(QStringLiteral("oxlet")).SetAsInteger(serial);
            q.ExecSQL();
            // Credited the way the watch engine credits a downloaded training.
            TrainingLedger::RegPoints(p, units, code, w, custom, false);
            // Calories and time in zone are added here, next to the points credited above, so that
            // the weekly summary agrees with the stored rows.
            p.Calories_[w] += calories;
            p.TimeInZone_[w] += inZone;
        }
    }
}

int32_t WeekOnDemoDay(TDateTime start)
{
    // Weeks count from 1, and the start day opens week 1. A start on 19 October 2026 lies 56 days
    // before the demo day, so 56 / 7 + 1 = 9.
    return static_cast<int32_t>(static_cast<int64_t>(DemoDay() - start) / 7 + 1);
}

} // namespace

// A fixed date keeps the generated data and the current week the same on whatever day the demo is
// written; the member sessions use it as their clock too.
TDateTime DemoDay()
{
    return TDateTime::FromDate(2026, 12, 14);
}

QString KindName(ProgrammeKind kind)
{
    switch (kind) {
    case ProgrammeKind::Vantrel:
        return QStringLiteral("Vantrel");
    case ProgrammeKind::Rez:
        return QStringLiteral("REZ");
    case ProgrammeKind::RedeVev:
        return QStringLiteral("RedeVev");
    // Leaves the switch for the return below it, which also covers a value outside the
    // enumeration.
    case ProgrammeKind::Standard:
        break;
    }
    return QStringLiteral("standard");
}

// Writes 150 rows, one for each of two genders, five age bands and fifteen activities. The table
// must be empty beforehand, since rows are only inserted.
void WriteVO2Coeff(TdmData& dm)
{
    for (int gender = 0; gender <= 1; ++gender) {
        for (std::size_t band = 0; band < kAgeBands.size(); ++band) {
            for (int activity = 1; activity <= 15; ++activity) {
                // This one list gives both the column names and, with a colon in front, the
                // parameter names, so the two stay in the same order. A new column also needs a
                // value bound below.
                QStringList columns{QStringLiteral("Gender"), QStringLiteral("Agemin"), QStringLiteral("Agemax"),
                                    QStringLiteral("activity")};
                for (int n = 1; n <= 13; ++n)
                    columns << QStringLiteral("SC%1").arg(n);
                for (int n = 1; n <= 12; ++n)
                    columns << QStringLiteral("V%1Min").arg(n) << QStringLiteral("V%1Max").arg(n);
                QStringList places;
                for (const QString& c : columns)
                    places << QStringLiteral(":") + c;
                TDbQuery& q =
                    Exec(dm, {QStringLiteral("INSERT INTO VO2Coeff (%1)").arg(columns.join(QStringLiteral(", "))),
                              QStringLiteral("VALUES (%1)").arg(places.join(QStringLiteral(", ")))});
                q.ParamByName(QStringLiteral("Gender")).SetAsInteger(gender);
                q.ParamByName(QStringLiteral("Agemin")).SetAsInteger(kAgeBands[band].first);
                q.ParamByName(QStringLiteral("Agemax")).SetAsInteger(kAgeBands[band].second);
                q.ParamByName(QStringLiteral("activity")).SetAsInteger(activity);
                // One percentage point per score band around the middle one, n = 7, and never
                // above 100: activity 4 with 95 runs from 89 to a capped 100.
                for (int n = 1; n <= 13; ++n)
                    q.ParamByName(QStringLiteral("SC%1").arg(n))
                        .SetAsInteger(std::min(100, kActivityPercent[activity] + n - 7));
                // Speed bounds exist for the activities whose zones come from speeds.
                const bool speeds = activity == 4 || activity == 12 || activity == 13 || activity == 14;
                const double activityFactor = activity == 12   ? 0.9
                                              : activity == 13 ? 1.05
                                              : activity == 14 ? 0.95
                                                               : 1.0;
                const double factor = kAgeSpeedFactor[band] * (gender == 1 ? 0.93 : 1.0) * activityFactor;
                for (int n = 1; n <= 12; ++n) {
                    // Neighbouring ranges overlap. At factor 1.0, band 1 runs from 6.1 to 7.9 and
                    // band 2 starts at 6.7. Values are rounded to two decimals, and activities
                    // without speed bounds get 0 for both.
                    const double vMin = speeds ? std::round((5.5 + 0.6 * n) * factor * 100) / 100 : 0.0;
                    const double vMax = speeds ? std::round((7.3 + 0.6 * n) * factor * 100) / 100 : 0.0;
                    q.ParamByName(QStringLiteral("V%1Min").arg(n)).SetAsFloat(vMin);
                    q.ParamByName(QStringLiteral("V%1Max").arg(n)).SetAsFloat(vMax);
                }
                q.ExecSQL();
            }
        }
    }
}

// First inserts a short row to obtain its key, then opens that row and lets the test and the model
// save their own columns into it. Returns the key and also leaves it in test.ID_. Must run inside
// the caller's transaction, which removes the half-filled row if a later step throws.
int32_t WriteCardioTest(TdmData& dm, int32_t member, TCardioTestData& test, const TVantrelData& model)
{
    TDbQuery& insert = Exec(dm, {QStringLiteral("INSERT INTO CardioTest (ClientID, TestNumber, HREditTime, UserHR)"),
                                 QStringLiteral("VALUES (:client, :number, :edited, :user)")});
    insert.ParamByName(QStringLiteral("client")).SetAsInteger(member);
    insert.ParamByName(QStringLiteral("number")).SetAsInteger(test.TestNumber_);
    if (test.isOrigHR_ == TCardioTestData::kOrigHRMarker)
        insert.ParamByName(QStringLiteral("edited")).SetAsDateTime(test.CoachAnalyzedAt_);
    insert.ParamByName(QStringLiteral("user")).SetAsInteger(test.EditHRUser_);
    insert.ExecSQL();
    const int32_t id = InsertedId(insert);
    test.ID_ = id;

    TDbQuery& row = dm.qCardio1;
    row.Close();
    row.SetSQL({QStringLiteral("Select * FROM CardioTest"), QStringLiteral("Where idCardioTest = :idCardioTest")});
    row.ParamByName(QStringLiteral("idCardioTest")).SetAsInteger(id);
    row.Open();
    // The model is saved only after the test succeeded, and a failure of either ends the whole
    // run.
    if (!test.SaveToDB(&row) || !model.SaveToCardioDB(&row))
        throw std::runtime_error("demo cardio test not stored (see the log)");
    const QByteArray origHR = EncodeOrigHRColumn(test, test.StoredSamples_);
    // The original curve is written in an edit of its own, and only when the encoder returned
    // bytes; otherwise the column is left untouched.
    if (!origHR.isEmpty()) {
        row.Edit();
        row.FieldByName(QStringLiteral("OrigHR")).SetAsBytes(origHR);
        row.Post();
    }
    row.Close();
    return id;
}

// The row is inserted first because the programme needs its key in ID_ before SaveToDB. The
// session must already carry the member's number in MFPID_, which becomes the row's ClientID.
int32_t WriteProgramme(MemberSession& session, TCardioTraindata& programme, int32_t sessionId, int32_t baseTest)
{
    TdmData& dm = session.DataModule();
    TDbQuery& insert = Exec(dm, {QStringLiteral("INSERT INTO CardioTrainings (ClientID, SessionID, BaseTest)"),
                                 QStringLiteral("VALUES (:client, :session, :base)")});
    insert.ParamByName(QStringLiteral("client")).SetAsInteger(session.MFPID_);
    insert.ParamByName(QStringLiteral("session")).SetAsInteger(sessionId);
    insert.ParamByName(QStringLiteral("base")).SetAsInteger(baseTest);
    insert.ExecSQL();
    programme.ID_ = InsertedId(insert);
    if (!programme.SaveToDB())
        throw std::runtime_error("demo programme not stored (see the log)");
    return programme.ID_;
}

std::vector<DemoMember> WriteDemoData(TdmData& dm)
{
    // The position links this table to programmes below: entry i is the test of programme i.
    // Reordering one without the other gives members the wrong test.
    const TestPlan tests[] = {
        {2, TDateTime::FromDate(2026, 10, 12), TTestMachine::tmThreadmil, 5.2, 64.5, 12.0, 171, 63, 9.0, 260, true},
        {1, TDateTime::FromDate(2026, 10, 26), TTestMachine::tmCycle, 3.4, 82.0, 11.0, 165, 55, 10.0, 220, false},
        {1, TDateTime::FromDate(2026, 11, 9), TTestMachine::tmThreadmil, 1.8, 70.0, 9.5, 168, 73, 10.0, 200, false},
        {1, TDateTime::FromDate(2026, 9, 28), TTestMachine::tmField, 6.5, 88.0, 13.0, 160, 56, 8.0, 300, true},
    };
    const ProgrammePlan programmes[] = {
        {1001,
         ProgrammeKind::Vantrel,
         TDateTime::FromDate(2026, 10, 19),
         12,
         TCardioTraindata::kMarkerU,
         {1, 4, 14},
         3,
         60,
         1},
        {1002,
         ProgrammeKind::Rez,
         TDateTime::FromDate(2026, 11, 2),
         16,
         TCardioTraindata::kMarkerZ,
         {20, 21, 22},
         3,
         0,
         1},
        {1003, ProgrammeKind::RedeVev, TDateTime::FromDate(2026, 11, 16), 12, 0, {2, 20, 21}, 4, 0, 1},
        {1004, ProgrammeKind::Standard, TDateTime::FromDate(2026, 10, 5), 12, 0, {1, 4, 11}, 4, 80, 1},
    };
    // Each member's trainings carry a serial of their own: this number plus the member's index.
    constexpr int32_t kFirstSerial = 7300451;

    // Started before the deletes, so a failure anywhere later also brings the previous demo rows
    // back.
    dm.cnctZVB.StartTransaction();
    try {
        // The trainings, which carry programme and test keys, are deleted first and the tests
        // last, so no row is left pointing at a deleted one. BETWEEN includes both ends, so the
        // range must cover every member in programmes.
        for (const char* table : {"OxletTrainings", "CustomcardioProgram", "CardioTrainings", "CardioTest"}) {
            TDbQuery& del = Exec(
                dm,
                {QStringLiteral("DELETE FROM %1 WHERE ClientID BETWEEN :first AND :last").arg(QLatin1String(table))});
            del.ParamByName(QStringLiteral("first")).SetAsInteger(1001);
            del.ParamByName(QStringLiteral("last")).SetAsInteger(1004);
            del.ExecSQL();
        }
        // Clears the whole table, not just demo rows, since the coefficients belong to no member.
        Exec(dm, {QStringLiteral("DELETE FROM VO2Coeff")}).ExecSQL();
        WriteVO2Coeff(dm);

        std::vector<DemoMember> written;
        for (std::size_t i = 0; i < std::size(programmes); ++i) {
            const ProgrammePlan& plan = programmes[i];
            // A fresh session per member, so nothing carries over from the previous one. The clock
            // and the member number are set before any programme is created on it.
            MemberSession session(&dm);
            session.SetClock([] { return DemoDay(); });
            session.MFPID_ = plan.member;

            int32_t sessionId = 1;
            if (plan.member == 1001) {
                // An earlier, finished programme on an earlier test: the current one must win.
                TestPlan first = tests[0];
                first.testNumber = 1;
                first.made = TDateTime::FromDate(2026, 4, 20);
                first.score = 4.6;
                first.deflSpeed = 11.2;
                first.deflHR = 168;
                first.b0 = 64;
                first.b1 = 9.3;
                first.edited = false;
                auto oldTest = BuildTest(first);
                const int32_t oldId = WriteCardioTest(dm, plan.member, *oldTest, BuildModel(first));
                auto old = TCardioTraindata::CreateData(&session);
                old->ProgramGroupType_ = 0;
                old->ProgramType_ = 1;
                old->TestID_ = oldId;
                old->Coach_ = QStringLiteral("Anja Visser");
                old->TrainBegdate_ = TDateTime::FromDate(2026, 5, 4);
                // Twelve weeks from 4 May end on 27 July 2026, well before the demo day.
                old->TrainEndDate_ = old->TrainBegdate_ + 12 * 7;
                old->weeks_ = 12;
                old->weeksessions_ = 3;
                old->PWActivities_ = {};
                FillValues(*old, {plan.member, plan.kind, old->TrainBegdate_, 12, 0, {1, 4, 14}, 3, 50, 1});
                // Targets are whole and collected units are tenths, so a factor of 9 means 90
                // percent reached: a target of 50 gives 450, or 45.0 points.
                for (int w = 1; w <= 12; ++w)
                    old->CollectedFitUnits_[w] = old->FITTUnits_[w] * 9;
                // The old programme takes session 1 and the increment leaves 2 for the current
                // one; the other members' only programme keeps session 1.
                WriteProgramme(session, *old, sessionId++, 0);
            }

            auto test = BuildTest(tests[i]);
            const int32_t testId = WriteCardioTest(dm, plan.member, *test, BuildModel(tests[i]));

            auto p = TCardioTraindata::CreateData(&session);
            // These type fields must be set before the IsCustomTraining() check further down,
            // which decides whether a schedule and custom activities are filled in.
            switch (plan.kind) {
            case ProgrammeKind::Vantrel:
                p->ProgramGroupType_ = 0;
                p->ProgramType_ = 1;
                break;
            case ProgrammeKind::Rez:
                p->ProgramGroupType_ = 1;
                p->ProgramType_ = 2;
                p->TrainType_ = 1;
                p->bCustomTVM_ = true;
                break;
            case ProgrammeKind::RedeVev:
                p->ProgramGroupType_ = 1;
                p->ProgramType_ = 3;
                p->TrainType_ = 0;
                p->bCustomShedule_ = true;
                break;
            case ProgrammeKind::Standard:
                p->ProgramGroupType_ = 2;
                p->ProgramType_ = 0;
                break;
            }
            p->Calcmethod_ = 1;
            p->Coach_ = QStringLiteral("Anja Visser");
            p->TestID_ = testId;
            p->BasedOnTestHR_ = testId;
            p->TrainBegdate_ = plan.start;
            // The end date is the day after the last full week, not the last training day.
            p->TrainEndDate_ = plan.start + plan.weeks * 7;
            p->TargetScore_ = R6(tests[i].score + 0.8);
            p->TargetScoreMin_ = R6(tests[i].score + 0.4);
            p->TargetScoremax_ = R6(tests[i].score + 1.2);
            p->weeks_ = plan.weeks;
            p->weekdays_ = QStringLiteral("1010010");
            p->objective_ = 2;
            p->weeksessions_ = plan.sessions;
            p->byMoreActivities_ = plan.marker;
            p->DetActivities_ = {plan.activities[0], plan.activities[1], plan.activities[2], 0};
            for (int k = 0; k < 3; ++k)
                p->PWActivities_[k] = plan.activities[k];
            p->DevRewrites_ = QStringLiteral("0");
            FillValues(*p, plan);
            if (p->IsCustomTraining()) {
                p->Location_ = plan.location;
                FillShedule(*p);
                FillCustomActivities(*p);
            }
            // Computed once and used both to limit the history and in the returned record, so the
            // two cannot differ.
            const int32_t week = WeekOnDemoDay(plan.start);
            // This first save gives the programme its key; the counters are still zero, because
            // the history that fills them needs that key.
            const int32_t id = WriteProgramme(session, *p, sessionId, 0);
            WriteHistory(dm, plan.member, kFirstSerial + static_cast<int32_t>(i), *p, week);
            // The second save stores the points, calories and zone times that WriteHistory added
            // in memory. Without it the training rows would exist but the weekly figures would
            // stay empty.
            if (!p->SaveToDB())
                throw std::runtime_error("demo programme counters not stored (see the log)");
            written.push_back({plan.member, plan.kind, id, testId, plan.start, week});
        }
        // Committed once for all members, so a reader finds either the complete demo set or the
        // previous state.
        dm.cnctZVB.Commit();
        return written;
    } catch (...) {
        // Undoes everything since the transaction began and passes the original exception on to
        // the caller.
        dm.cnctZVB.Rollback();
        throw;
    }
}

} // namespace oxlet::demo
