// The driver's log: repeated lines are held back and counted, and RTX_LOG_FILE sends lines to a
// file of the host's choosing.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "DriverLog.h"

using namespace rtx;
using namespace std::chrono_literals;

namespace {

std::mutex g_mutex;
std::vector<std::string> g_lines;
// Each line is copied into a string, so the pointer need not outlive the call. The lock keeps the
// vector intact if lines are logged from several threads.
void Capture(const char* line)
{
    std::lock_guard<std::mutex> g(g_mutex);
    g_lines.emplace_back(line);
}

class DriverLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_lines.clear();
        // The clock captures this fixture, so TearDown has to replace it before the fixture is
        // destroyed; a later log call would otherwise read a dead object.
        SetLogClock([this] { return now_; });
        SetLogSink(&Capture);
    }
    void TearDown() override
    {
        SetLogSink(nullptr);
        SetLogClock({});
        // The file tests unset RTX_LOG_FILE themselves; reloading here keeps their file from
        // remaining the destination for later tests.
        ReloadLogDestination();
    }
    // Time stands still unless a test adds to it, which makes the one-second window exact.
    std::chrono::steady_clock::time_point now_{std::chrono::seconds(1000)};
};

} // namespace

TEST_F(DriverLog, RepeatsWithinASecondAreCountedAndReportedWithTheNextLine)
{
    for (int i = 0; i < 100; ++i)
        LogDriver("dropped %d malformed frame(s)", i);
    LogDriver("another kind of line %d", 1); // not a repeat of the first
    now_ += 999ms;
    LogDriver("dropped %d malformed frame(s)", 100);
    now_ += 1ms;
    LogDriver("dropped %d malformed frame(s)", 101);
    const std::vector<std::string> expected = {
        "dropped 0 malformed frame(s)",
        "another kind of line 1",
        "dropped 101 malformed frame(s) (and 100 more like it in the last second)",
    };
    EXPECT_EQ(g_lines, expected);
}

// The legacy libraries write finished texts: two lines are repeats when only their numbers differ.
TEST_F(DriverLog, LibraryLinesThatDifferOnlyInTheirNumbersAreOneKind)
{
    LogLibraryLine("rtxTarnwave", "dropped 3 frame(s) on COM4");
    LogLibraryLine("rtxTarnwave", "dropped 12 frame(s) on COM4");
    LogLibraryLine("rtxTarnwave", "dropped 3 frame(s) on /dev/ttyUSB1"); // another kind
    // The digits of the port name are ignored too, so COM17 counts as the same kind as COM4.
    // Together with the line of 12 frames that makes the two held back; ttyUSB1 differs in its
    // letters and is written.
    LogLibraryLine("rtxTarnwave", "dropped 250 frame(s) on COM17");
    now_ += 1s;
    LogLibraryLine("rtxTarnwave", "dropped 7 frame(s) on COM4");
    const std::vector<std::string> expected = {
        "dropped 3 frame(s) on COM4",
        "dropped 3 frame(s) on /dev/ttyUSB1",
        "dropped 7 frame(s) on COM4 (and 2 more like it in the last second)",
    };
    EXPECT_EQ(g_lines, expected);
}

TEST_F(DriverLog, LinesGoToTheFileNamedByTheEnvironment)
{
    char dir[] = "/tmp/rtx-log-XXXXXX";
    // mkdtemp writes the generated name over the X characters, so dir must be a writable array and
    // not a pointer to a literal.
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/library.log";
    ::setenv("RTX_LOG_FILE", file.c_str(), 1);
    SetLogSink(nullptr);
    // The variable has to be set before this call, which makes the log pick up its new value.
    ReloadLogDestination();
    LogDriver("port %s could not be opened", "/dev/ttyACM0");
    LogDriver("second line %d", 2);
    ::unsetenv("RTX_LOG_FILE");
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // Lines in the file carry the library name and a newline, while a sink gets the bare text, as
    // the expected lines in the tests above show.
    EXPECT_NE(text.str().find("rtxTarnwave32: port /dev/ttyACM0 could not be opened\n"), std::string::npos)
        << text.str();
    EXPECT_NE(text.str().find("rtxTarnwave32: second line 2\n"), std::string::npos);
    EXPECT_TRUE(g_lines.empty());
    std::remove(file.c_str());
    ::rmdir(dir);
}

TEST_F(DriverLog, TheFileIsPrivateAndASymlinkInItsPlaceIsNotFollowed)
{
    char dir[] = "/tmp/rtx-log-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    const std::string file = std::string(dir) + "/library.log";
    const std::string target = std::string(dir) + "/someone-elses-file";
    SetLogSink(nullptr);
    ::setenv("RTX_LOG_FILE", file.c_str(), 1);
    ReloadLogDestination();
    LogDriver("first line");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    // The mask strips the file type bits and leaves the permissions: read and write for the owner,
    // nothing for anyone else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // The log file replaced by a link to another file: that file is left alone.
    std::remove(file.c_str());
    {
        std::ofstream(target) << "kept\n";
    }
    ASSERT_EQ(::symlink(target.c_str(), file.c_str()), 0);
    now_ += 2s;
    LogDriver("second line");
    ::unsetenv("RTX_LOG_FILE");
    std::ifstream in(target);
    std::stringstream text;
    text << in.rdbuf();
    // Comparing the whole content catches a truncated target as well as an appended line.
    EXPECT_EQ(text.str(), "kept\n");
    // This removes the link itself, not the file it points to, so the target needs its own removal
    // before the directory can go.
    std::remove(file.c_str());
    std::remove(target.c_str());
    ::rmdir(dir);
}
