/*
 * Turns the engine's current result into table sections, cell texts and header cells. The model
 * holds one shared result and swaps it inside a model reset when the engine reports a change, so
 * lookups between two resets read the same result. A column section packs a column line and a data
 * field together; columnLine and dataIndex split it again, and the cell and header lookups rest on
 * that split. headerSpans does the same arithmetic on a bare Result, so it can serve callers that
 * have no model.
 */
#include "plataforma/pivote/model.h"

#include "plataforma/sistema/format.h"

#include <QElapsedTimer>

namespace pivot {

// NaN marks an empty cell and gives empty text. A count takes a fixed whole-number format whatever
// the field's own display format says, and a null field falls back to an empty format.
QString formatValue(const Field *f, double v) {
    if (std::isnan(v)) return {};
    if (f && f->summary() == Summary::Count) return sys::formatFloat(QStringLiteral("#,##0"), v);
    return sys::formatFloat(f ? f->displayFormat() : QString(), v);
}

PivotModel::PivotModel(PivotEngine *engine, QObject *parent) : QAbstractTableModel(parent), engine_(engine) {
    result_ = engine_->result();
    connect(engine_, &PivotEngine::resultChanged, this, &PivotModel::reset);
}

// The shared pointer keeps the old result alive until it is replaced between beginResetModel and
// endResetModel, so attached views learn of the new row and column counts together with the new
// data. The measured time includes whatever the views do in answer to the reset signals.
void PivotModel::reset() {
    QElapsedTimer t;
    t.start();
    beginResetModel();
    result_ = engine_->result();
    endResetModel();
    resetMs_ = double(t.nsecsElapsed()) / 1e6;
}

// Never below 1: the value is used as a divisor, and a result without data fields still shows one
// column for each column line.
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

// -1 means there is no data field to show; cellText then returns empty text instead of indexing
// dataFields.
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
        case Qt::DisplayRole:
            return cellText(index.row(), index.column());
        case ValueRole:
            return cellValue(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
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
    // The caption is added only when several data fields share a line, since with one field the
    // line text already identifies the column.
    if (d >= 0 && result_->dataCount() > 1) t += QStringLiteral(" | ") + result_->dataFields()[size_t(d)]->caption();
    return t;
}

namespace {

// The ancestor of a line's node at a level, or -1 when the line's own cell
// covers that level (its node lies at or above it).
int ancestroEn(const Result::Axis &eje, const Result::Line &l, int nivel) {
    if (l.kind == Result::LineKind::GrandTotal) return -1;
    int n = l.node;
    // Equal counts as covered too: a line whose node sits at level 1 has an ancestor at level 0
    // but none at level 1, where its own cell starts.
    if (eje.nodes[size_t(n)].level <= nivel) return -1;
    while (n > 0 && eje.nodes[size_t(n)].level > nivel) n = eje.nodes[size_t(n)].parent;
    return n;
}

// The level where a line's own cell starts. Grand totals start at the outermost level, and a
// negative node level is raised to 0.
int nivelPropio(const Result::Axis &eje, const Result::Line &l) {
    if (l.kind == Result::LineKind::GrandTotal) return 0;
    return std::max(0, eje.nodes[size_t(l.node)].level);
}

}  // namespace

// A tree puts all row fields in one header column and shows depth by indent. On columns, 2 fields
// with 3 data fields give 3 levels, the last for the captions; with no column field the caption
// level is the only one.
int headerLevels(const Result &r, bool rowAxis) {
    if (rowAxis) return r.rows().totals == TotalsLocation::Tree ? 1 : std::max<int>(1, int(r.rows().fields.size()));
    const int m = int(r.columns().fields.size());
    return std::max(1, m + ((r.dataCount() > 1 || m == 0) ? 1 : 0));
}

std::vector<HeaderSpan> headerSpans(const Result &r, bool rowAxis, int first, int last, int dataPerLine) {
    std::vector<HeaderSpan> out;
    const Result::Axis &eje = rowAxis ? r.rows() : r.columns();
    const int porLinea = rowAxis ? 1 : std::max(1, dataPerLine);
    const int secciones = int(eje.lines.size()) * porLinea;
    // The range is cut to the sections that exist; an empty axis gives last = -1 and so no spans.
    first = std::max(0, first);
    last = std::min(last, secciones - 1);
    if (first > last) return out;
    const int niveles = int(eje.fields.size());
    auto linea = [porLinea](int s) { return s / porLinea; };
    auto tipo = [](HeaderSpan &h, const Result::Line &l) {
        h.total = l.kind == Result::LineKind::Total;
        h.grandTotal = l.kind == Result::LineKind::GrandTotal;
    };
    // One span a line with no merging: the tree shows nesting through indent, so a parent does not
    // stretch over its children.
    if (rowAxis && (eje.totals == TotalsLocation::Tree || niveles == 0)) {
        for (int i = first; i <= last; ++i) {
            const auto &l = eje.lines[size_t(i)];
            const auto &nd = eje.nodes[size_t(l.node)];
            HeaderSpan h;
            h.first = h.last = h.line = i;
            h.node = l.node;
            tipo(h, l);
            h.indent = h.grandTotal ? 0 : std::max(0, nd.level);
            h.field = nd.level >= 0 && nd.level < niveles ? eje.fields[size_t(nd.level)] : nullptr;
            h.expandable = !h.grandTotal && nd.level >= 0 && nd.level + 1 < niveles;
            h.expanded = h.expandable && nd.expanded;
            h.text = r.lineText(eje, i);
            out.push_back(h);
        }
        return out;
    }
    // Each level is swept separately, merging neighbouring sections into runs. Runs stop at first
    // and last, so a group that begins before the range yields a span starting at first.
    for (int nivel = 0; nivel < niveles; ++nivel) {
        int i = first;
        while (i <= last) {
            const auto &l = eje.lines[size_t(linea(i))];
            const int anc = ancestroEn(eje, l, nivel);
            HeaderSpan h;
            h.level = nivel;
            h.field = eje.fields[size_t(nivel)];
            int j = i;
            // Node 0 and -1 are both left out: only a real member above the line makes a group
            // cell. It has lines below it in the result, so it is marked expanded.
            if (anc > 0) {
                while (j + 1 <= last && ancestroEn(eje, eje.lines[size_t(linea(j + 1))], nivel) == anc) ++j;
                h.node = anc;
                h.text = r.memberText(eje, anc);
                h.expandable = h.expanded = true;
            } else if (nivelPropio(eje, l) == nivel) {
                while (j + 1 <= last && linea(j + 1) == linea(i)) ++j;
                h.node = l.node;
                tipo(h, l);
                // The line's own cell reaches down to the innermost field level: with 3 fields, a
                // total starting at level 1 covers 2 levels.
                h.levels = niveles - nivel;
                h.expandable = l.kind == Result::LineKind::Value && eje.nodes[size_t(l.node)].level + 1 < niveles;
                h.text = r.lineText(eje, linea(i));
            } else {
                // A cell from an outer level already covers this section, so nothing is added
                // here.
                ++i;
                continue;
            }
            h.first = i;
            h.last = j;
            h.line = linea(i);
            out.push_back(h);
            i = j + 1;
        }
    }
    // The caption level follows the field levels and is never merged: each section gets its own
    // cell, with i % porLinea choosing the data field.
    if (!rowAxis && (r.dataCount() > 1 || niveles == 0)) {
        for (int i = first; i <= last; ++i) {
            const int d = r.dataCount() ? i % porLinea : -1;
            const auto &l = eje.lines[size_t(linea(i))];
            HeaderSpan h;
            h.level = niveles;
            h.first = h.last = i;
            h.line = linea(i);
            h.dataCaption = true;
            h.field = d >= 0 ? r.dataFields()[size_t(d)] : nullptr;
            h.text =
                d >= 0 ? r.dataFields()[size_t(d)]->caption() : (niveles == 0 ? r.columnGrandTotalText : QString());
            tipo(h, l);
            // Without column fields the sole line is no total to tell apart from others, so its
            // caption is not flagged as one.
            if (niveles == 0) h.grandTotal = false;
            out.push_back(h);
        }
    }
    return out;
}

}  // namespace pivot
