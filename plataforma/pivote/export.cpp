/*
 * Turns a pivot grid into a file in one of four formats, going through a Sheet, a plain grid of
 * cells that knows nothing of the engine. buildSheet runs its own aggregation and lays out
 * filters, field captions, both header blocks and values; writeSheet then picks the writer for
 * xlsx, HTML, tabbed text or XML. The writers share one convention: a merged block is held by its
 * top-left cell, and the other cells under it are marked covered. The three text formats are built
 * in memory and written in one go, while the workbook is first made in a temporary folder.
 * Failures come out as ExportError with a message in Spanish for the user.
 */
#include "plataforma/pivote/export.h"

#include "plataforma/sistema/format.h"
#include "plataforma/sistema/savefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamWriter>

#include <xlsxwriter.h>

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace pivot {

// Gives the extension without its dot, and an empty string for a value outside the enum.
QString exportExtension(ExportFormat f) {
    switch (f) {
        case ExportFormat::Xlsx:
            return QStringLiteral("xlsx");
        case ExportFormat::Html:
            return QStringLiteral("html");
        case ExportFormat::Text:
            return QStringLiteral("txt");
        case ExportFormat::Xml:
            return QStringLiteral("xml");
    }
    return {};
}

// Copies only which header areas the grid shows; the other options keep their defaults until the
// caller sets them, as exportGrid does with treeLevelsInColumns.
SheetOptions sheetOptionsOf(const PivotGrid &g) {
    SheetOptions o;
    o.filterArea = g.headerAreaVisible(PivotGrid::FilterArea);
    o.rowFieldHeaders = g.headerAreaVisible(PivotGrid::RowHeaders);
    o.columnFieldHeaders = g.headerAreaVisible(PivotGrid::ColumnHeaders);
    return o;
}

namespace {

// What a filter field keeps: "(Todos)", its members, or how many of them.
QString resumenFiltro(const Result &r, const Field *f) {
    // A filter on a column the store lacks is reported as no filter at all, the same text as an
    // empty exclusion list.
    if (!f->hasFilter()) return QStringLiteral("(Todos)");
    const ColumnStore *st = r.store();
    const int col = st ? st->columnIndex(f->column()) : -1;
    if (col < 0) return QStringLiteral("(Todos)");
    const ColumnStore::Column &c = st->members(col);
    QStringList dentro;
    int total = 0;
    // Code 0 is skipped, so it is neither listed nor counted in the total. The exclusion set holds
    // valueKey strings, so members have to go through valueKey before the lookup.
    for (int k = 1; k < c.memberCount(); ++k) {
        ++total;
        if (!f->filterExcluded().contains(valueKey(c.values[k]))) dentro << memberDisplayText(c.values[k], f);
    }
    // Up to ten kept members are named. With 12 kept out of 40 the text is "(12 de 40 valores)";
    // with none kept it is empty.
    if (dentro.size() <= 10) return dentro.join(QStringLiteral(", "));
    return QStringLiteral("(%1 de %2 valores)").arg(dentro.size()).arg(total);
}

// A member that is a number (a year, a count) is written as one: its cell
// keeps the value as well as the text.
void numeroDeMiembro(const Result &r, const Result::Axis &eje, const HeaderSpan &h, SheetCell &c) {
    // Totals and data captions stand for no single member, so they stay text only.
    if (h.total || h.grandTotal || h.dataCaption) return;
    const QVariant v = r.member(eje, h.node);
    switch (v.typeId()) {
        case QMetaType::Short:
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            c.value = v.toDouble();
            // An integer member is shown without grouping, so the year 2024 does not become 2,024.
            c.format = QStringLiteral("0");
            break;
        case QMetaType::Double:
        case QMetaType::Float:
            c.value = v.toDouble();
            c.format = h.field ? h.field->displayFormat() : QString();
            break;
        default:
            break;
    }
}

}  // namespace

// Works in two stages: it first computes the full size of the sheet, then fills it from top to
// bottom with fila as the cursor. The size formulas and the cursor steps have to agree: a row
// added to one and not to the other shifts every header and value, or writes past the end of the
// cells.
Sheet buildSheet(const PivotGrid &g, const SheetOptions &o) {
    ComputeOptions co;
    co.expandAll = o.expandAll;
    // The export gets a result of its own, so expanding everything here leaves the grid's current
    // result as it is. rp must outlive r and every reference taken from it.
    const std::shared_ptr<Result> rp = g.engine().compute(co);
    const Result &r = *rp;
    // At least 1, so that a layout with no data fields still gets one blank column per column
    // line.
    const int D = std::max(1, r.dataCount());
    const int lineasC = int(r.columns().lines.size()), lineasF = int(r.rows().lines.size());
    const int H = headerLevels(r, false);
    // Only a tree layout with row fields can be spread out this way: each level then gets its own
    // header column, instead of one indented column.
    const bool arbolEnColumnas =
        o.treeLevelsInColumns && r.rows().totals == TotalsLocation::Tree && !r.rows().fields.empty();
    const int K = arbolEnColumnas ? int(r.rows().fields.size()) : headerLevels(r, true);

    std::vector<const Field *> filtros;
    if (o.filterArea)
        for (const Field *f : g.engine().areaFields(Area::Filter, true)) filtros.push_back(f);
    // Decides both whether the caption row is counted in arriba and whether it is written further
    // down.
    const bool filaCampos = o.columnFieldHeaders && (!r.columns().fields.empty() || r.dataCount() > 0);

    Sheet s;
    // The extra 1 is the blank row between the filters and the table. Two filters and a caption
    // row give 3 + 1 = 4; with two header levels, headerRows is then 6.
    const int arriba = (filtros.empty() ? 0 : int(filtros.size()) + 1) + (filaCampos ? 1 : 0);
    s.headerRows = arriba + H;
    s.headerColumns = K;
    s.rows = s.headerRows + lineasF;
    // With K = 2, three column lines and two data fields this is 2 + 3 * 2 = 8. The minimum of 2
    // leaves room for a filter, which takes one cell for its caption and at least one for its
    // text.
    s.columns = std::max(K + lineasC * D, 2);
    s.cells.assign(size_t(s.rows) * size_t(s.columns), SheetCell{});
    s.widths.assign(size_t(s.columns), 4);

    // Marks the whole rectangle as covered, then clears the mark on its top-left cell, which holds
    // the content. The marking stops at the edges of the sheet but the final write does not, so
    // fila and col must already lie inside it. The cell is taken by value, so a caller can go on
    // changing its own copy and place it again.
    auto poner = [&s](int fila, int col, SheetCell c) {
        for (int i = fila; i < fila + c.rowSpan && i < s.rows; ++i)
            for (int j = col; j < col + c.colSpan && j < s.columns; ++j) s.at(i, j).covered = true;
        c.covered = false;
        s.at(fila, col) = c;
    };
    int fila = 0;
    for (const Field *f : filtros) {
        SheetCell c;
        c.kind = SheetCell::Kind::Filter;
        c.text = f->caption().trimmed();
        poner(fila, 0, c);
        c.text = resumenFiltro(r, f);
        c.colSpan = s.columns - 1;
        poner(fila, 1, c);
        ++fila;
    }
    // Skips the blank row already counted in arriba.
    if (!filtros.empty()) ++fila;
    if (filaCampos) {
        SheetCell c;
        c.kind = SheetCell::Kind::FieldHeader;
        // The data captions share one cell above the row headers, and the column fields follow
        // from column K, one per cell.
        if (r.dataCount() > 0) {
            QStringList datos;
            for (const Field *f : r.dataFields()) datos << f->caption().trimmed();
            c.text = datos.join(QStringLiteral(", "));
            c.colSpan = K;
            poner(fila, 0, c);
        }
        int col = K;
        for (const Field *f : r.columns().fields) {
            SheetCell b;
            b.kind = SheetCell::Kind::FieldHeader;
            b.text = f->caption().trimmed();
            // There can be more column fields than value columns, for instance when everything is
            // collapsed into one line; the captions that do not fit are dropped.
            if (col < s.columns) poner(fila, col++, b);
        }
        ++fila;
    }
    // The corner: the row fields' captions on the last header line.
    {
        // All header lines but the last form one blank block, which exists only when there are at
        // least two.
        if (H > 1) {
            SheetCell c;
            c.kind = SheetCell::Kind::Corner;
            c.rowSpan = H - 1;
            c.colSpan = K;
            poner(fila, 0, c);
        }
        const int ultima = fila + H - 1;
        // An indented tree has one column for all its levels, so the captions share a cell, as in
        // "A / B". Without row fields the same branch leaves a blank corner.
        if ((r.rows().totals == TotalsLocation::Tree && !arbolEnColumnas) || r.rows().fields.empty()) {
            SheetCell c;
            c.kind = SheetCell::Kind::Corner;
            if (o.rowFieldHeaders) {
                QStringList t;
                for (const Field *f : r.rows().fields) t << f->caption().trimmed();
                c.text = t.join(QStringLiteral(" / "));
            }
            poner(ultima, 0, c);
        } else {
            // Indexes the row fields by header column, so K must not exceed their number here; in
            // the spread-out tree the two are equal by construction.
            for (int k = 0; k < K; ++k) {
                SheetCell c;
                c.kind = SheetCell::Kind::Corner;
                if (o.rowFieldHeaders) c.text = r.rows().fields[size_t(k)]->caption().trimmed();
                poner(ultima, k, c);
            }
        }
    }
    // Column spans are counted in value columns, D for each line, with last inclusive. With D = 2
    // and three lines the range is 0 to 5, and a span from 2 to 3 becomes two columns starting at
    // K + 2.
    for (const HeaderSpan &h : headerSpans(r, false, 0, lineasC * D - 1, D)) {
        SheetCell c;
        c.kind = SheetCell::Kind::ColumnHeader;
        c.text = h.text.trimmed();
        c.rowSpan = h.levels;
        c.colSpan = h.last - h.first + 1;
        c.total = h.total || h.grandTotal;
        numeroDeMiembro(r, r.columns(), h, c);
        poner(fila + h.level, K + h.first, c);
    }
    // From here fila equals headerRows, the base row for row headers and values.
    fila += H;
    // Row spans are counted in lines, so rowSpan comes from first and last, and colSpan from the
    // levels: the reverse of the column headers.
    for (const HeaderSpan &h : headerSpans(r, true, 0, lineasF - 1, 1)) {
        SheetCell c;
        c.kind = SheetCell::Kind::RowHeader;
        c.text = h.text.trimmed();
        c.rowSpan = h.last - h.first + 1;
        c.colSpan = h.levels;
        c.total = h.total || h.grandTotal;
        c.indent = h.indent;
        numeroDeMiembro(r, r.rows(), h, c);
        int columna = h.level;
        // In the spread-out tree the indent gives the depth, so it picks the column and is then
        // cleared, or the depth would show twice. The limit K - 1 keeps the header out of the
        // value columns.
        if (arbolEnColumnas) {
            // Its level's own column; the grand total in the first.
            columna = h.grandTotal ? 0 : std::min(h.indent, K - 1);
            c.indent = 0;
        }
        poner(fila + h.first, columna, c);
    }
    for (int i = 0; i < lineasF; ++i) {
        const bool totalFila = r.rows().lines[size_t(i)].kind != Result::LineKind::Value;
        for (int j = 0; j < lineasC; ++j) {
            const bool totalCol = r.columns().lines[size_t(j)].kind != Result::LineKind::Value;
            for (int d = 0; d < D; ++d) {
                SheetCell c;
                c.kind = SheetCell::Kind::Value;
                // A cell is a total as soon as either of its lines is one, whether subtotal or
                // grand total.
                c.total = totalFila || totalCol;
                if (r.dataCount() > 0) {
                    const Field *f = r.dataFields()[size_t(d)];
                    // Cells with no data come back as NaN, which the workbook and XML writers test
                    // for instead of writing a number.
                    c.value = r.value(i, j, d);
                    // A count is a whole number whatever its field measures, so the field's own
                    // display format, perhaps one for money, is not used for the cell.
                    c.format = f->summary() == Summary::Count ? QStringLiteral("#,##0") : f->displayFormat();
                    c.text = formatValue(f, c.value);
                }
                // Data fields sit side by side within each column line: with K = 2 and D = 2, the
                // second field of the second line goes to column 2 + 1 * 2 + 1 = 5.
                poner(fila + i, K + j * D + d, c);
            }
        }
    }
    // Widths: the longest text a column holds (spanning texts are left to their first column).
    for (int i = 0; i < s.rows; ++i)
        for (int j = 0; j < s.columns; ++j) {
            const SheetCell &c = s.at(i, j);
            // Filter texts are left out too, since a long list of members would widen the first
            // columns of the table.
            if (c.covered || c.colSpan > 1 || c.kind == SheetCell::Kind::Filter) continue;
            // Two characters of margin and two per indent level, between 4 and 60 in all: a text
            // of 12 characters at indent 1 gives 16.
            s.widths[size_t(j)] = std::max(s.widths[size_t(j)], std::min(60, int(c.text.size()) + 2 + c.indent * 2));
        }
    return s;
}

namespace {

QString escaparHtml(const QString &t) { return t.toHtmlEscaped(); }

// Excel keeps a workbook's number format in its own dialect: "#,##0.00" as is.
void escribirXlsx(const Sheet &s, const QString &path, const QString &titulo) {
    // The library writes the workbook to a file of its own; it is then put in place
    // whole, so that a failure leaves any earlier file as it was.
    QTemporaryDir carpeta;
    // The folder and what is in it are deleted when carpeta goes out of scope, on the throwing
    // paths as well.
    if (!carpeta.isValid())
        throw ExportError(QStringLiteral("No se puede crear el fichero %1: %2")
                              .arg(QDir::toNativeSeparators(path), carpeta.errorString()));
    const QString tmp = carpeta.filePath(QStringLiteral("libro.xlsx"));
    const QByteArray nombre = QFile::encodeName(tmp);
    lxw_workbook *wb = workbook_new(nombre.constData());
    if (!wb) throw ExportError(QStringLiteral("No se puede crear el fichero %1.").arg(QDir::toNativeSeparators(path)));
    // Excel allows 31 characters in a sheet name and forbids the ones replaced below. The
    // replacement can work byte by byte because in UTF-8 an ASCII byte is never part of a longer
    // character.
    QByteArray hoja = (titulo.isEmpty() ? QStringLiteral("Pivote") : titulo.left(31)).toUtf8();
    for (char &c : hoja)
        if (QByteArrayView("[]:*?/\\").contains(c)) c = ' ';
    // A name with nothing but blanks is passed as null, and the library then picks its default
    // sheet name.
    lxw_worksheet *ws = workbook_add_worksheet(wb, hoja.trimmed().isEmpty() ? nullptr : hoja.trimmed().constData());
    // Each call adds a new format to the workbook, which owns it and frees it on closing. A fondo
    // of 0 means no fill, and an empty numero leaves the general number format.
    auto formato = [wb](bool negrita, uint32_t fondo, bool borde, const QString &numero, bool centro) {
        lxw_format *f = workbook_add_format(wb);
        if (negrita) format_set_bold(f);
        if (fondo) {
            format_set_pattern(f, LXW_PATTERN_SOLID);
            format_set_bg_color(f, fondo);
        }
        if (borde) {
            format_set_border(f, LXW_BORDER_THIN);
            format_set_border_color(f, 0x999999);
        }
        if (!numero.isEmpty()) format_set_num_format(f, numero.toUtf8().constData());
        format_set_align(f, LXW_ALIGN_VERTICAL_TOP);
        if (centro) format_set_align(f, LXW_ALIGN_CENTER);
        return f;
    };
    lxw_format *filtro = formato(true, 0, false, {}, false);
    lxw_format *campo = formato(true, 0xC0C0C0, true, {}, false);
    lxw_format *cabecera = formato(false, 0xE8EFF9, true, {}, true);
    lxw_format *cabeceraTotal = formato(true, 0xE8EFF9, true, {}, true);
    lxw_format *cabeceraFila = formato(false, 0xE8EFF9, true, {}, false);
    lxw_format *cabeceraFilaTotal = formato(true, 0xE8EFF9, true, {}, false);
    // Formats already made, by number mask, so that thousands of value cells share a few formats
    // instead of adding one each.
    QHash<QString, lxw_format *> numeros, numerosTotal, numerosCabecera;
    // A header that is a number (a year) keeps its header's look and shows as the grid does.
    auto numeroCabecera = [&](const SheetCell &c) {
        // The kind is part of the key because column headers are centred and row headers are not.
        // The total flag is not, since buildSheet gives no number to a total's header.
        const QString clave = QString::number(int(c.kind)) + QLatin1Char('|') + c.format;
        auto it = numerosCabecera.find(clave);
        if (it != numerosCabecera.end()) return it.value();
        lxw_format *f = formato(false, 0xE8EFF9, true, c.format, c.kind == SheetCell::Kind::ColumnHeader);
        numerosCabecera.insert(clave, f);
        return f;
    };
    auto numero = [&](const QString &mascara, bool total) {
        auto &m = total ? numerosTotal : numeros;
        auto it = m.find(mascara);
        if (it != m.end()) return it.value();
        lxw_format *f = formato(total, 0, true, mascara, false);
        m.insert(mascara, f);
        return f;
    };
    // The first error ends both loops, but the workbook is still closed below, because closing is
    // what frees it.
    lxw_error error = LXW_NO_ERROR;
    // Widths are set a tenth wider than the character count, so 16 becomes 17.6, and limited to
    // 255, the widest column Excel accepts.
    for (int j = 0; j < s.columns; ++j)
        worksheet_set_column(ws, lxw_col_t(j), lxw_col_t(j), std::min(255.0, double(s.widths[size_t(j)]) * 1.1),
                             nullptr);
    for (int i = 0; i < s.rows && error == LXW_NO_ERROR; ++i)
        for (int j = 0; j < s.columns && error == LXW_NO_ERROR; ++j) {
            const SheetCell &c = s.at(i, j);
            // Covered cells must not be written: the merge of their block fills them with the
            // block's format.
            if (c.covered || c.kind == SheetCell::Kind::Empty) continue;
            lxw_format *f = nullptr;
            switch (c.kind) {
                case SheetCell::Kind::Filter:
                    f = filtro;
                    break;
                case SheetCell::Kind::FieldHeader:
                    f = campo;
                    break;
                case SheetCell::Kind::Corner:
                    f = cabeceraFila;
                    break;
                case SheetCell::Kind::ColumnHeader:
                    f = c.total ? cabeceraTotal : cabecera;
                    break;
                case SheetCell::Kind::RowHeader:
                    f = c.total ? cabeceraFilaTotal : cabeceraFila;
                    break;
                case SheetCell::Kind::Value:
                    f = numero(c.format, c.total);
                    break;
                case SheetCell::Kind::Empty:
                    break;
            }
            const bool cifra = !std::isnan(c.value);
            // Replaces the format chosen by kind, which has no number mask.
            if (cifra && c.kind != SheetCell::Kind::Value) f = numeroCabecera(c);
            QString texto = c.text;
            if (c.indent > 0) texto = QString(c.indent * 2, QLatin1Char(' ')) + texto;
            const QByteArray t = texto.toUtf8();
            const lxw_row_t r0 = lxw_row_t(i);
            const lxw_col_t c0 = lxw_col_t(j);
            // The library merges only with a string, so a number goes in two steps: the range is
            // merged with an empty text, then the number is written over its first cell with the
            // same format.
            if (c.rowSpan > 1 || c.colSpan > 1) {
                error = worksheet_merge_range(ws, r0, c0, lxw_row_t(i + c.rowSpan - 1), lxw_col_t(j + c.colSpan - 1),
                                              c.kind == SheetCell::Kind::Value || cifra ? "" : t.constData(), f);
                if (error == LXW_NO_ERROR && cifra) error = worksheet_write_number(ws, r0, c0, c.value, f);
            } else if (c.kind == SheetCell::Kind::Value || cifra) {
                // An empty value is written as a blank, not as 0, and still carries its format, so
                // the borders of the table stay unbroken.
                error = !cifra ? worksheet_write_blank(ws, r0, c0, f) : worksheet_write_number(ws, r0, c0, c.value, f);
            } else if (t.isEmpty()) {
                error = worksheet_write_blank(ws, r0, c0, f);
            } else {
                error = worksheet_write_string(ws, r0, c0, t.constData(), f);
            }
        }
    // Keeps the headers in view while scrolling: with 6 header rows and 2 header columns, the
    // first cell that scrolls is the one at row 6, column 2, counted from 0.
    if (error == LXW_NO_ERROR && s.headerRows > 0 && s.headerColumns > 0)
        worksheet_freeze_panes(ws, lxw_row_t(s.headerRows), lxw_col_t(s.headerColumns));
    // The library keeps the system's reason of a failed write in errno.
    errno = 0;
    // The file is really written here, and wb, its sheet and its formats are gone afterwards.
    // errno is copied at once, before another call can change it.
    const lxw_error cierre = workbook_close(wb);
    const int sistema = errno;
    // An error from the cells takes precedence over one from closing. The errno value is passed on
    // only when the cells went well, as otherwise it does not belong to the error being reported.
    if (error != LXW_NO_ERROR || cierre != LXW_NO_ERROR)
        throw ExportError(
            QStringLiteral("No se ha podido escribir el libro %1: %2")
                .arg(QDir::toNativeSeparators(path),
                     sys::libraryWriteReason(error == LXW_NO_ERROR ? sistema : 0,
                                             QString::fromUtf8(lxw_strerror(error != LXW_NO_ERROR ? error : cierre)))));
    // Has to run while carpeta is still alive, since tmp lies inside it.
    const sys::WriteResult colocado = sys::placeFileWhole(tmp, path);
    if (!colocado) throw ExportError(colocado.error);
}

// Shared by the three text formats; turns a failed write result into the exception that callers
// expect.
void escribirTexto(const QString &path, const QByteArray &datos) {
    const sys::WriteResult escrito = sys::writeFileWhole(path, datos);
    if (!escrito) throw ExportError(escrito.error);
}

// Builds a self-contained page with its styles inline. Titles and cell texts go through
// escaparHtml, so a member such as "A<B" shows as text and does not break the table.
QByteArray html(const Sheet &s, const QString &titulo) {
    QString h;
    h += QStringLiteral("<!DOCTYPE html>\n<html lang=\"es\">\n<head>\n<meta charset=\"utf-8\">\n<title>") +
         escaparHtml(titulo) +
         QStringLiteral(
             "</title>\n<style>\nbody{font-family:Tahoma,Verdana,sans-serif;font-size:9pt}\n"
             "table{border-collapse:collapse}\ntd{border:1px solid #999;padding:2px 5px;white-space:nowrap}\n"
             "td.cab{background:#e8eff9}\ntd.campo{background:#c0c0c0;color:#fff;font-weight:bold}\n"
             "td.filtro{border:none;font-weight:bold}\ntd.num{text-align:right}\n.total{font-weight:bold}\n"
             "</style>\n</head>\n<body>\n");
    if (!titulo.isEmpty()) h += QStringLiteral("<h3>") + escaparHtml(titulo) + QStringLiteral("</h3>\n");
    h += QStringLiteral("<table>\n");
    for (int i = 0; i < s.rows; ++i) {
        h += QStringLiteral("<tr>");
        for (int j = 0; j < s.columns; ++j) {
            const SheetCell &c = s.at(i, j);
            // The rowspan or colspan of the block already takes this place; a td here would push
            // the rest of the row to the right. Empty cells, by contrast, are written to keep the
            // columns aligned.
            if (c.covered) continue;
            QStringList clases;
            switch (c.kind) {
                case SheetCell::Kind::Filter:
                    clases << QStringLiteral("filtro");
                    break;
                case SheetCell::Kind::FieldHeader:
                    clases << QStringLiteral("campo");
                    break;
                case SheetCell::Kind::Corner:
                case SheetCell::Kind::ColumnHeader:
                case SheetCell::Kind::RowHeader:
                    clases << QStringLiteral("cab");
                    break;
                case SheetCell::Kind::Value:
                    clases << QStringLiteral("num");
                    break;
                case SheetCell::Kind::Empty:
                    break;
            }
            if (c.total) clases << QStringLiteral("total");
            h += QStringLiteral("<td");
            if (!clases.isEmpty()) h += QStringLiteral(" class=\"") + clases.join(QLatin1Char(' ')) + QLatin1Char('"');
            if (c.rowSpan > 1) h += QStringLiteral(" rowspan=\"%1\"").arg(c.rowSpan);
            if (c.colSpan > 1) h += QStringLiteral(" colspan=\"%1\"").arg(c.colSpan);
            // Starts from the 5px side padding of the td style and adds 16px per level, so indent
            // 2 gives 37px.
            if (c.indent > 0) h += QStringLiteral(" style=\"padding-left:%1px\"").arg(5 + c.indent * 16);
            h += QLatin1Char('>') + escaparHtml(c.text) + QStringLiteral("</td>");
        }
        h += QStringLiteral("</tr>\n");
    }
    h += QStringLiteral("</table>\n</body>\n</html>\n");
    return h.toUtf8();
}

// One line per sheet row, with cells separated by tabs. Covered cells become empty fields, so a
// value keeps its column even beside merged headers.
QByteArray texto(const Sheet &s) {
    QString t;
    for (int i = 0; i < s.rows; ++i) {
        QStringList celdas;
        for (int j = 0; j < s.columns; ++j) {
            const SheetCell &c = s.at(i, j);
            QString x = c.covered ? QString() : c.text;
            if (c.indent > 0) x = QString(c.indent * 2, QLatin1Char(' ')) + x;
            // A tab or line feed inside a text would be read as a new column or row, so each
            // becomes a space.
            celdas << x.replace(QLatin1Char('\t'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        }
        while (!celdas.isEmpty() && celdas.last().isEmpty()) celdas.removeLast();
        t += celdas.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    }
    return t.toUtf8();
}

// Writes only the cells that hold something, each with its column number counted from 1, so a
// reader must place them by that attribute and not by their order in the row.
QByteArray xml(const Sheet &s, const QString &titulo) {
    QByteArray datos;
    QXmlStreamWriter w(&datos);
    w.setAutoFormatting(true);
    w.writeStartDocument();
    w.writeStartElement(QStringLiteral("pivote"));
    if (!titulo.isEmpty()) w.writeAttribute(QStringLiteral("titulo"), titulo);
    w.writeAttribute(QStringLiteral("filas"), QString::number(s.rows));
    w.writeAttribute(QStringLiteral("columnas"), QString::number(s.columns));
    w.writeAttribute(QStringLiteral("filasCabecera"), QString::number(s.headerRows));
    w.writeAttribute(QStringLiteral("columnasCabecera"), QString::number(s.headerColumns));
    // Indexed by the integer value of the cell's kind, so the names must stay in the order of that
    // enum, and a new kind needs its name here.
    static const char *tipos[] = {"vacia", "filtro", "campo", "esquina", "cabeceraColumna", "cabeceraFila", "valor"};
    for (int i = 0; i < s.rows; ++i) {
        w.writeStartElement(QStringLiteral("fila"));
        w.writeAttribute(QStringLiteral("n"), QString::number(i + 1));
        for (int j = 0; j < s.columns; ++j) {
            const SheetCell &c = s.at(i, j);
            if (c.covered || c.kind == SheetCell::Kind::Empty) continue;
            w.writeStartElement(QStringLiteral("celda"));
            w.writeAttribute(QStringLiteral("columna"), QString::number(j + 1));
            w.writeAttribute(QStringLiteral("tipo"), QLatin1String(tipos[int(c.kind)]));
            if (c.rowSpan > 1) w.writeAttribute(QStringLiteral("filasUnidas"), QString::number(c.rowSpan));
            if (c.colSpan > 1) w.writeAttribute(QStringLiteral("columnasUnidas"), QString::number(c.colSpan));
            if (c.total) w.writeAttribute(QStringLiteral("total"), QStringLiteral("1"));
            if (c.indent > 0) w.writeAttribute(QStringLiteral("nivel"), QString::number(c.indent));
            // The number goes with up to 15 significant digits and a decimal point whatever the
            // locale, beside the formatted text. Empty cells have no such attribute, and numeric
            // headers carry only their text.
            if (c.kind == SheetCell::Kind::Value && !std::isnan(c.value))
                w.writeAttribute(QStringLiteral("valor"), QString::number(c.value, 'g', 15));
            w.writeCharacters(c.text);
            w.writeEndElement();
        }
        w.writeEndElement();
    }
    w.writeEndElement();
    w.writeEndDocument();
    return datos;
}

}  // namespace

// Throws ExportError for a blank path before anything is written, and for failures in the writers.
// The title becomes the sheet name in a workbook, the page title and heading in HTML and an
// attribute in XML; plain text leaves it out.
void writeSheet(const Sheet &s, ExportFormat f, const QString &path, const QString &title) {
    if (path.trimmed().isEmpty()) throw ExportError(QStringLiteral("No se ha indicado el fichero de destino."));
    switch (f) {
        case ExportFormat::Xlsx:
            escribirXlsx(s, path, title);
            return;
        case ExportFormat::Html:
            escribirTexto(path, html(s, title));
            return;
        case ExportFormat::Text:
            escribirTexto(path, texto(s));
            return;
        case ExportFormat::Xml:
            escribirTexto(path, xml(s, title));
            return;
    }
}

// Only the workbook gets one column per tree level; the other formats show depth by indentation,
// or as an attribute in XML. Without a title the grid's window title is used.
void exportGrid(const PivotGrid &g, ExportFormat f, const QString &path, const QString &title) {
    SheetOptions o = sheetOptionsOf(g);
    o.treeLevelsInColumns = f == ExportFormat::Xlsx;
    writeSheet(buildSheet(g, o), f, path, title.isEmpty() ? g.windowTitle() : title);
}

}  // namespace pivot
