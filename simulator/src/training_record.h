// The Oxlet's 36-byte training record and its readable form (scenario files, dumps).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace tarnwave_sim {

constexpr std::size_t kTrainingRecordSize = 36;
constexpr std::size_t kMaxTrainings = 254;
constexpr std::size_t kTrainingAreaSize = kTrainingRecordSize * kMaxTrainings; // 9144

struct ActivityPoints {
    std::uint16_t code = 0;
    std::uint16_t points = 0; // tenths of a point
};

struct Training {
    std::uint8_t number = 0;
    std::uint8_t week = 0;
    std::array<std::uint8_t, 4> unused{};
    // Start as stored: year - 1900, month, day, hour, minute, second. Kept raw so that a
    // scenario can also describe a record with an impossible date.
    std::uint8_t year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    std::uint8_t hrAverage = 0;
    std::uint8_t hrMax = 0;
    std::uint16_t secondsBelow = 0, secondsIn = 0, secondsAbove = 0;
    std::uint32_t energy = 0; // as the Oxlet stores it: tenths of kcal (old) or kcal (new)
    std::array<ActivityPoints, 3> activities{};
};

std::array<std::uint8_t, kTrainingRecordSize> packTraining(const Training& t);
Training unpackTraining(const std::uint8_t* record);

// Readable form. from_json throws std::invalid_argument with a message naming the bad field.
Training trainingFromJson(const nlohmann::json& j);
nlohmann::json trainingToJson(const Training& t);
std::vector<Training> trainingsFromJson(const nlohmann::json& j);

} // namespace tarnwave_sim
