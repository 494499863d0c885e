// A wait panel: a text over the animated busy bar, shown in the middle of its
// window while a long run works on the GUI thread. The run calls Bombear() now
// and then, so that the bar moves and the window repaints; input stays queued
// until the run ends, so no second action starts in the middle of it.
//
//     TqvEsperando espera(*PanelEspera);   // shown until the end of the scope
//     for (...) { ...; TqvPanelEspera::Bombear(); }
#pragma once

#include "plataforma/datos/query.h"

#include <QFrame>

#include <functional>

class QLabel;
class TDistractBar;

class TqvPanelEspera : public QFrame {
public:
    explicit TqvPanelEspera(QWidget *Ventana, const QString &Texto = QStringLiteral("Cargando Datos..."));

    void Mostrar();
    void Ocultar();
    // Lets repaints and timers through, at most every few ms (TDistractBar::BombearEventos).
    static void Bombear();
    // Makes a long database call (db::runLongCall) on a worker thread while the
    // GUI thread keeps pumping; its error is raised here. From inside a pump, or
    // off the GUI thread, the call is made directly.
    static void EnSegundoPlano(const std::function<void()> &Llamada);

    QLabel *LabelEspera = nullptr;
    TDistractBar *BarraDeProgreso = nullptr;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;  // stays centred when its window changes size

private:
    void Centrar();
};

// The panel shown for the life of the object, hidden however the scope ends;
// meanwhile the long database calls run in the background (EnSegundoPlano).
class TqvEsperando {
public:
    explicit TqvEsperando(TqvPanelEspera &Panel);
    ~TqvEsperando();
    TqvEsperando(const TqvEsperando &) = delete;
    TqvEsperando &operator=(const TqvEsperando &) = delete;

private:
    TqvPanelEspera &panel_;
    db::LongCallRunner anterior_;
};
