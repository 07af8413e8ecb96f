#pragma once
// TfrmTavo: the station's engine for the USB receiver and the Oxlet. It sets the receiver up
// through rtxTarnwave32, searches and links the Oxlet on receive channel 0, drains the
// library's queues from two timers (TimerServ), and offers blocking operations (Perform...)
// that send one request and wait, with the event loop running, until a tick has seen the
// answer. Everything runs on the GUI thread.
//
// Waiting: every wait sleeps in steps (100 ms by default) while the event loop serves timers
// and clicks. While a wait runs, the library's queue flags are also looked at every few
// milliseconds and whatever is queued is taken at once, so an answer does not sit in the
// library until the next timer tick. Each waiting loop also has a time limit; when it runs out
// the operation fails as if the link had been lost, so a receiver that stops answering never
// hangs the station. Tests scale the step, the timer periods and the limits through TavoTiming.
//
// The one exception to the GUI thread: the receiver's first handshake may run on a thread of
// its own while the window is built (StartReceiverHandshake). Until DetectReceiver has taken its
// answers the ticks leave the library alone.

// moc needs none of these and cannot parse the C++20 library headers they pull in.
#ifndef Q_MOC_RUN
#include "data/DateTime.h"
#include "watch/LinkLog.h"
#include "watch/ReceiverHandshake.h"
#include "watch/WatchMessages.h"

#include <rtxTarnwave32.h>
#endif

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <array>
#include <cstdint>
#include <functional>
#include <future>
#include <utility>
#include <vector>

namespace oxlet {

class MemberSession;
class TCardioTraindata;
class TdmData;
class TavoObserver;

// The reply the engine waits for: set by a request when it sends its message, cleared by the
// tick that takes the reply (or a failure, or the end of the link).
enum class PendingReply : int32_t {
    None = 0,
    PersonalInfo = 1,
    TargetTable = 3,
    ActivityTable = 4,
    Erase = 5,
    Clock = 6,
    Version = 7,
    // A block read back after writing it, to see that the Oxlet holds what was written.
    ReadBack = 8,
};

// Link state of receive channel 0.
enum class ChannelStatus : uint8_t {
    Idle = 0,
    Searching = 2,
    Linked = 4,
};

// The long pieces of work with the Oxlet, whose progress the engine reports in steps.
enum class LinkWork {
    Linking,     // search, clock, version, personal data: four steps
    Downloading, // training records received of those announced
    Writing,     // each block written, then each block read back
    Erasing,     // the erase request: one step
};

// Periods and limits of the engine, in milliseconds.
struct TavoTiming {
    int stepMs = 100;                // one wait step: the unit of Delay and of every waiting loop
    int timerMs = 1000;              // Timer
    int timer1Ms = 500;              // Timer1
    int queueCheckMs = 2;            // while a wait runs: how often the library's queue flags are read
    int searchSteps = 100;           // PerformSearch waits at most this many steps (about 10 s)
    int replyLimitMs = 15000;        // a reply that has not come by then will not come
    int downloadIdleLimitMs = 30000; // a download with no news for this long has stalled
    int endLinkLimitMs = 5000;       // waiting for the Oxlet to take the end-link message

    // All periods and limits times factor (at least 1 ms each).
    TavoTiming Scaled(double factor) const;
};

class TfrmTavo : public QObject {
    Q_OBJECT

public:
    // session: the member's visit (member number, programme, test, zone model) that the
    // trainings and the uploads use; it must outlive the engine. May be null for link-only use.
    explicit TfrmTavo(MemberSession* session = nullptr, QObject* parent = nullptr);
    ~TfrmTavo() override;

    void SetTiming(const TavoTiming& timing);
    const TavoTiming& Timing() const { return timing_; }
    void SetSession(MemberSession* session) { session_ = session; }
    MemberSession* Session() const { return session_; }

    // --- receiver and link ------------------------------------------------------------------
    // Whether a receiver answers: the answers of a started handshake, else a new handshake.
    bool DetectReceiver();
    // A new handshake, here and now (after one still running has ended).
    bool InitReceiver();
    // Starts the handshake on a thread of its own; DetectReceiver takes its answers. Nothing
    // but the engine's ticks may reach the library meanwhile, and they wait.
    void StartReceiverHandshake();
    // The same for a handshake started before the engine (StartReceiverHandshake in
    // watch/ReceiverHandshake); ignored while one is pending.
    void AdoptReceiverHandshake(std::shared_future<ReceiverHandshake> handshake);
    bool SearchTavo(bool flag);
    bool PerformSearch(bool flag);
    bool StopSearching();
    bool ConnectTOOxlet();
    void Delay(int n);

    // --- trainings --------------------------------------------------------------------------
    void GetTrainingData();
    // Downloads the trainings and hands them to the member's ledger, which stores the new ones
    // and credits them (LastDownload_, PointsRegistered_); an Oxlet of another programme is then
    // erased. Throws when the ledger could not store them (nothing committed, nothing erased).
    bool PerformGetTrainingData();
    void EraseTrainingData();
    bool PerformEraseTrainingData();
    // Whether the linked Oxlet holds the member's current programme: it shows the programme's
    // start day and was not re-linked from another member. Its trainings are otherwise stored,
    // credited only within the current programme's weeks, and then erased.
    bool CarriesProgramme() const;

    // --- personal data, clock, version, targets, activities ----------------------------------
    void GetPersonaldata();
    bool PerformGetPersonalInfo();
    void Getversiondata();
    bool PerformGetVersion();
    void SetDateTime();
    bool PerformSetdateTime();
    void GetTargetPoints();
    void GetActivitiesData();
    bool SetPersonaldata();
    bool PerformSetPersonaldata();
    bool SetTargetPoints();
    bool SetActivitiesdata();
    void FillTraining();
    // The tables FillTraining computed, written and confirmed; false, and nothing written, when
    // a database error kept part of them from being computed.
    bool WriteComputedTables();
    bool PerformTrainingData();
    bool PerformWatchFullUpload();
    bool PerformTrainUpload(bool bErased);

    // Whole training records the running (or last) download has received so far; every piece
    // of download news also emits LinkStateChanged, so a screen can show the progress.
    int DownloadedTrainings() const { return static_cast<int>(lastDownloadSize_ / watch::TTrainingRecord::kSize); }

    // --- the link log -------------------------------------------------------------------------
    const LinkLog& Log() const { return linkLog_; }
    LinkLog& Log() { return linkLog_; }

    // The station clock used for the Oxlet's clock and "EnteredAt" (default: local now).
    std::function<TDateTime()> Clock;

    // --- link state: what the engine knows of the receiver and the Oxlet --------------------
    // What the last training download stored and credited (both 0 until it has stored).
    struct DownloadResult {
        int storedTrainings = 0; // rows the download added
        int creditedPoints = 0;  // tenths of a point the download credited
    };
    const DownloadResult& LastDownload() const { return LastDownload_; }
    ChannelStatus LinkStatus() const { return channelStatus_; }
    bool FoundOnce() const { return bFoundOnce_; }
    bool Ready() const { return bReady_; }
    int32_t FoundDevices() const { return nFoundDevices_; }
    uint8_t Channels() const { return nChannels_; }
    const rtxUsbDeviceInfo& USBDeviceInfo() const { return USBDeviceInfo_; }
    const rtxDevInfo& DeviceInfo() const { return DeviceInfo_; }
    // The reply a request waits for (None: nothing awaited).
    PendingReply AwaitedReply() const { return m_bMsgDataRequest_; }
    // A training download is running.
    bool Downloading() const { return m_fDownload_; }
    // The Oxlet's serial number and the member number stored in it (0: none linked).
    int32_t SN() const { return SN_; }
    int32_t MFPID() const { return MFPID_; }
    // Another member's Oxlet answered while the link was searched for (0: none).
    int32_t OnlineID() const { return OnlineID_; }
    int32_t TrainingsCount() const { return TrainingsCount_; }
    // The last download credited points to the programme.
    bool PointsRegistered() const { return PointsRegistered_; }
    const std::array<uint8_t, 2>& HardwareVersion() const { return hardwareversion_; }
    const std::array<uint8_t, 2>& SoftwareVersion() const { return softwareversion_; }
    // The Oxlet uses the newer block layouts (its version says so).
    bool NewVersion() const { return bNewversion_; }
    int32_t BeltID() const { return beltID_; }
    // The personal data, targets and activities as last read from or written to the Oxlet.
    const watch::Tpersonal_info& PersonalInfo() const { return PersonalInfo_; }
    const watch::Tpersonal_infoNew& PersonalInfoNew() const { return PersonalInfoNew_; }
    const watch::TTargetPoints& TargetPoints() const { return TargetPoints_; }
    const watch::TActivitiesData& ActivitiesData() const { return ActivitiesData_; }
    const watch::TActivitiesDataNew& ActivitiesDataNew() const { return ActivitiesDataNew_; }
    TDateTime TavoBirthdate() const { return TavoBirthdate_; }
    TDateTime TavoTestDate() const { return TavoTestDate_; }
    TDateTime TavoStartTraindate() const { return TavoStartTraindate_; }
    uint8_t TavoWeight() const { return TavoWeight_; }
    uint16_t Factor() const { return Factor_; }
    uint8_t IANTHR() const { return IANTHR_; }
    uint8_t TavoFitLevel() const { return TavoFitLevel_; }
    // The check-in re-linked this Oxlet to another member: whatever programme and trainings it
    // holds are previousWearer's (0: not known). Cleared at every search and by a confirmed
    // full upload.
    bool Relinked() const { return bRelinked_; }
    int32_t PreviousWearer() const { return previousWearer_; }
    void MarkRelinked(int32_t previousWearer)
    {
        bRelinked_ = true;
        previousWearer_ = previousWearer;
    }
    // The check-in found the Oxlet linked to another member: its trainings are his from now on.
    void SetOxletMember(int32_t memberId) { MFPID_ = memberId; }
    // A new check-in: nobody else's Oxlet answered yet.
    void ClearOnlineID() { OnlineID_ = 0; }
    // The visit ended: no member on the link.
    void ForgetMember()
    {
        OnlineID_ = 0;
        MFPID_ = 0;
    }
    // Reception level of the last data packet as the diagnostic panel shows it.
    int LastReceptionLevel() const { return LastReceptionLevel_; }
    // Waits that ran out of time (for logs and tests).
    int TimedOutWaits() const { return TimedOutWaits_; }

    // Test seams: forget the versions and the personal data read so far, so that a test sees
    // whether the next read fills them; stop waiting for the reply of the request just sent.
    void ForgetReadValues()
    {
        softwareversion_ = {0, 0};
        TavoWeight_ = 0;
        PersonalInfoNew_ = {};
    }
    void StopAwaitingReply() { m_bMsgDataRequest_ = PendingReply::None; }

    QTimer Timer;
    QTimer Timer1;

    // Told where the engine's time goes (pauses, waits, receiver commands, storing); null for
    // none. The observer must outlive the engine or be detached first.
    void SetObserver(TavoObserver* observer) { observer_ = observer; }
    TavoObserver* Observer() const { return observer_; }

public slots:
    void TimerServ();

signals:
    // Emitted by a tick that changed what a waiting loop looks at, so the wait wakes at once.
    void LinkStateChanged();
    // done of total steps of a piece of work; 0 of total when it starts. A step that failed is
    // not reported, so a piece of work that fails never reaches its total.
    void WorkProgress(LinkWork work, int done, int total);

private:
    // Link state (declaration order of the engine's fields).
    PendingReply m_bMsgDataRequest_ = PendingReply::None;
    bool m_fDownload_ = false;
    uint8_t nChannels_ = 0;
    int32_t nFoundDevices_ = 0;
    ChannelStatus channelStatus_ = ChannelStatus::Idle;
    bool PointsRegistered_ = false;
    int32_t MFPID_ = 0;
    int32_t OnlineID_ = 0;
    int32_t TrainingsCount_ = 0;
    int32_t SN_ = 0;
    watch::Tpersonal_info PersonalInfo_;
    watch::Tpersonal_infoNew PersonalInfoNew_;
    watch::TTargetPoints TargetPoints_;
    watch::TActivitiesData ActivitiesData_;
    watch::TActivitiesDataNew ActivitiesDataNew_;
    std::array<watch::TTrainingRecord, watch::kMaxTrainings> TrainingData_{};
    TDateTime TavoBirthdate_;
    TDateTime TavoTestDate_;
    TDateTime TavoStartTraindate_;
    uint8_t TavoWeight_ = 0;
    uint16_t Factor_ = 0;
    uint8_t IANTHR_ = 0;
    int32_t ccf_ = 0;
    uint8_t TavoFitLevel_ = 0;
    bool bReady_ = false;
    bool bSuccess_ = false;
    bool bFoundOnce_ = false;
    rtxUsbDeviceInfo USBDeviceInfo_{};
    rtxDevInfo DeviceInfo_{};
    rtxRxModeEntry ProfileList_{}; // 2 bytes: {channel count, profile}
    std::array<uint8_t, 2> hardwareversion_{};
    std::array<uint8_t, 2> softwareversion_{};
    int32_t beltID_ = 0;
    bool bNewversion_ = false;
    // The check-in re-linked this Oxlet to another member: whatever programme and trainings it
    // holds are the previous wearer's. Cleared at every search and by a confirmed full upload.
    bool bRelinked_ = false;
    // False when a database error kept part of the programme's Oxlet tables from being computed:
    // such tables are not written, or the Oxlet would be left with zones of 0 as if done.
    bool bTablesComputed_ = true;
    // The member number a re-linked Oxlet carried: whose trainings it holds (0: none known).
    int32_t previousWearer_ = 0;

    // Reception level of the last data packet as the diagnostic panel shows it.
    int LastReceptionLevel_ = 0;
    // Waits that ran out of time (for logs and tests).
    int TimedOutWaits_ = 0;

    DownloadResult LastDownload_;

    void FormCreate();
    void FormDestroy();
    // The engine's side of a handshake: its log lines, what it found, ready or not.
    bool TakeHandshake(const ReceiverHandshake& handshake);
    // The handshake started by StartReceiverHandshake, until DetectReceiver takes it.
    std::shared_future<ReceiverHandshake> handshake_;
    void ResetWatchData();
    // Takes at most one record from each of the library's queues (the body of a tick).
    void ServeQueues();
    bool TakeDataRecord(); // true when the record ended the link
    void TakeMessageRecord();
    void TakeDownloadNews();
    void StoreReply(const uint8_t* data, std::size_t length);

    // Tell the observer a waiting loop starts and ends; a tick that ends what is awaited calls
    // MarkAnswered.
    void BeginWait();
    void MarkAnswered();
    void EndWait();
    friend class ReceiverExchange;

    // One wait step: the event loop runs for up to stepMs, ending early when a tick changed
    // the link state. Meanwhile the queues are served as soon as their flags show a record.
    void WaitStep();
    // Waits while m_bMsgDataRequest_ equals awaited, within the reply limit. True when the
    // request was answered (cleared); on time-out the request is dropped and false.
    bool WaitForReply(PendingReply awaited, const char* what);
    // After a wait ran out: forget replies and downloads still on their way on channel 0.
    void DropPendingReplies();
    bool SendMessage(const watch::StationMessage& message);
    bool WriteBlock(watch::BlockAddress block, const uint8_t* data);
    // The receiver taking a block write says nothing of the Oxlet, which confirms no writes:
    // every block written since BeginBlockWrites is read back over the radio and compared.
    // True only when each reads back as written and no write was reported failed meanwhile.
    void BeginBlockWrites();
    bool ConfirmWrittenBlocks();
    TDateTime Now() const;
    TCardioTraindata* Programme() const;

    // An upload's steps: its blocks written and read back (0 total: no upload runs).
    void BeginUploadSteps();
    void UploadStepDone();
    void EndUploadSteps() { uploadTotal_ = 0; }

    // Training download helpers (TavoTrainings.cpp).
    bool WaitForDownload();

    MemberSession* session_ = nullptr;
    TavoTiming timing_;
    LinkLog linkLog_;
    int tickDepth_ = 0;
    QElapsedTimer lastDownloadNews_;
    TavoObserver* observer_ = nullptr;
    uint32_t lastDownloadSize_ = 0;
    // Block writes the receiver took since BeginBlockWrites, with the bytes written.
    std::vector<std::pair<watch::BlockAddress, std::vector<uint8_t>>> writtenBlocks_;
    bool blockWriteFailed_ = false; // a failure came back while no reply was awaited
    std::vector<uint8_t> readBack_; // the last block read back
    int uploadDone_ = 0;
    int uploadTotal_ = 0;
};

// Brackets one receiver command (one exchange over the serial line) for the observer.
class ReceiverExchange {
public:
    explicit ReceiverExchange(TfrmTavo& tavo);
    ~ReceiverExchange();
    ReceiverExchange(const ReceiverExchange&) = delete;
    ReceiverExchange& operator=(const ReceiverExchange&) = delete;

private:
    TavoObserver* observer_;
};

} // namespace oxlet
