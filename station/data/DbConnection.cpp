#include "data/DbConnection.h"

#include "data/StationLog.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

#include <algorithm>

namespace oxlet {

namespace {

// Qt keeps connections in a registry by name; each object gets its own entry so that two
// connections (a test's and the station's) never share one.
QString UniqueQtName(const QString& name)
{
    static QAtomicInt counter;
    return QStringLiteral("%1#%2").arg(name).arg(counter.fetchAndAddRelaxed(1) + 1);
}

QSqlDatabase QtDatabase(const QString& qtName)
{
    return QSqlDatabase::database(qtName, false);
}

int NativeCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code : 0;
}

QString Describe(const QSqlError& error)
{
    QString text = error.databaseText();
    if (text.isEmpty())
        text = error.text();
    const QString code = error.nativeErrorCode();
    return code.isEmpty() ? text : QStringLiteral("%1 (error %2)").arg(text, code);
}

constexpr int kMySqlTypeTime = 11;        // MYSQL_TYPE_TIME of the client protocol
constexpr int kTlsConnectionError = 2026; // CR_SSL_CONNECTION_ERROR of the client library

// "HH:MM:SS[.ffffff]" as a time of day; a duration beyond a day stays text.
QVariant TimeOfDay(const QVariant& value)
{
    if (value.metaType().id() == QMetaType::QTime)
        return value;
    const QString text = value.toString().trimmed();
    QTime time = QTime::fromString(text, QStringLiteral("HH:mm:ss.zzz"));
    if (!time.isValid())
        time = QTime::fromString(text.left(8), QStringLiteral("HH:mm:ss"));
    if (!time.isValid() || (text.size() > 8 && text.at(8) != QLatin1Char('.')))
        return value;
    if (text.size() > 9) {
        const QString fraction = text.mid(9).leftJustified(3, QLatin1Char('0')).left(3);
        time = time.addMSecs(fraction.toInt());
    }
    return time;
}

// First line of a statement, enough to find it in the log without dumping data.
QString Brief(const QString& sql)
{
    QString s = sql.simplified();
    if (s.size() > 120)
        s = s.left(117) + QStringLiteral("...");
    return s;
}

} // namespace

TDbConnection::TDbConnection(const QString& name) : name_(name), qtName_(UniqueQtName(name))
{
    QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), qtName_);
}

TDbConnection::~TDbConnection()
{
    {
        QSqlDatabase db = QtDatabase(qtName_);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(qtName_);
}

void TDbConnection::SetPassword(const QString& password)
{
    password_ = password;
    RegisterLogSecret(password);
}

void TDbConnection::SetServers(const std::vector<TServerAddress>& servers)
{
    servers_ = servers;
    if (!servers_.empty()) {
        server_ = servers_.front().host;
        port_ = servers_.front().port;
    }
}

std::vector<TServerAddress> TDbConnection::Servers() const
{
    if (servers_.empty())
        return {{server_, port_}};
    return servers_;
}

QString TDbConnection::DescribeTarget() const
{
    QStringList nodes;
    for (const TServerAddress& node : Servers())
        nodes << QStringLiteral("%1:%2").arg(node.host).arg(node.port);
    return QStringLiteral("%1@%2/%3").arg(user_, nodes.join(QLatin1Char(',')), database_);
}

int TDbConnection::LockWaitTimeout() const
{
    // Room below the read time-out for the server's answer to come back.
    return std::max(1, std::min(lockWaitTimeout_, readTimeout_ - 5));
}

void TDbConnection::ApplyTlsOptions(QString& options) const
{
    options += TlsConnectOptions(tls_);
}

// The session's cipher; with TLS required, a plain session is closed here.
void TDbConnection::CheckTls()
{
    QSqlQuery status(QtDatabase(qtName_));
    if (!status.exec(QStringLiteral("SHOW SESSION STATUS LIKE 'Ssl_cipher'")))
        throw ENoConnection(QStringLiteral("cannot read the TLS state of the link to %1: %2")
                                .arg(DescribeTarget(), Describe(status.lastError())));
    tlsCipher_ = status.next() ? status.value(1).toString() : QString();
    if (tls_.mode != TTlsMode::Required || !tlsCipher_.isEmpty())
        return;
    const QString refusal =
        QStringLiteral("refused %1: the link is not encrypted (the server offers no TLS) and TlsMode is required")
            .arg(DescribeTarget());
    LogError(lcData, QStringLiteral("%1: %2").arg(name_, refusal));
    throw ENoConnection(refusal);
}

// Settings of every new session, in one place.
void TDbConnection::ApplySessionSettings()
{
    QSqlDatabase db = QtDatabase(qtName_);
    const QString settings[] = {
        QStringLiteral("SET NAMES utf8mb4"),
        QStringLiteral("SET SESSION innodb_lock_wait_timeout = %1").arg(LockWaitTimeout()),
    };
    for (const QString& sql : settings) {
        QSqlQuery query(db);
        if (!query.exec(sql))
            throw ENoConnection(QStringLiteral("cannot set up the session on %1 (%2): %3")
                                    .arg(DescribeTarget(), sql, Describe(query.lastError())));
    }
}

void TDbConnection::FailStatement(const QString& what, int code, const QString& reason, const QString& sql)
{
    if (code == kErrorLockWaitTimeout) {
        const QString text =
            QStringLiteral("%1: lock wait: a row this statement needs was held by another session for more than "
                           "%2 s; the statement was not applied: %3 [%4]")
                .arg(what)
                .arg(LockWaitTimeout())
                .arg(reason, Brief(sql));
        LogWarning(lcData, text);
        throw ELockWait(text, code);
    }
    throw EDatabaseError(QStringLiteral("%1: %2 [%3]").arg(what, reason, Brief(sql)), code);
}

void TDbConnection::Connect()
{
    QSqlDatabase db = QtDatabase(qtName_);
    if (db.isOpen())
        return;
    if (!db.isValid())
        throw EDatabaseError(QStringLiteral("%1: the MySQL driver of Qt (QMYSQL) is not available").arg(name_));
    if (connectBlocked_)
        throw ENoConnection(QStringLiteral("%1: not connected to %2 (the last connect failed; not tried again yet)")
                                .arg(name_, DescribeTarget()));
    const std::vector<TServerAddress> nodes = Servers();
    QStringList reasons;
    for (const TServerAddress& node : nodes) {
        QString reason;
        if (OpenNode(node, reason)) {
            inTransaction_ = false;
            transactionBroken_ = false;
            afterCommit_.clear();
            return;
        }
        reasons << (nodes.size() > 1 ? QStringLiteral("%1:%2 %3").arg(node.host).arg(node.port).arg(reason) : reason);
    }
    connectBlocked_ = oneConnectPerAction_;
    throw ENoConnection(
        QStringLiteral("cannot connect to %1: %2").arg(DescribeTarget(), reasons.join(QStringLiteral("; "))));
}

bool TDbConnection::OpenNode(const TServerAddress& node, QString& reason)
{
    QSqlDatabase db = QtDatabase(qtName_);
    db.setHostName(node.host);
    db.setPort(node.port);
    db.setUserName(user_);
    db.setPassword(password_);
    db.setDatabaseName(database_);
    // CLIENT_FOUND_ROWS: an UPDATE reports the rows it matched, so a write-back can tell a
    // vanished row from an unchanged one. The client's own reconnect stays off (see header).
    if (const QString problem = TlsSettingsProblem(tls_); !problem.isEmpty()) {
        connectBlocked_ = oneConnectPerAction_;
        throw ENoConnection(QStringLiteral("not connecting to %1: %2").arg(DescribeTarget(), problem));
    }
    QString options = QStringLiteral("CLIENT_COMPRESS=1;CLIENT_FOUND_ROWS=1;MYSQL_OPT_CONNECT_TIMEOUT=%1;"
                                     "MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%3;")
                          .arg(connectTimeout_)
                          .arg(readTimeout_)
                          .arg(writeTimeout_);
    ApplyTlsOptions(options);
    db.setConnectOptions(options);
    ++connectAttempts_;
    tlsCipher_.clear();
    if (!db.open()) {
        const QSqlError error = db.lastError();
        reason = Describe(error);
        if (NativeCode(error) == kTlsConnectionError && tls_.mode != TTlsMode::Off)
            reason = tls_.ca.isEmpty()
                         ? QStringLiteral("the TLS handshake failed: %1").arg(reason)
                         : QStringLiteral("the TLS handshake failed; does the server's certificate verify against "
                                          "TlsCa %1? %2")
                               .arg(tls_.ca, reason);
        return false;
    }
    try {
        CheckTls();
        ApplySessionSettings();
    } catch (const ENoConnection& e) {
        // This node is not usable as TlsMode asks, or its session cannot be set up: the next one.
        db.close();
        tlsCipher_.clear();
        reason = e.Message();
        return false;
    }
    // A server without the cluster's variables, or with them off, is a single server.
    QString state;
    QSqlQuery cluster(db);
    if (cluster.exec(QStringLiteral(
            "SELECT @@wsrep_on, (SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE VARIABLE_NAME = "
            "'WSREP_LOCAL_STATE_COMMENT'), (SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS WHERE "
            "VARIABLE_NAME = 'WSREP_CLUSTER_STATUS')"))
        && cluster.next() && cluster.value(0).toInt() == 1) {
        const QString local = cluster.value(1).toString();
        const QString status = cluster.value(2).toString();
        state = QStringLiteral("%1, %2").arg(local, status);
        // A node that is not synced may serve old rows; one outside the primary component
        // refuses every statement (error 1047).
        if (local != QLatin1String("Synced") || status != QLatin1String("Primary")) {
            reason = QStringLiteral("node not usable (%1), skipped").arg(state);
            LogWarning(lcData, QStringLiteral("%1: %2:%3 %4").arg(name_, node.host).arg(node.port).arg(reason));
            db.close();
            return false;
        }
        QSqlQuery causal(db);
        if (!causal.exec(QStringLiteral("SET SESSION wsrep_sync_wait = 1"))) {
            reason = QStringLiteral("cannot turn causal reads on: %1").arg(Describe(causal.lastError()));
            db.close();
            return false;
        }
    }
    currentNode_ = node;
    nodeState_ = state;
    if (!state.isEmpty() || servers_.size() > 1)
        LogInfo(lcData, QStringLiteral("%1: using node %2:%3 (%4)")
                            .arg(name_, node.host)
                            .arg(node.port)
                            .arg(state.isEmpty() ? QStringLiteral("a single server") : state));
    return true;
}

void TDbConnection::Disconnect()
{
    QSqlDatabase db = QtDatabase(qtName_);
    if (db.isOpen())
        db.close(); // the server rolls back an open transaction
    inTransaction_ = false;
    transactionBroken_ = false;
    afterCommit_.clear();
}

bool TDbConnection::Connected() const
{
    return QtDatabase(qtName_).isOpen();
}

bool TDbConnection::IsConnectionLoss(int code) const
{
    switch (code) {
    case 1053: // server shutdown in progress
    case 1927: // connection was killed
    case 2006: // server has gone away
    case 2013: // lost connection during query
    case 2055: // lost connection (extended)
    case 4031: // disconnected for inactivity
        return true;
    default:
        return false;
    }
}

void TDbConnection::EnsureConnected()
{
    if (!Connected())
        Connect();
}

void TDbConnection::Reconnect(const QString& reason)
{
    LogWarning(lcData, QStringLiteral("%1: connection lost (%2), reconnecting").arg(name_, reason));
    QSqlDatabase db = QtDatabase(qtName_);
    db.close();
    inTransaction_ = false;
    transactionBroken_ = false;
    afterCommit_.clear();
    ++reconnects_;
    Connect();
    LogInfo(lcData, QStringLiteral("%1: reconnected to %2").arg(name_, DescribeTarget()));
}

void TDbConnection::CheckAlive()
{
    QSqlQuery probe(QtDatabase(qtName_));
    if (probe.exec(QStringLiteral("DO 1")))
        return;
    const QSqlError error = probe.lastError();
    if (IsConnectionLoss(NativeCode(error)))
        Reconnect(Describe(error));
    else
        throw EDatabaseError(QStringLiteral("%1: %2").arg(name_, Describe(error)), NativeCode(error));
}

namespace {

bool Run(QSqlQuery& query, const QString& sql, const QVariantList& values)
{
    if (values.isEmpty())
        return query.exec(sql);
    if (!query.prepare(sql))
        return false;
    for (const QVariant& value : values)
        query.addBindValue(value);
    return query.exec();
}

} // namespace

TResultSet TDbConnection::Select(const QString& sql, const QVariantList& values)
{
    for (int attempt = 0;; ++attempt) {
        EnsureConnected();
        if (transactionBroken_)
            throw EConnectionLost(
                QStringLiteral("%1: the transaction was lost with the connection; roll it back").arg(name_));
        QSqlQuery query(QtDatabase(qtName_));
        query.setForwardOnly(true);
        if (Run(query, sql, values)) {
            TResultSet result;
            const QSqlRecord record = query.record();
            std::vector<bool> timeColumn(record.count(), false);
            for (int i = 0; i < record.count(); ++i) {
                const QSqlField field = record.field(i);
                // The driver hands TIME columns over as text (they may exceed a day); the
                // station's times are times of day.
                timeColumn[i] = field.typeID() == kMySqlTypeTime;
                result.columns.push_back({field.name(), timeColumn[i] ? QMetaType(QMetaType::QTime) : field.metaType(),
                                          field.isAutoValue()});
            }
            while (query.next()) {
                QVector<QVariant> row(record.count());
                for (int i = 0; i < record.count(); ++i) {
                    if (query.isNull(i))
                        continue;
                    row[i] = timeColumn[i] ? TimeOfDay(query.value(i)) : query.value(i);
                }
                result.rows.push_back(std::move(row));
            }
            if (query.lastError().isValid()) {
                const QSqlError error = query.lastError();
                if (IsConnectionLoss(NativeCode(error)) && !inTransaction_ && attempt == 0) {
                    Reconnect(Describe(error));
                    continue;
                }
                FailStatement(name_, NativeCode(error), Describe(error), sql);
            }
            return result;
        }
        const QSqlError error = query.lastError();
        if (IsConnectionLoss(NativeCode(error))) {
            if (inTransaction_) {
                transactionBroken_ = true;
                LogError(lcData,
                         QStringLiteral("%1: connection lost inside a transaction: %2").arg(name_, Describe(error)));
                throw EConnectionLost(
                    QStringLiteral("%1: connection lost inside a transaction: %2").arg(name_, Describe(error)),
                    NativeCode(error));
            }
            if (attempt == 0) {
                Reconnect(Describe(error));
                continue; // a read changes nothing, so it is safe to run again
            }
        }
        FailStatement(name_, NativeCode(error), Describe(error), sql);
    }
}

TExecResult TDbConnection::Execute(const QString& sql, const QVariantList& values)
{
    EnsureConnected();
    if (transactionBroken_)
        throw EConnectionLost(
            QStringLiteral("%1: the transaction was lost with the connection; roll it back").arg(name_));
    // Outside a transaction, find a dead link before the statement is sent; afterwards it could
    // not be told whether the server applied it.
    if (!inTransaction_)
        CheckAlive();
    QSqlQuery query(QtDatabase(qtName_));
    if (Run(query, sql, values)) {
        TExecResult result;
        result.rowsAffected = query.numRowsAffected();
        result.lastInsertId = query.lastInsertId();
        return result;
    }
    const QSqlError error = query.lastError();
    if (IsConnectionLoss(NativeCode(error))) {
        const QString what = Describe(error);
        if (inTransaction_) {
            transactionBroken_ = true;
            LogError(lcData,
                     QStringLiteral("%1: connection lost inside a transaction: %2 [%3]").arg(name_, what, Brief(sql)));
            throw EConnectionLost(QStringLiteral("%1: connection lost inside a transaction: %2").arg(name_, what),
                                  NativeCode(error));
        }
        LogError(
            lcData,
            QStringLiteral("%1: connection lost during a write, not repeated: %2 [%3]").arg(name_, what, Brief(sql)));
        try {
            Reconnect(what);
        } catch (const EDatabaseError&) {
            // The next operation tries again; the caller learns of the lost write below.
        }
        throw EConnectionLost(QStringLiteral("%1: connection lost during a write (not repeated): %2").arg(name_, what),
                              NativeCode(error));
    }
    FailStatement(name_, NativeCode(error), Describe(error), sql);
}

namespace {

// Marks the start of every transaction; gone when the server ends the transaction early.
const QString kUnitSavepoint = QStringLiteral("oxlet_unit");
// The server's answer to a savepoint that does not exist.
constexpr int kErrorNoSuchSavepoint = 1305;

} // namespace

void TDbConnection::StartTransaction()
{
    if (inTransaction_)
        throw EDatabaseError(QStringLiteral("%1: a transaction is already active").arg(name_));
    EnsureConnected();
    QSqlDatabase db = QtDatabase(qtName_);
    // Autocommit off first: a statement sent after the server ended the transaction early then
    // opens a new transaction that Commit refuses, instead of committing on its own. Sent before
    // anything of the transaction, it also finds a dead link, which is renewed here.
    {
        QSqlQuery off(db);
        if (!off.exec(QStringLiteral("SET autocommit = 0"))) {
            const QSqlError error = off.lastError();
            if (!IsConnectionLoss(NativeCode(error)))
                throw EDatabaseError(QStringLiteral("%1: cannot start a transaction: %2").arg(name_, Describe(error)),
                                     NativeCode(error));
            Reconnect(Describe(error));
            db = QtDatabase(qtName_);
            QSqlQuery again(db);
            if (!again.exec(QStringLiteral("SET autocommit = 0")))
                throw EConnectionLost(
                    QStringLiteral("%1: cannot start a transaction: %2").arg(name_, Describe(again.lastError())),
                    NativeCode(again.lastError()));
        }
    }
    if (!db.transaction()) {
        const QSqlError error = db.lastError();
        RestoreAutocommit();
        throw EDatabaseError(QStringLiteral("%1: cannot start a transaction: %2").arg(name_, Describe(error)),
                             NativeCode(error));
    }
    inTransaction_ = true;
    transactionBroken_ = false;
    QSqlQuery mark(db);
    if (!mark.exec(QStringLiteral("SAVEPOINT %1").arg(kUnitSavepoint))) {
        const QSqlError error = mark.lastError();
        if (IsConnectionLoss(NativeCode(error))) {
            transactionBroken_ = true;
            throw EConnectionLost(
                QStringLiteral("%1: connection lost starting a transaction: %2").arg(name_, Describe(error)),
                NativeCode(error));
        }
        // Still open on the server: the caller rolls back.
        throw EDatabaseError(QStringLiteral("%1: cannot start a transaction: %2").arg(name_, Describe(error)),
                             NativeCode(error));
    }
}

void TDbConnection::RestoreAutocommit()
{
    QSqlDatabase db = QtDatabase(qtName_);
    if (!db.isOpen())
        return; // a new session starts with autocommit on
    QSqlQuery on(db);
    if (on.exec(QStringLiteral("SET autocommit = 1")))
        return;
    LogWarning(lcData, QStringLiteral("%1: autocommit not restored after a transaction (%2); the session is closed")
                           .arg(name_, Describe(on.lastError())));
    db.close();
}

void TDbConnection::Commit()
{
    if (!inTransaction_)
        throw EDatabaseError(QStringLiteral("%1: no transaction to commit").arg(name_));
    if (transactionBroken_) {
        inTransaction_ = false;
        transactionBroken_ = false;
        afterCommit_.clear();
        throw EConnectionLost(
            QStringLiteral("%1: the transaction was lost with the connection and not committed").arg(name_));
    }
    QSqlDatabase db = QtDatabase(qtName_);
    // The savepoint of the start is there only while this is still the transaction that started
    // then. A statement that failed says so itself; this finds the end nobody was told of.
    QSqlQuery release(db);
    if (!release.exec(QStringLiteral("RELEASE SAVEPOINT %1").arg(kUnitSavepoint))) {
        const QSqlError error = release.lastError();
        const int code = NativeCode(error);
        if (IsConnectionLoss(code)) {
            // COMMIT was never sent: nothing of the transaction is committed.
            transactionBroken_ = true;
            throw EConnectionLost(
                QStringLiteral("%1: connection lost before the commit: %2").arg(name_, Describe(error)), code);
        }
        if (code == kErrorNoSuchSavepoint) {
            const QString text = QStringLiteral("%1: the server had ended the transaction before its commit without "
                                                "saying so; nothing of it is committed")
                                     .arg(name_);
            LogError(lcData, text);
            throw ETransactionEnded(text, code);
        }
        // Still open on the server (or the error ended it): the caller rolls back.
        throw EDatabaseError(QStringLiteral("%1: commit failed: %2").arg(name_, Describe(error)), code);
    }
    if (db.commit()) {
        inTransaction_ = false;
        RestoreAutocommit();
        auto actions = std::move(afterCommit_);
        afterCommit_.clear();
        for (auto& action : actions)
            action();
        return;
    }
    const QSqlError error = db.lastError();
    if (IsConnectionLoss(NativeCode(error))) {
        inTransaction_ = false;
        afterCommit_.clear();
        LogError(lcData,
                 QStringLiteral("%1: connection lost at commit, outcome unknown: %2").arg(name_, Describe(error)));
        try {
            Reconnect(Describe(error));
        } catch (const EDatabaseError&) {
        }
        throw ECommitUncertain(QStringLiteral("%1: connection lost at commit: %2").arg(name_, Describe(error)),
                               NativeCode(error));
    }
    // Still open on the server: the caller rolls back.
    throw EDatabaseError(QStringLiteral("%1: commit failed: %2").arg(name_, Describe(error)), NativeCode(error));
}

void TDbConnection::Rollback()
{
    if (!inTransaction_)
        return;
    const bool broken = transactionBroken_;
    inTransaction_ = false;
    transactionBroken_ = false;
    afterCommit_.clear();
    QSqlDatabase db = QtDatabase(qtName_);
    if (broken || !db.isOpen())
        return; // the server discarded the work with the session; a new one starts with autocommit on
    if (!db.rollback()) {
        const QSqlError error = db.lastError();
        if (IsConnectionLoss(NativeCode(error))) {
            LogWarning(lcData, QStringLiteral("%1: connection lost at rollback: %2").arg(name_, Describe(error)));
            db.close();
            return;
        }
        // Neither the transaction nor the session's state is known any more: a new session.
        db.close();
        throw EDatabaseError(QStringLiteral("%1: rollback failed: %2").arg(name_, Describe(error)));
    }
    RestoreAutocommit();
}

void TDbConnection::AfterCommit(std::function<void()> action)
{
    if (!inTransaction_) {
        action();
        return;
    }
    afterCommit_.push_back(std::move(action));
}

QStringList TDbConnection::PrimaryKey(const QString& table)
{
    const TResultSet result = Select(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.KEY_COLUMN_USAGE "
                                                    "WHERE TABLE_SCHEMA = DATABASE() AND LOWER(TABLE_NAME) = LOWER(?) "
                                                    "AND CONSTRAINT_NAME = 'PRIMARY' ORDER BY ORDINAL_POSITION"),
                                     {table});
    QStringList keys;
    for (const auto& row : result.rows)
        keys.append(row.value(0).toString());
    return keys;
}

QString TDbConnection::QuoteIdentifier(const QString& identifier) const
{
    QString quoted = identifier;
    quoted.replace(QLatin1Char('`'), QStringLiteral("``"));
    return QLatin1Char('`') + quoted + QLatin1Char('`');
}

int64_t TDbConnection::ConnectionId()
{
    if (!Connected())
        return 0;
    const TResultSet result = Select(QStringLiteral("SELECT CONNECTION_ID()"));
    return result.rows.empty() ? 0 : result.rows.front().value(0).toLongLong();
}

} // namespace oxlet
