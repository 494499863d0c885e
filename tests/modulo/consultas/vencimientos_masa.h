// Due dates in bulk for the tests and benchmarks of long runs: one contract type
// "VOL" of company 1 and contracts of one 2024 period with four due dates each,
// written by the server in one statement.
#pragma once

#include <QString>

namespace tarvo::test {

void CrearVencimientosEnMasa(const QString &RutaBase, int Vencimientos);
// The same on a database reached with another user (a server's).
void CrearVencimientosEnMasa(const QString &RutaBase, int Vencimientos, const QString &Usuario, const QString &Clave);

}  // namespace tarvo::test
