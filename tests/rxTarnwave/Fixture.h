// A heart-rate receiver stand-in and the library opened on it, over a serial path or the USB
// bridge test backend.
#pragma once

#include "legacy_sim/HeartRateReceiver.h"
#include "rxTarnwave.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>

namespace rx_test {

using Receiver = legacy_sim::HeartRateReceiver;
using Bytes = std::vector<std::uint8_t>;

inline std::string tempLinkPath()
{
    static int n = 0;
    return "/tmp/rxtw-test-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

// Short enough that time-out paths run quickly, long enough for a loaded machine.
constexpr std::uint32_t kTimeoutMs = 150;

class HeartRateFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        TW_CloseCOM();
        ::unsetenv("TARNWAVE_BRIDGE_MAP");
        sim_.reset();
    }

    void start(Receiver::Settings settings = {})
    {
        link_ = tempLinkPath();
        sim_ = std::make_unique<Receiver>(settings, link_);
    }
    bool openSerial() { return TW_OpenCOM(sim_->path().c_str(), 115200, kTimeoutMs, true, true); }
    // The bridge backend serves the stand-in under the given key.
    bool openBridge(const std::string& mapKey, const std::string& portName, std::uint32_t baud = 115200)
    {
        ::setenv("TARNWAVE_BRIDGE_MAP", (mapKey + "=" + link_).c_str(), 1);
        return TW_OpenCOM(portName.c_str(), baud, kTimeoutMs, true, true);
    }
    void update() { ASSERT_TRUE(TW_UpdateHardware()); }
    // Events sent before a command's reply are taken with it.
    void syncWithReceiver()
    {
        std::uint16_t revision;
        ASSERT_TRUE(TW_GetSWRev(&revision));
    }

    std::string link_;
    std::unique_ptr<Receiver> sim_;
};

} // namespace rx_test
