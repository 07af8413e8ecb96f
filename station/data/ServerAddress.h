#pragma once
// Which database server the station talks to and with which login.

#include "data/StationConfig.h"

#include <QString>

#include <optional>

namespace oxlet {

inline constexpr int kDefaultMySqlPort = 3306;

// Splits "host[:port]": host is everything before the first ":"; the port text is everything
// after it with every further ":" dropped ("h:33:07" gives 3307). An empty or invalid port
// text leaves port at 3306.
void ParseServerArgument(const QString& argument, QString& host, int& port);

struct TServerChoice {
    QString host;
    int port = kDefaultMySqlPort;
    bool masterMode = false; // true: no server was given, the master server and login are used
    QString userName;
    std::optional<QString> password;
    // Name of the config key that should hold the password (for the missing-key message).
    QString passwordKey;
};

// With a server argument: that server (host "localhost" when its host part is empty), the
// local login. Without: the master host and port of the config, the master login.
TServerChoice ResolveServerAddress(const std::optional<QString>& serverArgument, const TStationConfig& config);

} // namespace oxlet
