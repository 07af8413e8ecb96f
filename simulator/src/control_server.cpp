/*
 * Serves a line-based control protocol on a Unix socket from the caller's own poll loop, without
 * threads or locks. After listen succeeds, the caller repeatedly collects descriptors with
 * addPollFds, polls them and passes them to handlePoll, which accepts clients, gathers their input
 * and gives each complete line to handler_. Replies go through answer, which keeps unsent bytes in
 * the client's buffer until the socket can take more.
 */
#include "control_server.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tarnwave_sim {
namespace {
// A scenario's worth of trainings fits comfortably; a client sending endless bytes without a
// new line is cut off instead of growing the buffer without bound.
constexpr std::size_t kMaxLine = 4 << 20;
} // namespace

ControlServer::~ControlServer()
{
    for (auto& [fd, client] : clients_)
        ::close(fd);
    // Set only after listen has succeeded, so a path that another file occupies is not removed.
    if (listenFd_ >= 0) {
        ::close(listenFd_);
        ::unlink(path_.c_str());
    }
}

bool ControlServer::listen(const std::string& path, std::string& error)
{
    sockaddr_un addr{};
    // Equal length is refused too, because the terminating zero must fit in sun_path.
    if (path.size() >= sizeof addr.sun_path) {
        error = "control socket path too long: " + path;
        return false;
    }
    struct stat st {};
    // lstat looks at the path itself, so a symbolic link is refused even if it leads to a socket.
    if (::lstat(path.c_str(), &st) == 0) {
        if (!S_ISSOCK(st.st_mode)) {
            error = path + " exists and is not a socket";
            return false;
        }
        ::unlink(path.c_str()); // left over from a simulator that did not end cleanly
    }
    listenFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // Only the user running the simulator may drive it.
    const mode_t old = ::umask(0077);
    // bind creates the socket file, so the umask matters only here. It applies to the whole
    // process and is put back at once.
    const int rc = ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::umask(old);
    if (rc != 0 || ::listen(listenFd_, 16) != 0) {
        // The message is built before close, which could change errno.
        error = "control socket " + path + ": " + std::strerror(errno);
        ::close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    path_ = path;
    return true;
}

void ControlServer::addPollFds(std::vector<pollfd>& fds) const
{
    if (listenFd_ >= 0)
        fds.push_back({listenFd_, POLLIN, 0});
    // POLLOUT is requested only while output is queued; an idle socket is nearly always writable,
    // and poll would keep returning at once.
    for (const auto& [fd, client] : clients_)
        fds.push_back({fd, static_cast<short>(POLLIN | (client.out.empty() ? 0 : POLLOUT)), 0});
}

void ControlServer::handlePoll(const std::vector<pollfd>& fds)
{
    for (const auto& p : fds) {
        if (p.revents == 0)
            continue;
        if (p.fd == listenFd_) {
            // Takes all waiting connections until accept4 fails, normally because none is left.
            for (;;) {
                const int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (fd < 0)
                    break;
                clients_[fd];
            }
            continue;
        }
        auto it = clients_.find(p.fd);
        // The caller's list may hold descriptors of its own, and a client may have been dropped
        // since the poll.
        if (it == clients_.end())
            continue;
        if (p.revents & POLLOUT)
            answer(p.fd, std::string()); // flush what is queued
        if (!(p.revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char buffer[65536];
        const ssize_t n = ::read(p.fd, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR))
                continue;
            drop(p.fd);
            continue;
        }
        it->second.in.append(buffer, static_cast<std::size_t>(n));
        std::size_t eol;
        // The client is looked up afresh each round, because the handler may call answer, which
        // can drop it. With "a\r\nb" the handler gets "a", and "b" waits for its newline.
        while (clients_.count(p.fd) && (eol = clients_[p.fd].in.find('\n')) != std::string::npos) {
            std::string line = clients_[p.fd].in.substr(0, eol);
            clients_[p.fd].in.erase(0, eol + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            if (handler_)
                handler_(p.fd, line);
        }
        // Complete lines are already gone, so the limit applies only to the unfinished rest.
        if (clients_.count(p.fd) && clients_[p.fd].in.size() > kMaxLine)
            drop(p.fd);
    }
}

void ControlServer::answer(ClientId client, const std::string& line)
{
    auto it = clients_.find(client);
    // A client may have left before its answer is ready; the answer is then discarded.
    if (it == clients_.end())
        return;
    // An empty line only flushes what is queued; answers are never empty.
    if (!line.empty()) {
        it->second.out += line;
        it->second.out += '\n';
    }
    while (!it->second.out.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = ::send(client, it->second.out.data(), it->second.out.size(), MSG_NOSIGNAL);
        if (n > 0) {
            it->second.out.erase(0, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // The rest stays in out, and addPollFds then asks for POLLOUT so that handlePoll can
        // continue.
        if (n < 0 && errno == EAGAIN)
            return;
        drop(client);
        return;
    }
}

void ControlServer::drop(ClientId fd)
{
    ::close(fd);
    // Unsent output is lost with the entry, and iterators or references to it are invalid from
    // here on.
    clients_.erase(fd);
}

} // namespace tarnwave_sim
