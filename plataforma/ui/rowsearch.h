// An incremental search that does not hold the window: the first matching row
// is looked for among the rows read so far, and when it is not there and more
// rows are still to come, the rest is read in slices between the window's
// events (each of at most kSliceMs) until the row turns up or every row is read.
// A text typed into a search box of a long list (a code that no row has, say)
// used to read the whole list at once on every key.
//
// Starting again replaces the search under way. finish() completes it at once,
// for whoever acts on the current row (Enter, Aceptar): what they take is the row
// the search was looking for, exactly as with a plain locate. The search stops by
// itself when the dataset is no longer the owner's, closes, goes into an edit, or
// the user moves its cursor meanwhile: it never moves a cursor the user moved.
#pragma once

#include "plataforma/datos/dataset.h"

#include <QObject>
#include <QTimer>

#include <functional>

namespace ui {

class RowSearch : public QObject {
    Q_OBJECT
public:
    static constexpr int kSliceMs = 30;

    // current: the dataset the owner searches now (null when none is open).
    RowSearch(QObject *parent, std::function<db::DataSet *()> current);

    // Looks for the first row whose fields match, as DataSet::locate does. True
    // when the search ended on return (found or not); false when it reads on.
    bool start(const QString &keyFields, const QVariant &keyValues, db::LocateOptions opts);
    // Completes a search under way now (reading what is left at once).
    void finish();
    void cancel();
    bool searching() const { return timer_.isActive(); }

signals:
    // The search ended: on the row found, or not found (or stopped).
    void searchEnded(bool found);

private:
    void slice();
    // Looks among the rows read since the last look; moves there when found.
    bool lookAgain(db::DataSet *ds);
    bool stillOurs(db::DataSet *ds) const;
    void stop(bool found);

    std::function<db::DataSet *()> current_;
    db::DataSet *ds_ = nullptr;  // compared with current_(), never used once it differs
    QString keyFields_;
    QVariant keyValues_;
    db::LocateOptions opts_;
    int looked_ = 0;          // rows already looked at
    int startRec_ = 0;        // the cursor when the search began
    quint64 generation_ = 0;  // the rows it began on
    QTimer timer_;
};

}  // namespace ui
