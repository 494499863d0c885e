// "Consultas Incremento IPC": the proposal of the yearly CPI increase. For the
// CPI year it lists the contracts still to raise with their old and new yearly
// amounts, the part that raises the fees still to bill and the part owed by
// the fees already billed; the user marks the contracts, chooses per contract
// what to do with the owed part, and "Generar Incremento IPC" applies it, one
// contract per unit (IncrementoIPC.h).
//
// Every column of the grid takes typing, and the application writes what the
// proposal holds: a typed amount (the old or new yearly amount, the
// percentage, the net rise or the owed part) brings the rest of its row and
// the sums along with it.
#pragma once

#include "modulo/consultas/ConsultaBase.h"
#include "modulo/conexion/VentanasHijas.h"
#include "modulo/datos/IncrementoIPC.h"
#include "plataforma/datos/event.h"

#include <QDateTime>

#include <functional>
#include <map>
#include <utility>
#include <vector>

class QButtonGroup;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QSpinBox;
class TqvDBComboBox;

class TFormConsultasIncrementoIPC : public TFormConsultaBase, public IConsultasIncrementoIPC {
    Q_OBJECT
public:
    explicit TFormConsultasIncrementoIPC(QWidget *parent = nullptr);

    void EstablecerIPC(int AnioActual, int TipoIPC, const QString &ValorIPC, int ModoIPC) override;

    // "Aplicar Selección": the candidates into the proposal (the load).
    void SpeedButtonSeleccionConsultaClick() override;
    void FormShow();
    void ComboBoxTipoVecimientosCloseUp();
    // The option filter: -1 every row, 0, 1 or 2 the rows of that option.
    void fcShapeBtnTodosClick(int Filtro);
    void SpeedButton2Click();  // "Marcar Todos"
    void SpeedButton3Click();  // "Desmarcar Todos"
    void SpeedButton4Click();  // "Aplicar" the chosen option to every row shown
    void SpeedButtonRenovarClick();
    // Applies the marked rows shown from the first instant of the CPI year on.
    TResultadoIPC AplicarIncrementoIPC(const QDateTime &Inicio);
    void qvBoton1Click();
    void qvBoton2Click();

    int ModoIPC = 0;
    QDateTime FechaInicioIPC, FechaFinIPC;
    double SumaIncrementoIPC = 0, SumaPendienteIPC = 0;
    int NumeroNoCobrar = 0, NumeroSiCobrar = 0, NumeroGenerarAlbaran = 0;
    double ImporteNoCobrar = 0, ImporteSiCobrar = 0, ImporteGenerarAlbaran = 0;
    bool Aplicando() const { return aplicando_; }

private:
    // The controls, by their design names: tests and the window script find them by object name.
    // Hidden inputs, written by the main window.
    QSpinBox *RxSpinAnioActual = nullptr;
    QComboBox *ComboBoxTipoIPC = nullptr;
    QLineEdit *qvDBEditIPC = nullptr;

    QLabel *LabelIncrementoIPC = nullptr;
    QLabel *LabelIncrementoAnio = nullptr;
    TGrupoCodigos *Tipos = nullptr, *Contratos = nullptr;
    TGrupoFechas *Firma = nullptr;
    QRadioButton *RadioButtonOrdenarNombre = nullptr, *RadioButtonOrdenarCodigo = nullptr;
    QComboBox *ComboBoxTipoVecimientos = nullptr;
    QCheckBox *CheckBoxVencimientoYaFacturado = nullptr;

    QToolButton *fcShapeBtnTodos = nullptr, *fcShapeBtn1 = nullptr, *fcShapeBtn2 = nullptr, *fcShapeBtn3 = nullptr;
    TqvBoton *qvBoton1 = nullptr, *qvBoton2 = nullptr;
    QToolButton *SpeedButton2 = nullptr, *SpeedButton3 = nullptr, *SpeedButton4 = nullptr;
    QToolButton *SpeedButtonRenovar = nullptr;
    QLineEdit *qvDBEditTotalIncIPC = nullptr, *qvDBEditTotalContratos = nullptr, *qvDBEditImpInc = nullptr,
              *qvDBEditSinInc = nullptr, *qvDBEditTotalIncIPC1 = nullptr, *qvDBEditNoCobrar = nullptr,
              *qvDBEditSiCobrar = nullptr, *qvDBEditGAlb = nullptr;
    QLabel *qvDBEditSinInc1 = nullptr, *LabelNoCobrar = nullptr, *LabelSiCobrar = nullptr, *LabelGAlb = nullptr;
    QComboBox *qvDBComboBoxOpcionAplicarTodos = nullptr;
    QCheckBox *CheckBoxNoAplicarContratosNuevos = nullptr;

protected:
    void ConstruirSQL(TConstructorSQL &B) override;
    int TipoListado() const override { return 0; }
    void showEvent(QShowEvent *e) override;

private:
    // The constructor's steps: the layout, the proposal's events, the handlers.
    void ConstruirDisposicion();
    void CrearEntradasOcultas();
    void CrearBarraIPC();
    void CrearSeleccion();
    void PrepararRejilla();
    QHBoxLayout *CrearFiltros();
    QGridLayout *CrearSumas();
    QGroupBox *CrearCajaFacturadas();
    QHBoxLayout *CrearAcciones();
    void EnlazarDatos(db::DataSet &rx);
    void ConectarEventos();

    int Anio() const;  // the CPI year Y
    // The sums, the counters and the amounts of the three options, over every
    // row (whatever the filter shows), into the lower panel.
    void ActualizarSumas();
    void PonerEnLote(const std::function<void(db::DataSet &)> &Fila);
    // The row after the user typed Campo, one of its amounts.
    void CorregirFila(db::Field &Campo, TDatoPropuestaIPC Dato);
    void GuardarFilaLuego();
    void Habilitar(bool Activo);

    bool aplicando_ = false;
    bool enLote_ = false;
    bool corrigiendo_ = false;
    // The due dates of the CPI year already billed, per contract of the load.
    std::map<int, int> facturados_;
    db::Connections escuchas_;  // on the data module's proposal list and its fields
};

void RegistrarConsultasIncrementoIPC();
