// Kept apart from <termios.h>: <asm/termbits.h> defines the same names differently.
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace rtx {

bool SetCustomBaudRate(int fd, unsigned long rate)
{
    struct termios2 t;
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return false;
    t.c_cflag &= ~CBAUD;
    t.c_cflag |= BOTHER;
    t.c_ispeed = rate;
    t.c_ospeed = rate;
    return ::ioctl(fd, TCSETS2, &t) == 0;
}

} // namespace rtx
