// TarvoModulo: the billing program, started by the host ERP with its command line.
#include "modulo/conexion/ClaveAdministrador.h"
#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/MiHint.h"
#include "modulo/conexion/Varios.h"
#include "modulo/conexion/VariosRutinas.h"
#include "modulo/contratos/DialogoFiltrar.h"
#include "modulo/programa/ModulosPrograma.h"
#include "modulo/programa/VentanasPrograma.h"
#include "modulo/programa/principal.h"
#include "plataforma/fb/fb.h"
#include "plataforma/sistema/process.h"
#include "plataforma/ui/application.h"
#include "plataforma/ui/uiscript.h"

#include <QFile>
#include <QTimer>

#include <memory>

int main(int argc, char **argv) {
    fb::setupEmbedded();
    ui::Application app(argc, argv);
    // A log-out or a service manager ends the run as a forced end: nothing committed.
    TerminarConSenales();
    // The host's passwords come on the command line; none stays in the environment
    // that the programs started from here (viewers, mail, the analytics) inherit.
    sys::dropSecretsFromEnvironment();
    QStringList parametros = app.arguments();
    parametros.removeFirst();
    // The installation's administrator password is set from standard input.
    const int codigoOpcion = ProcesarOpcionClaveAdministrador(parametros);
    if (codigoOpcion >= 0) return codigoOpcion;

    QApplication::setApplicationName(QStringLiteral("TarvoModulo"));
    QApplication::setApplicationDisplayName(QStringLiteral("TarvoModulo"));
    InstalarMiHint(&app);
    InstalarDialogos();
    InstalarDialogosFiltro();
    RegistrarVentanasPrograma();

    // The data modules first and freed last: the main window goes before them, with
    // every window in its container.
    TModulosPrograma modulos;
    auto principal = std::make_unique<TFormPrincipalFacturacion>();

    int codigo = 0;
    if (principal->FormCreate(parametros)) {
        principal->showMaximized();
        // Driven without a person: TARVO_CAPTURA_VENTANA names a PNG that receives the
        // main window once shown (its caption beside it, in .txt); then the program ends.
        const QString captura = QString::fromLocal8Bit(qgetenv(kVariableCapturaVentana));
        if (!captura.isEmpty()) {
            TFormPrincipalFacturacion *p = principal.get();
            QTimer::singleShot(700, p, [p, captura] {
                p->grab().save(captura);
                QFile titulo(captura + QStringLiteral(".txt"));
                if (titulo.open(QIODevice::WriteOnly)) titulo.write(p->windowTitle().toUtf8());
                p->close();
            });
        }
        // Driven end to end: TARVO_UI_SCRIPT names the steps; a failed one ends the run
        // as a forced end does (pending work rolled back, databases closed).
        ui::UiScriptHooks guion;
        guion.sideBarButton = [p = principal.get()](const QString &texto) { return p->BotonLateral(texto); };
        guion.fail = [](int estado) { TerminarEstePrograma(estado); };
        ui::startUiScriptFromEnvironment(principal.get(), guion);
        codigo = app.exec();
    } else {
        codigo = CodigoSalidaArranqueRechazado;
    }
    principal.reset();
    return codigo;
}
