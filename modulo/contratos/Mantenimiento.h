// TFormMantenimientoFacturacion: the base of the module's maintenance windows.
//
// Two tabs: the list (a grid over a list query, with ordering, saved search
// filters, column choice and a record count) and the record (the fields of one
// record, edited through a navigator). Both tabs are kept on the same record;
// the record is stored whenever the user leaves it and deletions are confirmed.
// A derived window calls the base's creation first, then declares in its own
// which datasets, fields and controls play which role, and puts its record
// controls into PanelFicha().
#pragma once

#include "modulo/conexion/VentanasHijas.h"
#include "plataforma/datos/query.h"
#include "plataforma/ui/navigator.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvIBQuery.h"

#include <QBoxLayout>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <utility>

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TqvBoton;
class TqvDBLookupCombo;
class TqvPanelEspera;

namespace db {
class DataSet;
class DataSource;
}  // namespace db

namespace ui {
class TabPages;
}  // namespace ui

// The list routines that the base calls for searching and column choice. They
// live with the list-query routines; until they are installed the buttons are
// there and do nothing.
struct TRutinasListasMantenimiento {
    // The filter dialog over the grid's list query: returns the WHERE lines of
    // the filter the user accepted, empty when cancelled.
    std::function<QString(TqvDBGrid *Rejilla, const QString &ParametroMaestro, int ValorMaestro)> FiltrarRejilla;
    // Column choice of the grid among its initial columns.
    std::function<void(TqvDBGrid *Rejilla, const QStringList &ListaInicial)> SeleccionarColumnas;
    // Ordering columns chosen among the grid's initial columns: their field names, in order.
    std::function<QStringList(TqvDBGrid *Rejilla, const QStringList &ListaInicial)> SeleccionarOrdenColumnas;
};
TRutinasListasMantenimiento &RutinasListasMantenimiento();

// State shared by every maintenance window (one value for the whole program).
extern int IdFiltroActivo;
extern QString CamposOrden;
extern QStringList ListaCamposOrden;

class TFormMantenimientoFacturacion : public QWidget, public IMantenimientoFacturacion {
    Q_OBJECT
public:
    explicit TFormMantenimientoFacturacion(QWidget *parent = nullptr);
    ~TFormMantenimientoFacturacion() override;

    // ---- configuration, set by the derived window's creation
    QString CampoClave;
    QString CampoMaestro;
    QString ParametroMaestro;
    db::DataSet *DataSetMaestro = nullptr;
    TqvDBGrid *RejillaLista = nullptr;
    QWidget *PrimerControl = nullptr;
    db::DataSource *FuenteLista = nullptr;
    db::DataSource *FuenteFicha = nullptr;
    std::function<void()> RefrescarLista;
    int AlineacionForm = 0;
    // Help page of the navigator's "Ayuda" button.
    QString PaginaAyuda = QStringLiteral("ProjectManualHelp-index.htm");
    // The title help buttons; empty: the navigator's help page.
    std::function<void()> AyudaTitulos;
    // The saved-filter box applies the chosen filter on closing its list.
    bool FiltroAlCerrarCombo = true;

    // ---- per-window state
    int PaginaActual = 0;
    bool FormularioMostrado = false;
    QString FiltroAlEntrar;
    TqvIBQuery qFiltros;

    // ---- operations
    virtual void CambioControl(QObject *Sender);
    // False when the user chose to stay on the record.
    bool IrALista();
    void IrAFicha();
    void ProcedureAplicarFiltro();
    void AbrirFiltros();
    void MostrarOrdenacion(db::DataSet *DataSet);
    void OrdenarLista(bool Ascendente);
    void ContarRegistros(db::DataSet *DataSet);
    // The rows of a list. A query list counts them on the server (its statement
    // without the ORDER BY line, with its parameters) as a long database call,
    // without reading them all; any other dataset is walked to its end.
    static int NumeroRegistros(db::DataSet &Lista);
    // Runs a long action of the list with the busy bar over the window; the
    // cursor opens and the counts of the lists go to the background meanwhile.
    // Nested calls show the bar once.
    void ConEspera(const std::function<void()> &Accion);
    // The origin that orders the list query by this field: the relation is
    // written as the query's alias for it when the query gives one.
    QString OrigenOrden(const db::Field *Campo) const { return OrigenOrden(Campo, DataSetLista()); }
    // The same for a field of another list query.
    static QString OrigenOrden(const db::Field *Campo, db::DataSet *Lista);
    // The master value, read now.
    int ValorMaestro() const;

    // ---- IMantenimientoFacturacion
    int Alineacion() const override { return AlineacionForm; }
    void GrabarRegistro(bool Grabar) override;
    bool RegistroPendiente() const override;
    void DescartarRegistro() override;
    bool CambiadoPorOtroUsuario() const override;
    // What was typed in the record and not stored: its closing asks first.
    bool CambiosPorConfirmar() override;
    bool BorradoPorOtroUsuario() const override;
    bool GrabarRecreaBorrado() const override;
    void AyudaFicha() override;
    // The closing runs its lists' closes in the background: a cursor left open
    // on a large sorted result keeps the server dropping it for long.
    void CerrarAntesDeDestruir() override;

    // ---- commands (the buttons and menu items call these)
    void BotonAscClick();
    void BotonDescClick();
    virtual void BotonBuscarClick();
    void BotonFichaClick();
    void BotonColumnasClick();
    virtual void BotonInicialClick();
    void SeleccionColumnasOrdenClick();
    void TituloRejillaClick(const QString &Campo);
    virtual void RejillaDobleClick();
    virtual void EliminarRegistro();
    void AnadirRegistro();
    void ModificarRegistro();
    void Imprimir();
    void CerrarFormulario();
    void AyudaNavegador();
    void ComboFiltroEntrar();
    void ComboFiltroSalir();
    void ComboFiltroCerrar();
    // The saved filter on which qFiltros stands, applied to the list query (the
    // record count shown again when Recontar); then the list ordered by its
    // fields, the columns kept and the filter made the active one.
    void AplicarFiltroActual(TqvIBQuery &Lista, bool Recontar);
    // The list's SQL with the current saved filter's conditions; its grid columns.
    QStringList PonerSqlFiltroActual(TqvIBQuery &Lista);
    void OrdenarYMostrarFiltro(db::DataSet *Lista);
    // Runs an opening of the list under a saved filter; a failure other than the
    // silent abort says so and takes the filter off.
    void AbrirConFiltro(TqvIBQuery &Lista, const std::function<void()> &Abrir);
    // Orders the list by the saved filter's fields, keeping the current row;
    // false when the filter orders by nothing.
    bool OrdenarSegunFiltro(db::DataSet *Lista);

protected:
    // The controls, by their design names: tests and the window script find them by object name.
    // ---- the window's parts
    ui::TabPages *PageControl = nullptr;
    QWidget *TabSheetLista = nullptr;
    QWidget *TabSheetFicha = nullptr;
    QWidget *PanelFicha = nullptr;  // the derived window's record controls go here
    ui::DBNavigator *wwDBNavegador = nullptr;
    QToolButton *BotonImprimir = nullptr;
    QToolButton *BotonAyuda = nullptr;
    QToolButton *BotonMenuVentanas = nullptr;
    QToolButton *BotonCerrar = nullptr;
    TqvBoton *T1 = nullptr, *T2 = nullptr, *T3 = nullptr, *T4 = nullptr, *T5 = nullptr;
    QLabel *StaticTextLista = nullptr;
    TqvPanelEspera *PanelEspera = nullptr;
    QLabel *LabelCampodeOrdenacion = nullptr;
    QLabel *LabelTituloLista = nullptr;
    QLabel *LabelTituloFicha = nullptr;
    QToolButton *qvBotonAyudaLista = nullptr;
    QToolButton *qvBotonAyudaFicha = nullptr;
    void TituloPestana(QWidget *Pestana, QBoxLayout *Capa, QToolButton *&Boton, QLabel *&Titulo, const QString &Nombre);
    QPushButton *BotonAsc = nullptr, *BotonDesc = nullptr, *BotonBuscar = nullptr, *BotonFicha = nullptr,
                *BotonColumnas = nullptr, *BotonInicial = nullptr;
    TqvDBLookupCombo *qvDBLookupComboFiltro = nullptr;
    TqvDBGrid *qvDBGridLista = nullptr;
    QToolButton *qvDBGridListaSeleccionColumnas = nullptr;
    QMenu *MenuEdicion = nullptr;

public:
    // The record menu's commands.
    QAction *AccionAnadir = nullptr, *AccionModificar = nullptr, *AccionEliminar = nullptr, *AccionImprimir = nullptr;
    // Where the print button goes (derived windows bind it).
    std::function<void()> AlImprimir;

    // The dataset of each source (null when it has none).
    db::DataSet *DataSetLista() const;
    db::DataSet *DataSetFicha() const;

protected:
    // The derived window's show runs this first.
    virtual void FormShow();
    // Shown again by the container after another window, without having been
    // closed: the window comes back as it was left (tab, record and its edit);
    // nothing is stored or reread.
    virtual void VolverAMostrar() {}
    // The derived window's own steps before and after a button of the navigator
    // (Hecho true: the navigator's own action does not run).
    virtual void AntesDeNavegar(ui::DBNavigator::Button, bool &) {}
    virtual void DespuesDeNavegar(ui::DBNavigator::Button) {}
    void FormClose();
    // The window's closing: FormClose here; a derived window adds its own steps.
    virtual void AlCerrar() { FormClose(); }
    void showEvent(QShowEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void FormCreate();
    // The window's building, part by part in creation order.
    void ConstruirVentana();
    void ConstruirTiraSuperior(QVBoxLayout *raiz);
    void ConstruirNavegador();
    void ConectarNavegador();
    void ConstruirPestanaLista();
    void ConstruirBotonesLista(QVBoxLayout *lista);
    void ConstruirRejillaLista(QVBoxLayout *lista);
    void ConstruirPestanaFicha();
    void ConstruirMenuEdicion();
    void ConectarPaginas();
    void ConectarComboFiltro();
    void PageControlChange(int indice);
    bool PageControlChanging(int desde, int hacia);
    void DespuesDeInsertar();
    void PintarCelda(db::DataSet &ds, int fila, bool resaltado, ui::CellStyle &estilo);
    void AplicarColumnas(const QStringList &Columnas);
    QString OrigenesCampos(const QStringList &Nombres) const;
    QVariant ClaveLista() const;
    void LocalizarLista(const QVariant &clave);
    // The steps of "Inicial": the initial columns, the list reopened without its
    // filter lines, the saved filters read again.
    void VolverAInicial();
    // IrALista's steps after the record is stored: the list opened under its
    // filter, on the record's row, with its order and count.
    void AbrirLista();
    bool cerrado_ = true;
    int esperando_ = 0;
};

// For the life of the object the long database calls are made directly: a
// destructor that still closes the window's lists pumps no events.
class TLlamadasDirectas {
public:
    TLlamadasDirectas() : anterior_(db::setLongCallRunner({})) {}
    ~TLlamadasDirectas() { db::setLongCallRunner(std::move(anterior_)); }
    TLlamadasDirectas(const TLlamadasDirectas &) = delete;
    TLlamadasDirectas &operator=(const TLlamadasDirectas &) = delete;

private:
    db::LongCallRunner anterior_;
};

// The question before a window's pending edit is stored or thrown away by
// something other than its own "Grabar" (closing it or the program, its reopen):
// "Sí" stores it, "No" drops it, "Cancelar" (or closing the question) keeps it.
// False for "Cancelar"; a store that fails has said why and keeps the edit.
// Grabar, when given, stores instead of the window's GrabarRegistro (a caller
// that tells the failure itself, with its next question). A record another user
// deleted that cannot be stored offers only to drop the edit ("Descartar") or
// keep it ("Cancelar").
bool ConfirmarCambiosPendientes(IMantenimientoFacturacion &Ventana, const QString &Titulo,
                                const std::function<void()> &Grabar = {});
// Before a window closes: what was typed is stored or dropped on the user's word
// (ConfirmarCambiosPendientes); an edit with nothing typed goes unasked, with
// nothing written. False for "Cancelar".
bool ResolverCambiosPendientes(IMantenimientoFacturacion &Ventana, const QString &Titulo,
                               const std::function<void()> &Grabar = {});
// What such a question adds about another user's doing (a line break first), empty when nothing.
QString TextoOtroUsuario(const IMantenimientoFacturacion &Ventana);
// The edit's record was deleted by another user and cannot be stored.
bool BorradoSinGrabar(const IMantenimientoFacturacion &Ventana);
// The question for such an edit: true when the user drops it ("Descartar"), which is done.
bool DescartarBorrado(IMantenimientoFacturacion &Ventana, const QString &Titulo, const QString &Texto);
