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

// Creates the demo contracts once and then checks the stored rows with SQL, so what counts is what
// was committed and not what the data model holds in memory. The main test goes from the contracts
// to their periods, and for each period to its lines, due dates and delivery addresses. It then
// follows the billed due dates into the delivery notes, and at the end loads the navigation list.
// The number returned by CrearContratosDemo is the reference for the counts at each end.
class DemoContratosTest : public DatosComunesPrueba {};

// Codes 1, 4, 6 and 12 are themselves the number of due dates; 102, 105 and 0 fall back to a
// single one.
TEST(VencimientosPorPeriodo, PorCodigo) {
    struct Caso {
        int codigo, esperado;
    };
    for (const Caso &c : {Caso{12, 12}, Caso{4, 4}, Caso{1, 1}, Caso{6, 6}, Caso{102, 1}, Caso{105, 1}, Caso{0, 1}})
        EXPECT_EQ(VencimientosPorPeriodo(c.codigo), c.esperado) << c.codigo;
}

TEST_F(DemoContratosTest, ContratosDeVariosTiposYPeriodicidadesSegunLasReglas) {
    const int hechos = CrearContratosDemo(*comunes_);
    EXPECT_GE(hechos, 8);
    // Compares the returned number with the contracts found in the tables, so one reported but not
    // stored, or stored as deleted, is caught.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM CONTRATOSCABECERA C JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = "
                     "C.IDCONTRATOSTIPOS WHERE T.EMPRESA = 1 AND C.BORRADO = 0"),
              hechos);
    EXPECT_GE(contar("SELECT COUNT(DISTINCT IDCONTRATOSTIPOS) FROM CONTRATOSCABECERA"), 3);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM CONTRATOSCABECERA WHERE USUARIOALTA <> 2"), 0);
    for (int codigo : {12, 4, 1})
        EXPECT_GT(contar(QString("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE TIPOVENCIMIENTOS = %1").arg(codigo)), 0)
            << codigo;
    EXPECT_GT(contar("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE TIPOVENCIMIENTOS BETWEEN 102 AND 107"), 0);

    fb::Transaction t(&db());
    t.start();
    fb::Statement s(&db(), &t);
    s.prepare(
        "SELECT F.IDCONTRATOSFICHA, F.TIPOVENCIMIENTOS, F.TOTALALBARAN, F.FECHAINICIO, F.FECHAFIN, F.ANIO, "
        "C.CODIGO FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA");
    s.open();
    int periodos = 0;
    // The cursor stays open while contar and valor run their own queries for the current period.
    while (s.fetch()) {
        ++periodos;
        const int id = s.value(0).toInt();
        const int codigo = s.value(1).toInt();
        const double total = s.value(2).toDouble();
        const QDate inicio = s.value(3).toDateTime().date();
        const QDate fin = s.value(4).toDateTime().date();
        SCOPED_TRACE(id);
        EXPECT_EQ(s.value(5).toInt(), QDate::currentDate().year());
        // The function gives the period that follows a date, so it is asked from the day before
        // the start: a period starting on 1 March is computed from the last day of February, and
        // its end must be the stored one.
        EXPECT_EQ(fin, CalcularPeriodoSiguiente(codigo, 0, inicio.addDays(-1)).FechaFin);
        EXPECT_GT(total, 0);
        const QString lineas = QString(" FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1").arg(id);
        EXPECT_GT(contar("SELECT COUNT(*)" + lineas), 0);
        // Half a cent of margin absorbs the rounding of doubles but not a missing cent.
        EXPECT_NEAR(valor("SELECT SUM(IMPORTELINEA)" + lineas).toDouble(), total, 0.005);
        EXPECT_EQ(contar("SELECT COUNT(*)" + lineas + " AND NUMEROLINEA BETWEEN 1 AND 99"),
                  contar("SELECT COUNT(DISTINCT NUMEROLINEA)" + lineas));
        const QString venci = QString(" FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1").arg(id);
        // The rule of VencimientosPorPeriodo written out again, so the rows are not checked with
        // the function under test: code 4 expects 4 due dates, code 105 expects 1.
        const int esperados = codigo >= 1 && codigo <= 12 ? codigo : 1;
        EXPECT_EQ(contar("SELECT COUNT(*)" + venci), esperados);
        EXPECT_NEAR(valor("SELECT SUM(IMPORTE)" + venci).toDouble(), total, 0.005);
        // Only the first due date of the billed demo contracts is billed.
        const QString contrato = s.value(6).toString();
        const bool facturado = contrato == "DEMO-001" || contrato == "DEMO-003" || contrato == "DEMO-005";
        EXPECT_EQ(contar("SELECT COUNT(*)" + venci + " AND FACTURADO <> 0"), facturado ? 1 : 0);
        EXPECT_EQ(valor("SELECT MIN(FECHAVENCIMIENTO)" + venci).toDateTime().date(), inicio);
        EXPECT_LE(valor("SELECT MAX(FECHAVENCIMIENTO)" + venci).toDateTime().date(), fin);
        const QString envios = QString(" FROM CONTRATOSENVIOS WHERE IDCONTRATOSFICHA = %1").arg(id);
        const int direcciones = contar("SELECT COUNT(*)" + envios);
        EXPECT_GE(direcciones, 1);
        EXPECT_EQ(contar("SELECT COUNT(DISTINCT ORDEN)" + envios), direcciones);
        // Together with the distinct count this rejects gaps: three addresses numbered 1, 2, 4
        // fail on the maximum, and 1, 3, 3 on the distinct count.
        EXPECT_EQ(valor("SELECT MAX(ORDEN)" + envios).toInt(), direcciones);
    }
    s.close();
    t.commit();
    // One period for each contract made.
    EXPECT_EQ(periodos, hechos);
    EXPECT_GT(contar("SELECT COUNT(*) FROM (SELECT IDCONTRATOSFICHA FROM CONTRATOSENVIOS GROUP BY IDCONTRATOSFICHA "
                     "HAVING COUNT(*) > 1)"),
              0);

    // Each billed due date has its delivery note in the host tables, with its
    // lines and the totals the host computed from them.
    struct Facturado {
        const char *codigo;
        int lineas;
    };
    for (const Facturado &f : {Facturado{"DEMO-001", 1}, Facturado{"DEMO-003", 2}, Facturado{"DEMO-005", 2}}) {
        SCOPED_TRACE(f.codigo);
        // The common tail of several queries, each adding its own SELECT. It yields a single row
        // because the loop above found just one billed due date in these contracts.
        const QString primero = QString(
                                    " FROM CONTRATOSVENCIMIENTOS V JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = "
                                    "V.IDCONTRATOSFICHA JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = "
                                    "F.IDCONTRATOSCABECERA WHERE C.CODIGO = '%1' AND V.FACTURADO = 1")
                                    .arg(f.codigo);
        // contar serves here to read an integer, the id of the delivery note, not to count rows.
        const int albaran = contar("SELECT V.IDALBARAN" + primero);
        ASSERT_GT(albaran, 0);
        // The second query cuts the billed condition off the tail, so its minimum covers all the
        // due dates of the contract and shows that the billed one is the earliest.
        EXPECT_EQ(valor("SELECT V.FECHAVENCIMIENTO" + primero).toDateTime().date(),
                  valor("SELECT MIN(V.FECHAVENCIMIENTO)" + primero.left(primero.indexOf(" AND V.FACTURADO")))
                      .toDateTime()
                      .date());
        const QString nota = QString(" FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1").arg(albaran);
        EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM LINEASALBARANVENTA WHERE ALBARANVENTA = %1").arg(albaran)),
                  f.lineas);
        // The due date's amount is the note's base before tax; the tax is added only in the total
        // checked last.
        const double base = valor("SELECT BASEIMPONIBLE" + nota).toDouble();
        EXPECT_NEAR(base, valor("SELECT V.IMPORTE" + primero).toDouble(), 0.005);
        EXPECT_NEAR(
            valor(QString("SELECT SUM(BASEIMPONIBLE) FROM LINEASALBARANVENTA WHERE ALBARANVENTA = %1").arg(albaran))
                .toDouble(),
            base, 0.005);
        EXPECT_GT(valor("SELECT IMPORTEIVA" + nota).toDouble(), 0);
        EXPECT_NEAR(valor("SELECT IMPORTEALBARAN" + nota).toDouble(),
                    base + valor("SELECT IMPORTEIVA" + nota).toDouble(), 0.005);
    }

    // The contracts open in the navigation list as the contract window shows them.
    comunes_->CargarContratosCabecera();
    EXPECT_EQ(comunes_->RxContratosCabecera.recordCount(), hechos);
}

}  // namespace
