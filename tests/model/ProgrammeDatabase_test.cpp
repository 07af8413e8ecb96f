// The programme record against the private server: the demo rows, saving inside a caller's
// transaction, and rows written by hand in the stored layouts.
#include "ColumnFixtures.h"
#include "demo/DemoData.h"
#include "model/CardioTraindata.h"
#include "model/MemberSession.h"
#include "data/StationLog.h"
#include "support/TestDatabase.h"

#include <QFile>

#include <algorithm>
#include <future>
#include <thread>

#include <gtest/gtest.h>

namespace oxlet {
namespace {

using namespace oxlet::test;

// Holds the tests that work with one record at a time. Each test writes rows with root SQL, loads
// them through a MemberSession on the station's data module, and checks both the record in memory
// and the columns the server holds.
class ProgrammeDatabase : public StationDatabaseTest {
protected:
    std::unique_ptr<MemberSession> Session(int32_t member)
    {
        // The clock is pinned to 0.4 of a day past midnight of the demo day (09:36), so week()
        // gives the same answer on whatever day the tests run. MFPID_ is set before
        // CreateMemberObjects, as in every session built here, because ReadFromDB finds the
        // programme by member.
        auto s = std::make_unique<MemberSession>(&dm());
        s->SetClock([] { return demo::DemoDay() + 0.4; });
        s->MFPID_ = member;
        s->CreateMemberObjects();
        return s;
    }

    // Trimming removes the line end around the client's output, so a single value can be compared
    // with an exact string.
    QString Sql(const QString& sql) { return RunRootSql(sql).trimmed(); }
};

TEST_F(ProgrammeDatabase, DemoProgrammesOfAllKindsLoadBack)
{
    const auto members = demo::WriteDemoData(*OpenAdminDataModule());
    // This has to stop the test on failure, because the loop below indexes the four entries of
    // expected by the position of the member.
    ASSERT_EQ(members.size(), 4u);
    struct Expected {
        int32_t member;
        bool vantrel, redevev, rez;
        int length;
    };
    // The last number is the byte length of the FITUnits column: 2707 for the base layout, 2813
    // for 'U' and 2825 for 'Z'. The rows cover one programme of each kind, and both 1003 and 1004
    // use the base layout.
    const Expected expected[] = {
        {1001, true, false, false, 2813},
        {1002, false, false, true, 2825},
        {1003, false, true, false, 2707},
        {1004, false, false, false, 2707},
    };
    for (std::size_t i = 0; i < members.size(); ++i) {
        const auto& m = members[i];
        const auto& e = expected[i];
        SCOPED_TRACE(m.member);
        ASSERT_EQ(m.member, e.member);
        EXPECT_GE(m.weekOnDemoDay, 3);
        EXPECT_LE(m.weekOnDemoDay, 11);
        EXPECT_EQ(Sql(QStringLiteral("SELECT LENGTH(FITUnits) FROM CardioTrainings WHERE IDcardioTrainings = %1")
                          .arg(m.programmeId)),
                  QString::number(e.length));

        auto s = Session(m.member);
        TCardioTraindata& p = *s->Train_;
        ASSERT_TRUE(p.ReadFromDB());
        EXPECT_EQ(p.ID_, m.programmeId); // 1001's older programme is not the current one
        EXPECT_EQ(p.ISVantrelTraining(), e.vantrel);
        EXPECT_EQ(p.IsInRedeVevTraining(), e.redevev);
        EXPECT_EQ(p.ISTMVTraining(), e.rez);
        EXPECT_EQ(p.TrainBegdate_, m.start);
        EXPECT_EQ(p.week(), m.weekOnDemoDay);
        EXPECT_EQ(p.TestID_, m.testId);
        EXPECT_EQ(p.BasedOnTestHR_, m.testId); // BaseTest 0 falls back to the programme's own test
        EXPECT_EQ(p.cardioTestbase_->ID_, m.testId);
        EXPECT_GT(p.Vtrelbase_->DeflPoint_.X.Value(), 5.0L);
        EXPECT_GT(p.cardioTestbase_->Count_, 100);

        // The counters hold exactly the stored trainings of the weeks before.
        const int trainings =
            Sql(QStringLiteral("SELECT COUNT(*) FROM OxletTrainings WHERE ClientID = %1 AND TrainID = %2")
                    .arg(m.member)
                    .arg(m.programmeId))
                .toInt();
        // Two trainings are stored for each finished week and none for the running one: a member
        // in week 5 has 2 * 4 = 8.
        EXPECT_EQ(trainings, 2 * (m.weekOnDemoDay - 1));
        // The sum is not narrowed by TrainID, so it also takes in trainings under an older
        // programme. It can match the current programme's counters only if those trainings add no
        // units.
        const int units =
            Sql(QStringLiteral("SELECT SUM(Units1) FROM OxletTrainings WHERE ClientID = %1").arg(m.member)).toInt();
        int credited = 0;
        // The week counters are indexed from 1, so the loop runs over weeks 1 to 12 and leaves out
        // element 0.
        for (int w = 1; w <= 12; ++w)
            credited += p.PWPointsAchieved_[w];
        EXPECT_EQ(credited, units);
        EXPECT_GT(units, 0);
        if (p.IsCustomTraining()) {
            EXPECT_EQ(p.Location_, 1);
            EXPECT_GT(p.SheduleMinutes(1), 0);
            EXPECT_EQ(p.CollectedFitUnits_[1], 0); // custom programmes credit no collected units
            int32_t hrMin = 0, hrMax = 0;
            Real6 ppm;
            p.GetCustomActivity(p.PWActivities_[0], hrMin, hrMax, ppm);
            EXPECT_GT(hrMax, hrMin);
            EXPECT_GT(ppm.Value(), 0.0L);
        } else {
            // The Oxlet's zones of the programme's activities come from the demo coefficients.
            s->BirthDate_ = m.member == 1001 ? TDateTime::FromDate(1984, 3, 15) : TDateTime::FromDate(1968, 1, 30);
            s->Sex_ = m.member == 1001 ? 1 : 0;
            // One open query row feeds both the test and the Vtrel_ object, so it must stay open
            // until both have read it. MakeHRScores comes after the reads, since it works from
            // what they loaded, and before the zones are asked for.
            TDbQuery& q = dm().qCardio;
            q.Close();
            q.SetSQL({QStringLiteral("Select * FROM CardioTest"), QStringLiteral("Where idcardiotest = :testid")});
            q.ParamByName(QStringLiteral("testid")).SetAsInteger(m.testId);
            q.Open();
            ASSERT_TRUE(s->CardioTest_->ReadFromCardioDB(&q));
            ASSERT_TRUE(s->Vtrel_->ReadFromCardioDB(&q));
            s->Vtrel_->MakeHRScores();
            for (int k = 0; k < 3; ++k) {
                uint8_t lo = 0, hi = 0;
                EXPECT_TRUE(p.Vtrelbase_->GetHRZoneForActivity(p.PWActivities_[k], lo, hi)) << int(p.PWActivities_[k]);
                EXPECT_GT(lo, 90) << int(p.PWActivities_[k]);
                // The subtraction is done in int, so a zone with its limits swapped gives a
                // negative width and fails here instead of wrapping round to a large byte.
                EXPECT_GE(hi - lo, 12) << int(p.PWActivities_[k]);
                EXPECT_LT(hi, 200) << int(p.PWActivities_[k]);
            }
            EXPECT_EQ(p.CollectedFitUnits_[1], p.PWPointsAchieved_[1]);
            EXPECT_GT(p.FITTUnits_[1], 0);
            EXPECT_GT(p.FITTUnitValue6_[1].Value(), 0.0L); // stored, or filled from the ten-minute value
        }
    }
}

TEST_F(ProgrammeDatabase, SavedRecordReadsBackInEveryLayout)
{
    // The marker picks the layout that is written: 0 is base, 85 is 'U' and 90 is 'Z'. The passes
    // share one database, so the table is emptied first and the unfiltered SELECTs below see a
    // single row.
    for (uint8_t marker : {uint8_t{0}, TCardioTraindata::kMarkerU, TCardioTraindata::kMarkerZ}) {
        SCOPED_TRACE(int(marker));
        Sql(QStringLiteral("DELETE FROM CardioTrainings"));
        // The row has to exist before the save, because SaveToDB updates the programme it loaded
        // and does not add a missing one.
        Sql(QStringLiteral("INSERT INTO CardioTrainings (ClientID, SessionID) VALUES (2001, 4)"));
        auto s = Session(2001);
        TCardioTraindata& p = *s->Train_;
        ASSERT_TRUE(p.ReadFromDB()); // an empty row: base layout, nothing stored yet
        p.byMoreActivities_ = marker;
        p.ProgramGroupType_ = 2;
        p.Coach_ = QStringLiteral("Jérôme");
        p.TrainBegdate_ = TDateTime::FromDate(2026, 10, 19);
        p.TrainEndDate_ = TDateTime::FromDate(2027, 1, 11);
        p.TargetScore_ = Real6::FromValue(5.5L);
        p.weeks_ = 12;
        p.weeksessions_ = 3;
        p.DevRewrites_ = QStringLiteral("10");
        p.FITTUnits_[12] = 140;
        p.FITTUnitValue_[11] = Real6::FromValue(1.25L);
        // Elements 14 and 15 lie at the edge of the layouts. The base layout stores neither, 'U'
        // stores 14, and 'Z' stores both; whatever has no place in the layout must read back as
        // zero.
        p.FITTUnitValue_[14] = Real6::FromValue(1.5L);
        p.FITTUnitValue_[15] = Real6::FromValue(0.75L);
        p.FITTUnitValue6_[15] = Real6::FromValue(0.5L);
        // Loading caps the collected units of week 12 at the sum of the activities' points for
        // that week. Without these 300 points the 300 collected units set on the next line would
        // not read back whole.
        p.ActWeekPoints_[23][12] = 300;
        p.CollectedFitUnits_[12] = 300;
        // These two values test the signs: 65535 must not come back as -1 from a 16-bit field, and
        // the calories must keep a negative number.
        p.PWPointsAchieved_[3] = 65535;
        p.Calories_[12] = -5;
        ASSERT_TRUE(p.SaveToDB());

        const int length = marker == 0 ? 2707 : marker == 85 ? 2813 : 2825;
        EXPECT_EQ(Sql(QStringLiteral("SELECT LENGTH(FITUnits) FROM CardioTrainings")), QString::number(length));
        // HEX shows the stored bytes themselves, so the client's character set cannot hide a wrong
        // encoding: é is C3A9 and ô is C3B4. The "10" in the middle is DevRewrites_, which is kept
        // in the IniitHardware column.
        EXPECT_EQ(Sql(QStringLiteral(
                      "SELECT CONCAT(MoreActivities, ' ', IniitHardware, ' ', HEX(Coach)) FROM CardioTrainings")),
                  QStringLiteral("%1 10 4AC3A972C3B46D65").arg(marker)); // UTF-8 of the name

        // A second session starts from creation values, so what it shows must have come from the
        // database and not from the memory of the record that saved it.
        auto back = Session(2001);
        ASSERT_TRUE(back->Train_->ReadFromDB());
        TCardioTraindata& b = *back->Train_;
        EXPECT_EQ(b.byMoreActivities_, marker);
        EXPECT_EQ(b.Coach_, QStringLiteral("Jérôme"));
        EXPECT_EQ(b.TrainBegdate_, p.TrainBegdate_);
        EXPECT_EQ(b.TargetScore_.Value(), 5.5L);
        EXPECT_TRUE(b.ToRewrite(1));
        EXPECT_EQ(b.FITTUnits_[12], 140);
        EXPECT_EQ(b.FITTUnitValue_[11].Value(), 1.25L);
        EXPECT_EQ(b.FITTUnitValue_[14].Value(), marker == 0 ? 0.0L : 1.5L);
        EXPECT_EQ(b.FITTUnitValue_[15].Value(), marker == 90 ? 0.75L : 0.0L);
        EXPECT_EQ(b.FITTUnitValue6_[15].Value(), marker == 90 ? 0.5L : 0.0L);
        EXPECT_EQ(b.CollectedFitUnits_[12], 300);
        EXPECT_EQ(b.PWPointsAchieved_[3], 65535);
        EXPECT_EQ(b.Calories_[12], -5);
    }
}

TEST_F(ProgrammeDatabase, SaveJoinsTheCallersTransaction)
{
    Sql(QStringLiteral("INSERT INTO CardioTrainings (ClientID, SessionID) VALUES (2001, 1)"));
    auto s = Session(2001);
    ASSERT_TRUE(s->Train_->ReadFromDB());

    // SaveToDB must notice the open transaction and neither commit nor start its own. If it
    // committed, the rollback below would come too late and the column would have a length.
    dm().cnctZVB.StartTransaction();
    s->Train_->CollectedFitUnits_[2] = 77;
    ASSERT_TRUE(s->Train_->SaveToDB());
    EXPECT_TRUE(dm().cnctZVB.InTransaction());
    dm().cnctZVB.Rollback();
    // The row was inserted without FITUnits, so the column is NULL again after the rollback and
    // COALESCE turns its length into 0.
    EXPECT_EQ(Sql(QStringLiteral("SELECT COALESCE(LENGTH(FITUnits), 0) FROM CardioTrainings")), QStringLiteral("0"));

    dm().cnctZVB.StartTransaction();
    // The first save returned true but was rolled back, so this one must write the 77 again. A
    // record that took the rolled-back values as stored would see no change of its own and lose
    // them.
    ASSERT_TRUE(s->Train_->SaveToDB());
    dm().cnctZVB.Commit();
    auto back = Session(2001);
    ASSERT_TRUE(back->Train_->ReadFromDB());
    EXPECT_EQ(back->Train_->CollectedFitUnits_[2], 77);
}

TEST_F(ProgrammeDatabase, SaveWithoutItsRowChangesNothing)
{
    auto s = Session(2001);
    EXPECT_FALSE(s->Train_->ReadFromDB()); // no programme: the record keeps its creation values
    EXPECT_EQ(s->Train_->weekdays_, QStringLiteral("0000000"));
    EXPECT_FALSE(s->Train_->SaveToDB());

    // A programme added by another system after loading is not overwritten with this one.
    Sql(QStringLiteral(
        "INSERT INTO CardioTrainings (IDcardioTrainings, ClientID, SessionID, Weeks) VALUES (10, 2001, 1, 8)"));
    ASSERT_TRUE(s->Train_->ReadFromDB());
    Sql(QStringLiteral(
        "INSERT INTO CardioTrainings (IDcardioTrainings, ClientID, SessionID, Weeks) VALUES (11, 2001, 2, 6)"));
    s->Train_->weeks_ = 9;
    // The save goes by the ID of the loaded programme, not by the member's newest one: row 10 gets
    // the 9 weeks and row 11 keeps its 6.
    ASSERT_TRUE(s->Train_->SaveToDB());
    EXPECT_EQ(Sql(QStringLiteral("SELECT GROUP_CONCAT(Weeks ORDER BY IDcardioTrainings) FROM CardioTrainings")),
              QStringLiteral("9,6"));

    // With its own row gone the save must fail, and it must not fall back to the member's
    // remaining programme 11.
    Sql(QStringLiteral("DELETE FROM CardioTrainings WHERE IDcardioTrainings = 10"));
    EXPECT_FALSE(s->Train_->SaveToDB());
    EXPECT_EQ(Sql(QStringLiteral("SELECT Weeks FROM CardioTrainings")), QStringLiteral("6"));
}

TEST_F(ProgrammeDatabase, FailedSaveIsReportedAndWritesNothing)
{
    Sql(QStringLiteral("INSERT INTO CardioTrainings (ClientID, SessionID, Weeks) VALUES (2001, 1, 8)"));
    auto s = Session(2001);
    ASSERT_TRUE(s->Train_->ReadFromDB());
    // A server whose table lacks a column the record writes: nothing may be half-written.
    Sql(QStringLiteral("ALTER TABLE CardioTrainings DROP COLUMN IniitHardware"));
    s->Train_->weeks_ = 12;
    EXPECT_FALSE(s->Train_->SaveToDB());
    EXPECT_EQ(Sql(QStringLiteral("SELECT CONCAT(Weeks, ' ', COALESCE(LENGTH(FITUnits), 0)) FROM CardioTrainings")),
              QStringLiteral("8 0"));
    QFile log(CurrentLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("of member 2001 not saved")));
}

TEST_F(ProgrammeDatabase, ScoreBeyondTheSixByteRealIsAnErrorNotGarbage)
{
    // A 6-byte real ends near 1.7e38, so a double of 1e300 has no counterpart. The load throws
    // instead of returning false, which would look the same as a member without a programme.
    Sql(QStringLiteral("INSERT INTO CardioTrainings (ClientID, SessionID, GoalSC) VALUES (2001, 1, 1e300)"));
    auto s = Session(2001);
    EXPECT_THROW(s->Train_->ReadFromDB(), Real6Overflow);
    Sql(QStringLiteral("UPDATE CardioTrainings SET GoalSC = 1e-300"));
    ASSERT_TRUE(s->Train_->ReadFromDB());
    EXPECT_EQ(s->Train_->TargetScore_.Value(), 0.0L); // below the smallest 6-byte real
}

TEST_F(ProgrammeDatabase, HandWrittenRowsLoadWithTheLoadingRules)
{
    // Base layout: ten-minute value 1.5 for code 1; week 12 collected 500 against activity points 420.
    QByteArray fit(2707, '\0');
    PutBytes(fit, 168, kR6_1_5);
    // The counters are 4 bytes each and start with week 1, so 44 = 11 * 4 is the place of week 12.
    Put32(fit, 234 + 44, 500);
    Put32(fit, 1507 + 44, 200);
    // Each activity has 12 weeks of 4 bytes, a row of 48. Offset 22 * 48 is the 23rd row, so the
    // two entries together give week 12 its 200 + 220 = 420 points. Twenty-four such rows end at
    // 1507 + 1152 = 2659, where the next value goes.
    Put32(fit, 1507 + 22 * 48 + 44, 220);
    Put32(fit, 2659, 3725);
    Sql(QStringLiteral(
        "INSERT INTO CardioTest (IDCardioTest, ClientID, TestNumber, CardioScore, TestMachine, CoachMadeAt)"
        " VALUES (40, 2001, 1, 3.4, 1, '2026-10-01 09:00:00')"));
    // MoreActivities is 341, more than a byte holds. Its low byte 85 announces the 'U' layout of
    // 2813 bytes, while the column has only the 2707 of the base layout.
    Sql(QStringLiteral(
            "INSERT INTO CardioTrainings (IDcardioTrainings, ClientID, SessionID, ProgramGroupType, ProgramType,"
            " TrainType, CardioTestID, BaseTest, TrainBegDate, Weeks, MoreActivities, IniitHardware, FITUnits)"
            " VALUES (7, 2001, 3, 1, 2, 1, 40, 0, '2026-10-19', 30, 256 + 85, '1', X'%1')")
            .arg(QString::fromLatin1(fit.toHex())));
    // Thirty stored schedule weeks; one custom activity in record 1 and one in record 24.
    QByteArray shedule;
    // A schedule week takes 11 bytes, with the hours in byte 2 and the minutes in byte 3. Week 24
    // gets 24 % 5 = 4 hours and 30 minutes, which is the 270 minutes checked below.
    for (int w = 1; w <= 30; ++w) {
        QByteArray r(11, '\0');
        PutByte(r, 1, 3);
        PutByte(r, 2, static_cast<uint8_t>(w % 5));
        PutByte(r, 3, 30);
        shedule += r;
    }
    // The column has 31 records of 24 bytes. A record starts with the activity code, then the
    // lower and upper heart rate, and has a 6-byte real at offset 8.
    QByteArray acts(744, '\0');
    PutByte(acts, 0, 21);
    PutByte(acts, 1, 130);
    PutByte(acts, 2, 152);
    PutBytes(acts, 8, kR6_1_5);
    // Record 24 carries only its code 22 and no heart rates, so asking for that activity must give
    // an upper limit of 0.
    PutByte(acts, 23 * 24, 22);
    Sql(QStringLiteral(
            "INSERT INTO CustomcardioProgram (ClientID, ProgramID, ShedCustomised, CustomTVM, Location, weekshedule, actdetails)"
            " VALUES (2001, 7, 1, 0, 3, X'%1', X'%2')")
            .arg(QString::fromLatin1(shedule.toHex()), QString::fromLatin1(acts.toHex())));

    auto s = Session(2001);
    TCardioTraindata& p = *s->Train_;
    ASSERT_TRUE(p.ReadFromDB());
    EXPECT_EQ(p.byMoreActivities_, 85); // the low byte of 341
    EXPECT_TRUE(p.ISTMVTraining());
    EXPECT_TRUE(p.ToRewrite(1));
    EXPECT_EQ(p.Layout(), FitUnitsLayout::U);
    EXPECT_EQ(p.CollectedFitUnits_[12], 0); // the column is shorter than its 'U' layout...
    EXPECT_EQ(p.BasedOnTestHR_, 40);        // BaseTest 0: the programme's own test
    EXPECT_EQ(p.cardioTestbase_->CardioScore_.Value(), Real6::FromValue(3.4L).Value());
    EXPECT_TRUE(p.bCustomShedule_);
    EXPECT_FALSE(p.bCustomTVM_);
    EXPECT_EQ(p.Location_, 3);
    EXPECT_EQ(p.SheduleMinutes(24), 4 * 60 + 30);
    int32_t hrMin = 0, hrMax = 0;
    Real6 ppm;
    p.GetCustomActivity(21, hrMin, hrMax, ppm);
    EXPECT_EQ(hrMin, 130);
    EXPECT_EQ(hrMax, 152);
    EXPECT_EQ(ppm.Value(), 1.5L);
    p.GetCustomActivity(22, hrMin, hrMax, ppm);
    EXPECT_EQ(hrMax, 0);

    // ...so read it as the base layout it was written in.
    Sql(QStringLiteral("UPDATE CardioTrainings SET MoreActivities = 0"));
    auto base = Session(2001);
    ASSERT_TRUE(base->Train_->ReadFromDB());
    EXPECT_EQ(base->Train_->CollectedFitUnits_[12], 420); // capped at the activities' week-12 points
    EXPECT_EQ(base->Train_->TimeInZone_[1], 3725);
    // No six-value is stored for code 1, so loading fills it from the ten-minute value: 0.6 * 1.5
    // = 0.9. The bytes are compared because 0.9 has no exact binary form; exponent 80 hex stands
    // for one half and the mantissa for about 1.8.
    EXPECT_EQ(base->Train_->FITTUnitValue6_[1].bytes(), (Real6::Bytes{0x80, 0x66, 0x66, 0x66, 0x66, 0x66})); // 0.9

    // Writing keeps all 30 stored schedule weeks (the six past 24 as stored) and all 744 detail
    // bytes.
    ASSERT_TRUE(base->Train_->SaveToDB());
    // The server returns 1 for a comparison that holds, so "1 744 1" means that both columns are
    // byte for byte as inserted.
    EXPECT_EQ(
        Sql(QStringLiteral(
                "SELECT CONCAT(HEX(weekshedule) = '%1', ' ', LENGTH(actdetails), ' ', HEX(actdetails) = '%2')"
                " FROM CustomcardioProgram")
                .arg(QString::fromLatin1(shedule.toHex().toUpper()), QString::fromLatin1(acts.toHex().toUpper()))),
        QStringLiteral("1 744 1"));
}

TEST_F(ProgrammeDatabase, ScheduleBytesTheStationDoesNotReadAreSavedAsStored)
{
    struct Case {
        const char* name;
        int weeks;       // programme length
        int storedBytes; // length of the stored column
    };
    // The station writes min(weeks, 24) records of 11 bytes. The cases leave a tail of 66 bytes,
    // of 132 bytes and of 5 bytes; in the last one the 55 stored bytes must grow to 132.
    const Case cases[] = {
        {"thirty weeks stored, the station reads 24", 30, 30 * 11},
        {"24 weeks stored for a programme of 12", 12, 24 * 11},
        {"a partial record after week 24", 26, 24 * 11 + 5},
        {"fewer bytes than the programme's weeks", 12, 5 * 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sql(QStringLiteral("DELETE FROM CardioTrainings"));
        Sql(QStringLiteral("DELETE FROM CustomcardioProgram"));
        QByteArray stored(c.storedBytes, '\0');
        // A running pattern makes neighbouring bytes differ, so a shifted, lost or zeroed byte
        // shows up in the comparison.
        for (int i = 0; i < stored.size(); ++i)
            stored[i] = static_cast<char>(i * 7 + 1);
        Sql(QStringLiteral("INSERT INTO CardioTrainings (IDcardioTrainings, ClientID, SessionID, ProgramGroupType,"
                           " ProgramType, TrainType, Weeks) VALUES (7, 2001, 1, 1, 2, 1, %1)")
                .arg(c.weeks));
        Sql(QStringLiteral("INSERT INTO CustomcardioProgram (ClientID, ProgramID, weekshedule) VALUES (2001, 7, X'%1')")
                .arg(QString::fromLatin1(stored.toHex())));
        auto s = Session(2001);
        ASSERT_TRUE(s->Train_->ReadFromDB());
        // The station changes week 1; everything it does not read stays as it was.
        s->Train_->WeeksShedule_[1].Hours = 9;
        ASSERT_TRUE(s->Train_->SaveToDB());
        QByteArray expected = stored;
        // This length is what the station itself covers. Bytes beyond it stay as stored, and a
        // shorter column is filled with zeros up to it: for 12 weeks on 55 bytes that is 77 zeros.
        const int written = std::min(c.weeks, 24) * 11;
        if (expected.size() < written)
            expected.append(QByteArray(written - expected.size(), '\0'));
        // The hours of week 1 are byte 2 of the first record, where the pattern had put 15.
        expected[2] = 9;
        EXPECT_EQ(Sql(QStringLiteral("SELECT HEX(weekshedule) FROM CustomcardioProgram")),
                  QString::fromLatin1(expected.toHex().toUpper()));
    }
}

TEST_F(ProgrammeDatabase, ActivityDetailBytesTheStationDoesNotReadAreSavedAsStored)
{
    const struct {
        const char* name;
        int storedBytes; // length of the stored column; the station reads 744
    } cases[] = {
        {"one byte past the records", 745},
        {"two more whole records", 744 + 2 * 24},
        {"a longer tail", 744 + 301},
        {"exactly the records", 744},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sql(QStringLiteral("DELETE FROM CardioTrainings"));
        Sql(QStringLiteral("DELETE FROM CustomcardioProgram"));
        // The pattern fills the 744 bytes the station reads as well, so the parsed records must
        // also turn back into exactly the bytes they came from.
        QByteArray stored(c.storedBytes, '\0');
        for (int i = 0; i < stored.size(); ++i)
            stored[i] = static_cast<char>(i * 13 + 5);
        Sql(QStringLiteral("INSERT INTO CardioTrainings (IDcardioTrainings, ClientID, SessionID, ProgramGroupType,"
                           " ProgramType, TrainType, Weeks) VALUES (7, 2001, 1, 1, 2, 1, 12)"));
        Sql(QStringLiteral("INSERT INTO CustomcardioProgram (ClientID, ProgramID, actdetails) VALUES (2001, 7, X'%1')")
                .arg(QString::fromLatin1(stored.toHex())));
        auto s = Session(2001);
        ASSERT_TRUE(s->Train_->ReadFromDB());
        // The station changes the first activity's upper heart rate; the rest stays as it was.
        s->Train_->CustomActTraining_[1].HRMax = 171;
        ASSERT_TRUE(s->Train_->SaveToDB());
        QByteArray expected = stored;
        // The upper heart rate is byte 2 of the first record; CustomActTraining_, like the weeks,
        // counts from 1.
        expected[2] = static_cast<char>(171);
        EXPECT_EQ(Sql(QStringLiteral("SELECT HEX(actdetails) FROM CustomcardioProgram")),
                  QString::fromLatin1(expected.toHex().toUpper()));
        // And a second save writes the same bytes again.
        ASSERT_TRUE(s->Train_->SaveToDB());
        EXPECT_EQ(Sql(QStringLiteral("SELECT HEX(actdetails) FROM CustomcardioProgram")),
                  QString::fromLatin1(expected.toHex().toUpper()));
    }
}

TEST_F(ProgrammeDatabase, CustomPartIsAppendedWhenMissing)
{
    Sql(QStringLiteral(
        "INSERT INTO CardioTrainings (IDcardioTrainings, ClientID, SessionID, ProgramGroupType, ProgramType, TrainType, Weeks)"
        " VALUES (9, 2001, 1, 1, 3, 0, 2)"));
    auto s = Session(2001);
    // A custom programme loads even when it has no row in CustomcardioProgram; the first save then
    // adds that row.
    ASSERT_TRUE(s->Train_->ReadFromDB());
    TCardioTraindata& p = *s->Train_;
    EXPECT_TRUE(p.IsInRedeVevTraining());
    p.Location_ = 4;
    p.bCustomShedule_ = true;
    p.WeeksShedule_[2].Hours = 2;
    ASSERT_TRUE(p.SaveToDB());
    // Two weeks give 22 bytes, or 44 hex digits. The hours of week 2 are at byte 11 + 2 = 13,
    // which is the third byte of the second half.
    EXPECT_EQ(Sql(QStringLiteral(
                  "SELECT CONCAT(ClientID, ' ', ProgramID, ' ', ShedCustomised, ' ', CustomTVM, ' ', Location, ' ',"
                  " HEX(weekshedule)) FROM CustomcardioProgram")),
              QStringLiteral("2001 9 1 0 4 0000000000000000000000"
                             "0000020000000000000000")); // week 2: 2 hours
    p.Location_ = 5;
    ASSERT_TRUE(p.SaveToDB());
    // The second save must find the row the first one added and update it, so there is still one
    // row and it has the new location.
    EXPECT_EQ(Sql(QStringLiteral("SELECT CONCAT(COUNT(*), ' ', MAX(Location)) FROM CustomcardioProgram")),
              QStringLiteral("1 5"));
}

} // namespace
} // namespace oxlet

namespace oxlet {
namespace {

using namespace oxlet::test;

// Holds the tests in which two records of the same programme are in memory at once. A save must
// add the record's own change since it last matched the row to whatever is stored now, and take
// the sum back into memory.
class ProgrammeWriters : public StationDatabaseTest {};

TEST_F(ProgrammeWriters, TwoConnectionsCreditingOneProgrammeAtOnceBothCount)
{
    RunRootSql(QStringLiteral("INSERT INTO CardioTrainings (IDcardioTrainings, ClientID, SessionID, Weeks)"
                              " VALUES (7, 2001, 1, 12)"));
    auto load = [](TdmData& dm) {
        auto s = std::make_unique<MemberSession>(&dm);
        s->MFPID_ = 2001;
        s->CreateMemberObjects();
        // A gtest ASSERT can only be used in a function that returns void, and this lambda returns
        // the session.
        EXPECT_TRUE(s->Train_->ReadFromDB());
        return s;
    };
    // Station A reads the programme and holds its row while it credits 50 points.
    auto a = load(dm());

    // Station B, on a connection of its own (its own thread, as Qt SQL wants), read the
    // programme before A commits and credits 30 points.
    std::promise<void> loaded, go;
    std::future<bool> saved;
    std::thread b([&] {
        std::unique_ptr<TdmData> bdm = OpenStationDataModule();
        // The session is declared after the data module it points to, so it is destroyed first
        // when the thread ends.
        auto s = load(*bdm);
        loaded.set_value();
        go.get_future().wait();
        // B still sees 0 here, because it read the row before A's credit. Its save has to write 50
        // + 30 = 80 and not its own 30.
        s->Train_->PWPointsAchieved_[2] += 30;
        s->Train_->CollectedFitUnits_[2] += 30;
        s->Train_->Calories_[2] += 300;
        const bool ok = s->Train_->SaveToDB();
        EXPECT_EQ(s->Train_->CollectedFitUnits_[2], 80) << "B's memory holds both credits";
        std::promise<bool> result;
        saved = result.get_future();
        result.set_value(ok);
    });
    loaded.get_future().wait();
    dmData = &dm(); // B's data module registered itself as the process's

    // With the transaction opened here, the row lock taken by A's save lasts until the Commit
    // below and not just until SaveToDB returns.
    dm().cnctZVB.StartTransaction();
    a->Train_->PWPointsAchieved_[2] += 50;
    a->Train_->CollectedFitUnits_[2] += 50;
    a->Train_->Calories_[2] += 500;
    ASSERT_TRUE(a->Train_->SaveToDB());
    go.set_value();
    // B's save waits for A's transaction.
    const bool waiting = [] {
        // The number of tries is limited, so a B that never waits ends in a false result instead
        // of a hanging test.
        for (int i = 0; i < 10000; ++i) {
            if (RunRootSql(
                    QStringLiteral("SELECT COUNT(*) FROM information_schema.INNODB_TRX WHERE trx_state = 'LOCK WAIT'"))
                    .trimmed()
                == QLatin1String("1"))
                return true;
        }
        return false;
    }();
    // A failure here must not leave the test, since A still has to commit and the thread still has
    // to be joined.
    EXPECT_TRUE(waiting);
    dm().cnctZVB.Commit();
    b.join();
    // Set once more now that B's data module has been destroyed, so the global points to the
    // module that is still alive.
    dmData = &dm();
    EXPECT_TRUE(saved.get());
    // A's record is not told of B's later save and keeps its own total until it reads or saves
    // again.
    EXPECT_EQ(a->Train_->CollectedFitUnits_[2], 50);

    auto stored = load(dm());
    EXPECT_EQ(stored->Train_->PWPointsAchieved_[2], 80);
    EXPECT_EQ(stored->Train_->CollectedFitUnits_[2], 80);
    EXPECT_EQ(stored->Train_->Calories_[2], 800);
}

TEST_F(ProgrammeWriters, CreditsOfAnotherWriterSurviveThisRecordsSave)
{
    struct Case {
        const char* name;
        int mine;  // this record's own change since it read the row
        int other; // what another writer committed meanwhile
        int expected;
    };
    const Case cases[] = {
        {"both credit", 50, 30, 80},
        {"this record changes nothing", 0, 30, 30},
        {"this record takes points back", -20, 30, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunRootSql(QStringLiteral("DELETE FROM CardioTrainings"));
        RunRootSql(
            QStringLiteral("INSERT INTO CardioTrainings (IDcardioTrainings, ClientID, SessionID) VALUES (7, 2001, 1)"));
        auto session = std::make_unique<MemberSession>(&dm());
        session->MFPID_ = 2001;
        session->CreateMemberObjects();
        ASSERT_TRUE(session->Train_->ReadFromDB());
        // This save moves the starting point of the record's change to 100. Measured from the
        // value first read, 0, the next save would add 150 to the stored 130 instead of 50.
        session->Train_->ActWeekPoints_[5][3] = 100;
        ASSERT_TRUE(session->Train_->SaveToDB());
        // Another writer with a record of its own.
        {
            auto other = std::make_unique<MemberSession>(&dm());
            other->MFPID_ = 2001;
            other->CreateMemberObjects();
            ASSERT_TRUE(other->Train_->ReadFromDB());
            other->Train_->ActWeekPoints_[5][3] += c.other;
            ASSERT_TRUE(other->Train_->SaveToDB());
        }
        // This record still holds 100 while the row holds 130. Taking back 20 gives 80 in memory,
        // a change of -20, and so 110 in the row.
        session->Train_->ActWeekPoints_[5][3] += c.mine;
        ASSERT_TRUE(session->Train_->SaveToDB());
        // The record must show the merged value after its save, even in the case where it changed
        // nothing itself and goes from 100 to 130.
        EXPECT_EQ(session->Train_->ActWeekPoints_[5][3], 100 + c.expected);
        auto back = std::make_unique<MemberSession>(&dm());
        back->MFPID_ = 2001;
        back->CreateMemberObjects();
        ASSERT_TRUE(back->Train_->ReadFromDB());
        EXPECT_EQ(back->Train_->ActWeekPoints_[5][3], 100 + c.expected);
    }
}

} // namespace
} // namespace oxlet
