// Prints "figure NAME VALUE" lines:
//   simulator_command_roundtrip_us   mean time from a command frame to its reply (no pacing)
//   simulator_download_unpaced_ms    254 records (9144 bytes), line timing off, no chunk gap
//   simulator_download_paced_ms      the same with 115200-baud line timing
//   simulator_download_line_ms       line time of the frames of that download
//   simulator_paced_over_line        paced time / line time (1.0 is a perfectly full line)
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "tarnwave_sim/simulator.h"

namespace {

using Clock = std::chrono::steady_clock;
using Bytes = std::vector<std::uint8_t>;

Bytes frame(std::uint8_t code, const Bytes& payload)
{
    Bytes f{0xD3, code, static_cast<std::uint8_t>(payload.size())};
    for (auto b : payload)
        f.push_back(b);
    std::uint8_t x = 0;
    for (auto b : f)
        x ^= b;
    f.push_back(x);
    return f;
}

struct Port {
    int fd;
    Bytes buf;
    explicit Port(const std::string& path) : fd(::open(path.c_str(), O_RDWR | O_NOCTTY)) {}
    ~Port() { ::close(fd); }
    void send(const Bytes& b) { [[maybe_unused]] auto n = ::write(fd, b.data(), b.size()); }
    // Next frame: {code, payload}; code -1 on time-out.
    std::pair<int, Bytes> next()
    {
        for (;;) {
            while (!buf.empty() && buf[0] != 0xD3)
                buf.erase(buf.begin());
            if (buf.size() >= 3 && buf.size() >= 4u + buf[2]) {
                const std::size_t n = buf[2];
                std::pair<int, Bytes> f{buf[1], Bytes(buf.begin() + 3, buf.begin() + 3 + static_cast<long>(n))};
                buf.erase(buf.begin(), buf.begin() + 4 + static_cast<long>(n));
                return f;
            }
            pollfd p{fd, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                return {-1, {}};
            std::uint8_t chunk[4096];
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n <= 0)
                return {-1, {}};
            buf.insert(buf.end(), chunk, chunk + n);
        }
    }
    std::pair<int, Bytes> expect(int code)
    {
        for (;;) {
            auto f = next();
            if (f.first == code || f.first < 0)
                return f;
        }
    }
};

std::string scenario(bool paced)
{
    std::string trainings;
    for (int i = 0; i < 254; ++i)
        trainings += std::string(i ? "," : "") + R"({"number": )" + std::to_string(1 + i % 250)
                     + R"(, "week": 1, "start": "2026-11-20 18:00:00", "energy": 400})";
    return std::string(R"({"pacing": {"line_timing": )") + (paced ? "true" : "false") +
           R"(, "link_delay_ms": 5, "packet_interval_ms": 50, "reply_latency_ms": 1, "chunk_interval_ms": 0},
              "oxlet": {"trainings": [)"
           + trainings + "]}}";
}

// Returns elapsed ms and the wire bytes of the download's frames.
std::pair<double, std::size_t> download(Port& port)
{
    const auto t0 = Clock::now();
    port.send(frame(30, {0, 0, 0, 0, 0, 0x00, 0x23, 0xB8}));
    std::size_t wire = 0;
    for (;;) {
        auto f = port.next();
        if (f.first < 0)
            return {-1, 0};
        if (f.first == 30 || f.first == 69)
            wire += f.second.size() + 4;
        if (f.first == 69 && f.second == Bytes{0, 2})
            break;
    }
    return {std::chrono::duration<double, std::milli>(Clock::now() - t0).count(), wire};
}

} // namespace

int main()
{
    char dir[] = "/tmp/bench-sim-XXXXXX";
    if (!::mkdtemp(dir))
        return 1;
    double paced = 0, lineMs = 0;
    for (bool pacedRun : {false, true}) {
        tarnwave_sim::SimulatorOptions options;
        options.linkPath = std::string(dir) + "/tty";
        options.scenarioJson = scenario(pacedRun);
        auto sim = tarnwave_sim::Simulator::startInProcess(options);
        Port port(sim->linkPath());
        port.expect(96);
        if (!pacedRun) {
            const int rounds = 1000;
            const auto t0 = Clock::now();
            for (int i = 0; i < rounds; ++i) {
                port.send(frame(1, {}));
                port.expect(1);
            }
            std::printf("figure simulator_command_roundtrip_us %.1f\n",
                        std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / rounds);
        }
        port.send(frame(25, {0}));
        port.expect(65);
        const auto [ms, wire] = download(port);
        if (ms < 0) {
            std::fprintf(stderr, "download did not finish\n");
            return 1;
        }
        if (pacedRun) {
            paced = ms;
            lineMs = static_cast<double>(wire) * 10 * 1000 / 115200;
            std::printf("figure simulator_download_paced_ms %.1f\n", paced);
            std::printf("figure simulator_download_line_ms %.1f\n", lineMs);
            std::printf("figure simulator_paced_over_line %.3f\n", paced / lineMs);
        } else {
            std::printf("figure simulator_download_unpaced_ms %.1f\n", ms);
        }
        sim->stop();
    }
    ::rmdir(dir);
    return 0;
}
