// Why a synchronisation failed, told to the member in words with what to do, one case per cause:
// the demo Oxlet (7300451, member 1001 Eva de Boer) on tarnwave-sim, the real receiver library,
// and the private server reached through a door the test can shut.
#include "DoorWindowTest.h"

#include "data/DataModule.h"
#include "data/Settings.h"
#include "data/TextFormat.h"
#include "support/ServerDoor.h"
#include "visit/Visit.h"

#include <QLabel>
#include <QStackedWidget>

#include <functional>
#include <memory>

using namespace oxlet;
using namespace oxlet::test;

namespace {

struct CauseCase {
    const char* name;
    // Prepares the cause: the server's rows, the simulator's Oxlet or the door.
    std::function<void(SimulatedOxlet& sim, ServerDoor& door, TfrmMain& window)> arrange;
    SyncFailure cause;
    bool attempt;             // whether an attempt runs (no server or receiver at the press: none)
    const char* page;         // where the member reads it
    std::vector<int> message; // LbCheckin (lbDetect on the receiver page), texts joined
    std::vector<int> lines;   // lbInstr1.. in order; the rest empty
};

// The case's name in the test's listing.
void PrintTo(const CauseCase& c, std::ostream* os)
{
    *os << c.name;
}

void Sql(const char* sql)
{
    RunRootSql(QString::fromLatin1(sql));
}

const CauseCase kCases[] = {
    {"NoServerAtThePress",
     [](SimulatedOxlet&, ServerDoor& door, TfrmMain&) { door.Shut(); },
     SyncFailure::NoServer,
     false,
     "tsCheckin",
     {1740},
     {1742, 1743, 869}},
    {"ServerGoneOnceTheOxletAnswered",
     [](SimulatedOxlet&, ServerDoor& door, TfrmMain& window) {
         QObject::connect(&window.CurrentVisit(), &Visit::OxletLinked, &window, [&door] { door.Shut(); });
     },
     SyncFailure::NoServer,
     true,
     "tsCheckin",
     {1740},
     {1742, 870, 869}},
    {"TrainingsRefusedByTheDatabase",
     [](SimulatedOxlet&, ServerDoor&, TfrmMain&) { Sql("RENAME TABLE OxletTrainings TO OxletTrainingsAway"); },
     SyncFailure::NotStored,
     true,
     "tsCheckin",
     {1748},
     {1742, 870, 869}},
    {"NoReceiver",
     [](SimulatedOxlet& sim, ServerDoor&, TfrmMain&) {
         sim.Command("clear-frames");
         sim.Command("unplug");
     },
     SyncFailure::NoReceiver,
     false,
     "tsSetCom",
     {862},
     {}},
    {"OxletNotAnswering",
     [](SimulatedOxlet& sim, ServerDoor&, TfrmMain&) { sim.Command("range out"); },
     SyncFailure::OxletNotAnswering,
     true,
     "tsCheckin",
     {865, 870},
     {866, 867, 868, 869}},
    {"OxletNotKnown",
     [](SimulatedOxlet&, ServerDoor&, TfrmMain&) { Sql("DELETE FROM gadgets WHERE SerialNr = 7300451"); },
     SyncFailure::OxletNotKnown,
     true,
     "tsCheckin",
     {863},
     {}},
    {"OxletOfAnotherMember",
     [](SimulatedOxlet&, ServerDoor&, TfrmMain&) {
         Sql("UPDATE gadgets SET ClientID = 1002, LinkType = 0 WHERE SerialNr = 7300451");
     },
     SyncFailure::NotYourOxlet,
     true,
     "tsCheckin",
     {1744},
     {1745, 883}},
    {"NoProgramme",
     [](SimulatedOxlet&, ServerDoor&, TfrmMain&) { Sql("DELETE FROM CardioTrainings WHERE ClientID = 1001"); },
     SyncFailure::NoProgramme,
     true,
     "tsCheckin",
     {871},
     {}},
    {"ProgrammeWithoutStartDate",
     [](SimulatedOxlet&, ServerDoor&, TfrmMain&) {
         Sql("UPDATE CardioTrainings SET TrainBegDate = NULL WHERE ClientID = 1001");
     },
     SyncFailure::NoStartDate,
     true,
     "tsCheckin",
     {1746},
     {1747, 1742}},
};

class FailureCausesTest : public DoorWindowTest,
                          public ::testing::WithParamInterface<std::tuple<CauseCase, const char*>> {
protected:
    void SetUp() override
    {
        DoorWindowTest::SetUp();
        SetUpDoor(Language());
    }
    const CauseCase& Case() const { return std::get<0>(GetParam()); }
    QString Language() const { return QString::fromLatin1(std::get<1>(GetParam())); }
    QString T(int id) const
    {
        QString text = Text(id, Language());
        // The check-in's messages name the member.
        return text.contains(QStringLiteral("%s")) ? FormatText(text, QStringLiteral("Eva de Boer")) : text;
    }
    QString LabelText(const char* name) { return Control<QLabel>(name)->text(); }
};

TEST_P(FailureCausesTest, TheMemberReadsTheCauseAndWhatToDo)
{
    const CauseCase& c = Case();
    StartSimulator();
    TfrmMainOptions options = DefaultOptions();
    options.timing = FastStationTiming(0.1); // the restart delay stays well above a retry
    TfrmMain& f = OpenWindow(options);
    // What the page shows is taken when the attempt has ended, before any retry or idle.
    QString page;
    QString message;
    QStringList lines;
    bool noOxletPicture = false;
    const auto read = [&] {
        if (!page.isEmpty())
            return;
        page = PageName();
        message = LabelText(page == QLatin1String("tsSetCom") ? "lbDetect" : "LbCheckin");
        for (const char* line : {"lbInstr1", "lbInstr2", "lbInstr3", "lbInstr4", "lbInstr5", "lbInstr6"})
            lines << LabelText(line);
        noOxletPicture = Control<QWidget>("imNoOxlet")->isVisible();
        // The pages these texts newly appear on (the other two look as before).
        if (c.cause != SyncFailure::NoReceiver && c.cause != SyncFailure::OxletNotAnswering)
            Grab(QStringLiteral("tsCheckin-cause-%1-%2")
                     .arg(QLatin1String(c.name), QLatin1String(Language() == QLatin1String("English") ? "en" : "nl")));
    };
    // After an attempt, as soon as the window has shown its end.
    QObject::connect(&f.CurrentVisit(), &Visit::Finished, &f,
                     [&](const TSyncReport&) { QTimer::singleShot(0, &f, read); });
    c.arrange(Sim(), *door_, f);
    Click("btSyncronizeNew");
    if (!c.attempt)
        read();
    ASSERT_TRUE(WaitUntil([&] { return !page.isEmpty() && !f.Busy(); }, 30000));

    EXPECT_EQ(f.LastSync().cause, c.cause);
    EXPECT_EQ(page, QLatin1String(c.page));
    QString expectedMessage;
    for (int id : c.message)
        expectedMessage += T(id);
    EXPECT_EQ(message, expectedMessage);
    if (c.page == std::string("tsCheckin")) {
        QStringList expectedLines;
        for (int id : c.lines)
            expectedLines << T(id);
        while (expectedLines.size() < 6)
            expectedLines << QString();
        EXPECT_EQ(lines, expectedLines);
        // The picture of a missing Oxlet only when the Oxlet was what failed.
        EXPECT_EQ(noOxletPicture, c.cause == SyncFailure::OxletNotAnswering);
    }
}

INSTANTIATE_TEST_SUITE_P(Causes, FailureCausesTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Values("Dutch", "English")),
                         [](const ::testing::TestParamInfo<std::tuple<CauseCase, const char*>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
                         });

} // namespace
