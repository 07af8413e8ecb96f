// The database server going away under the running window: the station reaches the private
// server through a door the test shuts (every connection cut, new ones get no answer, as from a
// host whose packets are dropped). The captions stay, the screens say why they show nothing,
// and each action of the member costs at most one connect, counted at the door.
#include "DoorWindowTest.h"

#include "data/DataModule.h"
#include "data/Settings.h"
#include "data/Translations.h"
#include "support/ServerDoor.h"
#include "visit/Visit.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>

#include <memory>

using namespace oxlet;
using namespace oxlet::test;

namespace {

class ServerGoneTest : public DoorWindowTest, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override
    {
        DoorWindowTest::SetUp();
        SetUpDoor(Language());
    }
    QString Language() const { return QString::fromLatin1(GetParam()); }
    QString Suffix() const
    {
        return Language() == QLatin1String("English") ? QStringLiteral("en") : QStringLiteral("nl");
    }
    QString T(int id) const { return Text(id, Language()); }
    QString LabelText(const char* name) { return Control<QLabel>(name)->text(); }
    bool Shows(const char* name) { return Control<QWidget>(name)->isVisible(); }
    bool WaitForPage(const char* name, int timeoutMs = 20000)
    {
        return WaitUntil([&] { return PageName() == QLatin1String(name) && !Form().Busy(); }, timeoutMs);
    }
    // Connects the door has taken since the last call.
    int NewConnects()
    {
        const int now = door_->Connections();
        const int added = now - counted_;
        counted_ = now;
        return added;
    }
    QString NoServerNotice() const { return T(1740) + QStringLiteral("\n\n") + T(1741); }

    int counted_ = 0;
};

TEST_P(ServerGoneTest, MidVisitTheCaptionsStayTheScreensSayWhyAndEachActionConnectsAtMostOnce)
{
    StartSimulator();
    OpenWindow();
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitForPage("tsTrainStatus", 30000));
    EXPECT_TRUE(Shows("dbgTrainsum1"));
    EXPECT_FALSE(Shows("lbNoServerStatus"));
    NewConnects();

    door_->Shut();

    // Each screen of the visit says why it shows no trainings, for one connect each.
    Click("btTrainDetNew");
    ASSERT_EQ(PageName(), QStringLiteral("tsShowTrainDet"));
    EXPECT_TRUE(Shows("lbNoServerDetails"));
    EXPECT_FALSE(Shows("sgCardioresults"));
    EXPECT_EQ(LabelText("lbNoServerDetails"), NoServerNotice());
    EXPECT_EQ(LabelText("lb20"), T(896));
    EXPECT_EQ(NewConnects(), 1);
    Grab(QStringLiteral("tsShowTrainDet-no-server-") + Suffix());

    Click("btMainmenue");
    ASSERT_EQ(PageName(), QStringLiteral("tsTrainStatus"));
    EXPECT_TRUE(Shows("lbNoServerStatus"));
    EXPECT_FALSE(Shows("dbgTrainsum1"));
    EXPECT_EQ(LabelText("lbNoServerStatus"), NoServerNotice());
    EXPECT_EQ(Control<QPushButton>("btTrainDetNew")->text(), T(895));
    EXPECT_EQ(NewConnects(), 1);
    Grab(QStringLiteral("tsTrainStatus-no-server-") + Suffix());

    Click("btDelPoints");
    ASSERT_EQ(PageName(), QStringLiteral("tsDelTraining"));
    EXPECT_TRUE(Shows("lbNoServerDel"));
    EXPECT_FALSE(Shows("DBGridTrain"));
    EXPECT_FALSE(Control<QPushButton>("btDelPoints1")->isEnabled());
    EXPECT_EQ(LabelText("lbNoServerDel"), NoServerNotice());
    EXPECT_EQ(LabelText("lbCheckinDelTr"), T(1446));
    EXPECT_LE(NewConnects(), 1);
    Grab(QStringLiteral("tsDelTraining-no-server-") + Suffix());

    // Log-off: the idle page keeps its captions.
    Click("btLogoff3");
    ASSERT_TRUE(WaitForPage("tsCheckin"));
    EXPECT_LE(NewConnects(), 1);
    EXPECT_EQ(Control<QPushButton>("btSyncronizeNew")->text(), T(854));
    EXPECT_EQ(LabelText("lblang"), T(120));
    EXPECT_EQ(LabelText("LbCheckin"), T(853));
    EXPECT_EQ(LabelText("lbInstr1"), T(855));

    // The next member: one connect, and the page says why nothing happens.
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitForPage("tsCheckin"));
    EXPECT_EQ(NewConnects(), 1);
    EXPECT_EQ(LabelText("LbCheckin"), T(1740));
    EXPECT_EQ(LabelText("lbInstr1"), T(1742));
    EXPECT_EQ(LabelText("lbInstr2"), T(1743));
    EXPECT_EQ(LabelText("lbInstr3"), T(869));
    EXPECT_FALSE(Shows("imNoOxlet"));
    EXPECT_EQ(Control<QPushButton>("btClose")->text(), T(71));
    // Back to idle after the message's time, without another connect.
    ASSERT_TRUE(WaitUntil([&] { return Form().bInitial_ && !Form().Busy(); }));
    EXPECT_EQ(NewConnects(), 0);
    EXPECT_EQ(Control<QPushButton>("btSyncronizeNew")->text(), T(854));

    // The server is back: the next press synchronises and the screens show the trainings again.
    door_->Open();
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitForPage("tsTrainStatus", 30000));
    EXPECT_TRUE(Shows("dbgTrainsum1"));
    EXPECT_FALSE(Shows("lbNoServerStatus"));
    Click("btTrainDetNew");
    EXPECT_TRUE(Shows("sgCardioresults"));
    EXPECT_FALSE(Shows("lbNoServerDetails"));
}

TEST_P(ServerGoneTest, AStartWithoutTheServersTextsShowsTheStationsOwnAndConnectsAtMostOnce)
{
    // The texts could not be read at start-up and the server is unreachable since.
    ForgetServerTexts();
    door_->Shut();
    StartSimulator();
    OpenWindow();
    EXPECT_LE(NewConnects(), 1);
    ASSERT_EQ(PageName(), QStringLiteral("tsCheckin"));
    EXPECT_EQ(Control<QPushButton>("btSyncronizeNew")->text(), T(854));
    EXPECT_EQ(LabelText("LbCheckin"), T(853));
    EXPECT_EQ(LabelText("lbInstr6"), T(859));
    EXPECT_EQ(LabelText("lblang"), T(120));
}

TEST_P(ServerGoneTest, AttemptsThatLoseTheServerEndOnTheFailurePageSayingSo)
{
    StartSimulator();
    TfrmMainOptions options = DefaultOptions();
    options.timing = FastStationTiming(0.1); // the restart delay stays well above a retry
    TfrmMain& f = OpenWindow(options);
    // The server goes away once the Oxlet has answered, before the member is read.
    QObject::connect(&f.CurrentVisit(), &Visit::OxletLinked, &f, [this] { door_->Shut(); });
    QStringList failureTexts;
    QObject::connect(f.PC, &QStackedWidget::currentChanged, &f, [&](int) {
        if (PageName() == QLatin1String("tsConnFail") && failureTexts.isEmpty()) {
            failureTexts << LabelText("lbFail") << LabelText("lbFail1") << LabelText("lbFail2");
            EXPECT_FALSE(Shows("imConnFail"));
            Grab(QStringLiteral("tsConnFail-no-server-") + Suffix());
        }
    });
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitUntil([&] { return !failureTexts.isEmpty(); }, 60000));
    EXPECT_EQ(failureTexts,
              (QStringList{T(881), T(1740) + QLatin1Char(' ') + T(1742), T(1743) + QLatin1Char(' ') + T(883)}));
    EXPECT_EQ(f.LastSync().cause, SyncFailure::NoServer);
}

INSTANTIATE_TEST_SUITE_P(Languages, ServerGoneTest, ::testing::Values("Dutch", "English"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

} // namespace
