#pragma once
// Visit: one member's visit at the station, without any widget. It owns the member session,
// the watch-link engine and the report of the last synchronisation, and runs the steps of a
// visit: check-in by Oxlet or by number, one synchronisation attempt (link, check-in, download
// and store, rewrite when needed), the upload after an activity change, and a training entered or
// deleted by hand. The kiosk window
// drives it and shows what its signals say; oxletsync --sync-once drives it on a
// QCoreApplication.
//
// The signals are emitted on the calling thread in the middle of a step, so a slot may switch
// pages and let pending events run before the step goes on. Waits keep the event loop running
// (the engine's waits do).

// moc needs none of these and cannot parse the C++20 library headers they pull in.
#ifndef Q_MOC_RUN
#include "model/MemberSession.h"
#include "visit/SyncReport.h"
#include "watch/Tavo.h"
#endif

#include <QByteArray>
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace oxlet {

class TdmData;

// What the next connection attempt (TimerReconnect, or the retry button) does.
enum class NextAttempt {
    Connect,        // link the Oxlet on the link page
    LoadActivities, // load the member's new activities onto it
    Synchronise,    // the whole synchronisation again
};

// The phase of a synchronisation the connecting page shows.
enum class VisitPhase {
    Searching,     // looking for the Oxlet at the receiver
    LoadingMember, // reading the member's data
    Reading,       // downloading the trainings ("received/announced")
    Writing,       // writing the programme to the Oxlet
    Erasing,       // erasing the trainings on the Oxlet, all of them stored
};

// How the upload after an activity change ended.
enum class ActivityUpload {
    Loaded,       // the Oxlet holds the new activities
    NoOxlet,      // no Oxlet answered; a new synchronisation attempt is scheduled
    NotMembers,   // an Oxlet answered but it is not this member's
    NotConfirmed, // linked and the member's, but the upload was not confirmed
};

// A training the member enters by hand, as the entry screen gathers it.
struct HandEntryInput {
    int32_t week = 1; // the programme week
    TDateTime date;   // the day it was done
    int hour = 12;    // its start; an impossible time stores no time
    int minute = 0;
    // Per activity row: the activity (a standard activity's code, or the custom activity's
    // identifier in a custom programme; 0: none) and its minutes.
    std::array<int32_t, 3> activities{};
    std::array<int32_t, 3> minutes{};
};

// How a hand entry ended.
enum class HandEntryResult {
    NoProgramme, // nobody checked in, or without a programme
    NoActivity,  // no activity chosen: nothing stored
    Stored,      // the row is stored and its points credited
    NotTaken,    // the programme's kind takes no hand entries: it was saved unchanged
    NotStored,   // the database failed: nothing committed, the counters in memory as before
};

struct HandEntryOutcome {
    HandEntryResult result = HandEntryResult::NoProgramme;
    int32_t points = 0; // tenths of a point the entry credited (Stored)
};

struct VisitOptions {
    std::optional<TavoTiming> tavoTiming; // the engine's periods and limits
    std::function<TDateTime()> clock;     // the station's clock (default: now)
};

class Visit : public QObject {
    Q_OBJECT

public:
    explicit Visit(TdmData& dm, const VisitOptions& options = {}, QObject* parent = nullptr);
    ~Visit() override;

    MemberSession& Member() { return member_; }
    const MemberSession& Member() const { return member_; }
    TfrmTavo& Tavo() const { return *tavo_; }
    TdmData& Data() const { return dm_; }
    // What the last synchronisation or check-in by number came to.
    const TSyncReport& Report() const { return report_; }
    // What every attempt since the synchronisation button (or the check-in by number) did
    // together: trainings stored and credited and a programme written add up over the retries,
    // so a retry after a partial success does not read as "nothing new".
    const TSyncReport& SynchronisationReport() const { return together_; }

    // --- retry state ----------------------------------------------------------------------
    // A synchronisation was asked for in this visit (the button, or an activity load).
    bool Synchronising() const { return synchronising_; }
    // A new attempt is due from TimerReconnect; the restart timer leaves the visit alone.
    bool ReconnectDue() const { return reconnectDue_; }
    void SetReconnectDue(bool due) { reconnectDue_ = due; }
    // Failed attempts of the running synchronisation.
    int FailedAttempts() const { return failedAttempts_; }
    NextAttempt Next() const { return next_; }
    void SetNext(NextAttempt next) { next_ = next; }
    // After three failed attempts the station gives up and returns to idle.
    bool GivenUp() const { return failedAttempts_ > 2; }
    // An activity change starts a synchronisation of its own.
    void MarkSynchronising() { synchronising_ = true; }
    // The visit returns to idle: no synchronisation, no retry, no Oxlet or member on the link.
    void Reset();
    // The failures are counted from here on (after giving up).
    void ClearFailedAttempts() { failedAttempts_ = 0; }
    // True while a member's data is being loaded.
    bool LoggingIn() const { return loggingIn_; }
    // Whether a close or log-off was asked for; a running step ends early then (null: never).
    std::function<bool()> StopAsked;

    // --- the steps of a visit -------------------------------------------------------------
    // The synchronisation button: a new synchronisation with no failures yet, on a fresh
    // database connection. False (reported as step "database") when the server is not there.
    bool BeginSynchronisation();
    // A fresh database connection (tried even after a failed one), with the translated texts
    // read again. Throws when the server is not there.
    void ReconnectDatabase();
    // Looks for the receiver; false (reported) when none answered.
    bool DetectReceiver();
    void ReportNoReceiver();
    // What a check-in begins with: no member, nothing online.
    void BeginCheckIn();
    // One synchronisation attempt: link the Oxlet, check its member in, store and credit the new
    // trainings, rewrite it when its programme is not current. The report says how far it came.
    void SynchroniseOnce();
    // Checks member id in without an Oxlet; writes the programme only to an Oxlet linked now
    // that is his. receiverReady goes into the report. False when a database error ended it.
    bool CheckInByNumber(int32_t id, bool receiverReady);
    // The member the linked Oxlet names, by the link rows in "gadgets"; false when none.
    bool CheckInByOxlet();
    // Loads member id by number; false when he is not there or cannot be loaded.
    bool LoadMemberByID(int32_t id);
    // True when an Oxlet is linked and "gadgets" links its serial number to the checked-in
    // member; otherwise logged, and nothing of this member may be written to it.
    bool LinkedOxletIsMembers();
    // After the member chose new activities (already saved): link the Oxlet and load them.
    ActivityUpload UploadActivities();
    // Saves the member's programme in a transaction of its own; false (logged) when not saved.
    bool SaveProgramme();
    // Stores a training the member entered by hand and credits its points (logged).
    HandEntryOutcome EnterByHand(const HandEntryInput& input);
    // Deletes the member's hand entry rowId and takes its points back; false (logged, nothing
    // committed) when it was not deleted, a row deleted elsewhere meanwhile included.
    bool DeleteHandEntry(int32_t rowId);
    // The member's new choice of the three activities (codes as the programme stores them) into
    // the programme and saved; the choice starts a synchronisation of its own. False when it was
    // not saved: the programme keeps its activities then, and nothing goes onto the Oxlet.
    bool ChangeActivities(const std::array<uint8_t, 3>& codes);

signals:
    // What the station is doing now, for the connecting page (empty text: nothing yet).
    void Progress(VisitPhase phase, const QString& text);
    // The running download's news: trainings received of those announced.
    void DownloadProgress(const QString& text);
    // How far the phase last announced by Progress has come: done of total steps (a total of 0:
    // nothing to do, the phase is complete).
    void PhaseProgress(VisitPhase phase, int done, int total);
    // The check-in's message for the member (greeting or why not).
    void CheckInText(const QString& text);
    // The member's photo as stored (empty: none to show).
    void Photo(const QByteArray& image);
    // The member's data are being read: the instructions for the wait.
    void MemberLoading();
    // The member has no readable programme: the check-in page shows why.
    void MemberNotLoaded();
    // The Oxlet answered at the receiver.
    void OxletLinked();
    // The check-in after the link failed / succeeded.
    void CheckInFailed();
    // The member is checked in, but his programme has no start date: nothing is synchronised.
    void NoStartDate();
    void CheckedIn();
    // The trainings were not read; a new attempt follows unless a stop was asked for.
    void TrainingsNotRead();
    // A failed attempt: a new one is due (ReconnectDue, Next() is Synchronise).
    void RetryScheduled();
    // The Oxlet was rewritten with the member's programme and erased.
    void OxletRewritten();
    // The member is checked in and the visit's screens may start.
    void MemberReady(int32_t memberId);
    // The attempt or check-in has ended; the report says how.
    void Finished(const TSyncReport& report);

private:
    // A new phase for the connecting page: its text, its steps from 0.
    void EnterPhase(VisitPhase phase, const QString& text);
    void TakeEngineProgress(LinkWork work, int done, int total);
    // The attempt's report added to what the synchronisation did so far.
    void AddToSynchronisation();
    void ScheduleRetry();
    // Rewrites the Oxlet when the programme is marked; only an Oxlet that is the member's.
    void RewriteWhenMarked(bool showProgress);
    void MarkForRewrite();
    bool OpenClient(int32_t id);
    void TakeClientRow();
    QByteArray ReadPhoto(int32_t id);
    bool LoadPhotoAndProgramme(int32_t id);
    void SetCheckInText(const QString& text);
    bool Stopping() const { return StopAsked && StopAsked(); }

    TdmData& dm_;
    MemberSession member_;
    std::unique_ptr<TfrmTavo> tavo_;
    TSyncReport report_;
    TSyncReport together_;
    VisitPhase phase_ = VisitPhase::Searching;
    QString checkInText_;
    SyncFailure checkInFailure_ = SyncFailure::None; // why the last check-in failed

    bool synchronising_ = false;
    bool reconnectDue_ = false;
    int failedAttempts_ = 0;
    NextAttempt next_ = NextAttempt::Connect;
    bool loggingIn_ = false;
    uint8_t nativeLanguage_ = 0; // the member's own language (index of kLanguageNames)
};

// The member's full name: first name, a blank, the particle followed by a blank with leading
// blanks removed, then the last name.
QString MemberFullName(const QString& name, const QString& interjection, const QString& lastName);

} // namespace oxlet
