#include "HrDriver.h"

#include "Log.h"

namespace rx_legacy {
namespace {

constexpr std::uint8_t kErrorCode = 1;
constexpr std::uint8_t kErrorSendAgain = 1;
constexpr std::uint8_t kBeatCode = 0xFF;
constexpr std::uint16_t kMarkerNoHeartRate = 0xFFFF;
constexpr std::uint16_t kMarkerSpecial = 0xFFFE;
// The time-out as a reply: error frame with code 255.
constexpr Frame kTimedOut{kErrorCode, 255, 0};
// The accumulator restarts at this many 1/1024 s after a missed-beat run.
constexpr std::int32_t kAccumulatorStart = 896;

std::uint16_t errorStateFor(const Frame& reply)
{
    if (reply.code != kErrorCode)
        return 5;
    switch (reply.p1) {
    case 16:
        return 1;
    case 32:
        return 2;
    case 4:
        return 3;
    case 8:
        return 4;
    default:
        return 5;
    }
}

} // namespace

std::uint32_t convertBeat(std::uint16_t d, std::optional<std::int32_t>& a)
{
    if (d == kMarkerNoHeartRate || d == kMarkerSpecial || d == 0) {
        if (a)
            *a += kAccumulatorStart;
        return d == kMarkerNoHeartRate ? 2 : d == kMarkerSpecial ? 3 : 5;
    }
    const std::int32_t t = d & 0x3FF;
    std::int32_t value;
    if (!a) {
        value = 6;
        a = kAccumulatorStart;
    } else {
        value = t;
        if (d & 0x8000) {
            value = *a + t;
            a = kAccumulatorStart;
        }
        value += value / 4;
    }
    *a -= t;
    // A run of beats that does not add up (the receiver's missed-beat count lost its base) has
    // no interval to give: report it as "no beat" rather than as a huge unsigned value.
    if (value < 0)
        return 5;
    if (value <= 8)
        return static_cast<std::uint32_t>(value);
    // 1024 units of 1/1024 s (after the 5/4 above: 1280) are 1000 ms. In 64 bits, so a long
    // run of missed beats cannot wrap the product.
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(value) * 78125u / 100000u);
}

HrDriver::HrDriver(std::unique_ptr<HrPort> port) : port_(std::move(port)) {}

void HrDriver::resetRings()
{
    for (ChannelRings& r : rings_) {
        r.hrWrite = r.hrRead = 0;
        r.beatWrite = r.beatRead = 0;
        r.accumulator.reset();
    }
    lastChannel_ = 255;
}

void HrDriver::onHeartRateEvent(const Frame& f)
{
    std::uint8_t c = f.code & 0x7F;
    if (c >= channelCount)
        return;
    lastChannel_ = c;
    ChannelRings& r = rings_[c];
    HeartRateEntry& e = r.heartRates[r.hrWrite];
    e.heartRate = f.p1;
    if (f.p1 == 0 || f.p1 == 1) {
        // No heart rate, or the belt's special state: also published as a beat status, so the
        // beat reader learns of it too.
        std::uint16_t marker = f.p1 == 0 ? kMarkerNoHeartRate : kMarkerSpecial;
        e.heartRate = 0;
        e.state = marker;
        r.beats[r.beatWrite] = marker;
        r.beatWrite = static_cast<std::uint8_t>((r.beatWrite + 1) % r.beats.size());
    } else {
        e.state = f.p2;
    }
    r.hrWrite = static_cast<std::uint8_t>((r.hrWrite + 1) % r.heartRates.size());
}

void HrDriver::onBeatEvent(const Frame& f)
{
    if (lastChannel_ == 255)
        return;
    ChannelRings& r = rings_[lastChannel_];
    r.beats[r.beatWrite] = static_cast<std::uint16_t>(f.p2 << 8 | f.p1);
    r.beatWrite = static_cast<std::uint8_t>((r.beatWrite + 1) % r.beats.size());
}

void HrDriver::pump(bool wait)
{
    lastReply_ = Frame{kErrorCode, 0, 0};
    bool waitingForReply = true;
    Frame f;
    for (;;) {
        if (!port_->read(wait, f)) {
            if (waitingForReply)
                lastReply_ = kTimedOut;
            return;
        }
        if (f.code == kBeatCode) {
            onBeatEvent(f);
        } else if (f.code & 0x80) {
            onHeartRateEvent(f);
        } else if (waitingForReply) {
            lastReply_ = f;
            waitingForReply = false;
            wait = false; // take the events already here, then stop
        }
    }
}

bool HrDriver::exchange(std::uint8_t code, std::uint8_t p1, std::uint8_t p2, Frame* reply)
{
    errorState = 0;
    for (int attempt = 1; attempt <= kAttempts; ++attempt) {
        if (portError() != kPortOk)
            break;
        pump(false); // events that came before the command are not its reply
        if (!port_->send(Frame{code, p1, p2}))
            break;
        pump(true);
        if (lastReply_.code == code) {
            if (reply)
                *reply = lastReply_;
            return true;
        }
        if (lastReply_.code == kErrorCode && lastReply_.p1 == kErrorSendAgain)
            logLine("receiver asked for command " + std::to_string(code) + " again");
        sendZeroFrame();
    }
    errorState = errorStateFor(lastReply_);
    return false;
}

bool HrDriver::takeHeartRate(std::uint8_t channel, HeartRateEntry& out)
{
    ChannelRings& r = rings_[channel];
    if (r.hrRead == r.hrWrite)
        return false;
    out = r.heartRates[r.hrRead];
    r.hrRead = static_cast<std::uint8_t>((r.hrRead + 1) % r.heartRates.size());
    return true;
}

bool HrDriver::takeBeat(std::uint8_t channel, std::uint16_t& beat)
{
    ChannelRings& r = rings_[channel];
    if (r.beatRead == r.beatWrite)
        return false;
    beat = r.beats[r.beatRead];
    r.beatRead = static_cast<std::uint8_t>((r.beatRead + 1) % r.beats.size());
    return true;
}

} // namespace rx_legacy
