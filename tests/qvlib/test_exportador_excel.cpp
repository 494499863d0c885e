// The workbook writer: what each build puts in the cells, which columns come
// out and in what order, and that a failed export never leaves a workbook (nor
// harms the file that was there).
#include "qvlib/qvExportadorExcel.h"
#include "qvlib/qvPerfil.h"

#include "tests/fixture/disco_prueba.h"
#include "tests/fixture/fixture.h"
#include "tests/qvlib/datos_exportacion.h"
#include "tests/qvlib/lector_xlsx.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include <gtest/gtest.h>

using exportaciontest::Lista;
using xlsxtest::diaExcel;
using xlsxtest::Libro;

namespace {

// Holds the exporter and the temporary folder that each test works with. GoogleTest builds a new
// fixture for each test, so a sheet name or progress callback set in one test does not reach the
// next; within a test, both stay set from one export to the following one.
class ExportadorExcel : public tarvo::test::TarvoTest {
protected:
    QString ruta(const QString &nombre) const { return carpeta_.filePath(nombre); }
    QString carpeta() const { return carpeta_.path(); }

    // Sets the four things an export needs and runs it. Hoja and OnProgress are left alone, so a
    // test that wants them sets them on exportador_ before calling this. The exporter keeps a
    // pointer to the grid of l, so l must be alive while it runs.
    bool exportar(Lista &l, const QStringList &columnas, TReglasCeldasExcel reglas, const QString &fichero) {
        exportador_.Grid = &l.grid;
        exportador_.Reglas = reglas;
        exportador_.FileName = fichero;
        exportador_.SetColumnasVisualizar(columnas);
        return exportador_.Exportar();
    }

    TqvExportadorExcel exportador_;
    // The order fixes the letters used in the cell checks: A Notas, B Código, C Importe, D Fecha,
    // E Foto, F Unidades, G Alta. Moving a title here breaks the literal references in the tests
    // that export todas_.
    const QStringList todas_{"Notas", "Código", "Importe", "Fecha", "Foto", "Unidades", "Alta"};

private:
    // QTemporaryDir deletes the folder and its contents when the fixture is destroyed. Tests reach
    // it through ruta() and carpeta().
    QTemporaryDir carpeta_;
};

TEST_F(ExportadorExcel, ModuloEscribeLosTextosConFormatoDeTextoYLoDemasPorSuValor) {
    Lista l;
    ASSERT_TRUE(exportar(l, todas_, TReglasCeldasExcel::Modulo, ruta("lista.xlsx")))
        << exportador_.UltimoError().toStdString();
    const Libro x(ruta("lista.xlsx"));
    ASSERT_TRUE(x.valido());

    // fila() gives the references of the cells in the row, not their texts, so this checks that
    // the headings sit side by side from A with no gap.
    EXPECT_EQ(x.fila(1), (QStringList{"A1", "B1", "C1", "D1", "E1", "F1", "G1"}));
    for (int c = 0; c < todas_.size(); ++c) {
        // Builds the reference from the column index, for example 2 gives C1. This holds for up to
        // 26 columns, and todas_ has seven.
        const QString ref = QString(QChar(u'A' + c)) + "1";
        EXPECT_TRUE(x.esCadena(ref)) << ref.toStdString();
        EXPECT_EQ(x.texto(ref), todas_[c]);
    }
    // One heading row and the three records of Lista, so record n is on sheet row n + 1.
    EXPECT_EQ(x.filas(), 4);

    // Texts: shared strings in the text format, codes kept as written.
    EXPECT_EQ(x.texto("A2"), QStringLiteral("línea 1\nlínea 2"));
    EXPECT_TRUE(x.esCadena("B2"));
    EXPECT_EQ(x.texto("B2"), "00123");
    EXPECT_EQ(x.texto("B3"), "1/2");
    for (const char *ref : {"A2", "B2", "B3", "B4"}) EXPECT_EQ(x.formato(ref), "@") << ref;
    // An empty or null text still gets the text format, without a value.
    EXPECT_TRUE(x.existe("A3"));
    EXPECT_FALSE(x.tieneValor("A3"));
    EXPECT_EQ(x.formato("A3"), "@");
    EXPECT_EQ(x.formato("A4"), "@");

    // Numbers and dates by value; no date rule in this build.
    EXPECT_FALSE(x.esCadena("C2"));
    EXPECT_DOUBLE_EQ(x.numero("C2"), 1234.5);
    // A negative fraction must come back as a number with its sign.
    EXPECT_DOUBLE_EQ(x.numero("C3"), -0.25);
    EXPECT_EQ(x.formato("C2"), "General");
    EXPECT_DOUBLE_EQ(x.numero("F2"), 3);
    // A null number writes no cell at all, unlike a null text, which leaves a formatted cell
    // without a value.
    EXPECT_FALSE(x.existe("F3"));  // null
    EXPECT_DOUBLE_EQ(x.numero("D2"), diaExcel(2024, 3, 5));
    EXPECT_EQ(x.formato("D2"), "dd/mm/yyyy");
    // The last day before 1950 is written under these rules; the analytics rules leave the same
    // cell out.
    EXPECT_DOUBLE_EQ(x.numero("D3"), diaExcel(1949, 12, 31));
    // A moment is the day's serial number plus the fraction of the day gone by: 10:30 is 10.5 / 24
    // = 0.4375. The comparison allows a tiny margin for the floating point sum.
    EXPECT_NEAR(x.numero("G2"), diaExcel(2024, 3, 5) + 10.5 / 24, 1e-9);
    EXPECT_EQ(x.formato("G2"), "dd/mm/yyyy hh:mm:ss");
    EXPECT_NEAR(x.numero("G3"), diaExcel(1940, 1, 1) + 8.0 / 24, 1e-9);

    // The BLOB column keeps its title and leaves its cells empty.
    EXPECT_EQ(x.texto("E1"), "Foto");
    for (const char *ref : {"E2", "E3", "E4"}) EXPECT_FALSE(x.existe(ref)) << ref;
    // Widths are fitted to the texts.
    EXPECT_GT(x.ancho(2), 5.0);
}

// A number the grid shows as a word ("Si" / "No") is written as the grid shows
// it, in both builds; one it shows as a number stays a number.
TEST_F(ExportadorExcel, UnValorQueLaRejillaMuestraComoPalabraSeEscribeComoSeMuestra) {
    Lista l;
    // Shows 3 as "Si" and anything else, null included, as "No". The null test comes first so that
    // a null is never compared as a number.
    l.ds.fieldByName("UNIDADES").onGetText = [](db::Field &f, QString &t, bool) {
        t = !f.isNull() && f.asInteger() == 3 ? QStringLiteral("Si") : QStringLiteral("No");
    };
    // This handler only returns the default text. It is here to show that having a handler does
    // not turn a number into text: what counts is whether the text shown is still a number.
    l.ds.fieldByName("IMPORTE").onGetText = [](db::Field &f, QString &t, bool d) { t = f.defaultText(d); };
    // Both rounds write to the same path, so the second export also has to replace the workbook
    // left by the first.
    for (TReglasCeldasExcel reglas : {TReglasCeldasExcel::Modulo, TReglasCeldasExcel::Analitica}) {
        ASSERT_TRUE(exportar(l, {"Unidades", "Importe"}, reglas, ruta("sino.xlsx")));
        const Libro x(ruta("sino.xlsx"));
        ASSERT_TRUE(x.valido());
        EXPECT_EQ(x.texto("A2"), "Si");
        EXPECT_EQ(x.texto("A3"), "No");  // null, shown "No"
        EXPECT_EQ(x.texto("A4"), "No");
        EXPECT_TRUE(x.esCadena("A4"));
        EXPECT_FALSE(x.esCadena("B2"));
        EXPECT_DOUBLE_EQ(x.numero("B2"), 1234.5);
    }
}

// The sheet takes the query's name as Excel accepts it; a number keeps the format
// its column shows; a day without time of day, or in a column that shows no time,
// is written as a date; one with its time as a date and time.
TEST_F(ExportadorExcel, LaHojaSeLlamaComoLaConsultaYCadaColumnaLlevaElFormatoQueMuestra) {
    Lista l;
    l.ds.fieldByName("IMPORTE").setDisplayFormat("#,##0.00");
    l.ds.fieldByName("UNIDADES").setDisplayFormat("#,##0 'uds.'");
    // The dataset is closed while the FIRMA field is added and opened again afterwards. FIRMA
    // holds a date and time but has a display format with the date alone, which is the case
    // checked in column D.
    l.ds.close();
    l.campo("FIRMA", db::FieldType::DateTime, "Firma")->setDisplayFormat("dd/mm/yyyy");
    l.ds.open();
    // Removes whatever records are there, so that the two appended below become sheet rows 2 and
    // 3.
    while (!l.ds.isEmpty()) {
        l.ds.first();
        l.ds.remove();
    }
    // Both fields get the same moment in each record: 10:30 in the first, midnight in the second.
    // Any difference between columns C and D then comes from the display format, and any
    // difference between rows 2 and 3 from the time of day.
    for (const auto &[alta, conFirma] :
         {std::pair{QDateTime(QDate(2024, 3, 5), QTime(10, 30)), QDateTime(QDate(2024, 3, 5), QTime(10, 30))},
          std::pair{QDateTime(QDate(2024, 3, 6), QTime(0, 0)), QDateTime(QDate(2024, 3, 6), QTime(0, 0))}}) {
        l.ds.append();
        l.ds.fieldByName("IMPORTE").setValue(1234.5);
        l.ds.fieldByName("UNIDADES").setValue(3);
        l.ds.fieldByName("ALTA").setValue(alta);
        l.ds.fieldByName("FIRMA").setValue(conFirma);
        l.ds.post();
    }
    // The grid's columns are made again now that FIRMA exists, since the export looks for columns
    // by their title in the grid.
    l.grid.setDefaultColumns();
    // The characters that Excel refuses in a sheet name are dropped, not replaced, so "a/b\c*d?"
    // becomes "abcd". The long name is cut at 31 characters, which falls exactly after
    // "vencimientos de". Quotes at the ends go too, and an empty name gives "Sheet1".
    const struct {
        QString consulta, hoja;
    } casos[] = {
        {"Consulta Vencimientos", "Consulta Vencimientos"},
        {"Vencimientos [2024]: a/b\\c*d?", "Vencimientos 2024 abcd"},
        {"Consulta de los vencimientos de todos los contratos", "Consulta de los vencimientos de"},
        {"'Citada'", "Citada"},
        {"", "Sheet1"},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.consulta.toStdString());
        // Must be set before the call, because exportar() does not touch the sheet name.
        exportador_.Hoja = c.consulta;
        ASSERT_TRUE(
            exportar(l, {"Importe", "Unidades", "Alta", "Firma"}, TReglasCeldasExcel::Modulo, ruta("hoja.xlsx")))
            << exportador_.UltimoError().toStdString();
        const Libro x(ruta("hoja.xlsx"));
        ASSERT_TRUE(x.valido());
        EXPECT_EQ(x.nombreHoja(), c.hoja);
        EXPECT_LE(x.nombreHoja().size(), 31);
    }
    // The rounds differ only in the sheet name, so the cell formats are checked once, on the
    // workbook that the last round left.
    const Libro x(ruta("hoja.xlsx"));
    EXPECT_EQ(x.formato("A2"), "#,##0.00");
    EXPECT_DOUBLE_EQ(x.numero("A2"), 1234.5);
    // The grid's format quotes literal text with single quotes; Excel needs double quotes, so the
    // writer has to translate them.
    EXPECT_EQ(x.formato("B2"), "#,##0 \"uds.\"");
    EXPECT_EQ(x.formato("C2"), "dd/mm/yyyy hh:mm:ss");
    EXPECT_NEAR(x.numero("C2"), diaExcel(2024, 3, 5) + 10.5 / 24, 1e-9);
    // The format is chosen cell by cell, not for the column: C2 has a time and shows it, while C3,
    // at midnight, is written as a plain date.
    EXPECT_EQ(x.formato("C3"), "dd/mm/yyyy");
    EXPECT_DOUBLE_EQ(x.numero("C3"), diaExcel(2024, 3, 6));
    // The column shows the day alone: its time is not written.
    EXPECT_EQ(x.formato("D2"), "dd/mm/yyyy");
    EXPECT_DOUBLE_EQ(x.numero("D2"), diaExcel(2024, 3, 5));
    exportador_.Hoja.clear();
}

// The same list as in the billing build's test, with the points where the analytics rules part
// from it: texts carry no text format, an empty text leaves no cell, and dates before 1950 are
// left out without failing the export.
TEST_F(ExportadorExcel, AnaliticaEscribeValoresYDejaVaciasLasFechasAnterioresA1950) {
    Lista l;
    ASSERT_TRUE(exportar(l, todas_, TReglasCeldasExcel::Analitica, ruta("analisis.xlsx")));
    const Libro x(ruta("analisis.xlsx"));
    ASSERT_TRUE(x.valido());
    // The code is still a text, so its leading zeros survive even with the General format.
    EXPECT_EQ(x.texto("B2"), "00123");
    EXPECT_EQ(x.formato("B2"), "General");
    EXPECT_FALSE(x.existe("A3"));  // an empty memo is no value
    EXPECT_DOUBLE_EQ(x.numero("D2"), diaExcel(2024, 3, 5));
    EXPECT_FALSE(x.existe("D3"));  // 31/12/1949
    // The limit itself is included: 1 January 1950 is the first day written.
    EXPECT_DOUBLE_EQ(x.numero("D4"), diaExcel(1950, 1, 1));
    EXPECT_TRUE(x.existe("G2"));
    // The limit also applies to values with a time of day, not just to plain dates.
    EXPECT_FALSE(x.existe("G3"));  // 1/1/1940 08:00
    EXPECT_DOUBLE_EQ(x.numero("C2"), 1234.5);
}

// One list of requested titles with the headings and first record expected from it.
struct CasoColumnas {
    const char *nombre;
    QStringList listadas;
    QStringList titulos;  // row 1
    QStringList fila2;    // row 2, as text
};

// GoogleTest finds this by argument type, so it must stay in the same namespace as the struct.
// Without it a failing case would be printed as raw bytes instead of by its name.
void PrintTo(const CasoColumnas &c, std::ostream *os) { *os << c.nombre; }

class ColumnasExportadas : public ExportadorExcel, public ::testing::WithParamInterface<CasoColumnas> {};

// The requested list, not the grid, decides which columns come out and in what order; the grid
// only supplies the column that answers to each title.
TEST_P(ColumnasExportadas, SiguenLaListaPorTitulo) {
    const CasoColumnas &c = GetParam();
    Lista l;
    // Two grid columns share a title: the later one is the one exported.
    QList<ui::GridColumn> cols = l.grid.columns();
    // Guards the indexing below, which would otherwise run past the end of a shorter list.
    ASSERT_GE(cols.size(), 3);
    cols[0].title = "Doble";  // CODIGO
    cols[1].title = "Doble";  // NOMBRE
    // cols is a copy, so the new titles reach the grid only when the list is set back.
    l.grid.setColumns(cols);
    ASSERT_TRUE(exportar(l, c.listadas, TReglasCeldasExcel::Modulo, ruta("c.xlsx")));
    const Libro x(ruta("c.xlsx"));
    ASSERT_TRUE(x.valido());
    QStringList titulos, fila2;
    // Goes through the cells that are really in row 1, so an unexpected extra column makes the
    // comparison fail.
    for (const QString &ref : x.fila(1)) titulos << x.texto(ref);
    // Row 2 is read by letter, so a column without a value would show up as an empty text in its
    // place instead of shifting the ones after it. Numbers are compared through their text, as in
    // "1234.5".
    for (int i = 0; i < c.titulos.size(); ++i) fila2 << x.texto(QString(QChar(u'A' + i)) + "2");
    EXPECT_EQ(titulos, c.titulos);
    EXPECT_EQ(fila2, c.fila2);
}

// A repeated title gives the column again each time it is listed. A title with no match is skipped
// without leaving a gap, so Importe lands in column A although it was second in the list. Matching
// is case sensitive, which is why "importe" gives nothing.
INSTANTIATE_TEST_SUITE_P(
    Casos, ColumnasExportadas,
    ::testing::Values(CasoColumnas{"EnElOrdenDeLaLista",
                                   {"Unidades", "Importe", "Doble"},
                                   {"Unidades", "Importe", "Doble"},
                                   {"3", "1234.5", "Ana"}},
                      CasoColumnas{"TituloRepetidoTomaLaUltimaColumnaCadaVez",
                                   {"Doble", "Unidades", "Doble"},
                                   {"Doble", "Unidades", "Doble"},
                                   {"Ana", "3", "Ana"}},
                      CasoColumnas{
                          "TituloSinColumnaNoDaColumna", {"Nada", "Importe", "importe"}, {"Importe"}, {"1234.5"}},
                      CasoColumnas{"TituloOcultoNoEsColumna", {"Oculto", "Unidades"}, {"Unidades"}, {"3"}}),
    [](const ::testing::TestParamInfo<CasoColumnas> &i) { return std::string(i.param.nombre); });

// Column letters go from one to two after the 26th. Each record value equals its column number, so
// the number in a cell tells which column it came from.
TEST_F(ExportadorExcel, TreintaColumnasLleganHastaAD) {
    db::MemoryDataSet ds;
    QStringList titulos;
    for (int i = 1; i <= 30; ++i) {
        ds.addField(QString("C%1").arg(i), db::FieldType::Integer)->setDisplayLabel(QString("Col %1").arg(i));
        titulos << QString("Col %1").arg(i);
    }
    ds.open();
    ds.append();
    for (int i = 1; i <= 30; ++i) ds.fieldByName(QString("C%1").arg(i)).setAsInteger(i);
    ds.post();
    db::DataSource src(&ds);
    ui::DBGrid grid;
    grid.setDataSource(&src);
    exportador_.Grid = &grid;
    exportador_.FileName = ruta("treinta.xlsx");
    exportador_.SetColumnasVisualizar(titulos);
    ASSERT_TRUE(exportador_.Exportar());
    const Libro x(ruta("treinta.xlsx"));
    const QStringList fila1 = x.fila(1);
    // Stops the test here if a column is missing, because the next check indexes into the list.
    ASSERT_EQ(fila1.size(), 30);
    // Index 25 is the 26th column, the last with a single letter; the four after it must be AA to
    // AD.
    EXPECT_EQ(fila1[25], "Z1");
    EXPECT_EQ(fila1.mid(26), (QStringList{"AA1", "AB1", "AC1", "AD1"}));
    EXPECT_EQ(x.texto("AD1"), "Col 30");
    EXPECT_DOUBLE_EQ(x.numero("AD2"), 30);
    EXPECT_DOUBLE_EQ(x.numero("Z2"), 26);
}

// In a workbook, _x0041_ stands for the character with that hexadecimal code, so a text that
// really contains it has to be escaped or Excel would show "A". Control characters that XML cannot
// hold need that same escape. "_x00_" only looks like one, as it lacks the four digits, and must
// come back unchanged.
TEST_F(ExportadorExcel, LosTextosSeLeenEnExcelTalCualSeEscribieron) {
    const QStringList textos{"_x0041_", "a\x01b", "tab\tdentro", "<&>\"'", "_x00_", "€ñ"};
    db::MemoryDataSet ds;
    // The heading is also shaped like an escape: if titles were written without the care given to
    // the cells, it would be read as "B".
    ds.addField("T", db::FieldType::String, db::FieldKind::Data, 20)->setDisplayLabel("_x0042_");
    ds.open();
    for (const QString &t : textos) {
        ds.append();
        ds.fieldByName("T").setAsString(t);
        ds.post();
    }
    db::DataSource src(&ds);
    ui::DBGrid grid;
    grid.setDataSource(&src);
    for (TReglasCeldasExcel reglas : {TReglasCeldasExcel::Modulo, TReglasCeldasExcel::Analitica}) {
        exportador_.Grid = &grid;
        exportador_.Reglas = reglas;
        exportador_.FileName = ruta("textos.xlsx");
        exportador_.SetColumnasVisualizar({"_x0042_"});
        ASSERT_TRUE(exportador_.Exportar());
        const Libro x(ruta("textos.xlsx"));
        ASSERT_TRUE(x.valido());
        EXPECT_EQ(x.texto("A1"), "_x0042_");
        // Text i is on row i + 2, since lists count from 0 and row 1 holds the heading.
        for (int i = 0; i < textos.size(); ++i) EXPECT_EQ(x.texto(QString("A%1").arg(i + 2)), textos[i]) << i;
    }
}

TEST_F(ExportadorExcel, ListaVaciaOListaSinColumnasDanUnLibroIgualmente) {
    Lista l;
    ASSERT_TRUE(exportar(l, {}, TReglasCeldasExcel::Modulo, ruta("sin_columnas.xlsx")));
    const Libro sin(ruta("sin_columnas.xlsx"));
    ASSERT_TRUE(sin.valido());
    // With no columns there is nothing to head, so not even the title row is written.
    EXPECT_EQ(sin.filas(), 0);

    l.ds.emptyTable();
    ASSERT_TRUE(exportar(l, {"Código", "Importe"}, TReglasCeldasExcel::Modulo, ruta("sin_filas.xlsx")));
    const Libro vacio(ruta("sin_filas.xlsx"));
    ASSERT_TRUE(vacio.valido());
    // With columns but no records, the heading row still comes out.
    EXPECT_EQ(vacio.filas(), 1);
    EXPECT_EQ(vacio.texto("B1"), "Importe");
}

TEST_F(ExportadorExcel, VuelveAlRegistroDeAntesConLosControlesActivosYAvisaDelProgreso) {
    Lista l;
    // Puts the cursor on the second record, so that returning to the first or staying at the end
    // would be noticed.
    l.ds.first();
    l.ds.next();
    QList<int> avisos;
    bool controlesDesactivados = false;
    // Runs in the middle of the export, the only moment when the disabled controls can be seen.
    // Seeing them disabled in one notice is enough for the flag to stay set.
    exportador_.OnProgress = [&](int n) {
        avisos << n;
        controlesDesactivados = controlesDesactivados || l.ds.controlsDisabled();
    };
    ASSERT_TRUE(exportar(l, {"Código"}, TReglasCeldasExcel::Modulo, ruta("p.xlsx")));
    EXPECT_EQ(l.ds.recNo(), 2);
    EXPECT_FALSE(l.ds.controlsDisabled());
    EXPECT_TRUE(controlesDesactivados);
    // One notice for each of the three records, with its number, and a final one that repeats the
    // total.
    EXPECT_EQ(avisos, (QList<int>{1, 2, 3, 3}));
}

namespace {

// The process's resident memory now, in KB.
long memoriaResidenteKb() {
    // The second number in statm is the resident size in pages. With pages of 4096 bytes, 1000
    // pages give 1000 * 4 = 4000 KB. The result is 0 if the file cannot be read or has too few
    // fields.
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> campos = f.readAll().split(' ');
    return campos.size() > 1 ? campos[1].toLong() * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

}  // namespace

// A long list is written row after row: the workbook does not keep the sheet
// in memory until the file closes, so that exporting what the window already
// holds costs a few rows' worth, not the sheet's again (a hundred bytes a cell).
TEST_F(ExportadorExcel, UnaListaLargaSeEscribeSinGuardarLaHojaEnMemoria) {
    Lista l;
    constexpr int kFilas = 60000;
    l.ds.disableControls();
    for (int i = 0; i < kFilas; ++i)
        l.fila(QStringLiteral("C%1").arg(i, 6, 10, QChar(u'0')), QStringLiteral("Cliente número %1").arg(i), i * 1.5, i,
               QDate(2024, 1, 1).addDays(i % 365), QDateTime(QDate(2024, 1, 1), QTime(i % 24, 0)),
               QStringLiteral("Notas de la fila %1").arg(i), QVariant());
    l.ds.enableControls();
    // Measured after the list is filled, so the memory of the records themselves is not charged to
    // the export.
    const long antes = memoriaResidenteKb();
    long pico = antes;
    // Samples once in 500 records, to catch the peak while rows are being written without reading
    // /proc for each of them.
    exportador_.OnProgress = [&](int n) {
        if (n % 500 == 0) pico = std::max(pico, memoriaResidenteKb());
    };
    ASSERT_TRUE(exportar(l, todas_, TReglasCeldasExcel::Modulo, ruta("larga.xlsx")));
    // A last reading once the export has returned, in case memory grew after the final sample.
    pico = std::max(pico, memoriaResidenteKb());
    // 60,003 records by 7 columns are about 420,000 cells; at a hundred bytes each they would add
    // some 42 MB, well over the 16 MB allowed.
    const long crecimientoKb = pico - antes;
    // Some 420,000 cells: kept whole they would take tens of MB.
    EXPECT_LT(crecimientoKb, 16 * 1024) << crecimientoKb << " KB";
    const Libro x(ruta("larga.xlsx"));
    ASSERT_TRUE(x.valido());
    // The 60,000 added rows follow the three that Lista already had, under one heading row. The
    // last one therefore lands on sheet row 60004 and holds number 59999, padded to six digits as
    // C059999.
    EXPECT_EQ(x.filas(), kFilas + 4);
    EXPECT_EQ(x.texto("B60004"), QStringLiteral("C059999"));
    EXPECT_TRUE(x.esCadena("A60004"));
}

// An .xls ending in any case is replaced, and an .xlsx one is kept just as typed. Any other ending
// counts as part of the name, so datos.csv gains .xlsx after it, and a dot in a folder name is not
// taken for an extension. Outer spaces are trimmed, and an empty name stays empty instead of
// turning into a bare ".xlsx".
TEST(NombreFicheroExcel, SiempreTerminaEnXlsx) {
    const struct {
        const char *dado, *escrito;
    } casos[] = {
        {"/t/lista.xls", "/t/lista.xlsx"},
        {"/t/lista.XLS", "/t/lista.xlsx"},
        {"/t/lista.xlsx", "/t/lista.xlsx"},
        {"/t/lista.XLSX", "/t/lista.XLSX"},
        {"/t/lista", "/t/lista.xlsx"},
        {"/t/datos.csv", "/t/datos.csv.xlsx"},
        {"/t/v1.2/lista", "/t/v1.2/lista.xlsx"},
        {" /t/lista.xls ", "/t/lista.xlsx"},
        {"", ""},
    };
    for (const auto &c : casos)
        EXPECT_EQ(NombreFicheroExcel(QString::fromUtf8(c.dado)), QString::fromUtf8(c.escrito)) << c.dado;
}

TEST_F(ExportadorExcel, UnNombreXlsSeEscribeComoXlsx) {
    // Whatever the picker's entry said ("Excel 97-2003"), the content is the current format.
    Lista l;
    ASSERT_TRUE(exportar(l, {"Código"}, TReglasCeldasExcel::Modulo, ruta("antiguo.xls")));
    // The exporter stores the corrected name back in FileName, so the caller can tell which file
    // was really written.
    EXPECT_EQ(exportador_.FileName, ruta("antiguo.xlsx"));
    EXPECT_EQ(exportaciontest::ficheros(carpeta()), QStringList{"antiguo.xlsx"});
    EXPECT_TRUE(Libro(ruta("antiguo.xlsx")).valido());
}

// A time one millisecond before midnight must not slip into the next day when Excel rounds it to
// the second it shows.
TEST_F(ExportadorExcel, UnInstanteAlFinalDelDiaSeQuedaEnSuDia) {
    for (TReglasCeldasExcel reglas : {TReglasCeldasExcel::Modulo, TReglasCeldasExcel::Analitica}) {
        Lista l;
        l.ds.first();
        l.ds.edit();
        l.ds.fieldByName("ALTA").setValue(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999)));
        l.ds.post();
        ASSERT_TRUE(exportar(l, {"Alta"}, reglas, ruta("fin.xlsx")));
        const Libro x(ruta("fin.xlsx"));
        const double dia = diaExcel(2024, 12, 31);
        // The milliseconds are cut off, not rounded: 23:59:59.999 is written as second 86399 of
        // the 86400 in the day.
        EXPECT_NEAR(x.numero("A2"), dia + 86399.0 / 86400.0, 1e-9);
        // Shown to the second, the cell would otherwise read 01/01/2025 00:00:00.
        EXPECT_LT(x.numero("A2") + 0.5 / 86400.0, dia + 1);
    }
}

// Calls the exporter directly because exportar() would assign a grid. First there is no grid at
// all, then there is one with no data source, and each case has its own message.
TEST_F(ExportadorExcel, SinRejillaOSinDatosNoExporta) {
    exportador_.FileName = ruta("x.xlsx");
    exportador_.SetColumnasVisualizar({"Código"});
    EXPECT_FALSE(exportador_.Exportar());
    EXPECT_EQ(exportador_.UltimoError(), "No grid assigned");

    ui::DBGrid grid;
    exportador_.Grid = &grid;
    EXPECT_FALSE(exportador_.Exportar());
    EXPECT_EQ(exportador_.UltimoError(), "Dataset or DataSource unassigned");
    EXPECT_FALSE(QFile::exists(ruta("x.xlsx")));
}

// A workbook that does not fit the disk says so in words a clerk understands,
// and the workbook that was there stays whole.
TEST_F(ExportadorExcel, UnDiscoLlenoSeDiceYElLibroAnteriorQueda) {
    const QString c = ruta("disco");
    ASSERT_TRUE(QDir().mkpath(c));
    // Mounts a small disk on the subfolder, so that filling it leaves the rest of the system with
    // space.
    tarvo::test::DiscoPequeno disco(c);
    if (!disco.mounted()) GTEST_SKIP() << "no se puede montar un disco pequeño (hace falta ser root)";
    const QString destino = c + "/lista.xlsx";
    const QByteArray anterior("libro anterior, que debe quedar entero");
    {
        // The old workbook has to be written before the disk is filled, and the inner block closes
        // the file so that its bytes are on the disk by then.
        QFile f(destino);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(anterior), anterior.size());
    }
    disco.fill();

    Lista l;
    EXPECT_FALSE(exportar(l, todas_, TReglasCeldasExcel::Modulo, destino));
    EXPECT_EQ(
        exportador_.UltimoError().toStdString(),
        QStringLiteral("No se puede escribir el fichero %1: no queda espacio en el disco").arg(destino).toStdString());
    QFile f(destino);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), anterior);
    // Only the old workbook may remain: a partly written file left beside it would also go on
    // taking up space.
    EXPECT_EQ(tarvo::test::ficherosEn(c), QStringList{"lista.xlsx"});
}

// The path is built by a function because the temporary folder does not exist yet when the cases
// are declared. The lambdas capture nothing, which is what lets them convert to a plain function
// pointer.
struct CasoRuta {
    const char *nombre;
    QString (*fichero)(const QString &carpeta);
};

void PrintTo(const CasoRuta &c, std::ostream *os) { *os << c.nombre; }

class RutaNoEscribible : public ExportadorExcel, public ::testing::WithParamInterface<CasoRuta> {};

TEST_P(RutaNoEscribible, FallaSinDejarNada) {
    // An ordinary file that one of the cases uses as if it were a folder.
    QFile obstaculo(ruta("fichero"));
    ASSERT_TRUE(obstaculo.open(QIODevice::WriteOnly));
    obstaculo.close();
    // A folder with the name of a workbook, for the case whose target cannot be replaced by a
    // file.
    QDir(carpeta()).mkdir("subcarpeta.xlsx");
    // Listed after both obstacles are in place, so that the comparison at the end shows only what
    // the failed export left or removed.
    const QStringList antes = exportaciontest::ficheros(carpeta());

    Lista l;
    const QString destino = GetParam().fichero(carpeta());
    EXPECT_FALSE(exportar(l, {"Código"}, TReglasCeldasExcel::Modulo, destino));
    EXPECT_FALSE(exportador_.UltimoError().isEmpty());
    EXPECT_EQ(exportaciontest::ficheros(carpeta()), antes);
}

INSTANTIATE_TEST_SUITE_P(
    Casos, RutaNoEscribible,
    ::testing::Values(CasoRuta{"CarpetaQueNoExiste", [](const QString &c) { return c + "/no/existe/lista.xlsx"; }},
                      CasoRuta{"CarpetaQueEsUnFichero", [](const QString &c) { return c + "/fichero/lista.xlsx"; }},
                      CasoRuta{"NombreDeUnaCarpeta", [](const QString &c) { return c + "/subcarpeta.xlsx"; }},
                      CasoRuta{"SinNombre", [](const QString &) { return QString(); }}),
    [](const ::testing::TestParamInfo<CasoRuta> &i) { return std::string(i.param.nombre); });

// A text longer than a cell can hold: the analytics build counts it and fails,
// keeping the file that was there; the billing build leaves the cell empty.
TEST_F(ExportadorExcel, UnaCeldaQueNoCabeSeCuentaSoloEnAnalitica) {
    Lista l;
    l.ds.first();
    l.ds.edit();
    // Excel holds at most 32,767 characters in a cell, so 40,000 do not fit. The first record goes
    // to row 2, which makes A2 the cell that fails.
    l.ds.fieldByName("NOTAS").setAsString(QString(40000, u'x'));
    l.ds.post();

    // Leaves a file under the target name, to see that the failed export does not touch it.
    QFile viejo(ruta("lista.xlsx"));
    ASSERT_TRUE(viejo.open(QIODevice::WriteOnly));
    viejo.write("el libro de ayer");
    viejo.close();

    EXPECT_FALSE(exportar(l, {"Notas", "Código"}, TReglasCeldasExcel::Analitica, ruta("lista.xlsx")));
    EXPECT_EQ(exportador_.CeldasFallidas(), 1);
    ASSERT_TRUE(viejo.open(QIODevice::ReadOnly));
    EXPECT_EQ(viejo.readAll(), QByteArray("el libro de ayer"));
    viejo.close();
    EXPECT_EQ(exportaciontest::ficheros(carpeta()), QStringList{"lista.xlsx"});

    ASSERT_TRUE(exportar(l, {"Notas", "Código"}, TReglasCeldasExcel::Modulo, ruta("lista.xlsx")));
    // Again 1 and not 2: the count starts afresh with each export. Here the failed cell is
    // reported but does not stop the workbook from being written.
    EXPECT_EQ(exportador_.CeldasFallidas(), 1);
    const Libro x(ruta("lista.xlsx"));
    ASSERT_TRUE(x.valido());
    EXPECT_FALSE(x.tieneValor("A2"));
    EXPECT_EQ(x.texto("B2"), "00123");
    EXPECT_EQ(x.texto("A4"), "");
    EXPECT_EQ(exportaciontest::ficheros(carpeta()), QStringList{"lista.xlsx"});
}

// Several thousand rows with every kind of cell the writer knows: texts with
// Excel's escapes, too long for a cell, empty and null; numbers with and without
// their format, one not finite; dates before 1900, before 1950 and later, with
// and without time of day; times, booleans, a BLOB.
struct ListaVariada {
    // The source takes the address of the dataset, so the dataset is declared first: members are
    // built in this order and destroyed in the reverse one.
    db::MemoryDataSet ds;
    db::DataSource src{&ds};
    ui::DBGrid grid;
    static constexpr int kFilas = 2345;

    // conFallos adds values that cannot be written: a not-a-number amount at i = 1001, a
    // 40,000-character note at i = 1500, and dates that start in 1890 instead of 1930. The data
    // depends only on this flag and the index, never on the clock or on chance, so that the
    // digests can be compared from run to run.
    explicit ListaVariada(bool conFallos) {
        auto campo = [this](const char *nombre, db::FieldType tipo, const QString &titulo, int tamano = 0) {
            db::Field *f = ds.addField(nombre, tipo, db::FieldKind::Data, tamano);
            f->setDisplayLabel(titulo);
            return f;
        };
        campo("CODIGO", db::FieldType::String, "Código", 10);
        campo("NOTAS", db::FieldType::Memo, "Notas");
        campo("IMPORTE", db::FieldType::Float, "Importe")->setDisplayFormat("#,##0.00 'EUR'");
        campo("UNIDADES", db::FieldType::Integer, "Unidades");
        campo("PRECIO", db::FieldType::Currency, "Precio");
        campo("FECHA", db::FieldType::Date, "Fecha");
        campo("ALTA", db::FieldType::DateTime, "Alta");
        campo("FIRMA", db::FieldType::DateTime, "Firma")->setDisplayFormat("dd/mm/yyyy");
        campo("HORA", db::FieldType::Time, "Hora");
        campo("ACTIVO", db::FieldType::Boolean, "Activo");
        campo("FOTO", db::FieldType::Blob, "Foto");
        ds.open();
        for (int i = 0; i < kFilas; ++i) {
            ds.append();
            auto valor = [this](const char *nombre, const QVariant &v) { ds.fieldByName(nombre).setValue(v); };
            // Multiples of 7 are null and the other multiples of 11 are empty but not null; 77 is
            // both and counts as null. The rest are padded to five digits, so 8 gives "00008".
            valor("CODIGO", i % 7 == 0    ? QVariant()
                            : i % 11 == 0 ? QVariant(QString())
                                          : QVariant(QString("%1").arg(i, 5, 10, QChar(u'0'))));
            // The long note is the last choice, so its index must not be a multiple of 13 or 17,
            // or it would never be set. 1500 leaves 5 and 4 over. Records that match no branch
            // keep a null note.
            if (i % 13 == 0)
                valor("NOTAS", QStringLiteral("_x0041_ tal cual %1").arg(i));
            else if (i % 17 == 0)
                valor("NOTAS", QStringLiteral("línea %1\nñandú").arg(i));
            else if (conFallos && i == 1500)
                valor("NOTAS", QString(40000, u'x'));
            // The not-a-number value needs an index that is not a multiple of 19, since null is
            // tested first; 1001 leaves 13 over.
            valor("IMPORTE", i % 19 == 0              ? QVariant()
                             : conFallos && i == 1001 ? QVariant(std::numeric_limits<double>::quiet_NaN())
                                                      : QVariant(i * 1.25 - 100));
            valor("UNIDADES", i % 5 == 0 ? QVariant() : QVariant(i * 3));
            valor("PRECIO", i * 0.37);
            // Steps of 23 days spread the records over some 147 years: from 1930 they run into
            // 2077, and from 1890 into 2037. Both ranges cross the 1950 limit of the analytics
            // rules.
            const QDate dia = QDate(conFallos ? 1890 : 1930, 1, 1).addDays(i * 23);
            valor("FECHA", QDateTime(dia, QTime()));
            // Every third record is at midnight, to be written as a plain date. The others carry
            // 999 milliseconds, so rounding instead of cutting would change the digest.
            valor("ALTA", QDateTime(dia, i % 3 == 0 ? QTime(0, 0) : QTime(i % 24, i % 60, (i * 7) % 60, 999)));
            // Has a time of day under a display format that shows only the date, so the time must
            // not reach the cell.
            valor("FIRMA", QDateTime(dia, QTime(10, 30)));
            valor("HORA", QTime(i % 24, (i * 7) % 60, (i * 13) % 60));
            valor("ACTIVO", i % 2 == 0);
            if (i % 9 == 0) valor("FOTO", QByteArray("\x01\x02", 2));
            ds.post();
        }
        ds.first();
        grid.setDataSource(&src);
    }
};

// A rule set and kind of data with the expected result. The three digests are empty for an export
// that must fail, because the test ends before comparing them.
struct CasoLibroFijo {
    const char *nombre;
    TReglasCeldasExcel reglas;
    bool conFallos;
    bool correcto;
    int fallidas;
    const char *error;
    // SHA-256 of every cell as a reader takes it (xlsxtest::Libro::lectura),
    // of the styles and of the workbook part.
    const char *lectura, *estilos, *libro;
};

void PrintTo(const CasoLibroFijo &c, std::ostream *os) { *os << c.nombre; }

class LibroFijo : public ExportadorExcel, public ::testing::WithParamInterface<CasoLibroFijo> {};

// Digest of one part inside the workbook, such as xl/styles.xml, as it is stored there.
std::string huella(const QString &fichero, const QString &parte) {
    return QCryptographicHash::hash(xlsxtest::parte(fichero, parte), QCryptographicHash::Sha256).toHex().toStdString();
}

// The workbook reads as the one the earlier writers made for the same rows with
// this library (every cell written on the window's thread, then the whole sheet
// held until the file closed): the digests of its cells as read, its styles and
// its workbook part were taken from them. How the sheet keeps its texts (shared
// then, in line now that it is written row by row) is no reader's business.
TEST_P(LibroFijo, EsElDeSiempreParaLasMismasFilas) {
    const CasoLibroFijo &c = GetParam();
    ListaVariada l(c.conFallos);
    // Moves from record 1 to record 18, so that the check on recNo() notices an export that does
    // not return to where it was.
    l.ds.moveBy(17);
    exportador_.Grid = &l.grid;
    exportador_.Reglas = c.reglas;
    exportador_.Hoja = QStringLiteral("Consulta Variada");
    exportador_.FileName = ruta("variada.xlsx");
    // The order differs from the dataset's, and "Nada" matches no column, so it must add nothing
    // to the sheet.
    exportador_.SetColumnasVisualizar({"Fecha", "Código", "Notas", "Importe", "Unidades", "Precio", "Alta", "Firma",
                                       "Hora", "Activo", "Foto", "Nada"});
    EXPECT_EQ(exportador_.Exportar(), c.correcto) << exportador_.UltimoError().toStdString();
    EXPECT_EQ(exportador_.CeldasFallidas(), c.fallidas);
    EXPECT_EQ(exportador_.UltimoError().toStdString(), c.error);
    // Checked before the early return below, since the cursor must also come back after a failed
    // export.
    EXPECT_EQ(l.ds.recNo(), 18);
    if (!c.correcto) {
        EXPECT_TRUE(exportaciontest::ficheros(carpeta()).isEmpty());
        return;
    }
    const QString f = ruta("variada.xlsx");
    EXPECT_EQ(xlsxtest::Libro(f).filas(), ListaVariada::kFilas + 1);
    const QByteArray lectura = xlsxtest::Libro(f).lectura().toUtf8();
    EXPECT_EQ(QCryptographicHash::hash(lectura, QCryptographicHash::Sha256).toHex().toStdString(), c.lectura);
    // The digest covers the whole part, so a new, missing or reordered style makes this fail even
    // if the cells look the same.
    EXPECT_EQ(huella(f, "xl/styles.xml"), c.estilos);
    EXPECT_EQ(huella(f, "xl/workbook.xml"), c.libro);
}

// The 479 failures add up: 159 records (i from 0 to 158) fall before 1900, each with three date
// columns, which makes 477, plus the not-a-number amount and the long note. The analytics rules
// leave old dates out without counting them, so only those last two remain. The error names row
// 1003 because i = 1001 comes after the heading and counts from 0.
INSTANTIATE_TEST_SUITE_P(
    Exportacion, LibroFijo,
    ::testing::Values(CasoLibroFijo{"ModuloConFallos", TReglasCeldasExcel::Modulo, true, true, 479, "",
                                    "787d42d0d819ebad9552a4f64bedfc4834ab3c3ddccdc3d15bb80516a374c7f9",
                                    "81aa3f62b0d8033e2f5cc039c44801167c7d3db0c58780149defcd550a6a3a94",
                                    "45bc7f3dfd62f28f3fe476fc49d2c4ae3735de62b500b7abbe044c05558cb8ce"},
                      CasoLibroFijo{"Modulo", TReglasCeldasExcel::Modulo, false, true, 0, "",
                                    "8356671df224b363013ccacbcf1675644c5e73394a9dff3fc3a347ea8796755d",
                                    "cc215b2c33dd51c2265286fc134b1553a7f4f539a11dbfa612e8578381c06fdf",
                                    "45bc7f3dfd62f28f3fe476fc49d2c4ae3735de62b500b7abbe044c05558cb8ce"},
                      CasoLibroFijo{"Analitica", TReglasCeldasExcel::Analitica, false, true, 0, "",
                                    "55c7d6832eba1035790d3bc2d5e7e51e309d4d29b173003993e925cb28e32762",
                                    "20b6a8ba79e084d897aa7ca8fe6b6d96fe3749532836ddc02ca5d80ae791497c",
                                    "45bc7f3dfd62f28f3fe476fc49d2c4ae3735de62b500b7abbe044c05558cb8ce"},
                      // The first cell that fails names the export's error; the file is not left.
                      CasoLibroFijo{"AnaliticaConFallos", TReglasCeldasExcel::Analitica, true, false, 2,
                                    "No se puede escribir la celda de la fila 1003, columna Importe", "", "", ""}),
    [](const auto &i) { return std::string(i.param.nombre); });

// The rules are taken from the program's profile when the exporter is built. Changing the profile
// afterwards does not alter an exporter that already exists, which is why the first one is checked
// only after the second change.
TEST_F(ExportadorExcel, LasReglasSonLasDelPerfilDelPrograma) {
    qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Analitica);
    const TqvExportadorExcel analitica;
    qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
    const TqvExportadorExcel modulo;
    EXPECT_EQ(analitica.Reglas, TReglasCeldasExcel::Analitica);
    EXPECT_EQ(modulo.Reglas, TReglasCeldasExcel::Modulo);
}

}  // namespace
