// The concept analysis over the demo facts: the statement its selection builds
// (bounds, bound values, postal codes, years), the facts read into the window's
// grid, the rows behind a cell, a saved view of the real grid, the facts choice
// and the default view of the settings file.
#include "tests/analitica/analitica_prueba.h"
#include "tests/fixture/controles.h"

#include "analitica/AnaliticaContratos_Conceptos.h"
#include "analitica/PlantillaAnalitica.h"
#include "analitica/ConfiguracionPivotes.h"
#include "analitica/SeleccionDatos_AnaliticaContratos_Conceptos.h"
#include "plataforma/sistema/format.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/ui/dbgrid.h"
#include "qvlib/qvBoton.h"

#include <QCoreApplication>
#include <QDate>
#include <QAbstractItemView>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QLegend>
#include <QLegendMarker>
#include <QPieSeries>
#include <QFontMetrics>
#include <QLineEdit>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using tarvo::test::Control;

namespace {

using analitica::TSeleccionConceptos;

int indiceFiltro(const QString &nombre) {
    const auto &f = analitica::FiltrosConceptos();
    for (size_t i = 0; i < f.size(); ++i)
        if (f[i].Nombre == nombre) return int(i);
    return -1;
}
int indiceTexto(const QString &nombre) {
    int t = 0;
    for (const auto &f : analitica::FiltrosConceptos()) {
        if (f.Nombre == nombre) return t;
        t += f.Rango ? 2 : 1;
    }
    return -1;
}
// A choice with one filter open.
TSeleccionConceptos con(const QString &filtro, const QString &desde, const QString &hasta = {}) {
    TSeleccionConceptos s = TSeleccionConceptos::Inicial();
    s.Todos[indiceFiltro(filtro)] = false;
    s.Textos[indiceTexto(filtro)] = desde;
    if (analitica::FiltrosConceptos()[size_t(indiceFiltro(filtro))].Rango) s.Textos[indiceTexto(filtro) + 1] = hasta;
    return s;
}
QVariant parametro(const QList<QPair<QString, QVariant>> &p, const QString &n) {
    for (const auto &x : p)
        if (x.first == n) return x.second;
    return {};
}

TEST(CombinadoHechos, ElClicQueAbreLaListaNoMarcaElHechoQueQuedaDebajo) {
    analitica::TJvCheckedComboBox combo;
    combo.setItems(analitica::CaptionsHechosConceptos());
    combo.resize(220, 24);
    combo.show();
    QApplication::processEvents();
    // The press on the combo opens the list; its release lands on the item under the mouse.
    combo.showPopup();
    QApplication::processEvents();
    QWidget *lista = combo.view()->viewport();
    const QPoint primero = combo.view()->visualRect(combo.view()->model()->index(0, 0)).center();
    auto raton = [&](QEvent::Type tipo, const QPoint &p) {
        QMouseEvent e(tipo, QPointF(p), QPointF(lista->mapToGlobal(p)), Qt::LeftButton,
                      tipo == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(lista, &e);
    };
    raton(QEvent::MouseButtonRelease, primero);
    EXPECT_EQ(combo.checkedCount(), 0);
    // A click inside the open list ticks the item, and a second one unticks it.
    raton(QEvent::MouseButtonPress, primero);
    raton(QEvent::MouseButtonRelease, primero);
    EXPECT_TRUE(combo.checked(0));
    raton(QEvent::MouseButtonPress, primero);
    raton(QEvent::MouseButtonRelease, primero);
    EXPECT_EQ(combo.checkedCount(), 0);
    combo.hidePopup();
}

TEST(SeleccionConceptos, LaSentenciaLlevaLosValoresComoParametros) {
    const TSeleccionConceptos inicial = TSeleccionConceptos::Inicial();
    ASSERT_EQ(inicial.Textos.size(), 44);
    ASSERT_EQ(inicial.Todos.size(), 23);
    QList<QPair<QString, QVariant>> p;
    // Everything on "Todos": the company and the state "Activos" only.
    QString sql = analitica::SqlAnaliticaConceptos(inicial, 7, p);
    EXPECT_TRUE(sql.contains(QStringLiteral("AND (CONTRATO_CANCELADO = 0)")));
    EXPECT_EQ(sql.count(QStringLiteral("AND (")), 1);
    EXPECT_TRUE(sql.endsWith(QStringLiteral("ORDER BY TIEMPO_PERIODO_ANIO, TIEMPO_VTO_ANIO, CONTRATO_CODIGO ASC")));
    ASSERT_EQ(p.size(), 1);
    EXPECT_EQ(p[0].second.toInt(), 7);

    // A typed text never enters the statement.
    const QString malicioso = QStringLiteral("X') OR (1=1");
    sql = analitica::SqlAnaliticaConceptos(con(QStringLiteral("Marca"), malicioso, malicioso), 1, p);
    EXPECT_FALSE(sql.contains(malicioso));
    EXPECT_TRUE(
        sql.contains(QStringLiteral("UPPER(CONCEPTO_MARCA_COD) BETWEEN UPPER(:MARCADESDE) AND UPPER(:MARCAHASTA)")));
    EXPECT_EQ(parametro(p, QStringLiteral("MARCAHASTA")).toString(), malicioso);
    sql = analitica::SqlAnaliticaConceptos(con(QStringLiteral("Pais"), QStringLiteral("españa")), 1, p);
    EXPECT_FALSE(sql.contains(QStringLiteral("españa")));
    EXPECT_EQ(parametro(p, QStringLiteral("PAIS")).toString(), QStringLiteral("españa"));

    // Postal codes: "Hasta" padded with 9, "Desde" as typed.
    struct Caso {
        QString desde, hasta, desdeLigado, hastaLigado;
    };
    for (const Caso &c :
         {Caso{QStringLiteral("28"), QStringLiteral("29"), QStringLiteral("28"), QStringLiteral("2999999999")},
          Caso{QStringLiteral("28001"), QStringLiteral("28001"), QStringLiteral("28001"), QStringLiteral("2800199999")},
          Caso{QStringLiteral("1234567890"), QStringLiteral("12345678901"), QStringLiteral("1234567890"),
               QStringLiteral("12345678901")}}) {
        analitica::SqlAnaliticaConceptos(con(QStringLiteral("CodPostal"), c.desde, c.hasta), 1, p);
        EXPECT_EQ(parametro(p, QStringLiteral("CODPOSTALDESDE")).toString(), c.desdeLigado);
        EXPECT_EQ(parametro(p, QStringLiteral("CODPOSTALHASTA")).toString(), c.hastaLigado);
    }

    // Periods: whole years, bound as numbers; anything else is refused with a message.
    sql = analitica::SqlAnaliticaConceptos(
        con(QStringLiteral("Periodo"), QStringLiteral("2019"), QStringLiteral("2021")), 1, p);
    EXPECT_EQ(parametro(p, QStringLiteral("PERIODOHASTA")).toInt(), 2021);
    for (const QString &malo : {QString(), QStringLiteral("20x9"), QStringLiteral("2019 OR 1=1")}) {
        EXPECT_THROW(
            analitica::SqlAnaliticaConceptos(con(QStringLiteral("Periodo"), malo, QStringLiteral("2020")), 1, p),
            std::invalid_argument);
        int a = 0, b = 0;
        EXPECT_THROW(analitica::AniosRecarga(con(QStringLiteral("Periodo"), QStringLiteral("2020"), malo), a, b),
                     std::invalid_argument);
    }
    int a = 0, b = 0;
    analitica::AniosRecarga(inicial, a, b);
    EXPECT_EQ(a, 1980);
    EXPECT_EQ(b, 2050);
    // The state filter: cancelled, or none at all.
    TSeleccionConceptos s = inicial;
    s.SoloCancelados = true;
    EXPECT_TRUE(analitica::SqlAnaliticaConceptos(s, 1, p).contains(QStringLiteral("AND (CONTRATO_CANCELADO = 1)")));
    s.EstadoTodos = true;
    EXPECT_FALSE(analitica::SqlAnaliticaConceptos(s, 1, p).contains(QStringLiteral("CONTRATO_CANCELADO =")));
}

class AnaliticaConceptosTest : public AnaliticaPrueba {
protected:
    void SetUp() override {
        AnaliticaPrueba::SetUp();
        const int anio = QDate::currentDate().year();
        datos_->PrepararDatosTablaEstadistica(anio - 1, anio + 1);
    }
    // The choice read into a grid the way the window reads it.
    void cargar(analitica::TDBPivotGrid &g, const TSeleccionConceptos &s) {
        QList<QPair<QString, QVariant>> p;
        TqvIBQuery &q = datos_->qAnaliticaContratos_Conceptos;
        q.close();
        q.sql().setText(analitica::SqlAnaliticaConceptos(s, 1, p));
        for (const auto &[n, v] : p) q.paramByName(n).setValue(v);
        g.CargarDesde(q);
    }
};

TEST_F(AnaliticaConceptosTest, LosHechosLlegamALaRejillaYElDetalleSumaLaCelda) {
    analitica::TDBPivotGrid g;
    analitica::ConfigurarPivoteConceptos(g);
    ASSERT_EQ(g.fields().size(), 72u);
    TSeleccionConceptos s = TSeleccionConceptos::Inicial();
    s.EstadoTodos = true;
    cargar(g, s);
    const int todos =
        contar(QStringLiteral("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS WHERE CONTRATO_IDEMPRESA = 1"));
    ASSERT_GT(todos, 0);
    EXPECT_EQ(g.factCount(), todos);
    // The grand total of the concept amount is the table's.
    const auto r = g.result();
    const double total = valor(QStringLiteral("SELECT SUM(HECHO_IMPCONCEPTO) FROM OLAP_CONTRATOS_CONCEPTOS WHERE "
                                              "CONTRATO_IDEMPRESA = 1"))
                             .toDouble();
    const int ultima = int(r->rows().lines.size()) - 1;
    EXPECT_NEAR(r->value(ultima, int(r->columns().lines.size()) - 1, 0), total, 0.005);

    // The rows behind the first cell add up to it.
    analitica::TVistasAnalitica vistas(&g, QStringLiteral("  Datos de la Fila  "));
    vistas.PivotGridDrillDownDataSet.setSynchronized(true);
    g.setFocusedCell(0, 0);
    const double celda = r->value(0, g.model()->columnLine(0), 0);
    auto &d = vistas.PivotGridDrillDownDataSet;
    double suma = 0;
    for (d.first(); !d.eof(); d.next()) suma += d.fieldByName(QStringLiteral("HECHO_IMPCONCEPTO")).asFloat();
    EXPECT_NEAR(suma, celda, 0.005);
    EXPECT_GT(d.recordCount(), 0);
    // The rows' view sums under each column of a fact shown, from the rows themselves.
    vistas.ConstruirDetalle();
    int sumas = 0;
    for (const pivot::Field *f : g.engine().areaFields(pivot::Area::Data, true)) {
        db::Field *campo = d.findField(f->column());
        if (!campo || Control<ui::DBGrid>(vistas, "DrillDownTableView")->columnOf(campo->fieldName()) < 0) continue;
        double total = 0;
        for (d.first(); !d.eof(); d.next()) total += campo->asFloat();
        EXPECT_EQ(Control<ui::DBGrid>(vistas, "DrillDownTableView")->footerText(campo->fieldName()),
                  sys::formatFloat("#,##0.00", total))
            << campo->fieldName().toStdString();
        ++sumas;
    }
    EXPECT_GE(sumas, 1);
    // Every column of the rows behind the cell is titled with a caption, those without a pivot field too.
    ASSERT_EQ(d.fieldCount(), 74);
    for (const db::Field *f : d.fields()) EXPECT_NE(f->displayLabel(), f->fieldName());
    EXPECT_EQ(d.fieldByName(QStringLiteral("GEOGRAFIA_ZONA_COD")).displayLabel(), QStringLiteral("Zona Cód."));

    // A full postal code as both bounds finds its own rows.
    const QString cp = valor(QStringLiteral("SELECT FIRST 1 GEOGRAFIA_CODPOSTAL FROM OLAP_CONTRATOS_CONCEPTOS WHERE "
                                            "CONTRATO_IDEMPRESA = 1 AND GEOGRAFIA_CODPOSTAL > ''"))
                           .toString()
                           .trimmed();
    ASSERT_FALSE(cp.isEmpty());
    TSeleccionConceptos c = con(QStringLiteral("CodPostal"), cp, cp);
    c.EstadoTodos = true;
    cargar(g, c);
    EXPECT_EQ(g.factCount(), contar(QStringLiteral("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS WHERE "
                                                   "CONTRATO_IDEMPRESA = 1 AND GEOGRAFIA_CODPOSTAL = '%1'")
                                        .arg(cp)));
    EXPECT_GT(g.factCount(), 0);
}

// "País" and "Provincia" find what they contain without regard to case or accents,
// also on the host's text without a character set, where UPPER folds a to z only.
TEST_F(AnaliticaConceptosTest, PaisYProvinciaNoDistinguenMayusculasNiAcentos) {
    const int todos =
        contar(QStringLiteral("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS WHERE CONTRATO_IDEMPRESA = 1"));
    ASSERT_GT(todos, 1);
    // The first customer's rows are Spanish, the others' French.
    const QString primero =
        QStringLiteral("CLIENTE_CODIGO = (SELECT MIN(CLIENTE_CODIGO) FROM OLAP_CONTRATOS_CONCEPTOS)");
    const int espana =
        contar(QStringLiteral("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS WHERE CONTRATO_IDEMPRESA = 1 "
                              "AND ") +
               primero);
    ASSERT_GT(espana, 0);
    ASSERT_LT(espana, todos);
    ejecutar(
        QStringLiteral("UPDATE OLAP_CONTRATOS_CONCEPTOS SET GEOGRAFIA_PAIS = 'FRANCIA', GEOGRAFIA_PROVINCIA = "
                       "'Gironde'"));
    ejecutar(QStringLiteral("UPDATE OLAP_CONTRATOS_CONCEPTOS SET GEOGRAFIA_PAIS = 'ESPAÑA', GEOGRAFIA_PROVINCIA = "
                            "'Cádiz' WHERE ") +
             primero);
    struct Caso {
        const char *filtro, *texto;
        int filas;
    } casos[] = {
        {"Pais", "españa", espana},     {"Pais", "ESPAÑA", espana},        {"Pais", "Espana", espana},
        {"Pais", "pañ", espana},        {"Pais", "ancia", todos - espana}, {"Provincia", "cadiz", espana},
        {"Provincia", "CÁDIZ", espana}, {"Provincia", "cád", espana},      {"Provincia", "Gìronde", todos - espana},
        {"Pais", "portugal", 0},
    };
    analitica::TDBPivotGrid g;
    analitica::ConfigurarPivoteConceptos(g);
    for (const Caso &c : casos) {
        SCOPED_TRACE(std::string(c.filtro) + " " + c.texto);
        TSeleccionConceptos s = con(QLatin1String(c.filtro), QString::fromUtf8(c.texto));
        s.EstadoTodos = true;
        cargar(g, s);
        EXPECT_EQ(g.factCount(), c.filas);
    }
}

TEST_F(AnaliticaConceptosTest, UnaVistaGuardadaDeLaRejillaVuelveExacta) {
    analitica::TDBPivotGrid g;
    analitica::ConfigurarPivoteConceptos(g);
    // A layout of its own: a hidden data field shown, a shown one hidden, a filter field in the rows.
    g.field(QStringLiteral("HECHO_SEMESTRE1"))->setVisible(true);
    g.field(QStringLiteral("HECHO_MES03"))->setVisible(false);
    g.engine().moveField(g.field(QStringLiteral("CLIENTE_NOMBRE")), pivot::Area::Row, 1);
    g.setRowGrandTotalWidth(311);
    const auto antes = g.CamposVista();
    analitica::TVistasFavoritos vistas(*datos_, 6041, g);
    const int p = vistas.GuardarVistaActualEnFavoritos(QStringLiteral("Mía"));
    ASSERT_GT(p, 0);
    // Stable names: every stored row names a field of the grid by its column's name.
    for (const auto &f :
         filas(QStringLiteral("SELECT CAMPOFILTRO FROM ESTADISTICACLIENTEMESVISTAFAV WHERE POSICION = %1").arg(p)))
        EXPECT_NE(g.field(f[0].toString().trimmed()), nullptr) << f[0].toString().toStdString();

    analitica::TDBPivotGrid otra;
    analitica::ConfigurarPivoteConceptos(otra);
    analitica::TVistasFavoritos vistas2(*datos_, 6041, otra);
    vistas2.CargarVista(p, QStringLiteral("Mía"));
    const auto despues = otra.CamposVista();
    ASSERT_EQ(despues.size(), antes.size());
    for (int i = 0; i < antes.size(); ++i) {
        EXPECT_EQ(despues[i].Nombre, antes[i].Nombre);
        EXPECT_EQ(despues[i].Area, antes[i].Area) << antes[i].Nombre.toStdString();
        EXPECT_EQ(despues[i].AreaIndex, antes[i].AreaIndex) << antes[i].Nombre.toStdString();
        EXPECT_EQ(despues[i].Visible, antes[i].Visible) << antes[i].Nombre.toStdString();
    }
    EXPECT_EQ(otra.rowGrandTotalWidth(), 311);
}

TEST_F(AnaliticaConceptosTest, ElCuadroResumenTieneSitioParaLaTartaYTodaSuLeyenda) {
    QTemporaryDir carpeta;
    analitica::TFormAnaliticaContratos_Conceptos w(1, carpeta.path());
    // The window at what the main window gives it at its start size.
    w.resize(1000, 620);
    w.show();
    w.FormShow();
    w.TimerCargarSeleccion.stop();
    TSeleccionConceptos s = TSeleccionConceptos::Inicial();
    s.EstadoTodos = true;
    cargar(*Control<analitica::TDBPivotGrid>(w, "DBPivotGrid"), s);
    ASSERT_GT(Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->factCount(), 0);
    Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->expandAll(pivot::Area::Row);
    Control<analitica::TVistasAnalitica>(w, "Grid")->ActivarNivel(1);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_GE(Control<analitica::TVistasAnalitica>(w, "Grid")->height(), 180);
    auto *vista = Control<pivot::PivotChart>(Control<analitica::TVistasAnalitica>(w, "Grid"), "SummaryChartView")
                      ->findChild<QChartView *>(QStringLiteral("VistaGrafico"));
    ASSERT_NE(vista, nullptr);
    QChart *grafico = vista->chart();
    ASSERT_EQ(grafico->series().size(), 1);
    auto *tarta = qobject_cast<QPieSeries *>(grafico->series().first());
    ASSERT_NE(tarta, nullptr);
    const QList<QLegendMarker *> marcas = grafico->legend()->markers(tarta);
    ASSERT_EQ(marcas.size(), tarta->count());
    EXPECT_TRUE(grafico->legend()->isVisible());
    // Every entry fits in the legend beside the pie, and the pie stays a pie.
    const QFontMetrics fm(grafico->legend()->font());
    EXPECT_GE(vista->height(), int(marcas.size()) * (fm.height() + 4));
    EXPECT_GE(std::min(grafico->plotArea().width(), grafico->plotArea().height()), 150.0);
    for (QLegendMarker *m : marcas) EXPECT_TRUE(m->label().contains(QStringLiteral(" %)"))) << m->label().toStdString();
}

TEST_F(AnaliticaConceptosTest, HechosElegidosYVistaPredeterminadaDelFichero) {
    QTemporaryDir carpeta;
    {
        // A position that is not a number is no default view: the window still starts.
        sys::IniFile ini(carpeta.filePath(QStringLiteral("ConfigTarvoAnalitica.ini")));
        ini.writeString(QStringLiteral("CONFIGURACION_ANALITICACONTRATOS_CONCEPTOS"), QStringLiteral("FAVORITOS"),
                        QStringLiteral("x1"));
    }
    analitica::TFormAnaliticaContratos_Conceptos w(1, carpeta.path());
    w.FormShow();
    EXPECT_TRUE(w.TimerCargarSeleccion.isActive());
    w.TimerCargarSeleccion.stop();
    EXPECT_TRUE(w.Vistas->MenuFavorito.isEmpty());
    EXPECT_EQ(w.CantidadHechos, 2);
    EXPECT_TRUE(Control<TqvBoton>(w, "qvBotonDesplegar")->isVisibleTo(&w) ||
                !Control<TqvBoton>(w, "qvBotonPlegar")->isVisibleTo(&w));

    // Only "  Total": the counter alone, the concept amount hidden and 100 wide.
    const int total = analitica::CaptionsHechosConceptos().indexOf(QStringLiteral("  Total"));
    ASSERT_GE(total, 0);
    Control<analitica::TJvCheckedComboBox>(w, "JvCheckedComboBoxHechos")->setChecked(total, true);
    w.qvBotonAplicarHechosClick();
    EXPECT_EQ(w.CantidadHechos, 1);
    const auto datos = Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->engine().areaFields(pivot::Area::Data, true);
    ASSERT_EQ(datos.size(), 1u);
    EXPECT_EQ(datos[0]->name(), QStringLiteral("HECHO_CONTADOR"));
    EXPECT_EQ(Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->field(QStringLiteral("HECHO_IMPCONCEPTO"))->width(),
              100);
    EXPECT_TRUE(Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")
                    ->field(QStringLiteral("HECHO_IMPCONCEPTO"))
                    ->hiddenFromCustomization());
    EXPECT_FALSE(Control<TqvBoton>(w, "qvBotonAplicarHechos")->isEnabled());

    // Saved and chosen as default, the position goes to the file and is applied at the next show.
    const int p = w.Vistas->GuardarVistaActualEnFavoritos(QStringLiteral("Solo total"));
    w.Vistas->MenuFavorito = QString::number(p);
    w.GuardarDatosConfiguracion();
    analitica::TFormAnaliticaContratos_Conceptos w2(1, carpeta.path());
    w2.FormShow();
    w2.TimerCargarSeleccion.stop();
    EXPECT_EQ(w2.Vistas->MenuFavorito, QString::number(p));
    const auto datos2 =
        Control<analitica::TDBPivotGrid>(w2, "DBPivotGrid")->engine().areaFields(pivot::Area::Data, true);
    ASSERT_EQ(datos2.size(), 1u);
    EXPECT_EQ(datos2[0]->name(), QStringLiteral("HECHO_CONTADOR"));
}

// The dialog's rows read back as the choice, and a choice put back reads the same;
// the contains filters have one text, the ranges two.
TEST(SeleccionConceptos, LosControlesDeLaVentanaSeLeenComoLaEleccion) {
    analitica::TFormSeleccionDatos_AnaliticaContratos_Conceptos d(1);
    EsperarMismaSeleccion(d.Seleccion(), TSeleccionConceptos::Inicial());
    const analitica::TFilaSeleccion contrato = d.Filas[indiceFiltro(QStringLiteral("Contrato"))];
    contrato.Todos->setChecked(false);
    contrato.Desde->setText(QStringLiteral("DEMO-002"));
    const analitica::TFilaSeleccion pais = d.Filas[indiceFiltro(QStringLiteral("Pais"))];
    EXPECT_EQ(pais.Hasta, nullptr);
    pais.Todos->setChecked(false);
    pais.Desde->setText(QStringLiteral("esp"));
    TSeleccionConceptos esperada =
        con(QStringLiteral("Contrato"), QStringLiteral("DEMO-002"), QStringLiteral("DEMO-002"));
    esperada.Todos[indiceFiltro(QStringLiteral("Pais"))] = false;
    esperada.Textos[indiceTexto(QStringLiteral("Pais"))] = QStringLiteral("esp");
    EsperarMismaSeleccion(d.Seleccion(), esperada);

    // Put back into a fresh dialog: the same choice, the period's years in the reload caption.
    TSeleccionConceptos puesta = con(QStringLiteral("CodPostal"), QStringLiteral("28"), QStringLiteral("29"));
    puesta.Todos[indiceFiltro(QStringLiteral("Provincia"))] = false;
    puesta.Textos[indiceTexto(QStringLiteral("Provincia"))] = QStringLiteral("Mad");
    analitica::TFormSeleccionDatos_AnaliticaContratos_Conceptos otro(1);
    otro.PonerSeleccion(puesta);
    EsperarMismaSeleccion(otro.Seleccion(), puesta);
    otro.Filas[0].Todos->setChecked(false);
    otro.Filas[0].Desde->setText(QStringLiteral("2021"));
    emit otro.Filas[0].Desde->editingFinished();
    EXPECT_EQ(Control<QCheckBox>(otro, "CheckBoxActualizarDatosTablaIntermedia")->text(),
              QStringLiteral("  Actualizar los Datos Periodos Desde 2021 Hasta 2021"));
}

}  // namespace
