/*
 * Keeps registry-like keys and values in an INI file: a key is a section, and an integer is told
 * from a string by the "dword:" in front of it. A caller opens a key first; current_ holds its
 * normalised path, and value calls without an open key find nothing or fail. The readers go
 * through valueExists, and parseInteger decides what counts as a number.
 */
#include "plataforma/sistema/registry.h"

#include "plataforma/sistema/paths.h"

namespace sys {

namespace {

const QLatin1String kDword("dword:");

std::optional<int> parseInteger(const QString &text) {
    const QString t = text.trimmed();
    bool ok = false;
    if (t.startsWith(kDword, Qt::CaseInsensitive)) {
        const QString hex = t.mid(kDword.size()).trimmed();
        const uint n = hex.toUInt(&ok, 16);
        // All 32 bits are kept, so "dword:ffffffff" gives -1; more than eight digits are rejected.
        if (ok && !hex.isEmpty() && hex.size() <= 8) return int(n);  // a DWORD keeps its 32 bits
        return std::nullopt;
    }
    const int n = t.toInt(&ok, 10);
    return ok ? std::optional<int>(n) : std::nullopt;
}

}  // namespace

Registry::Registry() : Registry(installFile(QStringLiteral("Registro.ini"))) {}

Registry::Registry(const QString &fileName) : ini_(std::make_unique<IniFile>(fileName)) {}

Registry::~Registry() = default;

const QString &Registry::fileName() const { return ini_->fileName(); }

// "/Software//Norvane/" becomes "Software\Norvane", so that different spellings of a path reach
// the same section.
QString Registry::normalizePath(const QString &path) {
    QString p = path.trimmed();
    p.replace(u'/', u'\\');
    while (p.contains(QLatin1String("\\\\"))) p.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    while (p.startsWith(u'\\')) p.remove(0, 1);
    while (p.endsWith(u'\\')) p.chop(1);
    return p;
}

bool Registry::keyExists(const QString &path) const {
    const QString p = normalizePath(path);
    if (p.isEmpty()) return false;
    if (ini_->sectionExists(p)) return true;
    // The closing backslash keeps "Software\Nor" from matching "Software\Norvane"; only real
    // subkeys make a key exist without a section.
    const QString prefix = p + u'\\';
    for (const QString &s : ini_->readSections())
        if (s.startsWith(prefix, Qt::CaseInsensitive)) return true;
    return false;
}

bool Registry::openKey(const QString &path, bool create) {
    // Cleared first, so a failed open leaves no key open and later writes cannot land in the
    // previous one.
    current_.clear();
    const QString p = normalizePath(path);
    if (p.isEmpty()) return false;
    if (!keyExists(p) && !(create && ini_->addSection(p))) return false;
    current_ = p;
    return true;
}

bool Registry::valueExists(const QString &name) const { return hasCurrentKey() && ini_->valueExists(current_, name); }

Registry::Type Registry::valueType(const QString &name) const {
    if (!valueExists(name)) return Type::None;
    const QString v = ini_->readString(current_, name);
    // A malformed "dword:xyz" counts as a string, and so does a plain "42", though readInteger
    // accepts that as a number.
    return v.startsWith(kDword, Qt::CaseInsensitive) && parseInteger(v) ? Type::Integer : Type::String;
}

QVariant Registry::readValue(const QString &name) const {
    switch (valueType(name)) {
        case Type::None:
            return QVariant();
        case Type::Integer:
            return QVariant(*parseInteger(ini_->readString(current_, name)));
        case Type::String:
            break;
    }
    return QVariant(ini_->readString(current_, name));
}

QString Registry::readString(const QString &name, const QString &def) const {
    if (!valueExists(name)) return def;
    const QString v = ini_->readString(current_, name);
    // "dword:0000000a" comes back as "10".
    if (valueType(name) == Type::Integer) return QString::number(*parseInteger(v));
    return v;
}

std::optional<int> Registry::readInteger(const QString &name) const {
    if (!valueExists(name)) return std::nullopt;
    return parseInteger(ini_->readString(current_, name));
}

int Registry::readInteger(const QString &name, int def) const { return readInteger(name).value_or(def); }

bool Registry::writeString(const QString &name, const QString &value) {
    return hasCurrentKey() && ini_->writeString(current_, name, value);
}

bool Registry::writeInteger(const QString &name, int value) {
    // Through uint a negative number gets its 32-bit pattern: -1 is written as "dword:ffffffff"
    // and 10 as "dword:0000000a".
    return hasCurrentKey() &&
           ini_->writeString(current_, name, kDword + QStringLiteral("%1").arg(uint(value), 8, 16, QLatin1Char('0')));
}

bool Registry::deleteValue(const QString &name) { return hasCurrentKey() && ini_->deleteKey(current_, name); }

}  // namespace sys
