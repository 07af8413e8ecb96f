/*
 * Turns numeric parameter codes into termios settings and moves bytes over a descriptor that does
 * not block. Open locks the device, lets Configure save the settings it finds and apply new ones,
 * then clears stale input and pulses the control lines. In use, BytesWaiting tells how much Read
 * can fetch, while Write loops until all is accepted or its time is up. Close drops pending data,
 * raises the control lines and puts the saved settings back. Failures overwrite one shared record,
 * which a later successful read or write does not clear.
 */
#include "linux/SerialPort.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <thread>
#include <unistd.h>

namespace rtx {

namespace {

// A failed queue query records kTextStatus and a changed line error counter records
// kTextLineError, so a log can tell the two apart.
constexpr const char* kTextOpen = "Driver: Could not open com port";
constexpr const char* kTextSetup = "Driver: Could not setup com port";
constexpr const char* kTextStatus = "Driver: ClearCommError";
constexpr const char* kTextLineError = "Driver: ClearCommError Code";
constexpr const char* kTextWrite = "Driver: Write Data Error";
constexpr const char* kTextRead = "Driver: Read Data Error";
constexpr const char* kTextPurge = "Driver: Purge Error";

constexpr int kWriteMillisPerByte = 10;

// B0 serves as the "no constant for this rate" answer, for example for 56000. Configure must test
// for it, because termios takes B0 as an order to hang up, not as a speed.
speed_t StandardSpeed(unsigned long rate)
{
    switch (rate) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    case 460800:
        return B460800;
    case 921600:
        return B921600;
    default:
        return B0;
    }
}

} // namespace

cSerialPort::~cSerialPort()
{
    Close();
}

std::string cSerialPort::DevicePath(const std::string& portName)
{
    if (portName.find('/') != std::string::npos)
        return portName;
    return "/dev/" + portName;
}

// Code 12 gives 9600, and so does 9600 itself, since a value outside the table is passed through
// as a rate. Codes 17 and 18 both mean 57600.
unsigned long cSerialPort::BaudRateFor(int code)
{
    switch (code) {
    case 10:
        return 2400;
    case 11:
        return 4800;
    case 12:
        return 9600;
    case 13:
        return 14400;
    case 14:
        return 19200;
    case 15:
        return 38400;
    case 16:
        return 56000;
    case 17:
    case 18:
        return 57600;
    case 19:
        return 115200;
    case 20:
        return 128000;
    case 21:
        return 256000;
    default:
        return static_cast<unsigned long>(code);
    }
}

// Takes the error as an argument because errno may change before the record is made; Open, for
// one, closes the descriptor in between.
void cSerialPort::RecordFailure(const char* text, int systemError)
{
    failure_.failed = true;
    failure_.systemError = systemError;
    failure_.text = text;
}

bool cSerialPort::Open(const std::string& portName, int baudCode, int dataBitsCode, int parityCode, int stopBitsCode,
                       int flowCode)
{
    if (fd_ >= 0)
        Close();
    const std::string path = DevicePath(portName);
    // O_NONBLOCK keeps the open from waiting for a carrier signal and makes later reads and writes
    // return at once. O_NOCTTY stops the device from becoming the process's controlling terminal.
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        RecordFailure(kTextOpen, errno);
        return false;
    }
    // No sharing: refuse a port another process holds, and keep others out while we do.
    // TIOCEXCL does not stop privileged openers, so a lock on the device backs it up.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ioctl(fd, TIOCEXCL) != 0) {
        // Saved first because close may overwrite errno.
        const int err = errno;
        ::close(fd);
        RecordFailure(kTextOpen, err);
        return false;
    }
    // Set before Configure, which works on fd_. If Configure fails, IsOpen stays false while
    // Descriptor is already valid; Close, a new Open or the destructor then releases it.
    fd_ = fd;
    if (!Configure(baudCode, dataBitsCode, parityCode, stopBitsCode, flowCode)) {
        return false; // the descriptor stays until Close, as the driver's close releases it
    }
    open_ = true;
    ClearFailure();
    // A count kept from an earlier port would look like a change on this one, so the next query
    // only sets a new baseline.
    haveLineErrorCount_ = false;
    BytesWaiting(); // takes note of any line error from before we opened
    Purge();
    // Pulse the control lines so a receiver that watches them starts afresh.
    SetModemLine(TIOCM_DTR, true);
    SetModemLine(TIOCM_RTS, true);
    // Blocks the caller for at least 10 ms with both lines raised. They are then lowered and stay
    // low until SetModemLine raises them again, as Close does.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    SetModemLine(TIOCM_RTS, false);
    SetModemLine(TIOCM_DTR, false);
    return true;
}

// Works on a local copy and checks each code before tcsetattr, so a rejected code leaves the
// device's settings as they were. The settings found are saved first, for ReleaseDescriptor.
bool cSerialPort::Configure(int baudCode, int dataBitsCode, int parityCode, int stopBitsCode, int flowCode)
{
    termios t{};
    if (::tcgetattr(fd_, &t) != 0) {
        RecordFailure(kTextSetup, errno);
        return false;
    }
    original_ = t;
    haveOriginal_ = true;

    // Raw binary line: no echo, no line editing, no signals, no byte translation, no software
    // flow control, nothing stripped.
    ::cfmakeraw(&t);
    // CLOCAL makes the line ignore the carrier signal, and CREAD turns the receiver on.
    t.c_cflag |= CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY | ISTRIP);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0; // reads never block: the worker reads only what is waiting

    // The size is a field of several bits, so the old value must be cleared before a new one is
    // ORed in.
    t.c_cflag &= ~CSIZE;
    switch (dataBitsCode) {
    case 0:
        t.c_cflag |= CS5;
        break;
    case 1:
        t.c_cflag |= CS6;
        break;
    case 2:
        t.c_cflag |= CS7;
        break;
    case 3:
        t.c_cflag |= CS8;
        break;
    default:
        RecordFailure(kTextSetup, EINVAL);
        return false;
    }
    // One and a half stop bits exist only with 5 data bits (where CSTOPB means 1.5); two stop
    // bits never with 5.
    const bool fiveBits = dataBitsCode == 0;
    // Code 0 is one stop bit, 1 is one and a half, 2 is two. With 8 data bits, code 1 is refused
    // with EINVAL; with 5 data bits, code 2 is.
    if (stopBitsCode == 0) {
        t.c_cflag &= ~CSTOPB;
    } else if ((stopBitsCode == 1 && fiveBits) || (stopBitsCode == 2 && !fiveBits)) {
        t.c_cflag |= CSTOPB;
    } else {
        RecordFailure(kTextSetup, EINVAL);
        return false;
    }
    // Codes 1 to 4 are odd, even, mark and space. CMSPAR makes the parity bit constant: 1 with
    // PARODD, 0 without. INPCK turns on the check of received parity.
    t.c_cflag &= ~(PARENB | PARODD | CMSPAR);
    t.c_iflag &= ~INPCK;
    switch (parityCode) {
    case 0:
        break;
    case 1:
        t.c_cflag |= PARENB | PARODD;
        t.c_iflag |= INPCK;
        break;
    case 2:
        t.c_cflag |= PARENB;
        t.c_iflag |= INPCK;
        break;
    case 3:
        t.c_cflag |= PARENB | PARODD | CMSPAR;
        t.c_iflag |= INPCK;
        break;
    case 4:
        t.c_cflag |= PARENB | CMSPAR;
        t.c_iflag |= INPCK;
        break;
    default:
        RecordFailure(kTextSetup, EINVAL);
        return false;
    }
    t.c_cflag &= ~CRTSCTS;
    switch (flowCode) {
    case 0:
        break;
    case 1:
        t.c_cflag |= CRTSCTS;
        break;
    case 2:
        // The driver now acts on start and stop characters and takes them out of the input, so
        // this mode does not suit data that may contain them.
        t.c_iflag |= IXON | IXOFF;
        break;
    default:
        RecordFailure(kTextSetup, EINVAL);
        return false;
    }

    const unsigned long rate = BaudRateFor(baudCode);
    const speed_t speed = StandardSpeed(rate);
    if (speed != B0) {
        ::cfsetispeed(&t, speed);
        ::cfsetospeed(&t, speed);
    }
    if (::tcsetattr(fd_, TCSANOW, &t) != 0) {
        RecordFailure(kTextSetup, errno);
        return false;
    }
    // Must follow tcsetattr: t still holds the speed found at the start, and applying it later
    // would undo the custom rate.
    if (speed == B0 && !SetCustomBaudRate(fd_, rate)) {
        RecordFailure(kTextSetup, errno);
        return false;
    }
    baudCode_ = baudCode;
    dataBitsCode_ = dataBitsCode;
    parityCode_ = parityCode;
    stopBitsCode_ = stopBitsCode;
    flowCode_ = flowCode;
    return true;
}

// Needs a valid fd_, which Close checks. The settings go back before the close because they are
// applied through the descriptor.
void cSerialPort::ReleaseDescriptor()
{
    if (haveOriginal_)
        ::tcsetattr(fd_, TCSANOW, &original_);
    haveOriginal_ = false;
    ::close(fd_); // also releases the lock and the exclusive mode
    fd_ = -1;
}

// Returns false when there was nothing to close. Unsent output is dropped, not drained. The record
// is cleared last, so a failure during the purge does not outlast the close.
bool cSerialPort::Close()
{
    if (fd_ < 0)
        return false;
    Purge();
    SetModemLine(TIOCM_DTR, true);
    SetModemLine(TIOCM_RTS, true);
    ReleaseDescriptor();
    open_ = false;
    ClearFailure();
    return true;
}

bool cSerialPort::LineErrorSinceLastLook()
{
    // Framing, parity, overrun and break counters; devices without them (a pty) have no line
    // errors to report.
    serial_icounter_struct c{};
    if (::ioctl(fd_, TIOCGICOUNT, &c) != 0)
        return false;
    const uint64_t errors = uint64_t(c.frame) + c.parity + c.overrun + c.buf_overrun + c.brk;
    // Counts of 7, 7, 8, 8 over four looks give false, false, true, false: the first only sets the
    // baseline, and each change is reported once.
    const bool grew = haveLineErrorCount_ && errors != lineErrorsSeen_;
    lineErrorsSeen_ = errors;
    haveLineErrorCount_ = true;
    return grew;
}

// A result of 0 may mean an empty queue or a failure; only LastFailure tells them apart.
std::size_t cSerialPort::BytesWaiting()
{
    if (fd_ < 0)
        return 0;
    int waiting = 0;
    if (::ioctl(fd_, FIONREAD, &waiting) != 0) {
        RecordFailure(kTextStatus, errno);
        return 0;
    }
    if (LineErrorSinceLastLook()) {
        RecordFailure(kTextLineError, EIO);
        return 0;
    }
    return waiting > 0 ? static_cast<std::size_t>(waiting) : 0;
}

// True with *got at 0 means nothing was there, whether read returned 0 or EAGAIN. A read broken
// off by a signal is repeated.
bool cSerialPort::Read(uint8_t* buffer, std::size_t count, std::size_t* got)
{
    *got = 0;
    if (fd_ < 0) {
        RecordFailure(kTextRead, EBADF);
        return false;
    }
    ssize_t n;
    do {
        n = ::read(fd_, buffer, count);
    } while (n < 0 && errno == EINTR);
    if (n < 0) {
        if (errno == EAGAIN)
            return true; // nothing after all
        RecordFailure(kTextRead, errno);
        return false;
    }
    *got = static_cast<std::size_t>(n);
    return true;
}

bool cSerialPort::Write(const uint8_t* buffer, std::size_t count)
{
    if (fd_ < 0) {
        RecordFailure(kTextWrite, EBADF);
        return false;
    }
    // The whole write may take 10 ms per byte before it counts as failed.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kWriteMillisPerByte * (count ? count : 1));
    // The deadline covers the whole buffer and is not renewed by progress: 20 bytes get 200 ms in
    // total. After a failure, the first done bytes have already been handed to the device.
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fd_, buffer + done, count - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            RecordFailure(kTextWrite, errno);
            return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // Looked at only when a write made no progress. The cast rounds down, so less than 1 ms
        // left counts as expired.
        if (left.count() <= 0) {
            RecordFailure(kTextWrite, ETIMEDOUT);
            return false;
        }
        // The result of poll is not needed, since the next write shows whether there is room and
        // the deadline ends the loop.
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left.count()));
    }
    return true;
}

// A pseudo-terminal has no modem lines and answers ENOTTY or EINVAL: that is "no lines to
// drive", not a fault.
bool cSerialPort::SetModemLine(int line, bool raise)
{
    if (fd_ < 0)
        return false;
    // Both requests touch only the bits given in line, so DTR and RTS can be driven one at a time.
    if (::ioctl(fd_, raise ? TIOCMBIS : TIOCMBIC, &line) == 0)
        return true;
    return errno == ENOTTY || errno == EINVAL;
}

bool cSerialPort::Purge(PurgeScope scope)
{
    if (fd_ < 0)
        return false;
    if (::tcflush(fd_, scope == PurgeScope::Received ? TCIFLUSH : TCIOFLUSH) != 0) {
        RecordFailure(kTextPurge, errno);
        return false;
    }
    return true;
}

} // namespace rtx
