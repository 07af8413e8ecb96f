// Visit: the synchronisation attempt, the check-in by number and the activity upload. A failed
// attempt is marked as due again (the kiosk tries 7 s later); after the third failure the
// kiosk gives up.
#include "visit/Visit.h"
#include "Texts.h"

#include "data/ActivityNames.h"
#include "data/DataModule.h"
#include "data/StationLog.h"
#include "data/TextFormat.h"
#include "data/Translations.h"
#include "model/CardioTraindata.h"
#include "model/VantrelData.h"

#include <QCoreApplication>

namespace oxlet {

namespace {

// Texts of the connecting page.

QString What(const std::exception& e)
{
    return QString::fromLocal8Bit(e.what());
}

QString ReadingText(int received, int announced)
{
    return FormatText(Translate(text::kProgressReading), QStringLiteral("%1/%2").arg(received).arg(announced));
}

VisitPhase PhaseOf(LinkWork work)
{
    switch (work) {
    case LinkWork::Linking:
        return VisitPhase::Searching;
    case LinkWork::Downloading:
        return VisitPhase::Reading;
    case LinkWork::Writing:
        return VisitPhase::Writing;
    case LinkWork::Erasing:
        return VisitPhase::Erasing;
    }
    return VisitPhase::Searching;
}

// What an error that ended a step tells the member: the server gone, or the database refusing.
SyncFailure CauseOf(const std::exception& e)
{
    if (IsConnectionFailure(e))
        return SyncFailure::NoServer;
    if (dynamic_cast<const EDatabaseError*>(&e))
        return SyncFailure::NotStored;
    return SyncFailure::OxletNotAnswering;
}

} // namespace

Visit::Visit(TdmData& dm, const VisitOptions& options, QObject* parent)
    : QObject(parent), dm_(dm), member_(&dm), tavo_(std::make_unique<TfrmTavo>(&member_))
{
    if (options.clock)
        member_.SetClock(options.clock);
    // The texts and activity names of this member's visit.
    BindNativeLanguage(&nativeLanguage_);
    BindDeflectionSpeed([this]() -> long double { return member_.Vtrel_ ? member_.Vtrel_->DeflSpeed() : 0.0L; });
    if (options.tavoTiming)
        tavo_->SetTiming(*options.tavoTiming);
    // The link's, the download's, the upload's and the erase's progress, as the engine hears of it.
    connect(tavo_.get(), &TfrmTavo::WorkProgress, this, &Visit::TakeEngineProgress);
}

Visit::~Visit()
{
    // The engine stops every channel and closes the receiver before the member goes.
    tavo_.reset();
    BindDeflectionSpeed({});
    UnbindNativeLanguage();
}

void Visit::EnterPhase(VisitPhase phase, const QString& text)
{
    phase_ = phase;
    emit Progress(phase, text);
}

void Visit::TakeEngineProgress(LinkWork work, int done, int total)
{
    const VisitPhase phase = PhaseOf(work);
    // Work the visit did not announce itself (the erase of an Oxlet of another programme right
    // after its download) begins a phase of its own.
    if (phase != phase_) {
        switch (phase) {
        case VisitPhase::Searching:
            EnterPhase(phase, Translate(text::kProgressSearching));
            break;
        case VisitPhase::Reading:
            EnterPhase(phase, ReadingText(done, total));
            break;
        case VisitPhase::Writing:
            EnterPhase(phase, Translate(text::kProgressWriting));
            break;
        case VisitPhase::Erasing:
            EnterPhase(phase, Translate(text::kProgressErasing));
            break;
        case VisitPhase::LoadingMember:
            break;
        }
    } else if (phase == VisitPhase::Reading) {
        emit DownloadProgress(ReadingText(done, total));
    }
    emit PhaseProgress(phase, done, total);
}

void Visit::AddToSynchronisation()
{
    together_.trainingsRead = together_.trainingsRead || report_.trainingsRead;
    together_.stored += report_.stored;
    together_.credited += report_.credited;
    together_.rewritten = together_.rewritten || report_.rewritten;
}

void Visit::Reset()
{
    together_ = TSyncReport{};
    synchronising_ = false;
    reconnectDue_ = false;
    tavo_->ForgetMember();
}

bool Visit::BeginSynchronisation()
{
    synchronising_ = true;
    failedAttempts_ = 0;
    report_ = TSyncReport{};
    together_ = TSyncReport{};
    // The link log tells of this visit only; kept across visits it grew all day.
    tavo_->Log().Clear();
    LogInfo(lcUi, QStringLiteral("synchronisation button pressed"));
    dm_.tTrainSum1.Close();
    EnterPhase(VisitPhase::Searching, QString());
    try {
        ReconnectDatabase();
    } catch (const std::exception& e) {
        // Without the database nothing can be stored: say so and let the visit end by itself.
        LogError(lcUi, QStringLiteral("no database connection for the synchronisation: %1").arg(What(e)));
        report_.Fail(QStringLiteral("database"), What(e), SyncFailure::NoServer);
        return false;
    }
    return true;
}

void Visit::ReconnectDatabase()
{
    dm_.cnctZVB.Disconnect();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A new action of the member: one new try, even after a failed one.
    dm_.cnctZVB.AllowConnect();
    dm_.cnctZVB.Connect();
    // The texts as the server holds them now (edited texts reach the next visit).
    LoadTexts(dm_.cnctZVB);
}

bool Visit::DetectReceiver()
{
    if (tavo_->DetectReceiver())
        return true;
    ReportNoReceiver();
    return false;
}

void Visit::ReportNoReceiver()
{
    report_.Fail(QStringLiteral("receiver"), QStringLiteral("no receiver found"), SyncFailure::NoReceiver);
}

void Visit::BeginCheckIn()
{
    member_.MFPID_ = 0;
    tavo_->ClearOnlineID();
}

void Visit::ScheduleRetry()
{
    reconnectDue_ = true;
    next_ = NextAttempt::Synchronise;
    emit RetryScheduled();
}

void Visit::MarkForRewrite()
{
    TCardioTraindata& programme = *member_.Train_;
    if (programme.DevRewrites_.isEmpty())
        programme.DevRewrites_ = QStringLiteral("0");
    programme.DevRewrites_[0] = QLatin1Char('1');
}

void Visit::RewriteWhenMarked(bool showProgress)
{
    if (!member_.Train_ || !member_.Train_->ToRewrite(1))
        return;
    if (showProgress)
        EnterPhase(VisitPhase::Writing, Translate(text::kProgressWriting));
    report_.rewriteNeeded = true;
    if (LinkedOxletIsMembers() && tavo_->PerformWatchFullUpload())
        report_.rewritten = true;
    else
        report_.Fail(QStringLiteral("rewrite"), QStringLiteral("the programme was not written to the Oxlet"),
                     SyncFailure::OxletNotAnswering);
}

void Visit::SynchroniseOnce()
{
    BeginCheckIn();
    report_ = TSyncReport{};
    report_.receiverReady = true;
    TfrmTavo& tavo = *tavo_;
    std::unique_ptr<TCardioTraindata>& programme = member_.Train_;

    // Whatever happens from here, the attempt ends with Finished.
    try {
        bool checkInFailed = false;
        EnterPhase(VisitPhase::Searching, Translate(text::kProgressSearching));
        if (!tavo.ConnectTOOxlet()) {
            ++failedAttempts_;
            LogInfo(lcUi, QStringLiteral("no Oxlet linked (attempt %1)").arg(failedAttempts_));
            // Without a ready receiver nothing could answer.
            report_.Fail(QStringLiteral("oxlet"), QStringLiteral("no Oxlet answered at the receiver"),
                         tavo.Ready() ? SyncFailure::OxletNotAnswering : SyncFailure::NoReceiver);
            if (synchronising_ && !Stopping())
                ScheduleRetry();
        } else if (!Stopping()) {
            // The member the Oxlet names.
            member_.MFPID_ = tavo.MFPID();
            report_.oxletLinked = true;
            report_.oxletSerial = tavo.SN();
            report_.oxletMember = tavo.MFPID();
            report_.trainingsOnOxlet = tavo.TrainingsCount();
            emit OxletLinked();
            EnterPhase(VisitPhase::LoadingMember, Translate(text::kProgressLoadingMember));
            if (!CheckInByOxlet()) {
                report_.Fail(QStringLiteral("member"), checkInText_.simplified(), checkInFailure_);
                ++failedAttempts_;
                reconnectDue_ = false;
                checkInFailed = true;
                emit CheckInFailed();
            } else {
                report_.checkedIn = true;
                report_.memberId = member_.MFPID_;
                emit PhaseProgress(VisitPhase::LoadingMember, 1, 1);
                emit CheckedIn();
                const bool started = programme && programme->TrainBegdate_.Value() > 0;
                const bool current = tavo.SN() > 0 && started;
                if (!current)
                    report_.Fail(QStringLiteral("member"), QStringLiteral("the member's programme has no start date"),
                                 started ? SyncFailure::OxletNotAnswering : SyncFailure::NoStartDate);
                if (!started) {
                    LogWarning(lcUi, QStringLiteral("programme of member %1 has no start date: nothing synchronised")
                                         .arg(member_.MFPID_));
                    emit NoStartDate();
                }

                // Trainings, programme and the status screen.
                if (current && !Stopping()) {
                    EnterPhase(VisitPhase::Reading, ReadingText(0, tavo.TrainingsCount()));
                    if (!tavo.PerformGetTrainingData()) {
                        ++failedAttempts_;
                        LogInfo(lcUi, QStringLiteral("trainings of Oxlet %1 not read (attempt %2)")
                                          .arg(tavo.SN())
                                          .arg(failedAttempts_));
                        report_.Fail(QStringLiteral("trainings"), QStringLiteral("the Oxlet's trainings were not read"),
                                     SyncFailure::OxletNotAnswering);
                        if (!Stopping()) {
                            reconnectDue_ = true;
                            next_ = NextAttempt::Synchronise;
                        }
                        emit TrainingsNotRead();
                    } else if (!Stopping()) {
                        // An Oxlet with nothing recorded has nothing to download: read at once.
                        if (phase_ == VisitPhase::Reading)
                            emit PhaseProgress(VisitPhase::Reading, tavo.TrainingsCount(), tavo.TrainingsCount());
                        report_.trainingsRead = true;
                        report_.stored = tavo.LastDownload().storedTrainings;
                        report_.credited = tavo.LastDownload().creditedPoints;
                        // Another programme's start day on the Oxlet, or an Oxlet re-linked
                        // from another member: its trainings are stored by now, so it is
                        // rewritten and erased.
                        if (!tavo.CarriesProgramme()) {
                            EnterPhase(VisitPhase::Writing, Translate(text::kProgressWriting));
                            report_.rewriteNeeded = true;
                            // The rewrite's first block carries the new start day: cut off after
                            // it, the Oxlet would look current with the old tables. The mark
                            // makes the next visit write everything again; a complete rewrite
                            // clears it.
                            MarkForRewrite();
                            SaveProgramme();
                            if (tavo.PerformWatchFullUpload()) {
                                report_.rewritten = true;
                                // Everything downloaded above is committed: the erase loses nothing.
                                tavo.PerformEraseTrainingData();
                                emit OxletRewritten();
                                LogInfo(lcUi, QStringLiteral("Oxlet %1 rewritten with programme %2")
                                                  .arg(tavo.SN())
                                                  .arg(programme->ID_));
                            } else {
                                ++failedAttempts_;
                                LogWarning(lcUi, QStringLiteral("Oxlet %1 not rewritten (attempt %2)")
                                                     .arg(tavo.SN())
                                                     .arg(failedAttempts_));
                                report_.Fail(QStringLiteral("rewrite"),
                                             QStringLiteral("the programme was not written to the Oxlet"),
                                             SyncFailure::OxletNotAnswering);
                                ScheduleRetry();
                            }
                        }
                        emit MemberReady(tavo.MFPID());
                    }
                }
            }
        }
        // A programme still marked goes onto the member's Oxlet now.
        if (!checkInFailed && !Stopping())
            RewriteWhenMarked(true);
    } catch (const std::exception& e) {
        // A database or engine error: nothing half-done stays (the engine rolls its
        // transaction back), the member gets the failure instructions and a new attempt.
        LogError(lcUi, QStringLiteral("synchronisation failed: %1").arg(What(e)));
        report_.Fail(QStringLiteral("database"), What(e), CauseOf(e));
        ++failedAttempts_;
        if (!Stopping())
            ScheduleRetry();
    }
    AddToSynchronisation();
    emit Finished(report_);
}

bool Visit::CheckInByNumber(int32_t id, bool receiverReady)
{
    bool ended = true;
    report_ = TSyncReport{};
    together_ = TSyncReport{};
    report_.receiverReady = receiverReady;
    report_.memberId = id;
    member_.MFPID_ = id;
    try {
        const bool loaded = LoadMemberByID(id);
        if (loaded && member_.Train_->TrainBegdate_.Value() > 0) {
            LogInfo(lcUi, QStringLiteral("member %1 checked in by number").arg(id));
            report_.checkedIn = true;
            emit MemberReady(id);
        } else {
            report_.Fail(QStringLiteral("member"), QStringLiteral("member %1 not found or without a programme").arg(id),
                         loaded ? SyncFailure::NoStartDate : checkInFailure_);
            emit CheckInFailed();
        }
        // Only onto an Oxlet that is linked now and is this member's: a check-in by number
        // links none, and whatever answered last may be someone else's.
        RewriteWhenMarked(false);
    } catch (const std::exception& e) {
        LogError(lcUi, QStringLiteral("check-in of member %1 failed: %2").arg(id).arg(What(e)));
        report_.Fail(QStringLiteral("database"), What(e), CauseOf(e));
        ended = false;
    }
    AddToSynchronisation();
    emit Finished(report_);
    return ended;
}

ActivityUpload Visit::UploadActivities()
{
    TfrmTavo& tavo = *tavo_;
    next_ = NextAttempt::LoadActivities;
    const bool linked = tavo.ConnectTOOxlet();
    if (!linked) {
        ++failedAttempts_;
        LogInfo(lcUi, QStringLiteral("Oxlet not reached for the new activities; a synchronisation follows"));
        ScheduleRetry();
    }
    // Without a link the receiver may still take the writes, but no Oxlet gets them. An
    // Oxlet that answered but is not this member's gets nothing: it carries someone else's
    // programme.
    const bool members = linked && LinkedOxletIsMembers();
    if (members && tavo.PerformTrainUpload(false))
        return ActivityUpload::Loaded;
    // The choice is stored but not on the Oxlet: mark the programme so that the next
    // synchronisation writes it (a synchronisation rewrites only a marked programme).
    MarkForRewrite();
    SaveProgramme();
    LogInfo(lcUi, QStringLiteral("activities of member %1 not loaded; the programme is marked for the Oxlet")
                      .arg(member_.MFPID_));
    return !linked ? ActivityUpload::NoOxlet : !members ? ActivityUpload::NotMembers : ActivityUpload::NotConfirmed;
}

bool Visit::SaveProgramme()
{
    return member_.Ledger().SaveProgramme();
}

bool Visit::ChangeActivities(const std::array<uint8_t, 3>& codes)
{
    if (!member_.Train_)
        return false;
    synchronising_ = true;
    TCardioTraindata& programme = *member_.Train_;
    const auto before = programme.PWActivities_;
    for (int k = 0; k < 3; ++k)
        programme.PWActivities_[k] = codes[static_cast<std::size_t>(k)];
    // A choice that is not stored goes nowhere: not onto the Oxlet, not into a mark.
    if (!SaveProgramme()) {
        programme.PWActivities_ = before;
        return false;
    }
    LogInfo(lcUi, QStringLiteral("member %1 chose activities %2, %3, %4")
                      .arg(member_.MFPID_)
                      .arg(programme.PWActivities_[0])
                      .arg(programme.PWActivities_[1])
                      .arg(programme.PWActivities_[2]));
    return true;
}

} // namespace oxlet
