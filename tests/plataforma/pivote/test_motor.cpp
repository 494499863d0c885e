// The pivot engine over a column store: cells and totals against a plain
// recount of the rows, expansion, filters, summaries, member order, the saved
// layout and the rows behind a cell; and the store read from a statement.
#include "plataforma/datos/memorydataset.h"
#include "plataforma/fb/fb.h"
#include "plataforma/pivote/engine.h"
#include "plataforma/pivote/model.h"
#include "plataforma/sistema/format.h"
#include "tests/fixture/fixture.h"

#include <QDateTime>
#include <QMap>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using pivot::Area;
using pivot::Result;

struct Hecho {
    QVariant a, b, c;
    double x;
    QVariant y;  // may be null
};

// A table of facts with a NULL member, repeated members and a null measure.
std::vector<Hecho> hechos(int n, unsigned semilla = 7) {
    QRandomGenerator g(semilla);
    const QStringList as = {QStringLiteral("Norte"), QStringLiteral("Sur"), QStringLiteral("este"),
                            QStringLiteral("Oeste")};
    std::vector<Hecho> r;
    for (int i = 0; i < n; ++i) {
        Hecho h;
        const int ia = int(g.bounded(5));
        h.a = ia == 4 ? QVariant() : QVariant(as[ia]);
        h.b = int(2018 + g.bounded(4));
        h.c = QStringLiteral("C%1").arg(g.bounded(3));
        h.x = double(g.bounded(10000)) / 100.0 - 20;
        h.y = g.bounded(6) == 0 ? QVariant() : QVariant(double(g.bounded(50)));
        r.push_back(h);
    }
    return r;
}

std::shared_ptr<pivot::ColumnStore> almacen(const std::vector<Hecho> &hs) {
    db::MemoryDataSet m;
    m.addFieldDef(QStringLiteral("A"), db::FieldType::String, 20);
    m.addFieldDef(QStringLiteral("B"), db::FieldType::Integer);
    m.addFieldDef(QStringLiteral("C"), db::FieldType::String, 5);
    m.addFieldDef(QStringLiteral("X"), db::FieldType::Float);
    m.addFieldDef(QStringLiteral("Y"), db::FieldType::Float);
    m.open();
    for (const Hecho &h : hs) {
        m.append();
        m.fieldByName(QStringLiteral("A")).setValue(h.a);
        m.fieldByName(QStringLiteral("B")).setValue(h.b);
        m.fieldByName(QStringLiteral("C")).setValue(h.c);
        m.fieldByName(QStringLiteral("X")).setValue(h.x);
        m.fieldByName(QStringLiteral("Y")).setValue(h.y);
        m.post();
    }
    return pivot::ColumnStore::fromDataSet(m);
}

class MotorTest : public ::testing::Test {
protected:
    void SetUp() override {
        datos_ = hechos(3000);
        motor_.beginUpdate();
        a_ = motor_.addField(QStringLiteral("CampoA"), QStringLiteral("A"), QStringLiteral("Zona"), Area::Row);
        b_ = motor_.addField(QStringLiteral("CampoB"), QStringLiteral("B"), QStringLiteral("Año"), Area::Row);
        c_ = motor_.addField(QStringLiteral("CampoC"), QStringLiteral("C"), QStringLiteral("Clase"), Area::Column);
        x_ = motor_.addField(QStringLiteral("CampoX"), QStringLiteral("X"), QStringLiteral("Importe"), Area::Data);
        y_ = motor_.addField(QStringLiteral("CampoY"), QStringLiteral("Y"), QStringLiteral("Cantidad"), Area::Data);
        for (pivot::Field *f : {a_, b_, c_})
            f->setAllowedAreas(pivot::AllowRow | pivot::AllowColumn | pivot::AllowFilter);
        for (pivot::Field *f : {x_, y_}) f->setAllowedAreas(pivot::AllowData);
        motor_.setStore(almacen(datos_));
        motor_.endUpdate();
    }

    // The member values on the path of an axis line.
    std::vector<QVariant> camino(const Result &r, const Result::Axis &eje, int linea) {
        std::vector<QVariant> v;
        for (int n = eje.lines[size_t(linea)].node; n > 0; n = eje.nodes[size_t(n)].parent)
            v.insert(v.begin(), r.member(eje, n));
        return v;
    }
    static QVariant valor(const Hecho &h, const pivot::Field *f) {
        if (f->column() == QLatin1String("A")) return h.a;
        if (f->column() == QLatin1String("B")) return h.b;
        return h.c;
    }
    static bool igual(const QVariant &a, const QVariant &b) {
        return a.isNull() ? b.isNull() : (!b.isNull() && a.toString() == b.toString());
    }
    // A recount of the rows matching both paths (and the excluded members of a field).
    struct Cuenta {
        double suma = 0;
        int filas = 0;
        int noNulos = 0;
        double sumaY = 0, minY = 1e300, maxY = -1e300;
    };
    Cuenta recontar(const Result &r, int fila, int col, const pivot::Field *filtrado = nullptr,
                    const QSet<QString> &fuera = {}) {
        const auto pf = camino(r, r.rows(), fila);
        const auto pc = camino(r, r.columns(), col);
        Cuenta c;
        for (const Hecho &h : datos_) {
            if (filtrado && fuera.contains(pivot::valueKey(valor(h, filtrado)))) continue;
            bool ok = true;
            for (size_t l = 0; l < pf.size() && ok; ++l) ok = igual(valor(h, r.rows().fields[l]), pf[l]);
            for (size_t l = 0; l < pc.size() && ok; ++l) ok = igual(valor(h, r.columns().fields[l]), pc[l]);
            if (!ok) continue;
            c.suma += h.x;
            ++c.filas;
            if (!h.y.isNull()) {
                ++c.noNulos;
                c.sumaY += h.y.toDouble();
                c.minY = std::min(c.minY, h.y.toDouble());
                c.maxY = std::max(c.maxY, h.y.toDouble());
            }
        }
        return c;
    }
    void comprobarCeldas(const pivot::Field *filtrado = nullptr, const QSet<QString> &fuera = {}) {
        const auto r = motor_.result();
        ASSERT_GT(r->rows().lines.size(), 1u);
        for (int i = 0; i < int(r->rows().lines.size()); ++i)
            for (int j = 0; j < int(r->columns().lines.size()); ++j) {
                const Cuenta c = recontar(*r, i, j, filtrado, fuera);
                const double v = r->value(i, j, 0);
                if (c.filas == 0) {
                    EXPECT_TRUE(std::isnan(v)) << i << "," << j;
                    continue;
                }
                EXPECT_NEAR(v, c.suma, 1e-6)
                    << r->lineText(r->rows(), i).toStdString() << " / " << r->lineText(r->columns(), j).toStdString();
                EXPECT_EQ(r->cellRows(i, j), c.filas);
            }
    }

    std::vector<Hecho> datos_;
    pivot::PivotEngine motor_;
    pivot::Field *a_, *b_, *c_, *x_, *y_;
};

TEST_F(MotorTest, CeldasSubtotalesYTotalesGeneralesCuadranConLasFilas) {
    const auto r = motor_.result();
    // Four zones and the NULL one, each with its years and its total line, then the grand total.
    const auto &lineas = r->rows().lines;
    EXPECT_EQ(lineas.back().kind, Result::LineKind::GrandTotal);
    EXPECT_EQ(std::count_if(lineas.begin(), lineas.end(), [](auto l) { return l.kind == Result::LineKind::Total; }), 5);
    EXPECT_EQ(r->columns().lines.size(), 4u);  // three classes and the grand total
    EXPECT_EQ(r->factCount(), 3000);
    comprobarCeldas();
    // Members in order: NULL first, then without regard to case; the years ascending.
    EXPECT_TRUE(r->member(r->rows(), r->rows().nodes[size_t(lineas[0].node)].parent).isNull());
    EXPECT_EQ(r->lineText(r->rows(), 3), QStringLiteral("2021"));
    EXPECT_EQ(r->lineText(r->rows(), 4), QStringLiteral(" Total"));
    EXPECT_EQ(r->memberText(r->rows(), r->rows().nodes[size_t(lineas[5].node)].parent), QStringLiteral("este"));
}

TEST_F(MotorTest, ResumenesCuentaMinimoMaximoYMedia) {
    const auto total = [this](pivot::Summary s) {
        y_->setSummary(s);
        const auto r = motor_.result();
        return r->value(int(r->rows().lines.size()) - 1, int(r->columns().lines.size()) - 1, 1);
    };
    int n = 0;
    double suma = 0, mn = 1e300, mx = -1e300;
    for (const Hecho &h : datos_)
        if (!h.y.isNull()) {
            ++n;
            suma += h.y.toDouble();
            mn = std::min(mn, h.y.toDouble());
            mx = std::max(mx, h.y.toDouble());
        }
    EXPECT_NEAR(total(pivot::Summary::Sum), suma, 1e-6);
    EXPECT_EQ(total(pivot::Summary::Count), n);
    EXPECT_EQ(total(pivot::Summary::Min), mn);
    EXPECT_EQ(total(pivot::Summary::Max), mx);
    EXPECT_NEAR(total(pivot::Summary::Average), suma / n, 1e-9);
    // The same per cell, on the subtotals too.
    y_->setSummary(pivot::Summary::Average);
    const auto r = motor_.result();
    for (int i = 0; i < int(r->rows().lines.size()); ++i) {
        const Cuenta c = recontar(*r, i, 0);
        if (c.noNulos) {
            EXPECT_NEAR(r->value(i, 0, 1), c.sumaY / c.noNulos, 1e-9);
        }
    }
    // The text of a count carries no decimals, whatever the format.
    y_->setDisplayFormat(QStringLiteral("#,##0.00"));
    y_->setSummary(pivot::Summary::Count);
    pivot::PivotModel m(&motor_);
    EXPECT_EQ(m.cellText(m.rowCount() - 1, m.columnCount() - 1), sys::formatFloat(QStringLiteral("#,##0"), n));
    EXPECT_FALSE(m.cellText(m.rowCount() - 1, m.columnCount() - 1).contains(QLatin1Char(',')));
}

TEST_F(MotorTest, PlegarYDesplegarPorMiembroYParaTodos) {
    motor_.collapseAll(Area::Row);
    auto r = motor_.result();
    ASSERT_EQ(r->rows().lines.size(), 6u);  // five zones and the grand total
    comprobarCeldas();
    // One member opened: its years and its total line appear, the others stay folded.
    const QString zona = r->memberText(r->rows(), r->rows().lines[2].node);
    motor_.setLineExpanded(true, 2, true);
    r = motor_.result();
    ASSERT_EQ(r->rows().lines.size(), 6u + 4u);
    EXPECT_EQ(r->lineText(r->rows(), 6), zona + QStringLiteral(" Total"));
    comprobarCeldas();
    // The exception is kept by member: a change of data layout keeps it open.
    c_->setArea(Area::Filter);
    EXPECT_EQ(motor_.result()->rows().lines.size(), 10u);
    motor_.expandAll(Area::Row);
    EXPECT_EQ(motor_.result()->rows().lines.size(), 5u * 4u + 5u + 1u);
    // Row totals off: the subtotal lines go, the grand total stays.
    motor_.showRowTotals = false;
    motor_.optionsChanged();
    EXPECT_EQ(motor_.result()->rows().lines.size(), 5u * 4u + 1u);
}

TEST_F(MotorTest, TotalesEnArbolEnLaLineaDelPropioMiembro) {
    motor_.rowTotalsLocation = pivot::TotalsLocation::Tree;
    motor_.optionsChanged();
    const auto r = motor_.result();
    // Each zone's own line carries its total, its years below it; no total lines.
    EXPECT_EQ(r->rows().lines.size(), 5u + 5u * 4u + 1u);
    EXPECT_EQ(r->rows().lines[0].kind, Result::LineKind::Value);
    EXPECT_EQ(r->rows().nodes[size_t(r->rows().lines[0].node)].level, 0);
    comprobarCeldas();
}

TEST_F(MotorTest, ElFiltroDejaFueraLasFilasEnCeldasTotalesYFilasDetras) {
    // A member left out of a field in the filter area, then of a row field.
    for (pivot::Field *f : {c_, b_}) {
        if (f == c_) c_->setArea(Area::Filter);
        const QSet<QString> fuera = {pivot::valueKey(f == c_ ? QVariant(QStringLiteral("C1")) : QVariant(2019))};
        f->setFilterExcluded(fuera);
        comprobarCeldas(f, fuera);
        const auto r = motor_.result();
        int esperado = 0;
        for (const Hecho &h : datos_) esperado += fuera.contains(pivot::valueKey(valor(h, f))) ? 0 : 1;
        EXPECT_EQ(r->factCount(), esperado);
        // The rows behind every cell add up to it.
        for (int i = 0; i < int(r->rows().lines.size()); ++i) {
            const std::vector<int> detras = r->rowsBehind(i, 0);
            double suma = 0;
            for (int k : detras) {
                EXPECT_FALSE(
                    fuera.contains(pivot::valueKey(r->store()->value(r->store()->columnIndex(f->column()), k))));
                suma += r->store()->value(3, k).toDouble();
            }
            EXPECT_EQ(int(detras.size()), int(r->cellRows(i, 0)));
            if (!detras.empty()) {
                EXPECT_NEAR(suma, r->value(i, 0, 0), 1e-6);
            }
        }
        f->clearFilter();
    }
}

TEST_F(MotorTest, OrdenDescendenteDeMiembros) {
    b_->setSortOrder(pivot::SortOrder::Descending);
    const auto r = motor_.result();
    EXPECT_EQ(r->lineText(r->rows(), 0), QStringLiteral("2021"));
    EXPECT_EQ(r->lineText(r->rows(), 3), QStringLiteral("2018"));
    comprobarCeldas();
}

TEST_F(MotorTest, LaDisposicionGuardadaSeRecuperaExacta) {
    // Hidden fields keep their place in their area and count in its indexes.
    y_->setVisible(false);
    c_->setArea(Area::Row);
    a_->setAreaIndex(2);
    const std::vector<pivot::LayoutEntry> guardada = motor_.layout();
    ASSERT_EQ(guardada.size(), 5u);
    EXPECT_EQ(guardada[0].name, QStringLiteral("CampoA"));
    EXPECT_EQ(guardada[0].area, pivot::StoredRow);
    EXPECT_EQ(guardada[0].areaIndex, 2);
    EXPECT_EQ(guardada[4].area, pivot::StoredData);
    EXPECT_FALSE(guardada[4].visible);

    // Everything moved about, then the stored rows applied in their order.
    x_->setVisible(false);
    y_->setVisible(true);
    b_->setArea(Area::Filter);
    c_->setArea(Area::Column);
    a_->setAreaIndex(0);
    std::vector<pivot::LayoutEntry> filas = guardada;
    filas.push_back({QStringLiteral("NoExiste"), pivot::StoredRow, 0, true});
    EXPECT_EQ(motor_.applyLayout(filas), 5);
    const auto vuelta = motor_.layout();
    for (size_t i = 0; i < guardada.size(); ++i) {
        EXPECT_EQ(vuelta[i].name, guardada[i].name);
        EXPECT_EQ(vuelta[i].area, guardada[i].area) << i;
        EXPECT_EQ(vuelta[i].areaIndex, guardada[i].areaIndex) << i;
        EXPECT_EQ(vuelta[i].visible, guardada[i].visible) << i;
    }
    // A hidden data field of a view is also taken off the customization list, unless the view is the default one.
    EXPECT_TRUE(y_->hiddenFromCustomization());
    y_->setHiddenFromCustomization(false);
    motor_.applyLayout(guardada, false);
    EXPECT_FALSE(y_->hiddenFromCustomization());
    // A fact never leaves the data area, whatever the row says; an unknown code keeps the area.
    motor_.applyLayout({{QStringLiteral("CampoX"), pivot::StoredRow, 0, true}, {QStringLiteral("CampoB"), 9, 0, true}});
    EXPECT_EQ(x_->area(), Area::Data);
    EXPECT_EQ(b_->area(), Area::Row);
    EXPECT_EQ(b_->areaIndex(), 0);
}

TEST_F(MotorTest, ModeloDelCuerpo) {
    pivot::PivotModel m(&motor_);
    const auto r = motor_.result();
    EXPECT_EQ(m.rowCount(), int(r->rows().lines.size()));
    EXPECT_EQ(m.columnCount(), int(r->columns().lines.size()) * 2);
    // The data fields are the innermost column level.
    EXPECT_EQ(m.columnLine(3), 1);
    EXPECT_EQ(m.dataIndex(3), 1);
    x_->setDisplayFormat(QStringLiteral("#,##0.00"));
    const int fila = m.rowCount() - 1, col = m.columnCount() - 2;
    EXPECT_EQ(m.data(m.index(fila, col), Qt::DisplayRole).toString(),
              sys::formatFloat(QStringLiteral("#,##0.00"), r->value(fila, int(r->columns().lines.size()) - 1, 0)));
    EXPECT_TRUE(m.data(m.index(fila, col), Qt::DisplayRole).toString().contains(QLatin1Char(',')));
    EXPECT_EQ(m.headerData(fila, Qt::Vertical, Qt::DisplayRole).toString(), motor_.rowGrandTotalText);
}

class AlmacenSentenciaTest : public tarvo::test::DatabaseTest {};

TEST_F(AlmacenSentenciaTest, LeeCadaTipoDelBufferComoLoDescodificaLaSentencia) {
    db().executeImmediate(
        QStringLiteral("CREATE TABLE T (V VARCHAR(20), C CHAR(6), S SMALLINT, I INTEGER, D DOUBLE PRECISION, "
                       "N NUMERIC(15,2), F TIMESTAMP)"));
    fb::Transaction t(&db());
    t.start();
    {
        fb::Statement ins(&db(), &t);
        ins.prepare(QStringLiteral("INSERT INTO T VALUES (:V, :C, :S, :I, :D, :N, :F)"));
        const QDateTime f(QDate(2020, 2, 29), QTime(10, 30));
        const QList<QVariantList> filas = {
            {QStringLiteral("Año ñ"), QStringLiteral("AB"), 2019, 7, 1.5, 12.34, f},
            {QStringLiteral("Año ñ"), QStringLiteral("AB"), 2019, 7, 2.5, 0.1, f},
            {QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()},
            {QStringLiteral(""), QStringLiteral("X"), -3, 70000, -0.25, -5.5,
             QDateTime(QDate(1999, 1, 1), QTime(0, 0))},
            {QStringLiteral("Año ñ"), QStringLiteral("AB"), 2020, 7, 1.5, 12.34, f}};
        for (const auto &fila : filas) {
            for (int i = 0; i < fila.size(); ++i) ins.setParam(i, fila[i]);
            ins.execute();
        }
    }
    fb::Statement sel(&db(), &t);
    sel.prepare(QStringLiteral("SELECT * FROM T"));
    sel.open();
    QList<QVector<QVariant>> esperado;
    while (sel.fetch()) esperado << sel.row();
    sel.close();
    sel.open();
    const auto store = pivot::ColumnStore::fromStatement(sel);
    t.commit();
    ASSERT_EQ(store->rowCount(), 5);
    ASSERT_EQ(store->columnCount(), 7);
    for (int f = 0; f < 5; ++f)
        for (int c = 0; c < 7; ++c) {
            const QVariant e = esperado[f][c], v = store->value(c, f);
            EXPECT_EQ(e.isNull(), v.isNull()) << f << "," << c;
            if (!e.isNull()) {
                EXPECT_EQ(pivot::valueKey(v), pivot::valueKey(e)) << f << "," << c;
            }
        }
    // Members are decoded once: three names (NULL included) for four rows of text.
    EXPECT_EQ(store->members(0).memberCount(), 3);
    EXPECT_EQ(store->members(2).memberCount(), 4);
    EXPECT_EQ(store->column(4).type, db::FieldType::Float);
    // A double column gets its members when a field uses it so.
    EXPECT_EQ(store->members(4).memberCount(), 4);
}

}  // namespace
