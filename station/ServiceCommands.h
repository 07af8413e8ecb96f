#pragma once
// What oxletsync does besides the kiosk: one synchronisation (visit/SyncOnce.h), a check of the
// station's installation, and the demo tour through the real window. Each prints one line per
// step on out and returns the program's exit code (0: everything succeeded).
//
// arguments: as QCoreApplication::arguments() gives them, with these commands' own options
// already taken out, so the server argument and --config mean what they mean for the kiosk.

#include "visit/SyncOnce.h"

#include <QString>
#include <QStringList>
#include <QTextStream>

#include <cstdint>
#include <optional>

namespace oxlet {

// The station config, the database with both logins, the receiver and the log folder.
int RunInstallationCheck(const QStringList& arguments, QTextStream& out);

// A member's visit through the real window offscreen; a numbered PNG of every screen in folder.
int RunDemoTour(const QStringList& arguments, const QString& folder, QTextStream& out);

// Every station's heartbeat row as a table, stations silent for 15 minutes marked; 1 when one is
// silent or none has reported.
int RunStationStatus(const QStringList& arguments, QTextStream& out);

// The database schema version this station works with (table SchemaVersion of db/schema.sql).
inline constexpr int kSchemaVersion = 4;

} // namespace oxlet
