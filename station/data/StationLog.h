#pragma once
// The station's log: one file per day in the log folder ("oxletsync-YYYY-MM-DD.log") and a copy
// on stderr through Qt's message handler. Every layer writes here; nothing reads it back.
//
// Secrets never belong in a log line. As a second line of defence, the connection registers
// its password with RegisterLogSecret and every line is masked before it is written.

#include <QString>

namespace oxlet {

enum class LogLevel { Info, Warning, Error };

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

// component: a short tag such as "db", "settings", "watch".
void Log(LogLevel level, const QString& component, const QString& message);
inline void LogInfo(const QString& component, const QString& message) { Log(LogLevel::Info, component, message); }
inline void LogWarning(const QString& component, const QString& message) { Log(LogLevel::Warning, component, message); }
inline void LogError(const QString& component, const QString& message) { Log(LogLevel::Error, component, message); }

} // namespace oxlet
