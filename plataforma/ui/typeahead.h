// Keys the user types while a modal window is being opened. A clerk who knows
// the window types on (F2, then Down and Enter) while it prepares its contents;
// those keys wait in the queue for the window that had the keyboard, and once
// the modal window is up they would reach that window, blocked, and be lost.
//
// collect() takes the input waiting now: the keys are kept, the clicks meant
// for the windows under the modal one are dropped as the modal window would
// drop them. deliverTo() hands the keys kept to the modal window once it is up
// (after its own first steps), in their order, to whatever control of it has
// the focus; keys left when it closes go back to the control they were typed in.
#pragma once

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

class QKeyEvent;

namespace ui {

class TypeAhead : public QObject {
    Q_OBJECT
public:
    TypeAhead();
    ~TypeAhead() override;

    // Processes the events waiting now, keeping their keys.
    void collect();
    // The keys kept go to the window once it is shown.
    void deliverTo(QWidget *window);
    int pending() const { return static_cast<int>(keys_.size()); }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void deliver();
    bool collecting_ = false;
    QPointer<QWidget> typedIn_;
    QPointer<QWidget> window_;
    std::vector<std::unique_ptr<QKeyEvent>> keys_;
};

}  // namespace ui
