// TarvoAnalitica: the contract-analytics program, started by TarvoModulo.
#include "analitica/Principal.h"

#include "plataforma/fb/fb.h"
#include "plataforma/ui/application.h"

int main(int argc, char **argv) {
    fb::setupEmbedded();
    ui::Application app(argc, argv);
    TFormPrincipalTarvoEstadisticas principal;
    QStringList parametros = app.arguments();
    parametros.removeFirst();
    principal.FormCreate(parametros);
    // Without parameters the window still opens, empty.
    principal.showMaximized();
    return app.exec();
}
