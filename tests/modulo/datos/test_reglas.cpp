// Record rules and display texts of the contract data module that need no
// database: the period table by periodicity code, month and state texts, and
// the filters of the CPI and distribution lists.
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/datos/memorydataset.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Takes the day first so that the tables read like Spanish dates; QDate itself takes year, month,
// day. Swapping the arguments here would shift the dates of nearly all the cases.
QDate D(int d, int m, int y) { return QDate(y, m, d); }

// The first three fields are the inputs of CalcularPeriodoSiguiente and the last three the period
// it must return. Anio is worked out from AnioUltimo and not from the dates: code 106 after year
// 2019 gives 2023, although the period starts in 2020.
struct CasoPeriodo {
    int Tipo;
    int AnioUltimo;
    QDate FinUltimo;
    int Anio;
    QDate Inicio;
    QDate Fin;
};

class PeriodoSiguiente : public ::testing::TestWithParam<CasoPeriodo> {};

// In the table the new period starts the day after FinUltimo, and it ends one day before the start
// moved on by the length of the code. Code 102 from 01/03/2022 reaches 01/03/2024, so the end is
// 29/02/2024. Codes 102, 103, 106 and 107 add 2, 3, 4 and 5 to the year; the other rows add 1,
// even the eighteen months of 104.
TEST_P(PeriodoSiguiente, AnioYFechasPorTipoDeVencimientos) {
    const CasoPeriodo &c = GetParam();
    const TPeriodoContrato p = CalcularPeriodoSiguiente(c.Tipo, c.AnioUltimo, c.FinUltimo);
    EXPECT_EQ(p.Anio, c.Anio) << "tipo " << c.Tipo;
    EXPECT_EQ(p.FechaInicio, c.Inicio) << "tipo " << c.Tipo;
    EXPECT_EQ(p.FechaFin, c.Fin) << "tipo " << c.Tipo << " fin " << p.FechaFin.toString().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Tabla, PeriodoSiguiente,
                         ::testing::Values(
                             // Two years from 01/03/2022 ends on the leap day.
                             CasoPeriodo{102, 2020, D(28, 2, 2022), 2022, D(1, 3, 2022), D(29, 2, 2024)},
                             CasoPeriodo{103, 2020, D(31, 12, 2020), 2023, D(1, 1, 2021), D(31, 12, 2023)},
                             CasoPeriodo{106, 2019, D(30, 6, 2020), 2023, D(1, 7, 2020), D(30, 6, 2024)},
                             CasoPeriodo{107, 2018, D(31, 8, 2019), 2023, D(1, 9, 2019), D(31, 8, 2024)},
                             // Eighteen months; from 31/08 the target month is February: its last
                             // day, and the period ends the day before it.
                             CasoPeriodo{104, 2021, D(31, 12, 2021), 2022, D(1, 1, 2022), D(30, 6, 2023)},
                             CasoPeriodo{104, 2021, D(30, 8, 2021), 2022, D(31, 8, 2021), D(27, 2, 2023)},
                             CasoPeriodo{105, 2020, D(31, 1, 2021), 2021, D(1, 2, 2021), D(30, 9, 2021)},
                             CasoPeriodo{105, 2020, D(30, 6, 2021), 2021, D(1, 7, 2021), D(28, 2, 2022)},
                             // Every other code is one year, monthly, quarterly and odd values alike.
                             CasoPeriodo{12, 2021, D(31, 12, 2021), 2022, D(1, 1, 2022), D(31, 12, 2022)},
                             CasoPeriodo{1, 2021, D(31, 12, 2021), 2022, D(1, 1, 2022), D(31, 12, 2022)},
                             CasoPeriodo{0, 2023, D(28, 2, 2024), 2024, D(29, 2, 2024), D(27, 2, 2025)},
                             CasoPeriodo{101, 2021, D(14, 3, 2022), 2022, D(15, 3, 2022), D(14, 3, 2023)},
                             CasoPeriodo{108, 2021, D(14, 3, 2022), 2022, D(15, 3, 2022), D(14, 3, 2023)}),
                         [](const ::testing::TestParamInfo<CasoPeriodo> &i) {
                             // Test names must be unique within the suite, and codes 104 and 105
                             // have two rows each, so the row index is added: tipo104_4 and
                             // tipo104_5.
                             return "tipo" + std::to_string(i.param.Tipo) + "_" + std::to_string(i.index);
                         });

TEST(PrimerPeriodo, AnioActualYUnAnioMenosUnDia) {
    // The first period has no previous one to follow: its year is that of the given date, and it
    // ends a year later less one day.
    const TPeriodoContrato p = CalcularPrimerPeriodo(D(15, 6, 2026));
    EXPECT_EQ(p.Anio, 2026);
    EXPECT_EQ(p.FechaInicio, D(15, 6, 2026));
    EXPECT_EQ(p.FechaFin, D(14, 6, 2027));
    // A year after 29/02/2024 falls on 28/02/2025, the last day of that month, and one day less is
    // the 27th.
    EXPECT_EQ(CalcularPrimerPeriodo(D(29, 2, 2024)).FechaFin, D(27, 2, 2025));
}

TEST(Textos, MesDelVencimientoYVencimientoSinFecha) {
    // The time part plays no role: one value carries ten o'clock and the others no time at all.
    EXPECT_EQ(NombreMesVencimiento(QDateTime(D(3, 1, 2024), QTime(10, 0))), "Enero");
    EXPECT_EQ(NombreMesVencimiento(QDateTime(D(30, 9, 2024), QTime())), "Septiembre");
    EXPECT_EQ(NombreMesVencimiento(QDateTime(D(31, 12, 2024), QTime())), "Diciembre");
    // A due date without a value gives an empty text, not the name of some default month.
    EXPECT_EQ(NombreMesVencimiento(QVariant()), "");
}

TEST(Textos, EstadosListadosYFacturacion) {
    EXPECT_EQ(TextoEstadoAlbaran("A", ""), "Abierto y Pte. Facturar(A)");
    EXPECT_EQ(TextoEstadoAlbaran("C", ""), "Cerrado y Pte. Facturar(C)");
    EXPECT_EQ(TextoEstadoAlbaran("P", ""), "Pte. Facturar (P)");
    // The second argument is the invoice text, which is joined on only for state F; the third
    // argument moves the state letter to the front.
    EXPECT_EQ(TextoEstadoAlbaran("F", "A 12 01/02/2024"), "Facturado: A 12 01/02/2024");
    EXPECT_EQ(TextoEstadoAlbaran("F", "A 12", true), "(F)Facturado: A 12");
    EXPECT_EQ(TextoEstadoAlbaran("X", ""), "Cancelado (X)");
    EXPECT_EQ(TextoEstadoAlbaran("", ""), "No Asignado");
    // State letters are compared with their case, so a small f falls into the same default as an
    // empty state.
    EXPECT_EQ(TextoEstadoAlbaran("f", ""), "No Asignado");
    EXPECT_EQ(TextoTipoListado(6111), "Consulta-Direcciones Envio-Orden");
    EXPECT_EQ(TextoTipoListado(6200), "Facturacion-Lista Vencimientos");
    EXPECT_EQ(TextoTipoListado(6005), "Libre");
    EXPECT_EQ(TextoTipoFacturacion(1), "Detallar Conceptos");
    EXPECT_EQ(TextoTipoFacturacion(2), "Facturación Oculta (modo mixto)");
    EXPECT_EQ(TextoTipoFacturacion(0), "Agrupar en un Texto Global");
    // A null reads as 0 here, unlike in the pending CPI option below, where null and 0 are told
    // apart.
    EXPECT_EQ(TextoTipoFacturacion(QVariant()), "Agrupar en un Texto Global");
    EXPECT_EQ(TextoNombreTablaActuacion("qContratosCabecera"), "ContratosCabecera");
    // The text is the table name without its leading q, so a lone q leaves nothing.
    EXPECT_EQ(TextoNombreTablaActuacion("q"), "");
    EXPECT_EQ(TextoSiNo(1), "Si");
    EXPECT_EQ(TextoSiNo(0), "No");
    EXPECT_EQ(TextoSiNo(QVariant()), "No");
}

TEST(FiltroIPC, MenosUnoAdmiteTodoYLosDemasSuOpcion) {
    for (int opcion : {0, 1, 2}) EXPECT_TRUE(AceptarOpcionPendienteIPC(-1, opcion));
    EXPECT_TRUE(AceptarOpcionPendienteIPC(-1, QVariant()));
    // Goes through the nine pairs of filter and option; just the three on the diagonal pass.
    for (int filtro : {0, 1, 2})
        for (int opcion : {0, 1, 2})
            EXPECT_EQ(AceptarOpcionPendienteIPC(filtro, opcion), filtro == opcion) << filtro << "/" << opcion;
    // A null QVariant converts to 0, so the null has to be tested before the conversion or this
    // row would pass the filter for option 0.
    EXPECT_FALSE(AceptarOpcionPendienteIPC(0, QVariant()));
}

TEST(RangoBytes, LimitesIncluidosYSinColacion) {
    EXPECT_TRUE(EnRangoBytes("B", "B", "C"));
    // Both bounds belong to the range. A longer text sorts after its own prefix, so BZ lies
    // between B and C, while CA is already past C.
    EXPECT_TRUE(EnRangoBytes("BZ", "B", "C"));
    EXPECT_TRUE(EnRangoBytes("C", "B", "C"));
    // Small c is byte 0x63 and capital C is 0x43, so it lies above the upper bound; a comparison
    // that ignores case would let it in.
    EXPECT_FALSE(EnRangoBytes("c", "B", "C"));
    EXPECT_FALSE(EnRangoBytes("CA", "B", "C"));
    EXPECT_FALSE(EnRangoBytes("A", "B", "C"));
    EXPECT_FALSE(EnRangoBytes("", "B", "C"));
    // The leading space counts: byte 0x20 sorts before B, so values are not trimmed first.
    EXPECT_FALSE(EnRangoBytes(" B", "B", "C"));
    // Windows-1252 bytes above 127 sort after every ASCII letter.
    EXPECT_TRUE(EnRangoBytes(QString::fromUtf8("Ñ"), "Z", QString::fromUtf8("Ó")));
    // Ñ is 0xD1 and Z is 0x5A, so a range from A to Z leaves it out; the case before passes
    // because Ó is 0xD3.
    EXPECT_FALSE(EnRangoBytes(QString::fromUtf8("Ñ"), "A", "Z"));
    // An empty bound is no bound.
    EXPECT_TRUE(EnRangoBytes("ZZ", "B", ""));
    EXPECT_TRUE(EnRangoBytes("", "", ""));
    EXPECT_TRUE(EnRangoBytes("A", "", "B"));
    // Leaving the upper bound empty opens that side alone; the lower bound B still rejects A.
    EXPECT_FALSE(EnRangoBytes("A", "B", ""));
}

// The distribution list's filter over a memory table row, by the selection.
class FiltroDistribucion : public ::testing::Test {
protected:
    // Builds a selection that restricts nothing and a table with one row. Each test then narrows
    // the selection or changes the row, so a rejection can be traced to the one thing it touched.
    void SetUp() override {
        s_ = {};
        s_.ClientesTodos = s_.ZonasTodos = s_.TiposTodos = true;
        s_.CodPostalesTodos = s_.ProvinciasTodos = s_.ZonasDirTodos = true;
        s_.TiposDistribucionTodos = true;
        // The route has no flag of its own: 0 stands for no restriction, and the row passes with
        // it although its IDRUTA is 7.
        s_.IdRuta = 0;
        for (const char *n : {"CODIGOCLIENTE", "CODIGOZONACLIENTE", "CODIGOTIPOCONTRATO", "CODPOSTAL", "PROVINCIA",
                              "CODIGOZONADIRECCION"})
            t.addFieldDef(n, db::FieldType::String, 20);
        t.addFieldDef("IDFORMADISTRIBUCION", db::FieldType::Integer);
        t.addFieldDef("IDRUTA", db::FieldType::Integer);
        t.open();
        // The one row stays the current one after the post, and the filter reads the current row.
        t.append();
        t.fieldByName("CODIGOCLIENTE").setAsString("B");
        t.fieldByName("CODIGOZONACLIENTE").setAsString("Z1");
        t.fieldByName("CODIGOTIPOCONTRATO").setAsString("MANT");
        t.fieldByName("CODPOSTAL").setAsString("28001");
        t.fieldByName("PROVINCIA").setAsString("Madrid");
        t.fieldByName("CODIGOZONADIRECCION").setAsString("D1");
        t.fieldByName("IDFORMADISTRIBUCION").setAsInteger(3);
        t.fieldByName("IDRUTA").setAsInteger(7);
        t.post();
    }
    // Rewrites one field of the current row. The tests pass a null QVariant to try a row without a
    // value.
    void Poner(const char *campo, const QVariant &v) {
        t.edit();
        t.fieldByName(campo).setValue(v);
        t.post();
    }
    db::MemoryDataSet t;
    TFiltroDistribucion s_;
};

TEST_F(FiltroDistribucion, TodoSinRestriccionAdmiteCualquierFila) {
    EXPECT_TRUE(AceptarDireccionDistribucion(s_, t));
    // With the flags on, the fields are not looked at, so nulls in them must not reject the row.
    Poner("CODIGOCLIENTE", QVariant());
    Poner("IDFORMADISTRIBUCION", QVariant());
    EXPECT_TRUE(AceptarDireccionDistribucion(s_, t));
}

TEST_F(FiltroDistribucion, RangoDeClientesComparaBytes) {
    s_.ClientesTodos = false;
    s_.ClienteDesde = "B";
    s_.ClienteHasta = "C";
    // The same border cases as EnRangoBytes, now through the filter, so that the list and the
    // plain rule cannot drift apart.
    const struct {
        const char *codigo;
        bool pasa;
    } casos[] = {{"B", true}, {"BZ", true}, {"C", true}, {"c", false}, {"CA", false}, {"A", false}, {"", false}};
    for (const auto &c : casos) {
        Poner("CODIGOCLIENTE", QString::fromLatin1(c.codigo));
        EXPECT_EQ(AceptarDireccionDistribucion(s_, t), c.pasa) << c.codigo;
    }
}

TEST_F(FiltroDistribucion, CadaRestriccionRechazaPorSuCampo) {
    // Holds pointers into s_, so that one loop can switch the restrictions by turns. They stay
    // valid because s_ lives as long as the test.
    struct Caso {
        bool *todos;
        QString *desde, *hasta;
        const char *campo;
    };
    const Caso casos[] = {
        {&s_.ZonasTodos, &s_.ZonaDesde, &s_.ZonaHasta, "CODIGOZONACLIENTE"},
        {&s_.TiposTodos, &s_.TipoDesde, &s_.TipoHasta, "CODIGOTIPOCONTRATO"},
        {&s_.CodPostalesTodos, &s_.CodPostalDesde, &s_.CodPostalHasta, "CODPOSTAL"},
        {&s_.ProvinciasTodos, &s_.ProvinciaDesde, &s_.ProvinciaHasta, "PROVINCIA"},
        {&s_.ZonasDirTodos, &s_.ZonaDirDesde, &s_.ZonaDirHasta, "CODIGOZONADIRECCION"},
    };
    for (const Caso &c : casos) {
        const QString valor = t.fieldByName(c.campo).asString();
        *c.todos = false;
        *c.desde = valor;
        *c.hasta = valor;
        // The range shrinks to the row's own value at both ends, which passes only if both bounds
        // are included.
        EXPECT_TRUE(AceptarDireccionDistribucion(s_, t)) << c.campo;
        *c.desde = valor + "0";
        *c.hasta = valor + "9";
        // The bounds now start just above the value: Z1 sorts before Z10, so a range from Z10 to
        // Z19 leaves the row out.
        EXPECT_FALSE(AceptarDireccionDistribucion(s_, t)) << c.campo;
        *c.todos = true;
        // The flag goes back on before the next case. The bounds keep their rejecting values,
        // which shows that they are ignored while the flag is set.
        EXPECT_TRUE(AceptarDireccionDistribucion(s_, t)) << c.campo;
    }
}

TEST_F(FiltroDistribucion, FormaDeDistribucionYRuta) {
    s_.TiposDistribucionTodos = false;
    s_.IdFormaDistribucion = 3;
    EXPECT_TRUE(AceptarDireccionDistribucion(s_, t));
    s_.IdFormaDistribucion = 4;
    EXPECT_FALSE(AceptarDireccionDistribucion(s_, t));
    // IdFormaDistribucion stays at 4, which would reject the row, so the next check also shows
    // that the flag overrides it.
    s_.TiposDistribucionTodos = true;
    s_.IdRuta = 7;
    EXPECT_TRUE(AceptarDireccionDistribucion(s_, t));
    s_.IdRuta = 8;
    EXPECT_FALSE(AceptarDireccionDistribucion(s_, t));
}

}  // namespace
