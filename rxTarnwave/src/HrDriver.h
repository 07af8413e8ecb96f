// Command layer of the heart-rate library: the command exchange with its retries and error
// mapping, event pumping into the per-channel heart-rate and beat rings, and the beat interval
// conversion. One driver exists while a port is open.
#pragma once

#include "HrPort.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace rx_legacy {

constexpr unsigned kMaxChannels = 126;
constexpr int kAttempts = 4;

struct HeartRateEntry {
    std::uint16_t heartRate = 0;
    std::uint16_t state = 0;
};

struct ChannelRings {
    std::array<HeartRateEntry, 5> heartRates{};
    std::uint8_t hrWrite = 0, hrRead = 0;
    std::array<std::uint16_t, 10> beats{};
    std::uint8_t beatWrite = 0, beatRead = 0;
    std::optional<std::int32_t> accumulator; // unset until the first beat
};

// Turns one beat value into what the host gets: a status (8 or less) or milliseconds.
std::uint32_t convertBeat(std::uint16_t beat, std::optional<std::int32_t>& accumulator);

class HrDriver {
public:
    explicit HrDriver(std::unique_ptr<HrPort> port);

    HrPort& port() { return *port_; }
    std::uint8_t portError() const { return port_->error(); }

    // Sends the command and takes its reply; up to 4 attempts. On failure errorState tells why.
    bool exchange(std::uint8_t code, std::uint8_t p1, std::uint8_t p2, Frame* reply = nullptr);
    void sendZeroFrame() { port_->send(Frame{}); }
    // Takes events (and, while waiting, the reply) from the line.
    void pump(bool wait);

    // Count of channels, found by initialisation.
    std::uint8_t channelCount = 0;
    std::uint16_t errorState = 0;
    void resetRings();

    bool takeHeartRate(std::uint8_t channel, HeartRateEntry& out);
    bool takeBeat(std::uint8_t channel, std::uint16_t& beat);
    std::optional<std::int32_t>& accumulator(std::uint8_t channel) { return rings_[channel].accumulator; }

private:
    void onHeartRateEvent(const Frame& f);
    void onBeatEvent(const Frame& f);

    std::unique_ptr<HrPort> port_;
    Frame lastReply_;
    std::uint8_t lastChannel_ = 255;
    std::array<ChannelRings, kMaxChannels> rings_{};
};

} // namespace rx_legacy
