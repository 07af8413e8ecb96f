// Byte rules of the receiver line: command frames we build and receiver frames we cut out of
// the incoming stream.
#include <gtest/gtest.h>

#include "FrameCodec.h"
#include "ReceiverPty.h"

using namespace rtx;
using rtxtest::Bytes;
using rtxtest::Concat;
using rtxtest::ReceiverFrame;

namespace {

std::vector<ReplyRecord> ParseAll(cFrameParser& p, const Bytes& bytes)
{
    std::vector<ReplyRecord> frames;
    p.Feed(bytes, [&](const ReplyRecord& f) { frames.push_back(f); });
    return frames;
}

} // namespace

TEST(CommandFrame, KnownVectors)
{
    struct Case {
        uint8_t code;
        Bytes payload;
        Bytes expected;
    };
    const Case cases[] = {
        {25, {3}, {0xD3, 0x19, 0x01, 0x03, 0xC8}},    // start channel 3
        {1, {}, {0xD3, 0x01, 0x00, 0xD2}},            // init hardware
        {34, {0x00}, {0xD3, 0x22, 0x01, 0x00, 0xF0}}, // transmit stop
        {6, {0x42, 0x53, 0x4C}, {0xD3, 0x06, 0x03, 0x42, 0x53, 0x4C, 0xD3 ^ 0x06 ^ 0x03 ^ 0x42 ^ 0x53 ^ 0x4C}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BuildCommandFrame(c.code, c.payload), c.expected) << "code " << int(c.code);
    }
}

TEST(CommandFrame, PayloadLimitIs64Bytes)
{
    const Bytes p64(64, 0xAA), p65(65, 0xAA);
    const Bytes f = BuildCommandFrame(29, p64);
    ASSERT_EQ(f.size(), 68u);
    EXPECT_EQ(f[2], 64);
    EXPECT_TRUE(BuildCommandFrame(29, p65).empty());
}

TEST(FrameParser, ParsesOneFrameWithPayloadAndCheck)
{
    cFrameParser p;
    const auto frames = ParseAll(p, ReceiverFrame(4, {1, 2, 3}));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].code, 4);
    EXPECT_EQ(frames[0].length, 3);
    EXPECT_EQ(frames[0].payload[0], 1);
    EXPECT_EQ(frames[0].payload[2], 3);
    EXPECT_EQ(frames[0].payload[3], 0) << "bytes beyond the length are zero";
    EXPECT_EQ(frames[0].check, 0xD3 ^ 4 ^ 3 ^ 1 ^ 2 ^ 3);
    EXPECT_EQ(p.CurrentState(), cFrameParser::State::Idle);
}

TEST(FrameParser, WrongCheckIsDroppedAndNextFrameParsed)
{
    cFrameParser p;
    Bytes bad = ReceiverFrame(1, {7});
    bad.back() ^= 0x01;
    const auto frames = ParseAll(p, Concat({bad, ReceiverFrame(1, {9})}));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].payload[0], 9);
    EXPECT_EQ(p.Dropped(), 1u);
}

TEST(FrameParser, TwoFramesInOneReadAndOneFrameSplitAcrossReads)
{
    cFrameParser p;
    EXPECT_EQ(ParseAll(p, Concat({ReceiverFrame(21, {}), ReceiverFrame(22, {5})})).size(), 2u);

    const Bytes f = ReceiverFrame(65, {1, 2, 3, 4, 5, 6, 7, 8});
    for (size_t cut = 1; cut < f.size(); ++cut) {
        cFrameParser q;
        EXPECT_TRUE(ParseAll(q, Bytes(f.begin(), f.begin() + cut)).empty());
        const auto frames = ParseAll(q, Bytes(f.begin() + cut, f.end()));
        ASSERT_EQ(frames.size(), 1u) << "cut at " << cut;
        EXPECT_EQ(frames[0].payload[7], 8);
    }
}

TEST(FrameParser, AcceptsExactlyTheReceiverCodes)
{
    for (int code = 0; code < 256; ++code) {
        const bool accepted = code <= 35 || (code >= 64 && code <= 96);
        cFrameParser p;
        // A refused code drops the frame; the following D3 starts a new one.
        const auto frames =
            ParseAll(p, Concat({{0xD3, uint8_t(code), 0x00, uint8_t(0xD3 ^ code)}, ReceiverFrame(2, {})}));
        if (accepted) {
            ASSERT_EQ(frames.size(), 2u) << code;
            EXPECT_EQ(frames[0].code, code);
        } else {
            ASSERT_EQ(frames.size(), 1u) << code;
            EXPECT_EQ(frames[0].code, 2);
        }
    }
}

TEST(FrameParser, RefusedCodeByteIsNotTakenAsAStart)
{
    // 0xD3 as a code is out of range; it must not open a new frame itself.
    cFrameParser p;
    const auto frames = ParseAll(p, {0xD3, 0xD3, 0x01, 0x00, 0xD2});
    EXPECT_TRUE(frames.empty());
    EXPECT_EQ(p.Dropped(), 1u);
}

TEST(FrameParser, LengthLimits)
{
    struct Case {
        uint8_t length;
        bool accepted;
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{128, true}, Case{129, false}, Case{255, false}}) {
        cFrameParser p;
        const Bytes payload(c.length, 0x5A);
        Bytes frame{0xD3, 0x10, c.length};
        frame.insert(frame.end(), payload.begin(), payload.end());
        uint8_t x = 0;
        for (uint8_t b : frame)
            x ^= b;
        frame.push_back(x);
        const auto frames = ParseAll(p, Concat({frame, ReceiverFrame(3, {})}));
        if (c.accepted) {
            ASSERT_EQ(frames.size(), 2u) << int(c.length);
            EXPECT_EQ(frames[0].length, c.length);
        } else {
            // The over-long length drops the frame; the final frame still parses unless its
            // start byte was swallowed as payload, which cannot happen here (0x5A bytes only).
            ASSERT_FALSE(frames.empty()) << int(c.length);
            EXPECT_EQ(frames.back().code, 3);
            EXPECT_EQ(p.Dropped(), 1u);
        }
    }
}

TEST(FrameParser, ZeroLengthMakesNextByteTheCheck)
{
    cFrameParser p;
    // After D3 40 00 the next byte is the check, even when it is D3 ^ 40 = 93.
    const auto frames = ParseAll(p, {0xD3, 0x40, 0x00, 0x93});
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].code, 64);
}

TEST(FrameParser, GarbageBetweenFramesIsSkipped)
{
    cFrameParser p;
    const auto frames = ParseAll(p, Concat({{0x00, 0xFF, 0x12}, ReceiverFrame(96, {8}), {0x77}}));
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].code, 96);
}

// The legacy RX/TX library shares the codec with its own limits: 53 payload bytes, receiver
// codes 0..35 and 64..76.
bool LegacyCode(uint8_t code)
{
    return code <= 35 || (code >= 64 && code <= 76);
}
constexpr FrameLimits kLegacyLimits{53, LegacyCode};

TEST(FrameCodecLimits, BuilderRefusesPayloadsOverTheGivenMaximum)
{
    const Bytes p53(53, 0x11), p54(54, 0x11);
    const Bytes f = BuildCommandFrame(17, p53, 53);
    ASSERT_EQ(f.size(), 57u);
    EXPECT_EQ(f[2], 53);
    EXPECT_EQ(f.back(), FrameCheck(17, p53));
    EXPECT_TRUE(BuildCommandFrame(17, p54, 53).empty());
    EXPECT_EQ(BuildCommandFrame(17, p54).size(), 58u); // this library's own limit is 64
}

TEST(FrameCodecLimits, ParserKeepsToTheGivenCodesAndLength)
{
    cFrameParser p(kLegacyLimits);
    const Bytes good = {0xD3, 76, 1, 0x05, uint8_t(0xD3 ^ 76 ^ 1 ^ 0x05)};
    const Bytes badCode = {0xD3, 77, 0, uint8_t(0xD3 ^ 77)};
    Bytes badLength = {0xD3, 1, 54};
    badLength.insert(badLength.end(), 54, 0);
    Bytes stream = badCode;
    stream.insert(stream.end(), badLength.begin(), badLength.end());
    stream.insert(stream.end(), good.begin(), good.end());
    const std::vector<ReplyRecord> frames = ParseAll(p, stream);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].code, 76);
    EXPECT_EQ(frames[0].payload[0], 0x05);
    EXPECT_EQ(p.Dropped(), 2u);

    // The same bytes under the receiver's own limits: code 77 and length 54 are fine there.
    cFrameParser q;
    EXPECT_EQ(ParseAll(q, badCode).size(), 1u);
}
