// The in-memory table: fields declared in code (or copied from another
// dataset), rows appended, edited and deleted in memory, sorted on fields.
// Closing it drops its rows.
#pragma once

#include "plataforma/datos/dataset.h"

namespace db {

enum class LoadMode { Copy, Append };

class MemoryDataSet : public DataSet {
public:
    MemoryDataSet() = default;

    // Column definitions; when none are given the declared data fields are the columns.
    void addFieldDef(const QString &name, FieldType type, int size = 0, bool required = false, int scale = 0);
    void clearFieldDefs();
    const QVector<FieldDef> &memoryDefs() const { return userDefs_; }

    // Replaces the fields with the data fields of source (closed table only):
    // its declared/open fields when it has them, else its column list.
    void copyStructure(DataSet &source);
    // Copies source's rows (from its first, at most recordCount when > 0) by
    // field name, each appended and posted with this table's events. Copy mode
    // closes this table and takes source's structure first. source's position is
    // kept. Returns the number of rows copied.
    int loadFromDataSet(DataSet &source, int recordCount = 0, LoadMode mode = LoadMode::Copy);
    // Appends rows at the end as a statement's rows are read: each row's values
    // in the table's column order, taken to the fields' types. No insert or post
    // event runs and no new-record default is set: for a load of many rows whose
    // events have nothing to do, where an append and a post per row cost many
    // times the row itself. A value its field cannot take loads no row at all.
    // The cursor goes to the first row.
    void appendRows(const std::vector<QVector<QVariant>> &rows);
    // Drops every row without delete events.
    void emptyTable();
    // Stable sort on several fields ("A; B"), optionally ignoring case of text
    // and descending; nulls come first ascending. The cursor goes to the first row.
    void sortOnFields(const QString &fieldNames, bool caseInsensitive = false, bool descending = false);

protected:
    void internalOpen() override;
    void internalRefresh() override;

private:
    QVector<FieldDef> userDefs_;
};

}  // namespace db
