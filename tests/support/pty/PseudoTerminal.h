#pragma once
// A pseudo-terminal as a device stand-in wants it: the stand-in keeps the master end, the host
// opens the slave path as its serial port, and the line is raw (8N1, 115200, no echo, no
// translation) from the start, so nothing the stand-in writes is changed before the host has
// set the line up.

#include <string>

namespace oxlet_pty {

class PseudoTerminal {
public:
    // extraMasterFlags joins O_RDWR | O_NOCTTY | O_CLOEXEC when the master is opened (for
    // instance O_NONBLOCK).
    explicit PseudoTerminal(int extraMasterFlags = 0);
    ~PseudoTerminal();
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    bool IsOpen() const { return master_ >= 0; }
    int Master() const { return master_; }
    const std::string& Path() const { return path_; }
    // The step that failed ("posix_openpt", "unlocking the pty", "ptsname", "tcgetattr",
    // "tcsetattr"), empty when the pty is open; errno is left as that step set it.
    const std::string& FailedStep() const { return failedStep_; }

    // Hands the master over to the caller, who closes it from then on.
    int Release();

private:
    // The failed step's name, or null when the pty is open and set up.
    const char* Open(int extraMasterFlags);

    int master_ = -1;
    std::string path_;
    std::string failedStep_;
};

} // namespace oxlet_pty
