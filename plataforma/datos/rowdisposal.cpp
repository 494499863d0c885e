#include "plataforma/datos/rowdisposal.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <deque>

namespace db {

namespace {

// A slice of freeing between the GUI thread's events, at most this long.
constexpr qint64 kSliceNs = 4'000'000;

// The sets handed over on the GUI thread, freed there a slice at a time: freed
// on another thread, each of their many blocks took the allocator's lock that
// the window's own allocations wait on, and the window went slow for as long.
class Disposal {
public:
    Disposal() {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] { slice(); });
    }

    void give(std::vector<RowPtr> &&rows) {
        queue_.push_back(std::move(rows));
        if (!timer_.isActive()) timer_.start();
    }

    void finish() {
        queue_.clear();
        timer_.stop();
    }

private:
    void slice() {
        QElapsedTimer t;
        t.start();
        while (!queue_.empty()) {
            std::vector<RowPtr> &rows = queue_.front();
            // From the end, a few at a time between looks at the clock.
            for (int n = 0; !rows.empty(); ++n) {
                rows.pop_back();
                if ((n & 63) == 63 && t.nsecsElapsed() >= kSliceNs) return;
            }
            queue_.pop_front();
        }
        timer_.stop();
    }

    std::deque<std::vector<RowPtr>> queue_;
    QTimer timer_;
};

// Never destroyed: datasets of static objects may close during the program's
// exit, after any static of this file would be gone; what is left then goes
// with the process.
Disposal &disposal() {
    static Disposal *d = new Disposal;
    return *d;
}

bool onGuiThread() {
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}  // namespace

void disposeRows(std::vector<RowPtr> &&rows) {
    // Off the GUI thread nothing waits on the freeing; without an event loop
    // nothing would free the set.
    if (rows.size() < kRowsFreedApart || !onGuiThread()) {
        std::vector<RowPtr>().swap(rows);
        return;
    }
    disposal().give(std::move(rows));
}

void finishRowDisposal() {
    if (onGuiThread()) disposal().finish();
}

}  // namespace db
