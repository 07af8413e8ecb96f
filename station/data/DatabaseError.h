#pragma once
// Errors of the database layer. Station operations let them reach the caller, which either
// handles them (a guarded sequence) or lets the GUI's default error report show them.

#include <QString>

#include <stdexcept>

namespace oxlet {

class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& Message() const { return message_; }

private:
    QString message_;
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

} // namespace oxlet
