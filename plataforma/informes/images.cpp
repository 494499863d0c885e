/*
 * Judges a picture by its header and decodes it only when it passes. The checks on bytes, on a
 * file and on decoding all meet in one private test of sides, pixels and decoded memory, so they
 * agree on what is refused. Failure travels as a Spanish reason, empty for success, or as a null
 * image from the decoder.
 */
#include "plataforma/informes/images.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <algorithm>

namespace rpt {

namespace {

// The memory the decoder takes for the picture: at least four bytes a pixel,
// more for pictures of more bits.
qint64 decodedBytes(QImageReader &reader) {
    const QSize s = reader.size();
    const QImage::Format f = reader.imageFormat();
    // An unknown format counts as 32 bits. At 64 bits a pixel, 30 megapixels take exactly the
    // 240,000,000 bytes allowed.
    const int bits = f == QImage::Format_Invalid ? 32 : std::max(32, int(QImage::toPixelFormat(f).bitsPerPixel()));
    return qint64(s.width()) * s.height() * (bits / 8);
}

QString problem(QImageReader &reader) {
    if (!reader.canRead()) return QStringLiteral("el fichero no es una imagen que se pueda leer");
    const QSize s = reader.size();
    if (!s.isValid()) return QStringLiteral("el fichero no es una imagen que se pueda leer");
    if (s.width() > kMaxImageSide || s.height() > kMaxImageSide)
        return QStringLiteral("la imagen mide %1 × %2 píxeles y el lado mayor admitido es de %3")
            .arg(s.width())
            .arg(s.height())
            .arg(kMaxImageSide);
    // Up to 32 bits both limits meet at 60 megapixels; the memory test matters for deeper
    // pictures: 8000 × 5000 at 64 bits needs 320,000,000 bytes and is refused.
    if (qint64(s.width()) * s.height() > kMaxImagePixels || decodedBytes(reader) > kMaxImageMemory)
        return QStringLiteral("la imagen tiene %1 megapíxeles y se admiten %2 (%3 si es de 16 bits por canal)")
            .arg(double(s.width()) * s.height() / 1e6, 0, 'f', 1)
            .arg(kMaxImagePixels / 1000000)
            .arg(kMaxImageMemory / 8 / 1000000);
    return {};
}

QString tooManyBytes(qint64 size) {
    return QStringLiteral("el fichero ocupa %1 MB y se admiten %2")
        .arg(size / (1024 * 1024))
        .arg(kMaxImageBytes / (1024 * 1024));
}

// 240,000,000 bytes divide to 228 whole MB; the added one keeps a picture at the very limit
// decodable.
void limit(QImageReader &reader) {
    // The decoder refuses by default what takes more than 128 MB: ours is the limit.
    reader.setAllocationLimit(static_cast<int>(kMaxImageMemory / (1024 * 1024)) + 1);
}

}  // namespace

QString imageProblem(const QByteArray &bytes) {
    if (bytes.isEmpty()) return QStringLiteral("el fichero está vacío");
    if (bytes.size() > kMaxImageBytes) return tooManyBytes(bytes.size());
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return problem(reader);
}

QString readImageFile(const QString &path, QByteArray &bytes) {
    bytes.clear();
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return f.errorString();
    // Tested before reading, so an oversized file is never loaded.
    if (f.size() > kMaxImageBytes) return tooManyBytes(f.size());
    bytes = f.readAll();
    const QString why = imageProblem(bytes);
    // The caller gets bytes only together with an empty reason.
    if (!why.isEmpty()) bytes.clear();
    return why;
}

QImage decodeImage(const QByteArray &bytes) {
    if (bytes.isEmpty() || bytes.size() > kMaxImageBytes) return {};
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!problem(reader).isEmpty()) return {};
    limit(reader);
    // Damaged pixel data behind a good header still ends here as a null image.
    return reader.read();
}

}  // namespace rpt
