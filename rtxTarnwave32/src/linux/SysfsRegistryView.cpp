/*
 * Builds a registry tree, laid out as Windows would describe its USB devices and serial ports,
 * from what Linux shows in sysfs. A first pass collects USB devices in a map keyed by sysfs name,
 * a second attaches each USB tty to its device, and a third writes the keys from that map. Devices
 * may vanish during the scan, so the reading helpers return empty results and the passes skip
 * incomplete entries. Sorted listings and the ordered map keep the numbering of entries repeatable
 * for the same set of devices.
 */
#include "SysfsRegistryView.h"

#include "../DeviceDiscovery.h"

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace rtx {

namespace {

const char* const kUsbInterfaceGuid = "{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

// Entries of a directory, sorted, without "." and ".."; empty when it cannot be read (for
// example because the device went away during the scan).
std::vector<std::string> ListDirectory(const std::string& path)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(path.c_str());
    if (!dir)
        return names;
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(std::move(name));
    }
    ::closedir(dir);
    // readdir gives no fixed order, and the numbered Enum values depend on the order of the scan.
    std::sort(names.begin(), names.end());
    return names;
}

// First line of a small sysfs attribute; nullopt when it is missing or unreadable.
std::optional<std::string> ReadAttribute(const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[4096];
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got < 0)
        return std::nullopt;
    std::string text(buffer, static_cast<size_t>(got));
    // The length 2 is needed because the set contains a NUL, which would otherwise end it.
    // "0403\n" becomes "0403"; an empty attribute gives an empty string, not nullopt.
    size_t end = text.find_first_of("\n\0", 0, 2);
    if (end != std::string::npos)
        text.resize(end);
    return text;
}

// Finds a "KEY=value" line and returns the value: "DEVNAME=ttyACM0" gives "ttyACM0" for DEVNAME.
std::optional<std::string> ReadUeventField(const std::string& ueventPath, const std::string& key)
{
    int fd = ::open(ueventPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buffer[4096];
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    if (got <= 0)
        return std::nullopt;
    std::string text(buffer, static_cast<size_t>(got));
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        // Comparing with the "=" included keeps a key from matching a longer one that starts the
        // same way.
        if (line.compare(0, key.size() + 1, key + "=") == 0)
            return line.substr(key.size() + 1);
        start = end + 1;
    }
    return std::nullopt;
}

// At most four digits are taken, so the value fits 16 bits: "0403" gives 0x0403. Anything left
// over after the digits makes it nullopt.
std::optional<uint16_t> ParseHexId(const std::optional<std::string>& text)
{
    if (!text || text->empty() || text->size() > 4)
        return std::nullopt;
    char* end = nullptr;
    unsigned long value = std::strtoul(text->c_str(), &end, 16);
    if (*end != '\0')
        return std::nullopt;
    return static_cast<uint16_t>(value);
}

std::string Basename(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gives "/" at the top or for a name without a slash, so repeated calls end at a short path and
// the upward walk below can stop.
std::string Dirname(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::optional<std::string> RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (!::realpath(path.c_str(), resolved))
        return std::nullopt;
    return std::string(resolved);
}

// The driver entry is a symbolic link, and the last part of its target is the driver's name. Empty
// when no driver is bound.
std::string DriverName(const std::string& devicePath)
{
    auto driver = RealPath(devicePath + "/driver");
    return driver ? Basename(*driver) : std::string();
}

// "1-1.4" -> the last port number (4); 0 when the name has no port part (a root hub).
unsigned LastPortNumber(const std::string& usbName)
{
    size_t cut = usbName.find_last_of("-.");
    if (cut == std::string::npos)
        return 0;
    return static_cast<unsigned>(std::strtoul(usbName.c_str() + cut + 1, nullptr, 10));
}

// "1-1.4" gives "1-1", and "1-1" gives "1", the bus number. A name with neither separator gives an
// empty string.
std::string UsbParentName(const std::string& usbName)
{
    size_t cut = usbName.find_last_of("-.");
    return cut == std::string::npos ? std::string() : usbName.substr(0, cut);
}

struct cSerialPortInfo {
    std::string ttyName;
    std::string portName; // device path, "/dev/ttyACM0"
    unsigned interfaceNumber = 0;
    std::string driver; // driver of the USB interface: cdc_acm, ftdi_sio, ...
};

// An empty name marks an entry created by an interface alone, whose device could not be read. Such
// entries get no ports and no keys.
struct cUsbDevice {
    std::string name; // sysfs name, e.g. "1-1.4"
    uint16_t vid = 0;
    uint16_t pid = 0;
    std::string product;
    bool hasHidInterface = false;
    std::vector<cSerialPortInfo> ports;
};

} // namespace

std::unique_ptr<cRegistryTree> SynthesiseRegistryFromSysfs(const std::string& sysfsRoot)
{
    auto tree = std::make_unique<cRegistryTree>();
    const std::string usbRoot = sysfsRoot + "/bus/usb/devices";
    const std::string ttyRoot = sysfsRoot + "/class/tty";

    std::map<std::string, cUsbDevice> devices;
    for (const std::string& name : ListDirectory(usbRoot)) {
        const std::string path = usbRoot + "/" + name;
        if (name.find(':') != std::string::npos) {
            // An interface: note HID interfaces on their device.
            if (ReadAttribute(path + "/bInterfaceClass").value_or("") == "03") {
                // Interface names are the device name, a colon and the interface part: "1-1.4:1.0"
                // belongs to "1-1.4". Class 03 is HID in the USB standard.
                std::string deviceName = name.substr(0, name.find(':'));
                devices[deviceName].hasHidInterface = true;
            }
            continue;
        }
        auto vid = ParseHexId(ReadAttribute(path + "/idVendor"));
        auto pid = ParseHexId(ReadAttribute(path + "/idProduct"));
        if (!vid || !pid)
            continue; // not a device, or it vanished while we looked
        // The entry may already exist because of an interface, so the fields are filled in place
        // and hasHidInterface is kept.
        cUsbDevice& device = devices[name];
        device.name = name;
        device.vid = *vid;
        device.pid = *pid;
        device.product = ReadAttribute(path + "/product").value_or("");
    }

    // Serial ports on USB interfaces, by walking up from each tty's device to the interface
    // (the directory carrying bInterfaceNumber) and its USB device.
    std::vector<std::pair<std::string, std::string>> portMap; // tty name, port name
    // The tty paths below are resolved ones, so the root must be resolved too before their lengths
    // are compared.
    const std::string realRoot = RealPath(sysfsRoot).value_or(sysfsRoot);
    for (const std::string& tty : ListDirectory(ttyRoot)) {
        auto devicePath = RealPath(ttyRoot + "/" + tty + "/device");
        if (!devicePath)
            continue;
        // From ".../1-1.4/1-1.4:1.0/ttyUSB0" the walk goes up one level to "1-1.4:1.0", whose
        // parent directory names the device, "1-1.4". A tty whose device link already points to
        // the interface needs no step.
        std::string interfacePath = *devicePath;
        // The walk stays inside the sysfs tree.
        while (interfacePath.size() > realRoot.size() && !ReadAttribute(interfacePath + "/bInterfaceNumber"))
            interfacePath = Dirname(interfacePath);
        if (interfacePath.size() <= realRoot.size())
            continue; // not on USB
        const std::string usbName = Basename(Dirname(interfacePath));
        auto found = devices.find(usbName);
        if (found == devices.end() || found->second.name.empty())
            continue;

        cSerialPortInfo port;
        port.ttyName = tty;
        // DEVNAME is the node's path below /dev; the tty name takes its place when the field
        // cannot be read.
        std::string devName = ReadUeventField(ttyRoot + "/" + tty + "/uevent", "DEVNAME").value_or(tty);
        port.portName = "/dev/" + devName;
        // The attribute is hexadecimal, so "0a" means 10. When it can no longer be read, 0 is
        // used.
        port.interfaceNumber = static_cast<unsigned>(
            std::strtoul(ReadAttribute(interfacePath + "/bInterfaceNumber").value_or("0").c_str(), nullptr, 16));
        port.driver = DriverName(interfacePath);
        found->second.ports.push_back(port);
        portMap.emplace_back(tty, port.portName);
    }

    // Added explicitly so that the key is there even when no USB serial port was found.
    tree->AddKey("HARDWARE\\DEVICEMAP\\SERIALCOMM");
    // Each port becomes a value such as "\Device\ttyACM0" holding "/dev/ttyACM0".
    for (const auto& [tty, portName] : portMap)
        tree->SetValue("HARDWARE\\DEVICEMAP\\SERIALCOMM", "\\Device\\" + tty, portName);

    const std::string enumRoot = "SYSTEM\\CurrentControlSet\\Enum\\";
    const std::string servicesRoot = "SYSTEM\\CurrentControlSet\\Services\\";
    // These counters run on across devices because they name the values "0", "1" and so on under
    // the service keys; restarting one per device would reuse names.
    int ftdiBusCount = 0;
    int ftdiPortCount = 0;
    int hidCount = 0;
    for (auto& [name, device] : devices) {
        if (device.name.empty())
            continue; // only interfaces were seen; the device itself is gone
        const std::string ids = "VID_" + Hex4(device.vid) + "&PID_" + Hex4(device.pid);
        // The sysfs name takes the place of the instance part and keeps two devices with equal ids
        // apart, as it differs for each connection point.
        const std::string instancePath = "USB\\" + ids + "\\" + device.name;
        const std::string deviceKey = enumRoot + instancePath;
        const std::string description = device.product.empty() ? "USB Device" : device.product;
        // Ports were attached in order of tty name. Sorting by interface makes ownPort the
        // lowest-numbered one, and it must come before pointers into the vector are taken.
        std::sort(device.ports.begin(), device.ports.end(),
                  [](const auto& a, const auto& b) { return a.interfaceNumber < b.interfaceNumber; });

        tree->SetValue(deviceKey, "DeviceDesc", description);
        char location[64];
        // "1-1.4" gives "Port_#0004.Hub_#1-1". A longer text is cut to fit the buffer.
        std::snprintf(location, sizeof location, "Port_#%04u.Hub_#%s", LastPortNumber(device.name),
                      UsbParentName(device.name).c_str());
        tree->SetValue(deviceKey, "LocationInformation", location);

        // Ports driven by ftdi_sio get keys of their own under FTDIBUS. Of the others, only the
        // first is described on the device key; the rest appear in SERIALCOMM alone.
        std::vector<const cSerialPortInfo*> bridgePorts;
        const cSerialPortInfo* ownPort = nullptr;
        for (const cSerialPortInfo& port : device.ports) {
            if (port.driver == "ftdi_sio")
                bridgePorts.push_back(&port);
            else if (!ownPort)
                ownPort = &port;
        }
        if (ownPort) {
            tree->SetValue(deviceKey, "FriendlyName", description + " (" + ownPort->portName + ")");
            tree->SetValue(deviceKey + "\\Device Parameters", "PortName", ownPort->portName);
            // The same parts as the instance path, but joined with "#" instead of backslashes and
            // ended with the interface GUID.
            tree->SetValue(deviceKey + "\\Device Parameters", "SymbolicName",
                           "\\??\\USB#" + ids + "#" + device.name + "#" + kUsbInterfaceGuid);
        }
        if (!bridgePorts.empty()) {
            // One entry per device here, but one per port in the two services below: a first
            // device with two ports gives "0" here and "0" and "1" there.
            tree->SetValue(servicesRoot + "FTDIBUS\\Enum", std::to_string(ftdiBusCount++), instancePath);
            for (const cSerialPortInfo* port : bridgePorts) {
                // Interface 0 becomes 'A' and 1 becomes 'B'; the limit of 25 keeps the result
                // within 'Z'. The letter sets the ports of one device apart in the instance path.
                const char letter = static_cast<char>('A' + std::min(port->interfaceNumber, 25u));
                const std::string portInstance = "FTDIBUS\\VID_" + Hex4(device.vid) + "+PID_" + Hex4(device.pid) + "+"
                                                 + device.name + letter + "\\0000";
                tree->SetValue(enumRoot + portInstance, "FriendlyName", "USB Serial Port (" + port->portName + ")");
                tree->SetValue(enumRoot + portInstance + "\\Device Parameters", "PortName", port->portName);
                // Taken once per port, so both services list the same port under the same number.
                const std::string index = std::to_string(ftdiPortCount++);
                tree->SetValue(servicesRoot + "FTSER2K\\Enum", index, portInstance);
                tree->SetValue(servicesRoot + "Serenum\\Enum", index, portInstance);
            }
        }
        // Counted per device, so several HID interfaces on one device still make a single entry.
        if (device.hasHidInterface)
            tree->SetValue(servicesRoot + "HidUsb\\Enum", std::to_string(hidCount++), instancePath);
    }
    return tree;
}

} // namespace rtx
