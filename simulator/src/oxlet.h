// The Oxlet as seen through the radio: an identity and training count it broadcasts, a small
// memory image the station reads and writes in blocks, a clock, and its stored trainings.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "scenario.h"

namespace tarnwave_sim {

constexpr std::size_t kOxletMemorySize = 256;
constexpr std::size_t kMaxMessageReply = 48;

// Block addresses of the memory image.
constexpr std::uint16_t kPersonalInfoAddress = 0x00;
constexpr std::uint16_t kTargetTableAddress = 0x20;
constexpr std::uint16_t kActivityTableOldAddress = 0x54;
constexpr std::uint16_t kActivityTableNewAddress = 0xC0;

// Station message codes the Oxlet understands.
enum MessageCode : std::uint8_t {
    kMessageClockOrVersion = 3,
    kMessageReadBlock = 5,
    kMessageEndLink = 32,
    kMessageErase = 34,
};
constexpr std::uint8_t kClockSelector = 8;
constexpr std::uint8_t kVersionSelector = 16;

struct OxletClock {
    bool set = false;
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::uint32_t packed = 0;
};

struct MessageOutcome {
    bool ok = false;            // false: the Oxlet refuses; the receiver reports a failed message
    std::uint8_t replyCode = 0; // message code of the data reply (the request's code)
    std::vector<std::uint8_t> data;
    bool endsLink = false;
    const char* refusal = ""; // why, for the log
};

class Oxlet {
public:
    explicit Oxlet(const OxletSettings& settings);

    const OxletSettings& settings() const { return settings_; }
    bool present() const { return settings_.present; }
    bool inRange() const { return settings_.present && inRange_; }
    void setInRange(bool inRange) { inRange_ = inRange; }
    std::uint32_t serialNumber() const { return settings_.serialNumber; }
    std::uint8_t receptionLevel() const { return settings_.receptionLevel; }

    // Identity (big-endian) and training count, as broadcast in every data packet.
    std::array<std::uint8_t, 5> dataPacket() const;

    MessageOutcome handleMessage(std::uint8_t code, std::span<const std::uint8_t, 5> p);
    // Stores a block write; false (nothing stored) when it would reach past the memory image.
    bool writeBlock(std::uint16_t address, std::span<const std::uint8_t> data);

    // The bytes a download of `type` serves for [start, start + length): the stored training
    // records (or the whole 254-record area with fullLength). Empty optional when the type is
    // unknown or the range starts beyond the area.
    std::optional<std::vector<std::uint8_t>> downloadBytes(std::uint8_t type, std::uint32_t start, std::uint32_t length,
                                                           bool fullLength) const;

    const std::vector<Training>& trainings() const { return trainings_; }
    void setTrainings(std::vector<Training> trainings) { trainings_ = std::move(trainings); }
    const std::array<std::uint8_t, kOxletMemorySize>& memory() const { return memory_; }
    const OxletClock& clock() const { return clock_; }

    // Readable dumps.
    nlohmann::json memoryJson() const;
    nlohmann::json clockJson() const;

private:
    std::uint32_t memory32(std::size_t offset) const;

    OxletSettings settings_;
    bool inRange_;
    std::array<std::uint8_t, kOxletMemorySize> memory_{};
    std::vector<Training> trainings_;
    OxletClock clock_;
};

// Packed date-time of the clock message: second bits 0-5, minute 6-11, month 12-15, hour 16-20,
// day 21-25, year - 2000 26-31.
OxletClock unpackClock(std::uint32_t packed);

} // namespace tarnwave_sim
