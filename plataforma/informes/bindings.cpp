/*
 * Keeps a short list of named dataset pointers it never deletes, and remembers the main one by
 * name, so main() looks it up through find() on each call.
 */
#include "plataforma/informes/bindings.h"

namespace rpt {

void Bindings::add(const QString &name, db::DataSet *dataSet) {
    for (Item &i : items_) {
        if (i.name.compare(name, Qt::CaseInsensitive) == 0) {
            // The entry keeps its position and first spelling, which names() returns.
            i.dataSet = dataSet;
            return;
        }
    }
    items_.push_back({name, dataSet});
}

void Bindings::setMain(const QString &name, db::DataSet *dataSet) {
    if (!dataSet) {
        // Earlier entries stay offered; only the main name goes.
        mainName_.clear();
        return;
    }
    add(name, dataSet);
    mainName_ = name;
}

// Not checked here: main() gives null until add() offers that name.
void Bindings::setMain(const QString &name) { mainName_ = name; }

db::DataSet *Bindings::find(const QString &name) const {
    if (name.isEmpty()) return nullptr;
    for (const Item &i : items_)
        if (i.name.compare(name, Qt::CaseInsensitive) == 0) return i.dataSet;
    return nullptr;
}

QStringList Bindings::names() const {
    QStringList out;
    for (const Item &i : items_) out << i.name;
    return out;
}

void Bindings::clear() {
    items_.clear();
    mainName_.clear();
    mainRows_ = MainRows::All;
}

}  // namespace rpt
