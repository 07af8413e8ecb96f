/*
 * Simulates the receiver behind the serial line: host bytes go through the parser, each complete
 * frame becomes a command, and the command is answered with a reply, at times followed by events.
 * Each channel moves between idle, searching and linked, driven by host commands, scheduler timers
 * and Oxlets coming into or leaving range. Work that finishes later runs in scheduler callbacks,
 * which check the channel's state or epoch before acting, because the host may have stopped or
 * restarted the channel meanwhile. A single download may run at a time across all channels, and it
 * depends on its channel staying linked. Faults from the scenario are counted down or consumed
 * along these same paths.
 */
#include "receiver.h"

#include <algorithm>
#include <cstdio>

#include <nlohmann/json.hpp>

namespace tarnwave_sim {

namespace {
// Stands for every channel in a command's channel byte, but only where channelArgument() is called
// with allowAll; elsewhere 255 is checked like an ordinary channel number.
constexpr std::uint8_t kAllChannels = 255;
std::chrono::milliseconds ms(unsigned v)
{
    return std::chrono::milliseconds(v);
}
} // namespace

// State of the one running download, owned by download_. While it exists, its timer drives
// sendChunkStep(); destroying it without cancelling that timer would leave a callback that
// dereferences an empty pointer. next is a position in plan, not a chunk index, and a negative
// loseLinkAfter means the link is not cut on purpose.
struct Receiver::Download {
    std::uint8_t channel = 0;
    unsigned epoch = 0;
    std::uint32_t start = 0;
    std::vector<std::uint8_t> bytes;
    std::vector<unsigned> plan; // chunk indices in the order they go out
    std::size_t next = 0;
    unsigned sent = 0;
    int loseLinkAfter = -1;
    TimerId timer = 0;
};

// Rejected frames reach the log through the second parser callback and get no reply. Service
// memory has 65536 bytes, so every 16-bit address falls inside it.
Receiver::Receiver(Scheduler& scheduler, const Scenario& scenario, TimePoint origin)
    : scheduler_(scheduler), settings_(scenario.receiver), pacing_(scenario.pacing), log_(origin),
      output_(scheduler, log_, scenario.pacing),
      parser_([this](const Frame& f) { command(f); },
              [this](RejectReason why, std::span<const std::uint8_t> raw) {
                  const char* note = why == RejectReason::BadCheck ? "bad check" : "too long";
                  std::vector<std::uint8_t> bytes(raw.begin(), raw.end());
                  logLine(std::string("ignored a host frame (") + note + "): " + toHex(bytes));
                  log_.add(scheduler_.now(), Direction::FromHost, std::move(bytes), note);
              }),
      channels_(scenario.receiver.channels), searchTimeout_(scenario.receiver.searchTimeout),
      linkFailureLimit_(scenario.receiver.linkFailureLimit), serviceMemory_(65536, 0xFF)
{
    for (auto& c : channels_)
        c.profile = settings_.profile;
    // The first Oxlet comes from the scenario's main entry, so oxlets_ has a front element, which
    // statusJson() relies on; the others follow in scenario order, which is also the order
    // linkCandidate() searches.
    oxlets_.emplace_back(scenario.oxlet);
    for (const OxletSettings& more : scenario.moreOxlets)
        oxlets_.emplace_back(more);
    const FaultSettings& f = scenario.faults;
    output_.dropFault().remaining = f.dropFrames;
    output_.corruptFault().remaining = f.corruptFrames;
    output_.setReplyDelay(ms(f.replyDelayMs));
    errorCommands_ = f.errorCommands;
    failMessages_ = f.failMessages;
    chunkFaults_.skip = f.skipChunks;
    chunkFaults_.repeat = f.repeatChunks;
    chunkFaults_.reorder = f.reorderChunks;
    chunkFaults_.loseLinkAfter = f.loseLinkAfterChunks;
}

Receiver::~Receiver() = default;

// ---------------------------------------------------------------- port side

void Receiver::hostBytes(std::span<const std::uint8_t> bytes)
{
    // An empty read does not count as the host speaking. Once real bytes have come in,
    // hostFlushedInput() no longer repeats the start-up notice.
    if (!bytes.empty())
        hostSpokeSinceOpen_ = true;
    parser_.feed(bytes);
}

// Starts a fresh session on the line: a half-received frame from an earlier host must not be
// joined to the new host's first bytes. Channels and links carry on as they were.
void Receiver::hostOpened()
{
    hostOpen_ = true;
    hostSpokeSinceOpen_ = false;
    parser_.reset();
    output_.resetLine();
    if (settings_.startupNotice) {
        // Two opens in quick succession would otherwise leave two timers running and send the
        // notice twice. The id may be 0 here, meaning no timer is pending.
        scheduler_.cancel(noticeTimer_);
        // A short pause lets the host finish setting up its port before the notice arrives.
        noticeTimer_ = scheduler_.after(ms(settings_.startupNoticeDelayMs), [this] {
            noticeTimer_ = 0;
            sendStartupNotice();
        });
    }
}

// Drops a notice that is still waiting, so it is not sent to a closed port. Links and a running
// download are not touched and go on without a host.
void Receiver::hostClosed()
{
    hostOpen_ = false;
    scheduler_.cancel(noticeTimer_);
    noticeTimer_ = 0;
    parser_.reset();
}

void Receiver::hostFlushedInput()
{
    // A host that purges its input while opening would lose a notice sent a moment earlier; a
    // real receiver sends it only once the host is ready, so send it (again) now.
    if (settings_.startupNotice && hostOpen_ && !hostSpokeSinceOpen_) {
        // If the first notice is still waiting for its delay, cancelling it means the host gets
        // one notice after the purge rather than two.
        scheduler_.cancel(noticeTimer_);
        noticeTimer_ = 0;
        sendStartupNotice();
    }
}

void Receiver::sendStartupNotice()
{
    const std::uint8_t payload[] = {settings_.channels};
    output_.send(FrameKind::Notice, kStartupNotice, payload);
}

void Receiver::inject(std::uint8_t code, std::span<const std::uint8_t> payload)
{
    output_.send(FrameKind::Injected, code, payload);
}

// ---------------------------------------------------------------- commands

void Receiver::reply(std::uint8_t code, std::span<const std::uint8_t> payload)
{
    output_.send(FrameKind::Reply, code, payload);
}

// Answers with the general error reply, which carries the failed command's code and the error
// number. The log text is picked by the numeric value of error, so the table must keep the order
// of ErrorNumber and grow with it.
void Receiver::errorReply(std::uint8_t code, ErrorNumber error)
{
    static const char* const reasons[] = {
        "", "unknown command", "bad payload", "no such channel", "injected error", "refused"};
    logLine("error reply to command " + std::to_string(code) + ": " + reasons[error]);
    const std::uint8_t payload[] = {code, error};
    output_.send(FrameKind::Reply, kReplyError, payload);
}

void Receiver::event(std::uint8_t code, std::span<const std::uint8_t> payload)
{
    output_.send(FrameKind::Event, code, payload);
}

// Checks the channel byte at the front of the payload and sends the error reply itself, so a
// caller that gets false must return without replying again. With 8 channels, 7 passes, 8 is
// refused, and 255 passes only if allowAll is set.
bool Receiver::channelArgument(const Frame& f, bool allowAll, std::uint8_t& channel)
{
    if (f.payload.empty()) {
        errorReply(f.code, kErrorBadPayload);
        return false;
    }
    channel = f.payload[0];
    if ((allowAll && channel == kAllChannels) || channel < channels_.size())
        return true;
    errorReply(f.code, kErrorBadChannel);
    return false;
}

void Receiver::command(const Frame& f)
{
    // Logged before anything is decided, so frames answered with an injected error or an
    // unknown-command error appear in the log too.
    log_.add(scheduler_.now(), Direction::FromHost, encodeFrame(f.code, f.payload));
    // An injected error uses up one count for whatever command arrives, and that command has no
    // other effect.
    if (errorCommands_ > 0) {
        --errorCommands_;
        errorReply(f.code, kErrorInjected);
        return;
    }
    const auto& p = f.payload;
    // Sets a minimum length only; longer payloads are accepted. Like channelArgument() it sends
    // the error reply itself, and joining the two with || stops at the first failure, so the host
    // gets one error and not two.
    const auto need = [&](std::size_t n) {
        if (p.size() >= n)
            return true;
        errorReply(f.code, kErrorBadPayload);
        return false;
    };
    std::uint8_t ch = 0;
    switch (f.code) {
    case 1: { // initialise hardware: tell the channel count
        const std::uint8_t payload[] = {settings_.channels};
        reply(1, payload);
        return;
    }
    case 2:
        commandRxMode(f);
        return;
    case 3:
        if (!need(4))
            return;
        txMode_ = p;
        reply(3);
        return;
    case 4: {
        const auto& s = settings_;
        // Multi-byte values go out high byte first, and the radio id and serial number are cut to
        // 24 bits: a serial number of 0x012345 is sent as 01 23 45.
        const std::uint8_t info[13] = {
            s.channels,
            s.profile,
            static_cast<std::uint8_t>(s.radioId >> 16),
            static_cast<std::uint8_t>(s.radioId >> 8),
            static_cast<std::uint8_t>(s.radioId),
            s.descriptor,
            static_cast<std::uint8_t>(s.serialNumber >> 16),
            static_cast<std::uint8_t>(s.serialNumber >> 8),
            static_cast<std::uint8_t>(s.serialNumber),
            static_cast<std::uint8_t>(s.softwareRevision >> 8),
            static_cast<std::uint8_t>(s.softwareRevision),
            static_cast<std::uint8_t>(s.hardwareRevision >> 8),
            static_cast<std::uint8_t>(s.hardwareRevision),
        };
        reply(4, info);
        return;
    }
    case 6:
        // The boot loader is entered only with the right three guard bytes, so that a stray
        // frame cannot take the receiver off the air.
        if (p.size() != 3 || !std::equal(p.begin(), p.end(), settings_.bootLoaderGuard.begin())) {
            errorReply(6, kErrorRefused);
            return;
        }
        // The request is only recorded, for statusJson() to show; the receiver goes on answering
        // commands as before.
        bootLoaderRequested_ = true;
        reply(6);
        return;
    case 9:
    case 10:
    case 11:
    case 12:
    case 13:
        if (!need(1))
            return;
        // Codes 9 to 13 map to slots 0 to 4, and the raw byte is kept there even when a working
        // value below is derived from it.
        configValues_[f.code - 9] = p[0];
        // A limit of 0 is raised to 1, since a link can end on the first missed packet at the
        // earliest.
        if (f.code == 10)
            linkFailureLimit_ = std::max<std::uint8_t>(p[0], 1);
        // Read when a channel is started, so a search already running keeps the timeout it began
        // with.
        if (f.code == 11)
            searchTimeout_ = p[0];
        reply(f.code);
        return;
    case 14:
        if (!need(3))
            return;
        // The address is in the second and third bytes, high byte first: 12 34 gives 0x1234.
        // Commands 15 and 16 start from it and move it on by the number of bytes they handle.
        memoryAddress_ = static_cast<std::uint16_t>((p[1] << 8) | p[2]);
        reply(14);
        return;
    case 15: {
        // The address is at most 65535 and the memory holds 65536 bytes, so room is at least 1 and
        // the subtraction cannot wrap.
        const std::size_t room = serviceMemory_.size() - memoryAddress_;
        if (p.size() > room) {
            errorReply(15, kErrorRefused);
            return;
        }
        std::copy(p.begin(), p.end(), serviceMemory_.begin() + memoryAddress_);
        // A write that ends exactly at the top wraps the address: 16 bytes at 0xFFF0 fill the last
        // 16 places and leave the address at 0.
        memoryAddress_ = static_cast<std::uint16_t>(memoryAddress_ + p.size());
        reply(15);
        return;
    }
    case 16: {
        if (!need(1))
            return;
        const std::size_t count = p[0];
        // The count must fit both one reply and the memory left above the address. A refused read
        // leaves the address where it was, and a count of 0 gives an empty reply.
        if (count > kMaxReplyPayload || count > serviceMemory_.size() - memoryAddress_) {
            errorReply(16, kErrorRefused);
            return;
        }
        std::vector<std::uint8_t> data(serviceMemory_.begin() + memoryAddress_,
                                       serviceMemory_.begin() + memoryAddress_ + static_cast<std::ptrdiff_t>(count));
        memoryAddress_ = static_cast<std::uint16_t>(memoryAddress_ + count);
        reply(16, data);
        return;
    }
    case 17: { // configuration memory write: address, 0, data
        if (!need(2))
            return;
        const std::size_t address = p[0];
        // The first two bytes are the header, so a payload of exactly two bytes writes nothing and
        // is still acknowledged.
        const std::size_t n = p.size() - 2;
        if (address + n > configMemory_.size()) {
            errorReply(17, kErrorRefused);
            return;
        }
        std::copy(p.begin() + 2, p.end(), configMemory_.begin() + static_cast<std::ptrdiff_t>(address));
        reply(17);
        return;
    }
    case 18: { // configuration memory read: address, count (further bytes are ignored)
        if (!need(2))
            return;
        const std::size_t address = p[0];
        const std::size_t count = p[1];
        // The sum is formed in std::size_t, so a high address plus a large count cannot wrap round
        // to a small number and pass the check.
        if (count > kMaxReplyPayload || address + count > configMemory_.size()) {
            errorReply(18, kErrorRefused);
            return;
        }
        reply(18, std::span(configMemory_).subspan(address, count));
        return;
    }
    case 20: // reset channel: stopped, power-on profile, any device
        if (!channelArgument(f, true, ch))
            return;
        for (std::size_t i = 0; i < channels_.size(); ++i) {
            if (ch == kAllChannels || i == ch) {
                stopChannel(static_cast<std::uint8_t>(i));
                channels_[i].profile = settings_.profile;
                // An id of 0 matches any Oxlet in linkCandidate().
                channels_[i].id = 0;
            }
        }
        reply(20);
        return;
    case 21:
        if (!channelArgument(f, false, ch) || !need(2))
            return;
        // Used when a link is next set up; an existing link is kept even if its Oxlet works with
        // another profile.
        channels_[ch].profile = p[1];
        reply(21);
        return;
    case 22: {
        if (!channelArgument(f, false, ch))
            return;
        const std::uint8_t payload[] = {channels_[ch].profile};
        reply(22, payload);
        return;
    }
    case 23:
        if (!channelArgument(f, false, ch) || !need(4))
            return;
        channels_[ch].id = (static_cast<std::uint32_t>(p[1]) << 16) | (p[2] << 8) | p[3];
        reply(23);
        return;
    case 24: {
        if (!channelArgument(f, false, ch))
            return;
        // While linked the channel reports the device it found, which is how the host learns
        // the Oxlet's serial number.
        const Channel& c = channels_[ch];
        const std::uint32_t id = c.state == ChannelState::Linked ? c.linkedId : c.id;
        const std::uint8_t payload[] = {static_cast<std::uint8_t>(id >> 16), static_cast<std::uint8_t>(id >> 8),
                                        static_cast<std::uint8_t>(id)};
        reply(24, payload);
        return;
    }
    case 25:
    case 26:
    case 31:
        if (!channelArgument(f, true, ch))
            return;
        // The acknowledgement is handed over before any channel changes, so it comes ahead of the
        // events that starting a channel leads to.
        reply(f.code);
        for (std::size_t i = 0; i < channels_.size(); ++i) {
            if (ch != kAllChannels && i != ch)
                continue;
            const auto n = static_cast<std::uint8_t>(i);
            if (f.code == 25)
                startChannel(n);
            else if (f.code == 26)
                stopChannel(n);
            else
                clearChannel(n);
        }
        return;
    case 27: {
        if (!channelArgument(f, false, ch))
            return;
        // The numeric values of ChannelState go to the host as they are, here and in the status
        // events, so renumbering the enum changes the protocol.
        const std::uint8_t payload[] = {static_cast<std::uint8_t>(channels_[ch].state)};
        reply(27, payload);
        return;
    }
    case 28:
        commandMessage(f);
        return;
    case 29:
        commandBlockWrite(f);
        return;
    case 30:
        commandDownload(f);
        return;
    case 33:
        txRunning_ = true;
        reply(33);
        return;
    case 34:
        txRunning_ = false;
        reply(34);
        return;
    case 35:
        if (p.size() != 5) {
            errorReply(35, kErrorBadPayload);
            return;
        }
        reply(35);
        return;
    case 36: {
        // Standby information is acknowledged with the general reply, since reply codes stop
        // at 35.
        if (!need(1))
            return;
        // Error number 0 marks this as an acknowledgement. It does not go through errorReply(),
        // which would log it as an error.
        const std::uint8_t payload[] = {36, 0};
        reply(kReplyError, payload);
        return;
    }
    default:
        errorReply(f.code, kErrorUnknownCommand);
        return;
    }
}

void Receiver::commandRxMode(const Frame& f)
{
    // {total, then {count, profile} per entry}: the entries hand out channels from 0 upwards.
    const auto& p = f.payload;
    // A valid payload has an odd length: the total plus two bytes per entry. For example {4, 1, 7,
    // 3, 9} gives channel 0 profile 7 and channels 1 to 3 profile 9.
    if (p.empty() || p.size() % 2 == 0) {
        errorReply(2, kErrorBadPayload);
        return;
    }
    const unsigned total = p[0];
    unsigned sum = 0;
    for (std::size_t i = 1; i + 1 < p.size(); i += 2)
        sum += p[i];
    // Together the two checks give sum <= total <= channel count, which keeps next inside
    // channels_ in the loop below. They run before the first profile is written, so a refused
    // command changes nothing; channels beyond the sum keep their profile.
    if (total > channels_.size() || sum > total) {
        errorReply(2, kErrorRefused);
        return;
    }
    std::size_t next = 0;
    for (std::size_t i = 1; i + 1 < p.size(); i += 2)
        for (unsigned k = 0; k < p[i]; ++k)
            channels_[next++].profile = p[i + 1];
    reply(2);
}

// ---------------------------------------------------------------- radio link

bool Receiver::linked() const
{
    for (const Channel& c : channels_)
        if (c.state == ChannelState::Linked)
            return true;
    return false;
}

// Returns the channel linked to this Oxlet, or -1. Serial numbers are compared in their low 24
// bits because linkedId is stored that way.
int Receiver::channelOf(const Oxlet& oxlet) const
{
    const std::uint32_t serial = oxlet.serialNumber() & 0xFFFFFF;
    for (std::size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i].state == ChannelState::Linked && channels_[i].linkedId == serial)
            return static_cast<int>(i);
    return -1;
}

// If two Oxlets share the low 24 bits of their serial numbers, the first one in oxlets_ is
// returned.
Oxlet* Receiver::oxletBySerial(std::uint32_t serial)
{
    for (Oxlet& o : oxlets_)
        if ((o.serialNumber() & 0xFFFFFF) == (serial & 0xFFFFFF))
            return &o;
    return nullptr;
}

// Null means the channel has no link. A non-null result says nothing about range or about an Oxlet
// that ended the link itself, so callers check those separately.
Oxlet* Receiver::linkedOxlet(std::uint8_t ch)
{
    const Channel& c = channels_[ch];
    if (c.state != ChannelState::Linked)
        return nullptr;
    return oxletBySerial(c.linkedId);
}

// Picks the first Oxlet that is in range, linked on no channel, on the channel's profile, and
// matching its id if one is set. Nothing is reserved, so two searching channels can be offered the
// same Oxlet.
Oxlet* Receiver::linkCandidate(std::uint8_t ch)
{
    const Channel& c = channels_[ch];
    for (Oxlet& o : oxlets_) {
        if (!o.inRange() || channelOf(o) >= 0)
            continue;
        if (c.profile != o.settings().radioProfile)
            continue;
        if (c.id != 0 && c.id != (o.serialNumber() & 0xFFFFFF))
            continue;
        return &o;
    }
    return nullptr;
}

void Receiver::cancelTimers(Channel& c)
{
    scheduler_.cancel(c.searchTimer);
    scheduler_.cancel(c.linkTimer);
    scheduler_.cancel(c.packetTimer);
    // Zero means no timer is pending. tryLink() tests linkTimer for it, so a stale id left here
    // would keep the channel from linking again.
    c.searchTimer = c.linkTimer = c.packetTimer = 0;
}

// Works from any state; a channel that was linked loses its link without a status event. The new
// epoch silences message and block write callbacks still waiting from before.
void Receiver::startChannel(std::uint8_t ch)
{
    Channel& c = channels_[ch];
    abortDownload(ch, false);
    cancelTimers(c);
    ++c.epoch;
    c.state = ChannelState::Searching;
    c.oxletEndedLink = false;
    c.missedPackets = 0;
    // A timeout of 0 or 255 sets no timer, so the search goes on until a link is made or the host
    // stops it.
    if (searchTimeout_ != 0 && searchTimeout_ != 255)
        c.searchTimer = scheduler_.after(std::chrono::seconds(searchTimeout_), [this, ch] { searchTimedOut(ch); });
    // Has to come last: tryLink() does nothing unless the channel is searching, has no link timer
    // and has oxletEndedLink cleared.
    tryLink(ch);
}

// Ends the link, the search and any download on the channel without an event; the host sees only
// the reply to its command.
void Receiver::stopChannel(std::uint8_t ch)
{
    Channel& c = channels_[ch];
    abortDownload(ch, false);
    cancelTimers(c);
    ++c.epoch;
    c.state = ChannelState::Idle;
}

void Receiver::clearChannel(std::uint8_t ch)
{
    // Throws away what is pending on the channel (messages in flight, a download) but leaves
    // the link itself alone.
    abortDownload(ch, false);
    // Delayed message and block write callbacks compare this number with the one they captured and
    // return without an event when it differs.
    ++channels_[ch].epoch;
}

// Begins setting up a link if a suitable Oxlet is there. It is called for every channel when an
// Oxlet comes into range, so it must be harmless on idle or linked channels and on one whose link
// timer already runs.
void Receiver::tryLink(std::uint8_t ch)
{
    Channel& c = channels_[ch];
    if (c.state != ChannelState::Searching || c.linkTimer != 0 || c.oxletEndedLink)
        return;
    if (!linkCandidate(ch))
        return;
    c.linkTimer = scheduler_.after(ms(pacing_.linkDelayMs), [this, ch] {
        channels_[ch].linkTimer = 0;
        establishLink(ch);
    });
}

void Receiver::establishLink(std::uint8_t ch)
{
    Channel& c = channels_[ch];
    // The Oxlet may have left, or linked elsewhere, while the link was being set up.
    Oxlet* oxlet = c.state == ChannelState::Searching ? linkCandidate(ch) : nullptr;
    // When two channels wait for the same Oxlet, the first timer to fire gets it. The other ends
    // up here and keeps searching until an Oxlet comes into range, the search times out or the
    // host steps in.
    if (!oxlet)
        return;
    scheduler_.cancel(c.searchTimer);
    c.searchTimer = 0;
    c.state = ChannelState::Linked;
    c.linkedId = oxlet->serialNumber() & 0xFFFFFF;
    c.missedPackets = 0;
    const std::uint8_t status[] = {ch, kStatusLinked, static_cast<std::uint8_t>(ChannelState::Linked)};
    event(kEventStatus, status);
    const std::uint8_t found[] = {ch, oxlet->receptionLevel(), oxlet->settings().radioProfile,
                                  static_cast<std::uint8_t>(ChannelState::Linked)};
    event(kEventFound, found);
    // Sends the first data packet at once, after the status and found events, and starts the cycle
    // that keeps watching the link.
    packetTick(ch);
}

// Re-arms itself for as long as the link lasts. Each tick either reports a packet and clears the
// miss count or adds one miss; with a limit of 4, three misses in a row are tolerated and the
// fourth ends the link.
void Receiver::packetTick(std::uint8_t ch)
{
    Channel& c = channels_[ch];
    c.packetTimer = 0;
    if (c.state != ChannelState::Linked)
        return;
    const Oxlet* oxlet = linkedOxlet(ch);
    if (oxlet && oxlet->inRange() && !c.oxletEndedLink) {
        c.missedPackets = 0;
        // The Oxlet is busy sending chunks while a download runs.
        if (!(download_ && download_->channel == ch)) {
            const auto packet = oxlet->dataPacket();
            const std::uint8_t payload[] = {
                ch, oxlet->receptionLevel(), packet[0], packet[1], packet[2], packet[3], packet[4], c.packetSequence++};
            event(kEventData, payload);
        }
    } else if (++c.missedPackets >= linkFailureLimit_) {
        // Returning here matters: loseLink() has cancelled the channel's timers, and falling
        // through would arm the packet timer again on an idle channel.
        loseLink(ch);
        return;
    }
    c.packetTimer = scheduler_.after(ms(pacing_.packetIntervalMs), [this, ch] { packetTick(ch); });
}

// Reports a failed download first, if one was running, and then the lost link. The channel goes
// idle rather than back to searching, so the host must start it again. The epoch stays the same,
// so messages still waiting run, find no linked Oxlet and report their failure.
void Receiver::loseLink(std::uint8_t ch)
{
    Channel& c = channels_[ch];
    abortDownload(ch, true);
    cancelTimers(c);
    c.state = ChannelState::Idle;
    c.linkedId = 0;
    const std::uint8_t status[] = {ch, kStatusLinkLost, static_cast<std::uint8_t>(ChannelState::Idle)};
    event(kEventStatus, status);
}

void Receiver::searchTimedOut(std::uint8_t ch)
{
    Channel& c = channels_[ch];
    c.searchTimer = 0;
    if (c.state != ChannelState::Searching)
        return;
    // Also drops a link that was being set up when the time ran out.
    cancelTimers(c);
    c.state = ChannelState::Idle;
    const std::uint8_t status[] = {ch, kStatusSearchTimedOut, static_cast<std::uint8_t>(ChannelState::Idle)};
    event(kEventStatus, status);
}

void Receiver::setOxletInRange(Oxlet& oxlet, bool inRange)
{
    // The new range must be stored first, because tryLink() looks for an Oxlet that is in range.
    oxlet.setInRange(inRange);
    // Leaving is noticed by the missing packets; arriving is noticed by a searching channel.
    if (inRange)
        for (std::size_t i = 0; i < channels_.size(); ++i)
            tryLink(static_cast<std::uint8_t>(i));
}

// ---------------------------------------------------------------- messages

void Receiver::commandMessage(const Frame& f)
{
    std::uint8_t ch = 0;
    if (!channelArgument(f, false, ch))
        return;
    // Channel, message code and five data bytes; the exact length is what lets the rest of the
    // payload fit the five-byte array below.
    if (f.payload.size() != 7) {
        errorReply(28, kErrorBadPayload);
        return;
    }
    // Confirms only that the command was accepted. The outcome follows later as a message event,
    // unless the channel is stopped, started, reset or cleared before then.
    reply(28);
    const std::uint8_t code = f.payload[1];
    std::array<std::uint8_t, 5> data{};
    std::copy(f.payload.begin() + 2, f.payload.end(), data.begin());
    const unsigned epoch = channels_[ch].epoch;
    scheduler_.after(ms(pacing_.replyLatencyMs), [this, ch, code, data, epoch] {
        Channel& c = channels_[ch];
        if (c.epoch != epoch)
            return; // the host stopped or cleared the channel meanwhile
        const std::uint8_t failed[] = {ch, 0};
        Oxlet* oxlet = linkedOxlet(ch);
        if (!oxlet || c.oxletEndedLink || !oxlet->inRange()) {
            event(kEventMessage, failed);
            return;
        }
        // Counted only for messages that would have reached a linked Oxlet, so failures from a
        // missing link do not use up the injected ones.
        if (failMessages_ > 0) {
            --failMessages_;
            event(kEventMessage, failed);
            return;
        }
        MessageOutcome out = oxlet->handleMessage(code, data);
        // The second byte of a message event is 0 for failure, so a reply code below 2 is not
        // passed on but reported as failed.
        if (!out.ok || out.replyCode < 2) {
            event(kEventMessage, failed);
            return;
        }
        std::vector<std::uint8_t> payload{ch, out.replyCode};
        payload.insert(payload.end(), out.data.begin(), out.data.end());
        event(kEventMessage, payload);
        if (out.endsLink)
            c.oxletEndedLink = true; // it goes quiet; the receiver notices by the missing packets
    });
}

void Receiver::commandBlockWrite(const Frame& f)
{
    std::uint8_t ch = 0;
    if (!channelArgument(f, false, ch))
        return;
    // Channel and a two-byte address are required. Data may be absent, in which case the Oxlet is
    // handed an empty block.
    if (f.payload.size() < 3) {
        errorReply(29, kErrorBadPayload);
        return;
    }
    reply(29);
    const std::uint16_t address = static_cast<std::uint16_t>((f.payload[1] << 8) | f.payload[2]);
    std::vector<std::uint8_t> data(f.payload.begin() + 3, f.payload.end());
    const unsigned epoch = channels_[ch].epoch;
    scheduler_.after(ms(pacing_.replyLatencyMs), [this, ch, address, data = std::move(data), epoch] {
        Channel& c = channels_[ch];
        if (c.epoch != epoch)
            return;
        const std::uint8_t failed[] = {ch, 0};
        Oxlet* oxlet = linkedOxlet(ch);
        if (!oxlet || c.oxletEndedLink || !oxlet->inRange()) {
            event(kEventMessage, failed);
            return;
        }
        if (failMessages_ > 0) {
            --failMessages_;
            event(kEventMessage, failed);
            return;
        }
        // The Oxlet confirms nothing; only a write it cannot take is reported.
        if (!oxlet->writeBlock(address, data)) {
            event(kEventMessage, failed);
            return;
        }
        // Counts blocks that were written, not attempts. With 2 set, the first write leaves 1, and
        // the second reaches 0, disarms the counter with -1 and takes the Oxlet out of range after
        // its data is stored.
        if (leaveRangeAfterBlocks_ > 0 && --leaveRangeAfterBlocks_ == 0) {
            leaveRangeAfterBlocks_ = -1;
            setOxletInRange(*oxlet, false);
        }
    });
}

// ---------------------------------------------------------------- downloads

void Receiver::commandDownload(const Frame& f)
{
    std::uint8_t ch = 0;
    if (!channelArgument(f, false, ch))
        return;
    const auto& p = f.payload;
    if (p.size() != 8) {
        errorReply(30, kErrorBadPayload);
        return;
    }
    const std::uint8_t type = p[1];
    const std::uint32_t start = (static_cast<std::uint32_t>(p[2]) << 16) | (p[3] << 8) | p[4];
    const std::uint32_t length = (static_cast<std::uint32_t>(p[5]) << 16) | (p[6] << 8) | p[7];
    const std::uint8_t ack[] = {ch};
    reply(30, ack);
    // A new request silently replaces a download on the same channel, even if the request itself
    // then fails. A download on another channel is left running and makes this request fail below.
    abortDownload(ch, false);

    Channel& c = channels_[ch];
    const auto reportFailure = [this, ch] {
        scheduler_.after(ms(pacing_.replyLatencyMs), [this, ch] {
            const std::uint8_t payload[] = {ch, 0};
            event(kEventDownload, payload);
        });
    };
    // One download at a time, and only from a linked Oxlet.
    const Oxlet* oxlet = linkedOxlet(ch);
    if (!oxlet || c.oxletEndedLink || !oxlet->inRange() || download_) {
        reportFailure();
        return;
    }
    auto bytes = oxlet->downloadBytes(type, start, length, pacing_.downloadFullLength);
    if (!bytes) {
        reportFailure();
        return;
    }

    auto d = std::make_unique<Download>();
    d->channel = ch;
    d->epoch = c.epoch;
    d->start = start;
    d->bytes = std::move(*bytes);
    // Rounds up so that a short tail gets its own chunk: with a chunk size of 8, 20 bytes give (20
    // + 7) / 8 = 3 chunks. Zero bytes give no chunks, and the download is accepted and then
    // completed.
    const unsigned chunks = static_cast<unsigned>((d->bytes.size() + kDownloadChunk - 1) / kDownloadChunk);
    // The chunk faults armed now belong to this download.
    const ChunkFaults faults = std::exchange(chunkFaults_, ChunkFaults{});
    const auto listed = [](const std::vector<unsigned>& v, unsigned i) {
        return std::find(v.begin(), v.end(), i) != v.end();
    };
    // With four chunks, skipping 1 and repeating 2 gives the plan 0 2 2 3.
    for (unsigned i = 0; i < chunks; ++i) {
        if (listed(faults.skip, i))
            continue;
        d->plan.push_back(i);
        if (listed(faults.repeat, i))
            d->plan.push_back(i);
    }
    // Swaps the first occurrence of a chunk with the entry after it: reordering 0 in 0 2 2 3 gives
    // 2 0 2 3. A chunk that was skipped or stands last stays as it is.
    for (unsigned r : faults.reorder) {
        auto it = std::find(d->plan.begin(), d->plan.end(), r);
        if (it != d->plan.end() && it + 1 != d->plan.end())
            std::iter_swap(it, it + 1);
    }
    d->loseLinkAfter = faults.loseLinkAfter;
    download_ = std::move(d);

    // Keeping the id in the download lets an abort cancel this callback, which is why
    // sendChunkStep() can use download_ without testing it.
    download_->timer = scheduler_.after(ms(pacing_.replyLatencyMs), [this, ch] {
        const std::uint8_t accepted[] = {ch, 1};
        event(kEventDownload, accepted);
        sendChunkStep();
    });
}

void Receiver::sendChunkStep()
{
    Download& d = *download_;
    d.timer = 0;
    // Tested before completion, so with three planned chunks a value of 3 loses the link instead
    // of finishing, and 0 loses it before the first chunk. loseLink() destroys the download, so d
    // must not be used afterwards.
    if (d.loseLinkAfter >= 0 && d.sent >= static_cast<unsigned>(d.loseLinkAfter)) {
        loseLink(d.channel); // reports the failed download too
        return;
    }
    // The position in the plan does not move while waiting, so an Oxlet that returns before the
    // link is lost resumes where it stopped. The extra millisecond keeps the wait above zero even
    // when the chunk interval is 0.
    if (const Oxlet* oxlet = linkedOxlet(d.channel); !oxlet || !oxlet->inRange()) {
        // Out of range the chunks stop; the missing packets end the link and the download.
        d.timer = scheduler_.after(ms(pacing_.chunkIntervalMs + 1), [this] { sendChunkStep(); });
        return;
    }
    // Reached one chunk interval after the last chunk. Success means the plan was worked through,
    // even if a fault left chunks out of it.
    if (d.next >= d.plan.size()) {
        endDownload(true);
        return;
    }
    const unsigned index = d.plan[d.next++];
    const std::size_t offset = static_cast<std::size_t>(index) * kDownloadChunk;
    const std::size_t n = std::min(kDownloadChunk, d.bytes.size() - offset);
    const std::uint32_t address = d.start + static_cast<std::uint32_t>(offset);
    // The second byte numbers the chunk from 3 to 255, because 0, 1 and 2 mean failed, accepted
    // and finished: chunk 252 is sent as 255 and chunk 253 as 3 again. The address is what tells
    // such chunks apart.
    std::vector<std::uint8_t> payload{d.channel, static_cast<std::uint8_t>(3 + index % 253),
                                      static_cast<std::uint8_t>(address >> 16), static_cast<std::uint8_t>(address >> 8),
                                      static_cast<std::uint8_t>(address)};
    payload.insert(payload.end(), d.bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                   d.bytes.begin() + static_cast<std::ptrdiff_t>(offset + n));
    event(kEventDownload, payload);
    ++d.sent;
    d.timer = scheduler_.after(ms(pacing_.chunkIntervalMs), [this] { sendChunkStep(); });
}

void Receiver::endDownload(bool ok)
{
    // Built first because the channel is read from download_, which is released before the event
    // goes out.
    const std::uint8_t payload[] = {download_->channel, static_cast<std::uint8_t>(ok ? 2 : 0)};
    scheduler_.cancel(download_->timer);
    download_.reset();
    if (ok)
        ++downloadsCompleted_;
    event(kEventDownload, payload);
}

// Does nothing if the running download belongs to another channel. Only a lost link asks for a
// report; when a host command ends the download, no event is sent.
void Receiver::abortDownload(std::uint8_t ch, bool report)
{
    if (!download_ || download_->channel != ch)
        return;
    if (report) {
        endDownload(false);
        return;
    }
    scheduler_.cancel(download_->timer);
    download_.reset();
}

// ---------------------------------------------------------------- status

nlohmann::json Receiver::statusJson() const
{
    nlohmann::json j;
    j["host_open"] = hostOpen_;
    const int linkedOn = oxletChannel();
    j["oxlet"] = {{"present", oxlets_.front().present()},
                  {"in_range", oxlets_.front().inRange()},
                  {"linked_channel", linkedOn},
                  {"trainings", oxlets_.front().trainings().size()}};
    nlohmann::json more = nlohmann::json::array();
    for (std::size_t i = 1; i < oxlets_.size(); ++i)
        more.push_back({{"serial_number", oxlets_[i].serialNumber()},
                        {"in_range", oxlets_[i].inRange()},
                        {"linked_channel", channelOf(oxlets_[i])},
                        {"trainings", oxlets_[i].trainings().size()}});
    j["more_oxlets"] = more;
    nlohmann::json chans = nlohmann::json::array();
    for (const auto& c : channels_) {
        const char* state = c.state == ChannelState::Linked      ? "linked"
                            : c.state == ChannelState::Searching ? "searching"
                                                                 : "idle";
        // The id shown is the one the host set, with 0 for any device, and not the serial number
        // of the linked Oxlet.
        chans.push_back({{"state", state}, {"profile", c.profile}, {"id", c.id}});
    }
    j["channels"] = chans;
    j["download_running"] = download_ != nullptr;
    j["downloads_completed"] = downloadsCompleted_;
    j["boot_loader_requested"] = bootLoaderRequested_;
    // The link failure limit and search timeout shown are the values in force, not the raw
    // configuration bytes: after the host sets a limit of 0, this shows 1.
    j["config"] = {{"threshold", configValues_[0]},
                   {"link_failure_limit", linkFailureLimit_},
                   {"search_timeout", searchTimeout_},
                   {"pairing_sensitivity", configValues_[3]},
                   {"search_ratio", configValues_[4]}};
    j["tx_running"] = txRunning_;
    return j;
}

} // namespace tarnwave_sim
