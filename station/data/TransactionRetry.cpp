#include "data/TransactionRetry.h"

#include "data/LogCategories.h"
#include "data/StationLog.h"

#include <QRandomGenerator>

#include <algorithm>
#include <chrono>
#include <thread>

namespace oxlet {

TRetryPolicy& RetryPolicy()
{
    static TRetryPolicy policy;
    return policy;
}

namespace detail {

bool PrepareRetry(TDbConnection& connection, const QString& what, int attempt, const std::exception& failure)
{
    const TRetryKind kind = RetryKindOf(failure);
    const TRetryPolicy& policy = RetryPolicy();
    if (kind == TRetryKind::None)
        return false;
    const auto* error = dynamic_cast<const EDatabaseError*>(&failure);
    const int code = error ? error->Code() : 0;
    const QString reason = QString::fromLocal8Bit(failure.what());
    if (attempt >= policy.attempts) {
        LogError(lcData, QStringLiteral("%1: attempt %2 of %3 failed (error %4), giving up: %5")
                             .arg(what)
                             .arg(attempt)
                             .arg(policy.attempts)
                             .arg(code)
                             .arg(reason));
        return false;
    }
    try {
        if (connection.InTransaction())
            connection.Rollback();
    } catch (const std::exception&) {
        // The next attempt starts on a new connection instead.
        connection.Disconnect();
    }
    // A node that refuses statements, or a connection gone: the next connect picks a usable node.
    if (kind == TRetryKind::Reconnect)
        connection.Disconnect();
    const int low = std::max(0, policy.minDelayMs);
    const int high = std::max(low, policy.maxDelayMs);
    const int delay = low + static_cast<int>(QRandomGenerator::global()->bounded(high - low + 1));
    LogWarning(lcData, QStringLiteral("%1: attempt %2 of %3 failed (error %4), again in %5 ms: %6")
                           .arg(what)
                           .arg(attempt)
                           .arg(policy.attempts)
                           .arg(code)
                           .arg(delay)
                           .arg(reason));
    // Two stations that met in a conflict should not meet again at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    if (policy.beforeRetry)
        policy.beforeRetry(attempt, code);
    return true;
}

} // namespace detail

} // namespace oxlet
