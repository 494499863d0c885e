// The demo contracts, made through the data model on a fresh demo database.
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/DemoContratos.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/dialogservice.h"
#include "tests/fixture/fixture.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <gtest/gtest.h>

#include <memory>

using tarvo::test::kPassword;
using tarvo::test::kUser;

namespace {

class DemoContratosTest : public DatosComunesPrueba {};

TEST(VencimientosPorPeriodo, PorCodigo) {
    struct Caso { int codigo, esperado; };
    for (const Caso &c : {Caso{12, 12}, Caso{4, 4}, Caso{1, 1}, Caso{6, 6}, Caso{102, 1}, Caso{105, 1}, Caso{0, 1}})
        EXPECT_EQ(VencimientosPorPeriodo(c.codigo), c.esperado) << c.codigo;
}

TEST_F(DemoContratosTest, ContratosDeVariosTiposYPeriodicidadesSegunLasReglas) {
    const int hechos = CrearContratosDemo(*comunes_);
    EXPECT_GE(hechos, 8);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM CONTRATOSCABECERA C JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = "
                     "C.IDCONTRATOSTIPOS WHERE T.EMPRESA = 1 AND C.BORRADO = 0"), hechos);
    EXPECT_GE(contar("SELECT COUNT(DISTINCT IDCONTRATOSTIPOS) FROM CONTRATOSCABECERA"), 3);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM CONTRATOSCABECERA WHERE USUARIOALTA <> 2"), 0);
    for (int codigo : {12, 4, 1})
        EXPECT_GT(contar(QString("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE TIPOVENCIMIENTOS = %1").arg(codigo)), 0)
            << codigo;
    EXPECT_GT(contar("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE TIPOVENCIMIENTOS BETWEEN 102 AND 107"), 0);

    fb::Transaction t(&db());
    t.start();
    fb::Statement s(&db(), &t);
    s.prepare("SELECT F.IDCONTRATOSFICHA, F.TIPOVENCIMIENTOS, F.TOTALALBARAN, F.FECHAINICIO, F.FECHAFIN, F.ANIO "
              "FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA");
    s.open();
    int periodos = 0;
    while (s.fetch()) {
        ++periodos;
        const int id = s.value(0).toInt();
        const int codigo = s.value(1).toInt();
        const double total = s.value(2).toDouble();
        const QDate inicio = s.value(3).toDateTime().date();
        const QDate fin = s.value(4).toDateTime().date();
        SCOPED_TRACE(id);
        EXPECT_EQ(s.value(5).toInt(), QDate::currentDate().year());
        EXPECT_EQ(fin, CalcularPeriodoSiguiente(codigo, 0, inicio.addDays(-1)).FechaFin);
        EXPECT_GT(total, 0);
        const QString lineas = QString(" FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1").arg(id);
        EXPECT_GT(contar("SELECT COUNT(*)" + lineas), 0);
        EXPECT_NEAR(valor("SELECT SUM(IMPORTELINEA)" + lineas).toDouble(), total, 0.005);
        EXPECT_EQ(contar("SELECT COUNT(*)" + lineas + " AND NUMEROLINEA BETWEEN 1 AND 99"),
                  contar("SELECT COUNT(DISTINCT NUMEROLINEA)" + lineas));
        const QString venci = QString(" FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1").arg(id);
        const int esperados = codigo >= 1 && codigo <= 12 ? codigo : 1;
        EXPECT_EQ(contar("SELECT COUNT(*)" + venci), esperados);
        EXPECT_NEAR(valor("SELECT SUM(IMPORTE)" + venci).toDouble(), total, 0.005);
        EXPECT_EQ(contar("SELECT COUNT(*)" + venci + " AND FACTURADO <> 0"), 0);
        EXPECT_EQ(valor("SELECT MIN(FECHAVENCIMIENTO)" + venci).toDateTime().date(), inicio);
        EXPECT_LE(valor("SELECT MAX(FECHAVENCIMIENTO)" + venci).toDateTime().date(), fin);
        const QString envios = QString(" FROM CONTRATOSENVIOS WHERE IDCONTRATOSFICHA = %1").arg(id);
        const int direcciones = contar("SELECT COUNT(*)" + envios);
        EXPECT_GE(direcciones, 1);
        EXPECT_EQ(contar("SELECT COUNT(DISTINCT ORDEN)" + envios), direcciones);
        EXPECT_EQ(valor("SELECT MAX(ORDEN)" + envios).toInt(), direcciones);
    }
    s.close();
    t.commit();
    EXPECT_EQ(periodos, hechos);
    EXPECT_GT(contar("SELECT COUNT(*) FROM (SELECT IDCONTRATOSFICHA FROM CONTRATOSENVIOS GROUP BY IDCONTRATOSFICHA "
                     "HAVING COUNT(*) > 1)"), 0);

    // The contracts open in the navigation list as the contract window shows them.
    comunes_->CargarContratosCabecera();
    EXPECT_EQ(comunes_->RxContratosCabecera.recordCount(), hechos);
}

}  // namespace
