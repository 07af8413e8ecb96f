// The heart-rate library against the heart-rate receiver stand-in.
#include "Fixture.h"

#include <algorithm>
#include <chrono>

namespace rx_test {
namespace {

using namespace std::chrono_literals;

// Reduces frames to their codes, in order, for tests that care which commands were sent but not
// about channel or data.
std::vector<std::uint8_t> codesOf(const std::vector<Receiver::Frame>& frames)
{
    std::vector<std::uint8_t> codes;
    for (const auto& f : frames)
        codes.push_back(f.code);
    return codes;
}

TEST_F(HeartRateFixture, StartFrameOfChannel3IsCodeChannelZeroAndComplementedCheck)
{
    start();
    ASSERT_TRUE(openSerial());
    ASSERT_TRUE(TW_InitHardware());
    ASSERT_TRUE(TW_StartChannel(3));
    auto raw = sim_->rawCommands();
    ASSERT_FALSE(raw.empty());
    // The last byte is the complement of the exclusive-or of the other three: 0x03 ^ 0x03 ^ 0x00
    // is 0, which complements to 0xFF.
    EXPECT_EQ(raw.back(), (Bytes{0x03, 0x03, 0x00, 0xFF}));
    EXPECT_TRUE(sim_->channelStarted(3));
}

using F = Receiver::Frame;

struct RevisionCase {
    std::uint16_t revision;
    std::uint8_t receiverChannels;
    std::uint16_t counted;
    std::vector<F> counting;           // what initialisation sends to count the channels
    std::vector<std::uint8_t> idCodes; // TW_SetID24 then TW_GetID24
};

// Channels are probed upwards until one does not answer, and that one is tried four times before
// it counts as missing. With 5 existing channels this gives 0, 1, 2, 3, 4, 5, 5, 5, 5: nine
// frames.
std::vector<F> checksOfChannels(unsigned existing)
{
    std::vector<F> frames;
    for (unsigned c = 0; c < existing; ++c)
        frames.push_back(F{2, std::uint8_t(c), 0});
    for (int attempt = 0; attempt < 4; ++attempt)
        frames.push_back(F{2, std::uint8_t(existing), 0});
    return frames;
}

TEST_F(HeartRateFixture, HardwareRevisionDecidesChannelCountingAndIdCommands)
{
    std::vector<F> oldCounting{F{22, 0, 0}};
    for (const F& f : checksOfChannels(5))
        oldCounting.push_back(f);
    // Revision 0x100 is counted by probing, while 0x200 and 0x310 are asked with code 10. The last
    // row pins an upper limit: a receiver with 127 channels is counted as 126. Codes 13 and 15
    // appear only in the rows whose 24-bit id survives.
    const RevisionCase cases[] = {
        {0x100, 5, 5, oldCounting, {7, 8, 9}},
        {0x200, 5, 5, {F{22, 0, 0}, F{10, 0, 0}}, {13, 7, 8, 15, 9}},
        {0x310, 127, 126, {F{22, 0, 0}, F{10, 0, 0}}, {13, 7, 8, 15, 9}},
    };
    for (const RevisionCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "revision " << std::hex << c.revision);
        Receiver::Settings settings;
        settings.hardwareRevision = c.revision;
        settings.channelCount = c.receiverChannels;
        start(settings);
        ASSERT_TRUE(openSerial());
        ASSERT_TRUE(TW_InitHardware());
        EXPECT_EQ(TW_GetNumberOfChannels(), c.counted);
        EXPECT_EQ(TW_GetErrorState(), 0);
        // After counting: check all channels, power-down delay 6, revision, beat-data query.
        std::vector<F> expected = c.counting;
        expected.insert(expected.end(), {F{2, 255, 0}, F{14, 0, 6}, F{22, 0, 0}, F{23, 16, 4}});
        EXPECT_EQ(sim_->commands(), expected);

        std::size_t before = sim_->commands().size();
        ASSERT_TRUE(TW_SetID24(1, 0x123456));
        std::uint32_t id = 0;
        ASSERT_TRUE(TW_GetID24(1, &id));
        auto after = codesOf(sim_->commands());
        EXPECT_EQ(std::vector<std::uint8_t>(after.begin() + static_cast<long>(before), after.end()), c.idCodes);
        // Without codes 13 and 15 only the low 16 bits make the round trip, so 0x123456 comes back
        // as 0x3456.
        EXPECT_EQ(id, c.revision >= 0x200 ? 0x123456u : 0x3456u);
        std::uint16_t id16 = 0;
        ASSERT_TRUE(TW_GetID(1, &id16));
        EXPECT_EQ(id16, 0x3456);
        // Must come before the next pass, where start() replaces the receiver this port is
        // connected to.
        TW_CloseCOM();
    }
}

TEST_F(HeartRateFixture, HeartRatesWithTheirStates)
{
    start();
    ASSERT_TRUE(openSerial());
    ASSERT_TRUE(TW_InitHardware());
    sim_->heartRate(0, 72, 0x10);
    sim_->heartRate(2, 0, 0x33); // no heart rate
    sim_->heartRate(2, 1, 0x44); // the belt's special state
    sim_->heartRate(2, 135, 0x00);
    sim_->heartRate(8, 90, 0); // at the channel count: not a channel
    syncWithReceiver();
    struct Expect {
        std::uint8_t channel;
        bool delivered;
        std::uint16_t state, rate;
    };
    // The order of the rows matters, since a read takes the oldest waiting event of its channel.
    // Channel 2 therefore yields its three events in sending order and then nothing. Received
    // rates 0 and 1 are turned into states 2 and 3 with rate 0, and the state sent with them
    // (0x33, 0x44) is dropped; for real rates it is passed through.
    const Expect expected[] = {
        {0, true, 0x10, 72}, {0, false, 0, 0}, {2, true, 2, 0},  {2, true, 3, 0},
        {2, true, 0, 135},   {2, false, 0, 0}, {7, false, 0, 0},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(int(e.channel));
        // Filled with a pattern so that the rows expecting zeros prove that the outputs are
        // written even when nothing is delivered.
        std::uint16_t state = 0xAAAA, rate = 0xAAAA;
        EXPECT_EQ(TW_GetAverageHeartrate(e.channel, &state, &rate), e.delivered);
        EXPECT_EQ(state, e.state);
        EXPECT_EQ(rate, e.rate);
    }
    // A channel at or above the count answers "state 1, rate 1" and error state 2.
    std::uint16_t state = 0, rate = 0;
    EXPECT_TRUE(TW_GetAverageHeartrate(8, &state, &rate));
    EXPECT_EQ(state, 1);
    EXPECT_EQ(rate, 1);
    EXPECT_EQ(TW_GetErrorState(), 2);
    // Reading the error state clears it, so the second read gives 0.
    EXPECT_EQ(TW_GetErrorState(), 0);
}

TEST_F(HeartRateFixture, BeatIntervalsInMillisecondsAndStatuses)
{
    start();
    ASSERT_TRUE(openSerial());
    ASSERT_TRUE(TW_InitHardware());
    sim_->beat(800); // before any heart-rate event: no channel to put it on
    sim_->heartRate(1, 70);
    sim_->beat(0);            // no beat yet
    sim_->beat(800);          // the first beat only starts the count
    sim_->beat(800);          // 800 + 200 units = 781 ms
    sim_->heartRate(1, 0);    // belt lost: status 2
    sim_->beat(0x8000 | 400); // after missed beats: (192 + 400) * 5/4 = 740 units = 578 ms
    sim_->heartRate(1, 1);    // special state: status 3
    sim_->beat(1000);         // 1250 units = 976 ms
    syncWithReceiver();
    std::vector<std::uint32_t> beats;
    std::uint32_t value = 0;
    while (TW_GetHeartbeat(1, &value))
        beats.push_back(value);
    // Statuses and intervals share one queue per channel, so their order is checked too. Intervals
    // arrive in 1/1024 s and are rounded down: 800 is 781.25 ms and gives 781, 1000 is 976.56 ms
    // and gives 976. The beat sent before the first heart rate leaves no trace; otherwise the list
    // would not begin with 5.
    EXPECT_EQ(beats, (std::vector<std::uint32_t>{5, 6, 781, 2, 578, 3, 976}));
    EXPECT_FALSE(TW_GetHeartbeat(0, &value));
    EXPECT_EQ(value, 0u);
    EXPECT_TRUE(TW_GetHeartbeat(8, &value));
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(TW_GetErrorState(), 2);
}

TEST_F(HeartRateFixture, ReceiverWithoutBeatDataDeliversNoBeats)
{
    Receiver::Settings settings;
    settings.beatData = false;
    start(settings);
    ASSERT_TRUE(openSerial());
    ASSERT_TRUE(TW_InitHardware());
    sim_->heartRate(0, 70);
    sim_->beat(800);
    syncWithReceiver();
    // A nonzero start value shows that a failed read sets the output to 0.
    std::uint32_t value = 7;
    EXPECT_FALSE(TW_GetHeartbeat(0, &value));
    EXPECT_EQ(value, 0u);
    std::uint16_t state, rate;
    EXPECT_TRUE(TW_GetAverageHeartrate(0, &state, &rate));
    EXPECT_EQ(rate, 70);
}

TEST_F(HeartRateFixture, SendAgainErrorCausesAResend)
{
    start();
    ASSERT_TRUE(openSerial());
    ASSERT_TRUE(TW_InitHardware());
    std::size_t before = sim_->commands().size();
    unsigned zerosBefore = sim_->zeroFrames();
    sim_->answerWithError(1, Receiver::kSendAgain);
    std::uint16_t revision = 0;
    ASSERT_TRUE(TW_GetHWRev(&revision));
    EXPECT_EQ(revision, 0x200);
    auto codes = codesOf(sim_->commands());
    EXPECT_EQ(std::vector<std::uint8_t>(codes.begin() + static_cast<long>(before), codes.end()),
              (std::vector<std::uint8_t>{22, 22}));
    EXPECT_EQ(sim_->zeroFrames(), zerosBefore + 1);
    EXPECT_EQ(TW_GetErrorState(), 0);
}

TEST_F(HeartRateFixture, FourFailedAttemptsSetTheErrorState)
{
    struct Case {
        std::uint8_t errorCode; // 0: the receiver stays silent
        std::uint16_t errorState;
    };
    // Four receiver codes have an error state of their own. Send-again, an unknown code such as 99
    // and plain silence all end in 5.
    const Case cases[] = {{16, 1}, {32, 2}, {4, 3}, {8, 4}, {Receiver::kSendAgain, 5}, {99, 5}, {0, 5}};
    start();
    ASSERT_TRUE(openSerial());
    ASSERT_TRUE(TW_InitHardware());
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.errorCode));
        std::size_t before = sim_->commands().size();
        if (c.errorCode)
            sim_->answerWithError(4, c.errorCode);
        else
            sim_->setSilent(true);
        std::uint16_t revision = 0xAAAA;
        EXPECT_FALSE(TW_GetSWRev(&revision));
        EXPECT_EQ(revision, 0);
        ASSERT_TRUE(sim_->awaitCommands(before + 4, 1s));
        // Exactly four attempts: the wait above catches too few, this comparison catches a fifth.
        EXPECT_EQ(sim_->commands().size(), before + 4);
        EXPECT_EQ(TW_GetErrorState(), c.errorState);
        EXPECT_EQ(TW_GetErrorState(), 0);
        sim_->setSilent(false);
    }
}

TEST_F(HeartRateFixture, BadFrameFromTheReceiverResynchronisesAndTheCommandStillSucceeds)
{
    start();
    ASSERT_TRUE(openSerial());
    ASSERT_TRUE(TW_InitHardware());
    unsigned zerosBefore = sim_->zeroFrames();
    // The right check would be 0x38, since 0x81 ^ 70 ^ 0 is 0xC7. It is placed ahead of the reply,
    // so the library has to find the frame boundary again before it can read the serial number.
    sim_->sendBeforeNextReply({0x81, 70, 0, 0x00}); // wrong check
    std::uint32_t serial = 0;
    ASSERT_TRUE(TW_GetSerialNumber(&serial));
    EXPECT_EQ(serial, 0x00C0FFEEu);
    // Only some increase is required, as the number of zero frames needed to get back in step is
    // not part of the contract.
    EXPECT_GT(sim_->zeroFrames(), zerosBefore);
    std::uint16_t state, rate;
    EXPECT_FALSE(TW_GetAverageHeartrate(1, &state, &rate)); // the bad frame was not taken
}

TEST_F(HeartRateFixture, SubIdsTestModeAndPowerDownDelay)
{
    start();
    ASSERT_TRUE(openSerial());
    ASSERT_TRUE(TW_InitHardware());
    ASSERT_TRUE(TW_SetSubID(4, 9));
    std::uint8_t sub = 0;
    ASSERT_TRUE(TW_GetSubID(4, &sub));
    EXPECT_EQ(sub, 9);
    std::size_t before = sim_->commands().size();
    EXPECT_FALSE(TW_SetSubID(8, 1)); // at the count: refused without sending
    EXPECT_FALSE(TW_GetSubID(8, &sub));
    EXPECT_EQ(sim_->commands().size(), before);
    ASSERT_TRUE(TW_SetTestMode(true, 3));
    EXPECT_EQ(sim_->commands().back(), (Receiver::Frame{27, 0, 3}));
    // Switching off sends data 0 whatever the second argument says; the 3 passed here must not
    // reach the receiver.
    ASSERT_TRUE(TW_SetTestMode(false, 3));
    EXPECT_EQ(sim_->commands().back(), (Receiver::Frame{27, 0, 0}));
    // The value needs more than eight bits, so losing its high byte or swapping the two bytes
    // would show.
    ASSERT_TRUE(TW_SetPowerdownDelay(0x0123));
    EXPECT_EQ(sim_->powerDownDelay(), 0x0123);
}

TEST_F(HeartRateFixture, DevicePathPrefixNamesABridgeDeviceByDescription)
{
    start();
    ASSERT_TRUE(openBridge("\\\\.\\COM12", "\\\\.\\COM12"));
    ASSERT_TRUE(TW_InitHardware());
    EXPECT_EQ(TW_GetNumberOfChannels(), 8);
}

TEST_F(HeartRateFixture, SerialNumberBaudRateOpensABridgeBySerialNumber)
{
    start();
    // Only a serial-number entry exists: an open by description would not find it.
    ASSERT_TRUE(openBridge("serial:TW4711", "TW4711", TW_OPEN_BY_SERIAL_NUMBER));
    ASSERT_TRUE(TW_InitHardware());
    TW_CloseCOM();
    EXPECT_FALSE(TW_OpenCOM("TW4711", 115200, kTimeoutMs, true, true));
}

// No receiver is started here, so sim_ stays null and the calls go straight to the library. The
// outputs must still be zeroed, and both kinds of port name, a path and a bridge description, must
// fail to open.
TEST_F(HeartRateFixture, NothingWorksWithoutAnOpenPort)
{
    EXPECT_EQ(TW_GetErrorState(), 5);
    EXPECT_FALSE(TW_InitHardware());
    EXPECT_FALSE(TW_UpdateHardware());
    EXPECT_EQ(TW_GetNumberOfChannels(), 0);
    std::uint16_t state = 9, rate = 9;
    EXPECT_FALSE(TW_GetAverageHeartrate(0, &state, &rate));
    EXPECT_EQ(state, 0);
    EXPECT_EQ(rate, 0);
    EXPECT_FALSE(TW_OpenCOM("/nonexistent/tty", 115200, kTimeoutMs, true, true));
    EXPECT_FALSE(TW_OpenCOM("No such bridge", 115200, kTimeoutMs, true, true));
    EXPECT_EQ(TW_GetErrorState(), 5);
}

TEST_F(HeartRateFixture, LostSerialLineMakesEveryCallFail)
{
    start();
    ASSERT_TRUE(openSerial());
    ASSERT_TRUE(TW_InitHardware());
    sim_->unplug();
    auto deadline = std::chrono::steady_clock::now() + 3s;
    // The loss is noticed some time after the unplug, so the test polls. The deadline turns a
    // library that misses it into a failure below instead of a hang.
    while (TW_UpdateHardware() && std::chrono::steady_clock::now() < deadline) {
    }
    EXPECT_FALSE(TW_UpdateHardware());
    EXPECT_FALSE(TW_StartChannel(0));
    EXPECT_EQ(TW_GetNumberOfChannels(), 0);
    TW_CloseCOM(); // returns although the line is gone
}

} // namespace
} // namespace rx_test
