// tarnwave_sim: a Tarnwave receiver with an Oxlet on channel 0, on a pseudo-terminal.
//
// A test starts a simulator, points the code under test at linkPath() as if it were the
// receiver's serial port, and steers or inspects the devices with one-line control commands
// (see simulator/README.md for the commands and the scenario format):
//
//     tarnwave_sim::SimulatorOptions options;
//     options.linkPath = dir + "/tty";
//     options.scenarioJson = R"({"oxlet": {"trainings": []}})";
//     auto sim = tarnwave_sim::Simulator::startInProcess(options);   // or startChild(...)
//     open_my_port(sim->linkPath());
//     sim->command("wait linked 5000");          // "ok" or "error timeout"
//     std::string memory = sim->command("dump memory json");  // "ok {...}"
//     sim->stop();                               // also done by the destructor
//
// Threads: the simulator serves on its own thread (in-process) or in its own process (child);
// command() may be called from any one thread at a time per Simulator object. Answers start with
// "ok" or "error". Failures to start or a lost control connection throw std::runtime_error.
#pragma once

#include <chrono>
#include <memory>
#include <string>

namespace tarnwave_sim {

struct SimulatorOptions {
    std::string linkPath;     // required: where the symlink to the pty slave is made
    std::string controlPath;  // control socket; empty means linkPath + ".ctl"
    std::string scenarioFile; // a scenario file ...
    std::string scenarioJson; // ... or the scenario text itself; both empty: built-in defaults
};

class Simulator {
public:
    // On a thread of this process; ready when this returns.
    static std::unique_ptr<Simulator> startInProcess(const SimulatorOptions& options);
    // Runs `program` (the tarnwave-sim executable) and waits for its "ready PATH" line. The
    // program is killed when the thread that started it ends (normally with its process), so a
    // crashed test leaves no simulator behind; start it on a thread that outlives it.
    static std::unique_ptr<Simulator> startChild(const std::string& program, const SimulatorOptions& options,
                                                 std::chrono::milliseconds readyTimeout = std::chrono::seconds(10));

    virtual ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    const std::string& linkPath() const { return linkPath_; }
    const std::string& controlPath() const { return controlPath_; }

    // Sends one control command and returns its answer line (without the new line).
    std::string command(const std::string& line);
    // Ends the simulator (the pty goes away); safe to call twice.
    virtual void stop() = 0;

protected:
    Simulator(std::string linkPath, std::string controlPath);
    void connectControl();
    void closeControl();

private:
    std::string linkPath_;
    std::string controlPath_;
    int controlFd_ = -1;
    std::string buffered_;
};

} // namespace tarnwave_sim
