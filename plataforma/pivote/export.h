// The pivot grid written out fully expanded: to an Excel workbook (merged
// headers, number formats, bold totals), HTML, text and XML. The header areas
// that the grid hides at that moment (filter area, row-field and column-field
// headers) are left out. The sheet the exports write is also what printing
// lays out on pages.
#pragma once

#include "plataforma/pivote/grid.h"

#include <QString>

#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace pivot {

enum class ExportFormat { Xlsx, Html, Text, Xml };

// The extension written for a format ("xlsx", "html", "txt", "xml").
QString exportExtension(ExportFormat f);

struct SheetCell {
    enum class Kind { Empty, Filter, FieldHeader, Corner, ColumnHeader, RowHeader, Value };
    Kind kind = Kind::Empty;
    QString text;
    // Value cells, and headers of a numeric member (a year): NaN otherwise.
    double value = std::numeric_limits<double>::quiet_NaN();
    QString format;  // display format of a value
    int rowSpan = 1, colSpan = 1;
    bool covered = false;  // inside another cell's span
    bool total = false;    // subtotal or grand total (bold)
    int indent = 0;        // tree totals: depth of the member
};

struct Sheet {
    int rows = 0, columns = 0;
    int headerRows = 0;     // rows above the body (filters, field headers, column headers)
    int headerColumns = 0;  // row header columns
    std::vector<SheetCell> cells;
    std::vector<int> widths;  // characters a column needs
    SheetCell &at(int r, int c) { return cells[size_t(r) * size_t(columns) + size_t(c)]; }
    const SheetCell &at(int r, int c) const { return cells[size_t(r) * size_t(columns) + size_t(c)]; }
};

struct SheetOptions {
    bool filterArea = true;
    bool rowFieldHeaders = true;
    bool columnFieldHeaders = true;
    bool expandAll = true;
    // Tree totals (each member on its own line under its parent): every level
    // in a column of its own, as a spreadsheet keeps them, instead of one
    // column indented by level.
    bool treeLevelsInColumns = false;
};
// The header areas the grid shows now.
SheetOptions sheetOptionsOf(const PivotGrid &g);
Sheet buildSheet(const PivotGrid &g, const SheetOptions &o);

class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString &m) : std::runtime_error(m.toStdString()), message_(m) {}
    const QString &message() const { return message_; }

private:
    QString message_;
};

// Writes the grid, fully expanded, to path (the whole file or nothing: an
// earlier file of that name stays when writing fails), under the title given
// (the grid's window title when none): the sheet's name, the page's title.
// Raises ExportError.
void exportGrid(const PivotGrid &g, ExportFormat f, const QString &path, const QString &title = {});
void writeSheet(const Sheet &s, ExportFormat f, const QString &path, const QString &title = {});

}  // namespace pivot
