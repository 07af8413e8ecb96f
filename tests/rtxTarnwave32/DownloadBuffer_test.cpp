// Reassembly of a download from chunks that may come out of order, twice or not at all.
#include <gtest/gtest.h>

#include <vector>

#include "DownloadBuffer.h"

using namespace rtx;

namespace {

constexpr uint32_t kStart = 0x001000;

// Every byte of the chunk gets the same fill value, so a test can tell from one byte which chunk
// it came from. The default tag 0x10 is the one NewsByStatus expects to get back.
DownloadChunk Chunk(uint32_t address, uint8_t fill, uint8_t count = 48, uint8_t channel = 0, uint8_t tag = 0x10)
{
    DownloadChunk c;
    c.channel = channel;
    c.status = kDownloadData;
    c.tag = tag;
    c.address = address;
    c.byteCount = count;
    for (int i = 0; i < count; ++i)
        c.data[i] = fill;
    return c;
}

// Only channel and status are set; tag, address and byte count keep the defaults of DownloadChunk.
// NewsByStatus relies on this when it expects tag 0 after such an event.
DownloadChunk StatusChunk(uint8_t status, uint8_t channel = 0)
{
    DownloadChunk c;
    c.channel = channel;
    c.status = status;
    return c;
}

// Starts each test with channel 0 armed and acknowledged for ten chunks of 48 bytes. The
// acknowledgement already raises news of its own, so the first TakeNews in a test reports it
// together with whatever chunks were applied since.
struct Running : ::testing::Test {
    cDownloadBuffer buffer;
    void SetUp() override
    {
        buffer.Arm(0, 1, kStart, 48 * 10);
        buffer.StartAcknowledged();
    }
    DownloadNews Take(std::vector<uint8_t>& data)
    {
        DownloadNews news;
        // The vector's size is passed as the capacity. EXPECT is needed here because ASSERT can
        // only be used in functions that return void.
        EXPECT_TRUE(buffer.TakeNews(news, data.data(), uint32_t(data.size())));
        return news;
    }
};

} // namespace

TEST(DownloadBuffer, NothingRunsUntilTheReceiverAcknowledges)
{
    cDownloadBuffer b;
    b.Arm(2, 1, kStart, 480);
    EXPECT_FALSE(b.IsActive());
    // The chunk is for the armed channel 2 and lies at the start address, so the pending
    // acknowledgement is what makes the buffer refuse it.
    EXPECT_FALSE(b.Apply(Chunk(kStart, 1, 48, 2)));
    EXPECT_FALSE(b.HasNews());
    b.StartAcknowledged();
    EXPECT_TRUE(b.IsActive());
    EXPECT_EQ(b.Status(), kDownloadData);
    EXPECT_TRUE(b.HasNews());
}

TEST(DownloadBuffer, AcknowledgementWithNothingArmedIsIgnored)
{
    cDownloadBuffer b;
    b.StartAcknowledged();
    EXPECT_FALSE(b.IsActive());
    EXPECT_FALSE(b.HasNews());
}

TEST_F(Running, OutOfOrderChunksHoldTheContiguousCountBack)
{
    // start, start+96, start+48
    ASSERT_TRUE(buffer.Apply(Chunk(kStart, 0xA1)));
    EXPECT_EQ(buffer.ContiguousCount(), 48u);
    ASSERT_TRUE(buffer.Apply(Chunk(kStart + 96, 0xA3)));
    EXPECT_EQ(buffer.ContiguousCount(), 48u);
    // Missing counts chunks, not bytes: the 48-byte hole at start+48 is one.
    EXPECT_EQ(buffer.MissingCount(), 1u);
    ASSERT_TRUE(buffer.Apply(Chunk(kStart + 48, 0xA2)));
    // Closing the hole also releases the chunk stored beyond it, so the count jumps from 48 to 144
    // in one step.
    EXPECT_EQ(buffer.ContiguousCount(), 144u);
    EXPECT_EQ(buffer.MissingCount(), 0u);

    std::vector<uint8_t> data(200, 0);
    const DownloadNews n = Take(data);
    EXPECT_EQ(n.status, kDownloadData);
    EXPECT_EQ(n.size, 144u);
    EXPECT_EQ(n.startAddress, kStart);
    EXPECT_EQ(data[0], 0xA1);
    EXPECT_EQ(data[48], 0xA2);
    EXPECT_EQ(data[143], 0xA3);
    EXPECT_EQ(data[144], 0) << "nothing copied beyond the contiguous count";
}

TEST_F(Running, RepeatedChunkIsStoredOnce)
{
    ASSERT_TRUE(buffer.Apply(Chunk(kStart, 0x11)));
    // A repeat still returns true: it is accepted, but it adds nothing to the counts and does not
    // overwrite the stored bytes.
    ASSERT_TRUE(buffer.Apply(Chunk(kStart, 0x22)));
    EXPECT_EQ(buffer.TotalCount(), 48u);
    EXPECT_EQ(buffer.ContiguousCount(), 48u);
    EXPECT_EQ(buffer.ByteAt(0), 0x11) << "the first copy stays";
}

TEST_F(Running, CapacityBelowTheContiguousCountCopiesOnlyTheCapacity)
{
    for (uint32_t i = 0; i < 3; ++i)
        buffer.Apply(Chunk(kStart + 48 * i, uint8_t(i + 1)));
    std::vector<uint8_t> data(100, 0);
    DownloadNews news;
    ASSERT_TRUE(buffer.TakeNews(news, data.data(), 60));
    // The size reports all 144 contiguous bytes although only 60 were copied, so a caller can see
    // that its area was too small. Byte 59 belongs to the second chunk (48 to 95), hence the fill
    // value 2.
    EXPECT_EQ(news.size, 144u);
    EXPECT_EQ(data[59], 2);
    EXPECT_EQ(data[60], 0);
}

TEST_F(Running, FirstChunkFarInCountsEverythingBeforeAsMissing)
{
    // The first chunk arrives two chunks in: start and start+48 are both outstanding.
    ASSERT_TRUE(buffer.Apply(Chunk(kStart + 96, 0x33)));
    EXPECT_EQ(buffer.MissingCount(), 2u);
    EXPECT_EQ(buffer.ContiguousCount(), 0u);
    // Two chunks are now stored, but the count stays 0 because the very first one is still
    // outstanding.
    buffer.Apply(Chunk(kStart + 48, 0x22));
    EXPECT_EQ(buffer.ContiguousCount(), 0u);
    buffer.Apply(Chunk(kStart, 0x11));
    EXPECT_EQ(buffer.ContiguousCount(), 144u);
}

TEST_F(Running, LaterGapsAreTrackedUntilFilled)
{
    buffer.Apply(Chunk(kStart, 1));
    buffer.Apply(Chunk(kStart + 48, 2));
    buffer.Apply(Chunk(kStart + 48 * 5, 6)); // 2, 3, 4 missing
    EXPECT_EQ(buffer.MissingCount(), 3u);
    EXPECT_EQ(buffer.ContiguousCount(), 96u);
    buffer.Apply(Chunk(kStart + 48 * 3, 4));
    buffer.Apply(Chunk(kStart + 48 * 2, 3));
    // Chunks 0 to 3 now lie without a hole between them, yet the count is expected to stay at 96
    // rather than 192. It moves on when chunk 4, the last one missing, arrives, and then goes
    // straight to 288.
    EXPECT_EQ(buffer.ContiguousCount(), 96u);
    buffer.Apply(Chunk(kStart + 48 * 4, 5));
    EXPECT_EQ(buffer.ContiguousCount(), 48u * 6);
}

TEST_F(Running, ChunksOutsideTheDataAreaAreRefused)
{
    struct Case {
        uint32_t address;
        uint8_t count;
        bool accepted;
    };
    const Case cases[] = {
        {kStart - 48, 48, false},                     // before the start
        {kStart + kDownloadAreaSize - 48, 48, true},  // last full chunk
        {kStart + kDownloadAreaSize - 47, 48, false}, // one byte over the end
        {kStart + kDownloadAreaSize, 0, true},        // empty chunk at the very end
        {0xFFFFFF, 48, false},
    };
    for (const Case& c : cases) {
        cDownloadBuffer b;
        b.Arm(0, 1, kStart, 480);
        b.StartAcknowledged();
        DownloadNews drain;
        // Takes the news raised by the acknowledgement. Without this, HasNews would be true for
        // the refused chunks as well and the check below would prove nothing.
        b.TakeNews(drain, nullptr, 0);
        EXPECT_EQ(b.Apply(Chunk(c.address, 0x44, c.count)), c.accepted) << std::hex << c.address;
        EXPECT_EQ(b.HasNews(), c.accepted) << "a refused chunk raises no news";
    }
}

TEST_F(Running, ChunkOfAnotherChannelChangesNothing)
{
    EXPECT_FALSE(buffer.Apply(Chunk(kStart, 0x55, 48, /*channel*/ 1)));
    EXPECT_EQ(buffer.TotalCount(), 0u);
}

TEST_F(Running, NewsByStatus)
{
    // Expected result of one TakeNews per status. Complete and failed both leave the buffer
    // inactive afterwards; failed still reports the 48 bytes received but does not hand them over.
    struct Case {
        uint8_t status;
        bool staysArmed;
        uint8_t tag;
        uint32_t size;
        bool copies;
    };
    const Case cases[] = {
        {kDownloadReported, true, 0, 0, false},
        {kDownloadData, true, 0x10, 48, true},
        {kDownloadComplete, false, 0, 48, true},
        {kDownloadFailed, false, 0, 48, false},
    };
    for (const Case& c : cases) {
        cDownloadBuffer b;
        b.Arm(0, 1, kStart, 480);
        b.StartAcknowledged();
        b.Apply(Chunk(kStart, 0x66));
        // A status event after the data: the tag goes back to 0, the data stays.
        if (c.status != kDownloadData)
            b.Apply(StatusChunk(c.status));
        std::vector<uint8_t> data(64, 0);
        DownloadNews n;
        ASSERT_TRUE(b.TakeNews(n, data.data(), 64)) << int(c.status);
        EXPECT_EQ(n.status, c.status);
        EXPECT_EQ(n.tag, c.tag) << int(c.status);
        EXPECT_EQ(n.size, c.status == kDownloadReported ? 0u : c.size) << int(c.status);
        // The area starts zeroed and the chunk is filled with 0x66, so the first byte alone shows
        // whether anything was copied.
        EXPECT_EQ(data[0] == 0x66, c.copies) << int(c.status);
        EXPECT_EQ(b.IsActive(), c.staysArmed) << int(c.status);
        EXPECT_FALSE(b.HasNews());
        EXPECT_FALSE(b.TakeNews(n, data.data(), 64)) << "news is taken once";
    }
}

TEST_F(Running, NewsWithNullDataAreaCopiesNothing)
{
    buffer.Apply(Chunk(kStart, 0x77));
    DownloadNews n;
    // The capacity of 1000 must not matter when the pointer is null; the size is still reported.
    ASSERT_TRUE(buffer.TakeNews(n, nullptr, 1000));
    EXPECT_EQ(n.size, 48u);
}

TEST_F(Running, WithdrawingTheChannelResetsTheBuffer)
{
    buffer.Apply(Chunk(kStart, 0x77));
    // The buffer is armed for channel 0, so withdrawing channel 3 must leave it running.
    buffer.Withdraw(3);
    EXPECT_TRUE(buffer.IsActive());
    buffer.Withdraw(0);
    EXPECT_FALSE(buffer.IsActive());
    // The stored 0x77 is gone: the reset overwrites the data as well as ending the download.
    EXPECT_EQ(buffer.ByteAt(0), 0xBB);
}
