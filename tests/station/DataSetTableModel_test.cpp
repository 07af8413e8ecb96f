// The grids' table model over a real dataset of the data module.
#include "DataSetTableModel.h"
#include "StationFixture.h"

#include "data/DataModule.h"

#include <QCoreApplication>

using namespace oxlet;
using namespace oxlet::test;

namespace {

// Fills customactivities with three known rows before each test, then drives the data module's
// tCustAct and a model over it side by side and compares cells, headers and row counts. Dataset
// and model share one cursor, so the tests also check where it stands after the model has read. A
// change made by SQL arrives in two steps: the dataset is refreshed, then the event loop runs.
class DataSetTableModelTest : public StationDatabaseTest {
protected:
    void SetUp() override
    {
        EnsureWidgetApp();
        StationDatabaseTest::SetUp();
        // Two rows lie in location 1 and one in location 2, so the filter for location 1 leaves 20
        // and 21, while the unfiltered table ends with 22.
        RunRootSql("DELETE FROM customactivities;"
                   "INSERT INTO customactivities (ID, Location, ActName, MachineName, InUse) VALUES "
                   "(20, 1, 'Rowing', 'Concept', 1), (21, 1, 'Cycling', '', 1), (22, 2, 'Stepper', '', 1)");
    }
    static QString Cell(const TDataSetTableModel& m, int row, int column)
    {
        return m.data(m.index(row, column)).toString();
    }
};

TEST_F(DataSetTableModelTest, ShowsTheFilteredRowsInIndexOrderAndFollowsChanges)
{
    TDbTable& t = dm().tCustAct;
    t.SetFilter(QStringLiteral("InUse=1 AND Location = 1"));
    t.SetFiltered(true);
    t.Open();
    TDataSetTableModel model(t, {QStringLiteral("ID"), QStringLiteral("ActName"), QStringLiteral("NoSuchField")});
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 3);
    EXPECT_EQ(Cell(model, 0, 0), QStringLiteral("20"));
    EXPECT_EQ(Cell(model, 1, 1), QStringLiteral("Cycling"));
    EXPECT_TRUE(Cell(model, 0, 2).isEmpty());
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("ActName"));
    EXPECT_TRUE(model.setHeaderData(1, Qt::Horizontal, QStringLiteral("Activity")));
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Activity"));

    // Reading the rows leaves the dataset where it was.
    t.Last();
    model.Reload();
    // RecNo counts from 1, so Last on two rows gives 2; Reload has to put the cursor back there
    // after its pass.
    EXPECT_EQ(t.RecNo(), 2);

    // A change of the dataset reaches the grid once the event loop runs.
    RunRootSql("INSERT INTO customactivities (ID, Location, ActName, InUse) VALUES (19, 1, 'Ski', 1)");
    t.Refresh();
    QCoreApplication::processEvents();
    ASSERT_EQ(model.rowCount(), 3);
    // 19 sorts before 20, so the new row is expected at the top, not at the end.
    EXPECT_EQ(Cell(model, 0, 1), QStringLiteral("Ski"));

    // A grid that does not follow stands still until it follows again.
    model.SetFollowing(false);
    t.Close();
    QCoreApplication::processEvents();
    EXPECT_EQ(model.rowCount(), 3);
    model.SetFollowing(true);
    // Following again catches up at once with the closed dataset, without another turn of the
    // event loop.
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(DataSetTableModelTest, MovesTheDataSetToTheSelectedRowAndAsksForColours)
{
    TDbTable& t = dm().tCustAct;
    t.Open();
    TDataSetTableModel model(t, {QStringLiteral("ID")});
    model.MoveDataSetTo(2);
    // Model rows count from 0 and records from 1: row 2 is record 3, ID 22.
    EXPECT_EQ(t.FieldByName(QStringLiteral("ID")).AsInteger(), 22);
    model.MoveDataSetTo(7); // no such row: stays
    EXPECT_EQ(t.RecNo(), 3);
    model.SetRoleProvider([](int row, int, int role) -> QVariant {
        return role == Qt::BackgroundRole && row == 1 ? QVariant(QColor(Qt::green)) : QVariant();
    });
    EXPECT_EQ(model.data(model.index(1, 0), Qt::BackgroundRole).value<QColor>(), QColor(Qt::green));
    EXPECT_FALSE(model.data(model.index(0, 0), Qt::BackgroundRole).isValid());
}

} // namespace
