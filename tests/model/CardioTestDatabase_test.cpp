// Cardio test rows written by hand, read through the model, and the writer of the same layout.
#include "ColumnFixtures.h"
#include "model/CardioTestColumns.h"
#include "model/CardioTestData.h"
#include "model/VantrelData.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

namespace oxlet {
namespace {

using namespace oxlet::test;

// Checks that a cardio test row typed in as SQL comes back field by field through the model, and
// that the model writes the same bytes again. Curve builds the test column by hand, RunRootSql
// puts it in the table, OpenTest selects the row by id, and the readers of TCardioTestData and
// TVantrelData take their fields from that open query. The writers are given the same query, so
// the row has to be open before either of them runs. A change to the column layout must be made in
// Curve and in the assertions together.
class CardioTestDatabase : public StationDatabaseTest {
protected:
    // Hands out the data module's shared qCardio, so a reference kept from an earlier call shows
    // the newly opened row. Closing and opening again is also what picks up SQL run in between.
    TDbQuery& OpenTest(int id)
    {
        TDbQuery& q = dm().qCardio;
        q.Close();
        q.SetSQL({QStringLiteral("Select * FROM CardioTest"), QStringLiteral("Where idcardiotest = :testid")});
        q.ParamByName(QStringLiteral("testid")).SetAsInteger(id);
        q.Open();
        return q;
    }

    // The digits go between the quotes of an SQL X'..' literal, which carries zero bytes through
    // the statement text.
    static QString Hex(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }
};

// 20 samples; sample 3 reads 15 (not valid); machine column and interval part given by the case.
QByteArray Curve(bool withIntervals)
{
    // An 11-byte header comes first, then 20 heart rates and the 20 values for RPM_, 51 bytes in
    // all.
    QByteArray b(11, '\0');
    PutByte(b, 0, 60);
    PutByte(b, 2, 5);
    Put16(b, 5, 2);
    // Begin of the cool-down, beyond the 20 samples; reading pulls it back, which the writer test
    // counts on.
    Put16(b, 7, 30);
    Put16(b, 9, 20);
    for (int i = 0; i < 20; ++i)
        b.append(static_cast<char>(i == 3 ? 15 : 100 + i));
    for (int i = 0; i < 20; ++i)
        b.append(static_cast<char>(50 + i));
    if (withIntervals) {
        // The interval part follows at offset 51. Its number at 2 is TimeIntervals_[1], the byte
        // at 102 is IntervalCount_ and the number at 104 is OrigTimeIntervals_[0].
        QByteArray marks(206, '\0');
        Put16(marks, 0, 4);
        Put16(marks, 2, 12);
        PutByte(marks, 102, 2);
        PutByte(marks, 103, 5);
        Put16(marks, 104, 3);
        b += marks;
    }
    return b;
}

TEST_F(CardioTestDatabase, ReadsTheRowAndItsCurves)
{
    QByteArray orig(4 + 20, '\0');
    // A column starting with this number is taken as original heart rates, with the samples from
    // offset 4 on.
    Put32(orig, 0, 0xAA9955);
    PutByte(orig, 4, 99);
    RunRootSql(
        QStringLiteral(
            "INSERT INTO CardioTest (IDCardioTest, ClientID, TestNumber, HREditTime, UserHR, WeightOnTestDate, TestStart,"
            " TestMachine, TestStatus, Notes, Coach, Lap, Protocol, CardioScore, machineNr, beltNo, beltSerialNo, BrandCycle,"
            " CycleVerNo, CycleSerNo, CoachMade, CoachMadeAt, CoachEditedAt, Warmup, P1, P4, P9, LocDescr, Surface, temperature,"
            " WeatherCond1, WeatherCond2, ShowANLineInPrintOut, NewWUCD, CardioTest, OrigHR)"
            " VALUES (5, 3001, 1, '2026-10-02 11:00:00', 4, 72.5, 259, 3, 4, 'n', 'c', 400, 0, 4.5, 2, 7, 8, 3, 'v', 's', 'm',"
            " '2026-10-01 09:30:00', '2026-10-02 11:00:00', 1, 11, 14, 19, 'track', 2, 12, 1, 2, 0, 0, X'%1', X'%2')")
            .arg(Hex(Curve(true)), Hex(orig)));
    auto t = TCardioTestData::CreateTest();
    ASSERT_TRUE(t->ReadFromCardioDB(&OpenTest(5)));
    EXPECT_EQ(t->ID_, 5);
    EXPECT_EQ(t->EditHRUser_, 4);
    EXPECT_EQ(t->EditHRDate_, TDateTime::FromDateTime(2026, 10, 2, 11, 0, 0));
    EXPECT_EQ(t->WeightOnTestDate_.Value(), 72.5L);
    EXPECT_EQ(t->TestStart_, 3); // low byte of 259
    EXPECT_EQ(t->TestMachine_, TTestMachine::tmField);
    EXPECT_EQ(t->TestStatus_, TTestStatus::tsTraining);
    EXPECT_EQ(t->Protocol_, 1); // field test on a 400 m lap
    EXPECT_EQ(t->CardioScore_.Value(), 4.5L);
    EXPECT_EQ(t->TestDate_, TDateTime::FromDateTime(2026, 10, 1, 9, 30, 0)); // when it was made
    EXPECT_TRUE(t->bTreadmillWarmup_);
    EXPECT_FALSE(t->bNewWUCD_);
    EXPECT_EQ(t->Actlevel_, 11);
    EXPECT_EQ(t->mainActivity_, 14);
    EXPECT_EQ(t->mainParameter_, 19);
    EXPECT_TRUE(t->bLastTest_); // one row, test number 1
    // Count_ is the index of the last sample, not the number of samples: 20 samples give 19, and
    // RPM_[19] is 50 + 19 = 69.
    EXPECT_EQ(t->Count_, 19);
    EXPECT_EQ(t->RPM_[19], 69);
    EXPECT_EQ(t->TimeIntervals_[1], 12);
    EXPECT_EQ(t->IntervalCount_, 2);
    EXPECT_EQ(t->OrigTimeIntervals_[0], 3);
    EXPECT_EQ(t->isOrigHR_, 0xAA9955);
    EXPECT_EQ(t->OrigHRData_[0], 99);

    // Lap 200 makes protocol 0; other machines keep the stored protocol.
    RunRootSql(QStringLiteral("UPDATE CardioTest SET Lap = 200, Protocol = 7"));
    ASSERT_TRUE(t->ReadFromCardioDB(&OpenTest(5)));
    EXPECT_EQ(t->Protocol_, 0);
    // The column now starts with another number. Because t is reused, the 99 from the first read
    // must be cleared and not just left alone.
    RunRootSql(QStringLiteral("UPDATE CardioTest SET TestMachine = 2, OrigHR = X'01020304'"));
    ASSERT_TRUE(t->ReadFromCardioDB(&OpenTest(5)));
    EXPECT_EQ(t->Protocol_, 7);
    EXPECT_EQ(t->isOrigHR_, 0);
    EXPECT_EQ(t->OrigHRData_[0], 0);
}

TEST_F(CardioTestDatabase, MachinesOneAndTwoReadNoIntervalPart)
{
    for (int machine : {1, 2}) {
        // Both rounds insert id 6, so the row of the round before has to go first.
        RunRootSql(QStringLiteral("DELETE FROM CardioTest"));
        // The interval part is in the column for both machines, so the zeros below show that the
        // reader goes by the machine and not by the column's length.
        RunRootSql(QStringLiteral("INSERT INTO CardioTest (IDCardioTest, ClientID, TestNumber, TestMachine, CardioTest)"
                                  " VALUES (6, 3001, 2, %1, X'%2')")
                       .arg(machine)
                       .arg(Hex(Curve(true))));
        auto t = TCardioTestData::CreateTest();
        ASSERT_TRUE(t->ReadFromCardioDB(&OpenTest(6)));
        EXPECT_EQ(t->IntervalCount_, 0) << machine;
        EXPECT_EQ(t->TimeIntervals_[1], 0) << machine;
        EXPECT_FALSE(t->bLastTest_) << machine; // test number 2 of a one-row selection
    }
}

TEST_F(CardioTestDatabase, WriterKeepsTheLayoutAndTheWholeCurve)
{
    RunRootSql(
        QStringLiteral("INSERT INTO CardioTest (IDCardioTest, ClientID, TestNumber, TestMachine, CardioTest, VTL)"
                       " VALUES (7, 3001, 1, 3, X'%1', NULL)")
            .arg(Hex(Curve(true))));
    auto t = TCardioTestData::CreateTest();
    TDbQuery& q = OpenTest(7);
    ASSERT_TRUE(t->ReadFromCardioDB(&q));
    TVantrelData model;
    model.DeflPoint_ = {Real6::FromValue(12.5L), 171};
    model.Regr1_.B1 = Real6::FromValue(8.0L);
    ASSERT_TRUE(t->SaveToDB(&q));
    ASSERT_TRUE(model.SaveToCardioDB(&q));

    // Every sample is written back, the invalid one too; the interval part stays for machine 3.
    QByteArray expected = Curve(true);
    Put16(expected, 7, 19); // the cool-down begin was pulled back to the valid samples
    // HEX answers in capitals while toHex gives small letters, and the client's output ends in a
    // newline.
    EXPECT_EQ(RunRootSql(QStringLiteral("SELECT HEX(CardioTest) FROM CardioTest")).trimmed(),
              QString::fromLatin1(expected.toHex().toUpper()));
    // VTL starts with the deflection point: 12.5 as the six bytes 84 00 00 00 00 48, then 171 as
    // AB 00. The final 1 says that EditDate holds today's date.
    EXPECT_EQ(
        RunRootSql(
            QStringLiteral("SELECT CONCAT(LENGTH(VTL), ' ', HEX(SUBSTRING(VTL, 1, 8)), ' ', DATE(EditDate) = CURDATE())"
                           " FROM CardioTest"))
            .trimmed(),
        QStringLiteral("81 840000000048AB00 1"));

    // A cycle test is written without the interval part.
    t->TestMachine_ = TTestMachine::tmCycle;
    // Without the 206 interval bytes, Curve's layout comes to 11 + 20 + 20 = 51 bytes.
    ASSERT_TRUE(t->SaveToDB(&q));
    EXPECT_EQ(RunRootSql(QStringLiteral("SELECT LENGTH(CardioTest) FROM CardioTest")).trimmed(),
              QString::number(CardioTestColumnSize(20, false)));
    auto back = TCardioTestData::CreateTest();
    TVantrelData backModel;
    ASSERT_TRUE(back->ReadFromCardioDB(&OpenTest(7)));
    ASSERT_TRUE(backModel.ReadFromCardioDB(&OpenTest(7)));
    EXPECT_EQ(back->TestMachine_, TTestMachine::tmCycle);
    // Compares all the heart rates, so the invalid sample 3 must survive the round trip too.
    EXPECT_EQ(back->HRData_, t->HRData_);
    EXPECT_EQ(backModel.DeflPoint_, model.DeflPoint_);
    EXPECT_EQ(backModel.Regr1_, model.Regr1_);
}

TEST_F(CardioTestDatabase, MissingColumnsGiveFalseNotACrash)
{
    auto t = TCardioTestData::CreateTest();
    EXPECT_FALSE(t->ReadFromCardioDB(nullptr));
    EXPECT_FALSE(t->SaveToDB(nullptr));
    TVantrelData m;
    EXPECT_FALSE(m.ReadFromCardioDB(nullptr));

    // A selection without the curve column: the test's fields load, the curves are not there.
    TDbQuery& q = dm().qExec;
    RunRootSql(QStringLiteral("INSERT INTO CardioTest (IDCardioTest, ClientID, TestNumber) VALUES (8, 3001, 1)"));
    q.Close();
    q.SetSQL({QStringLiteral("Select IDCardioTest FROM CardioTest")});
    q.Open();
    // The two readers answer the same selection differently: the model returns false, the test
    // lets the exception through.
    EXPECT_FALSE(m.ReadFromCardioDB(&q));
    EXPECT_THROW(t->ReadFromCardioDB(&q), EDatabaseError); // a missing column reaches the caller
}

} // namespace
} // namespace oxlet
