/*
 * Keeps a window painting while the GUI thread waits for a long run. A TqvEsperando shows the
 * panel and installs EnSegundoPlano as the database layer's runner of long calls; the runner makes
 * each call on a thread of its own while the GUI thread handles repaints and timers. The
 * destructors give back the runner found at construction, so these objects must end in the reverse
 * order of their creation.
 */
#include "qvlib/qvPanelEspera.h"

#include "qvlib/DistBar.h"

#include "plataforma/sistema/format.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

#include <QThread>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace {

// The panel's height, and what the count adds under the bar.
constexpr int kAlto = 84;
constexpr int kAltoCuenta = 20;

}  // namespace

TqvPanelEspera::TqvPanelEspera(QWidget *Ventana, const QString &Texto) : QFrame(Ventana) {
    setObjectName(QStringLiteral("PanelEspera"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(14, 10, 14, 12);
    LabelEspera = new QLabel(Texto, this);
    LabelEspera->setObjectName(QStringLiteral("LabelEspera"));
    QFont f = LabelEspera->font();
    f.setBold(true);
    f.setPointSize(12);
    LabelEspera->setFont(f);
    LabelEspera->setAlignment(Qt::AlignCenter);
    capa->addWidget(LabelEspera);
    // The look of the billing run's bar: 28 bars filling from the left every 200 ms.
    BarraDeProgreso = new TDistractBar(this);
    BarraDeProgreso->setObjectName(QStringLiteral("BarraDeProgreso"));
    BarraDeProgreso->SetBarCount(28);
    BarraDeProgreso->SetInterval(200);
    BarraDeProgreso->SetProcess(apFillLeft);
    BarraDeProgreso->SetBackGroundColor(Qt::white);
    BarraDeProgreso->setMinimumHeight(18);
    capa->addWidget(BarraDeProgreso);
    LabelContador = new QLabel(this);
    LabelContador->setObjectName(QStringLiteral("LabelContador"));
    LabelContador->setAlignment(Qt::AlignCenter);
    LabelContador->hide();
    capa->addWidget(LabelContador);
    textoInicial_ = Texto;
    resize(320, kAlto);
    hide();
    if (Ventana) Ventana->installEventFilter(this);
}

// A window smaller than the panel would give a negative place, such as (200 - 320) / 2 = -60; the
// panel then starts at 0.
void TqvPanelEspera::Centrar() {
    if (QWidget *v = parentWidget())
        move(std::max(0, (v->width() - width()) / 2), std::max(0, (v->height() - height()) / 2));
}

void TqvPanelEspera::Mostrar() {
    Centrar();
    BarraDeProgreso->SetAnimated(true);
    show();
    raise();
    // Painted at once, because the caller goes on working without returning to the event loop.
    repaint();
    TDistractBar::BombearEventos();
}

void TqvPanelEspera::Ocultar() {
    hide();
    BarraDeProgreso->SetAnimated(false);
    LabelContador->hide();
    resize(width(), kAlto);
}

void TqvPanelEspera::PonerCuenta(int Hechos, int Total) {
    const QString mascara = QStringLiteral("#,##0");
    LabelContador->setText(sys::formatFloat(mascara, Hechos) + QStringLiteral(" de ") +
                           sys::formatFloat(mascara, Total));
    // isHidden() is the label's own state, true or false even while the panel is off screen, so
    // the height grows from 84 to 104 once per showing.
    if (LabelContador->isHidden()) {
        LabelContador->show();
        resize(width(), kAlto + kAltoCuenta);
        Centrar();
    }
}

void TqvPanelEspera::Bombear() { TDistractBar::BombearEventos(); }

bool TqvPanelEspera::eventFilter(QObject *o, QEvent *e) {
    if (o == parentWidget() && e->type() == QEvent::Resize && isVisible()) Centrar();
    return QFrame::eventFilter(o, e);
}

void TqvPanelEspera::EnSegundoPlano(const std::function<void()> &Llamada) {
    static bool dentro = false;
    QCoreApplication *app = QCoreApplication::instance();
    // A call that arrives while another is being pumped is made in place, which keeps one worker
    // and one pump at a time.
    if (dentro || !app || QThread::currentThread() != app->thread()) {
        Llamada();
        return;
    }
    dentro = true;
    std::mutex m;
    std::condition_variable cv;
    bool hecho = false;
    std::exception_ptr error;
    std::thread hilo([&] {
        try {
            Llamada();
        } catch (...) {
            // An exception that left the thread's function would end the program; it is kept and
            // raised after the join.
            error = std::current_exception();
        }
        // Set under the mutex, so that the waiting side cannot miss the change between its test
        // and its sleep.
        std::lock_guard<std::mutex> l(m);
        hecho = true;
        cv.notify_one();
    });
    for (;;) {
        {
            std::unique_lock<std::mutex> l(m);
            // A call that ends within 15 ms leaves here without a round of events.
            if (cv.wait_for(l, std::chrono::milliseconds(15), [&] { return hecho; })) break;
        }
        // Repaints and timers only: no click starts a second action meanwhile.
        const TDistractBar::Bombeo bombeo;
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    // The thread uses this function's locals by reference, so it must end before they do.
    hilo.join();
    // Cleared before the error is raised, or later calls would all run in place.
    dentro = false;
    if (error) std::rethrow_exception(error);
}

TqvEsperando::TqvEsperando(TqvPanelEspera &Panel, const QString &Texto)
    : panel_(Panel), anterior_(db::setLongCallRunner(&TqvPanelEspera::EnSegundoPlano)) {
    // The runner is exchanged for nested objects too; the count decides about the panel alone.
    if (panel_.anidados_++ > 0) return;
    panel_.LabelEspera->setText(Texto.isEmpty() ? panel_.textoInicial_ : Texto);
    panel_.Mostrar();
}

TqvEsperando::~TqvEsperando() {
    if (--panel_.anidados_ == 0) {
        panel_.Ocultar();
        panel_.LabelEspera->setText(panel_.textoInicial_);
    }
    db::setLongCallRunner(std::move(anterior_));
}

TqvEnSegundoPlano::TqvEnSegundoPlano() : anterior_(db::setLongCallRunner(&TqvPanelEspera::EnSegundoPlano)) {}

TqvEnSegundoPlano::~TqvEnSegundoPlano() { db::setLongCallRunner(std::move(anterior_)); }
