/*
 * Stores prepared report pages, searches their texts, and converts them to and from the program's
 * own file format. Items point at the document's fonts and pictures by index, so those tables may
 * grow but must not be reordered while items exist. save() writes what toBytes() builds and load()
 * hands a whole file to fromBytes(); these two must treat the same fields in the same order.
 * Reading checks the counts and indexes it meets and throws an Error rather than return a
 * half-read document.
 */
#include "plataforma/informes/document.h"

#include "plataforma/sistema/savefile.h"

#include <QBuffer>
#include <QDataStream>
#include <QFile>
#include <QFont>

#include <algorithm>
#include <cmath>
#include <map>

namespace rpt {

namespace {

// QDataStream writes integers high byte first by default, so the file starts with the bytes 54 51
// 52 50, which read as TQRP.
constexpr quint32 kMagic = 0x54515250;  // "TQRP"
constexpr quint32 kVersion = 1;
constexpr qint64 kMaxFile = 256LL * 1024 * 1024;
// fromBytes() compares each stored count with its limit before it loops or reserves memory, so
// that a wild count in a damaged file is refused early.
constexpr quint32 kMaxPages = 100000;
constexpr quint32 kMaxItemsPerPage = 200000;
constexpr quint32 kMaxFonts = 10000;
constexpr quint32 kMaxImages = 10000;

Error damaged() {
    return Error(QStringLiteral("El fichero no es un informe preparado de este programa o está dañado."),
                 Error::Kind::Invalid);
}

}  // namespace

QFont toQFont(const Font &f) {
    QFont q(f.family);
    // A size of zero or less becomes 9 points, because Qt does not accept a point size that is not
    // positive.
    q.setPointSizeF(f.size > 0 ? f.size : 9);
    q.setBold(f.bold);
    q.setItalic(f.italic);
    q.setUnderline(f.underline);
    q.setStrikeOut(f.strikeOut);
    q.setHintingPreference(QFont::PreferNoHinting);
    q.setKerning(false);
    return q;
}

int Document::fontIndex(const Font &f) {
    // Equal fonts share one entry. New ones go at the end, so indexes already stored in items stay
    // valid.
    for (size_t i = 0; i < fonts.size(); ++i)
        if (fonts[i] == f) return static_cast<int>(i);
    fonts.push_back(f);
    return static_cast<int>(fonts.size()) - 1;
}

int Document::addImage(const QImage &image) {
    // Equal cache keys mean the same shared pixels and settle the question at once; the comparison
    // of contents finds equal pictures that were decoded separately.
    for (size_t i = 0; i < images.size(); ++i)
        if (images[i].cacheKey() == image.cacheKey() || images[i] == image) return static_cast<int>(i);
    images.push_back(image);
    return static_cast<int>(images.size()) - 1;
}

QStringList Document::pageLines(int page) const {
    QStringList out;
    if (page < 0 || page >= pageCount()) return out;
    std::vector<const Item *> texts;
    for (const Item &it : pages[static_cast<size_t>(page)].items)
        if (it.kind == ItemKind::Text && !it.text.isEmpty()) texts.push_back(&it);
    std::stable_sort(texts.begin(), texts.end(), [](const Item *a, const Item *b) {
        if (std::fabs(a->origin.y() - b->origin.y()) > 0.5) return a->origin.y() < b->origin.y();
        return a->origin.x() < b->origin.x();
    });
    // Marks that no row has been started, so a page without texts gives an empty list instead of
    // one blank row.
    double lineY = -1e9;
    QString line;
    for (const Item *t : texts) {
        // Baselines up to 0.5 mm apart share a row: 20.0 and 20.4 are joined, 20.0 and 20.6 give
        // two rows. lineY keeps the baseline of the row's first text, not that of the last one
        // joined.
        if (std::fabs(t->origin.y() - lineY) > 0.5) {
            if (lineY > -1e9) out << line;
            line = t->text;
            lineY = t->origin.y();
        } else {
            line += QLatin1Char(' ') + t->text;
        }
    }
    if (lineY > -1e9) out << line;
    return out;
}

QStringList Document::pageTexts(int page) const {
    QStringList out;
    if (page < 0 || page >= pageCount()) return out;
    for (const Item &it : pages[static_cast<size_t>(page)].items)
        if (it.kind == ItemKind::Text) out << it.text;
    return out;
}

std::vector<const Item *> Document::findText(int page, const QString &text) const {
    std::vector<const Item *> out;
    if (page < 0 || page >= pageCount()) return out;
    for (const Item &it : pages[static_cast<size_t>(page)].items)
        if (it.kind == ItemKind::Text && it.text == text) out.push_back(&it);
    return out;
}

// ---------------------------------------------------------------- our file

QByteArray Document::toBytes() const {
    QByteArray body;
    {
        QDataStream s(&body, QIODevice::WriteOnly);
        // Pinned so that the encoding of strings, points and rectangles does not change with the
        // Qt library in use; fromBytes() sets the same version.
        s.setVersion(QDataStream::Qt_6_0);
        s << title;
        s << quint32(fonts.size());
        for (const Font &f : fonts) s << f.family << f.size << f.bold << f.italic << f.underline << f.strikeOut;
        s << quint32(images.size());
        for (const QImage &img : images) {
            // A null picture leaves this block empty, and fromBytes() turns an empty block back
            // into a null picture, so the indexes of the pictures after it do not shift.
            QByteArray png;
            QBuffer b(&png);
            b.open(QIODevice::WriteOnly);
            img.save(&b, "PNG");
            s << png;
        }
        s << quint32(pages.size());
        for (const DocPage &p : pages) {
            s << p.width << p.height << quint32(p.items.size());
            for (const Item &it : p.items) {
                s << quint8(it.kind) << it.rect << it.origin << it.end << it.text << qint32(it.font)
                  << quint32(it.color) << quint32(it.fill) << it.pen << it.radius << qint32(it.image)
                  << quint8(it.scale);
            }
        }
        // After the pages, where their bands lie: a reader that does not know
        // them stops before them.
        for (const DocPage &p : pages) s << p.bodyTop << p.bodyBottom;
        // Then where each rich text's part starts.
        for (const DocPage &p : pages)
            for (const Item &it : p.items)
                if (it.kind == ItemKind::RichText) s << it.from;
        // Then what the spreadsheet reads of each text.
        for (const DocPage &p : pages)
            for (const Item &it : p.items)
                if (it.kind == ItemKind::Text) s << it.line << it.furniture << it.whole;
    }
    QByteArray out;
    QDataStream head(&out, QIODevice::WriteOnly);
    head << kMagic << kVersion;
    head << qCompress(body, 6);
    return out;
}

void Document::save(const QString &path) const {
    const sys::WriteResult written = sys::writeFileWhole(path, toBytes());
    if (!written)
        throw Error(QStringLiteral("No se puede grabar el informe en el fichero %1:\n%2").arg(path, written.reason),
                    Error::Kind::Output);
}

std::shared_ptr<Document> Document::load(const QString &path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("No se puede abrir el fichero %1:\n%2").arg(path, f.errorString()),
                    Error::Kind::Invalid);
    // Checked before readAll(), so that an oversized file is not brought into memory first.
    if (f.size() > kMaxFile)
        throw Error(QStringLiteral("El fichero %1 es demasiado grande para ser un informe.").arg(path),
                    Error::Kind::TooLarge);
    return fromBytes(f.readAll());
}

std::shared_ptr<Document> Document::fromBytes(const QByteArray &bytes) {
    QDataStream head(bytes);
    quint32 magic = 0, version = 0;
    head >> magic >> version;
    if (head.status() != QDataStream::Ok || magic != kMagic) throw damaged();
    if (version > kVersion)
        throw Error(QStringLiteral("El informe se grabó con una versión más moderna del programa."),
                    Error::Kind::NewerVersion);
    QByteArray packed;
    head >> packed;
    if (head.status() != QDataStream::Ok || packed.size() < 4) throw damaged();
    // qCompress keeps the unpacked size in its first four bytes: check it before unpacking.
    const quint32 unpacked = (quint32(uchar(packed[0])) << 24) | (quint32(uchar(packed[1])) << 16) |
                             (quint32(uchar(packed[2])) << 8) | quint32(uchar(packed[3]));
    // Four times the file limit is 1 GiB, 1073741824 bytes, which still fits in 32 bits.
    if (unpacked > quint32(kMaxFile) * 4)
        throw Error(QStringLiteral("El informe es demasiado grande."), Error::Kind::TooLarge);
    const QByteArray body = qUncompress(packed);
    if (body.isEmpty()) throw damaged();

    auto doc = std::make_shared<Document>();
    QDataStream s(body);
    s.setVersion(QDataStream::Qt_6_0);
    quint32 n = 0;
    s >> doc->title >> n;
    if (s.status() != QDataStream::Ok || n > kMaxFonts) throw damaged();
    for (quint32 i = 0; i < n; ++i) {
        Font f;
        s >> f.family >> f.size >> f.bold >> f.italic >> f.underline >> f.strikeOut;
        doc->fonts.push_back(f);
    }
    s >> n;
    if (s.status() != QDataStream::Ok || n > kMaxImages) throw damaged();
    for (quint32 i = 0; i < n; ++i) {
        QByteArray png;
        s >> png;
        QImage img;
        if (!png.isEmpty() && !img.loadFromData(png, "PNG")) throw damaged();
        doc->images.push_back(img);
    }
    s >> n;
    if (s.status() != QDataStream::Ok || n > kMaxPages) throw damaged();
    for (quint32 i = 0; i < n; ++i) {
        DocPage p;
        quint32 items = 0;
        s >> p.width >> p.height >> items;
        if (s.status() != QDataStream::Ok || items > kMaxItemsPerPage) throw damaged();
        p.items.reserve(items);
        for (quint32 k = 0; k < items; ++k) {
            Item it;
            quint8 kind = 0, scale = 0;
            qint32 font = -1, image = -1;
            quint32 color = 0, fill = 0;
            s >> kind >> it.rect >> it.origin >> it.end >> it.text >> font >> color >> fill >> it.pen >> it.radius >>
                image >> scale;
            if (s.status() != QDataStream::Ok || kind > quint8(ItemKind::RichText) ||
                scale > quint8(ImageScale::Original))
                throw damaged();
            // An index of -1 passes, as it means that the item has no font or no picture. One at
            // or past the end of its table marks the file as damaged.
            if (font >= qint32(doc->fonts.size()) || image >= qint32(doc->images.size())) throw damaged();
            it.kind = ItemKind(kind);
            it.scale = ImageScale(scale);
            it.font = font;
            it.image = image;
            it.color = color;
            it.fill = fill;
            p.items.push_back(std::move(it));
        }
        doc->pages.push_back(std::move(p));
    }
    if (s.status() != QDataStream::Ok) throw damaged();
    // Each block after the pages is optional: a file that ends before one keeps the defaults of
    // its fields, such as a bodyTop of -1. The blocks carry no tag or count, so their order must
    // match toBytes() and a new one can go just at the end.
    if (!s.atEnd()) {
        for (DocPage &p : doc->pages) s >> p.bodyTop >> p.bodyBottom;
        if (s.status() != QDataStream::Ok) throw damaged();
    }
    if (!s.atEnd()) {
        // Which items have a value here follows from the kinds read above, so this loop must pick
        // the same items, in the same order, as its twin in toBytes().
        for (DocPage &p : doc->pages)
            for (Item &it : p.items)
                if (it.kind == ItemKind::RichText) s >> it.from;
        if (s.status() != QDataStream::Ok) throw damaged();
    }
    if (!s.atEnd()) {
        for (DocPage &p : doc->pages)
            for (Item &it : p.items)
                if (it.kind == ItemKind::Text) s >> it.line >> it.furniture >> it.whole;
        if (s.status() != QDataStream::Ok) throw damaged();
    }
    return doc;
}

}  // namespace rpt
