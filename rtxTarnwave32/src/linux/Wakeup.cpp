#include "linux/Wakeup.h"

#include <cerrno>
#include <cstdint>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace rtx {

cWakeup::cWakeup() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

cWakeup::~cWakeup()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void cWakeup::Signal()
{
    const uint64_t one = 1;
    // A full counter still leaves the descriptor readable, which is all that matters.
    [[maybe_unused]] ssize_t n = ::write(fd_, &one, sizeof one);
}

void cWakeup::Drain()
{
    uint64_t value;
    [[maybe_unused]] ssize_t n = ::read(fd_, &value, sizeof value);
}

WaitResult WaitForPortOrWakeup(int portFd, cWakeup& wakeup, int timeoutMs)
{
    pollfd fds[2] = {{wakeup.Descriptor(), POLLIN, 0}, {portFd, POLLIN, 0}};
    const nfds_t count = portFd >= 0 ? 2 : 1;
    int n;
    do {
        n = ::poll(fds, count, timeoutMs);
    } while (n < 0 && errno == EINTR);
    if (n < 0)
        return WaitResult::Failed;
    if (n == 0)
        return WaitResult::TimedOut;
    if (fds[0].revents & POLLIN) {
        wakeup.Drain();
        return WaitResult::Woken;
    }
    if (count == 2) {
        // A hang-up can come with POLLIN and nothing to read; report it so the caller paces.
        if (fds[1].revents & (POLLHUP | POLLERR | POLLNVAL))
            return WaitResult::PortHungUp;
        if (fds[1].revents & POLLIN)
            return WaitResult::PortReadable;
    }
    return WaitResult::TimedOut;
}

} // namespace rtx
