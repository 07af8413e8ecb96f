// Device discovery over registry export fixtures and over a fake sysfs tree.

#include "DeviceDiscovery.h"
#include "linux/RegFileView.h"
#include "linux/SysfsRegistryView.h"
#include "PseudoTerminal.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <tuple>
#include <unistd.h>

namespace rtx {

// So a failing comparison prints the whole entry.
bool operator==(const cDeviceEntry& a, const cDeviceEntry& b)
{
    // std::tie holds references into the entry, so the lambda must take it by reference; a copy
    // would be gone before the tuples are compared. A member added to cDeviceEntry has to be added
    // here and in PrintTo, or a difference in it goes unseen.
    auto fields = [](const cDeviceEntry& e) {
        return std::tie(e.type, e.PortName, e.PhysName, e.DevDescr, e.enumName, e.LocationName, e.SerialNumber, e.Vid,
                        e.Pid);
    };
    return fields(a) == fields(b);
}

// Stays in the namespace of cDeviceEntry because the test framework finds it by argument-dependent
// lookup.
void PrintTo(const cDeviceEntry& e, std::ostream* os)
{
    *os << "{type " << e.type << ", PortName '" << e.PortName << "', PhysName '" << e.PhysName << "', DevDescr '"
        << e.DevDescr << "', enumName '" << e.enumName << "', LocationName '" << e.LocationName << "', SerialNumber '"
        << e.SerialNumber << "', " << Hex4(e.Vid) << ":" << Hex4(e.Pid) << "}";
}

namespace {

namespace fs = std::filesystem;

// Uses the source directory from the environment if it is set, and otherwise the folder of this
// source as the compiler was given it. A relative path of that kind works only from the directory
// of the build.
std::string FixturePath(const std::string& name)
{
    if (const char* source = std::getenv("OXLET_SOURCE_DIR"))
        return std::string(source) + "/tests/rtxTarnwave32/fixtures/" + name;
    return (fs::path(__FILE__).parent_path() / "fixtures" / name).string();
}

// Binary mode keeps the \r\n line ends as they are. A missing file gives an empty string and no
// error, so callers have to notice that themselves.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The name a receiver entry is expected to carry as PhysName. It holds the serial number in lower
// case, while the entry's own SerialNumber is in upper case.
const std::string kUsbSymbolic = "\\??\\USB#VID_2047&PID_08BB#abc123#{a5dcbf10-6530-11d2-901f-00c04fb951ed}";

// Builds the expected entry of a device with its own serial port. enumName is not set and keeps
// the default of cDeviceEntry.
cDeviceEntry UsbSerial(uint32_t type, std::string port, std::string serial, std::string descr, std::string location,
                       uint16_t vid, uint16_t pid, std::string phys = "")
{
    cDeviceEntry e;
    e.type = type;
    e.PortName = std::move(port);
    e.SerialNumber = std::move(serial);
    e.DevDescr = std::move(descr);
    e.LocationName = std::move(location);
    e.PhysName = std::move(phys);
    e.Vid = vid;
    e.Pid = pid;
    return e;
}

// Builds the expected entry of a boot loader. It has no port, so PortName is a name derived from
// the product id. Texts it lacks are a single space and not empty, and the comparison is exact.
cDeviceEntry Boot(uint32_t type, uint16_t pid, std::string serial, std::string location = " ")
{
    cDeviceEntry e;
    e.type = type;
    e.PortName = BootLoaderName(pid);
    e.PhysName = e.DevDescr = e.enumName = " ";
    e.LocationName = std::move(location);
    e.SerialNumber = std::move(serial);
    e.Vid = 0x2047;
    e.Pid = pid;
    return e;
}

// Builds the expected entry of a USB serial bridge, where PhysName and enumName are a single
// space, unlike in UsbSerial.
cDeviceEntry Bridge(uint32_t type, std::string port, std::string serial, std::string descr, std::string location,
                    uint16_t pid)
{
    cDeviceEntry e;
    e.type = type;
    e.PortName = std::move(port);
    e.PhysName = e.enumName = " ";
    e.DevDescr = std::move(descr);
    e.LocationName = std::move(location);
    e.SerialNumber = std::move(serial);
    e.Vid = 0x0403;
    e.Pid = pid;
    return e;
}

// One search: the fixture to read, the code to look for, with 65535 for all types, and the devices
// expected in exactly this order. The label becomes part of the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct DiscoveryCase {
    const char* label;
    const char* fixture;
    uint16_t code;
    std::vector<cDeviceEntry> expected;
};

// Without this the test framework would print a case as raw bytes.
std::ostream& operator<<(std::ostream& os, const DiscoveryCase& c)
{
    return os << c.label;
}

class DiscoveryOverRegFile : public ::testing::TestWithParam<DiscoveryCase> {};

TEST_P(DiscoveryOverRegFile, FindsExactlyTheExpectedDevicesInOrder)
{
    const DiscoveryCase& c = GetParam();
    auto registry = LoadRegExportFile(FixturePath(c.fixture));
    // A file that cannot be loaded gives null, and the next statement dereferences the pointer, so
    // the test has to stop here.
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(cDeviceDiscovery(*registry).Discover(c.code), c.expected);
}

// The devices of usb_serial.reg. kUsbSymbolic must stay above, since these objects are initialised
// in the order they are written. Three of them share COM5 and two COM7, and the search for all
// types lists all five, so a port is not used up by the first device that has it.
const cDeviceEntry kReceiver9 =
    UsbSerial(9, "COM5", "ABC123", "Tarnwave USB Receiver", "Port_#0004.Hub_#0003", 0x2047, 0x08BB, kUsbSymbolic);
const cDeviceEntry kQ8 = UsbSerial(8, "COM7", "Q8", "Tarnwave Q8 (COM7)", "", 0x2047, 0x08B4);
// This is type 8 as well, but product 0x0300 is expected only from the search for all types; a
// search for code 8 gives kQ8 alone.
const cDeviceEntry kOld8 = UsbSerial(8, "COM5", "OLD8", "Tarnwave Classic (COM5)", "", 0x2047, 0x0300);
// kR3 has a location but no description, and kT3 the reverse: one of the two is enough for a
// device to be listed.
const cDeviceEntry kR3 = UsbSerial(3, "COM7", "R3", "", "Port_#0001.Hub_#0001", 0x2047, 0x0921);
const cDeviceEntry kT3 = UsbSerial(3, "COM5", "T3", "TI based receiver", "", 0x0451, 0x16A6);

// The boot device 0x0206 takes its type from the code searched for: 4096, 4104 or 4105, and 4096
// when all types are wanted. A bridge and its port are separate entries that have to be paired, so
// two bridges with a single port give no device instead of a guess.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiscoveryOverRegFile,
    ::testing::Values(
        // Of four 08BB instances only one is complete and present: the others have a port that
        // left the port map, a symbolic name before the port name, or no description/location.
        DiscoveryCase{"type9_only_the_present_complete_device", "usb_serial.reg", 9, {kReceiver9}},
        DiscoveryCase{"type8_description_from_friendly_name", "usb_serial.reg", 8, {kQ8}},
        DiscoveryCase{"type3_searches_2047_0921_before_0451_16A6", "usb_serial.reg", 3, {kR3, kT3}},
        DiscoveryCase{"all_types_in_search_order", "usb_serial.reg", 65535, {kR3, kT3, kOld8, kQ8, kReceiver9}},
        DiscoveryCase{"unknown_code_finds_nothing", "usb_serial.reg", 5, {}},
        DiscoveryCase{"bridge_device_paired_with_its_port",
                      "bridge.reg",
                      7,
                      {Bridge(7, "COM3", "FT1", "USB Serial Port (COM3)", "Port_#0001.Hub_#0002", 0x6001)}},
        DiscoveryCase{"bridge_other_product_finds_nothing", "bridge.reg", 768, {}},
        DiscoveryCase{"two_bridge_devices_one_port_finds_nothing", "bridge_two_devices_one_port.reg", 7, {}},
        DiscoveryCase{"boot_loaders_without_any_serial_port",
                      "bootloader_only.reg",
                      4096,
                      {Boot(4096, 0x0206, "6&1A2B&0&1"), Boot(4105, 0x08BA, "5&ABCDEF&0&2", "Port_#0002.Hub_#0001")}},
        DiscoveryCase{"generic_boot_device_as_4104", "bootloader_only.reg", 4104, {Boot(4104, 0x0206, "6&1A2B&0&1")}},
        DiscoveryCase{"qx2_boot_device_then_generic_as_4105",
                      "bootloader_only.reg",
                      4105,
                      {Boot(4105, 0x08BA, "5&ABCDEF&0&2", "Port_#0002.Hub_#0001"), Boot(4105, 0x0206, "6&1A2B&0&1")}},
        DiscoveryCase{"serial_types_need_a_port", "bootloader_only.reg", 9, {}},
        DiscoveryCase{"all_types_without_ports_lists_boot_loaders",
                      "bootloader_only.reg",
                      65535,
                      {Boot(4096, 0x0206, "6&1A2B&0&1"), Boot(4105, 0x08BA, "5&ABCDEF&0&2", "Port_#0002.Hub_#0001")}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(RegistryValues, SingleValueOf255CharactersOrMoreIsNotTakenButEnumeratedValueIs)
{
    // A bridge port whose friendly name is too long for the 255-byte buffer keeps its " ".
    std::string longName(255, 'N');
    std::string text = ReadFile(FixturePath("bridge.reg"));
    const std::string shortName = "\"FriendlyName\"=\"USB Serial Port (COM3)\"";
    // If the fixture's wording changed, find would give npos and the replace below would throw.
    // This stops the test with a clear failure instead.
    ASSERT_NE(text.find(shortName), std::string::npos);
    text.replace(text.find(shortName), shortName.size(), "\"FriendlyName\"=\"" + longName + "\"");
    auto registry = ParseRegExport(text);
    auto found = cDeviceDiscovery(*registry).Discover(7);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].DevDescr, " ");

    longName.pop_back(); // 254 characters and the NUL fit
    text = ReadFile(FixturePath("bridge.reg"));
    text.replace(text.find(shortName), shortName.size(), "\"FriendlyName\"=\"" + longName + "\"");
    // The parsed view is a temporary that lives until the end of this statement, long enough for
    // Discover to read it.
    found = cDeviceDiscovery(*ParseRegExport(text)).Discover(7);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].DevDescr, longName);
}

TEST(RegFile, Utf16ExportReadsLikeItsUtf8Form)
{
    const std::string utf8 = ReadFile(FixturePath("usb_serial.reg"));
    // The byte order mark for little-endian UTF-16, which tells the parser how to read the rest.
    std::string utf16 = "\xFF\xFE";
    // Adding a zero byte after each character is correct for ASCII only, so the fixture has to
    // stay plain ASCII for this test.
    for (unsigned char c : utf8) {
        utf16 += static_cast<char>(c);
        utf16 += '\0';
    }
    auto registry = ParseRegExport(utf16);
    EXPECT_EQ(cDeviceDiscovery(*registry).Discover(9), std::vector<cDeviceEntry>{kReceiver9});
}

TEST(RegFile, BadLinesAreSkippedAndTheRestIsRead)
{
    const std::string text = "REGEDIT4\r\n"
                             "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\r\n"
                             "\"unterminated=\"COM1\r\n"
                             "\"A\"=dword:zz\r\n"
                             "\"B\"=hex:0g\r\n"
                             "\"C\"\r\n"
                             "[HKEY_LOCAL_MACHINE\\broken key\r\n"
                             "\"D\"=\"lost, its key line is broken\"\r\n"
                             "[HKEY_CURRENT_USER\\Software]\r\n"
                             "\"E\"=\"another hive\"\r\n"
                             "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\r\n"
                             "\"Port\"=\"COM4\"\r\n"
                             "\"Hex\"=hex(2):43,00,4f,00,4d,00,38,00,00,00\r\n"
                             "\"Wrapped\"=hex(1):43,4f,\\\r\n"
                             "  4d,39,00\r\n";
    size_t bad = 0;
    auto registry = ParseRegExport(text, &bad);
    // Six are counted: the four malformed values, the key line without its closing bracket, and D,
    // which then has no key to belong to. The key of the other hive and its value are left out
    // without being counted.
    EXPECT_EQ(bad, 6u);
    auto values = registry->Values("HARDWARE\\DEVICEMAP\\SERIALCOMM");
    ASSERT_TRUE(values.has_value());
    // Only values from the second section for this key are left, in the order of the file.
    ASSERT_EQ(values->size(), 3u);
    EXPECT_EQ((*values)[0].data, "COM4");
    // REGEDIT4 text types are 8-bit: "C\0O\0M\08\0" reads as "C" up to the first NUL.
    EXPECT_EQ((*values)[1].data, "C");
    // The backslash at the line end continues the list on the next line: 43 4f 4d 39 00 spells
    // COM9 and its NUL.
    EXPECT_EQ((*values)[2].data, "COM9");
    EXPECT_FALSE(registry->Values("Software").has_value());
}

TEST(RegFile, NonRegistryContentGivesAnEmptyView)
{
    // The first text is given with its length because it starts with a NUL, which would otherwise
    // end it at once. The second has a good key and value but no header line, and the last has a
    // header and nothing else.
    for (const std::string& text :
         {std::string("\x00\x01\x02\xff garbage", 13), std::string("[HKEY_LOCAL_MACHINE\\X]\n\"a\"=\"b\""),
          std::string(), std::string("Windows Registry Editor Version 5.00")}) {
        auto registry = ParseRegExport(text);
        // Unreadable text gives an empty view and never null here, while LoadRegExportFile gives
        // null for a file it cannot read.
        ASSERT_NE(registry, nullptr);
        EXPECT_TRUE(cDeviceDiscovery(*registry).Discover(65535).empty());
        EXPECT_FALSE(registry->Values("X").has_value());
    }
}

TEST(RegFile, KeysNestedDeeperThanTheRegistryAllowsAreRefused)
{
    // Makes an export with one value below the given number of nested keys; the hive itself is not
    // counted.
    auto exportWithDepth = [](size_t depth) {
        std::string key = "HKEY_LOCAL_MACHINE";
        for (size_t i = 0; i < depth; ++i)
            key += "\\k";
        return "REGEDIT4\n[" + key + "]\n\"v\"=\"deep\"\n";
    };
    size_t bad = 0;
    auto deepest = ParseRegExport(exportWithDepth(kMaxKeyDepth), &bad);
    EXPECT_EQ(bad, 0u);
    std::string path;
    // Leaves a backslash at the end of the path, and the lookup is expected to accept it.
    for (size_t i = 0; i < kMaxKeyDepth; ++i)
        path += "k\\";
    EXPECT_EQ(deepest->Value(path, "v"), std::optional<std::string>("deep"));

    // Far too deep: refused line by line, and the value has nowhere to go.
    auto tooDeep = ParseRegExport(exportWithDepth(200000), &bad);
    EXPECT_EQ(bad, 2u);
    // Nothing of the refused path is kept, not even its first key.
    EXPECT_FALSE(tooDeep->Values("k").has_value());
}

TEST(RegFile, FileLargerThanAnyExportIsNotRead)
{
    // An array and not a pointer to a literal, because mkstemp writes the chosen name into it.
    char path[] = "/tmp/rtx-huge-XXXXXX";
    int fd = ::mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 17 * 1024 * 1024), 0); // sparse: no disk space needed
    ::close(fd);
    // Null shows that the file was refused; an empty view would mean it had been read.
    EXPECT_EQ(LoadRegExportFile(path), nullptr);
    ::unlink(path);
}

TEST(RegFile, MissingFileFindsNothing)
{
    EXPECT_EQ(LoadRegExportFile("/nonexistent/registry.reg"), nullptr);
    ::setenv("RTX_REGISTRY_FILE", "/nonexistent/registry.reg", 1);
    // The variable names the file that DiscoverDevices reads as its registry. A missing one must
    // give an empty list. The setting holds for the whole process, so it is removed again before
    // other tests run.
    EXPECT_TRUE(DiscoverDevices(65535).empty());
    ::unsetenv("RTX_REGISTRY_FILE");
}

// A fake sysfs tree laid out as the kernel does: devices under /devices, symbolic links from
// /bus/usb/devices and /class/tty into it.
class FakeSysfs {
public:
    FakeSysfs()
    {
        char pattern[] = "/tmp/rtx-sysfs-XXXXXX";
        // mkdtemp puts the chosen name into the local array and returns a pointer to it, so root_
        // needs its own copy.
        root_ = ::mkdtemp(pattern);
    }
    // Links are removed without being followed, so nothing outside the tree is touched.
    ~FakeSysfs() { fs::remove_all(root_); }

    const std::string& Root() const { return root_; }

    // The path starts with a slash and is joined as text, since joining it with fs::path's
    // operator would drop root_ and reach the real file system. Missing folders are created, so
    // files can be written in any order.
    void Write(const std::string& path, const std::string& text)
    {
        fs::create_directories(fs::path(root_ + path).parent_path());
        std::ofstream(root_ + path) << text;
    }
    // The target is not checked, which lets a test make links that lead nowhere. It has to include
    // Root(), or it would point out of the fake tree.
    void Link(const std::string& path, const std::string& target)
    {
        fs::create_directories(fs::path(root_ + path).parent_path());
        fs::create_symlink(target, root_ + path);
    }

    // A USB device at hub port path `name` (e.g. "1-1.4") with one interface.
    void AddUsbDevice(const std::string& name, const std::string& vid, const std::string& pid,
                      const std::string& product, const std::string& interfaceClass, const std::string& driver)
    {
        const std::string dev = "/devices/pci0000:00/0000:00:14.0/usb1/" + name;
        Write(dev + "/idVendor", vid + "\n");
        Write(dev + "/idProduct", pid + "\n");
        // A device without a product text has no such file at all, rather than an empty one.
        if (!product.empty())
            Write(dev + "/product", product + "\n");
        const std::string iface = dev + "/" + name + ":1.0";
        Write(iface + "/bInterfaceNumber", "00\n");
        Write(iface + "/bInterfaceClass", interfaceClass + "\n");
        fs::create_directories(root_ + "/bus/usb/drivers/" + driver);
        // The driver's name is found only as the last part of this link's target.
        Link(iface + "/driver", root_ + "/bus/usb/drivers/" + driver);
        Link("/bus/usb/devices/" + name, root_ + dev);
        Link("/bus/usb/devices/" + name + ":1.0", root_ + iface);
    }

    // A tty on the first interface of USB device `name`; devName is the name below /dev. A
    // cdc_acm tty hangs off the interface itself; a usb-serial tty (ftdi_sio) hangs off a
    // port device below the interface.
    void AddTty(const std::string& name, const std::string& tty, const std::string& devName, bool viaPortDevice = false)
    {
        // Must be the same path that AddUsbDevice builds, since the vendor and product of a tty
        // are found by going up from it.
        const std::string iface = "/devices/pci0000:00/0000:00:14.0/usb1/" + name + "/" + name + ":1.0";
        const std::string parent = viaPortDevice ? iface + "/" + tty : iface;
        const std::string ttyDir = parent + "/tty/" + tty;
        // DEVNAME is separate from the tty's own name, so a test can let ttyACM0 stand for a
        // pseudo-terminal.
        Write(ttyDir + "/uevent", "MAJOR=166\nMINOR=0\nDEVNAME=" + devName + "\n");
        Link(ttyDir + "/device", root_ + parent);
        Link("/class/tty/" + tty, root_ + ttyDir);
    }

private:
    std::string root_;
};

TEST(SysfsView, ReceiverOnAPseudoTerminalIsFoundAsType9)
{
    oxlet_pty::PseudoTerminal pty;
    ASSERT_TRUE(pty.IsOpen()) << pty.FailedStep();
    const std::string ptyPath = pty.Path();
    // DEVNAME holds the path below /dev, so the first five characters are cut off further down:
    // /dev/pts/4 becomes pts/4. The check makes sure that they are "/dev/".
    ASSERT_EQ(ptyPath.rfind("/dev/", 0), 0u);

    FakeSysfs sysfs;
    sysfs.AddUsbDevice("1-1.4", "2047", "08bb", "Tarnwave USB Receiver", "02", "cdc_acm");
    sysfs.AddTty("1-1.4", "ttyACM0", ptyPath.substr(5));
    sysfs.AddUsbDevice("1-2", "0403", "6001", "FT232R USB UART", "ff", "ftdi_sio");
    sysfs.AddTty("1-2", "ttyUSB0", "ttyUSB0", true);
    sysfs.AddUsbDevice("1-3", "2047", "0206", "", "03", "usbhid");
    // A serial port that is not on USB, and a device that vanished while the scan ran.
    sysfs.Write("/devices/platform/serial8250/tty/ttyS0/uevent", "DEVNAME=ttyS0\n");
    sysfs.Link("/devices/platform/serial8250/tty/ttyS0/device", sysfs.Root() + "/devices/platform/serial8250");
    sysfs.Link("/class/tty/ttyS0", sysfs.Root() + "/devices/platform/serial8250/tty/ttyS0");
    sysfs.Link("/bus/usb/devices/1-9", sysfs.Root() + "/devices/gone/1-9");
    sysfs.Link("/class/tty/ttyACM5", sysfs.Root() + "/devices/gone/ttyACM5");

    auto registry = SynthesiseRegistryFromSysfs(sysfs.Root());
    cDeviceDiscovery discovery(*registry);
    // ttyS0 has no USB device above it and the link of ttyACM5 is broken, so neither is in the
    // port map.
    EXPECT_EQ(discovery.ReadPortMap(), (std::vector<std::string>{ptyPath, "/dev/ttyUSB0"}));

    // The location comes from the hub port path: the last number is the port and the rest the hub,
    // so 1-1.4 gives port 4 on hub 1-1, and 1-2 gives port 2 on hub 1. The fake device has no
    // serial number file, and the path takes its place.
    EXPECT_EQ(discovery.Discover(9),
              std::vector<cDeviceEntry>{
                  UsbSerial(9, ptyPath, "1-1.4", "Tarnwave USB Receiver", "Port_#0004.Hub_#1-1", 0x2047, 0x08BB,
                            "\\??\\USB#VID_2047&PID_08BB#1-1.4#{a5dcbf10-6530-11d2-901f-00c04fb951ed}")});
    // The description is made from the port's name; the product text of the bridge is not used.
    EXPECT_EQ(discovery.Discover(7),
              std::vector<cDeviceEntry>{
                  Bridge(7, "/dev/ttyUSB0", "1-2", "USB Serial Port (/dev/ttyUSB0)", "Port_#0002.Hub_#1", 0x6001)});
    EXPECT_EQ(discovery.Discover(4096), std::vector<cDeviceEntry>{Boot(4096, 0x0206, "1-3", "Port_#0003.Hub_#1")});
    EXPECT_TRUE(discovery.Discover(3).empty());
}

TEST(SysfsView, MachineWithoutUsbFindsNothing)
{
    // A missing tree must still give a view, an empty one, since the next line dereferences it.
    auto registry = SynthesiseRegistryFromSysfs("/nonexistent-sysfs-root");
    EXPECT_TRUE(cDeviceDiscovery(*registry).Discover(65535).empty());
}

} // namespace
} // namespace rtx
