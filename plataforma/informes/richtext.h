// Rich text of the templates (RTF as the notes store it) laid out and drawn
// through QTextDocument at the reference resolution. A document made from a
// template or a prepared file never loads a resource (no picture or style sheet
// from the disk or the network). Internal to the report layer.
#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <QTextDocument>

class QPainter;

namespace rpt {

class SafeTextDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

// RTF (or plain text) as the HTML that a prepared document keeps.
QString rtfToHtml(const QByteArray &rtf);
// The height (mm) the HTML needs at that width (mm).
double richTextHeight(const QString &html, double widthMm);
// Draws the HTML in rect (mm) on a painter, with mm-to-device scale `scale`:
// the part of it that starts fromMm below its top (a rich text that goes on
// over pages shows a part on each), as tall as rect.
void drawRichText(QPainter &p, const QString &html, const QRectF &rectMm, double scale, double fromMm = 0);
// Where a page may break the HTML laid out at that width (mm): the lowest end
// of a line between fromMm and toMm from its top, or fromMm when no whole line
// ends there.
double richTextBreak(const QString &html, double widthMm, double fromMm, double toMm);

}  // namespace rpt
