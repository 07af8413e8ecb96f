// Stand-in for the heart-rate receiver on a pseudo-terminal. It speaks the 4-byte line protocol
// (code, p1, p2, check = complement of code ^ p1 ^ p2; the all-zero frame resynchronises),
// answers the command set of the receiver, keeps channel ids, sub-ids and started channels, and
// plays belts: heart-rate events (code 0x80 | channel) and beat events (code 0xFF) for the
// channel of the last heart-rate event. Scripting: hardware revision below or from 0x200, no
// beat data, error frames for the next commands ("send again" included), silence, unplug and
// replug behind a stable link path (the bridge test backend's device).
#pragma once

#include "legacy_sim/PtyEndpoint.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace legacy_sim {

class HeartRateReceiver {
public:
    struct Frame {
        std::uint8_t code = 0, p1 = 0, p2 = 0;
        bool operator==(const Frame&) const = default;
    };
    struct Settings {
        std::uint8_t channelCount = 8;
        std::uint16_t hardwareRevision = 0x200;
        std::uint16_t softwareRevision = 0x0105;
        std::uint32_t serialNumber = 0x00C0FFEE;
        bool beatData = true;
    };
    // Error codes of the receiver's error frames (code 1).
    static constexpr std::uint8_t kSendAgain = 1, kNoSuchChannel = 8, kUnknownCommand = 16;

    HeartRateReceiver();
    explicit HeartRateReceiver(Settings settings, std::string linkPath = {});
    ~HeartRateReceiver();

    std::string path() const { return pty_.path(); }
    const std::string& linkPath() const { return pty_.linkPath(); }

    // Scripting.
    void setSilent(bool silent);
    // The next n commands are answered with an error frame of this code instead.
    void answerWithError(unsigned n, std::uint8_t errorCode);
    // Raw bytes to send before the reply to the next command.
    void sendBeforeNextReply(std::vector<std::uint8_t> bytes);

    // Belts.
    void heartRate(std::uint8_t channel, std::uint8_t bpm, std::uint8_t status = 0);
    void beat(std::uint16_t value); // bits 0-9 interval in 1/1024 s, bit 15 after missed beats
    void sendRaw(const std::vector<std::uint8_t>& bytes);
    static std::vector<std::uint8_t> encode(const Frame& f);

    // What the host did.
    std::vector<Frame> commands() const;
    std::vector<std::vector<std::uint8_t>> rawCommands() const; // each frame's 4 bytes
    bool awaitCommands(std::size_t count, std::chrono::milliseconds timeout);
    std::uint32_t channelId(std::uint8_t channel) const;
    bool channelStarted(std::uint8_t channel) const;
    std::uint16_t powerDownDelay() const;
    unsigned zeroFrames() const;
    // Waits until the receiver's state satisfies pred (checked after every command).
    template <typename Pred>
    bool awaitState(Pred pred, std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return pred(*this); });
    }
    // For predicates of awaitState (the lock is held there).
    std::uint32_t channelIdLocked(std::uint8_t c) const { return ids_[c & 0x7F]; }
    bool channelStartedLocked(std::uint8_t c) const { return started_[c & 0x7F]; }
    std::uint16_t powerDownDelayLocked() const { return powerDownDelay_; }

    // Unplugging closes the line and removes the link path; plugging back makes a new line
    // there and forgets the host's set-up, as a receiver that lost power does.
    void unplug();
    void plug();

private:
    void hostBytes(const std::uint8_t* bytes, std::size_t count);
    void handle(const Frame& f);
    Frame answer(const Frame& f);
    void send(const Frame& f);

    mutable std::mutex mutex_;
    std::condition_variable changed_;
    Settings settings_;
    std::vector<std::uint8_t> window_;
    std::vector<Frame> commands_;
    std::vector<std::vector<std::uint8_t>> raw_;
    bool silent_ = false;
    unsigned errorsLeft_ = 0;
    std::uint8_t errorCode_ = 0;
    std::vector<std::uint8_t> beforeReply_;
    std::array<std::uint32_t, 128> ids_{};
    std::array<std::uint8_t, 128> subIds_{};
    std::array<bool, 128> started_{};
    std::uint16_t powerDownDelay_ = 0;
    std::uint8_t testMode_ = 0;
    unsigned zeroFrames_ = 0;

    PtyEndpoint pty_; // last: its reader thread calls back into the fields above
};

} // namespace legacy_sim
