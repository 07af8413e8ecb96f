// The training details screen on the real window: stored trainings newest first with their
// activity lines, sources and time equivalents, row colours alternating by training, and grids
// of any length.
#include "StationFixture.h"

#include "data/ActivityNames.h"
#include "data/Formatting.h"
#include "data/Settings.h"
#include "data/Translations.h"
#include "model/CardioTraindata.h"

#include <QHeaderView>
#include <QLabel>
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
};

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
    ASSERT_EQ(Rows(), 900);
    ASSERT_GE(f.DetailsScreen().Trainings().size(), 901u);
    EXPECT_EQ(f.DetailsScreen().Trainings()[1], 1);
    EXPECT_EQ(f.DetailsScreen().Trainings()[900], 300);
    EXPECT_EQ(Cell(898, 5), "  3.0");
    EXPECT_EQ(Cell(900, 13), "  2.0");
    EXPECT_EQ(f.DetailsScreen().sgCardioresultsGetCellColor(898, 1), kMoneyGreen);
    EXPECT_EQ(f.DetailsScreen().sgCardioresultsGetCellColor(895, 1), Grid()->palette().color(QPalette::Base));
    // The newest training is at the top, visible.
    EXPECT_EQ(Grid()->rowAt(0), 0);
}

} // namespace
