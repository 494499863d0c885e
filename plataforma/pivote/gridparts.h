// The parts of the pivot grid: field button bars, the body view with its two
// painted headers and cell delegate, the check-list filter and the
// customization list. Only the grid builds them.
#pragma once

#include "plataforma/pivote/grid.h"

#include <QComboBox>
#include <QDialog>
#include <QPushButton>
#include <QHeaderView>
#include <QListWidget>
#include <QStyledItemDelegate>
#include <QTableView>

#include <vector>

namespace pivot {

inline constexpr const char *kMimeCampo = "application/x-tarvo-campo-pivote";

// The buttons of one area's fields.
class FieldBar : public QWidget {
    Q_OBJECT
public:
    FieldBar(PivotGrid *grid, Area area, QWidget *parent);
    Area area() const { return area_; }
    // False: the bar keeps its place and draws nothing (a hidden header area).
    void setShown(bool on);
    bool shown() const { return shown_; }
    std::vector<Field *> buttons() const;
    // Button rectangles for a width.
    std::vector<QRect> layoutFor(int width) const;
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return area_ == Area::Filter || area_ == Area::Data; }
    int heightForWidth(int w) const override;
    QString placeholder() const;
    // The drop index for a point.
    int indexAt(const QPoint &p) const;

protected:
    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseMoveEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void dragEnterEvent(QDragEnterEvent *) override;
    void dragMoveEvent(QDragMoveEvent *) override;
    void dragLeaveEvent(QDragLeaveEvent *) override;
    void dropEvent(QDropEvent *) override;

private:
    int buttonWidth(const Field *f) const;
    QRect filterGlyph(const QRect &boton) const;
    Field *fieldAt(const QPoint &p, QRect *rect = nullptr) const;
    Field *dragged(const QMimeData *m) const;

    PivotGrid *grid_;
    Area area_;
    bool shown_ = true;
    QPoint pulsado_;
    Field *campoPulsado_ = nullptr;
    int marca_ = -1;  // insertion mark while dragging
};

void paintFieldButton(QPainter &p, const QRect &r, const Field *f, const GridStyle &s, bool sortArrow,
                      bool filterGlyph);

class CellDelegate : public QStyledItemDelegate {
public:
    explicit CellDelegate(PivotGrid *grid) : QStyledItemDelegate(grid), grid_(grid) {}
    void paint(QPainter *p, const QStyleOptionViewItem &o, const QModelIndex &i) const override;
    // The cell as it is drawn (hook applied).
    CellDraw describe(const QModelIndex &i, bool selected, bool focused, const QFont &font) const;
    // The text the cell shows at its column's width: its figure whole, or "###".
    QString shownText(const QModelIndex &i, bool selected = false) const;
    // The width its figure needs, selected or not.
    int neededWidth(const QModelIndex &i) const;

private:
    PivotGrid *grid_;
};

// The painted multi-level headers.
class AxisHeader : public QHeaderView {
    Q_OBJECT
public:
    AxisHeader(PivotGrid *grid, Qt::Orientation o, QWidget *parent);
    QSize sizeHint() const override;
    // The header cells of the visible range, as drawn.
    struct Celda {
        QRect rect;
        HeaderDraw draw;
        QRect glyph;  // empty: no expand button
    };
    std::vector<Celda> cells() const;

protected:
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    void pintar(QPainter &p, const Celda &c) const;
    bool alternar(const QPoint &pos, bool soloBoton);

    PivotGrid *grid_;
};

class PivotView : public QTableView {
    Q_OBJECT
public:
    explicit PivotView(PivotGrid *grid);
    void setCorner(QWidget *w) { corner_ = w; }
    void updateCorner();
    // Column widths by data field, and the header sizes, from the grid.
    void applyWidths();
    // The width the widest figure of a column needs.
    int figuresWidth(int section) const;

protected:
    void updateGeometries() override;

private:
    PivotGrid *grid_;
    QWidget *corner_ = nullptr;
    bool aplicando_ = false;
};

class FilterPopup : public QDialog {
    Q_OBJECT
public:
    FilterPopup(PivotGrid *grid, Field *f);
    QListWidget *list() const { return lista_; }
    void accept() override;

private:
    Field *campo_;
    QListWidget *lista_;
    std::vector<QString> claves_;
    bool cambiando_ = false;
};

class CustomizationList : public QListWidget {
    Q_OBJECT
public:
    explicit CustomizationList(PivotGrid *grid, QWidget *parent);

protected:
    void startDrag(Qt::DropActions) override;
    void dragEnterEvent(QDragEnterEvent *) override;
    void dragMoveEvent(QDragMoveEvent *) override;
    void dropEvent(QDropEvent *) override;

private:
    PivotGrid *grid_;
};

// The hidden fields; each goes back to the grid dragged, double-clicked (to its
// own area) or through "Añadir a" with the area chosen beside it.
class CustomizationForm : public QDialog {
    Q_OBJECT
public:
    explicit CustomizationForm(PivotGrid *grid);
    void refresh();
    QListWidget *list() const { return lista_; }
    QComboBox *areaChoice() const { return areas_; }
    QPushButton *addButton() const { return anadir_; }
    // The area of each entry of the choice, in its order.
    static const std::vector<Area> &choiceAreas();

private:
    void updateAdd();
    PivotGrid *grid_;
    CustomizationList *lista_;
    QComboBox *areas_;
    QPushButton *anadir_;
};

}  // namespace pivot
