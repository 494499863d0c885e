// TarvoAnalitica's build of the shared dialogs and routines, selected by the
// program profile, beside the TarvoModulo build where the two differ.
#include "modulo/conexion/DialogoAviso.h"
#include "modulo/conexion/DialogoAvisoError.h"
#include "modulo/conexion/DialogoPeticionDatos.h"
#include "modulo/conexion/Mensajes.h"
#include "plataforma/fb/fb.h"
#include "qvlib/qvPerfil.h"
#include "qvlib/qvServicios.h"
#include "ventanamodal.h"
#include "tests/fixture/controles.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QWheelEvent>

#include <gtest/gtest.h>

using tarvo::test::Control;

namespace {

using qv::PerfilPrograma;
using ui::Answer;

// Runs each test under the Analitica profile. Profile, services and dialog presenter are
// process-wide state, so the fixture puts them back for whichever test runs next. A test may
// switch to the Modulo profile halfway, because TearDown sets that one regardless of how the test
// ended.
class AnaliticaTest : public ::testing::Test {
protected:
    // No script is set here, so a test that wants canned answers must call setScript itself. The
    // record is cleared because the service is one shared instance and may still hold earlier
    // entries.
    void SetUp() override {
        qv::EstablecerPerfilPrograma(PerfilPrograma::Analitica);
        ui::DialogService::instance().clearRecord();
    }
    // GoogleTest also calls this after a failed ASSERT, so the shared state is restored even when
    // a test body stops early. The log file is not covered: a test that sets one has to unset it.
    void TearDown() override {
        qv::EstablecerPerfilPrograma(PerfilPrograma::Modulo);
        qv::RestablecerServicios();
        ui::DialogService::instance().resetPresenter();
        ui::DialogService::instance().clearScript();
        ui::DialogService::instance().clearRecord();
    }
    // Hands out a reference to the service's own list, so each call sees the dialogs recorded up
    // to that moment.
    const QList<ui::ShownDialog> &record() { return ui::DialogService::instance().record(); }
};

enum class Final { Aceptar, Escape, Intro, Cancelar };

// Ends an open dialog in the way the case asks for. The two buttons are used just by the click
// cases; Escape and Intro go through the keyboard and ignore them.
void terminar(QWidget *w, Final f, QPushButton *aceptar, QPushButton *cancelar) {
    switch (f) {
        case Final::Aceptar:
            QTest::mouseClick(aceptar, Qt::LeftButton);
            break;
        case Final::Escape:
            QTest::keyClick(w, Qt::Key_Escape);
            break;
        case Final::Intro:
            // Return goes to the child holding the focus, as from a real keyboard, and to the
            // dialog itself if no child has it. Sending it straight to the dialog would skip
            // whatever the focused control does with the key.
            QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Return);
            break;
        case Final::Cancelar:
            QTest::mouseClick(cancelar, Qt::LeftButton);
            break;
    }
}

// Whatever Icono and Botones say: the design picture, OK and Cancel in their own
// places, the text after an empty line; Escape and Cancel answer false.
TEST_F(AnaliticaTest, DialogoDeAvisoSiempreConAceptarYCancelarYSinEleccionDeImagen) {
    struct Caso {
        int icono, botones;
        Final final;
        bool resultado;
    };
    // The expected result follows the way of closing and nothing else: Aceptar and Intro give
    // true, Escape and Cancelar give false. Icon and button values vary from row to row to show
    // that they don't matter.
    const Caso casos[] = {
        {1, 1, Final::Aceptar, true}, {2, 2, Final::Cancelar, false}, {3, 1, Final::Escape, false},
        {4, 4, Final::Intro, true},   {0, 2, Final::Escape, false},
    };
    // The reference picture is entry 0 of a throwaway dialog's list. It is turned into a QImage
    // because images compare by content, while the pixmap belongs to a dialog that is gone after
    // this statement.
    const QImage diseno = TFormDialogoAviso(nullptr, PerfilPrograma::Analitica).ImageList1.at(0).toImage();
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << "Icono " << c.icono << " Botones " << c.botones);
        // The callback has to be in place before MostrarDialogo is called, since that call does
        // not return until the dialog is closed. The checks therefore run while the window is
        // open, and terminar at their end lets the call return.
        VentanaModal modal([&](QWidget *w) {
            auto *f = qobject_cast<TFormDialogoAviso *>(w);
            // Inside the lambda a failed ASSERT leaves the lambda alone, not the test, which still
            // goes on to check the result below.
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->windowTitle(), "Análisis por Cliente");
            EXPECT_EQ(Control<QLabel>(f, "Imagen")->pixmap().toImage(), diseno);
            EXPECT_TRUE(Control<QPushButton>(f, "BotonCancelar")->isVisible());
            EXPECT_LT(Control<QPushButton>(f, "BotonAceptar")->geometry().right(),
                      Control<QPushButton>(f, "BotonCancelar")->x());
            // The "\r\n" of the argument arrives as a single "\n", and the extra "\n" in front is
            // the empty first line.
            EXPECT_EQ(Control<QTextEdit>(f, "MemoMensaje")->toPlainText(), "\nNo hay datos\nen el año");
            terminar(f, c.final, Control<QPushButton>(f, "BotonAceptar"), Control<QPushButton>(f, "BotonCancelar"));
        });
        EXPECT_EQ(MostrarDialogo("Análisis por Cliente", "No hay datos\r\nen el año", c.icono, c.botones), c.resultado);
        // The expectations on the window count for something only if the callback ran, so that is
        // checked too.
        EXPECT_TRUE(modal.inspeccionado());
    }
    // Dialogs really opened are recorded as well, one entry per case, five here. It is an ASSERT
    // because entry 0 is read next.
    ASSERT_EQ(record().size(), std::size(casos));
    EXPECT_EQ(record()[0].kind, ui::DialogKind::Message);
    // The record keeps the text as the caller passed it, with "\r\n" and without the empty line
    // the memo adds.
    EXPECT_EQ(record()[0].text, "No hay datos\r\nen el año");
}

// The same call in the two builds: TarvoModulo picks the error picture and shows
// OK alone at the right, TarvoAnalitica neither.
TEST_F(AnaliticaTest, LaMismaLlamadaEnLosDosProgramas) {
    // What one build showed, copied out while the dialog was open, because its controls can't be
    // read after it closes. The -1 can't be mistaken for a picture index.
    struct Visto {
        int indice = -1;
        bool cancelar = false;
        int xAceptar = 0;
        QImage imagen;
    };
    // Makes an inspector that writes into the caller's Visto through a reference, so that object
    // must outlive the VentanaModal using it. It closes the dialog with OK, which is why both
    // calls below expect true.
    auto mirar = [](Visto &v) {
        return [&v](QWidget *w) {
            auto *f = qobject_cast<TFormDialogoAviso *>(w);
            ASSERT_NE(f, nullptr);
            v.indice = f->IndiceImagen();
            v.cancelar = Control<QPushButton>(f, "BotonCancelar")->isVisible();
            v.xAceptar = Control<QPushButton>(f, "BotonAceptar")->x();
            v.imagen = Control<QLabel>(f, "Imagen")->pixmap().toImage();
            QTest::mouseClick(Control<QPushButton>(f, "BotonAceptar"), Qt::LeftButton);
        };
    };
    Visto analitica, modulo;
    {
        // The inner block destroys this inspector before the second one is created, so each dialog
        // meets just its own.
        VentanaModal m(mirar(analitica));
        EXPECT_TRUE(MostrarDialogo("No se puede ejecutar", "texto", 3, 1));
    }
    qv::EstablecerPerfilPrograma(PerfilPrograma::Modulo);
    {
        VentanaModal m(mirar(modulo));
        EXPECT_TRUE(MostrarDialogo("No se puede ejecutar", "texto", 3, 1));
    }
    // Icon 3 leads to entry 1 in TarvoModulo, while TarvoAnalitica's picture must equal entry 0 of
    // the same list. The list is copied out because the dialog it comes from is a temporary.
    const QList<QPixmap> imagenes = TFormDialogoAviso(nullptr, PerfilPrograma::Modulo).ImageList1;
    EXPECT_EQ(modulo.indice, 1);
    EXPECT_EQ(modulo.imagen, imagenes.at(1).toImage());
    EXPECT_FALSE(modulo.cancelar);
    EXPECT_EQ(analitica.imagen, imagenes.at(0).toImage());
    EXPECT_TRUE(analitica.cancelar);
    EXPECT_LT(analitica.xAceptar, modulo.xAceptar);  // OK keeps its own place
}

// No wheel or focus handling of its own: the wheel over the dialog leaves the memo
// where it was, and the memo can take the focus.
TEST_F(AnaliticaTest, SinRuedaNiFocoPropios) {
    // Sixty lines overflow the memo and give its scroll bar a range to move in.
    QStringList lineas;
    for (int i = 0; i < 60; ++i) lineas << QStringLiteral("línea %1").arg(i);
    for (PerfilPrograma perfil : {PerfilPrograma::Modulo, PerfilPrograma::Analitica}) {
        const bool analitica = perfil == PerfilPrograma::Analitica;
        SCOPED_TRACE(analitica ? "TarvoAnalitica" : "TarvoModulo");
        // The profile is passed to the constructor, so the global one stays as SetUp left it. The
        // dialog is shown without being modal and the test carries on at once.
        TFormDialogoAviso f(nullptr, perfil);
        f.SetTexto(lineas.join("\r\n"));
        f.show();
        QScrollBar *barra = Control<QTextEdit>(f, "MemoMensaje")->verticalScrollBar();
        // Without a range the bar would stay at 0 in both builds, and the check for TarvoAnalitica
        // would pass without proving anything.
        ASSERT_GT(barra->maximum(), 0);
        // One wheel notch downwards (-120), sent to the dialog and not to the memo: a memo scrolls
        // by itself when it gets the event, which would hide the difference between the builds.
        QWheelEvent e(QPointF(5, 5), f.mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&f, &e);
        // TarvoModulo's dialog passes the notch on as exactly one single step; TarvoAnalitica's
        // leaves the bar at 0.
        EXPECT_EQ(barra->value(), analitica ? 0 : barra->singleStep());
        EXPECT_EQ(Control<QTextEdit>(f, "MemoMensaje")->focusPolicy() != Qt::NoFocus, analitica);
    }
}

// The error dialog: expanded at first with the memo at its design height, folded to
// 140, a Cancel button, Escape ignored, and no owner.
TEST_F(AnaliticaTest, DialogoDeErrorConCancelarSinEscapeNiPropietario) {
    // An active window must exist that could serve as owner. Otherwise the dialog's null parent
    // would say nothing about TarvoAnalitica.
    QWidget ventana;
    ventana.show();
    ventana.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    for (bool aceptar : {true, false}) {
        SCOPED_TRACE(aceptar ? "Aceptar" : "Cancelar");
        // The steps depend on each other: the dialog starts expanded, so the first click on
        // BotonDetalles folds it and the second expands it again. Escape comes next and must
        // change nothing, which leaves the final button to decide the result.
        VentanaModal modal([aceptar](QWidget *w) {
            auto *f = qobject_cast<TFormDialogoAvisoError *>(w);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->parentWidget(), nullptr);
            EXPECT_EQ(f->windowTitle(), "Aviso");
            EXPECT_TRUE(f->Detalles());
            EXPECT_EQ(f->height(), TFormDialogoAvisoError::kAltoExpandido);
            EXPECT_EQ(Control<QTextEdit>(f, "MemoMensajeLargo")->height(), TFormDialogoAvisoError::kAltoMemoDiseno);
            // A lone "\r" in the details also becomes a line break in the memo.
            EXPECT_EQ(Control<QTextEdit>(f, "MemoMensajeLargo")->toPlainText(), "no se puede leer\nla vista");
            ASSERT_NE(Control<QPushButton>(f, "BotonCancelar"), nullptr);
            EXPECT_EQ(Control<QPushButton>(f, "BotonCancelar")->text(), "&Cancelar");
            EXPECT_TRUE(Control<QPushButton>(f, "BotonCancelar")->isVisible());
            QTest::mouseClick(Control<QPushButton>(f, "BotonDetalles"), Qt::LeftButton);
            EXPECT_EQ(f->height(), TFormDialogoAvisoError::kAltoPlegadoAnalitica);
            EXPECT_EQ(Control<QPushButton>(f, "BotonDetalles")->text(), ">> D&etalles");
            QTest::mouseClick(Control<QPushButton>(f, "BotonDetalles"), Qt::LeftButton);
            EXPECT_EQ(f->height(), TFormDialogoAvisoError::kAltoExpandido);
            // Checked a second time because folding and expanding must bring the memo back to its
            // design height, not just the dialog.
            EXPECT_EQ(Control<QTextEdit>(f, "MemoMensajeLargo")->height(), TFormDialogoAvisoError::kAltoMemoDiseno);
            QTest::keyClick(f, Qt::Key_Escape);
            EXPECT_TRUE(f->isVisible()) << "Escape ended the dialog";
            QTest::mouseClick(
                aceptar ? Control<QPushButton>(f, "BotonAceptar") : Control<QPushButton>(f, "BotonCancelar"),
                Qt::LeftButton);
        });
        EXPECT_EQ(MostrarErrorAviso("Error al abrir la vista", "no se puede leer\rla vista"), aceptar);
        EXPECT_TRUE(modal.inspeccionado());
    }

    // TarvoModulo's: owned by the active window, no Cancel, Escape closes it.
    qv::EstablecerPerfilPrograma(PerfilPrograma::Modulo);
    // The dialogs above may have taken the activation, and TarvoModulo's takes the active window
    // as its owner, so the window is made active again first.
    ventana.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&ventana));
    VentanaModal modal([&ventana](QWidget *w) {
        auto *f = qobject_cast<TFormDialogoAvisoError *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->parentWidget(), &ventana);
        // Looked up with findChild because here the expected outcome is that the button does not
        // exist.
        EXPECT_EQ(f->findChild<QPushButton *>(QStringLiteral("BotonCancelar")), nullptr);
        QTest::mouseClick(Control<QPushButton>(f, "BotonDetalles"), Qt::LeftButton);
        EXPECT_EQ(f->height(), TFormDialogoAvisoError::kAltoPlegado);
        QTest::keyClick(f, Qt::Key_Escape);
    });
    EXPECT_FALSE(MostrarErrorAviso("Error al abrir la vista", "detalle"));
    EXPECT_TRUE(modal.inspeccionado());
}

// The text request is the same in both programs: typed text on OK, nothing on Cancel.
TEST_F(AnaliticaTest, PedirTextoIgualQueEnTarvoModulo) {
    for (bool aceptar : {true, false}) {
        SCOPED_TRACE(aceptar ? "Aceptar" : "Cancelar");
        VentanaModal modal([aceptar](QWidget *w) {
            auto *f = qobject_cast<TFormDialogoPeticionDatos *>(w);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->windowTitle(), "Guardar vista");
            EXPECT_EQ(Control<QLabel>(f, "lblMensaje")->text(), "Nombre de la vista");
            Control<QLineEdit>(f, "edtPeticionDatos")->setFocus();
            QTest::keyClicks(Control<QLineEdit>(f, "edtPeticionDatos"), "Clientes 2026");
            QTest::mouseClick(
                aceptar ? Control<QPushButton>(f, "BotonAceptar") : Control<QPushButton>(f, "BotonCancelar"),
                Qt::LeftButton);
        });
        // Starts with a text so that Cancel can be seen to empty it: afterwards it is neither
        // "previo" nor what was typed.
        QString texto = "previo";
        EXPECT_EQ(PedirTexto("Guardar vista", "Nombre de la vista", texto), aceptar);
        EXPECT_EQ(texto, aceptar ? "Clientes 2026" : "");
    }
}

// Scripted answers and the log drive TarvoAnalitica's dialogs as they drive
// TarvoModulo's, and nothing is opened on screen.
TEST_F(AnaliticaTest, ElGuionYElRegistroGobiernanSusDialogos) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString log = dir.filePath("dialogos.log");
    auto &servicio = ui::DialogService::instance();
    servicio.setLogFile(log);
    // One answer per call, used in order: OK and Cancel for the two notices, the typed text for
    // the request, OK for the error dialog.
    servicio.setScript({Answer::OK, Answer::Cancel, ui::ScriptedAnswer::typed("Vista A"), Answer::OK});
    EXPECT_TRUE(MostrarDialogo("Análisis", "uno", 4, 1));
    EXPECT_FALSE(MostrarDialogo("Análisis", "dos", 4, 1));
    QString texto;
    EXPECT_TRUE(PedirTexto("Guardar vista", "Nombre", texto));
    EXPECT_EQ(texto, "Vista A");
    EXPECT_TRUE(MostrarErrorAviso("Error", "detalle"));
    // TearDown doesn't undo the log file, and the directory holding it is deleted when the test
    // ends.
    servicio.setLogFile({});
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // One line per dialog with fields split by tabs: kind, title, text, answer. The break between
    // the error's short text and its details is written as a backslash and an n, so an entry never
    // spills onto a second line.
    EXPECT_EQ(QString::fromUtf8(f.readAll()).toStdString(),
              "message\tAnálisis\tuno\tOK\n"
              "message\tAnálisis\tdos\tCancel\n"
              "text\tGuardar vista\tNombre\ttext:Vista A\n"
              "error\tAviso\tError\\ndetalle\tOK\n");
}

// TarvoAnalitica's qv datasets show the error in a plain notice, in Spanish as
// every message gives it (never the engine's words), where TarvoModulo's explain
// a lock conflict in the design's error dialog.
TEST_F(AnaliticaTest, LosConjuntosQvMuestranElMensajeEnCastellano) {
    ui::DialogService::instance().setScript({});
    const QString bloqueo = "lock conflict on no wait transaction";
    // Called again after the profile changes below, so that each installation is made under the
    // profile it serves.
    InstalarDialogos();
    // The exception is wrapped without being thrown, and the hook must return normally even though
    // it reports the error.
    EXPECT_NO_THROW(qv::InformarErrorBaseDatos(std::make_exception_ptr(fb::Error(bloqueo, {}, {fb::kLockConflict}))));
    qv::EstablecerPerfilPrograma(PerfilPrograma::Modulo);
    InstalarDialogos();
    EXPECT_NO_THROW(qv::InformarErrorBaseDatos(std::make_exception_ptr(fb::Error(bloqueo, {}, {fb::kLockConflict}))));
    ASSERT_EQ(record().size(), 2);
    EXPECT_EQ(record()[0].kind, ui::DialogKind::Notice);
    EXPECT_EQ(record()[0].title, "Aviso");
    EXPECT_EQ(record()[0].text,
              "Otro usuario está cambiando o ha cambiado el mismo registro: no se ha guardado. "
              "Espere a que termine e inténtelo de nuevo.");
    EXPECT_EQ(record()[1].kind, ui::DialogKind::Error);
    EXPECT_TRUE(record()[1].details.startsWith("Coincidencia en el uso del registro."));
}

}  // namespace
