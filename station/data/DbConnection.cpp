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

constexpr int kMySqlTypeTime = 11; // MYSQL_TYPE_TIME of the client protocol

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
    db.setConnectOptions(QStringLiteral("CLIENT_COMPRESS=1;CLIENT_FOUND_ROWS=1;MYSQL_OPT_CONNECT_TIMEOUT=%1;"
                                        "MYSQL_OPT_READ_TIMEOUT=%2;MYSQL_OPT_WRITE_TIMEOUT=%3")
                             .arg(connectTimeout_)
                             .arg(readTimeout_)
                             .arg(writeTimeout_));
    ++connectAttempts_;
    if (!db.open()) {
        reason = Describe(db.lastError());
        return false;
    }
    QSqlQuery names(db);
    if (!names.exec(QStringLiteral("SET NAMES utf8mb4"))) {
        reason = QStringLiteral("cannot select utf8mb4: %1").arg(Describe(names.lastError()));
        db.close();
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
                throw EDatabaseError(QStringLiteral("%1: %2 [%3]").arg(name_, Describe(error), Brief(sql)),
                                     NativeCode(error));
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
        throw EDatabaseError(QStringLiteral("%1: %2 [%3]").arg(name_, Describe(error), Brief(sql)), NativeCode(error));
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
    throw EDatabaseError(QStringLiteral("%1: %2 [%3]").arg(name_, Describe(error), Brief(sql)), NativeCode(error));
}

void TDbConnection::StartTransaction()
{
    if (inTransaction_)
        throw EDatabaseError(QStringLiteral("%1: a transaction is already active").arg(name_));
    EnsureConnected();
    CheckAlive();
    QSqlDatabase db = QtDatabase(qtName_);
    if (!db.transaction()) {
        const QSqlError error = db.lastError();
        throw EDatabaseError(QStringLiteral("%1: cannot start a transaction: %2").arg(name_, Describe(error)),
                             NativeCode(error));
    }
    inTransaction_ = true;
    transactionBroken_ = false;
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
    if (db.commit()) {
        inTransaction_ = false;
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
        return; // the server discarded the work with the connection; the next operation reconnects
    if (!db.rollback()) {
        const QSqlError error = db.lastError();
        if (IsConnectionLoss(NativeCode(error))) {
            LogWarning(lcData, QStringLiteral("%1: connection lost at rollback: %2").arg(name_, Describe(error)));
            db.close();
            return;
        }
        throw EDatabaseError(QStringLiteral("%1: rollback failed: %2").arg(name_, Describe(error)));
    }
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
