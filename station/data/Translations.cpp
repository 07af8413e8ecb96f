/*
 * Finds a text by id and language, first in the table read from the server, then in the one parsed
 * from SQL statements built into the program. LoadTexts swaps in the server's table only once it
 * is read whole; the built-in table is parsed on first use and kept. Translate looks up in
 * WorkLanguage, TranslateNative in the language whose index is bound or set here. The server's
 * table and the language variables have no lock, so changing them must not overlap with lookups on
 * another thread.
 */
#include "data/Translations.h"

#include "data/DbConnection.h"
#include "data/DateTime.h"
#include "data/LogCategories.h"
#include "data/Settings.h"
#include "data/StationLog.h"

#include <QDate>
#include <QFile>
#include <QHash>
#include <QVector>

#include <algorithm>
#include <optional>

namespace oxlet {

namespace {

// Counts only while no field is bound.
uint8_t ownNativeLanguage = 0;
const uint8_t* boundNativeLanguage = nullptr;

QString NotFound(int id)
{
    return QString::number(id) + QStringLiteral(": not found");
}

// The texts of table "strings": one row of texts per id, one column per language.
struct TextTable {
    QHash<QString, int> columnOf; // language column, lower case -> index in a row
    // A row can be shorter than columnOf when a later statement brought in more columns.
    QHash<int, QVector<QString>> rows;

    // -1 when the language is not a column.
    int Column(const QString& language) const { return columnOf.value(language.toLower(), -1); }

    // The text of id in the column, English when that is empty; nullopt without a row.
    std::optional<QString> Text(int id, int column) const
    {
        const auto row = rows.constFind(id);
        if (row == rows.constEnd())
            return std::nullopt;
        // value() gives an empty text for an index outside the row, which covers short rows and,
        // below, a table without an English column (-1).
        QString text = row->value(column);
        if (text.isEmpty())
            text = row->value(Column(QStringLiteral("English")));
        return text;
    }
};

// --- the station's own texts: the statements of db/reference/strings.sql ----------------------

class SqlReader {
public:
    // Keeps a reference, so the text must outlive the reader; a temporary would not.
    explicit SqlReader(const QString& text) : s_(text) {}

    bool AtEnd()
    {
        SkipBlanks();
        return i_ >= s_.size();
    }
    // Skips blanks and "--" comments.
    void SkipBlanks()
    {
        while (i_ < s_.size()) {
            if (s_[i_].isSpace()) {
                ++i_;
            } else if (s_.mid(i_, 2) == QLatin1String("--")) {
                while (i_ < s_.size() && s_[i_] != QLatin1Char('\n'))
                    ++i_;
            } else {
                break;
            }
        }
    }
    // On a mismatch the blanks stay skipped, but the character is left for the next call.
    bool Take(QChar c)
    {
        SkipBlanks();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool TakeWord(QLatin1String word)
    {
        SkipBlanks();
        if (s_.mid(i_, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        // Matches whole words only: "INTO" is not taken from "INTOX".
        const qsizetype after = i_ + word.size();
        if (after < s_.size() && (s_[after].isLetterOrNumber() || s_[after] == QLatin1Char('_')))
            return false;
        i_ = after;
        return true;
    }
    // Empty, with nothing but blanks passed, when no name starts here.
    QString Name()
    {
        SkipBlanks();
        const qsizetype from = i_;
        while (i_ < s_.size() && (s_[i_].isLetterOrNumber() || s_[i_] == QLatin1Char('_')))
            ++i_;
        return s_.mid(from, i_ - from);
    }
    // A quoted text ('' stands for a quote), a whole number or NULL; nullopt for anything else.
    std::optional<QString> Value()
    {
        SkipBlanks();
        // NULL becomes an empty text, so a lookup later falls back to English.
        if (TakeWord(QLatin1String("NULL")))
            return QString();
        if (i_ < s_.size() && s_[i_] == QLatin1Char('\'')) {
            QString text;
            for (++i_; i_ < s_.size(); ++i_) {
                if (s_[i_] == QLatin1Char('\'')) {
                    // A quote followed by another is one quote of the text: 'it''s' gives it's. A
                    // single one ends the value.
                    if (i_ + 1 < s_.size() && s_[i_ + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        ++i_;
                        continue;
                    }
                    ++i_;
                    return text;
                }
                text += s_[i_];
            }
            return std::nullopt; // no closing quote
        }
        const qsizetype from = i_;
        if (i_ < s_.size() && s_[i_] == QLatin1Char('-'))
            ++i_;
        while (i_ < s_.size() && s_[i_].isDigit())
            ++i_;
        if (i_ == from)
            return std::nullopt;
        return s_.mid(from, i_ - from);
    }
    // Everything up to and including the next ";" outside quotes and comments.
    void SkipStatement()
    {
        bool quoted = false;
        for (; i_ < s_.size(); ++i_) {
            // A doubled quote flips the state twice, so the semicolon in 'a'';b' still counts as
            // quoted.
            if (s_[i_] == QLatin1Char('\'')) {
                quoted = !quoted;
            } else if (!quoted && s_.mid(i_, 2) == QLatin1String("--")) {
                // Stops on the last character of the comment; the loop's own step then moves on to
                // the line break.
                while (i_ + 1 < s_.size() && s_[i_ + 1] != QLatin1Char('\n'))
                    ++i_;
            } else if (!quoted && s_[i_] == QLatin1Char(';')) {
                ++i_;
                return;
            }
        }
    }

private:
    const QString& s_;
    qsizetype i_ = 0;
};

// Reads the rows of every "INSERT INTO strings (columns) VALUES (...), ..." statement.
TextTable ParseShippedTexts(const QString& sql)
{
    TextTable table;
    SqlReader r(sql);
    while (!r.AtEnd()) {
        // Words taken before a mismatch stay taken; skipping from there still ends at this
        // statement's semicolon.
        if (!(r.TakeWord(QLatin1String("INSERT")) && r.TakeWord(QLatin1String("INTO"))
              && r.TakeWord(QLatin1String("strings")) && r.Take(QLatin1Char('(')))) {
            r.SkipStatement();
            continue;
        }
        QStringList columns;
        do
            columns << r.Name().toLower();
        while (r.Take(QLatin1Char(',')));
        const int idColumn = static_cast<int>(columns.indexOf(QStringLiteral("idstrings")));
        if (!r.Take(QLatin1Char(')')) || idColumn < 0 || !r.TakeWord(QLatin1String("VALUES"))) {
            r.SkipStatement();
            continue;
        }
        // Indexes run on across statements and the id gets none: (idstrings, English, German)
        // gives english 0 and german 1, and a French column in a later statement gets 2.
        for (int c = 0; c < columns.size(); ++c)
            if (c != idColumn && !table.columnOf.contains(columns[c]))
                table.columnOf.insert(columns[c], static_cast<int>(table.columnOf.size()));
        while (r.Take(QLatin1Char('('))) {
            // Sized after the columns are registered, so each index used below fits.
            QVector<QString> values(table.columnOf.size());
            std::optional<int> id;
            for (int c = 0; c < columns.size(); ++c) {
                // A row that closes early is kept with its remaining texts empty; any other break
                // makes the check for the bracket fail and drops the row.
                if (c > 0 && !r.Take(QLatin1Char(',')))
                    break;
                const std::optional<QString> value = r.Value();
                if (!value)
                    break;
                if (c == idColumn)
                    id = value->toInt();
                else
                    values[table.columnOf.value(columns[c])] = *value;
            }
            if (!r.Take(QLatin1Char(')')))
                break;
            // A repeated id replaces the earlier row.
            if (id)
                table.rows.insert(*id, values);
            // No comma means the last row. Rows stored before a malformed one stay in the table.
            if (!r.Take(QLatin1Char(',')))
                break;
        }
        r.SkipStatement();
    }
    return table;
}

const TextTable& Shipped()
{
    // Parsed once, on first use. A missing resource leaves an empty table for the rest of the run,
    // so the error is logged once.
    static const TextTable table = [] {
        QFile file(QStringLiteral(":/texts/strings.sql"));
        if (!file.open(QIODevice::ReadOnly)) {
            LogError(lcData, QStringLiteral("the station's own texts are missing from the program"));
            return TextTable{};
        }
        return ParseShippedTexts(QString::fromUtf8(file.readAll()));
    }();
    return table;
}

// --- the server's texts ---------------------------------------------------------------------

std::optional<TextTable>& Loaded()
{
    // Has no value until LoadTexts succeeds, and again after ForgetServerTexts.
    static std::optional<TextTable> table;
    return table;
}

// The text of id in the language: the server's, else the station's own; nullopt when the
// language is no column of either, or neither has the id.
std::optional<QString> Lookup(int id, const QString& language)
{
    if (const std::optional<TextTable>& loaded = Loaded()) {
        const int column = loaded->Column(language);
        if (column >= 0)
            if (std::optional<QString> text = loaded->Text(id, column))
                return text;
    }
    const TextTable& shipped = Shipped();
    const int column = shipped.Column(language);
    if (column < 0)
        return std::nullopt;
    return shipped.Text(id, column);
}

} // namespace

// Returns false on failure instead of throwing, and leaves the table held before untouched.
bool LoadTexts(TDbConnection& connection)
{
    try {
        const TResultSet result = connection.Select(QStringLiteral("SELECT * FROM strings"));
        TextTable table;
        int idColumn = -1;
        // Maps result columns to text indexes: idstrings, English, German gives -1, 0, 1.
        std::vector<int> columnOf(result.columns.size(), -1);
        for (std::size_t c = 0; c < result.columns.size(); ++c) {
            const QString name = result.columns[c].name.toLower();
            if (name == QLatin1String("idstrings")) {
                idColumn = static_cast<int>(c);
            } else {
                columnOf[c] = static_cast<int>(table.columnOf.size());
                table.columnOf.insert(name, columnOf[c]);
            }
        }
        // Caught below, so it ends as a logged warning and false.
        if (idColumn < 0)
            throw EDatabaseError(QStringLiteral("table strings has no column idstrings"));
        for (const QVector<QVariant>& row : result.rows) {
            QVector<QString> texts(table.columnOf.size());
            for (std::size_t c = 0; c < columnOf.size(); ++c)
                if (columnOf[c] >= 0)
                    texts[columnOf[c]] = row.value(static_cast<int>(c)).toString(); // null: empty
            table.rows.insert(row.value(idColumn).toInt(), texts);
        }
        Loaded() = std::move(table);
        return true;
    } catch (const std::exception& e) {
        LogWarning(lcData, QStringLiteral("texts not read from the server (%1 held): %2")
                               .arg(Loaded() ? QStringLiteral("the texts read before are")
                                             : QStringLiteral("the station's own texts are"),
                                    QString::fromLocal8Bit(e.what())));
        return false;
    }
}

bool ServerTextsLoaded()
{
    return Loaded().has_value();
}

void ForgetServerTexts()
{
    Loaded().reset();
}

// Passes over the server's texts, and gives an empty text, not the "not found" marker, for an
// unknown language or id.
QString ShippedText(int id, const QString& language)
{
    const TextTable& shipped = Shipped();
    const int column = shipped.Column(language);
    return column < 0 ? QString() : shipped.Text(id, column).value_or(QString());
}

QList<int> ShippedTextIds()
{
    QList<int> ids = Shipped().rows.keys();
    // A hash has no fixed key order; sorting makes the list repeatable.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// Keeps the pointer, not the value: later changes to the field take effect at once, and the field
// must stay valid until it is unbound.
void BindNativeLanguage(const uint8_t* nativeLanguageField)
{
    boundNativeLanguage = nativeLanguageField;
}

void UnbindNativeLanguage()
{
    boundNativeLanguage = nullptr;
}

uint8_t NativeLanguage()
{
    return boundNativeLanguage ? *boundNativeLanguage : ownNativeLanguage;
}

// Does not write to a bound field; while one is bound, this value waits until
// UnbindNativeLanguage.
void SetNativeLanguage(uint8_t index)
{
    ownNativeLanguage = index;
}

QString NativeLanguageName()
{
    const uint8_t index = NativeLanguage();
    // The index may come from a bound field, so it is checked; TranslateNative answers the empty
    // name with WorkLanguage.
    if (index >= kLanguageNames.size())
        return {};
    return QString::fromLatin1(kLanguageNames[index]);
}

QString Translate(int id)
{
    // Without a work language the result is empty; the "not found" marker is for a language or id
    // that has no text.
    if (WorkLanguage.isEmpty())
        return {};
    return Lookup(id, WorkLanguage).value_or(NotFound(id));
}

QString TranslateNative(int id)
{
    QString language = NativeLanguageName();
    if (language.isEmpty())
        language = WorkLanguage;
    return Lookup(id, language).value_or(NotFound(id));
}

// Qt gives 0 for an invalid date, which WeekdayName turns into an empty name.
int IsoDayOfWeek(const TDateTime& date)
{
    return date.ToQDate().dayOfWeek();
}

QString WeekdayName(int isoDay)
{
    // Text ids of the weekday names by ISO day (Monday 1 .. Sunday 7).
    static constexpr int kWeekdayTexts[8] = {0, 443, 444, 445, 446, 447, 448, 442};
    // Entry 0 only fills the place before Monday. Sunday has the lowest id, so day 7 gives text
    // 442 and day 1 gives 443.
    if (isoDay < 1 || isoDay > 7)
        return {};
    return Translate(kWeekdayTexts[isoDay]);
}

} // namespace oxlet
