// Translated texts read from table "strings" of the private server.
#include "data/DataModule.h"
#include "data/Settings.h"
#include "data/Translations.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace oxlet;
using oxlet::test::RunRootSql;

namespace {

// Checks how a text is found from its number and a language. LoadTexts copies the server's table
// into memory, and Translate reads that copy in the column named by the global WorkLanguage, while
// TranslateNative goes by a language index that can be bound to a byte elsewhere. Gaps are filled
// first from English, and numbers the server lacks come from the texts the program carries. The
// fixture adds two rows of its own, loads them and puts the shared language settings back
// afterwards. The last two tests do without the fixture, and so without a data module.
class TranslationsTest : public test::StationDatabaseTest {
protected:
    void SetUp() override
    {
        StationDatabaseTest::SetUp();
        // Both kinds of gap occur here, empty strings and NULL, because either must lead to
        // English. Numbers above 990000 keep these rows apart from the shipped ones, which a later
        // test selects with "< 990000".
        RunRootSql("INSERT INTO strings (idstrings, English, German, Dutch, French, Polish, Italian) VALUES "
                   "(990001, 'Start', '', 'Begin', 'Démarrer', NULL, 'Avvia'), "
                   "(990002, 'Week', NULL, '', NULL, 'Tydzień', NULL)");
        // The data module read the texts as it connected; these rows came after.
        EXPECT_TRUE(LoadTexts(dm().cnctZVB));
        savedLanguage_ = WorkLanguage;
        SetNativeLanguage(0);
    }
    void TearDown() override
    {
        WorkLanguage = savedLanguage_;
        SetNativeLanguage(0);
        // One test binds the address of a local variable. Without this, later native lookups would
        // read it after that test has returned.
        UnbindNativeLanguage();
        StationDatabaseTest::TearDown();
    }
    QString savedLanguage_;
};

// An empty or NULL text falls back to English, but an unknown language does not: "Klingon" gives
// "990001: not found" although English has "Start".
TEST_F(TranslationsTest, WorkLanguageWithEnglishFallback)
{
    struct Case {
        const char* language;
        int id;
        QString text;
    } cases[] = {
        {"English", 990001, "Start"},
        {"German", 990001, "Start"}, // empty German text: English
        {"Dutch", 990001, "Begin"},
        {"French", 990001, QStringLiteral("Démarrer")},
        {"Polish", 990001, "Start"}, // null Polish text: English
        {"Polish", 990002, QStringLiteral("Tydzień")},
        {"Italian", 990002, "Week"},
        {"dutch", 990001, "Begin"}, // column names match without regard to case
        {"Klingon", 990001, "990001: not found"},
        {"English", 424242, "424242: not found"},
        {"German", -5, "-5: not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + std::to_string(c.id));
        WorkLanguage = QString::fromLatin1(c.language);
        EXPECT_EQ(Translate(c.id), c.text);
    }
}

TEST_F(TranslationsTest, EmptyWorkLanguageGivesEmptyTexts)
{
    // Unlike an unknown language name, an empty one gives an empty text even for a number that
    // does not exist.
    WorkLanguage.clear();
    EXPECT_EQ(Translate(990001), "");
    EXPECT_EQ(Translate(424242), "");
}

TEST_F(TranslationsTest, ALanguageChangeAppliesToTheNextLookup)
{
    WorkLanguage = "English";
    EXPECT_EQ(Translate(990001), "Start");
    WorkLanguage = "Dutch";
    EXPECT_EQ(Translate(990001), "Begin");
}

TEST_F(TranslationsTest, TextsAreKeptUntilReadAgainAndLookupsNeverQueryTheServer)
{
    WorkLanguage = "Dutch";
    // Taken before the edit and the disconnect, so a lookup that tried to reach the server again
    // would show up as a higher count.
    const int attempts = dm().cnctZVB.ConnectAttempts();
    RunRootSql("UPDATE strings SET Dutch = 'Beginnen' WHERE idstrings = 990001");
    EXPECT_EQ(Translate(990001), "Begin");
    dm().cnctZVB.Disconnect();
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(Translate(990001), "Begin");
    EXPECT_FALSE(dm().cnctZVB.Connected());
    EXPECT_EQ(dm().cnctZVB.ConnectAttempts(), attempts);
    // Read again (as a new visit's connection does): the edited text.
    EXPECT_TRUE(LoadTexts(dm().cnctZVB));
    EXPECT_EQ(Translate(990001), "Beginnen");
}

TEST_F(TranslationsTest, TheServersTextsWinAndTheStationsOwnFillTheGaps)
{
    // Number 16 was in the copy loaded by SetUp, so finding the station's own text for it below
    // also shows that a load replaces the old copy instead of adding to it.
    RunRootSql("DELETE FROM strings WHERE idstrings = 16; UPDATE strings SET Dutch = 'Dicht' WHERE idstrings = 71");
    ASSERT_TRUE(LoadTexts(dm().cnctZVB));
    WorkLanguage = "Dutch";
    EXPECT_EQ(Translate(71), "Dicht");
    EXPECT_EQ(Translate(16), "Afmelden"); // not on the server: the station's own
    EXPECT_EQ(Translate(424242), "424242: not found");
}

TEST_F(TranslationsTest, TheStationsOwnTextsAreThoseTheServerWasLoadedWith)
{
    // The database was loaded from db/reference/strings.sql; the program carries the same file.
    const QString languages[] = {"English", "German", "Dutch", "French", "Polish", "Italian"};
    // The limit leaves out the fixture's two rows, which the program does not carry.
    const QStringList ids = RunRootSql("SELECT idstrings FROM strings WHERE idstrings < 990000 ORDER BY idstrings")
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QList<int> expectedIds;
    for (const QString& id : ids)
        expectedIds << id.toInt();
    // Guards against a query that returns nothing, which would leave little to compare.
    ASSERT_GT(expectedIds.size(), 150);
    EXPECT_EQ(ShippedTextIds(), expectedIds);
    for (const QString& language : languages) {
        SCOPED_TRACE(language.toStdString());
        // The number in front keeps a row with an empty text from becoming an empty line, which
        // SkipEmptyParts would drop.
        const QStringList rows = RunRootSql(QStringLiteral("SELECT CONCAT(idstrings, '|', %1) FROM strings "
                                                           "WHERE idstrings < 990000 ORDER BY idstrings")
                                                .arg(language))
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        ASSERT_EQ(rows.size(), expectedIds.size());
        for (const QString& row : rows) {
            // Splits at the first bar: "16|Afmelden" has it at 2, giving number 16 and the text
            // from position 3. Further bars would stay in the text.
            const int bar = static_cast<int>(row.indexOf(QLatin1Char('|')));
            EXPECT_EQ(ShippedText(row.left(bar).toInt(), language), row.mid(bar + 1)) << row.toStdString();
        }
    }
    EXPECT_EQ(ShippedText(16, "dutch"), "Afmelden");
    EXPECT_EQ(ShippedText(16, "Klingon"), "");
}

TEST_F(TranslationsTest, NativeLanguageComesFromTheMembersIndex)
{
    WorkLanguage = "Dutch";
    EXPECT_EQ(NativeLanguageName(), "English");
    EXPECT_EQ(TranslateNative(990001), "Start");

    // The address is bound, not the value, so the assignments below take effect without binding
    // again.
    uint8_t memberLanguage = 2;
    BindNativeLanguage(&memberLanguage);
    EXPECT_EQ(NativeLanguageName(), "Dutch");
    EXPECT_EQ(TranslateNative(990001), "Begin");
    memberLanguage = 6; // repeats Polish
    EXPECT_EQ(NativeLanguageName(), "Polish");
    EXPECT_EQ(TranslateNative(990001), "Start");
    EXPECT_EQ(TranslateNative(990002), QStringLiteral("Tydzień"));
    memberLanguage = 7; // beyond the table: the work language
    EXPECT_EQ(NativeLanguageName(), "");
    EXPECT_EQ(TranslateNative(990001), "Begin");
    EXPECT_EQ(TranslateNative(424242), "424242: not found");

    // TranslateNative reports the number here, where Translate would give an empty text.
    WorkLanguage.clear(); // and no work language either: no column to read
    EXPECT_EQ(TranslateNative(990001), "990001: not found");
}

TEST_F(TranslationsTest, TheTextsStayWhenTheServerGoesAway)
{
    WorkLanguage = "English";
    dm().cnctZVB.Disconnect();
    // The connection is already closed, so LoadTexts has to connect anew and fails. A failed load
    // must leave the earlier texts in place.
    dm().cnctZVB.SetPort(1); // nothing listens there
    EXPECT_FALSE(LoadTexts(dm().cnctZVB));
    EXPECT_EQ(Translate(990001), "Start");
    EXPECT_EQ(TranslateNative(990002), "Week");
}

TEST(TranslationsWithoutServer, TheStationsOwnTexts)
{
    ASSERT_EQ(dmData, nullptr);
    // Tests that ran earlier in the same process may have left server texts in memory, and these
    // would win over the station's own.
    ForgetServerTexts();
    ASSERT_FALSE(ServerTextsLoaded());
    // No fixture restores the global here, so the test does it itself.
    const QString saved = WorkLanguage;
    WorkLanguage = "English";
    EXPECT_EQ(Translate(16), "Log off");
    WorkLanguage = "Polish";
    EXPECT_EQ(Translate(1745), QStringLiteral("Zsynchronizuj swój własny Oxlet. Na tym niczego nie zmieniono."));
    WorkLanguage = "French";
    EXPECT_EQ(Translate(1744), QStringLiteral("Cet Oxlet est enregistré au nom d'un autre membre.")); // '' read as '
    EXPECT_EQ(TranslateNative(16), "Log off");
    EXPECT_EQ(Translate(424242), "424242: not found");
    WorkLanguage = saved;
}

TEST(LanguageNames, TableOfSeven)
{
    const char* expected[] = {"English", "German", "Dutch", "French", "Polish", "Italian", "Polish"};
    // Must stop the test on failure, since the loop indexes expected by the size of the other
    // table.
    ASSERT_EQ(kLanguageNames.size(), 7u);
    for (size_t i = 0; i < kLanguageNames.size(); ++i)
        EXPECT_STREQ(kLanguageNames[i], expected[i]);
}

} // namespace
