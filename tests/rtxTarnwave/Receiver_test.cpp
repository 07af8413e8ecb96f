// The RX/TX library against the legacy receiver stand-in, over a serial path and over the USB
// bridge (the test bridge backend serving a description from the stand-in's pty).
#include "legacy_sim/RxTxReceiver.h"
#include "rtxTarnwave.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using legacy_sim::RxTxReceiver;
using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// The process id separates test processes running side by side, and the counter separates the
// fixtures within one process, so no two receivers share a link path.
std::string tempLinkPath()
{
    static int n = 0;
    return "/tmp/rtxtw-test-" + std::to_string(::getpid()) + "-" + std::to_string(++n);
}

// Polls the library until one of the flags shows; the library offers no blocking wait.
std::uint16_t awaitFlags(std::uint16_t mask, std::chrono::milliseconds timeout = 2000ms)
{
    auto deadline = std::chrono::steady_clock::now() + timeout;
    std::uint16_t flags = 0;
    while (std::chrono::steady_clock::now() < deadline) {
        if (TW_GetState(&flags) && (flags & mask))
            return flags;
        std::this_thread::sleep_for(1ms);
    }
    // After a timeout this is the last value read, which may hold other bits than the wanted ones.
    // Callers must therefore mask the result again instead of testing it for non-zero.
    return flags;
}

enum class Path { Serial, Bridge };
void PrintTo(Path p, std::ostream* os)
{
    *os << (p == Path::Serial ? "serial path" : "bridge");
}

// Every TEST_P below runs once per Path against a fresh simulated receiver. The library's
// functions take no handle, so its connection is shared by the whole process and each test has to
// leave it closed for the next one.
class LegacyReceiver : public ::testing::TestWithParam<Path> {
protected:
    void SetUp() override
    {
        link_ = tempLinkPath();
        // Eight channels make 0 to 7 the valid numbers; openAndInit checks this count and the
        // tests rely on it.
        sim_ = std::make_unique<RxTxReceiver>(8, link_);
    }
    void TearDown() override
    {
        // Runs even after a failed assertion, so an open port never reaches the next test. The
        // port is closed before sim_ goes away, while the other end of the line still exists.
        TW_CloseCOM();
        ::unsetenv("TARNWAVE_BRIDGE_MAP");
        sim_.reset();
    }

    // Both ways end at the same simulated receiver. For the bridge, the environment variable ties
    // the description to the receiver's link, so it has to be set before the open looks the name
    // up.
    bool open()
    {
        if (GetParam() == Path::Bridge) {
            ::setenv("TARNWAVE_BRIDGE_MAP", ("Tarnwave RX=" + link_).c_str(), 1);
            return TW_OpenCOM("Tarnwave RX", 115200, 1, 1);
        }
        return TW_OpenCOM(sim_->path().c_str(), 115200, 1, 1);
    }

    // Returns void because gtest's ASSERT macros leave the function with a plain return. A failure
    // here ends only this helper, not the test that called it.
    void openAndInit()
    {
        ASSERT_TRUE(open());
        std::uint8_t count = 0;
        ASSERT_TRUE(TW_InitHardware(&count));
        ASSERT_EQ(count, 8);
    }

    // A command exchange processes every frame the receiver sent before its reply.
    void syncWithReceiver()
    {
        std::uint8_t profile;
        ASSERT_TRUE(TWRX_ChannelGetProfile(0, &profile));
    }

    std::string link_;
    std::unique_ptr<RxTxReceiver> sim_;
};

// One long session in which the steps build on each other: channel 2 is configured and started
// first, then used for the data, message and download parts.
TEST_P(LegacyReceiver, InitialisesConfiguresAndTakesDataMessagesAndDownloads)
{
    openAndInit();

    rtxDevInfo info{};
    ASSERT_TRUE(TW_GetInfo(&info));
    EXPECT_EQ(info.MaxChannels, 8);
    EXPECT_EQ(info.Profile, 0x21);
    EXPECT_EQ(info.ID, 0x0A0B0Cu);
    EXPECT_EQ(info.Descriptor, 0x5E);
    EXPECT_EQ(info.SerialNumber, 0x123456u);
    EXPECT_EQ(info.SwRev, 0x0107);
    EXPECT_EQ(info.HwRev, 0x0203);

    ASSERT_TRUE(TW_ConfigTX(7, 0x123456));
    RxTxReceiver::Command tx;
    ASSERT_TRUE(sim_->awaitCommand(3, 1000ms, &tx));
    // The 24-bit ID travels high byte first, so 0x123456 becomes 12 34 56, between two bytes that
    // here both hold 7.
    EXPECT_EQ(tx.payload, (Bytes{7, 0x12, 0x34, 0x56, 7}));

    ASSERT_TRUE(TWRX_ChannelSetProfile(2, 190));
    std::uint8_t profile = 0;
    ASSERT_TRUE(TWRX_ChannelGetProfile(2, &profile));
    EXPECT_EQ(profile, 190);
    ASSERT_TRUE(TWRX_ChannelSetID(2, 0x00ABCDEF));
    std::uint32_t id = 0;
    ASSERT_TRUE(TWRX_ChannelGetID(2, &id));
    EXPECT_EQ(id, 0xABCDEFu);
    ASSERT_TRUE(TWRX_ChannelStart(2));

    // A data packet: level, five data bytes, second value.
    sim_->send(65, {2, 77, 1, 2, 3, 4, 5, 99});
    ASSERT_TRUE(awaitFlags(TW_STATE_DATA) & TW_STATE_DATA);
    // kind starts at 9 so that the 0 expected below can only come from the call.
    std::uint8_t ch = 0, kind = 9, first = 0, second = 0, data[5] = {};
    ASSERT_TRUE(TWRX_GetData(&ch, &kind, &first, &second, data));
    EXPECT_EQ(ch, 2);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(first, 77);
    EXPECT_EQ(second, 99);
    EXPECT_EQ(Bytes(data, data + 5), (Bytes{1, 2, 3, 4, 5}));
    // Taking a record removes it, so with one packet sent the second call finds nothing.
    EXPECT_FALSE(TWRX_GetData(&ch, &kind, &first, &second, data));

    // A radio message: the device answers with the next code and the same data.
    const std::uint8_t out[5] = {10, 20, 30, 40, 50};
    ASSERT_TRUE(TWRX_ChannelSendMessage(2, 0x30, out));
    ASSERT_TRUE(awaitFlags(TW_STATE_MESSAGE) & TW_STATE_MESSAGE);
    std::uint8_t status = 0, code = 0, length = 0, message[48] = {};
    ASSERT_TRUE(TWRX_GetMessageData(&ch, &status, &code, &length, message));
    EXPECT_EQ(ch, 2);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(code, 0x31);
    ASSERT_EQ(length, 5);
    EXPECT_EQ(Bytes(message, message + 5), (Bytes{10, 20, 30, 40, 50}));

    // A download of 100 bytes from 0x100: chunks of 48, 48 and 4 bytes, then completion.
    Bytes image(0x400);
    // Because 7 is odd, the byte values repeat only every 256 bytes. A chunk stored 48 or 96 bytes
    // from its place would therefore show as a mismatch.
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 7);
    sim_->setDownloadImage(image);
    ASSERT_TRUE(TWRX_ChannelRequestDownload(2, 1, 0x100, 100));
    RxTxReceiver::Command request;
    ASSERT_TRUE(sim_->awaitCommand(30, 1000ms, &request));
    // After the channel and the second argument come the start address and the size, three bytes
    // each and high byte first: 0x100 as 00 01 00 and 100 as 00 00 64 in hex.
    EXPECT_EQ(request.payload, (Bytes{2, 1, 0x00, 0x01, 0x00, 0x00, 0x00, 100}));
    Bytes received(200, 0);
    std::uint8_t dlStatus = 0, tag = 0;
    std::uint32_t start = 0, size = 0;
    auto deadline = std::chrono::steady_clock::now() + 2s;
    // The download flag can show before the transfer is finished, so the loop keeps fetching until
    // the status is 3 or the time is up.
    while (dlStatus != 3 && std::chrono::steady_clock::now() < deadline) {
        if (!(awaitFlags(TW_STATE_DOWNLOAD, 100ms) & TW_STATE_DOWNLOAD))
            continue;
        // size works both ways: the buffer's capacity going in, the bytes held coming out. It must
        // be set again before each call, or an earlier partial result would be taken as the
        // capacity.
        size = static_cast<std::uint32_t>(received.size());
        ASSERT_TRUE(TWRX_GetDownload(&ch, &dlStatus, &tag, &start, &size, received.data()));
    }
    ASSERT_EQ(dlStatus, 3);
    EXPECT_EQ(ch, 2);
    EXPECT_EQ(start, 0x100u);
    ASSERT_EQ(size, 100u);
    EXPECT_EQ(Bytes(received.begin(), received.begin() + 100),
              Bytes(image.begin() + 0x100, image.begin() + 0x100 + 100));
    std::uint16_t flags = 0xFFFF;
    ASSERT_TRUE(TW_GetState(&flags));
    // Fetching the finished download also takes its flag down.
    EXPECT_EQ(flags & TW_STATE_DOWNLOAD, 0);

    // Clearing a channel removes its records and keeps the others in order.
    sim_->send(65, {2, 1, 0, 0, 0, 0, 0, 0});
    sim_->send(65, {3, 2, 0, 0, 0, 0, 0, 0});
    sim_->send(68, {2, 0});
    sim_->send(65, {2, 3, 0, 0, 0, 0, 0, 0});
    sim_->send(65, {3, 4, 0, 0, 0, 0, 0, 0});
    // Without this round trip the clear could run before the frames arrive, and late records of
    // channel 2 would survive it.
    syncWithReceiver();
    ASSERT_TRUE(TWRX_ChannelClear(2));
    EXPECT_FALSE(TWRX_GetMessageData(&ch, &status, &code, &length, message));
    std::vector<int> left;
    // Packs channel and value into one number. Channel 2 held 1 and 3 and loses both; channel 3
    // held 2 and 4, which leaves 302 and 304.
    while (TWRX_GetData(&ch, &kind, &first, &second, data))
        left.push_back(ch * 100 + first);
    EXPECT_EQ(left, (std::vector<int>{302, 304}));
}

TEST_P(LegacyReceiver, FramesBeforeInitialisationAreDropped)
{
    // Only opens the port, since the initialisation is the moment under test. Channel 0 is within
    // the receiver's count, so the frames are not dropped for their channel number.
    ASSERT_TRUE(open());
    // The receiver sends data, a message and a download event just before its channel report.
    sim_->sendBeforeReply(1, {{65, {0, 1, 2, 3, 4, 5, 6, 7}}, {68, {0, 5, 1, 2}}, {69, {0, 2}}});
    std::uint8_t count = 0;
    ASSERT_TRUE(TW_InitHardware(&count));
    std::uint16_t flags = 0xFFFF;
    ASSERT_TRUE(TW_GetState(&flags));
    EXPECT_EQ(flags, 0);
}

TEST_P(LegacyReceiver, TheThousandthDataRecordPushesOutTheOldest)
{
    openAndInit();
    // The running number does not fit one byte, so it is split over the first two data bytes: 999
    // is sent as 3 and 231, and 3 * 256 + 231 gives it back.
    for (int i = 0; i < 1000; ++i)
        sim_->send(65, {1, 0, std::uint8_t(i >> 8), std::uint8_t(i), 0, 0, 0, 0});
    syncWithReceiver();
    std::vector<int> taken;
    std::uint8_t ch, kind, first, second, data[5];
    while (TWRX_GetData(&ch, &kind, &first, &second, data))
        taken.push_back(data[0] * 256 + data[1]);
    // The queue keeps 999 records: number 0 is gone and 1 to 999 remain in order.
    ASSERT_EQ(taken.size(), 999u);
    EXPECT_EQ(taken.front(), 1);
    EXPECT_EQ(taken.back(), 999);
}

TEST_P(LegacyReceiver, ReceiveConfigurationCarriesTheTotalAndAtMost23Entries)
{
    openAndInit();
    std::vector<twRxConfigEntry> entries(30);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        entries[i].ChannelCount = static_cast<std::uint8_t>(i + 1);
        entries[i].Profile = static_cast<std::uint8_t>(100 + i);
        // The entries form a linked list inside the vector. It has its full size from the start,
        // so the pointers stay valid.
        entries[i].Next = i + 1 < entries.size() ? &entries[i + 1] : nullptr;
    }
    ASSERT_TRUE(TW_ConfigRX(200, entries.data()));
    RxTxReceiver::Command config;
    ASSERT_TRUE(sim_->awaitCommand(2, 1000ms, &config));
    // One byte for the total and two for each of 23 entries: 1 + 2 * 23 = 47. The other seven
    // entries are left out, while the total of 200 goes through as given and is not summed from
    // the list.
    ASSERT_EQ(config.payload.size(), 47u);
    EXPECT_EQ(config.payload[0], 200);
    for (std::size_t i = 0; i < 23; ++i) {
        EXPECT_EQ(config.payload[1 + 2 * i], i + 1);
        EXPECT_EQ(config.payload[2 + 2 * i], 100 + i);
    }
}

TEST_P(LegacyReceiver, GarbageAndFramesOutsideTheLimitsAreDropped)
{
    openAndInit();
    Bytes noise{0x00, 0x17, 0xD3};                            // a start, then...
    Bytes badCode = RxTxReceiver::encode(80, {0});            // code beyond 76
    Bytes longFrame = RxTxReceiver::encode(65, Bytes(54, 0)); // payload over 53
    Bytes badCheck = RxTxReceiver::encode(65, {0, 9, 9, 9, 9, 9, 9, 9});
    // Flipping bits in the last byte alone spoils the check and leaves the rest of the frame well
    // formed.
    badCheck.back() ^= 0x55;
    Bytes otherChannel = RxTxReceiver::encode(65, {8, 1, 0, 0, 0, 0, 0, 0}); // at the count
    // Comes last, so it is received only if the reader finds its way back to a frame start after
    // everything before it.
    Bytes good = RxTxReceiver::encode(65, {1, 42, 0, 0, 0, 0, 0, 0});
    Bytes all;
    for (const Bytes* b : {&noise, &badCode, &longFrame, &badCheck, &otherChannel, &good})
        all.insert(all.end(), b->begin(), b->end());
    sim_->sendRaw(all);
    syncWithReceiver();
    std::uint8_t ch, kind, first = 0, second, data[5];
    ASSERT_TRUE(TWRX_GetData(&ch, &kind, &first, &second, data));
    // A wrongly accepted frame would show here: badCheck carries channel 0 and value 9,
    // otherChannel carries channel 8 and value 1.
    EXPECT_EQ(ch, 1);
    EXPECT_EQ(first, 42);
    EXPECT_FALSE(TWRX_GetData(&ch, &kind, &first, &second, data));
}

struct StateCase {
    std::uint8_t receiverState;
    bool messageWaiting, dataWaiting;
    std::uint8_t linkState;
};

TEST_P(LegacyReceiver, ChannelStateReflectsReceiverStateAndWaitingRecords)
{
    openAndInit();
    // Only receiver state 2 depends on waiting records: 4 with none, 5 with data, and 6 as soon as
    // a message waits, with or without data. States 3 and 4 become 2 and 3, and 1 and 9 pass
    // through unchanged.
    const StateCase cases[] = {
        {2, false, false, 4}, {2, false, true, 5},  {2, true, true, 6},   {2, true, false, 6},
        {3, true, true, 2},   {4, false, false, 3}, {1, false, false, 1}, {9, false, true, 9},
    };
    for (const StateCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "state " << int(c.receiverState) << " message " << c.messageWaiting
                                          << " data " << c.dataWaiting);
        sim_->setChannelState(5, c.receiverState);
        if (c.dataWaiting)
            sim_->send(65, {5, 0, 0, 0, 0, 0, 0, 0});
        if (c.messageWaiting)
            sim_->send(68, {5, 1});
        // Records of another channel never count.
        sim_->send(68, {4, 1});
        syncWithReceiver();
        std::uint8_t link = 0, message = 0, download = 0;
        ASSERT_TRUE(TWRX_ChannelGetState(5, &link, &message, &download));
        EXPECT_EQ(link, c.linkState);
        if (c.messageWaiting) {
            EXPECT_EQ(message, 1); // otherwise the state stays from the previous message
        }
        // 255 is no channel of this receiver; the call empties the queues so that records of this
        // case, including channel 4's, do not count in the next.
        ASSERT_TRUE(TWRX_ChannelClear(255));
    }
}

struct ChunkCase {
    const char* what;
    std::int64_t offset; // from the start address
    std::size_t bytes;
    bool news;          // the host hears of it
    // The end of the furthest stored chunk, not the number of bytes received: 48 bytes at the very
    // end of the area give 524288. A refused chunk leaves 0.
    std::uint32_t size; // what the area then holds
};

TEST_P(LegacyReceiver, DownloadChunksAreStoredOnlyInsideTheArea)
{
    openAndInit();
    // Non-zero so that an address below it can exist: the chunk at offset -48 goes to 1024 - 48 =
    // 976.
    const std::uint32_t start = 0x000400;
    // The first two rows sit on either side of the limit: 524240 + 48 is exactly 524288 and fits,
    // while 524248 + 48 is 524296, eight bytes too far, and nothing of it is kept.
    const ChunkCase cases[] = {
        {"ends exactly at the area's end", 524288 - 48, 48, true, 524288},
        {"passes the area's end", 524288 - 40, 48, true, 0},
        {"lies below the start address", -48, 48, true, 0},
        {"too short to carry an address", 0, 0, false, 0},
        {"first chunk", 0, 48, true, 48},
    };
    // Larger than the requested download, so the size that comes back is set by the download and
    // not by the buffer.
    std::vector<std::uint8_t> area(524288 + 64);
    for (const ChunkCase& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(TWRX_ChannelRequestDownload(1, 1, start, 524288));
        std::uint32_t address = static_cast<std::uint32_t>(start + c.offset);
        Bytes chunk{1, 7};
        if (c.news) {
            chunk.push_back(std::uint8_t(address >> 16));
            chunk.push_back(std::uint8_t(address >> 8));
            chunk.push_back(std::uint8_t(address));
            chunk.resize(chunk.size() + c.bytes, 0x5A);
        } else {
            // Channel, tag and two more bytes, one short of the three that an address takes.
            chunk.resize(4, 0); // no room for the address
        }
        sim_->send(69, chunk);
        sim_->send(69, {1, 2}); // complete
        syncWithReceiver();
        std::uint8_t ch = 0, status = 0, tag = 0;
        std::uint32_t from = 0, size = static_cast<std::uint32_t>(area.size());
        std::fill(area.begin(), area.end(), 0);
        ASSERT_TRUE(TWRX_GetDownload(&ch, &status, &tag, &from, &size, area.data()));
        EXPECT_EQ(status, 3);
        EXPECT_EQ(from, start);
        EXPECT_EQ(size, c.size);
        // The chunk's second byte comes back as the tag. For the short chunk the tag is compared
        // with itself, so its value is left open.
        EXPECT_EQ(tag, c.news ? 7 : tag);
        if (c.size > 0) {
            std::uint32_t at = static_cast<std::uint32_t>(c.offset);
            EXPECT_EQ(area[at], 0x5A);
            EXPECT_EQ(area[at + c.bytes - 1], 0x5A);
        }
        EXPECT_FALSE(TWRX_GetDownload(&ch, &status, &tag, &from, &size, area.data()));
    }
}

TEST_P(LegacyReceiver, FailedInitialisationReportsErrorStateOnce)
{
    sim_->setChannelCount(0); // not a usable channel count
    ASSERT_TRUE(open());
    std::uint8_t count = 0xEE;
    EXPECT_FALSE(TW_InitHardware(&count));
    // A failed initialisation leaves the caller's count untouched.
    EXPECT_EQ(count, 0xEE);
    EXPECT_EQ(TW_GetErrorState(), 2);
    // With the port still open, reading the error state clears it, so the failure is reported
    // once.
    EXPECT_EQ(TW_GetErrorState(), 0);
    // Before initialisation nothing but the channel report is taken, so replies go unheard.
    EXPECT_FALSE(TWRX_ChannelStart(0));
}

TEST_P(LegacyReceiver, SecondOpenClosesTheFirstPort)
{
    ASSERT_TRUE(open());
    // The line is opened exclusively, so this succeeds only when the first open was closed.
    ASSERT_TRUE(open());
    std::uint8_t count = 0;
    ASSERT_TRUE(TW_InitHardware(&count));
    EXPECT_EQ(count, 8);
}

TEST_P(LegacyReceiver, LostPortMakesCommandsFailWithoutSending)
{
    openAndInit();
    sim_->unplug();
    auto deadline = std::chrono::steady_clock::now() + 3s;
    bool failed = false;
    // The loss need not show on the first command, so the test repeats one until it fails.
    while (!failed && std::chrono::steady_clock::now() < deadline)
        failed = !TWRX_ChannelStart(0);
    ASSERT_TRUE(failed);
    auto before = std::chrono::steady_clock::now();
    EXPECT_FALSE(TWRX_ChannelStop(0));
    // Refused at once, without waiting for a reply.
    EXPECT_LT(std::chrono::steady_clock::now() - before, 500ms);
    std::uint16_t flags;
    // A lost port still counts as open: the state can be read until TW_CloseCOM. TearDown then
    // closes a second time, which has to be harmless.
    EXPECT_TRUE(TW_GetState(&flags));
    TW_CloseCOM();
    EXPECT_FALSE(TW_GetState(&flags));
}

INSTANTIATE_TEST_SUITE_P(Paths, LegacyReceiver, ::testing::Values(Path::Serial, Path::Bridge),
                         [](const auto& info) { return info.param == Path::Serial ? "Serial" : "Bridge"; });

TEST(LegacyLibrary, VersionAndErrorStateWithoutADriver)
{
    EXPECT_EQ(TW_GetDriverInfo(), 0x0103);
    // With nothing open the error state is 2, and reading it does not clear it.
    EXPECT_EQ(TW_GetErrorState(), 2);
    std::uint16_t flags;
    EXPECT_FALSE(TW_GetState(&flags));
    EXPECT_FALSE(TW_InitHardware(nullptr));
}

TEST(LegacyLibrary, FailedOpenReportsErrorStateEveryTime)
{
    // One name for each way to fail: a device path that does not exist, a COM number with no
    // device, and a description that the bridge map does not list.
    const char* names[] = {"/nonexistent/tty", "COM0", "Unknown bridge device"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        ::setenv("TARNWAVE_BRIDGE_MAP", "Some device=/nonexistent/link", 1);
        EXPECT_FALSE(TW_OpenCOM(name, 115200, 1, 1));
        EXPECT_EQ(TW_GetErrorState(), 2);
        EXPECT_EQ(TW_GetErrorState(), 2);
        ::unsetenv("TARNWAVE_BRIDGE_MAP");
    }
}

} // namespace
