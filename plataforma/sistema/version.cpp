/*
 * Builds the version details once, on the first request, and looks them up by trimmed, lower-cased
 * key.
 */
#include "plataforma/sistema/version.h"

#include <QStringList>

#ifndef TARVO_VERSION
#error "TARVO_VERSION comes from the build"
#endif

namespace sys {

namespace {

QString fourPart(const QString &version) {
    QStringList parts = version.split(u'.', Qt::SkipEmptyParts);
    while (parts.size() < 4) parts << QStringLiteral("0");
    return parts.mid(0, 4).join(u'.');
}

}  // namespace

const VersionInfo &versionInfo() {
    static const VersionInfo info{fourPart(QStringLiteral(TARVO_VERSION)), QStringLiteral("Contratos y Suscripciones"),
                                  QStringLiteral("Tarvo"), QStringLiteral("Norvane")};
    return info;
}

std::optional<QString> versionValue(const QString &key) {
    const VersionInfo &v = versionInfo();
    const QString k = key.trimmed().toLower();
    if (k == u"fileversion" || k == u"productversion") return v.fileVersion;
    if (k == u"comments") return v.comments;
    if (k == u"productname") return v.productName;
    if (k == u"companyname") return v.companyName;
    return std::nullopt;
}

}  // namespace sys
