/*
 * Builds the window where the user sets ranges of due dates and contracts, sees the due dates
 * found in a grid, and opens the modal list that bills them. The constructor creates the controls
 * first, then binds the grid, sets the starting state and connects the handlers, because each of
 * those steps uses pointers filled by the earlier ones. A search copies the controls into a
 * TSeleccionVencimientos, hands it to DatosComunes and has it open the query, whose rows reach the
 * grid through a shared data source. The open query belongs to DatosComunes and not to the window,
 * so it is closed before each new search and again when the window is destroyed.
 */
#include "modulo/facturacion/MantenimientoGenerarAlbaranes.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/ImprimirListado.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/facturacion/ListaVencimientosFacturar.h"
#include "modulo/contratos/ContratosComun.h"
#include "plataforma/sistema/format.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/pages.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvButton.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvPanelEspera.h"
#include "qvlib/qvScan.h"

#include <QCheckBox>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <memory>

// ---------------------------------------------------------------- the window

namespace {

// Midnight of the day, because the pickers take a date with a time. Seleccion reads back only the
// date part, so the hour never reaches the search.
QDateTime Dia(const QDate &d) { return QDateTime(d, QTime(0, 0)); }

// What sets one lookup apart from another. The search functions fill it by position, so the order
// of the members matters: a new one goes at the end, with a default, or every braced list below
// shifts.
struct TBusqueda {
    QStringList Sql;
    QStringList Formato;
    QString Caption;
    TConjuntoOpciones Opciones;
    int Tag = 0;
    bool Grande = false;
};

// Makes a lookup from its description. The caller places it in a layout. Without a session module
// the lookup is still created, only with no database set, so the window can be built before there
// is a session.
TqvDBEditLookup *Busqueda(QWidget *padre, const char *Nombre, const TBusqueda &b) {
    auto *e = new TqvDBEditLookup(padre);
    e->setObjectName(QLatin1String(Nombre));
    e->SetSQL(b.Sql);
    e->SetFormatoCampos(b.Formato);
    e->Caption_Ventana = b.Caption;
    e->SetOpcionesBusqueda(b.Opciones);
    e->Tag = b.Tag;
    e->Ventana_Scan_Grande = b.Grande;
    e->AutoScan = false;
    if (DatosSesion) e->SetDataBase(&DatosSesion->BaseDatosKelvo);
    return e;
}

// Each entry is a field, a number and a title, separated by @. The field has to exist in the
// result of the SELECT, which is why the searches sharing this list alias their columns as CODIGO
// and NOMBRE.
const QStringList kCodigoNombre{QStringLiteral("CODIGO@4@Código"), QStringLiteral("NOMBRE@35@Nombre")};

// The searches of the range edits, one per kind of code.
TBusqueda BusquedaFormasPago() {
    // The statement is a list of pieces in SQL order, so a new condition goes between the joins
    // and the ORDER BY. The LEFT JOIN keeps the payment methods that have no portfolio. Only those
    // with a nonzero VENTASSN are offered, and a null one is left out, as a comparison with null
    // is not true.
    return {
        {QStringLiteral("SELECT FP.CODIGO AS CODIGO,"),
         QStringLiteral(
             "FP.NOMBRE AS NOMBRE, FP.IDFORMASPAGO, FP.PORCENTAJEDTOPRONTOPAGO, FP.PORCENTAJEINCFINANCIACION, "
             "FP.PORCENTAJECOSTEFINANCIERO, CA.CODIGO AS CODIGOCARTERA, CA.NOMBRE AS NOMBRECARTERA"),
         QStringLiteral("FROM FORMASPAGO FP"), QStringLiteral("LEFT JOIN CARTERAS CA ON CA.IDCARTERAS = FP.CARTERA"),
         QStringLiteral("WHERE (FP.VENTASSN <> 0)"), QStringLiteral("ORDER BY FP.CODIGO")},
        kCodigoNombre,
        QStringLiteral("Seleccionar Forma Pago"),
        {Filtrar_por_Grupo_de_Empresas}};
}

// Three LEFT JOINs, so a client lacking a portfolio, a payment method or an agent still appears,
// with that name null. The 0 for Tag is written out only because Grande, the member after it, has
// to be reached by position.
TBusqueda BusquedaClientes() {
    return {{QStringLiteral("SELECT CL.CODIGO AS CODIGO,"),
             QStringLiteral("CL.NOMBRE AS NOMBRE, CL.NIF, CL.RAZONSOCIAL, CL.TELEFONO1, CL.DIRECCION, CL.IDCLIENTES, "
                            "CA.NOMBRE AS NOMBRECARTERA, FP.NOMBRE AS NOMBREFORMAPAGO, AG.NOMBRE AS NOMBREAGENTE"),
             QStringLiteral("FROM CLIENTES CL"), QStringLiteral("LEFT JOIN CARTERAS CA ON CA.IDCARTERAS = CL.CARTERA"),
             QStringLiteral("LEFT JOIN FORMASPAGO FP ON FP.IDFORMASPAGO = CL.FORMAPAGO"),
             QStringLiteral("LEFT JOIN AGENTESVENTA AG ON AG.IDAGENTESVENTA = CL.AGENTEVENTA"),
             QStringLiteral("ORDER BY CL.CODIGO")},
            {QStringLiteral("CODIGO@7@Código"), QStringLiteral("NOMBRE@35@Nombre"), QStringLiteral("NIF@12@N.I.F."),
             QStringLiteral("RAZONSOCIAL@35@Razón Social"), QStringLiteral("TELEFONO1@15@Teléfono"),
             QStringLiteral("DIRECCION@35@Dirección")},
            QStringLiteral("Seleccione un Cliente"),
            {Filtrar_por_Grupo_de_Empresas},
            0,
            true};
}

// Unlike the payment methods, which accept any nonzero flag, a series is offered only when
// ALBARANVENTASN is exactly 1. The option limits the search by company, not by group of companies.
TBusqueda BusquedaSeries() {
    return {{QStringLiteral("SELECT S.CODIGO AS CODIGO,"), QStringLiteral("S.NOMBRE AS NOMBRE, S.IDSERIESDOCUMENTOS"),
             QStringLiteral("FROM SERIESDOCUMENTOS S"), QStringLiteral("WHERE (S.ALBARANVENTASN = 1)"),
             QStringLiteral("ORDER BY S.CODIGO")},
            kCodigoNombre,
            QStringLiteral("Seleccionar Serie Albaran"),
            {Filtrar_por_Empresa}};
}

// The LEFT JOIN keeps the contract types that have no delivery note series; with an inner join
// they could not be chosen as an end of the range.
TBusqueda BusquedaTipos() {
    return {{QStringLiteral("SELECT T.CODIGO AS CODIGO,"),
             QStringLiteral("T.NOMBRE AS NOMBRE, T.IDCONTRATOSTIPOS, T.IDSERIEALBARAN, S.CODIGO AS CODIGOSERIE, "
                            "S.NOMBRE AS NOMBRESERIE"),
             QStringLiteral("FROM CONTRATOSTIPOS T"),
             QStringLiteral("LEFT JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = T.IDSERIEALBARAN"),
             QStringLiteral("ORDER BY T.CODIGO")},
            kCodigoNombre,
            QStringLiteral("Seleccione un Tipo"),
            {Filtrar_por_Empresa}};
}

// The one search with no filter option: the statement itself limits the company through the
// contract's type, so :EMPRESA must have a value before the query opens. The INNER JOIN is needed
// for that condition, since the company is read from CONTRATOSTIPOS, and it leaves out a contract
// without a type. Deleted contracts are left out too. It is also the only search with a Tag other
// than 0.
TBusqueda BusquedaContratos() {
    return {
        {QStringLiteral("SELECT CONTRATOSCABECERA.CODIGO AS CODIGO,"),
         QStringLiteral("CONTRATOSCABECERA.NOMBRE AS NOMBRE, CONTRATOSCABECERA.IDCONTRATOSCABECERA"),
         QStringLiteral("FROM CONTRATOSCABECERA CONTRATOSCABECERA"),
         QStringLiteral("INNER JOIN CONTRATOSTIPOS ON (CONTRATOSTIPOS.IDCONTRATOSTIPOS = "
                        "CONTRATOSCABECERA.IDCONTRATOSTIPOS)"),
         QStringLiteral("WHERE (CONTRATOSTIPOS.EMPRESA = :EMPRESA)"),
         QStringLiteral("AND (CONTRATOSCABECERA.BORRADO = 0)"), QStringLiteral("ORDER BY CONTRATOSCABECERA.CODIGO")},
        kCodigoNombre,
        QStringLiteral("Seleccione un Contrato"),
        {},
        77};
}

// The group comes back without a layout of its own; the caller gives it one once its controls
// exist.
QGroupBox *NuevoGrupo(QVBoxLayout *donde, QWidget *padre, const QString &Titulo) {
    auto *g = new QGroupBox(Titulo, padre);
    donde->addWidget(g);
    return g;
}

// The starting mark raises no clicked signal, as Qt sends that one for clicks and not for
// setChecked. The look that goes with the mark is therefore applied apart, in
// PrepararEstadoInicial.
QCheckBox *NuevaCasilla(QWidget *padre, const char *Nombre, const QString &Texto, bool Marcada) {
    auto *c = new QCheckBox(Texto, padre);
    c->setObjectName(QLatin1String(Nombre));
    c->setChecked(Marcada);
    return c;
}

QLineEdit *NuevaEdicion(QWidget *padre, const char *Nombre, const QString &Texto) {
    auto *e = new QLineEdit(Texto, padre);
    e->setObjectName(QLatin1String(Nombre));
    return e;
}

// The picker is left without a chosen date here; PrepararEstadoInicial gives the three of them
// their values.
TqvDBDateTimePicker *NuevoSelector(QWidget *padre, const char *Nombre) {
    auto *d = new TqvDBDateTimePicker(padre);
    d->setObjectName(QLatin1String(Nombre));
    d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return d;
}

// Qt makes radio buttons exclusive among those with the same parent. Passing the group box as the
// parent keeps the day or range choice independent of the sort order choice.
QRadioButton *NuevaOpcion(QWidget *padre, const char *Nombre, const QString &Texto) {
    auto *r = new QRadioButton(Texto, padre);
    r->setObjectName(QLatin1String(Nombre));
    return r;
}

QPushButton *NuevoBotonPlano(QWidget *padre, const char *Nombre, const QString &Texto, const QString &Ayuda) {
    auto *b = new QPushButton(Texto, padre);
    b->setObjectName(QLatin1String(Nombre));
    b->setFlat(true);
    b->setToolTip(Ayuda);
    return b;
}

// A range group: its check box above the Desde and Hasta controls.
void DisponerRango(QGroupBox *g, QCheckBox *c, QWidget *desde, QWidget *hasta) {
    // The group must not have a layout yet, because Qt does not replace an existing one. The check
    // box spans both columns of row 0; rows 1 and 2 hold a label in column 0 and its control in
    // column 1.
    auto *l = new QGridLayout(g);
    l->addWidget(c, 0, 0, 1, 2);
    l->addWidget(new QLabel(QStringLiteral("Desde"), g), 1, 0);
    l->addWidget(desde, 1, 1);
    l->addWidget(new QLabel(QStringLiteral("Hasta"), g), 2, 0);
    l->addWidget(hasta, 2, 1);
}

// A range group over a lookup: its "Todos" box, then the lookups "from" and
// "to" (Desde / Hasta by their names), laid out.
void RangoBusqueda(QVBoxLayout *donde, QWidget *padre, const QString &Titulo, const char *Casilla, const QString &Todos,
                   const char *Desde, const char *Hasta, const TBusqueda &b, QCheckBox *&c, TqvDBEditLookup *&d,
                   TqvDBEditLookup *&h) {
    // The last three parameters are references to the window's members and are filled here, so the
    // members can be used only after this call. Both ends of the range share one search. The box
    // starts marked, which means that the range starts switched off.
    QGroupBox *g = NuevoGrupo(donde, padre, Titulo);
    c = NuevaCasilla(g, Casilla, Todos, true);
    d = Busqueda(g, Desde, b);
    h = Busqueda(g, Hasta, b);
    DisponerRango(g, c, d, h);
}

ui::GridColumn Columna(const char *campo, int ancho, const char *titulo) {
    return ColumnaSoloLectura(campo, ancho, titulo);
}

}  // namespace

// Pairs each "all" box with the controls it switches, so that the initial state and the click
// handlers work from one table. It copies the member pointers at the moment of the call, so call
// it only once CrearSeleccionar has run. A group may hold up to four controls, the number
// MarcarTodos takes; the dates use three and the others two. The day and range radio buttons are
// not in the table, so the "Todas" box does not disable them.
std::vector<TFormMantenimientoGenerarAlbaranes::TGrupoTodos> TFormMantenimientoGenerarAlbaranes::GruposTodos() const {
    return {
        {CheckBoxFechasVenciTodas, {DateTimePickerVenciDia, DateTimePickerVenciDesde, DateTimePickerVenciHasta}},
        {CheckBoxFormaPagoTodas, {qvDBEditLookupFormaPagoDesde, qvDBEditLookupFormaPagoHasta}},
        {CheckBoxClientesTodos, {qvDBEditLookupClienteDesde, qvDBEditLookupClienteHasta}},
        {CheckBoxSerieAlbaranTodas, {qvDBEditLookupSerieAlbaranDesde, qvDBEditLookupSerieAlbaranHasta}},
        {CheckBoxImportesTodos, {EditImporteDesde, EditImporteHasta}},
        {CheckBoxTiposTodos, {qvDBEditLookupTipoDesde, qvDBEditLookupTipoHasta}},
        {CheckBoxContratosTodos, {qvDBEditLookupContratoDesde, qvDBEditLookupContratoHasta}},
        {CheckBoxPeriodosTodos, {EditPeriodoDesde, EditPeriodoHasta}},
    };
}

TFormMantenimientoGenerarAlbaranes::TFormMantenimientoGenerarAlbaranes(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("FormMantenimientoGenerarAlbaranes"));
    setWindowTitle(QStringLiteral("Vencimientos a Albaranar"));
    // Widgets in tab order; the bindings and handlers once every control exists.
    auto *raiz = new QVBoxLayout(this);
    // The pages come before their contents, since CrearSeleccionar and CrearDetalle hang their
    // layouts on the two tab widgets made by CrearPaginas.
    CrearCabecera(raiz);
    CrearPaginas(raiz);
    CrearSeleccionar();
    CrearDetalle();
    // The wait panel is given no place in the layout; the searches and the loading of the billing
    // list borrow it while they run.
    PanelEspera = new TqvPanelEspera(this);
    // From here on the order counts: the grid exists, the starting state reads the check boxes,
    // and the handlers are connected last so that nothing done during construction calls them.
    EnlazarDatos();
    PrepararEstadoInicial();
    ConectarManejadores();
}

void TFormMantenimientoGenerarAlbaranes::CrearCabecera(QVBoxLayout *raiz) {
    auto *cabecera = new QHBoxLayout;
    auto *titulo = new QLabel(QStringLiteral("Vencimientos a Albaranar"), this);
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(14);
    titulo->setFont(f);
    cabecera->addWidget(titulo);
    qvBotonAyuda = new TqvBoton(this);
    qvBotonAyuda->setObjectName(QStringLiteral("qvBotonAyuda"));
    qvBotonAyuda->SetCaption(QStringLiteral("?"));
    qvBotonAyuda->setFixedSize(24, 24);
    cabecera->addWidget(qvBotonAyuda);
    LabelContratosSeleccionados = new QLabel(QStringLiteral("0 Contrato(s) seleccionado(s)"), this);
    LabelContratosSeleccionados->setObjectName(QStringLiteral("LabelContratosSeleccionados"));
    // No gap before the count: with the buttons the selection shows, the
    // title fits whole at 1024 pixels.
    cabecera->addWidget(LabelContratosSeleccionados);
    cabecera->addStretch();
    BotonExportar = new TqvButton(QStringLiteral("Vista Previa - Facturación"), this);
    BotonExportar->setObjectName(QStringLiteral("BotonExportar"));
    BotonExportar->setToolTip(QStringLiteral("Acepta la Seleccion. No Genera Albaranes"));
    // Hidden until there is something to preview: a successful search shows it, and afterwards it
    // follows the page the user turns to.
    BotonExportar->setVisible(false);
    cabecera->addWidget(BotonExportar);
    SpeedButtonListadoConsulta = NuevoBotonPlano(this, "SpeedButtonListadoConsulta", QStringLiteral("Listado"),
                                                 QStringLiteral("Imprimir Listado"));
    cabecera->addWidget(SpeedButtonListadoConsulta);
    SpeedButtonCerrar =
        NuevoBotonPlano(this, "SpeedButtonCerrar", QStringLiteral("Salir"), QStringLiteral("Cerrar Consulta"));
    cabecera->addWidget(SpeedButtonCerrar);
    raiz->addLayout(cabecera);
}

void TFormMantenimientoGenerarAlbaranes::CrearPaginas(QVBoxLayout *raiz) {
    JvPageControl = new ui::TabPages(this);
    JvPageControl->setObjectName(QStringLiteral("JvPageControl"));
    TabSheetSeleccionar = new QWidget;
    TabSheetSeleccionar->setObjectName(QStringLiteral("TabSheetSeleccionar"));
    TabSheetDetalle = new QWidget;
    TabSheetDetalle->setObjectName(QStringLiteral("TabSheetDetalle"));
    JvPageControl->addTab(TabSheetSeleccionar, QStringLiteral("Seleccionar"));
    JvPageControl->addTab(TabSheetDetalle, QStringLiteral("Detalle"));
    // The stretch of 1 gives the pages all the spare height, while the heading keeps its own.
    raiz->addWidget(JvPageControl, 1);
}

// "Seleccionar": the due dates' ranges on the left, the contracts' on the right.
void TFormMantenimientoGenerarAlbaranes::CrearSeleccionar() {
    QWidget *sel = TabSheetSeleccionar;
    auto *columnas = new QHBoxLayout(sel);
    auto *vencimientos = new QGroupBox(QStringLiteral("Datos de Vencimientos"), sel);
    auto *contratos = new QGroupBox(QStringLiteral("Datos de Contratos"), sel);
    auto *izquierda = new QVBoxLayout(vencimientos);
    auto *derecha = new QVBoxLayout(contratos);
    columnas->addWidget(vencimientos);
    columnas->addWidget(contratos);

    CrearFechaVencimiento(izquierda, vencimientos);
    CrearRangosVencimientos(izquierda, vencimientos);
    izquierda->addStretch();

    CrearRangosContratos(derecha, contratos);
    CrearOrden(derecha, contratos);
    derecha->addStretch();

    // Adding the button to the right column's layout makes it a child of the contracts box,
    // whatever parent it is created with. The stretch just before it pushes it to the bottom of
    // that column.
    SpeedButtonSeleccionConsulta = new QPushButton(QStringLiteral("Aplicar Selección"), sel);
    SpeedButtonSeleccionConsulta->setObjectName(QStringLiteral("SpeedButtonSeleccionConsulta"));
    derecha->addWidget(SpeedButtonSeleccionConsulta);
}

void TFormMantenimientoGenerarAlbaranes::CrearFechaVencimiento(QVBoxLayout *donde, QWidget *padre) {
    QGroupBox *g = NuevoGrupo(donde, padre, QStringLiteral("Fecha Vto."));
    // The only range that starts switched on, so a first search without touching anything is
    // limited by date.
    CheckBoxFechasVenciTodas = NuevaCasilla(g, "CheckBoxFechasVenciTodas", QStringLiteral("Todas"), false);
    RadioButtonVenciDia = NuevaOpcion(g, "RadioButtonVenciDia", QStringLiteral("Día"));
    RadioButtonVenciOtros = NuevaOpcion(g, "RadioButtonVenciOtros", QStringLiteral("Otros"));
    // The radio buttons have no handler: they do not enable or disable the pickers, and Seleccion
    // simply reads which one is marked and passes both the day and the range.
    RadioButtonVenciOtros->setChecked(true);
    DateTimePickerVenciDia = NuevoSelector(g, "DateTimePickerVenciDia");
    DateTimePickerVenciDesde = NuevoSelector(g, "DateTimePickerVenciDesde");
    DateTimePickerVenciHasta = NuevoSelector(g, "DateTimePickerVenciHasta");
    auto *l = new QGridLayout(g);
    l->addWidget(CheckBoxFechasVenciTodas, 0, 0, 1, 3);
    l->addWidget(RadioButtonVenciDia, 1, 0);
    l->addWidget(DateTimePickerVenciDia, 1, 1);
    l->addWidget(RadioButtonVenciOtros, 2, 0);
    l->addWidget(new QLabel(QStringLiteral("Desde"), g), 2, 1);
    l->addWidget(DateTimePickerVenciDesde, 2, 2);
    l->addWidget(new QLabel(QStringLiteral("Hasta"), g), 3, 1);
    l->addWidget(DateTimePickerVenciHasta, 3, 2);
}

void TFormMantenimientoGenerarAlbaranes::CrearRangosVencimientos(QVBoxLayout *donde, QWidget *padre) {
    RangoBusqueda(donde, padre, QStringLiteral("Forma Pago"), "CheckBoxFormaPagoTodas", QStringLiteral("Todas"),
                  "qvDBEditLookupFormaPagoDesde", "qvDBEditLookupFormaPagoHasta", BusquedaFormasPago(),
                  CheckBoxFormaPagoTodas, qvDBEditLookupFormaPagoDesde, qvDBEditLookupFormaPagoHasta);

    RangoBusqueda(donde, padre, QStringLiteral("Clientes"), "CheckBoxClientesTodos", QStringLiteral("Todos"),
                  "qvDBEditLookupClienteDesde", "qvDBEditLookupClienteHasta", BusquedaClientes(), CheckBoxClientesTodos,
                  qvDBEditLookupClienteDesde, qvDBEditLookupClienteHasta);

    RangoBusqueda(donde, padre, QStringLiteral("Series Alb."), "CheckBoxSerieAlbaranTodas", QStringLiteral("Todas"),
                  "qvDBEditLookupSerieAlbaranDesde", "qvDBEditLookupSerieAlbaranHasta", BusquedaSeries(),
                  CheckBoxSerieAlbaranTodas, qvDBEditLookupSerieAlbaranDesde, qvDBEditLookupSerieAlbaranHasta);

    QGroupBox *g = NuevoGrupo(donde, padre, QStringLiteral("Importes"));
    // Amounts are typed as free text and travel as text in the selection. What cannot be used
    // comes back as a message from SeleccionarVencimientosAFacturar, so nothing is validated here.
    CheckBoxImportesTodos = NuevaCasilla(g, "CheckBoxImportesTodos", QStringLiteral("Todos"), true);
    EditImporteDesde = NuevaEdicion(g, "EditImporteDesde", QStringLiteral("0"));
    EditImporteHasta = NuevaEdicion(g, "EditImporteHasta", QStringLiteral("9999999"));
    DisponerRango(g, CheckBoxImportesTodos, EditImporteDesde, EditImporteHasta);
}

void TFormMantenimientoGenerarAlbaranes::CrearRangosContratos(QVBoxLayout *donde, QWidget *padre) {
    RangoBusqueda(donde, padre, QStringLiteral("Tipo Contratos"), "CheckBoxTiposTodos", QStringLiteral("Todos"),
                  "qvDBEditLookupTipoDesde", "qvDBEditLookupTipoHasta", BusquedaTipos(), CheckBoxTiposTodos,
                  qvDBEditLookupTipoDesde, qvDBEditLookupTipoHasta);

    RangoBusqueda(donde, padre, QStringLiteral("Contratos"), "CheckBoxContratosTodos", QStringLiteral("Todos"),
                  "qvDBEditLookupContratoDesde", "qvDBEditLookupContratoHasta", BusquedaContratos(),
                  CheckBoxContratosTodos, qvDBEditLookupContratoDesde, qvDBEditLookupContratoHasta);

    QGroupBox *g = NuevoGrupo(donde, padre, QStringLiteral("Periodos"));
    // Works as the amounts do: plain text edits, starting switched off with a range of 1899 to
    // 2099 already written for when the box is unmarked.
    CheckBoxPeriodosTodos = NuevaCasilla(g, "CheckBoxPeriodosTodos", QStringLiteral("Todos"), true);
    EditPeriodoDesde = NuevaEdicion(g, "EditPeriodoDesde", QStringLiteral("1899"));
    EditPeriodoHasta = NuevaEdicion(g, "EditPeriodoHasta", QStringLiteral("2099"));
    DisponerRango(g, CheckBoxPeriodosTodos, EditPeriodoDesde, EditPeriodoHasta);
}

void TFormMantenimientoGenerarAlbaranes::CrearOrden(QVBoxLayout *donde, QWidget *padre) {
    QGroupBox *g = NuevoGrupo(donde, padre, QStringLiteral("Ordenar por ..."));
    RadioButtonOrdenarFecha = NuevaOpcion(g, "RadioButtonOrdenarFecha", QStringLiteral(" Por Fecha Vto."));
    RadioButtonOrdenarCodigo = NuevaOpcion(g, "RadioButtonOrdenarCodigo", QStringLiteral(" Por Tipo y Codigo"));
    // The default order, and also the one Seleccion falls back on when neither of the other two is
    // marked.
    RadioButtonOrdenarCodigo->setChecked(true);
    RadioButtonOrdenarLocalidad = NuevaOpcion(g, "RadioButtonOrdenarLocalidad", QStringLiteral(" Por Localidad"));
    edLocalidad = NuevaEdicion(g, "edLocalidad", QString());
    auto *l = new QGridLayout(g);
    l->addWidget(RadioButtonOrdenarFecha, 0, 0);
    l->addWidget(RadioButtonOrdenarCodigo, 1, 0);
    l->addWidget(RadioButtonOrdenarLocalidad, 2, 0);
    l->addWidget(edLocalidad, 2, 1);
}

// "Detalle": the due dates the selection found.
void TFormMantenimientoGenerarAlbaranes::CrearDetalle() {
    auto *detalle = new QVBoxLayout(TabSheetDetalle);
    // The column names must match the fields of the due dates' query in DatosComunes. The grid is
    // only for looking; marking and billing are done in the modal list.
    qvDBGridConsulta = new TqvDBGrid(TabSheetDetalle);
    qvDBGridConsulta->setObjectName(QStringLiteral("qvDBGridConsulta"));
    qvDBGridConsulta->gridReadOnly = true;
    qvDBGridConsulta->setTitleLines(2);
    qvDBGridConsulta->setColumns(
        {Columna("CODIGOCONTRATO", 9, "Cod Contra"), Columna("NOMBRECONTRATO", 35, "Nombre Contrato"),
         Columna("PERIODOCONTRATO", 7, "Periodo"), Columna("CONFIRMADO", 10, "Confirmado"),
         Columna("FECHAVENCIMIENTO", 10, "Fecha Vencimiento"), Columna("ANIOVENCIMIENTO", 10, "Anio Venci"),
         Columna("MesVencimiento", 17, "Mes Venci"), Columna("IMPORTE", 10, "Importe"),
         Columna("FACTURADO", 10, "Facturado"), Columna("CODIGOCLIENTE", 7, "Cod Cliente"),
         Columna("NOMBRECLIENTE", 35, "Nombre Cliente")});
    detalle->addWidget(qvDBGridConsulta);
}

void TFormMantenimientoGenerarAlbaranes::EnlazarDatos() {
    // Without the data module the window still builds, with an empty grid. The search, listing and
    // preview handlers do need the module.
    if (DatosComunes) qvDBGridConsulta->setDataSource(&DatosComunes->dsGenerarAlbaranesLista);
}

void TFormMantenimientoGenerarAlbaranes::PrepararEstadoInicial() {
    const QDate hoy = QDate::currentDate();
    DateTimePickerVenciDia->setValue(Dia(hoy));
    DateTimePickerVenciDesde->setValue(Dia(hoy));
    // A month ahead by the calendar, not 30 days. When the target month is shorter Qt takes its
    // last day: from 31 January the range ends on 28 February, or on the 29th in a leap year.
    DateTimePickerVenciHasta->setValue(Dia(hoy.addMonths(1)));
    // The initial look of every group, as its check box stands; the edits
    // that start disabled keep their initial texts.
    for (const TGrupoTodos &k : GruposTodos()) {
        // A marked box means no limit, so its controls are disabled and its text turns red. At the
        // start that is so for seven of the eight groups; the dates stay enabled and in the normal
        // colour.
        for (QWidget *w : k.controles) w->setEnabled(!k.casilla->isChecked());
        if (k.casilla->isChecked()) {
            QPalette p = k.casilla->palette();
            p.setColor(QPalette::WindowText, Qt::red);
            p.setColor(QPalette::ButtonText, Qt::red);
            k.casilla->setPalette(p);
        }
    }
    // The same value the order handler passes while the town order is not chosen, which is the
    // case at the start, so the first click on another order changes nothing.
    ActivarControl(edLocalidad, true);
}

void TFormMantenimientoGenerarAlbaranes::ConectarManejadores() {
    for (const TGrupoTodos &k : GruposTodos()) {
        // Captures the group by value. The table is a temporary that dies with the loop, so a
        // reference would dangle by the time of the first click.
        const auto marcar = [k] {
            QWidget *c[4] = {nullptr, nullptr, nullptr, nullptr};
            // Spreads the group over the four fixed arguments and leaves the rest null: the dates
            // fill three and pass one null, a two-ended range passes two. The bound of 4 keeps a
            // longer group from writing past the array.
            for (size_t i = 0; i < k.controles.size() && i < 4; ++i) c[i] = k.controles[i];
            MarcarTodos(k.casilla, c[0], c[1], c[2], c[3]);
        };
        connect(k.casilla, &QCheckBox::clicked, this, [marcar] { ui::guard(marcar); });
    }
    // All three share one handler, because choosing the date or the code order is also what leaves
    // the town order. Qt has already updated the marks when clicked arrives, so the handler can
    // read the new state.
    for (QRadioButton *r : {RadioButtonOrdenarFecha, RadioButtonOrdenarCodigo, RadioButtonOrdenarLocalidad})
        connect(r, &QRadioButton::clicked, this, [this] { ui::guard([this] { RadioButtonOrdenarLocalidadClick(); }); });
    connect(SpeedButtonSeleccionConsulta, &QPushButton::clicked, this,
            [this] { ui::guard([this] { SpeedButtonSeleccionConsultaClick(); }); });
    connect(SpeedButtonListadoConsulta, &QPushButton::clicked, this,
            [this] { ui::guard([this] { SpeedButtonListadoConsultaClick(); }); });
    connect(BotonExportar, &QPushButton::clicked, this, [this] { ui::guard([this] { BotonExportarClick(); }); });
    connect(SpeedButtonCerrar, &QPushButton::clicked, this,
            [this] { ui::guard([this] { SpeedButtonCerrarClick(); }); });
    connect(qvBotonAyuda, &TqvBoton::clicked, this, [this] { ui::guard([this] { qvBotonAyudaClick(); }); });
    // Only page changes made by the user get through. When the code turns the page it has to see
    // to the preview button itself, as the search does.
    connect(JvPageControl, &ui::TabPages::pageChanged, this, [this](int, bool porUsuario) {
        if (porUsuario) ui::guard([this] { JvPageControlChange(); });
    });
}

TFormMantenimientoGenerarAlbaranes::~TFormMantenimientoGenerarAlbaranes() {
    // The grid lets go of the data source before the query closes, so it is not attached to a
    // dataset that is being closed while the window is being destroyed. The grid itself is still
    // alive here, since Qt deletes the children after this body.
    qvDBGridConsulta->setDataSource(nullptr);
    if (DatosComunes) {
        // An exception leaving a destructor would end the program, so whatever the closing throws
        // stops here.
        try {
            DatosComunes->CerrarVencimientosAFacturar();
        } catch (...) {
            // The window is going, and the list only reads.
        }
    }
}

// Runs at every show and not just the first, so FormShow must stand being repeated. The guard
// keeps an exception from passing through Qt's event handling.
void TFormMantenimientoGenerarAlbaranes::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    ui::guard([this] { FormShow(); });
}

void TFormMantenimientoGenerarAlbaranes::FormShow() { PrepararBusquedas(this); }

// A snapshot of the controls, with no checks. The values of switched off ranges are copied as
// well, next to the flag that says they do not count, so the reader must look at the flag first.
TSeleccionVencimientos TFormMantenimientoGenerarAlbaranes::Seleccion() const {
    TSeleccionVencimientos s;
    s.TodasFechas = CheckBoxFechasVenciTodas->isChecked();
    s.Dia = RadioButtonVenciDia->isChecked();
    s.FechaDia = DateTimePickerVenciDia->value().date();
    s.Desde = DateTimePickerVenciDesde->value().date();
    s.Hasta = DateTimePickerVenciHasta->value().date();
    // The lookups are line edits, so one helper serves every coded range. It takes the text as it
    // stands, typed or picked.
    const auto rango = [](QCheckBox *c, QLineEdit *d, QLineEdit *h) {
        return TSeleccionVencimientos::TRango{c->isChecked(), d->text(), h->text()};
    };
    s.FormasPago = rango(CheckBoxFormaPagoTodas, qvDBEditLookupFormaPagoDesde, qvDBEditLookupFormaPagoHasta);
    s.Clientes = rango(CheckBoxClientesTodos, qvDBEditLookupClienteDesde, qvDBEditLookupClienteHasta);
    s.Series = rango(CheckBoxSerieAlbaranTodas, qvDBEditLookupSerieAlbaranDesde, qvDBEditLookupSerieAlbaranHasta);
    s.Tipos = rango(CheckBoxTiposTodos, qvDBEditLookupTipoDesde, qvDBEditLookupTipoHasta);
    s.Contratos = rango(CheckBoxContratosTodos, qvDBEditLookupContratoDesde, qvDBEditLookupContratoHasta);
    s.TodosImportes = CheckBoxImportesTodos->isChecked();
    s.ImporteDesde = EditImporteDesde->text();
    s.ImporteHasta = EditImporteHasta->text();
    s.TodosPeriodos = CheckBoxPeriodosTodos->isChecked();
    s.PeriodoDesde = EditPeriodoDesde->text();
    s.PeriodoHasta = EditPeriodoHasta->text();
    // Date gives 0, town gives 2, and anything else gives 1, the order by type and code.
    s.Orden = RadioButtonOrdenarFecha->isChecked() ? 0 : RadioButtonOrdenarLocalidad->isChecked() ? 2 : 1;
    // The town filter follows the edit's enabled state, not the radio button, so what
    // ActivarControl leaves in the edit decides whether its text is used.
    s.FiltrarLocalidad = edLocalidad->isEnabled();
    s.Localidad = edLocalidad->text();
    return s;
}

// Hands over the selection and shows one message for each complaint that comes back. It returns
// nothing, so a wrong field does not stop the search: the caller goes on to open the query.
void TFormMantenimientoGenerarAlbaranes::GenerarConsultaVencimientos() {
    for (const QString &e : DatosComunes->SeleccionarVencimientosAFacturar(Seleccion()))
        MostrarDialogo(QStringLiteral("Campo Erroneo"), e, 4, 1);
}

// The previous query is closed before the new one is prepared. Both steps are outside the try, so
// a failure in them goes to the guard around the handler and not to the query error message below.
void TFormMantenimientoGenerarAlbaranes::SpeedButtonSeleccionConsultaClick() {
    DatosComunes->CerrarVencimientosAFacturar();
    GenerarConsultaVencimientos();
    try {
        // Declared outside the inner block because the count is used after the wait. The wait ends
        // at the closing brace, before the page turns; if the opening throws, it ends before the
        // catch shows its message, so the dialog does not appear under a running wait.
        int filas = 0;
        {
            // The cursor opens and its rows are read in the background, as
            // the other long lists are, the window repainting meanwhile and
            // the grid still until the end.
            TqvEsperando espera(*PanelEspera);
            filas = DatosComunes->AbrirVencimientosAFacturar();
        }
        LabelContratosSeleccionados->setText(QString::number(filas) + QStringLiteral(" Contrato(s) seleccionado(s)"));
        // A search that finds nothing is not an error: with 0 rows the count reads 0, the empty
        // grid is shown and the preview button appears just the same.
        JvPageControl->setActivePage(TabSheetDetalle);
        BotonExportar->setVisible(true);
    } catch (const ui::SilentAbort &) {
        // A silent abort must show no message, so it goes on to the guard around the handler. This
        // catch has to stand before the general one, which would otherwise take it and report it
        // as a query error.
        throw;
    } catch (...) {
        // Puts the count back to zero so that it does not keep the figure of the previous search.
        // The page stays where it was, as the failure came before turning it.
        LabelContratosSeleccionados->setText(QStringLiteral("0 Contrato(s) seleccionado(s)"));
        MostrarDialogo(QStringLiteral("Error en la consulta"),
                       QStringLiteral("Se produjo un error al realizar la consulta, asegurese de que las opciones son "
                                      "las correctas.Error: ") +
                           ui::exceptionText(std::current_exception()),
                       2, 1);
    }
}

void TFormMantenimientoGenerarAlbaranes::SpeedButtonListadoConsultaClick() {
    // The selected due dates through a listing of type 6200; nothing before a selection.
    if (!DatosComunes->VencimientosAFacturarAbiertos()) return;
    ImprimirListadoTipo(6200, 0, this);
}

// Opens the modal billing list over the due dates found. The check is needed because the user can
// turn to "Detalle" by hand, which shows the button with no search done.
void TFormMantenimientoGenerarAlbaranes::BotonExportarClick() {
    if (!DatosComunes->VencimientosAFacturarAbiertos()) {
        MostrarDialogo(QStringLiteral("Aviso"), QStringLiteral("Primero debe de seleccionar los vencimientos deseados"),
                       4, 1);
        return;
    }
    {
        // The dialog is built before the rows are loaded, and the outer block destroys it before
        // the page changes. If the loading throws, exec is never reached and the current page
        // stays.
        ui::Modal<TFormListaFacturarVencimientos> lista(this);
        {
            // Its own block, so that the wait is over before exec. Otherwise it would last as long
            // as the dialog stayed open.
            TqvEsperando espera(*PanelEspera, QStringLiteral("Preparando la lista a facturar..."));
            DatosComunes->CargarVencimientosFacturar();
        }
        lista.exec();
    }
    // Back to the ranges however the dialog was closed, since its result is not read. The search
    // is not repeated here; the user applies the selection again to get a fresh list.
    JvPageControl->setActivePage(TabSheetSeleccionar);
}

void TFormMantenimientoGenerarAlbaranes::SpeedButtonCerrarClick() { VolverFormularioAnterior(this); }

void TFormMantenimientoGenerarAlbaranes::qvBotonAyudaClick() {
    AbrirManualPDF(QStringLiteral("FacturacionGlobal"),
                   QStringLiteral("Manuales\\M24_Tarvo_CONTRATOS_Y_SUSCRIPCIONES.pdf"));
}

void TFormMantenimientoGenerarAlbaranes::RadioButtonOrdenarLocalidadClick() {
    // The town edit keeps its text while it is off.
    const bool activo = RadioButtonOrdenarLocalidad->isChecked();
    // Saved first and put back afterwards, so that switching the edit cannot lose the town.
    // Switching to the date order and back to the town order leaves the same text.
    const QString texto = edLocalidad->text();
    ActivarControl(edLocalidad, !activo);
    edLocalidad->setText(texto);
}

void TFormMantenimientoGenerarAlbaranes::JvPageControlChange() {
    // Depends on the page alone, not on whether a search is open; BotonExportarClick checks that
    // for itself.
    BotonExportar->setVisible(JvPageControl->currentWidget() == TabSheetDetalle);
}

void RegistrarMantenimientoGenerarAlbaranes() {
    // Stores a function that builds the window, so nothing is created until it is called. Each
    // call makes a new window owned by the parent it receives; with a null parent the caller has
    // to delete it. It must run before anything asks the registry for this class.
    RegistroVentanas::instancia().Registrar(clases::MantenimientoGenerarAlbaranes, [](QWidget *padre) {
        return new TFormMantenimientoGenerarAlbaranes(padre);
    });
}
