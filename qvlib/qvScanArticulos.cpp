/*
 * Runs a modal article search window that offers several ways to narrow one designed SELECT: typed
 * text, the tree of activities or groups, and the family, warehouse and tariff choices.
 * Inicializar must come before the window is shown, because it splits the SELECT and stores the
 * parameters and columns that FormShow needs for the first list. After that, each choice sets a
 * mode number and its search value, then calls MostrarDatos, which rebuilds the count and list
 * queries from the same conditions and binds their values. The chosen order, row height and
 * splitter sizes come from an ini file and go back to it on closing, while column choices can also
 * be stored as user preferences in the database.
 */
#include "qvlib/qvScanArticulos.h"

#include "qvlib/PrevColsScan.h"
#include "qvlib/qvScanComun.h"

#include "plataforma/fb/fb.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvServicios.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabBar>
#include <QTextBrowser>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kSeccion = QStringLiteral("qvScanArticulos");
const QString kDatosEmpresa = QStringLiteral("DatosEmpresa");
// Holds only what follows "ORDER BY ", which ConstruirConsulta puts in front. The alias A is
// fixed, so the designed SELECT has to call the articles table A.
const QString kOrdenDefecto = QStringLiteral("A.CODIGO ASC;");

// Names of the parameters this window adds to the designed SELECT. They are bound in the same
// query as the designer's own parameters, so they must not coincide with any of those.
const QString kP1 = QStringLiteral("QVARTPATRON1");
const QString kP2 = QStringLiteral("QVARTPATRON2");
const QString kP3 = QStringLiteral("QVARTPATRON3");
// Shared by the tree and the family searches, which are separate modes and so never appear in one
// query together.
const QString kNodo = QStringLiteral("QVARTNODO");
const QString kEmpresa = QStringLiteral("QVARTEMPRESA");

// The choices of "Otras Búsquedas por Scan" and the column each one searches
// (the first three search by the modes; an empty alias means the articles' own).
struct OtraBusqueda {
    // Shown to the user and also placed after "Scan por" in the caption. It holds UTF-8 text and
    // must be read with fromUtf8, or the accented letters would be lost.
    const char *titulo;
    // Must match an alias that the designed SELECT gives to the joined table, since the condition
    // is built as alias and column.
    const char *alias;
    const char *columna;
};
// The position here is the position in the combo, and ElegirOtraBusqueda tests positions 0, 1 and
// 2 by number. New entries therefore belong after the third one.
const OtraBusqueda kOtras[] = {
    {"Todo", "", ""},
    {"Código", "", ""},
    {"Nombre", "", ""},
    {"Nombre Largo", "", "NOMBRELARGO"},
    {"EAN", "", "CODIGOEAN"},
    {"Observaciones", "", "OBSERVACIONES"},
    {"Ref. Proveedor", "", "REFERENCIAPROVEEDOR"},
    {"Part Number", "", "PARTNUMBER"},
    {"Cód. Familia", "FA", "CODIGO"},
    {"Familia", "FA", "NOMBRE"},
    {"Cód. Marca", "MARCA", "CODIGO"},
    {"Marca", "MARCA", "NOMBRE"},
    {"Cód. Gama", "GAMA", "CODIGO"},
    {"Gama", "GAMA", "NOMBRE"},
    {"Cód. Fabricante", "FABRIC", "CODIGO"},
    {"Fabricante", "FABRIC", "NOMBRE"},
    {"Cód. Prov. Habitual", "PVH", "CODIGO"},
    {"Prov. Habitual", "PVH", "NOMBRE"},
};

// The chooser's catalogue: title, field, width and source column.
struct ColumnaCatalogo {
    // The title is also the key by which ticked columns are matched against the catalogue, so two
    // entries must not share one.
    const char *titulo, *campo;
    int ancho;
    // Used only when preferences are saved, as the source expression stored beside the column's
    // format.
    const char *origen;
};
// The order of these entries is the order in which chosen columns appear in the list, whatever
// order they were ticked in.
const ColumnaCatalogo kCatalogo[] = {
    {"Código", "CODIGOARTICULO", 18, "CA.CODIGOARTICULO"},
    {"Nombre", "NOMBREARTICULO", 40, "CA.NOMBREARTICULO"},
    {"EAN", "CODIGOEAN", 18, "A.CODIGOEAN"},
    {"Ref. Proveedor", "REFERENCIAPROVEEDOR", 15, "A.REFERENCIAPROVEEDOR"},
    {"P.M.C.", "PRECIOMEDIOCOSTE", 10, "A.PRECIOMEDIOCOSTE"},
    {"P.U.C.", "PRECIOULTIMACOMPRA", 10, "A.PRECIOULTIMACOMPRA"},
    {"P.V.P.", "IMPORTEVENTA", 10, "ITA.IMPORTEVENTA"},
    {"P.V.P. (Iva)", "IMPORTEVENTACONIVA", 10, "ITA.IMPORTEVENTACONIVA"},
    {"% Dto.", "PORCENTAJEDESCUENTO", 8, "ITA.PORCENTAJEDESCUENTO"},
    {"Stock1", "STOCKACTUAL1", 10, "AA.STOCKACTUAL1"},
    {"Pte. Recibir1", "PENDIENTERECIBIR1", 10, "AA.PENDIENTERECIBIR1"},
    {"Pte. Servir1", "PENDIENTESERVIR1", 10, "AA.PENDIENTESERVIR1"},
    {"Stk. Reservado 1", "STOCKASIGNADO1", 9, "AA.STOCKASIGNADO1"},
    {"Estantería", "ESTANTERIA", 15, "AA.ESTANTERIA"},
    {"Stock2", "STOCKACTUAL2", 10, "AA.STOCKACTUAL2"},
    {"Pte. Recibir2", "PENDIENTERECIBIR2", 10, "AA.PENDIENTERECIBIR2"},
    {"Pte. Servir2", "PENDIENTESERVIR2", 10, "AA.PENDIENTESERVIR2"},
    {"Stk. Reservado 2", "STOCKASIGNADO2", 9, "AA.STOCKASIGNADO2"},
    {"Cód. Familia", "FAMILIA_CODIGO", 4, "A.FAMILIA_CODIGO"},
    {"Familia", "FAMILIA_NOMBRE", 25, "A.FAMILIA_NOMBRE"},
    {"Cód. Gama", "CODIGOGAMA", 4, "GAMA.CODIGO"},
    {"Gama", "NOMBREGAMA", 25, "GAMA.NOMBRE"},
    {"Cód. Marca", "CODIGOMARCA", 4, "MARCA.CODIGO"},
    {"Marca", "NOMBREMARCA", 25, "MARCA.NOMBRE"},
    {"Cód. Fabricante", "CODIGOFABRICANTE", 4, "FABRIC.CODIGO"},
    {"Fabricante", "NOMBREFABRICANTE", 25, "FABRIC.NOMBRE"},
    {"Cód. Prov. Hab.", "PROVEEDORHABITUAL_CODIGO", 8, "A.PROVEEDORHABITUAL_CODIGO"},
    {"Prov. Habitual", "PROVEEDORHABITUAL_NOMBRE", 25, "A.PROVEEDORHABITUAL_NOMBRE"},
};

// The part of a "code - name" caption after its first "-", less its first character.
QString trasGuion(const QString &t) {
    // With "01 - BEBIDAS" the hyphen is at 3, so the text from position 5 is returned: "BEBIDAS".
    // The two characters skipped are the hyphen and the blank that CargarArbol writes after it. A
    // text without a hyphen comes back whole.
    const int g = t.indexOf(QLatin1Char('-'));
    return g >= 0 ? t.mid(g + 2) : t;
}

}  // namespace

// The one path used for reading in FormShow and GuardarPreferencias and for writing in done, so
// what is saved on closing is what the next window reads.
QString TqvScanArticulo::FicheroIni() { return sys::installFile(QStringLiteral("KL_BUSQUEDAS_SCAN.ini")); }

// The order of the three building calls matters: the data source is attached to a grid that must
// already exist, and the handlers are connected to controls made by the layout.
TqvScanArticulo::TqvScanArticulo(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("qvScanArticulo"));
    setWindowTitle(QStringLiteral("Scan por Nombre"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint);
    resize(1152, 702);
    ConstruirDisposicion();
    EnlazarDatos();
    ConectarEventos();
    // Installed on the application rather than on this dialog, so keys aimed at the child controls
    // pass through eventFilter before the controls see them. The destructor has to remove it
    // again.
    qApp->installEventFilter(this);
}

// ---------------------------------------------------------------- layout

// Each part is made in the order of the focus: the tree and its choices, the
// title area, the list and the bottom bar.
void TqvScanArticulo::ConstruirDisposicion() {
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(0, 0, 0, 0);
    // Keeps the layout from imposing its own minimum size on the window, which can then be made
    // smaller than its contents ask for.
    raiz->setSizeConstraint(QLayout::SetNoConstraint);
    JvNetscapeSplitterHorizontal = new QSplitter(Qt::Horizontal, this);
    raiz->addWidget(JvNetscapeSplitterHorizontal, 1);
    // The left pane goes in first because a splitter places its widgets in the order they are
    // added, and the sizes below are given in that same order.
    ConstruirPanelIzquierdo();
    ConstruirListado();
    // 301 and 851 add up to the 1152 of the designed width. FormShow replaces them with the
    // remembered width.
    JvNetscapeSplitterHorizontal->setSizes({301, 851});
    raiz->addWidget(ConstruirBarra());
}

// The white left pane: the activities' tree above, warehouse and tariff below.
void TqvScanArticulo::ConstruirPanelIzquierdo() {
    // Made without a parent, since adding it to the splitter at the end of this method gives it
    // one.
    PanelFondoIzquieda = new QWidget;
    // Without this a plain child widget does not paint its own background, and the white set in
    // the palette would not show.
    PanelFondoIzquieda->setAutoFillBackground(true);
    QPalette p = PanelFondoIzquieda->palette();
    p.setColor(QPalette::Window, Qt::white);
    PanelFondoIzquieda->setPalette(p);
    auto *izq = new QVBoxLayout(PanelFondoIzquieda);
    izq->setContentsMargins(2, 2, 2, 2);
    JvNetscapeSplitterVertical = new QSplitter(Qt::Vertical, PanelFondoIzquieda);
    izq->addWidget(JvNetscapeSplitterVertical);
    ConstruirArbol();
    ConstruirAlmacenTarifa();
    JvNetscapeSplitterHorizontal->addWidget(PanelFondoIzquieda);
}

// The activity / group tabs with fold and unfold, over the tree of families.
void TqvScanArticulo::ConstruirArbol() {
    PanelFondoActFamilia = new QWidget;
    auto *l = new QVBoxLayout(PanelFondoActFamilia);
    l->setContentsMargins(0, 0, 0, 0);
    auto *fila = new QHBoxLayout;
    TabControlaActGrp = new QTabBar(PanelFondoActFamilia);
    // Tab 0 is the activities and tab 1 the groups. CargarArbol and ConstruirConsulta both decide
    // by this index, so the order of the tabs must not change alone.
    TabControlaActGrp->addTab(QStringLiteral("      Actividad      "));
    TabControlaActGrp->addTab(QStringLiteral("        Grupo         "));
    ImagePlegar = new QToolButton(PanelFondoActFamilia);
    ImagePlegar->setText(QStringLiteral("−"));
    ImageDesplegar = new QToolButton(PanelFondoActFamilia);
    ImageDesplegar->setText(QStringLiteral("+"));
    fila->addWidget(ImagePlegar);
    fila->addWidget(ImageDesplegar);
    fila->addWidget(TabControlaActGrp, 1);
    l->addLayout(fila);
    HTMLTreeListBalance = new QTreeWidget(PanelFondoActFamilia);
    HTMLTreeListBalance->setHeaderHidden(true);
    HTMLTreeListBalance->setColumnCount(1);
    HTMLTreeListBalance->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette p = HTMLTreeListBalance->palette();
    // The selected node takes the same colour constant as the other search code uses for its row.
    p.setColor(QPalette::Highlight, qvscan::kColorFila);
    HTMLTreeListBalance->setPalette(p);
    l->addWidget(HTMLTreeListBalance, 1);
    JvNetscapeSplitterVertical->addWidget(PanelFondoActFamilia);
}

// Warehouse and tariff sit in panels of their own so that CargarArbol can hide both when the query
// has no stock. The stretch at the end keeps them at the top of the lower pane.
void TqvScanArticulo::ConstruirAlmacenTarifa() {
    auto *abajo = new QWidget;
    auto *l = new QVBoxLayout(abajo);
    l->setContentsMargins(0, 0, 0, 0);
    PanelFondoAlmacen = new QWidget(abajo);
    auto *la = new QVBoxLayout(PanelFondoAlmacen);
    la->addWidget(new QLabel(QStringLiteral("               Almacenes"), PanelFondoAlmacen));
    ComboBoxAlmacenes = new QComboBox(PanelFondoAlmacen);
    la->addWidget(ComboBoxAlmacenes);
    PanelFondoTarifa = new QWidget(abajo);
    auto *lt = new QVBoxLayout(PanelFondoTarifa);
    lt->addWidget(new QLabel(QStringLiteral("               Tarifas"), PanelFondoTarifa));
    ComboBoxTarifas = new QComboBox(PanelFondoTarifa);
    lt->addWidget(ComboBoxTarifas);
    CheckBoxTarifaCliente = new QCheckBox(QStringLiteral("Ver Tarifa Cliente"), PanelFondoTarifa);
    lt->addWidget(CheckBoxTarifaCliente);
    l->addWidget(PanelFondoAlmacen);
    l->addWidget(PanelFondoTarifa);
    l->addStretch(1);
    JvNetscapeSplitterVertical->addWidget(abajo);
}

// The right pane: the title area over the list.
void TqvScanArticulo::ConstruirListado() {
    auto *derecha = new QWidget;
    auto *der = new QVBoxLayout(derecha);
    der->setContentsMargins(0, 0, 0, 0);
    der->addWidget(ConstruirTitulo(derecha));
    // Creates qvDBGridScan, so it has to run before the next line adds the grid to the layout.
    ConstruirRejilla(derecha);
    der->addWidget(qvDBGridScan, 1);
    JvNetscapeSplitterHorizontal->addWidget(derecha);
}

// The title area is laid by hand, each control at its designed place.
QWidget *TqvScanArticulo::ConstruirTitulo(QWidget *derecha) {
    auto *titulo = new QWidget(derecha);
    // The children are placed by coordinates and no layout measures them, so the height has to be
    // fixed here to hold the lowest of them, which ends at 94.
    titulo->setFixedHeight(129);
    auto *t = new QLabel(QStringLiteral("Búsqueda de Artículos"), titulo);
    QFont f = t->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 3);
    t->setFont(f);
    t->move(8, 4);
    wwIncrementalSearchScan = new QLineEdit(titulo);
    wwIncrementalSearchScan->setGeometry(8, 34, 300, 26);
    wwIncrementalSearchScan->setToolTip(QStringLiteral("Anote texto a Buscar y F2-F4-F5 o INTRO"));
    wwIncrementalSearchScan->setPlaceholderText(QStringLiteral("Texto a Buscar   (F2, F4, F5)"));
    ComboBoxFamilia = new QComboBox(titulo);
    ComboBoxFamilia->setGeometry(8, 70, 300, 24);
    // Visible only while no entry is current, which is why CargarArbol and ElegirFamilia set the
    // index to -1 to bring the word back.
    ComboBoxFamilia->setPlaceholderText(QStringLiteral("Familias"));
    ConstruirBotonesModo(titulo);
    CheckBoxDescatalogados = new QCheckBox(QStringLiteral("  Ver Descatalogados"), titulo);
    CheckBoxDescatalogados->setGeometry(320, 72, 170, 22);
    qvBoton1 = new QPushButton(QStringLiteral("  Columnas"), titulo);
    qvBoton1->setGeometry(500, 4, 200, 26);
    LabelOtrasBusquedas = new QLabel(QStringLiteral("Otras Búsquedas por Scan"), titulo);
    LabelOtrasBusquedas->setGeometry(500, 34, 200, 18);
    ComboBoxOtrasBusquedas = new QComboBox(titulo);
    ComboBoxOtrasBusquedas->setGeometry(500, 54, 200, 24);
    return titulo;
}

// F2, F4 and F5, each caption over its flat button and letting its clicks through.
void TqvScanArticulo::ConstruirBotonesModo(QWidget *titulo) {
    auto boton = [titulo](int x, const QString &hint) {
        auto *b = new QToolButton(titulo);
        b->setGeometry(x, 30, 49, 35);
        b->setAutoRaise(true);
        b->setToolTip(hint);
        return b;
    };
    SBF2 = boton(320, QStringLiteral("Scan por Código de Artículo"));
    SBF4 = boton(370, QStringLiteral("Scan por Nombre de Artículo"));
    SBF5 = boton(420, QStringLiteral("Scan por cualquier Campo ....."));
    auto etiqueta = [titulo](int x, const QString &t) {
        auto *l = new QLabel(t, titulo);
        l->setGeometry(x, 32, 45, 32);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        return l;
    };
    // Made after the buttons, so they lie on top of them. Each label starts 6 pixels right of its
    // button, for example 326 over 320.
    LabelF2 = etiqueta(326, QStringLiteral("   F2\nCódigo"));
    LabelF4 = etiqueta(376, QStringLiteral("   F4\nNombre"));
    LabelF5 = etiqueta(426, QStringLiteral("   F5\nTodo"));
}

// A read-only list: no insert, no delete, its columns kept by the window itself.
void TqvScanArticulo::ConstruirRejilla(QWidget *derecha) {
    qvDBGridScan = new TqvDBGrid(derecha);
    // A provisional name, which FormShow replaces according to the purpose of the window.
    qvDBGridScan->setObjectName(QStringLiteral("qvDBGridScan2"));
    qvDBGridScan->titleButtons = true;
    qvDBGridScan->setRowHeightPercent(140);
    qvDBGridScan->setTitleColor(QColor(243, 245, 253));
    qvDBGridScan->gridReadOnly = true;
    qvDBGridScan->allowInsert = false;
    qvDBGridScan->allowDelete = false;
    // The grid is told not to keep its columns. Instead, done calls GuardarListaColumnas when
    // FGuardarRejilla allows it.
    qvDBGridScan->GuardarColumnas = false;
}

// The count of records, the hidden F6 and Cancelar, the options and Aceptar.
QWidget *TqvScanArticulo::ConstruirBarra() {
    auto *barra = new QWidget(this);
    barra->setFixedHeight(45);
    auto *l = new QHBoxLayout(barra);
    qvBotonInfoCosteVarios = new QPushButton(QStringLiteral(" Ayuda Búsqueda Avanzada"), barra);
    StaticTextNumeroRegistros = new QLabel(QStringLiteral("Nº Reg: "), barra);
    BotonF6 = new QPushButton(barra);
    // Stays hidden until FormShow lets MostrarBotonF6 decide from the kind of search.
    BotonF6->hide();
    BitBtn1 = new QPushButton(QStringLiteral("+ Opciones"), barra);
    // Has to come before setMenu, because it creates the menu that the button opens.
    ConstruirMenuOpciones();
    BitBtn1->setMenu(PopupMenuOpciones);
    BitBtnAceptar = new QPushButton(QStringLiteral("&Aceptar y Cerrar"), barra);
    BitBtnCancelar = new QPushButton(QStringLiteral("&Cancelar"), barra);
    // Hidden but still in use: Escape is handled in TeclaVentana by clicking this button in code,
    // which works on a hidden button.
    BitBtnCancelar->hide();
    l->addWidget(qvBotonInfoCosteVarios);
    l->addWidget(StaticTextNumeroRegistros);
    l->addWidget(BotonF6);
    l->addStretch(1);
    l->addWidget(BitBtn1);
    l->addWidget(BitBtnAceptar);
    l->addWidget(BitBtnCancelar);
    return barra;
}

// The menu belongs to the dialog, and its last action is only provisionally called "Ventas":
// FormShow puts the current purpose there.
void TqvScanArticulo::ConstruirMenuOpciones() {
    PopupMenuOpciones = new QMenu(this);
    RestaurarAlturaFilas1 = PopupMenuOpciones->addAction(QStringLiteral("Restaurar altura de las Filas"));
    QMenu *guardar = PopupMenuOpciones->addMenu(QStringLiteral("Guardar En Preferencias de Usuario"));
    FichaComprasVentas1 = guardar->addAction(QStringLiteral("Ficha / Compras / Ventas"));
    FichaCompraVenta1 = guardar->addAction(QStringLiteral("Ventas"));
}

// ---------------------------------------------------------------- bindings

// The list reads through dsqScan, never edits; the count reads forward only.
void TqvScanArticulo::EnlazarDatos() {
    qvQueryScan.setName(QStringLiteral("qvQueryScan"));
    // The grid never touches the query directly. It reads through this source, and the destructor
    // has to detach it from the grid first.
    dsqScan.setDataSet(&qvQueryScan);
    dsqScan.setAutoEdit(false);
    qvQueryScanCount.setUnidirectional(true);
    qvDBGridScan->setDataSource(&dsqScan);
}

// ---------------------------------------------------------------- handlers' connections

void TqvScanArticulo::ConectarEventos() {
    // Connected only once the controls are filled with their fixed contents. The tab bar already
    // has its two tabs by now, so adding them did not start a tree load before a database was set.
    ConectarMenuOpciones();
    qvscan::ConectarComunes(this);
    ConectarElecciones();
    ConectarArbol();
    ConectarRejilla();
}

void TqvScanArticulo::ConectarMenuOpciones() {
    connect(RestaurarAlturaFilas1, &QAction::triggered, this, [this] {
        // The field is changed along with the grid because done compares and stores the field, not
        // the grid's own height.
        FAlturaFilas = 140;
        qvDBGridScan->setRowHeightPercent(140);
    });
    connect(FichaComprasVentas1, &QAction::triggered, this, [this] {
        ui::guard([&] {
            // Turns the saving of the grid's columns on closing back on, after ElegirColumnas may
            // have turned it off.
            FGuardarRejilla = true;
            // True stores the visible columns for the three purposes at once; the other action
            // passes false and stores them just for the current one.
            GuardarPreferencias(true, FTitulosVisibles);
        });
    });
    connect(FichaCompraVenta1, &QAction::triggered, this, [this] {
        ui::guard([&] {
            FGuardarRejilla = true;
            GuardarPreferencias(false, FTitulosVisibles);
        });
    });
}

// The column chooser, the help, and the family, warehouse and tariff choices.
void TqvScanArticulo::ConectarElecciones() {
    connect(qvBoton1, &QPushButton::clicked, this, [this] { ui::guard([&] { ElegirColumnas(); }); });
    connect(qvBotonInfoCosteVarios, &QPushButton::clicked, this, [this] { ui::guard([&] { MostrarAyuda(); }); });
    // The activated signal comes only from a choice by the user. The setCurrentIndex calls made
    // while the combos are loaded or reset therefore do not start a new listing. The same holds
    // for the two combos below.
    connect(ComboBoxFamilia, QOverload<int>::of(&QComboBox::activated), this,
            [this](int i) { ui::guard([&] { ElegirFamilia(i); }); });
    connect(ComboBoxAlmacenes, QOverload<int>::of(&QComboBox::activated), this,
            [this](int i) { ui::guard([&] { ElegirAlmacen(i); }); });
    connect(ComboBoxTarifas, QOverload<int>::of(&QComboBox::activated), this,
            [this](int i) { ui::guard([&] { ElegirTarifa(i); }); });
    // Uses clicked rather than toggled, so the handler answers the user's click and not a change
    // made by code.
    connect(CheckBoxTarifaCliente, &QCheckBox::clicked, this,
            [this](bool b) { ui::guard([&] { VerTarifaCliente(b); }); });
}

// A node chooses its family; each tab reloads the tree; fold and unfold swap places.
void TqvScanArticulo::ConectarArbol() {
    connect(HTMLTreeListBalance, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *n) { ui::guard([&] { PulsarNodo(n); }); });
    connect(TabControlaActGrp, &QTabBar::currentChanged, this, [this](int t) {
        ImagePlegar->move(t == 1 ? 104 : 8, 11);
        // The two tabs fill the tree from different tables, so a change of tab runs the queries
        // again instead of filtering nodes.
        ui::guard([&] { CargarArbol(); });
    });
    connect(ImagePlegar, &QToolButton::clicked, this, [this] {
        HTMLTreeListBalance->collapseAll();
        ImagePlegar->hide();
        ImageDesplegar->show();
    });
    connect(ImageDesplegar, &QToolButton::clicked, this, [this] {
        HTMLTreeListBalance->expandAll();
        ImageDesplegar->hide();
        ImagePlegar->show();
    });
}

// The list's colours and sorted title, the splitters' sizes to remember, and a
// title's click to sort by its column.
void TqvScanArticulo::ConectarRejilla() {
    // The grid calls this for the cells it draws, so ColoresCelda should stay cheap and must not
    // move the query.
    qvDBGridScan->onCalcCellColors = [this](ui::DBGrid &, db::Field *f, int row, bool hl, ui::CellStyle &st) {
        ColoresCelda(f, row, hl, st);
    };
    qvDBGridScan->onCalcTitleAttributes = [this](ui::DBGrid &, const QString &campo, ui::CellStyle &st) {
        // FieldName is empty until a title is clicked, so no title is bold before then. The
        // comparison ignores case because field names may be written either way.
        if (!FieldName.isEmpty() && campo.compare(FieldName, Qt::CaseInsensitive) == 0) st.font.setBold(true);
    };
    // Comes from dragging a handle. Setting the sizes in code, as FormShow does, does not count as
    // a change to be saved.
    connect(JvNetscapeSplitterHorizontal, &QSplitter::splitterMoved, this, [this] { FTamanosCambiados = true; });
    connect(JvNetscapeSplitterVertical, &QSplitter::splitterMoved, this, [this] { FTamanosCambiados = true; });
    connect(qvDBGridScan, &ui::DBGrid::titleButtonClick, this,
            [this](const QString &campo) { ui::guard([&] { MenuOrdenTitulo(campo); }); });
}

// The ascending / descending menu of the title clicked, at the mouse.
void TqvScanArticulo::MenuOrdenTitulo(const QString &campo) {
    // Set before the menu opens, since the title drawing compares each column with this field to
    // make it bold.
    FieldName = campo;
    const int c = qvDBGridScan->columnOf(campo);
    // columnOf gives a negative number when the field has no column in the grid, and then the
    // field name itself stands in for the title.
    FTituloPulsado = c >= 0 ? qvDBGridScan->columns().at(c).title : campo;
    QMenu m;
    QAction *asc = m.addAction(QStringLiteral("Ordenar Ascendente por el Campo:   ") + FTituloPulsado);
    m.addSeparator();
    QAction *desc = m.addAction(QStringLiteral("Ordenar Descendente por el Campo:   ") + FTituloPulsado);
    // The menu returns null when it is dismissed. Null matches neither action, so the order stays
    // as it was.
    QAction *r = m.exec(QCursor::pos());
    if (r == asc)
        OrdenarConsulta(campo, QStringLiteral(" ASC"));
    else if (r == desc)
        OrdenarConsulta(campo, QStringLiteral(" DESC"));
}

TqvScanArticulo::~TqvScanArticulo() {
    // The application outlives the dialog. Left installed, the filter would keep being offered
    // events during the rest of the destruction.
    qApp->removeEventFilter(this);
    // The grid is a child widget and is destroyed by the base class, after the members of this
    // class are gone. Detaching it now keeps it from pointing at a data source that no longer
    // exists.
    qvDBGridScan->setDataSource(nullptr);
    try {
        qvQueryScan.close();
        qvQueryScanCount.close();
        qConsultas.close();
    } catch (...) {
        // A destructor must not throw; the queries die with the dialog.
    }
}

// Prepares the search without running it. TextoSQL belongs to the caller: its order and group
// lines are taken out for the copies kept here and appended again at the end.
void TqvScanArticulo::Inicializar(const qvscan::Inicio &Inicio, QStringList &TextoSQL) {
    FTextoScan = Inicio.TextoScan;
    // A negative count of characters to ignore becomes 0, and ConIgnorados then adjusts the text
    // with that count.
    FNumeroIgnorar = std::max(0, Inicio.Caract_Ignorar_Codigo);
    FTextoScan = qvscan::ConIgnorados(FTextoScan, FNumeroIgnorar);
    FInicio = Inicio;
    FTipoOrdenacion = Inicio.TipoOrdenacion;
    FFormatoCamposQuery.clear();
    FTitulosVisibles.clear();
    // Titles and grid lines are filled together from the same entries: the titles are what the
    // preferences store, the lines are what the grid is given.
    for (const QString &l : Inicio.FormatoCampos) {
        FTitulosVisibles.append(qvscan::LeerFormato(l).Titulo);
        FFormatoCamposQuery.append(qvscan::LineaRejilla(l));
    }
    // The three queries share the caller's database. qConsultas is the helper that loads the tree
    // and the combos, so it can run without disturbing the list.
    qvQueryScan.setDatabase(Inicio.DataBase);
    qvQueryScanCount.setDatabase(Inicio.DataBase);
    qConsultas.setDatabase(Inicio.DataBase);
    // Must come before the two copies below. Conditions are added to those copies later, and they
    // could not follow an ORDER or GROUP line.
    qvscan::SepararOrdenYGrupo(TextoSQL, OrderBy, GroupBy);
    FCampoScan = TextoSQL;
    FTextoSQL = TextoSQL;
    qvscan::CopiarDisenados(Inicio.Parametros, FParametrosQuery);
    qvsql::ExtraerTabla(FTextoSQL, FTabla, FAbreviaturaTabla);
    // The designed column is kept apart from the one in use, so that a search by code can always
    // go back to it. The first line of the SELECT has to hold the code column.
    FCodigoDisenado = FScanCampoCodigo = qvsql::ExtraerCampoCodigo(FTextoSQL.value(0));
    // Kept for the same reason: ElegirOtraBusqueda overwrites FScanCampoNombre with other columns,
    // and choosing "Nombre" restores it from here. It is read from the second line of the SELECT.
    FNombreDisenado = FScanCampoNombre = qvsql::ExtraerCampoNombre(FTextoSQL.value(1));
    // The articles' alias: what follows the table name on its line.
    FAbreviaturaArticulos.clear();
    for (const QString &l : FTextoSQL) {
        // With "FROM ARTICULOS A" the name is found at 5, and the text from 5 + 9 = 14 on is " A".
        // The blank stays in the field and is trimmed where the alias is used. Only the first line
        // that holds the name counts.
        const int i = l.toUpper().indexOf(QLatin1String("ARTICULOS"));
        if (i < 0) continue;
        FAbreviaturaArticulos = l.mid(i + 9);
        break;
    }
    // Without auxiliary data both tariff codes stay empty here. FCodTarifa may still be filled by
    // CargarArbol from the query's own parameter.
    if (Inicio.UsarDatosAuxiliares) {
        FCodTarifa = Inicio.CodTarifa;
        FCodTarifaCli = Inicio.CodTarifaCli;
    }
    LabelOtrasBusquedas->setVisible(Inicio.VerGrande);
    ComboBoxOtrasBusquedas->setVisible(Inicio.VerGrande);
    ComboBoxOtrasBusquedas->clear();
    // Filled in table order, so a combo position can be used directly as an index into kOtras.
    for (const OtraBusqueda &o : kOtras) ComboBoxOtrasBusquedas->addItem(QString::fromUtf8(o.titulo));
    setWindowTitle(Inicio.CaptionVentana);
    TextoSQL.append(OrderBy);
    TextoSQL.append(GroupBy);
}

void TqvScanArticulo::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    // Showing a dialog can happen more than once, for example after it was minimised.
    // PrimeraMuestra decides with mostrado_ whether this is the time to load.
    if (qvscan::PrimeraMuestra(e, mostrado_)) ui::guard([&] { FormShow(); });
}

// The steps depend on each other: the mode and order must be set before the first list, the list's
// SQL tells whether there is stock, and that decides what CargarArbol loads.
void TqvScanArticulo::FormShow() {
    // 1. The purpose names the grid.
    if (FInicio.Compras) {
        FNombreRejilla = QStringLiteral("qvDBGridScan1");
        FProposito = QStringLiteral("Compras");
        CheckBoxTarifaCliente->hide();
    } else if (FInicio.Es_FichaArticulo) {
        FNombreRejilla = QStringLiteral("qvDBGridScan");
        FProposito = QStringLiteral("Ficha");
        CheckBoxTarifaCliente->hide();
    } else {
        FNombreRejilla = QStringLiteral("qvDBGridScan2");
        FProposito = QStringLiteral("Ventas");
        CheckBoxTarifaCliente->show();
    }
    // The action that saves for a single purpose shows which one it is, the same text that
    // GuardarPreferencias uses to pick the preference numbers.
    FichaCompraVenta1->setText(FProposito);
    FGuardarRejilla = true;
    qvDBGridScan->setObjectName(FNombreRejilla);
    // 2.
    qvscan::MostrarBotonF6(BotonF6, FInicio.Articulos, FInicio.Compras, FInicio.Clientes);
    CheckBoxDescatalogados->setVisible(FInicio.Articulos);
    // 3. The mode.
    auto campo = [this](int i) { return ui::GridColumn::fromLine(FFormatoCamposQuery.value(i)).fieldName; };
    // The name is expected in the second column. A list with a single column has none, so its
    // first column is used.
    const int segunda = FFormatoCamposQuery.size() > 1 ? 1 : 0;
    // Mode 0 searches by code, 1 by name, and any other value on opening is treated as a search in
    // several columns. This mirrors CambiarTipoOrdenacion, which handles the same modes once the
    // window is open.
    if (FTipoOrdenacion == 0) {
        ComboBoxOtrasBusquedas->setCurrentText(QStringLiteral("Código"));
        setWindowTitle(FInicio.CaptionVentana + QStringLiteral(" Scan por Código"));
        FCampoOrdenacion = FScanCampoCodigo;
        campoBusqueda_ = campo(0);
    } else {
        ComboBoxOtrasBusquedas->setCurrentText(FTipoOrdenacion == 1 ? QStringLiteral("Nombre")
                                                                    : QStringLiteral("Todo"));
        setWindowTitle(FInicio.CaptionVentana +
                       (FTipoOrdenacion == 1 ? QStringLiteral(" Scan por Nombre") : QStringLiteral(" Scan por Todo")));
        FCampoOrdenacion = FScanCampoNombre;
        campoBusqueda_ = campo(segunda);
    }
    // 4. The first list, in code order.
    FOrden = kOrdenDefecto;
    MostrarDatos();
    // FTextoScan already served as the search text of the list just shown. The box receives it
    // only now.
    wwIncrementalSearchScan->setText(FTextoScan);
    // Queued, so the selection is made once FormShow has finished and the focus has already been
    // given to the box.
    QMetaObject::invokeMethod(
        this, [this] { qvscan::SeleccionarTrasIgnorados(wwIncrementalSearchScan, FNumeroIgnorar); },
        Qt::QueuedConnection);
    // 5.
    FConStock = qvQueryScan.sql().text().contains(QLatin1String("ARTICULOSALMACEN"));
    CargarArbol();
    // 8. Settings of the installation.
    sys::IniFile ini(FicheroIni());
    FIdEmpresa = ini.readInteger(kDatosEmpresa, QStringLiteral("IdEmpresa"), 1);
    FIdGrupoEmpresa = ini.readInteger(kDatosEmpresa, QStringLiteral("IdGrupoEmpresa"), 1);
    FIdUsuario = ini.readInteger(kDatosEmpresa, QStringLiteral("IdUsuario"), 1);
    const int alto = ini.readInteger(kSeccion, QStringLiteral("PanelFondoActFamiliaHeight"), 391);
    const int ancho = ini.readInteger(kSeccion, QStringLiteral("PanelFondoIzquiedaWidth"), 301);
    FAlturaFilas = ini.readInteger(kSeccion, QStringLiteral("TablaAlturaRejilla"), 140);
    FOrden = ini.readString(kSeccion, QStringLiteral("CampoOrdenacionPorDefecto"), kOrdenDefecto);
    // With a height of 702 and the default 391 the lower pane gets 311. The minimum of 1 covers a
    // window smaller than the remembered size, where the difference would be zero or negative and
    // the pane would disappear.
    JvNetscapeSplitterVertical->setSizes({alto, std::max(1, height() - alto)});
    JvNetscapeSplitterHorizontal->setSizes({ancho, std::max(1, width() - ancho)});
    qvDBGridScan->setRowHeightPercent(FAlturaFilas);
    // These copies are the reference for done, which writes the settings only if height, order or
    // splitters differ from this moment on.
    FAlturaAlMostrar = FAlturaFilas;
    FOrdenAlMostrar = FOrden;
    FTamanosCambiados = false;
    // 9.
    wwIncrementalSearchScan->setFocus();
    // CargarArbol leaves the tree unfolded, so the button to offer first is the one that folds it.
    ImagePlegar->show();
    ImageDesplegar->hide();
}

// Also runs on each change of tab, so it empties what it fills. It uses one helper query for four
// lists in turn, closing it before the next SQL is set.
void TqvScanArticulo::CargarArbol() {
    // 1. and 2. The tree of activities (or groups) and their families.
    const bool grupos = TabControlaActGrp->currentIndex() == 1;
    HTMLTreeListBalance->clear();
    qConsultas.close();
    // Both variants return parent code, parent name and the family under the same aliases, so one
    // loop reads either. The joins are inner ones, so an activity or group without families does
    // not appear.
    qConsultas.sql() =
        grupos
            ? QStringList{"SELECT GRF.CODIGO, GRF.NOMBRE, FA.CODIGO AS FCODIGO, FA.NOMBRE AS FNOMBRE",
                          "FROM GRUPOSFAMILIAS GRF JOIN FAMILIASARTICULOS FA ON FA.GRUPOFAMILIA = GRF.IDGRUPOSFAMILIAS",
                          "ORDER BY GRF.CODIGO, FA.CODIGO"}
            : QStringList{
                  "SELECT AC.CODIGO, AC.NOMBRE, FA.CODIGO AS FCODIGO, FA.NOMBRE AS FNOMBRE",
                  "FROM ACTIVIDADESARTICULOS AC JOIN FAMILIASARTICULOS FA ON FA.ACTIVIDAD = AC.IDACTIVIDADESARTICULOS",
                  "ORDER BY AC.CODIGO, FA.CODIGO"};
    qConsultas.open();
    QTreeWidgetItem *padre = nullptr;
    QString codigoPadre;
    while (!qConsultas.eof()) {
        const QString c = qConsultas.field(0)->asString();
        // A new parent starts when the code changes, which relies on the rows arriving ordered by
        // that code. Rows with codes 01, 01, 02 give two parents, the first with two families.
        // Unordered rows would repeat parents.
        if (!padre || c != codigoPadre) {
            padre =
                new QTreeWidgetItem(HTMLTreeListBalance, {c + QStringLiteral(" - ") + qConsultas.field(1)->asString()});
            codigoPadre = c;
        }
        // The leading blank is part of the node's text, and PulsarNodo removes exactly one
        // character to get the family's name back.
        new QTreeWidgetItem(padre, {QLatin1Char(' ') + qConsultas.fieldByName(QStringLiteral("FNOMBRE")).asString()});
        qConsultas.next();
    }
    qConsultas.close();
    HTMLTreeListBalance->expandAll();
    // 3. The family combo.
    ComboBoxFamilia->clear();
    // "Todas" takes position 0, which ElegirFamilia treats as no restriction by family.
    ComboBoxFamilia->addItem(QStringLiteral("Todas"));
    qConsultas.sql() = QStringList{"SELECT CODIGO, NOMBRE FROM FAMILIASARTICULOS ORDER BY CODIGO"};
    qConsultas.open();
    while (!qConsultas.eof()) {
        // Shown in capitals, which does no harm to the search because ConstruirConsulta compares
        // both sides through UPPER. The " - " is what trasGuion looks for.
        ComboBoxFamilia->addItem(
            (qConsultas.field(0)->asString() + QStringLiteral(" - ") + qConsultas.field(1)->asString()).toUpper());
        qConsultas.next();
    }
    qConsultas.close();
    // No family is current after loading, so the combo shows its placeholder.
    ComboBoxFamilia->setCurrentIndex(-1);
    // 4. Warehouses and tariffs only for a stock list.
    PanelFondoAlmacen->setVisible(FConStock);
    PanelFondoTarifa->setVisible(FConStock);
    // Without stock the lists of identifiers stay empty, and ElegirAlmacen and ElegirTarifa refuse
    // any position.
    if (!FConStock) return;
    ComboBoxAlmacenes->clear();
    FIdsAlmacenes.clear();
    // Null when the designed SELECT has no such parameter. The combo is filled anyway, but no
    // warehouse is picked from the query.
    const db::Param *almacen = FParametrosQuery.findParam(QStringLiteral("ParAlmacen"));
    qConsultas.sql() = QStringList{"SELECT IDALMACENES, NOMBRE FROM ALMACENES ORDER BY NOMBRE"};
    qConsultas.open();
    while (!qConsultas.eof()) {
        // Grows together with the combo, so a combo position finds its identifier at the same
        // index.
        FIdsAlmacenes.append(qConsultas.field(0)->asInteger());
        ComboBoxAlmacenes->addItem(qConsultas.field(1)->asString());
        if (almacen && almacen->value().toInt() == FIdsAlmacenes.last())
            ComboBoxAlmacenes->setCurrentIndex(int(FIdsAlmacenes.size()) - 1);
        qConsultas.next();
    }
    qConsultas.close();
    ComboBoxTarifas->clear();
    FCodigosTarifas.clear();
    const db::Param *tarifa = FParametrosQuery.findParam(QStringLiteral("ParCodigoTarifa"));
    qConsultas.sql() = QStringList{"SELECT CODIGO, NOMBRE FROM TARIFASVENTA ORDER BY CODIGO"};
    qConsultas.open();
    while (!qConsultas.eof()) {
        const QString c = qConsultas.field(0)->asString();
        FCodigosTarifas.append(c);
        ComboBoxTarifas->addItem(QStringLiteral("(") + c + QStringLiteral(")  ") + qConsultas.field(1)->asString());
        qConsultas.next();
    }
    qConsultas.close();
    if (tarifa) {
        FCodTarifa = tarifa->value().toString();
        // Shows the tariff the query is using. A code that is not in the table shows the first
        // entry, while FCodTarifa keeps the code.
        const int i = int(FCodigosTarifas.indexOf(FCodTarifa));
        ComboBoxTarifas->setCurrentIndex(i >= 0 ? i : 0);
    }
}

// Builds both SQL texts from the designed SELECT, the mode and the options, without opening
// anything. It starts from FCampoScan each time, so conditions of an earlier search do not pile
// up. Values are registered in condiciones_ and reach the queries when MostrarDatos calls Copiar.
void TqvScanArticulo::ConstruirConsulta() {
    qvQueryScan.close();
    QStringList lineas = FCampoScan;
    // Done on the copy, and with the designed code column, since the column in use may have
    // changed.
    if (!FInicio.Repetidos) qvscan::InsertarDistinct(lineas, FCodigoDisenado);
    qvscan::Condiciones &c = condiciones_;
    const QString texto = c.Empezar(lineas.join(QLatin1Char('\n')));
    const QString T = FTextoScan;
    const QString art = FAbreviaturaArticulos.trimmed();
    const QString todo = QStringLiteral("%");
    switch (FTipoOrdenacion) {
        case 0:
        case 1: {
            const QString columna = FTipoOrdenacion == 0 ? FScanCampoCodigo : FScanCampoNombre;
            // The condition comes with its group still open. The parenthesis is closed after the
            // optional IS NULL, so that the OR stays inside this one condition and cannot loosen
            // those added after it.
            QString cond = qvscan::CondicionParecido(columna, kP1, kP2, kP3);
            // In a purchase search that reads the supplier's reference, articles whose searched
            // column is null are kept, although a LIKE would drop them.
            if (FTipoOrdenacion == 0 && FInicio.Compras && qvscan::LeeReferenciaProveedor(FCampoScan))
                cond += QStringLiteral(" OR %1 IS NULL").arg(columna);
            c.Condicion(cond + QLatin1Char(')'));
            // The same three names that CondicionParecido was given, so each marker in the text
            // finds its value.
            c.Patrones(kP1, kP2, kP3, todo, T);
            break;
        }
        case 2: {
            // One group of seven comparisons joined by OR, all reading the single parameter kP2.
            // The column and the text are folded the same way, so case and accents do not matter.
            QStringList partes;
            for (const char *col :
                 {"CODIGO", "NOMBRE", "NOMBRELARGO", "OBSERVACIONES", "REFERENCIAPROVEEDOR", "PARTNUMBER", "CODIGOEAN"})
                partes << QStringLiteral("%1 LIKE %2")
                              .arg(qvsql::Plegado(qvsql::Cualificar(QLatin1String(col), art)), qvsql::Patron(kP2));
            c.Condicion(QLatin1Char('(') + partes.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
            // Typing "ñora" gives "%NORA%", which finds the text anywhere in a column. An empty
            // text gives "%%", which matches whatever text there is.
            c.Valor(kP2, todo + qvsql::TextoPlegado(T) + QLatin1Char('%'));
            break;
        }
        case 3:
            // The table alias follows the tab the tree was loaded with: GRF for groups, AC for
            // activities. The designed SELECT must join both tables under those aliases. The typed
            // text plays no part in this mode.
            c.Condicion(QStringLiteral("(UPPER(%1.NOMBRE) = UPPER(%2))")
                            .arg(TabControlaActGrp->currentIndex() == 1 ? QStringLiteral("GRF") : QStringLiteral("AC"),
                                 qvsql::Patron(kNodo)));
            c.Valor(kNodo, FNodo);
            break;
        default:
            // Exact comparison with the word ElegirFamilia stores for position 0. The neutral
            // condition lets every family through and needs no bound value.
            if (FFamilia == QLatin1String("Todas")) {
                c.Condicion(QStringLiteral("(1 = 1)"));
            } else {
                c.Condicion(QStringLiteral("(UPPER(FA.NOMBRE) = UPPER(%1))").arg(qvsql::Patron(kNodo)));
                c.Valor(kNodo, FFamilia);
            }
            break;
    }
    if (FInicio.UsarEmpresa) c.Empresa(QStringLiteral("EMPRESA"), FAbreviaturaTabla, kEmpresa, FInicio.GrupoEmpresas);
    if (FInicio.UsarGrupoEmpresas)
        c.Empresa(QStringLiteral("GRUPOEMPRESAS"), FAbreviaturaTabla, kEmpresa, FInicio.GrupoEmpresas);
    // Applies only to article searches, and is read from the check box on each listing. Like the
    // default order, it counts on the articles having the alias A.
    if (FInicio.Articulos && !CheckBoxDescatalogados->isChecked()) c.Condicion(QStringLiteral("(A.DESCATALOGADO = 0)"));
    qvQueryScanCount.close();
    // Made from the same text and conditions as the list, so the number shown refers to the rows
    // listed.
    qvQueryScanCount.sql() = c.Cuenta(texto);
    // The designed ORDER line is not used: the window keeps its own order.
    qvQueryScan.sql() = c.Lista(texto, GroupBy, QStringLiteral("ORDER BY ") + FOrden);
}

// Values are copied into each query after its SQL is set and before it runs, since the two queries
// hold separate parameters. The count is shown first, then the list is opened and formatted.
void TqvScanArticulo::MostrarDatos() {
    try {
        ConstruirConsulta();
        condiciones_.Copiar(qvQueryScanCount, FParametrosQuery);
        qvscan::MostrarCuenta(qvQueryScanCount, StaticTextNumeroRegistros, FInicio.ContarRegistros);
        condiciones_.Copiar(qvQueryScan, FParametrosQuery);
        qvQueryScan.open();
        FormatearCampos();
    } catch (const ui::SilentAbort &) {
        // A silent abort passes on untouched, so no message is shown for it. Other failures are
        // handed to AvisarError with the list query.
        throw;
    } catch (...) {
        qvscan::AvisarError(qvQueryScan, std::current_exception());
    }
}

// Repeated after each listing, so that columns picked in ElegirColumnas stay in force for the
// searches that follow.
void TqvScanArticulo::FormatearCampos() {
    qvDBGridScan->setSelected(FFormatoCamposQuery);
    qvscan::FormatosPresentacion(qvQueryScan);
}

// Switches between code, name and several columns, and searches at once with what is in the box.
// Caption, coloured column and combo text are changed together so they agree with the mode.
void TqvScanArticulo::CambiarTipoOrdenacion(int TipoOrdenacion) {
    try {
        FTipoOrdenacion = TipoOrdenacion;
        const int segunda = FFormatoCamposQuery.size() > 1 ? 1 : 0;
        if (TipoOrdenacion == 0) {
            setWindowTitle(FInicio.CaptionVentana + QStringLiteral(" Scan por Código"));
            // Goes back to the designed code column before it becomes the one to search by.
            FScanCampoCodigo = FCodigoDisenado;
            FCampoOrdenacion = FScanCampoCodigo;
            campoBusqueda_ = ui::GridColumn::fromLine(FFormatoCamposQuery.value(0)).fieldName;
            ComboBoxOtrasBusquedas->setCurrentText(QStringLiteral("Código"));
        } else if (TipoOrdenacion == 1) {
            setWindowTitle(FInicio.CaptionVentana + QStringLiteral(" Scan por Nombre"));
            FCampoOrdenacion = FScanCampoNombre;
            campoBusqueda_ = ui::GridColumn::fromLine(FFormatoCamposQuery.value(segunda)).fieldName;
            ComboBoxOtrasBusquedas->setCurrentText(QStringLiteral("Nombre"));
        } else {
            setWindowTitle(FInicio.CaptionVentana + QStringLiteral(" Scan por Todo"));
            FCampoOrdenacion = FScanCampoNombre;
            campoBusqueda_ = ui::GridColumn::fromLine(FFormatoCamposQuery.value(segunda)).fieldName;
            ComboBoxOtrasBusquedas->setCurrentText(QStringLiteral("Todo"));
        }
        // Taken from the box at this moment, since FTextoScan may still hold the text of an
        // earlier search.
        FTextoScan = wwIncrementalSearchScan->text();
        MostrarDatos();
        wwIncrementalSearchScan->setFocus();
    } catch (...) {
        // MostrarDatos has said why the search failed; the dialog stays open as it was.
    }
}

void TqvScanArticulo::ElegirOtraBusqueda(int Posicion) {
    // Position -1 is what a combo with nothing chosen reports. Leaving here keeps the current
    // mode.
    if (Posicion < 0 || Posicion >= int(std::size(kOtras))) return;
    const OtraBusqueda &o = kOtras[Posicion];
    const QString titulo = QString::fromUtf8(o.titulo);
    // Combo positions and mode numbers differ: position 0 is mode 2, position 1 is mode 0 and
    // position 2 is mode 1.
    if (Posicion == 0) {
        FTipoOrdenacion = 2;
    } else if (Posicion == 1) {
        FTipoOrdenacion = 0;
        FScanCampoCodigo = FCodigoDisenado;
    } else if (Posicion == 2) {
        FTipoOrdenacion = 1;
        FScanCampoNombre = FNombreDisenado;
        FCampoOrdenacion = FScanCampoNombre;
    } else {
        // The remaining entries reuse the search by name with another column in its place.
        // Position 9, "Familia", gives FA.NOMBRE. Position 4, "EAN", has no alias of its own and
        // takes the articles' one, giving A.CODIGOEAN when that alias is A.
        FTipoOrdenacion = 1;
        const QString alias = *o.alias ? QString::fromLatin1(o.alias) : FAbreviaturaArticulos.trimmed();
        FScanCampoNombre = qvsql::Cualificar(QString::fromLatin1(o.columna), alias);
        FCampoOrdenacion = FScanCampoNombre;
        campoBusqueda_ = QString::fromLatin1(o.columna);
    }
    setWindowTitle(FInicio.CaptionVentana + QStringLiteral(" Scan por ") + titulo);
    FTextoScan = wwIncrementalSearchScan->text();
    // With an empty box the choice only sets the mode for the next search. TeclaVentana relies on
    // this and lists by itself when Enter is pressed on an empty box.
    if (!FTextoScan.isEmpty()) {
        MostrarDatos();
        wwIncrementalSearchScan->setFocus();
    }
}

void TqvScanArticulo::PulsarNodo(QTreeWidgetItem *Nodo) {
    if (!Nodo) return;
    // The tree has two levels: a node with a parent is a family, one without is an activity or
    // group. Each level sets its own value and mode, and ConstruirConsulta reads only the one that
    // belongs to the mode.
    if (Nodo->parent()) {
        FFamilia = Nodo->text(0).mid(1);
        FTipoOrdenacion = 4;
    } else {
        FNodo = trasGuion(Nodo->text(0));
        FTipoOrdenacion = 3;
    }
    MostrarDatos();
}

void TqvScanArticulo::ElegirFamilia(int Posicion) {
    if (Posicion < 0) return;
    const QString t = ComboBoxFamilia->itemText(Posicion);
    // Position 0 has no code in front, so it is replaced by the fixed word instead of being cut.
    FFamilia = Posicion == 0 ? QStringLiteral("Todas") : trasGuion(t);
    FTipoOrdenacion = 4;
    MostrarDatos();
    // "Todas" leaves the combo showing "Familias" again.
    if (Posicion == 0) ComboBoxFamilia->setCurrentIndex(-1);
}

void TqvScanArticulo::ElegirAlmacen(int Posicion) {
    if (Posicion < 0 || Posicion >= FIdsAlmacenes.size()) return;
    // The new value is stored in FParametrosQuery, from which MostrarDatos copies it into both
    // queries. If the SELECT has no such parameter, the list is simply read again.
    if (db::Param *p = FParametrosQuery.findParam(QStringLiteral("ParAlmacen"))) p->setValue(FIdsAlmacenes[Posicion]);
    MostrarDatos();
}

void TqvScanArticulo::ElegirTarifa(int Posicion) {
    if (Posicion < 0 || Posicion >= FCodigosTarifas.size()) return;
    // Remembered in the field as well, so that unticking the customer's tariff returns to this
    // one.
    FCodTarifa = FCodigosTarifas[Posicion];
    if (db::Param *p = FParametrosQuery.findParam(QStringLiteral("ParCodigoTarifa"))) p->setValue(FCodTarifa);
    MostrarDatos();
}

void TqvScanArticulo::VerTarifaCliente(bool Marcado) {
    // FCodTarifa is not overwritten here. Ticking uses the customer's code and unticking goes back
    // to the tariff chosen before.
    const QString codigo = Marcado ? FCodTarifaCli : FCodTarifa;
    if (db::Param *p = FParametrosQuery.findParam(QStringLiteral("ParCodigoTarifa"))) p->setValue(codigo);
    const int i = int(FCodigosTarifas.indexOf(codigo));
    ComboBoxTarifas->setCurrentIndex(i >= 0 ? i : 0);
    MostrarDatos();
}

void TqvScanArticulo::OrdenarConsulta(const QString &Campo, const QString &Direccion) {
    // Later listings keep the chosen order.
    if (!qvscan::OrdenPorCampo(Campo, Direccion, FOrden)) return;
    // The function passed in binds the conditions' values and the designed parameters again for
    // the reordered query, which still has the same markers.
    qvscan::Reordenar(qvQueryScan, FOrden, [this] { condiciones_.Copiar(qvQueryScan, FParametrosQuery); });
}

void TqvScanArticulo::EjecutarF6() { qvscan::EjecutarF6(FOnF6Click, wwIncrementalSearchScan, qvQueryScan); }

void TqvScanArticulo::ColoresCelda(db::Field *field, int row, bool highlight, ui::CellStyle &st) {
    // Cells can be drawn without a field behind them, and those keep the grid's own style.
    if (!field) return;
    // The order of the three steps matters, as each writes to the same style: first the searched
    // column, then the red of the stock, and last the current row.
    qvscan::ColorOrden(field, FCampoOrdenacion, highlight, st);
    if (FConStock) {
        // The grid reads the row being drawn as the record.
        if (db::Field *s = qvQueryScan.findField(QStringLiteral("STOCKACTUAL1")))
            if (!s->isNull() && s->asFloat() < 0) st.foreground = Qt::red;
    }
    qvscan::ColorFilaActual(*qvDBGridScan, row, st);
}

// Returns true when the key has been dealt with, which keeps it from reaching the control it was
// meant for.
bool TqvScanArticulo::TeclaVentana(QObject *o, QKeyEvent *k) {
    // The filter runs before the box handles the key, so this is the text as it was before the key
    // pressed now.
    FTextoScan = wwIncrementalSearchScan->text();
    switch (k->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (o == wwIncrementalSearchScan) {
                // A new search by the chosen column, then on to the list.
                ElegirOtraBusqueda(ComboBoxOtrasBusquedas->currentIndex());
                // ElegirOtraBusqueda does not list when the box is empty. This line does it
                // instead, so Enter lists once in either case.
                if (FTextoScan.isEmpty()) MostrarDatos();
                qvDBGridScan->setFocus();
                return true;
            }
            // Enter anywhere but in the search box accepts the current row. The value is stored
            // before the click, since the click may close the window.
            ValorResultado = qvscan::PrimeraColumna(qvQueryScan);
            BitBtnAceptar->click();
            return true;
        case Qt::Key_Escape:
            BitBtnCancelar->click();
            return true;
        default:
            // Keys the shared handler does not know give an empty result, which becomes false, and
            // the key goes on to its control.
            return qvscan::TeclaComun(*this, o, k->key(), AutoScan).value_or(false);
    }
}

bool TqvScanArticulo::eventFilter(QObject *o, QEvent *e) {
    if (qvscan::FiltrarTecla(this, o, e, [this](QObject *w, QKeyEvent *k) { return TeclaVentana(w, k); })) return true;
    return QDialog::eventFilter(o, e);
}

// Every way of closing a dialog with a result passes through here, so the settings are saved on
// accepting and on cancelling alike.
void TqvScanArticulo::done(int r) {
    // Sizes and order are kept only when something changed.
    ui::guard([&] {
        // A window that was never shown has not read its settings, and saving would replace the
        // stored ones with unset values. The return leaves only this block, so the dialog still
        // closes.
        if (!mostrado_) return;
        if (FAlturaFilas != FAlturaAlMostrar || FOrden != FOrdenAlMostrar || FTamanosCambiados) {
            sys::IniFile ini(FicheroIni(), sys::IniFile::Mode::Buffered);
            const QList<int> v = JvNetscapeSplitterVertical->sizes();
            const QList<int> h = JvNetscapeSplitterHorizontal->sizes();
            // The first size of each splitter is the one remembered; the other is worked out from
            // the window in FormShow. The fallbacks are the same defaults used when reading.
            ini.writeInteger(kSeccion, QStringLiteral("PanelFondoActFamiliaHeight"), v.value(0, 391));
            ini.writeInteger(kSeccion, QStringLiteral("PanelFondoIzquiedaWidth"), h.value(0, 301));
            ini.writeInteger(kSeccion, QStringLiteral("TablaAlturaRejilla"), FAlturaFilas);
            ini.writeString(kSeccion, QStringLiteral("CampoOrdenacionPorDefecto"), FOrden);
            qv::GuardarConfiguracion(ini, QStringLiteral("el tamaño y el orden de la ventana de artículos"));
        }
        // False after a visit to the column chooser, so a temporary choice of columns is not
        // stored unless the user saves it from the options menu.
        if (FGuardarRejilla) qvDBGridScan->GuardarListaColumnas();
    });
    QDialog::done(r);
}

QStringList TqvScanArticulo::TextoAyuda() {
    // Headings start with '#'; the window writes them in their own attribute.
    const QString n1(5, QLatin1Char(' ')), n2(9, QLatin1Char(' ')), n3(4, QLatin1Char(' '));
    // An empty string becomes a blank line in the window. The leading blanks are the indentation,
    // which MostrarAyuda has to protect from being collapsed.
    return {
        QStringLiteral("#Activar Almacenes y Tarifas"),
        n1 + QStringLiteral(
                 "Almacenes y Tarifas se activan según las Preferencias de Usuario / Artículos según muestre:"),
        n1 + QStringLiteral("Mostrar Stock y Precios en Consultas y Mostrar Precio Última Compra (PUC) y Precio Medio "
                            "de Costo (PMC)."),
        QString(),
        QStringLiteral("#Ver Tarifa del Cliente"),
        n1 + QStringLiteral("Si está en un Documento de Venta podrá ver los Precios de la Tarifa de ese Cliente"),
        QString(),
        QStringLiteral("#Para BUSCAR"),
        n1 + QStringLiteral("1. Busqueda por Árbol de Actividad y Familia."),
        n2 + QStringLiteral("Seleccionando la Actividad o la Familia muestra la lista de los Artículos"),
        QString(),
        n1 + QStringLiteral("2. Busqueda por F2 = Código."),
        n2 + QStringLiteral("En la casilla Texto a Buscar anote cualquier dato referente al CÓDIGO y hará una búsqueda "
                            "por cualquier parte del Código."),
        QString(),
        n1 + QStringLiteral("3. Busqueda por F4 = Nombre."),
        n2 + QStringLiteral("En la casilla Texto a Buscar anote cualquier dato referente al NOMBRE y hará una búsqueda "
                            "por cualquier parte del Nombre."),
        QString(),
        n1 + QStringLiteral("4. Busqueda por F5 = Scan."),
        n2 + QStringLiteral(
                 "En la casilla Texto a Buscar anote cualquier dato referente al CÓDIGO, NOMBRE, NOMBRELARGO,"),
        n2 + QStringLiteral("OBSERVACIONES, REFERENCIA PROVEEDOR, PART NUMBER, EAN y hará una búsqueda por cualquier "
                            "parte de los campos indicados."),
        QString(),
        n1 + QStringLiteral("5. Otras Búsqueda por Scan."),
        n2 + QStringLiteral(
                 "En la casilla Texto a Buscar anote cualquier dato y seleccione el campo concreto de Búsqueda."),
        n2 + QStringLiteral("Los anteriormente indicados + FAMILIA, MARCA, GAMA, FABRICANTE, PROVEEDOR HABITUAL tanto "
                            "por Código como por Nombre."),
        QString(),
        QStringLiteral("#Estando en un Presupuesto, Pedido, .... en la casilla del Código."),
        n1 + QStringLiteral(
                 "Anote un Código o un Texto. Si pulsa F2 buscará por el Código - cualquier parte del Código."),
        n1 +
            QStringLiteral(
                "  \"     \"    \"      \"    \"     \"    F4     \"      por el Nombre - cualquier parte del Nombre."),
        n1 + QStringLiteral(
                 "  \"     \"    \"      \"    \"     \"    F5     \"      por cualquier campo de los 8 principales."),
        QString(),
        QStringLiteral("#Ordenar la Lista:"),
        n1 + QStringLiteral("Pinchar en el título de la columna. Ordena Ascendente/Descendente."),
        QString(),
        QStringLiteral("#Seleccionar columnas a visualizar:"),
        n3 + QStringLiteral("Elija las columnas a ver. Guardar en Preferencias las dejas fijadas."),
        QString(),
        QStringLiteral("#Linea en color Rojo:"),
        n3 + QStringLiteral("Stock en negativo."),
        QString(),
        QStringLiteral("#Ver descatalogado:"),
        n3 + QStringLiteral("Por defecto los Artículos descatalogados NO se visualizan. Pulse para verlos."),
        QString(),
    };
}

void TqvScanArticulo::MostrarAyuda() {
    QDialog ayuda(this);
    ayuda.setObjectName(QStringLiteral("FormAyudaRapidaScan"));
    ayuda.setWindowTitle(QStringLiteral("Ayuda Búsqueda Avanzada de Artículos"));
    ayuda.resize(750, 570);
    auto *l = new QVBoxLayout(&ayuda);
    auto *titulo = new QLabel(QStringLiteral("Ayuda Búsqueda Avanzada de Artículos"), &ayuda);
    auto *texto = new QTextBrowser(&ayuda);
    texto->setOpenExternalLinks(true);
    QString html;
    for (const QString &linea : TextoAyuda()) {
        const bool cabecera = linea.startsWith(QLatin1Char('#'));
        // Escaping comes first. The other way round, the ampersand of each "&nbsp;" would be
        // escaped too and show up as text. Ordinary blanks would not do, since HTML joins a run of
        // them into one and the indentation would vanish.
        const QString t =
            (cabecera ? linea.mid(1) : linea).toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;"));
        html += cabecera ? QStringLiteral("<b><font color=\"#000080\">") + t + QStringLiteral("</font></b><br>")
                         : t + QStringLiteral("<br>");
    }
    texto->setHtml(html);
    l->addWidget(titulo);
    l->addWidget(texto);
    // Goes through the same runner as the search windows, so an installed runner can drive the
    // help too. The dialog lives on the stack, so this must not return before it is closed.
    EjecutarVentanaScan(ayuda);
}

// This list and the two below follow the order of kCatalogo, so the same index means the same
// column in the three. GuardarPreferencias depends on that.
QStringList TqvScanArticulo::TitulosCatalogo() {
    QStringList r;
    for (const ColumnaCatalogo &c : kCatalogo) r << QString::fromUtf8(c.titulo);
    return r;
}

QStringList TqvScanArticulo::FormatosCatalogo() {
    QStringList r;
    // The first entry becomes "CODIGOARTICULO@18@Código". This is the form stored in the
    // preferences; the grid takes tab-separated lines instead, as ElegirColumnas builds them.
    for (const ColumnaCatalogo &c : kCatalogo)
        r << QStringLiteral("%1@%2@%3").arg(QLatin1String(c.campo)).arg(c.ancho).arg(QString::fromUtf8(c.titulo));
    return r;
}

QStringList TqvScanArticulo::OrigenesCatalogo() {
    QStringList r;
    for (const ColumnaCatalogo &c : kCatalogo) r << QLatin1String(c.origen);
    return r;
}

void TqvScanArticulo::ElegirColumnas() {
    // Set on entering, whatever the user then decides, so that closing the window does not store
    // the grid's columns by itself.
    FGuardarRejilla = false;
    const QStringList anterior = FFormatoCamposQuery;
    QStringList marcados;
    // Reads the titles from the grid, so it must come before the grid is emptied below, or the
    // chooser would open with nothing ticked.
    for (const ui::GridColumn &c : qvDBGridScan->columns()) marcados << c.title;
    TFormPrevColsScan elegir(TitulosCatalogo(), marcados, FProposito, this);
    // Saving from inside the chooser stores what is ticked there at that moment, even if the
    // chooser is cancelled afterwards. The captured reference is valid because the chooser is a
    // local that lives as long as the callback.
    elegir.OnGuardarPreferencias = [this, &elegir](bool todos) { GuardarPreferencias(todos, elegir.Marcados()); };
    // The grid shows no chosen columns while the chooser is open. Both outcomes put a list back at
    // the end.
    qvDBGridScan->setSelected({});
    if (EjecutarVentanaScan(elegir) == QDialog::Accepted) {
        const QStringList titulos = elegir.Marcados();
        QStringList lista;
        // Walks the catalogue and not the ticked titles, so columns come out in catalogue order.
        // Ticking "EAN" and then "Código" gives "Código" first.
        for (const ColumnaCatalogo &c : kCatalogo)
            if (titulos.contains(QString::fromUtf8(c.titulo)))
                lista << QStringLiteral("%1\t%2\t%3\tF")
                             .arg(QLatin1String(c.campo))
                             .arg(c.ancho)
                             .arg(QString::fromUtf8(c.titulo));
        FFormatoCamposQuery = lista;
        FTitulosVisibles = titulos;
    } else {
        FFormatoCamposQuery = anterior;
    }
    qvDBGridScan->setSelected(FFormatoCamposQuery);
}

// Stores a choice of columns as four preferences per purpose. The identifiers are read again here,
// so the rows are written for the company and user set in the ini file at this moment.
void TqvScanArticulo::GuardarPreferencias(bool TodosLosPropositos, const QStringList &Visibles) {
    sys::IniFile ini(FicheroIni());
    FIdEmpresa = ini.readInteger(kDatosEmpresa, QStringLiteral("IdEmpresa"), 1);
    FIdGrupoEmpresa = ini.readInteger(kDatosEmpresa, QStringLiteral("IdGrupoEmpresa"), 1);
    FIdUsuario = ini.readInteger(kDatosEmpresa, QStringLiteral("IdUsuario"), 1);
    const QStringList titulos = TitulosCatalogo(), formatos = FormatosCatalogo(), origenes = OrigenesCatalogo();
    QStringList ocultos, lineas, fuentes;
    for (int i = 0; i < titulos.size(); ++i) {
        // With "Código" and "EAN" visible, the formats are "CODIGOARTICULO@18@Código" and
        // "CODIGOEAN@18@EAN", the sources CA.CODIGOARTICULO and A.CODIGOEAN, and the other 26
        // titles are hidden.
        if (Visibles.contains(titulos[i])) {
            lineas << formatos[i];
            fuentes << origenes[i];
        } else {
            ocultos << titulos[i];
        }
    }
    // First preference number of each purpose: hidden, visible, formats, sources.
    QList<int> bases;
    QString proposito = FProposito;
    proposito.remove(QLatin1Char('&'));
    // Purchases use 74 to 77, sales 78 to 81 and the article card 82 to 85. Saving for sales alone
    // writes the hidden titles to 78, the visible ones to 79, the formats to 80 and the sources to
    // 81.
    if (TodosLosPropositos)
        bases = {74, 78, 82};
    else if (proposito == QLatin1String("Compras"))
        bases = {74};
    else if (proposito == QLatin1String("Ventas"))
        bases = {78};
    else
        bases = {82};
    for (int b : bases) {
        GuardarPreferencia(b, ocultos);
        GuardarPreferencia(b + 1, Visibles);
        GuardarPreferencia(b + 2, lineas);
        GuardarPreferencia(b + 3, fuentes);
    }
}

// Updates the preference of this user and company if there is one and inserts it otherwise. It
// works in the database's default transaction and does not commit.
void TqvScanArticulo::GuardarPreferencia(int Numero, const QStringList &Lista) {
    fb::Database *base = qvQueryScan.database();
    fb::Transaction *tr = db::defaultTransaction(base);
    // Without a database or a transaction nothing is stored and no message is given.
    if (!base || !tr) return;
    tr->ensureStarted();
    // One entry per line, so an empty list is stored as an empty text and not as a missing row.
    const QString valor = Lista.join(QStringLiteral("\r\n"));
    fb::Statement q(base, tr);
    q.prepare(
        QStringLiteral("SELECT IDPREFERENCIASUSUARIOS FROM PREFERENCIASUSUARIOS "
                       "WHERE PREFERENCIAS = :PREFERENCIAS AND USUARIO = :USUARIO AND EMPRESA = :EMPRESA"));
    q.setParam(QStringLiteral("PREFERENCIAS"), Numero);
    q.setParam(QStringLiteral("USUARIO"), FIdUsuario);
    q.setParam(QStringLiteral("EMPRESA"), FIdEmpresa);
    q.open();
    const bool existe = q.fetch();
    // The key has to be read before the statement is closed, as the update below finds its row by
    // it.
    const QVariant id = existe ? q.value(0) : QVariant();
    q.close();
    fb::Statement w(base, tr);
    if (existe) {
        // Company, user and number are left alone, because they are what the row was found by.
        w.prepare(
            QStringLiteral("UPDATE PREFERENCIASUSUARIOS SET VALOR = :VALOR, GRUPOEMPRESAS = :GRUPOEMPRESAS "
                           "WHERE IDPREFERENCIASUSUARIOS = :ID"));
        w.setParam(QStringLiteral("ID"), id);
    } else {
        w.prepare(QStringLiteral(
            "INSERT INTO PREFERENCIASUSUARIOS (IDPREFERENCIASUSUARIOS, VALOR, EMPRESA, GRUPOEMPRESAS, "
            "USUARIO, PREFERENCIAS) VALUES (:ID, :VALOR, :EMPRESA, :GRUPOEMPRESAS, :USUARIO, :PREFERENCIAS)"));
        // Only a new row takes a number from the generator, within the same transaction as the
        // insert.
        w.setParam(QStringLiteral("ID"), fb::generatorValue(*base, *tr, QStringLiteral("GENIDPREFERENCIASUSUARIOS")));
        w.setParam(QStringLiteral("EMPRESA"), FIdEmpresa);
        w.setParam(QStringLiteral("USUARIO"), FIdUsuario);
        w.setParam(QStringLiteral("PREFERENCIAS"), Numero);
    }
    // These two parameters appear in both statements, so they are set once after the branch.
    w.setParam(QStringLiteral("VALOR"), valor);
    w.setParam(QStringLiteral("GRUPOEMPRESAS"), FIdGrupoEmpresa);
    w.execute();
}
