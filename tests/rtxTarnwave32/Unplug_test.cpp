// Unplug detection: uevent parsing, the watch and its report, the event socket.

#include "UsbDetect.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rtx {
namespace {

using namespace std::chrono_literals;

// Builds a datagram in the layout of a kernel uevent: an "action@devpath" header, then KEY=VALUE
// fields, each part ended by a NUL. PRODUCT holds vendor, product and release as hex without
// leading zeros, so the default 2047/8bb/100 means vendor 2047 and product 08BB.
std::string Uevent(const std::string& action, const std::string& devPath, const std::string& subsystem,
                   const std::string& devType, const std::string& product = "2047/8bb/100")
{
    std::string text = action + "@" + devPath;
    // Appended as a character, because a NUL inside a string literal would end the text there.
    text += '\0';
    for (const std::string& field : {"ACTION=" + action, "DEVPATH=" + devPath, "SUBSYSTEM=" + subsystem,
                                     "DEVTYPE=" + devType, "PRODUCT=" + product, std::string("SEQNUM=4711")}) {
        text += field;
        text += '\0';
    }
    return text;
}

// The last path component, 1-1.4, is the part that ends up in the device interface name and that
// the watch is matched against.
const std::string kReceiverPath = "/devices/pci0000:00/0000:00:14.0/usb1/1-1/1-1.4";

// One parser input with its expected result. The label becomes part of the test's name, so it must
// be unique and hold only letters, digits and underscores.
struct UeventCase {
    const char* label;
    std::string datagram;
    bool parses;
    DeviceChange change;
    std::string name;
};

// GoogleTest prints the parameter through this operator, so a failure shows the label and not a
// dump of the struct's bytes.
std::ostream& operator<<(std::ostream& os, const UeventCase& c)
{
    return os << c.label;
}

class UeventParsing : public ::testing::TestWithParam<UeventCase> {};

TEST_P(UeventParsing, GivesChangeAndDeviceInterfaceName)
{
    const UeventCase& c = GetParam();
    // The size is passed along because the datagram contains NULs and cannot be measured as a C
    // string.
    auto parsed = ParseUevent(c.datagram.data(), c.datagram.size());
    ASSERT_EQ(parsed.has_value(), c.parses);
    // A refused datagram has no result to look at, so the change and name given in those rows are
    // placeholders.
    if (!parsed)
        return;
    EXPECT_EQ(parsed->change, c.change);
    EXPECT_EQ(parsed->deviceInterfaceName, c.name);
}

// What the parser must make of kReceiverPath and the default product: both ids padded to four
// upper-case hex digits (8bb becomes 08BB), then the last path component between '#' signs, then a
// fixed GUID.
const std::string kReceiverName = "\\\\?\\USB#VID_2047&PID_08BB#1-1.4#{A5DCBF10-6530-11D2-901F-00C04FB951ED}";

// Three rules show in these rows: only events of a whole usb_device get a name, an action other
// than add or remove still parses but counts as Other, and input without a complete "action@path"
// header is refused. Rows with embedded NULs give their length explicitly (13 + 1 + 10 = 24 for
// no_header), since the string would otherwise stop at the first NUL.
INSTANTIATE_TEST_SUITE_P(
    Cases, UeventParsing,
    ::testing::Values(
        UeventCase{"usb_device_removal", Uevent("remove", kReceiverPath, "usb", "usb_device"), true,
                   DeviceChange::RemovalComplete, kReceiverName},
        UeventCase{"usb_device_arrival", Uevent("add", kReceiverPath, "usb", "usb_device"), true, DeviceChange::Arrival,
                   kReceiverName},
        UeventCase{"interface_removal_has_no_name",
                   Uevent("remove", kReceiverPath + "/1-1.4:1.0", "usb", "usb_interface"), true,
                   DeviceChange::RemovalComplete, ""},
        UeventCase{"tty_removal_has_no_name", Uevent("remove", kReceiverPath + "/1-1.4:1.0/tty/ttyACM0", "tty", ""),
                   true, DeviceChange::RemovalComplete, ""},
        UeventCase{"bind_is_other", Uevent("bind", kReceiverPath, "usb", "usb_device"), true, DeviceChange::Other,
                   kReceiverName},
        UeventCase{"unparsable_product_gives_zero_ids", Uevent("remove", kReceiverPath, "usb", "usb_device", "zz"),
                   true, DeviceChange::RemovalComplete,
                   "\\\\?\\USB#VID_0000&PID_0000#1-1.4#{A5DCBF10-6530-11D2-901F-00C04FB951ED}"},
        UeventCase{"header_only", std::string("remove@") + kReceiverPath, true, DeviceChange::RemovalComplete, ""},
        UeventCase{"truncated_header", std::string("remove@"), false, DeviceChange::Other, ""},
        UeventCase{"no_header", std::string("ACTION=remove\0DEVPATH=/x", 24), false, DeviceChange::Other, ""},
        UeventCase{"udev_monitor_message", std::string("libudev\0\xfe\xed\xca\xfe", 12), false, DeviceChange::Other,
                   ""},
        UeventCase{"binary_garbage", std::string("\x01\x02@\x00\xff=", 6), false, DeviceChange::Other, ""},
        UeventCase{"empty", std::string(), false, DeviceChange::Other, ""}),
    [](const auto& info) { return std::string(info.param.label); });

// Sends datagrams to the detector's event socket as a test (or the simulator) would.
class EventSender {
public:
    explicit EventSender(std::string path) : path_(std::move(path)), fd_(::socket(AF_UNIX, SOCK_DGRAM, 0)) {}
    ~EventSender() { ::close(fd_); }
    // True only if the whole datagram was accepted. The address is built from the path on each
    // call, so a sender reaches whichever socket is bound there at that moment.
    bool Send(const std::string& datagram) const
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        return ::sendto(fd_, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address), sizeof address)
               == static_cast<ssize_t>(datagram.size());
    }

private:
    std::string path_;
    int fd_;
};

cDeviceEntry Entry(const std::string& port, const std::string& serial)
{
    cDeviceEntry entry;
    entry.type = 9;
    entry.PortName = port;
    entry.SerialNumber = serial;
    return entry;
}

// Gives each test its own temporary directory for the event socket. MakeDetector starts a detector
// on a made-up set of devices, and Deliver and Remove feed it events one at a time. A test must
// call MakeDetector before either of them.
class UnplugDetection : public ::testing::Test {
protected:
    UnplugDetection()
    {
        char pattern[] = "/tmp/rtx-uevent-XXXXXX";
        dir_ = ::mkdtemp(pattern);
        socketPath_ = dir_ + "/events";
    }
    ~UnplugDetection() override
    {
        // The detector goes first, so that its thread has ended and its socket is closed before
        // the path is removed. The unlink then clears a file a test may have left, because rmdir
        // works only on an empty directory.
        detector_.reset();
        ::unlink(socketPath_.c_str());
        ::rmdir(dir_.c_str());
    }

    // A detector that hears only the test socket, over a machine with two type-9 receivers
    // and one type-3 receiver.
    void MakeDetector()
    {
        cUsbDetect::Options options;
        // Keeps real USB activity on the test machine out, which would otherwise move the event
        // count that Deliver waits on.
        options.kernelEvents = false;
        options.eventSocketPath = socketPath_;
        // Stands in for the device search, so ports and serial texts are fixed. Types other than 9
        // and 3 find nothing.
        options.discover = [](uint16_t type) {
            if (type == 9)
                return std::vector<cDeviceEntry>{Entry("/dev/ttyACM0", "1-1.4"), Entry("/dev/ttyACM1", "ABC123")};
            if (type == 3)
                return std::vector<cDeviceEntry>{Entry("/dev/ttyACM2", "1-2")};
            return std::vector<cDeviceEntry>{};
        };
        detector_ = std::make_unique<cUsbDetect>(options);
        ASSERT_TRUE(detector_->IsReady());
        sender_ = std::make_unique<EventSender>(socketPath_);
    }

    // Sends and waits until the detector thread has taken the datagram.
    void Deliver(const std::string& datagram)
    {
        // Read before sending: the detector thread may take the datagram at once, and a count read
        // after that would make the wait look for one event too many.
        const uint64_t before = detector_->EventsTaken();
        ASSERT_TRUE(sender_->Send(datagram));
        // Ignored and malformed datagrams count as taken too, so a test can check that an event
        // had no effect without sleeping for a fixed time.
        ASSERT_TRUE(detector_->WaitEventsTaken(before + 1, 10s));
    }

    // The instance becomes the last path component and so the part between '#' signs in the device
    // name: "1-1.4" gives "#1-1.4#", which is what the watch looks for.
    void Remove(const std::string& instance, const std::string& product = "2047/8bb/100")
    {
        Deliver(
            Uevent("remove", "/devices/pci0000:00/0000:00:14.0/usb1/1-1/" + instance, "usb", "usb_device", product));
    }

    std::string dir_;
    std::string socketPath_;
    std::unique_ptr<cUsbDetect> detector_;
    std::unique_ptr<EventSender> sender_;
};

TEST_F(UnplugDetection, RemovalOfTheWatchedDeviceIsReportedOnce)
{
    MakeDetector();
    ASSERT_TRUE(detector_->StartWatch("/dev/ttyACM0", 9));
    // The watch text is the serial number that the search gave for this port, set between '#'
    // signs.
    EXPECT_EQ(detector_->WatchedText(), "#1-1.4#");
    EXPECT_FALSE(detector_->Detected());
    Remove("1-1.4");
    Remove("1-1.4"); // a second removal before the host asks
    EXPECT_TRUE(detector_->Detected());
    // Asking takes the report: the first call returned true and cleared it, and the two removals
    // before it had merged into one.
    EXPECT_FALSE(detector_->Detected());
}

TEST_F(UnplugDetection, OtherDevicesAndEventsAreIgnored)
{
    MakeDetector();
    ASSERT_TRUE(detector_->StartWatch("/dev/ttyACM0", 9));
    Remove("1-1.5");   // another device
    // Its name contains "#1-1.4.2#". The closing '#' in the watched text "#1-1.4#" is what keeps
    // this longer instance from matching.
    Remove("1-1.4.2"); // a device behind a hub on the watched port
    // Carries the watched device's exact name, so only the kind of change keeps it from being
    // reported.
    Deliver(Uevent("add", kReceiverPath, "usb", "usb_device"));
    // Unplugging one device also produces removals for its interfaces and its tty. They get an
    // empty name from the parser, so they cannot match the watch.
    Deliver(Uevent("remove", kReceiverPath + "/1-1.4:1.0", "usb", "usb_interface"));
    Deliver(Uevent("remove", kReceiverPath + "/1-1.4:1.0/tty/ttyACM0", "tty", ""));
    EXPECT_FALSE(detector_->Detected());
}

TEST_F(UnplugDetection, RemovalWhileNotArmedIsNeverReported)
{
    MakeDetector();
    Remove("1-1.4");
    EXPECT_FALSE(detector_->Detected());
    // Arming starts with a clean state: a removal taken earlier is not reported afterwards, even
    // though it was for this very device.
    ASSERT_TRUE(detector_->StartWatch("/dev/ttyACM0", 9));
    EXPECT_FALSE(detector_->Detected());
}

TEST_F(UnplugDetection, MatchingIgnoresCase)
{
    MakeDetector();
    ASSERT_TRUE(detector_->StartWatch("/dev/ttyACM1", 9));
    EXPECT_EQ(detector_->WatchedText(), "#ABC123#");
    // The search gave ABC123 and the event says abc123. The watched text keeps its original case;
    // just the comparison ignores it.
    Remove("abc123");
    EXPECT_TRUE(detector_->Detected());
}

TEST_F(UnplugDetection, StopClearsTheReportAndKeepsTheWatch)
{
    MakeDetector();
    ASSERT_TRUE(detector_->StartWatch("/dev/ttyACM0", 9));
    Remove("1-1.4");
    // Drops the removal that was already noted but leaves the watched text in place, so the next
    // removal is reported without another StartWatch.
    EXPECT_TRUE(detector_->StopWatch());
    EXPECT_FALSE(detector_->Detected());
    EXPECT_EQ(detector_->WatchedText(), "#1-1.4#");
    Remove("1-1.4");
    EXPECT_TRUE(detector_->Detected());
}

TEST_F(UnplugDetection, ArmingForAnotherTypeOrUnknownPortFailsAndDisarms)
{
    MakeDetector();
    struct Case {
        const char* port;
        uint16_t type;
    };
    // In order: a port found only under another type, a known port asked for with the wrong type,
    // an unknown port, an empty one, a null one, and one that differs only in case. The last shows
    // that port names must match exactly, unlike the serial text in an event.
    for (const Case& c : {Case{"/dev/ttyACM2", 9}, Case{"/dev/ttyACM0", 3}, Case{"/dev/ttyACM9", 9}, Case{"", 9},
                          Case{nullptr, 9}, Case{"/dev/ttyacm0", 9}}) {
        SCOPED_TRACE(c.port ? c.port : "(null)");
        // Armed again in each round, so the empty watch text below can only come from the failed
        // call that follows.
        ASSERT_TRUE(detector_->StartWatch("/dev/ttyACM0", 9));
        EXPECT_FALSE(detector_->StartWatch(c.port, c.type));
        EXPECT_EQ(detector_->WatchedText(), "");
    }
    // The last failed StartWatch left nothing armed, so even a removal of the device watched
    // earlier goes unreported.
    Remove("1-1.4");
    EXPECT_FALSE(detector_->Detected());
}

TEST_F(UnplugDetection, MalformedEventsDoNotStopTheDetector)
{
    MakeDetector();
    ASSERT_TRUE(detector_->StartWatch("/dev/ttyACM0", 9));
    // Each Deliver also checks that the detector thread is still running, since it waits for the
    // event count to grow.
    Deliver(std::string("remove@"));
    Deliver(std::string(1, '\0'));
    Deliver(std::string("\xff\xfe garbage = @ \0\0\0", 16));
    // Larger than any uevent: dropped whole, even though it begins like a removal of ours.
    Deliver(Uevent("remove", kReceiverPath, "usb", "usb_device") + std::string(70000, 'x'));
    EXPECT_FALSE(detector_->Detected());
    // A proper removal after the bad input shows that the watch itself survived, not just the
    // thread.
    Remove("1-1.4");
    EXPECT_TRUE(detector_->Detected());
}

TEST_F(UnplugDetection, EventSocketIsForItsOwnerOnly)
{
    MakeDetector();
    struct stat info {};
    ASSERT_EQ(::lstat(socketPath_.c_str(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    // Sending to a Unix datagram socket needs write permission on its file, so mode 0600 keeps
    // other ordinary users out.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_TRUE(detector_->StartWatch("/dev/ttyACM0", 9));

    // Only root can switch to another user id, so this part is skipped in an ordinary run.
    if (::getuid() == 0) {
        // Another user cannot report an unplug.
        const std::string datagram = Uevent("remove", kReceiverPath, "usb", "usb_device");
        const uint64_t before = detector_->EventsTaken();
        // The child leaves through _exit on each path. A normal return would run the fixture's
        // destructor there too and remove the directory and socket that the parent is still using.
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Exit code 2 means the user could not be changed, 1 that the datagram was sent, and 0
            // that sending failed. The parent accepts only 0, so a failed setuid cannot pass as a
            // refusal.
            if (::setuid(65534) != 0)
                ::_exit(2);
            int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socketPath_.c_str());
            ssize_t sent = ::sendto(fd, datagram.data(), datagram.size(), 0, reinterpret_cast<sockaddr*>(&address),
                                    sizeof address);
            ::_exit(sent < 0 ? 0 : 1); // refused by the file mode: 0
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        // An unchanged count shows that the datagram did not reach the detector at all, which is
        // stronger than its merely being ignored.
        EXPECT_EQ(detector_->EventsTaken(), before);
        EXPECT_FALSE(detector_->Detected());
    }
}

TEST_F(UnplugDetection, AFileInTheWayIsLeftAlone)
{
    {
        // The temporary stream is destroyed at the end of this statement, so the text is in the
        // file before the detector starts.
        std::ofstream(socketPath_) << "not a socket";
    }
    cUsbDetect::Options options;
    options.kernelEvents = false;
    options.eventSocketPath = socketPath_;
    options.discover = [](uint16_t) { return std::vector<cDeviceEntry>{}; };
    {
        // The inner scope ends the detector before the file is read, so the check covers its
        // clean-up as well as its start.
        cUsbDetect detector(options);
        EXPECT_TRUE(detector.IsReady()); // the exports keep working, nothing is reported
    }
    std::ifstream in(socketPath_);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "not a socket");
}

TEST_F(UnplugDetection, StaleSocketIsReplacedAndRemovedAtTheEnd)
{
    MakeDetector();
    // Destroying the detector must remove its socket file; the second MakeDetector then has to
    // bind the same path and work like the first.
    detector_.reset();
    struct stat info {};
    EXPECT_NE(::lstat(socketPath_.c_str(), &info), 0); // removed by the detector
    MakeDetector();                                    // and a new one binds the same path
    ASSERT_TRUE(detector_->StartWatch("/dev/ttyACM0", 9));
    Remove("1-1.4");
    EXPECT_TRUE(detector_->Detected());
}

TEST(UnplugDetectionKernel, DetectorWithKernelEventsStartsAndStops)
{
    // Binding the kernel's uevent broadcast needs no device; the detector must come up and
    // stop promptly with it (the destructor wakes the thread out of poll).
    cUsbDetect::Options options;
    // Only the search is replaced; the other options keep their defaults, so unlike in the fixture
    // no event socket path is set.
    options.discover = [](uint16_t) { return std::vector<cDeviceEntry>{}; };
    cUsbDetect detector(options);
    EXPECT_TRUE(detector.IsReady());
    EXPECT_FALSE(detector.Detected());
    // Stopping succeeds even though no watch was ever started.
    EXPECT_TRUE(detector.StopWatch());
}

} // namespace
} // namespace rtx
