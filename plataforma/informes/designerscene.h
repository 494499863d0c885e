// The designer's drawing of a template: bands one under the other, each with
// a title strip and its elements. Coordinates are millimetres. Internal to the
// report layer.
#pragma once

#include "plataforma/informes/report.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>

namespace rpt {

// A forward declaration is enough here, since the scene only keeps a pointer to the window.
class DesignerWindow;

// In millimetres, like the rest of the scene; a band whose top is at 20 has its strip from 20 to
// 25 and its body from 25 down.
inline constexpr double kStripHeight = 5.0;  // the band's title strip
inline constexpr double kBandGap = 1.5;
inline const char *const kFieldMime = "application/x-tarvo-campo";

class BandItem;

class ElementItem : public QGraphicsItem {
public:
    ElementItem(BandItem *band, int index, const Element &e);
    int index() const { return index_; }
    const Element &element() const { return element_; }
    BandItem *band() const;
    QRectF boundingRect() const override;
    void paint(QPainter *p, const QStyleOptionGraphicsItem *o, QWidget *w) override;
    // The element's rectangle in its band after the user's moves and resizes.
    QRectF currentRect() const { return QRectF(pos(), size_); }
    bool resizing() const { return resizing_; }
    void makeLive() { live_ = true; }
    static double fontScale(QPainter *p);

protected:
    // Qt reports position changes here only for items that carry the ItemSendsGeometryChanges
    // flag, so snapping during a move depends on it.
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *e) override;
    // Qt delivers hover events only to items that have called setAcceptHoverEvents(true).
    void hoverMoveEvent(QGraphicsSceneHoverEvent *e) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent *e) override;

private:
    bool onHandle(QPointF p) const;
    int index_;
    Element element_;
    // Kept apart from element_ so that currentRect() can pair it with pos(). Where the bounds
    // depend on it, prepareGeometryChange() has to come before any change.
    QSizeF size_;
    bool resizing_ = false;
    bool live_ = false;  // placed: from now on moves snap to the grid
    QImage image_;
    QString html_;
};

class BandItem : public QGraphicsRectItem {
public:
    BandItem(int index, const Band &band, const QString &title, double width, double top);
    int index() const { return index_; }
    const Band &band() const { return band_; }
    double bodyTop() const { return top_ + kStripHeight; }
    double height() const { return height_; }
    QRectF boundingRect() const override;
    void paint(QPainter *p, const QStyleOptionGraphicsItem *o, QWidget *w) override;
    bool stripContains(QPointF scenePos) const;
    bool onBottomEdge(QPointF scenePos) const;
    void setHeightLive(double h);
    // This flag is separate from Qt's own item selection, so Qt does not know that it changed and
    // update() has to ask for the repaint.
    void setSelectedBand(bool s) {
        selectedBand_ = s;
        update();
    }
    // Only stores the value; unlike setSelectedBand() it schedules no repaint.
    void setColumnWidth(double w) { columnWidth_ = w; }

private:
    int index_;
    Band band_;
    QString title_;
    double width_, top_, height_;
    double columnWidth_ = 0;
    bool selectedBand_ = false;
};

class DesignerScene : public QGraphicsScene {
public:
    explicit DesignerScene(DesignerWindow *owner);
    void build(const Report &r);
    BandItem *bandAt(QPointF scenePos) const;
    BandItem *bandItem(int index) const;
    ElementItem *elementItem(int band, int element) const;
    double grid() const;
    double snapValue(double v) const;
    bool showGrid = true;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *e) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *e) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *e) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent *e) override;
    // Qt delivers a drop only where the preceding move was accepted, so this handler and
    // dropEvent() must agree on what they take.
    void dragMoveEvent(QGraphicsSceneDragDropEvent *e) override;
    void dropEvent(QGraphicsSceneDragDropEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    void drawBackground(QPainter *p, const QRectF &r) override;

private:
    void commitMoves();
    DesignerWindow *owner_;
    // Plain pointers: a QGraphicsScene deletes its items when cleared, so these, resizingBand_,
    // placeBand_ and rubber_ must not be used after that until set again.
    std::vector<BandItem *> bands_;
    BandItem *resizingBand_ = nullptr;
    QPointF placeStart_;
    BandItem *placeBand_ = nullptr;
    QGraphicsRectItem *rubber_ = nullptr;
    bool dragging_ = false;
};

}  // namespace rpt
