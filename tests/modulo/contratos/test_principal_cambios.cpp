// The side bar's "Contratos" while a contract is being edited: the reopen would
// throw the edit away, so the user is asked first whether to store it. Closing
// the contract window or the program with the contract pending asks the same.
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/ContratosVencimientos.h"
#include "modulo/contratos/MantenimientoContratos.h"
#include "plataforma/ui/navigator.h"
#include "plataforma/ui/pages.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvFormContainer.h"
#include "tests/modulo/contratos/principal_prueba.h"
#include "tests/fixture/controles.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPointer>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using tarvo::test::Control;

using ui::Answer;
using ui::DialogService;

namespace {

// Runs the real contract window inside the main window. contratos() clicks the side-bar item,
// which serves both as the first opening and as the reopening that raises the question.
// nombreGuardado() reads the database and nombre() the record being edited, so a test can tell a
// name that was typed from one that was stored.
class CambiosPendientesTest : public PrincipalPrueba {
protected:
    void SetUp() override {
        PrincipalPrueba::SetUp();
        principal_->resize(1100, 700);
        // The tests look contract DEMO-002 up by its code, so the demo contracts have to be in
        // place before the first click.
        arrancarConContratosDemo();
    }
    // Puts the real contract window in the registry, so the side bar opens the form whose
    // questions are under test.
    void registrarVentanas() override { RegistrarMantenimientoContratos(); }

    TFormMantenimientoContratos *contratos() {
        principal_->BotonLateral(QStringLiteral("Contratos"))->click();
        QApplication::processEvents();
        // Null when another kind of window is active, or none; callers check the result before
        // using it. Events are run first so that work queued by the click is done.
        return dynamic_cast<TFormMantenimientoContratos *>(principal_->FormContainer()->ActiveForm());
    }
    // Asks the database by SQL and not the dataset, whose buffer may hold a name that has not been
    // stored. Trimmed so that padding does not spoil the comparison.
    QString nombreGuardado() {
        return valor(QStringLiteral("SELECT NOMBRE FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'"))
            .toString()
            .trimmed();
    }
    // The name in the editing dataset, stored or not. Setting it needs the record in edit.
    db::Field &nombre() { return comunes_->tContratosCabecera.fieldByName(QStringLiteral("NOMBRE")); }
};

}  // namespace

// Each pass types a name, clicks the side bar's "Contratos" and answers the question. The passes
// run on one window and build on one another, so a changed order changes the starting state of the
// later ones.
TEST_F(CambiosPendientesTest, ContratosConUnContratoEnEdicionPreguntaAntesDeReabrir) {
    struct Caso {
        const char *nombre;
        QList<ui::ScriptedAnswer> respuesta;  // none: the dialog is closed
        bool guardado;                        // the typed name is stored
        bool sigueEnEdicion;
    } casos[] = {
        {"Sí graba", {Answer::Yes}, true, false},
        {"No descarta", {Answer::No}, false, false},
        {"Cancelar sigue en la edición", {Answer::Cancel}, false, true},
        {"cerrar el diálogo es cancelar", {}, false, true},
    };
    TFormMantenimientoContratos *w = contratos();
    ASSERT_NE(w, nullptr);
    int vuelta = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Puts the list back on DEMO-002 in each pass, since a reopening may have moved it.
        ASSERT_TRUE(comunes_->RxContratosCabecera.locate(
            QStringLiteral("IDCONTRATOSCABECERA"),
            valor(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'"))));
        QApplication::processEvents();
        // Read anew in each pass because the first one stores its name: from the second on, this
        // is "Nombre tecleado 1".
        const QString antes = nombreGuardado();
        // After "Cancelar" the record is still in edit, so the fourth pass goes straight to
        // typing; pressing Edit belongs to the passes that start from a closed edit.
        if (!w->RegistroPendiente()) Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Edit);
        // A different name in each pass, so one left by an earlier pass cannot be taken for the
        // one just typed.
        const QString tecleado = QStringLiteral("Nombre tecleado %1").arg(++vuelta);
        nombre().setValue(tecleado);
        DialogService::instance().setScript(c.respuesta);
        DialogService::instance().clearRecord();
        // This call is the reopening: the question comes up and is answered inside it. Whatever
        // the answer, the same window has to come back, not a new one.
        ASSERT_EQ(contratos(), w);

        const auto record = DialogService::instance().record();
        ASSERT_EQ(record.size(), 1) << dialogos().join('\n').toStdString();
        EXPECT_EQ(record[0].kind, ui::DialogKind::Confirmation);
        EXPECT_TRUE(record[0].text.contains(QStringLiteral("cambios sin grabar"))) << record[0].text.toStdString();
        // The database side: "Sí" alone changes the stored name.
        EXPECT_EQ(nombreGuardado(), c.guardado ? tecleado : antes);
        EXPECT_EQ(w->RegistroPendiente(), c.sigueEnEdicion);
        EXPECT_EQ(comunes_->tContratosCabecera.state() == db::State::Edit, c.sigueEnEdicion);
        // The screen side: the typed name remains after storing it and after staying in edit; "No"
        // brings back the name read before typing.
        EXPECT_EQ(nombre().asString(), c.guardado || c.sigueEnEdicion ? tecleado : antes);
        // The reopening must come back to the same contract and not to the first of the list.
        EXPECT_EQ(Control<TqvDBEdit>(w, "qvDBEditCodigo")->text(), QStringLiteral("DEMO-002"));
    }
    // With nothing pending, nothing is asked.
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Cancel);
    DialogService::instance().clearRecord();
    // The last case left the record in edit, so the edit was cancelled beforehand; this click then
    // has nothing to ask about.
    ASSERT_EQ(contratos(), w);
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
}

namespace {

// The contract window inside the main window, with a contract left pending by
// a save that met another user's change or by an amount typed in the due-date
// grid, closed as a user closes it.
class CierreConCambiosTest : public CambiosPendientesTest {
protected:
    // The three ways out: the contract window's own close button, the main window's command for
    // the current window, and closing the main window itself. cerrar() turns each into its call.
    enum class Cierre { CerrarFormulario, CerrarLaActual, Salir };

    // Brings DEMO-002 on screen in edit and returns its window, or null if the window did not
    // open. Nothing may be pending when it is called: the side-bar click inside would ask about
    // it.
    TFormMantenimientoContratos *contratoEnEdicion() {
        // A case that left the program closed the main window, so the next one has to show it
        // again.
        if (!principal_->isVisible()) principal_->show();
        TFormMantenimientoContratos *w = contratos();
        if (!w) return nullptr;
        comunes_->RxContratosCabecera.locate(QStringLiteral("IDCONTRATOSCABECERA"), idContrato());
        // Runs what the change of record queued before Edit is pressed, so the edit begins on the
        // contract just located.
        QApplication::processEvents();
        Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Edit);
        return w;
    }
    QVariant idContrato() {
        return valor(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'"));
    }
    // B's name stored over by A before B's Post, which is told and left in edit.
    void conflictoEnElNombre() {
        // The edit must already be open here. The update that follows goes to the database outside
        // this dataset, so the row changes after the edit began, and that is what Post then runs
        // into.
        nombre().setValue(QStringLiteral("Nombre de B"));
        ejecutar(QStringLiteral("UPDATE CONTRATOSCABECERA SET NOMBRE = 'Nombre de A' WHERE CODIGO = 'DEMO-002'"));
        DialogService::instance().clearRecord();
        Control<ui::DBNavigator>(contratos_, "wwDBNavegador")->click(ui::DBNavigator::Post);
        ASSERT_TRUE(dialogos().join('\n').contains(QStringLiteral("El registro ha sido modificado por otro usuario.")))
            << dialogos().join('\n').toStdString();
        // This is the state the tests start from: B's name is in the buffer, A's is in the
        // database, and the record is still open.
        ASSERT_EQ(comunes_->tContratosCabecera.state(), db::State::Edit);
    }
    // Types an amount into the "Importe" cell of the grid's row as a user does:
    // the first key opens the cell's editor, the rest go to it, and the editor
    // stays open. Returns the due date's id.
    int teclearImporte(int fila, const QString &importe) {
        TFormMantenimientoContratos *w = contratos_;
        // The page has to be the current one, since a grid on a hidden page cannot take the focus
        // or the keys.
        w->SeleccionarPestanaDatos(Control<TPestanaVencimientos>(w, "TabSheetVencimientos"));
        QApplication::processEvents();
        TqvDBGrid *g = Control<TqvDBGrid>(w, "TabSheetVencimientos/qvDBGridVencimientosFicha");
        db::DataSet &v = comunes_->tVencimientos;
        // EXPECT and not ASSERT, here and below, because GoogleTest's ASSERT macros return without
        // a value and this method returns an int.
        EXPECT_GE(v.recordCount(), fila);
        v.first();
        g->setFocus();
        // The column is found by its field name, so the order of the grid's columns does not
        // matter.
        g->setCurrentColumn(g->columnOf(QStringLiteral("IMPORTE")));
        // Rows count from 1: from the first record, row 2 takes one Down key and row 1 none. The
        // record number is checked afterwards.
        for (int i = 1; i < fila; ++i) QTest::keyClick(g, Qt::Key_Down);
        EXPECT_EQ(v.recNo(), fila);
        // Taken while the dataset stands on the row, so the stored amount can be looked up later
        // even when the window is gone.
        const int id = v.fieldByName(QStringLiteral("IDCONTRATOSVENCIMIENTOS")).asInteger();
        // For "205" the grid gets "2", which opens the editor, and the focused editor gets "05".
        QTest::keyClicks(g, importe.left(1));
        EXPECT_TRUE(g->editorOpen());
        QTest::keyClicks(QApplication::focusWidget(), importe.mid(1));
        // If the focus is on something other than a line edit, an empty text is compared, which
        // fails the check without using a null pointer.
        EXPECT_EQ(qobject_cast<QLineEdit *>(QApplication::focusWidget())
                      ? qobject_cast<QLineEdit *>(QApplication::focusWidget())->text()
                      : QString(),
                  importe);
        return id;
    }
    // Reads the stored amount by SQL, so an amount that is still in the cell or in the dataset
    // does not count.
    double importeGuardado(int id) {
        return valor(QStringLiteral("SELECT IMPORTE FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = %1")
                         .arg(id))
            .toDouble();
    }
    // Closes by the given way and runs the events, because the window may be destroyed after the
    // closing call has returned. The answer to the question must be in the dialog script
    // beforehand.
    void cerrar(Cierre c) {
        switch (c) {
            case Cierre::CerrarFormulario:
                Control<QToolButton>(contratos_, "BotonCerrar")->click();
                break;
            case Cierre::CerrarLaActual:
                principal_->CerrarVentanaActual();
                break;
            case Cierre::Salir:
                principal_->close();
                break;
        }
        QApplication::processEvents();
        QApplication::processEvents();
    }

    // Becomes null when the window is destroyed, so the tests read "closed" from it and can look
    // at it after cerrar().
    QPointer<TFormMantenimientoContratos> contratos_;
};

}  // namespace

// Closing the window or the program with the contract still pending asks first:
// "Sí" stores it (over the other user's change only after the question says so),
// "No" drops it, "Cancelar" keeps the window and the edit.
TEST_F(CierreConCambiosTest, CerrarConElContratoPendientePreguntaAntesDeGrabarODescartar) {
    // The two ways a contract can be pending: a Post refused because of another user's change, or
    // an amount whose cell editor is still open and which has not been posted.
    enum class Pendiente { Conflicto, ImporteTecleado };
    struct Caso {
        const char *nombre;
        Pendiente pendiente;
        Cierre cierre;
        Answer respuesta;
    } casos[] = {
        {"conflicto, Cerrar Formulario, Sí", Pendiente::Conflicto, Cierre::CerrarFormulario, Answer::Yes},
        {"conflicto, Cerrar la Actual, No", Pendiente::Conflicto, Cierre::CerrarLaActual, Answer::No},
        {"conflicto, Salir, Cancelar", Pendiente::Conflicto, Cierre::Salir, Answer::Cancel},
        {"conflicto, Salir, Sí", Pendiente::Conflicto, Cierre::Salir, Answer::Yes},
        {"importe tecleado, Cerrar Formulario, Sí", Pendiente::ImporteTecleado, Cierre::CerrarFormulario, Answer::Yes},
        {"importe tecleado, Salir, No", Pendiente::ImporteTecleado, Cierre::Salir, Answer::No},
        {"importe tecleado, Cerrar la Actual, Cancelar", Pendiente::ImporteTecleado, Cierre::CerrarLaActual,
         Answer::Cancel},
    };
    int vuelta = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Done before the edit opens, so each case starts from the same name whatever the one
        // before stored. A later update would itself count as another user's change.
        ejecutar(QStringLiteral("UPDATE CONTRATOSCABECERA SET NOMBRE = 'Nombre inicial' WHERE CODIGO = 'DEMO-002'"));
        contratos_ = contratoEnEdicion();
        ASSERT_TRUE(contratos_);
        int vencimiento = 0;
        double antes = 0;
        // The counter advances in every case, conflicts included, so the amount cases, fifth to
        // seventh, type 205, 206 and 207. A value left by one of them cannot pass for the next.
        const QString importe = QString::number(200 + ++vuelta);
        if (c.pendiente == Pendiente::Conflicto) {
            conflictoEnElNombre();
        } else {
            contratos_->SeleccionarPestanaDatos(Control<TPestanaVencimientos>(contratos_, "TabSheetVencimientos"));
            QApplication::processEvents();
            comunes_->tVencimientos.first();
            // first() and next() lead to row 2, the row teclearImporte(2, ...) types into. Its
            // amount has to be read before the typing, as it is the value expected after "No" and
            // "Cancelar".
            comunes_->tVencimientos.next();
            antes = importeGuardado(
                comunes_->tVencimientos.fieldByName(QStringLiteral("IDCONTRATOSVENCIMIENTOS")).asInteger());
            vencimiento = teclearImporte(2, importe);
        }
        DialogService::instance().clearRecord();
        // One answer for the one question expected; the size check on the record below reports a
        // second dialog.
        DialogService::instance().setScript({c.respuesta});
        cerrar(c.cierre);

        const auto record = DialogService::instance().record();
        ASSERT_EQ(record.size(), 1) << dialogos().join('\n').toStdString();
        EXPECT_EQ(record[0].kind, ui::DialogKind::Confirmation);
        EXPECT_TRUE(record[0].text.contains(QStringLiteral("cambios sin grabar"))) << record[0].text.toStdString();
        // Both sides are booleans: the warning about the other user must be there in the conflict
        // cases and absent in the amount cases.
        EXPECT_EQ(record[0].text.contains(QStringLiteral("Otro usuario ha modificado")),
                  c.pendiente == Pendiente::Conflicto)
            << record[0].text.toStdString();
        const bool sigue = c.respuesta == Answer::Cancel;
        // The window survives "Cancelar" and goes with either of the other answers.
        EXPECT_EQ(!contratos_.isNull(), sigue);
        // The main window matters just for this way out: it stays visible if the user cancels and
        // closes otherwise. The other two ways do not touch it.
        if (c.cierre == Cierre::Salir) {
            EXPECT_EQ(principal_->isVisible(), sigue);
        }
        if (c.pendiente == Pendiente::Conflicto) {
            // A's name was already stored when the question came up, so it is what remains after
            // "No" and also after "Cancelar"; "Sí" puts B's over it.
            EXPECT_EQ(nombreGuardado(),
                      c.respuesta == Answer::Yes ? QStringLiteral("Nombre de B") : QStringLiteral("Nombre de A"));
        } else {
            EXPECT_DOUBLE_EQ(importeGuardado(vencimiento), c.respuesta == Answer::Yes ? importe.toDouble() : antes);
        }
        if (sigue) {
            ASSERT_TRUE(contratos_);
            EXPECT_TRUE(contratos_->RegistroPendiente());
            if (c.pendiente == Pendiente::Conflicto) {
                // Staying keeps B's text on screen although the database holds A's, so the user
                // can still decide.
                EXPECT_EQ(nombre().asString(), QStringLiteral("Nombre de B"));
            }
            DialogService::instance().setScript({});
            // Drops the edit that "Cancelar" kept, so that the next case's click on the side bar
            // has nothing to ask about.
            Control<ui::DBNavigator>(contratos_, "wwDBNavegador")->click(ui::DBNavigator::Cancel);
            EXPECT_FALSE(contratos_->RegistroPendiente());
        }
    }
}

// Leaving a record left in edit after a conflict, without closing: clicking the
// list tab, or moving to the next contract with the navigator. The edit is
// stored over the other user's change only after the question says so; from
// the tab, "Cancelar" stays on the record, still in edit.
TEST_F(CierreConCambiosTest, DejarElRegistroTrasUnConflictoPreguntaAntesDeGrabarEncima) {
    // The two ways of leaving the record without closing the window: its list tab, and the
    // navigator's step to the next contract.
    enum class Salida { PestanaLista, Siguiente };
    struct Caso {
        const char *nombre;
        Salida salida;
        Answer respuesta;
        bool grabado, sigueEnEdicion;
    } casos[] = {
        {"pestaña Lista, Sí", Salida::PestanaLista, Answer::Yes, true, false},
        {"pestaña Lista, No", Salida::PestanaLista, Answer::No, false, false},
        {"pestaña Lista, Cancelar", Salida::PestanaLista, Answer::Cancel, false, true},
        {"siguiente contrato, Sí", Salida::Siguiente, Answer::Yes, true, false},
        {"siguiente contrato, No", Salida::Siguiente, Answer::No, false, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ejecutar(QStringLiteral("UPDATE CONTRATOSCABECERA SET NOMBRE = 'Nombre inicial' WHERE CODIGO = 'DEMO-002'"));
        contratos_ = contratoEnEdicion();
        ASSERT_TRUE(contratos_);
        // Leaves the refused edit open. The dialogs it causes are cleared next, so the record
        // counts just the question on leaving.
        conflictoEnElNombre();
        DialogService::instance().clearRecord();
        DialogService::instance().setScript({c.respuesta});
        if (c.salida == Salida::PestanaLista) {
            QTabBar *pestanas = Control<ui::TabPages>(contratos_, "PageControl")->tabBar();
            // The tab's index is looked up from its page, so the tabs may be reordered. A mouse
            // click on the tab bar is used, and not setActivePage, because the user's way of
            // changing the page is what has to ask.
            const int lista = Control<ui::TabPages>(contratos_, "PageControl")
                                  ->indexOf(Control<QWidget>(contratos_, "TabSheetLista"));
            QTest::mouseClick(pestanas, Qt::LeftButton, {}, pestanas->tabRect(lista).center());
        } else {
            Control<ui::DBNavigator>(contratos_, "wwDBNavegador")->click(ui::DBNavigator::Next);
        }
        QApplication::processEvents();

        const auto record = DialogService::instance().record();
        ASSERT_EQ(record.size(), 1) << dialogos().join('\n').toStdString();
        EXPECT_TRUE(record[0].text.contains(QStringLiteral("Otro usuario ha modificado")))
            << record[0].text.toStdString();
        EXPECT_EQ(nombreGuardado(), c.grabado ? QStringLiteral("Nombre de B") : QStringLiteral("Nombre de A"));
        // Moving to the next contract stays on the record page, and so does a cancelled change of
        // tab. The list page is expected after "Sí" or "No" from the tab.
        EXPECT_EQ(Control<ui::TabPages>(contratos_, "PageControl")->currentWidget() ==
                      Control<QWidget>(contratos_, "TabSheetFicha"),
                  c.sigueEnEdicion || c.salida == Salida::Siguiente);
        EXPECT_EQ(contratos_->RegistroPendiente(), c.sigueEnEdicion);
        DialogService::instance().setScript({});
        // Leaves nothing pending, which is what contratoEnEdicion() needs in the next case.
        if (contratos_->RegistroPendiente())
            Control<ui::DBNavigator>(contratos_, "wwDBNavegador")->click(ui::DBNavigator::Cancel);
        // A change of tab that went through left the list in front, so the record page is brought
        // back before the next case.
        if (Control<ui::TabPages>(contratos_, "PageControl")->currentWidget() !=
            Control<QWidget>(contratos_, "TabSheetFicha"))
            Control<ui::TabPages>(contratos_, "PageControl")
                ->setActivePage(Control<QWidget>(contratos_, "TabSheetFicha"));
        QApplication::processEvents();
    }
}

// "Grabar" stores the amount typed in the due-date grid with the contract, also
// while its cell is still being edited; the window then closes unasked.
TEST_F(CierreConCambiosTest, GrabarGuardaElImporteQueSeEstaTecleandoEnLaRejilla) {
    contratos_ = contratoEnEdicion();
    ASSERT_TRUE(contratos_);
    const int vencimiento = teclearImporte(2, QStringLiteral("111"));
    DialogService::instance().clearRecord();
    // The cell editor is still open at this point, so Post has to take the text from it first;
    // otherwise the old amount would be stored.
    Control<ui::DBNavigator>(contratos_, "wwDBNavegador")->click(ui::DBNavigator::Post);
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
    // Checked before the window closes, so the amount is known to come from Post and not from the
    // closing.
    EXPECT_DOUBLE_EQ(importeGuardado(vencimiento), 111.0);
    EXPECT_FALSE(contratos_->RegistroPendiente());
    cerrar(Cierre::CerrarFormulario);
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
    EXPECT_TRUE(contratos_.isNull());
    // Read once more, since the closing must not change what was stored.
    EXPECT_DOUBLE_EQ(importeGuardado(vencimiento), 111.0);
}

// Closing the window after its list was shown and not read to its end (more
// contracts than one read brings): the closing runs while the window is whole,
// before it is destroyed, with the server's calls in the background (the close
// of a large sorted result keeps the server busy); it asks about the name typed
// in the record and stores it on "Sí" as before, and the list is read again in
// full when the window comes back.
TEST_F(CierreConCambiosTest, CerrarConLaListaAMedioLeerCierraAntesDeDestruirYGraba) {
    // Enough extra contracts for the list not to arrive in one read. The allRowsFetched check
    // further down confirms it, so a larger read size would show up there.
    const int otros = 300;
    // An anonymous Firebird block inserts the rows on the server in one statement. They copy the
    // type and customer of DEMO-002, so they belong to the same company and enter its list. The
    // counter gives the codes Z00000 to Z00299.
    ejecutar(
        QStringLiteral(
            "EXECUTE BLOCK AS\n"
            "DECLARE VARIABLE I INTEGER = 0;\n"
            "DECLARE VARIABLE TIPO INTEGER;\n"
            "DECLARE VARIABLE CLIENTE INTEGER;\n"
            "DECLARE VARIABLE CAB INTEGER;\n"
            "BEGIN\n"
            "  SELECT IDCONTRATOSTIPOS, IDCLIENTE FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002' INTO :TIPO, "
            ":CLIENTE;\n"
            "  WHILE (I < %1) DO\n"
            "  BEGIN\n"
            "    CAB = GEN_ID(GENIDCONTRATOSCABECERA, 1);\n"
            "    INSERT INTO CONTRATOSCABECERA (IDCONTRATOSCABECERA, IDCONTRATOSTIPOS, IDCLIENTE, CODIGO, NOMBRE,\n"
            "      FECHAFIRMA, CANCELADO, BORRADO, USUARIOALTA, FECHAALTA)\n"
            "    VALUES (:CAB, :TIPO, :CLIENTE, 'Z' || LPAD(:I, 5, '0'), 'Otro ' || :I, '2024-01-01', 0, 0, 1, "
            "'NOW');\n"
            "    I = I + 1;\n"
            "  END\n"
            "END")
            .arg(otros));
    // The number of contracts the list should hold: those of company 1 that are not deleted. The
    // demo's own come on top of the 300, hence the strict comparison that follows.
    const int enLaLista = contar(QStringLiteral(
        "SELECT COUNT(*) FROM CONTRATOSCABECERA C JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS "
        "WHERE T.EMPRESA = 1 AND C.BORRADO = 0"));
    ASSERT_GT(enLaLista, otros);
    auto *lista = dynamic_cast<db::SqlDataSet *>(&comunes_->qContratosCabecera);
    // A null here means that the list is not an SQL dataset, and the fetch state could not be
    // asked for.
    ASSERT_NE(lista, nullptr);
    // Changes the page through a click on its tab, as a user does, and lets the queued work run.
    // It uses contratos_, so that has to be set first.
    auto pulsarPestana = [this](QWidget *pagina) {
        QTabBar *pestanas = Control<ui::TabPages>(contratos_, "PageControl")->tabBar();
        QTest::mouseClick(
            pestanas, Qt::LeftButton, {},
            pestanas->tabRect(Control<ui::TabPages>(contratos_, "PageControl")->indexOf(pagina)).center());
        QApplication::processEvents();
    };
    struct Caso {
        const char *nombre;
        Cierre cierre;
    } casos[] = {{"Cerrar Formulario", Cierre::CerrarFormulario}, {"Cerrar la Actual", Cierre::CerrarLaActual}};
    int vuelta = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        contratos_ = contratoEnEdicion();
        ASSERT_TRUE(contratos_);
        // contratoEnEdicion() leaves the record in edit; cancelling it lets the tab change go
        // through without a question.
        Control<ui::DBNavigator>(contratos_, "wwDBNavegador")->click(ui::DBNavigator::Cancel);
        pulsarPestana(Control<QWidget>(contratos_, "TabSheetLista"));
        ASSERT_EQ(Control<ui::TabPages>(contratos_, "PageControl")->currentWidget(),
                  Control<QWidget>(contratos_, "TabSheetLista"));
        ASSERT_TRUE(lista->active());
        // The condition the whole case rests on: the list is open and has rows still to fetch.
        // With everything read, the closing would have no open cursor to deal with.
        ASSERT_FALSE(lista->allRowsFetched());
        // Returns to the record while the list stays open half read, which is how the window is
        // then closed.
        pulsarPestana(Control<QWidget>(contratos_, "TabSheetFicha"));
        ASSERT_EQ(Control<TqvDBEdit>(contratos_, "qvDBEditCodigo")->text(), QStringLiteral("DEMO-002"));
        Control<ui::DBNavigator>(contratos_, "wwDBNavegador")->click(ui::DBNavigator::Edit);
        TqvDBEdit *nombreContrato = Control<TqvDBEdit>(contratos_, "qvDBEditNombreContrato");
        // Typed through the control and not set in the field, so the text takes the user's path:
        // selecting the old name first makes the new one replace it.
        nombreContrato->setFocus();
        nombreContrato->selectAll();
        const QString tecleado = QStringLiteral("Cerrado a medio leer %1").arg(++vuelta);
        QTest::keyClicks(nombreContrato, tecleado);
        QTest::keyClick(nombreContrato, Qt::Key_Tab);  // leaving the edit writes its text to the field
        ASSERT_EQ(nombre().asString().toStdString(), tecleado.toStdString());

        // Every close of the list from here on, as the window goes.
        int cierres = 0, conLaVentanaEntera = 0, enSegundoPlano = 0, conElCursorAbierto = 0;
        // beforeClose fires while the dataset is still open, so each counter notes a condition at
        // that very moment. The lambda refers to this pass's counters, which are declared together
        // with the connection.
        const db::Connection escucha = lista->beforeClose.connect([&](db::DataSet &) {
            ++cierres;
            // Counts the closes that happen while the window exists and is still held by the
            // container, that is, before its destruction begins.
            if (contratos_ && principal_->FormContainer()->Holds(contratos_)) ++conLaVentanaEntera;
            // Setting an empty runner hands back the current one, which tells whether long calls
            // are going to the background. It has to be put back at once, or the close that
            // follows would run without it.
            const db::LongCallRunner corredor = db::setLongCallRunner({});
            if (corredor) ++enSegundoPlano;
            db::setLongCallRunner(corredor);
            if (!lista->allRowsFetched()) ++conElCursorAbierto;
        });
        DialogService::instance().clearRecord();
        DialogService::instance().setScript({Answer::Yes});
        cerrar(c.cierre);
        // With server calls in the background the window may go some time after cerrar() returns,
        // so this waits for it, up to 60 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return contratos_.isNull(); }, 60000)) << dialogos().join('\n').toStdString();

        const auto record = DialogService::instance().record();
        ASSERT_EQ(record.size(), 1) << dialogos().join('\n').toStdString();
        EXPECT_EQ(record[0].kind, ui::DialogKind::Confirmation);
        EXPECT_TRUE(record[0].text.contains(QStringLiteral("cambios sin grabar"))) << record[0].text.toStdString();
        EXPECT_EQ(nombreGuardado(), tecleado);
        EXPECT_FALSE(lista->active());
        EXPECT_FALSE(comunes_->tContratosCabecera.active());
        // Exactly one close, made with the cursor open. The two comparisons below then require
        // that same close to have had its window whole and a background runner set.
        EXPECT_EQ(cierres, 1);
        EXPECT_EQ(conElCursorAbierto, 1);
        EXPECT_EQ(conLaVentanaEntera, cierres);
        EXPECT_EQ(enSegundoPlano, cierres);
    }
    // Back again, the list reads every contract.
    contratos_ = contratos();
    ASSERT_TRUE(contratos_);
    pulsarPestana(Control<QWidget>(contratos_, "TabSheetLista"));
    ASSERT_TRUE(lista->active());
    // Equal to the count taken by SQL, so the reopened list is complete and does not stop where
    // the half-read one did.
    EXPECT_EQ(lista->recordCount(), enLaLista);
    // The name typed in the second pass, the last one stored; reopening the window has not altered
    // it.
    EXPECT_EQ(nombreGuardado(), QStringLiteral("Cerrado a medio leer 2"));
}
