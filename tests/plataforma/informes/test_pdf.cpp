// The PDF we write ourselves: read back by a real reader (poppler), its pages
// must look like the painter's pictures of the same pages, and what it cannot
// draw goes through the painter's PDF instead.
#include "ayudantes.h"
#include "plataforma/informes/output.h"
#include "plataforma/informes/pdfwriter.h"

#include <QMap>
#include <QRawFont>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace rpt;
using namespace rpt::test;

namespace {

Item text(int font, QPointF baseline, const QString &s, QRgb color = 0xff000000) {
    Item it;
    it.kind = ItemKind::Text;
    it.font = font;
    it.origin = baseline;
    it.text = s;
    it.color = color;
    return it;
}

Item box(const QRectF &r, double pen, QRgb fill, double radius = 0, QRgb color = 0xff000000) {
    Item it;
    it.kind = ItemKind::Rect;
    it.rect = r;
    it.pen = pen;
    it.fill = fill;
    it.radius = radius;
    it.color = color;
    return it;
}

Item picture(int image, const QRectF &r, ImageScale scale) {
    Item it;
    it.kind = ItemKind::Image;
    it.image = image;
    it.rect = r;
    it.scale = scale;
    return it;
}

// Red left half, blue right half, its lowest quarter transparent; finer than
// the pages are drawn at, so that no reader's smoothing of an enlarged picture
// counts.
QImage flag() {
    QImage img(400, 200, QImage::Format_ARGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, y >= 150 ? qRgba(0, 0, 0, 0) : x < 200 ? qRgb(220, 30, 30) : qRgb(30, 30, 220));
    return img;
}

// Every kind of item the writer draws, on a portrait and a landscape sheet.
Document drawing() {
    Document doc;
    doc.title = QStringLiteral("Prueba de dibujo: señal €");
    Font regular, bold, big;
    bold.bold = true;
    bold.size = 16;
    big.size = 22;  // the same face as the regular one, bigger
    const int r = doc.fontIndex(regular), b = doc.fontIndex(bold), g = doc.fontIndex(big);
    const int image = doc.addImage(flag());

    DocPage first;
    first.items = {text(b, {20, 30}, QStringLiteral("Señor Ibáñez: 1.234,50 €")),
                   text(r, {20, 45}, QStringLiteral("Mantenimiento anual «Cía»")),
                   text(r, {120, 45}, QStringLiteral("Ülm Çàñez")),
                   text(g, {20, 70}, QStringLiteral("Grande y azul"), 0xff1020c0)};
    Item rule;
    rule.kind = ItemKind::Line;
    rule.origin = {20, 80};
    rule.end = {190, 80};
    rule.pen = 0.6;
    rule.color = 0xffd02020;
    first.items.push_back(rule);
    first.items.push_back(box({20, 90, 80, 30}, 0.8, 0xffffe080));
    first.items.push_back(box({110, 90, 80, 30}, 0.5, 0, 6));
    first.items.push_back(box({20, 130, 60, 20}, 0, 0xff30a030));
    first.items.push_back(picture(image, {110, 130, 80, 40}, ImageScale::Stretch));
    first.items.push_back(text(r, {20, 200}, QStringLiteral("Después de los dibujos")));
    doc.pages.push_back(first);

    DocPage second;
    second.width = 297;
    second.height = 210;
    second.items = {text(b, {30, 40}, QStringLiteral("Hoja apaisada")),
                    picture(image, {30, 60, 100, 100}, ImageScale::Fit),
                    picture(image, {150, 60, 60, 40}, ImageScale::Original)};
    doc.pages.push_back(second);
    return doc;
}

bool havePdfToPpm() { return !QStandardPaths::findExecutable("pdftoppm").isEmpty(); }

// How far two pictures of a page are apart. Readers smooth edges and
// pictures each their own way and may place an edge a dot off: a dot is
// compared with the nearest of the other picture's dots around it, and the
// differences are averaged in cells of four by four dots (a millimetre at
// 100 dpi). A text, a line or a box out of place by a millimetre, a wrong
// colour or a missing item leaves cells far apart.
struct Apart {
    int worst = 0;     // the largest mean difference of a cell (0-255)
    int cellsOff = 0;  // cells whose mean difference is over 64
};

int nearestDifference(const QImage &a, const QImage &b, int x, int y) {
    const QRgb p = a.pixel(x, y);
    int best = 255;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int bx = x + dx, by = y + dy;
            if (bx < 0 || by < 0 || bx >= b.width() || by >= b.height()) continue;
            const QRgb q = b.pixel(bx, by);
            best = std::min(best, std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                            std::abs(qBlue(p) - qBlue(q))}));
        }
    return best;
}

Apart compare(const QImage &first, const QImage &second) {
    const QImage a = first.convertToFormat(QImage::Format_RGB32), b = second.convertToFormat(QImage::Format_RGB32);
    Apart d;
    for (int cy = 0; cy + 4 <= a.height(); cy += 4)
        for (int cx = 0; cx + 4 <= a.width(); cx += 4) {
            int sum = 0;
            for (int y = cy; y < cy + 4; ++y)
                for (int x = cx; x < cx + 4; ++x)
                    sum += std::max(nearestDifference(a, b, x, y), nearestDifference(b, a, x, y));
            const int mean = sum / 16;
            d.worst = std::max(d.worst, mean);
            if (mean > 64) ++d.cellsOff;
        }
    return d;
}

}  // namespace

TEST(DirectPdf, PagesLookLikeThePaintersPictures) {
    if (!havePdfToPpm() || !havePdfToText()) GTEST_SKIP() << "pdftoppm o pdftotext no están instalados";
    const Document doc = drawing();
    ASSERT_TRUE(directPdf(doc).has_value());
    QTemporaryDir dir;
    const QString path = dir.filePath("dibujo.pdf");
    writePdf(doc, path);
    for (int page = 0; page < doc.pageCount(); ++page) {
        const QImage painter = pageImage(doc, page, 100);
        const QImage reader = pdfPageImage(path, page + 1, painter.size());
        ASSERT_FALSE(reader.isNull()) << "página " << page + 1;
        const Apart d = compare(painter, reader);
        EXPECT_EQ(d.cellsOff, 0) << "página " << page + 1 << ": diferencia máxima " << d.worst;
    }
    const QString read = pdfText(path);
    for (const char *s : {"Señor Ibáñez: 1.234,50 €", "Mantenimiento anual «Cía»", "Ülm Çàñez", "Grande y azul",
                          "Después de los dibujos", "Hoja apaisada"})
        EXPECT_TRUE(read.contains(QString::fromUtf8(s))) << s << "\n" << read.toStdString();
}

// What only the painter draws sends the whole document its way; the file is
// still written and reads back.
TEST(DirectPdf, LeavesToThePainterWhatItCannotDraw) {
    struct Case {
        const char *what;
        std::function<void(Document &)> change;
    };
    const std::vector<Case> cases = {
        {"texto enriquecido",
         [](Document &d) {
             Item rich;
             rich.kind = ItemKind::RichText;
             rich.rect = QRectF(20, 100, 100, 20);
             rich.text = QStringLiteral("<p><b>Negrita</b> enriquecida</p>");
             d.pages[0].items.push_back(rich);
         }},
        {"subrayado",
         [](Document &d) {
             Font under;
             under.underline = true;
             d.pages[0].items.push_back(text(d.fontIndex(under), {20, 100}, QStringLiteral("Subrayado")));
         }},
        {"carácter que la fuente no tiene",
         [](Document &d) {
             d.pages[0].items.push_back(text(0, {20, 100}, QStringLiteral("Ideograma 中")));
         }},
        {"relleno translúcido",
         [](Document &d) {
             d.pages[0].items.push_back(box({20, 100, 50, 10}, 0, 0x80ff0000));
         }},
    };
    for (const Case &c : cases) {
        Document doc;
        doc.fontIndex(Font{});
        DocPage page;
        page.items.push_back(text(0, {20, 30}, QStringLiteral("Texto de control")));
        doc.pages.push_back(page);
        ASSERT_TRUE(directPdf(doc).has_value());
        c.change(doc);
        EXPECT_FALSE(directPdf(doc).has_value()) << c.what;
        QTemporaryDir dir;
        const QString path = dir.filePath("informe.pdf");
        writePdf(doc, path);
        if (havePdfToText()) {
            EXPECT_TRUE(pdfText(path).contains("Texto de control")) << c.what;
        }
    }
}

// A text is written as the bytes of its glyph numbers: numbers whose bytes are
// a string's delimiters, its escape or a line end still read back and draw as
// the painter draws them.
TEST(DirectPdf, GlyphNumbersOfEveryByteReadBack) {
    if (!havePdfToPpm() || !havePdfToText()) GTEST_SKIP() << "pdftoppm o pdftotext no están instalados";
    const QRawFont raw = QRawFont::fromFont(toQFont(Font{}));
    ASSERT_TRUE(raw.isValid());
    // One character for each glyph number that has such a byte, low or high.
    const QList<int> special = {'\n', '\r', '(', ')', '\\'};
    QMap<int, QChar> found;
    for (char16_t u = 0x21; u < 0x3000; ++u) {
        const QChar c(u);
        if (!c.isPrint() || c.isSpace() || c.isMark() || c.isSurrogate()) continue;
        const QList<quint32> g = raw.glyphIndexesForString(QString(c));
        if (g.size() != 1 || g[0] == 0) continue;
        for (int b : special) {
            if (int(g[0] & 0xff) == b && !found.contains(b)) found.insert(b, c);
            if (int(g[0] >> 8) == b && !found.contains(0x100 + b)) found.insert(0x100 + b, c);
        }
    }
    ASSERT_GE(found.size(), special.size()) << "la fuente no tiene los glifos de la prueba";
    QString line;
    for (const QChar c : std::as_const(found)) line += c;
    Document doc;
    const int big = doc.fontIndex(Font{QStringLiteral("DejaVu Sans"), 20});
    DocPage page;
    page.items.push_back(text(big, {15, 40}, line));
    page.items.push_back(text(big, {15, 60}, QStringLiteral("fin") + line + QStringLiteral("fin")));
    doc.pages.push_back(page);
    ASSERT_TRUE(directPdf(doc).has_value());
    QTemporaryDir dir;
    const QString path = dir.filePath("glifos.pdf");
    writePdf(doc, path);
    const QString read = pdfText(path);
    EXPECT_TRUE(read.contains(line)) << line.toStdString() << "\n" << read.toStdString();
    EXPECT_TRUE(read.contains(QStringLiteral("fin") + line + QStringLiteral("fin"))) << read.toStdString();
    const QImage painter = pageImage(doc, 0, 100);
    const QImage reader = pdfPageImage(path, 1, painter.size());
    ASSERT_FALSE(reader.isNull());
    const Apart d = compare(painter, reader);
    EXPECT_EQ(d.cellsOff, 0) << "diferencia máxima " << d.worst;
}
