/*
 * Links a window's visits to the heartbeat, turning each finished sync report into a success or a
 * failure text.
 */
#include "VisitHeartbeat.h"

#include "HarbexHome.h"

#include "data/StationHeartbeat.h"
#include "visit/Visit.h"

namespace oxlet {

void ReportVisitsToHeartbeat(TfrmMain& window, StationHeartbeat& heartbeat)
{
    heartbeat.SetReceiverProbe([&window] { return !window.bNoDongle_; });
    QObject::connect(&window.CurrentVisit(), &Visit::Finished, &heartbeat, [&heartbeat](const TSyncReport& report) {
        if (report.Succeeded())
            heartbeat.SyncSucceeded();
        else
            heartbeat.SyncFailed(report.failedStep + QStringLiteral(": ") + report.failure);
    });
    // Started last, so the first beat already has its receiver probe.
    heartbeat.Start();
}

} // namespace oxlet
