/*
 * Aggregates the rows of a column store into a pivot result: two trees of members, one per axis,
 * and a hash table of cells keyed by a row node and a column node. Fields sit in area lists, and a
 * change to one reaches PivotEngine::changed, which recomputes at once or, between beginUpdate and
 * endUpdate, once at the end. compute() walks the rows to grow both trees and fill the leaf cells,
 * adds those into their ancestors, then sorts the trees and flattens them into lines. Readers go
 * from line to node to cell, and node 0 of each axis is its root, the grand total.
 */
#include "plataforma/pivote/engine.h"

#include "plataforma/sistema/format.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <climits>
#include <limits>
#include <tuple>

namespace pivot {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Marks a free slot in the hash tables. No real key can equal it, because the high half of a key
// is a node id, which is not negative and so is not all ones.
constexpr uint64_t kVacio = ~uint64_t(0);

// The tables use just the low bits of the hash, while keys carry a node id in their high half.
// Folding the high bits down keeps keys that differ only in that id from all landing on one slot.
inline uint64_t mezclar(uint64_t h) {
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

// uint64 -> int table for the children of the axis nodes.
class TablaHijos {
public:
    // The capacity must be a power of two, because size - 1 serves as the mask; doubling in crecer
    // keeps it so.
    TablaHijos() : claves_(256, kVacio), valores_(256, -1) {}
    // Returns the value stored for k, adding the key with -1 when it is new, so a negative value
    // tells the caller to create the node. The reference holds until a later insertion makes the
    // table grow.
    int &buscar(uint64_t k) {
        size_t mask = claves_.size() - 1;
        size_t s = size_t(mezclar(k)) & mask;
        for (;;) {
            if (claves_[s] == k) return valores_[s];
            if (claves_[s] == kVacio) break;
            s = (s + 1) & mask;
        }
        // At most half the slots are used, which guarantees that a probe for an absent key meets a
        // free one and ends. With 256 slots the 129th key makes it grow; the slot is then searched
        // again, as the mask has changed.
        if ((n_ + 1) * 2 > claves_.size()) {
            crecer();
            mask = claves_.size() - 1;
            s = size_t(mezclar(k)) & mask;
            while (claves_[s] != kVacio) s = (s + 1) & mask;
        }
        ++n_;
        claves_[s] = k;
        valores_[s] = -1;
        return valores_[s];
    }

private:
    // Every key is placed anew, since its slot depends on the mask.
    void crecer() {
        std::vector<uint64_t> c(claves_.size() * 2, kVacio);
        std::vector<int> v(c.size(), -1);
        const size_t mask = c.size() - 1;
        for (size_t i = 0; i < claves_.size(); ++i) {
            if (claves_[i] == kVacio) continue;
            size_t s = size_t(mezclar(claves_[i])) & mask;
            while (c[s] != kVacio) s = (s + 1) & mask;
            c[s] = claves_[i];
            v[s] = valores_[i];
        }
        claves_.swap(c);
        valores_.swap(v);
    }
    std::vector<uint64_t> claves_;
    std::vector<int> valores_;
    size_t n_ = 0;
};

}  // namespace

// Integers go through the format only when the field has one, whereas doubles always do, with an
// empty format if there is no field. A null gives an empty text.
QString memberDisplayText(const QVariant &v, const Field *f) {
    if (v.isNull()) return {};
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
            if (f && !f->displayFormat().isEmpty()) return sys::formatFloat(f->displayFormat(), v.toDouble());
            return v.toString();
        case QMetaType::Double:
            return sys::formatFloat(f ? f->displayFormat() : QString(), v.toDouble());
        case QMetaType::QDateTime: {
            const QDateTime d = v.toDateTime();
            // A time of exactly midnight is taken as a date without time, so only the date is
            // written.
            return d.time() == QTime(0, 0) ? sys::formatDate(d.date()) : sys::formatDateTime(d);
        }
        case QMetaType::QDate:
            return sys::formatDate(v.toDate());
        default:
            return v.toString();
    }
}

namespace {

// Builds the nodes of one axis while the rows are walked.
class ConstructorEje {
public:
    ConstructorEje(Result::Axis &eje, const ColumnStore *store, bool expandirTodo)
        : eje_(eje), store_(store), expandirTodo_(expandirTodo) {
        // Node 0 is the root, open from the start. Its parent and level must be negative: the
        // climbs to the ancestors end on the parent, and ordenarHijos takes level + 1 as the level
        // of the children.
        eje_.nodes.assign(1, Result::Node{});
        eje_.nodes[0].expanded = true;
        for (size_t l = 0; l < eje_.fields.size(); ++l) {
            const int col = eje_.columns[l];
            // A field whose column is not in the store gets no codes; all its rows then count as
            // member 0.
            arrays_.push_back(col >= 0 ? &store_->members(col).codes : nullptr);
            codigos_.push_back(nullptr);
        }
        if (!eje_.fields.empty()) {
            const int col = eje_.columns[0];
            // First-level nodes are found directly by member code, with -1 for a member not yet
            // seen; only the deeper levels need the hash table.
            nivel0_.assign(size_t(col >= 0 ? store_->members(col).memberCount() : 1), -1);
        }
        // claves_ runs parallel to the nodes, so the root needs its entry too.
        claves_.resize(1);
        for (const Field *f : eje_.fields) necesitaClaves_ = necesitaClaves_ || !f->expansionExceptions().isEmpty();
    }

    // The rows that follow are those of block b; ubicar takes the row within it.
    void bloque(size_t b) {
        // Must run before the first ubicar of each block. A null pointer left here reads as a
        // missing column, not as an error.
        for (size_t l = 0; l < arrays_.size(); ++l) codigos_[l] = arrays_[l] ? arrays_[l]->block(b) : nullptr;
    }

    // Returns the deepest node the row reaches, creating the nodes of its path on first sight. A
    // closed member ends the walk, so its rows gather on it and its children do not exist in this
    // result; opening it takes a new computation.
    int ubicar(size_t fila) {
        const size_t prof = codigos_.size();
        // An axis without fields puts every row on the root.
        if (prof == 0) return 0;
        const uint32_t c0 = codigos_[0] ? codigos_[0][fila] : 0;
        int n = nivel0_[c0];
        if (n < 0) n = nivel0_[c0] = crear(0, 0, c0);
        for (size_t l = 1; l < prof; ++l) {
            if (!eje_.nodes[size_t(n)].expanded) break;
            const uint32_t c = codigos_[l] ? codigos_[l][fila] : 0;
            // The parent goes in the high half and the member code in the low one: parent 3 and
            // code 5 give 3 * 2^32 + 5 = 12884901893. The same member under another parent is
            // therefore another node.
            int &h = hijos_.buscar((uint64_t(uint32_t(n)) << 32) | c);
            if (h < 0) {
                const int nuevo = crear(n, int(l), c);
                // crear() may grow the table only through nodes, not hijos_: h is still valid.
                h = nuevo;
            }
            n = h;
        }
        return n;
    }

private:
    int crear(int padre, int nivel, uint32_t code) {
        Result::Node nodo;
        nodo.parent = padre;
        nodo.level = nivel;
        nodo.code = code;
        const Field *f = eje_.fields[size_t(nivel)];
        const bool ultimo = size_t(nivel) + 1 == eje_.fields.size();
        QString clave;
        // Path keys only matter when some member is an exception to its field's default.
        if (necesitaClaves_ && !expandirTodo_) {
            const int col = eje_.columns[size_t(nivel)];
            // The key must be built as Result::pathKey builds it, with the same separator and
            // valueKey, because the field's exceptions are stored with keys from there.
            const QString k = col >= 0 ? valueKey(store_->members(col).values[int(code)]) : valueKey({});
            clave = padre == 0 ? k : claves_[size_t(padre)] + QChar(0x1f) + k;
        }
        // The last level has nothing beneath it, so it stays closed whatever the field or
        // expandirTodo_ says.
        if (ultimo)
            nodo.expanded = false;
        else
            nodo.expanded = expandirTodo_ || f->isExpanded(clave);
        const int id = int(eje_.nodes.size());
        eje_.nodes.push_back(std::move(nodo));
        // The parent is looked up by index after the push_back, which may have moved the nodes and
        // left an earlier reference dangling.
        eje_.nodes[size_t(padre)].children.push_back(id);
        claves_.push_back(clave);
        return id;
    }

    Result::Axis &eje_;
    const ColumnStore *store_;
    bool expandirTodo_;
    std::vector<const BlockArray<uint32_t> *> arrays_;
    std::vector<const uint32_t *> codigos_;
    std::vector<int> nivel0_;
    TablaHijos hijos_;
    std::vector<QString> claves_;
    bool necesitaClaves_ = false;
};

// Puts the children of each node in the order of the store's ranks, in place of the order in which
// the rows brought them. Only the lists of children change: node ids stay, so the cell keys made
// from them remain valid.
void ordenarHijos(Result::Axis &eje, const ColumnStore *store) {
    std::vector<const std::vector<uint32_t> *> rangos;
    for (size_t l = 0; l < eje.fields.size(); ++l)
        rangos.push_back(store && eje.columns[l] >= 0 ? &store->ranks(eje.columns[l]) : nullptr);
    for (Result::Node &n : eje.nodes) {
        if (n.children.size() < 2) continue;
        // The children of the root, at level -1, use the ranks of field 0. A node of the last
        // level has no children and was skipped above, so the index stays within rangos.
        const size_t nivel = size_t(n.level + 1);
        const std::vector<uint32_t> *r = rangos[nivel];
        if (!r) continue;
        const bool desc = eje.fields[nivel]->sortOrder() == SortOrder::Descending;
        std::sort(n.children.begin(), n.children.end(), [&](int a, int b) {
            const uint32_t ra = (*r)[eje.nodes[size_t(a)].code], rb = (*r)[eje.nodes[size_t(b)].code];
            return desc ? ra > rb : ra < rb;
        });
    }
}

// Turns the tree into the lines shown. With A open over A1 and A2, and B closed, a tree axis gives
// A, A1, A2, B; otherwise it gives A1, A2, A Total, B. The grand total comes last in both when it
// is asked for.
void aplanar(Result::Axis &eje, bool totales, bool totalGeneral, bool unicos) {
    eje.lines.clear();
    if (eje.fields.empty()) {
        eje.lines.push_back({0, Result::LineKind::GrandTotal});
        return;
    }
    const bool arbol = eje.totals == TotalsLocation::Tree;
    // Depth first, iteratively: (node, next child).
    std::vector<std::pair<int, size_t>> pila{{0, 0}};
    while (!pila.empty()) {
        // These are references into the top of the stack, so they are dead after the push_back or
        // pop_back below. That is why the child is advanced before the push and the node copied
        // before the pop.
        auto &[nodo, siguiente] = pila.back();
        const Result::Node &n = eje.nodes[size_t(nodo)];
        if (siguiente < n.children.size()) {
            const int hijo = n.children[siguiente++];
            const Result::Node &h = eje.nodes[size_t(hijo)];
            const bool abre = h.expanded && !h.children.empty();
            if (arbol || !abre) eje.lines.push_back({hijo, Result::LineKind::Value});
            if (abre) pila.push_back({hijo, 0});
            continue;
        }
        const int cerrado = nodo;
        pila.pop_back();
        if (cerrado == 0 || arbol) continue;
        // The total of a member with a single child would repeat the child's values, so it is
        // written only when unicos asks for it.
        if (totales && (unicos || n.children.size() > 1)) eje.lines.push_back({cerrado, Result::LineKind::Total});
    }
    // An axis always has at least one line: with no members the grand total appears even if it is
    // switched off.
    if (totalGeneral || eje.lines.empty()) eje.lines.push_back({0, Result::LineKind::GrandTotal});
}

}  // namespace

// ================================================================ Field

void Field::changed() {
    // The setters compare before they call this, as outside a batch each call aggregates the whole
    // store again.
    if (engine_) engine_->changed();
}

void Field::setCaption(const QString &c) {
    if (c == caption_) return;
    caption_ = c;
    changed();
}

int Field::areaIndex() const {
    // The position counts hidden fields too. The field may be absent from the list of its area
    // while a layout is being applied, since area_ changes before the lists are rebuilt; the index
    // is then 0.
    const auto &l = engine_->lista(area_);
    const auto it = std::find(l.begin(), l.end(), this);
    return it == l.end() ? 0 : int(it - l.begin());
}

void Field::setArea(Area a) {
    if (a == area_) return;
    // moveField clamps the index, so INT_MAX means the end of the new area.
    engine_->moveField(this, a, INT_MAX);
}

void Field::setAreaIndex(int i) { engine_->moveField(this, area_, i); }

void Field::setVisible(bool v) {
    if (v == visible_) return;
    visible_ = v;
    changed();
}

void Field::setSummary(Summary s) {
    if (s == summary_) return;
    summary_ = s;
    changed();
}

void Field::setDisplayFormat(const QString &f) {
    if (f == format_) return;
    format_ = f;
    changed();
}

void Field::setWidth(int w) {
    if (w == width_) return;
    // A width under the minimum is raised to it: 5 with a minimum of 20 stores 20.
    width_ = std::max(w, minWidth_);
    // Widths change no cell: the grid reads them, nothing is aggregated again.
}

void Field::setSortOrder(SortOrder s) {
    if (s == sort_) return;
    sort_ = s;
    changed();
}

void Field::setFilterExcluded(const QSet<QString> &keys) {
    if (keys == excluded_) return;
    // The keys are those valueKey gives for the members; compute() compares them with the store's
    // members to find which rows to drop.
    excluded_ = keys;
    changed();
}

void Field::expandAll() {
    if (expandedDefault_ && exceptions_.isEmpty()) return;
    expandedDefault_ = true;
    exceptions_.clear();
    changed();
}

void Field::collapseAll() {
    if (!expandedDefault_ && exceptions_.isEmpty()) return;
    expandedDefault_ = false;
    exceptions_.clear();
    changed();
}

// exceptions_ holds only the paths that differ from the default. With a default of collapsed,
// opening a path inserts it and closing it again removes it.
void Field::setExpanded(const QString &pathKey, bool expanded) {
    if (isExpanded(pathKey) == expanded) return;
    if (expanded == expandedDefault_)
        exceptions_.remove(pathKey);
    else
        exceptions_.insert(pathKey);
    changed();
}

int storedAreaCode(Area a) {
    switch (a) {
        case Area::Column:
            return StoredColumn;
        case Area::Data:
            return StoredData;
        case Area::Filter:
            return StoredFilter;
        case Area::Row:
            return StoredRow;
    }
    // Reached only by a value outside the enumeration.
    return StoredFilter;
}

// On an unknown code it returns false and leaves a as it was.
bool areaFromStoredCode(int code, Area &a) {
    switch (code) {
        case StoredColumn:
            a = Area::Column;
            return true;
        case StoredData:
            a = Area::Data;
            return true;
        case StoredFilter:
            a = Area::Filter;
            return true;
        case StoredRow:
            a = Area::Row;
            return true;
        default:
            return false;
    }
}

// ================================================================ Result

int Result::findCell(int r, int c) const {
    // Before the first cell the table has no slots, and size() - 1 would wrap round.
    if (slots_.empty()) return -1;
    // Row node in the high half, column node in the low one; compute() takes the keys apart in the
    // same way when it adds up the totals.
    const uint64_t k = (uint64_t(uint32_t(r)) << 32) | uint32_t(c);
    const size_t mask = keys_.size() - 1;
    size_t s = size_t(mezclar(k)) & mask;
    for (;;) {
        if (keys_[s] == k) return slots_[s];
        if (keys_[s] == kVacio) return -1;
        s = (s + 1) & mask;
    }
}

// Rebuilds the table from cellKeys_, where the position of a key is its cell id. The ids and the
// accumulated values therefore do not move, only the slots do.
void Result::growCells() {
    const size_t n = keys_.empty() ? 1024 : keys_.size() * 2;
    std::vector<uint64_t> k(n, kVacio);
    std::vector<int32_t> v(n, -1);
    const size_t mask = n - 1;
    for (size_t i = 0; i < cellKeys_.size(); ++i) {
        size_t s = size_t(mezclar(cellKeys_[i])) & mask;
        while (k[s] != kVacio) s = (s + 1) & mask;
        k[s] = cellKeys_[i];
        v[s] = int32_t(i);
    }
    keys_.swap(k);
    slots_.swap(v);
}

int Result::findOrAddCell(int r, int c) {
    // Covers the empty table as well, since 2 > 0. After that it grows past half full: with 1024
    // slots, on adding cell 513.
    if ((cellKeys_.size() + 1) * 2 > keys_.size()) growCells();
    const uint64_t k = (uint64_t(uint32_t(r)) << 32) | uint32_t(c);
    const size_t mask = keys_.size() - 1;
    size_t s = size_t(mezclar(k)) & mask;
    for (;;) {
        if (keys_[s] == k) return slots_[s];
        if (keys_[s] == kVacio) break;
        s = (s + 1) & mask;
    }
    const int id = int(cellKeys_.size());
    keys_[s] = k;
    slots_[s] = id;
    cellKeys_.push_back(k);
    // Each cell takes one place per data field in the accumulators, at id * data_.size() + field.
    // The resizes may move the arrays, so pointers into them must be taken again after this call.
    const size_t d = data_.size();
    sums_.resize(sums_.size() + d, 0.0);
    counts_.resize(counts_.size() + d, 0.0);
    if (needMinMax_) {
        // Starting from the infinities, the first real value replaces both limits without a
        // special case.
        mins_.resize(mins_.size() + d, std::numeric_limits<double>::infinity());
        maxs_.resize(maxs_.size() + d, -std::numeric_limits<double>::infinity());
    }
    rowsIn_.push_back(0);
    return id;
}

// NaN stands for no value: an index out of range, a cell that does not exist, or one with rows but
// nothing to aggregate. Count is the exception in the last case and gives 0.
double Result::nodeValue(int rowNode, int columnNode, int dataIndex) const {
    if (dataIndex < 0 || dataIndex >= int(data_.size())) return kNaN;
    const int cell = findCell(rowNode, columnNode);
    if (cell < 0) return kNaN;
    // With 3 data fields, cell 4 and data index 2 are at 4 * 3 + 2 = 14.
    const size_t i = size_t(cell) * data_.size() + size_t(dataIndex);
    const double n = counts_[i];
    switch (data_[size_t(dataIndex)]->summary()) {
        case Summary::Sum:
            return n > 0 ? sums_[i] : kNaN;
        case Summary::Count:
            return n;
        case Summary::Min:
            return n > 0 ? mins_[i] : kNaN;
        case Summary::Max:
            return n > 0 ? maxs_[i] : kNaN;
        case Summary::Average:
            // Dividing here, not while accumulating, makes a total the average of its rows rather
            // than of its averages: 10 and 20 in one member and 60 in another give 90 / 3 = 30,
            // not 37.5.
            return n > 0 ? sums_[i] / n : kNaN;
    }
    return kNaN;
}

double Result::value(int rowLine, int columnLine, int dataIndex) const {
    if (rowLine < 0 || rowLine >= int(rows_.lines.size()) || columnLine < 0 || columnLine >= int(cols_.lines.size()))
        return kNaN;
    return nodeValue(rows_.lines[size_t(rowLine)].node, cols_.lines[size_t(columnLine)].node, dataIndex);
}

double Result::cellRows(int rowLine, int columnLine) const {
    if (rowLine < 0 || rowLine >= int(rows_.lines.size()) || columnLine < 0 || columnLine >= int(cols_.lines.size()))
        return 0;
    const int cell = findCell(rows_.lines[size_t(rowLine)].node, cols_.lines[size_t(columnLine)].node);
    // Counts the fact rows that passed the filters, even those with null values, so it tells an
    // empty crossing from one whose values are all null.
    return cell < 0 ? 0 : rowsIn_[size_t(cell)];
}

QVariant Result::member(const Axis &axis, int node) const {
    const Node &n = axis.nodes[size_t(node)];
    // The root has no member, and neither has a field whose column is missing from the store; both
    // give a null variant.
    if (n.level < 0 || !store_) return {};
    const int col = axis.columns[size_t(n.level)];
    if (col < 0) return {};
    return store_->members(col).values[int(n.code)];
}

QString Result::memberText(const Axis &axis, int node) const {
    const Node &n = axis.nodes[size_t(node)];
    // The axis is recognised by its address, so callers must pass this result's own axis and not a
    // copy.
    if (n.level < 0) return &axis == &rows_ ? rowGrandTotalText : columnGrandTotalText;
    return memberDisplayText(member(axis, node), axis.fields[size_t(n.level)]);
}

QString Result::pathKey(const Axis &axis, int node) const {
    QStringList partes;
    // Climbs to the root but prepends, so the key reads from the outermost member inwards.
    for (int n = node; n > 0; n = axis.nodes[size_t(n)].parent) partes.prepend(valueKey(member(axis, n)));
    return partes.join(QChar(0x1f));
}

std::vector<uint32_t> Result::pathCodes(const Axis &axis, int node) const {
    std::vector<uint32_t> r;
    for (int n = node; n > 0; n = axis.nodes[size_t(n)].parent) r.push_back(axis.nodes[size_t(n)].code);
    // After the reversal the position in the vector is the level, which is how rowsBehind pairs
    // codes with columns.
    std::reverse(r.begin(), r.end());
    return r;
}

QString Result::lineText(const Axis &axis, int line) const {
    const Line &l = axis.lines[size_t(line)];
    switch (l.kind) {
        case LineKind::GrandTotal:
            return &axis == &rows_ ? rowGrandTotalText : columnGrandTotalText;
        case LineKind::Total:
            return memberText(axis, l.node) + QStringLiteral(" Total");
        case LineKind::Value:
            break;
    }
    return memberText(axis, l.node);
}

// Finds the fact rows of a cell by scanning the store again, in ascending order. A row must pass
// the filters and match every member on both paths; a grand total has an empty path and adds no
// condition.
std::vector<int> Result::rowsBehind(int rowLine, int columnLine) const {
    std::vector<int> filas;
    if (!store_ || rowLine < 0 || rowLine >= int(rows_.lines.size()) || columnLine < 0 ||
        columnLine >= int(cols_.lines.size()))
        return filas;
    struct Condicion {
        const BlockArray<uint32_t> *codigos;
        uint32_t code;
    };
    std::vector<Condicion> conds;
    auto agregar = [&](const Axis &eje, int nodo) {
        const std::vector<uint32_t> camino = pathCodes(eje, nodo);
        for (size_t l = 0; l < camino.size(); ++l) {
            // A missing column put all rows on member 0 when the axis was built, so code 0 needs
            // no condition and another code can match no row.
            const int col = eje.columns[l];
            if (col >= 0)
                conds.push_back({&store_->members(col).codes, camino[l]});
            else if (camino[l] != 0)
                return false;
        }
        return true;
    };
    if (!agregar(rows_, rows_.lines[size_t(rowLine)].node) || !agregar(cols_, cols_.lines[size_t(columnLine)].node))
        return filas;
    std::vector<std::pair<const BlockArray<uint32_t> *, const uint8_t *>> filtros;
    // These are the filters saved by the computation, not the fields' present ones, so the rows
    // agree with the cell even if the fields have changed since.
    for (const auto &[col, fuera] : filters_) filtros.emplace_back(&store_->members(col).codes, fuera.data());
    const int n = store_->rowCount();
    for (int i = 0; i < n; ++i) {
        bool pasa = true;
        for (const auto &[codigos, fuera] : filtros)
            if (fuera[(*codigos)[size_t(i)]]) {
                pasa = false;
                break;
            }
        if (!pasa) continue;
        for (const Condicion &c : conds)
            if ((*c.codigos)[size_t(i)] != c.code) {
                pasa = false;
                break;
            }
        if (pasa) filas.push_back(i);
    }
    return filas;
}

// ================================================================ PivotEngine

PivotEngine::PivotEngine(QObject *parent) : QObject(parent) { result_ = compute(); }

PivotEngine::~PivotEngine() = default;

Field *PivotEngine::addField(const QString &name, const QString &column, const QString &caption, Area area,
                             bool visible) {
    auto f = std::unique_ptr<Field>(new Field(this, name));
    f->column_ = column;
    f->caption_ = caption;
    f->area_ = area;
    f->visible_ = visible;
    Field *p = f.get();
    // owned_ keeps the field alive; order_ and the area lists hold plain pointers to it.
    owned_.push_back(std::move(f));
    order_.push_back(p);
    lista(area).push_back(p);
    changed();
    return p;
}

Field *PivotEngine::field(const QString &name) const {
    // Names are compared without case, and the first field added wins among equal ones.
    for (Field *f : order_)
        if (f->name().compare(name, Qt::CaseInsensitive) == 0) return f;
    return nullptr;
}

std::vector<Field *> PivotEngine::areaFields(Area a, bool visibleOnly) const {
    std::vector<Field *> r;
    for (Field *f : lista(a))
        if (!visibleOnly || f->visible()) r.push_back(f);
    return r;
}

void PivotEngine::moveField(Field *f, Area a, int index) {
    if (!f) return;
    auto &origen = lista(f->area_);
    const auto it = std::find(origen.begin(), origen.end(), f);
    const int antes = it == origen.end() ? -1 : int(it - origen.begin());
    if (it != origen.end()) origen.erase(it);
    auto &destino = lista(a);
    // The index applies to the list once the field has been taken out: in A, B, C, moving A to 2
    // inserts it after B and C and gives B, C, A.
    const int i = std::clamp(index, 0, int(destino.size()));
    destino.insert(destino.begin() + i, f);
    const bool igual = f->area_ == a && antes == i;
    f->area_ = a;
    if (updating_) {
        f->pedido_ = i;
        f->enLote_ = false;
    }
    if (!igual) changed();
}

void PivotEngine::setStore(std::shared_ptr<const ColumnStore> store) {
    // Each result shares ownership of the store it was computed from, so one still held elsewhere
    // stays readable after the change.
    store_ = std::move(store);
    changed();
}

void PivotEngine::beginUpdate() { ++updating_; }

void PivotEngine::endUpdate() {
    // A call without its beginUpdate is ignored; in nested batches only the outermost one goes on.
    if (updating_ == 0) return;
    if (--updating_ > 0) return;
    // Fields placed in the batch take the indexes asked for; the others keep their order after them.
    bool lote = false;
    for (Field *f : order_) lote = lote || f->enLote_;
    if (lote) {
        for (int a = 0; a < 4; ++a) {
            const auto viejo = areas_[a];
            std::vector<std::tuple<int, int, int, Field *>> v;
            for (size_t k = 0; k < order_.size(); ++k) {
                Field *f = order_[k];
                if (int(f->area_) != a) continue;
                const auto it = std::find(viejo.begin(), viejo.end(), f);
                // A field that has just come from another area has no old position, and INT_MAX
                // sends it behind those that have one.
                const int antes = it == viejo.end() ? INT_MAX : int(it - viejo.begin());
                v.emplace_back(f->enLote_ ? f->pedido_ : antes, f->enLote_ ? 0 : 1, antes, f);
            }
            // The order is by index, then fields placed by the layout before the others, then old
            // position. In A, B, C with C asked for at 0, the keys are C (0,0,2), A (0,1,0) and B
            // (1,1,1), which gives C, A, B.
            std::stable_sort(v.begin(), v.end(), [](const auto &x, const auto &y) {
                return std::tie(std::get<0>(x), std::get<1>(x), std::get<2>(x)) <
                       std::tie(std::get<0>(y), std::get<1>(y), std::get<2>(y));
            });
            areas_[a].clear();
            for (const auto &t : v) areas_[a].push_back(std::get<3>(t));
        }
        for (Field *f : order_) f->enLote_ = false;
        dirty_ = true;
    }
    if (dirty_) recompute();
}

std::vector<LayoutEntry> PivotEngine::layout() const {
    std::vector<LayoutEntry> r;
    for (Field *f : order_) r.push_back({f->name(), storedAreaCode(f->area()), f->areaIndex(), f->visible()});
    return r;
}

// Returns how many entries matched a field; unknown names are skipped. The area lists are not
// touched here but rebuilt by the outermost endUpdate.
int PivotEngine::applyLayout(const std::vector<LayoutEntry> &entries, bool hideData) {
    int aplicadas = 0;
    beginUpdate();
    for (const LayoutEntry &e : entries) {
        Field *f = field(e.name);
        if (!f) continue;
        Area a = f->area_;
        Area pedida;
        // An area that is unknown or that the field does not allow leaves it where it is, but its
        // index and visibility are still applied.
        if (areaFromStoredCode(e.area, pedida) && f->allows(pedida)) a = pedida;
        f->area_ = a;
        // Needs no clamping, as it serves only as a sort key: an index beyond the end just sorts
        // last.
        f->pedido_ = e.areaIndex;
        f->enLote_ = true;
        f->visible_ = e.visible;
        if (hideData && a == Area::Data) f->hiddenFromCustomization_ = !e.visible;
        ++aplicadas;
    }
    // The result is computed again even when no entry matched.
    dirty_ = true;
    endUpdate();
    return aplicadas;
}

void PivotEngine::changed() {
    if (updating_) {
        dirty_ = true;
        return;
    }
    recompute();
}

void PivotEngine::recompute() {
    // Cleared first, and the new result is in place before the signal, so whoever listens reads a
    // finished state. The time measured leaves the listeners out.
    dirty_ = false;
    QElapsedTimer t;
    t.start();
    result_ = compute();
    lastMs_ = double(t.nsecsElapsed()) / 1e6;
    emit resultChanged();
}

void PivotEngine::setLineExpanded(bool rowAxis, int line, bool expanded) {
    if (!result_) return;
    const Result::Axis &eje = rowAxis ? result_->rows() : result_->columns();
    if (line < 0 || line >= int(eje.lines.size())) return;
    setNodeExpanded(rowAxis, eje.lines[size_t(line)].node, expanded);
}

void PivotEngine::setNodeExpanded(bool rowAxis, int node, bool expanded) {
    if (!result_) return;
    // The result goes when the field changes: keep it while its path is read.
    const std::shared_ptr<const Result> r = result_;
    const Result::Axis &eje = rowAxis ? r->rows() : r->columns();
    // Node 0 is the grand total, which cannot be closed.
    if (node <= 0 || node >= int(eje.nodes.size())) return;
    const Result::Node &n = eje.nodes[size_t(node)];
    // Members of the last field have nothing to open.
    if (n.level < 0 || size_t(n.level) + 1 >= eje.fields.size()) return;
    // Outside a batch this replaces result_ when the state changes, so node and line numbers taken
    // before must not be used on the new one.
    eje.fields[size_t(n.level)]->setExpanded(r->pathKey(eje, node), expanded);
}

void PivotEngine::expandAll(Area a) {
    // Batched so that an area with several fields is computed once and not once per field.
    beginUpdate();
    for (Field *f : lista(a)) f->expandAll();
    endUpdate();
}

void PivotEngine::collapseAll(Area a) {
    beginUpdate();
    for (Field *f : lista(a)) f->collapseAll();
    endUpdate();
}

// Builds a fresh result and leaves the engine as it is, so earlier results stay intact. With
// o.expandAll every level is opened without touching the expansion kept in the fields.
std::shared_ptr<Result> PivotEngine::compute(const ComputeOptions &o) const {
    auto r = std::make_shared<Result>();
    r->store_ = store_;
    r->rowGrandTotalText = rowGrandTotalText;
    r->columnGrandTotalText = columnGrandTotalText;
    const ColumnStore *st = store_.get();
    auto columna = [st](const Field *f) { return st ? st->columnIndex(f->column()) : -1; };
    for (Field *f : lista(Area::Row))
        if (f->visible()) {
            r->rows_.fields.push_back(f);
            r->rows_.columns.push_back(columna(f));
        }
    for (Field *f : lista(Area::Column))
        if (f->visible()) {
            r->cols_.fields.push_back(f);
            r->cols_.columns.push_back(columna(f));
        }
    for (Field *f : lista(Area::Data))
        if (f->visible()) {
            r->data_.push_back(f);
            r->dataColumns_.push_back(columna(f));
            // The arrays of minima and maxima are kept only when some visible data field needs
            // them.
            if (f->summary() == Summary::Min || f->summary() == Summary::Max) r->needMinMax_ = true;
        }
    r->rows_.totals = rowTotalsLocation;
    // Only the row axis can be laid out as a tree.
    r->cols_.totals = TotalsLocation::Far;

    ConstructorEje filas(r->rows_, st, o.expandAll);
    ConstructorEje columnas(r->cols_, st, o.expandAll);

    // Without rows both trees are just their roots: each axis gets a single grand total line, and
    // its crossing has no cell.
    if (st && st->rowCount() > 0) {
        // Filters of every field with members left out, whatever its area.
        for (Field *f : order_) {
            // Visibility is not asked, so a hidden field goes on filtering.
            if (!f->hasFilter()) continue;
            const int col = columna(f);
            if (col < 0) continue;
            const ColumnStore::Column &c = st->members(col);
            // One flag per member code. The keys are built and compared once per member, and each
            // row then costs a single lookup.
            std::vector<uint8_t> fuera(size_t(c.memberCount()), 0);
            bool alguno = false;
            for (int k = 0; k < c.memberCount(); ++k)
                if (f->filterExcluded().contains(valueKey(c.values[k]))) fuera[size_t(k)] = alguno = true;
            if (alguno) r->filters_.emplace_back(col, std::move(fuera));
        }
        struct Medida {
            const BlockArray<double> *numeros = nullptr;
            const BlockArray<uint32_t> *codigos = nullptr;
        };
        std::vector<Medida> medidas;
        for (size_t d = 0; d < r->data_.size(); ++d) {
            Medida m;
            const int col = r->dataColumns_[d];
            if (col >= 0) {
                const ColumnStore::Column &c = st->column(col);
                // A column without numbers can only be counted, through its member codes.
                if (!c.numbers.empty())
                    m.numeros = &c.numbers;
                else
                    m.codigos = &st->members(col).codes;
            }
            medidas.push_back(m);
        }
        std::vector<std::pair<const BlockArray<uint32_t> *, const uint8_t *>> filtrosCol;
        for (const auto &[col, fuera] : r->filters_) filtrosCol.emplace_back(&st->members(col).codes, fuera.data());
        // Per block: the raw pointers the loop reads.
        std::vector<std::pair<const uint32_t *, const uint8_t *>> filtros(filtrosCol.size());
        std::vector<const double *> numeros(medidas.size());
        std::vector<const uint32_t *> codigos(medidas.size());

        const size_t D = medidas.size();
        const bool minmax = r->needMinMax_;
        const size_t n = size_t(st->rowCount());
        // Remembers the last cell, so a run of rows that fall in the same one costs a single
        // search.
        int ultimaR = -1, ultimaC = -1, ultima = -1, hechos = 0;
        for (size_t b = 0; b * kBlockRows < n; ++b) {
            const size_t largo = std::min(kBlockRows, n - b * kBlockRows);
            filas.bloque(b);
            columnas.bloque(b);
            for (size_t k = 0; k < filtros.size(); ++k)
                filtros[k] = {filtrosCol[k].first->block(b), filtrosCol[k].second};
            for (size_t d = 0; d < D; ++d) {
                numeros[d] = medidas[d].numeros ? medidas[d].numeros->block(b) : nullptr;
                codigos[d] = medidas[d].codigos ? medidas[d].codigos->block(b) : nullptr;
            }
            for (size_t i = 0; i < largo; ++i) {
                bool pasa = true;
                for (const auto &[cods, fuera] : filtros)
                    if (fuera[cods[i]]) {
                        pasa = false;
                        break;
                    }
                if (!pasa) continue;
                ++hechos;
                // Placed after the filters, so a member whose rows are all filtered out never gets
                // a node or a line.
                const int nr = filas.ubicar(i);
                const int nc = columnas.ubicar(i);
                if (nr != ultimaR || nc != ultimaC) {
                    ultima = r->findOrAddCell(nr, nc);
                    ultimaR = nr;
                    ultimaC = nc;
                }
                r->rowsIn_[size_t(ultima)] += 1;
                // Taken after findOrAddCell, which may have moved the arrays.
                double *sumas = r->sums_.data() + size_t(ultima) * D;
                double *cuentas = r->counts_.data() + size_t(ultima) * D;
                for (size_t d = 0; d < D; ++d) {
                    double v;
                    if (numeros[d]) {
                        v = numeros[d][i];
                        // NaN is a missing number: it enters neither the sum nor the count, so
                        // averages do not see it.
                        if (std::isnan(v)) continue;
                    } else if (codigos[d]) {
                        // Code 0 is treated as no value. Any other code adds 1, so for such a
                        // column the sum equals the count.
                        if (codigos[d][i] == 0) continue;
                        v = 1;
                    } else {
                        continue;
                    }
                    sumas[d] += v;
                    cuentas[d] += 1;
                    if (minmax) {
                        double &mn = r->mins_[size_t(ultima) * D + d];
                        double &mx = r->maxs_[size_t(ultima) * D + d];
                        if (v < mn) mn = v;
                        if (v > mx) mx = v;
                    }
                }
            }
        }
        r->facts_ = hechos;

        // Totals: every leaf cell adds into the cells of its ancestors on both axes.
        const size_t hojas = r->cellKeys_.size();
        std::vector<int> cadenaC;
        for (size_t k = 0; k < hojas; ++k) {
            const int hr = int(r->cellKeys_[k] >> 32);
            const int hc = int(uint32_t(r->cellKeys_[k]));
            cadenaC.clear();
            // Both chains include the leaf itself and the root. A row path of two members and a
            // column path of one make 3 * 2 = 6 crossings; the leaf is skipped, so 5 cells receive
            // its values.
            for (int c = hc; c >= 0; c = r->cols_.nodes[size_t(c)].parent) cadenaC.push_back(c);
            for (int fr = hr; fr >= 0; fr = r->rows_.nodes[size_t(fr)].parent) {
                for (int c : cadenaC) {
                    if (fr == hr && c == hc) continue;
                    const int destino = r->findOrAddCell(fr, c);
                    r->rowsIn_[size_t(destino)] += r->rowsIn_[k];
                    for (size_t d = 0; d < D; ++d) {
                        // Indexes and not pointers, since the findOrAddCell above may have moved
                        // the arrays.
                        const size_t a = k * D + d, b = size_t(destino) * D + d;
                        r->sums_[b] += r->sums_[a];
                        r->counts_[b] += r->counts_[a];
                        if (minmax) {
                            r->mins_[b] = std::min(r->mins_[b], r->mins_[a]);
                            r->maxs_[b] = std::max(r->maxs_[b], r->maxs_[a]);
                        }
                    }
                }
            }
        }
    }
    // Sorting comes before flattening, because the lines follow the order of the children.
    ordenarHijos(r->rows_, st);
    ordenarHijos(r->cols_, st);
    aplanar(r->rows_, showRowTotals, showRowGrandTotals, showTotalsForSingleValues);
    aplanar(r->cols_, showColumnTotals, showColumnGrandTotals, showTotalsForSingleValues);
    return r;
}

}  // namespace pivot
