/*
 * Turns server texts into host and port pairs and picks the login that goes with them.
 * ResolveServerAddress chooses between the command-line argument and the config's master entry,
 * sends either through ParseServerList, and copies the first server into host and port.
 */
#include "data/ServerAddress.h"

namespace oxlet {

void ParseServerArgument(const QString& argument, QString& host, int& port)
{
    // Set first, so that each early return and a failed conversion leave a usable port.
    port = kDefaultMySqlPort;
    const int colon = argument.indexOf(QLatin1Char(':'));
    if (colon < 0) {
        host = argument;
        return;
    }
    host = argument.left(colon);
    QString portText = argument.mid(colon + 1);
    portText.remove(QLatin1Char(':'));
    if (portText.isEmpty())
        return;
    bool ok = false;
    const int value = portText.toInt(&ok, 10);
    if (ok)
        port = value;
}

std::vector<TServerAddress> ParseServerList(const QString& text, int defaultPort)
{
    std::vector<TServerAddress> servers;
    for (const QString& part : text.split(QLatin1Char(','))) {
        const QString entry = part.trimmed();
        if (entry.isEmpty())
            continue;
        TServerAddress server;
        ParseServerArgument(entry, server.host, server.port);
        server.host = server.host.trimmed();
        if (server.host.isEmpty())
            server.host = QStringLiteral("localhost");
        // The entry is examined again because a port of 3306 does not tell whether it was written.
        // With defaultPort 3310, "db2" gets 3310 while "db2:3306" keeps 3306.
        const int colon = entry.indexOf(QLatin1Char(':'));
        if (colon < 0 || entry.mid(colon + 1).remove(QLatin1Char(':')).trimmed().isEmpty())
            server.port = defaultPort;
        servers.push_back(server);
    }
    // The list is thus never empty, which the front() calls in ResolveServerAddress rely on.
    if (servers.empty())
        servers.push_back({QStringLiteral("localhost"), defaultPort});
    return servers;
}

TServerChoice ResolveServerAddress(const std::optional<QString>& serverArgument, const TStationConfig& config)
{
    TServerChoice choice;
    if (serverArgument) {
        // Entries without a port get 3306 here; the config's masterPort applies only to the master
        // hosts.
        choice.servers = ParseServerList(*serverArgument);
        choice.masterMode = false;
        choice.userName = config.localUser;
        choice.password = config.localPassword;
        choice.passwordKey = QStringLiteral("LocalPassword");
    } else {
        choice.servers = ParseServerList(config.masterHost, config.masterPort);
        choice.masterMode = true;
        choice.userName = config.masterUser;
        choice.password = config.masterPassword;
        choice.passwordKey = QStringLiteral("MasterPassword");
    }
    choice.host = choice.servers.front().host;
    choice.port = choice.servers.front().port;
    return choice;
}

} // namespace oxlet
