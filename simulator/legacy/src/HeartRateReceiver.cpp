/*
 * Plays the receiver side of a protocol with four-byte frames on a pseudo-terminal. Host bytes
 * reach hostBytes through the callback given to pty_, are cut into frames and recorded there, and
 * go on to handle, which sends back either a scripted error or the result of answer. Tests script
 * replies and read the records from their own threads, so mutex_ guards what they share with the
 * reader. Replies are written to the line after that lock is released.
 */
#include "legacy_sim/HeartRateReceiver.h"

namespace legacy_sim {

HeartRateReceiver::HeartRateReceiver(Settings settings, std::string linkPath)
    : settings_(settings), pty_([this](const std::uint8_t* b, std::size_t n) { hostBytes(b, n); }, std::move(linkPath))
{
}

HeartRateReceiver::HeartRateReceiver() : HeartRateReceiver(Settings{}) {}

HeartRateReceiver::~HeartRateReceiver() = default;

std::vector<std::uint8_t> HeartRateReceiver::encode(const Frame& f)
{
    // The last byte makes the exclusive-or of the whole frame 0xFF, which hostBytes tests on
    // arrival. Code 2 with two zero parameters gets 0xFF ^ 2 = 0xFD.
    return {f.code, f.p1, f.p2, static_cast<std::uint8_t>(0xFF ^ f.code ^ f.p1 ^ f.p2)};
}

void HeartRateReceiver::setSilent(bool silent)
{
    std::lock_guard lock(mutex_);
    silent_ = silent;
}

void HeartRateReceiver::answerWithError(unsigned n, std::uint8_t errorCode)
{
    std::lock_guard lock(mutex_);
    // The next n valid commands get this error instead of their normal reply; 0 ends it. Commands
    // that arrive while silent_ is set do not use up the count.
    errorsLeft_ = n;
    errorCode_ = errorCode;
}

void HeartRateReceiver::sendBeforeNextReply(std::vector<std::uint8_t> bytes)
{
    std::lock_guard lock(mutex_);
    beforeReply_ = std::move(bytes);
}

void HeartRateReceiver::heartRate(std::uint8_t channel, std::uint8_t bpm, std::uint8_t status)
{
    // Channel 3 goes out as code 0x83. Channel 127 would give 0xFF, the code that beat uses.
    send(Frame{static_cast<std::uint8_t>(0x80 | channel), bpm, status});
}

void HeartRateReceiver::beat(std::uint16_t value)
{
    // Low byte first, unlike the 16-bit values in answer: 0x0123 goes out as 0x23, 0x01.
    send(Frame{0xFF, static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8)});
}

void HeartRateReceiver::sendRaw(const std::vector<std::uint8_t>& bytes)
{
    pty_.write(bytes);
}

void HeartRateReceiver::send(const Frame& f)
{
    pty_.write(encode(f));
}

std::vector<HeartRateReceiver::Frame> HeartRateReceiver::commands() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}

std::vector<std::vector<std::uint8_t>> HeartRateReceiver::rawCommands() const
{
    std::lock_guard lock(mutex_);
    return raw_;
}

bool HeartRateReceiver::awaitCommands(std::size_t count, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(mutex_);
    // The count covers earlier commands too, so this returns at once when enough have already been
    // recorded.
    return changed_.wait_for(lock, timeout, [&] { return commands_.size() >= count; });
}

std::uint32_t HeartRateReceiver::channelId(std::uint8_t channel) const
{
    std::lock_guard lock(mutex_);
    // The mask keeps the index within 0 to 127.
    return ids_[channel & 0x7F];
}

bool HeartRateReceiver::channelStarted(std::uint8_t channel) const
{
    std::lock_guard lock(mutex_);
    return started_[channel & 0x7F];
}

std::uint16_t HeartRateReceiver::powerDownDelay() const
{
    std::lock_guard lock(mutex_);
    return powerDownDelay_;
}

unsigned HeartRateReceiver::zeroFrames() const
{
    std::lock_guard lock(mutex_);
    return zeroFrames_;
}

void HeartRateReceiver::unplug()
{
    // The line is closed first, so the reader takes nothing more from it once the state is
    // cleared. Emptying window_ drops a half-received frame that would otherwise shift the
    // grouping of bytes after plug. Recorded commands are kept.
    pty_.unplug();
    std::lock_guard lock(mutex_);
    window_.clear();
    ids_.fill(0);
    subIds_.fill(0);
    started_.fill(false);
    powerDownDelay_ = 0;
}

void HeartRateReceiver::plug()
{
    pty_.plug();
}

void HeartRateReceiver::hostBytes(const std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        std::vector<std::uint8_t> frame;
        {
            std::lock_guard lock(mutex_);
            window_.push_back(bytes[i]);
            if (window_.size() < 4)
                continue;
            // The swap takes the four bytes and leaves window_ empty for the next frame. A frame
            // that fails the check is thrown away whole; its bytes are not searched for a new
            // start.
            frame.swap(window_);
        }
        Frame f{frame[0], frame[1], frame[2]};
        // This test must come before the check below: four zeros combine to 0, not 0xFF, and would
        // be answered with an error.
        if (frame == std::vector<std::uint8_t>{0, 0, 0, 0}) { // resync, never answered
            std::lock_guard lock(mutex_);
            ++zeroFrames_;
            continue;
        }
        if ((frame[0] ^ frame[1] ^ frame[2] ^ frame[3]) != 0xFF) {
            send(Frame{1, kSendAgain, 0});
            continue;
        }
        {
            std::lock_guard lock(mutex_);
            commands_.push_back(f);
            raw_.push_back(frame);
        }
        handle(f);
        // Waiters are woken after handle, so by then the reply has been written, unless the
        // receiver is silent.
        changed_.notify_all();
    }
}

void HeartRateReceiver::handle(const Frame& f)
{
    std::vector<std::uint8_t> before;
    Frame reply;
    {
        std::lock_guard lock(mutex_);
        // Leaving here keeps the scripted bytes and the error count for the first command after
        // silence ends.
        if (silent_)
            return;
        // Swapping makes the scripted bytes one-shot: they precede a single reply, be it normal or
        // an error.
        before.swap(beforeReply_);
        if (errorsLeft_ > 0) {
            --errorsLeft_;
            // The command is not carried out in this case, so channel ids and started flags stay
            // as they were.
            reply = Frame{1, errorCode_, 0};
        } else {
            reply = answer(f);
        }
    }
    if (!before.empty())
        pty_.write(before);
    send(reply);
}

// Called under the lock.
HeartRateReceiver::Frame HeartRateReceiver::answer(const Frame& f)
{
    const Settings& s = settings_;
    const bool wide = s.hardwareRevision >= 0x200;
    const Frame noChannel{1, kNoSuchChannel, 0};
    const Frame unknown{1, kUnknownCommand, 0};
    // Valid channels are 0 to channelCount - 1; 255 stands for all of them where allowAll permits
    // it.
    auto channelOk = [&](std::uint8_t c, bool allowAll) { return c < s.channelCount || (allowAll && c == 255); };
    auto hi = [](std::uint32_t v) { return static_cast<std::uint8_t>(v >> 8); };
    auto lo = [](std::uint32_t v) { return static_cast<std::uint8_t>(v); };
    switch (f.code) {
    case 2:
        return channelOk(f.p1, true) ? Frame{2, f.p1, 0} : noChannel;
    case 3:
    case 4:
        if (!channelOk(f.p1, true))
            return noChannel;
        for (unsigned c = 0; c < s.channelCount; ++c)
            if (f.p1 == 255 || f.p1 == c)
                started_[c] = f.code == 3;
        return Frame{f.code, f.p1, 0};
    case 5:
        if (!channelOk(f.p1, false))
            return noChannel;
        subIds_[f.p1] = f.p2;
        return Frame{5, f.p1, f.p2};
    case 6:
        if (!channelOk(f.p1, false))
            return noChannel;
        return Frame{6, f.p1, subIds_[f.p1]};
    case 7:
    case 8:
    case 13: {
        if (!channelOk(f.p1, false) || (f.code == 13 && !wide))
            return f.code == 13 ? unknown : noChannel;
        // Each code replaces one byte of the id and keeps the others. Code 13 with 0x01, code 7
        // with 0x23 and code 8 with 0x45 build 0x012345 in any order.
        int shift = f.code == 7 ? 8 : f.code == 8 ? 0 : 16;
        ids_[f.p1] = (ids_[f.p1] & ~(0xFFu << shift)) | (std::uint32_t{f.p2} << shift);
        return Frame{f.code, f.p1, f.p2};
    }
    case 9:
        if (!channelOk(f.p1, false))
            return noChannel;
        // Both parameters are taken by the low 16 bits of the id, so the channel is not echoed.
        // The top byte comes from code 15.
        return Frame{9, hi(ids_[f.p1]), lo(ids_[f.p1])};
    case 10:
        return wide ? Frame{10, 0, s.channelCount} : unknown;
    case 14:
        powerDownDelay_ = static_cast<std::uint16_t>(f.p1 << 8 | f.p2);
        return Frame{14, f.p1, f.p2};
    case 15:
        if (!wide)
            return unknown;
        if (!channelOk(f.p1, false))
            return noChannel;
        return Frame{15, f.p1, static_cast<std::uint8_t>(ids_[f.p1] >> 16)};
    case 21:
        return Frame{21, hi(s.softwareRevision), lo(s.softwareRevision)};
    case 22:
        return Frame{22, hi(s.hardwareRevision), lo(s.hardwareRevision)};
    case 23:
        return s.beatData ? Frame{23, 0, 0} : Frame{23, 0xB2, 0x37};
    case 25:
        // Codes 25 and 26 split the serial number: 0x12345678 gives 0x12, 0x34 here and 0x56, 0x78
        // there.
        return Frame{25, hi(s.serialNumber >> 16), lo(s.serialNumber >> 16)};
    case 26:
        return Frame{26, hi(s.serialNumber), lo(s.serialNumber)};
    case 27:
        testMode_ = f.p2;
        return Frame{27, 0, f.p2};
    default:
        return unknown;
    }
}

} // namespace legacy_sim
