// The six query windows over the contracts of the active company, each on its
// own query of the contract data module (ConsultaBase.h tells what they share):
// due dates (with their confirmation), due dates by customer, contracts by
// customer, concept lines by customer, concepts with their customers and the
// contract periods of one year.
#pragma once

#include "modulo/consultas/ConsultaBase.h"

#include <QDialog>

#include <optional>

class QPushButton;
class QSpinBox;

// Due dates, one row per due date (or per period without them), and "Confirmar".
class TFormConsultasVencimientosClientes : public TFormConsultaBase {
    Q_OBJECT
public:
    explicit TFormConsultasVencimientosClientes(QWidget *parent = nullptr);

    void BotonConfirmarClick();
    // "Periodo > F.Inicio - Anual": yearly periods whose label is later than their start year.
    void SpeedButton2Click();

    QToolButton *BotonConfirmar = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QList<QRadioButton *> Orden;        // " Por Fecha", " Por Periodo y Fecha", " Codigo Contrato"
    QList<QRadioButton *> Generados;    // "Con Vencimientos Generados", " Sin Vencimientos Generados"
    TGrupoFechas *Vencimiento = nullptr, *Fin = nullptr, *Firma = nullptr, *Cancelacion = nullptr,
                 *Inicio = nullptr;
    TGrupoSiNo *Facturados = nullptr, *Confirmados = nullptr, *Cancelados = nullptr;
    TGrupoNumeros *Importes = nullptr, *Periodos = nullptr;
    TGrupoCodigos *Tipos = nullptr, *FormasPago = nullptr, *Clientes = nullptr, *Contratos = nullptr;
    QCheckBox *CheckBoxObservacionesTodos = nullptr;
    QLineEdit *EditObservaciones = nullptr;

protected:
    void ConstruirSQL(TConstructorSQL &B) override;
    int TipoListado() const override;
};

// Confirms or unconfirms every due date listed by the due-date query, all of
// them in one transaction or none.
class TFormConfirmarVencimientos : public QDialog {
    Q_OBJECT
public:
    explicit TFormConfirmarVencimientos(QWidget *parent = nullptr);
    // Sets CONFIRMADO := Valor on every listed due date, then lists them again.
    void Confirmar(int Valor);

    QPushButton *ButtonCerrar = nullptr;
    QPushButton *BotonConfirmar = nullptr;
    QPushButton *BotonDesConfirmar = nullptr;
};

// Generated due dates with their customer, by type and contract, with a total.
class TFormConsultasClientesVencimientos : public TFormConsultaBase {
    Q_OBJECT
public:
    explicit TFormConsultasClientesVencimientos(QWidget *parent = nullptr);

    QRadioButton *RadioButtonOrdenarAnio = nullptr, *RadioButtonOrdenarPeriodo = nullptr;
    TGrupoNumeros *Periodos = nullptr, *Importes = nullptr;
    TGrupoFechas *Vencimiento = nullptr, *Firma = nullptr, *Cancelacion = nullptr;
    TGrupoSiNo *Facturados = nullptr, *Confirmados = nullptr, *Cancelados = nullptr;
    TGrupoCodigos *Clientes = nullptr, *Tipos = nullptr, *Contratos = nullptr;

protected:
    void ConstruirSQL(TConstructorSQL &B) override;
    int TipoListado() const override;
};

// Contracts with their customer, one row per period, with the periods' total.
class TFormConsultasClientesGeneral : public TFormConsultaBase {
    Q_OBJECT
public:
    explicit TFormConsultasClientesGeneral(QWidget *parent = nullptr);

    QRadioButton *RadioButtonOrdenarNombre = nullptr, *RadioButtonOrdenarCodigo = nullptr;
    TGrupoCodigos *Tipos = nullptr, *Clientes = nullptr, *Contratos = nullptr;
    TGrupoFechas *Firma = nullptr, *Cancelacion = nullptr;
    TGrupoSiNo *Cancelados = nullptr, *IPC = nullptr;
    TGrupoNumeros *Periodos = nullptr;

protected:
    void ConstruirSQL(TConstructorSQL &B) override;
    int TipoListado() const override { return 6030; }
};

// Concept lines with their customer; each period's total counts once in the total.
class TFormConsultasClientesConceptos : public TFormConsultaBase {
    Q_OBJECT
public:
    explicit TFormConsultasClientesConceptos(QWidget *parent = nullptr);

    QRadioButton *RadioButtonOrdenarNombre = nullptr, *RadioButtonOrdenarCodigo = nullptr;
    TGrupoCodigos *Tipos = nullptr, *Clientes = nullptr, *Conceptos = nullptr, *Contratos = nullptr;
    TGrupoNumeros *Periodos = nullptr;
    TGrupoFechas *Firma = nullptr, *Cancelacion = nullptr;
    TGrupoSiNo *Cancelados = nullptr;

protected:
    void ConstruirSQL(TConstructorSQL &B) override;
    int TipoListado() const override { return 6040; }
    double SumarImportes() override;
};

// Articles billed under contracts, with the customers that have them.
class TFormConsultasConceptosClientes : public TFormConsultaBase {
    Q_OBJECT
public:
    explicit TFormConsultasConceptosClientes(QWidget *parent = nullptr);

    QRadioButton *RadioButtonOrdenarNombre = nullptr, *RadioButtonOrdenarCodigo = nullptr;
    TGrupoCodigos *Articulos = nullptr, *Tipos = nullptr, *Clientes = nullptr, *Contratos = nullptr;
    TGrupoFechas *Firma = nullptr, *Cancelacion = nullptr;
    TGrupoSiNo *Cancelados = nullptr;
    TGrupoNumeros *Periodos = nullptr;

protected:
    void ConstruirSQL(TConstructorSQL &B) override;
    int TipoListado() const override { return 6070; }
};

// The contracts that have a period of the year in the top bar, one row per such period.
class TFormConsultasVencimientosPlanning : public TFormConsultaBase {
    Q_OBJECT
public:
    explicit TFormConsultasVencimientosPlanning(QWidget *parent = nullptr);

    QSpinBox *RxSpinAnioActual = nullptr;
    QRadioButton *RadioButtonOrdenarNombre = nullptr, *RadioButtonOrdenarCodigo = nullptr;
    TGrupoCodigos *Tipos = nullptr, *Clientes = nullptr, *Contratos = nullptr;
    TGrupoFechas *Firma = nullptr, *Cancelacion = nullptr;
    TGrupoSiNo *Cancelados = nullptr;

protected:
    void ConstruirSQL(TConstructorSQL &B) override;
    int TipoListado() const override { return 6100; }

private:
    std::optional<QString> FAnioSeleccionado;
};

// Registers the six windows in the main window's registry.
void RegistrarConsultas();
