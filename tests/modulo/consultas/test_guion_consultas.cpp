// TarvoModulo on a demo database, driven through the window script: each query
// window opened from its menu item (the due dates also from the side bar),
// its selection applied, its total read and its screenshot taken.
#include "tests/fixture/fixture.h"
#include "tests/fixture/guion.h"
#include "tests/fixture/respuesta.h"
#include "tests/modulo/consultas/vencimientos_masa.h"
#include "tests/qvlib/lector_xlsx.h"

#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The tests share one pattern: a `demo` run on bd() that must return 0, then a single `lanzar` run
// of the same program with a script. What they judge is the text that run prints, the files it
// leaves in home() and, where needed, the database itself.
class GuionConsultas : public tarvo::test::TarvoTest {
protected:
    QString bd() const { return home() + QStringLiteral("/demo/KELVO.FDB"); }

    // Runs the program once to its end and returns its exit state. `guion` holds the script steps
    // in order and may be empty, as in the `demo` runs; `respuestas` is handed on for the dialogs
    // and defaults to none.
    int kelvo(const QStringList &args, const QStringList &guion, QString *salida = nullptr, QString *errores = nullptr,
              const QStringList &respuestas = {}) {
        const tarvo::test::ResultadoPrograma r =
            tarvo::test::EjecutarConGuion(QStringLiteral(KELVO_BIN), args, home(), guion, respuestas);
        // A null pointer means the caller does not want that text. The `demo` runs pass neither,
        // so all they see is the exit state.
        if (salida) *salida = r.salida;
        if (errores) *errores = r.errores;
        return r.estado;
    }
};

// One table drives the script, the expected output and the search for the screenshots, so a new
// window needs just a new row. The whole table is played in a single run of the program.
TEST_F(GuionConsultas, CadaVentanaSeAbreSeleccionaYSeCaptura) {
    ASSERT_EQ(kelvo({QStringLiteral("demo"), bd()}, {}), 0);
    // `total` marks the windows whose EditTotalImportes is read; `captura` is the screenshot's
    // base name and has to be unique in the table, or a later row would overwrite an earlier
    // picture.
    struct Ventana {
        const char *abrir, *nombre, *captura;
        bool total;
    };
    // The first and last rows reach the same window by two routes, side bar and menu, hence the
    // separate names `vencimientos` and `vencimientos_menu`. The steps added after the loop work
    // on that window too.
    const Ventana ventanas[] = {
        {"lateral Vencimientos", "FormConsultasVencimientosClientes", "vencimientos", false},
        {"menu Consultas/Clientes/Clientes y Vencimientos", "FormConsultasClientesVencimientos",
         "clientes_vencimientos", true},
        {"menu Consultas/Clientes/Clientes General", "FormConsultasClientesGeneral", "clientes_general", true},
        {"menu Consultas/Clientes/Clientes y Conceptos", "FormConsultasClientesConceptos", "clientes_conceptos", true},
        {"menu Consultas/Conceptos", "FormConsultasConceptosClientes", "conceptos", false},
        {"menu Consultas/Vencimientos/Planning Anual", "FormConsultasVencimientosPlanning", "planning", false},
        {"menu Consultas/Vencimientos/Vencimientos General", "FormConsultasVencimientosClientes", "vencimientos_menu",
         false},
    };
    QStringList guion;
    QStringList esperado;
    for (const Ventana &v : ventanas) {
        const QString nombre = QLatin1String(v.nombre);
        // The wait for the window comes before the steps that address its controls by
        // "window/control". Both values of the screenshot path go into one arg() call, so a
        // percent sign inside home() is not taken for a placeholder.
        guion << QLatin1String(v.abrir) << QStringLiteral("espera ") + nombre
              << QStringLiteral("pulsa %1/SpeedButtonSeleccionConsulta").arg(nombre)
              << QStringLiteral("captura %1/%2.png").arg(home(), QLatin1String(v.captura));
        // Each `valor` step gets its entry in `esperado` at the same moment, which keeps both in
        // the same order. With three rows marked, three lines of output are expected.
        if (v.total) {
            guion << QStringLiteral("valor %1/EditTotalImportes").arg(nombre);
            esperado << QStringLiteral("%1/EditTotalImportes").arg(nombre);
        }
    }
    // The due dates of one month, confirmed and listed again.
    guion << QStringLiteral("marca FormConsultasVencimientosClientes/suiCheckBoxFechasVenciTodas 0")
          << QStringLiteral("pulsa FormConsultasVencimientosClientes/BotonConfirmar")
          << QStringLiteral("espera FormConfirmarVencimientos")
          << QStringLiteral("pulsa FormConfirmarVencimientos/BotonConfirmar")
          << QStringLiteral("pulsa FormConsultasVencimientosClientes/SpeedButtonCerrar") << QStringLiteral("salir");
    QString salida, errores;
    // A failed exit state does not end the test: the checks below still run and show how far the
    // script got.
    EXPECT_EQ(kelvo({QStringLiteral("lanzar"), bd()}, guion, &salida, &errores), 0) << errores.toStdString();
    EXPECT_FALSE(errores.contains(QStringLiteral("TARVO_UI_SCRIPT"))) << errores.toStdString();
    // Skipping empty parts drops the piece after the last line break, which would otherwise count
    // as one more line.
    const QStringList lineas = salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The loop below indexes `esperado` by the position in `lineas`, so unequal sizes have to stop
    // the test here.
    ASSERT_EQ(lineas.size(), esperado.size()) << salida.toStdString();
    for (int i = 0; i < lineas.size(); ++i) {
        // A line is the control's name, a tab and its value. With the tab in the prefix, a control
        // whose name merely begins the same way does not match.
        EXPECT_TRUE(lineas[i].startsWith(esperado[i] + QLatin1Char('\t'))) << lineas[i].toStdString();
        // The amount itself is left open; just its ending in the euro sign is required.
        EXPECT_TRUE(lineas[i].endsWith(QStringLiteral(" €"))) << lineas[i].toStdString();
    }
    for (const Ventana &v : ventanas) {
        // QImage is null when the file is absent or cannot be decoded, so this proves that a
        // readable picture was written, not what it shows.
        const QImage imagen(home() + QStringLiteral("/%1.png").arg(QLatin1String(v.captura)));
        EXPECT_FALSE(imagen.isNull()) << v.captura;
    }
    QFile log(home() + QStringLiteral("/dialogos.log"));
    // The log has to open: with an empty text the search for "Error en" below would pass without
    // having looked at anything.
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString dialogos = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(dialogos.contains(QStringLiteral("Proceso Terminado"))) << dialogos.toStdString();
    EXPECT_FALSE(dialogos.contains(QStringLiteral("Error en"))) << dialogos.toStdString();
}

// The lower pages of a query window scroll: the script reaches the second one
// and its controls by their names. The customers' search window, opened with
// F2 on the range's lookup, labels its modes with the columns' titles, offers
// every column among its other searches, and a scan by the tax id picks the
// one customer that holds it into both ends of the range.
TEST_F(GuionConsultas, LasPaginasInferioresYLaVentanaDeBusquedaSeManejanPorGuion) {
    ASSERT_EQ(kelvo({QStringLiteral("demo"), bd()}, {}), 0);
    // The customer is looked up rather than fixed, so the test does not depend on particular demo
    // codes. The ordering makes the choice repeatable, and the comparison with '' also drops
    // customers whose tax id is null.
    const QString codigo =
        tarvo::test::ValorEnBase(
            bd(), QStringLiteral("SELECT FIRST 1 CODIGO FROM CLIENTES WHERE NIF <> '' ORDER BY CODIGO DESC"))
            .toString();
    const QString nif =
        tarvo::test::ValorEnBase(bd(), QStringLiteral("SELECT NIF FROM CLIENTES WHERE CODIGO = '%1'").arg(codigo))
            .toString();
    // An empty tax id would leave the scan step with nothing to type, so the test ends before the
    // program is launched.
    ASSERT_FALSE(nif.isEmpty());
    const QString v = QStringLiteral("FormConsultasClientesConceptos");
    // The order matters: each page is brought forward before its controls are used, the range is
    // freed from "all customers" before F2 is sent to its lookup, and the search mode is chosen
    // before the tax id is typed. Eight steps are `valor`, matching the eight lines compared
    // below.
    const QStringList guion{
        QStringLiteral("menu Consultas/Clientes/Clientes y Conceptos"),
        QStringLiteral("espera ") + v,
        QStringLiteral("pulsa %1/TabSheetMas").arg(v),
        QStringLiteral("valor %1/PageControlModoConsultaInferior").arg(v),
        QStringLiteral("marca %1/CheckBoxFirmaTodas 0").arg(v),
        QStringLiteral("pulsa %1/TabSheetSeleccionar").arg(v),
        QStringLiteral("marca %1/CheckBoxClientesTodos 0").arg(v),
        QStringLiteral("tecla %1/qvDBEditLookupClienteDesde F2").arg(v),
        QStringLiteral("espera qvScan"),
        QStringLiteral("valor qvScan/LabelF2"),
        QStringLiteral("valor qvScan/LabelF4"),
        QStringLiteral("escribe qvScan/ComboBoxOtrasBusquedas N.I.F."),
        QStringLiteral("valor qvScan/LabelBuscarPor"),
        QStringLiteral("escribe qvScan/EditBuscarScan ") + nif,
        QStringLiteral("pulsa qvScan/btnAceptarBuscarScan"),
        QStringLiteral("valor qvScan/StaticTextNumeroRegistros"),
        QStringLiteral("valor qvScan/qvDBGridScan 1 CODIGO"),
        QStringLiteral("pulsa qvScan/BitBtnAceptar"),
        QStringLiteral("valor %1/qvDBEditLookupClienteDesde").arg(v),
        QStringLiteral("valor %1/qvDBEditLookupClienteHasta").arg(v),
        QStringLiteral("salir"),
    };
    QString salida, errores;
    EXPECT_EQ(kelvo({QStringLiteral("lanzar"), bd()}, guion, &salida, &errores), 0) << errores.toStdString();
    EXPECT_FALSE(errores.contains(QStringLiteral("TARVO_UI_SCRIPT"))) << errores.toStdString();
    // The full list is compared, so a missing, extra or reordered line fails. A line break inside
    // a label arrives as a backslash and an n, which keeps each value on one line. The grid's line
    // carries the control's name without the row and column asked for.
    EXPECT_EQ(
        salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        (QStringList{v + QStringLiteral("/PageControlModoConsultaInferior\tMas Selección"),
                     QStringLiteral("qvScan/LabelF2\t   F2\\nCódigo"), QStringLiteral("qvScan/LabelF4\t   F4\\nNombre"),
                     QStringLiteral("qvScan/LabelBuscarPor\tScan por N.I.F."),
                     QStringLiteral("qvScan/StaticTextNumeroRegistros\tNº Reg: 1"),
                     QStringLiteral("qvScan/qvDBGridScan\t") + codigo,
                     v + QStringLiteral("/qvDBEditLookupClienteDesde\t") + codigo,
                     v + QStringLiteral("/qvDBEditLookupClienteHasta\t") + codigo}));
}

// The long runs of the due-date window on many due dates keep the program alive:
// "Selección", "Confirmar" and the listing's preview each let the event loop
// run (the script's `bloqueo` after each: the longest time it did not).
TEST_F(GuionConsultas, LasTareasLargasNoDetienenLaVentana) {
    ASSERT_EQ(kelvo({QStringLiteral("demo"), bd()}, {}), 0);
    // The mass of due dates goes in after the demo data exists and before the window is launched,
    // so the selection, the confirmation and the listing all work on it.
    tarvo::test::CrearVencimientosEnMasa(bd(), 20000);
    const QString v = QStringLiteral("FormConsultasVencimientosClientes");
    // Each measured stage ends with `transcurrido` and then `bloqueo`: opening, selection,
    // confirmation and preview, four pairs in all. The confirmation's pair follows the button of
    // the second window, since that press starts the work.
    const QStringList guion{
        QStringLiteral("menu Consultas/Vencimientos/Vencimientos General"),
        QStringLiteral("espera ") + v,
        QStringLiteral("transcurrido"),
        QStringLiteral("bloqueo"),
        QStringLiteral("pulsa %1/SpeedButtonSeleccionConsulta").arg(v),
        QStringLiteral("transcurrido"),
        QStringLiteral("bloqueo"),
        QStringLiteral("pulsa %1/BotonConfirmar").arg(v),
        QStringLiteral("espera FormConfirmarVencimientos"),
        QStringLiteral("pulsa FormConfirmarVencimientos/BotonConfirmar"),
        QStringLiteral("transcurrido"),
        QStringLiteral("bloqueo"),
        QStringLiteral("pulsa %1/SpeedButtonListadoConsulta").arg(v),
        QStringLiteral("espera FormImprimirListado"),
        QStringLiteral("marca RadioPantalla 1"),
        QStringLiteral("pulsa BitBtnAceptar"),
        QStringLiteral("espera QRStandardPreview 120"),
        QStringLiteral("transcurrido"),
        QStringLiteral("bloqueo"),
        QStringLiteral("valor QRStandardPreview/EstadoPagina"),
        QStringLiteral("pulsa QRStandardPreview/BotonCerrar"),
        QStringLiteral("salir"),
    };
    QString salida, errores;
    EXPECT_EQ(kelvo({QStringLiteral("lanzar"), bd()}, guion, &salida, &errores, {QStringLiteral("OK")}), 0)
        << errores.toStdString();
    EXPECT_FALSE(errores.contains(QStringLiteral("TARVO_UI_SCRIPT"))) << errores.toStdString();
    // Each run takes seconds here; each hold is a small part of its run on any machine
    // (the quiet machine's figure is bench_ventanas').
    QStringList lineas;
    // The names go in the order of the script's four pairs, one for each. The lines that are not
    // measurements come back in `lineas`, here just the page status of the preview.
    tarvo::test::ComprobarBloqueos(salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
                                   {QStringLiteral("abrir la ventana"), QStringLiteral("Selección"),
                                    QStringLiteral("Confirmar"), QStringLiteral("vista previa")},
                                   &lineas);
    ASSERT_EQ(lineas.size(), 1) << salida.toStdString();
    // The preview shows the whole list: 20,000 due dates and the demo's, some 500 pages.
    EXPECT_TRUE(lineas[0].startsWith(QStringLiteral("QRStandardPreview/EstadoPagina\tPágina 1 de ")))
        << lineas[0].toStdString();
    // The last word of the status is the page count: "Página 1 de 512" gives 512. Text that is no
    // number converts to 0 and fails too. The limit of 400 leaves room below the expected figure.
    EXPECT_GT(lineas[0].section(QLatin1Char(' '), -1).toInt(), 400) << lineas[0].toStdString();
    // Read from the database after the program has ended, so it shows that the confirmation was
    // stored and not merely displayed. The joins climb from the due date to its contract's type,
    // and the filter leaves other types out of the count.
    EXPECT_EQ(
        tarvo::test::ValorEnBase(
            bd(), QStringLiteral(
                      "SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = "
                      "V.IDCONTRATOSFICHA "
                      "JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA JOIN CONTRATOSTIPOS T "
                      "ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS WHERE T.CODIGO = 'VOL' AND V.CONFIRMADO = 0"))
            .toInt(),
        0);
}

using tarvo::test::TextoPdf;

// "Listado" of each window after its selection: the print dialog of the
// window's listing type, the demo template of that type on screen, saved from
// the preview as PDF. Each listing shows its own title and rows of its query.
// "Excel" then writes the same rows, every column chosen, to a workbook.
TEST_F(GuionConsultas, ElListadoYElExcelDeCadaVentana) {
    // Checked before anything is launched, so a machine without the tool fails at once instead of
    // after the long run.
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty());
    ASSERT_EQ(kelvo({QStringLiteral("demo"), bd()}, {}), 0);
    // `pdf` is the base name of both the PDF and the workbook, so it has to differ between cases,
    // even those that open the same window. Each entry of `textos` must occur somewhere in the
    // PDF's text.
    struct Caso {
        const char *abrir, *ventana, *pdf;
        QStringList antes;  // selection steps before "Selección"
        QStringList textos;
    };
    // The first two cases differ in `antes` alone: ordering by period turns the title
    // "Vencimientos por fecha" into "Vencimientos por periodo". Entries such as "DEMO-00" are
    // fragments and match any longer code that begins so.
    const Caso casos[] = {
        {"menu Consultas/Vencimientos/Vencimientos General",
         "FormConsultasVencimientosClientes",
         "vencimientos_fecha",
         {},
         {"Vencimientos por fecha", "Fact.", "DEMO-00", "Total registros: ", " €"}},
        {"menu Consultas/Vencimientos/Vencimientos General",
         "FormConsultasVencimientosClientes",
         "vencimientos_periodo",
         {"marca FormConsultasVencimientosClientes/RadioButtonOrdenarPeriodo 1"},
         {"Vencimientos por periodo", "Periodo 20", "Fact.", "DEMO-00", "Total registros: "}},
        {"menu Consultas/Clientes/Clientes y Vencimientos",
         "FormConsultasClientesVencimientos",
         "clientes_vencimientos",
         {},
         {"Vencimientos de los contratos por", "Mes", "DEMO-00", "Registros: ", "Total registros: ", " €"}},
        {"menu Consultas/Clientes/Clientes General",
         "FormConsultasClientesGeneral",
         "clientes_general",
         {},
         {"Clientes con contrato", "Firma", "DEMO-001", "Total registros: ", " €"}},
        {"menu Consultas/Clientes/Clientes y Conceptos",
         "FormConsultasClientesConceptos",
         "clientes_conceptos",
         {},
         {"Conceptos de los clientes", "Artículo", "DEMO-001", "Total registros: "}},
        {"menu Consultas/Conceptos",
         "FormConsultasConceptosClientes",
         "conceptos",
         {},
         {"Conceptos con sus clientes", "Cantidad", "Total registros: ", " €"}},
        {"menu Consultas/Vencimientos/Planning Anual",
         "FormConsultasVencimientosPlanning",
         "planning",
         {},
         {"Planning anual", "Nombre cliente", "DEMO-00", "Total registros: "}},
    };
    QStringList guion, respuestas;
    for (const Caso &c : casos) {
        const QString v = QLatin1String(c.ventana);
        // An empty `antes` adds no steps. The preview is saved before it is closed, the export
        // follows, and closing the query window last lets the next case open it afresh.
        guion << QLatin1String(c.abrir) << QStringLiteral("espera ") + v << c.antes
              << QStringLiteral("pulsa %1/SpeedButtonSeleccionConsulta").arg(v)
              << QStringLiteral("pulsa %1/SpeedButtonListadoConsulta").arg(v)
              << QStringLiteral("espera FormImprimirListado") << QStringLiteral("marca RadioPantalla 1")
              << QStringLiteral("pulsa BitBtnAceptar") << QStringLiteral("espera QRStandardPreview")
              << QStringLiteral("pulsa QRStandardPreview/BotonGuardar")
              << QStringLiteral("pulsa QRStandardPreview/BotonCerrar") << QStringLiteral("pulsa %1/SpeedButton1").arg(v)
              << QStringLiteral("espera FormExportacionExcell") << QStringLiteral("pulsa ButtonPasaraVisualizarTodas")
              << QStringLiteral("pulsa btnAceptar") << QStringLiteral("pulsa %1/SpeedButtonCerrar").arg(v);
        // Three answers for each case, 21 in all, in the order of its steps: the PDF's path, the
        // workbook's path, then "No". A change to the dialogs of the script has to be mirrored
        // here.
        respuestas << QStringLiteral("text:%1/%2.pdf").arg(home(), QLatin1String(c.pdf))
                   << QStringLiteral("text:%1/%2.xlsx").arg(home(), QLatin1String(c.pdf)) << QStringLiteral("No");
    }
    guion << QStringLiteral("salir");
    QString salida, errores;
    EXPECT_EQ(kelvo({QStringLiteral("lanzar"), bd()}, guion, &salida, &errores, respuestas), 0)
        << errores.toStdString();
    EXPECT_FALSE(errores.contains(QStringLiteral("TARVO_UI_SCRIPT"))) << errores.toStdString();
    for (const Caso &c : casos) {
        // Names the case in each failure message, since the checks below are the same for all of
        // them.
        SCOPED_TRACE(c.pdf);
        const QString texto = TextoPdf(home() + QStringLiteral("/%1.pdf").arg(QLatin1String(c.pdf)));
        for (const QString &t : c.textos)
            EXPECT_TRUE(texto.contains(t)) << t.toStdString() << "\n" << texto.toStdString();
        // The zero must follow the label directly, so a count of 10 or 200 does not trip this
        // check.
        EXPECT_FALSE(texto.contains(QStringLiteral("Total registros: 0"))) << texto.toStdString();
        // The workbook: a title row and as many rows as the listing counted.
        const QRegularExpressionMatch total =
            QRegularExpression(QStringLiteral("Total registros: (\\d+)")).match(texto);
        // Without a match the captured text would be empty and convert to 0, making the row
        // comparison meaningless. A failed assertion here also leaves the remaining cases
        // unchecked.
        ASSERT_TRUE(total.hasMatch());
        const xlsxtest::Libro libro(home() + QStringLiteral("/%1.xlsx").arg(QLatin1String(c.pdf)));
        ASSERT_TRUE(libro.valido());
        // A listing that ends in "Total registros: 25" needs a workbook of 26 rows.
        EXPECT_EQ(libro.filas(), total.captured(1).toInt() + 1);
        EXPECT_FALSE(libro.fila(1).isEmpty());
    }
    QFile log(home() + QStringLiteral("/dialogos.log"));
    // Unlike in the first test, the log may be absent here; it is searched only if it opens.
    if (log.open(QIODevice::ReadOnly)) {
        const QString dialogos = QString::fromUtf8(log.readAll());
        EXPECT_FALSE(dialogos.contains(QStringLiteral("Error"))) << dialogos.toStdString();
    }
}

}  // namespace
