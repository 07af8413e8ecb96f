#pragma once
// Tells the station's heartbeat what the kiosk's visits came to and whether the receiver is
// plugged in; the heartbeat then writes the station's row (see data/StationHeartbeat.h).

namespace oxlet {

class StationHeartbeat;
class TfrmMain;

// Both must live until the window is closed; the heartbeat's first beat is written here.
void ReportVisitsToHeartbeat(TfrmMain& window, StationHeartbeat& heartbeat);

} // namespace oxlet
