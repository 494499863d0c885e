// "Mantenimiento de Listados" ("Editor de Listados"): the listing templates of
// the working company group, by type in four tabs.
#pragma once

#include "modulo/consultas/MantenimientoPlantillas.h"

class TFormMantenimientoListados : public TFormMantenimientoPlantillas {
    Q_OBJECT
public:
    explicit TFormMantenimientoListados(QWidget *parent = nullptr);

    // The action on the LISTADO blob of the edited row (EjecutarAccion).
    void EjecutarAccionListado(int Accion, int TipoListado) { EjecutarAccion(Accion, TipoListado); }

protected:
    QString CondicionPestana(int Codigo) const override;
    QList<std::pair<int, QString>> PestanasVentana() const override;
    QString NombreTipo(int Tipo) const override;
    int PestanaInicial(int Tipo) const override;
    bool Preparar(int Tipo) override;
    void Operacion(int Accion, db::Field &Blob, int Tipo) override;
    void Borrar() override;
    bool ConfirmarCancelacion() override;
    bool RecordarPlantillaAlRecargar() const override { return true; }
    bool AceptarTrasImportarExportar() const override { return true; }
    QString TextoSinPlantillaCorto() const override;
    QString TextoSinPlantillaLargo() const override;
    int PrimerTipoPestana(int Codigo) const override;
    bool TipoEnPestana(int Tipo, int Codigo) const override;
    void DatosExportacion(int Tipo, QString &NombreTipo, QString &Menu, QString &DataSet) const override;
};

// Registers the two template windows in the main window's registry and gives
// the print dialogs their way to them.
void RegistrarMantenimientoPlantillas();
