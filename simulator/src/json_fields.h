// Small helpers to read scenario JSON strictly: a value of the wrong type or out of range, or a
// key nobody reads, is an error that names the field, so a typo in a scenario is seen at start.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace tarnwave_sim::json_fields {

inline std::int64_t integer(const nlohmann::json& j, std::string_view where, std::int64_t min, std::int64_t max)
{
    std::int64_t v = 0;
    if (j.is_number_integer()) {
        v = j.get<std::int64_t>();
    } else if (j.is_string()) {
        // Hexadecimal in a string ("0xA55A") reads better for guards and identifiers.
        const auto& s = j.get_ref<const std::string&>();
        try {
            std::size_t used = 0;
            v = std::stoll(s, &used, 0);
            if (used != s.size())
                throw std::invalid_argument(s);
        } catch (const std::exception&) {
            throw std::invalid_argument(std::string(where) + ": not a number: \"" + s + "\"");
        }
    } else {
        throw std::invalid_argument(std::string(where) + ": expected an integer");
    }
    if (v < min || v > max)
        throw std::invalid_argument(std::string(where) + ": " + std::to_string(v) + " is outside " + std::to_string(min)
                                    + ".." + std::to_string(max));
    return v;
}

template <typename T>
void read(const nlohmann::json& obj, const char* key, T& out, std::string_view where,
          std::int64_t min = std::numeric_limits<T>::min(), std::int64_t max = std::numeric_limits<T>::max())
{
    auto it = obj.find(key);
    if (it == obj.end())
        return;
    out = static_cast<T>(integer(*it, std::string(where) + "." + key, min, max));
}

inline void readBool(const nlohmann::json& obj, const char* key, bool& out, std::string_view where)
{
    auto it = obj.find(key);
    if (it == obj.end())
        return;
    if (!it->is_boolean())
        throw std::invalid_argument(std::string(where) + "." + key + ": expected true or false");
    out = it->get<bool>();
}

inline void requireObject(const nlohmann::json& j, std::string_view where,
                          std::initializer_list<std::string_view> known)
{
    if (!j.is_object())
        throw std::invalid_argument(std::string(where) + ": expected an object");
    for (auto it = j.begin(); it != j.end(); ++it) {
        bool ok = false;
        for (auto k : known)
            ok = ok || it.key() == k;
        if (!ok)
            throw std::invalid_argument(std::string(where) + ": unknown key \"" + it.key() + "\"");
    }
}

} // namespace tarnwave_sim::json_fields
