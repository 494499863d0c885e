/*
 * Fills two in-memory datasets from the result a pivot grid currently holds. A rebuild disables
 * the controls, closes the dataset, defines its fields afresh from the result or its store,
 * reopens it and appends one record at a time; onRebuilt fires last, and only when nothing threw.
 * Turning synchronisation on connects the rebuild to a grid signal and runs it once at once. The
 * summary reads aggregated values by row and column line, while the drill-down asks the result
 * which fact rows lie behind the focused cell and copies them from the store.
 */
#include "plataforma/pivote/datasets.h"

#include <algorithm>
#include <cmath>

namespace pivot {

namespace {

// The size of a text field that takes every member of a store column: the column's own
// (minimo when it has none), or the longest member's when one is longer, as the column of
// a dataset's calculated field may hold.
int tamanoTexto(const ColumnStore &st, int col, int minimo) {
    // With no size of its own, minimo 50 and a longest member of 72 characters, the result is 72.
    // Only the distinct members are measured, not every row.
    int tam = st.column(col).size > 0 ? st.column(col).size : minimo;
    for (const QVariant &v : st.members(col).values)
        if (v.typeId() == QMetaType::QString) tam = std::max(tam, int(v.toString().size()));
    return tam;
}

// A store column's field type and size, for a member field of a dataset.
void tipoDeColumna(const ColumnStore *st, const Field *f, db::FieldType &tipo, int &tam) {
    // These defaults stay when there is no store or the field's column is not in it.
    tipo = db::FieldType::String;
    tam = 50;
    const int col = st ? st->columnIndex(f->column()) : -1;
    if (col < 0) return;
    tipo = st->column(col).type;
    tam = tipo == db::FieldType::String ? tamanoTexto(*st, col, 50) : st->column(col).size;
}

// Appends one record while the controls are disabled; the values by field position.
void anadir(db::MemoryDataSet &d, const QVector<QVariant> &valores) {
    d.append();
    for (int i = 0; i < valores.size(); ++i)
        if (!valores[i].isNull()) d.field(i)->setValue(valores[i]);
    d.post();
}

}  // namespace

PivotDataSet::PivotDataSet(PivotGrid *grid) : grid_(grid) {}

// The connections have the grid as context and capture this dataset, so they would outlive it and
// call a destroyed object if they were not cut here.
PivotDataSet::~PivotDataSet() { disconnectGrid(); }

void PivotDataSet::setSynchronized(bool on) {
    if (on == sync_) return;
    sync_ = on;
    if (on) {
        connectGrid();
        rebuild();
    } else {
        // The records of the last rebuild stay; they just stop following the grid.
        disconnectGrid();
    }
}

void PivotDataSet::disconnectGrid() {
    for (const auto &c : connections_) QObject::disconnect(c);
    connections_.clear();
}

void PivotDataSet::finished() {
    if (onRebuilt) onRebuilt();
}

// ================================================================ summary

const SummaryDataSet::Origin *SummaryDataSet::origin(const QString &fieldName) const {
    // The pointer leads into origins_, which the next rebuild clears, so it must not be kept
    // across one.
    for (const Origin &o : origins_)
        if (o.fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) return &o;
    return nullptr;
}

void SummaryDataSet::connectGrid() {
    connections_ << QObject::connect(grid(), &PivotGrid::layoutChanged, grid(), [this] { rebuild(); });
}

void SummaryDataSet::rebuild() {
    // grid_ is a QPointer, so it turns null when the grid is destroyed; the records are then left
    // as they are.
    if (!grid()) return;
    const auto r = grid()->result();
    const ColumnStore *st = r->store();
    disableControls();
    try {
        close();
        clearFields();
        clearFieldDefs();
        origins_.clear();
        // Adds a dataset field and its origin together, which keeps origins_ in field order. Data
        // fields are Float whatever their source column, since they hold aggregates.
        auto campo = [&](const Field *f, Role rol) {
            db::FieldType tipo = db::FieldType::Float;
            int tam = 0;
            if (rol != Role::Data) tipoDeColumna(st, f, tipo, tam);
            db::Field *df = addField(f->name(), tipo, db::FieldKind::Data, tam);
            df->setDisplayLabel(f->caption().trimmed());
            if (rol == Role::Data || db::isNumericType(tipo)) df->setDisplayFormat(f->displayFormat());
            origins_.append({f->name(), rol, f});
        };
        // Rows, columns and then data: the positions in valores below rely on this order.
        for (const Field *f : r->rows().fields) campo(f, Role::Row);
        for (const Field *f : r->columns().fields) campo(f, Role::Column);
        for (const Field *f : r->dataFields()) campo(f, Role::Data);
        open();
        const auto &filas = r->rows().lines;
        const auto &cols = r->columns().lines;
        // The visible members: the lines of a member without open children, or the grand
        // total of an axis without fields.
        auto hoja = [](const Result::Axis &eje, const Result::Line &l) {
            // Total lines are refused, and so are open members, which have a Value line of their
            // own in a tree axis and would repeat the sums of their children.
            if (eje.fields.empty()) return l.kind == Result::LineKind::GrandTotal;
            if (l.kind != Result::LineKind::Value) return false;
            const auto &n = eje.nodes[size_t(l.node)];
            return !(n.expanded && !n.children.empty());
        };
        const int nf = int(r->rows().fields.size()), nc = int(r->columns().fields.size()), nd = r->dataCount();
        // With 2 row fields, 1 column field and 2 data fields there are 5 values, and the first
        // data value is at index 3.
        QVector<QVariant> valores(nf + nc + nd);
        for (int i = 0; i < int(filas.size()); ++i) {
            if (!hoja(r->rows(), filas[size_t(i)])) continue;
            for (int j = 0; j < int(cols.size()); ++j) {
                if (!hoja(r->columns(), cols[size_t(j)])) continue;
                // A crossing without fact rows gives no record at all, rather than one with null
                // values.
                if (r->cellRows(i, j) <= 0) continue;
                // A closed member has no values for the deeper levels, so what the previous record
                // left there must go.
                valores.fill(QVariant());
                // Climbs from the line's node to the root, writing each ancestor at its own level;
                // node 0 is the root and has no member.
                for (int n = filas[size_t(i)].node; n > 0; n = r->rows().nodes[size_t(n)].parent)
                    valores[r->rows().nodes[size_t(n)].level] = r->member(r->rows(), n);
                for (int n = cols[size_t(j)].node; n > 0; n = r->columns().nodes[size_t(n)].parent)
                    valores[nf + r->columns().nodes[size_t(n)].level] = r->member(r->columns(), n);
                for (int d = 0; d < nd; ++d) {
                    const double v = r->value(i, j, d);
                    if (!std::isnan(v)) valores[nf + nc + d] = v;
                }
                anadir(*this, valores);
            }
        }
        first();
    } catch (...) {
        // Balances disableControls before the exception goes on; finished() is not reached.
        enableControls();
        throw;
    }
    enableControls();
    finished();
}

// ================================================================ drill-down

void DrillDownDataSet::connectGrid() {
    connections_ << QObject::connect(grid(), &PivotGrid::focusedCellChanged, grid(), [this] { rebuild(); });
}

void DrillDownDataSet::rebuild() {
    if (!grid()) return;
    const auto r = grid()->result();
    const ColumnStore *st = r->store();
    disableControls();
    try {
        close();
        clearFields();
        clearFieldDefs();
        if (st) {
            for (int c = 0; c < st->columnCount(); ++c) {
                const ColumnStore::Column &col = st->column(c);
                // One field per store column in store order, so the column index also serves as
                // the field position when the records are added.
                db::Field *df = addField(col.name, col.type, db::FieldKind::Data,
                                         col.type == db::FieldType::String ? tamanoTexto(*st, c, 1) : 0);
                // The caption and format of the grid's field bound to the column, when there is one;
                // else the caption the grid keeps for the column.
                if (const QString t = grid()->columnCaption(col.name); !t.isEmpty()) df->setDisplayLabel(t);
                // The first grid field bound to the column wins over the caption set above.
                for (const Field *f : grid()->fields())
                    if (f->column().compare(col.name, Qt::CaseInsensitive) == 0) {
                        df->setDisplayLabel(f->caption().trimmed());
                        if (db::isNumericType(col.type)) df->setDisplayFormat(f->displayFormat());
                        break;
                    }
            }
        }
        open();
        const QModelIndex foco = grid()->focusedCell();
        // Without a focused cell the dataset still opens with its fields, but has no records.
        if (st && foco.isValid()) {
            PivotModel *m = grid()->model();
            // The focused index is in model columns, which columnLine turns into a column line of
            // the result.
            const std::vector<int> detras = r->rowsBehind(foco.row(), m->columnLine(foco.column()));
            QVector<QVariant> valores(st->columnCount());
            for (int fila : detras) {
                for (int c = 0; c < st->columnCount(); ++c) valores[c] = st->value(c, fila);
                anadir(*this, valores);
            }
        }
        first();
    } catch (...) {
        enableControls();
        throw;
    }
    enableControls();
    finished();
}

}  // namespace pivot
