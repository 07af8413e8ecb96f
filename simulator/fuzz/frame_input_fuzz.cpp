// libFuzzer target: arbitrary host bytes into the receiver, with the radio's clock moved on
// between pieces so that the replies, events and downloads the bytes trigger all run.
//
// Besides "no crash, no sanitizer report", every byte the receiver sends back must form good
// frames: start byte, a length of at most 128 and a correct check byte.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "receiver.h"
#include "scenario.h"
#include "scheduler.h"

namespace {

void checkFrames(const std::vector<std::uint8_t>& out)
{
    std::size_t i = 0;
    while (i < out.size()) {
        if (out[i] != 0xD3 || i + 3 > out.size())
            std::abort();
        const std::size_t n = out[i + 2];
        if (n > 128 || i + 4 + n > out.size())
            std::abort();
        std::uint8_t check = 0;
        for (std::size_t k = i; k < i + 3 + n; ++k)
            check ^= out[k];
        if (check != out[i + 3 + n])
            std::abort();
        i += 4 + n;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using namespace tarnwave_sim;
    static const Scenario scenario = [] {
        Scenario s = scenarioFromJsonText(R"({"pacing": {"line_timing": false, "link_delay_ms": 1,
            "packet_interval_ms": 5, "reply_latency_ms": 1, "chunk_interval_ms": 0}})");
        Training t;
        t.number = 1;
        t.week = 1;
        t.year = 126;
        t.month = 11;
        t.day = 30;
        for (int i = 0; i < 40; ++i)
            s.oxlet.trainings.push_back(t);
        return s;
    }();
    ManualScheduler clock;
    Receiver receiver(clock, scenario, clock.now());
    std::vector<std::uint8_t> out;
    receiver.setPortWriter([&](const std::vector<std::uint8_t>& bytes) {
        if (out.size() < (1u << 20))
            out.insert(out.end(), bytes.begin(), bytes.end());
        return true;
    });
    receiver.hostOpened();
    // The first byte of each piece says how long the radio runs before the piece goes in.
    std::size_t i = 0;
    while (i < size) {
        const std::size_t pause = data[i++];
        const std::size_t piece = std::min<std::size_t>(size - i, 16 + (pause & 31));
        clock.runUntil(clock.now() + std::chrono::milliseconds(pause), 100000);
        receiver.hostBytes({data + i, piece});
        i += piece;
    }
    clock.runUntil(clock.now() + std::chrono::seconds(2), 100000);
    checkFrames(out);
    return 0;
}
