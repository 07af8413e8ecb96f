// The training details screen on the real window: stored trainings newest first with their
// activity lines, sources and time equivalents, row colours alternating by training, and grids
// of any length, read a page at a time as the member scrolls.
#include "StationFixture.h"

#include "data/ActivityNames.h"
#include "data/Formatting.h"
#include "data/Settings.h"
#include "data/Translations.h"
#include "TrainingDetailsModel.h"
#include "model/CardioTraindata.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QLabel>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTableView>

using namespace oxlet;
using namespace oxlet::test;

namespace {

const QColor kMoneyGreen(192, 220, 192);

class TrainingDetailsTest : public StationWindowTest {
protected:
    TfrmMain& Member(int id)
    {
        if (!form_) {
            StartSimulator();
            OpenWindow();
        }
        EXPECT_TRUE(Form().LoadMemberByID(id));
        Form().bInitial_ = false;
        return Form();
    }
    // Replaces the member's stored trainings of the current programme.
    void ClearTrainings(int member)
    {
        RunRootSql(QStringLiteral("DELETE FROM OxletTrainings WHERE ClientID = %1").arg(member));
    }
    // Member 1001 with one Oxlet training on each of the 60 days from 2026-10-21 on, and nothing
    // else: more than a page of the grid.
    TfrmMain& MemberWithSixtyDays();
    struct Row {
        QString start; // 'yyyy-MM-dd HH:mm:ss'
        int enterType;
        int units[3];
        int codes[3];
    };
    void Insert(int member, int programme, const Row& r)
    {
        RunRootSql(
            QStringLiteral("INSERT INTO OxletTrainings (ClientID, TrainID, TraindateTime, Traindate, TrainTime, Week, "
                           "HRAverage, HRmax, TimeLo, TimeIn, TimeHi, Calories, Units1, Units2, Units3, Code1, Code2, "
                           "Code3, EnterType, EnteredAt, Oxlet) VALUES (%1, %2, '%3', DATE('%3'), TIME('%3'), 2, 131, "
                           "162, 300, 2400, 125, 12345, %4, %5, %6, %7, %8, %9, %10, '%3', 7300451)")
                .arg(member)
                .arg(programme)
                .arg(r.start)
                .arg(r.units[0])
                .arg(r.units[1])
                .arg(r.units[2])
                .arg(r.codes[0])
                .arg(r.codes[1])
                .arg(r.codes[2])
                .arg(r.enterType));
    }
    QTableView* Grid() { return Control<QTableView>("sgCardioresults"); }
    int Rows() { return Grid()->model()->rowCount(); }
    QString Header(int column) { return Grid()->model()->headerData(column, Qt::Horizontal).toString(); }
    QString Cell(int gridRow, int column) // rows and columns as the screen counts them, from 1
    {
        return Grid()->model()->index(gridRow - 1, column - 1).data().toString();
    }
    QStringList Column(int column)
    {
        QStringList texts;
        for (int row = 1; row <= Rows(); ++row)
            texts << Cell(row, column);
        return texts;
    }
    // Scrolls the grid down to its last line, as a member drags it, until no further line comes.
    void ScrollToTheEnd()
    {
        for (int rows = -1; rows != Rows();) {
            rows = Rows();
            Grid()->verticalScrollBar()->setValue(Grid()->verticalScrollBar()->maximum());
            QCoreApplication::processEvents();
        }
        EXPECT_FALSE(Grid()->model()->canFetchMore({}));
    }
    // The trainings' heart rates (column 9), one per training line, top to bottom.
    QStringList TrainingHeartRates()
    {
        QStringList rates;
        for (int row = 1; row <= Rows(); ++row)
            if (!Cell(row, 15).isEmpty())
                rates << Cell(row, 9);
        return rates;
    }
};

TfrmMain& TrainingDetailsTest::MemberWithSixtyDays()
{
    TfrmMain& f = Member(1001);
    ClearTrainings(1001);
    const int programme = f.Member().Train_->ID_;
    for (int day = 1; day <= 60; ++day)
        Insert(1001, programme,
               {QDate(2026, 10, 20).addDays(day).toString("yyyy-MM-dd") + " 18:00:00", 0, {0, 0, 0}, {0, 0, 0}});
    return f;
}

TEST_F(TrainingDetailsTest, VantrelTrainingsNewestFirstWithActivitiesSourcesAndColours)
{
    TfrmMain& f = Member(1001);
    ClearTrainings(1001);
    const int programme = f.Member().Train_->ID_;
    Insert(1001, programme, {"2026-11-02 18:30:00", 0, {120, 0, 45}, {1, 4, 14}}); // oldest
    Insert(1001, programme, {"2026-11-03 18:30:00", 1, {0, 0, 0}, {0, 0, 0}});
    Insert(1001, programme, {"2026-11-04 18:30:00", 2, {30, 0, 0}, {4, 0, 0}});
    Insert(1001, programme, {"2026-11-05 18:30:00", 3, {0, 0, 0}, {0, 0, 0}});
    Insert(1001, programme, {"2026-11-06 18:30:00", 4, {0, 0, 0}, {0, 0, 0}});
    Insert(1001, programme, {"2026-11-07 18:30:00", 5, {0, 0, 0}, {0, 0, 0}}); // newest
    f.Member().Train_->FITTUnitValue_[1] = Real6::FromValue(1.5L);             // units per 10 minutes
    f.Member().Train_->FITTUnitValue_[4] = Real6::FromValue(2.5L);
    f.Member().Train_->FITTUnitValue_[14] = Real6::FromValue(0.0L);
    f.btShowTrStatusClick();
    Click("btTrainDetNew");
    EXPECT_EQ(PageName(), "tsShowTrainDet");
    EXPECT_EQ(Control<QLabel>("lbTraindet")->text(), Text(896));

    ASSERT_EQ(Rows(), 9);
    EXPECT_EQ(Column(15), (QStringList{"", "VNX", "CMC", Text(1391), "", Text(163), "Oxlet 7300451", "", ""}));
    EXPECT_EQ(Column(2), (QStringList{"2026-11-07", "2026-11-06", "2026-11-05", "2026-11-04", "", "2026-11-03",
                                      "2026-11-02", "", ""}));
    EXPECT_EQ(Column(12), (QStringList{"", "", "", "", ActivityName(4), "", "", ActivityName(1), ActivityName(14)}));
    EXPECT_EQ(Column(13), (QStringList{"", "", "", "", "  3.0", "", "", " 12.0", "  4.5"}));
    // 3.0 units at 2.5 per 10 minutes, 12.0 at 1.5; no unit value: no time.
    EXPECT_EQ(Column(14), (QStringList{"", "", "", "", "00:12", "", "", "01:20", ""}));
    const QStringList oldest = {
        "2",   "2026-11-02", "18:30:00", "00:47", " 16.5", "00:40", "00:05",         "00:02",
        "131", "162",        "1234",     "",      "",      "",      "Oxlet 7300451", "2026-11-02 18:30:00"};
    for (int column = 1; column <= 16; ++column)
        EXPECT_EQ(Cell(7, column), oldest[column - 1]) << "column " << column;

    // Rows of one training share a colour; the next training has the other.
    const QColor window = Grid()->palette().color(QPalette::Base);
    const QColor expected[] = {window, kMoneyGreen, window,      kMoneyGreen, kMoneyGreen,
                               window, kMoneyGreen, kMoneyGreen, kMoneyGreen};
    for (int row = 1; row <= 9; ++row)
        for (int column : {1, 12, 16})
            EXPECT_EQ(f.DetailsScreen().sgCardioresultsGetCellColor(row, column), expected[row - 1]) << "row " << row;
    EXPECT_FALSE(f.DetailsScreen().sgCardioresultsGetCellColor(0, 1).isValid()); // the header keeps its own
    EXPECT_EQ(Grid()->selectionMode(), QAbstractItemView::NoSelection);
    Grab(QStringLiteral("tsShowTrainDet-vantrel-nl"));
    WorkLanguage = QStringLiteral("English");
    f.SelectLanguageItem();
    f.SetCaptions();
    f.btTrainingDetailsClick();
    EXPECT_EQ(Column(15)[5], Text(163, "English"));
    Grab(QStringLiteral("tsShowTrainDet-vantrel-en"));
}

TEST_F(TrainingDetailsTest, RezSourcesHeadersAndCustomActivities)
{
    TfrmMain& f = Member(1002);
    ClearTrainings(1002);
    const int programme = f.Member().Train_->ID_;
    Insert(1002, programme, {"2026-11-10 07:00:00", 0, {300, 0, 0}, {20, 0, 0}});
    Insert(1002, programme, {"2026-11-11 07:00:00", 1, {0, 0, 0}, {0, 0, 0}});
    Insert(1002, programme, {"2026-11-12 07:00:00", 2, {0, 0, 0}, {0, 0, 0}});
    Insert(1002, programme, {"2026-11-13 07:00:00", 3, {0, 0, 0}, {0, 0, 0}});
    Insert(1002, programme, {"2026-11-14 07:00:00", 4, {0, 0, 0}, {0, 0, 0}});
    f.btTrainingDetailsClick();
    EXPECT_EQ(Column(15), (QStringList{"VNX", "", TranslateNative(163), "", "Oxlet 7300451", ""}));
    EXPECT_EQ(Header(4), TranslateNative(1277));
    EXPECT_EQ(Header(12), TranslateNative(1278));
    // The location's custom activity 20 by its name; 30.0 units at its 1.1 points per minute
    // are 27.3 minutes.
    EXPECT_EQ(Cell(6, 12), "Rowing ergometer");
    EXPECT_EQ(Cell(6, 13), " 30.0");
    EXPECT_EQ(Cell(6, 14), "00:27");
    Grab(QStringLiteral("tsShowTrainDet-rez-nl"));
}

TEST_F(TrainingDetailsTest, WithoutTrainingsTheHeaderAndOneEmptyRow)
{
    // An RedeVev programme shows no trainings, and nothing of the member before, whose trainings
    // filled the grid.
    TfrmMain& f = Member(1001);
    f.btTrainingDetailsClick();
    ASSERT_GT(Rows(), 1); // the demo trainings
    Member(1003);
    f.btTrainingDetailsClick();
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Column(2), QStringList{""});
    EXPECT_EQ(PageName(), "tsShowTrainDet");

    // A member whose trainings are all gone.
    Member(1001);
    f.btTrainingDetailsClick();
    ASSERT_GT(Rows(), 1);
    ClearTrainings(1001);
    f.btTrainingDetailsClick();
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Column(2), QStringList{""});
    EXPECT_EQ(Header(1), Text(490));
}

TEST_F(TrainingDetailsTest, ThreeHundredTrainingsFillTheGrid)
{
    TfrmMain& f = Member(1001);
    ClearTrainings(1001);
    QString sql = QStringLiteral("INSERT INTO OxletTrainings (ClientID, TrainID, TraindateTime, Traindate, TrainTime, "
                                 "Units1, Code1, Units2, Code2, EnterType) VALUES ");
    for (int i = 0; i < 300; ++i) {
        const QString at = StationNow().ToQDateTime().addSecs(-3600LL * (300 - i)).toString("yyyy-MM-dd HH:mm:ss");
        sql += QStringLiteral("%1(1001, %2, '%3', DATE('%3'), TIME('%3'), 10, 1, 20, 4, 0)")
                   .arg(i ? "," : "")
                   .arg(f.Member().Train_->ID_)
                   .arg(at);
    }
    RunRootSql(sql);
    f.btTrainingDetailsClick();
    // What shows first is the top of the whole list: the newest trainings, a page of them.
    ASSERT_EQ(Rows(), 150);
    EXPECT_TRUE(Grid()->model()->canFetchMore({}));
    const QString newest = StationNow().ToQDateTime().addSecs(-3600).toString("yyyy-MM-dd");
    EXPECT_EQ(Cell(1, 2), newest);
    EXPECT_EQ(Cell(1, 5), "  3.0");
    EXPECT_EQ(Cell(2, 12), ActivityName(1));
    EXPECT_EQ(Cell(3, 13), "  2.0");
    EXPECT_EQ(Cell(150, 13), "  2.0");
    EXPECT_EQ(f.DetailsScreen().Trainings()[150], 50);
    EXPECT_EQ(f.DetailsScreen().sgCardioresultsGetCellColor(148, 1), kMoneyGreen);

    ScrollToTheEnd();
    ASSERT_EQ(Rows(), 900);
    ASSERT_GE(f.DetailsScreen().Trainings().size(), 901u);
    EXPECT_EQ(f.DetailsScreen().Trainings()[1], 1);
    EXPECT_EQ(f.DetailsScreen().Trainings()[900], 300);
    EXPECT_EQ(Cell(898, 5), "  3.0");
    EXPECT_EQ(Cell(900, 13), "  2.0");
    EXPECT_EQ(f.DetailsScreen().sgCardioresultsGetCellColor(898, 1), kMoneyGreen);
    EXPECT_EQ(f.DetailsScreen().sgCardioresultsGetCellColor(895, 1), Grid()->palette().color(QPalette::Base));
    // The newest training is at the top, visible, once the member goes back there.
    Grid()->scrollToTop();
    EXPECT_EQ(Grid()->rowAt(0), 0);
}

TEST_F(TrainingDetailsTest, ScrollingToTheEndShowsEveryTrainingOnceInOrder)
{
    // 120 trainings an hour apart, each told by its heart rate; 71 starts with 70 (stored after
    // it, so listed before it; a copy from before the key, kept and marked), where the first page
    // ends; then two without a start, which come last, the later stored first. Every third
    // training has points for an activity.
    TfrmMain& f = Member(1001);
    ClearTrainings(1001);
    QString sql = QStringLiteral("INSERT INTO OxletTrainings (ClientID, TrainID, TraindateTime, Traindate, TrainTime, "
                                 "HRAverage, Units1, Code1, EnterType, DuplicateOf) VALUES ");
    for (int i = 1; i <= 122; ++i) {
        const int hour = i == 71 ? 70 : i;
        const QString at =
            i > 120
                ? QStringLiteral("NULL")
                : QStringLiteral("'%1'").arg(
                    QDateTime(QDate(2026, 10, 20), QTime(6, 0)).addSecs(3600LL * hour).toString("yyyy-MM-dd HH:mm:ss"));
        sql += QStringLiteral("%1(1001, %2, %3, DATE(%3), TIME(%3), %4, %5, %6, 0, %7)")
                   .arg(i > 1 ? "," : "")
                   .arg(f.Member().Train_->ID_)
                   .arg(at)
                   .arg(i)
                   .arg(i % 3 == 0 ? 10 : 0)
                   .arg(i % 3 == 0 ? 1 : 0)
                   .arg(i == 71 ? QStringLiteral("0") : QStringLiteral("NULL"));
    }
    RunRootSql(sql
               + QStringLiteral("; UPDATE OxletTrainings d JOIN OxletTrainings k ON k.ClientID = d.ClientID AND "
                                "k.TraindateTime = d.TraindateTime AND k.DuplicateOf IS NULL SET d.DuplicateOf = "
                                "k.idOxletTrainings WHERE d.DuplicateOf = 0"));
    QStringList expected;
    for (int i = 120; i >= 72; --i)
        expected << QString::number(i);
    expected << "71"
             << "70";
    for (int i = 69; i >= 1; --i)
        expected << QString::number(i);
    expected << "122"
             << "121";

    f.btShowTrStatusClick();
    Click("btTrainDetNew");
    ScrollToTheEnd();
    EXPECT_EQ(TrainingHeartRates(), expected);
    EXPECT_EQ(Rows(), 122 + 40); // and the 40 activity lines
    // Each training's rows carry its ordinal, counted on across the pages.
    const std::vector<int32_t> marks = f.DetailsScreen().Trainings();
    ASSERT_EQ(marks.size(), 163u);
    EXPECT_EQ(marks[1], 1);
    EXPECT_EQ(marks[162], 122);
    for (std::size_t row = 2; row < marks.size(); ++row)
        EXPECT_TRUE(marks[row] == marks[row - 1] || marks[row] == marks[row - 1] + 1) << "row " << row;
}

TEST_F(TrainingDetailsTest, ATrainingStoredWhileTheScreenShowsIsThereAfterReopening)
{
    TfrmMain& f = MemberWithSixtyDays();
    const int programme = f.Member().Train_->ID_;
    f.btShowTrStatusClick();
    Click("btTrainDetNew");
    ASSERT_EQ(Cell(1, 2), "2026-12-19");

    // Another station stores a newer training, and one older than every one shown so far.
    Insert(1001, programme, {"2026-12-20 07:15:00", 2, {40, 0, 0}, {4, 0, 0}});
    Insert(1001, programme, {"2026-10-20 07:15:00", 0, {0, 0, 0}, {0, 0, 0}});
    ScrollToTheEnd();
    // The screen goes on where it was: the older one at the end, the newer one not yet.
    EXPECT_EQ(Cell(1, 2), "2026-12-19");
    EXPECT_EQ(Rows(), 61);
    EXPECT_EQ(Cell(61, 2), "2026-10-20");

    Click("btMainmenue");
    Click("btTrainDetNew");
    EXPECT_EQ(Cell(1, 2), "2026-12-20");
    EXPECT_EQ(Cell(1, 3), "07:15:00");
    EXPECT_EQ(Cell(1, 15), Text(1391));
    EXPECT_EQ(Cell(2, 12), ActivityName(4));
    EXPECT_EQ(Cell(3, 2), "2026-12-19");
    ScrollToTheEnd();
    EXPECT_EQ(Rows(), 63);
}

TEST_F(TrainingDetailsTest, ATrainingsReadThatFailsIsReportedAndTheGridStaysWhole)
{
    TfrmMain& f = MemberWithSixtyDays();
    f.btTrainingDetailsClick();
    ASSERT_EQ(Rows(), 50);
    int pagesNotRead = 0;
    QObject::connect(&f.DetailsScreen(), &TrainingDetailsScreen::PageNotRead, [&] { ++pagesNotRead; });

    // The table is out of reach while the member scrolls on.
    RunRootSql(QStringLiteral("RENAME TABLE OxletTrainings TO OxletTrainingsAway"));
    auto back = qScopeGuard([] { RunRootSql(QStringLiteral("RENAME TABLE OxletTrainingsAway TO OxletTrainings")); });
    ScrollToTheEnd();
    EXPECT_EQ(pagesNotRead, 1);
    EXPECT_EQ(Rows(), 50);
    EXPECT_EQ(Cell(50, 2), "2026-10-31");
    EXPECT_TRUE(f.DetailsScreen().Controls().sgCardioresultsLines->ReadFailed());
    // Opened again meanwhile: nothing to show, and the caller is told.
    EXPECT_FALSE(f.DetailsScreen().Refresh(f.Member().Train_.get(), 1001));
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Column(2), QStringList{""});

    back.dismiss();
    RunRootSql(QStringLiteral("RENAME TABLE OxletTrainingsAway TO OxletTrainings"));
    EXPECT_TRUE(f.DetailsScreen().Refresh(f.Member().Train_.get(), 1001));
    ScrollToTheEnd();
    EXPECT_EQ(Rows(), 60);
    EXPECT_FALSE(f.DetailsScreen().Controls().sgCardioresultsLines->ReadFailed());
}

} // namespace
