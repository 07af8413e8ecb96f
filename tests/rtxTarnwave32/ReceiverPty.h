#pragma once
// A pseudo-terminal whose master end a test plays as the receiver: the driver opens the slave
// path like a serial port; the test reads the driver's bytes and writes the receiver's bytes
// on the master, byte for byte.

#include "PseudoTerminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace rtxtest {

using Bytes = std::vector<uint8_t>;

// Builds a receiver frame by hand: D3, code, length, payload, XOR of all before.
inline Bytes ReceiverFrame(uint8_t code, Bytes payload)
{
    Bytes f{0xD3, code, uint8_t(payload.size())};
    for (uint8_t b : payload)
        f.push_back(b);
    uint8_t x = 0;
    for (uint8_t b : f)
        x ^= b;
    f.push_back(x);
    return f;
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

class ReceiverPty {
public:
    ReceiverPty()
    {
        if (!pty_.IsOpen())
            ADD_FAILURE() << "no pseudo-terminal: " << pty_.FailedStep();
    }

    const std::string& Path() const { return pty_.Path(); }
    int Master() const { return pty_.Master(); }

    void Write(const Bytes& bytes)
    {
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t n = ::write(pty_.Master(), bytes.data() + done, bytes.size() - done);
            ASSERT_GT(n, 0) << "writing to the pty master failed";
            done += size_t(n);
        }
    }

    // Reads exactly n bytes or fails the test after the time-out.
    Bytes Read(size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5))
    {
        Bytes out;
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (out.size() < n) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            pollfd p{pty_.Master(), POLLIN, 0};
            if (::poll(&p, 1, int(left.count())) <= 0)
                continue;
            uint8_t buf[256];
            ssize_t got = ::read(pty_.Master(), buf, std::min(sizeof buf, n - out.size()));
            if (got > 0)
                out.insert(out.end(), buf, buf + got);
        }
        EXTRA_CHECK(out.size() == n);
        return out;
    }

    // True when nothing arrives within the window (used to show a frame was never written).
    bool Silent(std::chrono::milliseconds window)
    {
        pollfd p{pty_.Master(), POLLIN, 0};
        return ::poll(&p, 1, int(window.count())) == 0;
    }

private:
    static void EXTRA_CHECK(bool ok) { EXPECT_TRUE(ok) << "the driver wrote fewer bytes than expected"; }
    oxlet_pty::PseudoTerminal pty_;
};

// Waits (without a fixed sleep) until pred holds or the time-out passes.
template <typename Pred>
bool Eventually(Pred pred, std::chrono::milliseconds timeout = std::chrono::seconds(5))
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace rtxtest
