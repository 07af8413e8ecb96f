// The line on the status screen saying what the synchronisation did, from the real window: the
// demo Oxlet (7300451, member 1001, twelve trainings of 16 Nov to 12 Dec) on tarnwave-sim, the real
// receiver library, the private MariaDB server. The station speaks Dutch.
#include "StationFixture.h"

#include "data/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

using namespace oxlet;
using namespace oxlet::test;

namespace {

struct SummaryCase {
    const char* name;
    const char* start;     // the programme's new start day (empty: the demo's, which the Oxlet holds)
    int oxletTrainings;    // of the demo's twelve, the first n on the Oxlet
    bool markedForRewrite; // the programme waits to be written to the Oxlet
    int synchronisations;  // the line after the last
    const char* line;      // empty: no line
};

void PrintTo(const SummaryCase& c, std::ostream* os)
{
    *os << c.name;
}

class SynchronisationSummaryTest : public StationWindowTest, public testing::WithParamInterface<SummaryCase> {
protected:
    bool WaitForStatus()
    {
        return WaitUntil([&] { return PageName() == QLatin1String("tsTrainStatus") && !Form().Busy(); }, 20000);
    }
    void PutDemoTrainings(int count)
    {
        const QJsonObject demo = QJsonDocument::fromJson(QByteArray::fromStdString(DemoScenario())).object();
        QJsonArray trainings = demo["oxlet"].toObject()["trainings"].toArray();
        while (trainings.size() > count)
            trainings.removeLast();
        Sim().Command("trainings " + QJsonDocument(trainings).toJson(QJsonDocument::Compact).toStdString());
    }
};

TEST_P(SynchronisationSummaryTest, TheStatusScreenSaysInOneLineWhatTheSynchronisationDid)
{
    const SummaryCase& c = GetParam();
    if (*c.start)
        RunRootSql(QStringLiteral("UPDATE CardioTrainings SET TrainBegDate = '%1' WHERE ClientID = 1001")
                       .arg(QLatin1String(c.start)));
    if (c.markedForRewrite)
        RunRootSql("UPDATE CardioTrainings SET IniitHardware = '1' WHERE ClientID = 1001");
    StartSimulator();
    OpenWindow();
    for (int i = 0; i < c.synchronisations; ++i) {
        if (i > 0)
            Click("btLogoff3");
        PutDemoTrainings(c.oxletTrainings);
        Click("btSyncronizeNew");
        ASSERT_TRUE(WaitForStatus());
    }
    auto* line = Control<QLabel>("lbSyncSummary");
    EXPECT_EQ(line->text(), QString::fromUtf8(c.line));
    EXPECT_EQ(line->isVisible(), *c.line != '\0');
    if (*c.line) {
        // One line fits the room beside the week's values.
        EXPECT_LE(line->heightForWidth(line->width()), line->height());
        Grab(QStringLiteral("tsTrainStatus-summary-%1-nl").arg(QLatin1String(c.name)));
    }
    // The member picks another language: the line says it again in his.
    if (QLatin1String(c.name) == QLatin1String("new-trainings-written")) {
        const QString language = WorkLanguage;
        WorkLanguage = QStringLiteral("English");
        Form().SelectLanguageItem();
        Form().SetCaptions();
        EXPECT_EQ(line->text(),
                  QStringLiteral("12 new trainings, 79.0 points. Your programme was written to your Oxlet."));
        Grab(QStringLiteral("tsTrainStatus-summary-%1-en").arg(QLatin1String(c.name)));
        WorkLanguage = language;
        Form().SelectLanguageItem();
        Form().SetCaptions();
    }

    // The member leaves: nothing of his visit stays for the next one.
    Click("btLogoff3");
    EXPECT_TRUE(line->text().isEmpty());
    EXPECT_FALSE(line->isVisible());
}

// The demo programme started on 19 Oct; a start on 30 Nov credits 30 Nov-5 Dec to its week 1
// (40.0 points) and 8-12 Dec to week 2 (39.0); a start on 13 Dec credits none of them. A changed
// start means the Oxlet holds another programme: it is written.
const SummaryCase kCases[] = {
    {"new-trainings-written", "2026-11-30 09:30:00", 12, false, 1,
     "12 nieuwe trainingen, 79.0 punten. Je programma is op je Oxlet gezet."},
    {"one-training-written", "2026-12-13 09:30:00", 1, false, 1,
     "1 nieuwe training, 0.0 punten. Je programma is op je Oxlet gezet."},
    {"none-new", "", 12, false, 2, "Geen nieuwe trainingen."},
    {"empty-oxlet-written", "", 0, true, 1, "Geen nieuwe trainingen. Je programma is op je Oxlet gezet."},
};

INSTANTIATE_TEST_SUITE_P(Cases, SynchronisationSummaryTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SummaryCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == '-')
                                     ch = '_';
                             return name;
                         });

class SynchronisationRetrySummaryTest : public StationWindowTest {};

// The first attempt stores and credits the trainings, erases them and loses the Oxlet while the
// programme is written; the retry finds nothing new and writes the programme. The line tells
// what both did, not the retry's "nothing new" alone.
TEST_F(SynchronisationRetrySummaryTest, ARetryAddsToWhatTheFirstAttemptStored)
{
    RunRootSql("UPDATE CardioTrainings SET TrainBegDate = '2026-11-30 09:30:00' WHERE ClientID = 1001");
    StartSimulator();
    TfrmMainOptions options = DefaultOptions();
    options.timing = FastStationTiming(0.1);
    TfrmMain& f = OpenWindow(options);
    Sim().Command("leave-range-after-blocks 1");
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitUntil([&] { return f.CurrentVisit().FailedAttempts() == 1 && !f.Busy(); }, 20000));
    EXPECT_EQ(f.LastSync().stored, 12);
    EXPECT_FALSE(f.LastSync().rewritten);
    Sim().Command("range in");
    ASSERT_TRUE(WaitUntil([&] { return f.LastSync().rewritten && !f.Busy(); }, 20000));
    EXPECT_EQ(f.LastSync().stored, 0);
    EXPECT_EQ(Control<QLabel>("lbSyncSummary")->text(),
              QStringLiteral("12 nieuwe trainingen, 79.0 punten. Je programma is op je Oxlet gezet."));
}

} // namespace
