// Display records of the qv datasets: when they exist, what they hold, and the
// masks that SetqvCampo builds.
#include "entorno.h"

#include "qvlib/qvCampo.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvRxMemoryData.h"

using qvtest::QvTest;

using Campos = QvTest;

// Opening twice and comparing the very pointers proves that the records are built once, by the
// first open, and are reused afterwards rather than rebuilt with equal values.
TEST_F(Campos, RegistrosDesdeLaPrimeraAperturaYParaSiempre) {
    TqvIBQuery q;
    q.setDatabase(&db());
    q.sql().setText("SELECT ID, PRECIO FROM QV_ARTICULOS ORDER BY ID");
    db::Field *id = q.addField("ID", db::FieldType::Integer);
    db::Field *precio = q.addField("PRECIO", db::FieldType::Float);
    // Before the first open both the list and the lookup give null, so code that may run that
    // early has to test the result.
    EXPECT_EQ(q.GetqvCampo(id), nullptr);
    EXPECT_EQ(q.ListaCampos(), nullptr);

    // The records exist when the form's before-open event runs.
    TqvCampo *enEvento = nullptr;
    q.beforeOpen = [&](db::DataSet &) { enEvento = q.GetqvCampo(precio); };
    q.open();
    ASSERT_NE(enEvento, nullptr);
    ASSERT_NE(q.ListaCampos(), nullptr);
    ASSERT_EQ(q.ListaCampos()->Count(), 2);
    // The list follows the order of the addField calls: ID was added first, so it is item 0.
    EXPECT_EQ(q.ListaCampos()->Items(0)->Field(), id);
    EXPECT_EQ(q.GetqvCampo(precio), enEvento);
    EXPECT_EQ(q.GetqvCampo(nullptr), nullptr);

    TqvCampo *c = q.GetqvCampo(precio);
    // These are the values of a record that no SetqvCampo call has touched; the level 4 is also
    // what a field gets when no access entry names it.
    EXPECT_EQ(c->Tipo(), 0);
    EXPECT_EQ(c->AccesoVisualizacion(), 4);
    EXPECT_EQ(c->TextoNoAccesoVisualizacion(), "*");
    EXPECT_EQ(c->CambioMoneda(), 0.0);
    EXPECT_EQ(c->Decimales(), 0);  // TarvoModulo
    EXPECT_TRUE(c->SeparadorMiles());
    EXPECT_FALSE(c->GetText());
    EXPECT_TRUE(c->MascaraVisualizacion().isEmpty());

    // The pointers are taken before the close on purpose: a list rebuilt by the second open would
    // fail the identity checks below.
    TqvListaCampos *lista = q.ListaCampos();
    q.close();
    q.open();
    EXPECT_EQ(q.ListaCampos(), lista);
    EXPECT_EQ(q.GetqvCampo(precio), c);
}

// Only fields added before the open get a record. Here the open makes both fields itself, so the
// list exists but stays empty, and a null lookup is a normal result even on an open dataset.
TEST_F(Campos, CamposCreadosPorLaAperturaNoTienenRegistro) {
    TqvIBQuery q;
    q.setDatabase(&db());
    q.sql().setText("SELECT ID, PRECIO FROM QV_ARTICULOS");
    q.open();
    ASSERT_NE(q.ListaCampos(), nullptr);
    EXPECT_EQ(q.ListaCampos()->Count(), 0);
    EXPECT_EQ(q.GetqvCampo(q.fieldByName("PRECIO").dataSet()->field(1)), nullptr);
    q.SetqvCampo(q.field(1), 1, 2, "*", 1, 2, true, "", "", true);  // nothing to fill
    // Setting values for a field without a record must neither fail nor create one.
    EXPECT_EQ(q.GetqvCampo(q.field(1)), nullptr);
}

TEST_F(Campos, LosRegistrosSiguenASuCampoPorNombreCuandoCambiaLaSentencia) {
    TqvIBQuery q;
    q.setDatabase(&db());
    q.sql().setText("SELECT ID, NOMBRE, PRECIO FROM QV_ARTICULOS ORDER BY ID");
    q.addField("ID", db::FieldType::Integer);
    q.addField("NOMBRE", db::FieldType::String);
    db::Field *precio = q.addField("PRECIO", db::FieldType::Float);
    q.beforeOpen = [&](db::DataSet &) { q.SetqvCampo(precio, 1, -1, "*", 1, 2, true, "", " EUR", true); };
    q.open();
    q.close();
    // The new text lacks ID and adds a column; PRECIO keeps its record.
    q.sql().setText("SELECT NOMBRE, PRECIO, ID * 2 AS DOBLE FROM QV_ARTICULOS ORDER BY ID");
    q.open();
    ASSERT_FALSE(q.isEmpty());
    EXPECT_EQ(q.findField("ID"), nullptr);
    // The field is fetched again by name because the record is bound to the name, not to the field
    // object that existed at the first open.
    ASSERT_NE(q.GetqvCampo(&q.fieldByName("PRECIO")), nullptr);
    EXPECT_EQ(q.GetqvCampo(&q.fieldByName("PRECIO"))->Tipo(), 1);
    // The field made by the new open reaches the shared text routine.
    qv::InstalarTextoCampo([&q](db::Field &f, QString &t, bool) {
        // The test for null is needed: DOBLE has no record, and the routine may be asked for its
        // text as well.
        const TqvCampo *c = q.GetqvCampo(&f);
        t = f.defaultText(true) + (c ? c->TextoFijoPosterior() : QString());
    });
    EXPECT_TRUE(q.fieldByName("PRECIO").displayText().endsWith(" EUR"));
    // The routine holds a reference to q, so it is removed before q goes out of scope.
    qv::InstalarTextoCampo(nullptr);
    EXPECT_EQ(q.GetqvCampo(&q.fieldByName("DOBLE")), nullptr);
    // The record of the field the statement lacks stays, without a field.
    ASSERT_EQ(q.ListaCampos()->Count(), 3);
    // The count of three is ID, NOMBRE and PRECIO, the fields added by hand; DOBLE adds nothing.
    // ID keeps position 0 although its field pointer is now null, so whoever walks the list must
    // allow for that.
    EXPECT_EQ(q.ListaCampos()->Items(0)->NombreCampo(), "ID");
    EXPECT_EQ(q.ListaCampos()->Items(0)->Field(), nullptr);
}

TEST_F(Campos, DecimalesPorDefectoSegunElPrograma) {
    for (auto [perfil, decimales] :
         {std::pair{qv::PerfilPrograma::Modulo, 0}, std::pair{qv::PerfilPrograma::Analitica, 2}}) {
        // The profile is set before the dataset is made and opened, and each pass uses a new
        // dataset, since existing records outlive a reopen and would keep their old default.
        qv::EstablecerPerfilPrograma(perfil);
        TqvRxMemoryData m;
        db::Field *f = m.addField("IMPORTE", db::FieldType::Float);
        m.open();
        ASSERT_NE(m.GetqvCampo(f), nullptr);
        EXPECT_EQ(m.GetqvCampo(f)->Decimales(), decimales);
    }
}

namespace {

// One call of SetqvCampo and the masks it must give. There are two expected masks because the
// memory dataset differs from the query datasets in one case, type 6 under Analitica.
struct CasoMascara {
    int tipo;
    int decimales;
    bool separador;
    bool analitica;
    const char *mascaraQuery;    // TqvIBQuery and TqvIBDataSet
    const char *mascaraMemoria;  // TqvRxMemoryData
};

// Decimals become zeros after the point and the separator turns "#0" into "#,##0": type 3 with 3
// decimals and no separator gives "#0.000", type 2 with 1 decimal and separator gives "#,##0.0". A
// count of -1 gives no decimal part, just as 0 does. Types 0 and 8 leave the mask empty whatever
// the decimals and separator say.
const CasoMascara kMascaras[] = {
    {1, 2, true, false, "#,##0.00", "#,##0.00"},
    {2, 0, false, false, "#0", "#0"},
    {3, 3, false, false, "#0.000", "#0.000"},
    {1, -1, true, false, "#,##0", "#,##0"},
    {2, 1, true, false, "#,##0.0", "#,##0.0"},
    {0, 2, true, false, "", ""},
    {6, 2, true, false, "", ""},
    {6, 2, true, true, "", "dd/mm/yyyy"},
    {8, 0, true, true, "", ""},
};

class Mascaras : public QvTest, public ::testing::WithParamInterface<CasoMascara> {};

}  // namespace

TEST_P(Mascaras, SetqvCampoConstruyeLaMascara) {
    const CasoMascara &c = GetParam();
    qv::EstablecerPerfilPrograma(c.analitica ? qv::PerfilPrograma::Analitica : qv::PerfilPrograma::Modulo);

    TqvIBQuery q;
    q.setDatabase(&db());
    q.sql().setText("SELECT PRECIO FROM QV_ARTICULOS");
    db::Field *fq = q.addField("PRECIO", db::FieldType::Float);
    TqvIBDataSet d;
    prepararArticulos(d);
    db::Field *fd = d.addField("PRECIO", db::FieldType::Float);
    d.addField("ID", db::FieldType::Integer);
    TqvRxMemoryData m;
    db::Field *fm = m.addField("PRECIO", db::FieldType::Float);
    // All three datasets are opened before SetqvCampo is called, because there is no record to
    // fill until the first open.
    q.open();
    d.open();
    m.open();

    q.SetqvCampo(fq, c.tipo, -1, "*", 1, c.decimales, c.separador, "", "", true);
    d.SetqvCampo(fd, c.tipo, -1, "*", 1, c.decimales, c.separador, "", "", true);
    m.SetqvCampo(fm, c.tipo, -1, "*", 1, c.decimales, c.separador, "", "", true);
    EXPECT_EQ(q.GetqvCampo(fq)->MascaraVisualizacion(), c.mascaraQuery);
    EXPECT_EQ(d.GetqvCampo(fd)->MascaraVisualizacion(), c.mascaraQuery);
    EXPECT_EQ(m.GetqvCampo(fm)->MascaraVisualizacion(), c.mascaraMemoria);
    EXPECT_EQ(q.GetqvCampo(fq)->Tipo(), c.tipo);
}

INSTANTIATE_TEST_SUITE_P(TqvCampo, Mascaras, ::testing::ValuesIn(kMascaras));

TEST_F(Campos, SetqvCampoGuardaTodoYElNivelSoloSiNoEsMenosUno) {
    TqvRxMemoryData m;
    db::Field *f = m.addField("IMPORTE", db::FieldType::Float);
    m.open();
    m.SetqvCampo(f, 1, -1, "###", 166.386, 2, false, "EUR ", " netos", true);
    TqvCampo *c = m.GetqvCampo(f);
    EXPECT_EQ(c->AccesoVisualizacion(), 4);
    EXPECT_EQ(c->TextoNoAccesoVisualizacion(), "###");
    EXPECT_DOUBLE_EQ(c->CambioMoneda(), 166.386);
    EXPECT_EQ(c->Decimales(), 2);
    EXPECT_FALSE(c->SeparadorMiles());
    EXPECT_EQ(c->TextoFijoAnterior(), "EUR ");
    EXPECT_EQ(c->TextoFijoPosterior(), " netos");
    EXPECT_TRUE(c->GetText());
    // The pointer c stays valid across calls, since SetqvCampo fills the existing record. A level
    // of 2 is stored, and the later -1 leaves that 2 in place instead of going back to the default
    // 4.
    m.SetqvCampo(f, 1, 2, "*", 1, 2, true, "", "", true);
    EXPECT_EQ(c->AccesoVisualizacion(), 2);
    m.SetqvCampo(f, 1, -1, "*", 1, 2, true, "", "", true);
    EXPECT_EQ(c->AccesoVisualizacion(), 2);
}

TEST_F(Campos, ListaDeAccesosInstalada) {
    TListaAccesoCampos accesos;
    // An entry's key is the dataset name followed by the field name, compared without regard to
    // case: "Consulta" and "PRECIO" meet "consultaprecio" and get level 2, while ID has no entry
    // and gets 4.
    accesos.Agregar("consultaprecio", 2);
    accesos.Agregar("CONSULTAPRECIO", 1);  // the first entry wins
    EXPECT_EQ(accesos.NivelAcceso("ConsultaPrecio"), 2);
    EXPECT_EQ(accesos.NivelAcceso("OTRO"), 4);
    // The global list must be in place before q is opened, as the levels are put into the records
    // then. It is cleared right after the open so that no later dataset picks up a pointer to this
    // local object; q keeps its own pointer, and accesos, declared first, outlives it.
    ListaAccesoCampos = &accesos;
    TqvIBQuery q;
    q.setName("Consulta");
    q.setDatabase(&db());
    q.sql().setText("SELECT ID, PRECIO FROM QV_ARTICULOS");
    db::Field *id = q.addField("ID", db::FieldType::Integer);
    db::Field *precio = q.addField("PRECIO", db::FieldType::Float);
    q.open();
    ListaAccesoCampos = nullptr;
    EXPECT_EQ(q.ListaAccesos(), &accesos);
    EXPECT_EQ(q.GetqvCampo(precio)->AccesoVisualizacion(), 2);
    EXPECT_EQ(q.GetqvCampo(id)->AccesoVisualizacion(), 4);
    accesos.DestruirLista();
    EXPECT_EQ(accesos.Count(), 0);
}

TEST_F(Campos, LaPrimeraAperturaAbreLasTablasDeBusquedaCerradas) {
    TqvRxMemoryData nombres;
    nombres.addField("ID", db::FieldType::Integer);
    nombres.addField("NOMBRE", db::FieldType::String, db::FieldKind::Data, 20);
    TqvRxMemoryData m;
    m.addField("ID", db::FieldType::Integer);
    // Both lookup fields point at the same closed dataset. The first one opens it and the second
    // must find it open already, hence a single before-open event.
    for (const char *n : {"NOMBRE1", "NOMBRE2"}) {
        db::Field *l = m.addField(n, db::FieldType::String, db::FieldKind::Lookup, 20);
        l->keyFields = "ID";
        l->lookupDataSet = &nombres;
        l->lookupKeyFields = "ID";
        l->lookupResultField = "NOMBRE";
    }
    int aperturas = 0;
    nombres.beforeOpen = [&](db::DataSet &) { ++aperturas; };
    m.open();
    EXPECT_TRUE(nombres.active());
    EXPECT_EQ(aperturas, 1);
}
