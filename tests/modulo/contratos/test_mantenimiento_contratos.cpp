// The contract window over the demo contracts: the header and its periods.
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/ContratosConceptos.h"
#include "modulo/contratos/ContratosDirecciones.h"
#include "modulo/contratos/ContratosFormaCobertura.h"
#include "modulo/contratos/ContratosListaEnvios.h"
#include "modulo/contratos/ContratosVencimientos.h"
#include "modulo/contratos/DialogoFiltrar.h"
#include "modulo/conexion/Varios.h"
#include "tests/modulo/contratos/contratos_prueba.h"

#include <QDateEdit>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>

#include <algorithm>
#include <QTest>

#include "plataforma/ui/pages.h"
#include "tests/fixture/controles.h"

#include <gtest/gtest.h>

using tarvo::test::Control;

namespace {

// Drives the contracts window over the demo contracts and compares what it shows with rows read by
// separate SQL. Each test gets its window from `abrir()` and reads the datasets through
// `comunes_`, both inherited from the base fixture. Controls are found by object name with
// `Control<T>`, and a name with a slash reaches into a tab page. A listener on `afterOpen` counts
// how often a list is opened, and `dialogos()` must stay empty where the window has to open
// without complaint. Two of the tests also write PNG captures into the artefact folder.
class VentanaContratosTest : public ContratosVentanaTest {};

TEST_F(VentanaContratosTest, SeAbreEnElPrimerContrato) {
    TFormMantenimientoContratos *w = abrir();
    ASSERT_TRUE(w->Inicializada());
    EXPECT_FALSE(comunes_->tContratosCabecera.isEmpty());
    // `QPixmap::save` does not create folders, so the path is made first; `mkpath` also succeeds
    // when the folder already exists.
    QDir().mkpath(QStringLiteral(TARVO_ARTEFACTOS));
    w->grab().save(QStringLiteral(TARVO_ARTEFACTOS "/contratos_datos.png"));
    EXPECT_TRUE(dialogos().isEmpty()) << dialogos().join('\n').toStdString();
}

// What the window shows on opening, the first time and again after a close:
// the navigation list of every contract in the list's order on its first one,
// the record tab on the data tab, and every part inside the window in its place.
TEST_F(VentanaContratosTest, SeAbreIgualLaPrimeraVezYTrasCerrarla) {
    // The expected ids come straight from the tables, by type code and then contract code, so the
    // window's list is not used to check itself.
    QList<int> esperados;
    for (const QVector<QVariant> &f :
         consultar(QStringLiteral("SELECT C.IDCONTRATOSCABECERA FROM CONTRATOSCABECERA C JOIN CONTRATOSTIPOS T "
                                  "ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS WHERE T.EMPRESA = 1 AND C.BORRADO = 0 "
                                  "ORDER BY T.CODIGO, C.CODIGO")))
        esperados << f.value(0).toInt();
    // With a single row any order would pass, and with none `esperados.first()` further down would
    // have nothing to return.
    ASSERT_GT(esperados.size(), 2);
    // The second round repeats all the checks on a window built after the first one was destroyed,
    // so anything the first left behind shows up as a difference.
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        TFormMantenimientoContratos *w = abrir();
        ASSERT_TRUE(w->Inicializada());
        TqvRxMemoryData &rx = comunes_->RxContratosCabecera;
        // Read before the loop below moves the cursor: record 1 has to be current from the opening
        // itself.
        EXPECT_EQ(rx.recNo(), 1);
        QList<int> lista;
        for (rx.first(); !rx.eof(); rx.next())
            lista << rx.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).asInteger();
        EXPECT_EQ(lista, esperados);
        // The scan left the cursor past the last row, so it goes back to the first contract before
        // the header record is compared.
        rx.first();
        EXPECT_EQ(comunes_->tContratosCabecera.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).asInteger(),
                  esperados.first());
        EXPECT_EQ(Control<ui::TabPages>(w, "PageControl")->currentWidget(), Control<QWidget>(w, "TabSheetFicha"));
        EXPECT_EQ(Control<ui::TabPages>(w, "PageControlDatos")->currentWidget(),
                  Control<TPestanaConceptos>(w, "TabSheetDatos"));
        EXPECT_TRUE(Control<TPestanaConceptos>(w, "TabSheetDatos")->isVisible());
        EXPECT_TRUE(Control<TCabeceraContrato>(w, "PanelCabecera")->isVisible());
        // The pages are in tab order and paired by index with `titulos`, so a new tab needs an
        // entry at the same position in both lists.
        const QList<QWidget *> paginas{Control<TPestanaConceptos>(w, "TabSheetDatos"),
                                       Control<TPestanaFormaCobertura>(w, "TabSheetForma"),
                                       Control<TPestanaVencimientos>(w, "TabSheetVencimientos"),
                                       Control<TPestanaDireccionesEnvio>(w, "TabSheetDirecciones")};
        const QStringList titulos{QStringLiteral("Datos"), QStringLiteral("Forma / Cobertura"),
                                  QStringLiteral("Vencimientos"), QStringLiteral("Direcciones de envío")};
        ASSERT_EQ(Control<ui::TabPages>(w, "PageControlDatos")->count(), paginas.size());
        for (int i = 0; i < paginas.size(); ++i) {
            EXPECT_EQ(Control<ui::TabPages>(w, "PageControlDatos")->widget(i), paginas[i]);
            EXPECT_EQ(Control<ui::TabPages>(w, "PageControlDatos")->tabText(i), titulos[i]);
        }
        const int envios =
            Control<ui::TabPages>(w, "PageControl")->indexOf(Control<TPestanaEnvios>(w, "TabSheetEnvios"));
        EXPECT_EQ(envios, Control<ui::TabPages>(w, "PageControl")->count() - 1);
        // The caption begins with a space, and the comparison includes it.
        EXPECT_EQ(Control<ui::TabPages>(w, "PageControl")->tabText(envios), QStringLiteral(" Envios"));
        // The header must be a direct child of the widget that the scroll area scrolls; anywhere
        // else it would not move with the rest of the tab.
        auto *contenido = w->findChild<QWidget *>(QStringLiteral("ContenidoFicha"));
        ASSERT_NE(contenido, nullptr);
        EXPECT_EQ(Control<TCabeceraContrato>(w, "PanelCabecera")->parentWidget(), contenido);
        EXPECT_EQ(w->findChild<QScrollArea *>(QStringLiteral("ScrollFicha"))->widget(), contenido);
        const QList<QWidget *> partes{Control<TCabeceraContrato>(w, "PanelCabecera"),
                                      Control<TPestanaConceptos>(w, "TabSheetDatos"),
                                      Control<TPestanaFormaCobertura>(w, "TabSheetForma"),
                                      Control<TPestanaVencimientos>(w, "TabSheetVencimientos"),
                                      Control<TPestanaDireccionesEnvio>(w, "TabSheetDirecciones"),
                                      Control<TPestanaEnvios>(w, "TabSheetEnvios")};
        // A part is in its place when its top-level widget is `w` and a search by its object name
        // finds that very object, so another child of the same name found first would fail here.
        for (QWidget *p : partes) {
            EXPECT_EQ(p->window(), w) << p->objectName().toStdString();
            EXPECT_EQ(w->findChild<QWidget *>(p->objectName()), p);
        }
        EXPECT_TRUE(dialogos().isEmpty()) << dialogos().join('\n').toStdString();
        w->close();
        // Dropping the owner destroys the window, so the next round has to build a new one; the
        // event pass lets queued events run before that.
        ventana_.reset();
        QApplication::processEvents();
    }
}

// The filter dialog is replaced by a function that returns a fixed WHERE line, and `afterOpen`
// records the SQL text of each opening. Two entries are expected, the first without the filter and
// the second with it; a third would mean one load too many. The count label and a full walk of the
// list are then compared with a COUNT over the same condition.
TEST_F(VentanaContratosTest, BuscarAbreLaListaSinFiltroYConElUnaVezCadaUnaYCuentaLoFiltrado) {
    TFormMantenimientoContratos *w = abrir();
    ASSERT_TRUE(Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<QWidget>(w, "TabSheetLista")));
    InstalarDialogosFiltro();
    EstablecerDialogoFiltrar([](TDatosFiltro &Datos) {
        Datos.LineasWhere = QStringList{QStringLiteral(" AND (C.CODIGO <= 'DEMO-003')")};
        Datos.LineasFiltro = QStringList{QStringLiteral("Código (<= DEMO-003)")};
        return true;
    });
    TqvIBQuery &l = comunes_->qContratosCabecera;
    QStringList abiertas;
    {
        const db::Connection escucha = l.afterOpen.connect([&](db::DataSet &) { abiertas << l.sql().text(); });
        QTest::mouseClick(Control<QPushButton>(w, "BotonBuscar"), Qt::LeftButton);
    }
    // An empty function takes the replacement out before a fatal check can end the test, so it
    // does not reach later tests.
    EstablecerDialogoFiltrar({});
    // The reset before the dialog and the filtered list after it: each once.
    ASSERT_EQ(abiertas.size(), 2) << abiertas.join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_FALSE(abiertas[0].contains(QStringLiteral("DEMO-003")));
    EXPECT_TRUE(abiertas[1].contains(QStringLiteral("DEMO-003")));
    const int filas = contar(QStringLiteral(
        "SELECT COUNT(*) FROM CONTRATOSCABECERA C JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS "
        "WHERE T.EMPRESA = 1 AND C.BORRADO = 0 AND C.CODIGO <= 'DEMO-003'"));
    ASSERT_GT(filas, 0);
    EXPECT_EQ(Control<QLabel>(w, "StaticTextLista")->text(), QString::number(filas));
    int leidas = 0;
    for (l.first(); !l.eof(); l.next()) ++leidas;
    EXPECT_EQ(leidas, filas);
    EXPECT_TRUE(Control<QPushButton>(w, "BotonBuscar")->isEnabled());
}

// Choosing the shipments tab must open its query exactly once. The expected rows come from inner
// joins that start at the addresses, after a period without addresses has been added: a list that
// joined the addresses loosely would show an extra row for that period.
TEST_F(VentanaContratosTest, LaPestanaEnviosAbreSuListaUnaVezConLasDireccionesDeLasFechas) {
    // A period of the window without addresses gives no row.
    ejecutar(QStringLiteral(
        "INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, FECHAFIN, IDSERIE) "
        "SELECT MIN(C.IDCONTRATOSCABECERA), GEN_ID(GENIDCONTRATOSFICHA, 1), 2031, '2024-03-01', '2024-04-30', 1 "
        "FROM CONTRATOSCABECERA C JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS "
        "WHERE T.EMPRESA = 1 AND C.BORRADO = 0"));
    TFormMantenimientoContratos *w = abrir();
    TqvIBQuery &l = comunes_->qListaEnvios;
    int aperturas = 0;
    {
        const db::Connection escucha = l.afterOpen.connect([&](db::DataSet &) { ++aperturas; });
        ASSERT_TRUE(
            Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<TPestanaEnvios>(w, "TabSheetEnvios")));
    }
    EXPECT_EQ(aperturas, 1);
    ASSERT_TRUE(l.active());
    // The addresses of the company's contracts not deleted whose period meets the
    // window, as the joins from the addresses up to the contract type give them.
    const QString desde =
        Control<QDateEdit>(w, "TabSheetEnvios/DateTimePickerFechaConsultaDesde")->date().toString(Qt::ISODate);
    // The range is read from the tab's own date fields, so the test holds whatever dates the tab
    // starts with.
    const QString hasta =
        Control<QDateEdit>(w, "TabSheetEnvios/DateTimePickerFechaConsultaHasta")->date().toString(Qt::ISODate);
    // Both ends are compared as dates, and the closing side gets one day more: a period ending on
    // 2024-04-30 still meets a window that starts on 2024-05-01, but not one that starts on
    // 2024-05-02.
    QList<int> esperadas;
    for (const QVector<QVariant> &f :
         consultar(QStringLiteral("SELECT E.IDENVIOS FROM CONTRATOSENVIOS E\n"
                                  "  INNER JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = E.IDCONTRATOSFICHA\n"
                                  "  INNER JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
                                  "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
                                  "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = E.IDCLIENTE\n"
                                  "WHERE T.EMPRESA = 1 AND C.BORRADO = 0 AND CAST(F.FECHAINICIO AS DATE) <= '%2'\n"
                                  "  AND '%1' <= CAST(F.FECHAFIN AS DATE) + 1")
                       .arg(desde, hasta)))
        esperadas << f.at(0).toInt();
    // Two empty lists would compare as equal, so at least one address has to be expected.
    ASSERT_FALSE(esperadas.isEmpty());
    QList<int> vistas;
    for (l.first(); !l.eof(); l.next()) vistas << l.fieldByName(QStringLiteral("IDENVIOS")).asInteger();
    // The query above has no ORDER BY, so both lists are sorted and only the set of rows is
    // compared. A duplicated row still fails, because the lists are compared whole.
    std::sort(esperadas.begin(), esperadas.end());
    std::sort(vistas.begin(), vistas.end());
    EXPECT_EQ(vistas, esperadas);
    EXPECT_TRUE(Control<QPushButton>(w, "TabSheetEnvios/BotonBuscarConsulta")->isEnabled());
}

}  // namespace

namespace {

// Screenshots of the window on a demo contract, one per tab (build/artefactos).
TEST_F(VentanaContratosTest, CapturasDeCadaPestana) {
    TFormMantenimientoContratos *w = abrir();
    irA(QStringLiteral("DEMO-003"));
    QDir().mkpath(QStringLiteral(TARVO_ARTEFACTOS));
    auto captura = [&](const char *nombre) {
        // Pending layout and paint events run first, so the picture shows the tab just chosen.
        QApplication::processEvents();
        EXPECT_TRUE(w->grab().save(QStringLiteral(TARVO_ARTEFACTOS "/contratos_%1.png").arg(QLatin1String(nombre))));
    };
    for (int i = 0; i < Control<ui::TabPages>(w, "PageControlDatos")->count(); ++i) {
        Control<ui::TabPages>(w, "PageControlDatos")->setActivePage(i);
        // One name per data tab, in tab order. The loop runs to `count()`, so this array has to
        // grow together with the tabs.
        const char *nombres[] = {"datos", "forma", "vencimientos", "direcciones"};
        captura(nombres[i]);
    }
    Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<TPestanaEnvios>(w, "TabSheetEnvios"));
    captura("envios");
    Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<QWidget>(w, "TabSheetLista"));
    captura("lista");
}

}  // namespace
