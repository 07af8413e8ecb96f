// Apart from the other test files: <asm/termbits.h> cannot share a file with <termios.h>.
#include "LineRate.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace rtxtest {

unsigned long OutputRate(const std::string& devicePath)
{
    const int fd = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return 0;
    struct termios2 t {};
    const bool ok = ::ioctl(fd, TCGETS2, &t) == 0;
    ::close(fd);
    return ok ? t.c_ospeed : 0;
}

} // namespace rtxtest
