#pragma once
// Small formatting routines shared by the screens and the calculated fields.

#include <QLocale>
#include <QString>

#include <cstdint>

namespace oxlet {

// Every "," and "." replaced by the decimal separator of the locale (by default the current
// one, QLocale()), so a typed number reads with the locale's number conversion. The length
// never changes and no other character is touched.
QString NormalizeDecimalSeparator(const QString& text);
QString NormalizeDecimalSeparator(const QString& text, const QLocale& locale);
QString NormalizeDecimalSeparator(const QString& text, QChar decimalSeparator);

// Seconds as "HH:MM": hours truncated, at least two digits (100 and more keep all); minutes of
// the rest rounded half to even and capped at 59. 59 s -> "00:01", 3599 s -> "00:59".
QString FormatSecondsHHMM(int32_t seconds);

// Tenths as text with one decimal and a point whatever the locale, right-aligned to at least
// 5 characters: 123 -> " 12.3", 5 -> "  0.5", 123456 -> "12345.6".
QString FormatTenths(int32_t tenths);

} // namespace oxlet
