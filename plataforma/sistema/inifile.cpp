/*
 * Holds the file in memory as a list of its lines, each with its original text and, for section
 * headers and keys, the parsed name and value. Lookups scan that list on each call, so an index
 * they return is good only until the next load, insertion or erase. In WriteThrough mode reads
 * reload when the file's stamp has changed, while writes reload, alter the list and save the whole
 * file. The dirty flag marks changes that exist only in memory; while it is set those reloads are
 * skipped, since loading would discard them.
 */
#include "plataforma/sistema/inifile.h"

#include "plataforma/sistema/codepage.h"
#include "plataforma/sistema/savefile.h"

#include <QFile>
#include <QFileInfo>

namespace sys {

namespace {

bool sameName(const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool isBlank(const QString &s) { return s.trimmed().isEmpty(); }

// A key or section name that the file could not hold, or that would read back as
// something else.
bool badSectionName(const QString &s) {
    // Reading ends a name at the first ']', so "a]b" would come back as "a".
    return s.trimmed().isEmpty() || s.contains(u']') || s.contains(u'\n') || s.contains(u'\r');
}

bool badKeyName(const QString &k) {
    const QString t = k.trimmed();
    // "a=b" would come back as key "a", and a leading ';' or '[' would make the line a comment or
    // a possible section header.
    return t.isEmpty() || t.contains(u'=') || t.startsWith(u'[') || t.startsWith(u';') || t.contains(u'\n') ||
           t.contains(u'\r');
}

}  // namespace

IniFile::IniFile(QString fileName, Mode mode) : fileName_(std::move(fileName)), mode_(mode) { load(); }

IniFile::~IniFile() {
    // In WriteThrough mode this is one more try at a save that failed earlier; its result goes
    // unreported, so a caller that needs it calls updateFile() first.
    if (dirty_) updateFile();
}

QString IniFile::fileStamp() const {
    const QFileInfo fi(fileName_);
    if (!fi.exists()) return QString();
    // A missing file has a null stamp, unlike that of an existing one, so creating or deleting the
    // file counts as a change too.
    return QString::number(fi.size()) + u'/' + QString::number(fi.lastModified().toMSecsSinceEpoch());
}

void IniFile::load() const {
    lines_.clear();
    // Taken before the read: if another program writes in between, the older stamp makes the next
    // read load again.
    stamp_ = fileStamp();
    QFile f(fileName_);
    if (!f.open(QIODevice::ReadOnly)) return;
    const QString text = fromWindows1252(f.readAll());
    QStringList rows = text.split(u'\n');
    if (!rows.isEmpty() && rows.last().isEmpty()) rows.removeLast();  // the line end of the last line
    bool inSection = false;
    lines_.reserve(rows.size());
    for (QString row : rows) {
        if (row.endsWith(u'\r')) row.chop(1);
        Line line;
        line.raw = row;
        const QString t = row.trimmed();
        // Text after the closing bracket is ignored for the name but survives in raw: "[Red] x"
        // gives "Red".
        if (t.startsWith(u'[') && t.indexOf(u']') > 0) {
            line.kind = Line::Section;
            line.name = t.mid(1, t.indexOf(u']') - 1).trimmed();
            inSection = true;
        } else if (inSection && !t.startsWith(u';')) {
            // Only the first '=' divides the line: "a = b=c" gives key "a" and value "b=c". A line
            // with nothing before its '=' stays Other.
            const qsizetype eq = t.indexOf(u'=');
            if (eq > 0 && !t.left(eq).trimmed().isEmpty()) {
                line.kind = Line::Key;
                line.name = t.left(eq).trimmed();
                line.value = t.mid(eq + 1).trimmed();
            }
        }
        lines_.push_back(std::move(line));
    }
}

void IniFile::reload() {
    load();
    dirty_ = false;
}

void IniFile::refreshIfChanged() const {
    if (mode_ == Mode::WriteThrough && !dirty_ && fileStamp() != stamp_) load();
}

std::vector<int> IniFile::sectionHeaders(const QString &section) const {
    std::vector<int> result;
    const QString s = section.trimmed();
    for (int i = 0; i < int(lines_.size()); ++i)
        if (lines_[i].kind == Line::Section && sameName(lines_[i].name, s)) result.push_back(i);
    return result;
}

// Any header ends the section, even one of the same name, so repeated sections are separate ranges
// that callers walk one by one.
int IniFile::sectionEnd(int header) const {
    int i = header + 1;
    while (i < int(lines_.size()) && lines_[i].kind != Line::Section) ++i;
    return i;
}

int IniFile::findKey(const QString &section, const QString &key) const {
    const QString k = key.trimmed();
    for (int h : sectionHeaders(section)) {
        const int end = sectionEnd(h);
        for (int i = h + 1; i < end; ++i)
            if (lines_[i].kind == Line::Key && sameName(lines_[i].name, k)) return i;
    }
    return -1;
}

QString IniFile::readString(const QString &section, const QString &key, const QString &def) const {
    refreshIfChanged();
    const int i = findKey(section, key);
    return i < 0 ? def : lines_[i].value;
}

int IniFile::readInteger(const QString &section, const QString &key, int def) const {
    // A missing key reads as empty text, which fails to convert and so gives def. A number beyond
    // the range of int fails as well: "$1F" is 31, but "$FFFFFFFF" gives def.
    const QString v = readString(section, key).trimmed();
    bool ok = false;
    int n = 0;
    if (v.startsWith(u'$'))
        n = v.mid(1).toInt(&ok, 16);
    else if (v.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        n = v.mid(2).toInt(&ok, 16);
    else
        n = v.toInt(&ok, 10);
    return ok ? n : def;
}

bool IniFile::readBool(const QString &section, const QString &key, bool def) const {
    return readInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value) {
    // A line break would end the value and start a line of its own (even a section).
    QString v = value;
    // The pair goes first, so that a CRLF becomes one space and not two.
    v.replace(QLatin1String("\r\n"), QLatin1String(" "));
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');

    Line line;
    line.kind = Line::Key;
    line.name = key.trimmed();
    line.value = v.trimmed();
    // raw keeps the blanks around the value, while value is trimmed as a later load would do.
    line.raw = line.name + u'=' + v;

    const int existing = findKey(section, key);
    if (existing >= 0) {
        line.name = lines_[existing].name;  // keep the spelling the file has
        // The line is composed anew, so blanks around '=' are not kept: "Ancho = 5" set to 7
        // becomes "Ancho=7".
        line.raw = line.name + u'=' + v;
        lines_[existing] = std::move(line);
        return;
    }
    const std::vector<int> headers = sectionHeaders(section);
    if (headers.empty()) {
        Line head;
        head.kind = Line::Section;
        head.name = section.trimmed();
        head.raw = u'[' + head.name + u']';
        lines_.push_back(std::move(head));
        lines_.push_back(std::move(line));
        return;
    }
    // After the last line of the first such section that is not blank, so that the
    // blank lines separating it from the next section stay where they are.
    int at = sectionEnd(headers.front());
    while (at - 1 > headers.front() && isBlank(lines_[at - 1].raw)) --at;
    // With the header at 0, a key at 1, a blank line at 2 and the next header at 3, the new key
    // goes in at 2.
    lines_.insert(lines_.begin() + at, std::move(line));
}

bool IniFile::commit() {
    // Set before saving, so that a failed save leaves the change pending. In Buffered mode true
    // means only that the change was accepted.
    dirty_ = true;
    if (mode_ == Mode::Buffered) return true;
    return updateFile();
}

bool IniFile::writeString(const QString &section, const QString &key, const QString &value) {
    if (badSectionName(section) || badKeyName(key)) return false;
    // The load does not depend on the stamp: an edit of equal size within the resolution of the
    // file's clock would leave the stamp as it was.
    if (mode_ == Mode::WriteThrough && !dirty_) load();  // apply the change to what is on disk now
    setValue(section, key, value);
    return commit();
}

bool IniFile::writeInteger(const QString &section, const QString &key, int value) {
    return writeString(section, key, QString::number(value));
}

bool IniFile::writeBool(const QString &section, const QString &key, bool value) {
    return writeString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::sectionExists(const QString &section) const {
    refreshIfChanged();
    return !sectionHeaders(section).empty();
}

bool IniFile::valueExists(const QString &section, const QString &key) const {
    refreshIfChanged();
    return findKey(section, key) >= 0;
}

QStringList IniFile::readSection(const QString &section) const {
    refreshIfChanged();
    QStringList keys;
    // A key repeated under another header of the same name is listed once, in its first spelling.
    for (int h : sectionHeaders(section)) {
        const int end = sectionEnd(h);
        for (int i = h + 1; i < end; ++i)
            if (lines_[i].kind == Line::Key && !keys.contains(lines_[i].name, Qt::CaseInsensitive))
                keys << lines_[i].name;
    }
    return keys;
}

QStringList IniFile::readSections() const {
    refreshIfChanged();
    QStringList names;
    for (const Line &l : lines_)
        if (l.kind == Line::Section && !names.contains(l.name, Qt::CaseInsensitive)) names << l.name;
    return names;
}

bool IniFile::addSection(const QString &section) {
    if (badSectionName(section)) return false;
    if (mode_ == Mode::WriteThrough && !dirty_) load();
    // Leaves before commit(), so an existing section causes no rewrite of the file.
    if (!sectionHeaders(section).empty()) return true;
    Line head;
    head.kind = Line::Section;
    head.name = section.trimmed();
    head.raw = u'[' + head.name + u']';
    lines_.push_back(std::move(head));
    return commit();
}

bool IniFile::eraseSection(const QString &section) {
    if (mode_ == Mode::WriteThrough && !dirty_) load();
    std::vector<int> headers = sectionHeaders(section);
    if (headers.empty()) return true;
    // From last to first, since erasing a range shifts what follows it: with headers at 2 and 7,
    // erasing from 7 leaves index 2 valid.
    for (auto it = headers.rbegin(); it != headers.rend(); ++it)
        lines_.erase(lines_.begin() + *it, lines_.begin() + sectionEnd(*it));
    return commit();
}

bool IniFile::deleteKey(const QString &section, const QString &key) {
    if (mode_ == Mode::WriteThrough && !dirty_) load();
    bool changed = false;
    // Each erase shifts the later lines, so the search starts over until no such key is left.
    for (int i = findKey(section, key); i >= 0; i = findKey(section, key)) {
        lines_.erase(lines_.begin() + i);
        changed = true;
    }
    return changed ? commit() : true;
}

bool IniFile::updateFile() {
    if (!dirty_) return true;
    QByteArray bytes;
    for (const Line &l : lines_) {
        // Every line gets a CRLF, so an LF-only file changes its line ends at the first save, and
        // the last line always ends with one.
        bytes += toWindows1252(l.raw);
        bytes += "\r\n";
    }
    // A failure keeps the old file whole and the changes in memory, for the next write.
    const WriteResult written = writeFileWhole(fileName_, bytes);
    lastError_ = written.error;
    if (!written) return false;
    dirty_ = false;
    // Our own write changes the stamp; without this the next read would load again what is already
    // in memory.
    stamp_ = fileStamp();
    return true;
}

}  // namespace sys
