// Pictures of templates and blob fields, decoded within limits: a template or
// a field may come from an untrusted file, so a picture too large in bytes, in
// pixels or in the memory its decoded pixels take is refused before it is
// decoded. What the template layer accepts is what the decoder decodes: the
// decoder's own allocation limit is set to ours.
// Internal to the report layer.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace rpt {

inline constexpr qsizetype kMaxImageBytes = 16 * 1024 * 1024;
inline constexpr int kMaxImageSide = 12000;
inline constexpr qint64 kMaxImagePixels = 60LL * 1000 * 1000;
// The decoded pixels: four bytes a pixel for 60 megapixels (a picture of 16
// bits a channel takes eight, so up to 30).
inline constexpr qint64 kMaxImageMemory = 4 * kMaxImagePixels;

// A null image when the bytes are not a picture or pass the limits.
QImage decodeImage(const QByteArray &bytes);
// Why the bytes are not a picture that can be used (reads only its header):
// empty when they are one.
QString imageProblem(const QByteArray &bytes);
// Reads a picture file within the limits: empty when bytes hold a picture
// that can be used, else why not.
QString readImageFile(const QString &path, QByteArray &bytes);
// Whether the bytes are a picture within the limits.
inline bool acceptableImage(const QByteArray &bytes) { return imageProblem(bytes).isEmpty(); }

}  // namespace rpt
