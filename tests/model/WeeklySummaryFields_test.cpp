// Calculated fields of the weekly summary (tTrainSum1), the custom activities' points
// (tPersAct1, tCustAct) and the deletion list (qDelOxlet), on the data module's real datasets
// against the private server, with programmes set up in memory.
#include "data/ActivityNames.h"
#include "data/DataModule.h"
#include "data/Settings.h"
#include "data/Translations.h"
#include "model/CardioTraindata.h"
#include "model/CustomActivityFields.h"
#include "model/MemberSession.h"
#include "model/WeeklySummaryFields.h"
#include "support/TestDatabase.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace oxlet {
namespace {

using namespace oxlet::test;

// Checks the texts and colours that the calculated-field handlers produce for a programme held in
// memory. The fixture creates a member session with a fixed clock and hangs the handlers on the
// data module's datasets; a test then picks a programme kind, fills the arrays of train_ and reads
// fields back as text. Line() and Field() make the dataset calculate again, so changes to train_
// show up in the next read. Points are kept in tenths throughout, and this date decides which
// programme week is the current one.
const TDateTime kToday = TDateTime::FromDate(2026, 12, 14);

TEST(FormatRounded, HalvesAwayFromZeroPointAndWidth)
{
    struct Case {
        long double x;
        int w, d;
        const char* text;
    };
    const Case cases[] = {
        {1.15L, 5, 1, "  1.2"},             // stored just below the half, still rounded up
        {(long double)1.15, 5, 1, "  1.2"}, // the double nearest to 1.15
        {0.05L, 5, 1, "  0.1"},
        {-0.05L, 5, 1, " -0.1"},
        {-1.5L, 5, 1, " -1.5"},
        {-0.04L, 5, 1, "  0.0"}, // no minus sign on a zero
        {2.5L, 5, 0, "    3"},   // away from zero, not to the even neighbour
        {360, 5, 0, "  360"},
        {99.95L, 5, 1, "100.0"},
        {12345.65L, 5, 1, "12345.7"}, // longer than the width: not cut
        {115, 6, 1, " 115.0"},
    };
    // The width only pads on the left, so the expected texts include their leading blanks.
    for (const Case& c : cases)
        EXPECT_EQ(FormatRounded(c.x, c.w, c.d).toStdString(), c.text) << static_cast<double>(c.x);
}

TEST(FormatWholeHHMM, WholeMinutesAndHours)
{
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds; the 5 seconds are dropped.
    EXPECT_EQ(FormatWholeHHMM(3725), "01:02");
    EXPECT_EQ(FormatWholeHHMM(36000), "10:00");
    EXPECT_EQ(FormatWholeHHMM(119), "00:01"); // minutes are cut, not rounded
    EXPECT_EQ(FormatWholeHHMM(360000), "100:00");
}

class WeeklySummaryFields : public StationDatabaseTest {
protected:
    void SetUp() override
    {
        StationDatabaseTest::SetUp();
        WorkLanguage = QStringLiteral("English");
        session_ = std::make_unique<MemberSession>(&dm());
        // Dates count in days, so 0.6 puts the clock at 14:24, while the programme dates below are
        // whole days.
        session_->SetClock([] { return kToday + 0.6; });
        session_->MFPID_ = 1001;
        session_->CreateMemberObjects();
        train_ = session_->Train_.get();
        // The handlers capture this and read train_ at each call, so they may run only while the
        // session exists.
        dm().tTrainSum1.SetOnCalcFields([this](TDbDataSet& row) {
            tTrainSum1CalcFields(row, train_, [this](int column, const TColor& colour) { colours_[column] = colour; });
        });
        dm().tCustAct.SetOnCalcFields(tCustActCalcFields);
        dm().tPersAct1.SetOnCalcFields([this](TDbDataSet& row) { tPersAct1CalcFields(row, train_); });
        dm().qDelOxlet.SetOnCalcFields([this](TDbDataSet& row) { qDelOxletCalcFields(row, train_, dm().tPersAct1); });
    }
    void TearDown() override
    {
        // The default locale is global to the process, and some tests switch it to German or
        // Dutch.
        QLocale::setDefault(QLocale::c());
        // The datasets are closed and lose their handlers before the session goes, because the
        // handlers use train_, which the session owns.
        for (TDbDataSet* ds :
             std::initializer_list<TDbDataSet*>{&dm().tTrainSum1, &dm().tCustAct, &dm().tPersAct1, &dm().qDelOxlet}) {
            ds->Close();
            ds->SetOnCalcFields({});
        }
        session_.reset();
        StationDatabaseTest::TearDown();
    }

    // Programme in week `week` today.
    void StartedWeeksAgo(int week)
    {
        // Week 3 gives a start 14 days back, which makes today the first day of the third week.
        train_->TrainBegdate_ = kToday - 7 * (week - 1);
        train_->TrainEndDate_ = kToday + 60;
    }
    void Standard() { train_->ProgramGroupType_ = 2; }
    void Vantrel() { train_->ProgramGroupType_ = 0; }
    void Rez()
    {
        // Both custom programmes have group type 1; ProgramType_ and TrainType_ tell them apart, 2
        // and 1 here against 3 and 0 for RedeVev.
        train_->ProgramGroupType_ = 1;
        train_->ProgramType_ = 2;
        train_->TrainType_ = 1;
    }
    void RedeVev()
    {
        train_->ProgramGroupType_ = 1;
        train_->ProgramType_ = 3;
        train_->TrainType_ = 0;
    }

    // The texts of one line of the weekly summary, by field name.
    QString Line(int id, const QString& field)
    {
        TDbTable& t = dm().tTrainSum1;
        // The rows themselves do not change when a test alters train_, so a table that is already
        // open has to be told to recalculate.
        if (!t.Active())
            t.Open();
        else
            t.RecalcFields();
        EXPECT_TRUE(t.Locate(QStringLiteral("ID"), id));
        return t.FieldByName(field).AsString();
    }
    QStringList Weeks(int id)
    {
        QStringList texts;
        for (int i = 1; i <= 12; ++i)
            texts << Line(id, QStringLiteral("W%1").arg(i));
        return texts;
    }

    std::unique_ptr<MemberSession> session_;
    // Not owned: it points into session_ and is dangling once that is reset.
    TCardioTraindata* train_ = nullptr;
    std::map<int, TColor> colours_;
};

TEST_F(WeeklySummaryFields, StandardProgrammeLines)
{
    Standard();
    StartedWeeksAgo(3);
    for (int i = 1; i <= 12; ++i)
        train_->FITTUnits_[i] = 80 + 20 * i; // 100, 120, 140, ...
    train_->CollectedFitUnits_[1] = 1150;
    train_->CollectedFitUnits_[2] = 300;
    train_->PWPointsAchieved_[2] = 315;  // more from the Oxlet than collected: negative line 3
    train_->CollectedFitUnits_[4] = 999; // a week still to come is not shown
    train_->Calories_[1] = 12345;
    train_->Calories_[2] = 9;
    train_->TimeInZone_[1] = 3725;
    train_->TimeInZone_[2] = 36000;

    EXPECT_EQ(Line(1, "Name"), Translate(242));
    EXPECT_EQ(Weeks(1).join('|'), "100|120|140|160|180|200|220|240|260|280|300|320");
    // The subtotal runs up to the current week, 100 + 120 + 140, while the total covers all twelve
    // weeks: 12 * (100 + 320) / 2 = 2520.
    EXPECT_EQ(Line(1, "SubTotal"), "  360");
    EXPECT_EQ(Line(1, "Totals"), " 2520");

    // Three values and nine separators: the current week shows a zero although nothing was
    // collected, and weeks 4 to 12 are empty.
    EXPECT_EQ(Weeks(2).join('|'), "  0.0| 31.5|  0.0" + QString(9, '|'));
    EXPECT_EQ(Line(2, "SubTotal"), "  31.5");
    EXPECT_EQ(Weeks(3).mid(0, 4).join('|'), "115.0| -1.5|  0.0|");
    EXPECT_EQ(Line(3, "SubTotal"), " 113.5");
    EXPECT_EQ(Weeks(4).mid(0, 4).join('|'), "115.0| 30.0|  0.0|");
    EXPECT_EQ(Line(4, "SubTotal"), " 145.0");
    EXPECT_TRUE(Line(4, "Totals").isEmpty());

    // 1450 tenths against 360 units: 40.3 %.
    EXPECT_EQ(Weeks(5).mid(0, 4).join('|'), "115.0| 25.0|  0.0|");
    EXPECT_EQ(Line(5, "SubTotal"), " 40.3");
    EXPECT_EQ(colours_[kSubTotalColumn], TColor::Rgb(255, 191, 191));

    EXPECT_EQ(Weeks(6).mid(0, 4).join('|'), "01:02|10:00|00:00|");
    // The seconds are added before formatting: 3725 + 36000 = 39725, which is 11 hours and 2
    // minutes.
    EXPECT_EQ(Line(6, "SubTotal"), "11:02");
    EXPECT_EQ(Weeks(7).mid(0, 4).join('|'), "1234|0|0|");
    // Each week is cut to whole units before adding, 1234 + 0. Adding first would give 12354
    // tenths and show 1235.
    EXPECT_EQ(Line(7, "SubTotal"), "1234");
    EXPECT_EQ(Line(7, "Name"), Translate(480));
}

TEST_F(WeeklySummaryFields, SubTotalColumnColourBands)
{
    Standard();
    StartedWeeksAgo(1);
    struct Case {
        int collected, target;
        const char* subTotal;
        TColor colour;
    };
    // With a target of 100 units in the only week so far, the collected tenths read directly as
    // tenths of a percent. The cases pin the steps at 70 and 95; the last colour starts somewhere
    // above 115 and no later than 130.
    const Case cases[] = {
        {700, 100, " 70.0", TColor::Rgb(255, 196, 136)}, // exactly 70: the comparison is strict
        {699, 100, " 69.9", TColor::Rgb(255, 191, 191)},
        {949, 100, " 94.9", TColor::Rgb(255, 196, 136)},
        {950, 100, " 95.0", TColor::Rgb(192, 220, 192)},
        {1150, 100, "115.0", TColor::Rgb(192, 220, 192)},
        {1300, 100, "130.0", TColor::Rgb(115, 230, 0)},
        {500, 0, "", TColor::Rgb(255, 255, 255)}, // no target: no value, white
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.collected);
        train_->CollectedFitUnits_[1] = c.collected;
        train_->FITTUnits_[1] = c.target;
        // Emptied for each case so that a colour left from the previous one cannot satisfy the
        // count below; white has to be reported too.
        colours_.clear();
        EXPECT_EQ(Line(5, "SubTotal"), c.subTotal);
        // In week 1 the week's percentage and the subtotal are the same number. With a target of
        // zero both stay empty, as there is nothing to divide by.
        EXPECT_EQ(Line(5, "W1"), c.target ? QString::fromLatin1(c.subTotal) : QString());
        ASSERT_EQ(colours_.count(kSubTotalColumn), 1u);
        EXPECT_EQ(colours_[kSubTotalColumn], c.colour);
    }
}

TEST_F(WeeklySummaryFields, AfterWeekTwelveTheTwelveWeeksAreShown)
{
    Vantrel();
    StartedWeeksAgo(15);
    for (int i = 1; i <= 12; ++i) {
        train_->FITTUnits_[i] = 10;
        train_->CollectedFitUnits_[i] = 100;
    }
    // Week 15 is past the last column, so each of the twelve weeks counts as reached and the
    // subtotals stop at 12 * 10 = 120 units.
    EXPECT_EQ(Weeks(4).join('|'), QStringList(12, QStringLiteral(" 10.0")).join('|'));
    EXPECT_EQ(Line(1, "SubTotal"), "  120");
    EXPECT_EQ(Line(5, "SubTotal"), "100.0");
}

TEST_F(WeeklySummaryFields, CustomProgrammeLines)
{
    Rez();
    StartedWeeksAgo(2);
    train_->weeks_ = 14; // weeks 13 and 14 count in the totals only
    for (int i = 1; i <= 14; ++i)
        train_->WeeksShedule_[i].Hours = 1, train_->WeeksShedule_[i].Minutes = 30;
    train_->CollectedFitUnits_[1] = 400;
    train_->PWPointsAchieved_[1] = 500;
    train_->CollectedFitUnits_[2] = 100;
    train_->TimeInZone_[1] = 3725;

    EXPECT_EQ(Line(1, "Name"), Translate(1274));
    EXPECT_EQ(Weeks(1).join('|'), QStringList(12, QStringLiteral("90")).join('|'));
    // Two weeks of 90 minutes so far, and 14 * 90 = 1260 for the whole programme, although only
    // twelve weeks have a column.
    EXPECT_EQ(Line(1, "SubTotal"), "  180");
    EXPECT_EQ(Line(1, "Totals"), " 1260");
    EXPECT_EQ(Line(2, "Name"), Translate(1280));
    EXPECT_EQ(Weeks(2).mid(0, 3).join('|'), " 50.0|  0.0|"); // REZ: the Oxlet's minutes
    EXPECT_EQ(Weeks(3).mid(0, 3).join('|'), " 40.0| 10.0|");
    EXPECT_EQ(Line(3, "Name"), Translate(1281));
    EXPECT_EQ(Weeks(4).mid(0, 3).join('|'), " 90.0| 10.0|");
    EXPECT_EQ(Line(4, "SubTotal"), " 100.0");
    EXPECT_EQ(Weeks(5).mid(0, 3).join('|'), "100.0| 11.1|");
    // The subtotal is worked out from the sums, 100 of 180 minutes, and is not the average of the
    // weekly percentages.
    EXPECT_EQ(Line(5, "SubTotal"), " 55.6");
    EXPECT_EQ(colours_[kSubTotalColumn], TColor::Rgb(255, 191, 191));
    EXPECT_EQ(Weeks(6).mid(0, 3).join('|'), "01:02|00:00|");
    EXPECT_TRUE(Line(7, "W1").isEmpty());

    // RedeVev: half the scheduled time, the lines swap their sources, no time in zone.
    RedeVev();
    EXPECT_EQ(Line(1, "W1"), "45");
    EXPECT_EQ(Line(2, "W1"), " 40.0");
    EXPECT_EQ(Line(3, "W1"), " 50.0");
    EXPECT_EQ(Line(3, "Name"), Translate(1315));
    // The same 90 minutes against 45 scheduled ones; over both weeks it is 100 against 90, hence
    // 111.1 below.
    EXPECT_EQ(Line(5, "W1"), "200.0");
    EXPECT_EQ(Line(5, "SubTotal"), "111.1");
    EXPECT_EQ(colours_[kSubTotalColumn], TColor::Rgb(192, 220, 192));
    EXPECT_TRUE(Line(6, "W1").isEmpty());
    EXPECT_TRUE(Line(6, "SubTotal").isEmpty());
}

class ActivityTables : public WeeklySummaryFields {
protected:
    void SetUp() override
    {
        WeeklySummaryFields::SetUp();
        // Inserted before tCustAct is opened. Row 23 is not in use and row 30 belongs to location
        // 2, so location 1 is left with 1, 20 and 50.
        RunRootSql("INSERT INTO customactivities (Location, ID, ActName, MachineName, InUse) VALUES "
                   "(1, 1, 'Running', '', 1), (1, 20, 'Rowing', 'Rower 2', 1), (1, 50, 'Ergo - Mix', 'Bike 4', 1), "
                   "(1, 23, 'Stepper', '', 0), (2, 30, 'Bootcamp', '', 1)");
        StartedWeeksAgo(3);
        for (int i = 1; i <= 12; ++i)
            train_->WeeksShedule_[i].Minutes = 40;
        train_->weeks_ = 12;
        train_->Location_ = 1;
        dm().tCustAct.Open();
        // This filter belongs to tPersAct1 alone; the tests put other filters on tCustAct without
        // touching it.
        dm().tPersAct1.SetFilter(QStringLiteral("InUse=1 ANd Location=1"));
        dm().tPersAct1.SetFiltered(true);
    }
    QString Field(int id, const QString& field)
    {
        TDbTable& t = dm().tPersAct1;
        // Reopening runs the handler again for every row read, with the present contents of train_
        // and tCustAct.
        t.Close();
        t.Open();
        EXPECT_TRUE(t.Locate(QStringLiteral("ID"), id));
        return t.FieldByName(field).AsString();
    }
};

TEST_F(ActivityTables, CustomActivityNames)
{
    Rez();
    ASSERT_TRUE(dm().tCustAct.Locate(QStringLiteral("ID"), 50));
    EXPECT_EQ(dm().tCustAct.FieldByName("ActNameStr").AsString(), "Ergo - Mix");
    EXPECT_EQ(dm().tCustAct.FieldByName("nameNative").AsString(), "Ergo - Mix/Bike 4");
    EXPECT_EQ(Field(20, "Name"), "Rowing");
    // The machine name follows after a slash.
    EXPECT_EQ(Field(20, "namenative"), "Rowing/Rower 2");
    // Activity 1 is expected under the name that ActivityName gives, while 20 and 50 show the name
    // stored in the table.
    EXPECT_EQ(Field(1, "Name"), ActivityName(1));
}

TEST_F(ActivityTables, RezWeekUnitsAreLocalisedTheTotalsKeepThePoint)
{
    Rez();
    // German writes a decimal comma, which separates the localised week units from the totals that
    // keep the point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Rowing's counters are those of its identifier, 20.
    train_->ActWeekPoints_[20][2] = 125;
    train_->ActWeekPoints_[20][3] = 75;
    train_->PWActWeekPoints_[20][2] = 100;
    train_->ActWeekPoints_[20][4] = 999; // week 4 is still to come
    train_->ActWeekPoints_[2][2] = 400;  // not Rowing's: it is the second activity in use
    EXPECT_EQ(Field(20, "U2"), " 12,5");
    EXPECT_EQ(Field(20, "U3"), "  7,5");
    EXPECT_TRUE(Field(20, "U1").isEmpty());
    EXPECT_TRUE(Field(20, "U4").isEmpty());
    EXPECT_EQ(Field(20, "UTotal"), " 20.0");
    EXPECT_EQ(Field(20, "UOxlet"), " 10.0");
    // For REZ the activity's points already include the Oxlet's, so the manual part is the
    // difference: 20.0 - 10.0.
    EXPECT_EQ(Field(20, "Umanual"), " 10.0");
    EXPECT_EQ(Field(20, "Upercent"), " 16.7"); // 20 units in 120 scheduled minutes
    // An activity without points shows empty texts, not 0.0.
    EXPECT_TRUE(Field(1, "UTotal").isEmpty());
    EXPECT_TRUE(Field(1, "Upercent").isEmpty());
}

TEST_F(ActivityTables, RedeVevWithoutScheduleKeepsThePointsAsPercentage)
{
    RedeVev();
    for (int i = 1; i <= 12; ++i)
        train_->WeeksShedule_[i].Minutes = 0;
    train_->ActWeekPoints_[20][1] = 300;
    train_->PWActWeekPoints_[20][1] = 100;
    // For RedeVev the two counters are separate and are added, 30.0 + 10.0, so the manual part is
    // the activity's own counter unchanged.
    EXPECT_EQ(Field(20, "UTotal"), " 40.0");
    EXPECT_EQ(Field(20, "UOxlet"), " 10.0");
    EXPECT_EQ(Field(20, "Umanual"), " 30.0");
    // Without scheduled minutes there is no division, and the result is the 30.0 from the
    // activity's own counter, not the total of 40.0.
    EXPECT_EQ(Field(20, "Upercent"), " 30.0");
    EXPECT_TRUE(Field(20, "U1").isEmpty()); // week units are shown for REZ only

    // With a schedule (half of 40 minutes a week, three weeks): (30 + 10) * 100 / 60.
    for (int i = 1; i <= 12; ++i)
        train_->WeeksShedule_[i].Minutes = 40;
    EXPECT_EQ(Field(20, "Upercent"), " 66.7");
}

TEST_F(ActivityTables, EachRowReadsItsOwnIdentifiersCountersWhateverTheActivitiesTableShows)
{
    Rez();
    train_->ActWeekPoints_[1][2] = 50;
    train_->ActWeekPoints_[20][2] = 125;
    train_->ActWeekPoints_[23][2] = 700; // the last counter; 50 has none of its own
    // Filters another screen or visit may leave on tCustAct.
    const char* filters[] = {"InUse=1", "InUse=1 AND Location = 2", "ID = 50"};
    // Each filter hides some or all of the rows that tPersAct1 shows, or puts another row first.
    // "ID = 50", for instance, hides Rowing, whose name and counters must still be found.
    for (const char* filter : filters) {
        SCOPED_TRACE(filter);
        dm().tCustAct.SetFilter(QLatin1String(filter));
        dm().tCustAct.SetFiltered(true);
        // Puts the cursor on the first row the filter lets through, so a handler that relied on
        // the current row of tCustAct would give the wrong activity.
        dm().tCustAct.First();
        EXPECT_EQ(Field(1, "UTotal"), "  5.0");
        EXPECT_EQ(Field(20, "UTotal"), " 12.5");
        EXPECT_EQ(Field(20, "Name"), "Rowing");
        EXPECT_EQ(Field(50, "Name"), "Ergo - Mix");
        EXPECT_EQ(Field(50, "namenative"), "Ergo - Mix/Bike 4");
        // Identifier 50 lies beyond the last counter, so its units stay empty, while its name is
        // still found.
        EXPECT_TRUE(Field(50, "UTotal").isEmpty());
        EXPECT_TRUE(Field(50, "U2").isEmpty());
    }
}

TEST_F(ActivityTables, ALocationsActivitiesInUseAreListedInTableOrderWhateverFilterWasLeft)
{
    struct Case {
        int32_t location;
        const char* leftFilter; // what another screen left on tCustAct
        bool closed;            // tCustAct not open yet
        std::vector<std::pair<int32_t, QString>> listed;
    };
    // Activity 23 is in no list because it is not in use, and 30 appears for location 2 only. The
    // left-over filters must neither shorten a list nor add to it, and a location without
    // activities gives an empty list.
    const Case cases[] = {
        {1, "", false, {{1, ActivityName(1)}, {20, "Rowing"}, {50, "Ergo - Mix"}}},
        {1, "InUse=1 AND Location = 2", false, {{1, ActivityName(1)}, {20, "Rowing"}, {50, "Ergo - Mix"}}},
        {2, "ID = 50", false, {{30, "Bootcamp"}}},
        {2, "", true, {{30, "Bootcamp"}}},
        {3, "", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(
            QStringLiteral("location %1, filter '%2'").arg(c.location).arg(QLatin1String(c.leftFilter)).toStdString());
        // The function has to cope with a closed table itself; nothing here opens it again before
        // the call.
        if (c.closed)
            dm().tCustAct.Close();
        dm().tCustAct.SetFilter(QLatin1String(c.leftFilter));
        dm().tCustAct.SetFiltered(*c.leftFilter != 0);
        std::vector<std::pair<int32_t, QString>> listed;
        for (const TActivityInUse& a : CustomActivitiesInUse(dm(), c.location))
            listed.emplace_back(a.id, a.name);
        // The vectors are compared position by position, so the order counts as well as the
        // contents.
        EXPECT_EQ(listed, c.listed);
    }
}

TEST_F(ActivityTables, OtherProgrammesGetNoActivityValues)
{
    Vantrel();
    // Points are present, so the empty fields below come from the kind of programme and not from
    // missing data.
    train_->ActWeekPoints_[20][2] = 125;
    EXPECT_TRUE(Field(20, "Name").isEmpty());
    EXPECT_TRUE(Field(20, "UTotal").isEmpty());
}

TEST_F(ActivityTables, DeletionListNamesAndUnits)
{
    RunRootSql("INSERT INTO OxletTrainings (ClientID, TrainID, TraindateTime, Units1, Code1, EnterType) VALUES "
               "(1001, 7, '2026-12-01 10:00:00', 125, 20, 2), (1001, 7, '2026-12-02 10:00:00', 7, 4, 2)");
    QLocale::setDefault(QLocale(QLocale::Dutch, QLocale::Netherlands));
    TDbQuery& q = dm().qDelOxlet;
    // Runs the query afresh so that the handler sees the programme chosen just before. The
    // parameter exists only after the SQL is set and needs its value before the query opens.
    auto rows = [&] {
        q.Close();
        q.SetSQL({QStringLiteral("Select * FROM OxletTrainings Where ClientID = :c")});
        q.ParamByName(QStringLiteral("c")).SetAsInteger(1001);
        q.Open();
        QStringList texts;
        for (q.First(); !q.Eof(); q.Next())
            texts << q.FieldByName("ActName").AsString() + '|' + q.FieldByName("UnitsStr").AsString();
        return texts;
    };
    Rez();
    // For REZ the handler takes the names from this table, which therefore has to be open before
    // the rows are read.
    dm().tPersAct1.Open();
    EXPECT_EQ(rows(), (QStringList{"Rowing| 12,5", "|  0,7"})); // code 4 is not in use here
    Vantrel();
    // Outside the custom programmes the name comes from the code through ActivityName: 4 now has
    // one and 20 has none, the reverse of the REZ result. The units are the same in both.
    EXPECT_EQ(rows(), (QStringList{"|" + QStringLiteral(" 12,5"), ActivityName(4) + "|  0,7"}));
}

} // namespace
} // namespace oxlet
