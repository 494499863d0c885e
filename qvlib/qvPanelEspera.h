// A wait panel: a text over the animated busy bar, shown in the middle of its
// window while a long run works on the GUI thread. The run calls Bombear() now
// and then, so that the bar moves and the window repaints; input stays queued
// until the run ends, so no second action starts in the middle of it.
//
//     TqvEsperando espera(*PanelEspera);   // shown until the end of the scope
//     for (...) { ...; TqvPanelEspera::Bombear(); }
//
// A run that knows how far it is also shows its count under the bar, as the
// billing run does ("12 de 2.505"): PonerCuenta after each unit.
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
    // "Hechos de Total" under the bar, until the panel is hidden (given before
    // the panel shows, it shows with it).
    void PonerCuenta(int Hechos, int Total);
    // Lets repaints and timers through, at most every few ms (TDistractBar::BombearEventos).
    static void Bombear();
    // Makes a long database call (db::runLongCall) on a worker thread while the
    // GUI thread keeps pumping; its error is raised here. From inside a pump, or
    // off the GUI thread, the call is made directly.
    static void EnSegundoPlano(const std::function<void()> &Llamada);

    QLabel *LabelEspera = nullptr;
    TDistractBar *BarraDeProgreso = nullptr;
    QLabel *LabelContador = nullptr;  // the count, hidden until a run gives one

protected:
    bool eventFilter(QObject *o, QEvent *e) override;  // stays centred when its window changes size

private:
    friend class TqvEsperando;
    void Centrar();
    QString textoInicial_;
    int anidados_ = 0;  // TqvEsperando alive on this panel
};

// The panel shown for the life of the object, hidden however the scope ends;
// meanwhile the long database calls run in the background (EnSegundoPlano).
// Texto, when given, is shown instead of the panel's own for that time. Nested
// on one panel (a load inside a run), only the outermost shows and hides it.
class TqvEsperando {
public:
    explicit TqvEsperando(TqvPanelEspera &Panel, const QString &Texto = {});
    ~TqvEsperando();
    TqvEsperando(const TqvEsperando &) = delete;
    TqvEsperando &operator=(const TqvEsperando &) = delete;

private:
    TqvPanelEspera &panel_;
    db::LongCallRunner anterior_;
};

// For the life of the object the long database calls run in the background
// (EnSegundoPlano) with no panel: a window being made is not on screen yet, and
// the wait cursor tells that it comes; the windows on screen keep repainting.
class TqvEnSegundoPlano {
public:
    TqvEnSegundoPlano();
    ~TqvEnSegundoPlano();
    TqvEnSegundoPlano(const TqvEnSegundoPlano &) = delete;
    TqvEnSegundoPlano &operator=(const TqvEnSegundoPlano &) = delete;

private:
    db::LongCallRunner anterior_;
};
