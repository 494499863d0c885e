// Outputs of a prepared document. Every picture of a page (screen, printer,
// PDF, PNG/JPEG/BMP, SVG) comes from one drawing routine, renderPage; the
// text, HTML and RTF exports write the placed texts. Every failure raises
// Error with a message for the user; nothing fails silently.
#pragma once

#include "plataforma/informes/document.h"

#include <QImage>
#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace rpt {

// Draws a page with the painter. The device has dpiX × dpiY dots per inch; the
// sheet's top left corner lands at the painter's origin.
void renderPage(QPainter &p, const Document &doc, int page, double dpiX, double dpiY);
// Where a picture item draws its image, in mm: the box (stretched), the
// largest area of the picture's proportions centred in it (fit), or the
// picture's own size from the box's corner (original: cut to the box).
QRectF imageArea(const Item &it, const QImage &img);
// A picture of a page at that resolution (white paper).
QImage pageImage(const Document &doc, int page, double dpi);

// Our own writer makes the file (pdfwriter.h); a document with what only the
// painter draws goes through the painter's PDF engine.
void writePdf(const Document &doc, const QString &path);

// The bytes of an export written to path whole or not at all (a failure keeps the
// old file): Error with Kind::Output and the reason otherwise.
void writeWhole(const QString &path, const QByteArray &bytes);

// Prints on the printer of that name (empty: the system's default printer),
// with that many copies. No printer installed, or none of that name: Error
// with Kind::NoPrinter, and nothing is printed.
struct PrintOptions {
    QString printer;
    int copies = 1;
    int fromPage = 0, toPage = 0;  // 1-based; 0: every page
};
void printDocument(const Document &doc, const PrintOptions &options);

// One picture a page: "name.png" for the first, "name_2.png" for the next ones
// (a single page: just the name). Format "PNG", "JPEG" or "BMP". Returns the files.
QStringList writeImages(const Document &doc, const QString &path, const char *format, double dpi = 150);
// SVG: one file a page, named as the pictures; its texts are texts.
QStringList writeSvg(const Document &doc, const QString &path);

// Plain text: each page's lines in columns of characters, each text where the
// page has it (a right-aligned amount ends where its box ends); pages
// separated by a form feed.
void writeText(const Document &doc, const QString &path);
// HTML: each page as a block of absolutely placed texts, lines and boxes.
void writeHtml(const Document &doc, const QString &path);
// RTF: each page's lines, each text at a tab stop where the page has it (left,
// right or centred as it is aligned); a page break between pages.
void writeRtf(const Document &doc, const QString &path);

// The export formats in the order the preview's save dialog offers them (the
// index of the settings' "IndiceFiltroQRDefecto" is the position minus one).
// Formats the platform has no writer for are given the nearest one: GIF gives a
// PNG picture, the metafiles an SVG; the spreadsheet is a current Excel book
// (.xlsx) of the page texts in their columns.
enum class ExportFormat { Prepared, Html, Pdf, Rtf, Spreadsheet, Text, Gif, Jpeg, Bmp, Emf, Wmf };
struct FormatInfo {
    ExportFormat format;
    QString description;  // for a file dialog's filter
    QString extension;    // written, without the dot
};
const QList<FormatInfo> &exportFormats();
// The rows of exportFormats() that a save dialog offers: each description once
// (the GIF and the two metafile rows write a PNG and an SVG, like others).
QList<int> offeredFormatRows();
// By the index of the settings (0 our own prepared format, 2 PDF, ...); an
// index out of range gives PDF.
ExportFormat formatForIndex(int index);
// By a file's extension, without regard to case ("PDF", "qrp", "htm" and
// "html", "jpg" and "jpeg", "png", "svg", ...); false when none matches.
bool formatForExtension(const QString &extension, ExportFormat *format);
// Writes the document in that format; returns the files written.
QStringList exportDocument(const Document &doc, const QString &path, ExportFormat format);

}  // namespace rpt
