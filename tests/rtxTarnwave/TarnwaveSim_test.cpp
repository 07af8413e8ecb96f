// Cross-check with the receiver simulator of the current generation: the frames and commands
// this library shares with it (initialisation, information, receive configuration, channel
// start, data events) work unchanged under this library's limits, and the simulator's start-up
// notice (a code this generation does not know) is dropped.
#include "rtxTarnwave.h"
#include "tarnwave_sim/simulator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <cstdlib>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Receiver_test.cpp has an enum of the same name; the unnamed namespace keeps the two apart if
// both are linked into one program.
enum class Path { Serial, Bridge };
void PrintTo(Path p, std::ostream* os)
{
    *os << (p == Path::Serial ? "serial path" : "bridge");
}

class WithTarnwaveSim : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override
    {
        // The parameter's number is part of the name, so the serial and bridge runs get separate
        // directories even within one process.
        dir_ = std::filesystem::temp_directory_path()
               / ("rtxtw-sim-" + std::to_string(::getpid()) + "-" + std::to_string(static_cast<int>(GetParam())));
        std::filesystem::create_directories(dir_);
        tarnwave_sim::SimulatorOptions options;
        options.linkPath = (dir_ / "tty").string();
        // The receiver values return through TW_GetInfo and the reception level through the data
        // records, so a change here needs the same change in the test's expectations. The start-up
        // notice is due after 1 ms, close to the initialisation it must not disturb.
        options.scenarioJson = R"({
          "receiver": {"channels": 8, "profile": 190, "startup_notice": true,
                       "startup_notice_delay_ms": 1, "serial_number": 1193046,
                       "radio_id": 6636321, "software_revision": 530,
                       "hardware_revision": 259, "descriptor": 7},
          "oxlet": {"serial_number": 7300451, "reception_level": 170},
          "pacing": {"line_timing": false, "link_delay_ms": 5, "packet_interval_ms": 20,
                     "reply_latency_ms": 1, "chunk_interval_ms": 0}
        })";
        sim_ = tarnwave_sim::Simulator::startInProcess(options);
    }
    void TearDown() override
    {
        // The order matters: the library lets go of the line first, then the simulator stops, and
        // only then is the directory holding its link removed.
        TW_CloseCOM();
        ::unsetenv("TARNWAVE_BRIDGE_MAP");
        sim_.reset();
        std::filesystem::remove_all(dir_);
    }

    std::filesystem::path dir_;
    std::unique_ptr<tarnwave_sim::Simulator> sim_;
};

TEST_P(WithTarnwaveSim, InitialiseConfigureStartAndTakeData)
{
    if (GetParam() == Path::Bridge) {
        ::setenv("TARNWAVE_BRIDGE_MAP", ("Tarnwave RX=" + sim_->linkPath()).c_str(), 1);
        ASSERT_TRUE(TW_OpenCOM("Tarnwave RX", 115200, 1, 1));
    } else {
        ASSERT_TRUE(TW_OpenCOM(sim_->linkPath().c_str(), 115200, 1, 1));
    }
    // Waits until the simulator has seen the open, so the initialisation does not start ahead of
    // it.
    ASSERT_EQ(sim_->command("wait open 2000"), "ok");
    std::uint8_t count = 0;
    ASSERT_TRUE(TW_InitHardware(&count));
    EXPECT_EQ(count, 8);

    rtxDevInfo info{};
    ASSERT_TRUE(TW_GetInfo(&info));
    EXPECT_EQ(info.MaxChannels, 8);
    EXPECT_EQ(info.Profile, 190);
    EXPECT_EQ(info.ID, 6636321u);
    EXPECT_EQ(info.Descriptor, 7);
    EXPECT_EQ(info.SerialNumber, 1193046u);
    EXPECT_EQ(info.SwRev, 530);
    EXPECT_EQ(info.HwRev, 259);

    // A list of one entry, ended by the null pointer: one channel with the same profile, 190, that
    // the scenario gives the receiver.
    twRxConfigEntry entry{1, 190, nullptr};
    ASSERT_TRUE(TW_ConfigRX(1, &entry));
    ASSERT_TRUE(TWRX_ChannelStart(0));
    // Data can only come once the link stands, so waiting here keeps the link set-up out of the
    // three seconds allowed below.
    ASSERT_EQ(sim_->command("wait linked 3000"), "ok");

    // The Oxlet's data packets arrive as kind-0 records with the reception level first.
    auto deadline = std::chrono::steady_clock::now() + 3s;
    bool sawPacket = false;
    while (!sawPacket && std::chrono::steady_clock::now() < deadline) {
        std::uint16_t flags = 0;
        ASSERT_TRUE(TW_GetState(&flags));
        std::uint8_t ch, kind, first, second, data[5];
        // Empties the queue on each pass. Records of other kinds may come in between; they must
        // belong to channel 0 too, but only kind 0 is checked for the level and ends the wait.
        while (TWRX_GetData(&ch, &kind, &first, &second, data)) {
            EXPECT_EQ(ch, 0);
            if (kind == 0) {
                EXPECT_EQ(first, 170);
                sawPacket = true;
            }
        }
        std::this_thread::sleep_for(2ms);
    }
    // Without this check the test would pass even if no packet ever came, since the loop also ends
    // at the deadline.
    EXPECT_TRUE(sawPacket);
    ASSERT_TRUE(TWRX_ChannelStop(0));
}

INSTANTIATE_TEST_SUITE_P(Paths, WithTarnwaveSim, ::testing::Values(Path::Serial, Path::Bridge),
                         [](const auto& info) { return info.param == Path::Serial ? "Serial" : "Bridge"; });

} // namespace
