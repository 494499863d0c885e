/*
 * Keeps the running program's profile in one variable shared by the whole process.
 */
#include "qvlib/qvPerfil.h"

namespace qv {

namespace {
PerfilPrograma perfil_ = PerfilPrograma::Modulo;
}

void EstablecerPerfilPrograma(PerfilPrograma perfil) { perfil_ = perfil; }

PerfilPrograma PerfilActual() { return perfil_; }

}  // namespace qv
