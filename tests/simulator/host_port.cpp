/*
 * Builds command frames, writes them to the simulator's pty and cuts the bytes that come back into
 * frames again. Incoming bytes collect in one buffer that outlives each call, so a read may end
 * inside a frame or bring several. The waiting calls all rest on next() and differ in which frames
 * they return and which they put aside. A wait that runs out fails the running test and returns an
 * empty frame, so the caller goes on. The rest are the helpers the tests share: a fast scenario, a
 * temporary directory and two small parsers.
 */
#include "host_port.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

#include <gtest/gtest.h>

namespace simtest {

// A frame is the start byte D3, the code, the payload length, the payload and a check byte. Code
// 22 with payload {1} gives D3 16 01 01 C5. The length is a single byte, so a payload must not
// exceed 255 bytes.
Bytes commandFrame(std::uint8_t code, const Bytes& payload)
{
    Bytes f;
    f.reserve(payload.size() + 4);
    f.push_back(0xD3);
    f.push_back(code);
    f.push_back(static_cast<std::uint8_t>(payload.size()));
    for (auto b : payload)
        f.push_back(b);
    // The check byte is the XOR of everything before it, start byte included.
    std::uint8_t x = 0;
    for (auto b : f)
        x ^= b;
    f.push_back(x);
    return f;
}

HostPort::HostPort(const std::string& path)
{
    // O_NOCTTY keeps the pty from becoming the test's controlling terminal. O_NONBLOCK leaves the
    // waiting to poll(), and O_CLOEXEC keeps a started child program from inheriting the
    // descriptor and holding the line open.
    fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        throw std::runtime_error("cannot open " + path);
}

HostPort::~HostPort()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void HostPort::sendRaw(const Bytes& bytes)
{
    std::size_t done = 0;
    // A write may take part of the bytes, so the loop continues from where it stopped. A full line
    // (EAGAIN) or a signal (EINTR) just means another try, with no time limit; other errors throw.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno != EAGAIN && errno != EINTR)
            throw std::runtime_error("write to the simulator failed");
    }
}

void HostPort::send(std::uint8_t code, const Bytes& payload)
{
    sendRaw(commandFrame(code, payload));
}

// Waits until the deadline for input and does one read. False stands for a timeout, the end of the
// line and an error alike.
bool HostPort::fill(std::chrono::steady_clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fd_, POLLIN, 0};
    // A negative timeout would make poll() wait forever, so a deadline already passed becomes 0,
    // which still picks up bytes that are ready.
    if (::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count()))) <= 0)
        return false;
    std::uint8_t chunk[4096];
    const ssize_t n = ::read(fd_, chunk, sizeof chunk);
    if (n <= 0)
        return false;
    buffer_.insert(buffer_.end(), chunk, chunk + n);
    return true;
}

// The buffer is looked at before any waiting, so a frame already received is returned even with a
// timeout of 0.
std::optional<ReceivedFrame> HostPort::next(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        // Resynchronise on the start byte, then take a whole frame if it is there.
        while (!buffer_.empty() && buffer_[0] != 0xD3)
            buffer_.erase(buffer_.begin());
        // The length is at index 2, so three bytes must be there before it is read. A length of 1
        // then needs 5 bytes in all.
        if (buffer_.size() >= 3 && buffer_.size() >= 4u + buffer_[2]) {
            ReceivedFrame f;
            f.code = buffer_[1];
            const std::size_t n = buffer_[2];
            f.payload.assign(buffer_.begin() + 3, buffer_.begin() + 3 + static_cast<std::ptrdiff_t>(n));
            std::uint8_t x = 0;
            for (std::size_t i = 0; i < 3 + n; ++i)
                x ^= buffer_[i];
            // A frame with a wrong check byte is returned and marked, not dropped, so that tests
            // can see it.
            f.checkOk = x == buffer_[3 + n];
            // This is the time the frame was taken from the buffer. Of two frames that came in one
            // read, the second is stamped when next() is called for it.
            f.at = std::chrono::steady_clock::now();
            buffer_.erase(buffer_.begin(), buffer_.begin() + 4 + static_cast<std::ptrdiff_t>(n));
            return f;
        }
        if (!fill(deadline))
            return std::nullopt;
    }
}

ReceivedFrame HostPort::expect(std::uint8_t code, std::chrono::milliseconds timeout)
{
    // One deadline covers the whole search, so a stream of other frames cannot stretch the
    // timeout.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        auto f = next(std::max(left, 0ms));
        if (!f) {
            ADD_FAILURE() << "no frame with code " << int(code) << " in time";
            return {};
        }
        if (f->code == code)
            return *f;
        // Skipped frames are kept for inspection; later calls do not search them.
        skipped_.push_back(*f);
    }
}

ReceivedFrame HostPort::nextNonData(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        auto f = next(std::max(left, 0ms));
        if (!f) {
            ADD_FAILURE() << "no frame in time";
            return {};
        }
        if (f->code != 65 && f->code != 66)
            return *f;
        skipped_.push_back(*f);
    }
}

// The error reply is accepted whichever command it names, and input from before the send is not
// discarded. A matching frame left unread earlier would be taken as this reply.
ReceivedFrame HostPort::exchange(std::uint8_t code, const Bytes& payload)
{
    send(code, payload);
    const auto deadline = std::chrono::steady_clock::now() + 3000ms;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        auto f = next(std::max(left, 0ms));
        if (!f) {
            ADD_FAILURE() << "no reply to command " << int(code);
            return {};
        }
        if (f->code == code || f->code == 64)
            return *f;
        skipped_.push_back(*f);
    }
}

// Bytes read here are thrown away and do not reach the buffer, so frames still on the line are
// lost to next().
bool HostPort::waitHangUp(std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count()))) <= 0)
            return false;
        if (p.revents & POLLHUP)
            return true;
        std::uint8_t chunk[4096];
        const ssize_t n = ::read(fd_, chunk, sizeof chunk);
        // A hang-up can show as the end of input or, on a Linux pty, as EIO. EAGAIN only means
        // that there is nothing to read yet.
        if (n == 0 || (n < 0 && errno == EIO))
            return true;
    }
}

// Tests compare replies with these numbers, so a change here reaches their expected bytes. Each
// call parses a new object, which a test may alter freely.
nlohmann::json fastScenario()
{
    return nlohmann::json::parse(R"({
      "receiver": {"channels": 8, "startup_notice": true, "startup_notice_delay_ms": 5,
                   "serial_number": 1193046, "radio_id": 6636321,
                   "software_revision": 530, "hardware_revision": 259, "descriptor": 7},
      "oxlet": {"serial_number": 7300451, "hardware_version": "3.1", "software_version": "2.9",
                "reception_level": 170,
                "personal": {"online_id": 4242, "member_id": 1001, "birth_date": "1984-03-15",
                             "weight": 64, "factor": 2150, "iant_hr": 158, "fitness": 34,
                             "start_date": "2026-11-16", "test_date": "2026-11-12", "belt_id": 99887766},
                "targets": [[1, 2, 3, 4], [5, 6, 7, 8]],
                "activities": [{"code": 2, "factor": 2150, "points": 12, "period": 360,
                                "lower": [130, 131, 132, 133], "upper": [150, 151, 152, 153]}],
                "trainings": [
                  {"number": 1, "week": 1, "start": "2026-11-16 18:30:00", "hr_avg": 138, "hr_max": 162,
                   "time_below": 240, "time_in": 2460, "time_above": 180, "energy": 468,
                   "activities": [{"code": 1, "points": 95}, {"code": 2, "points": 40}]},
                  {"number": 2, "week": 1, "start": "2026-11-18 07:15:00", "hr_avg": 132, "hr_max": 151,
                   "time_below": 300, "time_in": 2520, "time_above": 60, "energy": 402,
                   "activities": [{"code": 2, "points": 120}]}
                ]},
      "pacing": {"line_timing": false, "link_delay_ms": 5, "packet_interval_ms": 20,
                 "reply_latency_ms": 1, "chunk_interval_ms": 0}
    })");
}

std::string tempDir()
{
    // mkdtemp() writes the final name over the X's, so this has to be a writable array. The caller
    // removes the directory.
    char name[] = "/tmp/simtest-XXXXXX";
    if (!::mkdtemp(name))
        throw std::runtime_error("mkdtemp failed");
    return name;
}

nlohmann::json okJson(const std::string& answer)
{
    if (answer.rfind("ok ", 0) != 0) {
        ADD_FAILURE() << "answer: " << answer;
        return {};
    }
    return nlohmann::json::parse(answer.substr(3));
}

// Reads three bytes with the high one first: 00 03 E9 is 1001. at() throws when the payload is too
// short.
std::uint32_t be24(const Bytes& b, std::size_t at)
{
    return (static_cast<std::uint32_t>(b.at(at)) << 16) | (b.at(at + 1) << 8) | b.at(at + 2);
}

} // namespace simtest
