// "Traspaso de Contratos" of the main window creates the transfer dialog through the registry.
#include "modulo/consultas/Traspasos.h"
#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/programa/principal.h"

#include <gtest/gtest.h>

#include <memory>

TEST(RegistroTraspasos, ElRegistroCreaElDialogoDeTraspaso) {
    RegistrarTraspasos();
    std::unique_ptr<QWidget> w(RegistroVentanas::instancia().Crear(clases::Traspasos, nullptr));
    auto *d = dynamic_cast<TFormTraspasos *>(w.get());
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Traspos de Contratos desde Kelvo MS-DOS"));
}
