#pragma once
// What the last synchronisation (or check-in by number) came to, step by step. The kiosk fills
// it as it goes; the headless run (oxletsync --sync-once) prints it.

#include <QString>

#include <cstdint>

namespace oxlet {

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
    bool rewritten = false; // programme, targets and activities written to the Oxlet
    QString failedStep;     // "database", "receiver", "oxlet", "member", "trainings", "rewrite"
    QString failure;        // why, in a sentence; empty when the step succeeded

    bool Succeeded() const { return failedStep.isEmpty(); }
    void Fail(const QString& step, const QString& why)
    {
        if (failedStep.isEmpty()) {
            failedStep = step;
            failure = why;
        }
    }
};

} // namespace oxlet
