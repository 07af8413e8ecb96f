#include "data/ServerAddress.h"

namespace oxlet {

void ParseServerArgument(const QString& argument, QString& host, int& port)
{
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

TServerChoice ResolveServerAddress(const std::optional<QString>& serverArgument, const TStationConfig& config)
{
    TServerChoice choice;
    choice.port = kDefaultMySqlPort;
    if (serverArgument) {
        ParseServerArgument(*serverArgument, choice.host, choice.port);
        if (choice.host.isEmpty())
            choice.host = QStringLiteral("localhost");
        choice.masterMode = false;
        choice.userName = config.localUser;
        choice.password = config.localPassword;
        choice.passwordKey = QStringLiteral("LocalPassword");
    } else {
        choice.host = config.masterHost;
        choice.port = config.masterPort;
        choice.masterMode = true;
        choice.userName = config.masterUser;
        choice.password = config.masterPassword;
        choice.passwordKey = QStringLiteral("MasterPassword");
    }
    return choice;
}

} // namespace oxlet
