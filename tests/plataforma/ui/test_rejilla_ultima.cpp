// Ctrl+End and the navigator's "last" on a grid over a long query: the rows are
// read between the window's events and the grid ends on the last row; another
// key, a click or the window's close meanwhile leave everything sound.
#include "plataforma/datos/query.h"
#include "plataforma/ui/dbgrid.h"
#include "plataforma/ui/navigator.h"
#include "tests/fixture/fixture.h"

#include <QPointer>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

constexpr int kFilas = 6000;

class RejillaUltima : public tarvo::test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        tr_ = std::make_unique<fb::Transaction>(&db());
        db().executeImmediate("CREATE TABLE FILAS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40))");
        db().executeImmediate(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                                      "INSERT INTO FILAS VALUES (:I, 'Fila ' || :I); I = I + 1; END END")
                                  .arg(kFilas));
        q_ = std::make_unique<db::Query>();
        q_->setDatabase(&db());
        q_->setTransaction(tr_.get());
        q_->sql().setText(QStringLiteral("SELECT ID, NOMBRE FROM FILAS ORDER BY ID"));
        src_ = std::make_unique<db::DataSource>();
        src_->setDataSet(q_.get());
        ventana_ = new QWidget;
        ventana_->setAttribute(Qt::WA_DeleteOnClose);
        auto *capa = new QVBoxLayout(ventana_);
        nav_ = new ui::DBNavigator(ventana_);
        grid_ = new ui::DBGrid(ventana_);
        capa->addWidget(nav_);
        capa->addWidget(grid_);
        grid_->setDataSource(src_.get());
        nav_->setDataSource(src_.get());
        ventana_->resize(500, 300);
        ventana_->show();
        q_->open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(ventana_));
        grid_->setFocus();
        // The long result is far from read: the reading has work to do.
        ASSERT_LT(q_->cachedCount(), kFilas / 2);
    }
    void TearDown() override {
        delete ventana_.data();
        src_.reset();
        q_.reset();
        if (tr_ && tr_->isActive()) tr_->rollback();
        tr_.reset();
        DatabaseTest::TearDown();
    }
    void ctrlFin() { QTest::keyClick(grid_, Qt::Key_End, Qt::ControlModifier); }
    int idActual() const { return q_->fieldByName(QStringLiteral("ID")).asInteger(); }

    std::unique_ptr<fb::Transaction> tr_;
    std::unique_ptr<db::Query> q_;
    std::unique_ptr<db::DataSource> src_;
    QPointer<QWidget> ventana_;
    QPointer<ui::DBGrid> grid_;
    QPointer<ui::DBNavigator> nav_;
};

}  // namespace

TEST_F(RejillaUltima, CtrlFinTerminaEnLaUltimaFilaYLaRejillaLaMuestra) {
    ctrlFin();
    // A second Ctrl+End while the rows are read goes on with the same reading.
    ctrlFin();
    QTRY_VERIFY_WITH_TIMEOUT(!grid_->readingToEnd(), 120000);
    EXPECT_EQ(idActual(), kFilas);
    EXPECT_TRUE(q_->eof());
    EXPECT_EQ(q_->cachedCount(), kFilas);
    EXPECT_EQ(grid_->dataModel()->rowCount(), kFilas);
    EXPECT_EQ(grid_->currentRow(), kFilas - 1);
    EXPECT_EQ(grid_->currentIndex().row(), kFilas - 1);
    EXPECT_FALSE(grid_->viewport()->testAttribute(Qt::WA_SetCursor));
    // And back: Ctrl+Home goes to the first row.
    QTest::keyClick(grid_, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(idActual(), 1);
    EXPECT_EQ(grid_->currentIndex().row(), 0);
}

TEST_F(RejillaUltima, MientrasLeeLaRejillaSigueRespondiendoYLoMuestra) {
    ctrlFin();
    // On return from the key the window is free again, the grid showing it is reading.
    ASSERT_TRUE(grid_->readingToEnd());
    EXPECT_LT(q_->cachedCount(), kFilas);
    EXPECT_TRUE(grid_->viewport()->testAttribute(Qt::WA_SetCursor));
    EXPECT_EQ(grid_->viewport()->cursor().shape(), Qt::WaitCursor);
    QTRY_VERIFY_WITH_TIMEOUT(!grid_->readingToEnd(), 120000);
    EXPECT_EQ(idActual(), kFilas);
}

TEST_F(RejillaUltima, CtrlInicioDetieneLaLecturaEnLaPrimeraFila) {
    ctrlFin();
    ASSERT_TRUE(grid_->readingToEnd());
    QTest::keyClick(grid_, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_FALSE(grid_->readingToEnd());
    EXPECT_FALSE(grid_->viewport()->testAttribute(Qt::WA_SetCursor));
    // Whatever the event loop does now, the grid stays on the first row.
    QTest::qWait(200);
    EXPECT_EQ(idActual(), 1);
    EXPECT_EQ(grid_->currentIndex().row(), 0);
    EXPECT_LT(q_->cachedCount(), kFilas);
}

TEST_F(RejillaUltima, UnaFlechaMientrasLeeDejaLaFilaDondeElUsuarioVa) {
    ctrlFin();
    ASSERT_TRUE(grid_->readingToEnd());
    QTest::keyClick(grid_, Qt::Key_Down);
    EXPECT_FALSE(grid_->readingToEnd());
    QTest::qWait(200);
    EXPECT_EQ(idActual(), 2);
    EXPECT_EQ(grid_->currentIndex().row(), 1);
}

TEST_F(RejillaUltima, CerrarLaVentanaMientrasLeeNoRompeNada) {
    ctrlFin();
    ASSERT_TRUE(grid_->readingToEnd());
    ventana_->close();
    QTRY_VERIFY_WITH_TIMEOUT(ventana_.isNull(), 30000);
    // Slices that were due find no grid; the query stays sound and usable.
    QTest::qWait(200);
    EXPECT_TRUE(q_->active());
    EXPECT_LT(q_->cachedCount(), kFilas);
    q_->last();
    EXPECT_EQ(idActual(), kFilas);
}

TEST_F(RejillaUltima, CerrarLaConsultaMientrasLeeDetieneLaLectura) {
    ctrlFin();
    ASSERT_TRUE(grid_->readingToEnd());
    q_->close();
    EXPECT_FALSE(grid_->readingToEnd());
    QTest::qWait(200);
    EXPECT_FALSE(q_->active());
    EXPECT_EQ(grid_->dataModel()->rowCount(), 0);
}

TEST_F(RejillaUltima, ElUltimoDelNavegadorLeeEnPorcionesYAvisaAlLlegar) {
    int despues = 0;
    nav_->afterAction = [&](ui::DBNavigator::Button b) {
        if (b == ui::DBNavigator::Last) {
            ++despues;
            EXPECT_EQ(idActual(), kFilas);
        }
    };
    QToolButton *ultimo = nav_->button(ui::DBNavigator::Last);
    QTest::mouseClick(ultimo, Qt::LeftButton);
    ASSERT_TRUE(nav_->readingToEnd());
    EXPECT_LT(q_->cachedCount(), kFilas);
    QTest::mouseClick(ultimo, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!nav_->readingToEnd(), 120000);
    EXPECT_EQ(idActual(), kFilas);
    EXPECT_EQ(despues, 1);
    EXPECT_EQ(grid_->currentIndex().row(), kFilas - 1);
    EXPECT_FALSE(ultimo->isEnabled());
}

TEST_F(RejillaUltima, ElPrimeroDelNavegadorDetieneLaLectura) {
    // Moved on a row first, so that "first" has somewhere to go.
    QTest::keyClick(grid_, Qt::Key_Down);
    QTest::mouseClick(nav_->button(ui::DBNavigator::Last), Qt::LeftButton);
    ASSERT_TRUE(nav_->readingToEnd());
    QTest::mouseClick(nav_->button(ui::DBNavigator::First), Qt::LeftButton);
    EXPECT_FALSE(nav_->readingToEnd());
    QTest::qWait(200);
    EXPECT_EQ(idActual(), 1);
}

TEST_F(RejillaUltima, ConSeleccionDeFilasFinVaALaUltimaFila) {
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    QTest::keyClick(grid_, Qt::Key_End);
    QTRY_VERIFY_WITH_TIMEOUT(!grid_->readingToEnd(), 120000);
    EXPECT_EQ(idActual(), kFilas);
    QTest::keyClick(grid_, Qt::Key_Home);
    EXPECT_EQ(idActual(), 1);
}
