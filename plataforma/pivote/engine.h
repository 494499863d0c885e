// The pivot engine: fields placed in four areas over a column store, and the
// result of one aggregation pass over the store for the current layout.
//
// A field has a stable name (saved layouts name it), a caption, the source
// column, its area and its index within the area (hidden fields keep their
// place and are counted), its visibility, the areas it may go to, a summary
// (sum, count, min, max, average), a display format and widths, a member sort
// order, a check-list filter (the members left out) and its expansion (expanded
// by default or not, and the members that are the exception).
//
// The aggregation walks the rows once: each row that passes the filters is
// placed in the deepest row node and column node its members reach through the
// expanded levels, and summed into the cell of that pair; the cells of the
// totals are then rolled up from those. The result lists the lines of both
// axes in display order (members, subtotals, grand total) and answers each
// cell by one hash lookup.
#pragma once

#include "plataforma/pivote/store.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QVariant>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace pivot {

enum class Area { Row = 0, Column = 1, Filter = 2, Data = 3 };
enum AreaFlags : int { AllowRow = 1, AllowColumn = 2, AllowFilter = 4, AllowData = 8, AllowAll = 15 };
inline int areaFlag(Area a) { return 1 << int(a); }

enum class Summary { Sum, Count, Min, Max, Average };
enum class SortOrder { Ascending, Descending };
// Where an axis shows the totals of an expanded member: on a line of their
// own after its children (Far), or on the member's own line, its children
// below it (Tree).
enum class TotalsLocation { Far, Tree };

class PivotEngine;

class Field {
public:
    const QString &name() const { return name_; }
    const QString &caption() const { return caption_; }
    void setCaption(const QString &c);
    const QString &column() const { return column_; }

    Area area() const { return area_; }
    int areaIndex() const;
    bool visible() const { return visible_; }
    // Moves the field to the end of another area / to a place in its own.
    void setArea(Area a);
    void setAreaIndex(int i);
    void setVisible(bool v);
    int allowedAreas() const { return allowed_; }
    void setAllowedAreas(int flags) { allowed_ = flags; }
    bool allows(Area a) const { return allowed_ & areaFlag(a); }
    // Left out of the customization list as well while hidden.
    bool hiddenFromCustomization() const { return hiddenFromCustomization_; }
    void setHiddenFromCustomization(bool b) { hiddenFromCustomization_ = b; }

    Summary summary() const { return summary_; }
    void setSummary(Summary s);
    const QString &displayFormat() const { return format_; }
    void setDisplayFormat(const QString &f);
    int width() const { return width_; }
    void setWidth(int w);
    int minWidth() const { return minWidth_; }
    void setMinWidth(int w) { minWidth_ = w; }
    SortOrder sortOrder() const { return sort_; }
    void setSortOrder(SortOrder s);

    // Check-list filter: the member keys (valueKey) left out.
    const QSet<QString> &filterExcluded() const { return excluded_; }
    void setFilterExcluded(const QSet<QString> &keys);
    bool hasFilter() const { return !excluded_.isEmpty(); }
    void clearFilter() { setFilterExcluded({}); }

    // Expansion of the members of a row or column field.
    bool expandedByDefault() const { return expandedDefault_; }
    void expandAll();
    void collapseAll();
    // Path keys (see Result::pathKey) of the members whose state differs from the default.
    const QSet<QString> &expansionExceptions() const { return exceptions_; }
    bool isExpanded(const QString &pathKey) const { return expandedDefault_ != exceptions_.contains(pathKey); }
    void setExpanded(const QString &pathKey, bool expanded);

    // Free use of the owner.
    QVariant tag;

private:
    friend class PivotEngine;
    Field(PivotEngine *engine, const QString &name) : engine_(engine), name_(name) {}
    void changed();

    PivotEngine *engine_;
    QString name_;
    QString caption_;
    QString column_;
    Area area_ = Area::Filter;
    bool visible_ = true;
    int allowed_ = AllowAll;
    bool hiddenFromCustomization_ = false;
    Summary summary_ = Summary::Sum;
    QString format_;
    int width_ = 100;
    int minWidth_ = 20;
    SortOrder sort_ = SortOrder::Ascending;
    QSet<QString> excluded_;
    bool expandedDefault_ = true;
    QSet<QString> exceptions_;
    // Batch layout: the index asked for, and whether this batch set it.
    int pedido_ = 0;
    bool enLote_ = false;
};

// One entry of a saved layout, with the stored area codes.
enum StoredArea { StoredColumn = 1, StoredData = 2, StoredFilter = 3, StoredRow = 4 };
int storedAreaCode(Area a);
// False for a code that names no area.
bool areaFromStoredCode(int code, Area &a);

struct LayoutEntry {
    QString name;
    int area = StoredRow;  // stored code; any other value keeps the field's area
    int areaIndex = 0;
    bool visible = true;
};

// What one aggregation gives.
class Result {
public:
    enum class LineKind { Value, Total, GrandTotal };
    struct Node {
        int parent = -1;
        int level = -1;  // -1 for the root (the grand total)
        uint32_t code = 0;
        bool expanded = true;
        std::vector<int> children;
    };
    struct Line {
        int node = 0;
        LineKind kind = LineKind::Value;
    };
    struct Axis {
        std::vector<Field *> fields;  // visible fields of the area, in order
        std::vector<int> columns;     // their store columns (-1: none)
        std::vector<Node> nodes;      // nodes[0] is the root
        std::vector<Line> lines;
        TotalsLocation totals = TotalsLocation::Far;
    };

    const Axis &rows() const { return rows_; }
    const Axis &columns() const { return cols_; }
    const std::vector<Field *> &dataFields() const { return data_; }
    int dataCount() const { return int(data_.size()); }
    // Rows of the store that passed the filters.
    int factCount() const { return facts_; }
    const ColumnStore *store() const { return store_.get(); }

    // The value of a data field in the cell of two lines; NaN when empty.
    double value(int rowLine, int columnLine, int dataIndex) const;
    double nodeValue(int rowNode, int columnNode, int dataIndex) const;
    // Count of fact rows behind a cell (0: no cell).
    double cellRows(int rowLine, int columnLine) const;

    // The member of a node, its text (display), and the key of its path from the top.
    QVariant member(const Axis &axis, int node) const;
    QString memberText(const Axis &axis, int node) const;
    QString pathKey(const Axis &axis, int node) const;
    // Members of the node and its ancestors, from the top level down.
    std::vector<uint32_t> pathCodes(const Axis &axis, int node) const;
    // Caption of a line's header at its own level ("X Total", the grand-total text...).
    QString lineText(const Axis &axis, int line) const;
    // The store rows behind a cell (filters applied).
    std::vector<int> rowsBehind(int rowLine, int columnLine) const;

    QString rowGrandTotalText, columnGrandTotalText;

private:
    friend class PivotEngine;
    struct CellMap;
    Axis rows_, cols_;
    std::vector<Field *> data_;
    std::vector<int> dataColumns_;
    std::shared_ptr<const ColumnStore> store_;
    std::vector<std::pair<int, std::vector<uint8_t>>> filters_;  // column, excluded by code
    int facts_ = 0;
    // Cells: keys (row node << 32 | column node) in an open-addressing table.
    std::vector<uint64_t> keys_;
    std::vector<int32_t> slots_;
    std::vector<uint64_t> cellKeys_;
    std::vector<double> sums_, counts_, mins_, maxs_, rowsIn_;
    int findCell(int r, int c) const;
    int findOrAddCell(int r, int c);
    void growCells();
    bool needMinMax_ = false;
};

// The text of a member of a field (numbers by its display format, dates the Spanish way).
QString memberDisplayText(const QVariant &v, const Field *f);

struct ComputeOptions {
    bool expandAll = false;  // every member expanded (exports)
};

class PivotEngine : public QObject {
    Q_OBJECT
public:
    explicit PivotEngine(QObject *parent = nullptr);
    ~PivotEngine() override;

    Field *addField(const QString &name, const QString &column, const QString &caption, Area area, bool visible = true);
    // Every field in the order they were added (the component order).
    const std::vector<Field *> &fields() const { return order_; }
    Field *field(const QString &name) const;  // case-insensitive; nullptr when absent
    // The fields of an area by index, hidden ones included unless visibleOnly.
    std::vector<Field *> areaFields(Area a, bool visibleOnly = false) const;
    // Moves a field into an area at an index (hidden fields counted); clamped.
    void moveField(Field *f, Area a, int index);

    void setStore(std::shared_ptr<const ColumnStore> store);
    std::shared_ptr<const ColumnStore> store() const { return store_; }
    int factCount() const { return store_ ? store_->rowCount() : 0; }

    // Options of the layout.
    bool showRowTotals = true;
    bool showColumnTotals = true;
    bool showRowGrandTotals = true;
    bool showColumnGrandTotals = true;
    bool showTotalsForSingleValues = true;
    TotalsLocation rowTotalsLocation = TotalsLocation::Far;
    QString rowGrandTotalText = QStringLiteral("Total general");
    QString columnGrandTotalText = QStringLiteral("Total general");
    void optionsChanged() { changed(); }

    // Changes between these two run one aggregation at the end.
    void beginUpdate();
    void endUpdate();
    bool updating() const { return updating_ > 0; }

    // The saved layout: one entry per field, in field order.
    std::vector<LayoutEntry> layout() const;
    // Applies entries in one batch: each named field takes its area, index and
    // visibility (hideData false: a data field's visibility is left as it is);
    // unknown names are skipped. Returns the entries applied.
    int applyLayout(const std::vector<LayoutEntry> &entries, bool hideData = true);

    // The current result (recomputed after every change outside a batch).
    std::shared_ptr<const Result> result() const { return result_; }
    // A result for other options (an export expands everything).
    std::shared_ptr<Result> compute(const ComputeOptions &o = {}) const;
    // Time of the last aggregation, in milliseconds.
    double lastComputeMs() const { return lastMs_; }

    // Expands or collapses the member of an axis line / node of the current result.
    void setLineExpanded(bool rowAxis, int line, bool expanded);
    void setNodeExpanded(bool rowAxis, int node, bool expanded);
    // Every row (or column) field expanded or collapsed.
    void expandAll(Area a);
    void collapseAll(Area a);

signals:
    void resultChanged();

private:
    friend class Field;
    void changed();
    void recompute();
    std::vector<Field *> &lista(Area a) { return areas_[int(a)]; }
    const std::vector<Field *> &lista(Area a) const { return areas_[int(a)]; }

    std::vector<std::unique_ptr<Field>> owned_;
    std::vector<Field *> order_;
    std::vector<Field *> areas_[4];
    std::shared_ptr<const ColumnStore> store_;
    std::shared_ptr<const Result> result_;
    int updating_ = 0;
    bool dirty_ = false;
    double lastMs_ = 0;
};

}  // namespace pivot
