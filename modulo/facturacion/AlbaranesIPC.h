// Owed CPI billed on a delivery note of its own (option 2 of the CPI
// increase): one note per period with owed CPI, a single line "IPC atrasado
// desde: " and the date the CPI was applied, for the amount the database
// holds when the note is made (never a copy shown in a list).
//
// Each note is one unit on the engine's transaction: the owed amount is read
// and cleared first (only as it was read, so that it is billed once), then
// the header under the series' reverse-charge rule, the line, the totals and
// the agent; committed once after the last step, rolled back whole on error.
#pragma once

#include "modulo/datos/MotorFacturacion.h"

#include <QStringList>

#include <functional>
#include <vector>

struct TResultadoAlbaranesIPC {
    int Facturados = 0;
    std::vector<int> Albaranes;  // the notes made, in order
    QStringList Fallos;          // why each period that was not billed failed
};

class TAlbaranesIPC {
public:
    explicit TAlbaranesIPC(TMotorFacturacion &Motor) : motor_(Motor) {}

    std::function<void()> DespuesDeCadaAlbaran;
    bool Generando() const { return generando_; }

    // Bills the owed CPI of one period; the note's id, or an error.
    TResultadoFacturacion Facturar(int IdPeriodo);
    // One note per period given; a second start while a run goes on does nothing.
    TResultadoAlbaranesIPC Generar(const std::vector<int> &Periodos);

private:
    TMotorFacturacion &motor_;
    bool generando_ = false;
};
