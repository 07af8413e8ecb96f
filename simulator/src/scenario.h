// What a simulator run plays: the receiver, the Oxlet, the pacing of line and radio, and the
// faults that are armed from the start. Read from a JSON file; every field has a default so
// that "{}" is a valid scenario (a receiver with the demo Oxlet's identity and no trainings).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "training_record.h"

namespace tarnwave_sim {

struct ReceiverSettings {
    std::uint8_t channels = 8;
    std::uint8_t profile = 0xBE;      // receiver profile; also every channel's profile at power-on
    std::uint32_t radioId = 0x5A0B17; // 24 bits
    std::uint8_t descriptor = 0x01;
    std::uint32_t serialNumber = 0x0F4240; // 24 bits
    std::uint16_t softwareRevision = 0x0212;
    std::uint16_t hardwareRevision = 0x0103;
    bool startupNotice = true; // send code 96 when the host opens the port
    unsigned startupNoticeDelayMs = 20;
    std::uint8_t searchTimeout = 30;   // seconds; 0 and 255 mean "search until stopped"
    std::uint8_t linkFailureLimit = 4; // missed packets before the link counts as lost
    std::array<std::uint8_t, 3> bootLoaderGuard{0x42, 0x53, 0x4C};
};

struct PersonalInfo {
    std::uint32_t onlineId = 0;
    std::uint32_t memberId = 0;
    std::uint8_t birthYear = 0, birthMonth = 0, birthDay = 0; // year - 1900
    std::uint8_t gender = 0, weight = 0, height = 0;
    std::uint16_t factor = 0;
    std::uint8_t iantHr = 0, fitness = 0;
    std::uint8_t startYear = 0, startMonth = 0, startDay = 0;
    std::uint8_t testYear = 0, testMonth = 0, testDay = 0;
    std::uint32_t reserved = 0;
    std::uint32_t beltId = 0;
};

struct ActivityEntry {
    std::uint16_t code = 0;
    std::uint16_t factor = 0; // new layout only
    std::uint16_t points = 0; // tenths of a point per period
    std::uint16_t period = 0; // seconds
    std::array<std::uint8_t, 4> lower{}, upper{};
};

enum class IdentityMode { Auto, Member, Online };

struct OxletSettings {
    bool present = true; // false: no Oxlet at all in this scenario
    bool inRange = true;
    std::uint32_t serialNumber = 7300451;
    IdentityMode identity = IdentityMode::Auto;
    std::uint8_t hardwareMajor = 3, hardwareMinor = 1;
    std::uint8_t softwareMajor = 2, softwareMinor = 9;
    std::uint8_t radioProfile = 0xBE; // links only on a channel with this profile
    std::uint8_t receptionLevel = 180;
    std::uint16_t eraseGuard = 0xA55A;
    PersonalInfo personal;
    std::array<std::array<std::uint8_t, 4>, 12> targets{};
    std::array<ActivityEntry, 3> activities{};
    std::vector<Training> trainings;
};

struct Pacing {
    bool lineTiming = true; // hold each frame back by its time on a 115200-baud line
    unsigned baud = 115200;
    unsigned linkDelayMs = 300;      // from channel start (Oxlet in range) to the link
    unsigned packetIntervalMs = 500; // slower than the station drains its data queue (about 3 a second)
    unsigned replyLatencyMs = 20;    // radio round trip of a message
    unsigned chunkIntervalMs = 5;    // between download chunks
    bool downloadFullLength = false; // serve every requested byte, not only the stored records
};

// Faults armed at start; the control socket arms the same ones while running.
struct FaultSettings {
    unsigned dropFrames = 0;
    unsigned corruptFrames = 0;
    unsigned replyDelayMs = 0;
    unsigned errorCommands = 0;
    unsigned failMessages = 0;
    int loseLinkAfterChunks = -1;
    std::vector<unsigned> skipChunks, repeatChunks, reorderChunks;
};

struct Scenario {
    std::string name;
    ReceiverSettings receiver;
    OxletSettings oxlet;
    std::vector<OxletSettings> moreOxlets; // other Oxlets on the radio (other members' watches)
    Pacing pacing;
    FaultSettings faults;
};

// Throws std::invalid_argument naming the field at fault.
Scenario scenarioFromJsonText(const std::string& text);
Scenario scenarioFromFile(const std::string& path);

} // namespace tarnwave_sim
