#pragma once
// cWakeup: a descriptor another thread can make readable to wake a thread blocked in poll(),
// and the one wait the worker needs: for input on the port or a wake-up, whichever is first.

namespace rtx {

class cWakeup {
public:
    cWakeup();
    ~cWakeup();
    cWakeup(const cWakeup&) = delete;
    cWakeup& operator=(const cWakeup&) = delete;

    bool Valid() const { return fd_ >= 0; }
    void Signal();
    // Takes all pending wake-ups.
    void Drain();
    int Descriptor() const { return fd_; }

private:
    int fd_ = -1;
};

enum class WaitResult { PortReadable, PortHungUp, Woken, TimedOut, Failed };

// Blocks until portFd has input, hangs up, or the wake-up is signalled (the wake-up is drained
// then). portFd < 0 waits for the wake-up only. timeoutMs < 0 waits without limit.
WaitResult WaitForPortOrWakeup(int portFd, cWakeup& wakeup, int timeoutMs);

} // namespace rtx
