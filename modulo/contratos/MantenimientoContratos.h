// "Mantenimiento de Contratos": where contracts are created and kept. The
// window is the maintenance base form configured for the contracts; its
// record tab holds the header with the periods (TCabeceraContrato) over the
// inner tabs "Datos" (TPestanaConceptos), "Forma / Cobertura"
// (TPestanaFormaCobertura), "Vencimientos" (TPestanaVencimientos) and
// "Direcciones de envío" (TPestanaDireccionesEnvio); the outer tab " Envios"
// lists the shipping addresses of a date window (TPestanaEnvios). Every part
// works on the contract datasets of DatosComunes, whose record rules they
// rely on; this file keeps what joins them: the start and close, the moves to
// another contract and period, the list modes, the contract's deletion, the
// function-key buttons, printing and help.
#pragma once

#include "modulo/contratos/Mantenimiento.h"
#include "plataforma/datos/datasource.h"

#include <QVariant>

class QAction;
class QMenu;
class QStackedLayout;
class TqvRadioGroup;
class TCabeceraContrato;
class TPestanaConceptos;
class TPestanaFormaCobertura;
class TPestanaVencimientos;
class TPestanaDireccionesEnvio;
class TPestanaEnvios;

namespace ui {
class TabPages;
}

// Watches one field of a data source and reports when the text it would show
// changes (the hidden edits whose change the window reacts to).
class TVigiaCampo {
public:
    TVigiaCampo() = default;
    ~TVigiaCampo() { link_.setDataSource(nullptr); }
    void Vigilar(db::DataSource *Fuente, const QString &Campo, std::function<void()> AlCambiar);
    void Soltar() { link_.setDataSource(nullptr); }
    QString Texto() const { return texto_; }

private:
    void Mirar();
    db::FieldDataLink link_;
    QString texto_;
    std::function<void()> alCambiar_;
};

class TFormMantenimientoContratos : public TFormMantenimientoFacturacion {
    Q_OBJECT
public:
    explicit TFormMantenimientoContratos(QWidget *parent = nullptr);
    ~TFormMantenimientoContratos() override;

private:
    // The header and the tabs are this window's own pieces: they move between
    // each other through its parts.
    friend class TCabeceraContrato;
    friend class TPestanaConceptos;
    friend class TPestanaFormaCobertura;
    friend class TPestanaVencimientos;
    friend class TPestanaDireccionesEnvio;
    friend class TPestanaEnvios;
    // The controls, by their design names: tests and the window script find them by object name.
    // ---- the parts
    TCabeceraContrato *Cabecera = nullptr;
    ui::TabPages *PageControlDatos = nullptr;
    TPestanaConceptos *TabSheetDatos = nullptr;
    TPestanaFormaCobertura *TabSheetForma = nullptr;
    TPestanaVencimientos *TabSheetVencimientos = nullptr;
    TPestanaDireccionesEnvio *TabSheetDirecciones = nullptr;
    TPestanaEnvios *TabSheetEnvios = nullptr;
    // List tab.
    TqvRadioGroup *RadioGroupModoLista = nullptr;
    TqvDBGrid *qvDBGridContratosAnios = nullptr;
    QToolButton *BotonAyudaAnios = nullptr;
    // Print menu of the navigator's print button.
    QMenu *MenuImprimir = nullptr;
    QAction *ImprimirListado = nullptr, *ImprimirContrato = nullptr, *ImprimirEnvios = nullptr;
    // The contracts grid, kept at creation for the list mode "Contratos".
    TqvDBGrid *RejillaContratos = nullptr;

public:
    // ---- state
    // The window has run its start sequence and not closed since.
    bool Inicializada() const { return inicializada_; }

    // ---- operations of the parts
    void CambioControl(QObject *Sender) override;
    void RefrescarCabecera();
    void RefrescarPestanaDatos();
    // The start sequence (the deferred step of the show).
    void WMInicializarFicha();
    // Moving to another contract, and another period shown.
    void qvDBEditRXChange();
    void qvDBEditFichaChangeChange();
    void PageControlDatosChange(int Indice);
    void SeleccionarPestanaDatos(QWidget *Pestana);
    void RadioGroupModoListaClick();
    void qvDBGridListaCalcCellColors(ui::DBGrid &Rejilla, db::Field *Campo, int Fila, bool Resaltado,
                                     ui::CellStyle &Estilo);
    void BotonAyudaAniosClick();

    // ---- printing and help
    void wwDBNavegadorImprimirClick();
    void ImprimirListadoClick();
    void ImprimirConsultaClick();
    // The contract form; a change not stored yet is stored first when the user
    // says so, else nothing is printed.
    void ImprimirFormularioContrato();
    void qvBotonAyudaFichaClick();

    // ---- the base form's actions, with this window's own steps
    void EliminarRegistro() override;
    void RejillaDobleClick() override;
    void BotonInicialClick() override;
    void BotonBuscarClick() override;
    void AyudaFicha() override;
    // The record is the list row with its header, its period and the rows being
    // edited in the period's lists: any of them pending is the contract pending,
    // stored and dropped together.
    void GrabarRegistro(bool Grabar) override;
    bool RegistroPendiente() const override;
    void DescartarRegistro() override;
    bool CambiadoPorOtroUsuario() const override;
    // Closing asks about every change typed and not stored: parts of a contract
    // (a due date in its grid, a line) are out of sight on other tabs.
    bool CambiosPorConfirmar() override;

protected:
    void FormShow() override;
    void VolverAMostrar() override;
    // ✔ on a new contract whose header is still to be stored (its customer step
    // failed) stores it first, as that step does; ✗ on a new contract whose header
    // was stored says what stays of it and offers to remove it.
    void AntesDeNavegar(ui::DBNavigator::Button Boton, bool &Hecho) override;
    void DespuesDeNavegar(ui::DBNavigator::Button Boton) override;
    void hideEvent(QHideEvent *e) override;
    void AlCerrar() override { FormCloseContratos(); }
    void FormCloseContratos();
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // Where the window stood when another window came over it: the contract,
    // its period, the inner tab and the row of each of the period's lists. The
    // reopen of the side bar's "Contratos" shows the period of the current year.
    struct TLugar {
        QVariant Contrato, Periodo, Linea, Vencimiento, Envio;
        QWidget *Pestana = nullptr;
    };
    TLugar LugarActual() const;
    void VolverAlLugar(const TLugar &Lugar);
    TLugar lugar_;
    // The new contract stored before its "Grabar": removed, or kept in the list.
    void QuitarContratoNuevoGrabado();
    void OfrecerBorrarContratoNuevo();
    void ConstruirLista();
    void ConstruirFicha();
    void Configurar();
    void ContarLista();
    bool inicializada_ = false;
    bool cerrando_ = false;
    TVigiaCampo vigiaRx_, vigiaFicha_;
    db::Connections escuchas_;  // on the data module's list of contracts
    QStackedLayout *pilaListas_ = nullptr;
    QWidget *vistaFicha_ = nullptr;  // the record's viewport, whose width the data tab follows
};

void RegistrarMantenimientoContratos();

// The question before a contract is marked deleted, with its billed due dates
// when it has any.
QString TextoEliminarContrato(int Facturados);
