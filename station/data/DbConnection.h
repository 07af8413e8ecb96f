#pragma once
// The station's single MySQL/MariaDB connection (Qt SQL, driver QMYSQL).
//
// Options: client-protocol compression, utf8mb4, 30 s connect time-out, and 30 s read and write
// time-outs, so a half-open connection (server gone without a reset) fails a statement as a lost
// connection instead of blocking the station for ever. The client library's
// own automatic reconnect stays off on purpose: it would silently carry on in autocommit mode
// after a lost connection, splitting a transaction. Instead this class reconnects itself:
//   - a read that fails because the connection was lost is repeated once on a new connection;
//   - before a write outside a transaction, and before a transaction starts, the connection is
//     checked (and renewed when dead), so a write is never sent on a dead link and never repeated;
//   - a connection lost inside a transaction throws EConnectionLost; the server has rolled the
//     transaction back, and every statement fails until the caller calls Rollback.
// With SetOneConnectPerAction, a connect that fails is not tried again until AllowConnect: with
// the server gone, each statement would otherwise wait the whole connect time-out anew. The kiosk
// allows one new try per action of the member (a button, the retry timer), so no action blocks
// the window longer than one connect time-out.
//
// TLS (SetTls): see DatabaseTls.h. With TlsMode required a connect that ends without TLS, or
// with a server certificate that does not verify, throws ENoConnection saying so.
//
// Each session waits at most LockWaitTimeout for a row lock, less than the read time-out: a
// statement held up by another station's lock fails as a lock wait (error 1205, ELockWait),
// not as a lost connection.
//
// The server may be a list of nodes (a Galera cluster): a connect tries them in order, each with
// the connect time-out, and skips a node that is not synced with its cluster or has no quorum.
// On a cluster node the session waits for the cluster's earlier commits before each read
// (wsrep_sync_wait), so what a station decides on is never older than what another node
// committed.
//
// Statements take positional "?" placeholders with their values; the dataset layer turns named
// parameters into these. Values are always bound, never spliced into the text.

#include "data/DatabaseError.h"
#include "data/DatabaseTls.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <cstdint>
#include <functional>
#include <vector>

namespace oxlet {

// One database server (or cluster node).
struct TServerAddress {
    QString host;
    int port = 3306;
    friend bool operator==(const TServerAddress&, const TServerAddress&) = default;
};

struct TResultColumn {
    QString name;
    QMetaType type;
    bool autoIncrement = false;
};

struct TResultSet {
    std::vector<TResultColumn> columns;
    std::vector<QVector<QVariant>> rows;
};

struct TExecResult {
    int64_t rowsAffected = 0;
    QVariant lastInsertId;
};

class TDbConnection {
public:
    // Below the default read time-out of 30 s, with room for the error to come back.
    static constexpr int kDefaultLockWaitTimeout = 20;

    explicit TDbConnection(const QString& name = QStringLiteral("cnctZVB"));
    ~TDbConnection();
    TDbConnection(const TDbConnection&) = delete;
    TDbConnection& operator=(const TDbConnection&) = delete;

    const QString& Name() const { return name_; }
    // The connection's entry in Qt's registry (QSqlDatabase::database), for tests that act on
    // the session behind this object's back.
    const QString& QtConnectionName() const { return qtName_; }

    void SetServer(const QString& server)
    {
        server_ = server;
        servers_.clear();
    }
    void SetPort(int port)
    {
        port_ = port;
        servers_.clear();
    }
    // Several nodes, tried in this order at each connect; the first is Server() and Port().
    void SetServers(const std::vector<TServerAddress>& servers);
    // The nodes a connect tries.
    std::vector<TServerAddress> Servers() const;
    // The node of the open connection (the last one connected to).
    const TServerAddress& CurrentNode() const { return currentNode_; }
    // The node's cluster state, "Synced, Primary" on a cluster node, empty on a single server.
    const QString& NodeState() const { return nodeState_; }
    void SetUsername(const QString& user) { user_ = user; }
    // Kept in memory only; masked in every log line.
    void SetPassword(const QString& password);
    void SetDatabase(const QString& database) { database_ = database; }
    void SetConnectTimeout(int seconds) { connectTimeout_ = seconds; }
    // Read and write time-outs of the client library; take effect at the next connect.
    void SetReadTimeout(int seconds) { readTimeout_ = seconds; }
    void SetWriteTimeout(int seconds) { writeTimeout_ = seconds; }
    int ReadTimeout() const { return readTimeout_; }
    // Seconds a statement waits for a row lock; kept below the read time-out. Takes effect at the
    // next connect.
    void SetLockWaitTimeout(int seconds) { lockWaitTimeout_ = seconds; }
    int LockWaitTimeout() const;
    // Takes effect at the next connect.
    void SetTls(const TDbTls& tls) { tls_ = tls; }
    const TDbTls& Tls() const { return tls_; }
    // The session's TLS cipher, empty on a plain link (or when not connected).
    const QString& TlsCipher() const { return tlsCipher_; }
    int WriteTimeout() const { return writeTimeout_; }
    const QString& Server() const { return server_; }
    int Port() const { return port_; }
    const QString& Username() const { return user_; }
    const QString& Database() const { return database_; }
    int ConnectTimeout() const { return connectTimeout_; }

    // Opens the connection; throws ENoConnection with the server's reason on failure, and at once
    // (without trying) after a failed connect until AllowConnect is called.
    void Connect();
    // After a failed connect, no other is tried until AllowConnect (off by default).
    void SetOneConnectPerAction(bool on)
    {
        oneConnectPerAction_ = on;
        connectBlocked_ = false;
    }
    // The next connect may try the server again.
    void AllowConnect() { connectBlocked_ = false; }
    // A connect failed and AllowConnect has not been called since.
    bool ConnectBlocked() const { return connectBlocked_; }
    // Connects tried on the server, successful or not (for logs and tests).
    int ConnectAttempts() const { return connectAttempts_; }
    void Disconnect();
    bool Connected() const;

    // Transactions. StartTransaction throws when one is already active. Commit throws when
    // the server refuses it or the connection was lost (the transaction is then gone); when the
    // connection broke while COMMIT itself was under way it throws ECommitUncertain.
    // Rollback never throws for a lost connection: the server has discarded the work already.
    // Inside a transaction the session runs without autocommit and the transaction carries a
    // savepoint: should the server end it early without a statement saying so, what follows is
    // not committed statement by statement, and Commit finds the savepoint gone and throws
    // ETransactionEnded instead of committing the rest alone.
    void StartTransaction();
    void Commit();
    void Rollback();
    bool InTransaction() const { return inTransaction_; }
    // Runs action once the current transaction has committed (at once outside a transaction).
    // Dropped when the transaction is rolled back or lost, or its commit is uncertain.
    void AfterCommit(std::function<void()> action);

    // A query that returns rows. Connects when needed; repeated once after a lost connection
    // outside a transaction.
    TResultSet Select(const QString& sql, const QVariantList& values = {});
    // A statement that changes data. Connects when needed; never repeated.
    TExecResult Execute(const QString& sql, const QVariantList& values = {});

    // Primary-key columns of a table, in key order (empty when it has none).
    QStringList PrimaryKey(const QString& table);
    // Identifier quoted for the SQL text (table and column names that come from the schema).
    QString QuoteIdentifier(const QString& identifier) const;

    // How often the connection has been renewed after a loss (for logs and tests).
    int ReconnectCount() const { return reconnects_; }
    // The server's id of the current session (0 when not connected).
    int64_t ConnectionId();

private:
    bool IsConnectionLoss(int nativeCode) const;
    // Opens db on one node and makes it the station's: utf8mb4, and on a cluster node the
    // node's state checked and causal reads on. False with the reason when it is not usable.
    bool OpenNode(const TServerAddress& node, QString& reason);
    void EnsureConnected();
    void Reconnect(const QString& reason);
    void CheckAlive();
    // Autocommit back on after a transaction; a session where that fails is closed, so that no
    // later single statement is left uncommitted.
    void RestoreAutocommit();
    QString DescribeTarget() const;
    void ApplyTlsOptions(QString& options) const;
    void CheckTls();
    void ApplySessionSettings();
    [[noreturn]] void FailStatement(const QString& what, int code, const QString& reason, const QString& sql);

    QString name_;
    QString qtName_; // entry in Qt's connection registry, unique per object
    QString server_ = QStringLiteral("localhost");
    int port_ = 3306;
    std::vector<TServerAddress> servers_; // empty: server_ and port_ alone
    TServerAddress currentNode_;
    QString nodeState_;
    QString user_;
    QString password_;
    QString database_ = QStringLiteral("zvb");
    int connectTimeout_ = 30;
    int readTimeout_ = 30;
    int writeTimeout_ = 30;
    int lockWaitTimeout_ = kDefaultLockWaitTimeout;
    TDbTls tls_;
    QString tlsCipher_;
    std::vector<std::function<void()>> afterCommit_;
    bool inTransaction_ = false;
    bool transactionBroken_ = false;
    int reconnects_ = 0;
    int connectAttempts_ = 0;
    bool oneConnectPerAction_ = false;
    bool connectBlocked_ = false;
};

} // namespace oxlet
