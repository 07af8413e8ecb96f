#pragma once
// cReplyQueue: replies taken off the line, oldest first, waiting for a command exchange. The
// worker pushes; the host's reply wait takes them and sleeps on a condition variable between
// arrivals rather than polling.
//
// A reply is kept only while an exchange is open (BeginExchange .. EndExchange). The protocol
// carries no sequence number, so a reply that comes after its command gave up, or one left from
// before a close and open, could otherwise be taken as the answer to a later command; outside an
// exchange replies are dropped and counted instead.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

#include "DriverRecords.h"

namespace rtx {

class cReplyQueue {
public:
    // Starts an exchange: whatever is queued belongs to an earlier one and is dropped.
    void BeginExchange()
    {
        std::lock_guard<std::mutex> g(mutex_);
        discarded_ += queue_.size();
        queue_.clear();
        open_ = true;
    }

    // Ends the exchange; replies still queued or arriving later are dropped.
    void EndExchange()
    {
        std::lock_guard<std::mutex> g(mutex_);
        discarded_ += queue_.size();
        queue_.clear();
        open_ = false;
    }

    // Drops what is queued (port opened or closed); an open exchange stays open.
    void Clear()
    {
        std::lock_guard<std::mutex> g(mutex_);
        discarded_ += queue_.size();
        queue_.clear();
    }

    // False when the reply was dropped because no exchange waits for it.
    bool Push(const ReplyRecord& r)
    {
        {
            std::lock_guard<std::mutex> g(mutex_);
            if (!open_) {
                ++discarded_;
                return false;
            }
            // A host that waits takes replies as they come; the bound only matters for a
            // receiver that floods the line during one exchange.
            if (queue_.size() >= kMaxQueued) {
                queue_.pop_front();
                ++discarded_;
            }
            queue_.push_back(r);
        }
        cv_.notify_one();
        return true;
    }

    // Takes replies until one has the wanted code or code 64, or the deadline passes while the
    // queue is empty. Replies with other codes are dropped. The last reply taken is left in out.
    bool WaitFor(uint8_t code, uint8_t anyCode, ReplyRecord& out, std::chrono::steady_clock::time_point deadline)
    {
        std::unique_lock<std::mutex> l(mutex_);
        for (;;) {
            if (queue_.empty()) {
                if (!cv_.wait_until(l, deadline, [this] { return !queue_.empty(); }))
                    return false;
            }
            out = queue_.front();
            queue_.pop_front();
            if (out.code == code || out.code == anyCode)
                return true;
        }
    }

    std::size_t Size() const
    {
        std::lock_guard<std::mutex> g(mutex_);
        return queue_.size();
    }

    // Replies dropped since construction: late, stale, or beyond the bound.
    uint64_t Discarded() const
    {
        std::lock_guard<std::mutex> g(mutex_);
        return discarded_;
    }

    static constexpr std::size_t kMaxQueued = 10000;

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<ReplyRecord> queue_;
    bool open_ = false;
    uint64_t discarded_ = 0;
};

// Keeps the reply queue open for one command exchange (all its attempts).
class cReplyExchange {
public:
    explicit cReplyExchange(cReplyQueue& q) : q_(q) { q_.BeginExchange(); }
    ~cReplyExchange() { q_.EndExchange(); }
    cReplyExchange(const cReplyExchange&) = delete;
    cReplyExchange& operator=(const cReplyExchange&) = delete;

private:
    cReplyQueue& q_;
};

} // namespace rtx
