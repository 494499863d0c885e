/*
 * Builds the pivot grid widget from four field bars, a table view and an engine with its model,
 * and keeps their sizes in step. A new engine result reaches resultChanged(), which lays
 * everything out again before telling listeners. Row header widths are measured on demand and
 * cached in anchosAuto_ until relayout() empties it. Field moves made by the user are translated
 * from button positions to engine positions, and the customization list is created only when first
 * asked for.
 */
#include "plataforma/pivote/grid.h"

#include "plataforma/pivote/gridparts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace pivot {

PivotGrid::PivotGrid(QWidget *parent) : QWidget(parent) {
    engine_ = new PivotEngine(this);
    model_ = new PivotModel(engine_, this);
    engine_->rowGrandTotalText = QStringLiteral("Total general");
    engine_->columnGrandTotalText = QStringLiteral("Total general");

    filterBar_ = new FieldBar(this, Area::Filter, this);
    filterBar_->setObjectName(QStringLiteral("AreaFiltros"));
    dataBar_ = new FieldBar(this, Area::Data, this);
    dataBar_->setObjectName(QStringLiteral("AreaDatos"));
    columnBar_ = new FieldBar(this, Area::Column, this);
    columnBar_->setObjectName(QStringLiteral("AreaColumnas"));
    view_ = new PivotView(this);
    view_->setObjectName(QStringLiteral("CuerpoPivote"));
    view_->setModel(model_);
    // The row bar is a child of the view and fills its corner, so the view has to exist first.
    rowBar_ = new FieldBar(this, Area::Row, view_);
    rowBar_->setObjectName(QStringLiteral("AreaFilas"));
    view_->setCorner(rowBar_);

    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(0, 0, 0, 0);
    capa->setSpacing(0);
    capa->addWidget(filterBar_);
    auto *fila = new QHBoxLayout;
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(0);
    fila->addWidget(dataBar_);
    fila->addWidget(columnBar_, 1);
    capa->addLayout(fila);
    capa->addWidget(view_, 1);

    connect(engine_, &PivotEngine::resultChanged, this, &PivotGrid::resultChanged);
    // Connected after setModel(), because setting a model gives the view a new selection model and
    // connections to the old one would be lost.
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { emit focusedCellChanged(); });
    connect(view_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { emit selectionChanged(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        // The reset forgets the current cell: the first one is focused again.
        if (model_->rowCount() > 0 && model_->columnCount() > 0 && !view_->currentIndex().isValid())
            view_->selectionModel()->setCurrentIndex(model_->index(0, 0), QItemSelectionModel::NoUpdate);
        // A selection model drops its current index on reset without signalling, so listeners are
        // told here. When the first cell was just focused they may hear it twice.
        emit focusedCellChanged();
    });
    // Run once by hand so that the bars and widths are laid out before the engine sends its first
    // signal.
    resultChanged();
}

PivotGrid::~PivotGrid() {
    // The QPointer turns null if the dialog was destroyed earlier, which prevents a second delete.
    if (customization_) delete customization_.data();
}

QTableView *PivotGrid::view() const { return view_; }

FieldBar *PivotGrid::bar(Area a) const {
    switch (a) {
        case Area::Filter:
            return filterBar_;
        case Area::Data:
            return dataBar_;
        case Area::Column:
            return columnBar_;
        case Area::Row:
            return rowBar_;
    }
    return nullptr;
}

void PivotGrid::setRowGrandTotalText(const QString &t) {
    engine_->rowGrandTotalText = t;
    engine_->optionsChanged();
}

void PivotGrid::setColumnGrandTotalText(const QString &t) {
    engine_->columnGrandTotalText = t;
    engine_->optionsChanged();
}

void PivotGrid::setRowGrandTotalWidth(int w) {
    if (w == rowGrandTotalWidth_) return;
    rowGrandTotalWidth_ = std::max(0, w);
    relayout();
}

// Bits are HeaderArea values. An unchanged mask returns early, so a HeaderAreasGuard that hides
// nothing new causes no relayout.
void PivotGrid::setHeaderAreas(int mask) {
    if (mask == areas_) return;
    areas_ = mask;
    filterBar_->setVisible(areas_ & FilterArea);
    dataBar_->setShown(areas_ & DataHeaders);
    columnBar_->setShown(areas_ & ColumnHeaders);
    rowBar_->setShown(areas_ & RowHeaders);
    relayout();
}

int PivotGrid::rowHeight() const { return std::max(20, fontMetrics().height() + 6); }

// Returns one width per row level, or a single one for tree totals or no row fields. The list is
// never empty, which the final widening through back() relies on.
std::vector<int> PivotGrid::rowLevelWidths() const {
    if (!anchosAuto_.empty()) return anchosAuto_;
    const auto r = engine_->result();
    std::vector<int> anchos;
    const QFontMetrics fm(font());
    const QFontMetrics fmb([this] {
        QFont f = font();
        f.setBold(true);
        return f;
    }());
    const auto &eje = r->rows();
    const size_t niveles = eje.fields.size();
    const bool arbol = eje.totals == TotalsLocation::Tree;
    // Each level as wide as its field says, and as its members need (a sample of the lines).
    const size_t muestra = std::min<size_t>(eje.lines.size(), 2000);
    if (niveles == 0) {
        anchos.push_back(fmb.horizontalAdvance(r->rowGrandTotalText) + 16);
    } else if (arbol) {
        // One column holds all levels, each indented by 16 pixels. A level 2 member with 100
        // pixels of text needs 32 + 22 + 100 + 8 = 162; the result is capped at 600, field widths
        // included.
        int w = 0;
        for (const Field *f : eje.fields) w = std::max(w, f->width());
        for (size_t i = 0; i < muestra; ++i) {
            const auto &l = eje.lines[i];
            const int nivel = std::max(0, eje.nodes[size_t(l.node)].level);
            w = std::max(w, nivel * 16 + 22 + fm.horizontalAdvance(r->lineText(eje, int(i))) + 8);
        }
        anchos.push_back(std::min(w, 600));
    } else {
        for (size_t k = 0; k < niveles; ++k) anchos.push_back(eje.fields[k]->width());
        std::vector<int> medida(niveles, 0);
        for (size_t i = 0; i < muestra; ++i) {
            const auto &l = eje.lines[i];
            const auto &n = eje.nodes[size_t(l.node)];
            if (l.kind != Result::LineKind::Value || n.level < 0) continue;
            // Climbs from the line's member through its parents, stopping at node 0, so outer
            // levels are measured too. Levels above the last one reserve 22 extra pixels instead
            // of 8.
            for (int nodo = l.node; nodo > 0; nodo = eje.nodes[size_t(nodo)].parent) {
                const size_t nv = size_t(eje.nodes[size_t(nodo)].level);
                const int extra = nv + 1 < niveles ? 22 : 8;
                medida[nv] = std::max(medida[nv], fm.horizontalAdvance(r->memberText(eje, nodo)) + extra);
            }
        }
        for (size_t k = 0; k < niveles; ++k) {
            const int boton = fm.horizontalAdvance(eje.fields[k]->caption()) + 34;
            // Only the measured text is capped, at 360. With a field width of 100, members needing
            // 500 and a button of 120, the level gets 360; a field width of 400 would stay 400.
            anchos[k] = std::max({anchos[k], std::min(medida[k], 360), boton});
        }
    }
    int suma = 0;
    for (int w : anchos) suma += w;
    const int total = fmb.horizontalAdvance(r->rowGrandTotalText) + 16;
    const int minimo = std::max(rowGrandTotalWidth_, total);
    // The last level takes whatever is lacking: levels adding up to 120 with a minimum of 150
    // widen it by 30.
    if (suma < minimo) anchos.back() += minimo - suma;
    anchosAuto_ = anchos;
    return anchos;
}

int PivotGrid::rowHeaderWidth() const {
    int s = 0;
    for (int w : rowLevelWidths()) s += w;
    return s;
}

void PivotGrid::resultChanged() {
    relayout();
    emit layoutChanged();
    if (customization_) customization_->refresh();
}

void PivotGrid::relayout() {
    // Must come first, or rowLevelWidths() would keep returning the widths of the earlier result,
    // style or minimum.
    anchosAuto_.clear();
    view_->applyWidths();
    // Read after applyWidths(), so the data bar matches the row header below it and the column bar
    // starts where the data columns do.
    dataBar_->setFixedWidth(view_->verticalHeader()->sizeHint().width() + view_->frameWidth());
    for (FieldBar *b : {filterBar_, dataBar_, columnBar_, rowBar_}) {
        b->updateGeometry();
        b->update();
    }
    view_->updateCorner();
}

void PivotGrid::resizeEvent(QResizeEvent *e) {
    QWidget::resizeEvent(e);
    filterBar_->updateGeometry();
}

QModelIndex PivotGrid::focusedCell() const { return view_->currentIndex(); }

void PivotGrid::setFocusedCell(int row, int column) {
    const QModelIndex i = model_->index(row, column);
    if (!i.isValid()) return;
    // Replaces the selection with this cell, whereas the refocus after a model reset leaves the
    // selection alone.
    view_->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect);
}

QModelIndexList PivotGrid::selectedCells() const { return view_->selectionModel()->selectedIndexes(); }

bool PivotGrid::userMoveField(Field *f, Area a, int index) {
    if (!f || !f->allows(a)) return false;
    // The index counts the visible buttons of the area; the engine counts the hidden fields too.
    std::vector<Field *> todos;
    // The moved field is left out, so positions are counted as if it had already been taken from
    // the area.
    for (Field *x : engine_->areaFields(a))
        if (x != f) todos.push_back(x);
    std::vector<Field *> visibles;
    for (Field *x : todos)
        if (x->visible()) visibles.push_back(x);
    int destino;
    if (index >= 0 && index < int(visibles.size()))
        destino = int(std::find(todos.begin(), todos.end(), visibles[size_t(index)]) - todos.begin());
    else
        destino = visibles.empty() ? int(todos.size())
                                   : int(std::find(todos.begin(), todos.end(), visibles.back()) - todos.begin()) + 1;
    // Both early returns lie above, so each beginUpdate() meets its endUpdate().
    engine_->beginUpdate();
    f->setVisible(true);
    // Tested before moveField(), while area() still gives the old area, so it covers fields
    // leaving the data area as well as entering it.
    if (f->area() == Area::Data || a == Area::Data) f->setHiddenFromCustomization(false);
    engine_->moveField(f, a, destino);
    engine_->endUpdate();
    emit fieldMoved(f);
    return true;
}

void PivotGrid::userHideField(Field *f) {
    if (!f || !f->visible()) return;
    f->setVisible(false);
    // Hiding is announced with the same signal as a move, though the field's area is not changed
    // here.
    emit fieldMoved(f);
}

void PivotGrid::showFilterPopup(Field *f, const QPoint &globalPos) {
    if (!f) return;
    // Lives on the stack: exec() blocks until the popup closes, and it is destroyed on return.
    FilterPopup popup(this, f);
    popup.move(globalPos);
    popup.exec();
}

QDialog *PivotGrid::customizationForm() {
    // Also builds a new form if the earlier one was destroyed, since the QPointer is then null.
    if (!customization_) customization_ = new CustomizationForm(this);
    return customization_;
}

void PivotGrid::showCustomization(const QRect &bounds) {
    QDialog *d = customizationForm();
    // The default QRect is invalid and leaves the form's present geometry untouched.
    if (bounds.isValid()) d->setGeometry(bounds);
    static_cast<CustomizationForm *>(d)->refresh();
    d->show();
    d->raise();
}

void PivotGrid::hideCustomization() {
    if (customization_) customization_->hide();
}

}  // namespace pivot
