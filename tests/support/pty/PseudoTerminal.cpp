/*
 * Opens the master end of a pseudo-terminal, notes the slave's path and makes the line raw, all
 * from the constructor. A failing step does not throw: it leaves the object closed with the step's
 * name kept, so IsOpen has to be asked before use. The destructor closes the master unless Release
 * has handed it over.
 */
#include "PseudoTerminal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

namespace oxlet_pty {

PseudoTerminal::PseudoTerminal(int extraMasterFlags)
{
    if (const char* failed = Open(extraMasterFlags)) {
        // close may overwrite errno, so the failed step's value is saved first and restored last.
        const int error = errno;
        failedStep_ = failed;
        if (master_ >= 0)
            ::close(master_);
        master_ = -1;
        path_.clear();
        errno = error;
    }
}

PseudoTerminal::~PseudoTerminal()
{
    if (master_ >= 0)
        ::close(master_);
}

int PseudoTerminal::Release()
{
    const int fd = master_;
    master_ = -1;
    return fd;
}

const char* PseudoTerminal::Open(int extraMasterFlags)
{
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | extraMasterFlags);
    if (master_ < 0)
        return "posix_openpt";
    if (::grantpt(master_) != 0 || ::unlockpt(master_) != 0)
        return "unlocking the pty";
    char name[PATH_MAX];
    if (::ptsname_r(master_, name, sizeof name) != 0)
        return "ptsname";
    path_ = name;

    // On Linux the terminal calls on the master act on the slave side.
    termios tio{};
    if (::tcgetattr(master_, &tio) != 0)
        return "tcgetattr";
    ::cfmakeraw(&tio);
    ::cfsetispeed(&tio, B115200);
    ::cfsetospeed(&tio, B115200);
    // CLOCAL ignores modem control lines; CREAD enables receiving.
    tio.c_cflag |= CLOCAL | CREAD;
    if (::tcsetattr(master_, TCSANOW, &tio) != 0)
        return "tcsetattr";
    return nullptr;
}

} // namespace oxlet_pty
