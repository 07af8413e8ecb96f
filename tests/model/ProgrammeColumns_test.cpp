// FITUnits, weekshedule and actdetails read from fixtures written by hand from the column
// layouts, and written back byte for byte.
#include "ColumnFixtures.h"
#include "model/CardioTraindata.h"

#include <gtest/gtest.h>

namespace oxlet {
namespace {

using namespace oxlet::test;

// Checks the three binary columns of a training programme against bytes placed by hand, in both
// directions. For FITUnits a table of layouts drives one fixture builder, and the programme's
// marker, set before decoding, selects the layout that the decoder and the encoder use.
// ApplyLoadRules runs after decoding and fills in or caps values. The later tests do the same for
// the week schedule and the activity records, including columns that are shorter or longer than
// the programme's arrays.
struct FitUnitsLayoutCase {
    const char* name;
    // Kept in the programme and not in the column, so it has to be known before the bytes can be
    // read. 85 and 90 are the letters U and Z; 0 and 7 both select the base layout.
    uint8_t marker;
    int size;
    // Each value takes six bytes, so 11 codes end at 168 + 66 = 234 and 14 codes at 168 + 84 =
    // 252. This is why every later offset is 18 higher in the U and Z layouts.
    int valueCodes; // ten-minute values stored from offset 168
    // Start offsets of the blocks, which follow each other without gaps. In the base layout
    // collected starts at 234 and takes 12 weeks x 4 bytes, so perActivity starts at 282.
    int collected, perActivity, pwActivities, pwPoints, pwActWeek, pointsPerPw, actWeek, calories, timeInZone;
    int values6; // -1: not in this layout
    int details; // -1: not in this layout
    int value15; // -1: not in this layout
};

// Offsets as the column layout lists them.
const FitUnitsLayoutCase kLayouts[] = {
    {"base", 0, 2707, 11, 234, 282, 330, 333, 357, 1461, 1507, 2611, 2659, -1, -1, -1},
    {"other marker", 7, 2707, 11, 234, 282, 330, 333, 357, 1461, 1507, 2611, 2659, -1, -1, -1},
    {"U", 85, 2813, 14, 252, 300, 348, 351, 375, 1479, 1525, 2629, 2677, 2725, 2809, -1},
    {"Z", 90, 2825, 14, 252, 300, 348, 351, 375, 1479, 1525, 2629, 2677, 2725, 2809, 2813},
};

// Marks the first and last element of most blocks with values of their own and leaves the rest
// zero, so a wrong offset, element size or row length shows up as a wrong number.
QByteArray FitUnitsFixture(const FitUnitsLayoutCase& c)
{
    QByteArray b(c.size, '\0');
    // Four different bytes, so that a swapped byte order cannot pass unnoticed.
    Put32(b, 0, 0x01020304);                            // TimeRunning_ week 1
    Put32(b, 44, 7);                                    // TimeRunning_ week 12
    PutByte(b, 48, 0xAB);                               // WeeklyKcals_ first byte
    PutByte(b, 119, 0xCD);                              // WeeklyKcals_ last byte
    Put32(b, 120, 10);                                  // FITTUnits_ week 1
    Put32(b, 164, 120);                                 // FITTUnits_ week 12
    PutBytes(b, 168, kR6_1_5);                          // FITTUnitValue_ code 1
    // For 11 codes this is offset 168 + 60 = 228, for 14 codes 168 + 78 = 246.
    PutBytes(b, 168 + 6 * (c.valueCodes - 1), kR6_3_0); // last stored code
    Put32(b, c.collected, 111);
    Put32(b, c.collected + 44, 500);
    Put32(b, c.perActivity, 21);
    Put32(b, c.perActivity + 44, 22);
    PutByte(b, c.pwActivities, 4);
    PutByte(b, c.pwActivities + 1, 12);
    PutByte(b, c.pwActivities + 2, 14);
    Put16(b, c.pwPoints, 0x1234);
    // Two-byte elements: week 12 is 11 x 2 = 22 bytes after week 1.
    Put16(b, c.pwPoints + 22, 77);
    Put32(b, c.pwActWeek, 31);        // activity 1 week 1
    Put32(b, c.pwActWeek + 44, 32);   // activity 1 week 12
    Put32(b, c.pwActWeek + 48, 33);   // activity 2 week 1
    // Rows are activities and columns are weeks: (22 x 12 + 11) x 4 = 1100.
    Put32(b, c.pwActWeek + 1100, 34); // activity 23 week 12
    Put16(b, c.pointsPerPw, 41);
    // One two-byte element per activity here, so activity 23 is at 22 x 2 = 44.
    Put16(b, c.pointsPerPw + 44, 42);
    Put32(b, c.actWeek + 44, 200);   // activity 1 week 12
    Put32(b, c.actWeek + 48, 51);    // activity 2 week 1
    Put32(b, c.actWeek + 1100, 220); // activity 23 week 12
    Put32(b, c.calories, 3500);
    Put32(b, c.calories + 44, 9);
    Put32(b, c.timeInZone, 3725);
    Put32(b, c.timeInZone + 44, 36000);
    if (c.values6 >= 0) {
        PutBytes(b, c.values6, kR6_0_5);      // code 1
        PutBytes(b, c.values6 + 78, kR6_2_0); // code 14
        for (int i = 0; i < 4; ++i)
            PutByte(b, c.details + i, static_cast<uint8_t>(i + 1));
    }
    if (c.value15 >= 0) {
        // The 15th activity stands at the very end, the ten-minute value before the six-minute
        // one, so the blocks before it keep the offsets of the U layout.
        PutBytes(b, c.value15, kR6_12_5);
        PutBytes(b, c.value15 + 6, kR6_8_0);
    }
    return b;
}

// The marker has to be set before any decoding or encoding, because both take the layout from it
// and not from the column's length.
std::unique_ptr<TCardioTraindata> Programme(uint8_t marker)
{
    auto p = TCardioTraindata::CreateData(nullptr);
    p->byMoreActivities_ = marker;
    return p;
}

TEST(FitUnitsColumn, ReadsEveryLayoutAtItsOffsets)
{
    for (const auto& c : kLayouts) {
        SCOPED_TRACE(c.name);
        auto p = Programme(c.marker);
        DecodeFitUnitsColumn(FitUnitsFixture(c), *p);

        EXPECT_EQ(p->TimeRunning_[1], 0x01020304);
        EXPECT_EQ(p->TimeRunning_[12], 7);
        EXPECT_EQ(p->WeeklyKcals_[0], 0xAB);
        EXPECT_EQ(p->WeeklyKcals_[71], 0xCD);
        EXPECT_EQ(p->FITTUnits_[1], 10);
        EXPECT_EQ(p->FITTUnits_[12], 120);
        EXPECT_EQ(p->FITTUnitValue_[1].Value(), 1.5L);
        // Arrays by week, code or activity count from 1, so the last stored code is also the
        // index.
        EXPECT_EQ(p->FITTUnitValue_[c.valueCodes].Value(), 3.0L);
        EXPECT_EQ(p->CollectedFitUnits_[1], 111);
        EXPECT_EQ(p->CollectedFitUnits_[12], 500);
        EXPECT_EQ(p->CollectedUnitsPerActivity_[1], 21);
        EXPECT_EQ(p->CollectedUnitsPerActivity_[12], 22);
        // Unlike the arrays above, this one counts from 0.
        EXPECT_EQ(p->PWActivities_[0], 4);
        EXPECT_EQ(p->PWActivities_[1], 12);
        EXPECT_EQ(p->PWActivities_[2], 14);
        EXPECT_EQ(p->PWPointsAchieved_[1], 0x1234);
        EXPECT_EQ(p->PWPointsAchieved_[12], 77);
        EXPECT_EQ(p->PWActWeekPoints_[1][1], 31);
        EXPECT_EQ(p->PWActWeekPoints_[1][12], 32);
        EXPECT_EQ(p->PWActWeekPoints_[2][1], 33);
        EXPECT_EQ(p->PWActWeekPoints_[23][12], 34);
        EXPECT_EQ(p->PointsPerPWActivities_[1], 41);
        EXPECT_EQ(p->PointsPerPWActivities_[23], 42);
        EXPECT_EQ(p->ActWeekPoints_[1][12], 200);
        EXPECT_EQ(p->ActWeekPoints_[2][1], 51);
        EXPECT_EQ(p->ActWeekPoints_[23][12], 220);
        EXPECT_EQ(p->Calories_[1], 3500);
        EXPECT_EQ(p->Calories_[12], 9);
        EXPECT_EQ(p->TimeInZone_[1], 3725);
        EXPECT_EQ(p->TimeInZone_[12], 36000);
        if (c.values6 >= 0) {
            EXPECT_EQ(p->FITTUnitValue6_[1].Value(), 0.5L);
            EXPECT_EQ(p->FITTUnitValue6_[14].Value(), 2.0L);
            EXPECT_EQ(p->DetActivities_, (std::array<uint8_t, 4>{1, 2, 3, 4}));
        } else {
            EXPECT_EQ(p->FITTUnitValue6_[1].Value(), 0.0L);
            // Code 12 lies past the 11 values of the base layout and must not pick up bytes of the
            // next block.
            EXPECT_EQ(p->FITTUnitValue_[12].Value(), 0.0L);
        }
        // The 15th activity exists only in the 'Z' layout.
        EXPECT_EQ(p->FITTUnitValue_[15].Value(), c.value15 >= 0 ? 12.5L : 0.0L);
        EXPECT_EQ(p->FITTUnitValue6_[15].Value(), c.value15 >= 0 ? 8.0L : 0.0L);
    }
}

TEST(FitUnitsColumn, WritesTheLayoutTheMarkerSelects)
{
    for (const auto& c : kLayouts) {
        SCOPED_TRACE(c.name);
        const QByteArray fixture = FitUnitsFixture(c);
        auto p = Programme(c.marker);
        DecodeFitUnitsColumn(fixture, *p);
        const QByteArray written = EncodeFitUnitsColumn(*p);
        EXPECT_EQ(written.size(), c.size);
        // The whole column is compared, so bytes the fixture left at zero have to come back as
        // zero too. Marker 7 must write the same bytes as marker 0.
        EXPECT_EQ(written, fixture);
    }
}

TEST(FitUnitsColumn, ValuesOfLaterCodesAreNotWrittenInShorterLayouts)
{
    auto p = Programme(0);
    p->FITTUnitValue_[12] = Real6::FromValue(9.0L);
    p->FITTUnitValue_[15] = Real6::FromValue(9.0L);
    p->FITTUnitValue6_[1] = Real6::FromValue(9.0L);
    // A fresh programme, so that a zero in it means the value was not in the column.
    auto back = Programme(0);
    DecodeFitUnitsColumn(EncodeFitUnitsColumn(*p), *back);
    EXPECT_EQ(back->FITTUnitValue_[12].Value(), 0.0L);
    EXPECT_EQ(back->FITTUnitValue_[15].Value(), 0.0L);
    EXPECT_EQ(back->FITTUnitValue6_[1].Value(), 0.0L);

    // The values in p are still set; only the marker changes. The U layout has room for code 12
    // and the six-minute values, but not for code 15.
    p->byMoreActivities_ = TCardioTraindata::kMarkerU;
    back = Programme(TCardioTraindata::kMarkerU);
    DecodeFitUnitsColumn(EncodeFitUnitsColumn(*p), *back);
    EXPECT_EQ(back->FITTUnitValue_[12].Value(), 9.0L);
    EXPECT_EQ(back->FITTUnitValue6_[1].Value(), 9.0L);
    EXPECT_EQ(back->FITTUnitValue_[15].Value(), 0.0L);
}

TEST(FitUnitsColumn, ShortColumnFillsWhatItHoldsAndKeepsTheRest)
{
    const QByteArray full = FitUnitsFixture(kLayouts[0]);
    auto p = Programme(0);
    // Set beforehand to tell bytes that were read from bytes that were left alone.
    p->CollectedFitUnits_[1] = 0x11223344;
    p->CollectedFitUnits_[2] = 99;
    p->Calories_[1] = 5;
    // Two bytes into CollectedFitUnits_ week 1 (offset 234).
    DecodeFitUnitsColumn(full.left(236), *p);
    EXPECT_EQ(p->FITTUnits_[12], 120);
    EXPECT_EQ(p->FITTUnitValue_[11].Value(), 3.0L);
    // The two bytes that are there, 6F 00, replace the low half of 0x11223344; an element cut in
    // the middle is filled byte by byte.
    EXPECT_EQ(p->CollectedFitUnits_[1], 0x1122006F); // low bytes 111, high bytes kept
    EXPECT_EQ(p->CollectedFitUnits_[2], 99);
    EXPECT_EQ(p->Calories_[1], 5);
}

TEST(FitUnitsColumn, LongerColumnIsReadOnlyAsFarAsTheLayout)
{
    QByteArray column = FitUnitsFixture(kLayouts[2]);
    // Enough extra bytes to cover offsets 2813 to 2824, where the Z layout keeps the 15th
    // activity. With the U marker they must not be read as such.
    column.append(QByteArray(40, '\x7F'));
    auto p = Programme(TCardioTraindata::kMarkerU);
    DecodeFitUnitsColumn(column, *p);
    EXPECT_EQ(p->DetActivities_, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(p->FITTUnitValue_[15].Value(), 0.0L);
    // The extra bytes are not kept: writing gives the plain 2813 bytes again.
    EXPECT_EQ(EncodeFitUnitsColumn(*p), FitUnitsFixture(kLayouts[2]));
}

TEST(ProgrammeLoadRules, BaseLayoutGetsSixMinuteValuesFromTenMinuteValues)
{
    auto p = Programme(0);
    DecodeFitUnitsColumn(FitUnitsFixture(kLayouts[0]), *p);
    // Has to come after decoding, which would overwrite code 5 with the fixture's zero.
    p->FITTUnitValue_[5] = Real6::FromBytes(kR6_10_0);
    p->ApplyLoadRules();
    // 0.6 x 1.5 = 0.9: exponent 0x80, fraction 0.8 * 2^39 rounded
    const Real6::Bytes ninetenths{0x80, 0x66, 0x66, 0x66, 0x66, 0x66};
    // Compared byte by byte to pin the rounding to six bytes; 1.8 further down has no exact form
    // and is compared with a tolerance.
    EXPECT_EQ(p->FITTUnitValue6_[1].bytes(), ninetenths);
    EXPECT_EQ(p->FITTUnitValue6_[5].Value(), 6.0L);
    EXPECT_NEAR(static_cast<double>(p->FITTUnitValue6_[11].Value()), 1.8, 1e-11);
    EXPECT_EQ(p->FITTUnitValue6_[12].Value(), 0.0L); // no ten-minute value
}

TEST(ProgrammeLoadRules, StoredSixMinuteValuesAreKept)
{
    auto p = Programme(TCardioTraindata::kMarkerU);
    DecodeFitUnitsColumn(FitUnitsFixture(kLayouts[2]), *p);
    p->ApplyLoadRules();
    EXPECT_EQ(p->FITTUnitValue6_[1].Value(), 0.5L); // stored, not 0.6 x 1.5
    // The ten-minute value of code 14 is 3.0, so a recalculated value would be 1.8.
    EXPECT_EQ(p->FITTUnitValue6_[14].Value(), 2.0L);
}

TEST(ProgrammeLoadRules, WeekTwelveIsCappedAtItsActivityPoints)
{
    struct Case {
        int32_t week12;
        int32_t expected;
    };
    // Activity points of week 12 in the fixture: 200 + 220 = 420.
    for (const Case c : {Case{500, 420}, Case{300, 300}, Case{420, 420}}) {
        auto p = Programme(0);
        DecodeFitUnitsColumn(FitUnitsFixture(kLayouts[0]), *p);
        // The total is lowered to the activity points when it is above them, 500 to 420, and never
        // raised: 300 stays 300.
        p->CollectedFitUnits_[12] = c.week12;
        p->CollectedFitUnits_[11] = 9999; // other weeks are not checked
        p->ApplyLoadRules();
        EXPECT_EQ(p->CollectedFitUnits_[12], c.expected) << c.week12;
        EXPECT_EQ(p->CollectedFitUnits_[11], 9999);
    }
}

// --- weekshedule and actdetails ----------------------------------------------------------------

QByteArray SheduleRecord(uint8_t unused, uint8_t sessions, uint8_t hours, uint8_t minutes, std::array<uint8_t, 7> days)
{
    // One week takes 11 bytes: four single bytes, then a percentage for each of the seven days.
    QByteArray r(11, '\0');
    PutByte(r, 0, unused);
    PutByte(r, 1, sessions);
    PutByte(r, 2, hours);
    PutByte(r, 3, minutes);
    for (int i = 0; i < 7; ++i)
        PutByte(r, 4 + i, days[i]);
    return r;
}

TEST(WeekSheduleColumn, ReadsOneRecordPerWeekAndWritesThemBack)
{
    QByteArray column = SheduleRecord(9, 3, 1, 30, {30, 0, 40, 0, 30, 0, 0})
                        + SheduleRecord(0, 2, 2, 0, {0, 50, 0, 0, 50, 0, 0})
                        + SheduleRecord(0, 1, 0, 45, {0, 0, 0, 0, 0, 0, 100});
    auto p = Programme(0);
    DecodeWeekSheduleColumn(column, 3, *p);
    EXPECT_EQ(p->WeeksShedule_[1].Unused, 9);
    EXPECT_EQ(p->WeeksShedule_[1].RemainderSession, 3);
    // 1 hour and 30 minutes, joined from two bytes of the record.
    EXPECT_EQ(p->SheduleMinutes(1), 90);
    EXPECT_EQ(p->WeeksShedule_[1].DayPercent, (std::array<uint8_t, 7>{30, 0, 40, 0, 30, 0, 0}));
    EXPECT_EQ(p->SheduleMinutes(2), 120);
    EXPECT_EQ(p->SheduleMinutes(3), 45);
    EXPECT_EQ(p->WeeksShedule_[3].DayPercent[6], 100);
    EXPECT_EQ(p->SheduleMinutes(4), 0);
    // Equal only if the unused byte 9 of week 1 is written back as well.
    EXPECT_EQ(EncodeWeekSheduleColumn(*p, 3), column);
}

TEST(WeekSheduleColumn, ReadsAtMostTwentyFourWeeksAndWritesTheRestBackAsStored)
{
    QByteArray column;
    // Week w gets w hours, so a record that lands in the wrong week shows in its minutes.
    for (int w = 1; w <= 30; ++w)
        column += SheduleRecord(0, 2, static_cast<uint8_t>(w), 0, {50, 50, 0, 0, 0, 0, 0});
    auto p = Programme(0);
    DecodeWeekSheduleColumn(column, 30, *p);
    EXPECT_EQ(p->SheduleMinutes(24), 24 * 60);
    EXPECT_EQ(p->SheduleMinutes(25), 0);
    // The programme holds 24 weeks, yet all 30 are written: the last six records come from bytes
    // kept when the column was decoded.
    EXPECT_EQ(EncodeWeekSheduleColumn(*p, 30), column);
    EXPECT_EQ(EncodeWeekSheduleColumn(*p, -3), column) << "no week written by the station, all kept";
    // The kept bytes belong to the programme that decoded them, so a new one has nothing to write.
    EXPECT_TRUE(EncodeWeekSheduleColumn(*Programme(0), -3).isEmpty());
}

TEST(WeekSheduleColumn, ShortColumnLeavesLaterWeeksAlone)
{
    auto p = Programme(0);
    p->WeeksShedule_[2].Hours = 5;
    // Four weeks are announced but only one record is there; week 2 keeps its 5 hours and is not
    // cleared.
    DecodeWeekSheduleColumn(SheduleRecord(0, 1, 1, 0, {100, 0, 0, 0, 0, 0, 0}), 4, *p);
    EXPECT_EQ(p->SheduleMinutes(1), 60);
    EXPECT_EQ(p->WeeksShedule_[2].Hours, 5);
}

QByteArray ActRecord(uint8_t id, uint8_t hrMin, uint8_t hrMax, const std::array<uint8_t, 6>& ppm, uint8_t filler)
{
    // The filler stays in bytes 3 to 7 and 14 to 23, which none of the fields set below cover.
    QByteArray r(24, static_cast<char>(filler));
    PutByte(r, 0, id);
    PutByte(r, 1, hrMin);
    PutByte(r, 2, hrMax);
    PutBytes(r, 8, ppm);
    return r;
}

TEST(ActDetailsColumn, ReadsRecordsAndKeepsUnusedBytes)
{
    // 744 bytes are 31 records of 24; record n starts at 24 x (n - 1).
    QByteArray column(744, '\0');
    column.replace(0, 24, ActRecord(50, 120, 140, kR6_1_5, 0x5A));
    column.replace(24 * 2, 24, ActRecord(7, 100, 130, kR6_0_5, 0));
    column.replace(24 * 23, 24, ActRecord(9, 90, 110, kR6_2_0, 0)); // record 24
    auto p = Programme(0);
    DecodeActDetailsColumn(column, *p);
    EXPECT_EQ(p->CustomActTraining_[1].ActivityID, 50);
    EXPECT_EQ(p->CustomActTraining_[3].HRMax, 130);
    EXPECT_EQ(p->CustomActTraining_[24].ActivityID, 9);
    // The 0x5A filler of record 1 has to survive, so the record's unused bytes must be carried
    // along.
    EXPECT_EQ(EncodeActDetailsColumn(*p), column);

    struct Lookup {
        int32_t id, hrMin, hrMax;
        long double ppm;
    };
    const Lookup lookups[] = {
        {50, 120, 140, 1.5L},
        {7, 100, 130, 0.5L},
        {9, 0, 0, 0.0L},  // only in record 24, which is never searched
        {33, 0, 0, 0.0L}, // not there
    };
    for (const auto& l : lookups) {
        // Start values that no case expects, so the zeros for an activity that is not found must
        // have been written by the lookup itself.
        int32_t hrMin = -1, hrMax = -1;
        Real6 ppm = Real6::FromValue(99.0L);
        p->GetCustomActivity(l.id, hrMin, hrMax, ppm);
        EXPECT_EQ(hrMin, l.hrMin) << l.id;
        EXPECT_EQ(hrMax, l.hrMax) << l.id;
        EXPECT_EQ(ppm.Value(), l.ppm) << l.id;
    }
}

TEST(ActDetailsColumn, ShortColumnFillsWhatItHolds)
{
    auto p = Programme(0);
    p->CustomActTraining_[2].HRMax = 77;
    // One whole record and two bytes of the next, just enough for its id and lower heart rate; the
    // 77 in HRMax must stay.
    QByteArray column = ActRecord(50, 120, 140, kR6_1_5, 0) + QByteArray(2, '\x05');
    DecodeActDetailsColumn(column, *p);
    EXPECT_EQ(p->CustomActTraining_[1].HRMin, 120);
    EXPECT_EQ(p->CustomActTraining_[2].ActivityID, 5);
    EXPECT_EQ(p->CustomActTraining_[2].HRMin, 5);
    EXPECT_EQ(p->CustomActTraining_[2].HRMax, 77);
}

} // namespace
} // namespace oxlet
