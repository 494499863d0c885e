// TqvMemoryTable: the library's second in-memory table, with the display
// records of its fields (built at the first open), zeroed float and
// small-integer fields on a new record and a delete that does nothing on an
// empty table and cancels a pending edit first.
//
// beforeOpen, beforeDelete and afterInsert are the form's own events; they hide
// the members of db::DataSet of the same names, which this class uses itself.
#pragma once

#include "plataforma/datos/memorydataset.h"
#include "qvlib/qvListaCampos.h"

class TqvMemoryTable : public db::MemoryDataSet {
public:
    TqvMemoryTable();
    ~TqvMemoryTable() override;

    db::DataSetEvent beforeOpen, beforeDelete;

    TqvCampo *GetqvCampo(const db::Field *Campo) const { return campos_.Get(Campo); }
    void SetqvCampo(const db::Field *Campo, int Tipo, int AccesoVisualizacion,
                    const QString &TextoNoAccesoVisualizacion, double CambioMoneda, int Decimales, bool SeparadorMiles,
                    const QString &TextoFijoAnterior, const QString &TextoFijoPosterior, bool GetText);
    TqvListaCampos *ListaCampos() const { return campos_.Lista(); }
    TListaAccesoCampos *ListaAccesos() const { return campos_.Accesos(); }

protected:
    void doOnNewRecord() override;

private:
    qv::RegistrosCampos campos_;
};
