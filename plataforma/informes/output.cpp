#include "plataforma/informes/output.h"

#include "plataforma/informes/pdfwriter.h"
#include "plataforma/informes/richtext.h"
#include "plataforma/sistema/process.h"
#include "plataforma/sistema/savefile.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGlyphRun>
#include <QRawFont>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSvgGenerator>

#include <cmath>
#include <optional>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace rpt {

namespace {

QPageLayout layoutOf(const DocPage &page) {
    // A sheet wider than high is a landscape page of the upright size.
    if (page.width > page.height)
        return QPageLayout(QPageSize(QSizeF(page.height, page.width), QPageSize::Millimeter), QPageLayout::Landscape,
                           QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    return QPageLayout(QPageSize(QSizeF(page.width, page.height), QPageSize::Millimeter), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QString numberedName(const QString &path, int page, int pages) {
    if (pages <= 1 || page == 0) return path;
    const QFileInfo fi(path);
    const QString suffix = fi.suffix();
    QString base = path;
    if (!suffix.isEmpty()) base.chop(suffix.size() + 1);
    return suffix.isEmpty() ? QStringLiteral("%1_%2").arg(base).arg(page + 1)
                            : QStringLiteral("%1_%2.%3").arg(base).arg(page + 1).arg(suffix);
}

Error writeError(const QString &path, const QString &why = {}) {
    QString text = QStringLiteral("No se puede grabar el fichero %1.").arg(path);
    if (!why.isEmpty()) text += QLatin1Char('\n') + why;
    return Error(text, Error::Kind::Output);
}

// While a long document is written the PDF and print engines make and drop a
// page's worth of buffers again and again; the allocator would give that memory
// back to the system and take it again for every page (most of the time of a
// long listing). The heap keeps it while the document is written, and gives
// it back once at the end.
class KeepHeapWhileWriting {
public:
    KeepHeapWhileWriting() {
#if defined(__GLIBC__)
        ::mallopt(M_MMAP_THRESHOLD, 64 * 1024 * 1024);
        ::mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
        ::mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif
    }
    ~KeepHeapWhileWriting() {
#if defined(__GLIBC__)
        ::mallopt(M_TOP_PAD, 0);
        ::mallopt(M_TRIM_THRESHOLD, 128 * 1024);
        ::mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
        sys::trimMemory();
    }
    KeepHeapWhileWriting(const KeepHeapWhileWriting &) = delete;
    KeepHeapWhileWriting &operator=(const KeepHeapWhileWriting &) = delete;
};

// Lines of text drawn as runs of glyphs of the document's own fonts: the
// engine has broken and placed them already, so the text engine's shaping
// (the bulk of the time of a long listing) is not needed again. A line with a
// character the font lacks, or a device whose dots are not square, goes the
// ordinary way (QPainter::drawText, with font fallback).
class GlyphCache {
public:
    // Without runs every text is drawn with drawText: a drawing that keeps its
    // texts as texts (SVG) gets them so, not as the outlines of their glyphs.
    GlyphCache(const Document &doc, double dpiX, double dpiY, bool runs = true)
        : doc_(doc), usable_(runs && std::fabs(dpiX - dpiY) < 0.01), snap_(dpiY >= 300), dpi_(dpiY), dpiX_(dpiX) {
        for (const Font &f : doc.fonts) fonts_.push_back(toQFont(f));
        raws_.resize(fonts_.size());
    }
    const std::vector<QFont> &fonts() const { return fonts_; }

    // Draws the texts of items [from, to) (one font, one colour, one baseline)
    // as a single run, at the device scale sx, sy. False when it cannot: the
    // caller draws them one by one then.
    bool draw(QPainter &p, const std::vector<Item> &items, size_t from, size_t to, double sx, double sy) {
        const int font = items[from].font;
        if (!usable_ || font < 0 || font >= static_cast<int>(raws_.size())) return false;
        auto &slot = raws_[static_cast<size_t>(font)];
        if (!slot) {
            QRawFont raw = QRawFont::fromFont(fonts_[static_cast<size_t>(font)]);
            if (raw.isValid()) raw.setPixelSize(doc_.fonts[static_cast<size_t>(font)].size * dpi_ / 72.0);
            slot = raw;
        }
        const QRawFont &raw = *slot;
        if (!raw.isValid()) return false;
        const Font &f = doc_.fonts[static_cast<size_t>(font)];
        // An underline or a strike would run across the gaps between the texts.
        if ((f.underline || f.strikeOut) && to - from > 1) return false;
        glyphs_.clear();
        positions_.clear();
        // On paper and in PDF a glyph is placed on whole device dots (a few
        // hundredths of a millimetre): the PDF writer spells every position out,
        // and whole numbers are a fraction of the bytes to write and compress.
        const auto at = [this](double v) { return snap_ ? std::round(v) : v; };
        const double x0 = at(items[from].origin.x() * sx);
        for (size_t i = from; i < to; ++i) {
            const QString &text = items[i].text;
            const QList<quint32> g = raw.glyphIndexesForString(text);
            if (g.size() != text.size() || g.contains(0)) return false;
            const QList<QPointF> advances = raw.advancesForGlyphIndexes(g, QRawFont::UseDesignMetrics);
            double x = items[i].origin.x() * sx - x0;
            for (qsizetype k = 0; k < g.size(); ++k) {
                glyphs_.push_back(g[k]);
                positions_.push_back(QPointF(at(x), 0));
                x += advances[k].x();
            }
        }
        if (glyphs_.isEmpty()) return true;
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs_);
        run.setPositions(positions_);
        run.setUnderline(f.underline);
        run.setStrikeOut(f.strikeOut);
        p.drawGlyphRun(QPointF(x0, at(items[from].origin.y() * sy)), run);
        return true;
    }

private:
    const Document &doc_;
    std::vector<QFont> fonts_;
    bool usable_;
    bool snap_;
    double dpi_, dpiX_;
    std::vector<std::optional<QRawFont>> raws_;
    QList<quint32> glyphs_;
    QList<QPointF> positions_;
};

void paintPage(QPainter &p, const Document &doc, int page, double dpiX, double dpiY, GlyphCache &glyphs);

void drawPages(QPainter &p, QPagedPaintDevice &device, const Document &doc, double dpiX, double dpiY, int from,
               int to) {
    KeepHeapWhileWriting heap;
    GlyphCache glyphs(doc, dpiX, dpiY);  // fonts looked up once for all the pages
    for (int i = from; i <= to; ++i) {
        if (i > from) {
            device.setPageLayout(layoutOf(doc.pages[static_cast<size_t>(i)]));
            if (!device.newPage())
                throw Error(QStringLiteral("No se puede empezar una página nueva."), Error::Kind::Output);
        }
        paintPage(p, doc, i, dpiX, dpiY, glyphs);
    }
}

}  // namespace

void renderPage(QPainter &p, const Document &doc, int page, double dpiX, double dpiY) {
    GlyphCache glyphs(doc, dpiX, dpiY);
    paintPage(p, doc, page, dpiX, dpiY, glyphs);
}

namespace {

void paintPage(QPainter &p, const Document &doc, int page, double dpiX, double dpiY, GlyphCache &glyphs) {
    if (page < 0 || page >= doc.pageCount()) return;
    const double sx = dpiX / 25.4, sy = dpiY / 25.4;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    const std::vector<QFont> &fonts = glyphs.fonts();
    int currentFont = -1;
    QRgb currentColor = 0;
    bool penSet = false;
    auto mapRect = [&](const QRectF &r) {
        return QRectF(r.left() * sx, r.top() * sy, r.width() * sx, r.height() * sy);
    };
    const std::vector<Item> &items = doc.pages[static_cast<size_t>(page)].items;
    for (size_t index = 0; index < items.size(); ++index) {
        const Item &it = items[index];
        switch (it.kind) {
            case ItemKind::Text: {
                if (it.font >= 0 && it.font != currentFont && it.font < static_cast<int>(fonts.size())) {
                    p.setFont(fonts[static_cast<size_t>(it.font)]);
                    currentFont = it.font;
                }
                if (!penSet || currentColor != it.color) {
                    p.setPen(QColor::fromRgba(it.color));
                    currentColor = it.color;
                    penSet = true;
                }
                // The texts that follow on the same line in the same font and colour (the
                // fields of a row) go in one run.
                size_t end = index + 1;
                while (end < items.size() && items[end].kind == ItemKind::Text && items[end].font == it.font &&
                       items[end].color == it.color && items[end].origin.y() == it.origin.y())
                    ++end;
                if (glyphs.draw(p, items, index, end, sx, sy)) {
                    index = end - 1;
                } else {
                    p.drawText(QPointF(it.origin.x() * sx, it.origin.y() * sy), it.text);
                }
                break;
            }
            case ItemKind::Rect: {
                const QRectF r = mapRect(it.rect);
                QPen pen = Qt::NoPen;
                if (it.pen > 0) pen = QPen(QColor::fromRgba(it.color), std::max(1.0, it.pen * sx));
                p.setPen(pen);
                p.setBrush(qAlpha(it.fill) ? QBrush(QColor::fromRgba(it.fill)) : QBrush(Qt::NoBrush));
                if (it.radius > 0)
                    p.drawRoundedRect(r, it.radius * sx, it.radius * sy);
                else
                    p.drawRect(r);
                p.setBrush(Qt::NoBrush);
                penSet = false;
                break;
            }
            case ItemKind::Line: {
                p.setPen(QPen(QColor::fromRgba(it.color), std::max(1.0, it.pen * sx), Qt::SolidLine, Qt::FlatCap));
                p.drawLine(QPointF(it.origin.x() * sx, it.origin.y() * sy), QPointF(it.end.x() * sx, it.end.y() * sy));
                penSet = false;
                break;
            }
            case ItemKind::Image: {
                if (it.image < 0 || it.image >= static_cast<int>(doc.images.size())) break;
                const QImage &img = doc.images[static_cast<size_t>(it.image)];
                if (img.isNull()) break;
                const QRectF target = mapRect(imageArea(it, img));
                if (it.scale == ImageScale::Original) {
                    p.save();
                    p.setClipRect(mapRect(it.rect));
                    p.drawImage(target, img);
                    p.restore();
                } else {
                    p.drawImage(target, img);
                }
                break;
            }
            case ItemKind::RichText:
                drawRichText(p, it.text, it.rect, sx, it.from);
                currentFont = -1;
                penSet = false;
                break;
        }
    }
    p.restore();
}

}  // namespace

QRectF imageArea(const Item &it, const QImage &img) {
    const QRectF &box = it.rect;
    if (it.scale == ImageScale::Fit) {
        QSizeF s = img.size();
        s.scale(box.size(), Qt::KeepAspectRatio);
        return QRectF(box.left() + (box.width() - s.width()) / 2, box.top() + (box.height() - s.height()) / 2,
                      s.width(), s.height());
    }
    if (it.scale == ImageScale::Original) {
        // Its own size (96 dots an inch when the picture does not say).
        const double dpmX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() : 3780;
        const double dpmY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() : 3780;
        return QRectF(box.topLeft(), QSizeF(img.width() / dpmX * 1000, img.height() / dpmY * 1000));
    }
    return box;
}

QImage pageImage(const Document &doc, int page, double dpi) {
    if (page < 0 || page >= doc.pageCount()) return {};
    const DocPage &pg = doc.pages[static_cast<size_t>(page)];
    const int w = std::max(1, static_cast<int>(std::lround(pg.width * dpi / 25.4)));
    const int h = std::max(1, static_cast<int>(std::lround(pg.height * dpi / 25.4)));
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    const int dpm = static_cast<int>(std::lround(dpi / 0.0254));
    img.setDotsPerMeterX(dpm);
    img.setDotsPerMeterY(dpm);
    img.fill(Qt::white);
    QPainter p(&img);
    renderPage(p, doc, page, dpi, dpi);
    p.end();
    return img;
}

void writeWhole(const QString &path, const QByteArray &bytes) {
    const sys::WriteResult written = sys::writeFileWhole(path, bytes);
    if (!written) throw writeError(path, written.reason);
}

void writePdf(const Document &doc, const QString &path) {
    if (doc.pageCount() == 0) throw Error(QStringLiteral("El informe no tiene páginas."), Error::Kind::Output);
    if (const std::optional<QByteArray> direct = directPdf(doc)) {
        writeWhole(path, *direct);
        return;
    }
    // Made in memory first: the file is only written once the whole document is there.
    QByteArray pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter w(&buffer);
        w.setResolution(600);
        w.setCreator(QStringLiteral("Tarvo"));
        w.setTitle(doc.title);
        w.setPageLayout(layoutOf(doc.pages.front()));
        QPainter p;
        if (!p.begin(&w)) throw writeError(path);
        drawPages(p, w, doc, w.resolution(), w.resolution(), 0, doc.pageCount() - 1);
        if (!p.end()) throw writeError(path);
    }
    writeWhole(path, pdf);
}

void printDocument(const Document &doc, const PrintOptions &options) {
    if (doc.pageCount() == 0) throw Error(QStringLiteral("El informe no tiene páginas."), Error::Kind::Output);
    const QStringList names = QPrinterInfo::availablePrinterNames();
    if (names.isEmpty())
        throw Error(QStringLiteral("No hay ninguna impresora instalada en este equipo.\nNo se ha impreso nada."),
                    Error::Kind::NoPrinter);
    QPrinterInfo info;
    if (options.printer.isEmpty()) {
        info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) info = QPrinterInfo::printerInfo(names.front());
    } else {
        for (const QString &n : names)
            if (n.compare(options.printer, Qt::CaseInsensitive) == 0) info = QPrinterInfo::printerInfo(n);
        if (info.isNull())
            throw Error(QStringLiteral("La impresora «%1» no está instalada en este equipo.\nNo se ha impreso nada.")
                            .arg(options.printer),
                        Error::Kind::NoPrinter);
    }
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(doc.title.isEmpty() ? QStringLiteral("Tarvo") : doc.title);
    printer.setCopyCount(std::max(1, options.copies));
    printer.setFullPage(true);
    const int from = options.fromPage > 0 ? std::min(options.fromPage, doc.pageCount()) - 1 : 0;
    const int to = options.toPage > 0 ? std::min(options.toPage, doc.pageCount()) - 1 : doc.pageCount() - 1;
    printer.setPageLayout(layoutOf(doc.pages[static_cast<size_t>(from)]));
    QPainter p;
    if (!p.begin(&printer))
        throw Error(QStringLiteral("No se puede imprimir en la impresora «%1».").arg(info.printerName()),
                    Error::Kind::Output);
    drawPages(p, printer, doc, printer.logicalDpiX(), printer.logicalDpiY(), from, std::max(from, to));
    if (!p.end())
        throw Error(QStringLiteral("La impresión en «%1» no se ha completado.").arg(info.printerName()),
                    Error::Kind::Output);
}

QStringList writeImages(const Document &doc, const QString &path, const char *format, double dpi) {
    if (doc.pageCount() == 0) throw Error(QStringLiteral("El informe no tiene páginas."), Error::Kind::Output);
    QStringList files;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const QString name = numberedName(path, i, doc.pageCount());
        QImage img = pageImage(doc, i, dpi);
        if (qstrcmp(format, "JPEG") == 0 || qstrcmp(format, "BMP") == 0)
            img = img.convertToFormat(QImage::Format_RGB32);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!img.save(&buffer, format, qstrcmp(format, "JPEG") == 0 ? 90 : -1)) throw writeError(name);
        writeWhole(name, bytes);
        files << name;
    }
    return files;
}

QStringList writeSvg(const Document &doc, const QString &path) {
    if (doc.pageCount() == 0) throw Error(QStringLiteral("El informe no tiene páginas."), Error::Kind::Output);
    QStringList files;
    constexpr double dpi = 96;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const QString name = numberedName(path, i, doc.pageCount());
        const DocPage &pg = doc.pages[static_cast<size_t>(i)];
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        {
            QSvgGenerator svg;
            svg.setOutputDevice(&buffer);
            svg.setResolution(static_cast<int>(dpi));
            const QSize px(static_cast<int>(std::lround(pg.width * dpi / 25.4)),
                           static_cast<int>(std::lround(pg.height * dpi / 25.4)));
            svg.setSize(px);
            svg.setViewBox(QRect(QPoint(0, 0), px));
            svg.setTitle(doc.title);
            QPainter p;
            if (!p.begin(&svg)) throw writeError(name);
            GlyphCache texts(doc, dpi, dpi, false);
            paintPage(p, doc, i, dpi, dpi, texts);
            p.end();
        }
        writeWhole(name, bytes);
        files << name;
    }
    return files;
}

}  // namespace rpt
