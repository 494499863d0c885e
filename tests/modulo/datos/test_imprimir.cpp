// The print dialogs over a fresh demo database with the demo templates: what
// they offer, the printer they choose and give back, and each output.
#include "modulo/datos/DemoContratos.h"
#include "modulo/datos/DemoPlantillas.h"
#include "modulo/datos/ImprimirFormulario.h"
#include "modulo/datos/ImprimirListado.h"
#include "modulo/datos/ListaDireccionesEMail.h"
#include "modulo/datos/ModuloDatosInformes.h"
#include "modulo/datos/TiposListado.h"
#include "modulo/conexion/VariosRutinas.h"
#include "plataforma/informes/informes.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"
#include "qvlib/qvDBLookupCombo.h"
#include "qvlib/qvIBQuery.h"
#include "qvlib/qvRadioGroup.h"
#include "tests/fixture/controles.h"
#include "tests/modulo/conexion/ventanamodal.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using tarvo::test::Control;

namespace {

// Runs the list and form print dialogs against a demo database and checks what they offer, what
// they write to the settings file and which reports get prepared or shown. SetUp fills the
// database and installs two report hooks that log into preparados_ and vistas_; TearDown puts the
// former hooks back. A test first creates a VentanaModal whose lambda drives the dialog, and only
// then calls ImprimirListadoTipo or ImprimirFormularioContrato, which opens it. Checks after the
// call read those logs, the settings file, informes_ and the dialogs recorded by
// ui::DialogService.
class DialogosImpresion : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        crearInformes();
        ASSERT_GT(CrearContratosDemo(*comunes_), 0);
        ASSERT_GT(CrearPlantillasDemo(*comunes_), 0);
        ejecutar("INSERT INTO GRUPOEMPRESAS (IDGRUPOEMPRESAS, CODIGO, NOMBRE) VALUES (2, 'G02', 'Otro')");
        // Template 900 has the same type, 6000, as the demo list but belongs to group 2. A dialog
        // that filtered by type alone would offer it too, and the check on the offered names would
        // fail.
        ejecutar(
            "INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, TIPOLISTADO, LISTADO, GRUPOEMPRESAS, PRIVADO, "
            "IMPRESORA_DEFECTO) VALUES (900, 'De otro grupo', 6000, 'x', 2, 0, NULL)");
        // Limited to group 1, so template 900 keeps its NULL printer. The remark is the text the
        // first test expects to find in the dialog's memo.
        ejecutar(
            "UPDATE LISTADOS SET IMPRESORA_DEFECTO = 'Impresora que no existe', "
            "OBSERVACIONES = 'Para la dirección' WHERE TIPOLISTADO = 6000 AND GRUPOEMPRESAS = 1");
        // The hook that was in place is kept for TearDown. Only the template's name is logged, so
        // a preparation that doesn't complete can be recognised by an empty list.
        anteriorPreparado_ = rpt::setPreparedHook([this](const rpt::Document &d, const rpt::Report &r) {
            preparados_ << r.name;
            (void)d;
        });
        // Logs the file name the preview was given, then closes the window at once so that it does
        // not outlive the test.
        anteriorVista_ = rpt::setPreviewHook([this](rpt::PreviewWindow &w) {
            vistas_ << w.options().fileName;
            w.close();
        });
    }
    void TearDown() override {
        // Both lambdas hold this fixture's pointer, so they must be gone before the fixture is
        // destroyed.
        rpt::setPreparedHook(anteriorPreparado_);
        rpt::setPreviewHook(anteriorVista_);
        DatosComunesPrueba::TearDown();
    }
    QStringList preparados_, vistas_;
    rpt::PreparedHook anteriorPreparado_;
    rpt::PreviewHook anteriorVista_;
};

TEST_F(DialogosImpresion, ListadoPorPantallaConLaImpresoraDeAntes) {
    comunes_->ReabrirListaContratos();
    // A known starting value: the dialog must show -1 and, once accepted, leave -1 in place.
    informes_->IndiceImpresora = -1;
    // Copied out while the dialog is open, because the checks run after the modal call has
    // returned.
    QStringList nombres;
    QString impresora, observaciones;
    VentanaModal modal([&](QWidget *w) {
        auto *d = qobject_cast<TFormImprimirListado *>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->windowTitle(), "Imprimir Listado");
        for (int i = 0; i < d->qvDBLookupComboListado()->count(); ++i)
            nombres << d->qvDBLookupComboListado()->itemText(i);
        // The template's own printer is not installed: the one that was current.
        impresora = QString::number(d->ImpresoraSeleccionada);
        observaciones = d->MemoObservaciones()->toPlainText();
        Control<TqvRadioGroup>(d, "RadioGroupSalida")->setItemIndex(0);
        Control<QPushButton>(d, "BitBtnAceptar")->click();
    });
    ImprimirListadoTipo(6000);
    ASSERT_TRUE(modal.inspeccionado());
    // The group's templates of the type only.
    EXPECT_EQ(nombres, QStringList{"Listado de contratos"});
    EXPECT_EQ(impresora, "-1");
    EXPECT_EQ(observaciones, "Para la dirección");
    EXPECT_EQ(preparados_, QStringList{"Listado de contratos"});
    EXPECT_EQ(vistas_.size(), 1);
    EXPECT_EQ(informes_->IndiceImpresora, -1);
    // Choosing the screen output (item 0) stores index 0 in the settings file.
    EXPECT_EQ(sys::IniFile(RutaListaDireccionesEMail()).readString("Configuracion", "IndiceFiltroQRDefecto"), "0");
}

TEST_F(DialogosImpresion, ListadoPorCorreoPreparaUnPdf) {
    comunes_->ReabrirListaContratos();
    VentanaModal modal([&](QWidget *w) {
        auto *d = qobject_cast<TFormImprimirListado *>(w);
        ASSERT_NE(d, nullptr);
        Control<TqvRadioGroup>(d, "RadioGroupSalida")->setItemIndex(2);
        Control<QPushButton>(d, "BitBtnAceptar")->click();
    });
    ImprimirListadoTipo(6000);
    // The attachment takes the template's name plus .pdf, inside the installation folder.
    const QString adjunto = QDir(sys::installFolder()).filePath("Listado de contratos.pdf");
    EXPECT_EQ(sys::IniFile(RutaListaDireccionesEMail()).readString("Configuracion", "NombreArchivo"), adjunto);
    // The preview is told the file it attaches when the user sends it.
    EXPECT_EQ(vistas_, QStringList{adjunto});
}

TEST_F(DialogosImpresion, SinPlantillasDelTipoSeCierra) {
    comunes_->ReabrirListaContratos();
    // Removes the type's templates from both groups, so the notice does not depend on the group
    // filter.
    ejecutar("DELETE FROM LISTADOS WHERE TIPOLISTADO = 6000");
    bool visto = false;
    VentanaModal modal([&](QWidget *) { visto = true; });
    // Answers the notice in advance; its text is then read from the record.
    ui::DialogService::instance().setScript({ui::Answer::OK});
    ImprimirListadoTipo(6000);
    const auto &r = ui::DialogService::instance().record();
    ASSERT_FALSE(r.isEmpty());
    EXPECT_EQ(r.last().text, "No existen listados definidos ...");
    EXPECT_TRUE(preparados_.isEmpty());
}

TEST_F(DialogosImpresion, ConLaListaCerradaNoHaceNada) {
    Interior::qConsultasClientes(*comunes_).close();
    // Closes a dialog that should not have opened, so a failure ends in the check below instead of
    // a test left waiting.
    VentanaModal modal([&](QWidget *w) { w->close(); });
    ImprimirListadoTipo(6030);
    EXPECT_FALSE(modal.inspeccionado());
}

TEST_F(DialogosImpresion, FormularioDeOtraEmpresaYLaPlantillaElegida) {
    // Another company's contract form of the type is offered too.
    ejecutar(
        "INSERT INTO FORMULARIOS (IDFORMULARIOS, NOMBRE, TIPOFORMULARIO, FORMULARIO, EMPRESA, GENERADOR) "
        "VALUES (900, 'Alfa contrato Meseta', 6000, 'x', 2, 2)");
    comunes_->ReabrirContratos();
    // Closed beforehand so that the form cannot lean on a table left open; the last check still
    // expects it to be the form's data set.
    comunes_->tContratosFicha.close();
    QStringList nombres;
    VentanaModal modal([&](QWidget *w) {
        auto *d = qobject_cast<TFormImprimirFormulario *>(w);
        ASSERT_NE(d, nullptr);
        for (int i = 0; i < d->qvDBLookupComboFormulario()->count(); ++i)
            nombres << d->qvDBLookupComboFormulario()->itemText(i);
        // The user picks the demo one: its name goes to the attachment.
        d->qvDBLookupComboFormulario()->setCurrentIndex(1);
        // The pick is made from code, so the signal is emitted by hand. It has to follow
        // setCurrentIndex, since currentKey must already be that of row 1, "Contrato de servicio".
        emit d->qvDBLookupComboFormulario()->keyChosen(d->qvDBLookupComboFormulario()->currentKey());
        Control<TqvRadioGroup>(d, "RadioGroupSalida")->setItemIndex(2);
        Control<QPushButton>(d, "BitBtnAceptar")->click();
    });
    ImprimirFormularioContrato();
    ASSERT_TRUE(modal.inspeccionado());
    EXPECT_EQ(nombres, (QStringList{"Alfa contrato Meseta", "Contrato de servicio"}));
    // Had the pick been ignored, the first row would give "Alfa contrato Meseta.pdf" here.
    EXPECT_EQ(sys::IniFile(RutaListaDireccionesEMail()).readString("Configuracion", "NombreArchivo"),
              QDir(sys::installFolder()).filePath("Contrato de servicio.pdf"));
    EXPECT_EQ(preparados_, QStringList{"Contrato de servicio"});
    EXPECT_EQ(informes_->DataSetFormulario, &comunes_->tContratosFicha);
}

// "Enviar por e-mail" from a preview shown to the screen, whose settings name no
// file: the save dialog asks for it, and the file written is the attachment;
// afterwards the file just saved through "Guardar" is sent as it is.
TEST_F(DialogosImpresion, CorreoSinFicheroPideElFicheroYUsaElGuardado) {
    const QString enviado = QDir(sys::installFolder()).filePath("enviado");
    // The mail program is replaced by cp, so a sent attachment turns up as the file "enviado". arg
    // fills in only %1; %a stays in the setting as the marker for the attachment, and the quotes
    // keep a path with blanks in one piece.
    sys::IniFile(sys::installFile("Tarvo.ini"))
        .writeString("Correo", "Programa", QStringLiteral("cp %a \"%1\"").arg(enviado));
    QPointer<rpt::PreviewWindow> vista;
    // Takes the place of the fixture's hook, which would close the preview; this test needs it
    // open for its buttons and closes it itself at the end.
    rpt::setPreviewHook([&](rpt::PreviewWindow &w) { vista = &w; });
    comunes_->ReabrirListaContratos();
    VentanaModal modal([&](QWidget *w) {
        auto *d = qobject_cast<TFormImprimirListado *>(w);
        ASSERT_NE(d, nullptr);
        Control<TqvRadioGroup>(d, "RadioGroupSalida")->setItemIndex(0);
        Control<QPushButton>(d, "BitBtnAceptar")->click();
    });
    ImprimirListadoTipo(6000);
    ASSERT_TRUE(vista);
    // Opens the settings anew at each call, so a check sees what the last click wrote.
    auto clave = [](const char *nombre) {
        return sys::IniFile(RutaListaDireccionesEMail()).readString("Configuracion", nombre);
    };
    ASSERT_TRUE(clave("NombreArchivo").isEmpty());

    // The cases share one preview and must run in this order: the third sends the elegido.pdf that
    // the second saved. The number of answers is also the number of dialogs expected, so "el
    // guardado", with none, must ask nothing.
    struct Caso {
        const char *nombre;
        QList<ui::ScriptedAnswer> respuestas;  // the save dialog, when it is asked
        QString adjunto;                       // empty: nothing sent
        const char *inicio;                    // how the file sent begins
    } casos[] = {
        // Cancelled: nothing is sent, nothing said.
        {"cancelado", {ui::Answer::Cancel}, {}, ""},
        {"pdf elegido",
         {ui::ScriptedAnswer::typed(QDir(sys::installFolder()).filePath("elegido.pdf"))},
         QDir(sys::installFolder()).filePath("elegido.pdf"),
         "%PDF"},
        // Now a file saved through "Guardar" is there: it goes as it was saved, no dialog.
        {"el guardado", {}, QDir(sys::installFolder()).filePath("elegido.pdf"), "%PDF"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Removes the copy from the previous case; otherwise it would pass for a new one.
        QFile::remove(enviado);
        ui::DialogService::instance().clearRecord();
        ui::DialogService::instance().setScript(c.respuestas);
        vista->mailClicked();
        const auto &r = ui::DialogService::instance().record();
        EXPECT_EQ(r.size(), c.respuestas.size());
        for (const ui::ShownDialog &d : r) EXPECT_EQ(d.title, "Guardar Informe");
        EXPECT_EQ(clave("RutaAdjunto"), c.adjunto);
        if (c.adjunto.isEmpty()) {
            EXPECT_FALSE(QFile::exists(enviado));
            continue;
        }
        // The mail program runs as a separate process, so the copy arrives later. Waiting for a
        // size above zero, not mere existence, avoids reading a file that cp has created but not
        // yet filled.
        ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(enviado).size() > 0; }, 10000));
        QFile f(enviado);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll().startsWith(c.inicio));
    }
    // A file saved in another format is sent in that format.
    const QString html = QDir(sys::installFolder()).filePath("guardado.htm");
    ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(html)});
    vista->saveClicked();
    ASSERT_TRUE(QFile::exists(html));
    QFile::remove(enviado);
    // With no scripted answer left, the mail button has to work from the file just saved.
    ui::DialogService::instance().setScript({});
    vista->mailClicked();
    EXPECT_EQ(clave("RutaAdjunto"), html);
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(enviado).size() > 0; }, 10000));
    QFile f(enviado);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("<html")) << "not the HTML that was saved";
    vista->close();
}

// A preparation the user cancels in its progress window: from either dialog and
// to every output, nothing is shown, printed, exported or copied.
TEST_F(DialogosImpresion, PreparacionCanceladaNoImprimeNiGuarda) {
    const QString gestion = QDir(sys::installFolder()).filePath("gestion.pdf");
    struct Caso {
        const char *nombre;
        bool formulario;
        int salida;  // 0 screen, 1 printer, 2 e-mail
    } casos[] = {{"listado a pantalla", false, 0},
                 {"listado a impresora", false, 1},
                 {"listado por correo", false, 2},
                 {"formulario a pantalla", true, 0},
                 {"formulario a impresora", true, 1}};
    // The cancel needs the progress window to appear even for a small demo report, so its wait is
    // set to zero.
    informes_->EsperaVentanaProgreso = 0;
    int cancelados = 0;
    // The guard keeps a further call for an already cancelled window from clicking and counting
    // again, so cancelados grows by one per preparation.
    const rpt::ProgressHook anterior = rpt::setProgressHook([&](rpt::ProgressWindow &w) {
        if (!w.cancelled()) {
            ++cancelados;
            Control<QAbstractButton>(w, "BotonCancelar")->click();
        }
    });
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Document management would export the shown report at once.
        sys::IniFile ini(RutaListaDireccionesEMail());
        ini.writeInteger("Configuracion", "GestionDocumental", 1);
        // Set again for each case because a dialog can write its own file name here. Were the
        // report shown after all, gestion.pdf would be the trace left behind.
        ini.writeString("Configuracion", "NombreArchivo", gestion);
        ui::DialogService::instance().clearRecord();
        QFile::remove(RutaFotocopiaTemporal());
        preparados_.clear();
        vistas_.clear();
        const int antes = cancelados;
        VentanaModal modal([&](QWidget *w) {
            // The cast to this type holds for both dialogs, so one lambda drives lists and forms
            // alike.
            auto *d = qobject_cast<TFormImprimirPlantilla *>(w);
            ASSERT_NE(d, nullptr);
            Control<TqvRadioGroup>(d, "RadioGroupSalida")->setItemIndex(c.salida);
            Control<QPushButton>(d, "BitBtnAceptar")->click();
        });
        // Each route needs its own query open first; with its list closed, ImprimirListadoTipo
        // opens no dialog and there would be nothing to cancel.
        if (c.formulario) {
            comunes_->ReabrirContratos();
            ImprimirFormularioContrato();
        } else {
            comunes_->ReabrirListaContratos();
            ImprimirListadoTipo(6000);
        }
        ASSERT_TRUE(modal.inspeccionado());
        // Exactly one more than before: the preparation did start, so the empty lists below come
        // from the cancel and not from a report that was never begun.
        EXPECT_EQ(cancelados, antes + 1);
        EXPECT_TRUE(preparados_.isEmpty());
        EXPECT_TRUE(vistas_.isEmpty());
        // Not even the printer was looked for, nor anything said.
        EXPECT_TRUE(dialogos().isEmpty()) << dialogos().join("\n").toStdString();
        // Looks for any PDF, which covers both gestion.pdf and an e-mail attachment named after
        // the template.
        EXPECT_EQ(QDir(sys::installFolder()).entryList({"*.pdf"}), QStringList());
        EXPECT_FALSE(QFile::exists(RutaFotocopiaTemporal()));
    }
    // The lambda refers to the local counter and TearDown does not restore this hook, so it is put
    // back before the function ends.
    rpt::setProgressHook(anterior);
}

}  // namespace
