// The "Datos" and "Vencimientos" tabs: line amounts and the period total, the
// article and its price, hidden billing, the generation of due dates, the
// totals check and its correction.
#include "modulo/contratos/ContratosConceptos.h"
#include "modulo/contratos/ContratosVencimientos.h"
#include "plataforma/ui/navigator.h"
#include "plataforma/ui/pages.h"
#include "plataforma/sistema/format.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBGrid.h"
#include "tests/modulo/contratos/contratos_prueba.h"
#include "tests/fixture/controles.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using tarvo::test::Control;

using ui::Answer;
using ui::DialogService;

namespace {

// One due date as the tests compare it, date plus amount, so a whole schedule can be checked with
// a single comparison of vectors.
struct Venci {
    QDate fecha;
    double importe;
    // Amounts are equal when they round to the same number of cents. An amount computed as 16.666
    // and an expected 16.67 both give 1667 and match, while 83.33 and 83.37 give 8333 and 8337 and
    // do not.
    bool operator==(const Venci &o) const {
        return fecha == o.fecha && qRound64(importe * 100) == qRound64(o.importe * 100);
    }
};
// GoogleTest finds this printer through the namespace of its argument, so it has to stay in the
// same namespace as Venci. Without it a failed comparison would print the raw bytes of the struct.
void PrintTo(const Venci &v, std::ostream *os) {
    *os << v.fecha.toString("dd/MM/yyyy").toStdString() << " " << v.importe;
}

// Adds to the contracts window fixture a reading of the stored due dates and a quick way to set
// the billing fields of the period shown.
class VencimientosTest : public ContratosVentanaTest {
protected:
    // Reads the due dates of the period shown from the database, not from the window's dataset. It
    // uses a transaction of its own, so changes that another transaction has not committed yet do
    // not appear in the result.
    std::vector<Venci> vencimientos() {
        std::vector<Venci> r;
        fb::Transaction t(&db());
        t.start();
        {
            // The inner block destroys the statement before its transaction is committed below.
            fb::Statement s(&db(), &t);
            // The order by date lets the result be compared position by position with an expected
            // list, and makes back() the latest due date.
            s.prepare(
                QStringLiteral("SELECT FECHAVENCIMIENTO, IMPORTE FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = "
                               "%1 ORDER BY FECHAVENCIMIENTO")
                    .arg(per("IDCONTRATOSFICHA").asInteger()));
            s.open();
            while (s.fetch()) r.push_back({s.value(0).toDateTime().date(), s.value(1).toDouble()});
            s.close();
        }
        t.commit();
        return r;
    }
    // The period shown, in edit, with these billing settings.
    void periodo(int tipo, int porRecibo, const QDate &inicio, const QDate &fin, double total) {
        // The fields are only set, not posted: the caller must have put the contract in edit
        // first, and the tab's methods then work on these unsaved values.
        per("TIPOVENCIMIENTOS").setValue(tipo);
        per("TOTALPORVENCIMIENTOSN").setValue(porRecibo);
        per("FECHAINICIO").setValue(QDateTime(inicio, QTime(0, 0)));
        per("FECHAFIN").setValue(QDateTime(fin, QTime(0, 0)));
        // The total is written directly instead of being summed from the lines, so a test can
        // choose any total without touching the lines of the demo contract.
        per("TOTALALBARAN").setValue(total);
    }
    // Null until the test assigns it from abrir(), which has to come before any use of the
    // window's controls.
    TFormMantenimientoContratos *w = nullptr;
};

// Follows the amounts from line to total: 2 × 10 less 10 % is 18, 1 × 82 is 82, and the period
// must show 100 before and after the contract is saved.
TEST_F(VencimientosTest, ImporteDeLineaYTotalDelPeriodo) {
    w = abrir();
    irA(QStringLiteral("DEMO-007"));
    modificar();
    db::DataSet &l = comunes_->tLineasAlbaran;
    // Only the new lines count.
    while (!l.isEmpty()) {
        // Going to the first row before each removal keeps the cursor on an existing line whatever
        // row the removal left as current.
        l.first();
        l.remove();
    }
    l.append();
    l.fieldByName(QStringLiteral("IDARTICULO")).setValue(1);
    l.fieldByName(QStringLiteral("CANTIDAD")).setValue(2);
    l.fieldByName(QStringLiteral("PRECIO")).setValue(10);
    l.fieldByName(QStringLiteral("DESCUENTO")).setValue(10);
    // Checked before the post: the amount has to follow the quantity, price and discount while the
    // line is still being edited.
    EXPECT_DOUBLE_EQ(l.fieldByName(QStringLiteral("IMPORTELINEA")).asFloat(), 18);
    l.post();
    l.append();
    l.fieldByName(QStringLiteral("IDARTICULO")).setValue(1);
    l.fieldByName(QStringLiteral("CANTIDAD")).setValue(1);
    l.fieldByName(QStringLiteral("PRECIO")).setValue(82);
    l.post();
    // Here the lines are posted but the contract is not, so the total must already have been
    // recalculated by saving the lines.
    EXPECT_DOUBLE_EQ(per("TOTALALBARAN").asFloat(), 100);
    EXPECT_EQ(Control<TqvDBEdit>(w, "TabSheetDatos/qvDBEditTotalAlbaran")->text(), QStringLiteral("100,00"));
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);
    // Asks the database as well, because the field and the edit box could show 100 without the
    // total having been stored.
    EXPECT_DOUBLE_EQ(valor(QStringLiteral("SELECT TOTALALBARAN FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1")
                               .arg(per("IDCONTRATOSFICHA").asInteger()))
                         .toDouble(),
                     100);
}

// Chooses an article three times through the grid's editor: on a new line, the same article again
// on a stored line, and a different one on that line. The price must be loaded in the first and
// third cases and kept in the second.
TEST_F(VencimientosTest, ElArticuloElegidoTraeSuPrecioEnUnaLineaNuevaYEnUnaExistente) {
    w = abrir();
    irA(QStringLiteral("DEMO-007"));
    modificar();
    TqvDBGrid *g = Control<TqvDBGrid>(w, "TabSheetDatos/qvDBGridLineasContrato");
    db::DataSet &l = comunes_->tLineasAlbaran;
    l.append();
    g->setFocus();
    g->setCurrentColumn(g->columnOf(QStringLiteral("CODIGOARTICULO")));
    // Entering the column opens its editor while the period is being edited.
    EXPECT_TRUE(g->editorOpen());
    TqvDBEditLookup *articulo = Control<TPestanaConceptos>(w, "TabSheetDatos")->qvDBEditLookupCodigoArticulo;
    ASSERT_NE(articulo, nullptr);
    elegir(articulo, QStringLiteral("MANT-ASC"));
    EXPECT_EQ(l.fieldByName(QStringLiteral("IDARTICULO")).asInteger(), 2);
    EXPECT_EQ(l.fieldByName(QStringLiteral("CODIGOARTICULO")).asString(), QStringLiteral("MANT-ASC"));
    // The list price is read from the article itself, so the test does not depend on the amount in
    // the demo data.
    const double precio = valor(QStringLiteral("SELECT PRECIOVENTA FROM ARTICULOS WHERE IDARTICULOS = 2")).toDouble();
    // With a price of 0 the comparisons below would also pass on a line that never received its
    // price.
    EXPECT_GT(precio, 0);
    EXPECT_DOUBLE_EQ(l.fieldByName(QStringLiteral("PRECIO")).asFloat(), precio);
    // The test sets neither quantity nor discount, so an amount equal to the price means that the
    // new line counts as one undiscounted unit.
    EXPECT_DOUBLE_EQ(l.fieldByName(QStringLiteral("IMPORTELINEA")).asFloat(), precio);
    l.post();
    // On a stored line, its own article checked again keeps the price agreed for it.
    l.edit();
    // The 7 added makes the agreed price differ from the list price, so loading the list price
    // again would be noticed.
    l.fieldByName(QStringLiteral("PRECIO")).setValue(precio + 7);
    auto celda = [&] {
        return articulo ? articulo : Control<TPestanaConceptos>(w, "TabSheetDatos")->qvDBEditLookupCodigoArticulo;
    };
    elegir(celda(), QStringLiteral("MANT-ASC"));
    EXPECT_EQ(l.fieldByName(QStringLiteral("IDARTICULO")).asInteger(), 2);
    EXPECT_DOUBLE_EQ(l.fieldByName(QStringLiteral("PRECIO")).asFloat(), precio + 7);
    // Another article chosen there: the line becomes that article, with its price.
    const QVariant otro = valor(QStringLiteral("SELECT IDARTICULOS FROM ARTICULOS WHERE CODIGO = 'CUOTA-SERV'"));
    const double suPrecio =
        valor(QStringLiteral("SELECT PRECIOVENTA FROM ARTICULOS WHERE CODIGO = 'CUOTA-SERV'")).toDouble();
    elegir(celda(), QStringLiteral("CUOTA-SERV"));
    // The identifier, code, price and amount must change together; the agreed price with its extra
    // 7 belonged to the previous article and must not survive.
    EXPECT_EQ(l.fieldByName(QStringLiteral("IDARTICULO")).value(), otro);
    EXPECT_EQ(l.fieldByName(QStringLiteral("CODIGOARTICULO")).asString(), QStringLiteral("CUOTA-SERV"));
    EXPECT_DOUBLE_EQ(l.fieldByName(QStringLiteral("PRECIO")).asFloat(), suPrecio);
    EXPECT_DOUBLE_EQ(l.fieldByName(QStringLiteral("IMPORTELINEA")).asFloat(), suPrecio);
    // The cell editor may not exist after the choice, so its text is checked only when there is
    // one.
    if (TqvDBEditLookup *a = Control<TPestanaConceptos>(w, "TabSheetDatos")->qvDBEditLookupCodigoArticulo) {
        EXPECT_EQ(a->text(), QStringLiteral("CUOTA-SERV"));
    }
    // Drops the second edit of the line; the values checked above were those of the row in edit
    // and are not stored.
    l.cancel();
}

// With mode 2 the panel splits the total by the mark of each line: the marked 30 is what is shown
// and the unmarked 70 is the rest.
TEST_F(VencimientosTest, LaFacturacionOcultaMuestraLoMarcadoYElResto) {
    w = abrir();
    irA(QStringLiteral("DEMO-007"));
    modificar();
    per("DETALLARALBARANSN").setValue(2);
    db::DataSet &l = comunes_->tLineasAlbaran;
    while (!l.isEmpty()) {
        l.first();
        l.remove();
    }
    // The two amounts differ on purpose: with equal ones, swapping the two labels would go
    // unnoticed.
    for (auto [importe, marcada] : {std::pair{30.0, 1}, std::pair{70.0, 0}}) {
        l.append();
        l.fieldByName(QStringLiteral("IDARTICULO")).setValue(1);
        l.fieldByName(QStringLiteral("CANTIDAD")).setValue(1);
        l.fieldByName(QStringLiteral("PRECIO")).setValue(importe);
        l.fieldByName(QStringLiteral("DETALLARENFACTURASN")).setValue(marcada);
        l.post();
    }
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);
    // The panels follow at the next refresh of the tab.
    w->RefrescarPestanaDatos();
    EXPECT_TRUE(Control<QWidget>(w, "TabSheetDatos/PanelOculto")->isVisible());
    EXPECT_EQ(Control<QLabel>(w, "TabSheetDatos/LabelMostrado")->text(), QStringLiteral("30,00"));
    EXPECT_EQ(Control<QLabel>(w, "TabSheetDatos/LabelResto")->text(), QStringLiteral("70,00"));
    // While the mode is 2 the column for marking lines must stay available in the grid.
    EXPECT_FALSE(Control<TqvDBGrid>(w, "TabSheetDatos/qvDBGridLineasContrato")->isColumnHidden(1));
    // Another contract billed in detail hides the panel and the marking column.
    irA(QStringLiteral("DEMO-003"));
    w->RefrescarPestanaDatos();
    EXPECT_FALSE(Control<QWidget>(w, "TabSheetDatos/PanelOculto")->isVisible());
}

// The sums follow the period's total as soon as a line is saved, deleted or
// confirmed, not at the next refresh of the tab: "Resto" is the total less what
// is shown.
TEST_F(VencimientosTest, LaFacturacionOcultaSigueAlTotalAlGrabarUnaLinea) {
    // Unlike the previous test, this one never calls the tab's refresh: the labels are read
    // straight after each post or removal.
    w = abrir();
    irA(QStringLiteral("DEMO-005"));
    ASSERT_EQ(per("DETALLARALBARANSN").asInteger(), 2) << "DEMO-005 se factura en modo mixto";
    ASSERT_TRUE(Control<QWidget>(w, "TabSheetDatos/PanelOculto")->isVisible());
    const QString mostrado = Control<QLabel>(w, "TabSheetDatos/LabelMostrado")->text();
    modificar();
    db::DataSet &l = comunes_->tLineasAlbaran;
    // Only the first line is marked: what is shown stays, the rest is the total less it.
    const double marcado = 850;
    ASSERT_EQ(mostrado, QStringLiteral("850,00"));
    // Reads the total each time it is called, so every check uses the total of that moment. With a
    // total of 950 it would give 950 - 850, shown as "100,00".
    auto resto = [&] { return sys::formatFloat(QStringLiteral("#,##0.00"), per("TOTALALBARAN").asFloat() - marcado); };
    // An unmarked line's quantity changes the total and the rest, not what is shown.
    l.last();
    // The steps below hold only for an unmarked line; changing a marked one would move the shown
    // amount too.
    ASSERT_EQ(l.fieldByName(QStringLiteral("DETALLARENFACTURASN")).asInteger(), 0);
    l.edit();
    l.fieldByName(QStringLiteral("CANTIDAD")).setValue(l.fieldByName(QStringLiteral("CANTIDAD")).asFloat() + 3);
    l.post();
    EXPECT_EQ(Control<QLabel>(w, "TabSheetDatos/LabelMostrado")->text().toStdString(), mostrado.toStdString());
    EXPECT_EQ(Control<QLabel>(w, "TabSheetDatos/LabelResto")->text().toStdString(), resto().toStdString())
        << "tras grabar la línea";
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);
    EXPECT_EQ(Control<QLabel>(w, "TabSheetDatos/LabelResto")->text().toStdString(), resto().toStdString())
        << "tras confirmar el contrato";
    // A line deleted takes its amount out of the rest.
    modificar();
    l.last();
    l.remove();
    EXPECT_EQ(Control<QLabel>(w, "TabSheetDatos/LabelResto")->text().toStdString(), resto().toStdString())
        << "tras borrar la línea";
    EXPECT_TRUE(dialogos().isEmpty()) << dialogos().join('\n').toStdString();
}

// One row of the generation table: the billing settings to enter and the exact due dates expected
// from them. The name becomes part of the test's name.
struct CasoGeneracion {
    const char *nombre;
    // In the cases below, tipo 12 gives monthly dates, 4 quarterly ones and 102 a single one for
    // two years. With porRecibo at 1 the total is the amount of each due date; at 0 it is shared
    // out among them.
    int tipo, porRecibo;
    QDate inicio, fin;
    double total;
    std::vector<Venci> esperados;
};

// 1000 / 12 rounds to 83.33, and eleven of those make 916.63, so December takes the remaining
// 83.37.
std::vector<Venci> Mensuales() {
    std::vector<Venci> v;
    for (int m = 1; m <= 12; ++m) v.push_back({QDate(2024, m, 1), m < 12 ? 83.33 : 83.37});
    return v;
}

class GeneracionTest : public VencimientosTest, public ::testing::WithParamInterface<CasoGeneracion> {};

TEST_P(GeneracionTest, LosVencimientosSumanElTotalConElRestoEnElUltimo) {
    const CasoGeneracion &c = GetParam();
    w = abrir();
    irA(QStringLiteral("DEMO-002"));
    modificar();
    periodo(c.tipo, c.porRecibo, c.inicio, c.fin, c.total);
    Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->BotonVencimientosClick();
    EXPECT_TRUE(dialogos().isEmpty()) << dialogos().join('\n').toStdString();
    // The contract has not been posted at this point, yet the rows are read through a separate
    // transaction, so the generation must have committed them itself.
    EXPECT_EQ(vencimientos(), c.esperados);
    // The window's own dataset must show the new rows too, without the test reopening it.
    EXPECT_EQ(comunes_->tVencimientos.recordCount(), int(c.esperados.size()));
}

// The cases cover the rounding remainder (100 / 6 gives five of 16.67 and a last one of 16.65) and
// month ends: from 31 January the dates go to 29 February and back to 31 March, so each is counted
// from the start date, not from the previous one. GoogleTest accepts only letters, digits and
// underscores in the generated names, and they must be unique.
INSTANTIATE_TEST_SUITE_P(
    Periodicidades, GeneracionTest,
    ::testing::Values(
        CasoGeneracion{"Mensual", 12, 0, QDate(2024, 1, 1), QDate(2024, 12, 31), 1000, Mensuales()},
        CasoGeneracion{
            "Trimestral",
            4,
            0,
            QDate(2024, 3, 15),
            QDate(2025, 3, 14),
            100,
            {{QDate(2024, 3, 15), 25}, {QDate(2024, 6, 15), 25}, {QDate(2024, 9, 15), 25}, {QDate(2024, 12, 15), 25}}},
        CasoGeneracion{"PrecioPorRecibo",
                       12,
                       1,
                       QDate(2024, 1, 31),
                       QDate(2024, 6, 30),
                       100,
                       {{QDate(2024, 1, 31), 100},
                        {QDate(2024, 2, 29), 100},
                        {QDate(2024, 3, 31), 100},
                        {QDate(2024, 4, 30), 100},
                        {QDate(2024, 5, 31), 100},
                        {QDate(2024, 6, 30), 100}}},
        CasoGeneracion{"SeisMesesRepartidos",
                       12,
                       0,
                       QDate(2024, 1, 1),
                       QDate(2024, 6, 30),
                       100,
                       {{QDate(2024, 1, 1), 16.67},
                        {QDate(2024, 2, 1), 16.67},
                        {QDate(2024, 3, 1), 16.67},
                        {QDate(2024, 4, 1), 16.67},
                        {QDate(2024, 5, 1), 16.67},
                        {QDate(2024, 6, 1), 16.65}}},
        CasoGeneracion{"Bienal", 102, 0, QDate(2024, 3, 15), QDate(2026, 3, 14), 500, {{QDate(2024, 3, 15), 500}}}),
    [](const ::testing::TestParamInfo<CasoGeneracion> &i) { return std::string(i.param.nombre); });

// Three settings that cannot be generated and one failure inside the database must each give one
// message and leave the four existing due dates as they were.
TEST_F(VencimientosTest, LaGeneracionRechazaSinTocarNadaLoQueNoPuedeHacer) {
    w = abrir();
    irA(QStringLiteral("DEMO-002"));
    modificar();
    const std::vector<Venci> antes = vencimientos();
    ASSERT_EQ(antes.size(), 4u);
    struct Caso {
        int tipo;
        double total;
        const char *titulo;
    };
    for (const Caso &c : {Caso{0, 100, "Periodicidad"}, Caso{-1, 100, "Periodicidad"}, Caso{12, 0, "Valor Cero"}}) {
        // Emptied on each round, so the single message counted below belongs to this case and not
        // to the previous one.
        DialogService::instance().clearRecord();
        periodo(c.tipo, 0, QDate(2024, 1, 1), QDate(2024, 12, 31), c.total);
        Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->BotonVencimientosClick();
        ASSERT_EQ(DialogService::instance().record().size(), 1) << c.tipo;
        EXPECT_EQ(DialogService::instance().record().first().title, QString::fromUtf8(c.titulo));
        EXPECT_EQ(vencimientos(), antes) << c.tipo;
    }
    // A database failure halfway keeps the due dates there were.
    ejecutar(QStringLiteral("CREATE EXCEPTION EPRUEBAVENCI 'Vencimiento rechazado'"));
    // The trigger rejects one date only. A monthly plan in date order passes January to June and
    // fails at the seventh insert, so the check covers undoing work already begun. The exception
    // must be created first because the trigger names it.
    ejecutar(
        QStringLiteral("CREATE OR ALTER TRIGGER TPRUEBA_VENCI FOR CONTRATOSVENCIMIENTOS BEFORE INSERT AS BEGIN "
                       "IF (NEW.FECHAVENCIMIENTO = '2024-07-01') THEN EXCEPTION EPRUEBAVENCI; END"));
    DialogService::instance().clearRecord();
    periodo(12, 0, QDate(2024, 1, 1), QDate(2024, 12, 31), 1200);
    Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->BotonVencimientosClick();
    EXPECT_EQ(vencimientos(), antes);
    ASSERT_EQ(DialogService::instance().record().size(), 1);
    EXPECT_EQ(DialogService::instance().record().first().text, QStringLiteral("Error al crear los vencimientos"));
}

// Starts from four due dates of 0.50, which add up to 2.00, and changes only the total to see when
// the check reports a difference.
TEST_F(VencimientosTest, ElControlDeTotalesOfreceLaDiferenciaSoloCuandoLaHayEnCentimos) {
    w = abrir();
    irA(QStringLiteral("DEMO-002"));
    modificar();
    periodo(4, 0, QDate(2024, 3, 15), QDate(2025, 3, 14), 2.00);
    Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->BotonVencimientosClick();
    ASSERT_EQ(vencimientos().size(), 4u);
    QPushButton *boton = Control<QPushButton>(w, "TabSheetVencimientos/btnRecalcularDiferencia");
    struct Caso {
        double total;
        int porRecibo;
        bool diferencia;
    };
    // 2.004 rounds to the same 200 cents and is no difference; 2.01 is one cent away and is. With
    // porRecibo at 1 the sum is not held against the total: 2.60 is accepted although the due
    // dates add up to 2.00.
    for (const Caso &c : {Caso{2.00, 0, false}, Caso{2.004, 0, false}, Caso{2.01, 0, true}, Caso{2.60, 1, false}}) {
        per("TOTALALBARAN").setValue(c.total);
        per("TOTALPORVENCIMIENTOSN").setValue(c.porRecibo);
        DialogService::instance().clearRecord();
        // Answering No leaves the due dates alone, so every case is compared with the same sum of
        // 2.00.
        DialogService::instance().setScript({Answer::No});
        Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->ComprobarTotalesVencimientos(true, false);
        // isVisibleTo asks whether the button would show if the tab were visible, so the result
        // does not depend on which tab is in front.
        EXPECT_EQ(boton->isVisibleTo(Control<TPestanaVencimientos>(w, "TabSheetVencimientos")), c.diferencia)
            << c.total;
        EXPECT_EQ(DialogService::instance().record().size(), c.diferencia ? 1 : 0) << c.total;
    }
    EXPECT_EQ(Control<QLineEdit>(w, "TabSheetVencimientos/EditNumeroVencimientos")->text(), QStringLiteral("4"));
    // "Recalcular Diferencia" puts the cent on the last due date.
    per("TOTALPORVENCIMIENTOSN").setValue(0);
    per("TOTALALBARAN").setValue(2.01);
    Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->btnRecalcularDiferenciaClick();
    const std::vector<Venci> v = vencimientos();
    ASSERT_EQ(v.size(), 4u);
    // Three due dates stay at 0.50 and the last takes the cent: 1.50 + 0.51 = 2.01.
    EXPECT_DOUBLE_EQ(v.back().importe, 0.51);
    EXPECT_FALSE(boton->isVisibleTo(Control<TPestanaVencimientos>(w, "TabSheetVencimientos")));
    // A cancelled contract's due dates are left as its cancellation prorated them.
    cab("CANCELADO").setValue(1);
    // 5 against a sum of 2.01 would be reported in a live contract, so the silence that follows is
    // due to the cancellation alone.
    per("TOTALALBARAN").setValue(5);
    DialogService::instance().clearRecord();
    Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->ComprobarTotalesVencimientos(true, true);
    EXPECT_FALSE(boton->isVisibleTo(Control<TPestanaVencimientos>(w, "TabSheetVencimientos")));
    EXPECT_TRUE(DialogService::instance().record().isEmpty());
    EXPECT_DOUBLE_EQ(vencimientos().back().importe, 0.51);
}

// The first due date is billed and must stay whatever is answered; the second is deleted or kept
// according to the answer to the first question.
TEST_F(VencimientosTest, BorrarUnVencimientoPreguntaYUnoFacturadoNoSeBorra) {
    w = abrir();
    irA(QStringLiteral("DEMO-001"));
    modificar();
    db::DataSet &v = comunes_->tVencimientos;
    // Closing and opening reads the rows again before they are counted.
    v.close();
    v.open();
    const int antes = v.recordCount();
    v.first();
    ASSERT_EQ(v.fieldByName(QStringLiteral("FACTURADO")).asInteger(), 1);
    // Both answers accept, so if the billed row stays it is not because the user declined.
    DialogService::instance().setScript({Answer::OK, Answer::OK});
    ui::guard([&] { Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->EliminarVencimiento(); });
    EXPECT_EQ(v.recordCount(), antes);
    v.next();
    DialogService::instance().setScript({Answer::Cancel});
    Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->EliminarVencimiento();
    EXPECT_EQ(v.recordCount(), antes);
    // The row goes although the second answer is No: the first question decides the deletion, and
    // the second does not stop it.
    DialogService::instance().setScript({Answer::OK, Answer::No});
    Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->EliminarVencimiento();
    EXPECT_EQ(v.recordCount(), antes - 1);
}

}  // namespace
