// Every way a clerk moves about an editable grid keeps its current row and the
// dataset's current record the same: a click on a cell of another row (with an
// editor open or not), F2, Enter and Tab across rows, the arrows with an open
// editor, a row inserted and cancelled, a row deleted, a scroll, a requery, a
// sort, and a post or cancel made by the program with an editor open. After
// each step the check of tests/fixture/rejilla.h finds nothing, and an edit
// lands on the row it was made on.
#include "entorno.h"

#include "qvlib/qvDBGrid.h"
#include "tests/fixture/rejilla.h"

#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

using qvtest::QvTest;
using tarvo::test::DesacuerdoRejilla;

namespace {

constexpr int kFilas = 40;

class RejillaRegistro : public QvTest {
protected:
    void SetUp() override {
        QvTest::SetUp();
        // Enough rows that the grid scrolls.
        db().executeImmediate(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 4; BEGIN WHILE (I <= %1) DO BEGIN "
                                      "INSERT INTO QV_ARTICULOS (ID, NOMBRE, PRECIO) VALUES (:I, 'Fila ' || :I, 1); "
                                      "I = I + 1; END END")
                                  .arg(kFilas));
        prepararArticulos(ds_);
        ds_.open();
        src_.setDataSet(&ds_);
        auto *capa = new QVBoxLayout(&ventana_);
        g_ = new TqvDBGrid;
        g_->setObjectName(QStringLiteral("qvDBGridPrueba"));
        g_->GuardarColumnas = false;
        g_->allowDelete = true;
        g_->confirmDelete = true;
        capa->addWidget(g_);
        g_->setDataSource(&src_);
        g_->setSelected({"ID\t4\tId\tT", "NOMBRE\t20\tNombre\tF", "PRECIO\t8\tPrecio\tF", "CANTIDAD\t8\tCant\tF"});
        ventana_.resize(640, 360);
        ventana_.show();
        QApplication::setActiveWindow(&ventana_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana_));
        g_->setFocus();
    }
    void TearDown() override {
        if (ds_.isEditing()) ds_.cancel();
        QvTest::TearDown();
    }

    QPoint centro(int fila, int columna) const { return g_->visualRect(g_->model()->index(fila, columna)).center(); }
    void clic(int fila, int columna) {
        g_->scrollTo(g_->model()->index(fila, columna));
        QTest::mouseClick(g_->viewport(), Qt::LeftButton, {}, centro(fila, columna));
        QApplication::processEvents();
    }
    // Keys go where the clerk's focus is: the open editor or the grid.
    static QWidget *foco() { return QApplication::focusWidget(); }
    void tecla(Qt::Key k, Qt::KeyboardModifiers m = {}) {
        QTest::keyClick(foco() ? foco() : g_, k, m);
        QApplication::processEvents();
    }
    // One key at a time: the first opens the cell's editor, the rest go to it.
    void escribir(const QString &texto) {
        for (const QChar c : texto) {
            QTest::keyClick(foco() ? foco() : g_, c.toLatin1());
            QApplication::processEvents();
        }
    }
    int id() const { return ds_.fieldByName("ID").asInteger(); }
    // A row's value: the record being edited holds it in its fields.
    QVariant dato(int idFila, const char *campo) {
        return id() == idFila ? ds_.fieldByName(campo).value() : ds_.lookup("ID", idFila, campo);
    }
    QString nombre(int idFila) { return dato(idFila, "NOMBRE").toString(); }
    QString editor() const {
        auto *e = qobject_cast<QLineEdit *>(g_->currentEditor());
        return e ? e->text() : QString();
    }

    TqvIBDataSet ds_;
    db::DataSource src_;
    QWidget ventana_;
    TqvDBGrid *g_ = nullptr;
};

#define DE_ACUERDO(paso) ASSERT_EQ(DesacuerdoRejilla(*g_).toStdString(), "") << paso

TEST_F(RejillaRegistro, CadaCaminoDejaLaFilaEnElRegistroActual) {
    DE_ACUERDO("al abrir");
    // A click on a cell of another row, then F2: the editor opens there, on that record.
    clic(1, 1);
    EXPECT_EQ(id(), 2);
    DE_ACUERDO("clic en la fila 2");
    tecla(Qt::Key_F2);
    ASSERT_TRUE(g_->editorOpen());
    EXPECT_EQ(editor().toStdString(), "Dos");
    DE_ACUERDO("F2 en la fila 2");
    tecla(Qt::Key_End);
    escribir(" bis");
    // With the editor open, a click on another row's cell: the edit stays with its row.
    clic(3, 3);
    EXPECT_EQ(id(), 4);
    EXPECT_EQ(nombre(2).toStdString(), "Dos bis");
    EXPECT_EQ(nombre(4).toStdString(), "Fila 4");
    DE_ACUERDO("clic en la fila 4 con el editor abierto");
    // Typing opens the editor on the clicked cell; Enter past the last column goes to the next row.
    escribir("7");
    ASSERT_TRUE(g_->editorOpen());
    DE_ACUERDO("escribiendo en la fila 4");
    tecla(Qt::Key_Return);
    EXPECT_EQ(id(), 5);
    EXPECT_EQ(dato(4, "CANTIDAD").toInt(), 7);
    EXPECT_TRUE(dato(5, "CANTIDAD").isNull());
    DE_ACUERDO("Intro tras la última columna");
    // Tab across the row and on to the next, with an edit on the way.
    tecla(Qt::Key_Tab);
    escribir("Cinco");
    for (int i = 0; i < 3; ++i) {
        tecla(Qt::Key_Tab);
        DE_ACUERDO("Tabulador " << i + 1);
    }
    EXPECT_EQ(id(), 6);
    EXPECT_EQ(nombre(5).toStdString(), "Cinco");
    EXPECT_EQ(nombre(6).toStdString(), "Fila 6");
    // An arrow with an editor open: the edit is kept on its row, the grid moves with the record.
    tecla(Qt::Key_Right);
    escribir("Seis");
    ASSERT_TRUE(g_->editorOpen());
    tecla(Qt::Key_Down);
    EXPECT_EQ(id(), 7);
    EXPECT_EQ(nombre(6).toStdString(), "Seis");
    DE_ACUERDO("flecha abajo con el editor abierto");
    escribir("Siete");
    tecla(Qt::Key_Up);
    EXPECT_EQ(id(), 6);
    EXPECT_EQ(nombre(7).toStdString(), "Siete");
    DE_ACUERDO("flecha arriba con el editor abierto");
    // A row inserted, an edit begun on it, the whole cancelled with Escape.
    tecla(Qt::Key_Insert);
    ASSERT_EQ(ds_.state(), db::State::Insert);
    DE_ACUERDO("Insert");
    escribir("Nueva");
    DE_ACUERDO("escribiendo en la fila nueva");
    tecla(Qt::Key_Escape);
    if (ds_.state() == db::State::Insert) tecla(Qt::Key_Escape);
    EXPECT_EQ(ds_.state(), db::State::Browse);
    EXPECT_EQ(ds_.cachedCount(), kFilas);
    DE_ACUERDO("fila nueva cancelada");
    // A row deleted.
    ui::DialogService::instance().setScript({ui::Answer::Yes});
    const int borrada = id();
    tecla(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_TRUE(dato(borrada, "ID").isNull());
    DE_ACUERDO("Ctrl+Supr");
    // Scrolls: a page, the wheel, the end.
    tecla(Qt::Key_PageDown);
    DE_ACUERDO("Av Pág");
    {
        const QPoint p = g_->viewport()->rect().center();
        QWheelEvent rueda(p, g_->viewport()->mapToGlobal(p), {}, {0, -360}, Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(g_->viewport(), &rueda);
        QApplication::processEvents();
    }
    DE_ACUERDO("rueda");
    tecla(Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(id(), kFilas);
    DE_ACUERDO("Ctrl+Fin");
    // A click on a visible row after the scroll, then an edit there.
    const int fila = g_->rowAt(g_->viewport()->height() / 2);
    ASSERT_GE(fila, 0);
    clic(fila, 1);
    const int elegida = id();
    DE_ACUERDO("clic tras desplazar");
    escribir("Tras desplazar");
    tecla(Qt::Key_Return);
    EXPECT_EQ(nombre(elegida).toStdString(), "Tras desplazar");
    DE_ACUERDO("Intro tras desplazar");
}

TEST_F(RejillaRegistro, LoQueHaceElProgramaConElEditorAbierto) {
    clic(2, 1);
    escribir("Tres y medio");
    ASSERT_TRUE(g_->editorOpen());
    // The program posts: what the editor holds is stored on its row.
    ds_.post();
    QApplication::processEvents();
    EXPECT_EQ(nombre(3).toStdString(), "Tres y medio");
    DE_ACUERDO("grabar con el editor abierto");
    // The program cancels: the editor shows the record again.
    clic(1, 1);
    escribir("Se descarta");
    ASSERT_TRUE(g_->editorOpen());
    ds_.cancel();
    QApplication::processEvents();
    EXPECT_EQ(nombre(2).toStdString(), "Dos");
    DE_ACUERDO("cancelar con el editor abierto");
    // A requery with an editor open on another row than the one the dataset ends on.
    clic(4, 1);
    tecla(Qt::Key_F2);
    ASSERT_TRUE(g_->editorOpen());
    ds_.close();
    ds_.open();
    QApplication::processEvents();
    EXPECT_EQ(id(), 1);
    DE_ACUERDO("reabrir con el editor abierto");
    // The program moves the record under an open editor.
    clic(3, 1);
    tecla(Qt::Key_F2);
    ASSERT_TRUE(g_->editorOpen());
    ds_.locate("ID", 10);
    QApplication::processEvents();
    DE_ACUERDO("el programa mueve el registro");
    escribir("Diez");
    tecla(Qt::Key_Return);
    EXPECT_EQ(nombre(10).toStdString(), "Diez");
    EXPECT_EQ(nombre(4).toStdString(), "Fila 4");
    DE_ACUERDO("tras escribir en la fila movida");
}

TEST_F(RejillaRegistro, OrdenarPorUnTituloDejaLaFilaEnElMismoRegistro) {
    g_->titleButtons = true;
    // Sorting as the windows do: the query reopens in the title's order and goes back to the record.
    QObject::connect(g_, &ui::DBGrid::titleButtonClick, g_, [this](const QString &campo) {
        const QVariant actual = ds_.fieldByName("ID").value();
        ds_.close();
        ds_.selectSQL() = QStringList{
            "SELECT ID, NOMBRE, PRECIO, CANTIDAD, USUARIOALTA, FECHAALTA, USUARIOMODIFICACION, FECHAMODIFICACION",
            QString("FROM QV_ARTICULOS ORDER BY %1 DESC, ID").arg(campo)};
        ds_.open();
        ds_.locate("ID", actual);
    });
    clic(2, 1);
    tecla(Qt::Key_F2);
    ASSERT_TRUE(g_->editorOpen());
    const QPoint titulo(g_->horizontalHeader()->sectionViewportPosition(1) + 5, g_->horizontalHeader()->height() / 2);
    QTest::mouseClick(g_->horizontalHeader()->viewport(), Qt::LeftButton, {}, titulo);
    QApplication::processEvents();
    EXPECT_EQ(id(), 3);
    DE_ACUERDO("ordenar por Nombre");
    escribir("Tres ordenado");
    tecla(Qt::Key_Return);
    EXPECT_EQ(nombre(3).toStdString(), "Tres ordenado");
    DE_ACUERDO("escribir tras ordenar");
}

// A column that opens its editor when the clerk enters it (as a contract's
// concept lines do with the article and the quantity): the editor opens on the
// record of the row reached, however the clerk got there.
TEST_F(RejillaRegistro, LaColumnaQueAbreSuEditorLoAbreEnElRegistroDeSuFila) {
    g_->onColEnter = [](ui::DBGrid &g, int columna) {
        if (columna == 1 || columna == 3) g.showEditor();
    };
    auto reescribir = [&](const char *texto) {
        ASSERT_TRUE(g_->editorOpen());
        tecla(Qt::Key_A, Qt::ControlModifier);
        escribir(texto);
    };
    clic(0, 2);
    escribir("9");
    DE_ACUERDO("escribiendo en la fila 1");
    // From an edited row, a click on a cell of another row that opens its editor.
    clic(2, 1);
    EXPECT_EQ(id(), 3);
    ASSERT_TRUE(g_->editorOpen());
    EXPECT_EQ(editor().toStdString(), "Tres");
    DE_ACUERDO("clic en la columna que abre su editor, fila 3");
    reescribir("Nuevo tres");
    // And from it to another row's editor-opening cell.
    clic(1, 3);
    EXPECT_EQ(id(), 2);
    EXPECT_EQ(nombre(3).toStdString(), "Nuevo tres");
    EXPECT_EQ(nombre(1).toStdString(), "Uno");
    EXPECT_DOUBLE_EQ(dato(1, "PRECIO").toDouble(), 9);
    DE_ACUERDO("clic en la cantidad de la fila 2");
    reescribir("5");
    // Enter past the last column to the next row, and Tab on into its name.
    tecla(Qt::Key_Return);
    EXPECT_EQ(id(), 3);
    EXPECT_EQ(dato(2, "CANTIDAD").toInt(), 5);
    DE_ACUERDO("Intro a la fila 3");
    tecla(Qt::Key_Tab);
    ASSERT_TRUE(g_->editorOpen());
    EXPECT_EQ(editor().toStdString(), "Nuevo tres");
    DE_ACUERDO("Tabulador al nombre de la fila 3");
    // The arrows with that editor open.
    tecla(Qt::Key_Down);
    EXPECT_EQ(id(), 4);
    DE_ACUERDO("flecha abajo desde el editor");
    tecla(Qt::Key_Up);
    tecla(Qt::Key_Up);
    EXPECT_EQ(id(), 2);
    DE_ACUERDO("flechas arriba");
    // Backtab from the first column back across the row before.
    tecla(Qt::Key_Home);
    tecla(Qt::Key_Backtab);
    EXPECT_EQ(id(), 1);
    DE_ACUERDO("tabulador atrás a la fila 1");
    if (g_->editorOpen())
        reescribir("12");
    else
        escribir("12");
    tecla(Qt::Key_Return);
    EXPECT_EQ(id(), 2);
    EXPECT_EQ(dato(1, "CANTIDAD").toInt(), 12);
    DE_ACUERDO("Intro tras la cantidad de la fila 1");
}

}  // namespace
