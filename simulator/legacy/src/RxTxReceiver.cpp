/*
 * Decodes host frames byte by byte on the reader thread of pty_ and answers them there. hostBytes
 * runs the parser, handle records each complete command and sends any scripted frames, and reply
 * produces the answer, passing downloads on to playDownload. The parser fields belong to the
 * reader thread alone and need no lock; mutex_ guards the command record and the values that the
 * setters change. It is released before sending, so a slow line does not hold up the tests.
 */
#include "legacy_sim/RxTxReceiver.h"

namespace legacy_sim {
namespace {
constexpr std::uint8_t kStart = 0xD3;
constexpr std::size_t kLimit = 53;
// 48 data bytes plus the five bytes of channel, tag and address make 53, exactly kLimit.
constexpr std::size_t kChunk = 48;
} // namespace

RxTxReceiver::RxTxReceiver(std::uint8_t channelCount, std::string linkPath)
    : channelCount_(channelCount),
      pty_([this](const std::uint8_t* b, std::size_t n) { hostBytes(b, n); }, std::move(linkPath))
{
    states_.fill(1);
}

// pty_ is the last member and so is destroyed first, which joins the reader while the fields it
// uses still exist.
RxTxReceiver::~RxTxReceiver() = default;

std::vector<std::uint8_t> RxTxReceiver::encode(std::uint8_t code, const std::vector<std::uint8_t>& payload)
{
    // The length must fit in one byte, so payloads may not exceed 255 bytes; kLimit is not applied
    // here.
    std::vector<std::uint8_t> frame{kStart, code, static_cast<std::uint8_t>(payload.size())};
    frame.insert(frame.end(), payload.begin(), payload.end());
    // The check covers the start byte as well. Code 1 with payload 8 gives D3 01 01 08, and the
    // exclusive-or of these is DB.
    std::uint8_t check = 0;
    for (std::uint8_t b : frame)
        check ^= b;
    frame.push_back(check);
    return frame;
}

void RxTxReceiver::setChannelCount(std::uint8_t count)
{
    std::lock_guard lock(mutex_);
    channelCount_ = count;
}

void RxTxReceiver::setAnswering(bool answering)
{
    std::lock_guard lock(mutex_);
    answering_ = answering;
}

void RxTxReceiver::sendBeforeReply(std::uint8_t code, std::vector<Command> frames)
{
    std::lock_guard lock(mutex_);
    // Replaces what was set for this code. The frames are sent again before each later reply to
    // it, until an empty list is set.
    beforeReply_[code] = std::move(frames);
}

void RxTxReceiver::setDownloadImage(std::vector<std::uint8_t> image)
{
    std::lock_guard lock(mutex_);
    image_ = std::move(image);
}

void RxTxReceiver::setChannelState(std::uint8_t channel, std::uint8_t state)
{
    std::lock_guard lock(mutex_);
    states_[channel] = state;
}

void RxTxReceiver::send(std::uint8_t code, const std::vector<std::uint8_t>& payload)
{
    pty_.write(encode(code, payload));
}

void RxTxReceiver::sendRaw(const std::vector<std::uint8_t>& bytes)
{
    pty_.write(bytes);
}

std::vector<RxTxReceiver::Command> RxTxReceiver::commands() const
{
    std::lock_guard lock(mutex_);
    return commands_;
}

std::size_t RxTxReceiver::rejectedFrames() const
{
    std::lock_guard lock(mutex_);
    return rejected_;
}

bool RxTxReceiver::awaitCommand(std::uint8_t code, std::chrono::milliseconds timeout, Command* out)
{
    std::unique_lock lock(mutex_);
    auto found = [&] {
        for (const Command& c : commands_)
            if (c.code == code) {
                // The first match since the start is copied while the lock is held. On a timeout
                // out is left untouched.
                if (out)
                    *out = c;
                return true;
            }
        return false;
    };
    return commandArrived_.wait_for(lock, timeout, found);
}

void RxTxReceiver::hostBytes(const std::uint8_t* bytes, std::size_t count)
{
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t b = bytes[i];
        switch (state_) {
        case State::Idle:
            if (b == kStart) {
                partial_ = Command{};
                check_ = b;
                state_ = State::Code;
            }
            break;
        case State::Code:
            partial_.code = b;
            check_ ^= b;
            state_ = State::Length;
            break;
        case State::Length:
            length_ = b;
            check_ ^= b;
            // The frame is dropped at its length byte, so the bytes that follow are scanned as
            // idle input, and a 0xD3 among them starts a new frame.
            if (length_ > kLimit) {
                std::lock_guard lock(mutex_);
                ++rejected_;
                state_ = State::Idle;
            } else {
                // An empty payload must skip the Payload state, which compares sizes only after
                // storing a byte and would never match 0.
                state_ = length_ ? State::Payload : State::Check;
            }
            break;
        case State::Payload:
            partial_.payload.push_back(b);
            check_ ^= b;
            if (partial_.payload.size() == length_)
                state_ = State::Check;
            break;
        case State::Check:
            state_ = State::Idle;
            if (b != check_) {
                std::lock_guard lock(mutex_);
                ++rejected_;
                break;
            }
            handle(partial_);
            break;
        }
    }
}

void RxTxReceiver::handle(const Command& command)
{
    bool answer;
    std::vector<Command> before;
    {
        std::lock_guard lock(mutex_);
        // Recorded even when answering is off, so awaitCommand still sees it.
        commands_.push_back(command);
        answer = answering_;
        auto it = beforeReply_.find(command.code);
        if (it != beforeReply_.end())
            before = it->second;
    }
    // Waiters wake before the reply is sent, so awaitCommand returning does not mean the answer is
    // on the line.
    commandArrived_.notify_all();
    if (!answer)
        return;
    for (const Command& f : before)
        send(f.code, f.payload);
    reply(command);
}

void RxTxReceiver::reply(const Command& c)
{
    const auto& p = c.payload;
    // Missing payload bytes read as 0, so a short command is still answered.
    auto arg = [&](std::size_t i) -> std::uint8_t { return i < p.size() ? p[i] : 0; };
    std::unique_lock lock(mutex_);
    switch (c.code) {
    case 1: {
        std::uint8_t n = channelCount_;
        lock.unlock();
        send(1, {n});
        return;
    }
    case 4: {
        Info i = info_;
        std::uint8_t n = channelCount_;
        lock.unlock();
        send(4, {n, i.profile, std::uint8_t(i.id >> 16), std::uint8_t(i.id >> 8), std::uint8_t(i.id), i.descriptor,
                 std::uint8_t(i.serialNumber >> 16), std::uint8_t(i.serialNumber >> 8), std::uint8_t(i.serialNumber),
                 std::uint8_t(i.swRev >> 8), std::uint8_t(i.swRev), std::uint8_t(i.hwRev >> 8), std::uint8_t(i.hwRev)});
        return;
    }
    case 21:
        // Setting commands store their value and leave the switch to get the empty reply at the
        // end, as do unknown codes.
        profiles_[arg(0)] = arg(1);
        break;
    case 22: {
        std::uint8_t profile = profiles_[arg(0)];
        lock.unlock();
        send(22, {profile});
        return;
    }
    case 23:
        // Three bytes, high first: 0x0A, 0x0B, 0x0C are stored as 0x0A0B0C.
        ids_[arg(0)] = (std::uint32_t{arg(1)} << 16) | (std::uint32_t{arg(2)} << 8) | arg(3);
        break;
    case 24: {
        std::uint32_t id = ids_[arg(0)];
        lock.unlock();
        send(24, {std::uint8_t(id >> 16), std::uint8_t(id >> 8), std::uint8_t(id)});
        return;
    }
    case 27: {
        std::uint8_t state = states_[arg(0)];
        lock.unlock();
        send(27, {state, 0});
        return;
    }
    case 28: {
        lock.unlock();
        send(28, {});
        // The device on the channel answers with the next message code and the same data.
        send(68, {arg(0), std::uint8_t(arg(1) + 1), arg(2), arg(3), arg(4), arg(5), arg(6)});
        return;
    }
    case 30:
        lock.unlock();
        send(30, {});
        // This runs on the reader thread, so commands that arrive during a download are handled
        // after it.
        playDownload(c);
        return;
    default:
        break;
    }
    lock.unlock();
    send(c.code, {});
}

void RxTxReceiver::playDownload(const Command& c)
{
    if (c.payload.size() < 8)
        return;
    const auto& p = c.payload;
    std::uint8_t channel = p[0];
    std::uint32_t start = (std::uint32_t{p[2]} << 16) | (std::uint32_t{p[3]} << 8) | p[4];
    std::uint32_t length = (std::uint32_t{p[5]} << 16) | (std::uint32_t{p[6]} << 8) | p[7];
    std::vector<std::uint8_t> image;
    {
        std::lock_guard lock(mutex_);
        image = image_;
    }
    if (image.empty())
        return; // no image: the test plays the chunks itself
    // Both numbers have at most 24 bits, so the sum cannot overflow 32 bits. A range ending
    // exactly at the image size is served.
    if (start + length > image.size()) {
        send(69, {channel, 0}); // the device cannot serve that range
        return;
    }
    std::uint8_t tag = 3;
    // Start 0x10 and length 100 give chunks of 48, 48 and 4 bytes at 0x10, 0x40 and 0x70, tagged
    // 3, 4 and 5. Length 0 sends only the closing event.
    for (std::uint32_t offset = 0; offset < length; offset += kChunk) {
        std::uint32_t address = start + offset;
        std::uint32_t n = std::min<std::uint32_t>(kChunk, length - offset);
        std::vector<std::uint8_t> chunk{channel, tag, std::uint8_t(address >> 16), std::uint8_t(address >> 8),
                                        std::uint8_t(address)};
        chunk.insert(chunk.end(), image.begin() + address, image.begin() + address + n);
        send(69, chunk);
        // Tags run from 3 to 255 and return to 3, which keeps data apart from 0, the refused
        // range, and 2, the end.
        tag = tag == 255 ? 3 : tag + 1;
    }
    send(69, {channel, 2});
}

} // namespace legacy_sim
