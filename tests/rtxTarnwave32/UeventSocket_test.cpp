// Moving the unplug detector's event sockets: each socket is closed once, its file removed
// once, and the one moved in keeps working.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

#include "linux/UeventSocket.h"

using namespace rtx;

namespace {

bool Exists(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool Send(const std::string& path, const std::string& text)
{
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    std::snprintf(to.sun_path, sizeof to.sun_path, "%s", path.c_str());
    const bool sent =
        ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) == ssize_t(text.size());
    ::close(fd);
    return sent;
}

} // namespace

TEST(UeventSocketMove, AssignmentClosesTheOldSocketOnceAndKeepsTheNewOne)
{
    char dir[] = "/tmp/rtx-uevent-move-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    // Paths longer than a short string's inline buffer, so each one lives on the heap.
    const std::string first = std::string(dir) + "/first-event-socket";
    const std::string second = std::string(dir) + "/second-event-socket";
    {
        cUeventSocket a = cUeventSocket::OpenLocal(first);
        cUeventSocket b = cUeventSocket::OpenLocal(second);
        ASSERT_TRUE(a.Valid());
        ASSERT_TRUE(b.Valid());
        const int secondFd = b.Descriptor();

        a = std::move(b);
        EXPECT_FALSE(Exists(first)) << "the socket a held is closed and its file removed";
        EXPECT_TRUE(Exists(second));
        EXPECT_EQ(a.Descriptor(), secondFd);
        EXPECT_FALSE(b.Valid());

        ASSERT_TRUE(Send(second, "remove@/devices/x\0ACTION=remove"));
        std::vector<char> datagram;
        EXPECT_EQ(a.Take(datagram), cUeventSocket::Receive::Datagram);

        a = std::move(a); // self-assignment leaves the socket as it is
        EXPECT_TRUE(a.Valid());
        EXPECT_TRUE(Exists(second));
    }
    EXPECT_FALSE(Exists(second)) << "removed once, by its last owner";
    ::rmdir(dir);
}
