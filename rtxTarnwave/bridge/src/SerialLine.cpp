// Serial device line: termios raw 8N1, exclusive, read through poll().
#include "tarnwave/LinePort.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tarnwave {
namespace {

bool baudConstant(std::uint32_t baud, speed_t& speed) {
    struct Entry { std::uint32_t rate; speed_t constant; };
    static const Entry table[] = {
        {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
        {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
        {230400, B230400}, {460800, B460800}, {500000, B500000}, {576000, B576000},
        {921600, B921600}, {1000000, B1000000},
    };
    for (const Entry& e : table) {
        if (e.rate == baud) {
            speed = e.constant;
            return true;
        }
    }
    return false;
}

class SerialLine final : public LinePort {
public:
    SerialLine(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
    ~SerialLine() override {
        if (fd_ >= 0) ::close(fd_);
    }

    ReadStatus read(std::uint8_t* buffer, std::size_t capacity, std::size_t& received,
                    int timeoutMs) override {
        received = 0;
        pollfd p{fd_, POLLIN, 0};
        int n = ::poll(&p, 1, timeoutMs);
        if (n < 0) return errno == EINTR ? ReadStatus::NoData : ReadStatus::IoError;
        if (n == 0) return ReadStatus::NoData;
        ssize_t got = ::read(fd_, buffer, capacity);
        if (got > 0) {
            received = static_cast<std::size_t>(got);
            return ReadStatus::Data;
        }
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return ReadStatus::NoData;
        // 0 bytes after poll reported readiness, or EIO: the other side is gone (a pty whose
        // master closed, a USB serial adapter pulled out).
        return ReadStatus::IoError;
    }

    bool write(const std::uint8_t* data, std::size_t count) override {
        std::size_t done = 0;
        while (done < count) {
            ssize_t n = ::write(fd_, data + done, count - done);
            if (n > 0) {
                done += static_cast<std::size_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno == EAGAIN) {
                // Output buffer full: give the line a bounded time to drain.
                pollfd p{fd_, POLLOUT, 0};
                if (::poll(&p, 1, 1000) <= 0 || (p.revents & (POLLERR | POLLHUP))) return false;
                continue;
            }
            return false;
        }
        return true;
    }

    bool setDtr(bool raised) override { return setLine(TIOCM_DTR, raised); }
    bool setRts(bool raised) override { return setLine(TIOCM_RTS, raised); }

    bool purgeReceive() override { return ::tcflush(fd_, TCIFLUSH) == 0; }

    std::string describe() const override { return path_; }

private:
    bool setLine(int line, bool raised) {
        int bits = line;
        if (::ioctl(fd_, raised ? TIOCMBIS : TIOCMBIC, &bits) == 0) return true;
        // Pseudo-terminals and some adapters have no modem lines; that is not a failure.
        return errno == ENOTTY || errno == EINVAL;
    }

    int fd_;
    std::string path_;
};

}  // namespace

std::unique_ptr<LinePort> openSerialLine(const std::string& path, std::uint32_t baud,
                                         std::string& error) {
    speed_t speed;
    if (!baudConstant(baud, speed)) {
        error = "unsupported baud rate " + std::to_string(baud);
        return nullptr;
    }
    int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open " + path + ": " + std::strerror(errno);
        return nullptr;
    }
    if (::ioctl(fd, TIOCEXCL) != 0 && errno != ENOTTY) {
        error = "cannot lock " + path + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    termios tio{};
    if (::tcgetattr(fd, &tio) != 0) {
        error = "not a serial device: " + path + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    ::cfmakeraw(&tio);
    tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS | CSIZE);
    tio.c_cflag |= CS8 | CLOCAL | CREAD;
    tio.c_iflag &= ~(IXON | IXOFF | IXANY);
    tio.c_cc[VMIN] = 0;
    tio.c_cc[VTIME] = 0;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0) {
        error = "cannot set up " + path + ": " + std::strerror(errno);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<SerialLine>(fd, path);
}

}  // namespace tarnwave
