// Every frame that crossed the line, both ways, with what happened to it. Tests read it back
// through the control socket to see exactly what the host wrote.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "scheduler.h"

namespace tarnwave_sim {

enum class Direction { FromHost, ToHost };

struct LoggedFrame {
    double atMs = 0; // since the simulator started
    Direction direction = Direction::FromHost;
    std::vector<std::uint8_t> bytes;
    std::string note; // empty for a good frame; "bad check", "too long", "dropped", "corrupted", ...
};

class FrameLog {
public:
    explicit FrameLog(TimePoint origin, std::size_t capacity = 200000) : origin_(origin), capacity_(capacity) {}

    void add(TimePoint at, Direction direction, std::vector<std::uint8_t> bytes, std::string note = {});
    void clear() { frames_.clear(); }
    const std::deque<LoggedFrame>& frames() const { return frames_; }

    // One line each. `which` is "in", "out" or "all".
    std::string hex(const std::string& which) const;
    nlohmann::json json(const std::string& which) const;

private:
    TimePoint origin_;
    std::size_t capacity_;
    std::deque<LoggedFrame> frames_;
};

std::string toHex(const std::vector<std::uint8_t>& bytes);

} // namespace tarnwave_sim
