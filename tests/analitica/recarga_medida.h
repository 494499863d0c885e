#pragma once
// The concept analysis' fact table reloaded and read as the user asks for it
// from its selection dialog ("Actualizar los Datos", every state), in-process,
// for the benchmarks: TarvoAnalitica's own session on the database, its
// profile set (once per process, before any dataset), a 10 ms timer on the GUI
// thread recording its longest wait meanwhile.
#include <QString>
#include <QStringList>

#include <cstddef>

namespace tarvo::test {

struct TRecargaHechos {
    bool Abierta = false;   // false: the session could not open the database
    double Ms = 0;          // the reload and the load into the grid
    long long Hechos = 0;   // the facts of the table afterwards
    double HuecoMs = 0;     // the GUI thread's longest wait
    std::size_t Filas = 0;  // rows of the grid's result
    QStringList Dialogos;   // the texts of the dialogs it showed
};

TRecargaHechos RecargarHechosComoElUsuario(const QString &Ruta);

}  // namespace tarvo::test
