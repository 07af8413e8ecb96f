#pragma once
// Runs a helper program (the database script, the mariadb client) to its end for a test.
//
// Plain fork and exec rather than QProcess: QProcess starts its children with vfork semantics
// (the child shares the test's memory until exec), which ThreadSanitizer cannot follow. After one
// such child the sanitizer no longer sees the test thread's locks, reports races that are not
// there and ends the process at the next new thread.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace oxlet::test {

struct ChildResult {
    bool finished = false; // ended by itself within the time limit (not killed, not crashed)
    int exitCode = -1;     // valid when finished; 127 when the program could not be run
    QByteArray output;     // standard output (and standard error when merged)
    QByteArray errors;     // standard error when not merged
};

// Runs program (looked up in PATH when it has no slash) with args, writes input to its standard
// input and closes it, and collects its output until it ends or timeoutMs passes (then it is
// killed).
ChildResult RunChild(const QString& program, const QStringList& args, const QByteArray& input, bool mergeErrors,
                     int timeoutMs);

} // namespace oxlet::test
