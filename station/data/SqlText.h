#pragma once
// Reading the station's SQL texts: named parameters and the table a query reads.

#include <QString>
#include <QStringList>

namespace oxlet {

struct TParsedSql {
    QString positional;      // the text with every ":name" replaced by "?", comments dropped
    QStringList occurrences; // parameter names in the order of their places
    QStringList names;       // distinct names (first spelling), in order of first use
    QString error;           // not empty when the text cannot be used
};

// ":name" outside quotes ('…', "…", `…`) and comments starts a parameter; names are letters,
// digits and "_", starting with a letter or "_". ":=" and other colons stay as they are.
// A "?" outside quotes is refused: every value goes in by name.
TParsedSql ParseNamedParameters(const QString& sql);

// The first table after FROM ("gadgets", "zvb.gadgets", "`gadgets`"), empty when none.
QString FirstTableOf(const QString& sql);

} // namespace oxlet
