// The column-choosing export window, offscreen, with scripted dialog answers:
// the column lists, "Aceptar" with its file request and question, and the
// named column sets in their INI files.
#include "qvlib/ExportacionExcell.h"

#include "plataforma/datos/query.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/ui/dialogservice.h"
#include "tests/fixture/fixture.h"
#include "tests/qvlib/datos_exportacion.h"
#include "tests/qvlib/lector_xlsx.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

using exportaciontest::Lista;
using ui::Answer;
using ui::DialogKind;
using ui::DialogService;
using ui::ScriptedAnswer;

namespace {

// Compared character by character with the text of the closing question, so the line break and the
// accents count as much as the words.
const QString kPregunta = QStringLiteral("Se ha guardado el fichero excel correctamente.\r\n¿Desea abrir el fichero?");
// The titles in the order the window first offers them. The row numbers used in the tests count on
// this order: row 2 is Importe and row 4 is Fecha until a title is moved and the rows below it
// shift up by one.
const QStringList kVisibles{"Código", "Nombre", "Importe", "Unidades", "Fecha", "Alta", "Notas", "Foto"};

// Gives each test a list of data, a window over it, a directory for the workbooks and a record of
// what would have been opened. DialogService is one instance shared by the whole process, so its
// script and its record are emptied both before and after each test; an answer left over would go
// to the next test's first dialog.
class VentanaExportacion : public tarvo::test::TarvoTest {
protected:
    void SetUp() override {
        TarvoTest::SetUp();
        DialogService::instance().setScript({});
        DialogService::instance().clearRecord();
    }
    void TearDown() override {
        // The window goes first, while the data source it was given and the base fixture's
        // environment still exist.
        ventana_.reset();
        DialogService::instance().setScript({});
        DialogService::instance().clearRecord();
        TarvoTest::TearDown();
    }

    // A window over the list, shown, as ExportarExcel leaves it.
    TFormExportacionExcell &abrir(const QString &prefijo = QString()) {
        // A second call in the same test builds the new window and then destroys the previous one,
        // so a reference returned by an earlier call must not be used any more.
        ventana_ = std::make_unique<TFormExportacionExcell>();
        // Takes the place of opening the workbook: the path is only noted, so a test can tell
        // whether and with which name the window wanted to open it.
        ventana_->AbrirYEsperar = [this](const QString &f) { abiertos_ << f; };
        if (prefijo.isEmpty()) {
            ventana_->Inicializar(&lista_.src);
        } else {
            // Inicializar with a prefix receives no data source, so the window's own one has to be
            // connected to the list before the call.
            ventana_->dsGrid.setDataSet(&lista_.ds);
            ventana_->Inicializar(prefijo);
        }
        ventana_->show();
        return *ventana_;
    }

    // The kinds of the dialogs shown since the record was last cleared, in order. Comparing the
    // whole list also catches a dialog that should not have appeared.
    static QList<DialogKind> tipos() {
        QList<DialogKind> k;
        for (const ui::ShownDialog &d : DialogService::instance().record()) k << d.kind;
        return k;
    }

    // The column sets are looked for in the test's home directory; the prefix and the ".ini" are
    // part of the name passed in.
    QString enCasa(const QString &nombre) const { return QDir(home()).filePath(nombre); }

    // Declared before ventana_, so it is destroyed after it and the window never outlives its
    // data.
    Lista lista_;
    std::unique_ptr<TFormExportacionExcell> ventana_;
    QStringList abiertos_;
    // Kept apart from home(), so the listings of workbooks and those of INI files do not mix. It
    // is deleted with the fixture.
    QTemporaryDir salida_;
};

TEST_F(VentanaExportacion, AlMostrarseOfreceLosTitulosDeLasColumnasVisibles) {
    TFormExportacionExcell &v = abrir();
    EXPECT_EQ(v.windowTitle(), "   Selección de Columnas");
    EXPECT_EQ(v.lblTitulo->text(), "Seleccionar Columnas a Exportar");
    EXPECT_EQ(v.TitulosDisponibles(), kVisibles);
    EXPECT_TRUE(v.TitulosSeleccionados().isEmpty());
    // The current row and the selection are separate states in a QListWidget; both are checked
    // because a row can be current without being selected.
    EXPECT_EQ(v.ListBoxTotal->currentRow(), 0);
    EXPECT_TRUE(v.ListBoxTotal->currentItem()->isSelected());
    EXPECT_TRUE(v.DBGridExcell->isHidden());
    // The progress box is the export's: it does not cover the chooser, neither
    // at once nor when its own delay (4 s) has passed.
    QTest::qWait(4500);
    EXPECT_FALSE(v.JvProgressComponent1->isVisible());
    EXPECT_TRUE(v.isVisible());
}

TEST_F(VentanaExportacion, SinPrefijoSeOcultanLosConjuntosYElFichero) {
    // The same controls are checked with both kinds of opening: hidden without a prefix, visible
    // with one. Each turn replaces the window of the turn before.
    for (const QString &prefijo : {QString(), QStringLiteral("Exp_")}) {
        TFormExportacionExcell &v = abrir(prefijo);
        const bool visibles = !prefijo.isEmpty();
        // isVisible() is true only when the parents are shown too, so this check depends on
        // abrir() having shown the window.
        const QList<QWidget *> controles{v.btnGuardar,
                                         v.btnCargar,
                                         v.cbbFicherosINI,
                                         v.edtFicheroExcel,
                                         v.lblFicherosINI,
                                         v.lblFicheroExportacion,
                                         v.JvFileNameEdtFicheroExcel};
        for (QWidget *w : controles)
            EXPECT_EQ(w->isVisible(), visibles)
                << w->objectName().toStdString() << " prefijo " << prefijo.toStdString();
        EXPECT_TRUE(v.btnAceptar->isVisible());
        EXPECT_EQ(v.TitulosDisponibles(), kVisibles);
    }
}

TEST_F(VentanaExportacion, LosBotonesMuevenYOrdenanLosTitulos) {
    TFormExportacionExcell &v = abrir();
    v.ButtonPasaraVisualizar->click();  // Código; the same place stays selected
    EXPECT_EQ(v.TitulosSeleccionados(), QStringList{"Código"});
    EXPECT_EQ(v.ListBoxTotal->currentItem()->text(), "Nombre");
    // Código has already left the list, so row 2 is now Unidades and no longer Importe.
    v.ListBoxTotal->setCurrentRow(2);  // Unidades
    v.ButtonPasaraVisualizar->click();
    v.ListBoxTotal->setCurrentRow(v.ListBoxTotal->count() - 1);  // Foto, the last one
    v.ButtonPasaraVisualizar->click();
    EXPECT_EQ(v.TitulosSeleccionados(), (QStringList{"Código", "Unidades", "Foto"}));
    // There is no row left at the old place once the last title goes, so the selection falls on
    // the new last one.
    EXPECT_EQ(v.ListBoxTotal->currentItem()->text(), "Notas");

    // Foto starts in row 2: two clicks take it to row 0 and the third finds no row above. The
    // selection has to travel with the title, or the second click would move another one.
    v.ListBoxSeleccionados->setCurrentRow(2);
    v.SpeedButtonArriba->click();
    v.SpeedButtonArriba->click();
    v.SpeedButtonArriba->click();  // already first: stays
    EXPECT_EQ(v.TitulosSeleccionados(), (QStringList{"Foto", "Código", "Unidades"}));
    EXPECT_EQ(v.ListBoxSeleccionados->currentRow(), 0);
    // Row 1 is Código. The first click swaps it with Unidades and the second finds it at the end.
    v.ListBoxSeleccionados->setCurrentRow(1);
    v.SpeedButtonAbajo->click();
    v.SpeedButtonAbajo->click();  // already last: stays
    EXPECT_EQ(v.TitulosSeleccionados(), (QStringList{"Foto", "Unidades", "Código"}));

    v.ListBoxSeleccionados->setCurrentRow(0);
    v.ButtonPasaraDefecto->click();  // back to the end of the available ones
    EXPECT_EQ(v.TitulosDisponibles().last(), "Foto");
    EXPECT_EQ(v.TitulosSeleccionados(), (QStringList{"Unidades", "Código"}));

    // Nothing selected: nothing moves.
    v.ListBoxSeleccionados->clearSelection();
    // Both the selection and the current row are cleared, so the buttons have no title to act on
    // by either way of asking.
    v.ListBoxSeleccionados->setCurrentRow(-1);
    v.ButtonPasaraDefecto->click();
    v.SpeedButtonArriba->click();
    EXPECT_EQ(v.TitulosSeleccionados(), (QStringList{"Unidades", "Código"}));

    // A double click moves the clicked title either way.
    v.ListBoxTotal->setCurrentRow(0);
    // The signal is emitted by hand, which runs the connected code at once without needing the
    // position of the item on screen.
    emit v.ListBoxTotal->itemDoubleClicked(v.ListBoxTotal->currentItem());
    EXPECT_EQ(v.TitulosSeleccionados(), (QStringList{"Unidades", "Código", "Nombre"}));
    v.ListBoxSeleccionados->setCurrentRow(2);
    emit v.ListBoxSeleccionados->itemDoubleClicked(v.ListBoxSeleccionados->currentItem());
    EXPECT_EQ(v.TitulosSeleccionados(), (QStringList{"Unidades", "Código"}));
    EXPECT_EQ(v.TitulosDisponibles().last(), "Nombre");

    // The remaining titles are added after the two already chosen, in the order they have in the
    // available list. Nombre comes last because the double click sent it back to the end.
    v.ButtonPasaraVisualizarTodas->click();
    EXPECT_TRUE(v.TitulosDisponibles().isEmpty());
    EXPECT_EQ(v.TitulosSeleccionados(),
              (QStringList{"Unidades", "Código", "Importe", "Fecha", "Alta", "Notas", "Foto", "Nombre"}));
    v.ButtonPasaraDefectoTodas->click();
    EXPECT_TRUE(v.TitulosSeleccionados().isEmpty());
    // Only the number is compared: titles that come back are added at the end, so the initial
    // order is not restored.
    EXPECT_EQ(v.TitulosDisponibles().size(), kVisibles.size());
}

TEST_F(VentanaExportacion, AceptarPideElFicheroExportaYOfreceAbrirlo) {
    TFormExportacionExcell &v = abrir();
    // Importe is chosen before Código, the reverse of their order in the list, so that the
    // workbook shows which of the two orders it follows.
    v.ListBoxTotal->setCurrentRow(2);  // Importe
    v.ButtonPasaraVisualizar->click();
    v.ListBoxTotal->setCurrentRow(0);  // Código
    v.ButtonPasaraVisualizar->click();
    // A name typed with the older extension: written, and opened, as ".xlsx".
    const QString tecleado = QDir(salida_.path()).filePath("lista.xls");
    const QString fichero = QDir(salida_.path()).filePath("lista.xlsx");
    // The answers are used in the order the dialogs appear: the file name first, then the question
    // about opening it.
    DialogService::instance().setScript({ScriptedAnswer::typed(tecleado), Answer::Yes});
    v.btnAceptar->click();

    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_FALSE(v.isVisible());
    EXPECT_TRUE(v.ExportacionCorrecta());
    const auto &r = DialogService::instance().record();
    // An ASSERT because the next line reads the second entry of the record, which must exist.
    ASSERT_EQ(tipos(), (QList<DialogKind>{DialogKind::TextRequest, DialogKind::Confirmation}));
    EXPECT_EQ(r[1].text, kPregunta);
    EXPECT_EQ(abiertos_, QStringList{fichero});
    EXPECT_FALSE(QFile::exists(tecleado));

    const xlsxtest::Libro x(fichero);
    ASSERT_TRUE(x.valido());
    // Row 1 holds the titles and the records start in row 2, so A2 belongs to the first record and
    // B3 to the second. Two cells mean that only the chosen columns were written.
    EXPECT_EQ(x.fila(1), (QStringList{"A1", "B1"}));
    EXPECT_EQ(x.texto("A1"), "Importe");
    EXPECT_EQ(x.texto("B1"), "Código");
    EXPECT_DOUBLE_EQ(x.numero("A2"), 1234.5);
    EXPECT_EQ(x.texto("B3"), "1/2");
    // "@" is Excel's text format. It keeps a code such as 1/2 from being taken for a date when the
    // cell is edited.
    EXPECT_EQ(x.formato("B3"), "@");
}

TEST_F(VentanaExportacion, UnNombreSinExtensionTomaLaDelSelectorYNoAbrirNoAbre) {
    TFormExportacionExcell &v = abrir();
    v.ButtonPasaraVisualizarTodas->click();
    const QString sinExtension = QDir(salida_.path()).filePath("lista");
    DialogService::instance().setScript({ScriptedAnswer::typed(sinExtension), Answer::No});
    v.btnAceptar->click();
    EXPECT_TRUE(QFile::exists(sinExtension + ".xlsx"));
    // The extension is added before anything is written, so no file is left under the bare name.
    EXPECT_FALSE(QFile::exists(sinExtension));
    EXPECT_TRUE(abiertos_.isEmpty());
}

TEST_F(VentanaExportacion, SinFicheroElegidoNoSeExportaYLaVentanaSeCierra) {
    TFormExportacionExcell &v = abrir();
    v.ButtonPasaraVisualizarTodas->click();
    DialogService::instance().setScript({Answer::Cancel});
    v.btnAceptar->click();
    EXPECT_EQ(tipos(), QList<DialogKind>{DialogKind::TextRequest});
    // The result is Accepted even though nothing was exported. Only ExportacionCorrecta() tells a
    // caller whether there is a workbook.
    EXPECT_EQ(v.result(), QDialog::Accepted);
    EXPECT_FALSE(v.isVisible());
    EXPECT_FALSE(v.ExportacionCorrecta());
    EXPECT_TRUE(exportaciontest::ficheros(salida_.path()).isEmpty());
    EXPECT_TRUE(abiertos_.isEmpty());
}

TEST_F(VentanaExportacion, UnFicheroQueNoSePuedeEscribirSeDiceYNoSePreguntaNada) {
    TFormExportacionExcell &v = abrir();
    v.ButtonPasaraVisualizarTodas->click();
    // The directories in this path do not exist, so the file cannot be created whatever its name.
    const QString imposible = QDir(salida_.path()).filePath("no/existe/lista.xls");
    // The last answer is a spare one: if the question about opening were asked after the failure,
    // the Yes would show up in abiertos_ as well as in the record.
    DialogService::instance().setScript({ScriptedAnswer::typed(imposible), Answer::OK, Answer::Yes});
    v.btnAceptar->click();
    EXPECT_FALSE(v.ExportacionCorrecta());
    ASSERT_EQ(tipos(), (QList<DialogKind>{DialogKind::TextRequest, DialogKind::Message}));
    const QString aviso = DialogService::instance().record()[1].text;
    EXPECT_TRUE(aviso.startsWith("No se ha podido guardar el fichero excel")) << aviso.toStdString();
    // The message names the file with the extension it would have had, not the ".xls" that was
    // typed.
    EXPECT_TRUE(aviso.contains("lista.xlsx"));
    EXPECT_FALSE(aviso.contains("correctamente"));
    EXPECT_TRUE(abiertos_.isEmpty());
    EXPECT_FALSE(QFile::exists(imposible));
}

TEST_F(VentanaExportacion, ElProgresoSeVeMientrasSeExportaYSeQuitaAlAcabar) {
    TFormExportacionExcell &v = abrir();
    v.ButtonPasaraVisualizarTodas->click();
    QList<int> valores;
    bool visibleSiempre = true;
    // The export moves through the records, so this hook runs in the middle of it and samples the
    // box, which can't be watched from outside because click() returns only when all is over.
    lista_.ds.afterScroll = [&](db::DataSet &) {
        visibleSiempre = visibleSiempre && v.JvProgressComponent1->isVisible();
        valores << v.JvProgressComponent1->value();
    };
    DialogService::instance().setScript({ScriptedAnswer::typed(QDir(salida_.path()).filePath("p.xls")), Answer::No});
    v.btnAceptar->click();
    // The list outlives this test's local variables, which the hook holds by reference, so it is
    // removed before they go.
    lista_.ds.afterScroll = nullptr;
    ASSERT_TRUE(v.ExportacionCorrecta());
    ASSERT_FALSE(valores.isEmpty());
    EXPECT_TRUE(visibleSiempre);
    EXPECT_EQ(v.JvProgressComponent1->labelText(), "Exportando a MS Excel...");
    // One step per record written, up to the record count.
    EXPECT_EQ(valores.first(), 0);
    EXPECT_TRUE(valores.contains(2));
    // The list has three records, so the box goes from 0 to 3 and keeps its final value after it
    // is hidden.
    EXPECT_EQ(v.JvProgressComponent1->value(), 3);
    EXPECT_EQ(v.JvProgressComponent1->maximum(), 3);
    EXPECT_FALSE(v.JvProgressComponent1->isVisible());
}

// Clicks, keys and a close that reach the window while its rows are being
// written change nothing: no second export, no titles moved, the window open
// until the export ends, every row and column in the workbook.
TEST_F(VentanaExportacion, MientrasSeExportaNiPulsarNiCerrarCambianNada) {
    TFormExportacionExcell &v = abrir();
    // QTest::mouseClick sends real mouse events, which the window can hold back, while click()
    // calls the button directly. The test is about events, so it uses the former throughout.
    QTest::mouseClick(v.ButtonPasaraVisualizarTodas, Qt::LeftButton);
    bool intentado = false, abiertaAlAcabar = false;
    lista_.ds.afterScroll = [&](db::DataSet &) {
        // Only the first record makes the attempts. The flag is set before the clicks, so a scroll
        // caused by one of them would not start them again.
        if (intentado) return;
        intentado = true;
        QTest::mouseClick(v.btnAceptar, Qt::LeftButton);
        QTest::mouseClick(v.ButtonPasaraDefectoTodas, Qt::LeftButton);
        QTest::mouseClick(v.btnCancelar, Qt::LeftButton);
        QTest::keyClick(v.ListBoxSeleccionados, Qt::Key_Escape);
        v.close();
    };
    // The window's own handler is copied before being replaced and is still called, so the box
    // keeps advancing. The flag keeps the value from the last call, the one nearest the end of the
    // export.
    v.Exportar.OnProgress = [&, progreso = v.Exportar.OnProgress](int hechos) {
        progreso(hechos);
        abiertaAlAcabar = v.isVisible();
    };
    const QString fichero = QDir(salida_.path()).filePath("quieta.xlsx");
    DialogService::instance().setScript({ScriptedAnswer::typed(fichero), Answer::No});
    QTest::mouseClick(v.btnAceptar, Qt::LeftButton);
    lista_.ds.afterScroll = nullptr;

    ASSERT_TRUE(intentado);
    EXPECT_TRUE(v.ExportacionCorrecta());
    EXPECT_TRUE(abiertaAlAcabar);
    EXPECT_EQ(v.result(), QDialog::Accepted);
    // A second export would have added another file request to this list.
    EXPECT_EQ(tipos(), (QList<DialogKind>{DialogKind::TextRequest, DialogKind::Confirmation}));
    EXPECT_EQ(v.TitulosSeleccionados(), kVisibles);
    const xlsxtest::Libro x(fichero);
    ASSERT_TRUE(x.valido());
    // The row of titles plus three records: the attempts cut nothing short.
    EXPECT_EQ(x.filas(), 4);
    EXPECT_EQ(x.fila(1).size(), kVisibles.size());
}

TEST_F(VentanaExportacion, ElSelectorAbreElDialogoDeGuardarConSuFiltroYSuExtension) {
    TqvSelectorFichero selector;
    DialogService::instance().clearScript();
    // Lets the real file dialog run here without a screen, since a scripted answer would never
    // show its filters or its extension.
    DialogService::instance().setInteractiveWithoutScreen(true);
    QString filtros;
    bool visto = false;
    QTimer sondeo;
    sondeo.setInterval(10);
    // Ejecutar() does not return until the dialog closes, so the test can reach it only from a
    // timer that fires inside the dialog's own event loop.
    QObject::connect(&sondeo, &QTimer::timeout, [&] {
        auto *d = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        // The timer keeps firing every 10 ms; it waits for the dialog to appear and then acts on
        // it just once.
        if (!d || visto) return;
        visto = true;
        filtros = d->nameFilters().join("|");
        d->selectFile(QDir(salida_.path()).filePath("elegido"));
        // accept() is protected in QFileDialog, so it is called by name. Being queued, it runs
        // after this function has returned rather than closing the dialog from within it.
        QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
    });
    sondeo.start();
    QSignalSpy elegido(&selector, &TqvSelectorFichero::FicheroElegido);
    const bool ok = selector.Ejecutar();
    sondeo.stop();
    // Put back before the assertions, because a failed ASSERT leaves the test at once and the
    // setting belongs to the shared service.
    DialogService::instance().setInteractiveWithoutScreen(false);
    ASSERT_TRUE(visto);
    ASSERT_TRUE(ok);
    EXPECT_EQ(filtros, "Ficheros Excel (*.xlsx)|All files (*.*)");
    // The name was chosen as "elegido", without extension; the dialog completes it.
    const QString esperado = QDir(salida_.path()).filePath("elegido.xlsx");
    EXPECT_EQ(selector.FileName(), esperado);
    ASSERT_EQ(elegido.size(), 1);
    EXPECT_EQ(elegido.first().first().toString(), esperado);
}

// ---------------------------------------------------------------- column sets

TEST_F(VentanaExportacion, UnConjuntoGuardadoSeVuelveACargarEnOtraVentana) {
    TFormExportacionExcell &v = abrir("Exp_");
    v.ListBoxTotal->setCurrentRow(4);  // Fecha
    v.ButtonPasaraVisualizar->click();
    v.ListBoxTotal->setCurrentRow(0);  // Código
    v.ButtonPasaraVisualizar->click();
    const QString libro = QDir(salida_.path()).filePath("ventas.xlsx");
    v.edtFicheroExcel->setText(libro);
    DialogService::instance().setScript({ScriptedAnswer::typed("Ventas")});
    v.btnGuardar->click();

    const auto &r = DialogService::instance().record();
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].title, "Guardar columnas para exportación Excel");
    EXPECT_EQ(r[0].text,
              "Escriba una descripción para el fichero ini donde se guardarán las columnas a exportar en excel");
    // The file's name is made of the prefix, the description typed and ".ini".
    const QString ini = enCasa("Exp_Ventas.ini");
    ASSERT_TRUE(QFile::exists(ini));
    {
        const sys::IniFile f(ini);
        EXPECT_EQ(f.readString("FicheroExportacion", "NombreFichero"), libro);
        // Each list has its own section, with the position of the title as key, counted from 0.
        // The order of the columns is saved that way.
        EXPECT_EQ(f.readSection("ListBoxSeleccionados"), (QStringList{"0", "1"}));
        EXPECT_EQ(f.readString("ListBoxSeleccionados", "0"), "Fecha");
        EXPECT_EQ(f.readString("ListBoxSeleccionados", "1"), "Código");
        EXPECT_EQ(f.readSection("ListBoxTotal").size(), kVisibles.size() - 2);
        EXPECT_EQ(f.readString("ListBoxTotal", "0"), "Nombre");
    }
    EXPECT_EQ(v.cbbFicherosINI->count(), 1);
    // The combo shows the description alone, without prefix or extension, and is up to date as
    // soon as the set is saved.
    EXPECT_EQ(v.cbbFicherosINI->itemText(0), "Ventas");

    // Another window, another day: picking the entry from the combo loads it.
    TFormExportacionExcell &otra = abrir("Exp_");
    EXPECT_EQ(otra.TitulosDisponibles(), kVisibles);
    ASSERT_EQ(otra.cbbFicherosINI->count(), 1);
    otra.cbbFicherosINI->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated(), which Qt keeps for a choice made by the user,
    // so the test emits it.
    emit otra.cbbFicherosINI->activated(0);
    EXPECT_EQ(otra.TitulosSeleccionados(), (QStringList{"Fecha", "Código"}));
    EXPECT_EQ(otra.TitulosDisponibles().size(), kVisibles.size() - 2);
    EXPECT_EQ(otra.edtFicheroExcel->text(), libro);
    EXPECT_EQ(otra.JvFileNameEdtFicheroExcel->FileName(), libro);

    // The file name is known: "Aceptar" asks for none, saves the set under the
    // combo's name again and exports.
    DialogService::instance().clearRecord();
    DialogService::instance().setScript({Answer::No});
    // Código is in row 1 and goes up, so the set differs from the saved one and the INI file shows
    // whether "Aceptar" wrote it again.
    otra.ListBoxSeleccionados->setCurrentRow(1);
    otra.SpeedButtonArriba->click();
    otra.btnAceptar->click();
    EXPECT_EQ(tipos(), QList<DialogKind>{DialogKind::Confirmation});
    const xlsxtest::Libro x(libro);
    ASSERT_TRUE(x.valido());
    EXPECT_EQ(x.texto("A1"), "Código");
    EXPECT_EQ(x.texto("B1"), "Fecha");
    const sys::IniFile f(ini);
    EXPECT_EQ(f.readString("ListBoxSeleccionados", "0"), "Código");
}

TEST_F(VentanaExportacion, UnConjuntoSeGuardaEnteroYSeLeenSoloSusPrimeros1001Titulos) {
    {
        // In this mode the entries are gathered in memory and reach the disk with updateFile(),
        // instead of being written 2400 times.
        sys::IniFile f(enCasa("Exp_Grande.ini"), sys::IniFile::Mode::Buffered);
        for (int i = 0; i < 1200; ++i) {
            f.writeString("ListBoxSeleccionados", QString::number(i), QString("S%1").arg(i));
            f.writeString("ListBoxTotal", QString::number(i), QString("T%1").arg(i));
        }
        f.writeString("FicheroExportacion", "NombreFichero", "/tmp/grande.xls");
        ASSERT_TRUE(f.updateFile());
    }
    TFormExportacionExcell &v = abrir("Exp_");
    v.cbbFicherosINI->setCurrentIndex(v.cbbFicherosINI->findText("Grande"));
    v.btnCargar->click();
    const QStringList s = v.TitulosSeleccionados();
    // Keys 0 to 1000 are read, which makes 1001 titles; S1001 to S1199 are in the file but are
    // left out.
    ASSERT_EQ(s.size(), 1001);
    EXPECT_EQ(s.first(), "S0");
    EXPECT_EQ(s.last(), "S1000");
    EXPECT_EQ(v.TitulosDisponibles().size(), 1001);

    // A gap ends the reading; saving again writes what the lists hold, the
    // old file replaced.
    v.ButtonPasaraVisualizarTodas->click();
    ASSERT_TRUE(v.GuardarColumnas("Grande"));
    const sys::IniFile f(enCasa("Exp_Grande.ini"));
    // The 1001 available titles joined the 1001 selected ones. All 2002 are written, so the limit
    // applies to reading and not to saving.
    EXPECT_EQ(f.readSection("ListBoxSeleccionados").size(), 2002);
    // If the new entries were merely laid over the old ones, the T titles would still be in this
    // section.
    EXPECT_TRUE(f.readSection("ListBoxTotal").isEmpty());
    EXPECT_EQ(exportaciontest::ficheros(home()).filter("Exp_").size(), 1);
}

TEST_F(VentanaExportacion, LaListaDeConjuntosSonLosIniDelPrefijo) {
    // Two names fit and three do not: one has another prefix, one another extension, and the last
    // contains ".ini" without ending in it. The capital letters of "Exp_Dos.INI" make no
    // difference.
    for (const char *n : {"Exp_Uno.ini", "Exp_Dos.INI", "Otro_Tres.ini", "Exp_Cuatro.txt", "Exp_.ini.1.tmp"}) {
        QFile f(enCasa(n));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TFormExportacionExcell &v = abrir("Exp_");
    QStringList nombres;
    for (int i = 0; i < v.cbbFicherosINI->count(); ++i) nombres << v.cbbFicherosINI->itemText(i);
    // In alphabetical order, although Uno was created first.
    EXPECT_EQ(nombres, (QStringList{"Dos", "Uno"}));
    // Nothing picked: nothing loaded.
    v.cbbFicherosINI->setCurrentIndex(-1);
    // The combo can be edited, so its text could name a set even with no entry picked; both are
    // emptied.
    v.cbbFicherosINI->setEditText(QString());
    EXPECT_FALSE(v.CargarColumnas());
    EXPECT_EQ(v.TitulosDisponibles(), kVisibles);
}

TEST_F(VentanaExportacion, SinDescripcionONombreQueNoEsUnFicheroNoSeGuardaNada) {
    QTemporaryDir fuera;
    TFormExportacionExcell &v = abrir("Exp_");
    const QStringList antes = exportaciontest::ficheros(home());
    struct Caso {
        ScriptedAnswer respuesta;
        // Whether a message is expected. An empty description or a cancelled request ends quietly;
        // a name that can't be a plain file name is explained to the user.
        bool aviso;
    };
    // The names rejected carry a separator of either kind, a colon, or the parent directory. The
    // last one is an absolute path to a directory that does exist, so a missing directory can't be
    // the reason for the refusal.
    const QList<Caso> casos{
        {ScriptedAnswer::typed(""), false},        {Answer::Cancel, false},
        {ScriptedAnswer::typed("../Fuera"), true}, {ScriptedAnswer::typed("a/b"), true},
        {ScriptedAnswer::typed("a\\b"), true},     {ScriptedAnswer::typed("c:x"), true},
        {ScriptedAnswer::typed(".."), true},       {ScriptedAnswer::typed(fuera.path() + "/x"), true}};
    for (const Caso &c : casos) {
        DialogService::instance().clearRecord();
        // The OK is for the message; the silent cases leave it unused, and the next turn replaces
        // the whole script.
        DialogService::instance().setScript({c.respuesta, Answer::OK});
        EXPECT_FALSE(v.GuardarColumnas(QString())) << c.respuesta.text.toStdString();
        EXPECT_EQ(tipos().contains(DialogKind::Message), c.aviso) << c.respuesta.text.toStdString();
    }
    EXPECT_EQ(exportaciontest::ficheros(home()), antes);
    // The parent directory is checked as well, since that is where "../Fuera" points.
    EXPECT_TRUE(exportaciontest::ficheros(QDir(home()).filePath("..")).filter("Fuera").isEmpty());
    EXPECT_TRUE(exportaciontest::ficheros(fuera.path()).isEmpty());
    EXPECT_EQ(v.cbbFicherosINI->count(), 0);
}

TEST_F(VentanaExportacion, ExportarConNombreUsaLasColumnasDadas) {
    // Built without abrir(): the window is never shown, and the columns come from the call below
    // instead of from its lists.
    ventana_ = std::make_unique<TFormExportacionExcell>();
    const QString fichero = QDir(salida_.path()).filePath("directo.xlsx");
    ventana_->Exportar.SetColumnasVisualizar({"Nombre", "Unidades"});
    // A single answer is enough, for the file name.
    DialogService::instance().setScript({ScriptedAnswer::typed(fichero)});
    ASSERT_TRUE(ventana_->Inicializar_Con_Nombre(&lista_.src));
    const xlsxtest::Libro x(fichero);
    ASSERT_TRUE(x.valido());
    EXPECT_EQ(x.texto("A1"), "Nombre");
    // Row 4 is the third and last record, after the row of titles.
    EXPECT_EQ(x.texto("A4"), "Pérez");
    EXPECT_EQ(x.filas(), 4);

    DialogService::instance().setScript({Answer::Cancel});
    // With no file chosen the return value is false, so here the caller learns the outcome without
    // asking ExportacionCorrecta().
    EXPECT_FALSE(ventana_->Inicializar_Con_Nombre(&lista_.src));
}

// A query's long list: the chooser opens without reading it all; "Aceptar"
// reads the rest under the progress box, counts it for the box and writes every row.
class VentanaExportacionConsulta : public tarvo::test::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        DialogService::instance().setScript({});
        DialogService::instance().clearRecord();
    }
    void TearDown() override {
        DialogService::instance().setScript({});
        DatabaseTest::TearDown();
    }
};

TEST_F(VentanaExportacionConsulta, AbrirNoLeeLaListaYAceptarLaExportaEntera) {
    constexpr int kFilas = 2500;
    fb::Transaction tr(&db());
    db::Query q;
    q.setDatabase(&db());
    q.setTransaction(&tr);
    // Firebird's system tables are there in any database, so no data has to be prepared. Crossing
    // the table with itself gives n × n rows: 50 fields are enough for 2500, and FIRST cuts off
    // the rest.
    q.sql().setText(QStringLiteral("SELECT FIRST %1 A.RDB$FIELD_NAME AS NOMBRE, B.RDB$FIELD_NAME AS OTRO "
                                   "FROM RDB$FIELDS A CROSS JOIN RDB$FIELDS B")
                        .arg(kFilas));
    q.open();
    db::DataSource src(&q);
    QTemporaryDir salida;
    {
        TFormExportacionExcell v;
        v.AbrirYEsperar = [](const QString &) {};
        v.Inicializar(&src);
        v.show();
        // Lets pending events run, so that reading set off by showing or painting the window would
        // have happened before the checks.
        QTest::qWait(50);
        EXPECT_FALSE(q.allRowsFetched());
        EXPECT_LT(q.fetchedCount(), kFilas);
        EXPECT_FALSE(v.JvProgressComponent1->isVisible());
        v.ButtonPasaraVisualizarTodas->click();
        bool visible = true;
        int pasos = 0;
        q.afterScroll = [&](db::DataSet &) {
            visible = visible && v.JvProgressComponent1->isVisible();
            ++pasos;
        };
        const QString fichero = QDir(salida.path()).filePath("lista.xlsx");
        DialogService::instance().setScript({ScriptedAnswer::typed(fichero), Answer::No});
        v.btnAceptar->click();
        q.afterScroll = nullptr;
        ASSERT_TRUE(v.ExportacionCorrecta());
        EXPECT_TRUE(q.allRowsFetched());
        // The total is known only once the last row has been read, so the box's maximum proves
        // that the count was made over the whole list.
        EXPECT_EQ(v.JvProgressComponent1->maximum(), kFilas);
        // A loose lower bound, so the test does not depend on exactly how many times the export
        // moves the cursor. It makes sure that the visibility was sampled along the way.
        EXPECT_GT(pasos, kFilas / 2);
        EXPECT_TRUE(visible);
        const xlsxtest::Libro x(fichero);
        ASSERT_TRUE(x.valido());
        // The 2500 rows and the row of titles.
        EXPECT_EQ(x.filas(), kFilas + 1);
    }
    q.close();
    tr.commit();
}

}  // namespace
