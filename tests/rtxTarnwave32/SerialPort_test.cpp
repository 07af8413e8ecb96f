// The serial port layer on a real pseudo-terminal: line settings, failures and their texts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include "ReceiverPty.h"
#include "helpers/LineRate.h"
#include "linux/SerialPort.h"

using namespace rtx;
using rtxtest::ReceiverPty;

namespace {

// What the terminal is set to, read through a second descriptor of the same device.
termios LineSettings(const std::string& path)
{
    termios t{};
    // Terminal settings belong to the device and not to a descriptor, so this second open sees
    // what the port under test has set. O_NOCTTY keeps the pty from becoming the test's
    // controlling terminal.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(::tcgetattr(fd, &t), 0);
    ::close(fd);
    return t;
}

} // namespace

TEST(SerialPort, BaudCodes)
{
    struct Case {
        int code;
        unsigned long rate;
    };
    // Codes 10 to 21 stand for fixed rates, and 17 and 18 share one. A number outside the table is
    // taken as the rate itself, as 300 and 9600 show.
    const Case cases[] = {{10, 2400},   {11, 4800},   {12, 9600},  {13, 14400}, {14, 19200},
                          {15, 38400},  {16, 56000},  {17, 57600}, {18, 57600}, {19, 115200},
                          {20, 128000}, {21, 256000}, {300, 300},  {9600, 9600}};
    for (const Case& c : cases)
        EXPECT_EQ(cSerialPort::BaudRateFor(c.code), c.rate) << c.code;
}

TEST(SerialPort, DevicePath)
{
    // A bare device name gets the /dev/ prefix, while a full path stays as it is. The tests below
    // depend on the second case, because they open ptys by their full path.
    EXPECT_EQ(cSerialPort::DevicePath("ttyACM0"), "/dev/ttyACM0");
    EXPECT_EQ(cSerialPort::DevicePath("/dev/pts/7"), "/dev/pts/7");
}

TEST(SerialPort, OpensRaw8N1AndRestoresTheLineOnClose)
{
    ReceiverPty pty;
    // Must be read before Open changes the line, as it is what the settings after Close are
    // compared with.
    const termios before = LineSettings(pty.Path());
    cSerialPort port;
    ASSERT_TRUE(
        port.Open(pty.Path(), kBaudCode115200, kDataBitsCode8, kParityCodeNone, kStopBitsCodeOne, kFlowCodeNone))
        << port.LastFailure().text;
    EXPECT_FALSE(port.LastFailure().failed);
    const termios t = LineSettings(pty.Path());
    EXPECT_EQ(t.c_cflag & CSIZE, unsigned(CS8));
    EXPECT_EQ(t.c_cflag & (PARENB | CSTOPB | CRTSCTS), 0u);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B115200));
    // Asks for the rate a second way, through the helper that also works for rates without a
    // termios constant.
    EXPECT_EQ(rtxtest::OutputRate(pty.Path()), 115200u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_iflag & (IXON | IXOFF | ISTRIP | ICRNL), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);

    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.Close()) << "closing twice reports false";
    // The pty object still holds the master end, so the device and its settings outlive the port's
    // own descriptor and can be compared here.
    const termios after = LineSettings(pty.Path());
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
}

TEST(SerialPort, RateWithoutAStandardConstant)
{
    ReceiverPty pty;
    cSerialPort port;
    // Code 16 means 56000, for which termios has no B constant. The result is therefore read as a
    // plain number with OutputRate and not compared with a speed_t.
    ASSERT_TRUE(port.Open(pty.Path(), 16, kDataBitsCode8, kParityCodeNone, kStopBitsCodeOne, kFlowCodeNone))
        << port.LastFailure().text;
    EXPECT_EQ(rtxtest::OutputRate(pty.Path()), 56000u);
}

TEST(SerialPort, LineSettingsTheSystemDoesNotAllowAreRefused)
{
    struct Case {
        int dataBits, parity, stopBits, flow;
        bool ok;
    };
    // Columns are data bits, parity, stop bits and flow control, all as codes. Data-bits code 0 is
    // 5 bits and 3 is 8 bits; stop-bits code 1 is one and a half and 2 is two. So {3, 2, 2, 1}
    // reads as 8 data bits, even parity, two stop bits, hardware flow control.
    const Case cases[] = {
        {0, 0, 1, 0, true},  // 5 data bits with one and a half stop bits
        {3, 0, 1, 0, false}, // one and a half only with 5 data bits
        {0, 0, 2, 0, false}, // two stop bits never with 5
        {3, 2, 2, 1, true},  // 8E2 with hardware flow control
        {4, 0, 0, 0, false}, // no such data-bits code
        {3, 5, 0, 0, false}, // no such parity code
        {3, 0, 0, 3, false}, // no such flow-control code
    };
    for (const Case& c : cases) {
        // A fresh pty and port for each row, so that settings left by one row cannot decide the
        // next.
        ReceiverPty pty;
        cSerialPort port;
        EXPECT_EQ(port.Open(pty.Path(), kBaudCode115200, c.dataBits, c.parity, c.stopBits, c.flow), c.ok)
            << c.dataBits << "/" << c.parity << "/" << c.stopBits << "/" << c.flow;
        if (!c.ok) {
            // Each kind of refusal gives the same text and leaves the port closed, so a caller
            // cannot tell from the text which setting was at fault.
            EXPECT_EQ(port.LastFailure().text, "Driver: Could not setup com port");
            EXPECT_FALSE(port.IsOpen());
        }
    }
}

TEST(SerialPort, ReadWriteBytesWaitingAndPurge)
{
    ReceiverPty pty;
    cSerialPort port;
    ASSERT_TRUE(
        port.Open(pty.Path(), kBaudCode115200, kDataBitsCode8, kParityCodeNone, kStopBitsCodeOne, kFlowCodeNone));
    const uint8_t out[3] = {0xD3, 0x00, 0x00};
    ASSERT_TRUE(port.Write(out, 3));
    EXPECT_EQ(pty.Read(3), (rtxtest::Bytes{0xD3, 0x00, 0x00}));

    pty.Write({1, 2, 3, 4});
    // Bytes written to the master reach the slave side with some delay. Without this wait the
    // two-byte read and the count after it could see only part of the four bytes.
    ASSERT_TRUE(rtxtest::Eventually([&] { return port.BytesWaiting() == 4; }));
    uint8_t in[8] = {};
    size_t got = 0;
    // Takes two of the four bytes; the other two stay queued, which gives the later purge
    // something to discard.
    ASSERT_TRUE(port.Read(in, 2, &got));
    EXPECT_EQ(got, 2u);
    EXPECT_EQ(in[1], 2);
    EXPECT_EQ(port.BytesWaiting(), 2u);
    EXPECT_TRUE(port.Purge());
    EXPECT_EQ(port.BytesWaiting(), 0u);

    port.Close();
    // On a closed port Write and Read fail with a text of their own, while BytesWaiting simply
    // reports 0 and gives the caller no sign of a failure.
    EXPECT_FALSE(port.Write(out, 3));
    EXPECT_EQ(port.LastFailure().text, "Driver: Write Data Error");
    EXPECT_FALSE(port.Read(in, 1, &got));
    EXPECT_EQ(port.LastFailure().text, "Driver: Read Data Error");
    EXPECT_EQ(port.BytesWaiting(), 0u);
}

TEST(SerialPort, PurgeOfReceivedBytesLeavesTheLineUsable)
{
    ReceiverPty pty;
    cSerialPort port;
    ASSERT_TRUE(
        port.Open(pty.Path(), kBaudCode115200, kDataBitsCode8, kParityCodeNone, kStopBitsCodeOne, kFlowCodeNone));
    pty.Write({5, 6, 7});
    ASSERT_TRUE(rtxtest::Eventually([&] { return port.BytesWaiting() == 3; }));
    EXPECT_TRUE(port.Purge(cSerialPort::PurgeScope::Received));
    EXPECT_EQ(port.BytesWaiting(), 0u);

    // Traffic in both directions after the purge shows that it dropped only what had already
    // arrived and did not disturb the open line.
    const uint8_t out[3] = {0xD3, 0x01, 0xD2};
    ASSERT_TRUE(port.Write(out, 3));
    EXPECT_EQ(pty.Read(3), (rtxtest::Bytes{0xD3, 0x01, 0xD2}));
    pty.Write({8});
    ASSERT_TRUE(rtxtest::Eventually([&] { return port.BytesWaiting() == 1; }));

    port.Close();
    // Purging needs an open port, so the call reports false after Close.
    EXPECT_FALSE(port.Purge(cSerialPort::PurgeScope::Received));
}
