// Preparing a report with its progress window: the pages prepared so far shown
// as they go, and "Cancelar", which stops the preparation; the caller then shows,
// prints and saves nothing.
//
// The window is modal while it shows, so that the rest of the program takes no
// input meanwhile; the preparation lets the event loop run every few
// milliseconds (repaints, timers, the window's own button). Without the window
// it still lets repaints and timers through, never input.
#pragma once

#include "plataforma/informes/engine.h"

#include <QDialog>

#include <functional>
#include <memory>

class QLabel;
class QPushButton;

namespace rpt {

struct ProgressOptions {
    bool show = true;  // the settings may switch the window off
    QWidget *parent = nullptr;
    // The window comes up once the preparation has taken this long: a short
    // report shows none.
    int showAfterMs = 250;
};

class ProgressWindow : public QDialog {
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget *parent = nullptr);

    void showProgress(const PrepareProgress &p);
    bool cancelled() const { return cancelled_; }
    void cancel();

    QLabel *LabelPaginas = nullptr;
    QPushButton *BotonCancelar = nullptr;

protected:
    void reject() override;  // Esc or the window's close: as "Cancelar"

private:
    bool cancelled_ = false;
};

// Prepares as prepare() does, showing the progress window when asked. Null when
// the user cancelled; any other failure raises Error as prepare() does.
std::shared_ptr<Document> prepareWithProgress(const Report &report, const Bindings &bindings,
                                              const PrintContext &context, const ProgressOptions &options);

// Tests: sees the progress window every time it has shown a step. Returns the
// previous hook.
using ProgressHook = std::function<void(ProgressWindow &)>;
ProgressHook setProgressHook(ProgressHook hook);

}  // namespace rpt
