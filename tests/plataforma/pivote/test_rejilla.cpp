// The pivot grid on the offscreen platform: painted headers and their expand
// buttons, moves between areas as each field allows, the customization list,
// the check-list filter, the drawing hooks and the header areas.
#include "plataforma/datos/memorydataset.h"
#include "plataforma/pivote/grid.h"
#include "plataforma/pivote/gridparts.h"
#include "tests/fixture/aspecto.h"

#include <QApplication>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using pivot::Area;

class RejillaTest : public ::testing::Test {
protected:
    // The fields the grid lays out: zone, year, class and two amounts.
    static void AbrirCampos(db::MemoryDataSet &m) {
        m.addFieldDef(QStringLiteral("ZONA"), db::FieldType::String, 10);
        m.addFieldDef(QStringLiteral("ANIO"), db::FieldType::Integer);
        m.addFieldDef(QStringLiteral("CLASE"), db::FieldType::String, 5);
        m.addFieldDef(QStringLiteral("IMPORTE"), db::FieldType::Float);
        m.addFieldDef(QStringLiteral("UNIDADES"), db::FieldType::Float);
        m.open();
    }
    void SetUp() override {
        db::MemoryDataSet m;
        AbrirCampos(m);
        const QStringList zonas = {QStringLiteral("Norte"), QStringLiteral("Sur"), QStringLiteral("Este")};
        for (int i = 0; i < 120; ++i) {
            m.append();
            m.fieldByName(QStringLiteral("ZONA")).setValue(zonas[i % 3]);
            m.fieldByName(QStringLiteral("ANIO")).setValue(2020 + (i / 3) % 2);
            m.fieldByName(QStringLiteral("CLASE")).setValue(QStringLiteral("K%1").arg(i % 4));
            m.fieldByName(QStringLiteral("IMPORTE")).setValue(i * 1.5);
            m.fieldByName(QStringLiteral("UNIDADES")).setValue(i % 7 == 0 ? 0.0 : 1.0);
            m.post();
        }
        grid_.engine().beginUpdate();
        zona_ = grid_.addField(QStringLiteral("fZona"), QStringLiteral("ZONA"), QStringLiteral("Zona"), Area::Row);
        anio_ = grid_.addField(QStringLiteral("fAnio"), QStringLiteral("ANIO"), QStringLiteral("Año"), Area::Row);
        clase_ =
            grid_.addField(QStringLiteral("fClase"), QStringLiteral("CLASE"), QStringLiteral("Clase"), Area::Column);
        importe_ = grid_.addField(QStringLiteral("fImporte"), QStringLiteral("IMPORTE"), QStringLiteral("Importe"),
                                  Area::Data);
        unidades_ = grid_.addField(QStringLiteral("fUnidades"), QStringLiteral("UNIDADES"), QStringLiteral("Unidades"),
                                   Area::Data);
        oculto_ = grid_.addField(QStringLiteral("fOculto"), QStringLiteral("CLASE"), QStringLiteral("Oculto"),
                                 Area::Filter, false);
        for (pivot::Field *f : {zona_, anio_, clase_, oculto_})
            f->setAllowedAreas(pivot::AllowRow | pivot::AllowColumn | pivot::AllowFilter);
        for (pivot::Field *f : {importe_, unidades_}) {
            f->setAllowedAreas(pivot::AllowData);
            f->setDisplayFormat(QStringLiteral("#,##0.00"));
        }
        grid_.setStore(pivot::ColumnStore::fromDataSet(m));
        grid_.engine().endUpdate();
        grid_.setRowGrandTotalText(QStringLiteral("  Totales Generales"));
        grid_.resize(1000, 600);
        grid_.show();
        QCoreApplication::processEvents();
    }
    pivot::AxisHeader *cabecera(Qt::Orientation o) {
        QTableView *v = grid_.view();
        return static_cast<pivot::AxisHeader *>(o == Qt::Vertical ? v->verticalHeader() : v->horizontalHeader());
    }

    pivot::PivotGrid grid_;
    pivot::Field *zona_, *anio_, *clase_, *importe_, *unidades_, *oculto_;
};

TEST_F(RejillaTest, CabecerasDeVariosNivelesConSusCeldasCombinadas) {
    const auto filas = cabecera(Qt::Vertical)->cells();
    // Level 0: each zone spans its two years and its total line comes next; level 1: the years.
    const auto nivel0 = std::count_if(filas.begin(), filas.end(), [](const auto &c) { return c.draw.level == 0; });
    EXPECT_EQ(nivel0, 3 + 3 + 1);  // three zones, three totals, the grand total
    const auto &primera = filas.front();
    EXPECT_EQ(primera.draw.text, QStringLiteral("Este"));
    EXPECT_TRUE(primera.draw.expandable && primera.draw.expanded);
    EXPECT_EQ(primera.rect.height(), 2 * grid_.view()->verticalHeader()->sectionSize(0));
    EXPECT_FALSE(primera.glyph.isEmpty());
    bool total = false, general = false;
    for (const auto &c : filas) {
        total = total || (c.draw.total && c.draw.text == QStringLiteral("Este Total"));
        general = general || (c.draw.grandTotal && c.draw.text == QStringLiteral("  Totales Generales") &&
                              c.rect.width() == grid_.rowHeaderWidth());
    }
    EXPECT_TRUE(total);
    EXPECT_TRUE(general);
    EXPECT_GE(grid_.rowHeaderWidth(), grid_.rowGrandTotalWidth());

    // Columns: the classes above, the two data fields below each.
    const auto cols = cabecera(Qt::Horizontal)->cells();
    ASSERT_GE(cols.size(), 2u);
    EXPECT_EQ(cols[0].draw.text, QStringLiteral("K0"));
    EXPECT_EQ(cols[0].draw.level, 0);
    EXPECT_EQ(cols[0].rect.width(), importe_->width() + unidades_->width());
    EXPECT_EQ(cabecera(Qt::Horizontal)->sizeHint().height(), 2 * grid_.rowHeight());
    bool datos = false;
    for (const auto &c : cols) datos = datos || (c.draw.level == 1 && c.draw.text == QStringLiteral("Unidades"));
    EXPECT_TRUE(datos);
}

TEST_F(RejillaTest, ElBotonDeLaCabeceraPliegaYDespliegaElMiembro) {
    const int antes = grid_.model()->rowCount();
    const auto c = cabecera(Qt::Vertical)->cells().front();
    QTest::mouseClick(cabecera(Qt::Vertical)->viewport(), Qt::LeftButton, {}, c.glyph.center());
    EXPECT_EQ(grid_.model()->rowCount(), antes - 2);  // two years and a total become one line
    const auto plegada = cabecera(Qt::Vertical)->cells().front();
    EXPECT_EQ(plegada.draw.text, QStringLiteral("Este"));
    EXPECT_FALSE(plegada.draw.expanded);
    EXPECT_EQ(plegada.rect.width(), grid_.rowHeaderWidth());
    QTest::mouseDClick(cabecera(Qt::Vertical)->viewport(), Qt::LeftButton, {}, plegada.rect.center());
    EXPECT_EQ(grid_.model()->rowCount(), antes);
}

TEST_F(RejillaTest, MoverCamposRespetaLasAreasPermitidasYAvisa) {
    QSignalSpy movido(&grid_, &pivot::PivotGrid::fieldMoved);
    EXPECT_FALSE(grid_.userMoveField(importe_, Area::Row, 0));
    EXPECT_EQ(importe_->area(), Area::Data);
    EXPECT_EQ(movido.count(), 0);
    // To the front of the columns; the hidden field in the filter area keeps its place there.
    ASSERT_TRUE(grid_.userMoveField(anio_, Area::Column, 0));
    EXPECT_EQ(movido.count(), 1);
    EXPECT_EQ(anio_->area(), Area::Column);
    EXPECT_EQ(anio_->areaIndex(), 0);
    EXPECT_EQ(grid_.result()->columns().fields.front(), anio_);
    // A visible index after the last button goes after the last visible field, before hidden ones.
    ASSERT_TRUE(grid_.userMoveField(zona_, Area::Filter, 5));
    EXPECT_EQ(zona_->areaIndex(), 1);
    EXPECT_EQ(oculto_->areaIndex(), 0);
    // Hiding through the customization list, and back by a double click there.
    grid_.showCustomization(QRect(10, 10, 220, 400));
    auto *lista = static_cast<pivot::CustomizationForm *>(grid_.customizationForm())->list();
    EXPECT_EQ(lista->count(), 1);
    grid_.userHideField(clase_);
    ASSERT_EQ(lista->count(), 2);
    // In the fields' order.
    EXPECT_EQ(lista->item(0)->text(), QStringLiteral("Clase"));
    EXPECT_EQ(lista->item(1)->text(), QStringLiteral("Oculto"));
    emit lista->itemDoubleClicked(lista->item(0));
    EXPECT_TRUE(clase_->visible());
    EXPECT_EQ(lista->count(), 1);
    // A data field hidden from the list too is not offered.
    unidades_->setHiddenFromCustomization(true);
    unidades_->setVisible(false);
    EXPECT_EQ(lista->count(), 1);

    // "Añadir a": the field chosen to the end of the area chosen, if it may stand there.
    auto *forma = static_cast<pivot::CustomizationForm *>(grid_.customizationForm());
    lista->setCurrentRow(0);
    forma->areaChoice()->setCurrentText(QStringLiteral("Datos"));
    EXPECT_FALSE(forma->addButton()->isEnabled());
    forma->areaChoice()->setCurrentText(QStringLiteral("Columnas"));
    ASSERT_TRUE(forma->addButton()->isEnabled());
    const int antes = movido.count();
    forma->addButton()->click();
    EXPECT_EQ(movido.count(), antes + 1);
    EXPECT_TRUE(oculto_->visible());
    EXPECT_EQ(oculto_->area(), Area::Column);
    EXPECT_EQ(grid_.result()->columns().fields.back(), oculto_);
    EXPECT_EQ(lista->count(), 0);
    EXPECT_FALSE(forma->addButton()->isEnabled());
}

TEST_F(RejillaTest, FiltroDeListaDeValores) {
    pivot::FilterPopup filtro(&grid_, zona_);
    QListWidget *l = filtro.list();
    ASSERT_EQ(l->count(), 4);  // "(Mostrar Todos)" and the three zones, in order
    EXPECT_EQ(l->item(1)->text(), QStringLiteral("Este"));
    l->item(3)->setCheckState(Qt::Unchecked);  // Sur
    EXPECT_EQ(l->item(0)->checkState(), Qt::PartiallyChecked);
    filtro.accept();
    EXPECT_EQ(zona_->filterExcluded(), QSet<QString>{pivot::valueKey(QStringLiteral("Sur"))});
    EXPECT_EQ(grid_.result()->factCount(), 80);
    // Reopened, it shows the state; "(Mostrar Todos)" ticks everything again.
    pivot::FilterPopup otro(&grid_, zona_);
    EXPECT_EQ(otro.list()->item(3)->checkState(), Qt::Unchecked);
    otro.list()->item(0)->setCheckState(Qt::Checked);
    EXPECT_EQ(otro.list()->item(3)->checkState(), Qt::Checked);
    otro.accept();
    EXPECT_FALSE(zona_->hasFilter());
}

TEST_F(RejillaTest, GanchosDeDibujoYSeleccionMultiple) {
    int celdas = 0, totales = 0, cabeceras = 0;
    grid_.onCustomDrawCell = [&](pivot::CellDraw &c) {
        ++celdas;
        if (c.rowKind == pivot::Result::LineKind::GrandTotal) {
            ++totales;
            c.background = QColor(239, 239, 248);
        }
        if (c.value == 0) c.text.clear();
    };
    grid_.onCustomDrawRowHeader = [&](pivot::HeaderDraw &h) {
        ++cabeceras;
        if (h.expanded) h.background = QColor(215, 226, 244);
    };
    const QImage img = grid_.grab().toImage();
    EXPECT_GT(celdas, 0);
    EXPECT_GT(cabeceras, 0);
    EXPECT_FALSE(img.isNull());
    // For a look at it: TARVO_CAPTURA_REJILLA names the PNG.
    if (qEnvironmentVariableIsSet("TARVO_CAPTURA_REJILLA")) img.save(qEnvironmentVariable("TARVO_CAPTURA_REJILLA"));
    // Several cells at once.
    QTableView *v = grid_.view();
    v->selectionModel()->select(grid_.model()->index(0, 0), QItemSelectionModel::Select);
    v->selectionModel()->select(grid_.model()->index(1, 1), QItemSelectionModel::Select);
    EXPECT_EQ(grid_.selectedCells().size(), 2);
    grid_.setFocusedCell(2, 3);
    EXPECT_EQ(grid_.focusedCell().row(), 2);
    EXPECT_EQ(grid_.focusedCell().column(), 3);
}

TEST_F(RejillaTest, LasAreasDeCabeceraVuelvenAunqueFalleLoDeEnMedio) {
    const int todas = grid_.headerAreas();
    try {
        pivot::HeaderAreasGuard g(grid_, pivot::PivotGrid::RowHeaders);
        EXPECT_FALSE(grid_.headerAreaVisible(pivot::PivotGrid::FilterArea));
        EXPECT_FALSE(grid_.bar(Area::Filter)->isVisible());
        EXPECT_FALSE(grid_.bar(Area::Column)->shown());
        throw std::runtime_error("disco lleno");
    } catch (const std::runtime_error &) {
    }
    EXPECT_EQ(grid_.headerAreas(), todas);
    EXPECT_TRUE(grid_.bar(Area::Filter)->isVisible());
    EXPECT_TRUE(grid_.bar(Area::Column)->shown());
}

TEST_F(RejillaTest, LaBarraDeDatosEnvuelveYTodosSusBotonesSeAlcanzan) {
    // Many data fields in a bar only as wide as the row headers: they go on more lines, never past its edge.
    grid_.engine().beginUpdate();
    for (int i = 1; i <= 12; ++i) {
        pivot::Field *f = grid_.addField(QStringLiteral("fMes%1").arg(i), QStringLiteral("IMPORTE"),
                                         QStringLiteral("Importe del mes %1").arg(i), Area::Data);
        f->setAllowedAreas(pivot::AllowData);
    }
    grid_.engine().endUpdate();
    QCoreApplication::processEvents();
    pivot::FieldBar *datos = grid_.bar(Area::Data);
    const auto botones = datos->buttons();
    const auto rects = datos->layoutFor(datos->width());
    ASSERT_EQ(botones.size(), 14u);
    ASSERT_EQ(rects.size(), botones.size());
    EXPECT_GT(rects.back().top(), rects.front().top());
    for (size_t i = 0; i < rects.size(); ++i) {
        EXPECT_TRUE(datos->rect().contains(rects[i]))
            << "botón " << i << " en (" << rects[i].x() << ", " << rects[i].y() << "), barra de " << datos->width()
            << " x " << datos->height();
        // A click on the button's middle reaches it: the drop index before it is its own.
        EXPECT_EQ(datos->indexAt(rects[i].topLeft() + QPoint(2, 2)), int(i));
    }
    // The bar is tall enough for its lines, the column bar beside it as tall, and the body below both.
    pivot::FieldBar *columnas = grid_.bar(Area::Column);
    EXPECT_EQ(columnas->geometry().height(), datos->geometry().height());
    EXPECT_GE(grid_.view()->geometry().top(), datos->geometry().bottom());
    // Back to two fields, the bar is one line again.
    grid_.engine().beginUpdate();
    for (int i = 1; i <= 12; ++i) grid_.field(QStringLiteral("fMes%1").arg(i))->setVisible(false);
    grid_.engine().endUpdate();
    QCoreApplication::processEvents();
    EXPECT_EQ(datos->height(), datos->sizeHint().height());
}

}  // namespace

int main(int argc, char **argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

// A data column narrower than its caption (the design's widths fit another
// font) widens to show it whole, blanks included, in every header cell that
// names it; a wider one keeps its width.
TEST_F(RejillaTest, UnaColumnaDeDatosNoCortaSuTitulo) {
    grid_.engine().beginUpdate();
    importe_->setCaption(QStringLiteral("  Importe Concepto Facturado  "));
    importe_->setWidth(60);
    unidades_->setWidth(200);
    grid_.engine().endUpdate();
    QCoreApplication::processEvents();
    const QFontMetrics fm(cabecera(Qt::Horizontal)->font());
    int vistas = 0;
    for (const auto &c : cabecera(Qt::Horizontal)->cells()) {
        if (c.draw.text == importe_->caption()) {
            ++vistas;
            EXPECT_GE(c.rect.width() - 10, fm.horizontalAdvance(c.draw.text)) << c.rect.width();
        } else if (c.draw.text == unidades_->caption()) {
            EXPECT_EQ(c.rect.width(), 200);
        }
    }
    EXPECT_GT(vistas, 0);
}

// Figures of millions in columns designed for thousands, drawn as the analyses
// draw them (grand totals two points larger and bold, zeros empty, selected
// cells bold): each is painted whole inside its cell at the column's width,
// and a column the user narrows comes back to its widest figure.
TEST_F(RejillaTest, UnaCifraNuncaPierdeSusDigitos) {
    db::MemoryDataSet m;
    AbrirCampos(m);
    // 8.559.356,42 in all, and a loss that gives a long negative figure.
    const double importes[] = {4279678.21, 4279678.21, -729389.90, 729389.90, 108491.32, -108491.32};
    for (int i = 0; i < 6; ++i) {
        m.append();
        m.fieldByName(QStringLiteral("ZONA")).setValue(i < 3 ? QStringLiteral("Norte") : QStringLiteral("Sur"));
        m.fieldByName(QStringLiteral("ANIO")).setValue(2025 + i % 2);
        m.fieldByName(QStringLiteral("CLASE")).setValue(QStringLiteral("K%1").arg(i % 2));
        m.fieldByName(QStringLiteral("IMPORTE")).setValue(importes[i]);
        m.fieldByName(QStringLiteral("UNIDADES")).setValue(0.0);
        m.post();
    }
    grid_.onCustomDrawCell = [](pivot::CellDraw &c) {
        if (c.rowKind == pivot::Result::LineKind::GrandTotal) {
            c.font.setPointSizeF(c.font.pointSizeF() + 2);
            c.font.setBold(true);
        }
        if (c.selected) c.font.setBold(true);
        if (c.value == 0) c.text.clear();
    };
    grid_.engine().beginUpdate();
    importe_->setWidth(90);
    unidades_->setWidth(40);
    grid_.setStore(pivot::ColumnStore::fromDataSet(m));
    grid_.engine().endUpdate();
    QCoreApplication::processEvents();
    const QStringList fallos = aspecto::CifrasMalPintadas(&grid_, QStringLiteral("rejilla"));
    EXPECT_TRUE(fallos.isEmpty()) << fallos.join('\n').toStdString();
    // The grand total is there, whole.
    auto *delegado = static_cast<pivot::CellDelegate *>(grid_.view()->itemDelegate());
    const int filas = grid_.model()->rowCount(), columnas = grid_.model()->columnCount();
    QStringList textos;
    for (int c = 0; c < columnas; ++c) textos << delegado->shownText(grid_.model()->index(filas - 1, c));
    EXPECT_TRUE(textos.contains(QStringLiteral("8.559.356,42"))) << textos.join(' ').toStdString();
    // Narrowed by the user, a column keeps room for its widest figure.
    grid_.view()->horizontalHeader()->resizeSection(columnas - 2, 30);
    QCoreApplication::processEvents();
    EXPECT_GE(grid_.view()->columnWidth(columnas - 2),
              delegado->neededWidth(grid_.model()->index(filas - 1, columnas - 2)));
    const QStringList despues = aspecto::CifrasMalPintadas(&grid_, QStringLiteral("rejilla estrechada"));
    EXPECT_TRUE(despues.isEmpty()) << despues.join('\n').toStdString();
}
