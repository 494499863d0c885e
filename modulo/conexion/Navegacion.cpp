#include "modulo/conexion/Navegacion.h"

namespace {
INavegacion *navegacion_ = nullptr;
}

INavegacion *Navegacion() { return navegacion_; }

void EstablecerNavegacion(INavegacion *Navegacion) { navegacion_ = Navegacion; }

void VolverFormularioAnterior(QWidget *Formulario) {
    if (navegacion_) navegacion_->VolverFormularioAnterior(Formulario);
}

void MostrarMenuVentanas() {
    if (navegacion_) navegacion_->MostrarMenuVentanas();
}
