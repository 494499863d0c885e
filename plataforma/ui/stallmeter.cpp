/*
 * Measures the longest silence of an event loop: beat() keeps the largest gap between timer beats,
 * and takeLongest() hands it over and starts again.
 */
#include "plataforma/ui/stallmeter.h"

#include <algorithm>

namespace ui {

StallMeter::StallMeter(QObject *parent) : QObject(parent) {
    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(kBeatMs);
    connect(&timer_, &QTimer::timeout, this, [this] { beat(); });
}

void StallMeter::start() {
    longest_ = 0;
    since_.start();
    timer_.start();
}

void StallMeter::stop() { timer_.stop(); }

void StallMeter::beat() {
    longest_ = std::max(longest_, since_.elapsed());
    since_.restart();
}

qint64 StallMeter::takeLongest() {
    // A clock that was never started answers 0.
    const qint64 n = since_.isValid() ? std::max(longest_, since_.elapsed()) : 0;
    longest_ = 0;
    since_.restart();
    return n;
}

}  // namespace ui
