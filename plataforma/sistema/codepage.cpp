/*
 * Converts text to and from Windows-1252 through one shared codec, looked up on first use, and
 * picks a codec by character set name. The name is first reduced to bare capitals, then tried
 * against fixed names and two numbered patterns, ending in nullptr.
 */
#include "plataforma/sistema/codepage.h"

#include <QRegularExpression>
#include <QTextCodec>

namespace sys {

namespace {

QTextCodec *windows1252() {
    static QTextCodec *const codec = QTextCodec::codecForName("Windows-1252");
    return codec;
}

}  // namespace

QString fromWindows1252(const QByteArray &bytes) { return windows1252()->toUnicode(bytes); }

QByteArray toWindows1252(const QString &text) { return windows1252()->fromUnicode(text); }

QTextCodec *codecFor(const QString &charsetName) {
    QString n = charsetName.trimmed().toUpper();
    // The patterns below rely on the separators being gone: "iso8859_15" becomes ISO885915, from
    // which the second takes 15.
    n.remove(u'_');
    n.remove(u'-');
    if (n.isEmpty() || n == u"NONE" || n == u"ASCII" || n == u"WIN1252") return windows1252();
    if (n == u"UTF8" || n == u"UNICODEFSS") return QTextCodec::codecForName("UTF-8");
    if (n == u"LATIN1") return QTextCodec::codecForName("ISO-8859-1");
    static const QRegularExpression win(QStringLiteral("^WIN(125[0-8])$"));
    static const QRegularExpression iso(QStringLiteral("^ISO8859([0-9]{1,2})$"));
    if (const auto m = win.match(n); m.hasMatch())
        return QTextCodec::codecForName("windows-" + m.captured(1).toLatin1());
    if (const auto m = iso.match(n); m.hasMatch())
        return QTextCodec::codecForName("ISO-8859-" + m.captured(1).toLatin1());
    return nullptr;
}

}  // namespace sys
