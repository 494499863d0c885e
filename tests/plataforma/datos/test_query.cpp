// The query and the editable dataset over a fresh embedded database.
#include "plataforma/datos/memorydataset.h"
#include "plataforma/datos/query.h"
#include "plataforma/datos/refusals.h"
#include "tests/fixture/fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <set>
#include <stdexcept>
#include <thread>

using namespace db;

namespace {

class DatosSql : public tarvo::test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        tr_ = std::make_unique<fb::Transaction>(&db());
    }
    void TearDown() override {
        if (tr_ && tr_->isActive()) tr_->rollback();
        tr_.reset();
        DatabaseTest::TearDown();
    }
    void makeRows(int n) {
        db().executeImmediate(
            "CREATE TABLE FILAS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40), "
            "IMPORTE NUMERIC(15,2))");
        db().executeImmediate(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                      "INSERT INTO FILAS VALUES (:I, 'Fila ' || :I, :I * 1.5); I = I + 1; END END")
                                  .arg(n));
    }
    void setUp(SqlDataSet &q) {
        q.setDatabase(&db());
        q.setTransaction(tr_.get());
    }
    int scalar(const QString &sql) {
        Query q;
        setUp(q);
        q.sql().setText(sql);
        q.open();
        return q.isEmpty() ? -1 : q.field(0)->asInteger();
    }
    std::unique_ptr<fb::Transaction> tr_;
};

// A long call as a busy window makes it: on a thread of its own, the caller
// waiting for it; what the call raises is raised to the caller.
void LlamarEnOtroHilo(const std::function<void()> &call) {
    std::exception_ptr error;
    std::thread hilo([&] {
        try {
            call();
        } catch (...) {
            error = std::current_exception();
        }
    });
    hilo.join();
    if (error) std::rethrow_exception(error);
}

}  // namespace

TEST_F(DatosSql, QueryFetchesOnDemandAndWalksBothWays) {
    makeRows(10000);
    Query q;
    setUp(q);
    q.sql() = QStringList{"SELECT ID, NOMBRE, IMPORTE", "FROM FILAS", "ORDER BY ID"};
    q.open();
    EXPECT_EQ(q.fetchedCount(), 100);
    EXPECT_FALSE(q.allRowsFetched());
    EXPECT_EQ(q.fieldByName("ID").dataType(), FieldType::Integer);
    EXPECT_EQ(q.fieldByName("NOMBRE").size(), 40);
    EXPECT_EQ(q.fieldByName("NOMBRE").origin(), "FILAS.NOMBRE");
    EXPECT_EQ(q.fieldByName("NOMBRE").asString(), "Fila 1");
    for (int i = 0; i < 150; ++i) q.next();
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 151);
    EXPECT_EQ(q.fetchedCount(), 200);
    q.last();
    EXPECT_EQ(q.fetchedCount(), 10000);
    EXPECT_TRUE(q.eof());
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 10000);
    EXPECT_DOUBLE_EQ(q.fieldByName("IMPORTE").asFloat(), 15000.0);
    for (int i = 0; i < 10; ++i) q.prior();
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 9990);
    EXPECT_EQ(q.recNo(), 9990);
    q.first();
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 1);
    EXPECT_EQ(q.recordCount(), 10000);
    EXPECT_THROW(q.edit(), Error);  // a query is read-only

    // RecordCount and Locate read what they need.
    q.close();
    q.open();
    EXPECT_TRUE(q.locate("NOMBRE", "Fila 350"));
    EXPECT_EQ(q.fetchedCount(), 400);
    EXPECT_EQ(q.recordCount(), 10000);
}

// With a runner, the open and the first rows it reads are one long call made
// on another thread; the rows join the cache afterwards, and the walk sees
// every row once, in order, whatever the size of the result against a chunk.
TEST_F(DatosSql, TheFirstRowsComeWithTheOpenInTheLongCall) {
    makeRows(250);
    int llamadas = 0;
    const LongCallRunner antes = setLongCallRunner([&](const std::function<void()> &call) {
        ++llamadas;
        LlamarEnOtroHilo(call);
    });
    struct Caso {
        int filas;
        bool unidireccional;
    };
    for (const Caso c : {Caso{0, false}, Caso{1, false}, Caso{99, false}, Caso{100, false}, Caso{101, false},
                         Caso{250, false}, Caso{250, true}, Caso{100, true}}) {
        SCOPED_TRACE(testing::Message() << c.filas << (c.unidireccional ? " unidireccional" : ""));
        llamadas = 0;
        Query q;
        setUp(q);
        q.setUnidirectional(c.unidireccional);
        q.sql().setText(QString("SELECT ID, NOMBRE FROM FILAS WHERE ID <= %1 ORDER BY NOMBRE DESC").arg(c.filas));
        q.open();
        EXPECT_EQ(llamadas, 1);
        EXPECT_EQ(q.fetchedCount(), std::min(c.filas, 100));
        EXPECT_EQ(q.allRowsFetched(), c.filas < 100);
        EXPECT_EQ(q.isEmpty(), c.filas == 0);
        QStringList vistos;
        for (; !q.eof(); q.next()) vistos << q.fieldByName("NOMBRE").asString();
        QStringList esperados;
        for (int i = 1; i <= c.filas; ++i) esperados << QString("Fila %1").arg(i);
        std::sort(esperados.begin(), esperados.end(), std::greater<QString>());
        EXPECT_EQ(vistos, esperados);
        EXPECT_TRUE(q.allRowsFetched());
        EXPECT_EQ(q.fetchedCount(), c.filas);
        // Reopened: the same again, one more call.
        q.close();
        q.open();
        EXPECT_EQ(llamadas, 2);
        if (!c.unidireccional) {
            EXPECT_EQ(q.recordCount(), c.filas);
        }
        EXPECT_EQ(q.fieldByName("NOMBRE").asString(), esperados.value(0));
    }
    setLongCallRunner(antes);
}

// The rest of a long result read apart: the values of the rows not cached yet,
// in order, in one long call on another thread; the cache keeps what it had,
// and the dataset reads no more rows until it is opened again.
TEST_F(DatosSql, TheRestOfAColumnIsReadApartInTheLongCall) {
    makeRows(250);
    int llamadas = 0;
    const std::thread::id principal = std::this_thread::get_id();
    const LongCallRunner antes = setLongCallRunner([&](const std::function<void()> &call) {
        ++llamadas;
        LlamarEnOtroHilo(call);
    });
    // How many rows are walked before: none, past the first chunk, to the end.
    for (const int andadas : {0, 150, 250}) {
        SCOPED_TRACE(andadas);
        Query q;
        setUp(q);
        q.sql().setText("SELECT ID, NOMBRE FROM FILAS ORDER BY NOMBRE DESC");
        q.open();
        for (int i = 0; i < andadas; ++i) q.next();
        const int enCache = q.cachedCount();
        const int actual = q.fieldByName("ID").asInteger();
        llamadas = 0;
        QStringList leidos;
        bool enOtroHilo = true;
        q.readRestOfColumn("NOMBRE", [&](const QVariant &v) {
            leidos << v.toString();
            enOtroHilo = enOtroHilo && std::this_thread::get_id() != principal;
        });
        QStringList esperados;
        for (int i = 1; i <= 250; ++i) esperados << QString("Fila %1").arg(i);
        std::sort(esperados.begin(), esperados.end(), std::greater<QString>());
        EXPECT_EQ(leidos, esperados.mid(enCache));
        EXPECT_EQ(llamadas, enCache < 250 ? 1 : 0);
        EXPECT_TRUE(enOtroHilo);
        EXPECT_TRUE(q.allRowsFetched());
        EXPECT_EQ(q.cachedCount(), enCache);
        EXPECT_EQ(q.fieldByName("ID").asInteger(), actual);
        EXPECT_EQ(q.recordCount(), enCache);
        q.close();
        q.open();
        EXPECT_EQ(q.recordCount(), 250);
    }
    Query q;
    setUp(q);
    q.sql().setText("SELECT ID FROM FILAS");
    q.open();
    EXPECT_THROW(q.readRestOfColumn("NOMBRE", [](const QVariant &) {}), Error);
    setLongCallRunner(antes);
}

// The rows a walk over the whole result needs, read at once: those not cached
// yet in one long call on another thread, joined to the cache in their order;
// the current row stays, a filter keeps applying, and the walk then reads
// nothing more. A dataset read to its end, or closed, is left as it is.
TEST_F(DatosSql, TheRemainingRowsAreReadInOneLongCall) {
    makeRows(250);
    int llamadas = 0;
    const LongCallRunner antes = setLongCallRunner([&](const std::function<void()> &call) {
        ++llamadas;
        LlamarEnOtroHilo(call);
    });
    QStringList esperados;
    for (int i = 1; i <= 250; ++i) esperados << QString("Fila %1").arg(i);
    std::sort(esperados.begin(), esperados.end(), std::greater<QString>());
    for (const int andadas : {0, 150, 250}) {
        SCOPED_TRACE(andadas);
        Query q;
        setUp(q);
        q.sql().setText("SELECT ID, NOMBRE FROM FILAS ORDER BY NOMBRE DESC");
        q.open();
        for (int i = 0; i < andadas; ++i) q.next();
        const int enCache = q.cachedCount();
        const QString actual = q.fieldByName("NOMBRE").asString();
        llamadas = 0;
        fetchRemainingRows(q);
        EXPECT_EQ(llamadas, enCache < 250 ? 1 : 0);
        EXPECT_TRUE(q.allRowsFetched());
        EXPECT_EQ(q.recordCount(), 250);
        EXPECT_EQ(q.fieldByName("NOMBRE").asString(), actual);
        llamadas = 0;
        QStringList vistos;
        for (q.first(); !q.eof(); q.next()) vistos << q.fieldByName("NOMBRE").asString();
        EXPECT_EQ(vistos, esperados);
        EXPECT_EQ(llamadas, 0);
        q.close();
        fetchRemainingRows(q);
        EXPECT_FALSE(q.active());
    }
    // A filtered dataset: the rows read join the cache, only those that pass are seen.
    Query q;
    setUp(q);
    q.sql().setText("SELECT ID, NOMBRE FROM FILAS ORDER BY ID");
    q.onFilterRecord = [](DataSet &ds, bool &accept) { accept = ds.fieldByName("ID").asInteger() % 2 == 0; };
    q.setFiltered(true);
    q.open();
    fetchRemainingRows(q);
    EXPECT_EQ(q.recordCount(), 125);
    q.last();
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 250);
    setLongCallRunner(antes);
}

// Closing a cursor not read to its end makes the server drop the rest of its
// result (a large sort: its work file), so with a runner that close is a long
// call of its own, made on another thread; a cursor already read to its end
// has nothing left to close. Afterwards the query opens again as before.
TEST_F(DatosSql, ClosingACursorNotReadToItsEndIsALongCall) {
    makeRows(250);
    int llamadas = 0;
    bool enOtroHilo = true;
    const LongCallRunner antes = setLongCallRunner([&](const std::function<void()> &call) {
        ++llamadas;
        const std::thread::id llamador = std::this_thread::get_id();
        LlamarEnOtroHilo([&] {
            enOtroHilo = enOtroHilo && std::this_thread::get_id() != llamador;
            call();
        });
    });
    struct Caso {
        const char *nombre;
        int filas;
        int leidas;          // rows walked past before the close
        bool porElRefresco;  // closed by a refresh, which reopens at once
        int llamadasAlCerrar;
    } casos[] = {
        {"recién abierta", 250, 0, false, 1},           {"a medio leer", 250, 150, false, 1},
        {"leída hasta el final", 250, 250, false, 0},   {"menos filas que un bloque", 50, 0, false, 0},
        {"refrescada a medio leer", 250, 120, true, 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        Query q;
        setUp(q);
        q.sql().setText(QString("SELECT ID, NOMBRE FROM FILAS WHERE ID <= %1 ORDER BY NOMBRE DESC").arg(c.filas));
        q.open();
        for (int i = 0; i < c.leidas && !q.eof(); ++i) q.next();
        llamadas = 0;
        if (c.porElRefresco) {
            q.refresh();
            EXPECT_EQ(llamadas, c.llamadasAlCerrar + 1);  // the close, then the open
            EXPECT_TRUE(q.active());
        } else {
            q.close();
            EXPECT_EQ(llamadas, c.llamadasAlCerrar);
            EXPECT_FALSE(q.active());
            q.open();
        }
        EXPECT_EQ(q.recordCount(), c.filas);
        q.first();
        EXPECT_EQ(q.fieldByName("NOMBRE").asString(), c.filas == 250 ? "Fila 99" : "Fila 9");
    }
    EXPECT_TRUE(enOtroHilo);
    setLongCallRunner(antes);
    // Nothing left open on the transaction: it ends cleanly.
    EXPECT_NO_THROW(tr_->commit());
}

TEST_F(DatosSql, ChangingTheTextClosesAndKeepsParameterValues) {
    makeRows(20);
    Query q;
    setUp(q);
    q.sql() = QStringList{"SELECT ID FROM FILAS", "WHERE ID > :MINIMO", "ORDER BY ID"};
    q.paramByName("minimo").setValue(15);
    q.open();
    EXPECT_EQ(q.recordCount(), 5);
    q.sql().replace(2, "ORDER BY ID DESC");
    EXPECT_FALSE(q.active());
    EXPECT_FALSE(q.prepared());
    q.open();
    EXPECT_EQ(q.fieldByName("ID").asInteger(), 20);
    EXPECT_EQ(q.recordCount(), 5);
    // Several edits at once, one change.
    q.sql().beginUpdate();
    q.sql().insert(2, "AND ID < :MAXIMO");
    q.sql().endUpdate();
    EXPECT_FALSE(q.active());
    ASSERT_NE(q.params().findParam("MAXIMO"), nullptr);
    q.paramByName("MAXIMO").setValue(18);
    q.open();
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_THROW(q.paramByName("OTRO"), Error);

    // Statements without rows.
    Query upd;
    setUp(upd);
    upd.sql().setText("UPDATE FILAS SET NOMBRE = :N WHERE ID <= :H");
    upd.paramByName("N").setValue("cambiada");
    upd.paramByName("H").setValue(3);
    upd.execSQL();
    EXPECT_EQ(upd.rowsAffected(), 3);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM FILAS WHERE NOMBRE = 'cambiada'"), 3);
    EXPECT_THROW(upd.open(), Error);
}

// A run moves a dataset onto a transaction of its own for each unit and back:
// the select stays prepared, and each open reads in the transaction it is on.
TEST_F(DatosSql, MovingToAnotherTransactionKeepsTheSelectPreparedAndReadsInTheNewOne) {
    makeRows(10);
    fb::Transaction otra(&db());
    tr_->start();
    otra.start();
    db().executeImmediate("INSERT INTO FILAS (ID, NOMBRE) VALUES (101, 'de la primera')", *tr_);
    db().executeImmediate("INSERT INTO FILAS (ID, NOMBRE) VALUES (102, 'de la otra')", otra);
    Query q;
    setUp(q);
    q.setBufferChunks(2);
    q.sql() = QStringList{"SELECT ID FROM FILAS", "WHERE ID > :MINIMO", "ORDER BY ID"};
    q.paramByName("MINIMO").setValue(8);
    auto ids = [&] {
        q.close();
        q.open();
        QList<int> v;
        for (q.first(); !q.eof(); q.next()) v << q.fieldByName("ID").asInteger();
        return v;
    };
    EXPECT_EQ(ids(), (QList<int>{9, 10, 101}));
    const long long preparadas = fb::preparedCount();
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        q.setTransaction(&otra);
        EXPECT_TRUE(q.prepared());
        EXPECT_EQ(ids(), (QList<int>{9, 10, 102}));
        q.setTransaction(tr_.get());
        EXPECT_EQ(ids(), (QList<int>{9, 10, 101}));
    }
    EXPECT_EQ(fb::preparedCount(), preparadas);

    // A cursor left open halfway in one transaction is closed by the move: that
    // transaction ends, and the dataset reads all its rows in the other.
    q.paramByName("MINIMO").setValue(0);
    q.close();
    q.open();
    ASSERT_FALSE(q.allRowsFetched());
    q.setTransaction(&otra);
    EXPECT_FALSE(q.active());
    tr_->commit();
    q.open();
    EXPECT_EQ(q.recordCount(), 12);  // the ten, the first's now committed and the other's own
    // The transaction the statement was prepared on has ended; it runs there again once restarted.
    q.setTransaction(tr_.get());
    q.paramByName("MINIMO").setValue(100);
    EXPECT_EQ(ids(), (QList<int>{101}));
    EXPECT_EQ(fb::preparedCount(), preparadas);
    otra.rollback();
}

// Without a transaction of its own a dataset runs in the database's default
// one, which a caller may replace: it follows it without preparing again.
TEST_F(DatosSql, WithoutATransactionOfItsOwnTheSelectFollowsTheDefaultOne) {
    makeRows(3);
    fb::Transaction otra(&db());
    otra.start();
    db().executeImmediate("INSERT INTO FILAS (ID, NOMBRE) VALUES (50, 'de la otra')", otra);
    Query q;
    q.setDatabase(&db());  // before there is a default: it takes none for its own
    setDefaultTransaction(&db(), tr_.get());
    q.sql().setText("SELECT COUNT(*) FROM FILAS");
    q.open();
    EXPECT_EQ(q.field(0)->asInteger(), 3);
    q.close();
    const long long preparadas = fb::preparedCount();
    setDefaultTransaction(&db(), &otra);
    q.open();
    EXPECT_EQ(q.field(0)->asInteger(), 4);
    q.close();
    setDefaultTransaction(&db(), tr_.get());
    q.open();
    EXPECT_EQ(q.field(0)->asInteger(), 3);
    q.close();
    EXPECT_EQ(fb::preparedCount(), preparadas);
    setDefaultTransaction(&db(), nullptr);
    otra.rollback();
}

TEST_F(DatosSql, DeclaredFieldsFollowTheStatementOpened) {
    makeRows(3);
    Query q;
    setUp(q);
    q.sql().setText("SELECT ID, NOMBRE, IMPORTE FROM FILAS ORDER BY ID");
    Field *id = q.addField("ID", FieldType::Integer);
    Field *nombre = q.addField("NOMBRE", FieldType::String);
    nombre->setDisplayLabel("Nombre");
    Field *importe = q.addField("IMPORTE", FieldType::BCD);
    Field *doble = q.addField("DOBLE", FieldType::Float, FieldKind::Calculated);
    q.onCalcFields = [](DataSet &d) {
        if (Field *i = d.findField("IMPORTE")) d.fieldByName("DOBLE").setValue(i->asFloat() * 2);
    };
    q.open();
    q.close();

    // A window replaces the text: without IMPORTE, with a column of its own.
    q.sql().setText("SELECT ID, NOMBRE, ID * 10 AS DECENA FROM FILAS ORDER BY ID");
    q.open();
    EXPECT_EQ(q.findField("IMPORTE"), nullptr);
    EXPECT_EQ(&q.fieldByName("NOMBRE"), nombre);
    EXPECT_EQ(nombre->displayLabel(), "Nombre");
    ASSERT_NE(q.findField("DECENA"), nullptr);
    q.last();
    EXPECT_EQ(q.fieldByName("DECENA").asInteger(), 30);
    EXPECT_EQ(id->asInteger(), 3);
    EXPECT_TRUE(doble->isNull());
    // Data fields first, in the declared order; the calculated one last.
    QStringList orden;
    for (Field *f : q.fields()) orden << f->fieldName();
    EXPECT_EQ(orden, QStringList({"ID", "NOMBRE", "DECENA", "DOBLE"}));
    q.close();

    // Back to the first text: the declared field returns to its place.
    q.sql().setText("SELECT ID, NOMBRE, IMPORTE FROM FILAS ORDER BY ID");
    q.open();
    EXPECT_EQ(q.findField("DECENA"), nullptr);
    EXPECT_EQ(q.findField("IMPORTE"), importe);
    EXPECT_EQ(importe->index(), 2);
    q.first();
    EXPECT_DOUBLE_EQ(doble->asFloat(), 3.0);
}

TEST_F(DatosSql, DetailFollowsMasterRecord) {
    db().executeImmediate("CREATE TABLE LIN (IDCAB INTEGER, N INTEGER)");
    db().executeImmediate("INSERT INTO LIN VALUES (1, 10)");
    db().executeImmediate("INSERT INTO LIN VALUES (1, 11)");
    db().executeImmediate("INSERT INTO LIN VALUES (2, 20)");
    db().executeImmediate("INSERT INTO LIN VALUES (3, 30)");
    db().executeImmediate("INSERT INTO LIN VALUES (3, 31)");
    db().executeImmediate("INSERT INTO LIN VALUES (3, 32)");
    MemoryDataSet master;
    master.addField("IDCAB", FieldType::Integer);
    master.open();
    for (int id : {1, 2, 3}) {
        master.append();
        master.fieldByName("IDCAB").setValue(id);
        master.post();
    }
    master.first();
    DataSource ds(&master);
    Query detail;
    setUp(detail);
    detail.sql().setText("SELECT N FROM LIN WHERE IDCAB = :IDCAB ORDER BY N");
    detail.setDataSource(&ds);
    int opens = 0;
    detail.afterOpen = [&](DataSet &) { ++opens; };
    detail.open();
    EXPECT_EQ(detail.recordCount(), 2);
    master.next();
    EXPECT_EQ(detail.recordCount(), 1);
    EXPECT_EQ(detail.fieldByName("N").asInteger(), 20);
    master.next();
    EXPECT_EQ(detail.recordCount(), 3);
    // A key changed while editing the master.
    master.edit();
    master.fieldByName("IDCAB").setValue(1);
    EXPECT_EQ(detail.recordCount(), 2);
    master.cancel();
    EXPECT_EQ(detail.recordCount(), 3);
    // Inserting: the new record has no key, so no rows; typing its key does not
    // reopen the detail; the post does.
    master.append();
    EXPECT_TRUE(detail.isEmpty());
    const int before = opens;
    master.fieldByName("IDCAB").setValue(2);
    EXPECT_EQ(opens, before);
    master.post();
    EXPECT_GT(opens, before);
    EXPECT_EQ(detail.recordCount(), 1);
    // Disabled controls of the master hold the detail back until they are enabled.
    master.disableControls();
    master.first();
    EXPECT_EQ(detail.recordCount(), 1);
    master.enableControls();
    EXPECT_EQ(detail.recordCount(), 2);
    // A closed detail stays closed.
    detail.close();
    master.next();
    EXPECT_FALSE(detail.active());
}

namespace {

class DatosEditable : public DatosSql {
protected:
    void SetUp() override {
        DatosSql::SetUp();
        db().executeImmediate(
            "CREATE TABLE CLI (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(30), "
            "MAYUS VARCHAR(30), NOTAS BLOB SUB_TYPE 1, ALTA TIMESTAMP)");
        db().executeImmediate("CREATE GENERATOR GENIDCLI");
        db().executeImmediate(
            "CREATE TRIGGER CLI_BIU FOR CLI BEFORE INSERT OR UPDATE AS BEGIN "
            "NEW.MAYUS = UPPER(NEW.NOMBRE); END");
        db().executeImmediate("INSERT INTO CLI (ID, NOMBRE) VALUES (100, 'existente')");
        t.setName("tClientes");
        setUp(t);
        t.selectSQL().setText("SELECT ID, NOMBRE, MAYUS, NOTAS, ALTA FROM CLI ORDER BY ID");
        t.insertSQL().setText("INSERT INTO CLI (ID, NOMBRE, NOTAS, ALTA) VALUES (:ID, :NOMBRE, :NOTAS, :ALTA)");
        t.modifySQL().setText(
            "UPDATE CLI SET ID = :ID, NOMBRE = :NOMBRE, NOTAS = :NOTAS, ALTA = :ALTA "
            "WHERE ID = :OLD_ID");
        t.deleteSQL().setText("DELETE FROM CLI WHERE ID = :OLD_ID");
        t.refreshSQL().setText("SELECT ID, NOMBRE, MAYUS, NOTAS, ALTA FROM CLI WHERE ID = :ID");
        t.generatorField() = {"ID", "GENIDCLI", 1, GeneratorField::Apply::OnNewRecord};
        t.setForcedRefresh(true);
    }
    EditableDataSet t;
};

}  // namespace

TEST_F(DatosEditable, InsertModifyDeleteThroughStatements) {
    t.open();
    EXPECT_EQ(t.recordCount(), 1);
    int seenId = 0;
    t.onNewRecord = [&](DataSet &d) { seenId = d.fieldByName("ID").asInteger(); };
    t.append();
    EXPECT_EQ(seenId, 1);  // the key is there for the new-record handler
    t.fieldByName("NOMBRE").setValue("nuevo");
    t.fieldByName("NOTAS").setValue(QString("nota larga ").repeated(500));
    t.fieldByName("ALTA").setValue(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)));
    t.post();
    EXPECT_EQ(t.fieldByName("MAYUS").asString(), "NUEVO");  // read back after the post
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLI WHERE ID = 1 AND NOMBRE = 'nuevo'"), 1);

    // Modify with a changed key: the statement finds the row by its old key.
    t.edit();
    t.fieldByName("ID").setValue(7);
    t.fieldByName("NOMBRE").setValue("cambiado");
    t.post();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLI WHERE ID = 1"), 0);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLI WHERE ID = 7 AND MAYUS = 'CAMBIADO'"), 1);
    EXPECT_EQ(t.fieldByName("MAYUS").asString(), "CAMBIADO");
    EXPECT_EQ(t.fieldByName("NOTAS").asString(), QString("nota larga ").repeated(500));

    t.remove();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLI WHERE ID = 7"), 0);
    EXPECT_EQ(t.recordCount(), 1);

    // The dataset keeps its rows across a commit-retaining of its transaction.
    tr_->commitRetaining();
    t.close();
    t.open();
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.fieldByName("ID").asInteger(), 100);
}

// A run posts many rows, each unit on a transaction of its own: the insert,
// the refresh, the key's generator and the edit's update are prepared once,
// and each runs in the transaction the dataset is on when it runs.
TEST_F(DatosEditable, WhatAPostRunsIsPreparedOnceAndRunsInTheDataSetsTransaction) {
    t.open();
    auto alta = [&](const char *nombre) {
        t.append();
        t.fieldByName("NOMBRE").setValue(nombre);
        t.post();
        t.edit();
        t.fieldByName("NOMBRE").setValue(QString(nombre) + " bis");
        t.post();
        return t.fieldByName("ID").asInteger();
    };
    const int primera = alta("primera");
    EXPECT_EQ(t.fieldByName("MAYUS").asString(), "PRIMERA BIS");
    const long long preparadas = fb::preparedCount();
    fb::Transaction propia(&db());
    propia.start();
    t.close();
    t.setTransaction(&propia);
    t.open();
    const int segunda = alta("segunda");
    EXPECT_EQ(t.fieldByName("MAYUS").asString(), "SEGUNDA BIS");  // the refresh reads it in its transaction
    t.close();
    t.setTransaction(tr_.get());
    t.open();
    const int tercera = alta("tercera");
    t.close();
    EXPECT_EQ(fb::preparedCount(), preparadas);  // not even the select, moved with the dataset
    EXPECT_EQ(std::set<int>({primera, segunda, tercera}).size(), 3u);

    // Each row went into the transaction the dataset was on at its post.
    auto nombres = [&](fb::Transaction &tr) {
        fb::Statement q(&db(), &tr);
        q.prepare("SELECT LIST(NOMBRE, '|') FROM (SELECT NOMBRE FROM CLI WHERE ID <> 100 ORDER BY ID)");
        q.open();
        const QString v = q.fetch() ? q.value(0).toString() : QString();
        q.close();
        return v;
    };
    EXPECT_EQ(nombres(*tr_), "primera bis|tercera bis");
    EXPECT_EQ(nombres(propia), "segunda bis");
    propia.rollback();
    tr_->commit();
    fb::Transaction despues(&db());
    EXPECT_EQ(nombres(despues), "primera bis|tercera bis");
    despues.commit();
}

TEST_F(DatosEditable, RefusedOrFailedPostsKeepTheEdit) {
    t.open();
    t.beforePost = [](DataSet &) { throw std::runtime_error("rechazado"); };
    t.append();
    const int id = t.fieldByName("ID").asInteger();
    t.fieldByName("NOMBRE").setValue("x");
    EXPECT_THROW(t.post(), std::runtime_error);
    EXPECT_EQ(t.state(), State::Insert);
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM CLI WHERE ID = %1").arg(id)), 0);
    t.beforePost = nullptr;
    // A key that already exists: the database refuses, the insert stays pending.
    t.fieldByName("ID").setValue(100);
    EXPECT_THROW(t.post(), fb::Error);
    EXPECT_EQ(t.state(), State::Insert);
    t.fieldByName("ID").setValue(id);
    t.post();
    EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM CLI WHERE ID = %1").arg(id)), 1);

    // A row that someone else deleted cannot be saved silently.
    t.locate("ID", 100);
    t.edit();
    t.fieldByName("NOMBRE").setValue("perdido");
    Query del;
    setUp(del);
    del.sql().setText("DELETE FROM CLI WHERE ID = 100");
    del.execSQL();
    EXPECT_THROW(t.post(), RecordChangedError);
    // What was typed stays in edit; a retry is refused again, the row being gone.
    EXPECT_EQ(t.state(), State::Edit);
    EXPECT_EQ(t.fieldByName("NOMBRE").asString(), QString("perdido"));
    EXPECT_THROW(t.post(), RecordChangedError);
    EXPECT_EQ(t.state(), State::Edit);
    t.cancel();
    t.refresh();
    EXPECT_FALSE(t.locate("ID", 100));
}

TEST_F(DatosEditable, AnEditWritesOnlyWhatItChangedAndFindsItsRowByTheOldValues) {
    // A second user on an attachment of their own, committing at once.
    std::unique_ptr<fb::Database> otro = fresh().attach();
    db().executeImmediate(
        "UPDATE CLI SET NOTAS = 'notas de siempre', ALTA = '2024-01-02 03:04:05.1234' WHERE ID = 100");
    struct Caso {
        const char *nombre;
        const char *suyo;   // what the other user commits meanwhile
        const char *campo;  // what we change
        QVariant valor;
        bool conflicto;
        const char *comprobar;  // holds afterwards (one row)
    };
    const Caso casos[] = {
        {"fecha con diezmilésimas leída y escrita", nullptr, "NOMBRE", QString("fechas"), false,
         "NOMBRE = 'fechas' AND ALTA = '2024-01-02 03:04:05.1234'"},
        {"otra columna de texto largo", "UPDATE CLI SET NOTAS = 'suyas' WHERE ID = 100", "NOMBRE", QString("nuestro"),
         false, "NOMBRE = 'nuestro' AND CAST(NOTAS AS VARCHAR(20)) = 'suyas'"},
        {"otra columna de fecha", "UPDATE CLI SET ALTA = '2030-05-06' WHERE ID = 100", "NOTAS", QString("nuestras"),
         false, "CAST(NOTAS AS VARCHAR(20)) = 'nuestras' AND ALTA = '2030-05-06'"},
        {"la misma columna", "UPDATE CLI SET NOMBRE = 'suyo' WHERE ID = 100", "NOMBRE", QString("otro nuestro"), true,
         "NOMBRE = 'suyo'"},
        {"la misma columna de texto largo", "UPDATE CLI SET NOTAS = 'otras suyas' WHERE ID = 100", "NOTAS",
         QString("otras nuestras"), true, "CAST(NOTAS AS VARCHAR(20)) = 'otras suyas'"},
        {"nadie cambia nada", nullptr, "ALTA", QDateTime(QDate(2025, 1, 1), QTime(0, 0)), false, "ALTA = '2025-01-01'"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        t.close();
        if (tr_->isActive()) tr_->commitRetaining();
        t.open();
        ASSERT_TRUE(t.locate("ID", 100));
        t.edit();
        t.fieldByName(c.campo).setValue(c.valor);
        if (c.suyo) otro->executeImmediate(c.suyo);
        if (c.conflicto) {
            try {
                t.post();
                ADD_FAILURE() << "the post did not fail";
            } catch (const RecordChangedError &e) {
                EXPECT_EQ(e.message(), QString("El registro ha sido modificado por otro usuario."));
            }
            // What was typed stays in edit; a cancel shows what the other user stored.
            EXPECT_EQ(t.state(), State::Edit);
            EXPECT_EQ(t.fieldByName(c.campo).value(), c.valor);
            t.cancel();
            Query q;
            setUp(q);
            q.sql().setText(QString("SELECT %1 FROM CLI WHERE ID = 100").arg(c.campo));
            q.open();
            EXPECT_EQ(t.fieldByName(c.campo).asString(), q.field(0)->asString());
        } else {
            t.post();
            EXPECT_EQ(t.state(), State::Browse);
        }
        EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM CLI WHERE ID = 100 AND %1").arg(c.comprobar)), 1);
    }

    // An edit that changes nothing writes nothing: another user's change stays.
    t.close();
    if (tr_->isActive()) tr_->commitRetaining();
    t.open();
    t.locate("ID", 100);
    t.edit();
    otro->executeImmediate("UPDATE CLI SET NOMBRE = 'de otro' WHERE ID = 100");
    t.post();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLI WHERE ID = 100 AND NOMBRE = 'de otro'"), 1);

    // Stamps that every save writes are not checked.
    t.close();
    if (tr_->isActive()) tr_->commitRetaining();
    t.unverifiedFields() = {"alta"};
    t.open();
    t.locate("ID", 100);
    t.edit();
    t.fieldByName("ALTA").setValue(QDateTime(QDate(2026, 2, 2), QTime(0, 0)));
    t.fieldByName("NOMBRE").setValue("sellado");
    otro->executeImmediate("UPDATE CLI SET ALTA = '2001-01-01' WHERE ID = 100");
    t.post();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLI WHERE ID = 100 AND NOMBRE = 'sellado' AND ALTA = '2026-02-02'"), 1);
    otro->detach();
}

// After a conflict the edit follows the row as it is stored now: what was typed
// stays, the rest shows the other user's values, and a retry writes the change
// without undoing the other user's other columns.
TEST_F(DatosEditable, AConflictKeepsWhatWasTypedOverTheRowAsStoredNow) {
    std::unique_ptr<fb::Database> otro = fresh().attach();
    t.open();
    ASSERT_TRUE(t.locate("ID", 100));
    t.edit();
    t.fieldByName("NOMBRE").setValue(QString("nuestro"));
    otro->executeImmediate("UPDATE CLI SET NOMBRE = 'suyo', NOTAS = 'sus notas' WHERE ID = 100");
    EXPECT_THROW(t.post(), RecordChangedError);
    EXPECT_EQ(t.state(), State::Edit);
    EXPECT_EQ(t.fieldByName("NOMBRE").asString(), QString("nuestro"));
    EXPECT_EQ(t.fieldByName("NOTAS").asString(), QString("sus notas"));
    EXPECT_EQ(t.fieldByName("MAYUS").asString(), QString("SUYO"));
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLI WHERE NOMBRE = 'suyo'"), 1);
    t.post();
    EXPECT_EQ(t.state(), State::Browse);
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLI WHERE ID = 100 AND NOMBRE = 'nuestro' AND "
                     "CAST(NOTAS AS VARCHAR(20)) = 'sus notas'"),
              1);
    otro->detach();
}

// A compared column (a state that decides whether the row may be written at
// all) stops an edit of other columns, and a delete, when another user changed
// it since it was read: nothing is written, and the row shows what they stored.
TEST_F(DatosEditable, AComparedColumnThatAnotherUserChangedStopsAnEditOrADelete) {
    std::unique_ptr<fb::Database> otro = fresh().attach();
    db().executeImmediate("UPDATE CLI SET ALTA = '2024-01-01' WHERE ID = 100");
    t.comparedFields() = {"alta"};
    struct Caso {
        const char *nombre;
        bool borrar;
        const char *suyo;  // what the other user commits meanwhile
        bool conflicto;
        const char *comprobar;  // holds afterwards (one row)
    };
    const Caso casos[] = {
        {"edición, nadie cambia nada", false, nullptr, false, "NOMBRE = 'nuestro' AND ALTA = '2024-01-01'"},
        {"edición, otro cambia la comparada", false, "UPDATE CLI SET ALTA = '2030-05-06' WHERE ID = 100", true,
         "NOMBRE = 'nuestro' AND ALTA = '2030-05-06'"},
        {"borrado, otro cambia la comparada", true, "UPDATE CLI SET ALTA = '2031-01-01' WHERE ID = 100", true,
         "ALTA = '2031-01-01'"},
        {"borrado, otro cambia otra columna", true, "UPDATE CLI SET NOMBRE = 'suyo' WHERE ID = 100", false, nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        t.close();
        if (tr_->isActive()) tr_->commitRetaining();
        t.open();
        ASSERT_TRUE(t.locate("ID", 100));
        const QDateTime leida = t.fieldByName("ALTA").asDateTime();
        if (!c.borrar) {
            t.edit();
            t.fieldByName("NOMBRE").setValue(c.conflicto ? QString("otro nuestro") : QString("nuestro"));
        }
        if (c.suyo) otro->executeImmediate(c.suyo);
        if (!c.conflicto) {
            if (c.borrar)
                t.remove();
            else
                t.post();
        } else {
            EXPECT_THROW(c.borrar ? t.remove() : t.post(), RecordChangedError);
            // The row as the other user left it, whatever was typed.
            EXPECT_NE(t.fieldByName("ALTA").asDateTime(), leida);
            if (!c.borrar) {
                EXPECT_EQ(t.state(), State::Edit);
                EXPECT_EQ(t.fieldByName("NOMBRE").asString(), QString("otro nuestro"));
                t.cancel();
            }
            EXPECT_EQ(t.state(), State::Browse);
        }
        if (c.comprobar)
            EXPECT_EQ(scalar(QString("SELECT COUNT(*) FROM CLI WHERE ID = 100 AND %1").arg(c.comprobar)), 1);
        else
            EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLI WHERE ID = 100"), 0);
    }
    // A row another user deleted is told as gone.
    db().executeImmediate("INSERT INTO CLI (ID, NOMBRE) VALUES (101, 'borrable')");
    t.close();
    if (tr_->isActive()) tr_->commitRetaining();
    t.open();
    ASSERT_TRUE(t.locate("ID", 101));
    otro->executeImmediate("DELETE FROM CLI WHERE ID = 101");
    try {
        t.remove();
        ADD_FAILURE() << "the delete did not fail";
    } catch (const RecordChangedError &) {
        ADD_FAILURE() << "a row gone is no change";
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains("ya no existe")) << e.message().toStdString();
    }
    otro->detach();
}

TEST_F(DatosEditable, AModifyStatementOfAnotherShapeRunsAsWritten) {
    db().executeImmediate(
        "CREATE PROCEDURE PCLI (ID INTEGER, NOMBRE VARCHAR(30)) AS BEGIN "
        "UPDATE CLI SET NOMBRE = :NOMBRE || '!' WHERE ID = :ID; END");
    t.modifySQL().setText("EXECUTE PROCEDURE PCLI :OLD_ID, :NOMBRE");
    t.open();
    t.edit();
    t.fieldByName("NOMBRE").setValue("proc");
    t.post();
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLI WHERE ID = 100 AND NOMBRE = 'proc!'"), 1);
}

TEST_F(DatosEditable, GeneratorOnPostRefreshAndMissingStatements) {
    t.generatorField().applyEvent = GeneratorField::Apply::OnPost;
    t.open();
    t.append();
    EXPECT_TRUE(t.fieldByName("ID").isNull());
    t.fieldByName("NOMBRE").setValue("con clave al guardar");
    t.post();
    EXPECT_EQ(t.fieldByName("ID").asInteger(), 1);

    // Refresh re-reads the current row.
    Query upd;
    setUp(upd);
    upd.sql().setText("UPDATE CLI SET NOMBRE = 'desde fuera' WHERE ID = 1");
    upd.execSQL();
    t.refresh();
    EXPECT_EQ(t.fieldByName("NOMBRE").asString(), "desde fuera");
    EXPECT_EQ(t.fieldByName("MAYUS").asString(), "DESDE FUERA");

    t.close();
    t.deleteSQL().clear();
    t.open();
    EXPECT_THROW(t.remove(), Error);
    t.modifySQL().clear();
    EXPECT_THROW(t.edit(), Error);
    EXPECT_EQ(t.state(), State::Browse);
}

TEST_F(DatosEditable, DeclaredFieldsAndOldParameters) {
    Field *id = t.addField("ID", FieldType::Integer);
    Field *nombre = t.addField("NOMBRE", FieldType::String);
    nombre->setDisplayLabel("Nombre");
    nombre->setRequired(true);
    t.addField("MAYUS", FieldType::String);
    t.addField("NOTAS", FieldType::Memo);
    t.addField("ALTA", FieldType::DateTime);
    // The old value finds the row: a wrong one would update nothing and fail.
    t.modifySQL().setText("UPDATE CLI SET NOMBRE = :NOMBRE WHERE ID = :OLD_ID AND NOMBRE = :OLD_NOMBRE");
    t.open();
    EXPECT_EQ(nombre->size(), 30);
    EXPECT_EQ(id->origin(), "CLI.ID");
    t.edit();
    nombre->setValue("nuevo");
    t.post();
    EXPECT_EQ(nombre->asString(), "nuevo");
    EXPECT_EQ(t.fieldByName("MAYUS").asString(), "NUEVO");
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM CLI WHERE NOMBRE = 'nuevo'"), 1);
    t.append();
    EXPECT_THROW(t.post(), Error);  // required
    t.cancel();
}

// The engine's common refusals reach the user in Spanish, the field named by its
// caption; the engine's own text stays in the error's details and in the log.
TEST_F(DatosSql, TheEnginesRefusalsAreSaidInSpanishWithTheFieldsCaption) {
    db().executeImmediate(
        "CREATE TABLE PADRE (ID INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(10) NOT NULL, "
        "NOMBRE VARCHAR(20) NOT NULL, PEQUENO SMALLINT, CONSTRAINT UQ_PADRE UNIQUE (CODIGO))");
    db().executeImmediate(
        "CREATE TABLE HIJO (ID INTEGER NOT NULL PRIMARY KEY, IDPADRE INTEGER, "
        "CONSTRAINT FK_HIJO FOREIGN KEY (IDPADRE) REFERENCES PADRE (ID))");
    db().executeImmediate(
        "CREATE TRIGGER PADRE_BI FOR PADRE BEFORE INSERT AS BEGIN "
        "NEW.PEQUENO = NEW.PEQUENO * 1000; END");
    db().executeImmediate("INSERT INTO PADRE (ID, CODIGO, NOMBRE) VALUES (1, 'A1', 'uno')");
    db().executeImmediate("INSERT INTO PADRE (ID, CODIGO, NOMBRE) VALUES (2, 'B2', 'dos')");
    db().executeImmediate("INSERT INTO HIJO (ID, IDPADRE) VALUES (10, 1)");
    EditableDataSet padre, hijo;
    for (EditableDataSet *t : {&padre, &hijo}) setUp(*t);
    padre.selectSQL().setText("SELECT ID, CODIGO, NOMBRE, PEQUENO FROM PADRE ORDER BY ID");
    padre.insertSQL().setText(
        "INSERT INTO PADRE (ID, CODIGO, NOMBRE, PEQUENO) VALUES (:ID, :CODIGO, :NOMBRE, :PEQUENO)");
    padre.modifySQL().setText("UPDATE PADRE SET CODIGO = :CODIGO, NOMBRE = :NOMBRE WHERE ID = :OLD_ID");
    padre.deleteSQL().setText("DELETE FROM PADRE WHERE ID = :OLD_ID");
    hijo.selectSQL().setText("SELECT ID, IDPADRE FROM HIJO ORDER BY ID");
    hijo.insertSQL().setText("INSERT INTO HIJO (ID, IDPADRE) VALUES (:ID, :IDPADRE)");
    padre.open();
    hijo.open();
    padre.fieldByName("CODIGO").setDisplayLabel("Código de cliente");
    padre.fieldByName("NOMBRE").setDisplayLabel("Nombre del cliente");
    padre.fieldByName("PEQUENO").setDisplayLabel("Cantidad");
    // The engine must see the missing value: the dataset's own check is not the one tried.
    padre.fieldByName("NOMBRE").setRequired(false);
    hijo.fieldByName("IDPADRE").setDisplayLabel("Cliente");
    std::vector<fb::Error> logged;
    fb::setErrorLog([&](const fb::Error &e) { logged.push_back(e); });
    struct Caso {
        const char *nombre;
        std::function<void()> accion;
        QString texto;      // what the user reads
        const char *motor;  // in the engine's text, which the log keeps
    };
    auto alta = [&](int id, const QVariant &codigo, const QVariant &nombre, const QVariant &pequeno = QVariant()) {
        return [&, id, codigo, nombre, pequeno] {
            padre.append();
            padre.fieldByName("ID").setValue(id);
            padre.fieldByName("CODIGO").setValue(codigo);
            padre.fieldByName("NOMBRE").setValue(nombre);
            padre.fieldByName("PEQUENO").setValue(pequeno);
            padre.post();
        };
    };
    const Caso casos[] = {
        {"falta un valor", alta(3, QString("C3"), QVariant()),
         "Falta el valor de «Nombre del cliente»: es obligatorio.", "validation error"},
        {"el código ya existe", alta(3, QString("A1"), QString("otro")),
         "Ya existe un registro con el mismo valor de «Código de cliente» (A1).", "UNIQUE"},
        {"otros lo usan",
         [&] {
             ASSERT_TRUE(padre.locate("ID", 1));
             padre.remove();
         },
         "El registro no se puede borrar ni cambiar: otros registros hacen referencia a él (HIJO).", "FOREIGN KEY"},
        {"referencia a nada",
         [&] {
             hijo.append();
             hijo.fieldByName("ID").setValue(11);
             hijo.fieldByName("IDPADRE").setValue(99);
             hijo.post();
         },
         "El valor de «Cliente» (99) no corresponde a ningún registro existente.", "FOREIGN KEY"},
        {"fuera del rango de su columna", alta(4, QString("D4"), QString("cuatro"), 100),
         "Un valor está fuera del rango que admite su columna.", "numeric"},
        {"no cabe en su parámetro", alta(5, QString("E5"), QString("cinco"), 40000),
         "Valor no admitido en el parámetro PEQUENO (Cantidad): 40000 está fuera del rango de -32768 a 32767.",
         nullptr},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        logged.clear();
        try {
            c.accion();
            ADD_FAILURE() << "not refused";
        } catch (const fb::Error &e) {
            EXPECT_EQ(e.message(), c.texto);
            ASSERT_EQ(logged.size(), 1u);
            if (c.motor) {
                EXPECT_TRUE(e.details().contains(QLatin1String(c.motor))) << e.details().toStdString();
                EXPECT_TRUE(logged[0].details().contains(QLatin1String(c.motor))) << logged[0].details().toStdString();
                EXPECT_FALSE(logged[0].sql().isEmpty());
            }
        }
        for (EditableDataSet *t : {&padre, &hijo})
            if (t->isEditing()) t->cancel();
    }
    fb::setErrorLog(nullptr);
}

// The engine's other errors a user may meet are said in Spanish too, one
// translation for every message: a record another user holds or changed, a
// table or column the database lacks, and a trigger's own exception (its text
// alone, with its letters).
TEST_F(DatosSql, TheEnginesOtherErrorsAreSaidInSpanishToo) {
    db().executeImmediate("CREATE TABLE PADRE (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(20))");
    db().executeImmediate("INSERT INTO PADRE (ID, NOMBRE) VALUES (1, 'uno')");
    db().executeImmediate("CREATE EXCEPTION E_CERRADO 'El año está cerrado para la peña'");
    db().executeImmediate(
        "CREATE TRIGGER PADRE_BU FOR PADRE BEFORE UPDATE AS BEGIN "
        "IF (NEW.ID = 2) THEN EXCEPTION E_CERRADO; END");
    auto otra = fresh().attach();
    const auto ejecutar = [](fb::Database &base, fb::Transaction &tr, const QString &sql) {
        fb::Statement s(&base, &tr);
        s.prepare(sql);
        s.execute();
    };
    const auto textoDe = [](const std::function<void()> &accion) {
        try {
            accion();
        } catch (const fb::Error &e) {
            return db::refusalText(e).toStdString();
        }
        return std::string("aceptado");
    };
    // Held or changed since the snapshot, the engine says both alike: one text.
    const std::string enUso =
        "Otro usuario está cambiando o ha cambiado el mismo registro: no se ha guardado. "
        "Espere a que termine e inténtelo de nuevo.";
    {
        fb::Transaction suya(otra.get());
        ejecutar(*otra, suya, "UPDATE PADRE SET NOMBRE = 'suyo' WHERE ID = 1");
        fb::Transaction sinEspera(&db());
        EXPECT_EQ(textoDe([&] { ejecutar(db(), sinEspera, "UPDATE PADRE SET NOMBRE = 'mio' WHERE ID = 1"); }), enUso);
        fb::TransactionParams espera;
        espera.wait = true;
        espera.lockTimeout = 1;
        fb::Transaction conEspera(&db(), espera);
        EXPECT_EQ(textoDe([&] { ejecutar(db(), conEspera, "UPDATE PADRE SET NOMBRE = 'mio' WHERE ID = 1"); }), enUso);
        sinEspera.rollback();
        conEspera.rollback();
        // A snapshot older than the other's change cannot change the record after it.
        fb::TransactionParams foto;
        foto.isolation = fb::Isolation::Concurrency;
        foto.wait = true;
        fb::Transaction antigua(&db(), foto);
        ejecutar(db(), antigua, "SELECT 1 FROM RDB$DATABASE");
        suya.commit();
        EXPECT_EQ(textoDe([&] { ejecutar(db(), antigua, "UPDATE PADRE SET NOMBRE = 'mio' WHERE ID = 1"); }), enUso);
        antigua.rollback();
    }
    fb::Transaction tr(&db());
    EXPECT_EQ(textoDe([&] { ejecutar(db(), tr, "SELECT ID FROM KLBD"); }),
              "La base de datos no tiene la tabla KLBD que el programa necesita: no es una base de datos de Kelvo o "
              "le falta la actualización de esta versión.");
    EXPECT_EQ(textoDe([&] { ejecutar(db(), tr, "SELECT IDBDKL FROM PADRE"); }),
              "La base de datos no tiene la columna IDBDKL que el programa necesita: no es una base de datos de Kelvo "
              "o le falta la actualización de esta versión.");
    EXPECT_EQ(textoDe([&] { ejecutar(db(), tr, "UPDATE PADRE SET ID = 2 WHERE ID = 1"); }),
              "El año está cerrado para la peña");
    tr.rollback();
}

// A key that exists names its values as the record shows them: an id by the code
// shown for it, and the id itself where nothing shows it or the code is not its own.
TEST_F(DatosSql, AKeyThatExistsIsNamedByTheCodeShownForItsId) {
    db().executeImmediate("CREATE TABLE TIPO (ID INTEGER NOT NULL PRIMARY KEY, CODIGO VARCHAR(10) NOT NULL)");
    db().executeImmediate(
        "CREATE TABLE CONTRATO (ID INTEGER NOT NULL PRIMARY KEY, IDTIPO INTEGER NOT NULL, "
        "CODIGO VARCHAR(10) NOT NULL)");
    db().executeImmediate("CREATE UNIQUE INDEX IDXCONTRATO ON CONTRATO (IDTIPO, CODIGO)");
    db().executeImmediate("INSERT INTO TIPO (ID, CODIGO) VALUES (1, 'AUD')");
    db().executeImmediate("INSERT INTO TIPO (ID, CODIGO) VALUES (2, 'MNT')");
    db().executeImmediate("INSERT INTO CONTRATO (ID, IDTIPO, CODIGO) VALUES (1, 1, 'AUD-001')");
    EditableDataSet c;
    setUp(c);
    c.selectSQL().setText(
        "SELECT C.ID, C.IDTIPO, C.CODIGO, T.CODIGO AS CODIGOTIPO FROM CONTRATO C "
        "JOIN TIPO T ON T.ID = C.IDTIPO ORDER BY C.ID");
    c.insertSQL().setText("INSERT INTO CONTRATO (ID, IDTIPO, CODIGO) VALUES (:ID, :IDTIPO, :CODIGO)");
    c.open();
    c.fieldByName("IDTIPO").setDisplayLabel("Tipo");
    c.fieldByName("CODIGO").setDisplayLabel("Código");
    struct Caso {
        const char *nombre;
        const char *mostradoPor;  // the field that shows the type
        QVariant codigoTipo;      // what the record shows for it
        QString texto;
    } casos[] = {
        {"por el código del tipo", "CODIGOTIPO", QString("AUD"),
         "Ya existe un registro con el mismo valor de «Tipo» y «Código» (AUD, AUD-001)."},
        {"sin campo que lo muestre", "", QString("AUD"),
         "Ya existe un registro con el mismo valor de «Tipo» y «Código» (1, AUD-001)."},
        {"sin código a la vista", "CODIGOTIPO", QVariant(),
         "Ya existe un registro con el mismo valor de «Tipo» y «Código» (1, AUD-001)."},
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nombre);
        c.fieldByName("IDTIPO").setShownBy(k.mostradoPor);
        c.append();
        c.fieldByName("ID").setValue(2);
        c.fieldByName("IDTIPO").setValue(1);
        c.fieldByName("CODIGO").setValue(QString("AUD-001"));
        c.fieldByName("CODIGOTIPO").setValue(k.codigoTipo);
        try {
            c.post();
            ADD_FAILURE() << "not refused";
        } catch (const fb::Error &e) {
            EXPECT_EQ(e.message(), k.texto);
            EXPECT_TRUE(e.details().contains("IDXCONTRATO")) << e.details().toStdString();
        }
        c.cancel();
    }
}
