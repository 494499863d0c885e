/*
 * Turns RTF into HTML and lays that HTML out in a fresh document on each call, to measure it, draw
 * a part of it or find a page break. The three share one layout routine, so heights and line ends
 * agree as long as callers pass the same width. Millimetres become reference units on the way in
 * and are divided back on the way out.
 */
#include "plataforma/informes/richtext.h"

#include "plataforma/informes/textmetrics.h"
#include "plataforma/sistema/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextLayout>

#include <algorithm>

namespace rpt {

namespace {

constexpr double kMmToRef = kReferenceDpi / 25.4;

void prepareLayout(QTextDocument &doc, const QString &html, double widthMm) {
    doc.documentLayout()->setPaintDevice(referenceDevice());
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    doc.setTextWidth(widthMm * kMmToRef);
}

}  // namespace

QVariant SafeTextDocument::loadResource(int, const QUrl &) { return {}; }

QString rtfToHtml(const QByteArray &rtf) {
    SafeTextDocument doc;
    sys::rtfToDocument(rtf, doc);
    return doc.toHtml();
}

double richTextHeight(const QString &html, double widthMm) {
    SafeTextDocument doc;
    prepareLayout(doc, html, widthMm);
    return doc.size().height() / kMmToRef;
}

void drawRichText(QPainter &p, const QString &html, const QRectF &rectMm, double scale, double fromMm) {
    SafeTextDocument doc;
    prepareLayout(doc, html, rectMm.width());
    p.save();
    p.translate(rectMm.left() * scale, rectMm.top() * scale);
    // The layout is in reference units, so the painter's scale undoes kMmToRef: one unit is 1 /
    // kMmToRef mm, drawn as scale / kMmToRef device units.
    const double s = scale / kMmToRef;
    p.scale(s, s);
    p.translate(0, -fromMm * kMmToRef);
    const QRectF clip(0, fromMm * kMmToRef, rectMm.width() * kMmToRef, rectMm.height() * kMmToRef);
    doc.drawContents(&p, clip);
    p.restore();
}

double richTextBreak(const QString &html, double widthMm, double fromMm, double toMm) {
    SafeTextDocument doc;
    prepareLayout(doc, html, widthMm);
    const double from = fromMm * kMmToRef, to = toMm * kMmToRef;
    double best = from;
    (void)doc.size();  // lays the whole document out
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QTextLayout *lines = b.layout();
        if (!lines) continue;
        const double top = lines->position().y();
        for (int i = 0; i < lines->lineCount(); ++i) {
            const double end = top + lines->lineAt(i).rect().bottom();
            // The tolerance keeps a line that ends at fromMm, such as the previous break, from
            // being returned again through rounding.
            if (end > from + 1e-6 && end <= to + 1e-6) best = std::max(best, end);
        }
    }
    return best / kMmToRef;
}

}  // namespace rpt
