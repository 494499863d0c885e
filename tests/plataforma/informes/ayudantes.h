// Small fixtures of the report tests: memory tables and template pieces.
#pragma once

#include "plataforma/datos/memorydataset.h"
#include "plataforma/informes/report.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <ostream>
#include <vector>

// Readable failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }
inline void PrintTo(const QStringList &l, std::ostream *os) { *os << '[' << l.join(" | ").toStdString() << ']'; }

namespace rpt::test {

// A memory table with the given columns ("NAME:type", type s, i, f, d, b; "s200" a
// text of up to 200 characters, 80 without a number) and rows.
void fillTable(db::MemoryDataSet &t, const QString &name, const QStringList &columns,
               const std::vector<QVariantList> &rows);

Element label(const QString &text, double x, double y, double w = 40, double h = 5);
Element field(const QString &dataSet, const QString &name, double x, double y, double w = 40, double h = 5);
Element expression(const QString &expr, double x, double y, double w = 40, double h = 5);
// A field of amounts: "#,##0.00 €", right-aligned.
Element amount(const QString &dataSet, const QString &name, double x, double y, double w = 30, double h = 5);

// pdftotext's text of a PDF (layout kept); empty when the program is missing.
QString pdfText(const QString &pdfPath);
bool havePdfToText();
// A page (1-based) of a PDF drawn by pdftoppm at that size in pixels; null
// when the program is missing or fails.
QImage pdfPageImage(const QString &pdfPath, int page, QSize size);

}  // namespace rpt::test
