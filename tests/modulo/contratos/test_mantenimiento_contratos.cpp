// The contract window over the demo contracts: the header and its periods.
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/ContratosConceptos.h"
#include "modulo/contratos/ContratosDirecciones.h"
#include "modulo/contratos/ContratosFormaCobertura.h"
#include "modulo/contratos/ContratosListaEnvios.h"
#include "modulo/contratos/ContratosVencimientos.h"
#include "modulo/contratos/DialogoFiltrar.h"
#include "modulo/conexion/Varios.h"
#include "tests/modulo/contratos/contratos_prueba.h"

#include <QDir>
#include <QTest>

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

TEST_F(VentanaContratosTest, BuscarAbreLaListaSinFiltroYConElUnaVezCadaUnaYCuentaLoFiltrado) {
    TFormMantenimientoContratos *w = abrir();
    ASSERT_TRUE(w->PageControl->setActivePage(w->TabSheetLista));
    InstalarDialogosFiltro();
    EstablecerDialogoFiltrar([](TDatosFiltro &Datos) {
        Datos.LineasWhere = QStringList{QStringLiteral(" AND (C.CODIGO <= 'DEMO-003')")};
        Datos.LineasFiltro = QStringList{QStringLiteral("Código (<= DEMO-003)")};
        return true;
    });
    TqvIBQuery &l = comunes_->qContratosCabecera;
    const db::DataSetEvent antes = l.afterOpen;
    QStringList abiertas;
    l.afterOpen = [&](db::DataSet &d) {
        abiertas << l.sql().text();
        if (antes) antes(d);
    };
    QTest::mouseClick(w->BotonBuscar, Qt::LeftButton);
    l.afterOpen = antes;
    EstablecerDialogoFiltrar({});
    // The reset before the dialog and the filtered list after it: each once.
    ASSERT_EQ(abiertas.size(), 2) << abiertas.join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_FALSE(abiertas[0].contains(QStringLiteral("DEMO-003")));
    EXPECT_TRUE(abiertas[1].contains(QStringLiteral("DEMO-003")));
    const int filas = contar(QStringLiteral(
        "SELECT COUNT(*) FROM CONTRATOSCABECERA C JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS "
        "WHERE T.EMPRESA = 1 AND C.BORRADO = 0 AND C.CODIGO <= 'DEMO-003'"));
    ASSERT_GT(filas, 0);
    EXPECT_EQ(w->StaticTextLista->text(), QString::number(filas));
    int leidas = 0;
    for (l.first(); !l.eof(); l.next()) ++leidas;
    EXPECT_EQ(leidas, filas);
    EXPECT_TRUE(w->BotonBuscar->isEnabled());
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
