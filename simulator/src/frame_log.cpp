/*
 * Keeps the most recent serial frames of both directions and renders them as compact text or JSON.
 * add() stamps a frame with milliseconds since the log's origin, stores it and then tells the
 * observer. hex() and json() walk the same deque, oldest first, and share one direction filter and
 * toHex().
 */
#include "frame_log.h"

#include <nlohmann/json.hpp>

namespace tarnwave_sim {

std::string toHex(const std::vector<std::uint8_t>& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (auto b : bytes) {
        // High nibble first, so the byte 0x0A becomes "0A" and the width stays two digits per
        // byte.
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    return out;
}

void FrameLog::add(TimePoint at, Direction direction, std::vector<std::uint8_t> bytes, std::string note)
{
    if (frames_.size() >= capacity_)
        frames_.pop_front();
    frames_.push_back(LoggedFrame{msSinceStart(at), direction, std::move(bytes), std::move(note)});
    ++added_;
    // Runs after the push and the count, so the first frame is reported as number 1. The reference
    // points into the deque and ends when that frame is evicted or cleared.
    if (observer_)
        observer_(frames_.back(), added_);
}

namespace {
// A word other than these three matches no frame, which gives an empty dump rather than an error.
bool selected(const LoggedFrame& f, const std::string& which)
{
    return which == "all" || (which == "in" && f.direction == Direction::FromHost)
           || (which == "out" && f.direction == Direction::ToHost);
}
} // namespace

std::string FrameLog::hex(const std::string& which) const
{
    // "<" marks host-to-receiver, ">" receiver-to-host; a note follows after a slash.
    std::string out;
    for (const auto& f : frames_) {
        if (!selected(f, which))
            continue;
        if (!out.empty())
            out.push_back(' ');
        out += f.direction == Direction::FromHost ? "<" : ">";
        out += toHex(f.bytes);
        if (!f.note.empty()) {
            out.push_back('/');
            // A space separates frames in the dump, so the note "bad check" is written as
            // bad-check.
            for (char c : f.note)
                out.push_back(c == ' ' ? '-' : c);
        }
    }
    return out;
}

nlohmann::json FrameLog::json(const std::string& which) const
{
    nlohmann::json list = nlohmann::json::array();
    for (const auto& f : frames_) {
        if (!selected(f, which))
            continue;
        nlohmann::json e;
        e["t_ms"] = f.atMs;
        e["dir"] = f.direction == Direction::FromHost ? "in" : "out";
        e["hex"] = toHex(f.bytes);
        // Shorter frames have no such bytes to index. The length is the byte as it was sent and
        // need not agree with the size of the frame.
        if (f.bytes.size() >= 3) {
            e["code"] = f.bytes[1];
            e["length"] = f.bytes[2];
        }
        if (!f.note.empty())
            e["note"] = f.note;
        list.push_back(std::move(e));
    }
    return list;
}

} // namespace tarnwave_sim
