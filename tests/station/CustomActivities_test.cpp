// Custom activities of a REZ programme from the real window: an Oxlet's trainings and hand
// entries credit each activity's counters by its identifier (or only the week totals when it
// has no counter of its own), the status screen and the deletion list read them back whatever
// filter the activities table was left with, and an identifier an Oxlet cannot hold is refused
// when activities are loaded. Member 1002 (REZ, started Monday 2 November 2026, location 1), on
// the demo day in week 7, whose schedule gives 165 minutes. Location 1's activities in use, in
// list order: 1, 2, 20 (Rowing ergometer), 21, 22, 50 (Ergo - Mix) and, added here, 300.
#include "StationFixture.h"

#include "data/DataModule.h"
#include "model/CardioTraindata.h"
#include "model/MemberSession.h"
#include "widgets/SpinButton.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

using namespace oxlet;
using namespace oxlet::test;

namespace {

constexpr int kMember = 1002;
constexpr int kWeek = 7;

QJsonObject Training(int number, const char* start, int code, int points)
{
    return QJsonObject{{"number", number},
                       {"week", kWeek},
                       {"start", QLatin1String(start)},
                       {"hr_avg", 135},
                       {"hr_max", 160},
                       {"time_below", 200},
                       {"time_in", 1800},
                       {"time_above", 100},
                       {"energy", 300},
                       {"activities", QJsonArray{QJsonObject{{"code", code}, {"points", points}}}}};
}

// The demo receiver with member 1002's Oxlet, holding these trainings of week 7.
std::string ScenarioOf1002(const QJsonArray& trainings)
{
    QJsonObject scenario = QJsonDocument::fromJson(QByteArray::fromStdString(DemoScenario())).object();
    QJsonObject oxlet = scenario["oxlet"].toObject();
    oxlet["serial_number"] = 7300452;
    QJsonObject personal = oxlet["personal"].toObject();
    personal["member_id"] = kMember;
    personal["start_date"] = "2026-11-02";
    oxlet["personal"] = personal;
    oxlet["trainings"] = trainings;
    scenario["oxlet"] = oxlet;
    return QJsonDocument(scenario).toJson().toStdString();
}

class CustomActivitiesTest : public StationWindowTest {
protected:
    void SetUp() override
    {
        StationWindowTest::SetUp();
        RunRootSql("INSERT INTO customactivities (Location, ID, ActName, MachineName, InUse) "
                   "VALUES (1, 300, 'Climbing wall', '', 1)");
    }

    // Member 1002 checked in by number and his status screen shown.
    TfrmMain& Visit(const QJsonArray& trainings = {})
    {
        StartSimulator(ScenarioOf1002(trainings));
        // Messages stay long enough to be seen on a screenshot.
        TfrmMainOptions options = DefaultOptions();
        options.timing = FastStationTiming(0.1);
        TfrmMain& f = OpenWindow(options);
        EXPECT_TRUE(f.LoadMemberByID(kMember));
        f.bInitial_ = false;
        f.btShowTrStatusClick();
        return f;
    }

    // The status screen's per-activity field of the activity, as the member sees it now.
    QString ActivityField(int id, const char* field)
    {
        Form().btShowTrStatusClick();
        TDbTable& t = dm().tPersAct1;
        if (!t.Locate(QStringLiteral("ID"), id)) {
            ADD_FAILURE() << "no status row for activity " << id;
            return {};
        }
        return t.FieldByName(QLatin1String(field)).AsString();
    }
    QString LabelText(const char* name) { return Control<QLabel>(name)->text(); }

    // The programme as stored.
    std::unique_ptr<MemberSession> Stored()
    {
        auto session = std::make_unique<MemberSession>(&dm());
        session->MFPID_ = kMember;
        session->CreateMemberObjects();
        EXPECT_TRUE(session->Train_->ReadFromDB());
        return session;
    }

    // One hand entry of minutes on the activity at this list position, in the current week.
    void EnterByHand(int position, int minutes)
    {
        Form().btMainmenueClick();
        Click("btAddPoints");
        ASSERT_EQ(PageName(), QStringLiteral("tsAddman"));
        Control<QComboBox>("ComboBox1")->setCurrentIndex(position);
        for (int i = 0; i < minutes; ++i)
            Control<TSpinButton>("SpinButton2")->UpButton()->click();
        Click("btEnter");
    }

    // Answers the next yes/no question with yes once it shows.
    void AnswerYes()
    {
        auto* poll = new QTimer(Form().window());
        poll->setInterval(5);
        QObject::connect(poll, &QTimer::timeout, poll, [poll] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QMessageBox*>(w);
                if (!box || box->objectName() != QLatin1String("smoothdialog1") || !box->isVisible())
                    continue;
                if (auto* b = box->findChild<QPushButton*>(QStringLiteral("btYes")))
                    b->click();
                poll->deleteLater();
                return;
            }
        });
        poll->start();
    }
};

TEST_F(CustomActivitiesTest, AnOxletsTrainingsCreditTheWeekAndEachActivityWithACounter)
{
    // Three trainings of this week, one activity each; 50 has no counter of its own.
    const struct {
        int code;
        int points;
        const char* weekUnits; // U7 of the activity's status row
    } cases[] = {{2, 100, " 10.0"}, {20, 60, "  6.0"}, {50, 40, ""}};
    QJsonArray trainings;
    const char* starts[] = {"2026-12-14 08:00:00", "2026-12-14 09:00:00", "2026-12-14 10:00:00"};
    for (std::size_t i = 0; i < std::size(cases); ++i)
        trainings.append(Training(static_cast<int>(i) + 1, starts[i], cases[i].code, cases[i].points));
    StartSimulator(ScenarioOf1002(trainings));
    TfrmMainOptions options = DefaultOptions();
    options.timing = FastStationTiming(0.1);
    TfrmMain& f = OpenWindow(options);
    {
        const auto before = Stored();
        EXPECT_EQ(before->Train_->PWPointsAchieved_[kWeek], 0);
        EXPECT_EQ(before->Train_->ActWeekPoints_[2][kWeek], 0);
        EXPECT_EQ(before->Train_->ActWeekPoints_[20][kWeek], 0);
    }
    Click("btSyncronizeNew");
    ASSERT_TRUE(WaitUntil([&] { return PageName() == QLatin1String("tsTrainStatus") && !f.Busy(); }, 30000));
    EXPECT_EQ(f.Member().MFPID_, kMember);
    EXPECT_EQ(RunRootSql("SELECT COUNT(*) FROM OxletTrainings WHERE ClientID = 1002 AND Week = 7").trimmed(),
              QStringLiteral("3"));

    // All 200 tenths in the Oxlet's week total, against 165 scheduled minutes.
    EXPECT_EQ(f.Member().Train_->PWPointsAchieved_[kWeek], 200);
    EXPECT_EQ(Stored()->Train_->PWPointsAchieved_[kWeek], 200);
    EXPECT_EQ(LabelText("lbVAchieved"), QStringLiteral("20.0 ( 12.1%)"));
    for (const auto& c : cases)
        EXPECT_EQ(ActivityField(c.code, "U7"), QLatin1String(c.weekUnits)) << c.code;
    EXPECT_EQ(ActivityField(50, "Name"), QStringLiteral("Ergo - Mix"));
    EXPECT_TRUE(ActivityField(50, "UTotal").isEmpty());
    EXPECT_EQ(Stored()->Train_->ActWeekPoints_[20][kWeek], 60);
    EXPECT_EQ(Stored()->Train_->PWActWeekPoints_[2][kWeek], 100);
}

TEST_F(CustomActivitiesTest, AHandEntryCreditsTheWeekAndEachActivityWithACounter)
{
    // Thirty minutes each. 300 has no detail record (they hold an identifier in one byte), so
    // it earns nothing; its row keeps 300, never the activity of its low byte (44).
    const struct {
        int id;
        int position; // in the entry page's list
        int units;    // stored and credited, tenths
        const char* weekUnits;
    } cases[] = {{2, 2, 300, " 30.0"}, {20, 3, 330, " 33.0"}, {50, 6, 300, ""}, {300, 7, 0, ""}};
    TfrmMain& f = Visit();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const int32_t weekBefore = Stored()->Train_->CollectedFitUnits_[kWeek];
        EnterByHand(c.position, 30);
        EXPECT_EQ(RunRootSql(QStringLiteral("SELECT CONCAT(Code1, ' ', Units1) FROM OxletTrainings "
                                            "WHERE ClientID = 1002 AND EnterType = 2 AND Code1 = %1")
                                 .arg(c.id))
                      .trimmed(),
                  QStringLiteral("%1 %2").arg(c.id).arg(c.units));
        EXPECT_EQ(Stored()->Train_->CollectedFitUnits_[kWeek] - weekBefore, c.units);
        EXPECT_EQ(ActivityField(c.id, "U7"), QLatin1String(c.weekUnits));
    }
    EXPECT_EQ(f.Member().Train_->CollectedFitUnits_[kWeek], 930);
    // The week's achievement: 930 tenths against 165 minutes.
    f.btShowTrStatusClick();
    EXPECT_EQ(LabelText("lbVAchieved"), QStringLiteral("93.0 ( 56.4%)"));
}

TEST_F(CustomActivitiesTest, DeletingAHandEntryTakesBackWhatItCreditedWhateverFilterTheActivitiesWereLeftWith)
{
    TfrmMain& f = Visit();
    const TCardioTraindata::ActivityWeekInts activitiesBefore = f.Member().Train_->ActWeekPoints_;
    const int32_t weekBefore = f.Member().Train_->CollectedFitUnits_[kWeek];
    EnterByHand(3, 40); // Rowing ergometer (20): 44 points
    EnterByHand(6, 20); // Ergo - Mix (50): 20 points
    ASSERT_EQ(f.Member().Train_->CollectedFitUnits_[kWeek], weekBefore + 640);

    // The activities table as a visit at location 2 leaves it.
    dm().tCustAct.SetFilter(QStringLiteral("InUse=1 AND Location = 2"));
    dm().tCustAct.SetFiltered(true);
    dm().tCustAct.First();

    f.btMainmenueClick();
    Click("btDelPoints");
    auto* grid = Control<QTableView>("DBGridTrain");
    ASSERT_EQ(grid->model()->rowCount(), 2);
    EXPECT_EQ(grid->model()->index(0, 2).data().toString(), QStringLiteral("Rowing ergometer"));
    EXPECT_EQ(grid->model()->index(1, 2).data().toString(), QStringLiteral("Ergo - Mix"));
    for (int left = 2; left > 0; --left) {
        grid->setCurrentIndex(grid->model()->index(0, 0));
        AnswerYes();
        Click("btDelPoints1");
        ASSERT_TRUE(WaitUntil([&] { return grid->model()->rowCount() == left - 1; }));
    }

    EXPECT_EQ(f.Member().Train_->CollectedFitUnits_[kWeek], weekBefore);
    EXPECT_EQ(f.Member().Train_->ActWeekPoints_, activitiesBefore);
    EXPECT_EQ(Stored()->Train_->CollectedFitUnits_[kWeek], weekBefore);
    EXPECT_EQ(Stored()->Train_->ActWeekPoints_, activitiesBefore);
    EXPECT_TRUE(ActivityField(20, "U7").isEmpty());
}

TEST_F(CustomActivitiesTest, AnIdentifierTheOxletCannotHoldIsRefusedWhenActivitiesAreLoaded)
{
    const struct {
        int position; // in the activity lists
        bool loaded;
        int stored; // the first activity afterwards
    } cases[] = {{7, false, 20}, {6, true, 50}, {3, true, 20}};
    TfrmMain& f = Visit();
    ASSERT_EQ(f.Member().Train_->PWActivities_[0], 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        f.btMainmenueClick();
        Click("btTrainActNew");
        ASSERT_EQ(PageName(), QStringLiteral("tsNewSelAct"));
        Control<QComboBox>("cbact1")->setCurrentIndex(c.position);
        const QJsonValue oxletBefore = Sim().Dump("memory");
        Click("btSyncAct1");
        ASSERT_TRUE(WaitUntil([&] { return !f.Busy(); }, 20000));
        EXPECT_EQ(f.Member().Train_->PWActivities_[0], c.stored);
        EXPECT_EQ(Stored()->Train_->PWActivities_[0], c.stored);
        if (c.loaded) {
            EXPECT_EQ(LabelText("lbcheckinselact"), Text(900));
        } else {
            EXPECT_EQ(LabelText("lbcheckinselact"), Text(1732));
            EXPECT_TRUE(Control<QWidget>("lbcheckinselact")->isVisible());
            Grab(QStringLiteral("tsNewSelAct-activity-not-for-oxlet-nl"));
            EXPECT_EQ(Sim().Dump("memory"), oxletBefore);
        }
    }
}

} // namespace
