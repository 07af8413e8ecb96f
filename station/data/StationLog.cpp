#include "data/StationLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtGlobal>

#include <cstdio>
#include <mutex>

namespace oxlet {

namespace {

struct LogState {
    std::mutex mutex;
    QString folder;
    bool echo = true;
    QStringList secrets;
};

LogState& State()
{
    static LogState state;
    return state;
}

const char* LevelName(LogLevel level)
{
    switch (level) {
    case LogLevel::Info: return "INFO";
    case LogLevel::Warning: return "WARN";
    case LogLevel::Error: return "ERROR";
    }
    return "INFO";
}

QString FileFor(const QString& folder, const QDate& day)
{
    return QDir(folder).filePath(QStringLiteral("oxletsync-%1.log").arg(day.toString(Qt::ISODate)));
}

} // namespace

void SetLogFolder(const QString& folder)
{
    std::lock_guard lock(State().mutex);
    State().folder = folder;
}

QString LogFolder()
{
    std::lock_guard lock(State().mutex);
    return State().folder;
}

QString DefaultLogFolder()
{
    QString base = qEnvironmentVariable("XDG_STATE_HOME");
    if (base.isEmpty()) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty())
            return {};
        base = home + QStringLiteral("/.local/state");
    }
    return base + QStringLiteral("/oxletsync/log");
}

QString CurrentLogFile()
{
    std::lock_guard lock(State().mutex);
    if (State().folder.isEmpty())
        return {};
    return FileFor(State().folder, QDate::currentDate());
}

void SetLogEcho(bool echo)
{
    std::lock_guard lock(State().mutex);
    State().echo = echo;
}

void RegisterLogSecret(const QString& secret)
{
    if (secret.size() < 3)
        return;
    std::lock_guard lock(State().mutex);
    if (!State().secrets.contains(secret))
        State().secrets.append(secret);
}

void Log(LogLevel level, const QString& component, const QString& message)
{
    std::lock_guard lock(State().mutex);
    QString text = message;
    for (const QString& secret : State().secrets)
        text.replace(secret, QStringLiteral("****"));
    // One event, one line: a multi-line server message must not fake further entries.
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));

    const QDateTime now = QDateTime::currentDateTime();
    const QString line = QStringLiteral("%1 %2 [%3] %4\n")
                             .arg(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                  QString::fromLatin1(LevelName(level)), component, text);
    const QByteArray bytes = line.toUtf8();

    if (State().echo) {
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
    }
    if (State().folder.isEmpty())
        return;
    if (!QDir().mkpath(State().folder))
        return;
    QFile file(FileFor(State().folder, now.date()));
    if (file.open(QIODevice::WriteOnly | QIODevice::Append))
        file.write(bytes);
}

} // namespace oxlet
