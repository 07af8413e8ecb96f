// The link to the database with TLS: the station's start (the data module) and oxletsync --check
// against the private server that serves TLS (scripts/db start DIR --tls) and the plain one.
#include "support/ChildProcess.h"
#include "support/ScopedEnv.h"
#include "support/TestDatabase.h"

#include "data/DataModule.h"
#include "data/StationLog.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace oxlet {
namespace {

using namespace oxlet::test;

// Starts the data module with different TLS settings and checks whether it connects, whether the
// link is encrypted and which reason a refusal gives; the last test puts the same questions to the
// oxletsync program. Most settings begin as the test server's own config file, have their TLS part
// replaced by Config and go to Start, which connects over TCP. A scratch folder shared by the
// suite holds a second CA, the config files written by the tests and the log, so the suite's
// set-up must have run before any case names that CA.
QString TlsFile(const char* name)
{
    return QDir(TlsTestDb().dir).filePath(QStringLiteral("tls/") + QLatin1String(name));
}

// A file that cannot be opened gives an empty string, so a missing log shows up as a failed search
// for its text.
QString ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

class DatabaseTls : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Checked first, because against a server without TLS nearly every case below would fail
        // for a misleading reason.
        ASSERT_TRUE(TlsTestDb().tls) << "the TLS server was started without --tls";
        // Another CA, with its own key: the server's certificate does not verify against it.
        ASSERT_TRUE(scratch_.isValid());
        // Made once for the suite. With -nodes the key gets no passphrase, so openssl has nothing
        // to ask for and runs unattended.
        const ChildResult made =
            RunChild(QStringLiteral("openssl"),
                     {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                      QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                      QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=Some other CA"),
                      QStringLiteral("-keyout"), OtherCaKey(), QStringLiteral("-out"), OtherCa()},
                     {}, true, 60000);
        ASSERT_TRUE(made.finished && made.exitCode == 0) << made.output.toStdString();
    }

    static QString OtherCa() { return scratch_.filePath(QStringLiteral("other-ca.pem")); }
    static QString OtherCaKey() { return scratch_.filePath(QStringLiteral("other-ca-key.pem")); }

    // The station config of a server with the given TLS settings; logs in the scratch folder.
    static TStationConfig Config(const TestDbInfo& server, TTlsMode mode, const QString& ca)
    {
        TStationConfig config = LoadStationConfig(server.stationConf);
        // Drops what the server's file brought along. The TLS server's file has TlsMode=required
        // and a TlsCa, which would otherwise reach cases that mean to have no CA.
        config.tls = {};
        config.tls.mode = mode;
        config.tls.ca = ca;
        config.logFolder = scratch_.filePath(QStringLiteral("log"));
        return config;
    }

    // The station's start in local mode against that server.
    static bool Start(TdmData& dm, const TestDbInfo& server, const TStationConfig& config)
    {
        // Set only around the start, so that the per-user settings folder is the scratch one and
        // not that of whoever runs the tests.
        ScopedEnv home("XDG_CONFIG_HOME", QFile::encodeName(scratch_.path()));
        // The numeric address makes the client use TCP; with "localhost" it would take the Unix
        // socket and ignore the port.
        return dm.DataModuleCreate(QStringLiteral("127.0.0.1:%1").arg(server.port), config);
    }

    static QTemporaryDir scratch_;
};

// Constructed before main and removed with its contents when the program ends, so the CA and the
// log outlast the single tests.
QTemporaryDir DatabaseTls::scratch_;

// Preferred goes on without encryption only where the server offers no TLS. With another CA the
// server does offer it and the handshake fails, which refuses the link instead of falling back to
// a plain one. The "off" case names the wrong CA as well, to show that it plays no part in that
// mode.
TEST_F(DatabaseTls, EachModeAgainstAServerWithAndWithoutTls)
{
    const struct Case {
        const char* name;
        bool tlsServer;
        TTlsMode mode;
        // Case::OtherCa is the choice in the table; OtherCa() outside the struct is still the
        // fixture's path.
        enum { None, GoodCa, OtherCa } ca;
        bool connects;
        bool encrypted;
        // Searched for as a part of the reason; left empty where the station connects, as it is
        // not looked at then.
        const char* refusal; // in the failure reason and the log line
    } cases[] = {
        {"required, good CA", true, TTlsMode::Required, Case::GoodCa, true, true, ""},
        {"required, another CA", true, TTlsMode::Required, Case::OtherCa, false, false,
         "the TLS handshake failed; does the server's certificate verify against TlsCa "},
        {"required, plain server", false, TTlsMode::Required, Case::GoodCa, false, false,
         "the link is not encrypted (the server offers no TLS) and TlsMode is required"},
        {"required without a CA", true, TTlsMode::Required, Case::None, false, false, "TlsMode=required needs TlsCa"},
        {"preferred, plain server", false, TTlsMode::Preferred, Case::None, true, false, ""},
        {"preferred with a CA, plain server", false, TTlsMode::Preferred, Case::GoodCa, true, false, ""},
        {"preferred without a CA, TLS server", true, TTlsMode::Preferred, Case::None, true, true, ""},
        {"preferred, another CA", true, TTlsMode::Preferred, Case::OtherCa, false, false,
         "the TLS handshake failed; does the server's certificate verify against TlsCa "},
        {"off, TLS server", true, TTlsMode::Off, Case::OtherCa, true, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TestDbInfo& server = c.tlsServer ? TlsTestDb() : TestDb();
        const QString ca = c.ca == Case::GoodCa ? TlsFile("ca.pem") : c.ca == Case::OtherCa ? OtherCa() : QString();
        // A new data module for each case, so that a failure reason or a request to terminate does
        // not carry over.
        TdmData dm;
        const bool started = Start(dm, server, Config(server, c.mode, ca));
        EXPECT_EQ(started, c.connects) << dm.ConnectFailureReason_.toStdString();
        if (started) {
            // Each status row is a name and a value, so value(1) is the cipher. It is the server's
            // view of this very session and is empty on a plain link, which makes it a check on
            // what TlsCipher() reports.
            const QString cipher = dm.cnctZVB.Select(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'"))
                                       .rows.front()
                                       .value(1)
                                       .toString();
            EXPECT_EQ(dm.cnctZVB.TlsCipher(), cipher);
            EXPECT_EQ(!cipher.isEmpty(), c.encrypted) << cipher.toStdString();
            // The station's own rights suffice over either link: the check-in's write.
            EXPECT_NO_THROW(
                dm.cnctZVB.Execute(QStringLiteral("UPDATE gadgets SET hardwareVersion = ? WHERE idgadgets = ?"),
                                   {QStringLiteral("1.0"), 0}));
        } else {
            EXPECT_TRUE(dm.ConnectFailureReason_.contains(QLatin1String(c.refusal)))
                << dm.ConnectFailureReason_.toStdString();
            EXPECT_TRUE(dm.bTerminateRequested_);
            const QString log = ReadAll(CurrentLogFile());
            // The log line must carry the same reason as the member. The log folder is the same
            // for all cases, so a failure prints only the last 2000 characters.
            EXPECT_TRUE(log.contains(QStringLiteral("ERROR [data] No server connection: ") + dm.ConnectFailureReason_))
                << log.right(2000).toStdString();
            EXPECT_FALSE(log.contains(server.localPassword));
        }
    }
}

TEST_F(DatabaseTls, AClientCertificateIsPresentedWhenConfigured)
{
    // Only a login that must show a certificate signed by the CA gets in.
    ASSERT_EQ(RunChild(QStringLiteral("mariadb"),
                       {QStringLiteral("--no-defaults"), QStringLiteral("-S"), TlsTestDb().socket, QStringLiteral("-u"),
                        QStringLiteral("root")},
                       QStringLiteral("DROP USER IF EXISTS 'zvb_cert'@'127.0.0.1';"
                                      "CREATE USER 'zvb_cert'@'127.0.0.1' IDENTIFIED BY '%1' REQUIRE X509;"
                                      "GRANT SELECT ON zvb.* TO 'zvb_cert'@'127.0.0.1';")
                           .arg(TlsTestDb().localPassword)
                           .toUtf8(),
                       true, 60000)
                  .exitCode,
              0);
    // Both passes use the good CA and the same login. Without the certificate the server turns the
    // user away because of REQUIRE X509, although its own certificate verifies.
    for (const bool withCertificate : {false, true}) {
        SCOPED_TRACE(withCertificate ? "with the client certificate" : "without");
        TStationConfig config = Config(TlsTestDb(), TTlsMode::Required, TlsFile("ca.pem"));
        config.localUser = QStringLiteral("zvb_cert");
        if (withCertificate) {
            // Certificate and key are set as a pair; one without the other counts as a config
            // error.
            config.tls.cert = TlsFile("client-cert.pem");
            config.tls.key = TlsFile("client-key.pem");
        }
        TdmData dm;
        EXPECT_EQ(Start(dm, TlsTestDb(), config), withCertificate) << dm.ConnectFailureReason_.toStdString();
    }
}

// The mode is read without regard to case or surrounding blanks, and no TlsMode line means
// preferred. A misspelt mode also leaves preferred in the config, which alone would allow a plain
// link, so it is tlsError that has to stop the start.
TEST_F(DatabaseTls, TheModeIsReadFromTheConfigAndAMisspeltOneIsAnError)
{
    const struct {
        const char* lines;
        TTlsMode mode;
        const char* error; // empty: none
    } cases[] = {
        {"", TTlsMode::Preferred, ""},
        {"TlsMode=off\n", TTlsMode::Off, ""},
        {"TlsMode= Required \nTlsCa=/etc/ca.pem\n", TTlsMode::Required, ""},
        {"TlsMode=PREFERRED\n", TTlsMode::Preferred, ""},
        {"TlsMode=requierd\n", TTlsMode::Preferred,
         "[Database] TlsMode = \"requierd\" is none of off, preferred, required"},
        {"TlsMode=required\n", TTlsMode::Required, "[Database] TlsMode=required needs TlsCa"},
        {"TlsMode=preferred\nTlsKey=/k.pem\n", TTlsMode::Preferred, "[Database] TlsCert and TlsKey go together"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        const QString path = scratch_.filePath(QStringLiteral("mode.conf"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray("[Database]\nLocalPassword=x\n") + c.lines);
        // Closing writes out what QFile still buffers, before LoadStationConfig opens the same
        // path.
        f.close();
        const TStationConfig config = LoadStationConfig(path);
        EXPECT_EQ(config.tls.mode, c.mode);
        // Every string starts with an empty one, so a case without an error needs its own check
        // that tlsError is empty.
        EXPECT_TRUE(QLatin1String(c.error).isEmpty() ? config.tlsError.isEmpty()
                                                     : config.tlsError.startsWith(QLatin1String(c.error)))
            << config.tlsError.toStdString();
        if (!config.tlsError.isEmpty()) {
            // The station does not connect at all: a misspelt "required" must not end in a plain link.
            TdmData dm;
            EXPECT_FALSE(Start(dm, TestDb(), config));
            // A start can fail for other reasons too, so the reason must contain the config's
            // error.
            EXPECT_TRUE(dm.ConnectFailureReason_.contains(config.tlsError));
        }
    }
}

TEST_F(DatabaseTls, CheckShowsTheCipherOrWhyTheLinkWasRefused)
{
    const QString conf = scratch_.filePath(QStringLiteral("station.conf"));
    const QString good = ReadAll(TlsTestDb().stationConf);
    // The pattern for the good CA expects "TlsMode required" in the output, which comes from this
    // line of the file.
    ASSERT_TRUE(good.contains(QStringLiteral("TlsMode=required")));
    QString otherCa = good;
    // Only the TlsCa line differs between the two cases. The path must match the file's spelling
    // exactly, or nothing is replaced and the second case would connect.
    otherCa.replace(QStringLiteral("TlsCa=") + TlsFile("ca.pem"), QStringLiteral("TlsCa=") + OtherCa());
    ScopedEnv state("XDG_STATE_HOME", QFile::encodeName(scratch_.filePath(QStringLiteral("state"))));
    ScopedEnv registry("RTX_REGISTRY_FILE");
    const struct {
        const char* name;
        QString text;
        const char* line; // a line of the output, as a pattern
    } cases[] = {
        {"good CA", good,
         "^OK    database TLS +TLS_\\S+ \\(TlsMode required, the server's certificate verified against "},
        {"another CA", otherCa,
         "^FAIL  local login +zvb_manager@127\\.0\\.0\\.1:\\d+: cannot connect to .*the TLS handshake failed; does "
         "the server's certificate verify against TlsCa "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile f(conf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text.toUtf8());
        f.close();
        // The copy holds the database password, so only its owner may read it.
        ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner));
        const ChildResult r = RunChild(QStringLiteral(OXLETSYNC_PROGRAM),
                                       {QStringLiteral("--check"), QStringLiteral("127.0.0.1:%1").arg(TlsTestDb().port),
                                        QStringLiteral("--config"), conf},
                                       {}, true, 120000);
        ASSERT_TRUE(r.finished);
        const QString out = QString::fromUtf8(r.output);
        // With MultilineOption ^ matches at the start of each line; without it the wanted line
        // would have to be the first of the output.
        const QRegularExpression line(QLatin1String(c.line), QRegularExpression::MultilineOption);
        EXPECT_TRUE(line.match(out).hasMatch()) << out.toStdString();
        EXPECT_FALSE(out.contains(TlsTestDb().localPassword));
        // The file is read-only by now, so the next case could not open it for writing; removing
        // it needs only rights on the folder.
        QFile::remove(conf);
    }
}

} // namespace
} // namespace oxlet
