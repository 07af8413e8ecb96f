#pragma once
// cThread: base of the library's worker threads, on a std::jthread. A derived class overrides
// Run (the thread body), which ends once StopRequested() holds, and, when Run blocks,
// OnStopRequested to wake it. The thread is created idle and begins at Start; Stop asks it to
// end (the jthread's stop token) and waits until it has left Run.

#include <thread>

#include "Sync.h"

namespace rtx {

class cThread {
public:
    cThread();
    virtual ~cThread();
    cThread(const cThread&) = delete;
    cThread& operator=(const cThread&) = delete;

    // Starts the thread once and waits until it runs; false when it was started before.
    bool Start();
    // Asks the thread to end and waits for it. Safe to call more than once.
    void Stop();
    // True from Start until Stop.
    bool IsRunning() const { return run_.IsSet(); }

protected:
    // Default body: idles until a stop is requested.
    virtual void Run();
    // Called by Stop before waiting, so a blocked Run can be woken.
    virtual void OnStopRequested() {}
    bool StopRequested() const { return stopToken_.stop_requested(); }

private:
    std::jthread thread_;
    std::stop_token stopToken_; // set by the thread before Start returns
    cEvent started_{cEvent::kAutoReset};
    cEvent run_{cEvent::kManualReset};
};

} // namespace rtx
