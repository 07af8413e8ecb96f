#pragma once
// A small reader and writer of plain INI files (sections in brackets, key=value lines,
// ";" or "#" comments), matched without regard to case like the Windows profile API.
//
// Reading never changes the file. Writing replaces the file atomically (write a temporary file,
// then rename), keeping every other line as it was, so a crash mid-write leaves the old file.

#include <QString>
#include <QStringList>

#include <optional>

namespace oxlet {

class TIniFile {
public:
    // Loads the file; a missing or unreadable file gives an empty document.
    static TIniFile Load(const QString& path);
    static TIniFile FromText(const QString& text);

    // The value of key in section, trimmed, one pair of surrounding quotes removed;
    // nullopt when the section or key is absent.
    std::optional<QString> Value(const QString& section, const QString& key) const;
    bool HasSection(const QString& section) const;

    // Sets key in section, adding the section or key when absent. Line breaks in the value
    // are replaced by spaces (they would end the line and corrupt the file).
    void SetValue(const QString& section, const QString& key, const QString& value);

    QString Text() const;
    // Writes the document to path atomically; creates the folder when needed.
    bool Save(const QString& path, QString* error = nullptr) const;

private:
    QStringList lines_;
};

} // namespace oxlet
