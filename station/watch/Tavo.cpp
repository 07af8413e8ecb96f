// Receiver set-up, the search and link of the Oxlet, the timer tick that drains the library's
// queues, and the request-and-wait mechanism.
#include "watch/Tavo.h"

#include "data/StationLog.h"
#include "watch/TavoObserver.h"
#include "watch/ReceiverHandshake.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>

namespace oxlet {

using namespace watch;

namespace {

int ScaledMs(int ms, double factor)
{
    return std::max(1, static_cast<int>(std::lround(ms * factor)));
}

} // namespace

TavoTiming TavoTiming::Scaled(double factor) const
{
    TavoTiming t = *this;
    t.stepMs = ScaledMs(stepMs, factor);
    t.timerMs = ScaledMs(timerMs, factor);
    t.timer1Ms = ScaledMs(timer1Ms, factor);
    t.queueCheckMs = ScaledMs(queueCheckMs, factor);
    t.replyLimitMs = ScaledMs(replyLimitMs, factor);
    t.downloadIdleLimitMs = ScaledMs(downloadIdleLimitMs, factor);
    t.endLinkLimitMs = ScaledMs(endLinkLimitMs, factor);
    return t;
}

// ---------------------------------------------------------------------------------------
// Life

TfrmTavo::TfrmTavo(MemberSession* session, QObject* parent) : QObject(parent), session_(session)
{
    FormCreate();
}

TfrmTavo::~TfrmTavo()
{
    FormDestroy();
}

void TfrmTavo::FormCreate()
{
    // The receiver library's lines belong next to the station's own.
    RouteReceiverLibraryLog(LogFolder());
    bFoundOnce_ = false;
    channelStatus_ = ChannelStatus::Idle;
    PointsRegistered_ = false;
    bReady_ = false;
    bSuccess_ = false;

    connect(&Timer, &QTimer::timeout, this, &TfrmTavo::TimerServ);
    connect(&Timer1, &QTimer::timeout, this, &TfrmTavo::TimerServ);
    Timer.setInterval(timing_.timerMs);
    Timer1.setInterval(timing_.timer1Ms);
    Timer.start();
    Timer1.start();
}

void TfrmTavo::FormDestroy()
{
    Timer.stop();
    Timer1.stop();
    // A handshake still running owns the library until it ends.
    if (handshake_.valid())
        handshake_.wait();
    // Results are of no use while going away.
    rtxRX_ChannelStop(kAllChannels);
    rtxDevice_Close();
}

void TfrmTavo::SetTiming(const TavoTiming& timing)
{
    timing_ = timing;
    Timer.setInterval(timing_.timerMs);
    Timer1.setInterval(timing_.timer1Ms);
}

TDateTime TfrmTavo::Now() const
{
    return Clock ? Clock() : TDateTime::Now();
}

// ---------------------------------------------------------------------------------------
// Waiting

void TfrmTavo::BeginWait()
{
    if (observer_)
        observer_->WaitStarted();
}

void TfrmTavo::MarkAnswered()
{
    if (observer_)
        observer_->WaitAnswered();
}

void TfrmTavo::EndWait()
{
    if (observer_)
        observer_->WaitEnded();
}

ReceiverExchange::ReceiverExchange(TfrmTavo& tavo) : observer_(tavo.observer_)
{
    if (observer_)
        observer_->ReceiverCommandStarted();
}

ReceiverExchange::~ReceiverExchange()
{
    if (observer_)
        observer_->ReceiverCommandEnded();
}

void TfrmTavo::Delay(int n)
{
    if (observer_)
        observer_->PauseStarted(static_cast<qint64>(n) * timing_.stepMs);
    for (int i = 0; i < n; ++i) {
        QEventLoop loop;
        QTimer::singleShot(timing_.stepMs, &loop, &QEventLoop::quit);
        loop.exec();
        QCoreApplication::processEvents();
    }
    if (observer_)
        observer_->PauseEnded();
}

void TfrmTavo::WaitStep()
{
    QEventLoop loop;
    QTimer step;
    step.setSingleShot(true);
    connect(&step, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(this, &TfrmTavo::LinkStateChanged, &loop, &QEventLoop::quit);
    // The library offers no notification, only its queue flags; reading them costs a few
    // uncontended locks, so a waiting loop reads them often and takes what is there at once
    // instead of leaving it to the next timer tick (up to 500 ms later). The timers keep their
    // periods for the rest of their work.
    QTimer queueCheck;
    connect(&queueCheck, &QTimer::timeout, this, [this] {
        uint16_t flags = 0;
        if (rtxRX_GetState(&flags))
            ServeQueues();
    });
    queueCheck.start(timing_.queueCheckMs);
    step.start(timing_.stepMs);
    loop.exec();
}

bool TfrmTavo::WaitForReply(PendingReply awaited, const char* what)
{
    QElapsedTimer waited;
    waited.start();
    BeginWait();
    while (m_bMsgDataRequest_ == awaited) {
        if (waited.elapsed() > timing_.replyLimitMs) {
            EndWait();
            // Nothing more will come for this request; fail it as if the link had gone.
            m_bMsgDataRequest_ = PendingReply::None;
            bSuccess_ = false;
            ++TimedOutWaits_;
            DropPendingReplies();
            linkLog_.Warn(QStringLiteral("No answer to the %1 request within %2 ms")
                              .arg(QLatin1String(what))
                              .arg(timing_.replyLimitMs));
            return false;
        }
        WaitStep();
    }
    EndWait();
    return m_bMsgDataRequest_ == PendingReply::None && bSuccess_;
}

void TfrmTavo::DropPendingReplies()
{
    // A reply that comes after all would otherwise be stored under the next request's code:
    // clearing the channel makes the receiver forget what is in flight and the library drop
    // what it has queued for channel 0. The link itself stays.
    ReceiverExchange exchange(*this);
    if (!rtxRX_ChannelClear(kWatchChannel))
        LogWarning(lcWatch, QStringLiteral("Receiver did not clear channel 0 after a time-out"));
}

// ---------------------------------------------------------------------------------------
// Library calls with a log line on refusal

bool TfrmTavo::SendMessage(const StationMessage& message)
{
    ReceiverExchange exchange(*this);
    const bool sent = rtxRX_ChannelSendMessage(kWatchChannel, message.code, message.payload.data());
    if (!sent)
        LogWarning(lcWatch, QStringLiteral("Receiver refused message code %1").arg(message.code));
    return sent;
}

bool TfrmTavo::WriteBlock(BlockAddress block, const uint8_t* data)
{
    ReceiverExchange exchange(*this);
    const bool written = rtxRX_ChannelSendMessageData(kWatchChannel, block.address, block.length, data);
    if (!written)
        LogWarning(lcWatch, QStringLiteral("Receiver refused the block write of %1 bytes at 0x%2")
                                .arg(block.length)
                                .arg(block.address, 2, 16, QLatin1Char('0')));
    else
        writtenBlocks_.emplace_back(block, std::vector<uint8_t>(data, data + block.length));
    if (written)
        UploadStepDone();
    return written;
}

// A full upload writes three blocks (personal data, activities, targets) and reads each back.
void TfrmTavo::BeginUploadSteps()
{
    uploadDone_ = 0;
    uploadTotal_ = 6;
    emit WorkProgress(LinkWork::Writing, 0, uploadTotal_);
}

void TfrmTavo::UploadStepDone()
{
    if (uploadTotal_ <= 0)
        return;
    uploadDone_ = std::min(uploadDone_ + 1, uploadTotal_);
    emit WorkProgress(LinkWork::Writing, uploadDone_, uploadTotal_);
}

void TfrmTavo::BeginBlockWrites()
{
    writtenBlocks_.clear();
    blockWriteFailed_ = false;
}

bool TfrmTavo::ConfirmWrittenBlocks()
{
    const auto blocks = std::exchange(writtenBlocks_, {});
    bool confirmed = !blocks.empty() && !blockWriteFailed_;
    if (blockWriteFailed_)
        linkLog_.Warn(QStringLiteral("A block write failed on the radio"));
    // Without a link no Oxlet can have taken the writes (nor would a read be answered).
    if (confirmed && channelStatus_ != ChannelStatus::Linked) {
        linkLog_.Warn(QStringLiteral("No Oxlet linked: block writes not confirmed"));
        confirmed = false;
    }
    for (const auto& [block, written] : blocks) {
        if (!confirmed)
            break;
        readBack_.clear();
        bSuccess_ = false;
        const bool sent = SendMessage(ReadBlockMessage(block.length, static_cast<uint8_t>(block.address)));
        m_bMsgDataRequest_ = sent ? PendingReply::ReadBack : PendingReply::None;
        if (!sent || !WaitForReply(PendingReply::ReadBack, "read-back")) {
            linkLog_.Warn(QStringLiteral("Block at 0x%1 not read back").arg(block.address, 2, 16, QLatin1Char('0')));
            confirmed = false;
        } else if (readBack_.size() < written.size()
                   || !std::equal(written.begin(), written.end(), readBack_.begin())) {
            linkLog_.Warn(QStringLiteral("Block at 0x%1 reads back otherwise than written")
                              .arg(block.address, 2, 16, QLatin1Char('0')));
            confirmed = false;
        } else {
            UploadStepDone();
        }
        // A failure of a later block may have arrived while this one was read.
        if (blockWriteFailed_)
            confirmed = false;
    }
    blockWriteFailed_ = false;
    return confirmed;
}

// ---------------------------------------------------------------------------------------
// Receiver set-up

void TfrmTavo::ResetWatchData()
{
    MFPID_ = 0;
    OnlineID_ = 0;
    TrainingsCount_ = 0;
    SN_ = 0;
    TavoBirthdate_ = TDateTime();
    TavoTestDate_ = TDateTime();
    TavoStartTraindate_ = TDateTime();
    TavoWeight_ = 0;
    Factor_ = 0;
    IANTHR_ = 0;
    TavoFitLevel_ = 0;
    ccf_ = 0;
    beltID_ = 0;
    PointsRegistered_ = false;
    bNewversion_ = false;
    bRelinked_ = false;
    previousWearer_ = 0;
    writtenBlocks_.clear();
    blockWriteFailed_ = false;
    // A failed version read of the next Oxlet must not leave this one's versions (and with them
    // the layout choice) in place.
    hardwareversion_ = {};
    softwareversion_ = {};
    PersonalInfo_ = {};
    PersonalInfoNew_ = {};
    TargetPoints_ = {};
    ActivitiesData_ = {};
    ActivitiesDataNew_ = {};
    TrainingData_.fill({});
    LastReceptionLevel_ = 0;
}

bool TfrmTavo::DetectReceiver()
{
    QCoreApplication::processEvents();
    if (handshake_.valid()) {
        const std::shared_future<ReceiverHandshake> started = std::exchange(handshake_, {});
        return TakeHandshake(started.get());
    }
    return InitReceiver();
}

bool TfrmTavo::InitReceiver()
{
    // One started earlier still owns the library: it ends first, its answers are stale.
    if (handshake_.valid())
        std::exchange(handshake_, {}).wait();
    return TakeHandshake(RunReceiverHandshake());
}

void TfrmTavo::StartReceiverHandshake()
{
    if (!handshake_.valid())
        handshake_ = oxlet::StartReceiverHandshake();
}

void TfrmTavo::AdoptReceiverHandshake(std::shared_future<ReceiverHandshake> handshake)
{
    if (!handshake_.valid())
        handshake_ = std::move(handshake);
}

bool TfrmTavo::TakeHandshake(const ReceiverHandshake& handshake)
{
    ResetWatchData();
    for (const ReceiverHandshake::Line& line : handshake.lines) {
        if (line.warning)
            LogWarning(lcWatch, line.text);
        else
            LogInfo(lcWatch, line.text);
    }
    nFoundDevices_ = handshake.foundDevices;
    USBDeviceInfo_ = handshake.usbDeviceInfo;
    nChannels_ = handshake.channels;
    DeviceInfo_ = handshake.deviceInfo;
    ProfileList_ = handshake.profile;
    if (!handshake.ready)
        return false;
    channelStatus_ = ChannelStatus::Idle;
    m_bMsgDataRequest_ = PendingReply::None;
    m_fDownload_ = false;
    bReady_ = true;
    return true;
}

// ---------------------------------------------------------------------------------------
// Search and link

bool TfrmTavo::SearchTavo(bool /*flag*/)
{
    ResetWatchData();
    {
        ReceiverExchange exchange(*this);
        rtxRX_ChannelStop(kWatchChannel);
        rtxRX_ChannelStart(kWatchChannel);
    }
    Timer.stop();
    channelStatus_ = ChannelStatus::Searching;
    Timer.setInterval(timing_.timerMs);
    Timer.start();
    return true;
}

bool TfrmTavo::PerformSearch(bool flag)
{
    {
        ReceiverExchange exchange(*this);
        rtxConfig_SearchTimeout(kSearchTimeout);
    }
    SearchTavo(flag);
    // The wait ends early when a tick changes the link state, so count time, not steps.
    const qint64 limit = static_cast<qint64>(timing_.searchSteps) * timing_.stepMs;
    QElapsedTimer waited;
    waited.start();
    BeginWait();
    while (channelStatus_ == ChannelStatus::Searching && waited.elapsed() < limit)
        WaitStep();
    EndWait();
    const bool found = channelStatus_ == ChannelStatus::Linked;
    if (found)
        bFoundOnce_ = true;
    // When the wait runs out the channel keeps searching; the library ends the search itself.
    return found;
}

bool TfrmTavo::StopSearching()
{
    Delay(3);
    SendMessage(EndLinkMessage());

    QElapsedTimer waited;
    waited.start();
    BeginWait();
    for (;;) {
        uint8_t linkState = 0;
        uint8_t messageState = 0;
        uint8_t downloadState = 0;
        if (!rtxRX_ChannelGetState(kWatchChannel, &linkState, &messageState, &downloadState))
            break;
        if (linkState < 4 || messageState >= 3)
            break;
        if (waited.elapsed() > timing_.endLinkLimitMs) {
            ++TimedOutWaits_;
            LogWarning(
                lcWatch,
                QStringLiteral("Oxlet did not take the end-link message within %1 ms").arg(timing_.endLinkLimitMs));
            break;
        }
        WaitStep();
    }
    EndWait();
    rtxRX_ChannelStop(kWatchChannel);
    rtxRX_ChannelClear(kWatchChannel);

    m_bMsgDataRequest_ = PendingReply::None;
    m_fDownload_ = false;
    channelStatus_ = ChannelStatus::Idle;
    Timer.stop();
    bFoundOnce_ = false;
    emit LinkStateChanged();
    return true;
}

bool TfrmTavo::ConnectTOOxlet()
{
    bNewversion_ = false;
    linkLog_.Append(QStringLiteral("Connecting to Oxlet"));
    if (!bReady_)
        return false;

    linkLog_.Append(QStringLiteral("Searching Oxlet"));
    constexpr int kLinkSteps = 4;
    emit WorkProgress(LinkWork::Linking, 0, kLinkSteps);
    if (PerformSearch(true)) {
        emit WorkProgress(LinkWork::Linking, 1, kLinkSteps);
        linkLog_.Append(QStringLiteral("Setting datetime"));
        PerformSetdateTime();
        emit WorkProgress(LinkWork::Linking, 2, kLinkSteps);
        PerformGetVersion();
        emit WorkProgress(LinkWork::Linking, 3, kLinkSteps);
        bNewversion_ = UsesNewLayouts(softwareversion_[0], softwareversion_[1]);
        if (PerformGetPersonalInfo()) {
            emit WorkProgress(LinkWork::Linking, kLinkSteps, kLinkSteps);
            linkLog_.Append(QStringLiteral("getting personal info"));
            return true;
        }
    }
    linkLog_.Append(QStringLiteral("Cannot connect to Oxlet"));
    return false;
}

// ---------------------------------------------------------------------------------------
// The timer tick

void TfrmTavo::TimerServ()
{
    try {
        QCoreApplication::processEvents();
    } catch (const std::exception& e) {
        LogWarning(lcWatch, QStringLiteral("Timer tick failed: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        LogWarning(lcWatch, QStringLiteral("Timer tick failed"));
    }
    ServeQueues();
}

void TfrmTavo::ServeQueues()
{
    // The library is the handshake's until the engine has taken its answers.
    if (handshake_.valid())
        return;
    ++tickDepth_;
    try {
        uint16_t flags = 0;
        if (rtxRX_GetState(&flags)) {
            // A link that ended in this tick leaves replies and downloads for later ticks.
            if ((flags & RTX_RX_DATA_WAITING) && TakeDataRecord())
                flags = 0;
            if (flags & RTX_RX_MESSAGE_WAITING)
                TakeMessageRecord();
            if (flags & RTX_RX_DOWNLOAD_NEWS)
                TakeDownloadNews();
        }
    } catch (const std::exception& e) {
        LogWarning(lcWatch, QStringLiteral("Timer tick failed: %1").arg(QString::fromLocal8Bit(e.what())));
    } catch (...) {
        LogWarning(lcWatch, QStringLiteral("Timer tick failed"));
    }
    --tickDepth_;
}

bool TfrmTavo::TakeDataRecord()
{
    uint8_t channel = 0;
    uint8_t kind = 0;
    uint8_t firstValue = 0;
    uint8_t secondValue = 0;
    std::array<uint8_t, DataPacket::kSize> data{};
    if (!rtxRX_GetData(&channel, &kind, &firstValue, &secondValue, data.data()))
        return false;

    switch (kind) {
    case kDataKindPacket: {
        LastReceptionLevel_ = ReceptionLevel(firstValue);
        const DataPacket packet = DataPacket::Decode(data);
        if (packet.CarriesMemberId()) {
            if (MFPID_ == 0)
                MFPID_ = static_cast<int32_t>(packet.MemberId());
        } else {
            OnlineID_ = static_cast<int32_t>(packet.identity);
        }
        TrainingsCount_ = packet.trainingsCount;
        if (SN_ == 0) {
            uint32_t id = 0;
            if (rtxRX_ChannelGetID(kWatchChannel, &id))
                SN_ = static_cast<int32_t>(id);
        }
        // The packet that links the channel answers the search; the Oxlet's later packets
        // answer no other wait (a download or a reply still runs while they come).
        if (channelStatus_ != ChannelStatus::Linked)
            MarkAnswered();
        channelStatus_ = ChannelStatus::Linked;
        emit LinkStateChanged();
        break;
    }
    case kDataKindSearchEnded:
    case kDataKindLinkLost:
        rtxRX_ChannelClear(kWatchChannel);
        if (m_bMsgDataRequest_ != PendingReply::None || m_fDownload_)
            LogWarning(lcWatch, QStringLiteral("Link to the Oxlet ended while waiting for it"));
        m_bMsgDataRequest_ = PendingReply::None;
        m_fDownload_ = false;
        channelStatus_ = ChannelStatus::Idle;
        Timer.stop();
        MarkAnswered();
        emit LinkStateChanged();
        return true;
    default:
        break;
    }
    return false;
}

void TfrmTavo::StoreReply(const uint8_t* data, std::size_t length)
{
    switch (m_bMsgDataRequest_) {
    case PendingReply::PersonalInfo: {
        if (bNewversion_) {
            auto image = PersonalInfoNew_.Encode();
            std::memcpy(image.data(), data, std::min(length, image.size()));
            PersonalInfoNew_ = Tpersonal_infoNew::Decode(image);
        } else {
            auto image = PersonalInfo_.Encode();
            std::memcpy(image.data(), data, std::min(length, image.size()));
            PersonalInfo_ = Tpersonal_info::Decode(image);
        }
        const Tpersonal_info& info =
            bNewversion_ ? static_cast<const Tpersonal_info&>(PersonalInfoNew_) : PersonalInfo_;
        if (info.dwOnlineID != 0)
            OnlineID_ = static_cast<int32_t>(info.dwOnlineID);
        if (info.dwMFP_ID != 0)
            MFPID_ = static_cast<int32_t>(info.dwMFP_ID);
        // A date that is not a calendar date leaves the field as it was.
        auto takeDate = [](TDateTime& field, uint8_t year, uint8_t month, uint8_t day) {
            if (TDateTime::IsValidDate(year + 1900, month, day))
                field = TDateTime::FromDate(year + 1900, month, day);
        };
        takeDate(TavoBirthdate_, info.byBirthYear, info.byBirthMonth, info.byBirthDay);
        takeDate(TavoTestDate_, info.byTestYear, info.byTestMonth, info.byTestDay);
        takeDate(TavoStartTraindate_, info.byStartYear, info.byStartMonth, info.byStartDay);
        TavoWeight_ = info.byWeight;
        Factor_ = info.wFactor;
        IANTHR_ = info.byIANT_HR;
        TavoFitLevel_ = info.byFitness;
        if (bNewversion_)
            beltID_ = static_cast<int32_t>(PersonalInfoNew_.dwBeltID);
        break;
    }
    case PendingReply::TargetTable: {
        auto image = TargetPoints_.Encode();
        std::memcpy(image.data(), data, std::min(length, image.size()));
        TargetPoints_ = TTargetPoints::Decode(image);
        break;
    }
    case PendingReply::ActivityTable:
        if (bNewversion_) {
            auto image = ActivitiesDataNew_.Encode();
            std::memcpy(image.data(), data, std::min(length, image.size()));
            ActivitiesDataNew_ = TActivitiesDataNew::Decode(image);
        } else {
            auto image = ActivitiesData_.Encode();
            std::memcpy(image.data(), data, std::min(length, image.size()));
            ActivitiesData_ = TActivitiesData::Decode(image);
        }
        break;
    case PendingReply::Erase:
    case PendingReply::Clock:
        break;
    case PendingReply::ReadBack:
        readBack_.assign(data, data + length);
        break;
    case PendingReply::Version: {
        // The data area always holds 48 bytes; a short reply reads as zeros beyond its length.
        const auto version = OxletVersion::Decode(Bytes(data, OxletVersion::kSize));
        hardwareversion_ = version->hardware;
        softwareversion_ = version->software;
        break;
    }
    case PendingReply::None:
    default:
        return; // no request of ours is waiting for this
    }
    bSuccess_ = true;
    m_bMsgDataRequest_ = PendingReply::None;
    MarkAnswered();
}

void TfrmTavo::TakeMessageRecord()
{
    uint8_t channel = 0;
    uint8_t status = 0;
    uint8_t code = 0;
    uint8_t length = 0;
    std::array<uint8_t, 48> data{};
    if (!rtxRX_GetMessageData(&channel, &status, &code, &length, data.data()))
        return;
    if (status == kReplyData) {
        StoreReply(data.data(), std::min<std::size_t>(length, data.size()));
        emit LinkStateChanged();
    } else if (status == kReplyFailed) {
        if (m_bMsgDataRequest_ != PendingReply::None) {
            LogWarning(
                lcWatch,
                QStringLiteral("Oxlet message failed (request %1)").arg(static_cast<int32_t>(m_bMsgDataRequest_)));
        } else if (!writtenBlocks_.empty()) {
            // Block writes await no reply: this failure is one of theirs, and the Oxlet may now
            // hold only part of what was written.
            LogWarning(lcWatch, QStringLiteral("Block write to the Oxlet failed on the radio"));
            blockWriteFailed_ = true;
        }
        m_bMsgDataRequest_ = PendingReply::None;
        MarkAnswered();
        emit LinkStateChanged();
    }
}

void TfrmTavo::TakeDownloadNews()
{
    uint8_t channel = 0;
    uint8_t status = 0;
    uint8_t tag = 0;
    uint32_t start = 0;
    std::vector<uint8_t> buffer(kDownloadLength, 0);
    uint32_t size = kDownloadLength;
    if (!rtxRX_GetDownload(&channel, &status, &tag, &start, &size, buffer.data()))
        return;
    // News of a download nobody waits for (one that timed out, or was never asked for) is
    // taken off the queue and otherwise ignored: it must not count as this wait's success.
    if (!m_fDownload_)
        return;
    lastDownloadNews_.start();
    lastDownloadSize_ = size;
    emit LinkStateChanged();
    const int announced = std::max(TrainingsCount_, 0);
    emit WorkProgress(LinkWork::Downloading, std::min(announced, DownloadedTrainings()), announced);

    if (status == kDownloadFinished) {
        const int count = std::clamp(TrainingsCount_, 0, kMaxTrainings);
        const uint32_t needed = static_cast<uint32_t>(count) * TTrainingRecord::kSize;
        if (size < needed) {
            // Chunks went missing: the records past the gap would be half zeros. Failing the
            // download keeps them on the Oxlet for the next synchronisation.
            LogWarning(lcWatch, QStringLiteral("Training download incomplete: %1 of %2 bytes").arg(size).arg(needed));
            m_fDownload_ = false;
        } else {
            for (int i = 0; i < count; ++i)
                TrainingData_[static_cast<std::size_t>(i)] = TTrainingRecord::Decode(
                    Bytes(buffer.data(), size), static_cast<std::size_t>(i) * TTrainingRecord::kSize);
            m_fDownload_ = false;
            bSuccess_ = true;
        }
        MarkAnswered();
        emit LinkStateChanged();
    } else if (status == kDownloadFailed) {
        LogWarning(lcWatch, QStringLiteral("Training download failed after %1 bytes").arg(size));
        m_fDownload_ = false;
        MarkAnswered();
        emit LinkStateChanged();
    }
}

} // namespace oxlet
