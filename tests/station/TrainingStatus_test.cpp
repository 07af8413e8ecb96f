// The training status screen on the real window: week, target and achievement for each
// programme kind, the week marker and column colours through the programme's weeks, and the
// weekly summary grid. Members are the demo members (1001 Vantrel, 1002 REZ, 1003 RedeVev,
// 1004 standard); their current week's counters are set here so the texts are known.
#include "StationFixture.h"

#include "DataSetTableModel.h"
#include "data/DataModule.h"
#include "data/Settings.h"
#include "data/Translations.h"
#include "model/CardioTraindata.h"
#include "widgets/WeekChart.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

using namespace oxlet;
using namespace oxlet::test;

namespace {

class TrainingStatusTest : public StationWindowTest {
protected:
    TfrmMain& Member(int id, double daysFromDemoDay = 0)
    {
        if (!form_) {
            StartSimulator();
            OpenWindow();
        }
        TfrmMain& f = Form();
        f.Member().SetClock([daysFromDemoDay] { return StationNow() + daysFromDemoDay; });
        EXPECT_TRUE(f.LoadMemberByID(id));
        f.bInitial_ = false;
        return f;
    }
    // Counters of week w: collected, from the Oxlet, Vantrel target, scheduled time.
    static void SetWeek(TCardioTraindata& t, int w, int collected, int oxlet, int target, int hours, int minutes)
    {
        t.CollectedFitUnits_[w] = collected;
        t.PWPointsAchieved_[w] = static_cast<uint16_t>(oxlet);
        t.FITTUnits_[w] = target;
        t.WeeksShedule_[w].Hours = static_cast<uint8_t>(hours);
        t.WeeksShedule_[w].Minutes = static_cast<uint8_t>(minutes);
    }
    QString LabelText(const char* name) { return Control<QLabel>(name)->text(); }
    QColor ColumnColour(int column)
    {
        QAbstractItemModel* model = Control<QTableView>("dbgTrainsum1")->model();
        return model->index(0, column).data(Qt::BackgroundRole).value<QColor>();
    }
};

TEST_F(TrainingStatusTest, TargetAndAchievementPerProgrammeKind)
{
    struct Case {
        int member;
        int target, hours, minutes; // Vantrel target units; schedule of the week
        const char* targetText;
        const char* achieved;
    };
    const Case cases[] = {
        {1001, 70, 0, 0, "70", "45.5 ( 65.0%)"}, // Vantrel: collected against units
        {1001, 0, 0, 0, "0", "45.5 (0%)"},       // Vantrel without target: percentage 0
        {1002, 0, 1, 30, "90", "55.5 ( 61.7%)"}, // REZ: collected + Oxlet against minutes
        {1002, 0, 0, 0, "0", "45.5 (0%)"},       // REZ without schedule: collected only
        {1003, 0, 1, 30, "45", "55.5 (123.3%)"}, // RedeVev: against half the minutes
        {1003, 0, 0, 1, "0", "55.5 (0%)"},       // RedeVev, 1 minute: halved to 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.member << " " << c.targetText);
        TfrmMain& f = Member(c.member);
        const int w = f.Member().Train_->week();
        ASSERT_LE(w, 12);
        SetWeek(*f.Member().Train_, w, 455, 100, c.target, c.hours, c.minutes);
        f.btShowTrStatusClick();
        EXPECT_EQ(PageName(), "tsTrainStatus");
        EXPECT_EQ(LabelText("lbVWeek"), QString::number(w));
        EXPECT_EQ(LabelText("lbvWeektargets"), c.targetText);
        EXPECT_EQ(LabelText("lbVAchieved"), c.achieved);
    }
}

TEST_F(TrainingStatusTest, StartDateUnitCaptionAndCustomActivitiesPerKind)
{
    struct Case {
        int member;
        QString unit;
        bool customActivities;
    };
    TfrmMain& f = Member(1001);
    const Case cases[] = {
        {1001, TranslateNative(689), false},
        {1002, QStringLiteral("REZ"), true},
        {1003, TranslateNative(1316), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        Member(c.member);
        dm().tPersAct1.Close();
        f.btShowTrStatusClick();
        EXPECT_EQ(LabelText("lbFittUnits"), c.unit);
        const TDateTime start = f.Member().Train_->TrainBegdate_;
        // Every demo programme starts on a Monday.
        EXPECT_EQ(LabelText("lbVStDate"), QLocale().toString(start.ToQDate(), QLocale::ShortFormat) + " " + Text(443));
        EXPECT_EQ(dm().tPersAct1.Active(), c.customActivities);
        if (c.customActivities) {
            EXPECT_EQ(dm().tPersAct1.Filter(),
                      QStringLiteral("InUse=1 ANd Location=%1").arg(f.Member().Train_->Location_));
            for (dm().tPersAct1.First(); !dm().tPersAct1.Eof(); dm().tPersAct1.Next())
                EXPECT_EQ(dm().tPersAct1.FieldByName("Location").AsInteger(), f.Member().Train_->Location_);
            EXPECT_GT(dm().tPersAct1.RecordCount(), 0);
        }
    }
    // A standard programme keeps the unit caption it had; its week has no target of its own.
    Member(1004);
    SetWeek(*f.Member().Train_, f.Member().Train_->week(), 455, 100, 70, 1, 0);
    f.btShowTrStatusClick();
    EXPECT_EQ(LabelText("lbFittUnits"), TranslateNative(1316));
    EXPECT_EQ(LabelText("lbVAchieved"), "45.5 (0%)");
    EXPECT_TRUE(LabelText("lbvWeektargets").isEmpty());
}

TEST_F(TrainingStatusTest, WeekDaysNamesByIsoDay)
{
    Member(1001);
    // 14 December 2026 is a Monday.
    for (int d = 0; d < 7; ++d)
        EXPECT_EQ(IsoDayOfWeek(StationNow().DateOnly() + d), d + 1);
    const int texts[8] = {0, 443, 444, 445, 446, 447, 448, 442};
    for (int day = 1; day <= 7; ++day)
        EXPECT_EQ(WeekdayName(day), Text(texts[day]));
}

TEST_F(TrainingStatusTest, MarkerAndColumnsThroughTheProgramme)
{
    // Member 1001 started on 19 October 2026 for 12 weeks: the demo day is in week 9, week 13
    // begins on 11 January 2027, the programme ends that day.
    struct Case {
        const char* what;
        double days;
        int week; // the week whose values show
        bool marker;
        bool finished;
    };
    const Case cases[] = {
        {"before the start", -70, 1, true, false},
        {"current week", 0, 9, true, false},
        {"week 13", 28, 12, false, false},
        {"after the end", 29, 12, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TfrmMain& f = Member(1001, c.days);
        for (int w = 1; w <= 12; ++w)
            SetWeek(*f.Member().Train_, w, 10 * w * w, 0, 10 + w, 0, 0);
        SetWeek(*f.Member().Train_, c.week, 300, 0, 40, 0, 0);
        f.btShowTrStatusClick();
        auto* marker = Control<QLabel>("imWeek");
        EXPECT_EQ(marker->isVisible(), c.marker);
        if (c.marker) {
            EXPECT_EQ(marker->x(), (c.week - 1) * 48 + Control<QLabel>("lbweekpos")->x());
        }
        EXPECT_EQ(LabelText("lbVWeek"), c.finished ? Text(909) : QString::number(c.week));
        EXPECT_EQ(LabelText("lbvWeektargets"), c.finished ? QString() : QStringLiteral("40"));
        EXPECT_EQ(LabelText("lbVAchieved"), "30.0 ( 75.0%)");
        const QColor window = Control<QTableView>("dbgTrainsum1")->palette().color(QPalette::Base);
        // Week w collected 10 w² against 10 + w units, w²/(10 + w) of its target: below 70 % up to
        // week 3, 114 % in week 4, beyond 130 % after; the shown week 300 of 40 units, 75 %.
        const QColor pink(255, 191, 191), orange(255, 196, 136), pale(192, 220, 192), green(115, 230, 0);
        const QColor byWeek[13] = {window, pink,  pink,  pink,  pale,  green, green,
                                   green,  green, green, green, green, green};
        for (int w = 1; w <= 12; ++w)
            EXPECT_EQ(ColumnColour(w), w > c.week ? window : w == c.week ? orange : byWeek[w]) << "week " << w;
    }
}

TEST_F(TrainingStatusTest, WeeklySummaryGridShowsTheSevenLinesWithTheSubTotalColour)
{
    TfrmMain& f = Member(1004);
    const int w = f.Member().Train_->week();
    for (int i = 1; i <= 12; ++i)
        SetWeek(*f.Member().Train_, i, 0, 0, 10, 0, 0);
    f.Member().Train_->CollectedFitUnits_[1] = 7 * 10 * w; // exactly 70 % of the targets so far
    f.btShowTrStatusClick();

    auto* grid = Control<QTableView>("dbgTrainsum1");
    QAbstractItemModel* model = grid->model();
    ASSERT_EQ(model->rowCount(), 7);
    ASSERT_EQ(model->columnCount(), 15);
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), Text(484));
    EXPECT_EQ(model->headerData(12, Qt::Horizontal).toString(), "12");
    EXPECT_EQ(model->headerData(13, Qt::Horizontal).toString(), Text(482));
    EXPECT_EQ(grid->columnWidth(0), 170);
    EXPECT_EQ(grid->columnWidth(5), 48);
    EXPECT_EQ(grid->columnWidth(13), 65);
    EXPECT_EQ(grid->columnWidth(14), 63);
    EXPECT_EQ(model->index(0, 0).data().toString(), Text(242));
    EXPECT_EQ(model->index(0, 13).data().toString(), QStringLiteral("%1").arg(10 * w, 5));
    EXPECT_EQ(model->index(4, 13).data().toString(), " 70.0");
    EXPECT_EQ(ColumnColour(13), QColor(255, 196, 136));
    EXPECT_EQ(model->index(4, 13).data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight, Qt::AlignRight);
    EXPECT_EQ(grid->selectionMode(), QAbstractItemView::NoSelection);

    // The grid stands still after the screen was built: a change of its table is not shown.
    dm().tTrainSum1.Close();
    QCoreApplication::processEvents();
    EXPECT_EQ(model->rowCount(), 7);
}

// The weekly summary's calculated fields reach the window that holds the visit: an older window
// that goes after a newer one was built leaves the newer one's hook alone, and once no window is
// left the summary reads no programme.
TEST_F(TrainingStatusTest, SummaryFieldsFollowTheWindowThatLives)
{
    StartSimulator();
    OpenWindow();
    OpenWindow(); // the first window goes once the second is built
    TfrmMain& f = Member(1004);
    const int w = f.Member().Train_->week();
    for (int i = 1; i <= 12; ++i)
        SetWeek(*f.Member().Train_, i, 0, 0, 10, 0, 0);
    f.Member().Train_->CollectedFitUnits_[1] = 7 * 10 * w;
    f.btShowTrStatusClick();
    QAbstractItemModel* model = Control<QTableView>("dbgTrainsum1")->model();
    EXPECT_EQ(model->index(0, 13).data().toString(), QStringLiteral("%1").arg(10 * w, 5));
    EXPECT_EQ(ColumnColour(13), QColor(255, 196, 136));

    CloseWindow();
    dm().tTrainSum1.Close();
    dm().tTrainSum1.Open();
    ASSERT_FALSE(dm().tTrainSum1.Eof());
    EXPECT_TRUE(dm().tTrainSum1.FieldByName("SubTotal").AsString().trimmed().isEmpty());
    dm().tTrainSum1.Close();
}

TEST_F(TrainingStatusTest, MainMenuButtonsLeadBackToTheStatusScreen)
{
    TfrmMain& f = Member(1001);
    f.btShowTrStatusClick();
    Click("btTrainDetNew");
    EXPECT_EQ(PageName(), "tsShowTrainDet");
    Click("btMainmenue");
    EXPECT_EQ(PageName(), "tsTrainStatus");
    EXPECT_EQ(LabelText("lbVWeek"), QString::number(f.Member().Train_->week()));
    EXPECT_TRUE(Control<QWidget>("btLogoff3")->isVisible());
}

// Screens of every programme kind in the current week, week 13 and after the end, in Dutch
// (the station's default) and English; written to docs/screens with OXLET_WRITE_SCREENS=1.
TEST_F(TrainingStatusTest, Screens)
{
    const struct {
        int member;
        const char* kind;
    } members[] = {{1001, "vantrel"}, {1002, "rez"}, {1003, "redevev"}};
    const struct {
        const char* when;
        double days;
    } moments[] = {{"current", 0}, {"week13", 0}, {"ended", 0}};
    for (const char* language : {"Dutch", "English"}) {
        for (const auto& m : members) {
            for (const auto& when : moments) {
                TfrmMain& f = Member(m.member);
                // Week 13 and after the end relative to this member's start.
                const double start = f.Member().Train_->TrainBegdate_.Value();
                const double today = StationNow().DateOnly().Value();
                double days = 0;
                if (QLatin1String(when.when) == QLatin1String("week13"))
                    days = start + 12 * 7 - today;
                else if (QLatin1String(when.when) == QLatin1String("ended"))
                    days = f.Member().Train_->TrainEndDate_.Value() + 3 - today;
                Member(m.member, days);
                WorkLanguage = QLatin1String(language);
                f.SelectLanguageItem();
                f.SetCaptions();
                f.StatusScreen().SetGreeting(f.Member().FullName_);
                f.btShowTrStatusClick();
                const QString name = QStringLiteral("tsTrainStatus-%1-%2-%3")
                                         .arg(QLatin1String(m.kind), QLatin1String(when.when),
                                              QLatin1String(language) == QLatin1String("Dutch") ? "nl" : "en");
                EXPECT_EQ(PageName(), "tsTrainStatus") << name.toStdString();
                Grab(name); // fails the test when the picture is not written
            }
        }
    }
}

// One press shows the weeks as a chart in the table's place, one more the table again; the
// table is the first view whenever the screen is built.
TEST_F(TrainingStatusTest, ChartOfTheWeeksOnePressAwayFromTheTable)
{
    // Member 1001 is in week 9 of 12 on the demo day.
    TfrmMain& f = Member(1001);
    const int collected[13] = {0, 120, 0, 450, 940, 800, 1400, 990, 95, 1000, 0, 0, 0};
    for (int w = 1; w <= 12; ++w)
        SetWeek(*f.Member().Train_, w, collected[w], 0, 100, 0, 0);
    SetWeek(*f.Member().Train_, 2, 0, 0, 0, 0, 0); // a week without a target
    f.btShowTrStatusClick();

    auto* chart = Control<WeekChart>("chWeeks");
    auto* grid = Control<QTableView>("dbgTrainsum1");
    EXPECT_TRUE(grid->isVisible());
    EXPECT_FALSE(chart->isVisible());
    EXPECT_EQ(Control<QPushButton>("btChart")->text(), Text(1778));

    Click("btChart");
    EXPECT_TRUE(chart->isVisible());
    EXPECT_FALSE(grid->isVisible());
    EXPECT_FALSE(Control<QLabel>("imWeek")->isVisible());
    EXPECT_EQ(Control<QPushButton>("btChart")->text(), Text(1779));
    EXPECT_EQ(chart->CurrentWeek(), 9);

    // Collected tenths against the target of each week, in the colours of the table's columns:
    // below 70 % pink, below 95 % orange, below 130 % pale green, beyond that green; weeks to come
    // have a target and no bar.
    const QColor pink(255, 191, 191), orange(255, 196, 136), pale(192, 220, 192), green(115, 230, 0), none;
    const std::vector<WeekBar> expected = {
        {1, 120, 1000, true, pink},   {2, 0, 0, true, none},        {3, 450, 1000, true, pink},
        {4, 940, 1000, true, orange}, {5, 800, 1000, true, orange}, {6, 1400, 1000, true, green},
        {7, 990, 1000, true, pale},   {8, 95, 1000, true, pink},    {9, 1000, 1000, true, pale},
        {10, 0, 1000, false, none},   {11, 0, 1000, false, none},   {12, 0, 1000, false, none},
    };
    ASSERT_EQ(chart->Bars().size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const WeekBar& bar = chart->Bars()[i];
        EXPECT_EQ(bar, expected[i]) << "week " << i + 1 << ": " << bar.collected << " of " << bar.target << " "
                                    << bar.colour.name().toStdString();
        // The same colour as the week's column of the table.
        if (bar.reached && bar.colour.isValid()) {
            EXPECT_EQ(bar.colour, ColumnColour(bar.week));
        }
    }
    Grab(QStringLiteral("tsTrainStatus-chart-vantrel-nl"));

    Click("btChart");
    EXPECT_TRUE(grid->isVisible());
    EXPECT_TRUE(Control<QLabel>("imWeek")->isVisible());
    Click("btChart");
    // Back from another screen the table shows first.
    Click("btTrainDetNew");
    Click("btMainmenue");
    EXPECT_TRUE(grid->isVisible());
    EXPECT_FALSE(chart->isVisible());
}

TEST_F(TrainingStatusTest, ChartOfACustomProgrammeCountsItsWeeksInMinutesAndMarksNoWeekAfterTwelve)
{
    struct Case {
        int member;
        int week1Target; // tenths: 1 h 30 min scheduled, halved in an RedeVev programme
        const char* kind;
    };
    for (const Case& c : {Case{1002, 900, "rez"}, Case{1003, 450, "redevev"}}) {
        SCOPED_TRACE(c.kind);
        TfrmMain& f = Member(c.member);
        const double start = f.Member().Train_->TrainBegdate_.Value();
        const double week13 = start + 12 * 7 - StationNow().DateOnly().Value();
        for (const auto& [days, current] : {std::pair{0.0, f.Member().Train_->week()}, std::pair{week13, 0}}) {
            Member(c.member, days);
            TCardioTraindata& t = *f.Member().Train_;
            for (int w = 1; w <= 12; ++w)
                SetWeek(t, w, 0, 0, 0, 0, 0);
            SetWeek(t, 1, 355, 100, 0, 1, 30);
            f.btShowTrStatusClick();
            Click("btChart");
            const WeekChart& chart = f.StatusScreen().Chart();
            ASSERT_FALSE(chart.Bars().empty());
            EXPECT_EQ(static_cast<int>(chart.Bars().size()), std::min(t.weeks_, 12));
            const WeekBar& first = chart.Bars().front();
            EXPECT_EQ(first.collected, 455); // collected and Oxlet minutes together
            EXPECT_EQ(first.target, c.week1Target);
            EXPECT_EQ(chart.CurrentWeek(), current);
            if (current == 0)
                Grab(QStringLiteral("tsTrainStatus-chart-%1-week13-nl").arg(QLatin1String(c.kind)));
        }
    }
}

// The chart in every language reads at a glance: written in Dutch and English to docs/screens.
TEST_F(TrainingStatusTest, ChartScreens)
{
    const QString before = WorkLanguage;
    for (const char* language : {"Dutch", "English", "German", "French", "Polish", "Italian"}) {
        TfrmMain& f = Member(1001);
        WorkLanguage = QLatin1String(language);
        f.SelectLanguageItem();
        f.SetCaptions();
        f.StatusScreen().SetGreeting(f.Member().FullName_);
        f.btShowTrStatusClick();
        Click("btChart");
        auto* button = Control<QPushButton>("btChart");
        // The button's caption fits it.
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()) + 24, button->width()) << language;
        if (QLatin1String(language) == QLatin1String("Dutch"))
            Grab(QStringLiteral("tsTrainStatus-chart-nl"));
        else if (QLatin1String(language) == QLatin1String("English"))
            Grab(QStringLiteral("tsTrainStatus-chart-en"));
    }
    WorkLanguage = before;
}

} // namespace
