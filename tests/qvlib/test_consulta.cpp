// TqvIBQuery and TqvIBStoredProc: the commit-retaining before each open and
// around each run, prepare and unprepare, and the cursor.
#include "entorno.h"

#include "qvlib/qvIBQuery.h"
#include "qvlib/qvIBStoredProc.h"

using qvtest::QvTest;

using Consulta = QvTest;

// The query, the dataset and the plain insert share the default transaction, so opening the query
// saves the work of all three. Row 101 is the appended one: the test gives it no ID and finds it
// under that number.
TEST_F(Consulta, AbrirCualquierConsultaConfirmaLaTransaccionPorDefecto) {
    // A window's plain statement and a dataset's post, both on the default transaction.
    db().executeImmediate("INSERT INTO QV_ARTICULOS (ID, NOMBRE) VALUES (50, 'Sentencia')", tr());
    TqvIBDataSet ds;
    prepararArticulos(ds);
    ds.open();
    ds.append();
    ds.fieldByName("NOMBRE").setValue("Posteado");
    ds.post();
    // Both rows have to be unseen here; otherwise the checks after the open would not show that
    // the open committed them.
    EXPECT_TRUE(nombreConfirmado(50).isEmpty());
    EXPECT_TRUE(nombreConfirmado(101).isEmpty());

    TqvIBQuery q;
    q.setDatabase(&db());
    // The statement reads a system table, so the commit cannot depend on the query touching the
    // table with pending rows.
    q.sql().setText("SELECT COUNT(*) FROM RDB$DATABASE");
    q.open();
    EXPECT_EQ(nombreConfirmado(50), "Sentencia");
    EXPECT_EQ(nombreConfirmado(101), "Posteado");
    // The retaining commit keeps the dataset's cursor open.
    EXPECT_TRUE(ds.active());
    ds.first();
    EXPECT_EQ(ds.fieldByName("ID").asInteger(), 1);
    // That commit is not the dataset's own: its flag stays.
    EXPECT_TRUE(ds.GetEstadoModificado());
}

// The commit before an open goes to the query's own transaction. Pending work on the default one
// must stay pending when the query is given another.
TEST_F(Consulta, ConsultaSobreOtraTransaccionNoConfirmaLaPorDefecto) {
    db().executeImmediate("INSERT INTO QV_ARTICULOS (ID, NOMBRE) VALUES (50, 'Sentencia')", tr());
    fb::Transaction otra(&db());
    TqvIBQuery q;
    q.setDatabase(&db());
    q.setTransaction(&otra);
    q.sql().setText("SELECT COUNT(*) FROM QV_ARTICULOS");
    q.open();  // the transaction was not active: started, nothing to commit
    EXPECT_TRUE(otra.isActive());
    // Three rows are the committed ones; row 50 is still pending on the default transaction, so
    // this one does not see it.
    EXPECT_EQ(q.field(0)->asInteger(), 3);
    EXPECT_TRUE(nombreConfirmado(50).isEmpty());
    // The cursor is closed before the transaction it reads through ends.
    q.close();
    otra.rollback();
}

TEST_F(Consulta, PreparaAlAbrirYDespreparaAlCerrar) {
    TqvIBQuery q;
    q.setDatabase(&db());
    q.sql() = QStringList{"SELECT ID, NOMBRE FROM QV_ARTICULOS", "WHERE ID >= :DESDE ORDER BY ID"};
    EXPECT_FALSE(q.prepared());
    // Parameter names are known from the SQL text before any prepare, and the lookup ignores case:
    // "desde" finds :DESDE.
    EXPECT_TRUE(q.EsParametroValido("desde"));
    EXPECT_FALSE(q.EsParametroValido("hasta"));
    q.PrepararQuery();
    EXPECT_TRUE(q.prepared());
    q.paramByName("DESDE").setValue(2);
    q.open();
    // With DESDE at 2, the rows 2 and 3 remain out of the three.
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_TRUE(q.EsCampoValido("nombre"));
    EXPECT_FALSE(q.EsCampoValido("precio"));
    // Closing unprepares even though the prepare was an explicit PrepararQuery and not a side
    // effect of the open.
    q.close();
    EXPECT_FALSE(q.prepared());
    // No value is set again: DESDE keeps its 2 across close and unprepare, so the first row is
    // still ID 2.
    q.open();
    EXPECT_TRUE(q.prepared());
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 2);
}

TEST_F(Consulta, SentenciaErroneaUnMensajeYElErrorAlLlamador) {
    ui::DialogService::instance().setScript({ui::Answer::OK});
    TqvIBQuery q;
    q.setDatabase(&db());
    q.sql().setText("SELECT NADA FROM NINGUNA");
    // The error is shown once and also reaches the caller, which must not show it a second time.
    // The query stays closed and the wait cursor is taken down on this path too.
    EXPECT_ANY_THROW(q.open());
    EXPECT_FALSE(q.active());
    const auto &rec = ui::DialogService::instance().record();
    ASSERT_EQ(rec.size(), 1);
    EXPECT_EQ(rec[0].kind, ui::DialogKind::Message);
    EXPECT_TRUE(rec[0].text.contains("NINGUNA")) << rec[0].text.toStdString();
    EXPECT_FALSE(cursorDeEspera());

    // A failing before-open event is shown and the open goes on.
    ui::DialogService::instance().clearRecord();
    TqvIBQuery b;
    b.setDatabase(&db());
    b.sql().setText("SELECT ID FROM QV_ARTICULOS");
    // Unlike a bad statement, an error thrown by this event does not reach the caller: it becomes
    // one message and the rows are still read. The reference rec follows the cleared record, so
    // its size is 1 again.
    b.beforeOpen = [](db::DataSet &) { throw db::Error("Falta la empresa"); };
    b.open();
    EXPECT_TRUE(b.active());
    ASSERT_EQ(rec.size(), 1);
    EXPECT_EQ(rec[0].text, "Falta la empresa");
    EXPECT_FALSE(cursorDeEspera());
}

TEST_F(Consulta, CursorDeEsperaDuranteLaApertura) {
    TqvIBQuery q;
    q.setDatabase(&db());
    q.sql().setText("SELECT ID FROM QV_ARTICULOS");
    // Each flag starts at the opposite of what is expected, so a handler that never runs fails the
    // test.
    bool enAntes = false, enDespues = true;
    q.beforeOpen = [&](db::DataSet &) { enAntes = cursorDeEspera(); };
    q.afterOpen = [&](db::DataSet &) { enDespues = cursorDeEspera(); };
    q.open();
    EXPECT_TRUE(enAntes);
    EXPECT_FALSE(enDespues);
    EXPECT_FALSE(cursorDeEspera());
}

namespace {

// Adds procedures that double a number, insert a row, and insert a row and then raise an
// exception.
class Procedimientos : public QvTest {
protected:
    void SetUp() override {
        QvTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so it has to be
        // asked for here before the database is used.
        if (HasFatalFailure()) return;
        db().executeImmediate("CREATE EXCEPTION E_FALLO 'Fallo del procedimiento'");
        db().executeImmediate("CREATE PROCEDURE P_DOBLE (X INTEGER) RETURNS (Y INTEGER) AS BEGIN Y = :X * 2; END");
        db().executeImmediate(
            "CREATE PROCEDURE P_ALTA (ID INTEGER, NOMBRE VARCHAR(40)) AS BEGIN "
            "INSERT INTO QV_ARTICULOS (ID, NOMBRE) VALUES (:ID, :NOMBRE); END");
        // The insert comes before the exception on purpose: a failed run then has a row of its own
        // to undo.
        db().executeImmediate(
            "CREATE PROCEDURE P_FALLA (ID INTEGER) AS BEGIN "
            "INSERT INTO QV_ARTICULOS (ID, NOMBRE) VALUES (:ID, 'Falla'); EXCEPTION E_FALLO; END");
        // The transaction started before the procedures existed.
        tr().commit();
        // Left active because tests pass tr() straight to executeImmediate.
        tr().start();
    }
};

}  // namespace

TEST_F(Procedimientos, ParametrosAntesDePrepararYSalidasDespues) {
    TqvIBStoredProc p;
    p.setDatabase(&db());
    p.setStoredProcName("P_DOBLE");
    // The value is given before the prepare has described the parameters and must survive it: X is
    // still 21 afterwards, and the run returns 21 * 2 = 42.
    p.paramByName("X").setValue(21);
    p.Preparar();
    EXPECT_TRUE(p.prepared());
    EXPECT_EQ(p.paramByName("X").asInteger(), 21);
    p.Ejecutar();
    // The run unprepares the procedure, yet its output parameters stay readable.
    EXPECT_FALSE(p.prepared());
    EXPECT_EQ(p.paramByName("Y").asInteger(), 42);
    EXPECT_FALSE(cursorDeEspera());
    // Once prepared, an unknown name is an error, not a silent new parameter.
    p.Preparar();
    EXPECT_THROW(p.paramByName("Z"), db::Error);
}

// Prepare and run each commit. Row 60, pending from a plain statement, is saved by Preparar; row
// 61 does not exist until Ejecutar inserts it and commits.
TEST_F(Procedimientos, PrepararYEjecutarConfirman) {
    db().executeImmediate("INSERT INTO QV_ARTICULOS (ID, NOMBRE) VALUES (60, 'Pendiente')", tr());
    TqvIBStoredProc p;
    p.setDatabase(&db());
    p.setStoredProcName("P_ALTA");
    p.paramByName("ID").setValue(61);
    p.paramByName("NOMBRE").setValue("Procedimiento");
    p.Preparar();
    EXPECT_EQ(nombreConfirmado(60), "Pendiente");
    EXPECT_TRUE(nombreConfirmado(61).isEmpty());
    p.Ejecutar();
    EXPECT_EQ(nombreConfirmado(61), "Procedimiento");
}

// A failed run must neither commit the default transaction nor end it, so the caller can still
// decide about the pending work.
TEST_F(Procedimientos, EjecutarFallidoNoConfirmaNada) {
    TqvIBStoredProc p;
    p.setDatabase(&db());
    p.setStoredProcName("P_FALLA");
    p.paramByName("ID").setValue(70);
    // This commits whatever was pending, so row 71 has to be inserted after it to be still
    // undecided when the run fails.
    p.Preparar();
    // Work that arrives after the prepare stays pending when the run fails.
    db().executeImmediate("INSERT INTO QV_ARTICULOS (ID, NOMBRE) VALUES (71, 'Despues')", tr());
    try {
        p.Ejecutar();
        ADD_FAILURE() << "the failing procedure ran";
    } catch (const fb::Error &e) {
        EXPECT_TRUE(e.message().contains("Fallo del procedimiento")) << e.message().toStdString();
    }
    EXPECT_FALSE(p.prepared());
    EXPECT_FALSE(cursorDeEspera());
    // Row 70 was inserted by the procedure before it raised; row 71 is the caller's own pending
    // insert.
    EXPECT_TRUE(nombreConfirmado(70).isEmpty());
    EXPECT_TRUE(nombreConfirmado(71).isEmpty());
    EXPECT_TRUE(tr().isActive());
}

TEST_F(Procedimientos, NombreDeParametroInexistenteAlPreparar) {
    TqvIBStoredProc p;
    p.setDatabase(&db());
    p.setStoredProcName("P_DOBLE");
    // Before the prepare a wrong name is accepted, as nothing is known yet to compare it with. The
    // mistake comes out in Preparar, since P_DOBLE has no EQUIS.
    p.paramByName("EQUIS").setValue(1);
    EXPECT_THROW(p.Preparar(), db::Error);
}
