// One running simulator: the pty, the control socket and the simulated devices, driven by a
// single poll loop on one thread, so the devices need no locks.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "control_server.h"
#include "pty_link.h"
#include "receiver.h"
#include "scenario.h"
#include "scheduler.h"

namespace tarnwave_sim {

class Engine {
public:
    Engine(Scenario scenario, std::string linkPath, std::string controlPath);
    ~Engine();

    // Creates the pty, its symlink and the control socket.
    bool start(std::string& error);
    // Serves until a "quit" command or requestStop(). Runs on the calling thread.
    void run();
    // Safe from any thread.
    void requestStop();

    const std::string& linkPath() const { return linkPath_; }
    const std::string& controlPath() const { return controlPath_; }
    std::string slavePath() const { return pty_.slavePath(); }

    // One control line, answered through `answer` now or later (waits). Public for the fuzzer
    // and for anyone embedding the engine.
    void control(const std::string& line, std::function<void(const std::string&)> answer);

private:
    struct Waiter {
        std::function<bool()> done;
        std::function<void(const std::string&)> answer;
        TimePoint deadline;
    };
    // "on": a control command that runs once, when the count-th good frame of a code (and
    // payload byte, if given) has crossed the line in the given direction.
    struct Trigger {
        int id = 0;
        Direction direction = Direction::FromHost;
        std::uint8_t code = 0;
        bool anyCode = false;
        int payloadIndex = -1; // -1: any payload
        bool atLeast = false;  // payload byte >= value rather than ==
        std::uint8_t value = 0;
        unsigned count = 1;
        unsigned seen = 0;
        std::string command;
        std::string match; // as given, for the listing
        bool fired = false;
        std::uint64_t logPosition = 0; // frames in the log when it fired
        double firedAtMs = 0;
        std::string answer;
    };

    void pollOnce();
    void serviceWatch();
    void serviceMaster(short revents);
    void checkWaiters();
    void hostClosed();
    void log(const std::string& text) const;
    std::string dump(const std::vector<std::string>& args);
    void wait(const std::vector<std::string>& args, std::function<void(const std::string&)> answer);
    std::string arm(const std::string& line, const std::vector<std::string>& args);
    void frameSeen(Direction direction, const std::vector<std::uint8_t>& bytes);
    Trigger* trigger(int id);

    SteadyScheduler scheduler_;
    Scenario scenario_;
    std::string linkPath_;
    std::string controlPath_;
    std::unique_ptr<Receiver> receiver_;
    PtyLink pty_;
    ControlServer controlServer_;
    int wakeRead_ = -1, wakeWrite_ = -1;
    std::atomic<bool> stop_{false};
    std::vector<Waiter> waiters_;
    std::vector<Trigger> triggers_;
    int nextTriggerId_ = 1;
    // Descriptors of the slave held by hosts, counted from the watch events.
    int hostOpenCount_ = 0;
};

} // namespace tarnwave_sim
