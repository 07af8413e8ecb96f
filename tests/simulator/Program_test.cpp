// The installed program as a child process, with the demo scenario.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "sim_fixture.h"

namespace simtest {
namespace {

TEST(Program, ServesTheDemoOxletAsAChildProcess)
{
    const std::string dir = tempDir();
    tarnwave_sim::SimulatorOptions options;
    options.linkPath = dir + "/tty";
    options.controlPath = dir + "/ctl";
    options.scenarioFile = SIMULATOR_DEMO_SCENARIO;
    {
        auto sim = tarnwave_sim::Simulator::startChild(TARNWAVE_SIM_PROGRAM, options);
        const auto status = okJson(sim->command("status"));
        EXPECT_EQ(status["oxlet"]["in_range"], true);
        EXPECT_EQ(status["oxlet"]["trainings"], 12);

        HostPort port(sim->linkPath());
        EXPECT_EQ(port.expect(96).payload, Bytes{8});
        EXPECT_EQ(port.exchange(25, {0}).code, 25);
        const auto packet = port.expect(65);
        EXPECT_EQ(Bytes(packet.payload.begin() + 2, packet.payload.begin() + 7), (Bytes{0x80, 0x00, 0x03, 0xE9, 12}))
            << "member 1001, twelve trainings";
        EXPECT_EQ(be24(port.exchange(24, {0}).payload, 0), 7300451u);

        // The demo trainings lie between the programme start on the Oxlet and 2026-12-14.
        const auto memory = okJson(sim->command("dump memory json"));
        const std::string programmeStart = memory["personal"]["start_date"];
        for (const auto& t : memory["trainings"]) {
            const std::string start = t["start"];
            EXPECT_GE(start.substr(0, 10), programmeStart);
            EXPECT_LT(start.substr(0, 10), "2026-12-14");
        }
        sim->stop();
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(options.linkPath)));
        EXPECT_FALSE(std::filesystem::exists(options.controlPath));
    }
    std::filesystem::remove_all(dir);
}

TEST(Program, RefusesABrokenScenario)
{
    const std::string dir = tempDir();
    tarnwave_sim::SimulatorOptions options;
    options.linkPath = dir + "/tty";
    options.scenarioJson = R"({"oxlet": {"serial_numbr": 5}})";
    EXPECT_THROW(tarnwave_sim::Simulator::startChild(TARNWAVE_SIM_PROGRAM, options), std::runtime_error);
    EXPECT_THROW(tarnwave_sim::Simulator::startInProcess(options), std::runtime_error);
    std::filesystem::remove_all(dir);
}

// The process whose parent is `parent`, or -1 (the simulator is the only child of its starter).
pid_t childOf(pid_t parent)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream status(entry.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("PPid:", 0) == 0) {
                if (std::stol(line.substr(5)) == parent)
                    return static_cast<pid_t>(std::stol(name));
                break;
            }
        }
    }
    return -1;
}

// A test process that crashes or is killed by a time-out must not leave its simulator running:
// the simulator would keep the test's output pipe open and the test runner would wait for it.
TEST(Program, DiesWithTheProcessThatStartedIt)
{
    const std::string dir = tempDir();
    // Orphans come to this process instead of the system's first one, so the simulator can be
    // reaped and its end seen here.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    struct SubreaperOff {
        ~SubreaperOff() { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }
    } subreaperOff;

    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t starter = ::fork();
    ASSERT_GE(starter, 0);
    if (starter == 0) {
        // The starter: runs a simulator as the tests do, reports its pid and waits to be killed.
        ::close(report[0]);
        pid_t simulator = -1;
        try {
            tarnwave_sim::SimulatorOptions options;
            options.linkPath = dir + "/tty";
            options.scenarioFile = SIMULATOR_DEMO_SCENARIO;
            // Never stopped: this process only ends by the kill below.
            [[maybe_unused]] auto* sim = tarnwave_sim::Simulator::startChild(TARNWAVE_SIM_PROGRAM, options).release();
            simulator = childOf(::getpid());
        } catch (...) {
        }
        if (::write(report[1], &simulator, sizeof simulator) != sizeof simulator)
            ::_exit(1);
        for (;;)
            ::pause();
    }
    ::close(report[1]);
    pid_t simulator = -1;
    pollfd p{report[0], POLLIN, 0};
    if (::poll(&p, 1, 20000) == 1 && ::read(report[0], &simulator, sizeof simulator) != sizeof simulator)
        simulator = -1;
    ::close(report[0]);

    ::kill(starter, SIGKILL);
    ::waitpid(starter, nullptr, 0);
    ASSERT_GT(simulator, 0) << "the starter did not report a running simulator";

    int status = 0;
    pid_t reaped = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while ((reaped = ::waitpid(simulator, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (reaped == 0) {
        ::kill(simulator, SIGKILL);
        ::waitpid(simulator, nullptr, 0);
    }
    EXPECT_EQ(reaped, simulator) << "the simulator outlived its starter by 5 s";
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace simtest
