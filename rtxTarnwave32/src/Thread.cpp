#include "Thread.h"

namespace rtx {

cThread::cThread() = default;

cThread::~cThread()
{
    // A derived class must have stopped the thread in its own destructor (Run is virtual);
    // this only makes sure no thread outlives the object.
    if (thread_.joinable()) {
        thread_.request_stop();
        run_.Reset();
        thread_.join();
    }
}

bool cThread::Start()
{
    if (thread_.joinable())
        return false;
    run_.Set();
    thread_ = std::jthread([this](std::stop_token stop) {
        stopToken_ = std::move(stop);
        started_.Set();
        Run();
    });
    started_.Wait(std::chrono::milliseconds(-1));
    return true;
}

void cThread::Stop()
{
    if (!thread_.joinable())
        return;
    thread_.request_stop();
    run_.Reset();
    OnStopRequested();
    thread_.join();
}

void cThread::Run()
{
    while (!StopRequested()) {
        // The run event is reset by Stop; waiting on it in short steps keeps Stop prompt.
        if (!run_.IsSet())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace rtx
