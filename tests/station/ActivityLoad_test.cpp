// What the station writes onto an Oxlet for a checked-in member, on the real window: member
// 1001 synchronised with her Oxlet 7300451 on tarnwave-sim, with Oxlet 7300452 of member 1002
// in range as well. Only the member's own Oxlet gets her programme, and a choice of activities
// that could not be saved goes onto no Oxlet.
#include "StationFixture.h"

#include "data/DataModule.h"
#include "model/CardioTraindata.h"
#include "model/MemberSession.h"

#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace oxlet;
using namespace oxlet::test;

namespace {

constexpr int kBlockWrite = 29; // receiver command: block write to the linked Oxlet

// The demo scenario with member 1002's Oxlet in range too (listed second, so a search links it
// only while the demo Oxlet is away).
std::string ScenarioWithSecondOxlet()
{
    QJsonObject scenario = QJsonDocument::fromJson(QByteArray::fromStdString(DemoScenario())).object();
    QJsonObject second{
        {"serial_number", 7300452},
        {"in_range", true},
        {"personal", QJsonObject{{"member_id", 1002}, {"start_date", "2026-10-26"}, {"birth_date", "1979-06-02"}}},
    };
    scenario["more_oxlets"] = QJsonArray{second};
    return QJsonDocument(scenario).toJson().toStdString();
}

// A loopback port nobody listens on: a database that is gone.
int DeadPort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    EXPECT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    EXPECT_EQ(::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len), 0);
    ::close(s);
    return ntohs(a.sin_port);
}

class ActivityLoadTest : public StationWindowTest {
protected:
    // Member 1001 synchronised with her Oxlet and on the activities page.
    TfrmMain& OnActivitiesPage()
    {
        StartSimulator(ScenarioWithSecondOxlet());
        TfrmMainOptions options = DefaultOptions();
        options.timing = FastStationTiming(0.1);
        TfrmMain& f = OpenWindow(options);
        Click("btSyncronizeNew");
        EXPECT_TRUE(WaitUntil([&] { return PageName() == QLatin1String("tsTrainStatus") && !f.Busy(); }, 30000));
        EXPECT_EQ(f.Member().MFPID_, 1001);
        EXPECT_EQ(f.Tavo().SN(), 7300451);
        Click("btTrainActNew");
        EXPECT_EQ(PageName(), QStringLiteral("tsNewSelAct"));
        return f;
    }
    QString Memory(const char* serial)
    {
        return QString::fromStdString(Sim().Command(std::string("dump memory ") + serial + " hex"));
    }
    // A member's current programme row as stored: its counters and activities, its rewrite mark.
    static QString StoredProgramme(int member)
    {
        return RunRootSql(QStringLiteral("SELECT HEX(FITUnits), IFNULL(IniitHardware, '') FROM CardioTrainings "
                                         "WHERE ClientID = %1 ORDER BY SessionID DESC LIMIT 1")
                              .arg(member))
            .trimmed();
    }
    static QString RewriteMark(int member) { return StoredProgramme(member).section(QLatin1Char('\t'), 1); }
    // The activities of a member's programme as the database holds them.
    std::array<int, 3> StoredActivities(int member)
    {
        MemberSession stored(&dm());
        stored.MFPID_ = member;
        stored.CreateMemberObjects();
        EXPECT_TRUE(stored.Train_->ReadFromDB());
        return {stored.Train_->PWActivities_[0], stored.Train_->PWActivities_[1], stored.Train_->PWActivities_[2]};
    }
    QString LabelText(const char* name) { return Control<QLabel>(name)->text(); }
};

TEST_F(ActivityLoadTest, AnotherMembersOxletGetsNothingAndTheMemberIsTold)
{
    TfrmMain& f = OnActivitiesPage();
    const QString ownBefore = Memory("7300451");
    const QString otherBefore = Memory("7300452");
    const int writesBefore = Sim().FramesFromStation(kBlockWrite);
    // Her Oxlet is put away; the next search finds only member 1002's.
    Sim().Command("range out 7300451");
    Choose(3, 0, 0);
    Click("btSyncAct1");
    ASSERT_TRUE(WaitUntil([&] { return !f.Busy(); }, 30000));

    EXPECT_EQ(f.Tavo().SN(), 7300452); // the link the station refused to write to
    EXPECT_EQ(LabelText("lbcheckinselact"), Text(1731));
    EXPECT_EQ(Sim().FramesFromStation(kBlockWrite), writesBefore);
    EXPECT_EQ(Memory("7300451"), ownBefore);
    EXPECT_EQ(Memory("7300452"), otherBefore);
    // The choice is kept and marked for her own Oxlet's next synchronisation.
    EXPECT_EQ(StoredActivities(1001), (std::array<int, 3>{3, 0, 0}));
    EXPECT_EQ(RewriteMark(1001).left(1), QStringLiteral("1"));
    Grab(QStringLiteral("tsNewSelAct-not-your-oxlet-nl"));
}

TEST_F(ActivityLoadTest, ARewriteAfterACheckInByNumberSkipsAnOxletThatIsNotTheMembers)
{
    TfrmMain& f = OnActivitiesPage();
    // Member 1002's programme waits for a rewrite; member 1001's Oxlet is still linked.
    RunRootSql("UPDATE CardioTrainings SET IniitHardware = '1' WHERE ClientID = 1002");
    const QString ownBefore = Memory("7300451");
    const int writesBefore = Sim().FramesFromStation(kBlockWrite);
    ASSERT_EQ(Sim().Status()["oxlet"].toObject()["linked_channel"].toInt(), 0);
    ASSERT_EQ(f.Tavo().LinkStatus(), ChannelStatus::Linked);
    f.AskMemberNumber = [] { return std::optional<QString>(QStringLiteral("1002")); };
    f.Button2Click();
    ASSERT_TRUE(WaitUntil([&] { return !f.Busy(); }, 30000));

    EXPECT_EQ(f.Member().MFPID_, 1002);
    EXPECT_EQ(f.Tavo().SN(), 7300451);
    EXPECT_EQ(Sim().FramesFromStation(kBlockWrite), writesBefore);
    EXPECT_EQ(Memory("7300451"), ownBefore);
    EXPECT_TRUE(f.Member().Train_->ToRewrite(1)); // still waiting for member 1002's own Oxlet
    EXPECT_EQ(RewriteMark(1002), QStringLiteral("1"));
}

TEST_F(ActivityLoadTest, AChoiceThatCannotBeSavedIsShownAsAFailureAndWrittenNowhere)
{
    TfrmMain& f = OnActivitiesPage();
    const auto activitiesBefore = f.Member().Train_->PWActivities_;
    const QString storedBefore = StoredProgramme(1001);
    const QString ownBefore = Memory("7300451");
    const int writesBefore = Sim().FramesFromStation(kBlockWrite);
    Choose(5, 2, 0);
    // The database goes away before the save.
    dm().cnctZVB.Disconnect();
    dm().cnctZVB.SetServer(QStringLiteral("127.0.0.1"));
    dm().cnctZVB.SetPort(DeadPort());
    Click("btSyncAct1");
    ASSERT_TRUE(WaitUntil([&] { return !f.Busy(); }, 30000));

    EXPECT_EQ(LabelText("lbcheckinselact"), Text(1730));
    EXPECT_EQ(Sim().FramesFromStation(kBlockWrite), writesBefore);
    EXPECT_EQ(Memory("7300451"), ownBefore);
    EXPECT_EQ(f.Member().Train_->PWActivities_, activitiesBefore);
    EXPECT_NE(f.CurrentVisit().Next(), NextAttempt::LoadActivities); // no later load of the unsaved choice either
    EXPECT_EQ(StoredProgramme(1001), storedBefore);
    Grab(QStringLiteral("tsNewSelAct-not-saved-nl"));
}

} // namespace
