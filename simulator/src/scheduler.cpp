/*
 * Keeps timers in a multimap sorted by due time, plus a map from id to due time that lets cancel()
 * look only at timers due at the same moment. Both maps must change together, since pending()
 * trusts the index alone.
 */
#include "scheduler.h"

namespace tarnwave_sim {

TimerId Scheduler::at(TimePoint when, std::function<void()> action)
{
    const TimerId id = nextId_++;
    timers_.emplace(when, Entry{id, std::move(action)});
    index_.emplace(id, when);
    return id;
}

void Scheduler::cancel(TimerId id)
{
    auto found = index_.find(id);
    if (found == index_.end())
        return;
    auto [first, last] = timers_.equal_range(found->second);
    for (auto it = first; it != last; ++it) {
        if (it->second.id == id) {
            timers_.erase(it);
            break;
        }
    }
    index_.erase(found);
}

bool Scheduler::pending(TimerId id) const
{
    return index_.count(id) != 0;
}

std::size_t Scheduler::runDue(std::size_t limit)
{
    std::size_t count = 0;
    while (count < limit && !timers_.empty() && timers_.begin()->first <= now()) {
        // Taken out of both maps before it runs, so the action may add or cancel timers freely.
        auto node = timers_.extract(timers_.begin());
        index_.erase(node.mapped().id);
        node.mapped().action();
        ++count;
    }
    return count;
}

std::optional<TimePoint> Scheduler::nextDue() const
{
    if (timers_.empty())
        return std::nullopt;
    return timers_.begin()->first;
}

void ManualScheduler::runUntil(TimePoint until, std::size_t maxTimers)
{
    std::size_t run = 0;
    while (run < maxTimers) {
        auto next = nextDue();
        if (!next || *next > until)
            break;
        // An overdue timer runs at the current time; the clock never moves back.
        if (*next > now_)
            now_ = *next;
        run += runDue(maxTimers - run);
    }
    if (now_ < until)
        now_ = until;
}

} // namespace tarnwave_sim
