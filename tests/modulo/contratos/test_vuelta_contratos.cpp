// A clerk leaves "Mantenimiento de Contratos" for another window of the program
// and comes back, with the mouse on the side bar, the menus and the windows
// menu: what was typed reaches the database only after a "Sí" (or the
// navigator's ✔), "Cancelar" stays where the clerk was, and the window comes
// back as it was left (its edit, its period, its tab and the rows of its grids).
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/ContratosConceptos.h"
#include "modulo/contratos/ContratosVencimientos.h"
#include "modulo/contratos/MantenimientoContratos.h"
#include "modulo/programa/VentanasPrograma.h"
#include "plataforma/ui/navigator.h"
#include "plataforma/ui/pages.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvFormContainer.h"
#include "tests/modulo/contratos/principal_prueba.h"
#include "tests/fixture/controles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using tarvo::test::Control;

using ui::Answer;
using ui::DialogService;

namespace {

// Runs the main program window on the demo contracts and drives it with mouse and keyboard,
// leaving the contract window for others and returning to it. Each test starts with that window
// open on contract DEMO-002, in SetUp. The tests load the dialog service with the answers it is to
// give, act, then compare three things: the questions recorded, the form now active and what SQL
// reads from the database. Script and record are shared by the whole program, so they have to be
// set before the action they are meant for.
class VueltaContratosTest : public PrincipalPrueba {
protected:
    void registrarVentanas() override {
        crearInformes();
        RegistrarVentanasPrograma();
    }
    void SetUp() override {
        PrincipalPrueba::SetUp();
        arrancarActivaConContratosDemo(1366, 768);
        DialogService::instance().setScript({});
        ASSERT_TRUE(lateral("Contratos"));
        // The condition also stores what it finds: ventana_ is looked up again at each poll until
        // the form exists, is visible and reports itself initialised. Being visible alone is not
        // enough to start on its data.
        ASSERT_TRUE(esperar([&] {
            ventana_ = principal_->findChild<TFormMantenimientoContratos *>();
            return ventana_ && ventana_->isVisible() && ventana_->Inicializada();
        }));
        // The id is read by SQL from the code, so no test depends on the number the demo data
        // happened to get.
        ASSERT_TRUE(comunes_->RxContratosCabecera.locate(QStringLiteral("IDCONTRATOSCABECERA"), idContrato()));
        QApplication::processEvents();
        // Has to come last in SetUp: some tests check at their end that nothing was asked without
        // ever clearing the record, and a dialog from the start-up would fail them.
        DialogService::instance().clearRecord();
    }

    // Keeps the event loop running while it polls, and returns as soon as the condition holds or
    // false after ms milliseconds. The condition may run many times, so it has to bear being
    // repeated.
    static bool esperar(const std::function<bool()> &condicion, int ms = 20000) {
        return QTest::qWaitFor(condicion, ms);
    }
    static void clic(QWidget *w) {
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, QPoint(w->width() / 2, w->height() / 2));
    }
    // A side-bar item clicked with the mouse; false when there is none.
    bool lateral(const char *texto) {
        QAbstractButton *b = principal_->BotonLateral(QString::fromUtf8(texto));
        if (!b) return false;
        clic(b);
        // Lets events already queued by the click run before the caller looks at the active form.
        // True means only that the item was there and was clicked; a refused exit also gives true.
        QApplication::processEvents();
        return true;
    }
    // An entry of the windows menu, popped up from the side bar and clicked.
    bool menuVentanas(const QString &titulo) {
        if (!lateral("Ventanas")) return false;
        QMenu *m = principal_->PopupMenuVentanas();
        if (!esperar([m] { return m->isVisible(); })) return false;
        for (QAction *a : m->actions()) {
            // Accepts a title alone or one with something before it: "1 Mantenimiento de
            // Contratos" would match "Mantenimiento de Contratos". The space in front keeps a
            // title from matching the tail of a longer word.
            if (a->text().endsWith(QLatin1Char(' ') + titulo) || a->text() == titulo) {
                // The click goes to the menu at the place where the entry is drawn, so the popup
                // handles it and closes as it does under a real mouse.
                QTest::mouseClick(m, Qt::LeftButton, Qt::NoModifier, m->actionGeometry(a).center());
                QApplication::processEvents();
                return true;
            }
        }
        // A popup left open would take the clicks that follow, so it is closed before reporting
        // that the entry is missing.
        m->close();
        return false;
    }
    QVariant idContrato() {
        return valor(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'"));
    }
    // Reads the table and not the dataset, so a name typed but not stored does not show here.
    // Trimming is harmless to the comparisons because the texts the tests add end in a digit.
    QString nombreGuardado() {
        return valor(QStringLiteral("SELECT NOMBRE FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'"))
            .toString()
            .trimmed();
    }
    // May be null when no form is active, which is why most waits test it before asking for its
    // name.
    QWidget *actual() { return principal_->FormContainer()->ActiveForm(); }
    // ✎, then text added to "Nombre" with the keyboard and the field left with Tab.
    void editarNombre(const QString &anadido) {
        clic(Control<ui::DBNavigator>(ventana_, "wwDBNavegador")->button(ui::DBNavigator::Edit));
        // A failure here leaves only this helper, not the test that called it. The caller then
        // stops at its own check of the name on screen.
        ASSERT_EQ(comunes_->tContratosCabecera.state(), db::State::Edit) << dialogos().join('\n').toStdString();
        TqvDBEdit *nombre = Control<TqvDBEdit>(ventana_, "qvDBEditNombreContrato");
        clic(nombre);
        // The click lands in the middle of the field and may put the cursor inside the text; End
        // makes sure the addition goes after the stored name.
        QTest::keyClick(nombre, Qt::Key_End);
        QTest::keyClicks(nombre, anadido);
        QTest::keyClick(nombre, Qt::Key_Tab);
    }
    QString nombreEnPantalla() { return Control<TqvDBEdit>(ventana_, "qvDBEditNombreContrato")->text(); }

    // Turns null by itself if the form is destroyed, so a comparison with the active form fails
    // cleanly and does not use a dead pointer.
    QPointer<TFormMantenimientoContratos> ventana_;
};

}  // namespace

// Going to another window with a name typed asks first: "Cancelar" stays on the
// contract, in edit, and the other window is not opened; "No" drops the name;
// "Sí" stores it. Coming back afterwards stores nothing and asks nothing.
TEST_F(VueltaContratosTest, IrAOtraVentanaConCambiosPreguntaYCancelarSeQuedaEnElContrato) {
    struct Salida {
        const char *nombre;
        std::function<bool()> ir;
        QString objeto;  // the window that opens
    };
    const Salida salidas[] = {
        {"lateral Facturar", [&] { return lateral("Facturar"); }, QStringLiteral("FormMantenimientoGenerarAlbaranes")},
        {"lateral Vencimientos", [&] { return lateral("Vencimientos"); },
         QStringLiteral("FormConsultasVencimientosClientes")},
        {"menú Tipos Contratos",
         [&] {
             // Triggers the action directly and returns true whatever the answer to the question
             // was; whether the other window opened is checked afterwards in the loop.
             principal_->AccionMenu(QStringLiteral("Contratos/Tipos Contratos"))->trigger();
             return true;
         },
         QStringLiteral("FormMantenimientoTiposContratos")},
    };
    struct Respuesta {
        const char *nombre;
        Answer respuesta;
        bool sale, guardado;
    } respuestas[] = {
        {"Cancelar", Answer::Cancel, false, false},
        {"No", Answer::No, true, false},
        {"Sí", Answer::Yes, true, true},
    };
    int vuelta = 0;
    for (const Salida &s : salidas) {
        for (const Respuesta &r : respuestas) {
            SCOPED_TRACE(testing::Message() << s.nombre << ", " << r.nombre);
            // Read again in each round, because a "Sí" in an earlier one has changed the stored
            // name.
            const QString antes = nombreGuardado();
            // A number of its own for each round tells its text from that of the others. Rounds 1
            // and 2 drop " v1" and " v2", round 3 stores " v3", so round 4 starts from a name
            // ending in " v3" and types " v4". After the nine rounds the name has gained " v3 v6
            // v9".
            const QString anadido = QStringLiteral(" v%1").arg(++vuelta);
            editarNombre(anadido);
            ASSERT_EQ(nombreEnPantalla(), antes + anadido);
            DialogService::instance().setScript({r.respuesta});
            // Cleared right before leaving, so that the single question expected below can come
            // only from this exit and not from the editing.
            DialogService::instance().clearRecord();
            ASSERT_TRUE(s.ir());
            const auto record = DialogService::instance().record();
            ASSERT_EQ(record.size(), 1) << dialogos().join('\n').toStdString();
            EXPECT_TRUE(
                record[0].text.contains(QStringLiteral("Hay cambios sin grabar en \"Mantenimiento de Contratos\"")))
                << record[0].text.toStdString();
            EXPECT_EQ(nombreGuardado(), r.guardado ? antes + anadido : antes);
            if (!r.sale) {
                EXPECT_EQ(actual(), ventana_.data()) << "«Cancelar» abre la otra ventana";
                EXPECT_TRUE(ventana_->RegistroPendiente());
                EXPECT_EQ(nombreEnPantalla(), antes + anadido);
                // ✗ drops it: nothing was stored.
                DialogService::instance().setScript({});
                // Also gets the contract out of edit, so the next round can press ✎ from a clean
                // state. There is no way back to test here, since the window was never left.
                clic(Control<ui::DBNavigator>(ventana_, "wwDBNavegador")->button(ui::DBNavigator::Cancel));
                EXPECT_FALSE(ventana_->RegistroPendiente());
                EXPECT_EQ(nombreGuardado(), antes);
                continue;
            }
            ASSERT_TRUE(esperar([&] { return actual() && actual()->objectName() == s.objeto; }))
                << (actual() ? actual()->objectName().toStdString() : std::string("ninguna"));
            EXPECT_FALSE(ventana_->RegistroPendiente());
            // Back: nothing asked, nothing more stored.
            DialogService::instance().setScript({});
            DialogService::instance().clearRecord();
            ASSERT_TRUE(lateral("Contratos"));
            ASSERT_EQ(actual(), ventana_.data());
            EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
            EXPECT_EQ(nombreGuardado(), r.guardado ? antes + anadido : antes);
            // After "No" this shows that the dropped text is gone from the field too, and after
            // "Sí" that the field agrees with the table.
            EXPECT_EQ(nombreEnPantalla(), nombreGuardado());
        }
    }
}

// ✎ alone (nothing typed) goes to another window unasked and comes back still in
// edit, from the side bar and from the windows menu; "Salir" then asks nothing
// and stores nothing.
TEST_F(VueltaContratosTest, UnaEdicionSinNadaTecleadoVaYVuelveSinPreguntarNiGrabar) {
    const QString antes = nombreGuardado();
    // The name would be the same even if the untouched record had been stored, so the modification
    // date is kept as well and compared at the end.
    const QVariant modificado =
        valor(QStringLiteral("SELECT FECHAMODIFICACION FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'"));
    clic(Control<ui::DBNavigator>(ventana_, "wwDBNavegador")->button(ui::DBNavigator::Edit));
    ASSERT_TRUE(ventana_->RegistroPendiente());
    ASSERT_TRUE(lateral("Facturar"));
    ASSERT_TRUE(esperar([&] { return actual() && actual() != ventana_.data(); }));
    ASSERT_TRUE(lateral("Contratos"));
    EXPECT_EQ(actual(), ventana_.data());
    EXPECT_TRUE(ventana_->RegistroPendiente());
    ASSERT_TRUE(lateral("Vencimientos"));
    ASSERT_TRUE(esperar([&] { return actual() && actual() != ventana_.data(); }));
    ASSERT_TRUE(menuVentanas(QStringLiteral("Mantenimiento de Contratos")));
    EXPECT_EQ(actual(), ventana_.data());
    EXPECT_TRUE(ventana_->RegistroPendiente());
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
    // Has to be the last step, as it hides the main window and with it the side bar the other
    // steps click.
    ASSERT_TRUE(lateral("Salir"));
    EXPECT_FALSE(principal_->isVisible());
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
    EXPECT_EQ(nombreGuardado(), antes);
    EXPECT_EQ(valor(QStringLiteral("SELECT FECHAMODIFICACION FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'")),
              modificado);
}

// Every way out of another maintenance window of the same base, with its name
// typed: the question first; "Cancelar" keeps the window and its edit, "No"
// leaves without the name, "Sí" with it.
TEST_F(VueltaContratosTest, SalirDeUnaFormaDeDistribucionConElNombreTecleadoPreguntaPorCadaCamino) {
    // A row of the test's own, put in before any round opens the window and found later by its
    // code, so the demo data is not touched.
    ejecutar(
        QStringLiteral("INSERT INTO CONTRATOSFORMADISTRIBUCION (IDCONTRATOSFORMADISTRIBUCION, CODIGO, NOMBRE, "
                       "EMPRESA) VALUES (GEN_ID(GENIDCONTRATOSFORMADISTRIBUCION, 1), 'VUEL', 'Forma de vuelta', 1)"));
    auto guardado = [&] {
        return valor(QStringLiteral("SELECT NOMBRE FROM CONTRATOSFORMADISTRIBUCION WHERE CODIGO = 'VUEL'"))
            .toString()
            .trimmed();
    };
    // The way out receives the window it has to leave; cierraPrograma says whether the main window
    // should be hidden once the exit goes through.
    struct Camino {
        const char *nombre;
        std::function<void(QWidget *)> salir;
        bool cierraPrograma;
    };
    const Camino caminos[] = {
        {"Cerrar Formulario",
         [&](QWidget *w) {
             clic(w->findChild<ui::DBNavigator *>(QStringLiteral("wwDBNavegador"))
                      ->findChild<QToolButton *>(QStringLiteral("BotonCerrar")));
         },
         false},
        {"Ctrl+F4", [&](QWidget *) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4, Qt::ControlModifier); },
         false},
        {"Cerrar Ventanas Abiertas", [&](QWidget *) { menuVentanas(QStringLiteral("Cerrar Ventanas Abiertas")); },
         false},
        {"lateral Facturar", [&](QWidget *) { lateral("Facturar"); }, false},
        {"menú de ventanas, contratos",
         [&](QWidget *) { EXPECT_TRUE(menuVentanas(QStringLiteral("Mantenimiento de Contratos"))); }, false},
        {"Salir", [&](QWidget *) { lateral("Salir"); }, true},
    };
    struct Respuesta {
        const char *nombre;
        Answer respuesta;
        bool sale, guarda;
    } respuestas[] = {
        {"Cancelar", Answer::Cancel, false, false}, {"No", Answer::No, true, false}, {"Sí", Answer::Yes, true, true}};
    // Six ways by three answers make eighteen rounds on the same row. Only each third one stores,
    // so "Forma de vuelta" becomes "Forma de vuelta 3", then "Forma de vuelta 3 6", and ends with
    // " 3 6 9 12 15 18" added.
    int vuelta = 0;
    for (const Camino &c : caminos) {
        for (const Respuesta &r : respuestas) {
            SCOPED_TRACE(testing::Message() << c.nombre << ", " << r.nombre);
            // "Salir" answered with "No" hides the main window, and the "Sí" round that follows
            // needs it on screen again to click the side bar.
            if (!principal_->isVisible()) principal_->show();
            // The contract window behind, for the windows menu to go back to.
            ASSERT_TRUE(lateral("Contratos"));
            principal_->AccionMenu(QStringLiteral("Contratos/Formas Distribución"))->trigger();
            // Some ways out may destroy the window, so it is held by a pointer that turns null;
            // the wait below fills it at each poll.
            QPointer<QWidget> w;
            ASSERT_TRUE(esperar([&] {
                w = actual();
                return w && w->objectName() == QStringLiteral("FormMantenimientoFormaDistribucion") && w->isVisible();
            }));
            ASSERT_TRUE(comunes_->tFormasDistribucion.locate(QStringLiteral("CODIGO"), QStringLiteral("VUEL")));
            // nav and nombre are plain pointers to children of the window. They may be used after
            // the exit only in the "Cancelar" branch, once w is known to be alive.
            auto *nav = w->findChild<ui::DBNavigator *>(QStringLiteral("wwDBNavegador"));
            clic(nav->button(ui::DBNavigator::Edit));
            auto *nombre = w->findChild<TqvDBEdit *>(QStringLiteral("qvDBEditNombre"));
            ASSERT_NE(nombre, nullptr);
            const QString antes = guardado();
            const QString anadido = QStringLiteral(" %1").arg(++vuelta);
            clic(nombre);
            QTest::keyClick(nombre, Qt::Key_End);
            QTest::keyClicks(nombre, anadido);
            QTest::keyClick(nombre, Qt::Key_Tab);
            DialogService::instance().setScript({r.respuesta});
            DialogService::instance().clearRecord();
            c.salir(w);
            QApplication::processEvents();
            // processEvents does not carry out deletions asked for with deleteLater, so they are
            // sent here by hand. Without this a closed window could still seem to exist in the
            // checks below.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            const auto record = DialogService::instance().record();
            ASSERT_EQ(record.size(), 1) << dialogos().join('\n').toStdString();
            EXPECT_TRUE(record[0].text.contains(QStringLiteral("Hay cambios sin grabar")))
                << record[0].text.toStdString();
            EXPECT_EQ(guardado(), r.guarda ? antes + anadido : antes);
            if (!r.sale) {
                ASSERT_TRUE(w);
                EXPECT_EQ(actual(), w.data());
                EXPECT_TRUE(principal_->isVisible());
                EXPECT_EQ(nombre->text(), antes + anadido);
                DialogService::instance().setScript({});
                // Ends the edit while the window stays open; otherwise the next round's click on
                // "Contratos" would meet unsaved changes and raise a question of its own.
                clic(nav->button(ui::DBNavigator::Cancel));
                EXPECT_EQ(guardado(), antes);
            } else {
                // A way out may destroy the window or just leave it behind another; both count as
                // having left.
                EXPECT_TRUE(w.isNull() || actual() != w.data());
                EXPECT_EQ(principal_->isVisible(), !c.cierraPrograma);
            }
            // The next round moves between windows before it sets its own answer, and should not
            // do so with this one's script.
            DialogService::instance().setScript({});
        }
    }
}

// The window comes back on the period, the inner tab and the due date it was
// left on, whichever way the clerk comes back: the side bar's "Contratos" (whose
// reopen shows the period of the current year), the windows menu, or closing
// the other window.
TEST_F(VueltaContratosTest, VuelveEnElMismoPeriodoPestanaYFila) {
    // A second period, made with "Nuevo Año" and stored with ✔.
    clic(Control<ui::DBNavigator>(ventana_, "wwDBNavegador")->button(ui::DBNavigator::Edit));
    clic(Control<QPushButton>(ventana_, "BotonAnioNuevo"));
    // The new period is for the year after the current one: run in 2030, it has to be 2031. The
    // rest of the test relies on this to tell it from the period a plain reopen would show.
    ASSERT_EQ(comunes_->tContratosFicha.fieldByName(QStringLiteral("ANIO")).asInteger(),
              QDate::currentDate().year() + 1);
    // Its due dates, made by the tab's button.
    ventana_->SeleccionarPestanaDatos(Control<TPestanaVencimientos>(ventana_, "TabSheetVencimientos"));
    clic(Control<QPushButton>(ventana_, "TabSheetVencimientos/BotonCrearVencimientos"));
    clic(Control<ui::DBNavigator>(ventana_, "wwDBNavegador")->button(ui::DBNavigator::Post));
    ASSERT_FALSE(ventana_->RegistroPendiente()) << dialogos().join('\n').toStdString();
    ASSERT_EQ(comunes_->qListaAnios.recordCount(), 2);
    struct Camino {
        const char *nombre;
        std::function<void()> irYVolver;
    };
    // An ASSERT inside these functions ends only the function, so the loop asks HasFatalFailure
    // after each call before it goes on.
    const Camino caminos[] = {
        {"Facturar y «Contratos»",
         [&] {
             ASSERT_TRUE(lateral("Facturar"));
             ASSERT_TRUE(esperar([&] { return actual() != ventana_.data(); }));
             ASSERT_TRUE(lateral("Contratos"));
         }},
        {"Vencimientos y el menú de ventanas",
         [&] {
             ASSERT_TRUE(lateral("Vencimientos"));
             ASSERT_TRUE(esperar([&] { return actual() != ventana_.data(); }));
             ASSERT_TRUE(menuVentanas(QStringLiteral("Mantenimiento de Contratos")));
         }},
        {"Facturar cerrada con Ctrl+F4",
         [&] {
             ASSERT_TRUE(lateral("Facturar"));
             ASSERT_TRUE(esperar([&] { return actual() != ventana_.data(); }));
             // The key goes to whatever has the focus, as from a real keyboard, and to the main
             // window if nothing has it, since a key cannot be sent to a null widget.
             QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : principal_.get(), Qt::Key_F4,
                             Qt::ControlModifier);
             ASSERT_TRUE(esperar([&] { return actual() == ventana_.data(); }));
         }},
    };
    for (const Camino &c : caminos) {
        SCOPED_TRACE(c.nombre);
        // The period that is not the current year's, its due dates, the second one.
        ASSERT_TRUE(comunes_->qListaAnios.locate(QStringLiteral("ANIO"), QDate::currentDate().year() + 1));
        QApplication::processEvents();
        ventana_->SeleccionarPestanaDatos(Control<TPestanaVencimientos>(ventana_, "TabSheetVencimientos"));
        QTabBar *pestanas = Control<ui::TabPages>(ventana_, "PageControlDatos")->tabBar();
        QTest::mouseClick(pestanas, Qt::LeftButton, {},
                          pestanas
                              ->tabRect(Control<ui::TabPages>(ventana_, "PageControlDatos")
                                            ->indexOf(Control<TPestanaVencimientos>(ventana_, "TabSheetVencimientos")))
                              .center());
        TqvDBGrid *g = Control<TqvDBGrid>(ventana_, "TabSheetVencimientos/qvDBGridVencimientosFicha");
        ASSERT_TRUE(esperar([&] { return comunes_->tVencimientos.active(); }));
        ASSERT_GE(comunes_->tVencimientos.recordCount(), 2);
        // Grid rows count from 0 and dataset records from 1, so row 1 here is recNo 2 below. The
        // second row is used because a dataset that was merely reopened would stand on the first,
        // and the loss of the position would go unseen.
        const QModelIndex segunda = g->model()->index(1, g->columnOf(QStringLiteral("FECHAVENCIMIENTO")));
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(segunda).center());
        // The ids of the period and the due date are kept because a year or a row number could
        // match after the return while standing on another record.
        const QVariant periodo = comunes_->tContratosFicha.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value();
        const QVariant vencimiento =
            comunes_->tVencimientos.fieldByName(QStringLiteral("IDCONTRATOSVENCIMIENTOS")).value();
        ASSERT_EQ(comunes_->tVencimientos.recNo(), 2);

        c.irYVolver();
        if (HasFatalFailure()) return;
        ASSERT_EQ(actual(), ventana_.data());
        QApplication::processEvents();
        EXPECT_EQ(comunes_->tContratosFicha.fieldByName(QStringLiteral("ANIO")).asInteger(),
                  QDate::currentDate().year() + 1);
        EXPECT_EQ(comunes_->tContratosFicha.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value(), periodo);
        EXPECT_EQ(Control<ui::TabPages>(ventana_, "PageControlDatos")->currentWidget(),
                  Control<TPestanaVencimientos>(ventana_, "TabSheetVencimientos"));
        EXPECT_EQ(comunes_->tVencimientos.fieldByName(QStringLiteral("IDCONTRATOSVENCIMIENTOS")).value(), vencimiento);
        EXPECT_EQ(g->currentRow(), 1);
        EXPECT_EQ(Control<TqvDBEdit>(ventana_, "qvDBEditCodigo")->text(), QStringLiteral("DEMO-002"));
        // The record has not been cleared since SetUp, so this also covers creating the period and
        // its due dates, and every way already tried.
        EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
    }
}
