// The programme week by calendar day on the real window: member 1001 (Vantrel, 12 weeks) checked
// in by number with start and end dates set in the database, the status screen and the
// hand-entry days read back, the dates saved again. The station runs in Amsterdam time, whose
// clocks skip 02:00-03:00 on 28 March 2027.
#include "StationFixture.h"

#include "support/ScopedEnv.h"

#include <QComboBox>
#include <QDate>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>

#include <ctime>

using namespace oxlet;
using namespace oxlet::test;

namespace {

// Puts the whole station window test under Amsterdam time and drives one window through a table of
// dates. For each case the test writes the dates to the database, sets the window's clock, checks
// the member in, reads the status page and the hand-entry page, then saves and compares the stored
// dates. The time zone must be in place before the base fixture's SetUp and stay until its
// TearDown is done.
class ProgrammeWeeksTest : public StationWindowTest {
protected:
    void SetUp() override
    {
        tz_ = std::make_unique<ScopedEnv>("TZ", QByteArray("Europe/Amsterdam"));
        // The C library keeps the zone it has read, so it must be told to read TZ again, here and
        // after tz_ is released.
        tzset();
        StationWindowTest::SetUp();
    }
    void TearDown() override
    {
        StationWindowTest::TearDown();
        tz_.reset();
        tzset();
    }
    QString LabelText(const char* name) { return Control<QLabel>(name)->text(); }

    std::unique_ptr<ScopedEnv> tz_;
};

TEST_F(ProgrammeWeeksTest, WeeksCountCalendarDaysAndNoEndDateMeansNoEnd)
{
    struct Case {
        const char* what;
        const char* start;
        const char* end; // nullptr: NULL
        int year, month, day;
        const char* weekLabel; // nullptr: the finished text (909)
        bool ended;            // text 1093 after the check-in
        const char* entryWeek;
        const char* lastDay; // the last day of the hand entry's list
        int lastDayText;     // its weekday name
    };
    // The week is whole calendar days since the start divided by 7, plus 1, held between 1 and 12.
    // From 19 October, 25 October is 6 days on and gives week 1, 26 October is 7 days and gives 2,
    // 14 December is 56 days and gives 9. 1 March is 133 days, which would be week 20 and is held
    // at 12. The list's last day is today, but no later than day 84 of the programme (10 January)
    // and no earlier than the start day.
    const Case cases[] = {
        {"start 09:30, first day of week 2", "2026-10-19 09:30:00", "2027-01-11 00:00:00", 2026, 10, 26, "2", false,
         "02", "2026-10-26", 443},
        {"start 09:30, last day of week 1", "2026-10-19 09:30:00", "2027-01-11 00:00:00", 2026, 10, 25, "1", false,
         "01", "2026-10-25", 442},
        {"start 09:30, first day of week 9", "2026-10-19 09:30:00", "2027-01-11 00:00:00", 2026, 12, 14, "9", false,
         "09", "2026-12-14", 443},
        {"start without a time of day", "2026-10-19 00:00:00", "2027-01-11 00:00:00", 2026, 12, 14, "9", false, "09",
         "2026-12-14", 443},
        {"start day, before the start's hour", "2026-10-19 18:00:00", "2027-01-11 00:00:00", 2026, 10, 19, "1", false,
         "01", "2026-10-19", 443},
        {"start still to come", "2026-12-21 09:30:00", "2027-03-15 00:00:00", 2026, 12, 14, "1", false, "01",
         "2026-12-21", 443},
        {"no end date, week 20", "2026-10-19 09:30:00", nullptr, 2027, 3, 1, "12", false, "12", "2027-01-10", 442},
        {"the day after the end date", "2026-10-19 09:30:00", "2027-01-11 00:00:00", 2027, 1, 12, nullptr, true, "12",
         "2027-01-10", 442},
        {"the end day, end with a time of day", "2026-10-19 09:30:00", "2027-01-11 09:30:00", 2027, 1, 11, "12", false,
         "12", "2027-01-10", 442},
        {"start in the daylight-saving gap", "2027-03-28 02:30:00", "2027-06-20 00:00:00", 2027, 4, 5, "2", false, "02",
         "2027-04-05", 443},
    };
    StartSimulator();
    // One window serves all the cases, so a check-in must also replace what the previous case left
    // on the pages.
    TfrmMain& f = OpenWindow();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Changes the member's newest session, the same row the SELECT at the end reads. NULL goes
        // in without quotes, as a quoted one would be a string. This must come before the
        // check-in, which shows these dates.
        RunRootSql(QStringLiteral("UPDATE CardioTrainings SET TrainBegDate = '%1', TrainEndDate = %2 "
                                  "WHERE ClientID = 1001 ORDER BY SessionID DESC LIMIT 1")
                       .arg(QLatin1String(c.start),
                            c.end ? QStringLiteral("'%1'").arg(QLatin1String(c.end)) : QStringLiteral("NULL")));
        // 14:24 lies after the 09:30 starts and before the 18:00 one, so counting elapsed hours
        // instead of dates would show up.
        const TDateTime now = TDateTime::FromDateTime(c.year, c.month, c.day, 14, 24, 0);
        // Captured by value, because the window keeps the clock after this round's now is gone.
        f.Member().SetClock([now] { return now; });
        f.AskMemberNumber = [] { return std::optional<QString>(QStringLiteral("1001")); };
        f.Button2Click();
        ASSERT_EQ(PageName(), QStringLiteral("tsTrainStatus"));
        // On the end day itself, 11 January, the label still says 12. The finished text comes the
        // day after.
        EXPECT_EQ(LabelText("lbVWeek"), c.weekLabel ? QLatin1String(c.weekLabel) : Text(909));
        EXPECT_EQ(LabelText("lbAfter4"), c.ended ? Text(1093) : QString());
        if (c.ended)
            EXPECT_TRUE(LabelText("lbvWeektargets").isEmpty());
        else
            EXPECT_FALSE(LabelText("lbvWeektargets").isEmpty());

        Click("btAddPoints");
        ASSERT_EQ(PageName(), QStringLiteral("tsAddman"));
        // Two digits, and still 12 when the programme has ended and the status page shows no week
        // number.
        EXPECT_EQ(Control<QLineEdit>("edweek")->text(), QLatin1String(c.entryWeek));
        auto* days = Control<QComboBox>("cbDate");
        ASSERT_GT(days->count(), 0);
        // The list runs up to its latest day, and that one is preselected.
        EXPECT_EQ(days->currentIndex(), days->count() - 1);
        EXPECT_EQ(days->itemText(days->count() - 1),
                  QLocale().toString(QDate::fromString(QLatin1String(c.lastDay), Qt::ISODate), QLocale::ShortFormat)
                      + QLatin1Char(' ') + Text(c.lastDayText));

        // Saving the programme writes both dates back as they were: the gap's wall time, no end.
        ASSERT_TRUE(f.SaveProgramme());
        // IFNULL turns a missing date into the word NULL, so both columns compare as text. For the
        // gap case 02:30 must come back as 02:30, not moved to 03:30.
        EXPECT_EQ(
            RunRootSql(QStringLiteral("SELECT IFNULL(TrainBegDate, 'NULL'), IFNULL(TrainEndDate, 'NULL') "
                                      "FROM CardioTrainings WHERE ClientID = 1001 ORDER BY SessionID DESC "
                                      "LIMIT 1"))
                .trimmed(),
            QStringLiteral("%1\t%2").arg(QLatin1String(c.start), c.end ? QLatin1String(c.end) : QLatin1String("NULL")));
    }
}

} // namespace
