#include "linux/UeventSocket.h"

#include "DriverLog.h"

#include <cerrno>
#include <cstring>
#include <linux/netlink.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace rtx {

namespace {

// A uevent carries at most a few kilobytes of fields; a datagram larger than this is not one.
constexpr size_t kMaxDatagram = 16384;

} // namespace

cUeventSocket::~cUeventSocket()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!boundPath_.empty()) {
        // Remove the socket file only while it is still the one we made.
        struct stat info {};
        if (::lstat(boundPath_.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_ino == boundInode_)
            ::unlink(boundPath_.c_str());
    }
}

cUeventSocket::cUeventSocket(cUeventSocket&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), kernel_(other.kernel_), boundPath_(std::move(other.boundPath_)),
      boundInode_(other.boundInode_)
{
    other.boundPath_.clear();
}

cUeventSocket& cUeventSocket::operator=(cUeventSocket&& other) noexcept
{
    // The other's socket comes here and ours goes into a temporary, which closes it (and
    // removes its file) as a whole object when it goes out of scope.
    cUeventSocket taken(std::move(other));
    std::swap(fd_, taken.fd_);
    std::swap(kernel_, taken.kernel_);
    boundPath_.swap(taken.boundPath_);
    std::swap(boundInode_, taken.boundInode_);
    return *this;
}

cUeventSocket cUeventSocket::OpenKernel()
{
    cUeventSocket socket;
    int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (fd < 0) {
        LogDriver("unplug detector: no kernel device events (netlink socket: %s)", std::strerror(errno));
        return socket;
    }
    // A burst of events (a hub with many devices going away) should not overrun the socket.
    const int bufferBytes = 1024 * 1024;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bufferBytes, sizeof bufferBytes);
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = 1; // the kernel's own broadcast
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        LogDriver("unplug detector: no kernel device events (netlink bind: %s)", std::strerror(errno));
        ::close(fd);
        return socket;
    }
    socket.fd_ = fd;
    socket.kernel_ = true;
    return socket;
}

cUeventSocket cUeventSocket::OpenLocal(const std::string& path)
{
    cUeventSocket socket;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        LogDriver("unplug detector: event socket path is empty or too long");
        return socket;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    // A socket left behind by an earlier run is replaced; any other file at the path is kept.
    struct stat existing {};
    if (::lstat(path.c_str(), &existing) == 0) {
        if (!S_ISSOCK(existing.st_mode)) {
            LogDriver("unplug detector: %s exists and is not a socket; not listening there", path.c_str());
            return socket;
        }
        ::unlink(path.c_str());
    }

    int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        LogDriver("unplug detector: event socket: %s", std::strerror(errno));
        return socket;
    }
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_PASSCRED, &on, sizeof on) != 0
        || ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0) {
        LogDriver("unplug detector: cannot listen at %s: %s", path.c_str(), std::strerror(errno));
        ::close(fd);
        return socket;
    }
    struct stat bound {};
    ::lstat(path.c_str(), &bound);
    socket.fd_ = fd;
    socket.boundPath_ = path;
    socket.boundInode_ = bound.st_ino;
    return socket;
}

cUeventSocket::Receive cUeventSocket::Take(std::vector<char>& datagram)
{
    if (fd_ < 0)
        return Receive::Nothing;
    datagram.resize(kMaxDatagram);
    iovec part{datagram.data(), datagram.size()};
    sockaddr_nl netlinkSender{};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(ucred))];
    msghdr message{};
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    if (kernel_) {
        message.msg_name = &netlinkSender;
        message.msg_namelen = sizeof netlinkSender;
    } else {
        message.msg_control = control;
        message.msg_controllen = sizeof control;
    }
    ssize_t got;
    do {
        got = ::recvmsg(fd_, &message, MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        if (errno == ENOBUFS) {
            // The kernel had more events than the socket could hold; some are lost, the rest
            // are still worth reading.
            LogDriver("unplug detector: device events were lost (receive buffer overrun)");
            return Receive::Rejected;
        }
        return Receive::Nothing;
    }
    if (message.msg_flags & MSG_TRUNC) {
        LogDriver("unplug detector: oversized device event dropped");
        return Receive::Rejected;
    }
    if (kernel_) {
        if (netlinkSender.nl_pid != 0)
            return Receive::Rejected; // not from the kernel
    } else {
        const ucred* sender = nullptr;
        for (cmsghdr* header = CMSG_FIRSTHDR(&message); header; header = CMSG_NXTHDR(&message, header))
            if (header->cmsg_level == SOL_SOCKET && header->cmsg_type == SCM_CREDENTIALS)
                sender = reinterpret_cast<const ucred*>(CMSG_DATA(header));
        if (!sender || (sender->uid != ::getuid() && sender->uid != 0)) {
            LogDriver("unplug detector: device event from another user ignored");
            return Receive::Rejected;
        }
    }
    datagram.resize(static_cast<size_t>(got));
    return Receive::Datagram;
}

} // namespace rtx
