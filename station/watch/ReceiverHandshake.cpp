// The receiver's handshake through rtxTarnwave32; no state of the engine is touched here.
#include "watch/ReceiverHandshake.h"

#include "watch/WatchMessages.h"

#include <QDir>

namespace oxlet {

namespace {

// Scan order is priority: the first type with a device present wins, and later types are not
// scanned.
constexpr uint16_t kDeviceTypesInOrder[] = {RTX_DEVICE_TYPE_BRIDGE, RTX_DEVICE_TYPE_USB_SERIAL_08BB,
                                            RTX_DEVICE_TYPE_USB_SERIAL, RTX_DEVICE_TYPE_USB_SERIAL_08B4};

} // namespace

// Runs the steps in order and returns at the first one that rules out a usable receiver. The
// result then has ready still false, the fields filled so far and a line giving the reason. Once
// opening the port has been tried, a failed step closes the device before returning.
ReceiverHandshake RunReceiverHandshake()
{
    ReceiverHandshake h;
    auto say = [&h](bool warning, const QString& text) { h.lines.push_back({warning, text}); };

    // A receiver left open by an earlier attempt is closed first.
    rtxRX_ChannelStop(watch::kAllChannels);
    rtxDevice_Close();

    if (!rtxDll_Initialize()) {
        say(true, QStringLiteral("Receiver library could not be initialised"));
        return h;
    }

    uint32_t found = 0;
    for (uint16_t type : kDeviceTypesInOrder) {
        // Cleared for each type, so a scan that leaves the count untouched cannot pass on an
        // earlier value.
        found = 0;
        rtxInterface_ScanForDevices(type, &found);
        if (found > 0)
            break;
    }
    h.foundDevices = static_cast<int32_t>(found);
    if (found == 0) {
        say(false, QStringLiteral("No receiver found"));
        return h;
    }
    // Index 0 picks the first device of the type that ended the scan, even if several were found.
    if (!rtxInterface_GetInfo(0, &h.usbDeviceInfo)) {
        say(true, QStringLiteral("Receiver found but its description could not be read"));
        return h;
    }

    const QString port = QString::fromLocal8Bit(h.usbDeviceInfo.PortName);
    if (!rtxDevice_Open(h.usbDeviceInfo.PortName)) {
        say(true, QStringLiteral("Receiver port %1 could not be opened").arg(port));
        rtxDevice_Close();
        return h;
    }
    if (!rtxDevice_InitHardware(&h.channels)) {
        say(true, QStringLiteral("Receiver on %1 did not initialise").arg(port));
        rtxDevice_Close();
        return h;
    }
    rtxDevice_GetInfo(&h.deviceInfo);

    h.profile = rtxRxModeEntry{1, watch::kRxProfile};
    if (!rtxConfig_RxMode(1, &h.profile, 1))
        say(true, QStringLiteral("Receiver refused the receive mode"));
    rtxConfig_SearchTimeout(watch::kSearchTimeout);
    rtxConfig_LinkFailureLimit(watch::kLinkFailureLimit);

    h.ready = true;
    say(false, QStringLiteral("Receiver ready on %1 (%2 channels)").arg(port).arg(h.channels));
    return h;
}

std::shared_future<ReceiverHandshake> StartReceiverHandshake()
{
    // The async policy forces a new thread; the default could defer the work until someone asks
    // for the result. The last shared_future to let go of an unfinished handshake blocks until it
    // ends.
    return std::async(std::launch::async, RunReceiverHandshake).share();
}

void RouteReceiverLibraryLog(const QString& folder)
{
    // A variable that is set but empty also counts as set and is left alone.
    if (folder.isEmpty() || qEnvironmentVariableIsSet("RTX_LOG_FILE"))
        return;
    QDir().mkpath(folder);
    qputenv("RTX_LOG_FILE", QDir(folder).filePath(QStringLiteral("rtxTarnwave32.log")).toLocal8Bit());
}

} // namespace oxlet
