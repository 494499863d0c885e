// "Mantenimiento de formularios" ("Editor de Formularios"): the printed-form
// templates of the working company, such as the contract form of type 6000.
#pragma once

#include "modulo/consultas/MantenimientoPlantillas.h"

class TFormMantenimientoFormularios : public TFormMantenimientoPlantillas {
    Q_OBJECT
public:
    explicit TFormMantenimientoFormularios(QWidget *parent = nullptr);

    void EjecutarAccionFormulario(int Accion, int TipoFormulario) { EjecutarAccion(Accion, TipoFormulario); }
    // Fewer than two templates of the type in the whole table (every company).
    bool EsUltimoFormularioTipo(int TipoFormulario) const;

protected:
    QString CondicionPestana(int Codigo) const override;
    QList<std::pair<int, QString>> PestanasVentana() const override;
    QString NombreTipo(int Tipo) const override;
    int PestanaInicial(int Tipo) const override;
    bool Preparar(int Tipo) override;
    void Operacion(int Accion, db::Field &Blob, int Tipo) override;
    void Borrar() override;
    bool ConfirmarCancelacion() override { return true; }
    bool RecordarPlantillaAlRecargar() const override { return false; }
    bool AceptarTrasImportarExportar() const override { return false; }
    QString TextoSinPlantillaCorto() const override;
    QString TextoSinPlantillaLargo() const override;
    int PrimerTipoPestana(int Codigo) const override;
    bool TipoEnPestana(int Tipo, int Codigo) const override;
    void DatosExportacion(int Tipo, QString &NombreTipo, QString &Menu, QString &DataSet) const override;
};
