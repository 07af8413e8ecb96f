// Column VTL (the heart-rate model) read from a fixture written by hand from its layout.
#include "ColumnFixtures.h"
#include "model/VantrelData.h"

#include <gtest/gtest.h>

namespace oxlet {
namespace {

using namespace oxlet::test;

// Builds a column by hand and checks that DecodeVtlColumn reads it and EncodeVtlColumn writes it
// back. The bytes are an 81-byte head followed by 16 bytes for each curve point. The stored count
// and the number of points appended are separate arguments, so a test can make a column that
// promises more points than it holds. The tests cover a complete, an over-long, a cut-off and an
// empty column.
QByteArray VtlColumn(uint16_t count, int pointsWritten)
{
    QByteArray b(81, '\0');
    PutBytes(b, 0, kR6_10_0); // DeflPoint_.X
    PutByte(b, 6, 160);       // DeflPoint_.Y
    PutBytes(b, 8, kR6_8_0);  // DeflPoint05_.X
    PutByte(b, 14, 140);
    PutBytes(b, 16, kR6_12_5); // MaxPoint_.X
    PutByte(b, 22, 190);
    PutBytes(b, 24, kR6_60_0); // Regr1_.B0
    PutBytes(b, 32, kR6_8_0);  // Regr1_.B1
    PutBytes(b, 40, kR6_0_5);  // Regr1_.R
    PutBytes(b, 48, kR6_75_0); // Regr2_.B0
    PutBytes(b, 56, kR6_3_0);  // Regr2_.B1
    PutBytes(b, 64, kR6_1_5);  // Regr2_.R
    Put16(b, 72, count);
    PutBytes(b, 74, kR6_2_0); // Regr_
    PutByte(b, 80, 1);        // TrainType_ Cond_Train
    for (int i = 0; i < pointsWritten; ++i) {
        // Point i is filled with i + 1, so a value read back tells which point it came from:
        // VTL_[2] holds 3s.
        QByteArray point(16, static_cast<char>(i + 1));
        b += point;
    }
    return b;
}

TEST(VtlColumn, ReadsEveryFieldAtItsOffset)
{
    const QByteArray column = VtlColumn(3, 3);
    ASSERT_EQ(column.size(), 81 + 3 * 16);
    TVantrelData m;
    DecodeVtlColumn(column, m);
    EXPECT_EQ(m.DeflPoint_.X.Value(), 10.0L);
    EXPECT_EQ(m.DeflPoint_.Y, 160);
    EXPECT_EQ(m.DeflPoint05_.X.Value(), 8.0L);
    EXPECT_EQ(m.DeflPoint05_.Y, 140);
    EXPECT_EQ(m.MaxPoint_.X.Value(), 12.5L);
    EXPECT_EQ(m.MaxPoint_.Y, 190);
    EXPECT_EQ(m.Regr1_.B0.Value(), 60.0L);
    EXPECT_EQ(m.Regr1_.B1.Value(), 8.0L);
    EXPECT_EQ(m.Regr1_.R.Value(), 0.5L);
    EXPECT_EQ(m.Regr2_.B0.Value(), 75.0L);
    EXPECT_EQ(m.Regr2_.B1.Value(), 3.0L);
    EXPECT_EQ(m.Regr2_.R.Value(), 1.5L);
    EXPECT_EQ(m.Count_, 3);
    EXPECT_EQ(m.Regr_.Value(), 2.0L);
    EXPECT_EQ(m.TrainType_, TTrainType::Cond_Train);
    EXPECT_EQ(m.VTL_[0][0], 1);
    EXPECT_EQ(m.VTL_[2][15], 3);
    EXPECT_EQ(m.VTL_[3][0], 0);
    // The round trip compares whole columns, so the gaps between fields, such as byte 7, must come
    // back as zero.
    EXPECT_EQ(EncodeVtlColumn(m), column);
}

TEST(VtlColumn, CurveBeyondOneHundredAndOnePointsIsCut)
{
    TVantrelData m;
    DecodeVtlColumn(VtlColumn(150, 150), m);
    EXPECT_EQ(m.Count_, 101);
    // Index 100 is the last point kept, and it was filled with 101.
    EXPECT_EQ(m.VTL_[100][0], 101);
    EXPECT_EQ(EncodeVtlColumn(m).size(), 81 + 101 * 16);
}

TEST(VtlColumn, ShortColumnKeepsTheCurveZeroAndReadsWhatIsThere)
{
    TVantrelData m;
    // A leftover 9 in point 1, which the column counts but does not hold, shows whether the curve
    // is cleared.
    m.VTL_[1].fill(9);
    DecodeVtlColumn(VtlColumn(5, 1), m);
    EXPECT_EQ(m.VTL_[0][0], 1);
    EXPECT_EQ(m.VTL_[1][0], 0); // zeroed before reading
    EXPECT_EQ(m.Regr1_.B1.Value(), 8.0L);

    TVantrelData empty;
    DecodeVtlColumn(QByteArray(), empty);
    EXPECT_EQ(empty.Count_, 0);
    EXPECT_EQ(empty.DeflPoint_.X.Value(), 0.0L);
}

} // namespace
} // namespace oxlet
