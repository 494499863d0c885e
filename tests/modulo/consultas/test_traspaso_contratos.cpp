// The contract import over a fresh demo database: what each record becomes,
// repeated runs, and records that fail whole.
#include "modulo/consultas/ImportadoresContratos.h"
#include "traspasos_prueba.h"

#include <QDate>
#include <QDateTime>

namespace {

// A null value comes out as an empty string, so a comparison of texto(...) with "" accepts both.
// Where the difference counts, the tests ask isNull() of the QVariant itself.
QString texto(const QVariant &v) { return v.toString(); }

// Adds nothing to the base; it only gives the plain tests below a suite of their own. GoogleTest
// wants one fixture class per suite, which is why the parameterised tests further down derive from
// TraspasoPrueba separately.
class TraspasoContratos : public TraspasoPrueba {};

// Two contracts go through one run: the default record, whose codes are found, and one changed so
// that its lookups miss and the fallbacks apply. The checks then follow the tables downwards:
// header, period, lines, address and due dates, using the period ids read on the way.
TEST_F(TraspasoContratos, CreaContratosConFichaLineasDireccionYVencimientos) {
    // The map's keys are zero-based positions among the record's 48 tab-separated values, so 0 is
    // the series, 1 the number, 3 the customer and 47 the payment form. A position that is not
    // named keeps the default record's value. Shifting the layout of contrato() would silently
    // move every change made this way.
    escribir(QStringLiteral("XCONTRAT.TXT"), {contrato(), contrato({{0, "ZZZ"},
                                                                    {1, "502"},
                                                                    {3, "00010"},
                                                                    {4, "Asesoría Fiscal Centro"},
                                                                    {8, "5"},
                                                                    {10, "N"},
                                                                    {11, ""},
                                                                    {14, ""},
                                                                    {20, ""},
                                                                    {39, "30/06/2025"},
                                                                    {43, ""},
                                                                    {44, ""},
                                                                    {47, "PG90"}})});
    // A due date finds its period by the text "series number year". The first three rows give "CTR
    // 501 2025", the fourth "CTR ZZZ 2025", which no period has, and the last, written out by hand
    // because its series is not the default one, gives "ZZZ 502 2025".
    escribir(QStringLiteral("XLCONTRA.TXT"),
             {vencimiento("501", "01/03/2025", "375,13", "375,13"), vencimiento("501", "01/06/2025", "375,12", "0"),
              vencimiento("501", "01/09/2025", "375,12", "   "), vencimiento("ZZZ", "01/01/2025", "10", "1"),
              QStringList{"ZZZ", "502", "2025", "01/02/2025", "99,9", "abc"}.join('\t')});
    // One call runs both imports. The due dates look for their period by a key that the contracts
    // of the same run have just stored, so the contracts must go in first.
    traspasar();

    // The log's absence is the check here: a run in which no contract had anything to note leaves
    // no file. On failure the log's own lines are printed, which tells more than the boolean.
    EXPECT_FALSE(existe(QStringLiteral("ErrorContratos.Log"))) << log("ErrorContratos.Log").join('\n').toStdString();
    // The record with series "ZZZ", number "ZZZ" names no period.
    EXPECT_EQ(log(QStringLiteral("ErrorVtos.Log")),
              QStringList{QStringLiteral("Línea 4: Error en el traspaso de Vencimientos. Codigo: CTR ZZZ 2025. Fecha: "
                                         "01/01/2025. Importe: 10. Importe Cobrado: 1. Error: Ningún periodo "
                                         "traspasado tiene la clave 'CTR ZZZ 2025'")});

    // Filtering by type 900 leaves out the demo database's own contracts, and the order by code
    // fixes the positions: cab[0] is 501 and cab[1] is 502. The queries on periods below use the
    // same order, so their indexes match these.
    const auto cab = consultar(QStringLiteral(
        "SELECT CODIGO, NOMBRE, IDCLIENTE, FECHAFIRMA, FECHACANCELACION, OBSERVACIONES, USUARIOALTA, CANCELADO, "
        "BORRADO, FECHAMODIFICACION, IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE IDCONTRATOSTIPOS = 900 "
        "ORDER BY CODIGO"));
    // ASSERT rather than EXPECT, since the lines below index into the rows; with a row missing the
    // test must stop here instead of reading past the end of the list. The same holds for the
    // other size checks.
    ASSERT_EQ(cab.size(), 2);
    EXPECT_EQ(texto(cab[0][0]), "501");
    // The stored name joins three values of the record, with the customer's code as the file
    // writes it: "00001.1" stays whole in the text although the customer found for it has id 1.
    EXPECT_EQ(texto(cab[0][1]), "Hotel Las Arenas / 00001.1 / 501");
    EXPECT_EQ(cab[0][2].toInt(), 1);
    EXPECT_EQ(cab[0][3].toDateTime().date(), QDate(2020, 1, 15));
    EXPECT_TRUE(cab[0][4].isNull());
    EXPECT_EQ(texto(cab[0][5]), QStringLiteral("Observación ñ"));
    EXPECT_EQ(cab[0][6].toInt(), 2);
    EXPECT_EQ(cab[0][7].toInt(), 0);
    EXPECT_EQ(cab[0][8].toInt(), 0);
    EXPECT_TRUE(cab[0][9].isNull());
    EXPECT_EQ(texto(cab[1][1]), QStringLiteral("Asesoría Fiscal Centro / 00010 / 502"));
    EXPECT_EQ(cab[1][2].toInt(), 10);
    EXPECT_EQ(cab[1][4].toDateTime().date(), QDate(2025, 6, 30));

    // A period holds no contract code of its own, so the join to the header gives both the filter
    // and the order. The last column, index 16, is the period's id, and the queries on lines,
    // addresses and due dates below are built with it.
    const auto fichas = consultar(QStringLiteral(
        "SELECT F.CLAVETRASCOBOL, F.ANIO, F.FECHAINICIO, F.FECHAFIN, F.DETALLARALBARANSN, F.TIPOVENCIMIENTOS, "
        "F.TOTALALBARAN, F.IDSERIE, F.IDARTICULOPRINCIPAL, F.IDFORMAPAGO, F.IDCARTERA, F.IDALMACENFICHA, "
        "F.REFERENCIAALBARAN, F.TOTALPORVENCIMIENTOSN, F.TEXTOFACTURA, F.OBSERVACIONES, F.IDCONTRATOSFICHA "
        "FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA "
        "WHERE C.IDCONTRATOSTIPOS = 900 ORDER BY C.CODIGO"));
    ASSERT_EQ(fichas.size(), 2);
    const auto &f1 = fichas[0];
    // The key is the series, number and year separated by single spaces. The due-date import
    // depends on this exact form, so a change to it here needs the same change there.
    EXPECT_EQ(texto(f1[0]), "CTR 501 2025");
    EXPECT_EQ(f1[1].toInt(), 2025);
    EXPECT_EQ(f1[2].toDateTime().date(), QDate(2025, 1, 1));
    EXPECT_EQ(f1[3].toDateTime().date(), QDate(2025, 12, 31));
    EXPECT_EQ(f1[4].toInt(), 1);
    EXPECT_EQ(f1[5].toInt(), 4);
    // The total is a value of the record, number 41, read with a decimal comma. In this record it
    // agrees with the three lines checked below: 1200.5 + 0 + 300 = 1500.5.
    EXPECT_DOUBLE_EQ(f1[6].toDouble(), 1500.5);
    EXPECT_EQ(f1[7].toInt(), 2);   // series "CTR"
    EXPECT_EQ(f1[8].toInt(), 3);   // article "MANT-CAL"
    EXPECT_EQ(f1[9].toInt(), 5);   // payment form "T30"
    EXPECT_EQ(f1[10].toInt(), 2);  // and its portfolio
    EXPECT_EQ(f1[11].toInt(), 2);  // the type's warehouse
    EXPECT_EQ(texto(f1[12]), "REF-KV");
    EXPECT_EQ(f1[13].toInt(), 1);
    EXPECT_EQ(texto(f1[14]), "Mantenimiento anual");
    EXPECT_EQ(texto(f1[15]), QStringLiteral("Observación ñ"));
    // Nothing found: the type's series and article, the customer's payment form and portfolio.
    const auto &f2 = fichas[1];
    // The key keeps the series as the file writes it, although "ZZZ" is no known series and the
    // period itself is stored under the fallback series 1. Were the key built from the stored
    // series, the last due-date row would not find this period.
    EXPECT_EQ(texto(f2[0]), "ZZZ 502 2025");
    EXPECT_EQ(f2[4].toInt(), 0);
    EXPECT_EQ(f2[5].toInt(), 12);
    EXPECT_EQ(f2[7].toInt(), 1);
    EXPECT_EQ(f2[8].toInt(), 1);
    EXPECT_EQ(f2[9].toInt(), 1);
    EXPECT_EQ(f2[10].toInt(), 3);

    // Lines are read for the first period only and in number order, so that row i can be compared
    // with entry i of the table that follows.
    const auto lineas = consultar(
        QStringLiteral(
            "SELECT NUMEROLINEA, IDARTICULO, NOMBREARTICULO, CANTIDAD, PRECIO, IMPORTELINEA, IDALMACENLINEA, ANIO "
            "FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1 ORDER BY NUMEROLINEA")
            .arg(f1[16].toInt()));
    ASSERT_EQ(lineas.size(), 3);
    // The second entry is a line whose article code, NOEXISTE, is not in the database: the line is
    // still stored, with its own text and article 1, the same article that the second period falls
    // back to.
    const struct {
        int numero, articulo;
        const char *nombre;
        double precio;
    } esperadas[] = {{1, 2, "Revisión ascensor", 1200.5}, {2, 1, "Visita extra", 0.0}, {3, 4, "Climatización", 300.0}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lineas[i][0].toInt(), esperadas[i].numero);
        EXPECT_EQ(lineas[i][1].toInt(), esperadas[i].articulo);
        EXPECT_EQ(texto(lineas[i][2]), QString::fromUtf8(esperadas[i].nombre));
        // The quantity is 1 on these lines, so the line's amount must equal its price: 1 x 1200.5
        // = 1200.5 for the first. That is why the two checks after this one share the same
        // expected number.
        EXPECT_DOUBLE_EQ(lineas[i][3].toDouble(), 1.0);
        EXPECT_DOUBLE_EQ(lineas[i][4].toDouble(), esperadas[i].precio);
        EXPECT_DOUBLE_EQ(lineas[i][5].toDouble(), esperadas[i].precio);
        EXPECT_EQ(lineas[i][6].toInt(), 2);
        EXPECT_EQ(lineas[i][7].toInt(), 2025);
    }
    // The second record had its values 11, 14 and 20 emptied, and a concept without a code makes
    // no line. Its period therefore stands with none, which is not an error and adds nothing to
    // the log.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1")
                         .arg(f2[16].toInt())),
              0);

    // The text keeps its %1 open because it is filled twice, once for each period. QString::arg
    // returns a new string, so the first use leaves the pattern intact for the second.
    const QString sqlEnvio = QStringLiteral(
        "SELECT NOMBREDIRECCION, NIFDIRECCION, DIRECCIONNORMAL, LOCALIDADNORMAL, CODIGOPOSTALNORMAL, "
        "PROVINCIANORMAL, PAISNORMAL, TELEFONONORMAL, IDFORMADISTRIBUCION, ORDEN, APLICARVACACIONESSN, IDCLIENTE, "
        "EMAILNORMAL, ANIO FROM CONTRATOSENVIOS WHERE IDCONTRATOSFICHA = %1");
    const auto e1 = consultar(sqlEnvio.arg(f1[16].toInt()));
    ASSERT_EQ(e1.size(), 1);
    // The first shipping address of the customer by name.
    EXPECT_EQ(texto(e1[0][0]), "Hotel Las Arenas");
    EXPECT_EQ(texto(e1[0][1]), "A46102349");
    EXPECT_EQ(texto(e1[0][2]), QStringLiteral("C/ Eugenia Viñes, 22"));
    EXPECT_EQ(texto(e1[0][7]), "963 120 450");
    // The distribution form is found by the code in value 44 of the record. The second contract
    // has that value empty, and its address below is stored with a null form instead of failing.
    EXPECT_EQ(e1[0][8].toInt(), 900);
    EXPECT_EQ(e1[0][9].toInt(), 1);
    EXPECT_EQ(e1[0][10].toInt(), 0);
    EXPECT_EQ(e1[0][11].toInt(), 1);
    EXPECT_TRUE(e1[0][12].isNull());
    EXPECT_EQ(e1[0][13].toInt(), 2025);  // the period's year
    // A customer without shipping addresses: its own address.
    const auto e2 = consultar(sqlEnvio.arg(f2[16].toInt()));
    ASSERT_EQ(e2.size(), 1);
    EXPECT_EQ(texto(e2[0][0]), QStringLiteral("Asesoría Fiscal Centro"));
    EXPECT_EQ(texto(e2[0][2]), QStringLiteral("C/ Mayor, 12, 2º A"));
    EXPECT_EQ(texto(e2[0][3]), "MADRID");
    EXPECT_EQ(texto(e2[0][4]), "28013");
    EXPECT_TRUE(e2[0][8].isNull());
    EXPECT_EQ(e2[0][13].toInt(), 2025);

    // Both periods' due dates come in one list ordered by date, not by contract or by position in
    // the file. The row of 502, written last, is dated 1 February and so comes first.
    const auto vtos = consultar(
        QStringLiteral("SELECT IDCONTRATOSFICHA, FECHAVENCIMIENTO, IMPORTE, FACTURADO, CONFIRMADO, OBSERVACIONES, "
                       "ANIO, USUARIOALTA "
                       "FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA IN (%1, %2) ORDER BY FECHAVENCIMIENTO")
            .arg(f1[16].toInt())
            .arg(f2[16].toInt()));
    // Five rows were written and four are stored; the missing one is the fourth, already accounted
    // for in the log.
    ASSERT_EQ(vtos.size(), 4);
    // The collected amount decides only whether a due date counts as billed: "375,13" gives 1,
    // while "0", blanks and even "abc" give 0. Unlike the amount itself, a collected value that is
    // no number does not send the row to the log.
    const struct {
        int ficha;
        QDate fecha;
        double importe;
        int facturado;
    } ev[] = {{f2[16].toInt(), QDate(2025, 2, 1), 99.9, 0},
              {f1[16].toInt(), QDate(2025, 3, 1), 375.13, 1},
              {f1[16].toInt(), QDate(2025, 6, 1), 375.12, 0},
              {f1[16].toInt(), QDate(2025, 9, 1), 375.12, 0}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(vtos[i][0].toInt(), ev[i].ficha);
        EXPECT_EQ(vtos[i][1].toDateTime().date(), ev[i].fecha);
        EXPECT_NEAR(vtos[i][2].toDouble(), ev[i].importe, 0.001);
        EXPECT_EQ(vtos[i][3].toInt(), ev[i].facturado);
        EXPECT_EQ(vtos[i][4].toInt(), 0);
        // This remark marks the due dates that the import stored. The tests below count by it,
        // since the demo database may hold other due dates that must not enter the count.
        EXPECT_EQ(texto(vtos[i][5]), "Traspasado desde Kelvo");
        EXPECT_EQ(vtos[i][6].toInt(), 2025);
        EXPECT_EQ(vtos[i][7].toInt(), 2);
    }
}

// One way for a contract record to fail as a whole: what is altered in the default record and the
// one line the log must then hold.
struct CasoFallido {
    const char *nombre;
    // Keyed by zero-based position in the record, as in contrato(). Position 1 is of no use here,
    // because the test sets the number itself.
    std::map<int, QString> cambios;
    const char *mensaje;  // the log line of the failed record (line 2)
    int sinUltimos = 0;   // values left off the end of the record
};

// A fixture of its own because value parameters need WithParamInterface. GoogleTest builds a new
// fixture for each case, so a case runs its import without meeting the contracts of another.
class RegistroFallido : public TraspasoPrueba, public ::testing::WithParamInterface<CasoFallido> {};

// The failing record stands between two good ones. This shows both halves of the rule: its header,
// period and lines are undone together, while the record before it stays stored and the one after
// it is still read.
TEST_P(RegistroFallido, SeAnotaConSuLineaYNoDejaNadaDelContrato) {
    std::map<int, QString> cambios = GetParam().cambios;
    // Every case gets number 502, so that the expected messages and the key "CTR 502 2025" below
    // hold whatever else the case changes.
    cambios[1] = "502";
    // section() includes both ends, so 0 to 47 keeps all 48 values. With sinUltimos at 2 it keeps
    // 0 to 45, which makes the 46 values that the message of the short record speaks of.
    const QString fallido = contrato(cambios).section(QLatin1Char('\t'), 0, 47 - GetParam().sinUltimos);
    escribir(QStringLiteral("XCONTRAT.TXT"), {contrato(), fallido, contrato({{1, "503"}})});
    // A due date is given to the failed contract and another to the last good one. The first must
    // end in its own log, because no period received its key; the second must be stored.
    escribir(QStringLiteral("XLCONTRA.TXT"),
             {vencimiento("502", "01/03/2025", "10", "0"), vencimiento("503", "01/03/2025", "10", "0")});
    traspasar();

    // The comparison is with the whole list, so it also proves that the two good records left no
    // line of their own.
    EXPECT_EQ(log(QStringLiteral("ErrorContratos.Log")), QStringList{QString::fromUtf8(GetParam().mensaje)});
    EXPECT_EQ(log(QStringLiteral("ErrorVtos.Log")),
              QStringList{QStringLiteral("Línea 1: Error en el traspaso de Vencimientos. Codigo: CTR 502 2025. Fecha: "
                                         "01/03/2025. Importe: 10. Importe Cobrado: 0. Error: Ningún periodo "
                                         "traspasado tiene la clave 'CTR 502 2025'")});
    // The records around it are stored; of the failed one nothing at all.
    EXPECT_EQ(consultar(QStringLiteral("SELECT CODIGO FROM CONTRATOSCABECERA WHERE IDCONTRATOSTIPOS = 900 ORDER BY 1")),
              (QList<QVector<QVariant>>{{QVariant("501")}, {QVariant("503")}}));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE CLAVETRASCOBOL = 'CTR 502 2025'")), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
                                    "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.IDCONTRATOSTIPOS = 900")),
              2);
    // The default record yields three lines, and two contracts were stored: 2 x 3 = 6. Any line
    // left behind by a failed record would still be joined to a period of this type and raise the
    // count.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN L JOIN CONTRATOSFICHA F ON "
                                    "F.IDCONTRATOSFICHA = L.IDCONTRATOSFICHA JOIN CONTRATOSCABECERA C ON "
                                    "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.IDCONTRATOSTIPOS = 900")),
              6);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE OBSERVACIONES = "
                                    "'Traspasado desde Kelvo'")),
              1);
}

// Messages with "Fallo al insertar la ficha" come from a failure at the period, when the header
// has already been dealt with; those cases check that the header is undone too. The first two fail
// earlier, on the customer and the signing date. The function at the end turns the case's name
// into the test's suffix, so names must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Casos, RegistroFallido,
    ::testing::Values(
        CasoFallido{"cliente_inexistente",
                    {{3, "99999.2"}, {4, "Nadie"}},
                    "Línea 2: Error en el traspaso de Contratos. Codigo: CTR 502 / Nombre: Nadie El Cliente: 99999.2 "
                    "Nadie No Existe."},
        CasoFallido{"fecha_firma_vacia",
                    {{5, ""}},
                    "Línea 2: Error en el traspaso de Contratos. Codigo: CTR 502 / Nombre: Hotel Las Arenas. Error: '' "
                    "no es una fecha válida"},
        CasoFallido{"fecha_inicio_mala",
                    {{6, "31/02/2025"}},
                    "Línea 2: Error en el traspaso de Contratos. Codigo: CTR 502 / Nombre: Hotel Las Arenas. Fallo al "
                    "insertar la ficha. Error: '31/02/2025' no es una fecha válida"},
        CasoFallido{"total_con_punto",
                    {{41, "1.500,50"}},
                    "Línea 2: Error en el traspaso de Contratos. Codigo: CTR 502 / Nombre: Hotel Las Arenas. Fallo al "
                    "insertar la ficha. Error: '1.500,50' no es un valor real válido (se escribe con coma decimal y "
                    "sin separador de miles)"},
        CasoFallido{"total_con_punto_decimal",
                    {{41, "12.5"}},
                    "Línea 2: Error en el traspaso de Contratos. Codigo: CTR 502 / Nombre: Hotel Las Arenas. Fallo al "
                    "insertar la ficha. Error: '12.5' no es un valor real válido (se escribe con coma decimal y "
                    "sin separador de miles)"},
        CasoFallido{"total_vacio",
                    {{41, ""}},
                    "Línea 2: Error en el traspaso de Contratos. Codigo: CTR 502 / Nombre: Hotel Las Arenas. Fallo al "
                    "insertar la ficha. Error: '' no es un valor real válido (se escribe con coma decimal y "
                    "sin separador de miles)"},
        // One value short is an empty last value; two short is a record cut off.
        CasoFallido{
            "registro_corto", {}, "Línea 2: Faltan valores en el registro: se esperaba el valor 48 y hay 46", 2}),
    [](const ::testing::TestParamInfo<CasoFallido> &i) { return std::string(i.param.nombre); });

// Codes that only another company (or another group of companies) holds are
// not found: a customer of another group fails the contract, and a
// distribution form of another company is left off its address.
TEST_F(TraspasoContratos, LosCodigosSeBuscanSoloEntreLasFilasDeLaEmpresaActiva) {
    ejecutar(QStringLiteral("INSERT INTO GRUPOEMPRESAS (IDGRUPOEMPRESAS, CODIGO, NOMBRE) VALUES (2, 'G02', 'Otro')"));
    ejecutar(
        QStringLiteral("INSERT INTO CLIENTES (IDCLIENTES, CODIGO, NOMBRE, GRUPOEMPRESAS) VALUES (990, '00099', "
                       "'Cliente de otro grupo', 2)"));
    // The form exists, with the very code that the second record carries, but under company 2. A
    // search by code alone would find it.
    ejecutar(
        QStringLiteral("INSERT INTO CONTRATOSFORMADISTRIBUCION (IDCONTRATOSFORMADISTRIBUCION, NOMBRE, CODIGO, "
                       "EMPRESA) VALUES (901, 'De la otra empresa', 'OTR', 2)"));
    escribir(QStringLiteral("XCONTRAT.TXT"),
             {contrato({{3, "00099"}}), contrato({{1, "502"}, {3, "00010"}, {44, "OTR"}})});
    // The due-date file is written even with no records, because a run without that file ends in
    // an exception.
    escribir(QStringLiteral("XLCONTRA.TXT"), {});
    traspasar();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSCABECERA WHERE IDCLIENTE = 990")), 0);
    const QStringList errores = log(QStringLiteral("ErrorContratos.Log"));
    EXPECT_TRUE(errores.join('\n').contains(QStringLiteral("El Cliente: 00099"))) << errores.join('\n').toStdString();
    // One address in all: the contract of customer 00099 failed and left none, and the other kept
    // its address although its distribution form was not found. The next check makes sure that the
    // foreign form was not the one stored.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSENVIOS E JOIN CONTRATOSFICHA F ON "
                                    "F.IDCONTRATOSFICHA = E.IDCONTRATOSFICHA JOIN CONTRATOSCABECERA C ON "
                                    "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.IDCONTRATOSTIPOS = 900")),
              1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSENVIOS WHERE IDFORMADISTRIBUCION = 901")), 0);
}

// Tells a part that may be lost from a record that must fail. A refused line or shipping address
// is noted in the log and skipped, while the contract, its period and the rest of its parts are
// stored, and so its due dates find it.
TEST_F(TraspasoContratos, LineaODireccionQueFallaSeSaltaYElContratoQuedaConSusVencimientos) {
    // The customer 10's addresses are refused by the database.
    ejecutar(QStringLiteral("ALTER TABLE CONTRATOSENVIOS ADD CONSTRAINT CHK_PRUEBA_ENVIO CHECK (IDCLIENTE <> 10)"));
    escribir(QStringLiteral("XCONTRAT.TXT"),
             {contrato({{13, "12.500"}, {16, "7,5"}}), contrato({{1, "502"}, {3, "00010"}, {4, "Asesoría"}})});
    escribir(QStringLiteral("XLCONTRA.TXT"),
             {vencimiento("501", "01/03/2025", "10", "0"), vencimiento("502", "01/03/2025", "20", "0")});
    traspasar();

    // An entry in this log does not mean that the contract is missing: both contracts have one
    // here and both are stored. The text "que no se traspasa" refers to the line or the address
    // only.
    EXPECT_EQ(log(QStringLiteral("ErrorContratos.Log")).size(), 2)
        << log("ErrorContratos.Log").join('\n').toStdString();
    EXPECT_EQ(log(QStringLiteral("ErrorContratos.Log")).value(0),
              QStringLiteral("Línea 1: Error en el traspaso de Contratos. Codigo: CTR 501 / Nombre: Hotel Las Arenas. "
                             "Fallo al insertar la línea 1 (MANT-ASC), que no se traspasa. Error: '12.500' no es un "
                             "valor real válido (se escribe con coma decimal y sin separador de miles)"));
    // Only the beginning is compared, since what follows "Error: " is the database's own message
    // about the broken constraint.
    EXPECT_TRUE(
        log(QStringLiteral("ErrorContratos.Log"))
            .value(1)
            .startsWith(QStringLiteral(
                "Línea 2: Error en el traspaso de Contratos. Codigo: CTR 502 / Nombre: Asesoría. Fallo al insertar la "
                "dirección de envío, que no se traspasa. Error: ")))
        << log("ErrorContratos.Log").value(1).toStdString();
    EXPECT_FALSE(existe(QStringLiteral("ErrorVtos.Log"))) << log("ErrorVtos.Log").join('\n').toStdString();

    // Both contracts stay, with their periods and due dates.
    const auto fichas = consultar(QStringLiteral(
        "SELECT C.CODIGO, F.IDCONTRATOSFICHA, (SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V WHERE V.IDCONTRATOSFICHA = "
        "F.IDCONTRATOSFICHA), (SELECT COUNT(*) FROM CONTRATOSENVIOS E WHERE E.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA) "
        "FROM CONTRATOSCABECERA C JOIN CONTRATOSFICHA F ON F.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA "
        "WHERE C.IDCONTRATOSTIPOS = 900 ORDER BY C.CODIGO"));
    // The columns after the id are the counts of due dates and of addresses. The first contract
    // has one of each; the second has its due date and no address.
    ASSERT_EQ(fichas.size(), 2);
    EXPECT_EQ(fichas[0][2].toInt(), 1);
    EXPECT_EQ(fichas[0][3].toInt(), 1);
    EXPECT_EQ(fichas[1][2].toInt(), 1);
    EXPECT_EQ(fichas[1][3].toInt(), 0);
    // The skipped line keeps its number: the others are 2 and 3, as they would have been.
    const auto lineas = consultar(QStringLiteral("SELECT NUMEROLINEA, PRECIO FROM CONTRATOSLINEASALBARAN WHERE "
                                                 "IDCONTRATOSFICHA = %1 ORDER BY NUMEROLINEA")
                                      .arg(fichas[0][1].toInt()));
    ASSERT_EQ(lineas.size(), 2);
    EXPECT_EQ(lineas[0][0].toInt(), 2);
    EXPECT_DOUBLE_EQ(lineas[0][1].toDouble(), 7.5);
    EXPECT_EQ(lineas[1][0].toInt(), 3);
    // The refused address took nothing else with it: the second contract keeps its three lines.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1")
                         .arg(fichas[1][1].toInt())),
              3);
}

// A record whose last column is empty ends at the tab before it, or one value
// short: that value is empty, in both files. A record short by more is refused.
TEST_F(TraspasoContratos, UnUltimoValorVacioEsUnValorVacio) {
    const QString sinPago = contrato({{1, "502"}, {47, ""}});
    // The test rests on this: the last value is empty, so the record ends in a tab. If contrato()
    // gained another value after it, the chopped record below would no longer be one value short,
    // and this line would say so.
    ASSERT_TRUE(sinPago.endsWith(QLatin1Char('\t')));
    // chopped(1) removes that last tab and leaves 47 values. The number is replaced together with
    // the tabs around it, so a 502 inside another value would stay untouched.
    escribir(QStringLiteral("XCONTRAT.TXT"), {contrato(), sinPago, sinPago.chopped(1).replace("\t502\t", "\t503\t")});
    const QString cobradoVacio = vencimiento("501", "01/03/2025", "10", "");
    // The four rows hold six values with the last one empty, five, six, and four. The first three
    // are accepted; the fourth lacks its amount as well as the collected value, and is refused at
    // value 5.
    escribir(QStringLiteral("XLCONTRA.TXT"), {cobradoVacio, cobradoVacio.chopped(1).replace("01/03/2025", "01/04/2025"),
                                              vencimiento("502", "01/05/2025", "20", "5"),
                                              QStringList{"CTR", "503", "2025", "01/06/2025"}.join(QLatin1Char('\t'))});
    traspasar();

    EXPECT_FALSE(existe(QStringLiteral("ErrorContratos.Log"))) << log("ErrorContratos.Log").join('\n').toStdString();
    EXPECT_EQ(log(QStringLiteral("ErrorVtos.Log")),
              QStringList{QStringLiteral("Línea 4: Faltan valores en el registro: se esperaba el valor 5 y hay 4")});
    // The contracts without a payment form code are stored whole, as one whose code is not found.
    EXPECT_EQ(
        consultar(QStringLiteral("SELECT C.CODIGO, F.TOTALALBARAN FROM CONTRATOSCABECERA C JOIN CONTRATOSFICHA F "
                                 "ON F.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA WHERE C.IDCONTRATOSTIPOS = 900 "
                                 "ORDER BY 1")),
        (QList<QVector<QVariant>>{{QVariant("501"), QVariant(1500.5)},
                                  {QVariant("502"), QVariant(1500.5)},
                                  {QVariant("503"), QVariant(1500.5)}}));
    // An empty amount collected is a due date not billed.
    EXPECT_EQ(
        consultar(QStringLiteral("SELECT EXTRACT(MONTH FROM FECHAVENCIMIENTO), FACTURADO FROM "
                                 "CONTRATOSVENCIMIENTOS WHERE OBSERVACIONES = 'Traspasado desde Kelvo' ORDER BY 1")),
        (QList<QVector<QVariant>>{{QVariant(3), QVariant(0)}, {QVariant(4), QVariant(0)}, {QVariant(5), QVariant(1)}}));
}

// A UTF-8 file's character that the database cannot hold: its record goes to the
// log naming the character (in the file's code page), the others are imported.
TEST_F(TraspasoContratos, UnCaracterQueLaBaseNoAdmiteVaAlLogYLosDemasSeTraspasan) {
    QFile f(carpeta_.filePath(QStringLiteral("XCONTRAT.TXT")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The database can hold the "ñ" of the third name but not the "Ł" of the second. Together they
    // show that the limit is the database's character set and not just any letter beyond ASCII.
    for (const QString &r : {contrato(), contrato({{1, "502"}, {4, QStringLiteral("Łódź")}}),
                             contrato({{1, "503"}, {4, QStringLiteral("Peña")}})})
        f.write(r.toUtf8() + "\r\n");
    f.close();
    escribir(QStringLiteral("XLCONTRA.TXT"), {});
    traspasar();

    QFile l(carpeta_.filePath(QStringLiteral("ErrorContratos.Log")));
    ASSERT_TRUE(l.open(QIODevice::ReadOnly));
    // The log is read as UTF-8, the encoding the contracts file was written in here. This lets the
    // name appear in it with the very letter that the database refused.
    const QStringList lineas = QString::fromUtf8(l.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(lineas.size(), 1);
    EXPECT_TRUE(
        lineas[0].startsWith(QStringLiteral("Línea 2: Error en el traspaso de Contratos. Codigo: CTR 502 / "
                                            "Nombre: Łódź")))
        << lineas[0].toStdString();
    EXPECT_TRUE(lineas[0].contains(QStringLiteral("Valor no admitido en el parámetro"))) << lineas[0].toStdString();
    EXPECT_TRUE(lineas[0].contains(QStringLiteral("«Ł» (U+0141)"))) << lineas[0].toStdString();
    EXPECT_EQ(consultar(QStringLiteral("SELECT CODIGO, NOMBRE FROM CONTRATOSCABECERA WHERE IDCONTRATOSTIPOS = 900 "
                                       "ORDER BY 1")),
              (QList<QVector<QVariant>>{{QVariant("501"), QVariant(QStringLiteral("Hotel Las Arenas / 00001.1 / 501"))},
                                        {QVariant("503"), QVariant(QStringLiteral("Peña / 00001.1 / 503"))}}));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE CLAVETRASCOBOL = 'CTR 502 2025'")), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSCABECERA WHERE NOMBRE CONTAINING '?'")), 0);
}

// A text longer than its column is refused, never stored cut: the contract whose
// name does not fit goes to the log with the reason, a concept line whose text
// does not fit is left out with its note, and the other records are imported.
TEST_F(TraspasoContratos, UnTextoMasLargoQueSuColumnaVaAlLogSinCortarseYLosDemasSeTraspasan) {
    // The header's name is "name / customer / number": 112 characters of name fill its 128.
    const QString justo(112, QLatin1Char('j'));
    // What follows the name, " / 00001.1 / 502", takes 3 + 7 + 3 + 3 = 16 characters. So 112 + 16
    // = 128 fits exactly, and 113 + 16 = 129 is one too many.
    const QString largo(113, QLatin1Char('l'));
    // Value 15 is the text of the second line, whose column holds 1024 characters; 1025 is the
    // shortest text that does not fit. The three records thus try the name's limit from both sides
    // and the line's from above.
    escribir(QStringLiteral("XCONTRAT.TXT"), {contrato({{4, justo}}), contrato({{1, "502"}, {4, largo}}),
                                              contrato({{1, "503"}, {15, QString(1025, QLatin1Char('n'))}})});
    escribir(QStringLiteral("XLCONTRA.TXT"), {});
    traspasar();

    // The log gives the refused name in full, all 113 characters of it. The second entry is only a
    // note on a skipped line, and contract 503 is among those stored.
    EXPECT_EQ(
        log(QStringLiteral("ErrorContratos.Log")),
        (QStringList{QStringLiteral("Línea 2: Error en el traspaso de Contratos. Codigo: CTR 502 / Nombre: ") + largo +
                         QStringLiteral(". Error: Valor no admitido en el parámetro NOMBRE: el texto tiene 129 "
                                        "caracteres y caben 128."),
                     QStringLiteral("Línea 3: Error en el traspaso de Contratos. Codigo: CTR 503 / Nombre: Hotel Las "
                                    "Arenas. Fallo al insertar la línea 2 (NOEXISTE), que no se traspasa. Error: "
                                    "Valor no admitido en el parámetro NOMBREARTICULO: el texto tiene 1025 "
                                    "caracteres y caben 1024.")}));
    // The name that fills its column comes back whole, suffix included, so the limit itself is
    // accepted and nothing is cut from its end.
    EXPECT_EQ(
        consultar(QStringLiteral("SELECT CODIGO, NOMBRE FROM CONTRATOSCABECERA WHERE IDCONTRATOSTIPOS = 900 "
                                 "ORDER BY 1")),
        (QList<QVector<QVariant>>{{QVariant("501"), QVariant(justo + QStringLiteral(" / 00001.1 / 501"))},
                                  {QVariant("503"), QVariant(QStringLiteral("Hotel Las Arenas / 00001.1 / 503"))}}));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE CLAVETRASCOBOL = 'CTR 502 2025'")), 0);
    // Contract 503 keeps its other two lines.
    EXPECT_EQ(consultar(QStringLiteral("SELECT L.NUMEROLINEA, L.NOMBREARTICULO FROM CONTRATOSLINEASALBARAN L JOIN "
                                       "CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = L.IDCONTRATOSFICHA WHERE "
                                       "F.CLAVETRASCOBOL = 'CTR 503 2025' ORDER BY 1")),
              (QList<QVector<QVariant>>{{QVariant(1), QVariant(QStringLiteral("Revisión ascensor"))},
                                        {QVariant(3), QVariant(QStringLiteral("Climatización"))}}));
}

// Needs no database: it tries the reading of amounts by itself, which the totals, prices and
// due-date amounts above depend on.
TEST(TraspasoImportes, ComaDecimalSinSeparadorDeMiles) {
    // A point is refused wherever it stands, so "12.500" is taken neither as 12.5 nor as 12500.
    // Blanks before the number are accepted, but not inside it. Digits may be missing on one side
    // of the comma, as in ",5" and "7,", but not on both. An exponent, a second comma or an empty
    // text is no number.
    const struct {
        const char *texto;
        bool valido;
        double valor;
    } casos[] = {
        {"12,5", true, 12.5},  {"1200", true, 1200},   {"-3,25", true, -3.25},       {"+4", true, 4},
        {",5", true, 0.5},     {"7,", true, 7},        {"  375,125", true, 375.125}, {"12.500", false, 0},
        {"375.125", false, 0}, {"1.200,50", false, 0}, {"12.5", false, 0},           {"", false, 0},
        {",", false, 0},       {"-", false, 0},        {"1,2,3", false, 0},          {"1 200", false, 0},
        {"1e3", false, 0},     {"abc", false, 0},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.texto);
        const auto v = traspaso::LeerReal(QString::fromLatin1(c.texto));
        // The check on has_value() must be an ASSERT, because the value is read from the optional
        // right after it.
        ASSERT_EQ(v.has_value(), c.valido);
        if (c.valido) {
            EXPECT_DOUBLE_EQ(*v, c.valor);
        } else {
            // Real and LeerReal judge these texts alike but report differently: LeerReal returns
            // an empty optional, while Real throws, with the exception that carries the reason
            // into the log.
            EXPECT_THROW(traspaso::Real(QString::fromLatin1(c.texto)), std::runtime_error);
        }
    }
}

struct CasoVencimiento {
    const char *nombre;
    // The texts are written to the file and expected again in the log just as they stand, so even
    // an amount or a date that cannot be read is shown to the user as the file had it.
    const char *fecha, *importe, *cobrado;
    const char *error;  // the reason at the end of the log line
};

class VencimientoFallido : public TraspasoPrueba, public ::testing::WithParamInterface<CasoVencimiento> {};

// The contract itself is good, so the period and its key exist, and the failure can only come from
// the row's own date or amount.
TEST_P(VencimientoFallido, SeAnotaConSuMotivo) {
    const CasoVencimiento &c = GetParam();
    escribir(QStringLiteral("XCONTRAT.TXT"), {contrato()});
    // The second row is good and follows the bad one, which shows that a failed due date does not
    // stop the reading of the file.
    escribir(QStringLiteral("XLCONTRA.TXT"),
             {vencimiento("501", QString::fromLatin1(c.fecha), QString::fromLatin1(c.importe),
                          QString::fromLatin1(c.cobrado)),
              vencimiento("501", "01/06/2025", "10", "0")});
    traspasar();
    // The four texts are passed to a single arg() call, which fills all the places in one pass, so
    // a percent sign inside one of them would not be taken for another place. With an empty date
    // the line reads "Fecha: . Importe: 10."
    EXPECT_EQ(log(QStringLiteral("ErrorVtos.Log")),
              QStringList{QStringLiteral("Línea 1: Error en el traspaso de Vencimientos. Codigo: CTR 501 2025. Fecha: "
                                         "%1. Importe: %2. Importe Cobrado: %3. Error: %4")
                              .arg(QString::fromLatin1(c.fecha), QString::fromLatin1(c.importe),
                                   QString::fromLatin1(c.cobrado), QString::fromUtf8(c.error))});
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE OBSERVACIONES = "
                                    "'Traspasado desde Kelvo'")),
              1);
}

// The collected amount is "0" in all three cases, since only the date and the amount can make a
// row fail on what it holds.
INSTANTIATE_TEST_SUITE_P(
    Casos, VencimientoFallido,
    ::testing::Values(
        CasoVencimiento{"importe_con_punto", "01/03/2025", "12.500", "0",
                        "'12.500' no es un valor real válido (se escribe con coma decimal y sin separador de miles)"},
        CasoVencimiento{"fecha_imposible", "31/02/2025", "10", "0", "'31/02/2025' no es una fecha válida"},
        CasoVencimiento{"fecha_vacia", "", "10", "0", "'' no es una fecha válida"}),
    [](const ::testing::TestParamInfo<CasoVencimiento> &i) { return std::string(i.param.nombre); });

TEST_F(TraspasoContratos, FicheroUtf8SinSaltoFinalSeTraspasaEnteroSinErrores) {
    // Saved by another program: UTF-8, LF breaks, no break after the last record.
    QFile f(carpeta_.filePath(QStringLiteral("XCONTRAT.TXT")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(contrato({{4, QStringLiteral("Peña Ibáñez")}}).toUtf8() + "\n" +
            contrato({{1, "502"}, {4, QStringLiteral("Último")}}).toUtf8());
    // Closing writes out what is still in the buffer. The import opens the file by itself and
    // would otherwise find it incomplete.
    f.close();
    // The due date belongs to the second contract, the one with no break after it. It is stored
    // only if that last record was read to its end and its period got the key.
    escribir(QStringLiteral("XLCONTRA.TXT"), {vencimiento("502", "01/03/2025", "10", "0")});
    traspasar();

    EXPECT_FALSE(existe(QStringLiteral("ErrorContratos.Log")));
    EXPECT_FALSE(existe(QStringLiteral("ErrorVtos.Log")));
    EXPECT_EQ(consultar(QStringLiteral("SELECT NOMBRE FROM CONTRATOSCABECERA WHERE IDCONTRATOSTIPOS = 900 ORDER BY "
                                       "CODIGO")),
              (QList<QVector<QVariant>>{{QVariant(QStringLiteral("Peña Ibáñez / 00001.1 / 501"))},
                                        {QVariant(QStringLiteral("Último / 00001.1 / 502"))}}));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE OBSERVACIONES = "
                                    "'Traspasado desde Kelvo'")),
              1);
}

// Without overwriting, each run adds a contract: the code already taken gets a digit after it, so
// three runs give 501, 5010 and 5011. The due dates follow the key, which passes to the newest
// period each time.
TEST_F(TraspasoContratos, RepetirSinSobreescribirDaOtroCodigoYLlevaLosVencimientosALaFichaNueva) {
    escribir(QStringLiteral("XCONTRAT.TXT"), {contrato()});
    escribir(QStringLiteral("XLCONTRA.TXT"), {vencimiento("501", "01/03/2025", "10", "0")});
    traspasar();
    traspasar();
    traspasar();
    EXPECT_FALSE(existe(QStringLiteral("ErrorContratos.Log")));
    EXPECT_EQ(consultar(QStringLiteral("SELECT CODIGO FROM CONTRATOSCABECERA WHERE IDCONTRATOSTIPOS = 900 ORDER BY 1")),
              (QList<QVector<QVariant>>{{QVariant("501")}, {QVariant("5010")}, {QVariant("5011")}}));
    // Only the newest period keeps the key, and it received the due dates of the last run.
    const auto claves = consultar(QStringLiteral(
        "SELECT C.CODIGO, F.CLAVETRASCOBOL, (SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V WHERE "
        "V.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA) FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
        "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.IDCONTRATOSTIPOS = 900 ORDER BY C.CODIGO"));
    ASSERT_EQ(claves.size(), 3);
    // The older periods lose the key and may hold null or an empty text; texto() accepts either.
    EXPECT_EQ(texto(claves[0][1]), "");
    EXPECT_EQ(texto(claves[1][1]), "");
    EXPECT_EQ(texto(claves[2][1]), "CTR 501 2025");
    // One due date for each period, not three on the last: every run gave its due date to the
    // period that held the key at that moment, and a later move of the key leaves due dates where
    // they are.
    EXPECT_EQ(claves[0][2].toInt(), 1);
    EXPECT_EQ(claves[1][2].toInt(), 1);
    EXPECT_EQ(claves[2][2].toInt(), 1);
}

// Within one run the key moves to each newer period stored, and stays where it was
// when the newer record fails after taking it away (its savepoint gives it back).
TEST_F(TraspasoContratos, LaClaveSigueAlUltimoPeriodoGuardadoDentroDeUnaEjecucion) {
    // The file has the same contract twice, and segundo is its second record. The due date is read
    // after both, so the contract it ends in shows which period held the key at the end of the
    // contracts.
    struct Caso {
        const char *nombre;
        bool sobreescribir;
        QString segundo;
        const char *codigoConVencimiento;
        int contratos;
    };
    // Total "12.5" fails at the period, after the key was taken from the first one. Without
    // overwriting, a good second record becomes 5010 and gets the due date, and a failed one
    // leaves it with 501. With overwriting there is one contract 501 in both cases: the new one if
    // it could be stored, otherwise the first, restored.
    const Caso casos[] = {
        {"el segundo se guarda", false, contrato(), "5010", 2},
        {"el segundo falla en la ficha", false, contrato({{41, "12.5"}}), "501", 1},
        {"el segundo sobreescribe", true, contrato(), "501", 1},
        {"el segundo sobreescribe y falla", true, contrato({{41, "12.5"}}), "501", 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The cases share one database and one folder. Contracts left by the case before would
        // take code 501 and shift the expected codes, and the log of a case that fails on purpose
        // would stay for the next.
        ejecutar(QStringLiteral("DELETE FROM CONTRATOSCABECERA WHERE IDCONTRATOSTIPOS = 900"));
        QFile::remove(carpeta_.filePath(QStringLiteral("ErrorContratos.Log")));
        escribir(QStringLiteral("XCONTRAT.TXT"), {contrato(), c.segundo});
        escribir(QStringLiteral("XLCONTRA.TXT"), {vencimiento("501", "01/03/2025", "10", "0")});
        traspasar(c.sobreescribir);
        // In none of the cases may the due date be left without a period, not even when the second
        // record fails.
        EXPECT_FALSE(existe(QStringLiteral("ErrorVtos.Log")));
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSCABECERA WHERE IDCONTRATOSTIPOS = 900")),
                  c.contratos);
        EXPECT_EQ(consultar(QStringLiteral(
                      "SELECT C.CODIGO FROM CONTRATOSVENCIMIENTOS V JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = "
                      "V.IDCONTRATOSFICHA JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA "
                      "WHERE C.IDCONTRATOSTIPOS = 900")),
                  (QList<QVector<QVariant>>{{QVariant(QString::fromLatin1(c.codigoConVencimiento))}}));
        // Exactly one period holds the key: two would leave the due date's period open to chance,
        // and none would leave it without one.
        EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE CLAVETRASCOBOL = 'CTR 501 2025'")),
                  1);
    }
}

TEST_F(TraspasoContratos, SinCodigoLibreFallaConSuMensaje) {
    // The round with -1 stores code 501 itself and rounds 0 to 19 store 5010 to 50119, with ids
    // 90000 to 90020. These are 21 contracts, which leave the import no code to give.
    for (int i = -1; i < 20; ++i)
        ejecutar(QStringLiteral("INSERT INTO CONTRATOSCABECERA (IDCONTRATOSCABECERA, IDCONTRATOSTIPOS, IDCLIENTE, "
                                "CODIGO, NOMBRE) VALUES (%1, 900, 1, '%2', 'previo')")
                     .arg(90000 + i + 1)
                     .arg(i < 0 ? QStringLiteral("501") : QStringLiteral("501%1").arg(i)));
    escribir(QStringLiteral("XCONTRAT.TXT"), {contrato()});
    escribir(QStringLiteral("XLCONTRA.TXT"), {});
    traspasar();
    EXPECT_EQ(log(QStringLiteral("ErrorContratos.Log")),
              QStringList{QStringLiteral("Línea 1: Error en el traspaso de Contratos. Codigo: CTR 501 / Nombre: Hotel "
                                         "Las Arenas Ya existe muchas veces debería de sobreescribir datos.")});
    // Still the 21 stored by hand: the import gave up without adding a contract or replacing one,
    // since overwriting was not asked for.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSCABECERA WHERE IDCONTRATOSTIPOS = 900")), 21);
}

TEST_F(TraspasoContratos, SobreescribirBorraElContratoAnteriorConSusVencimientos) {
    escribir(QStringLiteral("XCONTRAT.TXT"), {contrato()});
    escribir(QStringLiteral("XLCONTRA.TXT"),
             {vencimiento("501", "01/03/2025", "10", "0"), vencimiento("501", "01/06/2025", "10", "0")});
    traspasar(true);
    // The id is kept because the code will be the same after the second run. Only a different id
    // proves that the contract was stored anew and not merely left there.
    const int primera = valor(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE "
                                             "IDCONTRATOSTIPOS = 900"))
                            .toInt();
    traspasar(true);
    const auto cab =
        consultar(QStringLiteral("SELECT IDCONTRATOSCABECERA, CODIGO FROM CONTRATOSCABECERA WHERE "
                                 "IDCONTRATOSTIPOS = 900"));
    ASSERT_EQ(cab.size(), 1);
    EXPECT_NE(cab[0][0].toInt(), primera);
    EXPECT_EQ(texto(cab[0][1]), "501");
    // Two and not four: the due dates of the first run went with the contract they belonged to,
    // and the second run stored its own pair.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE OBSERVACIONES = "
                                    "'Traspasado desde Kelvo'")),
              2);
    // The lines whose period still exists must be as many as all the lines in the table. A larger
    // total would mean lines left behind by the deleted contract.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA IN "
                                    "(SELECT IDCONTRATOSFICHA FROM CONTRATOSFICHA)")),
              contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN")));

    // A new record that fails keeps the contract it would have replaced.
    escribir(QStringLiteral("XCONTRAT.TXT"), {contrato({{6, "mal"}})});
    // Emptied so that the due dates of the run before are not added a second time to the contract
    // that must survive.
    escribir(QStringLiteral("XLCONTRA.TXT"), {});
    traspasar(true);
    EXPECT_EQ(log(QStringLiteral("ErrorContratos.Log")).size(), 1);
    // The id is that of the second run's contract, not just any 501: the deletion was undone along
    // with the failed record. The check after it shows that its period also has its key back.
    EXPECT_EQ(
        valor(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE IDCONTRATOSTIPOS = 900")).toInt(),
        cab[0][0].toInt());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE CLAVETRASCOBOL = 'CTR 501 2025'")), 1);
}

TEST_F(TraspasoContratos, SinTipoCadaRegistroFalla) {
    escribir(QStringLiteral("XCONTRAT.TXT"), {contrato(), contrato({{1, "502"}})});
    escribir(QStringLiteral("XLCONTRA.TXT"), {vencimiento("501", "01/03/2025", "10", "0")});
    // The second argument is the contract type, and 0 stands for none chosen. The import is not
    // refused beforehand; each record fails by itself and gets its own line in the log.
    traspasar(false, 0);
    const QStringList errores = log(QStringLiteral("ErrorContratos.Log"));
    ASSERT_EQ(errores.size(), 2);
    EXPECT_TRUE(
        errores[0].startsWith(QStringLiteral("Línea 1: Error en el traspaso de Contratos. Codigo: CTR 501 / "
                                             "Nombre: Hotel Las Arenas. Error: ")));
    // The due date finds no period, because the contract that would have brought its key was not
    // stored.
    EXPECT_EQ(log(QStringLiteral("ErrorVtos.Log")).size(), 1);
    // Looks at the whole table and not at one type. A null key also fails the comparison in SQL,
    // so only periods that hold a real key would be counted.
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE CLAVETRASCOBOL <> ''")), 0);
}

TEST_F(TraspasoContratos, SinFicheroDeContratosSeTraspasanLosVencimientosYSinElDeVencimientosSeAvisa) {
    escribir(QStringLiteral("XCONTRAT.TXT"), {contrato()});
    escribir(QStringLiteral("XLCONTRA.TXT"), {vencimiento("501", "01/03/2025", "10", "0")});
    traspasar();
    QFile::remove(carpeta_.filePath(QStringLiteral("XCONTRAT.TXT")));
    // With no contracts file the run goes on to the due dates, which find the period of the first
    // run by its key. Hence one contract and two due dates below: a repeated row is stored again,
    // not recognised as the same.
    traspasar();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSCABECERA WHERE IDCONTRATOSTIPOS = 900")), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE OBSERVACIONES = "
                                    "'Traspasado desde Kelvo'")),
              2);
    QFile::remove(carpeta_.filePath(QStringLiteral("XLCONTRA.TXT")));
    // The import is called directly from here on, so the folder it reads from must be set by hand
    // first.
    traspasos_->RutaEnlace = carpeta_.path();
    // The missing due-date file is reported by an exception that reaches the caller, whereas the
    // missing contracts file, just above, did not stop the run.
    EXPECT_THROW(traspasos_->TraspasarContratos(), std::runtime_error);
}

}  // namespace
