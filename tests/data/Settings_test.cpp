/*
 * Checks the station's ini settings, from reading and writing single keys down to the folder the
 * file lives in. The read and write functions take no path; they work on the global
 * SettingsFileName, which the fixture points into a temporary folder for each test and clears
 * afterwards. Reads fall back to the caller's default and leave the disk alone, while writes
 * change one key and keep the rest of the file. The last two tests use the ini parser and the
 * folder lookup directly, without the fixture.
 */
#include "data/IniFile.h"
#include "data/Settings.h"
#include "support/ScopedEnv.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtGlobal>

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace oxlet;

namespace {

// A file that cannot be opened gives the same empty result as an empty file, so tests that care
// about existence ask QFileInfo instead.
QByteArray ReadBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    // The local QFile closes and flushes when the function returns, so the bytes are on disk
    // before the caller reads the settings.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class SettingsFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        SettingsFileName = dir_.filePath(QStringLiteral("oxletsync.ini"));
    }
    // The temporary folder goes away with the fixture, so the global must not keep a path into it.
    void TearDown() override { SettingsFileName.clear(); }

    // The three keys of the station with their defaults.
    void ExpectDefaults()
    {
        EXPECT_EQ(ReadSettingString("Settings", "WorkLang", "English"), "English");
        EXPECT_EQ(ReadSettingString("Settings", "Language", "Dutch"), "Dutch");
        EXPECT_EQ(ReadSettingInteger("Settings", "Comport", 1), 1);
    }

    QTemporaryDir dir_;
};

TEST_F(SettingsFile, MissingFileGivesDefaultsAndIsNotCreatedByReading)
{
    ExpectDefaults();
    EXPECT_FALSE(QFileInfo::exists(SettingsFileName));
}

TEST_F(SettingsFile, EmptyOrGarbageFileGivesDefaultsAndIsNeverChangedByReading)
{
    QByteArray garbage;
    // A fixed pattern rather than random bytes, so a failure repeats: it begins 7, 138, 13. As 131
    // is odd, each run of 256 steps yields every byte value once, zero and line breaks included.
    for (int i = 0; i < 2048; ++i)
        garbage.append(static_cast<char>((i * 131 + 7) % 256));
    // In the third text the heading lacks its opening bracket, and the complete WorkLang line
    // stands under [Other], so neither may supply a value for Settings.
    const QByteArray contents[] = {
        QByteArray(),
        garbage,
        QByteArray("Settings]\nWorkLang\n=German\n[Other]\nWorkLang=German\n"),
        QByteArray("\xEF\xBB\xBF; only a comment\r\n\r\n"),
    };
    for (const QByteArray& content : contents) {
        // Shown as hex because the content may hold bytes that cannot be printed.
        SCOPED_TRACE(content.left(40).toHex().toStdString());
        WriteBytes(SettingsFileName, content);
        ExpectDefaults();
        EXPECT_EQ(ReadBytes(SettingsFileName), content);
        EXPECT_EQ(QFileInfo(SettingsFileName).size(), content.size());
    }
}

TEST_F(SettingsFile, WrittenValuesAreReadBackAtOnce)
{
    EXPECT_TRUE(WriteSettingString("Settings", "WorkLang", "German"));
    EXPECT_EQ(ReadSettingString("Settings", "WorkLang", "English"), "German");
    EXPECT_TRUE(WriteSettingString("Settings", "WorkLang", "Polish"));
    EXPECT_EQ(ReadSettingString("Settings", "WorkLang", "English"), "Polish");
    EXPECT_TRUE(WriteSettingInteger("Settings", "Comport", 7));
    EXPECT_EQ(ReadSettingInteger("Settings", "Comport", 1), 7);
    // Section and key names are matched without regard to case.
    EXPECT_EQ(ReadSettingString("SETTINGS", "worklang", "English"), "Polish");
    // A key that was never written still gives its default.
    EXPECT_EQ(ReadSettingString("Settings", "Language", "Dutch"), "Dutch");
}

TEST_F(SettingsFile, ComportMissingReadsOneAndIsWrittenBackOnce)
{
    WriteBytes(SettingsFileName, "[Settings]\nWorkLang=French\n");
    const int port = ReadSettingInteger("Settings", "Comport", 1);
    EXPECT_EQ(port, 1);
    // Reading returned 1 without storing it; the line appears only after the explicit write below.
    EXPECT_EQ(ReadBytes(SettingsFileName), QByteArray("[Settings]\nWorkLang=French\n"));
    ASSERT_TRUE(WriteSettingInteger("Settings", "Comport", port));
    EXPECT_EQ(ReadBytes(SettingsFileName), QByteArray("[Settings]\nWorkLang=French\nComport=1\n"));
}

TEST_F(SettingsFile, AValueThatIsThereAlreadyIsNotWrittenAgain)
{
    ASSERT_TRUE(WriteSettingInteger("Settings", "Comport", 3));
    // A save writes a new copy and puts it in the old one's place: a new inode.
    auto inode = [] {
        // Zero stands for a failed stat, and the check after the first call rules it out, so equal
        // numbers later cannot come from two failures.
        struct stat st {};
        return ::stat(SettingsFileName.toLocal8Bit().constData(), &st) == 0 ? st.st_ino : ino_t{0};
    };
    const ino_t written = inode();
    ASSERT_NE(written, ino_t{0});
    EXPECT_TRUE(WriteSettingInteger("Settings", "Comport", 3));
    // The comparison is on the stored text and ignores the case of names, so the string "3"
    // matches what the integer write left.
    EXPECT_TRUE(WriteSettingString("SETTINGS", "comport", "3"));
    EXPECT_EQ(inode(), written);
    EXPECT_TRUE(WriteSettingInteger("Settings", "Comport", 4));
    // The old file still exists while the new copy is written, so the two cannot have the same
    // inode number.
    EXPECT_NE(inode(), written);
    EXPECT_EQ(ReadSettingInteger("Settings", "Comport", 1), 4);
}

// A changed key stays on its line. A new key goes after the last entry of its section, before the
// blank line, and a new section is added at the end with a blank line ahead of it.
TEST_F(SettingsFile, WritingKeepsOtherLinesAndComments)
{
    WriteBytes(SettingsFileName, "; station settings\n[Settings]\nLanguage=Dutch\n\n[Extra]\nKey=Value\n");
    ASSERT_TRUE(WriteSettingString("Settings", "Language", "Italian"));
    ASSERT_TRUE(WriteSettingString("Settings", "WorkLang", "German"));
    ASSERT_TRUE(WriteSettingString("New", "A", "b"));
    EXPECT_EQ(ReadBytes(SettingsFileName),
              QByteArray("; station settings\n[Settings]\nLanguage=Italian\nWorkLang=German\n\n[Extra]\nKey=Value\n"
                         "\n[New]\nA=b\n"));
}

TEST_F(SettingsFile, AValueWithALineBreakCannotAddLines)
{
    // Each line break is stored as a space. Written as it is, this value would add a second
    // heading and a Comport of 9.
    ASSERT_TRUE(WriteSettingString("Settings", "WorkLang", "German\n[Settings]\nComport=9"));
    EXPECT_EQ(ReadSettingInteger("Settings", "Comport", 1), 1);
    EXPECT_EQ(ReadSettingString("Settings", "WorkLang", ""), "German [Settings] Comport=9");
}

TEST_F(SettingsFile, WriteCreatesTheMissingFolder)
{
    SettingsFileName = dir_.filePath(QStringLiteral("new/folder/oxletsync.ini"));
    ASSERT_TRUE(WriteSettingString("Settings", "Language", "French"));
    EXPECT_EQ(ReadSettingString("Settings", "Language", "Dutch"), "French");
}

TEST_F(SettingsFile, IntegersAreDecimalOnly)
{
    // 99 marks a fallback, since no stored text here means 99. Spaces around the number are
    // accepted; hex forms, fractions, trailing letters and an empty value are not. 2147483647 is
    // the largest int, so one more falls back instead of wrapping.
    struct Case {
        const char* stored;
        int expected;
    } cases[] = {
        {"12", 12},         {" 7 ", 7},    {"-3", -3},   {"0", 0},    {"", 99},
        {"abc", 99},        {"12abc", 99}, {"0x10", 99}, {"$10", 99}, {"2147483647", 2147483647},
        {"2147483648", 99}, {"1.5", 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteBytes(SettingsFileName, QByteArray("[Settings]\nComport=") + c.stored + "\n");
        EXPECT_EQ(ReadSettingInteger("Settings", "Comport", 99), c.expected);
    }
}

TEST(IniFile, QuotedValuesAndSpacesAroundTheSign)
{
    // Quotes are removed and protect the semicolon and equals sign inside them, while a line that
    // starts with a semicolon yields no key.
    const TIniFile ini = TIniFile::FromText(
        QStringLiteral("[Database]\n  MasterHost = db.example \nMasterPassword=\"a;b=c\"\n; Key=hidden\n"));
    EXPECT_EQ(ini.Value("database", "masterhost").value_or("?"), "db.example");
    EXPECT_EQ(ini.Value("Database", "MasterPassword").value_or("?"), "a;b=c");
    EXPECT_FALSE(ini.Value("Database", "Key").has_value());
    EXPECT_FALSE(ini.Value("Other", "MasterHost").has_value());
}

TEST(SpecialFolder, LocalAppDataIsTheXdgConfigFolder)
{
    test::ScopedEnv xdg("XDG_CONFIG_HOME", "/tmp/cfg-home/");
    test::ScopedEnv home("HOME", "/home/station");

    EXPECT_EQ(GetSpecialFolder(CSIDL_LOCAL_APPDATA), "/tmp/cfg-home");
    EXPECT_EQ(DefaultSettingsFileName(), "/tmp/cfg-home/oxletsync.ini");

    // Without the XDG variable the folder is .config under HOME. Above, the trailing slash of the
    // variable's value was dropped, which keeps the joined file name free of a double slash.
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(GetSpecialFolder(CSIDL_LOCAL_APPDATA), "/home/station/.config");

    // No folder known: the file lies in the root folder.
    qunsetenv("HOME");
    EXPECT_EQ(GetSpecialFolder(CSIDL_LOCAL_APPDATA), "");
    EXPECT_EQ(DefaultSettingsFileName(), "/oxletsync.ini");

    EXPECT_EQ(GetSpecialFolder(0x05), "");
}

} // namespace
