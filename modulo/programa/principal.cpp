/*
 * Runs the program's main window: it reads the host's command line, has the common tables opened,
 * and hosts the child windows in one container. Menus and side bar open those windows mainly
 * through MostrarVentanaHija, which settles the edit in the window being left, reopens the list of
 * the one chosen, makes the window through the registry if there is none, skins it and shows it.
 * The registry keeps a slot per window class, so a second choice brings the same window back.
 * Choices travel between routines in globals such as ContratoInicial, AnioRenovacion and ValorIPC.
 * FormCreate has to run before the first show, because that show opens the initial contract.
 * Closing settles pending records first, then closes the lists, and destroys the windows last.
 */
#include "modulo/programa/principal.h"
#include "modulo/contratos/Mantenimiento.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/datos/query.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/sistema/process.h"
#include "plataforma/sistema/memory.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/silentabort.h"
#include "plataforma/ui/uiscript.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvButton.h"
#include "qvlib/qvFormContainer.h"
#include "qvlib/qvPanelEspera.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QCursor>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

// Taken by the first instance constructed and cleared by that same instance's destructor, so a
// second main window does not displace the first.
TFormPrincipalFacturacion *FormPrincipalFacturacion = nullptr;

namespace {

// The same blue as rgb(44, 150, 200) in the side bar's sheet and #2c96c8 in the skin (44 is 2c,
// 150 is 96, 200 is c8). The values are written separately, so a change of colour has to be made
// in all of them.
const QColor kAzulPanel(44, 150, 200);

// Positions count from 0 here and from 1 in the message: "abc" at index 3 is reported as parameter
// 4. An index past the end reads as an empty text, which gives 0 with vacioEsCero and otherwise
// throws, since an empty text is no number.
int LeerEntero(const QStringList &p, int indice, bool vacioEsCero) {
    const QString texto = p.value(indice).trimmed();
    if (texto.isEmpty() && vacioEsCero) return 0;
    bool ok = false;
    const int v = texto.toInt(&ok);
    if (!ok)
        throw std::invalid_argument(
            QStringLiteral("El parámetro %1 ('%2') no es un número entero.").arg(indice + 1).arg(texto).toStdString());
    return v;
}

QString TextoDe(std::exception_ptr e) { return qv::TextoError(e); }

// The hourglass while it lives.
class Reloj {
public:
    // Qt keeps override cursors on a stack, so instances may nest, and the destructor takes its
    // own one off also on an early return or an exception.
    Reloj() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Reloj() { QApplication::restoreOverrideCursor(); }
    // A copy would take the cursor off the stack twice for one push.
    Reloj(const Reloj &) = delete;
    Reloj &operator=(const Reloj &) = delete;
};

// The platform's error box: error icon and OK alone.
void CajaError(const QString &texto) {
    ui::DialogRequest r;
    r.kind = ui::DialogKind::Error;
    r.title = QCoreApplication::applicationName();
    r.text = texto;
    r.icon = ui::DialogIcon::Error;
    ui::DialogService::instance().show(r);
}

}  // namespace

// Gives the member of TDatosComunes that reopens the list of a window class, or nullptr for a
// class without one, which Reabrir takes as nothing to do. The table is built once, on the first
// call.
RutinaReabrir ReabrirDeClase(const QString &clase) {
    static const QHash<QString, RutinaReabrir> rutinas{
        {clases::MantenimientoContratos, &TDatosComunes::ReabrirContratos},
        {clases::MantenimientoTiposContratos, &TDatosComunes::ReabrirTiposContratos},
        {clases::MantenimientoFormaDistribucion, &TDatosComunes::ReabrirFormasDistribucion},
        {clases::CategoriasEstadisticas, &TDatosComunes::ReabrirLineasProducto},
        {clases::MantenimientoFiltrosBusquedas, &TDatosComunes::ReabrirFiltrosBusquedas},
        {clases::MantenimientoFormularios, &TDatosComunes::ReabrirFormularios},
        {clases::MantenimientoListados, &TDatosComunes::ReabrirListados},
        {clases::IncongruenciasCancelacion, &TDatosComunes::ReabrirIncongruenciasCancelacion},
    };
    return rutinas.value(clase, nullptr);
}

namespace {

// A window's closing under way, for as long as this lives: a second close of
// the same window (queued meanwhile, its closing lets timers run) finds it
// going and does nothing.
class TCierreEnCurso {
public:
    // propio_ is worked out in the initialisers, before the insertion in the body: checked after
    // it, the guard would find its own entry and take every close for a second one.
    TCierreEnCurso(QSet<QWidget *> &EnCurso, QWidget *Ventana)
        : enCurso_(EnCurso), ventana_(Ventana), propio_(!EnCurso.contains(Ventana)) {
        if (propio_) enCurso_.insert(ventana_);
    }
    ~TCierreEnCurso() {
        // A refused guard leaves the entry alone; removing it would open the way to a third close
        // while the first is still running.
        if (propio_) enCurso_.remove(ventana_);
    }
    TCierreEnCurso(const TCierreEnCurso &) = delete;
    TCierreEnCurso &operator=(const TCierreEnCurso &) = delete;
    // False when another close of the window is already under way.
    explicit operator bool() const { return propio_; }

private:
    QSet<QWidget *> &enCurso_;
    // The window may be destroyed before this guard is, as in VolverFormularioAnterior. The
    // pointer serves as a key of the set and is not dereferenced, so that does no harm.
    QWidget *ventana_;
    bool propio_;
};

// The window's lists closed while it is whole, before whoever destroys it does.
void CerrarAntesDeDestruir(QWidget *Ventana) {
    // The cast gives null for a window without the interface, which then has nothing to close
    // beforehand and goes straight to its destruction.
    if (auto *c = dynamic_cast<ICierreAntesDeDestruir *>(Ventana)) c->CerrarAntesDeDestruir();
}

// The list each window reopens every time it is chosen, also when it is on top.
void Reabrir(const QString &clase) {
    // A window's own unit may bring its routine with its registration instead.
    if (auto propia = RegistroVentanas::instancia().Reabrir(clase)) {
        propia();
        return;
    }
    // A class with no routine is passed over quietly, and so is any class while the data module
    // does not exist.
    const RutinaReabrir rutina = ReabrirDeClase(clase);
    if (rutina && DatosComunes) (DatosComunes->*rutina)();
}

// Looks in the same two places as Reabrir. They have to be kept in step: a routine known to
// Reabrir alone would throw a pending edit away without ReaperturaPermitida having asked the user.
bool TieneReabrir(const QString &clase) {
    return RegistroVentanas::instancia().Reabrir(clase) || ReabrirDeClase(clase);
}

// Null for a null widget as well as for a window that is no maintenance window; callers read
// either as "no record to look after".
IMantenimientoFacturacion *Mantenimiento(QWidget *w) { return dynamic_cast<IMantenimientoFacturacion *>(w); }

// The span in which a window of the container is made and skinned.
class Vistiendo {
public:
    // A count and not a flag, so that spans can nest: going 1, 2 and back to 1 leaves the outer
    // one in force. eventFilter marks widgets for the skin while the count is above zero.
    explicit Vistiendo(int &Cuenta) : cuenta_(Cuenta) { ++cuenta_; }
    ~Vistiendo() { --cuenta_; }
    Vistiendo(const Vistiendo &) = delete;
    Vistiendo &operator=(const Vistiendo &) = delete;

private:
    int &cuenta_;
};

int AlineacionPropia(QWidget *w) {
    IMantenimientoFacturacion *m = Mantenimiento(w);
    // A window without the maintenance interface is shown with alignment 3, the value the menu
    // passes for Contratos, for example.
    return m ? m->Alineacion() : 3;
}

// The interface a window's opening needs; a window without it cannot be opened.
template <class I>
I &Interfaz(QWidget *ventana, const char *que) {
    // Thrown from MostrarVentanaHija's antesDeMostrar, the error below is caught there: the user
    // gets a box, and a window made for the occasion is destroyed.
    if (auto *i = dynamic_cast<I *>(ventana)) return *i;
    throw std::runtime_error(
        QStringLiteral("La ventana %1 no admite %2.").arg(ventana->objectName(), QString::fromUtf8(que)).toStdString());
}

// Template windows state their alignment through an interface of their own, so that one is asked
// first; anything else falls back on the maintenance interface and then on 3.
int AlineacionPlantillas(QWidget *w) {
    if (auto *p = dynamic_cast<IMantenimientoPlantillas *>(w)) return p->Alineacion();
    return AlineacionPropia(w);
}

// Each selector requires skinTarvo="true", so a widget without the property keeps its own look
// even though the sheet reaches it through its parents. A new rule needs the same condition, or it
// would also restyle the widgets tagged kTagSinSkin. Qt evaluates such property selectors when it
// polishes a widget, which is why setting the property later calls for a new polish.
const char *const kHojaSkin = R"(
QWidget[skinTarvo="true"] { font-family: "DejaVu Sans"; }
QDialog[skinTarvo="true"], QFrame[skinTarvo="true"][frameShape="0"] { background-color: #e9f1f7; }
/* A label is a frame too, but it shows what it stands on: the light panel colour
   under the white caption of a dark panel left it unreadable. */
QLabel[skinTarvo="true"][frameShape="0"] { background-color: transparent; }
QPushButton[skinTarvo="true"], QToolButton[skinTarvo="true"] {
  background-color: #d3e4f0; color: #10334d; border: 1px solid #7aa7c7; border-radius: 3px; padding: 3px 10px; }
QToolButton[skinTarvo="true"] { padding: 1px 2px; }
QToolButton#FButton[skinTarvo="true"] { padding: 0px; }
QPushButton[skinTarvo="true"]:hover, QToolButton[skinTarvo="true"]:hover { background-color: #bcd7ea; }
QPushButton[skinTarvo="true"]:pressed, QToolButton[skinTarvo="true"]:pressed { background-color: #9dc3de; }
QPushButton[skinTarvo="true"]:disabled, QToolButton[skinTarvo="true"]:disabled { color: #8a9aa6; background-color: #e3e9ee; }
/* Spin boxes keep the style's own frame: a border of the sheet would take their arrows away. */
QLineEdit[skinTarvo="true"], QComboBox[skinTarvo="true"], QTextEdit[skinTarvo="true"], QPlainTextEdit[skinTarvo="true"] {
  background-color: #ffffff; border: 1px solid #7aa7c7; border-radius: 2px; padding: 1px 3px;
  selection-background-color: #2c96c8; }
QLineEdit[skinTarvo="true"]:read-only { background-color: #eef3f7; }
QLineEdit[skinTarvo="true"]:disabled, QComboBox[skinTarvo="true"]:disabled { background-color: #e3e9ee; color: #6d7c88; }
QGroupBox[skinTarvo="true"] { border: 1px solid #7aa7c7; border-radius: 4px; margin-top: 8px; }
QGroupBox[skinTarvo="true"]::title { subcontrol-origin: margin; left: 8px; color: #10334d; }
QTabWidget[skinTarvo="true"]::pane { border: 1px solid #7aa7c7; }
QTabBar[skinTarvo="true"]::tab { background: #d3e4f0; border: 1px solid #7aa7c7; padding: 3px 12px; }
QTabBar[skinTarvo="true"]::tab:selected { background: #ffffff; }
QHeaderView[skinTarvo="true"]::section { background-color: #2c96c8; color: white; border: 0px; padding: 2px 4px; }
QTableView[skinTarvo="true"], QTreeView[skinTarvo="true"], QListView[skinTarvo="true"] {
  gridline-color: #b6cfe1; selection-background-color: #2c96c8; alternate-background-color: #f1f7fb; }
QMenuBar[skinTarvo="true"] { background-color: #d3e4f0; }
QMenuBar[skinTarvo="true"]::item:selected { background-color: #2c96c8; color: white; }
QMenu[skinTarvo="true"] { background-color: #f4f8fb; border: 1px solid #7aa7c7; }
QMenu[skinTarvo="true"]::item:selected { background-color: #2c96c8; color: white; }
QStatusBar[skinTarvo="true"] { background-color: #d3e4f0; }
)";

// The side bar's own look (its controls are tagged and keep it).
const char *const kHojaPanelLateral = R"(
QWidget#PanelLateral { background-color: rgb(44, 150, 200); }
QToolButton[barraLateral="true"] {
  color: white; font-weight: bold; text-align: left; padding: 6px 8px;
  background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #4fb3e0, stop:1 #1f7aa6);
  border: 1px solid #16607f; border-radius: 4px; }
QToolButton[barraLateral="true"]:hover { background-color: #5cc0ea; }
QToolButton[barraLateral="true"]:disabled { color: #a9cfe2; background-color: #3a8cb4; }
QPushButton#btnAnaliticaMantenimientos {
  color: #10334d; font-weight: bold; background-color: #f2c94c; border: 1px solid #9c7d1e;
  border-radius: 4px; padding: 6px; }
QLabel#DBImageLogoEmpresa { background-color: transparent; border: 0px; }
QLabel#DBImageLogoEmpresa[conLogo="true"] { background-color: white; border: 1px solid #16607f; }
)";

}  // namespace

// Turns the command line into values without touching the globals. Six parameters are the minimum;
// eight also bring the initial contract and nine PasswordSYSDBA as well. A short list or a text
// where a whole number belongs throws invalid_argument, which FormCreate shows as a refusal to
// start.
ParametrosArranque LeerParametros(const QStringList &p) {
    // The company, the group, the database, the user id, the login and its password.
    constexpr int kNecesarios = 6;
    if (p.size() < kNecesarios)
        throw std::invalid_argument(QStringLiteral("Faltan parámetros de entrada: se han recibido %1 y se necesitan al "
                                                   "menos %2 (empresa, grupo de empresas, base de datos, usuario, "
                                                   "nombre de usuario y clave).")
                                        .arg(p.size())
                                        .arg(kNecesarios)
                                        .toStdString());
    ParametrosArranque a;
    // Order of reading: 1, 2, 3, 5, 4, 6, 8, 9; the seventh is reserved.
    a.empresaActiva = LeerEntero(p, 0, false);
    a.grupoEmpresasActivo = LeerEntero(p, 1, false);
    a.rutaBaseDatos = p.value(2);
    a.nombreUsuario = p.value(4);
    a.usuarioActivo = LeerEntero(p, 3, false);
    a.password = p.value(5);
    // An empty eighth parameter counts as 0, which FormShow reads as "no contract to open"; a text
    // that is not a number still refuses the start.
    if (p.size() >= 8) a.contratoInicial = LeerEntero(p, 7, true);
    if (p.size() >= 9) a.passwordSYSDBA = p.value(8);
    return a;
}

// The first five values go in the positions where LeerParametros reads them, the user's id before
// the name. The sixth, the password's place, stays empty because IniciarTarvoAnalitica hands the
// password over in the environment, and the code of the analysis comes seventh.
QStringList ArgumentosAnalitica(const QString &codigo) {
    return {QString::number(EmpresaActiva),
            QString::number(GrupoEmpresasActivo),
            RutaBaseDatos,
            QString::number(UsuarioActivo),
            NombreUsuario,
            QString(),
            codigo};
}

// The folder is made absolute both for the program's path and for its working directory, so a
// relative carpeta gives the same place for the two.
bool IniciarTarvoAnalitica(const QString &carpeta, const QString &codigo) {
    const QString programa = QDir(carpeta).absoluteFilePath(QStringLiteral("TarvoAnalitica"));
    // Driven without a person, it takes its own script, answers and capture, never ours.
    sys::EnvAdditions env = ui::scriptEnvironmentForChild(
        QStringLiteral("ANALITICA"), {QLatin1String(ui::kUiScriptVariable), QLatin1String(ui::kDialogScriptVariable),
                                      QLatin1String(kVariableCapturaVentana)});
    // Its own connection's password alone: the environment it gets holds no other.
    env.insert(QString::fromLatin1(sys::kConnectionPasswordVariable), Password);
    // The answer tells whether the process was started, not how it ended: it runs detached and
    // nobody waits for it here.
    return sys::startDetached(programa, ArgumentosAnalitica(codigo), QDir(carpeta).absolutePath(), env).started;
}

QString HojaEstiloSkin() { return QString::fromLatin1(kHojaSkin); }

// ---------------------------------------------------------------------------
// Creation and layout

TFormPrincipalFacturacion::TFormPrincipalFacturacion(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FormPrincipalFacturacion"));
    setWindowTitle(QStringLiteral("Tarvo"));
    resize(1024, 720);
    // This global and the navigation are taken only while vacant, and the destructor gives back
    // only what is this window's own. Without that pairing a second instance could leave either
    // one pointing at a destroyed window.
    if (!FormPrincipalFacturacion) FormPrincipalFacturacion = this;
    if (!Navegacion()) EstablecerNavegacion(this);
    // Both hooks are replaceable members. Ayuda and Manual test them before calling, so an emptied
    // one turns its action into nothing instead of failing.
    mostrarAyuda = [](const QString &pagina) { MostrarAyuda(pagina); };
    abrirDocumento = [](const QString &f) { sys::startDocument(f); };

    auto *central = new QWidget(this);
    auto *fila = new QHBoxLayout(central);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);
    CrearPanelLateral();
    Divisor_ = new QToolButton(central);
    Divisor_->setObjectName(QStringLiteral("Divisor"));
    // The tag makes AplicarSkin and eventFilter pass this button by, so that the colours of its
    // own sheet, set below, are the ones that show.
    Divisor_->setProperty("tag", kTagSinSkin);
    Divisor_->setToolTip(QStringLiteral("Muestra / Oculta el Menú de  Botones"));
    Divisor_->setFixedWidth(8);
    Divisor_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    Divisor_->setAutoRaise(true);
    Divisor_->setStyleSheet(
        QStringLiteral("QToolButton { background-color: #1f7aa6; border: 0px; }"
                       "QToolButton:hover { background-color: #4fb3e0; }"));
    connect(Divisor_, &QToolButton::clicked, this, [this] { PanelLateral_->setVisible(!PanelLateral_->isVisible()); });
    FormContainer_ = new TqvFormContainer(central);
    FormContainer_->setObjectName(QStringLiteral("FormContainer"));
    FormContainer_->SetColor(kAzulPanel);
    fila->addWidget(PanelLateral_);
    fila->addWidget(Divisor_);
    // The stretch gives the container whatever the two fixed columns leave: at the initial width
    // of 1024 that is 1024 - 189 - 8 = 827 pixels, and the whole width but the divider's once the
    // side bar is hidden.
    fila->addWidget(FormContainer_, 1);
    setCentralWidget(central);
    statusBar()->setObjectName(QStringLiteral("StatusBar"));
    CrearMenus();

    // Ctrl+F4 works also while the windows menu is closed.
    AccionCerrarActual_ = new QAction(QStringLiteral("Cerrar la Actual"), this);
    AccionCerrarActual_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    AccionCerrarActual_->setShortcutContext(Qt::WindowShortcut);
    connect(AccionCerrarActual_, &QAction::triggered, this, [this] { ui::guard([this] { CerrarVentanaActual(); }); });
    addAction(AccionCerrarActual_);

    // The callback holds this window's pointer, so the destructor puts an empty function in its
    // place. The direct call that follows covers the windows registered earlier, which in the
    // program is all that RegistrarVentanasPrograma adds.
    RegistroVentanas::instancia().AlCambiar(this, [this] { ActualizarElementos(); });
    ActualizarElementos();
    AplicarSkin(this);
    // Installed on the application and not on this window, because dialogs and widgets that are
    // not its children have to be seen too. It comes last, when the menu bar and the blank entry
    // that the filter looks at exist.
    qApp->installEventFilter(this);
}

TFormPrincipalFacturacion::~TFormPrincipalFacturacion() {
    RegistroVentanas::instancia().AlCambiar(this, {});
    // The function captured this window in FormCreate, and the data module outlives the window, so
    // a later title would be set on a destroyed object.
    if (DatosComunes && DatosComunes->EstablecerTitulo) DatosComunes->EstablecerTitulo = {};
    if (FormPrincipalFacturacion == this) FormPrincipalFacturacion = nullptr;
    if (Navegacion() == this) EstablecerNavegacion(nullptr);
}

// Makes a side bar button but neither places nor connects it; CrearPanelLateral does both and
// finds the button again by the object name given here.
QToolButton *TFormPrincipalFacturacion::Barra(const QString &texto, const QString &nombre) {
    auto *b = new QToolButton(PanelLateral_);
    b->setObjectName(nombre);
    b->setText(texto);
    b->setProperty("tag", kTagSinSkin);
    // The side bar's sheet selects its buttons by this property, so a button made without it would
    // show the style's plain look.
    b->setProperty("barraLateral", true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    b->setMinimumHeight(30);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Builds the bar from the top down. The order in which the buttons are created matters beyond the
// layout, since AtajosPanelLateral numbers them in that order.
void TFormPrincipalFacturacion::CrearPanelLateral() {
    PanelLateral_ = new QWidget(this);
    PanelLateral_->setObjectName(QStringLiteral("PanelLateral"));
    PanelLateral_->setProperty("tag", kTagSinSkin);
    PanelLateral_->setFixedWidth(189);
    PanelLateral_->setAttribute(Qt::WA_StyledBackground, true);
    // The bar carries a sheet of its own. In Qt a nearer sheet wins over one inherited from a
    // parent, so the main window's skin does not override these rules.
    PanelLateral_->setStyleSheet(QString::fromLatin1(kHojaPanelLateral));
    auto *col = new QVBoxLayout(PanelLateral_);
    col->setContentsMargins(7, 7, 7, 7);
    col->setSpacing(6);

    struct Barras {
        const char *texto;
        const char *nombre;
        QString clase;
    };
    const Barras superiores[] = {
        {"Contratos", "BarraContratos", clases::MantenimientoContratos},
        {"Facturar", "BarraFacturar", clases::MantenimientoGenerarAlbaranes},
        {"Renovación e IPC", "BarraRenovacionIPC", clases::VentanaRenovacionEIPC},
        {"Etiquetas", "BarraEtiquetas", clases::ConsultasDistribucion},
        {"Vencimientos", "BarraVencimientos", clases::ConsultasVencimientosClientes},
        {"Distribución", "BarraDistribucion", clases::ConsultasDistribucionOrden},
    };
    for (const Barras &b : superiores) {
        QToolButton *boton = Barra(QString::fromUtf8(b.texto), QString::fromLatin1(b.nombre));
        col->addWidget(boton);
        // Pairs the button with its window class, so that ActualizarElementos can enable it while
        // that class is registered.
        elementos_.append({boton, b.clase});
    }
    // The click handler copies the class, the alignment and the flag, since these parameters are
    // long gone when the click comes. The inner lambda may take them by reference because it runs
    // within the click itself.
    auto abrir = [this](QToolButton *boton, const QString &clase, int alineacion, bool conMensaje) {
        connect(boton, &QToolButton::clicked, this, [this, clase, alineacion, conMensaje] {
            ui::guard([&] { MostrarVentanaHija(clase, alineacion, conMensaje); });
        });
    };
    // Looks a button up by the name given in superiores. The two spellings have to agree: with a
    // name changed in one place the search gives nullptr, the connection fails and the button does
    // nothing.
    auto barra = [this](const char *nombre) {
        return PanelLateral_->findChild<QToolButton *>(QString::fromLatin1(nombre));
    };
    abrir(barra("BarraContratos"), clases::MantenimientoContratos, 3, true);
    abrir(barra("BarraVencimientos"), clases::ConsultasVencimientosClientes, 3, false);
    connect(barra("BarraFacturar"), &QToolButton::clicked, this, [this] { ui::guard([this] { AbrirFacturacion(); }); });
    connect(barra("BarraEtiquetas"), &QToolButton::clicked, this,
            [this] { ui::guard([this] { AbrirConsultasDireccionesEnvio(); }); });
    connect(barra("BarraDistribucion"), &QToolButton::clicked, this,
            [this] { ui::guard([this] { AbrirConsultasDistribucionOrden(); }); });
    connect(barra("BarraRenovacionIPC"), &QToolButton::clicked, this,
            [this] { ui::guard([this] { dxWinXPBarProveedoresClick(); }); });

    auto *analitica = new TqvButton(QStringLiteral("Analítica Contratos"), PanelLateral_);
    // The sheet of the side bar finds this button by its object name, as it is no QToolButton and
    // has no barraLateral property.
    analitica->setObjectName(QStringLiteral("btnAnaliticaMantenimientos"));
    analitica->setProperty("tag", kTagSinSkin);
    col->addWidget(analitica);
    PopupMenuAnaliticasContratos_ = new QMenu(this);
    PopupMenuAnaliticasContratos_->setObjectName(QStringLiteral("PopupMenuAnaliticasContratos"));
    connect(PopupMenuAnaliticasContratos_->addAction(QStringLiteral("1. Analítica Contratos Conceptos")),
            &QAction::triggered, this, [this] { IniciarAnalitica(QStringLiteral("6040")); });
    PopupMenuAnaliticasContratos_->addSeparator();
    connect(PopupMenuAnaliticasContratos_->addAction(
                QStringLiteral("2. Analítica Contratos Conceptos Detalle Cobro Meses")),
            &QAction::triggered, this, [this] { IniciarAnalitica(QStringLiteral("6041")); });
    // popup returns at once, unlike exec; the chosen entry arrives later through its own triggered
    // connection.
    connect(analitica, &QPushButton::clicked, this, [this] { PopupMenuAnaliticasContratos_->popup(QCursor::pos()); });

    col->addStretch(1);
    QToolButton *ventanas = Barra(QStringLiteral("Ventanas"), QStringLiteral("BarraVentanas"));
    // With the custom policy a right click emits a signal instead of a context menu of the
    // button's own, so both mouse buttons end in the same list of windows.
    ventanas->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ventanas, &QToolButton::clicked, this, [this] { ui::guard([this] { DesplegarMenuVentanas(); }); });
    connect(ventanas, &QToolButton::customContextMenuRequested, this,
            [this] { ui::guard([this] { DesplegarMenuVentanas(); }); });
    col->addWidget(ventanas);
    QToolButton *salir = Barra(QStringLiteral("Salir"), QStringLiteral("BarraSalir"));
    connect(salir, &QToolButton::clicked, this, &QWidget::close);
    col->addWidget(salir);
    // Has to follow the creation of the last button that should get a shortcut, because it numbers
    // the ones it finds at that moment.
    AtajosPanelLateral();

    auto *pie = new QHBoxLayout;
    DBImageLogoEmpresa_ = new QLabel(PanelLateral_);
    DBImageLogoEmpresa_->setObjectName(QStringLiteral("DBImageLogoEmpresa"));
    DBImageLogoEmpresa_->setProperty("tag", kTagSinSkin);
    DBImageLogoEmpresa_->setFixedSize(90, 90);
    DBImageLogoEmpresa_->setScaledContents(true);
    auto *cambiar = new QToolButton(PanelLateral_);
    cambiar->setObjectName(QStringLiteral("qvBotonCambiarEmpresa"));
    cambiar->setProperty("tag", kTagSinSkin);
    cambiar->setFixedSize(22, 22);
    cambiar->setIcon(style()->standardIcon(QStyle::SP_BrowserReload));
    pie->addWidget(DBImageLogoEmpresa_);
    pie->addWidget(cambiar, 0, Qt::AlignBottom);
    pie->addStretch(1);
    col->addLayout(pie);
}

// Each item of the side bar by the keyboard too: Alt and its place in the bar,
// from the top, shown in its hint.
void TFormPrincipalFacturacion::AtajosPanelLateral() {
    // Direct children come in order of creation, which here matches the order from top to bottom:
    // the six window buttons take 1 to 6, the analytics button 7, Ventanas 8 and Salir 9.
    int n = 0;
    for (QAbstractButton *b : PanelLateral_->findChildren<QAbstractButton *>(Qt::FindDirectChildrenOnly)) {
        // The name is tested first, so the company button would not use up a number. A tenth
        // button and those after it get no shortcut, as the digits end at 9.
        if (b->objectName() == QLatin1String("qvBotonCambiarEmpresa") || ++n > 9) continue;
        // Qt's digit keys have consecutive codes, so Key_0 + 3 is Key_3 and the third button
        // answers to Alt+3.
        b->setShortcut(QKeySequence(Qt::ALT | Qt::Key(Qt::Key_0 + n)));
        b->setToolTip(QStringLiteral("%1 (Alt+%2)").arg(QString(b->text()).remove(QLatin1Char('&'))).arg(n));
    }
}

// Adds a menu entry that opens a window through MostrarVentanaHija and notes it in elementos_,
// where its enabling is decided. With an empty nombre the action stays unnamed and cannot be found
// by object name, as the renewal launcher finds those it triggers.
QAction *TFormPrincipalFacturacion::ElementoVentana(QMenu *menu, const QString &texto, const QString &clase,
                                                    int alineacion, bool errorConMensaje, const QString &nombre) {
    QAction *a = menu->addAction(texto);
    if (!nombre.isEmpty()) a->setObjectName(nombre);
    connect(a, &QAction::triggered, this, [this, clase, alineacion, errorConMensaje] {
        ui::guard([&] { MostrarVentanaHija(clase, alineacion, errorConMensaje); });
    });
    elementos_.append({a, clase});
    return a;
}

// Fills the bar from left to right. The visible texts are also keys: AccionMenu finds an entry by
// them, so rewording one changes the path that reaches it.
void TFormPrincipalFacturacion::CrearMenus() {
    QMenuBar *barra = menuBar();
    barra->setObjectName(QStringLiteral("MainMenu1"));
    // An item acting through a routine of its own; enabled while its window is registered.
    auto elemento = [this](QMenu *menu, const QString &texto, const QString &clase, const QString &nombre,
                           void (TFormPrincipalFacturacion::*rutina)()) {
        QAction *a = menu->addAction(texto);
        if (!nombre.isEmpty()) a->setObjectName(nombre);
        // The pointer to the member function is copied into the handler and called on this window;
        // the class passed beside it serves for enabling the entry, not for choosing the window
        // that the routine opens.
        connect(a, &QAction::triggered, this, [this, rutina] { ui::guard([this, rutina] { (this->*rutina)(); }); });
        elementos_.append({a, clase});
        return a;
    };
    // A blank first entry, no action; disabled, so that Left and Right along the
    // bar pass it by.
    EntradaEnBlanco_ = barra->addAction(QStringLiteral("  "));
    EntradaEnBlanco_->setEnabled(false);
    // Alt+letter opens each menu; the letters are none that the windows in the
    // container use for their own tabs and buttons (Lista, Ficha, Asc., Colum....).

    QMenu *contratos = barra->addMenu(QStringLiteral("C&ontratos"));
    ElementoVentana(contratos, QStringLiteral("Contratos"), clases::MantenimientoContratos, 3, true,
                    QStringLiteral("ActionMantenimientoContratos"));
    ElementoVentana(contratos, QStringLiteral("Tipos Contratos"), clases::MantenimientoTiposContratos, 3, true,
                    QStringLiteral("ActionMantenimientoTiposContratos"));
    ElementoVentana(contratos, QStringLiteral("Formas Distribución"), clases::MantenimientoFormaDistribucion, 2, true,
                    QStringLiteral("ActionMantenimientoFormasDistribucion"));
    ElementoVentana(contratos, QStringLiteral("Categorías Estadisticas"), clases::CategoriasEstadisticas, 2, true,
                    QStringLiteral("ActionMantenimientoLineasProducto"));

    QMenu *facturacion = barra->addMenu(QStringLiteral("Factu&ración"));
    elemento(facturacion, QStringLiteral("Facturación"), clases::MantenimientoGenerarAlbaranes,
             QStringLiteral("ActionFacturacion"), &TFormPrincipalFacturacion::AbrirFacturacion);
    elemento(facturacion, QStringLiteral("Generar Albaranes Pte. IPC"), clases::ConsultasGeneracionAlbaranesIPC, {},
             &TFormPrincipalFacturacion::AbrirGeneracionAlbaranesIPC);

    QMenu *consultas = barra->addMenu(QStringLiteral("Co&nsultas"));
    QMenu *clientes = consultas->addMenu(QStringLiteral("Clientes"));
    ElementoVentana(clientes, QStringLiteral("Clientes General"), clases::ConsultasClientesGeneral, 3, false);
    ElementoVentana(clientes, QStringLiteral("Clientes y Conceptos"), clases::ConsultasClientesConceptos, 3, false);
    ElementoVentana(clientes, QStringLiteral("Clientes y Vencimientos"), clases::ConsultasClientesVencimientos, 3,
                    true);
    ElementoVentana(consultas, QStringLiteral("Conceptos"), clases::ConsultasConceptosClientes, 3, false);
    QMenu *vencimientos = consultas->addMenu(QStringLiteral("Vencimientos"));
    ElementoVentana(vencimientos, QStringLiteral("Vencimientos General"), clases::ConsultasVencimientosClientes, 3,
                    false, QStringLiteral("ActionConsultaVencimientosGeneral"));
    ElementoVentana(vencimientos, QStringLiteral("Planning Anual"), clases::ConsultasVencimientosPlanning, 3, false);
    elemento(consultas, QStringLiteral("No Renovados"), clases::ConsultasRenovacion,
             QStringLiteral("ActionConsultaRenovacion"), &TFormPrincipalFacturacion::AbrirConsultasNoRenovados);
    elemento(consultas, QStringLiteral("Direcciones Envio"), clases::ConsultasDistribucion,
             QStringLiteral("ActionConsultaDireccionesEnvio"),
             &TFormPrincipalFacturacion::AbrirConsultasDireccionesEnvio);
    elemento(consultas, QStringLiteral("Configurar e Imprimir Distribución"), clases::ConsultasDistribucionOrden, {},
             &TFormPrincipalFacturacion::AbrirConsultasDistribucionOrden);
    QMenu *analiticas = consultas->addMenu(QStringLiteral("Analíticas Mantenimientos"));
    // Starts the same analysis as the first entry of the side bar's pop-up: both pass 6040.
    connect(analiticas->addAction(QStringLiteral("Analítica Contratos de Mantenimiento Clientes")), &QAction::triggered,
            this, [this] { IniciarAnalitica(QStringLiteral("6040")); });

    QMenu *utilidades = barra->addMenu(QStringLiteral("&Utilidades"));
    ElementoVentana(utilidades, QStringLiteral("Mantenimiento Filtros Busqueda"), clases::MantenimientoFiltrosBusquedas,
                    3, false);
    ElementoVentana(utilidades, QStringLiteral("Mantenimiento Formularios"), clases::MantenimientoFormularios, 3,
                    false);
    ElementoVentana(utilidades, QStringLiteral("Mantenimiento Listados"), clases::MantenimientoListados, 3, false);
    elemento(utilidades, QStringLiteral("Borrar Contratos"), clases::BorrarContratos, {},
             &TFormPrincipalFacturacion::BorrarContratos);
    elemento(utilidades, QStringLiteral("Traspaso de Contratos"), clases::Traspasos, {},
             &TFormPrincipalFacturacion::TraspasodeContratosClick);
    ElementoVentana(utilidades, QStringLiteral("Detectar incongruencias en la cancelación"),
                    clases::IncongruenciasCancelacion, 2, true);

    // Reached from the launcher only.
    QAction *incrementoIPC = new QAction(QStringLiteral("Consultas Incremento IPC"), this);
    incrementoIPC->setObjectName(QStringLiteral("ActionConsultaIncrementoIPC"));
    connect(incrementoIPC, &QAction::triggered, this, [this] { ui::guard([this] { AbrirConsultasIncrementoIPC(); }); });
    addAction(incrementoIPC);
    elementos_.append({incrementoIPC, clases::ConsultasIncrementoIPC});

    // An action on the bar and not a menu, because the entries depend on the windows open at that
    // moment; DesplegarMenuVentanas builds them anew on each click.
    QAction *ventanas = barra->addAction(QStringLiteral("&Ventanas"));
    connect(ventanas, &QAction::triggered, this, [this] { ui::guard([this] { DesplegarMenuVentanas(); }); });

    QMenu *ver = barra->addMenu(QStringLiteral("V&er"));
    QAction *ayuda = ver->addAction(QStringLiteral("Ayuda"));
    ayuda->setShortcut(QKeySequence(Qt::Key_F1));
    ayuda->setShortcutContext(Qt::WindowShortcut);
    addAction(ayuda);  // F1 works while the menu is closed
    connect(ayuda, &QAction::triggered, this, [this] { ui::guard([this] { Ayuda(); }); });
    AccionBarraEstado_ = ver->addAction(QStringLiteral("Ocultar barra de estado"));
    connect(AccionBarraEstado_, &QAction::triggered, this,
            [this] { statusBar()->setVisible(!statusBar()->isVisible()); });
    // The text is set just before the menu opens, from the status bar's real state, so it is right
    // even if something other than this entry hid or showed the bar.
    connect(ver, &QMenu::aboutToShow, this, [this] {
        AccionBarraEstado_->setText(statusBar()->isVisible() ? QStringLiteral("Ocultar barra de estado")
                                                             : QStringLiteral("Ver barra de estado"));
    });
    connect(ver->addAction(QStringLiteral("Manual")), &QAction::triggered, this,
            [this] { ui::guard([this] { Manual(); }); });

    QAction *salir = barra->addAction(QStringLiteral("&Salir"));
    connect(salir, &QAction::triggered, this, &QWidget::close);

    // Made once and empty; ConstruirMenuVentanas clears it and fills it again before each display.
    PopupMenuVentanas_ = new QMenu(this);
    PopupMenuVentanas_->setObjectName(QStringLiteral("PopupMenuVentanas"));
}

// Goes down one menu level for each part between slashes, comparing texts without their "&":
// "Consultas/Clientes/Clientes General" passes two submenus and returns the entry. A part that is
// not found, or a middle part without a submenu, gives nullptr. If two entries of a level share a
// text the last one is taken, since the search does not stop at the first.
QAction *TFormPrincipalFacturacion::AccionMenu(const QString &ruta) const {
    const QStringList partes = ruta.split(QLatin1Char('/'));
    QList<QAction *> nivel = menuBar()->actions();
    for (int i = 0; i < partes.size(); ++i) {
        QAction *hallada = nullptr;
        for (QAction *a : nivel)
            if (QString(a->text()).remove(QLatin1Char('&')) == partes[i]) hallada = a;
        if (!hallada) return nullptr;
        if (i == partes.size() - 1) return hallada;
        if (!hallada->menu()) return nullptr;
        nivel = hallada->menu()->actions();
    }
    return nullptr;
}

// The text has to match exactly, accents included, and the first match is returned. The program's
// main gives this routine to the UI script, which names the buttons by what they show, so nullptr
// means that no button has that text.
QAbstractButton *TFormPrincipalFacturacion::BotonLateral(const QString &texto) const {
    for (QAbstractButton *b : PanelLateral_->findChildren<QAbstractButton *>())
        if (b->text() == texto) return b;
    return nullptr;
}

// Brings each noted entry in line with the registry. It can be called again at any time, as it
// sets the state from scratch and does not toggle it.
void TFormPrincipalFacturacion::ActualizarElementos() {
    const RegistroVentanas &r = RegistroVentanas::instancia();
    for (auto &e : elementos_) {
        // The pointers are guarded, so an action or button that has been destroyed reads as null
        // and is skipped.
        if (!e.first) continue;
        const bool hay = r.Registrada(e.second);
        if (auto *a = qobject_cast<QAction *>(e.first.data()))
            a->setEnabled(hay);
        else if (auto *w = qobject_cast<QWidget *>(e.first.data()))
            w->setEnabled(hay);
    }
}

// A folder set in carpetaPrograma_ takes precedence over the executable's own. It decides where
// TarvoAnalitica is started from and where the background picture is looked for second.
QString TFormPrincipalFacturacion::CarpetaPrograma() const {
    return carpetaPrograma_.isEmpty() ? QCoreApplication::applicationDirPath() : carpetaPrograma_;
}

// ---------------------------------------------------------------------------
// Start-up

void TFormPrincipalFacturacion::MostrarTitulo(const QString &titulo) { setWindowTitle(titulo); }

// Returns false only for a missing or unreadable command line, and main then ends without showing
// the window. Trouble while opening the tables is reported but still returns true, so the window
// appears with whatever could be opened.
bool TFormPrincipalFacturacion::FormCreate(const QStringList &parametros) {
    if (parametros.isEmpty()) {
        MostrarDialogo(QStringLiteral("No se puede ejecutar"),
                       QStringLiteral("Esta aplicación sólo puede ejecutarse desde Kelvo SQL."), 3, 1);
        return false;
    }
    ParametrosArranque a;
    try {
        a = LeerParametros(parametros);
    } catch (const std::invalid_argument &e) {
        // An unreadable command line would leave an unconnected window: refuse.
        MostrarDialogo(QStringLiteral("No se puede ejecutar"), QString::fromUtf8(e.what()), 3, 1);
        return false;
    }
    // An earlier connection is dropped before the globals take their new values, so that it does
    // not go on serving a database other than the one in RutaBaseDatos. A failure to drop it is
    // told to the user and does not stop the start.
    if (DatosSesion && DatosSesion->BaseDatosKelvo.isConnected()) {
        try {
            DatosSesion->BaseDatosKelvo.detach();
        } catch (...) {
            MostrarAviso(QStringLiteral("Error al cerrar la conexión anterior:\r\n") +
                         TextoDe(std::current_exception()));
        }
    }
    // Copied only after the whole command line has been read, so a refused start leaves the
    // globals as they were.
    EmpresaActiva = a.empresaActiva;
    GrupoEmpresasActivo = a.grupoEmpresasActivo;
    RutaBaseDatos = a.rutaBaseDatos;
    NombreUsuario = a.nombreUsuario;
    UsuarioActivo = a.usuarioActivo;
    Password = a.password;
    ContratoInicial = a.contratoInicial;
    PasswordSYSDBA = a.passwordSYSDBA;
    try {
        if (!DatosComunes) throw std::runtime_error("No se ha creado el módulo de datos de contratos.");
        // Set before the tables are opened, so that a title sent during the opening already
        // reaches this window.
        DatosComunes->EstablecerTitulo = [this](const QString &t) { MostrarTitulo(t); };
        DatosComunes->AbrirTablasComunes();
    } catch (const ui::SilentAbort &) {
        // Already reported by whoever aborted.
    } catch (...) {
        MostrarAviso(QStringLiteral("Error al Abrir las Tablas y cargar el Almacen por defecto:\r\n") +
                     TextoDe(std::current_exception()));
    }
    // Comes after the opening because the logo is a field of the companies' query; if that query
    // did not open, the routine returns at once.
    CargarLogotipo();
    return true;
}

void TFormPrincipalFacturacion::CargarLogotipo() {
    // The order of the tests matters: the module has to exist before its query is asked, and the
    // query has to be active before it is asked for rows.
    if (!DatosComunes || !DatosComunes->qEmpresas.active() || DatosComunes->qEmpresas.isEmpty()) return;
    try {
        db::Field *f = DatosComunes->qEmpresas.findField(QStringLiteral("LOGOTIPO"));
        if (!f || f->isNull()) return;
        QPixmap logo;
        // loadFromData recognises the picture's format from the bytes themselves; bytes it cannot
        // read leave the label as it is, without a frame.
        if (!logo.loadFromData(f->value().toByteArray())) return;
        DBImageLogoEmpresa_->setPixmap(logo);
        // Framed only when there is a logo: an empty white box says nothing.
        DBImageLogoEmpresa_->setProperty("conLogo", true);
        // Changing a property does not restyle a widget by itself. Unpolishing and polishing makes
        // the sheet look at conLogo again and draw the white box with its border.
        DBImageLogoEmpresa_->style()->unpolish(DBImageLogoEmpresa_);
        DBImageLogoEmpresa_->style()->polish(DBImageLogoEmpresa_);
    } catch (...) {
        // A logo that cannot be read is simply not shown.
    }
}

// A window can receive several show events, for instance after being hidden. mostrada_ lets
// FormShow run for the first one alone, so neither the contract nor the background is loaded
// twice.
void TFormPrincipalFacturacion::showEvent(QShowEvent *e) {
    QMainWindow::showEvent(e);
    if (mostrada_) return;
    mostrada_ = true;
    FormShow();
}

void TFormPrincipalFacturacion::FormShow() {
    if (ContratoInicial != 0) AbrirContratoInicial();
    CargarFondo();
}

// Opens the contracts window on the contract named by the command line. It follows the same steps
// as MostrarVentanaHija, reopening, making, skinning and showing, with the search for the contract
// put in before the show.
void TFormPrincipalFacturacion::AbrirContratoInicial() {
    try {
        Reloj reloj;
        // Sets the global back to 0 however the block is left: at its end, on the early return or
        // during an exception. It acts at the end of the scope, so the search below still sees the
        // number.
        struct Consumir {
            ~Consumir() { ContratoInicial = 0; }
        } consumir;
        RegistroVentanas &r = RegistroVentanas::instancia();
        const TqvEnSegundoPlano segundoPlano;
        // Reopened before the search, so that locate runs over the rows just read and its position
        // is not lost to a later reopening.
        Reabrir(clases::MantenimientoContratos);
        const Vistiendo vistiendo(vistiendo_);
        // A reference to the registry's own slot: the assignment below stores the new window
        // there, and MostrarVentanaHija finds it the next time Contratos is chosen.
        QPointer<QWidget> &ranura = r.Ranura(clases::MantenimientoContratos);
        // A window that is on top, or at least held by the container, is used as it is; in any
        // other case a new one is made.
        if (!(ranura && Actual() == ranura)) {
            if (!(ranura && Contiene(ranura))) {
                try {
                    ranura = r.Crear(clases::MantenimientoContratos, FormContainer_);
                } catch (const ui::SilentAbort &) {
                    // Passed on to the outer handler, which says nothing; the handler after it
                    // shows a box for any other error and ends the action there.
                    throw;
                } catch (...) {
                    CajaError(QStringLiteral("Error") + TextoDe(std::current_exception()));
                    return;
                }
            }
        }
        if (DatosComunes && DatosComunes->RxContratosCabecera.active()) {
            db::DataSet &lista = DatosComunes->RxContratosCabecera;
            // A contract that is not in the list leaves the first row selected, so the window
            // opens on a known row and without a message.
            if (!lista.locate(QStringLiteral("IDCONTRATOSCABECERA"), ContratoInicial)) lista.first();
        }
        AplicarSkin(ranura);
        Mostrar(ranura, 3);
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (...) {
        ContratoInicial = 0;
        MostrarDialogo(QStringLiteral("Error"),
                       QStringLiteral("Error al localizar el contrato. Error: ") + TextoDe(std::current_exception()), 3,
                       1);
    }
}

void TFormPrincipalFacturacion::CargarFondo() {
    // An optional picture: nothing is said when it is missing or unreadable.
    QPixmap imagen;
    // The installed picture is tried first and the one in the program's folder second; the loop
    // stops at the first that loads.
    for (const QString &f : {sys::installFile(QStringLiteral("Tarvo.jpg")),
                             QDir(CarpetaPrograma()).absoluteFilePath(QStringLiteral("Tarvo.jpg"))})
        if (imagen.load(f)) break;
    // If neither loaded, the pixmap is still null and is handed over all the same.
    FormContainer_->SetBackground(imagen);
}

void TFormPrincipalFacturacion::closeEvent(QCloseEvent *e) {
    // "Salir" asks nothing, unless a window holds changes it does not store unasked
    // or a record cannot be stored: then the user chooses.
    bool cerrar = true;
    ui::guard([&] { cerrar = CerrarVentanas(); });
    // When the event is accepted CerrarVentanas has already destroyed the child windows; when it
    // is ignored they are all still in the container and the program goes on.
    if (cerrar)
        e->accept();
    else
        e->ignore();
}

// ---------------------------------------------------------------------------
// The container

QWidget *TFormPrincipalFacturacion::Actual() const { return FormContainer_->ActiveForm(); }

// Takes null as "not held", so that an empty registry slot can be passed as it is.
bool TFormPrincipalFacturacion::Contiene(QWidget *w) const { return w && FormContainer_->Holds(w); }

// A window fresh from the registry has the container as its parent but is not yet one of its
// forms. It is adopted on its first show, and later calls just bring it to the front.
void TFormPrincipalFacturacion::Mostrar(QWidget *w, int alineacion) {
    if (!FormContainer_->Holds(w)) FormContainer_->AdoptForm(w);
    FormContainer_->ShowFormEx(w, false, nullptr, nullptr, alineacion);
}

// Returns the window on show, or nullptr when nothing was opened: the user chose to stay with an
// edit, a silent abort came, or making or preparing the window failed. antesDeMostrar receives the
// window before it is shown, so that it can hand over values such as the year.
QWidget *TFormPrincipalFacturacion::MostrarVentanaHija(const QString &clase, int alineacion, bool errorConMensaje,
                                                       const std::function<void(QWidget *)> &antesDeMostrar) {
    Reloj reloj;
    RegistroVentanas &r = RegistroVentanas::instancia();
    // Comes before anything else so that a refusal changes nothing: no list has been reopened and
    // no window made.
    if (!DejarVentanaActual(r.Ranura(clase))) return nullptr;
    // Quedarse gives the action up, SinReabrir goes on with the list as it stands because an edit
    // is open in it, and Reabrir reads the list again first.
    switch (ReaperturaPermitida(clase)) {
        case Reapertura::Quedarse:
            return nullptr;
        case Reapertura::Reabrir:
            try {
                Reabrir(clase);
            } catch (const ui::SilentAbort &) {
                return nullptr;  // the reopen routine reported its error
            }
            break;
        case Reapertura::SinReabrir:
            break;
    }
    QPointer<QWidget> &ranura = r.Ranura(clase);
    // The window is already in front and its list has been reopened above, so there is nothing
    // left to do. antesDeMostrar is not called on this way out; the two routines here that pass
    // one close all windows first and so never meet this case.
    if (ranura && FormContainer_->FormCount() > 0 && Actual() == ranura) return ranura;
    QWidget *w = Contiene(ranura) ? ranura.data() : nullptr;
    const bool nueva = !w;
    // Declared before the window is made and lasting to the end of the routine, so that widgets
    // polished anywhere between the creation and the show are marked by eventFilter.
    const Vistiendo vistiendo(vistiendo_);
    const TqvEnSegundoPlano segundoPlano;
    if (!w) {
        // A window that the container no longer holds is not reused.
        if (ranura) ranura->deleteLater();
        try {
            w = r.Crear(clase, FormContainer_);
        } catch (const ui::SilentAbort &) {
            return nullptr;
        } catch (...) {
            // The flag does not decide whether a box appears, just whether it carries the
            // exception's text after "Error".
            CajaError(errorConMensaje ? QStringLiteral("Error") + TextoDe(std::current_exception())
                                      : QStringLiteral("Error"));
            return nullptr;
        }
        // Names a nameless window after its class without the first letter: "TFormEjemplo" would
        // give "FormEjemplo". A name is needed, because ConstruirMenuVentanas leaves out windows
        // that have none.
        if (w->objectName().isEmpty()) w->setObjectName(clase.mid(1));
        ranura = w;
    }
    if (antesDeMostrar) {
        bool fallo = false;
        try {
            antesDeMostrar(w);
        } catch (const ui::SilentAbort &) {
            fallo = true;
        } catch (...) {
            fallo = true;
            CajaError(errorConMensaje ? QStringLiteral("Error") + TextoDe(std::current_exception())
                                      : QStringLiteral("Error"));
        }
        if (fallo) {
            // A window just made that did not take its values is not kept half set up.
            if (nueva) FormContainer_->DestroyForm(w);
            return nullptr;
        }
    }
    // The skin before the first show: its widgets are polished once, with it.
    AplicarSkin(w);
    Mostrar(w, alineacion);
    // Asked after Mostrar, since that is what gives a new window its place in the container.
    IndiceFormulario = FormContainer_->IndexOf(w);
    return w;
}

// Decides what choosing a window does to its list. With no record pending, or no routine that
// could reopen the list, there is nothing to lose and the answer is Reabrir. An open edit without
// changes gives SinReabrir, and typed changes are put to the user, whose answer leads to Reabrir
// or Quedarse.
TFormPrincipalFacturacion::Reapertura TFormPrincipalFacturacion::ReaperturaPermitida(const QString &clase) {
    QWidget *w = RegistroVentanas::instancia().Ranura(clase);
    // The slot may hold a window that the container has let go. MostrarVentanaHija will replace
    // that one, so its record is not considered.
    IMantenimientoFacturacion *m = Contiene(w) ? Mantenimiento(w) : nullptr;
    if (!m || !m->RegistroPendiente() || !TieneReabrir(clase)) return Reapertura::Reabrir;
    // An edit with nothing typed in it is kept as it was left.
    if (!m->CambiosPorConfirmar()) return Reapertura::SinReabrir;
    // The reopen would throw the edit away: the user says first what becomes of it;
    // "Cancelar", or an edit that could not be stored, stays where the user was.
    if (!ConfirmarCambiosPendientes(*m, w->windowTitle())) return Reapertura::Quedarse;
    // Agreeing is not enough: if the record is still pending, it was not stored, and reopening the
    // list would lose it.
    return m->RegistroPendiente() ? Reapertura::Quedarse : Reapertura::Reabrir;
}

// Tells whether another window may come to the front. Siguiente is null when the chosen window has
// not been made yet; null differs from any current window, so the current one is still asked about
// its changes.
bool TFormPrincipalFacturacion::DejarVentanaActual(QWidget *Siguiente) {
    QWidget *w = FormContainer_->FormCount() > 0 ? Actual() : nullptr;
    if (!w || w == Siguiente) return true;
    IMantenimientoFacturacion *m = Mantenimiento(w);
    // What was typed is not left behind unstored, nor stored without the user's word.
    if (!m || !m->CambiosPorConfirmar()) return true;
    // Both halves are needed: the first is the user's consent, the second checks that the record
    // was really stored or dropped.
    return ConfirmarCambiosPendientes(*m, w->windowTitle()) && !m->RegistroPendiente();
}

// Settles one window's pending record before a general close; false stops that close. The first
// question is asked by ResolverCambiosPendientes, and the loop after it deals with a record that
// is still pending, until it is stored, discarded or the user cancels.
bool TFormPrincipalFacturacion::GrabarPendiente(QWidget *w) {
    IMantenimientoFacturacion *m = Mantenimiento(w);
    if (!m) return true;
    QString error;
    // Keeps the failure in error and does not let it out, so that the loop can show it with its
    // next question. A silent abort brings no text of its own, so a general sentence takes its
    // place; a successful attempt clears what an earlier one left.
    auto grabar = [&] {
        try {
            m->GrabarRegistro(true);
            error.clear();
        } catch (const ui::SilentAbort &) {
            error = QStringLiteral("El registro no se ha podido grabar.");
        } catch (...) {
            error = TextoDe(std::current_exception());
        }
    };
    // What was typed is stored only on the user's word; a failure is told with the next question.
    if (!ResolverCambiosPendientes(*m, w->windowTitle(), grabar)) return false;
    // The condition is the record's own state and not the error text, so a record that stays
    // pending without any message is asked about as well.
    while (m->RegistroPendiente()) {
        const QString texto = QStringLiteral("No se han podido grabar los cambios de \"%1\".").arg(w->windowTitle()) +
                              (error.isEmpty() ? QString() : QStringLiteral("\n") + error) + TextoOtroUsuario(*m);
        // What cannot be stored is not offered for storing again.
        if (BorradoSinGrabar(*m)) return DescartarBorrado(*m, QStringLiteral("Cambios sin grabar"), texto);
        const ui::Answer a =
            PreguntarSiNoCancelar(QStringLiteral("Cambios sin grabar"),
                                  texto + QStringLiteral("\n¿Desea grabarlos, descartarlos o cancelar el cierre?"),
                                  {QStringLiteral("Grabar"), QStringLiteral("Descartar"), QStringLiteral("Cancelar")});
        if (a == ui::Answer::No) {
            // Dropping the record counts as settled, so the general close goes on to the next
            // window.
            m->DescartarRegistro();
            return true;
        }
        // Anything other than "Grabar" or "Descartar" stops the close, including a box dismissed
        // without choosing.
        if (a != ui::Answer::Yes) return false;
        grabar();
    }
    return true;
}

// Works in three passes: settle the changes of all windows, close their lists, destroy them. False
// can come from the first pass alone, so no window has been destroyed then, although records
// stored before the cancellation stay stored. With windows A, B and C, storing C and cancelling at
// B keeps all three open. True is also the answer when there was nothing to close.
bool TFormPrincipalFacturacion::CerrarVentanas() {
    const QList<QWidget *> formas = FormContainer_->Forms();
    if (formas.isEmpty()) return true;
    // Every pending record is stored (or dropped by choice) before anything is destroyed.
    for (int i = formas.size() - 1; i >= 0; --i) {
        // Windows can report changes through two separate interfaces. Both are asked in turn, as
        // having the first does not rule out a pending record in the second.
        if (auto *c = dynamic_cast<ICambiosSinGuardar *>(formas[i]); c && c->HayCambiosSinGuardar()) {
            // Brought to the front so that the user can see which window the question is about.
            Mostrar(formas[i], AlineacionPropia(formas[i]));
            if (!c->ResolverCambiosSinGuardar()) return false;
        }
        IMantenimientoFacturacion *m = Mantenimiento(formas[i]);
        if (!m || !m->RegistroPendiente()) continue;
        // The window whose record is at stake comes to the front while it is stored.
        Mostrar(formas[i], AlineacionPropia(formas[i]));
        if (!GrabarPendiente(formas[i])) return false;
    }
    // Each window closes its lists while all of them are whole, in the order
    // they go, with the server's calls in the background.
    QList<QWidget *> orden = FormContainer_->FormsOrder();
    // Forms missing from the container's order are added at the end, so that none is destroyed
    // with its lists still open. With forms A, B, C and the order A, C, the reversed list is C, A
    // and becomes C, A, B.
    std::reverse(orden.begin(), orden.end());
    for (int i = formas.size() - 1; i >= 0; --i)
        if (!orden.contains(formas[i])) orden.append(formas[i]);
    for (QWidget *w : orden) {
        // A window that is already closing through VolverFormularioAnterior is passed over here,
        // so its lists are not closed a second time in the middle of that.
        const TCierreEnCurso cierre(cerrandose_, w);
        if (cierre) CerrarAntesDeDestruir(w);
    }
    FormContainer_->DestroyAll();
    return true;
}

// ---------------------------------------------------------------------------
// Windows menu

void TFormPrincipalFacturacion::ConstruirMenuVentanas() {
    // Clearing a menu also deletes the actions it owns, and their connections with them, so
    // entries of earlier displays do not pile up.
    PopupMenuVentanas_->clear();
    const QList<QWidget *> formas = FormContainer_->FormsOrder();
    for (int i = 0; i < formas.size(); ++i) {
        QWidget *w = formas[i];
        // A nameless window is skipped but keeps its index: with one at position 1, the menu
        // offers 0 and 2. The number has to stay the position in FormsOrder, because
        // VentanaMenuClick uses it to find the window.
        if (w->objectName().isEmpty()) continue;
        QAction *a = PopupMenuVentanas_->addAction(style()->standardIcon(QStyle::SP_TitleBarNormalButton),
                                                   QStringLiteral("&%1 %2").arg(i).arg(w->windowTitle()));
        a->setData(i);
        connect(a, &QAction::triggered, this, [this, a] { VentanaMenuClick(a); });
    }
    QAction *sep = PopupMenuVentanas_->addSeparator();
    sep->setData(-1);
    QAction *actual = PopupMenuVentanas_->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton),
                                                    QStringLiteral("Cerrar la Actual"));
    actual->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    // A negative number marks an entry that stands for no window.
    actual->setData(-1);
    connect(actual, &QAction::triggered, this, [this] { ui::guard([this] { CerrarVentanaActual(); }); });
    QAction *todas = PopupMenuVentanas_->addAction(style()->standardIcon(QStyle::SP_DialogDiscardButton),
                                                   QStringLiteral("Cerrar Ventanas Abiertas"));
    todas->setData(-1);
    connect(todas, &QAction::triggered, this, [this, todas] { VentanaMenuClick(todas); });
    AplicarSkin(PopupMenuVentanas_);
}

// Serves the numbered entries and "Cerrar Ventanas Abiertas". The latter arrives with -1 and
// closes everything; the others carry the window's position in the container's order.
void TFormPrincipalFacturacion::VentanaMenuClick(QAction *item) {
    try {
        const int tag = item->data().toInt();
        if (tag < 0) {
            if (FormContainer_->FormCount() > 0) CerrarVentanas();
            return;
        }
        const QList<QWidget *> formas = FormContainer_->FormsOrder();
        // The list is read again on the click, and windows may have gone since the menu was built,
        // so the position is checked before it is used.
        if (tag >= formas.size()) return;
        QWidget *w = formas[tag];
        if (w == Actual() || !DejarVentanaActual(w)) return;
        Mostrar(w, AlineacionPropia(w));
        w->update();
        AplicarSkin(w);
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (...) {
        MostrarErrorAviso(QStringLiteral("Error con los formularios:"), TextoDe(std::current_exception()));
    }
}

// Closes the window in front once its changes are settled. Each early return leaves it open;
// otherwise VolverFormularioAnterior destroys it and shows the one before.
void TFormPrincipalFacturacion::CerrarVentanaActual() {
    if (FormContainer_->FormCount() == 0) return;
    QWidget *w = Actual();
    if (!w) return;
    if (auto *c = dynamic_cast<ICambiosSinGuardar *>(w); c && !c->ResolverCambiosSinGuardar()) return;
    if (IMantenimientoFacturacion *m = Mantenimiento(w)) {
        // "Cancelar" keeps the window as it is, with nothing more said.
        if (!ResolverCambiosPendientes(*m, w->windowTitle())) return;
        // The user has answered but the record is still pending, so destroying the window would
        // lose it. It stays open, and this message says why.
        if (m->RegistroPendiente()) {
            MostrarMensaje(QStringLiteral("Error"),
                           QStringLiteral("El formulario no puede cerrarse sin confirmar o rechazar los cambios ..."));
            return;
        }
    }
    VolverFormularioAnterior(w);
}

void TFormPrincipalFacturacion::DesplegarMenuVentanas() {
    ConstruirMenuVentanas();
    PopupMenuVentanas_->popup(QCursor::pos());
}

// ---------------------------------------------------------------------------
// Help, manual, TarvoAnalitica

void TFormPrincipalFacturacion::Ayuda() {
    // F1 has three outcomes: the general page when no window is open, the window's own help when
    // it is a maintenance window, and otherwise a click on whatever the window has under the name
    // qvBotonAyuda. A window with neither does nothing.
    QWidget *w = FormContainer_->FormCount() == 0 ? nullptr : Actual();
    if (!w) {
        if (mostrarAyuda) mostrarAyuda(QStringLiteral("default.htm"));
        return;
    }
    if (IMantenimientoFacturacion *m = Mantenimiento(w)) {
        m->AyudaFicha();
        return;
    }
    // From the last component to the first, as the window lists them.
    const QList<QWidget *> botones = w->findChildren<QWidget *>(QStringLiteral("qvBotonAyuda"));
    for (int i = botones.size() - 1; i >= 0; --i)
        if (auto *b = qobject_cast<TqvBoton *>(botones[i])) b->Click();
}

void TFormPrincipalFacturacion::Manual() {
    const QString manual = sys::installFile(QLatin1String(RutaManualTarvo));
    // A manual that is not installed, or an empty hook, ends the action without a message.
    if (abrirDocumento && ExisteFicheroAyuda(manual)) abrirDocumento(manual);
}

void TFormPrincipalFacturacion::IniciarAnalitica(const QString &codigo) {
    // A missing program is not reported: the host's users start it from here only.
    IniciarTarvoAnalitica(CarpetaPrograma(), codigo);
}

// ---------------------------------------------------------------------------
// Renewal and CPI

void TFormPrincipalFacturacion::dxWinXPBarProveedoresClick() {
    // Runs the launcher as a modal dialog, takes its choice, destroys it and only then opens the
    // consultation that the choice asks for.
    QWidget *w = nullptr;
    try {
        w = RegistroVentanas::instancia().Crear(clases::VentanaRenovacionEIPC, nullptr);
    } catch (const ui::SilentAbort &) {
        return;
    } catch (...) {
        CajaError(QStringLiteral("Error") + TextoDe(std::current_exception()));
        return;
    }
    // Made without a parent, so nobody else would delete it; the pointer frees it on every way out
    // from here.
    std::unique_ptr<QWidget> lanzador(w);
    auto *d = qobject_cast<QDialog *>(w);
    // Points into the same object that lanzador owns. The choice therefore has to be copied out
    // before the reset below.
    auto *fuente = dynamic_cast<IVentanaRenovacionEIPC *>(w);
    try {
        if (!d || !fuente) throw std::runtime_error("La ventana de renovación no es un diálogo de renovación e IPC.");
        d->exec();
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (...) {
        ui::reportException(std::current_exception());
    }
    // Read also when showing it failed: Cancelado is true then.
    EleccionRenovacionEIPC e;
    if (fuente) e = fuente->Eleccion();
    lanzador.reset();
    if (e.Resultado == 1 && !e.Cancelado) {
        // Stored before the action is triggered: its handler runs inside trigger() and reads this
        // global in AbrirConsultasNoRenovados.
        AnioRenovacion = e.AnioRenovacion;
        if (QAction *a = findChild<QAction *>(QStringLiteral("ActionConsultaRenovacion"))) a->trigger();
    } else if (e.Resultado == 2 && !e.Cancelado) {
        // The four values are read back by AbrirConsultasIncrementoIPC, which the trigger below
        // runs at once, so all of them have to be in place by then.
        AnioIPC = e.AnioIPC;
        TipoIPC = e.TipoIPC;
        ModoIPC = e.ModoIPC;
        ValorIPC = e.ValorIPC;
        if (QAction *a = findChild<QAction *>(QStringLiteral("ActionConsultaIncrementoIPC"))) a->trigger();
    }
}

void TFormPrincipalFacturacion::AbrirFacturacion() {
    MostrarVentanaHija(clases::MantenimientoGenerarAlbaranes, 3, true);
}

void TFormPrincipalFacturacion::AbrirGeneracionAlbaranesIPC() {
    MostrarVentanaHija(clases::ConsultasGeneracionAlbaranesIPC, 3, true);
}

void TFormPrincipalFacturacion::AbrirConsultasDireccionesEnvio() {
    MostrarVentanaHija(clases::ConsultasDistribucion, 3, false);
}

void TFormPrincipalFacturacion::AbrirConsultasDistribucionOrden() {
    MostrarVentanaHija(clases::ConsultasDistribucionOrden, 3, false);
}

void TFormPrincipalFacturacion::AbrirConsultasNoRenovados() {
    // With every window closed, MostrarVentanaHija has to make a new one and so does call the
    // function that sets the year. If the user cancels the close, nothing is opened.
    if (!CerrarVentanas()) return;
    // A global left at 0 means that no year was chosen, and the current one is used. A renewal
    // year of 2024 picked in the launcher gives 2024 whatever today's date is.
    const int anio = AnioRenovacion != 0 ? AnioRenovacion : QDate::currentDate().year();
    MostrarVentanaHija(clases::ConsultasRenovacion, 3, false, [anio](QWidget *w) {
        Interfaz<IConsultasRenovacion>(w, "el año de la consulta").EstablecerAnioActual(anio);
    });
}

void TFormPrincipalFacturacion::AbrirConsultasIncrementoIPC() {
    if (!CerrarVentanas()) return;
    // The consultation gets the year before the chosen one: 2025 in the launcher arrives as 2024.
    // The globals are copied into locals, which the lambda captures by value, so it does not
    // depend on them later.
    const int anio = AnioIPC - 1, tipo = TipoIPC, modo = ModoIPC;
    const QString valor = ValorIPC;
    MostrarVentanaHija(clases::ConsultasIncrementoIPC, 3, false, [=](QWidget *w) {
        Interfaz<IConsultasIncrementoIPC>(w, "los valores del IPC").EstablecerIPC(anio, tipo, valor, modo);
    });
}

// ---------------------------------------------------------------------------
// Administrator-only items

bool TFormPrincipalFacturacion::ComprobarAdministrador() {
    // Asks for two proofs: the row of qUsuarios with the id UsuarioActivo must bear the name
    // SYSDBA, and the server must give the same name for the connection. A missing module or
    // session throws, which both callers catch; an unknown user or a wrong name is told here and
    // returns false.
    if (!DatosComunes) throw std::runtime_error("No se ha creado el módulo de datos de contratos.");
    TqvIBQuery &u = DatosComunes->qUsuarios;
    // The users' query may not have been opened yet. It gets its connection first, because a query
    // cannot open without one.
    if (!u.active()) {
        DatosComunes->AsignarConexion();
        u.open();
    }
    if (!u.locate(QStringLiteral("IDUSUARIOS"), UsuarioActivo)) {
        MostrarDialogo(QStringLiteral("El usuario no existe"),
                       QStringLiteral("No se puede localizar el usuario con el entró al programa, vuelva a entrar de "
                                      "nuevo"),
                       2, 1);
        return false;
    }
    const QString usuario = u.fieldByName(QStringLiteral("USUARIO")).asString();
    // The user of the command line must be SYSDBA, and so must the connection's
    // own authenticated user: the id alone is only what the host passed.
    QString conectado;
    // The server is asked only when the first proof holds. Otherwise conectado stays empty, and
    // the refusal below comes from the name alone.
    if (usuario == QLatin1String("SYSDBA")) {
        if (!DatosSesion) throw std::runtime_error("No hay sesión de base de datos.");
        db::Query q;
        q.setDatabase(&DatosSesion->BaseDatosKelvo);
        q.setTransaction(&DatosSesion->IBTransaccion);
        // RDB$DATABASE is Firebird's system table with exactly one row, so the query returns the
        // connected user once.
        q.sql().setText(QStringLiteral("SELECT CURRENT_USER AS USUARIO FROM RDB$DATABASE"));
        q.open();
        conectado = q.fieldByName(QStringLiteral("USUARIO")).asString().trimmed();
        q.close();
    }
    if (usuario != QLatin1String("SYSDBA") || conectado != usuario) {
        MostrarDialogo(QStringLiteral("El usuario no tiene acceso"),
                       QStringLiteral("Para ejecutar esta opción debe de entrar como el usuario \"SYSDBA\""), 2, 1);
        return false;
    }
    return true;
}

// The user is checked before the windows are closed, so a refused user keeps the work that is
// open. A cancelled close likewise ends the action without opening anything.
void TFormPrincipalFacturacion::BorrarContratos() {
    try {
        if (!ComprobarAdministrador()) return;
        if (!CerrarVentanas()) return;
        MostrarVentanaHija(clases::BorrarContratos, 3, false);
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (...) {
        MostrarDialogo(
            QStringLiteral("Error al abrir"),
            QStringLiteral("Error al abrir la opción, asegurese de que entro como usuario \"SYSDBA\". Error") +
                TextoDe(std::current_exception()),
            2, 1);
    }
}

void TFormPrincipalFacturacion::TraspasodeContratosClick() {
    try {
        if (!ComprobarAdministrador()) return;
        if (!CerrarVentanas()) return;
        // This window is a modal dialog of its own: it has no parent, does not enter the container
        // or a registry slot, and is freed at the end of the block, also after an exception.
        std::unique_ptr<QWidget> w(RegistroVentanas::instancia().Crear(clases::Traspasos, nullptr));
        if (auto *d = qobject_cast<QDialog *>(w.get()))
            d->exec();
        else
            throw std::runtime_error("La ventana de traspaso no es un diálogo.");
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (...) {
        MostrarDialogo(
            QStringLiteral("Error al abrir"),
            QStringLiteral("Error al abrir la opción, asegurese de que entro como usuario \"SYSDBA\". Error") +
                TextoDe(std::current_exception()),
            2, 1);
    }
}

// ---------------------------------------------------------------------------
// Template maintenance pre-positioned from a print dialog

void TFormPrincipalFacturacion::AbrirPlantillas(const QString &clase, int tipo, int id) {
    // Follows MostrarVentanaHija, except that the type and id are given only to a window made
    // here. One that is already open comes to the front on the template where it stands.
    Reloj reloj;
    RegistroVentanas &r = RegistroVentanas::instancia();
    QPointer<QWidget> &ranura = r.Ranura(clase);
    // Tested before the reopening, unlike in MostrarVentanaHija: a template window already in
    // front is left entirely as it is, list included.
    if (ranura && FormContainer_->FormCount() > 0 && Actual() == ranura) return;
    if (!DejarVentanaActual(ranura)) return;
    switch (ReaperturaPermitida(clase)) {
        case Reapertura::Quedarse:
            return;
        case Reapertura::Reabrir:
            Reabrir(clase);
            break;
        case Reapertura::SinReabrir:
            break;
    }
    QWidget *w = Contiene(ranura) ? ranura.data() : nullptr;
    if (!w) {
        if (ranura) ranura->deleteLater();
        try {
            w = r.Crear(clase, FormContainer_);
        } catch (const ui::SilentAbort &) {
            return;
        } catch (const std::exception &e) {
            MostrarErrorGeneral(e, nullptr);
            return;
        } catch (...) {
            MostrarErrorGeneral(std::current_exception(), nullptr);
            return;
        }
        if (w->objectName().isEmpty()) w->setObjectName(clase.mid(1));
        try {
            // Given before the first show, so that the window appears already on the template that
            // was asked for.
            Interfaz<IMantenimientoPlantillas>(w, "la plantilla inicial").EstablecerPlantillaInicial(tipo, id);
        } catch (...) {
            MostrarErrorGeneral(std::current_exception(), nullptr);
            // Deleted directly, because the container has not adopted it and the registry's slot
            // has not been set; the slot is filled below, once the window has accepted its
            // template.
            delete w;
            return;
        }
        ranura = w;
    }
    Mostrar(w, AlineacionPlantillas(w));
    AplicarSkin(w);
}

void TFormPrincipalFacturacion::AbrirMantenimientoListados(int TipoListado, int IdListado) {
    AbrirPlantillas(clases::MantenimientoListados, TipoListado, IdListado);
}

void TFormPrincipalFacturacion::AbrirMantenimientoFormularios(int TipoFormulario, int IdFormulario) {
    AbrirPlantillas(clases::MantenimientoFormularios, TipoFormulario, IdFormulario);
}

// ---------------------------------------------------------------------------
// Skin

void TFormPrincipalFacturacion::AplicarSkin(QWidget *ventana) {
    if (!ventana) return;
    // findChildren returns descendants at any depth but not the window itself, so it is put in
    // first.
    QList<QWidget *> todos{ventana};
    todos += ventana->findChildren<QWidget *>();
    // Only a widget already polished without the mark is polished again: the
    // others take the sheet with the mark when they are first shown, and
    // polishing every widget of a large window again holds it for long.
    QList<QWidget *> cambiados;
    for (QWidget *w : todos) {
        // Widgets already marked are skipped, which makes it cheap to call this again each time a
        // window is chosen.
        if (w->property("tag").toInt() == kTagSinSkin || w->property(kPropiedadSkin).toBool()) continue;
        w->setProperty(kPropiedadSkin, true);
        if (w->testAttribute(Qt::WA_WState_Polished)) cambiados << w;
    }
    // The sheet of the main window reaches every window inside it; a window of
    // its own (a pop-up menu) carries it itself.
    QWidget *raiz = (ventana == this || !isAncestorOf(ventana)) ? ventana : this;
    // Setting a sheet makes Qt restyle everything below the widget, even if the text is the same,
    // so it is set only when it differs.
    if (raiz->styleSheet() != HojaEstiloSkin()) raiz->setStyleSheet(HojaEstiloSkin());
    for (QWidget *w : cambiados) {
        w->style()->unpolish(w);
        w->style()->polish(w);
    }
    // The drawn buttons paint themselves: those of the default colour take the
    // skin's, or they read as a text field beside the skinned buttons.
    const QColor normal = QPalette().color(QPalette::Button);
    for (TqvBoton *b : ventana->findChildren<TqvBoton *>()) {
        if (b->property("tag").toInt() == kTagSinSkin || b->Color() != normal) continue;
        // The same values as the background (#d3e4f0) and border (#7aa7c7) that the sheet gives to
        // QPushButton; a change there has to be repeated here.
        b->SetColor(QColor(0xd3, 0xe4, 0xf0));
        b->SetShadowColor(QColor(0x7a, 0xa7, 0xc7));
    }
}

// The menu bar takes Alt alone itself (the style's Alt navigation): it takes
// the focus with its first entry highlighted, which is the blank one, where
// Down and Enter open nothing. The bar's own Right moves it to the first menu.
void TFormPrincipalFacturacion::BarraPorTeclado(QObject *objeto, QEvent *evento) {
    // Three things have to coincide: the menu bar receives the focus, the reason is the menu bar's
    // own keyboard focus, and the blank entry is the one highlighted. Any other change of focus is
    // left alone.
    if (evento->type() != QEvent::FocusIn || objeto != menuBar()) return;
    if (static_cast<QFocusEvent *>(evento)->reason() != Qt::MenuBarFocusReason) return;
    if (menuBar()->activeAction() != EntradaEnBlanco_) return;
    QKeyEvent derecha(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    // sendEvent delivers before it returns, so an event on the stack is enough. It passes through
    // eventFilter again, but as a key press, which the first test of this routine lets by.
    QCoreApplication::sendEvent(menuBar(), &derecha);
}

// Sees the events of the whole application and acts on three kinds: focus reaching the menu bar,
// polishing, and the showing of dialogs. It works beside the normal handling and hands each event
// on to the base class at the end, so it holds none back.
bool TFormPrincipalFacturacion::eventFilter(QObject *objeto, QEvent *evento) {
    BarraPorTeclado(objeto, evento);
    // A widget of the window being made is marked before the style polishes
    // it (the filter sees the event first): it is polished once, with the skin.
    // Many are polished before they are placed in the window (a page built
    // apart, a combo box's list); a dialog keeps its own skinning when shown.
    if (vistiendo_ > 0 && evento->type() == QEvent::Polish) {
        auto *w = qobject_cast<QWidget *>(objeto);
        if (w && w != this && !qobject_cast<QDialog *>(w->window()) && w->property("tag").toInt() != kTagSinSkin &&
            !w->property(kPropiedadSkin).toBool())
            w->setProperty(kPropiedadSkin, true);
    }
    // A dialog of the program, whoever made it, wears the skin of the windows it
    // is opened from; each one once, when it is first shown.
    if (evento->type() == QEvent::Show) {
        // isWindow leaves out a dialog that is embedded in the container, which MostrarVentanaHija
        // skins itself. AplicarSkin marks the dialog, so its next show finds the mark and does
        // nothing.
        auto *dialogo = qobject_cast<QDialog *>(objeto);
        if (dialogo && dialogo->isWindow() && !dialogo->property(kPropiedadSkin).toBool() &&
            dialogo->property("tag").toInt() != kTagSinSkin)
            AplicarSkin(dialogo);
    }
    return QMainWindow::eventFilter(objeto, evento);
}

// ---------------------------------------------------------------------------
// Shared window routines

void TFormPrincipalFacturacion::VolverFormularioAnterior(QWidget *Formulario) {
    // Closes the window's lists, destroys it and shows the last one left in the container. It asks
    // nothing about pending changes: a caller has to settle them first, as CerrarVentanaActual
    // does.
    try {
        TqvFormContainer *c = FormContainer_;
        const TCierreEnCurso cierre(cerrandose_, Formulario);
        if (!cierre) return;
        // Timers can run while the lists are closing, and one of them may destroy the window. The
        // guarded pointer turns null then, and destroying it again is avoided.
        const QPointer<QWidget> sigue(Formulario);
        CerrarAntesDeDestruir(Formulario);
        if (!sigue) return;
        c->DestroyForm(Formulario);
        // With no window left there is nothing to show and the container stays empty.
        if (QWidget *ultima = c->LastForm()) {
            c->ShowFormEx(ultima, false, nullptr, nullptr, AlineacionPropia(ultima));
        }
        sys::trimWorkingSet();
    } catch (const ui::SilentAbort &) {
        // The silent abort ends the action without a message: nothing to report.
    } catch (...) {
        MostrarMensaje(QStringLiteral("Error en Ir atrás"), qv::TextoError(std::current_exception()));
    }
}
