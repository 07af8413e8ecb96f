// The connecting page's progress bar through a synchronisation from the real window: the demo
// Oxlet (7300451, member 1001, twelve trainings) on tarnwave-sim, the real receiver library, the
// private MariaDB server. The bar starts empty with each phase, never goes back within one, and
// is full when the phase is done.
#include "StationFixture.h"

#include "data/Settings.h"
#include "visit/Visit.h"

#include <QJsonArray>
#include <QLabel>
#include <QProgressBar>
#include <QStackedWidget>

#include <optional>
#include <vector>

using namespace oxlet;
using namespace oxlet::test;

namespace {

// One look at the bar: when a phase began (start) or when its value changed.
struct BarState {
    VisitPhase phase;
    bool start;
    bool textShown; // the phase has a text (the first, empty one only clears the page)
    int value;
    int maximum;
};

// A phase as the bar went through it.
struct PhaseRun {
    VisitPhase phase;
    std::vector<BarState> states;
};

class ConnectingScreenTest : public StationWindowTest {
protected:
    TfrmMain& Open()
    {
        TfrmMainOptions options = DefaultOptions();
        options.timing = FastStationTiming(0.1);
        TfrmMain& f = OpenWindow(options);
        bar_ = Control<QProgressBar>("pbProgress");
        // Connected after the window's own slots: the bar has taken the news already.
        QObject::connect(&f.CurrentVisit(), &Visit::Progress, &f, [this, &f](VisitPhase phase, const QString& text) {
            states_.push_back({phase, true, !text.isEmpty(), bar_->value(), bar_->maximum()});
            if (grabAt_ && phase == *grabAt_ && f.PC->currentWidget()->objectName() == QLatin1String("tsConnecting")) {
                grabAt_.reset();
                pendingGrab_ = true;
            }
        });
        QObject::connect(bar_, &QProgressBar::valueChanged, &f, [this, &f](int value) {
            states_.push_back({f.Connecting().Phase(), false, true, value, bar_->maximum()});
            // The first step of the awaited phase, as the member sees it.
            if (pendingGrab_ && value > 0) {
                pendingGrab_ = false;
                Grab(grabName_);
            }
        });
        return f;
    }
    bool WaitForPage(const char* name, int timeoutMs = 20000)
    {
        return WaitUntil([&] { return PageName() == QLatin1String(name) && !Form().Busy(); }, timeoutMs);
    }

    // The recorded states cut into the phases, each from its start.
    std::vector<PhaseRun> Runs() const
    {
        std::vector<PhaseRun> runs;
        for (std::size_t i = 0; i < states_.size(); ++i) {
            const BarState& s = states_[i];
            // The window's slot empties the bar before this test hears of the new phase.
            if (!s.start && s.value == 0 && i + 1 < states_.size() && states_[i + 1].start)
                continue;
            if (s.start)
                runs.push_back({s.phase, {}});
            if (!runs.empty())
                runs.back().states.push_back(s);
        }
        return runs;
    }

    // Every phase with a text starts empty, never goes back and ends full; maxima as expected.
    void ExpectPhases(const std::vector<std::pair<VisitPhase, int>>& expected)
    {
        std::vector<PhaseRun> runs = Runs();
        // The button's first phase only clears the page: no text, no bar.
        ASSERT_FALSE(runs.empty());
        EXPECT_FALSE(runs.front().states.front().textShown);
        EXPECT_TRUE(bar_->isVisible() || PageName() != QLatin1String("tsConnecting"));
        runs.erase(runs.begin());
        std::string phases;
        for (const PhaseRun& run : runs)
            phases += std::to_string(static_cast<int>(run.phase)) + " ";
        ASSERT_EQ(runs.size(), expected.size()) << phases;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "phase " << i << " (" << static_cast<int>(expected[i].first) << ")");
            const PhaseRun& run = runs[i];
            EXPECT_EQ(run.phase, expected[i].first);
            ASSERT_FALSE(run.states.empty());
            EXPECT_TRUE(run.states.front().textShown);
            EXPECT_EQ(run.states.front().value, 0);
            for (std::size_t k = 1; k < run.states.size(); ++k) {
                const BarState& before = run.states[k - 1];
                const BarState& now = run.states[k];
                EXPECT_EQ(now.phase, run.phase);
                // value/maximum never smaller than before
                EXPECT_GE(static_cast<long long>(now.value) * before.maximum,
                          static_cast<long long>(before.value) * now.maximum)
                    << "step " << k << ": " << now.value << "/" << now.maximum << " after " << before.value << "/"
                    << before.maximum;
            }
            const BarState& last = run.states.back();
            EXPECT_EQ(last.maximum, expected[i].second);
            EXPECT_EQ(last.value, last.maximum) << "the phase did not end full";
        }
    }

    QProgressBar* bar_ = nullptr;
    std::vector<BarState> states_;
    std::optional<VisitPhase> grabAt_;
    bool pendingGrab_ = false;
    QString grabName_;
};

TEST_F(ConnectingScreenTest, TheBarFillsForTheLinkTheMemberAndEachTrainingRead)
{
    StartSimulator();
    Open();
    grabAt_ = VisitPhase::Reading;
    grabName_ = QStringLiteral("tsConnecting-progress-nl");
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitForPage("tsTrainStatus"));
    // Link: search, clock, version, personal data; the member's data; twelve trainings.
    ExpectPhases({{VisitPhase::Searching, 4}, {VisitPhase::LoadingMember, 1}, {VisitPhase::Reading, 12}});
    // The download counted one training at a time at least once on its way.
    int readingSteps = 0;
    for (const BarState& s : states_)
        readingSteps += !s.start && s.phase == VisitPhase::Reading && s.value > 0 ? 1 : 0;
    EXPECT_GE(readingSteps, 2);
}

TEST_F(ConnectingScreenTest, AnOxletOfAnotherProgrammeShowsTheWriteBlockByBlockAndTheErase)
{
    // The programme starts after every training on the Oxlet: the trainings are read and stored,
    // the Oxlet erased, then the programme written (three blocks, each read back); the erase after
    // the rewrite finds nothing left to erase.
    RunRootSql("UPDATE CardioTrainings SET TrainBegDate = '2026-12-13 09:30:00' WHERE ClientID = 1001");
    StartSimulator();
    TfrmMain& f = Open();
    const QString language = WorkLanguage;
    WorkLanguage = QStringLiteral("English");
    f.SelectLanguageItem();
    f.SetCaptions();
    grabAt_ = VisitPhase::Writing;
    grabName_ = QStringLiteral("tsConnecting-writing-en");
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitForPage("tsTrainStatus"));
    ExpectPhases({{VisitPhase::Searching, 4},
                  {VisitPhase::LoadingMember, 1},
                  {VisitPhase::Reading, 12},
                  {VisitPhase::Erasing, 1},
                  {VisitPhase::Writing, 6}});
    EXPECT_EQ(Sim().Dump("trainings").toArray().size(), 0);
    WorkLanguage = language;
}

TEST_F(ConnectingScreenTest, WithNoOxletInRangeTheSearchBarStaysAtItsStart)
{
    StartSimulator();
    Open();
    Sim().Command("range out");
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitUntil([&] { return PageName() == QLatin1String("tsCheckin") && !Form().Busy(); }));
    std::vector<PhaseRun> runs = Runs();
    ASSERT_GE(runs.size(), 2u);
    for (std::size_t i = 1; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].phase, VisitPhase::Searching);
        for (const BarState& s : runs[i].states)
            EXPECT_EQ(s.value, 0);
    }
}

// News that comes late or counts anew never takes the bar back; news of another phase than the
// running one is not shown; a phase with nothing to do is complete.
TEST(ConnectingScreenBarTest, StepsNeverGoBackWithinAPhase)
{
    EnsureWidgetApp();
    QStackedWidget pc;
    ConnectingScreen screen(&pc);
    QProgressBar* bar = screen.Controls().pbProgress;
    struct Step {
        VisitPhase phase;
        int done, total;
        int value, maximum; // the bar afterwards
    };
    screen.ShowPhase(VisitPhase::Reading, QStringLiteral("reading"));
    const Step steps[] = {
        {VisitPhase::Reading, 3, 12, 3, 12},  {VisitPhase::Reading, 2, 12, 3, 12},   // late news
        {VisitPhase::Reading, 3, 13, 3, 12},  {VisitPhase::Reading, 7, 13, 7, 13},   // announced anew
        {VisitPhase::Searching, 0, 4, 7, 13}, {VisitPhase::Reading, 20, 13, 13, 13}, // beyond: full
        {VisitPhase::Reading, 0, 13, 13, 13},
    };
    for (const Step& s : steps) {
        screen.ShowSteps(s.phase, s.done, s.total);
        EXPECT_EQ(bar->value(), s.value) << s.done << "/" << s.total;
        EXPECT_EQ(bar->maximum(), s.maximum) << s.done << "/" << s.total;
    }
    // A new phase starts empty; one with nothing to do is full at once.
    screen.ShowPhase(VisitPhase::Erasing, QStringLiteral("erasing"));
    EXPECT_EQ(bar->value(), 0);
    EXPECT_FALSE(bar->isHidden());
    screen.ShowSteps(VisitPhase::Erasing, 0, 0);
    EXPECT_EQ(bar->value(), bar->maximum());
    // The button's first phase has no text: no bar either.
    screen.ShowPhase(VisitPhase::Searching, QString());
    EXPECT_TRUE(bar->isHidden());
}

} // namespace
