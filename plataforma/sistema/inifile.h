// Windows-style INI files.
//
// The files are shared with the programs' earlier Windows installations and edited by
// hand, so they are read and written the way Windows does it: section and key names
// match without regard to case, a value is the text after the first '=' with the blanks
// around it removed and nothing else touched (no quoting, no escapes), and every other
// line (comments, blank lines, lines that are not keys, keys outside any section) is
// kept in place when the file is rewritten. Text is Windows-1252 with CRLF line ends;
// LF-only files read as well.
//
// A missing file reads as empty; the first write creates it (its folder must exist).
// Several sections of the same name read as one, the first occurrence of a key winning.
//
// In WriteThrough mode (the default) every write goes to disk at once, after reloading
// the file when it changed on disk, so that several IniFile objects (or programs) on one
// file do not undo each other's changes; reads reload a file that changed on disk too.
// In Buffered mode the file is read once and written by updateFile() (or on destruction
// when changes are pending).
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <vector>

namespace sys {

class IniFile {
public:
    enum class Mode { WriteThrough, Buffered };

    explicit IniFile(QString fileName, Mode mode = Mode::WriteThrough);
    ~IniFile();
    IniFile(const IniFile &) = delete;
    IniFile &operator=(const IniFile &) = delete;

    const QString &fileName() const { return fileName_; }

    QString readString(const QString &section, const QString &key, const QString &def = {}) const;
    // Decimal, or hexadecimal written "$1F" / "0x1F"; anything else gives def.
    int readInteger(const QString &section, const QString &key, int def = 0) const;
    // An integer value other than 0 is true; a value that is not an integer gives def.
    bool readBool(const QString &section, const QString &key, bool def = false) const;

    // Each returns false when the file could not be written (the change stays in memory).
    bool writeString(const QString &section, const QString &key, const QString &value);
    bool writeInteger(const QString &section, const QString &key, int value);
    bool writeBool(const QString &section, const QString &key, bool value);  // "1" / "0"

    bool sectionExists(const QString &section) const;
    bool valueExists(const QString &section, const QString &key) const;
    QStringList readSection(const QString &section) const;  // key names, in file order
    QStringList readSections() const;                       // section names, in file order

    // Adds an empty section when there is none of that name.
    bool addSection(const QString &section);
    // Removes every section of that name with all its lines.
    bool eraseSection(const QString &section);
    // Removes every line of that key in the sections of that name.
    bool deleteKey(const QString &section, const QString &key);

    // Writes pending changes. True when there was nothing to write or the write succeeded;
    // a failed write leaves the file as it was (see savefile.h) and lastError() says why.
    bool updateFile();
    const QString &lastError() const { return lastError_; }
    // Drops what is held in memory and reads the file again.
    void reload();

private:
    struct Line {
        enum Kind { Other, Section, Key } kind = Other;
        QString raw;    // the line as read (or as we compose it)
        QString name;   // section or key name, trimmed
        QString value;  // key value, trimmed
    };

    void load() const;
    void refreshIfChanged() const;
    bool commit();
    QString fileStamp() const;

    int findKey(const QString &section, const QString &key) const;
    std::vector<int> sectionHeaders(const QString &section) const;
    int sectionEnd(int header) const;  // index just past the section's last line
    void setValue(const QString &section, const QString &key, const QString &value);

    QString fileName_;
    Mode mode_;
    mutable std::vector<Line> lines_;
    mutable QString stamp_;  // size and modification time when last read or written
    bool dirty_ = false;
    QString lastError_;
};

}  // namespace sys
