// Code pages of the host database and of the files shared with Windows installations.
#pragma once

#include <QByteArray>
#include <QString>

class QTextCodec;

namespace sys {

// Windows-1252 both ways. Every byte survives the round trip (the five bytes the code
// page leaves undefined map to the C1 control characters); characters the code page
// lacks are written as '?'.
QString fromWindows1252(const QByteArray &bytes);
QByteArray toWindows1252(const QString &text);

// The codec of a Firebird character set name, without regard to case and to '_' / '-'
// ("WIN1252", "win_1252", "ISO8859_1", "UTF8", "UTF-8", "UNICODE_FSS", "WIN1250"...).
// NONE, an empty name and ASCII give Windows-1252, since the host database stores its
// single-byte text in it. An unknown name (or OCTETS) gives nullptr.
QTextCodec *codecFor(const QString &charsetName);

}  // namespace sys
