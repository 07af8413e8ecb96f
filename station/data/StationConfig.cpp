#include "data/StationConfig.h"

#include "data/IniFile.h"

#include <QFileInfo>
#include <QtGlobal>

namespace oxlet {

namespace {

const QString kConfigOption = QStringLiteral("--config");

// A whole number within [low, high] for a key, or the default with a line in problems.
int BoundedNumber(const TIniFile& ini, const QString& section, const QString& key, int low, int high, int fallback,
                  QStringList& problems)
{
    const std::optional<QString> value = ini.Value(section, key);
    if (!value)
        return fallback;
    bool ok = false;
    const int number = value->trimmed().toInt(&ok, 10);
    if (ok && number >= low && number <= high)
        return number;
    problems << QStringLiteral("[%1] %2 = \"%3\" is not a whole number from %4 to %5; %6 applies")
                    .arg(section, key, *value)
                    .arg(low)
                    .arg(high)
                    .arg(fallback);
    return fallback;
}

} // namespace

QString StationConfigPath(const QStringList& arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == kConfigOption && i + 1 < arguments.size())
            return arguments[i + 1];
        if (arg.startsWith(kConfigOption + QLatin1Char('=')))
            return arg.mid(kConfigOption.size() + 1);
    }
    const QString fromEnv = qEnvironmentVariable("OXLETSYNC_CONFIG");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QString::fromLatin1(kDefaultStationConfigPath);
}

std::optional<QString> ServerArgument(const QStringList& arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        if (arg == kConfigOption) {
            ++i; // its value
            continue;
        }
        if (arg.startsWith(QLatin1String("--")))
            continue;
        return arg;
    }
    return std::nullopt;
}

TStationConfig LoadStationConfig(const QString& path)
{
    TStationConfig config;
    config.path = path;
    config.fileFound = QFileInfo(path).isFile();
    const TIniFile ini = TIniFile::Load(path);
    const QString db = QStringLiteral("Database");

    if (auto v = ini.Value(db, QStringLiteral("MasterHost")); v && !v->isEmpty())
        config.masterHost = *v;
    if (auto v = ini.Value(db, QStringLiteral("MasterPort"))) {
        bool ok = false;
        const int port = v->toInt(&ok, 10);
        if (ok && port > 0 && port < 65536)
            config.masterPort = port;
    }
    if (auto v = ini.Value(db, QStringLiteral("MasterUser")); v && !v->isEmpty())
        config.masterUser = *v;
    config.masterPassword = ini.Value(db, QStringLiteral("MasterPassword"));
    if (auto v = ini.Value(db, QStringLiteral("LocalUser")); v && !v->isEmpty())
        config.localUser = *v;
    config.localPassword = ini.Value(db, QStringLiteral("LocalPassword"));
    if (auto v = ini.Value(QStringLiteral("Portal"), QStringLiteral("Address")))
        config.portalAddress = *v;
    if (auto v = ini.Value(QStringLiteral("Station"), QStringLiteral("Name")))
        config.stationName = v->trimmed();
    if (auto v = ini.Value(QStringLiteral("Log"), QStringLiteral("Folder")))
        config.logFolder = *v;
    config.logKeepDays = BoundedNumber(ini, QStringLiteral("Log"), QStringLiteral("KeepDays"), 1, 3650,
                                       config.logKeepDays, config.problems);
    config.logMaxMegabytes = BoundedNumber(ini, QStringLiteral("Log"), QStringLiteral("MaxMegabytes"), 1, 1000000,
                                           config.logMaxMegabytes, config.problems);
    return config;
}

} // namespace oxlet
