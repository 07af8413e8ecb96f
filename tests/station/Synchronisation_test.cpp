// The one-button synchronisation from the real window: the demo Oxlet (7300451, member 1001,
// twelve trainings) on tarnwave-sim, the real receiver library, the private MariaDB server.
#include "StationFixture.h"

#include "data/DataModule.h"
#include "data/TextFormat.h"
#include "model/CardioTraindata.h"
#include "model/MemberSession.h"
#include "watch/TavoObserver.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>

using namespace oxlet;
using namespace oxlet::test;

namespace {

class SynchronisationTest : public StationWindowTest {
protected:
    // Timers at a tenth: the restart delay (55 s) stays well above a retry (7 s) and a search.
    TfrmMain& Open()
    {
        TfrmMainOptions options = DefaultOptions();
        options.timing = FastStationTiming(0.1);
        TfrmMain& f = OpenWindow(options);
        QObject::connect(f.PC, &QStackedWidget::currentChanged, &f,
                         [this, &f](int index) { shown_ << f.PC->widget(index)->objectName(); });
        rowsBefore_ = StoredRows();
        return f;
    }
    bool WaitForPage(const char* name, int timeoutMs = 20000)
    {
        return WaitUntil([&] { return PageName() == QLatin1String(name) && !Form().Busy(); }, timeoutMs);
    }
    static int StoredRows()
    {
        return RunRootSql("SELECT COUNT(*) FROM OxletTrainings WHERE ClientID = 1001").trimmed().toInt();
    }
    // The points of member 1001's current programme, as stored.
    static QString StoredCounters()
    {
        return RunRootSql("SELECT HEX(FITUnits) FROM CardioTrainings WHERE ClientID = 1001 "
                          "ORDER BY SessionID DESC LIMIT 1")
            .trimmed();
    }
    int OxletTrainings() { return Sim().Dump("trainings").toArray().size(); }
    QString LabelText(const char* name) { return Control<QLabel>(name)->text(); }

    // Rows the synchronisations of this test added.
    int NewRows() const { return StoredRows() - rowsBefore_; }

    // Points per programme week (1 to 12) of member 1001's current programme as stored.
    std::array<int, 12> StoredWeekPoints()
    {
        MemberSession stored(&dm());
        stored.MFPID_ = 1001;
        stored.CreateMemberObjects();
        EXPECT_TRUE(stored.Train_->ReadFromDB());
        std::array<int, 12> points{};
        for (int w = 1; w <= 12; ++w)
            points[static_cast<std::size_t>(w - 1)] = stored.Train_->PWPointsAchieved_[w];
        return points;
    }
    static int LastRowId()
    {
        return RunRootSql("SELECT COALESCE(MAX(idOxletTrainings), 0) FROM OxletTrainings").trimmed().toInt();
    }
    static QString RewriteMark()
    {
        return RunRootSql("SELECT LEFT(IniitHardware, 1) FROM CardioTrainings WHERE ClientID = 1001 "
                          "ORDER BY SessionID DESC LIMIT 1")
            .trimmed();
    }
    // Puts the demo Oxlet's twelve trainings back onto it.
    void RestoreDemoTrainings()
    {
        const QJsonObject demo = QJsonDocument::fromJson(QByteArray::fromStdString(DemoScenario())).object();
        const QJsonArray trainings = demo["oxlet"].toObject()["trainings"].toArray();
        Sim().Command("trainings " + QJsonDocument(trainings).toJson(QJsonDocument::Compact).toStdString());
    }

    // The programme's start moved to start: the Oxlet holds the old start day and twelve
    // trainings of 16 Nov to 12 Dec. weeks: the Week of each new row, oldest first; credited:
    // the points each programme week gains.
    void ChangedStart(const QString& start, const QString& weeks, const std::array<int, 12>& credited, int pointsText)
    {
        RunRootSql(QStringLiteral("UPDATE CardioTrainings SET TrainBegDate = '%1' WHERE ClientID = 1001").arg(start));
        StartSimulator();
        Open();
        const std::array<int, 12> pointsBefore = StoredWeekPoints();
        const int lastRow = LastRowId();
        Click("btSyncronizeNew");
        ASSERT_TRUE(WaitForPage("tsTrainStatus"));
        // Every training stored before the Oxlet was cleared, credited only inside the programme.
        EXPECT_EQ(NewRows(), 12);
        EXPECT_EQ(RunRootSql(QStringLiteral("SELECT Week FROM OxletTrainings WHERE idOxletTrainings > %1 "
                                            "ORDER BY TraindateTime")
                                 .arg(lastRow))
                      .simplified(),
                  weeks);
        std::array<int, 12> gained{};
        const std::array<int, 12> pointsAfter = StoredWeekPoints();
        for (std::size_t w = 0; w < 12; ++w)
            gained[w] = pointsAfter[w] - pointsBefore[w];
        EXPECT_EQ(gained, credited);
        EXPECT_EQ(LabelText("lbAfter1"), Text(pointsText));
        EXPECT_EQ(LabelText("lbAfter4"), Text(903));
        const QJsonObject personal = Sim().Dump("memory").toObject()["personal"].toObject();
        EXPECT_EQ(personal["start_date"].toString(), start.left(10));
        EXPECT_EQ(OxletTrainings(), 0);
        EXPECT_EQ(RewriteMark(), QStringLiteral("0"));

        // The same trainings again on the Oxlet, which now carries the programme: none is stored
        // or credited twice, and nothing is rewritten.
        RestoreDemoTrainings();
        Click("btLogoff3");
        Click("btSyncronizeNew");
        ASSERT_TRUE(WaitForPage("tsTrainStatus"));
        EXPECT_EQ(NewRows(), 12);
        EXPECT_EQ(StoredWeekPoints(), pointsAfter);
        EXPECT_TRUE(LabelText("lbAfter4").isEmpty());
        EXPECT_EQ(OxletTrainings(), 12);
    }

    QStringList shown_;
    int rowsBefore_ = 0;
};

TEST_F(SynchronisationTest, WithoutReceiverTheButtonShowsTheReceiverPageAndLeavesTheOxletAlone)
{
    StartSimulator();
    TfrmMain& f = Open();
    Sim().Command("clear-frames");
    Sim().Command("unplug");
    const int trainings = OxletTrainings();
    Click("btSyncronizeNew");
    EXPECT_EQ(PageName(), QStringLiteral("tsSetCom"));
    EXPECT_EQ(LabelText("lbDetect"), Text(862));
    EXPECT_TRUE(f.bNoDongle_);
    EXPECT_EQ(OxletTrainings(), trainings);
    EXPECT_EQ(NewRows(), 0);
}

TEST_F(SynchronisationTest, TheButtonStoresAndCreditsOnceAndTheNextVisitNothing)
{
    StartSimulator();
    TfrmMain& f = Open();
    const QString countersBefore = StoredCounters();
    QString progress;
    QObject::connect(&f.Tavo(), &TfrmTavo::LinkStateChanged, &f, [&] {
        if (PageName() == QLatin1String("tsConnecting") && f.Tavo().Downloading() && f.Tavo().DownloadedTrainings() > 0
            && progress.isEmpty()) {
            progress = LabelText("lbProgress");
            Grab(QStringLiteral("tsConnecting-progress-nl"));
        }
    });
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitForPage("tsTrainStatus"));
    EXPECT_TRUE(shown_.contains(QStringLiteral("tsConnecting")));
    // While the trainings arrive the page counts them against the announced number.
    EXPECT_TRUE(progress.startsWith(FormatText(Text(1701), QString()))) << progress.toStdString();
    EXPECT_TRUE(progress.endsWith(QStringLiteral("/12"))) << progress.toStdString();
    EXPECT_EQ(f.Member().MFPID_, 1001);
    EXPECT_EQ(NewRows(), 12);
    const QString countersAfterFirst = StoredCounters();
    EXPECT_NE(countersAfterFirst, countersBefore);
    EXPECT_EQ(LabelText("lbAfter1"), Text(887));
    EXPECT_EQ(LabelText("lbAfter2"), Text(889));
    EXPECT_EQ(LabelText("lbTrainStatusCheckin"), FormatText(Text(884), f.Member().FullName_));
    EXPECT_TRUE(Control<QWidget>("btLogoff3")->isVisible());
    // The demo Oxlet carries the current programme: not rewritten, its trainings stay.
    EXPECT_TRUE(LabelText("lbAfter4").isEmpty());
    EXPECT_EQ(OxletTrainings(), 12);

    Click("btLogoff3");
    ASSERT_EQ(PageName(), QStringLiteral("tsCheckin"));
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitForPage("tsTrainStatus"));
    EXPECT_EQ(NewRows(), 12);
    EXPECT_EQ(StoredCounters(), countersAfterFirst);
    EXPECT_EQ(LabelText("lbAfter1"), Text(888));
}

TEST_F(SynchronisationTest, AStartAfterEveryTrainingStoresThemAllUncreditedThenRewritesAndErases)
{
    ChangedStart(QStringLiteral("2026-12-13 09:30:00"), QStringLiteral("0 0 0 0 0 0 0 0 0 0 0 0"), {}, 888);
}

TEST_F(SynchronisationTest, AStartAmongTheTrainingsCreditsOnlyThoseFromItOn)
{
    // 16-29 Nov lie before the start; 30 Nov-5 Dec are its week 1 (100+35, 125, 90+50 tenths),
    // 8-12 Dec its week 2 (140, 115, 75+60).
    ChangedStart(QStringLiteral("2026-11-30 09:30:00"), QStringLiteral("0 0 0 0 0 0 1 1 1 2 2 2"), {400, 390}, 887);
}

// Unplugs the receiver at the first receiver command after the rewrite's first block (the personal
// block, with the new start day) has landed in the Oxlet's memory.
class CutAfterFirstBlock : public TavoObserver {
public:
    CutAfterFirstBlock(SimulatedOxlet& sim, QString startDay) : sim_(sim), startDay_(std::move(startDay)) {}
    void ReceiverCommandStarted() override
    {
        if (cut_ || sim_.FramesFromStation(29) == 0)
            return;
        const QJsonObject personal = sim_.Dump("memory").toObject()["personal"].toObject();
        if (personal["start_date"].toString() == startDay_) {
            sim_.Command("unplug");
            cut_ = true;
        }
    }
    bool cut_ = false;

private:
    SimulatedOxlet& sim_;
    QString startDay_;
};

TEST_F(SynchronisationTest, ARewriteForAChangedStartCutOffAfterItsFirstBlockIsCompletedAtTheNextVisit)
{
    RunRootSql("UPDATE CardioTrainings SET TrainBegDate = '2026-11-30 09:30:00' WHERE ClientID = 1001");
    StartSimulator();
    TfrmMain& f = Open();
    CutAfterFirstBlock cut(Sim(), QStringLiteral("2026-11-30"));
    f.Tavo().SetObserver(&cut);
    Click("btSyncronizeNew");
    WaitUntil([&] { return !f.Busy(); }, 30000);
    f.Tavo().SetObserver(nullptr);
    ASSERT_TRUE(cut.cut_);
    // The Oxlet shows the new start day with the old tables; the programme stays marked.
    EXPECT_EQ(RunRootSql("SELECT LEFT(IniitHardware, 1) FROM CardioTrainings WHERE ClientID = 1001 "
                         "ORDER BY SessionID DESC LIMIT 1")
                  .trimmed(),
              QStringLiteral("1"));
    const QJsonArray cutTargets = Sim().Dump("memory").toObject().value(QStringLiteral("targets")).toArray();

    // The next visit, with the receiver back, writes the whole programme and clears the mark.
    Sim().Command("plug");
    Sim().Command("clear-frames");
    if (PageName() != QLatin1String("tsCheckin") && Control<QWidget>("btLogoff3")->isVisible())
        Click("btLogoff3");
    ASSERT_TRUE(WaitUntil([&] { return PageName() == QLatin1String("tsCheckin") && !f.Busy(); }, 30000))
        << PageName().toStdString();
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitForPage("tsTrainStatus"));
    EXPECT_GE(Sim().FramesFromStation(29), 3);
    EXPECT_EQ(RunRootSql("SELECT LEFT(IniitHardware, 1) FROM CardioTrainings WHERE ClientID = 1001 "
                         "ORDER BY SessionID DESC LIMIT 1")
                  .trimmed(),
              QStringLiteral("0"));
    EXPECT_NE(Sim().Dump("memory").toObject().value(QStringLiteral("targets")).toArray(), cutTargets);
    // The trainings were stored before anything was erased or written.
    EXPECT_EQ(NewRows(), 12);
}

TEST_F(SynchronisationTest, ARewriteCutOffByTheRadioAfterItsFirstBlockIsNotDoneAndTheNextVisitWritesItWhole)
{
    RunRootSql("UPDATE CardioTrainings SET TrainBegDate = '2026-12-13 09:30:00' WHERE ClientID = 1001");
    StartSimulator();
    TfrmMain& f = Open();
    const QJsonObject before = Sim().Dump("memory").toObject();
    // The receiver takes every block; the Oxlet leaves range once the personal block landed.
    Sim().Command("leave-range-after-blocks 1");
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitUntil([&] { return f.CurrentVisit().FailedAttempts() >= 1 && !f.Busy(); }, 30000));
    const QJsonObject cut = Sim().Dump("memory").toObject();
    ASSERT_EQ(cut["personal"].toObject()["start_date"].toString(), QStringLiteral("2026-12-13"));
    ASSERT_EQ(cut["targets"].toArray(), before["targets"].toArray());
    // Not reported as done: no 903, the mark stays for the next visit.
    EXPECT_NE(LabelText("lbAfter4"), Text(903));
    EXPECT_FALSE(f.LastSync().rewritten);
    EXPECT_EQ(RewriteMark(), QStringLiteral("1"));
    EXPECT_TRUE(f.Member().Train_->ToRewrite(1));
    // The trainings were stored before the Oxlet was touched.
    EXPECT_EQ(NewRows(), 12);

    // The next visit, in range, writes the whole programme and clears the mark: the station's own
    // retry, or the member pressing the button again once the station gave up.
    Sim().Command("clear-frames");
    Sim().Command("range in");
    ASSERT_TRUE(WaitUntil(
        [&] {
            if (f.Busy())
                return false;
            if (f.Member().Train_ && !f.Member().Train_->ToRewrite(1))
                return true;
            if (PageName() == QLatin1String("tsCheckin") && !f.TimerReconnect.isActive())
                Click("btSyncronizeNew");
            return false;
        },
        60000))
        << PageName().toStdString();
    EXPECT_EQ(RewriteMark(), QStringLiteral("0"));
    EXPECT_GE(Sim().FramesFromStation(29), 3);
    EXPECT_TRUE(f.LastSync().rewritten);
    // The Oxlet's memory holds the programme as the station computed it, block for block.
    const QString hex = QString::fromStdString(Sim().Command("dump memory hex"));
    auto block = [&](int address, int length) { return hex.mid(2 * address, 2 * length); };
    auto hexOf = [](const auto& image, int length) {
        return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(image.data()), length).toHex().toUpper());
    };
    const auto personal = f.Tavo().PersonalInfo().Encode();
    const auto targets = f.Tavo().TargetPoints().Encode();
    const auto activities = f.Tavo().ActivitiesDataNew().Encode();
    ASSERT_TRUE(f.Tavo().NewVersion());
    EXPECT_EQ(block(0x00, 24), hexOf(personal, 24));
    EXPECT_EQ(block(0x20, 48), hexOf(targets, 48));
    EXPECT_EQ(block(0xC0, 48), hexOf(activities, 48));
    EXPECT_NE(Sim().Dump("memory").toObject()["targets"].toArray(), before["targets"].toArray());
    EXPECT_EQ(NewRows(), 12);
}

TEST_F(SynchronisationTest, AnEndedProgrammeIsShownInTheWarningColour)
{
    RunRootSql("UPDATE CardioTrainings SET TrainEndDate = '2026-12-01' WHERE ClientID = 1001");
    StartSimulator();
    TfrmMain& f = Open();
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitForPage("tsTrainStatus"));
    EXPECT_EQ(LabelText("lbAfter4"), Text(1093));
    EXPECT_EQ(Control<QLabel>("lbAfter4")->palette().color(QPalette::WindowText), f.WarningColor_);
}

TEST_F(SynchronisationTest, ThreeFailedAttemptsShowTheFailurePageThenIdle)
{
    StartSimulator();
    TfrmMain& f = Open();
    // The failure page shows while the flow waits; what it shows is taken when it appears.
    QStringList failureTexts;
    QObject::connect(f.PC, &QStackedWidget::currentChanged, &f, [&](int) {
        if (PageName() == QLatin1String("tsConnFail") && failureTexts.isEmpty()) {
            failureTexts << LabelText("lbFail") << LabelText("lbFail1") << LabelText("lbFail2");
            Grab(QStringLiteral("tsConnFail-nl"));
        }
    });
    Sim().Command("range out");
    Click("btSyncronizeNew");
    // The first failure: instructions and a new attempt 7 s later.
    ASSERT_TRUE(WaitUntil([&] { return f.CurrentVisit().FailedAttempts() == 1 && !f.Busy(); }));
    EXPECT_EQ(PageName(), QStringLiteral("tsCheckin"));
    EXPECT_EQ(LabelText("LbCheckin"), Text(865) + Text(870));
    EXPECT_EQ(LabelText("lbInstr1"), Text(866));
    EXPECT_TRUE(Control<QWidget>("imNoOxlet")->isVisible());
    EXPECT_EQ(f.CurrentVisit().Next(), NextAttempt::Synchronise);
    EXPECT_TRUE(f.TimerReconnect.isActive());
    Grab(QStringLiteral("tsCheckin-failed-attempt-nl"));

    // The third failure: the failure page, then idle.
    ASSERT_TRUE(WaitUntil(
        [&] {
            return shown_.contains(QStringLiteral("tsConnFail")) && PageName() == QLatin1String("tsCheckin")
                   && !f.Busy();
        },
        30000));
    EXPECT_EQ(failureTexts, (QStringList{Text(881), Text(882), Text(883)}));
    EXPECT_TRUE(f.bInitial_);
    EXPECT_EQ(f.CurrentVisit().FailedAttempts(), 0);
    EXPECT_FALSE(f.TimerReconnect.isActive());
    EXPECT_TRUE(Control<QWidget>("btSyncronizeNew")->isVisible());
    EXPECT_EQ(NewRows(), 0);
}

TEST_F(SynchronisationTest, ARetryThatSucceedsKeepsTheMemberUntilHisOwnDelayRunsOut)
{
    StartSimulator();
    TfrmMain& f = Open();
    Sim().Command("range out");
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitUntil([&] { return f.CurrentVisit().FailedAttempts() == 1 && !f.Busy(); }));
    Sim().Command("range in");
    ASSERT_TRUE(WaitForPage("tsTrainStatus", 30000));
    EXPECT_EQ(NewRows(), 12);
    // Three times the 3 s a failed attempt is given: the member is still served.
    bool over = false;
    QTimer::singleShot(static_cast<int>(3 * 3000 * f.Timing().secondsScale), &f, [&] { over = true; });
    WaitUntil([&] { return over || PageName() != QLatin1String("tsTrainStatus"); });
    EXPECT_TRUE(over);
    EXPECT_EQ(PageName(), QStringLiteral("tsTrainStatus"));
    EXPECT_FALSE(f.bInitial_);
    // Left alone, the visit ends with the status screen's own delay.
    ASSERT_TRUE(WaitUntil([&] { return PageName() == QLatin1String("tsCheckin"); }, 30000));
    EXPECT_TRUE(f.bInitial_);
}

TEST_F(SynchronisationTest, TheReceiverPageFindsTheReceiverAgainAndGoesIdle)
{
    for (const bool atStartUp : {true, false}) {
        SCOPED_TRACE(atStartUp ? "receiver there at start-up" : "receiver plugged in after start-up");
        StartSimulator();
        if (!atStartUp)
            Sim().Command("unplug");
        TfrmMain& f = Open();
        if (!atStartUp) {
            ASSERT_EQ(PageName(), QStringLiteral("tsSetCom"));
            Sim().Command("plug");
            ASSERT_TRUE(WaitUntil([&] { return PageName() == QLatin1String("tsCheckin"); }));
        }
        // The receiver goes; a member presses the button and gets the receiver page.
        Sim().Command("unplug");
        Click("btSyncronizeNew");
        ASSERT_EQ(PageName(), QStringLiteral("tsSetCom"));
        EXPECT_EQ(LabelText("lbDetect"), Text(862));
        // Back in: the station finds it and is idle again by itself, ready for the next member.
        Sim().Command("plug");
        ASSERT_TRUE(WaitUntil([&] { return PageName() == QLatin1String("tsCheckin") && !f.bNoDongle_; }));
        EXPECT_TRUE(f.bInitial_);
        EXPECT_FALSE(dm().cnctZVB.Connected());
        EXPECT_FALSE(Control<QWidget>("btLogoff3")->isVisible());
        Click("btSyncronizeNew");
        EXPECT_TRUE(WaitForPage("tsTrainStatus"));
        CloseWindow();
        StopSimulator();
    }
}

TEST_F(SynchronisationTest, ALinkLostMidDownloadIsRetriedAndStoresEverythingOnce)
{
    StartSimulator();
    Open();
    Sim().Command("lose-link-after 3");
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitForPage("tsTrainStatus", 30000));
    EXPECT_TRUE(shown_.contains(QStringLiteral("tsCheckin"))); // the failed first attempt
    EXPECT_EQ(NewRows(), 12);
    EXPECT_EQ(RunRootSql("SELECT COUNT(*) FROM (SELECT TraindateTime FROM OxletTrainings WHERE ClientID = 1001 "
                         "GROUP BY TraindateTime HAVING COUNT(*) > 1) d")
                  .trimmed(),
              QStringLiteral("0"));
    EXPECT_EQ(LabelText("lbAfter1"), Text(887));
}

TEST_F(SynchronisationTest, ADownloadFailingOnTheThirdAttemptLeavesThePageWhereItWas)
{
    StartSimulator();
    TfrmMain& f = Open();
    Sim().Command("range out");
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitUntil([&] { return f.CurrentVisit().FailedAttempts() == 2 && !f.Busy(); }, 30000));
    Sim().Command("range in");
    Sim().Command("lose-link-after 2");
    // The third attempt links the member but loses the download: no failure page, the page
    // stays, and the next attempt completes.
    ASSERT_TRUE(WaitForPage("tsTrainStatus", 30000));
    EXPECT_FALSE(shown_.contains(QStringLiteral("tsConnFail")));
    EXPECT_EQ(NewRows(), 12);
}

TEST_F(SynchronisationTest, CheckInByMemberNumber)
{
    StartSimulator();
    TfrmMain& f = Open();
    f.AskMemberNumber = [] { return std::optional<QString>(QStringLiteral(" 1002 ")); };
    f.Button2Click();
    ASSERT_TRUE(WaitForPage("tsTrainStatus"));
    EXPECT_EQ(f.Member().MFPID_, 1002);
    EXPECT_EQ(LabelText("lbTrainStatusCheckin"), FormatText(Text(884), f.Member().FullName_));

    Click("btLogoff3");
    for (const char* answer : {"abc", "0", ""}) {
        f.AskMemberNumber = [answer] { return std::optional<QString>(QLatin1String(answer)); };
        f.Button2Click();
        EXPECT_EQ(PageName(), QStringLiteral("tsCheckin")) << answer;
    }
    f.AskMemberNumber = [] { return std::optional<QString>(); };
    f.Button2Click();
    EXPECT_EQ(PageName(), QStringLiteral("tsCheckin"));
}

TEST_F(SynchronisationTest, CloseDuringASynchronisationEndsItCleanly)
{
    // At once: the close lands in the first events let run, while the receiver is looked for.
    // After 50 ms: inside the attempt itself.
    for (const int delayMs : {0, 50}) {
        SCOPED_TRACE(delayMs);
        StartSimulator();
        TfrmMain& f = Open();
        Sim().Command("range out");
        bool clicked = false;
        bool busyAtClose = false, closeTaken = false;
        QObject::connect(f.PC, &QStackedWidget::currentChanged, &f, [&, delayMs](int) {
            if (PageName() == QLatin1String("tsConnecting") && !clicked) {
                clicked = true;
                QTimer::singleShot(delayMs, &f, [&] {
                    // The close must come while the synchronisation runs, and be held for it.
                    busyAtClose = f.Busy();
                    f.btCloseim->click();
                    closeTaken = f.CloseRequested() && f.isVisible();
                });
            }
        });
        Click("btSyncronizeNew");
        ASSERT_TRUE(WaitUntil([&] { return !f.isVisible(); }, 20000));
        EXPECT_TRUE(clicked);
        EXPECT_TRUE(busyAtClose) << "the close came after the synchronisation had ended";
        EXPECT_TRUE(closeTaken) << "the close was not held until the synchronisation ended";
        EXPECT_EQ(NewRows(), 0);
        EXPECT_FALSE(f.TimerReconnect.isActive());
        CloseWindow();
        StopSimulator();
    }
}

// --- activities -----------------------------------------------------------------------------

class ActivitiesTest : public SynchronisationTest {
protected:
    TfrmMain& SynchronisedWindow()
    {
        StartSimulator();
        TfrmMain& f = Open();
        Click("btSyncronizeNew");
        EXPECT_TRUE(WaitForPage("tsTrainStatus"));
        Click("btTrainActNew");
        EXPECT_EQ(PageName(), QStringLiteral("tsNewSelAct"));
        return f;
    }
    // The activities of member 1001's programme as the database holds them.
    std::array<int, 3> StoredActivities()
    {
        MemberSession stored(&dm());
        stored.MFPID_ = 1001;
        stored.CreateMemberObjects();
        EXPECT_TRUE(stored.Train_->ReadFromDB());
        return {stored.Train_->PWActivities_[0], stored.Train_->PWActivities_[1], stored.Train_->PWActivities_[2]};
    }
    QJsonArray OxletActivities()
    {
        const char* table = Form().Tavo().NewVersion() ? "activities_new" : "activities_old";
        return Sim().Dump("memory").toObject()[QLatin1String(table)].toArray();
    }
};

TEST_F(ActivitiesTest, GapsAreRefusedAndNothingIsStored)
{
    TfrmMain& f = SynchronisedWindow();
    const auto before = f.Member().Train_->PWActivities_;
    const std::array<int, 3> gaps[] = {{0, 2, 0}, {0, 0, 3}, {1, 0, 3}};
    for (const auto& g : gaps) {
        Choose(g[0], g[1], g[2]);
        Click("btSyncAct1");
        EXPECT_EQ(LabelText("lbcheckinselact"), Text(517));
        EXPECT_TRUE(Control<QWidget>("lbcheckinselact")->isVisible());
        EXPECT_EQ(f.Member().Train_->PWActivities_, before);
    }
}

TEST_F(ActivitiesTest, AChoiceIsSavedAndLoadedOntoTheOxletAtOnce)
{
    TfrmMain& f = SynchronisedWindow();
    Choose(3, 0, 0); // only activity 1 is accepted
    Click("btSyncAct1");
    ASSERT_TRUE(WaitUntil([&] { return !f.Busy(); }));
    EXPECT_EQ(LabelText("lbcheckinselact"), Text(900));
    EXPECT_EQ(f.Member().Train_->PWActivities_[0], 3);
    EXPECT_EQ(f.Member().Train_->PWActivities_[1], 0);
    EXPECT_EQ(StoredActivities(), (std::array<int, 3>{3, 0, 0}));
    const QJsonArray activities = OxletActivities();
    ASSERT_FALSE(activities.isEmpty());
    EXPECT_EQ(activities[0].toObject()["code"].toInt(), 3);
    Grab(QStringLiteral("tsNewSelAct-loaded-nl"));
    // The message goes away by itself.
    ASSERT_TRUE(WaitUntil([&] { return !Control<QWidget>("lbcheckinselact")->isVisible(); }));
}

TEST_F(ActivitiesTest, AnOxletOutOfRangeAfterTheChoiceGetsAFullSynchronisationLater)
{
    TfrmMain& f = SynchronisedWindow();
    Sim().Command("range out");
    Choose(2, 5, 0);
    Click("btSyncAct1");
    ASSERT_TRUE(WaitUntil([&] { return !f.Busy(); }, 20000));
    EXPECT_EQ(f.Member().Train_->PWActivities_[0], 2);
    EXPECT_EQ(f.Member().Train_->PWActivities_[1], 5);
    EXPECT_EQ(StoredActivities(), (std::array<int, 3>{2, 5, 0}));
    EXPECT_EQ(f.CurrentVisit().Next(), NextAttempt::Synchronise);
    EXPECT_TRUE(f.TimerReconnect.isActive());
    EXPECT_EQ(PageName(), QStringLiteral("tsCheckin"));
    Sim().Command("range in");
    ASSERT_TRUE(WaitForPage("tsTrainStatus", 30000));
    EXPECT_EQ(OxletActivities()[1].toObject()["code"].toInt(), 5);
}

} // namespace
