// The curve column and the first-recorded heart-rate column of a cardio test, read from
// fixtures written by hand from the layout.
#include "ColumnFixtures.h"
#include "model/CardioTestColumns.h"

#include <gtest/gtest.h>

namespace oxlet {
namespace {

using namespace oxlet::test;

// Header, n heart rates (hr(i)), n speeds (rpm(i)); with marks: 51 marks (mark(i)), count,
// sampling interval again, and (unless older) 51 first-recorded marks (orig(i)).
QByteArray CurveColumn(int storedCount, int samplesWritten, bool withMarks, bool olderRow, uint8_t markCount,
                       uint16_t dataBeg = 30, uint16_t coolDownBeg = 250)
{
    // The header takes 11 bytes: five single bytes, then three 16-bit values at 5, 7 and 9. Heart
    // rates follow from offset 11, speeds from 11 + n and marks from 11 + 2n, so 300 samples put
    // the first mark at 611.
    QByteArray b(11, '\0');
    PutByte(b, 0, 70); // LowerRPM_
    PutByte(b, 1, 90); // HigherRPM_
    PutByte(b, 2, 5);  // SamplesInterval_
    PutByte(b, 3, 25); // PowerChange_
    PutByte(b, 4, 8);  // LastInterval_
    Put16(b, 5, dataBeg);
    Put16(b, 7, coolDownBeg);
    Put16(b, 9, static_cast<uint16_t>(storedCount));
    // Rates run from 100 to 199 and repeat, all high enough to count as valid. Speeds repeat after
    // 200 instead, so a read at the wrong offset gives a different number: sample 299 has rate 199
    // and speed 99.
    for (int i = 0; i < samplesWritten; ++i)
        b.append(static_cast<char>(100 + i % 100));
    for (int i = 0; i < samplesWritten; ++i)
        b.append(static_cast<char>(i % 200));
    if (withMarks) {
        // 51 marks of two bytes fill 0 to 101, then come the count and the second sampling
        // interval. That interval is 6 where the header says 5, which shows which copy was read.
        QByteArray marks(102 + 2, '\0');
        for (int i = 0; i < 51; ++i)
            Put16(marks, 2 * i, static_cast<uint16_t>(1000 + i));
        PutByte(marks, 102, markCount);
        PutByte(marks, 103, 6); // sampling interval, second copy
        b += marks;
        if (!olderRow) {
            QByteArray orig(102, '\0');
            // Starting at 2000 instead of 1000 tells these marks from the ones above, and so a
            // real read from a copy.
            for (int i = 0; i < 51; ++i)
                Put16(orig, 2 * i, static_cast<uint16_t>(2000 + i));
            b += orig;
        }
    }
    return b;
}

TEST(CurveColumn, ReadsHeaderCurvesAndMarksAtTheirOffsets)
{
    const QByteArray column = CurveColumn(300, 300, true, false, 12);
    ASSERT_EQ(column.size(), CardioTestColumnSize(300, true));
    auto t = TCardioTestData::CreateTest();
    DecodeCardioTestColumn(column, 3, *t);
    EXPECT_EQ(t->LowerRPM_, 70);
    EXPECT_EQ(t->HigherRPM_, 90);
    EXPECT_EQ(t->PowerChange_, 25);
    EXPECT_EQ(t->LastInterval_, 8);
    EXPECT_EQ(t->DataBeg_, 30);
    EXPECT_EQ(t->CoolDownBeg_, 250);
    EXPECT_EQ(t->Count_, 300);
    EXPECT_EQ(t->HRData_[0], 100);
    EXPECT_EQ(t->HRData_[299], 199);
    EXPECT_EQ(t->HRData_[300], 0);
    EXPECT_EQ(t->RPM_[0], 0);
    EXPECT_EQ(t->RPM_[299], 99);
    EXPECT_EQ(t->TimeIntervals_[0], 1000); // from offset 611
    EXPECT_EQ(t->TimeIntervals_[50], 1050);
    EXPECT_EQ(t->IntervalCount_, 12);
    EXPECT_EQ(t->SamplesInterval_, 6); // the second copy wins
    EXPECT_EQ(t->OrigTimeIntervals_[0], 2000);
    EXPECT_EQ(t->OrigTimeIntervals_[50], 2050);
    // The header is left out of the comparison because the decoded test keeps a single sampling
    // interval, 6, while the fixture's header holds 5.
    EXPECT_EQ(EncodeCardioTestColumn(*t, 300, true).mid(11), column.mid(11));
}

TEST(CurveColumn, LowHeartRatesAreNotValidSamples)
{
    QByteArray column = CurveColumn(300, 300, true, false, 3, 30, 299);
    // Sample 0 becomes 1, sample 5 becomes 19, and 150 and 299 become 10. All four lie below 20,
    // so 300 - 4 = 296 remain valid, and the cool-down start of 299 has to come down to 296.
    for (int i : {0, 5, 150, 299})
        PutByte(column, 11 + i, static_cast<uint8_t>(i == 0 ? 1 : i == 5 ? 19 : 10));
    PutByte(column, 11 + 6, 20); // 20 is valid
    auto t = TCardioTestData::CreateTest();
    DecodeCardioTestColumn(column, 3, *t);
    EXPECT_EQ(t->Count_, 296);
    EXPECT_EQ(t->CoolDownBeg_, 296); // pulled back to the valid count
    EXPECT_EQ(t->RPM_[299], 99);     // all 300 speed samples
    EXPECT_EQ(t->TimeIntervals_[0], 1000);
    // Saving writes the whole curve, low samples included.
    EXPECT_EQ(EncodeCardioTestColumn(*t, 300, true).mid(11, 600), column.mid(11, 600));
}

// The column does hold marks, but machines 0 to 2 must ignore them and keep the header's sampling
// interval of 5.
TEST(CurveColumn, MachinesBelowFieldTestsHaveNoIntervalPart)
{
    for (int machine : {0, 1, 2}) {
        auto t = TCardioTestData::CreateTest();
        DecodeCardioTestColumn(CurveColumn(100, 100, true, false, 4), machine, *t);
        EXPECT_EQ(t->IntervalCount_, 0) << machine;
        EXPECT_EQ(t->TimeIntervals_[0], 0) << machine;
        EXPECT_EQ(t->OrigTimeIntervals_[0], 0) << machine;
        EXPECT_EQ(t->SamplesInterval_, 5) << machine;
    }
    auto t = TCardioTestData::CreateTest();
    DecodeCardioTestColumn(CurveColumn(100, 100, true, false, 4), 7, *t);
    EXPECT_EQ(t->IntervalCount_, 4);
    // The caller decides whether the interval part is written: with false it is left out even
    // though this test has marks.
    EXPECT_EQ(EncodeCardioTestColumn(*t, 100, false).size(), CardioTestColumnSize(100, false));
}

TEST(CurveColumn, OlderRowsCopyTheirMarksAsFirstRecorded)
{
    struct Case {
        uint8_t markCount;
        int copied;
        int extraBytes;
    };
    // A column ending after the second sampling interval (or one byte later) is an older row.
    const Case cases[] = {{5, 5, 0}, {5, 5, 1}, {60, 51, 0}, {0, 0, 0}};
    // With 100 samples the older column ends at 11 + 200 + 104 = 315 bytes, and a single byte more
    // is still too short for a mark. The copy takes as many marks as the count says, but a count
    // of 60 stops at the 51 that exist.
    for (const auto& c : cases) {
        QByteArray column = CurveColumn(100, 100, true, true, c.markCount);
        column.append(QByteArray(c.extraBytes, '\x01'));
        auto t = TCardioTestData::CreateTest();
        DecodeCardioTestColumn(column, 3, *t);
        for (int i = 0; i < 51; ++i) {
            const int expected = i < c.copied ? 1000 + i : 0;
            EXPECT_EQ(t->OrigTimeIntervals_[i], expected) << int(c.markCount) << " mark " << i;
        }
    }
    // Two bytes more are read as the first first-recorded mark.
    QByteArray column = CurveColumn(100, 100, true, true, 5);
    // Two bytes are enough to switch from copying to reading, so mark 1 stays 0 instead of taking
    // 1001 from the other marks. Equal bytes make the value the same in either byte order.
    column.append(QByteArray(2, '\x02'));
    auto t = TCardioTestData::CreateTest();
    DecodeCardioTestColumn(column, 3, *t);
    EXPECT_EQ(t->OrigTimeIntervals_[0], 0x0202);
    EXPECT_EQ(t->OrigTimeIntervals_[1], 0);
}

TEST(CurveColumn, CountBeyondTheArraysIsCut)
{
    // 900 stored samples: 801 are read; speeds and marks come from where the layout has them.
    QByteArray column = CurveColumn(900, 900, true, false, 2);
    // Offsets must follow the stored count, not the cut one: speeds start at 11 + 900 = 911.
    // Starting at 11 + 801 = 812 would read heart rate sample 801, which is 101, as the first
    // speed.
    auto t = TCardioTestData::CreateTest();
    DecodeCardioTestColumn(column, 3, *t);
    EXPECT_EQ(t->Count_, 801);
    EXPECT_EQ(t->HRData_[800], 100 + 800 % 100);
    EXPECT_EQ(t->RPM_[0], 0);
    EXPECT_EQ(t->RPM_[1], 1);
    EXPECT_EQ(t->RPM_[800], 800 % 200);
    EXPECT_EQ(t->TimeIntervals_[0], 1000);
    EXPECT_EQ(t->IntervalCount_, 2);
    // Asking for 900 samples writes 801, as many as the arrays hold.
    EXPECT_EQ(EncodeCardioTestColumn(*t, 900, true).size(), CardioTestColumnSize(801, true));
}

TEST(CurveColumn, ImplausibleDataBeginIsReplaced)
{
    struct Case {
        uint16_t stored, read;
    };
    // 600 is the last value accepted and anything higher becomes 1, while 0 is kept. The limit
    // does not depend on the curve, which has 10 samples here.
    for (const Case c : {Case{600, 600}, Case{601, 1}, Case{65535, 1}, Case{0, 0}}) {
        auto t = TCardioTestData::CreateTest();
        DecodeCardioTestColumn(CurveColumn(10, 10, false, false, 0, c.stored, 5), 1, *t);
        EXPECT_EQ(t->DataBeg_, c.read) << c.stored;
    }
}

TEST(CurveColumn, TruncatedColumnFillsWhatItHolds)
{
    const QByteArray full = CurveColumn(300, 300, true, false, 12);
    auto t = TCardioTestData::CreateTest();
    // A planted value shows that a column ending before the marks neither overwrites the
    // first-recorded ones nor triggers the copy made for older rows.
    t->OrigTimeIntervals_[0] = 77;
    // Keeps the header and half of the heart rates. Count_ still becomes 300 below, so it does not
    // tell how many samples were really there.
    DecodeCardioTestColumn(full.left(11 + 150), 3, *t);
    EXPECT_EQ(t->HRData_[149], 100 + 49);
    EXPECT_EQ(t->HRData_[150], 0);
    EXPECT_EQ(t->RPM_[0], 0);
    EXPECT_EQ(t->TimeIntervals_[0], 0);
    EXPECT_EQ(t->OrigTimeIntervals_[0], 77); // nothing there to read
    EXPECT_EQ(t->Count_, 300);

    auto empty = TCardioTestData::CreateTest();
    DecodeCardioTestColumn(QByteArray(), 3, *empty);
    EXPECT_EQ(empty->Count_, 0);
    EXPECT_EQ(empty->LowerRPM_, 75); // nothing read, the creation value stays
}

TEST(OrigHRColumn, MarkerSelectsTheFirstRecordedCurve)
{
    QByteArray marked(4 + 10, '\0');
    // The column is a four-byte marker followed by one byte per heart rate, 14 bytes in all for
    // ten samples.
    Put32(marked, 0, 0xAA9955);
    for (int i = 0; i < 10; ++i)
        PutByte(marked, 4 + i, static_cast<uint8_t>(120 + i));
    QByteArray otherMarker = marked;
    // Differs from the marker by one, so a near match must be refused as well.
    Put32(otherMarker, 0, 0xAA9956);

    struct Case {
        const char* name;
        QByteArray column;
        int32_t isOrig;
        uint8_t first;
    };
    const Case cases[] = {
        {"marked", marked, 0xAA9955, 120},
        {"other marker", otherMarker, 0, 0},
        {"empty", QByteArray(), 0, 0},
        {"marker cut short", marked.left(2), 0, 0},
    };
    for (const auto& c : cases) {
        auto t = TCardioTestData::CreateTest();
        // Cleared first, so that a 0 afterwards shows that a refused column wrote nothing.
        t->OrigHRData_.Fill(0);
        DecodeOrigHRColumn(c.column, 10, *t);
        EXPECT_EQ(t->isOrigHR_, c.isOrig) << c.name;
        EXPECT_EQ(t->OrigHRData_[0], c.first) << c.name;
        // Ten samples were asked for, so the one after them must stay untouched.
        EXPECT_EQ(t->OrigHRData_[10], 0) << c.name;
    }
    auto t = TCardioTestData::CreateTest();
    DecodeOrigHRColumn(marked, 10, *t);
    // Encoding has to write the marker again, or the saved curve would be refused at the next
    // read.
    EXPECT_EQ(EncodeOrigHRColumn(*t, 10), marked);
}

} // namespace
} // namespace oxlet
