// The installed program as a child process, with the demo scenario.
#include <filesystem>
#include <stdexcept>

#include "sim_fixture.h"

namespace simtest {
namespace {

// Follows one session from start to stop: the control channel, the link over the pty, the stored
// data, and what is left on disk afterwards.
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
        // Bytes 2 to 6 of the data packet are compared. 00 03 E9 is member 1001 with the high byte
        // first, and the last byte is the number of trainings, the same 12 that the status gave.
        EXPECT_EQ(Bytes(packet.payload.begin() + 2, packet.payload.begin() + 7), (Bytes{0x80, 0x00, 0x03, 0xE9, 12}))
            << "member 1001, twelve trainings";
        // Once the Oxlet has been found, the channel's id is its serial number.
        EXPECT_EQ(be24(port.exchange(24, {0}).payload, 0), 7300451u);

        // The demo trainings lie between the programme start on the Oxlet and 2026-12-14.
        const auto memory = okJson(sim->command("dump memory json"));
        const std::string programmeStart = memory["personal"]["start_date"];
        for (const auto& t : memory["trainings"]) {
            const std::string start = t["start"];
            // Dates written as year, month, day sort as text in time order, so comparing the first
            // ten characters is enough. The upper limit itself is excluded.
            EXPECT_GE(start.substr(0, 10), programmeStart);
            EXPECT_LT(start.substr(0, 10), "2026-12-14");
        }
        sim->stop();
        // The link is looked at itself, not its target. exists() on the plain path would follow it
        // and also say false for a link left dangling.
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(options.linkPath)));
        EXPECT_FALSE(std::filesystem::exists(options.controlPath));
    }
    // The inner block has closed the port and destroyed the simulator before their directory goes.
    std::filesystem::remove_all(dir);
}

// A misspelt key must stop the start instead of being ignored. Both ways of starting have to
// report it as an exception to the caller.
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

}  // namespace
}  // namespace simtest
