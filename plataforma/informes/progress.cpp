/*
 * Calls prepare() with a progress callback that does the screen work: it keeps the event loop
 * turning, opens the window once the preparation has lasted long enough, and passes the user's
 * cancellation back through its return value. The window itself stops nothing. Its button and Esc
 * set a flag, which the callback reads at each step. Cancelling ends as a null document, while
 * other errors pass through to the caller.
 */
#include "plataforma/informes/progress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace rpt {

namespace {

ProgressHook &progressHook() {
    static ProgressHook hook;
    return hook;
}

// Time between two rounds of the event loop during a preparation.
constexpr int kPumpMs = 30;

QString progressText(const PrepareProgress &p) {
    if (p.counting) return QStringLiteral("Contando páginas: %1").arg(p.pages);
    return QStringLiteral("Páginas preparadas: %1").arg(p.pages);
}

}  // namespace

ProgressWindow::ProgressWindow(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("VentanaProgresoInforme"));
    setWindowTitle(QStringLiteral("Preparando el informe"));
    setWindowModality(Qt::ApplicationModal);
    // With only the title hint given, Qt drops the default title-bar buttons; Esc still reaches
    // reject().
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(20, 16, 20, 14);
    v->setSpacing(12);
    LabelPaginas = new QLabel(progressText({}), this);
    LabelPaginas->setObjectName(QStringLiteral("LabelPaginas"));
    LabelPaginas->setMinimumWidth(260);
    LabelPaginas->setAlignment(Qt::AlignCenter);
    v->addWidget(LabelPaginas);
    auto *h = new QHBoxLayout;
    h->addStretch(1);
    BotonCancelar = new QPushButton(QStringLiteral("&Cancelar"), this);
    BotonCancelar->setObjectName(QStringLiteral("BotonCancelar"));
    h->addWidget(BotonCancelar);
    h->addStretch(1);
    v->addLayout(h);
    connect(BotonCancelar, &QPushButton::clicked, this, [this] { cancel(); });
}

void ProgressWindow::showProgress(const PrepareProgress &p) { LabelPaginas->setText(progressText(p)); }

// Sets the flag and shows that the request was heard. The window stays up until
// prepareWithProgress leaves and destroys it.
void ProgressWindow::cancel() {
    cancelled_ = true;
    BotonCancelar->setEnabled(false);
    LabelPaginas->setText(QStringLiteral("Cancelando..."));
}

// The base reject() is left out on purpose of the flow here: it would hide the window while the
// preparation is still running.
void ProgressWindow::reject() { cancel(); }

std::shared_ptr<Document> prepareWithProgress(const Report &report, const Bindings &bindings,
                                              const PrintContext &context, const ProgressOptions &options) {
    // No second preparation from inside this one's rounds of the event loop.
    static bool running = false;
    // A nested call gets null at once, which its caller can't tell from a cancellation.
    if (running) return nullptr;
    running = true;
    // Clears the flag on every way out, exceptions included; otherwise one failed report would
    // block all later ones.
    struct Done {
        ~Done() { running = false; }
    } done;

    std::unique_ptr<ProgressWindow> window;
    QElapsedTimer whole, since;
    whole.start();
    since.start();
    PrepareOptions po;
    po.progress = [&](const PrepareProgress &p) {
        const bool showNow = !window && options.show && whole.elapsed() >= options.showAfterMs;
        // Steps closer together than kPumpMs skip the event loop but still report a cancellation.
        // The step that opens the window isn't held back: at 260 ms with the default delay it
        // opens even if the last round was 10 ms ago.
        if (!showNow && since.elapsed() < kPumpMs) return !(window && window->cancelled());
        since.restart();
        if (showNow) {
            window = std::make_unique<ProgressWindow>(options.parent);
            window->show();
        }
        if (window) {
            window->showProgress(p);
            if (const ProgressHook &h = progressHook()) h(*window);
            // Modal: only this window takes input, and its button is what it may get.
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            // Read after the event round, so that a click handled in it counts on this same step.
            return !window->cancelled();
        }
        // User input stays queued for a later round instead of being lost. With no window there is
        // nothing to cancel, so the answer is to go on.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return true;
    };
    try {
        auto doc = prepare(report, bindings, context, po);
        return doc;
    } catch (const Error &e) {
        if (e.kind() == Error::Kind::Cancelled) return nullptr;
        throw;
    }
}

// An empty hook switches the calls off, since the callback tests it first.
ProgressHook setProgressHook(ProgressHook hook) {
    ProgressHook old = std::move(progressHook());
    progressHook() = std::move(hook);
    return old;
}

}  // namespace rpt
