#pragma once
// Installation-time configuration of a station: the master database host, the two database
// logins, the member portal's address and the log folder. An INI file, by default
// /etc/oxletsync/station.conf; "--config PATH" on the command line or the environment variable
// OXLETSYNC_CONFIG names another one.
//
//   [Database] MasterHost (one host, or the nodes of a cluster "host[:port],host[:port],..."
//              tried in this order), MasterPort (for hosts without a port), MasterUser (default
//              "zvb_manager_zvb"), MasterPassword, LocalUser (default "zvb_manager"),
//              LocalPassword, ConnectTimeout (seconds per host, default 5)
//   [Portal]   Address
//   [Station]  Name (default: the host name), as the heartbeat and oxletsync --status show it
//   [Log]      Folder, KeepDays (default 30), MaxMegabytes (default 200)
//
// Passwords have no default: a station without them cannot log in, and says which key is missing.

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
    QString portalAddress;
    QString stationName;       // empty: the host name
    QString logFolder;         // empty: DefaultLogFolder()
    int logKeepDays = 30;      // daily log files older than this are removed
    int logMaxMegabytes = 200; // and the oldest go while the folder holds more
    // Values of the file that were not taken, one line each (the defaults apply to them).
    QStringList problems;
};

// The config path for these program arguments (the program name first, as
// QCoreApplication::arguments() gives them): "--config PATH" or "--config=PATH", else
// $OXLETSYNC_CONFIG, else the default path.
QString StationConfigPath(const QStringList& arguments);

// Reads the file; a missing file gives the defaults with fileFound false. Both passwords are
// registered with the log, so that neither ever shows in a line.
TStationConfig LoadStationConfig(const QString& path);

// Why the file's owner, mode or kind would let someone besides root change the logins, or
// someone besides root and the station's group (group "oxletsync" or root) read them: a
// symbolic link, group or others writable, owned and writable by a user who is not root, readable
// by others, readable by another group. Empty when none of these holds or the file is missing.
QString ConfigFileExposure(const QString& path);

// The first argument that is not an option (nor the value of --config): the database server
// the station was started with, or nullopt.
std::optional<QString> ServerArgument(const QStringList& arguments);

} // namespace oxlet
