/*
 * Checks how the station decides which database servers to use and with which login. Text is first
 * split into host and port, singly or as a list; the resolver then combines an optional
 * command-line argument with the station config into a server list, a mode, a user and a password.
 * The last tests cover where argument and config come from: the command line, the OXLETSYNC_CONFIG
 * variable, and a file whose absent keys take defaults. Most cases are tables, and SCOPED_TRACE
 * names the input that failed.
 */
#include "data/ServerAddress.h"
#include "data/StationConfig.h"
#include "support/ScopedEnv.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

using namespace oxlet;

namespace {

// The host ends at the first colon and later colons are dropped from the port, so "33:07" is read
// as 3307. A port that is empty or not wholly digits gives 3306, and an empty host is passed on as
// empty here.
TEST(ParseServerArgument, HostAndPort)
{
    struct Case {
        const char* argument;
        const char* host;
        int port;
    } cases[] = {
        {"dbhost", "dbhost", 3306},
        {"dbhost:3307", "dbhost", 3307},
        {":3307", "", 3307},
        {"dbhost:", "dbhost", 3306},
        {"dbhost:33:07", "dbhost", 3307},
        {"dbhost:abc", "dbhost", 3306},
        {"dbhost:33a", "dbhost", 3306},
        {"", "", 3306},
        {"10.0.0.5:3310", "10.0.0.5", 3310},
        {"dbhost::", "dbhost", 3306},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument);
        // Start values that no case expects, so an output the parser leaves unset fails the
        // comparison.
        QString host = QStringLiteral("unchanged");
        int port = -1;
        ParseServerArgument(QString::fromLatin1(c.argument), host, port);
        EXPECT_EQ(host, QString::fromLatin1(c.host));
        EXPECT_EQ(port, c.port);
    }
}

// A list of servers: "host[:port],..." in the order given, each entry split as one argument is.
TEST(ParseServerList, NodesInOrder)
{
    // The default port serves entries with no port or an empty one: "n2:" with 3310 gives 3310. A
    // port that cannot be read gives 3306 instead, as "n1:abc" shows with the same default. Spaces
    // are trimmed and empty entries skipped; an empty host, or a list with no entries left,
    // becomes localhost.
    struct Case {
        const char* text;
        int defaultPort;
        const char* expected; // host:port, comma-separated
    } cases[] = {
        {"dbhost", 3306, "dbhost:3306"},
        {"dbhost", 3310, "dbhost:3310"},
        {"n1:3306,n2:3307,n3", 3306, "n1:3306,n2:3307,n3:3306"},
        {"n1,n2:3307", 3311, "n1:3311,n2:3307"},
        {" n1 : 3307 , n2 ", 3306, "n1:3307,n2:3306"},
        {"n1,,n2,", 3306, "n1:3306,n2:3306"},
        {":3307,n2", 3306, "localhost:3307,n2:3306"},
        {"n1:33:07,n2:", 3310, "n1:3307,n2:3310"},
        {"n1:abc,n2", 3310, "n1:3306,n2:3310"},
        {"", 3306, "localhost:3306"},
        {" , ", 3308, "localhost:3308"},
        {"10.0.0.5:3310,10.0.0.6:3311", 3306, "10.0.0.5:3310,10.0.0.6:3311"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QStringList nodes;
        for (const TServerAddress& node : ParseServerList(QString::fromLatin1(c.text), c.defaultPort))
            nodes << QStringLiteral("%1:%2").arg(node.host).arg(node.port);
        EXPECT_EQ(nodes.join(QLatin1Char(',')), QString::fromLatin1(c.expected));
    }
}

// The two passwords differ so that a mix-up of the logins shows. User names are left alone, so the
// names expected below are the defaults of TStationConfig.
TStationConfig SampleConfig()
{
    TStationConfig config;
    config.masterHost = QStringLiteral("master.example");
    config.masterPort = 3306;
    config.masterPassword = QStringLiteral("m-secret");
    config.localPassword = QStringLiteral("l-secret");
    return config;
}

// Whether an argument was given selects the mode, not what it says: no argument means the master
// with its login, while an empty string already means the local login on localhost:3306. This is
// why the argument is an optional and not a plain string.
TEST(ResolveServerAddress, ModesAndLogins)
{
    struct Case {
        std::optional<QString> argument;
        const char* host;
        int port;
        bool master;
        const char* user;
        const char* password;
    } cases[] = {
        {std::nullopt, "master.example", 3306, true, "zvb_manager_zvb", "m-secret"},
        {QStringLiteral("dbhost"), "dbhost", 3306, false, "zvb_manager", "l-secret"},
        {QStringLiteral("dbhost:3307"), "dbhost", 3307, false, "zvb_manager", "l-secret"},
        {QStringLiteral(":3307"), "localhost", 3307, false, "zvb_manager", "l-secret"},
        {QStringLiteral(""), "localhost", 3306, false, "zvb_manager", "l-secret"},
        // A list on the command line is a list, not a host with a broken port.
        {QStringLiteral("n1:3307,n2:3308"), "n1", 3307, false, "zvb_manager", "l-secret"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argument.value_or("<none>").toStdString());
        const TServerChoice choice = ResolveServerAddress(c.argument, SampleConfig());
        EXPECT_EQ(choice.host, QString::fromLatin1(c.host));
        EXPECT_EQ(choice.port, c.port);
        EXPECT_EQ(choice.masterMode, c.master);
        EXPECT_EQ(choice.userName, QString::fromLatin1(c.user));
        EXPECT_EQ(choice.password.value_or("<none>"), QString::fromLatin1(c.password));
        // Fatal, because front() on an empty vector is undefined. The first entry of the list must
        // equal the single host and port.
        ASSERT_FALSE(choice.servers.empty());
        EXPECT_EQ(choice.servers.front(), (TServerAddress{QString::fromLatin1(c.host), c.port}));
    }
}

TEST(ResolveServerAddress, EveryNodeOfTheListWithItsPort)
{
    // In master mode masterPort fills in for entries without a port: n1 and n3 get 3310, while n2
    // keeps its own 3307.
    TStationConfig config = SampleConfig();
    config.masterHost = QStringLiteral("n1,n2:3307,n3");
    config.masterPort = 3310;
    const TServerChoice master = ResolveServerAddress(std::nullopt, config);
    const std::vector<TServerAddress> nodes{{"n1", 3310}, {"n2", 3307}, {"n3", 3310}};
    EXPECT_EQ(master.servers, nodes);
    EXPECT_EQ(master.host, QStringLiteral("n1"));
    EXPECT_EQ(master.port, 3310);

    // A list from the command line does not use masterPort: b gets 3306 although the config says
    // 3310.
    const TServerChoice local = ResolveServerAddress(QStringLiteral("a:3301,b"), config);
    const std::vector<TServerAddress> given{{"a", 3301}, {"b", 3306}};
    EXPECT_EQ(local.servers, given);
}

TEST(StationConfig, CommandLineNamesServerAndConfig)
{
    // The first two cases expect the built-in path, which holds only while this variable is not
    // set.
    test::ScopedEnv noConfig("OXLETSYNC_CONFIG");
    struct Case {
        QStringList arguments;
        std::optional<QString> server;
        const char* config;
    } cases[] = {
        {{"oxletsync"}, std::nullopt, "/etc/oxletsync/station.conf"},
        {{"oxletsync", "db:3307"}, QStringLiteral("db:3307"), "/etc/oxletsync/station.conf"},
        {{"oxletsync", "--config", "/tmp/s.conf"}, std::nullopt, "/tmp/s.conf"},
        {{"oxletsync", "--config", "/tmp/s.conf", "db"}, QStringLiteral("db"), "/tmp/s.conf"},
        {{"oxletsync", "--config=/tmp/t.conf", ":3310"}, QStringLiteral(":3310"), "/tmp/t.conf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(' ').toStdString());
        // The word after --config belongs to the option and must not be taken for the server,
        // whether or not a server follows.
        EXPECT_EQ(ServerArgument(c.arguments), c.server);
        EXPECT_EQ(StationConfigPath(c.arguments), QString::fromLatin1(c.config));
    }
    // Shows the order of precedence: the --config option wins over the variable, and the variable
    // over the built-in path.
    qputenv("OXLETSYNC_CONFIG", "/srv/station.conf");
    EXPECT_EQ(StationConfigPath({"oxletsync"}), "/srv/station.conf");
    EXPECT_EQ(StationConfigPath({"oxletsync", "--config", "/tmp/s.conf"}), "/tmp/s.conf");
}

TEST(StationConfig, FileValuesAndDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("station.conf");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[Database]\nMasterHost=db.centre\nMasterPort=3310\nLocalPassword=pw\n"
               "[Portal]\nAddress=https://portal.example/member\n[Log]\nFolder=/var/log/oxletsync\n");
    // Closed before loading, since QFile may still hold the text in its buffer and the loader
    // opens the path on its own.
    file.close();

    const TStationConfig config = LoadStationConfig(path);
    EXPECT_TRUE(config.fileFound);
    EXPECT_EQ(config.masterHost, "db.centre");
    EXPECT_EQ(config.masterPort, 3310);
    EXPECT_EQ(config.masterUser, "zvb_manager_zvb");
    // A password key that is absent leaves the optional without a value, which callers can tell
    // apart from an empty password.
    EXPECT_FALSE(config.masterPassword.has_value());
    EXPECT_EQ(config.localUser, "zvb_manager");
    EXPECT_EQ(config.localPassword.value_or("<none>"), "pw");
    EXPECT_EQ(config.portalAddress, "https://portal.example/member");
    EXPECT_EQ(config.logFolder, "/var/log/oxletsync");

    // A missing file is not an error: every value takes its default, and only fileFound tells the
    // two situations apart.
    const TStationConfig missing = LoadStationConfig(dir.filePath("absent.conf"));
    EXPECT_FALSE(missing.fileFound);
    EXPECT_EQ(missing.masterHost, "localhost");
    EXPECT_EQ(missing.masterPort, 3306);
    EXPECT_FALSE(missing.localPassword.has_value());
}

} // namespace
