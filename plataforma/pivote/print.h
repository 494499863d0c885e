// Printing of a pivot grid through the report layer: the grid's sheet (fully
// expanded, with the header areas it shows) laid out on pages split over rows
// and columns, its column headers repeated at the top of every page and its
// row headers at the left; the page set-up and the print options dialogs; the
// preview window of the report layer, from which it is printed.
#pragma once

#include "plataforma/pivote/export.h"

#include <QString>

#include <memory>

class QBoxLayout;
class QDialog;
class QDialogButtonBox;

namespace rpt {
class Document;
class PreviewWindow;
}  // namespace rpt

namespace pivot {

struct PrintSettings {
    // Page set-up (millimetres).
    double paperWidth = 210, paperHeight = 297;
    bool landscape = false;
    double marginLeft = 12.7, marginTop = 12.7, marginRight = 12.7, marginBottom = 12.7;
    double header = 6.35, footer = 6.35;
    // Print options.
    QString title;
    bool shading = true;  // grey header cells
    double fontSize = 7;  // points
    bool filterArea = true, rowFieldHeaders = true, columnFieldHeaders = true;
};

// The prepared document of the grid's sheet.
std::shared_ptr<rpt::Document> preparePrint(const PivotGrid &g, const PrintSettings &s);

// The page set-up dialog and the print options dialog ("Diseñador de
// impresión"); true when accepted (s then holds the choice).
bool pageSetupDialog(QWidget *parent, PrintSettings &s);
bool printOptionsDialog(QWidget *parent, PrintSettings &s);
// The foot of these dialogs: the accepting button (okText, BotonAceptar) and
// "Cancelar" (BotonCancelar), which close d, added to layout.
QDialogButtonBox *addDialogButtons(QDialog &d, QBoxLayout *layout, const QString &okText = QStringLiteral("Aceptar"));

// The report layer's preview of the grid (modal: the other windows wait for it).
rpt::PreviewWindow *showPrintPreview(const PivotGrid &g, const PrintSettings &s, bool modal);
// Straight to a printer (empty: the default one); raises rpt::Error.
void printGrid(const PivotGrid &g, const PrintSettings &s, const QString &printer);

}  // namespace pivot
