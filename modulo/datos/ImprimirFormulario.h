// "Imprimir Formulario": a document (a contract) printed through one of the
// printed-form templates of a type. The contract window prints its contract
// with one call, ImprimirFormularioContrato().
#pragma once

#include "modulo/datos/ImprimirListado.h"

#include <QStringList>

class TFormImprimirFormulario : public TFormImprimirPlantilla {
    Q_OBJECT
public:
    explicit TFormImprimirFormulario(QWidget *parent = nullptr);
    int TipoFormulario = 0;
    TqvDBLookupCombo *qvDBLookupComboFormulario() const { return Combo(); }

    // The document: with ids and a data source, one output per id found (the
    // data source's dataset located by the key field); else the current record once.
    void PrepararImpresionLista(db::DataSource *Fuente, const QStringList *Ids, const QString &CampoClave);

protected:
    bool AbrirPlantillas() override;
    void Salida(int Indice) override;
    void AbrirMantenimiento(int Tipo, int Id) override;
    void PlantillaElegida() override;

private:
    // The report's dataset for the chosen template's type.
    void EnlazarPlantilla();
    void PorCadaDocumento(const std::function<void()> &Salida);
    db::DataSource *fuente_ = nullptr;
    const QStringList *ids_ = nullptr;
    QString clave_;
};

// "Imprimir Contrato" of the contract window: the contract and period on which
// the contract data module stands, through a form template of type 6000. A
// period being edited is stored first; when it cannot be, nothing is printed.
void ImprimirFormularioContrato(QWidget *Padre = nullptr);
