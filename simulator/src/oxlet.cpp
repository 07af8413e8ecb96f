/*
 * Answers station messages, block writes and downloads from a memory image, a clock and a list of
 * trainings. The constructor lays the settings out as bytes in the image; from then on
 * dataPacket(), block reads and memoryJson() work from those bytes, so they reflect what
 * writeBlock() has stored. Trainings live outside the image: downloadBytes() packs them into
 * records on request, and an erase message empties the list. handleMessage() changes the clock or
 * the trainings only after its checks pass, and reports a refusal in its outcome.
 */
#include "oxlet.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

#include "little_endian.h"

namespace tarnwave_sim {
namespace {

bool validDate(int year, int month, int day)
{
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month has to be checked before it serves as an index into the table. By the leap rule
    // below, 2000 has a 29 February and 2100 does not.
    if (month < 1 || month > 12 || day < 1)
        return false;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= lengths[month - 1] + (month == 2 && leap ? 1 : 0);
}

// The year byte counts from 1900, so 124 prints as 2024. Nothing is validated, because a block
// write can leave any bytes here: three 0xFF bytes print as 2155-255-255, which still fits the
// buffer.
nlohmann::json dateJson(std::uint8_t y, std::uint8_t m, std::uint8_t d)
{
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", 1900 + y, m, d);
    return text;
}

} // namespace

// For example 0x60AE378F unpacks to second 15, minute 30, month 3, hour 14, day 5 and year 2000 +
// 24, that is 2024-03-05 14:30:15.
OxletClock unpackClock(std::uint32_t packed)
{
    OxletClock c;
    c.packed = packed;
    c.second = static_cast<int>(packed & 0x3F);
    c.minute = static_cast<int>((packed >> 6) & 0x3F);
    c.month = static_cast<int>((packed >> 12) & 0x0F);
    c.hour = static_cast<int>((packed >> 16) & 0x1F);
    c.day = static_cast<int>((packed >> 21) & 0x1F);
    c.year = 2000 + static_cast<int>(packed >> 26);
    // Means decoded, not valid: month 15 or second 63 fits the bit fields, so handleMessage()
    // checks the ranges before it keeps the result.
    c.set = true;
    return c;
}

// The image starts zeroed, so bytes that no table covers read as 0. The offsets here must stay in
// step with those in memoryJson(), and the first eight bytes with dataPacket().
Oxlet::Oxlet(const OxletSettings& settings) : settings_(settings), inRange_(settings.inRange)
{
    const PersonalInfo& p = settings.personal;
    std::uint8_t* m = memory_.data();
    put32(m + 0, p.onlineId);
    put32(m + 4, p.memberId);
    m[8] = p.birthYear;
    m[9] = p.birthMonth;
    m[10] = p.birthDay;
    m[11] = p.gender;
    m[12] = p.weight;
    m[13] = p.height;
    put16(m + 14, p.factor);
    m[16] = p.iantHr;
    m[17] = p.fitness;
    m[18] = p.startYear;
    m[19] = p.startMonth;
    m[20] = p.startDay;
    m[21] = p.testYear;
    m[22] = p.testMonth;
    m[23] = p.testDay;
    put32(m + 24, p.reserved);
    put32(m + 28, p.beltId);
    // Twelve rows of four bytes fill 0x20 to 0x4F, which ends before the old activity table at
    // 0x54.
    for (std::size_t w = 0; w < 12; ++w)
        std::copy(settings.targets[w].begin(), settings.targets[w].end(), m + kTargetTableAddress + 4 * w);
    for (std::size_t i = 0; i < 3; ++i) {
        const ActivityEntry& a = settings.activities[i];
        // Each activity is stored twice. The old layout takes 14 bytes and has no factor; the new
        // one takes 16, with the factor at offset 2 and the later fields moved up by two. A later
        // block write to one table does not update the other.
        std::uint8_t* old = m + kActivityTableOldAddress + 14 * i;
        put16(old + 0, a.code);
        put16(old + 2, a.points);
        put16(old + 4, a.period);
        std::copy(a.lower.begin(), a.lower.end(), old + 6);
        std::copy(a.upper.begin(), a.upper.end(), old + 10);
        std::uint8_t* neu = m + kActivityTableNewAddress + 16 * i;
        put16(neu + 0, a.code);
        put16(neu + 2, a.factor);
        put16(neu + 4, a.points);
        put16(neu + 6, a.period);
        std::copy(a.lower.begin(), a.lower.end(), neu + 8);
        std::copy(a.upper.begin(), a.upper.end(), neu + 12);
    }
    trainings_ = settings.trainings;
}

// Reads low byte first. The casts come before the shifts because a byte would otherwise be
// promoted to int, where a shift by 24 can reach the sign bit. The offset is not checked and must
// be at most 252.
std::uint32_t Oxlet::memory32(std::size_t offset) const
{
    return static_cast<std::uint32_t>(memory_[offset]) | (static_cast<std::uint32_t>(memory_[offset + 1]) << 8)
           | (static_cast<std::uint32_t>(memory_[offset + 2]) << 16)
           | (static_cast<std::uint32_t>(memory_[offset + 3]) << 24);
}

std::array<std::uint8_t, 5> Oxlet::dataPacket() const
{
    // The identity follows the personal information in memory, so a block write of new
    // personal data shows in the next packet, as on the watch.
    const std::uint32_t online = memory32(0);
    // Bit 31 is kept free for the flag that marks a member identity in the packet.
    const std::uint32_t member = memory32(4) & 0x7FFFFFFFu;
    std::uint32_t identity = 0;
    switch (settings_.identity) {
    case IdentityMode::Member:
        identity = 0x80000000u | member;
        break;
    case IdentityMode::Online:
        identity = online;
        break;
    // A member id of 0 falls back to the online id here, while Member mode would send 0x80000000
    // for it.
    case IdentityMode::Auto:
        identity = member != 0 ? (0x80000000u | member) : online;
        break;
    }
    // The identity goes out high byte first, the reverse of its order in memory: member 5 is sent
    // as 80 00 00 05. The count is capped before it is narrowed to a byte, at the same limit
    // downloadBytes() uses for its records.
    return {static_cast<std::uint8_t>(identity >> 24), static_cast<std::uint8_t>(identity >> 16),
            static_cast<std::uint8_t>(identity >> 8), static_cast<std::uint8_t>(identity),
            static_cast<std::uint8_t>(std::min<std::size_t>(trainings_.size(), kMaxTrainings))};
}

MessageOutcome Oxlet::handleMessage(std::uint8_t code, std::span<const std::uint8_t, 5> p)
{
    // The outcome starts as a refusal, so a branch has to set ok itself. The reply code is filled
    // in either way.
    MessageOutcome out;
    out.replyCode = code;
    switch (code) {
    case kMessageReadBlock: {
        const std::size_t length = p[0];
        const std::size_t address = p[3];
        // The end may touch the edge of the image but not pass it: at address 250 a length of 6 is
        // served and 7 is refused. The sum is made in size_t, so it does not wrap at 256 as a byte
        // would.
        if (length == 0 || length > kMaxMessageReply || address + length > kOxletMemorySize) {
            out.refusal = "block read outside the memory image";
            return out;
        }
        out.data.assign(memory_.begin() + static_cast<std::ptrdiff_t>(address),
                        memory_.begin() + static_cast<std::ptrdiff_t>(address + length));
        out.ok = true;
        return out;
    }
    case kMessageClockOrVersion:
        // One message code serves two requests, told apart by the last parameter byte. The clock
        // value comes in the first four, high byte first.
        if (p[4] == kClockSelector) {
            const std::uint32_t packed = (static_cast<std::uint32_t>(p[0]) << 24)
                                         | (static_cast<std::uint32_t>(p[1]) << 16)
                                         | (static_cast<std::uint32_t>(p[2]) << 8) | p[3];
            const OxletClock c = unpackClock(packed);
            if (!validDate(c.year, c.month, c.day) || c.hour > 23 || c.minute > 59 || c.second > 59) {
                out.refusal = "clock value is not a valid date and time";
                return out;
            }
            // Stored only once valid, so a refused message leaves the earlier clock in place. The
            // reply echoes the four packed bytes.
            clock_ = c;
            out.data.assign(p.begin(), p.begin() + 4);
            out.ok = true;
        } else if (p[4] == kVersionSelector) {
            out.data = {settings_.hardwareMinor, settings_.hardwareMajor, settings_.softwareMinor,
                        settings_.softwareMajor};
            out.ok = true;
        } else {
            out.refusal = "unknown clock/version selector";
        }
        return out;
    case kMessageErase: {
        // The guard is sent high byte first, so bytes A5 5A compare as 0xA55A. A mismatch leaves
        // the trainings untouched.
        const std::uint16_t guard = static_cast<std::uint16_t>((p[2] << 8) | p[3]);
        if (guard != settings_.eraseGuard) {
            out.refusal = "erase guard does not match";
            return out;
        }
        // Taken before the clear, since the reply reports how many trainings there were.
        out.data = {static_cast<std::uint8_t>(trainings_.size())};
        trainings_.clear();
        out.ok = true;
        return out;
    }
    case kMessageEndLink:
        out.ok = true;
        out.endsLink = true;
        return out;
    default:
        out.refusal = "unknown message code";
        return out;
    }
}

bool Oxlet::writeBlock(std::uint16_t address, std::span<const std::uint8_t> data)
{
    // The address is widened before the addition, so a large one cannot wrap round and pass. The
    // check covers the whole block, which rules out a partial write.
    if (static_cast<std::size_t>(address) + data.size() > kOxletMemorySize)
        return false;
    std::copy(data.begin(), data.end(), memory_.begin() + address);
    return true;
}

std::optional<std::vector<std::uint8_t>> Oxlet::downloadBytes(std::uint8_t type, std::uint32_t start,
                                                              std::uint32_t length, bool fullLength) const
{
    if (type != 0)
        return std::nullopt;
    // Unused record slots read as erased memory.
    std::vector<std::uint8_t> area(kTrainingAreaSize, 0xFF);
    // Trainings past the limit stay in the list but are not served, which keeps the copies below
    // inside the area.
    const std::size_t count = std::min(trainings_.size(), kMaxTrainings);
    for (std::size_t i = 0; i < count; ++i) {
        const auto record = packTraining(trainings_[i]);
        std::copy(record.begin(), record.end(), area.begin() + static_cast<std::ptrdiff_t>(i * kTrainingRecordSize));
    }
    // Without fullLength the data stops after the last record in use. With it, the erased filler
    // up to the end of the area is served too.
    const std::size_t used = fullLength ? area.size() : count * kTrainingRecordSize;
    if (start > area.size())
        return std::nullopt;
    // A request that runs too far is shortened, not refused: with two records stored, one that
    // starts at the second record and asks for the whole area gets just that record.
    const std::size_t end = std::min<std::size_t>({static_cast<std::size_t>(start) + length, used, area.size()});
    // A start inside the area but at or past the data in use gives an empty result, as does a
    // length of 0. That differs from the empty optional, which means the request itself was wrong.
    if (end <= start)
        return std::vector<std::uint8_t>{};
    return std::vector<std::uint8_t>(area.begin() + start, area.begin() + static_cast<std::ptrdiff_t>(end));
}

nlohmann::json Oxlet::memoryJson() const
{
    const std::uint8_t* m = memory_.data();
    nlohmann::json j;
    // Decoded from the current bytes rather than from settings_, so the dump shows block writes as
    // well.
    j["personal"] = {
        {"online_id", memory32(0)},
        {"member_id", memory32(4)},
        {"birth_date", dateJson(m[8], m[9], m[10])},
        {"gender", m[11]},
        {"weight", m[12]},
        {"height", m[13]},
        {"factor", get16(m + 14)},
        {"iant_hr", m[16]},
        {"fitness", m[17]},
        {"start_date", dateJson(m[18], m[19], m[20])},
        {"test_date", dateJson(m[21], m[22], m[23])},
        {"reserved", memory32(24)},
        {"belt_id", memory32(28)},
    };
    nlohmann::json targets = nlohmann::json::array();
    for (std::size_t w = 0; w < 12; ++w) {
        const std::uint8_t* t = m + kTargetTableAddress + 4 * w;
        targets.push_back({t[0], t[1], t[2], t[3]});
    }
    j["targets"] = targets;
    nlohmann::json oldTable = nlohmann::json::array();
    nlohmann::json newTable = nlohmann::json::array();
    for (std::size_t i = 0; i < 3; ++i) {
        const std::uint8_t* o = m + kActivityTableOldAddress + 14 * i;
        // Pairs that begin with a string make the JSON library build an object, while the plain
        // number lists, like the target rows above, become arrays.
        oldTable.push_back({{"code", get16(o)},
                            {"points", get16(o + 2)},
                            {"period", get16(o + 4)},
                            {"lower", {o[6], o[7], o[8], o[9]}},
                            {"upper", {o[10], o[11], o[12], o[13]}}});
        const std::uint8_t* n = m + kActivityTableNewAddress + 16 * i;
        newTable.push_back({{"code", get16(n)},
                            {"factor", get16(n + 2)},
                            {"points", get16(n + 4)},
                            {"period", get16(n + 6)},
                            {"lower", {n[8], n[9], n[10], n[11]}},
                            {"upper", {n[12], n[13], n[14], n[15]}}});
    }
    j["activities_old"] = oldTable;
    j["activities_new"] = newTable;
    nlohmann::json trainings = nlohmann::json::array();
    // Lists every stored training, including those beyond the limit that downloads and the
    // broadcast count apply.
    for (const auto& t : trainings_)
        trainings.push_back(trainingToJson(t));
    j["trainings"] = trainings;
    return j;
}

nlohmann::json Oxlet::clockJson() const
{
    nlohmann::json j;
    j["set"] = clock_.set;
    // Until a clock message has been accepted the dump holds only "set": false, so zeroed fields
    // are not shown as a date.
    if (clock_.set) {
        char text[40];
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", clock_.year, clock_.month, clock_.day,
                      clock_.hour, clock_.minute, clock_.second);
        j["time"] = text;
        char packed[16];
        std::snprintf(packed, sizeof packed, "%08X", clock_.packed);
        j["packed"] = packed;
    }
    return j;
}

} // namespace tarnwave_sim
