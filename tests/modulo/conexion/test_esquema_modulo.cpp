// The module's schema as the upgrade leaves it in the host database: cascades,
// the contract procedures and triggers, and the module's line procedure.
#include "tests/fixture/fixture.h"

#include <QDate>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The helpers below each open their own transaction and commit it, so whatever a trigger or
// procedure did is already stored when the next helper reads. The demo data is needed because the
// inserts refer to client 1, series 2, warehouse 1 and an existing article, none of which they
// create.
class EsquemaTest : public tarvo::test::DatabaseTest {
protected:
    bool withDemo() const override { return true; }

    // Binds valores by position, the first one to parameter 0. The inner block ends the
    // statement's life before the commit, so nothing prepared is still attached to the transaction
    // when it closes.
    void ejecutar(const QString &sql, const QVariantList &valores = {}) {
        fb::Transaction t(&db());
        t.start();
        {
            fb::Statement s(&db(), &t);
            s.prepare(sql);
            for (int i = 0; i < valores.size(); ++i) s.setParam(i, valores.at(i));
            s.execute();
        }
        t.commit();
    }
    // Returns the first column of the first row and ignores any further rows. With no row the
    // result is an invalid QVariant, which isNull() reports as null and toInt() turns into 0.
    QVariant valor(const QString &sql) {
        fb::Transaction t(&db());
        t.start();
        QVariant v;
        {
            fb::Statement s(&db(), &t);
            s.prepare(sql);
            s.open();
            if (s.fetch()) v = s.value(0);
            s.close();
        }
        t.commit();
        return v;
    }
    // Keeps the rows in the order the query delivers them, so a test that compares positions has
    // to put the ORDER BY in its SQL.
    QList<int> enteros(const QString &sql) {
        fb::Transaction t(&db());
        t.start();
        QList<int> r;
        {
            fb::Statement s(&db(), &t);
            s.prepare(sql);
            s.open();
            while (s.fetch()) r << s.value(0).toInt();
            s.close();
        }
        t.commit();
        return r;
    }
    // Serves for any query with a single integer result, not just COUNT. A query without rows
    // gives 0.
    int contar(const QString &sql) { return valor(sql).toInt(); }

    // A contract type, a contract and one period (ids 900) of company 1.
    void contrato(int tipoVencimientos = 12) {
        // linea() binds articulo_ too, so contrato() has to run before it.
        articulo_ = valor(QStringLiteral("SELECT MIN(IDARTICULOS) FROM ARTICULOS")).toInt();
        // The three rows go in from parent to child: the type, the contract that names it, then
        // the period that names the contract. linea(), envio() and vencimiento() hang their rows
        // on period 900.
        ejecutar(
            QStringLiteral("INSERT INTO CONTRATOSTIPOS (IDCONTRATOSTIPOS, CODIGO, NOMBRE, IDSERIEALBARAN, EMPRESA, "
                           "IDARTICULOPRINCIPAL, IDALMACENFICHA) VALUES (900, 'T900', 'Prueba', 2, 1, ?, 1)"),
            {articulo_});
        ejecutar(
            QStringLiteral("INSERT INTO CONTRATOSCABECERA (IDCONTRATOSCABECERA, IDCONTRATOSTIPOS, IDCLIENTE, CODIGO, "
                           "NOMBRE) VALUES (900, 900, 1, 'C900', 'Contrato de prueba')"));
        // TIPOVENCIMIENTOS is the one value a caller can vary. It decides by how many days an
        // amount is divided on cancellation: the cases further down expect 30 days for the default
        // 12 and 90 for 4.
        ejecutar(QStringLiteral("INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, "
                                "FECHAFIN, IDSERIE, TIPOVENCIMIENTOS) VALUES (900, 900, 2026, '2026-01-01', "
                                "'2026-12-31', 2, ?)"),
                 {tipoVencimientos});
    }
    // The key and the position are separate arguments, so after a move a test can tell which row
    // went where, not just that the numbers still look right.
    void linea(int id, int numero) {
        ejecutar(QStringLiteral("INSERT INTO CONTRATOSLINEASALBARAN (IDCONTRATOSLINEASALBARAN, IDCONTRATOSFICHA, "
                                "IDARTICULO, NUMEROLINEA, ANIO) VALUES (?, 900, ?, ?, 2026)"),
                 {id, articulo_, numero});
    }
    // As with linea(), id is the key and orden the position, here among the addresses of the
    // period.
    void envio(int id, int orden) {
        ejecutar(QStringLiteral("INSERT INTO CONTRATOSENVIOS (IDENVIOS, IDCONTRATOSFICHA, IDCLIENTE, ORDEN, ANIO) "
                                "VALUES (?, 900, 1, ?, 2026)"),
                 {id, orden});
    }
    // Without a note, albaran is an empty QVariant and IDALBARAN is stored as NULL. A facturado of
    // 1 marks the due date as billed.
    void vencimiento(int id, const QDate &fecha, double importe, int facturado = 0, const QVariant &albaran = {}) {
        ejecutar(
            QStringLiteral("INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, IMPORTE, "
                           "FECHAVENCIMIENTO, FACTURADO, ANIO, IDALBARAN) VALUES (?, 900, ?, ?, ?, 2026, ?)"),
            {id, importe, QDateTime(fecha, QTime(0, 0)), facturado, albaran});
    }
    // Gives the keys in order of position, while numerosLineas() gives the positions themselves. A
    // test needs both: keys 11, 13 show who is left and in what order, and numbers 1, 2 show that
    // the gap was closed.
    QList<int> lineasPorNumero() {
        return enteros(
            QStringLiteral("SELECT IDCONTRATOSLINEASALBARAN FROM CONTRATOSLINEASALBARAN "
                           "WHERE IDCONTRATOSFICHA = 900 ORDER BY NUMEROLINEA"));
    }
    QList<int> numerosLineas() {
        return enteros(
            QStringLiteral("SELECT NUMEROLINEA FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = 900 "
                           "ORDER BY NUMEROLINEA"));
    }
    // The same pair of views for addresses: keys in order here, positions in ordenesEnvios().
    QList<int> enviosPorOrden() {
        return enteros(
            QStringLiteral("SELECT IDENVIOS FROM CONTRATOSENVIOS WHERE IDCONTRATOSFICHA = 900 ORDER BY ORDEN"));
    }
    QList<int> ordenesEnvios() {
        return enteros(QStringLiteral("SELECT ORDEN FROM CONTRATOSENVIOS WHERE IDCONTRATOSFICHA = 900 ORDER BY ORDEN"));
    }
    // Picks the lowest key among the notes without an invoice. It gives 0 if there is none, which
    // is why the callers assert a positive key before they use it.
    int albaranSinFacturar() {
        return valor(QStringLiteral("SELECT MIN(IDALBARANESVENTA) FROM ALBARANESVENTA WHERE FACTURAVENTA IS NULL"))
            .toInt();
    }

    int articulo_ = 0;
};

// Only the contract header is deleted by hand, so the rows of the four child tables can go only
// through the schema. The counts cover whole tables, which works as long as the demo data holds no
// rows in them.
TEST_F(EsquemaTest, DeletingAContractRemovesItsPeriodsAndEverythingUnderThem) {
    contrato();
    linea(1, 1);
    linea(2, 2);
    envio(1, 1);
    vencimiento(1, QDate(2026, 1, 1), 100);
    ejecutar(QStringLiteral("DELETE FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = 900"));
    for (const char *tabla : {"CONTRATOSFICHA", "CONTRATOSLINEASALBARAN", "CONTRATOSENVIOS", "CONTRATOSVENCIMIENTOS"})
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QLatin1String(tabla))), 0) << tabla;
}

// The insert in linea() does not mention DETALLARENFACTURASN, so the value read here is not one
// the test supplied.
TEST_F(EsquemaTest, ALineInsertedWithoutDetailFlagReadsZero) {
    contrato();
    linea(1, 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT DETALLARENFACTURASN FROM CONTRATOSLINEASALBARAN")).toInt(), 0);
}

// The due date starts out billed and linked to the note. Once the procedure has deleted the note,
// the due date must still be there with FACTURADO 1 and only its link emptied. The last two
// queries need no WHERE because the test inserts a single due date.
TEST_F(EsquemaTest, DeletingAHostNoteEmptiesTheDueDateReferenceAndKeepsItsFlag) {
    contrato();
    const int albaran = albaranSinFacturar();
    ASSERT_GT(albaran, 0);
    vencimiento(1, QDate(2026, 1, 1), 100, 1, albaran);
    ejecutar(QStringLiteral("EXECUTE PROCEDURE PRBORRARALBARANVENTA ?"), {albaran});
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1").arg(albaran)),
              0);
    EXPECT_TRUE(valor(QStringLiteral("SELECT IDALBARAN FROM CONTRATOSVENCIMIENTOS")).isNull());
    EXPECT_EQ(valor(QStringLiteral("SELECT FACTURADO FROM CONTRATOSVENCIMIENTOS")).toInt(), 1);
}

// One cancellation scenario. CancelarTest builds the period from tipo and facturados, cancels on
// cancelacion and compares what remains with quedan and importeProrrata.
struct CasoCancelar {
    const char *nombre;
    int tipo;  // periodicity code of the period
    QDate cancelacion;
    int facturados;          // the first n monthly due dates are billed
    QList<int> quedan;       // months of the due dates left, in order
    double importeProrrata;  // amount of the due date put in; NAN: none put in
};

// GoogleTest finds this overload by the argument's type, so it must stay in the namespace of
// CasoCancelar. Failure messages then show the case name instead of the raw bytes of the struct.
void PrintTo(const CasoCancelar &c, std::ostream *os) { *os << c.nombre; }

class CancelarTest : public EsquemaTest, public ::testing::WithParamInterface<CasoCancelar> {};

// Due dates that are not billed and fall on or after the cancellation day go. The last one on or
// before it is replaced by a new row for the days used. For 16 March, the rows of April to June
// disappear and March's 300 becomes a new row of 150.
TEST_P(CancelarTest, ProratesTheLastDueDateOnOrBeforeTheCancellationDay) {
    const CasoCancelar &c = GetParam();
    contrato(c.tipo);
    // Keys 1 to 6 match the months. With facturados at 4, January to April are billed and May and
    // June stay open.
    for (int mes = 1; mes <= 6; ++mes) vencimiento(mes, QDate(2026, mes, 1), 300, mes <= c.facturados ? 1 : 0);
    // There is no WHERE, so every contract in the table gets the cancellation day, contract 900
    // among them.
    ejecutar(QStringLiteral("UPDATE CONTRATOSCABECERA SET FECHACANCELACION = ?"),
             {QDateTime(c.cancelacion, QTime(0, 0))});
    // Our due dates took keys by hand; the procedure's come from the generator.
    ejecutar(QStringLiteral("ALTER SEQUENCE GENIDCONTRATOSVENCIMIENTOS RESTART WITH 100"));
    // No output columns: run as an executable call.
    ejecutar(QStringLiteral("EXECUTE PROCEDURE PRCONTRATOSCANCELAR 900, 3, 'Baja'"));
    // Ordering by date and then key keeps repeated months visible: if the old March row stayed
    // beside its replacement, the list would read 1, 2, 3, 3.
    QList<int> meses =
        enteros(QStringLiteral("SELECT EXTRACT(MONTH FROM FECHAVENCIMIENTO) FROM CONTRATOSVENCIMIENTOS ORDER BY "
                               "FECHAVENCIMIENTO, IDCONTRATOSVENCIMIENTOS"));
    EXPECT_EQ(meses, c.quedan);
    // Keys above 6 can come only from the procedure, since the test used 1 to 6 and the generator
    // restarts at 100. The count is a separate query because valor() looks at one row only.
    const QVariant nuevo =
        valor(QStringLiteral("SELECT IMPORTE FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS > 6"));
    const int nuevos =
        contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS > 6"));
    // NAN is unequal even to itself, so the case without a new row has to be recognised with
    // isnan() and not with a comparison.
    if (std::isnan(c.importeProrrata)) {
        EXPECT_EQ(nuevos, 0);
    } else {
        ASSERT_EQ(nuevos, 1);
        // The expected amounts are floating-point quotients, hence a tolerance of half a hundredth
        // instead of equality.
        EXPECT_NEAR(nuevo.toDouble(), c.importeProrrata, 0.005);
        EXPECT_EQ(
            valor(QStringLiteral("SELECT OBSERVACIONES FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS > 6"))
                .toString(),
            QStringLiteral("Baja"));
        // The 3 is the second argument of the procedure call, as the text 'Baja' is the third.
        EXPECT_EQ(
            contar(QStringLiteral("SELECT USUARIOALTA FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS > 6")),
            3);
    }
}

// The amount is 300 divided by the days of the periodicity, times the days since the last due
// date. From 1 to 16 March is 15 days: code 12 gives 300 / 30 * 15 = 150, code 4 gives 300 / 90 *
// 15 = 50 and code 102 gives 300 / 720 * 15 = 6.25. On the due date itself no day has been used,
// so March goes and nothing replaces it. When the last due date before the cancellation is billed,
// it stays whole and no row is added.
INSTANTIATE_TEST_SUITE_P(
    Dias, CancelarTest,
    ::testing::Values(CasoCancelar{"entre_dos_mensuales", 12, QDate(2026, 3, 16), 0, {1, 2, 3}, 300.0 / 30 * 15},
                      CasoCancelar{"el_mismo_dia", 12, QDate(2026, 3, 1), 0, {1, 2}, NAN},
                      CasoCancelar{"despues_de_todos", 12, QDate(2026, 6, 11), 0, {1, 2, 3, 4, 5, 6}, 300.0 / 30 * 10},
                      CasoCancelar{"trimestral", 4, QDate(2026, 3, 16), 0, {1, 2, 3}, 300.0 / 90 * 15},
                      CasoCancelar{
                          "bienal_en_meses_de_30_dias", 102, QDate(2026, 3, 16), 0, {1, 2, 3}, 300.0 / 720 * 15},
                      CasoCancelar{"todo_facturado", 12, QDate(2026, 3, 16), 6, {1, 2, 3, 4, 5, 6}, NAN},
                      CasoCancelar{"facturados_no_se_tocan", 12, QDate(2026, 2, 16), 4, {1, 2, 3, 4}, NAN}),
    [](const ::testing::TestParamInfo<CasoCancelar> &i) { return std::string(i.param.nombre); });

TEST_F(EsquemaTest, MovingLinesAndAddressesSwapsNeighboursAndKeepsPositionsDense) {
    contrato();
    // Lines take keys 11 to 13 and addresses 21 to 23, so a key seen in the wrong list is
    // recognised at once.
    for (int i = 1; i <= 3; ++i) {
        linea(10 + i, i);
        envio(20 + i, i);
    }
    // Each step states the order of both tables after it, so a procedure that moves rows in the
    // other table fails too. The steps build on each other: 11 going down turns 11, 12, 13 into
    // 12, 11, 13, and 13 going up then gives 12, 13, 11. Inserting or reordering a step changes
    // all the expectations after it.
    struct Paso {
        const char *procedimiento;
        int id;
        QList<int> lineas;
        QList<int> envios;
    } pasos[] = {
        {"PRSUBIRLINEACONTRATOSCONCEPTOS", 11, {11, 12, 13}, {21, 22, 23}},  // the first does not go up
        {"PRBAJARLINEACONTRATOSCONCEPTOS", 13, {11, 12, 13}, {21, 22, 23}},  // the last does not go down
        {"PRBAJARLINEACONTRATOSCONCEPTOS", 11, {12, 11, 13}, {21, 22, 23}},
        {"PRSUBIRLINEACONTRATOSCONCEPTOS", 13, {12, 13, 11}, {21, 22, 23}},
        {"PRSUBIRLINEACONTRATOSENVIOS", 21, {12, 13, 11}, {21, 22, 23}},
        {"PRBAJARLINEACONTRATOSENVIOS", 23, {12, 13, 11}, {21, 22, 23}},
        {"PRBAJARLINEACONTRATOSENVIOS", 22, {12, 13, 11}, {21, 23, 22}},
        {"PRSUBIRLINEACONTRATOSENVIOS", 23, {12, 13, 11}, {23, 21, 22}},
    };
    for (const auto &p : pasos) {
        ejecutar(QStringLiteral("EXECUTE PROCEDURE %1 ?").arg(QLatin1String(p.procedimiento)), {p.id});
        EXPECT_EQ(lineasPorNumero(), p.lineas) << p.procedimiento << " " << p.id;
        EXPECT_EQ(enviosPorOrden(), p.envios) << p.procedimiento << " " << p.id;
        // The order of the keys alone would not reveal positions such as 1, 2, 2 or 1, 3, 4, so
        // the numbers are checked after every step.
        EXPECT_EQ(numerosLineas(), (QList<int>{1, 2, 3}));
        EXPECT_EQ(ordenesEnvios(), (QList<int>{1, 2, 3}));
    }
}

TEST_F(EsquemaTest, DeletingALineOrAnAddressRenumbersThePeriod) {
    contrato();
    for (int i = 1; i <= 3; ++i) {
        linea(10 + i, i);
        envio(20 + i, i);
    }
    ejecutar(QStringLiteral("DELETE FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSLINEASALBARAN = 12"));
    ejecutar(QStringLiteral("DELETE FROM CONTRATOSENVIOS WHERE IDENVIOS = 21"));
    EXPECT_EQ(lineasPorNumero(), (QList<int>{11, 13}));
    EXPECT_EQ(numerosLineas(), (QList<int>{1, 2}));
    EXPECT_EQ(enviosPorOrden(), (QList<int>{22, 23}));
    EXPECT_EQ(ordenesEnvios(), (QList<int>{1, 2}));
}

TEST_F(EsquemaTest, TheLineProcedureNumbersAfterTheHighestLineAndReturnsTheNewOne) {
    contrato();
    const int albaran = albaranSinFacturar();
    ASSERT_GT(albaran, 0);
    // Two due dates linked to one note must not stop the procedure.
    vencimiento(1, QDate(2026, 1, 1), 100, 1, albaran);
    vencimiento(2, QDate(2026, 2, 1), 100, 1, albaran);

    // Makes one call in a transaction of its own and returns the key the procedure hands out. The
    // output is read before the commit, while the execution that produced it is still current.
    auto insertar = [&](const QString &texto) {
        fb::Transaction t(&db());
        t.start();
        fb::StoredProc p(&db(), &t);
        p.setName(QStringLiteral("PRINSERTARLINEAALBARANVENTA"));
        p.prepare();
        // Every call passes 1, yet the third line must get maximo + 1, so this argument does not
        // decide the stored number.
        p.setParam(QStringLiteral("PARNUMEROLINEA"), 1);
        p.setParam(QStringLiteral("PARNOMBREARTICULO"), texto);
        p.setParam(QStringLiteral("PARCANTIDADSTOCK1"), 1.0);
        p.setParam(QStringLiteral("PARPRECIO"), 10.0);
        p.setParam(QStringLiteral("PARPORCENTAJEIVA"), 21.0);
        p.setParam(QStringLiteral("PARALBARANVENTA"), albaran);
        p.setParam(QStringLiteral("PARARTICULO"), articulo_);
        p.setParam(QStringLiteral("PARALMACEN"), 1);
        p.setParam(QStringLiteral("PARESTADO"), QStringLiteral("P"));
        p.setParam(QStringLiteral("INSERTAR_ARTICULO_ASOCIADO"), 0);
        p.execute();
        const int id = p.output(QStringLiteral("PARIDLINEAALBARANVENTA")).toInt();
        t.commit();
        return id;
    };
    const int primera = insertar(QStringLiteral("Primera"));
    const int segunda = insertar(QStringLiteral("Segunda"));
    ASSERT_GT(primera, 0);
    ASSERT_GT(segunda, 0);
    // The maximum is read before the deletion. The second line was numbered after the first, so
    // removing the first leaves the maximum as it is.
    const int maximo =
        contar(QStringLiteral("SELECT MAX(NUMEROLINEA) FROM LINEASALBARANVENTA WHERE ALBARANVENTA = %1").arg(albaran));
    // The gap tells the highest number from a count. With two lines numbered 1 and 2, deleting the
    // first leaves one line: count plus one would repeat 2, while highest plus one gives 3.
    ejecutar(QStringLiteral("DELETE FROM LINEASALBARANVENTA WHERE IDLINEASALBARANVENTA = ?"), {primera});

    const int tercera = insertar(QStringLiteral("Tras borrar"));
    EXPECT_EQ(
        contar(
            QStringLiteral("SELECT NUMEROLINEA FROM LINEASALBARANVENTA WHERE IDLINEASALBARANVENTA = %1").arg(tercera)),
        maximo + 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT NOMBREARTICULO FROM LINEASALBARANVENTA WHERE IDLINEASALBARANVENTA = %1")
                        .arg(tercera))
                  .toString(),
              QStringLiteral("Tras borrar"));
    // The new number must belong to one line of the note only.
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM LINEASALBARANVENTA WHERE ALBARANVENTA = %1 AND NUMEROLINEA = %2")
                   .arg(albaran)
                   .arg(maximo + 1)),
        1);
}

}  // namespace
