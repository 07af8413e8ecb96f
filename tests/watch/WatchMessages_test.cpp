// Byte layouts of the Oxlet messages and memory records, checked against known vectors.
#include "watch/WatchMessages.h"

#include <gtest/gtest.h>

#include <vector>

using namespace oxlet::watch;

namespace {

// Checks the encoders and decoders of the Oxlet's messages and memory records against bytes
// written out by hand, most of them in both directions. Radio messages carry their numbers high
// byte first, whereas memory records store them low byte first. AsInts widens byte arrays to int
// so that they compare directly with plain integer lists.
template <std::size_t N>
std::vector<int> AsInts(const std::array<uint8_t, N>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

} // namespace

// From the low end the fields are second, minute, month, hour, day and year since 2000. Here 9 +
// (5 << 6) + (3 << 12) gives 0x3149, and 14 + (7 << 5) + (14 << 10) gives 0x38EE for the upper
// half.
TEST(PackedDateTime, SeventhOfMarch2014GivesKnownClockBytes)
{
    const auto packed = PackDateTime({2014, 3, 7, 14, 5, 9});
    ASSERT_TRUE(packed.has_value());
    EXPECT_EQ(*packed, 0x38EE3149u);
    const StationMessage m = SetClockMessage(*packed);
    EXPECT_EQ(m.code, 3);
    // The packed time goes high byte first. The fifth byte, 8, marks a clock setting; a version
    // request has the same code 3 but 16 in that place.
    EXPECT_EQ(AsInts(m.payload), (std::vector<int>{0x38, 0xEE, 0x31, 0x49, 8}));
}

TEST(PackedDateTime, FieldsSitWhereTheLayoutPutsThem)
{
    // One field at its maximum at a time, so a field shifted into its neighbour shows.
    struct Case {
        PackedDateTimeParts parts;
        uint32_t expected;
    };
    // Month and day cannot be 0, so the rows that do not test them still carry 1 << 12 and 1 <<
    // 21. The year has six bits, which makes 2063 the last one that fits.
    const Case cases[] = {
        {{2000, 1, 1, 0, 0, 59}, 59u | (1u << 12) | (1u << 21)},
        {{2000, 1, 1, 0, 59, 0}, (59u << 6) | (1u << 12) | (1u << 21)},
        {{2000, 12, 1, 0, 0, 0}, (12u << 12) | (1u << 21)},
        {{2000, 1, 1, 23, 0, 0}, (1u << 12) | (23u << 16) | (1u << 21)},
        {{2000, 1, 31, 0, 0, 0}, (1u << 12) | (31u << 21)},
        {{2063, 1, 1, 0, 0, 0}, (1u << 12) | (1u << 21) | (63u << 26)},
    };
    for (const Case& c : cases) {
        const auto packed = PackDateTime(c.parts);
        // Fatal, since the lines below dereference the optional.
        ASSERT_TRUE(packed.has_value());
        EXPECT_EQ(*packed, c.expected) << c.parts.year << "-" << c.parts.month << "-" << c.parts.day;
        EXPECT_EQ(UnpackDateTime(*packed), c.parts);
    }
}

TEST(PackedDateTime, OutOfRangePartsAreRefused)
{
    // Each row has a single part just outside its range, so a refusal can only come from that
    // part. 2064 would need 64 in the six-bit year.
    const PackedDateTimeParts bad[] = {
        {1999, 1, 1, 0, 0, 0}, {2064, 1, 1, 0, 0, 0},  {2014, 0, 1, 0, 0, 0},  {2014, 13, 1, 0, 0, 0},
        {2014, 1, 0, 0, 0, 0}, {2014, 1, 1, 24, 0, 0}, {2014, 1, 1, 0, 60, 0}, {2014, 1, 1, 0, 0, 60},
    };
    for (const auto& parts : bad)
        EXPECT_FALSE(PackDateTime(parts).has_value()) << parts.year << " " << parts.month;
}

TEST(StationMessages, CodesAndPayloads)
{
    struct Case {
        StationMessage message;
        int code;
        std::vector<int> payload;
    };
    // A block read carries its length in the first payload byte and the offset in the fourth. The
    // lengths match record sizes checked further down: 24 for the old personal information, 42 and
    // 48 for the old and new activity tables, and 48 for the target table.
    const Case cases[] = {
        {ReadBlockMessage(24, 0x00), 5, {24, 0, 0, 0x00, 0}},
        {ReadBlockMessage(48, 0x20), 5, {48, 0, 0, 0x20, 0}},
        {ReadBlockMessage(42, 0x54), 5, {42, 0, 0, 0x54, 0}},
        {ReadBlockMessage(48, 0xC0), 5, {48, 0, 0, 0xC0, 0}},
        {VersionRequestMessage(), 3, {0, 0, 0, 0, 16}},
        {EraseTrainingsMessage(), 34, {0, 0, 0xA5, 0x5A, 0}},
        {EndLinkMessage(), 32, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.message.code, c.code);
        EXPECT_EQ(AsInts(c.message.payload), c.payload) << "code " << c.code;
    }
    // The guard is sent high byte first, as the 0xA5, 0x5A in the erase message above.
    EXPECT_EQ(kEraseGuard, 0xA55A);
}

TEST(DataPacket, BitThirtyOneSelectsMemberOrOnlineId)
{
    // The top bit of the first byte is only the flag: MemberId drops it, and 0x03E9 is 1001.
    const DataPacket member = DataPacket::Decode({0x80, 0x00, 0x03, 0xE9, 7});
    EXPECT_TRUE(member.CarriesMemberId());
    EXPECT_EQ(member.MemberId(), 1001u);
    EXPECT_EQ(member.trainingsCount, 7);

    // Same number without the flag, so identity can be used as it stands.
    const DataPacket online = DataPacket::Decode({0x00, 0x00, 0x03, 0xE9, 254});
    EXPECT_FALSE(online.CarriesMemberId());
    EXPECT_EQ(online.identity, 1001u);
    EXPECT_EQ(online.trainingsCount, 254);

    // Encoding puts the flag back, so a decoded packet returns to the same bytes.
    EXPECT_EQ(AsInts(member.Encode()), (std::vector<int>{0x80, 0x00, 0x03, 0xE9, 7}));
}

TEST(DataPacket, ReceptionLevelTruncatesTowardZero)
{
    // The values follow (level - 128) / 2 - 72 in integer arithmetic. 127 tells the rounding
    // apart: -1 / 2 truncates to 0 and gives -72, where rounding down would give -73.
    const std::pair<int, int> cases[] = {{128, -72}, {129, -72}, {127, -72}, {126, -73},
                                         {255, -9},  {0, -136},  {130, -71}};
    for (auto [level, shown] : cases)
        EXPECT_EQ(ReceptionLevel(static_cast<uint8_t>(level)), shown) << level;
}

TEST(OxletVersion, ReplyBytesAreMinorThenMajor)
{
    // Hardware comes first, then software, each minor before major: hardware 3.1, software 2.9.
    // The decoded arrays turn this round, with the major number at index 0.
    const uint8_t newer[] = {1, 3, 9, 2};
    const auto v = OxletVersion::Decode(newer);
    ASSERT_TRUE(v.has_value());
    EXPECT_EQ(v->hardware[0], 3);
    EXPECT_EQ(v->hardware[1], 1);
    EXPECT_EQ(v->software[0], 2);
    EXPECT_EQ(v->software[1], 9);
    EXPECT_TRUE(UsesNewLayouts(v->software[0], v->software[1]));

    const uint8_t older[] = {0, 3, 8, 2};
    const auto o = OxletVersion::Decode(older);
    ASSERT_TRUE(o.has_value());
    EXPECT_EQ(o->software[0], 2);
    EXPECT_EQ(o->software[1], 8);
    EXPECT_FALSE(UsesNewLayouts(o->software[0], o->software[1]));
    // The major number decides first: 3.0 counts as newer than 2.9 although its minor number is
    // lower.
    EXPECT_TRUE(UsesNewLayouts(3, 0));

    // One byte short, so nothing is decoded.
    const uint8_t shortReply[] = {1, 3, 9};
    EXPECT_FALSE(OxletVersion::Decode(shortReply).has_value());
}

TEST(PersonalInfo, OldAndNewLayoutsFromKnownBytes)
{
    // The first 24 bytes are the old layout; the new one appends four reserved bytes and the belt
    // number. Years count from 1900, so 114 is 2014.
    const std::array<uint8_t, 32> image = {
        0x78, 0x56, 0x34, 0x12, // online id 0x12345678
        0xE9, 0x03, 0x00, 0x00, // member 1001
        80,   3,    15,         // born 1980-03-15
        0,    72,   0,          // gender, weight, height
        0x34, 0x12,             // factor 0x1234
        160,  42,               // IANT HR, fitness 4.2
        114,  1,    6,          // start 2014-01-06
        113,  12,   20,         // test 2013-12-20
        0xAA, 0xBB, 0xCC, 0xDD, // reserved
        0x01, 0x02, 0x03, 0x04, // belt 0x04030201
    };
    Tpersonal_infoNew::Image newImage = image;
    const Tpersonal_infoNew n = Tpersonal_infoNew::Decode(newImage);
    EXPECT_EQ(n.dwOnlineID, 0x12345678u);
    EXPECT_EQ(n.dwMFP_ID, 1001u);
    EXPECT_EQ(n.byBirthYear, 80);
    EXPECT_EQ(n.byBirthMonth, 3);
    EXPECT_EQ(n.byBirthDay, 15);
    EXPECT_EQ(n.byWeight, 72);
    EXPECT_EQ(n.wFactor, 0x1234);
    EXPECT_EQ(n.byIANT_HR, 160);
    EXPECT_EQ(n.byFitness, 42);
    EXPECT_EQ(n.byStartYear, 114);
    EXPECT_EQ(n.byStartMonth, 1);
    EXPECT_EQ(n.byStartDay, 6);
    EXPECT_EQ(n.byTestYear, 113);
    EXPECT_EQ(n.byTestMonth, 12);
    EXPECT_EQ(n.byTestDay, 20);
    // Reserved bytes are kept on decoding; otherwise the encoded image below would not match.
    EXPECT_EQ(n.dwReserved, 0xDDCCBBAAu);
    EXPECT_EQ(n.dwBeltID, 0x04030201u);
    EXPECT_EQ(n.Encode(), newImage);

    Tpersonal_info::Image oldImage{};
    std::copy(image.begin(), image.begin() + 24, oldImage.begin());
    const Tpersonal_info o = Tpersonal_info::Decode(oldImage);
    // The new record extends the old one, so the cast compares just the shared part.
    EXPECT_EQ(static_cast<const Tpersonal_info&>(n), o);
    EXPECT_EQ(o.Encode(), oldImage);

    // The length must fit exactly: 32 bytes are refused for the 24-byte record even though they
    // begin with a valid one.
    EXPECT_FALSE(DecodeExact<Tpersonal_info>(std::span<const uint8_t>(image)).has_value());
    EXPECT_TRUE(DecodeExact<Tpersonal_infoNew>(std::span<const uint8_t>(image)).has_value());
    EXPECT_TRUE(DecodeExact<Tpersonal_info>(std::span<const uint8_t>(image.data(), 24)).has_value());
}

TEST(ActivityTables, OldAndNewEntryLayouts)
{
    TActivityEntry e;
    e.code = 5;
    // The two bytes of factor and points all differ, so swapped bytes or swapped fields would show
    // in the images below.
    e.factor = 0x0102;
    e.points = 0x0304;
    e.period = 360;
    e.lower = {120, 121, 122, 123};
    e.upper = {150, 151, 152, 153};

    TActivitiesData old;
    old.entries[1] = e;
    const auto oldImage = old.Encode();
    // An old entry takes 14 bytes, so entry 1 fills bytes 14 to 27. 360 is 0x0168 and appears as
    // 0x68, 0x01.
    const std::vector<int> oldEntry(oldImage.begin() + 14, oldImage.begin() + 28);
    EXPECT_EQ(oldEntry, (std::vector<int>{5, 0, 4, 3, 0x68, 0x01, 120, 121, 122, 123, 150, 151, 152, 153}));
    // The unused entries on both sides must stay zero, which shows that nothing spills over the
    // entry's borders.
    EXPECT_TRUE(std::all_of(oldImage.begin(), oldImage.begin() + 14, [](uint8_t b) { return b == 0; }));
    EXPECT_TRUE(std::all_of(oldImage.begin() + 28, oldImage.end(), [](uint8_t b) { return b == 0; }));
    TActivitiesData oldBack = TActivitiesData::Decode(oldImage);
    TActivityEntry withoutFactor = e;
    withoutFactor.factor = 0; // the old layout has no factor
    EXPECT_EQ(oldBack.entries[1], withoutFactor);

    TActivitiesDataNew fresh;
    fresh.entries[2] = e;
    const auto newImage = fresh.Encode();
    // With the factor an entry takes 16 bytes, so entry 2 starts at 32 and runs to the end.
    const std::vector<int> newEntry(newImage.begin() + 32, newImage.end());
    EXPECT_EQ(newEntry, (std::vector<int>{5, 0, 2, 1, 4, 3, 0x68, 0x01, 120, 121, 122, 123, 150, 151, 152, 153}));
    EXPECT_EQ(TActivitiesDataNew::Decode(newImage), fresh);
    EXPECT_EQ(TActivitiesData::kSize, 42u);
    EXPECT_EQ(TActivitiesDataNew::kSize, 48u);
}

TEST(TargetTable, WeekAndZoneOffsets)
{
    TTargetPoints t;
    // Weeks count from 1 and zones from 0. Week 12, zone 2 is byte 11 x 4 + 2 = 46.
    t.At(1, 0) = 70;
    t.At(1, 3) = 9;
    t.At(12, 2) = 55;
    const auto image = t.Encode();
    EXPECT_EQ(image[0], 70);
    EXPECT_EQ(image[3], 9);
    EXPECT_EQ(image[(12 - 1) * 4 + 2], 55);
    // Three of the 48 bytes were set, so 45 zeros mean that no other cell was touched.
    EXPECT_EQ(std::count(image.begin(), image.end(), 0), 45);
}

TEST(TrainingRecord, KnownBytesDecodeAndRoundTrip)
{
    // The fields add up to 36 bytes. The four unused ones hold a pattern because the round trip
    // below must give them back as well.
    const TTrainingRecord::Image image = {
        3,    2,                // training 3, week 2
        0xDE, 0xAD, 0xBE, 0xEF, // unused
        114,  3,    7,          // 2014-03-07
        14,   5,    9,          // 14:05:09
        131,  172,              // HR average, max
        0x2C, 0x01,             // below zone 300 s
        0x08, 0x07,             // in zone 1800 s
        0x3C, 0x00,             // above zone 60 s
        0x23, 0x00, 0x00, 0x00, // energy 35
        0x7B, 0x00,             // units1 123
        0x00, 0x00,             // units2 0
        0x01, 0x01,             // units3 257
        0x05, 0x00,             // code1 5
        0x00, 0x00,             // code2 0
        0x0E, 0x00,             // code3 14
    };
    const TTrainingRecord r = TTrainingRecord::Decode(image);
    EXPECT_EQ(r.training, 3);
    EXPECT_EQ(r.week, 2);
    EXPECT_EQ(r.year, 114);
    EXPECT_EQ(r.month, 3);
    EXPECT_EQ(r.day, 7);
    EXPECT_EQ(r.hour, 14);
    EXPECT_EQ(r.minute, 5);
    EXPECT_EQ(r.second, 9);
    EXPECT_EQ(r.hrAverage, 131);
    EXPECT_EQ(r.hrMax, 172);
    EXPECT_EQ(r.timeLo, 300);
    EXPECT_EQ(r.timeIn, 1800);
    EXPECT_EQ(r.timeHi, 60);
    EXPECT_EQ(r.energy, 35u);
    EXPECT_EQ(r.units, (std::array<uint16_t, 3>{123, 0, 257}));
    EXPECT_EQ(r.codes, (std::array<uint16_t, 3>{5, 0, 14}));
    EXPECT_EQ(r.Encode(), image);

    // A record read at an offset of a download buffer; past the end reads as zeros.
    std::vector<uint8_t> buffer(36 + 20, 0xBB);
    std::copy(image.begin(), image.end(), buffer.begin() + 20);
    EXPECT_EQ(TTrainingRecord::Decode(buffer, 20), r);
    // Only 16 of the 56 bytes are left from offset 40. The record's first byte is therefore
    // image[20], while its third code would lie past the end and reads as 0.
    const TTrainingRecord tail = TTrainingRecord::Decode(buffer, 40);
    EXPECT_EQ(tail.training, image[20]);
    EXPECT_EQ(tail.codes[2], 0);
    // Exactly 254 records of 36 bytes.
    EXPECT_EQ(kDownloadLength, 9144u);
}
