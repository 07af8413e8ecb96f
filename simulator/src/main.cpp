// tarnwave-sim: serves a simulated Tarnwave receiver and Oxlet on a pseudo-terminal.
//
//   tarnwave-sim --link PATH [--scenario FILE] [--control PATH]
//
// Prints "ready PATH" on standard output once the port and the control socket exist; runs
// until the control command "quit", SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine.h"

namespace {

tarnwave_sim::Engine* runningEngine = nullptr;

void onSignal(int)
{
    if (runningEngine)
        runningEngine->requestStop(); // writes one byte to a pipe: safe in a handler
}

int usage()
{
    std::fprintf(stderr, "usage: tarnwave-sim --link PATH [--scenario FILE] [--control PATH]\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string link, scenarioFile, control;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--link" || arg == "--scenario" || arg == "--control") && i + 1 < argc) {
            (arg == "--link" ? link : arg == "--scenario" ? scenarioFile : control) = argv[++i];
        } else if (arg == "--help" || arg == "-h") {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "tarnwave-sim: unknown argument %s\n", arg.c_str());
            return usage();
        }
    }
    if (link.empty())
        return usage();
    if (control.empty())
        control = link + ".ctl";

    tarnwave_sim::Scenario scenario;
    try {
        scenario = scenarioFile.empty() ? tarnwave_sim::scenarioFromJsonText("{}")
                                        : tarnwave_sim::scenarioFromFile(scenarioFile);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarnwave-sim: %s\n", e.what());
        return 1;
    }

    tarnwave_sim::Engine engine(std::move(scenario), link, control);
    std::string error;
    if (!engine.start(error)) {
        std::fprintf(stderr, "tarnwave-sim: %s\n", error.c_str());
        return 1;
    }
    runningEngine = &engine;
    struct sigaction sa {};
    sa.sa_handler = onSignal;
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::fprintf(stderr, "tarnwave-sim: receiver on %s (%s), control socket %s\n", link.c_str(),
                 engine.slavePath().c_str(), control.c_str());
    std::printf("ready %s\n", link.c_str());
    std::fflush(stdout);
    engine.run();
    runningEngine = nullptr;
    return 0;
}
