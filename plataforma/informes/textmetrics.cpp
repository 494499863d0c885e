/*
 * Measures text in millimetres and breaks it into lines for a box, using font metrics taken once
 * at the reference resolution. Each object fills a table of character advances as it measures, and
 * widths, prefixes and line breaks draw on it. breakLines first tries the text as a single line,
 * then goes paragraph by paragraph, either wrapping at blanks or shortening with an ellipsis. The
 * table changes inside const methods, so threads must not share one object without a lock.
 */
#include "plataforma/informes/textmetrics.h"

#include "plataforma/informes/document.h"

#include <QImage>

#include <cmath>

namespace rpt {

namespace {

constexpr double kPxToMm = 25.4 / kReferenceDpi;
constexpr int kCachedChars = 0x3000;

}  // namespace

// The image is built on the first call and lives until the program ends; callers must not delete
// it. Its pixels don't matter, only its resolution: 720 / 0.0254 rounds to 28346 dots per metre.
QPaintDevice *referenceDevice() {
    static QImage device = [] {
        QImage img(8, 8, QImage::Format_ARGB32_Premultiplied);
        const int dpm = qRound(kReferenceDpi / 0.0254);
        img.setDotsPerMeterX(dpm);
        img.setDotsPerMeterY(dpm);
        return img;
    }();
    return &device;
}

// fm_ is built from font_, so font_ must stay declared before it.
TextMetrics::TextMetrics(const Font &font)
    : font_(toQFont(font)),
      fm_(std::make_unique<QFontMetricsF>(font_, referenceDevice())),
      advances_(kCachedChars, -1.0f) {
    ascent_ = fm_->ascent() * kPxToMm;
    descent_ = fm_->descent() * kPxToMm;
    line_ = fm_->lineSpacing() * kPxToMm;
}

inline double TextMetrics::advance(QChar c) const {
    const ushort u = c.unicode();
    if (u < kCachedChars) {
        float &a = advances_[u];
        if (a < 0) a = static_cast<float>(fm_->horizontalAdvance(c) * kPxToMm);
        return a;
    }
    return fm_->horizontalAdvance(c) * kPxToMm;
}

double TextMetrics::width(const QString &text) const {
    // Kerning is off, so a line is the sum of its characters' advances; pairs of
    // surrogates and combining marks are measured with the whole line instead.
    double w = 0;
    const float *known = advances_.data();
    for (QChar c : text) {
        const ushort u = c.unicode();
        // No mark nor surrogate comes before U+0300.
        if (u < 0x300 && known[u] >= 0) {
            w += known[u];
            continue;
        }
        // The sum so far is dropped, as such characters have no width of their own to add.
        if (c.isSurrogate() || c.isMark()) return fm_->horizontalAdvance(text) * kPxToMm;
        w += advance(c);
    }
    return w;
}

// Gives at least one character even when none fits, so that the loop cutting long words in
// breakLines always advances.
QString TextMetrics::fitPrefix(const QString &s, double boxWidth) const {
    double w = 0;
    for (int i = 0; i < s.size(); ++i) {
        w += advance(s[i]);
        if (w > boxWidth + 1e-6) return s.left(std::max(1, i));
    }
    return s;
}

// textWidth must not be null, and is left unset when the text holds a line break.
bool TextMetrics::fitsOneLine(const QString &text, double boxWidth, double *textWidth) const {
    for (QChar c : text)
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) return false;
    *textWidth = width(text);
    return *textWidth <= boxWidth + 1e-6;
}

QString TextMetrics::withEllipsis(const QString &line, double boxWidth) const {
    const QChar ellipsis(0x2026);
    const double mark = advance(ellipsis);
    QString s = line.left(fitPrefix(line, std::max(0.0, boxWidth - mark)).size());
    // fitPrefix may have returned a character that doesn't fit; then the ellipsis stands alone,
    // even in a box narrower than itself.
    if (width(s) + mark > boxWidth + 1e-6) s.clear();
    while (!s.isEmpty() && s.back().isSpace()) s.chop(1);
    return s + ellipsis;
}

// cut is only ever set to true, so the caller sets it to false beforehand.
QStringList TextMetrics::breakLines(const QString &text, double boxWidth, bool wrap, bool *cut) const {
    double w = 0;
    if (fitsOneLine(text, boxWidth, &w)) return {text};
    QStringList out;
    QString t = text;
    if (t.contains(QLatin1Char('\r'))) {
        t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    }
    const QStringList paragraphs = t.split(QLatin1Char('\n'));
    for (const QString &para : paragraphs) {
        if (!wrap) {
            if (width(para) <= boxWidth + 1e-6) {
                out << para;
            } else {
                out << withEllipsis(para, boxWidth);
                if (cut) *cut = true;
            }
            continue;
        }
        if (width(para) <= boxWidth + 1e-6) {
            out << para;
            continue;
        }
        QString line;
        double lineW = 0;
        const double blank = advance(QLatin1Char(' '));
        const QStringList words = para.split(QLatin1Char(' '));
        for (int wi = 0; wi < words.size(); ++wi) {
            QString word = words[wi];
            double ww = width(word);
            // With 18 mm on the line, a blank of 1 and a word of 12, 31 is needed: a 30 mm box
            // sends the word to the next line.
            const double needed = line.isEmpty() ? ww : lineW + blank + ww;
            if (needed <= boxWidth + 1e-6) {
                if (!line.isEmpty()) line += QLatin1Char(' ');
                line += word;
                lineW = needed;
                continue;
            }
            if (!line.isEmpty()) {
                out << line;
                line.clear();
                lineW = 0;
            }
            // A word wider than the box is cut into pieces that fit.
            while (ww > boxWidth + 1e-6 && word.size() > 1) {
                const QString piece = fitPrefix(word, boxWidth);
                out << piece;
                word = word.mid(piece.size());
                ww = width(word);
            }
            // The last piece stays open, so following words can join it.
            line = word;
            lineW = ww;
        }
        out << line;
    }
    return out;
}

}  // namespace rpt
