#pragma once

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include "host_port.h"

namespace simtest {

class SimulatorTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        port.reset();
        sim.reset();
        if (!dir.empty())
            std::filesystem::remove_all(dir);
    }

    void start(const nlohmann::json& scenario = fastScenario())
    {
        dir = tempDir();
        tarnwave_sim::SimulatorOptions options;
        options.linkPath = dir + "/tty";
        options.scenarioJson = scenario.dump();
        sim = tarnwave_sim::Simulator::startInProcess(options);
    }

    // Opens the port and takes the start-up notice.
    HostPort& open()
    {
        port = std::make_unique<HostPort>(sim->linkPath());
        const auto notice = port->expect(96);
        EXPECT_EQ(notice.payload, Bytes{8});
        return *port;
    }

    // Starts channel 0 and waits until the Oxlet is linked on it.
    void link()
    {
        EXPECT_EQ(port->exchange(25, {0}).code, 25);
        const auto status = port->expect(67);
        EXPECT_EQ(status.payload, (Bytes{0, 2, 2})) << "linked status event";
    }

    // Sends a station message on channel 0 and returns the message event that answers it.
    ReceivedFrame message(std::uint8_t code, Bytes p)
    {
        Bytes payload;
        payload.reserve(2 + p.size());
        payload.push_back(0);
        payload.push_back(code);
        for (auto b : p)
            payload.push_back(b);
        EXPECT_EQ(port->exchange(28, payload).code, 28);
        return port->expect(68);
    }

    std::string dir;
    std::unique_ptr<tarnwave_sim::Simulator> sim;
    std::unique_ptr<HostPort> port;
};

} // namespace simtest
