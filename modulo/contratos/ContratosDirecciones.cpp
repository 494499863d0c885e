/*
 * Shows and edits the shipping addresses of a contract's period, with a read-only list on the left
 * and, on the right, a card of the address the list stands on. Both sides are bound to the data
 * module's dsEnvios source, so moving in one moves the other, and the handlers work on the tEnvios
 * table. The constructor goes in stages, building the controls, binding them to fields and then
 * connecting handlers, since later stages use pointers set by earlier ones. The menu, its keys,
 * the grid's F7 and the navigator's delete end in the same handlers, so the question before a
 * delete and the contract test before a move hold for all of them.
 */
#include "modulo/contratos/ContratosDirecciones.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/contratos/MantenimientoContratos.h"
#include "modulo/contratos/MostrarEnviosDatos.h"
#include "modulo/contratos/MostrarEnviosVacaciones.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/navigator.h"
#include "plataforma/ui/silentabort.h"
#include "plataforma/ui/windowkeys.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvGroupBox.h"
#include "qvlib/qvServicios.h"

#include <QAction>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// Dereferences the global pointer without testing it, so the data module must exist by the time a
// handler calls this. EnlazarDatos, which runs during construction, tests the pointer first.
TDatosComunes &D() { return *DatosComunes; }

}  // namespace

// The order of the calls matters. The list comes before the card because the card's remarks are
// placed in CapaLista, which ConstruirLista sets, and the menu's actions must exist before
// ConectarMenu connects them.
TPestanaDireccionesEnvio::TPestanaDireccionesEnvio(TFormMantenimientoContratos &Ventana, QWidget *Padre)
    : QWidget(Padre), v_(Ventana) {
    setObjectName(QStringLiteral("TabSheetDirecciones"));
    auto *raiz = new QHBoxLayout(this);
    raiz->setContentsMargins(4, 4, 4, 4);
    auto *divisor = new QSplitter(Qt::Horizontal, this);
    raiz->addWidget(divisor);
    // A widget created with the splitter as its parent becomes its next pane, so the order of
    // these two calls makes the list pane 0 and the card pane 1, the indexes used by the stretch
    // factors below.
    ConstruirLista(divisor);
    ConstruirTarjeta(divisor);
    // With factors 3 and 2 the list is favoured when the window widens: it holds fifteen columns,
    // while the card's fields need less.
    divisor->setStretchFactor(0, 3);
    divisor->setStretchFactor(1, 2);
    ConstruirBuscarDireccion();
    ConstruirMenu();
    EnlazarDatos();
    ConectarMenu();
    ConectarEventos();
}

// ---------------------------------------------------------------- layout

// The left side: the period's shipping addresses.
void TPestanaDireccionesEnvio::ConstruirLista(QSplitter *divisor) {
    auto *izquierda = new QWidget(divisor);
    auto *li = new QVBoxLayout(izquierda);
    li->setContentsMargins(0, 0, 0, 0);
    // Kept because ConstruirObservaciones later adds the two remarks under the grid, through this
    // layout and its parent widget.
    CapaLista = li;
    auto *titulo = new QLabel(QStringLiteral("Lista de Clientes de Envio"), izquierda);
    titulo->setObjectName(QStringLiteral("LabelListaEnvio"));
    titulo->setStyleSheet(QStringLiteral("font-weight: bold;"));
    li->addWidget(titulo);
    qvDBGridEnvioFicha = new TqvDBGrid(izquierda);
    qvDBGridEnvioFicha->setObjectName(QStringLiteral("qvDBGridEnvioFicha"));
    // The list only shows and selects. Values are changed in the card, which follows the selected
    // row through the shared data source.
    qvDBGridEnvioFicha->gridReadOnly = true;
    qvDBGridEnvioFicha->setSelectionBehavior(QAbstractItemView::SelectRows);
    qvDBGridEnvioFicha->setToolTip(QStringLiteral("Botón derecho. Editar Lineas"));
    // Each entry is split by tabs into field, width and title, with a closing T. NOMBREDIRECCION,
    // for example, is 30 wide under the title "Nombre", and ORDEN is 3 wide with a blank title.
    ColumnasRejilla(
        qvDBGridEnvioFicha,
        {QStringLiteral("ORDEN\t3\t \tT"), QStringLiteral("CODIGOFORMADISTRIBUCION\t6\tCod Env\tT"),
         QStringLiteral("NOMBREDIRECCION\t30\tNombre\tT"), QStringLiteral("NIFDIRECCION\t12\tNif\tT"),
         QStringLiteral("PERSONACONTACTO\t30\tPersona Contacto\tT"),
         QStringLiteral("DIRECCIONNORMAL\t30\tDirección\tT"), QStringLiteral("LOCALIDADNORMAL\t20\tLocalidad\tT"),
         QStringLiteral("APLICARVACACIONESSN\t10\tVacaciones\tT"),
         QStringLiteral("FECHAINICIOVACACIONES\t10\tInicio Vacaciones\tT"),
         QStringLiteral("FECHAFINVACACIONES\t10\tFin Vacaciones\tT"),
         QStringLiteral("OBSERVACIONES\t40\tObservaciones\tT"), QStringLiteral("FECHAALTA\t18\tFecha Alta\tT"),
         QStringLiteral("FECHAMODIFICACION\t18\tFecha Modificación\tT"),
         QStringLiteral("USUARIOALTA\t11\tUsuario Alta\tT"),
         QStringLiteral("USUARIOMODIFICACION\t11\tUsuario Modificación\tT")});
    // Draws the vacation flag as a check box, with 1 and 0 as its two values, instead of the bare
    // number.
    qvDBGridEnvioFicha->setControlType({QStringLiteral("APLICARVACACIONESSN;CheckBox;1;0")});
    // The stretch of 1 gives the grid the spare height, so the remarks added below it later keep
    // to their own size.
    li->addWidget(qvDBGridEnvioFicha, 1);
}

// The right side: the card of the address shown, row by row in tab order.
void TPestanaDireccionesEnvio::ConstruirTarjeta(QSplitter *divisor) {
    auto *tarjeta = new QWidget(divisor);
    tarjeta->setObjectName(QStringLiteral("PanelTarjetaEnvio"));
    auto *lt = new QVBoxLayout(tarjeta);
    lt->setContentsMargins(4, 0, 0, 0);
    wwDBNavigatorEnvio = new ui::DBNavigator(tarjeta);
    wwDBNavigatorEnvio->setObjectName(QStringLiteral("wwDBNavigatorEnvio"));
    // The delete button stays visible here, but ConectarEventos diverts it to the handler that
    // asks first.
    wwDBNavigatorEnvio->setVisibleButtons({ui::DBNavigator::First, ui::DBNavigator::Prior, ui::DBNavigator::Next,
                                           ui::DBNavigator::Last, ui::DBNavigator::Insert, ui::DBNavigator::Delete,
                                           ui::DBNavigator::Edit, ui::DBNavigator::Post, ui::DBNavigator::Cancel});
    lt->addWidget(wwDBNavigatorEnvio, 0, Qt::AlignLeft);
    auto *g = new QGridLayout;
    lt->addLayout(g);
    // The four builders share one grid of four columns (0 to 3) and write to fixed rows, so a new
    // row in one of them means renumbering those after it. The order of the calls also gives the
    // tab order, because Qt chains widgets as they are created.
    ConstruirDireccion(tarjeta, g);
    ConstruirVacaciones(tarjeta, g);
    ConstruirCodigos(tarjeta, g);
    ConstruirObservaciones(tarjeta, g);
    // Column 2 takes the spare width. It is where the names beside the three codes begin, and they
    // can be long.
    g->setColumnStretch(2, 1);
    lt->addStretch();
}

// Rows 0 to 4: the name, the normal address and the e-mail. The edits take
// their field here and their data source with the other bindings.
void TPestanaDireccionesEnvio::ConstruirDireccion(QWidget *tarjeta, QGridLayout *g) {
    // The null source is deliberate at this stage: the edit knows only its field name until
    // EnlazarDatos calls EnlazarCampos with that same name. A field added here must be added to
    // that list too, or its edit stays without data.
    CampoEnRejilla(g, QStringLiteral("Nombre Dirección:"), 0, 0, nullptr, QStringLiteral("NOMBREDIRECCION"), false, 3);
    // Takes no span, unlike the name above and the contact below, because columns 2 and 3 of this
    // row are filled later by the order field.
    CampoEnRejilla(g, QStringLiteral("Nif Dirección:"), 1, 0, nullptr, QStringLiteral("NIFDIRECCION"), false);
    CampoEnRejilla(g, QStringLiteral("Persona de Contacto:"), 2, 0, nullptr, QStringLiteral("PERSONACONTACTO"), false,
                   3);
    // The group has its own grid, so its rows 0 to 4 are counted apart from the card's. As a whole
    // it takes row 3 of the card, across the four columns.
    auto *normal = new TqvGroupBox(QStringLiteral("  Direccion de envio normal  "), tarjeta);
    auto *gn = new QGridLayout(normal);
    CampoEnRejilla(gn, QStringLiteral("Dirección:"), 0, 0, nullptr, QStringLiteral("DIRECCIONNORMAL"), false, 3);
    CampoEnRejilla(gn, QStringLiteral("Localidad: "), 1, 0, nullptr, QStringLiteral("LOCALIDADNORMAL"), false, 3);
    CampoEnRejilla(gn, QStringLiteral("Codigo Postal:"), 2, 0, nullptr, QStringLiteral("CODIGOPOSTALNORMAL"), false);
    CampoEnRejilla(gn, QStringLiteral("Provincia:"), 2, 2, nullptr, QStringLiteral("PROVINCIANORMAL"), false);
    CampoEnRejilla(gn, QStringLiteral("Pais:"), 3, 0, nullptr, QStringLiteral("PAISNORMAL"), false);
    CampoEnRejilla(gn, QStringLiteral("Telefono:"), 3, 2, nullptr, QStringLiteral("TELEFONONORMAL"), false);
    BotonCambiarDire = new QPushButton(QStringLiteral("Copiar Dirección Envio"), normal);
    BotonCambiarDire->setObjectName(QStringLiteral("BotonCambiarDire"));
    BotonCambiarDire->setToolTip(QStringLiteral("Copiar desde Kelvo SQL Estandar"));
    gn->addWidget(BotonCambiarDire, 4, 1, 1, 2, Qt::AlignLeft);
    gn->setColumnStretch(1, 1);
    gn->setColumnStretch(3, 1);
    g->addWidget(normal, 3, 0, 1, 4);
    // The span stops at 2 to leave column 3 of this row for the button that opens the further
    // shipping data.
    CampoEnRejilla(g, QStringLiteral("Email Dirección:"), 4, 0, nullptr, QStringLiteral("EMAILNORMAL"), false, 2);
    BotonDatosEnvio = new QPushButton(QStringLiteral("Más Datos"), tarjeta);
    BotonDatosEnvio->setObjectName(QStringLiteral("BotonDatosEnvio"));
    BotonDatosEnvio->setToolTip(QStringLiteral("Datos de Envío"));
    g->addWidget(BotonDatosEnvio, 4, 3);
}

// Rows 5 and 6: the vacation period and its address.
void TPestanaDireccionesEnvio::ConstruirVacaciones(QWidget *tarjeta, QGridLayout *g) {
    auto *vacaciones = new QHBoxLayout;
    qvDBCheckBoxVacaciones = new ui::DBCheckBox(QStringLiteral("Vacaciones "), tarjeta);
    qvDBCheckBoxVacaciones->setObjectName(QStringLiteral("qvDBCheckBoxVacaciones"));
    qvDBCheckBoxVacaciones->setToolTip(QStringLiteral("Aplicar periodo de vacaciones"));
    vacaciones->addWidget(qvDBCheckBoxVacaciones);
    // The picker is taken by reference to the member pointer, so the lambda both creates the
    // control and stores it where EnlazarDatos will look for it. The label and the picker go into
    // the row in that order, after the check box.
    auto fecha = [&](TqvDBDateTimePicker *&p, const char *nombre, const char *texto) {
        auto *l = new QLabel(QString::fromUtf8(texto), tarjeta);
        p = new TqvDBDateTimePicker(tarjeta);
        p->setObjectName(QLatin1String(nombre));
        p->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        p->SetEtiqueta1(l);
        vacaciones->addWidget(l);
        vacaciones->addWidget(p);
    };
    fecha(DateTimePickerInicioVacaciones, "DateTimePickerInicioVacaciones", "Inicio: ");
    fecha(DateTimePickerFinVacaciones, "DateTimePickerFinVacaciones", "Fin: ");
    vacaciones->addStretch();
    g->addLayout(vacaciones, 5, 0, 1, 4);
    // A read-only text: the vacation address is shown here and changed in the dialog that the
    // button beside it opens.
    DBTextDireccionVacaciones = new TDBText(tarjeta);
    DBTextDireccionVacaciones->setObjectName(QStringLiteral("DBTextDireccionVacaciones"));
    Etiqueta(g, QStringLiteral("Dir. Vacaciones:"), 6, 0);
    g->addWidget(DBTextDireccionVacaciones, 6, 1, 1, 2);
    BotonCambiarVaca = new QPushButton(QStringLiteral("Dirección"), tarjeta);
    BotonCambiarVaca->setObjectName(QStringLiteral("BotonCambiarVaca"));
    BotonCambiarVaca->setToolTip(QStringLiteral("Datos de Vacaciones"));
    g->addWidget(BotonCambiarVaca, 6, 3);
}

// Rows 7 to 9: distribution form, route and zone, each code with its name.
void TPestanaDireccionesEnvio::ConstruirCodigos(QWidget *tarjeta, QGridLayout *g) {
    // Builds one row: the lookup in column 1 and, from column 2, a text with the name. The text
    // has no member of its own; it is found again by its object name, "DBText" plus the field, so
    // the field names given here and in EnlazarDatos must match exactly.
    auto codigo = [&](TqvDBEditLookup *&l, const char *nombre, const char *etiqueta, int fila, const QStringList &sql,
                      const char *ventana, const char *nombreCampo, TConjuntoOpciones o) {
        // The search shows two columns, CODIGO and NOMBRE, but each query also selects the row's
        // id. That third column must stay in the SQL, because CodigoConfirmado reads it to store
        // the link.
        l = CrearBusqueda(tarjeta, QLatin1String(nombre), sql,
                          {QStringLiteral("CODIGO@6@Código"), QStringLiteral("NOMBRE@35@Nombre")},
                          QString::fromUtf8(ventana), o);
        l->setMaximumWidth(100);
        l->SetEtiqueta1(Etiqueta(g, QString::fromUtf8(etiqueta), fila, 0, l));
        g->addWidget(l, fila, 1);
        auto *t = new TDBText(tarjeta);
        t->setObjectName(QStringLiteral("DBText") + QLatin1String(nombreCampo));
        g->addWidget(t, fila, 2, 1, 2);
    };
    codigo(qvDBEditLookupEnvioDistribucion, "qvDBEditLookupEnvioDistribucion", "Distribución:", 7,
           {QStringLiteral("SELECT FD.CODIGO,"), QStringLiteral("FD.NOMBRE, FD.IDCONTRATOSFORMADISTRIBUCION"),
            QStringLiteral("FROM CONTRATOSFORMADISTRIBUCION FD"), QStringLiteral("ORDER BY FD.CODIGO")},
           "Seleccinar Tipo Distribución", "NOMBREFORMADISTRIBUCION", {Filtrar_por_Empresa});
    codigo(qvDBEditLookupEnvioRuta, "qvDBEditLookupEnvioRuta", "Ruta:", 8,
           {QStringLiteral("SELECT R.CODIGO,"), QStringLiteral("R.NOMBRE, R.IDRUTAS"), QStringLiteral("FROM RUTAS R"),
            QStringLiteral("ORDER BY R.CODIGO")},
           "Seleccinar Ruta", "NOMBRERUTA", {});
    codigo(qvDBEditLookupEnvioZona, "qvDBEditLookupEnvioZona", "Zona:", 9,
           {QStringLiteral("SELECT Z.CODIGO,"), QStringLiteral("Z.NOMBRE, Z.IDZONAS"), QStringLiteral("FROM ZONAS Z"),
            QStringLiteral("ORDER BY Z.CODIGO")},
           "Seleccinar Zona", "NOMBREZONA", {});
    // Goes with Filtrar_por_Empresa, the option given to the distribution search alone. Routes and
    // zones are created without options, so they need no company here.
    qvDBEditLookupEnvioDistribucion->ValorGrupoEmpresas = EmpresaActiva;
}

// The order, on the NIF's line; the two remarks, each under its caption, under
// the list of addresses, where the card leaves them room: the card is read
// whole at the start size. Made last, they keep their place in the tab order.
void TPestanaDireccionesEnvio::ConstruirObservaciones(QWidget *, QGridLayout *g) {
    // Fills the place left free on row 1, with the caption in column 2 and the edit in column 3,
    // held to 60 pixels because it is a short number.
    CampoEnRejilla(g, QStringLiteral("Orden:"), 1, 2, nullptr, QStringLiteral("ORDEN"), false)->setMaximumWidth(60);
    // The memos must be children of the left pane, not of the card, so the parent is taken from
    // the list's layout and the card's own parameter is left unnamed.
    QWidget *izquierda = CapaLista->parentWidget();
    auto memo = [&](ui::DBMemo *&m, const char *nombre, const char *etiqueta) {
        m = new ui::DBMemo(izquierda);
        m->setObjectName(QLatin1String(nombre));
        m->setMaximumHeight(60);
        // The F3 promised here is served by eventFilter, which ConectarEventos installs on both
        // memos.
        m->setToolTip(QStringLiteral("F3 para ampliar"));
        auto *l = new QLabel(QString::fromUtf8(etiqueta), izquierda);
        l->setBuddy(m);
        CapaLista->addWidget(l);
        CapaLista->addWidget(m);
    };
    memo(MemoTextoDirObsNormales, "MemoTextoDirObsNormales", "Observaciones Internas:");
    memo(MemoTextoDirObsEtiqueta, "MemoTextoDirObsEtiqueta", "Observaciones Etiqueta:");
}

// The hidden search of the customer's address to copy.
void TPestanaDireccionesEnvio::ConstruirBuscarDireccion() {
    // It is never bound to a field: it exists to be opened by BotonCambiarDireClick, and the
    // address chosen comes back through OnConfirmarCambios.
    qvDBEditLookupEnvioDireccionNormal =
        CrearBusqueda(this, QStringLiteral("qvDBEditLookupEnvioDireccionNormal"),
                      busquedas::SqlDireccionesEnvioCliente(), busquedas::ColumnasDireccionesEnvioCliente(),
                      QStringLiteral("Seleccionar la dirección de envio a copiar"), {}, true);
    qvDBEditLookupEnvioDireccionNormal->hide();
}

// The right-click menu, its shortcuts working anywhere on the tab.
void TPestanaDireccionesEnvio::ConstruirMenu() {
    MenuDireccionesEnvios = new QMenu(QStringLiteral("Menu Direcciones"), this);
    MenuDireccionesEnvios->setObjectName(QStringLiteral("MenuDireccionesEnvios"));
    MenuDireccionesEnvios->addSection(QStringLiteral("Menu Direcciones"));
    // Takes the action by reference to its member, so ConectarMenu can connect it later. The key
    // is given twice, once to the action, where the menu shows it, and once to the tab, where it
    // works.
    auto accion = [&](QAction *&a, const char *texto, const QKeySequence &atajo) {
        a = MenuDireccionesEnvios->addAction(QString::fromUtf8(texto));
        a->setShortcut(atajo);
        // Limits the action's own shortcut to the menu widget. With a wider context the action and
        // the key registered on the tab could both claim the same keystroke.
        a->setShortcutContext(Qt::WidgetShortcut);
        // On the tab its keys act on the addresses, before the window's same keys and a field's own use of them.
        ui::addWindowKey(this, atajo, [a] { a->trigger(); });
    };
    // Up is Ctrl+F7 and down is plain F7, the same pair that the grid's key handler applies. Keep
    // the two places in step.
    accion(SubirDireccin1, "Subir Dirección", QKeySequence(Qt::CTRL | Qt::Key_F7));
    accion(BajarDireccin1, "Bajar Dirección", QKeySequence(Qt::Key_F7));
    accion(AnadirRegistro2, "Añadir Dirección", QKeySequence(Qt::CTRL | Qt::Key_A));
    accion(ModificarRegistro2, "Modificar Dirección", QKeySequence(Qt::CTRL | Qt::Key_M));
    accion(EliminarRegistro2, "Eliminar Dirección", QKeySequence(Qt::CTRL | Qt::Key_E));
    // Made outside the helper because it has no shortcut, and so registers no key on the tab.
    ImprimirDireccion = MenuDireccionesEnvios->addAction(QStringLiteral("Imprimir"));
    ImprimirDireccion->setObjectName(QStringLiteral("ImprimirDireccion"));
}

// ---------------------------------------------------------------- bindings

// Every control of the tab on the shipping addresses, in the order of the layout.
void TPestanaDireccionesEnvio::EnlazarDatos() {
    // Without the data module the tab is still built, with its controls unbound, instead of
    // failing in the constructor.
    if (!DatosComunes) return;
    db::DataSource *e = &D().dsEnvios;
    EnlazarCampos(this, e,
                  {"NOMBREDIRECCION", "NIFDIRECCION", "PERSONACONTACTO", "DIRECCIONNORMAL", "LOCALIDADNORMAL",
                   "CODIGOPOSTALNORMAL", "PROVINCIANORMAL", "PAISNORMAL", "TELEFONONORMAL", "EMAILNORMAL"});
    qvDBCheckBoxVacaciones->setDataSource(e);
    qvDBCheckBoxVacaciones->setDataField(QStringLiteral("APLICARVACACIONESSN"));
    DateTimePickerInicioVacaciones->setDataSource(e);
    DateTimePickerInicioVacaciones->setDataField(QStringLiteral("FECHAINICIOVACACIONES"));
    DateTimePickerFinVacaciones->setDataSource(e);
    DateTimePickerFinVacaciones->setDataField(QStringLiteral("FECHAFINVACACIONES"));
    DBTextDireccionVacaciones->setDataSource(e);
    DBTextDireccionVacaciones->setDataField(QStringLiteral("DIRECCIONVACACIONES"));
    // Binds a lookup to its code and the text beside it to the matching name. Both belong to the
    // address record, so the name follows the record without running the search again.
    auto codigo = [&](TqvDBEditLookup *l, const char *c, const char *nombreCampo) {
        l->SetDataSource(e);
        l->SetDataField(QLatin1String(c));
        // The result is used without a test, so the name must be one that ConstruirCodigos built,
        // such as NOMBRERUTA, which gives "DBTextNOMBRERUTA".
        auto *t = findChild<TDBText *>(QStringLiteral("DBText") + QLatin1String(nombreCampo));
        t->setDataSource(e);
        t->setDataField(QLatin1String(nombreCampo));
    };
    codigo(qvDBEditLookupEnvioDistribucion, "CODIGOFORMADISTRIBUCION", "NOMBREFORMADISTRIBUCION");
    codigo(qvDBEditLookupEnvioRuta, "CODIGORUTA", "NOMBRERUTA");
    codigo(qvDBEditLookupEnvioZona, "CODIGOZONA", "NOMBREZONA");
    // Bound apart from the first list to keep to the order of the layout, where this edit is made
    // after the codes.
    EnlazarCampos(this, e, {"ORDEN"});
    MemoTextoDirObsNormales->setDataSource(e);
    MemoTextoDirObsNormales->setDataField(QStringLiteral("OBSERVACIONES"));
    MemoTextoDirObsEtiqueta->setDataSource(e);
    MemoTextoDirObsEtiqueta->setDataField(QStringLiteral("OBSERVACIONESETIQUETA"));
    // The grid and the navigator share the card's source, so a row picked in the list or a step of
    // the navigator changes the record the card shows.
    qvDBGridEnvioFicha->setDataSource(e);
    wwDBNavigatorEnvio->setDataSource(e);
}

// ---------------------------------------------------------------- handlers' connections

// The menu's actions, and the menu on the tab and on the grid.
void TPestanaDireccionesEnvio::ConectarMenu() {
    auto accion = [&](QAction *a, void (TPestanaDireccionesEnvio::*f)()) {
        // The method pointer is captured by value because the connection outlives this call; a
        // reference to the parameter would dangle by the time the action fires.
        connect(a, &QAction::triggered, this, [this, f] { ui::guard([&] { (this->*f)(); }); });
    };
    accion(SubirDireccin1, &TPestanaDireccionesEnvio::SubirDireccion);
    accion(BajarDireccin1, &TPestanaDireccionesEnvio::BajarDireccion);
    accion(AnadirRegistro2, &TPestanaDireccionesEnvio::AnadirRegistro2Click);
    accion(ModificarRegistro2, &TPestanaDireccionesEnvio::ModificarRegistro2Click);
    accion(EliminarRegistro2, &TPestanaDireccionesEnvio::EliminarRegistro2Click);
    connect(ImprimirDireccion, &QAction::triggered, this,
            [this] { ui::guard([&] { v_.ImprimirFormularioContrato(); }); });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { MenuDireccionesEnvios->popup(mapToGlobal(p)); });
    qvDBGridEnvioFicha->setContextMenuPolicy(Qt::CustomContextMenu);
    // The grid needs its own connection because a scroll area reports the click in its viewport's
    // coordinates. Mapping from the tab, as above, would open the menu away from the pointer.
    connect(qvDBGridEnvioFicha, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &p) { MenuDireccionesEnvios->popup(qvDBGridEnvioFicha->viewport()->mapToGlobal(p)); });
}

// The codes' search and leaving, the remarks' F3, the navigator's delete, the
// grid's F7 and focus, and the buttons.
void TPestanaDireccionesEnvio::ConectarEventos() {
    for (TqvDBEditLookup *l : {qvDBEditLookupEnvioDistribucion, qvDBEditLookupEnvioRuta, qvDBEditLookupEnvioZona}) {
        // The lookup is captured by value, since the loop variable is gone when the double click
        // comes.
        l->OnDblClick = [l](QObject *) { l->AbrirScan(0); };
        l->OnEnter = [this](QObject *s) { v_.CambioControl(s); };
    }
    MemoTextoDirObsNormales->installEventFilter(this);
    MemoTextoDirObsEtiqueta->installEventFilter(this);
    // Marks the delete as done before asking, so the navigator does not remove the record itself
    // and the user's answer decides. Its other buttons pass through untouched.
    wwDBNavigatorEnvio->beforeAction = [this](ui::DBNavigator::Button b, bool &hecho) {
        if (b == ui::DBNavigator::Delete) {
            hecho = true;
            ui::guard([&] { EliminarRegistro2Click(); });
        }
    };
    qvDBGridEnvioFicha->onKeyDown = [this](ui::DBGrid &, int &tecla, Qt::KeyboardModifiers m) {
        // F7 is taken only while the contract's header is being edited or inserted. Otherwise the
        // key is left as it came, for whoever handles it next.
        if (tecla != Qt::Key_F7 || !EnEdicionOInsercion(D().tContratosCabecera)) return;
        // Zeroing the key marks it as used, so that one press does not go on to a second action.
        tecla = 0;
        ui::guard([&] {
            if (m & Qt::ControlModifier)
                SubirDireccion();
            else
                BajarDireccion();
        });
    };
    qvDBGridEnvioFicha->installEventFilter(this);
    qvDBEditLookupEnvioDireccionNormal->OnConfirmarCambios = [this](QObject *) {
        qvDBEditLookupEnvioDireccionNormalConfirmarCambios();
    };
    qvDBEditLookupEnvioDistribucion->OnConfirmarCambios = [this](QObject *) {
        // The first id is the column of the search's query and the second the field of the
        // address. For a route they are IDRUTAS and IDRUTA, one letter apart, so their order must
        // not be swapped.
        CodigoConfirmado(qvDBEditLookupEnvioDistribucion, "IDCONTRATOSFORMADISTRIBUCION", "IDFORMADISTRIBUCION",
                         "NOMBREFORMADISTRIBUCION", "CODIGOFORMADISTRIBUCION");
    };
    // Confirming covers a code that was chosen; leaving covers one that was erased, which has no
    // row to confirm. Both are needed to keep id, name and code together.
    qvDBEditLookupEnvioDistribucion->OnExit = [this](QObject *) {
        CodigoSalir(qvDBEditLookupEnvioDistribucion, "IDFORMADISTRIBUCION", "NOMBREFORMADISTRIBUCION",
                    "CODIGOFORMADISTRIBUCION");
    };
    qvDBEditLookupEnvioRuta->OnConfirmarCambios = [this](QObject *) {
        CodigoConfirmado(qvDBEditLookupEnvioRuta, "IDRUTAS", "IDRUTA", "NOMBRERUTA", "CODIGORUTA");
    };
    qvDBEditLookupEnvioRuta->OnExit = [this](QObject *) {
        CodigoSalir(qvDBEditLookupEnvioRuta, "IDRUTA", "NOMBRERUTA", "CODIGORUTA");
    };
    qvDBEditLookupEnvioZona->OnConfirmarCambios = [this](QObject *) {
        CodigoConfirmado(qvDBEditLookupEnvioZona, "IDZONAS", "IDZONA", "NOMBREZONA", "CODIGOZONA");
    };
    qvDBEditLookupEnvioZona->OnExit = [this](QObject *) {
        CodigoSalir(qvDBEditLookupEnvioZona, "IDZONA", "NOMBREZONA", "CODIGOZONA");
    };
    connect(BotonCambiarDire, &QPushButton::clicked, this, [this] { ui::guard([&] { BotonCambiarDireClick(); }); });
    connect(BotonCambiarVaca, &QPushButton::clicked, this, [this] { ui::guard([&] { BotonCambiarVacaClick(); }); });
    connect(BotonDatosEnvio, &QPushButton::clicked, this, [this] { ui::guard([&] { BotonDatosEnvioClick(); }); });
}

// Runs while the child controls still exist, since QWidget's destructor deletes them after this
// body. It releases the grid and the navigator from a data source that belongs to the data module
// and not to the tab.
TPestanaDireccionesEnvio::~TPestanaDireccionesEnvio() {
    qvDBGridEnvioFicha->setDataSource(nullptr);
    wwDBNavigatorEnvio->setDataSource(nullptr);
}

bool TPestanaDireccionesEnvio::eventFilter(QObject *o, QEvent *e) {
    // Tells the window which control has the focus and lets the event go on to the base class, so
    // the grid still receives its focus as usual.
    if (o == qvDBGridEnvioFicha && e->type() == QEvent::FocusIn) {
        ui::guard([&] { v_.CambioControl(o); });
    } else if ((o == MemoTextoDirObsNormales || o == MemoTextoDirObsEtiqueta) && e->type() == QEvent::KeyPress &&
               static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        const bool normales = o == MemoTextoDirObsNormales;
        ui::guard([&] {
            // Writes the typed text to the field before the larger editor opens on that same
            // field; otherwise text not yet stored would be missing there. The cast holds because
            // the condition above admits only the two memos.
            static_cast<ui::DBMemo *>(o)->commit();
            EditarMemoCampo(
                &v_, normales ? QStringLiteral("Observaciones Internas") : QStringLiteral("Observaciones Etiqueta"),
                &D().dsEnvios, normales ? QStringLiteral("OBSERVACIONES") : QStringLiteral("OBSERVACIONESETIQUETA"));
        });
        // F3 is consumed here, so neither the memo nor the window acts on it as well.
        return true;
    }
    return QWidget::eventFilter(o, e);
}

// Opens the table if it was closed, since a record can be inserted only into an open dataset. The
// new record is left in insert state for the user to fill in on the card.
void TPestanaDireccionesEnvio::AnadirRegistro2Click() {
    db::DataSet &e = D().tEnvios;
    if (!e.active()) e.open();
    e.insert();
}

void TPestanaDireccionesEnvio::ModificarRegistro2Click() {
    db::DataSet &e = D().tEnvios;
    // With a closed or empty table there is no record to change, so the action does nothing, where
    // an edit call could fail or start a new record.
    if (e.active() && !e.isEmpty()) e.edit();
}

// Deletes the current address after a question. It returns quietly when there is no record or the
// user declines, and it handles a failed delete itself, so callers get no exception from the
// removal.
void TPestanaDireccionesEnvio::EliminarRegistro2Click() {
    db::DataSet &e = D().tEnvios;
    if (!e.active() || e.isEmpty()) return;
    if (!MostrarDialogo(QStringLiteral("  Aviso"),
                        QString(18, QLatin1Char(' ')) +
                            PreguntaNombrada(QStringLiteral("¿Desea Eliminar la Dirección%1?"),
                                             DescribirRegistro(e, {"NOMBREDIRECCION", "DIRECCIONNORMAL"})),
                        2, 2))
        return;
    // Only the removal is inside the try, so the advice about linked documents is not shown for an
    // error raised while asking.
    try {
        e.remove();
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (...) {
        // The text of the original error is added after the general advice, because linked
        // documents are only the probable cause. The current exception can be read only inside
        // this catch block.
        MostrarErrorAviso(QStringLiteral("No se puede borrar el registro"),
                          QStringLiteral("Error al borrar la Dirección, probablemente tenga documentos enlazados borre "
                                         "primero estos. Error:") +
                              qv::TextoError(std::current_exception()));
    }
}

// Both directions pass through here so that the test is made once: the order changes only while
// the contract is being modified. The data module does the move, and the grid's F7 also arrives
// here after its own test.
void TPestanaDireccionesEnvio::MoverDireccion(bool Subir) {
    if (D().ContratoEnModificacion()) D().MoverDireccionEnvio(Subir);
}

void TPestanaDireccionesEnvio::SubirDireccion() { MoverDireccion(true); }
void TPestanaDireccionesEnvio::BajarDireccion() { MoverDireccion(false); }

void TPestanaDireccionesEnvio::BotonCambiarDireClick() {
    db::DataSet &e = D().tEnvios;
    // The copy would write into the address, so the search is not even opened unless the address
    // is in edit or insert state.
    if (!EnEdicionOInsercion(e)) return;
    // The customer must be set before the search opens, since its query is limited by this
    // parameter. It is taken from the address record on each click, so a change of contract cannot
    // leave an old customer in it.
    if (db::Param *p = qvDBEditLookupEnvioDireccionNormal->ParamByName(QStringLiteral("PARCLIENTE")))
        p->setValue(e.fieldByName(QStringLiteral("IDCLIENTE")).value());
    qvDBEditLookupEnvioDireccionNormal->AbrirScan(0);
}

void TPestanaDireccionesEnvio::qvDBEditLookupEnvioDireccionNormalConfirmarCambios() {
    // NORMAL is the ending shared by the fields of the usual address, such as DIRECCIONNORMAL and
    // LOCALIDADNORMAL, and tells them apart from the vacation ones.
    CopiarDireccionCliente(qvDBEditLookupEnvioDireccionNormal, D().tEnvios, QStringLiteral("NORMAL"));
}

void TPestanaDireccionesEnvio::BotonCambiarVacaClick() {
    // The dialog is a local object without a parent, so it is destroyed when this handler returns
    // and each click starts with a new one.
    TFormMostrarEnviosVacaciones dialogo(nullptr);
    EjecutarDialogoContratos(dialogo);
}

void TPestanaDireccionesEnvio::BotonDatosEnvioClick() {
    TFormMostrarEnviosDatos dialogo(nullptr);
    EjecutarDialogoContratos(dialogo);
}

// Copies the chosen row's id, name and code into the address. Choosing zone 5 "Norte", for
// example, puts the row's IDZONAS in IDZONA, "Norte" in NOMBREZONA and 5 in CODIGOZONA. The three
// are written together so that the name shown always belongs to the stored id.
void TPestanaDireccionesEnvio::CodigoConfirmado(TqvDBEditLookup *Busqueda, const char *IdFila, const char *Id,
                                                const char *Nombre, const char *Codigo) {
    db::DataSet &e = D().tEnvios;
    const QVariant id = ValorBusqueda(Busqueda, QLatin1String(IdFila));
    // A null id means that the search has no row to copy, and outside edit or insert state the
    // fields cannot be written. In both cases the address keeps what it had.
    if (id.isNull() || !EnEdicionOInsercion(e)) return;
    e.fieldByName(QLatin1String(Id)).setValue(id);
    e.fieldByName(QLatin1String(Nombre)).setValue(ValorBusqueda(Busqueda, QStringLiteral("NOMBRE")));
    e.fieldByName(QLatin1String(Codigo)).setValue(ValorBusqueda(Busqueda, QStringLiteral("CODIGO")));
}

// Runs when the focus leaves a code. If the code was erased, the link goes with it; a code with
// text is left alone, as CodigoConfirmado deals with it.
void TPestanaDireccionesEnvio::CodigoSalir(TqvDBEditLookup *Busqueda, const char *Id, const char *Nombre,
                                           const char *Codigo) {
    db::DataSet &e = D().tEnvios;
    if (!Busqueda->text().isEmpty() || !EnEdicionOInsercion(e)) return;
    // The id becomes null, which means no link, while the name and the code become empty strings.
    // Leaving the id in place would keep the address tied to a route or zone that the card no
    // longer shows.
    e.fieldByName(QLatin1String(Id)).clear();
    e.fieldByName(QLatin1String(Nombre)).setValue(QString());
    e.fieldByName(QLatin1String(Codigo)).setValue(QString());
}
