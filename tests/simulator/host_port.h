// The host's end for the simulator tests: opens the simulator's pty like a serial port and
// speaks the frame format with its own minimal writer and reader (nothing shared with the
// simulator's code, so the two check each other).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tarnwave_sim/simulator.h"

namespace simtest {

using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

Bytes commandFrame(std::uint8_t code, const Bytes& payload = {});

struct ReceivedFrame {
    std::uint8_t code = 0;
    Bytes payload;
    bool checkOk = true;
    std::chrono::steady_clock::time_point at;
    std::size_t wireBytes() const { return payload.size() + 4; }
};

class HostPort {
public:
    explicit HostPort(const std::string& path);
    ~HostPort();
    HostPort(const HostPort&) = delete;
    HostPort& operator=(const HostPort&) = delete;

    void send(std::uint8_t code, const Bytes& payload = {});
    void sendRaw(const Bytes& bytes);
    // The next frame, whatever it is; nullopt after the timeout.
    std::optional<ReceivedFrame> next(std::chrono::milliseconds timeout = 3000ms);
    // The next frame with this code; frames with other codes are kept in skipped().
    ReceivedFrame expect(std::uint8_t code, std::chrono::milliseconds timeout = 3000ms);
    // The next frame that is not a data packet (65) or a link notice (66).
    ReceivedFrame nextNonData(std::chrono::milliseconds timeout = 3000ms);
    // send() then the reply with that code or the error reply 64, whichever comes first.
    ReceivedFrame exchange(std::uint8_t code, const Bytes& payload = {});
    const std::vector<ReceivedFrame>& skipped() const { return skipped_; }
    void clearSkipped() { skipped_.clear(); }
    // Reads until the simulator hangs up; true when it did within the timeout.
    bool waitHangUp(std::chrono::milliseconds timeout);
    int fd() const { return fd_; }

private:
    bool fill(std::chrono::steady_clock::time_point deadline);
    int fd_ = -1;
    Bytes buffer_;
    std::vector<ReceivedFrame> skipped_;
};

// A scenario that runs the radio fast so tests wait milliseconds, not seconds.
nlohmann::json fastScenario();

std::string tempDir();

// "ok {json}" -> the json; fails the test on anything else.
nlohmann::json okJson(const std::string& answer);

std::uint32_t be24(const Bytes& b, std::size_t at);

} // namespace simtest
