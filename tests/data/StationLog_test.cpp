// The station's one log path: the layers' lines, code that calls qWarning() directly and Qt's own
// warnings all reach the day's file and stderr in the station's line format, secrets masked.
#include "data/StationLog.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>
#include <unistd.h>

using namespace oxlet;

namespace {

// Sends stderr to a file while it lives.
class StderrCapture {
public:
    StderrCapture()
    {
        // An exception because ASSERT macros cannot be used in a constructor. Nothing has been
        // redirected yet, so there is nothing to undo.
        if (!file_.open())
            throw std::runtime_error("no temporary file for stderr");
        // Text buffered earlier must reach the real stderr before the switch, or it would end up
        // in the capture.
        std::fflush(stderr);
        // Keeps a second descriptor for the original stderr, as dup2 closes the one it replaces.
        saved_ = ::dup(STDERR_FILENO);
        ::dup2(file_.handle(), STDERR_FILENO);
    }
    ~StderrCapture() { Restore(); }

    // Ends the capture, so later output is not included. The file is opened again by name because
    // the redirected descriptor shares its position with file_, which stands at the end after the
    // writes.
    QString Text()
    {
        Restore();
        QFile file(file_.fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

private:
    void Restore()
    {
        // Makes a second call harmless: the destructor runs this again after Text() has already
        // restored stderr.
        if (saved_ < 0)
            return;
        // Pushes out what was written during the capture while descriptor 2 still leads to the
        // file.
        std::fflush(stderr);
        ::dup2(saved_, STDERR_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_ = -1;
};

} // namespace

TEST(StationLog, EveryLayerAndQtItselfWriteTheDaysFileAndStderrWithSecretsMasked)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The log folder is global to the process, so it is kept here and put back before the checks,
    // some of which can end the test early.
    const QString previousFolder = LogFolder();
    SetLogFolder(folder.path());
    const QString secret = QStringLiteral("pw-in-a-log-line-7391");
    RegisterLogSecret(secret);

    struct Case {
        const char* what;
        std::function<void()> write;
        QString expected; // the line after time and level
    };
    // Each case must produce exactly one line, in this order, because lines are matched to cases
    // by index. The fourth message contains a line break, which has to come out as a space. The
    // last one calls arg() on text without a place marker, which makes Qt itself issue a warning.
    const Case cases[] = {
        {"data layer", [&] { LogInfo(lcData, QStringLiteral("login with %1 refused").arg(secret)); },
         QStringLiteral("INFO [data] login with **** refused")},
        {"watch layer", [&] { LogWarning(lcWatch, QStringLiteral("late reply (%1)").arg(secret)); },
         QStringLiteral("WARN [watch] late reply (****)")},
        {"ui layer", [&] { LogError(lcUi, QStringLiteral("stopped: %1").arg(secret)); },
         QStringLiteral("ERROR [ui] stopped: ****")},
        {"qWarning in any layer", [&] { qWarning("first %s\nsecond", qPrintable(secret)); },
         QStringLiteral("WARN [qt] first **** second")},
        {"Qt's own warning", [&] { [[maybe_unused]] const QString text = QStringLiteral("no marker").arg(secret); },
         QStringLiteral("WARN [qt] QString::arg: Argument missing: no marker, ****")},
    };
    StderrCapture stderrCapture;
    for (const Case& c : cases)
        c.write();
    // Taken before any check, so that failure messages go to the real stderr and not into the
    // capture.
    const QString echoed = stderrCapture.Text();
    // Asked for while the temporary folder is still set, since the path lies in the current log
    // folder.
    const QString fileName = CurrentLogFile();
    SetLogFolder(previousFolder);

    EXPECT_EQ(QFileInfo(fileName).dir(), QDir(folder.path()));
    EXPECT_EQ(QFileInfo(fileName).fileName(),
              QStringLiteral("oxletsync-%1.log").arg(QDate::currentDate().toString(Qt::ISODate)));
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString written = QString::fromUtf8(file.readAll());
    EXPECT_EQ(echoed.toStdString(), written.toStdString());
    EXPECT_FALSE(written.contains(secret));

    const QStringList lines = written.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Fatal, because the loop below uses the line number as an index into cases.
    ASSERT_EQ(lines.size(), qsizetype(std::size(cases))) << written.toStdString();
    // Date, time with milliseconds and the space after them take 24 characters. The loop cuts that
    // match off, so what is compared starts at the level, as in "INFO [data]".
    const QRegularExpression stamp(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3} "));
    for (int i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const QRegularExpressionMatch match = stamp.match(lines[i]);
        ASSERT_TRUE(match.hasMatch()) << lines[i].toStdString();
        EXPECT_EQ(lines[i].mid(match.capturedLength()).toStdString(), cases[i].expected.toStdString());
    }
}

TEST(StationLog, TheDaysFileIsPrivateAndASymlinkInItsPlaceIsNotFollowed)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString previousFolder = LogFolder();
    SetLogFolder(folder.path());
    // The echo to stderr is not under test here and is switched on again below.
    SetLogEcho(false);
    LogInfo(lcData, QStringLiteral("first line"));
    const QString fileName = CurrentLogFile();
    // Masks out read and write for the owner; any bit that remains, such as access for group or
    // others, fails the test. Qt reports the owner's rights under both User and Owner, so both are
    // masked.
    EXPECT_EQ(
        QFileInfo(fileName).permissions()
            & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ReadOwner | QFileDevice::WriteOwner),
        QFileDevice::Permissions());

    // The day's file replaced by a link to another file: that file is left alone.
    const QString target = folder.filePath(QStringLiteral("someone-elses-file"));
    {
        QFile other(target);
        ASSERT_TRUE(other.open(QIODevice::WriteOnly));
        other.write("kept\n");
    }
    // The real file has to go first, as QFile::link does not replace an existing one.
    ASSERT_TRUE(QFile::remove(fileName));
    ASSERT_TRUE(QFile::link(target, fileName));
    // Logged with the link in place: if the logger followed it, this line would be added to the
    // other file and the last check would find more than "kept".
    LogInfo(lcData, QStringLiteral("second line"));
    SetLogEcho(true);
    SetLogFolder(previousFolder);
    QFile other(target);
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), QByteArray("kept\n"));
}
