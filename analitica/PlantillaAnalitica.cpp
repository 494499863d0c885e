/*
 * Builds the window that shows an analysis as a pivot grid, with printing, export and saved-view
 * controls above it and further views of its data below. The constructor lays out the panels and
 * menus, binds the saved views and printing to the grid, connects the handlers and ends in
 * FormCreate; FormShow completes the start the first time the window appears. CargandoSN spans
 * those two steps, so that ticks set while loading do not count as the user's choice. After that,
 * a tick in the list of facts starts a blinking reminder on the apply button, which lasts until
 * that button is clicked. The combo box used for the facts keeps its ticks in its own item model
 * and paints a fixed text in place of a current item.
 */
#include "analitica/PlantillaAnalitica.h"

#include "analitica/ModuloDatos.h"
#include "analitica/ModuloSesion.h"
#include "modulo/conexion/VariosRutinas.h"
#include "plataforma/informes/dialogs.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvDBEdit.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QStylePainter>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace analitica {

// ================================================================ combo

TJvCheckedComboBox::TJvCheckedComboBox(QWidget *parent) : QComboBox(parent) {
    // The ticks live in this model as the check state of each item, so there is no separate list
    // of choices to keep in step. The combo is its parent and deletes it.
    modelo_ = new QStandardItemModel(this);
    setModel(modelo_);
    setMaxVisibleItems(20);
    // Qt runs the filter installed last first, so eventFilter sees the clicks before the popup's
    // own handling closes the list. A view set later with setView would not carry this filter.
    view()->viewport()->installEventFilter(this);
    // itemChanged covers ticks set by a click and by setChecked alike, so a listener of
    // checksChanged can't tell the user's changes from the program's.
    connect(modelo_, &QStandardItemModel::itemChanged, this, [this] { emit checksChanged(); });
}

// Replaces the whole list; earlier ticks are lost and every new item starts unticked. The blocker
// holds the model's signals until the method returns, so a refill emits no checksChanged.
void TJvCheckedComboBox::setItems(const QStringList &items) {
    const QSignalBlocker b(modelo_);
    modelo_->clear();
    for (const QString &t : items) {
        auto *it = new QStandardItem(t);
        // Without ItemIsSelectable an item can be ticked but not selected.
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        // The check state has to be set explicitly: an item without a value in this role is shown
        // without a check box.
        it->setData(Qt::Unchecked, Qt::CheckStateRole);
        modelo_->appendRow(it);
    }
    update();
}

// An index outside the list gives a null item and so counts as unticked, which lets callers probe
// without checking the range.
bool TJvCheckedComboBox::checked(int i) const {
    const QStandardItem *it = modelo_->item(i);
    return it && it->checkState() == Qt::Checked;
}

// An index outside the list is ignored. A tick that does change is announced through
// checksChanged, just like a click.
void TJvCheckedComboBox::setChecked(int i, bool on) {
    if (QStandardItem *it = modelo_->item(i)) it->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

int TJvCheckedComboBox::checkedCount() const {
    int n = 0;
    // The bool from checked adds as 0 or 1: ticks on items 0 and 2 of a list of four give 1 + 0 +
    // 1 + 0 = 2.
    for (int i = 0; i < modelo_->rowCount(); ++i) n += checked(i);
    return n;
}

// Sets only the text painted in the closed box; the items and their ticks are not touched, and
// later ticks do not alter it.
void TJvCheckedComboBox::setText(const QString &t) {
    texto_ = t;
    update();
}

void TJvCheckedComboBox::showPopup() {
    abierto_ = true;
    // Forgets a press left over from an earlier opening, so that the release of the opening click
    // is not taken for a choice.
    pulsadoEnLista_ = false;
    QComboBox::showPopup();
}

void TJvCheckedComboBox::hidePopup() {
    abierto_ = false;
    QComboBox::hidePopup();
}

bool TJvCheckedComboBox::eventFilter(QObject *o, QEvent *e) {
    // A click ticks or unticks the item and leaves the list open. The release of
    // the click that opened the list falls on the item under the mouse: only a
    // release after a press inside the list counts.
    if (o == view()->viewport() && e->type() == QEvent::MouseButtonPress) pulsadoEnLista_ = true;
    if (o == view()->viewport() && e->type() == QEvent::MouseButtonRelease) {
        // Reads and clears the press in one step, so each press allows one toggle. A release
        // without its press is swallowed too, as otherwise it would reach the popup and close the
        // list.
        if (!std::exchange(pulsadoEnLista_, false)) return true;
        auto *m = static_cast<QMouseEvent *>(e);
        const QModelIndex i = view()->indexAt(m->position().toPoint());
        // A click on the empty area below the last item gives an invalid index and a null item,
        // and nothing is toggled.
        if (QStandardItem *it = modelo_->itemFromIndex(i))
            it->setCheckState(it->checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked);
        // Reporting the release as handled is what keeps the list open, so that several facts can
        // be ticked in one go.
        return true;
    }
    return QComboBox::eventFilter(o, e);
}

// Takes the usual style option and replaces its text and icon before drawing, so the box shows
// what setText stored whichever item is current.
void TJvCheckedComboBox::paintEvent(QPaintEvent *) {
    QStylePainter p(this);
    QStyleOptionComboBox o;
    initStyleOption(&o);
    o.currentText = texto_;
    o.currentIcon = QIcon();
    p.drawComplexControl(QStyle::CC_ComboBox, o);
    p.drawControl(QStyle::CE_ComboBoxLabel, o);
}

// ================================================================ template

namespace {

TqvBoton *boton(QWidget *padre, const char *nombre, const QString &texto, const QString &pista, const QString &icono) {
    return CrearBotonAnalitica(padre, nombre, texto, pista, icono);
}

// Makes a bold, shadowed title label. The parent owns the label and the label owns its shadow
// effect, so the caller has nothing to delete.
QLabel *titulo(QWidget *padre, const char *nombre, const QString &texto, int puntos) {
    auto *l = new QLabel(texto, padre);
    l->setObjectName(QLatin1String(nombre));
    QFont f(QStringLiteral("Tahoma"), puntos, QFont::Bold);
    l->setFont(f);
    l->setStyleSheet(QStringLiteral("color: rgb(20, 60, 130)"));
    auto *sombra = new QGraphicsDropShadowEffect(l);
    sombra->setBlurRadius(4);
    sombra->setOffset(2, 2);
    sombra->setColor(QColor(0, 0, 0, 90));
    l->setGraphicsEffect(sombra);
    return l;
}

// Changes one role on a copy of the button's palette and sets the copy back, so its other colours
// stay as they were.
void colorTexto(TqvBoton *b, const QColor &c) {
    QPalette p = b->palette();
    p.setColor(QPalette::WindowText, c);
    b->setPalette(p);
}

}  // namespace

// The order matters: the bindings take the grid and the menus, the connections use the widgets and
// the Impresion object directly, and FormCreate needs the saved views bound. A new step must come
// after whatever it uses.
TFormPlantillaAnalitica::TFormPlantillaAnalitica(int TipoListado, QWidget *parent)
    : QWidget(parent), tipoListado_(TipoListado) {
    setObjectName(QStringLiteral("FormPlantillaAnalitica"));
    // A plain child widget does not paint its palette's Window colour by itself; this makes the
    // background set below visible.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(244, 243, 234));
    setPalette(pal);
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(4, 4, 4, 4);
    capa->setSpacing(3);
    ConstruirCabecera(capa);
    ConstruirHechos(capa);
    ConstruirRejilla(capa);
    ConstruirMenuExportar();
    ConstruirMenuFavoritos();
    EnlazarDatos();
    ConectarRejilla();
    ConectarMenus();
    ConectarBotones();
    InstalarCambioModo(this, JvOutlookSplitter1);
    FormCreate();
}

// ---------------------------------------------------------------- layout

// The printing, export and saved-view buttons, and the titles.
void TFormPlantillaAnalitica::ConstruirCabecera(QVBoxLayout *capa) {
    PanelFondoCabecera = new QWidget(this);
    PanelFondoCabecera->setObjectName(QStringLiteral("PanelFondoCabecera"));
    auto *cabecera = new QHBoxLayout(PanelFondoCabecera);
    cabecera->setContentsMargins(2, 2, 8, 2);
    qvBotonConfigurarPagina = boton(PanelFondoCabecera, "qvBotonConfigurarPagina", {},
                                    QStringLiteral("Configurar Página"), QStringLiteral("page-setup"));
    qvBotonImprimir =
        boton(PanelFondoCabecera, "qvBotonImprimir", {}, QStringLiteral("Imprimir Documento"), QStringLiteral("print"));
    qvBotonExportarOLAP = boton(PanelFondoCabecera, "qvBotonExportarOLAP", {},
                                QStringLiteral("Exportar Listado Estadístico"), QStringLiteral("save"));
    qvBotonListadoFavoritos = boton(PanelFondoCabecera, "qvBotonListadoFavoritos", {},
                                    QStringLiteral("Listados Estadísticos Predefinidos"), QStringLiteral("open"));
    qvBotonGuardarFavoritos = boton(PanelFondoCabecera, "qvBotonGuardarFavoritos", QStringLiteral("Guardar Favoritos"),
                                    QStringLiteral("Guardar Listado Estadistico"), QStringLiteral("new"));
    for (TqvBoton *b : {qvBotonConfigurarPagina, qvBotonImprimir, qvBotonExportarOLAP, qvBotonListadoFavoritos,
                        qvBotonGuardarFavoritos})
        cabecera->addWidget(b);
    cabecera->addStretch(1);
    auto *titulos = new QVBoxLayout;
    titulos->setSpacing(0);
    // Starts empty. Its text becomes the first half of the title used for printing and exporting,
    // joined to the name of the view shown.
    fcLabelTitulo = titulo(PanelFondoCabecera, "fcLabelTitulo", {}, 13);
    fcLabelTitulo->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    fcLabelTituloListado = titulo(PanelFondoCabecera, "fcLabelTituloListado", QStringLiteral("   Titulo Listado"), 10);
    fcLabelTituloListado->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    titulos->addWidget(fcLabelTitulo);
    titulos->addWidget(fcLabelTituloListado);
    cabecera->addLayout(titulos);
    capa->addWidget(PanelFondoCabecera);
}

// The facts chosen, the count of records and the form's own actions.
void TFormPlantillaAnalitica::ConstruirHechos(QVBoxLayout *capa) {
    PanelFondoHechosSeleccion = new QWidget(this);
    PanelFondoHechosSeleccion->setObjectName(QStringLiteral("PanelFondoHechosSeleccion"));
    PanelFondoHechosSeleccion->setAutoFillBackground(true);
    QPalette gris = PanelFondoHechosSeleccion->palette();
    gris.setColor(QPalette::Window, QColor(224, 224, 224));
    PanelFondoHechosSeleccion->setPalette(gris);
    auto *hechos = new QHBoxLayout(PanelFondoHechosSeleccion);
    hechos->setContentsMargins(4, 3, 4, 3);
    qvBotonPlegar =
        boton(PanelFondoHechosSeleccion, "qvBotonPlegar", QStringLiteral("Plegar"),
              QStringLiteral("Plegar para ver sólo resumen los datos cargados"), QStringLiteral("zoom-fit"));
    qvBotonDesplegar =
        boton(PanelFondoHechosSeleccion, "qvBotonDesplegar", QStringLiteral("Desplegar"),
              QStringLiteral("Desplegar para ver todos los datos cargados"), QStringLiteral("zoom-width"));
    // Plegar and Desplegar stand side by side in the layout but one is visible at a time; their
    // click handlers swap them. At the start folding is the action on offer.
    qvBotonDesplegar->hide();
    JvCheckedComboBoxHechos = new TJvCheckedComboBox(PanelFondoHechosSeleccion);
    JvCheckedComboBoxHechos->setObjectName(QStringLiteral("JvCheckedComboBoxHechos"));
    JvCheckedComboBoxHechos->setMinimumWidth(180);
    QPalette azul = JvCheckedComboBoxHechos->palette();
    azul.setColor(QPalette::Button, QColor(239, 239, 255));
    azul.setColor(QPalette::Base, QColor(239, 239, 255));
    JvCheckedComboBoxHechos->setPalette(azul);
    qvBotonAplicarHechos = boton(PanelFondoHechosSeleccion, "qvBotonAplicarHechos", QStringLiteral(" Hechos"),
                                 QStringLiteral("Aplicar Visualizar los hechos"), QStringLiteral("select"));
    LabelTotalRegistros = new QLabel(QStringLiteral("Total Registros:  0"), PanelFondoHechosSeleccion);
    LabelTotalRegistros->setObjectName(QStringLiteral("LabelTotalRegistros"));
    qvBotonSeleccion = boton(PanelFondoHechosSeleccion, "qvBotonSeleccion", QStringLiteral("Seleccionar Datos"), {},
                             QStringLiteral("expression"));
    qvBotonMasCampos =
        boton(PanelFondoHechosSeleccion, "qvBotonMasCampos", QStringLiteral("Más Campos"), {}, QStringLiteral("field"));
    qvBotonSalir =
        boton(PanelFondoHechosSeleccion, "qvBotonSalir", QStringLiteral("Salir"), {}, QStringLiteral("close"));
    hechos->addWidget(qvBotonPlegar);
    hechos->addWidget(qvBotonDesplegar);
    hechos->addWidget(JvCheckedComboBoxHechos);
    hechos->addWidget(qvBotonAplicarHechos);
    hechos->addSpacing(12);
    hechos->addWidget(LabelTotalRegistros);
    hechos->addStretch(1);
    hechos->addWidget(qvBotonSeleccion);
    hechos->addWidget(qvBotonMasCampos);
    hechos->addWidget(qvBotonSalir);
    capa->addWidget(PanelFondoHechosSeleccion);
}

// The pivot grid with the views under it.
void TFormPlantillaAnalitica::ConstruirRejilla(QVBoxLayout *capa) {
    JvOutlookSplitter1 = new TSplitterAnalitica(this);
    DBPivotGrid = new TDBPivotGrid(JvOutlookSplitter1);
    DBPivotGrid->dataHeaderCaption = QStringLiteral("Datos");
    DBPivotGrid->dataHeaderWidth = 130;
    DBPivotGrid->setRowGrandTotalWidth(257);
    DBPivotGrid->engine().showRowTotals = false;
    // showRowTotals is written directly as a field, so the engine is told afterwards that its
    // options changed.
    DBPivotGrid->engine().optionsChanged();
    DBPivotGrid->style().columnAreaBackground = QColor(192, 192, 192);
    DBPivotGrid->style().columnAreaText = Qt::white;
    DBPivotGrid->style().areaBackground = QColor(244, 243, 234);
    DBPivotGrid->style().gridLines = Qt::gray;
    DBPivotGrid->style().selectedText = Qt::red;
    DBPivotGrid->style().selectedBackground = Qt::white;
    // The lower views are given the pivot grid they belong to, so the grid has to be built first.
    Grid = new TVistasAnalitica(DBPivotGrid, QStringLiteral("  Datos de la Fila  "), JvOutlookSplitter1);
    JvOutlookSplitter1->addWidget(DBPivotGrid);
    JvOutlookSplitter1->addWidget(Grid);
    // The indexes follow the addWidget calls above: 0 is the grid and 1 the views. When the window
    // grows, the grid takes three parts of the extra height or width for each one of the views.
    JvOutlookSplitter1->setStretchFactor(0, 3);
    JvOutlookSplitter1->setStretchFactor(1, 1);
    JvOutlookSplitter1->setSizes({600, 256});
    capa->addWidget(JvOutlookSplitter1, 1);
}

// Each export's entry carries its tag; the old summary has none.
void TFormPlantillaAnalitica::ConstruirMenuExportar() {
    PopupMenuExportar = new QMenu(this);
    PopupMenuExportar->setObjectName(QStringLiteral("PopupMenuExportar"));
    // The tag travels as the action's data; ConectarMenus reads it back and hands it to
    // ExportarClick.
    auto entrada = [this](const QString &texto, int tag) { PopupMenuExportar->addAction(texto)->setData(tag); };
    entrada(QStringLiteral("Excel"), 5);
    PopupMenuExportar->addSeparator();
    entrada(kExcelAntiguo, 1);
    PopupMenuExportar->addSeparator();
    // Added without data on purpose of the routing: ConectarMenus recognises the summary export by
    // its invalid data. Giving this entry a tag would send it to ExportarClick instead.
    PopupMenuExportar->addAction(kExcelAntiguoResumen);
    PopupMenuExportar->addSeparator();
    entrada(QStringLiteral("HTML"), 3);
    PopupMenuExportar->addSeparator();
    entrada(QStringLiteral("Texto"), 2);
    PopupMenuExportar->addSeparator();
    entrada(QStringLiteral("XML"), 4);
}

// The two submenus called Mis Favoritos are different: one hangs from the main menu and the other
// from Informe Predeterminado. All three submenus start empty and are passed on to the saved views
// in EnlazarDatos.
void TFormPlantillaAnalitica::ConstruirMenuFavoritos() {
    PopupMenuInformesPredefinidos = new QMenu(this);
    PopupMenuInformesPredefinidos->setObjectName(QStringLiteral("PopupMenuInformesPredefinidos"));
    MisFavoritos1 = PopupMenuInformesPredefinidos->addMenu(QStringLiteral("Mis Favoritos"));
    MisFavoritos1->setObjectName(QStringLiteral("MisFavoritos1"));
    InformePredeterminado1 = PopupMenuInformesPredefinidos->addMenu(QStringLiteral("Informe Predeterminado"));
    InformePredeterminado1->setObjectName(QStringLiteral("InformePredeterminado1"));
    MisFavoritos2 = InformePredeterminado1->addMenu(QStringLiteral("Mis Favoritos"));
    MisFavoritos2->setObjectName(QStringLiteral("MisFavoritos2"));
    PopupMenuInformesPredefinidos->addSeparator();
    ModificarTitulo1 = PopupMenuInformesPredefinidos->addAction(QStringLiteral("Modificar Título de Favoritos"));
    EliminarFavoritos1 = PopupMenuInformesPredefinidos->addAction(QStringLiteral("Eliminar de Favoritos"));
}

// ---------------------------------------------------------------- bindings

// The saved views over the analysis data, and the printing of the grid.
void TFormPlantillaAnalitica::EnlazarDatos() {
    // Without analysis data Vistas stays null, and the form still opens. That is why each use of
    // Vistas in the handlers tests it first.
    if (Datos) {
        Vistas = std::make_unique<TVistasFavoritos>(*Datos, tipoListado_, *DBPivotGrid);
        Vistas->MisFavoritos1 = MisFavoritos1;
        Vistas->InformePredeterminado1 = InformePredeterminado1;
        Vistas->MisFavoritos2 = MisFavoritos2;
    }
    // Created with or without data, so the printing handlers use it without a test.
    Impresion = std::make_unique<TImpresionRejilla>(*DBPivotGrid, QString());
}

// ---------------------------------------------------------------- handlers' connections

// The template's drawing of the cells and the title of the view shown.
void TFormPlantillaAnalitica::ConectarRejilla() {
    DBPivotGrid->onCustomDrawCell = [this](pivot::CellDraw &c) { PintarCelda(c); };
    // The title shown here is also read back when printing and exporting, so both follow the view
    // on screen.
    DBPivotGrid->OnMostrarTitulo = [this](const QString &t) { fcLabelTituloListado->setText(t); };
}

void TFormPlantillaAnalitica::ConectarMenus() {
    // Connects the entries present at this moment; one added to the export menu later needs its
    // own connection.
    for (QAction *a : PopupMenuExportar->actions()) {
        if (a->isSeparator()) continue;
        if (!a->data().isValid()) {
            connect(a, &QAction::triggered, this, [this] { ui::guard([&] { ExportarResumenDatos(); }); });
            continue;
        }
        // Copied to a local and captured by value, so each entry keeps its own tag: choosing HTML
        // calls ExportarClick(3).
        const int tag = a->data().toInt();
        connect(a, &QAction::triggered, this, [this, tag] { ui::guard([&] { ExportarClick(tag); }); });
    }
    connect(ModificarTitulo1, &QAction::triggered, this, [this] {
        ui::guard([&] {
            if (Vistas) Vistas->ModificarTituloFavoritos();
        });
    });
    connect(EliminarFavoritos1, &QAction::triggered, this, [this] {
        ui::guard([&] {
            if (Vistas) Vistas->EliminarDeFavoritos();
        });
    });
}

void TFormPlantillaAnalitica::ConectarBotones() {
    connect(qvBotonConfigurarPagina, &TqvBoton::clicked, this,
            [this] { ui::guard([&] { Impresion->ConfigurarPagina(this); }); });
    connect(qvBotonImprimir, &TqvBoton::clicked, this, [this] {
        ui::guard([&] {
            // Composed at each click, so it reflects the current labels. simplified also collapses
            // inner runs of spaces: an empty first title and "   Titulo Listado" print as "Titulo
            // Listado".
            Impresion->Ajustes.title =
                (fcLabelTitulo->text() + QLatin1Char(' ') + fcLabelTituloListado->text()).simplified();
            Impresion->VistaPrevia(false);
        });
    });
    connect(qvBotonExportarOLAP, &TqvBoton::clicked, this, [this] { MostrarMenuEmergente(PopupMenuExportar); });
    connect(qvBotonListadoFavoritos, &TqvBoton::clicked, this,
            [this] { MostrarMenuEmergente(PopupMenuInformesPredefinidos); });
    connect(qvBotonGuardarFavoritos, &TqvBoton::clicked, this,
            [this] { ui::guard([&] { qvBotonGuardarFavoritosClick(); }); });
    connect(qvBotonPlegar, &TqvBoton::clicked, this, [this] { ui::guard([&] { qvBotonPlegarClick(); }); });
    connect(qvBotonDesplegar, &TqvBoton::clicked, this, [this] { ui::guard([&] { qvBotonDesplegarClick(); }); });
    connect(qvBotonSalir, &TqvBoton::clicked, this, [this] { qvBotonSalirClick(); });
    connect(qvBotonSeleccion, &TqvBoton::clicked, this, [this] { ui::guard([&] { qvBotonSeleccionClick(); }); });
    connect(qvBotonMasCampos, &TqvBoton::clicked, this, [this] { ui::guard([&] { qvBotonMasCamposClick(); }); });
    connect(qvBotonAplicarHechos, &TqvBoton::clicked, this,
            [this] { ui::guard([&] { qvBotonAplicarHechosClick(); }); });
    connect(qvBotonAplicarHechos, &TqvBoton::mouseEntered, this, [this] { DBPivotGrid->view()->setFocus(); });
    connect(JvCheckedComboBoxHechos, &TJvCheckedComboBox::checksChanged, this,
            [this] { JvCheckedComboBoxHechosChange(); });
    // The timer repeats, so a full blink of two states takes one second. It is only set up here;
    // the first change of a tick starts it.
    TimerSeleccion.setInterval(500);
    connect(&TimerSeleccion, &QTimer::timeout, this, [this] { TimerSeleccionTimer(); });
}

// The members go before the QWidget base deletes the child widgets, so Vistas and Impresion, both
// built on a reference to the grid, are destroyed while the grid still exists.
TFormPlantillaAnalitica::~TFormPlantillaAnalitica() = default;

void TFormPlantillaAnalitica::FormCreate() {
    // From here until the end of FormShow, JvCheckedComboBoxHechosChange ignores the ticks. Code
    // that sets the initial ticks belongs in that interval, or the reminder would start by itself.
    CargandoSN = true;
    if (Vistas) ui::guard([&] { Vistas->CargarMenusFavoritos(0); });
    // An empty grid has no cell (0, 0) to focus.
    if (DBPivotGrid->model()->rowCount() > 0 && DBPivotGrid->model()->columnCount() > 0)
        DBPivotGrid->setFocusedCell(0, 0);
}

// Qt sends this event again whenever the window is hidden and shown, but FormShow must run once,
// since it would reset the view's name, the tabs and the apply button.
void TFormPlantillaAnalitica::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    if (mostrada_) return;
    // Set before the call, so that a further show event raised while FormShow runs does not enter
    // it again.
    mostrada_ = true;
    ui::guard([&] { FormShow(); });
}

void TFormPlantillaAnalitica::FormShow() {
    if (Vistas) Vistas->NombreListadoActual.clear();
    JvCheckedComboBoxHechos->setText(QStringLiteral("    HECHOS - MEDIDAS"));
    // The summary first and then the chart, so that the chart's tab is the one shown.
    Grid->ActivarNivel(0);
    Grid->ActivarNivel(1);
    // Nothing is pending yet; the button is enabled by the first change of a tick.
    qvBotonAplicarHechos->setEnabled(false);
    // Last step of the start: from here on a change of ticks counts as the user's.
    CargandoSN = false;
}

void TFormPlantillaAnalitica::JvCheckedComboBoxHechosChange() {
    if (CargandoSN) return;
    // Starting a running timer restarts its interval, so after each tick the red "Aplicar" set
    // below stays for a full half second before the blink goes on.
    TimerSeleccion.start();
    qvBotonAplicarHechos->setEnabled(true);
    colorTexto(qvBotonAplicarHechos, Qt::red);
    qvBotonAplicarHechos->SetCaption(QStringLiteral("Aplicar"));
}

// The caption itself is the blink's state. After a change it reads "Aplicar" in red; the first
// timeout turns it to "Hechos" in black, the second back to "Aplicar" in red. Any other caption
// counts as "Hechos", so renaming it in one place alone breaks the alternation.
void TFormPlantillaAnalitica::TimerSeleccionTimer() {
    const bool rojo = qvBotonAplicarHechos->Caption() != QLatin1String("Aplicar");
    colorTexto(qvBotonAplicarHechos, rojo ? QColor(Qt::red) : QColor(Qt::black));
    qvBotonAplicarHechos->SetCaption(rojo ? QStringLiteral("Aplicar") : QStringLiteral("Hechos"));
}

void TFormPlantillaAnalitica::qvBotonAplicarHechosClick() {
    // Without this stop the next timeout would find "Hechos" and turn the disabled button back to
    // a red "Aplicar".
    TimerSeleccion.stop();
    colorTexto(qvBotonAplicarHechos, Qt::black);
    qvBotonAplicarHechos->SetCaption(QStringLiteral("Hechos"));
    qvBotonAplicarHechos->setEnabled(false);
}

// Folds the row groups alone; the column groups keep their state. Swapping the buttons then offers
// the opposite action, which qvBotonDesplegarClick undoes in the same way.
void TFormPlantillaAnalitica::qvBotonPlegarClick() {
    DBPivotGrid->collapseAll(pivot::Area::Row);
    qvBotonPlegar->hide();
    qvBotonDesplegar->show();
}

void TFormPlantillaAnalitica::qvBotonDesplegarClick() {
    DBPivotGrid->expandAll(pivot::Area::Row);
    qvBotonDesplegar->hide();
    qvBotonPlegar->show();
}

void TFormPlantillaAnalitica::qvBotonSalirClick() {
    // The program ends with its main window.
    if (QWidget *w = window()) w->close();
}

void TFormPlantillaAnalitica::ExportarClick(int Tag) {
    // The file carries the row headers only: the filter and column areas stay out.
    ExportarRejilla(*DBPivotGrid, Tag, pivot::PivotGrid::RowHeaders, this, TituloAnalisis());
}

// Trims each label and then the joined text, so an empty label leaves no stray space at either
// end. Unlike the printed title, spaces inside a label are kept.
QString TFormPlantillaAnalitica::TituloAnalisis() const {
    return (fcLabelTitulo->text().trimmed() + QLatin1Char(' ') + fcLabelTituloListado->text().trimmed()).trimmed();
}

// Exports the data set behind the summary view, not the pivot grid, which is why it has its own
// path apart from ExportarClick and its tags.
void TFormPlantillaAnalitica::ExportarResumenDatos() {
    ExportarExcel(&Grid->PivotGridSummaryDataSet, QString(), QStringLiteral("Resumen Datos"));
}

void TFormPlantillaAnalitica::qvBotonGuardarFavoritosClick() {
    if (Vistas) Vistas->GuardarVistaPreguntando(this);
}

// Called for each cell drawn, with the cell's defaults already in c. The rules run from general to
// particular and a later one overrides an earlier one, so their order decides the final colours.
void TFormPlantillaAnalitica::PintarCelda(pivot::CellDraw &c) const {
    if (CantidadHechos > 1) {
        // Shades alternate columns from 0 up to 54, in value rows only: column 2 is shaded, 3 is
        // not, and neither is 56. Total rows get their own background below.
        if (c.column % 2 == 0 && c.column <= 54 && c.rowKind == pivot::Result::LineKind::Value)
            c.background = QToolTip::palette().color(QPalette::ToolTipBase);
        // The index is tested before the cast because a negative one would become a huge size_t; a
        // cell without a data field gives null and skips the red rule.
        const pivot::Field *f = c.result && c.dataIndex >= 0 ? c.result->dataFields()[size_t(c.dataIndex)] : nullptr;
        if (f && f->name().compare(QLatin1String("Resultado"), Qt::CaseInsensitive) == 0 && c.value < 0)
            c.foreground = Qt::red;
        // Blanks the text of a zero but leaves its value alone. With a single fact, zeros stay
        // visible.
        if (c.value == 0) c.text.clear();
    }
    if (c.selected) {
        c.foreground = Qt::red;
        c.font.setBold(true);
    }
    // Total rows replace the foreground chosen so far, so a negative "Resultado" shows there in
    // dark red. The selection is tested again because its red would otherwise be lost. The grand
    // total also grows by two points, for example from 9 to 11.
    if (c.rowKind == pivot::Result::LineKind::GrandTotal) {
        c.font.setPointSizeF(c.font.pointSizeF() + 2);
        c.font.setBold(true);
        c.foreground = c.selected ? Qt::red : QColor(128, 0, 0);
        c.background = QColor(239, 239, 248);
    } else if (c.rowKind == pivot::Result::LineKind::Total) {
        c.font.setBold(true);
        c.foreground = c.selected ? Qt::red : QColor(128, 0, 0);
        c.background = QColor(239, 239, 248);
    }
}

}  // namespace analitica
