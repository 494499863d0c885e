// The route window and its dialogs on a fresh demo database whose current
// shipping addresses all stand on form FURG and route R01, numbered 1..n: the
// selection's way out, the save question after every kind of change, the card
// and the add dialog with what they leave in the list, the customer's zone and
// the position dialog's checks.
#include "modulo/conexion/Navegacion.h"
#include "modulo/consultas/ConsultasDistribucionOrden.h"
#include "modulo/consultas/FichaCliente.h"
#include "modulo/consultas/FichaDireccionEnvio.h"
#include "modulo/datos/ListaRutaOrden.h"
#include "modulo/consultas/SeleccionDireccionRutaOrden.h"
#include "modulo/consultas/SeleccionarDireccionesEnvio.h"
#include "modulo/consultas/VentanaMoverLineaaPosicion.h"
#include "modulo/datos/DemoContratos.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvDBGrid.h"
#include "tests/fixture/controles.h"
#include "tests/fixture/fallos.h"
#include "tests/fixture/programa.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <QApplication>
#include <QCheckBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QTimer>
#include <QToolButton>

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {
// The distribution list's filter, which the contract data module keeps.
TFiltroDistribucion &Filtro() { return DatosComunes->FiltroDistribucion; }
}  // namespace

using tarvo::test::Control;

namespace {

// Acts on the next modal dialog of class D once it shows (exec() waits meanwhile).
template <class D>
void CuandoSeAbra(std::function<void(D &)> Accion) {
    // The timer has no parent and frees itself after its one use. Until then it keeps polling, so
    // each call has to be followed by the step that opens a D. Accion is copied into the
    // connection, since this function returns long before the dialog shows, and whatever Accion
    // captures by reference must still be alive then.
    auto *t = new QTimer;
    t->setInterval(5);
    QObject::connect(t, &QTimer::timeout, [t, Accion] {
        // A modal window of another class fails the cast and the timer goes on ticking, so a
        // message shown earlier does not use up the action.
        if (auto *d = qobject_cast<D *>(QApplication::activeModalWidget())) {
            // Stopped before Accion runs: Accion may open a further modal dialog, whose event loop
            // would let this timer tick again and run the action a second time.
            t->stop();
            t->deleteLater();
            // Accion runs inside the dialog's own event loop. It has to end by closing the dialog,
            // or the click that opened it never returns to the test.
            Accion(*d);
        }
    });
    t->start();
}

// The main window's part the route window asks of: which windows it closed.
struct NavegacionAnotada : INavegacion {
    // One entry per call, in call order. The pointers are only counted, never followed.
    QList<QWidget *> cerradas;
    void VolverFormularioAnterior(QWidget *Formulario) override { cerradas << Formulario; }
    void MostrarMenuVentanas() override {}
    void AbrirMantenimientoListados(int, int) override {}
    void AbrirMantenimientoFormularios(int, int) override {}
};

// Types a code into a lookup edit and leaves it, as a user would.
void Teclear(TqvDBEditLookup *e, const QString &Texto) {
    // DoExit is called directly, so the code is handled at once, without another control having to
    // take the focus.
    e->setFocus();
    e->setText(Texto);
    e->DoExit();
}

// Tests of the route window over a fixed state: every address ticked, on form 901 and route 1,
// with ORDEN from 1 up. The window and the tests work on the same data set of comunes_, so a test
// can place the current row itself and then press the window's buttons.
class VentanasDistribucion : public DatosComunesPrueba {
protected:
    // The base's SetUp goes first because the demo contracts are created through comunes_. A
    // failed ASSERT here keeps the test body from running, while TearDown still runs and copes
    // with a window never made.
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        ASSERT_GT(CrearContratosDemo(*comunes_), 0);
        // Commits the demo rows, so that other transactions can read them, and keeps this
        // transaction open for further work.
        DatosSesion->IBTransaccion.commitRetaining();
        // The ids 901 and 902 are fixed here because the tests compare the filter and the stored
        // rows with them: 901 is the form the lists are loaded for, 902 the other one an address
        // can go to.
        ejecutar(
            "INSERT INTO CONTRATOSFORMADISTRIBUCION (IDCONTRATOSFORMADISTRIBUCION, CODIGO, NOMBRE, EMPRESA) "
            "VALUES (901, 'FURG', 'Reparto en furgoneta', 1)");
        ejecutar(
            "INSERT INTO CONTRATOSFORMADISTRIBUCION (IDCONTRATOSFORMADISTRIBUCION, CODIGO, NOMBRE, EMPRESA) "
            "VALUES (902, 'CORR', 'Correo', 1)");
        // Numbers the addresses in IDENVIOS order, without gaps: with ids 7, 9 and 12 they get
        // ORDEN 1, 2 and 3. ENVIARSN = 1 on all of them lets a test count the unticked ones from
        // zero.
        ejecutar(
            "EXECUTE BLOCK AS DECLARE I INTEGER = 0; DECLARE ID INTEGER; BEGIN "
            "FOR SELECT IDENVIOS FROM CONTRATOSENVIOS ORDER BY IDENVIOS INTO :ID DO BEGIN I = I + 1; "
            "UPDATE CONTRATOSENVIOS SET ORDEN = :I, ENVIARSN = 1, IDFORMADISTRIBUCION = 901, IDRUTA = 1 "
            "WHERE IDENVIOS = :ID; END END");
        // Drops whatever the preparation showed, so that titulos() holds only the dialogs the test
        // itself brought up.
        ui::DialogService::instance().clearRecord();
    }
    void TearDown() override {
        // The window goes before the base takes down the data module whose data sets it shows.
        ventana_.reset();
        DatosComunesPrueba::TearDown();
    }

    // The rows behind the window's grid. Moving this cursor changes the row the window's buttons
    // act on, and a posted change stays in the list until the window saves it.
    db::DataSet &l() { return comunes_->RxDireccionesRutaOrden; }
    int idActual() { return l().fieldByName("IDCONTRATOSENVIOS").asInteger(); }

    // The window shown, its selection answered by Accion once it opens by itself.
    void Abrir(std::function<void(TFormSeleccionDireccionRutaOrden &)> Accion) {
        // Set by the action and watched by the wait below: without it the wait could end before
        // the selection had opened at all.
        bool hecho = false;
        // Armed before the window exists, since the window opens its selection without being
        // asked, some time after it is shown.
        CuandoSeAbra<TFormSeleccionDireccionRutaOrden>([&](TFormSeleccionDireccionRutaOrden &d) {
            Accion(d);
            hecho = true;
        });
        ventana_ = std::make_unique<TFormConsultasDistribucionOrden>();
        ventana_->resize(1100, 700);
        ventana_->show();
        // Waits for both things: the action has run and no modal window is left. Only then has the
        // dialog's answer reached the list.
        ASSERT_TRUE(QTest::qWaitFor([&] { return hecho && !QApplication::activeModalWidget(); }, 5000));
    }
    // The selection of form FURG on today, through the dialog.
    static void ElegirFurgoneta(TFormSeleccionDireccionRutaOrden &d) {
        Teclear(Control<TqvDBEditLookup>(d, "qvDBEditLookupTipoDistribucion"), "FURG");
        Control<QPushButton>(d, "btnRenovar")->click();
    }
    // The total as the window displays it, not a count of the rows, so a label left behind by a
    // change shows up. An empty or non-numeric text gives 0.
    int total() { return Control<QLineEdit>(ventana_, "qvDBEditTotalIncIPC")->text().toInt(); }
    // The titles in the order shown since the last clearRecord(). Comparing the whole list also
    // catches a dialog too many.
    QStringList titulos() {
        QStringList r;
        for (const ui::ShownDialog &d : ui::DialogService::instance().record()) r << d.title;
        return r;
    }

    // Owned by the test and not by a main window, so it outlives its own "Cerrar".
    std::unique_ptr<TFormConsultasDistribucionOrden> ventana_;
};

// Cancels twice: the selection that opens with the window, and a later one over a list already
// loaded.
TEST_F(VentanasDistribucion, LaSeleccionSePuedeCancelarSinCambiarNada) {
    // Without a form "Previsualizar" says so and keeps the dialog; "Cancelar" leaves.
    ui::DialogService::instance().setScript({ui::Answer::OK});
    Abrir([](TFormSeleccionDireccionRutaOrden &d) {
        // The notice is answered by the scripted OK within this click, so the next line sees the
        // dialog as it stands after the refusal.
        Control<QPushButton>(d, "btnRenovar")->click();
        EXPECT_TRUE(d.isVisible());
        // A setting is changed on purpose before leaving: the filter checked below must still hold
        // the old value, which shows that the dialog's controls do not reach it on "Cancelar".
        Control<QCheckBox>(d, "CheckBoxClientesTodos")->click();
        Control<QAbstractButton>(d, "BotonCancelar")->click();
    });
    EXPECT_EQ(titulos(), QStringList{QStringLiteral("Seleccionar Forma Distribución")});
    // The context as the window's creation left it: every range open, no form.
    EXPECT_TRUE(Filtro().ClientesTodos);
    EXPECT_EQ(Filtro().IdFormaDistribucion, 0);
    EXPECT_TRUE(Control<QLabel>(ventana_, "LabelFormaDistribucion")->text().isEmpty());
    EXPECT_EQ(total(), 0);  // no address is without a form
    EXPECT_FALSE(ventana_->DatosModificadosSN());

    // A form chosen: its addresses; cancelling the next selection keeps them.
    const int vigentes = contar(
        "SELECT COUNT(*) FROM CONTRATOSENVIOS E JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = "
        "E.IDCONTRATOSFICHA WHERE F.FECHAINICIO <= CAST('TODAY' AS DATE) AND F.FECHAFIN >= CAST('TODAY' AS DATE)");
    // The expected total comes from the database itself: addresses whose contract is running
    // today, both end dates included. The minimum keeps the comparison from passing on a nearly
    // empty list.
    ASSERT_GE(vigentes, 8);
    // Armed before the click, because the click runs the modal dialog and returns only once it is
    // closed. The checks after it therefore see the reloaded list.
    CuandoSeAbra<TFormSeleccionDireccionRutaOrden>(ElegirFurgoneta);
    Control<QToolButton>(ventana_, "SpeedButtonSeleccionConsulta")->click();
    EXPECT_EQ(Control<QLabel>(ventana_, "LabelFormaDistribucion")->text(), QStringLiteral("Reparto en furgoneta"));
    EXPECT_EQ(Filtro().IdFormaDistribucion, 901);
    EXPECT_EQ(total(), vigentes);
    CuandoSeAbra<TFormSeleccionDireccionRutaOrden>([](TFormSeleccionDireccionRutaOrden &d) {
        // The edit opens with the chosen form's name, not with the code FURG that was typed.
        EXPECT_EQ(Control<TqvDBEditLookup>(d, "qvDBEditLookupTipoDistribucion")->text(),
                  QStringLiteral("Reparto en furgoneta"));
        // Emptied and then cancelled: had the dialog written to the filter, the form would be 0
        // below instead of 901.
        Control<TqvDBEditLookup>(d, "qvDBEditLookupTipoDistribucion")->clear();
        Control<QAbstractButton>(d, "BotonCancelar")->click();
    });
    Control<QToolButton>(ventana_, "SpeedButtonSeleccionConsulta")->click();
    EXPECT_EQ(Filtro().IdFormaDistribucion, 901);
    EXPECT_EQ(total(), vigentes);
}

// Gathers two unsaved changes, a cleared tick and a moved row, and then presses "Cerrar" over them
// once for each answer.
TEST_F(VentanasDistribucion, CadaCambioDelUsuarioPreguntaAlSalir) {
    Abrir(ElegirFurgoneta);
    ASSERT_GT(total(), 3);
    // Ticking "Enviar" with the mouse on the current row.
    TqvDBGrid *g = Control<TqvDBGrid>(ventana_, "qvDBGridConsulta");
    // The first row has to be the current one, and the grid has to have caught up with it, before
    // the cell's place is worked out.
    l().first();
    QApplication::processEvents();
    // Row 0, column 0, the "Enviar" box. visualRect gives viewport coordinates, which is why the
    // click goes to the viewport and not to the grid.
    const QRect celda = g->visualRect(g->model()->index(0, 0));
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, celda.center());
    QApplication::processEvents();
    // The click can leave the row in edit mode; posting it puts the new tick in the list.
    if (l().isEditing()) l().post();
    EXPECT_EQ(l().fieldByName("ENVIARSN").asInteger(), 0);
    EXPECT_TRUE(ventana_->DatosModificadosSN());
    // The last address moved to the first place through its dialog.
    ASSERT_TRUE(l().locate("ORDEN", total()));
    // The row is remembered by its id, since the move is about to change its ORDEN.
    const int movida = idActual();
    CuandoSeAbra<TFormVentanaMoverLineaaPosicion>([](TFormVentanaMoverLineaaPosicion &d) {
        Control<QLineEdit>(d, "EditNumeroLinea")->setText("1");
        Control<QAbstractButton>(d, "BitBtnAceptar")->click();
    });
    Control<QPushButton>(ventana_, "Button3")->click();
    // The move shows in the list at once while the database keeps the old position, which the next
    // query reads as the reference for the three answers.
    ASSERT_EQ(l().fieldByName("ORDEN").asInteger(), 1);
    const QString sqlOrden = QStringLiteral("SELECT ORDEN FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(movida);
    const int ordenAntes = valor(sqlOrden).toInt();
    // If the stored position were already 1, a save could not be told from no save.
    ASSERT_NE(ordenAntes, 1);

    // Takes the main window's place: closing is only noted, so the same window can be closed again
    // with the next answer.
    NavegacionAnotada navegacion;
    EstablecerNavegacion(&navegacion);
    // "Cerrar" asks Sí / No / Cancelar: Cancelar stays on the window with the
    // changes, No leaves without writing, Sí writes and leaves.
    const struct {
        // The order of the cases matters. Cancel and No leave the changes pending for the next
        // round; Yes saves them, after which there would be nothing left to ask about, so it comes
        // last.
        ui::Answer respuesta;
        bool cierra, graba;
    } casos[] = {{ui::Answer::Cancel, false, false}, {ui::Answer::No, true, false}, {ui::Answer::Yes, true, true}};
    for (const auto &c : casos) {
        // Names the answer in any failure message, as all three rounds share the same checks.
        SCOPED_TRACE(ui::DialogService::answerName(c.respuesta).toStdString());
        ui::DialogService::instance().clearRecord();
        navegacion.cerradas.clear();
        // The first answer is for the question; the OK is there for a message that may follow the
        // save.
        ui::DialogService::instance().setScript({c.respuesta, ui::Answer::OK});
        Control<QToolButton>(ventana_, "SpeedButtonCerrar")->click();
        ASSERT_FALSE(ui::DialogService::instance().record().isEmpty());
        // Only the first dialog is looked at: the question has to come before anything else.
        const ui::ShownDialog &pregunta = ui::DialogService::instance().record().first();
        EXPECT_EQ(pregunta.title, QStringLiteral("Confirmación"));
        EXPECT_EQ(navegacion.cerradas.size(), c.cierra ? 1 : 0);
        // SetUp ticked every address, so the count is 0 until the save writes the single one
        // unticked above.
        EXPECT_EQ(contar("SELECT COUNT(*) FROM CONTRATOSENVIOS WHERE ENVIARSN = 0"), c.graba ? 1 : 0);
        EXPECT_EQ(valor(sqlOrden).toInt(), c.graba ? 1 : ordenAntes);
        // "No" writes nothing and does not discard either: the changes still count as pending
        // afterwards.
        EXPECT_EQ(ventana_->DatosModificadosSN(), !c.graba);
    }
    // The registered object is a local of this test, so it is withdrawn before it goes out of
    // scope.
    EstablecerNavegacion(nullptr);
}

TEST_F(VentanasDistribucion, OtrasFechasOfrecenGuardarAntesDeRecargar) {
    Abrir(ElegirFurgoneta);
    l().first();
    const int id = idActual();
    // Changed through the data set, as an edit in the grid would do: the post reaches the list and
    // marks it as changed, but not yet the database.
    l().edit();
    l().fieldByName("OBSERVACIONES").setValue(QStringLiteral("Portería"));
    l().post();
    ASSERT_TRUE(ventana_->DatosModificadosSN());
    // Another end date reloads the list: the change is saved first when the user says so.
    ui::DialogService::instance().setScript({ui::Answer::OK});
    CuandoSeAbra<TFormSeleccionDireccionRutaOrden>([](TFormSeleccionDireccionRutaOrden &d) {
        Control<QRadioButton>(d, "suiRadioButtonConsultaDesde")->setChecked(true);
        // One day more than the date the dialog opens with. The form stays the same, so the new
        // end date is what makes this selection differ from the loaded one.
        Control<TqvDBDateTimePicker>(d, "DateTimePickerConsultaHasta")
            ->setValue(Control<TqvDBDateTimePicker>(d, "DateTimePickerConsultaHasta")->value().addDays(1));
        Teclear(Control<TqvDBEditLookup>(d, "qvDBEditLookupTipoDistribucion"), "FURG");
        Control<QPushButton>(d, "btnRenovar")->click();
    });
    Control<QToolButton>(ventana_, "SpeedButtonSeleccionConsulta")->click();
    // The save question and nothing else: this way of saving shows no notice of its own
    // afterwards.
    EXPECT_EQ(titulos(), QStringList{QStringLiteral("Confirmación")});
    // Read from the database, because the reloaded list alone would not tell whether the remark
    // was written or merely kept.
    EXPECT_EQ(valor(QStringLiteral("SELECT OBSERVACIONES FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(id)).toString(),
              QStringLiteral("Portería"));
    EXPECT_FALSE(ventana_->DatosModificadosSN());
    // The range began as a single day, so moving its end by one puts it exactly one day after the
    // start.
    EXPECT_EQ(Filtro().FechaFin, Filtro().FechaInicio.addDays(1));
}

// Follows one address through the card and then through the window's save, looking at the
// database, the list and the labels on the way.
TEST_F(VentanasDistribucion, LaFichaYAnadirDejanLaListaAlDia) {
    Abrir(ElegirFurgoneta);
    // The card: new remarks and name reach the database, the row and the labels.
    l().first();
    const int id = idActual();
    // Kept to check at the end that neither the card nor the save moved the address.
    const int orden = l().fieldByName("ORDEN").asInteger();
    // The card edits comunes_->tEnvio, so setting its fields here does what typing in the card's
    // controls would.
    CuandoSeAbra<TFormFichaDireccionEnvio>([this](TFormFichaDireccionEnvio &f) {
        comunes_->tEnvio.fieldByName("NOMBREDIRECCION").setValue(QStringLiteral("Recepción nueva"));
        comunes_->tEnvio.fieldByName("OBSERVACIONES").setValue(QStringLiteral("Llamar antes"));
        Control<QAbstractButton>(f, "BitBtnAceptar")->click();
    });
    Control<QPushButton>(ventana_, "Button2")->click();
    // The card has already written its data, as the next check shows, and still the window counts
    // as changed until its own save.
    EXPECT_TRUE(ventana_->DatosModificadosSN());
    EXPECT_EQ(valor(QStringLiteral("SELECT OBSERVACIONES FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(id)).toString(),
              QStringLiteral("Llamar antes"));
    // Looked up by id, so the check does not depend on where the cursor stands after the card.
    ASSERT_TRUE(l().locate("IDCONTRATOSENVIOS", id));
    EXPECT_EQ(l().fieldByName("NOMBREDIRECCION").asString(), QStringLiteral("Recepción nueva"));
    EXPECT_EQ(l().fieldByName("OBSERVACIONES").asString(), QStringLiteral("Llamar antes"));
    // Builds the label rows afresh, to see that the new name gets there before the window is
    // saved.
    comunes_->GenerarEtiquetasRutaOrden(1);
    ASSERT_TRUE(comunes_->RxEtiquetas.locate("IDENVIOS", id));
    EXPECT_EQ(comunes_->RxEtiquetas.fieldByName("NOMBREDIRECCION").asString(), QStringLiteral("Recepción nueva"));
    // The save writes nothing over it.
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    // Saves with the card's remark in the row. Had the list kept the old text, this save would put
    // it back over "Llamar antes".
    Control<QPushButton>(ventana_, "Button5")->click();
    EXPECT_EQ(valor(QStringLiteral("SELECT OBSERVACIONES FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(id)).toString(),
              QStringLiteral("Llamar antes"));
    EXPECT_EQ(valor(QStringLiteral("SELECT ORDEN FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(id)).toInt(), orden);
    EXPECT_FALSE(ventana_->DatosModificadosSN());
}

// The card takes an address to another distribution form: it leaves the list's total.
TEST_F(VentanasDistribucion, LaFichaQueCambiaLaFormaDejaElTotalAlDia) {
    Abrir(ElegirFurgoneta);
    // Taken before the change, so the test needs no fixed number of demo addresses.
    const int antes = total();
    ASSERT_GT(antes, 1);
    l().first();
    CuandoSeAbra<TFormFichaDireccionEnvio>([this](TFormFichaDireccionEnvio &f) {
        // The list is loaded for form 901, so an address on 902 no longer belongs to it.
        comunes_->tEnvio.fieldByName("IDFORMADISTRIBUCION").setValue(902);
        Control<QAbstractButton>(f, "BitBtnAceptar")->click();
    });
    Control<QPushButton>(ventana_, "Button2")->click();
    // The total follows on accepting the card, with no new selection: a list of 12 has to show 11.
    EXPECT_EQ(total(), antes - 1);
}

// Three levels deep: the window opens the card, and F3 in the card opens the large text. Each
// action is armed just before the step that opens its dialog.
TEST_F(VentanasDistribucion, F3AbreLasObservacionesEnGrande) {
    Abrir(ElegirFurgoneta);
    l().first();
    const int id = idActual();
    CuandoSeAbra<TFormFichaDireccionEnvio>([](TFormFichaDireccionEnvio &f) {
        // D is plain QDialog here, which matches any modal dialog. That works because no events
        // are processed between arming it and F3, so the large text is already on top when the
        // timer first ticks.
        CuandoSeAbra<QDialog>([](QDialog &d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Observaciones Etiqueta"));
            auto *m = d.findChild<QPlainTextEdit *>(QStringLiteral("MemoTexto"));
            ASSERT_NE(m, nullptr);
            m->setFocus();
            QTest::keyClicks(m, QStringLiteral("Timbre 2"));
            d.findChild<QPushButton *>(QStringLiteral("BitBtnCerrar"))->click();
        });
        Control<ui::DBMemo>(f, "MemoTextoDirObsEtiqueta")->setFocus();
        // Returns only once the large text has been closed, so the next line can read what was
        // brought back into the card's memo.
        QTest::keyClick(Control<ui::DBMemo>(f, "MemoTextoDirObsEtiqueta"), Qt::Key_F3);
        EXPECT_EQ(Control<ui::DBMemo>(f, "MemoTextoDirObsEtiqueta")->toPlainText(), QStringLiteral("Timbre 2"));
        Control<QAbstractButton>(f, "BitBtnAceptar")->click();
    });
    Control<QPushButton>(ventana_, "Button2")->click();
    // "Aceptar" in the card is enough for the text to be stored; the window's own save is not
    // pressed.
    EXPECT_EQ(valor(QStringLiteral("SELECT OBSERVACIONESETIQUETA FROM CONTRATOSENVIOS WHERE IDENVIOS = %1").arg(id))
                  .toString(),
              QStringLiteral("Timbre 2"));
}

// The list starts with two addresses on CORR and takes in two from other forms. They must change
// form but keep the route they had.
TEST_F(VentanasDistribucion, AnadirSinRutaConservaLaRuta) {
    // Two addresses on form CORR; two more go there with no route chosen: they keep route 1.
    ejecutar("UPDATE CONTRATOSENVIOS SET IDFORMADISTRIBUCION = 902 WHERE ORDEN IN (1, 2)");
    Abrir([](TFormSeleccionDireccionRutaOrden &d) {
        Teclear(Control<TqvDBEditLookup>(d, "qvDBEditLookupTipoDistribucion"), "CORR");
        Control<QPushButton>(d, "btnRenovar")->click();
    });
    ASSERT_EQ(total(), 2);
    const int antes = total();
    // The add dialog has its own data set with the addresses on offer, separate from the window's
    // list behind l().
    CuandoSeAbra<TFormSeleccionarDireccionEnvio>([](TFormSeleccionarDireccionEnvio &d) {
        // Offered: the addresses on other forms; two of them ticked.
        db::DataSet &p = d.RxDireccionesRutaOrden;
        int n = 0;
        // Stops after two ticks or at the end of the offer, whichever comes first. With fewer than
        // two on offer, the total checked below would fall short.
        for (p.first(); !p.eof() && n < 2; p.next(), ++n) {
            EXPECT_NE(p.fieldByName("IDFORMADISTRIBUCION").asInteger(), 902);
            p.edit();
            p.fieldByName("SELECCIONAR").setValue(1);
            p.post();
        }
        Control<QAbstractButton>(d, "BitBtnAceptar")->click();
    });
    Control<QPushButton>(ventana_, "BitBtn1")->click();
    EXPECT_EQ(total(), antes + 2);
    EXPECT_TRUE(ventana_->DatosModificadosSN());
    // Walks the whole list, so the two rows already there are checked along with the two added:
    // same route, and the form's name brought up to date as well.
    for (l().first(); !l().eof(); l().next()) {
        EXPECT_EQ(l().fieldByName("IDRUTA").asInteger(), 1);
        EXPECT_EQ(l().fieldByName("NOMBREFORMADISTRIBUCION").asString(), QStringLiteral("Correo"));
    }
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    Control<QPushButton>(ventana_, "Button5")->click();
    // The 2 put on CORR at the start plus the 2 added make 4, now stored. A route lost on the way
    // would lower the count.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM CONTRATOSENVIOS WHERE IDFORMADISTRIBUCION = 902 AND IDRUTA = 1"), 4);
}

// In the list, 0 stands for no form and no route; the save has to turn it into NULL and not store
// a zero.
TEST_F(VentanasDistribucion, FormaYRutaCeroSeGuardanVacias) {
    Abrir(ElegirFurgoneta);
    l().first();
    const int id = idActual();
    l().edit();
    l().fieldByName("IDFORMADISTRIBUCION").setValue(0);
    l().fieldByName("IDRUTA").setValue(0);
    l().post();
    EXPECT_TRUE(ventana_->DatosModificadosSN());
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    Control<QPushButton>(ventana_, "Button5")->click();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSENVIOS WHERE IDENVIOS = %1 AND "
                                    "IDFORMADISTRIBUCION IS NULL AND IDRUTA IS NULL")
                         .arg(id)),
              1);
}

// A save that fails halfway must leave the database as it was, the list still filtered and the
// changes still pending.
TEST_F(VentanasDistribucion, GuardarRechazadoNoEscribeNadaYConservaElFiltro) {
    Abrir(ElegirFurgoneta);
    // Position 5 has to exist in the list, since that is the one the trigger below refuses.
    ASSERT_GE(total(), 8);
    ejecutar("CREATE EXCEPTION E_NO_ORDEN 'Posición rechazada'");
    // Moving row 1 down brings the old position 6 to 5, and the update of that row is the one
    // turned away. Rows written before it have to be undone.
    ejecutar(
        "CREATE TRIGGER T_NO_ORDEN FOR CONTRATOSENVIOS BEFORE UPDATE AS BEGIN "
        "IF (NEW.ORDEN = 5) THEN EXCEPTION E_NO_ORDEN; END");
    // The sum gives away a partial save. Moving row 1 to position 10 adds 9 and takes 1 from each
    // of nine rows, 0 in all; with only some of them written the sum would differ.
    const int antes = contar("SELECT SUM(ORDEN) FROM CONTRATOSENVIOS");
    Control<QPushButton>(ventana_, "Button4")->click();  // renumber: no change, the rows are 1..n already
    ASSERT_TRUE(l().locate("ORDEN", 1));
    ventana_->Lista().MoverAPosicion(10);  // ten rows shift
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    Control<QPushButton>(ventana_, "Button5")->click();
    EXPECT_TRUE(titulos().contains(QStringLiteral("Error al Guardar")));
    EXPECT_FALSE(titulos().contains(QStringLiteral("Datos Actualizados")));
    EXPECT_EQ(contar("SELECT SUM(ORDEN) FROM CONTRATOSENVIOS"), antes);
    // The failed save must hand the list back filtered, or rows outside the selection would appear
    // in it.
    EXPECT_TRUE(l().filtered());
    EXPECT_TRUE(ventana_->DatosModificadosSN());
    // Leaving after a failed save keeps the window and its changes.
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    Control<QToolButton>(ventana_, "SpeedButtonCerrar")->click();
    EXPECT_TRUE(ventana_->DatosModificadosSN());
}

// The fault table's distribution save: each fault at its first write of the
// addresses; the engine's words reach no dialog, and a lost server or a full
// disk is said once after the question.
class FallosDistribucion : public tarvo::test::ConFallos<VentanasDistribucion> {};

// Runs once per fault of the table, each time over a list with a pending move, so that the save
// has positions to write.
TEST_P(FallosDistribucion, AlGuardarElOrden) {
    Abrir(ElegirFurgoneta);
    ASSERT_GE(total(), 8);
    Control<QPushButton>(ventana_, "Button4")->click();
    ASSERT_TRUE(l().locate("ORDEN", 1));
    ventana_->Lista().MoverAPosicion(10);
    // Set up only now, after the list is loaded and the row moved, so that the fault meets the
    // save and not the preparation.
    auto fallo = provocar("CONTRATOSENVIOS");
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK, ui::Answer::OK});
    Control<QPushButton>(ventana_, "Button5")->click();
    // The fault is ended before the outcome is checked.
    terminar(*fallo);
    comprobar(1);
}

// A TEST_P runs nothing until cases are given for its class; this line gives them.
TARVO_CASOS_FALLOS(FallosDistribucion);

// Two users order one route of form FURG, the other in a program of its own:
// both load it; this one moves row 3 to the first place; the other's
// TarvoModulo moves row 4 there and saves; this one's save is refused with the
// conflict warning, the list read again, and the stored order is the other's,
// each position held once.
TEST_F(VentanasDistribucion, OtroProgramaGuardaElOrdenDeLaRutaAntesYEsteNoLoPisa) {
    Abrir(ElegirFurgoneta);
    ASSERT_GE(total(), 8);
    // The stored positions by address id. Each call reads in a transaction of its own, so it sees
    // what the other program has committed in the meantime. The inner block lets the statement go
    // before its transaction is committed.
    const auto ordenes = [&] {
        std::map<int, int> m;
        fb::Transaction t(&db());
        t.start();
        {
            fb::Statement q(&db(), &t);
            q.prepare("SELECT IDENVIOS, ORDEN FROM CONTRATOSENVIOS WHERE IDFORMADISTRIBUCION = 901");
            q.open();
            while (q.fetch()) m[q.value(0).toInt()] = q.value(1).toInt();
        }
        t.commit();
        return m;
    };
    const std::map<int, int> antes = ordenes();
    // Stays 0 if no address holds position 4, and the lookup after the other program's run would
    // then fail.
    int cuarta = 0;
    for (const auto &[id, pos] : antes)
        if (pos == 4) cuarta = id;
    ASSERT_TRUE(l().locate("ORDEN", 3));
    // Left unsaved: this window now holds an order based on positions the other program is about
    // to replace.
    ventana_->Lista().MoverAPosicion(1);

    // Runs the real program through the listed steps: choose form FURG, go to row 4, move it to
    // position 1, save, close and quit. It has a folder of its own under the test's home and works
    // on the same database.
    const tarvo::test::TOtroUsuario otro = tarvo::test::ComoOtroUsuario(
        QStringLiteral(TARVO_MODULO_BIN), home() + QStringLiteral("/otro"), fresh().path(), 3,
        {"lateral Distribución", "espera FormConsultasDistribucionOrden", "espera FormSeleccionDireccionRutaOrden",
         "escribe qvDBEditLookupTipoDistribucion FURG", "pulsa btnRenovar", "fila qvDBGridConsulta 4", "pulsa Button3",
         "espera FormVentanaMoverLineaaPosicion", "escribe EditNumeroLinea 1", "pulsa BitBtnAceptar", "pulsa Button5",
         "pulsa SpeedButtonCerrar", "salir"});
    // If the other program fails, its errors and its texts go into the message, since nothing else
    // of that run is seen here.
    ASSERT_EQ(otro.Estado, 0) << otro.Errores.toStdString() << "\n" << otro.Textos().toStdString();
    // Without this proof that the other save went through there would be no conflict, and the rest
    // of the test would show nothing.
    ASSERT_TRUE(otro.Textos().contains(QStringLiteral("Datos Actualizados"))) << otro.Textos().toStdString();
    const std::map<int, int> suyo = ordenes();
    // The other's order as stored: the old row 4 is first, and the rows that were 1, 2 and 3
    // follow as 2, 3 and 4.
    ASSERT_EQ(suyo.at(cuarta), 1);

    ui::DialogService::instance().clearRecord();
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK, ui::Answer::OK});
    Control<QPushButton>(ventana_, "Button5")->click();
    const QStringList vistos = tarvo::test::DialogosMostrados();
    // The texts are searched and not only the titles, since the reason for the refusal is in the
    // message.
    EXPECT_TRUE(vistos.join('\n').contains(QStringLiteral("Otro usuario ha cambiado el orden de la ruta")))
        << vistos.join('\n').toStdString();
    EXPECT_FALSE(titulos().contains(QStringLiteral("Datos Actualizados")));
    // The whole map is compared, so one single position of this window's order written over the
    // other's would fail.
    EXPECT_EQ(ordenes(), suyo);
    std::set<int> posiciones;
    // insert() reports false for a position already in the set, that is, one held by two
    // addresses.
    for (const auto &[id, pos] : ordenes()) EXPECT_TRUE(posiciones.insert(pos).second) << "posición " << pos;
    // The list shows the other's order now.
    ASSERT_TRUE(l().locate("ORDEN", 1));
    // In this window's own order the first row was the old third one. Finding the old fourth there
    // shows that the list was read again.
    EXPECT_EQ(idActual(), cuarta);
}

// The position dialog opens over its window, wherever the window stands.
TEST_F(VentanasDistribucion, MoverAPosicionSeAbreSobreSuVentana) {
    Abrir(ElegirFurgoneta);
    // Off the screen's corner and within the screen, so that nothing moves the dialog but its window.
    const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
    // A quarter in from the edge and half the size: on a 1920x1080 area, a 960x540 window at (480,
    // 270). A dialog centred on it has room on every side.
    ventana_->setGeometry(pantalla.x() + pantalla.width() / 4, pantalla.y() + pantalla.height() / 4,
                          pantalla.width() / 2, pantalla.height() / 2);
    QApplication::processEvents();
    // Copied out of the action, as the dialog is closed by the time it is compared. It stays null
    // if the dialog never opened.
    QRect dialogo;
    CuandoSeAbra<TFormVentanaMoverLineaaPosicion>([&](TFormVentanaMoverLineaaPosicion &d) {
        // Lets the dialog be placed before its frame is measured.
        QApplication::processEvents();
        dialogo = d.frameGeometry();
        Control<QPushButton>(d, "BitBtnCancelar")->click();
    });
    Control<QPushButton>(ventana_, "Button3")->click();
    ASSERT_FALSE(dialogo.isNull());
    const QRect sobre = ventana_->frameGeometry();
    EXPECT_TRUE(sobre.contains(dialogo.center())) << dialogo.x() << "," << dialogo.y() << " fuera de " << sobre.x()
                                                  << "," << sobre.y() << " " << sobre.width() << "x" << sobre.height();
    // Across, the centres have to agree. The 2 pixels allow for halving odd widths; in height it
    // is enough that the centre falls within the window.
    EXPECT_LE(std::abs(dialogo.center().x() - sobre.center().x()), 2);
}

// A route whose addresses are all left out of the sending prints no blank
// sheet: the user is told there is nothing to print.
TEST_F(VentanasDistribucion, LasEtiquetasDeUnaRutaSinEnviosLoDicen) {
    Abrir(ElegirFurgoneta);
    // The ticks are posted to the list and not saved, so the stored addresses are still marked for
    // sending when the button is pressed.
    for (l().first(); !l().eof(); l().next()) {
        l().edit();
        l().fieldByName("ENVIARSN").setValue(0);
        l().post();
    }
    // Any print dialog that opened all the same is closed, so that the test goes on.
    QTimer cierre;
    // Unlike CuandoSeAbra this timer repeats and need not fire at all: the expected outcome is
    // that it never finds a dialog.
    cierre.setInterval(20);
    bool impreso = false;
    QObject::connect(&cierre, &QTimer::timeout, [&] {
        if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget())) {
            impreso = true;
            // Closing the dialog lets the click return, so an unwanted print dialog ends in a
            // failed check and not in a test that hangs.
            d->reject();
        }
    });
    cierre.start();
    ui::DialogService::instance().setScript({ui::Answer::OK});
    Control<QToolButton>(ventana_, "SpeedButton7")->click();
    // Stopped at once, so that it cannot close anything after this click.
    cierre.stop();
    EXPECT_FALSE(impreso);
    QStringList textos;
    for (const ui::ShownDialog &d : ui::DialogService::instance().record()) textos << d.text;
    // Exactly one message: the notice on its own, neither repeated nor followed by another.
    ASSERT_EQ(textos.size(), 1) << textos.join('\n').toStdString();
    EXPECT_TRUE(textos.front().contains(QStringLiteral("No hay etiquetas que imprimir")))
        << textos.front().toStdString();
}

// First something that is not a number, then a valid position, on the same row.
TEST_F(VentanasDistribucion, MoverAPosicionCompruebaElNumero) {
    Abrir(ElegirFurgoneta);
    ASSERT_TRUE(l().locate("ORDEN", 8));
    const int id = idActual();
    ui::DialogService::instance().setScript({ui::Answer::OK});
    CuandoSeAbra<TFormVentanaMoverLineaaPosicion>([](TFormVentanaMoverLineaaPosicion &d) {
        Control<QLineEdit>(d, "EditNumeroLinea")->setText("tres");
        Control<QAbstractButton>(d, "BitBtnAceptar")->click();
    });
    Control<QPushButton>(ventana_, "Button3")->click();
    // After the notice the click has returned, so the dialog is closed and the row has to be where
    // it was, with nothing to save.
    EXPECT_EQ(titulos(), QStringList{QStringLiteral("Mover a Posición")});
    EXPECT_FALSE(ventana_->DatosModificadosSN());
    ASSERT_TRUE(l().locate("IDCONTRATOSENVIOS", id));
    EXPECT_EQ(l().fieldByName("ORDEN").asInteger(), 8);
    CuandoSeAbra<TFormVentanaMoverLineaaPosicion>([](TFormVentanaMoverLineaaPosicion &d) {
        Control<QLineEdit>(d, "EditNumeroLinea")->setText("3");
        Control<QAbstractButton>(d, "BitBtnAceptar")->click();
    });
    Control<QPushButton>(ventana_, "Button3")->click();
    // The moved row is still the current one, so a further move would act on the same address.
    EXPECT_EQ(idActual(), id);
    EXPECT_EQ(l().fieldByName("ORDEN").asInteger(), 3);
    // Read in the order the list shows. Going from 8 to 3 pushes rows 3 to 7 down to 4 to 8, so
    // the positions must still run 1, 2, 3 and so on without a gap or a repeat.
    QList<int> ordenes;
    for (l().first(); !l().eof(); l().next()) ordenes << l().fieldByName("ORDEN").asInteger();
    for (int i = 0; i < ordenes.size(); ++i) EXPECT_EQ(ordenes[i], i + 1);
    EXPECT_TRUE(ventana_->DatosModificadosSN());
}

// The card is accepted three times: unchanged, with another zone and with the zone emptied.
TEST_F(VentanasDistribucion, ZonaDelClienteSoloCambiaSiSeElige) {
    Abrir(ElegirFurgoneta);
    l().first();
    const int cliente = l().fieldByName("IDCLIENTE").asInteger();
    const QString sqlZona = QStringLiteral("SELECT ZONA FROM CLIENTES WHERE IDCLIENTES = %1").arg(cliente);
    // Kept as a QVariant, so that NULL and zone 0 stay different things.
    const QVariant zona = valor(sqlZona);
    ASSERT_FALSE(zona.isNull());
    // Opened on the customer's zone; Aceptar without a change writes nothing.
    CuandoSeAbra<TFormFichaCliente>([&](TFormFichaCliente &d) {
        EXPECT_FALSE(Control<TqvDBEditLookup>(d, "qvDBEditLookupZonaCliente")->text().isEmpty());
        EXPECT_EQ(d.IdZona(), zona.toInt());
        Control<QAbstractButton>(d, "BitBtnAceptar")->click();
    });
    Control<QPushButton>(ventana_, "Button1")->click();
    // With the zone unchanged there is no question either, not only no write.
    EXPECT_TRUE(titulos().isEmpty());
    EXPECT_EQ(valor(sqlZona), zona);
    // Another zone: asked, written, and on every row of the customer.
    const int otra = zona.toInt() == 4 ? 5 : 4;
    const QString codigo = otra == 4 ? QStringLiteral("MAD") : QStringLiteral("CAT");
    ui::DialogService::instance().setScript({ui::Answer::OK});
    CuandoSeAbra<TFormFichaCliente>([&](TFormFichaCliente &d) {
        Teclear(Control<TqvDBEditLookup>(d, "qvDBEditLookupZonaCliente"), codigo);
        Control<QAbstractButton>(d, "BitBtnAceptar")->click();
    });
    Control<QPushButton>(ventana_, "Button1")->click();
    EXPECT_EQ(titulos(), QStringList{QStringLiteral("Zona del Cliente")});
    // Already stored on "Aceptar", without the window's save.
    EXPECT_EQ(valor(sqlZona).toInt(), otra);
    // The filter is lifted so that rows of the same customer outside the current selection are
    // checked too, and set again before the window goes on being used.
    l().setFiltered(false);
    for (l().first(); !l().eof(); l().next()) {
        if (l().fieldByName("IDCLIENTE").asInteger() == cliente) {
            EXPECT_EQ(l().fieldByName("CODIGOZONACLIENTE").asString(), codigo);
        }
    }
    l().setFiltered(true);
    // Emptied: no zone (NULL), not zone 0.
    ui::DialogService::instance().clearRecord();
    ui::DialogService::instance().setScript({ui::Answer::OK});
    l().first();
    CuandoSeAbra<TFormFichaCliente>([&](TFormFichaCliente &d) {
        // An empty text typed and left, as when the user deletes the code.
        Teclear(Control<TqvDBEditLookup>(d, "qvDBEditLookupZonaCliente"), QString());
        Control<QAbstractButton>(d, "BitBtnAceptar")->click();
    });
    Control<QPushButton>(ventana_, "Button1")->click();
    EXPECT_TRUE(valor(sqlZona).isNull());
    // The zone belongs to the customer and is written by the card, so it leaves nothing for the
    // window to save.
    EXPECT_FALSE(ventana_->DatosModificadosSN());
}

// The card is open on the customer's zone; another user changes that zone
// before "Aceptar": the change is not written over theirs, and it says so.
TEST_F(VentanasDistribucion, ZonaDelClienteQueOtroUsuarioCambioNoSeSobrescribe) {
    Abrir(ElegirFurgoneta);
    l().first();
    const int cliente = l().fieldByName("IDCLIENTE").asInteger();
    const QString sqlZona = QStringLiteral("SELECT ZONA FROM CLIENTES WHERE IDCLIENTES = %1").arg(cliente);
    const int zona = valor(sqlZona).toInt();
    // Three different zones: the one the card opened with, the one chosen here and the other
    // user's. The value stored at the end then tells whose change stands.
    const int otra = zona == 4 ? 5 : 4, deOtro = 6;
    ASSERT_NE(zona, deOtro);
    const QString codigo = otra == 4 ? QStringLiteral("MAD") : QStringLiteral("CAT");
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    CuandoSeAbra<TFormFichaCliente>([&](TFormFichaCliente &d) {
        Teclear(Control<TqvDBEditLookup>(d, "qvDBEditLookupZonaCliente"), codigo);
        // Written while the card is open, after the new zone is typed and before "Aceptar": the
        // card still believes in the zone it opened with.
        db().executeImmediate(
            QStringLiteral("UPDATE CLIENTES SET ZONA = %1 WHERE IDCLIENTES = %2").arg(deOtro).arg(cliente));
        Control<QAbstractButton>(d, "BitBtnAceptar")->click();
        // Closes the card if the refusal left it open, so that the click on Button1 can return.
        d.reject();
    });
    Control<QPushButton>(ventana_, "Button1")->click();
    EXPECT_EQ(valor(sqlZona).toInt(), deOtro);
    const QStringList vistos = titulos();
    // The usual question first, then the warning, which is why the last dialog's text is read.
    ASSERT_EQ(vistos.size(), 2);
    const QString aviso = ui::DialogService::instance().record().last().text;
    // The start and the end are compared apart, as the part between them depends on the customer.
    EXPECT_TRUE(aviso.startsWith(QStringLiteral("Otro usuario ha cambiado la zona del cliente ")))
        << aviso.toStdString();
    EXPECT_TRUE(aviso.endsWith(QStringLiteral("desde que se abrió su ficha: no se ha cambiado.")))
        << aviso.toStdString();
    EXPECT_FALSE(ventana_->DatosModificadosSN());
}

}  // namespace

// ---------------------------------------------------------------- the address query

#include "modulo/consultas/ConsultasDistribucion.h"
#include "modulo/datos/ModuloDatosInformes.h"
#include "qvlib/ExportacionExcell.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"

#include <QListWidget>
#include <QRadioButton>
#include <QSpinBox>

namespace {

// Tests of the address query over two known addresses. Both are on holiday and only primero_ has a
// holiday address; it is also the only one with a distribution form. The window is made last, once
// the data and the reports module are ready.
class ConsultaDirecciones : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        ASSERT_GT(CrearContratosDemo(*comunes_), 0);
        DatosSesion->IBTransaccion.commitRetaining();
        ejecutar(
            "INSERT INTO CONTRATOSFORMADISTRIBUCION (IDCONTRATOSFORMADISTRIBUCION, CODIGO, NOMBRE, EMPRESA) "
            "VALUES (901, 'FURG', 'Reparto en furgoneta', 1)");
        // The two lowest ids, whatever numbers the demo gave them.
        primero_ = valor("SELECT MIN(IDENVIOS) FROM CONTRATOSENVIOS").toInt();
        segundo_ = valor(QStringLiteral("SELECT MIN(IDENVIOS) FROM CONTRATOSENVIOS WHERE IDENVIOS > %1").arg(primero_))
                       .toInt();
        // Clears form and holiday on every address first, so that the two set up next are the only
        // special ones.
        ejecutar("UPDATE CONTRATOSENVIOS SET IDFORMADISTRIBUCION = NULL, APLICARVACACIONESSN = 0");
        ejecutar(
            QStringLiteral("UPDATE CONTRATOSENVIOS SET IDFORMADISTRIBUCION = 901 WHERE IDENVIOS = %1").arg(primero_));
        // Both on holiday over the next days; only the first has somewhere else to be sent.
        ejecutar(
            QStringLiteral("UPDATE CONTRATOSENVIOS SET APLICARVACACIONESSN = 1, FECHAINICIOVACACIONES = "
                           "CAST('TODAY' AS DATE) - 3, FECHAFINVACACIONES = CAST('TODAY' AS DATE) + 10, "
                           "DIRECCIONVACACIONES = 'C/ Playa, 1', LOCALIDADVACACIONES = 'GANDIA' WHERE IDENVIOS = %1")
                .arg(primero_));
        // Today falls inside the holiday but there is nowhere to send to, so this address should
        // get no label.
        ejecutar(QStringLiteral("UPDATE CONTRATOSENVIOS SET APLICARVACACIONESSN = 1, FECHAINICIOVACACIONES = "
                                "CAST('TODAY' AS DATE) - 3, FECHAFINVACACIONES = CAST('TODAY' AS DATE) + 10, "
                                "DIRECCIONVACACIONES = NULL WHERE IDENVIOS = %1")
                     .arg(segundo_));
        // Comes before the window, whose "Listado" ends in printing.
        crearInformes();
        ventana_ = std::make_unique<TFormConsultasDistribucion>();
        ventana_->resize(1100, 700);
        ventana_->show();
        QApplication::processEvents();
    }
    void TearDown() override {
        ventana_.reset();
        DatosComunesPrueba::TearDown();
    }
    // The ids in the order the query returns them. It leaves the cursor at the end, so whoever
    // needs a current row has to place it again.
    QList<int> listados() {
        QList<int> r;
        db::DataSet &q = ventana_->Consulta();
        for (q.first(); !q.eof(); q.next()) r << q.fieldByName("IDENVIOS").asInteger();
        return r;
    }

    int primero_ = 0, segundo_ = 0;
    std::unique_ptr<TFormConsultasDistribucion> ventana_;
};

TEST_F(ConsultaDirecciones, EtiquetasConVacacionesYCopias) {
    // Nothing to print before the first selection.
    Control<QToolButton>(ventana_, "SpeedButtonListadoConsulta")->click();
    // Either state will do: labels never built, or built and empty.
    EXPECT_FALSE(comunes_->RxEtiquetas.active() && !comunes_->RxEtiquetas.isEmpty());
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());

    Control<QToolButton>(ventana_, "SpeedButtonSeleccionConsulta")->click();
    const QList<int> ids = listados();
    ASSERT_GE(ids.size(), 3);
    ASSERT_TRUE(ids.contains(primero_) && ids.contains(segundo_));
    EXPECT_EQ(ids.last(), primero_);  // by form code: the addresses without one (NULL) come first
    // Two copies of each, one after the other; none for the address on holiday without a holiday address.
    // "Listado" with " Etiquetas": the label rows, then the print dialog (which, with
    // no template in this database, says so).
    Control<QSpinBox>(ventana_, "RxSpinEditEtiquetasCopias")->setValue(2);
    ui::DialogService::instance().setScript({ui::Answer::OK});
    Control<QToolButton>(ventana_, "SpeedButtonListadoConsulta")->click();
    ASSERT_EQ(ui::DialogService::instance().record().size(), 1);
    EXPECT_EQ(ui::DialogService::instance().record().first().title, QStringLiteral("Imprimir Listado"))
        << ui::DialogService::instance().record().first().text.toStdString();
    db::DataSet &e = comunes_->RxEtiquetas;
    // One address drops out and the rest count twice: with 10 listed, 2 * 9 = 18 rows.
    EXPECT_EQ(e.recordCount(), 2 * (ids.size() - 1));
    QList<int> etiquetas;
    for (e.first(); !e.eof(); e.next()) {
        etiquetas << e.fieldByName("IDENVIOS").asInteger();
        // Both copies are checked: the holiday street and town must have taken the place of the
        // usual ones.
        if (etiquetas.last() == primero_) {
            EXPECT_EQ(e.fieldByName("DIRECCION").asString(), QStringLiteral("C/ Playa, 1"));
            EXPECT_EQ(e.fieldByName("LOCALIDAD").asString(), QStringLiteral("GANDIA"));
        }
    }
    // primero_ comes last in the list, so its two copies must be the last two rows. Copies made in
    // a second pass over the list would put another address between them.
    EXPECT_EQ(etiquetas.mid(etiquetas.size() - 2), (QList<int>{primero_, primero_}));
    EXPECT_FALSE(etiquetas.contains(segundo_));
}

TEST_F(ConsultaDirecciones, TresCodigosConUnoVacioIncluyeLasDireccionesSinForma) {
    // The query for all forms has to be off, or the codes typed below would make no difference.
    Control<QCheckBox>(ventana_, "CheckBoxDistribucionTodos")->setChecked(false);
    Control<QRadioButton>(ventana_, "suiRadioButtonDistriTres")->setChecked(true);
    Control<QLineEdit>(ventana_, "EditDistri1")->setText("FURG");
    // ZZZ is the code of no form here. The third box stays empty, and that is what brings in the
    // addresses without a form.
    Control<QLineEdit>(ventana_, "EditDistri2")->setText("ZZZ");
    Control<QToolButton>(ventana_, "SpeedButtonSeleccionConsulta")->click();
    const int todas = listados().size();
    // Only one address has the form FURG, so three or more can only come from those without one.
    EXPECT_GE(todas, 3);
    // All three codes given: only the form's own.
    Control<QLineEdit>(ventana_, "EditDistri3")->setText("YYY");
    Control<QToolButton>(ventana_, "SpeedButtonSeleccionConsulta")->click();
    EXPECT_EQ(listados(), QList<int>{primero_});
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());
}

// Opens the export twice in the same window, before and after naming the company in the settings,
// so the setting has to be read at each export.
TEST_F(ConsultaDirecciones, ExcelDeLaEmpresaRestringidaSoloDaLaDireccion) {
    Control<QToolButton>(ventana_, "SpeedButtonSeleccionConsulta")->click();
    ASSERT_TRUE(ventana_->Consulta().active());
    const QString nif = comunes_->qEmpresas.fieldByName("NIF").asString();
    ASSERT_FALSE(nif.isEmpty());
    // Starts at -1, a count no list can give, so an export dialog that never opened fails the
    // check.
    int ofrecidas = -1;
    // Counts the columns offered and leaves without exporting. It serves both rounds.
    const auto contarOfrecidas = [&ofrecidas](TFormExportacionExcell &d) {
        ofrecidas = Control<QListWidget>(d, "ListBoxTotal")->count();
        d.reject();
    };
    CuandoSeAbra<TFormExportacionExcell>(contarOfrecidas);
    Control<QToolButton>(ventana_, "SpeedButton1")->click();
    EXPECT_GT(ofrecidas, 30);
    {
        // The block ends the IniFile before the export is opened again.
        sys::IniFile ini(sys::installFile(QStringLiteral("Tarvo.ini")));
        ini.writeString(QStringLiteral("Exportacion"), QStringLiteral("NifExcelRestringido"), nif);
    }
    CuandoSeAbra<TFormExportacionExcell>(contarOfrecidas);
    Control<QToolButton>(ventana_, "SpeedButton1")->click();
    // The same query now offers 7 columns, where the unrestricted company had more than 30.
    EXPECT_EQ(ofrecidas, 7);
    // Afterwards every column is there again.
    for (db::Field *f : ventana_->Consulta().fields()) EXPECT_TRUE(f->visible()) << f->fieldName().toStdString();
}

}  // namespace
