// Serial device line of the legacy libraries: the receiver interface library's serial port
// (raw 8N1, exclusive), read through poll().
#include "tarnwave/LinePort.h"

#include "linux/SerialPort.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/ioctl.h>

namespace tarnwave {
namespace {

// The rates this generation's hosts may ask for.
bool supportedBaud(std::uint32_t baud)
{
    static const std::uint32_t rates[] = {1200,   2400,   4800,   9600,   19200,  38400,  57600,
                                          115200, 230400, 460800, 500000, 576000, 921600, 1000000};
    for (std::uint32_t rate : rates)
        if (rate == baud)
            return true;
    return false;
}

class SerialLine final : public LinePort {
public:
    explicit SerialLine(std::string path) : path_(std::move(path)) {}

    rtx::cSerialPort& port() { return port_; }

    ReadStatus read(std::uint8_t* buffer, std::size_t capacity, std::size_t& received, int timeoutMs) override
    {
        received = 0;
        pollfd p{port_.Descriptor(), POLLIN, 0};
        int n = ::poll(&p, 1, timeoutMs);
        if (n < 0)
            return errno == EINTR ? ReadStatus::NoData : ReadStatus::IoError;
        if (n == 0)
            return ReadStatus::NoData;
        std::size_t got = 0;
        errno = 0;
        const bool ok = port_.Read(buffer, capacity, &got);
        if (ok && got > 0) {
            received = got;
            return ReadStatus::Data;
        }
        if (ok && errno == EAGAIN)
            return ReadStatus::NoData;
        // 0 bytes after poll reported readiness, or EIO: the other side is gone (a pty whose
        // master closed, a USB serial adapter pulled out).
        return ReadStatus::IoError;
    }

    bool write(const std::uint8_t* data, std::size_t count) override { return port_.Write(data, count); }

    bool setDtr(bool raised) override { return port_.SetModemLine(TIOCM_DTR, raised); }
    bool setRts(bool raised) override { return port_.SetModemLine(TIOCM_RTS, raised); }

    bool purgeReceive() override { return port_.Purge(rtx::cSerialPort::PurgeScope::Received); }

    std::string describe() const override { return path_; }

private:
    rtx::cSerialPort port_;
    std::string path_;
};

} // namespace

std::unique_ptr<LinePort> openSerialLine(const std::string& path, std::uint32_t baud, std::string& error)
{
    if (!supportedBaud(baud)) {
        error = "unsupported baud rate " + std::to_string(baud);
        return nullptr;
    }
    auto line = std::make_unique<SerialLine>(path);
    // A rate above the port's baud codes is taken as the rate itself.
    if (!line->port().Open(path, static_cast<int>(baud), rtx::kDataBitsCode8, rtx::kParityCodeNone,
                           rtx::kStopBitsCodeOne, rtx::kFlowCodeNone)) {
        const rtx::cSerialPort::Failure& failure = line->port().LastFailure();
        error = "cannot open " + path + ": " + failure.text + ": " + std::strerror(failure.systemError);
        return nullptr;
    }
    return line;
}

} // namespace tarnwave
