/*
 * Builds the station's five-byte messages and converts the Oxlet's memory records between structs
 * and fixed-size byte images. The functions keep no state: a result depends on the arguments
 * alone. Memory records go through the little-endian helpers, while the clock value and the packet
 * identity are shifted out high byte first. An encoder and its decoder state the same offsets
 * separately, so a change to one needs the same change in the other. Old and new layouts share
 * helpers for the parts they have in common, and the caller must pick the type that fits the
 * Oxlet's software version.
 */
#include "watch/WatchMessages.h"

#include <algorithm>

namespace oxlet::watch {

namespace {

// The caller guarantees two readable bytes. Low byte first: 0x34, 0x12 gives 0x1234.
uint16_t GetLe16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t GetLe32(const uint8_t* p)
{
    // Each byte is widened before its shift: left as int, a top byte of 0x80 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16)
           | (static_cast<uint32_t>(p[3]) << 24);
}

void PutLe16(uint8_t* p, uint16_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

void PutLe32(uint8_t* p, uint32_t v)
{
    // Step i stores bits 8*i and up, so 0x01020304 is written as 04 03 02 01 whatever the host's
    // byte order.
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The 24 bytes shared by both personal-information layouts.
void EncodePersonalCommon(const Tpersonal_info& r, uint8_t* p)
{
    PutLe32(p + 0, r.dwOnlineID);
    PutLe32(p + 4, r.dwMFP_ID);
    p[8] = r.byBirthYear;
    p[9] = r.byBirthMonth;
    p[10] = r.byBirthDay;
    p[11] = r.byGender;
    p[12] = r.byWeight;
    p[13] = r.byHeight;
    PutLe16(p + 14, r.wFactor);
    p[16] = r.byIANT_HR;
    p[17] = r.byFitness;
    p[18] = r.byStartYear;
    p[19] = r.byStartMonth;
    p[20] = r.byStartDay;
    p[21] = r.byTestYear;
    p[22] = r.byTestMonth;
    p[23] = r.byTestDay;
}

// Fills only the base fields, so the new layout can pass its derived record here and read its two
// extra fields itself.
void DecodePersonalCommon(const uint8_t* p, Tpersonal_info& r)
{
    r.dwOnlineID = GetLe32(p + 0);
    r.dwMFP_ID = GetLe32(p + 4);
    r.byBirthYear = p[8];
    r.byBirthMonth = p[9];
    r.byBirthDay = p[10];
    r.byGender = p[11];
    r.byWeight = p[12];
    r.byHeight = p[13];
    r.wFactor = GetLe16(p + 14);
    r.byIANT_HR = p[16];
    r.byFitness = p[17];
    r.byStartYear = p[18];
    r.byStartMonth = p[19];
    r.byStartDay = p[20];
    r.byTestYear = p[21];
    r.byTestMonth = p[22];
    r.byTestDay = p[23];
}

// Writes eight bytes, four lower limits and then four upper ones. Both activity layouts end their
// entries with this block; only its start differs, 6 in the old and 8 in the new.
void EncodeZones(const TActivityEntry& e, uint8_t* p)
{
    std::copy(e.lower.begin(), e.lower.end(), p);
    std::copy(e.upper.begin(), e.upper.end(), p + 4);
}

void DecodeZones(const uint8_t* p, TActivityEntry& e)
{
    std::copy(p, p + 4, e.lower.begin());
    std::copy(p + 4, p + 8, e.upper.begin());
}

StationMessage Message(uint8_t code, MessagePayload payload)
{
    return StationMessage{code, payload};
}

} // namespace

// ---------------------------------------------------------------------------------------

StationMessage ReadBlockMessage(uint8_t length, uint8_t address)
{
    // The address has a single byte here although BlockAddress holds 16 bits. The new activity
    // table, 48 bytes at 0xC0, becomes {48, 0, 0, 0xC0, 0}.
    return Message(kMsgReadBlock, {length, 0, 0, address, 0});
}

StationMessage SetClockMessage(uint32_t packed)
{
    // The version request shares this message code, so the last byte alone marks the first four as
    // a time to set. The packed value is not checked here; PackDateTime does that.
    return Message(kMsgClockOrVersion,
                   {static_cast<uint8_t>(packed >> 24), static_cast<uint8_t>(packed >> 16),
                    static_cast<uint8_t>(packed >> 8), static_cast<uint8_t>(packed), kClockSelectSetTime});
}

StationMessage VersionRequestMessage()
{
    return Message(kMsgClockOrVersion, {0, 0, 0, 0, kClockSelectVersion});
}

StationMessage EraseTrainingsMessage()
{
    // The guard is split high byte first, giving {0, 0, 0xA5, 0x5A, 0}.
    return Message(kMsgEraseTrainings,
                   {0, 0, static_cast<uint8_t>(kEraseGuard >> 8), static_cast<uint8_t>(kEraseGuard & 0xFF), 0});
}

StationMessage EndLinkMessage()
{
    return Message(kMsgEndLink, {0, 0, 0, 0, 0});
}

// ---------------------------------------------------------------------------------------

std::optional<uint32_t> PackDateTime(const PackedDateTimeParts& t)
{
    const int yearOffset = t.year - 2000;
    // Checked before packing because an oversized or negative part would spill into its
    // neighbour's bits. The day is compared with 31 whatever the month, so 31 February still
    // packs.
    if (yearOffset < 0 || yearOffset > 63 || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour < 0
        || t.hour > 23 || t.minute < 0 || t.minute > 59 || t.second < 0 || t.second > 59)
        return std::nullopt;
    // 2024-03-15 10:30:45 packs to 0x61EA37AD. The month lies below the hour and the day, so
    // packed values do not sort by time: 2 January comes out greater than 1 February of the same
    // year.
    return static_cast<uint32_t>(t.second) | (static_cast<uint32_t>(t.minute) << 6)
           | (static_cast<uint32_t>(t.month) << 12) | (static_cast<uint32_t>(t.hour) << 16)
           | (static_cast<uint32_t>(t.day) << 21) | (static_cast<uint32_t>(yearOffset) << 26);
}

// Reverses PackDateTime but checks nothing: arbitrary bits can yield month 0 or 15, hour 31 or
// second 63.
PackedDateTimeParts UnpackDateTime(uint32_t v)
{
    PackedDateTimeParts t;
    t.second = static_cast<int>(v & 0x3F);
    t.minute = static_cast<int>((v >> 6) & 0x3F);
    t.month = static_cast<int>((v >> 12) & 0x0F);
    t.hour = static_cast<int>((v >> 16) & 0x1F);
    t.day = static_cast<int>((v >> 21) & 0x1F);
    // The year has the top six bits, so the shift alone isolates it and no mask is needed.
    t.year = 2000 + static_cast<int>(v >> 26);
    return t;
}

// ---------------------------------------------------------------------------------------

DataPacket DataPacket::Decode(const std::array<uint8_t, kSize>& b)
{
    DataPacket packet;
    // Bytes 80 00 04 D2 give 0x800004D2: the top bit is the member flag, and MemberId() then
    // returns 1234.
    packet.identity = (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16)
                      | (static_cast<uint32_t>(b[2]) << 8) | b[3];
    packet.trainingsCount = b[4];
    return packet;
}

std::array<uint8_t, DataPacket::kSize> DataPacket::Encode() const
{
    return {static_cast<uint8_t>(identity >> 24), static_cast<uint8_t>(identity >> 16),
            static_cast<uint8_t>(identity >> 8), static_cast<uint8_t>(identity), trainingsCount};
}

// Widened to int first, so levels below 128 go negative. 255 gives 63 - 72 = -9, 0 gives -136, and
// 127 gives -72 because -1 / 2 is 0.
int ReceptionLevel(uint8_t level)
{
    // C++ integer division truncates toward zero, as the panel's formula wants.
    return (static_cast<int>(level) - 128) / 2 - 72;
}

// ---------------------------------------------------------------------------------------

std::optional<OxletVersion> OxletVersion::Decode(Bytes reply)
{
    // A longer reply is accepted and its extra bytes are ignored.
    if (reply.size() < kSize)
        return std::nullopt;
    OxletVersion v;
    // The reply has the minor number first and the arrays hold the major first, hence the swap.
    // Reply 1, 0, 9, 2 reads as hardware 0.1 and software 2.9, the first version with the new
    // layouts.
    v.hardware = {reply[1], reply[0]};
    v.software = {reply[3], reply[2]};
    return v;
}

// ---------------------------------------------------------------------------------------

Tpersonal_info::Image Tpersonal_info::Encode() const
{
    Image image{};
    EncodePersonalCommon(*this, image.data());
    return image;
}

Tpersonal_info Tpersonal_info::Decode(const Image& image)
{
    Tpersonal_info r;
    DecodePersonalCommon(image.data(), r);
    return r;
}

// Hides the base Encode rather than overriding it: called through a Tpersonal_info reference, the
// record yields the 24-byte image without these last eight bytes.
Tpersonal_infoNew::Image Tpersonal_infoNew::Encode() const
{
    Image image{};
    EncodePersonalCommon(*this, image.data());
    PutLe32(image.data() + 24, dwReserved);
    PutLe32(image.data() + 28, dwBeltID);
    return image;
}

Tpersonal_infoNew Tpersonal_infoNew::Decode(const Image& image)
{
    Tpersonal_infoNew r;
    DecodePersonalCommon(image.data(), r);
    // Kept as read, so that writing the record back leaves these bytes unchanged.
    r.dwReserved = GetLe32(image.data() + 24);
    r.dwBeltID = GetLe32(image.data() + 28);
    return r;
}

// ---------------------------------------------------------------------------------------

TActivitiesData::Image TActivitiesData::Encode() const
{
    Image image{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // Entries start at 0, 14 and 28; the last one's zones fill bytes 34 to 41, the end of the
        // image.
        uint8_t* p = image.data() + i * kEntrySize;
        const TActivityEntry& e = entries[i];
        PutLe16(p + 0, e.code);
        PutLe16(p + 2, e.points);
        PutLe16(p + 4, e.period);
        EncodeZones(e, p + 6);
    }
    return image;
}

TActivitiesData TActivitiesData::Decode(const Image& image)
{
    // The factor stays 0, as this layout has no place for it. An entry with another factor
    // therefore does not compare equal after a round trip.
    TActivitiesData table;
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        const uint8_t* p = image.data() + i * kEntrySize;
        TActivityEntry& e = table.entries[i];
        e.code = GetLe16(p + 0);
        e.points = GetLe16(p + 2);
        e.period = GetLe16(p + 4);
        DecodeZones(p + 6, e);
    }
    return table;
}

TActivitiesDataNew::Image TActivitiesDataNew::Encode() const
{
    Image image{};
    for (std::size_t i = 0; i < entries.size(); ++i) {
        uint8_t* p = image.data() + i * kEntrySize;
        const TActivityEntry& e = entries[i];
        PutLe16(p + 0, e.code);
        // The factor takes the place points have in the old layout and moves points and period up
        // by two bytes, so reading an image with the wrong type mixes up these values.
        PutLe16(p + 2, e.factor);
        PutLe16(p + 4, e.points);
        PutLe16(p + 6, e.period);
        EncodeZones(e, p + 8);
    }
    return image;
}

TActivitiesDataNew TActivitiesDataNew::Decode(const Image& image)
{
    TActivitiesDataNew table;
    for (std::size_t i = 0; i < table.entries.size(); ++i) {
        const uint8_t* p = image.data() + i * kEntrySize;
        TActivityEntry& e = table.entries[i];
        e.code = GetLe16(p + 0);
        e.factor = GetLe16(p + 2);
        e.points = GetLe16(p + 4);
        e.period = GetLe16(p + 6);
        DecodeZones(p + 8, e);
    }
    return table;
}

// ---------------------------------------------------------------------------------------

TTrainingRecord::Image TTrainingRecord::Encode() const
{
    Image image{};
    uint8_t* p = image.data();
    p[0] = training;
    p[1] = week;
    std::copy(unused.begin(), unused.end(), p + 2);
    p[6] = year;
    p[7] = month;
    p[8] = day;
    p[9] = hour;
    p[10] = minute;
    p[11] = second;
    p[12] = hrAverage;
    p[13] = hrMax;
    PutLe16(p + 14, timeLo);
    PutLe16(p + 16, timeIn);
    PutLe16(p + 18, timeHi);
    // Written as it stands. Its unit depends on the Oxlet's version, which the record does not
    // carry, so whoever uses the value must know it.
    PutLe32(p + 20, energy);
    for (int j = 0; j < 3; ++j) {
        // Two separate runs, not pairs: units at 24, 26 and 28, codes at 30, 32 and 34, ending
        // with byte 35.
        PutLe16(p + 24 + 2 * j, units[static_cast<std::size_t>(j)]);
        PutLe16(p + 30 + 2 * j, codes[static_cast<std::size_t>(j)]);
    }
    return image;
}

TTrainingRecord TTrainingRecord::Decode(const Image& image)
{
    const uint8_t* p = image.data();
    TTrainingRecord r;
    r.training = p[0];
    r.week = p[1];
    std::copy(p + 2, p + 6, r.unused.begin());
    r.year = p[6];
    r.month = p[7];
    r.day = p[8];
    r.hour = p[9];
    r.minute = p[10];
    r.second = p[11];
    r.hrAverage = p[12];
    r.hrMax = p[13];
    r.timeLo = GetLe16(p + 14);
    r.timeIn = GetLe16(p + 16);
    r.timeHi = GetLe16(p + 18);
    r.energy = GetLe32(p + 20);
    for (int j = 0; j < 3; ++j) {
        r.units[static_cast<std::size_t>(j)] = GetLe16(p + 24 + 2 * j);
        r.codes[static_cast<std::size_t>(j)] = GetLe16(p + 30 + 2 * j);
    }
    return r;
}

TTrainingRecord TTrainingRecord::Decode(Bytes bytes, std::size_t offset)
{
    Image image{};
    // The bound is tested for each byte, so a cut-off record keeps what arrived. With 40 bytes and
    // offset 36, the training, the week and two unused bytes are filled and the rest is zero; an
    // offset at the end gives an all-zero record, not an error.
    for (std::size_t i = 0; i < kSize && offset + i < bytes.size(); ++i)
        image[i] = bytes[offset + i];
    return Decode(image);
}

} // namespace oxlet::watch
