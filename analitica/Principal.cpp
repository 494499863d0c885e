/*
 * Starts the statistics program's main window: it paints the container's background, turns the
 * command-line parameters into a working context, connects to the database and opens the analysis
 * chosen by the seventh parameter. FormCreate drives this and relies on the constructor having
 * built the container in which the analyses open. The session and data modules are reached through
 * global pointers; where one is empty, the window makes its own and frees it in its destructor.
 * While an analysis dialog is loading, the normal close and the blocked close both go through the
 * same cancel routine.
 */
#include "analitica/Principal.h"

#include "analitica/AnaliticaContratosMtoClientes.h"
#include "analitica/AnaliticaContratos_Conceptos.h"
#include "analitica/ModuloDatos.h"
#include "analitica/ModuloSesion.h"
#include "analitica/SeleccionAnalitica.h"
#include "qvlib/qvFormContainer.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/conexion/VariosRutinas.h"
#include "plataforma/ui/silentabort.h"
#include "plataforma/fb/fb.h"
#include "plataforma/sistema/process.h"
#include "plataforma/ui/application.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QLinearGradient>
#include <QMenuBar>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <stdexcept>

QPixmap FondoAnalitica(const QSize &t) {
    QPixmap p(t);
    QPainter g(&p);
    QLinearGradient degradado(0, 0, t.width(), t.height());
    degradado.setColorAt(0, QColor(37, 122, 163));
    degradado.setColorAt(1, QColor(9, 61, 110));
    // The fill has to come first and cover the whole area, since a new QPixmap holds undefined
    // pixels.
    g.fillRect(QRect(QPoint(0, 0), t), degradado);
    g.setRenderHint(QPainter::Antialiasing);
    g.setRenderHint(QPainter::TextAntialiasing);
    QFont letra(QStringLiteral("Tahoma"), 1, QFont::Bold);
    // The pixel size replaces the point size of 1 given above. At 1280 x 960 it is 960 / 9 = 106,
    // and the text rectangle ends at 1280 - 64 = 1216 across and 960 - 80 = 880 down, which keeps
    // the name off the edges.
    letra.setPixelSize(std::max(12, t.height() / 9));
    g.setFont(letra);
    g.setPen(QColor(255, 255, 255, 40));
    g.drawText(QRect(0, 0, t.width() - t.width() / 20, t.height() - t.height() / 12), Qt::AlignRight | Qt::AlignBottom,
               QStringLiteral("Tarvo Estadísticas"));
    return p;
}

namespace {

// The modules main() creates; a window made without them (tests) makes its own.
std::unique_ptr<analitica::TDatosSesion> g_sesionPropia;
std::unique_ptr<analitica::TDatos> g_datosPropios;

// Reads parameter i as an integer, ignoring blanks around it: " 12 " gives 12. QStringList::value
// returns an empty string past the end of the list, so a missing parameter throws just like a
// malformed one, and FormCreate shows the text.
int Entero(const QStringList &p, int i) {
    bool ok = false;
    const int v = p.value(i).trimmed().toInt(&ok);
    if (!ok)
        throw std::invalid_argument(QStringLiteral("'%1' no es un valor entero válido.").arg(p.value(i)).toStdString());
    return v;
}

}  // namespace

TFormPrincipalTarvoEstadisticas::TFormPrincipalTarvoEstadisticas(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("FormPrincipalTarvoEstadisticas"));
    setWindowTitle(QStringLiteral("Tarvo Estadisticas"));
    setFont(QFont(QStringLiteral("Tahoma"), 9));
    FormContainer = new TqvFormContainer(this);
    FormContainer->setObjectName(QStringLiteral("FormContainer"));
    FormContainer->SetColor(QColor(37, 122, 163));
    FormContainer->SetBackground(FondoAnalitica(QSize(1280, 960)));
    setCentralWidget(FormContainer);
}

namespace {
// The analysis dialog whose data are loading, if any.
analitica::TDialogoSeleccion *DialogoCargando() {
    // A visible dialog whose work is not running does not count; a blocked close is then swallowed
    // without a question.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *d = dynamic_cast<analitica::TDialogoSeleccion *>(w);
            d && d->isVisible() && d->Espera.Trabajo.EnCurso())
            return d;
    return nullptr;
}

// Cancels the analysis work first and then rejects the dialog that still counts as loading. With
// no such dialog the reject is skipped, so closeEvent can call this whether or not something is
// loading.
void CancelarCarga() {
    analitica::TTrabajoAnalitica::CancelarTodos();
    if (analitica::TDialogoSeleccion *d = DialogoCargando()) d->reject();
}
}  // namespace

void TFormPrincipalTarvoEstadisticas::closeEvent(QCloseEvent *e) {
    CancelarCarga();
    QMainWindow::closeEvent(e);
}

bool TFormPrincipalTarvoEstadisticas::event(QEvent *e) {
    // Other events take the normal route. A blocked close ends here with true whatever the user
    // answers, so the base class does not see it.
    if (e->type() != ui::Application::blockedCloseEvent()) return QMainWindow::event(e);
    if (!DialogoCargando()) return true;
    if (ConfirmarProceso(
            QStringLiteral("TarvoAnalitica"),
            QStringLiteral("Se están recargando los datos del análisis.\n\n¿Cancelar la recarga y salir de "
                           "TarvoAnalitica?"))) {
        // The dialog has to go before close(), since it is what blocks the window. close() then
        // passes through closeEvent, which runs the cancel once more.
        CancelarCarga();
        close();
    }
    return true;
}

TFormPrincipalTarvoEstadisticas::~TFormPrincipalTarvoEstadisticas() {
    // The data module was built on the session object, so it is destroyed first. A module that
    // came from elsewhere leaves its pointer here empty, and the reset does nothing.
    g_datosPropios.reset();
    g_sesionPropia.reset();
}

// Parameters go by position: 0 company, 1 company group, 2 database path, 3 user number, 4 user
// name, 5 password, 6 analysis option. An empty list is the one case that returns false; an error
// caught later is shown in a message, and the window still gets its caption.
bool TFormPrincipalTarvoEstadisticas::FormCreate(const QStringList &p) {
    if (p.isEmpty()) {
        MostrarDialogo(QStringLiteral("TarvoAnalitica"), QStringLiteral("Error, faltan parametros de entrada"), 3, 1);
        return false;
    }
    QString empresa;
    try {
        ctx_.EmpresaActiva = Entero(p, 0);
        ctx_.GrupoEmpresasActivo = Entero(p, 1);
        // The shared working context: every search over a company's (or a
        // group's) table offers this run's rows only.
        ::EmpresaActiva = ctx_.EmpresaActiva;
        ::GrupoEmpresasActivo = ctx_.GrupoEmpresasActivo;
        ctx_.RutaBaseDatos = p.value(2);
        ctx_.UsuarioActivo = Entero(p, 3);
        ctx_.NombreUsuario = p.value(4);
        // TarvoModulo hands the password over in the environment, never on the command line.
        ctx_.Password = p.size() > 5 && !p.value(5).isEmpty()
                            ? p.value(5)
                            : QString::fromLocal8Bit(qgetenv(sys::kConnectionPasswordVariable));
        // The session must exist before the data module, which takes it by reference. Modules
        // already in place are used as they are.
        if (!analitica::DatosSesion) {
            g_sesionPropia = std::make_unique<analitica::TDatosSesion>();
            analitica::DatosSesion = g_sesionPropia.get();
        }
        if (!analitica::Datos) {
            g_datosPropios = std::make_unique<analitica::TDatos>(*analitica::DatosSesion);
            analitica::Datos = g_datosPropios.get();
        }
        analitica::TDatosSesion &sesion = *analitica::DatosSesion;
        sesion.RutaBaseDatos_0 = ctx_.RutaBaseDatos;
        sesion.UsuarioActivo = ctx_.UsuarioActivo;
        sesion.NombreUsuario = ctx_.NombreUsuario;
        sesion.Password = ctx_.Password;
        const bool conectada = sesion.AbrirBaseDeDatos(ctx_.RutaBaseDatos, ctx_.NombreUsuario, false, ctx_.Password);
        // The option is read before the result of the connection is checked: if both are bad, the
        // message is about the option.
        ctx_.OpcionAnalitica = Entero(p, 6);
        if (!conectada)
            throw std::runtime_error(
                (QStringLiteral("Error al Abrir la Base de Datos: ") + ctx_.RutaBaseDatos).toStdString());
        sesion.ActualizarBD();
        // With a number other than these two no analysis opens, and no error is shown.
        if (ctx_.OpcionAnalitica == 6040)
            AbrirAnaliticaClientes();
        else if (ctx_.OpcionAnalitica == 6041)
            AbrirAnaliticaConceptos();
    } catch (const std::exception &) {
        MostrarDialogo(QStringLiteral("Error"), ui::exceptionText(std::current_exception()), 2, 1);
    }
    // This also runs after an error above, provided the session is connected, so the caption can
    // name the company even when the analysis did not open.
    if (analitica::Datos && analitica::DatosSesion && analitica::DatosSesion->BaseDeDatos.isConnected()) {
        TqvIBQuery &q = analitica::Datos->qEmpresas;
        try {
            q.close();
            q.paramByName(QStringLiteral("Empresa")).setAsInteger(ctx_.EmpresaActiva);
            q.open();
            if (!q.isEmpty()) empresa = q.fieldByName(QStringLiteral("NOMBRE")).asString();
            q.close();
        } catch (...) {
            // Only the title: a company that cannot be read shows no name.
            empresa.clear();
        }
    }
    QString version, comentarios;
    const QString programa = QCoreApplication::applicationFilePath();
    LeerInfoVersion(programa, QStringLiteral("FileVersion"), version);
    LeerInfoVersion(programa, QStringLiteral("Comments"), comentarios);
    setWindowTitle(QStringLiteral("  Tarvo Estadisticas ") + empresa + QStringLiteral("    Usuario: ") +
                   ctx_.NombreUsuario + QStringLiteral("    Versión: ") + version + QStringLiteral(" - ") +
                   comentarios);
    return true;
}

void TFormPrincipalTarvoEstadisticas::AbrirAnaliticaConceptos() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on whichever path leaves the method, the early returns
    // included.
    struct Cursor {
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    using analitica::FormAnaliticaContratos_Conceptos;
    if (FormAnaliticaContratos_Conceptos && FormContainer->ActiveForm() == FormAnaliticaContratos_Conceptos &&
        FormContainer->FormCount() > 0)
        return;
    // A pointer that is set is not enough: if the container does not hold that form, a new one is
    // created and takes its place.
    if (!FormAnaliticaContratos_Conceptos || !FormContainer->Holds(FormAnaliticaContratos_Conceptos)) {
        try {
            FormAnaliticaContratos_Conceptos =
                FormContainer->CreateForm<analitica::TFormAnaliticaContratos_Conceptos>(ctx_.EmpresaActiva);
        } catch (...) {
            // The pointer is assigned after a successful creation, so a failure leaves it as it
            // was and the next call tries again.
            MostrarDialogo(QStringLiteral("Error"), QStringLiteral("Error"), 2, 1);
            return;
        }
    }
    IndiceFormulario = FormContainer->IndexOf(FormAnaliticaContratos_Conceptos);
    FormContainer->ShowFormEx(FormAnaliticaContratos_Conceptos, false, nullptr, nullptr, afCliente);
}

void TFormPrincipalTarvoEstadisticas::AbrirAnaliticaClientes() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Cursor {
        ~Cursor() { QApplication::restoreOverrideCursor(); }
    } cursor;
    using analitica::FormAnaliticaContratosMtoClientes;
    // Returning here also skips the menu hand-over below, so a form already in front leaves the
    // menu bar untouched.
    if (FormAnaliticaContratosMtoClientes && FormContainer->ActiveForm() == FormAnaliticaContratosMtoClientes) return;
    if (!FormAnaliticaContratosMtoClientes || !FormContainer->Holds(FormAnaliticaContratosMtoClientes)) {
        try {
            FormAnaliticaContratosMtoClientes =
                FormContainer->CreateForm<analitica::TFormAnaliticaContratosMtoClientes>(ctx_.EmpresaActiva,
                                                                                         ctx_.OpcionAnalitica);
        } catch (...) {
            MostrarDialogo(QStringLiteral("Error"), QStringLiteral("Error"), 2, 1);
            return;
        }
    }
    IndiceFormulario = FormContainer->IndexOf(FormAnaliticaContratosMtoClientes);
    // The window's own menu is the program's.
    setMenuBar(FormAnaliticaContratosMtoClientes->MenuPrincipal());
    // Qt hides a widget when it gets a new parent, so the bar is shown explicitly after the main
    // window has taken it.
    FormAnaliticaContratosMtoClientes->MenuPrincipal()->show();
    FormContainer->ShowFormEx(FormAnaliticaContratosMtoClientes, false, nullptr, nullptr, afCliente);
}
