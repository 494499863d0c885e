// The contract-window tests run offscreen with the programs' own application
// object and the shared dialogs and field texts installed, as TarvoModulo has them.
#include "modulo/conexion/Mensajes.h"
#include "plataforma/ui/application.h"

#include <gtest/gtest.h>

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    ui::Application app(argc, argv);
    InstalarDialogos();
    return RUN_ALL_TESTS();
}
