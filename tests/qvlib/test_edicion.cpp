// TqvIBDataSet: its transaction policy as another attachment sees it, the
// confirmation and its rollback, the event order, audit stamps, conflicts and
// failed commits.
#include "entorno.h"

#include "plataforma/ui/silentabort.h"

#include <QStringList>

using qvtest::QvTest;

namespace {

// What the dataset is made to do in a case. PendienteYDelete edits row 1, moves on and deletes row
// 2, so that two changes can be judged separately.
enum class Operacion { PostInsert, PostEdit, Delete, PendienteYDelete, Scroll, Close };

// The flags to set on the dataset, the operation to run with them, and the expected result.
struct CasoPolitica {
    const char *nombre;
    bool control, onPost, onDelete, onScroll;
    Operacion operacion;
    bool confirmadoEsperado;  // the change is visible to another attachment
};

// Lets the test framework print a case by its name. It must stay in the namespace of CasoPolitica,
// where argument-dependent lookup finds it.
std::ostream &operator<<(std::ostream &os, const CasoPolitica &c) { return os << c.nombre; }

// Each operation also appears with control off, and then nothing is committed whatever the other
// flags say. With control on, each flag covers its own operation: PostInsertSinCommitOnPost has
// the delete and scroll flags set and still stays uncommitted. Closing needs no flag besides
// control.
const CasoPolitica kPolitica[] = {
    {"PostInsertSinControl", false, true, true, true, Operacion::PostInsert, false},
    {"PostInsertCommitOnPost", true, true, false, false, Operacion::PostInsert, true},
    {"PostInsertSinCommitOnPost", true, false, true, true, Operacion::PostInsert, false},
    {"PostEditCommitOnPost", true, true, false, false, Operacion::PostEdit, true},
    {"PostEditSinCommitOnPost", true, false, false, false, Operacion::PostEdit, false},
    {"PostEditSinControl", false, true, false, false, Operacion::PostEdit, false},
    {"DeleteCommitOnDelete", true, false, true, false, Operacion::Delete, true},
    {"DeleteSinCommitOnDelete", true, true, false, false, Operacion::Delete, false},
    {"DeleteSinControl", false, false, true, false, Operacion::Delete, false},
    // The pending edit is committed before the delete even without CommitOnDelete.
    {"PendienteAntesDelBorrado", true, false, false, false, Operacion::PendienteYDelete, true},
    {"PendienteSinControl", false, false, false, false, Operacion::PendienteYDelete, false},
    {"ScrollCommitOnScroll", true, false, false, true, Operacion::Scroll, true},
    {"ScrollSinCommitOnScroll", true, false, false, false, Operacion::Scroll, false},
    {"ScrollSinControl", false, false, false, true, Operacion::Scroll, false},
    {"CloseConControl", true, false, false, false, Operacion::Close, true},
    {"CloseSinControl", false, false, false, false, Operacion::Close, false},
};

// QvTest is already a test fixture, so only the parameter interface is added; TestWithParam would
// bring in a second ::testing::Test base.
class Politica : public QvTest, public ::testing::WithParamInterface<CasoPolitica> {};

}  // namespace

TEST_P(Politica, LoQueVeOtraConexion) {
    const CasoPolitica &c = GetParam();
    TqvIBDataSet ds;
    prepararArticulos(ds);
    ds.ControlTransacciones = c.control;
    ds.CommitOnPost = c.onPost;
    ds.CommitOnDelete = c.onDelete;
    ds.CommitOnScroll = c.onScroll;
    ds.open();
    ASSERT_EQ(ds.fieldByName("ID").asInteger(), 1);

    // Changes whichever record is current, so it has to run while the dataset is still on row 1.
    auto editarPrimero = [&] {
        ds.edit();
        ds.fieldByName("NOMBRE").setValue("Cambiado");
        ds.post();
    };
    bool visto = false;
    switch (c.operacion) {
        case Operacion::PostInsert:
            ds.append();
            ds.fieldByName("NOMBRE").setValue("Nuevo");
            ds.post();
            // The test sets no ID, so the number is asserted first; with another one, the lookup
            // below would ask for the wrong row.
            ASSERT_EQ(ds.fieldByName("ID").asInteger(), 101);
            visto = nombreConfirmado(101) == "Nuevo";
            break;
        case Operacion::PostEdit:
            editarPrimero();
            visto = nombreConfirmado(1) == "Cambiado";
            break;
        case Operacion::Delete:
            ds.remove();
            // Two of the three rows are left for the other connection only if the delete was
            // committed.
            visto = filasConfirmadas() == 2;
            // The dataset drops the row from its own view either way, so its count says nothing
            // about the commit.
            EXPECT_EQ(ds.recordCount(), 2);
            break;
        case Operacion::PendienteYDelete:
            editarPrimero();
            ds.next();
            ds.remove();  // row 2, never committed without CommitOnDelete
            visto = nombreConfirmado(1) == "Cambiado";
            // Neither case of this operation sets CommitOnDelete, so the other connection still
            // counts three rows even when the earlier edit has been committed.
            EXPECT_EQ(filasConfirmadas(), c.onDelete ? 2 : 3);
            break;
        case Operacion::Scroll:
            editarPrimero();
            // Not visible after the post; this makes sure that a later change of view is the work
            // of next() and not of post().
            EXPECT_NE(nombreConfirmado(1), "Cambiado");
            ds.next();
            visto = nombreConfirmado(1) == "Cambiado";
            break;
        case Operacion::Close:
            editarPrimero();
            // As with the scroll, this pins the commit on close() itself.
            EXPECT_NE(nombreConfirmado(1), "Cambiado");
            ds.close();
            visto = nombreConfirmado(1) == "Cambiado";
            break;
    }
    EXPECT_EQ(visto, c.confirmadoEsperado);
    // The dataset's own transaction sees its work either way.
    EXPECT_TRUE(tr().isActive());
}

INSTANTIATE_TEST_SUITE_P(TqvIBDataSet, Politica, ::testing::ValuesIn(kPolitica),
                         [](const auto &info) { return std::string(info.param.nombre); });

using Edicion = QvTest;

// With control off both calls leave the transaction alone, but they answer differently: Rollback
// returns false and Commit returns true. A true from Commit is therefore no proof that anything
// was saved.
TEST_F(Edicion, CommitYRollbackSinControlNoTocanLaTransaccion) {
    TqvIBDataSet ds;
    prepararArticulos(ds);
    ds.open();
    ds.edit();
    ds.fieldByName("NOMBRE").setValue("Cambiado");
    ds.post();
    // The modified flag is kept up by the post even when the dataset does not manage the
    // transaction.
    EXPECT_TRUE(ds.GetEstadoModificado());
    EXPECT_FALSE(ds.Rollback(false));
    EXPECT_TRUE(ds.Commit(false));
    EXPECT_NE(nombreConfirmado(1), "Cambiado");
    EXPECT_EQ(ds.fieldByName("NOMBRE").asString(), "Cambiado");
}

// Answering No to the question after an insert rolls the insert back, and the new row must then
// leave the dataset as well, or it would show a record the database does not have.
TEST_F(Edicion, RechazarTrasInsertarQuitaLaFila) {
    TqvIBDataSet ds;
    prepararArticulos(ds);
    ds.ControlTransacciones = true;
    ds.CommitOnPost = true;
    ds.AvisoCommit = true;
    ds.TextoAvisoCommit = "¿ Guardar los cambios ?";
    QStringList eventos;
    // Records the event so that the test can see the rejected row go out as a delete, just once.
    ds.afterDelete = [&](db::DataSet &) { eventos << "AfterDelete"; };
    ds.open();
    ui::DialogService::instance().setScript({ui::Answer::No});
    ds.append();
    ds.fieldByName("NOMBRE").setValue("Nuevo");
    ds.post();

    const auto &rec = ui::DialogService::instance().record();
    ASSERT_EQ(rec.size(), 1);
    EXPECT_EQ(rec[0].text, "¿ Guardar los cambios ?");
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_FALSE(ds.locate("NOMBRE", "Nuevo"));
    EXPECT_EQ(eventos, QStringList{"AfterDelete"});
    EXPECT_EQ(filasConfirmadas(), 3);
    EXPECT_TRUE(confirmado("SELECT ID FROM QV_ARTICULOS WHERE ID = 101").isNull());
    // Nothing left on the transaction either.
    tr().commitRetaining();
    // Had the refused insert still been pending on the transaction, the commit just made would
    // have saved it as a fourth row.
    EXPECT_EQ(filasConfirmadas(), 3);
    EXPECT_FALSE(ds.GetEstadoModificado());
}

TEST_F(Edicion, RechazarTrasEditarVuelveALeerElRegistro) {
    TqvIBDataSet ds;
    prepararArticulos(ds);
    ds.ControlTransacciones = true;
    ds.CommitOnPost = true;
    ds.AvisoCommit = true;
    ds.TextoAvisoCommit = "¿ Guardar ?";
    ds.open();
    // Moves off the first row, so the checks also show that the record read again is the current
    // one and not the start of the set.
    ds.next();
    ui::DialogService::instance().setScript({ui::Answer::No});
    ds.edit();
    ds.fieldByName("NOMBRE").setValue("Cambiado");
    ds.post();
    EXPECT_EQ(ds.fieldByName("ID").asInteger(), 2);
    // An edit has an earlier version to return to, so the row stays and only its values are read
    // again.
    EXPECT_EQ(ds.fieldByName("NOMBRE").asString(), "Dos");
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(nombreConfirmado(2), "Dos");
}

TEST_F(Edicion, AceptarConfirmaYSinTextoNoPregunta) {
    struct Caso {
        QString texto;
        QList<ui::ScriptedAnswer> respuestas;
        int preguntas;
    };
    // An empty text means no question, and the commit goes ahead even with AvisoCommit on.
    const Caso casos[] = {{"¿ Guardar ?", {ui::Answer::Yes}, 1}, {"", {}, 0}};
    // The rows are really committed, so each round needs an ID of its own; a second 10 would clash
    // with the first.
    int id = 10;
    for (const Caso &c : casos) {
        TqvIBDataSet ds;
        prepararArticulos(ds);
        ds.ControlTransacciones = true;
        ds.CommitOnPost = true;
        ds.AvisoCommit = true;
        ds.TextoAvisoCommit = c.texto;
        ds.open();
        ui::DialogService::instance().setScript(c.respuestas);
        // Cleared just before the edit, so the count covers only what the append and the post ask.
        ui::DialogService::instance().clearRecord();
        ds.append();
        ds.fieldByName("ID").setValue(id);
        ds.fieldByName("NOMBRE").setValue("Nuevo");
        ds.post();
        EXPECT_EQ(ui::DialogService::instance().record().size(), c.preguntas) << c.texto.toStdString();
        EXPECT_EQ(nombreConfirmado(id), "Nuevo") << c.texto.toStdString();
        ++id;
    }
}

TEST_F(Edicion, OrdenDeEventosDeInsertarGuardarYBorrar) {
    TqvIBDataSet ds;
    prepararArticulos(ds);
    ds.ControlTransacciones = true;
    ds.CommitOnPost = true;
    ds.CommitOnDelete = true;
    QStringList ev;
    QVariant precioEnNuevo;
    // Starts false and is set inside the event, so it records what another connection saw at that
    // moment and not after post() had returned.
    bool confirmadoEnAfterPost = false;
    ds.beforeInsert = [&](db::DataSet &) { ev << "BeforeInsert"; };
    ds.onNewRecord = [&](db::DataSet &d) {
        ev << "OnNewRecord";
        precioEnNuevo = d.fieldByName("PRECIO").value();
    };
    ds.afterInsert = [&](db::DataSet &) { ev << "AfterInsert"; };
    ds.beforePost = [&](db::DataSet &) { ev << "BeforePost"; };
    ds.afterPost = [&](db::DataSet &) {
        ev << "AfterPost";
        confirmadoEnAfterPost = nombreConfirmado(101) == "Nuevo";
    };
    ds.beforeDelete = [&](db::DataSet &) { ev << "BeforeDelete"; };
    ds.afterDelete = [&](db::DataSet &) { ev << "AfterDelete"; };
    ds.beforeScroll = [&](db::DataSet &) { ev << "BeforeScroll"; };
    ds.afterScroll = [&](db::DataSet &) { ev << "AfterScroll"; };
    ds.open();
    // Drops the events of the open, which are not under test.
    ev.clear();

    ds.insert();
    // The scroll belongs to leaving the current record, so BeforeScroll comes between BeforeInsert
    // and OnNewRecord, and AfterScroll closes the sequence.
    EXPECT_EQ(ev, (QStringList{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"}));
    // Float fields are 0 before the form's new-record event sees them.
    EXPECT_EQ(precioEnNuevo, QVariant(0.0));
    // Only the float field gets a zero; other fields start as null.
    EXPECT_TRUE(ds.fieldByName("CANTIDAD").isNull());
    EXPECT_TRUE(ds.fieldByName("NOMBRE").isNull());
    ev.clear();
    ds.fieldByName("NOMBRE").setValue("Nuevo");
    ds.post();
    EXPECT_EQ(ev, (QStringList{"BeforePost", "AfterPost"}));
    // The commit is done before the form's own AfterPost runs, so a handler there can count on
    // other connections seeing the row.
    EXPECT_TRUE(confirmadoEnAfterPost);
    ev.clear();
    // The posted row is still the current one, so this deletes 101.
    ds.remove();
    EXPECT_EQ(ev, (QStringList{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"}));
    EXPECT_TRUE(confirmado("SELECT ID FROM QV_ARTICULOS WHERE ID = 101").isNull());
}

TEST_F(Edicion, ValoresDelNuevoRegistroDespuesDelEvento) {
    TqvIBDataSet ds;
    prepararArticulos(ds);
    ds.onNewRecord = [](db::DataSet &d) { d.fieldByName("PRECIO").setValue(5.0); };
    ds.open();
    ds.append();
    // The form's own event comes after the zero and keeps its value.
    EXPECT_DOUBLE_EQ(ds.fieldByName("PRECIO").asFloat(), 5.0);
    // The record was needed only for its starting values and is not saved.
    ds.cancel();
}

// An insert fills the pair USUARIOALTA and FECHAALTA, an edit fills USUARIOMODIFICACION and
// FECHAMODIFICACION, and neither touches the other pair.
TEST_F(Edicion, SellosDeAuditoria) {
    TqvIBDataSet ds;
    prepararArticulos(ds);
    ds.ControlAuditoria = true;
    ds.IdUsuarioActivo = 7;
    ds.open();
    // One second back, so a stamp stored with less precision than the clock still compares as
    // later.
    const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
    ds.append();
    ds.fieldByName("NOMBRE").setValue("Nuevo");
    ds.post();
    EXPECT_EQ(ds.fieldByName("USUARIOALTA").asInteger(), 7);
    EXPECT_GE(ds.fieldByName("FECHAALTA").asDateTime(), antes);
    EXPECT_TRUE(ds.fieldByName("USUARIOMODIFICACION").isNull());
    // Changed while the dataset is open: the user is taken when a record is posted, not when the
    // set is opened.
    ds.IdUsuarioActivo = 9;
    ds.first();
    ds.edit();
    ds.fieldByName("NOMBRE").setValue("Cambiado");
    ds.post();
    EXPECT_EQ(ds.fieldByName("USUARIOMODIFICACION").asInteger(), 9);
    EXPECT_GE(ds.fieldByName("FECHAMODIFICACION").asDateTime(), antes);
    // Row 1 was not created through the dataset, so it has no creating user, and editing it must
    // not invent one.
    EXPECT_TRUE(ds.fieldByName("USUARIOALTA").isNull());

    // Off: nothing stamped.
    ds.ControlAuditoria = false;
    ds.next();
    ds.edit();
    ds.fieldByName("NOMBRE").setValue("Otro");
    ds.post();
    EXPECT_TRUE(ds.fieldByName("USUARIOMODIFICACION").isNull());
}

TEST_F(Edicion, AuditoriaIncompletaHaceFallarElPost) {
    // Only one of the four audit columns exists in this table.
    db().executeImmediate("CREATE TABLE QV_MEDIA (ID INTEGER NOT NULL PRIMARY KEY, USUARIOALTA INTEGER)");
    TqvIBDataSet ds;
    ds.setDatabase(&db());
    ds.selectSQL() = QStringList{"SELECT ID, USUARIOALTA FROM QV_MEDIA"};
    ds.insertSQL() = QStringList{"INSERT INTO QV_MEDIA (ID, USUARIOALTA) VALUES (:ID, :USUARIOALTA)"};
    ds.ControlAuditoria = true;
    ds.open();
    // The check already answers true with a single audit column, so it does not promise that the
    // others are there.
    EXPECT_TRUE(ds.ExistenCamposAuditoria());
    ds.append();
    ds.fieldByName("ID").setValue(1);
    EXPECT_THROW(ds.post(), db::Error);
    // The failed post leaves the record in insert state, with its values still open to correction
    // or cancel.
    EXPECT_EQ(ds.state(), db::State::Insert);
    ds.cancel();
}

TEST_F(Edicion, ConflictoDeBloqueoAlGuardarSinEspera) {
    auto otra = fresh().attach();
    fb::Transaction bloquea(otra.get());
    // The other connection holds row 1 through an update that it neither commits nor undoes until
    // the end of the test.
    bloquea.start();
    otra->executeImmediate("UPDATE QV_ARTICULOS SET NOMBRE = 'Ajeno' WHERE ID = 1", bloquea);

    TqvIBDataSet ds;
    prepararArticulos(ds);
    ds.ControlTransacciones = true;
    ds.CommitOnPost = true;
    ds.open();
    ds.edit();
    ds.fieldByName("NOMBRE").setValue("Mio");
    try {
        // The conflict must come back at once. Both connections live on this thread, so a post
        // that waited for the lock would never return.
        ds.post();
        ADD_FAILURE() << "the post went through a locked row";
    } catch (const fb::Error &e) {
        EXPECT_EQ(e.kind(), fb::ErrorKind::LockConflict) << e.message().toStdString();
    }
    // The edit survives the conflict, so the user can try again or cancel.
    EXPECT_EQ(ds.state(), db::State::Edit);
    ds.cancel();
    bloquea.rollback();
    otra->detach();
}

// An error in remove() must not leave the dataset in a condition where moving no longer commits.
TEST_F(Edicion, BorradoFallidoNoApagaElCommitAlMoverse) {
    db().executeImmediate(
        "CREATE TABLE QV_HIJOS (ID INTEGER NOT NULL PRIMARY KEY, ARTICULO INTEGER NOT NULL "
        "REFERENCES QV_ARTICULOS (ID))");
    // This row refers to article 1, so deleting that article breaks the foreign key and fails in
    // the database itself.
    db().executeImmediate("INSERT INTO QV_HIJOS VALUES (1, 1)");
    TqvIBDataSet ds;
    prepararArticulos(ds);
    ds.ControlTransacciones = true;
    ds.CommitOnScroll = true;
    ds.open();
    EXPECT_THROW(ds.remove(), fb::Error);  // a detail row refers to it
    ds.edit();
    ds.fieldByName("NOMBRE").setValue("Cambiado");
    ds.post();
    // The post alone left the edit pending, so the commit seen below has to come from this move.
    ds.next();
    EXPECT_EQ(nombreConfirmado(1), "Cambiado");
}

namespace {

// A commit trigger that refuses every commit of an attachment that has set
// its session variable RECHAZAR_COMMIT.
void instalarRechazoDeCommit(fb::Database &db) {
    db.executeImmediate("CREATE EXCEPTION E_COMMIT 'Commit rechazado'");
    db.executeImmediate(
        "CREATE TRIGGER T_COMMIT ACTIVE ON TRANSACTION COMMIT AS BEGIN "
        "IF (RDB$GET_CONTEXT('USER_SESSION', 'RECHAZAR_COMMIT') = '1') THEN EXCEPTION E_COMMIT; END");
}

// Switches the refusal on or off for one attachment, and tr must be a transaction of that
// attachment. NULL makes the trigger's comparison with '1' not true, so commits pass again.
void rechazarCommits(fb::Database &db, fb::Transaction &tr, bool rechazar) {
    db.executeImmediate(QString("EXECUTE BLOCK AS DECLARE V INTEGER; BEGIN "
                                "V = RDB$SET_CONTEXT('USER_SESSION', 'RECHAZAR_COMMIT', %1); END")
                            .arg(rechazar ? "'1'" : "NULL"),
                        tr);
}

}  // namespace

TEST_F(Edicion, CommitAutomaticoFallidoSeInformaYSeReintenta) {
    TqvIBDataSet ds;
    prepararArticulos(ds);
    ds.ControlTransacciones = true;
    ds.CommitOnPost = true;
    // Installed while the refusal is still off, so neither creating the trigger nor opening the
    // dataset is refused.
    instalarRechazoDeCommit(db());
    ds.open();
    ui::DialogService::instance().setScript({ui::Answer::OK});

    ds.edit();
    ds.fieldByName("NOMBRE").setValue("Prohibido");
    // Switched on only now, so the first commit to be refused is the one made by post().
    rechazarCommits(db(), tr(), true);
    // The failure has already been shown in a dialog; the silent exception just stops the caller
    // and must not produce a second message.
    EXPECT_THROW(ds.post(), ui::SilentAbort);
    const auto &rec = ui::DialogService::instance().record();
    ASSERT_EQ(rec.size(), 1);
    EXPECT_TRUE(rec[0].text.contains("Commit rechazado")) << rec[0].text.toStdString();
    // The post itself succeeded and only the commit failed. The record is therefore no longer
    // being edited, the flag stays up, and the change waits on the transaction for a later commit.
    EXPECT_EQ(ds.state(), db::State::Browse);
    EXPECT_TRUE(ds.GetEstadoModificado());
    EXPECT_EQ(nombreConfirmado(1), "Uno");
    // Called directly, Commit reports the failure through its result instead of throwing.
    EXPECT_FALSE(ds.Commit(false));
    EXPECT_TRUE(ds.GetEstadoModificado());
    // Still refused: the scroll's commit fails the same way and the cursor stays.
    ds.CommitOnScroll = true;
    ui::DialogService::instance().setScript({ui::Answer::OK});
    EXPECT_THROW(ds.next(), ui::SilentAbort);
    // The commit runs before the move, so its failure leaves the cursor on the record that could
    // not be saved.
    EXPECT_EQ(ds.fieldByName("ID").asInteger(), 1);
    // One message from the post and one from the scroll; the direct Commit(false) between them
    // showed none.
    EXPECT_EQ(ui::DialogService::instance().record().size(), 2);

    // Once commits are accepted again, the next automatic commit saves it.
    rechazarCommits(db(), tr(), false);
    // Nothing is edited or posted again: the change from the first attempt was still pending, and
    // this move saves it.
    ds.next();
    EXPECT_EQ(ds.fieldByName("ID").asInteger(), 2);
    EXPECT_EQ(nombreConfirmado(1), "Prohibido");
    ds.cancel();
    EXPECT_FALSE(ds.GetEstadoModificado());
}

TEST_F(Edicion, ErrorDeBaseDeDatosPorElServicioInstalado) {
    QStringList informados;
    qv::Servicios s;
    // Replaces the dialog as the place where database errors are reported; the text is taken from
    // the exception pointer that the dataset hands over.
    s.informarErrorBaseDatos = [&](std::exception_ptr e) { informados << qv::TextoError(e); };
    qv::InstalarServicios(s);

    TqvIBDataSet ds;
    prepararArticulos(ds);
    ds.ControlTransacciones = true;
    instalarRechazoDeCommit(db());
    ds.open();
    rechazarCommits(db(), tr(), true);
    ds.edit();
    ds.fieldByName("NOMBRE").setValue("Prohibido");
    // Passes although commits are being refused, because CommitOnPost is not set and nothing is
    // committed until the close.
    ds.post();
    EXPECT_THROW(ds.close(), ui::SilentAbort);
    ASSERT_EQ(informados.size(), 1);
    EXPECT_TRUE(informados[0].contains("Commit rechazado"));
    // The installed service takes the place of the message and is not called in addition to it.
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());
}

// A failed open must take the wait cursor down again, whether the statement or the form's event is
// at fault. Here the event's error does reach the caller and the dataset stays closed, whereas
// TqvIBQuery shows such an error and opens.
TEST_F(Edicion, AperturaFallidaDevuelveElCursor) {
    struct Caso {
        const char *nombre;
        QString select;
        bool eventoFalla;
    };
    const Caso casos[] = {{"SentenciaErronea", "SELECT NADA FROM NINGUNA", false},
                          {"EventoQueFalla", "SELECT ID FROM QV_ARTICULOS", true}};
    for (const Caso &c : casos) {
        TqvIBDataSet ds;
        ds.setDatabase(&db());
        ds.selectSQL().setText(c.select);
        if (c.eventoFalla) ds.beforeOpen = [](db::DataSet &) { throw db::Error("No"); };
        EXPECT_ANY_THROW(ds.open()) << c.nombre;
        EXPECT_FALSE(ds.active()) << c.nombre;
        EXPECT_FALSE(cursorDeEspera()) << c.nombre;
    }
    // A successful open is the counterpart: it proves that the cursor is put up in the first
    // place, without which the checks above would pass trivially.
    TqvIBDataSet bien;
    prepararArticulos(bien);
    bool cursorEnApertura = false;
    bien.beforeOpen = [&](db::DataSet &) { cursorEnApertura = cursorDeEspera(); };
    bien.open();
    EXPECT_TRUE(cursorEnApertura);
    EXPECT_FALSE(cursorDeEspera());
}

TEST_F(Edicion, TextoVacioSegunElPrograma) {
    for (const auto perfil : {qv::PerfilPrograma::Modulo, qv::PerfilPrograma::Analitica}) {
        // The profile is a setting of the whole program, so it is set before the dataset of each
        // round is created.
        qv::EstablecerPerfilPrograma(perfil);
        TqvIBDataSet ds;
        prepararArticulos(ds);
        ds.open();
        ds.edit();
        ds.fieldByName("NOMBRE").setValue(QString(""));
        ds.post();
        const bool analitica = perfil == qv::PerfilPrograma::Analitica;
        // Nothing has been committed, so the stored value is read through the dataset's own
        // transaction; another connection would still see the old name.
        fb::Statement st(&db(), &tr());
        st.prepare("SELECT NOMBRE FROM QV_ARTICULOS WHERE ID = 1");
        st.open();
        ASSERT_TRUE(st.fetch());
        // The same empty text is stored as NULL under Analitica and as an empty string under
        // Modulo.
        EXPECT_EQ(st.isNull(0), analitica);
        st.close();
        // Undoes the edit so the second profile starts from the same row, and keeps the
        // transaction active for it.
        tr().rollbackRetaining();
    }
}

TEST_F(Edicion, RollbackConPregunta) {
    TqvIBDataSet ds;
    prepararArticulos(ds);
    ds.ControlTransacciones = true;
    ds.TextoAvisoRollback = "¿ Deshacer los cambios ?";
    ds.open();
    ds.edit();
    ds.fieldByName("NOMBRE").setValue("Cambiado");
    ds.post();
    // One answer for each call, used in order: the first rollback is refused and the second
    // accepted.
    ui::DialogService::instance().setScript({ui::Answer::No, ui::Answer::Yes});
    // Refused, the call returns false and leaves the change both on screen and on the transaction.
    EXPECT_FALSE(ds.Rollback(true));
    EXPECT_TRUE(ds.GetEstadoModificado());
    EXPECT_EQ(ds.fieldByName("NOMBRE").asString(), "Cambiado");
    EXPECT_TRUE(ds.Rollback(true));
    EXPECT_FALSE(ds.GetEstadoModificado());
    // The record shows what the database holds again.
    EXPECT_EQ(ds.fieldByName("NOMBRE").asString(), "Uno");
    EXPECT_EQ(ui::DialogService::instance().record().size(), 2);
    // With control on, closing commits whatever is pending. Finding "Uno" afterwards therefore
    // shows that the rollback left nothing behind to be saved.
    ds.close();
    EXPECT_EQ(nombreConfirmado(1), "Uno");
}
