// cUsbDetect: notices when the watched receiver is unplugged.
//
// A thread of its own waits for the system's device-change notifications (kernel uevents, and
// the events of a test socket when RTX_UEVENT_SOCKET names one). The host arms the watch for
// the open device by port name; the detector then looks for "#<serial number>#" in the
// device-interface name of every removal and, on a match, raises the unplug report, which the
// host takes once with Detected.
//
// Threads: StartWatch, StopWatch and Detected run on the host's thread; the watched text they
// share with the detector thread is guarded by a lock, the report is an auto-reset event.
#pragma once

#include "DeviceDiscovery.h"
#include "Sync.h"
#include "Thread.h"
#include "linux/Uevent.h"
#include "linux/UeventSocket.h"
#include "linux/Wakeup.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>

namespace rtx {

class cUsbDetect : public cThread {
public:
    using DiscoverFunction = std::function<std::vector<cDeviceEntry>(uint16_t deviceType)>;

    struct Options {
        bool kernelEvents = true;    // listen to the kernel's uevent broadcast
        std::string eventSocketPath; // also listen on a Unix datagram socket here (if set)
        DiscoverFunction discover;   // rescan used when arming; default: system discovery
    };

    // Options from the environment: kernel events, RTX_UEVENT_SOCKET, system discovery.
    static Options OptionsFromEnvironment();

    explicit cUsbDetect(Options options);
    ~cUsbDetect() override;

    bool IsReady() const { return ready_.load(); }

    // Arms the watch for the device with this port name among the devices of deviceType.
    bool StartWatch(const char* portName, uint16_t deviceType);
    // Clears a pending report; the watch stays armed.
    bool StopWatch();
    // True once per reported removal of the watched device.
    bool Detected();

    std::string WatchedText() const;

    // What the detector thread does with one notification; public for tests.
    void HandleNotification(const cDeviceNotification& notification);

    // Datagrams the detector thread has taken so far (accepted or not); tests wait on it to
    // know an event they sent has been looked at.
    uint64_t EventsTaken() const;
    bool WaitEventsTaken(uint64_t count, std::chrono::milliseconds timeout) const;

protected:
    void Run() override;
    void OnStopRequested() override;

private:
    void TakeAll(cUeventSocket& socket);

    DiscoverFunction discover_;
    std::atomic<bool> ready_{false};
    cUeventSocket kernelSocket_;
    cUeventSocket localSocket_;
    cWakeup wakeup_;
    cEvent unplug_{cEvent::kAutoReset};

    mutable std::mutex watchMutex_;
    std::string watched_;

    mutable std::mutex takenMutex_;
    mutable std::condition_variable takenChanged_;
    uint64_t taken_ = 0;
};

} // namespace rtx
