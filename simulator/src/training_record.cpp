/*
 * Converts one training between the Training struct, the packed 36-byte record and JSON.
 * packTraining and unpackTraining mirror each other offset by offset, so a change to one needs the
 * same change in the other. trainingFromJson and trainingToJson share their key names, which lets
 * a dump serve as scenario input again. Nothing here keeps state between calls.
 */
#include "training_record.h"

#include <cstdio>
#include <stdexcept>

#include "json_fields.h"
#include "little_endian.h"

namespace tarnwave_sim {
std::array<std::uint8_t, kTrainingRecordSize> packTraining(const Training& t)
{
    std::array<std::uint8_t, kTrainingRecordSize> r{};
    r[0] = t.number;
    r[1] = t.week;
    for (int i = 0; i < 4; ++i)
        r[2 + i] = t.unused[i];
    r[6] = t.year;
    r[7] = t.month;
    r[8] = t.day;
    r[9] = t.hour;
    r[10] = t.minute;
    r[11] = t.second;
    r[12] = t.hrAverage;
    r[13] = t.hrMax;
    put16(&r[14], t.secondsBelow);
    put16(&r[16], t.secondsIn);
    put16(&r[18], t.secondsAbove);
    put32(&r[20], t.energy);
    for (int i = 0; i < 3; ++i) {
        // The record keeps the three points values together in bytes 24 to 29 and the three codes
        // after them in 30 to 35, not as pairs. For i = 2 the points go to 28 and the code to 34,
        // whose second byte is the record's last.
        put16(&r[24 + 2 * i], t.activities[i].points);
        put16(&r[30 + 2 * i], t.activities[i].code);
    }
    return r;
}

// Reads 36 bytes from r and has no length to check, so the caller must supply a whole record. No
// value is judged: an impossible date passes through unchanged.
Training unpackTraining(const std::uint8_t* r)
{
    Training t;
    t.number = r[0];
    t.week = r[1];
    for (int i = 0; i < 4; ++i)
        t.unused[i] = r[2 + i];
    t.year = r[6];
    t.month = r[7];
    t.day = r[8];
    t.hour = r[9];
    t.minute = r[10];
    t.second = r[11];
    t.hrAverage = r[12];
    t.hrMax = r[13];
    t.secondsBelow = get16(&r[14]);
    t.secondsIn = get16(&r[16]);
    t.secondsAbove = get16(&r[18]);
    t.energy = get32(&r[20]);
    for (int i = 0; i < 3; ++i) {
        t.activities[i].points = get16(&r[24 + 2 * i]);
        t.activities[i].code = get16(&r[30 + 2 * i]);
    }
    return t;
}

Training trainingFromJson(const nlohmann::json& j)
{
    using namespace json_fields;
    const std::string where = "training";
    requireObject(j, where,
                  {"number", "week", "start", "start_raw", "hr_avg", "hr_max", "time_below", "time_in", "time_above",
                   "energy", "activities", "unused"});
    Training t;
    read(j, "number", t.number, where);
    read(j, "week", t.week, where);
    if (auto it = j.find("start"); it != j.end()) {
        // "YYYY-MM-DD HH:MM:SS" (a 'T' between date and time is fine too); the year must fit
        // the record's 8-bit year - 1900.
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
        char sep = 0;
        // A value that is not a string becomes empty text, from which sscanf converts nothing, so
        // it ends in the same error as a malformed date.
        const std::string text = it->is_string() ? it->get<std::string>() : std::string();
        if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c%2d:%2d:%2d", &y, &mo, &d, &sep, &h, &mi, &s) != 7
            || (sep != ' ' && sep != 'T'))
            throw std::invalid_argument(where + ".start: expected \"YYYY-MM-DD HH:MM:SS\", got " + it->dump());
        if (y < 1900 || y > 2155 || mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 59)
            throw std::invalid_argument(where + ".start: date or time out of range: " + text);
        // The range check makes this fit a byte: 1900 gives 0, 2024 gives 124 and 2155 gives 255.
        t.year = static_cast<std::uint8_t>(y - 1900);
        t.month = static_cast<std::uint8_t>(mo);
        t.day = static_cast<std::uint8_t>(d);
        t.hour = static_cast<std::uint8_t>(h);
        t.minute = static_cast<std::uint8_t>(mi);
        t.second = static_cast<std::uint8_t>(s);
    }
    // Handled after start, so when both keys are present these six bytes win. With neither, all
    // six stay 0, which trainingToJson writes as start_raw because month 0 is not plausible.
    if (auto it = j.find("start_raw"); it != j.end()) {
        // Six bytes exactly as stored, for records a real Oxlet might hold after a fault.
        if (!it->is_array() || it->size() != 6)
            throw std::invalid_argument(where + ".start_raw: expected [year-1900, month, day, hour, minute, second]");
        // This order must match both the JSON array and bytes 6 to 11 of the packed record.
        std::uint8_t* fields[] = {&t.year, &t.month, &t.day, &t.hour, &t.minute, &t.second};
        for (int i = 0; i < 6; ++i)
            *fields[i] = static_cast<std::uint8_t>(integer((*it)[i], where + ".start_raw", 0, 255));
    }
    read(j, "hr_avg", t.hrAverage, where);
    read(j, "hr_max", t.hrMax, where);
    read(j, "time_below", t.secondsBelow, where);
    read(j, "time_in", t.secondsIn, where);
    read(j, "time_above", t.secondsAbove, where);
    read(j, "energy", t.energy, where);
    if (auto it = j.find("activities"); it != j.end()) {
        // The limit keeps i inside the fixed array of three. A shorter or empty list is fine: the
        // remaining slots keep code 0 and points 0.
        if (!it->is_array() || it->size() > 3)
            throw std::invalid_argument(where + ".activities: expected up to three {code, points}");
        for (std::size_t i = 0; i < it->size(); ++i) {
            const auto& a = (*it)[i];
            requireObject(a, where + ".activities", {"code", "points"});
            read(a, "code", t.activities[i].code, where + ".activities");
            read(a, "points", t.activities[i].points, where + ".activities");
        }
    }
    if (auto it = j.find("unused"); it != j.end()) {
        if (!it->is_array() || it->size() != 4)
            throw std::invalid_argument(where + ".unused: expected four bytes");
        for (int i = 0; i < 4; ++i)
            t.unused[i] = static_cast<std::uint8_t>(integer((*it)[i], where + ".unused", 0, 255));
    }
    return t;
}

nlohmann::json trainingToJson(const Training& t)
{
    nlohmann::json j;
    j["number"] = t.number;
    j["week"] = t.week;
    // The year needs no test, since 8 bits can only give 1900 to 2155. These limits must stay no
    // wider than those in trainingFromJson, or a dumped start would be refused on reading.
    const bool plausible =
        t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 && t.minute <= 59 && t.second <= 59;
    if (plausible) {
        char start[64];
        std::snprintf(start, sizeof start, "%04d-%02d-%02d %02d:%02d:%02d", 1900 + t.year, t.month, t.day, t.hour,
                      t.minute, t.second);
        j["start"] = start;
    } else {
        j["start_raw"] = {t.year, t.month, t.day, t.hour, t.minute, t.second};
    }
    j["hr_avg"] = t.hrAverage;
    j["hr_max"] = t.hrMax;
    j["time_below"] = t.secondsBelow;
    j["time_in"] = t.secondsIn;
    j["time_above"] = t.secondsAbove;
    j["energy"] = t.energy;
    nlohmann::json acts = nlohmann::json::array();
    for (const auto& a : t.activities)
        acts.push_back({{"code", a.code}, {"points", a.points}});
    j["activities"] = acts;
    j["unused"] = t.unused;
    return j;
}

// The size is checked before an item is converted: 254 pass, 255 throw. One bad item makes the
// whole call throw, so no partial list is returned.
std::vector<Training> trainingsFromJson(const nlohmann::json& j)
{
    if (!j.is_array())
        throw std::invalid_argument("trainings: expected an array");
    if (j.size() > kMaxTrainings)
        throw std::invalid_argument("trainings: an Oxlet holds at most 254 trainings, got " + std::to_string(j.size()));
    std::vector<Training> out;
    out.reserve(j.size());
    for (const auto& item : j)
        out.push_back(trainingFromJson(item));
    return out;
}

} // namespace tarnwave_sim
