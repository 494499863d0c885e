// The fact table's load procedure over the demo contracts, and the data
// module's datasets over the loaded facts.
#include "tests/analitica/analitica_prueba.h"
#include "tests/analitica/carga_por_filas.h"
#include "tests/analitica/hechos_conjunto.h"
#include "analitica/Principal.h"
#include "analitica/SeleccionAnalitica.h"
#include "analitica/SeleccionDatos_AnaliticaContratos_Conceptos.h"
#include "plataforma/pivote/store.h"
#include "plataforma/ui/application.h"

#include "qvlib/qvButton.h"
#include "tests/fixture/controles.h"
#include "tests/fixture/fallos.h"
#include "tests/fixture/respuesta.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

#include <QDate>
#include <cmath>
#include <QMap>
#include <algorithm>

#include <gtest/gtest.h>

using tarvo::test::Control;

namespace {

// Fills OLAP_CONTRATOS_CONCEPTOS from the demo contracts and checks the facts against figures
// worked out separately from the contract, line and due-date tables. A test usually shapes the
// source rows with SQL, runs the load through datos_ for a range of years, and reads the facts
// back with filas, contar or valor. Later tests look at reloading: what is rewritten, what a
// cancelled reload leaves, and what a reader or a second reload sees meanwhile. Changes to the
// source tables show in the facts only after another load, so the order of update, load and read
// matters throughout.
class CargaHechosTest : public AnaliticaPrueba {
protected:
    int anio() const { return QDate::currentDate().year(); }
    // The range is one of period years, not of due-date years: a due date moved to anio() + 2 is
    // still loaded here, because its period belongs to anio().
    void cargar() { datos_->PrepararDatosTablaEstadistica(anio() - 1, anio() + 1); }
    void cargar1980a2050() { datos_->PrepararDatosTablaEstadistica(1980, 2050); }

    // Adds the second column up under the first one as text. Trimming lets keys that differ only
    // in trailing blanks meet: rows of 'A ' with 10 and 'A' with 5 give 15 under 'A'.
    QMap<QString, double> suma(const QString &sql) {
        QMap<QString, double> m;
        for (const auto &f : filas(sql)) m[f[0].toString().trimmed()] += f[1].toDouble();
        return m;
    }
    // The key lists are compared first, and QMap keeps them sorted, so a key that is missing or
    // too many fails even when its amount is 0. The amounts then have to agree to half a cent.
    void compararTablas(const QMap<QString, double> &obtenido, const QMap<QString, double> &esperado) {
        EXPECT_EQ(obtenido.keys(), esperado.keys());
        for (auto it = esperado.cbegin(); it != esperado.cend(); ++it)
            EXPECT_NEAR(obtenido.value(it.key()), it.value(), 0.005) << it.key().toStdString();
    }
    // Line amounts of the periods that have due dates not returned.
    QString lineasConVencimientos(const QString &clave) const {
        // EXISTS keeps one row per line. Joining the due dates instead would repeat the line for
        // each of them, and a line of 100 in a period with three due dates would add up to 300.
        // The caller's key column goes in place of %1.
        return QStringLiteral(
                   "SELECT %1, L.IMPORTELINEA FROM CONTRATOSLINEASALBARAN L "
                   "JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = L.IDCONTRATOSFICHA "
                   "JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA "
                   "JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE JOIN ARTICULOS A ON A.IDARTICULOS = L.IDARTICULO "
                   "WHERE EXISTS (SELECT 1 FROM CONTRATOSVENCIMIENTOS V WHERE V.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA "
                   "AND V.DEVUELTO = 0)")
            .arg(clave);
    }
    // A demo period with at least Minimo due dates.
    int periodoConVencimientos(int Minimo, int Distinto = 0) {
        // The ORDER BY makes the choice repeatable, and passing the first result as Distinto gives
        // a second period that differs from it. Returned due dates count towards Minimo too.
        // QString::arg fills the lowest marker first, so Minimo goes to %1 although %2 stands
        // earlier in the text. Callers check that the result is above 0 before using it.
        return valor(QStringLiteral(
                         "SELECT FIRST 1 IDCONTRATOSFICHA FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA <> %2 "
                         "GROUP BY IDCONTRATOSFICHA HAVING COUNT(*) >= %1 ORDER BY IDCONTRATOSFICHA")
                         .arg(Minimo)
                         .arg(Distinto))
            .toInt();
    }
};

// Checks the same facts along several axes: by customer, concept and contract against the line
// amounts, then by month against the due dates, and last the totals that each row carries.
TEST_F(CargaHechosTest, SumasPorClienteYPorConceptoDeLosContratosDemo) {
    ASSERT_GE(contratos_, 8);
    cargar();
    const QString hechos = QStringLiteral("SELECT %1, HECHO_IMPCONCEPTO FROM OLAP_CONTRATOS_CONCEPTOS");
    // Each due date is shared among its period's lines by amount: a line's facts add up to its amount.
    const auto porCliente = suma(hechos.arg(QStringLiteral("CLIENTE_CODIGO")));
    // With a single customer the comparison below could not show an amount credited to the wrong
    // one.
    ASSERT_GE(porCliente.size(), 2);
    compararTablas(porCliente, suma(lineasConVencimientos(QStringLiteral("CL.CODIGO"))));
    compararTablas(suma(hechos.arg(QStringLiteral("CONCEPTO_CODIGO"))),
                   suma(lineasConVencimientos(QStringLiteral("A.CODIGO"))));
    compararTablas(suma(hechos.arg(QStringLiteral("CONTRATO_CODIGO"))),
                   suma(lineasConVencimientos(QStringLiteral("C.CODIGO"))));

    // Month by month: each due date gives each line its amount times due / period total.
    QMap<QString, double> porMes;
    // The month is padded to two digits to form the column names HECHO_MES01 to HECHO_MES12.
    // COALESCE turns the null sum of an empty table into 0.
    for (int m = 1; m <= 12; ++m)
        porMes[QString::number(m)] =
            valor(QStringLiteral("SELECT COALESCE(SUM(HECHO_MES%1), 0) FROM OLAP_CONTRATOS_CONCEPTOS")
                      .arg(m, 2, 10, QLatin1Char('0')))
                .toDouble();
    QMap<QString, double> esperadoMes;
    // The twelve months start at 0 because compararTablas compares the key lists: a month without
    // due dates would otherwise be missing on this side only.
    for (int m = 1; m <= 12; ++m) esperadoMes[QString::number(m)] = 0;
    // A line of 200 in a period totalling 1200, with a due date of 300, gives that month 200 * 300
    // / 1200 = 50. Due dates of different years fall together by month, as they do in the summed
    // columns. The period total is the divisor, so it must not be 0 in these contracts.
    for (const auto &f : filas(QStringLiteral(
             "SELECT EXTRACT(MONTH FROM V.FECHAVENCIMIENTO), L.IMPORTELINEA, V.IMPORTE, F.TOTALALBARAN "
             "FROM CONTRATOSLINEASALBARAN L JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = L.IDCONTRATOSFICHA "
             "JOIN CONTRATOSVENCIMIENTOS V ON V.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA AND V.DEVUELTO = 0")))
        esperadoMes[QString::number(f[0].toInt())] += f[1].toDouble() * f[2].toDouble() / f[3].toDouble();
    compararTablas(porMes, esperadoMes);

    // Semesters, quarters and the concept total follow the months in every row.
    EXPECT_EQ(
        contar(QStringLiteral(
            "SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS WHERE "
            "ABS(HECHO_SEMESTRE1 - (HECHO_MES01+HECHO_MES02+HECHO_MES03+HECHO_MES04+HECHO_MES05+HECHO_MES06)) > 0.001 "
            "OR ABS(HECHO_TRIMESTRE4 - (HECHO_MES10+HECHO_MES11+HECHO_MES12)) > 0.001 "
            "OR ABS(HECHO_IMPCONCEPTO - HECHO_SEMESTRE1 - HECHO_SEMESTRE2) > 0.001 "
            "OR ABS(HECHO_SEMESTRE2 - HECHO_TRIMESTRE3 - HECHO_TRIMESTRE4) > 0.001")),
        0);
    // Descriptive columns come from the contract, its customer and the community function.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS O WHERE O.CONTRATO_CANCELADO_TEXTO "
                                    "<> 'NO CANCELADO' OR O.CONTRATO_FORMA = '' OR O.CONTABLE_CUENTA IS NULL")),
              0);
    // A null account would make this comparison unknown and go uncounted; the count before it has
    // already ruled null accounts out.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS WHERE CONTABLE_CUENTAMAYOR3 <> "
                                    "SUBSTRING(CONTABLE_CUENTA FROM 1 FOR 3)")),
              0);
}

// Works on two separate periods: one whose due dates are returned and which must vanish from the
// facts, and one with due dates in different years, whose lines must split into a row for each
// year.
TEST_F(CargaHechosTest, CasosDeVencimientos) {
    const int devueltos = periodoConVencimientos(1);
    // Leaving the first period out keeps the two cases apart; otherwise the same period could be
    // chosen twice and have its due dates returned.
    const int dosAnios = periodoConVencimientos(2, devueltos);
    ASSERT_GT(devueltos, 0);
    ASSERT_GT(dosAnios, 0);
    // All due dates of one period returned: its lines give no facts.
    ejecutar(
        QStringLiteral("UPDATE CONTRATOSVENCIMIENTOS SET DEVUELTO = 1 WHERE IDCONTRATOSFICHA = %1").arg(devueltos));
    // The last due date of another moves two years on, a year of its own; its period also bills by due dates.
    const int ultimo = valor(QStringLiteral("SELECT MAX(IDCONTRATOSVENCIMIENTOS) FROM CONTRATOSVENCIMIENTOS WHERE "
                                            "IDCONTRATOSFICHA = %1")
                                 .arg(dosAnios))
                           .toInt();
    // February of a year with no other due date of this period: the whole amount of that year then
    // has to stand in HECHO_MES02, which is checked row by row below.
    ejecutar(
        QStringLiteral("UPDATE CONTRATOSVENCIMIENTOS SET FECHAVENCIMIENTO = '%1' WHERE IDCONTRATOSVENCIMIENTOS = %2")
            .arg(QDate(anio() + 2, 2, 10).toString(QStringLiteral("yyyy-MM-dd")))
            .arg(ultimo));
    ejecutar(QStringLiteral("UPDATE CONTRATOSFICHA SET TOTALPORVENCIMIENTOSN = 1 WHERE IDCONTRATOSFICHA = %1")
                 .arg(dosAnios));
    cargar();

    // The facts are reached through the contract's code, not through the period's id. The counts
    // that follow therefore hold while the contract has just this one period in the loaded range
    // and shares its code with no other.
    const QString delPeriodo = QStringLiteral(
        " FROM OLAP_CONTRATOS_CONCEPTOS O WHERE O.CONTRATO_CODIGO = (SELECT C.CODIGO FROM CONTRATOSCABECERA C JOIN "
        "CONTRATOSFICHA F ON F.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA WHERE F.IDCONTRATOSFICHA = %1)");
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*)") + delPeriodo.arg(devueltos)), 0);

    const auto lineas =
        filas(QStringLiteral("SELECT A.CODIGO, L.IMPORTELINEA, L.CANTIDAD FROM CONTRATOSLINEASALBARAN L "
                             "JOIN ARTICULOS A ON A.IDARTICULOS = L.IDARTICULO WHERE L.IDCONTRATOSFICHA = %1")
                  .arg(dosAnios));
    ASSERT_FALSE(lineas.isEmpty());
    const double total =
        valor(QStringLiteral("SELECT TOTALALBARAN FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(dosAnios))
            .toDouble();
    const double movido =
        valor(
            QStringLiteral("SELECT IMPORTE FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = %1").arg(ultimo))
            .toDouble();
    // Positions used below: 0 concept, 1 due-date year, 2 amount, 3 quantity share, 4 February, 5
    // period year.
    const auto hechos = filas(QStringLiteral("SELECT O.CONCEPTO_CODIGO, O.TIEMPO_VTO_ANIO, O.HECHO_IMPCONCEPTO, "
                                             "O.HECHO_NUMLICENCIAS, O.HECHO_MES02, O.TIEMPO_PERIODO_ANIO") +
                              delPeriodo.arg(dosAnios));
    // One row per line and due-date year, each with its share of the quantity.
    const int anios = contar(QStringLiteral("SELECT COUNT(DISTINCT EXTRACT(YEAR FROM FECHAVENCIMIENTO)) FROM "
                                            "CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1")
                                 .arg(dosAnios));
    // With a single year the quantity would not be split, and the division checked below would
    // prove nothing.
    ASSERT_GE(anios, 2);
    // Three lines with due dates in two years have to give six rows.
    ASSERT_EQ(hechos.size(), anios * lineas.size());
    // By concept code (a code may stand on several lines of the period).
    QMap<QString, double> importes, cantidades;
    QMap<QString, int> numLineas;
    for (const auto &l : lineas) {
        importes[l[0].toString()] += l[1].toDouble();
        cantidades[l[0].toString()] += l[2].toDouble();
        ++numLineas[l[0].toString()];
    }
    // Goes by concept code, since a fact row carries no line id. Lines with the same code are
    // therefore checked as a group, by their summed amounts and quantities and by their number of
    // rows.
    for (auto it = importes.cbegin(); it != importes.cend(); ++it) {
        const QString codigo = it.key();
        double enSiguiente = 0, sumaCodigo = 0, licencias = 0;
        int filasCodigo = 0;
        for (const auto &h : hechos) {
            if (h[0].toString() != codigo) continue;
            ++filasCodigo;
            sumaCodigo += h[2].toDouble();
            licencias += h[3].toDouble();
            EXPECT_EQ(h[5].toInt(), anio());
            // When a code stands on several lines, the row does not tell which one it came from,
            // so matching one of them is enough. A quantity of 10 over two years has to appear as
            // 5 in the row, since 5 * 2 gives the 10 back.
            bool cuadra = false;  // the quantity of one of the code's lines, over the years
            for (const auto &l : lineas)
                if (l[0].toString() == codigo && std::abs(l[2].toDouble() - h[3].toDouble() * anios) < 1e-6)
                    cuadra = true;
            EXPECT_TRUE(cuadra);
            // Just the moved due date falls in this year, so these rows add up to the line's share
            // of that one due date.
            if (h[1].toInt() == anio() + 2) {
                enSiguiente += h[2].toDouble();
                EXPECT_NEAR(h[4].toDouble(), h[2].toDouble(), 1e-6);  // all of it in February
            }
        }
        SCOPED_TRACE(codigo.toStdString());
        EXPECT_EQ(filasCodigo, anios * numLineas[codigo]);
        // Adding the yearly shares up again gives the full quantity: the split over the years
        // loses nothing and repeats nothing.
        EXPECT_NEAR(licencias, cantidades[codigo], 1e-6);
        // Billing by due dates (n = 1) still shares each due date by the line's share of the total.
        EXPECT_NEAR(enSiguiente, it.value() * movido / total, 0.005);
        // Moving a due date changes the year in which its share is shown, not the sum over the
        // years, which remains the lines' amount.
        EXPECT_NEAR(sumaCodigo, it.value(), 0.005);
    }
    // The call to arg binds before the plus sign, so the year fills the marker of the appended
    // condition alone; the period's id has already been put into the first part.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*)") + delPeriodo.arg(dosAnios) +
                     QStringLiteral(" AND O.TIEMPO_VTO_ANIO = %1").arg(anio() + 2)),
              lineas.size());
}

// HECHO_CONTADOR is 1 on one line of a period and 0 on the rest, so that adding it up counts
// periods and not lines.
TEST_F(CargaHechosTest, ContadorEnLaPrimeraLineaDeCadaPeriodo) {
    cargar();
    // The marked line has a row for each due-date year, so several rows of a period may carry the
    // 1. What has to be single is the concept they name, hence the distinct count in the third
    // column.
    const auto grupos = filas(QStringLiteral(
        "SELECT CONTRATO_CODIGO, TIEMPO_PERIODO_ANIO, COUNT(DISTINCT CONCEPTO_CODIGO || '|' || HECHO_CONTADOR), "
        "SUM(HECHO_CONTADOR), COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS WHERE HECHO_CONTADOR = 1 "
        "GROUP BY CONTRATO_CODIGO, TIEMPO_PERIODO_ANIO"));
    const int periodos =
        contar(QStringLiteral("SELECT COUNT(DISTINCT CONTRATO_CODIGO || '|' || TIEMPO_PERIODO_ANIO) "
                              "FROM OLAP_CONTRATOS_CONCEPTOS"));
    ASSERT_GT(periodos, 0);
    // The groups were made from marked rows only, so a period without a marked line would be
    // missing here and the sizes would differ.
    EXPECT_EQ(grupos.size(), periodos);
    for (const auto &g : grupos) EXPECT_EQ(g[2].toInt(), 1) << g[0].toString().toStdString();
    // Lines after the first carry 0.
    EXPECT_GT(contar(QStringLiteral("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS WHERE HECHO_CONTADOR = 0")), 0);
}

// Gives some periods line numbers that contradict the storage order, so that a load taking the
// first stored line instead of the lowest number marks the wrong concept.
TEST_F(CargaHechosTest, ElContadorVaEnLaLineaDeMenorNumeroDeCadaPeriodo) {
    // Periods with several lines and due dates to load.
    const QString multilinea = QStringLiteral(
        "SELECT F.IDCONTRATOSFICHA FROM CONTRATOSFICHA F WHERE (SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN L "
        "WHERE L.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA) > 1 AND EXISTS (SELECT 1 FROM CONTRATOSVENCIMIENTOS V "
        "WHERE V.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA AND V.DEVUELTO = 0)");
    const auto periodos = filas(multilinea);
    // At least two periods, so that one is renumbered and another keeps its numbers. Subtracting
    // the id from 1000 turns the order round: lines with ids 12 and 13 get 988 and 987, and the
    // later one becomes the first.
    ASSERT_GE(periodos.size(), 2);
    // On half of them the numbers run against the order the lines were stored in.
    for (int i = 0; i < periodos.size(); i += 2)
        ejecutar(QStringLiteral("UPDATE CONTRATOSLINEASALBARAN SET NUMEROLINEA = 1000 - IDCONTRATOSLINEASALBARAN "
                                "WHERE IDCONTRATOSFICHA = %1")
                     .arg(periodos[i][0].toInt()));
    cargar();
    for (const auto &p : periodos) {
        const int ficha = p[0].toInt();
        // The expected line is the one with the lowest number, with the id deciding between equal
        // numbers. The contract's type is fetched as well because the code alone need not identify
        // a contract.
        const auto primera =
            filas(QStringLiteral("SELECT FIRST 1 A.CODIGO, C.CODIGO, F.ANIO, T.CODIGO FROM CONTRATOSLINEASALBARAN L "
                                 "JOIN ARTICULOS A ON A.IDARTICULOS = L.IDARTICULO JOIN CONTRATOSFICHA F ON "
                                 "F.IDCONTRATOSFICHA = L.IDCONTRATOSFICHA "
                                 "JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA "
                                 "JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS "
                                 "WHERE L.IDCONTRATOSFICHA = %1 ORDER BY L.NUMEROLINEA, L.IDCONTRATOSLINEASALBARAN")
                      .arg(ficha));
        ASSERT_EQ(primera.size(), 1);
        SCOPED_TRACE(primera[0][1].toString().toStdString());
        const auto contados = filas(
            QStringLiteral("SELECT DISTINCT CONCEPTO_CODIGO FROM OLAP_CONTRATOS_CONCEPTOS WHERE HECHO_CONTADOR = 1 AND "
                           "CONTRATO_CODIGO = '%1' AND CONTRATO_TIPO_COD = '%2' AND TIEMPO_PERIODO_ANIO = %3")
                .arg(primera[0][1].toString().trimmed(), primera[0][3].toString().trimmed())
                .arg(primera[0][2].toInt()));
        // DISTINCT folds the rows of the several due-date years into one, so a second row here
        // would mean that two concepts of the period were marked.
        ASSERT_EQ(contados.size(), 1);
        EXPECT_EQ(contados[0][0].toString().trimmed(), primera[0][0].toString().trimmed());
    }
}

// A load that told periods apart by contract code and year would mark a single line for both
// contracts here, and the counter would fall short.
TEST_F(CargaHechosTest, ElContadorCuentaPeriodosAunqueDosContratosCompartanCodigo) {
    // Two contracts of different types with periods of the same year, the second given the first one's code.
    const auto par = filas(QStringLiteral(
        "SELECT FIRST 1 C1.IDCONTRATOSCABECERA, C2.IDCONTRATOSCABECERA, C1.CODIGO, F1.ANIO FROM CONTRATOSCABECERA C1 "
        "JOIN CONTRATOSFICHA F1 ON F1.IDCONTRATOSCABECERA = C1.IDCONTRATOSCABECERA "
        "JOIN CONTRATOSFICHA F2 ON F2.ANIO = F1.ANIO JOIN CONTRATOSCABECERA C2 ON C2.IDCONTRATOSCABECERA = "
        "F2.IDCONTRATOSCABECERA "
        "WHERE C2.IDCONTRATOSCABECERA > C1.IDCONTRATOSCABECERA AND C2.IDCONTRATOSTIPOS <> C1.IDCONTRATOSTIPOS "
        "AND EXISTS (SELECT 1 FROM CONTRATOSVENCIMIENTOS V WHERE V.IDCONTRATOSFICHA = F1.IDCONTRATOSFICHA AND "
        "V.DEVUELTO = 0) "
        "AND EXISTS (SELECT 1 FROM CONTRATOSVENCIMIENTOS V WHERE V.IDCONTRATOSFICHA = F2.IDCONTRATOSFICHA AND "
        "V.DEVUELTO = 0) "
        "AND (SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN L WHERE L.IDCONTRATOSFICHA = F1.IDCONTRATOSFICHA) > 0 "
        "AND (SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN L WHERE L.IDCONTRATOSFICHA = F2.IDCONTRATOSFICHA) > 0"));
    // Without such a pair in the demo data the rest would have nothing to check, so the test stops
    // here.
    ASSERT_EQ(par.size(), 1);
    // The two contracts have different types, so type and code together still tell them apart
    // after this; code and year no longer do.
    ejecutar(QStringLiteral("UPDATE CONTRATOSCABECERA SET CODIGO = '%1' WHERE IDCONTRATOSCABECERA = %2")
                 .arg(par[0][2].toString().trimmed())
                 .arg(par[0][1].toInt()));
    cargar();
    const QString codigo = par[0][2].toString().trimmed();
    const int periodos = contar(
        QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = "
                       "F.IDCONTRATOSCABECERA "
                       "WHERE C.CODIGO = '%1' AND F.ANIO = %2 AND EXISTS (SELECT 1 FROM CONTRATOSVENCIMIENTOS V WHERE "
                       "V.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA AND V.DEVUELTO = 0) AND EXISTS (SELECT 1 FROM "
                       "CONTRATOSLINEASALBARAN L "
                       "WHERE L.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA)")
            .arg(codigo)
            .arg(par[0][3].toInt()));
    // Shows that the change took hold: at least two periods with lines and live due dates now
    // answer to the same code and year.
    ASSERT_GE(periodos, 2);
    // Each period's first line counts once in every due-date year it gives, whatever the code.
    const int anios = contar(
        QStringLiteral(
            "SELECT COUNT(*) FROM (SELECT DISTINCT F.IDCONTRATOSFICHA, EXTRACT(YEAR FROM V.FECHAVENCIMIENTO) AS "
            "ANIOVTO FROM CONTRATOSFICHA F "
            "JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA JOIN CONTRATOSVENCIMIENTOS V ON "
            "V.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA AND V.DEVUELTO = 0 WHERE C.CODIGO = '%1' AND F.ANIO = %2 AND "
            "EXISTS "
            "(SELECT 1 FROM CONTRATOSLINEASALBARAN L WHERE L.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA))")
            .arg(codigo)
            .arg(par[0][3].toInt()));
    // The sum has to equal the number of distinct pairs of period and due-date year. If one period
    // has due dates in one year and the other in two, that is 1 + 2 = 3.
    EXPECT_EQ(
        contar(QStringLiteral("SELECT SUM(HECHO_CONTADOR) FROM OLAP_CONTRATOS_CONCEPTOS WHERE CONTRATO_CODIGO = '%1' "
                              "AND TIEMPO_PERIODO_ANIO = %2")
                   .arg(codigo)
                   .arg(par[0][3].toInt())),
        anios);
}

// Every fact row as text, sorted: amounts to six decimals.
QStringList FilasDeHechos(const QList<QVariantList> &Filas) {
    QStringList r;
    for (const auto &f : Filas) {
        QStringList c;
        // A null gets a marker of its own, so it stays different from an empty text. Adding 0.0
        // turns a negative zero into a plain one: -0.0000001 rounds to minus zero, which would
        // print as -0.000000 and differ from 0.000000.
        for (const QVariant &v : f) {
            if (v.isNull())
                c << QStringLiteral("<nulo>");
            else if (v.typeId() == QMetaType::Double)
                c << QString::number(std::round(v.toDouble() * 1e6) / 1e6 + 0.0, 'f', 6);
            else
                c << v.toString().trimmed();
        }
        r << c.join(QLatin1Char('|'));
    }
    // Sorting makes the result independent of the order in which the rows were read. Equal rows
    // are kept, so a fact stored twice still shows as a difference.
    std::sort(r.begin(), r.end());
    return r;
}

// Three ways of building the facts have to agree row for row over the same altered contracts. The
// alterations come first and are not touched again, so a difference can only come from the way of
// loading.
TEST_F(CargaHechosTest, LaCargaDejaLasMismasFilasQueLaCargaPorFilasYQueElInsertDeConjunto) {
    // The cases of the arithmetic and of the lookups on the demo contracts.
    const int sinTotal = periodoConVencimientos(2);
    const int dosAnios = periodoConVencimientos(2, sinTotal);
    ASSERT_GT(sinTotal, 0);
    ASSERT_GT(dosAnios, 0);
    // The total is the divisor when a due date is shared among the lines; at 0, with lines and due
    // dates still there, the three ways must agree on what to do.
    ejecutar(QStringLiteral("UPDATE CONTRATOSFICHA SET TOTALALBARAN = 0 WHERE IDCONTRATOSFICHA = %1").arg(sinTotal));
    ejecutar(QStringLiteral("UPDATE CONTRATOSFICHA SET TOTALPORVENCIMIENTOSN = 1, DETALLARALBARANSN = 0 WHERE "
                            "IDCONTRATOSFICHA = %1")
                 .arg(dosAnios));
    ejecutar(
        QStringLiteral("UPDATE CONTRATOSVENCIMIENTOS SET FECHAVENCIMIENTO = '%1' WHERE IDCONTRATOSVENCIMIENTOS = "
                       "(SELECT MAX(IDCONTRATOSVENCIMIENTOS) FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %2)")
            .arg(QDate(anio() + 2, 3, 1).toString(QStringLiteral("yyyy-MM-dd")))
            .arg(dosAnios));
    // One returned due date in a third period, outside the two already altered, so that the cases
    // do not mix.
    ejecutar(
        QStringLiteral("UPDATE CONTRATOSVENCIMIENTOS SET DEVUELTO = 1 WHERE IDCONTRATOSVENCIMIENTOS = "
                       "(SELECT MIN(IDCONTRATOSVENCIMIENTOS) FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA <> %1 "
                       "AND IDCONTRATOSFICHA <> %2)")
            .arg(sinTotal)
            .arg(dosAnios));
    ejecutar(QStringLiteral(
        "UPDATE CONTRATOSFICHA SET DETALLARALBARANSN = 2 WHERE IDCONTRATOSFICHA = (SELECT MAX(IDCONTRATOSFICHA) "
        "FROM CONTRATOSFICHA)"));
    // Falls on the same period as the statement before. Its line numbers now run against the
    // storage order, which makes the choice of the counted line matter in the comparison.
    ejecutar(QStringLiteral(
        "UPDATE CONTRATOSLINEASALBARAN SET DETALLARENFACTURASN = 0, NUMEROLINEA = 1000 - "
        "IDCONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = (SELECT MAX(IDCONTRATOSFICHA) FROM CONTRATOSFICHA)"));
    ejecutar(
        QStringLiteral("UPDATE CLIENTES SET CTA_ESPECIFICA_VTAS_CUENTA = '7059999999' WHERE IDCLIENTES = (SELECT "
                       "MIN(IDCLIENTES) FROM CLIENTES)"));
    // A null province goes through the community lookup and the descriptive columns; the null
    // marker in FilasDeHechos makes a null and an empty text count as different there.
    ejecutar(QStringLiteral(
        "UPDATE CLIENTES SET PROVINCIA = NULL WHERE IDCLIENTES = (SELECT MAX(IDCLIENTES) FROM CLIENTES)"));

    const QString todas = QStringLiteral("SELECT * FROM OLAP_CONTRATOS_CONCEPTOS");
    ejecutar(QLatin1String(prueba_analitica::kCargaPorFilas));
    ejecutar(QStringLiteral("EXECUTE PROCEDURE PR_CARGOLAP_POR_FILAS(1980, 2050)"));
    const QStringList porFilas = FilasDeHechos(filas(todas));
    // Guards against agreement between tables that are empty or nearly so.
    ASSERT_GT(porFilas.size(), 10);

    // Runs over the rows the procedure has just left, so this is a reload of a filled table and
    // has to end with the same rows.
    datos_->PrepararDatosTablaEstadistica(1980, 2050);
    const QStringList carga = FilasDeHechos(filas(todas));
    EXPECT_EQ(carga, porFilas);

    // The set insert, unlike the load above, starts from an empty table, so that what is compared
    // is its own work alone.
    ejecutar(QStringLiteral("DELETE FROM OLAP_CONTRATOS_CONCEPTOS"));
    ejecutar(prueba_analitica::SqlHechosConjunto(1980, 2050));
    EXPECT_EQ(FilasDeHechos(filas(todas)), porFilas);
}

// Closes the selection in three ways while a slowed reload is running, and checks each time that
// the job stops, that no facts are delivered and that the table is as it was.
TEST_F(CargaHechosTest, CerrarElDialogoOElProgramaDuranteLaRecargaLaCancelaYDejaLosHechosAnteriores) {
    // A community that takes long to find once the sequence says so: the reload is
    // still running when the dialog or the program closes.
    ejecutar(QStringLiteral("CREATE SEQUENCE PRUEBA_LENTA"));
    // The session's attachment holds the procedure it created, and with it the function: it lets go on reconnecting.
    ASSERT_TRUE(sesion_->AbrirBaseDeDatos(fresh().path(), QLatin1String(tarvo::test::kUser), false,
                                          QLatin1String(tarvo::test::kPassword)));
    // GEN_ID with a step of 0 reads the sequence without moving it, so the function sees the same
    // value until the ALTER SEQUENCE below. The text it returns does not depend on the loop, so a
    // slow load and a quick one would write the same community.
    ejecutar(
        QStringLiteral("CREATE OR ALTER FUNCTION F_BUSCARCOMUNIDAD (PARPROVINCIA VARCHAR(128)) RETURNS VARCHAR(128) AS "
                       "DECLARE I INTEGER = 0; BEGIN IF (GEN_ID(PRUEBA_LENTA, 0) > 0) THEN WHILE (I < 300000000) DO "
                       "I = I + 1; RETURN 'C. ' || COALESCE(PARPROVINCIA, ''); END"));
    // The reference facts are loaded with the replaced function already in place, since its
    // community texts go into the rows, and before the sequence is changed.
    datos_->PrepararDatosTablaEstadistica(1980, 2050);
    const QString todas = QStringLiteral("SELECT * FROM OLAP_CONTRATOS_CONCEPTOS");
    const QStringList antes = FilasDeHechos(filas(todas));
    ASSERT_FALSE(antes.isEmpty());
    ejecutar(QStringLiteral("ALTER SEQUENCE PRUEBA_LENTA RESTART WITH 1"));

    TFormPrincipalTarvoEstadisticas principal;
    principal.show();
    struct Caso {
        const char *nombre;
        std::function<void(QDialog &)> cerrar;
        bool pregunta = false;  // the user is asked first
    };
    // The window system's close of the blocked window (Qt drops it): the
    // program says it is reloading, and the user chooses to leave.
    const auto cierreDelSistema = [&principal](QDialog &) {
        // The answer is set before the event is sent: sendEvent returns only once the event has
        // been handled, and the question comes up during that handling.
        ui::DialogService::instance().setScript({ui::Answer::OK});
        QEvent cierre(ui::Application::blockedCloseEvent());
        QCoreApplication::sendEvent(&principal, &cierre);
    };
    const Caso casos[] = {{"el cierre del diálogo", [](QDialog &d) { d.reject(); }},
                          {"el cierre de la ventana principal", [&principal](QDialog &) { principal.close(); }},
                          {"el cierre pedido al sistema de ventanas", cierreDelSistema, true}};
    for (const Caso &caso : casos) {
        SCOPED_TRACE(caso.nombre);
        // Each case counts its own dialogs; without clearing, the question of one case would still
        // be there for the next.
        ui::DialogService::instance().clearRecord();
        analitica::TFormSeleccionDatos_AnaliticaContratos_Conceptos d(1);
        Control<QCheckBox>(d, "CheckBoxActualizarDatosTablaIntermedia")->setChecked(true);
        bool cargados = false;
        // Delivery of the facts is recorded through this callback. A cancelled reload must not
        // reach it, even if its work was already far on.
        d.AlCargarHechos = [&cargados](std::shared_ptr<pivot::ColumnStore>) { cargados = true; };
        d.show();
        QCoreApplication::processEvents();
        // The GUI thread's longest wait between two ticks of a 10 ms timer.
        QElapsedTimer latido, reloj;
        // In milliseconds: the timer's nanoseconds are divided by a million, and the longest wait
        // seen so far is kept. A gap far above the 10 ms of the tick means the GUI thread was held
        // up.
        double hueco = 0;
        QTimer tic;
        QObject::connect(&tic, &QTimer::timeout, [&] {
            hueco = std::max(hueco, double(latido.nsecsElapsed()) / 1e6);
            latido.restart();
        });
        bool enCurso = false, panel = false;
        // This has to be set before AplicarSeleccion, which returns only when the job has ended;
        // it fires from the events handled during that call. The state is noted before closing,
        // because afterwards the panel is hidden again. With the dialog as context, the shot is
        // dropped if the dialog is gone.
        QTimer::singleShot(600, &d, [&] {
            enCurso = d.Espera.Trabajo.EnCurso();
            panel = d.Espera.Panel->isVisible() && !Control<TqvButton>(d, "BotonConfirmar")->isEnabled();
            caso.cerrar(d);
        });
        // Started before the ticks begin, so that the first tick already measures from a valid
        // point.
        latido.start();
        reloj.start();
        tic.start(10);
        // Control stays here until the reload ends or is cancelled, while the two timers keep
        // firing; the checks below therefore see the final state.
        d.AplicarSeleccion();
        tic.stop();
        EXPECT_TRUE(enCurso);
        EXPECT_TRUE(panel);
        // Cancelled, it ends long before the slow load would (a load left running
        // would also have delivered its facts, checked below).
        EXPECT_LT(reloj.elapsed(), 60000);
        EXPECT_TRUE(tarvo::test::RespondioDurante(qint64(hueco), reloj.elapsed()));
        // No delivery, a hidden dialog, a job marked as cancelled and no waiting panel: together
        // they tell a cancelled reload from one that merely finished.
        EXPECT_FALSE(cargados);
        EXPECT_FALSE(d.isVisible());
        EXPECT_TRUE(d.Espera.Trabajo.Cancelado());
        EXPECT_FALSE(d.Espera.Panel->isVisible());
        const QList<ui::ShownDialog> dichos = ui::DialogService::instance().record();
        // Only the close asked of the window system puts a question; closing the dialog or the
        // main window from the program stays silent.
        if (caso.pregunta) {
            ASSERT_EQ(dichos.size(), 1);
            EXPECT_TRUE(dichos.front().text.contains(QStringLiteral("Se están recargando los datos")))
                << dichos.front().text.toStdString();
        } else {
            EXPECT_TRUE(dichos.isEmpty());
        }
        // Nothing of the cancelled reload stays: the previous facts, row for row.
        EXPECT_EQ(FilasDeHechos(filas(todas)), antes);
    }
}

// Plants facts of two old years that no contract backs, so a reload can only remove them, and
// reloads just one of those years.
TEST_F(CargaHechosTest, RecargaBorraSoloLosAniosPedidos) {
    cargar();
    const int actuales = contar(QStringLiteral("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS"));
    ASSERT_GT(actuales, 0);
    for (int a : {2018, 2019})
        ejecutar(QStringLiteral("INSERT INTO OLAP_CONTRATOS_CONCEPTOS (TIEMPO_PERIODO_ANIO, CONTRATO_IDEMPRESA, "
                                "CONTRATO_CODIGO) VALUES (%1, 99, 'VIEJO')")
                     .arg(a));
    datos_->PrepararDatosTablaEstadistica(2019, 2019);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS WHERE TIEMPO_PERIODO_ANIO = 2019")),
              0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS WHERE TIEMPO_PERIODO_ANIO = 2018")),
              1);
    // Two rows were planted and the one of 2019 went, so one more than at the start remains. The
    // row of 2018 lies outside each range loaded here and has to last to the end.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS")), actuales + 1);
    // Reloading the current years again rebuilds them, without doubling.
    cargar();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS")), actuales + 1);
}

// Each fact row of the table with where it lies, the contract's given apart.
QStringList HechosConSitio(const QList<QVariantList> &Filas) {
    QStringList r;
    // The row is taken by copy because takeFirst removes the leading RDB$DB_KEY from it; what is
    // left are the fact's own columns, in the form FilasDeHechos expects.
    for (QVariantList f : Filas) {
        // The key is binary, so it is written in hexadecimal to be joined with the text. It says
        // where the record is stored, which makes a row left alone distinguishable from an equal
        // one written elsewhere.
        const QByteArray sitio = f.takeFirst().toByteArray().toHex();
        r << QString::fromLatin1(sitio) + QLatin1Char('|') + FilasDeHechos({f}).value(0);
    }
    std::sort(r.begin(), r.end());
    return r;
}

// Compares both the content of the rows and their place, since a reload that deleted and inserted
// everything again would pass a check on content alone.
TEST_F(CargaHechosTest, UnaRecargaSoloReescribeLosHechosQueCambianYDejaLosDeUnaCargaEntera) {
    cargar1980a2050();
    const QString cambiado =
        valor(QStringLiteral("SELECT MIN(CONTRATO_CODIGO) FROM OLAP_CONTRATOS_CONCEPTOS")).toString();
    const QString doblado =
        valor(QStringLiteral("SELECT MAX(CONTRATO_CODIGO) FROM OLAP_CONTRATOS_CONCEPTOS")).toString();
    // The changed contract and the doubled one must be different, or the two cases would blur into
    // one.
    ASSERT_NE(cambiado, doblado);
    // One contract's lines change; another's first fact is there twice, as a duplicate left behind.
    ejecutar(
        QStringLiteral("UPDATE CONTRATOSLINEASALBARAN SET IMPORTELINEA = IMPORTELINEA + 10 WHERE IDCONTRATOSFICHA IN "
                       "(SELECT F.IDCONTRATOSFICHA FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
                       "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = '%1')")
            .arg(cambiado));
    ejecutar(QStringLiteral("INSERT INTO OLAP_CONTRATOS_CONCEPTOS SELECT FIRST 1 * FROM OLAP_CONTRATOS_CONCEPTOS WHERE "
                            "CONTRATO_CODIGO = '%1'")
                 .arg(doblado));
    // Leaves out the two contracts touched above; the facts of the others have no reason to be
    // rewritten.
    const QString otros = QStringLiteral(
                              "SELECT RDB$DB_KEY, O.* FROM OLAP_CONTRATOS_CONCEPTOS O WHERE CONTRATO_CODIGO "
                              "NOT IN ('%1', '%2')")
                              .arg(cambiado, doblado);
    const QStringList antes = HechosConSitio(filas(otros));
    ASSERT_GT(antes.size(), 10);
    const QString delCambiado =
        QStringLiteral("SELECT * FROM OLAP_CONTRATOS_CONCEPTOS WHERE CONTRATO_CODIGO = '%1'").arg(cambiado);
    const QStringList cambiadoAntes = FilasDeHechos(filas(delCambiado));

    cargar1980a2050();
    // The facts that did not change are the same rows, where they were.
    EXPECT_EQ(HechosConSitio(filas(otros)), antes);
    // Makes sure the extra 10 on the lines did reach the facts; otherwise rows staying in place
    // could just mean that the reload did nothing.
    EXPECT_NE(FilasDeHechos(filas(delCambiado)), cambiadoAntes);
    // And the table holds what a load into an empty one leaves, row for row, the duplicate gone.
    const QString todas = QStringLiteral("SELECT * FROM OLAP_CONTRATOS_CONCEPTOS");
    // Taken before the table is emptied: the next load starts from nothing and serves as the
    // measure for what the reload left.
    const QStringList recargada = FilasDeHechos(filas(todas));
    ejecutar(QStringLiteral("DELETE FROM OLAP_CONTRATOS_CONCEPTOS"));
    cargar1980a2050();
    EXPECT_EQ(recargada, FilasDeHechos(filas(todas)));
    // Twice in a row: nothing moves.
    const QStringList sitios =
        HechosConSitio(filas(QStringLiteral("SELECT RDB$DB_KEY, O.* FROM OLAP_CONTRATOS_CONCEPTOS O")));
    // No source row has changed since the last load, so the same rows in the same places are
    // expected.
    cargar1980a2050();
    EXPECT_EQ(HechosConSitio(filas(QStringLiteral("SELECT RDB$DB_KEY, O.* FROM OLAP_CONTRATOS_CONCEPTOS O"))), sitios);
}

// The rows an analysis' read left in its column store, as text, sorted; its last column apart.
QStringList FilasDelAlmacen(const pivot::ColumnStore &Almacen) {
    QList<QVariantList> filas;
    for (int f = 0; f < Almacen.rowCount(); ++f) {
        QVariantList fila;
        // Stops one short of the end: the last column is the one the read adds to the fact's own,
        // and it is no part of the comparison.
        for (int c = 0; c + 1 < Almacen.columnCount(); ++c) fila << Almacen.value(c, f);
        filas << fila;
    }
    return FilasDeHechos(filas);
}

// Starts a reload from inside a running read, through a function in its select list. This fixes
// the moment of the other user's commit without a second thread.
TEST_F(CargaHechosTest, UnaLecturaDuranteLaRecargaDeOtroUsuarioVeLosHechosDeAntesEnteros) {
    cargar1980a2050();
    // Every fact changes at the next reload.
    ejecutar(QStringLiteral("UPDATE CONTRATOSLINEASALBARAN SET IMPORTELINEA = IMPORTELINEA * 2 + 1"));
    // The reload runs and commits on its own once the read has its first row.
    ejecutar(QStringLiteral("CREATE SEQUENCE PRUEBA_RECARGA"));
    // The sequence moves by one at each call and the first call gets 1, so the reload runs once,
    // however many rows are read. The autonomous transaction commits on its own while the reading
    // one is still open.
    ejecutar(
        QStringLiteral("CREATE OR ALTER FUNCTION F_RECARGAR_UNA_VEZ RETURNS INTEGER AS BEGIN "
                       "IF (GEN_ID(PRUEBA_RECARGA, 1) = 1) THEN IN AUTONOMOUS TRANSACTION DO "
                       "EXECUTE PROCEDURE PR_CARGOLAP_CONTRATOS_CONCEPTOS(1980, 2050); RETURN 0; END"));
    // The worker's read of the analysis, on another attachment as a second user's.
    auto leer = [this](const QString &ultima) {
        // Each call reads in a transaction of its own, so a later call can see what was committed
        // in between. A store left null gives an empty list, which the size check on the first
        // read rejects.
        std::shared_ptr<pivot::ColumnStore> almacen;
        fb::Transaction tr(&db());
        tr.start();
        analitica::PasoLeerHechos(QStringLiteral("SELECT O.*, %1 FROM OLAP_CONTRATOS_CONCEPTOS O").arg(ultima), {},
                                  almacen)(db(), tr);
        tr.commit();
        return almacen ? FilasDelAlmacen(*almacen) : QStringList();
    };
    const QStringList antes = leer(QStringLiteral("0"));
    ASSERT_GT(antes.size(), 10);
    // The reload commits in the middle of this read, yet the rows must be those from before: a
    // mixture of old and new amounts would differ.
    EXPECT_EQ(leer(QStringLiteral("F_RECARGAR_UNA_VEZ()")), antes);
    // The sequence has moved once for each row read, which proves that the function was called
    // throughout and that the reload did start.
    EXPECT_EQ(valor(QStringLiteral("SELECT GEN_ID(PRUEBA_RECARGA, 0) FROM RDB$DATABASE")).toInt(), int(antes.size()));
    // The reload did commit: the next read has the new facts, as many.
    const QStringList despues = leer(QStringLiteral("0"));
    EXPECT_EQ(despues.size(), antes.size());
    EXPECT_NE(despues, antes);
}

// Holds one reload open while another is tried, and checks that the second gives an error and that
// the missing fact is not inserted by both.
TEST_F(CargaHechosTest, UnaSegundaRecargaALaVezFallaAlMomentoYNoDoblaHechos) {
    cargar1980a2050();
    const QString todas = QStringLiteral("SELECT * FROM OLAP_CONTRATOS_CONCEPTOS");
    // The full set of facts before one is removed; it is the expected content after each later
    // step.
    const QStringList completos = FilasDeHechos(filas(todas));
    // One fact missing: each reload alone would only insert it.
    ejecutar(
        QStringLiteral("DELETE FROM OLAP_CONTRATOS_CONCEPTOS WHERE RDB$DB_KEY = (SELECT FIRST 1 RDB$DB_KEY FROM "
                       "OLAP_CONTRATOS_CONCEPTOS)"));
    // Another user's reload, not yet committed.
    fb::Transaction otra(&db());
    otra.setParams(analitica::ParametrosLectura());
    otra.start();
    // Its changes stay uncommitted until otra.commit() below, so the next load meets a reload
    // still in progress.
    analitica::TDatos::CargarHechos(db(), otra, 1980, 2050);
    // It has to fail and not wait: the first reload is committed further down on this same thread,
    // so a load waiting for it would never return.
    EXPECT_ANY_THROW(cargar1980a2050());
    otra.commit();
    // The first reload put the missing fact back, and the refused one added nothing to it.
    EXPECT_EQ(FilasDeHechos(filas(todas)), completos);
    // Once the first is over, the next runs.
    cargar1980a2050();
    EXPECT_EQ(FilasDeHechos(filas(todas)), completos);
}

// Gives one customer a sales account of its own and checks that its facts carry the account, while
// the other customers' facts do not.
TEST_F(CargaHechosTest, CuentaDeVentasDelClienteYDeLaEmpresa) {
    const QString cliente =
        valor(QStringLiteral("SELECT FIRST 1 CL.CODIGO FROM CLIENTES CL JOIN CONTRATOSCABECERA C ON "
                             "C.IDCLIENTE = CL.IDCLIENTES ORDER BY CL.CODIGO"))
            .toString();
    ejecutar(QStringLiteral("UPDATE CLIENTES SET CTA_ESPECIFICA_VTAS_CUENTA = '7051234567' WHERE CODIGO = '%1'")
                 .arg(cliente));
    cargar();
    const auto cuentas =
        filas(QStringLiteral("SELECT DISTINCT CONTABLE_CUENTA, CONTABLE_CUENTAMAYOR3, CONTABLE_CUENTAMAYOR5 "
                             "FROM OLAP_CONTRATOS_CONCEPTOS WHERE CLIENTE_CODIGO = '%1'")
                  .arg(cliente));
    // A single distinct row means that all of this customer's facts carry the same account and the
    // same two prefixes.
    ASSERT_EQ(cuentas.size(), 1);
    EXPECT_EQ(cuentas[0][0].toString().trimmed(), QStringLiteral("7051234567"));
    // The major accounts are the leading digits: 7051234567 gives 705 for three and 70512 for
    // five.
    EXPECT_EQ(cuentas[0][1].toString().trimmed(), QStringLiteral("705"));
    EXPECT_EQ(cuentas[0][2].toString().trimmed(), QStringLiteral("70512"));
    // The other customers do not inherit it.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS WHERE CLIENTE_CODIGO <> '%1' AND "
                                    "CONTABLE_CUENTA = '7051234567'")
                         .arg(cliente)),
              0);
}

// Opens the data module's own queries, each with its parameter set before open, and compares them
// with counts taken directly from the tables.
TEST_F(CargaHechosTest, ConsultasDelModuloDeDatos) {
    cargar();
    analitica::TDatos &d = *datos_;
    d.qAnaliticaContratos_Conceptos.paramByName(QStringLiteral("CONTRATO_IDEMPRESA")).setAsInteger(1);
    d.qAnaliticaContratos_Conceptos.open();
    EXPECT_EQ(d.qAnaliticaContratos_Conceptos.recordCount(),
              contar(QStringLiteral("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS WHERE CONTRATO_IDEMPRESA = 1")));
    // The company serves as a parameter of the query but is not among the fields it returns.
    EXPECT_EQ(d.qAnaliticaContratos_Conceptos.findField(QStringLiteral("CONTRATO_IDEMPRESA")), nullptr);
    EXPECT_EQ(d.qAnaliticaContratos_Conceptos.fieldByName(QStringLiteral("HECHO_CONTADOR")).dataType(),
              db::FieldType::Integer);
    d.qAnaliticaContratos_Conceptos.close();

    // Cancels one period on 15 March, which has to come out as MARZO below. No load follows: the
    // next dataset reads the contract tables directly, so the change shows at once.
    ejecutar(
        QStringLiteral("UPDATE CONTRATOSFICHA SET CANCELACION_EN_PERIODO = 1, FECHA_CANCELACION = '%1-03-15' WHERE "
                       "IDCONTRATOSFICHA = (SELECT MIN(IDCONTRATOSFICHA) FROM CONTRATOSFICHA)")
            .arg(anio()));
    d.qAnaliticaContratos.paramByName(QStringLiteral("EMPRESA")).setAsInteger(1);
    d.qAnaliticaContratos.open();
    // One record is expected for each delivery line of contracts that are not deleted and whose
    // type belongs to company 1.
    EXPECT_EQ(d.qAnaliticaContratos.recordCount(),
              contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN L JOIN CONTRATOSFICHA F ON "
                                    "F.IDCONTRATOSFICHA = L.IDCONTRATOSFICHA JOIN CONTRATOSCABECERA C ON "
                                    "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA JOIN CONTRATOSTIPOS T ON "
                                    "T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS WHERE T.EMPRESA = 1 AND C.BORRADO = 0")));
    int cancelados = 0;
    for (d.qAnaliticaContratos.first(); !d.qAnaliticaContratos.eof(); d.qAnaliticaContratos.next()) {
        const QString estado =
            d.qAnaliticaContratos.fieldByName(QStringLiteral("PERIODO_CANCELADO")).asString().trimmed();
        const QString mes = d.qAnaliticaContratos.fieldByName(QStringLiteral("MESCANCELACION")).asString().trimmed();
        if (estado == QLatin1String("CANCELADO")) {
            ++cancelados;
            EXPECT_EQ(mes, QStringLiteral("MARZO"));
        } else {
            // A period is in one state or the other, and one that is not cancelled must not name a
            // month.
            EXPECT_EQ(estado, QStringLiteral("NO CANCELADO"));
            EXPECT_TRUE(mes.isEmpty());
        }
        EXPECT_EQ(d.qAnaliticaContratos.fieldByName(QStringLiteral("CONTADOR")).asInteger(), 1);
    }
    // Without this the walk would also pass if no cancelled record had come by, and the month
    // would go unchecked.
    EXPECT_GT(cancelados, 0);
    d.qAnaliticaContratos.close();

    d.qEmpresas.paramByName(QStringLiteral("Empresa")).setAsInteger(1);
    d.qEmpresas.open();
    EXPECT_EQ(d.qEmpresas.fieldByName(QStringLiteral("NOMBRE")).asString(),
              valor(QStringLiteral("SELECT NOMBRE FROM EMPRESAS WHERE IDEMPRESAS = 1")).toString());
    d.qEmpresas.close();
}

}  // namespace

namespace {

class FormaContratoTest : public CargaHechosTest {};

// Puts one period through the contract forms in turn, reloading each time, and then checks the
// community texts of the facts.
TEST_F(FormaContratoTest, TextoDeLaFormaYDeLaCancelacionPorPeriodo) {
    struct Caso {
        int forma, horas, cancelacion;
        const char *texto, *cancelado;
    };
    // Form 1 gives two texts: POR HORAS when the second number is 0 and POR BONOS/PUNTOS when it
    // is 1. The cancelled state varies independently of the form.
    const Caso casos[] = {{0, 0, 0, "INTEGRAL", "NO CANCELADO"},         {1, 0, 0, "POR HORAS", "NO CANCELADO"},
                          {1, 1, 1, "POR BONOS/PUNTOS", "SI CANCELADO"}, {2, 0, 0, "POR CASOS", "NO CANCELADO"},
                          {3, 0, 1, "COBERTURA", "SI CANCELADO"},        {4, 0, 0, "MIXTO", "NO CANCELADO"}};
    const int periodo = periodoConVencimientos(1);
    ASSERT_GT(periodo, 0);
    const QString codigo =
        valor(QStringLiteral("SELECT C.CODIGO FROM CONTRATOSCABECERA C JOIN CONTRATOSFICHA F ON "
                             "F.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA WHERE F.IDCONTRATOSFICHA = %1")
                  .arg(periodo))
            .toString();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        // Each case sets the three columns anew, so nothing has to be restored between cases; the
        // facts change only with the load that follows.
        ejecutar(QStringLiteral("UPDATE CONTRATOSFICHA SET FORMACONTRATO = %1, HORAS_TIPOCONTRATO = %2, "
                                "CANCELACION_EN_PERIODO = %3 WHERE IDCONTRATOSFICHA = %4")
                     .arg(c.forma)
                     .arg(c.horas)
                     .arg(c.cancelacion)
                     .arg(periodo));
        cargar();
        const auto r =
            filas(QStringLiteral("SELECT DISTINCT CONTRATO_FORMA, CONTRATO_CANCELADO, CONTRATO_CANCELADO_TEXTO "
                                 "FROM OLAP_CONTRATOS_CONCEPTOS WHERE CONTRATO_CODIGO = '%1'")
                      .arg(codigo));
        // One distinct row means that the facts of this contract agree on form and state. That
        // needs the altered period to be the contract's only one in the loaded range.
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r[0][0].toString(), QLatin1String(c.texto));
        EXPECT_EQ(r[0][1].toInt(), c.cancelacion);
        EXPECT_EQ(r[0][2].toString(), QLatin1String(c.cancelado));
    }
    // The community comes from the customer's province through the host function.
    const auto comunidades =
        filas(QStringLiteral("SELECT O.GEOGRAFIA_PROVINCIA, O.GEOGRAFIA_COMUNIDAD FROM OLAP_CONTRATOS_CONCEPTOS O "
                             "WHERE O.GEOGRAFIA_PROVINCIA <> ''"));
    ASSERT_FALSE(comunidades.isEmpty());
    // The expected text is the function's own answer for the same province, so this checks that
    // the load passes the province on, not which community is right. Apostrophes are doubled
    // because the name goes into the SQL text as a literal.
    for (const auto &f : comunidades)
        EXPECT_EQ(f[1].toString(), valor(QStringLiteral("SELECT F_BUSCARCOMUNIDAD('%1') FROM RDB$DATABASE")
                                             .arg(f[0].toString().replace(QLatin1Char('\''), QStringLiteral("''"))))
                                       .toString());
}

}  // namespace

namespace {

// The fault table's analytics reload: each fault at its first fact written; the
// engine's words reach no dialog (a deadlock with another reload says that
// another user is reloading), and a lost server or a full disk is said once.
class FallosRecarga : public tarvo::test::ConFallos<CargaHechosTest> {};

// Runs once for each kind of fault: the fault is set on the facts table, the reload is started
// from the dialog as a user would, and the messages shown are judged afterwards.
TEST_P(FallosRecarga, AlRecargarLosHechos) {
    auto fallo = provocar(QStringLiteral("OLAP_CONTRATOS_CONCEPTOS"));
    analitica::TFormSeleccionDatos_AnaliticaContratos_Conceptos d(1);
    Control<QCheckBox>(d, "CheckBoxActualizarDatosTablaIntermedia")->setChecked(true);
    d.show();
    // The answers must be ready before AplicarSeleccion, which does not return while one of its
    // messages waits for a reply.
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    d.AplicarSeleccion();
    // The fault is ended before the checks, which then run with it out of the way.
    terminar(*fallo);
    comprobar(0);
    // Only the deadlock case has a wording of its own to check. The record may be empty, so it is
    // tested before last() is called on it.
    if (GetParam() == tarvo::test::Fallo::Interbloqueo && !ui::DialogService::instance().record().isEmpty()) {
        EXPECT_TRUE(ui::DialogService::instance().record().last().text.contains(
            QString::fromUtf8("Otro usuario está recargando los datos de la analítica")))
            << ui::DialogService::instance().record().last().text.toStdString();
    }
}

// A TEST_P produces tests only once its suite is instantiated with values; here that is done by
// this macro.
TARVO_CASOS_FALLOS(FallosRecarga);

}  // namespace
