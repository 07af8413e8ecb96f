/*
 * Reads and edits an INI file as a plain list of lines, which is the only state. Lookups scan the
 * lines afresh and SetValue changes or adds single lines, so comments, order and unknown lines
 * survive an edit. Changes stay in memory until Save writes the whole text.
 */
#include "data/IniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace oxlet {

namespace {

// Text after the bracket is ignored, so "[Main] x" still opens Main. Without a closing bracket the
// line is no section and the current one goes on.
bool IsSectionLine(const QString& trimmed, QString* name = nullptr)
{
    if (!trimmed.startsWith(QLatin1Char('[')))
        return false;
    const int close = trimmed.indexOf(QLatin1Char(']'));
    if (close < 0)
        return false;
    if (name)
        *name = trimmed.mid(1, close - 1).trimmed();
    return true;
}

// Takes a comment only at the start of a line; in "port=1 ; x" the value is "1 ; x".
bool IsComment(const QString& trimmed)
{
    return trimmed.startsWith(QLatin1Char(';')) || trimmed.startsWith(QLatin1Char('#'));
}

// Splits "key=value"; false for lines without "=" or with an empty key.
bool SplitKeyLine(const QString& line, QString& key, QString& value)
{
    // The first "=" splits the line, so a value may contain more of them: "opt=a=b" gives opt and
    // "a=b".
    const int eq = line.indexOf(QLatin1Char('='));
    if (eq <= 0)
        return false;
    key = line.left(eq).trimmed();
    value = line.mid(eq + 1).trimmed();
    return !key.isEmpty();
}

// Strips one matching pair of quotes, which is how a value keeps outer spaces despite the
// trimming. The size check stops a lone quote from counting as both ends.
QString Unquote(const QString& value)
{
    if (value.size() >= 2) {
        const QChar first = value.front();
        if ((first == QLatin1Char('"') || first == QLatin1Char('\'')) && value.back() == first)
            return value.mid(1, value.size() - 2);
    }
    return value;
}

} // namespace

// An unreadable file and an empty path give an empty object, the same as an empty file.
TIniFile TIniFile::Load(const QString& path)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    return FromText(QString::fromUtf8(bytes));
}

TIniFile TIniFile::FromText(const QString& text)
{
    TIniFile ini;
    QString body = text;
    // A byte-order mark left in place would keep the first line from starting with "[" and hide
    // its section.
    if (body.startsWith(QChar(0xFEFF)))
        body.remove(0, 1);
    ini.lines_ = body.split(QLatin1Char('\n'));
    for (QString& line : ini.lines_)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    // A final newline leaves one empty entry after the split. Text ends each line with a newline,
    // so keeping the entry would add a blank line at every load and save.
    if (!ini.lines_.isEmpty() && ini.lines_.back().isEmpty())
        ini.lines_.removeLast();
    return ini;
}

// The first match wins, and a section that appears again further down is searched too. Keys above
// the first section line are never found.
std::optional<QString> TIniFile::Value(const QString& section, const QString& key) const
{
    bool inSection = false;
    for (const QString& line : lines_) {
        const QString trimmed = line.trimmed();
        QString name;
        if (IsSectionLine(trimmed, &name)) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        if (!inSection || IsComment(trimmed))
            continue;
        QString k, v;
        if (SplitKeyLine(trimmed, k, v) && k.compare(key, Qt::CaseInsensitive) == 0)
            return Unquote(v);
    }
    return std::nullopt;
}

bool TIniFile::HasSection(const QString& section) const
{
    for (const QString& line : lines_) {
        QString name;
        if (IsSectionLine(line.trimmed(), &name) && name.compare(section, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void TIniFile::SetValue(const QString& section, const QString& key, const QString& value)
{
    QString clean = value;
    // A line break inside the value would start a new line that could read back as another key or
    // section.
    clean.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString newLine = key + QLatin1Char('=') + clean;

    int sectionLine = -1;
    int lastInSection = -1; // last non-empty line of the section, where a new key goes
    bool inSection = false;
    for (int i = 0; i < lines_.size(); ++i) {
        const QString trimmed = lines_[i].trimmed();
        QString name;
        if (IsSectionLine(trimmed, &name)) {
            if (inSection)
                break; // keys of a repeated section further down are not ours to touch
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            if (inSection) {
                sectionLine = i;
                lastInSection = i;
            }
            continue;
        }
        if (!inSection)
            continue;
        // Blank lines do not count, so with "[A]", "x=1", "", "[B]" a new key of A goes below x=1,
        // before the separating blank line.
        if (!trimmed.isEmpty())
            lastInSection = i;
        QString k, v;
        if (!IsComment(trimmed) && SplitKeyLine(trimmed, k, v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            // The whole line is replaced, so old indentation, quotes and the key's former spelling
            // go with it.
            lines_[i] = newLine;
            return;
        }
    }
    if (sectionLine < 0) {
        if (!lines_.isEmpty() && !lines_.back().trimmed().isEmpty())
            lines_.append(QString());
        lines_.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines_.append(newLine);
        return;
    }
    lines_.insert(lastInSection + 1, newLine);
}

QString TIniFile::Text() const
{
    QString text;
    for (const QString& line : lines_) {
        text += line;
        text += QLatin1Char('\n');
    }
    return text;
}

bool TIniFile::Save(const QString& path, QString* error) const
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        if (error)
            *error = QStringLiteral("cannot create folder %1").arg(folder);
        return false;
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // save leaves the old file intact. Write errors also surface in commit.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    file.write(Text().toUtf8());
    if (!file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace oxlet
