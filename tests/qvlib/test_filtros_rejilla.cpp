// Grid filters: recorded in "IniFilters.ini" by TarvoAnalitica's build and put
// back on a grid by AplicarIniFiltros.
#include "plataforma/datos/datasource.h"
#include "plataforma/datos/memorydataset.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/ui/dbgrid.h"
#include "qvlib/qvPerfil.h"
#include "qvlib/wwFiltrosRejilla.h"
#include "tests/fixture/fixture.h"

#include <QFile>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Shared fixture: one in-memory table of four rows behind one data source. The grids made here sit
// on that same source, so a filter put through one grid shows up in what codigos() reads, and
// filtering left behind by one grid has to be cleared before another is checked.
class FiltrosRejillaTest : public tarvo::test::TarvoTest {
protected:
    void SetUp() override {
        TarvoTest::SetUp();
        // Filters are written to the ini file under this profile. Under Modulo the same calls
        // filter the rows but leave no file, as the last test shows.
        qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Analitica);
        tabla_.addFieldDef(QStringLiteral("CODIGO"), db::FieldType::String, 10);
        tabla_.addFieldDef(QStringLiteral("CLIENTE"), db::FieldType::String, 40);
        tabla_.addFieldDef(QStringLiteral("IMPORTE"), db::FieldType::Float);
        tabla_.open();
        const struct {
            const char *codigo, *cliente;
            double importe;
        } filas[] = {{"A1", "Talleres Pérez", 120},
                     {"A2", "Ferretería Sol", 80},
                     {"B1", "Talleres Luna", 300},
                     {"B2", "talleres norte", 95}};
        // The codes are plain ASCII and can go through Latin-1, but the client names hold accents
        // and must be read as UTF-8.
        for (const auto &f : filas) {
            tabla_.append();
            tabla_.fieldByName(QStringLiteral("CODIGO")).setAsString(QLatin1String(f.codigo));
            tabla_.fieldByName(QStringLiteral("CLIENTE")).setAsString(QString::fromUtf8(f.cliente));
            tabla_.fieldByName(QStringLiteral("IMPORTE")).setAsFloat(f.importe);
            tabla_.post();
        }
        fuente_.setDataSet(&tabla_);
    }
    void TearDown() override {
        // The profile is set through a free function and outlives the fixture, so it is put back
        // for whatever test runs next.
        qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
        TarvoTest::TearDown();
    }
    // The hint is more than a tooltip: the menu uses it as the section name in the ini file, so
    // the tests choose it to know where to look.
    std::unique_ptr<ui::DBGrid> rejilla(const QString &hint) {
        auto g = std::make_unique<ui::DBGrid>();
        g->setToolTip(hint);
        g->setDataSource(&fuente_);
        return g;
    }
    // Walks the table from the first row, so the result holds the rows that pass the current
    // filter, in table order. The cursor is left at the end.
    QStringList codigos() {
        QStringList r;
        tabla_.first();
        while (!tabla_.eof()) {
            r << tabla_.fieldByName(QStringLiteral("CODIGO")).asString();
            tabla_.next();
        }
        return r;
    }
    // Sets the three values a simple filter needs and leaves the other options at their defaults.
    // Callers add MinValue, NonMatching and the rest themselves.
    static TwwFiltroCampo filtro(const char *campo, int tipo, const char *valor) {
        TwwFiltroCampo f;
        f.FieldName = QLatin1String(campo);
        f.MatchType = tipo;
        f.FilterValue = QString::fromUtf8(valor);
        return f;
    }

    db::MemoryDataSet tabla_;
    db::DataSource fuente_;
};

// Calls Acepta directly on a field, without grid, menu or ini file, so a failure here points at
// the matching rules alone.
TEST(FiltroCampo, EachMatchTypeAndItsOptions) {
    db::MemoryDataSet t;
    t.addFieldDef(QStringLiteral("V"), db::FieldType::String, 40);
    t.open();
    t.append();
    t.fieldByName(QStringLiteral("V")).setAsString(QStringLiteral("Talleres Pérez"));
    t.post();
    const db::Field &v = t.fieldByName(QStringLiteral("V"));
    // One row per rule, each tried against "Talleres Pérez". Type 0 looks at the start, 1
    // anywhere, 2 at the whole value; 4 is a range in which an empty bound is open, so "S" to "U"
    // passes and "U" upwards fails; 5 needs one of the words, so "luna pérez" passes and "luna
    // sol" fails; 6 lets the row through whatever the text. Case is ignored unless mayusculas is
    // set, and contrario turns the answer round.
    struct Caso {
        int tipo;
        const char *valor, *minimo, *maximo;
        bool mayusculas, contrario, pasa;
    } casos[] = {
        {0, "talle", "", "", false, false, true},
        {0, "talle", "", "", true, false, false},
        {0, "Pérez", "", "", false, false, false},
        {1, "lleres", "", "", false, false, true},
        {2, "talleres pérez", "", "", false, false, true},
        {2, "Talleres", "", "", false, false, false},
        {3, "PÉREZ", "", "", false, false, true},
        {3, "PÉREZ", "", "", false, true, false},
        {4, "", "S", "U", false, false, true},
        {4, "", "U", "", false, false, false},
        {5, "luna pérez", "", "", false, false, true},
        {5, "luna sol", "", "", false, false, false},
        {6, "nada", "", "", false, false, true},
    };
    for (const Caso &c : casos) {
        TwwFiltroCampo f;
        f.MatchType = c.tipo;
        f.FilterValue = QString::fromUtf8(c.valor);
        f.MinValue = QLatin1String(c.minimo);
        f.MaxValue = QLatin1String(c.maximo);
        f.CaseSensitive = c.mayusculas;
        f.NonMatching = c.contrario;
        // The type and the text are printed because all rows share this one line.
        EXPECT_EQ(f.Acepta(v), c.pasa) << c.tipo << " " << c.valor;
    }
}

TEST_F(FiltrosRejillaTest, FiltersAreRecordedAsTheyChangeAndAppliedAgainOnAnotherGrid) {
    // A section of some other grid is planted first, so the test can see it vanish when the first
    // filter is recorded.
    QFile basura(FicheroIniFiltros());
    ASSERT_TRUE(basura.open(QIODevice::WriteOnly));
    basura.write("[OtraRejilla]\r\nFilterCount=3\r\n");
    // Closing flushes the text to disk before the menu opens the same file.
    basura.close();

    auto g = rejilla(QStringLiteral("Contratos por cliente"));
    // Held by pointer so that the menu can be destroyed halfway through the test while its grid
    // lives on.
    auto menuPropio = std::make_unique<TwwFormGridFilterTypes>(g.get());
    TwwFormGridFilterTypes &menu = *menuPropio;
    TwwFiltroCampo cliente = filtro("CLIENTE", 0, "talleres");
    cliente.TagString = QStringLiteral("&Empieza por");
    cliente.Tag = 7;
    cliente.DisplayLabel = QStringLiteral("Cliente");
    menu.PonerFiltro(cliente);
    // The first filter of a grid starts the file anew.
    EXPECT_FALSE(sys::IniFile(FicheroIniFiltros()).sectionExists(QStringLiteral("OtraRejilla")));
    // The match ignores case, so "talleres norte" (B2) stays along with A1 and B1, and only
    // "Ferretería Sol" drops out.
    EXPECT_EQ(codigos(), (QStringList{"A1", "B1", "B2"}));
    TwwFiltroCampo importe = filtro("IMPORTE", 4, "");
    importe.MinValue = QStringLiteral("100");
    // A range from 100 with no upper bound, turned round, keeps amounts below 100. A2 (80) and B2
    // (95) meet it, but A2 already fails the client filter, so B2 alone is left: the filters must
    // all hold.
    importe.NonMatching = true;
    menu.PonerFiltro(importe);
    EXPECT_EQ(codigos(), (QStringList{"B2"}));

    const sys::IniFile ini(FicheroIniFiltros());
    const QString h = QStringLiteral("Contratos por cliente");
    EXPECT_EQ(ini.readString(h, QStringLiteral("FilterCount")), QStringLiteral("2"));
    // The field names are joined with "@" in the order in which the filters were put.
    EXPECT_EQ(ini.readString(h, QStringLiteral("CamposFiltros")), QStringLiteral("CLIENTE@IMPORTE"));
    // Each filter has its own section, the hint plus "_" and the field name, and its keys end in
    // the filter's position: _0 for CLIENTE, _1 for IMPORTE.
    const QString sc = h + QStringLiteral("_CLIENTE");
    EXPECT_EQ(ini.readString(sc, QStringLiteral("MatchType_0")), QStringLiteral("0"));
    EXPECT_EQ(ini.readString(sc, QStringLiteral("Tag_0")), QStringLiteral("7"));
    // The "&" that marks a menu shortcut is dropped when the text is recorded.
    EXPECT_EQ(ini.readString(sc, QStringLiteral("TagString_0")), QStringLiteral("Empieza por"));
    EXPECT_EQ(ini.readString(sc, QStringLiteral("FieldName_0")), QStringLiteral("CLIENTE"));
    EXPECT_EQ(ini.readString(sc, QStringLiteral("DisplayLabel_0")), QStringLiteral("Cliente"));
    EXPECT_EQ(ini.readString(sc, QStringLiteral("FilterValue_0")), QStringLiteral("talleres"));
    EXPECT_EQ(ini.readString(sc, QStringLiteral("CaseSensitive_0")), QStringLiteral("0"));
    const QString si = h + QStringLiteral("_IMPORTE");
    EXPECT_EQ(ini.readString(si, QStringLiteral("MatchType_1")), QStringLiteral("4"));
    EXPECT_EQ(ini.readString(si, QStringLiteral("MinValue_1")), QStringLiteral("100"));
    EXPECT_EQ(ini.readString(si, QStringLiteral("NonMatching_1")), QStringLiteral("1"));

    // Another grid on the same data, without filters, gets them back.
    menu.QuitarFiltros();
    EXPECT_EQ(codigos().size(), 4);
    // Clearing records a count of 0; put the two back as they were recorded.
    menu.PonerFiltro(cliente);
    menu.PonerFiltro(importe);
    auto otra = rejilla(QStringLiteral("otra"));
    TwwFormGridFilterTypes menuOtra(otra.get());
    // The first menu goes and the table is unfiltered before the second menu applies anything, so
    // the filters checked below can come only from the file.
    menuPropio.reset();
    tabla_.setFiltered(false);
    ASSERT_EQ(codigos().size(), 4);
    // The section is passed by name and differs from this grid's own hint, "otra", so filters can
    // be carried from one grid to another.
    menuOtra.AplicarIniFiltros(h);
    ASSERT_EQ(menuOtra.Filtros().size(), 2);
    // The filter read back equals the one put, Tag and DisplayLabel included, except for the "&"
    // lost in recording.
    TwwFiltroCampo esperado = cliente;
    esperado.TagString = QStringLiteral("Empieza por");
    EXPECT_EQ(menuOtra.Filtros()[0], esperado);
    EXPECT_EQ(menuOtra.Filtros()[1], importe);
    EXPECT_EQ(codigos(), (QStringList{"B2"}));
}

TEST_F(FiltrosRejillaTest, AnEmptyHintStillRecordsTheFilterSectionsAndTheOtherProgramRecordsNothing) {
    {
        // With an empty hint the section name shrinks to "_" plus the field, here "_CODIGO".
        auto g = rejilla(QString());
        TwwFormGridFilterTypes menu(g.get());
        menu.PonerFiltro(filtro("CODIGO", 3, "1"));
        const sys::IniFile ini(FicheroIniFiltros());
        EXPECT_EQ(ini.readString(QStringLiteral("_CODIGO"), QStringLiteral("FilterValue_0")), QStringLiteral("1"));
        EXPECT_EQ(codigos(), (QStringList{"A1", "B1"}));
    }
    // The table is shared with the block above, so its filtering is dropped, and the file is
    // deleted so that the existence check below speaks for the Modulo menu alone.
    tabla_.setFiltered(false);
    QFile::remove(FicheroIniFiltros());
    qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
    auto g = rejilla(QStringLiteral("Rejilla"));
    TwwFormGridFilterTypes menu(g.get());
    menu.PonerFiltro(filtro("CODIGO", 0, "B"));
    // The rows are filtered as usual under this profile; just the recording is left out.
    EXPECT_EQ(codigos(), (QStringList{"B1", "B2"}));
    EXPECT_FALSE(QFile::exists(FicheroIniFiltros()));
    // Nothing recorded: nothing applied.
    TwwFormGridFilterTypes vacio(g.get());
    vacio.AplicarIniFiltros(QStringLiteral("Rejilla"));
    EXPECT_TRUE(vacio.Filtros().isEmpty());
}

}  // namespace
