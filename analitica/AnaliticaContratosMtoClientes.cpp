/*
 * Runs the window of the customer pivot analysis. The constructor builds the controls, then ties
 * the saved views and the printing to the grid, then connects the handlers, each stage using
 * pointers the earlier ones set. The first show starts a one-shot timer that opens the selection
 * dialog, and the dialog's load callback swaps the grid's data before settings, favourites,
 * expansion and label are refreshed over it. The checkable menu actions are the state shared by
 * the settings file, the export and the expansion of rows. A change made by the user is written at
 * once with its own keys, while the destructor writes the whole set, and only when a load has read
 * the file before.
 */
#include "analitica/AnaliticaContratosMtoClientes.h"

#include "analitica/ConfiguracionPivotes.h"
#include "analitica/ModuloDatos.h"
#include "analitica/SeleccionDatos_AnaliticaContratosMtoClientes.h"
#include "plataforma/informes/dialogs.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvDBEdit.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <cmath>

namespace analitica {

// The constructor does not set this pointer. The destructor clears it when it still points to the
// window being destroyed, so that it does not dangle.
TFormAnaliticaContratosMtoClientes *FormAnaliticaContratosMtoClientes = nullptr;

namespace {

// Section for the keys of kClaves and for FAVORITOS. Values already stored under another section
// name would not be found, and the checks would then load as false.
const char *kSeccion = "CONFIGURACION";

// The words of the label: opening words in the data, column and row areas, and the later ones.
struct Palabras {
    // campo must equal the field's name exactly, because the lookup compares whole strings. The
    // column and row openings start with their own space, since the three parts of the label are
    // joined with nothing between them.
    const char *campo, *datos, *columnas, *filas, *despues;
};
// A field without a row here is left out of the label, so a new pivot field has to be added to be
// named. The literals are decoded with fromUtf8 and must stay in UTF-8.
const Palabras kPalabras[] = {
    {"DBPivotGridFieldCodCliente", "El Cod. Cliente", " por Cod. Cliente", " filtrado por: Cod. Cliente",
     "Cod. Cliente"},
    {"DBPivotGridFieldNomCliente", "El Nombre Cliente", " por Nombre Cliente", " filtrado por: Nombre Cliente",
     "Nombre Cliente"},
    {"DBPivotGridFieldPeriodo", "El Periodo", "  por Periodo", " filtrado por: Periodo", "Periodo"},
    {"DBPivotGridFieldCantidad", "La Cantidad Línea", " por Cantidad Línea", " filtrado por: Cantidad Línea",
     "Cantidad Línea"},
    {"DBPivotGridFieldPrecio", "El Precio Línea", " por Precio Línea", " filtrado por: Precio Línea", "Precio Línea"},
    {"DBPivotGridFieldCodTipoContrato", "El Cod. Tipo Contrato", " por Cod. Tipo Contrato",
     " filtrado por: Cod. Tipo Contrato", "Cod. Tipo Contrato"},
    {"DBPivotGridFieldLocalidadCliente", "La Localidad Cliente", " por Localidad Cliente",
     " filtrado por: Localidad Cliente", "Localidad Cliente"},
    {"DBPivotGridFieldProvinciaCliente", "La ProvinciaCliente", " por ProvinciaCliente",
     " filtrado por: ProvinciaCliente", "Provincia Cliente"},
    {"DBPivotGridFieldCodPostal", "El Cod. Postal", " por Cod. Postal", " filtrado por: Cod. Postal", "Cod. Postal"},
    {"DBPivotGridFieldAgente", "El Agente", " por Agente", " filtrado por: Agente", "Agente"},
    {"DBPivotGridFieldNombreContrato", "El Nombre Contrato", " por Nombre Contrato", " filtrado por: Nombre Contrato",
     "Nombre Contrato"},
    {"DBPivotGridFieldFormaPago", "La Forma Pago", " por Forma Pago", " filtrado por: Forma Pago", "Forma Pago"},
    {"DBPivotGridFieldImporte", "El Importe Línea", " por Importe Línea", " filtrado por: Importe Línea",
     "Importe Línea"},
};

// Exact, case-sensitive search. Null tells the caller that the field has no words; otherwise the
// pointer refers to the static table and is not to be freed.
const Palabras *palabras(const QString &campo) {
    for (const Palabras &p : kPalabras)
        if (campo == QLatin1String(p.campo)) return &p;
    return nullptr;
}

// The keys of the settings file and the checks they hold.
struct Clave {
    const char *clave;
    // A pointer to member rather than to an action: the table is shared by all windows and is
    // resolved with this->*, so the action must exist by the time a key is loaded or saved.
    QAction *TFormAnaliticaContratosMtoClientes::*accion;
};
// The load, the full save and the partial save all walk this table, so a check added here is
// handled by the three. The members named must stay public, as the table lives outside the class.
// Renaming a key abandons its stored value, and the next load reads false.
const Clave kClaves[] = {
    {"ExportarOpcionesDeFiltros", &TFormAnaliticaContratosMtoClientes::ExportarOpcionesdeFiltros1},
    {"ExportarFiltrosDeColumna", &TFormAnaliticaContratosMtoClientes::ExportarFiltrosdeColumna1},
    {"ExportarFiltrosDeLinea", &TFormAnaliticaContratosMtoClientes::ExportarFiltrosdeLinea1},
    {"DatosDesplegados", &TFormAnaliticaContratosMtoClientes::DatosDesplegados1},
    {"TOTALPORCOLUMNA_PorClienteAnio1", &TFormAnaliticaContratosMtoClientes::PorClienteAnio1},
    {"TOTALPORCOLUMNA_PorClienteAnio2", &TFormAnaliticaContratosMtoClientes::PorClienteAnio2},
    {"TOTALPORCOLUMNA_PorClienteAnio3", &TFormAnaliticaContratosMtoClientes::PorClienteAnio3},
};

// The button belongs to padre, so callers keep the pointer without deleting it.
QToolButton *botonImagen(QWidget *padre, const char *nombre, const QString &pista, const QString &icono) {
    auto *b = new QToolButton(padre);
    b->setObjectName(QLatin1String(nombre));
    b->setToolTip(pista);
    b->setIcon(rpt::toolIcon(icono));
    b->setIconSize(QSize(22, 22));
    b->setAutoRaise(true);
    return b;
}

}  // namespace

// One pass over the fields fills three texts, joined as data, columns and rows whatever the order
// in which the areas turn up. With the amount in the data area and the agent and then the period
// in the rows, the result is "El Importe Línea filtrado por: Agente, Periodo". When no visible
// field has words the text is empty.
QString TextoOrdenadoPorClientes(const pivot::PivotGrid &Rejilla) {
    QString datos, columnas, filas;
    for (const pivot::Field *f : Rejilla.fields()) {
        if (!f->visible()) continue;
        const Palabras *p = palabras(f->name());
        if (!p) continue;
        // An empty text means this is the first field of its area, which brings the opening
        // phrase; the following ones add a comma and the short name.
        auto anadir = [p](QString &texto, const char *apertura) {
            texto +=
                texto.isEmpty() ? QString::fromUtf8(apertura) : QStringLiteral(", ") + QString::fromUtf8(p->despues);
        };
        switch (f->area()) {
            case pivot::Area::Data:
                anadir(datos, p->datos);
                break;
            case pivot::Area::Column:
                anadir(columnas, p->columnas);
                break;
            case pivot::Area::Row:
                anadir(filas, p->filas);
                break;
            // A visible field in another area leaves no trace in the label.
            default:
                break;
        }
    }
    return datos + columnas + filas;
}

TFormAnaliticaContratosMtoClientes::TFormAnaliticaContratosMtoClientes(int Empresa, int TipoListado,
                                                                       const QString &Carpeta, QWidget *parent)
    : QWidget(parent), empresa_(Empresa), tipoListado_(TipoListado), carpeta_(Carpeta) {
    setObjectName(QStringLiteral("FormAnaliticaContratosMtoClientes"));
    setWindowTitle(QStringLiteral("  Analítica Contratos de Mantenimiento Clientes"));
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    setAutoFillBackground(true);
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(4, 4, 4, 4);
    capa->setSpacing(3);
    // The three builders append to the same layout, so the order of these calls is the order on
    // screen.
    ConstruirTitulo(capa);
    ConstruirHerramientas(capa);
    ConstruirRejilla(capa);
    // Has to come before EnlazarDatos, which hands the menus to Vistas, and before ConectarMenus,
    // which walks the actions created here.
    ConstruirBarraMenus();
    // Has to come before ConectarRejilla, which returns early when Vistas is null and would then
    // leave the choice of a default view without its callback.
    EnlazarDatos();
    ConectarRejilla();
    ConectarMenus();
    ConectarBotones();
    InstalarCambioModo(this, JvOutlookSplitter1);
    // Started by the first show. It fires once, half a second later, and opens the selection
    // dialog without the user asking for it.
    Timer1.setInterval(500);
    Timer1.setSingleShot(true);
    connect(&Timer1, &QTimer::timeout, this, [this] { ui::guard([&] { SeleccionarDatos(); }); });

    // Fills the favourites before there is any data; the load callback does it again after each
    // load.
    if (Vistas) ui::guard([&] { CargarMenusFavoritos(0); });
}

// ---------------------------------------------------------------- layout

void TFormAnaliticaContratosMtoClientes::ConstruirTitulo(QVBoxLayout *capa) {
    LabelTitulo = new QLabel(QStringLiteral("Analítica Contratos de Mantenimiento Clientes"), this);
    LabelTitulo->setObjectName(QStringLiteral("LabelTitulo"));
    LabelTitulo->setFont(QFont(QStringLiteral("Tahoma"), 13, QFont::Bold));
    LabelTitulo->setStyleSheet(QStringLiteral("color: rgb(20, 60, 130)"));
    capa->addWidget(LabelTitulo);
}

// What the grid shows, the actions on the data and the printing.
void TFormAnaliticaContratosMtoClientes::ConstruirHerramientas(QVBoxLayout *capa) {
    auto *herramientas = new QWidget(this);
    herramientas->setObjectName(QStringLiteral("PanelHerramientas"));
    auto *fila = new QHBoxLayout(herramientas);
    fila->setContentsMargins(2, 2, 2, 2);
    LabelFiltradoPor = new QLabel(QStringLiteral("Ordenado por..."), herramientas);
    LabelFiltradoPor->setObjectName(QStringLiteral("LabelFiltradoPor"));
    LabelFiltradoPor->setStyleSheet(QStringLiteral("color: rgb(128, 0, 0); font-weight: bold"));
    // A long label takes more lines beside the buttons, never cut by them; the whole text also stays in its tip.
    QSizePolicy lineas(QSizePolicy::Ignored, QSizePolicy::Minimum);
    // The Ignored width keeps a long text from widening the row. The height is then worked out
    // from the width that remains, which needs both this flag and the word wrap below.
    lineas.setHeightForWidth(true);
    LabelFiltradoPor->setSizePolicy(lineas);
    LabelFiltradoPor->setWordWrap(true);
    BotonGuardarVista = CrearBotonAnalitica(herramientas, "BotonGuardarVista", QStringLiteral(" Guardar Vista"),
                                            QStringLiteral("Guardar la vista configurada"), QStringLiteral("new"));
    qvBotonSeleccionarDatos = CrearBotonAnalitica(
        herramientas, "qvBotonSeleccionarDatos", QStringLiteral("Seleccionar Datos"), {}, QStringLiteral("expression"));
    BotonPlegar = CrearBotonAnalitica(herramientas, "BotonPlegar", QStringLiteral("     Plegar Datos"),
                                      QStringLiteral("Ocultar los datos mostrados"), QStringLiteral("zoom-fit"));
    // Starts hidden as the counterpart of BotonDesplegar: the two click handlers show one button
    // and hide the other.
    BotonPlegar->hide();
    BotonDesplegar = CrearBotonAnalitica(herramientas, "BotonDesplegar", QStringLiteral("  Desplegar Datos"),
                                         QStringLiteral("Desplegar para ver todos los datos cargados"),
                                         QStringLiteral("zoom-width"));
    qvBotonMasCampos = CrearBotonAnalitica(herramientas, "qvBotonMasCampos", QStringLiteral("Más Campos"), {},
                                           QStringLiteral("field"));
    auto *barra = new QToolBar(herramientas);
    barra->setObjectName(QStringLiteral("ToolBar1"));
    BotonConfigurarPagina =
        botonImagen(barra, "BotonConfigurarPagina", QStringLiteral("Configurar Página"), QStringLiteral("page-setup"));
    BotonPrevisualizar =
        botonImagen(barra, "BotonPrevisualizar", QStringLiteral("Vista preliminar"), QStringLiteral("preview"));
    BotonImprimir = botonImagen(barra, "BotonImprimir", QStringLiteral("Imprimir Documento"), QStringLiteral("print"));
    BotonConfigurarImpresion = botonImagen(barra, "BotonConfigurarImpresion", QStringLiteral("Diseñador de impresión"),
                                           QStringLiteral("design"));
    for (QToolButton *b : {BotonConfigurarPagina, BotonPrevisualizar, BotonImprimir, BotonConfigurarImpresion})
        barra->addWidget(b);
    // The label alone has a stretch, so it takes the width the buttons leave and they keep their
    // own size.
    fila->addWidget(LabelFiltradoPor, 1);
    for (TqvBoton *b : {BotonGuardarVista, qvBotonSeleccionarDatos, BotonPlegar, BotonDesplegar, qvBotonMasCampos})
        fila->addWidget(b);
    fila->addWidget(barra);
    capa->addWidget(herramientas);
}

// The pivot grid with the views under it.
void TFormAnaliticaContratosMtoClientes::ConstruirRejilla(QVBoxLayout *capa) {
    JvOutlookSplitter1 = new TSplitterAnalitica(this);
    JvOutlookSplitter1->setObjectName(QStringLiteral("JvOutlookSplitter1"));
    DBPivotGrid = new TDBPivotGrid(JvOutlookSplitter1);
    DBPivotGrid->dataHeaderCaption = QStringLiteral("Datos");
    DBPivotGrid->dataHeaderWidth = 120;
    DBPivotGrid->setRowGrandTotalWidth(330);
    // Has to run before the loop below, which picks each minimum width from the area the field is
    // in.
    ConfigurarPivoteClientes(*DBPivotGrid);
    // Done once, from the starting layout: 120 for the fields in the data area and 0 for the
    // others. Moving a field later does not run this again.
    for (pivot::Field *f : DBPivotGrid->fields()) f->setMinWidth(f->area() == pivot::Area::Data ? 120 : 0);
    Grid = new TVistasAnalitica(DBPivotGrid, QStringLiteral("  Todos los Datos  "), JvOutlookSplitter1);
    Grid->setObjectName(QStringLiteral("Grid"));
    JvOutlookSplitter1->addWidget(DBPivotGrid);
    JvOutlookSplitter1->addWidget(Grid);
    // The indexes follow the two addWidget calls above: 0 is the grid and 1 the views. The weights
    // 3 and 1 mean that of 400 extra pixels about 300 go to the grid and 100 to the views.
    JvOutlookSplitter1->setStretchFactor(0, 3);
    JvOutlookSplitter1->setStretchFactor(1, 1);
    capa->addWidget(JvOutlookSplitter1, 1);
}

// The menu bar: export, saved views, settings, the selection and leaving.
void TFormAnaliticaContratosMtoClientes::ConstruirBarraMenus() {
    mmMain = new QMenuBar(this);
    mmMain->setObjectName(QStringLiteral("mmMain"));
    mmMain->hide();  // shown by the main window that takes it
    // A guarded pointer to the same bar, which turns null if the bar is deleted. The actions of
    // the checks belong to this bar's menus and die with it, so the destructor tests barra_ before
    // reading them.
    barra_ = mmMain;
    exportar_ = mmMain->addMenu(QStringLiteral("Exportar"));
    exportar_->setObjectName(QStringLiteral("Exportar1"));
    // Each export's entry carries its tag.
    for (const auto &[texto, tag] :
         {std::pair{QStringLiteral("Excel"), 5}, std::pair{kExcelAntiguo, 1}, std::pair{QStringLiteral("HTML"), 3},
          std::pair{QStringLiteral("Texto"), 2}, std::pair{QStringLiteral("XML"), 4}})
        exportar_->addAction(texto)->setData(tag);
    QMenu *informes = mmMain->addMenu(QStringLiteral("Informes Predefinidos"));
    informes->setObjectName(QStringLiteral("InformesPredefinidos1"));
    MisFavoritos1 = informes->addMenu(QStringLiteral("Mis Favoritos"));
    MisFavoritos1->setObjectName(QStringLiteral("MisFavoritos1"));
    ConstruirMenuConfiguracion();
    seleccionar_ = mmMain->addAction(QStringLiteral("Seleccionar Datos"));
    seleccionar_->setObjectName(QStringLiteral("SeleccionarDatos1"));
    salir_ = mmMain->addAction(QStringLiteral("S&alir"));
    salir_->setObjectName(QStringLiteral("Salir1"));
    salir_->setShortcut(QKeySequence(QStringLiteral("Alt+X")));
}

// "Configuración": what to export, what to see at the start, and the saved views' upkeep.
void TFormAnaliticaContratosMtoClientes::ConstruirMenuConfiguracion() {
    QMenu *configuracion = mmMain->addMenu(QStringLiteral("Configuración"));
    configuracion->setObjectName(QStringLiteral("Configuracion1"));
    // A disabled action serves as a heading inside the menu: it is shown but the user cannot
    // trigger it.
    auto cabecera = [configuracion](const QString &t) { configuracion->addAction(t)->setEnabled(false); };
    // Qt flips a checkable action before it emits triggered, so the handlers can save the new
    // state just by reading isChecked.
    auto marca = [configuracion](const QString &t, const char *nombre) {
        QAction *a = configuracion->addAction(t);
        a->setObjectName(QLatin1String(nombre));
        a->setCheckable(true);
        return a;
    };
    cabecera(QStringLiteral("Datos a Exportar"));
    ExportarOpcionesdeFiltros1 = marca(QStringLiteral("Exportar Opciones de Filtros"), "ExportarOpcionesdeFiltros1");
    ExportarFiltrosdeColumna1 = marca(QStringLiteral("Exportar Filtros de Columna"), "ExportarFiltrosdeColumna1");
    ExportarFiltrosdeLinea1 = marca(QStringLiteral("Exportar Filtros de Línea"), "ExportarFiltrosdeLinea1");
    configuracion->addSeparator();
    cabecera(QStringLiteral("Al Iniciar el Programa VER"));
    DatosDesplegados1 = marca(QStringLiteral("Datos Desplegados"), "DatosDesplegados1");
    InformePredeterminado1 = configuracion->addMenu(QStringLiteral("Informe Predeterminado"));
    InformePredeterminado1->setObjectName(QStringLiteral("InformePredeterminado1"));
    MisFavoritos2 = InformePredeterminado1->addMenu(QStringLiteral("Mis Favoritos"));
    MisFavoritos2->setObjectName(QStringLiteral("MisFavoritos2"));
    InformePredeterminado1->addSeparator();
    InformePredeterminado1->addAction(QStringLiteral("Totales Generales"))
        ->setObjectName(QStringLiteral("TotalesGenerales1"));
    // Like marca, but in the submenu of the default report. A click on these goes through Vistas
    // instead of being saved directly.
    auto venta = [this](const QString &t, const char *nombre) {
        QAction *a = InformePredeterminado1->addAction(t);
        a->setObjectName(QLatin1String(nombre));
        a->setCheckable(true);
        return a;
    };
    PorClienteAnio1 = venta(QStringLiteral("Venta Neta por Meses (Cliente, Años)"), "PorClienteAnio1");
    PorClienteAnio2 =
        venta(QStringLiteral("Venta Neta por Semestres, Trimestes y Meses (Cliente, Años)"), "PorClienteAnio2");
    PorClienteAnio3 =
        venta(QStringLiteral("Venta Neta, Venta Bruta, Dto. Linea, Beneficio (Cliente, Años)"), "PorClienteAnio3");
    configuracion->addSeparator();
    // This menu and the next are created empty and handed to Vistas by EnlazarDatos.
    EliminardeFavoritos1 = configuracion->addMenu(QStringLiteral("Eliminar de Favoritos"));
    EliminardeFavoritos1->setObjectName(QStringLiteral("EliminardeFavoritos1"));
    ModificarTitulodeFavoritos1 = configuracion->addMenu(QStringLiteral("Modificar Título de Favoritos"));
    ModificarTitulodeFavoritos1->setObjectName(QStringLiteral("ModificarTitulodeFavoritos1"));
}

// ---------------------------------------------------------------- bindings

// The saved views over the analysis data, and the printing of the grid.
void TFormAnaliticaContratosMtoClientes::EnlazarDatos() {
    // Without the data module Vistas stays null, and the other methods test it before each use.
    // Impresion does not depend on Datos, so the print buttons use it without a test. Both are
    // members and are destroyed before the QWidget base deletes its children, so they go before
    // the grid they were built on.
    if (Datos) {
        Vistas = std::make_unique<TVistasFavoritos>(*Datos, tipoListado_, *DBPivotGrid);
        Vistas->MisFavoritos1 = MisFavoritos1;
        Vistas->InformePredeterminado1 = InformePredeterminado1;
        Vistas->MisFavoritos2 = MisFavoritos2;
        Vistas->EliminarDeFavoritos1 = EliminardeFavoritos1;
        Vistas->ModificarTituloDeFavoritos1 = ModificarTitulodeFavoritos1;
    }
    Impresion = std::make_unique<TImpresionRejilla>(*DBPivotGrid,
                                                    QStringLiteral("Analítica Contratos de Mantenimiento Clientes"));
}

// ---------------------------------------------------------------- handlers' connections

// The grid's drawing, the label that follows the view shown, and the default view chosen.
void TFormAnaliticaContratosMtoClientes::ConectarRejilla() {
    DBPivotGrid->onCustomDrawCell = [this](pivot::CellDraw &c) { PintarCelda(c); };
    // A saved view applied changes what the grid shows: the label follows.
    DBPivotGrid->OnMostrarTitulo = [this](const QString &) { CambiarLabelOrdenadoPor(); };
    if (!Vistas) return;
    // The default chosen is kept at once, like the checks: the three items the choice
    // clears, and the view's position when a view was chosen.
    Vistas->AlElegirPredeterminado = [this](bool vista) {
        GuardarClaves({PorClienteAnio1, PorClienteAnio2, PorClienteAnio3}, vista);
    };
}

void TFormAnaliticaContratosMtoClientes::ConectarMenus() {
    // The tag was stored in each action's data when the menu was built, so entries can be
    // reordered freely: "Excel" passes 5 and "HTML" passes 3 wherever they stand. It is captured
    // by value because the loop variable is gone when the click arrives.
    for (QAction *a : exportar_->actions()) {
        const int tag = a->data().toInt();
        connect(a, &QAction::triggered, this, [this, tag] { ui::guard([&] { ExportarClick(tag); }); });
    }
    // Kept at once, alone: the next load reads the file again.
    for (QAction *a :
         {ExportarOpcionesdeFiltros1, ExportarFiltrosdeColumna1, ExportarFiltrosdeLinea1, DatosDesplegados1})
        connect(a, &QAction::triggered, this, [this, a] { ui::guard([&] { GuardarClaves({a}, false); }); });
    // No save is made here, since that is the task of AlElegirPredeterminado. Without Vistas the
    // check merely flips in the menu and waits for the full save at destruction.
    for (QAction *a : {PorClienteAnio1, PorClienteAnio2, PorClienteAnio3})
        connect(a, &QAction::triggered, this, [this, a] {
            ui::guard([&] {
                if (Vistas) Vistas->ElegirPredeterminado(a);
            });
        });
    connect(seleccionar_, &QAction::triggered, this, [this] { ui::guard([&] { SeleccionarDatos(); }); });
    // window() is the top-level window that holds this one, so when the form is embedded in
    // another window this closes the outer one.
    connect(salir_, &QAction::triggered, this, [this] {
        if (QWidget *w = window()) w->close();
    });
}

void TFormAnaliticaContratosMtoClientes::ConectarBotones() {
    connect(BotonGuardarVista, &TqvBoton::clicked, this, [this] { ui::guard([&] { BotonGuardarVistaClick(); }); });
    connect(qvBotonSeleccionarDatos, &TqvBoton::clicked, this, [this] { ui::guard([&] { SeleccionarDatos(); }); });
    connect(BotonPlegar, &TqvBoton::clicked, this, [this] { ui::guard([&] { BotonPlegarClick(); }); });
    connect(BotonDesplegar, &TqvBoton::clicked, this, [this] { ui::guard([&] { BotonDesplegarClick(); }); });
    connect(qvBotonMasCampos, &TqvBoton::clicked, this, [this] { ui::guard([&] { qvBotonMasCamposClick(); }); });
    connect(BotonConfigurarPagina, &QToolButton::clicked, this,
            [this] { ui::guard([&] { Impresion->ConfigurarPagina(this); }); });
    connect(BotonPrevisualizar, &QToolButton::clicked, this,
            [this] { ui::guard([&] { Impresion->VistaPrevia(true); }); });
    connect(BotonImprimir, &QToolButton::clicked, this, [this] { ui::guard([&] { Impresion->Imprimir(this); }); });
    connect(BotonConfigurarImpresion, &QToolButton::clicked, this,
            [this] { ui::guard([&] { Impresion->OpcionesImpresion(this); }); });
    connect(DBPivotGrid, &pivot::PivotGrid::fieldMoved, this,
            [this](pivot::Field *f) { ui::guard([&] { DBPivotGridFieldPosChanged(f); }); });
}

TFormAnaliticaContratosMtoClientes::~TFormAnaliticaContratosMtoClientes() {
    // Before the first load the file has not been read: what the menu holds then is not the user's.
    if (configuracionLeida_ && barra_) {
        // An exception that left a destructor would end the program, so a failed write is caught
        // and reported here.
        try {
            GuardarDatosConfiguracion();
        } catch (...) {
            // The window is going: what it could not keep is told now or never.
            ui::reportException(std::current_exception());
        }
    }
    // Compared first because the pointer may already refer to another instance, which must be
    // kept.
    if (FormAnaliticaContratosMtoClientes == this) FormAnaliticaContratosMtoClientes = nullptr;
}

// The load and both saves take the path from here, so they work on the same file. With the folder
// "datos" it gives "datos/ConfigKelvo_Estadisticas.ini".
QString TFormAnaliticaContratosMtoClientes::FicheroConfiguracion() const {
    if (carpeta_.isEmpty()) return sys::installFile(QStringLiteral("ConfigKelvo_Estadisticas.ini"));
    return QDir(carpeta_).filePath(QStringLiteral("ConfigKelvo_Estadisticas.ini"));
}

// Without saved views this gives an empty text, which a later load takes as no default view.
QString TFormAnaliticaContratosMtoClientes::MenuFavorito() const { return Vistas ? Vistas->MenuFavorito : QString(); }

void TFormAnaliticaContratosMtoClientes::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // Qt sends a show event each time the window is shown again after being hidden. The flag keeps
    // the views chosen by the user and stops the dialog from opening by itself a second time.
    if (mostrada_) return;
    mostrada_ = true;
    // The summary first and then the chart, so that the chart's tab is the one shown.
    Grid->ActivarNivel(0);
    Grid->ActivarNivel(1);
    if (DatosDesplegados1->isChecked()) DBPivotGrid->expandAll(pivot::Area::Row);
    // The dialog is not opened straight from here because its exec runs its own event loop and
    // would hold up the show until it closed.
    Timer1.start();
}

void TFormAnaliticaContratosMtoClientes::SeleccionarDatos() {
    // The menu and the button can get here before the timer fires. Stopping it prevents a second
    // dialog from opening over the first, whose event loop would still deliver the timeout.
    Timer1.stop();
    TFormSeleccionDatos_AnaliticaContratosMtoClientes dialogo(empresa_);
    dialogo.AlCargarHechos = [this](std::shared_ptr<pivot::ColumnStore> hechos) {
        // The data goes in first because the following steps act on it. The settings may apply a
        // default view, so the rows are expanded after that, and the label comes last to describe
        // the final fields. If the dialog ends without calling this, the grid keeps the store it
        // had.
        DBPivotGrid->setStore(std::move(hechos));
        CargarDatosConfiguracion();
        CargarMenusFavoritos(0);
        BotonDesplegarClick();
        CambiarLabelOrdenadoPor();
    };
    dialogo.exec();
}

void TFormAnaliticaContratosMtoClientes::CargarDatosConfiguracion() {
    sys::IniFile ini(FicheroConfiguracion());
    const QString s = QLatin1String(kSeccion);
    // setChecked emits toggled but not triggered, so loading does not set off the handlers that
    // write the file. A missing key unchecks its action.
    for (const Clave &c : kClaves) (this->*c.accion)->setChecked(ini.readBool(s, QLatin1String(c.clave), false));
    QString favorito = ini.readString(s, QStringLiteral("FAVORITOS")).trimmed();
    // A position that is not a whole number is taken as no default view.
    bool ok = false;
    // Called only for its ok flag. "3" is kept, "3a" and an empty text are cleared, and "-1"
    // passes because it is a whole number too.
    favorito.toInt(&ok);
    if (!ok) favorito.clear();
    // From here on the checks hold the stored values and the destructor may write them back. It is
    // set before the view is applied, so a failure there does not prevent that save.
    configuracionLeida_ = true;
    // Assigned even when empty, so that a reload forgets a default view that is no longer in the
    // file.
    if (Vistas) Vistas->MenuFavorito = favorito;
    if (!favorito.isEmpty()) {
        if (Vistas) Vistas->CargarMenuFavorito(favorito.toInt(), tipoListado_);
    } else {
        for (QAction *a :
             {ExportarOpcionesdeFiltros1, ExportarFiltrosdeColumna1, ExportarFiltrosdeLinea1, DatosDesplegados1})
            if (a->isChecked()) {
                // font() gives a copy, so the change has no effect until it is set back on the
                // action.
                QFont f = a->font();
                f.setBold(true);
                a->setFont(f);
                break;
            }
    }
    // Asks for one of the three predefined reports and for the unfolded check together. It comes
    // after the default view, so the rows expanded are those of the final layout.
    if ((PorClienteAnio1->isChecked() || PorClienteAnio2->isChecked() || PorClienteAnio3->isChecked()) &&
        DatosDesplegados1->isChecked())
        DBPivotGrid->expandAll(pivot::Area::Row);
}

// Walks kClaves and writes the keys whose action is in Marcas, so an action without a key is
// silently ignored. GuardarClaves({DatosDesplegados1}, false) writes the key "DatosDesplegados"
// and nothing else.
void TFormAnaliticaContratosMtoClientes::GuardarClaves(const QList<QAction *> &Marcas, bool Favorito) {
    // Only what the user changed: the rest of the file stays as stored, read or not.
    sys::IniFile ini(FicheroConfiguracion(), sys::IniFile::Mode::Buffered);
    const QString s = QLatin1String(kSeccion);
    for (const Clave &c : kClaves)
        if (Marcas.contains(this->*c.accion)) ini.writeBool(s, QLatin1String(c.clave), (this->*c.accion)->isChecked());
    if (Favorito) ini.writeString(s, QStringLiteral("FAVORITOS"), MenuFavorito());
    // Comes last because it receives the file object with the changes already made in it.
    GrabarConfiguracionAnalitica(ini);
}

// Writes every check as the menu shows it, so it needs a live menu bar and an earlier load. The
// actions are created unchecked, and saving before a load would replace the stored values with
// false.
void TFormAnaliticaContratosMtoClientes::GuardarDatosConfiguracion() {
    sys::IniFile ini(FicheroConfiguracion(), sys::IniFile::Mode::Buffered);
    const QString s = QLatin1String(kSeccion);
    for (const Clave &c : kClaves) ini.writeBool(s, QLatin1String(c.clave), (this->*c.accion)->isChecked());
    ini.writeString(s, QStringLiteral("FAVORITOS"), MenuFavorito());
    GrabarConfiguracionAnalitica(ini);
}

void TFormAnaliticaContratosMtoClientes::CargarMenusFavoritos(int Favorito) {
    if (Vistas) Vistas->CargarMenusFavoritos(Favorito);
}

void TFormAnaliticaContratosMtoClientes::BotonDesplegarClick() {
    // The grid goes first: if this throws, the buttons still offer the same action as before the
    // click.
    DBPivotGrid->expandAll(pivot::Area::Row);
    BotonPlegar->show();
    BotonDesplegar->hide();
}

void TFormAnaliticaContratosMtoClientes::BotonPlegarClick() {
    DBPivotGrid->collapseAll(pivot::Area::Row);
    BotonDesplegar->show();
    BotonPlegar->hide();
}

// Rebuilt whole from the current fields, so repeated calls do no harm. It has to follow whatever
// changes them: a load, a saved view applied or a field moved.
void TFormAnaliticaContratosMtoClientes::CambiarLabelOrdenadoPor() {
    LabelFiltradoPor->setText(TextoOrdenadoPorClientes(*DBPivotGrid));
    LabelFiltradoPor->setToolTip(LabelFiltradoPor->text());
}

void TFormAnaliticaContratosMtoClientes::DBPivotGridFieldPosChanged(pivot::Field *Campo) {
    int datos = 0;
    // The comparison adds 1 or 0. Hidden fields count too, since only the area is looked at.
    for (const pivot::Field *f : DBPivotGrid->fields()) datos += f->area() == pivot::Area::Data;
    // With a single data field dragged to the rows the count is 0 and it returns to the data area;
    // with two, moving one leaves 1 and the move stands. Without a field there is nothing to put
    // back.
    if (datos == 0 && Campo) {
        // The data area is never left empty: the field goes back.
        Campo->setArea(pivot::Area::Data);
        // The area alone is not enough: a hidden field would still leave the data area looking
        // empty.
        Campo->setVisible(true);
    }
    // After the correction above, so the label names the field where it finally is.
    CambiarLabelOrdenadoPor();
}

void TFormAnaliticaContratosMtoClientes::BotonGuardarVistaClick() {
    if (Vistas) Vistas->GuardarVistaPreguntando(this);
}

void TFormAnaliticaContratosMtoClientes::ExportarClick(int Tag) {
    // A set of bits that starts with the data headers, which are exported whatever is checked.
    // With the filter options and the line filters checked it becomes DataHeaders | FilterArea |
    // RowHeaders.
    int areas = pivot::PivotGrid::DataHeaders;
    if (ExportarOpcionesdeFiltros1->isChecked()) areas |= pivot::PivotGrid::FilterArea;
    if (ExportarFiltrosdeLinea1->isChecked()) areas |= pivot::PivotGrid::RowHeaders;
    if (ExportarFiltrosdeColumna1->isChecked()) areas |= pivot::PivotGrid::ColumnHeaders;
    // The window title begins with two spaces, hence the trim before it is used as the export's
    // title.
    ExportarRejilla(*DBPivotGrid, Tag, areas, this, windowTitle().trimmed());
}

void TFormAnaliticaContratosMtoClientes::qvBotonMasCamposClick() {
    const QScreen *pantalla = screen() ? screen() : QGuiApplication::primaryScreen();
    const QRect r = pantalla ? pantalla->geometry() : QRect(0, 0, 1280, 1024);
    // QRect::right() is the last pixel inside, so 1 is added to get the edge. On a screen 1920
    // wide starting at 0, x is 1919 + 1 - 250 = 1670, and the panel, 200 wide, ends 50 pixels
    // before the edge.
    DBPivotGrid->showCustomization(QRect(r.right() + 1 - 250, r.top() + 200, 200, 450));
}

void TFormAnaliticaContratosMtoClientes::PintarCelda(pivot::CellDraw &c) const {
    using K = pivot::Result::LineKind;
    // Stripes the value rows: columns 0, 2, 4 and so on up to 26 take the tooltip colour, and from
    // 27 on the background is left as it came.
    if (c.rowKind == K::Value && c.column % 2 == 0 && c.column <= 26)
        c.background = QToolTip::palette().color(QPalette::ToolTipBase);
    // Has to follow the stripes, because an expanded value row in an even column meets both
    // conditions and must end with this background.
    if (c.rowKind == K::GrandTotal || c.rowKind == K::Total || c.rowExpanded) {
        c.foreground = QColor(128, 0, 0);
        // Relative to the font the cell brings: 9 points become 11.
        c.font.setPointSizeF(c.font.pointSizeF() + 2);
        c.background = QColor(239, 239, 248);
        if (c.rowKind == K::GrandTotal) c.font.setBold(true);
    }
    // Applies to totals as well. Only the text is emptied, so a zero cell keeps the colours given
    // above.
    if (c.value == 0) c.text.clear();
}

}  // namespace analitica
