/*
 * Turns a device-type code into a list of attached devices by reading registry keys through a
 * registry view. Discover reads the serial port map first and then runs one or more searches,
 * which append to a shared result list, so the order of the calls is the order of the results.
 * Searches for serial devices are skipped when the port map is empty; boot-loader searches run
 * regardless. The searches get their data through size-limited read helpers and match devices by
 * vendor and product identifiers written as four hexadecimal digits.
 */
#include "DeviceDiscovery.h"

#include "RegistryTree.h"

#include <cstdio>

namespace rtx {

namespace {

const char* const kPortMapKey = "HARDWARE\\DEVICEMAP\\SERIALCOMM";
const char* const kEnumRoot = "SYSTEM\\CurrentControlSet\\Enum\\";
const char* const kSerenumList = "SYSTEM\\CurrentControlSet\\Services\\Serenum\\Enum";
const char* const kFtdiBusList = "SYSTEM\\CurrentControlSet\\services\\FTDIBUS\\Enum";
const char* const kFtdiPortList = "SYSTEM\\CurrentControlSet\\services\\FTSER2K\\Enum";
const char* const kHidList = "SYSTEM\\CurrentControlSet\\services\\HidUsb\\Enum";

// Limits of the registry reads: value names of up to 16383 characters are enumerated, subkey
// names of up to 255, and a single named value is read into a 255-byte buffer, which holds at
// most 254 characters and the terminating NUL.
constexpr size_t kMaxValueNameLength = 16383;
constexpr size_t kMaxSubkeyNameLength = 255;
constexpr size_t kSingleValueBufferBytes = 255;

constexpr uint16_t kVendorKv = 0x2047;
constexpr uint16_t kVendorFtdi = 0x0403;
constexpr uint16_t kVendorTi = 0x0451;

// Takes the instance part of a device path: "USB\VID_0403&PID_6001\AB12" gives "AB12". Text
// without a backslash comes back whole.
std::string TextAfterLastBackslash(const std::string& text)
{
    size_t slash = text.rfind('\\');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

bool Contains(const std::string& text, const std::string& part)
{
    return text.find(part) != std::string::npos;
}

} // namespace

// Pads with zeros, so 0x0451 gives "0451". A 16-bit value needs at most four digits and the NUL,
// which fits the buffer.
std::string Hex4(uint16_t value)
{
    char text[8];
    std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(value));
    return text;
}

// Product identifiers outside the three listed still get a name, so the result is not empty.
std::string BootLoaderName(uint16_t pid)
{
    switch (pid) {
    case 0x0206:
        return "KV-USB Generic Boot Device";
    case 0x08B3:
        return "KV-USBQ2 Boot Device";
    case 0x08BA:
        return "KV-USBQX2 Boot Device";
    default:
        return "KV-USB Boot Device Unknown";
    }
}

// A key that cannot be read and a key without values both give an empty list. An overlong name
// drops that one value and the rest are kept.
std::vector<cRegistryValue> cDeviceDiscovery::ReadValues(const std::string& keyPath) const
{
    std::vector<cRegistryValue> kept;
    if (auto values = registry_.Values(keyPath)) {
        for (cRegistryValue& value : *values)
            if (value.name.size() <= kMaxValueNameLength)
                kept.push_back(std::move(value));
    }
    return kept;
}

// Data of 254 characters is returned and 255 is refused, since the NUL counts too. Callers see no
// difference between a value that is too long and one that is absent.
std::optional<std::string> cDeviceDiscovery::ReadValue(const std::string& keyPath, const std::string& valueName) const
{
    std::optional<std::string> data = registry_.Value(keyPath, valueName);
    if (data && data->size() + 1 > kSingleValueBufferBytes)
        return std::nullopt; // too long: not taken
    return data;
}

std::vector<std::string> cDeviceDiscovery::ReadPortMap() const
{
    std::vector<std::string> ports;
    // In this Windows key the value's name is the driver's device path and its data is the port
    // name, such as COM3, so the data is what gets collected.
    for (const cRegistryValue& value : ReadValues(kPortMapKey))
        ports.push_back(value.data);
    return ports;
}

// Fills entry from the device's instance key and its "Device Parameters" subkey. It needs a
// description or a location, and also a port name. On false the entry may be partly filled, so the
// caller must discard it.
bool cDeviceDiscovery::ReadDeviceDetails(uint32_t type, uint16_t vid, uint16_t pid, const std::string& instance,
                                         cDeviceEntry& entry) const
{
    entry = cDeviceEntry{};
    entry.SerialNumber = instance;

    // For vendor 0x2047 and product 0x0921 this gives the Enum root followed by
    // "USB\Vid_2047&Pid_0921\" and the instance.
    const std::string key = std::string(kEnumRoot) + "USB\\Vid_" + Hex4(vid) + "&Pid_" + Hex4(pid) + "\\" + instance;
    auto values = registry_.Values(key);
    if (!values)
        return false;
    // One device type takes its description from a different value; the location is read the same
    // way for all types.
    const char* descriptionName = type == RTX_DEVICE_TYPE_USB_SERIAL_08B4 ? "FriendlyName" : "DeviceDesc";
    bool anyDetail = false;
    for (const cRegistryValue& value : ReadValues(key)) {
        if (value.name == descriptionName) {
            entry.DevDescr = value.data;
            anyDetail = true;
        } else if (value.name == "LocationInformation") {
            entry.LocationName = value.data;
            anyDetail = true;
        }
    }
    if (!anyDetail)
        return false;

    bool havePort = false;
    for (const cRegistryValue& value : ReadValues(key + "\\Device Parameters")) {
        if (value.name == "PortName") {
            entry.PortName = value.data;
            havePort = true;
        } else if (value.name == "SymbolicName") {
            // The port name is expected before the symbolic name; nothing after it is looked at.
            entry.PhysName = value.data;
            break;
        }
    }
    if (!havePort)
        return false;

    // Set last, so an entry that carries its type and identifiers has passed all the checks above.
    entry.type = type;
    entry.Vid = vid;
    entry.Pid = pid;
    return true;
}

// Looks at each instance subkey under the vendor and product key and keeps those whose port name
// is in the port map. The comparison is exact, including case.
void cDeviceDiscovery::SearchUsbSerial(uint32_t type, uint16_t vid, uint16_t pid, const std::vector<std::string>& ports,
                                       std::vector<cDeviceEntry>& found) const
{
    const std::string key = std::string(kEnumRoot) + "USB\\Vid_" + Hex4(vid) + "&Pid_" + Hex4(pid);
    auto instances = registry_.SubkeyNames(key);
    if (!instances)
        return;
    for (const std::string& name : *instances) {
        if (name.size() > kMaxSubkeyNameLength)
            continue;
        cDeviceEntry entry;
        // The upper-cased name serves as the serial number and as part of the key path. Windows
        // looks up registry keys without regard to case, so the path still leads to the same key.
        if (!ReadDeviceDetails(type, vid, pid, UpperAscii(name), entry))
            continue;
        // A device that left its keys behind after being unplugged has no port in the map.
        for (const std::string& port : ports) {
            if (entry.PortName == port) {
                // The entry is moved away here, so the loop has to end; this also keeps a port
                // listed twice in the map from adding the device twice.
                found.push_back(std::move(entry));
                break;
            }
        }
    }
}

// Works in three steps: check that the Serenum list mentions the device, collect the matching
// bridge and port instances, then build one entry from each pair. Unlike SearchUsbSerial it does
// not compare the port name with the port map.
void cDeviceDiscovery::SearchBridge(uint32_t type, uint16_t vid, uint16_t pid, std::vector<cDeviceEntry>& found) const
{
    bool listedBySerenum = false;
    for (const cRegistryValue& value : ReadValues(kSerenumList)) {
        // Both identifiers must occur in the same value; one in each of two values is not a match.
        if (Contains(value.data, Hex4(vid)) && Contains(value.data, Hex4(pid))) {
            listedBySerenum = true;
            break;
        }
    }
    if (!listedBySerenum)
        return;

    const std::string vidText = "VID_" + Hex4(vid);
    const std::string pidText = "PID_" + Hex4(pid);
    // Compares and returns upper-cased text, so the case used in the list does not matter. The
    // order of the list is kept, which the pairing below depends on.
    auto matching = [&](const char* listKey) {
        std::vector<std::string> kept;
        for (const cRegistryValue& value : ReadValues(listKey)) {
            std::string data = UpperAscii(value.data);
            if (Contains(data, vidText) && Contains(data, pidText))
                kept.push_back(std::move(data));
        }
        return kept;
    };
    const std::vector<std::string> bridges = matching(kFtdiBusList);
    const std::vector<std::string> ports = matching(kFtdiPortList);
    // Bridges and ports are paired by position, so the lists must line up.
    if (bridges.empty() || bridges.size() != ports.size())
        return;

    for (size_t i = 0; i < bridges.size(); ++i) {
        cDeviceEntry entry;
        // Fields without a value stay a single space, not an empty string. PhysName and enumName
        // are not filled later on this path.
        entry.PortName = entry.PhysName = entry.DevDescr = entry.enumName = entry.LocationName = " ";
        entry.SerialNumber = " ";
        entry.Vid = vid;
        entry.Pid = pid;
        const std::string bridgeKey = std::string(kEnumRoot) + bridges[i];
        const std::string portKey = std::string(kEnumRoot) + ports[i];
        // The serial number and location come from the bridge's key, the description and port name
        // from the port's key. A missing value does not drop the device.
        entry.SerialNumber = UpperAscii(TextAfterLastBackslash(bridgeKey));
        if (auto location = ReadValue(bridgeKey, "LocationInformation"))
            entry.LocationName = *location;
        if (auto name = ReadValue(portKey, "FriendlyName"))
            entry.DevDescr = *name;
        if (auto port = ReadValue(portKey + "\\Device Parameters", "PortName"))
            entry.PortName = *port;
        entry.type = type;
        found.push_back(std::move(entry));
    }
}

// Takes matches from the HID list as they are. There is no port map check, as these devices have
// no serial port.
void cDeviceDiscovery::SearchBootLoader(uint32_t type, uint16_t vid, uint16_t pid,
                                        std::vector<cDeviceEntry>& found) const
{
    const std::string vidText = "VID_" + Hex4(vid);
    const std::string pidText = "PID_" + Hex4(pid);
    for (const cRegistryValue& value : ReadValues(kHidList)) {
        const std::string instancePath = UpperAscii(value.data);
        if (!Contains(instancePath, vidText) || !Contains(instancePath, pidText))
            continue;
        cDeviceEntry entry;
        entry.type = type;
        entry.Vid = vid;
        entry.Pid = pid;
        entry.PhysName = entry.DevDescr = entry.enumName = entry.LocationName = " ";
        // For this vendor PortName carries a descriptive name; for another vendor it would stay
        // empty, not a space.
        if (vid == kVendorKv)
            entry.PortName = BootLoaderName(pid);
        entry.SerialNumber = UpperAscii(TextAfterLastBackslash(instancePath));
        if (auto location = ReadValue(std::string(kEnumRoot) + instancePath, "LocationInformation"))
            entry.LocationName = *location;
        found.push_back(std::move(entry));
    }
}

std::vector<cDeviceEntry> cDeviceDiscovery::Discover(uint16_t deviceType) const
{
    std::vector<cDeviceEntry> found;
    const std::vector<std::string> ports = ReadPortMap();
    // An empty port map means no serial device can be present, so the serial searches can be
    // skipped as a whole.
    const bool havePorts = !ports.empty();

    switch (deviceType) {
    case RTX_DEVICE_TYPE_USB_SERIAL:
        if (havePorts) {
            SearchUsbSerial(RTX_DEVICE_TYPE_USB_SERIAL, kVendorKv, 0x0921, ports, found);
            SearchUsbSerial(RTX_DEVICE_TYPE_USB_SERIAL, kVendorTi, 0x16A6, ports, found);
        }
        break;
    case RTX_DEVICE_TYPE_BRIDGE:
        if (havePorts) {
            SearchBridge(RTX_DEVICE_TYPE_BRIDGE, kVendorFtdi, 0xDB6D, found);
            SearchBridge(RTX_DEVICE_TYPE_BRIDGE, kVendorFtdi, 0x6001, found);
        }
        break;
    case RTX_DEVICE_TYPE_USB_SERIAL_08B4:
        if (havePorts)
            SearchUsbSerial(RTX_DEVICE_TYPE_USB_SERIAL_08B4, kVendorKv, 0x08B4, ports, found);
        break;
    case RTX_DEVICE_TYPE_USB_SERIAL_08BB:
        if (havePorts)
            SearchUsbSerial(RTX_DEVICE_TYPE_USB_SERIAL_08BB, kVendorKv, 0x08BB, ports, found);
        break;
    case RTX_DEVICE_TYPE_BRIDGE_DB6C:
        if (havePorts)
            SearchBridge(RTX_DEVICE_TYPE_BRIDGE_DB6C, kVendorFtdi, 0xDB6C, found);
        break;
    // The general boot-loader code covers three products, and each entry carries the code of its
    // own product, not the requested one.
    case RTX_DEVICE_TYPE_BOOT_LOADER:
        SearchBootLoader(RTX_DEVICE_TYPE_BOOT_LOADER, kVendorKv, 0x0206, found);
        SearchBootLoader(RTX_DEVICE_TYPE_BOOT_LOADER_08B3, kVendorKv, 0x08B3, found);
        SearchBootLoader(RTX_DEVICE_TYPE_BOOT_LOADER_08BA, kVendorKv, 0x08BA, found);
        break;
    // The product asked for is searched first. Devices with product 0x0206 follow and are listed
    // under the requested code, whereas the general search lists them under
    // RTX_DEVICE_TYPE_BOOT_LOADER.
    case RTX_DEVICE_TYPE_BOOT_LOADER_08B3:
        SearchBootLoader(RTX_DEVICE_TYPE_BOOT_LOADER_08B3, kVendorKv, 0x08B3, found);
        SearchBootLoader(RTX_DEVICE_TYPE_BOOT_LOADER_08B3, kVendorKv, 0x0206, found);
        break;
    case RTX_DEVICE_TYPE_BOOT_LOADER_08BA:
        SearchBootLoader(RTX_DEVICE_TYPE_BOOT_LOADER_08BA, kVendorKv, 0x08BA, found);
        SearchBootLoader(RTX_DEVICE_TYPE_BOOT_LOADER_08BA, kVendorKv, 0x0206, found);
        break;
    // The serial searches depend on the port map, the boot-loader searches after them do not, so a
    // machine without serial ports can still yield results here.
    case RTX_DEVICE_TYPE_ALL:
        if (havePorts) {
            SearchUsbSerial(RTX_DEVICE_TYPE_USB_SERIAL, kVendorKv, 0x0921, ports, found);
            SearchUsbSerial(RTX_DEVICE_TYPE_USB_SERIAL, kVendorTi, 0x16A6, ports, found);
            SearchUsbSerial(RTX_DEVICE_TYPE_USB_SERIAL_08B4, kVendorKv, 0x0300, ports, found);
            SearchUsbSerial(RTX_DEVICE_TYPE_USB_SERIAL_08B4, kVendorKv, 0x08B4, ports, found);
            SearchUsbSerial(RTX_DEVICE_TYPE_USB_SERIAL_08BB, kVendorKv, 0x08BB, ports, found);
            SearchBridge(RTX_DEVICE_TYPE_BRIDGE_DB6C, kVendorFtdi, 0xDB6C, found);
            SearchBridge(RTX_DEVICE_TYPE_BRIDGE, kVendorFtdi, 0xDB6D, found);
            SearchBridge(RTX_DEVICE_TYPE_BRIDGE, kVendorFtdi, 0x6001, found);
        }
        SearchBootLoader(RTX_DEVICE_TYPE_BOOT_LOADER, kVendorKv, 0x0206, found);
        SearchBootLoader(RTX_DEVICE_TYPE_BOOT_LOADER_08B3, kVendorKv, 0x08B3, found);
        SearchBootLoader(RTX_DEVICE_TYPE_BOOT_LOADER_08BA, kVendorKv, 0x08BA, found);
        break;
    default:
        break;
    }
    return found;
}

std::vector<cDeviceEntry> DiscoverDevices(uint16_t deviceType)
{
    std::unique_ptr<cRegistryView> registry = MakeSystemRegistryView();
    if (!registry)
        return {};
    // The discovery object holds a reference to the view, so the view has to live until Discover
    // returns. The entries own their strings and outlast both. Without a view the result is empty,
    // the same as when no device is found.
    return cDeviceDiscovery(*registry).Discover(deviceType);
}

} // namespace rtx
