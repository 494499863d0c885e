/*
 * Shows one in-memory list of shipping addresses in route order, lets the user edit, renumber,
 * save, print and export it, and keeps the list and its filter in the shared data module. The
 * first show loads today's addresses and starts a timer that opens the selection dialog; the
 * answer goes into the filter, and other dates reload the list. Row changes go through FLista,
 * which holds the modified mark, while the window's own loads and saves run under SinMarcar so
 * that they do not count as user edits. Closing, or loading other dates, first settles unsaved
 * changes through ResolverCambiosSinGuardar.
 */
#include "modulo/consultas/ConsultasDistribucionOrden.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/consultas/BusquedasDistribucion.h"
#include "modulo/consultas/FichaCliente.h"
#include "modulo/consultas/FichaDireccionEnvio.h"
#include "modulo/datos/ListaRutaOrden.h"
#include "modulo/consultas/OrdenRejillaDistribucion.h"
#include "modulo/consultas/SeleccionDireccionRutaOrden.h"
#include "modulo/consultas/SeleccionarDireccionesEnvio.h"
#include "modulo/consultas/VentanaMoverLineaaPosicion.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/ImprimirListado.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvPanelEspera.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Needs DatosComunes alive. The cursor is the one the grid shows, so code that walks the rows has
// to put it back with locate.
db::DataSet &Filas() { return DatosComunes->RxDireccionesRutaOrden; }

// The distribution list's filter, which the contract data module keeps.
TFiltroDistribucion &Filtro() { return DatosComunes->FiltroDistribucion; }

QToolButton *BotonBarra(QWidget *Padre, const char *Nombre, const QString &Texto, const QString &Ayuda = QString()) {
    auto *b = new QToolButton(Padre);
    b->setObjectName(QLatin1String(Nombre));
    b->setText(Texto);
    b->setToolTip(Ayuda);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumHeight(26);
    b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return b;
}

QPushButton *Boton(QWidget *Padre, const char *Nombre, const QString &Texto) {
    auto *b = new QPushButton(Texto, Padre);
    b->setObjectName(QLatin1String(Nombre));
    // In a QDialog, Enter can press an auto-default button; with this off, Enter typed in a field
    // triggers none of these actions.
    b->setAutoDefault(false);
    b->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return b;
}

// Shared by the save button and by the question asked before changes would be lost.
const QString kPreguntaGuardar = QStringLiteral("\n\r    ¿Desea Guardar las modificaciones?");

}  // namespace

// Runs f with the afterPost listener muted. It silences only that listener: a direct call to
// MarcarModificada inside f still marks the list.
template <typename F>
void TFormConsultasDistribucionOrden::SinMarcar(F &&f) {
    // The previous value is kept instead of assuming false, so a nested call does not unmute the
    // outer one when it ends.
    const bool antes = FSinMarcar;
    FSinMarcar = true;
    try {
        f();
    } catch (...) {
        // Without this, an exception in f would leave the flag set, and later posts by the user
        // would no longer mark the list.
        FSinMarcar = antes;
        throw;
    }
    FSinMarcar = antes;
}

// The wait notice is a local object that lives as long as f runs, so its destructor also ends it
// when f throws.
template <typename F>
void TFormConsultasDistribucionOrden::ConEspera(const QString &Texto, F &&f) {
    TqvEsperando espera(*PanelEspera, Texto);
    f();
}

// The filter outlives the window in the data module, so it is reset here; otherwise the criteria
// of an earlier window would still apply.
TFormConsultasDistribucionOrden::TFormConsultasDistribucionOrden(QWidget *parent)
    : QWidget(parent), FLista(std::make_unique<TListaRutaOrden>(*DatosComunes)) {
    setObjectName(QStringLiteral("FormConsultasDistribucionOrden"));
    setWindowTitle(QStringLiteral("Consultas Direcciones Envio"));

    // FormCreate: a fresh selection, every range open and no distribution form chosen.
    Filtro() = {};
    Filtro().ClientesTodos = Filtro().ZonasTodos = Filtro().TiposTodos = true;
    Filtro().CodPostalesTodos = Filtro().ProvinciasTodos = Filtro().ZonasDirTodos = true;
    // False together with form 0 is the "nothing chosen" state that SpeedButton6Click refuses to
    // add addresses in.
    Filtro().TiposDistribucionTodos = false;
    Filtro().IdFormaDistribucion = 0;
    Filtro().TotalDirecciones = 0;

    // The order matters: the layout creates the controls, and the two steps after it dereference
    // them.
    ConstruirDisposicion();
    EnlazarDatos();
    ConectarEventos();
}

void TFormConsultasDistribucionOrden::ConstruirDisposicion() {
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(2, 2, 2, 2);
    // Must come before CrearBarraImpresion, which only places the three buttons that CrearTitulo
    // creates.
    raiz->addLayout(CrearTitulo());
    raiz->addLayout(CrearBarraImpresion());
    raiz->addLayout(CrearCabecera());

    qvDBGridConsulta = new TqvDBGrid(this);
    qvDBGridConsulta->setObjectName(QStringLiteral("qvDBGridConsulta"));
    qvDBGridConsulta->setTitleLines(2);
    // The grid edits existing rows only; addresses are added through "Añadir Dirección", which
    // also gives them their form and route.
    qvDBGridConsulta->allowInsert = false;
    qvDBGridConsulta->allowDelete = false;
    qvDBGridConsulta->setColumns(ColumnasListaRuta(QStringLiteral("ENVIARSN"), QStringLiteral("Enviar"), true));
    raiz->addWidget(qvDBGridConsulta, 1);
    raiz->addLayout(CrearBotonesLista());

    // Stays out of the layout. ConEspera dereferences it, so it has to exist before the first
    // load.
    PanelEspera = new TqvPanelEspera(this);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Half a second after FormShow starts it, and once only, the selection dialog opens.
    Timer1->setInterval(500);
    Timer1->setSingleShot(true);
}

// The title with "Excel", "Cerrar" and help.
QHBoxLayout *TFormConsultasDistribucionOrden::CrearTitulo() {
    auto *arriba = new QHBoxLayout;
    auto *titulo = new QLabel(QStringLiteral("Configurar e Imprimir Distribución"), this);
    QFont ft = titulo->font();
    ft.setBold(true);
    ft.setPointSize(ft.pointSize() + 4);
    titulo->setFont(ft);
    arriba->addWidget(titulo);
    arriba->addStretch(1);
    // The selection's and the printing's buttons are made here too, for the
    // order they take the focus in; they go on the bar below.
    SpeedButtonSeleccionConsulta =
        BotonBarra(this, "SpeedButtonSeleccionConsulta", QStringLiteral("   Selección"),
                   QStringLiteral("Aplicar Selección, Ordenación y Agrupamiento a la Consulta"));
    SpeedButtonListadoConsulta = BotonBarra(this, "SpeedButtonListadoConsulta", QStringLiteral("  IMPRIMIR LISTADO"));
    SpeedButton7 = BotonBarra(this, "SpeedButton7", QStringLiteral("  IMPRIMIR ETIQUETAS"));
    BotonExcel = BotonBarra(this, "BotonExcel", QStringLiteral("Excel"), QStringLiteral("Exportación a Excel"));
    SpeedButtonCerrar =
        BotonBarra(this, "SpeedButtonCerrar", QStringLiteral("Cerrar"), QStringLiteral("Cerrar Consulta"));
    arriba->addWidget(BotonExcel);
    arriba->addWidget(SpeedButtonCerrar);
    qvBotonAyuda = new TqvBoton(this);
    qvBotonAyuda->setObjectName(QStringLiteral("qvBotonAyuda"));
    qvBotonAyuda->SetCaption(QStringLiteral("Ayuda"));
    qvBotonAyuda->setMinimumSize(60, 24);
    arriba->addWidget(qvBotonAyuda);
    return arriba;
}

// The selection and the printing, with the labels' copies.
QHBoxLayout *TFormConsultasDistribucionOrden::CrearBarraImpresion() {
    auto *barra = new QHBoxLayout;
    for (QToolButton *b : {SpeedButtonSeleccionConsulta, SpeedButtonListadoConsulta, SpeedButton7}) barra->addWidget(b);
    barra->addWidget(new QLabel(QStringLiteral("Nº Etiquetas:"), this));
    RxSpinEditEtiquetasCopias = new QSpinBox(this);
    RxSpinEditEtiquetasCopias->setObjectName(QStringLiteral("RxSpinEditEtiquetasCopias"));
    RxSpinEditEtiquetasCopias->setRange(0, 999);
    RxSpinEditEtiquetasCopias->setValue(1);
    barra->addWidget(RxSpinEditEtiquetasCopias);
    barra->addStretch(1);
    return barra;
}

// The chosen form, dates and route, and the count of addresses.
QGridLayout *TFormConsultasDistribucionOrden::CrearCabecera() {
    auto *cabecera = new QGridLayout;
    // Makes an empty bold label; the texts arrive later, from FormShow and from the selection.
    const auto negrita = [this](const char *nombre) {
        auto *l = new QLabel(this);
        l->setObjectName(QLatin1String(nombre));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        return l;
    };
    cabecera->addWidget(new QLabel(QStringLiteral("Forma Distribución:"), this), 0, 0);
    LabelFormaDistribucion = negrita("LabelFormaDistribucion");
    LabelFormaDistribucion->setMinimumWidth(200);
    cabecera->addWidget(LabelFormaDistribucion, 0, 1);
    cabecera->addWidget(new QLabel(QStringLiteral("Fecha:"), this), 0, 2);
    LabelFechaInicio = negrita("LabelFechaInicio");
    LabelFechaFin = negrita("LabelFechaFin");
    for (QLabel *l : {LabelFechaInicio, LabelFechaFin}) l->setMinimumWidth(90);
    cabecera->addWidget(LabelFechaInicio, 0, 3);
    cabecera->addWidget(LabelFechaFin, 1, 3);
    cabecera->addWidget(new QLabel(QStringLiteral("Ruta:"), this), 1, 0);
    qvDBEditLookupRuta =
        NuevaBusquedaDistribucion(this, QStringLiteral("qvDBEditLookupRuta"), TBusquedaDistribucion::Rutas);
    qvDBEditLookupRuta->setMinimumWidth(200);
    cabecera->addWidget(qvDBEditLookupRuta, 1, 1);
    cabecera->addWidget(new QLabel(QStringLiteral("Total Direcciones"), this), 0, 4);
    // Holds the number of addresses, whatever its name suggests. It is read-only and takes no
    // focus, because ContarDirecciones fills it.
    qvDBEditTotalIncIPC = new QLineEdit(this);
    qvDBEditTotalIncIPC->setObjectName(QStringLiteral("qvDBEditTotalIncIPC"));
    qvDBEditTotalIncIPC->setReadOnly(true);
    qvDBEditTotalIncIPC->setFocusPolicy(Qt::NoFocus);
    qvDBEditTotalIncIPC->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    qvDBEditTotalIncIPC->setMaximumWidth(90);
    cabecera->addWidget(qvDBEditTotalIncIPC, 1, 4);
    // Column 5 is empty and takes the spare width, so the fields stay together on the left.
    cabecera->setColumnStretch(5, 1);
    return cabecera;
}

QGridLayout *TFormConsultasDistribucionOrden::CrearBotonesLista() {
    auto *abajo = new QGridLayout;
    BitBtn1 = Boton(this, "BitBtn1", QStringLiteral("  Añadir Dirección"));
    Button1 = Boton(this, "Button1", QStringLiteral("Mod. Cliente"));
    Button2 = Boton(this, "Button2", QStringLiteral("Mod. Dirección"));
    Button3 = Boton(this, "Button3", QStringLiteral("Mover a Posición"));
    Button4 = Boton(this, "Button4", QStringLiteral("Renumerar Toda la Lista"));
    Button5 = Boton(this, "Button5", QStringLiteral("GUARDAR CONFIGURACIÓN"));
    // Two rows, so that every caption fits in the container.
    QPushButton *const orden[] = {BitBtn1, Button1, Button2, Button3, Button4, Button5};
    // Three buttons to a row: Button2, at index 2, goes to row 0, column 2, and Button3, at index
    // 3, to row 1, column 0.
    for (int i = 0; i < 6; ++i) abajo->addWidget(orden[i], i / 3, i % 3);
    abajo->setColumnStretch(3, 1);
    return abajo;
}

// The grid over the in-memory list, sorted by its titles.
void TFormConsultasDistribucionOrden::EnlazarDatos() {
    qvDBGridConsulta->setDataSource(&DatosComunes->dsRxDireccionesRutaOrden);
    Orden = new TOrdenRejillaDistribucion(qvDBGridConsulta, DatosComunes->RxDireccionesRutaOrden, true);
}

void TFormConsultasDistribucionOrden::ConectarEventos() {
    // Every change the user makes in the grid (a tick of "Enviar", a position or
    // a remark typed) marks the list, so that leaving asks first.
    escuchas_ += Filas().afterPost.connect([this](db::DataSet &) {
        // Loading and saving may post rows as well; the flag tells those posts from the user's.
        if (!FSinMarcar) FLista->MarcarModificada();
    });
    qvDBGridConsulta->onKeyPress = [this](ui::DBGrid &, QChar &c) {
        // Marks while the user is still typing, before any post, so closing in the middle of an
        // edit asks too. Keys that give no letter or digit do not mark here.
        if (c.isLetterOrNumber()) FLista->MarcarModificada();
    };
    // A double click counts as a change at once, without comparing any value.
    connect(qvDBGridConsulta, &QAbstractItemView::doubleClicked, this, [this] { FLista->MarcarModificada(); });

    qvDBEditLookupRuta->OnConfirmarCambios = [this](QObject *) { qvDBEditLookupRutaConfirmarCambios(); };
    qvDBEditLookupRuta->OnExit = [this](QObject *) { qvDBEditLookupRutaExit(); };

    // Handlers may throw, as SpeedButton6Click does after its recount, and Qt does not support
    // exceptions leaving a slot, so each call runs inside ui::guard.
    const auto enlazar = [this](QAbstractButton *b, void (TFormConsultasDistribucionOrden::*m)()) {
        connect(b, &QAbstractButton::clicked, this, [this, m] { ui::guard([&] { (this->*m)(); }); });
    };
    enlazar(SpeedButtonSeleccionConsulta, &TFormConsultasDistribucionOrden::SpeedButtonSeleccionConsultaClick);
    enlazar(SpeedButtonListadoConsulta, &TFormConsultasDistribucionOrden::SpeedButtonListadoConsultaClick);
    enlazar(SpeedButton7, &TFormConsultasDistribucionOrden::SpeedButton7Click);
    enlazar(BotonExcel, &TFormConsultasDistribucionOrden::BotonExcelClick);
    enlazar(SpeedButtonCerrar, &TFormConsultasDistribucionOrden::SpeedButtonCerrarClick);
    // From here on the handler names do not follow the button names: BitBtn1 runs
    // SpeedButton6Click, Button3 runs SpeedButton5Click and Button5 runs SpeedButton4Click. Go by
    // these lines when looking for the code behind a button.
    enlazar(BitBtn1, &TFormConsultasDistribucionOrden::SpeedButton6Click);
    enlazar(Button1, &TFormConsultasDistribucionOrden::Button1Click);
    enlazar(Button2, &TFormConsultasDistribucionOrden::SpeedButton2Click);
    enlazar(Button3, &TFormConsultasDistribucionOrden::SpeedButton5Click);
    enlazar(Button4, &TFormConsultasDistribucionOrden::SpeedButton3Click);
    enlazar(Button5, &TFormConsultasDistribucionOrden::SpeedButton4Click);
    connect(qvBotonAyuda, &TqvBoton::clicked, this, [this] { ui::guard([this] { qvBotonAyudaClick(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { ui::guard([this] { Timer1Timer(); }); });
}

// The null test covers a data module that has gone before the window. An exception leaving a
// destructor would end the program, hence the catch around the close.
TFormConsultasDistribucionOrden::~TFormConsultasDistribucionOrden() {
    // The data source belongs to the data module and not to the window, so the grid lets go of it
    // before anything else.
    qvDBGridConsulta->setDataSource(nullptr);
    if (!DatosComunes) return;
    try {
        if (DatosComunes->qDireccionesRutaOrden.active()) DatosComunes->qDireccionesRutaOrden.close();
    } catch (...) {
        // The window is going, and the query only reads.
    }
}

bool TFormConsultasDistribucionOrden::DatosModificadosSN() const { return FLista->Modificada(); }

// Qt sends this event at every show, not just the first; FormShow decides whether there is
// anything to do.
void TFormConsultasDistribucionOrden::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    ui::guard([this] { FormShow(); });
}

void TFormConsultasDistribucionOrden::FormShow() {
    if (!PrimeraVezSN) return;
    // Cleared before the work, so a load that fails is not repeated at the next show.
    PrimeraVezSN = false;
    Filtro().IdRuta = 0;
    const QDateTime hoy(QDate::currentDate(), QTime(0, 0));
    // Both ends are today at midnight, so the first list covers a single day.
    Filtro().FechaInicio = Filtro().FechaFin = hoy;
    LabelFechaInicio->setText(hoy.toString(QStringLiteral("dd/MM/yyyy")));
    LabelFechaFin->setText(hoy.toString(QStringLiteral("dd/MM/yyyy")));
    PrepararBusquedas(this);
    CargarDireccionesRutaOrden();
    ContarDirecciones();
    // The selection opens by itself once the window has shown.
    Timer1->start();
}

// Takes the same path as the "Selección" button, so cancelling the dialog leaves today's list on
// screen.
void TFormConsultasDistribucionOrden::Timer1Timer() {
    Timer1->stop();
    SpeedButtonSeleccionConsultaClick();
}

// Reads the dates from the filter, so they must be set first. The rows on screen are replaced: a
// caller with unsaved changes settles them beforehand.
void TFormConsultasDistribucionOrden::CargarDireccionesRutaOrden() {
    ConEspera(QStringLiteral("Cargando Datos..."),
              [this] { SinMarcar([this] { FLista->Cargar(Filtro().FechaInicio, Filtro().FechaFin); }); });
}

// Recounts and shows the total. Handlers call it after a change of form, route, dates or rows,
// since nothing here refreshes the figure by itself.
int TFormConsultasDistribucionOrden::ContarDirecciones() {
    // A row still being edited is posted so that the count sees it. This post is not muted, so it
    // marks the list as modified.
    if (Filas().isEditing()) Filas().post();
    const int n = FLista->Contar();
    qvDBEditTotalIncIPC->setText(QString::number(n));
    return n;
}

void TFormConsultasDistribucionOrden::SpeedButtonSeleccionConsultaClick() {
    ui::Modal<TFormSeleccionDireccionRutaOrden> dModal(this);
    TFormSeleccionDireccionRutaOrden &d = *dModal;
    d.Cargar(SeleccionDistribucionActual());
    dModal.exec();
    // "Cancelar": the list and the selection stay as they were.
    if (d.Cancelado) return;
    const bool otroInicio = FechaTexto(d.FechaInicio) != FechaTexto(Filtro().FechaInicio);
    // For a range, either end that differs forces a reload: with the list at 05/03 to 05/03 and an
    // answer of 05/03 to 07/03, otroInicio is false but the second comparison is true.
    const bool recargar = d.PorDia ? otroInicio : otroInicio || FechaTexto(d.FechaFin) != FechaTexto(Filtro().FechaFin);
    // Loading other dates drops the list's changes: they are offered for saving first.
    if (recargar && !ResolverCambiosSinGuardar()) return;
    // The filter is untouched up to this point, so cancelling, or not settling the changes, leaves
    // the form, route and dates in force.
    FijarSeleccionDistribucion(d.Resultado());
    LabelFormaDistribucion->setText(Filtro().TiposDistribucionTodos ? QStringLiteral("TODAS")
                                                                    : Filtro().TipoDistribucion);
    if (recargar) {
        // The dates go into the filter before the load, which takes them from there.
        Filtro().FechaInicio = SoloFecha(d.FechaInicio);
        Filtro().FechaFin = SoloFecha(d.FechaFin);
        CargarDireccionesRutaOrden();
    }
    LabelFechaInicio->setText(Filtro().FechaInicio.toString(QStringLiteral("dd/MM/yyyy")));
    LabelFechaFin->setText(Filtro().FechaFin.toString(QStringLiteral("dd/MM/yyyy")));
    // Needed even without a reload, because the new form or route can change the total.
    ContarDirecciones();
}

// Stores the id of the confirmed route in the filter, replaces the typed text with the route's
// name and recounts.
void TFormConsultasDistribucionOrden::qvDBEditLookupRutaConfirmarCambios() {
    Filtro().IdRuta = CampoElegido(qvDBEditLookupRuta, "IDRUTAS").toInt();
    qvDBEditLookupRuta->setText(CampoElegido(qvDBEditLookupRuta, "NOMBRE").toString());
    ContarDirecciones();
}

// Blank text, spaces included, clears the route to 0. Other text leaves the last confirmed id as
// it was, since only the confirmation changes it.
void TFormConsultasDistribucionOrden::qvDBEditLookupRutaExit() {
    if (qvDBEditLookupRuta->text().trimmed().isEmpty()) Filtro().IdRuta = 0;
    ContarDirecciones();
}

// Common start of the handlers that work on one row. On an empty or closed list it tells the user
// itself and returns false with IdEnvio unchanged, so callers simply return.
bool TFormConsultasDistribucionOrden::FilaActual(int &IdEnvio) const {
    if (!Filas().active() || Filas().isEmpty()) {
        MostrarDialogo(QStringLiteral("Aviso"), QStringLiteral("No hay ninguna dirección en la lista."), 4, 1);
        return false;
    }
    // Posts what is being typed, so the caller reads the new values and not those from before the
    // edit.
    if (Filas().isEditing()) Filas().post();
    IdEnvio = Filas().fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger();
    return true;
}

void TFormConsultasDistribucionOrden::SpeedButton6Click() {
    // With no form chosen the addresses would lose theirs.
    if (!Filtro().TiposDistribucionTodos && Filtro().IdFormaDistribucion == 0) {
        MostrarDialogo(QStringLiteral("Añadir Dirección"),
                       QStringLiteral("Elija primero en la Selección la forma de distribución a la que se añaden las "
                                      "direcciones."),
                       4, 1);
        return;
    }
    if (Filas().isEditing()) Filas().post();
    try {
        ui::Modal<TFormSeleccionarDireccionEnvio> dModal(this);
        TFormSeleccionarDireccionEnvio &d = *dModal;
        d.MostrarDestino(LabelFormaDistribucion->text(), qvDBEditLookupRuta->text());
        // Accepting with nothing picked does nothing. Otherwise the picked addresses take the form
        // and route now in the filter, the same ones whose names the dialog was given.
        if (dModal.exec() == QDialog::Accepted && !d.Elegidos.isEmpty())
            FLista->AsignarFormaYRuta(d.Elegidos, Filtro().IdFormaDistribucion, Filtro().IdRuta);
    } catch (...) {
        // The total is refreshed on failure too, and the error then goes on to ui::guard.
        ContarDirecciones();
        throw;
    }
    ContarDirecciones();
}

// Opens the customer's card with the values of the current row. A changed zone belongs to the
// customer and not to the address, so it is applied by customer id and can touch several rows.
void TFormConsultasDistribucionOrden::Button1Click() {
    int id = 0;
    if (!FilaActual(id)) return;
    db::DataSet &l = Filas();
    auto texto = [&](const char *n) { return l.fieldByName(QLatin1String(n)).asString(); };
    const int cliente = l.fieldByName(QStringLiteral("IDCLIENTE")).asInteger();
    ui::Modal<TFormFichaCliente> dModal(cliente, texto("CODIGOCLIENTE"), texto("NOMBRECLIENTE"),
                                        l.fieldByName(QStringLiteral("IDZONACLIENTE")).asInteger(),
                                        texto("CODIGOZONACLIENTE"), texto("NOMBREZONACLIENTE"), this);
    TFormFichaCliente &d = *dModal;
    if (dModal.exec() != QDialog::Accepted || !d.Cambiada()) return;
    // The host's customer has its new zone already: every row of it shows it.
    SinMarcar([&] { FLista->CambiarZonaCliente(cliente, d.IdZona(), d.CodigoZona(), d.NombreZona()); });
    // Updating the other rows may move the cursor, so it returns to the address the user was on.
    l.locate(QStringLiteral("IDCONTRATOSENVIOS"), id);
}

// Edits one address through tEnvio, a separate dataset holding just that record, and then rereads
// the row in the list. Cancelling the card leaves the list as it was.
void TFormConsultasDistribucionOrden::SpeedButton2Click() {
    int id = 0;
    if (!FilaActual(id)) return;
    db::DataSet &l = Filas();
    TqvIBDataSet &e = DatosComunes->tEnvio;
    // Closed first so that the open below runs again with the new id and does not keep the
    // previous address.
    e.close();
    e.paramByName(QStringLiteral("PARIDENVIOS")).setValue(id);
    e.open();
    if (e.isEmpty()) {
        e.close();
        MostrarDialogo(QStringLiteral("Mod. Dirección"),
                       QStringLiteral("La dirección de envío ya no existe: otro usuario la ha borrado."), 4, 1);
        return;
    }
    e.edit();
    // The card shows the list's own position and remarks, and saves them if kept.
    for (const auto &[lista, envio] : {std::pair{"ORDEN", "ORDEN"}, std::pair{"OBSERVACIONES", "OBSERVACIONES"},
                                       std::pair{"ENVIARSN", "ENVIARSN"}}) {
        const QVariant v = l.fieldByName(QLatin1String(lista)).value();
        db::Field &f = e.fieldByName(QLatin1String(envio));
        // Only real differences are written: position 3 in the list against 5 in the record sets
        // 3, while two nulls are left alone even if their variants compare as different.
        if (f.value() != v && !(f.isNull() && v.isNull())) f.setValue(v);
    }
    // The inner block destroys the card before the edit on tEnvio is cancelled below.
    bool aceptada = false;
    {
        ui::Modal<TFormFichaDireccionEnvio> fichaModal(this);
        aceptada = fichaModal.exec() == QDialog::Accepted;
    }
    // Drops whatever is still unposted, after an accepted card as after a cancelled one; Releer
    // then brings in the stored values.
    if (e.isEditing()) e.cancel();
    if (!aceptada) return;
    // The row takes what the card wrote, so that neither the labels nor the next save use old values.
    SinMarcar([&] { FLista->Releer({id}); });
    // The reread was muted, so the mark is set by hand and leaving the window will ask about
    // saving.
    FLista->MarcarModificada();
    l.locate(QStringLiteral("IDCONTRATOSENVIOS"), id);
    // The card may have taken the address off this form or route: the total follows.
    ContarDirecciones();
}

void TFormConsultasDistribucionOrden::SpeedButton5Click() {
    int id = 0;
    if (!FilaActual(id)) return;
    ui::Modal<TFormVentanaMoverLineaaPosicion> dModal(this);
    TFormVentanaMoverLineaaPosicion &d = *dModal;
    if (dModal.exec() != QDialog::Accepted) return;
    int posicion = 0;
    try {
        // Text that is no valid position arrives as a runtime_error whose message is shown as it
        // is; the list has not been touched yet.
        posicion = TListaRutaOrden::LeerPosicion(d.NumeroLinea());
    } catch (const std::runtime_error &error) {
        MostrarDialogo(QStringLiteral("Mover a Posición"), QString::fromStdString(error.what()), 4, 1);
        return;
    }
    // MoverAPosicion receives only the target position, so the cursor must stand on the chosen
    // address when it is called.
    Filas().locate(QStringLiteral("IDCONTRATOSENVIOS"), id);
    FLista->MoverAPosicion(posicion);
}

// Posts first, so a position just typed takes part in the renumbering. It is not muted: rows
// posted meanwhile mark the list.
void TFormConsultasDistribucionOrden::SpeedButton3Click() {
    if (Filas().isEditing()) Filas().post();
    FLista->Renumerar();
}

// Returns true only when the list was saved. On an ordinary error the changes stay in the list; on
// a route conflict they are replaced by what is stored. Both give false, so callers neither close
// nor load other dates.
bool TFormConsultasDistribucionOrden::GuardarConfiguracion() {
    bool cambiada = false;
    const bool guardada = IntentarOAvisar(
        QStringLiteral("Error al Guardar"),
        QStringLiteral("No se ha guardado ninguna dirección; la lista conserva los cambios. Error: "), 3, [&] {
            // Inside the guarded block, so that a post that fails is reported as a save error as
            // well.
            if (Filas().isEditing()) Filas().post();
            try {
                ConEspera(QStringLiteral("Guardando Datos..."), [this] { SinMarcar([this] { FLista->Guardar(); }); });
            } catch (const TListaRutaOrden::TRutaCambiada &e) {
                // Another user's order stands: the list shows it, and this one's moves are made again on it.
                cambiada = true;
                MostrarDialogo(QStringLiteral("Aviso"),
                               QString::fromStdString(e.what()) +
                                   QStringLiteral("\nLa lista se ha leído de nuevo con lo que hay guardado: vuelva a "
                                                  "hacer sus cambios sobre ella."),
                               4, 1);
            }
        });
    // The conflict is caught inside the lambda, which then ends normally, so guardada cannot tell
    // it from a successful save; cambiada can.
    if (!cambiada) return guardada;
    // Done after the guarded block, so an error in this load is not announced as a failed save.
    CargarDireccionesRutaOrden();
    ContarDirecciones();
    return false;
}

// The success message appears only after a real save; GuardarConfiguracion has already explained
// any failure.
void TFormConsultasDistribucionOrden::SpeedButton4Click() {
    if (!ConfirmarProceso(QStringLiteral("Confirmación"), kPreguntaGuardar)) return;
    if (!GuardarConfiguracion()) return;
    MostrarDialogo(QStringLiteral("Datos Actualizados"), QStringLiteral(" Datos Actualizados"), 4, 1);
    ContarDirecciones();
}

void TFormConsultasDistribucionOrden::SpeedButtonListadoConsultaClick() {
    if (Filas().isEditing()) Filas().post();
    // Remembers the address by id, because printing may move the cursor; 0 means there is no row
    // to go back to.
    const int id = Filas().active() && !Filas().isEmpty()
                       ? Filas().fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger()
                       : 0;
    ImprimirListadoTipo(6111, 0, this);
    if (id) Filas().locate(QStringLiteral("IDCONTRATOSENVIOS"), id);
}

// Works in two steps: GenerarEtiquetasRutaOrden fills RxEtiquetas with the requested copies, and
// the printing starts only if that gave any rows.
void TFormConsultasDistribucionOrden::SpeedButton7Click() {
    if (Filas().isEditing()) Filas().post();
    const int id = Filas().active() && !Filas().isEmpty()
                       ? Filas().fieldByName(QStringLiteral("IDCONTRATOSENVIOS")).asInteger()
                       : 0;
    try {
        ConEspera(QStringLiteral("Preparando Etiquetas..."),
                  [this] { DatosComunes->GenerarEtiquetasRutaOrden(RxSpinEditEtiquetasCopias->value()); });
    } catch (const ui::SilentAbort &) {
        // A silent abort goes up to ui::guard without the error message below; this catch must
        // stay ahead of the general one.
        throw;
    } catch (...) {
        // The cursor returns before the message opens, so the grid behind it shows the user's row.
        if (id) Filas().locate(QStringLiteral("IDCONTRATOSENVIOS"), id);
        MostrarDialogo(
            QStringLiteral("Error"),
            QStringLiteral("Error al cargar la RX de etiquetas. Error: ") + ui::exceptionText(std::current_exception()),
            2, 1);
        // Leaves here so that a partly filled label set is never printed.
        return;
    }
    if (id) Filas().locate(QStringLiteral("IDCONTRATOSENVIOS"), id);
    // A route with no address to send makes no label: a blank sheet would not say why.
    if (DatosComunes->RxEtiquetas.isEmpty()) {
        MostrarAviso(
            QStringLiteral("No hay etiquetas que imprimir: ninguna dirección de la ruta está marcada para "
                           "enviar."));
        return;
    }
    ImprimirListadoTipo(6120, 0, this);
}

void TFormConsultasDistribucionOrden::BotonExcelClick() {
    // Without this post the export could miss the value still being typed.
    if (Filas().isEditing()) Filas().post();
    ExportarExcel(qvDBGridConsulta, windowTitle());
}

void TFormConsultasDistribucionOrden::SpeedButtonCerrarClick() {
    if (!ResolverCambiosSinGuardar()) return;  // the window stays with the changes
    VolverFormularioAnterior(this);
}

// Returns true when the caller may go on and discard the rows on screen: nothing was modified, the
// save succeeded, or the user declined it.
bool TFormConsultasDistribucionOrden::ResolverCambiosSinGuardar() {
    if (!DatosModificadosSN()) return true;
    switch (PreguntarSiNoCancelar(QStringLiteral("Confirmación"), kPreguntaGuardar)) {
        case ui::Answer::Yes:
            // A failed save or a route conflict counts as "do not go on", the same as cancelling.
            return GuardarConfiguracion();
        case ui::Answer::No:
            // The changes and their mark are not cleared here; they last until the caller reloads
            // the list or leaves the window.
            return true;
        default:
            return false;
    }
}

void TFormConsultasDistribucionOrden::qvBotonAyudaClick() {
    AbrirManualPDF(QStringLiteral("ConfiguracionDistribucion"), QLatin1String(RutaManualTarvo));
}
