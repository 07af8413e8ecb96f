/*
 * Runs a simulator on a thread of this process or as a child program, and talks to both through
 * the same Unix control socket, one line out and one line back. Either way the simulator is
 * brought up first and connectControl() comes last, after which command() can be used. The child
 * reports that it is up by printing a ready line on its standard output. Each kind has its own
 * stop(), which its destructor also calls.
 */
#include "tarnwave_sim/simulator.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "engine.h"

namespace tarnwave_sim {
namespace {

// With no control path given, a link at "/tmp/tw" gets its control socket at "/tmp/tw.ctl".
std::string defaultControlPath(const SimulatorOptions& o)
{
    return o.controlPath.empty() ? o.linkPath + ".ctl" : o.controlPath;
}

// A scenario file wins over inline JSON; with neither, "{}" gives a scenario made of defaults.
Scenario loadScenario(const SimulatorOptions& o)
{
    if (!o.scenarioFile.empty())
        return scenarioFromFile(o.scenarioFile);
    return scenarioFromJsonText(o.scenarioJson.empty() ? "{}" : o.scenarioJson);
}

class InProcessSimulator final : public Simulator {
public:
    explicit InProcessSimulator(const SimulatorOptions& o)
        : Simulator(o.linkPath, defaultControlPath(o)), engine_(loadScenario(o), o.linkPath, defaultControlPath(o))
    {
        std::string error;
        // Started on the caller's thread, so a failure can be thrown from this constructor before
        // a thread exists.
        if (!engine_.start(error))
            throw std::runtime_error("simulator: " + error);
        thread_ = std::thread([this] { engine_.run(); });
        connectControl();
    }
    ~InProcessSimulator() override { stop(); }
    void stop() override
    {
        closeControl();
        // Must come before the join, which waits for run() to return. The joinable() test lets
        // stop() be called again, as the destructor does after an explicit stop.
        engine_.requestStop();
        if (thread_.joinable())
            thread_.join();
    }

private:
    Engine engine_;
    std::thread thread_;
};

class ChildSimulator final : public Simulator {
public:
    ChildSimulator(const std::string& program, const SimulatorOptions& o, std::chrono::milliseconds readyTimeout)
        : Simulator(o.linkPath, defaultControlPath(o))
    {
        std::string scenarioPath = o.scenarioFile;
        // The child takes its scenario as a path, so inline JSON goes through a temporary file.
        // mkstemp writes the final name into the array, which is why it is not a string literal.
        if (scenarioPath.empty() && !o.scenarioJson.empty()) {
            char name[] = "/tmp/tarnwave-sim-scenario-XXXXXX";
            const int fd = ::mkstemp(name);
            if (fd < 0)
                throw std::runtime_error(std::string("simulator: temporary scenario file: ") + std::strerror(errno));
            const bool written = ::write(fd, o.scenarioJson.data(), o.scenarioJson.size())
                                 == static_cast<ssize_t>(o.scenarioJson.size());
            ::close(fd);
            // Remembered before the write is checked. The file stays until the destructor, because
            // the child opens it at a time of its own.
            tempScenario_ = scenarioPath = name;
            if (!written)
                throw std::runtime_error("simulator: cannot write the temporary scenario file");
        }
        int out[2];
        // O_CLOEXEC closes both pipe ends in the child at execv. The copy that dup2 puts on
        // standard output does not carry the flag and survives.
        if (::pipe2(out, O_CLOEXEC) != 0)
            throw std::runtime_error(std::string("simulator: pipe: ") + std::strerror(errno));
        std::vector<std::string> args{program, "--link", linkPath(), "--control", controlPath()};
        if (!scenarioPath.empty()) {
            args.push_back("--scenario");
            args.push_back(scenarioPath);
        }
        const pid_t parent = ::getpid();
        pid_ = ::fork();
        if (pid_ < 0)
            throw std::runtime_error(std::string("simulator: fork: ") + std::strerror(errno));
        if (pid_ == 0) {
            // Die with the process that started us: a test that crashes or is killed must not
            // leave a simulator behind holding its output open. The signal follows the forking
            // thread, so a Simulator must live on the thread that started it. A parent that
            // died before the prctl took effect is seen by the pid check.
            if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
                ::_exit(127);
            ::dup2(out[1], STDOUT_FILENO);
            std::vector<char*> argv;
            for (auto& a : args)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            ::execv(program.c_str(), argv.data());
            // Reached only when execv has failed. Leaving with _exit skips the exit handlers
            // copied from the parent and closes the pipe, which awaitReady() sees as end of file.
            std::fprintf(stderr, "tarnwave-sim: cannot run %s: %s\n", program.c_str(), std::strerror(errno));
            ::_exit(127);
        }
        ::close(out[1]);
        // The parent has just closed its write end; if it kept it open, read() would not report
        // end of file when the child dies.
        stdout_ = out[0];
        awaitReady(readyTimeout);
        connectControl();
    }
    ~ChildSimulator() override
    {
        stop();
        if (!tempScenario_.empty())
            ::unlink(tempScenario_.c_str());
    }
    // Goes from polite to forceful: "quit", then SIGTERM, then SIGKILL, with up to five seconds
    // for the child to exit after each. Setting pid_ to -1 at the end turns later calls into
    // no-ops.
    void stop() override
    {
        if (pid_ <= 0)
            return;
        try {
            // Also throws when awaitReady() gives up, because the control socket is not connected
            // yet at that point.
            command("quit");
        } catch (const std::exception&) {
            // Already gone or not answering; the signals below end it.
        }
        closeControl();
        if (!reap(std::chrono::seconds(5))) {
            ::kill(pid_, SIGTERM);
            if (!reap(std::chrono::seconds(5))) {
                ::kill(pid_, SIGKILL);
                reap(std::chrono::seconds(5));
            }
        }
        if (stdout_ >= 0)
            ::close(stdout_);
        stdout_ = -1;
        pid_ = -1;
    }

private:
    void awaitReady(std::chrono::milliseconds timeout)
    {
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        std::string text;
        const std::string expected = "ready " + linkPath();
        for (;;) {
            // Worked out again on each round, so output that trickles in cannot stretch the
            // deadline.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd p{stdout_, POLLIN, 0};
            // The remaining time is tested first because poll() takes a negative timeout as
            // waiting without limit.
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
                stop();
                throw std::runtime_error("simulator: no \"ready\" line in time");
            }
            char buffer[256];
            const ssize_t n = ::read(stdout_, buffer, sizeof buffer);
            if (n <= 0) {
                stop();
                throw std::runtime_error("simulator: the program ended before it was ready (see its error output)");
            }
            text.append(buffer, static_cast<std::size_t>(n));
            // The line may arrive in pieces, so text grows until a newline shows up. Only the
            // first line counts, and it must name exactly this link path.
            const auto eol = text.find('\n');
            if (eol != std::string::npos) {
                if (text.substr(0, eol) != expected) {
                    stop();
                    throw std::runtime_error("simulator: unexpected first line: " + text.substr(0, eol));
                }
                return;
            }
        }
    }

    bool reap(std::chrono::milliseconds within)
    {
        const auto deadline = std::chrono::steady_clock::now() + within;
        for (;;) {
            int status = 0;
            const pid_t r = ::waitpid(pid_, &status, WNOHANG);
            // ECHILD means there is no such child left to wait for, which counts as gone.
            if (r == pid_ || (r < 0 && errno == ECHILD))
                return true;
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    pid_t pid_ = -1;
    int stdout_ = -1;
    std::string tempScenario_;
};

} // namespace

Simulator::Simulator(std::string linkPath, std::string controlPath)
    : linkPath_(std::move(linkPath)), controlPath_(std::move(controlPath))
{
    if (linkPath_.empty())
        throw std::runtime_error("simulator: a link path is required");
}

Simulator::~Simulator()
{
    closeControl();
}

std::unique_ptr<Simulator> Simulator::startInProcess(const SimulatorOptions& options)
{
    try {
        return std::make_unique<InProcessSimulator>(options);
    } catch (const std::invalid_argument& e) {
        // Scenario errors arrive as std::invalid_argument and leave as std::runtime_error, the
        // type the other failures here use. startChild() needs no such step, as it does not parse
        // the scenario itself.
        throw std::runtime_error(std::string("simulator: ") + e.what());
    }
}

std::unique_ptr<Simulator> Simulator::startChild(const std::string& program, const SimulatorOptions& options,
                                                 std::chrono::milliseconds readyTimeout)
{
    return std::make_unique<ChildSimulator>(program, options, readyTimeout);
}

void Simulator::connectControl()
{
    sockaddr_un addr{};
    // Equal length is refused too, because sun_path must also hold the terminating zero copied
    // below.
    if (controlPath_.size() >= sizeof addr.sun_path)
        throw std::runtime_error("simulator: control socket path too long");
    controlFd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (controlFd_ < 0)
        throw std::runtime_error(std::string("simulator: socket: ") + std::strerror(errno));
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, controlPath_.c_str(), controlPath_.size() + 1);
    if (::connect(controlFd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        // Saved before closeControl(), whose close() may change errno.
        const std::string why = std::strerror(errno);
        closeControl();
        throw std::runtime_error("simulator: cannot connect to " + controlPath_ + ": " + why);
    }
}

void Simulator::closeControl()
{
    if (controlFd_ >= 0)
        ::close(controlFd_);
    controlFd_ = -1;
    // Leftover bytes must not be taken for the answer to a command on a later connection.
    buffered_.clear();
}

std::string Simulator::command(const std::string& line)
{
    if (controlFd_ < 0)
        throw std::runtime_error("simulator: not connected");
    // An embedded newline would send two commands, and the second answer would then be returned
    // for the next call.
    if (line.find('\n') != std::string::npos)
        throw std::runtime_error("simulator: a command is one line");
    const std::string out = line + "\n";
    for (std::size_t sent = 0; sent < out.size();) {
        // MSG_NOSIGNAL turns a vanished peer into an error return; otherwise SIGPIPE could end the
        // whole process. The loop covers partial sends.
        const ssize_t n = ::send(controlFd_, out.data() + sent, out.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error(std::string("simulator: control connection lost: ") + std::strerror(errno));
        sent += static_cast<std::size_t>(n);
    }
    for (;;) {
        // The buffer is searched before reading, since an earlier read may have taken in more than
        // one line: "ok\nne" returns "ok" and keeps "ne".
        const auto eol = buffered_.find('\n');
        if (eol != std::string::npos) {
            std::string answer = buffered_.substr(0, eol);
            buffered_.erase(0, eol + 1);
            return answer;
        }
        char buffer[65536];
        const ssize_t n = ::read(controlFd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error("simulator: control connection closed");
        buffered_.append(buffer, static_cast<std::size_t>(n));
    }
}

} // namespace tarnwave_sim
