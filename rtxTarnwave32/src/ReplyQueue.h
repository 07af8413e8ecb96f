#pragma once
// cReplyQueue: replies taken off the line, oldest first, waiting for a command exchange. The
// worker pushes; the host's reply wait takes them and sleeps on a condition variable between
// arrivals rather than polling.

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "DriverRecords.h"

namespace rtx {

class cReplyQueue {
public:
    void Push(const ReplyRecord& r) {
        {
            std::lock_guard<std::mutex> g(mutex_);
            queue_.push_back(r);
        }
        cv_.notify_one();
    }

    // Takes replies until one has the wanted code or code 64, or the deadline passes while the
    // queue is empty. Replies with other codes are dropped. The last reply taken is left in out.
    bool WaitFor(uint8_t code, uint8_t anyCode, ReplyRecord& out,
                 std::chrono::steady_clock::time_point deadline) {
        std::unique_lock<std::mutex> l(mutex_);
        for (;;) {
            if (queue_.empty()) {
                if (!cv_.wait_until(l, deadline, [this] { return !queue_.empty(); })) return false;
            }
            out = queue_.front();
            queue_.pop_front();
            if (out.code == code || out.code == anyCode) return true;
        }
    }

    std::size_t Size() const {
        std::lock_guard<std::mutex> g(mutex_);
        return queue_.size();
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<ReplyRecord> queue_;
};

}  // namespace rtx
