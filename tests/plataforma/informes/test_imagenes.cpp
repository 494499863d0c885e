// Pictures of templates: what the template layer accepts is what the decoder
// decodes and what every output prints; what it cannot take is refused when
// the template is read, with the reason.
#include "ayudantes.h"
#include "plataforma/informes/engine.h"
#include "plataforma/informes/images.h"
#include "plataforma/informes/output.h"
#include "plataforma/informes/storage.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace rpt;
using namespace rpt::test;

namespace {

quint32 crc32(const QByteArray &data) {
    quint32 c = 0xffffffffu;
    for (const char ch : data) {
        c ^= static_cast<uchar>(ch);
        for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xedb88320u & (0u - (c & 1u)));
    }
    return ~c;
}

QByteArray chunk(const char *type, const QByteArray &data) {
    QByteArray c(4, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(data.size()), c.data());
    const QByteArray body = QByteArray(type, 4) + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32(body), crc.data());
    return c + body + crc;
}

// The head of a PNG of that size, bit depth and colour type (2 RGB, 6 RGBA),
// without its pixels: what a reader measures before decoding.
QByteArray pngHead(int width, int height, int bits, int colourType) {
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(static_cast<quint32>(width), ihdr.data());
    qToBigEndian<quint32>(static_cast<quint32>(height), ihdr.data() + 4);
    ihdr[8] = char(bits);
    ihdr[9] = char(colourType);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", ihdr) + chunk("IDAT", QByteArray(16, '\0')) +
           chunk("IEND", {});
}

// 8,000 × 5,000 colour pixels, red on the left half and blue on the right: 40
// megapixels, 160 MB once decoded (more than the decoder takes by default).
QByteArray bigPicture() {
    QImage img(8000, 5000, QImage::Format_RGB888);
    for (int y = 0; y < img.height(); ++y) {
        uchar *line = img.scanLine(y);
        for (int x = 0; x < img.width(); ++x) {
            const bool left = x < img.width() / 2;
            line[3 * x] = left ? 220 : 30;
            line[3 * x + 1] = 30;
            line[3 * x + 2] = left ? 30 : 220;
        }
    }
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    EXPECT_TRUE(img.save(&b, "PNG"));
    return png;
}

Report withPicture(const QByteArray &bytes) {
    Report r = newListing(QStringLiteral("Con foto"));
    Band &s = r.ensureBand(BandKind::Summary);
    s.height = 110;
    Element e;
    e.kind = ElementKind::Image;
    e.rect = QRectF(20, 0, 160, 100);
    e.scale = ImageScale::Stretch;
    e.imageData = bytes;
    s.elements.push_back(e);
    return r;
}

// The colour at a point of a page picture, in mm from the sheet's corner.
QRgb at(const QImage &page, double xmm, double ymm) {
    return page.pixel(int(xmm / 210.0 * page.width()), int(ymm / 297.0 * page.height()));
}

bool reddish(QRgb c) { return qRed(c) > 150 && qBlue(c) < 100; }
bool bluish(QRgb c) { return qBlue(c) > 150 && qRed(c) < 100; }

}  // namespace

TEST(Pictures, WhatTheTemplateTakesIsWhatPrints) {
    const QByteArray png = bigPicture();
    ASSERT_LT(png.size(), kMaxImageBytes);
    EXPECT_TRUE(acceptableImage(png)) << imageProblem(png).toStdString();
    const QImage decoded = decodeImage(png);
    ASSERT_FALSE(decoded.isNull()) << "aceptada y no descodificada";
    EXPECT_EQ(decoded.size(), QSize(8000, 5000));

    // Kept in the template, read back, prepared and written.
    const Report r = loadReport(saveReport(withPicture(png)));
    const auto doc = prepare(r, Bindings());
    ASSERT_EQ(doc->images.size(), 1u);
    ASSERT_EQ(doc->pageCount(), 1);
    const double top = r.page.marginTop;
    // The page picture (the PNG export, the preview).
    const QImage page = pageImage(*doc, 0, 60);
    EXPECT_TRUE(reddish(at(page, 50, top + 50))) << std::hex << at(page, 50, top + 50);
    EXPECT_TRUE(bluish(at(page, 150, top + 50))) << std::hex << at(page, 150, top + 50);
    // The PDF, read by poppler.
    if (havePdfToText()) {
        QTemporaryDir dir;
        const QString path = dir.filePath("foto.pdf");
        writePdf(*doc, path);
        const QImage read = pdfPageImage(path, 1, QSize(420, 594));
        ASSERT_FALSE(read.isNull());
        EXPECT_TRUE(reddish(at(read, 50, top + 50))) << std::hex << at(read, 50, top + 50);
        EXPECT_TRUE(bluish(at(read, 150, top + 50))) << std::hex << at(read, 150, top + 50);
    }
}

// Past the limits a picture is refused when the template is read (or the file
// chosen in the designer), saying why; nothing is left to vanish when printed.
TEST(Pictures, TooLargeIsRefusedWhenReadWithTheReason) {
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *reason;
    };
    const std::vector<Case> cases = {
        {"64 megapíxeles", pngHead(8000, 8000, 8, 2), "megapíxeles"},
        {"36 megapíxeles de 16 bits", pngHead(6000, 6000, 16, 6), "16 bits"},
        {"lado de 13.000", pngHead(13000, 100, 8, 2), "lado mayor"},
        {"no es una imagen", QByteArray("esto no es una imagen"), "no es una imagen"},
    };
    QTemporaryDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(acceptableImage(c.bytes));
        EXPECT_TRUE(decodeImage(c.bytes).isNull());
        EXPECT_TRUE(imageProblem(c.bytes).contains(QString::fromUtf8(c.reason))) << imageProblem(c.bytes).toStdString();
        const QByteArray blob = saveReport(withPicture(c.bytes));
        try {
            loadReport(blob);
            ADD_FAILURE() << "la plantilla se leyó";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().startsWith("La plantilla trae una imagen que no se puede usar"))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.reason))) << e.message().toStdString();
        }
        const QString file = dir.filePath("imagen.png");
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.bytes);
        f.close();
        QByteArray read("x");
        EXPECT_TRUE(readImageFile(file, read).contains(QString::fromUtf8(c.reason)));
        EXPECT_TRUE(read.isEmpty());
    }
    // Within the limits, a header of 16 bits a channel and 29 megapixels passes.
    EXPECT_EQ(imageProblem(pngHead(5800, 5000, 16, 6)), QString());
}
