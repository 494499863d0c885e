/*
 * Looks parameters up by name in a plain list, and keeps SQL text as lines whose edits all end in
 * changed(). That calls onChange at once or, inside beginUpdate, leaves a mark that the outermost
 * endUpdate turns into one call. References to parameters can dangle once the list grows or is
 * rebuilt.
 */
#include "plataforma/datos/params.h"

namespace db {

Param *Params::findParam(const QString &name) {
    const QString n = name.trimmed();
    for (Param &p : items_)
        if (p.name().compare(n, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

const Param *Params::findParam(const QString &name) const { return const_cast<Params *>(this)->findParam(name); }

Param &Params::paramByName(const QString &name) {
    Param *p = findParam(name);
    if (!p) throw Error(QString("Parámetro '%1' no encontrado").arg(name));
    return *p;
}

Param &Params::add(const QString &name, FieldType type) {
    // A name already present keeps its type; the argument counts only for a new one.
    if (Param *p = findParam(name)) return *p;
    items_.emplace_back(name, type);
    return items_.back();
}

QStringList Params::names() const {
    QStringList out;
    for (const Param &p : items_) out << p.name();
    return out;
}

void Params::rebuild(const QStringList &names) {
    std::vector<Param> next;
    for (const QString &n : names) {
        bool dup = false;
        for (const Param &q : next)
            if (q.name().compare(n, Qt::CaseInsensitive) == 0) {
                dup = true;
                break;
            }
        if (dup) continue;
        // The whole parameter is copied, its spelling, type and bound mark included: with ID held,
        // the names id, Id, x give ID and x.
        if (const Param *old = findParam(n))
            next.push_back(*old);
        else
            next.emplace_back(n);
    }
    items_ = std::move(next);
}

bool SqlText::isEmpty() const { return text().trimmed().isEmpty(); }

void SqlText::changed() {
    if (updating_ > 0) {
        pending_ = true;
        return;
    }
    if (onChange) onChange();
}

void SqlText::endUpdate() {
    if (updating_ == 0) return;
    if (--updating_ == 0 && pending_) {
        // Reset first, so a handler that throws or edits again leaves no stale mark.
        pending_ = false;
        if (onChange) onChange();
    }
}

void SqlText::setLines(const QStringList &lines) {
    lines_ = lines;
    changed();
}

void SqlText::setText(const QString &text) {
    QString t = text;
    t.replace("\r\n", "\n");
    // Splitting an empty string would give one empty line instead of none; "a\n" gives "a" and an
    // empty line.
    lines_ = t.isEmpty() ? QStringList() : t.split('\n');
    changed();
}

void SqlText::add(const QString &line) {
    lines_.append(line);
    changed();
}

void SqlText::insert(int i, const QString &line) {
    lines_.insert(i, line);
    changed();
}

void SqlText::replace(int i, const QString &line) {
    lines_[i] = line;
    changed();
}

void SqlText::removeAt(int i) {
    lines_.removeAt(i);
    changed();
}

void SqlText::clear() {
    lines_.clear();
    changed();
}

}  // namespace db
