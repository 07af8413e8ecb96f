/*
 * Compares the text made from numbers, and typed decimals, with fixed expected strings. The
 * duration and tenths tests walk tables of input and result, while the separator test passes a
 * locale in or relies on the default one. That default is shared by the whole process, so the two
 * tests that change it save it first and put it back at the end.
 */
#include "data/Formatting.h"

#include <gtest/gtest.h>

using namespace oxlet;

namespace {

// Rounding does not carry into the next hour: 3599 s is 59.98 minutes, yet the result stays 00:59,
// and 01:00 first appears at 3600. Hours grow past two digits, as 360000 s gives 100:00.
TEST(FormatSecondsHHMM, HoursAndRoundedMinutes)
{
    struct Case {
        int32_t seconds;
        const char* text;
    } cases[] = {
        {0, "00:00"},     {59, "00:01"},     {29, "00:00"},      {30, "00:00"}, // 0.5 min: half to even
        {90, "00:02"},                                                          // 1.5 min: half to even
        {150, "00:02"},                                                         // 2.5 min: half to even
        {3599, "00:59"},  {3600, "01:00"},   {5400, "01:30"},    {35999, "09:59"},
        {36000, "10:00"}, {359999, "99:59"}, {360000, "100:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(FormatSecondsHHMM(c.seconds), QString::fromLatin1(c.text));
    }
}

// The width of five is a minimum: 5 becomes "0.5" with two spaces before it, while 123456 needs
// seven characters and is not cut.
TEST(FormatTenths, OneDecimalWithPointRightAligned)
{
    struct Case {
        int32_t tenths;
        const char* text;
    } cases[] = {
        {123, " 12.3"},  {5, "  0.5"},  {0, "  0.0"},    {123456, "12345.6"},
        {9999, "999.9"}, {-5, " -0.5"}, {-123, "-12.3"},
    };
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); // comma locale: still a point
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tenths);
        EXPECT_EQ(FormatTenths(c.tenths), QString::fromLatin1(c.text));
    }
    QLocale::setDefault(saved);
}

TEST(NormalizeDecimalSeparator, ReplacesCommaAndPointOneForOne)
{
    const QLocale comma(QLocale::Dutch, QLocale::Netherlands);
    const QLocale point(QLocale::English, QLocale::UnitedStates);
    ASSERT_EQ(comma.decimalPoint(), ",");
    ASSERT_EQ(point.decimalPoint(), ".");

    EXPECT_EQ(NormalizeDecimalSeparator("2.5", comma), "2,5");
    EXPECT_EQ(NormalizeDecimalSeparator("2.5", point), "2.5");
    EXPECT_EQ(NormalizeDecimalSeparator("2,5", point), "2.5");
    // Each separator is swapped on its own, with no notion of thousands grouping, so the point and
    // the comma both end up as commas.
    EXPECT_EQ(NormalizeDecimalSeparator("1.234,5", comma), "1,234,5");
    EXPECT_EQ(NormalizeDecimalSeparator(" 12a.b", comma), " 12a,b");
    EXPECT_EQ(NormalizeDecimalSeparator("", comma), "");

    // The current locale is used when none is given.
    const QLocale saved;
    QLocale::setDefault(comma);
    EXPECT_EQ(NormalizeDecimalSeparator("3.75"), "3,75");
    QLocale::setDefault(point);
    EXPECT_EQ(NormalizeDecimalSeparator("3,75"), "3.75");
    QLocale::setDefault(saved);
}

} // namespace
