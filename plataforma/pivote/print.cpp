/*
 * Lays a pivot grid out on pages and hands them to the preview or the printer. Both routes go
 * through preparePrint, which takes a flat sheet of cells from the grid, fixes column widths,
 * splits columns and rows into page-sized runs and draws each combination with the header rows and
 * columns repeated. The two dialogs edit the same PrintSettings that preparePrint reads, and write
 * to it only when accepted. Lengths on the page are in millimetres, as the paper sizes show.
 */
#include "plataforma/pivote/print.h"

#include "plataforma/informes/document.h"
#include "plataforma/informes/output.h"
#include "plataforma/informes/preview.h"
#include "plataforma/informes/textmetrics.h"
#include "plataforma/sistema/format.h"

#include <QLocale>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

namespace pivot {

namespace {

// An empty run is written with hasta one below desde, so loops from desde to hasta simply do
// nothing.
struct Grupo {
    int desde, hasta;  // inclusive
};

// Consecutive runs of sizes that fit in `espacio` (a size larger than it gets a run of its own).
std::vector<Grupo> agrupar(const std::vector<double> &tam, int desde, int hasta, double espacio) {
    // Greedy filling: sizes 30, 30, 50 in a space of 70 give the runs 0-1 and 2-2, because 60 fits
    // and 110 does not. The j == i test takes the first size of a run unconditionally, which
    // guarantees progress.
    std::vector<Grupo> g;
    int i = desde;
    while (i <= hasta) {
        double usado = 0;
        int j = i;
        while (j <= hasta && (j == i || usado + tam[size_t(j)] <= espacio)) usado += tam[size_t(j++)];
        g.push_back({i, j - 1});
        i = j;
    }
    // A sheet with no body rows or columns still gets one run, and therefore a page with its
    // headers.
    if (g.empty()) g.push_back({desde, desde - 1});
    return g;
}

// Drops characters from the end until the rest fits with an ellipsis. When not even one character
// fits beside it, the result is empty, not a lone ellipsis.
QString recortar(const rpt::TextMetrics &tm, const QString &t, double ancho) {
    if (tm.width(t) <= ancho) return t;
    QString r = t;
    while (!r.isEmpty() && tm.width(r + QStringLiteral("…")) > ancho) r.chop(1);
    return r.isEmpty() ? QString() : r + QStringLiteral("…");
}

}  // namespace

// Widths must be final before the columns are grouped, and both groupings must be known before the
// first page is drawn, since the page total is printed on every page.
std::shared_ptr<rpt::Document> preparePrint(const PivotGrid &g, const PrintSettings &ps) {
    SheetOptions so;
    // A part is printed only if the settings ask for it and the grid itself is showing that area.
    so.filterArea = ps.filterArea && g.headerAreaVisible(PivotGrid::FilterArea);
    so.rowFieldHeaders = ps.rowFieldHeaders && g.headerAreaVisible(PivotGrid::RowHeaders);
    so.columnFieldHeaders = ps.columnFieldHeaders && g.headerAreaVisible(PivotGrid::ColumnHeaders);
    const Sheet s = buildSheet(g, so);

    auto doc = std::make_shared<rpt::Document>();
    doc->title = ps.title;
    rpt::Font fuente;
    fuente.size = ps.fontSize;
    rpt::Font negrita = fuente;
    negrita.bold = true;
    rpt::Font titulo = fuente;
    titulo.size = ps.fontSize + 3;
    titulo.bold = true;
    const int fNormal = doc->fontIndex(fuente), fNegrita = doc->fontIndex(negrita), fTitulo = doc->fontIndex(titulo);
    // Each metrics object belongs to the font index registered above; text measured with one and
    // drawn with another would be cut or aligned wrongly.
    const rpt::TextMetrics tm(fuente), tmb(negrita), tmt(titulo);

    // Landscape swaps the paper's sides, but the margins stay with the side they are named after.
    // A4 landscape with side margins of 10 leaves 297 - 20 = 277 of usable width.
    const double anchoPapel = ps.landscape ? ps.paperHeight : ps.paperWidth;
    const double altoPapel = ps.landscape ? ps.paperWidth : ps.paperHeight;
    const double util = anchoPapel - ps.marginLeft - ps.marginRight;
    const double alto = altoPapel - ps.marginTop - ps.marginBottom - ps.header - ps.footer;
    // Sheet widths are scaled by the width of a zero plus 5 percent; the row height is the normal
    // font's line spacing plus 1.6 of air, the same for all rows.
    const double caracter = tm.width(QStringLiteral("0")) * 1.05;
    const double fila = tm.lineSpacing() + 1.6;

    std::vector<double> anchos(size_t(s.columns));
    for (int j = 0; j < s.columns; ++j) anchos[size_t(j)] = std::max(8.0, s.widths[size_t(j)] * caracter + 2);
    // A figure is printed whole: its column as wide as it is in its own letter (totals bold).
    for (int i = s.headerRows; i < s.rows; ++i)
        for (int j = s.headerColumns; j < s.columns; ++j) {
            // Only uncovered cells one column wide can widen it, as a spanning cell's text is not
            // that column's alone to hold. The extra 2.5 exceeds the 1 kept free on each side when
            // drawing, so an unindented figure is not trimmed.
            const SheetCell &c = s.at(i, j);
            if (c.kind == SheetCell::Kind::Value && !c.covered && c.colSpan == 1 && !c.text.isEmpty())
                anchos[size_t(j)] = std::max(anchos[size_t(j)], (c.total ? tmb : tm).width(c.text) + 2.5);
        }
    // Row headers never take more than half the page: they are repeated on every one.
    double cabeceras = 0;
    for (int j = 0; j < s.headerColumns; ++j) cabeceras += anchos[size_t(j)];
    // All header columns shrink by the same factor: with 190 usable and headers of 120, the factor
    // is 95 / 120 and they end at 95. Texts that no longer fit are trimmed when drawn.
    if (cabeceras > util / 2) {
        const double f = util / 2 / cabeceras;
        for (int j = 0; j < s.headerColumns; ++j) anchos[size_t(j)] *= f;
        cabeceras = util / 2;
    }
    std::vector<double> altos(size_t(s.rows), fila);
    const double altoCabecera = fila * s.headerRows;
    // The repeated headers are taken off the space before grouping. Rows get at least one row's
    // height even if the header rows fill the page.
    const auto gruposCol = agrupar(anchos, s.headerColumns, s.columns - 1, util - cabeceras);
    const auto gruposFila = agrupar(altos, s.headerRows, s.rows - 1, std::max(fila, alto - altoCabecera));

    // The cell that covers each position (its own origin).
    std::vector<int> origen(s.cells.size(), -1);
    // Covered cells are skipped because their origin fills in their positions. Index and origin
    // both use row * columns + column, and spans are cut at the sheet's edge.
    for (int i = 0; i < s.rows; ++i)
        for (int j = 0; j < s.columns; ++j) {
            const SheetCell &c = s.at(i, j);
            if (c.covered) continue;
            for (int a = i; a < i + c.rowSpan && a < s.rows; ++a)
                for (int b = j; b < j + c.colSpan && b < s.columns; ++b)
                    origen[size_t(a * s.columns + b)] = i * s.columns + j;
        }

    // Every column run is paired with every row run: 2 and 3 runs make 6 pages.
    const int totalPaginas = int(gruposCol.size() * gruposFila.size());
    const QString fecha = sys::formatDate(QDate::currentDate());
    int numero = 0;
    // Rows vary fastest, so all rows of the first column run are printed before the next columns
    // begin.
    for (const Grupo &gc : gruposCol)
        for (const Grupo &gf : gruposFila) {
            rpt::DocPage p;
            p.width = anchoPapel;
            p.height = altoPapel;
            ++numero;
            // Positions of the page's columns and rows.
            std::vector<int> cols, filas;
            for (int j = 0; j < s.headerColumns; ++j) cols.push_back(j);
            for (int j = gc.desde; j <= gc.hasta; ++j) cols.push_back(j);
            for (int i = 0; i < s.headerRows; ++i) filas.push_back(i);
            for (int i = gf.desde; i <= gf.hasta; ++i) filas.push_back(i);
            // -1 in x or y marks a column or row that is not on this page; the clipping of spans
            // below depends on it.
            std::vector<double> x(size_t(s.columns) + 1, -1), w(size_t(s.columns), 0), y(size_t(s.rows), -1);
            double px = ps.marginLeft;
            for (int j : cols) {
                x[size_t(j)] = px;
                w[size_t(j)] = anchos[size_t(j)];
                px += anchos[size_t(j)];
            }
            // The grid starts under the header band even when there is no title, matching the
            // height subtracted earlier.
            double py = ps.marginTop + ps.header;
            for (int i : filas) {
                y[size_t(i)] = py;
                py += fila;
            }
            if (!ps.title.isEmpty()) {
                rpt::Item t;
                t.kind = rpt::ItemKind::Text;
                t.font = fTitulo;
                t.text = recortar(tmt, ps.title, util);
                t.rect = QRectF(ps.marginLeft, ps.marginTop, util, ps.header);
                // The origin is the text's baseline, hence the ascent added to the top.
                t.origin = QPointF(ps.marginLeft, ps.marginTop + tmt.ascent());
                p.items.push_back(t);
            }
            // Started afresh for each page: a spanning cell is drawn once on a page, at the first
            // of its positions met, and again with its text on any other page it reaches.
            std::vector<char> hecho(s.cells.size(), 0);
            for (int i : filas)
                for (int j : cols) {
                    const int o = origen[size_t(i * s.columns + j)];
                    if (o < 0 || hecho[size_t(o)]) continue;
                    hecho[size_t(o)] = 1;
                    // Undoes the packing: with 10 columns, origin 23 is row 2, column 3.
                    const int oi = o / s.columns, oj = o % s.columns;
                    const SheetCell &c = s.at(oi, oj);
                    if (c.kind == SheetCell::Kind::Empty) continue;
                    // The part of the cell on this page.
                    double x0 = 1e9, x1 = -1e9, y0 = 1e9, y1 = -1e9;
                    // Only positions present on this page stretch the box. A row header spanning
                    // rows 10 to 30 on a page that holds rows 20 to 40 gets a box over 20 to 30.
                    for (int a = oi; a < oi + c.rowSpan && a < s.rows; ++a)
                        if (y[size_t(a)] >= 0) {
                            y0 = std::min(y0, y[size_t(a)]);
                            y1 = std::max(y1, y[size_t(a)] + fila);
                        }
                    for (int b = oj; b < oj + c.colSpan && b < s.columns; ++b)
                        if (x[size_t(b)] >= 0) {
                            x0 = std::min(x0, x[size_t(b)]);
                            x1 = std::max(x1, x[size_t(b)] + w[size_t(b)]);
                        }
                    if (x1 <= x0 || y1 <= y0) continue;
                    const QRectF r(x0, y0, x1 - x0, y1 - y0);
                    const bool cabecera = c.kind == SheetCell::Kind::ColumnHeader ||
                                          c.kind == SheetCell::Kind::RowHeader || c.kind == SheetCell::Kind::Corner ||
                                          c.kind == SheetCell::Kind::FieldHeader;
                    // Filter cells get no box, because their text may run past their own columns.
                    if (c.kind != SheetCell::Kind::Filter) {
                        rpt::Item caja;
                        caja.kind = rpt::ItemKind::Rect;
                        caja.rect = r;
                        caja.pen = 0.1;
                        caja.color = qRgb(140, 140, 140);
                        if (ps.shading && cabecera) caja.fill = qRgb(224, 224, 224);
                        p.items.push_back(caja);
                    }
                    if (c.text.isEmpty()) continue;
                    const bool grueso =
                        c.total || c.kind == SheetCell::Kind::FieldHeader || c.kind == SheetCell::Kind::Filter;
                    const rpt::TextMetrics &m = grueso ? tmb : tm;
                    // Each indent level moves the text 3 to the right, on top of the 1 kept free
                    // at the left edge.
                    const double sangria = 1 + c.indent * 3;
                    double disponible = r.width() - sangria - 1;
                    double tx = r.left() + sangria;
                    // A filter's line is not a grid's: its caption whole, what it keeps after it,
                    // as far as the page's edge.
                    if (c.kind == SheetCell::Kind::Filter) {
                        // Whatever follows the caption starts after the caption's measured bold
                        // width, not at its column, so a long caption pushes it right instead of
                        // being overprinted.
                        if (oj > 0) tx = std::max(tx, ps.marginLeft + 1 + tmb.width(s.at(oi, 0).text) + 3);
                        disponible = ps.marginLeft + util - tx;
                    }
                    rpt::Item t;
                    t.kind = rpt::ItemKind::Text;
                    t.font = grueso ? fNegrita : fNormal;
                    t.text = recortar(m, c.text, disponible);
                    const double ancho = m.width(t.text);
                    // Alignment uses the trimmed text's width, so it has to follow the trimming.
                    // Figures go against the right edge and column headers are centred; other
                    // kinds keep the indented left position.
                    if (c.kind == SheetCell::Kind::Value)
                        tx = r.right() - 1 - ancho;
                    else if (c.kind == SheetCell::Kind::ColumnHeader)
                        tx = r.left() + (r.width() - ancho) / 2;
                    t.rect = QRectF(tx, r.top(), ancho, fila);
                    // The text is centred in a single row's height from the top of the box, so a
                    // cell several rows high shows it in its first visible row. Normal text has
                    // 1.6 / 2 = 0.8 above it.
                    t.origin = QPointF(tx, r.top() + (fila - m.lineSpacing()) / 2 + m.ascent());
                    p.items.push_back(t);
                }
            rpt::Item pie;
            pie.kind = rpt::ItemKind::Text;
            pie.font = fNormal;
            // The footer's baseline is measured from the bottom of the paper: past the margin and
            // the footer band, then down by the ascent plus 1.
            const double base = altoPapel - ps.marginBottom - ps.footer + tm.ascent() + 1;
            pie.text = QStringLiteral("Página %1 de %2").arg(numero).arg(totalPaginas);
            const double anchoPie = tm.width(pie.text);
            pie.rect = QRectF(ps.marginLeft + util - anchoPie, base - tm.ascent(), anchoPie, tm.lineSpacing());
            pie.origin = QPointF(ps.marginLeft + util - anchoPie, base);
            p.items.push_back(pie);
            // The same item is reused for the date at the left. The list already holds a copy of
            // the page number, and kind and font carry over unchanged.
            pie.text = fecha;
            pie.rect = QRectF(ps.marginLeft, base - tm.ascent(), tm.width(fecha), tm.lineSpacing());
            pie.origin = QPointF(ps.marginLeft, base);
            p.items.push_back(pie);
            doc->pages.push_back(std::move(p));
        }
    return doc;
}

// Adds the accept and cancel buttons at the end of the given layout, so it is called after the
// other fields are in place. The box belongs to the dialog, and the signals close it with the
// result that exec returns.
QDialogButtonBox *addDialogButtons(QDialog &d, QBoxLayout *layout, const QString &okText) {
    auto *botones = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    botones->button(QDialogButtonBox::Ok)->setText(okText);
    botones->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("BotonAceptar"));
    botones->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancelar"));
    botones->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("BotonCancelar"));
    layout->addWidget(botones);
    QObject::connect(botones, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(botones, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    return botones;
}

// The controls are filled from the settings and copied back only after acceptance; cancelling
// returns false and leaves the settings as they were.
bool pageSetupDialog(QWidget *parent, PrintSettings &s) {
    QDialog d(parent);
    d.setObjectName(QStringLiteral("ConfigurarPagina"));
    d.setWindowTitle(QStringLiteral("Configurar Página"));
    auto *capa = new QVBoxLayout(&d);
    auto *form = new QFormLayout;
    auto *papel = new QComboBox(&d);
    papel->setObjectName(QStringLiteral("ComboPapel"));
    papel->addItems({QStringLiteral("A4 (210 x 297 mm)"), QStringLiteral("A3 (297 x 420 mm)"),
                     QStringLiteral("Carta (216 x 279 mm)")});
    // Same order as the entries of the combo, whose index picks the row both here and when writing
    // back.
    const double tamanos[3][2] = {{210, 297}, {297, 420}, {215.9, 279.4}};
    // Compared with a tolerance because the sizes are doubles. A size that matches no row leaves
    // the first entry selected.
    for (int i = 0; i < 3; ++i)
        if (qFuzzyCompare(s.paperWidth, tamanos[i][0]) && qFuzzyCompare(s.paperHeight, tamanos[i][1]))
            papel->setCurrentIndex(i);
    form->addRow(QStringLiteral("Papel:"), papel);
    // Both buttons have the dialog as parent, which makes them exclude each other; reading one of
    // them is enough at the end.
    auto *vertical = new QRadioButton(QStringLiteral("Vertical"), &d);
    vertical->setObjectName(QStringLiteral("RadioVertical"));
    auto *horizontal = new QRadioButton(QStringLiteral("Horizontal"), &d);
    horizontal->setObjectName(QStringLiteral("RadioHorizontal"));
    (s.landscape ? horizontal : vertical)->setChecked(true);
    auto *orientacion = new QHBoxLayout;
    orientacion->addWidget(vertical);
    orientacion->addWidget(horizontal);
    form->addRow(QStringLiteral("Orientación:"), orientacion);
    // Range and decimals are set before the value, because the spin box clamps and rounds what it
    // is given: 75 would show as 60. The Spanish locale gives a decimal comma.
    auto margen = [&d](const char *nombre, double v) {
        auto *e = new QDoubleSpinBox(&d);
        e->setObjectName(QLatin1String(nombre));
        e->setLocale(QLocale(QLocale::Spanish));
        e->setRange(0, 60);
        e->setDecimals(2);
        e->setSuffix(QStringLiteral(" mm"));
        e->setValue(v);
        return e;
    };
    auto *izq = margen("EditMargenIzquierdo", s.marginLeft), *der = margen("EditMargenDerecho", s.marginRight);
    auto *sup = margen("EditMargenSuperior", s.marginTop), *inf = margen("EditMargenInferior", s.marginBottom);
    auto *cab = margen("EditCabecera", s.header), *pie = margen("EditPie", s.footer);
    form->addRow(QStringLiteral("Margen izquierdo:"), izq);
    form->addRow(QStringLiteral("Margen derecho:"), der);
    form->addRow(QStringLiteral("Margen superior:"), sup);
    form->addRow(QStringLiteral("Margen inferior:"), inf);
    form->addRow(QStringLiteral("Cabecera:"), cab);
    form->addRow(QStringLiteral("Pie:"), pie);
    capa->addLayout(form);
    addDialogButtons(d, capa);
    if (d.exec() != QDialog::Accepted) return false;
    s.paperWidth = tamanos[papel->currentIndex()][0];
    s.paperHeight = tamanos[papel->currentIndex()][1];
    s.landscape = horizontal->isChecked();
    s.marginLeft = izq->value();
    s.marginRight = der->value();
    s.marginTop = sup->value();
    s.marginBottom = inf->value();
    s.header = cab->value();
    s.footer = pie->value();
    return true;
}

// Works like the page setup: the settings change only if the dialog is accepted, and the return
// value tells the caller whether they did.
bool printOptionsDialog(QWidget *parent, PrintSettings &s) {
    QDialog d(parent);
    d.setObjectName(QStringLiteral("OpcionesImpresion"));
    d.setWindowTitle(QStringLiteral("Diseñador de impresión"));
    auto *capa = new QVBoxLayout(&d);
    auto *form = new QFormLayout;
    auto *titulo = new QLineEdit(s.title, &d);
    titulo->setObjectName(QStringLiteral("EditTitulo"));
    form->addRow(QStringLiteral("Título:"), titulo);
    auto *letra = new QDoubleSpinBox(&d);
    letra->setObjectName(QStringLiteral("EditTamanoLetra"));
    letra->setLocale(QLocale(QLocale::Spanish));
    // A stored size outside 5 to 14 is brought to the nearest limit when shown, and that limit is
    // what accepting writes back.
    letra->setRange(5, 14);
    letra->setDecimals(1);
    letra->setValue(s.fontSize);
    form->addRow(QStringLiteral("Tamaño de letra:"), letra);
    capa->addLayout(form);
    // Each call also appends the box to the layout, so the order of the calls below is the order
    // on screen, under the form and above the buttons.
    auto casilla = [&d, capa](const char *nombre, const QString &texto, bool v) {
        auto *c = new QCheckBox(texto, &d);
        c->setObjectName(QLatin1String(nombre));
        c->setChecked(v);
        capa->addWidget(c);
        return c;
    };
    auto *filtros = casilla("CheckBoxFiltros", QStringLiteral("Imprimir el área de filtros"), s.filterArea);
    auto *filas = casilla("CheckBoxCamposFila", QStringLiteral("Imprimir los campos de fila"), s.rowFieldHeaders);
    auto *cols =
        casilla("CheckBoxCamposColumna", QStringLiteral("Imprimir los campos de columna"), s.columnFieldHeaders);
    auto *sombra = casilla("CheckBoxSombreado", QStringLiteral("Sombrear las cabeceras"), s.shading);
    addDialogButtons(d, capa);
    if (d.exec() != QDialog::Accepted) return false;
    s.title = titulo->text();
    s.fontSize = letra->value();
    s.filterArea = filtros->isChecked();
    s.rowFieldHeaders = filas->isChecked();
    s.columnFieldHeaders = cols->isChecked();
    s.shading = sombra->isChecked();
    return true;
}

// The document is built at the call, so later changes to the grid do not reach an open preview. A
// blank title gives the file name a default.
rpt::PreviewWindow *showPrintPreview(const PivotGrid &g, const PrintSettings &s, bool modal) {
    rpt::PreviewOptions o;
    o.fileName = s.title.trimmed().isEmpty() ? QStringLiteral("Pivote") : s.title.trimmed();
    rpt::PreviewWindow *w = rpt::showPreview(preparePrint(g, s), o);
    // Modal without a loop of its own: the rest of the program waits for it to close.
    if (modal && w) w->setWindowModality(Qt::ApplicationModal);
    return w;
}

// Prints from a document built anew from the grid's present state, not from one that a preview may
// be showing.
void printGrid(const PivotGrid &g, const PrintSettings &s, const QString &printer) {
    rpt::PrintOptions o;
    o.printer = printer;
    rpt::printDocument(*preparePrint(g, s), o);
}

}  // namespace pivot
