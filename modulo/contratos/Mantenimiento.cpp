/*
 * Runs a maintenance window with two tabs, a list and the record being edited, each fed by its own
 * dataset and tied together by the key field CampoClave. Leaving the record tab goes through
 * IrALista, which stores the record, reopens the list with its saved filter and seeks the same
 * key; leaving the list goes through IrAFicha, which brings the record to the list's row.
 * GrabarRegistro reports a failed store instead of throwing it, so callers ask RegistroPendiente
 * afterwards. The active filter and sort fields live outside the class, and the free functions at
 * the end settle a pending edit with the user.
 */
#include "modulo/contratos/Mantenimiento.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/fb/fb.h"
#include "plataforma/ui/navigator.h"
#include "plataforma/ui/pages.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvDBLookupCombo.h"
#include "qvlib/qvIBDataSet.h"
#include "qvlib/qvPanelEspera.h"
#include "qvlib/qvServicios.h"

#include <QAction>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QShowEvent>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

// Key of the saved filter in force, 0 for none. With 0, AbrirLista looks for the user's default
// filter; with another value it applies that filter again. FormCreate puts it back to 0, so a new
// window starts without one.
int IdFiltroActivo = 0;
// Sort columns as they are written in the SQL, joined by commas, for instance "F.NUMERO, F.FECHA".
// The ordering commands fill it just before they call OrdenarConsulta.
QString CamposOrden;
// The same kind of choice as CamposOrden, but as field names of the list dataset. OrigenesCampos
// has to translate them before they can go into a statement.
QStringList ListaCamposOrden;

// The table of list routines is built on the first call and shared from then on. An entry may be
// unset, so the callers here test the routine before they call it.
TRutinasListasMantenimiento &RutinasListasMantenimiento() {
    static TRutinasListasMantenimiento rutinas;
    return rutinas;
}

namespace {

QString Texto(std::exception_ptr e) { return qv::TextoError(e); }

// The theme's printer when there is one; else a small one drawn here, since the
// style has no printer of its own.
QIcon IconoImprimir(const QPalette &paleta) {
    // The painter is ended before the pixmap is handed to the icon, because a pixmap should not be
    // copied while a painter is still active on it.
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setPen(paleta.color(QPalette::WindowText));
    g.setBrush(paleta.color(QPalette::Base));
    g.drawRect(4, 1, 7, 5);  // the sheet going in
    g.setBrush(paleta.color(QPalette::Mid));
    g.drawRect(1, 6, 13, 6);  // the body
    g.setBrush(paleta.color(QPalette::Base));
    g.drawRect(4, 10, 7, 5);  // the sheet coming out
    g.end();
    return QIcon::fromTheme(QStringLiteral("document-print"), QIcon(p));
}

// Controls of a dataset off while it lives.
class ControlesApagados {
public:
    // Accepts null, in which case both ends do nothing; VolverAInicial relies on this when the
    // window has no list. Since the destructor switches the controls back on, they also return
    // when the block is left by an exception.
    explicit ControlesApagados(db::DataSet *d) : d_(d) {
        if (d_) d_->disableControls();
    }
    ~ControlesApagados() {
        if (d_) d_->enableControls();
    }
    // A copy would enable the controls a second time for a single disable, so copying is ruled
    // out.
    ControlesApagados(const ControlesApagados &) = delete;
    ControlesApagados &operator=(const ControlesApagados &) = delete;

private:
    db::DataSet *d_;
};

// A null or disabled widget is passed over, so callers can hand in PrimerControl or RejillaLista
// without checking whether the window has set them.
void Enfocar(QWidget *w) {
    try {
        if (w && w->isEnabled()) w->setFocus();
    } catch (...) {
        // Only the focus.
    }
}

// False for a null dataset. A record merely put into edit mode counts as pending even if nothing
// was typed; CambiosPorConfirmar makes the finer distinction.
bool Pendiente(const db::DataSet *d) { return d && (d->isEditing() || d->state() == db::State::SetKey); }

// Words that can follow a table name in a FROM clause without being its alias.
bool PalabraReservada(const QString &w) {
    // The list is in capitals and the word is raised before the search, so "where" and "WHERE" are
    // both recognised. OrigenOrden needs this because in "FROM FACTURAS WHERE ..." the word after
    // the table looks just like an alias.
    static const QStringList palabras = {"WHERE", "LEFT",   "RIGHT", "INNER", "OUTER",   "FULL", "JOIN", "ON",  "ORDER",
                                         "GROUP", "HAVING", "UNION", "CROSS", "NATURAL", "PLAN", "ROWS", "FOR", "AS"};
    return palabras.contains(w.toUpper());
}

}  // namespace

// The widgets have to exist before FormCreate, which sets up the grid and hangs the filter query
// on the combo.
TFormMantenimientoFacturacion::TFormMantenimientoFacturacion(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormMantenimientoFacturacion"));
    ConstruirVentana();
    FormCreate();
}

TFormMantenimientoFacturacion::~TFormMantenimientoFacturacion() {
    // By now a derived window's part has been destroyed, so overrides of that window no longer run
    // from here. FormClose is skipped when the window was never shown or is already closed.
    // GrabarRegistro(false) posts nothing: a pending edit is not stored by destroying the window,
    // and just the commit is done.
    const TLlamadasDirectas directas;
    ui::guard([&] {
        if (FormularioMostrado) FormClose();
    });
    ui::guard([&] { GrabarRegistro(false); });
    // The grid and the navigator must not reach the data module's sources once we are gone.
    if (qvDBGridLista) qvDBGridLista->setDataSource(nullptr);
    if (wwDBNavegador) wwDBNavegador->setDataSource(nullptr);
    // The filter query goes before the QWidget base deletes its child widgets, so the combo has to
    // let go of it here while both still exist.
    if (qvDBLookupComboFiltro) qvDBLookupComboFiltro->setLookupDataSet(nullptr);
}

// ---------------------------------------------------------------- building

void TFormMantenimientoFacturacion::ConstruirVentana() {
    setWindowTitle(QStringLiteral("Mantenimiento"));
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    resize(900, 600);
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(2, 2, 2, 2);

    // The order matters. The tabs are added to PageControl, the edit menu hangs on PanelFicha, and
    // the last two steps reach into the pages and the combo, so each of these must be built
    // beforehand. Connecting the page handlers near the end also keeps the adding of tabs from
    // running the store and reopen steps.
    ConstruirTiraSuperior(raiz);
    PageControl = new ui::TabPages(this);
    PageControl->setObjectName(QStringLiteral("PageControl"));
    raiz->addWidget(PageControl, 1);
    ConstruirPestanaLista();
    ConstruirPestanaFicha();
    ConstruirMenuEdicion();
    ConectarPaginas();
    ConectarComboFiltro();
}

// Top strip: function keys, record count and the navigator.
void TFormMantenimientoFacturacion::ConstruirTiraSuperior(QVBoxLayout *raiz) {
    auto *tira = new QHBoxLayout;
    raiz->addLayout(tira);
    // The array holds the addresses of the member pointers, so one loop both creates the buttons
    // and fills T1 to T5. Index 0 gives the object name "T1". They start disabled.
    TqvBoton **teclas[] = {&T1, &T2, &T3, &T4, &T5};
    for (int i = 0; i < 5; ++i) {
        auto *b = new TqvBoton(this);
        b->setObjectName(QStringLiteral("T%1").arg(i + 1));
        b->setEnabled(false);
        tira->addWidget(b);
        *teclas[i] = b;
    }
    StaticTextLista = new QLabel(QStringLiteral("Nº Reg:  0"), this);
    StaticTextLista->setObjectName(QStringLiteral("StaticTextLista"));
    StaticTextLista->hide();
    PanelEspera = new TqvPanelEspera(this);
    tira->addWidget(StaticTextLista);
    tira->addStretch();
    ConstruirNavegador();
    tira->addWidget(wwDBNavegador);
}

void TFormMantenimientoFacturacion::ConstruirNavegador() {
    wwDBNavegador = new ui::DBNavigator(this);
    wwDBNavegador->setObjectName(QStringLiteral("wwDBNavegador"));
    // Indexed by the navigator's button value, so the texts must follow the order of its
    // enumeration and there must be one for each value below ButtonCount. A button added or moved
    // there needs the same change here.
    const char *pistas[] = {"Primer Registro",  "Registro Anterior", "Registro Siguiente", "Ultimo Registro",
                            "Añadir Registro",  "Eliminar Registro", "Modificar registro", "Confirmar Cambios",
                            "Cancelar Cambios", "Refrescar Datos"};
    for (int b = 0; b < ui::DBNavigator::ButtonCount; ++b)
        wwDBNavegador->setHint(static_cast<ui::DBNavigator::Button>(b), QString::fromUtf8(pistas[b]));
    // ✔, ✗ and the rest by the keyboard, anywhere in the window: no Tab reaches buttons that take no focus.
    wwDBNavegador->bindKeys(this);
    BotonImprimir =
        wwDBNavegador->addCustomButton(QStringLiteral("BotonImprimir"), QStringLiteral("Imprimir Listados/Documentos"),
                                       IconoImprimir(palette()), [this] { ui::guard([&] { Imprimir(); }); });
    BotonAyuda = wwDBNavegador->addCustomButton(QStringLiteral("BotonAyuda"), QStringLiteral("Ayuda"),
                                                style()->standardIcon(QStyle::SP_DialogHelpButton),
                                                [this] { ui::guard([&] { AyudaNavegador(); }); });
    BotonMenuVentanas = wwDBNavegador->addCustomButton(
        QStringLiteral("BotonMenuVentanas"), QStringLiteral("Menú de Ventanas"),
        style()->standardIcon(QStyle::SP_TitleBarNormalButton), [] { ui::guard([] { MostrarMenuVentanas(); }); });
    BotonCerrar = wwDBNavegador->addCustomButton(
        QStringLiteral("BotonCerrar"), QStringLiteral("Cerrar Formulario (Ctrl+F4)"),
        style()->standardIcon(QStyle::SP_DialogCloseButton), [this] { ui::guard([&] { CerrarFormulario(); }); });
    ConectarNavegador();
}

void TFormMantenimientoFacturacion::ConectarNavegador() {
    // Setting handled keeps the navigator from doing its own action. The window's AntesDeNavegar
    // goes first and can claim the button, which skips the rest. The comparisons lean on the order
    // of the enumeration: the four moves come first, then Insert. Delete is dealt with before
    // them, and Edit, Post and Cancel pass through to the navigator untouched.
    wwDBNavegador->beforeAction = [this](ui::DBNavigator::Button b, bool &handled) {
        AntesDeNavegar(b, handled);
        if (handled) return;
        if (b == ui::DBNavigator::Delete) {
            // Our own question and delete; the navigator's never runs.
            handled = true;
            EliminarRegistro();
        } else if (b <= ui::DBNavigator::Last && CambiadoPorOtroUsuario()) {
            // Moving stores the record; over another user's change only when the
            // user says so ("Cancelar" stays on it).
            handled = !ConfirmarCambiosPendientes(*this, windowTitle());
        } else if ((b <= ui::DBNavigator::Insert || b == ui::DBNavigator::Refresh) && RegistroPendiente()) {
            // Moving, a new record or a refresh stores the record as "Grabar" does,
            // all of it (a window's record may edit more than its own dataset, and
            // the navigator alone would drop an edit it does not see); a record
            // that cannot be stored has said why and stays, with what was typed.
            GrabarRegistro(true);
            // GrabarRegistro does not throw, so the state of the record tells the outcome. Stored,
            // it is no longer pending, handled stays false and the navigator goes on with the
            // move; still pending, the button is swallowed.
            handled = RegistroPendiente();
        }
    };
    wwDBNavegador->afterAction = [this](ui::DBNavigator::Button b) {
        if (b == ui::DBNavigator::Insert) DespuesDeInsertar();
        DespuesDeNavegar(b);
    };
}

// List tab.
void TFormMantenimientoFacturacion::ConstruirPestanaLista() {
    TabSheetLista = new QWidget;
    TabSheetLista->setObjectName(QStringLiteral("TabSheetLista"));
    auto *lista = new QVBoxLayout(TabSheetLista);
    TituloPestana(TabSheetLista, lista, qvBotonAyudaLista, LabelTituloLista, QStringLiteral("Lista"));

    auto *orden = new QHBoxLayout;
    orden->addWidget(new QLabel(QStringLiteral("Ordenado Por:"), TabSheetLista));
    LabelCampodeOrdenacion = new QLabel(TabSheetLista);
    LabelCampodeOrdenacion->setObjectName(QStringLiteral("LabelCampodeOrdenacion"));
    orden->addWidget(LabelCampodeOrdenacion, 1);
    auto *etiquetaFiltro = new QLabel(QStringLiteral("Fil&trado Por:"), TabSheetLista);
    orden->addWidget(etiquetaFiltro);
    qvDBLookupComboFiltro = new TqvDBLookupCombo(TabSheetLista);
    qvDBLookupComboFiltro->setObjectName(QStringLiteral("qvDBLookupComboFiltro"));
    qvDBLookupComboFiltro->setToolTip(QStringLiteral("Seleccione un Filtro"));
    qvDBLookupComboFiltro->setMinimumContentsLength(30);
    // The buddy makes Alt+T, from "Fil&trado", put the focus in the combo. That focus change
    // passes through eventFilter, which notes the text the combo had on entry.
    etiquetaFiltro->setBuddy(qvDBLookupComboFiltro);
    orden->addWidget(qvDBLookupComboFiltro);
    lista->addLayout(orden);

    ConstruirBotonesLista(lista);
    ConstruirRejillaLista(lista);
    PageControl->addTab(TabSheetLista, QStringLiteral(" &Lista"));
}

void TFormMantenimientoFacturacion::ConstruirBotonesLista(QVBoxLayout *lista) {
    auto *botones = new QHBoxLayout;
    // Creates one button and stores it in the member passed by reference. The click handler copies
    // accion instead of referring to it, because the helper's own variables are gone by the time
    // the user clicks.
    auto boton = [&](QPushButton *&b, const char *nombre, const char *texto, const char *pista,
                     void (TFormMantenimientoFacturacion::*accion)()) {
        b = new QPushButton(QString::fromUtf8(texto), TabSheetLista);
        b->setObjectName(QLatin1String(nombre));
        b->setToolTip(QString::fromUtf8(pista));
        connect(b, &QPushButton::clicked, this, [this, accion] { ui::guard([&] { (this->*accion)(); }); });
        botones->addWidget(b);
    };
    boton(BotonAsc, "BotonAsc", "  &Asc.", "Orden ASCENDENTE por la columna seleccionada",
          &TFormMantenimientoFacturacion::BotonAscClick);
    boton(BotonDesc, "BotonDesc", "  &Desc.", "Orden DESCENDENTE por la columna seleccionada",
          &TFormMantenimientoFacturacion::BotonDescClick);
    boton(BotonBuscar, "BotonBuscar", "  &Buscar", "Filtro de Búsqueda",
          &TFormMantenimientoFacturacion::BotonBuscarClick);
    boton(BotonFicha, "BotonFicha", "  &Ficha", "Ir a modo FICHA para la fila seleccionada",
          &TFormMantenimientoFacturacion::BotonFichaClick);
    boton(BotonColumnas, "BotonColumnas", "  &Colum.", "Selección de columnas a visualizar",
          &TFormMantenimientoFacturacion::BotonColumnasClick);
    boton(BotonInicial, "BotonInicial", "  &Inicial", "Valores iniciales de las columnas de la lista",
          &TFormMantenimientoFacturacion::BotonInicialClick);
    botones->addStretch();
    lista->addLayout(botones);
}

void TFormMantenimientoFacturacion::ConstruirRejillaLista(QVBoxLayout *lista) {
    qvDBGridLista = new TqvDBGrid(TabSheetLista);
    qvDBGridLista->setObjectName(QStringLiteral("qvDBGridLista"));
    qvDBGridLista->titleButtons = true;
    qvDBGridLista->gridReadOnly = true;
    qvDBGridLista->setAlternateColor(QColor(253, 239, 223));
    // The current row wins over the selection: it is painted white and bold on blue, while other
    // selected rows are just set in bold. Rows that are neither keep the grid's own style.
    qvDBGridLista->onCalcCellColors = [](ui::DBGrid &g, db::Field *, int fila, bool, ui::CellStyle &estilo) {
        if (fila == g.currentRow()) {
            estilo.background = QColor(58, 109, 165);
            estilo.foreground = Qt::white;
            estilo.font.setBold(true);
        } else if (g.selectedRows().contains(fila)) {
            estilo.font.setBold(true);
        }
    };
    qvDBGridLista->onColEnter = [](ui::DBGrid &g, int) { g.viewport()->update(); };
    connect(qvDBGridLista, &ui::DBGrid::titleButtonClick, this,
            [this](const QString &campo) { ui::guard([&] { TituloRejillaClick(campo); }); });
    connect(qvDBGridLista, &ui::DBGrid::cornerButtonClick, this,
            [this] { ui::guard([&] { SeleccionColumnasOrdenClick(); }); });
    connect(qvDBGridLista, &QAbstractItemView::doubleClicked, this,
            [this] { ui::guard([&] { RejillaDobleClick(); }); });
    // The corner button belongs to the grid and is found by its object name, so a grid without it
    // leaves the pointer null; code that uses it has to check, as the next line does.
    qvDBGridListaSeleccionColumnas = qvDBGridLista->findChild<QToolButton *>(QStringLiteral("cornerButton"));
    if (qvDBGridListaSeleccionColumnas)
        qvDBGridListaSeleccionColumnas->setToolTip(QStringLiteral("Selección de columnas a Ordenar"));
    lista->addWidget(qvDBGridLista, 1);
}

// Record tab.
void TFormMantenimientoFacturacion::ConstruirPestanaFicha() {
    TabSheetFicha = new QWidget;
    TabSheetFicha->setObjectName(QStringLiteral("TabSheetFicha"));
    auto *ficha = new QVBoxLayout(TabSheetFicha);
    TituloPestana(TabSheetFicha, ficha, qvBotonAyudaFicha, LabelTituloFicha, QStringLiteral("Ficha"));
    PanelFicha = new QWidget(TabSheetFicha);
    PanelFicha->setObjectName(QStringLiteral("PanelFicha"));
    ficha->addWidget(PanelFicha, 1);
    PageControl->addTab(TabSheetFicha, QStringLiteral(" &Ficha"));
}

void TFormMantenimientoFacturacion::ConstruirMenuEdicion() {
    MenuEdicion = new QMenu(this);
    MenuEdicion->setObjectName(QStringLiteral("MenuEdicion"));
    auto accion = [&](QAction *&a, const char *texto, const QKeySequence &atajo,
                      void (TFormMantenimientoFacturacion::*f)()) {
        a = MenuEdicion->addAction(QString::fromUtf8(texto));
        // Shown only: the key is the navigator's (bindKeys), the same command anywhere in the window.
        if (!atajo.isEmpty()) a->setShortcut(atajo);
        a->setShortcutContext(Qt::WidgetShortcut);
        connect(a, &QAction::triggered, this, [this, f] { ui::guard([&] { (this->*f)(); }); });
    };
    accion(AccionAnadir, "Añadir Registro", QKeySequence(Qt::CTRL | Qt::Key_A),
           &TFormMantenimientoFacturacion::AnadirRegistro);
    accion(AccionModificar, "Modificar Registro", QKeySequence(Qt::CTRL | Qt::Key_M),
           &TFormMantenimientoFacturacion::ModificarRegistro);
    accion(AccionEliminar, "Eliminar Registro", QKeySequence(Qt::CTRL | Qt::Key_E),
           &TFormMantenimientoFacturacion::EliminarRegistro);
    accion(AccionImprimir, "Imprimir", QKeySequence(), &TFormMantenimientoFacturacion::Imprimir);
    // The panel reports the click in its own coordinates while the menu wants screen coordinates,
    // hence the conversion. popup returns at once and the chosen action arrives later through its
    // triggered signal.
    PanelFicha->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(PanelFicha, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { MenuEdicion->popup(PanelFicha->mapToGlobal(p)); });
}

void TFormMantenimientoFacturacion::ConectarPaginas() {
    // The record tab is the design page.
    PageControl->setCurrentWidget(TabSheetFicha);
    // Put in place after the record tab has been chosen above, so building the window neither
    // stores a record nor opens a list. Returning false from here keeps the tab where it is;
    // pageChanged comes after the change and can no longer refuse it.
    PageControl->beforeChange = [this](int desde, int hacia, bool) { return PageControlChanging(desde, hacia); };
    connect(PageControl, &ui::TabPages::pageChanged, this,
            [this](int indice, bool) { ui::guard([&] { PageControlChange(indice); }); });
}

// The saved-filter box.
void TFormMantenimientoFacturacion::ConectarComboFiltro() {
    qvDBLookupComboFiltro->installEventFilter(this);
    // FiltroAlCerrarCombo is read when the box closes and not now, so a window may switch it after
    // construction.
    qvDBLookupComboFiltro->OnCloseUp = [this](TqvDBLookupCombo &, bool) {
        if (FiltroAlCerrarCombo) ComboFiltroCerrar();
    };
}

void TFormMantenimientoFacturacion::FormCreate() {
    try {
        ListaCamposOrden.clear();
        // The base saves the layout itself where it must.
        qvDBGridLista->GuardarColumnas = false;
        IdFiltroActivo = 0;
        FormularioMostrado = false;
        qFiltros.setName(QStringLiteral("qFiltros"));
        if (DatosSesion) {
            qFiltros.setDatabase(&DatosSesion->BaseDatosKelvo);
            qFiltros.setTransaction(&DatosSesion->IBTransaccion);
        }
        // Offers the filters saved for one list: the public ones of everybody and the private ones
        // of the current user. AbrirFiltros fills both parameters on each opening. The order by
        // name also decides which default filter AbrirLista meets first when a user has marked
        // several.
        qFiltros.sql().setLines({QStringLiteral("SELECT *"), QStringLiteral("FROM FILTROSBUSQUEDAS"),
                                 QStringLiteral("WHERE ( ( NombreQuery = :ParNombreQuery) And ( (Privado = 0) Or ( "
                                                "(Privado = 1) And (UsuarioAlta = :ParUsuarioAlta) ) ) )"),
                                 QStringLiteral("ORDER BY NOMBREFILTRO;")});
        // The combo shows the filter's name but is driven by its key, so setCurrentKey takes an
        // IDFILTROSBUSQUEDAS value and currentText gives a NOMBREFILTRO.
        qvDBLookupComboFiltro->setLookupField(QStringLiteral("IDFILTROSBUSQUEDAS"));
        qvDBLookupComboFiltro->setListField(QStringLiteral("NOMBREFILTRO"));
        qvDBLookupComboFiltro->setLookupDataSet(&qFiltros);
    } catch (...) {
        MostrarMensaje(QStringLiteral("Error en Create"), Texto(std::current_exception()));
    }
}

// ---------------------------------------------------------------- helpers

db::DataSet *TFormMantenimientoFacturacion::DataSetLista() const {
    return FuenteLista ? FuenteLista->dataSet() : nullptr;
}
db::DataSet *TFormMantenimientoFacturacion::DataSetFicha() const {
    return FuenteFicha ? FuenteFicha->dataSet() : nullptr;
}

int TFormMantenimientoFacturacion::ValorMaestro() const {
    // Answers 0 when there is no master dataset, no key field named, the master is closed or it
    // lacks the field. Callers pass the result on without telling these cases apart from a stored
    // 0.
    if (!DataSetMaestro || CampoMaestro.isEmpty() || !DataSetMaestro->active()) return 0;
    db::Field *f = DataSetMaestro->findField(CampoMaestro);
    return f ? f->asInteger() : 0;
}

// Key of the row the list stands on. A closed or empty list, or one without the key field, gives
// an invalid QVariant, for which isNull is true; callers test that before they seek a record.
QVariant TFormMantenimientoFacturacion::ClaveLista() const {
    db::DataSet *l = DataSetLista();
    if (!l || !l->active() || l->isEmpty()) return {};
    db::Field *f = l->findField(CampoClave);
    return f ? f->value() : QVariant();
}

void TFormMantenimientoFacturacion::LocalizarLista(const QVariant &clave) {
    db::DataSet *l = DataSetLista();
    db::Field *campo = l ? l->findField(CampoClave) : nullptr;
    if (!l || !l->active() || clave.isNull() || !campo) return;
    // A query list reads the rows it lacks a chunk at a time, letting the window
    // repaint, until the key is among them; the search then finds it read.
    if (auto *q = dynamic_cast<db::SqlDataSet *>(l)) {
        // vista is the next row to compare and survives from one chunk to the next, so a row
        // already looked at is not compared again. The loop ends when the key turns up or the
        // query has no more rows to give.
        int vista = 0;
        bool hallada = false;
        while (!hallada) {
            const int leidas = l->cachedCount();
            for (; vista < leidas && !hallada; ++vista) l->readRow(vista, [&] { hallada = campo->value() == clave; });
            if (hallada || q->allRowsFetched()) break;
            // Row numbers start at 0, so asking for leidas + 499 brings in up to 500 more rows:
            // with none read it asks for row 499, with 500 read for row 999.
            l->readRow(leidas + 499, [] {});
            TqvPanelEspera::Bombear();
        }
    }
    // The loop above looks at rows without choosing one; this call is what places the list on the
    // key. It runs for lists that are not queries too, which skip the reading in chunks.
    l->locate(CampoClave, clave);
}

QString TFormMantenimientoFacturacion::OrigenOrden(const db::Field *Campo, db::DataSet *Lista) {
    if (!Campo) return {};
    // The origin has the form table.column. With "FROM FACTURAS F" in the statement,
    // FACTURAS.NUMERO becomes F.NUMERO; with no alias it comes back unchanged. An origin without a
    // dot, or a Lista that is null or not a TqvIBQuery, also returns it as it stands.
    const QString origen = Campo->origin();
    const int punto = origen.indexOf(QLatin1Char('.'));
    if (punto <= 0) return origen;
    const QString relacion = origen.left(punto);
    const QString columna = origen.mid(punto + 1);
    // An aliased table can only be named by its alias in the statement.
    if (auto *q = dynamic_cast<TqvIBQuery *>(Lista)) {
        // Captures the word after the table name, stepping over an optional AS, so both "FACTURAS
        // F" and "FACTURAS AS F" give F. The table name is escaped because a character such as $
        // has a meaning of its own in a pattern. The first mention of the table is the one used.
        const QRegularExpression re(QStringLiteral("\\b(?:FROM|JOIN)\\s+%1\\s+(?:AS\\s+)?([A-Za-z_][A-Za-z0-9_$]*)")
                                        .arg(QRegularExpression::escape(relacion)),
                                    QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch m = re.match(q->sql().text());
        if (m.hasMatch() && !PalabraReservada(m.captured(1))) return m.captured(1) + QLatin1Char('.') + columna;
    }
    return origen;
}

QString TFormMantenimientoFacturacion::OrigenesCampos(const QStringList &Nombres) const {
    QStringList origenes;
    db::DataSet *l = DataSetLista();
    // Keeps the order of the names, since that is the sort priority. A name the list does not have
    // is dropped without a word, so a saved ordering survives the loss of a column; if none is
    // left the result is empty and OrdenarSegunFiltro does nothing.
    for (const QString &n : Nombres) {
        db::Field *f = l ? l->findField(n.trimmed()) : nullptr;
        if (f) origenes << OrigenOrden(f);
    }
    return origenes.join(QStringLiteral(", "));
}

void TFormMantenimientoFacturacion::AplicarColumnas(const QStringList &Columnas) {
    // The initial columns must be loaded first, because they are the fallback when a filter
    // carries no columns of its own.
    qvDBGridLista->CargarListaInicial();
    qvDBGridLista->setSelected(Columnas.isEmpty() ? qvDBGridLista->ListaInicialColumnas() : Columnas);
}

// ---------------------------------------------------------------- virtual

void TFormMantenimientoFacturacion::CambioControl(QObject *) { throw std::logic_error("Abstract Error"); }

// ---------------------------------------------------------------- show, close

void TFormMantenimientoFacturacion::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. They must not run the show steps, as the window never left the program's point of
    // view.
    if (e->spontaneous()) return;
    // Back from another window of the container: its show steps (the list
    // reopened, the record stored) would store an edit the user left pending.
    if (FormularioMostrado)
        ui::guard([&] { VolverAMostrar(); });
    else
        ui::guard([&] { FormShow(); });
}

void TFormMantenimientoFacturacion::hideEvent(QHideEvent *e) {
    QWidget::hideEvent(e);
    LiberarMemoria();
}

void TFormMantenimientoFacturacion::FormShow() {
    try {
        cerrado_ = false;
        {
            // Choosing the start tab is not a change by the user: no preparation yet.
            QWidget *pagina = PaginaActual == 1 ? TabSheetLista : (PaginaActual == 2 ? TabSheetFicha : nullptr);
            // PaginaActual is 1 for the list and 2 for the record. A different value leaves the
            // tab as it is.
            if (pagina && PageControl->currentWidget() != pagina) {
                // Both routes are closed: the hook that may refuse the change and the signal that
                // follows it. The hook is moved out and put back afterwards, so it works again for
                // the user's own changes. Since neither handler runs, IrALista or IrAFicha is
                // called by hand further down.
                auto antes = std::move(PageControl->beforeChange);
                PageControl->beforeChange = nullptr;
                const QSignalBlocker bloqueo(PageControl);
                PageControl->setCurrentWidget(pagina);
                PageControl->beforeChange = std::move(antes);
            }
        }
        qvDBGridLista->CargarListaInicial();
        qvDBGridLista->setDataSource(FuenteLista);
        // Set before the tab's data is opened, so that a window whose opening goes wrong still
        // counts as shown and is closed properly by the destructor or CerrarAntesDeDestruir.
        FormularioMostrado = true;
        if (PageControl->currentWidget() == TabSheetLista) {
            IrALista();
            Enfocar(RejillaLista);
        } else {
            IrAFicha();
            Enfocar(PrimerControl);
        }
        LiberarMemoria();
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (...) {
        MostrarMensaje(QStringLiteral("Error en Show"), Texto(std::current_exception()));
    }
}

void TFormMantenimientoFacturacion::CerrarAntesDeDestruir() {
    // A window that was never shown, or that FormClose has been through already, has nothing to
    // close; FormClose clears the flag as its first act.
    if (!FormularioMostrado) return;
    // The windows keep repainting meanwhile; no click reaches this one.
    const TqvEnSegundoPlano segundoPlano;
    ui::guard([&] { AlCerrar(); });
}

void TFormMantenimientoFacturacion::FormClose() {
    // The flag goes down first so that a second call from the destructor is not made. The list is
    // closed before the switch to the record tab, which means that the IrAFicha below finds it
    // inactive and does not move the record; it just points the navigator at the record and sets
    // PaginaActual to 2, the tab on which the next FormShow opens.
    FormularioMostrado = false;
    qFiltros.close();
    if (db::DataSet *l = DataSetLista(); l && l->active()) l->close();
    if (PageControl->currentWidget() != TabSheetFicha) {
        auto antes = std::move(PageControl->beforeChange);
        PageControl->beforeChange = nullptr;
        {
            const QSignalBlocker bloqueo(PageControl);
            PageControl->setCurrentWidget(TabSheetFicha);
        }
        PageControl->beforeChange = std::move(antes);
        IrAFicha();
    }
    cerrado_ = true;
}

// ---------------------------------------------------------------- tabs

bool TFormMantenimientoFacturacion::PageControlChanging(int desde, int) {
    // The page being left decides. Leaving the record may be refused, since IrALista returns false
    // while an edit is unresolved; leaving the list is not refused, and IrAFicha has no result to
    // give.
    bool permitido = true;
    ui::guard([&] {
        QWidget *pagina = PageControl->widget(desde);
        if (pagina == TabSheetFicha)
            permitido = IrALista();
        else if (pagina == TabSheetLista)
            IrAFicha();
    });
    return permitido;
}

void TFormMantenimientoFacturacion::PageControlChange(int indice) {
    QWidget *pagina = PageControl->widget(indice);
    if (pagina == TabSheetLista) {
        Enfocar(RejillaLista);
        StaticTextLista->show();
        try {
            CambioControl(PageControl);
        } catch (...) {
            // A window without function keys answers with the abstract error.
        }
    } else if (pagina == TabSheetFicha) {
        Enfocar(PrimerControl);
        StaticTextLista->hide();
    }
}

void TFormMantenimientoFacturacion::RejillaDobleClick() {
    // The key is read before the tabs change, while the list is still on the row that was
    // double-clicked. IrAFicha follows the list's row just when PaginaActual is 1, so the closing
    // locate makes sure of the record whichever path the change took.
    const QVariant clave = ClaveLista();
    PageControl->setActivePage(TabSheetFicha);
    IrAFicha();
    Enfocar(PrimerControl);
    db::DataSet *f = DataSetFicha();
    if (f && f->active() && !clave.isNull()) f->locate(CampoClave, clave);
}

bool TFormMantenimientoFacturacion::IrALista() {
    // Leaving the record stores it; over another user's change only when the
    // user says so ("Cancelar" stays on the record).
    if (CambiadoPorOtroUsuario() && !ConfirmarCambiosPendientes(*this, windowTitle())) return false;
    try {
        ListaCamposOrden.clear();
        // A failed store comes back as a record that is still pending and not as an exception,
        // which is why the next test is needed.
        GrabarRegistro(true);
        // A record that cannot be stored has said why and keeps its tab: the list
        // would leave it pending behind, and the way back would drop it.
        if (RegistroPendiente()) return false;
        ConEspera([this] { AbrirLista(); });
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (...) {
        MostrarMensaje(QStringLiteral("Error en Ir a Lista"), Texto(std::current_exception()));
    }
    // A list that fails to open has been reported and the tab still changes. The tab is held back
    // by "Cancelar" in the question above or by a record that could not be stored.
    return true;
}

void TFormMantenimientoFacturacion::AbrirLista() {
    wwDBNavegador->setDataSource(FuenteLista);
    if (IdFiltroActivo != 0) {
        ProcedureAplicarFiltro();
        // A filter that could not be applied leaves the list as it was: never closed.
        if (db::DataSet *l = DataSetLista(); l && !l->active() && RefrescarLista) RefrescarLista();
    } else {
        AbrirFiltros();
        bool aplicado = false;
        // With no filter in force, the user's own filter marked as default is applied, the first
        // by name if there are several. Someone else's public default does not count, hence the
        // comparison with USUARIOALTA. When none is found, the list is filled by the window's
        // RefrescarLista.
        for (qFiltros.first(); !qFiltros.eof(); qFiltros.next()) {
            if (qFiltros.fieldByName(QStringLiteral("USUARIOALTA")).asInteger() == UsuarioActivo &&
                qFiltros.fieldByName(QStringLiteral("FILTRODEFECTO")).asInteger() == 1) {
                IdFiltroActivo = qFiltros.fieldByName(QStringLiteral("IDFILTROSBUSQUEDAS")).asInteger();
                qvDBLookupComboFiltro->setCurrentKey(IdFiltroActivo);
                ProcedureAplicarFiltro();
                aplicado = true;
                break;
            }
        }
        if (!aplicado && RefrescarLista) RefrescarLista();
    }
    db::DataSet *f = DataSetFicha();
    if (f && f->active() && !f->isEmpty())
        if (db::Field *k = f->findField(CampoClave)) LocalizarLista(k->value());
    // Set once the list stands on the record's key. From now on IrAFicha takes the list's row as
    // the one the user wants to see.
    PaginaActual = 1;
    MostrarOrdenacion(DataSetLista());
    ContarRegistros(DataSetLista());
}

void TFormMantenimientoFacturacion::IrAFicha() {
    try {
        db::DataSet *l = DataSetLista();
        db::DataSet *f = DataSetFicha();
        if (l && l->active() && f && f->active()) {
            const QVariant claveLista = ClaveLista();
            db::Field *k = f->findField(CampoClave);
            const QVariant claveFicha = (k && !f->isEmpty()) ? k->value() : QVariant();
            // The record follows the list when the user comes from the list, the list has a row
            // and the keys differ. With the record on 12 and the list on 15 it seeks 15; with an
            // empty list it stays on 12. The check on PaginaActual keeps a second call, made when
            // the record tab is already current, from moving it.
            if (claveLista != claveFicha && PaginaActual == 1 && !claveLista.isNull()) {
                ControlesApagados apagados(f);
                // Calculated fields are switched off so that the search need not work them out for
                // the rows it passes. The previous setting is restored on both ways out, and not
                // simply set to true, because the dataset may have had them off.
                const bool calculados = f->autoCalcFields();
                f->setAutoCalcFields(false);
                try {
                    f->locate(CampoClave, claveLista);
                } catch (...) {
                    f->setAutoCalcFields(calculados);
                    throw;
                }
                f->setAutoCalcFields(calculados);
            }
        }
        wwDBNavegador->setDataSource(FuenteFicha);
        PaginaActual = 2;
        StaticTextLista->hide();
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (...) {
        MostrarMensaje(QStringLiteral("Error en Ir a Ficha"), Texto(std::current_exception()));
    }
}

// ---------------------------------------------------------------- storing the record

void TFormMantenimientoFacturacion::GrabarRegistro(bool Grabar) {
    db::DataSet *f = DataSetFicha();
    if (!f) return;
    try {
        if (f->active()) {
            // A failed post is kept aside so that the commit is still attempted, then thrown again
            // below. Of two failures the first is the one reported, because it says why the record
            // was refused. With Grabar false the post is skipped and the commit alone is done.
            std::exception_ptr error;
            if (Grabar && Pendiente(f)) {
                try {
                    f->post();
                } catch (...) {
                    error = std::current_exception();
                }
            }
            // Committing is a matter of TqvIBDataSet; a record dataset of another class is just
            // posted.
            if (auto *t = dynamic_cast<TqvIBDataSet *>(f)) {
                try {
                    t->Commit(false);
                } catch (...) {
                    if (!error) error = std::current_exception();
                }
            }
            if (error) std::rethrow_exception(error);
        }
    } catch (...) {
        // The caller goes on; the user learns why the record was not stored, whatever
        // the failure (a silent abort has said so already).
        try {
            TratarErrorBaseDatos(std::current_exception());
        } catch (...) {
            // The report's own silent abort: the caller goes on with the record still pending.
        }
    }
}

bool TFormMantenimientoFacturacion::RegistroPendiente() const { return Pendiente(DataSetFicha()); }

void TFormMantenimientoFacturacion::DescartarRegistro() {
    if (db::DataSet *f = DataSetFicha(); Pendiente(f)) f->cancel();
}

bool TFormMantenimientoFacturacion::CambiadoPorOtroUsuario() const {
    db::DataSet *f = DataSetFicha();
    return Pendiente(f) && f->changedByAnother();
}

bool TFormMantenimientoFacturacion::CambiosPorConfirmar() {
    db::DataSet *f = DataSetFicha();
    // Another user's change to a pending record is enough for a question. Otherwise the dataset
    // must hold differences worth storing, so opening a record for editing and typing nothing does
    // not bother the user.
    return CambiadoPorOtroUsuario() || (Pendiente(f) && TDatosComunes::CambiosSinGrabar(*f));
}

bool TFormMantenimientoFacturacion::BorradoPorOtroUsuario() const {
    db::DataSet *f = DataSetFicha();
    return Pendiente(f) && f->deletedByAnother();
}

bool TFormMantenimientoFacturacion::GrabarRecreaBorrado() const {
    db::DataSet *f = DataSetFicha();
    return f && f->restoresDeleted();
}

// ---------------------------------------------------------------- record commands

void TFormMantenimientoFacturacion::DespuesDeInsertar() {
    if (PageControl->currentWidget() == TabSheetFicha && PrimerControl && PrimerControl->isEnabled() &&
        FormularioMostrado)
        Enfocar(PrimerControl);
}

void TFormMantenimientoFacturacion::EliminarRegistro() {
    db::DataSet *f = DataSetFicha();
    if (!MostrarDialogo(QStringLiteral("  Aviso"),
                        QString(18, QLatin1Char(' ')) + QStringLiteral("¿Desea Eliminar el registro?"), 2, 2))
        return;
    if (!f) return;
    const bool enLista = PageControl->currentWidget() == TabSheetLista;
    try {
        // On the list tab the row the user sees is the one to delete, not the
        // record last shown in the record tab.
        if (enLista) {
            const QVariant clave = ClaveLista();
            // Without a key, or when the record cannot be found, nothing is deleted. Going on
            // would remove whatever record the other tab had been left on.
            if (clave.isNull() || !f->active() || !f->locate(CampoClave, clave)) return;
        }
        f->remove();
        if (auto *t = dynamic_cast<TqvIBDataSet *>(f)) t->Commit(false);
    } catch (const ui::SilentAbort &) {
        return;
    } catch (...) {
        MostrarErrorAviso(QStringLiteral("No se puede borrar el registro"),
                          QStringLiteral("Error al borrar el registro, probablemente tenga documentos enlazados "
                                         "borre primero estos. Error:") +
                              Texto(std::current_exception()));
        return;
    }
    if (enLista) {
        // The list is a dataset of its own and would go on showing the deleted row. From the
        // record tab this is not needed here, because IrALista runs AbrirLista, which reads the
        // list again.
        if (RefrescarLista) RefrescarLista();
        ContarRegistros(DataSetLista());
    }
}

void TFormMantenimientoFacturacion::AnadirRegistro() {
    if (db::DataSet *f = DataSetFicha()) f->insert();
}

void TFormMantenimientoFacturacion::ModificarRegistro() {
    if (db::DataSet *f = DataSetFicha()) f->edit();
}

void TFormMantenimientoFacturacion::Imprimir() {
    if (AlImprimir) AlImprimir();
}

void TFormMantenimientoFacturacion::CerrarFormulario() {
    {
        // The record tab is brought forward with its handlers off. Coming from the list, the
        // normal change would run IrAFicha, which could move the record to another row before the
        // question about its edit has been asked.
        auto antes = std::move(PageControl->beforeChange);
        PageControl->beforeChange = nullptr;
        {
            const QSignalBlocker bloqueo(PageControl);
            PageControl->setCurrentWidget(TabSheetFicha);
        }
        PageControl->beforeChange = std::move(antes);
    }
    // "Cancelar" keeps the window as it is, with nothing more said.
    if (!ResolverCambiosPendientes(*this, windowTitle())) return;
    // A "Sí" does not guarantee that the record was stored: GrabarRegistro reports the failure and
    // leaves it pending. The window then stays open with the edit in it.
    if (!RegistroPendiente()) {
        VolverFormularioAnteriorDespues(this);
    } else {
        MostrarMensaje(QStringLiteral("Aviso"),
                       QStringLiteral("El formulario no puede cerrarse sin confirmar o rechazar los cambios ..."));
    }
}

void TFormMantenimientoFacturacion::AyudaNavegador() { MostrarAyuda(PaginaAyuda); }

void TFormMantenimientoFacturacion::AyudaFicha() {
    if (AyudaTitulos)
        AyudaTitulos();
    else
        AyudaNavegador();
}

// ---------------------------------------------------------------- ordering

void TFormMantenimientoFacturacion::BotonAscClick() {
    // Takes the column the cursor is on. CamposOrden has to be filled first, because OrdenarLista
    // reads it from there; the label is then worked out from the statement itself and not from
    // this value.
    CamposOrden = OrigenOrden(qvDBGridLista->columnField(qvDBGridLista->currentColumn()));
    OrdenarLista(true);
    MostrarOrdenacion(DataSetLista());
}

void TFormMantenimientoFacturacion::BotonDescClick() {
    CamposOrden = OrigenOrden(qvDBGridLista->columnField(qvDBGridLista->currentColumn()));
    OrdenarLista(false);
    MostrarOrdenacion(DataSetLista());
}

void TFormMantenimientoFacturacion::TituloRejillaClick(const QString &Campo) {
    const int columna = qvDBGridLista->columnOf(Campo);
    // The clicked column becomes the current one, so that "Asc." and "Desc." pressed afterwards
    // work on it. A field that is not among the grid's columns leaves the cursor alone but is
    // still used for the sort.
    if (columna >= 0) qvDBGridLista->setCurrentColumn(columna);
    db::DataSet *l = DataSetLista();
    CamposOrden = OrigenOrden(l ? l->findField(Campo) : nullptr);
    OrdenarLista(true);
    MostrarOrdenacion(l);
}

// The server sorts every row of the list before it gives the first, and the
// record is then sought among the sorted rows: both under the wait panel, so
// that the window keeps repainting and no click starts a second action.
void TFormMantenimientoFacturacion::OrdenarLista(bool Ascendente) {
    // Sorting changes the statement and runs the query anew, which loses the position, so the key
    // is noted before and sought afterwards.
    const QVariant clave = ClaveLista();
    ConEspera([&] {
        OrdenarConsulta(Ascendente, CamposOrden, DataSetLista(), ValorMaestro(), ParametroMaestro);
        LocalizarLista(clave);
    });
    Enfocar(qvDBGridLista);
}

void TFormMantenimientoFacturacion::SeleccionColumnasOrdenClick() {
    auto &rutinas = RutinasListasMantenimiento();
    if (!rutinas.SeleccionarOrdenColumnas) return;
    qvDBGridLista->CargarListaInicial();
    // The routine answers with field names in order of priority, and OrigenesCampos turns them
    // into SQL names. With an empty answer the list is not queried again.
    ListaCamposOrden = rutinas.SeleccionarOrdenColumnas(qvDBGridLista, qvDBGridLista->ListaInicialColumnas());
    CamposOrden = OrigenesCampos(ListaCamposOrden);
    if (!ListaCamposOrden.isEmpty()) OrdenarLista(true);
}

void TFormMantenimientoFacturacion::MostrarOrdenacion(db::DataSet *DataSet) {
    auto *q = dynamic_cast<TqvIBQuery *>(DataSet);
    if (!q) return;
    // Relies on the ordering being the last line of the statement, written in capitals with single
    // spaces. From "ORDER BY F.NUMERO DESC;" word 2 is F.NUMERO and word 3, once the semicolon is
    // stripped, is DESC. A last line without "ORDER BY " gives the notice that there is no
    // information.
    const QString ultima = q->sql().count() ? q->sql().at(q->sql().count() - 1) : QString();
    if (!ultima.contains(QStringLiteral("ORDER BY "))) {
        LabelCampodeOrdenacion->setText(QStringLiteral("Información no Disponible"));
        return;
    }
    const QStringList palabras = ultima.split(QLatin1Char(' '));
    auto limpiar = [](QString s) { return s.remove(QLatin1Char(' ')).remove(QLatin1Char(';')); };
    const QString origen = palabras.size() > 2 ? limpiar(palabras.at(2)) : QString();
    const QString sentido = palabras.size() > 3 ? limpiar(palabras.at(3)) : QString();
    QString texto;
    if (!origen.isEmpty()) {
        for (db::Field *f : q->fields()) {
            // The statement may name the column through the table's alias or by its full origin,
            // so both forms are compared, without regard to case. If no field matches, the text
            // stays empty and the label is cleared.
            if (OrigenOrden(f).toUpper() == origen.toUpper() || f->origin().toUpper() == origen.toUpper()) {
                // The list's own title for the column, as the user sees it there.
                const int columna = qvDBGridLista ? qvDBGridLista->columnOf(f->fieldName()) : -1;
                texto = columna >= 0 && !qvDBGridLista->columns().at(columna).title.isEmpty()
                            ? QString(qvDBGridLista->columns().at(columna).title)
                                  .replace(QLatin1Char('~'), QLatin1Char(' '))
                            : f->displayLabel();
                if (sentido == QLatin1String("ASC"))
                    texto += QStringLiteral(" Ascendente");
                else if (sentido == QLatin1String("DESC"))
                    texto += QStringLiteral(" Descendente");
                break;
            }
        }
    }
    LabelCampodeOrdenacion->setText(texto);
}

void TFormMantenimientoFacturacion::ContarRegistros(db::DataSet *DataSet) {
    StaticTextLista->show();
    // A closed list keeps the figure it had, although the label is shown again.
    if (!DataSet || !DataSet->active()) return;
    // The list stays on the row it was on, so that it still shows the record last edited.
    StaticTextLista->setText(QString::number(NumeroRegistros(*DataSet)));
}

int TFormMantenimientoFacturacion::NumeroRegistros(db::DataSet &Lista) {
    auto *q = dynamic_cast<db::Query *>(&Lista);
    // While rows remain to be read, the server is asked for the count, which spares fetching them
    // all. A query that is already complete goes straight to the walk below, where its rows are at
    // hand.
    if (q && !q->allRowsFetched() && q->database()) {
        QStringList lineas = q->sql().lines();
        while (!lineas.isEmpty() && lineas.last().trimmed().isEmpty()) lineas.removeLast();
        // The ordering adds nothing to a count, so its line is dropped from the inner select. This
        // works when it occupies one line at the end; the blank lines after it are removed first
        // so that it is found.
        if (!lineas.isEmpty() && lineas.last().trimmed().startsWith(QLatin1String("ORDER BY"), Qt::CaseInsensitive))
            lineas.removeLast();
        // The select's columns get names of their own: a list may repeat one.
        QStringList columnas;
        // One name is made for each field of the query, so three fields give "LISTA (C1, C2, C3)".
        // The number must equal the columns of the select, or the server rejects the statement and
        // the walk takes over.
        for (int i = 1; i <= q->fieldDefs().size(); ++i) columnas << QStringLiteral("C%1").arg(i);
        const QString texto = QStringLiteral("SELECT COUNT(*) FROM (\n%1\n) LISTA (%2)")
                                  .arg(lineas.join(QLatin1Char('\n')), columnas.join(QStringLiteral(", ")));
        // Using the query's own transaction lets the count see the same data as the list,
        // including what is not yet committed there.
        fb::Transaction *tr = q->transaction() ? q->transaction() : db::defaultTransaction(q->database());
        // -1 means not counted. 0 is a valid answer for an empty list and is returned as such.
        int filas = -1;
        try {
            if (tr) tr->ensureStarted();
            db::runLongCall([&] {
                fb::Statement s(q->database(), tr);
                s.prepare(texto);
                // The count has the same parameters as the list, so their values are copied across
                // by name; one the query does not have is passed as null.
                for (const QString &n : s.paramNames()) {
                    const db::Param *p = q->params().findParam(n);
                    s.setParam(n, p ? p->value() : QVariant());
                }
                s.open();
                if (s.fetch()) filas = s.value(0).toInt();
                s.close();
            });
        } catch (const fb::Error &) {
            filas = -1;  // a statement the count cannot wrap: the list is walked
        }
        if (filas >= 0) return filas;
    }
    // Here the rows are walked: going to the last one brings in the remainder, so recordCount is
    // then complete. The controls are off so that the grid does not follow the jump. The bookmark
    // takes the list back to its row, or to the first one when the bookmark no longer holds.
    ControlesApagados apagados(&Lista);
    const db::Bookmark marca = Lista.getBookmark();
    Lista.last();
    const int filas = Lista.recordCount();
    if (marca && Lista.bookmarkValid(marca))
        Lista.gotoBookmark(marca);
    else
        Lista.first();
    return filas;
}

void TFormMantenimientoFacturacion::ConEspera(const std::function<void()> &Accion) {
    // A call made inside another runs under the panel already on show instead of putting up a
    // second one. The same path serves a window without a panel.
    if (esperando_ > 0 || !PanelEspera) {
        Accion();
        return;
    }
    ++esperando_;
    try {
        TqvEsperando espera(*PanelEspera);
        Accion();
    } catch (...) {
        // The counter must come down on failure as well, otherwise later calls would take
        // themselves for nested ones and the panel would not appear again.
        --esperando_;
        throw;
    }
    --esperando_;
}

// ---------------------------------------------------------------- columns, reset, search

void TFormMantenimientoFacturacion::BotonColumnasClick() {
    auto &rutinas = RutinasListasMantenimiento();
    qvDBGridLista->CargarListaInicial();
    if (rutinas.SeleccionarColumnas) rutinas.SeleccionarColumnas(qvDBGridLista, qvDBGridLista->ListaInicialColumnas());
}

void TFormMantenimientoFacturacion::BotonInicialClick() {
    ConEspera([this] { VolverAInicial(); });
}

void TFormMantenimientoFacturacion::VolverAInicial() {
    db::DataSet *l = DataSetLista();
    // Run on success and on failure alike, so that a reset that breaks halfway does not leave the
    // list closed. RefrescarLista is preferred because the window may do more than open the
    // dataset; plain close and open is the substitute. It runs while the controls are still off,
    // so the grid is updated once at the end.
    auto final = [&] {
        if (l && !l->active()) {
            if (RefrescarLista)
                RefrescarLista();
            else {
                l->close();
                l->open();
            }
        }
    };
    ControlesApagados apagados(l);
    try {
        qvDBGridLista->CargarListaInicial();
        qvDBGridLista->setSelected(qvDBGridLista->ListaInicialColumnas());
        // The layout is written back just where saving is switched on; FormCreate turns it off, so
        // a window has to ask for it.
        if (qvDBGridLista->GuardarColumnas) qvDBGridLista->GuardarListaColumnas();
        InicializarFiltro(l, ParametroMaestro, ValorMaestro());
        AbrirFiltros();
    } catch (...) {
        final();
        throw;
    }
    final();
}

void TFormMantenimientoFacturacion::BotonFichaClick() {
    Enfocar(qvDBGridLista);
    Enfocar(RejillaLista);
    // As the record tab's accelerator does.
    PageControl->requestChange(PageControl->indexOf(TabSheetFicha), true);
}

void TFormMantenimientoFacturacion::BotonBuscarClick() {
    // The list back to its initial state, without what a window adds to the button
    // (its count): the search counts once, on the rows it leaves.
    ConEspera([this] { VolverAInicial(); });
    QString lineas;
    auto &rutinas = RutinasListasMantenimiento();
    if (rutinas.FiltrarRejilla) lineas = rutinas.FiltrarRejilla(qvDBGridLista, ParametroMaestro, ValorMaestro());
    // The filters are read again after the search, so that one added while FiltrarRejilla ran is
    // compared too.
    AbrirFiltros();
    if (lineas.isEmpty()) return;
    for (qFiltros.first(); !qFiltros.eof(); qFiltros.next()) {
        // If the lines applied are, character for character, those of a saved filter, the combo
        // shows its name. A search that matches none leaves the combo as reload left it.
        if (qFiltros.fieldByName(QStringLiteral("CLAUSULAWHERE")).asString() == lineas) {
            qvDBLookupComboFiltro->setCurrentKey(qFiltros.fieldByName(QStringLiteral("IDFILTROSBUSQUEDAS")).value());
            break;
        }
    }
}

void TFormMantenimientoFacturacion::AbrirFiltros() {
    // The query is closed first because it is reopened with new parameter values. Saved filters
    // are tied to a list by the name of its dataset, so renaming that dataset in a window cuts it
    // off from the filters stored under the old name.
    qFiltros.close();
    qFiltros.paramByName(QStringLiteral("ParUsuarioAlta")).setAsInteger(UsuarioActivo);
    db::DataSet *l = DataSetLista();
    qFiltros.paramByName(QStringLiteral("ParNombreQuery")).setAsString(l ? l->name() : QString());
    qFiltros.PrepararQuery();
    qFiltros.open();
    qvDBLookupComboFiltro->reload();
}

// ---------------------------------------------------------------- saved filters

bool TFormMantenimientoFacturacion::eventFilter(QObject *o, QEvent *e) {
    // The combo's focus events are just watched: the base class still gets them and the combo
    // behaves as usual. Entering notes the current text, and leaving checks whether the user has
    // emptied it.
    if (o == qvDBLookupComboFiltro) {
        if (e->type() == QEvent::FocusIn)
            ui::guard([&] { ComboFiltroEntrar(); });
        else if (e->type() == QEvent::FocusOut)
            ui::guard([&] { ComboFiltroSalir(); });
    }
    return QWidget::eventFilter(o, e);
}

void TFormMantenimientoFacturacion::ComboFiltroEntrar() { FiltroAlEntrar = qvDBLookupComboFiltro->currentText(); }

void TFormMantenimientoFacturacion::ComboFiltroSalir() {
    // Clearing the text is the way to drop a filter from the combo: on leaving it empty, the list
    // goes back to its initial state.
    if (qvDBLookupComboFiltro->currentText().isEmpty()) BotonInicialClick();
}

void TFormMantenimientoFacturacion::ComboFiltroCerrar() {
    db::DataSet *l = DataSetLista();
    auto *q = dynamic_cast<TqvIBQuery *>(l);
    const QString texto = qvDBLookupComboFiltro->currentText();
    // Choosing the filter that was already there does not run the query again through this branch.
    // FiltroAlEntrar holds the text from the moment the combo took the focus.
    if (q && texto != FiltroAlEntrar) {
        if (!qFiltros.active()) AbrirFiltros();
        // The name alone would not do, since the filter must also belong to this list. On success
        // the found row stays current in qFiltros, and that is where AplicarFiltroActual reads
        // from.
        if (qFiltros.locate(QStringLiteral("NOMBREQUERY;NOMBREFILTRO"), QVariantList{q->name(), texto}))
            ConEspera([&] { AplicarFiltroActual(*q, true); });
    }
    // Done even if the filter did not change. OrdenarSegunFiltro uses the fields in
    // ListaCamposOrden and leaves the list alone when there are none.
    ConEspera([&] { OrdenarYMostrarFiltro(l); });
    Enfocar(qvDBGridLista);
}

void TFormMantenimientoFacturacion::AplicarFiltroActual(TqvIBQuery &Lista, bool Recontar) {
    TqvIBQuery *q = &Lista;
    // The caller must have placed qFiltros on the filter wanted. The field holds one name per
    // line, so "NUMERO" and "FECHA" on two lines become two entries; blank lines are dropped.
    ListaCamposOrden = qFiltros.fieldByName(QStringLiteral("CAMPOSORDENACION"))
                           .asString()
                           .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList columnas;
    {
        ControlesApagados apagados(q);
        columnas = PonerSqlFiltroActual(*q);
        if (!q->prepared()) q->PrepararQuery();
    }
    AbrirConFiltro(*q, [&] {
        q->open();
        // isHidden tells whether the label itself was hidden. isVisible would also be false while
        // the window or tab around it is not on screen, and the count would be missed.
        if (Recontar && !StaticTextLista->isHidden()) ContarRegistros(q);
        AplicarColumnas(columnas);
    });
}

void TFormMantenimientoFacturacion::AbrirConFiltro(TqvIBQuery &Lista, const std::function<void()> &Abrir) {
    // A saved filter that does not run leaves the list unfiltered, with the user told.
    try {
        Abrir();
    } catch (const ui::SilentAbort &) {
        // A silent abort is not a filter that failed, so it passes on without the message and
        // without touching the list. This handler must stay ahead of the general one.
        throw;
    } catch (...) {
        qv::MostrarMensajeSimple(QStringLiteral("ERROR al hacer el FILTRO"));
        InicializarFiltro(&Lista, ParametroMaestro, ValorMaestro());
    }
}

bool TFormMantenimientoFacturacion::OrdenarSegunFiltro(db::DataSet *l) {
    CamposOrden = OrigenesCampos(ListaCamposOrden);
    // False tells the caller that nothing was sorted, and so that the query has not been run from
    // here; ProcedureAplicarFiltro then opens it itself.
    if (CamposOrden.isEmpty()) return false;
    const QVariant clave = ClaveLista();
    OrdenarConsulta(true, CamposOrden, l, ValorMaestro(), ParametroMaestro);
    LocalizarLista(clave);
    return true;
}

QStringList TFormMantenimientoFacturacion::PonerSqlFiltroActual(TqvIBQuery &Lista) {
    TqvIBQuery *q = &Lista;
    // The caller opens the list once, with the saved filter: not unfiltered first.
    QuitarFiltroConsulta(q);
    // Works on a copy of the lines and sets it back in one go. The previous filter was taken out
    // above, so conditions replace each other instead of piling up.
    QStringList lineas = q->sql().lines();
    InsertarLineasFiltro(lineas, qFiltros.fieldByName(QStringLiteral("CLAUSULAWHERE")).asString());
    q->sql().setLines(lineas);
    // The parameter value goes in after the new text, so that it is the statement about to be run
    // that receives it.
    if (!ParametroMaestro.isEmpty()) q->paramByName(ParametroMaestro).setAsInteger(ValorMaestro());
    const db::Field &c = qFiltros.fieldByName(QStringLiteral("COLUMNASGRIDVISUALIZAR"));
    // A null or empty field gives an empty list, which AplicarColumnas reads as the initial
    // columns.
    return c.isNull() ? QStringList() : c.asString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void TFormMantenimientoFacturacion::OrdenarYMostrarFiltro(db::DataSet *l) {
    OrdenarSegunFiltro(l);
    qvDBGridLista->GuardarListaColumnas();
    if (qFiltros.active() && !qFiltros.isEmpty()) {
        // Records the current row of qFiltros as the filter in force, so the next visit to the
        // list tab goes through ProcedureAplicarFiltro with it.
        IdFiltroActivo = qFiltros.fieldByName(QStringLiteral("IDFILTROSBUSQUEDAS")).asInteger();
        qvDBLookupComboFiltro->setCurrentKey(IdFiltroActivo);
    }
}

void TFormMantenimientoFacturacion::ProcedureAplicarFiltro() {
    if (!qFiltros.active()) AbrirFiltros();
    qFiltros.locate(QStringLiteral("IDFILTROSBUSQUEDAS"), IdFiltroActivo);
    const bool hayFila = !qFiltros.isEmpty();
    ListaCamposOrden = hayFila ? qFiltros.fieldByName(QStringLiteral("CAMPOSORDENACION"))
                                     .asString()
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                               : QStringList();
    if (auto *q = dynamic_cast<TqvIBQuery *>(DataSetLista())) {
        const QString nombreQuery =
            hayFila ? qFiltros.fieldByName(QStringLiteral("NOMBREQUERY")).asString() : QString();
        // The filter's conditions name the columns of the list it was saved for, so one that
        // belongs to another query is refused and the statement is left alone.
        if (nombreQuery != q->name()) {
            qv::MostrarMensajeSimple(QStringLiteral("El formato no era el esperado"));
        } else {
            ControlesApagados apagados(q);
            // Writing the statement, sorting and opening are handed over as one step, so a failure
            // in whichever of them takes the list back to its unfiltered state.
            AbrirConFiltro(*q, [&] {
                const QStringList columnas = PonerSqlFiltroActual(*q);
                const bool ordenado = OrdenarSegunFiltro(q);
                if (!q->prepared()) q->PrepararQuery();
                // The sort may have run the query already; opening is left for the cases where
                // nothing was sorted or the list is still closed.
                if (!ordenado || !q->active()) q->open();
                if (!StaticTextLista->isHidden()) ContarRegistros(q);
                AplicarColumnas(columnas);
            });
        }
    }
    if (hayFila) {
        qvDBLookupComboFiltro->setCurrentKey(qFiltros.fieldByName(QStringLiteral("IDFILTROSBUSQUEDAS")).value());
        IdFiltroActivo = qFiltros.fieldByName(QStringLiteral("IDFILTROSBUSQUEDAS")).asInteger();
    } else {
        qvDBLookupComboFiltro->setCurrentIndex(-1);
        // With no saved filters the combo is emptied and the key returns to 0, so that the next
        // AbrirLista looks for a default filter again.
        IdFiltroActivo = 0;
    }
}

// The title row of a tab: its help button and its title label.
void TFormMantenimientoFacturacion::TituloPestana(QWidget *Pestana, QBoxLayout *Capa, QToolButton *&Boton,
                                                  QLabel *&Titulo, const QString &Nombre) {
    auto *fila = new QHBoxLayout;
    // Button and label go back to the caller through the reference parameters. Their object names
    // are made from Nombre: "Lista" gives qvBotonAyudaLista and LabelTituloLista.
    Boton = new QToolButton(Pestana);
    Boton->setObjectName(QStringLiteral("qvBotonAyuda") + Nombre);
    Boton->setText(QStringLiteral("?"));
    Boton->setToolTip(QStringLiteral("Ayuda"));
    connect(Boton, &QToolButton::clicked, this, [this] { ui::guard([&] { AyudaFicha(); }); });
    Titulo = new QLabel(Pestana);
    Titulo->setObjectName(QStringLiteral("LabelTitulo") + Nombre);
    fila->addWidget(Boton);
    fila->addWidget(Titulo, 1);
    Capa->addLayout(fila);
}

// ---------------------------------------------------------------------------
// Pending edits

QString TextoOtroUsuario(const IMantenimientoFacturacion &Ventana) {
    // A deletion is looked at before a change, so a record to which both apply is described as
    // deleted. The text begins with a line break because it is appended to the question.
    if (Ventana.BorradoPorOtroUsuario())
        return QStringLiteral("\n") + TDatosComunes::TextoBorradoPorOtroUsuario(Ventana.GrabarRecreaBorrado());
    if (Ventana.CambiadoPorOtroUsuario()) return QStringLiteral("\n") + TDatosComunes::TextoCambiadoPorOtroUsuario();
    return {};
}

bool BorradoSinGrabar(const IMantenimientoFacturacion &Ventana) {
    // True when the pending record no longer exists and storing it would not bring it back, so
    // discarding is the one way forward.
    return Ventana.BorradoPorOtroUsuario() && !Ventana.GrabarRecreaBorrado();
}

bool DescartarBorrado(IMantenimientoFacturacion &Ventana, const QString &Titulo, const QString &Texto) {
    // True means the edit was dropped and the caller may go on; false means the user prefers to
    // stay, with the edit untouched.
    if (!ConfirmarProcesoBotones(Titulo, Texto + QStringLiteral("\n¿Desea descartarlos?"), QStringLiteral("Descartar"),
                                 QStringLiteral("Cancelar"), 2))
        return false;
    Ventana.DescartarRegistro();
    return true;
}

bool ConfirmarCambiosPendientes(IMantenimientoFacturacion &Ventana, const QString &Titulo,
                                const std::function<void()> &Grabar) {
    const QString texto = QStringLiteral("Hay cambios sin grabar en \"%1\".").arg(Titulo) + TextoOtroUsuario(Ventana);
    // Asked whether to store what cannot be stored, every "Sí" would ask again.
    if (BorradoSinGrabar(Ventana)) return DescartarBorrado(Ventana, Titulo, texto);
    const ui::Answer a = PreguntarSiNoCancelar(Titulo, texto + QStringLiteral("\n¿Desea grabarlos?"));
    if (a == ui::Answer::No) {
        Ventana.DescartarRegistro();
        return true;
    }
    // Whatever is neither "Sí" nor "No" counts as staying, with the edit left as it was.
    if (a != ui::Answer::Yes) return false;
    if (Grabar)
        Grabar();
    else
        ui::guard([&] { Ventana.GrabarRegistro(true); });
    // True means that the user agreed to go on, not that the record was stored. A caller for whom
    // the difference matters asks RegistroPendiente afterwards, as CerrarFormulario does.
    return true;
}

bool ResolverCambiosPendientes(IMantenimientoFacturacion &Ventana, const QString &Titulo,
                               const std::function<void()> &Grabar) {
    // Three cases: changes worth asking about go to the user; a record opened for editing without
    // changes is cancelled quietly; with nothing pending the answer is simply true. Only the first
    // can return false.
    if (Ventana.CambiosPorConfirmar()) return ConfirmarCambiosPendientes(Ventana, Titulo, Grabar);
    if (Ventana.RegistroPendiente()) Ventana.DescartarRegistro();
    return true;
}
