#pragma once
// Small synchronisation classes: cLock (a mutual-exclusion lock) and cEvent (a signal that
// threads can wait for, reset by hand or automatically when a wait takes it).

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace rtx {

class cLock {
public:
    // So that std::lock_guard / std::unique_lock work on it.
    void lock() { mutex_.lock(); }
    void unlock() { mutex_.unlock(); }
    bool try_lock() { return mutex_.try_lock(); }

private:
    std::mutex mutex_;
};

class cEvent {
public:
    enum Mode { kManualReset, kAutoReset };
    explicit cEvent(Mode mode) : manual_(mode == kManualReset) {}

    void Set();
    void Reset();
    // Waits up to timeout for the event; an auto-reset event is taken (reset) by a successful
    // wait. A negative timeout waits without limit.
    bool Wait(std::chrono::milliseconds timeout);
    // Tests without waiting and without taking the event.
    bool IsSet() const;

private:
    const bool manual_;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

} // namespace rtx
