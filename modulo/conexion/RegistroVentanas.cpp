/*
 * Keeps two independent maps by class name, registrations and window slots, plus callbacks run
 * after a change to the registrations. Quitar leaves the slot of the class alone, while Vaciar
 * drops both maps but keeps the callbacks and then runs them.
 */
#include "modulo/conexion/RegistroVentanas.h"

#include <stdexcept>

RegistroVentanas &RegistroVentanas::instancia() {
    static RegistroVentanas r;
    return r;
}

void RegistroVentanas::Registrar(const QString &clase, Fabrica fabrica, Rutina reabrir) {
    entradas_.insert(clase, Entrada{std::move(fabrica), std::move(reabrir)});
    Avisar();
}

void RegistroVentanas::Quitar(const QString &clase) {
    entradas_.remove(clase);
    Avisar();
}

bool RegistroVentanas::Registrada(const QString &clase) const {
    auto it = entradas_.constFind(clase);
    // An entry whose factory is an empty function counts as not registered, although Clases still
    // lists it.
    return it != entradas_.constEnd() && it->fabrica;
}

QStringList RegistroVentanas::Clases() const { return entradas_.keys(); }

QWidget *RegistroVentanas::Crear(const QString &clase, QWidget *padre) const {
    auto it = entradas_.constFind(clase);
    if (it == entradas_.constEnd() || !it->fabrica)
        throw std::runtime_error(
            QStringLiteral("La ventana %1 no está disponible en esta versión.").arg(clase).toStdString());
    QWidget *w = it->fabrica(padre);
    if (!w) throw std::runtime_error(QStringLiteral("No se ha podido crear la ventana %1.").arg(clase).toStdString());
    return w;
}

RegistroVentanas::Rutina RegistroVentanas::Reabrir(const QString &clase) const {
    auto it = entradas_.constFind(clase);
    return it == entradas_.constEnd() ? Rutina{} : it->reabrir;
}

// The first request for a class inserts an empty slot. Use the reference at once: asking for
// another class can rehash the map and leave it dangling.
QPointer<QWidget> &RegistroVentanas::Ranura(const QString &clase) { return ranuras_[clase]; }

void RegistroVentanas::Vaciar() {
    entradas_.clear();
    ranuras_.clear();
    Avisar();
}

void RegistroVentanas::AlCambiar(const void *dueno, std::function<void()> f) {
    if (f)
        alCambiar_.insert(dueno, std::move(f));
    else
        alCambiar_.remove(dueno);
}

void RegistroVentanas::Avisar() const {
    // A callback must not call AlCambiar, because that would change the map being walked.
    for (const auto &f : alCambiar_) f();
}
