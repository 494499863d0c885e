// The windows that the main window opens, by class name: each window's unit
// registers a factory for its class (and, where its list must be refreshed
// every time it is chosen, the reopen routine of the contract data module).
// Until a class is registered its menu and side-bar items stay disabled.
// What the opener sets on a window before showing it (a year, the CPI values,
// a starting template) reaches it through the interface of its kind that the
// window implements (VentanasHijas.h); a factory only has to create the window.
//
// The slots are the one shared instance reference per window class: the main
// window and the windows that open contract maintenance or the template
// windows themselves all go through them, so that one instance exists per class.
#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class RegistroVentanas {
public:
    // Creates the window with the given parent (the form container, or none for
    // modal windows). May throw; the caller reports the failure.
    using Fabrica = std::function<QWidget *(QWidget *padre)>;
    using Rutina = std::function<void()>;

    static RegistroVentanas &instancia();

    // Registers (or replaces) the factory of a class. Reabrir, when given, is the
    // reopen routine run before the window is looked up.
    void Registrar(const QString &clase, Fabrica fabrica, Rutina reabrir = {});
    void Quitar(const QString &clase);
    bool Registrada(const QString &clase) const;
    QStringList Clases() const;

    // Raises std::runtime_error for a class without a factory, else whatever the
    // factory raises. A factory that returns nothing is a failure too.
    QWidget *Crear(const QString &clase, QWidget *padre) const;
    // The reopen routine of the class, empty when it has none.
    Rutina Reabrir(const QString &clase) const;

    // The slot of the class: empty at start, set by whoever creates its window,
    // empty again once that window is destroyed.
    QPointer<QWidget> &Ranura(const QString &clase);

    // Every registration and slot is forgotten (tests).
    void Vaciar();

    // Called whenever a class is registered or removed, so that menus follow;
    // one callback per owner, an empty one removes the owner's.
    void AlCambiar(const void *dueno, std::function<void()> f);

private:
    RegistroVentanas() = default;
    struct Entrada {
        Fabrica fabrica;
        Rutina reabrir;
    };
    QHash<QString, Entrada> entradas_;
    QHash<QString, QPointer<QWidget>> ranuras_;
    void Avisar() const;
    QHash<const void *, std::function<void()>> alCambiar_;
};
