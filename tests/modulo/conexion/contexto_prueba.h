// The working context that the start-up leaves, as the tests set it without a
// main window: company 1 of group 1, user 2, on that database with the fixture's
// user and password; everything else as a fresh start leaves it.
#pragma once

#include "modulo/conexion/Varios.h"
#include "tests/fixture/fixture.h"

namespace tarvo::test {

inline void FijarContextoPrueba(const QString &RutaBase) {
    ReiniciarContexto();
    AplicarContextoSesion(TContextoSesion{.Empresa = 1, .GrupoEmpresas = 1, .Usuario = 2});
    RutaBaseDatos = RutaBase;
    NombreUsuario = QLatin1String(kUser);
    Password = QLatin1String(kPassword);
}

}  // namespace tarvo::test
