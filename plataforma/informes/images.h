// Pictures of templates and blob fields, decoded within limits: a template or
// a field may come from an untrusted file, so a picture too large in bytes or in
// pixels is refused before it is decoded. Internal to the report layer.
#pragma once

#include <QByteArray>
#include <QImage>

namespace rpt {

inline constexpr qsizetype kMaxImageBytes = 16 * 1024 * 1024;
inline constexpr int kMaxImageSide = 12000;
inline constexpr qint64 kMaxImagePixels = 60LL * 1000 * 1000;

// A null image when the bytes are not a picture or pass the limits.
QImage decodeImage(const QByteArray &bytes);
// Whether the bytes are a picture within the limits (reads only its header).
bool acceptableImage(const QByteArray &bytes);

}  // namespace rpt
