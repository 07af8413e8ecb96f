/*
 * Turns one raw kernel event datagram into the kind of change and, for a whole USB device, a
 * Windows-style interface name. The header before the first NUL supplies action and path, and
 * later ACTION or DEVPATH fields overwrite them. PRODUCT is parsed only once the event is known to
 * concern a whole device, since no other event gets a name.
 */
#include "linux/Uevent.h"

#include "DeviceDiscovery.h"

#include <cstdlib>
#include <string_view>

namespace rtx {

namespace {

const char* const kUsbDeviceInterfaceClass = "{A5DCBF10-6530-11D2-901F-00C04FB951ED}";

// "2047/8bb/100" -> vendor and product; 0 for a part that does not parse.
void ParseProduct(const std::string& product, uint16_t& vid, uint16_t& pid)
{
    vid = pid = 0;
    size_t first = product.find('/');
    if (first == std::string::npos)
        return;
    size_t second = product.find('/', first + 1);
    std::string vidText = product.substr(0, first);
    // For "2047/8bb/100" the slashes are at 4 and 8, so this takes 3 characters from 5: "8bb".
    // Without a second slash it takes the rest.
    std::string pidText =
        product.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
    auto parse = [](const std::string& text) -> uint16_t {
        // Four hex digits are the most that fit 16 bits, so the cast below cannot truncate.
        if (text.empty() || text.size() > 4)
            return 0;
        char* end = nullptr;
        unsigned long value = std::strtoul(text.c_str(), &end, 16);
        return *end == '\0' ? static_cast<uint16_t>(value) : 0;
    };
    vid = parse(vidText);
    pid = parse(pidText);
}

} // namespace

std::optional<cDeviceNotification> ParseUevent(const char* data, size_t size)
{
    if (!data || size == 0)
        return std::nullopt;
    std::string_view all(data, size);

    std::string action, devPath, subsystem, devType, product;
    size_t pos = 0;
    bool first = true;
    while (pos < all.size()) {
        size_t end = all.find('\0', pos);
        // The last field may lack its NUL; pos then lands past the end and the loop stops.
        if (end == std::string_view::npos)
            end = all.size();
        std::string_view field = all.substr(pos, end - pos);
        pos = end + 1;
        if (first) {
            first = false;
            size_t at = field.find('@');
            // An '=' in the first field means it is a KEY=VALUE pair, not a header, even if its
            // value contains '@'.
            if (at == std::string_view::npos || field.find('=') != std::string_view::npos)
                return std::nullopt;
            action = field.substr(0, at);
            devPath = field.substr(at + 1);
            continue;
        }
        size_t equals = field.find('=');
        if (equals == std::string_view::npos)
            continue;
        std::string_view key = field.substr(0, equals);
        std::string_view value = field.substr(equals + 1);
        if (key == "ACTION")
            action = value;
        else if (key == "DEVPATH")
            devPath = value;
        else if (key == "SUBSYSTEM")
            subsystem = value;
        else if (key == "DEVTYPE")
            devType = value;
        else if (key == "PRODUCT")
            product = value;
    }
    if (action.empty() || devPath.empty())
        return std::nullopt;

    // Actions other than add and remove keep the default, Other.
    cDeviceNotification notification;
    if (action == "add")
        notification.change = DeviceChange::Arrival;
    else if (action == "remove")
        notification.change = DeviceChange::RemovalComplete;

    if (subsystem == "usb" && devType == "usb_device") {
        // Without a slash, rfind gives npos and adding 1 wraps to 0, so the whole path becomes the
        // instance.
        std::string instance = devPath.substr(devPath.rfind('/') + 1);
        if (!instance.empty()) {
            uint16_t vid = 0, pid = 0;
            ParseProduct(product, vid, pid);
            notification.deviceInterfaceName =
                "\\\\?\\USB#VID_" + Hex4(vid) + "&PID_" + Hex4(pid) + "#" + instance + "#" + kUsbDeviceInterfaceClass;
        }
    }
    return notification;
}

} // namespace rtx
