/*
 * Draws the report as a column of bands with their elements and turns mouse, keyboard and drop
 * actions into changes of the report. build() creates the items from a report; while the user
 * drags, only those items change, and on release the scene copies the owner's report, writes the
 * result into the copy and hands it to applyFromScene(). Scene units are millimetres. Band items
 * stay at the scene's origin and carry their vertical place inside their rectangle, so element
 * positions are scene coordinates, while the report stores them relative to the band's body. Items
 * know their band and element by index into the report, so they are valid only for the report they
 * were built from.
 */
#include "plataforma/informes/designerscene.h"

#include "plataforma/informes/designer.h"
#include "plataforma/informes/document.h"
#include "plataforma/informes/images.h"
#include "plataforma/informes/richtext.h"

#include <QCursor>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <cmath>

namespace rpt {

namespace {

constexpr double kHandle = 1.6;  // mm, the resize corner

// Bands that belong together share a colour: header and footer of the page, title and summary, and
// the parts of a group or of a subdetail. The last return is for a value outside the enum.
QColor stripColor(BandKind k) {
    switch (k) {
        case BandKind::PageHeader:
        case BandKind::PageFooter:
            return QColor(0xd6, 0xe4, 0xf5);
        case BandKind::Title:
        case BandKind::Summary:
            return QColor(0xe3, 0xd9, 0xf2);
        case BandKind::ColumnHeader:
            return QColor(0xd4, 0xee, 0xe9);
        case BandKind::GroupHeader:
        case BandKind::GroupFooter:
            return QColor(0xf7, 0xe6, 0xbf);
        case BandKind::Detail:
            return QColor(0xd9, 0xef, 0xd3);
        case BandKind::SubDetailHeader:
        case BandKind::SubDetail:
        case BandKind::SubDetailFooter:
            return QColor(0xf3, 0xd9, 0xd9);
        case BandKind::Background:
            return QColor(0xe4, 0xe4, 0xe4);
    }
    return Qt::lightGray;
}

// The text drawn in place of real data. A field NOMBRE shows as "[NOMBRE]" and an expression is
// preceded by "= ". The kinds that paint() draws in their own way get an empty string.
QString placeholder(const Element &e) {
    switch (e.kind) {
        case ElementKind::Label:
            return e.text;
        case ElementKind::Field:
            return QLatin1Char('[') + e.field + QLatin1Char(']');
        case ElementKind::Expression:
            return QStringLiteral("= ") + e.text;
        case ElementKind::Memo:
            return e.text;
        default:
            return {};
    }
}

// Marks the kinds whose content is computed, so they stand out from fixed labels. The colours are
// slightly transparent, and an alpha of 0 tells paint() to fill nothing.
QColor tint(ElementKind k) {
    switch (k) {
        case ElementKind::Field:
            return QColor(0xe6, 0xf0, 0xff, 200);
        case ElementKind::Expression:
            return QColor(0xff, 0xf6, 0xd5, 200);
        case ElementKind::Memo:
            return QColor(0xe9, 0xf7, 0xe4, 200);
        default:
            return QColor(0, 0, 0, 0);
    }
}

}  // namespace

// ---------------------------------------------------------------- elements

ElementItem::ElementItem(BandItem *band, int index, const Element &e)
    : QGraphicsItem(band), index_(index), element_(e), size_(e.rect.size()) {
    // ItemSendsGeometryChanges is needed for itemChange() to hear of position changes; without it,
    // dragged elements would not follow the grid.
    setFlags(ItemIsSelectable | ItemIsMovable | ItemSendsGeometryChanges);
    setAcceptHoverEvents(true);
    // Pictures and rich text are converted once here and kept, because paint() runs at every
    // redraw. Rich text taken from a field has nothing to convert while designing, so html_ stays
    // empty and paint() shows a substitute.
    if (e.kind == ElementKind::Image && !e.imageData.isEmpty()) image_ = decodeImage(e.imageData);
    if (e.kind == ElementKind::RichText && e.field.isEmpty() && !e.text.isEmpty()) html_ = rtfToHtml(e.text.toUtf8());
    QString tip = elementKindName(e.kind) + (e.name.isEmpty() ? QString() : QStringLiteral(": ") + e.name);
    if (!e.field.isEmpty()) tip += QStringLiteral("\n") + e.dataSet + QLatin1Char('.') + e.field;
    if (e.kind == ElementKind::Expression) tip += QStringLiteral("\n") + e.text;
    setToolTip(tip);
}

// The cast holds because the constructor takes a BandItem as parent; giving an element another
// kind of parent would break it.
BandItem *ElementItem::band() const { return static_cast<BandItem *>(parentItem()); }

// Leaves room for the bounds and for the resize square, which reaches 0.8 mm past the corner. A
// line can have no height or width, so each side counts as at least 0.5 mm and the item can still
// be hit and redrawn.
QRectF ElementItem::boundingRect() const {
    const double m = kHandle;
    return QRectF(-0.3, -0.3, std::max(size_.width(), 0.5) + m, std::max(size_.height(), 0.5) + m);
}

// Factor to multiply a size in points by before setPointSizeF(). Qt turns points into units by dpi
// / 72, so at 96 dpi a 10 pt font is set as 10 · 25.4 / 96 = 2.65 and comes out 3.53 units high,
// which here are millimetres.
double ElementItem::fontScale(QPainter *p) {
    // A font of n points is n·25.4/72 mm high; the painter's unit is a millimetre.
    const int dpi = p->device() ? p->device()->logicalDpiY() : 96;
    return 25.4 / dpi;
}

void ElementItem::paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) {
    const QRectF r(QPointF(0, 0), size_);
    const Element &e = element_;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // A background chosen by the user wins over the tint of the kind. Rectangles are left out
    // because their own brush fills them below, following rounded corners that a plain fill would
    // cover.
    if (e.background.isValid() && e.kind != ElementKind::Rectangle)
        p->fillRect(r, e.background);
    else if (tint(e.kind).alpha())
        p->fillRect(r, tint(e.kind));
    switch (e.kind) {
        case ElementKind::Line: {
            // A pen of width 0 is a hairline of one pixel in Qt at any zoom, so the width is kept
            // at 0.1 mm or more. The flat cap ends the stroke exactly at the element's bounds.
            QPen pen(e.penColor, std::max(0.1, e.penWidth));
            pen.setCapStyle(Qt::FlatCap);
            p->setPen(pen);
            switch (e.line) {
                case LineDirection::Horizontal:
                    p->drawLine(r.topLeft(), r.topRight());
                    break;
                case LineDirection::Vertical:
                    p->drawLine(r.topLeft(), r.bottomLeft());
                    break;
                case LineDirection::Diagonal:
                    p->drawLine(r.topLeft(), r.bottomRight());
                    break;
                case LineDirection::DiagonalUp:
                    p->drawLine(r.bottomLeft(), r.topRight());
                    break;
            }
            break;
        }
        case ElementKind::Rectangle:
            // Width 0 means no border here, so it is turned into NoPen; passed on to Qt it would
            // still draw a hairline.
            p->setPen(e.penWidth > 0 ? QPen(e.penColor, e.penWidth) : QPen(Qt::NoPen));
            p->setBrush(e.background.isValid() ? QBrush(e.background) : QBrush(Qt::NoBrush));
            if (e.radius > 0)
                p->drawRoundedRect(r, e.radius, e.radius);
            else
                p->drawRect(r);
            break;
        case ElementKind::Image:
            if (!image_.isNull()) {
                // The picture's size in pixels serves only for its proportions: 400 × 200 in a box
                // of 40 × 40 mm becomes 40 × 20 mm, placed at the top left corner. Stretch takes
                // the whole box and ignores the proportions.
                QSizeF s = image_.size();
                if (e.scale == ImageScale::Stretch)
                    s = r.size();
                else
                    s.scale(r.size(), Qt::KeepAspectRatio);
                p->drawImage(QRectF(r.topLeft(), s), image_);
            } else {
                p->fillRect(r, QColor(0xee, 0xee, 0xee));
                p->setPen(QColor(0x66, 0x66, 0x66));
                QFont f(QStringLiteral("DejaVu Sans"));
                f.setPointSizeF(7 * fontScale(p));
                p->setFont(f);
                p->drawText(r, Qt::AlignCenter | Qt::TextWordWrap,
                            e.field.isEmpty() ? QStringLiteral("Imagen")
                                              : QStringLiteral("Imagen: ") + e.dataSet + QLatin1Char('.') + e.field);
            }
            break;
        case ElementKind::RichText:
            if (!html_.isEmpty()) {
                p->save();
                // Formatted text may be longer than its box, and the clip keeps it from running
                // over its neighbours. The inner save and restore confine the clip to this
                // drawing.
                p->setClipRect(r);
                drawRichText(*p, html_, r, 1.0);
                p->restore();
            } else {
                p->fillRect(r, QColor(0xf5, 0xee, 0xf8));
                p->setPen(QColor(0x66, 0x44, 0x77));
                QFont f(QStringLiteral("DejaVu Sans"));
                f.setPointSizeF(8 * fontScale(p));
                f.setItalic(true);
                p->setFont(f);
                p->drawText(
                    r, Qt::AlignCenter,
                    e.field.isEmpty() ? QStringLiteral("Texto enriquecido") : e.dataSet + QLatin1Char('.') + e.field);
            }
            break;
        default: {
            QFont f = toQFont(e.font);
            f.setPointSizeF(e.font.size * fontScale(p));
            p->setFont(f);
            p->setPen(e.color.isValid() ? e.color : QColor(Qt::black));
            int flags = e.vAlign == VAlign::Top ? Qt::AlignTop
                                                : (e.vAlign == VAlign::Center ? Qt::AlignVCenter : Qt::AlignBottom);
            flags |= e.hAlign == HAlign::Left ? Qt::AlignLeft
                                              : (e.hAlign == HAlign::Center ? Qt::AlignHCenter : Qt::AlignRight);
            if (e.wordWrap || e.kind == ElementKind::Memo) flags |= Qt::TextWordWrap;
            p->setClipRect(r.adjusted(-0.2, -0.2, 0.2, 0.2));
            QString shown = placeholder(e);
            // With a frame, the text is kept half a millimetre away from it on each side.
            const QRectF box = e.frame ? r.adjusted(0.5, 0.5, -0.5, -0.5) : r;
            if (e.kind == ElementKind::Field || e.kind == ElementKind::Expression) {
                // A name or an expression longer than its box shows its beginning.
                const QFontMetricsF fm(f, p->device());
                // The advance is measured with the scaled font on the painter's device, so it is
                // in millimetres like the box and the two can be compared.
                if (fm.horizontalAdvance(shown) > box.width()) {
                    shown = fm.elidedText(shown, Qt::ElideRight, box.width());
                    // Shortened text is aligned left whatever the element says, so that its
                    // beginning stays in view.
                    flags = (flags & ~Qt::AlignHorizontal_Mask) | Qt::AlignLeft;
                }
            }
            p->drawText(box, flags, shown);
            // Half the width of the frame's pen falls outside the rectangle. The text clip allows
            // only 0.2 mm there, so it is lifted before drawing the frame; a 1 mm pen needs 0.5
            // mm.
            p->setClipping(false);
            if (e.frame) {
                p->setPen(QPen(e.penColor, e.penWidth));
                p->drawRect(r);
            }
            break;
        }
    }
    // The element's bounds while designing, and the selection with its corner.
    QPen bounds(QColor(0x9a, 0xa5, 0xb1), 0);
    bounds.setStyle(Qt::DotLine);
    p->setBrush(Qt::NoBrush);
    if (isSelected()) {
        // Pens of width 0 stay one pixel wide at any zoom, which suits marks that belong to the
        // designer and not to the report.
        p->setPen(QPen(QColor(0x1f, 0x6f, 0xd1), 0, Qt::DashLine));
        p->drawRect(r);
        p->fillRect(QRectF(r.right() - kHandle / 2, r.bottom() - kHandle / 2, kHandle, kHandle),
                    QColor(0x1f, 0x6f, 0xd1));
    } else if (e.kind != ElementKind::Line && e.kind != ElementKind::Rectangle) {
        // Lines and rectangles are visible by themselves, so they get no dotted bounds unless
        // selected.
        p->setPen(bounds);
        p->drawRect(r);
    }
    p->restore();
}

// pt is in the item's own coordinates, whose origin is its top left corner, so the size is also
// the position of the corner. Only a selected element answers, since only then is the square
// drawn.
bool ElementItem::onHandle(QPointF pt) const {
    return isSelected() && std::fabs(pt.x() - size_.width()) <= kHandle &&
           std::fabs(pt.y() - size_.height()) <= kHandle;
}

// Rounds each position proposed for the item before Qt applies it, which makes a drag move in grid
// steps. It waits for live_, so stored positions that are off the grid are not altered while
// build() places the items.
QVariant ElementItem::itemChange(GraphicsItemChange change, const QVariant &value) {
    if (change == ItemPositionChange && scene() && live_) {
        // On the grid of the band (its top is not on the scene's grid).
        auto *s = static_cast<DesignerScene *>(scene());
        const QPointF p = value.toPointF();
        const double top = band()->bodyTop();
        // The vertical part is rounded relative to the band's body. With a grid of 5 and a body
        // starting at 12, a proposed y of 18.4 is 6.4 inside the band, rounds to 5 and gives 17.
        return QPointF(s->snapValue(p.x()), top + s->snapValue(p.y() - top));
    }
    if (change == ItemSelectedHasChanged) update();
    return QGraphicsItem::itemChange(change, value);
}

// A press on the corner does not reach the base class, so it neither starts a move nor alters the
// selection. Accepting the event makes this item receive the moves and the release that follow.
void ElementItem::mousePressEvent(QGraphicsSceneMouseEvent *e) {
    if (e->button() == Qt::LeftButton && onHandle(e->pos())) {
        resizing_ = true;
        e->accept();
        return;
    }
    QGraphicsItem::mousePressEvent(e);
}

void ElementItem::mouseMoveEvent(QGraphicsSceneMouseEvent *e) {
    if (resizing_) {
        auto *s = static_cast<DesignerScene *>(scene());
        // Must come before size_ changes, because boundingRect() depends on it and the scene needs
        // to know the old area to index and redraw it properly.
        prepareGeometryChange();
        const bool line = element_.kind == ElementKind::Line;
        const double minimum = line ? 0 : 1;
        // The pointer's position in the item is the new size. With a grid of 5, a pointer at
        // (23.1, 0.4) gives 25 wide and 1 high: 0.4 rounds to 0 and the minimum of 1 mm applies.
        // Lines may go down to 0.
        size_.setWidth(std::max(minimum, s->snapValue(e->pos().x())));
        size_.setHeight(std::max(minimum, s->snapValue(e->pos().y())));
        // A horizontal line is kept without height and a vertical one without width, whatever way
        // the pointer strays.
        if (line && element_.line == LineDirection::Horizontal) size_.setHeight(0);
        if (line && element_.line == LineDirection::Vertical) size_.setWidth(0);
        update();
        return;
    }
    QGraphicsItem::mouseMoveEvent(e);
}

void ElementItem::mouseReleaseEvent(QGraphicsSceneMouseEvent *e) {
    QGraphicsItem::mouseReleaseEvent(e);
    // The new size is only in the item so far. The scene writes it to the report afterwards in
    // commitMoves(), which compares sizes as well as positions.
    resizing_ = false;
}

void ElementItem::hoverMoveEvent(QGraphicsSceneHoverEvent *e) {
    setCursor(onHandle(e->pos()) ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
}

void ElementItem::mouseDoubleClickEvent(QGraphicsSceneMouseEvent *e) { QGraphicsItem::mouseDoubleClickEvent(e); }

// ---------------------------------------------------------------- bands

BandItem::BandItem(int index, const Band &band, const QString &title, double width, double top)
    : index_(index), band_(band), title_(title), width_(width), top_(top), height_(band.height) {
    // The band's place is in the rectangle and the item's position stays at the origin. Elements,
    // being children, therefore have coordinates equal to the scene's, and the conversions
    // elsewhere rely on that.
    setRect(0, top_ + kStripHeight, width_, height_);
    setPos(0, 0);
    // Keeps bands behind the placement outline, which is a separate item at the default level 0.
    setZValue(-1);
}

QRectF BandItem::boundingRect() const { return QRectF(-0.5, top_ - 0.5, width_ + 1, kStripHeight + height_ + 1.5); }

void BandItem::paint(QPainter *p, const QStyleOptionGraphicsItem *, QWidget *) {
    p->save();
    const QRectF strip(0, top_, width_, kStripHeight);
    const QRectF body(0, top_ + kStripHeight, width_, height_);
    QColor c = stripColor(band_.kind);
    // The selected band is shown by a darker strip and bold lettering; the body looks the same.
    if (selectedBand_) c = c.darker(118);
    p->fillRect(strip, c);
    p->setPen(QPen(c.darker(150), 0));
    p->drawLine(strip.bottomLeft(), strip.bottomRight());
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(7.5 * ElementItem::fontScale(p));
    f.setBold(selectedBand_);
    p->setFont(f);
    p->setPen(QColor(0x2b, 0x33, 0x3d));
    p->drawText(strip.adjusted(1.5, 0, -1.5, 0), Qt::AlignLeft | Qt::AlignVCenter, title_);
    p->drawText(strip.adjusted(1.5, 0, -1.5, 0), Qt::AlignRight | Qt::AlignVCenter,
                QStringLiteral("%1 mm").arg(QLocale(QLocale::Spanish).toString(height_, 'f', 1)));
    p->fillRect(body, band_.background.isValid() ? band_.background : QColor(Qt::white));
    auto *s = static_cast<DesignerScene *>(scene());
    const double g = s ? s->grid() : 0;
    if (s && s->showGrid && g > 0) {
        // Dots every grid step, a stronger one every centimetre.
        const double step = g < 2 ? g * std::ceil(2 / g) : g;
        QPen light(QColor(0xc8, 0xd0, 0xda), 0);
        p->setPen(light);
        // The small margin keeps rounding errors in the repeated sums from dropping the last row
        // or column of dots.
        for (double y = body.top(); y <= body.bottom() + 1e-6; y += step)
            for (double x = 0; x <= width_ + 1e-6; x += step) p->drawPoint(QPointF(x, y));
    }
    // Marks where the first column ends when the report is printed in several. A width of 0, or
    // one not narrower than the band, draws nothing.
    if (columnWidth_ > 0 && columnWidth_ < width_) {
        p->setPen(QPen(QColor(0x8a, 0x5a, 0x2a), 0, Qt::DashLine));
        p->drawLine(QPointF(columnWidth_, body.top()), QPointF(columnWidth_, body.bottom()));
    }
    p->setPen(QPen(QColor(0x9a, 0xa5, 0xb1), 0));
    p->drawRect(body);
    p->restore();
}

bool BandItem::stripContains(QPointF sp) const { return QRectF(0, top_, width_, kStripHeight).contains(sp); }

// sp is in scene coordinates, which for a band are also its own. The edge can be caught 0.8 mm
// above or below, so the zone reaches into the body and into the gap after it.
bool BandItem::onBottomEdge(QPointF sp) const {
    return sp.x() >= 0 && sp.x() <= width_ && std::fabs(sp.y() - (top_ + kStripHeight + height_)) <= 0.8;
}

// Changes only this item while the edge is dragged; the bands below stay where they are and the
// report is updated on release. Dragging above the top of the body stops at height 0.
void BandItem::setHeightLive(double h) {
    prepareGeometryChange();
    height_ = std::max(0.0, h);
    setRect(0, top_ + kStripHeight, width_, height_);
    update();
}

// ---------------------------------------------------------------- scene

DesignerScene::DesignerScene(DesignerWindow *owner) : QGraphicsScene(owner), owner_(owner) {}

double DesignerScene::grid() const { return owner_->snap(); }

// Rounds to the nearest grid line: with a grid of 2.5, 6.1 becomes 5. With a grid of 0 or less
// there is still a step of a tenth of a millimetre, so 6.14 becomes 6.1.
double DesignerScene::snapValue(double v) const {
    const double g = grid();
    if (g <= 0) return std::round(v * 10) / 10;
    return std::round(v / g) * g;
}

// Throws away every item and makes new ones from r. Pointers to band or element items must not be
// kept across a call.
void DesignerScene::build(const Report &r) {
    clear();
    bands_.clear();
    // clear() has already deleted the outline, if there was one, so only the pointer has to be
    // reset.
    rubber_ = nullptr;
    const double width = r.page.printableWidth();
    double y = 0;
    for (const Band *b : r.orderedBands()) {
        // Bands are visited in the order they are shown, but the index is the place in r.bands,
        // found by pointer subtraction. This needs orderedBands() to point into that vector and
        // not to copies.
        const int index = static_cast<int>(b - r.bands.data());
        QString title = bandKindName(b->kind);
        if (!b->group.isEmpty()) title += QStringLiteral(": ") + b->group;
        if (!b->subDetail.isEmpty()) title += QStringLiteral(": ") + b->subDetail;
        auto *bi = new BandItem(index, *b, title, width, y);
        if (b->kind == BandKind::Detail && r.page.columns.count > 1) bi->setColumnWidth(r.page.columnWidth());
        addItem(bi);
        bands_.push_back(bi);
        for (size_t i = 0; i < b->elements.size(); ++i) {
            // Having the band as parent puts the element in the scene and leaves its deletion to
            // the band, so there is no addItem() for it.
            auto *ei = new ElementItem(bi, static_cast<int>(i), b->elements[i]);
            // The rectangle in the report is relative to the band, hence the addition of
            // bodyTop(). The position is set before makeLive() so that it is not rounded to the
            // grid.
            ei->setPos(b->elements[i].rect.left(), bi->bodyTop() + b->elements[i].rect.top());
            ei->makeLive();
        }
        y += kStripHeight + b->height + kBandGap;
    }
    // A margin of 6 mm surrounds the bands on the left, right and top, and a report with few or no
    // bands still gets a height of 40 mm.
    setSceneRect(-6, -6, width + 12, std::max(40.0, y + 10));
}

// Looks only at the height of the point, so one to the left or right of the band also counts. The
// strip and the upper half of the gap below belong to the band; elsewhere the answer is null and
// callers must expect it.
BandItem *DesignerScene::bandAt(QPointF sp) const {
    for (BandItem *b : bands_)
        if (sp.y() >= b->bodyTop() - kStripHeight && sp.y() <= b->bodyTop() + b->height() + kBandGap / 2) return b;
    return nullptr;
}

// Searches by index because bands_ is in display order, which need not match the report's.
BandItem *DesignerScene::bandItem(int index) const {
    for (BandItem *b : bands_)
        if (b->index() == index) return b;
    return nullptr;
}

// The cast assumes that a band's children are all ElementItem; any other child item would need a
// type check here.
ElementItem *DesignerScene::elementItem(int band, int element) const {
    if (BandItem *b = bandItem(band))
        for (QGraphicsItem *c : b->childItems())
            if (auto *e = static_cast<ElementItem *>(c); e->index() == element) return e;
    return nullptr;
}

// Decides in a fixed order what a left press begins: resizing a band, placing a new element,
// selecting a band by its strip, and last whatever the items do themselves. The edge goes first
// because its zone overlaps elements that reach the bottom of a band.
void DesignerScene::mousePressEvent(QGraphicsSceneMouseEvent *e) {
    const QPointF sp = e->scenePos();
    if (e->button() == Qt::LeftButton) {
        BandItem *b = bandAt(sp);
        for (BandItem *bi : bands_) {
            if (bi->onBottomEdge(sp)) {
                resizingBand_ = bi;
                e->accept();
                return;
            }
        }
        if (owner_->tool() >= 0 && b && !b->stripContains(sp)) {
            placeBand_ = b;
            // The starting corner is rounded in scene coordinates, and the outline made here also
            // tells the move and release handlers that a placement is under way.
            placeStart_ = QPointF(snapValue(sp.x()), snapValue(sp.y()));
            rubber_ = addRect(QRectF(placeStart_, QSizeF(0, 0)), QPen(QColor(0x1f, 0x6f, 0xd1), 0, Qt::DashLine));
            e->accept();
            return;
        }
        if (b && b->stripContains(sp)) {
            clearSelection();
            owner_->selectBand(b->index());
            e->accept();
            return;
        }
        // The base class selects the element under the pointer and starts its move. The selection
        // is looked at only afterwards, when it is up to date; if it is empty, the press falls to
        // the band.
        QGraphicsScene::mousePressEvent(e);
        if (selectedItems().isEmpty() && b) owner_->selectBand(b->index());
        dragging_ = !selectedItems().isEmpty();
        return;
    }
    QGraphicsScene::mousePressEvent(e);
}

void DesignerScene::mouseMoveEvent(QGraphicsSceneMouseEvent *e) {
    const QPointF sp = e->scenePos();
    if (resizingBand_) {
        // The distance from the top of the body to the pointer is the new height, rounded to the
        // grid.
        resizingBand_->setHeightLive(snapValue(sp.y() - resizingBand_->bodyTop()));
        return;
    }
    if (rubber_) {
        // Normalised because the user may drag upwards or to the left, which would give a negative
        // width or height.
        rubber_->setRect(QRectF(placeStart_, QPointF(snapValue(sp.x()), snapValue(sp.y()))).normalized());
        return;
    }
    // With no button held, the pointer's shape tells what a press would do: resize near a band's
    // edge, or place something while a tool is active.
    if (!e->buttons()) {
        bool edge = false;
        for (BandItem *bi : bands_) edge = edge || bi->onBottomEdge(sp);
        if (!views().isEmpty())
            views().front()->viewport()->setCursor(edge ? Qt::SizeVerCursor
                                                        : (owner_->tool() >= 0 ? Qt::CrossCursor : Qt::ArrowCursor));
    }
    QGraphicsScene::mouseMoveEvent(e);
}

void DesignerScene::mouseReleaseEvent(QGraphicsSceneMouseEvent *e) {
    if (resizingBand_) {
        BandItem *b = resizingBand_;
        // Forgotten before the report is applied, since rebuilding the scene deletes the band
        // item. The height is taken from it beforehand for the same reason.
        resizingBand_ = nullptr;
        Report after = owner_->report();
        after.bands[static_cast<size_t>(b->index())].height = b->height();
        owner_->applyFromScene(after, QStringLiteral("Alto de banda"));
        return;
    }
    if (rubber_) {
        QRectF r = rubber_->rect();
        // removeItem() hands the outline back to the caller, which is why it is deleted here.
        removeItem(rubber_);
        delete rubber_;
        rubber_ = nullptr;
        BandItem *b = placeBand_;
        placeBand_ = nullptr;
        // From scene coordinates to those of the band's body, as the report stores them. A click
        // without dragging passes on a rectangle without size.
        r.translate(0, -b->bodyTop());
        owner_->placeTool(b->index(), r);
        return;
    }
    // The items must finish their own handling before commitMoves() reads where they ended.
    QGraphicsScene::mouseReleaseEvent(e);
    if (dragging_) {
        dragging_ = false;
        commitMoves();
    }
}

// Compares each selected item with its element in the report and applies the differences as a
// single change. It covers both moves and resizes, and does nothing after a mere click.
void DesignerScene::commitMoves() {
    struct Move {
        int band, element, target;
        QRectF rect;
    };
    std::vector<Move> moves;
    for (QGraphicsItem *it : selectedItems()) {
        auto *ei = static_cast<ElementItem *>(it);
        BandItem *from = ei->band();
        const QRectF now = ei->currentRect();  // in the band item's coordinates (scene)
        // The centre of the element decides its band, so one that overhangs a neighbour slightly
        // stays in its own. If the centre falls on a strip or outside the bands, the original band
        // is kept.
        const QPointF center = from->mapToScene(now.center());
        BandItem *to = bandAt(center);
        if (!to || to->stripContains(center)) to = from;
        // Band items stand at the scene's origin: their coordinates are the scene's.
        const QRectF rel(now.left(), snapValue(now.top() - to->bodyTop()), now.width(), now.height());
        const Element &orig =
            owner_->report().bands[static_cast<size_t>(from->index())].elements[static_cast<size_t>(ei->index())];
        // Tiny differences come from adding and subtracting the band's top and do not count as a
        // move. A change of band always counts.
        if (to == from && std::fabs(rel.left() - orig.rect.left()) < 1e-6 &&
            std::fabs(rel.top() - orig.rect.top()) < 1e-6 && std::fabs(rel.width() - orig.rect.width()) < 1e-6 &&
            std::fabs(rel.height() - orig.rect.height()) < 1e-6)
            continue;
        moves.push_back({from->index(), ei->index(), to->index(), rel});
    }
    if (moves.empty()) return;
    Report after = owner_->report();
    std::vector<std::pair<int, int>> selected;
    // Elements that change band leave theirs (last first, so indices hold) and join the new one.
    std::sort(moves.begin(), moves.end(),
              [](const Move &a, const Move &b) { return a.band != b.band ? a.band < b.band : a.element > b.element; });
    std::vector<std::pair<int, Element>> joining;
    for (const Move &m : moves) {
        auto &elements = after.bands[static_cast<size_t>(m.band)].elements;
        // Copied before erase() because the reference would otherwise point to the element that
        // slides into its place.
        Element el = elements[static_cast<size_t>(m.element)];
        el.rect = m.rect;
        if (m.target == m.band) {
            elements[static_cast<size_t>(m.element)] = el;
            selected.emplace_back(m.band, m.element);
        } else {
            elements.erase(elements.begin() + m.element);
            joining.emplace_back(m.target, el);
        }
    }
    // Runs after the removals are done, so the index noted for each arrival is final. Being last
    // in its new band, the element is also drawn over those already there.
    for (auto &[band, el] : joining) {
        auto &elements = after.bands[static_cast<size_t>(band)].elements;
        elements.push_back(el);
        selected.emplace_back(band, static_cast<int>(elements.size()) - 1);
    }
    // The report goes first: the indices given to select() refer to the new arrangement.
    owner_->applyFromScene(after, QStringLiteral("Mover"));
    owner_->select(selected);
}

void DesignerScene::dragEnterEvent(QGraphicsSceneDragDropEvent *e) {
    if (e->mimeData()->hasFormat(QLatin1String(kFieldMime)))
        e->acceptProposedAction();
    else
        QGraphicsScene::dragEnterEvent(e);
}

// Checked again while dragging, because a drop is possible over a band but not over the empty area
// around them.
void DesignerScene::dragMoveEvent(QGraphicsSceneDragDropEvent *e) {
    if (e->mimeData()->hasFormat(QLatin1String(kFieldMime)) && bandAt(e->scenePos()))
        e->acceptProposedAction();
    else
        e->ignore();
}

void DesignerScene::dropEvent(QGraphicsSceneDragDropEvent *e) {
    BandItem *b = bandAt(e->scenePos());
    if (!b || !e->mimeData()->hasFormat(QLatin1String(kFieldMime))) {
        e->ignore();
        return;
    }
    // The data holds two parts separated by a line break. value() returns an empty string for a
    // missing part, so short data does not read past the list.
    const QStringList parts =
        QString::fromUtf8(e->mimeData()->data(QLatin1String(kFieldMime))).split(QLatin1Char('\n'));
    // Only the vertical coordinate needs converting, as bands start at x = 0. The point is passed
    // on without rounding to the grid.
    const QPointF at(e->scenePos().x(), e->scenePos().y() - b->bodyTop());
    owner_->dropField(b->index(), parts.value(0), parts.value(1), at);
    e->acceptProposedAction();
}

void DesignerScene::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_Delete) {
        owner_->deleteSelection();
        return;
    }
    double dx = 0, dy = 0;
    // Arrows move by one grid step, or by 0.1 mm with Shift or without a grid. The step is added
    // and not snapped: with a grid of 5, an element at 12.3 goes to 17.3.
    const double step = (e->modifiers() & Qt::ShiftModifier) || grid() <= 0 ? 0.1 : grid();
    switch (e->key()) {
        case Qt::Key_Left:
            dx = -step;
            break;
        case Qt::Key_Right:
            dx = step;
            break;
        case Qt::Key_Up:
            dy = -step;
            break;
        case Qt::Key_Down:
            dy = step;
            break;
        default:
            QGraphicsScene::keyPressEvent(e);
            return;
    }
    const auto sel = owner_->selection();
    if (sel.empty()) return;
    Report after = owner_->report();
    // The whole selection moves in one copy of the report, so a key press makes one change however
    // many elements are selected. Elements stay in their band even when they are moved beyond its
    // edge.
    for (const auto &[b, i] : sel)
        after.bands[static_cast<size_t>(b)].elements[static_cast<size_t>(i)].rect.translate(dx, dy);
    owner_->applyFromScene(after, QStringLiteral("Mover"));
    // Moving does not alter the indices, so the same selection is valid for the new report and
    // further key presses go on moving it.
    owner_->select(sel);
}

void DesignerScene::drawBackground(QPainter *p, const QRectF &r) { p->fillRect(r, QColor(0x7d, 0x84, 0x8d)); }

}  // namespace rpt
