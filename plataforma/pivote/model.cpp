#include "plataforma/pivote/model.h"

#include "plataforma/sistema/format.h"

#include <QElapsedTimer>

namespace pivot {

QString formatValue(const Field *f, double v) {
    if (std::isnan(v)) return {};
    if (f && f->summary() == Summary::Count) return sys::formatFloat(QStringLiteral("#,##0"), v);
    return sys::formatFloat(f ? f->displayFormat() : QString(), v);
}

PivotModel::PivotModel(PivotEngine *engine, QObject *parent) : QAbstractTableModel(parent), engine_(engine) {
    result_ = engine_->result();
    connect(engine_, &PivotEngine::resultChanged, this, &PivotModel::reset);
}

void PivotModel::reset() {
    QElapsedTimer t;
    t.start();
    beginResetModel();
    result_ = engine_->result();
    endResetModel();
    resetMs_ = double(t.nsecsElapsed()) / 1e6;
}

int PivotModel::dataPerLine() const { return result_ ? std::max(1, result_->dataCount()) : 1; }

int PivotModel::rowCount(const QModelIndex &parent) const {
    if (parent.isValid() || !result_) return 0;
    return int(result_->rows().lines.size());
}

int PivotModel::columnCount(const QModelIndex &parent) const {
    if (parent.isValid() || !result_) return 0;
    return int(result_->columns().lines.size()) * dataPerLine();
}

int PivotModel::columnLine(int column) const { return column / dataPerLine(); }

int PivotModel::dataIndex(int column) const { return result_ && result_->dataCount() ? column % dataPerLine() : -1; }

double PivotModel::cellValue(int row, int column) const {
    if (!result_) return std::numeric_limits<double>::quiet_NaN();
    return result_->value(row, columnLine(column), dataIndex(column));
}

QString PivotModel::cellText(int row, int column) const {
    const int d = dataIndex(column);
    if (!result_ || d < 0) return {};
    return formatValue(result_->dataFields()[size_t(d)], cellValue(row, column));
}

QVariant PivotModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || !result_) return {};
    switch (role) {
        case Qt::DisplayRole: return cellText(index.row(), index.column());
        case ValueRole: return cellValue(index.row(), index.column());
        case Qt::TextAlignmentRole: return int(Qt::AlignRight | Qt::AlignVCenter);
        default: return {};
    }
}

QVariant PivotModel::headerData(int section, Qt::Orientation o, int role) const {
    if (role != Qt::DisplayRole || !result_) return {};
    if (o == Qt::Vertical) {
        if (section < 0 || section >= rowCount()) return {};
        return result_->lineText(result_->rows(), section);
    }
    if (section < 0 || section >= columnCount()) return {};
    QString t = result_->lineText(result_->columns(), columnLine(section));
    const int d = dataIndex(section);
    if (d >= 0 && result_->dataCount() > 1) t += QStringLiteral(" | ") + result_->dataFields()[size_t(d)]->caption();
    return t;
}

}  // namespace pivot
