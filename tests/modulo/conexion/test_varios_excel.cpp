// ExportarExcel: the export window shown modally over a list and freed, with
// the shared text request and the shared opening of the written workbook.
#include "modulo/conexion/Varios.h"

#include "plataforma/datos/datasource.h"
#include "plataforma/datos/memorydataset.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/ui/dbgrid.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/ExportacionExcell.h"
#include "tests/fixture/controles.h"
#include "tests/fixture/fixture.h"
#include "tests/modulo/conexion/ventanamodal.h"
#include "tests/qvlib/lector_xlsx.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using tarvo::test::Control;
using ui::Answer;
using ui::DialogKind;
using ui::DialogService;
using ui::ScriptedAnswer;

namespace {

// Supplies an open two-row dataset, a data source over it and a temporary folder for the
// workbooks. The tests drive the export window from a handler that must be in place before
// ExportarExcel is called, because that call does not return until the modal window closes; values
// captured in the handler are checked afterwards.
class VariosExcel : public tarvo::test::TarvoTest {
protected:
    void SetUp() override {
        TarvoTest::SetUp();
        ds_.addField("CODIGO", db::FieldType::String, db::FieldKind::Data, 10)->setDisplayLabel("Código");
        ds_.addField("IMPORTE", db::FieldType::Float)->setDisplayLabel("Importe");
        ds_.open();
        // "007" would lose its zeros if it were written as a number. With the titles in row 1 of
        // the sheet, it lands in A2 and the 2.5 of the second record in B3.
        for (const auto &[codigo, importe] : {std::pair{"007", 1.25}, std::pair{"A-1", 2.5}}) {
            ds_.append();
            ds_.fieldByName("CODIGO").setAsString(codigo);
            ds_.fieldByName("IMPORTE").setAsFloat(importe);
            ds_.post();
        }
        DialogService::instance().clearRecord();
    }
    void TearDown() override {
        DialogService::instance().setScript({});
        DialogService::instance().clearRecord();
        TarvoTest::TearDown();
    }

    // Hidden windows also count as top-level widgets, so zero means the export window was
    // destroyed and not merely closed.
    static int ventanasAbiertas() {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (qobject_cast<TFormExportacionExcell *>(w)) ++n;
        return n;
    }

    db::MemoryDataSet ds_;
    // Keeps a pointer to `ds_`, so it is declared after it and destroyed before it.
    db::DataSource src_{&ds_};
    QTemporaryDir salida_;
};

TEST_F(VariosExcel, SobreUnaFuenteExportaLasColumnasElegidasYAbreElLibroEsperando) {
    // The program the installation sets for .xlsx files: it notes what it opened.
    const QString nota = QDir(home()).filePath("abierto.txt");
    const QString programa = QDir(home()).filePath("abrir.sh");
    {
        QFile f(programa);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The pause makes the wait observable: if the export returned without waiting for the
        // program, the note would not exist yet when the test opens it. Only %1 is replaced by Qt;
        // "$1" stays for the shell and receives the workbook's path.
        f.write(QString("#!/bin/sh\nsleep 0.3\necho \"$1\" > %1\n").arg(nota).toUtf8());
        f.close();
        // Without the owner's execute permission the script could not be launched as a program.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        sys::IniFile ini(QDir(home()).filePath("Tarvo.ini"));
        ASSERT_TRUE(ini.writeString("Documentos", "xlsx", programa));
    }
    const QString fichero = QDir(salida_.path()).filePath("lista.xlsx");
    QString titulo;
    bool conjuntosVisibles = true;
    QStringList disponibles;
    VentanaModal modal([&](QWidget *w) {
        auto *v = qobject_cast<TFormExportacionExcell *>(w);
        // Any other modal window is closed so that the call can return; the checks after it then
        // fail instead of the test hanging.
        if (!v) {
            w->close();
            return;
        }
        titulo = v->windowTitle();
        // With "or", the later EXPECT_FALSE requires both controls to be hidden. The variable
        // starts as true so that a handler that never gets here cannot pass.
        conjuntosVisibles = v->cbbFicherosINI->isVisible() || v->btnGuardar->isVisible();
        disponibles = v->TitulosDisponibles();
        // The answers are used in the order the dialogs appear: first the file name, then Yes to
        // opening the workbook. They must be set before the accept button is clicked, since that
        // click raises the dialogs.
        DialogService::instance().setScript({ScriptedAnswer::typed(fichero), Answer::Yes});
        v->ButtonPasaraVisualizarTodas->click();
        v->btnAceptar->click();
    });
    ExportarExcel(&src_);

    // If the handler never ran, the captured values are just their initial ones, so nothing below
    // would mean anything.
    ASSERT_TRUE(modal.inspeccionado());
    EXPECT_EQ(titulo, "   Selección de Columnas");
    EXPECT_FALSE(conjuntosVisibles);
    EXPECT_EQ(disponibles, (QStringList{"Código", "Importe"}));
    EXPECT_EQ(ventanasAbiertas(), 0);

    const xlsxtest::Libro x(fichero);
    ASSERT_TRUE(x.valido());
    EXPECT_EQ(x.texto("A1"), "Código");
    EXPECT_EQ(x.texto("B1"), "Importe");
    EXPECT_EQ(x.texto("A2"), "007");
    // "@" is the spreadsheet format for text, which keeps the code from being reread as a number.
    EXPECT_EQ(x.formato("A2"), "@");
    EXPECT_DOUBLE_EQ(x.numero("B3"), 2.5);

    // The question was answered Yes: the workbook was opened and waited for.
    QFile abierto(nota);
    ASSERT_TRUE(abierto.open(QIODevice::ReadOnly));
    // The trim removes the line break that echo adds.
    EXPECT_EQ(QString::fromUtf8(abierto.readAll()).trimmed(), QFileInfo(fichero).absoluteFilePath());
}

// Over a grid, the columns are offered by the titles the grid shows, not by the
// field names of a query (a field with a caption of its own keeps it).
TEST_F(VariosExcel, SobreUnaRejillaOfreceLosTitulosDeSusColumnas) {
    db::MemoryDataSet consulta;
    consulta.addField("NOMBRECLIENTE", db::FieldType::String, db::FieldKind::Data, 40);
    consulta.addField("BORRADO", db::FieldType::Integer);
    consulta.addField("IMPORTE", db::FieldType::Float)->setDisplayLabel("Importe");
    consulta.open();
    db::DataSource fuente(&consulta);
    ui::DBGrid rejilla;
    rejilla.setDataSource(&fuente);
    ui::GridColumn nombre, borrado, importe;
    nombre.fieldName = "NOMBRECLIENTE";
    // The tilde in a grid title is offered as a space: "Nombre~Cliente" becomes "Nombre Cliente".
    nombre.title = "Nombre~Cliente";
    borrado.fieldName = "BORRADO";
    borrado.title = "Borrado";
    importe.fieldName = "IMPORTE";
    // Differs from the field's own label on purpose: the list must offer "Importe", not "Total".
    importe.title = "Total";
    rejilla.setColumns({nombre, borrado, importe});
    QStringList disponibles;
    VentanaModal modal([&](QWidget *w) {
        if (auto *v = qobject_cast<TFormExportacionExcell *>(w)) disponibles = v->TitulosDisponibles();
        // Closing without accepting exports nothing, so no dialog answers are needed.
        w->close();
    });
    ExportarExcel(&rejilla);
    ASSERT_TRUE(modal.inspeccionado());
    EXPECT_EQ(disponibles, (QStringList{"Nombre Cliente", "Borrado", "Importe"}));
}

// Over a query's grid only the columns the grid shows are offered (the query's
// ids stay out), and the workbook's sheet is named after the query.
TEST_F(VariosExcel, SobreUnaRejillaNoOfreceLosCamposQueNoMuestraYLaHojaSeLlamaComoLaConsulta) {
    db::MemoryDataSet consulta;
    // The id fields sit before and between the shown ones, so columns taken by position instead of
    // by field name would give the wrong data.
    consulta.addField("IDCONTRATOSCABECERA", db::FieldType::Integer);
    consulta.addField("CODIGO", db::FieldType::String, db::FieldKind::Data, 10);
    consulta.addField("IDCONTRATOSVENCIMIENTOS", db::FieldType::Integer);
    consulta.addField("IMPORTE", db::FieldType::Float)->setDisplayFormat("#,##0.00");
    consulta.open();
    consulta.append();
    consulta.fieldByName("IDCONTRATOSCABECERA").setValue(12);
    consulta.fieldByName("CODIGO").setValue(QStringLiteral("AUD-001"));
    consulta.fieldByName("IDCONTRATOSVENCIMIENTOS").setValue(40);
    consulta.fieldByName("IMPORTE").setValue(1500.25);
    consulta.post();
    db::DataSource fuente(&consulta);
    ui::DBGrid rejilla;
    rejilla.setDataSource(&fuente);
    ui::GridColumn codigo, importe;
    codigo.fieldName = "CODIGO";
    codigo.title = "Contrato";
    importe.fieldName = "IMPORTE";
    importe.title = "Importe";
    rejilla.setColumns({codigo, importe});
    const QString fichero = QDir(salida_.path()).filePath("vencimientos.xlsx");
    QStringList disponibles;
    VentanaModal modal([&](QWidget *w) {
        auto *v = qobject_cast<TFormExportacionExcell *>(w);
        if (!v) {
            w->close();
            return;
        }
        disponibles = v->TitulosDisponibles();
        // Answering No leaves the workbook unopened, so this test needs no program configured for
        // .xlsx files.
        DialogService::instance().setScript({ScriptedAnswer::typed(fichero), Answer::No});
        v->ButtonPasaraVisualizarTodas->click();
        v->btnAceptar->click();
    });
    ExportarExcel(&rejilla, QStringLiteral("Consulta Vencimientos"));
    ASSERT_TRUE(modal.inspeccionado());
    EXPECT_EQ(disponibles, (QStringList{"Contrato", "Importe"}));
    const xlsxtest::Libro x(fichero);
    ASSERT_TRUE(x.valido());
    EXPECT_EQ(x.nombreHoja(), "Consulta Vencimientos");
    // The cells are contiguous: the two omitted ids leave no empty columns, and IMPORTE, the
    // fourth field, goes to B.
    EXPECT_EQ(x.fila(1), (QStringList{"A1", "B1"}));
    EXPECT_EQ(x.texto("A2"), "AUD-001");
    EXPECT_DOUBLE_EQ(x.numero("B2"), 1500.25);
    // The field's display format travels to the cell while the value stays numeric.
    EXPECT_EQ(x.formato("B2"), "#,##0.00");
}

// With a dataset, the second argument is the prefix of the saved column sets, and giving it makes
// their controls visible. The handler moves one column, saves the selection under a typed name and
// cancels, so no workbook is written.
TEST_F(VariosExcel, SobreUnConjuntoConPrefijoGuardaLasColumnasConLaPeticionDeTexto) {
    bool conjuntosVisibles = false;
    VentanaModal modal([&](QWidget *w) {
        auto *v = qobject_cast<TFormExportacionExcell *>(w);
        if (!v) {
            w->close();
            return;
        }
        // Here "and" requires both controls to be visible, and the false start makes the check
        // fail if the handler does not run.
        conjuntosVisibles = v->cbbFicherosINI->isVisible() && v->btnGuardar->isVisible();
        DialogService::instance().setScript({ScriptedAnswer::typed("Mensual")});
        // Rows count from 0, so row 1 is "Importe"; the next click moves only that one.
        Control<QListWidget>(v, "ListBoxTotal")->setCurrentRow(1);
        v->ButtonPasaraVisualizar->click();
        v->btnGuardar->click();
        v->btnCancelar->click();
    });
    ExportarExcel(&ds_, "Analisis_");

    ASSERT_TRUE(modal.inspeccionado());
    EXPECT_TRUE(conjuntosVisibles);
    EXPECT_EQ(ventanasAbiertas(), 0);
    const auto &r = DialogService::instance().record();
    // Saving asks for the name once, and cancelling asks nothing.
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].kind, DialogKind::TextRequest);
    EXPECT_EQ(r[0].title, "Guardar columnas para exportación Excel");
    // The file name is the prefix plus the typed name: "Analisis_" and "Mensual" give
    // Analisis_Mensual.ini.
    const sys::IniFile ini(QDir(home()).filePath("Analisis_Mensual.ini"));
    EXPECT_EQ(ini.readString("ListBoxSeleccionados", "0"), "Importe");
    EXPECT_EQ(ini.readString("ListBoxTotal", "0"), "Código");
    // Keys are list positions. Moving "Importe" out leaves "Código" alone at 0, so a key 1 would
    // mean the column had been copied rather than moved.
    EXPECT_FALSE(ini.valueExists("ListBoxTotal", "1"));
}

}  // namespace
