// Stand-in for a receiver of the earlier RX/TX generation on a pseudo-terminal. It speaks the
// framed line protocol (0xD3, code, length, payload, exclusive-or check) with that generation's
// limits (payloads up to 53 bytes both ways), answers every command with a reply of the same
// code, keeps channel profiles and ids, plays downloads out of a memory image in 48-byte chunks
// and answers each radio message with a message event. Tests script it further: frames to send
// before a given reply, silence, raw bytes, unplugging.
#pragma once

#include "legacy_sim/PtyEndpoint.h"

#include <array>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace legacy_sim {

class RxTxReceiver {
public:
    struct Command {
        std::uint8_t code = 0;
        std::vector<std::uint8_t> payload;
    };
    struct Info {
        std::uint8_t profile = 0x21;
        std::uint32_t id = 0x0A0B0C;
        std::uint8_t descriptor = 0x5E;
        std::uint32_t serialNumber = 0x123456;
        std::uint16_t swRev = 0x0107;
        std::uint16_t hwRev = 0x0203;
    };

    explicit RxTxReceiver(std::uint8_t channelCount = 8, std::string linkPath = {});
    ~RxTxReceiver();

    std::string path() const { return pty_.path(); }
    const std::string& linkPath() const { return pty_.linkPath(); }

    void setChannelCount(std::uint8_t count);
    Info& info() { return info_; }
    // false: commands are recorded but never answered.
    void setAnswering(bool answering);
    // Frames sent right before the reply to the given command code.
    void sendBeforeReply(std::uint8_t code, std::vector<Command> frames);
    // Memory read by downloads; byte i of the image is at address i. Without an image a
    // download request is only acknowledged.
    void setDownloadImage(std::vector<std::uint8_t> image);
    // Channel state byte that command 27 reports.
    void setChannelState(std::uint8_t channel, std::uint8_t state);

    // Towards the host.
    void send(std::uint8_t code, const std::vector<std::uint8_t>& payload);
    void sendRaw(const std::vector<std::uint8_t>& bytes);
    static std::vector<std::uint8_t> encode(std::uint8_t code, const std::vector<std::uint8_t>& payload);

    // What the host sent.
    std::vector<Command> commands() const;
    // Waits until a command with the code has arrived (counting from the start).
    bool awaitCommand(std::uint8_t code, std::chrono::milliseconds timeout, Command* out = nullptr);
    std::size_t rejectedFrames() const;

    void unplug() { pty_.unplug(); }
    void plug() { pty_.plug(); }

private:
    void hostBytes(const std::uint8_t* bytes, std::size_t count);
    void handle(const Command& command);
    void reply(const Command& command);
    void playDownload(const Command& command);

    mutable std::mutex mutex_;
    std::condition_variable commandArrived_;
    std::vector<Command> commands_;
    std::size_t rejected_ = 0;

    // host-to-receiver parser state
    enum class State { Idle, Code, Length, Payload, Check } state_ = State::Idle;
    Command partial_;
    std::uint8_t length_ = 0;
    std::uint8_t check_ = 0;

    std::uint8_t channelCount_;
    Info info_;
    bool answering_ = true;
    std::map<std::uint8_t, std::vector<Command>> beforeReply_;
    std::vector<std::uint8_t> image_;
    std::array<std::uint8_t, 256> profiles_{};
    std::array<std::uint32_t, 256> ids_{};
    std::array<std::uint8_t, 256> states_{};

    PtyEndpoint pty_; // last: its reader thread calls back into the fields above
};

} // namespace legacy_sim
