// Shipping addresses in bulk for the tests of the distribution list at scale:
// each address of company 1 whose period holds today is copied Copias times,
// with the rest of its columns, and the copies get repeated and empty
// positions; the server writes them all in one statement.
#pragma once

#include <QString>

namespace fb {
class Database;
}

namespace tarvo::test {

void CrearDireccionesEnMasa(fb::Database &Db, int Copias);
void CrearDireccionesEnMasa(const QString &RutaBase, int Copias);

}  // namespace tarvo::test
