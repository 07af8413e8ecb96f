#include "tarnwave/PortName.h"

#include <gtest/gtest.h>

namespace {

struct NameCase {
    const char* name;
    bool devicePathPrefixIsSerial; // the RX/TX library's rule; the heart-rate library's is false
    bool bridge;
    // Compared only when bridge is false, so bridge rows leave it empty.
    const char* devicePath;
};

void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << '"' << c.name << '"';
}

class PortNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(PortNames, ChooseSerialDeviceOrBridge)
{
    const NameCase& c = GetParam();
    tarnwave::PortTarget t = tarnwave::classifyPortName(c.name, c.devicePathPrefixIsSerial);
    EXPECT_EQ(t.bridge, c.bridge);
    if (c.bridge) {
        EXPECT_EQ(t.bridgeKey, c.name);
    } else {
        EXPECT_EQ(t.devicePath, c.devicePath);
    }
}

// COM numbers start at 1 and ttyS numbers at 0, so COM7 gives /dev/ttyS6. With the prefix rule on,
// \\.\COM12 gives /dev/ttyS11; with it off, the same name goes to the bridge.
INSTANTIATE_TEST_SUITE_P(
    Table, PortNames,
    ::testing::Values(NameCase{"COM7", true, false, "/dev/ttyS6"}, NameCase{"COM1", true, false, "/dev/ttyS0"},
                      NameCase{"\\\\.\\COM12", true, false, "/dev/ttyS11"}, NameCase{"\\\\.\\COM12", false, true, ""},
                      NameCase{"COM7", false, false, "/dev/ttyS6"},
                      NameCase{"/dev/ttyUSB0", true, false, "/dev/ttyUSB0"},
                      NameCase{"/dev/pts/3", false, false, "/dev/pts/3"}, NameCase{"Tarnwave RX", true, true, ""},
                      NameCase{"com3", true, true, ""},  // the prefix is case-sensitive
                      NameCase{"COM0", true, false, ""}, // no such port: unusable
                      NameCase{"COMX", true, false, ""}, NameCase{"", true, true, ""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

} // namespace
