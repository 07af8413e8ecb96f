#pragma once
// The receiver's handshake: close what an earlier attempt left open, initialise the library,
// find the first receiver, open its port, initialise it and set the receive mode. It talks to
// the library only and keeps its answers in a ReceiverHandshake, so it may run on a thread of
// its own while the window is built (most of its time is waiting on the serial line); the
// engine takes the answers over on the GUI thread (TfrmTavo::DetectReceiver). The library
// serves one caller thread at a time: nothing else may call it while a handshake runs.

// moc needs none of these and cannot parse the C++20 library headers they pull in.
#ifndef Q_MOC_RUN
#include <rtxTarnwave32.h>
#endif

#include <QString>

#include <cstdint>
#include <future>
#include <vector>

namespace oxlet {

struct ReceiverHandshake {
    // The receiver is open, initialised and set to the station's receive mode.
    bool ready = false;
    int32_t foundDevices = 0;
    uint8_t channels = 0;
    rtxUsbDeviceInfo usbDeviceInfo{};
    rtxDevInfo deviceInfo{};
    rtxRxModeEntry profile{};
    // What the handshake has to say, in order; logged by the thread that takes the answers.
    struct Line {
        bool warning = false;
        QString text;
    };
    std::vector<Line> lines;
};

ReceiverHandshake RunReceiverHandshake();
// RunReceiverHandshake on a thread of its own.
std::shared_future<ReceiverHandshake> StartReceiverHandshake();

// Sends the receiver library's log to rtxTarnwave32.log in folder, unless whoever started the
// station set RTX_LOG_FILE; the library reads it when it initialises. Changes the environment:
// call it before any thread that may use the library starts.
void RouteReceiverLibraryLog(const QString& folder);

} // namespace oxlet
