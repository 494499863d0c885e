// TarvoModulo: the billing program, started by the host ERP with its command line.
#include "modulo/contratos/principal.h"

#include "plataforma/fb/fb.h"
#include "plataforma/ui/application.h"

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
    return app.exec();
}
