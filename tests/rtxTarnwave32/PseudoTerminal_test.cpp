// The shared pseudo-terminal set-up every stand-in in the tests uses.
#include "PseudoTerminal.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <termios.h>
#include <unistd.h>

namespace {

std::string ReadSome(int fd)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 2000) <= 0)
        return {};
    char buffer[64];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    return n > 0 ? std::string(buffer, size_t(n)) : std::string();
}

TEST(PseudoTerminal, SlaveSeesTheMastersBytesUnchangedAndNothingEchoes)
{
    oxlet_pty::PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen()) << pty.FailedStep();
    EXPECT_TRUE(pty.FailedStep().empty());
    EXPECT_EQ(pty.Path().rfind("/dev/pts/", 0), 0u);

    const int slave = ::open(pty.Path().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    termios tio{};
    ASSERT_EQ(::tcgetattr(slave, &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), speed_t(B115200));
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON), 0u);

    const std::string bytes("\xD3\r\n\x03\x7F", 5);
    ASSERT_EQ(::write(pty.Master(), bytes.data(), bytes.size()), ssize_t(bytes.size()));
    EXPECT_EQ(ReadSome(slave), bytes);
    // Raw line: what the slave read is not echoed back to the master.
    pollfd p{pty.Master(), POLLIN, 0};
    EXPECT_EQ(::poll(&p, 1, 50), 0);
    ::close(slave);
}

TEST(PseudoTerminal, ExtraFlagsReachTheMasterAndReleaseHandsItOver)
{
    int master = -1;
    {
        oxlet_pty::PseudoTerminal pty(O_NONBLOCK);
        ASSERT_TRUE(pty.IsOpen());
        EXPECT_NE(::fcntl(pty.Master(), F_GETFL) & O_NONBLOCK, 0);
        EXPECT_NE(::fcntl(pty.Master(), F_GETFD) & FD_CLOEXEC, 0);
        master = pty.Release();
        EXPECT_FALSE(pty.IsOpen());
    }
    // Still open after the helper is gone: the caller owns it now.
    EXPECT_NE(::fcntl(master, F_GETFD), -1);
    EXPECT_EQ(::close(master), 0);
}

} // namespace
