// The station window: start-up with and without the receiver, local settings, language,
// captions, log-off and the end of a visit left alone.
#include "StationFixture.h"

#include "data/DataModule.h"
#include "data/Settings.h"
#include "data/Translations.h"
#include "support/ScopedEnv.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStackedWidget>

using namespace oxlet;
using namespace oxlet::test;

namespace {

// Drives the real station window and checks what a member would see against the state behind it:
// the page shown, the visible controls, the database connection and the settings file. Tests start
// the simulator before opening the window, because the receiver search at start-up decides the
// first page; one test reverses that order to watch the search succeed later. Visits are set up by
// hand, by loading a member and clearing bInitial_, and end through the log-off button or the
// restart delay. WorkLanguage and the settings file are shared with the window, so the order of
// choosing, closing and reading back matters.
class MainWindowTest : public StationWindowTest {
protected:
    // Opens the settings file anew for each call, so a test can read a key before and after an
    // action of the window. A key that was never written comes back as an empty string, which is
    // how the tests state that nothing was stored.
    static QString Setting(const QString& key)
    {
        return QSettings(DefaultSettingsFileName(), QSettings::IniFormat)
            .value(QStringLiteral("Settings/") + key)
            .toString();
    }
    QColor ColourOf(const char* name) { return Control<QWidget>(name)->palette().color(QPalette::WindowText); }
};

TEST_F(MainWindowTest, WindowIsTheFixedKioskWithEveryPageInOrder)
{
    StartSimulator();
    TfrmMain& f = OpenWindow();
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Oxlet-Sync Home "));
    EXPECT_EQ(f.size(), QSize(1018, 662));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(f.minimumSize(), f.maximumSize());
    EXPECT_EQ(Control<QLabel>("Label1")->text(), QStringLiteral("ver. 1.30"));
    for (const char* hidden : {"btStart", "btClosenew", "Button2"})
        EXPECT_FALSE(Control<QWidget>(hidden)->isVisible()) << hidden;

    const QStringList pages{"tsSetCom",      "tsLogin",        "tsConnected", "tsPersInfo",   "tsInfo",
                            "tsSelAct",      "tsCheckin",      "tswebp",      "tsToConnect",  "tsAfterLogin",
                            "tsTrainStatus", "tsShowTrainDet", "tsNewSelAct", "tsConnecting", "tsDelTraining",
                            "tsAddman",      "tsConnFail"};
    auto* pc = Control<QStackedWidget>("PC");
    // Must hold before the loop: with fewer pages than names, widget(i) would return null and be
    // dereferenced.
    ASSERT_EQ(pc->count(), pages.size());
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_EQ(pc->widget(i)->objectName(), pages[i]);
}

TEST_F(MainWindowTest, StartsIdleWithTheReceiverPresentAndTheDatabaseDisconnected)
{
    StartSimulator();
    std::vector<QString> shown;
    TfrmMain& f = OpenWindow();
    EXPECT_EQ(PageName(), QStringLiteral("tsCheckin"));
    EXPECT_FALSE(f.bNoDongle_);
    EXPECT_TRUE(f.bInitial_);
    EXPECT_FALSE(f.bInit_);
    // Start-up leaves no connection open; loading a member is what connects, as the log-off test
    // shows.
    EXPECT_FALSE(dm().cnctZVB.Connected());
    EXPECT_FALSE(Control<QWidget>("btLogoff3")->isVisible());
    EXPECT_TRUE(Control<QWidget>("btSyncronizeNew")->isVisible());
    // Idle instructions in the start language (Dutch: no "Language" key yet).
    EXPECT_EQ(Control<QLabel>("LbCheckin")->text(), Text(853));
    EXPECT_EQ(Control<QLabel>("lbInstr6")->text(), Text(859));
    EXPECT_EQ(Control<QPushButton>("btSyncronizeNew")->text(), Text(854));
    // The timer of the receiver search keeps running but has nothing to do.
    EXPECT_TRUE(f.TimerDongle.isActive());
    // The port setting is written back once a receiver was found.
    EXPECT_EQ(Setting(QStringLiteral("Comport")), QStringLiteral("1"));
    Grab(QStringLiteral("tsCheckin-nl"));
}

TEST_F(MainWindowTest, WithoutReceiverWarnsAndFindsItWhenPluggedIn)
{
    // Set before the window opens, since the search during start-up already picks the first page.
    // The path names no existing file, so no receiver is found.
    ScopedEnv noRegistry("RTX_REGISTRY_FILE", QByteArray("/nonexistent/receivers.reg"));
    TfrmMain& f = OpenWindow();
    EXPECT_EQ(PageName(), QStringLiteral("tsSetCom"));
    EXPECT_TRUE(f.bNoDongle_);
    EXPECT_EQ(Control<QLabel>("lbDetect")->text(), Text(862));
    // The warning colour is the sample pixel of imred.
    const QColor sample = Control<QLabel>("imred")->pixmap().toImage().pixelColor(10, 10);
    EXPECT_EQ(f.WarningColor_, sample);
    EXPECT_EQ(ColourOf("lbDetect"), sample);
    Grab(QStringLiteral("tsSetCom-nl"));

    // The receiver appears: within the search period the idle page shows and the search stops.
    StartSimulator();
    // The wait lets the window's timers run, so the search can notice the simulator without any
    // call from the test.
    ASSERT_TRUE(WaitUntil([&] { return PageName() == QLatin1String("tsCheckin"); }, 5000));
    EXPECT_FALSE(f.bNoDongle_);
    // Differs from a start with the receiver present, where this timer stays active: here the
    // successful search itself stops it.
    EXPECT_FALSE(f.TimerDongle.isActive());
}

TEST_F(MainWindowTest, SettingsWithoutKeysStartWithPortOneAndDutchAndCloseStoresTheLanguage)
{
    StartSimulator();
    TfrmMain& f = OpenWindow();
    EXPECT_EQ(f.ComPort_, 1);
    EXPECT_EQ(WorkLanguage, QStringLiteral("Dutch"));
    EXPECT_EQ(Control<QComboBox>("cbLang")->currentText(), QStringLiteral("Nederlands"));
    // Opening the window leaves the key unwritten although Dutch is already in use; closing is
    // what stores it.
    EXPECT_TRUE(Setting(QStringLiteral("Language")).isEmpty());
    CloseWindow();
    EXPECT_EQ(Setting(QStringLiteral("Language")), QStringLiteral("Dutch"));
}

TEST_F(MainWindowTest, ALanguageChosenWhileCreatingIsIgnoredAfterwardsCaptionsFollowAndAreStored)
{
    StartSimulator();
    TfrmMain& f = OpenWindow();
    auto* chooser = Control<QComboBox>("cbLang");

    // Setting the flag by hand makes the handler take its creation-time path: the index moves to
    // English, yet neither WorkLanguage nor the stored key follows.
    f.bInit_ = true; // as while the window is created
    chooser->setCurrentIndex(0);
    f.cbLangCloseUp();
    EXPECT_EQ(WorkLanguage, QStringLiteral("Dutch"));
    EXPECT_TRUE(Setting(QStringLiteral("WorkLang")).isEmpty());
    f.bInit_ = false;

    chooser->setCurrentIndex(0);
    // Called directly, because setting the index from code closes no drop-down list. WorkLang is
    // stored at once here, while the separate key Language waits for the window to close.
    f.cbLangCloseUp();
    EXPECT_EQ(WorkLanguage, QStringLiteral("English"));
    EXPECT_EQ(Setting(QStringLiteral("WorkLang")), QStringLiteral("English"));
    EXPECT_EQ(Control<QPushButton>("btSyncronizeNew")->text(), Text(854, QStringLiteral("English")));
    EXPECT_EQ(Control<QLabel>("lblang")->text(), Text(120, QStringLiteral("English")));
    // The caption carries twelve leading blanks before its text, so a plain comparison with the
    // translation would fail.
    EXPECT_EQ(Control<QPushButton>("btCloseim")->text(),
              QString(12, QLatin1Char(' ')) + Text(71, QStringLiteral("English")));
    Grab(QStringLiteral("tsCheckin-en"));

    chooser->setCurrentIndex(3);
    f.cbLangCloseUp();
    EXPECT_EQ(WorkLanguage, QStringLiteral("French"));
    EXPECT_EQ(Control<QLabel>("lbInstr1")->text(), Text(855, QStringLiteral("French")));
}

TEST_F(MainWindowTest, IntensityMemoHasBlankLinesExceptInFrench)
{
    StartSimulator();
    TfrmMain& f = OpenWindow();
    // Taken in the start language, and used in the table merely as a marker that the loop swaps
    // for the translation of the language under test.
    const QString level = Translate(579);
    const struct {
        const char* language;
        QStringList lines;
    } cases[] = {
        {"English", {level + " 1", " ", level + " 2", " ", level + " 3"}},
        {"French", {level + " 1", level + " 2", level + " 3"}},
    };
    // English must give five lines, the blank ones holding a single space, and French three.
    // WorkLanguage is assigned directly, past the chooser, so SetCaptions has to be called to
    // refill the memo.
    for (const auto& c : cases) {
        WorkLanguage = QLatin1String(c.language);
        f.SetCaptions();
        const QString l = Translate(579);
        QStringList expected = c.lines;
        for (QString& line : expected)
            line.replace(level, l);
        EXPECT_EQ(Control<QPlainTextEdit>("MemoInt")->toPlainText().split(QLatin1Char('\n')), expected) << c.language;
        // Refilling the memo also has to leave the text cursor after the first character,
        // whichever language was loaded.
        EXPECT_EQ(Control<QPlainTextEdit>("MemoInt")->textCursor().position(), 1);
    }
}

TEST_F(MainWindowTest, SelectLanguageItemFindsOnlyListedLanguages)
{
    StartSimulator();
    TfrmMain& f = OpenWindow();
    const struct {
        const char* language;
        int index;
    } cases[] = {{"English", 0}, {"German", 1},   {"Dutch", 2},  {"French", 3},
                 {"Polish", 4},  {"Italian", -1}, {"dutch", -1}, {"Klingon", -1}};
    // The match is exact, including case: "dutch" gives -1 although "Dutch" gives 2. Going from
    // Polish (4) to Italian (-1) also shows that an unlisted language clears the selection instead
    // of keeping the previous one.
    for (const auto& c : cases) {
        WorkLanguage = QLatin1String(c.language);
        f.SelectLanguageItem();
        EXPECT_EQ(Control<QComboBox>("cbLang")->currentIndex(), c.index) << c.language;
    }
}

TEST_F(MainWindowTest, LogOffReturnsToTheIdlePageAndDisconnects)
{
    StartSimulator();
    TfrmMain& f = OpenWindow();
    ASSERT_TRUE(f.LoadMemberByID(1001));
    // Loading a member does not by itself leave the idle state in these tests; the flag is cleared
    // before the status page is shown.
    f.bInitial_ = false;
    f.ShowPage(f.StatusScreen().Page());
    f.PCChange();
    // These checks make the later ones meaningful: connection, button and photo must be there
    // before log-off can be seen to remove them.
    EXPECT_TRUE(dm().cnctZVB.Connected());
    EXPECT_TRUE(Control<QWidget>("btLogoff3")->isVisible());
    EXPECT_TRUE(Control<QWidget>("imPhoto")->isVisible());

    Click("btLogoff3");
    EXPECT_EQ(PageName(), QStringLiteral("tsCheckin"));
    EXPECT_TRUE(f.bInitial_);
    EXPECT_FALSE(Control<QWidget>("btLogoff3")->isVisible());
    EXPECT_FALSE(Control<QWidget>("imPhoto")->isVisible());
    EXPECT_FALSE(Control<QWidget>("imPhoto1")->isVisible());
    EXPECT_FALSE(dm().cnctZVB.Connected());
    EXPECT_EQ(f.Tavo().MFPID(), 0);
}

TEST_F(MainWindowTest, RestartTimerArmsItsDelayUnlessReconnecting)
{
    StartSimulator();
    TfrmMainOptions options = DefaultOptions();
    options.timing = TStationTiming{}; // real seconds: only the intervals are looked at
    TfrmMain& f = OpenWindow(options);
    // Zero does not mean at once: it selects the default delay of 55 s.
    f.RestartTimer(0);
    EXPECT_EQ(f.TimerRestart.interval(), 55000);
    f.RestartTimer(60);
    EXPECT_EQ(f.TimerRestart.interval(), 60000);
    f.CurrentVisit().SetReconnectDue(true);
    // With a reconnection due, RestartTimer is ignored and the 60 s stay. RestartTimer1 below has
    // no such guard and sets 3 s.
    f.RestartTimer(3);
    EXPECT_EQ(f.TimerRestart.interval(), 60000);
    f.RestartTimer1(3);
    EXPECT_EQ(f.TimerRestart.interval(), 3000);
    f.CurrentVisit().SetReconnectDue(false);
}

TEST_F(MainWindowTest, AVisitLeftAloneEndsWhenItsRestartDelayExpires)
{
    StartSimulator();
    TfrmMain& f = OpenWindow();
    ASSERT_TRUE(f.LoadMemberByID(1001));
    f.bInitial_ = false;
    f.ShowPage(f.StatusScreen().Page());
    f.PCChange();
    f.RestartTimer(60); // 60 s scaled down in these tests
    // The limit is 10 s of real time, so a delay that was not scaled down would fail here.
    ASSERT_TRUE(WaitUntil([&] { return PageName() == QLatin1String("tsCheckin"); }, 10000));
    EXPECT_TRUE(f.bInitial_);
    EXPECT_FALSE(dm().cnctZVB.Connected());
    EXPECT_FALSE(Control<QWidget>("imPhoto")->isVisible());
}

TEST_F(MainWindowTest, TheRestartDelayLeavesABusyStationAlone)
{
    StartSimulator();
    TfrmMain& f = OpenWindow();
    f.bInitial_ = false;
    f.ShowPage(f.StatusScreen().Page());
    {
        TfrmMain::BusyScope busy(f);
        // The handler is called directly, so nothing has to expire. The same call is made three
        // times: busy, then with a reconnection due, then with neither, and it ends the visit just
        // the last time. That last call proves the two conditions were what held it back.
        f.TimerRestartTimer();
        EXPECT_EQ(PageName(), QStringLiteral("tsTrainStatus"));
    }
    f.CurrentVisit().SetReconnectDue(true);
    f.TimerRestartTimer();
    EXPECT_EQ(PageName(), QStringLiteral("tsTrainStatus"));
    f.CurrentVisit().SetReconnectDue(false);
    f.TimerRestartTimer();
    EXPECT_EQ(PageName(), QStringLiteral("tsCheckin"));
}

TEST_F(MainWindowTest, AcloseAskedForWhileBusyWaitsForTheRunningStep)
{
    StartSimulator();
    TfrmMain& f = OpenWindow();
    {
        TfrmMain::BusyScope busy(f);
        // While the scope is open the click merely records the request. Once the scope ends, the
        // wait below gives the event loop the chance to carry out the close.
        Click("btCloseim");
        EXPECT_TRUE(f.isVisible());
        EXPECT_TRUE(f.CloseRequested());
    }
    ASSERT_TRUE(WaitUntil([&] { return !f.isVisible(); }, 5000));
    // The postponed close must store the language just as a direct one does.
    EXPECT_EQ(QSettings(DefaultSettingsFileName(), QSettings::IniFormat).value("Settings/Language").toString(),
              QStringLiteral("Dutch"));
}

TEST_F(MainWindowTest, SmallScreensGetASmallerSummaryGrid)
{
    StartSimulator();
    // Screen height to grid font size: 768 gives 10 points, 1024 gives 11. The height comes from
    // the options, so the machine's own screen plays no part.
    for (const auto& [height, points] : {std::pair{768, 10}, std::pair{1024, 11}}) {
        TfrmMainOptions options = DefaultOptions();
        options.screenHeight = height;
        TfrmMain& f = OpenWindow(options);
        EXPECT_EQ(Control<QWidget>("dbgTrainsum1")->font().pointSize(), points) << height;
        // Other labels keep their size at both heights; the grid alone adapts.
        EXPECT_EQ(Control<QLabel>("LbCheckin")->font().pointSize(), 16);
        EXPECT_EQ(Control<QLabel>("lbInstr3")->font().pointSize(), 12);
        (void)f;
        // Each pass needs its own window, as the height is handed over when it opens. The
        // simulator keeps running for both.
        CloseWindow();
    }
}

} // namespace
