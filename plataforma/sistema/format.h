// Numbers and dates the Spanish way, whatever the machine's locale.
//
// formatFloat follows the number mask language of the programs' display formats:
//   0        a digit, or 0 when the number has none there
//   #        a digit, or nothing
//   .        the decimal point (the first one; others are ignored)   -> shown as ','
//   ,        anywhere in the mask: group thousands                    -> shown as '.'
//   E+ E-    scientific notation (also e+ e-); E+ always shows the exponent's sign,
//            E- only a minus; up to four 0 after it give the exponent's least digits
//   '...' "..."  literal text
//   ;        separates the sections: positive;negative;zero. With two sections the
//            first serves zero too. A negative section shows no minus of its own (the
//            mask writes one if it wants one); an empty section falls back to the first.
// Any other character is copied. The value is rounded half away from zero at the
// mask's decimals, from its shortest decimal form of 15 significant digits (so 1.005
// with "0.00" gives "1,01"); a value that rounds to zero uses the zero section and
// never shows a minus. An empty mask gives the general form (up to 15 significant
// digits). formatFloat("#,##0.00", 1234.5) == "1.234,50".
//
// formatDateTime follows the date mask language: d dd ddd dddd, m mm mmm mmmm,
// yy yyyy, h hh, n nn (m after h is minutes too), s ss, z zzz, am/pm, ampm, a/p,
// '/' and ':' as separators, quoted literals. Day and month names are Spanish.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>

#include <optional>

namespace sys {

QString formatFloat(const QString &mask, double value);

// dd/mm/yyyy.
QString formatDate(const QDate &date);
// dd/mm/yyyy hh:nn:ss.
QString formatDateTime(const QDateTime &dateTime);
QString formatDateTime(const QString &mask, const QDateTime &dateTime);

// "1.234,56", "-1234,5", "+7", " 12 " -> the number. Dots group thousands (in threes);
// the comma is the decimal point. Anything else (an empty text included) -> nullopt.
std::optional<double> parseSpanishNumber(const QString &text);

// d/m/yyyy or d/m/yy ('/', '-' or '.' between); a two-digit year is taken within fifty
// years of the current one. Invalid dates -> nullopt.
std::optional<QDate> parseSpanishDate(const QString &text);
// A date as above, optionally followed by h:nn or h:nn:ss.
std::optional<QDateTime> parseSpanishDateTime(const QString &text);

}  // namespace sys
