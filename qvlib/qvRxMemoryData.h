// TqvRxMemoryData: the in-memory table of both programs.
//
// Over db::MemoryDataSet it adds the display records of its fields, zero
// defaults for the float and small-integer fields of a new record (set after
// the form's own new-record event, so they always start at zero) and a delete
// that does nothing on an empty table.
//
// Open: the display records are built on the first open and the beforeOpen
// event runs; an error of either is shown as "Error en DoBeforeOpen: " with
// its text and the table opens anyway.
//
// Events: beforeOpen, beforeDelete and afterInsert below are the form's own
// events; they hide the members of db::DataSet of the same names, which this
// class uses for its own steps. Set them through a TqvRxMemoryData.
#pragma once

#include "plataforma/datos/memorydataset.h"
#include "qvlib/qvListaCampos.h"

#include <QString>

class TqvRxMemoryData : public db::MemoryDataSet {
public:
    TqvRxMemoryData();
    ~TqvRxMemoryData() override;

    db::DataSetEvent beforeOpen, beforeDelete, afterInsert;

    TqvCampo *GetqvCampo(const db::Field *Campo) const;
    // Errors are dropped. TarvoAnalitica gives kind 6 the mask "dd/mm/yyyy".
    void SetqvCampo(const db::Field *Campo, int Tipo, int AccesoVisualizacion,
                    const QString &TextoNoAccesoVisualizacion, double CambioMoneda, int Decimales, bool SeparadorMiles,
                    const QString &TextoFijoAnterior, const QString &TextoFijoPosterior, bool GetText) noexcept;
    TqvListaCampos *ListaCampos() const { return campos_.Lista(); }
    TListaAccesoCampos *ListaAccesos() const { return campos_.Accesos(); }

    bool EsCampoValido(const QString &NombreCampo) const { return findField(NombreCampo) != nullptr; }
    void GuardarXML(const QString &NombreFichero);

protected:
    void doOnNewRecord() override;

private:
    void pasoAntesDeAbrir();
    void pasoAntesDeBorrar();
    void pasoDespuesDeInsertar();

    qv::RegistrosCampos campos_;
};
