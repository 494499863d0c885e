/*
 * Keeps a table whose rows live in memory, in store_, with view_ holding those shown. Its
 * structure comes from explicit definitions or from the fields, and can change only while it is
 * closed. Rows arrive in bulk through appendRows or one record at a time from another dataset, and
 * sorting reorders the stored rows themselves. Code that rebuilds or empties the rows must then
 * set the position again, since cur_ is an index into view_.
 */
#include "plataforma/datos/memorydataset.h"

#include <algorithm>

namespace db {

void MemoryDataSet::addFieldDef(const QString &name, FieldType type, int size, bool required, int scale) {
    checkInactive();
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.required = required;
    d.scale = scale;
    userDefs_.push_back(d);
}

void MemoryDataSet::clearFieldDefs() {
    checkInactive();
    userDefs_.clear();
}

// Definitions given through addFieldDef win outright; the fields are read only when there are
// none, and then just the Data ones.
void MemoryDataSet::internalOpen() {
    if (!userDefs_.isEmpty()) {
        defs_ = userDefs_;
        return;
    }
    for (Field *f : fields()) {
        if (f->fieldKind() != FieldKind::Data) continue;
        FieldDef d;
        d.name = f->fieldName();
        d.type = f->dataType();
        d.size = f->size();
        d.scale = f->scale();
        d.required = f->required();
        d.origin = f->origin();
        defs_.push_back(d);
    }
}

void MemoryDataSet::internalRefresh() {
    // The rows are the table itself: only the filter and the computed fields run again.
    Row *keep = currentRow();
    rebuildView();
    for (const RowPtr &r : store_) r->calcValid = false;
    // The row is found again by its pointer, as its index may have moved. If it is no longer
    // shown, the negative index becomes 0, the first row; an empty view gives -1 with both ends
    // set.
    int idx = keep ? indexOfRow(keep) : -1;
    cur_ = view_.empty() ? -1 : std::max(idx, 0);
    eof_ = bof_ = view_.empty();
}

void MemoryDataSet::copyStructure(DataSet &source) {
    checkInactive();
    clearFields();
    // Old definitions must go, or internalOpen would prefer them to the fields copied below.
    userDefs_.clear();
    bool any = false;
    for (Field *f : source.fields()) {
        if (f->fieldKind() != FieldKind::Data) continue;
        any = true;
        Field *nf = addField(f->fieldName(), f->dataType(), FieldKind::Data, f->size());
        nf->setScale(f->scale());
        nf->setRequired(f->required());
        nf->setDisplayLabel(f->displayLabel());
        nf->setDisplayFormat(f->displayFormat());
        nf->setEditFormat(f->editFormat());
        nf->setOrigin(f->origin());
        nf->setVisible(f->visible());
    }
    // A source without Data fields of its own still has its definitions to build from.
    if (!any) {
        for (const FieldDef &d : source.fieldDefs()) {
            Field *nf = addField(d.name, d.type, FieldKind::Data, d.size);
            nf->setScale(d.scale);
            nf->setOrigin(d.origin);
        }
    }
}

void MemoryDataSet::appendRows(const std::vector<QVector<QVariant>> &rows) {
    checkActive();
    checkBrowseMode();
    // Sizes before the load, for the rollback: cutting both lists back to them drops the new rows,
    // as long as rows are added at the end.
    const size_t stored = store_.size(), shown = view_.size();
    store_.reserve(stored + rows.size());
    if (!filtered_) view_.reserve(shown + rows.size());
    try {
        for (const QVector<QVariant> &r : rows) appendFetched(r);
    } catch (...) {
        // A value its field cannot take: the load is all or nothing.
        store_.resize(stored);
        view_.resize(shown);
        throw;
    }
    first();
}

// Copy replaces the structure first; other modes add to the rows already there. A recordCount of 0
// or less means no limit. Returns the records copied: a limit of 10 on a source of 4 gives 4. A
// source opened here is left open.
int MemoryDataSet::loadFromDataSet(DataSet &source, int recordCount, LoadMode mode) {
    if (mode == LoadMode::Copy) {
        close();
        copyStructure(source);
    }
    open();
    if (!source.active()) source.open();
    int count = 0;
    // Field pairs by name, once.
    std::vector<std::pair<Field *, Field *>> pairs;
    for (Field *dst : fields()) {
        if (dst->fieldKind() != FieldKind::Data) continue;
        if (Field *src = source.findField(dst->fieldName())) pairs.emplace_back(src, dst);
    }
    source.disableControls();
    disableControls();
    // Taken once controls are disabled and restored before they are enabled again, so they do not
    // follow the walk through the source.
    const Bookmark bm = source.getBookmark();
    try {
        source.first();
        while (!source.eof() && (recordCount <= 0 || count < recordCount)) {
            append();
            for (auto &[src, dst] : pairs) dst->setRawValue(src->value());
            post();
            ++count;
            source.next();
        }
    } catch (...) {
        // Drops only the half-filled record; those posted before the failure stay, unlike in
        // appendRows.
        if (isEditing()) cancel();
        if (source.bookmarkValid(bm)) source.gotoBookmark(bm);
        enableControls();
        source.enableControls();
        throw;
    }
    if (source.bookmarkValid(bm)) source.gotoBookmark(bm);
    enableControls();
    source.enableControls();
    return count;
}

void MemoryDataSet::emptyTable() {
    if (!active()) return;
    // A pending edit is cancelled while its row still exists, before the rows are discarded.
    if (isEditing()) cancel();
    discardRows();
    cur_ = -1;
    eof_ = bof_ = true;
    dataEvent(DataEvent::DataSetChange);
}

void MemoryDataSet::sortOnFields(const QString &fieldNames, bool caseInsensitive, bool descending) {
    checkActive();
    checkBrowseMode();
    const QList<Field *> keys = getFieldList(fieldNames);
    if (keys.isEmpty()) return;
    // Each row's keys are read once, in the form they compare in: a sort reads
    // every row some twenty times over, and a list holds a firm's many thousands.
    struct Clave {
        bool nula = true;
        double numero = 0;
        QString texto;
        QVariant otro;
    };
    const size_t k = static_cast<size_t>(keys.size());
    const size_t n = store_.size();
    // One flat block, key j of row r at r * k + j: with two keys, the second key of row 3 is at 7.
    std::vector<Clave> claves(n * k);
    for (size_t r = 0; r < n; ++r) {
        for (size_t j = 0; j < k; ++j) {
            Field *f = keys.at(static_cast<qsizetype>(j));
            const QVariant v = readField(*store_[r], *f);
            Clave &c = claves[r * k + j];
            c.nula = v.isNull();
            if (c.nula) continue;
            if (isTextType(f->dataType()))
                c.texto = v.toString();
            else if (isNumericType(f->dataType()))
                c.numero = v.toDouble();
            else
                c.otro = v;
        }
    }
    auto comparar = [&](size_t a, size_t b) {
        for (size_t j = 0; j < k; ++j) {
            const Clave &ca = claves[a * k + j];
            const Clave &cb = claves[b * k + j];
            const Field *f = keys.at(static_cast<qsizetype>(j));
            int c = 0;
            // Nulls sort before any value, two nulls tie, and descending puts them last.
            if (ca.nula || cb.nula) {
                c = ca.nula == cb.nula ? 0 : (ca.nula ? -1 : 1);
            } else if (isTextType(f->dataType())) {
                c = ca.texto.compare(cb.texto, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
            } else if (isNumericType(f->dataType())) {
                c = ca.numero < cb.numero ? -1 : (ca.numero > cb.numero ? 1 : 0);
            } else {
                const QPartialOrdering o = QVariant::compare(ca.otro, cb.otro);
                c = o == QPartialOrdering::Less ? -1 : (o == QPartialOrdering::Greater ? 1 : 0);
            }
            // Descending flips the test instead of reversing the result, so rows with equal keys
            // keep their order. A full tie must return false below, as the standard sorts require
            // a strict order.
            if (c != 0) return descending ? c > 0 : c < 0;
        }
        return false;
    };
    // Indexes are sorted, not rows, because claves stays in the original row order. Keys 30, 10,
    // 20 give orden 1, 2, 0, and the rows are then moved in that order.
    std::vector<size_t> orden(n);
    for (size_t i = 0; i < n; ++i) orden[i] = i;
    // A list kept in its order (sorted again after each change) stays as it is.
    if (!std::is_sorted(orden.begin(), orden.end(), comparar)) {
        std::stable_sort(orden.begin(), orden.end(), comparar);
        std::vector<RowPtr> ordenadas;
        ordenadas.reserve(n);
        for (size_t i : orden) ordenadas.push_back(std::move(store_[i]));
        store_ = std::move(ordenadas);
    }
    // view_ still has the old order, so it is built again from store_ before moving to the first
    // row.
    rebuildView();
    first();
}

}  // namespace db
