// How long the GUI thread goes without processing events. A precise timer beats
// every few milliseconds from the event loop (also from the loops of modal
// windows and from the pumps of long runs); the longest gap between two beats is
// the longest time that nothing of the event loop ran: no repaint, no timer, no
// input. The window script's `bloqueo` reads it.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace ui {

class StallMeter : public QObject {
public:
    static constexpr int kBeatMs = 5;

    explicit StallMeter(QObject *parent = nullptr);

    // Starts measuring afresh.
    void start();
    void stop();
    bool running() const { return timer_.isActive(); }
    // The longest gap in ms since start() or the previous call (the gap under
    // way included), and measuring afresh from now.
    qint64 takeLongest();

private:
    void beat();

    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

}  // namespace ui
