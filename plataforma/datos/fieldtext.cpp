/*
 * Turns field values into text and typed text back into numbers, dates and times. Formatting is
 * left to the sys functions; the parsers report bad input through ok or a null or invalid value,
 * not by raising.
 */
#include "plataforma/datos/fieldtext.h"

#include "plataforma/sistema/format.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>

namespace db {

QString numberText(double value) { return sys::formatFloat(QString(), value); }

QString formatDateTime(const QString &mask, const QDateTime &value) { return sys::formatDateTime(mask, value); }

double parseNumber(const QString &text, bool *ok) {
    QString s = text.trimmed();
    s.remove(' ');
    bool good = false;
    double v = 0;
    if (!s.isEmpty()) {
        // "1.234,56" becomes "1234,56", then "1234.56". Without a comma "1.234.567" gives 1234567,
        // but "1.234" keeps its dot and gives 1.234.
        if (s.contains(',')) {
            s.remove('.');
            s.replace(',', '.');
        } else if (s.count('.') > 1) {
            s.remove('.');
        }
        v = s.toDouble(&good);
    }
    if (ok) *ok = good;
    return good ? v : 0.0;
}

QTime parseTime(const QString &text) {
    const QString s = text.trimmed();
    const QStringList p = s.split(':');
    if (p.size() < 2 || p.size() > 3) return QTime();
    bool ok1, ok2, ok3 = true;
    int h = p[0].toInt(&ok1), m = p[1].toInt(&ok2), sec = 0, ms = 0;
    if (p.size() == 3) {
        QString sp = p[2];
        int dot = sp.indexOf(QRegularExpression("[.,]"));
        if (dot >= 0) {
            // Padded on the right because these are decimals of a second: "5" means 500 ms, and
            // "1234" is cut to 123.
            ms = sp.mid(dot + 1).left(3).leftJustified(3, '0').toInt();
            sp = sp.left(dot);
        }
        sec = sp.toInt(&ok3);
    }
    if (!ok1 || !ok2 || !ok3) return QTime();
    return QTime(h, m, sec, ms);
}

QDateTime parseDateTime(const QString &text) {
    const QString s = text.trimmed();
    if (s.isEmpty()) return QDateTime();
    QString datePart = s, timePart;
    int sp = s.indexOf(QRegularExpression("[ T]"));
    if (sp > 0) {
        datePart = s.left(sp);
        timePart = s.mid(sp + 1).trimmed();
    }
    QDate d;
    if (datePart.contains('-')) {
        d = QDate::fromString(datePart, "yyyy-MM-dd");
    } else {
        const QStringList p = datePart.split(QRegularExpression("[/.]"));
        if (p.size() == 3) {
            bool a, b, c;
            int day = p[0].toInt(&a), mon = p[1].toInt(&b), yr = p[2].toInt(&c);
            if (a && b && c) {
                // Goes by the length of the text, not the value: "49" gives 2049 and "50" gives
                // 1950, while "0049" stays year 49.
                if (p[2].size() <= 2) yr += yr < 50 ? 2000 : 1900;
                d = QDate(yr, mon, day);
            }
        }
    }
    if (!d.isValid()) return QDateTime();
    QTime t(0, 0);
    if (!timePart.isEmpty()) {
        t = parseTime(timePart);
        // A bad time rejects the whole text rather than falling back to midnight.
        if (!t.isValid()) return QDateTime();
    }
    return QDateTime(d, t);
}

}  // namespace db
