// The driver against a pseudo-terminal whose master end the test plays as the receiver.
#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <future>
#include <sys/file.h>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "DeviceDriver.h"
#include "DriverLog.h"
#include "ReceiverPty.h"

using namespace rtx;
using namespace std::chrono_literals;
using rtxtest::Bytes;
using rtxtest::Concat;
using rtxtest::Eventually;
using rtxtest::ReceiverPty;

namespace {

// Command and receiver frames share one layout, so one hand-written builder serves both.
Bytes Frame(uint8_t code, Bytes payload)
{
    // A frame is 0xD3, the code, the payload length, the payload and the XOR of everything before
    // it, so it is four bytes longer than its payload. The literal sizes passed to Read below rest
    // on this: command 1 has no payload and takes 4 bytes, command 25 takes 5.
    return rtxtest::ReceiverFrame(code, std::move(payload));
}

// A driver command blocks until its reply or its last time-out, so it needs a thread of its own
// while the test thread plays the receiver. A deferred task would not start before get(), after
// the test had already tried to read the command. Keep the returned future: its destructor waits
// for the command to end.
template <typename F>
auto Async(F&& f)
{
    return std::async(std::launch::async, std::forward<F>(f));
}

// Gives each test a driver already open on a fresh pseudo-terminal. Type 3 opens without a startup
// notice, so no channel count has been reported and no channel is active at the start; tests that
// feed channel events call GiveChannelCount and StartChannel first.
class DriverOnPty : public ::testing::Test {
protected:
    // The time-out counts per attempt and a command makes three, so one that is never answered
    // holds a test for 6 s unless the test shortens it. A failed ASSERT here keeps the test body
    // from running.
    void SetUp() override
    {
        ASSERT_TRUE(driver.IsReady());
        driver.SetReplyTimeout(2s);
        ASSERT_TRUE(driver.Open(3, pty.Path()));
    }

    // Reads the command the driver must have sent and answers it.
    void Answer(const Bytes& expectedCommand, const Bytes& reply)
    {
        // The command is read before the reply is written because a reply that arrives while
        // nothing waits is discarded, and the command would then have to send again.
        EXPECT_EQ(pty.Read(expectedCommand.size()), expectedCommand);
        pty.Write(reply);
    }

    // Runs one command on another thread while the test answers it as the receiver.
    template <typename F>
    bool Run(F&& command, const Bytes& expectedCommand, const Bytes& reply)
    {
        // The command usually refers to locals of the calling test, so it must be over before this
        // returns. The checks in Answer are not fatal, so get() is reached even when the command's
        // bytes were wrong.
        auto result = Async(std::forward<F>(command));
        Answer(expectedCommand, reply);
        return result.get();
    }

    // Reply 1 carries the channel count, which the driver hands out and also keeps: events for
    // channel numbers equal to it or above are dropped. With a count of 4, channels 0 to 3 are
    // taken.
    void GiveChannelCount(uint8_t count)
    {
        uint8_t got = 0;
        ASSERT_TRUE(Run([&] { return driver.InitHardware(&got); }, Frame(1, {}), Frame(1, {count})));
        ASSERT_EQ(got, count);
    }

    // Data and message events (65, 66 and 68) of a channel that was not started are dropped on
    // arrival, so tests call this before they send any.
    void StartChannel(uint8_t channel)
    {
        ASSERT_TRUE(Run([&] { return driver.ChannelStart(channel); }, Frame(25, {channel}), Frame(25, {})));
    }

    // Declared before the driver and therefore destroyed after it, so the driver shuts down while
    // the far end of its line still exists.
    ReceiverPty pty;
    cDeviceDriver driver;
};

} // namespace

// Reads the command by hand instead of through Run, to look at the channel between the command and
// its reply. The bytes are spelled out so that a mistake in the frame builder cannot cancel itself
// out: 0xD3 ^ 0x19 ^ 0x01 ^ 0x03 = 0xC8.
TEST_F(DriverOnPty, StartChannel3SendsItsFrameAndMarksTheChannelActive)
{
    auto result = Async([&] { return driver.ChannelStart(3); });
    EXPECT_EQ(pty.Read(5), (Bytes{0xD3, 0x19, 0x01, 0x03, 0xC8}));
    EXPECT_TRUE(driver.ChannelActive(3)) << "active before the receiver answered";
    pty.Write(Frame(25, {}));
    EXPECT_TRUE(result.get());
    EXPECT_FALSE(driver.ChannelActive(4));
}

// 255 stands for all channels: it travels as a single frame with 255 in it, while the driver marks
// each of the channels 0 to 199 itself.
TEST_F(DriverOnPty, StartForAllChannelsActivatesAll200)
{
    EXPECT_TRUE(Run([&] { return driver.ChannelStart(255); }, Frame(25, {255}), Frame(25, {})));
    for (int c = 0; c < 200; ++c)
        EXPECT_TRUE(driver.ChannelActive(uint8_t(c))) << c;
}

TEST_F(DriverOnPty, SilentReceiverGetsThreeIdenticalFramesThenFalse)
{
    driver.SetReplyTimeout(50ms);
    const auto begin = std::chrono::steady_clock::now();
    auto result = Async([&] {
        uint8_t n;
        return driver.InitHardware(&n);
    });
    const Bytes one = Frame(1, {});
    // The attempts come 50 ms apart, so this read spans them all: 3 frames of 4 bytes.
    EXPECT_EQ(pty.Read(3 * one.size()), Concat({one, one, one}));
    EXPECT_FALSE(result.get());
    // Three waits of 50 ms give 150 ms at least. There is no upper bound, since a busy machine can
    // only stretch them.
    EXPECT_GE(std::chrono::steady_clock::now() - begin, 150ms) << "each attempt waits its time-out";
    EXPECT_TRUE(pty.Silent(100ms)) << "no fourth attempt";
}

TEST_F(DriverOnPty, Code64EndsAnyWait)
{
    // A plain command takes it as success.
    EXPECT_TRUE(Run([&] { return driver.ChannelSetProfile(1, 5); }, Frame(21, {1, 5}), Frame(64, {})));
    // A command that reads its reply ends its wait too (one frame only) but reads nothing.
    uint8_t count = 0x5A;
    EXPECT_FALSE(Run([&] { return driver.InitHardware(&count); }, Frame(1, {}), Frame(64, {9})));
    EXPECT_EQ(count, 0x5A) << "output untouched";
    // The command has already returned, so a repeated frame would be lying in the pseudo-terminal
    // by now.
    EXPECT_TRUE(pty.Silent(100ms));
}

TEST_F(DriverOnPty, ReplyForAnotherCommandTakenDuringAWaitIsLost)
{
    // The stray reply 22 goes first and in the same write as the awaited 21, so the driver meets
    // it while it waits for 21. It takes such a reply off the queue and throws it away instead of
    // keeping it for later.
    EXPECT_TRUE(Run([&] { return driver.ChannelSetProfile(1, 5); }, Frame(21, {1, 5}),
                    Concat({Frame(22, {7}), Frame(21, {})})));
    EXPECT_EQ(driver.QueuedReplies(), 0u);
    // The profile reply is gone: asking for the profile now finds no answer.
    driver.SetReplyTimeout(30ms);
    uint8_t profile = 0;
    auto result = Async([&] { return driver.ChannelGetProfile(1, &profile); });
    // Three requests of 5 bytes show that no stored reply satisfied the command and it used up its
    // attempts.
    EXPECT_EQ(pty.Read(3 * 5), Concat({Frame(22, {1}), Frame(22, {1}), Frame(22, {1})}));
    EXPECT_FALSE(result.get());
}

TEST_F(DriverOnPty, ReplyWithNoCommandWaitingIsDroppedNotTakenByTheNextCommand)
{
    // A profile reply nobody asked for (a late answer to a command that gave up long ago).
    pty.Write(Frame(22, {9}));
    // The stale reply must be dealt with before the next command starts. It has the code that
    // command waits for, so if it arrived during the wait, its 9 would be taken as the answer.
    ASSERT_TRUE(Eventually([&] { return driver.DiscardedReplies() == 1; }));
    EXPECT_EQ(driver.QueuedReplies(), 0u);
    uint8_t profile = 0;
    EXPECT_TRUE(Run([&] { return driver.ChannelGetProfile(2, &profile); }, Frame(22, {2}), Frame(22, {4})));
    EXPECT_EQ(profile, 4) << "the answer to this command, not the stale one";
}

TEST_F(DriverOnPty, GarbageAndAFrameSplitAcrossWritesStillDeliverTheReply)
{
    auto result = Async([&] { return driver.ChannelSetID(4, 0x123456); });
    EXPECT_EQ(pty.Read(8), Frame(23, {4, 0x12, 0x34, 0x56}));
    const Bytes reply = Frame(23, {});
    // The garbage holds a start byte, code 0x50 and length 0xFF. If that length were believed, the
    // real reply behind it would be swallowed as payload. The reply is also cut after its code
    // byte, so the parser may have to carry half a frame from one read to the next.
    pty.Write(Concat({{0x00, 0xD3, 0x50, 0xFF}, Bytes(reply.begin(), reply.begin() + 2)}));
    pty.Write(Bytes(reply.begin() + 2, reply.end()));
    EXPECT_TRUE(result.get());
    // Counted once the read that carried it has been parsed to its end.
    EXPECT_TRUE(Eventually([&] { return driver.DroppedFrames() >= 1; }));
}

TEST_F(DriverOnPty, EventsForInactiveOrUncountedChannelsAreDropped)
{
    GiveChannelCount(4);
    StartChannel(1);
    // Events 65, 66 and 67 share the data queue, while 68 goes to the message queue. The last
    // frame is one that is kept, so once three records are queued every frame before it has been
    // judged and the checks below cannot run too early.
    pty.Write(Concat({
        Frame(65, {1, 0x40, 1, 2, 3, 4, 5, 0x77}), // kept
        Frame(65, {2, 0x40, 1, 2, 3, 4, 5, 0x77}), // channel 2 not active
        Frame(65, {5, 0x40, 1, 2, 3, 4, 5, 0x77}), // beyond the count
        Frame(66, {2, 1, 2, 3}),                   // not active
        Frame(68, {2, 0x30, 1}),                   // not active
        Frame(67, {2, 1, 0x21}),                   // status needs only the count: kept
        Frame(67, {4, 1, 0x21}),                   // channel 4 of 4: beyond
        Frame(66, {1, 9, 8, 7}),                   // kept, last
    }));
    ASSERT_TRUE(Eventually([&] { return driver.QueuedDataRecords() == 3; }));
    EXPECT_EQ(driver.QueuedMessageRecords(), 0u);
    StartChannel(2); // so that the host may take channel 2's status record

    // The kind tells the event apart: 0 for 65, 1 for 66 and 3 for 67. For 65 and 66, first and
    // second are the first and last bytes after the channel, so {1, 9, 8, 7} gives 9 and 7. For
    // 67, first is 0 and second is the last byte, 0x21.
    struct Expected {
        uint8_t channel, kind, first, second;
    };
    for (const Expected e : {Expected{1, 0, 0x40, 0x77}, Expected{2, 3, 0, 0x21}, Expected{1, 1, 9, 7}}) {
        uint8_t channel, kind, first, second, data[5];
        ASSERT_TRUE(driver.GetData(&channel, &kind, &first, &second, data));
        EXPECT_EQ(channel, e.channel);
        EXPECT_EQ(kind, e.kind);
        EXPECT_EQ(first, e.first);
        EXPECT_EQ(second, e.second);
    }
    uint8_t c, k, f, s, d[5];
    EXPECT_FALSE(driver.GetData(&c, &k, &f, &s, d));
}

TEST_F(DriverOnPty, StoppedChannelStaysActiveAndItsEventsAreDelivered)
{
    // A stop goes to the receiver but leaves the driver's active mark alone, so events that come
    // in after it still reach the host.
    GiveChannelCount(8);
    StartChannel(3);
    EXPECT_TRUE(Run([&] { return driver.ChannelStop(3); }, Frame(26, {3}), Frame(26, {})));
    EXPECT_TRUE(driver.ChannelActive(3));
    pty.Write(Frame(66, {3, 1, 2, 3}));
    uint8_t channel = 0, kind, first, second, data[5];
    // GetData is polled directly: it gives false until the record has arrived, and the call that
    // succeeds also takes the record.
    ASSERT_TRUE(Eventually([&] { return driver.GetData(&channel, &kind, &first, &second, data); }));
    EXPECT_EQ(channel, 3);
}

TEST_F(DriverOnPty, ClearWithdrawsQueuedRecordsOfTheChannel)
{
    GiveChannelCount(8);
    StartChannel(1);
    StartChannel(2);
    pty.Write(Concat({Frame(66, {1, 1, 1, 1}), Frame(68, {1, 1}), Frame(66, {2, 2, 2, 2})}));
    // Both of channel 1's records must be queued before the clear, or it would find nothing to
    // withdraw.
    ASSERT_TRUE(Eventually([&] { return driver.QueuedDataRecords() == 2 && driver.QueuedMessageRecords() == 1; }));
    EXPECT_TRUE(Run([&] { return driver.ChannelClear(1); }, Frame(31, {1}), Frame(31, {})));

    // The only queued message belongs to channel 1, so the 3 for data and messages together
    // includes a withdrawn record. A host can thus be told that something waits and then get
    // nothing: the GetMessageData call below skips the record and fails, and only after that do
    // the flags fall to 0.
    uint16_t flags = 0;
    EXPECT_TRUE(driver.GetState(&flags));
    EXPECT_EQ(flags, 3) << "withdrawn records still count as waiting";
    uint8_t channel = 0, kind, first, second, data[5];
    ASSERT_TRUE(driver.GetData(&channel, &kind, &first, &second, data));
    EXPECT_EQ(channel, 2) << "channel 1's record was skipped";
    uint8_t status, code, length, mdata[48];
    EXPECT_FALSE(driver.GetMessageData(&channel, &status, &code, &length, mdata));
    EXPECT_FALSE(driver.GetState(&flags));
    EXPECT_EQ(flags, 0);
}

TEST_F(DriverOnPty, ChannelStateReportsWhatWaitsForTheHost)
{
    GiveChannelCount(8);
    StartChannel(1);
    pty.Write(Concat({Frame(68, {1, 0x30, 0xA1, 0xA2}), Frame(65, {1, 0x40, 1, 2, 3, 4, 5, 6})}));
    ASSERT_TRUE(Eventually([&] { return driver.QueuedDataRecords() == 1 && driver.QueuedMessageRecords() == 1; }));

    // Asks for the channel's state, with the receiver answering receiverState, and gives back the
    // link and message states the driver makes of it. The outputs start as 0xEE, which no case
    // expects, so one that was left unwritten would show.
    auto askState = [&](uint8_t channel, uint8_t receiverState) {
        uint8_t link = 0xEE, message = 0xEE, download = 0xEE;
        EXPECT_TRUE(Run([&] { return driver.ChannelGetState(channel, &link, &message, &download); },
                        Frame(27, {channel}), Frame(27, {receiverState})));
        EXPECT_EQ(download, 0);
        return std::pair{link, message};
    };
    // The driver refines receiver state 2 of an active channel by what its own queues hold: 6 with
    // a message and data, 5 with data alone, 4 with neither. The records are therefore taken one
    // at a time between the questions.
    EXPECT_EQ(askState(1, 2), (std::pair<uint8_t, uint8_t>(6, 3))) << "message and data wait";
    uint8_t channel, status, code, length, mdata[48];
    ASSERT_TRUE(driver.GetMessageData(&channel, &status, &code, &length, mdata));
    EXPECT_EQ(code, 0x30);
    // The channel and the code do not count: the payload {1, 0x30, 0xA1, 0xA2} leaves two bytes of
    // message data.
    EXPECT_EQ(length, 2);
    EXPECT_EQ(mdata[1], 0xA2);
    EXPECT_EQ(askState(1, 2).first, 5) << "only data waits";
    uint8_t kind, first, second, data[5];
    ASSERT_TRUE(driver.GetData(&channel, &kind, &first, &second, data));
    EXPECT_EQ(askState(1, 2).first, 4) << "nothing waits";

    // Both queues are empty by now, so only the mapping is tested. Channel 2 was never started,
    // which turns receiver state 2 into 0. On channel 1, state 3 becomes 2, 4 becomes 3, 0 stays
    // 0, and 9 is passed on unchanged.
    struct Case {
        uint8_t channel, receiver, link;
    };
    for (const Case c : {Case{2, 2, 0}, Case{1, 3, 2}, Case{1, 4, 3}, Case{1, 0, 0}, Case{1, 9, 9}})
        EXPECT_EQ(askState(c.channel, c.receiver).first, c.link) << int(c.receiver);
}

TEST_F(DriverOnPty, MessageStateFollowsSendAndEvents)
{
    GiveChannelCount(8);
    StartChannel(1);
    const uint8_t data[5] = {1, 2, 3, 4, 5};
    auto result = Async([&] { return driver.ChannelSendMessage(1, 0x21, data); });
    EXPECT_EQ(pty.Read(11), Frame(28, {1, 0x21, 1, 2, 3, 4, 5}));
    // Checked while the command is still unanswered: sending alone sets state 2.
    EXPECT_EQ(driver.ChannelMessageState(1), 2);
    pty.Write(Frame(28, {}));
    EXPECT_TRUE(result.get());

    // p1 is the byte after the channel in event 68. Each case leads to a state different from the
    // one before it (2, then 1, 4 and 3), so the wait cannot succeed on a leftover value.
    struct Case {
        uint8_t p1, state;
    };
    for (const Case c : {Case{1, 1}, Case{0, 4}, Case{0x40, 3}}) {
        pty.Write(Frame(68, {1, c.p1}));
        EXPECT_TRUE(Eventually([&] { return driver.ChannelMessageState(1) == c.state; })) << int(c.p1);
    }
}

TEST_F(DriverOnPty, ChannelsAbove199AreRefusedWithoutSending)
{
    uint8_t profile;
    uint32_t id;
    const uint8_t data[5] = {};
    // 200 is the first number refused. 255 means all channels to ChannelStart, but a query such as
    // ChannelGetProfile needs a single channel and refuses it.
    EXPECT_FALSE(driver.ChannelStart(200));
    EXPECT_FALSE(driver.ChannelStop(254));
    EXPECT_FALSE(driver.ChannelGetProfile(255, &profile));
    EXPECT_FALSE(driver.ChannelGetID(230, &id));
    EXPECT_FALSE(driver.ChannelSendMessage(200, 1, data));
    EXPECT_FALSE(driver.ChannelRequestDownload(201, 1, 0, 48));
    EXPECT_TRUE(pty.Silent(50ms));
}

TEST_F(DriverOnPty, DownloadReassembledFromChunksOnTheLine)
{
    GiveChannelCount(4);
    StartChannel(1);
    const uint32_t start = 0x000100;
    // The payload is the channel, the 2, then start and size in three bytes each, high byte first:
    // 0x000100 and 144 = 0x000090. That size makes three chunks of 48 bytes.
    EXPECT_TRUE(Run([&] { return driver.ChannelRequestDownload(1, 2, start, 144); },
                    Frame(30, {1, 2, 0x00, 0x01, 0x00, 0x00, 0x00, 0x90}), Frame(30, {})));
    uint16_t flags = 0;
    // A requested download raises flag 4 before any chunk has arrived.
    EXPECT_TRUE(driver.GetState(&flags));
    EXPECT_EQ(flags, 4);

    // Builds a data chunk: the channel, 0x11, the address in three bytes with the high byte first,
    // and 48 equal bytes whose value tells the chunks apart in the result.
    auto chunk = [&](uint32_t address, uint8_t fill) {
        Bytes p{1, 0x11, uint8_t(address >> 16), uint8_t(address >> 8), uint8_t(address)};
        p.insert(p.end(), 48, fill);
        return Frame(69, p);
    };
    // The chunks arrive at offsets 0, 96 and 48, so the right result needs each one placed by its
    // address and not in order of arrival. The last frame carries neither address nor data.
    pty.Write(Concat({chunk(start, 0xA1), chunk(start + 96, 0xA3),
                      Frame(69, {1, 0x11, 0x00, 0x01}), // data chunk too short: dropped
                      chunk(start + 48, 0xA2), Frame(69, {1, 2})}));
    ASSERT_TRUE(Eventually([&] { return driver.Download().Status() == kDownloadComplete; }));

    std::vector<uint8_t> data(200, 0);
    uint8_t channel, status, tag;
    // The size works both ways: it goes in as the room in the buffer, 200, and comes back as the
    // number of bytes delivered, 144.
    uint32_t address, size = 200;
    ASSERT_TRUE(driver.GetDownload(&channel, &status, &tag, &address, &size, data.data()));
    EXPECT_EQ(channel, 1);
    EXPECT_EQ(status, kDownloadComplete);
    EXPECT_EQ(address, start);
    EXPECT_EQ(size, 144u);
    EXPECT_EQ(data[0], 0xA1);
    // Bytes 48 to 95 come from the chunk that arrived last, and byte 143 is the final one of the
    // chunk at offset 96.
    EXPECT_EQ(data[50], 0xA2);
    EXPECT_EQ(data[143], 0xA3);
    EXPECT_FALSE(driver.Download().IsActive()) << "complete news resets the buffer";
    EXPECT_FALSE(driver.GetState(&flags));
}

TEST_F(DriverOnPty, GetInfoReadsBigEndianFieldsAndLeavesPaddingAlone)
{
    DevInfoRecord info;
    std::memset(&info, 0xEE, sizeof info);
    // Thirteen bytes: channels, profile, three of ID, descriptor, three of serial number, two of
    // SwRev and two of HwRev. The high byte comes first, so 0x0A, 0x0B, 0x0C reads as 0x0A0B0C.
    const Bytes reply = Frame(4, {8, 190, 0x01, 0x02, 0x03, 0x44, 0x0A, 0x0B, 0x0C, 0x02, 0x0C, 0x00, 0x05});
    ASSERT_TRUE(Run([&] { return driver.GetInfo(&info); }, Frame(4, {}), reply));
    EXPECT_EQ(info.MaxChannels, 8);
    EXPECT_EQ(info.Profile, 190);
    EXPECT_EQ(info.ID, 0x010203u);
    EXPECT_EQ(info.Descriptor, 0x44);
    EXPECT_EQ(info.SerialNumber, 0x0A0B0Cu);
    EXPECT_EQ(info.SwRev, 0x020C);
    EXPECT_EQ(info.HwRev, 0x0005);
    const auto* raw = reinterpret_cast<const uint8_t*>(&info);
    // ID and SerialNumber start on four-byte boundaries, which leaves gaps at bytes 2 to 3 and 9
    // to 11. Setting the fields one by one keeps the 0xEE there, while copying or zeroing the
    // whole record would not.
    for (int pad : {2, 3, 9, 10, 11})
        EXPECT_EQ(raw[pad], 0xEE) << pad;
    EXPECT_EQ(driver.ChannelCount(), 8) << "reply 4 reports the channel count";

    DevInfoRecord untouched;
    std::memset(&untouched, 0xEE, sizeof untouched);
    // The reply below is one byte short of thirteen, so the call must fail and write nothing. The
    // shorter time-out limits the test if the driver keeps waiting after it.
    driver.SetReplyTimeout(200ms);
    EXPECT_FALSE(Run([&] { return driver.GetInfo(&untouched); }, Frame(4, {}),
                     Frame(4, {8, 190, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}))); // 12 bytes
    EXPECT_EQ(untouched.MaxChannels, 0xEE);
}

TEST_F(DriverOnPty, MemoryReadAndWriteExchangeTwoFramesEach)
{
    uint8_t data[4] = {};
    const uint8_t count = 4;
    // Command 14 sets the address in three bytes, high byte first, and then 16 reads or 15 writes.
    // The count is passed by pointer to a command on another thread, so the variable must live
    // until get() returns.
    auto read = Async([&] { return driver.MemoryRead(0x1234, data, &count); });
    Answer(Frame(14, {0x00, 0x12, 0x34}), Frame(14, {}));
    Answer(Frame(16, {4}), Frame(16, {9, 8, 7, 6}));
    EXPECT_TRUE(read.get());
    EXPECT_EQ(data[3], 6);

    const uint8_t bytes[2] = {0xAB, 0xCD}, two = 2;
    auto write = Async([&] { return driver.MemoryWrite(0x0010, bytes, &two); });
    Answer(Frame(14, {0x00, 0x00, 0x10}), Frame(14, {}));
    Answer(Frame(15, {0xAB, 0xCD}), Frame(15, {}));
    EXPECT_TRUE(write.get());
}

TEST_F(DriverOnPty, OversizedRequestsAreNeverWritten)
{
    // 65 bytes is one more than a payload may hold.
    const Bytes big(65, 0x11);
    EXPECT_FALSE(driver.SendFrame(29, big));
    uint8_t data[64] = {};
    EXPECT_FALSE(driver.CfgMemWrite(0, data, 63)) << "63 + 2 bytes exceed a frame";
    EXPECT_FALSE(driver.CfgMemWrite(0, data, 65));
    EXPECT_FALSE(driver.CfgMemWrite(0, nullptr, 1));
    // The channel and the two-byte number come before the data, so 62 bytes make a payload of 65.
    EXPECT_FALSE(driver.ChannelSendMessageData(1, 0, 62, data));
    const uint8_t tooMany = 65;
    EXPECT_FALSE(driver.MemoryWrite(0, data, &tooMany));
    // 23 entries of one channel stay far below the total of 200, and their 46 bytes would fit a
    // frame, so it is the number of entries that is refused here.
    std::vector<uint8_t> entries(2 * 23, 1);
    EXPECT_FALSE(driver.RxMode(200, entries.data(), 23));
    // The entries ask for 2 + 2 = 4 channels, more than the total of 3 passed with them.
    const uint8_t overTotal[4] = {2, 190, 2, 190};
    EXPECT_FALSE(driver.RxMode(3, overTotal, 2));
    // Four bytes would fit a frame but are refused all the same; the wire test below has five
    // accepted.
    EXPECT_FALSE(driver.TxWriteData(data, 4));
    EXPECT_TRUE(pty.Silent(100ms));
}

TEST_F(DriverOnPty, CommandPayloadsOnTheWire)
{
    const uint8_t entry[2] = {1, 190};
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    const uint8_t msg[3] = {7, 8, 9};
    const uint8_t cfg[2] = {0x55, 0x66};
    struct Case {
        std::function<bool()> command;
        Bytes frame;
    };
    // Byte order differs between commands: CfgMemWrite sends 0x20 low byte first as 0x20, 0x00,
    // but ChannelSendMessageData sends 0x0102 high byte first. TxMode puts only its first two
    // arguments on the line, and TestSendCmd cuts a length of 9 down to 5 bytes.
    const Case cases[] = {
        {[&] { return driver.RxMode(1, entry, 1); }, Frame(2, {1, 1, 190})},
        {[&] { return driver.TxMode(1, 0xABCDEF, 9, 0x1234, 0x5678); }, Frame(3, {1, 0xAB, 0xCD, 0xEF})},
        {[&] { return driver.ThresholdLevel(7); }, Frame(9, {7})},
        {[&] { return driver.LinkFailureLimit(8); }, Frame(10, {8})},
        {[&] { return driver.SearchTimeout(9); }, Frame(11, {9})},
        {[&] { return driver.PairingSensitivity(10); }, Frame(12, {10})},
        {[&] { return driver.SearchRatio(11); }, Frame(13, {11})},
        {[&] { return driver.CfgMemWrite(0x20, cfg, 2); }, Frame(17, {0x20, 0x00, 0x55, 0x66})},
        {[&] { return driver.ChannelReset(6); }, Frame(20, {6})},
        {[&] { return driver.ChannelSendMessageData(1, 0x0102, 3, msg); }, Frame(29, {1, 0x01, 0x02, 7, 8, 9})},
        {[&] { return driver.TxStart(); }, Frame(33, {})},
        {[&] { return driver.TxStop(); }, Frame(34, {0})},
        {[&] { return driver.TxWriteData(five, 5); }, Frame(35, {1, 2, 3, 4, 5})},
        {[&] { return driver.TestSendCmd(0x07, five, 9); }, Frame(7, {1, 2, 3, 4, 5})},
        {[&] { return driver.InvokeBsl(); }, Frame(6, {0x42, 0x53, 0x4C})},
    };
    for (const Case& c : cases) {
        // The second byte of a frame is its code, and an empty frame with the same code is the
        // receiver's consent.
        const uint8_t code = c.frame[1];
        EXPECT_TRUE(Run(c.command, c.frame, Frame(code, {}))) << "command " << int(code);
    }
    // The test command needs its own code back; code 64 is not enough.
    EXPECT_FALSE(Run([&] { return driver.TestSendCmd(0x07, five, 1); }, Frame(7, {1}), Frame(64, {})));
}

TEST_F(DriverOnPty, ConfigMemoryReadReturnsSixteenBytes)
{
    uint8_t data[16] = {};
    const uint8_t extra = 0;
    Bytes sixteen;
    for (int i = 0; i < 16; ++i)
        sixteen.push_back(uint8_t(0xC0 + i));
    EXPECT_TRUE(Run([&] { return driver.CfgMemRead(data, &extra); }, Frame(18, {0x00, 0x10}), Frame(18, sixteen)));
    // The bytes run from 0xC0 to 0xCF, so the last one is right only if the whole reply was copied
    // without a shift.
    EXPECT_EQ(data[15], 0xCF);
}

// ---------------------------------------------------------------- open and close

TEST(DriverOpen, DeviceType7WaitsForTheStartupNotice)
{
    ReceiverPty pty;
    cDeviceDriver driver;
    // Opening type 7 blocks until frame 96 arrives, so it runs beside the loop that plays the
    // receiver. The payload of the notice, 12, becomes the channel count.
    auto opened = Async([&] { return driver.Open(7, pty.Path()); });
    // The notice may be flushed away if it lands before the port is set up, so the "receiver"
    // repeats it until the open returns.
    while (opened.wait_for(5ms) != std::future_status::ready)
        pty.Write(Frame(96, {12}));
    EXPECT_TRUE(opened.get());
    EXPECT_TRUE(driver.IsOpen());
    EXPECT_TRUE(driver.StartupNoticeSeen());
    EXPECT_EQ(driver.ChannelCount(), 12);
}

TEST(DriverOpen, DeviceType7WithoutNoticeFailsAndReleasesThePort)
{
    ReceiverPty pty;
    cDeviceDriver driver;
    driver.SetStartupNoticeTimeout(100ms);
    EXPECT_FALSE(driver.Open(7, pty.Path()));
    EXPECT_FALSE(driver.IsOpen());
    // A port can be open in one driver at a time, so this second open works only if the failed one
    // let go of it.
    cDeviceDriver other;
    EXPECT_TRUE(other.Open(3, pty.Path())) << "the port was closed again";
}

TEST(DriverOpen, OtherTypesDoNotWait)
{
    ReceiverPty pty;
    cDeviceDriver driver;
    // With a limit this long, an open that did wait for the notice could not pass as merely slow.
    driver.SetStartupNoticeTimeout(10min);
    EXPECT_TRUE(driver.Open(9, pty.Path()));
}

TEST(DriverOpen, MissingPortRecordsTheOpenFailure)
{
    cDeviceDriver driver;
    EXPECT_FALSE(driver.Open(3, "/dev/no-such-receiver-port"));
    EXPECT_FALSE(driver.IsOpen());
    const cSerialPort::Failure failure = driver.LastPortFailure();
    EXPECT_TRUE(failure.failed);
    // The text names the step that failed and systemError keeps the system's reason, here that the
    // path does not exist.
    EXPECT_EQ(failure.text, "Driver: Could not open com port");
    EXPECT_EQ(failure.systemError, ENOENT);
}

TEST(DriverOpen, PortIsExclusive)
{
    ReceiverPty pty;
    cDeviceDriver first, second;
    ASSERT_TRUE(first.Open(3, pty.Path()));
    // Both drivers live in one process, so the exclusion has to hold between two opens and not
    // just between two programs.
    EXPECT_FALSE(second.Open(3, pty.Path()));
    EXPECT_TRUE(first.Close());
    EXPECT_TRUE(second.Open(3, pty.Path()));
}

TEST(DriverOpen, CloseClearsChannelsAndQueuesAndReopenWorks)
{
    ReceiverPty pty;
    cDeviceDriver driver;
    ASSERT_TRUE(driver.Open(3, pty.Path()));
    auto started = Async([&] { return driver.ChannelStart(255); });
    pty.Read(5);
    // The order matters: 25 ends the start command, and 96 gives the count of 4, without which the
    // event for channel 0 in frame 67 would be dropped.
    pty.Write(Concat({Frame(25, {}), Frame(96, {4}), Frame(67, {0, 1, 2})}));
    ASSERT_TRUE(started.get());
    ASSERT_TRUE(Eventually([&] { return driver.QueuedDataRecords() == 1; }));
    EXPECT_TRUE(driver.Close());
    EXPECT_FALSE(driver.IsOpen());
    EXPECT_FALSE(driver.ChannelActive(0));
    EXPECT_EQ(driver.QueuedDataRecords(), 0u);
    EXPECT_EQ(driver.ChannelCount(), 4) << "the count survives a close";
    EXPECT_FALSE(driver.SendFrame(1, {})) << "nothing to write to";
    ASSERT_TRUE(driver.Open(3, pty.Path()));
    // An answered command shows that reading works again after the reopen, not just that the port
    // could be opened.
    auto again = Async([&] {
        uint8_t n;
        return driver.InitHardware(&n);
    });
    pty.Read(4);
    pty.Write(Frame(1, {2}));
    EXPECT_TRUE(again.get());
}

TEST(DriverOpen, DriverWithOpenPortAndSilentReceiverIsDestroyedPromptly)
{
    ReceiverPty pty;
    auto driver = std::make_unique<cDeviceDriver>();
    ASSERT_TRUE(driver->Open(3, pty.Path()));
    pty.Write(Frame(66, {0, 1, 2, 3}));
    // The worker sits blocked in its wait; destruction must wake and end it, not hang.
    auto destroyed = Async([&] { driver.reset(); });
    // Destruction runs on another thread so that a hang is reported after 2 s. The future's
    // destructor would still wait for it at the end of the test.
    EXPECT_EQ(destroyed.wait_for(2s), std::future_status::ready);
}

TEST(DriverOpen, ReceiverGoneWhileOpenIsSurvived)
{
    auto pty = std::make_unique<ReceiverPty>();
    cDeviceDriver driver;
    ASSERT_TRUE(driver.Open(3, pty->Path()));
    pty.reset(); // the far end hangs up
    // Nobody will answer, so the command may run through its three attempts; at 20 ms each that
    // stays short.
    driver.SetReplyTimeout(20ms);
    uint8_t n;
    EXPECT_FALSE(driver.InitHardware(&n));
    EXPECT_TRUE(driver.Close());
}

namespace {

// Log lines of the driver, captured while a test runs with a frozen rate-limit clock.
std::mutex g_linesMutex;
// Filled from whichever thread logs, the driver's worker included, and read by the test thread, so
// each access holds the mutex.
std::vector<std::string> g_lines;
void Capture(const char* line)
{
    std::lock_guard<std::mutex> g(g_linesMutex);
    g_lines.emplace_back(line);
}
// Counts lines, not occurrences: a line that holds the text twice counts once.
std::size_t CapturedContaining(const std::string& text)
{
    std::lock_guard<std::mutex> g(g_linesMutex);
    std::size_t n = 0;
    for (const std::string& l : g_lines)
        n += l.find(text) != std::string::npos;
    return n;
}

// Collects log lines for as long as it lives. Since time stands still, the one-second window of
// the rate limit never ends, and the number of lines does not depend on how fast the machine is.
class CapturedLog {
public:
    CapturedLog()
    {
        {
            // Lines of an earlier capture are removed before the sink goes in. The inner block
            // gives the mutex back before the driver can log through Capture.
            std::lock_guard<std::mutex> g(g_linesMutex);
            g_lines.clear();
        }
        const auto frozen = std::chrono::steady_clock::now();
        SetLogClock([frozen] { return frozen; });
        SetLogSink(&Capture);
    }
    ~CapturedLog()
    {
        // Takes both hooks out again, so later tests neither log into g_lines nor run on stopped
        // time.
        SetLogSink(nullptr);
        SetLogClock({});
    }
};

} // namespace

TEST_F(DriverOnPty, FullQueuesDropTheirOldestRecordsAndSayWhy)
{
    GiveChannelCount(4);
    StartChannel(1);
    struct Case {
        const char* name;
        uint8_t eventCode;
        std::function<std::size_t()> queued;
        std::function<uint64_t()> dropped;
        // Takes the oldest record and gives the sequence number it carries.
        std::function<int()> takeSequence;
    };
    const Case cases[] = {
        {"data", 66, [&] { return driver.QueuedDataRecords(); }, [&] { return driver.DroppedDataRecords(); },
         [&] {
             uint8_t channel, kind, first, second, data[5];
             if (!driver.GetData(&channel, &kind, &first, &second, data))
                 return -1;
             // The low byte travels first: record 10036 = 0x2734 arrives with 0x34 in first and
             // 0x27 in data[0]. The -1 for an empty queue cannot be mistaken for a sequence
             // number.
             return first | (data[0] << 8);
         }},
        {"message", 68, [&] { return driver.QueuedMessageRecords(); }, [&] { return driver.DroppedMessageRecords(); },
         [&] {
             uint8_t channel, status, code, length, data[48];
             if (!driver.GetMessageData(&channel, &status, &code, &length, data))
                 return -1;
             return data[0] | (data[1] << 8);
         }},
    };
    // Each queue holds 10000 records. After 10037 events the records 0 to 36 are gone, and 37 is
    // the oldest one left.
    constexpr int kBound = 10000;
    constexpr int kOver = 37;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new capture for each round, so the line from the data queue is not there when the
        // message queue's lines are counted.
        CapturedLog log;
        Bytes burst;
        for (int i = 0; i < kBound + kOver; ++i) {
            // Both kinds carry the sequence number in the bytes the host gets back.
            const Bytes f = c.eventCode == 66 ? Frame(66, {1, uint8_t(i), uint8_t(i >> 8), 0})
                                              : Frame(68, {1, 0x30, uint8_t(i), uint8_t(i >> 8)});
            burst.insert(burst.end(), f.begin(), f.end());
        }
        // 10037 frames of 8 bytes are about 80 KB, far more than a terminal buffers, so the driver
        // has to read while this is still writing.
        pty.Write(burst);
        ASSERT_TRUE(Eventually([&] { return c.dropped() == kOver; }, 20s)) << c.dropped();
        EXPECT_EQ(c.queued(), std::size_t(kBound));
        EXPECT_EQ(c.takeSequence(), kOver) << "the oldest records made room";
        // One line tells the operator; the rest within the second are only counted.
        EXPECT_EQ(CapturedContaining(std::string(c.name) + " queue full"), 1u);
        // Record 37 has been taken above. This drains the rest, and the last one must be 10036,
        // which shows that the newest records were kept.
        int last = -1;
        for (int n; (n = c.takeSequence()) >= 0;)
            last = n;
        EXPECT_EQ(last, kBound + kOver - 1);
    }
}

TEST_F(DriverOnPty, NoisyLineGivesOneLogLineASecondNotOnePerRead)
{
    CapturedLog log;
    // Many reads, each with a malformed frame (bad check byte).
    for (int i = 0; i < 50; ++i) {
        Bytes bad = Frame(22, {uint8_t(i)});
        // Flipping all bits of the check byte makes sure it cannot match.
        bad.back() ^= 0xFF;
        pty.Write(bad);
        // Waiting for each frame keeps them in separate reads. Sent together, they could be parsed
        // in one read, and a single line would then prove nothing about the limit across reads.
        ASSERT_TRUE(Eventually([&] { return driver.DroppedFrames() == uint64_t(i + 1); }));
    }
    EXPECT_EQ(CapturedContaining("malformed frame"), 1u);
}
