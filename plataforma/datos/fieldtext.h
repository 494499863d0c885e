// Number and date texts of fields: Spanish separators ("1.234,56") and
// day/month/year dates, whatever the machine's locale.
#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

namespace db {

// The general form of a number (sys::formatFloat, in plataforma/sistema, has the
// display masks of the programs: Spanish separators, day and month names).
QString numberText(double value);
// Mask "c": dd/mm/yyyy, followed by hh:nn:ss when the time is not midnight.
QString formatDateTime(const QString &mask, const QDateTime &value);

// Reads a number typed the Spanish way. With a ',' the dots are thousands marks;
// without one, several dots are thousands marks and a single dot is the decimal
// mark. Blanks around are ignored. ok=false on anything else.
double parseNumber(const QString &text, bool *ok);

// Reads "dd/mm/yyyy", "dd/mm/yy" (years below 50 are 20xx), optionally followed by
// "hh:nn[:ss]", or the ISO form "yyyy-mm-dd[ hh:nn[:ss]]". Invalid: a null value.
QDateTime parseDateTime(const QString &text);
QTime parseTime(const QString &text);

}  // namespace db
