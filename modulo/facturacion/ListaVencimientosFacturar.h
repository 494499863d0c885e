// "Lista de Vencimientos a Facturar": the modal list of the due dates found by
// the selection, every row unmarked. The user marks the due dates to bill,
// keeps each due date's date on its note or gives them all one date, and
// "Generar Albaranes" bills the marked ones, each on a unit of its own, then
// closes the window. "Generar Remesa" stays disabled.
#pragma once

#include "modulo/datos/MotorFacturacion.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <vector>

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class TDistractBar;
class TqvBoton;
class TqvButton;
class TqvDBDateTimePicker;
class TqvDBGrid;

// What a billing run did.
struct TResultadoGeneracion {
    int Intentados = 0;
    int Facturados = 0;    // by this run
    int YaFacturados = 0;  // found billed by another user
    int SinContrato = 0;   // left: their contract deleted, cancelled or moved since the list was loaded
    int Fallidos = 0;
    int NoIntentados = 0;       // marked, and left when the run stopped early
    int ImportesCambiados = 0;  // billed with an amount that another user changed after the list was loaded
    bool Abortado = false;      // the user stopped the run at a failure
    // The connection to the database went: the run stopped at the due date it
    // was billing, which EnVuelo tells as the database held it when it could be
    // read again (or that it could not).
    bool ConexionPerdida = false;
    QString EnVuelo;
    // The database's disk filled: the run stopped at the due date it could not
    // store (a failure, listed with the others), without asking whether to go on.
    bool DiscoLleno = false;
    // The warnings file's lines, each section under its own heading: the
    // adjustments of the due dates billed, those billed with an amount that is
    // not the list's, why each failed due date was not
    // billed (in billing order), the due date left unconfirmed by a lost
    // connection, those another user had billed, those whose contract was
    // deleted, cancelled or moved to another company since the list was
    // loaded, and the marked due dates the run did not reach.
    QStringList Incidencias;
};

// The warnings-file line of a due date that was not billed.
QString LineaIncidenciaFallo(const TVencimientoFacturar &Vencimiento, const QString &Error);
// The warnings-file line of a due date that another user had billed, with their note.
QString LineaIncidenciaOtroUsuario(const TVencimientoFacturar &Vencimiento, const QString &Albaran);
// The warnings-file line of a due date left because of its contract, with why.
QString LineaIncidenciaSinContrato(const TVencimientoFacturar &Vencimiento, const QString &Motivo);
// The warnings-file line of a due date billed with the amount the database
// held, not the list's: both amounts and the note.
QString LineaIncidenciaImporteCambiado(const TVencimientoFacturar &Vencimiento, const TResultadoFacturacion &Resultado);
// The headings of the sections of changed amounts, of failures, of the due
// date a lost connection left unconfirmed, and of the due dates another user had billed.
QString CabeceraIncidenciasImporteCambiado();
QString CabeceraIncidenciasFallos();
QString CabeceraIncidenciasConexionPerdida();
QString CabeceraIncidenciasOtroUsuario();
QString CabeceraIncidenciasSinContrato();
// The question after a failed due date: go on with the next one?
QString TextoErrorVencimiento(const TVencimientoFacturar &Vencimiento, const QString &Error);

class TFormListaFacturarVencimientos : public QDialog {
    Q_OBJECT
public:
    explicit TFormListaFacturarVencimientos(QWidget *parent = nullptr);
    ~TFormListaFacturarVencimientos() override;

    // Handlers.
    void FormShow();
    void CalcularTotal();
    void qvDBGridConsultaUpdateFooter();
    void SpeedButton1Click();  // "Marcar Todos"
    void SpeedButton2Click();  // "Desmarcar Todos"
    void qvBotonAyudaClick();
    void BitBtnAceptarClick();
    // "Generar Remesa": the remittance of the marked due dates (the button stays disabled).
    void BotonGenerarRemesaClick();
    // The run over the marked rows of RxVencimientosFacturar; false, after
    // saying so, when no row is marked and there was nothing to run.
    bool GenerarAlbaranes();
    // The warnings file's lines, section by section (TResultadoGeneracion::Incidencias).
    void ComponerIncidencias();
    // The due dates' state as the database holds it now.
    using TLectorEstado = std::function<TEstadoVencimiento(int IdVencimiento)>;
    void ReclasificarFallidos(const std::vector<const TVencimientoFacturar *> &Fallidos, const TLectorEstado &Leer);
    // The due date a lost connection left unconfirmed, read again when Leer can.
    void ResolverSinConfirmar(const TVencimientoFacturar &Vencimiento, const TResultadoFacturacion &Resultado,
                              const TLectorEstado &Leer);

    bool Generando() const { return generando_; }
    double Total() const { return total_; }
    const TResultadoGeneracion &Resultado() const { return resultado_; }

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvBoton *qvBotonAyuda = nullptr;
    TqvDBGrid *qvDBGridConsulta = nullptr;
    QPushButton *SpeedButton1 = nullptr;
    QPushButton *SpeedButton2 = nullptr;
    QRadioButton *RadioButton1 = nullptr;
    QRadioButton *rbCambiarFecha = nullptr;
    TqvDBDateTimePicker *DateTimePickerVenciDia = nullptr;
    QPushButton *BotonCancelar = nullptr;
    TqvButton *BitBtnAceptar = nullptr;
    TqvButton *BotonGenerarRemesa = nullptr;
    QFrame *PanelTraspasando = nullptr;
    QLabel *LabelTablaTraspaso = nullptr;
    QLabel *LabelContador = nullptr;
    QLabel *LabelTotalTraspaso = nullptr;
    TDistractBar *BarraDeProgreso = nullptr;

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    // The layout, top to bottom in tab order.
    void ConstruirVentana();
    void ConstruirCabecera(QVBoxLayout *raiz);
    void ConstruirRejilla(QVBoxLayout *raiz);
    void ConstruirMarcas(QVBoxLayout *raiz);
    void ConstruirPanelTraspasando(QVBoxLayout *raiz);
    void ConstruirPie(QVBoxLayout *raiz);
    QGroupBox *ConstruirFechaAlbaranes();
    // The grid's rows, once the data module exists.
    void EnlazarDatos();
    // The handlers, after the bindings.
    void ConectarBotones();

    bool puedeTotalizar_ = false;
    double total_ = 0;
    bool generando_ = false;
    TResultadoGeneracion resultado_;
    // The lines of the warnings file, gathered while the run goes.
    QStringList ajustes_, cambiados_, fallos_, sinConfirmar_, deOtros_, sinContrato_;
};
