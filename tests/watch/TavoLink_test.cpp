// The engine against the real receiver library and the simulated receiver and Oxlet: receiver
// set-up, search and link, clock, version and personal information, and the time limits.
#include "TavoHarness.h"

#include "data/StationLog.h"

#include <QElapsedTimer>
#include <functional>
#include <QFile>

#include <gtest/gtest.h>

using namespace oxlet;
using namespace oxlet::test;

namespace {

const char* const kNewOxlet = R"({
  "oxlet": {
    "serial_number": 7300451,
    "hardware_version": "3.1", "software_version": "2.9",
    "personal": {"online_id": 0, "member_id": 1001, "birth_date": "1984-03-15", "weight": 64,
                 "factor": 321, "iant_hr": 158, "fitness": 42, "start_date": "2014-01-06",
                 "test_date": "2013-12-20", "belt_id": 4711}
  }
})";

const char* const kOldOxlet = R"({
  "oxlet": {
    "serial_number": 7300452,
    "hardware_version": "3.0", "software_version": "2.8",
    "personal": {"online_id": 77, "member_id": 1002, "birth_date": "1979-11-02", "weight": 81,
                 "start_date": "2014-02-03", "test_date": "2014-01-15", "belt_id": 4711}
  }
})";

TDateTime StationTime()
{
    return TDateTime::FromDateTime(2014, 3, 7, 14, 5, 9);
}

// While it lives, the receiver registry lists no receiver.
class NoReceiverListed {
public:
    NoReceiverListed()
    {
        EnsureQtApp();
        const QString reg = dir_.path() + QStringLiteral("/empty.reg");
        QFile file(reg);
        if (!file.open(QIODevice::WriteOnly))
            ADD_FAILURE() << "cannot write " << reg.toStdString();
        file.write("Windows Registry Editor Version 5.00\r\n");
        file.close();
        ::setenv("RTX_REGISTRY_FILE", reg.toLocal8Bit().constData(), 1);
    }
    ~NoReceiverListed() { ::unsetenv("RTX_REGISTRY_FILE"); }

private:
    QTemporaryDir dir_;
};

} // namespace

TEST(TavoLink, ConnectsNewOxletSetsItsClockAndReadsTheNewLayouts)
{
    SimulatedOxlet oxlet(kNewOxlet);
    TfrmTavo tavo;
    tavo.SetTiming(FastTiming());
    tavo.Clock = StationTime;

    ASSERT_TRUE(tavo.InitReceiver());
    EXPECT_TRUE(tavo.Ready());
    EXPECT_EQ(tavo.FoundDevices(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(tavo.USBDeviceInfo().PortName).toStdString(), oxlet.LinkPath());
    EXPECT_GT(tavo.Channels(), 0);

    ASSERT_TRUE(tavo.ConnectTOOxlet());
    EXPECT_TRUE(tavo.FoundOnce());
    EXPECT_EQ(tavo.LinkStatus(), ChannelStatus::Linked);
    EXPECT_EQ(tavo.SN(), 7300451);
    EXPECT_EQ(tavo.MFPID(), 1001);
    EXPECT_EQ(tavo.HardwareVersion(), (std::array<uint8_t, 2>{3, 1}));
    EXPECT_EQ(tavo.SoftwareVersion(), (std::array<uint8_t, 2>{2, 9}));
    EXPECT_TRUE(tavo.NewVersion());

    // The 32-byte record came: the belt id lies beyond the old 24 bytes.
    EXPECT_EQ(tavo.BeltID(), 4711);
    EXPECT_EQ(tavo.PersonalInfoNew().dwMFP_ID, 1001u);
    EXPECT_EQ(tavo.PersonalInfo(), watch::Tpersonal_info{});
    EXPECT_EQ(tavo.TavoStartTraindate(), TDateTime::FromDate(2014, 1, 6));
    EXPECT_EQ(tavo.TavoTestDate(), TDateTime::FromDate(2013, 12, 20));
    EXPECT_EQ(tavo.TavoBirthdate(), TDateTime::FromDate(1984, 3, 15));
    EXPECT_EQ(tavo.TavoWeight(), 64);
    EXPECT_EQ(tavo.Factor(), 321);
    EXPECT_EQ(tavo.IANTHR(), 158);
    EXPECT_EQ(tavo.TavoFitLevel(), 42);

    // The Oxlet's clock holds the station's time.
    const QJsonObject clock = oxlet.Dump("clock").toObject();
    EXPECT_TRUE(clock.value(QStringLiteral("set")).toBool());
    EXPECT_EQ(clock.value(QStringLiteral("time")).toString(), QStringLiteral("2014-03-07 14:05:09"));
    EXPECT_EQ(clock.value(QStringLiteral("packed")).toString(), QStringLiteral("38EE3149"));

    const QStringList expectedLog = {QStringLiteral("Connecting to Oxlet"), QStringLiteral("Searching Oxlet"),
                                     QStringLiteral("Setting datetime"), QStringLiteral("getting personal info")};
    EXPECT_EQ(tavo.Log().Lines(), expectedLog);
}

TEST(TavoLink, LinkLogLinesReachTheStationLogFolder)
{
    QTemporaryDir logs;
    const QString previous = LogFolder();
    SetLogFolder(logs.path());
    {
        SimulatedOxlet oxlet(kNewOxlet);
        auto tavo = ConnectedEngine();
    }
    QFile file(CurrentLogFile());
    SetLogFolder(previous);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("Connecting to Oxlet")));
    EXPECT_TRUE(text.contains(QStringLiteral("getting personal info")));
}

TEST(TavoLink, OldOxletGivesTheOldPersonalLayout)
{
    SimulatedOxlet oxlet(kOldOxlet);
    auto tavo = ConnectedEngine();
    EXPECT_EQ(tavo->SoftwareVersion(), (std::array<uint8_t, 2>{2, 8}));
    EXPECT_EQ(tavo->HardwareVersion(), (std::array<uint8_t, 2>{3, 0}));
    EXPECT_FALSE(tavo->NewVersion());
    EXPECT_EQ(tavo->PersonalInfo().dwMFP_ID, 1002u);
    EXPECT_EQ(tavo->PersonalInfo().byWeight, 81);
    EXPECT_EQ(tavo->PersonalInfoNew(), watch::Tpersonal_infoNew{});
    EXPECT_EQ(tavo->BeltID(), 0); // only 24 bytes were asked for
    EXPECT_EQ(tavo->OnlineID(), 77);
    EXPECT_EQ(tavo->MFPID(), 1002);
    EXPECT_EQ(tavo->TavoStartTraindate(), TDateTime::FromDate(2014, 2, 3));
}

TEST(TavoLink, ReceiverListedOnlyUnderTheFourthDeviceTypeIsFound)
{
    SimulatedOxlet oxlet(kNewOxlet, 8);
    TfrmTavo tavo;
    tavo.SetTiming(FastTiming());
    ASSERT_TRUE(tavo.InitReceiver());
    EXPECT_EQ(tavo.USBDeviceInfo().DeviceType, 8);
    EXPECT_EQ(tavo.FoundDevices(), 1);
}

TEST(TavoLink, NoReceiverLeavesTheEngineNotReady)
{
    NoReceiverListed noReceiver;
    TfrmTavo tavo;
    tavo.SetTiming(FastTiming());
    EXPECT_FALSE(tavo.InitReceiver());
    EXPECT_FALSE(tavo.Ready());
    EXPECT_EQ(tavo.FoundDevices(), 0);
    EXPECT_FALSE(tavo.ConnectTOOxlet());
    EXPECT_EQ(tavo.Log().Lines(), QStringList{QStringLiteral("Connecting to Oxlet")});
}

TEST(TavoLink, AHandshakeStartedAheadIsTakenByTheReceiverSearch)
{
    SimulatedOxlet oxlet(kNewOxlet);
    TfrmTavo tavo;
    tavo.SetTiming(FastTiming());
    tavo.Clock = StationTime;
    tavo.StartReceiverHandshake();
    // Ticks meanwhile wait for it (the library serves one caller at a time).
    tavo.TimerServ();
    ASSERT_TRUE(tavo.DetectReceiver());
    EXPECT_TRUE(tavo.Ready());
    EXPECT_EQ(tavo.FoundDevices(), 1);
    EXPECT_EQ(QString::fromLocal8Bit(tavo.USBDeviceInfo().PortName).toStdString(), oxlet.LinkPath());
    EXPECT_GT(tavo.Channels(), 0);
    ASSERT_TRUE(tavo.ConnectTOOxlet());
    EXPECT_EQ(tavo.SN(), 7300451);
}

TEST(TavoLink, AHandshakeStartedAheadWithoutAReceiverFailsAndTheNextSearchIsNew)
{
    NoReceiverListed noReceiver;
    TfrmTavo tavo;
    tavo.SetTiming(FastTiming());
    // Started before the engine, as the kiosk does, and handed over.
    tavo.AdoptReceiverHandshake(StartReceiverHandshake());
    EXPECT_FALSE(tavo.DetectReceiver());
    EXPECT_FALSE(tavo.Ready());
    EXPECT_EQ(tavo.FoundDevices(), 0);

    // The receiver plugged in: the next search is a handshake of its own.
    SimulatedOxlet oxlet(kNewOxlet);
    ASSERT_TRUE(tavo.DetectReceiver());
    EXPECT_TRUE(tavo.Ready());
    EXPECT_EQ(tavo.FoundDevices(), 1);
}

TEST(TavoLink, OxletOutOfRangeIsNotConnected)
{
    SimulatedOxlet oxlet(R"({"oxlet": {"in_range": false}})");
    TfrmTavo tavo;
    tavo.SetTiming(FastTiming());
    ASSERT_TRUE(tavo.InitReceiver());
    EXPECT_FALSE(tavo.ConnectTOOxlet());
    EXPECT_FALSE(tavo.FoundOnce());
    EXPECT_TRUE(tavo.Log().Contains(QStringLiteral("Cannot connect to Oxlet")));
    EXPECT_FALSE(tavo.Log().Contains(QStringLiteral("Setting datetime")));
}

TEST(TavoLink, FailedMessagesEndTheWaitAndTheConnect)
{
    SimulatedOxlet oxlet(kNewOxlet);
    TfrmTavo tavo;
    tavo.SetTiming(FastTiming());
    ASSERT_TRUE(tavo.InitReceiver());
    oxlet.Command("fail-messages 3"); // clock, version and personal information all fail
    EXPECT_FALSE(tavo.ConnectTOOxlet());
    EXPECT_TRUE(tavo.Log().Contains(QStringLiteral("Setting datetime")));
    EXPECT_TRUE(tavo.Log().Contains(QStringLiteral("Cannot connect to Oxlet")));
    EXPECT_EQ(tavo.AwaitedReply(), PendingReply::None);
    EXPECT_EQ(tavo.TimedOutWaits(), 0); // ended by the failure reports, not by the time limit
}

TEST(TavoLink, ReplyThatNeverComesEndsAtTheTimeLimit)
{
    SimulatedOxlet oxlet(kNewOxlet);
    auto tavo = ConnectedEngine();
    oxlet.Command("drop 1 68"); // the receiver loses the Oxlet's next message event
    QElapsedTimer waited;
    waited.start();
    EXPECT_FALSE(tavo->PerformGetVersion());
    EXPECT_EQ(tavo->TimedOutWaits(), 1);
    EXPECT_EQ(tavo->AwaitedReply(), PendingReply::None);
    EXPECT_GE(waited.elapsed(), tavo->Timing().replyLimitMs);
    // The link itself still works for the next request.
    EXPECT_TRUE(tavo->PerformGetVersion());
}

TEST(TavoLink, ReplyWithoutRequestIsIgnored)
{
    SimulatedOxlet oxlet(kNewOxlet);
    auto tavo = ConnectedEngine();
    const auto before = tavo->SoftwareVersion();
    tavo->ForgetReadValues();
    // A version reply arrives while nothing is awaited.
    tavo->Getversiondata();
    tavo->StopAwaitingReply();
    tavo->Delay(10);
    EXPECT_EQ(tavo->SoftwareVersion(), (std::array<uint8_t, 2>{0, 0}));
    EXPECT_TRUE(tavo->PerformGetVersion());
    EXPECT_EQ(tavo->SoftwareVersion(), before);
}

TEST(TavoLink, StopSearchingEndsTheLink)
{
    SimulatedOxlet oxlet(kNewOxlet);
    auto tavo = ConnectedEngine();
    ASSERT_EQ(oxlet.Command("wait linked 1000"), "");
    EXPECT_TRUE(tavo->StopSearching());
    EXPECT_FALSE(tavo->FoundOnce());
    EXPECT_EQ(tavo->LinkStatus(), ChannelStatus::Idle);
    EXPECT_FALSE(tavo->Timer.isActive());
    EXPECT_TRUE(tavo->Timer1.isActive());
    EXPECT_EQ(oxlet.FramesFromStation(26), 1 + 1); // stop before the search, stop at the end
    // A new search links again.
    EXPECT_TRUE(tavo->PerformSearch(true));
    EXPECT_EQ(tavo->SN(), 7300451);
}

TEST(TavoLink, LostLinkEndsTheWaitForAReply)
{
    SimulatedOxlet oxlet(kNewOxlet);
    auto tavo = ConnectedEngine();
    oxlet.Command("range out");
    EXPECT_FALSE(tavo->PerformGetPersonalInfo());
    EXPECT_EQ(tavo->TimedOutWaits(), 0); // ended by the library's report, not by the time limit
    EXPECT_TRUE(tavo->FoundOnce());      // a lost link does not count as ended by the station
}

TEST(TavoLink, AnswerThatComesAfterItsTimeLimitAnswersNothingLater)
{
    struct Case {
        const char* name;
        const char* scenario;
        // Runs a request that times out while the Oxlet's answer is still on its way.
        std::function<bool(TfrmTavo&)> timeOut;
    };
    const std::string withTrainings = R"({"oxlet": {"serial_number": 7300451, "software_version": "2.9",
        "personal": {"member_id": 1001, "weight": 64, "start_date": "2014-01-06"},
        "trainings": [{"number": 1, "week": 2, "start": "2014-01-14 18:30:00", "energy": 35},
                      {"number": 2, "week": 2, "start": "2014-01-15 18:30:00", "energy": 35}]}})";
    const Case cases[] = {
        {"a late version reply is not the personal information", kNewOxlet,
         [](TfrmTavo& t) { return t.PerformGetVersion(); }},
        {"a late end of a download is not the next request's success", withTrainings.c_str(),
         [](TfrmTavo& t) { return t.PerformGetTrainingData(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedOxlet oxlet(c.scenario);
        auto tavo = ConnectedEngine();
        const TavoTiming normal = tavo->Timing();
        // Every answer of the Oxlet now takes 300 ms; the engine gives up after 100 ms.
        oxlet.Command("pacing reply-latency 300");
        TavoTiming impatient = normal;
        impatient.replyLimitMs = 100;
        impatient.downloadIdleLimitMs = 100;
        tavo->SetTiming(impatient);
        EXPECT_FALSE(c.timeOut(*tavo));
        EXPECT_EQ(tavo->TimedOutWaits(), 1);
        tavo->SetTiming(normal);

        // The next request must get its own answer (or its own failure), not the late one.
        oxlet.Command("fail-messages 1");
        EXPECT_FALSE(tavo->PerformGetVersion()) << "this request's message failed";
        tavo->ForgetReadValues();
        ASSERT_TRUE(tavo->PerformGetPersonalInfo());
        EXPECT_EQ(tavo->TavoWeight(), 64);
        EXPECT_EQ(tavo->MFPID(), 1001);
    }
}

TEST(TavoLink, AFailedVersionReadLeavesNoVersionOfTheOxletBefore)
{
    SimulatedOxlet oxlet(kNewOxlet);
    auto tavo = ConnectedEngine();
    ASSERT_TRUE(tavo->NewVersion());
    ASSERT_TRUE(tavo->StopSearching());
    oxlet.Command("fail-messages 2"); // the clock and the version of the next link fail
    ASSERT_TRUE(tavo->ConnectTOOxlet());
    EXPECT_EQ(tavo->SoftwareVersion(), (std::array<uint8_t, 2>{0, 0}));
    EXPECT_EQ(tavo->HardwareVersion(), (std::array<uint8_t, 2>{0, 0}));
    EXPECT_FALSE(tavo->NewVersion()) << "no version read: the old layouts";
}

TEST(TavoLink, WaitsTakeTheirAnswersWithoutATimerTick)
{
    // With both timers an hour apart no tick runs during the test: the waits alone must see
    // what the library has queued, or each would run into its time limit.
    SimulatedOxlet oxlet(kNewOxlet);
    auto tavo = ConnectedEngine();
    TavoTiming noTicks = tavo->Timing();
    noTicks.timerMs = 3600 * 1000;
    noTicks.timer1Ms = 3600 * 1000;
    noTicks.replyLimitMs = 5000;
    noTicks.endLinkLimitMs = 5000;
    noTicks.searchSteps = 5000 / noTicks.stepMs;
    tavo->SetTiming(noTicks);

    tavo->ForgetReadValues();
    EXPECT_TRUE(tavo->PerformGetVersion());
    EXPECT_EQ(tavo->SoftwareVersion(), (std::array<uint8_t, 2>{2, 9}));
    tavo->ForgetReadValues();
    EXPECT_TRUE(tavo->PerformGetPersonalInfo());
    EXPECT_EQ(tavo->TavoWeight(), 64);

    EXPECT_TRUE(tavo->StopSearching());
    EXPECT_TRUE(tavo->PerformSearch(true)) << "the linking packet is taken by the search's own wait";
    EXPECT_EQ(tavo->SN(), 7300451);
    EXPECT_EQ(tavo->TimedOutWaits(), 0);
}
