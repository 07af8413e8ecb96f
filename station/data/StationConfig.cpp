/*
 * Finds the config file, reads it over the built-in defaults and judges who may read or change it.
 * StationConfigPath and ServerArgument walk the same argument list and must agree on which words
 * belong to "--config". LoadStationConfig does not fail: a value it cannot use leaves the earlier
 * one standing, and complaints are gathered in problems or tlsError for the caller.
 * ConfigFileExposure looks only at the file's metadata and is independent of the loading.
 */
#include "data/StationConfig.h"

#include "data/IniFile.h"
#include "data/StationLog.h"

#include <QFile>
#include <QFileInfo>
#include <QtGlobal>

#include <grp.h>
#include <sys/stat.h>

namespace oxlet {

namespace {

const QString kConfigOption = QStringLiteral("--config");

// A whole number within [low, high] for a key, or the default with a line in problems.
int BoundedNumber(const TIniFile& ini, const QString& section, const QString& key, int low, int high, int fallback,
                  QStringList& problems)
{
    // An absent key is normal and silent, but a key with an empty value fails the conversion and
    // is reported like a wrong number.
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

// true, false, yes, no, on, off, 1, 0 in any case; nullopt for anything else.
std::optional<bool> Switch(const QString& text)
{
    const QString value = text.trimmed().toLower();
    for (const char* on : {"true", "yes", "on", "1"})
        if (value == QLatin1String(on))
            return true;
    for (const char* off : {"false", "no", "off", "0"})
        if (value == QLatin1String(off))
            return false;
    // Empty text ends here too, so callers can tell "not understood" from a plain false.
    return std::nullopt;
}

} // namespace

// The command line wins over the environment variable, and that over the built-in path. Among
// several "--config" options the first usable one counts.
QString StationConfigPath(const QStringList& arguments)
{
    for (int i = 1; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // A "--config" as the last word has no value; the search then falls through to the
        // environment variable.
        if (arg == kConfigOption && i + 1 < arguments.size())
            return arguments[i + 1];
        // The extra 1 skips the equals sign: "--config=/a.ini" gives "/a.ini".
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
            // Without this skip, "--config a.ini db1" would yield "a.ini" as the server instead of
            // "db1".
            ++i; // its value
            continue;
        }
        // This also passes over the "--config=path" form, which carries its value in the same
        // word.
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
    // Kept separately because loading a missing file gives an empty document, which looks the same
    // as an empty file.
    config.fileFound = QFileInfo(path).isFile();
    const TIniFile ini = TIniFile::Load(path);
    const QString db = QStringLiteral("Database");

    // An empty MasterHost counts as absent and keeps the default; the two user names below follow
    // the same rule.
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
    // Assigned as an optional, without the emptiness test used for the names: an absent key stays
    // nullopt, while "MasterPassword=" gives a present, empty password.
    config.masterPassword = ini.Value(db, QStringLiteral("MasterPassword"));
    if (auto v = ini.Value(db, QStringLiteral("LocalUser")); v && !v->isEmpty())
        config.localUser = *v;
    config.localPassword = ini.Value(db, QStringLiteral("LocalPassword"));
    if (auto v = ini.Value(db, QStringLiteral("TlsMode")); v && !v->trimmed().isEmpty()) {
        // A mode that is not recognised leaves tls.mode at its default and is recorded in
        // tlsError, so whoever uses the config has to look at tlsError before relying on the mode.
        if (const auto mode = ParseTlsMode(*v))
            config.tls.mode = *mode;
        else
            config.tlsError = QStringLiteral("[Database] TlsMode = \"%1\" is none of off, preferred, required").arg(*v);
    }
    if (auto v = ini.Value(db, QStringLiteral("TlsCa")))
        config.tls.ca = v->trimmed();
    if (auto v = ini.Value(db, QStringLiteral("TlsCert")))
        config.tls.cert = v->trimmed();
    if (auto v = ini.Value(db, QStringLiteral("TlsKey")))
        config.tls.key = v->trimmed();
    // Runs after mode and the three paths are set, since it judges them together. It is skipped
    // after a bad TlsMode so that the first message is not overwritten.
    if (config.tlsError.isEmpty())
        if (const QString problem = TlsSettingsProblem(config.tls); !problem.isEmpty())
            config.tlsError = QStringLiteral("[Database] %1").arg(problem);
    if (auto v = ini.Value(QStringLiteral("Portal"), QStringLiteral("Address")))
        config.portalAddress = *v;
    if (auto v = ini.Value(QStringLiteral("Station"), QStringLiteral("Name")))
        config.stationName = v->trimmed();
    if (auto v = ini.Value(QStringLiteral("Log"), QStringLiteral("Folder")))
        config.logFolder = *v;
    // The field's current value is passed as the fallback, so the default stays defined in
    // TStationConfig alone.
    config.connectTimeout =
        BoundedNumber(ini, db, QStringLiteral("ConnectTimeout"), 1, 120, config.connectTimeout, config.problems);
    config.logKeepDays = BoundedNumber(ini, QStringLiteral("Log"), QStringLiteral("KeepDays"), 1, 3650,
                                       config.logKeepDays, config.problems);
    config.logMaxMegabytes = BoundedNumber(ini, QStringLiteral("Log"), QStringLiteral("MaxMegabytes"), 1, 1000000,
                                           config.logMaxMegabytes, config.problems);
    if (auto v = ini.Value(QStringLiteral("Screen"), QStringLiteral("Kiosk"))) {
        if (const std::optional<bool> kiosk = Switch(*v))
            config.kiosk = *kiosk;
        else
            config.problems << QStringLiteral("[Screen] Kiosk = \"%1\" is not true or false; false applies").arg(*v);
    }
    // The kiosk unit's say comes last.
    if (qEnvironmentVariableIsSet("OXLETSYNC_KIOSK")) {
        // A variable that is set but empty also gets here; it matches no switch word, so it is
        // reported and the value from the file stays.
        const QString v = qEnvironmentVariable("OXLETSYNC_KIOSK");
        if (const std::optional<bool> kiosk = Switch(v))
            config.kiosk = *kiosk;
        else
            config.problems << QStringLiteral("OXLETSYNC_KIOSK = \"%1\" is not true or false; the config's "
                                              "[Screen] Kiosk (%2) applies")
                                   .arg(v, config.kiosk ? QStringLiteral("true") : QStringLiteral("false"));
    }
    // Done before config is returned, so no caller can hold a password that the log has not been
    // told about.
    for (const auto& password : {config.masterPassword, config.localPassword})
        if (password)
            RegisterLogSecret(*password);
    return config;
}

// Returns the first finding only, or empty text when there is none. Writing is tested before
// reading, so mode 0666 is reported as letting others change the logins.
QString ConfigFileExposure(const QString& path)
{
    struct stat info {};
    // lstat looks at the link itself; stat would follow it and the next test could never match. A
    // path that cannot be examined gives no finding.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("is a symbolic link: whoever may change the link chooses the logins; put the file "
                              "itself there");
    // Drops the file-type bits, so a regular file's 0100640 is shown as "0640".
    const unsigned mode = info.st_mode & 07777;
    const QString octal = QStringLiteral("%1").arg(mode, 4, 8, QLatin1Char('0'));
    if (mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("mode %1 lets others than root change the logins: chmod 0640 %2").arg(octal, path);
    // A file with mode 0640 owned by user 1000 is reported here; the same mode owned by root goes
    // on to the next tests.
    if (info.st_uid != 0 && (mode & S_IWUSR))
        return QStringLiteral("owned and writable by user %1, who is not root: chown root:oxletsync %2")
            .arg(info.st_uid)
            .arg(path);
    if (mode & S_IROTH)
        return QStringLiteral("mode %1 lets every user read the passwords: chmod 0640 %2").arg(octal, path);
    if (mode & S_IRGRP) {
        // A null result means the group does not exist on this machine; then only group 0 may have
        // the read bit without a finding. The result points to storage that a later group lookup
        // may overwrite, so it is used at once.
        const group* stationGroup = ::getgrnam("oxletsync");
        if (info.st_gid != 0 && (!stationGroup || stationGroup->gr_gid != info.st_gid))
            return QStringLiteral("group %1 may read the passwords, which is neither root nor oxletsync: chown "
                                  "root:oxletsync %2")
                .arg(info.st_gid)
                .arg(path);
    }
    return {};
}

QString LogFolderOf(const TStationConfig& config)
{
    // The default is worked out at each call and not stored, so an empty logFolder still shows
    // that the config named none.
    return config.logFolder.isEmpty() ? DefaultLogFolder() : config.logFolder;
}

} // namespace oxlet
