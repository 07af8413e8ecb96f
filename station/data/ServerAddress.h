#pragma once
// Which database server the station talks to and with which login.

#include "data/DbConnection.h"
#include "data/StationConfig.h"

#include <QString>

#include <optional>
#include <vector>

namespace oxlet {

inline constexpr int kDefaultMySqlPort = 3306;

// Splits "host[:port]": host is everything before the first ":"; the port text is everything
// after it with every further ":" dropped ("h:33:07" gives 3307). An empty or invalid port
// text leaves port at 3306.
void ParseServerArgument(const QString& argument, QString& host, int& port);

// Splits a list "host[:port],host[:port],..." (the nodes of a cluster, tried in this order): each
// entry as ParseServerArgument splits it, "localhost" when its host part is empty, defaultPort
// when it has no port text. Blanks around an entry and empty entries are ignored; an empty list
// gives localhost.
std::vector<TServerAddress> ParseServerList(const QString& text, int defaultPort = kDefaultMySqlPort);

struct TServerChoice {
    // The first of servers.
    QString host;
    int port = kDefaultMySqlPort;
    std::vector<TServerAddress> servers;
    bool masterMode = false; // true: no server was given, the master server and login are used
    QString userName;
    std::optional<QString> password;
    // Name of the config key that should hold the password (for the missing-key message).
    QString passwordKey;
};

// With a server argument: its servers (ParseServerList), the local login. Without: the master
// hosts of the config (MasterPort for those without a port), the master login.
TServerChoice ResolveServerAddress(const std::optional<QString>& serverArgument, const TStationConfig& config);

} // namespace oxlet
