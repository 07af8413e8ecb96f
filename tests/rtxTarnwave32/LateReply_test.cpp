// Replies that come after their command gave up, played by the simulated receiver's reply
// delay: they must never answer a later command.
#include <gtest/gtest.h>

#include <tarnwave_sim/simulator.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>

#include "DeviceDriver.h"
#include "ReceiverPty.h"

using namespace rtx;
using namespace std::chrono_literals;

namespace {

// Connects a real driver to a simulated receiver running in the same process. The directory, the
// simulator and the open port are renewed by SetUp, but the driver object lives through all cases
// of the table.
class LateReplies : public ::testing::Test {
public: // the table's cases reach the fixture through a reference
    void SetUp() override
    {
        char pattern[] = "/tmp/rtx-late-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        tarnwave_sim::SimulatorOptions options;
        options.linkPath = dir_ + "/tty";
        options.scenarioJson = R"({"receiver": {"startup_notice": false}, "pacing": {"line_timing": false}})";
        sim_ = tarnwave_sim::Simulator::startInProcess(options);
        ASSERT_TRUE(driver_.IsReady());
        ASSERT_TRUE(driver_.Open(3, sim_->linkPath()));
        driver_.SetReplyTimeout(2s);
    }
    void TearDown() override
    {
        // The port is closed while the simulator behind it still exists; the directory holding the
        // link goes last.
        driver_.Close();
        sim_.reset();
        std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // Runs a command whose three attempts all time out, answered late by the receiver.
    void LetTimeOut(const std::function<bool()>& command)
    {
        // Three attempts of 50 ms are over after about 150 ms, well before the first answer at 300
        // ms, so every answer arrives after the command has failed.
        ASSERT_EQ(sim_->command("delay-replies 300"), "ok");
        driver_.SetReplyTimeout(50ms);
        // A late reply may be discarded or queued, so the sum is watched. It is compared with its
        // value before the command because the driver may already have counted replies in earlier
        // steps.
        const uint64_t before = driver_.DiscardedReplies() + driver_.QueuedReplies();
        EXPECT_FALSE(command()) << "no answer within the attempts";
        ASSERT_EQ(sim_->command("delay-replies 0"), "ok");
        // All three late answers have reached the driver before the next command starts.
        ASSERT_TRUE(
            rtxtest::Eventually([&] { return driver_.DiscardedReplies() + driver_.QueuedReplies() >= before + 3; }));
        driver_.SetReplyTimeout(2s);
    }

    std::string dir_;
    std::unique_ptr<tarnwave_sim::Simulator> sim_;
    cDeviceDriver driver_;
};

} // namespace

TEST_F(LateReplies, NeverAnswerALaterCommand)
{
    struct Case {
        const char* name;
        std::function<void(LateReplies&)> run;
    };
    const Case cases[] = {
        {"a late profile of channel 1 is not the profile of channel 2",
         [](LateReplies& t) {
             // Gives channel 2 a known profile, so a reply left over from channel 1 would show up
             // as a different number unless channel 1 happened to hold 7 too.
             ASSERT_TRUE(t.driver_.ChannelSetProfile(2, 7));
             uint8_t profile = 0;
             t.LetTimeOut([&] { return t.driver_.ChannelGetProfile(1, &profile); });
             ASSERT_TRUE(t.driver_.ChannelGetProfile(2, &profile));
             EXPECT_EQ(profile, 7);
         }},
        {"a late error reply does not make an unanswered command succeed",
         [](LateReplies& t) {
             ASSERT_EQ(t.sim_->command("error-next 1"), "ok");
             t.LetTimeOut([&] { return t.driver_.ChannelSetProfile(1, 5); });
             // The receiver never answers the next command.
             ASSERT_EQ(t.sim_->command("drop 3 23"), "ok");
             // No answer is coming, so a short timeout keeps the three attempts to about 300 ms
             // instead of 6 s. Success here could only come from the leftover error reply.
             t.driver_.SetReplyTimeout(100ms);
             EXPECT_FALSE(t.driver_.ChannelSetID(1, 0x123456));
         }},
        {"a late reply from before a close and open answers nothing on the new port",
         [](LateReplies& t) {
             uint8_t count = 0;
             t.LetTimeOut([&] { return t.driver_.InitHardware(&count); });
             ASSERT_TRUE(t.driver_.Close());
             // The same driver object is opened again, so anything it kept from the old port could
             // still be matched to the next command.
             ASSERT_TRUE(t.driver_.Open(3, t.sim_->linkPath()));
             ASSERT_EQ(t.sim_->command("drop 3 1"), "ok");
             t.driver_.SetReplyTimeout(100ms);
             EXPECT_FALSE(t.driver_.InitHardware(&count));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so that state is taken down first and each
        // case then starts with a fresh simulator.
        TearDown();
        SetUp();
        c.run(*this);
        // A failed ASSERT inside a case returns from its lambda only, so this check and the
        // remaining cases still run.
        EXPECT_EQ(driver_.QueuedReplies(), 0u);
    }
}
