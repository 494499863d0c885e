// The template store DatosInformes over a fresh demo database: what an empty
// template, another generator's template and a cancelled import do, the
// preview and the printer, and a printed form over a period being edited.
#include "modulo/datos/DemoContratos.h"
#include "modulo/datos/DemoPlantillas.h"
#include "modulo/datos/ModuloDatosInformes.h"
#include "modulo/datos/TiposListado.h"
#include "plataforma/informes/informes.h"
#include "plataforma/sistema/printers.h"
#include "plataforma/ui/silentabort.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

namespace {

// Drives preview, printing, editing, export, import and creation of templates through
// TDatosInformes, and judges the outcome by the dialogs recorded, the documents prepared and the
// bytes left in the row. A test inserts a listing with listado(), which leaves the shared
// tListados on that row, and campo() then hands that row's template field to the call. Hooks
// installed in SetUp count documents and previews and close the preview window. Dialog answers
// must be scripted before the call that consumes them, and the record is cleared first where its
// dialogs are counted. PrepararDisenadorListado or PrepararDisenadorFormulario runs before the
// store is used.
class DatosInformesPrueba : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        crearInformes();
        preparados_ = 0;
        // The hook is global to the report engine, so the previous one is kept for TearDown to put
        // back. The count tells a call that stopped early from one that reached the engine.
        anteriorPreparado_ = rpt::setPreparedHook([this](const rpt::Document &d, const rpt::Report &) {
            ++preparados_;
            // Only the first page is kept, and a document without pages leaves an empty list
            // instead of asking for page 0.
            ultimo_ = d.pageCount() > 0 ? d.pageLines(0) : QStringList();
        });
        // Closing the window from inside the hook lets the preview end without a user.
        anteriorVista_ = rpt::setPreviewHook([this](rpt::PreviewWindow &w) {
            ++vistas_;
            w.close();
        });
    }
    // Both hooks capture this fixture, so they must go before it is destroyed; a later report
    // would otherwise call into a dead object.
    void TearDown() override {
        rpt::setPreparedHook(anteriorPreparado_);
        rpt::setPreviewHook(anteriorVista_);
        DatosComunesPrueba::TearDown();
    }
    // A listing row of the group with that template (the text as stored).
    int listado(const QString &nombre, int tipo, const QByteArray &blob, int generador) {
        // Static, so ids keep growing across the tests of one run: the first row is 101, the next
        // 102, whichever test asks for it.
        static int id = 100;
        ++id;
        fb::Transaction t(&db());
        t.start();
        {
            // The inner block destroys the statement before its transaction commits.
            fb::Statement s(&db(), &t);
            s.prepare(
                "INSERT INTO LISTADOS (IDLISTADOS, NOMBRE, TIPOLISTADO, LISTADO, GRUPOEMPRESAS, PRIVADO, GENERADOR) "
                "VALUES (:ID, :NOMBRE, :TIPO, :BLOB, 1, 0, :GEN)");
            s.setParam("ID", id);
            s.setParam("NOMBRE", nombre);
            s.setParam("TIPO", tipo);
            // A null QByteArray becomes SQL NULL, the case of a listing without a template. An
            // empty but non-null array would be bound as an empty blob instead.
            s.setParam("BLOB", blob.isNull() ? QVariant() : QVariant(blob));
            s.setParam("GEN", generador);
            s.execute();
        }
        t.commit();
        // The row was inserted through a separate transaction, so the dataset is reopened to see
        // it. The locate then makes it the current row, which campo() depends on.
        comunes_->ReabrirListados();
        EXPECT_TRUE(comunes_->tListados.locate("IDLISTADOS", id));
        return id;
    }
    // Reads the column with its own query, so it shows what is stored and not what an open edit
    // holds in the dataset.
    QByteArray blob(int id) {
        return valor(QStringLiteral("SELECT LISTADO FROM LISTADOS WHERE IDLISTADOS = %1").arg(id)).toByteArray();
    }
    // Follows the cursor of tListados: after a move or another listado() call it gives the
    // template of a different row.
    db::Field &campo() { return comunes_->tListados.fieldByName("LISTADO"); }
    // Texts in the order the dialogs were shown, file requests included, since the kind of dialog
    // is not looked at.
    QStringList textos() const {
        QStringList r;
        for (const ui::ShownDialog &d : ui::DialogService::instance().record()) r << d.text;
        return r;
    }

    int preparados_ = 0, vistas_ = 0;
    QStringList ultimo_;
    rpt::PreparedHook anteriorPreparado_;
    rpt::PreviewHook anteriorVista_;
};

TEST_F(DatosInformesPrueba, PlantillaVaciaSoloAvisa) {
    listado("Vacia", 6000, QByteArray(), 0);
    ui::DialogService::instance().clearRecord();
    TDatosInformes &i = *informes_;
    ASSERT_TRUE(PrepararDisenadorListado(*comunes_, i, 6000));
    const QStringList aviso{"No existe plantilla asociada ..."};
    for (const char *que : {"ver", "imprimir", "editar", "exportar"}) {
        SCOPED_TRACE(que);
        ui::DialogService::instance().clearRecord();
        // A file name is ready in case the export asks for one. The record must hold the notice
        // alone, so an export that reached its file dialog would fail the comparison below.
        ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(home() + "/x.QR2")});
        const std::string q = que;
        if (q == "ver") i.PrevisualizarListado(campo());
        if (q == "imprimir") i.ImprimirPlantillaListado(campo());
        if (q == "editar") i.EditarListado(campo(), false, false);
        if (q == "exportar") i.ExportarListado(campo(), 6000);
        EXPECT_EQ(textos(), aviso);
        // Editing must give up before it puts the row into edit, or the state would differ here.
        EXPECT_EQ(comunes_->tListados.state(), db::State::Browse);
    }
    EXPECT_EQ(preparados_, 0);
    EXPECT_EQ(vistas_, 0);
    EXPECT_FALSE(QFile::exists(home() + "/x.QR2"));
}

TEST_F(DatosInformesPrueba, PlantillaDeOtroGeneradorSeRechazaYNoSeToca) {
    const QByteArray viejo("TPF0\x0bTQuickRep\x08QuickRep1\x04Left\x02\x00", 33);
    const int id = listado("Antiguo", 6000, viejo, 0);
    TDatosInformes &i = *informes_;
    ASSERT_TRUE(PrepararDisenadorListado(*comunes_, i, 6000));
    ui::DialogService::instance().clearRecord();
    // The failure is shown to the user first and then raised as SilentAbort, so the test checks
    // both the exception here and the recorded text further down.
    EXPECT_THROW(i.PrevisualizarListado(campo()), ui::SilentAbort);
    EXPECT_THROW(i.EditarListado(campo(), false, false), ui::SilentAbort);
    ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(home() + "/antiguo.QR2")});
    EXPECT_THROW(i.ExportarListado(campo(), 6000), ui::SilentAbort);
    const QStringList t = textos();
    // At least three and not exactly three, because the export can add its file request to the
    // record besides its own notice.
    ASSERT_GE(t.size(), 3);
    EXPECT_TRUE(t[0].startsWith("Error en la previsualización del listado ...\n")) << t[0].toStdString();
    EXPECT_TRUE(t[1].startsWith("Error en la edición del listado ...\n")) << t[1].toStdString();
    EXPECT_EQ(preparados_, 0);
    EXPECT_EQ(comunes_->tListados.state(), db::State::Browse);
    // The rejected template must survive byte for byte, as nothing here can rebuild it.
    EXPECT_EQ(blob(id), viejo);
    EXPECT_FALSE(QFile::exists(home() + "/antiguo.QR2"));
}

TEST_F(DatosInformesPrueba, ImportacionCanceladaNoCambiaNada) {
    const QByteArray actual = rpt::saveReport(PlantillaDemoListado(6000));
    // The row starts with a valid template, so a cancelled import that cleared or replaced it
    // would show up in the final comparison.
    const int id = listado("Contratos", 6000, actual, 2);
    TDatosInformes &i = *informes_;
    ASSERT_TRUE(PrepararDisenadorListado(*comunes_, i, 6000));
    ui::DialogService::instance().setScript({ui::Answer::Cancel});
    i.ImportarListado(campo(), 6000);
    // An empty file name is how the store reports that no file was chosen.
    EXPECT_TRUE(i.NombreFicheroListado.isEmpty());
    EXPECT_EQ(comunes_->tListados.state(), db::State::Browse);
    // Create: the row goes into edit, the user keeps the template, nothing changes.
    ui::DialogService::instance().setScript({ui::Answer::Cancel});
    i.CrearPlantillaListado(campo(), 6000);
    EXPECT_EQ(comunes_->tListados.state(), db::State::Edit);
    EXPECT_EQ(campo().asBytes(), actual);
    // Drops the edit that the creation opened, so that the final check on the stored blob is about
    // the row as it was.
    comunes_->tListados.cancel();
    // Forms stop too when their file dialog is cancelled.
    ui::DialogService::instance().setScript({ui::Answer::Cancel});
    comunes_->ReabrirFormularios();
    // The new form row is never posted; its template field starts null and has to be null still
    // after the cancelled dialog.
    comunes_->tFormularios.append();
    comunes_->tFormularios.fieldByName("NOMBRE").setValue("Nuevo");
    comunes_->tFormularios.fieldByName("TIPOFORMULARIO").setValue(6000);
    i.ImportarFormulario(comunes_->tFormularios.fieldByName("FORMULARIO"), 6000);
    EXPECT_TRUE(i.NombreFicheroFormulario.isEmpty());
    EXPECT_TRUE(comunes_->tFormularios.fieldByName("FORMULARIO").isNull());
    comunes_->tFormularios.cancel();
    EXPECT_EQ(blob(id), actual);
    EXPECT_EQ(preparados_, 0);
}

TEST_F(DatosInformesPrueba, VistaPreviaEImpresora) {
    ASSERT_GT(CrearContratosDemo(*comunes_), 0);
    const int id = listado("Contratos", 6000, rpt::saveReport(PlantillaDemoListado(6000)), 2);
    (void)id;
    TDatosInformes &i = *informes_;
    ASSERT_TRUE(PrepararDisenadorListado(*comunes_, i, 6000));
    // Moves to the second contract on purpose: a preview that walked the list and came back to the
    // first row would go unnoticed if the test started there.
    comunes_->qContratosCabecera.first();
    comunes_->qContratosCabecera.next();
    const int fila = comunes_->qContratosCabecera.recNo();
    i.PrevisualizarListado(campo());
    EXPECT_EQ(preparados_, 1);
    EXPECT_EQ(vistas_, 1);
    EXPECT_TRUE(ultimo_.join('\n').contains("Contratos"));
    // The list stays on its row.
    EXPECT_EQ(comunes_->qContratosCabecera.recNo(), fila);
    // No printer here: a clear error, never a silent success.
    if (sys::printerNames().isEmpty()) {
        ui::DialogService::instance().clearRecord();
        EXPECT_THROW(i.ImprimirPlantillaListado(campo()), ui::SilentAbort);
        ASSERT_EQ(textos().size(), 1);
        EXPECT_TRUE(textos()[0].startsWith("Error al imprimir el Listado ... \nNo hay ninguna impresora"))
            << textos()[0].toStdString();
    }
}

// A form printed over a period being edited asks first: "Cancelar" prints
// nothing and keeps the edit as it was, OK stores it and prints what is stored;
// a period that cannot be stored is not printed and keeps its edit.
TEST_F(DatosInformesPrueba, FormularioPreguntaAntesDeGrabarElPeriodoQueSeEdita) {
    ASSERT_GT(CrearContratosDemo(*comunes_), 0);
    TDatosComunes &d = *comunes_;
    d.ReabrirContratos();
    ASSERT_TRUE(PrepararDisenadorFormulario(d, *informes_, 6000));
    d.tContratosFicha.first();
    const int periodo = d.tContratosFicha.fieldByName("IDCONTRATOSFICHA").asInteger();
    // The query is kept as text to be run again after each answer, comparing the stored remark
    // with the one in the edit.
    const QString guardado =
        QStringLiteral("SELECT OBSERVACIONES FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(periodo);
    const QString antes = valor(guardado).toString();
    const QByteArray plantilla = rpt::saveReport(PlantillaDemoFormulario());
    // An in-memory row carries the form template, so no row of the forms table is needed to call
    // the store.
    TqvRxMemoryData fila;
    fila.addField("FORMULARIO", db::FieldType::Blob);
    fila.open();
    fila.append();
    fila.fieldByName("FORMULARIO").setValue(plantilla);
    fila.post();

    struct Caso {
        const char *nombre;
        ui::Answer respuesta;
        bool impreso;
    } casos[] = {{"Cancelar", ui::Answer::Cancel, false}, {"OK", ui::Answer::OK, true}};
    // The order matters: Cancel leaves the period in edit with the typed remark, and the OK case
    // goes on from that same edit.
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // False on the second pass, since the cancelled print has kept the edit open.
        if (!d.tContratosFicha.isEditing()) d.tContratosFicha.edit();
        d.tContratosFicha.fieldByName("OBSERVACIONES").setValue("Revisión en primavera");
        ui::DialogService::instance().clearRecord();
        ui::DialogService::instance().setScript({c.respuesta});
        // Reset for each case, so the loop ends with 1 from the OK case; the checks after it count
        // on from there.
        preparados_ = 0;
        if (c.impreso) {
            informes_->PrevisualizarFormulario(fila.fieldByName("FORMULARIO"));
        } else {
            EXPECT_THROW(informes_->PrevisualizarFormulario(fila.fieldByName("FORMULARIO")), ui::SilentAbort);
        }
        const auto &r = ui::DialogService::instance().record();
        ASSERT_EQ(r.size(), 1) << textos().join('\n').toStdString();
        EXPECT_EQ(r[0].title, "Imprimir Contrato");
        EXPECT_EQ(r[0].text, "El contrato tiene cambios sin grabar.\n¿Desea grabarlos antes de imprimir?");
        EXPECT_EQ(preparados_, c.impreso ? 1 : 0);
        EXPECT_EQ(d.tContratosFicha.state(), c.impreso ? db::State::Browse : db::State::Edit);
        EXPECT_EQ(d.tContratosFicha.fieldByName("OBSERVACIONES").asString(), "Revisión en primavera");
        // The field shows the typed text in both cases, so only this query tells a stored remark
        // from a pending one.
        EXPECT_EQ(valor(guardado).toString(), c.impreso ? QStringLiteral("Revisión en primavera") : antes);
    }
    // The pages of the last printed form.
    ASSERT_TRUE(QFile::exists(RutaFotocopiaTemporal()));
    EXPECT_EQ(rpt::Document::load(RutaFotocopiaTemporal())->pageCount(), 1);

    // Nothing typed: nothing asked, the form printed at once.
    d.tContratosFicha.edit();
    ui::DialogService::instance().clearRecord();
    informes_->PrevisualizarFormulario(fila.fieldByName("FORMULARIO"));
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty()) << textos().join('\n').toStdString();
    // One from the OK case and one from this print, made while the row is in edit but unchanged.
    EXPECT_EQ(preparados_, 2);
    d.tContratosFicha.cancel();

    // A period that cannot be stored is not printed, and its edit stays.
    d.tContratosFicha.edit();
    // Without a start date the period is refused when it is posted, which is the failure wanted
    // here.
    d.tContratosFicha.fieldByName("FECHAINICIO").clear();
    // Two answers, so that a further dialog after the question about storing is answered too.
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    EXPECT_THROW(informes_->PrevisualizarFormulario(fila.fieldByName("FORMULARIO")), ui::SilentAbort);
    // Still 2: the failed post stops the call before any document is prepared.
    EXPECT_EQ(preparados_, 2);
    EXPECT_EQ(d.tContratosFicha.state(), db::State::Edit);
    d.tContratosFicha.cancel();
}

// Each step of the report engine that fails says which one, with the engine's
// reason: the load of a form, its preview, the printer, the designer and the
// files it reads and writes. Nothing of the row changes.
TEST_F(DatosInformesPrueba, CadaPasoQueFallaDiceCualYPorQue) {
    ASSERT_GT(CrearContratosDemo(*comunes_), 0);
    TDatosComunes &d = *comunes_;
    d.ReabrirContratos();
    TDatosInformes &i = *informes_;
    ASSERT_TRUE(PrepararDisenadorFormulario(d, i, 6000));
    TqvRxMemoryData fila;
    fila.addField("FORMULARIO", db::FieldType::Blob);
    fila.open();
    fila.append();
    fila.fieldByName("FORMULARIO").setValue(rpt::saveReport(PlantillaDemoFormulario()));
    fila.post();
    db::Field &formulario = fila.fieldByName("FORMULARIO");
    const QByteArray plantillaListado = rpt::saveReport(PlantillaDemoListado(6000));
    const int id = listado("Contratos", 6000, plantillaListado, 2);
    ASSERT_TRUE(PrepararDisenadorListado(d, i, 6000));
    i.PrepararFotocopiaSN = true;

    // A template the store could not open again: 51 groups, one more than it reads.
    const auto demasiadosGrupos = [](rpt::DesignerWindow &w) {
        rpt::Report r = w.report();
        for (int g = 0; g < 51; ++g) r.groups.push_back({QStringLiteral("G%1").arg(g), QStringLiteral("1")});
        w.changeReport(r, QStringLiteral("grupos"));
        w.save();
    };
    // The file begins with the engine's own generator mark but breaks off inside the second tag,
    // so it is refused as damaged and not as another generator's template.
    const QString ilegible = home() + "/danado.QR2";
    {
        // The block closes the file, which flushes it before the import reads it.
        QFile f(ilegible);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("<informe generador=\"") + rpt::kGeneratorMark + "\" version=\"1\"><pagina");
    }
    // hacer makes the failing call and also checks whether it throws, because the steps differ in
    // that; the texts are checked in common by the loop.
    struct Caso {
        const char *nombre;
        std::function<void()> hacer;
        const char *texto;   // the notice's first line
        const char *motivo;  // what the engine said, after it
    };
    const QList<Caso> casos = {
        {"la vista previa no se abre",
         [&] {
             // The hook replaced here is the fixture's, and it goes back at once so the following
             // cases count and close previews as usual.
             auto antes = rpt::setPreviewHook([](rpt::PreviewWindow &w) {
                 w.close();
                 throw rpt::Error(QStringLiteral("La ventana de la vista previa no se puede abrir."));
             });
             EXPECT_THROW(i.PrevisualizarFormulario(formulario), ui::SilentAbort);
             rpt::setPreviewHook(antes);
         },
         "Error al previsualizar el Formulario ... ", "La ventana de la vista previa no se puede abrir."},
        {"la copia de las páginas no se puede borrar",
         [&] {
             QFile::remove(RutaFotocopiaTemporal());
             // A folder with something in it takes the place of the page copy, so removing it as a
             // file fails. It is deleted afterwards to free the path again.
             ASSERT_TRUE(QDir().mkpath(RutaFotocopiaTemporal() + "/ocupada"));
             EXPECT_THROW(i.PrevisualizarFormulario(formulario), ui::SilentAbort);
             QDir(RutaFotocopiaTemporal()).removeRecursively();
         },
         "Error en la carga del formulario ...", "No se puede borrar"},
        {"el diseñador guarda un listado que no se podría abrir",
         [&] {
             auto antes = rpt::setDesignerHook(demasiadosGrupos);
             EXPECT_THROW(i.EditarListado(campo(), false, false), ui::SilentAbort);
             rpt::setDesignerHook(antes);
         },
         "Error al editar el Listado ... ", "La plantilla tiene demasiados grupos."},
        {"el diseñador guarda un formulario que no se podría abrir",
         [&] {
             auto antes = rpt::setDesignerHook(demasiadosGrupos);
             // Unlike the listing, a form whose saving fails returns normally after the notice; an
             // exception escaping here would fail the test.
             i.EditarFormulario(formulario, false, false);
             rpt::setDesignerHook(antes);
         },
         "Error al editar el Formulario ... ", "La plantilla tiene demasiados grupos."},
        {"el fichero importado está dañado",
         [&] {
             ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(ilegible)});
             EXPECT_THROW(i.ImportarListado(campo(), 6000), ui::SilentAbort);
         },
         "Error en la carga del listado ...", "La plantilla está dañada"},
        {"el formulario exportado no se puede escribir",
         [&] {
             // The folders in that path do not exist, so the file cannot be created. This export
             // also reports the error without throwing.
             ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(home() + "/no/hay/carpeta.QR2")});
             i.ExportarFormulario(formulario, 6000);
         },
         "Error en la carga del formulario ...", "No se puede grabar la plantilla"},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ui::DialogService::instance().clearRecord();
        c.hacer();
        QStringList t;  // the notices: the file dialogs answered are left out
        for (const ui::ShownDialog &r : ui::DialogService::instance().record())
            if (r.kind != ui::DialogKind::TextRequest) t << r.text;
        ASSERT_EQ(t.size(), 1) << t.join("\n---\n").toStdString();
        // The added line break makes the expected text the whole first line; a notice with more
        // words after it would not match.
        EXPECT_TRUE(t[0].startsWith(QString::fromUtf8(c.texto) + "\n")) << t[0].toStdString();
        EXPECT_TRUE(t[0].contains(QString::fromUtf8(c.motivo))) << t[0].toStdString();
        // A failed step on the listing may leave its row in edit; cancelling gives the next case a
        // row in browse.
        if (d.tListados.isEditing()) d.tListados.cancel();
    }
    // Saving the same demo template gives the same bytes each time, so a fresh copy serves as the
    // reference.
    EXPECT_EQ(formulario.asBytes(), rpt::saveReport(PlantillaDemoFormulario()));
    EXPECT_EQ(blob(id), plantillaListado);

    // Without a printer, the form says that the printer failed.
    if (sys::printerNames().isEmpty()) {
        ui::DialogService::instance().clearRecord();
        EXPECT_THROW(i.ImprimirPlantillaFormulario(formulario), ui::SilentAbort);
        ASSERT_EQ(textos().size(), 1);
        EXPECT_TRUE(textos()[0].startsWith("Error al imprimir el Formulario ... \nNo hay ninguna impresora"))
            << textos()[0].toStdString();
    }
}

}  // namespace
