// What the clerk types in the contract window, with mouse and keyboard, is what
// stays: a concept line added in the grid reaches the database, a contract
// made in the window bills its due dates with its customer's VAT regime, a
// period's dates that cannot be are refused, and a new contract shows figures
// of its own.
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/ContratosComun.h"
#include "modulo/contratos/ContratosConceptos.h"
#include "modulo/contratos/ContratosVencimientos.h"
#include "modulo/contratos/FacturarVencimiento.h"
#include "plataforma/sistema/format.h"
#include "plataforma/ui/navigator.h"
#include "plataforma/ui/pages.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvDBGrid.h"
#include "tests/fixture/nombres.h"
#include "tests/modulo/contratos/contratos_prueba.h"
#include "tests/fixture/controles.h"
#include "tests/modulo/datos/interior_datoscomunes.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using tarvo::test::Control;

namespace {

class TecleadoTest : public ContratosVentanaTest {
protected:
    TFormMantenimientoContratos *w = nullptr;

    void pulsar(ui::DBNavigator::Button b) {
        QToolButton *boton = Control<ui::DBNavigator>(w, "wwDBNavegador")->button(b);
        ASSERT_TRUE(boton->isEnabled()) << "botón " << boton->objectName().toStdString();
        QTest::mouseClick(boton, Qt::LeftButton);
        QApplication::processEvents();
    }
    // A click on a cell of a grid, as the mouse gives it.
    static void pulsarCelda(ui::DBGrid *g, int fila, int columna) {
        const QRect r = g->visualRect(g->model()->index(fila, columna));
        ASSERT_TRUE(r.isValid());
        QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, r.center());
        QApplication::processEvents();
    }
    // The code typed into a lookup edit that has the focus, and the edit left with Tab.
    static void teclear(QWidget *control, const QString &texto) {
        control->setFocus();
        QApplication::processEvents();
        QWidget *w = QApplication::focusWidget() ? QApplication::focusWidget() : control;
        if (auto *e = qobject_cast<QLineEdit *>(w)) e->selectAll();
        QTest::keyClicks(w, texto);
        QTest::keyClick(w, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // "+" of the navigator and a contract typed as the clerk types it: type,
    // code, name and customer, each edit left with Tab.
    void nuevoContrato(const QString &tipo, const QString &codigo, const QString &cliente) {
        pulsar(ui::DBNavigator::Insert);
        ASSERT_EQ(comunes_->tContratosCabecera.state(), db::State::Insert);
        teclear(Control<TqvDBEditLookup>(w, "qvDBEditLookupTipoContrato"), tipo);
        teclear(Control<TqvDBEdit>(w, "qvDBEditCodigo"), codigo);
        teclear(Control<TqvDBEdit>(w, "qvDBEditNombreContrato"), QStringLiteral("Contrato ") + codigo);
        teclear(Control<TqvDBEditLookup>(w, "qvDBEditLookupCliente"), cliente);
        ASSERT_EQ(cab("CODIGOCLIENTE").asString(), cliente) << dialogos().join('\n').toStdString();
    }
    // A line added after the last one of the grid with Down, its article typed in
    // its cell; Tab leaves the cell unless the line is to stay with its editor open.
    void anadirLinea(const QString &articulo, bool dejarCelda = true) {
        TqvDBGrid *g = Control<TqvDBGrid>(w, "TabSheetDatos/qvDBGridLineasContrato");
        db::DataSet &l = comunes_->tLineasAlbaran;
        // From the last row (the line just typed keeps the focus there).
        if (l.isEmpty()) {
            g->setFocus();
            QApplication::processEvents();
        } else if (!g->hasFocus()) {
            pulsarCelda(g, l.recordCount() - 1, g->columnOf(QStringLiteral("NOMBREARTICULO")));
        }
        ASSERT_TRUE(g->hasFocus());
        QTest::keyClick(g, Qt::Key_Down);
        ASSERT_EQ(l.state(), db::State::Insert) << dialogos().join('\n').toStdString();
        QTest::keyClick(g, Qt::Key_Home);
        // The marking column is hidden outside hidden billing: the article is next.
        QTest::keyClick(g, Qt::Key_Right);
        ASSERT_EQ(g->currentFieldName(), QStringLiteral("CODIGOARTICULO"));
        ASSERT_TRUE(g->editorOpen());
        QWidget *editor = QApplication::focusWidget();
        ASSERT_NE(editor, nullptr);
        QTest::keyClicks(editor, articulo);
        if (dejarCelda) QTest::keyClick(editor, Qt::Key_Tab);
        QApplication::processEvents();
    }
    // A click on the tab of that page of the contract's inner tabs.
    void pulsarPestana(QWidget *pagina) {
        QTabBar *b = Control<ui::TabPages>(w, "PageControlDatos")->tabBar();
        QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier,
                          b->tabRect(Control<ui::TabPages>(w, "PageControlDatos")->indexOf(pagina)).center());
        QApplication::processEvents();
    }
    int lineasGuardadas(int periodo) {
        return contar(
            QStringLiteral("SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1").arg(periodo));
    }
};

}  // namespace

// A line added in the grid (the row marked "*"), ✔ of the navigator, then a
// click on another row: the line is in the database, and the grid shows it;
// also when ✔ comes while the article is still in its cell, and on a contract
// just made in the window.
TEST_F(TecleadoTest, UnaLineaNuevaConfirmadaConElNavegadorLlegaALaBase) {
    struct Caso {
        const char *nombre;
        bool contratoNuevo, dejarCelda;
    } casos[] = {{"la celda dejada con Tab", false, true},
                 {"el artículo aún en su celda", false, false},
                 {"un contrato nuevo", true, true},
                 {"un contrato nuevo con el artículo en su celda", true, false}};
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        w = abrir();
        if (c.contratoNuevo) {
            nuevoContrato(QStringLiteral("SEGU"), QStringLiteral("N-%1").arg(++n), QStringLiteral("00002"));
            anadirLinea(QStringLiteral("CUOTA-SERV"));
        } else {
            irA(QStringLiteral("DEMO-001"));
            pulsar(ui::DBNavigator::Edit);
        }
        ASSERT_EQ(comunes_->tContratosFicha.state(), db::State::Edit);
        const int periodo = per("IDCONTRATOSFICHA").asInteger();
        const int antes = lineasGuardadas(periodo);
        const QString conArticulo =
            QStringLiteral("SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1 AND IDARTICULO = 2")
                .arg(periodo);
        const int conEse = contar(conArticulo);
        anadirLinea(QStringLiteral("MANT-ASC"), c.dejarCelda);
        pulsar(ui::DBNavigator::Post);
        EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Browse) << dialogos().join('\n').toStdString();
        TqvDBGrid *g = Control<TqvDBGrid>(w, "TabSheetDatos/qvDBGridLineasContrato");
        pulsarCelda(g, 0, g->columnOf(QStringLiteral("NOMBREARTICULO")));
        // A new contract's first line goes with it.
        const int nuevas = c.contratoNuevo ? 2 : 1;
        EXPECT_EQ(lineasGuardadas(periodo), antes + nuevas) << dialogos().join('\n').toStdString();
        EXPECT_EQ(comunes_->tLineasAlbaran.recordCount(), antes + nuevas);
        EXPECT_EQ(contar(conArticulo), conEse + 1);
        EXPECT_TRUE(dialogos().isEmpty()) << dialogos().join('\n').toStdString();
        ventana_.reset();
        ui::DialogService::instance().clearRecord();
    }
}

// A line typed in one period, then another period chosen in the period list
// or a new one made: the line is stored in the period it was typed in.
TEST_F(TecleadoTest, UnaLineaNuevaSeQuedaAlCambiarDePeriodo) {
    for (const bool nuevoAnio : {false, true}) {
        SCOPED_TRACE(nuevoAnio ? "Nuevo Año" : "otro periodo de la lista");
        w = abrir();
        irA(QLatin1String(nuevoAnio ? "DEMO-007" : "DEMO-002"));
        pulsar(ui::DBNavigator::Edit);
        if (!nuevoAnio) {
            QTest::mouseClick(Control<QPushButton>(w, "BotonAnioNuevo"), Qt::LeftButton);
            QApplication::processEvents();
            ASSERT_EQ(per("ANIO").asInteger(), 2025) << dialogos().join('\n').toStdString();
        }
        const int periodo = per("IDCONTRATOSFICHA").asInteger();
        const int antes = lineasGuardadas(periodo);
        anadirLinea(QStringLiteral("MANT-ASC"));
        ASSERT_EQ(comunes_->tLineasAlbaran.state(), db::State::Insert);
        if (nuevoAnio) {
            QTest::mouseClick(Control<QPushButton>(w, "BotonAnioNuevo"), Qt::LeftButton);
            QApplication::processEvents();
            ASSERT_EQ(per("ANIO").asInteger(), 2025) << dialogos().join('\n').toStdString();
            // The new period copies the lines of the one before, the line just typed among them.
            EXPECT_EQ(lineasGuardadas(per("IDCONTRATOSFICHA").asInteger()), antes + 1);
        } else {
            QTest::mouseClick(Control<TqvBoton>(w, "qvBotonListaAnios"), Qt::LeftButton);
            QApplication::processEvents();
            TqvDBGrid *anios = Control<TqvDBGrid>(w, "qvDBGridListaAnios");
            ASSERT_TRUE(anios->isVisible());
            pulsarCelda(anios, 1, 0);
            ASSERT_TRUE(esperar([&] { return per("ANIO").asInteger() == 2024; }))
                << dialogos().join('\n').toStdString();
        }
        EXPECT_EQ(lineasGuardadas(periodo), antes + 1) << dialogos().join('\n').toStdString();
        EXPECT_TRUE(dialogos().isEmpty()) << dialogos().join('\n').toStdString();
        pulsar(ui::DBNavigator::Cancel);
        ventana_.reset();
    }
}

namespace {

// A date typed into a picker as the clerk types it, and the picker left with Tab.
void TeclearFecha(TqvDBDateTimePicker *p, const QString &fecha) {
    p->setFocus();
    QApplication::processEvents();
    p->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(p, QString(fecha).remove(QLatin1Char('/')));
    QTest::keyClick(p, Qt::Key_Tab);
    QApplication::processEvents();
}

}  // namespace

// Dates of a period that cannot be: its end before its start, or a new period
// that starts inside the one before. Both are refused naming the dates, nothing
// is stored, and the contract stays in edit; dates that fit are stored.
TEST_F(TecleadoTest, LasFechasImposiblesDeUnPeriodoSeRechazanYLasBuenasSeGuardan) {
    struct Caso {
        const char *nombre;
        const char *contrato;
        bool nuevoAnio;            // "Nuevo Año" first
        const char *inicio, *fin;  // typed, or null
        const char *aviso;         // what the refusal says, or null when stored
    } casos[] = {
        {"el fin antes del inicio", "DEMO-002", false, nullptr, "01/03/2024",
         "La «Fecha Fin» (01/03/2024) del periodo 2024 es anterior a su «Fecha Inicio» (15/03/2024)"},
        {"un periodo nuevo que empieza dentro del anterior", "DEMO-002", true, "01/01/2025", nullptr,
         "El periodo 2025 (del 01/01/2025 al 14/03/2026) se solapa con el periodo 2024 del contrato (del 15/03/2024 "
         "al 14/03/2025): su «Fecha Inicio» y su «Fecha Fin» no pueden caer dentro de otro periodo."},
        {"un periodo nuevo con su fin adelantado", "DEMO-007", true, nullptr, "31/12/2025", nullptr},
    };
    w = abrir();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        irA(QLatin1String(c.contrato));
        pulsar(ui::DBNavigator::Edit);
        if (c.nuevoAnio) {
            QTest::mouseClick(Control<QPushButton>(w, "BotonAnioNuevo"), Qt::LeftButton);
            QApplication::processEvents();
            ASSERT_EQ(per("ANIO").asInteger(), 2025) << dialogos().join('\n').toStdString();
            ASSERT_EQ(comunes_->tContratosFicha.state(), db::State::Edit);
        }
        const int periodo = per("IDCONTRATOSFICHA").asInteger();
        const QString guardado =
            QStringLiteral("SELECT FECHAINICIO, FECHAFIN FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(periodo);
        const QVariantMap antes = fila(guardado);
        if (c.inicio)
            TeclearFecha(Control<TqvDBDateTimePicker>(w, "TabSheetDatos/DateTimePickerFechaInicio"),
                         QLatin1String(c.inicio));
        if (c.fin)
            TeclearFecha(Control<TqvDBDateTimePicker>(w, "TabSheetDatos/DateTimePickerFechaFin"), QLatin1String(c.fin));
        if (c.inicio) {
            ASSERT_EQ(per("FECHAINICIO").asDate(), QDate::fromString(QLatin1String(c.inicio), "dd/MM/yyyy"));
        }
        if (c.fin) {
            ASSERT_EQ(per("FECHAFIN").asDate(), QDate::fromString(QLatin1String(c.fin), "dd/MM/yyyy"));
        }
        ui::DialogService::instance().clearRecord();
        pulsar(ui::DBNavigator::Post);
        const QVariantMap despues = fila(guardado);
        if (c.aviso) {
            ASSERT_EQ(dialogos().size(), 1) << dialogos().join('\n').toStdString();
            EXPECT_TRUE(dialogos()[0].contains(QString::fromUtf8(c.aviso))) << dialogos()[0].toStdString();
            EXPECT_EQ(despues, antes);
            EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Edit);
            EXPECT_EQ(comunes_->tContratosFicha.state(), db::State::Edit);
            pulsar(ui::DBNavigator::Cancel);
        } else {
            EXPECT_TRUE(dialogos().isEmpty()) << dialogos().join('\n').toStdString();
            EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Browse);
            EXPECT_EQ(despues.value(QStringLiteral("FECHAFIN")).toDateTime().date(),
                      QDate::fromString(QLatin1String(c.fin), "dd/MM/yyyy"));
        }
    }
}

// A contract with due dates and hidden billing on screen, then "+" of the
// navigator: the new contract shows no sums, panels or counts of the other.
TEST_F(TecleadoTest, UnContratoNuevoNoMuestraLasCifrasDelAnterior) {
    w = abrir();
    irA(QStringLiteral("DEMO-005"));
    TPestanaConceptos *datos = Control<TPestanaConceptos>(w, "TabSheetDatos");
    ASSERT_TRUE(esperar([&] { return !Control<QLineEdit>(datos, "SumaVenciDatos")->text().isEmpty(); }));
    ASSERT_TRUE(Control<QWidget>(datos, "PanelOculto")->isVisible());
    ASSERT_FALSE(Control<QLabel>(datos, "LabelMostrado")->text().isEmpty());
    ASSERT_GT(Control<QTableWidget>(datos, "PanelRellenarConceptos")->rowCount(), 0);
    ASSERT_FALSE(Control<QLineEdit>(w, "TabSheetVencimientos/EditNumeroVencimientos")->text().isEmpty());
    pulsar(ui::DBNavigator::Insert);
    ASSERT_EQ(comunes_->RxContratosCabecera.state(), db::State::Insert);
    EXPECT_EQ(Control<QLineEdit>(datos, "SumaVenciDatos")->text(), QString());
    EXPECT_EQ(Control<QLineEdit>(w, "TabSheetVencimientos/EditNumeroVencimientos")->text(), QString());
    EXPECT_EQ(
        Control<TqvDBGrid>(w, "TabSheetVencimientos/qvDBGridVencimientosFicha")->footerText(QStringLiteral("IMPORTE")),
        QString());
    EXPECT_FALSE(Control<QWidget>(datos, "PanelOculto")->isVisible());
    EXPECT_EQ(Control<QLabel>(datos, "LabelMostrado")->text(), QString());
    EXPECT_EQ(Control<QLabel>(datos, "LabelResto")->text(), QString());
    EXPECT_EQ(Control<QTableWidget>(datos, "PanelRellenarConceptos")->rowCount(), 0);
    EXPECT_TRUE(dialogos().isEmpty()) << dialogos().join('\n').toStdString();
}

namespace {

class RegimenIvaTest : public TecleadoTest {
protected:
    int notas() { return contar(QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA")); }
    // "Facturar Vencimiento" on the first due date of the tab, the note made
    // with it; the window is left on that due date.
    void facturarPrimero() {
        pulsarPestana(Control<TPestanaVencimientos>(w, "TabSheetVencimientos"));
        ASSERT_EQ(Control<ui::TabPages>(w, "PageControlDatos")->currentWidget(),
                  Control<TPestanaVencimientos>(w, "TabSheetVencimientos"));
        comunes_->tVencimientos.first();
        Modal([&](QDialog &d) {
            auto &f = static_cast<TFormFacturarVencimiento &>(d);
            QTest::mouseClick(Control<QRadioButton>(f, "rbMarcaryAlbaranar"), Qt::LeftButton);
            return Pulsar(d, "BotonAceptar");
        });
        QTest::mouseClick(Control<QPushButton>(w, "TabSheetVencimientos/BotonFacturarVenci"), Qt::LeftButton);
        QApplication::processEvents();
    }
};

}  // namespace

// A contract made in the window (type SEGU, customer 00002, yearly), its due
// date billed from "Vencimientos": the note has the customer's VAT regime and
// its totals, and "Ver Albarán" shows its header.
TEST_F(RegimenIvaTest, ElAlbaranDeUnContratoHechoEnLaVentanaLlevaElRegimenDeSuCliente) {
    w = abrir();
    nuevoContrato(QStringLiteral("SEGU"), QStringLiteral("N-IVA"), QStringLiteral("00002"));
    ASSERT_EQ(per("TIPOVENCIMIENTOS").asInteger(), 1);
    anadirLinea(QStringLiteral("MANT-PCI"));
    // Stored, and back to edit, where due dates are made and billed.
    pulsar(ui::DBNavigator::Post);
    pulsar(ui::DBNavigator::Edit);
    pulsarPestana(Control<TPestanaVencimientos>(w, "TabSheetVencimientos"));
    QTest::mouseClick(Control<QPushButton>(w, "TabSheetVencimientos/BotonCrearVencimientos"), Qt::LeftButton);
    QApplication::processEvents();
    ASSERT_EQ(comunes_->tVencimientos.recordCount(), 1) << dialogos().join('\n').toStdString();
    const double importe = comunes_->tVencimientos.fieldByName(QStringLiteral("IMPORTE")).asFloat();
    ASSERT_GT(importe, 0);
    const int antes = notas();
    facturarPrimero();
    ASSERT_EQ(notas(), antes + 1) << dialogos().join('\n').toStdString();
    const QVariantMap nota = fila(
        QStringLiteral(
            "SELECT A.REGIMENIVA, A.BASEIMPONIBLE, A.IMPORTEIVA, A.IMPORTEALBARAN, A.ESTADO FROM ALBARANESVENTA A "
            "JOIN CONTRATOSVENCIMIENTOS V ON V.IDALBARAN = A.IDALBARANESVENTA WHERE V.IDCONTRATOSVENCIMIENTOS = %1")
            .arg(comunes_->tVencimientos.fieldByName(QStringLiteral("IDCONTRATOSVENCIMIENTOS")).asInteger()));
    EXPECT_EQ(nota.value(QStringLiteral("REGIMENIVA")),
              valor(QStringLiteral("SELECT REGIMENIVA FROM CLIENTES WHERE CODIGO = '00002'")));
    EXPECT_EQ(qRound64(nota.value(QStringLiteral("BASEIMPONIBLE")).toDouble() * 100), qRound64(importe * 100));
    EXPECT_GT(nota.value(QStringLiteral("IMPORTEIVA")).toDouble(), 0);
    EXPECT_GT(nota.value(QStringLiteral("IMPORTEALBARAN")).toDouble(), importe);
    // "Ver Albarán": the header with its regime and total.
    QString regimen, total;
    QStringList totales;  // those not shown with two decimals
    Modal([&](QDialog &d) {
        regimen =
            Interior::qCabeceraAlbaranVenta(*comunes_).active() && !Interior::qCabeceraAlbaranVenta(*comunes_).isEmpty()
                ? Interior::qCabeceraAlbaranVenta(*comunes_).fieldByName(QStringLiteral("CODIGOREGIMENIVA")).asString()
                : QString();
        if (auto *e = d.findChild<QLineEdit *>(QStringLiteral("qvDBEditIMPORTEALBARAN"))) total = e->text();
        // Every total in euros and cents, the withholding's too ("0,00", not "0").
        for (const char *campo : {"ImporteLineas", "IMPORTECOMISIONES", "IMPORTEDESCUENTOS", "IMPORTEGASTOS",
                                  "TotalIVAconRecargo", "IMPORTERETENCIONIRPF", "IMPORTEALBARAN"}) {
            auto *e = d.findChild<QLineEdit *>(QStringLiteral("qvDBEdit") + QLatin1String(campo));
            if (!e) {
                totales << QStringLiteral("%1: falta").arg(QLatin1String(campo));
                continue;
            }
            if (!QRegularExpression(QStringLiteral("^-?[0-9.]+,[0-9]{2}$")).match(e->text()).hasMatch())
                totales << QStringLiteral("%1: «%2»").arg(QLatin1String(campo), e->text());
        }
        return Pulsar(d, "BotonCerrar");
    });
    QTest::mouseClick(Control<QPushButton>(w, "TabSheetVencimientos/BotonVerAlbaran"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(regimen.trimmed(), QStringLiteral("GEN"));
    EXPECT_TRUE(totales.isEmpty()) << totales.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(total,
              sys::formatFloat(QStringLiteral("#,##0.00"), nota.value(QStringLiteral("IMPORTEALBARAN")).toDouble()));
}

// A customer without VAT regime: the due date is not billed, the user is told
// why in Spanish, and no note, link or mark is stored.
TEST_F(RegimenIvaTest, SinRegimenDeIvaNoSeFacturaYNoSeGuardaNada) {
    ejecutar(QStringLiteral("UPDATE CLIENTES SET REGIMENIVA = NULL WHERE CODIGO = '00002'"));
    w = abrir();
    irA(QStringLiteral("DEMO-002"));
    pulsar(ui::DBNavigator::Edit);
    const int antes = notas();
    const int lineas = contar(QStringLiteral("SELECT COUNT(*) FROM LINEASALBARANVENTA"));
    facturarPrimero();
    const int id = comunes_->tVencimientos.fieldByName(QStringLiteral("IDCONTRATOSVENCIMIENTOS")).asInteger();
    EXPECT_EQ(notas(), antes);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM LINEASALBARANVENTA")), lineas);
    const QVariantMap v = fila(QStringLiteral("SELECT FACTURADO, IDALBARAN FROM CONTRATOSVENCIMIENTOS WHERE "
                                              "IDCONTRATOSVENCIMIENTOS = %1")
                                   .arg(id));
    EXPECT_EQ(v.value(QStringLiteral("FACTURADO")).toInt(), 0);
    EXPECT_TRUE(v.value(QStringLiteral("IDALBARAN")).isNull());
    const QStringList d = dialogos();
    ASSERT_EQ(d.size(), 1) << d.join('\n').toStdString();
    EXPECT_TRUE(d[0].contains(QStringLiteral("el cliente 00002 no tiene un régimen de IVA válido")))
        << d[0].toStdString();
    EXPECT_FALSE(Control<QPushButton>(w, "TabSheetVencimientos/BotonVerAlbaran")->isEnabled());
}

// A code typed into a lookup of the header and ✔ of the navigator at once, the
// edit never left with Tab: the code is looked up first, as leaving the edit looks
// it up. A known customer or type is stored with its name on screen; an unknown
// customer is refused naming the code, and nothing is stored.
TEST_F(TecleadoTest, UnCodigoTecleadoYConfirmadoSinSalirSeBuscaAntesDeGuardar) {
    const QString contrato = QStringLiteral("(SELECT %1 FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-001')");
    // Another customer and another type than the contract's own.
    const QVariantMap cliente = fila(QStringLiteral("SELECT FIRST 1 IDCLIENTES, CODIGO, NOMBRE FROM CLIENTES "
                                                    "WHERE IDCLIENTES <> %1 AND CODIGO <> '' ORDER BY CODIGO")
                                         .arg(contrato.arg(QStringLiteral("IDCLIENTE"))));
    const QVariantMap tipo = fila(QStringLiteral("SELECT FIRST 1 IDCONTRATOSTIPOS, CODIGO, NOMBRE FROM CONTRATOSTIPOS "
                                                 "WHERE IDCONTRATOSTIPOS <> %1 ORDER BY CODIGO")
                                      .arg(contrato.arg(QStringLiteral("IDCONTRATOSTIPOS"))));
    ASSERT_FALSE(cliente.isEmpty());
    ASSERT_FALSE(tipo.isEmpty());
    struct Caso {
        const char *nombre;
        bool esCliente;
        QString codigo;
        QVariant id;    // stored after ✔, null when refused
        QString texto;  // the name on screen, or what the refusal says
    } casos[] = {
        {"un cliente conocido", true, cliente.value(QStringLiteral("CODIGO")).toString(),
         cliente.value(QStringLiteral("IDCLIENTES")), cliente.value(QStringLiteral("NOMBRE")).toString()},
        {"un tipo conocido", false, tipo.value(QStringLiteral("CODIGO")).toString(),
         tipo.value(QStringLiteral("IDCONTRATOSTIPOS")), tipo.value(QStringLiteral("NOMBRE")).toString()},
        {"un cliente que no existe", true, QStringLiteral("99999"), QVariant(),
         QStringLiteral("No existe ningún cliente con el código «99999».")},
    };
    const QString guardado =
        QStringLiteral("SELECT IDCLIENTE, IDCONTRATOSTIPOS FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-001'");
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        w = abrir();
        irA(QStringLiteral("DEMO-001"));
        pulsar(ui::DBNavigator::Edit);
        ASSERT_EQ(comunes_->tContratosCabecera.state(), db::State::Edit);
        const QVariantMap antes = fila(guardado);
        TqvDBEditLookup *e = c.esCliente ? Control<TqvDBEditLookup>(w, "qvDBEditLookupCliente")
                                         : Control<TqvDBEditLookup>(w, "qvDBEditLookupTipoContrato");
        e->setFocus();
        QApplication::processEvents();
        ASSERT_TRUE(e->hasFocus());
        e->selectAll();
        QTest::keyClicks(e, c.codigo);
        ASSERT_TRUE(e->hasFocus());
        ui::DialogService::instance().clearRecord();
        pulsar(ui::DBNavigator::Post);
        const QVariantMap despues = fila(guardado);
        const char *columna = c.esCliente ? "IDCLIENTE" : "IDCONTRATOSTIPOS";
        if (c.id.isNull()) {
            ASSERT_EQ(dialogos().size(), 1) << dialogos().join('\n').toStdString();
            EXPECT_TRUE(dialogos()[0].contains(c.texto)) << dialogos()[0].toStdString();
            EXPECT_EQ(despues, antes);
            EXPECT_EQ(comunes_->tContratosCabecera.state(), db::State::Edit);
            // The clerk corrects the code where it was typed.
            EXPECT_TRUE(esperar([&] { return e->hasFocus(); }));
            pulsar(ui::DBNavigator::Cancel);
        } else {
            EXPECT_TRUE(dialogos().isEmpty()) << dialogos().join('\n').toStdString();
            EXPECT_EQ(comunes_->tContratosCabecera.state(), db::State::Browse);
            EXPECT_EQ(despues.value(QLatin1String(columna)).toInt(), c.id.toInt());
            QLabel *nombre =
                c.esCliente ? Control<TDBText>(w, "DBTextClienteNombre") : Control<TDBText>(w, "DBTextTipoContrato");
            EXPECT_EQ(nombre->text().trimmed(), c.texto.trimmed());
        }
        ventana_.reset();
    }
}

// A date typed into a period's picker and ✔ of the navigator at once, the picker
// never left: the typed date is read first, as leaving the picker reads it. A date
// that fits is stored; one that cannot be is refused naming it, nothing is stored,
// and the picker keeps the focus for the clerk to type it again.
TEST_F(TecleadoTest, UnaFechaTecleadaYConfirmadaSinSalirSeLeeAntesDeGuardar) {
    w = abrir();
    for (const bool existe : {false, true}) {
        SCOPED_TRACE(existe ? "una fecha que cabe" : "una fecha que no existe");
        irA(QStringLiteral("DEMO-007"));
        pulsar(ui::DBNavigator::Edit);
        const int periodo = per("IDCONTRATOSFICHA").asInteger();
        // Inside the period shown, so that only the typing decides.
        const QDate valida = per("FECHAINICIO").asDate().addDays(200);
        const QString tecleada = existe ? valida.toString(QStringLiteral("ddMMyy"))
                                        : QStringLiteral("3102") + valida.toString(QStringLiteral("yy"));
        const QString guardado =
            QStringLiteral("SELECT FECHAFIN FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(periodo);
        const QVariantMap antes = fila(guardado);
        TqvDBDateTimePicker *fin = Control<TqvDBDateTimePicker>(w, "TabSheetDatos/DateTimePickerFechaFin");
        // Entering the field selects its text (as Tab or a click does), and the
        // clerk types the date over it.
        fin->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        fin->selectAll();
        QLineEdit *texto = fin->findChild<QLineEdit *>();
        ASSERT_TRUE(texto);
        ASSERT_EQ(texto->selectedText(), texto->text());
        QTest::keyClicks(fin, tecleada);
        ASSERT_TRUE(fin->hasFocus());
        ui::DialogService::instance().clearRecord();
        pulsar(ui::DBNavigator::Post);
        const QVariantMap despues = fila(guardado);
        if (existe) {
            EXPECT_TRUE(dialogos().isEmpty()) << dialogos().join('\n').toStdString();
            EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Browse);
            EXPECT_EQ(despues.value(QStringLiteral("FECHAFIN")).toDateTime().date(), valida);
        } else {
            ASSERT_EQ(dialogos().size(), 1) << dialogos().join('\n').toStdString();
            EXPECT_TRUE(dialogos()[0].contains(QStringLiteral("febrero de %1 no tiene día 31").arg(valida.year())))
                << dialogos()[0].toStdString();
            EXPECT_EQ(despues, antes);
            EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Edit);
            EXPECT_TRUE(esperar([&] { return fin->hasFocus(); }));
            pulsar(ui::DBNavigator::Cancel);
        }
    }
}

// A value the field refuses is told by the name the clerk sees the field by:
// every control of the window that takes typing has one (its caption, or its
// field's own label), never the column's name alone.
TEST_F(TecleadoTest, CadaCampoQueSeTecleaSeNombraComoLoVeElEmpleado) {
    w = abrir();
    irA(QStringLiteral("DEMO-005"));
    const QStringList sinNombre = tarvo::test::ControlesSinNombre(*w);
    EXPECT_TRUE(sinNombre.isEmpty()) << "sin nombre para el empleado: " << sinNombre.join(", ").toStdString();
}
