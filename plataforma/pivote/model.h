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

}  // namespace pivot
