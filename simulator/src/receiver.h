// The Tarnwave receiver: takes command frames from the host, keeps its channel table, and
// plays the radio link to the Oxlets of the scenario (search, link, data packets, messages,
// block writes and downloads), reporting back with replies and events. A searching channel
// links the first Oxlet, in scenario order, that is in range and not linked elsewhere.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "frame_log.h"
#include "frame_output.h"
#include "oxlet.h"
#include "scenario.h"
#include "scheduler.h"
#include "wire_frame.h"

namespace tarnwave_sim {

// Receiver state of a channel, as command 27 reports it.
enum class ChannelState : std::uint8_t { Idle = 1, Linked = 2, Searching = 3 };

// Status event (code 67) reasons, payload byte 1.
enum StatusReason : std::uint8_t {
    kStatusSearchTimedOut = 1,
    kStatusLinked = 2,
    kStatusLinkLost = 3,
};

// Error reply (code 64): {command code, one of these}.
enum ErrorNumber : std::uint8_t {
    kErrorUnknownCommand = 1,
    kErrorBadPayload = 2,
    kErrorBadChannel = 3,
    kErrorInjected = 4,
    kErrorRefused = 5,
};

constexpr std::uint8_t kReplyError = 64;
constexpr std::uint8_t kStartupNotice = 96;
constexpr std::uint8_t kEventData = 65;
constexpr std::uint8_t kEventFound = 66;
constexpr std::uint8_t kEventStatus = 67;
constexpr std::uint8_t kEventMessage = 68;
constexpr std::uint8_t kEventDownload = 69;
constexpr std::size_t kDownloadChunk = 48;

// Chunk faults for the next download: indices count the chunks of that download from 0.
struct ChunkFaults {
    std::vector<unsigned> skip, repeat, reorder;
    int loseLinkAfter = -1; // chunks sent before the link drops; -1 none
    bool any() const { return !skip.empty() || !repeat.empty() || !reorder.empty() || loseLinkAfter >= 0; }
};

class Receiver {
public:
    Receiver(Scheduler& scheduler, const Scenario& scenario, TimePoint origin);
    ~Receiver();
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;

    // Notable host mistakes (rejected frames, refused commands) are told here, one line each.
    void setLogSink(std::function<void(const std::string&)> sink) { logSink_ = std::move(sink); }

    // Port side.
    void setPortWriter(FrameOutput::PortWriter writer) { output_.setPortWriter(std::move(writer)); }
    void hostBytes(std::span<const std::uint8_t> bytes);
    void hostOpened();
    void hostClosed();
    void hostFlushedInput(); // the host threw away what it had not read yet
    bool hostOpen() const { return hostOpen_; }

    // Control side.
    Oxlet& oxlet() { return oxlets_.front(); }
    // The Oxlet with this serial number (24 bits), or null.
    Oxlet* oxletBySerial(std::uint32_t serial);
    FrameOutput& output() { return output_; }
    FrameLog& log() { return log_; }
    Pacing& pacing() { return pacing_; }
    void setOxletInRange(bool inRange) { setOxletInRange(oxlet(), inRange); }
    void setOxletInRange(Oxlet& oxlet, bool inRange);
    void replaceTrainings(std::vector<Training> trainings) { oxlet().setTrainings(std::move(trainings)); }
    void errorNextCommands(unsigned n) { errorCommands_ = n; }
    void failNextMessages(unsigned n) { failMessages_ = n; }
    // The Oxlet leaves radio range once it has taken n more block writes (-1: never).
    void leaveRangeAfterBlocks(int n) { leaveRangeAfterBlocks_ = n; }
    ChunkFaults& chunkFaults() { return chunkFaults_; }
    void sendStartupNotice();
    void inject(std::uint8_t code, std::span<const std::uint8_t> payload);
    void injectRaw(std::vector<std::uint8_t> bytes) { output_.sendRaw(std::move(bytes)); }

    bool linked() const;
    bool downloadRunning() const { return download_ != nullptr; }
    unsigned downloadsCompleted() const { return downloadsCompleted_; }
    bool bootLoaderRequested() const { return bootLoaderRequested_; }
    nlohmann::json statusJson() const;

private:
    struct Channel {
        std::uint8_t profile = 0;
        std::uint32_t id = 0;       // as set by the host; 0 finds any device
        std::uint32_t linkedId = 0; // the device on the link
        ChannelState state = ChannelState::Idle;
        bool oxletEndedLink = false; // the Oxlet said goodbye during this search
        unsigned missedPackets = 0;
        unsigned epoch = 0; // moves on every start, stop, clear and reset by the host
        std::uint8_t packetSequence = 0;
        TimerId searchTimer = 0, linkTimer = 0, packetTimer = 0;
    };
    struct Download;

    void command(const Frame& frame);
    void reply(std::uint8_t code, std::span<const std::uint8_t> payload = {});
    void errorReply(std::uint8_t code, ErrorNumber error);
    void event(std::uint8_t code, std::span<const std::uint8_t> payload);
    bool channelArgument(const Frame& f, bool allowAll, std::uint8_t& channel);

    void commandRxMode(const Frame& f);
    void commandMessage(const Frame& f);
    void commandBlockWrite(const Frame& f);
    void commandDownload(const Frame& f);

    // Radio.
    void startChannel(std::uint8_t ch);
    void stopChannel(std::uint8_t ch);
    void clearChannel(std::uint8_t ch);
    void tryLink(std::uint8_t ch);
    void establishLink(std::uint8_t ch);
    void packetTick(std::uint8_t ch);
    void loseLink(std::uint8_t ch);
    void searchTimedOut(std::uint8_t ch);
    void cancelTimers(Channel& c);
    int oxletChannel() const { return channelOf(oxlets_.front()); } // the first Oxlet's channel, or -1
    int channelOf(const Oxlet& oxlet) const;                        // the channel it is linked on, or -1
    Oxlet* linkedOxlet(std::uint8_t ch);                            // the Oxlet on the channel's link
    Oxlet* linkCandidate(std::uint8_t ch);                          // the Oxlet a search would link
    void sendChunkStep();
    void endDownload(bool ok);
    void abortDownload(std::uint8_t ch, bool report);

    void logLine(const std::string& text) const
    {
        if (logSink_)
            logSink_(text);
    }

    Scheduler& scheduler_;
    std::function<void(const std::string&)> logSink_;
    ReceiverSettings settings_;
    Pacing pacing_;
    FrameLog log_;
    FrameOutput output_;
    std::vector<Oxlet> oxlets_; // the scenario's Oxlet first
    CommandFrameParser parser_;
    std::vector<Channel> channels_;

    bool hostOpen_ = false;
    bool hostSpokeSinceOpen_ = false;
    TimerId noticeTimer_ = 0;

    std::uint8_t searchTimeout_;
    std::uint8_t linkFailureLimit_;
    std::array<std::uint8_t, 5> configValues_{}; // commands 9 to 13 as last set
    std::vector<std::uint8_t> txMode_;
    bool txRunning_ = false;
    std::uint16_t memoryAddress_ = 0;
    std::vector<std::uint8_t> serviceMemory_;
    std::array<std::uint8_t, 256> configMemory_{};
    bool bootLoaderRequested_ = false;

    unsigned errorCommands_ = 0;
    unsigned failMessages_ = 0;
    int leaveRangeAfterBlocks_ = -1;
    ChunkFaults chunkFaults_;
    std::unique_ptr<Download> download_;
    unsigned downloadsCompleted_ = 0;
};

} // namespace tarnwave_sim
