// Shared set-up of the qv dataset tests: a fresh host database, a table of
// articles with audit columns, the default transaction that the datasets
// share (read committed, no wait) and readers on a second attachment.
#pragma once

#include "plataforma/datos/query.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvIBDataSet.h"
#include "qvlib/qvPerfil.h"
#include "qvlib/qvServicios.h"
#include "tests/fixture/fixture.h"

#include <QGuiApplication>

#include <memory>

namespace qvtest {

// Gives a dataset test three known articles and a started transaction that acts as the default for
// db(). A dataset set up by prepararArticulos works on that database, while confirmado looks from
// a separate attachment, so a test can tell a posted change from a committed one. Services,
// program profile and dialog script outlive a single test, so they are reset both before and after
// it.
class QvTest : public tarvo::test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        qv::RestablecerServicios();
        qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
        ui::DialogService::instance().setScript({});
        ui::DialogService::instance().clearRecord();
        db().executeImmediate(
            "CREATE TABLE QV_ARTICULOS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40), PRECIO DOUBLE PRECISION, "
            "CANTIDAD INTEGER, USUARIOALTA INTEGER, FECHAALTA TIMESTAMP, USUARIOMODIFICACION INTEGER, "
            "FECHAMODIFICACION TIMESTAMP)");
        db().executeImmediate("CREATE GENERATOR GEN_QV_ARTICULOS");
        // Firebird adds the step before returning the value, so a step of 1 yields 101 first,
        // clear of the fixed ids 1 to 3.
        db().executeImmediate("SET GENERATOR GEN_QV_ARTICULOS TO 100");
        db().executeImmediate("INSERT INTO QV_ARTICULOS (ID, NOMBRE, PRECIO) VALUES (1, 'Uno', 1.5)");
        db().executeImmediate("INSERT INTO QV_ARTICULOS (ID, NOMBRE, PRECIO) VALUES (2, 'Dos', 2.5)");
        db().executeImmediate("INSERT INTO QV_ARTICULOS (ID, NOMBRE, PRECIO) VALUES (3, 'Tres', 3.5)");
        // Created only after the table and its rows, so rolling it back leaves them in place.
        tr_ = std::make_unique<fb::Transaction>(&db());
        tr_->start();
        db::setDefaultTransaction(&db(), tr_.get());
    }
    void TearDown() override {
        // The default is a plain pointer to what tr_ owns, so it is cleared before tr_ is
        // destroyed.
        db::setDefaultTransaction(&db(), nullptr);
        // A test may already have ended the transaction; a rollback that throws is swallowed so
        // the remaining clean-up still runs.
        try {
            if (tr_ && tr_->isActive()) tr_->rollback();
        } catch (...) {
        }
        tr_.reset();
        ui::DialogService::instance().setScript({});
        qv::RestablecerServicios();
        qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
        DatabaseTest::TearDown();
    }

    fb::Transaction &tr() { return *tr_; }

    // Leaves the dataset closed; the test opens it.
    void prepararArticulos(TqvIBDataSet &ds) {
        ds.setName("Articulos");
        ds.setDatabase(&db());
        ds.selectSQL() = QStringList{
            "SELECT ID, NOMBRE, PRECIO, CANTIDAD, USUARIOALTA, FECHAALTA, USUARIOMODIFICACION, FECHAMODIFICACION",
            "FROM QV_ARTICULOS ORDER BY ID"};
        ds.insertSQL() = QStringList{
            "INSERT INTO QV_ARTICULOS (ID, NOMBRE, PRECIO, CANTIDAD, USUARIOALTA, FECHAALTA, USUARIOMODIFICACION,",
            "FECHAMODIFICACION) VALUES (:ID, :NOMBRE, :PRECIO, :CANTIDAD, :USUARIOALTA, :FECHAALTA,",
            ":USUARIOMODIFICACION, :FECHAMODIFICACION)"};
        // ID is missing from the SET list, so an edited key is not written; :OLD_ID finds the row
        // by its earlier key.
        ds.modifySQL() = QStringList{
            "UPDATE QV_ARTICULOS SET NOMBRE = :NOMBRE, PRECIO = :PRECIO, CANTIDAD = :CANTIDAD,",
            "USUARIOALTA = :USUARIOALTA, FECHAALTA = :FECHAALTA, USUARIOMODIFICACION = :USUARIOMODIFICACION,",
            "FECHAMODIFICACION = :FECHAMODIFICACION WHERE ID = :OLD_ID"};
        ds.deleteSQL() = QStringList{"DELETE FROM QV_ARTICULOS WHERE ID = :OLD_ID"};
        // Same columns as the select, narrowed to one row; keep both lists in step.
        ds.refreshSQL() = QStringList{
            "SELECT ID, NOMBRE, PRECIO, CANTIDAD, USUARIOALTA, FECHAALTA, USUARIOMODIFICACION, FECHAMODIFICACION",
            "FROM QV_ARTICULOS WHERE ID = :ID"};
        ds.generatorField().field = "ID";
        ds.generatorField().generator = "GEN_QV_ARTICULOS";
    }

    // What another attachment sees committed: the first column of the first
    // row, null when there is none. The reader rolls back (a commit trigger of
    // a test must not refuse it).
    QVariant confirmado(const QString &sql) {
        auto otra = fresh().attach();
        QVariant v;
        {
            // The inner block destroys the statement and then its transaction before the
            // attachment is detached.
            fb::Transaction t(otra.get());
            t.start();
            fb::Statement st(otra.get(), &t);
            st.prepare(sql);
            st.open();
            if (st.fetch()) v = st.value(0);
            st.close();
            t.rollback();
        }
        otra->detach();
        return v;
    }
    // An id with no committed row gives an empty string, not an error.
    QString nombreConfirmado(int id) {
        return confirmado(QString("SELECT NOMBRE FROM QV_ARTICULOS WHERE ID = %1").arg(id)).toString();
    }
    // Rows inserted through tr_ do not count until it commits.
    int filasConfirmadas() { return confirmado("SELECT COUNT(*) FROM QV_ARTICULOS").toInt(); }

    // True for any override cursor, whatever its shape.
    static bool cursorDeEspera() { return QGuiApplication::overrideCursor() != nullptr; }

private:
    std::unique_ptr<fb::Transaction> tr_;
};

}  // namespace qvtest
