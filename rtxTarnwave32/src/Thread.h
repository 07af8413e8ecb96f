#pragma once
// cThread: base of the library's worker threads. A derived class overrides Run (the thread
// body) and, when Run blocks, OnStopRequested to wake it. The thread is created idle and begins
// at Start; Stop asks it to end and waits until it has left Run.

#include <atomic>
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
    bool StopRequested() const { return stopRequest_.load(); }

private:
    void ThreadProc();

    std::thread thread_;
    std::atomic<bool> stopRequest_{false};
    cEvent started_{cEvent::kAutoReset};
    cEvent run_{cEvent::kManualReset};
    cEvent finished_{cEvent::kAutoReset};
};

}  // namespace rtx
