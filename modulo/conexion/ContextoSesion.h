// The working context of a session as one value: the company and its group,
// the user, and the company's base currency, decimals and default warehouse.
// The start-up builds it once, when the login has read the company
// (TDatosComunes::AbrirTablasComunes), and hands it to the billing engine and
// the runs, which read nothing else of the session; tests and benchmarks build
// their own.
#pragma once

struct TContextoSesion {
    int Empresa = 0;
    int GrupoEmpresas = 0;
    int Usuario = 0;
    int MonedaBase = 0;
    int DecimalesCantidad = 0;
    int DecimalesPrecio = 0;
    int DecimalesPorcentaje = 0;
    int AlmacenDefecto = 0;
};
