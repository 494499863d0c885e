#pragma once
// The billing run as the user makes it, in-process, for the benchmarks: on the
// database of the tests' working context (company 1), the selection of
// "Vencimientos a Albaranar" applied, the list to bill loaded, "Marcar Todos"
// and "Generar Albaranes".
#include <QString>

#include <functional>

class TFormMantenimientoGenerarAlbaranes;

namespace tarvo::test {

struct TFacturacionUsuario {
    double Ms = 0;          // from "Aplicar Selección" to the last note
    int Facturados = 0;     // due dates billed
    long long Paginas = 0;  // what PaginasEscritas grew by meanwhile
};

// Seleccionar sets the selection on the window before it is applied; without
// it every due date is billed. PaginasEscritas, when given, is read before and
// after the run. Throws when a due date listed was not billed.
TFacturacionUsuario FacturarComoElUsuario(
    const QString &Ruta, const std::function<void(TFormMantenimientoGenerarAlbaranes &)> &Seleccionar = {},
    const std::function<long long()> &PaginasEscritas = {});

}  // namespace tarvo::test
