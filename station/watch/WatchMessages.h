#pragma once
// The bytes the station exchanges with the Oxlet over receive channel 0 of the receiver:
// the Oxlet's periodic data packet, the station's 5-byte messages, the block addresses of
// the Oxlet's memory, the version reply and the memory records (personal information,
// target table, activity tables, training records).
//
// The memory records travel as raw images of the Oxlet's memory, so their multi-byte fields
// are little-endian. The identity in the data packet and the packed clock value are
// big-endian. Every record is written once here: a struct with plain fields and an
// encode/decode pair that checks the size.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

namespace oxlet::watch {

using Bytes = std::span<const uint8_t>;

// ---------------------------------------------------------------------------------------
// Channel, message codes and the states the receiver library reports

constexpr uint8_t kWatchChannel = 0;
constexpr uint8_t kAllChannels = 255;

constexpr uint8_t kMsgReadBlock = 5;
constexpr uint8_t kMsgClockOrVersion = 3;
constexpr uint8_t kMsgEraseTrainings = 34;
constexpr uint8_t kMsgEndLink = 32;

// p4 of message code 3 tells the Oxlet what is asked.
constexpr uint8_t kClockSelectSetTime = 8;
constexpr uint8_t kClockSelectVersion = 16;

// The Oxlet erases its trainings only when the erase message carries this value (p2 high
// byte, p3 low byte). The simulator's default scenario expects the same value.
constexpr uint16_t kEraseGuard = 0xA55A;

// Data record kinds (rtxRX_GetData).
constexpr uint8_t kDataKindPacket = 0;
constexpr uint8_t kDataKindSearchEnded = 3;
constexpr uint8_t kDataKindLinkLost = 5;

// Message record statuses (rtxRX_GetMessageData).
constexpr uint8_t kReplyData = 3;
constexpr uint8_t kReplyFailed = 4;

// Download news statuses (rtxRX_GetDownload).
constexpr uint8_t kDownloadProgress = 2;
constexpr uint8_t kDownloadFinished = 3;
constexpr uint8_t kDownloadFailed = 4;

// Receive mode: one channel in total, one list entry giving 1 channel the profile 0xBE.
constexpr uint8_t kRxProfile = 0xBE;
// The receiver's search time-out and the link failures it tolerates before it drops a link.
constexpr uint8_t kSearchTimeout = 60;
constexpr uint8_t kLinkFailureLimit = 4;

// ---------------------------------------------------------------------------------------
// Station messages (code + 5 payload bytes)

using MessagePayload = std::array<uint8_t, 5>;

struct StationMessage {
    uint8_t code = 0;
    MessagePayload payload{};
    friend bool operator==(const StationMessage&, const StationMessage&) = default;
};

StationMessage ReadBlockMessage(uint8_t length, uint8_t address);
StationMessage SetClockMessage(uint32_t packedDateTime);
StationMessage VersionRequestMessage();
StationMessage EraseTrainingsMessage();
StationMessage EndLinkMessage();

// ---------------------------------------------------------------------------------------
// Oxlet memory blocks

struct BlockAddress {
    uint16_t address;
    uint8_t length;
};

constexpr BlockAddress kPersonalInfoBlock{0x00, 24};
constexpr BlockAddress kPersonalInfoNewBlock{0x00, 32};
constexpr BlockAddress kTargetTableBlock{0x20, 48};
constexpr BlockAddress kActivityTableBlock{0x54, 42};
constexpr BlockAddress kActivityTableNewBlock{0xC0, 48};

// ---------------------------------------------------------------------------------------
// Packed date and time (32 bits, sent big-endian in p0..p3 of the clock message)
//   bits 0..5 second, 6..11 minute, 12..15 month, 16..20 hour, 21..25 day, 26..31 year-2000

struct PackedDateTimeParts {
    int year = 2000;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    friend bool operator==(const PackedDateTimeParts&, const PackedDateTimeParts&) = default;
};

// nullopt when a part lies outside the field's range (year 2000..2063).
std::optional<uint32_t> PackDateTime(const PackedDateTimeParts& parts);
PackedDateTimeParts UnpackDateTime(uint32_t packed);

// ---------------------------------------------------------------------------------------
// Data packet: 5 payload bytes of a kind-0 data record

struct DataPacket {
    static constexpr std::size_t kSize = 5;
    static constexpr uint32_t kMemberIdFlag = 0x80000000u;

    uint32_t identity = 0; // big-endian on the air
    uint8_t trainingsCount = 0;

    bool CarriesMemberId() const { return (identity & kMemberIdFlag) != 0; }
    uint32_t MemberId() const { return identity & ~kMemberIdFlag; }

    static DataPacket Decode(const std::array<uint8_t, kSize>& bytes);
    std::array<uint8_t, kSize> Encode() const;
};

// Reception level in the form the diagnostic panel shows: (level - 128) / 2 truncated, - 72.
int ReceptionLevel(uint8_t level);

// ---------------------------------------------------------------------------------------
// Version reply: d0 hardware minor, d1 hardware major, d2 software minor, d3 software major

struct OxletVersion {
    static constexpr std::size_t kSize = 4;
    std::array<uint8_t, 2> hardware{}; // major, minor
    std::array<uint8_t, 2> software{}; // major, minor

    static std::optional<OxletVersion> Decode(Bytes reply);
};

// Software 2.9 and later uses the 32-byte personal information, the 48-byte activity table
// and energy in whole kcal.
constexpr bool UsesNewLayouts(uint8_t softwareMajor, uint8_t softwareMinor)
{
    return softwareMajor * 10 + softwareMinor >= 29;
}

// ---------------------------------------------------------------------------------------
// Personal information

struct Tpersonal_info {
    static constexpr std::size_t kSize = 24;
    using Image = std::array<uint8_t, kSize>;

    uint32_t dwOnlineID = 0;
    uint32_t dwMFP_ID = 0;
    uint8_t byBirthYear = 0;
    uint8_t byBirthMonth = 0;
    uint8_t byBirthDay = 0;
    uint8_t byGender = 0;
    uint8_t byWeight = 0;
    uint8_t byHeight = 0;
    uint16_t wFactor = 0;
    uint8_t byIANT_HR = 0;
    uint8_t byFitness = 0;
    uint8_t byStartYear = 0;
    uint8_t byStartMonth = 0;
    uint8_t byStartDay = 0;
    uint8_t byTestYear = 0;
    uint8_t byTestMonth = 0;
    uint8_t byTestDay = 0;

    Image Encode() const;
    static Tpersonal_info Decode(const Image& image);
    friend bool operator==(const Tpersonal_info&, const Tpersonal_info&) = default;
};

struct Tpersonal_infoNew : Tpersonal_info {
    static constexpr std::size_t kSize = 32;
    using Image = std::array<uint8_t, kSize>;

    uint32_t dwReserved = 0;
    uint32_t dwBeltID = 0;

    Image Encode() const;
    static Tpersonal_infoNew Decode(const Image& image);
    friend bool operator==(const Tpersonal_infoNew&, const Tpersonal_infoNew&) = default;
};

// ---------------------------------------------------------------------------------------
// Target table: 12 weeks x 4 bytes, week 1 first

struct TTargetPoints {
    static constexpr std::size_t kSize = 48;
    static constexpr int kWeeks = 12;
    static constexpr int kZones = 4;
    using Image = std::array<uint8_t, kSize>;

    Image bytes{};

    // week 1..12, zone 0..3
    uint8_t& At(int week, int zone) { return bytes[static_cast<std::size_t>((week - 1) * 4 + zone)]; }
    uint8_t At(int week, int zone) const { return bytes[static_cast<std::size_t>((week - 1) * 4 + zone)]; }

    Image Encode() const { return bytes; }
    static TTargetPoints Decode(const Image& image) { return TTargetPoints{image}; }
    friend bool operator==(const TTargetPoints&, const TTargetPoints&) = default;
};

// ---------------------------------------------------------------------------------------
// Activity tables: three entries, one per activity slot of the programme

struct TActivityEntry {
    uint16_t code = 0;
    uint16_t factor = 0;            // new layout only
    uint16_t points = 0;            // tenths of a point per period
    uint16_t period = 0;            // seconds
    std::array<uint8_t, 4> lower{}; // zones A..D, beats per minute
    std::array<uint8_t, 4> upper{};
    friend bool operator==(const TActivityEntry&, const TActivityEntry&) = default;
};

// Old layout: 14 bytes per entry (code, points, period, 4 lower, 4 upper).
struct TActivitiesData {
    static constexpr std::size_t kEntrySize = 14;
    static constexpr std::size_t kSize = 3 * kEntrySize;
    using Image = std::array<uint8_t, kSize>;

    std::array<TActivityEntry, 3> entries{};

    Image Encode() const; // the factor is not part of this layout
    static TActivitiesData Decode(const Image& image);
    friend bool operator==(const TActivitiesData&, const TActivitiesData&) = default;
};

// New layout: 16 bytes per entry (code, factor, points, period, 4 lower, 4 upper).
struct TActivitiesDataNew {
    static constexpr std::size_t kEntrySize = 16;
    static constexpr std::size_t kSize = 3 * kEntrySize;
    using Image = std::array<uint8_t, kSize>;

    std::array<TActivityEntry, 3> entries{};

    Image Encode() const;
    static TActivitiesDataNew Decode(const Image& image);
    friend bool operator==(const TActivitiesDataNew&, const TActivitiesDataNew&) = default;
};

// ---------------------------------------------------------------------------------------
// Training record (36 bytes) and the download that carries them

struct TTrainingRecord {
    static constexpr std::size_t kSize = 36;
    using Image = std::array<uint8_t, kSize>;

    uint8_t training = 0;
    uint8_t week = 0;
    std::array<uint8_t, 4> unused{}; // kept so a record survives a round trip unchanged
    uint8_t year = 0;                // year - 1900
    uint8_t month = 0;
    uint8_t day = 0;
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;
    uint8_t hrAverage = 0;
    uint8_t hrMax = 0;
    uint16_t timeLo = 0;
    uint16_t timeIn = 0;
    uint16_t timeHi = 0;
    uint32_t energy = 0; // tenths of a kcal (old Oxlets) or whole kcal (new Oxlets)
    std::array<uint16_t, 3> units{};
    std::array<uint16_t, 3> codes{};

    Image Encode() const;
    static TTrainingRecord Decode(const Image& image);
    static TTrainingRecord Decode(Bytes bytes, std::size_t offset); // zeros past the end
    friend bool operator==(const TTrainingRecord&, const TTrainingRecord&) = default;
};

// Decode from a buffer of unknown length; nullopt unless it holds exactly one record.
template <class Record>
std::optional<Record> DecodeExact(Bytes bytes)
{
    typename Record::Image image{};
    static_assert(sizeof(image) == Record::kSize);
    if (bytes.size() != Record::kSize)
        return std::nullopt;
    for (std::size_t i = 0; i < Record::kSize; ++i)
        image[i] = bytes[i];
    return Record::Decode(image);
}

constexpr int kMaxTrainings = 254;
constexpr uint8_t kDownloadType = 0;
constexpr uint32_t kDownloadStart = 0;
constexpr uint32_t kDownloadLength = kMaxTrainings * TTrainingRecord::kSize; // 9144

} // namespace oxlet::watch
