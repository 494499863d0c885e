// The body of a pivot grid as a table model over the engine's current result:
// one row a row-axis line, one column a column-axis line and data field (the
// data fields are the innermost column level).
#pragma once

#include "plataforma/pivote/engine.h"

#include <QAbstractTableModel>

#include <memory>

namespace pivot {

class PivotModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The value as a double (NaN when the cell is empty).
    static constexpr int ValueRole = Qt::UserRole + 1;

    explicit PivotModel(PivotEngine *engine, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;

    const Result *result() const { return result_.get(); }
    std::shared_ptr<const Result> resultPtr() const { return result_; }
    // The line and data field of a model column.
    int columnLine(int column) const;
    int dataIndex(int column) const;
    int dataPerLine() const;
    // The text a cell shows (its field's display format).
    QString cellText(int row, int column) const;
    double cellValue(int row, int column) const;

    // Time of the last reset, in milliseconds.
    double lastResetMs() const { return resetMs_; }

private:
    void reset();
    PivotEngine *engine_;
    std::shared_ptr<const Result> result_;
    double resetMs_ = 0;
};

// The text of a value under a field's display format (count without decimals).
QString formatValue(const Field *f, double v);

// One cell of the headers of an axis: the levels it covers (across the axis)
// and the sections it covers (along it). Rows: a section is a line; columns: a
// section is a line and data field (dataPerLine of them a line), and when there
// are several data fields, or no column field, the last level holds the data
// captions. Shared by the painted headers, the exports and the printing.
struct HeaderSpan {
    int level = 0, levels = 1;
    int first = 0, last = 0;  // sections
    int line = 0, node = 0;
    const Field *field = nullptr;  // the level's field, or the data field of a data caption
    bool expandable = false, expanded = false;
    bool total = false, grandTotal = false, dataCaption = false;
    int indent = 0;  // tree totals: the member's depth
    QString text;
};
// Levels of an axis' header (at least one).
int headerLevels(const Result &r, bool rowAxis);
std::vector<HeaderSpan> headerSpans(const Result &r, bool rowAxis, int first, int last, int dataPerLine);

}  // namespace pivot
