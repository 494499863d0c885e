// Text, HTML, RTF and spreadsheet exports of a prepared document, and the
// table of export formats.
#include "plataforma/informes/output.h"
#include "plataforma/informes/richtext.h"
#include "plataforma/informes/textmetrics.h"
#include "plataforma/sistema/savefile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QDate>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>

namespace rpt {

namespace {

QString mm(double v) { return QString::number(v, 'f', 2) + QStringLiteral("mm"); }

QString cssColor(QRgb c) { return QColor::fromRgba(c).name(QColor::HexRgb); }

QByteArray rtfText(const QString &s) {
    QByteArray out;
    for (QChar c : s) {
        const ushort u = c.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 128) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
        }
    }
    return out;
}

// The text items of the whole document as rows and columns: a row per line of
// a page, a column per distinct left edge of the boxes (1 mm apart).
struct Grid {
    QList<double> columns;
    struct Cell {
        int row, col;
        QString text;
    };
    QList<Cell> cells;
    int rows = 0;
};

// The lines of one page: each a vertical position and its text items, left to right.
struct PageLine {
    double y;
    std::vector<const Item *> items;
};

std::vector<PageLine> linesOf(const DocPage &p) {
    std::vector<const Item *> texts;
    for (const Item &it : p.items)
        if (it.kind == ItemKind::Text && !it.text.isEmpty()) texts.push_back(&it);
    std::stable_sort(texts.begin(), texts.end(), [](const Item *a, const Item *b) {
        if (std::fabs(a->origin.y() - b->origin.y()) > 0.5) return a->origin.y() < b->origin.y();
        return a->origin.x() < b->origin.x();
    });
    std::vector<PageLine> lines;
    for (const Item *t : texts) {
        if (lines.empty() || std::fabs(t->origin.y() - lines.back().y) > 0.5) lines.push_back({t->origin.y(), {}});
        lines.back().items.push_back(t);
    }
    return lines;
}

// A line by its place on the page and its texts.
QString lineKey(const PageLine &l) {
    QString k = QString::number(std::llround(l.y * 2));
    for (const Item *t : l.items)
        k += QLatin1Char('\x1f') + QString::number(std::llround(t->rect.left())) + QLatin1Char('=') + t->text;
    return k;
}

// A text of a line where the page has it: its left and right ends (mm), and
// which of them it keeps when written in other measures (a right-aligned
// amount keeps its right end, a centred title its middle).
struct Placed {
    const Item *item;
    double left, right;
    enum Anchor { Left, Right, Centre } anchor;
};

class Placer {
public:
    explicit Placer(const Document &doc) : doc_(doc), metrics_(doc.fonts.size()) {}

    std::vector<Placed> place(const PageLine &l) {
        std::vector<Placed> out;
        for (const Item *t : l.items) {
            const double w = width(*t);
            Placed p{t, t->origin.x(), t->origin.x() + w, Placed::Left};
            const QRectF &box = t->rect;
            constexpr double tolerance = 0.3;
            if (p.left > box.left() + tolerance) {
                if (std::fabs(p.right - box.right()) < tolerance)
                    p.anchor = Placed::Right;
                else if (std::fabs((p.left + p.right) / 2 - box.center().x()) < tolerance)
                    p.anchor = Placed::Centre;
            }
            out.push_back(p);
        }
        return out;
    }

private:
    double width(const Item &t) {
        if (t.font < 0 || t.font >= static_cast<int>(doc_.fonts.size())) return t.text.size() * 1.8;
        auto &m = metrics_[static_cast<size_t>(t.font)];
        if (!m) m = std::make_unique<TextMetrics>(doc_.fonts[static_cast<size_t>(t.font)]);
        return m->width(t.text);
    }

    const Document &doc_;
    std::vector<std::unique_ptr<TextMetrics>> metrics_;
};

// The leftmost start of the document's texts, in mm: the first column.
double firstColumn(const Document &doc) {
    double x = 1e9;
    for (const DocPage &p : doc.pages)
        for (const Item &it : p.items)
            if (it.kind == ItemKind::Text && !it.text.isEmpty()) x = std::min(x, it.origin.x());
    return x < 1e9 ? x : 0;
}

// A line of text in columns of characters of that width (mm): each text where
// its anchor is, one blank at least after the text before it.
QString textLine(const std::vector<Placed> &line, double first, double charWidth) {
    QString out;
    for (const Placed &p : line) {
        const int length = static_cast<int>(p.item->text.size());
        auto column = [&](double mm) { return static_cast<int>(std::lround((mm - first) / charWidth)); };
        int at = p.anchor == Placed::Right    ? column(p.right) - length
                 : p.anchor == Placed::Centre ? column((p.left + p.right) / 2) - length / 2
                                              : column(p.left);
        at = std::max({at, 0, out.isEmpty() ? 0 : static_cast<int>(out.size()) + 1});
        out += QString(at - out.size(), QLatin1Char(' '));
        out += p.item->text;
    }
    return out;
}

// Where a line of a page lies: in its headers, among its bands, or in its footer.
enum class Region { Header, Body, Footer };

Region regionOf(const DocPage &p, const PageLine &l) {
    if (p.bodyTop < 0 || p.bodyBottom < 0) return Region::Body;
    const double top = l.items.front()->rect.top();
    if (top < p.bodyTop - 0.01) return Region::Header;
    if (top >= p.bodyBottom - 0.01) return Region::Footer;
    return Region::Body;
}

// The column of each text: texts that keep the same edge of the page (an
// amount and its total their right one, a name and its heading their left
// one) go in one column, that of the box most texts stand in.
class Columns {
public:
    explicit Columns(const Document &doc) {
        for (const DocPage &p : doc.pages)
            for (const Item &it : p.items)
                if (it.kind == ItemKind::Text && !it.text.isEmpty() && !it.furniture)
                    ++uses_[{halfMm(it.rect.left()), halfMm(it.rect.right())}];
    }

    // The column's key: the left edge of the box it is, in half millimetres.
    qint64 of(const Placed &p) {
        const bool right = p.anchor == Placed::Right;
        const QPair<qint64, qint64> own{halfMm(p.item->rect.left()), halfMm(p.item->rect.right())};
        const auto known = chosen_.constFind({own, right});
        if (known != chosen_.constEnd()) return known.value();
        const qint64 edge = right ? own.second : own.first;
        qint64 best = own.first, near = 0;
        int most = -1;
        for (auto it = uses_.constBegin(); it != uses_.constEnd(); ++it) {
            // A millimetre and a half apart at most: boxes a column's margin narrower.
            const qint64 apart = std::abs((right ? it.key().second : it.key().first) - edge);
            if (apart > 3 || it.value() < most || (it.value() == most && apart >= near)) continue;
            most = it.value();
            near = apart;
            best = it.key().first;
        }
        chosen_.insert({own, right}, best);
        return best;
    }

private:
    static qint64 halfMm(double mm) { return std::llround(mm * 2); }

    QHash<QPair<qint64, qint64>, int> uses_;
    QHash<QPair<QPair<qint64, qint64>, bool>, qint64> chosen_;
};

Grid gridOf(const Document &doc) {
    Grid g;
    std::vector<std::vector<PageLine>> pages;
    for (const DocPage &p : doc.pages) pages.push_back(linesOf(p));
    // Pages the engine made say where their headers and footer are: the
    // headers are written once, where the first page has them, and the footer
    // ("Usuario: ...", "Página 1 de 9") not at all, nor a page's number: a
    // book of one sheet has no pages. Of other pages, a line that every page
    // repeats at the same place is written once.
    QSet<QString> repeated;
    if (pages.size() >= 2) {
        for (const PageLine &l : pages.front()) repeated.insert(lineKey(l));
        for (size_t i = 1; i < pages.size(); ++i) {
            QSet<QString> here;
            for (const PageLine &l : pages[i]) here.insert(lineKey(l));
            repeated.intersect(here);
        }
    }
    Placer placer(doc);
    Columns columns(doc);
    struct Pending {
        int row;
        qint64 column;
        QString text;
    };
    std::vector<Pending> cells;
    QSet<qint64> used;
    auto put = [&](const PageLine &l) {
        const size_t first = cells.size();
        for (const Placed &p : placer.place(l)) {
            const Item &t = *p.item;
            // A value is one cell: its first line holds it whole, the lines it
            // goes on in are not written again.
            if (t.furniture || t.line > 0) continue;
            const QString text = t.whole.isEmpty() ? t.text : t.whole;
            const qint64 column = columns.of(p);
            // Two texts of a line in one column share its cell.
            auto same = std::find_if(cells.begin() + qsizetype(first), cells.end(),
                                     [&](const Pending &c) { return c.column == column; });
            if (same != cells.end()) {
                same->text += QLatin1Char(' ') + text;
                continue;
            }
            cells.push_back({g.rows, column, text});
            used.insert(column);
        }
        if (cells.size() > first) ++g.rows;
    };
    for (size_t i = 0; i < pages.size(); ++i) {
        const DocPage &page = doc.pages[i];
        for (const PageLine &l : pages[i]) {
            const Region r = regionOf(page, l);
            if ((r == Region::Header && i > 0) || r == Region::Footer) continue;
            if (i > 0 && page.bodyTop < 0 && repeated.contains(lineKey(l))) continue;
            put(l);
        }
    }
    QList<qint64> keys(used.begin(), used.end());
    std::sort(keys.begin(), keys.end());
    for (qint64 k : keys) g.columns << k / 2.0;
    for (const Pending &c : cells) g.cells.push_back({c.row, int(keys.indexOf(c.column)), c.text});
    return g;
}

// The name of the sheet: the report's, without the characters a sheet's name
// cannot hold, at most 31 of them.
QString sheetName(const QString &title) {
    QString n = title.simplified();
    static const QRegularExpression bad(QStringLiteral("[\\[\\]:*?/\\\\]"));
    n.replace(bad, QStringLiteral(" "));
    n = n.simplified().left(31).trimmed();
    while (n.startsWith(QLatin1Char('\''))) n.remove(0, 1);
    while (n.endsWith(QLatin1Char('\''))) n.chop(1);
    return n.isEmpty() ? QStringLiteral("Informe") : n;
}

// A number as the report prints it ("1.234,56", "-3,5", "2023", "12,00 €"):
// its value, and the cell format that shows it the same way (its decimals, its
// grouping, its currency sign). Codes with leading zeros ("007") stay texts.
struct ShownNumber {
    double value = 0;
    QByteArray format;
};

bool shownNumber(const QString &text, ShownNumber *out) {
    static const QRegularExpression re(
        QStringLiteral("^(€ ?)?(-?)(0|[1-9]\\d{0,2}(?:\\.\\d{3})+|[1-9]\\d*)(?:,(\\d+))?( ?€)?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch() || (m.hasCaptured(1) && m.hasCaptured(5))) return false;
    QString whole = m.captured(3);
    const bool grouped = whole.contains(QLatin1Char('.'));
    whole.remove(QLatin1Char('.'));
    const QString decimals = m.captured(4);
    bool ok = false;
    out->value = (m.captured(2) + whole + (decimals.isEmpty() ? QString() : QLatin1Char('.') + decimals)).toDouble(&ok);
    if (!ok) return false;
    // A year or a plain count stays as printed: "2023", not "2.023".
    QByteArray f = grouped ? "#,##0" : "0";
    if (!decimals.isEmpty()) f += '.' + QByteArray(decimals.size(), '0');
    const QByteArray euro = "\"€\"";
    if (m.hasCaptured(1)) f = euro + (m.captured(1).size() > 1 ? " " : "") + f;
    if (m.hasCaptured(5)) f += (m.captured(5).size() > 1 ? " " : "") + euro;
    out->format = f;
    return true;
}

bool spanishDate(const QString &text, QDate *date) {
    static const QRegularExpression re(QStringLiteral("^\\d{2}/\\d{2}/\\d{4}$"));
    if (!re.match(text.trimmed()).hasMatch()) return false;
    *date = QDate::fromString(text.trimmed(), QStringLiteral("dd/MM/yyyy"));
    return date->isValid();
}

void writeSpreadsheet(const Document &doc, const QString &path) {
    // The library writes the workbook to a file of its own; it is then put in place whole.
    QTemporaryDir tmp;
    if (!tmp.isValid())
        throw Error(QStringLiteral("No se puede grabar el fichero %1.\n%2").arg(path, tmp.errorString()),
                    Error::Kind::Output);
    const QByteArray tmpName = QFile::encodeName(tmp.filePath(QStringLiteral("libro.xlsx")));
    lxw_workbook *book = workbook_new(tmpName.constData());
    if (!book) throw Error(QStringLiteral("No se puede grabar el fichero %1.").arg(path), Error::Kind::Output);
    lxw_worksheet *sheet = workbook_add_worksheet(book, sheetName(doc.title).toUtf8().constData());
    if (!sheet) sheet = workbook_add_worksheet(book, nullptr);
    const Grid g = gridOf(doc);
    // Each column as wide as its longest value, so that a figure shows whole.
    QMap<int, int> widest;
    for (const Grid::Cell &c : g.cells) {
        int longest = 0;
        for (const QString &part : c.text.split(QLatin1Char('\n'))) longest = std::max(longest, int(part.size()));
        widest[c.col] = std::max(widest.value(c.col), longest);
    }
    for (auto it = widest.constBegin(); it != widest.constEnd(); ++it)
        if (it.key() <= 16383)
            worksheet_set_column(sheet, static_cast<lxw_col_t>(it.key()), static_cast<lxw_col_t>(it.key()),
                                 std::clamp(it.value() * 1.1 + 2, 8.0, 80.0), nullptr);
    // Numbers and dates are written as such, shown as the report shows them.
    lxw_format *fecha = workbook_add_format(book);
    format_set_num_format(fecha, "dd/mm/yyyy");
    QMap<QByteArray, lxw_format *> numeros;
    auto formatoNumero = [&](const QByteArray &mascara) {
        lxw_format *&f = numeros[mascara];
        if (!f) {
            f = workbook_add_format(book);
            format_set_num_format(f, mascara.constData());
        }
        return f;
    };
    for (const Grid::Cell &c : g.cells) {
        if (c.row > 1048575 || c.col > 16383) continue;
        const auto fila = static_cast<lxw_row_t>(c.row);
        const auto col = static_cast<lxw_col_t>(c.col);
        ShownNumber numero;
        QDate dia;
        if (shownNumber(c.text, &numero)) {
            worksheet_write_number(sheet, fila, col, numero.value, formatoNumero(numero.format));
        } else if (spanishDate(c.text, &dia)) {
            lxw_datetime dt{dia.year(), dia.month(), dia.day(), 0, 0, 0};
            worksheet_write_datetime(sheet, fila, col, &dt, fecha);
        } else {
            worksheet_write_string(sheet, fila, col, c.text.toUtf8().constData(), nullptr);
        }
    }
    // The library keeps the system's reason of a failed write in errno.
    errno = 0;
    if (const lxw_error closed = workbook_close(book); closed != LXW_NO_ERROR)
        throw Error(QStringLiteral("No se puede grabar el fichero %1.\n%2")
                        .arg(path, sys::libraryWriteReason(errno, QString::fromUtf8(lxw_strerror(closed)))),
                    Error::Kind::Output);
    const sys::WriteResult placed = sys::placeFileWhole(QFile::decodeName(tmpName), path);
    if (!placed)
        throw Error(QStringLiteral("No se puede grabar el fichero %1.\n%2").arg(path, placed.reason),
                    Error::Kind::Output);
}

}  // namespace

void writeText(const Document &doc, const QString &path) {
    // A character as wide as the document's texts are on average: a line keeps
    // about the width it has on paper, and its columns.
    Placer placer(doc);
    double textMm = 0, chars = 0;
    std::vector<std::vector<std::vector<Placed>>> pages;
    for (const DocPage &p : doc.pages) {
        pages.emplace_back();
        for (const PageLine &l : linesOf(p)) {
            pages.back().push_back(placer.place(l));
            for (const Placed &t : pages.back().back()) {
                textMm += t.right - t.left;
                chars += t.item->text.size();
            }
        }
    }
    const double charWidth = chars > 0 ? std::clamp(textMm / chars, 1.0, 4.0) : 2.0;
    const double first = firstColumn(doc);
    QString out;
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) out += QLatin1Char('\f');
        for (const auto &line : pages[i]) out += textLine(line, first, charWidth) + QLatin1Char('\n');
    }
    writeWhole(path, out.toUtf8());
}

void writeHtml(const Document &doc, const QString &path) {
    QString h;
    h += QStringLiteral(
             "<!DOCTYPE html>\n<html lang=\"es\"><head><meta charset=\"utf-8\"><title>%1</title>\n"
             "<style>body{background:#ddd;margin:0;padding:8mm}"
             ".pagina{position:relative;background:#fff;margin:0 auto 8mm;overflow:hidden;box-shadow:0 0 2mm #888}"
             ".pagina>*{position:absolute;margin:0;white-space:pre}</style></head><body>\n")
             .arg(doc.title.toHtmlEscaped());
    for (int i = 0; i < doc.pageCount(); ++i) {
        const DocPage &p = doc.pages[static_cast<size_t>(i)];
        h += QStringLiteral("<div class=\"pagina\" style=\"width:%1;height:%2\">\n").arg(mm(p.width), mm(p.height));
        for (const Item &it : p.items) {
            switch (it.kind) {
                case ItemKind::Text: {
                    const Font f = it.font >= 0 && it.font < static_cast<int>(doc.fonts.size())
                                       ? doc.fonts[static_cast<size_t>(it.font)]
                                       : Font();
                    QString style =
                        QStringLiteral("left:%1;top:%2;font-family:'%3';font-size:%4pt;color:%5;line-height:%6")
                            .arg(mm(it.origin.x()), mm(it.rect.top()), f.family.toHtmlEscaped())
                            .arg(f.size)
                            .arg(cssColor(it.color), mm(it.rect.height()));
                    if (f.bold) style += QStringLiteral(";font-weight:bold");
                    if (f.italic) style += QStringLiteral(";font-style:italic");
                    if (f.underline) style += QStringLiteral(";text-decoration:underline");
                    h += QStringLiteral("<span style=\"%1\">%2</span>\n").arg(style, it.text.toHtmlEscaped());
                    break;
                }
                case ItemKind::Rect: {
                    QString style =
                        QStringLiteral("left:%1;top:%2;width:%3;height:%4;box-sizing:border-box")
                            .arg(mm(it.rect.left()), mm(it.rect.top()), mm(it.rect.width()), mm(it.rect.height()));
                    if (qAlpha(it.fill)) style += QStringLiteral(";background:%1").arg(cssColor(it.fill));
                    if (it.pen > 0) style += QStringLiteral(";border:%1 solid %2").arg(mm(it.pen), cssColor(it.color));
                    if (it.radius > 0) style += QStringLiteral(";border-radius:%1").arg(mm(it.radius));
                    h += QStringLiteral("<div style=\"%1\"></div>\n").arg(style);
                    break;
                }
                case ItemKind::Line: {
                    const double x = std::min(it.origin.x(), it.end.x()), y = std::min(it.origin.y(), it.end.y());
                    const double w = std::fabs(it.end.x() - it.origin.x()), hh = std::fabs(it.end.y() - it.origin.y());
                    if (w > 0.01 && hh > 0.01) break;  // diagonals have no simple HTML form
                    h += QStringLiteral("<div style=\"left:%1;top:%2;width:%3;height:%4;background:%5\"></div>\n")
                             .arg(mm(x), mm(y), mm(std::max(w, it.pen)), mm(std::max(hh, it.pen)), cssColor(it.color));
                    break;
                }
                case ItemKind::Image: {
                    if (it.image < 0 || it.image >= static_cast<int>(doc.images.size())) break;
                    QByteArray png;
                    QBuffer b(&png);
                    b.open(QIODevice::WriteOnly);
                    doc.images[static_cast<size_t>(it.image)].save(&b, "PNG");
                    const QString fit =
                        it.scale == ImageScale::Stretch
                            ? QStringLiteral("fill")
                            : (it.scale == ImageScale::Fit ? QStringLiteral("contain") : QStringLiteral("none"));
                    h += QStringLiteral(
                             "<img style=\"left:%1;top:%2;width:%3;height:%4;object-fit:%5;object-position:left top\" "
                             "src=\"data:image/png;base64,%6\">\n")
                             .arg(mm(it.rect.left()), mm(it.rect.top()), mm(it.rect.width()), mm(it.rect.height()), fit,
                                  QString::fromLatin1(png.toBase64()));
                    break;
                }
                case ItemKind::RichText: {
                    const QString body =
                        QStringLiteral("<div style=\"left:%1;top:%2;width:%3;white-space:normal\">%4</div>\n");
                    // A part of a rich text that goes on over pages shows its own lines only.
                    const double offset = it.from;
                    if (offset <= 0 && richTextHeight(it.text, it.rect.width()) <= it.rect.height() + 0.5) {
                        h += body.arg(mm(it.rect.left()), mm(it.rect.top()), mm(it.rect.width()), it.text);
                        break;
                    }
                    h += QStringLiteral("<div style=\"left:%1;top:%2;width:%3;height:%4;overflow:hidden\">\n")
                             .arg(mm(it.rect.left()), mm(it.rect.top()), mm(it.rect.width()), mm(it.rect.height()));
                    h += QStringLiteral(
                             "<div style=\"position:absolute;left:0;top:%1;width:%2;white-space:normal\">%3</div>\n")
                             .arg(mm(-offset), mm(it.rect.width()), it.text);
                    h += QStringLiteral("</div>\n");
                    break;
                }
            }
        }
        h += QStringLiteral("</div>\n");
    }
    h += QStringLiteral("</body></html>\n");
    writeWhole(path, h.toUtf8());
}

void writeRtf(const Document &doc, const QString &path) {
    // Each line a paragraph with a tab stop where each of its texts is (left,
    // right or centred as the text is aligned), the page's left margin at the
    // first column.
    constexpr double twipsPerMm = 1440 / 25.4;
    auto twips = [](double mm) { return QByteArray::number(std::max(0LL, std::llround(mm * twipsPerMm))); };
    const double first = firstColumn(doc);
    const DocPage sheet = doc.pages.empty() ? DocPage() : doc.pages.front();
    QByteArray r = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss DejaVu Sans;}}\n\\paperw" +
                   twips(sheet.width) + "\\paperh" + twips(sheet.height) + "\\margl" + twips(first) + "\\margr" +
                   twips(std::min(10.0, first)) + "\\margt567\\margb567\n";
    Placer placer(doc);
    // Each text in its own size (half points) and weight: the paragraph in the
    // size of its largest text, the others in a group of their own.
    auto fontOf = [&](const Item &t) {
        return t.font >= 0 && t.font < static_cast<int>(doc.fonts.size()) ? doc.fonts[static_cast<size_t>(t.font)]
                                                                          : Font();
    };
    auto halfPoints = [](const Font &f) { return std::max(2LL, std::llround((f.size > 0 ? f.size : 9) * 2)); };
    for (int i = 0; i < doc.pageCount(); ++i) {
        if (i > 0) r += "\\page\n";
        for (const PageLine &l : linesOf(doc.pages[static_cast<size_t>(i)])) {
            long long size = 0;
            for (const Item *t : l.items) size = std::max(size, halfPoints(fontOf(*t)));
            QByteArray stops, texts;
            auto run = [&](const Item &t) {
                const Font f = fontOf(t);
                QByteArray codes;
                if (halfPoints(f) != size) codes += "\\fs" + QByteArray::number(halfPoints(f));
                if (f.bold) codes += "\\b";
                if (f.italic) codes += "\\i";
                return codes.isEmpty() ? rtfText(t.text) : '{' + codes + ' ' + rtfText(t.text) + '}';
            };
            for (const Placed &p : placer.place(l)) {
                const double at = p.anchor == Placed::Right    ? p.right
                                  : p.anchor == Placed::Centre ? (p.left + p.right) / 2
                                                               : p.left;
                if (p.anchor == Placed::Left && at - first < 0.5 && texts.isEmpty()) {
                    texts += run(*p.item);
                    continue;
                }
                stops += p.anchor == Placed::Right ? "\\tqr" : p.anchor == Placed::Centre ? "\\tqc" : "";
                stops += "\\tx" + twips(at - first);
                texts += "\\tab " + run(*p.item);
            }
            r += "\\pard\\plain\\f0\\fs" + QByteArray::number(size) + stops + ' ' + texts + "\\par\n";
        }
    }
    r += "}\n";
    writeWhole(path, r);
}

const QList<FormatInfo> &exportFormats() {
    static const QList<FormatInfo> table = {
        {ExportFormat::Prepared, QStringLiteral("Informe preparado (*.QRP)"), QStringLiteral("QRP")},
        {ExportFormat::Html, QStringLiteral("Página HTML (*.htm)"), QStringLiteral("htm")},
        {ExportFormat::Pdf, QStringLiteral("Documento PDF (*.pdf)"), QStringLiteral("pdf")},
        {ExportFormat::Rtf, QStringLiteral("Texto enriquecido RTF (*.rtf)"), QStringLiteral("rtf")},
        {ExportFormat::Spreadsheet, QStringLiteral("Libro de Excel (*.xlsx)"), QStringLiteral("xlsx")},
        {ExportFormat::Text, QStringLiteral("Texto (*.txt)"), QStringLiteral("txt")},
        {ExportFormat::Gif, QStringLiteral("Imagen PNG (*.png)"), QStringLiteral("png")},
        {ExportFormat::Jpeg, QStringLiteral("Imagen JPEG (*.jpg)"), QStringLiteral("jpg")},
        {ExportFormat::Bmp, QStringLiteral("Imagen BMP (*.bmp)"), QStringLiteral("bmp")},
        {ExportFormat::Emf, QStringLiteral("Dibujo SVG (*.svg)"), QStringLiteral("svg")},
        {ExportFormat::Wmf, QStringLiteral("Dibujo SVG (*.svg)"), QStringLiteral("svg")},
    };
    return table;
}

QList<int> offeredFormatRows() {
    QList<int> rows;
    QStringList seen;
    const auto &t = exportFormats();
    for (int i = 0; i < t.size(); ++i) {
        if (seen.contains(t[i].description)) continue;
        seen << t[i].description;
        rows << i;
    }
    return rows;
}

ExportFormat formatForIndex(int index) {
    const auto &t = exportFormats();
    if (index < 0 || index >= t.size()) return ExportFormat::Pdf;
    return t[index].format;
}

bool formatForExtension(const QString &extension, ExportFormat *format) {
    QString e = extension.toLower();
    if (e.startsWith(QLatin1Char('.'))) e.remove(0, 1);
    static const QMap<QString, ExportFormat> byExt = {
        {QStringLiteral("qrp"), ExportFormat::Prepared},    {QStringLiteral("htm"), ExportFormat::Html},
        {QStringLiteral("html"), ExportFormat::Html},       {QStringLiteral("pdf"), ExportFormat::Pdf},
        {QStringLiteral("rtf"), ExportFormat::Rtf},         {QStringLiteral("xlsx"), ExportFormat::Spreadsheet},
        {QStringLiteral("xls"), ExportFormat::Spreadsheet}, {QStringLiteral("txt"), ExportFormat::Text},
        {QStringLiteral("png"), ExportFormat::Gif},         {QStringLiteral("gif"), ExportFormat::Gif},
        {QStringLiteral("jpg"), ExportFormat::Jpeg},        {QStringLiteral("jpeg"), ExportFormat::Jpeg},
        {QStringLiteral("bmp"), ExportFormat::Bmp},         {QStringLiteral("svg"), ExportFormat::Emf},
        {QStringLiteral("emf"), ExportFormat::Emf},         {QStringLiteral("wmf"), ExportFormat::Wmf},
    };
    auto it = byExt.constFind(e);
    if (it == byExt.constEnd()) return false;
    if (format) *format = it.value();
    return true;
}

QStringList exportDocument(const Document &doc, const QString &path, ExportFormat format) {
    // The written file carries the extension of what it holds (a ".gif" asked gets a PNG named ".png").
    QString target = path;
    for (const FormatInfo &fi : exportFormats()) {
        if (fi.format != format) continue;
        const QString suffix = QFileInfo(path).suffix();
        if (suffix.compare(fi.extension, Qt::CaseInsensitive) != 0 &&
            !(format == ExportFormat::Html && suffix.compare(QLatin1String("html"), Qt::CaseInsensitive) == 0) &&
            !(format == ExportFormat::Jpeg && suffix.compare(QLatin1String("jpeg"), Qt::CaseInsensitive) == 0)) {
            if (!suffix.isEmpty()) target.chop(suffix.size() + 1);
            target += QLatin1Char('.') + fi.extension;
        }
        break;
    }
    switch (format) {
        case ExportFormat::Prepared:
            doc.save(target);
            return {target};
        case ExportFormat::Html:
            writeHtml(doc, target);
            return {target};
        case ExportFormat::Pdf:
            writePdf(doc, target);
            return {target};
        case ExportFormat::Rtf:
            writeRtf(doc, target);
            return {target};
        case ExportFormat::Spreadsheet:
            writeSpreadsheet(doc, target);
            return {target};
        case ExportFormat::Text:
            writeText(doc, target);
            return {target};
        case ExportFormat::Gif:
            return writeImages(doc, target, "PNG");
        case ExportFormat::Jpeg:
            return writeImages(doc, target, "JPEG");
        case ExportFormat::Bmp:
            return writeImages(doc, target, "BMP");
        case ExportFormat::Emf:
        case ExportFormat::Wmf:
            return writeSvg(doc, target);
    }
    return {};
}

}  // namespace rpt
