// Time and timers for the simulated devices.
//
// Everything the receiver and the Oxlet do later (the next data packet, the next download
// chunk, a reply held back by a fault) is a timer on one Scheduler. The program drives it from
// its poll loop with the steady clock; the fuzzer drives it with a hand-moved clock, so the
// device logic never sleeps and never needs a thread of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

namespace tarnwave_sim {

using Clock = std::chrono::steady_clock;
using TimePoint = Clock::time_point;
using Duration = Clock::duration;
using TimerId = std::uint64_t;

class Scheduler {
public:
    virtual ~Scheduler() = default;
    virtual TimePoint now() const = 0;

    TimerId at(TimePoint when, std::function<void()> action);
    TimerId after(Duration delay, std::function<void()> action) { return at(now() + delay, std::move(action)); }
    void cancel(TimerId id);
    bool pending(TimerId id) const;

    // Runs every timer due at or before now(); timers added while running that are due too
    // run in the same call, up to `limit` timers in all. Returns the number run.
    std::size_t runDue(std::size_t limit = 100000);
    std::optional<TimePoint> nextDue() const;

private:
    struct Entry {
        TimerId id;
        std::function<void()> action;
    };
    std::multimap<TimePoint, Entry> timers_;
    std::map<TimerId, TimePoint> index_;
    TimerId nextId_ = 1;
};

// The real clock.
class SteadyScheduler final : public Scheduler {
public:
    TimePoint now() const override { return Clock::now(); }
};

// A clock that moves only when told to (fuzzing, unit checks).
class ManualScheduler final : public Scheduler {
public:
    TimePoint now() const override { return now_; }
    void advance(Duration d) { now_ += d; }
    // Moves the clock from timer to timer up to `until`, running each as it falls due.
    void runUntil(TimePoint until, std::size_t maxTimers);

private:
    TimePoint now_{};
};

} // namespace tarnwave_sim
