// "Contratos NO Renovados": the contracts of the active company in force the
// year before (or two to five years before for the longer periodicities) with
// no period for the year yet; "Listado" prints it under listing type 6130 and
// "Renovar" renews every contract it shows (RenovacionContratos.h).
#pragma once

#include "modulo/consultas/ConsultaBase.h"
#include "modulo/conexion/VentanasHijas.h"
#include "modulo/facturacion/RenovacionContratos.h"

class QSpinBox;

class TFormConsultasRenovacion : public TFormConsultaBase, public IConsultasRenovacion {
    Q_OBJECT
public:
    explicit TFormConsultasRenovacion(QWidget *parent = nullptr);

    void EstablecerAnioActual(int Anio) override;
    void SpeedButtonRenovarClick();
    // The list's settings as the controls hold them.
    TSeleccionRenovacion Seleccion() const;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QSpinBox *RxSpinAnioActual = nullptr;
    QToolButton *SpeedButtonRenovar = nullptr;
    QRadioButton *RadioButtonOrdenarNombre = nullptr, *RadioButtonOrdenarCodigo = nullptr;

public:
    TGrupoCodigos *Tipos = nullptr, *Contratos = nullptr;
    TGrupoFechas *Firma = nullptr, *Cancelacion = nullptr;
    TGrupoSiNo *Cancelados = nullptr;

protected:
    void ConstruirSQL(TConstructorSQL &B) override;
    int TipoListado() const override { return 6130; }

private:
    // The layout, then the handlers and the first load.
    void CrearBotones();
    void PrepararRejilla();
    void CrearSeleccion();
    void ConectarManejadores();
};

void RegistrarConsultasRenovacion();
