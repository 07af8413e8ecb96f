#include "pty_link.h"

#include "PseudoTerminal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace tarnwave_sim {
namespace {
// Bytes held for a host that does not read; beyond this the line "overflows" and drops them.
constexpr std::size_t kMaxPending = 1 << 20;
} // namespace

PtyLink::~PtyLink()
{
    close();
}

bool PtyLink::open(const std::string& linkPath, std::string& error)
{
    close();
    const auto fail = [&](const std::string& what) {
        error = what + ": " + std::strerror(errno);
        close();
        return false;
    };
    oxlet_pty::PseudoTerminal pty(O_NONBLOCK);
    if (!pty.IsOpen())
        return fail(pty.FailedStep());
    master_ = pty.Release();
    slavePath_ = pty.Path();
    const char* name = slavePath_.c_str();

    int on = 1;
    if (::ioctl(master_, TIOCPKT, &on) != 0)
        return fail("TIOCPKT");

    // Our own descriptor of the slave, taken before the watch starts: purging the line through
    // it raises no open or close event that could be mistaken for (or merged with) the host's.
    holder_ = ::open(name, O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (holder_ < 0)
        return fail(std::string("opening ") + name);

    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0)
        return fail("inotify_init1");
    if (::inotify_add_watch(inotify_, name, IN_OPEN | IN_CLOSE) < 0)
        return fail(std::string("watching ") + name);

    struct stat st {};
    if (::lstat(linkPath.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            errno = EEXIST;
            return fail(linkPath + " exists and is not a symlink");
        }
        ::unlink(linkPath.c_str());
    }
    if (::symlink(name, linkPath.c_str()) != 0)
        return fail("symlink " + linkPath);
    linkPath_ = linkPath;
    return true;
}

void PtyLink::close()
{
    if (!linkPath_.empty()) {
        // Only our own link goes; someone may have replaced it meanwhile.
        char target[PATH_MAX];
        const ssize_t n = ::readlink(linkPath_.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<std::size_t>(n)) == slavePath_)
            ::unlink(linkPath_.c_str());
        linkPath_.clear();
    }
    // The watch goes first, so that closing our own slave descriptor is not reported.
    if (inotify_ >= 0)
        ::close(inotify_);
    if (holder_ >= 0)
        ::close(holder_);
    if (master_ >= 0)
        ::close(master_);
    inotify_ = holder_ = master_ = -1;
    pending_.clear();
}

std::vector<PtyLink::WatchEvent> PtyLink::takeWatchEvents()
{
    std::vector<WatchEvent> events;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(inotify_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        for (ssize_t off = 0; off < n;) {
            const auto* e = reinterpret_cast<const inotify_event*>(buffer + off);
            if (e->mask & IN_OPEN)
                events.push_back(WatchEvent::Opened);
            if (e->mask & (IN_CLOSE_WRITE | IN_CLOSE_NOWRITE))
                events.push_back(WatchEvent::Closed);
            off += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    }
    return events;
}

bool PtyLink::discardUnreadInput()
{
    return holder_ >= 0 && ::tcflush(holder_, TCIFLUSH) == 0;
}

PtyLink::ReadResult PtyLink::read()
{
    ReadResult r;
    std::uint8_t buffer[4097];
    for (;;) {
        const ssize_t n = ::read(master_, buffer, sizeof buffer);
        if (n > 0) {
            // Packet mode: a leading 0 byte carries data, anything else is a status report.
            if (buffer[0] == TIOCPKT_DATA)
                r.data.insert(r.data.end(), buffer + 1, buffer + n);
            else if (buffer[0] & TIOCPKT_FLUSHREAD)
                r.hostFlushedInput = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN: all read (our own slave descriptor keeps the master from hanging up)
    }
    return r;
}

bool PtyLink::write(const std::vector<std::uint8_t>& bytes)
{
    if (master_ < 0)
        return false;
    if (pending_.size() + bytes.size() > kMaxPending)
        return false;
    pending_.insert(pending_.end(), bytes.begin(), bytes.end());
    writePending();
    return true;
}

bool PtyLink::writePending()
{
    while (!pending_.empty()) {
        const ssize_t n = ::write(master_, pending_.data(), pending_.size());
        if (n > 0) {
            pending_.erase(pending_.begin(), pending_.begin() + n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        pending_.clear();
        return false;
    }
    return true;
}

} // namespace tarnwave_sim
