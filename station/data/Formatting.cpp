/*
 * Turns typed numbers, durations and tenths into display text, working on values alone and keeping
 * no state.
 */
#include "data/Formatting.h"

#include "data/Rounding.h"

#include <cmath>

namespace oxlet {

// Replaces signs one for one without recognising digit grouping, so with a comma as separator
// "1.234,5" becomes "1,234,5".
QString NormalizeDecimalSeparator(const QString& text, QChar decimalSeparator)
{
    QString result = text;
    for (QChar& c : result)
        if (c == QLatin1Char(',') || c == QLatin1Char('.'))
            c = decimalSeparator;
    return result;
}

QString NormalizeDecimalSeparator(const QString& text, const QLocale& locale)
{
    // One character for one: a locale whose separator is longer keeps its first character.
    const QString separator = locale.decimalPoint();
    return NormalizeDecimalSeparator(text, separator.isEmpty() ? QLatin1Char('.') : separator.front());
}

QString NormalizeDecimalSeparator(const QString& text)
{
    return NormalizeDecimalSeparator(text, QLocale());
}

QString FormatSecondsHHMM(int32_t seconds)
{
    const long double minutes = static_cast<long double>(seconds) / 60.0L;
    const int64_t hours = Truncate(minutes / 60.0L);
    QString hoursText = QString::number(hours);
    if (hoursText.size() == 1)
        hoursText.prepend(QLatin1Char('0'));
    // 7290 s are 121.5 minutes: 2 hours and a rest of 1.5, which rounds to 2, giving "02:02". For
    // 7230 s the rest of 0.5 rounds to 0.
    int64_t rest = RoundHalfEven(minutes - static_cast<long double>(hours) * 60.0L);
    // Rounding can lift the rest to 60 after the hours are fixed, which would print "00:60".
    if (rest > 59)
        rest = 59;
    QString minutesText = QString::number(rest);
    if (minutesText.size() == 1)
        minutesText.prepend(QLatin1Char('0'));
    return hoursText + QLatin1Char(':') + minutesText;
}

// Padding never shortens a longer number, and a minus sign uses up padding: -5 gives " -0.5".
QString FormatTenths(int32_t tenths)
{
    // QString::number ignores the locale, so the separator is always a point.
    return QString::number(static_cast<double>(tenths) / 10.0, 'f', 1).rightJustified(5, QLatin1Char(' '));
}

} // namespace oxlet
