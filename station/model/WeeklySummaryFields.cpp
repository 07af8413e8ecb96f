/*
 * Turns the member's programme into display texts on dataset rows whenever a dataset calculates
 * its fields. AttachProgrammeFields installs three handlers that ask for the programme on each
 * call, so a changed programme is picked up without attaching again. The weekly summary handler
 * chooses one of two line builders by programme kind, and both share the tenths and time-in-zone
 * helpers. Texts reach the row through Set, and decimal numbers are written by FormatRounded. The
 * deletion list can take names from the activity table, whose own handler computes them. Point
 * counters are in tenths, while targets and scheduled minutes are whole.
 */
#include "model/WeeklySummaryFields.h"
#include "Texts.h"

#include "data/ActivityNames.h"
#include "data/DataModule.h"
#include "data/DataSet.h"
#include "data/Formatting.h"
#include "data/Translations.h"
#include "model/ActivityCounters.h"
#include "model/CustomActivityFields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace oxlet {

namespace {

constexpr int kWeeks = TCardioTraindata::kWeeks;
// Rows of tPersAct1 after this one get no week values.
constexpr int kMaxActivityRows = 100;

QString IdText(int id)
{
    return Translate(id);
}

// Sets a calculated field when the dataset has it (names match without regard to case).
void Set(TDbDataSet& row, const QString& name, const QString& text)
{
    // A column the dataset lacks is skipped silently, so one handler can serve datasets with fewer
    // fields; a misspelt field name therefore shows up only as an empty cell.
    if (auto field = row.FindField(name))
        field->SetAsString(text);
}

QString WeekField(int week)
{
    return QStringLiteral("W%1").arg(week);
}

QString Whole(int64_t value)
{
    return QString::number(value);
}

// Sum and per-week texts of a line whose week values are tenths shown with one decimal.
template <class Tenths>
void TenthsLine(TDbDataSet& row, int shownWeeks, Tenths tenthsOfWeek)
{
    // The callback returns tenths for a 1-based week: 125 is written as 12.5. With shownWeeks at 0
    // the loop does not run and SubTotal still reads 0.0.
    long double sum = 0;
    for (int i = 1; i <= shownWeeks; ++i) {
        const long double value = static_cast<long double>(tenthsOfWeek(i)) / 10.0L;
        Set(row, WeekField(i), FormatRounded(value, 5, 1));
        sum += value;
    }
    Set(row, QStringLiteral("SubTotal"), FormatRounded(sum, 6, 1));
}

void TimeInZoneLine(TDbDataSet& row, const TCardioTraindata& t, int shownWeeks)
{
    // Seconds are summed before they are cut to minutes, so the sub-total can exceed the sum of
    // the texts shown: two weeks of 90 seconds each show 00:01, but together they give 180
    // seconds, 00:03.
    int64_t sum = 0;
    for (int i = 1; i <= shownWeeks; ++i) {
        Set(row, WeekField(i), FormatWholeHHMM(t.TimeInZone_[i]));
        sum += t.TimeInZone_[i];
    }
    Set(row, QStringLiteral("SubTotal"), FormatWholeHHMM(sum));
}

void CustomProgrammeLine(TDbDataSet& row, int id, const TCardioTraindata& t, int wk, int shownWeeks,
                         const TColumnColourSink& columnColour)
{
    const bool redeVev = t.IsInRedeVevTraining();
    // The week's target in minutes; an RedeVev programme counts half of the scheduled time.
    auto m = [&](int week) -> int64_t {
        // The halving is a whole division, so 165 scheduled minutes count as 82. It is done per
        // week, before any summing, which keeps the totals equal to the sum of the weekly figures.
        const int64_t minutes = t.SheduleMinutes(week);
        return redeVev ? minutes / 2 : minutes;
    };
    auto col = [&](int week) -> int64_t { return t.CollectedFitUnits_[week]; };
    auto pw = [&](int week) -> int64_t { return t.PWPointsAchieved_[week]; };

    switch (id) {
    case 1: {
        Set(row, QStringLiteral("Name"), IdText(text::kPlannedMinutes));
        int64_t upToNow = 0;
        int64_t all = 0;
        // Runs over the programme's full length: weeks beyond kWeeks have no column but still
        // count in Totals. SubTotal stops at the uncapped current week, so it too can include
        // weeks that are not shown.
        for (int i = 1; i <= t.weeks_; ++i) {
            if (i <= kWeeks)
                Set(row, WeekField(i), Whole(m(i)));
            if (i <= wk)
                upToNow += m(i);
            all += m(i);
        }
        Set(row, QStringLiteral("SubTotal"), FormatRounded(upToNow, 5, 0));
        Set(row, QStringLiteral("Totals"), FormatRounded(all, 5, 0));
        break;
    }
    case 2:
        Set(row, QStringLiteral("Name"), IdText(text::kRecordedMinutes));
        TenthsLine(row, shownWeeks, [&](int i) { return redeVev ? col(i) : pw(i); });
        break;
    case 3:
        Set(row, QStringLiteral("Name"), IdText(redeVev ? 1315 : 1281));
        TenthsLine(row, shownWeeks, [&](int i) { return redeVev ? pw(i) : col(i); });
        break;
    case 4:
        Set(row, QStringLiteral("Name"), IdText(redeVev ? 1316 : 1275));
        TenthsLine(row, shownWeeks, [&](int i) { return col(i) + pw(i); });
        break;
    case 5: {
        Set(row, QStringLiteral("Name"), IdText(redeVev ? 1317 : 1276));
        int64_t points = 0;
        int64_t minutes = 0;
        for (int i = 1; i <= shownWeeks; ++i) {
            // Points are tenths and the target is whole minutes, so the factor is 10 instead of
            // 100: 1200 tenths over 150 minutes is 120 / 150, shown as 80.0. A week without
            // scheduled time gets no percentage, which also avoids a division by zero.
            if (m(i) > 0)
                Set(row, WeekField(i), FormatRounded(static_cast<long double>(col(i) + pw(i)) / m(i) * 10.0L, 5, 1));
            points += col(i) + pw(i);
            minutes += m(i);
        }
        // The overall colour uses the bands of the week columns, so the member reads the
        // sub-total as he reads the weeks (and no colour of an earlier visit stays behind).
        TColor colour = TColor::Rgb(255, 255, 255);
        // The overall figure divides the sums instead of averaging the weekly percentages, so long
        // weeks weigh more. Without any target minutes SubTotal stays unset and the colour stays
        // white.
        if (minutes > 0) {
            const long double percentage = static_cast<long double>(points) / minutes * 10.0L;
            Set(row, QStringLiteral("SubTotal"), FormatRounded(percentage, 5, 1));
            colour = SubTotalColour(percentage);
        }
        // Handed over even when white, because the receiver would otherwise keep the colour of the
        // previous programme. An empty sink is allowed.
        if (columnColour)
            columnColour(kSubTotalColumn, colour);
        break;
    }
    case 6:
        Set(row, QStringLiteral("Name"), IdText(text::kTimeInZone));
        // An RedeVev programme gets the line's name only; its week cells are left unset.
        if (!redeVev)
            TimeInZoneLine(row, t, shownWeeks);
        break;
    case 7:
        Set(row, QStringLiteral("Name"), IdText(text::kCaloriesKcal));
        break;
    default:
        break;
    }
}

void StandardProgrammeLine(TDbDataSet& row, int id, const TCardioTraindata& t, int shownWeeks,
                           const TColumnColourSink& columnColour)
{
    auto col = [&](int week) -> int64_t { return t.CollectedFitUnits_[week]; };
    auto pw = [&](int week) -> int64_t { return t.PWPointsAchieved_[week]; };
    auto tgt = [&](int week) -> int64_t { return t.FITTUnits_[week]; };

    switch (id) {
    case 1: {
        Set(row, QStringLiteral("Name"), IdText(text::kWeeklyTarget));
        int64_t upToNow = 0;
        int64_t all = 0;
        // All week targets are shown, future ones too; only the sub-total stops at the current
        // week. With targets 60, 65 and 70 in week 2, SubTotal is 125 while Totals goes on to the
        // last week.
        for (int i = 1; i <= kWeeks; ++i) {
            Set(row, WeekField(i), Whole(tgt(i)));
            if (i <= shownWeeks)
                upToNow += tgt(i);
            all += tgt(i);
        }
        Set(row, QStringLiteral("SubTotal"), FormatRounded(upToNow, 5, 0));
        Set(row, QStringLiteral("Totals"), FormatRounded(all, 5, 0));
        break;
    }
    case 2:
        Set(row, QStringLiteral("Name"), IdText(text::kOxletPoints));
        TenthsLine(row, shownWeeks, pw);
        break;
    case 3:
        Set(row, QStringLiteral("Name"), IdText(text::kOtherPoints));
        TenthsLine(row, shownWeeks, [&](int i) { return col(i) - pw(i); });
        break;
    case 4:
        Set(row, QStringLiteral("Name"), IdText(text::kPointsCollected));
        TenthsLine(row, shownWeeks, col);
        break;
    case 5: {
        Set(row, QStringLiteral("Name"), IdText(text::kPercentOfTarget));
        int64_t points = 0;
        int64_t targets = 0;
        for (int i = 1; i <= shownWeeks; ++i) {
            // Tenths against a whole target again give the factor 10: 540 tenths on a target of 60
            // is 90.0 percent.
            if (tgt(i) > 0)
                Set(row, WeekField(i), FormatRounded(static_cast<long double>(col(i)) / tgt(i) * 10.0L, 5, 1));
            points += col(i);
            targets += tgt(i);
        }
        TColor colour = TColor::Rgb(255, 255, 255);
        if (targets > 0) {
            const long double percentage = static_cast<long double>(points) / targets * 10.0L;
            Set(row, QStringLiteral("SubTotal"), FormatRounded(percentage, 5, 1));
            colour = SubTotalColour(percentage);
        }
        if (columnColour)
            columnColour(kSubTotalColumn, colour);
        break;
    }
    case 6:
        Set(row, QStringLiteral("Name"), IdText(text::kTimeInZone));
        TimeInZoneLine(row, t, shownWeeks);
        break;
    case 7: {
        Set(row, QStringLiteral("Name"), IdText(text::kCaloriesKcal));
        int64_t sum = 0;
        for (int i = 1; i <= shownWeeks; ++i) {
            // Calories are stored in tenths of a kcal. Each week is cut to whole kcal before it is
            // added, so SubTotal equals the sum of the figures shown.
            const int64_t kcal = t.Calories_[i] / 10;
            Set(row, WeekField(i), Whole(kcal));
            sum += kcal;
        }
        Set(row, QStringLiteral("SubTotal"), Whole(sum));
        break;
    }
    default:
        break;
    }
}

} // namespace

// Rounds on decimal text instead of using printf's own rounding, which would work on the binary
// value and show 1.15 as 1.1. With d = 1 the buffer holds 1.1500000, the first dropped digit is 5,
// and the result is 1.2.
QString FormatRounded(long double x, int w, int d)
{
    // Infinity and NaN have no decimal point to split at, so they must leave before the digit
    // handling below.
    if (!std::isfinite(x))
        return QString::number(static_cast<double>(x)).rightJustified(w, QLatin1Char(' '));
    d = std::clamp(d, 0, 12);
    // The exact decimal expansion with a few digits to spare, rounded there by the C library;
    // the half is then decided on those digits, away from zero.
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, "%.*Lf", d + 6, std::fabs(x));
    std::string digits(buffer);
    const std::size_t dot = digits.find('.');
    // The kept digits are joined without the point so that a carry can run from the decimals into
    // the whole part: 12.345 with d = 2 becomes 1234, and the following 5 raises it to 1235.
    std::string kept = digits.substr(0, dot) + digits.substr(dot + 1, static_cast<std::size_t>(d));
    if (digits[dot + 1 + static_cast<std::size_t>(d)] >= '5') {
        int i = static_cast<int>(kept.size()) - 1;
        // Trailing nines turn to zero until a digit can take the carry. For 9.96 with d = 1, 99
        // becomes 00, no digit is left, and a leading 1 gives 100, which is split below into 10.0.
        while (i >= 0 && kept[static_cast<std::size_t>(i)] == '9')
            kept[static_cast<std::size_t>(i--)] = '0';
        if (i < 0)
            kept.insert(kept.begin(), '1');
        else
            ++kept[static_cast<std::size_t>(i)];
    }
    std::string text = kept.substr(0, kept.size() - static_cast<std::size_t>(d));
    if (d > 0)
        text += '.' + kept.substr(kept.size() - static_cast<std::size_t>(d));
    // The sign is decided after rounding, so -0.04 with one decimal reads 0.0 and not -0.0.
    const bool zero = kept.find_first_not_of('0') == std::string::npos;
    if (x < 0 && !zero)
        text.insert(text.begin(), '-');
    return QString::fromLatin1(text.c_str()).rightJustified(w, QLatin1Char(' '));
}

// Leftover seconds are dropped, not rounded, and hours are not wrapped at a day: 360000 seconds
// gives 100:00.
QString FormatWholeHHMM(int64_t seconds)
{
    const int64_t minutes = seconds / 60;
    const int64_t hours = minutes / 60;
    const int64_t rest = minutes - 60 * hours;
    auto two = [](int64_t v) {
        QString s = QString::number(v);
        return s.size() == 1 ? QLatin1Char('0') + s : s;
    };
    return two(hours) + QLatin1Char(':') + two(rest);
}

TColor SubTotalColour(long double percentage)
{
    // Each limit belongs to the band above it: exactly 70 gets the second colour and exactly 130
    // the last.
    if (percentage < 70)
        return TColor::Rgb(255, 191, 191);
    if (percentage < 95)
        return TColor::Rgb(255, 196, 136);
    if (percentage < 130)
        return TColor::Rgb(192, 220, 192);
    return TColor::Rgb(115, 230, 0);
}

void tTrainSum1CalcFields(TDbDataSet& row, const TCardioTraindata* train, const TColumnColourSink& columnColour)
{
    if (!train)
        return;
    const int id = row.FieldByName(QStringLiteral("ID")).AsInteger();
    const int wk = train->week();
    // Caps the week at the last column, which also bounds the index into the programme's week
    // arrays once the programme runs longer than kWeeks.
    const int shownWeeks = std::min(wk, kWeeks);
    if (train->IsCustomTraining())
        CustomProgrammeLine(row, id, *train, wk, shownWeeks, columnColour);
    else
        StandardProgrammeLine(row, id, *train, shownWeeks, columnColour);
}

void tPersAct1CalcFields(TDbDataSet& row, const TCardioTraindata* train)
{
    if (!train || !train->IsCustomTraining())
        return;
    const bool rez = train->ISTMVTraining();
    const int id = row.FieldByName(QStringLiteral("ID")).AsInteger();

    // The row is the custom activity itself: its names and its counters come from its own
    // identifier, whatever another table of the activities shows or filters.
    const QString actName = row.FieldByName(QStringLiteral("ActName")).AsString();
    Set(row, QStringLiteral("Name"), CustomActivityName(id, actName));
    Set(row, QStringLiteral("namenative"),
        CustomActivityNativeName(id, actName, row.FieldByName(QStringLiteral("MachineName")).AsString()));

    // a collects the activity's points, c its Oxlet points and b the scheduled minutes, all up to
    // the current week. In the REZ branch a already contains c; in the other branch they are
    // separate and must be added.
    long double a = 0;
    long double c = 0;
    long double b = 0;
    // An activity without a counter of its own gets no week values.
    if (row.RecNo() <= kMaxActivityRows && ActivityCounters::SlotOf(id) != ActivityCounters::kNoSlot) {
        const int shownWeeks = std::min(train->week(), kWeeks);
        for (int i = 1; i <= shownWeeks; ++i) {
            const long double points = static_cast<long double>(ActivityCounters::WeekPoints(*train, id, i)) / 10.0L;
            a += points;
            c += static_cast<long double>(ActivityCounters::OxletWeekPoints(*train, id, i)) / 10.0L;
            const int32_t minutes = train->SheduleMinutes(i);
            // Halved with a whole division as in CustomProgrammeLine, so both screens measure
            // against the same minutes. These are the whole programme's minutes, so each
            // activity's percentage is its share of the full schedule.
            b += train->IsInRedeVevTraining() ? minutes / 2 : minutes;
            if (rez && points > 0)
                Set(row, QStringLiteral("U%1").arg(i), NormalizeDecimalSeparator(FormatRounded(points, 5, 1)));
        }
    }

    if (rez) {
        // Manual points are what remains after the Oxlet share: a = 12.5 and c = 10.0 leave 2.5.
        // From the division by b onward, a holds the percentage and no longer the points, so the
        // texts must be written first.
        if (a > 0) {
            Set(row, QStringLiteral("UTotal"), FormatRounded(a, 5, 1));
            Set(row, QStringLiteral("UOxlet"), FormatRounded(c, 5, 1));
            Set(row, QStringLiteral("Umanual"), FormatRounded(std::max(a - c, 0.0L), 5, 1));
        }
        if (b > 0)
            a = a * 100 / b;
    } else {
        if (a + c > 0)
            Set(row, QStringLiteral("UTotal"), FormatRounded(a + c, 5, 1));
        if (c > 0)
            Set(row, QStringLiteral("UOxlet"), FormatRounded(c, 5, 1));
        if (a > 0)
            Set(row, QStringLiteral("Umanual"), FormatRounded(std::max(a, 0.0L), 5, 1));
        if (b > 0)
            a = (a + c) * 100 / b;
    }
    if (a > 0)
        Set(row, QStringLiteral("Upercent"), FormatRounded(a, 5, 1));
}

void qDelOxletCalcFields(TDbDataSet& row, const TCardioTraindata* train, TDbDataSet& persAct1)
{
    const int32_t code = row.FieldByName(QStringLiteral("Code1")).AsInteger();
    const int32_t units = row.FieldByName(QStringLiteral("Units1")).AsInteger();

    QString name;
    if (train && train->ISVantrelTraining()) {
        name = ActivityName(code);
    } else if (train && persAct1.Active() && !persAct1.IsEmpty()) {
        // Looked up without leaving the activity table on another row.
        const int recNo = persAct1.RecNo();
        if (persAct1.Locate(QStringLiteral("ID"), code)) {
            name = persAct1.FieldByName(QStringLiteral("Name")).AsString();
            if (recNo > 0 && recNo != persAct1.RecNo())
                persAct1.SetRecNo(recNo);
        }
    }
    // Written even when no name was found, so the field then holds an empty text. The units do not
    // depend on the programme and are filled in without one.
    Set(row, QStringLiteral("ActName"), name);
    Set(row, QStringLiteral("UnitsStr"), NormalizeDecimalSeparator(FormatRounded(units / 10.0L, 5, 1)));
}

void AttachProgrammeFields(TdmData& dm, std::function<const TCardioTraindata*()> programme,
                           TColumnColourSink columnColour)
{
    // Without a programme source every handler sees no programme, as when no visit is held.
    auto current = [programme = std::move(programme)]() -> const TCardioTraindata* {
        return programme ? programme() : nullptr;
    };
    // The handlers own copies of the programme source, so the caller's function object may go
    // away. What that function refers to must live until the fields are attached again, and the
    // deletion list's handler also refers to dm itself.
    dm.tTrainSum1.SetOnCalcFields([current, columnColour = std::move(columnColour)](TDbDataSet& row) {
        tTrainSum1CalcFields(row, current(), columnColour);
    });
    dm.tPersAct1.SetOnCalcFields([current](TDbDataSet& row) { tPersAct1CalcFields(row, current()); });
    dm.qDelOxlet.SetOnCalcFields(
        [current, &dm](TDbDataSet& row) { qDelOxletCalcFields(row, current(), dm.tPersAct1); });
}

void OpenActivitiesInUse(TdmData& dm, int32_t location)
{
    if (!dm.tCustAct.Active())
        dm.tCustAct.Open();
    // The filter is set before the table is closed and reopened, so the rows are read afresh for
    // this location. The custom activities table is only opened if needed and otherwise left as it
    // is.
    dm.tPersAct1.SetFilter(QStringLiteral("InUse=1 ANd Location=%1").arg(location));
    dm.tPersAct1.SetFiltered(true);
    dm.tPersAct1.Close();
    dm.tPersAct1.Open();
}

} // namespace oxlet
