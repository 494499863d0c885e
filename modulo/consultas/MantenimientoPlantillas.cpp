/*
 * Runs the common window for maintaining report templates: a list of types per tab, the templates
 * of the highlighted type, and edits and actions on the highlighted template. Data flows one way:
 * CargarTipos fills qTipos, AbrirPlantillasTipo fills qPlantillas, and SeguirLista moves the
 * shared dataset of DatosComunes to the highlighted key. Editing happens in that shared dataset,
 * and while it is pending ActivarAcciones locks the lists. A derived constructor must call
 * Construir before the window is shown. A separate panel exports marked templates to a folder.
 */
#include "modulo/consultas/MantenimientoPlantillas.h"

#include "modulo/conexion/DialogosBase.h"
#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/consultas/NuevoFormularioListado.h"
#include "modulo/contratos/Mantenimiento.h"
#include "modulo/consultas/SeleccionarDirectorio.h"
#include "modulo/conexion/Navegacion.h"
#include "modulo/datos/ExportacionPlantillas.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/ModuloDatosInformes.h"
#include "plataforma/sistema/printers.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/modal.h"
#include "plataforma/ui/pages.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvServicios.h"

#include <QApplication>
#include <QResizeEvent>

#include <algorithm>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QFrame>
#include <QGridLayout>
#include <QHeaderView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Follows the edited template's state: while it is pending the lists stay
// where they are, so that the highlighted template is always the edited one.
class EnlaceEstado : public db::DataLink {
public:
    // Holds the function to call on a change of state; Construir passes one that runs
    // ActivarAcciones.
    explicit EnlaceEstado(std::function<void()> f) : f_(std::move(f)) {}

protected:
    // Starting and ending an edit both arrive here, so the buttons follow the dataset whoever
    // changed it, the designer included.
    void editingChanged() override { f_(); }
    void activeChanged() override { f_(); }

private:
    std::function<void()> f_;
};

// Auto-default is switched off so that Enter pressed in an edit does not trigger the button when
// the window sits in a dialog.
QPushButton *Boton(QWidget *padre, const char *nombre, const QString &texto, const QString &pista = {}) {
    auto *b = new QPushButton(texto, padre);
    b->setObjectName(QLatin1String(nombre));
    b->setAutoDefault(false);
    b->setMinimumHeight(28);
    if (!pista.isEmpty()) b->setToolTip(pista);
    b->setStyleSheet(QStringLiteral("text-align: left; padding-left: 8px;"));
    return b;
}

// A long text edited in a window of its own, through the dialog service (a
// script answers "text:" and the new text).
bool EditarTextoLargo(QWidget *padre, const QString &titulo, QString &texto) {
    ui::DialogRequest r;
    r.kind = ui::DialogKind::TextRequest;
    r.title = titulo;
    r.initialText = texto;
    r.buttons = {ui::Answer::OK, ui::Answer::Cancel};
    // The dialog is built inside this function, so no widget exists unless the service calls it.
    // It reads its texts from the request it is given and captures just the parent.
    r.present = [padre](const ui::DialogRequest &q) {
        ui::Modal<QDialog> dModal(padre);
        QDialog &d = *dModal;
        d.setWindowTitle(q.title);
        auto *l = new QVBoxLayout(&d);
        auto *memo = new QPlainTextEdit(&d);
        memo->setPlainText(q.initialText);
        memo->setMinimumSize(420, 180);
        l->addWidget(memo);
        auto *b = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
        QObject::connect(b, &QDialogButtonBox::accepted, &d, &QDialog::accept);
        QObject::connect(b, &QDialogButtonBox::rejected, &d, &QDialog::reject);
        l->addWidget(b);
        ui::DialogResult res;
        res.answer = dModal.exec() == QDialog::Accepted ? ui::Answer::OK : ui::Answer::Cancel;
        // The memo belongs to the dialog, so its text is taken while the dialog still exists.
        // After Cancel the result carries no text.
        if (res.answer == ui::Answer::OK) res.text = memo->toPlainText();
        return res;
    };
    const ui::DialogResult res = ui::DialogService::instance().show(r);
    // Cancel leaves texto as it came in, and the false tells the caller not to start an edit.
    if (res.answer != ui::Answer::OK) return false;
    texto = res.text;
    return true;
}

}  // namespace

// Wires the data side only. The widgets wait for Construir, because virtual methods of the derived
// class cannot be reached from here; the lambdas below may name NombreTipo since they run later,
// when the lists are opened.
TFormMantenimientoPlantillas::TFormMantenimientoPlantillas(QWidget *parent, const TClasePlantillas &Clase)
    : QWidget(parent), clase_(Clase) {
    qTipos.setName(QStringLiteral("qTipos") +
                   (clase_.Listados ? QStringLiteral("Listados") : QStringLiteral("Formularios")));
    qPlantillas.setName(clase_.Listados ? QStringLiteral("qListados") : QStringLiteral("qFormularios"));
    if (DatosSesion) {
        for (db::SqlDataSet *q :
             {static_cast<db::SqlDataSet *>(&qTipos), static_cast<db::SqlDataSet *>(&qPlantillas)}) {
            q->setDatabase(&DatosSesion->BaseDatosKelvo);
            q->setTransaction(&DatosSesion->IBTransaccion);
        }
    }
    qTipos.addField(clase_.CampoTipo, db::FieldType::SmallInt);
    // The table stores just the type number. The readable name is calculated per row through the
    // derived class's NombreTipo and is not part of the SELECT.
    qTipos.addField(clase_.CampoNombreTipo, db::FieldType::String, db::FieldKind::Calculated, 50);
    qTipos.onCalcFields = [this](db::DataSet &d) {
        d.fieldByName(clase_.CampoNombreTipo).setValue(NombreTipo(d.fieldByName(clase_.CampoTipo).asInteger()));
    };
    // Moving in the type list reopens the template list for the new type. The flag silences this
    // while CargarTipos closes, opens and positions the query, which would otherwise reload the
    // templates at each of those steps.
    qTipos.afterScroll = [this](db::DataSet &) {
        if (!recargaSuspendida_) ui::guard([this] { AbrirPlantillasTipo(TipoSeleccionado()); });
    };
    // Moving in the template list carries the shared dataset along. AbrirPlantillasTipo sets the
    // flag during its reload and calls SeguirLista itself at the end.
    qPlantillas.afterScroll = [this](db::DataSet &) {
        if (!recargaSuspendida_) ui::guard([this] { SeguirLista(); });
    };
    dsTipos.setDataSet(&qTipos);
    dsPlantillas.setDataSet(&qPlantillas);
    RxExportacionGlobal.setName(QStringLiteral("RxExportacionGlobal"));
    RxExportacionGlobal.addField(QStringLiteral("Seleccion"), db::FieldType::Integer);
    RxExportacionGlobal.addField(clase_.CampoNombreTipoExportacion, db::FieldType::String, db::FieldKind::Data, 50);
    RxExportacionGlobal.addField(QStringLiteral("NOMBRE"), db::FieldType::String, db::FieldKind::Data, 50);
    // Index of the row in filasExportacion_. It leads from a marked grid row back to its content,
    // which is not kept in this dataset.
    RxExportacionGlobal.addField(QStringLiteral("Fila"), db::FieldType::Integer);
    dsExportacionGlobal.setDataSet(&RxExportacionGlobal);
}

TFormMantenimientoPlantillas::~TFormMantenimientoPlantillas() {
    // The link hangs on a data source of DatosComunes, which is not owned by this window, and its
    // callback uses the window's widgets. It goes first so that closing the lists cannot call into
    // a window being destroyed.
    enlace_.reset();
    qPlantillas.close();
    qTipos.close();
    RxExportacionGlobal.close();
}

// The returned dataset belongs to DatosComunes, not to this window, so its position and edit state
// are shared with whatever else uses it. Without the module this throws; TipoActual and
// RegistroPendiente turn that into 0 and false.
TqvIBDataSet &TFormMantenimientoPlantillas::Plantillas() const {
    if (!DatosComunes) throw std::runtime_error("No se ha creado el módulo de datos de contratos.");
    return clase_.Listados ? DatosComunes->tListados : DatosComunes->tFormularios;
}

db::DataSource &TFormMantenimientoPlantillas::FuentePlantillas() const {
    if (!DatosComunes) throw std::runtime_error("No se ha creado el módulo de datos de contratos.");
    return clase_.Listados ? DatosComunes->dsListados : DatosComunes->dsFormularios;
}

// ---------------------------------------------------------------------------
// Layout

void TFormMantenimientoPlantillas::Construir() {
    // Meant to run once, from the derived constructor. Towards the end the order matters: the
    // buttons must exist before their clicks are connected, and the export panel and the state
    // link come after them, because ActivarAcciones touches widgets from the whole window.
    auto *raiz = new QVBoxLayout(this);
    raiz->setContentsMargins(8, 8, 8, 8);
    raiz->setSpacing(8);

    auto *cabecera = new QFrame(this);
    cabecera->setObjectName(QStringLiteral("PanelTitulo"));
    // The title keeps its own colours under the main window's skin.
    cabecera->setProperty("tag", kTagSinSkin);
    cabecera->setStyleSheet(
        QStringLiteral("#PanelTitulo { background-color: #2c96c8; border-radius: 4px; }"
                       "#PanelTitulo QLabel { color: white; }"));
    auto *filaTitulo = new QHBoxLayout(cabecera);
    auto *titulo = new QLabel(clase_.Titulo, cabecera);
    titulo->setObjectName(QStringLiteral("LabelTitulo"));
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSize(f.pointSize() + 5);
    titulo->setFont(f);
    titulo->setProperty("tag", kTagSinSkin);
    filaTitulo->addWidget(titulo, 1);
    BotonAyuda = new QPushButton(QStringLiteral("Ayuda"), cabecera);
    BotonAyuda->setObjectName(QStringLiteral("qvBotonAyuda"));
    BotonAyuda->setAutoDefault(false);
    filaTitulo->addWidget(BotonAyuda);
    raiz->addWidget(cabecera);

    auto *cuerpo = new QHBoxLayout;
    cuerpo->setSpacing(10);
    // The types, by tab.
    PageControl = new ui::TabPages(this);
    PageControl->setObjectName(clase_.Listados ? QStringLiteral("PageControlListados")
                                               : QStringLiteral("PageControlFormularios"));
    for (const auto &[codigo, texto] : PestanasVentana()) {
        auto *pagina = new QWidget(PageControl);
        // The code travels with the page, since a tab's position need not equal its code.
        // PestanaActiva and CargarTipos read this property back.
        pagina->setProperty("codigoPestana", codigo);
        // "TabSheetContratos", "TabSheetTiposdeFormularios": the tab's caption without blanks or accents.
        QString nombre = texto.normalized(QString::NormalizationForm_D);
        // Normalization form D splits an accented letter into the plain letter and a mark, so this
        // removes the mark and keeps the letter: "Gestión de IVA" becomes "GestiondeIVA".
        nombre.remove(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")));
        pagina->setObjectName(QStringLiteral("TabSheet") + nombre);
        auto *l = new QVBoxLayout(pagina);
        l->setContentsMargins(2, 2, 2, 2);
        auto *rejilla = new TqvDBGrid(pagina);
        rejilla->setObjectName(QStringLiteral("RejillaTipos%1").arg(codigo));
        rejilla->GuardarColumnas = false;
        // The grids of the different tabs share one source. A single query serves whichever tab is
        // in front, which is why changing the tab has to reload it.
        rejilla->setDataSource(&dsTipos);
        rejilla->setSelected({clase_.ColumnaTipos});
        rejilla->gridReadOnly = true;
        rejilla->allowInsert = rejilla->allowDelete = false;
        rejilla->horizontalHeader()->setStretchLastSection(true);
        l->addWidget(rejilla);
        RejillasTipos << rejilla;
        PageControl->addTab(pagina, texto);
    }
    PageControl->setMinimumWidth(160);
    // Page changes not made by the user are ignored, because CargarTipos selects the page itself
    // and would otherwise be entered again.
    connect(PageControl, &ui::TabPages::pageChanged, this, [this](int, bool porUsuario) {
        if (porUsuario) ui::guard([this] { CargarTipos(PestanaActiva()); });
    });
    cuerpo->addWidget(PageControl, 2);

    // The templates of the type and the edited one.
    auto *centro = new QVBoxLayout;
    LabelTipo = new QLabel(this);
    LabelTipo->setObjectName(QStringLiteral("LabelTipo"));
    QFont ft = LabelTipo->font();
    ft.setBold(true);
    LabelTipo->setFont(ft);
    centro->addWidget(LabelTipo);
    RejillaPlantillas = new TqvDBGrid(this);
    RejillaPlantillas->setObjectName(clase_.Listados ? QStringLiteral("RejillaListados")
                                                     : QStringLiteral("RejillaFormularios"));
    RejillaPlantillas->GuardarColumnas = false;
    RejillaPlantillas->setDataSource(&dsPlantillas);
    RejillaPlantillas->setSelected({clase_.ColumnaPlantillas});
    RejillaPlantillas->gridReadOnly = true;
    RejillaPlantillas->allowInsert = RejillaPlantillas->allowDelete = false;
    RejillaPlantillas->horizontalHeader()->setStretchLastSection(true);
    centro->addWidget(RejillaPlantillas, 1);

    auto *ficha = new QFormLayout;
    qvDBEditNombre = new TqvDBEdit(this);
    qvDBEditNombre->setObjectName(QStringLiteral("qvDBEditNombre"));
    qvDBEditObservaciones = new TqvDBEdit(this);
    qvDBEditObservaciones->setObjectName(QStringLiteral("qvDBEditObservaciones"));
    // Remarks are not typed in place: the edit is read-only, and the event filter turns a typed
    // key into a call to ObservacionesTecla, which opens the long-text window.
    qvDBEditObservaciones->setReadOnly(true);
    qvDBEditObservaciones->installEventFilter(this);
    // Without the data module the edits stay unbound, since FuentePlantillas would throw and the
    // window could not be built.
    if (DatosComunes) {
        qvDBEditNombre->setDataSource(&FuentePlantillas());
        qvDBEditNombre->setDataField(QStringLiteral("NOMBRE"));
        qvDBEditObservaciones->setDataSource(&FuentePlantillas());
        qvDBEditObservaciones->setDataField(QStringLiteral("OBSERVACIONES"));
    }
    if (!clase_.PistaNombre.isEmpty()) qvDBEditNombre->setToolTip(clase_.PistaNombre);
    ComboBoxImpresora = new QComboBox(this);
    ComboBoxImpresora->setObjectName(QStringLiteral("ComboBoxImpresora"));
    ComboBoxImpresora->setToolTip(
        QStringLiteral("Asigna a un formulario, una impresora concreta, en vez de la "
                       "predeterminada.\nSi no se pone nada, se tomará la impresora de "
                       "cada usuario."));
    // Qt emits activated for a choice by the user and not for setCurrentIndex, so showing the
    // stored printer in MostrarImpresora does not write it back and open an edit.
    connect(ComboBoxImpresora, qOverload<int>(&QComboBox::activated), this,
            [this](int i) { ui::guard([this, i] { ImpresoraCerrada(i); }); });
    ficha->addRow(QStringLiteral("Nombre"), qvDBEditNombre);
    ficha->addRow(QStringLiteral("Observaciones"), qvDBEditObservaciones);
    ficha->addRow(QStringLiteral("Impresora"), ComboBoxImpresora);
    cuerpo->addLayout(centro, 1);
    raiz->addLayout(cuerpo, 1);

    // Below the lists: the highlighted template's own data and the actions on it.
    auto *abajo = new QHBoxLayout;
    abajo->setSpacing(10);
    auto *marcoFicha = new QFrame(this);
    marcoFicha->setObjectName(QStringLiteral("PanelFicha"));
    marcoFicha->setFrameShape(QFrame::StyledPanel);
    marcoFicha->setLayout(ficha);
    abajo->addWidget(marcoFicha, 1);
    auto *acciones = new QGridLayout;
    acciones->setSpacing(6);
    BotonEditar = Boton(this, "BotonEditar", QStringLiteral("  Editar plantilla"));
    BotonVer = Boton(this, "BotonVer", QStringLiteral("  Ver Plantilla   "));
    BotonExportar = Boton(this, "BotonExportar", QStringLiteral("  Exportar        "));
    BotonImportar = Boton(this, "BotonImportar", QStringLiteral("  Importar       "));
    BotonNuevo = Boton(this, "BotonNuevo", QStringLiteral("  Nuevo           "), QStringLiteral("Nuevo formulario"));
    BotonBorrar = Boton(this, "BotonBorrar", QStringLiteral("  Borrar           "),
                        QStringLiteral("Elimina el formulario actual"));
    BotonExportacionGlobal = Boton(this, "BotonExportacionGlobal", QStringLiteral(" Exportación Gobal"));
    const QPushButton *orden[] = {BotonEditar, BotonNuevo, BotonVer, BotonBorrar, BotonExportar, BotonImportar};
    // Fills two columns row by row: index 3, BotonBorrar, lands in row 3 / 2 = 1 and column 3 % 2
    // = 1.
    for (int i = 0; i < 6; ++i) {
        auto *b = const_cast<QPushButton *>(orden[i]);
        b->setMinimumWidth(140);
        acciones->addWidget(b, i / 2, i % 2);
    }
    acciones->addWidget(BotonExportacionGlobal, 3, 0, 1, 2);
    abajo->addLayout(acciones);
    raiz->addLayout(abajo);

    // The usual pair, and "Salir" after it in the same row.
    auto *pie = new QHBoxLayout;
    TOpcionesAceptarCancelar opciones;
    opciones.Fila = pie;
    // Sets BitBtnAceptar and BitBtnCancelar, so it must come before the size loop and the click
    // table that use them.
    BotonesAceptarCancelar(this, raiz, BitBtnAceptar, BitBtnCancelar, opciones);
    BitBtnSalir = Boton(this, "BitBtnSalir", QStringLiteral(" &Salir"));
    BitBtnSalir->setStyleSheet(QString());
    pie->addWidget(BitBtnSalir);
    for (QPushButton *b : {BitBtnAceptar, BitBtnCancelar, BitBtnSalir}) b->setMinimumSize(100, 28);

    const std::pair<QPushButton *, void (TFormMantenimientoPlantillas::*)()> clics[] = {
        {BotonEditar, &TFormMantenimientoPlantillas::EditarPlantillaClick},
        {BotonVer, &TFormMantenimientoPlantillas::VerPlantillaClick},
        {BotonExportar, &TFormMantenimientoPlantillas::ExportarClick},
        {BotonImportar, &TFormMantenimientoPlantillas::ImportarClick},
        {BotonNuevo, &TFormMantenimientoPlantillas::NuevoClick},
        {BotonBorrar, &TFormMantenimientoPlantillas::BorrarClick},
        {BotonExportacionGlobal, &TFormMantenimientoPlantillas::ExportacionGlobalClick},
        {BitBtnAceptar, &TFormMantenimientoPlantillas::AceptarClick},
        {BitBtnCancelar, &TFormMantenimientoPlantillas::CancelarClick},
        {BitBtnSalir, &TFormMantenimientoPlantillas::SalirClick},
        {BotonAyuda, &TFormMantenimientoPlantillas::AyudaFicha},
    };
    // The method pointer is copied into the lambda, because the table is a local and is gone when
    // a click arrives.
    for (const auto &[b, m] : clics)
        connect(b, &QPushButton::clicked, this, [this, m = m] { ui::guard([&] { (this->*m)(); }); });

    ConstruirPanelExportacion();
    if (DatosComunes) {
        // Attached after the widgets exist, as a change of the source runs ActivarAcciones, which
        // uses them directly.
        enlace_ = std::make_unique<EnlaceEstado>([this] { ActivarAcciones(); });
        enlace_->setDataSource(&FuentePlantillas());
    }
    // Sets the starting state also when there is no data module and therefore no link to trigger
    // it.
    ActivarAcciones();
}

// The panel is a child of the window but sits in no layout. It lies over the other widgets, and
// ColocarPanelExportacion gives it its place.
void TFormMantenimientoPlantillas::ConstruirPanelExportacion() {
    PanelExportacion = new QFrame(this);
    PanelExportacion->setObjectName(QStringLiteral("PanelExportacion"));
    PanelExportacion->setFrameShape(QFrame::Box);
    PanelExportacion->setAutoFillBackground(true);
    PanelExportacion->setStyleSheet(
        QStringLiteral("#PanelExportacion { background-color: #f4f8fb; border: 2px solid "
                       "#2c96c8; }"));
    auto *l = new QVBoxLayout(PanelExportacion);
    auto *barra = new QLabel(clase_.TituloPanelExportacion, PanelExportacion);
    barra->setObjectName(QStringLiteral("LabelPanelExportacion"));
    barra->setStyleSheet(QStringLiteral("background-color: #2c96c8; color: white; font-weight: bold; padding: 4px;"));
    l->addWidget(barra);
    RejillaExportacion = new TqvDBGrid(PanelExportacion);
    RejillaExportacion->setObjectName(QStringLiteral("RejillaExportacion"));
    RejillaExportacion->GuardarColumnas = false;
    RejillaExportacion->setDataSource(&dsExportacionGlobal);
    RejillaExportacion->setSelected(
        {QStringLiteral("Seleccion\t8\tSeleccion\tF"),
         clase_.CampoNombreTipoExportacion + QStringLiteral("\t30\t") + clase_.TituloTipoExportacion +
             QStringLiteral("\tT"),
         QStringLiteral("NOMBRE\t40\t") + clase_.TituloNombreExportacion + QStringLiteral("\tT")});
    // The check box writes 1 when marked and 0 when not, the same values
    // ExportacionSeleccionarTodos sets and ExportacionAceptar reads.
    RejillaExportacion->setControlType({QStringLiteral("Seleccion;CheckBox;1;0")});
    RejillaExportacion->horizontalHeader()->setStretchLastSection(true);
    RejillaExportacion->allowInsert = RejillaExportacion->allowDelete = false;
    // The highlighted cell takes white on dark blue whatever its mark; elsewhere a marked row is
    // written in blue and an unmarked one in black. The dataset may be absent, hence the test
    // before reading the mark.
    RejillaExportacion->onCalcCellColors = [](ui::DBGrid &g, db::Field *, int, bool resaltada, ui::CellStyle &s) {
        db::DataSet *d = g.dataSet();
        const bool marcada = d && d->fieldByName(QStringLiteral("Seleccion")).asInteger() == 1;
        if (resaltada) {
            s.background = QColor(0, 0, 128);
            s.foreground = Qt::white;
        } else {
            s.foreground = marcada ? QColor(Qt::blue) : QColor(Qt::black);
        }
    };
    // Only the mark may change.
    RejillaExportacion->onKeyPress = [](ui::DBGrid &g, QChar &c) {
        // A null character discards the key, so typing in the name columns has no effect.
        if (g.currentFieldName().compare(QLatin1String("Seleccion"), Qt::CaseInsensitive) != 0) c = QChar();
    };
    l->addWidget(RejillaExportacion, 1);
    auto *botones = new QHBoxLayout;
    auto *todos = Boton(PanelExportacion, "BotonSeleccionarTodos", QStringLiteral("Seleccionar Todos"));
    auto *desmarcar = Boton(PanelExportacion, "BotonDesmarcar", QStringLiteral("Desmarcar"));
    auto *salir = Boton(PanelExportacion, "BotonSalirExportacion", QStringLiteral("Salir"));
    auto *aceptar = Boton(PanelExportacion, "BotonAceptarExportacion", QStringLiteral("Aceptar"));
    botones->addWidget(todos);
    botones->addWidget(desmarcar);
    botones->addStretch(1);
    botones->addWidget(salir);
    botones->addWidget(aceptar);
    l->addLayout(botones);
    connect(todos, &QPushButton::clicked, this, [this] { ui::guard([this] { ExportacionSeleccionarTodos(true); }); });
    connect(desmarcar, &QPushButton::clicked, this,
            [this] { ui::guard([this] { ExportacionSeleccionarTodos(false); }); });
    connect(salir, &QPushButton::clicked, this, [this] { ui::guard([this] { ExportacionSalir(); }); });
    connect(aceptar, &QPushButton::clicked, this, [this] { ui::guard([this] { ExportacionAceptar(); }); });
    ColocarPanelExportacion();
    PanelExportacion->hide();
}

// The blank first entry stands for "no printer of its own", and MostrarImpresora counts on finding
// it at index 0. Refilling drops names added for printers not installed here, so the current one
// is shown again at the end.
void TFormMantenimientoPlantillas::RellenarImpresoras() {
    ComboBoxImpresora->clear();
    ComboBoxImpresora->addItem(QString());
    ComboBoxImpresora->addItems(sys::printerNames());
    MostrarImpresora();
}

// Shows the printer stored in the template without changing the template. With no template found
// and none pending, the text stays empty and the blank entry is chosen.
void TFormMantenimientoPlantillas::MostrarImpresora() {
    QString actual;
    if (DatosComunes && (plantillaEncontrada_ || RegistroPendiente()) && Plantillas().active() &&
        !Plantillas().isEmpty())
        actual = Plantillas().fieldByName(QStringLiteral("IMPRESORA_DEFECTO")).asString();
    // MatchFixedString compares whole names without regard to case, so a stored "oficina" finds
    // "OFICINA". A name that is not in the list gives -1.
    int i = actual.isEmpty() ? 0 : ComboBoxImpresora->findText(actual, Qt::MatchFixedString);
    if (i < 0) {
        // A printer that is not installed here is still the template's own.
        ComboBoxImpresora->addItem(actual);
        i = ComboBoxImpresora->count() - 1;
    }
    ComboBoxImpresora->setCurrentIndex(i);
}

// ---------------------------------------------------------------------------
// State

int TFormMantenimientoPlantillas::PestanaActiva() const {
    QWidget *p = PageControl->currentWidget();
    return p ? p->property("codigoPestana").toInt() : 0;
}

// 0 means that no template is highlighted, and the callers test for a key above 0 before locating.
int TFormMantenimientoPlantillas::IdLista() const {
    if (!qPlantillas.active() || qPlantillas.isEmpty()) return 0;
    return qPlantillas.fieldByName(clase_.Clave).asInteger();
}

// Reads the type from the shared dataset, that is, from the template the actions work on, and not
// from the type list. A new row in an otherwise empty table still counts, because it is being
// edited.
int TFormMantenimientoPlantillas::TipoActual() const {
    try {
        TqvIBDataSet &t = Plantillas();
        if (!t.active() || (t.isEmpty() && !t.isEditing())) return 0;
        return t.fieldByName(clase_.CampoTipo).asInteger();
    } catch (...) {
        // No data module or no template: no type, as for an empty list.
        return 0;
    }
}

// Reads the highlighted row of the type list. In a tab without templates it falls back to the
// tab's first type, so NuevoClick still has a type to offer.
int TFormMantenimientoPlantillas::TipoSeleccionado() const {
    if (qTipos.active() && !qTipos.isEmpty()) return qTipos.fieldByName(clase_.CampoTipo).asInteger();
    return PrimerTipoPestana(PestanaActiva());
}

// The answer is false and not an exception without the data module, so ActivarAcciones can run
// during construction in that case too.
bool TFormMantenimientoPlantillas::RegistroPendiente() const {
    try {
        return Plantillas().isEditing();
    } catch (...) {
        // No data module: nothing can be pending.
        return false;
    }
}

// The check for another user's change is made only while a row is pending; otherwise there is
// nothing here it could conflict with.
bool TFormMantenimientoPlantillas::CambiadoPorOtroUsuario() const {
    return RegistroPendiente() && Plantillas().changedByAnother();
}

bool TFormMantenimientoPlantillas::CambiosPorConfirmar() {
    // A template typed in and not stored is neither dropped nor stored unasked
    // when the window gives way to another or the program closes.
    return CambiadoPorOtroUsuario() || (RegistroPendiente() && TDatosComunes::CambiosSinGrabar(Plantillas()));
}

bool TFormMantenimientoPlantillas::BorradoPorOtroUsuario() const {
    return RegistroPendiente() && Plantillas().deletedByAnother();
}

// Derives the state of the controls from two facts: whether a template is highlighted and whether
// one is being edited. With a highlighted template and no edit, the actions, the lists and Nuevo
// are enabled while Aceptar and Cancelar are not. Once an edit starts this turns round: Aceptar
// and Cancelar open, and Nuevo, the tabs, the template list and the global export close.
void TFormMantenimientoPlantillas::ActivarAcciones() {
    const bool pendiente = RegistroPendiente();
    const bool hay = plantillaEncontrada_ || pendiente;
    for (QPushButton *b : {BotonEditar, BotonVer, BotonExportar, BotonImportar}) b->setEnabled(hay);
    BotonBorrar->setEnabled(hay);
    BotonNuevo->setEnabled(!pendiente);
    BitBtnAceptar->setEnabled(pendiente);
    BitBtnCancelar->setEnabled(pendiente);
    qvDBEditNombre->setEnabled(hay);
    qvDBEditObservaciones->setEnabled(hay);
    // With no template of the lists highlighted the edits show none, not the
    // one another tab left current.
    db::DataSource *fuente = hay && DatosComunes ? &FuentePlantillas() : nullptr;
    for (TqvDBEdit *e : {qvDBEditNombre, qvDBEditObservaciones}) {
        // This runs at each change of state of the edited row, so a source that is already right
        // is left alone and not bound again.
        if (e->dataSource() != fuente) e->setDataSource(fuente);
        if (!fuente) e->clear();
    }
    ComboBoxImpresora->setEnabled(hay);
    // While a template is being edited the lists stay on it.
    PageControl->setEnabled(!pendiente);
    RejillaPlantillas->setEnabled(!pendiente);
    BotonExportacionGlobal->setEnabled(!pendiente);
    MostrarImpresora();
}

// Takes a captured exception and throws it again to choose the handling by its type: silent abort,
// database error or anything else. The specific handlers must stay ahead of the catch-all.
void TFormMantenimientoPlantillas::Informar(std::exception_ptr e) {
    try {
        std::rethrow_exception(e);
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (const fb::Error &) {
        try {
            TratarErrorBaseDatos(std::current_exception());
        } catch (...) {
            // The report's own silent abort: the window's action has ended already.
        }
    } catch (...) {
        MostrarErrorAviso(QStringLiteral("Error"), qv::TextoError(std::current_exception()));
    }
}

// ---------------------------------------------------------------------------
// Lists

void TFormMantenimientoPlantillas::CargarTipos(int CodigoPestana) {
    // -1 marks "nothing to return to"; 0 cannot, because it is a real type with a tab of its own.
    int recordado = -1;
    if (qTipos.active() && !qTipos.isEmpty()) recordado = qTipos.fieldByName(clase_.CampoTipo).asInteger();
    // From here to the end of the reload the scroll handlers stay quiet. The templates are opened
    // once, by the last line.
    recargaSuspendida_ = true;
    try {
        qTipos.close();
        qTipos.unprepare();
        // For tab 1 of the forms this gives SELECT DISTINCT TIPOFORMULARIO FROM FORMULARIOS, the
        // 6000 to 6999 condition and AND (EMPRESA = :RESTRICCION). A type without a template in
        // the active company or group is therefore not listed.
        qTipos.sql().setText(QStringList{QStringLiteral("SELECT DISTINCT %1").arg(clase_.CampoTipo),
                                         QStringLiteral("FROM %1").arg(clase_.Tabla), CondicionPestana(CodigoPestana),
                                         QStringLiteral("  AND (%1 = :RESTRICCION)").arg(clase_.CampoRestriccion)}
                                 .join(QLatin1Char('\n')));
        // Brings the tab with this code to the front, since a caller may ask for another one than
        // the active, as AceptarClick does.
        for (int i = 0; i < PageControl->count(); ++i)
            if (PageControl->widget(i)->property("codigoPestana").toInt() == CodigoPestana) {
                PageControl->setActivePage(i);
                break;
            }
        qTipos.paramByName(QStringLiteral("RESTRICCION"))
            .setValue(clase_.Listados ? GrupoEmpresasActivo : EmpresaActiva);
        qTipos.open();
        // If the remembered type is no longer in the list, the position after opening stays as it
        // is.
        if (recordado >= 0) qTipos.locate(clase_.CampoTipo, recordado);
    } catch (...) {
        // The flag has to be released on failure too; left set, moving in the lists would no
        // longer load or follow anything.
        recargaSuspendida_ = false;
        throw;
    }
    recargaSuspendida_ = false;
    // Called directly because the scroll events of the reload were suppressed. An empty list
    // passes -1, which leaves the type name off the label.
    AbrirPlantillasTipo(qTipos.isEmpty() ? -1 : TipoSeleccionado());
}

// Reopens the template list for one type. The highlighted key is read before the query closes and
// is looked up again afterwards, but only where RecordarPlantillaAlRecargar allows it: listings
// return to the same template, forms do not.
void TFormMantenimientoPlantillas::AbrirPlantillasTipo(int Tipo) {
    const int recordado = RecordarPlantillaAlRecargar() ? IdLista() : 0;
    LabelTipo->setText(clase_.TextoTipo + (Tipo < 0 ? QString() : NombreTipo(Tipo)));
    recargaSuspendida_ = true;
    try {
        // Keeps the grid still while the query is closed and opened. It ends with the try block,
        // before SeguirLista runs.
        db::ControlsDisabled sin(qPlantillas);
        qPlantillas.close();
        qPlantillas.unprepare();
        // This query leaves out the template's content, which can be large; the shared dataset
        // reads it for the highlighted row. The key is selected because IdLista needs it.
        qPlantillas.sql().setText(QStringList{QStringLiteral("SELECT NOMBRE, OBSERVACIONES, %1").arg(clase_.Clave),
                                              QStringLiteral("FROM %1").arg(clase_.Tabla),
                                              QStringLiteral("WHERE (%1 = :ParTipo) AND (%2 = :RESTRICCION)")
                                                  .arg(clase_.CampoTipo, clase_.CampoRestriccion),
                                              QStringLiteral("ORDER BY NOMBRE")}
                                      .join(QLatin1Char('\n')));
        qPlantillas.paramByName(QStringLiteral("ParTipo")).setValue(Tipo);
        qPlantillas.paramByName(QStringLiteral("RESTRICCION"))
            .setValue(clase_.Listados ? GrupoEmpresasActivo : EmpresaActiva);
        qPlantillas.open();
        if (recordado > 0) qPlantillas.locate(clase_.Clave, recordado);
    } catch (...) {
        recargaSuspendida_ = false;
        throw;
    }
    recargaSuspendida_ = false;
    // Called once here for the final position, also when the list turned out empty, so that the
    // actions are then disabled.
    SeguirLista();
}

// Joins the read-only list and the shared dataset by locating the highlighted key in the latter.
void TFormMantenimientoPlantillas::SeguirLista() {
    TqvIBDataSet &t = Plantillas();
    // A template being edited stays the edited one until it is stored or dropped.
    if (t.isEditing()) return;
    if (!t.active()) t.open();
    const int id = IdLista();
    // With an empty list id is 0 and the shared dataset stays where it was. The flag then tells
    // the rest of the window not to show or use that leftover row. It is also false when the key
    // is listed but not found in the shared dataset.
    plantillaEncontrada_ = id > 0 && t.locate(clase_.Clave, id);
    ActivarAcciones();
}

// ---------------------------------------------------------------------------
// Showing

void TFormMantenimientoPlantillas::EstablecerPlantillaInicial(int Tipo, int Id) {
    // These values are read at the first showing, so they must be set before it; later showings
    // ignore them.
    TipoInicial = Tipo;
    IdInicial = Id;
}

void TFormMantenimientoPlantillas::showEvent(QShowEvent *e) {
    QWidget::showEvent(e);
    // The first showing honours the initial type and template. Later ones reload the active tab,
    // which picks up changes made while the window was away.
    const bool primera = !mostrada_;
    mostrada_ = true;
    ui::guard([this, primera] {
        RellenarImpresoras();
        const int inicial = primera ? TipoInicial : 0;
        CargarTipos(primera ? PestanaInicial(inicial) : PestanaActiva());
        if (primera && inicial != 0) {
            // The scroll handler is active again at this point, so moving to another type opens
            // its templates before the next block looks for IdInicial among them.
            qTipos.locate(clase_.CampoTipo, inicial);
            {
                db::ControlsDisabled sin(qPlantillas);
                qPlantillas.locate(clase_.Clave, IdInicial);
            }
            // Called directly so that the shared dataset matches the final position of the list
            // before plantillaEncontrada_ is tested.
            SeguirLista();
            // The designer opens once the window is up behind it.
            if (plantillaEncontrada_)
                QTimer::singleShot(0, this, [this] { ui::guard([this] { EditarPlantillaClick(); }); });
        }
    });
}

// A window 600 wide gives min(750, 552) = 552. One 300 wide would give 252, so the lower limit of
// 300 applies and the panel reaches past the edge.
void TFormMantenimientoPlantillas::ColocarPanelExportacion() {
    // 750 by 430 at (24, 72), within the window when it is smaller.
    PanelExportacion->setGeometry(24, 72, std::max(300, std::min(750, width() - 48)),
                                  std::max(200, std::min(430, height() - 96)));
}

void TFormMantenimientoPlantillas::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    // A resize can arrive before Construir has made the panel.
    if (PanelExportacion) ColocarPanelExportacion();
}

// A printing key on the remarks edit opens the long-text window and is consumed; the character
// itself is not inserted. Tab, Backtab and Enter pass on, as do keys without text such as the
// arrows, so moving between fields still works.
bool TFormMantenimientoPlantillas::eventFilter(QObject *o, QEvent *e) {
    if (o == qvDBEditObservaciones && e->type() == QEvent::KeyPress) {
        auto *k = static_cast<QKeyEvent *>(e);
        if (k->key() != Qt::Key_Tab && k->key() != Qt::Key_Backtab && k->key() != Qt::Key_Return &&
            k->key() != Qt::Key_Enter && !k->text().isEmpty()) {
            ui::guard([this] { ObservacionesTecla(); });
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}

// ---------------------------------------------------------------------------
// Actions

void TFormMantenimientoPlantillas::EjecutarAccion(int Accion, int Tipo) {
    // Common path of the actions on a template's content. Preparar sets up the designer for the
    // type first, then the reports module learns which window is its parent, and last the derived
    // class's Operacion works on the blob of the current row.
    if (!DatosInformes) throw std::runtime_error("No se ha creado el módulo de informes.");
    if (!Preparar(Tipo)) MostrarAviso(clase_.TextoTipoDesconocido);
    DatosInformes->VentanaPadre = this;
    Operacion(Accion, Plantillas().fieldByName(clase_.CampoBlob), Tipo);
}

// AceptarClick follows at once: changes the designer left pending are stored, and if there are
// none the lists are just reloaded.
void TFormMantenimientoPlantillas::EditarPlantillaClick() {
    if (!BotonEditar->isEnabled()) return;
    EjecutarAccion(Editar, TipoActual());
    AceptarClick();
}

// Unlike editing, previewing is not followed by AceptarClick, so a pending edit stays pending.
void TFormMantenimientoPlantillas::VerPlantillaClick() {
    if (!BotonVer->isEnabled()) return;
    EjecutarAccion(Ver, TipoActual());
}

void TFormMantenimientoPlantillas::ExportarClick() {
    if (!BotonExportar->isEnabled()) return;
    EjecutarAccion(Exportar, TipoActual());
    // True for listings, whose pending row is stored at once. For forms the window stays as it is
    // and the user decides with Aceptar or Cancelar.
    if (AceptarTrasImportarExportar()) AceptarClick();
}

// Importing into a form leaves the change unconfirmed, while a listing is stored immediately.
void TFormMantenimientoPlantillas::ImportarClick() {
    if (!BotonImportar->isEnabled()) return;
    EjecutarAccion(Importar, TipoActual());
    if (AceptarTrasImportarExportar()) AceptarClick();
}

// The type comes from the list and not from the edited row, so a new template can be started in an
// empty tab. Accepting the dialog stores the row it prepared; closing it otherwise goes through
// CancelarClick, which for listings asks before dropping the row.
void TFormMantenimientoPlantillas::NuevoClick() {
    if (!BotonNuevo->isEnabled()) return;
    const int tipo = TipoSeleccionado();
    ui::Modal<TFormNuevo> dialogoModal(this, tipo);
    if (dialogoModal.exec() == QDialog::Accepted)
        AceptarClick();
    else
        CancelarClick();
}

void TFormMantenimientoPlantillas::BorrarClick() {
    if (!BotonBorrar->isEnabled()) return;
    Borrar();
    // The types are reloaded and not just the templates, because a type whose last template is
    // gone must leave the list.
    CargarTipos(PestanaActiva());
}

// Stores the pending row, or throws when it has no content; it does nothing without an edit or
// with Grabar false. AceptarClick makes the same test beforehand so that the user gets a message
// and not an exception.
void TFormMantenimientoPlantillas::GrabarRegistro(bool Grabar) {
    TqvIBDataSet &t = Plantillas();
    if (!Grabar || !t.isEditing()) return;
    db::Field &blob = t.fieldByName(clase_.CampoBlob);
    // A null field and an empty one both count as "no template".
    if (blob.isNull() || blob.asBytes().isEmpty())
        throw std::runtime_error(
            (TextoSinPlantillaCorto() + QStringLiteral("\n") + TextoSinPlantillaLargo()).toStdString());
    t.post();
}

// Stores the pending row and brings the lists to it. Without a pending row it amounts to a reload
// of the active tab.
void TFormMantenimientoPlantillas::AceptarClick() {
    TqvIBDataSet &t = Plantillas();
    int guardado = 0;
    // -1 means that nothing was stored; type 0 is valid and must take the same path as the others.
    int tipoGuardado = -1;
    if (t.isEditing()) {
        db::Field &blob = t.fieldByName(clase_.CampoBlob);
        if (blob.isNull() || blob.asBytes().isEmpty()) {
            MostrarError(QStringLiteral("Aviso"), TextoSinPlantillaCorto(), TextoSinPlantillaLargo());
            // The row stays in editing, so the user can still add the content. SalirClick relies
            // on this to keep the window open.
            return;
        }
        {
            db::ControlsDisabled sin(t);
            GrabarRegistro(true);
        }
        // Key and type are taken from the stored row before the reload below moves the shared
        // dataset to another one.
        guardado = t.fieldByName(clase_.Clave).asInteger();
        tipoGuardado = t.fieldByName(clase_.CampoTipo).asInteger();
        t.refresh();
    }
    // The stored template is the one the lists show afterwards.
    if (tipoGuardado >= 0) {
        // The stored type may belong to another tab than the active one; the active one serves
        // when no tab claims the type.
        CargarTipos(PestanaDeTipo(tipoGuardado, PestanaActiva()));
        if (qTipos.locate(clase_.CampoTipo, tipoGuardado) && guardado > 0) {
            db::ControlsDisabled sin(qPlantillas);
            qPlantillas.locate(clase_.Clave, guardado);
        }
        // The reload has already followed the list once, to a position that may differ from the
        // template just located.
        SeguirLista();
        return;
    }
    CargarTipos(PestanaActiva());
}

// Tries the tabs in display order and returns the first whose range holds the type.
int TFormMantenimientoPlantillas::PestanaDeTipo(int Tipo, int PorDefecto) const {
    for (const auto &[codigo, texto] : PestanasVentana()) {
        (void)texto;
        if (TipoEnPestana(Tipo, codigo)) return codigo;
    }
    return PorDefecto;
}

// If the user declines, the edit stays open and SeguirLista returns without moving anything. After
// a real cancel it goes back to the highlighted template.
void TFormMantenimientoPlantillas::CancelarClick() {
    TqvIBDataSet &t = Plantillas();
    if (t.isEditing() && ConfirmarCancelacion()) {
        t.cancel();
        t.refresh();
    }
    SeguirLista();
}

// Drops the edit without a question and without touching the lists, so a caller that needs consent
// has to ask for it first.
void TFormMantenimientoPlantillas::DescartarRegistro() {
    TqvIBDataSet &t = Plantillas();
    if (t.isEditing()) t.cancel();
}

// Confirming stores and leaves, declining drops the changes and leaves. The window stays open only
// when storing left the row in editing, for instance because the template has no content.
void TFormMantenimientoPlantillas::SalirClick() {
    TqvIBDataSet &t = Plantillas();
    if (t.isEditing()) {
        // After another user's change the question says what confirming does to it.
        const QString otro = TextoOtroUsuario(*this);
        if (ConfirmarProceso(QStringLiteral("Confirmar cambios"),
                             (otro.isEmpty() ? QString() : otro.mid(1) + QStringLiteral("\n")) +
                                 QStringLiteral("\n\r\n\r¿Desea confirmar los cambios?"))) {
            AceptarClick();
            // A template that could not be stored keeps the window open.
            if (t.isEditing()) return;
        } else {
            t.cancel();
        }
    }
    VolverFormularioAnterior(this);
}

void TFormMantenimientoPlantillas::AyudaFicha() { MostrarAyuda(QStringLiteral("utilidades.htm")); }

// Choosing a printer starts an edit if there is none, which locks the lists and enables Aceptar
// through the state link. The choice reaches the table when the row is stored.
void TFormMantenimientoPlantillas::ImpresoraCerrada(int Indice) {
    TqvIBDataSet &t = Plantillas();
    if (!t.active() || (!plantillaEncontrada_ && !t.isEditing())) return;
    if (!t.isEditing()) t.edit();
    const QString nombre = ComboBoxImpresora->itemText(Indice);
    // The blank entry is written as null and not as an empty text.
    t.fieldByName(QStringLiteral("IMPRESORA_DEFECTO")).setValue(nombre.isEmpty() ? QVariant() : QVariant(nombre));
}

void TFormMantenimientoPlantillas::ObservacionesTecla() {
    TqvIBDataSet &t = Plantillas();
    if (!t.active() || (!plantillaEncontrada_ && !t.isEditing())) return;
    // The text is edited in a local copy and the row enters editing only after OK, so Cancel
    // leaves the template untouched and the lists free.
    QString texto = t.fieldByName(QStringLiteral("OBSERVACIONES")).asString();
    if (!EditarTextoLargo(this, QStringLiteral("Editar Observaciones"), texto)) return;
    if (!t.isEditing()) t.edit();
    t.fieldByName(QStringLiteral("OBSERVACIONES")).setValue(texto);
}

// ---------------------------------------------------------------------------
// Global export

void TFormMantenimientoPlantillas::ExportacionGlobalClick() {
    // The folder is chosen before anything is read; without one the query is skipped and the panel
    // comes up with an empty list.
    CarpetaExportacion.clear();
    CarpetaExportacion = ElegirCarpetaExportacion(this);
    filasExportacion_.clear();
    RxExportacionGlobal.close();
    RxExportacionGlobal.open();
    if (!CarpetaExportacion.isEmpty()) {
        if (!DatosSesion) throw std::runtime_error("No hay sesión de base de datos.");
        fb::Transaction &tr = DatosSesion->IBTransaccion;
        tr.ensureStarted();
        fb::Statement s(&DatosSesion->BaseDatosKelvo, &tr);
        // No company or group condition is applied here, unlike in the lists, so the whole table
        // is read. The key is the second sort field and gives templates of equal name a fixed
        // order. The positions read below follow this SELECT: type, name, remarks, content.
        s.prepare(QStringLiteral("SELECT %1, NOMBRE, OBSERVACIONES, %2, %3 FROM %4 ORDER BY NOMBRE, %3")
                      .arg(clase_.CampoTipo, clase_.CampoBlob, clase_.Clave, clase_.Tabla));
        s.open();
        while (s.fetch()) {
            TPlantillaExportacion f;
            f.Tipo = s.value(0).toInt();
            f.Nombre = s.value(1).toString();
            f.Observaciones = s.value(2).toString();
            // The content of each template is held in memory until the panel closes, so accepting
            // needs no second query.
            f.Contenido = s.value(3).toByteArray();
            DatosExportacion(f.Tipo, f.NombreTipo, f.NombreMenu, f.DataSetPrincipal);
            filasExportacion_ << f;
        }
        s.close();
        // Sorting must come before the loop, because Fila records the position in the sorted list;
        // a later change of order would tie marks to the wrong templates.
        OrdenarListaExportacion(filasExportacion_);
        db::ControlsDisabled sin(RxExportacionGlobal);
        for (int i = 0; i < filasExportacion_.size(); ++i) {
            RxExportacionGlobal.append();
            // Templates start unmarked, so nothing is exported until the user chooses.
            RxExportacionGlobal.fieldByName(QStringLiteral("Seleccion")).setValue(0);
            RxExportacionGlobal.fieldByName(clase_.CampoNombreTipoExportacion)
                .setValue(filasExportacion_[i].NombreTipo);
            RxExportacionGlobal.fieldByName(QStringLiteral("NOMBRE")).setValue(filasExportacion_[i].Nombre);
            RxExportacionGlobal.fieldByName(QStringLiteral("Fila")).setValue(i);
            RxExportacionGlobal.post();
        }
        RxExportacionGlobal.first();
    }
    // The panel shows also without a folder: its "Aceptar" then says so.
    ColocarPanelExportacion();
    PanelExportacion->show();
    PanelExportacion->raise();
}

// Each row has to be put into editing and posted on its own. The grid is frozen meanwhile and the
// cursor ends on the first row.
void TFormMantenimientoPlantillas::ExportacionSeleccionarTodos(bool Marcar) {
    if (!RxExportacionGlobal.active()) return;
    {
        db::ControlsDisabled sin(RxExportacionGlobal);
        for (RxExportacionGlobal.first(); !RxExportacionGlobal.eof(); RxExportacionGlobal.next()) {
            RxExportacionGlobal.edit();
            RxExportacionGlobal.fieldByName(QStringLiteral("Seleccion")).setValue(Marcar ? 1 : 0);
            RxExportacionGlobal.post();
        }
    }
    RxExportacionGlobal.first();
}

void TFormMantenimientoPlantillas::ExportacionAceptar() {
    if (CarpetaExportacion.isEmpty()) {
        MostrarAviso(clase_.TextoSinCarpeta);
        return;
    }
    // The mark clicked last may still sit in an open edit; posting it makes it count.
    if (RxExportacionGlobal.isEditing()) RxExportacionGlobal.post();
    // The marks go into a copy, so the prepared list stays unmarked if the export fails and is
    // tried again.
    QList<TPlantillaExportacion> lista = filasExportacion_;
    const db::Bookmark marca = RxExportacionGlobal.getBookmark();
    for (RxExportacionGlobal.first(); !RxExportacionGlobal.eof(); RxExportacionGlobal.next()) {
        const int i = RxExportacionGlobal.fieldByName(QStringLiteral("Fila")).asInteger();
        // Guards the list access, since the index comes from a field of the dataset.
        if (i >= 0 && i < lista.size())
            lista[i].Seleccion = RxExportacionGlobal.fieldByName(QStringLiteral("Seleccion")).asInteger() == 1;
    }
    // Puts the cursor back where the user had it, which matters when a failed export leaves the
    // panel open.
    if (RxExportacionGlobal.bookmarkValid(marca)) RxExportacionGlobal.gotoBookmark(marca);
    try {
        ExportarPlantillas(CarpetaExportacion, clase_.NombreIndice, lista);
    } catch (const std::exception &e) {
        MostrarErrorAviso(QStringLiteral("Error en la exportación"), QString::fromUtf8(e.what()));
        // On failure the panel stays open with its marks and folder, so the export can be
        // repeated.
        return;
    }
    MostrarAviso(QStringLiteral("El Proceso de Exportación se ha realizado correctamente"));
    ExportacionSalir();
}

// Closing the panel discards the marks and frees the template contents; the next global export
// reads them afresh.
void TFormMantenimientoPlantillas::ExportacionSalir() {
    PanelExportacion->hide();
    RxExportacionGlobal.close();
    filasExportacion_.clear();
}
