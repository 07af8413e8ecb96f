// oxletsync --check: is this station installed so that a member can synchronise? One line per
// check, OK or FAIL with what to fix; no member, no window. Passwords are used, never printed.
#include "ServiceCommands.h"

#include "data/DatabaseError.h"
#include "data/DbConnection.h"
#include "data/IniFile.h"
#include "data/ServerAddress.h"
#include "data/StationConfig.h"
#include "data/StationLog.h"
#include "watch/Tavo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

namespace oxlet {

namespace {

// Prints and tallies the results. An OK or FAIL goes through Line and is counted; a note is only
// printed. It holds the caller's stream by reference, so the stream must outlive the list.
class CheckList {
public:
    explicit CheckList(QTextStream& out) : out_(out) {}

    void Ok(const QString& what, const QString& detail) { Line(true, what, detail); }
    void Fail(const QString& what, const QString& detail)
    {
        ++failed_;
        Line(false, what, detail);
    }
    // Only picks OK or FAIL. The caller has already built the detail text, so that text must be
    // chosen by the same condition as passed, or the line contradicts itself.
    void Check(bool passed, const QString& what, const QString& detail)
    {
        passed ? Ok(what, detail) : Fail(what, detail);
    }
    // Worth knowing, neither passed nor failed.
    void Note(const QString& what, const QString& detail)
    {
        // Leaves both counters alone, so a note changes neither the summary's total nor the exit
        // code.
        out_ << "NOTE  " << what.leftJustified(22) << ' ' << detail << '\n';
        out_.flush();
    }

    int Failed() const { return failed_; }
    int Total() const { return total_; }

private:
    // The one place total_ grows. Fail therefore adds to failed_ alone, and failed_ can't exceed
    // total_. Names are padded to 22 characters, which lower_case_table_names fills exactly; a
    // longer name isn't cut, it just pushes its detail to the right.
    void Line(bool passed, const QString& what, const QString& detail)
    {
        ++total_;
        out_ << (passed ? "OK    " : "FAIL  ") << what.leftJustified(22) << ' ' << detail << '\n';
        // Flushed line by line, so the results so far are visible while a later step waits on a
        // connect or on the receiver.
        out_.flush();
    }

    QTextStream& out_;
    int failed_ = 0;
    int total_ = 0;
};

void CheckConfig(CheckList& checks, const QString& path)
{
    // Opened only to learn whether this user can read it and, if not, the system's reason. On
    // failure the key and mode checks are skipped, so the total is two lower.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        checks.Fail(QStringLiteral("config file"),
                    QStringLiteral("%1 cannot be read (%2): install the station config there, or name it with "
                                   "--config FILE or $OXLETSYNC_CONFIG")
                        .arg(path, file.errorString()));
        return;
    }
    file.close();
    checks.Ok(QStringLiteral("config file"), QStringLiteral("%1 is readable").arg(path));

    // Read anew as plain keys, because here an absent key has to be told from one that is set.
    // Gaps are collected first, so a single line names all of them.
    const TIniFile ini = TIniFile::Load(path);
    QStringList missing;
    for (const char* key : {"MasterHost", "MasterPassword", "LocalPassword"}) {
        const auto value = ini.Value(QStringLiteral("Database"), QLatin1String(key));
        if (!value || value->isEmpty())
            missing.append(QStringLiteral("[Database] %1").arg(QLatin1String(key)));
    }
    checks.Check(
        missing.isEmpty(), QStringLiteral("config keys"),
        missing.isEmpty()
            ? QStringLiteral("master host and both logins' passwords are set")
            : QStringLiteral("missing or empty: %1; add them to %2").arg(missing.join(QStringLiteral(", ")), path));

    // An empty text means there is nothing to object to; otherwise the text completes a sentence
    // that starts with the path.
    const QString exposure = ConfigFileExposure(path);
    checks.Check(exposure.isEmpty(), QStringLiteral("config mode"),
                 exposure.isEmpty() ? QStringLiteral("only root may change it; only root and the station's group "
                                                     "may read it")
                                    : QStringLiteral("%1 %2").arg(path, exposure));
}

// Connects with one login; the connection when it worked.
std::unique_ptr<TDbConnection> CheckLogin(CheckList& checks, const QString& what,
                                          const std::vector<TServerAddress>& servers, int connectTimeout,
                                          const QString& user, const std::optional<QString>& password,
                                          const QString& passwordKey)
{
    // Names the login and its whole server list for the messages: user kiosk with nodes a:3306 and
    // b:3307 becomes "kiosk@a:3306,b:3307". The password stays out of it.
    QStringList nodes;
    for (const TServerAddress& node : servers)
        nodes << QStringLiteral("%1:%2").arg(node.host).arg(node.port);
    const QString target = QStringLiteral("%1@%2").arg(user, nodes.join(QLatin1Char(',')));
    // Only a password that isn't set at all stops here, without a connect. One that is set but
    // empty is still tried, and the server decides.
    if (!password) {
        checks.Fail(what,
                    QStringLiteral("%1: no password ([Database] %2 in the station config)").arg(target, passwordKey));
        return nullptr;
    }
    // The user in the name tells the two logins' connections apart; both can be open at once, as
    // RunInstallationCheck keeps the first while it makes the second.
    auto connection = std::make_unique<TDbConnection>(QStringLiteral("check-") + user);
    connection->SetServers(servers);
    connection->SetUsername(user);
    connection->SetPassword(*password);
    connection->SetDatabase(QStringLiteral("zvb"));
    connection->SetConnectTimeout(connectTimeout);
    try {
        connection->Connect();
    } catch (const EDatabaseError& e) {
        // Nodes that answered but were skipped need the cluster mended, not the login.
        if (e.Message().contains(QLatin1String("node not usable")))
            checks.Fail(what, QStringLiteral("%1: %2; no node is synced in the cluster's primary component (error "
                                             "1047 on such a node): start the missing nodes, or bootstrap the most "
                                             "advanced one when all were down, and list a synced node")
                                  .arg(target, e.Message()));
        else
            checks.Fail(what, QStringLiteral("%1: %2; check the server, the user and its password, and the grants on "
                                             "database zvb")
                                  .arg(target, e.Message()));
        // Null tells RunInstallationCheck that this login is no use for the later checks; the
        // failure itself is already counted.
        return nullptr;
    }
    // CurrentNode is the one node of the list that took the connection, so it is read only after
    // Connect has returned.
    checks.Ok(what, QStringLiteral("%1 connects to database zvb on %2:%3")
                        .arg(target, connection->CurrentNode().host)
                        .arg(connection->CurrentNode().port));
    return connection;
}

// The cluster as the node the station would use sees it.
void CheckClusterNode(CheckList& checks, TDbConnection& connection)
{
    // The node this connection landed on, which need not be the first in the list.
    const QString where = QStringLiteral("%1:%2").arg(connection.CurrentNode().host).arg(connection.CurrentNode().port);
    // No node state means no cluster. That counts as passed, and the note on cluster conflicts is
    // left out because it wouldn't apply.
    if (connection.NodeState().isEmpty()) {
        checks.Ok(QStringLiteral("cluster node"), QStringLiteral("%1 is a single server (wsrep off)").arg(where));
        return;
    }
    try {
        // A SELECT without a FROM of its own gives exactly one row, so front() is there whenever
        // the query succeeds. A cluster size that isn't found arrives as NULL inside that row, not
        // as a missing row.
        const TResultSet result = connection.Select(
            QStringLiteral("SELECT (SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = "
                           "'WSREP_CLUSTER_SIZE'), @@SESSION.wsrep_sync_wait"));
        const auto& row = result.rows.front();
        // A connect skips nodes that are not synced or have no quorum, so this one is both.
        checks.Check(row.value(1).toInt() != 0, QStringLiteral("cluster node"),
                     QStringLiteral("%1: %2, %3 nodes in the cluster, causal reads %4")
                         .arg(where, connection.NodeState(), row.value(0).toString(),
                              row.value(1).toInt() != 0 ? QStringLiteral("on") : QStringLiteral("off")));
    } catch (const EDatabaseError& e) {
        // Leaves before the note below; the note is printed only when the node could be queried,
        // whether causal reads were on or off.
        checks.Fail(QStringLiteral("cluster node"), QStringLiteral("%1: not readable: %2").arg(where, e.Message()));
        return;
    }
    checks.Note(QStringLiteral("cluster conflicts"),
                QStringLiteral("error 1213 (a conflict with another node's commit) and 1047 (a node without quorum) "
                               "are retried by the station; when the log shows them often, give the stations of one "
                               "centre the same first node in the list, and keep an odd number of nodes so that a "
                               "partition leaves a quorum"));
}

// The schema version and the server settings are queried in separate try blocks, so a missing
// SchemaVersion table doesn't hide a wrong collation.
void CheckServer(CheckList& checks, TDbConnection& connection)
{
    try {
        // MAX over an empty table still returns one row, holding NULL. The null test below is
        // therefore what detects an empty table; a table that doesn't exist ends in the catch
        // instead.
        const TResultSet result = connection.Select(QStringLiteral("SELECT MAX(Version) FROM SchemaVersion"));
        const QVariant version = result.rows.empty() ? QVariant() : result.rows.front().value(0);
        if (version.isNull())
            checks.Fail(QStringLiteral("schema version"),
                        QStringLiteral("table SchemaVersion is empty: load db/schema.sql"));
        else
            checks.Check(version.toInt() == kSchemaVersion, QStringLiteral("schema version"),
                         version.toInt() == kSchemaVersion
                             ? QStringLiteral("%1").arg(kSchemaVersion)
                             : QStringLiteral("%1, this station needs %2: bring the database up to db/schema.sql of "
                                              "this release")
                                   .arg(version.toInt())
                                   .arg(kSchemaVersion));
    } catch (const EDatabaseError& e) {
        checks.Fail(QStringLiteral("schema version"),
                    QStringLiteral("not readable (%1): load db/schema.sql of this release").arg(e.Message()));
    }
    try {
        const TResultSet result = connection.Select(
            QStringLiteral("SELECT @@lower_case_table_names, @@character_set_database, @@collation_database"));
        const auto& row = result.rows.front();
        // With 1 the server stores table names in lower case and ignores case when comparing them.
        // Other values fail, including 2, which ignores case too but keeps the names as written.
        const int lowerCase = row.value(0).toInt();
        checks.Check(lowerCase == 1, QStringLiteral("lower_case_table_names"),
                     lowerCase == 1 ? QStringLiteral("1")
                                    : QStringLiteral("%1: set lower_case_table_names=1 in the server's configuration "
                                                     "(before its data folder is initialised)")
                                          .arg(lowerCase));
        const QString charset = row.value(1).toString();
        const QString collation = row.value(2).toString();
        // Both halves are needed: utf8mb4_bin has the right character set but compares
        // case-sensitively, and latin1_swedish_ci ignores case but has the wrong character set.
        // utf8mb4_unicode_ci passes.
        const bool good = charset == QLatin1String("utf8mb4") && collation.endsWith(QLatin1String("_ci"));
        checks.Check(good, QStringLiteral("collation"),
                     good
                         ? QStringLiteral("database zvb uses %1").arg(collation)
                         : QStringLiteral("database zvb uses %1 (%2): ALTER DATABASE zvb CHARACTER SET utf8mb4 COLLATE "
                                          "utf8mb4_unicode_ci")
                               .arg(collation, charset));
    } catch (const EDatabaseError& e) {
        checks.Fail(QStringLiteral("server settings"), QStringLiteral("not readable: %1").arg(e.Message()));
    }
}

void CheckReceiver(CheckList& checks)
{
    // An engine of its own, gone when this function returns. Its search has three outcomes: a
    // receiver that answers, a device found but not usable, and nothing found; the last two need
    // different advice.
    TfrmTavo engine;
    if (engine.DetectReceiver()) {
        const rtxDevInfo& info = engine.DeviceInfo();
        // Revisions are printed in hexadecimal, high byte, dot, low byte padded to two digits:
        // 0x0213 reads "2.13" and 0x0105 reads "1.05". Without the padding the latter would read
        // "1.5".
        checks.Ok(
            QStringLiteral("receiver"),
            QStringLiteral("%1 on %2: firmware %3, hardware %4, serial %5, %6 channels")
                .arg(QString::fromLocal8Bit(engine.USBDeviceInfo().DevDescr),
                     QString::fromLocal8Bit(engine.USBDeviceInfo().PortName))
                .arg(
                    QStringLiteral("%1.%2").arg(info.SwRev >> 8, 0, 16).arg(info.SwRev & 0xFF, 2, 16, QLatin1Char('0')))
                .arg(
                    QStringLiteral("%1.%2").arg(info.HwRev >> 8, 0, 16).arg(info.HwRev & 0xFF, 2, 16, QLatin1Char('0')))
                .arg(info.SerialNumber)
                .arg(info.MaxChannels));
    } else if (engine.FoundDevices() > 0) {
        // arg() replaces each %1, so the port also lands in the ls command, ready to be copied.
        checks.Fail(QStringLiteral("receiver"),
                    QStringLiteral("found on %1 but not opened or not answering: check that this user may open "
                                   "it (ls -l %1; the package's udev rule, or group dialout) and that no other "
                                   "program holds it")
                        .arg(QString::fromLocal8Bit(engine.USBDeviceInfo().PortName)));
    } else {
        checks.Fail(
            QStringLiteral("receiver"),
            QStringLiteral("not found: plug the receiver in (lsusb lists 2047:08bb or an FTDI bridge 0403:...), "
                           "then look for /dev/ttyACM* or /dev/ttyUSB*"));
    }
}

// The receiver library's test hooks replace the system's view of the receivers; on a kiosk they
// have no business being set (its unit unsets them).
void NoteTestHooks(CheckList& checks)
{
    // A variable set to an empty value counts as not set. A hook gives a note and not a failure,
    // so a test run with hooks can still return 0.
    for (const char* name : {"RTX_REGISTRY_FILE", "RTX_SYSFS_ROOT", "RTX_UEVENT_SOCKET", "TARNWAVE_BRIDGE_MAP"}) {
        if (const QByteArray value = qgetenv(name); !value.isEmpty())
            checks.Note(QStringLiteral("test hook"),
                        QStringLiteral("%1=%2 is set: the receiver library uses it instead of the system's devices")
                            .arg(QLatin1String(name), QString::fromLocal8Bit(value)));
    }
}

void CheckLogFolder(CheckList& checks, const TStationConfig& config)
{
    // The configured folder wins over the default; the check fails here only when both are empty.
    const QString folder = config.logFolder.isEmpty() ? DefaultLogFolder() : config.logFolder;
    if (folder.isEmpty()) {
        checks.Fail(QStringLiteral("log folder"), QStringLiteral("none: set [Log] Folder in the station config"));
        return;
    }
    // The constructor only stores the name pattern; nothing is created until open(), so mkpath can
    // still make the folder first. The probe file is removed when this function returns, but a
    // folder created here stays.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".oxletsync-check-XXXXXX")));
    const bool writable = QDir().mkpath(folder) && probe.open();
    checks.Check(writable, QStringLiteral("log folder"),
                 writable ? QStringLiteral("%1 is writable").arg(folder)
                          : QStringLiteral("%1 cannot be written by this user: create it and give it to the station's "
                                           "user, or set [Log] Folder")
                                .arg(folder));
}

} // namespace

// A failed check doesn't end the run, so one pass lists everything there is to mend. Only checks
// that depend on a failed step are left out.
int RunInstallationCheck(const QStringList& arguments, QTextStream& out)
{
    CheckList checks(out);
    const QString path = StationConfigPath(arguments);
    const TStationConfig config = LoadStationConfig(path);
    CheckConfig(checks, path);

    // The master login on the master server; the local login on the server given on the command
    // line, else on this machine's server.
    auto master =
        CheckLogin(checks, QStringLiteral("master login"), ParseServerList(config.masterHost, config.masterPort),
                   config.connectTimeout, config.masterUser, config.masterPassword, QStringLiteral("MasterPassword"));
    // The server argument replaces the local server here and also decides below which login's
    // connection is examined.
    const auto server = ServerArgument(arguments);
    auto local =
        CheckLogin(checks, QStringLiteral("local login"), ParseServerList(server.value_or(QStringLiteral("localhost"))),
                   config.connectTimeout, config.localUser, config.localPassword, QStringLiteral("LocalPassword"));
    // The server the kiosk would use with these arguments.
    TDbConnection* used = ServerArgument(arguments) ? local.get() : master.get();
    // The preferred login failed, so whichever one connects is examined. Without a server argument
    // and with the master down, the schema and cluster lines then describe localhost, not the
    // master.
    if (!used)
        used = local ? local.get() : master.get();
    // One connection serves both checks. If neither login connects, a single failure stands in for
    // all of their lines.
    if (used) {
        CheckServer(checks, *used);
        CheckClusterNode(checks, *used);
    } else
        checks.Fail(QStringLiteral("server settings"), QStringLiteral("not checked: no login connects"));

    // Runs before the receiver check, so a hook that changes what the search sees is printed above
    // its result.
    NoteTestHooks(checks);
    CheckReceiver(checks);
    CheckLogFolder(checks, config);

    // The total varies from run to run, since early returns skip checks; it counts the lines
    // printed as OK or FAIL.
    if (checks.Failed() == 0)
        out << "all " << checks.Total() << " checks passed\n";
    else
        out << checks.Failed() << " of " << checks.Total() << " checks failed\n";
    out.flush();
    return checks.Failed() == 0 ? 0 : 1;
}

} // namespace oxlet
