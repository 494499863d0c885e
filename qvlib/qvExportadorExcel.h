// Writes the rows of a grid's dataset into a new Excel workbook of the current
// format, always under a name ending in ".xlsx" (see NombreFicheroExcel): one
// title row, then one row per record, the columns named by ColumnasVisualizar in
// that order. Date-times are written to the whole second that their cells show.
//
// The sheet is named after Hoja (NombreHojaExcel). A number is written with the
// number format its column shows in the grid (the field's display record or its
// display format; General when it has none); a date without time of day, or of
// a column that shows none, is written as a date, not as a date and time.
//
// A column is found by its grid title (the last one of a repeated title); a
// title that matches no column gives no output column. Fields of a type that a
// cell cannot hold (BLOBs) leave their cells empty while their column stays.
//
// The workbook is first written beside the chosen file under a temporary name
// and only then put in its place, so that a failed export never destroys the
// file that was there before. Errors are recorded (UltimoError), not shown.
//
// The records are read on the caller's thread, a slice at a time; the workbook
// is filled, written and freed on a thread of its own meanwhile. While the
// caller waits for it, its thread lets repaints and timers through, no input.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>

namespace db {
class DataSet;
class Field;
}  // namespace db

namespace ui {
class DBGrid;
}

// How the cells of a record are written.
enum class TReglasCeldasExcel {
    // Text fields in Excel's text format ("@") with the field's text; other
    // fields by their value. A cell that cannot be written stays empty and does
    // not make the export fail.
    Modulo,
    // Every field by its value; dates before 1/1/1950 give an empty cell. A
    // cell that cannot be written makes the export fail (the rows go on).
    Analitica
};

class TqvExportadorExcel {
public:
    TqvExportadorExcel();

    // The grid whose columns (titles and fields) are exported; its data source
    // gives the dataset.
    ui::DBGrid *Grid = nullptr;
    QString FileName;
    // What the sheet is named after (the query's name); empty: Excel's own name.
    QString Hoja;
    // The text of the progress window.
    QString Caption = QStringLiteral("Exportando a MS Excel...");
    bool AutoFit = true;
    TReglasCeldasExcel Reglas;

    // Titles of the columns to write, in order.
    const QStringList &ColumnasVisualizar() const { return columnas_; }
    void SetColumnasVisualizar(const QStringList &titulos) { columnas_ = titulos; }

    // After each record with the number of records written so far, and once
    // more at the end.
    std::function<void(int hechos)> OnProgress;

    // True when the workbook was saved under FileName, which it first turns
    // into the ".xlsx" name that is written.
    bool Exportar();
    const QString &UltimoError() const { return ultimoError_; }
    // Cells that could not be written in the last export (counted in both
    // builds, whether or not they fail the export).
    int CeldasFallidas() const { return celdasFallidas_; }

private:
    QStringList columnas_;
    QString ultimoError_;
    int celdasFallidas_ = 0;
};

// The name a workbook is written under: ".xlsx" in place of ".xls", kept as it
// is, added after any other name ("datos.csv" gives "datos.csv.xlsx").
QString NombreFicheroExcel(const QString &Fichero);

// Whether a field of this kind can be written into a cell.
bool CampoExportableExcel(const db::Field &Campo);

// A sheet name Excel accepts made from Nombre: without the characters []:*?/\,
// without apostrophes at its ends, at most 31 characters; empty when nothing is left.
QString NombreHojaExcel(const QString &Nombre);

// The Excel number format of a numeric field as the grid shows it: the mask of
// its display record (with its fixed texts), else its display format, else the
// amount format of a currency field; empty (General) otherwise.
QString FormatoNumeroExcel(const db::Field &Campo);
