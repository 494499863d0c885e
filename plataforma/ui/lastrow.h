// Going to a dataset's last row without holding the window: a long result is
// read in slices between the window's events (each of at most kSliceMs), and
// the cursor goes to the last row once every row is read. A short one (read
// whole, or within one more chunk of rows) goes there at once, as before.
//
// The grid's Ctrl+End and the navigator's "last" button share it. While rows
// are being read, asking again keeps the reading under way (no second one);
// cancel() stops it, the rows read so far staying in the dataset's cache. The
// owner cancels when the user moves elsewhere or the dataset changes, and the
// reading stops by itself when the dataset is no longer the owner's, closes or
// goes into edit: it never touches a dataset that is not there.
#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace db {
class DataSet;
}

namespace ui {

// One slice of a reading between the window's events: reads on for about ms
// (all: every row is read now). False when the read failed: the failure was
// told (a lost connection), and the reading stops with it.
bool readSlice(db::DataSet &ds, int ms, bool &all);

class LastRowReader : public QObject {
    Q_OBJECT
public:
    static constexpr int kSliceMs = 30;

    // current: the dataset the owner shows now (null when none is open); each
    // slice asks it again, so that a dataset that went is never read.
    LastRowReader(QObject *parent, std::function<db::DataSet *()> current);

    // Goes to the last row of the owner's dataset: at once when the rest of
    // its rows comes within one chunk, otherwise in slices. A pending edit is
    // posted first (raising as the move would). True when the cursor is on the
    // last row on return; false when the reading goes on (or there was nothing).
    bool start();
    void cancel();
    bool reading() const { return timer_.isActive(); }
    // The reading's own move to the last row is under way (its scroll events are its own).
    bool arriving() const { return arriving_; }

signals:
    void readingStarted();
    // More rows are in the dataset's cache.
    void rowsRead();
    // The reading ended: on the last row (reached), or stopped before.
    void readingEnded(bool reached);

private:
    void slice();
    void stop(bool reached);
    void arrive(db::DataSet *ds);

    std::function<db::DataSet *()> current_;
    db::DataSet *ds_ = nullptr;  // compared with current_(), never used once it differs
    QTimer timer_;
    bool arriving_ = false;
};

}  // namespace ui
