#include "plataforma/ui/lastrow.h"

#include "plataforma/datos/dataset.h"
#include "plataforma/ui/silentabort.h"

namespace ui {

bool readSlice(db::DataSet &ds, int ms, bool &all) {
    return guard([&] { all = ds.fetchFor(ms); });
}

LastRowReader::LastRowReader(QObject *parent, std::function<db::DataSet *()> current)
    : QObject(parent), current_(std::move(current)) {
    // Each slice gives the window a round of its events before the next one.
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, [this] { slice(); });
}

bool LastRowReader::start() {
    db::DataSet *ds = current_ ? current_() : nullptr;
    if (!ds || !ds->active()) return false;
    if (reading()) {
        if (ds == ds_) return false;  // already on its way there
        stop(false);
    }
    // What the move would store is stored now: a refused post says so before any reading.
    ds->checkBrowseMode();
    // One chunk at once: a result that ends within it needs no slices.
    if (ds->fetchFor(0)) {
        arrive(ds);
        return true;
    }
    ds_ = ds;
    timer_.start();
    emit readingStarted();
    emit rowsRead();
    return false;
}

void LastRowReader::cancel() {
    if (reading()) stop(false);
}

void LastRowReader::stop(bool reached) {
    timer_.stop();
    ds_ = nullptr;
    emit readingEnded(reached);
}

void LastRowReader::slice() {
    db::DataSet *ds = current_ ? current_() : nullptr;
    // The dataset went, closed, changed or went into an edit meanwhile: the
    // user is elsewhere now, and the last row is no longer where they asked to go.
    if (!ds || ds != ds_ || !ds->active() || ds->isEditing()) {
        stop(false);
        return;
    }
    bool all = false;
    if (!readSlice(*ds, kSliceMs, all)) {
        stop(false);
        return;
    }
    emit rowsRead();
    if (!all) return;
    timer_.stop();
    ds_ = nullptr;
    const bool moved = guard([&] { arrive(ds); });
    emit readingEnded(moved);
}

void LastRowReader::arrive(db::DataSet *ds) {
    arriving_ = true;
    try {
        ds->last();
    } catch (...) {
        arriving_ = false;
        throw;
    }
    arriving_ = false;
}

}  // namespace ui
