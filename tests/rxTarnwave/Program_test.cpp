// The heart-rate receiver program, driven as a separate process, with the library on its line.
#include "rxTarnwave.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// Runs the receiver program as a child process, with commands going to its standard input and
// answers read from its standard output. The object owns both streams and the process.
class HrSimProgram {
public:
    // If a pipe cannot be made, the members keep their empty defaults and line() returns an empty
    // string, so the test stops at its first check.
    explicit HrSimProgram(std::vector<std::string> args)
    {
        // Index 0 is the reading end and 1 the writing end: the child reads from in[0] and writes
        // to out[1].
        int in[2], out[2];
        if (::pipe(in) != 0 || ::pipe(out) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(in[0], 0);
            ::dup2(out[1], 1);
            ::close(in[1]);
            ::close(out[0]);
            std::vector<char*> argv{const_cast<char*>(TARNWAVE_HR_SIM)};
            for (auto& a : args)
                argv.push_back(a.data());
            // execv needs the terminating null. The pointers before it refer to args, which the
            // child holds as its own copy after the fork.
            argv.push_back(nullptr);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        ::close(in[0]);
        ::close(out[1]);
        toChild_ = ::fdopen(in[1], "w");
        fromChild_ = ::fdopen(out[0], "r");
    }
    // The order matters: the child is told to quit and its input is closed before the wait, which
    // would otherwise block on a program still waiting for commands.
    ~HrSimProgram()
    {
        if (toChild_) {
            say("quit");
            std::fclose(toChild_);
        }
        if (fromChild_)
            std::fclose(fromChild_);
        if (pid_ > 0)
            ::waitpid(pid_, nullptr, 0);
    }
    // Blocks until the program has written a full line. End of output gives an empty string, the
    // same as an empty line.
    std::string line()
    {
        char buffer[512];
        if (!fromChild_ || !std::fgets(buffer, sizeof buffer, fromChild_))
            return {};
        std::string s(buffer);
        if (!s.empty() && s.back() == '\n')
            s.pop_back();
        return s;
    }
    void say(const std::string& command)
    {
        std::fprintf(toChild_, "%s\n", command.c_str());
        // A stream on a pipe is buffered; without the flush the command would stay here while
        // line() waits for its answer.
        std::fflush(toChild_);
    }

private:
    pid_t pid_ = -1;
    FILE* toChild_ = nullptr;
    FILE* fromChild_ = nullptr;
};

// Polls the library (it offers no blocking wait) until channel's heart rate is the expected one.
bool awaitHeartRate(std::uint8_t channel, std::uint16_t expected, std::chrono::milliseconds timeout)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        std::uint16_t state = 0, rate = 0;
        // Each pass takes at most one waiting rate, so older rates are worked off before the
        // expected one appears. A failed update, as during a reconnect, just leads to another try.
        if (TW_UpdateHardware() && TW_GetAverageHeartrate(channel, &state, &rate) && rate == expected)
            return true;
        std::this_thread::sleep_for(20ms);
    }
    return false;
}

TEST(HeartRateProgram, BeltsReachTheHostAcrossAnUnplug)
{
    std::string link = "/tmp/rxtw-prog-" + std::to_string(::getpid());
    HrSimProgram sim({"--link", link, "--channels", "4", "--belt", "2:75"});
    // Waiting for this line makes sure the program is up before the library opens the link.
    ASSERT_EQ(sim.line(), "ready " + link);
    ::setenv("TARNWAVE_BRIDGE_MAP", ("Tarnwave HR=" + link).c_str(), 1);
    ASSERT_TRUE(TW_OpenCOM("Tarnwave HR", 115200, 200, true, true));
    ASSERT_TRUE(TW_InitHardware());
    ASSERT_EQ(TW_GetNumberOfChannels(), 4);
    ASSERT_TRUE(TW_SetID24(2, 0x00BEEF));
    ASSERT_TRUE(TW_StartChannel(2));
    EXPECT_TRUE(awaitHeartRate(2, 75, 4s));
    std::uint32_t beat = 0, value = 0;
    bool gotBeat = false;
    // Five tries, a second apart, leave room for several beats at 75 per minute. Values up to 8
    // are statuses, not intervals.
    for (int i = 0; i < 5 && !gotBeat; ++i) {
        TW_UpdateHardware();
        // The first beat only starts the count (status 6); the next ones are 60000/75 = 800 ms
        // give or take the 1/1024 s steps.
        while (TW_GetHeartbeat(2, &value))
            if (value > 8) {
                beat = value;
                gotBeat = true;
            }
        if (!gotBeat)
            std::this_thread::sleep_for(1s);
    }
    ASSERT_TRUE(gotBeat);
    // 800 ms is 819.2 steps; 819 whole steps are 799.8 ms, which rounds down to 799.
    EXPECT_NEAR(beat, 800, 2);

    sim.say("unplug");
    EXPECT_EQ(sim.line(), "ok");
    sim.say("plug");
    EXPECT_EQ(sim.line(), "ok");
    // A new rate tells fresh data from any 75 still waiting. The host sets no id and starts no
    // channel again, so 91 arrives only if the library restored both.
    sim.say("belt 2 91");
    EXPECT_EQ(sim.line(), "ok");
    EXPECT_TRUE(awaitHeartRate(2, 91, 6s));
    TW_CloseCOM();
    ::unsetenv("TARNWAVE_BRIDGE_MAP");
}

} // namespace
