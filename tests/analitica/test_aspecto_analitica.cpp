// What a user of TarvoAnalitica sees: its main window, started as TarvoModulo
// starts it, on a screen of 1024 x 720 and of 1366 x 768, with each analysis
// loaded through its selection dialog; the chart, the summary and the detail of
// the focused cell; the save-view dialog and the page set-up. Nothing cut, every
// button within reach, the pie whole in its room and the share on each slice
// readable on its colour. Each leaves a picture under build/capturas/<size>.
#include "tests/analitica/analitica_prueba.h"

#include "analitica/AnaliticaContratosMtoClientes.h"
#include "analitica/AnaliticaContratos_Conceptos.h"
#include "analitica/Principal.h"
#include "analitica/RejillaAnalitica.h"
#include "plataforma/pivote/chart.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvFormContainer.h"
#include "tests/fixture/aspecto.h"
#include "tests/fixture/controles.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDate>
#include <QDialog>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QPieSeries>
#include <QPieSlice>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <functional>

using tarvo::test::Control;

namespace {

using aspecto::RevisarVentana;

class AspectoAnaliticaTest : public AnaliticaPrueba, public ::testing::WithParamInterface<QSize> {
protected:
    void SetUp() override {
        if (!aspecto::EnPantallaDe(GetParam())) GTEST_SKIP() << aspecto::kOtraPantalla;
        AnaliticaPrueba::SetUp();
        const int anio = QDate::currentDate().year();
        datos_->PrepararDatosTablaEstadistica(anio - 4, anio + 2);
        capturas_ = aspecto::CarpetaCapturas(GetParam());
        ASSERT_TRUE(carpeta_.isValid());
        qputenv("TARVO_HOME", carpeta_.path().toLocal8Bit());
    }
    void TearDown() override {
        if (!aspecto::EnPantallaDe(GetParam())) return;
        principal_.reset();
        qunsetenv("TARVO_HOME");
        AnaliticaPrueba::TearDown();
    }

    // The program as TarvoModulo starts it on this analysis, at the screen's size.
    void Arrancar(int Codigo) {
        principal_ = std::make_unique<TFormPrincipalTarvoEstadisticas>();
        ASSERT_TRUE(principal_->FormCreate({QStringLiteral("1"), QStringLiteral("1"), fresh().path(),
                                            QStringLiteral("1"), QLatin1String(tarvo::test::kUser),
                                            QLatin1String(tarvo::test::kPassword), QString::number(Codigo)}));
    }

    // While mientras runs, the modal window that shows is checked as a window of
    // its own on the screen (its picture nombre), then actuar runs on it; without
    // actuar it is closed. Fails when none shows.
    void EnModal(const QString &nombre, const std::function<void(QWidget *)> &actuar,
                 const std::function<void()> &mientras) {
        bool vista = false;
        QTimer reloj;
        reloj.setInterval(50);
        QObject::connect(&reloj, &QTimer::timeout, [&] {
            QWidget *m = QApplication::activeModalWidget();
            if (!m || vista) return;
            vista = true;
            reloj.stop();
            QApplication::processEvents();
            SCOPED_TRACE(nombre.toStdString());
            RevisarVentana(m, GetParam(), capturas_, nombre);
            if (actuar)
                actuar(m);
            else if (auto *d = qobject_cast<QDialog *>(m))
                d->reject();
            else
                m->close();
        });
        reloj.start();
        mientras();
        EXPECT_TRUE(vista) << nombre.toStdString();
    }
    // A dialog that opens over the program's window, not at the screen's corner; closed.
    void SobreLaVentana(QWidget *dialogo) {
        const QRect ventana = principal_->frameGeometry();
        const QPoint centro = dialogo->frameGeometry().center();
        EXPECT_TRUE(ventana.contains(centro))
            << dialogo->objectName().toStdString() << " en " << centro.x() << "," << centro.y();
        EXPECT_LE(std::abs(centro.x() - ventana.center().x()), 2) << dialogo->objectName().toStdString();
        if (auto *d = qobject_cast<QDialog *>(dialogo)) d->reject();
    }
    // Events run until listo holds (or the time is over).
    static bool Esperar(const std::function<bool()> &listo, int ms = 30000) {
        QElapsedTimer t;
        t.start();
        while (!listo() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
        return listo();
    }
    // Ticks the selection's "Todos" of the state, so that every contract counts, and confirms it.
    static void ConfirmarSeleccion(QWidget *dialogo) {
        if (auto *todos = dialogo->findChild<QCheckBox *>(QStringLiteral("CheckBoxCanceladoTodos"));
            todos && !todos->isChecked())
            todos->click();
        auto *confirmar = dialogo->findChild<QWidget *>(QStringLiteral("BotonConfirmar"));
        ASSERT_NE(confirmar, nullptr);
        QMetaObject::invokeMethod(confirmar, "click", Qt::QueuedConnection);
    }

    // The chart tab as it shows: its pie whole in the room the tab gives it,
    // and every share written on a slice readable on the slice's colour.
    void RevisarGrafico(analitica::TVistasAnalitica *vistas, const QString &nombre) {
        SCOPED_TRACE(nombre.toStdString());
        vistas->ActivarNivel(1);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        auto *vista = Control<pivot::PivotChart>(vistas, "SummaryChartView")
                          ->findChild<QChartView *>(QStringLiteral("VistaGrafico"));
        ASSERT_NE(vista, nullptr);
        QChart *grafico = vista->chart();
        ASSERT_EQ(grafico->series().size(), 1);
        auto *tarta = qobject_cast<QPieSeries *>(grafico->series().first());
        ASSERT_NE(tarta, nullptr);
        ASSERT_GT(tarta->count(), 1);
        // Whole: the chart is not scrolled nor clipped by the tab, and the pie is a pie.
        QWidget *sitio = vista->parentWidget();
        while (sitio && !qobject_cast<QScrollArea *>(sitio) && sitio != vistas) sitio = sitio->parentWidget();
        const QRect vistaEnTab(vista->mapTo(vistas, QPoint(0, 0)), vista->size());
        EXPECT_TRUE(vistas->rect().contains(vistaEnTab))
            << "gráfico de " << vista->width() << " x " << vista->height() << " en una pestaña de " << vistas->width()
            << " x " << vistas->height();
        if (auto *d = qobject_cast<QScrollArea *>(sitio)) {
            EXPECT_LE(vista->height(), d->viewport()->height()) << "la tarta se desplaza";
            EXPECT_LE(vista->width(), d->viewport()->width()) << "la tarta se desplaza";
        }
        EXPECT_GE(std::min(grafico->plotArea().width(), grafico->plotArea().height()), 150.0);
        QStringList compartidos;
        for (QPieSlice *s : tarta->slices()) {
            if (!s->isLabelVisible()) continue;
            compartidos << s->label();
            const int fondo = qGray(s->brush().color().rgb());
            const int letra = qGray(s->labelColor().rgb());
            EXPECT_GE(std::abs(fondo - letra), 110)
                << s->label().toStdString() << " en " << s->brush().color().name().toStdString() << " con "
                << s->labelColor().name().toStdString();
        }
        EXPECT_FALSE(compartidos.isEmpty()) << "ningún sector dice su parte";
        // Every text of the chart (legend lines included) whole within it; the
        // shares written on the pie inside it and none over another.
        const QRectF todo = grafico->rect();
        const QRectF area = grafico->plotArea();
        const double radio = tarta->pieSize() * std::min(area.width(), area.height()) / 2;
        QList<QRectF> partes;
        for (QGraphicsItem *i : vista->scene()->items()) {
            auto *t = qgraphicsitem_cast<QGraphicsTextItem *>(i);
            if (!t || !t->isVisible() || t->toPlainText().isEmpty()) continue;
            const QRectF caja = t->mapRectToItem(grafico, t->boundingRect());
            // The legend shows its lines within it: the last one that does not fit is cut.
            const QRectF leyenda = grafico->legend()->geometry();
            EXPECT_TRUE(todo.contains(caja) && (!leyenda.intersects(caja) || leyenda.contains(caja)))
                << "texto cortado: " << t->toPlainText().toStdString();
            if (!compartidos.contains(t->toPlainText())) continue;
            // The glyphs, not the item's margins, have to lie inside the pie.
            const QFontMetricsF fm(t->font());
            const QRectF letras(caja.center() - QPointF(fm.horizontalAdvance(t->toPlainText()) / 2, fm.ascent() / 2),
                                QSizeF(fm.horizontalAdvance(t->toPlainText()), fm.ascent()));
            for (const QPointF &esquina :
                 {letras.topLeft(), letras.topRight(), letras.bottomLeft(), letras.bottomRight()})
                EXPECT_LE(QLineF(esquina, area.center()).length(), radio + 1)
                    << "fuera de la tarta: " << t->toPlainText().toStdString();
            for (const QRectF &otra : partes)
                EXPECT_FALSE(otra.intersects(letras)) << "una parte sobre otra: " << t->toPlainText().toStdString();
            partes << letras;
        }
        EXPECT_EQ(partes.size(), compartidos.size());
    }

    std::unique_ptr<TFormPrincipalTarvoEstadisticas> principal_;
    QTemporaryDir carpeta_;
    QString capturas_;
};

// The customer analysis (6040): its selection, then the window with each of
// its views, the save-view dialog and the page set-up.
TEST_P(AspectoAnaliticaTest, LaAnaliticaDeClientesMuestraEnteroLoQueTiene) {
    Arrancar(6040);
    auto *w = analitica::FormAnaliticaContratosMtoClientes;
    ASSERT_NE(w, nullptr);
    EnModal(QStringLiteral("FormSeleccionDatos_AnaliticaContratosMtoClientes"), ConfirmarSeleccion, [&] {
        principal_->showMaximized();
        EXPECT_TRUE(Esperar([&] {
            return Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->factCount() > 0 &&
                   !QApplication::activeModalWidget();
        }));
    });
    ASSERT_GT(Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->factCount(), 0);
    RevisarGrafico(Control<analitica::TVistasAnalitica>(w, "Grid"), QStringLiteral("AnaliticaClientes_grafico"));
    RevisarVentana(principal_.get(), GetParam(), capturas_, QStringLiteral("AnaliticaClientes_grafico"));
    Control<analitica::TVistasAnalitica>(w, "Grid")->ActivarNivel(0);
    QApplication::processEvents();
    RevisarVentana(principal_.get(), GetParam(), capturas_, QStringLiteral("AnaliticaClientes_resumen"));
    Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->setFocusedCell(0, 0);
    Control<analitica::TVistasAnalitica>(w, "Grid")->ActivarNivel(2);
    QApplication::processEvents();
    RevisarVentana(principal_.get(), GetParam(), capturas_, QStringLiteral("AnaliticaClientes_detalle"));

    EnModal(
        QStringLiteral("FormGuardarVistaEnFavoritos_clientes"), [&](QWidget *d) { SobreLaVentana(d); },
        [&] { Control<TqvBoton>(w, "BotonGuardarVista")->Click(); });
    EnModal(QStringLiteral("ConfigurarPagina_clientes"), {},
            [&] { Control<QToolButton>(w, "BotonConfigurarPagina")->click(); });
}

// The concept analysis (6041), likewise.
TEST_P(AspectoAnaliticaTest, LaAnaliticaDeConceptosMuestraEnteroLoQueTiene) {
    Arrancar(6041);
    auto *w = analitica::FormAnaliticaContratos_Conceptos;
    ASSERT_NE(w, nullptr);
    EnModal(QStringLiteral("FormSeleccionDatos_AnaliticaContratos_Conceptos"), ConfirmarSeleccion, [&] {
        principal_->showMaximized();
        EXPECT_TRUE(Esperar([&] {
            return Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->factCount() > 0 &&
                   !QApplication::activeModalWidget();
        }));
    });
    ASSERT_GT(Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->factCount(), 0);
    // The concepts of each year unfolded: the pie has a slice for each.
    Control<TqvBoton>(w, "qvBotonDesplegar")->Click();
    QApplication::processEvents();
    RevisarGrafico(Control<analitica::TVistasAnalitica>(w, "Grid"), QStringLiteral("AnaliticaConceptos_grafico"));
    RevisarVentana(principal_.get(), GetParam(), capturas_, QStringLiteral("AnaliticaConceptos_grafico"));
    Control<analitica::TVistasAnalitica>(w, "Grid")->ActivarNivel(0);
    QApplication::processEvents();
    RevisarVentana(principal_.get(), GetParam(), capturas_, QStringLiteral("AnaliticaConceptos_resumen"));
    Control<analitica::TDBPivotGrid>(w, "DBPivotGrid")->setFocusedCell(0, 0);
    Control<analitica::TVistasAnalitica>(w, "Grid")->ActivarNivel(2);
    QApplication::processEvents();
    RevisarVentana(principal_.get(), GetParam(), capturas_, QStringLiteral("AnaliticaConceptos_detalle"));

    EnModal(
        QStringLiteral("FormGuardarVistaEnFavoritos"), [&](QWidget *d) { SobreLaVentana(d); },
        [&] { Control<TqvBoton>(w, "qvBotonGuardarFavoritos")->Click(); });
    EnModal(QStringLiteral("ConfigurarPagina"), {}, [&] { Control<TqvBoton>(w, "qvBotonConfigurarPagina")->Click(); });
}

// The figures of a firm of real size (its totals in millions; the demo's
// amounts a thousand times over) in both analyses, folded and unfolded: every
// cell of the grid, the grand totals drawn larger included, shows its whole
// figure, and so do the summary's and the detail's.
TEST_P(AspectoAnaliticaTest, LasCifrasDeUnaEmpresaGrandeSeLeenEnteras) {
    QStringList hechos = {QStringLiteral("HECHO_IMPCONCEPTO")};
    for (int m = 1; m <= 12; ++m) hechos << QStringLiteral("HECHO_MES%1").arg(m, 2, 10, QLatin1Char('0'));
    for (QString &h : hechos) h = QStringLiteral("%1 = %1 * 1000 + 0.42").arg(h);
    ejecutar(QStringLiteral("UPDATE OLAP_CONTRATOS_CONCEPTOS SET ") + hechos.join(QStringLiteral(", ")));
    ejecutar(
        QStringLiteral("UPDATE CONTRATOSLINEASALBARAN SET IMPORTELINEA = IMPORTELINEA * 1000 + 0.42, "
                       "CANTIDAD = CANTIDAD * 1000"));
    const double total =
        valor(QStringLiteral("SELECT SUM(HECHO_IMPCONCEPTO) FROM OLAP_CONTRATOS_CONCEPTOS")).toDouble();
    ASSERT_GT(total, 1e6);
    auto revisar = [&](analitica::TDBPivotGrid *g, const QString &nombre) {
        SCOPED_TRACE(nombre.toStdString());
        QApplication::processEvents();
        const QStringList fallos = aspecto::CifrasMalPintadas(g, nombre);
        EXPECT_TRUE(fallos.isEmpty()) << fallos.join('\n').toStdString();
        RevisarVentana(principal_.get(), GetParam(), capturas_, nombre);
    };
    Arrancar(6041);
    auto *c = analitica::FormAnaliticaContratos_Conceptos;
    ASSERT_NE(c, nullptr);
    EnModal(QStringLiteral("FormSeleccionDatos_AnaliticaContratos_Conceptos_millones"), ConfirmarSeleccion, [&] {
        principal_->showMaximized();
        EXPECT_TRUE(Esperar([&] {
            return Control<analitica::TDBPivotGrid>(c, "DBPivotGrid")->factCount() > 0 &&
                   !QApplication::activeModalWidget();
        }));
    });
    Control<analitica::TVistasAnalitica>(c, "Grid")->ActivarNivel(0);
    revisar(Control<analitica::TDBPivotGrid>(c, "DBPivotGrid"), QStringLiteral("AnaliticaConceptos_millones_plegada"));
    Control<TqvBoton>(c, "qvBotonDesplegar")->Click();
    revisar(Control<analitica::TDBPivotGrid>(c, "DBPivotGrid"),
            QStringLiteral("AnaliticaConceptos_millones_desplegada"));
    principal_.reset();

    Arrancar(6040);
    auto *k = analitica::FormAnaliticaContratosMtoClientes;
    ASSERT_NE(k, nullptr);
    EnModal(QStringLiteral("FormSeleccionDatos_AnaliticaContratosMtoClientes_millones"), ConfirmarSeleccion, [&] {
        principal_->showMaximized();
        EXPECT_TRUE(Esperar([&] {
            return Control<analitica::TDBPivotGrid>(k, "DBPivotGrid")->factCount() > 0 &&
                   !QApplication::activeModalWidget();
        }));
    });
    Control<analitica::TVistasAnalitica>(k, "Grid")->ActivarNivel(0);
    revisar(Control<analitica::TDBPivotGrid>(k, "DBPivotGrid"), QStringLiteral("AnaliticaClientes_millones"));
}

INSTANTIATE_TEST_SUITE_P(Tamanos, AspectoAnaliticaTest, ::testing::Values(QSize(1024, 720), QSize(1366, 768)),
                         [](const ::testing::TestParamInfo<QSize> &i) {
                             return std::to_string(i.param.width()) + "x" + std::to_string(i.param.height());
                         });

}  // namespace
