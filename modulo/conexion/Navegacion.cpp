/*
 * Holds the process's navigation target as a plain pointer it never deletes, and forwards calls to
 * it, dropping them while it is null. The deferred way back passes through the event loop first.
 */
#include "modulo/conexion/Navegacion.h"

#include "qvlib/DistBar.h"

#include <QPointer>
#include <QTimer>

namespace {
INavegacion *navegacion_ = nullptr;
}

INavegacion *Navegacion() { return navegacion_; }

void EstablecerNavegacion(INavegacion *Navegacion) { navegacion_ = Navegacion; }

void VolverFormularioAnterior(QWidget *Formulario) {
    if (navegacion_) navegacion_->VolverFormularioAnterior(Formulario);
}

void VolverFormularioAnteriorDespues(QWidget *Formulario) {
    QPointer<QWidget> f(Formulario);
    QTimer::singleShot(0, [f] {
        if (!f) return;
        // Bombeando is asked afresh on each retry, so the wait repeats every 10 ms until it
        // answers false; if the window is destroyed meanwhile, f turns null and the chain ends.
        if (TDistractBar::Bombeando()) {
            QTimer::singleShot(10, [f] {
                if (f) VolverFormularioAnteriorDespues(f);
            });
            return;
        }
        VolverFormularioAnterior(f);
    });
}

void MostrarMenuVentanas() {
    if (navegacion_) navegacion_->MostrarMenuVentanas();
}
