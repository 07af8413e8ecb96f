/*
 * Fills a translated text in one pass over the format, so percent signs inside the argument are
 * never read as placeholders.
 */
#include "data/TextFormat.h"

namespace oxlet {

QString FormatText(const QString& format, const QString& argument)
{
    QString result;
    result.reserve(format.size() + argument.size());
    bool argumentPlaced = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar ch = format.at(i);
        if (ch == QLatin1Char('%') && i + 1 < format.size()) {
            const QChar next = format.at(i + 1);
            if (next == QLatin1Char('%')) {
                result += QLatin1Char('%');
                ++i;
                continue;
            }
            // Only the first one is filled: "%s of %s, 100%%" with "7" gives "7 of %s, 100%".
            if (next == QLatin1Char('s') && !argumentPlaced) {
                result += argument;
                argumentPlaced = true;
                ++i;
                continue;
            }
        }
        result += ch;
    }
    return result;
}

} // namespace oxlet
