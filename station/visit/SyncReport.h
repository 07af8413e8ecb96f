#pragma once
// What the last synchronisation (or check-in by number) came to, step by step. The kiosk fills
// it as it goes; the headless run (oxletsync --sync-once) prints it.

#include <QString>

#include <cstdint>

namespace oxlet {

// Why a synchronisation or check-in failed, as the member is told.
enum class SyncFailure {
    None,
    NoServer,          // the database could not be reached or went away
    NotStored,         // the database refused the trainings: nothing was committed
    NoReceiver,        // no receiver at the station
    OxletNotAnswering, // no Oxlet answered at the receiver, or it stopped answering
    OxletNotKnown,     // the Oxlet (or member number) is linked to nobody here
    NotYourOxlet,      // the Oxlet is registered to a member other than the one it carries
    NoProgramme,       // the member has no readable training programme
    NoStartDate,       // the member's programme has no start date
};

struct TSyncReport {
    bool receiverReady = false;
    bool oxletLinked = false;
    int32_t oxletSerial = 0;
    int32_t oxletMember = 0; // member number stored in the Oxlet
    bool checkedIn = false;
    int32_t memberId = 0; // the member checked in
    bool trainingsRead = false;
    int32_t trainingsOnOxlet = 0;
    int stored = 0;   // rows added to OxletTrainings
    int credited = 0; // tenths of a point credited to the programme
    bool rewriteNeeded = false;
    bool rewritten = false;                // programme, targets and activities written to the Oxlet
    QString failedStep;                    // "database", "receiver", "oxlet", "member", "trainings", "rewrite"
    QString failure;                       // why, in a sentence; empty when the step succeeded
    SyncFailure cause = SyncFailure::None; // what the member is told

    bool Succeeded() const { return failedStep.isEmpty(); }
    void Fail(const QString& step, const QString& why, SyncFailure failureCause)
    {
        if (failedStep.isEmpty()) {
            failedStep = step;
            failure = why;
            cause = failureCause;
        }
    }
};

} // namespace oxlet
