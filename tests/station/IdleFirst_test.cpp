// The kiosk's window paints its idle page first and builds the screens of a visit (status,
// details, activities, hand entry, deletion) and its other side pages right after that paint;
// whatever needs one of them earlier builds them at once. A picture that the idle page does not
// show is decoded when it first shows. The kiosk prepares the receiver, the fonts and the idle
// page's pictures before the window (StartupPreparation).
#include "StationFixture.h"

#include "HarbexHome.h"
#include "StartupPreparation.h"
#include "Texts.h"
#include "support/ScopedEnv.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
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

    static QStringList PageNames(const QStackedWidget* pc)
    {
        QStringList names;
        for (int i = 0; i < pc->count(); ++i)
            names << pc->widget(i)->objectName();
        return names;
    }

    // The label shows exactly the picture of the resource (compared as a pixmap holds it).
    static bool ShowsPicture(const QLabel* label, const QString& resource)
    {
        const QImage shown = label->pixmap().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage picture = QImage(resource).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        return !picture.isNull() && shown == picture;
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
    // The side pages too: every page in the order of a window that builds them all at once.
    EXPECT_TRUE(f.SidePagesBuilt());
    EXPECT_EQ(PageNames(pc),
              (QStringList{"tsSetCom", "tsLogin", "tsConnected", "tsPersInfo", "tsInfo", "tsSelAct", "tsCheckin",
                           "tswebp", "tsToConnect", "tsAfterLogin", "tsTrainStatus", "tsShowTrainDet", "tsNewSelAct",
                           "tsConnecting", "tsDelTraining", "tsAddman", "tsConnFail"}));
    // And in the station's language.
    EXPECT_EQ(Control<QPushButton>("btTrainingDetails")->text(), Text(text::kTrainingDetails));
    EXPECT_EQ(Control<QPushButton>("btClose1")->text(), Text(text::kClose));
    EXPECT_EQ(Control<QPushButton>("btmainMenue3")->text(), Text(text::kMainMenu));
    EXPECT_EQ(Control<QPlainTextEdit>("MemoInt")->toPlainText().section(QLatin1Char('\n'), 0, 0),
              Text(text::kIntensity) + QStringLiteral(" 1"));

    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitUntil([&] { return PageName() == QLatin1String("tsTrainStatus") && !f.Busy(); }, 30000));
    EXPECT_EQ(f.LastSync().stored, 12);
    EXPECT_FALSE(Control<QLabel>("lbSyncSummary")->text().isEmpty());
}

TEST_F(IdleFirstTest, AKioskStartPreparedAheadTakesTheReceiverAndThePicturesFromThePreparation)
{
    StartSimulator();
    // As the kiosk starts: the preparation first, the window with the handshake it started.
    StartupPreparation preparation(QStringList{QStringLiteral("oxletsync")});
    preparation.StartReceiverHandshake();
    TfrmMainOptions options = IdleFirst();
    options.receiverHandshake = preparation.Handshake();
    ASSERT_TRUE(options.receiverHandshake.valid());
    TfrmMain& f = OpenWindow(options);
    EXPECT_EQ(PageName(), QStringLiteral("tsCheckin"));
    EXPECT_TRUE(f.Tavo().Ready());
    EXPECT_TRUE(ShowsPicture(Control<QLabel>("Image1"), QStringLiteral(":/pictures/logo.png")));
    EXPECT_TRUE(ShowsPicture(Control<QLabel>("imOxlet"), QStringLiteral(":/pictures/oxlet.png")));

    // The receiver it found serves the visit.
    ASSERT_TRUE(WaitUntil([&] { return f.VisitScreensBuilt(); }, 10000));
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitUntil([&] { return PageName() == QLatin1String("tsTrainStatus") && !f.Busy(); }, 30000));
    EXPECT_EQ(f.LastSync().stored, 12);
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

TEST_F(IdleFirstTest, LinkingANewOxletBeforeTheFirstPaintBuildsTheSidePagesAtOnce)
{
    StartSimulator();
    TfrmMain window(dm(), IdleFirst());
    EXPECT_FALSE(window.SidePagesBuilt());
    for (const char* page : {"tsLogin", "tsConnected", "tsAfterLogin", "tsConnecting", "tsConnFail"})
        EXPECT_EQ(window.findChild<QWidget*>(QLatin1String(page)), nullptr) << page;
    window.btLinkNewOxletClick();
    ASSERT_TRUE(window.SidePagesBuilt());
    EXPECT_EQ(window.PC->currentWidget()->objectName(), QStringLiteral("tsLogin"));
    EXPECT_EQ(window.findChild<QLineEdit*>(QStringLiteral("edVnx"))->text(), QStringLiteral(" "));
    // In their places among the pages built with the window.
    EXPECT_EQ(PageNames(window.PC),
              (QStringList{"tsSetCom", "tsLogin", "tsConnected", "tsPersInfo", "tsInfo", "tsSelAct", "tsCheckin",
                           "tswebp", "tsToConnect", "tsAfterLogin", "tsConnecting", "tsConnFail"}));
    // Captioned and wired: the page's close button closes the window.
    auto* close = window.findChild<QPushButton*>(QStringLiteral("btClose1"));
    EXPECT_EQ(close->text(), Text(text::kClose));
    window.show();
    ASSERT_TRUE(close->isVisible());
    close->click();
    EXPECT_FALSE(window.isVisible());
}

TEST_F(IdleFirstTest, TheReceiverPictureIsDecodedWhenItsPageFirstShows)
{
    // No receiver: the receiver page is the one shown, with its picture.
    ScopedEnv noRegistry("RTX_REGISTRY_FILE", QByteArray("/nonexistent/receivers.reg"));
    TfrmMain window(dm(), IdleFirst());
    auto* receiver = window.findChild<QLabel*>(QStringLiteral("imReceiver"));
    EXPECT_TRUE(receiver->pixmap().isNull());
    window.show();
    EXPECT_EQ(window.PC->currentWidget()->objectName(), QStringLiteral("tsSetCom"));
    EXPECT_TRUE(ShowsPicture(receiver, QStringLiteral(":/pictures/receiver.png")));
    window.close();
}

TEST_F(IdleFirstTest, TheNoOxletPictureIsDecodedWhenAFailedAttemptShowsIt)
{
    StartSimulator();
    TfrmMain& f = OpenWindow(IdleFirst());
    ASSERT_TRUE(WaitUntil([&] { return f.VisitScreensBuilt(); }, 10000));
    // Idle: the Oxlet's picture shows, the other is not decoded yet.
    EXPECT_TRUE(ShowsPicture(Control<QLabel>("imOxlet"), QStringLiteral(":/pictures/oxlet.png")));
    EXPECT_TRUE(Control<QLabel>("imNoOxlet")->pixmap().isNull());

    Sim().Command("range out");
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitUntil([&] { return f.CurrentVisit().FailedAttempts() == 1 && !f.Busy(); }));
    ASSERT_TRUE(Control<QWidget>("imNoOxlet")->isVisible());
    EXPECT_TRUE(ShowsPicture(Control<QLabel>("imNoOxlet"), QStringLiteral(":/pictures/no-oxlet.png")));
}

} // namespace
