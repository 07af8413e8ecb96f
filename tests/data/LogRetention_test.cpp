// Log retention over a folder of fake log files: by age, by total size, the library's one file
// renamed once its day is over, and nothing else in the folder touched.
#include "data/LogRetention.h"
#include "data/StationConfig.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace oxlet;

namespace {

// Passed to every ApplyLogRetention call as the current day, so the expected file names hold
// whatever the real date is.
const QDate kToday(2026, 12, 14);

// Each test gets its own fixture object and with it an empty temporary folder, so files left by
// one test cannot count towards another's limits.
class LogRetentionTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    // A file of `kilobytes` KB, last written at noon of `written` (default: today).
    void Put(const QString& name, int kilobytes, QDate written = kToday)
    {
        QFile file(Path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(kilobytes * 1024, 'x'));
        // Flushed before the time is set: bytes still in QFile's buffer would go out at close and
        // move the modification time back to now.
        ASSERT_TRUE(file.flush());
        // Set while open (Qt needs the handle); nothing is written after it.
        ASSERT_TRUE(file.setFileTime(QDateTime(written, QTime(12, 0)), QFileDevice::FileModificationTime));
        file.close();
    }
    QString Path(const QString& name) const { return QDir(dir_.path()).filePath(name); }
    // Sorted by name, which for ISO dates under one prefix is also oldest first.
    QStringList Names() const { return QDir(dir_.path()).entryList(QDir::Files, QDir::Name); }
    static QString Station(QDate day) { return QStringLiteral("oxletsync-%1.log").arg(day.toString(Qt::ISODate)); }

    QTemporaryDir dir_;
};

TEST_F(LogRetentionTest, FilesOlderThanKeepDaysGoOldestFirst)
{
    // These files all carry today's modification time, so their age can come only from the date in
    // the name. Ages run from 0 to 39: 0 to 29 stay, 30 to 39 go.
    for (int age = 0; age < 40; ++age)
        Put(Station(kToday.addDays(-age)), 1);
    Put(QStringLiteral("rtxTarnwave32-2026-10-01.log"), 1, QDate(2026, 10, 1));

    const LogRetentionResult result = ApplyLogRetention(dir_.path(), {30, 200LL * 1024 * 1024}, kToday);

    // Kept: today and the 29 days before (15 Nov to 14 Dec).
    const QStringList names = Names();
    EXPECT_EQ(names.size(), 30);
    EXPECT_EQ(names.first(), QStringLiteral("oxletsync-2026-11-15.log"));
    EXPECT_EQ(names.last(), QStringLiteral("oxletsync-2026-12-14.log"));
    // Ten station files, 5 to 14 November, plus the library file of 1 October, which comes first
    // because removal goes by date across both kinds of name.
    ASSERT_EQ(result.removed.size(), 11);
    EXPECT_EQ(result.removed.first(), QStringLiteral("rtxTarnwave32-2026-10-01.log"));
    EXPECT_EQ(result.removed.last(), QStringLiteral("oxletsync-2026-11-14.log"));
}

TEST_F(LogRetentionTest, OverSizeRemovesOldestDaysButNeverToday)
{
    // The folder holds 2900 KB against a limit of 1024 KB. Dropping the three earlier days takes
    // it to 2400, 2000 and then 1600 KB; only today's files are left by then, so removal ends
    // above the limit.
    Put(Station(kToday.addDays(-3)), 400);
    Put(QStringLiteral("rtxTarnwave32-2026-12-11.log"), 100, kToday.addDays(-3));
    Put(Station(kToday.addDays(-2)), 400);
    Put(Station(kToday.addDays(-1)), 400);
    Put(Station(kToday), 1500);
    // This name has no date, so the file counts as today's through its modification time.
    Put(QStringLiteral("rtxTarnwave32.log"), 100);

    // 1 MB allowed: everything before today goes, today's 1.6 MB stays although it is over.
    const LogRetentionResult result = ApplyLogRetention(dir_.path(), {30, 1024 * 1024}, kToday);
    EXPECT_EQ(Names(), (QStringList{QStringLiteral("oxletsync-2026-12-14.log"), QStringLiteral("rtxTarnwave32.log")}));
    EXPECT_EQ(result.removed.size(), 4);
    EXPECT_EQ(result.keptBytes, 1600 * 1024);

    // Within the limit nothing more goes.
    Put(Station(kToday.addDays(-1)), 10);
    // 1600 KB of today plus the new 10 KB is below 2048 KB, so yesterday's file stays.
    EXPECT_TRUE(ApplyLogRetention(dir_.path(), {30, 2 * 1024 * 1024}, kToday).removed.isEmpty());
}

// 900 KB against 700 KB: removing the oldest day leaves 600 KB, which fits, so the two later days
// are kept.
TEST_F(LogRetentionTest, SizeLimitStopsAtTheFirstDayThatBringsItUnder)
{
    Put(Station(kToday.addDays(-3)), 300);
    Put(Station(kToday.addDays(-2)), 300);
    Put(Station(kToday.addDays(-1)), 300);
    const LogRetentionResult result = ApplyLogRetention(dir_.path(), {30, 700 * 1024}, kToday);
    EXPECT_EQ(result.removed, QStringList{Station(kToday.addDays(-3))});
    EXPECT_EQ(Names(), (QStringList{Station(kToday.addDays(-2)), Station(kToday.addDays(-1))}));
}

TEST_F(LogRetentionTest, LibraryLogOfAFinishedDayIsRenamedThenAges)
{
    // The date in the new name is taken from this modification time, not from the day on which
    // retention runs.
    Put(QStringLiteral("rtxTarnwave32.log"), 2, QDate(2026, 12, 10));
    ApplyLogRetention(dir_.path(), {30, 200LL * 1024 * 1024}, kToday);
    EXPECT_EQ(Names(), QStringList{QStringLiteral("rtxTarnwave32-2026-12-10.log")});

    // Written today: left as it is.
    Put(QStringLiteral("rtxTarnwave32.log"), 2);
    ApplyLogRetention(dir_.path(), {30, 200LL * 1024 * 1024}, kToday);
    EXPECT_TRUE(QFile::exists(Path(QStringLiteral("rtxTarnwave32.log"))));

    // Forty days on, the renamed day is past KeepDays.
    ApplyLogRetention(dir_.path(), {30, 200LL * 1024 * 1024}, kToday.addDays(40));
    // The run's date is 23 January 2027, which makes the file of 10 December 44 days old against a
    // limit of 30.
    EXPECT_FALSE(QFile::exists(Path(QStringLiteral("rtxTarnwave32-2026-12-10.log"))));
}

TEST_F(LogRetentionTest, OtherFilesAreNeverTouched)
{
    // Near misses of the log name: an extra suffix, a month 13 that is no date, and a prefix in
    // front. Files are matched by the whole name and a valid date.
    const QStringList others{QStringLiteral("notes.txt"), QStringLiteral("oxletsync-2020-01-01.log.gz"),
                             QStringLiteral("oxletsync-2020-13-45.log"), QStringLiteral("my-oxletsync-2020-01-01.log")};
    for (const QString& name : others)
        Put(name, 300, QDate(2020, 1, 1));
    // Limits of one day and 1024 bytes are both far exceeded by these files, so only their names
    // can keep them from being removed.
    ApplyLogRetention(dir_.path(), {1, 1024}, kToday);
    QStringList expected = others;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(), expected);
}

TEST_F(LogRetentionTest, MissingFolderIsNoError)
{
    const LogRetentionResult result = ApplyLogRetention(Path(QStringLiteral("absent")), {}, kToday);
    EXPECT_TRUE(result.removed.isEmpty());
}

TEST(LogRetentionConfig, ReadsKeepDaysAndMaxMegabytesAndRejectsNonsense)
{
    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("station.conf"));
    // Each call replaces the one config file. Truncating stops a shorter text from keeping the
    // tail of the one before, and closing writes out the buffer before the file is loaded.
    const auto load = [&](const QByteArray& text) {
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        file.close();
        return LoadStationConfig(path);
    };

    TStationConfig config = load("[Log]\nKeepDays=7\nMaxMegabytes=50\n");
    EXPECT_EQ(config.logKeepDays, 7);
    EXPECT_EQ(config.logMaxMegabytes, 50);
    EXPECT_TRUE(config.problems.isEmpty());

    struct Case {
        const char* text;
        int keepDays;
        int maxMegabytes;
    };
    // 30 and 200 are the defaults. A rejected value falls back to its default and is reported;
    // zero, a negative number, a word and a number with trailing letters are all rejected.
    for (const Case& c : {Case{"[Log]\nKeepDays=0\n", 30, 200}, Case{"[Log]\nKeepDays=ten\nMaxMegabytes=-5\n", 30, 200},
                          Case{"[Log]\nMaxMegabytes=12abc\n", 30, 200}}) {
        config = load(c.text);
        EXPECT_EQ(config.logKeepDays, c.keepDays) << c.text;
        EXPECT_EQ(config.logMaxMegabytes, c.maxMegabytes) << c.text;
        EXPECT_FALSE(config.problems.isEmpty()) << c.text;
    }
    config = load("[Log]\nKeepDays=ten\n");
    // Checked as fatal because first() needs a non-empty list. One bad key gives one problem,
    // which names that key.
    ASSERT_EQ(config.problems.size(), 1);
    EXPECT_TRUE(config.problems.first().contains(QStringLiteral("KeepDays"))) << config.problems.first().toStdString();
}

} // namespace
