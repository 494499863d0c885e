// The prepared document: pages of placed texts, lines, rectangles and images,
// made from a template and its data before anything is shown or printed.
//
// Once prepared, a document no longer reads its datasets: a preview outlives
// the dialog that opened it and later changes of the data. Every output (screen,
// printer, PDF, pictures, exports) draws or writes these pages. The document can
// be saved and loaded in our own format (the ".QRP" files).
//
// Measures are millimetres from the sheet's top left corner. A text item is one
// line already broken and aligned by the engine: `origin` is where its baseline
// starts, `rect` the box it was aligned in.
#pragma once

#include "plataforma/informes/report.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QFont;

namespace rpt {

enum class ItemKind : quint8 { Text, Line, Rect, Image, RichText };

struct Item {
    ItemKind kind = ItemKind::Text;
    QRectF rect;              // text: its box; rectangle, image and rich text: their area
    QPointF origin;           // text: start of the baseline; line: first end
    QPointF end;              // line: second end
    QString text;             // text: the line; rich text: its HTML
    int font = -1;            // text: index into Document::fonts
    QRgb color = 0xff000000;  // text, line and border colour
    QRgb fill = 0;            // rectangle and text background (alpha 0: none)
    double pen = 0;           // lines and borders, mm (0 with a rectangle: no border)
    double radius = 0;        // rounded rectangles
    int image = -1;           // image: index into Document::images
    ImageScale scale = ImageScale::Fit;
    double from = 0;  // rich text: where the part shown starts in it, mm (one going on over pages)
    // Text: what the exports that keep values rather than pages (the
    // spreadsheet) read of it. Its element's text may take several lines, or be
    // cut to its box: the first line holds it whole, and each line its place.
    QString whole;           // the whole text, on the first line of one broken or cut
    qint16 line = 0;         // which line of its element's text it is (0 the first)
    bool furniture = false;  // a text of the page rather than of the report: its footer, its number
};

struct DocPage {
    double width = 210, height = 297;
    // Where the page's bands lie, between its headers (page header, title,
    // column header) and its footer, in mm from the top; negative when not
    // known (a page not made by the engine).
    double bodyTop = -1, bodyBottom = -1;
    std::vector<Item> items;
};

class Document {
public:
    QString title;
    std::vector<Font> fonts;
    std::vector<QImage> images;
    std::vector<DocPage> pages;

    int pageCount() const { return static_cast<int>(pages.size()); }
    int fontIndex(const Font &f);
    // Adds a picture once (the same picture drawn on every page is kept once).
    int addImage(const QImage &image);

    // The texts of a page in reading order: items on one line (by baseline) are
    // joined with a blank, left to right; one line a row. For tests.
    QStringList pageLines(int page) const;
    // Every text item of a page, in the order placed.
    QStringList pageTexts(int page) const;
    // The items of a page whose text equals text.
    std::vector<const Item *> findText(int page, const QString &text) const;

    // Our own file (".QRP"): raises Error(Output) when it cannot be written,
    // Error(Invalid/TooLarge) when a file read is not one of ours or is damaged.
    void save(const QString &path) const;
    QByteArray toBytes() const;
    static std::shared_ptr<Document> load(const QString &path);
    static std::shared_ptr<Document> fromBytes(const QByteArray &bytes);
};

// The font of a template or document as Qt draws it (linear metrics, no hinting,
// so that every resolution lays a line out alike).
QFont toQFont(const Font &f);

}  // namespace rpt
