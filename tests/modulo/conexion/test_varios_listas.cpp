// The list-query text convention (WHERE line kept, filter lines between it and the
// last line, the ORDER line rewritten), and the filter reset and ordering of a real
// query; the invoice series text; the "Todos" boxes.
#include "modulo/conexion/Varios.h"
#include "plataforma/datos/query.h"
#include "qvlib/qvIBQuery.h"
#include "plataforma/ui/dialogservice.h"
#include "tests/fixture/fixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

namespace {

TEST(ConvencionListas, LineaWhere) {
    struct Caso {
        const char *nombre;
        QStringList lineas;
        int esperado;
    };
    const Caso casos[] = {
        {"al principio", {"SELECT *", "FROM T", "WHERE T.A = 1", "ORDER BY T.A"}, 2},
        {"tras blancos", {"SELECT *", "FROM T", "   WHERE T.A = 1", "ORDER BY T.A"}, 2},
        {"en medio de la línea", {"SELECT *", "FROM T WHERE T.A = 1", "ORDER BY T.A"}, 1},
        {"la primera que vale", {"SELECT *", "FROM T", "WHERE T.A = 1", "WHERE T.B = 2", "ORDER BY T.A"}, 2},
        {"parte de otra palabra", {"SELECT *", "FROM SOMEWHERE X", "NOWHERE Y", "ORDER BY X"}, -1},
        {"WHERE al final sin blanco detrás", {"SELECT *", "FROM T WHERE", "T.A = 1", "ORDER BY T.A"}, -1},
        {"en minúsculas", {"SELECT *", "FROM T", "where T.A = 1", "ORDER BY T.A"}, -1},
        {"solo en la línea 0", {"SELECT * FROM T WHERE T.A = 1", "ORDER BY T.A"}, -1},
        {"texto vacío", {}, -1},
    };
    for (const Caso &c : casos) EXPECT_EQ(BuscarLineaWhere(c.lineas), c.esperado) << c.nombre;
}

// A filter change is two calls in a fixed order: QuitarLineasFiltro deletes what lies between the
// WHERE line and the last line, and InsertarLineasFiltro puts the new lines just before the last
// one. The ORDER line must therefore be the last, since its position is what protects it.
TEST(ConvencionListas, FiltrarConservaWhereYOrden) {
    const QStringList base{"SELECT C.ID, C.NOMBRE", "FROM CONTRATOS C", "WHERE C.EMPRESA = :EMPRESA", "ORDER BY C.ID;"};
    struct Caso {
        const char *nombre;
        QStringList lineas;
        QString filtro;
        QStringList esperado;
    };
    // A filter text is split at its line breaks. In the second row six lines drop to four and
    // return to six, with both new conditions ahead of the ORDER line.
    const Caso casos[] = {
        {"sin filtro previo", base, "AND C.ID > 5", {base[0], base[1], base[2], "AND C.ID > 5", base[3]}},
        {"un filtro sustituye al anterior",
         {base[0], base[1], base[2], "AND C.NOMBRE LIKE 'A%'", "AND C.ID < 3", base[3]},
         "AND C.ID > 5\r\nAND C.ID < 9",
         {base[0], base[1], base[2], "AND C.ID > 5", "AND C.ID < 9", base[3]}},
        {"filtro vacío: solo se quitan las líneas", {base[0], base[1], base[2], "AND C.ID < 3", base[3]}, "", base},
    };
    for (const Caso &c : casos) {
        // Both functions change the list in place, so they work on a copy and the row keeps its
        // input.
        QStringList l = c.lineas;
        ASSERT_TRUE(QuitarLineasFiltro(l)) << c.nombre;
        InsertarLineasFiltro(l, c.filtro);
        EXPECT_EQ(l, c.esperado) << c.nombre;
    }

    // Filtering twice: the second filter replaces the first, the ORDER line stays last.
    QStringList l = base;
    for (const char *f : {"AND C.ID > 1", "AND C.ID > 2"}) {
        QuitarLineasFiltro(l);
        InsertarLineasFiltro(l, QString::fromLatin1(f));
    }
    EXPECT_EQ(l, QStringList({base[0], base[1], base[2], "AND C.ID > 2", base[3]}));

    // Without a WHERE line there is no telling where the filter starts. The function answers false
    // and deletes nothing, not even the line that looks like a filter.
    QStringList sinWhere{"SELECT *", "FROM T", "AND T.A = 1", "ORDER BY T.A"};
    const QStringList copia = sinWhere;
    EXPECT_FALSE(QuitarLineasFiltro(sinWhere));
    EXPECT_EQ(sinWhere, copia);
}

TEST(ConvencionListas, OrdenReescribeLaUltimaLineaConOrder) {
    struct Caso {
        const char *nombre;
        QStringList lineas;
        QString campos;
        bool ascendente;
        bool cambia;
        QStringList esperado;
    };
    const Caso casos[] = {
        {"dos columnas descendente",
         {"SELECT *", "FROM T", "WHERE T.A = 1", "ORDER BY T.A"},
         "T.B, T.C",
         false,
         true,
         {"SELECT *", "FROM T", "WHERE T.A = 1", "ORDER BY T.B, T.C DESC;"}},
        {"ascendente, order en minúsculas",
         {"SELECT *", "FROM T", "WHERE T.A = 1", "order by t.a"},
         "T.A",
         true,
         true,
         {"SELECT *", "FROM T", "WHERE T.A = 1", "ORDER BY T.A ASC;"}},
        {"la última de las que tienen ORDER",
         {"SELECT *", "FROM T", "WHERE T.ORDERN = 1", "ORDER BY T.A", "  "},
         "T.B",
         true,
         true,
         {"SELECT *", "FROM T", "WHERE T.ORDERN = 1", "ORDER BY T.B ASC;", "  "}},
        {"sin ORDER no cambia",
         {"SELECT *", "FROM T", "WHERE T.A = 1"},
         "T.B",
         true,
         false,
         {"SELECT *", "FROM T", "WHERE T.A = 1"}},
        {"la línea 0 no cuenta",
         {"SELECT * FROM T ORDER BY A", "WHERE X = 1"},
         "T.B",
         true,
         false,
         {"SELECT * FROM T ORDER BY A", "WHERE X = 1"}},
    };
    for (const Caso &c : casos) {
        QStringList l = c.lineas;
        EXPECT_EQ(CambiarLineaOrden(l, c.campos, c.ascendente), c.cambia) << c.nombre;
        EXPECT_EQ(l, c.esperado) << c.nombre;
    }
}

// ---------------------------------------------------------------- on a real query

class ListaConsultaTest : public tarvo::test::DatabaseTest {
protected:
    // The base class has to run first because db() belongs to it. Dialog script and record start
    // empty, so a count of shown dialogs refers to the running test alone.
    void SetUp() override {
        DatabaseTest::SetUp();
        db().executeImmediate("CREATE TABLE LISTA_PRUEBA (ID INTEGER NOT NULL, GRUPO INTEGER, NOMBRE VARCHAR(20))");
        // The group is the remainder by two: IDs 1, 3 and 5 fall in group 1 and IDs 2, 4 and 6 in
        // group 0. The expected lists below rest on this.
        for (int i = 1; i <= 6; ++i)
            db().executeImmediate(QStringLiteral("INSERT INTO LISTA_PRUEBA VALUES (%1, %2, 'N%1')").arg(i).arg(i % 2));
        tr_ = std::make_unique<fb::Transaction>(&db());
        q_.setDatabase(&db());
        q_.setTransaction(tr_.get());
        ui::DialogService::instance().setScript({});
        ui::DialogService::instance().clearRecord();
    }
    // The query is closed and unprepared while its transaction still exists, then the transaction
    // goes, and the base class ends last because both depend on its database.
    void TearDown() override {
        q_.close();
        q_.unprepare();
        tr_.reset();
        ui::DialogService::instance().clearScript();
        DatabaseTest::TearDown();
    }
    // The rows are read in the order the query gives them, so comparing the list checks the ORDER
    // line as well as the filter. The cursor is left at the end.
    QList<int> ids() {
        QList<int> r;
        for (q_.first(); !q_.eof(); q_.next()) r << q_.fieldByName("ID").asInteger();
        return r;
    }

    std::unique_ptr<fb::Transaction> tr_;
    TqvIBQuery q_;
};

// The initial text has a filter, "AND L.ID > 3", that would leave just ID 5 in group 1. Getting 1,
// 3 and 5 proves that the line was removed and that the query was opened again with GRUPO set to
// 1.
TEST_F(ListaConsultaTest, InicializarYOrdenarReabrenConElParametroMaestro) {
    q_.sql().setLines(
        {"SELECT L.ID, L.NOMBRE", "FROM LISTA_PRUEBA L", "WHERE L.GRUPO = :GRUPO", "AND L.ID > 3", "ORDER BY L.ID;"});
    InicializarFiltro(&q_, "GRUPO", 1);
    EXPECT_EQ(q_.sql().lines(), QStringList({"SELECT L.ID, L.NOMBRE", "FROM LISTA_PRUEBA L", "WHERE L.GRUPO = :GRUPO",
                                             "ORDER BY L.ID;"}));
    ASSERT_TRUE(q_.active());
    EXPECT_EQ(ids(), QList<int>({1, 3, 5}));
    EXPECT_FALSE(q_.controlsDisabled());

    // The first argument false asks for descending order, and the new parameter value 0 moves the
    // list to the other group.
    OrdenarConsulta(false, "L.ID", &q_, 0, "GRUPO");
    EXPECT_EQ(q_.sql().lines().last(), "ORDER BY L.ID DESC;");
    EXPECT_EQ(ids(), QList<int>({6, 4, 2}));
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());

    // No ordering columns: a message and nothing else.
    OrdenarConsulta(true, "", &q_, 1, "GRUPO");
    EXPECT_EQ(q_.sql().lines().last(), "ORDER BY L.ID DESC;");
    // The refused call passed group 1, yet the rows are still those of group 0: neither the text
    // nor the parameter was touched.
    EXPECT_EQ(ids(), QList<int>({6, 4, 2}));
    const auto &rec = ui::DialogService::instance().record();
    ASSERT_EQ(rec.size(), 1);
    EXPECT_EQ(rec[0].title, "Error");
    EXPECT_EQ(rec[0].text, "Imposible Ordenar por Este Campo");
}

// With no WHERE line the user gets a message, but the query is still opened with its text
// unchanged, so the list shows its six rows. The empty parameter name means that there is no
// master parameter to set.
TEST_F(ListaConsultaTest, SinLineaWhereAvisaYReabreSinCambios) {
    const QStringList texto{"SELECT L.ID", "FROM LISTA_PRUEBA L", "ORDER BY L.ID;"};
    q_.sql().setLines(texto);
    InicializarFiltro(&q_, "", 0);
    EXPECT_EQ(q_.sql().lines(), texto);
    EXPECT_TRUE(q_.active());
    EXPECT_EQ(ids().size(), 6);
    const auto &rec = ui::DialogService::instance().record();
    ASSERT_EQ(rec.size(), 1);
    EXPECT_EQ(rec[0].title, "Error");
    EXPECT_EQ(rec[0].text, "Imposible Inicializar el Filtro");
}

// The unknown column makes the reopening fail. The exception must reach the caller, and the
// controls must be enabled again on the way out, or the screen would stay frozen on a closed
// query.
TEST_F(ListaConsultaTest, UnErrorAlReabrirLlegaAlLlamadorConLosControlesActivos) {
    q_.sql().setLines({"SELECT L.ID", "FROM LISTA_PRUEBA L", "WHERE L.GRUPO = :GRUPO", "ORDER BY L.ID;"});
    EXPECT_ANY_THROW(OrdenarConsulta(true, "L.NO_EXISTE", &q_, 1, "GRUPO"));
    EXPECT_FALSE(q_.controlsDisabled());
    EXPECT_FALSE(q_.active());
}

// This text has a WHERE line, a filter line and an ORDER line, so both functions would change it
// in a TqvIBQuery. A plain db::Query is left closed and unchanged, and null is accepted, without
// any message.
TEST_F(ListaConsultaTest, OtrasConsultasNoSeTocan) {
    const QStringList texto{"SELECT L.ID", "FROM LISTA_PRUEBA L", "WHERE L.GRUPO = 1", "AND L.ID > 3",
                            "ORDER BY L.ID;"};
    db::Query otra;
    otra.setDatabase(&db());
    otra.setTransaction(tr_.get());
    otra.sql().setLines(texto);
    InicializarFiltro(&otra, "", 0);
    OrdenarConsulta(false, "L.NOMBRE", &otra, 0, "");
    EXPECT_EQ(otra.sql().lines(), texto);
    EXPECT_FALSE(otra.active());
    InicializarFiltro(nullptr, "", 0);
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());
}

class FacturaDemoTest : public tarvo::test::DatabaseTest {
protected:
    // The invoice looked up below comes from the demo data, which the base class loads when this
    // answers true.
    bool withDemo() const override { return true; }
};

TEST_F(FacturaDemoTest, SerieNumeroYFechaDeLaFactura) {
    fb::Transaction tr(&db());
    QString t = "previo";
    SerieNumeroFactura(db(), tr, 2, t);
    EXPECT_EQ(t, "A-2-30/11/2026");
    // When no invoice is found the text is emptied, so the previous invoice's text does not stay
    // behind.
    SerieNumeroFactura(db(), tr, 999999, t);
    EXPECT_TRUE(t.isEmpty());
}

// ---------------------------------------------------------------- "Todos" boxes

TEST(MarcarTodos, CasillaDesactivaYRadioActiva) {
    QCheckBox casilla;
    QRadioButton radio;
    QLineEdit desde, hasta;
    desde.setText("A");
    hasta.setText("Z");

    // A checked box means no limits: the edits are disabled and emptied, so an old limit cannot
    // remain in them, and the caption turns red.
    casilla.setChecked(true);
    MarcarTodos(&casilla, &desde, &hasta);
    EXPECT_FALSE(desde.isEnabled());
    EXPECT_FALSE(hasta.isEnabled());
    EXPECT_TRUE(desde.text().isEmpty());
    EXPECT_EQ(casilla.palette().color(QPalette::WindowText), QColor(Qt::red));

    casilla.setChecked(false);
    // A null among the edits is skipped and does not end the list, so the edit after it is enabled
    // too.
    MarcarTodos(&casilla, &desde, nullptr, &hasta);
    EXPECT_TRUE(desde.isEnabled());
    EXPECT_TRUE(hasta.isEnabled());
    EXPECT_EQ(casilla.palette().color(QPalette::WindowText), QColor(Qt::black));
    EXPECT_EQ(desde.palette().color(QPalette::Base), QColor(Qt::white));

    // A radio button works the other way round: when it is checked its edit stays enabled and
    // keeps its text. The red caption is the same for both.
    radio.setChecked(true);
    desde.setText("B");
    MarcarTodos(&radio, &desde);
    EXPECT_TRUE(desde.isEnabled());
    EXPECT_EQ(desde.text(), "B");
    EXPECT_EQ(radio.palette().color(QPalette::WindowText), QColor(Qt::red));

    QLineEdit otro;
    MarcarTodos(&otro, &desde);  // not a box: nothing happens
    MarcarTodos(nullptr, &desde);
    EXPECT_TRUE(desde.isEnabled());
}

}  // namespace
