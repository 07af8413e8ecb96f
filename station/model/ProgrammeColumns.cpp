// Byte layouts of the programme's binary columns (FITUnits, weekshedule, actdetails).
#include "model/ByteCodec.h"
#include "model/CardioTraindata.h"

#include <algorithm>
#include <stdexcept>

namespace oxlet {

namespace {

// FITUnits, all integers little-endian, no padding. The three layouts agree up to offset 168;
// from there the extended ones carry three more activity values and append the six-minute
// values ('U'), and the 15th activity ('Z').
template <typename IO, typename Programme>
void VisitFitUnits(IO& io, Programme& p, FitUnitsLayout layout)
{
    // Each value takes six bytes, so 11 codes end at 168 + 66 = 234 and 14 codes at 168 + 84 =
    // 252. That is why the second offset of each pair below is 18 higher.
    const int valueCodes = layout == FitUnitsLayout::Base ? 11 : 14;
    // Reader and writer share this one walk, so the order of the calls is the stored format:
    // moving a line changes decoding and encoding together and makes existing rows unreadable.
    io.Field(p.TimeRunning_); // 0
    io.Field(p.WeeklyKcals_); // 48
    io.Field(p.FITTUnits_);   // 120
    for (int code = 1; code <= valueCodes; ++code)
        io.Field(p.FITTUnitValue_[code]);   // 168
    io.Field(p.CollectedFitUnits_);         // 234 / 252
    io.Field(p.CollectedUnitsPerActivity_); // 282 / 300
    io.Field(p.PWActivities_);              // 330 / 348
    io.Field(p.PWPointsAchieved_);          // 333 / 351
    io.Field(p.PWActWeekPoints_);           // 357 / 375, activity-major
    io.Field(p.PointsPerPWActivities_);     // 1461 / 1479
    io.Field(p.ActWeekPoints_);             // 1507 / 1525, activity-major
    io.Field(p.Calories_);                  // 2611 / 2629
    io.Field(p.TimeInZone_);                // 2659 / 2677
    if (layout == FitUnitsLayout::Base)
        return; // 2707
    for (int code = 1; code <= 14; ++code)
        io.Field(p.FITTUnitValue6_[code]); // 2725
    io.Field(p.DetActivities_);            // 2809
    if (layout == FitUnitsLayout::U)
        return;                      // 2813
    // The 15th activity's values go at the end instead of into the loops above, so the first 2813
    // bytes are laid out exactly as in the U layout.
    io.Field(p.FITTUnitValue_[15]);  // 2813
    io.Field(p.FITTUnitValue6_[15]); // 2819 -> 2825
}

template <typename IO, typename Record>
void VisitWeekShedule(IO& io, Record& w)
{
    // Carried along though unused, because the fields after it depend on its place in the record.
    io.Field(w.Unused);
    io.Field(w.RemainderSession);
    io.Field(w.Hours);
    io.Field(w.Minutes);
    io.Field(w.DayPercent);
}

template <typename IO, typename Record>
void VisitActDetail(IO& io, Record& a)
{
    io.Field(a.ActivityID);
    io.Field(a.HRMin);
    io.Field(a.HRMax);
    io.Field(a.Reserved1);
    io.Field(a.PointsPerMinute);
    io.Field(a.Reserved2);
}

int SheduleRecords(int32_t weeks)
{
    // A negative week count gives no records, and one above the limit gives the limit, so the
    // loops below stay inside WeeksShedule_.
    return std::clamp<int32_t>(weeks, 0, TCardioTraindata::kSheduleWeeks);
}

void CheckSize(const ByteWriter& out, int expected, const char* column)
{
    // Catches a field added to or dropped from a walk without its size constant being changed,
    // before the bytes can reach the database.
    if (static_cast<int>(out.position()) != expected)
        throw std::logic_error(std::string("layout size mismatch in column ") + column);
}

} // namespace

FitUnitsLayout FitUnitsLayoutFor(uint8_t marker)
{
    if (marker == TCardioTraindata::kMarkerU)
        return FitUnitsLayout::U;
    if (marker == TCardioTraindata::kMarkerZ)
        return FitUnitsLayout::Z;
    // Any marker other than the two above, zero included, means the shortest layout.
    return FitUnitsLayout::Base;
}

int FitUnitsSize(FitUnitsLayout layout)
{
    switch (layout) {
    case FitUnitsLayout::U:
        return kFitUnitsUSize;
    case FitUnitsLayout::Z:
        return kFitUnitsZSize;
    case FitUnitsLayout::Base:
        break;
    }
    return kFitUnitsBaseSize;
}

void DecodeFitUnitsColumn(const QByteArray& column, TCardioTraindata& p)
{
    ByteReader in(column);
    // The layout comes from the programme, so its marker has to be set before the column is
    // decoded.
    VisitFitUnits(in, p, p.Layout());
}

QByteArray EncodeFitUnitsColumn(const TCardioTraindata& p)
{
    ByteWriter out;
    VisitFitUnits(out, p, p.Layout());
    CheckSize(out, FitUnitsSize(p.Layout()), "FITUnits");
    return out.bytes();
}

void DecodeWeekSheduleColumn(const QByteArray& column, int32_t weeks, TCardioTraindata& p)
{
    ByteReader in(column);
    const int records = SheduleRecords(weeks);
    // A short column ends the loop early, and the remaining weeks keep the values they had.
    for (int w = 1; w <= records && !in.AtEnd(); ++w)
        VisitWeekShedule(in, p.WeeksShedule_[w]);
    // The whole column is kept, including bytes beyond the decoded records, because the encoder
    // takes its tail from here.
    p.WeekSheduleStored_ = column;
}

// Joins fresh records to the stored tail. For a programme of 12 weeks, records 1 to 12 come from
// memory and everything from the 13th on is copied from the column as it was read; with nothing
// stored past that point the tail is empty.
QByteArray EncodeWeekSheduleColumn(const TCardioTraindata& p, int32_t weeks)
{
    ByteWriter out;
    const int records = SheduleRecords(weeks);
    for (int w = 1; w <= records; ++w)
        VisitWeekShedule(out, p.WeeksShedule_[w]);
    CheckSize(out, records * kWeekSheduleRecordSize, "weekshedule");
    // Weeks past the programme's length, or past 24, are not the station's to change.
    return out.bytes() + p.WeekSheduleStored_.mid(records * kWeekSheduleRecordSize);
}

void DecodeActDetailsColumn(const QByteArray& column, TCardioTraindata& p)
{
    ByteReader in(column);
    // The array's own length bounds the loop, so surplus bytes are not decoded but survive in
    // ActDetailsStored_.
    for (auto& record : p.CustomActTraining_) {
        if (in.AtEnd())
            break;
        VisitActDetail(in, record);
    }
    p.ActDetailsStored_ = column;
}

QByteArray EncodeActDetailsColumn(const TCardioTraindata& p)
{
    ByteWriter out;
    for (const auto& record : p.CustomActTraining_)
        VisitActDetail(out, record);
    CheckSize(out, kActDetailsSize, "actdetails");
    // What lies past the records is not the station's to change.
    return out.bytes() + p.ActDetailsStored_.mid(kActDetailsSize);
}

} // namespace oxlet
