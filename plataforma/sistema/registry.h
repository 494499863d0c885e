// Stand-in for the machine part of the Windows registry (HKEY_LOCAL_MACHINE).
//
// Keys are sections of "Registro.ini" in the installation folder, named by their path
// without the leading backslash ("Software\Norvane\Kelvo SQL"); values are the keys of
// the section. Integer values are written as "dword:" and eight hexadecimal digits, as
// registry exports do, string values as their text; an administrator may edit the file
// by hand, and a plain decimal text reads as an integer too.
//
// A file that cannot be written (no rights on the folder) behaves as the registry does
// for a user without rights: reads see what is there, writes report failure.
#pragma once

#include "plataforma/sistema/inifile.h"

#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

namespace sys {

class Registry {
public:
    enum class Type { None, String, Integer };

    Registry();                                  // Registro.ini of the installation folder
    explicit Registry(const QString &fileName);  // another file (tests)
    ~Registry();

    const QString &fileName() const;

    // Opens a key. Without create, a key that does not exist fails; a key exists when its
    // section does or when it has subkeys.
    bool openKey(const QString &path, bool create);
    bool hasCurrentKey() const { return !current_.isEmpty(); }
    const QString &currentPath() const { return current_; }
    bool keyExists(const QString &path) const;

    bool valueExists(const QString &name) const;
    Type valueType(const QString &name) const;
    // Null when the value is missing, an int for an integer value, a QString otherwise.
    QVariant readValue(const QString &name) const;
    QString readString(const QString &name, const QString &def = {}) const;
    std::optional<int> readInteger(const QString &name) const;
    int readInteger(const QString &name, int def) const;

    // False when no key is open or the file could not be written.
    bool writeString(const QString &name, const QString &value);
    bool writeInteger(const QString &name, int value);
    bool deleteValue(const QString &name);

    static QString normalizePath(const QString &path);

private:
    std::unique_ptr<IniFile> ini_;
    QString current_;
};

}  // namespace sys
