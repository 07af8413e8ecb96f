/*
 * Scans SQL text once from left to right, copying it while named parameters become "?" and
 * comments become a blank. Quoted text is recognised before anything else, so comment signs,
 * colons and question marks inside it have no effect. A separate pattern search finds the table a
 * query reads.
 */
#include "data/SqlText.h"

#include <QRegularExpression>

namespace oxlet {

namespace {

bool IsNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_');
}

bool IsNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Index just after the quoted text starting at i (quote doubled or backslash-escaped inside).
int SkipQuoted(const QString& sql, int i)
{
    const QChar quote = sql[i];
    ++i;
    while (i < sql.size()) {
        const QChar c = sql[i];
        // Backslash is an ordinary character inside backticks. Elsewhere it takes the next
        // character with it, so the middle quote of 'a\'b' does not end the text. At the end of
        // the SQL this may step one past the size, which mid() and the caller's loop tolerate.
        if (c == QLatin1Char('\\') && quote != QLatin1Char('`')) {
            i += 2;
            continue;
        }
        if (c == quote) {
            if (i + 1 < sql.size() && sql[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
}

} // namespace

TParsedSql ParseNamedParameters(const QString& sql)
{
    TParsedSql parsed;
    QString& out = parsed.positional;
    out.reserve(sql.size());
    int i = 0;
    while (i < sql.size()) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const int end = SkipQuoted(sql, i);
            out += sql.mid(i, end - i);
            i = end;
            continue;
        }
        // "--" needs white space or the end of the text after it, as in MySQL; "5--2" stays
        // arithmetic.
        if (c == QLatin1Char('#')
            || (c == QLatin1Char('-') && i + 1 < sql.size() && sql[i + 1] == QLatin1Char('-')
                && (i + 2 >= sql.size() || sql[i + 2].isSpace()))) {
            // Comments are dropped: the driver would read a ":word" in them as a placeholder.
            int end = sql.indexOf(QLatin1Char('\n'), i);
            end = end < 0 ? sql.size() : end;
            out += QLatin1Char(' ');
            i = end;
            continue;
        }
        if (c == QLatin1Char('/') && i + 2 < sql.size() && sql[i + 1] == QLatin1Char('*')
            && sql[i + 2] != QLatin1Char('!')) {
            int end = sql.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? sql.size() : end + 2;
            out += QLatin1Char(' ');
            i = end;
            continue;
        }
        if (c == QLatin1Char('?')) {
            // Scanning goes on after the error, so the other fields are still filled in.
            parsed.error = QStringLiteral("positional parameter '?' in SQL text; use a named parameter");
            out += c;
            ++i;
            continue;
        }
        if (c == QLatin1Char(':') && i + 1 < sql.size() && IsNameStart(sql[i + 1])) {
            int end = i + 1;
            while (end < sql.size() && IsNameChar(sql[end]))
                ++end;
            const QString name = sql.mid(i + 1, end - i - 1);
            // For ":id or :ID" occurrences holds both spellings, one per "?", while names holds
            // only "id". Values must be bound by occurrences to match the places.
            parsed.occurrences.append(name);
            bool known = false;
            for (const QString& n : parsed.names)
                known = known || n.compare(name, Qt::CaseInsensitive) == 0;
            if (!known)
                parsed.names.append(name);
            out += QLatin1Char('?');
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    return parsed;
}

QString FirstTableOf(const QString& sql)
{
    static const QRegularExpression from(
        QStringLiteral("\\bfrom\\s+`?([A-Za-z0-9_$]+)`?(?:\\s*\\.\\s*`?([A-Za-z0-9_$]+)`?)?"),
        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = from.match(sql);
    if (!match.hasMatch())
        return {};
    // Group 2 is filled only for a qualified name: "zvb.gadgets" gives "gadgets", and plain
    // "gadgets" comes from group 1.
    return match.captured(2).isEmpty() ? match.captured(1) : match.captured(2);
}

} // namespace oxlet
