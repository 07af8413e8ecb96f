#pragma once
// The station's local settings file, "oxletsync.ini" in the user's configuration folder
// ($XDG_CONFIG_HOME, default ~/.config). Keys of section "Settings": "WorkLang" (text,
// default "English"), "Language" (text, default "Dutch"), "Comport" (integer, default 1).
//
// Each call opens the file, does one read or write and closes it: nothing is cached, a write
// reaches the file at once, and a read never changes it. A missing, empty or unreadable file
// gives the defaults.

#include <QString>

namespace oxlet {

// Folder identifier of the user's local application-data folder.
constexpr int CSIDL_LOCAL_APPDATA = 0x1C;

// Full path of the settings file; set by the data module at start-up.
extern QString SettingsFileName;
// Language whose column the translated texts are read from; empty until the data module has
// connected.
extern QString WorkLanguage;

// The folder for a folder identifier, without a trailing separator; empty when unknown.
// CSIDL_LOCAL_APPDATA maps to $XDG_CONFIG_HOME, or $HOME/.config when that is unset.
QString GetSpecialFolder(int csidl);
// GetSpecialFolder(CSIDL_LOCAL_APPDATA) + "/oxletsync.ini" (just "/oxletsync.ini" when the
// folder is unknown).
QString DefaultSettingsFileName();

QString ReadSettingString(const QString& section, const QString& key, const QString& defaultValue);
// Creates the file, section or key when needed. false (and a log line) when the file cannot
// be written.
bool WriteSettingString(const QString& section, const QString& key, const QString& value);
// The stored text read as a decimal integer (surrounding blanks allowed); the default when the
// key is absent or the text is not a valid 32-bit decimal integer.
int ReadSettingInteger(const QString& section, const QString& key, int defaultValue);
bool WriteSettingInteger(const QString& section, const QString& key, int value);

} // namespace oxlet
