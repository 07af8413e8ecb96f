#include "data/StationLog.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace oxlet {

namespace {

struct LogState {
    // Recursive: writing the file may itself raise a Qt warning on the same thread.
    std::recursive_mutex mutex;
    QString folder;
    bool echo = true;
    QStringList secrets;
    bool writingFile = false;
};

LogState& State()
{
    // Never destroyed: Qt may still report something while statics are torn down at exit.
    static LogState* state = new LogState;
    return *state;
}

const char* LevelName(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return "DEBUG";
    case QtInfoMsg:
        return "INFO";
    case QtWarningMsg:
        return "WARN";
    case QtCriticalMsg:
        return "ERROR";
    case QtFatalMsg:
        return "FATAL";
    }
    return "INFO";
}

// The bracketed part: the layer for the station's categories, "qt" for uncategorised messages,
// Qt's own category names as they are.
QString PartName(const char* category)
{
    if (!category || std::strcmp(category, "default") == 0)
        return QStringLiteral("qt");
    constexpr const char* kPrefix = "oxlet.";
    if (std::strncmp(category, kPrefix, std::strlen(kPrefix)) == 0)
        return QString::fromLatin1(category + std::strlen(kPrefix));
    return QString::fromLatin1(category);
}

QString FileFor(const QString& folder, const QDate& day)
{
    return QDir(folder).filePath(QStringLiteral("oxletsync-%1.log").arg(day.toString(Qt::ISODate)));
}

void WriteMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    LogState& s = State();
    std::lock_guard lock(s.mutex);
    QString text = message;
    for (const QString& secret : s.secrets)
        text.replace(secret, QStringLiteral("****"));
    // One event, one line: a multi-line server message must not fake further entries.
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));

    const QDateTime now = QDateTime::currentDateTime();
    const QString line = QStringLiteral("%1 %2 [%3] %4\n")
                             .arg(now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")),
                                  QString::fromLatin1(LevelName(type)), PartName(context.category), text);
    const QByteArray bytes = line.toUtf8();

    if (s.echo) {
        std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
        std::fflush(stderr);
    }
    // A message about writing the file goes to stderr only.
    if (s.folder.isEmpty() || s.writingFile)
        return;
    s.writingFile = true;
    if (QDir().mkpath(s.folder)) {
        // Created private (lines name members and servers), and never through a symlink someone
        // put in the file's place.
        const QByteArray path = QFile::encodeName(FileFor(s.folder, now.date()));
        const int fd = ::open(path.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            for (qsizetype done = 0; done < bytes.size();) {
                const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
                if (n < 0 && errno == EINTR)
                    continue;
                if (n <= 0)
                    break;
                done += n;
            }
            ::close(fd);
        }
    }
    s.writingFile = false;
}

} // namespace

void InstallLogHandler()
{
    qInstallMessageHandler(WriteMessage);
}

void SetLogFolder(const QString& folder)
{
    {
        std::lock_guard lock(State().mutex);
        State().folder = folder;
    }
    InstallLogHandler();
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

} // namespace oxlet
