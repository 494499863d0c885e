#include "plataforma/informes/images.h"

#include <QBuffer>
#include <QImageReader>

namespace rpt {

namespace {

bool withinLimits(QImageReader &reader)
{
    const QSize s = reader.size();
    if (!s.isValid() || s.width() > kMaxImageSide || s.height() > kMaxImageSide) return false;
    return qint64(s.width()) * s.height() <= kMaxImagePixels;
}

}  // namespace

bool acceptableImage(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxImageBytes) return false;
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.canRead() && withinLimits(reader);
}

QImage decodeImage(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > kMaxImageBytes) return {};
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    if (!reader.canRead() || !withinLimits(reader)) return {};
    QImage img = reader.read();
    return img;
}

}  // namespace rpt
