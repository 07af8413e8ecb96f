// Activity names and the one-argument texts, without a window.
#include "data/ActivityNames.h"
#include "data/TextFormat.h"
#include "widgets/NumEdit.h"

#include <gtest/gtest.h>

using namespace oxlet;

// Checks three kinds of text helper by value: activity codes to text ids and names, the filling of
// %s in a text, and the key filter of a number field. Where many inputs matter, a table of cases
// runs through one loop that prints the failing inputs. The tests share no state, so their order
// is free.
TEST(ActivityNamesTest, TextIdsAndDeflectionSpeedAlternatives)
{
    const struct {
        int code;
        // A threshold belongs to the faster side: code 1 gives 835 at 7.29 but 215 at 7.3. Hence
        // the L suffix, since 7.3 rounded to double may lie below 7.3L.
        long double speed;
        int textId;
    } cases[] = {
        {1, 7.3L, 215},  {1, 7.29L, 835},  {1, 9.0L, 215}, {4, 5.5L, 836}, {4, 5.49L, 218}, {2, 3.0L, 216},
        {12, 8.0L, 832}, {15, 8.0L, 1593}, {0, 8.0L, 0},   {16, 8.0L, 0},  {-1, 8.0L, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ActivityTextId(c.code, c.speed), c.textId) << c.code << " at " << static_cast<double>(c.speed);
}

TEST(ActivityNamesTest, CodesOutsideTheTableHaveNoName)
{
    // 0 and 16 border the codes 1 to 15.
    for (int code : {0, 16, 255}) {
        EXPECT_TRUE(ActivityName(code).isEmpty());
        EXPECT_TRUE(ActivityNameNative(code).isEmpty());
    }
}

TEST(TextFormatTest, OneArgumentInPlaceOfPercentS)
{
    EXPECT_EQ(FormatText(QStringLiteral("Welcome, %s!"), QStringLiteral("Anna")), QStringLiteral("Welcome, Anna!"));
    EXPECT_EQ(FormatText(QStringLiteral("%s points (100%%)"), QStringLiteral("2.5")),
              QStringLiteral("2.5 points (100%)"));
    // Only the first %s takes the argument; a second stays as it stands.
    EXPECT_EQ(FormatText(QStringLiteral("%s and %s"), QStringLiteral("a")), QStringLiteral("a and %s"));
    EXPECT_EQ(FormatText(QStringLiteral("no argument"), QStringLiteral("x")), QStringLiteral("no argument"));
    // A closing % has no character after it to form a placeholder, so it is kept.
    EXPECT_EQ(FormatText(QStringLiteral("ends in %"), QStringLiteral("x")), QStringLiteral("ends in %"));
}

TEST(NumEditTest, KeyFilter)
{
    // The separator is passed in, so with a comma '.' is refused even for a real number.
    const QChar sep = QLatin1Char(',');
    const struct {
        char key;
        const char* text;
        bool real, phone, accepted;
    } cases[] = {
        {'5', "", false, false, true},    {'a', "", false, false, false}, {'-', "", false, false, true},
        {'-', "-1", false, false, false}, {',', "1", true, false, true},  {',', "1,5", true, false, false},
        {',', "1", false, false, false},  {'.', "1", true, false, false}, {'\b', "12", false, false, true},
        {'\r', "12", false, false, true}, {'(', "", false, true, true},   {'/', "", false, true, true},
        {' ', "", false, true, true},     {'a', "", false, true, false},  {'\r', "", false, true, false},
        {'\b', "1", false, true, true},   {'+', "", false, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TNumEdit::AcceptsKey(QLatin1Char(c.key), QLatin1String(c.text), c.real, c.phone, sep), c.accepted)
            << "key " << int(c.key) << " text '" << c.text << "' real " << c.real << " phone " << c.phone;
}
