// What the receiver's events become as records.
#include <gtest/gtest.h>

#include <cstring>

#include "ReceiverEvents.h"

using namespace rtx;

namespace {
// Builds the decoder's input record in memory, so no start byte or checksum is involved. The
// length follows from the list, so a test that needs another length overwrites it afterwards.
// Nothing checks the size here: the list must fit into the record's payload array.
ReplyRecord Frame(uint8_t code, std::initializer_list<uint8_t> payload)
{
    ReplyRecord f;
    f.code = code;
    f.length = uint8_t(payload.size());
    std::copy(payload.begin(), payload.end(), f.payload);
    return f;
}
} // namespace

TEST(ReceiverEvents, DataRecordsOfTheThreeDataEvents)
{
    struct Case {
        ReplyRecord frame;
        DataRecord (*decode)(const ReplyRecord&);
        uint8_t kind, channel, first, second;
        uint8_t data[5];
    };
    // Channel is the first payload byte in each row. Event 65 then carries the first value, five
    // data bytes and the second value; event 66 does the same with a single data byte, and the
    // other four must read as zero. Event 67 has no data, and its kind is the second byte plus 2:
    // 1 gives 3, while 0xFF gives 257, which is 1 in 8 bits.
    const Case cases[] = {
        {Frame(65, {2, 0x50, 10, 11, 12, 13, 14, 0x99}), DecodeDataPacket, 0, 2, 0x50, 0x99, {10, 11, 12, 13, 14}},
        {Frame(66, {3, 7, 8, 9}), DecodeDataEvent, 1, 3, 7, 9, {8, 0, 0, 0, 0}},
        {Frame(67, {4, 1, 0x33}), DecodeChannelStatus, 3, 4, 0, 0x33, {0, 0, 0, 0, 0}},
        {Frame(67, {4, 0xFF, 1}), DecodeChannelStatus, 1, 4, 0, 1, {0, 0, 0, 0, 0}}, // kind wraps in 8 bits
    };
    for (const Case& c : cases) {
        const DataRecord r = c.decode(c.frame);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.channel, c.channel);
        EXPECT_EQ(r.firstValue, c.first);
        EXPECT_EQ(r.secondValue, c.second);
        EXPECT_EQ(0, std::memcmp(r.data, c.data, 5)) << "event " << int(c.frame.code);
    }
}

TEST(ReceiverEvents, MessageEventStatusesAndData)
{
    // The second payload byte picks the status: 0 gives 4, 1 gives 1, and a message code such as
    // 0x21 gives 3. The bytes after it are the message data, so five payload bytes leave a length
    // of 3.
    MessageRecord r = DecodeMessageEvent(Frame(68, {1, 0}));
    EXPECT_EQ(r.status, 4);
    EXPECT_EQ(r.length, 0);
    r = DecodeMessageEvent(Frame(68, {1, 1}));
    EXPECT_EQ(r.status, 1);
    r = DecodeMessageEvent(Frame(68, {1, 0x21, 0xA0, 0xA1, 0xA2}));
    EXPECT_EQ(r.status, 3);
    EXPECT_EQ(r.messageCode, 0x21);
    EXPECT_EQ(r.length, 3);
    EXPECT_EQ(r.data[0], 0xA0);
    EXPECT_EQ(r.data[2], 0xA2);

    // A long message keeps 48 bytes.
    ReplyRecord longFrame = Frame(68, {1, 0x22});
    // Two leading bytes plus 60 of message. Each data byte holds its own index, so data[47] == 47
    // proves the last kept byte, and the zero in data[48] proves that copying stopped there.
    longFrame.length = 2 + 60;
    for (int i = 0; i < 60; ++i)
        longFrame.payload[2 + i] = uint8_t(i);
    r = DecodeMessageEvent(longFrame);
    EXPECT_EQ(r.length, 48);
    EXPECT_EQ(r.data[47], 47);
    EXPECT_EQ(r.data[48], 0);
}

TEST(ReceiverEvents, DownloadEvents)
{
    struct Status {
        uint8_t p1, status;
    };
    for (const Status s : {Status{0, 4}, Status{1, 1}, Status{2, 3}}) {
        // Status events are valid whatever their length.
        auto c = DecodeDownloadEvent(Frame(69, {5, s.p1}));
        ASSERT_TRUE(c);
        EXPECT_EQ(c->status, s.status);
        EXPECT_EQ(c->channel, 5);
    }
    // Any second byte above 2 is a tag here, not a status. The address follows with its high byte
    // first (01 02 30 gives 0x010230), and the byte count is what remains after these five bytes:
    // 7 - 5 = 2.
    auto c = DecodeDownloadEvent(Frame(69, {5, 0x07, 0x01, 0x02, 0x30, 0xEE, 0xEF}));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->status, 2);
    EXPECT_EQ(c->tag, 7);
    EXPECT_EQ(c->address, 0x010230u);
    EXPECT_EQ(c->byteCount, 2);
    EXPECT_EQ(c->data[1], 0xEF);
}

TEST(ReceiverEvents, DataChunkOutsideFiveTo53PayloadBytesIsRefused)
{
    struct Case {
        uint8_t length;
        bool accepted;
    };
    // Five leading bytes (channel, tag, three of address) plus at most 48 of data give the range 5
    // to 53. A length of 5 is a chunk without data and is still accepted.
    for (const Case k :
         {Case{2, false}, Case{4, false}, Case{5, true}, Case{53, true}, Case{54, false}, Case{128, false}}) {
        ReplyRecord f = Frame(69, {1, 3});
        f.length = k.length;
        EXPECT_EQ(DecodeDownloadEvent(f).has_value(), k.accepted) << int(k.length);
    }
}
