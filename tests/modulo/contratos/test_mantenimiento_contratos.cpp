// The contract window over the demo contracts: the header and its periods.
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/ContratosConceptos.h"
#include "modulo/contratos/ContratosDirecciones.h"
#include "modulo/contratos/ContratosFormaCobertura.h"
#include "modulo/contratos/ContratosListaEnvios.h"
#include "modulo/contratos/ContratosVencimientos.h"
#include "tests/modulo/contratos/contratos_prueba.h"

#include <QDir>

#include "plataforma/ui/pages.h"

#include <gtest/gtest.h>

namespace {

class VentanaContratosTest : public ContratosVentanaTest {};

TEST_F(VentanaContratosTest, SeAbreEnElPrimerContrato) {
    TFormMantenimientoContratos *w = abrir();
    ASSERT_TRUE(w->Inicializada());
    EXPECT_FALSE(comunes_->tContratosCabecera.isEmpty());
    QDir().mkpath(QStringLiteral(TARVO_ARTEFACTOS));
    w->grab().save(QStringLiteral(TARVO_ARTEFACTOS "/contratos_datos.png"));
    EXPECT_TRUE(dialogos().isEmpty()) << dialogos().join('\n').toStdString();
}

}  // namespace

namespace {

// Screenshots of the window on a demo contract, one per tab (build/artefactos).
TEST_F(VentanaContratosTest, CapturasDeCadaPestana) {
    TFormMantenimientoContratos *w = abrir();
    irA(QStringLiteral("DEMO-003"));
    QDir().mkpath(QStringLiteral(TARVO_ARTEFACTOS));
    auto captura = [&](const char *nombre) {
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QStringLiteral(TARVO_ARTEFACTOS "/contratos_%1.png").arg(QLatin1String(nombre))));
    };
    for (int i = 0; i < w->PageControlDatos->count(); ++i) {
        w->PageControlDatos->setActivePage(i);
        const char *nombres[] = {"datos", "forma", "vencimientos", "direcciones"};
        captura(nombres[i]);
    }
    w->PageControl->setActivePage(w->TabSheetEnvios);
    captura("envios");
    w->PageControl->setActivePage(w->TabSheetLista);
    captura("lista");
}

}  // namespace
