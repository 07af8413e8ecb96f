#pragma once
// The station's log: one Qt message handler writes every message, the station's own lines (one
// category per layer, see LogCategories.h) and Qt's warnings alike, to one file per day in the
// log folder ("oxletsync-YYYY-MM-DD.log") and copies it to stderr. A line reads
//
//   2026-12-14 08:57:04.945 INFO [watch] Adding training
//
// Secrets never belong in a log line. As a second line of defence, the connection registers
// its password with RegisterLogSecret and every line is masked before it is written.

#include "data/LogCategories.h"

#include <QString>

namespace oxlet {

// Makes the station's handler Qt's message handler. The program calls it first thing;
// SetLogFolder calls it too, since a folder only takes effect through the handler.
void InstallLogHandler();

// Folder of the daily files; created on the first line. Empty: only stderr.
void SetLogFolder(const QString& folder);
QString LogFolder();
// The default folder: $XDG_STATE_HOME/oxletsync/log (~/.local/state/oxletsync/log).
QString DefaultLogFolder();
// The file that lines of today go to (empty when no folder is set).
QString CurrentLogFile();

// Copy every line to stderr as well (on by default).
void SetLogEcho(bool echo);

// Any later line has each occurrence of the text replaced by "****" (texts under 3 characters
// are ignored: masking them would garble the log and protect nothing).
void RegisterLogSecret(const QString& secret);

// One line in a layer's category, e.g. LogWarning(lcWatch, text): the text as it is, without
// the quotes and spaces a QDebug stream would add.
inline void LogInfo(QMessageLogger::CategoryFunction category, const QString& message)
{
    qCInfo(category).noquote() << message;
}
inline void LogWarning(QMessageLogger::CategoryFunction category, const QString& message)
{
    qCWarning(category).noquote() << message;
}
inline void LogError(QMessageLogger::CategoryFunction category, const QString& message)
{
    qCCritical(category).noquote() << message;
}

} // namespace oxlet
