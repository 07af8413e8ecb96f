#pragma once
// Translated texts that carry one argument hold "%s" where it goes ("Welcome, %s!").

#include <QString>

namespace oxlet {

// The format with its first "%s" replaced by the argument and every "%%" by "%". A format
// without "%s" comes back unchanged (and the argument is dropped).
QString FormatText(const QString& format, const QString& argument);

} // namespace oxlet
