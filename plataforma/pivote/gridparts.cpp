/*
 * Builds the interactive parts around a pivot table: bars of field buttons, merged axis headers,
 * the figures, a filter popup and a list of hidden fields. The widgets read fields and results
 * from the shared PivotGrid when they paint or test a mouse position, and send gestures back to
 * the grid, its engine or the field. Painting and hit testing go through the same layout methods,
 * so what is drawn and what reacts stay together. Drags between bars and the list carry a field's
 * name, which the receiver looks up again in its own grid. Column widths are measured with the
 * routine that also describes cells for painting, so hooks that change a font are counted.
 */
#include "plataforma/pivote/gridparts.h"

#include "plataforma/ui/figures.h"

#include <QApplication>
#include <QDrag>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMimeData>
#include <QMouseEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

namespace pivot {

namespace {

// Pixels between neighbouring buttons, and between the buttons and the edge of a wrapping or
// column bar.
constexpr int kHueco = 4;
// The room a cell's text leaves at each side.
constexpr int kMargenCelda = 4;

// The new object has no parent; the callers hand it to QDrag::setMimeData, which takes ownership
// of it.
QMimeData *mimeDe(const Field *f) {
    auto *m = new QMimeData;
    m->setData(QLatin1String(kMimeCampo), f->name().toUtf8());
    return m;
}

// Gives null for a drag that does not carry kMimeCampo, so callers can use one test to turn away
// foreign drags. The name is resolved in the grid passed in, not in the one where the drag began.
Field *campoDe(PivotGrid *grid, const QMimeData *m) {
    if (!m || !m->hasFormat(QLatin1String(kMimeCampo))) return nullptr;
    return grid->field(QString::fromUtf8(m->data(QLatin1String(kMimeCampo))));
}

// For a 10 by 10 rectangle at the origin the top edge runs from x 0 to 10 at y 1, narrows to a
// stem between x 4 and 6 at y 5, and ends in a slant at y 8 and 9. The painter's pen and brush are
// left changed, so the caller must set its own afterwards.
void dibujarEmbudo(QPainter &p, const QRect &r, const QColor &c) {
    QPainterPath path;
    const qreal x = r.x(), y = r.y(), w = r.width(), h = r.height();
    path.moveTo(x, y + 1);
    path.lineTo(x + w, y + 1);
    path.lineTo(x + w * 0.6, y + h * 0.5);
    path.lineTo(x + w * 0.6, y + h - 1);
    path.lineTo(x + w * 0.4, y + h - 2);
    path.lineTo(x + w * 0.4, y + h * 0.5);
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    p.drawPath(path);
}

// Draws a minus when open and adds the vertical stroke to make a plus when closed. An odd size
// such as 11 keeps the cross centred: the middle is at 5 and the strokes run from 2 to 8.
void dibujarBotonExpandir(QPainter &p, const QRect &r, bool abierto) {
    p.save();
    p.setPen(QColor(110, 120, 140));
    p.setBrush(Qt::white);
    // With a one pixel pen drawRect covers one pixel more than the rectangle's width and height,
    // hence the -1 on both.
    p.drawRect(r.adjusted(0, 0, -1, -1));
    p.setPen(QColor(40, 40, 40));
    const int cy = r.center().y(), cx = r.center().x();
    p.drawLine(r.left() + 2, cy, r.right() - 2, cy);
    if (!abierto) p.drawLine(cx, r.top() + 2, cx, r.bottom() - 2);
    p.restore();
}

}  // namespace

// Fills the button from the right: the filter glyph first, then the sort arrow, and the caption
// gets what is left. For a button 100 wide at x 0 with both, the glyph takes 86 to 95, the arrow
// is centred on 79 and the text gets 66 pixels from x 6.
void paintFieldButton(QPainter &p, const QRect &r, const Field *f, const GridStyle &s, bool sortArrow,
                      bool filterGlyph) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing, true);
    QLinearGradient g(r.topLeft(), r.bottomLeft());
    g.setColorAt(0, s.buttonFace);
    g.setColorAt(1, s.buttonFaceDark);
    p.setPen(s.buttonFaceDark.darker(130));
    p.setBrush(g);
    // The half pixel inset puts the one pixel outline on pixel centres; with antialiasing it would
    // otherwise blur over two pixels.
    p.drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    // Right limit still free; each decoration moves it left by its own width plus a gap.
    int derecha = r.right() - 4;
    if (filterGlyph) {
        const QRect e(derecha - 9, r.center().y() - 5, 10, 10);
        // Solid yellow marks a field with a filter in force, translucent white one without.
        dibujarEmbudo(p, e, f->hasFilter() ? QColor(255, 214, 0) : QColor(255, 255, 255, 150));
        derecha = e.left() - 3;
    }
    if (sortArrow) {
        QPainterPath t;
        const int cx = derecha - 4, cy = r.center().y();
        if (f->sortOrder() == SortOrder::Ascending) {
            t.moveTo(cx - 4, cy + 2);
            t.lineTo(cx + 4, cy + 2);
            t.lineTo(cx, cy - 3);
        } else {
            t.moveTo(cx - 4, cy - 2);
            t.lineTo(cx + 4, cy - 2);
            t.lineTo(cx, cy + 3);
        }
        t.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 200));
        p.drawPath(t);
        derecha = cx - 7;
    }
    p.setPen(s.buttonText);
    const QRect texto(r.left() + 6, r.top(), derecha - r.left() - 6, r.height());
    p.drawText(texto, Qt::AlignVCenter | Qt::AlignLeft,
               p.fontMetrics().elidedText(f->caption().trimmed(), Qt::ElideRight, texto.width()));
    p.restore();
}

// ================================================================ FieldBar

FieldBar::FieldBar(PivotGrid *grid, Area area, QWidget *parent) : QWidget(parent), grid_(grid), area_(area) {
    setAcceptDrops(true);
    // Move events then arrive just while a button is held, which is the case mouseMoveEvent cares
    // about.
    setMouseTracking(false);
    // The filter and data bars grow to the lines they wrap into; the column bar fills the height
    // of its row beside the data bar.
    setSizePolicy(QSizePolicy::Expanding, area == Area::Row ? QSizePolicy::Fixed : QSizePolicy::Preferred);
}

// A bar that is not shown still paints its background, but it draws no buttons, finds no field
// under the mouse and refuses drags that enter it.
void FieldBar::setShown(bool on) {
    if (on == shown_) return;
    shown_ = on;
    update();
}

// Asked again on each call, so a change in the engine needs no copying here. The order matters:
// layoutFor returns its rectangles in this same order and callers pair the two by index.
std::vector<Field *> FieldBar::buttons() const { return grid_->engine().areaFields(area_, true); }

QString FieldBar::placeholder() const {
    switch (area_) {
        case Area::Filter:
            return QStringLiteral("Arrastre aquí los campos de filtro");
        case Area::Column:
            return QStringLiteral("Arrastre aquí los campos de columna");
        case Area::Data:
            return QStringLiteral("Arrastre aquí los campos de datos");
        case Area::Row:
            return QStringLiteral("Arrastre aquí los campos de fila");
    }
    return {};
}

// The extras must follow the decorations paintEvent asks for: 14 for the margins, 12 for the arrow
// in row and column bars, 13 for the filter glyph outside the data bar. A caption of 50 pixels
// gives 89 in the row bar, 77 in the filter bar and 64 in the data bar. Longer captions stop at
// 260 and are elided.
int FieldBar::buttonWidth(const Field *f) const {
    int w = fontMetrics().horizontalAdvance(f->caption().trimmed()) + 14;
    if (area_ == Area::Row || area_ == Area::Column) w += 12;
    if (area_ != Area::Data) w += 13;
    return std::min(w, 260);
}

// Returns one rectangle per entry of buttons(), in the same order. The width is a parameter so
// heightForWidth can try a width the bar does not have yet; the row bar ignores it and places its
// buttons from the current height.
std::vector<QRect> FieldBar::layoutFor(int width) const {
    std::vector<QRect> r;
    const std::vector<Field *> bs = buttons();
    const int h = grid_->rowHeight() - 2;
    if (area_ == Area::Row) {
        // Under the row headers' levels, at the bottom of the corner.
        const std::vector<int> anchos = grid_->rowLevelWidths();
        // Buttons can sit over the header levels only when there is one level per field; with
        // other totals locations, or when the counts differ, they take their natural widths.
        const bool alineados = grid_->engine().rowTotalsLocation == TotalsLocation::Far && anchos.size() == bs.size();
        int x = 1;
        const int y = std::max(1, height() - h - 2);
        for (size_t i = 0; i < bs.size(); ++i) {
            // Aligned buttons are 2 pixels narrower than their level while x advances by the full
            // level. Levels of 80 and 60 give buttons at x 1 and 81, with widths 78 and 58.
            const int w = alineados ? anchos[i] - 2 : buttonWidth(bs[i]);
            r.emplace_back(x, y, std::max(w, 24), h);
            x += (alineados ? anchos[i] : w + kHueco);
        }
        return r;
    }
    // The filter and data bars wrap, so every button can be reached however many there are
    // (the data bar is only as wide as the row headers); a button wider than the bar is cut to it.
    const bool envuelve = area_ == Area::Filter || area_ == Area::Data;
    // A bar of 200 cuts buttons to 192. In one of 32 or less the cut is dropped, since it would
    // leave a button too small or even of negative width.
    const int maximo = envuelve && width > 2 * kHueco + 24 ? width - 2 * kHueco : INT_MAX;
    int x = kHueco, y = kHueco;
    for (Field *f : bs) {
        const int w = std::min(buttonWidth(f), maximo);
        // The test on x keeps the first button of a line where it is, so a wide one does not leave
        // an empty line above it. In a bar of 200, widths 90, 80 and 60 go to x 4, x 98 and then x
        // 4 of the next line, because 182 + 60 passes 196.
        if (envuelve && x > kHueco && x + w > width - kHueco) {
            x = kHueco;
            y += h + kHueco;
        }
        r.emplace_back(x, y, w, h);
        x += w + kHueco;
    }
    return r;
}

// The height of a single line of buttons with a gap above and below: a row height of 20 gives 26.
QSize FieldBar::sizeHint() const {
    const int h = grid_->rowHeight() + 2 * kHueco - 2;
    return {200, h};
}

// QRect::bottom is the last pixel inside the rectangle, hence the + 1. With rows of 20, one line
// of buttons starts at 4, ends at 21 and gives 26, the same as sizeHint, so an empty bar and one
// with a single line are equally high.
int FieldBar::heightForWidth(int w) const {
    const std::vector<QRect> r = layoutFor(w);
    if (r.empty()) return sizeHint().height();
    return r.back().bottom() + kHueco + 1;
}

void FieldBar::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const GridStyle &s = grid_->style();
    const bool columnas = area_ == Area::Column;
    p.fillRect(rect(), columnas ? s.columnAreaBackground : s.areaBackground);
    if (area_ == Area::Row) {
        p.setPen(s.gridLines);
        p.drawLine(0, height() - 1, width(), height() - 1);
        p.drawLine(width() - 1, 0, width() - 1, height());
    }
    // Stops after the background and borders, so a bar that is not shown still fills its place in
    // the layout.
    if (!shown_) return;
    const std::vector<Field *> bs = buttons();
    const std::vector<QRect> rs = layoutFor(width());
    if (bs.empty()) {
        p.setPen(columnas ? s.columnAreaText : QColor(128, 128, 128));
        QFont f = font();
        f.setItalic(true);
        p.setFont(f);
        // The row bar is left blank when it has no fields; the others show their hint.
        p.drawText(rect().adjusted(8, 0, -4, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   area_ == Area::Row ? QString() : placeholder());
    }
    for (size_t i = 0; i < bs.size(); ++i)
        paintFieldButton(p, rs[i], bs[i], s, area_ == Area::Row || area_ == Area::Column, area_ != Area::Data);
    // A drag is over the bar. The mark stands to the left of the button at marca_, to the right of
    // the last one when the index is past the end, or at the first button's place when the bar is
    // empty.
    if (marca_ >= 0) {
        int x;
        QRect ref;
        if (rs.empty()) {
            ref = QRect(kHueco, kHueco, 1, grid_->rowHeight() - 2);
            x = kHueco;
        } else if (marca_ < int(rs.size())) {
            ref = rs[size_t(marca_)];
            x = ref.left() - 2;
        } else {
            ref = rs.back();
            x = ref.right() + 2;
        }
        p.setPen(QPen(QColor(220, 30, 30), 2));
        p.drawLine(x, ref.top() - 2, x, ref.bottom() + 2);
    }
}

// The zone that reacts is larger than the funnel drawn: the last 16 pixels of the button over its
// full height.
QRect FieldBar::filterGlyph(const QRect &b) const { return QRect(b.right() - 15, b.top(), 16, b.height()); }

// When no button is hit, rect is left as the caller had it. It may be null if just the field is
// wanted.
Field *FieldBar::fieldAt(const QPoint &pt, QRect *rect) const {
    if (!shown_) return nullptr;
    const std::vector<Field *> bs = buttons();
    const std::vector<QRect> rs = layoutFor(width());
    for (size_t i = 0; i < bs.size(); ++i)
        if (rs[i].contains(pt)) {
            if (rect) *rect = rs[i];
            return bs[i];
        }
    return nullptr;
}

// Gives the insertion position for a drop, from 0 to the number of buttons. With buttons at 4 to
// 93 and 98 to 177 on one line, x 60 is past the first centre and before the second, so it gives
// 1; x 150 gives 2.
int FieldBar::indexAt(const QPoint &pt) const {
    const std::vector<QRect> rs = layoutFor(width());
    for (size_t i = 0; i < rs.size(); ++i) {
        const QRect &r = rs[i];
        // The point lies on a line above this button, so it was right of that line's last centre:
        // the drop goes between the end of that line and the start of this one.
        if (pt.y() < r.top() - kHueco) return int(i);
        if (pt.y() <= r.bottom() + kHueco && pt.x() < r.center().x()) return int(i);
    }
    return int(rs.size());
}

// A press only remembers the place and the field. What it means is settled later: moving far
// enough makes it a drag, and releasing over the same button makes it a click.
void FieldBar::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton) return;
    pulsado_ = e->position().toPoint();
    campoPulsado_ = fieldAt(pulsado_);
}

void FieldBar::mouseMoveEvent(QMouseEvent *e) {
    if (!campoPulsado_ || !(e->buttons() & Qt::LeftButton)) return;
    if ((e->position().toPoint() - pulsado_).manhattanLength() < QApplication::startDragDistance()) return;
    Field *f = campoPulsado_;
    // Forgotten before exec, which runs its own event loop until the drop; a release arriving
    // afterwards is then not taken for a click that sorts or opens the filter.
    campoPulsado_ = nullptr;
    QRect r;
    // Called for the rectangle alone, which sizes the drag image and sets its hot spot.
    fieldAt(pulsado_, &r);
    QPixmap imagen(r.size());
    imagen.fill(Qt::transparent);
    {
        // The inner block ends this painter before the pixmap is handed to the drag.
        QPainter p(&imagen);
        paintFieldButton(p, QRect(QPoint(0, 0), r.size()), f, grid_->style(), false, false);
    }
    auto *drag = new QDrag(this);
    drag->setMimeData(mimeDe(f));
    drag->setPixmap(imagen);
    // Keeps the image under the pointer at the point where the button was grabbed.
    drag->setHotSpot(pulsado_ - r.topLeft());
    drag->exec(Qt::MoveAction);
}

void FieldBar::mouseReleaseEvent(QMouseEvent *e) {
    Field *f = campoPulsado_;
    campoPulsado_ = nullptr;
    if (!f || e->button() != Qt::LeftButton) return;
    QRect r;
    // Releasing on another button, or outside them, cancels the click.
    if (fieldAt(e->position().toPoint(), &r) != f) return;
    // The glyph is tested first, so opening the filter does not also turn the sort order round.
    if (area_ != Area::Data && filterGlyph(r).contains(e->position().toPoint())) {
        grid_->showFilterPopup(f, mapToGlobal(r.bottomLeft()));
        return;
    }
    // In the filter and data bars a click outside the glyph's zone has no effect.
    if (area_ == Area::Row || area_ == Area::Column)
        f->setSortOrder(f->sortOrder() == SortOrder::Ascending ? SortOrder::Descending : SortOrder::Ascending);
}

Field *FieldBar::dragged(const QMimeData *m) const { return campoDe(grid_, m); }

// Accepts just a field known to this grid, allowed in this area, while the bar is shown. The mark
// is placed here so it appears before the first move event.
void FieldBar::dragEnterEvent(QDragEnterEvent *e) {
    Field *f = dragged(e->mimeData());
    if (f && f->allows(area_) && shown_) {
        e->acceptProposedAction();
        marca_ = indexAt(e->position().toPoint());
        update();
    } else {
        e->ignore();
    }
}

void FieldBar::dragMoveEvent(QDragMoveEvent *e) {
    Field *f = dragged(e->mimeData());
    if (!f || !f->allows(area_) || !shown_) {
        e->ignore();
        return;
    }
    e->acceptProposedAction();
    const int m = indexAt(e->position().toPoint());
    // Move events come in numbers; the bar is repainted only when the insertion place changes.
    if (m != marca_) {
        marca_ = m;
        update();
    }
}

void FieldBar::dragLeaveEvent(QDragLeaveEvent *) {
    marca_ = -1;
    update();
}

void FieldBar::dropEvent(QDropEvent *e) {
    // Cleared before the checks, so a refused drop leaves no mark behind either.
    marca_ = -1;
    update();
    Field *f = dragged(e->mimeData());
    if (!f || !f->allows(area_)) return;
    int i = indexAt(e->position().toPoint());
    // Within the same bar the button leaves its own place first.
    if (f->area() == area_ && f->visible()) {
        // With A, B and C, dropping A just after B gives i = 2. A stands at 0, before the target,
        // so i becomes 1, which yields B, A, C once A has been taken out. Moving a button to the
        // left needs no correction.
        const std::vector<Field *> bs = buttons();
        const int actual = int(std::find(bs.begin(), bs.end(), f) - bs.begin());
        if (actual < i) --i;
    }
    e->acceptProposedAction();
    grid_->userMoveField(f, area_, i);
}

// ================================================================ cells

QString CellDelegate::shownText(const QModelIndex &i, bool selected) const {
    // The text of the cell when the whole column is in sight. paint may show less for a cell cut
    // by the view's edge.
    const CellDraw c = describe(i, selected, false, grid_->view()->font());
    return ui::fitFigure(QFontMetrics(c.font), c.text, grid_->view()->columnWidth(i.column()) - 2 * kMargenCelda);
}

int CellDelegate::neededWidth(const QModelIndex &i) const {
    int w = 0;
    // Selected, a hook may draw it bold.
    for (bool sel : {false, true}) {
        const CellDraw c = describe(i, sel, false, grid_->view()->font());
        // A text of 50 pixels asks for 59: a margin of 4 on both sides and one pixel to spare.
        // Empty cells ask for nothing.
        if (!c.text.isEmpty()) w = std::max(w, QFontMetrics(c.font).horizontalAdvance(c.text) + 2 * kMargenCelda + 1);
    }
    return w;
}

// The one place where a cell's look is decided, used for painting, for the shown text and for
// measuring widths. Later steps win: defaults by kind of line, then the selection's colours, then
// the hook.
CellDraw CellDelegate::describe(const QModelIndex &i, bool selected, bool focused, const QFont &font) const {
    CellDraw c;
    PivotModel *m = grid_->model();
    const Result *r = m->result();
    const GridStyle &s = grid_->style();
    c.row = i.row();
    c.column = i.column();
    c.result = r;
    c.rowLine = i.row();
    // One line of the column axis can take several model columns, one per data field, so the
    // column is split into its line and its data index. Rows need no such step.
    c.columnLine = m->columnLine(i.column());
    c.dataIndex = m->dataIndex(i.column());
    c.value = m->cellValue(i.row(), i.column());
    c.text = m->cellText(i.row(), i.column());
    // With no result, or an index past its lines, the kinds keep the defaults of CellDraw instead
    // of reading outside the vectors.
    if (r && c.rowLine < int(r->rows().lines.size()) && c.columnLine < int(r->columns().lines.size())) {
        const auto &lf = r->rows().lines[size_t(c.rowLine)];
        c.rowKind = lf.kind;
        c.columnKind = r->columns().lines[size_t(c.columnLine)].kind;
        const auto &n = r->rows().nodes[size_t(lf.node)];
        // A node without children does not count as expanded, whatever its flag says.
        c.rowExpanded = n.expanded && !n.children.empty();
    }
    c.selected = selected;
    c.focused = focused;
    c.font = font;
    // With totals in Tree an open row carries its group's total itself, so it is dressed as one
    // although its kind is Value.
    const bool total = c.rowKind != Result::LineKind::Value || c.columnKind != Result::LineKind::Value ||
                       (c.rowExpanded && r && r->rows().totals == TotalsLocation::Tree);
    c.background = total ? s.totalBackground : s.cellBackground;
    c.foreground = Qt::black;
    if (total) c.font.setBold(true);
    // Only the colours change; a selected total stays bold.
    if (selected) {
        c.background = s.selectedBackground;
        c.foreground = s.selectedText;
    }
    // Last, so the hook sees the finished cell and can override any part of it, the font included.
    if (grid_->onCustomDrawCell) grid_->onCustomDrawCell(c);
    return c;
}

void CellDelegate::paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const {
    const CellDraw c = describe(i, o.state & QStyle::State_Selected, o.state & QStyle::State_HasFocus, o.font);
    p->save();
    p->fillRect(o.rect, c.background);
    p->setPen(grid_->style().gridLines);
    // Each cell draws its own right and bottom lines, because the view's grid is switched off.
    p->drawLine(o.rect.topRight(), o.rect.bottomRight());
    p->drawLine(o.rect.bottomLeft(), o.rect.bottomRight());
    p->setFont(c.font);
    p->setPen(c.foreground);
    // The column is as wide as its widest figure (PivotView::applyWidths); one
    // that still does not fit shows "###", never its last digits. A cell the
    // view's edge cuts shows it in the part in sight, or "###" there.
    QRect texto = o.rect.adjusted(kMargenCelda, 0, -kMargenCelda, 0);
    // A cell from -30 to 69 in a view 500 wide has its text fitted into 4 to 65, that is 62 pixels
    // instead of 92.
    const int borde = grid_->view()->viewport()->width();
    if (o.rect.left() < 0 || o.rect.right() >= borde)
        texto = QRect(QPoint(std::max(o.rect.left(), 0), o.rect.top()),
                      QPoint(std::min(o.rect.right(), borde - 1), o.rect.bottom()))
                    .adjusted(kMargenCelda, 0, -kMargenCelda, 0);
    p->drawText(texto, int(c.alignment), ui::fitFigure(QFontMetrics(c.font), c.text, texto.width()));
    if (c.focused) {
        QPen pen(QColor(60, 60, 60));
        pen.setStyle(Qt::DotLine);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        // Inset so that the dotted frame stays inside the grid lines on the right and bottom.
        p->drawRect(o.rect.adjusted(1, 1, -2, -2));
    }
    p->restore();
}

// ================================================================ headers

AxisHeader::AxisHeader(PivotGrid *grid, Qt::Orientation o, QWidget *parent) : QHeaderView(o, parent), grid_(grid) {
    // Without clickable sections, a press on a header does not select its whole row or column.
    setSectionsClickable(false);
    setHighlightSections(false);
    if (o == Qt::Vertical) {
        setSectionResizeMode(QHeaderView::Fixed);
    } else {
        setSectionResizeMode(QHeaderView::Interactive);
        setMinimumSectionSize(24);
    }
}

// Only the size across the header is replaced: the sum of the row levels for the vertical one, a
// row height per level for the horizontal one.
QSize AxisHeader::sizeHint() const {
    QSize s = QHeaderView::sizeHint();
    const auto r = grid_->result();
    if (orientation() == Qt::Vertical)
        s.setWidth(grid_->rowHeaderWidth());
    else
        s.setHeight(grid_->rowHeight() * headerLevels(*r, false));
    return s;
}

// Computes the merged cells for the sections in sight, in viewport coordinates. Painting and
// clicks both call it, so nothing is cached and scrolling needs no invalidation.
std::vector<AxisHeader::Celda> AxisHeader::cells() const {
    std::vector<Celda> out;
    const auto r = grid_->result();
    const bool filas = orientation() == Qt::Vertical;
    const int n = count();
    if (n == 0) return out;
    const int extension = filas ? viewport()->height() : viewport()->width();
    int primera = visualIndexAt(0), ultima = visualIndexAt(extension - 1);
    // visualIndexAt gives -1 where there is no section, as below the last row of a short table;
    // the range then runs to that end.
    if (primera < 0) primera = 0;
    if (ultima < 0) ultima = n - 1;
    const GridStyle &st = grid_->style();
    const int h = grid_->rowHeight();
    // Left edges of the row levels, one more than there are levels: widths 80 and 60 give 0, 80,
    // 140.
    std::vector<int> xs{0};
    if (filas)
        for (int w : grid_->rowLevelWidths()) xs.push_back(xs.back() + w);
    const bool arbol = filas && r->rows().totals == TotalsLocation::Tree;
    for (const HeaderSpan &sp : headerSpans(*r, filas, primera, ultima, grid_->model()->dataPerLine())) {
        Celda c;
        HeaderDraw &d = c.draw;
        d.rowAxis = filas;
        d.line = sp.line;
        // In the tree layout the level stands for the depth of indentation, which pintar turns
        // into pixels.
        d.level = filas && arbol ? sp.indent : sp.level;
        d.node = sp.node;
        d.field = sp.field;
        d.expandable = sp.expandable;
        d.expanded = sp.expanded;
        d.total = sp.total;
        d.grandTotal = sp.grandTotal;
        d.text = sp.text;
        d.background = st.headerBackground;
        d.foreground = st.headerText;
        d.font = font();
        if (d.total || d.grandTotal) d.font.setBold(true);
        d.alignment = filas || d.expandable ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter;
        // Position along the header, so it is a left edge in the horizontal one, and it is
        // negative for a section partly scrolled out. Three sections of 20 starting at 60 give a
        // length of 100 + 20 - 60 = 60.
        const int top = sectionViewportPosition(sp.first);
        const int largo = sectionViewportPosition(sp.last) + sectionSize(sp.last) - top;
        if (filas) {
            // Clamped to the last edge, so a span reaching past the known levels ends at the
            // header's right side.
            const size_t hasta = std::min(xs.size() - 1, size_t(sp.level + sp.levels));
            c.rect = QRect(xs[size_t(sp.level)], top, xs[hasta] - xs[size_t(sp.level)], largo);
            // In the tree layout each cell takes the full width; depth shows through the
            // indentation of button and text.
            if (arbol) c.rect = QRect(0, top, xs.back(), largo);
        } else {
            c.rect = QRect(top, sp.level * h, largo, sp.levels * h);
        }
        if (d.expandable) {
            const int x = c.rect.left() + 4 + (arbol ? sp.indent * 16 : 0);
            // The button is centred on the first row of the span, not on the whole of it, so it
            // stays beside the text, which is also kept there. With rows of 20 it starts 4 pixels
            // down.
            const int linea = filas ? sectionSize(sp.first) : h;
            c.glyph = QRect(x, c.rect.top() + (linea - 11) / 2, 11, 11);
        }
        out.push_back(c);
    }
    return out;
}

void AxisHeader::pintar(QPainter &p, const Celda &c) const {
    // The hook works on a copy, so it can change text, font, colours and alignment for this
    // painting, while the cell's rectangle and button place stay as cells() gave them.
    HeaderDraw d = c.draw;
    if (orientation() == Qt::Vertical) {
        if (grid_->onCustomDrawRowHeader) grid_->onCustomDrawRowHeader(d);
    } else if (grid_->onCustomDrawColumnHeader) {
        grid_->onCustomDrawColumnHeader(d);
    }
    p.fillRect(c.rect, d.background);
    p.setPen(grid_->style().gridLines);
    p.drawLine(c.rect.topRight(), c.rect.bottomRight());
    p.drawLine(c.rect.bottomLeft(), c.rect.bottomRight());
    QRect texto = c.rect.adjusted(5, 0, -5, 0);
    if (!c.glyph.isEmpty()) {
        dibujarBotonExpandir(p, c.glyph, d.expanded);
        // At indent 1 the button ends at 30 and the text starts at 35; a member without a button
        // starts at 36 by the branch below, so both kinds line up within a pixel.
        texto.setLeft(c.glyph.right() + 5);
    } else if (orientation() == Qt::Vertical && grid_->engine().rowTotalsLocation == TotalsLocation::Tree &&
               !d.grandTotal) {
        texto.setLeft(c.rect.left() + d.level * 16 + 20);
    }
    // A cell several lines high keeps its text on its first line.
    if (orientation() == Qt::Vertical && c.rect.height() > sectionSize(0) + 1 && !(d.alignment & Qt::AlignBottom))
        texto.setHeight(std::min(texto.height(), grid_->rowHeight()));
    p.setFont(d.font);
    p.setPen(d.foreground);
    p.drawText(texto, int(d.alignment), p.fontMetrics().elidedText(d.text, Qt::ElideRight, texto.width()));
}

void AxisHeader::paintEvent(QPaintEvent *) {
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), grid_->style().areaBackground);
    for (const Celda &c : cells()) pintar(p, c);
}

// Returns whether the position opened or closed a node, so the caller knows if the event is used
// up. soloBoton limits it to the button; otherwise the whole cell counts.
bool AxisHeader::alternar(const QPoint &pos, bool soloBoton) {
    for (const Celda &c : cells()) {
        if (!c.draw.expandable) continue;
        // Three extra pixels around make the 11 pixel button easier to hit.
        const bool enBoton = c.glyph.adjusted(-3, -3, 3, 3).contains(pos);
        if (enBoton || (!soloBoton && c.rect.contains(pos))) {
            const bool filas = orientation() == Qt::Vertical;
            grid_->engine().setNodeExpanded(filas, c.draw.node, !c.draw.expanded);
            return true;
        }
    }
    return false;
}

void AxisHeader::mousePressEvent(QMouseEvent *e) {
    // A press used by a button does not reach QHeaderView, which could otherwise start resizing a
    // section.
    if (e->button() == Qt::LeftButton && alternar(e->position().toPoint(), true)) return;
    QHeaderView::mousePressEvent(e);
}

// Qt sends the second press of a quick pair here instead of to mousePressEvent. Two fast clicks on
// the button therefore toggle twice and restore the state, while a double click elsewhere in the
// cell toggles once.
void AxisHeader::mouseDoubleClickEvent(QMouseEvent *e) {
    if (e->button() == Qt::LeftButton && alternar(e->position().toPoint(), false)) return;
    QHeaderView::mouseDoubleClickEvent(e);
}

// ================================================================ view

PivotView::PivotView(PivotGrid *grid) : QTableView(grid), grid_(grid) {
    setHorizontalHeader(new AxisHeader(grid, Qt::Horizontal, this));
    setVerticalHeader(new AxisHeader(grid, Qt::Vertical, this));
    // figuresWidth casts the delegate back to CellDelegate without a check, so it must not be
    // replaced by another kind.
    setItemDelegate(new CellDelegate(grid));
    // The delegate draws the lines itself.
    setShowGrid(false);
    setCornerButtonEnabled(false);
    setWordWrap(false);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int seccion, int, int nuevo) {
        // Widths set by applyWidths come back through this signal; without the guard they would be
        // stored as the user's choice and start applyWidths again.
        if (aplicando_) return;
        const int d = grid_->model()->dataIndex(seccion);
        const auto r = grid_->result();
        // The width belongs to the data field, so dragging one of its columns changes those of the
        // same field. Columns without a data field share dataHeaderWidth.
        if (d >= 0 && d < r->dataCount()) {
            r->dataFields()[size_t(d)]->setWidth(nuevo);
        } else {
            grid_->dataHeaderWidth = nuevo;
        }
        // Spreads the new width to the related columns, and widens again a column dragged below
        // its caption or figures.
        applyWidths();
    });
}

// Brings sections, headers and corner into line with the current result and font sizes. The flag
// covers the resizing, which emits sectionResized for each changed section.
void PivotView::applyWidths() {
    aplicando_ = true;
    const int h = grid_->rowHeight();
    verticalHeader()->setMinimumSectionSize(h);
    verticalHeader()->setDefaultSectionSize(h);
    const auto r = grid_->result();
    PivotModel *m = grid_->model();
    QHeaderView *hh = horizontalHeader();
    // A data column is never narrower than its caption, which its header shows
    // as it stands, blanks included (bold where a hook makes it so; the header's
    // margins of 5 on each side).
    QFont negrita = hh->font();
    negrita.setBold(true);
    const QFontMetrics fm(negrita);
    for (int s = 0; s < hh->count(); ++s) {
        const int d = m->dataIndex(s);
        int w = grid_->dataHeaderWidth;
        if (d >= 0 && d < r->dataCount()) {
            const auto &campo = r->dataFields()[size_t(d)];
            // The largest of three wins: a stored width of 80, a caption of 90 pixels plus 12 and
            // figures needing 75 give 102. The stored width itself is not altered, so it applies
            // again when the content shrinks.
            w = std::max({campo->width(), fm.horizontalAdvance(campo->caption()) + 12, figuresWidth(s)});
        }
        if (hh->sectionSize(s) != w) hh->resizeSection(s, w);
    }
    aplicando_ = false;
    // The headers' size hints depend on the result, so the layout is told of the change before
    // updateGeometries places headers and corner again.
    verticalHeader()->updateGeometry();
    hh->updateGeometry();
    updateGeometries();
    // Texts and spans can change while the section sizes stay equal, so the headers are repainted
    // explicitly.
    verticalHeader()->viewport()->update();
    hh->viewport()->update();
}

// Scans the values of the column but measures at most twelve cells, two for each class, since
// measuring runs the formatting and the hook. Gives 0 when there is no data field or no figure,
// leaving the width to the caption and the stored value.
int PivotView::figuresWidth(int section) const {
    // The widest figure of a column is its largest or its most negative value
    // in each kind of line (totals and open members may be drawn larger or bold):
    // those cells are measured as they are drawn.
    PivotModel *m = grid_->model();
    const Result *r = m->result();
    const int d = m->dataIndex(section), linea = m->columnLine(section);
    if (!r || d < 0 || d >= r->dataCount()) return 0;
    struct Extremos {
        // Row indexes; -1 means that the class has no figure yet.
        int mayor = -1, menor = -1;
        double vMayor = 0, vMenor = 0;
    };
    // Two places per kind of line, closed and open: kind 1 uses index 2 when closed and 3 when
    // open. The kinds must therefore be numbered 0 to 2; a further one needs a larger array.
    std::array<Extremos, 6> clases{};
    const auto &filas = r->rows().lines;
    for (size_t i = 0; i < filas.size(); ++i) {
        const double v = r->value(int(i), linea, d);
        // NaN must be skipped: taken as the first extreme it would stay, because comparisons with
        // it are false.
        if (std::isnan(v)) continue;
        const auto &n = r->rows().nodes[size_t(filas[i].node)];
        Extremos &e = clases[size_t(int(filas[i].kind) * 2 + (n.expanded && !n.children.empty() ? 1 : 0))];
        if (e.mayor < 0 || v > e.vMayor) e.mayor = int(i), e.vMayor = v;
        if (e.menor < 0 || v < e.vMenor) e.menor = int(i), e.vMenor = v;
    }
    const auto *delegado = static_cast<const CellDelegate *>(itemDelegate());
    int w = 0;
    for (const Extremos &e : clases)
        for (int fila : {e.mayor, e.menor})
            if (fila >= 0) w = std::max(w, delegado->neededWidth(m->index(fila, section)));
    return w;
}

// Lays the corner widget over the space where the two headers meet. Does nothing until a corner
// has been set.
void PivotView::updateCorner() {
    if (!corner_) return;
    const int f = frameWidth();
    corner_->setGeometry(f, f, verticalHeader()->width(), horizontalHeader()->height());
    corner_->raise();
    corner_->show();
    corner_->update();
}

// Qt calls this when the table's layout changes, so the corner follows the headers' sizes. The
// base goes first because it sets those sizes.
void PivotView::updateGeometries() {
    QTableView::updateGeometries();
    updateCorner();
}

// ================================================================ filter

FilterPopup::FilterPopup(PivotGrid *grid, Field *f) : QDialog(grid, Qt::Popup), campo_(f) {
    setObjectName(QStringLiteral("FiltroCampo"));
    auto *capa = new QVBoxLayout(this);
    capa->setContentsMargins(6, 6, 6, 6);
    auto *titulo = new QLabel(f->caption().trimmed(), this);
    QFont tf = titulo->font();
    tf.setBold(true);
    titulo->setFont(tf);
    capa->addWidget(titulo);
    lista_ = new QListWidget(this);
    lista_->setObjectName(QStringLiteral("ListaValores"));
    capa->addWidget(lista_);
    auto *todos = new QListWidgetItem(QStringLiteral("(Mostrar Todos)"), lista_);
    todos->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    // claves_ runs parallel to the rows of lista_. The first row is the one for all values and has
    // no key of its own, so an empty entry holds its place.
    claves_.push_back(QString());
    const auto store = grid->engine().store();
    const int col = store ? store->columnIndex(f->column()) : -1;
    int marcados = 0, total = 0;
    if (col >= 0) {
        const ColumnStore::Column &c = store->members(col);
        const std::vector<uint32_t> &rangos = store->ranks(col);
        std::vector<int> orden(size_t(c.memberCount()));
        // Turns ranks into an order: rangos gives the place of member k, orden the member at each
        // place. Ranks 2, 0, 1 give the order 1, 2, 0.
        for (int k = 0; k < c.memberCount(); ++k) orden[size_t(rangos[size_t(k)])] = k;
        for (int k : orden) {
            // The NULL member is listed only when some row has it.
            if (k == 0 && !store->hasNulls(col)) continue;
            const QString clave = valueKey(c.values[k]);
            QString texto = memberDisplayText(c.values[k], f);
            if (c.values[k].isNull()) texto = QStringLiteral("(Vacío)");
            auto *it = new QListWidgetItem(texto, lista_);
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
            // The field stores what is left out, not what is let in, so a value that is not in
            // that set appears checked.
            const bool dentro = !f->filterExcluded().contains(clave);
            it->setCheckState(dentro ? Qt::Checked : Qt::Unchecked);
            claves_.push_back(clave);
            marcados += dentro;
            ++total;
        }
    }
    // With no members both counts are 0 and the row appears checked.
    todos->setCheckState(marcados == total ? Qt::Checked : (marcados == 0 ? Qt::Unchecked : Qt::PartiallyChecked));
    // Connected after the list is filled, so the initial check marks do not run it. Ticking the
    // first row sets the rest; ticking another recomputes the first.
    connect(lista_, &QListWidget::itemChanged, this, [this](QListWidgetItem *it) {
        if (cambiando_) return;
        // setCheckState emits itemChanged again; the flag stops the handler from calling itself
        // for each row it changes.
        cambiando_ = true;
        if (lista_->row(it) == 0) {
            const Qt::CheckState e = it->checkState() == Qt::Unchecked ? Qt::Unchecked : Qt::Checked;
            it->setCheckState(e);
            for (int i = 1; i < lista_->count(); ++i) lista_->item(i)->setCheckState(e);
        } else {
            int m = 0;
            for (int i = 1; i < lista_->count(); ++i) m += lista_->item(i)->checkState() == Qt::Checked;
            // The first row is not counted: in a list of 5 rows, 4 marks make it checked, none
            // unchecked, and 1 to 3 partially checked.
            lista_->item(0)->setCheckState(m == lista_->count() - 1 ? Qt::Checked
                                                                    : (m == 0 ? Qt::Unchecked : Qt::PartiallyChecked));
        }
        cambiando_ = false;
    });
    auto *botones = new QHBoxLayout;
    auto *aceptar = new QPushButton(QStringLiteral("Aceptar"), this);
    aceptar->setObjectName(QStringLiteral("BotonAceptar"));
    auto *cancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    cancelar->setObjectName(QStringLiteral("BotonCancelar"));
    botones->addStretch();
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    capa->addLayout(botones);
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    resize(260, 320);
}

// Nothing reaches the field until this point, so cancelling leaves its filter as it was. The loop
// starts at 1 to pass over the row for all values.
void FilterPopup::accept() {
    QSet<QString> fuera;
    for (int i = 1; i < lista_->count(); ++i)
        if (lista_->item(i)->checkState() != Qt::Checked) fuera.insert(claves_[size_t(i)]);
    campo_->setFilterExcluded(fuera);
    QDialog::accept();
}

// ================================================================ customization

CustomizationList::CustomizationList(PivotGrid *grid, QWidget *parent) : QListWidget(parent), grid_(grid) {
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
}

// Replaces the base version so the drag carries the field's name in the format the bars read. It
// also keeps Qt from deleting the row after a move; the list is filled again by
// CustomizationForm::refresh.
void CustomizationList::startDrag(Qt::DropActions) {
    QListWidgetItem *it = currentItem();
    if (!it) return;
    Field *f = grid_->field(it->data(Qt::UserRole).toString());
    if (!f) return;
    auto *drag = new QDrag(this);
    drag->setMimeData(mimeDe(f));
    drag->exec(Qt::MoveAction);
}

// Only a visible field can be hidden, so a field dragged from this list, which holds fields not
// visible, is refused when it comes back over it.
void CustomizationList::dragEnterEvent(QDragEnterEvent *e) {
    Field *f = campoDe(grid_, e->mimeData());
    if (f && f->visible())
        e->acceptProposedAction();
    else
        e->ignore();
}

void CustomizationList::dragMoveEvent(QDragMoveEvent *e) {
    Field *f = campoDe(grid_, e->mimeData());
    if (f && f->visible())
        e->acceptProposedAction();
    else
        e->ignore();
}

// The base is not called, so Qt does not insert a row of its own; the grid is asked to hide the
// field instead.
void CustomizationList::dropEvent(QDropEvent *e) {
    Field *f = campoDe(grid_, e->mimeData());
    if (!f || !f->visible()) return;
    e->acceptProposedAction();
    grid_->userHideField(f);
}

CustomizationForm::CustomizationForm(PivotGrid *grid) : QDialog(grid, Qt::Tool), grid_(grid) {
    setObjectName(QStringLiteral("ListaCampos"));
    setWindowTitle(QStringLiteral("Lista de Campos"));
    auto *capa = new QVBoxLayout(this);
    auto *nota = new QLabel(
        QStringLiteral("Arrastre un campo a la rejilla para mostrarlo, o a esta lista para ocultarlo."), this);
    nota->setWordWrap(true);
    capa->addWidget(nota);
    lista_ = new CustomizationList(grid, this);
    lista_->setObjectName(QStringLiteral("ListaCamposOcultos"));
    capa->addWidget(lista_, 1);
    connect(lista_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem *it) {
        Field *f = grid_->field(it->data(Qt::UserRole).toString());
        // Goes to the end of the area the field already has, whatever the combo box says.
        if (f) grid_->userMoveField(f, f->area(), INT_MAX);
    });
    auto *fila = new QHBoxLayout;
    anadir_ = new QPushButton(QStringLiteral("Añadir a"), this);
    anadir_->setObjectName(QStringLiteral("BotonAnadirCampo"));
    // Otherwise Enter in the dialog could press this button.
    anadir_->setAutoDefault(false);
    areas_ = new QComboBox(this);
    areas_->setObjectName(QStringLiteral("ComboAreaCampo"));
    // The order must match choiceAreas(), which turns the chosen index into an area.
    areas_->addItems(
        {QStringLiteral("Filas"), QStringLiteral("Columnas"), QStringLiteral("Filtros"), QStringLiteral("Datos")});
    fila->addWidget(anadir_);
    fila->addWidget(areas_, 1);
    capa->addLayout(fila);
    connect(anadir_, &QPushButton::clicked, this, [this] {
        QListWidgetItem *it = lista_->currentItem();
        Field *f = it ? grid_->field(it->data(Qt::UserRole).toString()) : nullptr;
        const int i = areas_->currentIndex();
        if (!f || i < 0) return;
        // At the end of the area, as a drop after its last button.
        grid_->userMoveField(f, choiceAreas()[size_t(i)], INT_MAX);
    });
    connect(lista_, &QListWidget::currentItemChanged, this, [this] { updateAdd(); });
    connect(areas_, &QComboBox::currentIndexChanged, this, [this] { updateAdd(); });
    // Run once by hand, as nothing has been selected yet; with no current field the button starts
    // disabled.
    updateAdd();
    resize(220, 420);
}

const std::vector<Area> &CustomizationForm::choiceAreas() {
    static const std::vector<Area> a = {Area::Row, Area::Column, Area::Filter, Area::Data};
    return a;
}

void CustomizationForm::updateAdd() {
    // Only a field that may stand in the chosen area can be added to it.
    QListWidgetItem *it = lista_->currentItem();
    const Field *f = it ? grid_->field(it->data(Qt::UserRole).toString()) : nullptr;
    const int i = areas_->currentIndex();
    // The tests go from left to right, so neither a missing field nor an index of -1 is used.
    anadir_->setEnabled(f && i >= 0 && f->allows(choiceAreas()[size_t(i)]));
}

// Rebuilds the list from the grid's fields, leaving out those visible and those kept out of
// customization.
void CustomizationForm::refresh() {
    lista_->clear();
    for (Field *f : grid_->fields()) {
        if (f->visible() || f->hiddenFromCustomization()) continue;
        auto *it = new QListWidgetItem(f->caption().trimmed(), lista_);
        // The caption is what the user reads, the name is the key. Looking it up at each use
        // avoids keeping pointers to fields in the list.
        it->setData(Qt::UserRole, f->name());
    }
    // Clearing the list drops its current item, so the button's state has to be worked out again.
    updateAdd();
}

}  // namespace pivot
