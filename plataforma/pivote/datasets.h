// The two memory datasets a pivot grid feeds: the summary of its visible cells
// (one record per visible row member and column member, with the values of
// the row and column fields and of every data field) and the drill-down of the
// focused cell (the fact rows behind it, every source column). Both follow the
// grid while they are synchronised, and say so through onRebuilt.
#pragma once

#include "plataforma/datos/memorydataset.h"
#include "plataforma/pivote/grid.h"

#include <QMetaObject>
#include <QPointer>

#include <functional>

namespace pivot {

class PivotDataSet : public db::MemoryDataSet {
public:
    explicit PivotDataSet(PivotGrid *grid);
    ~PivotDataSet() override;
    PivotGrid *grid() const { return grid_; }

    // While synchronised the dataset is rebuilt whenever the grid changes.
    bool synchronized() const { return sync_; }
    void setSynchronized(bool on);
    virtual void rebuild() = 0;
    // After every rebuild.
    std::function<void()> onRebuilt;

protected:
    virtual void connectGrid() = 0;
    void disconnectGrid();
    void finished();
    QList<QMetaObject::Connection> connections_;

private:
    QPointer<PivotGrid> grid_;
    bool sync_ = false;
};

class SummaryDataSet : public PivotDataSet {
public:
    enum class Role { Row, Column, Data };
    struct Origin {
        QString fieldName;  // of the dataset
        Role role = Role::Row;
        const Field *field = nullptr;
    };
    explicit SummaryDataSet(PivotGrid *grid) : PivotDataSet(grid) {}
    void rebuild() override;
    // Where each field of the dataset comes from, in field order.
    const QList<Origin> &origins() const { return origins_; }
    const Origin *origin(const QString &fieldName) const;

protected:
    void connectGrid() override;

private:
    QList<Origin> origins_;
};

class DrillDownDataSet : public PivotDataSet {
public:
    explicit DrillDownDataSet(PivotGrid *grid) : PivotDataSet(grid) {}
    void rebuild() override;

protected:
    void connectGrid() override;
};

}  // namespace pivot
