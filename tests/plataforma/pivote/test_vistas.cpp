// What the pivot grid feeds: the summary and drill-down datasets, the chart over
// the summary, and the exports (with the header areas left out, and back after
// a failed export). A check-list filter reaches every one of them alike.
#include "plataforma/datos/memorydataset.h"
#include "plataforma/pivote/chart.h"
#include "plataforma/pivote/datasets.h"
#include "plataforma/pivote/export.h"
#include "plataforma/pivote/grid.h"
#include "plataforma/informes/document.h"
#include "plataforma/pivote/print.h"
#include "tests/qvlib/lector_xlsx.h"

#include <QApplication>
#include <QRegularExpression>
#include <QSet>
#include <QChartView>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using pivot::Area;

// Fixture with a shown grid over 60 generated records: zone and year as rows, class as column,
// amount as data, and a second field on the class column in the filter area. It sums the amounts
// itself while it loads them, so the tests compare the views with figures that did not pass
// through the pivot engine.
class VistasPivoteTest : public ::testing::Test {
protected:
    void SetUp() override {
        // This dataset is local and is gone when SetUp returns, so what the tests see later has to
        // come from the store built from it below.
        db::MemoryDataSet m;
        m.addFieldDef(QStringLiteral("ZONA"), db::FieldType::String, 10);
        m.addFieldDef(QStringLiteral("ANIO"), db::FieldType::Integer);
        m.addFieldDef(QStringLiteral("CLASE"), db::FieldType::String, 5);
        m.addFieldDef(QStringLiteral("IMPORTE"), db::FieldType::Float);
        m.open();
        const QStringList zonas = {QStringLiteral("Norte"), QStringLiteral("Sur"), QStringLiteral("Este")};
        for (int i = 0; i < 60; ++i) {
            m.append();
            // The zone goes by i % 3, the year by (i / 3) % 2 and the class by i % 2. With i = 3q
            // + z, the class is the parity of q + z and the year the parity of q, so a zone and a
            // year together fix the class. Norte 2020 has only K0 and Norte 2021 only K1. Each of
            // the six combinations gets 10 records, and several counts below rest on this.
            m.fieldByName(QStringLiteral("ZONA")).setValue(zonas[i % 3]);
            m.fieldByName(QStringLiteral("ANIO")).setValue(2020 + (i / 3) % 2);
            m.fieldByName(QStringLiteral("CLASE")).setValue(QStringLiteral("K%1").arg(i % 2));
            m.fieldByName(QStringLiteral("IMPORTE")).setValue(i * 1.25);
            m.post();
            total_ += i * 1.25;
            // Sur is the second zone, the records where i % 3 is 1. The sums are 1770 * 1.25 =
            // 2212.5 for the whole and 590 * 1.25 = 737.5 for Sur.
            if (i % 3 == 1) sur_ += i * 1.25;
        }
        // The fields and the store go in between beginUpdate and endUpdate, so that the layout is
        // complete when the update ends.
        grid_.engine().beginUpdate();
        zona_ = grid_.addField(QStringLiteral("fZona"), QStringLiteral("ZONA"), QStringLiteral("Zona"), Area::Row);
        anio_ = grid_.addField(QStringLiteral("fAnio"), QStringLiteral("ANIO"), QStringLiteral("Año"), Area::Row);
        clase_ =
            grid_.addField(QStringLiteral("fClase"), QStringLiteral("CLASE"), QStringLiteral("Clase"), Area::Column);
        importe_ = grid_.addField(QStringLiteral("fImporte"), QStringLiteral("IMPORTE"), QStringLiteral("Importe"),
                                  Area::Data);
        filtro_ =
            grid_.addField(QStringLiteral("fFiltro"), QStringLiteral("CLASE"), QStringLiteral("Filtro"), Area::Filter);
        importe_->setDisplayFormat(QStringLiteral("#,##0.00"));
        grid_.setStore(pivot::ColumnStore::fromDataSet(m));
        grid_.engine().endUpdate();
        grid_.resize(900, 500);
        grid_.show();
        QCoreApplication::processEvents();
    }
    // The sum of a numeric field over every record of a dataset.
    static double sumar(db::DataSet &d, const QString &campo) {
        double s = 0;
        // The walk moves the dataset's own cursor and leaves it past the last record. Nulls are
        // skipped, and a dataset without records gives 0.
        for (d.first(); !d.eof(); d.next())
            if (!d.fieldByName(campo).isNull()) s += d.fieldByName(campo).asFloat();
        return s;
    }
    // The filter names members by key, so the key is built from a string, the type of the ZONA
    // column. It takes out 20 of the 60 records and leaves an amount of 2212.5 - 737.5 = 1475.
    void sinSur() { zona_->setFilterExcluded({pivot::valueKey(QVariant(QStringLiteral("Sur")))}); }

    pivot::PivotGrid grid_;
    pivot::Field *zona_, *anio_, *clase_, *importe_, *filtro_;
    // Expected sums, gathered in SetUp straight from the values written to the records.
    double total_ = 0, sur_ = 0;
};

// A text column without a size, or a calculated one longer than its size, reaches
// the summary and the drill-down whole: their fields are as long as its members.
TEST(VistasPivoteTextos, UnTextoMasLargoQueSuColumnaLlegaEnteroAlResumenYAlDetalle) {
    const QString largo = QStringLiteral("Talleres y Servicios Técnicos de Mantenimiento Industrial del Levante");
    // Keeps the sample honest: if someone shortens the text, the test stops here instead of
    // passing without trying a long value.
    ASSERT_GT(largo.size(), 50);
    db::MemoryDataSet m;
    m.addField(QStringLiteral("NOMBRE"), db::FieldType::String);
    m.addField(QStringLiteral("IMPORTE"), db::FieldType::Float);
    // The size is 3, yet even the short label, "E-Sol", has 5 characters, so both records exceed
    // it.
    m.addField(QStringLiteral("ETIQUETA"), db::FieldType::String, db::FieldKind::Calculated, 3);
    // Set before the dataset is opened and filled, because the label is derived from NOMBRE and
    // the store is later built from the calculated values.
    m.onCalcFields = [](db::DataSet &d) {
        d.fieldByName(QStringLiteral("ETIQUETA"))
            .setValue(QStringLiteral("E-") + d.fieldByName(QStringLiteral("NOMBRE")).asString());
    };
    m.open();
    for (const QString &n : {largo, QStringLiteral("Sol")}) {
        m.append();
        m.fieldByName(QStringLiteral("NOMBRE")).setValue(n);
        m.fieldByName(QStringLiteral("IMPORTE")).setValue(10.0);
        m.post();
    }
    pivot::PivotGrid grid;
    grid.engine().beginUpdate();
    grid.addField(QStringLiteral("fNombre"), QStringLiteral("NOMBRE"), QStringLiteral("Nombre"), Area::Row);
    grid.addField(QStringLiteral("fEtiqueta"), QStringLiteral("ETIQUETA"), QStringLiteral("Etiqueta"), Area::Column);
    grid.addField(QStringLiteral("fImporte"), QStringLiteral("IMPORTE"), QStringLiteral("Importe"), Area::Data);
    grid.setStore(pivot::ColumnStore::fromDataSet(m));
    grid.engine().endUpdate();
    grid.resize(900, 500);
    grid.show();
    QCoreApplication::processEvents();
    // Sorting makes the comparison independent of the order in which the dataset gives its
    // records. Repeated values are kept, so a duplicated record would also fail the test.
    const auto textos = [](db::DataSet &d, const QString &campo) {
        QStringList r;
        for (d.first(); !d.eof(); d.next()) r << d.fieldByName(campo).asString();
        r.sort();
        return r;
    };
    pivot::SummaryDataSet resumen(&grid);
    resumen.setSynchronized(true);
    // Two names and two labels cross in four cells, but only two of them have facts, so two
    // records are expected and not four.
    EXPECT_EQ(textos(resumen, QStringLiteral("fNombre")), (QStringList{QStringLiteral("Sol"), largo}));
    EXPECT_EQ(textos(resumen, QStringLiteral("fEtiqueta")),
              (QStringList{QStringLiteral("E-Sol"), QStringLiteral("E-") + largo}));
    pivot::DrillDownDataSet detalle(&grid);
    detalle.setSynchronized(true);
    // The last row and the last column meet in the grand total, which has both records behind it.
    // The drill-down is already synchronised, so moving the focus is enough to fill it.
    grid.setFocusedCell(grid.model()->rowCount() - 1, grid.model()->columnCount() - 1);
    EXPECT_EQ(textos(detalle, QStringLiteral("NOMBRE")), (QStringList{QStringLiteral("Sol"), largo}));
    EXPECT_EQ(textos(detalle, QStringLiteral("ETIQUETA")),
              (QStringList{QStringLiteral("E-Sol"), QStringLiteral("E-") + largo}));
}

TEST_F(VistasPivoteTest, ElDetalleDeLaCeldaSumaLoQueMuestraLaCelda) {
    pivot::DrillDownDataSet detalle(&grid_);
    detalle.setSynchronized(true);
    // Taken once, before the loop, since the loop only moves the focus. The check after the filter
    // further down works with the dataset's sums instead of this result.
    const auto r = grid_.result();
    pivot::PivotModel *m = grid_.model();
    // Every cell of the first column, totals and grand total included.
    for (int fila = 0; fila < m->rowCount(); ++fila) {
        // Moving the focus is what reloads the synchronised drill-down, so it has to come before
        // the sum.
        grid_.setFocusedCell(fila, 0);
        // The visible column is turned into a line of the result through columnLine, while the row
        // index is used as it stands.
        const double celda = r->value(fila, m->columnLine(0), 0);
        const double suma = sumar(detalle, QStringLiteral("IMPORTE"));
        // A cell without facts is NaN, not 0, and a comparison with NaN would fail, so there the
        // test asks for no records instead. It does happen here: each zone has one of its two
        // years without the class of the column.
        if (std::isnan(celda))
            EXPECT_EQ(detalle.recordCount(), 0) << fila;
        else
            EXPECT_NEAR(suma, celda, 1e-9) << fila;
    }
    // The last cell is the grand total of everything.
    grid_.setFocusedCell(m->rowCount() - 1, m->columnCount() - 1);
    EXPECT_EQ(detalle.recordCount(), 60);
    EXPECT_NEAR(sumar(detalle, QStringLiteral("IMPORTE")), total_, 1e-9);
    // A filtered member leaves the rows behind the cells too.
    sinSur();
    // The row and column counts are asked for again, because the filter has just taken rows out
    // and the old position of the grand total no longer holds.
    grid_.setFocusedCell(grid_.model()->rowCount() - 1, grid_.model()->columnCount() - 1);
    EXPECT_EQ(detalle.recordCount(), 40);
    EXPECT_NEAR(sumar(detalle, QStringLiteral("IMPORTE")), total_ - sur_, 1e-9);
    // Unsynchronised it stays as it was.
    detalle.setSynchronized(false);
    // With the filter cleared, the grand total has 60 records behind it again. The 40 expected at
    // the end can therefore only be the content kept from before.
    zona_->clearFilter();
    grid_.setFocusedCell(grid_.model()->rowCount() - 1, grid_.model()->columnCount() - 1);
    EXPECT_EQ(detalle.recordCount(), 40);
}

TEST_F(VistasPivoteTest, ElFiltroLlegaAlResumenAlGraficoYALaExportacion) {
    pivot::SummaryDataSet resumen(&grid_);
    int reconstrucciones = 0;
    // Hooked up before synchronising, so that the counter is in place for whatever rebuilds
    // follow.
    resumen.onRebuilt = [&reconstrucciones] { ++reconstrucciones; };
    resumen.setSynchronized(true);
    // One record per visible row and column member that has facts: each zone and year holds one class.
    EXPECT_EQ(resumen.recordCount(), 6);
    EXPECT_NEAR(sumar(resumen, QStringLiteral("fImporte")), total_, 1e-9);
    // Four origins for five fields: zone, year, class and amount, in that order. The field in the
    // filter area gives none, which is why the column is at index 2 and the data at index 3.
    ASSERT_EQ(resumen.origins().size(), 4);
    EXPECT_EQ(resumen.origins()[2].role, pivot::SummaryDataSet::Role::Column);
    EXPECT_EQ(resumen.origins()[3].role, pivot::SummaryDataSet::Role::Data);

    pivot::PivotChart grafico;
    // The chart works from this address on every rebuild. The summary is declared first and so is
    // destroyed after the chart.
    grafico.setDataSet(&resumen);
    // Sets the chart up again from the summary's current origins. It clears first, because
    // otherwise each call would add the same groups and series to those already there. Data
    // origins become series and the rest become parts of the category.
    auto construir = [&] {
        grafico.clear();
        for (const auto &o : resumen.origins()) {
            if (o.role == pivot::SummaryDataSet::Role::Data)
                grafico.addSeries(o.fieldName);
            else
                grafico.addDataGroup(o.fieldName);
        }
        grafico.rebuild();
    };
    construir();
    // One category for each summary record: 3 zones by 2 years, each with its only class.
    EXPECT_EQ(grafico.categories().size(), 6);
    EXPECT_EQ(grafico.drawnSeries(), 1);
    // A folded level gives no empty part to the captions.
    grid_.collapseAll(pivot::Area::Row);
    construir();
    ASSERT_FALSE(grafico.categories().isEmpty());
    // The parts of a caption are joined by " - ", so an empty part would show as a separator at
    // the start or the end, or as two in a row, as in "Norte -  - K0" with the year missing.
    for (const QString &c : grafico.categories())
        EXPECT_FALSE(c.endsWith(QStringLiteral(" - ")) || c.contains(QStringLiteral(" -  - ")) ||
                     c.startsWith(QStringLiteral(" - ")))
            << c.toStdString();
    grid_.expandAll(pivot::Area::Row);
    construir();

    QTemporaryDir dir;
    const QString txt = dir.filePath(QStringLiteral("antes.txt"));
    // The control for the check after the filter: the zone has to be in the export now for its
    // later absence to mean anything.
    pivot::exportGrid(grid_, pivot::ExportFormat::Text, txt);
    QFile a(txt);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(a.readAll()).contains(QStringLiteral("Sur")));

    // Only an increase over this count is required, so the test does not fix how many rebuilds one
    // filter change takes.
    const int antes = reconstrucciones;
    sinSur();
    EXPECT_GT(reconstrucciones, antes);
    // Two zones are left with two years each: 2 * 2 = 4 records.
    EXPECT_EQ(resumen.recordCount(), 4);
    EXPECT_NEAR(sumar(resumen, QStringLiteral("fImporte")), total_ - sur_, 1e-9);
    for (resumen.first(); !resumen.eof(); resumen.next())
        EXPECT_NE(resumen.fieldByName(QStringLiteral("fZona")).asString(), QStringLiteral("Sur"));
    construir();
    EXPECT_EQ(grafico.categories().size(), 4);
    for (const QString &c : grafico.categories()) EXPECT_FALSE(c.contains(QStringLiteral("Sur"))) << c.toStdString();

    const QString xlsx = dir.filePath(QStringLiteral("despues.xlsx"));
    pivot::exportGrid(grid_, pivot::ExportFormat::Xlsx, xlsx);
    xlsxtest::Libro libro(xlsx);
    ASSERT_TRUE(libro.valido());
    EXPECT_FALSE(QString::fromUtf8(libro.xmlHoja()).contains(QStringLiteral("Sur")));
    const pivot::Sheet hoja = pivot::buildSheet(grid_, pivot::sheetOptionsOf(grid_));
    // Starts as NaN so that a last row without a single value cell fails the comparison. The loop
    // keeps the rightmost value of that row, which is the grand total, 1475 here.
    double totalHoja = std::nan("");
    for (int j = 0; j < hoja.columns; ++j)
        if (hoja.at(hoja.rows - 1, j).kind == pivot::SheetCell::Kind::Value)
            totalHoja = hoja.at(hoja.rows - 1, j).value;
    EXPECT_NEAR(totalHoja, total_ - sur_, 1e-9);
}

TEST_F(VistasPivoteTest, SinAreasDeCabeceraYDeVueltaTrasUnaExportacionFallida) {
    QTemporaryDir dir;
    // The set of areas shown at the start. Both halves of the test compare with it to see that the
    // guards have put it back.
    const int todas = grid_.headerAreas();
    const pivot::Sheet completa = pivot::buildSheet(grid_, pivot::sheetOptionsOf(grid_));
    {
        // The guard leaves only the row headers showing for as long as this block lasts, and its
        // destructor brings the others back. The sheet options are read from the grid inside the
        // block, so they follow the reduced set.
        pivot::HeaderAreasGuard areas(grid_, pivot::PivotGrid::RowHeaders);
        EXPECT_FALSE(grid_.headerAreaVisible(pivot::PivotGrid::FilterArea));
        const pivot::Sheet parcial = pivot::buildSheet(grid_, pivot::sheetOptionsOf(grid_));
        // The filter rows (one a filter and a blank one) and the field-header row are gone.
        EXPECT_EQ(parcial.headerRows, completa.headerRows - 3);
        // The whole sheet shrinks by the same 3 rows as its header, so no row of the body is lost.
        EXPECT_EQ(parcial.rows, completa.rows - 3);
        const QString xlsx = dir.filePath(QStringLiteral("sin.xlsx"));
        pivot::exportGrid(grid_, pivot::ExportFormat::Xlsx, xlsx);
        xlsxtest::Libro libro(xlsx);
        ASSERT_TRUE(libro.valido());
        EXPECT_FALSE(QString::fromUtf8(libro.xmlHoja()).contains(QStringLiteral("Filtro")));
        for (int r = 0; r < parcial.rows; ++r)
            for (int c = 0; c < parcial.columns; ++c) EXPECT_NE(parcial.at(r, c).kind, pivot::SheetCell::Kind::Filter);
    }
    // Read after the block has closed, once the guard is destroyed.
    EXPECT_EQ(grid_.headerAreas(), todas);

    // A file that cannot be written: the error is raised, the header areas come back and nothing is left.
    const QString imposible = dir.filePath(QStringLiteral("no/existe/libro.xlsx"));
    for (auto f :
         {pivot::ExportFormat::Xlsx, pivot::ExportFormat::Html, pivot::ExportFormat::Text, pivot::ExportFormat::Xml}) {
        try {
            // The guard lives inside the try, so unwinding destroys it before the handler runs.
            // That is why the areas can already be compared after the catch. A mask of 0 hides
            // every area.
            pivot::HeaderAreasGuard areas(grid_, 0);
            pivot::exportGrid(grid_, f, imposible);
            // Reached only if the export returns without throwing.
            ADD_FAILURE() << "sin error";
        } catch (const pivot::ExportError &e) {
            EXPECT_FALSE(e.message().isEmpty());
        }
        EXPECT_EQ(grid_.headerAreas(), todas);
        EXPECT_FALSE(QFile::exists(imposible));
    }
}

TEST_F(VistasPivoteTest, LaExportacionVaDesplegadaConCabecerasCombinadasYTotalesEnNegrita) {
    // Folded on purpose: the exports below must open the levels without touching the state of the
    // grid.
    grid_.collapseAll(Area::Row);
    ASSERT_EQ(grid_.model()->rowCount(), 4);  // three zones and the grand total
    QTemporaryDir dir;
    const QString xlsx = dir.filePath(QStringLiteral("libro.xlsx"));
    pivot::exportGrid(grid_, pivot::ExportFormat::Xlsx, xlsx);
    xlsxtest::Libro libro(xlsx);
    ASSERT_TRUE(libro.valido());
    const QString hoja = QString::fromUtf8(libro.xmlHoja());
    EXPECT_TRUE(hoja.contains(QStringLiteral("<mergeCell")));
    // Fully expanded: each zone shows both its years.
    const pivot::Sheet s = pivot::buildSheet(grid_, pivot::sheetOptionsOf(grid_));
    // Below the header: 3 zones by 2 years, 3 zone totals and 1 grand total, 10 rows in all.
    EXPECT_EQ(s.rows - s.headerRows, 3 * 2 + 3 + 1);
    for (const QString &f : {QStringLiteral("html"), QStringLiteral("xml")}) {
        const QString ruta = dir.filePath(QStringLiteral("libro.") + f);
        pivot::exportGrid(grid_, f == QLatin1String("html") ? pivot::ExportFormat::Html : pivot::ExportFormat::Xml,
                          ruta);
        QFile q(ruta);
        ASSERT_TRUE(q.open(QIODevice::ReadOnly));
        const QString t = QString::fromUtf8(q.readAll());
        // A year is a good witness, since the folded grid shows only zones and the grand total.
        EXPECT_TRUE(t.contains(QStringLiteral("2021"))) << f.toStdString();
    }
    EXPECT_EQ(grid_.model()->rowCount(), 4);  // the grid itself stays folded
}

// Answers the dialog that is up: Rellenar, then a click on the button named Boton.
// A dialog still up a while later is closed, so that a fault cannot leave the test waiting.
void responder(const char *Boton, const std::function<void(QDialog &)> &Rellenar) {
    // Finds the first visible top-level dialog, or null if none is up. The cast on the null gives
    // both returns the same type, as a lambda with a deduced return type requires.
    const auto arriba = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QDialog *>(w); d && d->isVisible()) return d;
        return static_cast<QDialog *>(nullptr);
    };
    // A modal dialog blocks its caller, so the answer is queued first and runs from the dialog's
    // own event loop. The lambda copies the function and the button name because responder has
    // returned by then.
    QTimer::singleShot(0, [=] {
        QDialog *d = arriba();
        if (!d) {
            ADD_FAILURE() << "no dialog";
            return;
        }
        Rellenar(*d);
        auto *b = d->findChild<QPushButton *>(QLatin1String(Boton));
        if (!b) {
            ADD_FAILURE() << Boton;
            return;
        }
        b->click();
    });
    // Also covers the early returns above: if the button is not found, the dialog would otherwise
    // stay open. Rejecting it lets the blocked call return.
    QTimer::singleShot(3000, [=] {
        if (QDialog *d = arriba()) d->reject();
    });
}

// The page set-up and the print options: accepted, the choice is kept; cancelled, nothing changes.
TEST(DialogosImpresion, AceptarGuardaLaEleccionYCancelarNoCambiaNada) {
    struct Caso {
        const char *boton;
        const char *texto;
        // Serves both as the result expected from the dialog function and as whether the settings
        // should have changed.
        bool aceptado;
    };
    for (const Caso &k : {Caso{"BotonAceptar", "Aceptar", true}, Caso{"BotonCancelar", "Cancelar", false}}) {
        SCOPED_TRACE(k.boton);
        pivot::PrintSettings s;
        // An untouched default copy, against which the cancelled case is compared.
        const pivot::PrintSettings antes;
        QString texto;
        responder(k.boton, [&](QDialog &d) {
            EXPECT_EQ(d.objectName(), QStringLiteral("ConfigurarPagina"));
            d.findChild<QDoubleSpinBox *>(QStringLiteral("EditMargenIzquierdo"))->setValue(20);
            d.findChild<QRadioButton *>(QStringLiteral("RadioHorizontal"))->setChecked(true);
            // The caption is read while the dialog is up and compared after it has closed. The
            // lambda may hold locals by reference because the dialog call below does not return
            // until it is answered.
            texto = d.findChild<QPushButton *>(QLatin1String(k.boton))->text();
        });
        EXPECT_EQ(pivot::pageSetupDialog(nullptr, s), k.aceptado);
        EXPECT_EQ(texto, QLatin1String(k.texto));
        EXPECT_DOUBLE_EQ(s.marginLeft, k.aceptado ? 20 : antes.marginLeft);
        // Works for both cases because the default is portrait: true only if the choice was
        // accepted.
        EXPECT_EQ(s.landscape, k.aceptado);
        // Emptied so that the caption of the first dialog cannot pass for that of the second.
        texto.clear();
        responder(k.boton, [&](QDialog &d) {
            EXPECT_EQ(d.objectName(), QStringLiteral("OpcionesImpresion"));
            d.findChild<QLineEdit *>(QStringLiteral("EditTitulo"))->setText(QStringLiteral("Ventas"));
            d.findChild<QCheckBox *>(QStringLiteral("CheckBoxSombreado"))->setChecked(false);
            texto = d.findChild<QPushButton *>(QLatin1String(k.boton))->text();
        });
        EXPECT_EQ(pivot::printOptionsDialog(nullptr, s), k.aceptado);
        EXPECT_EQ(texto, QLatin1String(k.texto));
        EXPECT_EQ(s.title, k.aceptado ? QStringLiteral("Ventas") : QString());
        // The reverse of the orientation: shading is on by default and the dialog turns it off, so
        // accepting leaves false and cancelling leaves true.
        EXPECT_EQ(s.shading, !k.aceptado);
    }
}

}  // namespace

int main(int argc, char **argv) {
    // Has to be set before the QApplication is built, since its constructor picks the platform
    // plugin. Offscreen lets the widgets be shown and painted without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // The tests written below main run too, because gtest registers them during static
    // initialisation, before main starts.
    return RUN_ALL_TESTS();
}

// The print of a grid whose row headers are narrow (a year) under filters with
// long captions, as the concept analysis has them: every filter's caption and
// what it keeps are printed whole, and so is every figure, the bold totals of
// millions included; the exports of a tree of totals put each level in a
// column of its own, with the years as numbers.
TEST(VistasPivoteImpresion, LosFiltrosYLasCifrasSeImprimenEnteros) {
    db::MemoryDataSet m;
    m.addFieldDef(QStringLiteral("ANIO"), db::FieldType::Integer);
    m.addFieldDef(QStringLiteral("CLIENTE"), db::FieldType::String, 30);
    m.addFieldDef(QStringLiteral("TIPO"), db::FieldType::String, 10);
    m.addFieldDef(QStringLiteral("IMPORTE"), db::FieldType::Float);
    m.open();
    for (int i = 0; i < 8; ++i) {
        m.append();
        // Year by i % 2 and customer by i % 3 give all 6 pairs within the first six records; the
        // last two repeat pairs already seen.
        m.fieldByName(QStringLiteral("ANIO")).setValue(2025 + i % 2);
        m.fieldByName(QStringLiteral("CLIENTE")).setValue(QStringLiteral("Cliente %1").arg(i % 3));
        m.fieldByName(QStringLiteral("TIPO")).setValue(QStringLiteral("T%1").arg(i % 2));
        m.fieldByName(QStringLiteral("IMPORTE")).setValue(1069919.55 + i);
        m.post();
    }
    pivot::PivotGrid grid;
    grid.engine().beginUpdate();
    // The captions carry blanks at both ends on purpose. The print is searched for the trimmed
    // text, and the workbook must have no text in column A that begins with a blank.
    grid.addField(QStringLiteral("fAnio"), QStringLiteral("ANIO"), QStringLiteral("  Periodo  "), Area::Row);
    grid.addField(QStringLiteral("fCliente"), QStringLiteral("CLIENTE"), QStringLiteral("  Cliente  "), Area::Row);
    const QStringList filtros = {QStringLiteral("  Contrato Tipo Cód.  "),
                                 QStringLiteral("  Contabilidad Cod. Facturación  "),
                                 QStringLiteral("  Concepto Cód.  "), QStringLiteral("  Cód. Postal  ")};
    for (int i = 0; i < filtros.size(); ++i)
        grid.addField(QStringLiteral("fFiltro%1").arg(i), QStringLiteral("TIPO"), filtros[i], Area::Filter);
    grid.addField(QStringLiteral("fImporte"), QStringLiteral("IMPORTE"), QStringLiteral("Importe"), Area::Data)
        ->setDisplayFormat(QStringLiteral("#,##0.00"));
    grid.setStore(pivot::ColumnStore::fromDataSet(m));
    grid.engine().endUpdate();
    grid.collapseAll(Area::Row);
    pivot::PrintSettings ps;
    ps.fontSize = 7;
    const auto doc = pivot::preparePrint(grid, ps);
    ASSERT_GT(doc->pageCount(), 0);
    const QStringList textos = doc->pageTexts(0);
    for (const QString &f : filtros)
        EXPECT_TRUE(textos.contains(f.trimmed())) << f.toStdString() << ": " << textos.join(" | ").toStdString();
    // No filter excludes anything, so this is the text printed for what they keep.
    EXPECT_TRUE(textos.contains(QStringLiteral("(Todos)")));
    // An ellipsis would mean that a text had been cut to fit its cell.
    for (const QString &t : textos) EXPECT_FALSE(t.contains(QStringLiteral("…"))) << t.toStdString();
    // The grand total: 8 * 1069919.55 + (0 + 1 + ... + 7) = 8559356.40 + 28 = 8559384.40, with a
    // dot for thousands and a comma for decimals.
    EXPECT_TRUE(textos.contains(QStringLiteral("8.559.384,40"))) << textos.join(" | ").toStdString();

    // Each level in a column of its own, the years as numbers.
    grid.engine().rowTotalsLocation = pivot::TotalsLocation::Tree;
    // The location above is a plain member, so the engine has to be told that it changed before
    // the export.
    grid.engine().optionsChanged();
    QTemporaryDir dir;
    const QString libro = dir.filePath(QStringLiteral("arbol.xlsx"));
    pivot::exportGrid(grid, pivot::ExportFormat::Xlsx, libro, QStringLiteral("Análisis de prueba"));
    const xlsxtest::Libro x(libro);
    ASSERT_TRUE(x.valido());
    EXPECT_EQ(x.nombreHoja(), QStringLiteral("Análisis de prueba"));
    int anios = 0, clientes = 0;
    for (int fila = 1; fila <= x.filas(); ++fila) {
        const QString a = QStringLiteral("A%1").arg(fila), b = QStringLiteral("B%1").arg(fila);
        // Numbers in column A can only be years. Totals and captions are text there, and esCadena
        // leaves them out.
        if (x.tieneValor(a) && !x.esCadena(a)) {
            const double v = x.numero(a);
            EXPECT_TRUE(v == 2025 || v == 2026) << v;
            ++anios;
        }
        // The blank at the end of the prefix keeps the trimmed header "Cliente" from being counted
        // as a customer.
        if (x.esCadena(b) && x.texto(b).startsWith(QStringLiteral("Cliente "))) ++clientes;
        EXPECT_FALSE(x.esCadena(a) && x.texto(a).startsWith(QLatin1Char(' '))) << x.texto(a).toStdString();
    }
    // Each year stands once as a number and is not repeated beside its customers. Column B then
    // has 2 years by 3 customers, 6 names, although the grid was left folded.
    EXPECT_EQ(anios, 2);
    EXPECT_EQ(clientes, 6);
}

// The bar and line charts of a summary whose categories are long names (a
// concept of each year, a customer): every category's label on the axis is
// readable, the name itself or its beginning ended by "…" (never Qt's bare
// "..."), and the whole name is the tip of its bars; at a small size too.
TEST(VistasPivoteGrafico, LasCategoriasDeLasBarrasSeLeen) {
    db::MemoryDataSet m;
    m.addFieldDef(QStringLiteral("CATEGORIA"), db::FieldType::String, 80);
    m.addFieldDef(QStringLiteral("IMPORTE"), db::FieldType::Float);
    m.open();
    QStringList nombres;
    for (int i = 0; i < 9; ++i) {
        // The names differ only in one digit in the middle, the hardest case for shortening: a cut
        // that drops the middle makes them all read alike.
        nombres << QStringLiteral("2026 - MANTENIMIENTO INTEGRAL DE INSTALACIONES %1 - CUOTA ANUAL").arg(i);
        m.append();
        m.fieldByName(QStringLiteral("CATEGORIA")).setValue(nombres.back());
        m.fieldByName(QStringLiteral("IMPORTE")).setValue(1000.0 * (i + 1));
        m.post();
    }
    pivot::PivotChart grafico;
    grafico.setDataSet(&m);
    grafico.addDataGroup(QStringLiteral("CATEGORIA"));
    grafico.addSeries(QStringLiteral("IMPORTE"));
    for (const QSize tam : {QSize(900, 420), QSize(560, 300)})
        for (auto diagrama : {pivot::PivotChart::Diagram::Bar, pivot::PivotChart::Diagram::Line}) {
            SCOPED_TRACE(testing::Message() << tam.width() << "x" << tam.height() << " " << int(diagrama));
            grafico.resize(tam);
            grafico.show();
            grafico.setDiagram(diagrama);
            grafico.rebuild();
            // A few rounds let the resize and the layout settle, and grab then paints the widget,
            // so the scene is read in its final state.
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            grafico.grab();
            auto *vista = grafico.findChild<QChartView *>(QStringLiteral("VistaGrafico"));
            ASSERT_NE(vista, nullptr);
            QStringList vistos;
            // The scene gives every visible text, not just the category labels, so the search
            // below has to pick out those that fit a name.
            for (QGraphicsItem *it : vista->scene()->items()) {
                auto *t = qgraphicsitem_cast<QGraphicsTextItem *>(it);
                if (t && t->isVisible()) vistos << t->toPlainText();
            }
            // One label a name: the name, or its beginning and its end about a "…" (after
            // its number when the ends alone read alike); each label another. A small
            // chart of lines has room for little more than the number.
            const bool apretado = diagrama == pivot::PivotChart::Diagram::Line && tam.height() < 400;
            QSet<QString> rotulos;
            for (int i = 0; i < nombres.size(); ++i) {
                const QString &n = nombres[i];
                QString suyo;
                for (const QString &v : vistos) {
                    const QString orden = QStringLiteral("%1. ").arg(i + 1);
                    const QString sin = v.startsWith(orden) ? v.mid(orden.size()) : v;
                    // Splits at the first "…". For the third name, "3. 2026 - …2 - CUOTA ANUAL"
                    // loses its "3. " and gives the head "2026 - " and the tail "2 - CUOTA ANUAL".
                    // A label cut at its end has an empty tail, which fits any name.
                    const QString cabeza = sin.section(QStringLiteral("…"), 0, 0),
                                  cola = sin.section(QStringLiteral("…"), 1);
                    // Digits count as a number only when a dot and a blank follow, so the "2026 -
                    // " that opens each name is not taken for one. A label with another category's
                    // number is passed over.
                    const bool numerada = QRegularExpression("^\\d+\\. ").match(v).hasMatch();
                    if (numerada && !v.startsWith(orden)) continue;
                    // The first label that fits and is not yet claimed is taken. Claimed ones are
                    // refused, so two categories with the same text on the axis leave the second
                    // without a label and the test fails.
                    if ((v == n || (sin.contains(QStringLiteral("…")) && cabeza.size() >= (apretado ? 1 : 6) &&
                                    n.startsWith(cabeza) && n.endsWith(cola))) &&
                        !rotulos.contains(v) && suyo.isEmpty())
                        suyo = v;
                }
                EXPECT_FALSE(suyo.isEmpty()) << n.toStdString() << " entre: " << vistos.join(" | ").toStdString();
                if (!suyo.isEmpty()) rotulos.insert(suyo);
            }
            EXPECT_EQ(rotulos.size(), nombres.size()) << vistos.join(" | ").toStdString();
            for (const QString &v : vistos)
                EXPECT_FALSE(v == QStringLiteral("...") || v.endsWith(QStringLiteral("..."))) << v.toStdString();
            // The whole name of a category, for its tip.
            EXPECT_EQ(grafico.categories(), nombres);
        }
}
