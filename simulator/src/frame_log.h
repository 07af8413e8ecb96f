// Every frame that crossed the line, both ways, with what happened to it. Tests read it back
// through the control socket to see exactly what the host wrote.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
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

    // Called with every frame as it is logged, and its number counted from the start (a clear
    // does not restart the count), so triggers see the frame the moment it crosses the line.
    using Observer = std::function<void(const LoggedFrame&, std::uint64_t number)>;

    void add(TimePoint at, Direction direction, std::vector<std::uint8_t> bytes, std::string note = {});
    void clear() { frames_.clear(); }
    void setObserver(Observer observer) { observer_ = std::move(observer); }
    std::uint64_t added() const { return added_; }
    double msSinceStart(TimePoint at) const { return std::chrono::duration<double, std::milli>(at - origin_).count(); }
    const std::deque<LoggedFrame>& frames() const { return frames_; }

    // One line each. `which` is "in", "out" or "all".
    std::string hex(const std::string& which) const;
    nlohmann::json json(const std::string& which) const;

private:
    TimePoint origin_;
    std::size_t capacity_;
    std::deque<LoggedFrame> frames_;
    std::uint64_t added_ = 0;
    Observer observer_;
};

std::string toHex(const std::vector<std::uint8_t>& bytes);

} // namespace tarnwave_sim
