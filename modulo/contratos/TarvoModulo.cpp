// TarvoModulo: the billing program, started by the host ERP with its command line.
#include "modulo/contratos/principal.h"

#include "plataforma/fb/fb.h"
#include "plataforma/ui/application.h"

#include <QFile>
#include <QTimer>

int main(int argc, char **argv) {
    fb::setupEmbedded();
    ui::Application app(argc, argv);
    app.setApplicationName(QStringLiteral("TarvoModulo"));
    QApplication::setApplicationDisplayName(QStringLiteral("TarvoModulo"));

    TFormPrincipalFacturacion principal;
    QStringList parametros = app.arguments();
    parametros.removeFirst();
    if (!principal.FormCreate(parametros)) return 0;
    principal.showMaximized();
    // Driven without a person: TARVO_CAPTURA_VENTANA names a PNG that receives the
    // main window once shown (its caption beside it, in .txt); then the program ends.
    const QString captura = QString::fromLocal8Bit(qgetenv("TARVO_CAPTURA_VENTANA"));
    if (!captura.isEmpty())
        QTimer::singleShot(700, &principal, [&principal, captura] {
            principal.grab().save(captura);
            QFile titulo(captura + QStringLiteral(".txt"));
            if (titulo.open(QIODevice::WriteOnly)) titulo.write(principal.windowTitle().toUtf8());
            principal.close();
        });
    return app.exec();
}
