// Manual training entry on tsAddman and deleting hand-entered points on tsDelTraining, driven
// through the real window against the demo members: 1001 (Vantrel, started Monday 19 October
// 2026), 1002 (REZ) and 1003 (RedeVev), both at location 1, whose custom activities in use are,
// in list order, by identifier: 1, 2 (both shown with the standard activity names), Rowing
// ergometer (20), Treadmill (21), Strength circuit (22), Ergo - Mix (50).
#include "StationFixture.h"

#include "DataSetTableModel.h"
#include "data/DataModule.h"
#include "data/TextFormat.h"
#include "model/CardioTraindata.h"
#include "widgets/NumEdit.h"
#include "widgets/SpinButton.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <functional>

using namespace oxlet;
using namespace oxlet::test;

// Texts read in failure messages.
static void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

// The counters a hand entry or a deletion changes, as one comparable value.
struct Counters {
    // Indexed by programme week. Credited by the programmes of members 1001 and 1002, in tenths of
    // a unit.
    TCardioTraindata::WeekInts collected;
    // Also indexed by week, despite its name: it receives the total of an entry's activities,
    // whatever the programme.
    IndexedArray<int32_t, 1, 12> perActivity;
    // The counter that member 1003's programme credits in place of collected. It is unsigned and
    // 16 bits wide, so a debit below zero would wrap around.
    IndexedArray<uint16_t, 1, 12> oxlet;
    // Indexed first by activity code, then by week; for custom activities the code is their
    // identifier, not their place in the list.
    TCardioTraindata::ActivityWeekInts activityWeek;

    // Takes copies, so a snapshot made before an action keeps its values while the programme
    // changes. The order in the braces must follow the order of the fields above.
    static Counters Of(const TCardioTraindata& t)
    {
        return {t.CollectedFitUnits_, t.CollectedUnitsPerActivity_, t.PWPointsAchieved_, t.ActWeekPoints_};
    }
    // Compares all four counters, so a credit that lands in the wrong one fails as well as a
    // missing one.
    bool operator==(const Counters&) const = default;
};

// Fixture for hand entries. A test goes from Visit to EntryPage, fills activity rows through the
// spin buttons and presses btEnter, then checks three places: the programme in memory, the
// programme read back through the data classes, and the table rows read by SQL outside the
// window's own connection.
class ManualEntryTest : public StationWindowTest {
protected:
    void TearDown() override
    {
        // The default locale belongs to the whole process. The test that switches it to German
        // would otherwise change the decimal separator and the dates expected by tests that run
        // after it.
        QLocale::setDefault(QLocale::c());
        StationWindowTest::TearDown();
    }

    // The yes/no question's time-out (10 s), the visit's restart delay (60 s) and the message
    // times at half their real length: a question is answered, and a screenshot or a wait ends,
    // long before either runs out on a loaded machine. Only the time-out's own test shortens them.
    static constexpr double kPatientSeconds = 0.5;

    // The member checked in and his status screen shown.
    TfrmMain& Visit(int member, std::function<TDateTime()> clock = StationNow, double secondsScale = kPatientSeconds)
    {
        StartSimulator();
        TfrmMainOptions options = DefaultOptions();
        // The clock decides what today is, and with it the current week and the length of the day
        // list.
        options.clock = std::move(clock);
        options.timing.secondsScale = secondsScale;
        TfrmMain& f = OpenWindow(options);
        // EXPECT and not ASSERT, since ASSERT returns without a value and this helper returns a
        // reference.
        EXPECT_TRUE(f.LoadMemberByID(member));
        f.bInitial_ = false;
        f.btShowTrStatusClick();
        return f;
    }
    TfrmMain& EntryPage(int member, std::function<TDateTime()> clock = StationNow)
    {
        TfrmMain& f = Visit(member, std::move(clock));
        // Opened through the button, as a member would, so the page goes through its normal
        // preparation.
        Click("btAddPoints");
        EXPECT_EQ(PageName(), QStringLiteral("tsAddman"));
        return f;
    }

    void Spin(const char* name, bool up)
    {
        auto* spin = Control<TSpinButton>(name);
        // A failed ASSERT here leaves this helper alone; the calling test goes on.
        ASSERT_NE(spin, nullptr);
        (up ? spin->UpButton() : spin->DownButton())->click();
    }
    QString TextOf(const char* name) { return Control<QLineEdit>(name)->text(); }
    QComboBox* Box(const char* name) { return Control<QComboBox>(name); }

    // Activity row (1 to 3): list position, hours and minutes, set through the spin buttons.
    void FillActivity(int row, int position, int hours, int minutes)
    {
        // Row 1 uses spin buttons 1 and 2, row 2 uses 3 and 4, row 3 uses 5 and 6: odd numbers for
        // hours, even ones for minutes.
        static const char* boxes[] = {"ComboBox1", "ComboBox2", "ComboBox3"};
        static const char* hourSpins[] = {"SpinButton1", "SpinButton3", "SpinButton5"};
        static const char* minuteSpins[] = {"SpinButton2", "SpinButton4", "SpinButton6"};
        // Position 0 stands for no activity; positions count places in the list and are not the
        // stored codes.
        Box(boxes[row - 1])->setCurrentIndex(position);
        // The clicks add to what the row already shows, so the row must stand at 00:00 first. That
        // holds on a fresh page and again after a stored entry, which clears the rows.
        for (int i = 0; i < hours; ++i)
            Spin(hourSpins[row - 1], true);
        for (int i = 0; i < minutes; ++i)
            Spin(minuteSpins[row - 1], true);
    }

    // The stored programme, read back from the database.
    Counters StoredCounters()
    {
        // A second data object for the same member, filled from the database, so the result does
        // not depend on the programme the window holds in memory.
        auto stored = TCardioTraindata::CreateData(&Form().Member());
        EXPECT_TRUE(stored->ReadFromDB());
        return Counters::Of(*stored);
    }
    static int ManualRows(int member)
    {
        // EnterType 2 marks the entries made by hand, so other trainings of the member are left
        // out of the count.
        return RunRootSql(QStringLiteral("SELECT COUNT(*) FROM OxletTrainings WHERE ClientID = %1 AND EnterType = 2")
                              .arg(member))
            .trimmed()
            .toInt();
    }
    static QStringList ManualRow(int member)
    {
        // Meant for a member with a single hand entry: the output is split at tabs alone. The
        // result has twelve fields, with codes and units in pairs from index 3 to 8 and the moment
        // of entry at index 11.
        return RunRootSql(
                   QStringLiteral("SELECT Week, Traindate, TrainTime, Code1, Units1, Code2, Units2, Code3, Units3, "
                                  "Training, EnterType, EnteredAt FROM OxletTrainings "
                                  "WHERE ClientID = %1 AND EnterType = 2")
                       .arg(member))
            .trimmed()
            .split(QLatin1Char('\t'));
    }
    QString Message() { return Control<QLabel>("lbAdded")->text(); }
    // A day of the day list: short date, blank, weekday name.
    static QString DayText(int year, int month, int day, int textId)
    {
        // Uses the default locale at the time of the call, so the expected date follows a locale
        // the test has set. Text ids used below: 443 for Monday, 446 for Thursday, 442 for Sunday.
        return QLocale().toString(QDate(year, month, day), QLocale::ShortFormat) + QLatin1Char(' ') + Text(textId);
    }

    // Answers the next yes/no question with the button named (btYes, btNo) once it shows;
    // records that it was asked.
    void AnswerQuestion(const char* button, bool* asked = nullptr)
    {
        // Has to be armed before the click that raises the question. That click does not return
        // until the question is answered, and the timer fires inside the dialog's own event loop.
        auto* poll = new QTimer(Form().window());
        poll->setInterval(5);
        // The flag is written through its pointer when the question appears, so it must live until
        // then.
        QObject::connect(poll, &QTimer::timeout, poll, [poll, button, asked] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                // Other top-level widgets, and a message box with another name or not yet shown,
                // are passed over until the next tick.
                if (!box || box->objectName() != QLatin1String("smoothdialog1") || !box->isVisible())
                    continue;
                if (asked)
                    *asked = true;
                // With a name that matches no button nothing is clicked, and the question is left
                // to its own time-out.
                if (auto* b = box->findChild<QPushButton*>(QLatin1String(button)))
                    b->click();
                // One poll answers one question; a second question needs a new call. Deleting
                // later is needed because this code runs inside the timer's own signal.
                poll->deleteLater();
                return;
            }
        });
        poll->start();
    }
    // Opens the deletion list and deletes its row `row` (from 0), answering yes.
    void DeleteRow(int row)
    {
        // Leaves the entry page first; the deletion list is opened from the screen behind it.
        Click("btmainmenuenew2");
        Click("btDelPoints");
        ASSERT_EQ(PageName(), QStringLiteral("tsDelTraining"));
        auto* grid = Control<QTableView>("DBGridTrain");
        ASSERT_GT(grid->model()->rowCount(), row);
        // The current row of the grid is what the deletion acts on.
        grid->setCurrentIndex(grid->model()->index(row, 0));
        // Armed before the deletion button is pressed, since that press waits for the answer.
        AnswerQuestion("btYes");
        Click("btDelPoints1");
    }
};

// The programme began on Monday 19 October. Eight weeks, or 56 days, later is Monday 14 December,
// the first day of week 9, so the 17th is its Thursday.
TDateTime ThursdayOfWeek9()
{
    return TDateTime::FromDateTime(2026, 12, 17, 10, 0, 0);
}

TEST_F(ManualEntryTest, TheDayListEndsWithTodayInTheCurrentWeekAndHoldsSevenDaysInAPastOne)
{
    TfrmMain& f = EntryPage(1001, ThursdayOfWeek9);
    // The lower bound is the programme's first week and the upper one the week that holds today.
    EXPECT_EQ(f.EntryScreen().MinWeek(), 1);
    EXPECT_EQ(f.EntryScreen().MaxWeek(), 9);
    EXPECT_EQ(TextOf("edweek"), QStringLiteral("09"));
    // The time starts at noon, not at the clock's 10:00.
    EXPECT_EQ(TextOf("edtrtimehr"), QStringLiteral("12"));
    EXPECT_EQ(TextOf("edtrtimemin"), QStringLiteral("00"));
    QComboBox* days = Box("cbDate");
    // Week 9 began on Monday 14 December; today is Thursday the 17th.
    ASSERT_EQ(days->count(), 4);
    EXPECT_EQ(days->itemText(0), DayText(2026, 12, 14, 443));
    EXPECT_EQ(days->itemText(3), DayText(2026, 12, 17, 446));
    // Today is preselected, being the last day listed.
    EXPECT_EQ(days->currentIndex(), 3);

    // One week back there is no today to stop at: all seven days are listed and the last one,
    // Sunday, is selected.
    Spin("sbWeek", false);
    EXPECT_EQ(TextOf("edweek"), QStringLiteral("08"));
    ASSERT_EQ(days->count(), 7);
    EXPECT_EQ(days->itemText(0), DayText(2026, 12, 7, 443));
    EXPECT_EQ(days->itemText(6), DayText(2026, 12, 13, 442));
    EXPECT_EQ(days->currentIndex(), 6);
}

TEST_F(ManualEntryTest, AnotherWeekSelectsItsLastDayWhileTimeSpinsKeepThePickedDay)
{
    EntryPage(1001, ThursdayOfWeek9);
    QComboBox* days = Box("cbDate");
    // A row says which day is picked, which spin button is pressed, and what the day list must
    // then show.
    struct Case {
        const char* spin;
        bool up;
        int picked;   // the day the member picks before the spin
        int selected; // the day selected after it
        int count;    // days listed after it
    };
    // Week 9 lists Monday 14 to Thursday 17 December (today), week 8 its seven days.
    const Case cases[] = {
        {"sbTimeHr", false, 1, 1, 4},    {"sbTimeMin", true, 1, 1, 4},    {"SpinButton1", true, 0, 0, 4},
        {"SpinButton2", true, 2, 2, 4},  {"SpinButton3", true, 0, 0, 4},  {"SpinButton4", false, 1, 1, 4},
        {"SpinButton5", false, 2, 2, 4}, {"SpinButton6", false, 0, 0, 4}, {"sbWeek", false, 0, 6, 7},
        {"sbTimeMin", false, 2, 2, 7},   {"sbWeek", true, 2, 3, 4},
    };
    // The rows build on one another, as the page is not reopened. The first eight stay in week 9
    // with four days. The first sbWeek row goes down to week 8, so day 0 becomes day 6 of seven; a
    // minute spin there keeps day 2; the last row returns to week 9 and lands on day 3, today.
    for (const Case& c : cases) {
        // Picked anew for each row, so the expected day never depends on the selection the
        // previous row left.
        days->setCurrentIndex(c.picked);
        Spin(c.spin, c.up);
        EXPECT_EQ(days->count(), c.count) << c.spin;
        EXPECT_EQ(days->currentIndex(), c.selected) << c.spin;
    }
}

TEST_F(ManualEntryTest, TheTrainingIsStoredOnTheDayPickedBeforeTheMinutesWereSet)
{
    EntryPage(1001, ThursdayOfWeek9);
    struct Case {
        int picked;
        int minutes;
        const char* storedDay;
    };
    // The days are deliberately out of order, and none is today, so a list that jumped back to its
    // preselected day would store 17 December and fail.
    const Case cases[] = {{1, 30, "2026-12-15"}, {0, 5, "2026-12-14"}, {2, 12, "2026-12-16"}};
    for (const Case& c : cases) {
        // The day is picked first, and then up to 30 clicks on the minute spin follow, each of
        // which could disturb the choice.
        Box("cbDate")->setCurrentIndex(c.picked);
        FillActivity(1, 2, 0, c.minutes);
        Click("btEnter");
    }
    // Ordered by row identifier, that is by entry, so result i belongs to case i even though the
    // dates do not ascend.
    const QStringList stored =
        RunRootSql(QStringLiteral("SELECT Traindate, Week FROM OxletTrainings WHERE ClientID = 1001 AND EnterType = 2 "
                                  "ORDER BY idOxletTrainings"))
            .trimmed()
            .split(QLatin1Char('\n'));
    ASSERT_EQ(stored.size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(stored[i], QStringLiteral("%1\t9").arg(QLatin1String(cases[i].storedDay)));
}

TEST_F(ManualEntryTest, TheWeekSpinStopsAtItsBounds)
{
    EntryPage(1001, ThursdayOfWeek9);
    // Week 9 holds today, so a further step up changes nothing.
    Spin("sbWeek", true);
    EXPECT_EQ(TextOf("edweek"), QStringLiteral("09"));
    // Eight steps from 9 reach week 1, the lower bound; the extra step after them must leave it
    // there.
    for (int i = 0; i < 8; ++i)
        Spin("sbWeek", false);
    EXPECT_EQ(TextOf("edweek"), QStringLiteral("01"));
    Spin("sbWeek", false);
    EXPECT_EQ(TextOf("edweek"), QStringLiteral("01"));
    // Week 1: 19 to 25 October.
    EXPECT_EQ(Box("cbDate")->count(), 7);
    EXPECT_EQ(Box("cbDate")->itemText(0), DayText(2026, 10, 19, 443));
}

TEST_F(ManualEntryTest, TimeSpinsWrapAndWriteTwoDigits)
{
    EntryPage(1001);
    // Hours move by one and minutes by five. Stepping up from 23 gives 01, and stepping down from
    // 00 gives 23. Text that is no number counts as the starting value: "x" becomes 13, from 12,
    // or 05, from 00.
    const struct {
        const char* spin;
        const char* edit;
        const char* from;
        bool up;
        const char* to;
    } cases[] = {
        {"sbTimeHr", "edtrtimehr", "12", true, "13"},   {"sbTimeHr", "edtrtimehr", "00", false, "23"},
        {"sbTimeHr", "edtrtimehr", "23", true, "01"},   {"sbTimeHr", "edtrtimehr", "10", false, "09"},
        {"sbTimeHr", "edtrtimehr", "x", true, "13"},    {"sbTimeMin", "edtrtimemin", "00", false, "55"},
        {"sbTimeMin", "edtrtimemin", "55", true, "00"}, {"sbTimeMin", "edtrtimemin", "00", true, "05"},
        {"sbTimeMin", "edtrtimemin", "x", true, "05"},
    };
    for (const auto& c : cases) {
        // Written straight into the field, so each case starts from its own value and not from the
        // previous result.
        Control<QLineEdit>(c.edit)->setText(QLatin1String(c.from));
        Spin(c.spin, c.up);
        EXPECT_EQ(TextOf(c.edit), QLatin1String(c.to)) << c.spin << " from " << c.from << (c.up ? " up" : " down");
    }
}

TEST_F(ManualEntryTest, ActivityTimeSpinsWrapInTheirOwnRow)
{
    EntryPage(1001);
    const char* hourEdits[] = {"NumEdit1", "NumEdit3", "NumEdit5"};
    const char* minuteEdits[] = {"NumEdit2", "NumEdit4", "NumEdit6"};
    const char* hourSpins[] = {"SpinButton1", "SpinButton3", "SpinButton5"};
    const char* minuteSpins[] = {"SpinButton2", "SpinButton4", "SpinButton6"};
    // Activity hours run up to 8: down from 00 gives 08, and up from 08 gives 01. Minutes move by
    // one here, unlike those of the training time, and wrap between 59 and 00.
    const struct {
        bool hours;
        const char* from;
        bool up;
        const char* to;
    } cases[] = {{true, "00", false, "08"}, {true, "08", true, "01"},   {true, "00", true, "01"},
                 {true, "05", false, "04"}, {false, "00", false, "59"}, {false, "59", true, "00"},
                 {false, "09", true, "10"}, {false, "10", false, "09"}};
    // The eight cases are run for each of the three rows, so a spin button wired to the wrong row
    // is noticed.
    for (int row = 0; row < 3; ++row) {
        for (const auto& c : cases) {
            // All six fields are reset before each case; a value left from the previous one would
            // hide or fake a change in another row.
            for (const char* e : {"NumEdit1", "NumEdit2", "NumEdit3", "NumEdit4", "NumEdit5", "NumEdit6"})
                Control<QLineEdit>(e)->setText(QStringLiteral("00"));
            const char* edit = c.hours ? hourEdits[row] : minuteEdits[row];
            Control<QLineEdit>(edit)->setText(QLatin1String(c.from));
            Spin(c.hours ? hourSpins[row] : minuteSpins[row], c.up);
            EXPECT_EQ(TextOf(edit), QLatin1String(c.to)) << edit << " from " << c.from << (c.up ? " up" : " down");
            // The other rows are left alone.
            for (int other = 0; other < 3; ++other) {
                if (other == row)
                    continue;
                EXPECT_EQ(TextOf(c.hours ? hourEdits[other] : minuteEdits[other]), QStringLiteral("00"));
            }
        }
    }
}

TEST_F(ManualEntryTest, FortyFiveMinutesAtHalfAUnitGiveTwentyTwoTenthsShownWithTheLocalesSeparator)
{
    // Set before the window opens, so that what it formats from the start uses the same locale.
    // TearDown puts the default back.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TfrmMain& f = EntryPage(1001);
    // Half a unit a minute for activity 3: 45 minutes give 22.5, of which 22 tenths are stored and
    // shown as 2,2.
    f.Member().Train_->FITTUnitValue_[3] = Real6::FromValue(0.5L);
    const Counters before = Counters::Of(*f.Member().Train_);
    // The current week, 9; the entry goes one week back, into week 8, and the checks below use
    // week - 1.
    const int week = f.EntryScreen().MaxWeek();
    // A past week: its first day, at 07:30. Every change rebuilds the day list, so the day
    // is chosen last.
    FillActivity(1, 3, 0, 45);
    Spin("sbWeek", false);
    Control<QLineEdit>("edtrtimehr")->setText(QStringLiteral("07"));
    Control<QLineEdit>("edtrtimemin")->setText(QStringLiteral("30"));
    Box("cbDate")->setCurrentIndex(0);
    Click("btEnter");

    // 22 tenths appear as 2,2, with the comma coming from the German locale.
    EXPECT_EQ(Message(), FormatText(Text(1331), QStringLiteral("2,2")));
    EXPECT_TRUE(Control<QLabel>("lbAdded")->isVisible());
    EXPECT_TRUE(Control<QLabel>("Imagemessages1")->isVisible());
    // Week 8 of a programme that began on 19 October: Monday 7 December.
    const QStringList row = ManualRow(1001);
    ASSERT_EQ(row.size(), 12) << row.join(QLatin1Char('|')).toStdString();
    // The first eleven fields: week, date and time, then three pairs of code and units with just
    // the first used, then Training and EnterType. The moment of entry is compared separately.
    EXPECT_EQ(row.mid(0, 11),
              (QStringList{QString::number(week - 1), QStringLiteral("2026-12-07"), QStringLiteral("07:30:00"),
                           QStringLiteral("3"), QStringLiteral("22"), QStringLiteral("0"), QStringLiteral("0"),
                           QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("2")}));
    // When the entry was made, not when the training took place: the training itself is dated a
    // week earlier, at 07:30.
    EXPECT_EQ(row.at(11), QStringLiteral("2026-12-14 14:24:00"));

    Counters expected = before;
    // The credit belongs to the week of the training, 8, and not to the week in which it was
    // entered.
    expected.collected[week - 1] += 22;
    expected.perActivity[week - 1] += 22;
    expected.activityWeek[3][week - 1] += 22;
    // First the programme in memory, then the stored one: a credit that was not saved would pass
    // here and fail on the next line.
    EXPECT_EQ(Counters::Of(*f.Member().Train_), expected);
    EXPECT_EQ(StoredCounters(), expected);
    // The activity rows are cleared for the next entry; the message goes after its time.
    EXPECT_EQ(Box("ComboBox1")->currentIndex(), 0);
    EXPECT_EQ(TextOf("NumEdit2"), QStringLiteral("00"));
    // The message is taken away by a timer of the window; the wait merely lets that timer run.
    EXPECT_TRUE(WaitUntil([&] { return !Control<QLabel>("lbAdded")->isVisible(); }, 30000));
}

TEST_F(ManualEntryTest, TwoActivitiesGoIntoOneRowAndTheMessageShowsTheirTotal)
{
    TfrmMain& f = EntryPage(1001);
    // Makes the first activity give 22, an amount cut down from 22.5, so the total of 127 includes
    // a rounded part.
    f.Member().Train_->FITTUnitValue_[3] = Real6::FromValue(0.5L);
    const Counters before = Counters::Of(*f.Member().Train_);
    const int week = f.EntryScreen().MaxWeek();
    FillActivity(1, 3, 0, 45); // 22
    FillActivity(2, 1, 1, 10); // 70 minutes at 1.5: 105
    Grab(QStringLiteral("tsAddman-two-activities"));
    Click("btEnter");
    // Pictured at once: the message goes after the (shortened) message time.
    Grab(QStringLiteral("tsAddman-added"));

    // 22 and 105 make 127 tenths, shown as 12.7; the default locale here writes a point.
    EXPECT_EQ(Message(), FormatText(Text(1331), QStringLiteral("12.7")));
    EXPECT_EQ(ManualRows(1001), 1);
    // Both activities share the row as two pairs of code and units; the unused third pair is
    // stored as zeros.
    EXPECT_EQ(ManualRow(1001).mid(3, 6),
              (QStringList{QStringLiteral("3"), QStringLiteral("22"), QStringLiteral("1"), QStringLiteral("105"),
                           QStringLiteral("0"), QStringLiteral("0")}));
    Counters expected = before;
    // The two weekly totals receive the sum, while activityWeek keeps the activities apart, 22
    // under code 3 and 105 under code 1.
    expected.collected[week] += 127;
    expected.perActivity[week] += 127;
    expected.activityWeek[3][week] += 22;
    expected.activityWeek[1][week] += 105;
    EXPECT_EQ(StoredCounters(), expected);
}

TEST_F(ManualEntryTest, WithoutAnActivityNothingIsStored)
{
    TfrmMain& f = EntryPage(1001);
    const Counters before = Counters::Of(*f.Member().Train_);
    FillActivity(1, 0, 1, 30); // a time, but no activity
    Click("btEnter");
    // The label used for a successful entry shows another text here, so its visibility alone does
    // not mean that something was stored.
    EXPECT_EQ(Message(), Text(1431));
    EXPECT_TRUE(Control<QLabel>("lbAdded")->isVisible());
    EXPECT_EQ(ManualRows(1001), 0);
    EXPECT_EQ(Counters::Of(*f.Member().Train_), before);
    // Together with the check in memory, this shows that the refused entry did not reach the
    // stored programme either.
    EXPECT_EQ(StoredCounters(), before);
}

TEST_F(ManualEntryTest, CustomProgrammesStoreTheActivitysIdentifierAndCreditTheirOwnCounters)
{
    const struct {
        int member;
        // Differs from the stored code: with the empty entry at 0 and activities 1 and 2 after it,
        // position 3 is identifier 20 and position 4 is 21.
        int position;     // in the activity list
        const char* name; // shown there
        int hours, minutes;
        int code; // stored: the custom activity's identifier
        int units;
        int textId;
        const char* amount;
        bool redeVev;
    } cases[] = {
        // REZ: 30 minutes at 1.2 points a minute, in tenths.
        {1002, 4, "Treadmill", 0, 30, 21, 360, 1332, "36.0", false},
        // RedeVev: minutes times points a minute (1.1), not in tenths.
        {1003, 3, "Rowing ergometer", 0, 40, 20, 44, 1330, "4.4", true},
    };
    // Each pass opens a fresh window for its member, so the counters of one programme cannot
    // colour the other.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        TfrmMain& f = EntryPage(c.member);
        // The empty entry plus the six custom activities in use at location 1.
        EXPECT_EQ(Box("ComboBox1")->count(), 7);
        EXPECT_EQ(Box("ComboBox1")->itemText(c.position), QLatin1String(c.name));
        const Counters before = Counters::Of(*f.Member().Train_);
        const int week = f.EntryScreen().MaxWeek();
        FillActivity(1, c.position, c.hours, c.minutes);
        Click("btEnter");

        EXPECT_EQ(Message(), FormatText(Text(c.textId), QLatin1String(c.amount)));
        EXPECT_EQ(ManualRow(c.member).mid(3, 2), (QStringList{QString::number(c.code), QString::number(c.units)}));
        Counters expected = before;
        // The branch separates the two kinds of programme: RedeVev credits its points to the
        // 16-bit counter, REZ to collected. The 44 points of the second case are 40 minutes times
        // 1.1.
        if (c.redeVev)
            expected.oxlet[week] = static_cast<uint16_t>(expected.oxlet[week] + c.units);
        else
            expected.collected[week] += c.units;
        expected.perActivity[week] += c.units;
        // Indexed by the identifier, such as 21, and not by the list position 4.
        expected.activityWeek[c.code][week] += c.units;
        EXPECT_EQ(Counters::Of(*f.Member().Train_), expected);
        EXPECT_EQ(StoredCounters(), expected);
        // Both are taken down at the end of a pass, because the next EntryPage starts a simulator
        // and opens a window again.
        CloseWindow();
        StopSimulator();
    }
}

TEST_F(ManualEntryTest, TheDeletionListAndTheDetailsReadAHandEntrysCustomActivityBack)
{
    TfrmMain& f = EntryPage(1002);
    // Three entries on three days of the current week and the one before.
    const struct {
        // weekBack is the number of weeks to step back from the current one before the day is
        // chosen.
        int weekBack, position, hours, minutes;
    } entries[] = {{1, 3, 0, 50}, {1, 5, 1, 15}, {0, 4, 0, 30}};
    for (const auto& e : entries) {
        FillActivity(1, e.position, e.hours, e.minutes);
        for (int i = 0; i < e.weekBack; ++i)
            Spin("sbWeek", false);
        // Chosen after the week, since changing the week rebuilds the list. One week back this is
        // 7 - 1 - 1 = 5, the Saturday; in the current week it is the last day, today.
        Box("cbDate")->setCurrentIndex(Box("cbDate")->count() - 1 - e.weekBack);
        Click("btEnter");
        // Returns to the current week, because the next entry counts its steps from there.
        if (e.weekBack > 0)
            Spin("sbWeek", true);
    }
    ASSERT_EQ(ManualRows(1002), 3);

    Click("btmainmenuenew2");
    Click("btDelPoints");
    auto* grid = Control<QTableView>("DBGridTrain");
    QAbstractItemModel* model = grid->model();
    ASSERT_EQ(model->rowCount(), 3);
    // The heading of the points column names the kind of programme.
    EXPECT_EQ(model->headerData(3, Qt::Horizontal).toString(), QStringLiteral("REZ"));
    // Oldest first; names of the custom activities, points of the first activity.
    const QStringList names = {QStringLiteral("Rowing ergometer"), QStringLiteral("Strength circuit"),
                               QStringLiteral("Treadmill")};
    // 50, 75 and 30 minutes, stored in tenths and shown with one decimal, padded with a blank in
    // front.
    const QStringList points = {QStringLiteral(" 55.0"), QStringLiteral(" 60.0"), QStringLiteral(" 36.0")};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(model->index(row, 2).data().toString(), names.at(row)) << row;
        EXPECT_EQ(model->index(row, 3).data().toString(), points.at(row)) << row;
    }
    Grab(QStringLiteral("tsDelTraining-rez-entries"));

    // The details name the newest entry's activity and give its points back as its 30 minutes.
    f.btTrainingDetailsClick();
    auto* details = Control<QTableView>("sgCardioresults");
    ASSERT_NE(details, nullptr);
    // Row 1 is read below, so at least two rows must exist.
    ASSERT_GE(details->model()->rowCount(), 2);
    auto cell = [details](int row, int column) { return details->model()->index(row, column).data().toString(); };
    EXPECT_EQ(cell(1, 11), QStringLiteral("Treadmill"));
    // Worked back from the points: 36.0 at 1.2 a minute is 30 minutes.
    EXPECT_EQ(cell(1, 13), QStringLiteral("00:30"));

    // The row the member picks is the one deleted.
    f.btMainmenueClick();
    Click("btDelPoints");
    // Row 1 is the strength circuit, code 22, in the middle of the list, so deleting the first or
    // the newest row instead would be noticed.
    grid->setCurrentIndex(grid->model()->index(1, 0));
    AnswerQuestion("btYes");
    Click("btDelPoints1");
    // Codes 20 and 21 are left, which proves that 22 was the one removed.
    EXPECT_EQ(RunRootSql(QStringLiteral("SELECT GROUP_CONCAT(Code1 ORDER BY Code1) FROM OxletTrainings "
                                        "WHERE ClientID = 1002 AND EnterType = 2"))
                  .trimmed(),
              QStringLiteral("20,21"));
    EXPECT_EQ(grid->model()->rowCount(), 2);
}

TEST_F(ManualEntryTest, DeletingAThreeActivityEntryTakesBackWhatItCredited)
{
    // Each kind of programme: the entry's credit and the deletion's debit use the same counters.
    const struct {
        // The three list positions to enter, one for each activity row, so that all three code and
        // unit pairs of the entry are in use.
        int member;
        int positions[3];
    } cases[] = {{1001, {1, 4, 14}}, {1002, {3, 4, 5}}, {1003, {1, 2, 4}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        TfrmMain& f = EntryPage(c.member);
        const Counters before = Counters::Of(*f.Member().Train_);
        FillActivity(1, c.positions[0], 0, 20);
        FillActivity(2, c.positions[1], 0, 30);
        FillActivity(3, c.positions[2], 1, 0);
        Click("btEnter");
        ASSERT_EQ(ManualRows(c.member), 1);
        // Without a credit in the first place, finding the old counters after the deletion would
        // prove nothing.
        ASSERT_NE(Counters::Of(*f.Member().Train_), before);

        DeleteRow(0);
        EXPECT_EQ(ManualRows(c.member), 0);
        // Every counter must return to its exact value from before the entry, in memory and then
        // in the database.
        EXPECT_EQ(Counters::Of(*f.Member().Train_), before);
        EXPECT_EQ(StoredCounters(), before);
        EXPECT_TRUE(WaitUntil([&] { return Control<QTableView>("DBGridTrain")->model()->rowCount() == 0; }));
        CloseWindow();
        StopSimulator();
    }
}

TEST_F(ManualEntryTest, DeletionLeavesNoCounterBelowZero)
{
    const struct {
        int member;
        int code;
    } cases[] = {{1001, 4}, {1002, 21}, {1003, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.member);
        TfrmMain& f = Visit(c.member);
        // The inserted row and the counters must lie in the same week, or the debit would miss the
        // values set below.
        const int week = f.Member().Train_->week();
        // A hand entry worth more than the counters hold.
        RunRootSql(
            QStringLiteral("INSERT INTO OxletTrainings (ClientID, TrainID, TraindateTime, Traindate, TrainTime, Week, "
                           "Units1, Code1, EnterType) VALUES (%1, %2, '2026-12-14 09:00:00', '2026-12-14', '09:00:00', "
                           "%3, 60000, %4, 2)")
                .arg(c.member)
                .arg(f.Member().Train_->ID_)
                .arg(week)
                .arg(c.code));
        // The row was written by SQL and so credited nothing. The counters are set to 100 in
        // memory, far below the row's 60000 units, and the deletion itself has to store the
        // result.
        f.Member().Train_->CollectedFitUnits_[week] = 100;
        f.Member().Train_->CollectedUnitsPerActivity_[week] = 100;
        f.Member().Train_->PWPointsAchieved_[week] = 100;
        f.Member().Train_->ActWeekPoints_[c.code][week] = 100;
        // Taken after the counters were set: it holds the 100s, and the expected result replaces
        // just those that this programme debits.
        const Counters before = Counters::Of(*f.Member().Train_);
        Click("btDelPoints");
        auto* grid = Control<QTableView>("DBGridTrain");
        ASSERT_EQ(grid->model()->rowCount(), 1);
        // No row is selected first; with a single row in the list the deletion finds it.
        AnswerQuestion("btYes");
        Click("btDelPoints1");

        EXPECT_EQ(ManualRows(c.member), 0);
        Counters expected = before;
        // The counter of the other kind of programme must keep its 100. For RedeVev the limit
        // matters doubly: 100 - 60000 in an unsigned 16-bit counter would wrap to 5636 instead of
        // turning negative.
        if (c.member == 1003)
            expected.oxlet[week] = 0;
        else
            expected.collected[week] = 0;
        expected.perActivity[week] = 0;
        expected.activityWeek[c.code][week] = 0;
        EXPECT_EQ(Counters::Of(*f.Member().Train_), expected);
        EXPECT_EQ(StoredCounters(), expected);
        CloseWindow();
        StopSimulator();
    }
}

TEST_F(ManualEntryTest, AnEmptyListAsksAndDoesNothing)
{
    TfrmMain& f = Visit(1001);
    const Counters before = Counters::Of(*f.Member().Train_);
    Click("btDelPoints");
    ASSERT_EQ(PageName(), QStringLiteral("tsDelTraining"));
    EXPECT_EQ(Control<QTableView>("DBGridTrain")->model()->rowCount(), 0);
    // Shows that the question comes up even with nothing to delete, so the unchanged counters are
    // the result of a confirmed deletion on an empty list.
    bool asked = false;
    AnswerQuestion("btYes", &asked);
    Click("btDelPoints1");
    EXPECT_TRUE(asked);
    EXPECT_EQ(Counters::Of(*f.Member().Train_), before);
    EXPECT_EQ(StoredCounters(), before);
    // The member stays on the list; an answer with nothing to delete does not lead elsewhere.
    EXPECT_EQ(PageName(), QStringLiteral("tsDelTraining"));
}

TEST_F(ManualEntryTest, NoChangesNothing)
{
    TfrmMain& f = EntryPage(1001);
    FillActivity(1, 2, 0, 40);
    Click("btEnter");
    ASSERT_EQ(ManualRows(1001), 1);
    // Taken after the entry, since the credit it gave is what must survive the refusal.
    const Counters entered = Counters::Of(*f.Member().Train_);
    Click("btmainmenuenew2");
    Click("btDelPoints");
    ASSERT_EQ(Control<QTableView>("DBGridTrain")->model()->rowCount(), 1);

    bool asked = false;
    AnswerQuestion("btNo", &asked);
    Click("btDelPoints1");
    // Without this, a question that never appeared would pass as a refusal.
    EXPECT_TRUE(asked);
    EXPECT_EQ(ManualRows(1001), 1);
    EXPECT_EQ(Counters::Of(*f.Member().Train_), entered);
    EXPECT_EQ(StoredCounters(), entered);
}

TEST_F(ManualEntryTest, TheTimeOutAnswersNoAndChangesNothing)
{
    // The question's own time-out, scaled down so that the test does not wait 10 s for it.
    TfrmMain& f = Visit(1001, StationNow, 0.1);
    // The steps of EntryPage done by hand, because that helper does not take a time scale.
    Click("btAddPoints");
    ASSERT_EQ(PageName(), QStringLiteral("tsAddman"));
    FillActivity(1, 2, 0, 40);
    Click("btEnter");
    ASSERT_EQ(ManualRows(1001), 1);
    const Counters entered = Counters::Of(*f.Member().Train_);
    Click("btmainmenuenew2");
    Click("btDelPoints");
    ASSERT_EQ(Control<QTableView>("DBGridTrain")->model()->rowCount(), 1);

    // Nobody answers: the dialog closes by itself and answers no, and the deletion asked the same
    // way deletes nothing.
    EXPECT_EQ(f.AskYesNo(Text(694)), TfrmMain::mrNo);
    // No answer is prepared for this question either, so the click returns after the same
    // time-out.
    Click("btDelPoints1");
    EXPECT_EQ(ManualRows(1001), 1);
    EXPECT_EQ(Counters::Of(*f.Member().Train_), entered);
    EXPECT_EQ(StoredCounters(), entered);
}

TEST_F(ManualEntryTest, TheQuestionShowsItsTextAndButtons)
{
    TfrmMain& f = Visit(1001);
    QString text, yes, no;
    // A poll of its own and not AnswerQuestion, because the texts have to be read while the dialog
    // is open.
    auto* poll = new QTimer(&f);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            // Copied into variables outside the dialog, so they can be compared after it has
            // closed.
            text = box->text();
            yes = box->findChild<QPushButton*>(QStringLiteral("btYes"))->text();
            no = box->findChild<QPushButton*>(QStringLiteral("btNo"))->text();
            // Last of the reads, as this click closes the dialog and lets AskYesNo return.
            box->findChild<QPushButton*>(QStringLiteral("btYes"))->click();
            poll->stop();
        }
    });
    poll->start();
    EXPECT_EQ(f.AskYesNo(Text(694)), TfrmMain::mrYes);
    // The dialog pads its text with three blanks in front, and the button captions with two on
    // each side.
    EXPECT_EQ(text, QStringLiteral("   ") + Text(694));
    EXPECT_EQ(yes, QStringLiteral("  ") + Text(1081) + QStringLiteral("  "));
    EXPECT_EQ(no, QStringLiteral("  ") + Text(1082) + QStringLiteral("  "));
}

TEST_F(ManualEntryTest, AConnectionKilledDuringAnEntryKeepsNeitherRowNorCredit)
{
    TfrmMain& f = EntryPage(1002);
    const Counters before = Counters::Of(*f.Member().Train_);
    // Called in the middle of storing the entry. The identifier is read at that moment, so the
    // connection in use is the one killed, and the server rolls back what it had not committed.
    // The KILL itself runs outside that connection.
    f.Member().Ledger().BeforeProgrammeSave = [this] {
        RunRootSql(QStringLiteral("KILL %1").arg(dm().cnctZVB.ConnectionId()));
    };
    FillActivity(1, 4, 0, 30);
    Click("btEnter");
    EXPECT_EQ(Message(), Text(1720));
    EXPECT_EQ(ManualRows(1002), 0);
    // The programme in memory must be put back as well; otherwise a later save would store a
    // credit without a row.
    EXPECT_EQ(Counters::Of(*f.Member().Train_), before);
    EXPECT_EQ(StoredCounters(), before);
    // The activities stay chosen; the next try stores the entry once.
    f.Member().Ledger().BeforeProgrammeSave = nullptr;
    EXPECT_EQ(Box("ComboBox1")->currentIndex(), 4);
    // Nothing in the test restores the connection, so this second try also shows that the station
    // connects again by itself.
    Click("btEnter");
    EXPECT_EQ(Message(), FormatText(Text(1332), QStringLiteral("36.0")));
    // Exactly one row: the failed try must not appear beside the successful one.
    EXPECT_EQ(ManualRows(1002), 1);
    Counters expected = before;
    // 30 minutes at 1.2 give 36.0, or 360 tenths, credited once and not twice.
    expected.collected[f.EntryScreen().MaxWeek()] += 360;
    expected.perActivity[f.EntryScreen().MaxWeek()] += 360;
    expected.activityWeek[21][f.EntryScreen().MaxWeek()] += 360;
    EXPECT_EQ(StoredCounters(), expected);
}

TEST_F(ManualEntryTest, AConnectionKilledDuringADeletionKeepsRowAndCredit)
{
    TfrmMain& f = EntryPage(1001);
    // Entered before the hook is set, so this entry is stored normally and there is something to
    // delete.
    FillActivity(1, 2, 0, 40);
    FillActivity(2, 5, 0, 15);
    Click("btEnter");
    ASSERT_EQ(ManualRows(1001), 1);
    const Counters entered = Counters::Of(*f.Member().Train_);
    // The same interruption as for an entry, now between the start of the deletion and the saving
    // of the reduced programme.
    f.Member().Ledger().BeforeProgrammeSave = [this] {
        RunRootSql(QStringLiteral("KILL %1").arg(dm().cnctZVB.ConnectionId()));
    };
    DeleteRow(0);
    // The question was answered with yes, so the row is still there because of the lost connection
    // and not because of a refusal.
    EXPECT_EQ(ManualRows(1001), 1);
    EXPECT_EQ(Counters::Of(*f.Member().Train_), entered);
    EXPECT_EQ(StoredCounters(), entered);
    auto* message = Control<QLabel>("lbDelMessage");
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), Text(1721));
    Grab(QStringLiteral("tsDelTraining-not-deleted"));
    // The list must go on showing the entry, as the next try works on it without reopening the
    // page.
    EXPECT_EQ(Control<QTableView>("DBGridTrain")->model()->rowCount(), 1);

    // The next try deletes it.
    f.Member().Ledger().BeforeProgrammeSave = nullptr;
    // Needed again, since the earlier poll ended with the first question. The row is not selected
    // anew.
    AnswerQuestion("btYes");
    Click("btDelPoints1");
    EXPECT_EQ(ManualRows(1001), 0);
}

} // namespace
