#pragma once
// cDeviceDriver: owns the serial port to one receiver, the worker thread that reads it, the
// reply queue, the channel tables, the data and message queues and the download buffer, and
// offers one method per receiver command.
//
// Threads:
//  - The worker thread (started by the constructor, ended by the destructor) reads the port,
//    cuts frames and fills the queues. Nothing here is called on it from outside.
//  - The host thread: everything public. Open, Close and every command method (they send a
//    frame and wait for its reply) are meant for ONE caller thread at a time; two callers would
//    steal each other's replies. The queue readers (GetState, TxGetState, GetData,
//    GetMessageData, GetDownload) and the read-only accessors only take short locks and may run
//    on any thread.
//
// Every command method returns true when the receiver answered within the exchange's attempts
// (3 attempts, each one frame and one reply wait, 1000 ms by default); the methods that read
// values out of the reply return true only when the reply had the expected code and length, and
// leave their outputs untouched otherwise. A reply with code 64 ends any wait. Only replies that
// arrive while an exchange waits count: whatever came before it (a late answer to a command that
// gave up, anything from before Open or Close) is dropped.
//
// Channel arguments run 0..199; 255 means "all" for ChannelStart, ChannelStop, ChannelReset and
// ChannelClear (and is sent unarmed by ChannelRequestDownload). Channels 200..254 are refused:
// nothing is sent and the result is false.

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>

#include "DownloadBuffer.h"
#include "DriverRecords.h"
#include "EventQueue.h"
#include "FrameCodec.h"
#include "ReplyQueue.h"
#include "Sync.h"
#include "Thread.h"
#include "linux/SerialPort.h"
#include "linux/Wakeup.h"

namespace rtx {

class cDeviceDriver : public cThread {
public:
    cDeviceDriver();
    ~cDeviceDriver() override;
    cDeviceDriver(const cDeviceDriver&) = delete;
    cDeviceDriver& operator=(const cDeviceDriver&) = delete;

    // ---- driver frame ----
    bool IsReady() const { return ready_.load(); }
    // Opens the port at 115200 8N1. For device type 7 also waits for the receiver's start-up
    // notice (10 s by default) and closes the port again when it does not come.
    bool Open(uint16_t deviceType, const std::string& portName);
    bool Close();
    bool IsOpen() const { return open_.load(); }

    // Building blocks of every command (public for the service exports and for tests).
    bool SendFrame(uint8_t code, std::span<const uint8_t> payload);
    bool WaitReply(uint8_t code, ReplyRecord& reply, std::chrono::milliseconds timeout);
    bool Exchange(uint8_t code, std::span<const uint8_t> payload, ReplyRecord& reply);

    // Time-outs: the reply wait of each exchange attempt (1000 ms) and the start-up notice
    // wait of Open (10000 ms). Tests shorten them; the library never changes them.
    void SetReplyTimeout(std::chrono::milliseconds t) { replyTimeoutMs_.store(t.count()); }
    void SetStartupNoticeTimeout(std::chrono::milliseconds t) { noticeTimeoutMs_.store(t.count()); }

    // ---- device ----
    bool InitHardware(uint8_t* channelCount); // command 1
    bool GetInfo(DevInfoRecord* info);        // command 4

    // ---- configuration ----
    // entries: entryCount pairs {channel count, profile}.
    bool RxMode(uint8_t totalChannels, const uint8_t* entries, uint8_t entryCount); // command 2
    // Only mode and identifier go on the wire; the other three values are accepted and kept
    // off the frame, as receivers of this generation expect a 4-byte payload.
    bool TxMode(uint8_t mode, uint32_t id, uint8_t extra8, uint16_t extra16a,
                uint16_t extra16b);         // command 3
    bool ThresholdLevel(uint8_t value);     // command 9
    bool LinkFailureLimit(uint8_t value);   // command 10
    bool SearchTimeout(uint8_t value);      // command 11
    bool PairingSensitivity(uint8_t value); // command 12
    bool SearchRatio(uint8_t value);        // command 13

    // ---- receive channels ----
    bool GetState(uint16_t* flags) const;                      // 1 data, 2 message, 4 download news; true if any
    bool ChannelReset(uint8_t channel);                        // command 20
    bool ChannelSetProfile(uint8_t channel, uint8_t profile);  // command 21
    bool ChannelGetProfile(uint8_t channel, uint8_t* profile); // command 22
    bool ChannelSetID(uint8_t channel, uint32_t id);           // command 23
    bool ChannelGetID(uint8_t channel, uint32_t* id);          // command 24
    bool ChannelGetState(uint8_t channel, uint8_t* linkState, uint8_t* messageState,
                         uint8_t* downloadState); // command 27
    bool ChannelStart(uint8_t channel);           // command 25
    bool ChannelStop(uint8_t channel);            // command 26
    bool ChannelSendMessage(uint8_t channel, uint8_t messageCode,
                            const uint8_t* data5); // command 28
    bool ChannelSendMessageData(uint8_t channel, uint16_t offset, uint8_t length,
                                const uint8_t* data); // command 29, length 0..61
    bool ChannelRequestDownload(uint8_t channel, uint8_t type, uint32_t start,
                                uint32_t length); // command 30
    bool ChannelClear(uint8_t channel);           // command 31

    // Queue readers; need no open port. data5 gets 5 bytes, data48 up to 48.
    bool GetData(uint8_t* channel, uint8_t* kind, uint8_t* firstValue, uint8_t* secondValue, uint8_t* data5);
    bool GetMessageData(uint8_t* channel, uint8_t* status, uint8_t* messageCode, uint8_t* length, uint8_t* data48);
    // size: in = capacity of data (bytes), out = bytes received in order. data may be null.
    bool GetDownload(uint8_t* channel, uint8_t* status, uint8_t* tag, uint32_t* startAddress, uint32_t* size,
                     uint8_t* data);

    // ---- transmit mode ----
    bool TxGetState(uint16_t* flags) const;                 // fills 1/16/32; always returns false
    bool TxStart();                                         // command 33
    bool TxStop();                                          // command 34
    bool TxWriteData(const uint8_t* data5, uint8_t length); // command 35, length 5 only
    bool TxSetStandbyInfo(uint8_t info);                    // command 36

    // ---- service ----
    bool CfgMemWrite(uint8_t address, const uint8_t* data, uint8_t length); // command 17
    // Sends 0x00 0x10 followed by *extra zero bytes; 16 bytes of the reply go to data16.
    bool CfgMemRead(uint8_t* data16, const uint8_t* extra);                        // command 18
    bool MemoryRead(uint16_t address, uint8_t* data, const uint8_t* count);        // 14 + 16
    bool MemoryWrite(uint16_t address, const uint8_t* data, const uint8_t* count); // 14 + 15
    bool TestSendCmd(uint8_t code, const uint8_t* payload, uint8_t length);        // length cut to 5
    bool InvokeBsl();                                                              // command 6

    // ---- state, for the exports and for tests ----
    uint8_t ChannelCount() const { return channelCount_.load(); }
    bool ChannelActive(uint8_t channel) const;
    uint8_t ChannelMessageState(uint8_t channel) const;
    bool StartupNoticeSeen() const { return startupNotice_.load(); }
    cSerialPort::Failure LastPortFailure() const;
    const cDownloadBuffer& Download() const { return download_; }
    // Times the worker woke up (benchmarks watch how often it runs while idle).
    uint64_t WorkerWakeups() const { return wakeups_.load(); }
    uint64_t DroppedFrames() const { return droppedFrames_.load(); }
    std::size_t QueuedReplies() const { return replies_.Size(); }
    // Replies dropped because no command was waiting for them (late or stale).
    uint64_t DiscardedReplies() const { return replies_.Discarded(); }
    std::size_t QueuedDataRecords() const { return dataQueue_.Size(); }
    std::size_t QueuedMessageRecords() const { return messageQueue_.Size(); }
    // Records dropped because the host left a full queue undrained.
    uint64_t DroppedDataRecords() const { return dataQueue_.Dropped(); }
    uint64_t DroppedMessageRecords() const { return messageQueue_.Dropped(); }

protected:
    void Run() override;
    void OnStopRequested() override;

private:
    bool IsChannelArgument(uint8_t channel, bool allowAll) const;
    bool SimpleCommand(uint8_t code, std::span<const uint8_t> payload);
    bool ChannelCommandWithdrawing(uint8_t code, uint8_t channel);
    void WithdrawChannel(uint8_t channel);
    void ResetState();
    void ClosePortLocked();
    void RunOnce(); // one turn of the worker loop
    void AbandonPort(const char* what) noexcept;
    std::size_t ReadAndParse(); // bytes taken off the line
    template <typename Record>
    void Queue(cEventQueue<Record>& queue, const Record& record, const char* what);
    void Dispatch(const ReplyRecord& frame);
    bool EventChannelAccepted(uint8_t channel, bool needActive) const;
    std::chrono::milliseconds ReplyTimeout() const { return std::chrono::milliseconds(replyTimeoutMs_.load()); }

    std::atomic<bool> ready_{false};
    std::atomic<bool> open_{false};
    std::atomic<bool> startupNotice_{false};
    std::atomic<uint8_t> channelCount_{0};
    std::atomic<int64_t> replyTimeoutMs_{1000};
    std::atomic<int64_t> noticeTimeoutMs_{10000};
    std::atomic<uint64_t> wakeups_{0};
    std::atomic<uint64_t> droppedFrames_{0};
    // Bumped by every Open, so the worker starts each port with a clean parser even when it
    // never saw the previous port close.
    std::atomic<uint32_t> portGeneration_{0};

    // Single bytes written by both threads; atomics make them visible without a lock.
    std::array<std::atomic<uint8_t>, kChannelTableSize> active_{};
    std::array<std::atomic<uint8_t>, kChannelTableSize> messageState_{};

    cDownloadBuffer download_;
    cEventQueue<DataRecord> dataQueue_;
    cEventQueue<MessageRecord> messageQueue_;
    cReplyQueue replies_;

    // portLock_ guards each call on the port. readerLock_ is held by the worker while it waits
    // on and reads from the port's descriptor, so Open and Close can retire the descriptor only
    // once the worker has let go of it (order: readerLock_, then portLock_, then queue locks).
    mutable cLock portLock_;
    std::mutex readerLock_;
    cSerialPort port_;
    cEvent portOpenEvent_{cEvent::kManualReset};
    cEvent startupNoticeEvent_{cEvent::kManualReset};
    cWakeup wakeup_;

    // Worker-owned.
    cFrameParser parser_;
    uint32_t parserGeneration_ = 0;
    std::array<uint8_t, 4000> receiveBuffer_{};
};

} // namespace rtx
