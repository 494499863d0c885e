#include "plataforma/informes/output.h"

#include "plataforma/informes/richtext.h"

#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QSaveFile>
#include <QSvgGenerator>

#include <cmath>

namespace rpt {

namespace {

QPageLayout layoutOf(const DocPage &page)
{
    // A sheet wider than high is a landscape page of the upright size.
    if (page.width > page.height)
        return QPageLayout(QPageSize(QSizeF(page.height, page.width), QPageSize::Millimeter), QPageLayout::Landscape,
                           QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    return QPageLayout(QPageSize(QSizeF(page.width, page.height), QPageSize::Millimeter), QPageLayout::Portrait,
                       QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

QString numberedName(const QString &path, int page, int pages)
{
    if (pages <= 1 || page == 0) return path;
    const QFileInfo fi(path);
    const QString suffix = fi.suffix();
    QString base = path;
    if (!suffix.isEmpty()) base.chop(suffix.size() + 1);
    return suffix.isEmpty() ? QStringLiteral("%1_%2").arg(base).arg(page + 1)
                            : QStringLiteral("%1_%2.%3").arg(base).arg(page + 1).arg(suffix);
}

Error writeError(const QString &path, const QString &why = {})
{
    QString text = QStringLiteral("No se puede grabar el fichero %1.").arg(path);
    if (!why.isEmpty()) text += QLatin1Char('\n') + why;
    return Error(text, Error::Kind::Output);
}

void drawPages(QPainter &p, QPagedPaintDevice &device, const Document &doc, double dpiX, double dpiY, int from, int to)
{
    for (int i = from; i <= to; ++i) {
        if (i > from) {
            device.setPageLayout(layoutOf(doc.pages[static_cast<size_t>(i)]));
            if (!device.newPage()) throw Error(QStringLiteral("No se puede empezar una página nueva."), Error::Kind::Output);
        }
        renderPage(p, doc, i, dpiX, dpiY);
    }
}

}  // namespace

void renderPage(QPainter &p, const Document &doc, int page, double dpiX, double dpiY)
{
    if (page < 0 || page >= doc.pageCount()) return;
    const double sx = dpiX / 25.4, sy = dpiY / 25.4;
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    p.setRenderHint(QPainter::SmoothPixmapTransform, true);
    std::vector<QFont> fonts;
    fonts.reserve(doc.fonts.size());
    for (const Font &f : doc.fonts) fonts.push_back(toQFont(f));
    int currentFont = -1;
    QRgb currentColor = 0;
    bool penSet = false;
    auto mapRect = [&](const QRectF &r) { return QRectF(r.left() * sx, r.top() * sy, r.width() * sx, r.height() * sy); };
    for (const Item &it : doc.pages[static_cast<size_t>(page)].items) {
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
            p.drawText(QPointF(it.origin.x() * sx, it.origin.y() * sy), it.text);
            break;
        }
        case ItemKind::Rect: {
            const QRectF r = mapRect(it.rect);
            QPen pen = Qt::NoPen;
            if (it.pen > 0) pen = QPen(QColor::fromRgba(it.color), std::max(1.0, it.pen * sx));
            p.setPen(pen);
            p.setBrush(qAlpha(it.fill) ? QBrush(QColor::fromRgba(it.fill)) : QBrush(Qt::NoBrush));
            if (it.radius > 0) p.drawRoundedRect(r, it.radius * sx, it.radius * sy);
            else p.drawRect(r);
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
            const QRectF box = mapRect(it.rect);
            if (it.scale == ImageScale::Stretch) {
                p.drawImage(box, img);
            } else if (it.scale == ImageScale::Fit) {
                QSizeF s = img.size();
                s.scale(box.size(), Qt::KeepAspectRatio);
                const QRectF target(box.left() + (box.width() - s.width()) / 2, box.top() + (box.height() - s.height()) / 2,
                                    s.width(), s.height());
                p.drawImage(target, img);
            } else {
                // Its own size (96 dots an inch when the picture does not say), cut to the box.
                const double dpmX = img.dotsPerMeterX() > 0 ? img.dotsPerMeterX() : 3780;
                const double dpmY = img.dotsPerMeterY() > 0 ? img.dotsPerMeterY() : 3780;
                const QSizeF natural(img.width() / dpmX * 1000 * sx, img.height() / dpmY * 1000 * sy);
                p.save();
                p.setClipRect(box);
                p.drawImage(QRectF(box.topLeft(), natural), img);
                p.restore();
            }
            break;
        }
        case ItemKind::RichText:
            drawRichText(p, it.text, it.rect, sx);
            currentFont = -1;
            penSet = false;
            break;
        }
    }
    p.restore();
}

QImage pageImage(const Document &doc, int page, double dpi)
{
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

void writePdf(const Document &doc, const QString &path)
{
    if (doc.pageCount() == 0) throw Error(QStringLiteral("El informe no tiene páginas."), Error::Kind::Output);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) throw writeError(path, file.errorString());
    {
        QPdfWriter w(&file);
        w.setResolution(600);
        w.setCreator(QStringLiteral("Tarvo"));
        w.setTitle(doc.title);
        w.setPageLayout(layoutOf(doc.pages.front()));
        QPainter p;
        if (!p.begin(&w)) throw writeError(path);
        drawPages(p, w, doc, w.resolution(), w.resolution(), 0, doc.pageCount() - 1);
        if (!p.end()) throw writeError(path);
    }
    if (!file.commit()) throw writeError(path, file.errorString());
}

void printDocument(const Document &doc, const PrintOptions &options)
{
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
        throw Error(QStringLiteral("No se puede imprimir en la impresora «%1».").arg(info.printerName()), Error::Kind::Output);
    drawPages(p, printer, doc, printer.logicalDpiX(), printer.logicalDpiY(), from, std::max(from, to));
    if (!p.end()) throw Error(QStringLiteral("La impresión en «%1» no se ha completado.").arg(info.printerName()), Error::Kind::Output);
}

QStringList writeImages(const Document &doc, const QString &path, const char *format, double dpi)
{
    if (doc.pageCount() == 0) throw Error(QStringLiteral("El informe no tiene páginas."), Error::Kind::Output);
    QStringList files;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const QString name = numberedName(path, i, doc.pageCount());
        QImage img = pageImage(doc, i, dpi);
        if (qstrcmp(format, "JPEG") == 0 || qstrcmp(format, "BMP") == 0) img = img.convertToFormat(QImage::Format_RGB32);
        QSaveFile f(name);
        if (!f.open(QIODevice::WriteOnly) || !img.save(&f, format, qstrcmp(format, "JPEG") == 0 ? 90 : -1) || !f.commit())
            throw writeError(name, f.errorString());
        files << name;
    }
    return files;
}

QStringList writeSvg(const Document &doc, const QString &path)
{
    if (doc.pageCount() == 0) throw Error(QStringLiteral("El informe no tiene páginas."), Error::Kind::Output);
    QStringList files;
    constexpr double dpi = 96;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const QString name = numberedName(path, i, doc.pageCount());
        const DocPage &pg = doc.pages[static_cast<size_t>(i)];
        QSaveFile f(name);
        if (!f.open(QIODevice::WriteOnly)) throw writeError(name, f.errorString());
        {
            QSvgGenerator svg;
            svg.setOutputDevice(&f);
            svg.setResolution(static_cast<int>(dpi));
            const QSize px(static_cast<int>(std::lround(pg.width * dpi / 25.4)), static_cast<int>(std::lround(pg.height * dpi / 25.4)));
            svg.setSize(px);
            svg.setViewBox(QRect(QPoint(0, 0), px));
            svg.setTitle(doc.title);
            QPainter p;
            if (!p.begin(&svg)) throw writeError(name);
            renderPage(p, doc, i, dpi, dpi);
            p.end();
        }
        if (!f.commit()) throw writeError(name, f.errorString());
        files << name;
    }
    return files;
}

}  // namespace rpt
