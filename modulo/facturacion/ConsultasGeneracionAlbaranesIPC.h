// "Generar Albaranes Pte. IPC": the contract periods whose owed CPI waits for a
// delivery note of its own (option "3 - Generar Alb. IPC" of the CPI
// increase), and "Generar Albaranes", which bills each marked period on one
// note through TAlbaranesIPC (AlbaranesIPC.h): the amount billed is the one
// the database holds, never the list's copy.
#pragma once

#include "modulo/consultas/ConsultaBase.h"
#include "modulo/datos/AlbaranesIPC.h"

#include <vector>

class QSpinBox;

class TFormConsultasGeneracionAlbaranesIPC : public TFormConsultaBase {
    Q_OBJECT
public:
    explicit TFormConsultasGeneracionAlbaranesIPC(QWidget *parent = nullptr);

    // "Selección": the periods into the list (the marks are lost).
    void SpeedButtonSeleccionConsultaClick() override;
    void SpeedButtonRenovarClick();  // "Generar Albaranes"
    // Bills the marked rows; the result of the run.
    TResultadoAlbaranesIPC GenerarAlbaranes();
    void SpeedButton2Click();  // "Marcar Todos"
    void SpeedButton3Click();  // "Desmarcar Todos"
    bool Generando() const { return generando_; }

    double SumaPendienteCobro = 0;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QSpinBox *RxSpinAnioActual = nullptr;
    QToolButton *SpeedButtonRenovar = nullptr;
    QToolButton *SpeedButton2 = nullptr, *SpeedButton3 = nullptr;
    QRadioButton *RadioButtonOrdenarNombre = nullptr, *RadioButtonOrdenarCodigo = nullptr;

public:
    TGrupoCodigos *Tipos = nullptr, *Contratos = nullptr;
    TGrupoFechas *Firma = nullptr;

protected:
    void ConstruirSQL(TConstructorSQL &B) override;
    int TipoListado() const override { return 0; }

private:
    // The layout, then the handlers and the first load.
    void CrearBotones();
    void PrepararRejilla();
    void CrearMarcas();
    void CrearSeleccion();
    void ConectarManejadores();

    void Marcar(int Valor);
    // The periods of the marked rows, in the list's order (a row being typed is stored first).
    std::vector<int> PeriodosMarcados();
    void Habilitar(bool Activo);
    bool generando_ = false;
};

void RegistrarConsultasGeneracionAlbaranesIPC();
