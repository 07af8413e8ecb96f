#include "Thread.h"

namespace rtx {

cThread::cThread() = default;

cThread::~cThread() {
    // A derived class must have stopped the thread in its own destructor (Run is virtual);
    // this only makes sure no thread outlives the object.
    if (thread_.joinable()) {
        stopRequest_.store(true);
        run_.Reset();
        thread_.join();
    }
}

bool cThread::Start() {
    if (thread_.joinable()) return false;
    finished_.Reset();
    stopRequest_.store(false);
    run_.Set();
    thread_ = std::thread([this] { ThreadProc(); });
    started_.Wait(std::chrono::milliseconds(-1));
    return true;
}

void cThread::Stop() {
    if (!thread_.joinable()) return;
    stopRequest_.store(true);
    run_.Reset();
    OnStopRequested();
    thread_.join();
}

void cThread::ThreadProc() {
    started_.Set();
    Run();
    finished_.Set();
}

void cThread::Run() {
    while (!stopRequest_.load()) {
        // The run event is reset by Stop; waiting on it in short steps keeps Stop prompt.
        if (!run_.IsSet()) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

}  // namespace rtx
