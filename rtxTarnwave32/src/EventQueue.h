#pragma once
// cEventQueue: a first-in-first-out queue of data or message records, filled by the worker
// thread and drained by the host; every access holds the queue's own lock.
//
// The queue is bounded: a host that stops draining it must not make the worker grow it until
// memory runs out. When it is full the oldest record makes room and is counted as dropped.

#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "DriverRecords.h"
#include "Sync.h"

namespace rtx {

template <typename Record>
class cEventQueue {
public:
    static constexpr std::size_t kDefaultBound = 10000;

    explicit cEventQueue(std::size_t bound = kDefaultBound) : bound_(bound ? bound : 1) {}

    // False when the oldest record was dropped to make room.
    bool Push(const Record& r)
    {
        std::lock_guard<cLock> g(lock_);
        bool kept = true;
        if (queue_.size() >= bound_) {
            queue_.pop_front();
            ++dropped_;
            kept = false;
        }
        queue_.push_back(r);
        return kept;
    }

    // Records dropped for lack of room since construction.
    uint64_t Dropped() const
    {
        std::lock_guard<cLock> g(lock_);
        return dropped_;
    }

    std::size_t Bound() const { return bound_; }

    // Takes records from the head until one is deliverable; undeliverable ones are dropped.
    template <typename Deliverable>
    std::optional<Record> TakeFirst(Deliverable&& deliverable)
    {
        std::lock_guard<cLock> g(lock_);
        while (!queue_.empty()) {
            Record r = queue_.front();
            queue_.pop_front();
            if (deliverable(r))
                return r;
        }
        return std::nullopt;
    }

    bool Empty() const
    {
        std::lock_guard<cLock> g(lock_);
        return queue_.empty();
    }

    std::size_t Size() const
    {
        std::lock_guard<cLock> g(lock_);
        return queue_.size();
    }

    bool HasChannel(uint8_t channel) const
    {
        std::lock_guard<cLock> g(lock_);
        for (const Record& r : queue_)
            if (r.channel == channel)
                return true;
        return false;
    }

    // Withdraws a channel's records: they stay queued but are marked with channel 255 so the
    // host's next take drops them. 255 empties the queue.
    void Withdraw(uint8_t channel)
    {
        std::lock_guard<cLock> g(lock_);
        if (channel == kAllChannels) {
            queue_.clear();
            return;
        }
        for (Record& r : queue_)
            if (r.channel == channel)
                r.channel = kAllChannels;
    }

    void Clear()
    {
        std::lock_guard<cLock> g(lock_);
        queue_.clear();
    }

private:
    const std::size_t bound_;
    mutable cLock lock_;
    std::deque<Record> queue_;
    uint64_t dropped_ = 0;
};

} // namespace rtx
