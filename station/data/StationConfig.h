#pragma once
// Installation-time configuration of a station: the master database host, the two database
// logins, the member portal's address and the log folder. An INI file, by default
// /etc/oxletsync/station.conf; "--config PATH" on the command line or the environment variable
// OXLETSYNC_CONFIG names another one.
//
//   [Database] MasterHost (one host, or the nodes of a cluster "host[:port],host[:port],..."
//              tried in this order), MasterPort (for hosts without a port), MasterUser (default
//              "zvb_manager_zvb"), MasterPassword, LocalUser (default "zvb_manager"),
//              LocalPassword, ConnectTimeout (seconds per host, default 5),
//              TlsMode, TlsCa, TlsCert, TlsKey (data/DatabaseTls.h)
//   [Portal]   Address
//   [Station]  Name (default: the host name), as the heartbeat and oxletsync --status show it
//   [Log]      Folder, KeepDays (default 30), MaxMegabytes (default 200)
//   [Screen]   Kiosk (default false): full screen and frameless, no desktop browser; the
//              environment variable OXLETSYNC_KIOSK, when set, decides instead (the kiosk unit
//              sets it, so an ExecStart edited for local mode keeps the kiosk)
//
// Passwords have no default: a station without them cannot log in, and says which key is missing.

#include "data/DatabaseTls.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace oxlet {

inline constexpr const char* kDefaultStationConfigPath = "/etc/oxletsync/station.conf";

struct TStationConfig {
    QString path; // the file this was read from
    bool fileFound = false;
    QString masterHost = QStringLiteral("localhost");
    int masterPort = 3306;
    // Seconds a connect waits for each host before it tries the next one.
    int connectTimeout = 5;
    QString masterUser = QStringLiteral("zvb_manager_zvb");
    std::optional<QString> masterPassword;
    QString localUser = QStringLiteral("zvb_manager");
    std::optional<QString> localPassword;
    TDbTls tls;
    // Why the TLS keys cannot be used (a mode that is not off, preferred or required; required
    // without a CA; ...). The station does not connect while it is set: a misspelt "required"
    // must not end in a plain link.
    QString tlsError;
    QString portalAddress;
    QString stationName;       // empty: the host name
    QString logFolder;         // empty: DefaultLogFolder()
    int logKeepDays = 30;      // daily log files older than this are removed
    int logMaxMegabytes = 200; // and the oldest go while the folder holds more
    bool kiosk = false;        // full screen under the kiosk compositor instead of a desktop window
    // Values of the file that were not taken, one line each (the defaults apply to them).
    QStringList problems;
};

// The config path for these program arguments (the program name first, as
// QCoreApplication::arguments() gives them): "--config PATH" or "--config=PATH", else
// $OXLETSYNC_CONFIG, else the default path.
QString StationConfigPath(const QStringList& arguments);

// Reads the file (and OXLETSYNC_KIOSK); a missing file gives the defaults with fileFound false. Both passwords are
// registered with the log, so that neither ever shows in a line.
TStationConfig LoadStationConfig(const QString& path);

// The folder of the station's logs: the config's, else the default one.
QString LogFolderOf(const TStationConfig& config);

// Why the file's owner, mode or kind would let someone besides root change the logins, or
// someone besides root and the station's group (group "oxletsync" or root) read them: a
// symbolic link, group or others writable, owned and writable by a user who is not root, readable
// by others, readable by another group. Empty when none of these holds or the file is missing.
QString ConfigFileExposure(const QString& path);

// The first argument that is not an option (nor the value of --config): the database server
// the station was started with, or nullopt.
std::optional<QString> ServerArgument(const QStringList& arguments);

} // namespace oxlet
