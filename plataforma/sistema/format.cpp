#include "plataforma/sistema/format.h"

#include <QRegularExpression>
#include <QStringList>

#include <cmath>
#include <cstdio>
#include <vector>

namespace sys {

namespace {

const QChar kDecimal = u',';
const QChar kThousands = u'.';

// ---------------------------------------------------------------- number masks

QStringList splitSections(const QString &mask)
{
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';') {
            sections << current;
            current.clear();
            continue;
        }
        current += c;
    }
    sections << current;
    return sections;
}

struct Token {
    enum Kind { Literal, IntDigit, FracDigit, Point, Exponent } kind;
    QString text;      // literal text; for Exponent the letter
    QChar symbol;      // '0' or '#' for digits; '+' or '-' for the exponent
    int expDigits = 1;
};

struct Spec {
    std::vector<Token> tokens;
    int intCount = 0;
    int firstIntZero = -1;  // index among the integer placeholders
    int fracCount = 0;
    int lastFracZero = -1;  // index among the decimal placeholders
    bool thousands = false;
    bool scientific = false;
    bool hasDigits() const { return intCount + fracCount > 0; }
};

Spec parseSection(const QString &s)
{
    Spec spec;
    bool point = false;
    auto literal = [&spec](const QString &text) {
        if (!spec.tokens.empty() && spec.tokens.back().kind == Token::Literal)
            spec.tokens.back().text += text;
        else
            spec.tokens.push_back({Token::Literal, text, QChar(), 1});
    };
    for (int i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == u'"' || c == u'\'') {
            const int close = s.indexOf(c, i + 1);
            const int end = close < 0 ? int(s.size()) : close;
            literal(s.mid(i + 1, end - i - 1));
            i = end;
        } else if ((c == u'0' || c == u'#') && !spec.scientific) {
            if (point) {
                if (c == u'0')
                    spec.lastFracZero = spec.fracCount;
                ++spec.fracCount;
                spec.tokens.push_back({Token::FracDigit, QString(), c, 1});
            } else {
                if (c == u'0' && spec.firstIntZero < 0)
                    spec.firstIntZero = spec.intCount;
                ++spec.intCount;
                spec.tokens.push_back({Token::IntDigit, QString(), c, 1});
            }
        } else if (c == u'.' && !spec.scientific) {
            if (!point) {
                point = true;
                spec.tokens.push_back({Token::Point, QString(), QChar(), 1});
            }
        } else if (c == u',' && !spec.scientific) {
            spec.thousands = true;
        } else if ((c == u'E' || c == u'e') && !spec.scientific && i + 1 < s.size()
                   && (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            spec.scientific = true;
            Token t{Token::Exponent, QString(c), s[i + 1], 0};
            i += 1;
            while (i + 1 < s.size() && s[i + 1] == u'0' && t.expDigits < 4) {
                ++t.expDigits;
                ++i;
            }
            if (t.expDigits == 0)
                t.expDigits = 1;
            spec.tokens.push_back(t);
        } else {
            literal(QString(c));
        }
    }
    return spec;
}

// A non-negative finite value as 0.d1d2d3... x 10^exp, at most 15 significant digits,
// without trailing zeros. Zero has no digits.
struct Decimal {
    QString digits;
    int exp = 0;
};

Decimal toDecimal(double v)
{
    Decimal d;
    if (v == 0)
        return d;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", v);
    const QString text = QString::fromLatin1(buf);  // d.dddddddddddddde+XX
    const int e = int(text.indexOf(u'e'));
    d.digits = text.left(1) + text.mid(2, e - 2);
    d.exp = text.mid(e + 1).toInt() + 1;
    while (d.digits.endsWith(u'0'))
        d.digits.chop(1);
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero.
Decimal roundKeeping(Decimal d, int keep)
{
    if (keep >= d.digits.size())
        return d;
    if (keep < 0)
        return Decimal{};
    const bool up = d.digits[keep] >= u'5';
    d.digits.truncate(keep);
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == u'9') {
            d.digits[i] = u'0';
            --i;
        }
        if (i < 0) {
            d.digits.prepend(u'1');
            ++d.exp;
        } else {
            d.digits[i] = QChar(d.digits[i].unicode() + 1);
        }
    }
    while (d.digits.endsWith(u'0'))
        d.digits.chop(1);
    if (d.digits.isEmpty())
        d.exp = 0;
    return d;
}

QChar digitAt(const Decimal &d, int index)  // index 0 is the first significant digit
{
    return index >= 0 && index < d.digits.size() ? d.digits[index] : QChar(u'0');
}

Decimal roundFor(const Spec &spec, double absValue)
{
    const Decimal d = toDecimal(absValue);
    if (d.digits.isEmpty())
        return d;
    if (spec.scientific)
        return roundKeeping(d, std::max(1, spec.intCount + spec.fracCount));
    return roundKeeping(d, d.exp + spec.fracCount);
}

QString render(const Spec &spec, const Decimal &d, bool minus)
{
    QString intDigits;
    QString fracDigits;
    int exponent = 0;
    if (spec.scientific) {
        if (!d.digits.isEmpty())
            exponent = d.exp - spec.intCount;
        for (int i = 0; i < spec.intCount; ++i)
            intDigits += d.digits.isEmpty() ? QChar(u'0') : digitAt(d, i);
        for (int j = 0; j < spec.fracCount; ++j)
            fracDigits += d.digits.isEmpty() ? QChar(u'0') : digitAt(d, spec.intCount + j);
        if (d.digits.isEmpty())
            intDigits.clear();
    } else {
        for (int i = 0; i < d.exp; ++i)
            intDigits += digitAt(d, i);
        for (int j = 0; j < spec.fracCount; ++j)
            fracDigits += digitAt(d, d.exp + j);
    }
    const int minInt = spec.firstIntZero < 0 ? 0 : spec.intCount - spec.firstIntZero;
    while (intDigits.size() < minInt)
        intDigits.prepend(u'0');
    const int minFrac = spec.lastFracZero + 1;
    int shownFrac = spec.fracCount;
    while (shownFrac > minFrac && fracDigits[shownFrac - 1] == u'0')
        --shownFrac;

    const bool group = spec.thousands && !spec.scientific;
    const int len = int(intDigits.size());
    QString out;
    bool signDone = !minus;
    auto sign = [&]() {
        if (!signDone) {
            out += u'-';
            signDone = true;
        }
    };
    // Digit at position p (0 = units), with its thousands separator.
    auto emitDigit = [&](int p) {
        out += intDigits[len - 1 - p];
        if (group && p > 0 && p % 3 == 0)
            out += kThousands;
    };

    int intIndex = 0;
    int fracIndex = 0;
    for (const Token &t : spec.tokens) {
        switch (t.kind) {
        case Token::Literal:
            out += t.text;
            break;
        case Token::IntDigit: {
            const int pos = spec.intCount - 1 - intIndex;
            if (intIndex == 0) {
                sign();
                for (int p = len - 1; p >= pos; --p)
                    emitDigit(p);  // the digits the mask has no room for come first
            } else if (pos < len) {
                emitDigit(pos);
            }
            ++intIndex;
            break;
        }
        case Token::Point:
            if (spec.intCount == 0) {
                sign();
                for (int p = len - 1; p >= 0; --p)
                    emitDigit(p);
            }
            if (shownFrac > 0)
                out += kDecimal;
            break;
        case Token::FracDigit:
            if (fracIndex < shownFrac)
                out += fracDigits[fracIndex];
            ++fracIndex;
            break;
        case Token::Exponent: {
            out += t.text;
            if (exponent < 0)
                out += u'-';
            else if (t.symbol == u'+')
                out += u'+';
            out += QStringLiteral("%1").arg(std::abs(exponent), t.expDigits, 10, QLatin1Char('0'));
            break;
        }
        }
    }
    return out;
}

QString generalFormat(double value)
{
    QString s = QString::number(value, 'g', 15);
    const qsizetype e = s.indexOf(u'e');
    QString exponent;
    if (e >= 0) {
        const int n = s.mid(e + 1).toInt();
        exponent = QStringLiteral("E") + QString::number(n);
        s.truncate(e);
    }
    s.replace(u'.', kDecimal);
    return s + exponent;
}

// ---------------------------------------------------------------- dates

const char *const kShortMonths[] = {"ene", "feb", "mar", "abr", "may", "jun",
                                    "jul", "ago", "sep", "oct", "nov", "dic"};
const char *const kLongMonths[] = {"enero", "febrero", "marzo",   "abril",     "mayo",    "junio",
                                   "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
// Monday first, as QDate::dayOfWeek counts.
const char *const kShortDays[] = {"lun", "mar", "mié", "jue", "vie", "sáb", "dom"};
const char *const kLongDays[] = {"lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"};

QString two(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

int run(const QString &mask, int i, QChar c)
{
    int n = 0;
    while (i + n < mask.size() && mask[i + n].toLower() == c)
        ++n;
    return n;
}

}  // namespace

QString formatFloat(const QString &mask, double value)
{
    if (std::isnan(value))
        return QStringLiteral("NAN");
    if (std::isinf(value))
        return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (mask.isEmpty())
        return generalFormat(value);

    const QStringList sections = splitSections(mask);
    const bool hasNegative = sections.size() > 1 && !sections[1].isEmpty();
    const bool hasZero = sections.size() > 2 && !sections[2].isEmpty();
    const Spec positive = parseSection(sections[0]);

    if (value == 0)
        return render(hasZero ? parseSection(sections[2]) : positive, Decimal{}, false);

    const bool negative = value < 0;
    const Spec spec = negative && hasNegative ? parseSection(sections[1]) : positive;
    if (!spec.hasDigits())
        return render(spec, Decimal{}, false);
    const Decimal d = roundFor(spec, std::fabs(value));
    if (d.digits.isEmpty()) {
        // Rounds to zero: no minus for it.
        return render(hasZero ? parseSection(sections[2]) : positive, Decimal{}, false);
    }
    return render(spec, d, negative && !hasNegative);
}

QString formatDate(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return two(date.day()) + u'/' + two(date.month()) + u'/'
           + QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
}

QString formatDateTime(const QDateTime &dateTime)
{
    return formatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), dateTime);
}

QString formatDateTime(const QString &mask, const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return QString();
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    const bool twelve = mask.contains(QLatin1String("am/pm"), Qt::CaseInsensitive)
                        || mask.contains(QLatin1String("a/p"), Qt::CaseInsensitive)
                        || mask.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
    QString out;
    bool afterHour = false;  // an m right after an hour means minutes
    for (int i = 0; i < mask.size();) {
        const QChar c = mask[i];
        const QChar lc = c.toLower();
        if (c == u'"' || c == u'\'') {
            const int close = int(mask.indexOf(c, i + 1));
            const int end = close < 0 ? int(mask.size()) : close;
            out += mask.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        if (mask.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            const bool lower = mask[i].isLower();
            const QString s = time.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            out += lower ? s : s.toUpper();
            i += 5;
            continue;
        }
        if (mask.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            const bool lower = mask[i].isLower();
            const QString s = time.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
            out += lower ? s : s.toUpper();
            i += 3;
            continue;
        }
        if (mask.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            out += time.hour() < 12 ? QStringLiteral("a.m.") : QStringLiteral("p.m.");
            i += 4;
            continue;
        }
        const int n = run(mask, i, lc);
        if (lc == u'd') {
            if (n == 1)
                out += QString::number(date.day());
            else if (n == 2)
                out += two(date.day());
            else if (n == 3)
                out += QString::fromUtf8(kShortDays[date.dayOfWeek() - 1]);
            else if (n == 4)
                out += QString::fromUtf8(kLongDays[date.dayOfWeek() - 1]);
            else if (n == 5)
                out += formatDate(date);
            else
                out += QString::number(date.day()) + QStringLiteral(" de ")
                       + QString::fromUtf8(kLongMonths[date.month() - 1]) + QStringLiteral(" de ")
                       + QString::number(date.year());
            afterHour = false;
        } else if (lc == u'm') {
            if (afterHour && n <= 2) {
                out += n == 1 ? QString::number(time.minute()) : two(time.minute());
            } else if (n == 1) {
                out += QString::number(date.month());
            } else if (n == 2) {
                out += two(date.month());
            } else if (n == 3) {
                out += QString::fromUtf8(kShortMonths[date.month() - 1]);
            } else {
                out += QString::fromUtf8(kLongMonths[date.month() - 1]);
            }
            afterHour = false;
        } else if (lc == u'y') {
            out += n <= 2 ? two(date.year() % 100) : QString::number(date.year());
            afterHour = false;
        } else if (lc == u'h') {
            int h = time.hour();
            if (twelve) {
                h %= 12;
                if (h == 0)
                    h = 12;
            }
            out += n == 1 ? QString::number(h) : two(h);
            afterHour = true;
        } else if (lc == u'n') {
            out += n == 1 ? QString::number(time.minute()) : two(time.minute());
            afterHour = false;
        } else if (lc == u's') {
            out += n == 1 ? QString::number(time.second()) : two(time.second());
            afterHour = false;
        } else if (lc == u'z') {
            out += n >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                          : QString::number(time.msec());
            afterHour = false;
        } else if (lc == u't') {
            out += n == 1 ? two(time.hour()) + u':' + two(time.minute())
                          : two(time.hour()) + u':' + two(time.minute()) + u':' + two(time.second());
            afterHour = false;
        } else if (lc == u'c' && n == 1) {
            out += formatDate(date);
            if (time != QTime(0, 0))
                out += u' ' + two(time.hour()) + u':' + two(time.minute()) + u':' + two(time.second());
            afterHour = false;
        } else {
            // Separators and other characters do not break "hour then minutes".
            out += QString(n, c);
        }
        i += n;
    }
    return out;
}

std::optional<double> parseSpanishNumber(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^([+-]?)(\\d{1,3}(?:\\.\\d{3})+|\\d*)(?:,(\\d*))?$"));
    const QString t = text.trimmed();
    const auto m = re.match(t);
    if (!m.hasMatch())
        return std::nullopt;
    QString intPart = m.captured(2);
    intPart.remove(u'.');
    const QString frac = m.captured(3);
    if (intPart.isEmpty() && frac.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = (m.captured(1) + (intPart.isEmpty() ? QStringLiteral("0") : intPart) + u'.'
                      + (frac.isEmpty() ? QStringLiteral("0") : frac))
                         .toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::optional<QDate> parseSpanishDate(const QString &text)
{
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{4}|\\d{2})$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(4).toInt();
    if (m.captured(4).size() == 2) {
        const int current = QDate::currentDate().year();
        year += current / 100 * 100;
        if (year > current + 50)
            year -= 100;
        else if (year <= current - 50)
            year += 100;
    }
    const QDate d(year, m.captured(3).toInt(), m.captured(1).toInt());
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

std::optional<QDateTime> parseSpanishDateTime(const QString &text)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\S+)(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    const auto date = parseSpanishDate(m.captured(1));
    if (!date)
        return std::nullopt;
    QTime time(0, 0);
    if (m.hasCaptured(2) && !m.captured(2).isEmpty()) {
        time = QTime(m.captured(2).toInt(), m.captured(3).toInt(),
                     m.captured(4).isEmpty() ? 0 : m.captured(4).toInt());
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(*date, time);
}

}  // namespace sys
