// The exported interface as a host uses it: only the public header and the shared library.
// Each test runs in its own process (CTest), so the library's global state starts fresh.

#include "rtxTarnwave32.h"

#include "PseudoTerminal.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <set>
#include <algorithm>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

// A pseudo-terminal whose slave end stands in for a receiver's serial port.
using Pty = oxlet_pty::PseudoTerminal;

// A temporary folder with a registry export describing one type-9 receiver on `port`, named in
// RTX_REGISTRY_FILE, and the path for RTX_UEVENT_SOCKET.
class Machine {
public:
    // Each test builds this before rtxDll_Initialize, so the variables are already set when the
    // library starts. The tests also declare their Pty first. Locals are destroyed in reverse
    // order, so the library is shut down while the pseudo-terminal still exists.
    explicit Machine(const std::string& port, const std::string& description = "Tarnwave USB Receiver")
    {
        // mkdtemp replaces the X's in place, so the pattern has to be a writable array, not a
        // string literal.
        char pattern[] = "/tmp/rtx-exports-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        registry_ = dir_ + "/machine.reg";
        socket_ = dir_ + "/events";
        std::ofstream out(registry_);
        out << "Windows Registry Editor Version 5.00\n\n"
               "[HKEY_LOCAL_MACHINE\\HARDWARE\\DEVICEMAP\\SERIALCOMM]\n"
               "\"\\\\Device\\\\ttyACM0\"=\""
            << port
            << "\"\n\n"
               "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_2047&PID_08BB\\1-1.4]\n"
               "\"DeviceDesc\"=\""
            << description
            << "\"\n"
               "\"LocationInformation\"=\"Port_#0004.Hub_#1-1\"\n\n"
               "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Enum\\USB\\VID_2047&PID_08BB\\1-1.4\\Device Parameters]\n"
               "\"PortName\"=\""
            << port
            << "\"\n"
               "\"SymbolicName\"=\"\\\\??\\\\USB#VID_2047&PID_08BB#1-1.4#{a5dcbf10-6530-11d2-901f-00c04fb951ed}\"\n";
        // Closing flushes the text to disk before the variable that leads the library to it is
        // set.
        out.close();
        ::setenv("RTX_REGISTRY_FILE", registry_.c_str(), 1);
        ::setenv("RTX_UEVENT_SOCKET", socket_.c_str(), 1);
    }
    // The library is shut down first, while its registry file and event socket still exist. Both
    // files go before the folder because rmdir only removes an empty one. A test that never
    // created the socket just gets a failed unlink, which is ignored.
    ~Machine()
    {
        rtxDll_DeInitialize();
        ::unsetenv("RTX_REGISTRY_FILE");
        ::unsetenv("RTX_UEVENT_SOCKET");
        ::unlink(registry_.c_str());
        ::unlink(socket_.c_str());
        ::rmdir(dir_.c_str());
    }

    // Reports the removal of USB device 1-1.4 the way the kernel words it.
    bool Unplug() const
    {
        // The last path component, 1-1.4, is the same name as the device's key under Enum\USB in
        // the registry export. Change the two together, or the removal no longer refers to the
        // watched receiver.
        const std::string path = "/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.4";
        std::string text = "remove@" + path;
        // The NUL is appended as a char. Appending the literal "\0" would add nothing, because a C
        // string ends at its first NUL.
        text += '\0';
        // PRODUCT gives the ids in lower-case hexadecimal without leading zeros, so PID_08BB of
        // the registry appears here as 8bb.
        for (const char* field : {"ACTION=remove", "SUBSYSTEM=usb", "DEVTYPE=usb_device", "PRODUCT=2047/8bb/100"}) {
            text += field;
            text += '\0';
        }
        text += "DEVPATH=" + path;
        text += '\0';
        // A datagram socket keeps the message in one piece, so the embedded NULs separate fields
        // without ending the event.
        int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket_.c_str());
        // Sending to a path that no socket is bound to fails, so a false result also shows that
        // the library was not listening.
        const bool sent =
            ::sendto(fd, text.data(), text.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address)
            == static_cast<ssize_t>(text.size());
        ::close(fd);
        return sent;
    }

private:
    // The paths of the files are kept because the destructor removes them by name and Unplug sends
    // to the socket path.
    std::string dir_;
    std::string registry_;
    std::string socket_;
};

// Polls the unplug report for up to 10 s (each query itself waits up to 1 ms).
bool AwaitUnplugReport()
{
    // The steady clock keeps the limit at 10 s even when the system time is changed during the
    // test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline)
        if (rtxInterface_UnplugDetected())
            return true;
    // Reaching this point means that no query returned true before the deadline. A true result has
    // already used up the report, so the caller cannot expect to read it a second time.
    return false;
}

// Linux keeps one directory per thread of the process under /proc/self/task. The entries "." and
// ".." are left out of the count, and 0 means that the folder could not be opened.
size_t ThreadCount()
{
    size_t count = 0;
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(dir))
            if (entry->d_name[0] != '.')
                ++count;
        ::closedir(dir);
    }
    return count;
}

// The version and the error state can be read without a session. The error state is 2 before,
// during and after one, so a host cannot use it to tell whether the library is initialised.
TEST(Exports, VersionAndErrorStateInEveryState)
{
    EXPECT_EQ(rtxDll_GetVersion(), 0x0212u);
    EXPECT_EQ(rtxGetErrorState(), 2u);
    EXPECT_FALSE(rtxDll_IsInitialized());
    ASSERT_TRUE(rtxDll_Initialize());
    EXPECT_TRUE(rtxDll_IsInitialized());
    EXPECT_EQ(rtxDll_GetVersion(), 0x0212u);
    EXPECT_EQ(rtxGetErrorState(), 2u);
    EXPECT_TRUE(rtxDll_DeInitialize());
    EXPECT_FALSE(rtxDll_IsInitialized());
    EXPECT_EQ(rtxGetErrorState(), 2u);
}

// Every export that needs the library, called with valid arguments.
std::vector<std::pair<const char*, std::function<bool()>>> ExportsNeedingTheLibrary()
{
    // The variables are static for two reasons: lambdas without a capture list can use them, and
    // they still exist when the returned functions are called later. Both callers run the entries
    // in list order and share these buffers, so an entry whose input is also an output has to set
    // it again before its call.
    static uint8_t b[64];
    static uint8_t b2, b3, b4, b5;
    static uint16_t w;
    static uint32_t d, d2;
    static uint8_t count = 4;
    static rtxUsbDeviceInfo usb;
    static rtxDevInfo dev;
    // A single mode entry, matching the count of 1 passed to rtxConfig_RxMode below.
    static const rtxRxModeEntry entry = {1, 0xBE};
    return {
        {"GetInfo", [] { return rtxInterface_GetInfo(0, &usb); }},
        {"UnplugDetectionStart", [] { return rtxInterface_UnplugDetectionStart("/dev/ttyACM0"); }},
        {"UnplugDetectionStop", [] { return rtxInterface_UnplugDetectionStop(); }},
        {"UnplugDetected", [] { return rtxInterface_UnplugDetected(); }},
        {"Open", [] { return rtxDevice_Open("/dev/ttyACM0"); }},
        {"IsOpen", [] { return rtxDevice_IsOpen(); }},
        {"Close", [] { return rtxDevice_Close(); }},
        {"InitHardware", [] { return rtxDevice_InitHardware(&b2); }},
        {"DeviceGetInfo", [] { return rtxDevice_GetInfo(&dev); }},
        {"RxMode", [] { return rtxConfig_RxMode(1, &entry, 1); }},
        {"TxMode", [] { return rtxConfig_TxMode(1, 0x123456, 0, 0, 0); }},
        {"ThresholdLevel", [] { return rtxConfig_ThresholdLevel(1); }},
        {"LinkFailureLimit", [] { return rtxConfig_LinkFailureLimit(1); }},
        {"SearchTimeout", [] { return rtxConfig_SearchTimeout(1); }},
        {"PairingSensitivity", [] { return rtxConfig_PairingSensitivity(1); }},
        {"SearchRatio", [] { return rtxConfig_SearchRatio(1); }},
        {"RX_GetState", [] { return rtxRX_GetState(&w); }},
        {"ChannelReset", [] { return rtxRX_ChannelReset(0); }},
        {"ChannelSetProfile", [] { return rtxRX_ChannelSetProfile(0, 1); }},
        {"ChannelGetProfile", [] { return rtxRX_ChannelGetProfile(0, &b2); }},
        {"ChannelSetID", [] { return rtxRX_ChannelSetID(0, 1); }},
        {"ChannelGetID", [] { return rtxRX_ChannelGetID(0, &d); }},
        {"ChannelGetState", [] { return rtxRX_ChannelGetState(0, &b2, &b3, &b4); }},
        {"ChannelStart", [] { return rtxRX_ChannelStart(0); }},
        {"ChannelStop", [] { return rtxRX_ChannelStop(0); }},
        {"ChannelSendMessage", [] { return rtxRX_ChannelSendMessage(0, 1, b); }},
        {"ChannelSendMessageData", [] { return rtxRX_ChannelSendMessageData(0, 0, 4, b); }},
        {"ChannelRequestDownload", [] { return rtxRX_ChannelRequestDownload(0, 1, 0, 48); }},
        {"ChannelClear", [] { return rtxRX_ChannelClear(0); }},
        {"GetData", [] { return rtxRX_GetData(&b2, &b3, &b4, &b5, b); }},
        {"GetMessageData", [] { return rtxRX_GetMessageData(&b2, &b3, &b4, &b5, b); }},
        {"GetDownload",
         [] {
             // The size is both the room offered and the size returned, so it is set to the full
             // 64 bytes before each call.
             d2 = sizeof b;
             return rtxRX_GetDownload(&b2, &b3, &b4, &d, &d2, b);
         }},
        {"TX_GetState", [] { return rtxTX_GetState(&w); }},
        {"TX_Start", [] { return rtxTX_Start(); }},
        {"TX_Stop", [] { return rtxTX_Stop(); }},
        {"TX_WriteData", [] { return rtxTX_WriteData(b, 5); }},
        {"TX_SetStandbyInfo", [] { return rtxTX_SetStandbyInfo(1); }},
        {"TX_GetMessage", [] { return rtxTX_GetMessage(); }},
        {"TX_GetMessageData", [] { return rtxTX_GetMessageData(); }},
        {"CfgMemWrite", [] { return rtxService_CfgMemWrite(0, b, 4); }},
        {"CfgMemRead",
         [] {
             // b2 also serves as an output of other entries, so it is brought back to 0 before it
             // is passed in here.
             b2 = 0;
             return rtxService_CfgMemRead(b, &b2);
         }},
        {"MemoryRead", [] { return rtxService_MemoryRead(0x100, b, &count); }},
        {"MemoryWrite", [] { return rtxService_MemoryWrite(0x100, b, &count); }},
        {"SetDeviceType", [] { return rtxService_SetDeviceType(9); }},
        {"TestSendCmd", [] { return rtxService_TestSendCmd(4, b, 0); }},
        {"TestModeSet", [] { return rtxService_TestModeSet(); }},
        {"InvokeBsl", [] { return rtxService_InvokeBsl(); }},
    };
}

// The port and the registry describe a receiver that could be found, so the missing initialisation
// is what makes the calls fail.
TEST(Exports, EverythingIsFalseBeforeInitialise)
{
    Pty pty;
    Machine machine(pty.Path());
    for (const auto& [name, call] : ExportsNeedingTheLibrary())
        EXPECT_FALSE(call()) << name;

    // The scan is tested apart from the list because it writes its output even when it fails. The
    // count starts at 77 so that the 0 must come from the library and not from the test's own
    // initial value.
    uint32_t count = 77;
    EXPECT_FALSE(rtxInterface_ScanForDevices(9, &count));
    EXPECT_EQ(count, 0u);
}

// The library is initialised here but no port is opened, which separates the need for an open
// device from the need for a session.
TEST(Exports, DeviceExportsAreFalseWithoutAnOpenDevice)
{
    Pty pty;
    Machine machine(pty.Path());
    ASSERT_TRUE(rtxDll_Initialize());
    // Only these need no open device (and find nothing to report).
    const std::set<std::string> withoutDevice = {
        "GetInfo", "UnplugDetectionStart", "UnplugDetectionStop", "UnplugDetected", "Open", "Close", "SetDeviceType"};
    // Skipping "Open" also matters for the other entries: if it ran, it could open the port and
    // the later calls would no longer be made without a device. "IsOpen" is not skipped, since
    // false is its right answer here.
    for (const auto& [name, call] : ExportsNeedingTheLibrary()) {
        if (withoutDevice.count(name))
            continue;
        EXPECT_FALSE(call()) << name;
    }
}

// Shutting down without a session succeeds and leaves nothing behind that would hinder a later
// initialisation. The destructor of Machine relies on this in tests that never initialise.
TEST(Exports, DeInitialiseWithoutInitialise)
{
    Pty pty;
    Machine machine(pty.Path());
    EXPECT_TRUE(rtxDll_DeInitialize());
    EXPECT_FALSE(rtxDll_IsInitialized());
    ASSERT_TRUE(rtxDll_Initialize());
    // The current type is still "none" (0xFFFF), under which the rescan of the unplug watch
    // covers every type, so the receiver is found.
    EXPECT_TRUE(rtxInterface_UnplugDetectionStart(pty.Path().c_str()));
}

// The entry returned by GetInfo is compared field by field with the registry text that Machine
// wrote.
TEST(Exports, ScanAndGetInfo)
{
    Pty pty;
    const std::string longDescription(300, 'D'); // longer than the record's field
    Machine machine(pty.Path(), longDescription);
    ASSERT_TRUE(rtxDll_Initialize());

    uint32_t count = 77;
    ASSERT_TRUE(rtxInterface_ScanForDevices(9, &count));
    ASSERT_EQ(count, 1u);

    rtxUsbDeviceInfo info;
    // Filling the record with 0xAB means that each string can only compare equal if the library
    // wrote its terminating NUL. Zeroed memory would hide a missing one.
    std::memset(&info, 0xAB, sizeof info);
    ASSERT_TRUE(rtxInterface_GetInfo(0, &info));
    EXPECT_EQ(info.DeviceType, 9);
    EXPECT_STREQ(info.PortName, pty.Path().c_str());
    EXPECT_STREQ(info.PhysName, "\\??\\USB#VID_2047&PID_08BB#1-1.4#{a5dcbf10-6530-11d2-901f-00c04fb951ed}");
    EXPECT_EQ(std::string(info.DevDescr), std::string(255, 'D')); // cut to the field, NUL kept
    // Even an empty string has to be written, since the record was full of 0xAB before the call.
    EXPECT_STREQ(info.enumName, "");
    EXPECT_STREQ(info.LocationName, "Port_#0004.Hub_#1-1");
    // The serial number is the name of the device's instance key, the last part of its path under
    // Enum\USB.
    EXPECT_STREQ(info.SerialNumber, "1-1.4");
    EXPECT_EQ(info.Vid, 0x2047);
    EXPECT_EQ(info.Pid, 0x08BB);

    // An index equal to the count, or any beyond, writes nothing.
    std::memset(&info, 0xAB, sizeof info);
    // With one device found, 0 is the only valid index. 1 tests the first one past the end and 255
    // the largest value the parameter can hold.
    for (uint8_t index : {uint8_t(1), uint8_t(2), uint8_t(255)})
        EXPECT_FALSE(rtxInterface_GetInfo(index, &info));
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&info);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof info, [](unsigned char c) { return c == 0xAB; }));

    // A scan that finds nothing empties the list and still sets the type.
    ASSERT_TRUE(rtxInterface_ScanForDevices(5, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(rtxInterface_GetInfo(0, &info));
    EXPECT_FALSE(rtxInterface_UnplugDetectionStart(pty.Path().c_str())); // rescans type 5
}

// The current type is observed through UnplugDetectionStart, which rescans with that type and
// succeeds only if the receiver on the port is found. The receiver is of type 9, so true means
// that type 9 is in force.
TEST(Exports, SetDeviceTypeTakesOnlyTheSerialTypes)
{
    Pty pty;
    Machine machine(pty.Path());
    ASSERT_TRUE(rtxDll_Initialize());
    const char* port = pty.Path().c_str();
    ASSERT_TRUE(rtxService_SetDeviceType(9));
    EXPECT_TRUE(rtxInterface_UnplugDetectionStart(port));
    // 768 and 4096 are types that discovery can search for, yet they are refused here along with
    // the unknown ones. A refusal must leave the earlier type in force, so the watch still finds
    // the receiver.
    for (uint16_t refused : {uint16_t(4096), uint16_t(0), uint16_t(5), uint16_t(65535), uint16_t(768)}) {
        EXPECT_FALSE(rtxService_SetDeviceType(refused)) << refused;
        EXPECT_TRUE(rtxInterface_UnplugDetectionStart(port)) << "type kept at 9 after " << refused;
    }
    // These types are accepted and do replace the current one, which shows in the watch no longer
    // finding the type-9 receiver.
    for (uint16_t taken : {uint16_t(3), uint16_t(7), uint16_t(8)}) {
        EXPECT_TRUE(rtxService_SetDeviceType(taken)) << taken;
        EXPECT_FALSE(rtxInterface_UnplugDetectionStart(port)) << "the receiver is not of type " << taken;
    }
}

// A second open is refused for a different port and for the same port alike, so opening again is
// not a way to reset the connection.
TEST(Exports, OpenWhileOpenLeavesTheOpenDevice)
{
    Pty pty;
    Pty other;
    Machine machine(pty.Path());
    ASSERT_TRUE(rtxDll_Initialize());
    uint32_t count = 0;
    ASSERT_TRUE(rtxInterface_ScanForDevices(9, &count));
    ASSERT_TRUE(rtxDevice_Open(pty.Path().c_str()));
    EXPECT_TRUE(rtxDevice_IsOpen());
    EXPECT_FALSE(rtxDevice_Open(other.Path().c_str()));
    EXPECT_FALSE(rtxDevice_Open(pty.Path().c_str()));
    EXPECT_TRUE(rtxDevice_IsOpen());
    // Scanning while open is allowed and leaves the port alone.
    ASSERT_TRUE(rtxInterface_ScanForDevices(3, &count));
    EXPECT_TRUE(rtxDevice_IsOpen());
    EXPECT_TRUE(rtxDevice_Close());
    EXPECT_FALSE(rtxDevice_IsOpen());
    // A failed open from the closed state must leave the flag false.
    EXPECT_FALSE(rtxDevice_Open("/nonexistent/port"));
    EXPECT_FALSE(rtxDevice_IsOpen());
}

// Initialising again without shutting down has to end the open port, the found-device list and the
// threads of the first session.
TEST(Exports, SecondInitialiseReplacesTheFirstSession)
{
    Pty pty;
    Machine machine(pty.Path());
    ASSERT_TRUE(rtxDll_Initialize());
    // This count is taken with one session running and before a port is opened. After the second
    // initialisation the number must be the same; a higher one would mean that threads of the
    // first session were still running.
    const size_t threadsWithOneSession = ThreadCount();
    uint32_t count = 0;
    ASSERT_TRUE(rtxInterface_ScanForDevices(9, &count));
    ASSERT_EQ(count, 1u);
    ASSERT_TRUE(rtxDevice_Open(pty.Path().c_str()));

    ASSERT_TRUE(rtxDll_Initialize());
    EXPECT_TRUE(rtxDll_IsInitialized());
    EXPECT_FALSE(rtxDevice_IsOpen());
    rtxUsbDeviceInfo info;
    EXPECT_FALSE(rtxInterface_GetInfo(0, &info));    // the found-device list starts empty
    EXPECT_EQ(ThreadCount(), threadsWithOneSession); // the first driver's and detector's threads ended
    // And the new session works: the port opens again.
    EXPECT_TRUE(rtxDevice_Open(pty.Path().c_str()));
    EXPECT_TRUE(rtxDll_DeInitialize());
    EXPECT_FALSE(rtxDevice_IsOpen());
}

// The watch starts before the removal is sent, so the event meets a detector that already knows
// its device.
TEST(Exports, UnplugOfTheWatchedReceiverIsReportedOnce)
{
    Pty pty;
    Machine machine(pty.Path());
    ASSERT_TRUE(rtxDll_Initialize());
    uint32_t count = 0;
    ASSERT_TRUE(rtxInterface_ScanForDevices(9, &count));
    ASSERT_TRUE(rtxInterface_UnplugDetectionStart(pty.Path().c_str()));
    EXPECT_FALSE(rtxInterface_UnplugDetected());
    ASSERT_TRUE(machine.Unplug());
    EXPECT_TRUE(AwaitUnplugReport());
    // Reading the report clears it, so one removal gives one true answer.
    EXPECT_FALSE(rtxInterface_UnplugDetected());
    EXPECT_TRUE(rtxInterface_UnplugDetectionStop());
}

// The device is opened first, so a false result comes from the null pointer and not from the lack
// of a device. Calls with several pointers get a single null among valid ones, which means each of
// them has to check more than its first argument.
TEST(Exports, NullPointersAreRefused)
{
    Pty pty;
    Machine machine(pty.Path());
    ASSERT_TRUE(rtxDll_Initialize());
    uint32_t count = 0;
    ASSERT_TRUE(rtxInterface_ScanForDevices(9, &count));
    ASSERT_TRUE(rtxDevice_Open(pty.Path().c_str()));
    uint8_t b = 0, data[64] = {};
    uint16_t w = 0;
    uint32_t d = 0;
    EXPECT_FALSE(rtxInterface_ScanForDevices(9, nullptr));
    EXPECT_FALSE(rtxInterface_GetInfo(0, nullptr));
    EXPECT_FALSE(rtxInterface_UnplugDetectionStart(nullptr));
    EXPECT_FALSE(rtxDevice_Open(nullptr));
    EXPECT_FALSE(rtxDevice_InitHardware(nullptr));
    EXPECT_FALSE(rtxDevice_GetInfo(nullptr));
    EXPECT_FALSE(rtxConfig_RxMode(1, nullptr, 1));
    EXPECT_FALSE(rtxRX_GetState(nullptr));
    EXPECT_FALSE(rtxRX_ChannelGetProfile(0, nullptr));
    EXPECT_FALSE(rtxRX_ChannelGetID(0, nullptr));
    EXPECT_FALSE(rtxRX_ChannelGetState(0, &b, nullptr, &b));
    EXPECT_FALSE(rtxRX_ChannelSendMessage(0, 1, nullptr));
    EXPECT_FALSE(rtxRX_ChannelSendMessageData(0, 0, 4, nullptr));
    EXPECT_FALSE(rtxRX_GetData(&b, &b, nullptr, &b, data));
    EXPECT_FALSE(rtxRX_GetMessageData(&b, &b, &b, &b, nullptr));
    EXPECT_FALSE(rtxRX_GetDownload(&b, &b, &b, &d, nullptr, data));
    EXPECT_FALSE(rtxTX_GetState(nullptr));
    EXPECT_FALSE(rtxTX_WriteData(nullptr, 5));
    EXPECT_FALSE(rtxService_CfgMemWrite(0, nullptr, 4));
    EXPECT_FALSE(rtxService_CfgMemRead(nullptr, &b));
    EXPECT_FALSE(rtxService_CfgMemRead(data, nullptr));
    EXPECT_FALSE(rtxService_MemoryRead(0, nullptr, &b));
    EXPECT_FALSE(rtxService_MemoryWrite(0, data, nullptr));
    // The length is 3 here, so there are bytes to read behind the null pointer. The call in
    // ExportsNeedingTheLibrary passes a valid buffer with length 0 instead.
    EXPECT_FALSE(rtxService_TestSendCmd(4, nullptr, 3));
    EXPECT_TRUE(rtxDevice_IsOpen()); // nothing of it disturbed the open device
    (void)w;
}

} // namespace
