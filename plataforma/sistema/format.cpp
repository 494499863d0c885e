/*
 * Writes numbers and dates as Spanish text by format masks, and reads such text back. A number
 * mask is split into sections, each parsed into tokens; the value is turned into decimal digits,
 * rounded for the chosen section and poured into its tokens. A date mask becomes a list of parts
 * written one after another. Parsed masks are kept in per-thread tables for later calls, so
 * parsing must depend on the mask alone. The reading functions use no masks: a pattern checks the
 * shape, and text that fails it gives nullopt.
 */
#include "plataforma/sistema/format.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QVarLengthArray>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace sys {

namespace {

const QChar kDecimal = u',';
const QChar kThousands = u'.';

// ---------------------------------------------------------------- number masks

QStringList splitSections(const QString &mask) {
    // Quotes stay in the sections because parseSection reads them again; here they only keep a
    // quoted semicolon from splitting, so 0;"a;b" gives two sections. Even an empty mask gives one
    // section, which parseNumberMask relies on when it takes sections[0].
    QStringList sections;
    QString current;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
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

// Tokens keep the order of the mask, so literals can stand between digits: 00-00 writes 1234 as
// 12-34.
struct Token {
    enum Kind { Literal, IntDigit, FracDigit, Point, Exponent } kind;
    QString text;  // literal text; for Exponent the letter
    QChar symbol;  // '0' or '#' for digits; '+' or '-' for the exponent
    int expDigits = 1;
};

// The counts are gathered while parsing because render needs the whole layout before it writes the
// first digit. #,##0.0# gives intCount 4, firstIntZero 3, fracCount 2 and lastFracZero 0.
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

Spec parseSection(const QString &s) {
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
            // A quote left open takes the rest of the section as literal text.
            const int close = s.indexOf(c, i + 1);
            const int end = close < 0 ? int(s.size()) : close;
            literal(s.mid(i + 1, end - i - 1));
            i = end;
        } else if ((c == u'0' || c == u'#') && !spec.scientific) {
            if (point) {
                if (c == u'0') spec.lastFracZero = spec.fracCount;
                ++spec.fracCount;
                spec.tokens.push_back({Token::FracDigit, QString(), c, 1});
            } else {
                if (c == u'0' && spec.firstIntZero < 0) spec.firstIntZero = spec.intCount;
                ++spec.intCount;
                spec.tokens.push_back({Token::IntDigit, QString(), c, 1});
            }
        } else if (c == u'.' && !spec.scientific) {
            // The first point moves the placeholders after it to the decimal side; further points
            // are dropped.
            if (!point) {
                point = true;
                spec.tokens.push_back({Token::Point, QString(), QChar(), 1});
            }
        } else if (c == u',' && !spec.scientific) {
            // The comma leaves no token: wherever it stands before the exponent, it turns on
            // grouping for the whole integer part.
            spec.thousands = true;
        } else if ((c == u'E' || c == u'e') && !spec.scientific && i + 1 < s.size() &&
                   (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            // An E is an exponent only with a sign right after it; otherwise it is literal text.
            // The zeros behind the sign, up to four, set the least number of exponent digits, so
            // E+00 writes an exponent of 3 as E+03.
            spec.scientific = true;
            Token t{Token::Exponent, QString(c), s[i + 1], 0};
            i += 1;
            while (i + 1 < s.size() && s[i + 1] == u'0' && t.expDigits < 4) {
                ++t.expDigits;
                ++i;
            }
            if (t.expDigits == 0) t.expDigits = 1;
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
    // toDecimal stores at most 15 digits, and a carry in roundKeeping adds one to an already
    // shortened count, so the array has room to spare.
    char digits[20];
    int count = 0;
    // Zero or negative for values below 0.1 and up to 1: 0.5 is 5 with exp 0, and 0.05 is 5 with
    // exp -1.
    int exp = 0;
    bool empty() const { return count == 0; }
};

Decimal toDecimal(double v) {
    Decimal d;
    if (v == 0) return d;
    char buf[64];
    // d.dddddddddddddde+XX, as printf's "%.14e" writes it (and faster).
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf - 1, v, std::chars_format::scientific, 14);
    if (r.ec != std::errc()) return d;
    *r.ptr = '\0';
    const char *e = std::strchr(buf, 'e');
    if (!e) return d;
    d.digits[d.count++] = buf[0];
    for (const char *p = buf + 2; p < e; ++p) d.digits[d.count++] = *p;
    // The printed form has one digit before its point and Decimal has none, hence the + 1: 1234.5
    // prints as 1.23450000000000e+03 and becomes 12345 with exp 4.
    d.exp = std::atoi(e + 1) + 1;
    while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
    return d;
}

// Keeps the first `keep` digits, rounding half away from zero.
Decimal roundKeeping(Decimal d, int keep) {
    if (keep >= d.count) return d;
    // A negative keep means the value is below a tenth of the last place shown and cannot round up
    // to it: 0.06 without decimals has exp -1 and gives zero. With keep 0 the first digit still
    // decides, so 0.6 becomes 1.
    if (keep < 0) return Decimal{};
    const bool up = d.digits[keep] >= '5';
    d.count = keep;
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.digits[i] == '9') {
            d.digits[i] = '0';
            --i;
        }
        // No kept digit could take the carry, so a leading 1 goes in and the exponent grows: 9.99
        // kept to two digits turns from 99 into 100 with exp 2, trimmed to a single 1, which
        // stands for 10.
        if (i < 0) {
            std::memmove(d.digits + 1, d.digits, static_cast<size_t>(d.count));
            d.digits[0] = '1';
            ++d.count;
            ++d.exp;
        } else {
            ++d.digits[i];
        }
    }
    while (d.count > 0 && d.digits[d.count - 1] == '0') --d.count;
    if (d.count == 0) d.exp = 0;
    return d;
}

char digitAt(const Decimal &d, int index)  // index 0 is the first significant digit
{
    // Places outside the stored digits are zeros on both sides: 1200 is held as 12 with exp 4 and
    // needs two more at the end, while the first decimal of 0.05 is asked for at index -1.
    return index >= 0 && index < d.count ? d.digits[index] : '0';
}

Decimal roundFor(const Spec &spec, double absValue) {
    // Rounding works on the 15-digit decimal form, not on the binary value, so 2.675, which a
    // double holds slightly low, still gives 2,68 with two decimals.
    const Decimal d = toDecimal(absValue);
    if (d.empty()) return d;
    if (spec.scientific) return roundKeeping(d, std::max(1, spec.intCount + spec.fracCount));
    // exp digits stand before the point, so 1234.567 with two decimals keeps 4 + 2 digits and
    // becomes 1234.57.
    return roundKeeping(d, d.exp + spec.fracCount);
}

QString render(const Spec &spec, const Decimal &d, bool minus) {
    std::string intDigits;
    std::string fracDigits;
    int exponent = 0;
    if (spec.scientific) {
        if (!d.empty()) {
            // The leading digits fill the integer placeholders and the exponent makes up the
            // difference: 1234 under 0.00E+00 has exp 4 and one integer place, which gives
            // exponent 3 and 1,23E+03.
            exponent = d.exp - spec.intCount;
            for (int i = 0; i < spec.intCount; ++i) intDigits += digitAt(d, i);
        }
        for (int j = 0; j < spec.fracCount; ++j) fracDigits += d.empty() ? '0' : digitAt(d, spec.intCount + j);
    } else {
        // Below 1 exp is not positive, so intDigits stays empty and only the padding below can add
        // a zero before the comma.
        for (int i = 0; i < d.exp; ++i) intDigits += digitAt(d, i);
        for (int j = 0; j < spec.fracCount; ++j) fracDigits += digitAt(d, d.exp + j);
    }
    // The leftmost 0 forces the integer places from it down to the units: #,##0 needs one digit,
    // 0000 needs four and # none.
    const int minInt = spec.firstIntZero < 0 ? 0 : spec.intCount - spec.firstIntZero;
    if (int(intDigits.size()) < minInt) intDigits.insert(0, size_t(minInt) - intDigits.size(), '0');
    // Trailing zeros are dropped back to the last 0 of the mask: under 0.0## the value 2.5 has
    // decimals 500 and shows just the 5.
    const int minFrac = spec.lastFracZero + 1;
    int shownFrac = spec.fracCount;
    while (shownFrac > minFrac && fracDigits[size_t(shownFrac) - 1] == '0') --shownFrac;

    const bool group = spec.thousands && !spec.scientific;
    const int len = int(intDigits.size());
    QVarLengthArray<QChar, 64> out;  // written once into the QString at the end
    auto add = [&out](const QString &text) { out.append(text.constData(), text.size()); };
    bool signDone = !minus;
    // The minus waits for the first number position, so leading literals come before it: $ 0
    // writes -5 as $ -5.
    auto sign = [&]() {
        if (!signDone) {
            out.append(u'-');
            signDone = true;
        }
    };
    // Digit at position p (0 = units), with its thousands separator.
    auto emitDigit = [&](int p) {
        out.append(QLatin1Char(intDigits[size_t(len - 1 - p)]));
        // The separator follows the digits at p 3, 6 and so on, so it can neither open nor close
        // the number.
        if (group && p > 0 && p % 3 == 0) out.append(kThousands);
    };

    int intIndex = 0;
    int fracIndex = 0;
    for (const Token &t : spec.tokens) {
        switch (t.kind) {
            case Token::Literal:
                add(t.text);
                break;
            case Token::IntDigit: {
                // Places count from the right. For 1234567 under #,##0 the first placeholder has
                // pos 3 and writes 1.234. with its separators, and the other three write 567. A
                // number shorter than the mask writes nothing until pos falls below len.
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
                // Without integer placeholders the sign and the integer digits have to go out
                // here: .00 writes 12.5 as 12,50.
                if (spec.intCount == 0) {
                    sign();
                    for (int p = len - 1; p >= 0; --p) emitDigit(p);
                }
                // The comma goes away together with the decimals: 0.## writes 3 as 3.
                if (shownFrac > 0) out.append(kDecimal);
                break;
            case Token::FracDigit:
                if (fracIndex < shownFrac) out.append(QLatin1Char(fracDigits[size_t(fracIndex)]));
                ++fracIndex;
                break;
            case Token::Exponent: {
                add(t.text);
                // A minus is written under both E+ and E-, a plus only under E+.
                if (exponent < 0)
                    out.append(u'-');
                else if (t.symbol == u'+')
                    out.append(u'+');
                // The width is a minimum, so an exponent of 100 under E+00 is written whole.
                add(QStringLiteral("%1").arg(std::abs(exponent), t.expDigits, 10, QLatin1Char('0')));
                break;
            }
        }
    }
    return QString(out.constData(), out.size());
}

// Masks are few and values many: each mask is parsed once (per thread) and kept.
template <class Parsed>
const Parsed &parsedOnce(const QString &mask, Parsed (*parse)(const QString &)) {
    // Each thread and each Parsed type has its own table, so no lock is needed. The returned
    // reference points into the table and holds only until the next call for the same type on this
    // thread, which may clear or grow it.
    thread_local QHash<QString, Parsed> masks;
    const auto known = masks.constFind(mask);
    if (known != masks.constEnd()) return *known;
    // The cap bounds the memory when masks are built at run time; a mask that was dropped is just
    // parsed again.
    if (masks.size() >= 256) masks.clear();
    return *masks.insert(mask, parse(mask));
}

// A number mask's sections, parsed.
struct NumberMask {
    Spec positive, negative, zero;
    bool hasNegative = false;
    bool hasZero = false;
};

NumberMask parseNumberMask(const QString &mask) {
    const QStringList sections = splitSections(mask);
    NumberMask m;
    // An empty section counts as absent: under 0;;"nil" negatives use the first section with a
    // minus. Sections after the third are ignored.
    m.hasNegative = sections.size() > 1 && !sections[1].isEmpty();
    m.hasZero = sections.size() > 2 && !sections[2].isEmpty();
    m.positive = parseSection(sections[0]);
    if (m.hasNegative) m.negative = parseSection(sections[1]);
    if (m.hasZero) m.zero = parseSection(sections[2]);
    return m;
}

QString generalFormat(double value) {
    QString s = QString::number(value, 'g', 15);
    const qsizetype e = s.indexOf(u'e');
    QString exponent;
    if (e >= 0) {
        // Passing through an integer drops the plus and the leading zeros: 1e+20 ends as 1E20 and
        // 1.5e-07 as 1,5E-7.
        const int n = s.mid(e + 1).toInt();
        exponent = QStringLiteral("E") + QString::number(n);
        s.truncate(e);
    }
    s.replace(u'.', kDecimal);
    return s + exponent;
}

// ---------------------------------------------------------------- dates

const char *const kShortMonths[] = {"ene", "feb", "mar", "abr", "may", "jun", "jul", "ago", "sep", "oct", "nov", "dic"};
const char *const kLongMonths[] = {"enero", "febrero", "marzo",      "abril",   "mayo",      "junio",
                                   "julio", "agosto",  "septiembre", "octubre", "noviembre", "diciembre"};
// Monday first, as QDate::dayOfWeek counts.
const char *const kShortDays[] = {"lun", "mar", "mié", "jue", "vie", "sáb", "dom"};
// The accented names are UTF-8 bytes, so they must be read with fromUtf8.
const char *const kLongDays[] = {"lunes", "martes", "miércoles", "jueves", "viernes", "sábado", "domingo"};

QString two(int n) {
    // The two-character buffer fits only 0 to 99; other values are written as they are.
    if (n >= 0 && n < 100) {
        const QChar d[2] = {QChar(u'0' + n / 10), QChar(u'0' + n % 10)};
        return QString(d, 2);
    }
    return QString::number(n);
}

// c must be a small letter, since only the mask's side is lowered. The caller passes the lowered
// character at i itself, so the run is at least 1 and its scan moves forward.
int run(const QString &mask, int i, QChar c) {
    int n = 0;
    while (i + n < mask.size() && mask[i + n].toLower() == c) ++n;
    return n;
}

// A date mask as the parts it writes.
struct DatePart {
    enum Kind {
        Text,
        Day1,
        Day2,
        DayShort,
        DayLong,
        DayDate,
        DayWords,
        Month1,
        Month2,
        MonthShort,
        MonthLong,
        Year2,
        Year4,
        Hour1,
        Hour2,
        Minute1,
        Minute2,
        Second1,
        Second2,
        Msec1,
        Msec3,
        Time1,
        Time2,
        DateTimeC,
        AmPm,
        AP,
        AmPmDots
    } kind;
    QString text;
    bool lower = false;  // am/pm and a/p written in small letters
};

struct DateMask {
    std::vector<DatePart> parts;
    bool twelve = false;
};

DateMask parseDateMask(const QString &mask) {
    DateMask m;
    // Settled before the scan because the marker can follow the hour it affects: hh:nn am/pm
    // writes 15:05 as 03:05 pm.
    m.twelve = mask.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) ||
               mask.contains(QLatin1String("a/p"), Qt::CaseInsensitive) ||
               mask.contains(QLatin1String("ampm"), Qt::CaseInsensitive);
    auto text = [&m](const QString &t) {
        if (!m.parts.empty() && m.parts.back().kind == DatePart::Text)
            m.parts.back().text += t;
        else
            m.parts.push_back({DatePart::Text, t});
    };
    auto part = [&m](DatePart::Kind k, bool lower = false) { m.parts.push_back({k, QString(), lower}); };
    bool afterHour = false;  // an m right after an hour means minutes
    for (int i = 0; i < mask.size();) {
        const QChar c = mask[i];
        const QChar lc = c.toLower();
        if (c == u'"' || c == u'\'') {
            const int close = int(mask.indexOf(c, i + 1));
            const int end = close < 0 ? int(mask.size()) : close;
            text(mask.mid(i + 1, end - i - 1));
            i = end + 1;
            continue;
        }
        // The markers are tried before the single letters, or the m in am/pm would be taken for a
        // month or for minutes.
        if (mask.mid(i, 5).compare(QLatin1String("am/pm"), Qt::CaseInsensitive) == 0) {
            // The case of the marker's first letter decides for the whole of it.
            part(DatePart::AmPm, mask[i].isLower());
            i += 5;
            continue;
        }
        if (mask.mid(i, 3).compare(QLatin1String("a/p"), Qt::CaseInsensitive) == 0) {
            part(DatePart::AP, mask[i].isLower());
            i += 3;
            continue;
        }
        if (mask.mid(i, 4).compare(QLatin1String("ampm"), Qt::CaseInsensitive) == 0) {
            part(DatePart::AmPmDots);
            i += 4;
            continue;
        }
        const int n = run(mask, i, lc);
        if (lc == u'd') {
            static const DatePart::Kind days[] = {DatePart::Day1, DatePart::Day2, DatePart::DayShort, DatePart::DayLong,
                                                  DatePart::DayDate};
            // The table covers runs of one to five; the test keeps longer runs from reading past
            // its end.
            part(n <= 5 ? days[n - 1] : DatePart::DayWords);
            afterHour = false;
        } else if (lc == u'm') {
            // In dd/mm/yyyy hh:mm the first mm is the month and the second the minutes, as the
            // colon leaves afterHour set. Three or more letters give a month name even after an
            // hour.
            if (afterHour && n <= 2)
                part(n == 1 ? DatePart::Minute1 : DatePart::Minute2);
            else
                part(n == 1   ? DatePart::Month1
                     : n == 2 ? DatePart::Month2
                     : n == 3 ? DatePart::MonthShort
                              : DatePart::MonthLong);
            afterHour = false;
        } else if (lc == u'y') {
            part(n <= 2 ? DatePart::Year2 : DatePart::Year4);
            afterHour = false;
        } else if (lc == u'h') {
            part(n == 1 ? DatePart::Hour1 : DatePart::Hour2);
            afterHour = true;
        } else if (lc == u'n') {
            part(n == 1 ? DatePart::Minute1 : DatePart::Minute2);
            afterHour = false;
        } else if (lc == u's') {
            part(n == 1 ? DatePart::Second1 : DatePart::Second2);
            afterHour = false;
        } else if (lc == u'z') {
            part(n >= 3 ? DatePart::Msec3 : DatePart::Msec1);
            afterHour = false;
        } else if (lc == u't') {
            part(n == 1 ? DatePart::Time1 : DatePart::Time2);
            afterHour = false;
        } else if (lc == u'c' && n == 1) {
            // Only a lone c stands for date and time; a longer run is literal text.
            part(DatePart::DateTimeC);
            afterHour = false;
        } else {
            // Separators and other characters do not break "hour then minutes".
            text(QString(n, c));
        }
        i += n;
    }
    return m;
}

}  // namespace

QString formatFloat(const QString &mask, double value) {
    // toDecimal works on finite values only, so these leave first, whatever the mask.
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
    if (mask.isEmpty()) return generalFormat(value);

    const NumberMask &m = parsedOnce(mask, parseNumberMask);
    // Without a section of its own, zero goes through the positive one: 0.00 writes it as 0,00.
    const Spec &zero = m.hasZero ? m.zero : m.positive;
    if (value == 0) return render(zero, Decimal{}, false);

    const bool negative = value < 0;
    // A negative section brings its own sign, so 0.00;(0.00) writes -5 as (5,00). The minus is
    // added only when a negative value borrows the positive section.
    const Spec &spec = negative && m.hasNegative ? m.negative : m.positive;
    // A section of literals alone writes its text for any value. It must leave before the
    // rounding, which keeps no decimals here and would send 0.2 to the zero section.
    if (!spec.hasDigits()) return render(spec, Decimal{}, false);
    // -0.004 under 0.00 has exp -2, so keep is 0, the 4 does not round up and no digit remains.
    const Decimal d = roundFor(spec, std::fabs(value));
    if (d.empty()) {
        // Rounds to zero: no minus for it.
        return render(zero, Decimal{}, false);
    }
    return render(spec, d, negative && !m.hasNegative);
}

QString formatDate(const QDate &date) {
    if (!date.isValid()) return QString();
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    // The fixed buffer below has room for exactly four year digits; other years take this slower
    // path.
    if (y < 0 || y > 9999) return two(d) + u'/' + two(m) + u'/' + QStringLiteral("%1").arg(y, 4, 10, QLatin1Char('0'));
    const QChar s[10] = {QChar(u'0' + d / 10),   QChar(u'0' + d % 10),       u'/',
                         QChar(u'0' + m / 10),   QChar(u'0' + m % 10),       u'/',
                         QChar(u'0' + y / 1000), QChar(u'0' + y / 100 % 10), QChar(u'0' + y / 10 % 10),
                         QChar(u'0' + y % 10)};
    return QString(s, 10);
}

QString formatDateTime(const QDateTime &dateTime) {
    return formatDateTime(QStringLiteral("dd/mm/yyyy hh:nn:ss"), dateTime);
}

QString formatDateTime(const QString &mask, const QDateTime &dateTime) {
    // Validity also keeps the name lookups below in range, since months and weekdays then start at
    // 1.
    if (!dateTime.isValid()) return QString();
    // The reference stays good through the loop because nothing in it parses another date mask.
    const DateMask &m = parsedOnce(mask, parseDateMask);
    const QDate date = dateTime.date();
    const QTime time = dateTime.time();
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    QString out;
    auto add = [&out](const QString &piece) {
        if (out.isEmpty())
            out = piece;  // a mask of one part (most) copies nothing
        else
            out += piece;
    };
    for (const DatePart &p : m.parts) {
        switch (p.kind) {
            case DatePart::Text:
                add(p.text);
                break;
            case DatePart::Day1:
                add(QString::number(day));
                break;
            case DatePart::Day2:
                add(two(day));
                break;
            case DatePart::DayShort:
                add(QString::fromUtf8(kShortDays[date.dayOfWeek() - 1]));
                break;
            case DatePart::DayLong:
                add(QString::fromUtf8(kLongDays[date.dayOfWeek() - 1]));
                break;
            case DatePart::DayDate:
                add(formatDate(date));
                break;
            case DatePart::DayWords:
                add(QString::number(day) + QStringLiteral(" de ") + QString::fromUtf8(kLongMonths[month - 1]) +
                    QStringLiteral(" de ") + QString::number(year));
                break;
            case DatePart::Month1:
                add(QString::number(month));
                break;
            case DatePart::Month2:
                add(two(month));
                break;
            case DatePart::MonthShort:
                add(QString::fromUtf8(kShortMonths[month - 1]));
                break;
            case DatePart::MonthLong:
                add(QString::fromUtf8(kLongMonths[month - 1]));
                break;
            case DatePart::Year2:
                add(two(year % 100));
                break;
            case DatePart::Year4:
                add(QString::number(year));
                break;
            case DatePart::Hour1:
            case DatePart::Hour2: {
                int h = time.hour();
                // Midnight and noon both leave 0 and are written as 12, while 13 becomes 1.
                if (m.twelve) {
                    h %= 12;
                    if (h == 0) h = 12;
                }
                add(p.kind == DatePart::Hour1 ? QString::number(h) : two(h));
                break;
            }
            case DatePart::Minute1:
                add(QString::number(time.minute()));
                break;
            case DatePart::Minute2:
                add(two(time.minute()));
                break;
            case DatePart::Second1:
                add(QString::number(time.second()));
                break;
            case DatePart::Second2:
                add(two(time.second()));
                break;
            case DatePart::Msec1:
                add(QString::number(time.msec()));
                break;
            case DatePart::Msec3:
                add(QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0')));
                break;
            case DatePart::Time1:
                add(two(time.hour()) + u':' + two(time.minute()));
                break;
            case DatePart::Time2:
                add(two(time.hour()) + u':' + two(time.minute()) + u':' + two(time.second()));
                break;
            case DatePart::DateTimeC:
                add(formatDate(date));
                // Midnight exactly is treated as a date without a time, so no 00:00:00 is added.
                if (time != QTime(0, 0))
                    add(u' ' + two(time.hour()) + u':' + two(time.minute()) + u':' + two(time.second()));
                break;
            case DatePart::AmPm:
            case DatePart::AP: {
                const bool am = time.hour() < 12;
                const QString s = p.kind == DatePart::AmPm ? (am ? QStringLiteral("am") : QStringLiteral("pm"))
                                                           : (am ? QStringLiteral("a") : QStringLiteral("p"));
                add(p.lower ? s : s.toUpper());
                break;
            }
            case DatePart::AmPmDots:
                add(time.hour() < 12 ? QStringLiteral("a.m.") : QStringLiteral("p.m."));
                break;
        }
    }
    return out;
}

std::optional<double> parseSpanishNumber(const QString &text) {
    // Dots are accepted only as complete thousands groups: 1.234,5 reads as 1234.5, while 1.5 and
    // 12.34 are refused rather than misread.
    static const QRegularExpression re(QStringLiteral("^([+-]?)(\\d{1,3}(?:\\.\\d{3})+|\\d*)(?:,(\\d*))?$"));
    const QString t = text.trimmed();
    const auto m = re.match(t);
    if (!m.hasMatch()) return std::nullopt;
    QString intPart = m.captured(2);
    intPart.remove(u'.');
    const QString frac = m.captured(3);
    // The pattern also matches an empty text, a lone sign and a lone comma, which are turned away
    // here.
    if (intPart.isEmpty() && frac.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = (m.captured(1) + (intPart.isEmpty() ? QStringLiteral("0") : intPart) + u'.' +
                      (frac.isEmpty() ? QStringLiteral("0") : frac))
                         .toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

std::optional<QDate> parseSpanishDate(const QString &text) {
    // The back reference makes both separators the same: 5/3/24 passes and 5/3-24 does not. A
    // three-digit year is refused as well.
    static const QRegularExpression re(QStringLiteral("^(\\d{1,2})([/.-])(\\d{1,2})\\2(\\d{4}|\\d{2})$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    int year = m.captured(4).toInt();
    if (m.captured(4).size() == 2) {
        const int current = QDate::currentDate().year();
        // Two digits are placed between 49 years before the current year and 50 after it. If that
        // year is 2025, 75 stays at 2075, while 80 starts as 2080 and is moved to 1980.
        year += current / 100 * 100;
        if (year > current + 50)
            year -= 100;
        else if (year <= current - 50)
            year += 100;
    }
    // The pattern checks only the shape, so it is QDate that turns down 31/2/2024.
    const QDate d(year, m.captured(3).toInt(), m.captured(1).toInt());
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

std::optional<QDateTime> parseSpanishDateTime(const QString &text) {
    // The time is optional, but when present it needs hours and minutes; seconds may be left out
    // and count as 0. What stands before the first blank is judged by parseSpanishDate.
    static const QRegularExpression re(QStringLiteral("^(\\S+)(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    const auto date = parseSpanishDate(m.captured(1));
    if (!date) return std::nullopt;
    QTime time(0, 0);
    if (m.hasCaptured(2) && !m.captured(2).isEmpty()) {
        // The pattern lets 25:70 through. QTime refuses it, and the whole text is then rejected
        // instead of falling back to the midnight used when no time is given.
        time = QTime(m.captured(2).toInt(), m.captured(3).toInt(), m.captured(4).isEmpty() ? 0 : m.captured(4).toInt());
        if (!time.isValid()) return std::nullopt;
    }
    return QDateTime(*date, time);
}

}  // namespace sys
