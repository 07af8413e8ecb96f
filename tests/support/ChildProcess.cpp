/*
 * Forks and execs a program, then serves its three standard streams from one poll loop on the
 * calling thread, so neither side can stall the other on a full buffer. Each turn checks for the
 * child's end before the deadline, then moves whatever bytes are ready. A descriptor of -1 marks a
 * stream as closed and drops it from the poll set. Setup failures, time-outs and deaths by signal
 * all return with finished still false.
 */
#include "support/ChildProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace oxlet::test {

namespace {

// Resetting to -1 makes a second call harmless; otherwise it could close an unrelated descriptor
// that had since been given the same number.
void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// Appends what can be read now; closes fd at its end.
void ReadSome(int& fd, QByteArray& into)
{
    char buffer[16384];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0)
        into.append(buffer, n);
    else if (n == 0 || (errno != EINTR && errno != EAGAIN))
        CloseFd(fd);
}

} // namespace

ChildResult RunChild(const QString& program, const QStringList& args, const QByteArray& input, bool mergeErrors,
                     int timeoutMs)
{
    ChildResult result;
    // Everything the child needs is built before the fork.
    std::vector<std::string> strings{program.toStdString()};
    for (const QString& a : args)
        strings.push_back(a.toStdString());
    // These pointers lead into the buffers of strings, so that vector must not change from here
    // until the exec.
    std::vector<char*> argv;
    for (std::string& s : strings)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const std::string cannotRun = "cannot run " + strings.front() + "\n";

    // Standard input is a socket so that a child that stops reading gives an error, not SIGPIPE.
    int in[2] = {-1, -1}, out[2] = {-1, -1}, err[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in) != 0 || ::pipe2(out, O_CLOEXEC) != 0
        || (!mergeErrors && ::pipe2(err, O_CLOEXEC) != 0)) {
        for (int* fd : {&in[0], &in[1], &out[0], &out[1], &err[0], &err[1]})
            CloseFd(*fd);
        return result;
    }
    const pid_t pid = ::fork();
    // The dup2 copies lose the close-on-exec flag while the originals keep it. The child therefore
    // does not hold the parent's end of its own input, which would keep it from ever seeing end of
    // input.
    if (pid == 0) {
        ::dup2(in[0], STDIN_FILENO);
        ::dup2(out[1], STDOUT_FILENO);
        ::dup2(mergeErrors ? out[1] : err[1], STDERR_FILENO);
        ::execvp(argv[0], argv.data());
        [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, cannotRun.data(), cannotRun.size());
        ::_exit(127);
    }
    CloseFd(in[0]);
    CloseFd(out[1]);
    CloseFd(err[1]);
    int inFd = in[1], outFd = out[0], errFd = err[0];
    if (pid < 0) {
        CloseFd(inFd);
        CloseFd(outFd);
        CloseFd(errFd);
        return result;
    }

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    qsizetype written = 0;
    if (input.isEmpty())
        CloseFd(inFd);
    int status = 0;
    pid_t ended = 0;
    for (;;) {
        // The output is read until the program ends, not until the pipes close: a program may
        // leave a background process holding them.
        if (ended == 0)
            ended = ::waitpid(pid, &status, WNOHANG);
        // A waitpid error (-1) counts as an end too: the loop drains and stops, but the result
        // stays unfinished.
        const bool last = ended != 0;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!last && left.count() <= 0)
            break;
        pollfd fds[3];
        int n = 0;
        if (inFd >= 0)
            fds[n++] = {inFd, POLLOUT, 0};
        if (outFd >= 0)
            fds[n++] = {outFd, POLLIN, 0};
        if (errFd >= 0)
            fds[n++] = {errFd, POLLIN, 0};
        if (n == 0 && last)
            break;
        // The wait is capped at 20 ms so that the child's end is noticed soon: 3000 ms left waits
        // 20, 5 ms left waits 5.
        const int r = ::poll(fds, n, last ? 0 : static_cast<int>(std::min<long long>(left.count(), 20)));
        if (r < 0 && errno != EINTR)
            break;
        for (int i = 0; i < n && r > 0; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == inFd) {
                // A blocking send could deadlock with a child that is itself blocked writing
                // output; a partial send resumes at written next turn.
                const ssize_t sent =
                    ::send(inFd, input.constData() + written, input.size() - written, MSG_NOSIGNAL | MSG_DONTWAIT);
                if (sent > 0)
                    written += sent;
                if ((sent < 0 && errno != EINTR && errno != EAGAIN) || written == input.size())
                    CloseFd(inFd);
            } else if (fds[i].fd == outFd) {
                ReadSome(outFd, result.output);
            } else {
                ReadSome(errFd, result.errors);
            }
        }
        // Once the program has ended, drain until nothing more is readable right now.
        if (last && r <= 0)
            break;
    }
    CloseFd(inFd);
    CloseFd(outFd);
    CloseFd(errFd);
    // Reached on time-out or poll failure; the second waitpid reaps the killed child, and output
    // collected so far is still returned.
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return result;
    }
    if (ended == pid && WIFEXITED(status)) {
        result.finished = true;
        result.exitCode = WEXITSTATUS(status);
    }
    return result;
}

} // namespace oxlet::test
