// The pivot grid window part: the field buttons of the filter, data, column and
// row areas (drag and drop between and within areas, as each field allows), a
// check-list filter per field, the floating customization list of the hidden
// fields, the body as a table view over PivotModel, and multi-level row and
// column headers painted by the grid itself, with their expand and collapse
// buttons. Cell and header drawing can be changed through hooks.
#pragma once

#include "plataforma/pivote/engine.h"
#include "plataforma/pivote/model.h"

#include <QColor>
#include <QHash>
#include <QFont>
#include <QModelIndex>
#include <QPointer>
#include <QTableView>
#include <QWidget>

#include <functional>
#include <memory>

class QDialog;

namespace pivot {

class FieldBar;
class PivotView;
class CustomizationForm;

// What a data cell is drawn with; the hook may change any of it.
struct CellDraw {
    int row = 0, column = 0;  // model position
    int rowLine = 0, columnLine = 0, dataIndex = -1;
    const Result *result = nullptr;
    double value = 0;  // NaN when empty
    Result::LineKind rowKind = Result::LineKind::Value;
    Result::LineKind columnKind = Result::LineKind::Value;
    bool rowExpanded = false;  // the line's member is open (tree totals)
    bool selected = false, focused = false;
    QString text;
    QColor background, foreground;
    QFont font;
    Qt::Alignment alignment = Qt::AlignRight | Qt::AlignVCenter;
};

// What a header cell is drawn with.
struct HeaderDraw {
    bool rowAxis = true;
    int line = 0;   // first line the cell covers
    int level = 0;  // axis level (the data level is the last one of the columns)
    int node = 0;
    const Field *field = nullptr;
    bool expanded = false;  // a member with children, open
    bool expandable = false;
    bool total = false, grandTotal = false;
    QString text;
    QColor background, foreground;
    QFont font;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

struct GridStyle {
    QColor headerBackground{232, 239, 249};
    QColor headerText{Qt::black};
    QColor columnAreaBackground{192, 192, 192};
    QColor columnAreaText{Qt::white};
    QColor areaBackground{244, 243, 234};
    QColor areaText{Qt::black};
    QColor buttonFace{74, 110, 163};
    QColor buttonFaceDark{43, 74, 125};
    QColor buttonText{Qt::white};
    QColor cellBackground{Qt::white};
    QColor totalBackground{Qt::white};
    QColor gridLines{Qt::gray};
    QColor selectedText{Qt::red};
    QColor selectedBackground{Qt::white};
};

class PivotGrid : public QWidget {
    Q_OBJECT
public:
    // The header areas that can be left out (exports leave out the hidden ones).
    enum HeaderArea { FilterArea = 1, DataHeaders = 2, ColumnHeaders = 4, RowHeaders = 8 };

    explicit PivotGrid(QWidget *parent = nullptr);
    ~PivotGrid() override;

    PivotEngine &engine() { return *engine_; }
    const PivotEngine &engine() const { return *engine_; }
    PivotModel *model() const { return model_; }
    QTableView *view() const;
    std::shared_ptr<const Result> result() const { return engine_->result(); }

    Field *addField(const QString &name, const QString &column, const QString &caption, Area area,
                    bool visible = true) {
        return engine_->addField(name, column, caption, area, visible);
    }
    Field *field(const QString &name) const { return engine_->field(name); }
    const std::vector<Field *> &fields() const { return engine_->fields(); }
    // Captions of the store's columns that no field is bound to, for the views
    // that list every column (the rows behind a cell); by column name, any case.
    void setColumnCaption(const QString &column, const QString &caption) {
        titulosColumnas_[column.toUpper()] = caption;
    }
    QString columnCaption(const QString &column) const { return titulosColumnas_.value(column.toUpper()); }

    void setStore(std::shared_ptr<const ColumnStore> store) { engine_->setStore(std::move(store)); }
    int factCount() const { return engine_->factCount(); }

    // ---- look
    GridStyle &style() { return style_; }
    void setRowGrandTotalText(const QString &t);
    void setColumnGrandTotalText(const QString &t);
    // Width of the row header area (the row grand-total column), at least.
    int rowGrandTotalWidth() const { return rowGrandTotalWidth_; }
    void setRowGrandTotalWidth(int w);
    QString dataHeaderCaption = QStringLiteral("Datos");
    int dataHeaderWidth = 130;
    bool headerAreaVisible(HeaderArea a) const { return (areas_ & a) != 0; }
    int headerAreas() const { return areas_; }
    void setHeaderAreas(int mask);

    // ---- expansion
    void expandAll(Area a) { engine_->expandAll(a); }
    void collapseAll(Area a) { engine_->collapseAll(a); }

    // ---- focus and selection
    QModelIndex focusedCell() const;
    void setFocusedCell(int row, int column);
    QModelIndexList selectedCells() const;

    // ---- customization list ("Más Campos")
    QDialog *customizationForm();
    void showCustomization(const QRect &bounds = {});
    void hideCustomization();

    // ---- hooks
    std::function<void(CellDraw &)> onCustomDrawCell;
    std::function<void(HeaderDraw &)> onCustomDrawRowHeader;
    std::function<void(HeaderDraw &)> onCustomDrawColumnHeader;

    // ---- for the parts of the grid
    // A field dropped on an area by the user (nullptr area change: hidden).
    bool userMoveField(Field *f, Area a, int index);
    void userHideField(Field *f);
    void showFilterPopup(Field *f, const QPoint &globalPos);
    // Widths of the row header levels, in pixels.
    std::vector<int> rowLevelWidths() const;
    int rowHeaderWidth() const;
    int rowHeight() const;
    FieldBar *bar(Area a) const;

signals:
    void fieldMoved(pivot::Field *field);
    void focusedCellChanged();
    void selectionChanged();
    void layoutChanged();

protected:
    void resizeEvent(QResizeEvent *e) override;

private:
    void resultChanged();
    void relayout();

    PivotEngine *engine_;
    PivotModel *model_;
    PivotView *view_;
    FieldBar *filterBar_, *dataBar_, *columnBar_, *rowBar_;
    QPointer<CustomizationForm> customization_;
    GridStyle style_;
    int rowGrandTotalWidth_ = 150;
    int areas_ = FilterArea | DataHeaders | ColumnHeaders | RowHeaders;
    mutable std::vector<int> anchosAuto_;
    QHash<QString, QString> titulosColumnas_;
};

// Hides header areas for as long as it lives and restores the earlier ones in
// every case (an export that fails included).
class HeaderAreasGuard {
public:
    HeaderAreasGuard(PivotGrid &g, int visibleMask) : g_(g), antes_(g.headerAreas()) { g_.setHeaderAreas(visibleMask); }
    ~HeaderAreasGuard() { g_.setHeaderAreas(antes_); }
    HeaderAreasGuard(const HeaderAreasGuard &) = delete;
    HeaderAreasGuard &operator=(const HeaderAreasGuard &) = delete;

private:
    PivotGrid &g_;
    int antes_;
};

}  // namespace pivot
