// The driver's frame: construction and the worker thread, open and close, sending frames and
// the command exchange, and routing of every frame that comes in.
#include "DeviceDriver.h"

#include <cstring>
#include <exception>

#include "DriverLog.h"
#include "ReceiverEvents.h"
#include "rtxTarnwave32.h"

namespace rtx {

namespace {
constexpr uint8_t kCodeInitHardware = 1;
constexpr uint8_t kCodeGetInfo = 4;
constexpr uint8_t kCodeChannelStart = 25;
constexpr uint8_t kCodeSendMessage = 28;
constexpr uint8_t kCodeRequestDownload = 30;
constexpr int kExchangeAttempts = 3;
// While the port reports a hang-up with nothing to read (receiver pulled, pty master gone),
// look again at this pace instead of spinning.
constexpr int kHangUpRetryMillis = 15;
} // namespace

cDeviceDriver::cDeviceDriver()
{
    for (auto& a : active_)
        a.store(0);
    for (auto& m : messageState_)
        m.store(0);
    if (!wakeup_.Valid()) {
        LogDriver("could not create the worker's wake-up descriptor; driver not ready");
        return;
    }
    if (!Start())
        return;
    ready_.store(true);
}

cDeviceDriver::~cDeviceDriver()
{
    Stop(); // wakes the worker and waits until it has left its loop
    std::lock_guard<std::mutex> reader(readerLock_);
    std::lock_guard<cLock> port(portLock_);
    portOpenEvent_.Reset();
    port_.Close();
}

void cDeviceDriver::OnStopRequested()
{
    wakeup_.Signal();
}

// ---------------------------------------------------------------- worker thread

void cDeviceDriver::Run()
{
    parser_.Reset();
    while (!StopRequested()) {
        wakeups_.fetch_add(1, std::memory_order_relaxed);
        try {
            RunOnce();
        } catch (const std::exception& e) {
            AbandonPort(e.what());
        } catch (...) {
            AbandonPort("unknown error");
        }
    }
}

void cDeviceDriver::RunOnce()
{
    if (!portOpenEvent_.IsSet()) {
        // No port: sleep until Open (or the destructor) wakes us.
        WaitForPortOrWakeup(-1, wakeup_, -1);
        return;
    }
    std::unique_lock<std::mutex> reader(readerLock_);
    if (!portOpenEvent_.IsSet() || StopRequested())
        return;
    if (const uint32_t g = portGeneration_.load(); g != parserGeneration_) {
        parserGeneration_ = g;
        parser_.Reset();
    }
    const WaitResult r = WaitForPortOrWakeup(port_.Descriptor(), wakeup_, -1);
    if (r == WaitResult::PortReadable) {
        // Readable yet nothing taken (a line error held the bytes back): the next look
        // reads them; pause as briefly as the polling design would.
        if (ReadAndParse() == 0)
            WaitForPortOrWakeup(-1, wakeup_, 1);
    } else if (r == WaitResult::PortHungUp || r == WaitResult::Failed) {
        ReadAndParse(); // whatever is left, then pause before looking again
        WaitForPortOrWakeup(-1, wakeup_, kHangUpRetryMillis);
    }
}

void cDeviceDriver::AbandonPort(const char* what) noexcept
{
    // Whatever went wrong (memory running out while queueing, most likely), the host process
    // must live on: the port is closed and the host sees the receiver as gone.
    try {
        LogDriver("worker failed (%s); port closed", what);
        portOpenEvent_.Reset();
        open_.store(false);
        std::lock_guard<std::mutex> reader(readerLock_);
        std::lock_guard<cLock> port(portLock_);
        ClosePortLocked();
        replies_.Clear();
        parser_.Reset();
    } catch (...) {
        // Nothing more can be done; the loop goes on waiting for the next Open.
    }
}

std::size_t cDeviceDriver::ReadAndParse()
{
    std::size_t taken = 0;
    if (!ready_.load())
        return 0;
    std::size_t waiting;
    {
        std::lock_guard<cLock> g(portLock_);
        waiting = port_.BytesWaiting();
    }
    // More than the receive buffer holds is taken in several reads.
    while (waiting > 0) {
        std::size_t got = 0;
        bool ok;
        {
            std::lock_guard<cLock> g(portLock_);
            ok = port_.Read(receiveBuffer_.data(), std::min(waiting, receiveBuffer_.size()), &got);
        }
        if (!ok || got == 0)
            break;
        waiting -= std::min(waiting, got);
        taken += got;
        const uint64_t droppedBefore = parser_.Dropped();
        parser_.Feed(std::span<const uint8_t>(receiveBuffer_.data(), got),
                     [this](const ReplyRecord& f) { Dispatch(f); });
        if (const uint64_t dropped = parser_.Dropped() - droppedBefore) {
            droppedFrames_.fetch_add(dropped);
            LogDriver("dropped %llu malformed frame(s) from the receiver", static_cast<unsigned long long>(dropped));
        }
    }
    return taken;
}

template <typename Record>
void cDeviceDriver::Queue(cEventQueue<Record>& queue, const Record& record, const char* what)
{
    if (!queue.Push(record))
        LogDriver("%s queue full (%zu records, host not reading); oldest dropped, %llu so far", what, queue.Bound(),
                  static_cast<unsigned long long>(queue.Dropped()));
}

bool cDeviceDriver::EventChannelAccepted(uint8_t channel, bool needActive) const
{
    // The tables hold 200 channels, whatever count the receiver claims.
    if (channel >= channelCount_.load() || channel >= kChannelTableSize)
        return false;
    return !needActive || active_[channel].load() != 0;
}

void cDeviceDriver::Dispatch(const ReplyRecord& f)
{
    switch (f.code) {
    case kCodeInitHardware:
    case kCodeGetInfo:
        channelCount_.store(f.payload[0]);
        replies_.Push(f);
        break;
    case kCodeRequestDownload:
        download_.StartAcknowledged();
        replies_.Push(f);
        break;
    case kEventDataPacket:
        if (EventChannelAccepted(EventChannel(f), true))
            Queue(dataQueue_, DecodeDataPacket(f), "data");
        break;
    case kEventData:
        if (EventChannelAccepted(EventChannel(f), true))
            Queue(dataQueue_, DecodeDataEvent(f), "data");
        break;
    case kEventChannelStatus:
        if (EventChannelAccepted(EventChannel(f), false))
            Queue(dataQueue_, DecodeChannelStatus(f), "data");
        break;
    case kEventMessage:
        if (EventChannelAccepted(EventChannel(f), true)) {
            const MessageRecord m = DecodeMessageEvent(f);
            messageState_[m.channel].store(m.status);
            Queue(messageQueue_, m, "message");
        }
        break;
    case kEventDownload:
        if (EventChannelAccepted(EventChannel(f), true)) {
            if (auto chunk = DecodeDownloadEvent(f)) {
                download_.Apply(*chunk);
            } else {
                LogDriver("download chunk with a %u-byte payload on channel %u; dropped", unsigned(f.length),
                          unsigned(EventChannel(f)));
            }
        }
        break;
    case kCodeStartupNotice:
        channelCount_.store(f.payload[0]);
        startupNotice_.store(true);
        startupNoticeEvent_.Set();
        replies_.Push(f);
        break;
    default:
        replies_.Push(f);
        break;
    }
}

// ---------------------------------------------------------------- open and close

void cDeviceDriver::ResetState()
{
    messageQueue_.Clear();
    dataQueue_.Clear();
    download_.Reset();
    for (std::size_t i = 0; i < kChannelTableSize; ++i) {
        messageState_[i].store(0);
        active_[i].store(0);
    }
}

void cDeviceDriver::ClosePortLocked()
{
    port_.Close();
    ResetState();
}

bool cDeviceDriver::Open(uint16_t deviceType, const std::string& portName)
{
    if (!ready_.load())
        return false;
    {
        // Take the descriptor away from the worker before touching the port.
        portOpenEvent_.Reset();
        wakeup_.Signal();
        std::lock_guard<std::mutex> reader(readerLock_);
        std::lock_guard<cLock> port(portLock_);
        startupNotice_.store(false);
        startupNoticeEvent_.Reset();
        open_.store(false);
        if (port_.IsOpen())
            port_.Close();
        ResetState();
        replies_.Clear(); // nothing from the previous port answers a command on this one
        const bool opened =
            port_.Open(portName, kBaudCode115200, kDataBitsCode8, kParityCodeNone, kStopBitsCodeOne, kFlowCodeNone);
        if (opened) {
            portGeneration_.fetch_add(1);
            portOpenEvent_.Set();
        } else {
            const auto& f = port_.LastFailure();
            LogDriver("%s %s (%s)", f.text.c_str(), portName.c_str(), std::strerror(f.systemError));
        }
        if (!opened) {
            ClosePortLocked();
            return false;
        }
    }
    wakeup_.Signal(); // the worker starts reading
    // Receivers behind a bridge announce themselves with a start-up notice after opening.
    if (deviceType == RTX_DEVICE_TYPE_BRIDGE) {
        if (!startupNoticeEvent_.Wait(std::chrono::milliseconds(noticeTimeoutMs_.load()))) {
            LogDriver("no start-up notice from the receiver on %s; port closed", portName.c_str());
            Close();
            return false;
        }
    }
    open_.store(true);
    return true;
}

bool cDeviceDriver::Close()
{
    if (!ready_.load())
        return false;
    portOpenEvent_.Reset();
    wakeup_.Signal();
    open_.store(false);
    std::lock_guard<std::mutex> reader(readerLock_);
    std::lock_guard<cLock> port(portLock_);
    ClosePortLocked();
    replies_.Clear();
    return true;
}

cSerialPort::Failure cDeviceDriver::LastPortFailure() const
{
    std::lock_guard<cLock> g(portLock_);
    return port_.LastFailure();
}

// ---------------------------------------------------------------- frames and exchange

bool cDeviceDriver::SendFrame(uint8_t code, std::span<const uint8_t> payload)
{
    const std::vector<uint8_t> frame = BuildCommandFrame(code, payload);
    if (frame.empty())
        return false;
    // The channel tables follow what we send, before it is on the wire, so that an answer
    // racing back finds the channel already active.
    if (!payload.empty()) {
        const uint8_t channel = payload[0];
        if (code == kCodeChannelStart) {
            if (channel == kAllChannels) {
                for (auto& a : active_)
                    a.store(1);
            } else if (channel < kChannelTableSize) {
                active_[channel].store(1);
            }
        } else if (code == kCodeSendMessage && channel < kChannelTableSize) {
            messageState_[channel].store(2);
        }
    }
    if (!ready_.load())
        return false;
    std::lock_guard<cLock> g(portLock_);
    return port_.Write(frame.data(), frame.size());
}

bool cDeviceDriver::WaitReply(uint8_t code, ReplyRecord& reply, std::chrono::milliseconds timeout)
{
    return replies_.WaitFor(code, kCodeAnyReply, reply, std::chrono::steady_clock::now() + timeout);
}

bool cDeviceDriver::Exchange(uint8_t code, std::span<const uint8_t> payload, ReplyRecord& reply)
{
    cReplyExchange exchange(replies_);
    for (int attempt = 0; attempt < kExchangeAttempts; ++attempt) {
        if (!SendFrame(code, payload))
            continue;
        if (WaitReply(code, reply, ReplyTimeout()))
            return true;
    }
    return false;
}

} // namespace rtx
