/*
 * Opens the application's dialogs through the routines that callers use and checks their looks,
 * their ways out and their results. These routines return only once the dialog is closed, so each
 * test first sets up a VentanaModal whose callback receives the window, inspects it and closes it;
 * the routine's result is compared afterwards. What was shown and answered is also read from the
 * record of the shared ui::DialogService, which can answer from a script without opening windows.
 */
#include "modulo/conexion/DialogoAviso.h"
#include "modulo/conexion/DialogoAvisoError.h"
#include "modulo/conexion/DialogoConfirmarProceso.h"
#include "modulo/conexion/DialogoPeticionDatos.h"
#include "modulo/conexion/EntradaDatos.h"
#include "modulo/conexion/Mensajes.h"
#include "plataforma/ui/silentabort.h"
#include "ventanamodal.h"
#include "tests/fixture/controles.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QWheelEvent>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

using tarvo::test::Control;

namespace {

// The ways to leave a dialog: the two buttons, the two keys, and closing the window itself.
enum class Final { Aceptar, Escape, Intro, Cancelar, Aspa };

// Leaves the dialog in the given way. The two buttons are used only by the cases that click them;
// the others act on the window or on the widget with the focus.
void terminar(QWidget *w, Final f, QPushButton *aceptar, QPushButton *cancelar) {
    switch (f) {
        case Final::Aceptar:
            QTest::mouseClick(aceptar, Qt::LeftButton);
            break;
        case Final::Escape:
            QTest::keyClick(w, Qt::Key_Escape);
            break;
        case Final::Intro:
            // The key goes to the focused widget, as it would from a keyboard, so the outcome
            // depends on where the dialog has put the focus. The window is the fallback when
            // nothing has it.
            QTest::keyClick(w->focusWidget() ? w->focusWidget() : w, Qt::Key_Return);
            break;
        case Final::Cancelar:
            QTest::mouseClick(cancelar, Qt::LeftButton);
            break;
        case Final::Aspa:
            w->close();
            break;
    }
}

// The dialog service is a single shared instance, so its state outlives a test. Clearing the
// record first makes the counts and indexes start at 0, and clearing the script afterwards keeps
// leftover answers from reaching the next test's dialogs. The log file and the presenter are not
// reset here: a test that changes them must put them back itself.
class DialogosTest : public ::testing::Test {
protected:
    void SetUp() override { ui::DialogService::instance().clearRecord(); }
    void TearDown() override {
        ui::DialogService::instance().clearScript();
        ui::DialogService::instance().clearRecord();
    }
    const QList<ui::ShownDialog> &record() { return ui::DialogService::instance().record(); }
};

// Icono x Botones -> picture, Cancel shown, where OK sits; and every way out.
TEST_F(DialogosTest, MatrizDelDialogoDeAviso) {
    // In these rows only Botones 2 shows Cancel; 1, 3 and 4 leave OK alone. Icono 0 and 7 both end
    // at picture 0. Escape gives false even where there is no Cancel button to press.
    struct Caso {
        int icono, botones, imagen;
        bool cancelar;
        Final final;
        bool resultado;
    };
    const QList<Caso> casos{
        {1, 1, 4, false, Final::Escape, false}, {1, 2, 4, true, Final::Aceptar, true},
        {2, 1, 2, false, Final::Intro, true},   {2, 2, 2, true, Final::Cancelar, false},
        {3, 1, 1, false, Final::Aceptar, true}, {3, 2, 1, true, Final::Escape, false},
        {4, 4, 2, false, Final::Escape, false}, {4, 2, 2, true, Final::Intro, true},
        {0, 2, 0, true, Final::Aspa, false},    {7, 3, 0, false, Final::Aceptar, true},
    };
    // The pictures are taken from a dialog that is never shown, as a reference for comparing
    // pixels. If ImageList1 is an ordinary member, binding the reference to it keeps the temporary
    // dialog alive until the end of the test.
    const QList<QPixmap> &imagenes = TFormDialogoAviso().ImageList1;
    ASSERT_EQ(imagenes.size(), 6);
    for (const Caso &c : casos) {
        SCOPED_TRACE(testing::Message() << "Icono " << c.icono << " Botones " << c.botones);
        // A failed ASSERT inside the callback leaves only the callback, and a callback that never
        // ran would check nothing; this flag makes both visible outside.
        bool visto = false;
        VentanaModal modal([&](QWidget *w) {
            auto *f = qobject_cast<TFormDialogoAviso *>(w);
            ASSERT_NE(f, nullptr);
            visto = true;
            EXPECT_EQ(f->windowTitle(), "Contratos");
            EXPECT_EQ(f->IndiceImagen(), c.imagen);
            EXPECT_EQ(Control<QLabel>(f, "Imagen")->pixmap().toImage(), imagenes[c.imagen].toImage());
            EXPECT_EQ(Control<QPushButton>(f, "BotonCancelar")->isVisible(), c.cancelar);
            // The "\r\n" of the message arrives as one line break, and this routine puts an empty
            // line before the text.
            EXPECT_EQ(Control<QTextEdit>(f, "MemoMensaje")->toPlainText(), "\nNo se puede ejecutar\nsegunda línea");
            if (c.cancelar) {
                // The right edge of OK must lie before the left edge of Cancel, so the two do not
                // overlap.
                EXPECT_LT(Control<QPushButton>(f, "BotonAceptar")->geometry().right(),
                          Control<QPushButton>(f, "BotonCancelar")->x());
            } else {
                // Alone, OK takes Cancel's place at the right.
                EXPECT_EQ(Control<QPushButton>(f, "BotonAceptar")->geometry(),
                          Control<QPushButton>(f, "BotonCancelar")->geometry());
                EXPECT_GT(Control<QPushButton>(f, "BotonAceptar")->x(),
                          Control<QFrame>(f, "PanelBotones")->width() / 2);
            }
            EXPECT_EQ(f->focusWidget(), Control<QPushButton>(f, "BotonAceptar"));  // never the memo
            terminar(f, c.final, Control<QPushButton>(f, "BotonAceptar"), Control<QPushButton>(f, "BotonCancelar"));
        });
        EXPECT_EQ(MostrarDialogo("Contratos", "No se puede ejecutar\r\nsegunda línea", c.icono, c.botones),
                  c.resultado);
        EXPECT_TRUE(visto);
    }
    // Icono 4 looks like Icono 2; pictures 3 and 5 are never chosen.
    EXPECT_EQ(record().size(), casos.size());
    // The last row was left through OK.
    EXPECT_EQ(record().last().result.answer, ui::Answer::OK);
    // Entry 8 is the row closed by its window. The record tells Close from Cancel, although the
    // caller gets false for both.
    EXPECT_EQ(record()[8].result.answer, ui::Answer::Close);
}

TEST_F(DialogosTest, BotonesConTextoPropioYMensajeSimple) {
    VentanaModal modal([](QWidget *w) {
        auto *f = qobject_cast<TFormDialogoAviso *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(Control<QPushButton>(f, "BotonAceptar")->text(), "Si");
        EXPECT_EQ(Control<QPushButton>(f, "BotonCancelar")->text(), "No");
        EXPECT_TRUE(Control<QPushButton>(f, "BotonCancelar")->isVisible());
        QTest::mouseClick(Control<QPushButton>(f, "BotonCancelar"), Qt::LeftButton);
    });
    // The two captions replace the standard ones, and the result still follows the button: "No"
    // sits on Cancel and gives false.
    EXPECT_FALSE(MostrarDialogoBotones("No coinciden los totales", "diferencia", 2, 2, "Si", "No"));

    VentanaModal aviso([](QWidget *w) {
        auto *f = qobject_cast<TFormDialogoAviso *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), "Aviso");
        EXPECT_EQ(Control<QTextEdit>(f, "MemoMensaje")->toPlainText(), "Filtro guardado");  // no empty line first
        EXPECT_FALSE(Control<QPushButton>(f, "BotonCancelar")->isVisible());
        EXPECT_EQ(f->IndiceImagen(), 0);
        // The focus is on OK from the start, so Return alone accepts the notice.
        QTest::keyClick(f->focusWidget(), Qt::Key_Return);
    });
    EXPECT_TRUE(MostrarAviso("Filtro guardado"));
}

TEST_F(DialogosTest, DialogoDeErrorAbreExpandidoYPliegaLosDetalles) {
    // The same checks run twice and only the way out differs: OK must give true and Escape false.
    for (bool aceptar : {true, false}) {
        VentanaModal modal([aceptar](QWidget *w) {
            auto *f = qobject_cast<TFormDialogoAvisoError *>(w);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->windowTitle(), "Aviso");
            EXPECT_TRUE(f->Detalles());
            EXPECT_EQ(f->height(), TFormDialogoAvisoError::kAltoExpandido);
            EXPECT_EQ(Control<QTextEdit>(f, "MemoMensajeLargo")->height(), 150);
            EXPECT_TRUE(Control<QTextEdit>(f, "MemoMensajeLargo")->isVisible());
            EXPECT_TRUE(Control<QLabel>(f, "Imagen")->isVisible());
            EXPECT_EQ(Control<QPushButton>(f, "BotonDetalles")->text(), "<< D&etalles");
            EXPECT_EQ(Control<QLabel>(f, "LabelMensajeCorto")->text(), "Error General");
            // A lone "\r" in the message counts as a line break too.
            EXPECT_EQ(Control<QTextEdit>(f, "MemoMensajeLargo")->toPlainText(), "línea 1\nlínea 2");
            EXPECT_EQ(f->focusWidget(), Control<QPushButton>(f, "BotonAceptar"));
            // Two clicks on the details button go from open to folded and back, so the height must
            // return to its first value. The caption's arrows show which way the next click goes.
            QTest::mouseClick(Control<QPushButton>(f, "BotonDetalles"), Qt::LeftButton);
            EXPECT_FALSE(f->Detalles());
            EXPECT_EQ(f->height(), TFormDialogoAvisoError::kAltoPlegado);
            EXPECT_EQ(Control<QPushButton>(f, "BotonDetalles")->text(), ">> D&etalles");
            EXPECT_FALSE(Control<QTextEdit>(f, "MemoMensajeLargo")->isVisible());
            // Clicking the details button must not leave the focus there, or Return would fold and
            // unfold instead of accepting.
            EXPECT_EQ(f->focusWidget(), Control<QPushButton>(f, "BotonAceptar"));
            QTest::mouseClick(Control<QPushButton>(f, "BotonDetalles"), Qt::LeftButton);
            EXPECT_EQ(f->height(), TFormDialogoAvisoError::kAltoExpandido);
            if (aceptar)
                QTest::mouseClick(Control<QPushButton>(f, "BotonAceptar"), Qt::LeftButton);
            else
                QTest::keyClick(f, Qt::Key_Escape);
        });
        EXPECT_EQ(MostrarErrorAviso("Error General", "línea 1\rlínea 2"), aceptar);
        // Without this check the Escape pass could succeed with false although the window was
        // never inspected.
        EXPECT_TRUE(modal.inspeccionado());
    }
}

TEST_F(DialogosTest, ConfirmacionConBotonesPropiosYBotonOculto) {
    VentanaModal modal([](QWidget *w) {
        auto *f = qobject_cast<TFormConfirmarProceso *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), "Eliminar Zona norte");
        // The message is passed with "\n\r\n\r" in front, and the label must show two line breaks
        // for those four characters.
        EXPECT_EQ(Control<QLabel>(f, "LabelMensaje")->text(),
                  "\n\n¿Seguro que desea eliminar la categoría estadística seleccionada?");
        EXPECT_EQ(Control<QPushButton>(f, "BotonAceptar")->text(), "Eliminar");
        EXPECT_EQ(Control<QPushButton>(f, "BotonCancelar")->text(), "Cancelar");
        EXPECT_TRUE(Control<QPushButton>(f, "BotonCancelar")->isVisible());
        EXPECT_EQ(Control<QLabel>(f, "Imagen")->y(), 25);
        // The question is shown in the label, so the memo stays hidden.
        EXPECT_FALSE(Control<QTextEdit>(f, "Memo")->isVisible());
        EXPECT_EQ(Control<QPushButton>(f, "BotonAceptar")->width(), 160);
        // Return must accept without the focus being moved first, which is what makes the call
        // below return true.
        QTest::keyClick(f->focusWidget() ? f->focusWidget() : f, Qt::Key_Return);
    });
    EXPECT_TRUE(ConfirmarProcesoBotones("Eliminar Zona norte",
                                        "\n\r\n\r¿Seguro que desea eliminar la categoría estadística seleccionada?",
                                        "Eliminar", "Cancelar", 0));

    VentanaModal oculto([](QWidget *w) {
        auto *f = qobject_cast<TFormConfirmarProceso *>(w);
        ASSERT_NE(f, nullptr);
        // The call below passes 0 where the previous one gave Cancel's caption, and the button is
        // then hidden. Escape still refuses, so the user can leave without agreeing.
        EXPECT_FALSE(Control<QPushButton>(f, "BotonCancelar")->isVisible());
        EXPECT_EQ(Control<QPushButton>(f, "BotonAceptar")->text(), "Ascendente");
        QTest::keyClick(f, Qt::Key_Escape);
    });
    EXPECT_FALSE(ConfirmarProcesoBotones(" Ordenar ", "¿Como desea ordenar los campos?", "Ascendente", 0, ""));

    VentanaModal estandar([](QWidget *w) {
        auto *f = qobject_cast<TFormConfirmarProceso *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(Control<QPushButton>(f, "BotonAceptar")->text(), "&Aceptar");
        EXPECT_EQ(Control<QPushButton>(f, "BotonCancelar")->text(), "&Cancelar");
        QTest::mouseClick(Control<QPushButton>(f, "BotonCancelar"), Qt::LeftButton);
    });
    // Without captions of its own the dialog falls back to the standard pair, whose ampersands
    // mark the shortcut letters.
    EXPECT_FALSE(ConfirmarProceso("Facturar", "¿Desea facturar?"));
}

TEST_F(DialogosTest, PedirTextoCanceladoDevuelveVacio) {
    for (bool aceptar : {false, true}) {
        VentanaModal modal([aceptar](QWidget *w) {
            auto *f = qobject_cast<TFormDialogoPeticionDatos *>(w);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->windowTitle(), "Guardar columnas para exportación Excel");
            EXPECT_EQ(Control<QLabel>(f, "lblMensaje")->text(), "Escriba una descripción");
            EXPECT_TRUE(Control<QLabel>(f, "lblMensaje")->wordWrap());
            QTest::keyClicks(Control<QLineEdit>(f, "edtPeticionDatos"), "Columnas de junio");
            if (aceptar)
                QTest::mouseClick(Control<QPushButton>(f, "BotonAceptar"), Qt::LeftButton);
            else
                QTest::keyClick(f, Qt::Key_Escape);
        });
        // The variable starts with a text so that the test can tell "emptied" from "left alone":
        // cancelling must clear it, and accepting must leave only what was typed.
        QString texto = "previo";
        EXPECT_EQ(PedirTexto("Guardar columnas para exportación Excel", "Escriba una descripción", texto), aceptar);
        EXPECT_EQ(texto, aceptar ? "Columnas de junio" : "");
    }
}

TEST_F(DialogosTest, EntradaDeClaveOcultaLoTecleadoYNoLoAnota) {
    QTemporaryDir dir;
    const QString log = dir.filePath("dialogos.log");
    // From here on the dialogs are noted in this file, which lets the test look for the typed
    // password in it.
    ui::DialogService::instance().setLogFile(log);
    struct Caso {
        int modo;
        int alto;
        bool aviso;
    };
    // Mode 1 shows the notice and needs the taller window; mode 0 hides it and uses the lower one.
    for (const Caso &c :
         {Caso{1, TFormEntradaDatos::kAltoConAviso, true}, Caso{0, TFormEntradaDatos::kAltoSinAviso, false}}) {
        VentanaModal modal([c](QWidget *w) {
            auto *f = qobject_cast<TFormEntradaDatos *>(w);
            ASSERT_NE(f, nullptr);
            EXPECT_EQ(f->height(), c.alto);
            EXPECT_EQ(Control<QLabel>(f, "LabelTexto")->isVisible(), c.aviso);
            // The notice has its text in both modes; only its visibility changes.
            EXPECT_TRUE(
                Control<QLabel>(f, "LabelTexto")->text().startsWith("La Base de Datos  necesita  ser Actualizada."));
            EXPECT_EQ(Control<QLabel>(f, "LabelCaption")->text(), "Introducir clave Usuario SYSDBA:");
            EXPECT_EQ(Control<QLineEdit>(f, "qvDBEditTexto")->echoMode(), QLineEdit::Password);
            EXPECT_EQ(f->focusWidget(), Control<QLineEdit>(f, "qvDBEditTexto"));
            QTest::keyClicks(Control<QLineEdit>(f, "qvDBEditTexto"), "clave-secreta");
            QTest::keyClick(Control<QLineEdit>(f, "qvDBEditTexto"), Qt::Key_Return);  // moves on, does not accept
            EXPECT_TRUE(f->isVisible());
            // Return has passed the focus on, so a password cannot be accepted by that key while
            // still in the field; the button has to be clicked.
            EXPECT_NE(f->focusWidget(), Control<QLineEdit>(f, "qvDBEditTexto"));
            QTest::mouseClick(Control<QPushButton>(f, "BitBtnAceptar"), Qt::LeftButton);
        });
        const auto res = EjecutarEntradaDatos("Necesaria Clave de Administrador",
                                              "Introducir clave Usuario SYSDBA:", c.modo, QString());
        // The caller does receive the password as typed; hiding it concerns only the screen and
        // the log.
        EXPECT_EQ(res.answer, ui::Answer::OK);
        EXPECT_EQ(res.text, "clave-secreta");
    }
    // Logging is switched off before the file is read, which also keeps later tests from writing
    // to a file in a directory that goes away with this one.
    ui::DialogService::instance().setLogFile({});
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray contenido = f.readAll();
    // Two dialogs leave two lines, so the check on the password looks at a log that was really
    // written.
    EXPECT_EQ(contenido.count('\n'), 2);
    EXPECT_FALSE(contenido.contains("clave-secreta"));
}

TEST_F(DialogosTest, RutinasGuionizadasNoAbrenVentanas) {
    auto &s = ui::DialogService::instance();
    // The answers are used up in order, one for each dialog. Four are given for six calls, so the
    // last two find the script empty.
    s.setScript({ui::Answer::OK, ui::Answer::Cancel, ui::ScriptedAnswer::typed("Mis columnas"), ui::Answer::Yes});
    EXPECT_TRUE(MostrarMensaje("Error en Ir atrás", "sin ventana anterior"));
    EXPECT_FALSE(MostrarDialogo("Aviso", "¿Seguir?", 1, 2));
    QString texto;
    // A typed answer accepts the request and supplies its text at once.
    EXPECT_TRUE(PedirTexto("Guardar", "Descripción", texto));
    EXPECT_EQ(texto, "Mis columnas");
    EXPECT_TRUE(ConfirmarProceso("Generar", "¿Seguro?"));  // Yes stands for OK
    // No answer left: closed, so no consent.
    EXPECT_FALSE(ConfirmarProceso("Generar", "¿Seguro?"));
    // The variable still holds "Mis columnas" here, so this also shows that a refusal without a
    // window empties it.
    EXPECT_FALSE(PedirTexto("Guardar", "Descripción", texto));
    EXPECT_TRUE(texto.isEmpty());
    // The two dialogs that found no answer are recorded as well, and they are closed without
    // falling back to a real window.
    ASSERT_EQ(record().size(), 6);
    EXPECT_EQ(record()[0].kind, ui::DialogKind::Message);
    EXPECT_EQ(record()[0].title, "Error en Ir atrás");
    EXPECT_EQ(record()[1].text, "¿Seguir?");
    EXPECT_EQ(record()[2].kind, ui::DialogKind::TextRequest);
    EXPECT_EQ(record()[3].kind, ui::DialogKind::Confirmation);
    // Looks at every top-level widget of the application, so a window opened by any of the calls
    // above and left visible would be noticed.
    for (QWidget *w : QApplication::topLevelWidgets()) EXPECT_FALSE(w->isVisible()) << qPrintable(w->objectName());
}

TEST_F(DialogosTest, ElUltimoRecursoMuestraElDialogoDeError) {
    // Must come before the guarded call, since it connects the service to the dialogs that the
    // callback expects.
    InstalarDialogos();
    VentanaModal modal([](QWidget *w) {
        auto *f = qobject_cast<TFormDialogoAvisoError *>(w);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->windowTitle(), "Error");
        EXPECT_EQ(Control<QLabel>(f, "LabelMensajeCorto")->text(), "Error en SetSQL");
        QTest::keyClick(f, Qt::Key_Escape);
    });
    // The exception does not leave the guard: it becomes false, and its text appears as the short
    // message of the error dialog.
    EXPECT_FALSE(ui::guard([] { throw std::runtime_error("Error en SetSQL"); }));
    EXPECT_TRUE(modal.inspeccionado());
    // The presenter belongs to the shared service and the fixture does not restore it, so it is
    // undone here.
    ui::DialogService::instance().resetPresenter();
}

}  // namespace

namespace {

// The wheel over the dialog, or over the memo, moves the memo one line.
TEST(DialogoAviso, LaRuedaDesplazaElMemoUnaLinea) {
    // This dialog is shown directly and not through a routine, so no modal loop runs and the test
    // can send events to it itself.
    TFormDialogoAviso f;
    QStringList lineas;
    for (int i = 0; i < 60; ++i) lineas << QStringLiteral("línea %1").arg(i);
    f.SetTexto(lineas.join("\r\n"));
    f.show();
    QScrollBar *barra = Control<QTextEdit>(f, "MemoMensaje")->verticalScrollBar();
    // Sixty lines must be more than the memo can show; without a scroll range the later
    // comparisons would say nothing.
    ASSERT_GT(barra->maximum(), 0);
    const int paso = barra->singleStep();
    struct Caso {
        QWidget *destino;
        int angulo;
        int esperado;
    };
    // The cases share one dialog and add up, so their order matters. From 0, a notch down over the
    // dialog gives one step, another over the memo gives two, and a notch up returns to one.
    for (const Caso &c : {Caso{&f, -120, paso}, Caso{Control<QTextEdit>(f, "MemoMensaje")->viewport(), -120, 2 * paso},
                          Caso{&f, 120, paso}}) {
        // An angle of 120 is one notch of an ordinary wheel, negative towards the user. Qt by
        // default moves several lines for a notch, so a single step shows that the dialog handles
        // the wheel itself.
        QWheelEvent e(QPointF(5, 5), c.destino->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, c.angulo), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        // The event is delivered before sendEvent returns, so the scroll bar can be read at once.
        QCoreApplication::sendEvent(c.destino, &e);
        EXPECT_EQ(barra->value(), c.esperado);
    }
}

}  // namespace
