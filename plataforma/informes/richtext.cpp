#include "plataforma/informes/richtext.h"

#include "plataforma/informes/textmetrics.h"
#include "plataforma/sistema/rtf.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>

namespace rpt {

namespace {

constexpr double kMmToRef = kReferenceDpi / 25.4;

void prepareLayout(QTextDocument &doc, const QString &html, double widthMm)
{
    doc.documentLayout()->setPaintDevice(referenceDevice());
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    doc.setTextWidth(widthMm * kMmToRef);
}

}  // namespace

QVariant SafeTextDocument::loadResource(int, const QUrl &)
{
    return {};
}

QString rtfToHtml(const QByteArray &rtf)
{
    SafeTextDocument doc;
    sys::rtfToDocument(rtf, doc);
    return doc.toHtml();
}

double richTextHeight(const QString &html, double widthMm)
{
    SafeTextDocument doc;
    prepareLayout(doc, html, widthMm);
    return doc.size().height() / kMmToRef;
}

void drawRichText(QPainter &p, const QString &html, const QRectF &rectMm, double scale)
{
    SafeTextDocument doc;
    prepareLayout(doc, html, rectMm.width());
    p.save();
    p.translate(rectMm.left() * scale, rectMm.top() * scale);
    const double s = scale / kMmToRef;
    p.scale(s, s);
    const QRectF clip(0, 0, rectMm.width() * kMmToRef, rectMm.height() * kMmToRef);
    doc.drawContents(&p, clip);
    p.restore();
}

}  // namespace rpt
