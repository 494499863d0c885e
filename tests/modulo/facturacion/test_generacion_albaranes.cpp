// The billing run: the selection's text without a database, then the
// selection window, the list and the generation of delivery notes on fresh
// demo databases, with the notes checked in the host tables.
#include "modulo/datos/DemoContratos.h"
#include "modulo/facturacion/ListaVencimientosFacturar.h"
#include "modulo/facturacion/MantenimientoGenerarAlbaranes.h"
#include "plataforma/sistema/codepage.h"
#include "plataforma/sistema/format.h"
#include "plataforma/ui/pages.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvButton.h"
#include "qvlib/qvDBGrid.h"
#include "tests/fixture/controles.h"
#include "tests/fixture/disco_prueba.h"
#include "tests/fixture/programa.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QVariantMap>
#include <QTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <iostream>
#include <memory>

using tarvo::test::Control;

namespace {

// The bound value of that name. An invalid QVariant means that no such parameter was bound, which
// is how the checks below see that a setting restricts nothing.
QVariant Parametro(const TConsultaVencimientos &c, const QString &n) {
    for (const auto &[nombre, valor] : c.Parametros)
        if (nombre == n) return valor;
    return {};
}
// Compares whole lines of the query, so the text must match one of them to the letter; a part of a
// line is not found.
bool Tiene(const TConsultaVencimientos &c, const QString &linea) { return c.Lineas.contains(linea); }

// Amounts are compared in whole cents, as the doubles that come from the database and from sums
// may differ in their last bits: 12.34 gives 1234.
long long cts(double v) { return std::llround(v * 100); }

}  // namespace

// ---------------------------------------------------------------- the selection's text

TEST(ConsultaVencimientos, DiasEnterosRangosYNumerosALaEspanola) {
    // Builds the query from plain settings and reads back its lines, parameters and errors. The
    // same settings object is changed step by step, so a value set earlier is still there unless a
    // later step replaces it.
    TSeleccionVencimientos s;
    s.Desde = QDate(2026, 3, 1);
    s.Hasta = QDate(2026, 3, 31);
    TConsultaVencimientos c = ConsultaVencimientos(s);
    // Every day counts whole, whatever time of day a picker holds.
    EXPECT_EQ(Parametro(c, "PARVENCIDESDE"), QVariant(QDateTime(QDate(2026, 3, 1), QTime(0, 0))));
    // The upper bound is the start of the day after Hasta and is compared with <, so a due date on
    // 31 March counts at whatever hour it is stored.
    EXPECT_EQ(Parametro(c, "PARVENCIHASTA"), QVariant(QDateTime(QDate(2026, 4, 1), QTime(0, 0))));
    EXPECT_TRUE(Tiene(c, "AND(CONTRATOSVENCIMIENTOS.FECHAVENCIMIENTO < :PARVENCIHASTA)"));
    EXPECT_TRUE(c.Errores.isEmpty());
    EXPECT_EQ(c.Lineas.last(),
              "ORDER BY CONTRATOSTIPOS.CODIGO,CONTRATOSCABECERA.CODIGO,CONTRATOSFICHA.ANIO,"
              "CONTRATOSVENCIMIENTOS.FECHAVENCIMIENTO");
    EXPECT_TRUE(Tiene(c, "AND(CONTRATOSVENCIMIENTOS.FACTURADO = 0)"));

    // With Dia set the single day decides and the March range still held in Desde and Hasta is
    // ignored. The day after 28 February 2026 is 1 March.
    s.Dia = true;
    s.FechaDia = QDate(2026, 2, 28);
    c = ConsultaVencimientos(s);
    EXPECT_EQ(Parametro(c, "PARVENCIDESDE"), QVariant(QDateTime(QDate(2026, 2, 28), QTime(0, 0))));
    EXPECT_EQ(Parametro(c, "PARVENCIHASTA"), QVariant(QDateTime(QDate(2026, 3, 1), QTime(0, 0))));

    // TodasFechas outranks Dia, which is still true: no date is bound at all.
    s.TodasFechas = true;
    // The leading false turns off "all", and an empty end leaves that side open: customers have a
    // lower bound only, contracts an upper one only.
    s.Clientes = {false, "1", ""};
    s.Contratos = {false, "", "Z9"};
    s.TodosImportes = false;
    // A point groups thousands and a comma marks the decimals, so this reads as 1234.5, and the
    // period "2.027" below as 2027.
    s.ImporteDesde = "1.234,5";
    // This upper amount binds no parameter, and neither does the lower period 1899 below: both are
    // taken as an open end of the range.
    s.ImporteHasta = "9999999";
    s.TodosPeriodos = false;
    s.PeriodoDesde = "1899";
    s.PeriodoHasta = "2.027";
    s.Orden = 2;
    s.Localidad = "valencia";
    s.FiltrarLocalidad = true;
    c = ConsultaVencimientos(s);
    EXPECT_FALSE(Parametro(c, "PARVENCIDESDE").isValid());
    EXPECT_EQ(Parametro(c, "PARCLIENTEDESDE"), QVariant("1"));
    EXPECT_FALSE(Parametro(c, "PARCLIENTEHASTA").isValid());
    EXPECT_EQ(Parametro(c, "PARCONTRATOHASTA"), QVariant("Z9"));
    EXPECT_EQ(Parametro(c, "PARIMPORTEDESDE").toDouble(), 1234.5);
    EXPECT_FALSE(Parametro(c, "PARIMPORTEHASTA").isValid());
    EXPECT_FALSE(Parametro(c, "PARPERIODODESDE").isValid());
    EXPECT_EQ(Parametro(c, "PARPERIODOHASTA").toInt(), 2027);
    // The town is searched in capitals and anywhere in the field, so the wildcards and the
    // capitals are part of the bound value, not of the query's text.
    EXPECT_EQ(Parametro(c, "PARLOCALIDAD"), QVariant("%VALENCIA%"));
    EXPECT_TRUE(c.Lineas.last().startsWith("ORDER BY clientes.localidad,"));
    // The user's texts reach the database only as bound values.
    for (const QString &l : c.Lineas) EXPECT_FALSE(l.contains("VALENCIA") || l.contains("Z9")) << l.toStdString();

    // Texts that are no numbers (a point as decimal separator, an empty edit)
    // are refused one by one and restrict nothing; a town is ignored while its
    // edit is off.
    s.ImporteDesde = "12.5";
    s.ImporteHasta = "";
    s.PeriodoDesde = "dos mil";
    s.PeriodoHasta = "2026,5";
    s.FiltrarLocalidad = false;
    c = ConsultaVencimientos(s);
    // The whole list is compared, order included: the two period messages come before the two
    // amount messages, and one bad edit does not hide the next.
    EXPECT_EQ(c.Errores, QStringList({"El campo Periodo Desde es incorrecto", "El campo Periodo Hasta es incorrecto",
                                      "El campo Importe Desde es incorrecto", "El campo Importe Hasta es incorrecto"}));
    for (const char *p : {"PARIMPORTEDESDE", "PARIMPORTEHASTA", "PARPERIODODESDE", "PARPERIODOHASTA", "PARLOCALIDAD"})
        EXPECT_FALSE(Parametro(c, p).isValid()) << p;
}

// ---------------------------------------------------------------- on the database

namespace {

// Runs the selection window, the list and the billing on a demo database, and reads the results
// back from the tables, the recorded dialogs and the warnings file. A test normally adjusts the
// contract periods, opens the selection, loads the list, marks due dates and generates, and that
// order matters because the list is a copy taken when it is loaded.
class GeneracionAlbaranesTest : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        // The hook only notes the path, so that a test can tell whether the warnings file would
        // have been shown to the user.
        comunes_->AbrirFicheroIncidencias = [this](const QString &r) { abiertos_ << r; };
        ASSERT_GE(CrearContratosDemo(*comunes_), 8);
        // Committed so that the demo contracts can be seen from outside the session's transaction,
        // where other users are played.
        DatosSesion->IBTransaccion.commitRetaining();
        // Dialogs and a warnings file from the preparation or from an earlier test would otherwise
        // be counted as results of this one.
        ui::DialogService::instance().clearRecord();
        QFile::remove(TDatosComunes::RutaFicheroIncidencias());
    }

    // The nth period of a contract by year, with n from 1: n = 1 skips none and n = 3 skips two.
    int periodo(const QString &codigo, int n = 1) {
        return contar(
            QString("SELECT FIRST 1 SKIP %1 F.IDCONTRATOSFICHA FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C "
                    "ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = '%2' ORDER BY F.ANIO")
                .arg(n - 1)
                .arg(codigo));
    }
    // The due dates of a contract's period, by date.
    QList<int> vencimientos(const QString &codigo, int n = 1, bool soloSinFacturar = true) {
        // By default only the due dates not billed yet, so asking again after a run gives the next
        // one: tests that loop over cases rely on first() moving on by itself. The id breaks ties
        // between equal dates and keeps the order fixed.
        QList<int> v;
        for (const QVariantMap &m :
             filas(QString("SELECT IDCONTRATOSVENCIMIENTOS FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1 %2 "
                           "ORDER BY FECHAVENCIMIENTO, IDCONTRATOSVENCIMIENTOS")
                       .arg(periodo(codigo, n))
                       .arg(soloSinFacturar ? "AND FACTURADO = 0" : "")))
            v << m["IDCONTRATOSVENCIMIENTOS"].toInt();
        return v;
    }
    // The assignments go into the UPDATE as they are, so they are written as SQL, with quotes
    // around texts. Being stored through the session, they must be in place before the run reads
    // the period.
    void ajustarPeriodo(const QString &codigo, const QString &asignaciones, int n = 1) {
        sesion(QString("UPDATE CONTRATOSFICHA SET %1 WHERE IDCONTRATOSFICHA = %2")
                   .arg(asignaciones)
                   .arg(periodo(codigo, n)));
    }

    // The selection window with its settings, applied.
    std::unique_ptr<TFormMantenimientoGenerarAlbaranes> seleccionar(
        const std::function<void(TFormMantenimientoGenerarAlbaranes &)> &ajustes) {
        // The click turns on "all dates", because the demo's due dates would otherwise depend on
        // what the pickers hold. The settings are applied after it and before the query is opened,
        // so a test that wants dates to restrict clicks the box once more.
        auto w = std::make_unique<TFormMantenimientoGenerarAlbaranes>();
        w->FormShow();
        Control<QCheckBox>(w, "CheckBoxFechasVenciTodas")->click();
        if (ajustes) ajustes(*w);
        w->SpeedButtonSeleccionConsultaClick();
        return w;
    }
    // The list loaded from the open selection, with those due dates marked.
    void marcar(const QList<int> &ids) {
        db::DataSet &rx = comunes_->RxVencimientosFacturar;
        // Works on the list in memory, so it must have been loaded and must hold these due dates.
        // A failed ASSERT here leaves this helper only; the test that called it goes on.
        for (int id : ids) {
            ASSERT_TRUE(rx.locate("IDCONTRATOSVENCIMIENTOS", id)) << id;
            rx.edit();
            rx.fieldByName("SELECCIONADO").setValue(1);
            rx.post();
        }
    }
    // One complete run on a freshly loaded list. Without a date the list keeps its own choice;
    // with a valid one the notes are dated with it. Tests that change the database between loading
    // and billing do not use this helper, since it does both.
    TResultadoGeneracion generar(const QList<int> &ids, const QDate &fecha = {}) {
        comunes_->CargarVencimientosFacturar();
        TFormListaFacturarVencimientos lista;
        marcar(ids);
        if (fecha.isValid()) {
            Control<QRadioButton>(lista, "rbCambiarFecha")->setChecked(true);
            Control<TqvDBDateTimePicker>(lista, "DateTimePickerVenciDia")->setValue(QDateTime(fecha, QTime(0, 0)));
        }
        lista.GenerarAlbaranes();
        // Whatever the outcome, a run must leave the list idle, its progress panel hidden and the
        // selection query closed.
        EXPECT_FALSE(lista.Generando());
        EXPECT_FALSE(Control<QFrame>(lista, "PanelTraspasando")->isVisible());
        EXPECT_FALSE(Interior::qGenerarAlbaranesLista(*comunes_).active());
        // The result is returned by value, as the list that holds it goes at the end of this
        // function.
        return lista.Resultado();
    }
    // Title and text joined by a colon. The details of a dialog are not included, so a test that
    // needs them reads the record itself.
    QStringList dialogos() {
        QStringList t;
        for (const ui::ShownDialog &s : ui::DialogService::instance().record()) t << s.title + ": " + s.text;
        return t;
    }
    // Read from the table, not from the list, so it shows what was really stored.
    QVariantMap vencimiento(int id) {
        return fila(QString("SELECT FACTURADO, IDALBARAN, IMPORTE FROM CONTRATOSVENCIMIENTOS WHERE "
                            "IDCONTRATOSVENCIMIENTOS = %1")
                        .arg(id));
    }
    // In line-number order, so the indexes used by the tests follow the note as printed from its
    // first line.
    QList<QVariantMap> lineas(int albaran) {
        return filas(QString("SELECT NOMBREARTICULO, CANTIDADSTOCK1, PRECIO, ARTICULO, PMC_MANUAL, PRECIOMEDIOCOSTE, "
                             "IMPORTECONTRATO FROM LINEASALBARANVENTA WHERE ALBARANVENTA = %1 ORDER BY NUMEROLINEA")
                         .arg(albaran));
    }
    // A file that ends in a line break gives an empty last element, so two written lines make a
    // list of three. A file that is missing or cannot be opened gives an empty list.
    QStringList ficheroIncidencias() {
        QFile f(TDatosComunes::RutaFicheroIncidencias());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return sys::fromWindows1252(f.readAll()).split("\r\n");
    }

    // Paths the program asked to open, in order. Empty means that no warnings file was offered to
    // the user.
    QStringList abiertos_;
};

}  // namespace

TEST_F(GeneracionAlbaranesTest, LaSeleccionCuentaVencimientosYComparaLosCodigosComoTexto) {
    // Contract codes that order differently as text and as numbers.
    const struct {
        // As text, "10" and "199" fall between "1" and "2", while "3" does not; as numbers both
        // would lie outside. The five codes tell the two comparisons apart.
        const char *demo, *codigo;
    } codigos[] = {{"DEMO-002", "10"}, {"DEMO-004", "199"}, {"DEMO-006", "2"}, {"DEMO-007", "3"}, {"DEMO-008", "1"}};
    for (const auto &c : codigos)
        ejecutar(QString("UPDATE CONTRATOSCABECERA SET CODIGO = '%1' WHERE CODIGO = '%2'").arg(c.codigo, c.demo));
    // "All" is on at first, so one click turns it off and lets the two edits restrict the
    // contracts.
    auto w = seleccionar([](TFormMantenimientoGenerarAlbaranes &w) {
        Control<QCheckBox>(w, "CheckBoxContratosTodos")->click();
        Control<TqvDBEditLookup>(w, "qvDBEditLookupContratoDesde")->setText("1");
        Control<TqvDBEditLookup>(w, "qvDBEditLookupContratoHasta")->setText("2");
    });
    const int esperados = contar(
        "SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA "
        "JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE V.FACTURADO = 0 AND "
        "C.CODIGO IN ('1', '10', '199', '2')");
    // Four contracts are selected, so more than four due dates are needed to see that the label
    // counts due dates and not contracts.
    ASSERT_GT(esperados, 4);
    EXPECT_EQ(Control<QLabel>(w, "LabelContratosSeleccionados")->text(),
              QString::number(esperados) + " Contrato(s) seleccionado(s)");
    db::DataSet &q = Interior::qGenerarAlbaranesLista(*comunes_);
    ASSERT_EQ(q.recordCount(), esperados);
    QSet<QString> vistos;
    // Gathered in a set, since a contract appears once for each of its due dates.
    for (q.first(); !q.eof(); q.next()) vistos << q.fieldByName("CODIGOCONTRATO").asString();
    EXPECT_EQ(vistos, QSet<QString>({"1", "10", "199", "2"}));
    EXPECT_EQ(Control<ui::TabPages>(w, "JvPageControl")->currentWidget(), Control<QWidget>(w, "TabSheetDetalle"));
    // isVisibleTo asks whether the button would show once the window does, so the check does not
    // depend on the window being on the screen.
    EXPECT_TRUE(Control<QAbstractButton>(w, "BotonExportar")->isVisibleTo(w.get()));
    EXPECT_TRUE(Control<QPushButton>(w, "SpeedButtonListadoConsulta")->isEnabled());

    // "Todos" again empties the edits: nothing restricts the contracts.
    Control<QCheckBox>(w, "CheckBoxContratosTodos")->click();
    EXPECT_TRUE(Control<TqvDBEditLookup>(w, "qvDBEditLookupContratoDesde")->text().isEmpty());
    EXPECT_FALSE(Control<TqvDBEditLookup>(w, "qvDBEditLookupContratoDesde")->isEnabled());
    // The window has to apply the selection again: clearing the edits does not by itself change
    // the open query.
    w->SpeedButtonSeleccionConsultaClick();
    EXPECT_EQ(q.recordCount(), contar("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE FACTURADO = 0"));
}

TEST_F(GeneracionAlbaranesTest, DiaYOtrosEnSusLimites) {
    // Six due dates of DEMO-004 around a day D, the others far away.
    const QDate d(2031, 3, 10);
    const QList<int> v = vencimientos("DEMO-004");
    ASSERT_GE(v.size(), 8);
    // One due date the day before D, two on D, one the day after, one on the last day of the range
    // and one just past it, so that each limit has a neighbour on both sides.
    const QDate fechas[] = {d.addDays(-1), d, d, d.addDays(1), d.addDays(5), d.addDays(6)};
    // The remaining due dates go 400 days away, so they cannot fall into a case by accident.
    for (int i = 0; i < v.size(); ++i)
        ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET FECHAVENCIMIENTO = '%1' WHERE IDCONTRATOSVENCIMIENTOS = %2")
                     .arg((i < 6 ? fechas[i] : d.addDays(400)).toString("yyyy-MM-dd"))
                     .arg(v[i]));
    struct Caso {
        const char *nombre;
        bool dia;
        QDate desde, hasta;
        QList<int> esperados;
    };
    // With D = 10 March, the range to D + 5 takes the two of the 10th, the one of the 11th and the
    // one of the 15th, and leaves out the 9th and the 16th. A range whose start is later than its
    // end selects nothing and is no error.
    const Caso casos[] = {{"Día", true, d, d, {v[1], v[2]}},
                          {"Otros", false, d, d.addDays(5), {v[1], v[2], v[3], v[4]}},
                          {"Otros al revés", false, d.addDays(1), d, {}}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        auto w = seleccionar([&](TFormMantenimientoGenerarAlbaranes &w) {
            // seleccionar has clicked this box already, so this second click undoes it.
            Control<QCheckBox>(w, "CheckBoxFechasVenciTodas")->click();  // back on: dates restrict
            Control<QCheckBox>(w, "CheckBoxContratosTodos")->click();
            Control<TqvDBEditLookup>(w, "qvDBEditLookupContratoDesde")->setText("DEMO-004");
            Control<TqvDBEditLookup>(w, "qvDBEditLookupContratoHasta")->setText("DEMO-004");
            (c.dia ? Control<QRadioButton>(w, "RadioButtonVenciDia")
                   : Control<QRadioButton>(w, "RadioButtonVenciOtros"))
                ->setChecked(true);
            // The pickers hold a time of day: it does not move the bounds.
            const QTime tarde(19, 2, 13);
            // All three pickers are filled in for each case; the radio button decides which of
            // them count.
            Control<TqvDBDateTimePicker>(w, "DateTimePickerVenciDia")->setValue(QDateTime(c.desde, tarde));
            Control<TqvDBDateTimePicker>(w, "DateTimePickerVenciDesde")->setValue(QDateTime(c.desde, tarde));
            Control<TqvDBDateTimePicker>(w, "DateTimePickerVenciHasta")->setValue(QDateTime(c.hasta, tarde));
        });
        db::DataSet &q = Interior::qGenerarAlbaranesLista(*comunes_);
        QList<int> vistos;
        for (q.first(); !q.eof(); q.next()) vistos << q.fieldByName("IDCONTRATOSVENCIMIENTOS").asInteger();
        // Two due dates share the day D, so both lists are sorted by id and the comparison is
        // about which rows came, not their order.
        std::sort(vistos.begin(), vistos.end());
        QList<int> esperados = c.esperados;
        std::sort(esperados.begin(), esperados.end());
        EXPECT_EQ(vistos, esperados);
        EXPECT_EQ(Control<QLabel>(w, "LabelContratosSeleccionados")->text(),
                  QString::number(esperados.size()) + " Contrato(s) seleccionado(s)");
    }
}

TEST_F(GeneracionAlbaranesTest, ElTotalDelPieCubreTodasLasFilasMarcadasONo) {
    auto w = seleccionar({});
    comunes_->CargarVencimientosFacturar();
    TFormListaFacturarVencimientos lista;
    lista.show();
    QCoreApplication::processEvents();
    // Summed over the unbilled due dates in the table, with no regard to marks, and compared with
    // the footer before and after marking.
    const double total = valor("SELECT SUM(IMPORTE) FROM CONTRATOSVENCIMIENTOS WHERE FACTURADO = 0").toDouble();
    EXPECT_EQ(cts(lista.Total()), cts(total));
    // An amount in euros and cents, as the rows show theirs.
    EXPECT_EQ(Control<TqvDBGrid>(lista, "qvDBGridConsulta")->footerText("IMPORTE"),
              sys::formatFloat("#,##0.00", total));
    EXPECT_TRUE(QRegularExpression("^-?[0-9.]+,[0-9]{2}$")
                    .match(Control<TqvDBGrid>(lista, "qvDBGridConsulta")->footerText("IMPORTE"))
                    .hasMatch())
        << Control<TqvDBGrid>(lista, "qvDBGridConsulta")->footerText("IMPORTE").toStdString();
    lista.SpeedButton1Click();
    int marcadas = 0;
    db::DataSet &rx = comunes_->RxVencimientosFacturar;
    // The mark is 0 or 1, so its sum is the number of marked rows.
    for (rx.first(); !rx.eof(); rx.next()) marcadas += rx.fieldByName("SELECCIONADO").asInteger();
    EXPECT_EQ(marcadas, rx.recordCount());
    lista.SpeedButton2Click();
    for (rx.first(); !rx.eof(); rx.next()) EXPECT_EQ(rx.fieldByName("SELECCIONADO").asInteger(), 0);
    // Neither marking nor unmarking moves the footer.
    EXPECT_EQ(Control<TqvDBGrid>(lista, "qvDBGridConsulta")->footerText("IMPORTE"),
              sys::formatFloat("#,##0.00", total));
    EXPECT_FALSE(Control<TqvButton>(lista, "BotonGenerarRemesa")->isEnabled());

    // Nothing marked: the button says so and does nothing else; no run, no
    // count of none billed, no warnings file, and the list stays open for marking.
    const int albaranes = contar("SELECT COUNT(*) FROM ALBARANESVENTA");
    ASSERT_TRUE(lista.isVisible());
    // The last step left nothing marked. The accept button is clicked with the mouse so that the
    // check it makes before starting a run is exercised too.
    QTest::mouseClick(Control<QAbstractButton>(lista, "BitBtnAceptar"), Qt::LeftButton);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes);
    EXPECT_EQ(dialogos(),
              QStringList{QString::fromUtf8("Generar Albaranes: No hay ningún vencimiento marcado: no se ha "
                                            "generado ningún albarán.\r\n\r\nMarque los vencimientos "
                                            "que desea facturar.")});
    EXPECT_FALSE(QFile::exists(TDatosComunes::RutaFicheroIncidencias()));
    EXPECT_TRUE(lista.isVisible());
    // A result of 0 together with a visible window means that the list was not closed as accepted.
    EXPECT_EQ(lista.result(), 0);
    EXPECT_FALSE(Control<QFrame>(lista, "PanelTraspasando")->isVisible());
    EXPECT_EQ(lista.Resultado().Intentados, 0);
}

// "Marcar Todos" and "Desmarcar Todos" with the mouse: every row takes the mark
// in one pass, with no edit and post of each row, the grid shows it, the cursor
// ends on the last row as before, and the run bills exactly what is marked.
TEST_F(GeneracionAlbaranesTest, MarcarYDesmarcarTodosConElRatonEnUnaPasada) {
    auto w = seleccionar({});
    comunes_->CargarVencimientosFacturar();
    db::DataSet &rx = comunes_->RxVencimientosFacturar;
    const int filasLista = rx.recordCount();
    ASSERT_GE(filasLista, 3);
    TFormListaFacturarVencimientos lista;
    lista.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lista));
    TqvDBGrid *g = Control<TqvDBGrid>(lista, "qvDBGridConsulta");
    // The column is looked up by its field, so the check holds if the grid's columns are put in
    // another order.
    const int columna = g->columnOf("SELECCIONADO");
    ASSERT_GE(columna, 0);
    // Reads the check box from the grid's model rather than the dataset: marks written in one pass
    // must also reach what the user sees.
    const auto marcaEnRejilla = [&](int fila) {
        return g->model()->data(g->model()->index(fila, columna), Qt::CheckStateRole).toInt();
    };
    // Walks the dataset to its end, so the cursor's place has to be checked before this is called.
    const auto marcadas = [&] {
        int n = 0;
        for (rx.first(); !rx.eof(); rx.next()) n += rx.fieldByName("SELECCIONADO").asInteger();
        return n;
    };
    int escritas = 0;
    // A post of a single row would raise this counter. Marking in one pass must leave it at zero.
    rx.afterPost = [&](db::DataSet &) { ++escritas; };
    // A row the user was marking by hand is dropped first, as before.
    g->setFocus();
    // The space bar on the mark's cell puts the row into edit, which is the state the button must
    // cope with.
    QTest::keyClick(g, Qt::Key_Space);
    ASSERT_TRUE(rx.isEditing());

    QTest::mouseClick(Control<QPushButton>(lista, "SpeedButton1"), Qt::LeftButton);
    // No longer in edit and nothing posted: the half-made change was cancelled, not stored.
    EXPECT_FALSE(rx.isEditing());
    EXPECT_EQ(escritas, 0);
    // recNo counts from 1 and the grid's row from 0, so both lines name the last row.
    EXPECT_EQ(rx.recNo(), filasLista);
    EXPECT_EQ(g->currentRow(), filasLista - 1);
    for (int f = 0; f < filasLista; ++f) EXPECT_EQ(marcaEnRejilla(f), Qt::Checked) << f;
    EXPECT_EQ(marcadas(), filasLista);

    QTest::mouseClick(Control<QAbstractButton>(lista, "SpeedButton2"), Qt::LeftButton);
    EXPECT_EQ(escritas, 0);
    for (int f = 0; f < filasLista; ++f) EXPECT_EQ(marcaEnRejilla(f), Qt::Unchecked) << f;
    EXPECT_EQ(marcadas(), 0);

    // Marked again, the run bills every row of the list.
    QTest::mouseClick(Control<QPushButton>(lista, "SpeedButton1"), Qt::LeftButton);
    // The handler refers to a local variable while the dataset belongs to the fixture and outlives
    // this body, so it is taken off; the run's own posts are not to be counted either.
    rx.afterPost = nullptr;
    lista.GenerarAlbaranes();
    EXPECT_EQ(lista.Resultado().Intentados, filasLista);
    EXPECT_EQ(lista.Resultado().Facturados, filasLista);
}

TEST_F(GeneracionAlbaranesTest, CadaModoDaSuAlbaranConSusLineasSuAgenteYLaFechaElegida) {
    // DETALLARALBARANSN chooses how the note is written: 0 gives one line under the period's
    // invoice text, 1 gives the concepts one by one, and 2 gives the shown concept plus a summary
    // line.
    ajustarPeriodo("DEMO-002",
                   "DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 4, TEXTOFACTURA = 'ASCENSORES', "
                   "IDARTICULOPRINCIPAL = 2, IDAGENTESVENTA = 2");
    ajustarPeriodo("DEMO-004",
                   "DETALLARALBARANSN = 1, TIPOFORMATOFECHA = 4, TOTALPORVENCIMIENTOSN = 1, IDAGENTESVENTA = 1");
    // With no agent the note must carry none and get no row in the agents' table.
    ajustarPeriodo("DEMO-006",
                   "DETALLARALBARANSN = 2, TIPOFORMATOFECHA = 4, TOTALPORVENCIMIENTOSN = 1, IDAGENTESVENTA = NULL, "
                   "TEXTOFACTURA = 'SERVICIO INTEGRAL'");
    const int global = vencimientos("DEMO-002").first();
    const int detallado = vencimientos("DEMO-004").first();
    const int oculto = vencimientos("DEMO-006").first();
    // The detailed due date misses its lines by 0.50: an adjustment line.
    const double conceptos = valor(QString("SELECT SUM(CANTIDAD * PRECIO) FROM CONTRATOSLINEASALBARAN WHERE "
                                           "IDCONTRATOSFICHA = %1")
                                       .arg(periodo("DEMO-004")))
                                 .toDouble();
    // Rounded to cents before adding, so the gap is exactly 0.50: concepts of 100.00 give a due
    // date of 100.50 and an adjustment line of 0.50.
    ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET IMPORTE = %1 WHERE IDCONTRATOSVENCIMIENTOS = %2")
                 .arg(std::round(conceptos * 100) / 100 + 0.5, 0, 'f', 2)
                 .arg(detallado));
    // A round figure that the shown concept does not reach, so that the summary line has a
    // remainder to carry.
    ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET IMPORTE = 500 WHERE IDCONTRATOSVENCIMIENTOS = %1").arg(oculto));

    auto w = seleccionar({});
    const QDate fecha(2026, 11, 30);
    // The three modes go through one run, which also shows that the settings of one due date do
    // not leak into the next.
    const TResultadoGeneracion r = generar({global, detallado, oculto}, fecha);
    EXPECT_EQ(r.Intentados, 3);
    EXPECT_EQ(r.Facturados, 3);
    // The adjustment line bills under the contract type's text (the demo's types have one).
    const QVariantMap tipoDetallado = fila(
        "SELECT T.TEXTOFACTURA FROM CONTRATOSTIPOS T JOIN CONTRATOSCABECERA C ON "
        "C.IDCONTRATOSTIPOS = T.IDCONTRATOSTIPOS WHERE C.CODIGO = 'DEMO-004'");
    ASSERT_FALSE(tipoDetallado["TEXTOFACTURA"].toString().isEmpty());
    struct Caso {
        int venci, cliente, agente;
        int nLineas;
    };
    // Expected lines: one for the global note, three for the detailed one (two concepts and the
    // adjustment) and two for the other (the shown concept and the summary).
    for (const Caso &c : {Caso{global, 2, 2, 1}, Caso{detallado, 4, 1, 3}, Caso{oculto, 6, 0, 2}}) {
        SCOPED_TRACE(c.venci);
        const QVariantMap v = vencimiento(c.venci);
        ASSERT_EQ(v["FACTURADO"].toInt(), 1);
        const int id = v["IDALBARAN"].toInt();
        ASSERT_GT(id, 0);
        const QVariantMap a = fila(QString("SELECT CLIENTE, FECHAALBARAN, BASEIMPONIBLE, AGENTEVENTA FROM "
                                           "ALBARANESVENTA WHERE IDALBARANESVENTA = %1")
                                       .arg(id));
        EXPECT_EQ(a["CLIENTE"].toInt(), c.cliente);
        // The notes take the date chosen in the list, not the date on which each amount falls due.
        EXPECT_EQ(a["FECHAALBARAN"].toDateTime().date(), fecha);
        EXPECT_EQ(cts(a["BASEIMPONIBLE"].toDouble()), cts(v["IMPORTE"].toDouble()));
        // A missing agent is read as 0 to match the table of cases, and the agents' table must
        // agree: one row with an agent, none without.
        EXPECT_EQ(a["AGENTEVENTA"].isNull() ? 0 : a["AGENTEVENTA"].toInt(), c.agente);
        EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM AGENTESALBARANESVENTA WHERE ALBARANVENTA = %1").arg(id)),
                  c.agente ? 1 : 0);
        const QList<QVariantMap> l = lineas(id);
        ASSERT_EQ(l.size(), c.nLineas);
        if (c.venci == global) {
            EXPECT_EQ(l[0]["NOMBREARTICULO"].toString(), "ASCENSORES");
            EXPECT_EQ(cts(l[0]["PRECIO"].toDouble()), cts(v["IMPORTE"].toDouble()));
        } else if (c.venci == detallado) {
            EXPECT_EQ(l[2]["NOMBREARTICULO"].toString(), "AJUSTE VTO: " + tipoDetallado["TEXTOFACTURA"].toString());
            EXPECT_DOUBLE_EQ(l[2]["CANTIDADSTOCK1"].toDouble(), 1);
            // Fifty cents: the 0.50 added to the due date above, billed as one unit.
            EXPECT_EQ(cts(l[2]["PRECIO"].toDouble()), 50);
            EXPECT_DOUBLE_EQ(l[2]["PMC_MANUAL"].toDouble(), 0);
        } else {
            // The summary line takes what the shown concept leaves of the amount,
            // under the period's invoice text.
            EXPECT_EQ(l[1]["NOMBREARTICULO"].toString(), "SERVICIO INTEGRAL");
            // Price times quantity of the shown concept plus the summary's price must give back
            // the 500.00 of the due date. The summary counts as one unit.
            EXPECT_EQ(cts(l[0]["PRECIO"].toDouble() * l[0]["CANTIDADSTOCK1"].toDouble() + l[1]["PRECIO"].toDouble()),
                      50000);
            EXPECT_DOUBLE_EQ(l[1]["IMPORTECONTRATO"].toDouble(), 500);
        }
    }
    // One warnings line, for the adjustment, and the file shown.
    const QStringList f = ficheroIncidencias();
    // Heading, one adjustment and the empty piece after the final line break.
    ASSERT_EQ(f.size(), 3);
    EXPECT_EQ(f[0], TDatosComunes::PrimeraLineaIncidencias());
    EXPECT_TRUE(f[1].startsWith("Alb.: ")) << f[1].toStdString();
    EXPECT_TRUE(f[1].endsWith("Diferencia: 0,50")) << f[1].toStdString();
    EXPECT_EQ(abiertos_, QStringList{TDatosComunes::RutaFicheroIncidencias()});
    EXPECT_EQ(dialogos(), QStringList{QString::fromUtf8("Proceso Terminado: Proceso de facturación terminado")});
}

// The warnings file of a run that cannot be written keeps the old one whole and is
// told, with the warnings themselves, instead of a clean end.
TEST_F(GeneracionAlbaranesTest, UnFicheroDeIncidenciasQueNoSePuedeEscribirSeDiceEnLugarDelFinal) {
    const QString ruta = TDatosComunes::RutaFicheroIncidencias();
    // Contents that the run would not write itself, so that finding them afterwards proves the old
    // file was left alone and not rewritten.
    const QByteArray anterior = "AVISO -- de la facturación anterior --\r\nAlb.: A/1 Diferencia: 1,00\r\n";
    struct Caso {
        const char *nombre;
        const char *motivo;
        // Makes the next write fail; false with the reason when this machine cannot.
        std::function<bool(std::unique_ptr<tarvo::test::DiscoPequeno> &, QString *)> preparar;
    };
    const auto escribirAnterior = [&] {
        QFile f(ruta);
        return f.open(QIODevice::WriteOnly) && f.write(anterior) == anterior.size();
    };
    // Two ways to make the write fail. In the first the folder becomes a small disk that is then
    // filled; in the second a folder is created where the file should go. Each has its own reason,
    // which must appear in the message.
    const Caso casos[] = {
        {"disco lleno", "no queda espacio en el disco",
         [&](std::unique_ptr<tarvo::test::DiscoPequeno> &disco, QString *sinSoporte) {
             // Mounted over the folder of the warnings file, which needs root; elsewhere the case
             // is skipped with the reason printed.
             disco = std::make_unique<tarvo::test::DiscoPequeno>(QFileInfo(ruta).absolutePath());
             if (!disco->mounted()) {
                 *sinSoporte = "no se puede montar un disco pequeño (hace falta ser root)";
                 return false;
             }
             // The old file is written first and the disk filled afterwards: the other way round
             // there would be no room for it.
             const bool ok = escribirAnterior();
             disco->fill();
             return ok;
         }},
        {"carpeta en su lugar", "en su lugar hay una carpeta",
         [&](std::unique_ptr<tarvo::test::DiscoPequeno> &, QString *) { return QDir().mkpath(ruta); }},
    };
    ajustarPeriodo("DEMO-004", "DETALLARALBARANSN = 1, TIPOFORMATOFECHA = 4, TOTALPORVENCIMIENTOSN = 1");
    // Read once: billing a due date does not change the period's concepts, so both cases share the
    // figure.
    const double conceptos = valor(QString("SELECT SUM(CANTIDAD * PRECIO) FROM CONTRATOSLINEASALBARAN WHERE "
                                           "IDCONTRATOSFICHA = %1")
                                       .arg(periodo("DEMO-004")))
                                 .toDouble();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The first due date still unbilled, so the second case does not meet the one billed by
        // the first.
        const int detallado = vencimientos("DEMO-004").first();
        // An adjustment of 0.50 is forced so that the run has a warning to write; without warnings
        // there would be nothing to fail on.
        ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET IMPORTE = %1 WHERE IDCONTRATOSVENCIMIENTOS = %2")
                     .arg(std::round(conceptos * 100) / 100 + 0.5, 0, 'f', 2)
                     .arg(detallado));
        std::unique_ptr<tarvo::test::DiscoPequeno> disco;
        QString sinSoporte;
        // A case that this machine cannot prepare is reported and passed over, so the other still
        // runs.
        if (!c.preparar(disco, &sinSoporte)) {
            std::cout << "[ SALTADO  ] " << c.nombre << ": " << sinSoporte.toStdString() << std::endl;
            continue;
        }
        ui::DialogService::instance().clearRecord();
        abiertos_.clear();
        auto w = seleccionar({});
        // The billing itself succeeds: the notes are stored whether or not the warnings can be
        // written.
        EXPECT_EQ(generar({detallado}).Facturados, 1);

        const QList<ui::ShownDialog> vistos = ui::DialogService::instance().record();
        // A single dialog: the failure takes the place of the usual closing message and is not
        // shown on top of it.
        ASSERT_EQ(vistos.size(), 1) << dialogos().join("\n").toStdString();
        EXPECT_EQ(vistos[0].text,
                  QString::fromUtf8("No se ha podido guardar el fichero de incidencias de la facturación."));
        EXPECT_TRUE(vistos[0].details.contains(QString::fromUtf8(c.motivo))) << vistos[0].details.toStdString();
        EXPECT_TRUE(vistos[0].details.contains("Los albaranes generados quedan guardados"));
        // The warning that could not reach the disk is given in the details, so the user does not
        // lose it.
        EXPECT_TRUE(vistos[0].details.contains(QRegularExpression("Alb\\.: .*Diferencia: 0,50")))
            << vistos[0].details.toStdString();
        // With no new file to show, the old one must not be opened as if it were this run's.
        EXPECT_TRUE(abiertos_.isEmpty());
        // On the small disk the old contents are compared byte by byte. In the other case the
        // folder is removed, as it would stop later runs from writing their file.
        if (disco) {
            QFile f(ruta);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), anterior);
        } else {
            QDir(ruta).removeRecursively();
        }
    }
}

TEST_F(GeneracionAlbaranesTest, ElIpcPendienteSeCobraUnaSolaVezConElPrimerVencimientoDeSuPeriodo) {
    // Option 1 bills the owed amount together with a due date of the period; option 2, set below
    // on DEMO-004, leaves it for a note of its own.
    ajustarPeriodo("DEMO-002",
                   "IPC_OPCIONCOBROPENDIENTE = 1, IPC_IMPORTEPENDIENTE = 12.34, "
                   "IPC_FECHAAPLICADO = '2027-01-04', DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 4, "
                   "TEXTOFACTURA = 'CUOTA'");
    // Owed CPI to bill on a note of its own is not this run's.
    ajustarPeriodo("DEMO-004",
                   "IPC_OPCIONCOBROPENDIENTE = 2, IPC_IMPORTEPENDIENTE = 5, IPC_FECHAAPLICADO = '2027-01-04', "
                   "DETALLARALBARANSN = 0");
    const QList<int> cuotas = vencimientos("DEMO-002");
    ASSERT_GE(cuotas.size(), 2);
    const int otro = vencimientos("DEMO-004").first();

    auto w = seleccionar({});
    // Two due dates of the same period in one run: the first takes the owed amount, and by the
    // time the second is billed there is nothing pending.
    const TResultadoGeneracion r = generar({cuotas[0], cuotas[1], otro});
    EXPECT_EQ(r.Facturados, 3);
    const QString texto = "IPC atrasado desde: 04/01/2027";
    // Counts the owed-CPI lines on the note of a due date and checks that each has the amount of
    // 12.34.
    const auto conIpc = [&](int venci) {
        int n = 0;
        for (const QVariantMap &l : lineas(vencimiento(venci)["IDALBARAN"].toInt()))
            if (l["NOMBREARTICULO"].toString() == texto) {
                ++n;
                EXPECT_EQ(cts(l["PRECIO"].toDouble()), 1234);
            }
        return n;
    };
    EXPECT_EQ(conIpc(cuotas[0]), 1);
    EXPECT_EQ(conIpc(cuotas[1]), 0);
    EXPECT_EQ(conIpc(otro), 0);
    const QVariantMap ipc = fila(QString("SELECT IPC_IMPORTEPENDIENTE, IPC_IMPORTEPENDIENTECOBRADO FROM CONTRATOSFICHA "
                                         "WHERE IDCONTRATOSFICHA = %1")
                                     .arg(periodo("DEMO-002", 1)));
    // The amount moves from pending to collected in full: 0 is left and 12.34 is recorded.
    EXPECT_DOUBLE_EQ(ipc["IPC_IMPORTEPENDIENTE"].toDouble(), 0);
    EXPECT_DOUBLE_EQ(ipc["IPC_IMPORTEPENDIENTECOBRADO"].toDouble(), 12.34);
    EXPECT_DOUBLE_EQ(valor(QString("SELECT IPC_IMPORTEPENDIENTE FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1")
                               .arg(periodo("DEMO-004")))
                         .toDouble(),
                     5);
    const QVariantMap nota = fila(QString("SELECT BASEIMPONIBLE FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1")
                                      .arg(vencimiento(cuotas[0])["IDALBARAN"].toInt()));
    // The note's base is the due date's amount plus the 12.34 that came with it.
    EXPECT_EQ(cts(nota["BASEIMPONIBLE"].toDouble()), cts(vencimiento(cuotas[0])["IMPORTE"].toDouble()) + 1234);
}

TEST_F(GeneracionAlbaranesTest, ElIpcPendienteSoloSeCobraConUnVencimientoDeSuPeriodo) {
    // Three periods of DEMO-004 (monthly); the owed CPI is recorded on one, a due date of the middle one is billed.
    db::DataSet &rx = comunes_->RxContratosCabecera;
    // Two renewals add the second and third periods. The header cursor is placed on the contract
    // again before each one, since the renewal works from there.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(rx.locate("IDCONTRATOSCABECERA",
                              contar("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-004'")));
        comunes_->RenovarContrato(0, 0, {}, false, false, 0, 0, false, 0, {});
        ASSERT_TRUE(comunes_->ErroresRenovacion.isEmpty()) << comunes_->ErroresRenovacion.toStdString();
    }
    // The third period has the higher id, so the later one really is a different, newer row.
    ASSERT_GT(periodo("DEMO-004", 3), periodo("DEMO-004", 2));
    for (int n : {1, 2, 3})
        ajustarPeriodo("DEMO-004", "DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 4, TEXTOFACTURA = 'CUOTA'", n);
    // The host refuses an owed-CPI line of 9.99: only a note that carries it can fail for it.
    ejecutar("CREATE EXCEPTION EXCPRUEBAIPCOTRO 'IPC rechazado'");
    // The trigger looks at the text and the price together, so owed amounts of 9.00 pass and 9.99
    // is refused.
    ejecutar(
        "CREATE TRIGGER TRPRUEBAIPCOTRO FOR LINEASALBARANVENTA BEFORE INSERT AS BEGIN "
        "IF (NEW.NOMBREARTICULO STARTING WITH 'IPC atrasado' AND NEW.PRECIO = 9.99) THEN "
        "EXCEPTION EXCPRUEBAIPCOTRO; END");
    // The cases bill due dates of the middle period, one each, so five are needed.
    const QList<int> medio = vencimientos("DEMO-004", 2);
    ASSERT_GE(medio.size(), 5);

    struct Caso {
        const char *nombre;
        // The period that holds the owed amount, from 1 to 3. The due date billed belongs to
        // period 2 in all the cases.
        int periodoIpc;
        double importe;
        bool facturado;
        bool conLinea;
    };
    // Only period 2 gives its amount to the note. The fourth case shows it most clearly: 9.99
    // would be refused, yet the run succeeds because the amount of period 3 is not even tried. In
    // the last the same amount sits in period 2 and brings the due date down with it.
    const Caso casos[] = {{"en el periodo facturado", 2, 9.00, true, true},
                          {"en un periodo posterior", 3, 9.00, true, false},
                          {"en un periodo anterior", 1, 9.00, true, false},
                          {"rechazado en otro periodo", 3, 9.99, true, false},
                          {"rechazado en el periodo facturado", 2, 9.99, false, false}};
    int k = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Cleared in the three periods first, because some cases leave their amount pending and it
        // would add to the next one.
        for (int n : {1, 2, 3}) ajustarPeriodo("DEMO-004", "IPC_OPCIONCOBROPENDIENTE = 1, IPC_IMPORTEPENDIENTE = 0", n);
        ajustarPeriodo("DEMO-004",
                       QString("IPC_IMPORTEPENDIENTE = %1, IPC_FECHAAPLICADO = '2031-01-05'").arg(c.importe, 0, 'f', 2),
                       c.periodoIpc);
        // A new due date for each case: those billed earlier no longer enter the selection.
        const int venci = medio[k++];
        // Enough answers for a question after a failure and for the closing message; a run without
        // failures uses just one.
        ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
        ui::DialogService::instance().clearRecord();
        auto w = seleccionar({});
        const TResultadoGeneracion r = generar({venci});
        EXPECT_EQ(r.Facturados, c.facturado ? 1 : 0);
        const QVariantMap v = vencimiento(venci);
        EXPECT_EQ(v["FACTURADO"].toInt(), c.facturado ? 1 : 0);
        int lineasIpc = 0;
        if (c.facturado) {
            for (const QVariantMap &l : lineas(v["IDALBARAN"].toInt()))
                if (l["NOMBREARTICULO"].toString().startsWith("IPC atrasado desde: 05/01/2031")) ++lineasIpc;
            const double base = valor(QString("SELECT BASEIMPONIBLE FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1")
                                          .arg(v["IDALBARAN"].toInt()))
                                    .toDouble();
            // The base is compared as well as the line, so an amount added to the total without a
            // line of its own would be seen.
            EXPECT_EQ(cts(base), cts(v["IMPORTE"].toDouble()) + (c.conLinea ? cts(c.importe) : 0));
        }
        EXPECT_EQ(lineasIpc, c.conLinea ? 1 : 0);
        // The pending amount goes only with the note that carried it.
        for (int n : {1, 2, 3})
            EXPECT_EQ(cts(valor(QString("SELECT IPC_IMPORTEPENDIENTE FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1")
                                    .arg(periodo("DEMO-004", n)))
                              .toDouble()),
                      n == c.periodoIpc && !c.conLinea ? cts(c.importe) : 0)
                << n;
    }
    // The dialog service is shared by the whole program, so unused answers are removed.
    ui::DialogService::instance().setScript({});
}

TEST_F(GeneracionAlbaranesTest, LoQueFacturoOtroUsuarioSeListaAparteYNoComoFallo) {
    ajustarPeriodo("DEMO-002", "DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 4, TEXTOFACTURA = 'CUOTA'");
    const QList<int> v = vencimientos("DEMO-002");
    ASSERT_GE(v.size(), 4);
    auto w = seleccionar({});
    comunes_->CargarVencimientosFacturar();
    // A note of another user's run.
    const int otraNota = contar("SELECT MAX(IDALBARANESVENTA) FROM ALBARANESVENTA");
    // The demo must already have a note, which here plays the one made by the other user.
    ASSERT_GT(otraNota, 0);
    const QString textoOtraNota = valor(QString("SELECT S.CODIGO || '/' || A.NUMERO FROM ALBARANESVENTA A JOIN "
                                                "SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = A.SERIEDOCUMENTO "
                                                "WHERE A.IDALBARANESVENTA = %1")
                                            .arg(otraNota))
                                      .toString();
    // Just the note is filled in here. The %2 stays in the text for the id of the due date, so one
    // statement serves both changes below.
    const QString billar = QString(
                               "UPDATE CONTRATOSVENCIMIENTOS SET FACTURADO = 1, IDALBARAN = %1 "
                               "WHERE IDCONTRATOSVENCIMIENTOS = %2")
                               .arg(otraNota);
    // The other run billed the second after our list was loaded, and it is
    // billing the first while ours meets it: it holds it, then commits.
    ejecutar(billar.arg(v[1]));
    // A transaction of its own, left open after the update: until it commits, the row is held and
    // our run cannot change it.
    auto otra = std::make_unique<fb::Transaction>(&db());
    otra->start();
    {
        // The statement has a block of its own so that it is gone before its transaction is
        // committed.
        fb::Statement s(&db(), otra.get());
        s.prepare(billar.arg(v[0]));
        s.execute();
    }
    TFormListaFacturarVencimientos lista;
    marcar({v[0], v[1], v[2], v[3]});
    // Ours fails on the first at once (the other holds it); their commit
    // comes while ours goes on, once that failure was asked about.
    QTimer alPreguntar;
    alPreguntar.setInterval(1);
    QObject::connect(&alPreguntar, &QTimer::timeout, [&] {
        // Waits for the first dialog, which is the question about the held due date, and commits
        // once. From then on the database shows that due date as billed.
        if (ui::DialogService::instance().record().isEmpty() || !otra->isActive()) return;
        otra->commit();
        alPreguntar.stop();
    });
    alPreguntar.start();
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    // Lets the timer's interval run out before the billing starts, so it can fire as soon as
    // events are handled.
    QThread::msleep(20);
    lista.GenerarAlbaranes();
    const TResultadoGeneracion &r = lista.Resultado();
    EXPECT_FALSE(otra->isActive());
    EXPECT_EQ(r.Intentados, 4);
    EXPECT_EQ(r.Facturados, 2);
    // Both count as already billed, though they came by different roads: one was billed before its
    // turn, and the other failed on the lock and was looked at again once the other user had
    // committed. Hence no failures: 2 + 2 = 4.
    EXPECT_EQ(r.YaFacturados, 2);
    EXPECT_EQ(r.Fallidos, 0);
    // A higher id than the other user's note means a note made by this run; the two others must
    // still point to the other user's.
    for (int i : {2, 3}) EXPECT_GT(vencimiento(v[i])["IDALBARAN"].toInt(), otraNota) << i;
    for (int i : {0, 1}) EXPECT_EQ(vencimiento(v[i])["IDALBARAN"].toInt(), otraNota) << i;
    // Their due dates in a section of their own, with their note; no failure line.
    ASSERT_EQ(r.Incidencias.size(), 3) << r.Incidencias.join("\n").toStdString();
    EXPECT_EQ(r.Incidencias[0], CabeceraIncidenciasOtroUsuario());
    for (const QString &l : r.Incidencias.mid(1)) {
        EXPECT_TRUE(l.startsWith("YA FACTURADO -- Vto.: ")) << l.toStdString();
        EXPECT_TRUE(l.endsWith(" Alb.: " + textoOtraNota)) << l.toStdString();
    }
    EXPECT_EQ(ficheroIncidencias().mid(0, 3), r.Incidencias);
    // The failure met on the held one was asked about; the closing count says what this run billed.
    const QStringList d = dialogos();
    // One question about the held due date and one closing message. The one billed beforehand
    // raises no question.
    ASSERT_EQ(d.size(), 2) << d.join("\n").toStdString();
    EXPECT_TRUE(d[0].startsWith(QString::fromUtf8("Error al crear el albarán: En el vencimiento con fecha: ")))
        << d[0].toStdString();
    EXPECT_TRUE(d[0].contains("otro usuario tiene en uso el vencimiento del ")) << d[0].toStdString();
    EXPECT_TRUE(d[1].startsWith(QString::fromUtf8("Proceso Terminado: Proceso de facturación terminado")))
        << d[1].toStdString();
    EXPECT_TRUE(d[1].contains("Este proceso ha facturado 2 de 4 vencimiento(s) marcado(s).")) << d[1].toStdString();
    EXPECT_TRUE(d[1].contains("2 ya los había facturado otro usuario")) << d[1].toStdString();
    EXPECT_FALSE(d[1].contains("No se han facturado")) << d[1].toStdString();
    ui::DialogService::instance().setScript({});
}

// Another user deletes a contract, cancels one, moves one to another company
// after the list was loaded: the run reads each contract again inside its due
// date's unit and bills none of them, asks nothing, and lists them under a
// heading of their own; a due date on the cancellation day itself is billed.
TEST_F(GeneracionAlbaranesTest, ElContratoBorradoCanceladoODeOtraEmpresaTrasCargarLaListaNoSeFactura) {
    for (const char *c : {"DEMO-002", "DEMO-004", "DEMO-005", "DEMO-007", "DEMO-008"})
        ajustarPeriodo(c, "DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 4, TEXTOFACTURA = 'CUOTA'");
    // Moving a contract to another company needs a second company in the demo data.
    ASSERT_GT(contar("SELECT COUNT(*) FROM EMPRESAS WHERE IDEMPRESAS <> 1"), 0);
    // A copy of an existing contract type that belongs to the other company. A contract changes
    // company through its type, so pointing it here is enough to move it.
    ejecutar(
        "INSERT INTO CONTRATOSTIPOS (IDCONTRATOSTIPOS, CODIGO, NOMBRE, IDSERIEALBARAN, EMPRESA, "
        "IDARTICULOPRINCIPAL, IDALMACENFICHA) SELECT FIRST 1 990, 'OTRA', 'De otra empresa', IDSERIEALBARAN, "
        "(SELECT MIN(IDEMPRESAS) FROM EMPRESAS WHERE IDEMPRESAS <> 1), IDARTICULOPRINCIPAL, IDALMACENFICHA "
        "FROM CONTRATOSTIPOS");
    const int otroTipo = 990;
    // The due dates are chosen before the changes, one for each fate: deleted, cancelled,
    // cancelled on the very day, moved and untouched.
    const int borrado = vencimientos("DEMO-002").first(), cancelado = vencimientos("DEMO-004").first(),
              enElDia = vencimientos("DEMO-005").first(), movido = vencimientos("DEMO-007").first(),
              normal = vencimientos("DEMO-008").first();
    const auto fecha = [&](int id) {
        return valor(QString("SELECT FECHAVENCIMIENTO FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = %1")
                         .arg(id))
            .toDate();
    };
    auto w = seleccionar({});
    comunes_->CargarVencimientosFacturar();
    // The highest note before the run, or 0 when there is none: a greater id means a note made by
    // this run.
    const int ultima = contar("SELECT COALESCE(MAX(IDALBARANESVENTA), 0) FROM ALBARANESVENTA");
    // The other user, once the list is loaded.
    const auto cabecera = [&](const char *codigo, const QString &asignaciones) {
        ejecutar(QString("UPDATE CONTRATOSCABECERA SET %1 WHERE CODIGO = '%2'").arg(asignaciones, codigo));
    };
    cabecera("DEMO-002", "BORRADO = 1");
    // Cancelled from the day before the due date, so that due date falls after the cancellation
    // and is not billed.
    cabecera(
        "DEMO-004",
        QString("CANCELADO = 1, FECHACANCELACION = '%1'").arg(fecha(cancelado).addDays(-1).toString("yyyy-MM-dd")));
    // Cancelled on the day of the due date, which is still billed: the comparison leaves the day
    // itself in.
    cabecera("DEMO-005", QString("CANCELADO = 1, FECHACANCELACION = '%1'").arg(fecha(enElDia).toString("yyyy-MM-dd")));
    cabecera("DEMO-007", QString("IDCONTRATOSTIPOS = %1").arg(otroTipo));
    TFormListaFacturarVencimientos lista;
    marcar({borrado, cancelado, enElDia, movido, normal});
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    lista.GenerarAlbaranes();
    ui::DialogService::instance().setScript({});
    const TResultadoGeneracion &r = lista.Resultado();
    // The two billed are the untouched one and the one due on the day of its cancellation.
    EXPECT_EQ(r.Facturados, 2);
    EXPECT_EQ(r.SinContrato, 3);
    EXPECT_EQ(r.Fallidos, 0);
    for (int id : {borrado, cancelado, movido}) {
        EXPECT_EQ(vencimiento(id)["FACTURADO"].toInt(), 0) << id;
        // An unbilled due date must not point to a note either, so nothing is left half done.
        EXPECT_TRUE(vencimiento(id)["IDALBARAN"].isNull()) << id;
    }
    for (int id : {enElDia, normal}) EXPECT_GT(vencimiento(id)["IDALBARAN"].toInt(), ultima) << id;
    EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM ALBARANESVENTA WHERE IDALBARANESVENTA > %1").arg(ultima)), 2);
    // Their section, each line with its contract and why.
    const qsizetype i = r.Incidencias.indexOf(CabeceraIncidenciasSinContrato());
    ASSERT_GE(i, 0) << r.Incidencias.join("\n").toStdString();
    // The heading and three lines are needed before they are cut out below.
    ASSERT_GE(r.Incidencias.size(), i + 4) << r.Incidencias.join("\n").toStdString();
    const QStringList seccion = r.Incidencias.mid(i + 1, 3);
    const std::vector<std::pair<QString, QString>> esperado = {
        {"DEMO-002", "El contrato ha sido borrado."},
        {"DEMO-004", QString::fromUtf8("El contrato está cancelado desde el %1.")
                         .arg(fecha(cancelado).addDays(-1).toString("dd/MM/yyyy"))},
        {"DEMO-007", "El contrato ya no es de esta empresa."}};
    for (const auto &[contrato, motivo] : esperado) {
        // Found by contract and not by place, so the order within the section is left open.
        const auto l = std::find_if(seccion.begin(), seccion.end(),
                                    [&](const QString &x) { return x.contains("Contrato.: " + contrato + "  - "); });
        ASSERT_NE(l, seccion.end()) << contrato.toStdString() << "\n" << r.Incidencias.join("\n").toStdString();
        EXPECT_TRUE(l->startsWith("NO FACTURADO -- Vto.: ")) << l->toStdString();
        EXPECT_TRUE(l->endsWith(motivo)) << l->toStdString();
    }
    // These due dates are not failures: the heading for failures must not appear at all.
    EXPECT_EQ(r.Incidencias.indexOf(CabeceraIncidenciasFallos()), -1);
    // No question per due date: only the closing message, which counts them.
    const QStringList d = dialogos();
    ASSERT_EQ(d.size(), 1) << d.join("\n").toStdString();
    EXPECT_TRUE(
        d[0].contains(QString::fromUtf8("No se han facturado 3 vencimiento(s) cuyo contrato se ha borrado, "
                                        "cancelado o cambiado de empresa")))
        << d[0].toStdString();
}

// The same with the other user in a program of their own: once this list is
// loaded, TarvoModulo opens contract DEMO-002 and deletes it with the
// navigator, and ends; this run then bills none of its due dates, asks
// nothing, and lists them under their heading; the other contract is billed.
TEST_F(GeneracionAlbaranesTest, ElContratoQueOtroProgramaBorraTrasCargarLaListaNoSeFactura) {
    for (const char *c : {"DEMO-002", "DEMO-008"})
        ajustarPeriodo(c, "DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 4, TEXTOFACTURA = 'CUOTA'");
    // Taken before the other program runs, while both contracts are still as the list will show
    // them.
    const int borrado = vencimientos("DEMO-002").first(), normal = vencimientos("DEMO-008").first();
    auto w = seleccionar({});
    comunes_->CargarVencimientosFacturar();
    const int ultima = contar("SELECT COALESCE(MAX(IDALBARANESVENTA), 0) FROM ALBARANESVENTA");
    const int id = contar("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'");
    // Starts the real program on the same database and with a folder of its own, opens the
    // contract, presses the navigator's delete button, answers its questions and leaves. The call
    // comes back when that program has ended, so the deletion is complete before this run starts.
    const tarvo::test::TOtroUsuario otro = tarvo::test::ComoOtroUsuario(
        QStringLiteral(TARVO_MODULO_BIN), home() + QStringLiteral("/otro"), fresh().path(), 3,
        {QStringLiteral("espera FormMantenimientoContratos"), QStringLiteral("pulsa wwDBNavegador/Delete"),
         QStringLiteral("salir")},
        {QStringLiteral("Yes"), QStringLiteral("OK"), QStringLiteral("OK")}, id);
    ASSERT_EQ(otro.Estado, 0) << otro.Errores.toStdString() << "\n" << otro.Textos().toStdString();
    // The deletion is confirmed in the table first; otherwise a contract billed below could not be
    // told from a deletion that did not take place.
    ASSERT_EQ(contar("SELECT BORRADO FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'"), 1)
        << otro.Textos().toStdString();

    TFormListaFacturarVencimientos lista;
    // The marks go on the list loaded before the deletion, which still shows the deleted
    // contract's due date.
    marcar({borrado, normal});
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    lista.GenerarAlbaranes();
    ui::DialogService::instance().setScript({});
    const TResultadoGeneracion &r = lista.Resultado();
    EXPECT_EQ(r.Facturados, 1);
    EXPECT_EQ(r.SinContrato, 1);
    EXPECT_EQ(vencimiento(borrado)["FACTURADO"].toInt(), 0);
    EXPECT_TRUE(vencimiento(borrado)["IDALBARAN"].isNull());
    EXPECT_GT(vencimiento(normal)["IDALBARAN"].toInt(), ultima);
    const qsizetype i = r.Incidencias.indexOf(CabeceraIncidenciasSinContrato());
    ASSERT_GE(i, 0) << r.Incidencias.join("\n").toStdString();
    ASSERT_GT(r.Incidencias.size(), i + 1);
    EXPECT_TRUE(r.Incidencias[i + 1].contains("Contrato.: DEMO-002  - ")) << r.Incidencias[i + 1].toStdString();
    EXPECT_TRUE(r.Incidencias[i + 1].endsWith("El contrato ha sido borrado.")) << r.Incidencias[i + 1].toStdString();
    // The closing message alone: a deleted contract raises no question.
    EXPECT_EQ(dialogos().size(), 1) << dialogos().join("\n").toStdString();
}

// Another user changes a due date's amount after the list was loaded: the run
// bills the amount the database holds when the due date's unit starts, not the
// list's, and names that due date in the warnings file under a heading of its
// own, with both amounts and its note; the closing message says so.
TEST_F(GeneracionAlbaranesTest, UnImporteCambiadoTrasCargarLaListaSeFacturaComoEstaYSeDiceAparte) {
    ajustarPeriodo("DEMO-002", "DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 4, TEXTOFACTURA = 'CUOTA'");
    const QList<int> v = vencimientos("DEMO-002");
    ASSERT_GE(v.size(), 3);
    // The same known amount for the three, so the list holds 75 for each and a change stands out.
    for (int i = 0; i < 3; ++i)
        ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET IMPORTE = 75 WHERE IDCONTRATOSVENCIMIENTOS = %1").arg(v[i]));
    auto w = seleccionar({});
    comunes_->CargarVencimientosFacturar();
    TFormListaFacturarVencimientos lista;
    marcar({v[0], v[1], v[2]});
    // After the list was loaded: one amount changes, another is stored again as it was.
    ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET IMPORTE = 80 WHERE IDCONTRATOSVENCIMIENTOS = %1").arg(v[1]));
    // A write that leaves the amount at 75. It must not be reported, since what counts is a
    // different amount and not that the row was touched.
    ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET IMPORTE = 75 WHERE IDCONTRATOSVENCIMIENTOS = %1").arg(v[2]));
    lista.GenerarAlbaranes();
    const TResultadoGeneracion &r = lista.Resultado();
    EXPECT_EQ(r.Facturados, 3);
    EXPECT_EQ(r.ImportesCambiados, 1);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QVariantMap venci = vencimiento(v[i]);
        ASSERT_EQ(venci["FACTURADO"].toInt(), 1);
        const QVariantMap a = fila(QString("SELECT BASEIMPONIBLE FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1")
                                       .arg(venci["IDALBARAN"].toInt()));
        // The one that changed is billed at 80.00, the amount in the table, and the two others at
        // 75.00.
        EXPECT_EQ(cts(a["BASEIMPONIBLE"].toDouble()), i == 1 ? 8000 : 7500);
    }
    // The pieces of the expected line are read from the database: the note's series and number,
    // the date and the contract's name.
    const QVariantMap cambiado = fila(QString("SELECT S.CODIGO || '/' || A.NUMERO AS ALBARAN, V.FECHAVENCIMIENTO, "
                                              "C.NOMBRE FROM CONTRATOSVENCIMIENTOS V JOIN ALBARANESVENTA A ON "
                                              "A.IDALBARANESVENTA = V.IDALBARAN JOIN SERIESDOCUMENTOS S ON "
                                              "S.IDSERIESDOCUMENTOS = A.SERIEDOCUMENTO JOIN CONTRATOSFICHA F ON "
                                              "F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA JOIN CONTRATOSCABECERA C ON "
                                              "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA "
                                              "WHERE V.IDCONTRATOSVENCIMIENTOS = %1")
                                          .arg(v[1]));
    const QStringList esperadas{
        CabeceraIncidenciasImporteCambiado(),
        "IMPORTE CAMBIADO -- Vto.: " + cambiado["FECHAVENCIMIENTO"].toDateTime().date().toString("dd/MM/yyyy") +
            " Importe en la lista: 75,00 Importe facturado: 80,00 Contrato.: DEMO-002  - " +
            cambiado["NOMBRE"].toString() + " Alb.: " + cambiado["ALBARAN"].toString()};
    // Compared as a whole, so the due date stored again with its old amount cannot slip in as a
    // second line.
    EXPECT_EQ(r.Incidencias, esperadas);
    EXPECT_EQ(ficheroIncidencias().mid(0, 2), esperadas);
    EXPECT_EQ(abiertos_, QStringList{TDatosComunes::RutaFicheroIncidencias()});
    const QStringList d = dialogos();
    ASSERT_EQ(d.size(), 1) << d.join("\n").toStdString();
    EXPECT_TRUE(d[0].startsWith(QString::fromUtf8("Proceso Terminado: Proceso de facturación terminado")))
        << d[0].toStdString();
    EXPECT_TRUE(
        d[0].contains(QString::fromUtf8("El importe de 1 vencimiento(s) había cambiado desde que se cargó la "
                                        "lista")))
        << d[0].toStdString();
}

TEST_F(GeneracionAlbaranesTest, UnVencimientoQueFallaNoDejaNadaYLosDemasQuedanCompletos) {
    // The host refuses one kind of line.
    ejecutar("CREATE EXCEPTION EXCPRUEBALINEA 'Linea rechazada'");
    // The trigger raises the error before the line is inserted, when the note's header has been
    // started, so the run has something to take back.
    ejecutar(
        "CREATE TRIGGER TRPRUEBALINEA FOR LINEASALBARANVENTA BEFORE INSERT AS BEGIN "
        "IF (NEW.NOMBREARTICULO STARTING WITH 'RECHAZADA') THEN EXCEPTION EXCPRUEBALINEA; END");
    // Three due dates billed in this order: DEMO-007 (LIMP), DEMO-002 (MANT), DEMO-008 (SEGU).
    ajustarPeriodo("DEMO-007", "DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 4, TEXTOFACTURA = 'PLAGAS'");
    // Besides the refused text this period has an agent and an owed amount, which gives the
    // rollback more tables to restore.
    ajustarPeriodo("DEMO-002",
                   "DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 4, TEXTOFACTURA = 'RECHAZADA', "
                   "IPC_OPCIONCOBROPENDIENTE = 1, IPC_IMPORTEPENDIENTE = 7.77, IPC_FECHAAPLICADO = '2027-01-04', "
                   "IDAGENTESVENTA = 1");
    ajustarPeriodo("DEMO-008", "DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 4, TEXTOFACTURA = 'EXTINTORES'");
    const int primero = vencimientos("DEMO-007").first();
    const int segundo = vencimientos("DEMO-002").first();
    const int tercero = vencimientos("DEMO-008").first();
    // The notes are dated within the series' year, so that they take its numbers.
    const QDate fecha = QDate::currentDate();
    // The year of the series is matched to the notes' date; the check on the last number below
    // depends on it.
    ejecutar(QString("UPDATE SERIESDOCUMENTOS SET EJERCICIO = %1 WHERE IDSERIESDOCUMENTOS = 1").arg(fecha.year()));
    // The counts and the last number before the run, to be compared with those after it.
    const int numero = contar("SELECT ULTIMONUMERO FROM SERIESDOCUMENTOS WHERE IDSERIESDOCUMENTOS = 1");
    const int albaranes = contar("SELECT COUNT(*) FROM ALBARANESVENTA");
    const int agentes = contar("SELECT COUNT(*) FROM AGENTESALBARANESVENTA");

    auto w = seleccionar({});
    // Go on after the failure; then the closing message.
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    const TResultadoGeneracion r = generar({primero, segundo, tercero}, fecha);
    ui::DialogService::instance().setScript({});
    EXPECT_EQ(r.Facturados, 2);
    for (int v : {primero, tercero}) {
        SCOPED_TRACE(v);
        const QVariantMap m = vencimiento(v);
        EXPECT_EQ(m["FACTURADO"].toInt(), 1);
        const QList<QVariantMap> l = lineas(m["IDALBARAN"].toInt());
        // A single line, as the global mode writes, with the whole amount of the due date.
        ASSERT_EQ(l.size(), 1);
        EXPECT_EQ(cts(l[0]["PRECIO"].toDouble()), cts(m["IMPORTE"].toDouble()));
        EXPECT_EQ(cts(valor(QString("SELECT BASEIMPONIBLE FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1")
                                .arg(m["IDALBARAN"].toInt()))
                          .toDouble()),
                  cts(m["IMPORTE"].toDouble()));
    }
    const QVariantMap m = vencimiento(segundo);
    EXPECT_EQ(m["FACTURADO"].toInt(), 0);
    EXPECT_TRUE(m["IDALBARAN"].isNull());
    // Two more notes, not three: the header of the refused one is gone as well.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes + 2);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM AGENTESALBARANESVENTA"), agentes);
    // The number advances by two, so the one used for the failed note was given back and the
    // series has no gap.
    EXPECT_EQ(contar("SELECT ULTIMONUMERO FROM SERIESDOCUMENTOS WHERE IDSERIESDOCUMENTOS = 1"), numero + 2);
    const QVariantMap ipc = fila(QString("SELECT IPC_IMPORTEPENDIENTE, IPC_IMPORTEPENDIENTECOBRADO FROM CONTRATOSFICHA "
                                         "WHERE IDCONTRATOSFICHA = %1")
                                     .arg(periodo("DEMO-002")));
    // The owed amount is still pending and nothing is recorded as collected, so a later run can
    // bill it.
    EXPECT_DOUBLE_EQ(ipc["IPC_IMPORTEPENDIENTE"].toDouble(), 7.77);
    EXPECT_DOUBLE_EQ(ipc["IPC_IMPORTEPENDIENTECOBRADO"].toDouble(), 0);
    // The failure under its own heading: the file has no adjustment to head it.
    ASSERT_EQ(r.Incidencias.size(), 2) << r.Incidencias.join("\n").toStdString();
    EXPECT_EQ(r.Incidencias[0], CabeceraIncidenciasFallos());
    EXPECT_TRUE(r.Incidencias[1].contains("Contrato.: DEMO-002  - ")) << r.Incidencias[1].toStdString();
    EXPECT_TRUE(r.Incidencias[1].contains("Linea rechazada")) << r.Incidencias[1].toStdString();
}

TEST_F(GeneracionAlbaranesTest, SinAvisoDeAjusteNiInfinitosCuandoElVencimientoNoSeConfirma) {
    // The owed-CPI line is refused after the adjustment was made.
    ejecutar("CREATE EXCEPTION EXCPRUEBAIPC 'IPC rechazado'");
    ejecutar(
        "CREATE TRIGGER TRPRUEBAIPC FOR LINEASALBARANVENTA BEFORE INSERT AS BEGIN "
        "IF (NEW.NOMBREARTICULO STARTING WITH 'IPC atrasado') THEN EXCEPTION EXCPRUEBAIPC; END");
    // Detailed lines and an owed amount together: the adjustment is made first and the refusal
    // comes afterwards, when a warning about the adjustment could already have been noted.
    ajustarPeriodo("DEMO-004",
                   "DETALLARALBARANSN = 1, TIPOFORMATOFECHA = 4, TOTALPORVENCIMIENTOSN = 1, "
                   "IPC_OPCIONCOBROPENDIENTE = 1, IPC_IMPORTEPENDIENTE = 3, IPC_FECHAAPLICADO = '2027-01-04'");
    const int ajustado = vencimientos("DEMO-004").first();
    // Seven more than before, so that the concepts fall short of the amount and an adjustment line
    // is needed.
    ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET IMPORTE = IMPORTE + 7 WHERE IDCONTRATOSVENCIMIENTOS = %1")
                 .arg(ajustado));
    // A periodicity code of 0 cannot share the period's prices among its due dates.
    ajustarPeriodo("DEMO-001",
                   "DETALLARALBARANSN = 1, TIPOFORMATOFECHA = 4, TOTALPORVENCIMIENTOSN = 0, "
                   "TIPODEPRORRATEO = 1, TIPOVENCIMIENTOS = 0");
    // Its prices would be shared out by a periodicity of 0, so it has to fail with a message
    // before it can divide.
    const int sinPeriodicidad = vencimientos("DEMO-001").first();
    ajustarPeriodo("DEMO-002", "DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 4, TEXTOFACTURA = 'CUOTA'");
    const int bueno = vencimientos("DEMO-002").first();
    const int albaranes = contar("SELECT COUNT(*) FROM ALBARANESVENTA");
    const int lineasAntes = contar("SELECT COUNT(*) FROM LINEASALBARANVENTA");

    auto w = seleccionar({});
    // Two questions, one for each failure, and the closing message.
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK, ui::Answer::OK});
    const TResultadoGeneracion r = generar({ajustado, sinPeriodicidad, bueno});
    ui::DialogService::instance().setScript({});
    EXPECT_EQ(r.Intentados, 3);
    EXPECT_EQ(r.Facturados, 1);
    for (int v : {ajustado, sinPeriodicidad}) {
        EXPECT_EQ(vencimiento(v)["FACTURADO"].toInt(), 0) << v;
        EXPECT_TRUE(vencimiento(v)["IDALBARAN"].isNull()) << v;
    }
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes + 1);
    // One line more in the whole table: the one of the good due date. No concept, adjustment or
    // owed-CPI line of the others remains.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM LINEASALBARANVENTA"), lineasAntes + 1);
    // A price shared out by zero would come out as an enormous or infinite figure, which these
    // limits would catch in the lines or in their cost.
    EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM LINEASALBARANVENTA WHERE PRECIO > 1e12 OR PRECIO < -1e12 OR "
                             "PMC_MANUAL > 1e12")),
              0);
    EXPECT_DOUBLE_EQ(valor(QString("SELECT IPC_IMPORTEPENDIENTE FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1")
                               .arg(periodo("DEMO-004")))
                         .toDouble(),
                     3);
    // No adjustment line for the due date that went back; one line for each failure.
    ASSERT_EQ(r.Incidencias.size(), 3) << r.Incidencias.join("\n").toStdString();
    EXPECT_EQ(r.Incidencias[0], CabeceraIncidenciasFallos());
    for (const QString &l : r.Incidencias.mid(1))
        EXPECT_TRUE(l.startsWith("NO FACTURADO -- Vto.: ")) << l.toStdString();
    // The lines are joined so that the pattern can tie a contract to its own reason; [^\n]* keeps
    // the match within one line.
    const QString todas = r.Incidencias.join("\n");
    EXPECT_TRUE(todas.contains(QRegularExpression("Contrato.: DEMO-004 [^\n]*IPC rechazado"))) << todas.toStdString();
    EXPECT_TRUE(todas.contains(QRegularExpression("Contrato.: DEMO-001 [^\n]*La periodicidad del periodo \\(0\\)")))
        << todas.toStdString();
    const QStringList f = ficheroIncidencias();
    EXPECT_EQ(f.mid(0, 3), r.Incidencias);
}

TEST_F(GeneracionAlbaranesTest, TrasUnFalloElUsuarioSigueOAbortaElProceso) {
    ejecutar("CREATE EXCEPTION EXCPRUEBALINEA 'Linea rechazada'");
    ejecutar(
        "CREATE TRIGGER TRPRUEBALINEA FOR LINEASALBARANVENTA BEFORE INSERT AS BEGIN "
        "IF (NEW.NOMBREARTICULO STARTING WITH 'RECHAZADA') THEN EXCEPTION EXCPRUEBALINEA; END");
    // Billed in this order: DEMO-005 (LIMP), DEMO-002 (MANT, refused), DEMO-004 (SEGU).
    ajustarPeriodo("DEMO-005", "DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 4, TEXTOFACTURA = 'LIMPIEZA'");
    ajustarPeriodo("DEMO-002", "DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 4, TEXTOFACTURA = 'RECHAZADA'");
    ajustarPeriodo("DEMO-004", "DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 4, TEXTOFACTURA = 'ALARMAS'");
    const QString nombre = valor("SELECT NOMBRE FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'").toString();

    struct Caso {
        const char *nombre;
        // What the user answers to the question after the failure; the closing message gets OK in
        // both cases.
        ui::Answer respuesta;
        bool terceroFacturado;
        const char *cierre;
    };
    // The two passes differ only in that answer: OK goes on to the third due date, Cancel leaves
    // it untouched and changes the closing text.
    const Caso casos[] = {{"sigue", ui::Answer::OK, true, "Proceso de facturación terminado"},
                          {"aborta", ui::Answer::Cancel, false, "Proceso abortado por el usuario"}};
    const QString sinIntentar = "-- PROCESO ABORTADO POR EL USUARIO: 1 VENCIMIENTO(S) MARCADO(S) SIN INTENTAR --";
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The first of each not billed yet.
        const int primero = vencimientos("DEMO-005").first();
        const int segundo = vencimientos("DEMO-002").first();
        const int tercero = vencimientos("DEMO-004").first();
        ui::DialogService::instance().clearRecord();
        ui::DialogService::instance().setScript({c.respuesta, ui::Answer::OK});
        // Removed before each pass, so that the lines read below belong to this run.
        QFile::remove(TDatosComunes::RutaFicheroIncidencias());
        auto w = seleccionar({});
        const TResultadoGeneracion r = generar({primero, segundo, tercero});
        ui::DialogService::instance().setScript({});
        EXPECT_EQ(r.Abortado, c.respuesta == ui::Answer::Cancel);
        // The failed one counts as attempted, so an abort after it makes two; the third is not
        // attempted.
        EXPECT_EQ(r.Intentados, c.terceroFacturado ? 3 : 2);
        // What was billed stays billed; the rest as it was.
        EXPECT_EQ(vencimiento(primero)["FACTURADO"].toInt(), 1);
        EXPECT_EQ(vencimiento(segundo)["FACTURADO"].toInt(), 0);
        EXPECT_TRUE(vencimiento(segundo)["IDALBARAN"].isNull());
        EXPECT_EQ(vencimiento(tercero)["FACTURADO"].toInt(), c.terceroFacturado ? 1 : 0);
        EXPECT_EQ(vencimiento(tercero)["IDALBARAN"].isNull(), !c.terceroFacturado);

        const QStringList d = dialogos();
        // The question and the closing message, also after an abort.
        ASSERT_EQ(d.size(), 2) << d.join("\n").toStdString();
        const QVariantMap m = vencimiento(segundo);
        const QDate fecha = valor(QString("SELECT FECHAVENCIMIENTO FROM CONTRATOSVENCIMIENTOS WHERE "
                                          "IDCONTRATOSVENCIMIENTOS = %1")
                                      .arg(segundo))
                                .toDate();
        // The question names the due date by its day, amount and contract, so that the user can
        // decide with the case in view. The texts are built with the program's own format
        // functions.
        EXPECT_TRUE(d[0].startsWith(
            QString::fromUtf8("Error al crear el albarán: En el vencimiento con fecha: ") + sys::formatDate(fecha) +
            " e importe: " + sys::formatFloat(QString(), m["IMPORTE"].toDouble()) + ". Del Contrato: DEMO-002  " +
            nombre + " Se produjo un error al insertar la linea"))
            << d[0].toStdString();
        EXPECT_TRUE(d[0].contains("Linea rechazada")) << d[0].toStdString();
        EXPECT_TRUE(d[0].endsWith(QString::fromUtf8("¿Desea Continuar? "))) << d[0].toStdString();
        EXPECT_TRUE(d[1].startsWith(QString::fromUtf8("Proceso Terminado: ") + QString::fromUtf8(c.cierre)))
            << d[1].toStdString();
        // The count is out of the three marked, so it shows the shortfall in both passes: 2 of 3
        // going on, 1 of 3 aborting.
        EXPECT_TRUE(d[1].contains(QString("Este proceso ha facturado %1 de 3").arg(c.terceroFacturado ? 2 : 1)))
            << d[1].toStdString();
        // After an abort the closing message says how many were not attempted.
        EXPECT_EQ(d[1].contains("No se han intentado 1 vencimiento(s) marcado(s)."), !c.terceroFacturado)
            << d[1].toStdString();
        // The warnings file still lists the failure, under its own heading; after
        // an abort it ends saying how many were left.
        const QStringList f = ficheroIncidencias();
        // Heading, failure and the empty piece after the last line break make three; an abort adds
        // its own line before that empty piece.
        ASSERT_EQ(f.size(), c.terceroFacturado ? 3 : 4) << f.join("\n").toStdString();
        EXPECT_EQ(f[0], CabeceraIncidenciasFallos());
        EXPECT_TRUE(f[1].startsWith("NO FACTURADO -- Vto.: ")) << f[1].toStdString();
        EXPECT_TRUE(f[1].contains("Contrato.: DEMO-002  - ")) << f[1].toStdString();
        EXPECT_EQ(f[2], c.terceroFacturado ? QString() : sinIntentar);
    }
}

// The warnings file of a run with an adjustment, a failure and a due date that
// another user billed: each section under its own heading, in that order.
TEST_F(GeneracionAlbaranesTest, CadaSeccionDelFicheroDeIncidenciasVaBajoSuCabecera) {
    // One due date for each section: an adjustment, a failure for the periodicity of 0, and one
    // billed by another user.
    ajustarPeriodo("DEMO-004", "DETALLARALBARANSN = 1, TIPOFORMATOFECHA = 4, TOTALPORVENCIMIENTOSN = 1");
    // A periodicity code of 0 cannot share the period's prices among its due dates.
    ajustarPeriodo("DEMO-002",
                   "DETALLARALBARANSN = 1, TIPOFORMATOFECHA = 4, TOTALPORVENCIMIENTOSN = 0, "
                   "TIPODEPRORRATEO = 1, TIPOVENCIMIENTOS = 0");
    ajustarPeriodo("DEMO-007", "DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 4, TEXTOFACTURA = 'PLAGAS'");
    const int ajustado = vencimientos("DEMO-004").first();
    const double conceptos = valor(QString("SELECT SUM(CANTIDAD * PRECIO) FROM CONTRATOSLINEASALBARAN WHERE "
                                           "IDCONTRATOSFICHA = %1")
                                       .arg(periodo("DEMO-004")))
                                 .toDouble();
    // Half a unit above the concepts, rounded to cents, so the run makes an adjustment of 0.50.
    ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET IMPORTE = %1 WHERE IDCONTRATOSVENCIMIENTOS = %2")
                 .arg(std::round(conceptos * 100) / 100 + 0.5, 0, 'f', 2)
                 .arg(ajustado));
    const int fallido = vencimientos("DEMO-002").first();
    const int deOtro = vencimientos("DEMO-007").first();
    auto w = seleccionar({});
    comunes_->CargarVencimientosFacturar();
    // Another user bills one after the list was loaded.
    const int otraNota = contar("SELECT MAX(IDALBARANESVENTA) FROM ALBARANESVENTA");
    // Done after loading, so the list still offers as unbilled a due date that the table shows as
    // billed.
    ejecutar(
        QString("UPDATE CONTRATOSVENCIMIENTOS SET FACTURADO = 1, IDALBARAN = %1 WHERE IDCONTRATOSVENCIMIENTOS = %2")
            .arg(otraNota)
            .arg(deOtro));
    TFormListaFacturarVencimientos lista;
    marcar({ajustado, fallido, deOtro});
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    lista.GenerarAlbaranes();
    ui::DialogService::instance().setScript({});
    const TResultadoGeneracion &r = lista.Resultado();
    EXPECT_EQ(r.Facturados, 1);
    EXPECT_EQ(r.Fallidos, 1);
    EXPECT_EQ(r.YaFacturados, 1);
    const QStringList f = ficheroIncidencias();
    // Three headings with one line each, and the empty piece after the final line break: 3 x 2 + 1
    // = 7.
    ASSERT_EQ(f.size(), 7) << f.join("\n").toStdString();
    EXPECT_EQ(f[0], TDatosComunes::PrimeraLineaIncidencias());
    EXPECT_TRUE(f[1].startsWith("Alb.: ")) << f[1].toStdString();
    EXPECT_EQ(f[2], CabeceraIncidenciasFallos());
    EXPECT_TRUE(f[3].startsWith("NO FACTURADO -- Vto.: ")) << f[3].toStdString();
    EXPECT_TRUE(f[3].contains("Contrato.: DEMO-002  - ")) << f[3].toStdString();
    EXPECT_EQ(f[4], CabeceraIncidenciasOtroUsuario());
    EXPECT_TRUE(f[5].startsWith("YA FACTURADO -- Vto.: ")) << f[5].toStdString();
    EXPECT_TRUE(f[5].contains("Contrato.: DEMO-007  - ")) << f[5].toStdString();
    EXPECT_EQ(f[6], QString());
    // What the run reports and what it writes are the same lines in the same order.
    EXPECT_EQ(f.mid(0, 6), r.Incidencias);
}

// The connection to the database lost in the middle of a run: the run stops at
// once with one message that names it, asks nothing more, and reports the due
// date it was billing as the database holds it, read again on a connection of
// its own: not billed when the connection went before its unit, billed (and
// counted) when its commit reached the database but the answer was lost.
TEST_F(GeneracionAlbaranesTest, UnaConexionPerdidaDetieneElProcesoYDiceComoQuedoElVencimientoEnCurso) {
    for (const char *c : {"DEMO-002", "DEMO-004", "DEMO-007"})
        ajustarPeriodo(c, "DETALLARALBARANSN = 0, TIPOFORMATOFECHA = 4, TEXTOFACTURA = 'CUOTA'");
    // Billed in this order: DEMO-007 (LIMP), DEMO-002 (MANT), DEMO-004 (SEGU) twice.
    const int primero = vencimientos("DEMO-007").first();
    const int segundo = vencimientos("DEMO-002").first();
    // Two due dates of the last contract: one is in turn when the connection goes, and the other
    // is there to be left unattempted.
    const QList<int> ultimos = vencimientos("DEMO-004").mid(0, 2);
    ASSERT_EQ(ultimos.size(), 2);
    struct Caso {
        const char *nombre;
        bool respuestaPerdida;  // the connection goes just after the second unit's commit reached the database
    } casos[] = {{"antes del tercero", false}, {"respuesta del segundo perdida", true}};
    const QList<int> marcados{primero, segundo, ultimos[0], ultimos[1]};
    bool primerCaso = true;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // Each case on a session of its own: the one before lost its connection.
        if (!primerCaso) {
            // Taken down in the reverse order of creation, as the shared data work on the session.
            // The new object has no hook and no open tables, so both are set up again.
            comunes_.reset();
            sesion_.reset();
            crearSesion();
            crearComunes();
            comunes_->AbrirTablasComunes();
            comunes_->AbrirFicheroIncidencias = [this](const QString &r) { abiertos_ << r; };
        }
        primerCaso = false;
        // The id of the session's own connection, asked on that connection: the engine is told to
        // end this one and no other.
        const int id = [] {
            fb::Statement s(&DatosSesion->BaseDatosKelvo, &DatosSesion->IBTransaccion);
            s.prepare("SELECT CURRENT_CONNECTION FROM RDB$DATABASE");
            s.open();
            s.fetch();
            return s.value(0).toInt();
        }();
        // Puts the four due dates back to unbilled, because the case before billed the first two.
        for (int v : marcados)
            ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET FACTURADO = 0, IDALBARAN = NULL WHERE "
                             "IDCONTRATOSVENCIMIENTOS = %1")
                         .arg(v));
        auto w = seleccionar({});
        comunes_->CargarVencimientosFacturar();
        TFormListaFacturarVencimientos lista;
        marcar(marcados);
        // The engine ends the session's attachment after the second due date.
        int confirmados = 0;
        comunes_->Motor().TrasConfirmar = [&](int) {
            // Called after each due date's commit; nothing happens until the second.
            if (++confirmados != 2) return;
            // Deleting its row from the monitoring table makes the engine close that connection.
            // The statement runs outside it, so it does not cut itself off.
            ejecutar(QString("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(id));
            // The program hears of it before it hears that the commit went through.
            if (c.respuestaPerdida) DatosSesion->BaseDatosKelvo.executeImmediate("SELECT 1 FROM RDB$DATABASE");
        };
        ui::DialogService::instance().clearRecord();
        ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK, ui::Answer::OK});
        QFile::remove(TDatosComunes::RutaFicheroIncidencias());
        lista.GenerarAlbaranes();
        ui::DialogService::instance().setScript({});
        const TResultadoGeneracion &r = lista.Resultado();
        EXPECT_TRUE(r.ConexionPerdida);
        // When the loss is met at the third due date, three have been attempted and one is left.
        // When it is met inside the second commit, two have been attempted and two are left.
        EXPECT_EQ(r.Intentados, c.respuestaPerdida ? 2 : 3);
        // Two in both cases: the second was committed before the connection went, and it is
        // counted even when the program did not hear the answer.
        EXPECT_EQ(r.Facturados, 2);
        // A lost connection is not a failure of the due date in turn, so this count stays at zero.
        EXPECT_EQ(r.Fallidos, 0);
        EXPECT_EQ(r.NoIntentados, c.respuestaPerdida ? 2 : 1);
        for (int v : {primero, segundo}) EXPECT_EQ(vencimiento(v)["FACTURADO"].toInt(), 1) << v;
        // Nothing of the last contract is stored, not even for the due date that was being billed.
        for (int v : ultimos) {
            EXPECT_EQ(vencimiento(v)["FACTURADO"].toInt(), 0) << v;
            EXPECT_TRUE(vencimiento(v)["IDALBARAN"].isNull()) << v;
        }
        // The note that the second due date has in the table, to be found in the message when its
        // answer was the one lost.
        const QString nota =
            valor(QString("SELECT S.CODIGO || '/' || A.NUMERO FROM CONTRATOSVENCIMIENTOS V JOIN "
                          "ALBARANESVENTA A ON A.IDALBARANESVENTA = V.IDALBARAN JOIN SERIESDOCUMENTOS S "
                          "ON S.IDSERIESDOCUMENTOS = A.SERIEDOCUMENTO WHERE "
                          "V.IDCONTRATOSVENCIMIENTOS = %1")
                      .arg(segundo))
                .toString();
        // The due date in flight is the second in one case and the third in the other.
        const QString contratoEnCurso = c.respuestaPerdida ? "DEMO-002" : "DEMO-004";
        // One message, naming the lost connection and how the due date in flight stands.
        const QStringList d = dialogos();
        // Three answers were ready and just one dialog came: no question to go on, since nothing
        // more can be billed without a connection.
        ASSERT_EQ(d.size(), 1) << d.join("\n").toStdString();
        EXPECT_TRUE(
            d[0].startsWith(QString::fromUtf8("Proceso Terminado: Se ha perdido la conexión con la base de datos: "
                                              "el proceso de facturación se ha detenido. Compruebe la red o el "
                                              "servidor.\r\n\r\n")))
            << d[0].toStdString();
        EXPECT_TRUE(d[0].contains("Contrato.: " + contratoEnCurso)) << d[0].toStdString();
        EXPECT_TRUE(d[0].contains(c.respuestaPerdida ? QString(") quedó facturado en el albarán " + nota + ".")
                                                     : QString(") no quedó facturado.")))
            << d[0].toStdString();
        EXPECT_TRUE(d[0].contains(QString("No se han intentado %1 vencimiento(s) marcado(s).").arg(r.NoIntentados)))
            << d[0].toStdString();
        const QStringList f = ficheroIncidencias();
        // Heading, the due date in flight, the line with those not attempted and the empty piece
        // at the end.
        ASSERT_EQ(f.size(), 4) << f.join("\n").toStdString();
        EXPECT_EQ(f[0], CabeceraIncidenciasConexionPerdida());
        // Matching the start keeps the two apart, as the line of an unbilled due date begins with
        // NO.
        EXPECT_TRUE(f[1].startsWith(c.respuestaPerdida ? "FACTURADO -- Vto.: " : "NO FACTURADO -- Vto.: "))
            << f[1].toStdString();
        EXPECT_TRUE(f[1].contains("Contrato.: " + contratoEnCurso + "  - ")) << f[1].toStdString();
        if (c.respuestaPerdida) {
            EXPECT_TRUE(f[1].contains(" Alb.: " + nota)) << f[1].toStdString();
        }
        EXPECT_EQ(f[2], QString("-- PROCESO DETENIDO AL PERDERSE LA CONEXIÓN CON LA BASE DE DATOS: %1 "
                                "VENCIMIENTO(S) MARCADO(S) SIN INTENTAR --")
                            .arg(r.NoIntentados));
    }
}

TEST_F(GeneracionAlbaranesTest, UnAgenteConNombreDeTreintaYCincoLetrasNoImpideLaSeleccion) {
    // The customers' agent with a name that fills its column: its code and name
    // are cut to a name's length, in the window's query and in the default one.
    const QString largo = QString(35, QChar('N'));
    ejecutar("UPDATE AGENTESVENTA SET NOMBRE = '" + largo + "'");
    // The customers all get the same agent, so a single expected text serves for the rows of the
    // whole list.
    ejecutar("UPDATE CLIENTES SET AGENTEVENTA = (SELECT MIN(IDAGENTESVENTA) FROM AGENTESVENTA)");
    const QString codigo = valor(
                               "SELECT CODIGO FROM AGENTESVENTA WHERE IDAGENTESVENTA = "
                               "(SELECT MIN(IDAGENTESVENTA) FROM AGENTESVENTA)")
                               .toString();
    // The code, a blank and 35 letters are more than 35 characters, so the end of the name is
    // lost: with a two-character code, 32 of its letters remain.
    const QString esperado = (codigo + " " + largo).left(35);
    struct Caso {
        const char *nombre;
        std::function<void()> abrir;
    };
    // Declared outside the loop because the window opened by the second case is read again at the
    // end.
    std::unique_ptr<TFormMantenimientoGenerarAlbaranes> w;
    // The default text first: the window replaces it.
    const Caso casos[] = {{"consulta por defecto",
                           [&] {
                               // Closed and opened again so that the default text runs against the
                               // changed names.
                               Interior::qGenerarAlbaranesLista(*comunes_).close();
                               Interior::qGenerarAlbaranesLista(*comunes_).open();
                           }},
                          {"ventana de selección", [&] { w = seleccionar({}); }}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ui::DialogService::instance().clearRecord();
        c.abrir();
        // An error in opening the query would be told in a dialog, so none may have appeared.
        EXPECT_TRUE(dialogos().isEmpty()) << dialogos().join("\n").toStdString();
        db::DataSet &q = Interior::qGenerarAlbaranesLista(*comunes_);
        ASSERT_TRUE(q.active());
        // Without rows the loop below would check nothing.
        ASSERT_GT(q.recordCount(), 0);
        for (q.first(); !q.eof(); q.next()) EXPECT_EQ(q.fieldByName("NOMBREVENDEDOR").asString(), esperado);
    }
    EXPECT_TRUE(
        Control<QLabel>(w, "LabelContratosSeleccionados")
            ->text()
            .startsWith(QString::number(contar("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE FACTURADO = 0"))));
}
