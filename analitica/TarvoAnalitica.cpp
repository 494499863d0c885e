// TarvoAnalitica: the contract-analytics program, started by TarvoModulo.
#include "analitica/ModuloDatos.h"
#include "analitica/ModuloSesion.h"
#include "analitica/Principal.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/VariosRutinas.h"
#include "plataforma/fb/fb.h"
#include "plataforma/sistema/process.h"
#include "plataforma/ui/application.h"
#include "plataforma/ui/uiscript.h"
#include "qvlib/qvPerfil.h"

#include <QApplication>
#include <QFile>
#include <QTimer>

int main(int argc, char **argv) {
    fb::setupEmbedded();
    // Before anything is built: the datasets, dialogs and routines take this program's build.
    qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Analitica);
    ui::Application app(argc, argv);
    // A log-out or a service manager ends the run as a forced end: nothing committed.
    TerminarConSenales();
    QApplication::setApplicationName(QStringLiteral("TarvoAnalitica"));
    QApplication::setApplicationDisplayName(QStringLiteral("TarvoAnalitica"));
    InstalarDialogos();
    // The connection module first, then the data module, then the main window;
    // the window goes first at the end, the modules after it.
    analitica::TDatosSesion sesion;
    analitica::DatosSesion = &sesion;
    analitica::TDatos datos(sesion);
    analitica::Datos = &datos;
    TFormPrincipalTarvoEstadisticas principal;
    QStringList parametros = app.arguments();
    parametros.removeFirst();
    principal.FormCreate(parametros);
    // Its password read, no program started from here finds it (nor the host's).
    sys::dropSecretsFromEnvironment();
    // Without parameters the window still opens, empty.
    principal.showMaximized();
    // Driven without a person: TARVO_CAPTURA_VENTANA names a PNG that receives the
    // main window once shown (its caption beside it, in .txt); then the program ends.
    const QString captura = QString::fromLocal8Bit(qgetenv("TARVO_CAPTURA_VENTANA"));
    if (!captura.isEmpty()) {
        QTimer::singleShot(700, &principal, [&principal, captura] {
            principal.grab().save(captura);
            QFile titulo(captura + QStringLiteral(".txt"));
            if (titulo.open(QIODevice::WriteOnly)) titulo.write(principal.windowTitle().toUtf8());
            // The customer analysis opens its selection dialog by itself: it goes first.
            while (QWidget *modal = QApplication::activeModalWidget()) {
                if (!modal->close()) break;
            }
            principal.close();
        });
    }
    // Driven end to end: TARVO_UI_SCRIPT names the steps; a failed one ends the run
    // as a forced end does (pending work rolled back, the database closed).
    ui::UiScriptHooks guion;
    guion.fail = [](int estado) { TerminarEstePrograma(estado); };
    ui::startUiScriptFromEnvironment(&principal, guion);
    return app.exec();
}
