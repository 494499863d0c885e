// The qv controls over real tables: the radio groups' Enter, the lookup combo's
// list, the grid's Insert and Ctrl+Delete keys, its multi-selection, its cell,
// title and corner events, and input refused while the dataset is only browsed.
#include "entorno.h"

#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBComboBox.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvDBLookupCombo.h"
#include "qvlib/qvDBRadioGroup.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvRadioGroup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using qvtest::QvTest;

namespace {

// A shown, active window.
struct Ventana {
    // The layout takes w's address, so w has to be declared first. Widgets added through the
    // layout become children of w and are deleted with it, which is why the tests create controls
    // with plain new and no delete.
    QWidget w;
    QVBoxLayout *lay = new QVBoxLayout(&w);
    Ventana() { w.setObjectName(QStringLiteral("FormPruebaDatos")); }
    // Key clicks and focus checks need an active window, so this waits until the window really is
    // active. ASSERT_TRUE works by returning from a void function: a failure ends mostrar() alone
    // and is recorded, while the calling test goes on.
    void mostrar() {
        w.resize(640, 420);
        w.show();
        QApplication::setActiveWindow(&w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    }
};

// Fixture with two orders that point at articles 1 and 2. The tests share the names and keys of
// the three articles (1 Uno, 2 Dos, 3 Tres), so changing either set of rows changes expected
// values throughout.
class ControlesDatos : public QvTest {
protected:
    void SetUp() override {
        // The base set-up runs first because the statements below already use db().
        QvTest::SetUp();
        db().executeImmediate(
            "CREATE TABLE QV_PEDIDOS (ID INTEGER NOT NULL PRIMARY KEY, ARTICULO INTEGER, ESTADO SMALLINT, "
            "FECHA TIMESTAMP, NOTA VARCHAR(30))");
        // ESTADO doubles as the position in the option lists of the tests: 0 is the first item,
        // Pendiente, and 1 is Servido. FECHA is left null in both rows.
        db().executeImmediate("INSERT INTO QV_PEDIDOS (ID, ARTICULO, ESTADO, NOTA) VALUES (1, 1, 0, 'Primero')");
        db().executeImmediate("INSERT INTO QV_PEDIDOS (ID, ARTICULO, ESTADO, NOTA) VALUES (2, 2, 1, 'Segundo')");
    }

    // Leaves the dataset configured but closed; the caller opens it. Only update and refresh
    // statements are given, so the tests edit existing orders and do not add or delete any.
    void prepararPedidos(TqvIBDataSet &ds) {
        ds.setName("Pedidos");
        ds.setDatabase(&db());
        ds.selectSQL() = QStringList{"SELECT ID, ARTICULO, ESTADO, FECHA, NOTA FROM QV_PEDIDOS ORDER BY ID"};
        // The row is found by :OLD_ID, the key as it was when read, and ID itself is not among the
        // columns set.
        ds.modifySQL() =
            QStringList{"UPDATE QV_PEDIDOS SET ARTICULO = :ARTICULO, ESTADO = :ESTADO, FECHA = :FECHA, NOTA = :NOTA",
                        "WHERE ID = :OLD_ID"};
        // Reads back a single row by key with the same columns as the select, so a refreshed
        // record has the same fields as a listed one.
        ds.refreshSQL() = QStringList{"SELECT ID, ARTICULO, ESTADO, FECHA, NOTA FROM QV_PEDIDOS WHERE ID = :ID"};
    }

    // Also leaves the query closed. The ORDER BY matters: the tests compare the combo's items in
    // sequence, as Uno, Dos, Tres.
    void prepararLookup(TqvIBQuery &q) {
        q.setDatabase(&db());
        q.sql().setText("SELECT ID, NOMBRE FROM QV_ARTICULOS ORDER BY ID");
    }

    // A lookup combo over the articles in the window, keyed by that column of
    // theirs, and bound to the orders' article when a data source is given.
    static TqvDBLookupCombo *comboArticulos(Ventana &v, TqvIBQuery &articulos, const char *clave,
                                            db::DataSource *pedidos) {
        auto *combo = new TqvDBLookupCombo;
        v.lay->addWidget(combo);
        combo->setLookupDataSet(&articulos);
        // The key column decides what the combo stores and looks up. With ID, picking Tres gives
        // 3; with NOMBRE the key is the visible text itself, so setCurrentKey takes "Dos".
        combo->setLookupField(clave);
        combo->setListField("NOMBRE");
        if (pedidos) {
            combo->setDataSource(pedidos);
            combo->setDataField("ARTICULO");
        }
        return combo;
    }

    // A grid over the articles in the window that keeps no layout file.
    static TqvDBGrid *rejillaArticulos(Ventana &v, db::DataSource &articulos) {
        auto *g = new TqvDBGrid;
        // Set before the grid gets its data source and columns, so that a test neither reads
        // widths left by an earlier run nor leaves any behind.
        g->GuardarColumnas = false;
        v.lay->addWidget(g);
        g->setDataSource(&articulos);
        // Each entry is split by tabs and starts with the field name. The order fixes the column
        // numbers the tests use: 0 is ID, 1 is NOMBRE, 2 is PRECIO.
        g->setSelected({"ID\t4\tId\tT", "NOMBRE\t20\tNombre\tF", "PRECIO\t8\tPrecio\tF"});
        return g;
    }

    static QStringList textos(const QComboBox &c) {
        QStringList out;
        for (int i = 0; i < c.count(); ++i) out.append(c.itemText(i));
        return out;
    }

    // Picks the item of that text in the open list with the keyboard, as a user does.
    static void elegirEnLaLista(QComboBox &c, const QString &texto) {
        // The list must already be open. As in mostrar(), a failed ASSERT leaves this helper only,
        // so the caller's own expectations still run.
        QAbstractItemView *v = c.view();
        ASSERT_TRUE(v->isVisible());
        // findText gives -1 for a missing text, and the check below stops before an invalid index
        // is made current.
        const int i = c.findText(texto);
        ASSERT_GE(i, 0) << texto.toStdString();
        v->setCurrentIndex(c.model()->index(i, 0));
        // Return goes to the list view, not to the combo, because the open list is what takes the
        // keyboard. It confirms the row made current just above.
        QTest::keyClick(v, Qt::Key_Return);
        // Lets events queued by closing the list run before the caller looks at the results.
        QApplication::processEvents();
    }
};

}  // namespace

// ---------------------------------------------------------------- radio groups

TEST_F(ControlesDatos, IntroEnLosGruposDeOpciones) {
    struct Caso {
        const char *nombre;
        bool datos;  // TqvDBRadioGroup (else TqvRadioGroup)
        bool enterToTab;
        bool pasaAlSiguiente;
    };
    // The first two rows differ only in EnterToTab, so the move of focus can be put down to that
    // flag. The third has no such option: its enterToTab value is not used.
    const Caso casos[] = {
        {"enlazado, Intro como tabulador", true, true, true},
        {"enlazado, sin Intro como tabulador", true, false, false},
        {"sin datos: Intro no mueve", false, true, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Declared in the order dataset, data source, window, and so destroyed in reverse: the
        // controls go before the source they are bound to, and the source before its dataset. The
        // other tests keep the same order.
        TqvIBDataSet pedidos;
        prepararPedidos(pedidos);
        pedidos.open();
        db::DataSource src(&pedidos);
        Ventana v;
        auto *antes = new QLineEdit;
        // Both kinds of group are handled through the base pointer. qvGrupo stays null in the
        // unbound case and later tells whether there is a key event to hook and check.
        ui::DBRadioGroup *grupo = nullptr;
        TqvDBRadioGroup *qvGrupo = nullptr;
        if (c.datos) {
            qvGrupo = new TqvDBRadioGroup("Estado");
            qvGrupo->EnterToTab = c.enterToTab;
            grupo = qvGrupo;
        } else {
            auto *libre = new TqvRadioGroup("Salida");
            EXPECT_EQ(libre->Tag, 9999);
            grupo = libre;
        }
        grupo->setItems({"Pendiente", "Servido", "Anulado"});
        if (c.datos) {
            grupo->setDataSource(&src);
            grupo->setDataField("ESTADO");
        } else {
            // Without a field nothing chooses an item, so one is set by hand. Index 1 differs from
            // the 0 that the bound group reads from the first order.
            grupo->setItemIndex(1);
        }
        auto *despues = new QLineEdit;
        // The group sits between the two edits, so that despues is the next stop after it in the
        // focus order.
        v.lay->addWidget(antes);
        v.lay->addWidget(grupo);
        v.lay->addWidget(despues);
        QList<int> teclas;
        if (qvGrupo) qvGrupo->OnKeyDown = [&](QWidget &, int &k, Qt::KeyboardModifiers) { teclas.append(k); };
        v.mostrar();
        ASSERT_EQ(grupo->itemIndex(), c.datos ? 0 : 1);
        QRadioButton *marcado = grupo->button(grupo->itemIndex());
        // Focus goes to the marked button inside the group, since that is the widget that receives
        // the keys; the group has to notice Enter coming from its child.
        marcado->setFocus();
        ASSERT_TRUE(marcado->hasFocus());
        QTest::keyClick(marcado, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(despues->hasFocus(), c.pasaAlSiguiente);
        // The opposite of the line above: when the focus does not move on, it must still be on the
        // same button and not somewhere else.
        EXPECT_EQ(marcado->hasFocus(), !c.pasaAlSiguiente);
        // Enter chooses nothing and leaves the dataset alone.
        EXPECT_EQ(grupo->itemIndex(), c.datos ? 0 : 1);
        EXPECT_EQ(pedidos.state(), db::State::Browse);
        if (qvGrupo) {
            // The handler sees the key exactly once, whether or not Enter then moves the focus.
            EXPECT_EQ(teclas, QList<int>{Qt::Key_Return});
        }
    }
}

TEST_F(ControlesDatos, ElEventoDeTeclaDelGrupoPuedeQuedarseConElIntro) {
    Ventana v;
    auto *grupo = new TqvDBRadioGroup("Estado");
    grupo->setItems({"Uno", "Dos"});
    grupo->setItemIndex(0);
    auto *despues = new QLineEdit;
    v.lay->addWidget(grupo);
    v.lay->addWidget(despues);
    grupo->OnKeyDown = [](QWidget &, int &k, Qt::KeyboardModifiers) {
        // The key comes by reference, and setting it to 0 uses it up: the group then does nothing
        // with Enter and the focus stays on the first button.
        if (k == Qt::Key_Return) k = 0;
    };
    v.mostrar();
    grupo->button(0)->setFocus();
    QTest::keyClick(grupo->button(0), Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_TRUE(grupo->button(0)->hasFocus());
}

// ---------------------------------------------------------------- lookup combo

TEST_F(ControlesDatos, LaListaDelComboDeBusquedaEscribeElCodigoYSituaLaTabla) {
    // Two datasets take part: the orders hold the article's code, and the articles supply the
    // list. A choice has to write to the first and move the cursor of the second.
    TqvIBDataSet pedidos;
    prepararPedidos(pedidos);
    pedidos.open();
    db::DataSource src(&pedidos);
    TqvIBQuery articulos;
    prepararLookup(articulos);
    articulos.open();

    Ventana v;
    auto *combo = comboArticulos(v, articulos, "ID", &src);
    // One log for the three events, so that their relative order can be compared and not just
    // whether they ran.
    QStringList sucesos;
    bool modificadoAlCerrar = false;
    // No article has the key -1, so a value of 3 later on proves that OnChange ran and read the
    // row.
    int filaAlCambiar = -1;
    combo->OnDropDown = [&](TqvDBLookupCombo &) {
        sucesos.append("abre");
        // A row added before the list opens is in it: the rows are read after the event.
        db().executeImmediate("INSERT INTO QV_ARTICULOS (ID, NOMBRE) VALUES (4, 'Cuatro')");
        // The query is closed and opened again to fetch the row just inserted; the combo must
        // build its list from this new result.
        articulos.close();
        articulos.open();
    };
    combo->OnChange = [&](TqvDBLookupCombo &c) {
        sucesos.append("cambia " + c.currentText());
        // Read inside the event on purpose. Looking at the table after the choice would not show
        // whether it had been moved before or after the handler was called.
        filaAlCambiar = articulos.fieldByName("ID").asInteger();
    };
    combo->OnCloseUp = [&](TqvDBLookupCombo &, bool modificado) {
        sucesos.append("cierra");
        modificadoAlCerrar = modificado;
    };
    v.mostrar();
    // The first order has ARTICULO 1, which the combo looks up in the articles and shows as Uno.
    EXPECT_EQ(combo->currentText(), "Uno");
    EXPECT_EQ(textos(*combo), (QStringList{"Uno", "Dos", "Tres"}));

    combo->setFocus();
    // Drops whatever was logged while the window was shown and the combo took its first value;
    // from here on the log holds only what the list causes.
    sucesos.clear();
    combo->showPopup();
    EXPECT_EQ(textos(*combo), (QStringList{"Uno", "Dos", "Tres", "Cuatro"}));
    EXPECT_EQ(combo->view()->currentIndex().row(), 0);  // the list opens on the field's item
    elegirEnLaLista(*combo, "Tres");
    // The change is reported before the close, so an OnCloseUp handler can count on the choice
    // being complete.
    EXPECT_EQ(sucesos, (QStringList{"abre", "cambia Tres", "cierra"}));
    EXPECT_TRUE(modificadoAlCerrar);
    EXPECT_EQ(pedidos.state(), db::State::Edit);  // AutoEdit of the data source
    EXPECT_EQ(pedidos.fieldByName("ARTICULO").asInteger(), 3);
    EXPECT_EQ(articulos.fieldByName("ID").asInteger(), 3);
    EXPECT_EQ(articulos.fieldByName("NOMBRE").asString(), "Tres");
    EXPECT_EQ(filaAlCambiar, 3);  // the table is on the chosen row when OnChange runs
    // Ends the edit that the choice began, which is what lets the next part expect the Browse
    // state.
    pedidos.post();
    // The choice belongs to the order alone: article 3 must still have its own name.
    EXPECT_EQ(nombreConfirmado(3), "Tres");

    // Closing the list without a choice changes nothing.
    combo->OnDropDown = nullptr;
    // With the opening handler gone, ID 4 is not inserted a second time and the log gets no
    // opening entry, so the close is the only event expected below.
    sucesos.clear();
    combo->showPopup();
    ASSERT_TRUE(combo->view()->isVisible());
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(sucesos, QStringList{"cierra"});
    EXPECT_FALSE(modificadoAlCerrar);
    // Opening the list and leaving it with Escape must not put the dataset into edit, even though
    // AutoEdit would allow it.
    EXPECT_EQ(pedidos.state(), db::State::Browse);
    EXPECT_EQ(pedidos.fieldByName("ARTICULO").asInteger(), 3);

    // Another record: the combo follows it, and says that its text changed.
    sucesos.clear();
    pedidos.next();
    // The second order has ARTICULO 2. OnChange therefore also fires when the record moves, not
    // just on a user's choice, and handlers must expect that; no opening or closing goes with it.
    EXPECT_EQ(combo->currentText(), "Dos");
    EXPECT_EQ(sucesos, QStringList{"cambia Dos"});
}

// With AutoEdit off and the dataset in Browse, both ways of changing the combo have to be refused:
// opening the list and stepping with the arrow key.
TEST_F(ControlesDatos, SinEdicionLaListaNoSeAbreNiEscribe) {
    TqvIBDataSet pedidos;
    prepararPedidos(pedidos);
    pedidos.open();
    db::DataSource src(&pedidos);
    src.setAutoEdit(false);
    TqvIBQuery articulos;
    prepararLookup(articulos);
    articulos.open();
    Ventana v;
    auto *combo = comboArticulos(v, articulos, "ID", &src);
    int abiertas = 0;
    combo->OnDropDown = [&](TqvDBLookupCombo &) { ++abiertas; };
    v.mostrar();
    combo->setFocus();
    combo->showPopup();
    EXPECT_FALSE(combo->view()->isVisible());
    // The refusal comes before OnDropDown, so a handler that prepares data for the list does not
    // run for a list that will not open.
    EXPECT_EQ(abiertas, 0);
    // On a closed combo, Down would normally step from Uno to Dos; text, state and field all have
    // to stay as they were.
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(combo->currentText(), "Uno");
    EXPECT_EQ(pedidos.state(), db::State::Browse);
    EXPECT_EQ(pedidos.fieldByName("ARTICULO").asInteger(), 1);
}

TEST_F(ControlesDatos, ElComboDeBusquedaSinCampoEligeYSituaLaTabla) {
    // As the print dialogs use it: no data source, the lookup field is the name.
    TqvIBQuery articulos;
    prepararLookup(articulos);
    articulos.open();
    Ventana v;
    auto *combo = comboArticulos(v, articulos, "NOMBRE", nullptr);
    QStringList cambios;
    combo->OnChange = [&](TqvDBLookupCombo &) {
        // Logs the text together with the key of the table's current row. An entry such as Dos/2
        // shows that the table was already on the chosen article when the event ran.
        cambios.append(combo->currentText() + "/" + articulos.fieldByName("ID").asString());
    };
    v.mostrar();
    // Setting the key from code moves the table and fires OnChange, just as a choice from the list
    // does.
    combo->setCurrentKey("Dos");
    EXPECT_EQ(combo->currentText(), "Dos");
    EXPECT_EQ(articulos.fieldByName("ID").asInteger(), 2);
    combo->setCurrentKey("Dos");  // the same text again is no change
    combo->showPopup();
    elegirEnLaLista(*combo, "Uno");
    EXPECT_EQ(articulos.fieldByName("ID").asInteger(), 1);
    // Three actions but two entries: the repeated Dos left no trace.
    EXPECT_EQ(cambios, (QStringList{"Dos/2", "Uno/1"}));
}

TEST_F(ControlesDatos, ElCierreDeLaListaDelComboLlegaTrasEscribirElCodigo) {
    TqvIBDataSet pedidos;
    prepararPedidos(pedidos);
    pedidos.open();
    db::DataSource src(&pedidos);
    Ventana v;
    auto *combo = new TqvDBComboBox;
    v.lay->addWidget(combo);
    // Pairs of visible text and stored code. The field receives the code, so choosing Anulado
    // writes 2.
    combo->setCodedItems({{"Pendiente", 0}, {"Servido", 1}, {"Anulado", 2}});
    combo->setDataSource(&src);
    combo->setDataField("ESTADO");
    QList<int> alCerrar;
    QList<bool> modificados;
    combo->OnCloseUp = [&](TqvDBComboBox &, bool modificado) {
        // The field is read while the event runs: finding 2 and not the original 0 shows that the
        // code was written before the close was announced.
        alCerrar.append(pedidos.fieldByName("ESTADO").asInteger());
        modificados.append(modificado);
    };
    v.mostrar();
    combo->setFocus();
    combo->showPopup();
    elegirEnLaLista(*combo, "Anulado");
    // The order was not posted, so the second opening starts from the pending value 2.
    combo->showPopup();
    ASSERT_TRUE(combo->view()->isVisible());
    QTest::keyClick(combo->view(), Qt::Key_Escape);
    QApplication::processEvents();
    // The first close follows the choice and the second follows Escape. The field holds 2 both
    // times, and only the modified flag tells the two apart.
    EXPECT_EQ(alCerrar, (QList<int>{2, 2}));
    EXPECT_EQ(modificados, (QList<bool>{true, false}));
}

// ---------------------------------------------------------------- grid keys

namespace {

// Chooses the class under test. Qv builds a TqvDBGrid and leaves its insert and delete options as
// the class sets them; Base builds a ui::DBGrid that takes those options from the case.
enum class Rejilla { Qv, Base };

// The cases fill this by position, so members cannot be reordered or inserted without touching the
// rows of the table. The two defaulted members stay last so that most rows can omit them.
struct CasoTecla {
    const char *nombre;
    Rejilla rejilla;
    Qt::Key tecla;
    Qt::KeyboardModifiers mods;
    // allowDelete and confirmDelete reach the base grid only and have no effect in a Qv row.
    // soloLectura applies to both grids, and insertarAntes starts an insert before the key is
    // pressed.
    bool allowDelete, confirmDelete, soloLectura, insertarAntes;
    // Answers handed to the dialog service before the key. An empty list leaves a question
    // unanswered, and the delete must then not happen.
    QList<ui::ScriptedAnswer> respuestas;
    // The grid's rows are compared with this too, and there a row still being inserted counts: 3
    // articles and a new one make 4.
    int filasFinales;  // rows of the dataset afterwards
    db::State estadoFinal;
    int preguntas;  // confirmations shown
    int idActual;   // key of the current row afterwards (0: a new row, not checked)
    bool allowInsert = true;
    bool consulta = false;  // over a read-only query instead of the editable dataset
};

}  // namespace

TEST_F(ControlesDatos, InsertarYBorrarConLaRejilla) {
    // An empty set of flags: the key is pressed without modifiers.
    const Qt::KeyboardModifiers N;
    const auto C = Qt::ControlModifier;
    using ui::Answer;
    // Each case starts on article 2 of three. Answering Yes to Ctrl+Supr leaves 2 rows with
    // article 3 current. Where a refusal is expected, Yes is often scripted as well: if the grid
    // did ask, the delete would go through and the case would fail.
    const CasoTecla casos[] = {
        // The qv grid adds rows and never deletes them.
        {"Insert en la rejilla qv",
         Rejilla::Qv,
         Qt::Key_Insert,
         N,
         false,
         true,
         false,
         false,
         {},
         4,
         db::State::Insert,
         0,
         0},
        {"Ctrl+Supr en la rejilla qv",
         Rejilla::Qv,
         Qt::Key_Delete,
         C,
         false,
         true,
         false,
         false,
         {Answer::Yes},
         3,
         db::State::Browse,
         0,
         2},
        {"Insert en rejilla de solo lectura",
         Rejilla::Qv,
         Qt::Key_Insert,
         N,
         false,
         true,
         true,
         false,
         {},
         3,
         db::State::Browse,
         0,
         2},
        // The base grid, allowed to delete: a question first.
        {"Ctrl+Supr respondido No",
         Rejilla::Base,
         Qt::Key_Delete,
         C,
         true,
         true,
         false,
         false,
         {Answer::No},
         3,
         db::State::Browse,
         1,
         2},
        {"Ctrl+Supr sin respuesta",
         Rejilla::Base,
         Qt::Key_Delete,
         C,
         true,
         true,
         false,
         false,
         {},
         3,
         db::State::Browse,
         1,
         2},
        {"Ctrl+Supr respondido Si",
         Rejilla::Base,
         Qt::Key_Delete,
         C,
         true,
         true,
         false,
         false,
         {Answer::Yes},
         2,
         db::State::Browse,
         1,
         3},
        {"Ctrl+Supr sin confirmacion",
         Rejilla::Base,
         Qt::Key_Delete,
         C,
         true,
         false,
         false,
         false,
         {},
         2,
         db::State::Browse,
         0,
         3},
        {"Supr sin Ctrl no borra",
         Rejilla::Base,
         Qt::Key_Delete,
         N,
         true,
         false,
         false,
         false,
         {},
         3,
         db::State::Browse,
         0,
         2},
        {"Ctrl+Supr en solo lectura",
         Rejilla::Base,
         Qt::Key_Delete,
         C,
         true,
         true,
         true,
         false,
         {Answer::Yes},
         3,
         db::State::Browse,
         0,
         2},
        // On a row being inserted, the delete drops the new row.
        {"Ctrl+Supr sobre la fila nueva",
         Rejilla::Base,
         Qt::Key_Delete,
         C,
         true,
         true,
         false,
         true,
         {Answer::Yes},
         3,
         db::State::Browse,
         1,
         2},
        // Refused: no inserting allowed, or a dataset that cannot be changed.
        {"Insert sin permiso de insertar",
         Rejilla::Base,
         Qt::Key_Insert,
         N,
         true,
         true,
         false,
         false,
         {},
         3,
         db::State::Browse,
         0,
         2,
         false},
        {"Insert sobre una consulta",
         Rejilla::Qv,
         Qt::Key_Insert,
         N,
         false,
         true,
         false,
         false,
         {},
         3,
         db::State::Browse,
         0,
         2,
         true,
         true},
        {"Ctrl+Supr sobre una consulta",
         Rejilla::Base,
         Qt::Key_Delete,
         C,
         true,
         true,
         false,
         false,
         {Answer::Yes},
         3,
         db::State::Browse,
         0,
         2,
         true,
         true},
    };
    for (const CasoTecla &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The dialog service is shared by the whole program, so the answers are replaced and the
        // record emptied for each case; otherwise the count of questions would include earlier
        // ones.
        ui::DialogService::instance().setScript(c.respuestas);
        ui::DialogService::instance().clearRecord();
        // Holds either kind of dataset through their common base. Being declared before the source
        // and the window, it outlives both on each turn of the loop.
        std::unique_ptr<db::DataSet> conjunto;
        if (c.consulta) {
            auto q = std::make_unique<TqvIBQuery>();
            q->setDatabase(&db());
            q->sql().setText("SELECT ID, NOMBRE, PRECIO FROM QV_ARTICULOS ORDER BY ID");
            conjunto = std::move(q);
        } else {
            auto d = std::make_unique<TqvIBDataSet>();
            prepararArticulos(*d);
            conjunto = std::move(d);
        }
        db::DataSet &articulos = *conjunto;
        articulos.open();
        db::DataSource src(&articulos);
        Ventana v;
        ui::DBGrid *g = nullptr;
        if (c.rejilla == Rejilla::Qv) {
            auto *qv = new TqvDBGrid;
            qv->GuardarColumnas = false;
            g = qv;
        } else {
            g = new ui::DBGrid;
            // Only this branch applies the case's permissions, so the Qv rows test what TqvDBGrid
            // does by itself.
            g->allowInsert = c.allowInsert;
            g->allowDelete = c.allowDelete;
            g->confirmDelete = c.confirmDelete;
        }
        g->gridReadOnly = c.soloLectura;
        v.lay->addWidget(g);
        g->setDataSource(&src);
        g->setSelected({"ID\t4\tId\tT", "NOMBRE\t20\tNombre\tF", "PRECIO\t8\tPrecio\tF"});
        v.mostrar();
        g->setFocus();
        // Moves to the middle article, so that a delete has a neighbour on either side and the row
        // that becomes current afterwards can be told apart.
        articulos.next();
        ASSERT_EQ(articulos.fieldByName("ID").asInteger(), 2);
        // The new row becomes the current one. Ctrl+Supr must then discard it after the question,
        // leaving the three articles and the cursor on number 2 again.
        if (c.insertarAntes) {
            articulos.insert();
            ASSERT_EQ(articulos.state(), db::State::Insert);
        }
        QTest::keyClick(g, c.tecla, c.mods);
        EXPECT_EQ(articulos.state(), c.estadoFinal);
        // The dataset's own count is compared only when no insert is pending; the grid's row count
        // below is compared in both situations.
        if (c.estadoFinal != db::State::Insert) {
            EXPECT_EQ(articulos.recordCount(), c.filasFinales);
        }
        EXPECT_EQ(g->model()->rowCount(), c.filasFinales);
        EXPECT_EQ(ui::DialogService::instance().record().size(), c.preguntas);
        if (c.preguntas > 0) {
            EXPECT_EQ(ui::DialogService::instance().record().first().kind, ui::DialogKind::Confirmation);
            EXPECT_EQ(ui::DialogService::instance().record().first().text, "¿Eliminar el registro?");
        }
        if (c.idActual > 0) {
            EXPECT_EQ(articulos.fieldByName("ID").asInteger(), c.idActual);
        }
        // The grid shows the dataset's current row.
        EXPECT_EQ(g->currentRow(), articulos.recNo() - 1);
        // This walk moves the cursor, so it comes after the checks on the current row. It is
        // skipped while inserting, because moving would leave the new row.
        if (c.estadoFinal == db::State::Browse) {
            QStringList ids;
            articulos.first();
            while (!articulos.eof()) {
                ids.append(articulos.fieldByName("ID").asString());
                articulos.next();
            }
            // Article 2 is the only one a case may delete, so it must be present exactly when
            // three rows remain. A count alone would not notice the wrong row being deleted.
            EXPECT_EQ(ids.contains("2"), c.filasFinales == 3);
        }
        articulos.close();
        // Undoes the case's delete but keeps the transaction going, so the tables can be opened
        // again at once.
        tr().rollbackRetaining();  // the next case starts from the three rows
    }
    // Leaves no scripted answers behind for whichever test uses the shared service next.
    ui::DialogService::instance().setScript({});
}

TEST_F(ControlesDatos, LaFilaInsertadaConLaRejillaSeEscribeYSeGuarda) {
    TqvIBDataSet articulos;
    prepararArticulos(articulos);
    articulos.open();
    db::DataSource src(&articulos);
    Ventana v;
    TqvDBGrid *g = rejillaArticulos(v, src);
    v.mostrar();
    g->setFocus();
    // The key alone puts the dataset into insert, and the new key is already there before anything
    // is typed.
    QTest::keyClick(g, Qt::Key_Insert);
    ASSERT_EQ(articulos.state(), db::State::Insert);
    EXPECT_EQ(articulos.fieldByName("ID").asInteger(), 101);  // from the generator
    g->setCurrentColumn(1);
    // The first character opens the cell's editor; the rest go to it.
    QTest::keyClicks(g, "N");
    ASSERT_TRUE(g->editorOpen());
    // Once open, the editor has the focus, so the remaining characters go to whichever widget
    // holds it and not to the grid.
    QTest::keyClicks(QApplication::focusWidget(), "uevo");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);  // on to the price column
    // Return closes the editor, writes its text to the field and moves one column right, from 1 to
    // 2.
    EXPECT_EQ(g->currentColumn(), 2);
    EXPECT_EQ(articulos.fieldByName("NOMBRE").asString(), "Nuevo");
    QTest::keyClicks(g, "4");
    ASSERT_TRUE(g->editorOpen());
    QTest::keyClicks(QApplication::focusWidget(), ".5");  // the point types the decimal comma
    // The price editor has not been closed with Return. The 4.5 read back at the end shows that
    // post takes in the text still being typed.
    articulos.post();
    EXPECT_EQ(articulos.state(), db::State::Browse);
    EXPECT_EQ(articulos.recordCount(), 4);
    // The checks that follow read confirmed data, so the insert has to be committed first.
    tr().commitRetaining();
    EXPECT_EQ(nombreConfirmado(101), "Nuevo");
    EXPECT_DOUBLE_EQ(confirmado("SELECT PRECIO FROM QV_ARTICULOS WHERE ID = 101").toDouble(), 4.5);
}

// ---------------------------------------------------------------- multi-selection

TEST_F(ControlesDatos, SeleccionDeVariasFilasDeLaRejilla) {
    TqvIBDataSet articulos;
    prepararArticulos(articulos);
    articulos.open();
    db::DataSource src(&articulos);
    Ventana v;
    auto *g = new TqvDBGrid;
    g->GuardarColumnas = false;
    g->gridReadOnly = true;
    v.lay->addWidget(g);
    g->setDataSource(&src);
    g->setSelected({"ID\t4\tId\tT", "NOMBRE\t20\tNombre\tF"});
    v.mostrar();
    auto clic = [&](int fila) {
        // Clicks the middle of the row's second column, with no modifier keys. Rows count from 0,
        // so clic(2) lands on article 3.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(fila, 1)).center());
    };
    // Without multi-selection a click only moves: no row is marked.
    clic(0);
    clic(2);
    EXPECT_TRUE(g->selectedRows().isEmpty());
    EXPECT_EQ(articulos.fieldByName("ID").asInteger(), 3);

    g->setMultiSelect(true);
    // Starts the second part with nothing marked, whatever the earlier clicks left behind.
    g->clearSelection();
    clic(0);
    clic(2);
    // Plain clicks add rows one by one; the second click does not replace the first.
    EXPECT_EQ(g->selectedRows(), (QList<int>{0, 2}));
    EXPECT_EQ(articulos.fieldByName("ID").asInteger(), 3);  // the cursor follows the last click
    clic(0);                                                // a second click takes the row out again
    EXPECT_EQ(g->selectedRows(), QList<int>{2});
    // The row was unmarked, yet the cursor still went to it: the current row and the marked rows
    // are independent of each other.
    EXPECT_EQ(articulos.fieldByName("ID").asInteger(), 1);
    // Moving with the keys does not change the selection.
    QTest::keyClick(g, Qt::Key_Down);
    EXPECT_EQ(articulos.fieldByName("ID").asInteger(), 2);
    EXPECT_EQ(g->selectedRows(), QList<int>{2});
}

// ---------------------------------------------------------------- browse state

TEST_F(ControlesDatos, SinAutoEditLosControlesNoAceptanEntradaEnConsulta) {
    struct Caso {
        const char *nombre;
        bool autoEdit;
    };
    // The same steps run twice. The AutoEdit turn proves that the simulated input really reaches
    // the controls; without it, unchanged fields in the other turn would prove little.
    for (const Caso &c : {Caso{"solo consulta", false}, Caso{"con AutoEdit", true}}) {
        SCOPED_TRACE(c.nombre);
        TqvIBDataSet pedidos;
        prepararPedidos(pedidos);
        pedidos.open();
        db::DataSource src(&pedidos);
        src.setAutoEdit(c.autoEdit);
        Ventana v;
        auto *edit = new TqvDBEdit;
        // The four controls share one data source and overlap in pairs: the edit and the grid show
        // NOTA, the combo and the group show ESTADO. A change through one must therefore also be
        // undone in the other.
        edit->setDataSource(&src);
        edit->setDataField("NOTA");
        auto *combo = new TqvDBComboBox;
        combo->setCodedItems({{"Pendiente", 0}, {"Servido", 1}, {"Anulado", 2}});
        combo->setDataSource(&src);
        combo->setDataField("ESTADO");
        auto *grupo = new TqvDBRadioGroup("Estado");
        grupo->setItems({"Pendiente", "Servido", "Anulado"});
        grupo->setDataSource(&src);
        grupo->setDataField("ESTADO");
        auto *rejilla = new TqvDBGrid;
        rejilla->GuardarColumnas = false;
        rejilla->setDataSource(&src);
        rejilla->setSelected({"ID\t4\tId\tT", "NOTA\t20\tNota\tF"});
        // The casts give the list a single element type, which the loop needs to deduce it from
        // four different classes.
        for (QWidget *w : {static_cast<QWidget *>(edit), static_cast<QWidget *>(combo), static_cast<QWidget *>(grupo),
                           static_cast<QWidget *>(rejilla)})
            v.lay->addWidget(w);
        v.mostrar();

        // One way of entering data, the field it aims at, and that field's text when the input is
        // refused and when it is accepted.
        struct Paso {
            const char *control;
            std::function<void()> entrada;
            const char *campo;
            QString sinCambio, cambiado;
        };
        // Built inside the loop because the lambdas refer to the controls of this turn, which are
        // gone when it ends.
        const Paso pasos[] = {
            {"edit",
             [&] {
                 // Selecting the text first makes the typing replace Primero instead of adding to
                 // it. Moving the focus to the combo makes the edit hand its text to the field.
                 edit->setFocus();
                 edit->selectAll();
                 QTest::keyClicks(edit, "Otra");
                 combo->setFocus();
             },
             "NOTA", "Primero", "Otra"},
            {"combo",
             [&] {
                 combo->setFocus();
                 // One step down from Pendiente is Servido, so the code goes from 0 to 1.
                 QTest::keyClick(combo, Qt::Key_Down);
             },
             "ESTADO", "0", "1"},
            {"grupo", [&] { grupo->button(2)->click(); }, "ESTADO", "0", "2"},
            {"rejilla",
             [&] {
                 rejilla->setFocus();
                 // Column 1 is NOTA in this grid. The typed X opens the cell's editor in place of
                 // the old text, and leaving the grid finishes the entry.
                 rejilla->setCurrentColumn(1);
                 QTest::keyClicks(rejilla, "X");
                 edit->setFocus();
             },
             "NOTA", "Primero", "X"},
        };
        for (const Paso &p : pasos) {
            SCOPED_TRACE(p.control);
            p.entrada();
            if (c.autoEdit) {
                EXPECT_EQ(pedidos.state(), db::State::Edit);
                EXPECT_EQ(pedidos.fieldByName(p.campo).asString(), p.cambiado);
                // Drops the change so that the next step starts again from Browse and the stored
                // values. It is also what allows the checks after the branches to be the same for
                // both turns.
                pedidos.cancel();
            } else {
                // The refused input must not even have started an edit, besides leaving the field
                // as it was.
                EXPECT_EQ(pedidos.state(), db::State::Browse);
                EXPECT_EQ(pedidos.fieldByName(p.campo).asString(), p.sinCambio);
            }
            // Whatever happened, the controls show the field again.
            EXPECT_EQ(edit->text(), "Primero");
            EXPECT_EQ(combo->currentText(), "Pendiente");
            EXPECT_EQ(grupo->itemIndex(), 0);
        }
    }
}

// ---------------------------------------------------------------- grid events

TEST_F(ControlesDatos, EventosDeCeldasTitulosYBotonesDeLaRejilla) {
    TqvIBDataSet articulos;
    prepararArticulos(articulos);
    articulos.open();
    db::DataSource src(&articulos);
    Ventana v;
    TqvDBGrid *g = rejillaArticulos(v, src);
    QStringList celdas;
    // The grid passes the column along with a field; the two must name the same column for a
    // handler to draw the right value.
    g->OnDrawColumnCell = [&](TqvDBGrid &, const QRect &, db::Field *f, const ui::GridColumn &c, QStyle::State) {
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->fieldName(), c.fieldName);
        if (c.fieldName == "NOMBRE") celdas.append(f->asString());
    };
    QStringList titulos;
    // The style comes by reference, so whatever the handler changes in it is used to paint that
    // title.
    g->onCalcTitleAttributes = [&](ui::DBGrid &, const QString &campo, ui::CellStyle &st) {
        titulos.append(campo);
        if (campo == "PRECIO") st.background = QColor(200, 0, 0);
    };
    v.mostrar();
    // The current row is now Tres. If the drawing read the current row, Tres would be the only
    // name collected below.
    articulos.last();
    // Showing the window already painted cells and titles; those entries are dropped so that only
    // the forced painting counts.
    celdas.clear();
    titulos.clear();
    // grab() paints at once, so the event has run for the visible cells by the time it returns.
    // The header is a separate widget and is grabbed on its own.
    g->viewport()->grab();
    const QImage cabecera = g->horizontalHeader()->grab().toImage();
    // Each drawn cell's field reads its own row, not the current one.
    celdas.removeDuplicates();
    // A cell may be painted more than once and in no fixed order, so the names are made unique and
    // sorted; hence Dos, Tres, Uno.
    celdas.sort();
    EXPECT_EQ(celdas, (QStringList{"Dos", "Tres", "Uno"}));
    titulos.removeDuplicates();
    titulos.sort();
    EXPECT_EQ(titulos, (QStringList{"ID", "NOMBRE", "PRECIO"}));
    // A point a few pixels inside the third title, PRECIO, away from its edge.
    const int x = g->horizontalHeader()->sectionViewportPosition(2) + 3;
    EXPECT_EQ(cabecera.pixelColor(x, 3), QColor(200, 0, 0));
    // The colour set for one title must not carry over to its neighbour.
    EXPECT_NE(cabecera.pixelColor(g->horizontalHeader()->sectionViewportPosition(1) + 3, 3), QColor(200, 0, 0));
    // Although the drawing read the three rows, the dataset's cursor has to be where last() left
    // it.
    EXPECT_EQ(articulos.fieldByName("ID").asInteger(), 3);

    // Title buttons name their field, only when the grid has them.
    QStringList pulsados;
    QObject::connect(g, &ui::DBGrid::titleButtonClick, [&](const QString &campo) { pulsados.append(campo); });
    // Clicks the middle of a title, away from its borders, where a press could be taken as the
    // start of a column resize.
    auto clicTitulo = [&](int columna) {
        QHeaderView *h = g->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(columna) + h->sectionSize(columna) / 2, h->height() / 2));
    };
    clicTitulo(1);
    // titleButtons has not been turned on yet, so the click must not produce a signal.
    EXPECT_TRUE(pulsados.isEmpty());
    g->titleButtons = true;
    clicTitulo(1);
    clicTitulo(2);
    EXPECT_EQ(pulsados, (QStringList{"NOMBRE", "PRECIO"}));
    // The corner button is the owner's (the column-order dialog).
    int esquinas = 0;
    QObject::connect(g, &ui::DBGrid::cornerButtonClick, [&] { ++esquinas; });
    // The button is found by its object name, so renaming it in the grid breaks this test.
    auto *esquina = g->findChild<QToolButton *>("cornerButton");
    ASSERT_NE(esquina, nullptr);
    EXPECT_TRUE(esquina->isVisible());
    QTest::mouseClick(esquina, Qt::LeftButton);
    // The grid only reports the click. What happens next is left to whoever is connected to the
    // signal.
    EXPECT_EQ(esquinas, 1);
}
