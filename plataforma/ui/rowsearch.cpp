#include "plataforma/ui/rowsearch.h"

#include "plataforma/ui/lastrow.h"
#include "plataforma/ui/silentabort.h"

namespace ui {

RowSearch::RowSearch(QObject *parent, std::function<db::DataSet *()> current)
    : QObject(parent), current_(std::move(current)) {
    // Each slice gives the window a round of its events before the next one.
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] { slice(); });
}

bool RowSearch::start(const QString &keyFields, const QVariant &keyValues, db::LocateOptions opts) {
    timer_.stop();
    ds_ = nullptr;
    db::DataSet *ds = current_ ? current_() : nullptr;
    if (!ds || !ds->active()) return true;
    // What a move would store is stored now, as a locate does.
    ds->checkBrowseMode();
    keyFields_ = keyFields;
    keyValues_ = keyValues;
    opts_ = opts;
    looked_ = 0;
    ds_ = ds;
    startRec_ = ds->recNo();
    generation_ = ds->rowsGeneration();
    if (lookAgain(ds)) return true;
    // One more chunk at once: a list that ends within it needs no slices.
    const bool all = ds->fetchFor(0);
    if (lookAgain(ds)) return true;
    if (all) {
        stop(false);
        return true;
    }
    timer_.start();
    return false;
}

void RowSearch::finish() {
    if (!searching()) return;
    db::DataSet *ds = ds_;
    timer_.stop();
    if (!stillOurs(ds)) {
        stop(false);
        return;
    }
    bool found = lookAgain(ds);
    while (!found && !ds->fetchFor(kSliceMs)) found = lookAgain(ds);
    if (!found) found = lookAgain(ds);
    if (!found) stop(false);
}

void RowSearch::cancel() {
    if (searching()) stop(false);
}

bool RowSearch::stillOurs(db::DataSet *ds) const {
    db::DataSet *now = current_ ? current_() : nullptr;
    return ds && now == ds && ds->active() && !ds->isEditing() && ds->rowsGeneration() == generation_ &&
           ds->recNo() == startRec_;
}

bool RowSearch::lookAgain(db::DataSet *ds) {
    const int i = ds->findCached(keyFields_, keyValues_, opts_, looked_);
    looked_ = ds->cachedCount();
    if (i < 0) return false;
    timer_.stop();
    ds_ = nullptr;
    ds->setRecNo(i + 1);
    emit searchEnded(true);
    return true;
}

void RowSearch::slice() {
    db::DataSet *ds = ds_;
    // The dataset went, closed, was read again, went into an edit or the user moved meanwhile:
    // the row asked for is no longer where the user is.
    if (!stillOurs(ds)) {
        stop(false);
        return;
    }
    bool all = false;
    if (!readSlice(*ds, kSliceMs, all)) {
        stop(false);
        return;
    }
    bool found = false;
    if (!guard([&] { found = lookAgain(ds); })) {
        stop(false);
        return;
    }
    if (!found && all) stop(false);
}

void RowSearch::stop(bool found) {
    timer_.stop();
    ds_ = nullptr;
    emit searchEnded(found);
}

}  // namespace ui
