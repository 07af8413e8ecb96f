#pragma once
// Errors of the database layer. Station operations let them reach the caller, which either
// handles them (a guarded sequence) or lets the GUI's default error report show them.

#include <QString>

#include <stdexcept>

namespace oxlet {

class EDatabaseError : public std::runtime_error {
public:
    // code: the server's or client library's error number, 0 when there is none.
    explicit EDatabaseError(const QString& message, int code = 0)
        : std::runtime_error(message.toStdString()), message_(message), code_(code)
    {
    }
    const QString& Message() const { return message_; }
    int Code() const { return code_; }

private:
    QString message_;
    int code_ = 0;
};

// No connection to the server could be made (or none was tried again after a failed one).
class ENoConnection : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// The connection to the server broke and the operation could not be repeated safely (a write,
// or anything inside a transaction, which the server has rolled back). The connection is
// usable again for the next operation; inside a transaction the caller must roll back first.
class EConnectionLost : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// The connection broke after COMMIT went to the server and before its answer came: the
// transaction may or may not have been committed. What the caller holds in memory must be read
// back from the database, not rolled back to what it was.
class ECommitUncertain : public EConnectionLost {
public:
    using EConnectionLost::EConnectionLost;
};

// The server had ended the transaction before its commit, and no statement of it said so: a
// cluster node undoes a transaction that conflicts with one replicated from another node, and
// the answer can be lost when the undo lands while the client is between statements. Nothing of
// the transaction is committed (the session runs without autocommit inside one); it may run
// again whole. Raised at the commit, with the transaction still to be rolled back.
class ETransactionEnded : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// A statement waited longer than the session's lock wait time-out for a row another session
// holds (error 1205). Only the statement failed; inside a transaction the caller rolls back.
class ELockWait : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// Whether e says the server could not be reached or went away (not an error of a statement).
inline bool IsConnectionFailure(const std::exception& e)
{
    return dynamic_cast<const ENoConnection*>(&e) || dynamic_cast<const EConnectionLost*>(&e);
}

// Error numbers after which a whole transaction may simply run again: the server undid it (a
// deadlock, or a cluster's certification conflict or brute-force abort) or undid the statement
// (a lock wait time-out), and nothing of it stays.
inline constexpr int kErrorDeadlock = 1213;
inline constexpr int kErrorLockWaitTimeout = 1205;
// A cluster node without quorum (or not ready) refuses every statement; another node may take it.
inline constexpr int kErrorNodeNotReady = 1047;
// The row would be a second copy of one already stored (a unique key).
inline constexpr int kErrorDuplicateKey = 1062;

// What a failed unit of work calls for before it runs again.
enum class TRetryKind {
    None,      // not worth repeating: the usual failure
    Again,     // run it again on the same connection
    Reconnect, // run it again on a new connection (another node, when this one is not usable)
};

// Whether a transaction that failed with e may be run again whole. The commit that may have
// happened (ECommitUncertain) is not: it has to be settled first.
inline TRetryKind RetryKindOf(const std::exception& e)
{
    if (dynamic_cast<const ECommitUncertain*>(&e))
        return TRetryKind::None;
    if (dynamic_cast<const EConnectionLost*>(&e))
        return TRetryKind::Reconnect;
    if (dynamic_cast<const ETransactionEnded*>(&e))
        return TRetryKind::Again;
    const auto* error = dynamic_cast<const EDatabaseError*>(&e);
    if (!error || dynamic_cast<const ENoConnection*>(&e))
        return TRetryKind::None;
    switch (error->Code()) {
    case kErrorDeadlock:
    case kErrorLockWaitTimeout:
        return TRetryKind::Again;
    // A row another writer committed meanwhile: run again, the unit's own check finds it there.
    case kErrorDuplicateKey:
        return TRetryKind::Again;
    case kErrorNodeNotReady:
        return TRetryKind::Reconnect;
    default:
        return TRetryKind::None;
    }
}

} // namespace oxlet
