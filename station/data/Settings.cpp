#include "data/Settings.h"

#include "data/IniFile.h"
#include "data/StationLog.h"

#include <QtGlobal>

namespace oxlet {

QString SettingsFileName;
QString WorkLanguage;

QString GetSpecialFolder(int csidl)
{
    if (csidl != CSIDL_LOCAL_APPDATA)
        return {};
    QString folder = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (folder.isEmpty()) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            return {};
        folder = home + QStringLiteral("/.config");
    }
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    // A path name longer than the platform's limit of 260 characters is not given.
    if (folder.size() > 260)
        return {};
    return folder;
}

QString DefaultSettingsFileName()
{
    QString folder = GetSpecialFolder(CSIDL_LOCAL_APPDATA);
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("oxletsync.ini");
}

QString ReadSettingString(const QString& section, const QString& key, const QString& defaultValue)
{
    const auto value = TIniFile::Load(SettingsFileName).Value(section, key);
    return value ? *value : defaultValue;
}

bool WriteSettingString(const QString& section, const QString& key, const QString& value)
{
    TIniFile ini = TIniFile::Load(SettingsFileName);
    // A value that is there already is not written again: saving the file means a new copy
    // flushed to disk, and a kiosk writes the receiver's port at every start.
    if (ini.Value(section, key) == value)
        return true;
    ini.SetValue(section, key, value);
    QString error;
    if (SettingsFileName.isEmpty() || !ini.Save(SettingsFileName, &error)) {
        LogWarning(lcData,
                   QStringLiteral("cannot write %1 [%2] %3: %4")
                       .arg(SettingsFileName, section, key, error.isEmpty() ? QStringLiteral("no file name") : error));
        return false;
    }
    return true;
}

int ReadSettingInteger(const QString& section, const QString& key, int defaultValue)
{
    const auto value = TIniFile::Load(SettingsFileName).Value(section, key);
    if (!value)
        return defaultValue;
    bool ok = false;
    const int number = value->trimmed().toInt(&ok, 10);
    return ok ? number : defaultValue;
}

bool WriteSettingInteger(const QString& section, const QString& key, int value)
{
    return WriteSettingString(section, key, QString::number(value));
}

} // namespace oxlet
