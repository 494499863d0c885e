// Drives a real modal dialog in a test: once the dialog is up, the inspection
// runs on it and ends it (a key, a click, the close box). A dialog left open
// is closed after a while so that no test waits for ever.
#pragma once

#include "plataforma/ui/dialogservice.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

class VentanaModal {
public:
    explicit VentanaModal(std::function<void(QWidget *)> inspeccion) : inspeccion_(std::move(inspeccion)) {
        ui::DialogService::instance().clearScript();
        ui::DialogService::instance().setInteractiveWithoutScreen(true);
        sondeo_.setInterval(5);
        QObject::connect(&sondeo_, &QTimer::timeout, [this] {
            QWidget *w = QApplication::activeModalWidget();
            if (!w) return;
            if (hecho_) {
                if (++esperas_ > 400) w->close();  // the inspection did not end it
                return;
            }
            hecho_ = true;
            inspeccion_(w);
        });
        sondeo_.start();
    }
    ~VentanaModal() { ui::DialogService::instance().setInteractiveWithoutScreen(false); }
    bool inspeccionado() const { return hecho_; }

private:
    std::function<void(QWidget *)> inspeccion_;
    QTimer sondeo_;
    bool hecho_ = false;
    int esperas_ = 0;
};
