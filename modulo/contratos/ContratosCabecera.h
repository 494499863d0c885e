// The header of the contract window: the contract's type, code, name,
// customer and product line, its signature and cancellation, and its periods
// (the period shown, the list of periods, a new period, deleting one). A new
// contract is made here: the type's defaults (DefectosTipo) go to its first
// period once the customer is chosen.
#pragma once

#include <QDate>
#include <QString>
#include <QVariant>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;
class TDBText;
class TqvBoton;
class TqvDBEdit;
class TqvDBEditLookup;
class TqvDBGrid;
class TFormMantenimientoContratos;

// The defaults of the contract type chosen while a contract is created. An id
// that the type leaves empty reads as 0 and a text as empty.
struct TDefectosTipo {
    int IdSerieAlbaran = 0;
    QString CodigoSerie, NombreSerie;
    int IdAlmacenFicha = 0;
    int IdArticuloPrincipal = 0;
    QString TextoFactura, ReferenciaAlbaran;
    int TipoVencimientos = 0;
    int TotalPorVencimientosSN = 0;
    int DetallarAlbaranSN = 0;
    QString CodigoArticuloDefecto, NombreArticuloPrincipal;
    QString CodigoAlmacen, NombreAlmacen;
    double AvisarPorcenConsumido = 0;
};

// Last day of a first period that starts on Inicio, by the type's periodicity
// code: 2 years for 102, 3 for 103, 4 for 106, 5 for 107, 18 months for 104,
// 8 months for 105 and one year for every other code.
QDate FinPrimerPeriodo(int TipoVencimientos, const QDate &Inicio);

class TCabeceraContrato : public QWidget {
    Q_OBJECT
public:
    // Padre is where the part goes in the window (made there, not moved in after).
    explicit TCabeceraContrato(TFormMantenimientoContratos &Ventana, QWidget *Padre = nullptr);
    ~TCabeceraContrato() override;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    // ---- controls (the design's names)
    TqvDBEditLookup *qvDBEditLookupTipoContrato = nullptr;
    TDBText *DBTextTipoContrato = nullptr;
    TqvDBEdit *qvDBEditCodigo = nullptr;
    TqvDBEdit *qvDBEditNombreContrato = nullptr;
    TqvDBEditLookup *qvDBEditLookupCliente = nullptr;
    TDBText *DBTextClienteNombre = nullptr;
    TqvDBEditLookup *qvDBEditLookupLineaProducto = nullptr;
    TDBText *DBTextLineaProducto = nullptr;
    TDBText *DBText3 = nullptr;  // signature date
    TDBText *DBTextCancelado = nullptr;
    TDBText *DBText4 = nullptr;  // cancellation date
    QLabel *LabelCanceladoPeriodo = nullptr;
    TDBText *DBTextPeriodoCancelado = nullptr;
    QPushButton *BotonVerDatos = nullptr;
    QPushButton *BotonVerVencimientos = nullptr;
    TqvBoton *BotonBuscarContrato = nullptr;
    TqvDBEditLookup *qvDBEditLookupBuscarContrato = nullptr;  // hidden: the contract search
    TqvDBEdit *ANIO = nullptr;
    TqvBoton *qvBotonListaAnios = nullptr;
    QToolButton *qvBoton1 = nullptr;
    QPushButton *BotonAnioNuevo = nullptr;
    QPushButton *BotonAnioBorrar = nullptr;
    QWidget *PanelListaAnios = nullptr;
    TqvDBGrid *qvDBGridListaAnios = nullptr;

public:
    // What the window asks of these controls: the first one of the record
    // (the type), and which lookups search by type or also by name (F4).
    QWidget *PrimerControl() const;
    void EnfocarTipo();
    bool EsTipo(const QObject *Control) const;
    bool BuscaPorNombre(const QObject *Control) const;

    // ---- state
    TDefectosTipo DefectosTipo;
    QString UltimoTipoContrato;
    // The header of the new contract that this window stored before its
    // "Grabar" (the customer step posts it); null when there is none.
    QVariant ContratoNuevoGrabado;

    // ---- handlers
    void qvDBEditLookupTipoContratoConfirmarCambios();
    void qvDBEditLookupClienteConfirmarCambios();
    // Posts the header of a new contract and puts it back in edit; its first
    // period takes the type's defaults and the customer's. A failure is told
    // once and leaves the header in insert: at the customer step in its own
    // "Error" box, elsewhere (the series, "Grabar") as any refused store is
    // told. True when it was stored.
    enum class AvisoCabecera { AlElegirCliente, AlGrabar };
    bool GrabarCabeceraNueva(AvisoCabecera Aviso);
    void qvDBEditLookupLineaProductoConfirmarCambios();
    void qvDBEditLookupLineaProductoExit();
    // Entering the period's delivery-note series (on the "Datos" tab).
    void qvDBEditLookupSerieAlbaranEnter();
    void BotonBuscarContratoClick();
    void qvDBEditLookupBuscarContratoConfirmarCambios();
    void qvBotonListaAniosClick();
    void OcultarListaAnios();
    void BotonAnioNuevoClick();
    void BotonAnioBorrarClick();
    // Ctrl with the keypad + or - on the period label; true when it was used.
    bool ANIOKeyDown(int Tecla, Qt::KeyboardModifiers Modificadores);
    void qvBoton1Click();
    void BotonVerDatosClick();
    void BotonVerVencimientosClick();
    // "Cancelado en Periodo: " and its period, shown only for a cancelled contract.
    void MostrarPeriodoCancelado();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The layout, row by row in tab order, then the floating and hidden parts.
    QGridLayout *CrearRejilla();
    void ConstruirFilaContrato(QGridLayout *g);
    void ConstruirFilaCliente(QGridLayout *g);
    void ConstruirFilaFechas(QGridLayout *g);
    void ConstruirFilaPeriodo(QGridLayout *g);
    void ConstruirListaAnios();
    void ConstruirBuscarContrato();
    // The controls' fields, once the data module exists.
    void EnlazarDatos();
    // The handlers, after the bindings.
    void ConectarBusquedas();
    void ConectarBotones();

    void PrimerPeriodoDesdeTipo();
    // The chosen customer's payment method, portfolio and agent to the period being edited.
    void PeriodoDesdeCliente();
    TFormMantenimientoContratos &v_;
};
