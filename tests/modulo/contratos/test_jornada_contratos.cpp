// A clerk's day in "Mantenimiento de Contratos", with the main window at the
// sizes of the firms' screens: the window opened from the side bar, a contract
// made by typing (type, code, name, customer, dates typed as 01012027), a
// concept line through the grid's editor, posted with the navigator's button
// and the window closed as a user closes it. Real mouse and key events only;
// each step says which one failed.
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/ContratosConceptos.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvDBGrid.h"
#include "tests/modulo/contratos/pantalla_prueba.h"
#include "tests/fixture/controles.h"

using tarvo::test::Control;

namespace {

// No members of its own: the window, the data module and the helpers used in the steps come from
// PantallaContratosPrueba, and the screen size from the test parameter.
class JornadaContratosTest : public PantallaContratosPrueba {};

}  // namespace

TEST_P(JornadaContratosTest, UnContratoNuevoTecleadoDeArribaAAbajo) {
    // No answer is scripted because no dialog is expected; the record is emptied so that the last
    // check sees only this run's dialogs.
    ui::DialogService::instance().setScript({});
    ui::DialogService::instance().clearRecord();
    struct Paso {
        const char *nombre;
        std::function<void()> hacer;
    };
    // The steps share one window and its data sets, so their order is fixed: each starts from the
    // state the one before it left. The lambdas capture by reference, which holds because they run
    // inside this test body.
    const std::vector<Paso> pasos = {
        {"abrir la ventana desde la barra lateral",
         [&] {
             abrirContratos();
             ASSERT_TRUE(ventana_);
             EXPECT_EQ(ventana_->windowTitle(), QStringLiteral("Mantenimiento de Contratos"));
         }},
        {"contrato nuevo con el botón del navegador",
         [&] {
             clic(Control<ui::DBNavigator>(ventana_, "wwDBNavegador")->button(ui::DBNavigator::Insert));
             // The fields typed from here on go into the header record, so it must already be
             // inserting.
             ASSERT_EQ(comunes_->tContratosCabecera.state(), db::State::Insert) << dialogosVistos().toStdString();
         }},
        {"tipo tecleado",
         [&] {
             teclear(Control<TqvDBEditLookup>(ventana_, "qvDBEditLookupTipoContrato"), QStringLiteral("MANT"));
             // The header keeps the type's key, not the typed code, so the expected value is read
             // from the database by code instead of being a fixed id.
             ASSERT_EQ(cab("IDCONTRATOSTIPOS").value(),
                       valor("SELECT IDCONTRATOSTIPOS FROM CONTRATOSTIPOS WHERE CODIGO = 'MANT'"))
                 << "el tipo tecleado no se toma: " << dialogosVistos().toStdString();
         }},
        {"código y nombre tecleados",
         [&] {
             // The posting step finds the stored rows by this code.
             teclear(Control<TqvDBEdit>(ventana_, "qvDBEditCodigo"), QStringLiteral("JOR-1"));
             teclear(Control<TqvDBEdit>(ventana_, "qvDBEditNombreContrato"), QStringLiteral("Contrato de la jornada"));
             EXPECT_EQ(cab("CODIGO").asString(), QStringLiteral("JOR-1"));
             EXPECT_EQ(cab("NOMBRE").asString(), QStringLiteral("Contrato de la jornada"));
         }},
        {"cliente tecleado",
         [&] {
             teclear(Control<TqvDBEditLookup>(ventana_, "qvDBEditLookupCliente"), QStringLiteral("00002"));
             ASSERT_EQ(cab("IDCLIENTE").value(), valor("SELECT IDCLIENTES FROM CLIENTES WHERE CODIGO = '00002'"))
                 << "el cliente tecleado no se toma: " << dialogosVistos().toStdString();
             // Taking the customer must already have opened the first period, before any date is
             // typed.
             ASSERT_EQ(comunes_->tContratosFicha.state(), db::State::Insert)
                 << "el contrato no abre su primer periodo: " << dialogosVistos().toStdString();
         }},
        {"fechas tecleadas como 01012027",
         [&] {
             TPestanaConceptos *c = Control<TPestanaConceptos>(ventana_, "TabSheetDatos");
             // Eight digits without separators, day first. The start date reads the same in either
             // order; 31122027 is the one that proves it, as there is no month 31.
             teclear(Control<TqvDBDateTimePicker>(c, "DateTimePickerFechaInicio"), QStringLiteral("01012027"));
             teclear(Control<TqvDBDateTimePicker>(c, "DateTimePickerFechaFin"), QStringLiteral("31122027"));
             EXPECT_EQ(per("FECHAINICIO").asDate(), QDate(2027, 1, 1)) << dialogosVistos().toStdString();
             EXPECT_EQ(per("FECHAFIN").asDate(), QDate(2027, 12, 31)) << dialogosVistos().toStdString();
         }},
        {"línea de concepto por el editor de la rejilla",
         [&] {
             TqvDBGrid *g = Control<TqvDBGrid>(ventana_, "TabSheetDatos/qvDBGridLineasContrato");
             clic(g->viewport());
             // An open editor may hold the focus instead of the grid, so either state will do.
             ASSERT_TRUE(esperar([&] { return g->hasFocus() || g->editorOpen(); })) << "la rejilla no toma el foco";
             // A new line; the article's code opens its editor on entering it.
             if (!g->editorOpen()) QTest::keyClick(g, Qt::Key_Insert);
             // Holds for both ways here, the editor already open or the Insert key sent.
             ASSERT_EQ(comunes_->tLineasAlbaran.state(), db::State::Insert) << dialogosVistos().toStdString();
             // A click on the new line's article code.
             ASSERT_TRUE(esperar([&] { return g->model()->rowCount() > 0; })) << "la línea nueva no se ve";
             // The contract is new and has no other lines, so the one being inserted is row 0.
             const QModelIndex celda = g->model()->index(0, g->columnOf(QStringLiteral("CODIGOARTICULO")));
             // Without scrolling, a cell beyond the visible columns has its rectangle outside the
             // viewport and the click would miss it.
             g->scrollTo(celda);
             QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->visualRect(celda).center());
             ASSERT_EQ(g->currentFieldName(), QStringLiteral("CODIGOARTICULO"));
             if (!g->editorOpen()) QTest::keyClick(g, Qt::Key_F2);
             ASSERT_TRUE(g->editorOpen()) << "la celda del artículo no abre su editor";
             const QString articulo = valor("SELECT CODIGO FROM ARTICULOS WHERE IDARTICULOS = 3").toString().trimmed();
             // The keys go to whatever holds the focus, as a user's would, so the editor must have
             // taken it.
             QTest::keyClicks(QApplication::focusWidget(), articulo);
             QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
             // The article's name is never typed; once it is filled, the code has been looked up.
             ASSERT_TRUE(esperar([&] {
                 return !comunes_->tLineasAlbaran.fieldByName(QStringLiteral("NOMBREARTICULO")).asString().isEmpty();
             })) << "el artículo tecleado no llena la línea: "
                 << dialogosVistos().toStdString();
             EXPECT_EQ(comunes_->tLineasAlbaran.fieldByName(QStringLiteral("CODIGOARTICULO")).asString().trimmed(),
                       articulo);
         }},
        {"grabar con el botón del navegador",
         [&] {
             clic(Control<ui::DBNavigator>(ventana_, "wwDBNavegador")->button(ui::DBNavigator::Post));
             // Back in Browse means the post has ended; the queries below would be too early
             // before that.
             ASSERT_TRUE(esperar([&] { return comunes_->tContratosCabecera.state() == db::State::Browse; }))
                 << "el contrato no se graba: " << dialogosVistos().toStdString();
             EXPECT_EQ(valor("SELECT F.FECHAINICIO FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
                             "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = 'JOR-1'")
                           .toDateTime()
                           .date(),
                       QDate(2027, 1, 1));
             // Exactly one line, reached from the header through its period: 0 would mean the line
             // was lost, 2 that it was stored twice.
             EXPECT_EQ(valor("SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN L JOIN CONTRATOSFICHA F ON "
                             "F.IDCONTRATOSFICHA = L.IDCONTRATOSFICHA JOIN CONTRATOSCABECERA C ON "
                             "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = 'JOR-1' "
                             "AND L.IDARTICULO = 3")
                           .toInt(),
                       1);
         }},
        {"cerrar la ventana con Ctrl+F4",
         [&] {
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : principal_.get(), Qt::Key_F4,
                             Qt::ControlModifier);
             // Closed means either destroyed or hidden; the null test comes first because
             // isVisible() needs a live window.
             ASSERT_TRUE(esperar([&] { return !ventana_ || !ventana_->isVisible(); })) << "la ventana no se cierra";
         }},
    };
    for (const Paso &p : pasos) {
        // Lives for one pass of the loop and adds the screen size and the step's name to any
        // failure inside it.
        SCOPED_TRACE(testing::Message() << GetParam().ancho << "×" << GetParam().alto << ", paso «" << p.nombre << "»");
        p.hacer();
        // An ASSERT inside a step leaves only that lambda. Without this check the next step would
        // run on a window or record that is not in the state it needs.
        if (HasFatalFailure() || HasFailure()) return;
    }
    EXPECT_TRUE(dialogosVistos().isEmpty()) << dialogosVistos().toStdString();
}

// The whole day is run once for each size.
INSTANTIATE_TEST_SUITE_P(Pantallas, JornadaContratosTest, testing::Values(Tamano{1024, 720}, Tamano{1366, 768}),
                         NombreTamano);
