// Translated texts read from table "strings" of the private server.
#include "data/DataModule.h"
#include "data/Settings.h"
#include "data/Translations.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>

using namespace oxlet;
using oxlet::test::RunRootSql;

namespace {

class TranslationsTest : public test::StationDatabaseTest {
protected:
    void SetUp() override
    {
        StationDatabaseTest::SetUp();
        RunRootSql("INSERT INTO strings (idstrings, English, German, Dutch, French, Polish, Italian) VALUES "
                   "(990001, 'Start', '', 'Begin', 'Démarrer', NULL, 'Avvia'), "
                   "(990002, 'Week', NULL, '', NULL, 'Tydzień', NULL)");
        savedLanguage_ = WorkLanguage;
        SetNativeLanguage(0);
    }
    void TearDown() override
    {
        WorkLanguage = savedLanguage_;
        SetNativeLanguage(0);
        UnbindNativeLanguage();
        StationDatabaseTest::TearDown();
    }
    QString savedLanguage_;
};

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
    // The table stays open; texts are not cached, but rows are read when it opens.
    EXPECT_TRUE(dm().tStrings.Active());
    dm().tStrings.Close();
    RunRootSql("UPDATE strings SET Dutch = 'Beginnen' WHERE idstrings = 990001");
    EXPECT_EQ(Translate(990001), "Beginnen");
}

TEST_F(TranslationsTest, NativeLanguageComesFromTheMembersIndex)
{
    WorkLanguage = "Dutch";
    EXPECT_EQ(NativeLanguageName(), "English");
    EXPECT_EQ(TranslateNative(990001), "Start");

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

    WorkLanguage.clear(); // and no work language either: no column to read
    EXPECT_EQ(TranslateNative(990001), "990001: not found");
}

TEST_F(TranslationsTest, UnreachableDatabase)
{
    WorkLanguage = "English";
    dm().tStrings.Close();
    dm().cnctZVB.Disconnect();
    dm().cnctZVB.SetPort(1); // nothing listens there
    EXPECT_EQ(Translate(990001), "");
    EXPECT_EQ(TranslateNative(990001), "990001: not found");
}

TEST(TranslationsWithoutDataModule, EmptyOrNotFound)
{
    ASSERT_EQ(dmData, nullptr);
    const QString saved = WorkLanguage;
    WorkLanguage = "English";
    EXPECT_EQ(Translate(16), "");
    EXPECT_EQ(TranslateNative(16), "16: not found");
    WorkLanguage = saved;
}

TEST(LanguageNames, TableOfSeven)
{
    const char* expected[] = {"English", "German", "Dutch", "French", "Polish", "Italian", "Polish"};
    ASSERT_EQ(kLanguageNames.size(), 7u);
    for (size_t i = 0; i < kLanguageNames.size(); ++i)
        EXPECT_STREQ(kLanguageNames[i], expected[i]);
}

} // namespace
