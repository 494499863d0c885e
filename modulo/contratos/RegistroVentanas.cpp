/*
 * Maps window class names to a factory and a reopening routine, and keeps a guarded widget pointer
 * per class, all in one shared instance. Registering, removing and emptying call alCambiar_, if
 * set, once the table has changed.
 */
#include "modulo/contratos/RegistroVentanas.h"

#include <stdexcept>

RegistroVentanas &RegistroVentanas::instancia() {
    static RegistroVentanas r;
    return r;
}

// Registering a class again replaces its earlier entry.
void RegistroVentanas::Registrar(const QString &clase, Fabrica fabrica, Rutina reabrir) {
    entradas_.insert(clase, Entrada{std::move(fabrica), std::move(reabrir)});
    if (alCambiar_) alCambiar_();
}

// The class's slot in ranuras_ stays; only Vaciar drops the slots.
void RegistroVentanas::Quitar(const QString &clase) {
    entradas_.remove(clase);
    if (alCambiar_) alCambiar_();
}

// An entry with an empty factory counts as not registered, which matches the check in Crear.
bool RegistroVentanas::Registrada(const QString &clase) const {
    auto it = entradas_.constFind(clase);
    return it != entradas_.constEnd() && it->fabrica;
}

QStringList RegistroVentanas::Clases() const { return entradas_.keys(); }

QWidget *RegistroVentanas::Crear(const QString &clase, QWidget *padre) const {
    auto it = entradas_.constFind(clase);
    if (it == entradas_.constEnd() || !it->fabrica)
        throw std::runtime_error(QStringLiteral("La ventana %1 no está disponible en esta versión.")
                                     .arg(clase)
                                     .toStdString());
    QWidget *w = it->fabrica(padre);
    // A null result also throws, so callers never receive a null widget.
    if (!w)
        throw std::runtime_error(QStringLiteral("No se ha podido crear la ventana %1.").arg(clase).toStdString());
    return w;
}

RegistroVentanas::Rutina RegistroVentanas::Reabrir(const QString &clase) const {
    auto it = entradas_.constFind(clase);
    return it == entradas_.constEnd() ? Rutina{} : it->reabrir;
}

// The first request for a class adds a null pointer for it.
QPointer<QWidget> &RegistroVentanas::Ranura(const QString &clase) { return ranuras_[clase]; }

void RegistroVentanas::Vaciar() {
    entradas_.clear();
    ranuras_.clear();
    if (alCambiar_) alCambiar_();
}
