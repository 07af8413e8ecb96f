/*
 * Owns a pseudo-terminal that can be unplugged and plugged again while a background thread reads
 * what the host sends. The thread polls the master end together with a wake pipe and hands bytes
 * to the callback; write sends the other way from whichever thread calls it. mutex_ guards the
 * descriptors and the path, while writeMutex_ covers a whole write, and where both are needed
 * writeMutex_ is taken first.
 */
#include "legacy_sim/PtyEndpoint.h"

#include "PseudoTerminal.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <unistd.h>

namespace legacy_sim {

PtyEndpoint::PtyEndpoint(ByteHandler onHostBytes, std::string linkPath)
    : onHostBytes_(std::move(onHostBytes)), linkPath_(std::move(linkPath))
{
    // The pipe does not block, so the drain loop in readLoop ends when it is empty and a wake-up
    // cannot hang on a full pipe.
    if (::pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0)
        throw std::runtime_error("pipe failed");
    open();
    // Started last, because readLoop needs both the pipe and the terminal.
    reader_ = std::thread([this] { readLoop(); });
}

PtyEndpoint::~PtyEndpoint()
{
    stop_ = true;
    char b = 1;
    (void)!::write(wakePipe_[1], &b, 1);
    // The reader has to end before the descriptors it polls are closed.
    reader_.join();
    std::lock_guard lock(mutex_);
    closeLocked();
    ::close(wakePipe_[0]);
    ::close(wakePipe_[1]);
}

void PtyEndpoint::open()
{
    oxlet_pty::PseudoTerminal pty;
    if (!pty.IsOpen())
        throw std::runtime_error("no pty");
    const std::string slave = pty.Path();
    // Holding the slave end open keeps the master from reporting a hang-up whenever a host closes
    // the line. O_NOCTTY stops it from becoming the controlling terminal.
    int s = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (s < 0)
        throw std::runtime_error("cannot open " + slave);
    const int m = pty.Release();
    std::lock_guard lock(mutex_);
    master_ = m;
    slaveHold_ = s;
    path_ = slave;
    if (!linkPath_.empty()) {
        ::unlink(linkPath_.c_str());
        if (::symlink(slave.c_str(), linkPath_.c_str()) != 0)
            throw std::runtime_error("cannot link " + linkPath_);
    }
}

void PtyEndpoint::closeLocked()
{
    // The stable name goes first, so a host that sees its line fail finds no device there.
    if (!linkPath_.empty())
        ::unlink(linkPath_.c_str());
    if (slaveHold_ >= 0)
        ::close(slaveHold_);
    if (master_ >= 0)
        ::close(master_);
    // With both at -1 a second call closes nothing twice, as when the destructor runs after
    // unplug.
    slaveHold_ = master_ = -1;
}

std::string PtyEndpoint::path() const
{
    std::lock_guard lock(mutex_);
    return path_;
}

bool PtyEndpoint::plugged() const
{
    std::lock_guard lock(mutex_);
    return master_ >= 0;
}

bool PtyEndpoint::write(const std::vector<std::uint8_t>& bytes)
{
    // Held to the end, so frames from different threads do not mix and unplug cannot close fd
    // during the write. mutex_ is held only to copy the descriptor, which leaves the reader free.
    std::lock_guard writeLock(writeMutex_);
    int fd;
    {
        std::lock_guard lock(mutex_);
        fd = master_;
    }
    if (fd < 0)
        return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            // Part of the data may already have gone out when this returns false.
            return false;
        }
    }
    return true;
}

void PtyEndpoint::unplug()
{
    std::lock_guard writeLock(writeMutex_);
    std::lock_guard lock(mutex_);
    closeLocked();
    char b = 1;
    (void)!::write(wakePipe_[1], &b, 1);
}

void PtyEndpoint::plug()
{
    if (plugged())
        return;
    open();
    char b = 1;
    (void)!::write(wakePipe_[1], &b, 1);
}

void PtyEndpoint::readLoop()
{
    std::uint8_t buffer[512];
    while (!stop_) {
        int fd;
        {
            std::lock_guard lock(mutex_);
            fd = master_;
        }
        pollfd fds[2] = {{wakePipe_[0], POLLIN, 0}, {fd, POLLIN, 0}};
        // While unplugged only the pipe is polled. The 100 ms limit makes the loop look at stop_
        // again even without a wake-up.
        int n = ::poll(fds, fd >= 0 ? 2 : 1, 100);
        if (n <= 0)
            continue;
        if (fds[0].revents & POLLIN) {
            char drain[16];
            while (::read(wakePipe_[0], drain, sizeof drain) > 0) {
            }
            continue; // descriptors may have changed
        }
        if (fd < 0 || !(fds[1].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        ssize_t got;
        {
            // Read only if the pty polled is still the current one (unplug may have closed it).
            std::lock_guard lock(mutex_);
            if (fd != master_)
                continue;
            got = ::read(fd, buffer, sizeof buffer);
        }
        if (got > 0) {
            // Called without mutex_, because the callback may answer through write, which locks
            // it.
            onHostBytes_(buffer, static_cast<std::size_t>(got));
        } else {
            // EIO while no host has the line open: nothing to read, do not spin.
            pollfd wake{wakePipe_[0], POLLIN, 0};
            ::poll(&wake, 1, 5);
        }
    }
}

} // namespace legacy_sim
