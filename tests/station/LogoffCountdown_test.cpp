// The warning in the last seconds of a visit left alone: a countdown on the visit's pages, and a
// touch anywhere on the window that keeps the visit. The real window with member 1001 (demo data)
// checked in by number, the simulator's receiver, the private MariaDB server.
#include "StationFixture.h"

#include "data/TextFormat.h"

#include <QComboBox>
#include <QLabel>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <vector>

using namespace oxlet;
using namespace oxlet::test;

namespace {

class LogoffCountdownTest : public StationWindowTest {
protected:
    // Member 1001 checked in by number: the training status screen, its delay (60 s) armed;
    // timers at factor.
    TfrmMain& VisitOnStatusScreen(double factor, int language = 2)
    {
        StartSimulator();
        TfrmMainOptions options = DefaultOptions();
        options.timing = FastStationTiming(factor);
        TfrmMain& f = OpenWindow(options);
        if (language != 2) {
            Control<QComboBox>("cbLang")->setCurrentIndex(language);
            f.cbLangCloseUp();
        }
        f.CheckInByNumber(1001);
        EXPECT_EQ(PageName(), QStringLiteral("tsTrainStatus"));
        return f;
    }
    QWidget* Card() { return Control<QWidget>("pnLogoffCountdown"); }
    bool CardShown() { return Card() && Card()->isVisible(); }
    QString CountdownText() { return Control<QLabel>("lbLogoffCountdown")->text(); }
    // The countdown text for n seconds, as the station's language has it.
    static QString CountdownFor(int n, const QString& language)
    {
        return FormatText(Text(1790, language), QString::number(n));
    }
    // Milliseconds of the window's timers for s seconds of the station.
    static int Ms(const TfrmMain& f, int s) { return static_cast<int>(s * 1000 * f.Timing().secondsScale); }
};

TEST_F(LogoffCountdownTest, ShowsOnlyInTheLastTenSecondsOfTheDelay)
{
    TfrmMain& f = VisitOnStatusScreen(0.1);
    const struct {
        int seconds;
        int shown; // 0: no countdown
    } cases[] = {{60, 0}, {11, 0}, {10, 10}, {3, 3}, {0, 0}};
    for (const auto& c : cases) {
        f.RestartTimer(c.seconds);
        if (c.shown == 0) {
            EXPECT_FALSE(CardShown()) << c.seconds;
        } else {
            EXPECT_TRUE(CardShown()) << c.seconds;
            EXPECT_EQ(CountdownText(), CountdownFor(c.shown, QStringLiteral("Dutch"))) << c.seconds;
            EXPECT_EQ(Control<QLabel>("lbLogoffTouch")->text(), Text(1791));
        }
    }
}

TEST_F(LogoffCountdownTest, AVisitLeftAloneCountsDownToOneAndEnds)
{
    const struct {
        int index;
        const char* language;
        const char* suffix;
    } languages[] = {{2, "Dutch", "nl"}, {0, "English", "en"}};
    for (const auto& l : languages) {
        SCOPED_TRACE(l.language);
        TfrmMain& f = VisitOnStatusScreen(0.1, l.index);
        EXPECT_FALSE(CardShown());
        // Every value the countdown shows, taken right after the window updated it.
        std::vector<int> seen;
        bool wrongText = false;
        QObject::connect(&f.TimerCountdown, &QTimer::timeout, &f, [&] {
            if (!CardShown())
                return;
            const QString shown = CountdownText();
            for (int n = 10; n >= 1; --n) {
                if (shown == CountdownFor(n, QLatin1String(l.language))) {
                    const bool first = seen.empty();
                    if (first || seen.back() != n)
                        seen.push_back(n);
                    // The picture lets events run: taken once the value is noted.
                    if (first)
                        Grab(QStringLiteral("tsTrainStatus-logoff-countdown-") + QLatin1String(l.suffix));
                    return;
                }
            }
            wrongText = true;
        });
        ASSERT_TRUE(WaitUntil([&] { return PageName() == QLatin1String("tsCheckin"); }, 30000));
        EXPECT_FALSE(wrongText);
        ASSERT_FALSE(seen.empty());
        // Down from at most 10 to 1, never up; then the visit ended and the card went with it.
        EXPECT_LE(seen.front(), 10);
        EXPECT_EQ(seen.back(), 1);
        EXPECT_TRUE(std::is_sorted(seen.rbegin(), seen.rend()));
        EXPECT_FALSE(CardShown());
        EXPECT_TRUE(f.bInitial_);
        CloseWindow();
        StopSimulator();
    }
}

TEST_F(LogoffCountdownTest, ATouchAnywhereKeepsTheVisit)
{
    static QPointingDevice* touchScreen = QTest::createTouchDevice();
    const struct {
        const char* how;
        std::function<void(TfrmMain&)> touch;
    } touches[] = {
        {"mouse press on a label of the page",
         [this](TfrmMain&) { QTest::mousePress(Control<QWidget>("lbStdate"), Qt::LeftButton); }},
        {"finger on the countdown itself",
         [touchScreen = touchScreen](TfrmMain& f) {
             QTest::touchEvent(&f, touchScreen).press(0, QPoint(509, 366), &f);
             QTest::touchEvent(&f, touchScreen).release(0, QPoint(509, 366), &f);
         }},
    };
    for (const auto& t : touches) {
        SCOPED_TRACE(t.how);
        TfrmMain& f = VisitOnStatusScreen(0.02);
        // The touch comes at the first tick of the countdown.
        bool touched = false, shownBefore = false, shownAfter = true;
        int remainingAfter = 0;
        QObject::connect(&f.TimerCountdown, &QTimer::timeout, &f, [&] {
            if (touched || !CardShown())
                return;
            touched = true;
            shownBefore = CardShown();
            t.touch(f);
            shownAfter = CardShown();
            remainingAfter = f.TimerRestart.remainingTime();
        });
        ASSERT_TRUE(WaitUntil([&] { return touched; }));
        EXPECT_TRUE(shownBefore);
        EXPECT_FALSE(shownAfter);
        EXPECT_EQ(PageName(), QStringLiteral("tsTrainStatus"));
        // The whole delay again, from the touch.
        EXPECT_GT(remainingAfter, Ms(f, 10));
        // Left alone after that, the visit still ends.
        ASSERT_TRUE(WaitUntil([&] { return PageName() == QLatin1String("tsCheckin"); }));
        CloseWindow();
        StopSimulator();
    }
}

TEST_F(LogoffCountdownTest, NoCountdownWhereTheDelayEndsNoVisit)
{
    StartSimulator();
    TfrmMain& f = OpenWindow();
    // The idle page: its delay runs all day and ends nothing.
    f.RestartTimer(5);
    EXPECT_FALSE(CardShown());

    ASSERT_TRUE(f.LoadMemberByID(1001));
    f.bInitial_ = false;
    f.btShowTrStatusClick();
    // A step running on the visit's page (a question, a load) and a retry that is due.
    {
        TfrmMain::BusyScope busy(f);
        f.RestartTimer(5);
        EXPECT_FALSE(CardShown());
    }
    f.CurrentVisit().SetReconnectDue(true);
    f.RestartTimer1(5);
    EXPECT_FALSE(CardShown());
    f.CurrentVisit().SetReconnectDue(false);
    f.RestartTimer(5);
    EXPECT_TRUE(CardShown());
}

} // namespace
