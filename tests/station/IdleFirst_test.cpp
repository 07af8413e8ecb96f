// The kiosk's window paints its idle page first and builds the screens of a visit (status,
// details, activities, hand entry, deletion) right after that paint; whatever needs one of them
// earlier builds them at once.
#include "StationFixture.h"

#include "HarbexHome.h"
#include "Texts.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

using namespace oxlet;
using namespace oxlet::test;

namespace {

class IdleFirstTest : public StationWindowTest {
protected:
    static TfrmMainOptions IdleFirst()
    {
        TfrmMainOptions options = DefaultOptions();
        options.visitScreensAfterFirstPaint = true;
        return options;
    }
};

TEST_F(IdleFirstTest, TheVisitScreensFollowTheFirstPaintAndServeTheVisit)
{
    StartSimulator();
    TfrmMain& f = OpenWindow(IdleFirst());
    // No member touched anything: the paint of the idle page alone brings them.
    ASSERT_TRUE(WaitUntil([&] { return f.VisitScreensBuilt(); }, 10000));
    EXPECT_EQ(PageName(), QStringLiteral("tsCheckin"));
    // In the window's order of pages, as if they had been there from the start.
    auto* pc = Control<QStackedWidget>("PC");
    const QStringList order{"tsAfterLogin", "tsTrainStatus", "tsShowTrainDet", "tsNewSelAct",
                            "tsConnecting", "tsDelTraining", "tsAddman",       "tsConnFail"};
    const int first = pc->indexOf(Control<QWidget>("tsAfterLogin"));
    for (int i = 0; i < order.size(); ++i)
        EXPECT_EQ(pc->widget(first + i)->objectName(), order[i]);
    // And in the station's language.
    EXPECT_EQ(Control<QPushButton>("btTrainingDetails")->text(), Text(text::kTrainingDetails));

    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitUntil([&] { return PageName() == QLatin1String("tsTrainStatus") && !f.Busy(); }, 30000));
    EXPECT_EQ(f.LastSync().stored, 12);
    EXPECT_FALSE(Control<QLabel>("lbSyncSummary")->text().isEmpty());
}

TEST_F(IdleFirstTest, AUseBeforeTheFirstPaintBuildsThemAtOnce)
{
    StartSimulator();
    // Never shown, so never painted: a check-in by number still reaches the status screen.
    TfrmMain window(dm(), IdleFirst());
    EXPECT_FALSE(window.VisitScreensBuilt());
    EXPECT_EQ(window.findChild<QWidget*>(QStringLiteral("tsTrainStatus")), nullptr);
    window.CheckInByNumber(1001);
    ASSERT_TRUE(window.VisitScreensBuilt());
    EXPECT_EQ(window.PC->currentWidget()->objectName(), QStringLiteral("tsTrainStatus"));
    EXPECT_EQ(window.findChild<QPushButton*>(QStringLiteral("btTrainingDetails"))->text(),
              Text(text::kTrainingDetails));
    window.close();
}

} // namespace
