// The six query windows over the contracts of the active company, each on its
// own query of the contract data module (ConsultaBase.h tells what every query
// window shares, TFormConsultaContratos what these six share besides):
// due dates (with their confirmation), due dates by customer, contracts by
// customer, concept lines by customer, concepts with their customers and the
// contract periods of one year.
#pragma once

#include "modulo/consultas/ConsultaBase.h"

#include <QDialog>

#include <optional>

class QPushButton;
class QSpinBox;

// What the six share: the contract's groups (customers, types, contracts, the
// signature and cancellation dates, the cancelled filter), the conditions they
// write, and the pieces of SQL that several of them write alike.
class TFormConsultaContratos : public TFormConsultaBase {
    Q_OBJECT
public:
    using TFormConsultaBase::TFormConsultaBase;

    TGrupoCodigos *Tipos = nullptr, *Clientes = nullptr, *Contratos = nullptr;
    TGrupoFechas *Firma = nullptr, *Cancelacion = nullptr;
    TGrupoSiNo *Cancelados = nullptr;

protected:
    // Where the cancellation is read: the period's own (its date and its
    // cancelled-in-period mark) or the contract's.
    enum class TCancelacionDe { Periodo, Contrato };

    // " Fecha Firma", " Fecha Cancelación", "Cancelados" and " Contratos", in this order.
    void GruposFirmaCancelacionContratos(QWidget *Pestana);
    // " Tipo Contratos" and " Clientes" (searched by Busqueda), then the four above.
    void GruposContrato(QWidget *Pestana, TBusquedaConsulta Busqueda);

    // The conditions that every window writes first, in this order: customers,
    // types, contracts, signature date, cancellation date (ConNulos keeps the
    // rows without one) and the cancelled filter.
    void CondicionesContrato(TConstructorSQL &B, TCancelacionDe Cancelacion, bool ConNulos) const;
    // The due-date conditions of the two due-date windows, in this order.
    static void CondicionesVencimientos(TConstructorSQL &B, const TGrupoNumeros &Periodos,
                                        const TGrupoFechas &Vencimiento, const TGrupoNumeros &Importes,
                                        const TGrupoSiNo &Facturados, const TGrupoSiNo &Confirmados);

    // The contract's columns with its customer's and the code of its type, as the
    // contract, concept-line and planning lists select them (the type's name follows).
    static void ColumnasContratoCliente(TConstructorSQL &B);
    // "ORDER BY" the customer's name when PorNombre is checked, its code otherwise, then Resto.
    static QString OrdenCliente(const QRadioButton *PorNombre, const QString &Resto);
};

// Due dates, one row per due date (or per period without them), and "Confirmar".
class TFormConsultasVencimientosClientes : public TFormConsultaContratos {
    Q_OBJECT
public:
    explicit TFormConsultasVencimientosClientes(QWidget *parent = nullptr);

    void BotonConfirmarClick();
    // "Periodo > F.Inicio - Anual": yearly periods whose label is later than their start year.
    void SpeedButton2Click();

    QToolButton *BotonConfirmar = nullptr;
    QToolButton *SpeedButton2 = nullptr;
    QList<QRadioButton *> Orden;      // " Por Fecha", " Por Periodo y Fecha", " Codigo Contrato"
    QList<QRadioButton *> Generados;  // "Con Vencimientos Generados", " Sin Vencimientos Generados"
    TGrupoFechas *Vencimiento = nullptr, *Fin = nullptr, *Inicio = nullptr;
    TGrupoSiNo *Facturados = nullptr, *Confirmados = nullptr;
    TGrupoNumeros *Importes = nullptr, *Periodos = nullptr;
    TGrupoCodigos *FormasPago = nullptr;
    QCheckBox *CheckBoxObservacionesTodos = nullptr;
    QLineEdit *EditObservaciones = nullptr;

protected:
    void ConstruirSQL(TConstructorSQL &B) override;
    int TipoListado() const override;

private:
    // The layout, tab by tab, then the handlers.
    void CrearBotonConfirmar();
    void ColumnasVencimientos();
    void CrearPestanaVencimiento();
    void CrearObservaciones(QWidget *venci);
    void CrearPestanaContrato();
    void CrearFiltrosAdicionales();
    void ConectarManejadores();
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
    TqvPanelEspera *PanelEspera = nullptr;  // while the due dates are written
};

// Generated due dates with their customer, by type and contract, with a total.
class TFormConsultasClientesVencimientos : public TFormConsultaContratos {
    Q_OBJECT
public:
    explicit TFormConsultasClientesVencimientos(QWidget *parent = nullptr);

    QRadioButton *RadioButtonOrdenarAnio = nullptr, *RadioButtonOrdenarPeriodo = nullptr;
    TGrupoNumeros *Periodos = nullptr, *Importes = nullptr;
    TGrupoFechas *Vencimiento = nullptr;
    TGrupoSiNo *Facturados = nullptr, *Confirmados = nullptr;

protected:
    void ConstruirSQL(TConstructorSQL &B) override;
    int TipoListado() const override;
};

// Contracts with their customer, one row per period, with the periods' total.
class TFormConsultasClientesGeneral : public TFormConsultaContratos {
    Q_OBJECT
public:
    explicit TFormConsultasClientesGeneral(QWidget *parent = nullptr);

    QRadioButton *RadioButtonOrdenarNombre = nullptr, *RadioButtonOrdenarCodigo = nullptr;
    TGrupoSiNo *IPC = nullptr;
    TGrupoNumeros *Periodos = nullptr;

protected:
    void ConstruirSQL(TConstructorSQL &B) override;
    int TipoListado() const override { return 6030; }
};

// Concept lines with their customer; each period's total counts once in the total.
class TFormConsultasClientesConceptos : public TFormConsultaContratos {
    Q_OBJECT
public:
    explicit TFormConsultasClientesConceptos(QWidget *parent = nullptr);

    QRadioButton *RadioButtonOrdenarNombre = nullptr, *RadioButtonOrdenarCodigo = nullptr;
    TGrupoCodigos *Conceptos = nullptr;
    TGrupoNumeros *Periodos = nullptr;

protected:
    void ConstruirSQL(TConstructorSQL &B) override;
    int TipoListado() const override { return 6040; }
    double SumarImportes() override;
};

// Articles billed under contracts, with the customers that have them.
class TFormConsultasConceptosClientes : public TFormConsultaContratos {
    Q_OBJECT
public:
    explicit TFormConsultasConceptosClientes(QWidget *parent = nullptr);

    QRadioButton *RadioButtonOrdenarNombre = nullptr, *RadioButtonOrdenarCodigo = nullptr;
    TGrupoCodigos *Articulos = nullptr;
    TGrupoNumeros *Periodos = nullptr;

protected:
    void ConstruirSQL(TConstructorSQL &B) override;
    int TipoListado() const override { return 6070; }
};

// The contracts that have a period of the year in the top bar, one row per such period.
class TFormConsultasVencimientosPlanning : public TFormConsultaContratos {
    Q_OBJECT
public:
    explicit TFormConsultasVencimientosPlanning(QWidget *parent = nullptr);

    QSpinBox *RxSpinAnioActual = nullptr;
    QRadioButton *RadioButtonOrdenarNombre = nullptr, *RadioButtonOrdenarCodigo = nullptr;

protected:
    void ConstruirSQL(TConstructorSQL &B) override;
    int TipoListado() const override { return 6100; }

private:
    std::optional<QString> FAnioSeleccionado;
};

// Registers the six windows in the main window's registry.
void RegistrarConsultas();
