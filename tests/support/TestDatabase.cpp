/*
 * Reads the connection details that a started test server keeps in its folder, resets that
 * server's database through a child process and opens data modules on it. Each server description
 * lives in a function-local static: a successful read holds for the rest of the process, while one
 * that throws is tried again at the next call. The reset, the root SQL and both Open functions
 * take folder, socket or port from the description TestDb returns. The fixture resets first and
 * connects afterwards, so its module opens on the fresh schema.
 */
#include "support/TestDatabase.h"

#include "support/ChildProcess.h"

#include "data/Settings.h"
#include "data/StationLog.h"

#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QtGlobal>

#include <stdexcept>

namespace oxlet::test {

namespace {

[[noreturn]] void Fail(const QString& what)
{
    throw std::runtime_error(what.toStdString());
}

TestDbInfo ReadInfo(const char* variable, const QString& fallback)
{
    TestDbInfo info;
    info.dir = qEnvironmentVariable(variable);
    // A variable that is set but empty counts as unset here, and the build's default folder takes
    // over.
    if (info.dir.isEmpty())
        info.dir = fallback;
    if (info.dir.isEmpty())
        Fail(QStringLiteral("%1 is not set; run the test through ctest").arg(QLatin1String(variable)));
    QFile env(QDir(info.dir).filePath(QStringLiteral("conn.env")));
    if (!env.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("cannot read %1: is the test server started (scripts/db start)?").arg(env.fileName()));
    for (const QByteArray& raw : env.readAll().split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        const int eq = line.indexOf(QLatin1Char('='));
        // Without an equals sign eq is -1, and with one in first place it is 0, so blank lines and
        // lines without a key are skipped. The first equals sign splits the line: "port=3307"
        // gives 3307, and a value may itself contain further equals signs.
        if (eq <= 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1);
        if (key == QLatin1String("socket"))
            info.socket = value;
        else if (key == QLatin1String("port"))
            info.port = value.toInt();
        else if (key == QLatin1String("local_password"))
            info.localPassword = value;
        else if (key == QLatin1String("master_password"))
            info.masterPassword = value;
        else if (key == QLatin1String("admin_password"))
            info.adminPassword = value;
        else if (key == QLatin1String("tls"))
            info.tls = value == QLatin1String("1");
    }
    // toInt yields 0 for text that is no number, so a malformed port ends up here just like an
    // absent one. Missing passwords are not reported.
    if (info.socket.isEmpty() || info.port == 0)
        Fail(QStringLiteral("%1 lacks socket= or port=").arg(env.fileName()));
    // Only the paths are built here; whether the files exist shows when a config is loaded and
    // fileFound is checked.
    info.stationConf = QDir(info.dir).filePath(QStringLiteral("station.conf"));
    info.adminConf = QDir(info.dir).filePath(QStringLiteral("admin.conf"));
    return info;
}

} // namespace

QString TestSourceDir()
{
    const QString fromEnv = qEnvironmentVariable("OXLET_SOURCE_DIR");
    return fromEnv.isEmpty() ? QStringLiteral(OXLET_SOURCE_DIR_DEFAULT) : fromEnv;
}

const TestDbInfo& TestDb()
{
    static const TestDbInfo info = ReadInfo("OXLET_TEST_DB_DIR", QStringLiteral(OXLET_TEST_DB_DIR_DEFAULT));
    return info;
}

const TestDbInfo& TlsTestDb()
{
    static const TestDbInfo info = ReadInfo("OXLET_TEST_TLS_DB_DIR", QStringLiteral(OXLET_TEST_TLS_DB_DIR_DEFAULT));
    return info;
}

QString TestScratchFolder()
{
    // Being static, the folder is created at the first call and keeps one path for all later
    // callers, so settings and logs of every module in the process share it.
    static QTemporaryDir folder;
    if (!folder.isValid())
        Fail(QStringLiteral("cannot create a temporary folder"));
    return folder.path();
}

void ResetDatabase()
{
    const ChildResult run = RunChild(QDir(TestSourceDir()).filePath(QStringLiteral("scripts/db")),
                                     {QStringLiteral("reset"), TestDb().dir}, {}, true, 120000);
    if (!run.finished || run.exitCode != 0)
        Fail(QStringLiteral("scripts/db reset failed: %1").arg(QString::fromUtf8(run.output)));
}

QString RunRootSql(const QString& sql)
{
    // The client accepts --no-defaults only as its first argument; it keeps option files on the
    // machine from changing the login or the output format.
    const ChildResult run =
        RunChild(QStringLiteral("mariadb"),
                 {QStringLiteral("--no-defaults"), QStringLiteral("-S"), TestDb().socket, QStringLiteral("-u"),
                  QStringLiteral("root"), QStringLiteral("-N"), QStringLiteral("-B"), QStringLiteral("zvb")},
                 sql.toUtf8() + "\n", false, 60000);
    // 127 is the usual exit code for a command that could not be found. It is tested before the
    // general check, which would otherwise report it as failed SQL.
    if (run.finished && run.exitCode == 127)
        Fail(QStringLiteral("cannot start the mariadb client"));
    if (!run.finished || run.exitCode != 0)
        Fail(QStringLiteral("root SQL failed: %1\n%2").arg(QString::fromUtf8(run.errors), sql));
    return QString::fromUtf8(run.output);
}

TStationConfig TestStationConfig()
{
    TStationConfig config = LoadStationConfig(TestDb().stationConf);
    if (!config.fileFound)
        Fail(QStringLiteral("station config %1 missing").arg(TestDb().stationConf));
    config.logFolder = QDir(TestScratchFolder()).filePath(QStringLiteral("log"));
    return config;
}

std::unique_ptr<TdmData> OpenStationDataModule()
{
    // Set before the module is constructed, so that its settings are already looked up in the
    // scratch folder. The variable stays changed for the process after the call.
    qputenv("XDG_CONFIG_HOME", TestScratchFolder().toLocal8Bit());
    auto dm = std::make_unique<TdmData>();
    const QString server = QStringLiteral("127.0.0.1:%1").arg(TestDb().port);
    if (!dm->DataModuleCreate(server, TestStationConfig()))
        Fail(QStringLiteral("cannot connect to the test server: %1").arg(dm->ConnectFailureReason_));
    return dm;
}

std::unique_ptr<TdmData> OpenAdminDataModule()
{
    // Creating a second module moves the global dmData, so the old pointer is kept and put back
    // before the connection result is examined, which covers the failing path too. If there was no
    // earlier module, dmData is left as the creation set it.
    TdmData* const station = dmData;
    qputenv("XDG_CONFIG_HOME", TestScratchFolder().toLocal8Bit());
    TStationConfig config = LoadStationConfig(TestDb().adminConf);
    if (!config.fileFound)
        Fail(QStringLiteral("%1 missing: start the server with this release's scripts/db").arg(TestDb().adminConf));
    config.logFolder = QDir(TestScratchFolder()).filePath(QStringLiteral("log"));
    auto dm = std::make_unique<TdmData>();
    const QString server = QStringLiteral("127.0.0.1:%1").arg(TestDb().port);
    const bool connected = dm->DataModuleCreate(server, config);
    if (station)
        dmData = station;
    if (!connected)
        Fail(QStringLiteral("cannot connect to the test server as zvb_admin: %1").arg(dm->ConnectFailureReason_));
    return dm;
}

void StationDatabaseTest::SetUp()
{
    ResetDatabase();
    dm_ = OpenStationDataModule();
}

void StationDatabaseTest::TearDown()
{
    // Drops the connection before the next test's SetUp resets the database. Resetting an empty
    // pointer does nothing, so this also holds when SetUp threw.
    dm_.reset();
}

void EndTransactionUntold(TDbConnection& connection)
{
    // The query runs on the connection's own Qt database and thus in the same server session, past
    // TDbConnection's bookkeeping. The false stops Qt from reopening a closed connection, which
    // would be a new session with no transaction to end.
    QSqlQuery rollback(QSqlDatabase::database(connection.QtConnectionName(), false));
    if (!rollback.exec(QStringLiteral("ROLLBACK")))
        throw std::runtime_error("ROLLBACK behind the connection's back failed: "
                                 + rollback.lastError().text().toStdString());
}

} // namespace oxlet::test
