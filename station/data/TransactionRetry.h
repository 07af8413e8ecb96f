#pragma once
// Runs a unit of database work again when the server undid it for a reason that another try
// may not meet: a deadlock or a cluster's certification conflict (1213), a lock wait time-out
// (1205), a cluster node without quorum (1047, on a new connection, so that another node takes
// it) or a connection lost before the commit. The unit must be safe to run again whole: a
// transaction that rolls itself back and puts its memory back on failure, or a statement whose
// repetition changes nothing more. A commit whose outcome is unknown (ECommitUncertain) is never
// run again here: its caller settles it first.
//
//   RunRetried(connection, QStringLiteral("hand entry of member 7"), [&](int attempt) { ... });

#include "data/DatabaseError.h"
#include "data/DbConnection.h"

#include <QString>

#include <functional>

namespace oxlet {

struct TRetryPolicy {
    int attempts = 4; // tries in all, the first included
    int minDelayMs = 20;
    int maxDelayMs = 200;
    // Called before each repeat, after the back-off (tests use it to end the conflict they made).
    std::function<void(int failedAttempt, int errorCode)> beforeRetry;
};

// The policy every retried unit of the station uses.
TRetryPolicy& RetryPolicy();

namespace detail {
// Rolls back what is left open, logs the failure, renews the connection when kind asks for it
// and waits a random back-off. False when the unit is not to run again.
bool PrepareRetry(TDbConnection& connection, const QString& what, int attempt, const std::exception& failure);
} // namespace detail

// work(attempt) runs with attempt 1, 2, ...; its result is returned. The last failure, or one
// not worth repeating, passes on unchanged.
template <class Work>
auto RunRetried(TDbConnection& connection, const QString& what, Work&& work) -> decltype(work(1))
{
    for (int attempt = 1;; ++attempt) {
        try {
            return work(attempt);
        } catch (const std::exception& e) {
            if (!detail::PrepareRetry(connection, what, attempt, e))
                throw;
        }
    }
}

} // namespace oxlet
