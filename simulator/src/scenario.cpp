/*
 * Turns scenario JSON into a Scenario, one reader function per section. Each reader starts from
 * default-constructed settings and overwrites only the fields whose keys are present, so a missing
 * key or section keeps the default from the header. The checks made here throw
 * std::invalid_argument with the path of the field, such as "receiver.boot_loader_guard", and no
 * partly filled Scenario reaches the caller. scenarioFromFile() does no parsing of its own: it
 * loads the text, hands it to scenarioFromJsonText() and puts the file path in front of the error.
 */
#include "scenario.h"

#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "json_fields.h"

namespace tarnwave_sim {
namespace {

using nlohmann::json;
using namespace json_fields;

// The three outputs are written only after the whole date has passed, so an absent key leaves the
// defaults as they were. The year is stored as an offset: "1984-03-09" gives 84, 3 and 9.
void readDate(const json& obj, const char* key, std::uint8_t& year, std::uint8_t& month, std::uint8_t& day,
              const std::string& where)
{
    auto it = obj.find(key);
    if (it == obj.end())
        return;
    int y = 0, m = 0, d = 0;
    // A value that is not a string becomes empty text, from which sscanf converts nothing, so it
    // fails with the same message as a malformed date.
    const std::string text = it->is_string() ? it->get<std::string>() : std::string();
    // The years stop at 2155 because the offset from 1900 has to fit in one byte: 2155 gives 255.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3 || y < 1900 || y > 2155 || m < 1 || m > 12 || d < 1
        || d > 31)
        throw std::invalid_argument(where + "." + key + ": expected a date \"YYYY-MM-DD\", got " + it->dump());
    year = static_cast<std::uint8_t>(y - 1900);
    month = static_cast<std::uint8_t>(m);
    day = static_cast<std::uint8_t>(d);
}

void readVersion(const json& obj, const char* key, std::uint8_t& major, std::uint8_t& minor, const std::string& where)
{
    auto it = obj.find(key);
    if (it == obj.end())
        return;
    unsigned a = 0, b = 0;
    char tail = 0;
    const std::string text = it->is_string() ? it->get<std::string>() : std::string();
    // The extra %c detects trailing text: "2.9" converts two items and passes, while "2.9.1"
    // converts three and is rejected. The minor part is a whole number, not a decimal fraction, so
    // "2.10" gives minor 10.
    if (std::sscanf(text.c_str(), "%u.%u%c", &a, &b, &tail) != 2 || a > 255 || b > 255)
        throw std::invalid_argument(where + "." + key + ": expected \"major.minor\", got " + it->dump());
    major = static_cast<std::uint8_t>(a);
    minor = static_cast<std::uint8_t>(b);
}

// The destination array fixes the length: bootLoaderGuard needs exactly three numbers and an
// activity bound exactly four. Elements are stored as they are read, so after a failure partway
// the array is partly overwritten; the callers let the exception discard the settings being built.
template <std::size_t N>
void readBytes(const json& j, std::array<std::uint8_t, N>& out, const std::string& where)
{
    if (!j.is_array() || j.size() != N)
        throw std::invalid_argument(where + ": expected " + std::to_string(N) + " bytes");
    for (std::size_t i = 0; i < N; ++i)
        out[i] = static_cast<std::uint8_t>(integer(j[i], where, 0, 255));
}

void readUnsignedList(const json& obj, const char* key, std::vector<unsigned>& out, const std::string& where)
{
    auto it = obj.find(key);
    if (it == obj.end())
        return;
    if (!it->is_array())
        throw std::invalid_argument(where + "." + key + ": expected an array of chunk numbers");
    // A given list replaces what was there instead of adding to it. Order and duplicates are kept,
    // and an empty array gives an empty list.
    out.clear();
    for (const auto& v : *it)
        out.push_back(static_cast<unsigned>(integer(v, where + "." + key, 0, 100000)));
}

ReceiverSettings receiverFromJson(const json& j)
{
    const std::string w = "receiver";
    requireObject(j, w,
                  {"channels", "profile", "radio_id", "descriptor", "serial_number", "software_revision",
                   "hardware_revision", "startup_notice", "startup_notice_delay_ms", "search_timeout",
                   "link_failure_limit", "boot_loader_guard"});
    ReceiverSettings r;
    read(j, "channels", r.channels, w, 1, 200);
    read(j, "profile", r.profile, w);
    // The field has 32 bits but the value only 24, hence the explicit upper limit of 0xFFFFFF; the
    // serial number below is limited for the same reason.
    read(j, "radio_id", r.radioId, w, 0, 0xFFFFFF);
    read(j, "descriptor", r.descriptor, w);
    read(j, "serial_number", r.serialNumber, w, 0, 0xFFFFFF);
    read(j, "software_revision", r.softwareRevision, w);
    read(j, "hardware_revision", r.hardwareRevision, w);
    readBool(j, "startup_notice", r.startupNotice, w);
    read(j, "startup_notice_delay_ms", r.startupNoticeDelayMs, w, 0, 10000);
    // No narrower range is passed because both ends of the byte have a meaning: 0 and 255 search
    // until stopped.
    read(j, "search_timeout", r.searchTimeout, w);
    read(j, "link_failure_limit", r.linkFailureLimit, w, 1, 255);
    if (auto it = j.find("boot_loader_guard"); it != j.end())
        readBytes(*it, r.bootLoaderGuard, w + ".boot_loader_guard");
    return r;
}

// Serves the main "oxlet" section and each entry of "more_oxlets". Both start from the same
// defaults, so an entry without a serial_number gets the default one, 7300451, and Oxlets that
// must be told apart need their own.
OxletSettings oxletFromJson(const json& j)
{
    const std::string w = "oxlet";
    requireObject(j, w,
                  {"present", "in_range", "serial_number", "identity", "hardware_version", "software_version",
                   "radio_profile", "reception_level", "erase_guard", "personal", "targets", "activities",
                   "trainings"});
    OxletSettings o;
    readBool(j, "present", o.present, w);
    readBool(j, "in_range", o.inRange, w);
    read(j, "serial_number", o.serialNumber, w, 0, 0xFFFFFF); // the channel id carries 24 bits
    if (auto it = j.find("identity"); it != j.end()) {
        // An identity of the wrong type becomes empty text, matches none of the three words and is
        // rejected. An unknown word is an error too and does not fall back to Auto.
        const std::string v = it->is_string() ? it->get<std::string>() : std::string();
        if (v == "auto")
            o.identity = IdentityMode::Auto;
        else if (v == "member")
            o.identity = IdentityMode::Member;
        else if (v == "online")
            o.identity = IdentityMode::Online;
        else
            throw std::invalid_argument("oxlet.identity: expected \"auto\", \"member\" or \"online\"");
    }
    readVersion(j, "hardware_version", o.hardwareMajor, o.hardwareMinor, w);
    readVersion(j, "software_version", o.softwareMajor, o.softwareMinor, w);
    read(j, "radio_profile", o.radioProfile, w);
    read(j, "reception_level", o.receptionLevel, w);
    read(j, "erase_guard", o.eraseGuard, w);
    if (auto it = j.find("personal"); it != j.end()) {
        const std::string pw = w + ".personal";
        requireObject(*it, pw,
                      {"online_id", "member_id", "birth_date", "gender", "weight", "height", "factor", "iant_hr",
                       "fitness", "start_date", "test_date", "reserved", "belt_id"});
        // A reference, so the reads below fill o.personal directly; each of the dates spreads over
        // three byte fields.
        auto& p = o.personal;
        read(*it, "online_id", p.onlineId, pw);
        read(*it, "member_id", p.memberId, pw);
        readDate(*it, "birth_date", p.birthYear, p.birthMonth, p.birthDay, pw);
        read(*it, "gender", p.gender, pw);
        read(*it, "weight", p.weight, pw);
        read(*it, "height", p.height, pw);
        read(*it, "factor", p.factor, pw);
        read(*it, "iant_hr", p.iantHr, pw);
        read(*it, "fitness", p.fitness, pw);
        readDate(*it, "start_date", p.startYear, p.startMonth, p.startDay, pw);
        readDate(*it, "test_date", p.testYear, p.testMonth, p.testDay, pw);
        read(*it, "reserved", p.reserved, pw);
        read(*it, "belt_id", p.beltId, pw);
    }
    if (auto it = j.find("targets"); it != j.end()) {
        // The limit is the size of the targets array, which the loop below indexes without another
        // check. The position in the JSON is the week index: two rows fill targets[0] and
        // targets[1], and the other ten stay zero.
        if (!it->is_array() || it->size() > 12)
            throw std::invalid_argument("oxlet.targets: expected up to 12 weeks of four bytes");
        for (std::size_t wk = 0; wk < it->size(); ++wk)
            readBytes((*it)[wk], o.targets[wk], "oxlet.targets[" + std::to_string(wk) + "]");
    }
    if (auto it = j.find("activities"); it != j.end()) {
        if (!it->is_array() || it->size() > 3)
            throw std::invalid_argument("oxlet.activities: expected up to three entries");
        // Entries go into slots by position, so to set only the third activity the first two must
        // be given as well; an empty object leaves its slot at zeros.
        for (std::size_t i = 0; i < it->size(); ++i) {
            const std::string aw = "oxlet.activities[" + std::to_string(i) + "]";
            const auto& a = (*it)[i];
            requireObject(a, aw, {"code", "factor", "points", "period", "lower", "upper"});
            auto& e = o.activities[i];
            read(a, "code", e.code, aw);
            read(a, "factor", e.factor, aw);
            read(a, "points", e.points, aw);
            read(a, "period", e.period, aw);
            // The bounds are optional one by one, and a missing one stays at four zeros.
            if (auto l = a.find("lower"); l != a.end())
                readBytes(*l, e.lower, aw + ".lower");
            if (auto u = a.find("upper"); u != a.end())
                readBytes(*u, e.upper, aw + ".upper");
        }
    }
    if (auto it = j.find("trainings"); it != j.end())
        o.trainings = trainingsFromJson(*it);
    return o;
}

Pacing pacingFromJson(const json& j)
{
    const std::string w = "pacing";
    requireObject(j, w,
                  {"line_timing", "baud", "link_delay_ms", "packet_interval_ms", "reply_latency_ms",
                   "chunk_interval_ms", "download_full_length"});
    Pacing p;
    readBool(j, "line_timing", p.lineTiming, w);
    read(j, "baud", p.baud, w, 300, 4000000);
    read(j, "link_delay_ms", p.linkDelayMs, w, 0, 600000);
    // At least 1, though the other delays may be 0: a timer that re-arms itself with no delay
    // would be due again at once, and Scheduler::runDue() would keep running it up to its limit.
    read(j, "packet_interval_ms", p.packetIntervalMs, w, 1, 600000);
    read(j, "reply_latency_ms", p.replyLatencyMs, w, 0, 600000);
    read(j, "chunk_interval_ms", p.chunkIntervalMs, w, 0, 600000);
    readBool(j, "download_full_length", p.downloadFullLength, w);
    return p;
}

FaultSettings faultsFromJson(const json& j)
{
    const std::string w = "faults";
    requireObject(j, w,
                  {"drop_frames", "corrupt_frames", "reply_delay_ms", "error_commands", "fail_messages",
                   "lose_link_after_chunks", "skip_chunks", "repeat_chunks", "reorder_chunks"});
    FaultSettings f;
    read(j, "drop_frames", f.dropFrames, w, 0, 1000000);
    read(j, "corrupt_frames", f.corruptFrames, w, 0, 1000000);
    read(j, "reply_delay_ms", f.replyDelayMs, w, 0, 600000);
    read(j, "error_commands", f.errorCommands, w, 0, 1000000);
    read(j, "fail_messages", f.failMessages, w, 0, 1000000);
    // The lower limit is -1, which means no link loss. 0 is already an armed fault: the link drops
    // before any chunk has been sent.
    read(j, "lose_link_after_chunks", f.loseLinkAfterChunks, w, -1, 100000);
    // The three lists hold chunk indices counted from 0, so [0, 3] picks the first and the fourth
    // chunk of the download.
    readUnsignedList(j, "skip_chunks", f.skipChunks, w);
    readUnsignedList(j, "repeat_chunks", f.repeatChunks, w);
    readUnsignedList(j, "reorder_chunks", f.reorderChunks, w);
    return f;
}

} // namespace

Scenario scenarioFromJsonText(const std::string& text)
{
    json j;
    try {
        j = json::parse(text);
    } catch (const json::parse_error& e) {
        // The library's parse_error is not a std::invalid_argument. Converting it keeps the
        // promise in the header and lets scenarioFromFile() catch it and add the path.
        throw std::invalid_argument(std::string("scenario is not valid JSON: ") + e.what());
    }
    // "comment" is listed among the keys but read nowhere below, so a note in a scenario has no
    // effect on the run.
    requireObject(j, "scenario", {"name", "comment", "receiver", "oxlet", "more_oxlets", "pacing", "faults"});
    Scenario s;
    // A name that is not a string is ignored, not rejected, and the name stays empty.
    if (auto it = j.find("name"); it != j.end() && it->is_string())
        s.name = it->get<std::string>();
    if (auto it = j.find("receiver"); it != j.end())
        s.receiver = receiverFromJson(*it);
    if (auto it = j.find("oxlet"); it != j.end())
        s.oxlet = oxletFromJson(*it);
    if (auto it = j.find("more_oxlets"); it != j.end()) {
        if (!it->is_array())
            throw std::invalid_argument("more_oxlets: expected an array of oxlets");
        // File order is kept because it decides which Oxlet a search links when several are in
        // range.
        for (const auto& o : *it)
            s.moreOxlets.push_back(oxletFromJson(o));
    }
    if (auto it = j.find("pacing"); it != j.end())
        s.pacing = pacingFromJson(*it);
    if (auto it = j.find("faults"); it != j.end())
        s.faults = faultsFromJson(*it);
    return s;
}

Scenario scenarioFromFile(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::invalid_argument("cannot read scenario file " + path);
    std::stringstream text;
    text << in.rdbuf();
    try {
        return scenarioFromJsonText(text.str());
    } catch (const std::invalid_argument& e) {
        // Rethrown with the path in front, so an error in a scenario file names both the file and
        // the field.
        throw std::invalid_argument(path + ": " + e.what());
    }
}

} // namespace tarnwave_sim
