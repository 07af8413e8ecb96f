// Prints "figure NAME VALUE" lines:
//   parser_vs_line_rate      parser throughput / 11520 bytes/s (115200 baud, 10 bits a byte)
//   roundtrip_p50_ms         command round trip over a pseudo-terminal, median
//   roundtrip_p99_ms         the same, 99th percentile
//   idle_wakeups_vs_polling  worker wake-ups per second with an open, idle port / 1000
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "DeviceDriver.h"
#include "PseudoTerminal.h"
#include "DriverLog.h"
#include "FrameCodec.h"

using namespace rtx;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kLineBytesPerSecond = 11520.0;

std::vector<uint8_t> ReceiverFrame(uint8_t code, std::vector<uint8_t> payload)
{
    std::vector<uint8_t> f{0xD3, code, uint8_t(payload.size())};
    for (uint8_t b : payload)
        f.push_back(b);
    uint8_t x = 0;
    for (uint8_t b : f)
        x ^= b;
    f.push_back(x);
    return f;
}

double ParserVsLineRate()
{
    // A realistic mix: data packets, message events, download chunks, a little garbage.
    std::vector<uint8_t> stream;
    const auto packet = ReceiverFrame(65, {0, 0x40, 1, 2, 3, 4, 5, 6});
    const auto message = ReceiverFrame(68, {0, 0x30, 1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<uint8_t> chunkPayload{0, 0x11, 0, 1, 0};
    chunkPayload.resize(53, 0xAA);
    const auto chunk = ReceiverFrame(69, chunkPayload);
    while (stream.size() < (8u << 20)) {
        stream.insert(stream.end(), packet.begin(), packet.end());
        stream.insert(stream.end(), message.begin(), message.end());
        stream.insert(stream.end(), chunk.begin(), chunk.end());
        stream.push_back(0x00);
    }
    cFrameParser parser;
    uint64_t frames = 0;
    const int rounds = 5;
    const auto begin = Clock::now();
    for (int r = 0; r < rounds; ++r)
        parser.Feed(stream, [&](const ReplyRecord& f) { frames += f.length; });
    const double seconds = std::chrono::duration<double>(Clock::now() - begin).count();
    if (frames == 0)
        std::abort(); // keeps the work from being optimised away
    return (double(stream.size()) * rounds / seconds) / kLineBytesPerSecond;
}

// Plays a receiver that answers every command at once with an empty reply of the same code.
void Answer(int fd, std::atomic<bool>& stop)
{
    std::vector<uint8_t> pending;
    uint8_t buf[512];
    while (!stop.load()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0)
            continue;
        pending.insert(pending.end(), buf, buf + n);
        while (pending.size() >= 4 && pending.size() >= size_t(pending[2]) + 4) {
            const auto reply = ReceiverFrame(pending[1], {});
            [[maybe_unused]] ssize_t w = ::write(fd, reply.data(), reply.size());
            pending.erase(pending.begin(), pending.begin() + pending[2] + 4);
        }
    }
}

double Percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(q * double(v.size())))];
}

} // namespace

int main()
{
    SetLogSink([](const char*) {});
    std::printf("figure parser_vs_line_rate %.1f\n", ParserVsLineRate());

    oxlet_pty::PseudoTerminal pty;
    cDeviceDriver driver;
    if (!driver.Open(3, pty.Path())) {
        std::fprintf(stderr, "bench_driver: could not open %s\n", pty.Path().c_str());
        return 1;
    }
    {
        std::atomic<bool> stop{false};
        std::thread receiver(Answer, pty.Master(), std::ref(stop));
        std::vector<double> ms;
        for (int i = 0; i < 2000; ++i) {
            const auto begin = Clock::now();
            if (!driver.ChannelSetProfile(uint8_t(i % 200), 1)) {
                std::fprintf(stderr, "bench_driver: command %d unanswered\n", i);
                return 1;
            }
            ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - begin).count());
        }
        stop.store(true);
        receiver.join();
        std::printf("figure roundtrip_p50_ms %.3f\n", Percentile(ms, 0.50));
        std::printf("figure roundtrip_p99_ms %.3f\n", Percentile(ms, 0.99));
    }

    const double idleSeconds = 3.0;
    const uint64_t before = driver.WorkerWakeups();
    std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
    const double perSecond = double(driver.WorkerWakeups() - before) / idleSeconds;
    std::printf("figure idle_wakeups_vs_polling %.4f\n", perSecond / 1000.0);
    return 0;
}
