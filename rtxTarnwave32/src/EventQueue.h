#pragma once
// cEventQueue: a first-in-first-out queue of data or message records, filled by the worker
// thread and drained by the host; every access holds the queue's own lock.

#include <deque>
#include <mutex>
#include <optional>

#include "DriverRecords.h"
#include "Sync.h"

namespace rtx {

template <typename Record>
class cEventQueue {
public:
    void Push(const Record& r) {
        std::lock_guard<cLock> g(lock_);
        queue_.push_back(r);
    }

    // Takes records from the head until one is deliverable; undeliverable ones are dropped.
    template <typename Deliverable>
    std::optional<Record> TakeFirst(Deliverable&& deliverable) {
        std::lock_guard<cLock> g(lock_);
        while (!queue_.empty()) {
            Record r = queue_.front();
            queue_.pop_front();
            if (deliverable(r)) return r;
        }
        return std::nullopt;
    }

    bool Empty() const {
        std::lock_guard<cLock> g(lock_);
        return queue_.empty();
    }

    std::size_t Size() const {
        std::lock_guard<cLock> g(lock_);
        return queue_.size();
    }

    bool HasChannel(uint8_t channel) const {
        std::lock_guard<cLock> g(lock_);
        for (const Record& r : queue_)
            if (r.channel == channel) return true;
        return false;
    }

    // Withdraws a channel's records: they stay queued but are marked with channel 255 so the
    // host's next take drops them. 255 empties the queue.
    void Withdraw(uint8_t channel) {
        std::lock_guard<cLock> g(lock_);
        if (channel == kAllChannels) {
            queue_.clear();
            return;
        }
        for (Record& r : queue_)
            if (r.channel == channel) r.channel = kAllChannels;
    }

    void Clear() {
        std::lock_guard<cLock> g(lock_);
        queue_.clear();
    }

private:
    mutable cLock lock_;
    std::deque<Record> queue_;
};

}  // namespace rtx
