// Contract renewal: the due-date plan and the spread of an increment on their
// own, then whole renewals of the demo contracts on a fresh demo database.
#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/DemoContratos.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/fb/fb.h"
#include "plataforma/sistema/programlog.h"
#include "tests/fixture/programa.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

namespace {

// Turns an amount into whole cents so that comparisons are exact. It rounds because a product such
// as 83.33 * 100 may land a hair under 8333, and truncating would lose a cent.
long long Centimos(double v) { return std::llround(v * 100); }

// Rounds each amount before adding, so the sum is exact and no floating error builds up over the
// due dates.
long long SumaCentimos(const std::vector<TVencimientoRenovacion> &v) {
    long long s = 0;
    for (const TVencimientoRenovacion &x : v) s += Centimos(x.Importe);
    return s;
}

// ---------------------------------------------------------------- due-date plan

struct CasoPlan {
    const char *nombre;
    // With totalPorVencimiento at 1 each due date bills the whole total; with 0 the total is
    // divided among them.
    int tipo, totalPorVencimiento;
    double total;
    QDate inicio, fin;
    int numero;           // due dates expected
    double importeComun;  // every due date but the last
    double ultimo;
};

TEST(CalcularVencimientosRenovacion, FechasEImportesQueSumanElTotal) {
    // The number of due dates is settled first and the total divided by it. Monthly up to June
    // gives six: 1000 / 6 rounds to 166.67, five of them make 833.35, and the last takes the other
    // 166.65. Over twelve months, eleven times 83.33 is 916.63, which leaves 83.37.
    const CasoPlan casos[] = {
        {"mensual de un año", 12, 0, 1000, QDate(2027, 1, 1), QDate(2027, 12, 31), 12, 83.33, 83.37},
        {"mensual que acaba en junio", 12, 0, 1000, QDate(2027, 1, 1), QDate(2027, 6, 30), 6, 166.67, 166.65},
        {"trimestral", 4, 0, 1000, QDate(2027, 3, 15), QDate(2028, 3, 14), 4, 250, 250},
        {"anual", 1, 0, 99.99, QDate(2027, 3, 15), QDate(2028, 3, 14), 1, 99.99, 99.99},
        {"total en cada vencimiento", 4, 1, 1000, QDate(2027, 1, 1), QDate(2027, 12, 31), 4, 1000, 1000},
        {"bienal", 102, 0, 1500, QDate(2027, 3, 1), QDate(2029, 2, 28), 1, 1500, 1500},
        {"ocho meses", 105, 1, 640.5, QDate(2027, 2, 1), QDate(2027, 9, 30), 1, 640.5, 640.5},
    };
    for (const CasoPlan &c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto v = CalcularVencimientosRenovacion(c.tipo, c.totalPorVencimiento, c.total, c.inicio, c.fin, 2);
        // Has to be an ASSERT: front() and back() below are undefined on an empty vector.
        ASSERT_EQ(static_cast<int>(v.size()), c.numero);
        EXPECT_EQ(v.front().Fecha, c.inicio);
        // Compares all but the last one. Writing i + 1 on the left avoids size() - 1, which wraps
        // round when the unsigned size is 0.
        for (size_t i = 0; i + 1 < v.size(); ++i) EXPECT_EQ(Centimos(v[i].Importe), Centimos(c.importeComun)) << i;
        EXPECT_EQ(Centimos(v.back().Importe), Centimos(c.ultimo));
        for (const TVencimientoRenovacion &x : v) EXPECT_LE(x.Fecha, c.fin);
        // The sum equals the total only when the total is divided: four due dates of 1000 add up
        // to 4000. The codes above 100 in the table have a single due date, already checked as the
        // last one.
        if (c.totalPorVencimiento != 1 && c.tipo <= 100) {
            EXPECT_EQ(SumaCentimos(v), Centimos(c.total));
        }
    }
}

TEST(CalcularVencimientosRenovacion, LasFechasCuentanMesesDesdeElInicio) {
    // Starting on the 31st tells the two ways of counting apart. From the start, two months on is
    // 31/03; adding a month to the previous due date, 28/02, would give 28/03 and lose the day for
    // good.
    const auto mensual = CalcularVencimientosRenovacion(12, 0, 120, QDate(2027, 1, 31), QDate(2028, 1, 30), 2);
    ASSERT_EQ(mensual.size(), 12u);
    EXPECT_EQ(mensual[1].Fecha, QDate(2027, 2, 28));
    EXPECT_EQ(mensual[2].Fecha, QDate(2027, 3, 31));
    EXPECT_EQ(mensual[11].Fecha, QDate(2027, 12, 31));
    const auto trimestral = CalcularVencimientosRenovacion(4, 0, 100, QDate(2027, 5, 1), QDate(2028, 4, 30), 2);
    ASSERT_EQ(trimestral.size(), 4u);
    EXPECT_EQ(trimestral[1].Fecha, QDate(2027, 8, 1));
    EXPECT_EQ(trimestral[3].Fecha, QDate(2028, 2, 1));
}

TEST(CalcularVencimientosRenovacion, SinNumeroDeVencimientosYPrecioConMasDecimales) {
    // Code 0 yields no due dates, so there is nothing to divide the total by. The caller gets an
    // exception, which a renewal reports as an incident of its due-date step.
    EXPECT_THROW(CalcularVencimientosRenovacion(0, 0, 100, QDate(2027, 1, 1), QDate(2027, 12, 31), 2),
                 std::domain_error);
    // With the total in each due date nothing is divided, so the same code 0 gives an empty plan
    // and no exception.
    EXPECT_TRUE(CalcularVencimientosRenovacion(0, 1, 100, QDate(2027, 1, 1), QDate(2027, 12, 31), 2).empty());
    // A total too small for every due date leaves out those that would bill 0.
    const auto pocos = CalcularVencimientosRenovacion(12, 0, 0.05, QDate(2027, 1, 1), QDate(2027, 12, 31), 2);
    // 0.05 / 12 rounds to 0.00, so eleven due dates would bill nothing and the last takes the
    // whole 0.05; that one alone is kept.
    ASSERT_EQ(pocos.size(), 1u);
    EXPECT_EQ(Centimos(pocos[0].Importe), 5);
    const auto tres = CalcularVencimientosRenovacion(3, 0, 100, QDate(2027, 1, 1), QDate(2027, 12, 31), 3);
    ASSERT_EQ(tres.size(), 3u);
    // The last argument sets the decimals of the rounding: with three, 100 / 3 gives 33.333 twice
    // and 33.334 at the end, so the sum is still 100.
    EXPECT_EQ(std::llround(tres[0].Importe * 1000), 33333);
    EXPECT_EQ(std::llround(tres[2].Importe * 1000), 33334);
}

// ---------------------------------------------------------------- spread of an increment

struct CasoReparto {
    const char *nombre;
    // A line is written as amount, quantity and discount percentage, in that order.
    std::vector<TLineaReparto> lineas;
    double nuevoTotal;
    std::vector<double> importes;
    std::vector<double> precios;  // 0: the line keeps its price
};

TEST(RepartirImporteLineas, LasLineasSumanElNuevoTotalEnCentimos) {
    // The difference between the new total and the sum of the lines is shared equally, not in
    // proportion, and the last line takes what rounding leaves. For 400, 400 and 300 going to 1236
    // the difference is 136, or 45.33 a line: 445.33 twice, and 1236 - 890.66 = 345.34 for the
    // last. A line at 0 takes no share, so 1001 over two lines of 500 gives 500.50 each.
    const CasoReparto casos[] = {
        {"tres lineas iguales", {{400, 1, 0}, {400, 1, 0}, {400, 1, 0}}, 1236, {412, 412, 412}, {412, 412, 412}},
        {"descuento y cantidad",
         {{400, 1, 0}, {400, 2, 10}, {400, 1, 0}},
         1236,
         {412, 412, 412},
         {412, 412 / 0.9 / 2, 412}},
        {"descuento del cien por cien", {{400, 4, 100}}, 410, {410}, {102.5}},
        {"lineas que no llegaban al total",
         {{400, 1, 0}, {400, 1, 0}, {300, 1, 0}},
         1236,
         {445.33, 445.33, 345.34},
         {445.33, 445.33, 345.34}},
        {"linea sin importe", {{500, 1, 0}, {0, 0, 0}, {500, 1, 0}}, 1001, {500.5, 0, 500.5}, {500.5, 0, 500.5}},
    };
    for (const CasoReparto &c : casos) {
        SCOPED_TRACE(c.nombre);
        const auto r = RepartirImporteLineas(c.lineas, c.nuevoTotal);
        ASSERT_EQ(r.size(), c.importes.size());
        long long suma = 0;
        for (size_t i = 0; i < r.size(); ++i) {
            EXPECT_EQ(Centimos(r[i].Importe), Centimos(c.importes[i])) << i;
            // A line without amount is returned in its place but marked as unchanged, so the
            // result keeps one entry per input line, in the same order.
            EXPECT_EQ(r[i].Cambia, c.lineas[i].Importe != 0) << i;
            if (r[i].Cambia) {
                // The price is worked back from the new amount, so that quantity times price less
                // discount gives it again: 412 / 0.9 / 2 is about 228.89. With a discount of 100
                // that would divide by zero, and the expected price is just 410 / 4 = 102.5.
                EXPECT_NEAR(r[i].Precio, c.precios[i], 1e-9) << i;
            }
            // The amount itself must already be rounded to cents. Comparing only rounded values
            // would miss a stray fraction that later shows up in sums.
            EXPECT_NEAR(r[i].Importe * 100, double(Centimos(r[i].Importe)), 1e-6) << i;
            suma += Centimos(r[i].Importe);
        }
        EXPECT_EQ(suma, Centimos(c.nuevoTotal));
    }
}

TEST(RepartirImporteLineas, CantidadCeroEnUnaLineaConImporte) {
    // The price comes from dividing by the quantity, so a line with an amount and quantity 0
    // cannot be given one and the whole spread is refused.
    EXPECT_THROW(RepartirImporteLineas({{400, 1, 0}, {400, 0, 0}}, 900), std::domain_error);
    // A line without amount is not touched, so its quantity does not matter.
    EXPECT_NO_THROW(RepartirImporteLineas({{400, 1, 0}, {0, 0, 0}}, 500));
    // With no lines there is nowhere to put the total, and the result is empty rather than an
    // error.
    EXPECT_TRUE(RepartirImporteLineas({}, 500).empty());
}

TEST(ObservacionesIncrementoRenovacion, FechaEImporteALaEspanola) {
    // The amount is written with a decimal comma, without thousands separators and without
    // trailing zeros: 36 and 1250,5.
    EXPECT_EQ(ObservacionesIncrementoRenovacion(QDate(2027, 3, 5), 36),
              QString::fromUtf8("Renovación automática del 05/03/2027 con un incremento de 36"));
    EXPECT_EQ(ObservacionesIncrementoRenovacion(QDate(2027, 11, 20), 1250.5),
              QString::fromUtf8("Renovación automática del 20/11/2027 con un incremento de 1250,5"));
}

// ---------------------------------------------------------------- whole renewals

class RenovacionTest : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        // The demo contracts are what the tests renew. A fatal failure in SetUp keeps the test
        // body from running, so no test goes on without them.
        ASSERT_EQ(CrearContratosDemo(*comunes_), 8);
        // The renewal shares its totals with the decimals of its context.
        TContextoSesion contexto = comunes_->ContextoSesion();
        // The context is taken as a copy, so the change counts only once FijarContextoSesion puts
        // it back.
        contexto.DecimalesPrecio = 2;
        comunes_->FijarContextoSesion(contexto);
    }

    int contrato(const char *codigo) {
        return valor(QString("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = '%1'").arg(codigo))
            .toInt();
    }
    // The latest period is the one with the highest ANIO. Its answer changes with a renewal, so
    // the tests read the old period before renewing and the new one after; when a renewal fails it
    // gives the old one again.
    int ultimoPeriodo(int idContrato) {
        return valor(QString("SELECT FIRST 1 IDCONTRATOSFICHA FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1 "
                             "ORDER BY ANIO DESC")
                         .arg(idContrato))
            .toInt();
    }
    int periodos(int idContrato) {
        return contar(QString("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1").arg(idContrato));
    }
    // The column name goes into the text of the statement because SQL does not take a column name
    // as a parameter.
    QVariant dePeriodo(int periodo, const char *columna) {
        return valor(QString("SELECT %1 FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %2").arg(columna).arg(periodo));
    }
    long long centimosVencimientos(int periodo) {
        return std::llround(
            valor(QString("SELECT SUM(IMPORTE) FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1").arg(periodo))
                .toDouble() *
            100);
    }
    int vencimientos(int periodo) {
        return contar(QString("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1").arg(periodo));
    }
    // The concept lines of a period, replaced by these (amount, quantity, discount).
    void ponerLineas(int periodo, const std::vector<TLineaReparto> &lineas) {
        // The old lines go first, so that the new ones can be numbered from 1 and the tests can
        // find them by NUMEROLINEA.
        ejecutar(QString("DELETE FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1").arg(periodo));
        double total = 0;
        int n = 0;
        for (const TLineaReparto &l : lineas) {
            // Works the price back from the amount, so the stored line is consistent: {400, 2, 10}
            // gives 400 / 2 / 0.9 = 222.222222. A quantity of 0 gets price 0, which avoids the
            // division.
            const double precio = l.Cantidad == 0 ? 0 : l.Importe / l.Cantidad / ((100 - l.Descuento) / 100);
            // The markers %1 and %2 appear more than once, and arg() fills all the places of a
            // number at once. The year is read from the period itself, so line and period agree.
            ejecutar(QString("INSERT INTO CONTRATOSLINEASALBARAN (IDCONTRATOSLINEASALBARAN, IDCONTRATOSFICHA, "
                             "IDARTICULO, NOMBREARTICULO, NUMEROLINEA, CANTIDAD, PRECIO, DESCUENTO, IMPORTELINEA, "
                             "ANIO) VALUES (GEN_ID(GENIDCONTRATOSLINEASALBARAN, 1), %1, 3, 'Concepto %2', %2, %3, "
                             "%4, %5, %6, (SELECT ANIO FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1))")
                         .arg(periodo)
                         .arg(++n)
                         .arg(l.Cantidad)
                         .arg(precio, 0, 'f', 6)
                         .arg(l.Descuento)
                         .arg(l.Importe, 0, 'f', 2));
            total += l.Importe;
        }
        // Keeps the total of the period equal to the sum of its lines. A test that wants them to
        // differ must change the total after this call, not before.
        ejecutar(QString("UPDATE CONTRATOSFICHA SET TOTALALBARAN = %1 WHERE IDCONTRATOSFICHA = %2")
                     .arg(total, 0, 'f', 2)
                     .arg(periodo));
    }

    // Renews a contract as the renewal run does: the navigation list on it.
    void renovar(int idContrato, int tipoIncremento = 0, double valorIncremento = 0, bool comoLinea = false,
                 int idSerie = 2, bool cambiarSerie = true, const QString &referencia = "RENOV",
                 bool cambiarReferencia = true) {
        TDatosComunes &d = *comunes_;
        // The list is loaded again on each call, so changes the test has just made to the contract
        // are in it. The list must then stand on the contract before RenovarContrato is called.
        d.CargarContratosCabecera();
        // ASSERT leaves this helper only, not the test that called it; the test sees the failure
        // through its own checks on the periods.
        ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", idContrato));
        // The last two arguments are the article and the text of the line that is added when the
        // increment goes in as a new line.
        d.RenovarContrato(idContrato, idSerie, referencia, cambiarSerie, cambiarReferencia, tipoIncremento,
                          valorIncremento, comoLinea, 3, "Incremento anual");
    }
};

struct CasoRenovacion {
    const char *codigo;
    int tipo;
    // What the period's ANIO grows by. It need not follow from the length: eight months still move
    // the year on by one.
    int aniosMas;
    int meses;  // length of the new period
    int vencimientos;
};

TEST_F(RenovacionTest, PeriodoSiguienteConSusLineasDireccionesYVencimientos) {
    // Takes in periods of one year, two years and eight months, with twelve, four or one due
    // dates, so that code, length and number of due dates vary independently.
    const CasoRenovacion casos[] = {
        {"DEMO-001", 12, 1, 12, 12}, {"DEMO-002", 4, 1, 12, 4},  {"DEMO-003", 1, 1, 12, 1},
        {"DEMO-006", 102, 2, 24, 1}, {"DEMO-008", 105, 1, 8, 1},
    };
    for (const CasoRenovacion &c : casos) {
        SCOPED_TRACE(c.codigo);
        const int id = contrato(c.codigo);
        const int viejo = ultimoPeriodo(id);
        // Makes the renewal divide the total among the due dates; otherwise their sum would be a
        // multiple of the total and the check on cents further down could not hold.
        ejecutar(QString("UPDATE CONTRATOSFICHA SET TOTALPORVENCIMIENTOSN = 0 WHERE IDCONTRATOSFICHA = %1").arg(viejo));
        // Read before the renewal, to show at the end that the old period keeps its due dates.
        const int vencimientosViejos = vencimientos(viejo);
        const QDate finViejo = dePeriodo(viejo, "FECHAFIN").toDateTime().date();
        const int anioViejo = dePeriodo(viejo, "ANIO").toInt();
        const QString lineas = "SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1";
        const QString envios = "SELECT COUNT(*) FROM CONTRATOSENVIOS WHERE IDCONTRATOSFICHA = %1";

        renovar(id);

        EXPECT_EQ(comunes_->ErroresRenovacion, QString());
        // The renewal closes the contract datasets when it ends, so a later step must open them
        // again before using them.
        EXPECT_FALSE(comunes_->tContratosCabecera.active());
        EXPECT_FALSE(comunes_->tContratosFicha.active());
        ASSERT_EQ(periodos(id), 2);
        const int nuevo = ultimoPeriodo(id);
        // Without this check a renewal that made nothing would compare the old period with itself,
        // and many of the checks below would pass.
        ASSERT_NE(nuevo, viejo);
        const QDate inicio = dePeriodo(nuevo, "FECHAINICIO").toDateTime().date();
        EXPECT_EQ(dePeriodo(nuevo, "ANIO").toInt(), anioViejo + c.aniosMas);
        EXPECT_EQ(inicio, finViejo.addDays(1));
        // The same rule as in CalcularPeriodoSiguiente: the start plus the length in months, less
        // one day.
        EXPECT_EQ(dePeriodo(nuevo, "FECHAFIN").toDateTime().date(), inicio.addMonths(c.meses).addDays(-1));
        EXPECT_EQ(dePeriodo(nuevo, "TIPOVENCIMIENTOS").toInt(), c.tipo);
        EXPECT_EQ(dePeriodo(nuevo, "IDSERIE").toInt(), 2);
        EXPECT_EQ(dePeriodo(nuevo, "REFERENCIAALBARAN").toString(), "RENOV");
        // The new series 2 belongs to the new period alone; the old one stays on series 1.
        EXPECT_EQ(dePeriodo(viejo, "IDSERIE").toInt(), 1);
        EXPECT_EQ(contar(lineas.arg(nuevo)), contar(lineas.arg(viejo)));
        // Joins the line names in the order of NUMEROLINEA into one text, so that one comparison
        // covers both the names and their order.
        EXPECT_EQ(valor(QString("SELECT LIST(NOMBREARTICULO, '|') FROM (SELECT NOMBREARTICULO FROM "
                                "CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1 ORDER BY NUMEROLINEA)")
                            .arg(nuevo)),
                  valor(QString("SELECT LIST(NOMBREARTICULO, '|') FROM (SELECT NOMBREARTICULO FROM "
                                "CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1 ORDER BY NUMEROLINEA)")
                            .arg(viejo)));
        EXPECT_EQ(contar(envios.arg(nuevo)), contar(envios.arg(viejo)));
        // Equal counts prove nothing if both are 0, so the contract must have addresses to copy.
        EXPECT_GT(contar(envios.arg(nuevo)), 0);
        const double total = dePeriodo(nuevo, "TOTALALBARAN").toDouble();
        EXPECT_EQ(std::llround(total * 100), std::llround(dePeriodo(viejo, "TOTALALBARAN").toDouble() * 100));
        EXPECT_EQ(vencimientos(nuevo), c.vencimientos);
        // Holds in whole cents although the division does not come out even, because the last due
        // date takes up the rounding.
        EXPECT_EQ(centimosVencimientos(nuevo), std::llround(total * 100));
        EXPECT_EQ(valor(QString("SELECT MIN(FECHAVENCIMIENTO) FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1")
                            .arg(nuevo))
                      .toDateTime()
                      .date(),
                  inicio);
        // Counts the due dates that break one of the rules for a new period: already invoiced or
        // confirmed, in a year other than the period's, or later than its end. There must be none.
        EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1 AND "
                                 "(FACTURADO <> 0 OR CONFIRMADO <> 0 OR ANIO <> %2 OR FECHAVENCIMIENTO > '%3')")
                             .arg(nuevo)
                             .arg(anioViejo + c.aniosMas)
                             .arg(dePeriodo(nuevo, "FECHAFIN").toDateTime().date().toString("yyyy-MM-dd"))),
                  0);
        EXPECT_EQ(vencimientos(viejo), vencimientosViejos);
    }
}

TEST_F(RenovacionTest, SinCambiarSerieNiReferenciaSeConservanLasDelUltimoPeriodo) {
    const int id = contrato("DEMO-004");
    const int viejo = ultimoPeriodo(id);
    ejecutar(
        QString("UPDATE CONTRATOSFICHA SET REFERENCIAALBARAN = 'ANTERIOR' WHERE IDCONTRATOSFICHA = %1").arg(viejo));
    // Series 3 and reference NUEVA are passed with both change flags off, so they must be ignored
    // and the values of the old period, 1 and ANTERIOR, carried over.
    renovar(id, 0, 0, false, 3, false, "NUEVA", false);
    EXPECT_EQ(comunes_->ErroresRenovacion, QString());
    const int nuevo = ultimoPeriodo(id);
    ASSERT_NE(nuevo, viejo);
    EXPECT_EQ(dePeriodo(nuevo, "IDSERIE").toInt(), 1);
    EXPECT_EQ(dePeriodo(nuevo, "REFERENCIAALBARAN").toString(), "ANTERIOR");
}

TEST_F(RenovacionTest, TotalPorVencimientoCobraElTotalEnCadaUno) {
    const int id = contrato("DEMO-002");
    const int viejo = ultimoPeriodo(id);
    ejecutar(QString("UPDATE CONTRATOSFICHA SET TOTALPORVENCIMIENTOSN = 1 WHERE IDCONTRATOSFICHA = %1").arg(viejo));
    renovar(id);
    const int nuevo = ultimoPeriodo(id);
    const double total = dePeriodo(nuevo, "TOTALALBARAN").toDouble();
    ASSERT_EQ(vencimientos(nuevo), 4);
    // Counts by exact amount: the quarterly contract has four due dates, and each must carry the
    // full total instead of a quarter of it.
    EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1 AND "
                             "IMPORTE = %2")
                         .arg(nuevo)
                         .arg(total, 0, 'f', 2)),
              4);
}

struct CasoIncrementoLinea {
    const char *nombre;
    // Type 2 reads valor as a percentage and type 1 as an amount. Over a total of 1200, 3 percent
    // is 36 and 2.345 percent is 28.14; 50.5 as an amount stays as it is.
    int tipo;
    double valor;
    double incremento;
    const char *texto;
};

TEST_F(RenovacionTest, IncrementoComoLineaNueva) {
    const CasoIncrementoLinea casos[] = {
        {"porcentaje", 2, 3, 36, "36"},
        {"importe", 1, 50.5, 50.5, "50,5"},
        {"porcentaje con decimales", 2, 2.345, 28.14, "28,14"},
    };
    const char *codigos[] = {"DEMO-001", "DEMO-004", "DEMO-005"};
    for (size_t k = 0; k < std::size(casos); ++k) {
        const CasoIncrementoLinea &c = casos[k];
        SCOPED_TRACE(c.nombre);
        const int id = contrato(codigos[k]);
        const int viejo = ultimoPeriodo(id);
        // Gives the three contracts the same lines, 1200 in all, so that the expected increments
        // depend only on the case and not on the demo data.
        ponerLineas(viejo, {{400, 1, 0}, {400, 1, 0}, {400, 1, 0}});
        // Sets monthly due dates on the old period. The new one takes over the code, which is why
        // twelve due dates are expected whatever the contract had.
        ejecutar(QString("UPDATE CONTRATOSFICHA SET TOTALPORVENCIMIENTOSN = 0, TIPOVENCIMIENTOS = 12 "
                         "WHERE IDCONTRATOSFICHA = %1")
                     .arg(viejo));
        renovar(id, c.tipo, c.valor, true);
        EXPECT_EQ(comunes_->ErroresRenovacion, QString());
        const int nuevo = ultimoPeriodo(id);
        ASSERT_NE(nuevo, viejo);
        const QString l = QString(" FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1").arg(nuevo);
        ASSERT_EQ(contar("SELECT COUNT(*)" + l), 4);
        const QString nueva = l + " AND NUMEROLINEA = 4";
        EXPECT_EQ(Centimos(valor("SELECT IMPORTELINEA" + nueva).toDouble()), Centimos(c.incremento));
        // Price and amount are the same and the discount is 0, so the increment stands in one unit
        // at its full value.
        EXPECT_EQ(Centimos(valor("SELECT PRECIO" + nueva).toDouble()), Centimos(c.incremento));
        EXPECT_EQ(valor("SELECT DESCUENTO" + nueva).toDouble(), 0);
        EXPECT_EQ(valor("SELECT IDARTICULO" + nueva).toInt(), 3);
        EXPECT_EQ(valor("SELECT NOMBREARTICULO" + nueva).toString(), "Incremento anual");
        // The note is a text blob, so it is cast to read it as a string. The date in it is the day
        // of the renewal, not the start of the new period.
        EXPECT_EQ(valor("SELECT CAST(OBSERVACIONES AS VARCHAR(200))" + nueva).toString(),
                  QString::fromUtf8("Renovación automática del ") + QDate::currentDate().toString("dd/MM/yyyy") +
                      " con un incremento de " + c.texto);
        const long long total = Centimos(dePeriodo(nuevo, "TOTALALBARAN").toDouble());
        // The period's total is raised along with the line: 1200.00 plus 36.00 makes 123600 cents.
        // Leaving the total behind would make the due dates, which are made from it, bill the old
        // amount.
        EXPECT_EQ(total, 120000 + Centimos(c.incremento));
        EXPECT_EQ(Centimos(valor("SELECT SUM(IMPORTELINEA)" + l).toDouble()), total);
        EXPECT_EQ(vencimientos(nuevo), 12);
        EXPECT_EQ(centimosVencimientos(nuevo), total);
        EXPECT_EQ(Centimos(dePeriodo(viejo, "TOTALALBARAN").toDouble()), 120000);
    }
}

struct CasoIncrementoReparto {
    const char *nombre;
    std::vector<TLineaReparto> lineas;
    // With a value above 0 the period's total is set apart from the sum of its lines, to show
    // which of the two the percentage is taken on.
    double totalViejo;  // 0: the lines' sum
    int tipo;
    double valor;
    std::vector<double> importes;
    std::vector<double> precios;
};

TEST_F(RenovacionTest, IncrementoRepartidoEntreLasLineas) {
    // The percentage applies to the period's total, not to the lines. With lines of 1100 and a
    // total of 1200, 3 percent gives 1236, and the lines take the 136 they lack, 45.33 each. In
    // the last case 100 is split over the two lines with an amount, so 600 becomes 650, and the
    // price of the one with quantity 3 becomes 650 / 3.
    const CasoIncrementoReparto casos[] = {
        {"tres lineas de 400", {{400, 1, 0}, {400, 1, 0}, {400, 1, 0}}, 0, 2, 3, {412, 412, 412}, {412, 412, 412}},
        {"descuento y cantidad",
         {{400, 1, 0}, {400, 2, 10}, {400, 1, 0}},
         0,
         2,
         3,
         {412, 412, 412},
         {412, 412 / 0.9 / 2, 412}},
        {"lineas por debajo del total",
         {{400, 1, 0}, {400, 1, 0}, {300, 1, 0}},
         1200,
         2,
         3,
         {445.33, 445.33, 345.34},
         {445.33, 445.33, 345.34}},
        {"importe fijo y linea a cero",
         {{600, 1, 0}, {0, 1, 0}, {600, 3, 0}},
         0,
         1,
         100,
         {650, 0, 650},
         {650, 0, 650 / 3.0}},
    };
    const char *codigos[] = {"DEMO-001", "DEMO-003", "DEMO-005", "DEMO-007"};
    for (size_t k = 0; k < std::size(casos); ++k) {
        const CasoIncrementoReparto &c = casos[k];
        SCOPED_TRACE(c.nombre);
        const int id = contrato(codigos[k]);
        const int viejo = ultimoPeriodo(id);
        ponerLineas(viejo, c.lineas);
        // Code 4 with the total divided gives four due dates, so the division of the raised total
        // can be checked on each of the contracts.
        ejecutar(QString("UPDATE CONTRATOSFICHA SET TOTALPORVENCIMIENTOSN = 0, TIPOVENCIMIENTOS = 4 "
                         "WHERE IDCONTRATOSFICHA = %1")
                     .arg(viejo));
        // Must come after ponerLineas, which writes the sum of the lines as the total and would
        // overwrite this value.
        if (c.totalViejo > 0)
            ejecutar(QString("UPDATE CONTRATOSFICHA SET TOTALALBARAN = %1 WHERE IDCONTRATOSFICHA = %2")
                         .arg(c.totalViejo)
                         .arg(viejo));
        renovar(id, c.tipo, c.valor, false);
        EXPECT_EQ(comunes_->ErroresRenovacion, QString());
        const int nuevo = ultimoPeriodo(id);
        ASSERT_NE(nuevo, viejo);
        const QString l = QString(" FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1").arg(nuevo);
        ASSERT_EQ(contar("SELECT COUNT(*)" + l), static_cast<int>(c.lineas.size()));
        for (size_t i = 0; i < c.lineas.size(); ++i) {
            // Lines are numbered from 1 and the vectors from 0.
            const QString una = l + QString(" AND NUMEROLINEA = %1").arg(i + 1);
            EXPECT_EQ(Centimos(valor("SELECT IMPORTELINEA" + una).toDouble()), Centimos(c.importes[i])) << i;
            // A line at 0 is left as it was, and its price says nothing about the spread, so only
            // its amount is checked.
            if (c.importes[i] != 0) {
                EXPECT_NEAR(valor("SELECT PRECIO" + una).toDouble(), c.precios[i], 1e-6) << i;
            }
        }
        const long long total = Centimos(dePeriodo(nuevo, "TOTALALBARAN").toDouble());
        // Lines, total and due dates have to agree to the cent once the increment is in; the due
        // dates are compared with the same total below.
        EXPECT_EQ(Centimos(valor("SELECT SUM(IMPORTELINEA)" + l).toDouble()), total);
        EXPECT_EQ(vencimientos(nuevo), 4);
        EXPECT_EQ(centimosVencimientos(nuevo), total);
        // The previous period keeps its lines as they were.
        EXPECT_EQ(Centimos(valor(QString("SELECT SUM(IMPORTELINEA) FROM CONTRATOSLINEASALBARAN WHERE "
                                         "IDCONTRATOSFICHA = %1")
                                     .arg(viejo))
                               .toDouble()),
                  [&] {
                      // Adds up the amounts given in the case, in cents, as the value the old
                      // lines must still have.
                      long long s = 0;
                      for (const TLineaReparto &x : c.lineas) s += Centimos(x.Importe);
                      return s;
                  }());
    }
}

TEST_F(RenovacionTest, PeriodoSinTotalNoTieneVencimientos) {
    const int id = contrato("DEMO-007");
    const int viejo = ultimoPeriodo(id);
    // One line with quantity 1 and amount 0, which also leaves the period's total at 0; 3 percent
    // of that is still 0.
    ponerLineas(viejo, {{0, 1, 0}});
    renovar(id, 2, 3, false);
    EXPECT_EQ(comunes_->ErroresRenovacion, QString());
    const int nuevo = ultimoPeriodo(id);
    ASSERT_NE(nuevo, viejo);
    EXPECT_EQ(dePeriodo(nuevo, "TOTALALBARAN").toDouble(), 0);
    // Due dates that would bill 0 are left out of the plan, so the period is made with none. This
    // counts as a normal renewal and leaves no incident.
    EXPECT_EQ(vencimientos(nuevo), 0);
}

struct CasoFallo {
    // Each case breaks a different step of the renewal, either through data prepared on the old
    // period or through a series that does not exist.
    const char *nombre;
    const char *codigo;
    const char *entrada;   // start of the entry appended
    const char *preparar;  // on the latest period (%1)
    int tipoIncremento;
    int idSerie;
};

TEST_F(RenovacionTest, UnPasoQueFallaDejaElContratoComoEstabaYLaTandaSigue) {
    // The three steps fail in order: storing the period, spreading the increment and making the
    // due dates. The later the step, the more has already been written and must be undone. The
    // second fails because a line with an amount has quantity 0, the third because code 0 gives no
    // due dates to divide the total by.
    const CasoFallo casos[] = {
        {"periodo que no se graba", "DEMO-002",
         "Error al renovar el contrato. Codigo: DEMO-002 Nombre: "
         "Mantenimiento de ascensores Error: ",
         nullptr, 0, 987654},
        {"linea con cantidad cero", "DEMO-004",
         "Error al incrementar los importes. Codigo: DEMO-004 Nombre: "
         "Central receptora de alarmas Error: ",
         "UPDATE CONTRATOSLINEASALBARAN SET CANTIDAD = 0 WHERE IDCONTRATOSFICHA = %1", 2, 2},
        {"periodo sin numero de vencimientos", "DEMO-005",
         "Error crear los vencimientos. Codigo: DEMO-005 Nombre: Limpieza de oficinas y cristales Error: ",
         "UPDATE CONTRATOSFICHA SET TIPOVENCIMIENTOS = 0, TOTALPORVENCIMIENTOSN = 0 WHERE IDCONTRATOSFICHA = %1", 2, 2},
    };
    // Counts over all the periods of the contract, so lines left behind by a half-made new period
    // would show up as a difference.
    const QString lineas =
        "SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN L JOIN CONTRATOSFICHA F ON "
        "F.IDCONTRATOSFICHA = L.IDCONTRATOSFICHA WHERE F.IDCONTRATOSCABECERA = %1";
    const QString envios =
        "SELECT COUNT(*) FROM CONTRATOSENVIOS E JOIN CONTRATOSFICHA F ON "
        "F.IDCONTRATOSFICHA = E.IDCONTRATOSFICHA WHERE F.IDCONTRATOSCABECERA = %1";
    for (const CasoFallo &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Text from an earlier incident, which must still be there at the start: a renewal adds
        // its entry to the list and does not replace it.
        comunes_->ErroresRenovacion = "Anterior. ";
        const int id = contrato(c.codigo);
        const int viejo = ultimoPeriodo(id);
        if (c.preparar) ejecutar(QString::fromLatin1(c.preparar).arg(viejo));
        // Counted after the case has prepared its data, so the comparison covers what the renewal
        // does and nothing else.
        const int lineasAntes = contar(lineas.arg(id));
        const int enviosAntes = contar(envios.arg(id));
        const int vencimientosAntes = vencimientos(viejo);
        const double totalAntes = dePeriodo(viejo, "TOTALALBARAN").toDouble();

        // Empties the record of dialogs first, so that what is found in it afterwards can only
        // come from this renewal.
        ui::DialogService::instance().clearRecord();
        renovar(id, c.tipoIncremento, 3, false, c.idSerie);
        // The run is not stopped by a dialog: the entry is the only report.
        EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());

        const QString &e = comunes_->ErroresRenovacion;
        const QString esperado = "Anterior. " + QString::fromUtf8(c.entrada);
        EXPECT_TRUE(e.startsWith(esperado)) << e.toStdString();
        // The entry has to go on after the text expected, which ends in "Error: "; an entry
        // without a reason would have just that length.
        EXPECT_GT(e.size(), esperado.size());
        // One failure gives one entry, even if the error passes through more than one step on its
        // way out.
        EXPECT_EQ(e.count("Codigo: "), 1) << e.toStdString();
        // The contract is back to its one period: the new one and the copies of lines and
        // addresses hanging from it are undone together.
        EXPECT_EQ(periodos(id), 1);
        EXPECT_EQ(contar(lineas.arg(id)), lineasAntes);
        EXPECT_EQ(contar(envios.arg(id)), enviosAntes);
        EXPECT_EQ(vencimientos(viejo), vencimientosAntes);
        EXPECT_EQ(Centimos(dePeriodo(viejo, "TOTALALBARAN").toDouble()), Centimos(totalAntes));
        EXPECT_FALSE(comunes_->tContratosCabecera.active());
        // The flag that marks a period being copied must be off again after a failure too, or it
        // would still be set when the next contract is renewed.
        EXPECT_FALSE(comunes_->CopiandoPeriodoSN);

        // The run goes on: the next contract renews, and its renewal is stored.
        comunes_->ErroresRenovacion.clear();
        const int otro = contrato("DEMO-003");
        // Read in each pass, because DEMO-003 is renewed once per case and so gains a period every
        // time; a fixed number would hold in the first pass only.
        const int periodosOtro = periodos(otro);
        renovar(otro);
        EXPECT_EQ(comunes_->ErroresRenovacion, QString());
        EXPECT_EQ(periodos(otro), periodosOtro + 1);
        EXPECT_GT(vencimientos(ultimoPeriodo(otro)), 0);
    }
}

TEST_F(RenovacionTest, CadaIncidenciaEsUnaLineaConElMotivoYElRegistroGuardaLaSentencia) {
    InstalarRegistroErrores();
    // Starts from an empty log, since the number of statements in it is counted at the end.
    QFile::remove(sys::programLogPath());
    comunes_->ErroresRenovacion.clear();
    // Two contracts whose new period the database refuses (a series that does not exist).
    for (const char *codigo : {"DEMO-002", "DEMO-004"}) renovar(contrato(codigo), 0, 0, false, 987654);
    // Takes the error log off again, so that errors from here on are not written to the file that
    // is about to be read.
    fb::setErrorLog(nullptr);

    const QString &e = comunes_->ErroresRenovacion;
    EXPECT_TRUE(e.endsWith("\r\n")) << e.toStdString();
    // Each entry ends in a line break, so splitting leaves an empty piece after the last one,
    // which is skipped.
    const QStringList lineas = e.split("\r\n", Qt::SkipEmptyParts);
    ASSERT_EQ(lineas.size(), 2) << e.toStdString();
    EXPECT_TRUE(lineas[0].startsWith("Error al renovar el contrato. Codigo: DEMO-002 Nombre: ")) << e.toStdString();
    EXPECT_TRUE(lineas[1].startsWith("Error al renovar el contrato. Codigo: DEMO-004 Nombre: ")) << e.toStdString();
    for (const QString &l : lineas) {
        // The engine's reason in Spanish with the field's caption, and no statement;
        // the engine's own words are in the log.
        EXPECT_TRUE(
            l.endsWith(QStringLiteral("Error: El valor de «Serie Albarán» (987654) no corresponde a ningún "
                                      "registro existente.")))
            << l.toStdString();
        EXPECT_FALSE(l.contains("FOREIGN KEY")) << l.toStdString();
        // The entries are separated by line breaks, so a break inside a reason would turn one
        // incident into two lines of the list.
        EXPECT_FALSE(l.contains(QLatin1Char('\n')) || l.contains(QLatin1Char('\r'))) << l.toStdString();
        for (const char *sql : {"INSERT INTO", "UPDATE ", "SELECT "}) EXPECT_FALSE(l.contains(sql)) << l.toStdString();
    }
    QFile registro(sys::programLogPath());
    ASSERT_TRUE(registro.open(QIODevice::ReadOnly));
    const QString texto = QString::fromUtf8(registro.readAll());
    EXPECT_TRUE(texto.contains("FOREIGN KEY")) << texto.toStdString();
    // One refused INSERT per contract. The search ignores case, because the case of the
    // statement's keywords and names does not matter here.
    EXPECT_EQ(texto.count(QRegularExpression("INSERT INTO CONTRATOSFICHA", QRegularExpression::CaseInsensitiveOption)),
              2)
        << texto.toStdString();
}

TEST_F(RenovacionTest, LoQueEscribeUnaRenovacionSePreparaUnaVezParaTodosLosContratos) {
    // Each renewal moves the contract's datasets onto its own transaction and
    // back: what they write (periods, lines, addresses, due dates) stays
    // prepared, so that a contract with twelve due dates prepares no more than
    // one with one. The first renewal prepares them.
    TDatosComunes &d = *comunes_;
    std::vector<long long> preparadas;
    // The order matters: DEMO-002 goes first to pay for the preparing, and then come the contracts
    // with twelve due dates and with one, whose counts are compared.
    for (const char *codigo : {"DEMO-002", "DEMO-001", "DEMO-003"}) {
        SCOPED_TRACE(codigo);
        const int id = contrato(codigo);
        const int viejo = ultimoPeriodo(id);
        ejecutar(QString("UPDATE CONTRATOSFICHA SET TOTALPORVENCIMIENTOSN = 0 WHERE IDCONTRATOSFICHA = %1").arg(viejo));
        // The counter keeps running, so the cost of a renewal is the difference around the call.
        // The helper queries before and after are left out of it.
        const long long antes = fb::preparedCount();
        renovar(id);
        preparadas.push_back(fb::preparedCount() - antes);
        EXPECT_EQ(d.ErroresRenovacion, QString());
        ASSERT_EQ(periodos(id), 2);
        const int nuevo = ultimoPeriodo(id);
        EXPECT_EQ(vencimientos(nuevo), vencimientos(viejo));
        EXPECT_EQ(centimosVencimientos(nuevo), std::llround(dePeriodo(nuevo, "TOTALALBARAN").toDouble() * 100));
        // The renewal works on a transaction of its own; the datasets have to be handed back to
        // the session's, or later edits would go to one that has ended.
        EXPECT_EQ(d.tContratosFicha.transaction(), &DatosSesion->IBTransaccion);
        EXPECT_EQ(d.tVencimientos.transaction(), &DatosSesion->IBTransaccion);
    }
    EXPECT_EQ(preparadas[1], preparadas[2]);  // twelve due dates (DEMO-001) and one (DEMO-003)
    // The first renewal prepares more than the ones after it, which shows that the statements were
    // kept; equal counts alone would also fit a renewal that prepares the same set each time.
    EXPECT_LT(preparadas[1], preparadas[0]);
}

TEST_F(RenovacionTest, LosCambiosPendientesDeOtroContratoNoSeDeshacenConUnFallo) {
    // A failed renewal undoes only its own work on the shared transaction.
    const int bueno = contrato("DEMO-003");
    // The good renewal comes first and the failing one second, so that an undo reaching too far
    // would take the first one's new period with it.
    renovar(bueno);
    ASSERT_EQ(comunes_->ErroresRenovacion, QString());
    const int malo = contrato("DEMO-002");
    renovar(malo, 0, 0, false, 987654);
    EXPECT_FALSE(comunes_->ErroresRenovacion.isEmpty());
    EXPECT_EQ(periodos(bueno), 2);
    EXPECT_EQ(periodos(malo), 1);
    // After the failure the datasets still commit their own posts.
    TDatosComunes &d = *comunes_;
    // The list is loaded and placed on the contract again because the renewal closed its datasets;
    // ReabrirContratos then opens them for the contract the list stands on.
    d.CargarContratosCabecera();
    ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", malo));
    d.ReabrirContratos();
    d.tContratosFicha.edit();
    d.tContratosFicha.fieldByName("OBSERVACIONES").setValue("Revisado tras el fallo");
    d.tContratosFicha.post();
    // Reads the note back from the database with a query of its own instead of from the dataset,
    // which would show it even if it had never been stored.
    EXPECT_EQ(valor(QString("SELECT CAST(OBSERVACIONES AS VARCHAR(100)) FROM CONTRATOSFICHA WHERE "
                            "IDCONTRATOSFICHA = %1")
                        .arg(ultimoPeriodo(malo)))
                  .toString(),
              "Revisado tras el fallo");
}

}  // namespace

namespace {

TEST_F(RenovacionTest, UnaConsultaAbiertaEnMedioNoGuardaMediaRenovacion) {
    // Every qv query commits the default transaction before it opens: one that
    // opens while due dates are made must not store the new period when a
    // later due date fails.
    TDatosComunes &d = *comunes_;
    struct Caso {
        const char *nombre;
        bool falla;
    };
    for (const Caso &c : {Caso{"falla despues", true}, Caso{"termina bien", false}}) {
        SCOPED_TRACE(c.nombre);
        // Each pass uses its own contract, so the second does not start from what the first left.
        // Both have more than one due date, as the failure comes at the second.
        const int id = contrato(c.falla ? "DEMO-001" : "DEMO-002");
        const int viejo = ultimoPeriodo(id);
        // Counts the whole table, not one contract, so a line stored under any period is noticed.
        const int lineasAntes = contar("SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN");
        const int enviosAntes = contar("SELECT COUNT(*) FROM CONTRATOSENVIOS");
        int grabados = 0;
        // Stays at -1 if the hook never runs, so the check against 1 below cannot pass by
        // accident.
        int periodosVistosDesdeFuera = -1;
        // Runs after each due date is stored, which puts the test in the middle of the renewal,
        // with the period, lines and addresses written but not yet committed.
        d.tVencimientos.afterPost = [&](db::DataSet &) {
            // At the first due date a query is opened and closed through qConsulta, which triggers
            // its commit; at the second the failure comes. If that commit reached the renewal's
            // work, the undo would come too late.
            if (++grabados == 1) {
                d.qConsulta.close();
                d.qConsulta.sql().setText("SELECT COUNT(*) FROM CONTRATOSFICHA");
                d.qConsulta.open();
                d.qConsulta.close();
                // The helper's query does not see uncommitted work of the renewal, so it counts
                // the old period alone.
                periodosVistosDesdeFuera = periodos(id);
            } else if (grabados == 2 && c.falla) {
                throw std::runtime_error("Vencimiento rechazado");
            }
        };
        d.ErroresRenovacion.clear();
        renovar(id);
        // The hook refers to local variables of this pass, so it must be removed before they go
        // out of scope.
        d.tVencimientos.afterPost = nullptr;
        // Shows that the renewal went past the first due date and, in the failing pass, that the
        // exception was really thrown.
        EXPECT_GE(grabados, 2);
        // Nobody else sees the renewal before it ends.
        EXPECT_EQ(periodosVistosDesdeFuera, 1);
        if (c.falla) {
            EXPECT_TRUE(d.ErroresRenovacion.startsWith("Error crear los vencimientos. Codigo: DEMO-001"))
                << d.ErroresRenovacion.toStdString();
            // The text of an exception raised in a hook reaches the incident too, not just errors
            // of the database engine.
            EXPECT_TRUE(d.ErroresRenovacion.contains("Vencimiento rechazado"));
            EXPECT_EQ(periodos(id), 1);
            EXPECT_EQ(ultimoPeriodo(id), viejo);
            EXPECT_EQ(contar("SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN"), lineasAntes);
            EXPECT_EQ(contar("SELECT COUNT(*) FROM CONTRATOSENVIOS"), enviosAntes);
        } else {
            EXPECT_EQ(d.ErroresRenovacion, QString());
            EXPECT_EQ(periodos(id), 2);
            // The hook counted one call per due date stored, so the two numbers must be the same.
            EXPECT_EQ(vencimientos(ultimoPeriodo(id)), grabados);
            EXPECT_GT(contar("SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN"), lineasAntes);
        }
        // The datasets are back on the default transaction with their own commits.
        EXPECT_EQ(d.tContratosFicha.transaction(), &DatosSesion->IBTransaccion);
        EXPECT_EQ(d.tVencimientos.transaction(), &DatosSesion->IBTransaccion);
        // With this on, the datasets commit their own posts again. If the renewal left it off,
        // later edits would wait for a commit that does not come from them.
        EXPECT_TRUE(d.tVencimientos.ControlTransacciones);
    }
}

}  // namespace

namespace {

// Another user renewing the same contract at the same moment: their renewal
// holds the contract's header row and has inserted the new period, not yet
// committed, when this renewal starts; it ends (commits or rolls back) while
// this one waits, or holds on.
struct CasoOtroUsuario {
    const char *nombre;
    // How the other renewal ends: it commits, it rolls back, or it keeps the row until this one
    // gives up.
    enum { Confirma, Deshace, NoSuelta } otro;
    bool renueva;         // this renewal stores its period
    const char *entrada;  // what its incident holds; empty: none
};

TEST_F(RenovacionTest, DosUsuariosRenuevanElMismoContratoUnaVez) {
    const CasoOtroUsuario casos[] = {
        {"el otro renueva", CasoOtroUsuario::Confirma, false, "(lo acaba de renovar otro usuario)"},
        {"el otro se echa atras", CasoOtroUsuario::Deshace, true, ""},
        {"el otro no lo suelta", CasoOtroUsuario::NoSuelta, false, "Error: Otro usuario tiene en uso el contrato"},
    };
    const char *codigos[] = {"DEMO-001", "DEMO-002", "DEMO-004"};
    TDatosComunes &d = *comunes_;
    for (size_t k = 0; k < std::size(casos); ++k) {
        const CasoOtroUsuario &c = casos[k];
        SCOPED_TRACE(c.nombre);
        const int id = contrato(codigos[k]);
        const int viejo = ultimoPeriodo(id);
        // The year both renewals aim for. The three contracts move on by one year, so the other
        // user's row takes the place that this renewal wants.
        const int anio = dePeriodo(viejo, "ANIO").toInt() + 1;
        const int antes = periodos(id);

        // A second transaction stands in for the other user: what it locks and inserts conflicts
        // with this renewal as another session's work would.
        fb::Transaction otro(&db());
        otro.start();
        {
            fb::Statement s(&db(), &otro);
            // WITH LOCK locks a row when it is fetched, so the fetch below is needed and not just
            // a check. The lock lasts until the transaction ends, not until the statement closes.
            s.prepare(QString("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = %1 "
                              "WITH LOCK")
                          .arg(id));
            s.open();
            ASSERT_TRUE(s.fetch());
            s.close();
            s.prepare(QString("INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, "
                              "FECHAFIN, IDSERIE) VALUES (%1, GEN_ID(GENIDCONTRATOSFICHA, 1), %2, '%2-01-01', "
                              "'%2-12-31', 1)")
                          .arg(id)
                          .arg(anio));
            s.execute();
        }
        int esperas = 0;
        // With 0 milliseconds the renewal gives up on the first refusal. The minute in the other
        // cases is far more than needed, because there the wait ends on the number of tries.
        d.EsperaContratoRenovacion.Milisegundos = c.otro == CasoOtroUsuario::NoSuelta ? 0 : 60000;
        d.EsperaContratoRenovacion.AlEsperar = [&] {
            // The other renewal ends while this one waits, some tries later.
            if (++esperas < 20 || !otro.isActive()) return;
            // Reached at the twentieth try, or later as long as the transaction is open; once it
            // has ended, the guard above returns first, so it is never ended twice. With NoSuelta
            // neither line applies and the lock stays.
            if (c.otro == CasoOtroUsuario::Confirma) otro.commit();
            if (c.otro == CasoOtroUsuario::Deshace) otro.rollback();
        };
        d.ErroresRenovacion.clear();
        d.CargarContratosCabecera();
        ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", id));
        // However many tries the wait takes, the log gets one entry of it.
        int registrados = 0;
        // Replaces the log with a counter. A wait of twenty tries would give twenty entries if
        // each refusal were logged.
        fb::setErrorLog([&](const fb::Error &) { ++registrados; });
        // Series, reference and increment are left as they were; the last argument is the year the
        // caller expects to create, which lets the renewal notice that another user has already
        // made it.
        const bool renovado = d.RenovarContrato(id, 0, {}, false, false, 0, 0, false, 0, {}, anio);
        fb::setErrorLog(nullptr);
        // The callback refers to esperas and otro, which end with this pass, so the waiting
        // settings go back to their defaults first.
        d.EsperaContratoRenovacion = {};
        // Still open only when the other user did not let go. Rolling back drops its uncommitted
        // period, which is why no period of that year is counted in that case.
        if (otro.isActive()) otro.rollback();

        EXPECT_EQ(renovado, c.renueva);
        EXPECT_EQ(registrados, 1);
        if (c.otro != CasoOtroUsuario::NoSuelta) {
            // Proves that the renewal really waited for the other one, instead of finding the row
            // free from the start.
            EXPECT_GE(esperas, 20);
        }
        // One period of the year in every case: the other's or this one's.
        EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1 AND ANIO = %2")
                             .arg(id)
                             .arg(anio)),
                  c.otro == CasoOtroUsuario::NoSuelta ? 0 : 1);
        EXPECT_EQ(periodos(id), antes + (c.otro == CasoOtroUsuario::NoSuelta ? 0 : 1));
        if (c.renueva) {
            EXPECT_EQ(d.ErroresRenovacion, QString());
            EXPECT_GT(vencimientos(ultimoPeriodo(id)), 0);
        } else {
            const QString &e = d.ErroresRenovacion;
            // One line break means one incident, however many tries there were.
            EXPECT_EQ(e.count("\r\n"), 1) << e.toStdString();
            EXPECT_TRUE(e.contains(QString::fromUtf8(c.entrada))) << e.toStdString();
            EXPECT_TRUE(e.contains(QString::fromUtf8(codigos[k]))) << e.toStdString();
            if (c.otro == CasoOtroUsuario::Confirma) {
                // The message names the year as well, so whoever reads the list knows which period
                // is already there.
                EXPECT_TRUE(e.contains(QString::fromUtf8("ya tiene el periodo del año %1").arg(anio)))
                    << e.toStdString();
            }
            // Nothing in English from the engine.
            EXPECT_FALSE(e.contains("conflict")) << e.toStdString();
        }
        EXPECT_FALSE(d.tContratosCabecera.active());
    }
}

}  // namespace

// A contract with a cancellation date ends there: renewed into the period
// that date falls in, it has no due date after it and the last one before it
// prorated, as the cancellation on a date leaves it, and the period says it
// ends cancelled; a date before the new period starts leaves the contract out
// with an incident, nothing made.
TEST_F(RenovacionTest, NingunVencimientoDespuesDeLaFechaDeCancelacion) {
    const int id = contrato("DEMO-001");
    const int viejo = ultimoPeriodo(id);
    // The total has to be divided among the due dates, so that the last one can be compared with a
    // full monthly share.
    ejecutar(QString("UPDATE CONTRATOSFICHA SET TOTALPORVENCIMIENTOSN = 0 WHERE IDCONTRATOSFICHA = %1").arg(viejo));
    const QDate inicio = dePeriodo(viejo, "FECHAFIN").toDateTime().date().addDays(1);
    // Falls in the middle of the fourth month. If the period starts on 01/01, the cancellation is
    // on 15/04 and the due dates that remain are those of 01/01, 01/02, 01/03 and 01/04.
    const QDate cancelacion = inicio.addMonths(3).addDays(14);
    const int viejos = vencimientos(viejo);
    // Flag and date are set directly on the header row before the list is loaded, so the renewal
    // finds the contract already cancelled.
    ejecutar(
        QString("UPDATE CONTRATOSCABECERA SET CANCELADO = 1, FECHACANCELACION = '%1' WHERE IDCONTRATOSCABECERA = %2")
            .arg(cancelacion.toString("yyyy-MM-dd"))
            .arg(id));
    renovar(id);
    EXPECT_EQ(comunes_->ErroresRenovacion, QString());
    ASSERT_EQ(periodos(id), 2);
    const int nuevo = ultimoPeriodo(id);
    const QString deNuevo = QString("FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1").arg(nuevo);
    EXPECT_EQ(
        contar(
            QString("SELECT COUNT(*) %1 AND FECHAVENCIMIENTO > '%2'").arg(deNuevo, cancelacion.toString("yyyy-MM-dd"))),
        0);
    // Four and not twelve: the due date of the fourth month stays because it falls before the
    // cancellation, and those from the fifth month on are not made.
    EXPECT_EQ(vencimientos(nuevo), 4);
    // The last one covers the days up to the cancellation only.
    const QVariantMap ultimo =
        fila("SELECT FIRST 1 IMPORTE, OBSERVACIONES " + deNuevo + " ORDER BY FECHAVENCIMIENTO DESC");
    const QVariantMap primero = fila("SELECT FIRST 1 IMPORTE " + deNuevo + " ORDER BY FECHAVENCIMIENTO");
    // The first due date is a full month's share and the last covers about half a month, so it
    // must be smaller, though not 0. The exact amount is left to the proration.
    EXPECT_LT(Centimos(ultimo["IMPORTE"].toDouble()), Centimos(primero["IMPORTE"].toDouble()));
    EXPECT_GT(Centimos(ultimo["IMPORTE"].toDouble()), 0);
    EXPECT_EQ(ultimo["OBSERVACIONES"].toString(),
              "Este vencimiento ha sido generado como resultado del prorrateo del contrato.");
    // The new period carries the mark and the date itself, so it shows that it ends early without
    // a look at the header.
    EXPECT_EQ(dePeriodo(nuevo, "CANCELACION_EN_PERIODO").toInt(), 1);
    EXPECT_EQ(dePeriodo(nuevo, "FECHA_CANCELACION").toDateTime().date(), cancelacion);
    EXPECT_EQ(vencimientos(viejo), viejos);

    // Cancelled before the next period would start: not renewed.
    const int otro = contrato("DEMO-004");
    const int otroViejo = ultimoPeriodo(otro);
    const QDate fin = dePeriodo(otroViejo, "FECHAFIN").toDateTime().date();
    // Ten days before the old period ends, so the date lies before the start of the next one and
    // no day of that would be covered.
    ejecutar(
        QString("UPDATE CONTRATOSCABECERA SET CANCELADO = 1, FECHACANCELACION = '%1' WHERE IDCONTRATOSCABECERA = %2")
            .arg(fin.addDays(-10).toString("yyyy-MM-dd"))
            .arg(otro));
    const int vencimientosAntes = vencimientos(otroViejo);
    comunes_->ErroresRenovacion.clear();
    renovar(otro);
    EXPECT_EQ(periodos(otro), 1);
    // The old period is not cut here either: leaving the contract out means that its existing due
    // dates stay as they were.
    EXPECT_EQ(vencimientos(otroViejo), vencimientosAntes);
    const QString &e = comunes_->ErroresRenovacion;
    // The incident gives the code, the name and the cancellation date in Spanish order, so that
    // the reader can tell why the contract was left out.
    EXPECT_TRUE(e.startsWith(QString::fromUtf8("Contrato DEMO-004 - Central receptora de alarmas: cancelado el %1, "
                                               "antes de empezar el periodo del año ")
                                 .arg(fin.addDays(-10).toString("dd/MM/yyyy"))))
        << e.toStdString();
    EXPECT_TRUE(e.endsWith(QString::fromUtf8("; no se renueva.\r\n"))) << e.toStdString();
    // The early way out must close the datasets just as a finished renewal does.
    EXPECT_FALSE(comunes_->tContratosCabecera.active());
}

namespace {

// The other user's cancellation, in TarvoModulo on the contract's window:
// "Ver Datos", "Cancelar" on today's date with a cause, the due dates prorated.
const QStringList kGuionCancelarHoy{QStringLiteral("espera FormMantenimientoContratos"),
                                    QStringLiteral("pulsa wwDBNavegador/Edit"),
                                    QStringLiteral("pulsa BotonVerDatos"),
                                    QStringLiteral("espera FormMostrarDatos"),
                                    QStringLiteral("pulsa FormMostrarDatos/BotonCancelar"),
                                    QStringLiteral("espera FormCancelarContratosFechas"),
                                    QStringLiteral("escribe FormCancelarContratosFechas/MemoCausa Baja del cliente"),
                                    QStringLiteral("pulsa FormCancelarContratosFechas/BotonCancelar"),
                                    QStringLiteral("espera FormCancelarContrato"),
                                    QStringLiteral("pulsa FormCancelarContrato/BotonAceptar"),
                                    QStringLiteral("valor FormMostrarDatos/BotonCancelar"),
                                    QStringLiteral("pulsa FormMostrarDatos/BotonCerrar"),
                                    QStringLiteral("salir")};

}  // namespace

// The renewal list is loaded; the other user, in a program of their own,
// cancels a contract of it today; then this renewal runs: the contract ends
// where the other cancelled it, and nothing falls due after that date (the new
// period is cut there, or not made when it would start later).
TEST_F(RenovacionTest, LaCancelacionQueOtroProgramaHaceTrasCargarLaListaSeRespeta) {
    const int id = contrato("DEMO-004");
    TDatosComunes &d = *comunes_;
    // Loaded before the other program runs, so the row in this list still shows the contract as
    // not cancelled. The renewal must take the cancellation from the database and not from here.
    d.CargarContratosCabecera();
    const int antes = periodos(id);
    const int viejo = ultimoPeriodo(id);
    // Runs the program itself on the same database with a home folder of its own, and drives its
    // windows with the script above.
    const tarvo::test::TOtroUsuario otro =
        tarvo::test::ComoOtroUsuario(QStringLiteral(TARVO_MODULO_BIN), home() + QStringLiteral("/otro"), fresh().path(),
                                     3, kGuionCancelarHoy, {}, id);
    // If the script did not run to its end, the rest would test a contract that nobody cancelled,
    // so the test stops and shows what the other program printed.
    ASSERT_EQ(otro.Estado, 0) << otro.Errores.toStdString() << "\n" << otro.Textos().toStdString();
    const QVariant cancelada =
        valor(QString("SELECT FECHACANCELACION FROM CONTRATOSCABECERA WHERE CANCELADO = 1 AND IDCONTRATOSCABECERA = %1")
                  .arg(id));
    ASSERT_FALSE(cancelada.isNull()) << otro.Textos().toStdString();
    const QDate fecha = cancelada.toDateTime().date();
    // The other's cancellation is whole: its period marked with its cause.
    EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1 AND "
                             "CANCELACION_EN_PERIODO = 1 AND CANCELADO_CAUSA = 'Baja del cliente'")
                         .arg(id)),
              1)
        << otro.Textos().toStdString();

    // Moves within the list as it was loaded. The renovar helper is not used here because it loads
    // the list again and would pick up the cancellation by itself.
    ASSERT_TRUE(d.RxContratosCabecera.locate("IDCONTRATOSCABECERA", id));
    d.ErroresRenovacion.clear();
    d.RenovarContrato(id, 2, "RENOV", true, true, 0, 0, false, 3, "Incremento anual");
    const QDate inicio = dePeriodo(viejo, "FECHAFIN").toDateTime().date().addDays(1);
    // Leaves out the old period, whose due dates are the other program's business, and looks for
    // late ones in whatever the renewal has made.
    EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V JOIN CONTRATOSFICHA F ON "
                             "F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA WHERE F.IDCONTRATOSCABECERA = %1 AND "
                             "F.IDCONTRATOSFICHA <> %2 AND V.FECHAVENCIMIENTO > '%3'")
                         .arg(id)
                         .arg(viejo)
                         .arg(fecha.toString("yyyy-MM-dd"))),
              0);
    // The contract was cancelled on the day of the run, so the result depends on where that day
    // lies. Before the new period starts, nothing is made and an incident is left; from its first
    // day on, the period is made and marked as ending in cancellation.
    if (fecha < inicio) {
        EXPECT_EQ(periodos(id), antes);
        EXPECT_TRUE(d.ErroresRenovacion.contains(QString::fromUtf8("antes de empezar el periodo del año")))
            << d.ErroresRenovacion.toStdString();
    } else {
        EXPECT_EQ(periodos(id), antes + 1) << d.ErroresRenovacion.toStdString();
        EXPECT_EQ(dePeriodo(ultimoPeriodo(id), "CANCELACION_EN_PERIODO").toInt(), 1);
    }
}
