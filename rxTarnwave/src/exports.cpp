// The exported C interface and the library's state: the driver while a port is open, the
// channel table and settings that a reconnect restores, and the reconnect thread that reopens
// a lost bridge device. Calls are serialised; no exception crosses the interface.
#include "HrDriver.h"
#include "Log.h"
#include "rxTarnwave.h"

#include "tarnwave/Bridge.h"
#include "tarnwave/OpenLine.h"
#include "tarnwave/PortName.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// C callers pass and receive bool by value, so both sides must agree on its size.
static_assert(sizeof(bool) == 1, "the interface's bool is one byte");

using namespace rx_legacy;

namespace {

// As savedDelay this means the host has set no delay, so a reconnect has none to restore.
constexpr std::uint16_t kNoDelay = 0xFFFF;
// From this hardware revision on, a belt id has a third, high byte with its own commands, and the
// receiver reports its channel count itself.
constexpr std::uint16_t kRevisionWithWideIds = 0x200;
constexpr std::uint32_t kBridgeBaud = 115200;
constexpr std::uint8_t kBridgeLatency = 150;
constexpr std::uint16_t kVendorId = 0x0403, kProductId = 0xDB6C;

// What a reconnect must restore for one channel. The index in Library::channels is the channel
// number, so 0 to 254 have entries and 255, which stands for all channels in start and stop, has
// none.
struct ChannelEntry {
    std::uint32_t beltId = 0; // 0: none
    bool active = false;
};

struct SavedOpen {
    std::string port;
    std::uint32_t baud = 0;
    std::uint32_t timeoutMs = 0;
    bool rts = false, dtr = false;
    bool valid = false;
};

// Plain, never-destroyed state: the unload handler runs after static destructors may have.
struct Library {
    // Functions ending in Locked expect this to be held already. It is not recursive, so they and
    // the lambdas given to guarded() must not call an exported function that locks it again.
    std::mutex api; // the command lock: one exchange or pump at a time
    HrDriver* driver = nullptr;
    std::array<ChannelEntry, 255> channels{};
    std::uint16_t savedDelay = kNoDelay;
    // Set when the channel count is asked for, by the host or by a reconnect, and cleared by an
    // open. Starting channel 255 marks this many table entries active.
    std::uint16_t reportedCount = 0;
    // Stays 0 until initLocked has read it, and until then ids are exchanged as two bytes.
    std::uint16_t hardwareRevision = 0;
    bool beatData = true;
    SavedOpen saved;

    // Reconnect thread.
    std::mutex wakeLock;
    std::condition_variable wake;
    bool wakeRequested = false;
    bool reconnectStop = false;
    // True for the whole of a reconnect, including the wait for the device. The polling calls test
    // it before taking the command lock, so they fail at once instead of blocking behind a reopen.
    std::atomic<bool> reconnectRunning{false};
    std::atomic<bool> reconnectWanted{false}; // cleared when the host opens or closes itself
    std::thread reconnectThread;
};

Library& lib()
{
    // Only the pointer is static, so no destructor runs at exit. Destroying the object while
    // reconnectThread is still joinable would terminate the process.
    static Library* l = new Library;
    return *l;
}

// Runs on the reader thread, so it only leaves a request. Closing the port here would make the
// reader wait for its own end, and taking the command lock would deadlock with a closeLocked that
// holds it while the reader is being stopped.
void requestReconnect()
{
    Library& l = lib();
    l.reconnectWanted = true;
    std::lock_guard lock(l.wakeLock);
    l.wakeRequested = true;
    l.wake.notify_all();
}

// A driver whose port has reported an error stays in place but takes no more commands; a new open
// or a reconnect replaces it.
bool usable(const Library& l)
{
    return l.driver && l.driver->portError() == kPortOk;
}

void closeLocked(Library& l)
{
    delete l.driver; // stops the reader thread and closes the line
    l.driver = nullptr;
}

// Replaces any open driver, and leaves none if the line cannot be opened. The channel table is not
// touched: TW_OpenCOM clears it beforehand, while a reconnect puts its own copy back afterwards.
bool openLocked(Library& l, const std::string& name, std::uint32_t baud, std::uint32_t timeoutMs, bool rts, bool dtr)
{
    closeLocked(l);
    tarnwave::PortTarget target = tarnwave::classifyPortName(name, false);
    // Saved for reconnects (also when this open fails). A bridge device runs at 115200 baud;
    // one opened by serial number is reopened by serial number.
    bool bySerial = target.bridge && baud == TW_OPEN_BY_SERIAL_NUMBER;
    l.saved = SavedOpen{name, target.bridge && !bySerial ? kBridgeBaud : baud, timeoutMs, rts, dtr, true};

    const tarnwave::BridgeOpening bridgeOpening{
        .bySerialNumber = bySerial, .baud = kBridgeBaud, .transferParameter = kBridgeLatency};
    std::unique_ptr<tarnwave::LinePort> line =
        tarnwave::openLineByName(target, name, baud, bridgeOpening, rts, dtr, logLine);
    if (!line)
        return false;
    // The time-out is capped at ten minutes before the cast, so 0xFFFFFFFF becomes 600000 and not
    // a negative int.
    auto port = std::make_unique<HrPort>(
        std::move(line), target.bridge, static_cast<int>(std::min<std::uint32_t>(timeoutMs, 600000)), requestReconnect);
    l.driver = new HrDriver(std::move(port));
    return true;
}

// Channel counting: old receivers answer a check for every channel they have; newer ones
// report the count.
std::uint8_t countChannels(Library& l, HrDriver& d)
{
    // A failed revision query leaves revision at 0 and so takes the path of the old receivers.
    Frame reply;
    std::uint16_t revision = 0;
    if (d.exchange(22, 0, 0, &reply))
        revision = static_cast<std::uint16_t>(reply.p1 << 8 | reply.p2);
    if (revision < kRevisionWithWideIds) {
        // Channel checks need the count in place so their replies' channels are not filtered.
        unsigned channel = 0;
        // The first channel whose check fails ends the count: if 0 to 7 are answered and 8 is not,
        // the result is 8. If all 255 checks succeed, the count is taken as 0.
        while (channel < 255 && d.exchange(2, static_cast<std::uint8_t>(channel), 0))
            ++channel;
        if (channel == 255)
            return 0;
        return static_cast<std::uint8_t>(std::min<unsigned>(channel, kMaxChannels));
    }
    (void)l;
    if (!d.exchange(10, 0, 0, &reply))
        return 0;
    return static_cast<std::uint8_t>(std::min<unsigned>(reply.p2, kMaxChannels));
}

// Brings a freshly opened receiver to a known state; the host calls it after opening, and a
// reconnect calls it itself. The count, reset and delay steps come first, and a failure of either
// command after the count ends the set-up.
bool initLocked(Library& l)
{
    if (!usable(l))
        return false;
    HrDriver& d = *l.driver;
    d.channelCount = countChannels(l, d);
    d.resetRings();
    if (!d.exchange(2, 255, 0))
        return false;
    // Command 14 is also the one setDelayLocked uses. This sets a delay of 6 without recording it
    // in savedDelay, so a delay chosen by the host has to be sent again after every
    // initialisation.
    if (!d.exchange(14, 0, 6))
        return false;
    Frame reply;
    if (d.exchange(22, 0, 0, &reply))
        l.hardwareRevision = static_cast<std::uint16_t>(reply.p1 << 8 | reply.p2);
    // Beat data counts as available unless the receiver gives exactly this answer; a failed
    // exchange leaves it on.
    l.beatData = !(d.exchange(23, 16, 4, &reply) && reply.p1 == 0xB2 && reply.p2 == 0x37);
    d.errorState = 0;
    return true;
}

// Sends the id a byte at a time, highest first: 0x012345 goes out as 0x01 with command 13, 0x23
// with 7 and 0x45 with 8. Receivers below revision 0x200 get only the last two. The table is
// updated only once every part was accepted, so a failure midway can leave the receiver with a
// mixed id that the table does not show.
bool setId24Locked(Library& l, std::uint8_t channel, std::uint32_t id)
{
    if (!usable(l))
        return false;
    HrDriver& d = *l.driver;
    if (l.hardwareRevision >= kRevisionWithWideIds && !d.exchange(13, channel, static_cast<std::uint8_t>(id >> 16)))
        return false;
    if (!d.exchange(7, channel, static_cast<std::uint8_t>(id >> 8))
        || !d.exchange(8, channel, static_cast<std::uint8_t>(id)))
        return false;
    if (channel < l.channels.size())
        l.channels[channel].beltId = id;
    return true;
}

// Also stores the id it read in the table, so an id the host has merely queried is restored after
// a reconnect too.
bool getId24Locked(Library& l, std::uint8_t channel, std::uint32_t& id)
{
    if (!usable(l))
        return false;
    HrDriver& d = *l.driver;
    Frame reply;
    std::uint32_t high = 0;
    if (l.hardwareRevision >= kRevisionWithWideIds) {
        if (!d.exchange(15, channel, 0, &reply))
            return false;
        high = reply.p2;
    }
    if (!d.exchange(9, channel, 0, &reply))
        return false;
    id = high << 16 | std::uint32_t{reply.p1} << 8 | reply.p2;
    if (channel < l.channels.size())
        l.channels[channel].beltId = id;
    return true;
}

bool startLocked(Library& l, std::uint8_t channel)
{
    if (!usable(l) || !l.driver->exchange(3, channel, 0))
        return false;
    if (channel == 255) {
        for (unsigned c = 0; c < l.reportedCount && c < l.channels.size(); ++c)
            l.channels[c].active = true;
    } else {
        // Channel 255 was handled above, so every other 8-bit value is a valid index.
        l.channels[channel].active = true;
    }
    return true;
}

bool setDelayLocked(Library& l, std::uint16_t delay)
{
    if (!usable(l) || !l.driver->exchange(14, static_cast<std::uint8_t>(delay >> 8), static_cast<std::uint8_t>(delay)))
        return false;
    l.savedDelay = delay;
    return true;
}

std::uint16_t numberOfChannelsLocked(Library& l)
{
    if (!usable(l))
        return 0;
    l.reportedCount = l.driver->channelCount;
    return l.reportedCount;
}

void resetChannelTable(Library& l)
{
    l.channels.fill(ChannelEntry{});
    l.savedDelay = kNoDelay;
    l.reportedCount = 0;
}

// One reconnect: wait for the device, reopen, and restore what the host had set up.
void reconnectOnce(Library& l)
{
    tarnwave::bridge().registerDeviceId(kVendorId, kProductId);
    std::array<ChannelEntry, 255> channels;
    std::uint16_t delay;
    SavedOpen saved;
    {
        std::lock_guard lock(l.api);
        // A wake-up can outlast its cause: if the host opened or closed the port since the loss,
        // there is nothing left to do.
        if (!l.reconnectWanted)
            return;
        closeLocked(l);
        // Copied under the lock, because the lock is released while waiting for the device and the
        // host may open or close the port in that time.
        channels = l.channels;
        delay = l.savedDelay;
        saved = l.saved;
    }
    logLine("bridge device lost; waiting for it to come back");
    for (;;) {
        if (tarnwave::bridge().firstDeviceAttached())
            break;
        std::unique_lock lock(l.wakeLock);
        // Serves as the pause between polls and ends early only for an unload. A host that opens
        // or closes the port is noticed after the pause, by the check below.
        if (l.wake.wait_for(lock, std::chrono::milliseconds(500), [&] { return l.reconnectStop; }))
            return;
        if (!l.reconnectWanted)
            return;
    }
    std::lock_guard lock(l.api);
    // Checked again under the command lock, since the host may have acted between the last poll
    // and here.
    if (!l.reconnectWanted || !saved.valid)
        return; // the host took over meanwhile
    if (!openLocked(l, saved.port, saved.baud, saved.timeoutMs, saved.rts, saved.dtr)) {
        logLine("reopening the bridge device failed; waiting for the next loss");
        return;
    }
    l.channels = channels;
    l.savedDelay = delay;
    if (!initLocked(l)) {
        logLine("the reopened receiver did not initialise");
        return;
    }
    // The order matters: initialising has just overwritten the delay, and the belt ids must be in
    // place before their channels are started.
    if (delay != kNoDelay)
        setDelayLocked(l, delay);
    std::uint16_t count = numberOfChannelsLocked(l);
    for (unsigned c = 0; c <= count && c < channels.size(); ++c)
        if (channels[c].beltId != 0)
            setId24Locked(l, static_cast<std::uint8_t>(c), channels[c].beltId);
    for (unsigned c = 0; c <= count && c < channels.size(); ++c)
        if (channels[c].active)
            startLocked(l, static_cast<std::uint8_t>(c));
    logLine("bridge device reopened and set up again");
}

void reconnectLoop()
{
    Library& l = lib();
    for (;;) {
        {
            std::unique_lock lock(l.wakeLock);
            // The predicate catches a request made while a reconnect was still running, when
            // nobody was waiting for the notification. Several requests in that time merge into
            // one.
            l.wake.wait(lock, [&] { return l.wakeRequested || l.reconnectStop; });
            if (l.reconnectStop)
                return;
            l.wakeRequested = false;
        }
        l.reconnectRunning = true;
        // An exception leaving a thread's function would end the host process.
        try {
            reconnectOnce(l);
        } catch (const std::exception& e) {
            logLine(std::string("reconnect failed: ") + e.what());
        }
        l.reconnectRunning = false;
    }
}

// Starts the thread on the first open and keeps it for later ones. Once an unload has begun, no
// new thread is started.
void ensureReconnectThread(Library& l)
{
    std::lock_guard lock(l.wakeLock);
    if (!l.reconnectThread.joinable() && !l.reconnectStop)
        l.reconnectThread = std::thread(reconnectLoop);
}

// Common frame of most exported calls: takes the command lock, refuses when no working port is
// open, and turns an exception into a logged false. The driver reference is valid only while f
// runs.
template <typename F>
bool guarded(F f)
{
    Library& l = lib();
    std::lock_guard lock(l.api);
    try {
        return usable(l) && f(l, *l.driver);
    } catch (const std::exception& e) {
        logLine(std::string("internal error: ") + e.what());
        return false;
    }
}

} // namespace

#define RX_EXPORT extern "C" __attribute__((visibility("default")))

RX_EXPORT bool TW_OpenCOM(const char* port, uint32_t baudRate, uint32_t receiveTimeoutMs, bool rts, bool dtr)
{
    Library& l = lib();
    rtx::ReloadLogDestination(); // the host may have chosen a log file since the last open
    ensureReconnectThread(l);
    std::lock_guard lock(l.api);
    try {
        // The old reader is ended first: a loss it reported must not reopen over this open.
        closeLocked(l);
        l.reconnectWanted = false;
        resetChannelTable(l);
        if (!port)
            return false;
        return openLocked(l, port, baudRate, receiveTimeoutMs, rts, dtr);
    } catch (const std::exception& e) {
        logLine(std::string("open failed: ") + e.what());
        closeLocked(l);
        return false;
    }
}

RX_EXPORT void TW_CloseCOM(void)
{
    Library& l = lib();
    std::lock_guard lock(l.api);
    // Must come before the flag is cleared; the other way round, a loss reported during the close
    // would set the flag again and reopen the port.
    closeLocked(l);            // ends the reader, so a loss it reports comes before the next line
    l.reconnectWanted = false; // the host closed on purpose: nothing to reopen
}

RX_EXPORT bool TW_InitHardware(void)
{
    Library& l = lib();
    std::lock_guard lock(l.api);
    return initLocked(l);
}

RX_EXPORT bool TW_UpdateHardware(void)
{
    if (lib().reconnectRunning)
        return false;
    return guarded([](Library&, HrDriver& d) {
        d.pump(false);
        return true;
    });
}

RX_EXPORT uint16_t TW_GetErrorState(void)
{
    Library& l = lib();
    std::lock_guard lock(l.api);
    // Tests only for a driver, not for a working port, so the last error can still be read after
    // the line has failed. Reading clears it.
    if (!l.driver)
        return 5;
    std::uint16_t e = l.driver->errorState;
    l.driver->errorState = 0;
    return e;
}

RX_EXPORT bool TW_SetTestMode(bool on, uint8_t mode)
{
    return guarded([&](Library&, HrDriver& d) { return d.exchange(27, 0, on ? mode : 0); });
}

RX_EXPORT bool TW_SetID(uint8_t channel, uint16_t id)
{
    return guarded([&](Library& l, HrDriver& d) {
        // Sends only the low two bytes, whatever the hardware revision. The table then holds a
        // 16-bit id, which a reconnect sends with a high byte of 0 where the receiver takes one.
        if (!d.exchange(7, channel, static_cast<std::uint8_t>(id >> 8))
            || !d.exchange(8, channel, static_cast<std::uint8_t>(id)))
            return false;
        if (channel < l.channels.size())
            l.channels[channel].beltId = id;
        return true;
    });
}

RX_EXPORT bool TW_GetID(uint8_t channel, uint16_t* id)
{
    if (id)
        *id = 0;
    return guarded([&](Library& l, HrDriver&) {
        std::uint32_t value = 0;
        if (!getId24Locked(l, channel, value))
            return false;
        // Drops the high byte of a wide id: 0x012345 is returned as 0x2345.
        if (id)
            *id = static_cast<std::uint16_t>(value);
        return true;
    });
}

RX_EXPORT bool TW_SetID24(uint8_t channel, uint32_t id)
{
    return guarded([&](Library& l, HrDriver&) { return setId24Locked(l, channel, id); });
}

RX_EXPORT bool TW_GetID24(uint8_t channel, uint32_t* id)
{
    if (id)
        *id = 0;
    return guarded([&](Library& l, HrDriver&) {
        std::uint32_t value = 0;
        if (!getId24Locked(l, channel, value))
            return false;
        if (id)
            *id = value;
        return true;
    });
}

RX_EXPORT bool TW_StartChannel(uint8_t channel)
{
    return guarded([&](Library& l, HrDriver&) { return startLocked(l, channel); });
}

RX_EXPORT bool TW_StopChannel(uint8_t channel)
{
    return guarded([&](Library& l, HrDriver& d) {
        if (!d.exchange(4, channel, 0))
            return false;
        if (channel == 255) {
            // Clears the whole table, not just the reported channels, so that a reconnect starts
            // none of them.
            for (ChannelEntry& e : l.channels)
                e.active = false;
        } else {
            l.channels[channel].active = false;
        }
        return true;
    });
}

RX_EXPORT bool TW_GetAverageHeartrate(uint8_t channel, uint16_t* state, uint16_t* heartRate)
{
    if (state)
        *state = 0;
    if (heartRate)
        *heartRate = 0;
    if (lib().reconnectRunning)
        return false;
    return guarded([&](Library&, HrDriver& d) {
        d.errorState = 0;
        // A channel out of range still returns true: the host sees 1 in both outputs and error
        // state 2 from TW_GetErrorState.
        if (channel >= d.channelCount) {
            d.errorState = 2;
            if (state)
                *state = 1;
            if (heartRate)
                *heartRate = 1;
            return true;
        }
        HeartRateEntry e;
        if (!d.takeHeartRate(channel, e))
            return false;
        // The two highest values are internal markers and are translated to the interface's
        // constants; other states pass through unchanged.
        if (state)
            *state = e.state == 0xFFFF ? TW_HR_STATE_NO_HEARTRATE : e.state == 0xFFFE ? TW_HR_STATE_SPECIAL : e.state;
        if (heartRate)
            *heartRate = e.heartRate;
        return true;
    });
}

RX_EXPORT bool TW_GetHeartbeat(uint8_t channel, uint32_t* interval)
{
    if (interval)
        *interval = 0;
    if (lib().reconnectRunning)
        return false;
    return guarded([&](Library& l, HrDriver& d) {
        if (!l.beatData)
            return false;
        d.errorState = 0;
        if (channel >= d.channelCount) {
            d.errorState = 2;
            if (interval)
                *interval = 1;
            return true;
        }
        std::uint16_t beat;
        if (!d.takeBeat(channel, beat))
            return false;
        // Converted even when interval is null, so the channel's accumulator takes part for every
        // beat taken.
        std::uint32_t value = convertBeat(beat, d.accumulator(channel));
        if (interval)
            *interval = value;
        return true;
    });
}

RX_EXPORT bool TW_SetPowerdownDelay(uint16_t delay)
{
    return guarded([&](Library& l, HrDriver&) { return setDelayLocked(l, delay); });
}

RX_EXPORT uint16_t TW_GetNumberOfChannels(void)
{
    Library& l = lib();
    std::lock_guard lock(l.api);
    return numberOfChannelsLocked(l);
}

// The first data byte is the high one: p1 = 2 and p2 = 0 give 0x200. The output is zeroed first,
// so a failed call leaves 0 there.
static bool readRevision(std::uint8_t code, uint16_t* revision)
{
    if (revision)
        *revision = 0;
    return guarded([&](Library&, HrDriver& d) {
        Frame reply;
        if (!d.exchange(code, 0, 0, &reply))
            return false;
        if (revision)
            *revision = static_cast<std::uint16_t>(reply.p1 << 8 | reply.p2);
        return true;
    });
}

RX_EXPORT bool TW_GetHWRev(uint16_t* revision)
{
    return readRevision(22, revision);
}
RX_EXPORT bool TW_GetSWRev(uint16_t* revision)
{
    return readRevision(21, revision);
}

RX_EXPORT bool TW_GetSubID(uint8_t channel, uint8_t* subId)
{
    if (subId)
        *subId = 0;
    return guarded([&](Library&, HrDriver& d) {
        Frame reply;
        if (channel >= d.channelCount || !d.exchange(6, channel, 0, &reply))
            return false;
        if (subId)
            *subId = reply.p2;
        return true;
    });
}

RX_EXPORT bool TW_SetSubID(uint8_t channel, uint8_t subId)
{
    return guarded([&](Library&, HrDriver& d) { return channel < d.channelCount && d.exchange(5, channel, subId); });
}

RX_EXPORT bool TW_GetSerialNumber(uint32_t* serialNumber)
{
    if (serialNumber)
        *serialNumber = 0;
    return guarded([&](Library&, HrDriver& d) {
        Frame high, low;
        if (!d.exchange(25, 0, 0, &high) || !d.exchange(26, 0, 0, &low))
            return false;
        // Each half is widened to 32 bits before the shift, which would overflow an int for halves
        // from 0x8000. Halves 0x00C0 and 0xFFEE give 0x00C0FFEE.
        if (serialNumber)
            *serialNumber = (std::uint32_t(high.p1 << 8 | high.p2) << 16) | std::uint32_t(low.p1 << 8 | low.p2);
        return true;
    });
}

// Unload: close the port, then end the reconnect thread.
__attribute__((destructor)) static void shutDownOnUnload()
{
    Library& l = lib();
    // Clears reconnectWanted as well, so a reconnect in progress gives up at its next check.
    TW_CloseCOM();
    {
        std::lock_guard lock(l.wakeLock);
        l.reconnectStop = true;
        l.wake.notify_all();
    }
    // Joined after wakeLock is released, because the thread needs that lock to wake up and see the
    // stop flag.
    if (l.reconnectThread.joinable())
        l.reconnectThread.join();
}
