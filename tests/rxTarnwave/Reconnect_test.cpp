// A bridge receiver pulled out and plugged back: the library reopens it and restores the
// power-down delay, belt ids and started channels.
#include "Fixture.h"

#include <chrono>
#include <thread>

namespace rx_test {
namespace {

using namespace std::chrono_literals;

struct ReconnectCase {
    const char* what;
    const char* mapKey;
    const char* portName;
    std::uint32_t baud;
    bool countAsked; // TW_GetNumberOfChannels before TW_StartChannel(255)
};

void PrintTo(const ReconnectCase& c, std::ostream* os)
{
    *os << c.what;
}

class Reconnect : public HeartRateFixture, public ::testing::WithParamInterface<ReconnectCase> {};

TEST_P(Reconnect, RestoresDelayIdsAndStartedChannels)
{
    const ReconnectCase& c = GetParam();
    start();
    ASSERT_TRUE(openBridge(c.mapKey, c.portName, c.baud));
    ASSERT_TRUE(TW_InitHardware());
    ASSERT_TRUE(TW_SetPowerdownDelay(300));
    if (c.countAsked) {
        ASSERT_EQ(TW_GetNumberOfChannels(), 8);
    }
    ASSERT_TRUE(TW_SetID24(1, 0x123456));
    ASSERT_TRUE(TW_SetID24(3, 0x0ABCDE));
    ASSERT_TRUE(TW_StartChannel(255)); // marks channels only below a count the host asked for
    ASSERT_TRUE(TW_StartChannel(1));
    ASSERT_TRUE(TW_StopChannel(5));

    sim_->unplug();
    ASSERT_EQ(sim_->channelId(1), 0u); // the receiver forgot everything
    // The loss is noticed and calls stop working until the device is back.
    auto deadline = std::chrono::steady_clock::now() + 3s;
    while (TW_UpdateHardware() && std::chrono::steady_clock::now() < deadline) {
    }
    ASSERT_FALSE(TW_UpdateHardware());
    sim_->plug();

    bool restored = sim_->awaitState(
        [](const Receiver& r) {
            return r.powerDownDelayLocked() == 300 && r.channelIdLocked(1) == 0x123456
                   && r.channelIdLocked(3) == 0x0ABCDE && r.channelStartedLocked(1);
        },
        5s);
    ASSERT_TRUE(restored);
    // Started channels come last; wait for the last one the host had started.
    if (c.countAsked) {
        ASSERT_TRUE(sim_->awaitState([](const Receiver& r) { return r.channelStartedLocked(7); }, 2s));
    }
    for (std::uint8_t ch = 0; ch < 8; ++ch) {
        SCOPED_TRACE(int(ch));
        bool startedByHost = ch == 1 || (c.countAsked && ch != 5);
        EXPECT_EQ(sim_->channelStarted(ch), startedByHost);
    }
    // Heart rates flow again.
    deadline = std::chrono::steady_clock::now() + 3s;
    while (!TW_UpdateHardware() && std::chrono::steady_clock::now() < deadline) {
    }
    sim_->heartRate(1, 88);
    syncWithReceiver();
    std::uint16_t state = 0, rate = 0;
    ASSERT_TRUE(TW_GetAverageHeartrate(1, &state, &rate));
    EXPECT_EQ(rate, 88);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Reconnect,
    ::testing::Values(ReconnectCase{"by description", "HR Receiver", "HR Receiver", 115200, true},
                      ReconnectCase{"by description, count never asked", "HR Receiver", "HR Receiver", 115200, false},
                      ReconnectCase{"by serial number", "serial:TW4711", "TW4711", TW_OPEN_BY_SERIAL_NUMBER, true}),
    [](const auto& info) {
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

TEST_F(HeartRateFixture, CloseWhileWaitingForTheDeviceEndsTheReconnect)
{
    start();
    ASSERT_TRUE(openBridge("HR Receiver", "HR Receiver"));
    ASSERT_TRUE(TW_InitHardware());
    sim_->unplug();
    auto deadline = std::chrono::steady_clock::now() + 3s;
    while (TW_UpdateHardware() && std::chrono::steady_clock::now() < deadline) {
    }
    auto before = std::chrono::steady_clock::now();
    TW_CloseCOM();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 1s);
    std::size_t commands = sim_->commands().size();
    sim_->plug();
    // The reconnect looks for the device every 500 ms; give it two looks. Nothing may reopen
    // the port the host closed.
    std::this_thread::sleep_for(1200ms);
    EXPECT_EQ(sim_->commands().size(), commands);
    EXPECT_EQ(TW_GetErrorState(), 5);
}

} // namespace
} // namespace rx_test
