#include "plataforma/datos/memorydataset.h"

#include <algorithm>

namespace db {

void MemoryDataSet::addFieldDef(const QString &name, FieldType type, int size, bool required, int scale)
{
    checkInactive();
    FieldDef d;
    d.name = name;
    d.type = type;
    d.size = size;
    d.required = required;
    d.scale = scale;
    userDefs_.push_back(d);
}

void MemoryDataSet::clearFieldDefs()
{
    checkInactive();
    userDefs_.clear();
}

void MemoryDataSet::internalOpen()
{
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

void MemoryDataSet::internalRefresh()
{
    // The rows are the table itself: only the filter and the computed fields run again.
    Row *keep = currentRow();
    rebuildView();
    for (const RowPtr &r : store_) r->calcValid = false;
    int idx = keep ? indexOfRow(keep) : -1;
    cur_ = view_.empty() ? -1 : std::max(idx, 0);
    eof_ = bof_ = view_.empty();
}

void MemoryDataSet::copyStructure(DataSet &source)
{
    checkInactive();
    clearFields();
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
    if (!any) {
        for (const FieldDef &d : source.fieldDefs()) {
            Field *nf = addField(d.name, d.type, FieldKind::Data, d.size);
            nf->setScale(d.scale);
            nf->setOrigin(d.origin);
        }
    }
}

int MemoryDataSet::loadFromDataSet(DataSet &source, int recordCount, LoadMode mode)
{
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

void MemoryDataSet::emptyTable()
{
    if (!active()) return;
    if (isEditing()) cancel();
    discardRows();
    cur_ = -1;
    eof_ = bof_ = true;
    dataEvent(DataEvent::DataSetChange);
}

void MemoryDataSet::sortOnFields(const QString &fieldNames, bool caseInsensitive, bool descending)
{
    checkActive();
    checkBrowseMode();
    const QList<Field *> keys = getFieldList(fieldNames);
    if (keys.isEmpty()) return;
    auto cmp = [&](const RowPtr &a, const RowPtr &b) {
        for (Field *f : keys) {
            const QVariant va = readField(*a, *f);
            const QVariant vb = readField(*b, *f);
            int c = 0;
            const bool na = va.isNull(), nb = vb.isNull();
            if (na || nb) {
                c = na == nb ? 0 : (na ? -1 : 1);
            } else if (isTextType(f->dataType())) {
                c = va.toString().compare(vb.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
            } else if (isNumericType(f->dataType())) {
                const double x = va.toDouble(), y = vb.toDouble();
                c = x < y ? -1 : (x > y ? 1 : 0);
            } else {
                const QPartialOrdering o = QVariant::compare(va, vb);
                c = o == QPartialOrdering::Less ? -1 : (o == QPartialOrdering::Greater ? 1 : 0);
            }
            if (c != 0) return descending ? c > 0 : c < 0;
        }
        return false;
    };
    std::stable_sort(store_.begin(), store_.end(), cmp);
    rebuildView();
    first();
}

}  // namespace db
