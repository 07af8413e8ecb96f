/*
 * Runs a poll loop over a wake-up descriptor and up to two uevent sockets, and turns a matching
 * removal into an auto-reset event. The constructor opens the sources first, then starts the
 * thread, and reports ready only when that worked. Datagrams pass from Run through TakeAll and
 * ParseUevent to HandleNotification, which compares them with the text stored by StartWatch.
 * Detected consumes the event on the host's side.
 */
#include "UsbDetect.h"

#include "DriverLog.h"
#include "RegistryTree.h"

#include <cerrno>
#include <cstdlib>
#include <poll.h>

namespace rtx {

cUsbDetect::Options cUsbDetect::OptionsFromEnvironment()
{
    Options options;
    if (const char* path = ::secure_getenv("RTX_UEVENT_SOCKET"); path && *path)
        options.eventSocketPath = path;
    return options;
}

cUsbDetect::cUsbDetect(Options options) : discover_(std::move(options.discover))
{
    // StartWatch calls discover_ without testing it, so an unset function is replaced here.
    if (!discover_)
        discover_ = [](uint16_t type) { return DiscoverDevices(type); };
    if (options.kernelEvents)
        kernelSocket_ = cUeventSocket::OpenKernel();
    if (!options.eventSocketPath.empty())
        localSocket_ = cUeventSocket::OpenLocal(options.eventSocketPath);
    // Run polls without a timeout, so without this descriptor Stop could not wake the thread and
    // would hang in join.
    if (!wakeup_.Valid()) {
        LogDriver("unplug detector: no wake-up descriptor; detector not started");
        return;
    }
    // Without any event source the thread still runs (and stops promptly); removals are then
    // simply never reported, as on a machine where notifications cannot be registered.
    if (!Start())
        return;
    ready_.store(true);
}

cUsbDetect::~cUsbDetect()
{
    // The thread is stopped here because it uses this class's members, and because OnStopRequested
    // no longer reaches this class once the base destructor runs.
    ready_.store(false);
    Stop();
}

void cUsbDetect::OnStopRequested()
{
    // Stop has already requested the stop, so Run sees it as soon as poll returns.
    wakeup_.Signal();
}

void cUsbDetect::Run()
{
    while (!StopRequested()) {
        pollfd fds[3] = {{wakeup_.Descriptor(), POLLIN, 0},
                         {kernelSocket_.Descriptor(), POLLIN, 0},
                         {localSocket_.Descriptor(), POLLIN, 0}};
        // poll ignores entries with a negative descriptor.
        int n = ::poll(fds, 3, -1);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            LogDriver("unplug detector: waiting for device events failed; no further removals reported");
            return;
        }
        // An undrained descriptor would stay readable and make the next poll return at once.
        if (fds[0].revents)
            wakeup_.Drain();
        if (fds[1].revents)
            TakeAll(kernelSocket_);
        if (fds[2].revents)
            TakeAll(localSocket_);
    }
}

void cUsbDetect::TakeAll(cUeventSocket& socket)
{
    std::vector<char> datagram;
    // Empties the socket before going back to poll; a result that is neither Nothing nor Datagram
    // is counted but not parsed.
    for (;;) {
        cUeventSocket::Receive got = socket.Take(datagram);
        if (got == cUeventSocket::Receive::Nothing)
            return;
        if (got == cUeventSocket::Receive::Datagram) {
            if (auto notification = ParseUevent(datagram.data(), datagram.size()))
                HandleNotification(*notification);
        }
        {
            // Counted after handling, so whoever sees the new count also sees the effect of the
            // event.
            std::lock_guard lock(takenMutex_);
            ++taken_;
        }
        takenChanged_.notify_all();
    }
}

void cUsbDetect::HandleNotification(const cDeviceNotification& notification)
{
    if (notification.change != DeviceChange::RemovalComplete)
        return; // arrivals are of no interest
    std::string watched = WatchedText();
    // An empty search text would be found in every name, so an unarmed watch must leave here.
    if (watched.empty() || notification.deviceInterfaceName.empty())
        return;
    if (UpperAscii(notification.deviceInterfaceName).find(watched) != std::string::npos)
        unplug_.Set();
}

bool cUsbDetect::StartWatch(const char* portName, uint16_t deviceType)
{
    std::string watched;
    bool found = false;
    if (ready_.load() && portName && *portName) {
        for (const cDeviceEntry& entry : discover_(deviceType)) {
            if (entry.PortName == portName) {
                // The # on both sides keeps serial A12 from matching A123 or XA12.
                watched = "#" + entry.SerialNumber + "#";
                found = true;
                break;
            }
        }
    }
    // Locked only after the rescan, so the detector thread is not held up by it. When nothing was
    // found the stored text becomes empty, which disarms an earlier watch.
    std::lock_guard lock(watchMutex_);
    watched_ = std::move(watched);
    return found;
}

bool cUsbDetect::StopWatch()
{
    if (!ready_.load())
        return false;
    unplug_.Reset();
    return true;
}

bool cUsbDetect::Detected()
{
    // A successful wait takes the report; several removals before this call count as one.
    return unplug_.Wait(std::chrono::milliseconds(1));
}

std::string cUsbDetect::WatchedText() const
{
    std::lock_guard lock(watchMutex_);
    return watched_;
}

uint64_t cUsbDetect::EventsTaken() const
{
    std::lock_guard lock(takenMutex_);
    return taken_;
}

bool cUsbDetect::WaitEventsTaken(uint64_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(takenMutex_);
    return takenChanged_.wait_for(lock, timeout, [&] { return taken_ >= count; });
}

} // namespace rtx
