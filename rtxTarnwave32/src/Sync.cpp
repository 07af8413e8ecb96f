/*
 * Implements a waitable flag: every method touches signalled_ under one mutex, and manual_ decides
 * whether Set wakes all waiters or one and whether a successful wait clears the flag.
 */
#include "Sync.h"

namespace rtx {

void cEvent::Set()
{
    {
        std::lock_guard<std::mutex> g(mutex_);
        signalled_ = true;
    }
    if (manual_)
        cv_.notify_all();
    else
        cv_.notify_one();
}

void cEvent::Reset()
{
    std::lock_guard<std::mutex> g(mutex_);
    signalled_ = false;
}

bool cEvent::Wait(std::chrono::milliseconds timeout)
{
    std::unique_lock<std::mutex> l(mutex_);
    if (timeout.count() < 0) {
        cv_.wait(l, [this] { return signalled_; });
    } else if (!cv_.wait_for(l, timeout, [this] { return signalled_; })) {
        return false;
    }
    // Cleared under the same lock, so one Set satisfies one wait.
    if (!manual_)
        signalled_ = false;
    return true;
}

bool cEvent::IsSet() const
{
    std::lock_guard<std::mutex> g(mutex_);
    return signalled_;
}

} // namespace rtx
