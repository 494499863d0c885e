/*
 * Supplies the working parts of an analysis window: the pivot grid, the tabbed views under it, the
 * coloured splitter, and the export and printing of the grid. Rows go from a query into a column
 * store that the grid displays; the summary and drill-down datasets follow the grid and announce
 * new rows, and the view of the current tab is then rebuilt from the event loop. Just one of the
 * two datasets is kept synchronized at a time, according to the tab shown. Layout changes can be
 * grouped between ComenzarCambios and TerminarCambios so that the engine applies them in one go.
 * The splitter's colour mode is kept in the session object.
 */
#include "analitica/RejillaAnalitica.h"

#include "analitica/ModuloSesion.h"
#include "modulo/conexion/Mensajes.h"
#include "plataforma/informes/dialogs.h"
#include "plataforma/informes/report.h"
#include "plataforma/pivote/export.h"
#include "plataforma/sistema/format.h"
#include "plataforma/sistema/printers.h"
#include "plataforma/ui/dbgrid.h"
#include "plataforma/ui/modal.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvExportadorExcel.h"
#include "qvlib/qvIBQuery.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace analitica {

// ================================================================ grid

TDBPivotGrid::TDBPivotGrid(QWidget *parent) : pivot::PivotGrid(parent) {
    setObjectName(QStringLiteral("DBPivotGrid"));
    // PintarCabeceraFila compares header texts with this exact string, its two leading spaces
    // included. Change both together, or the grand total row loses its darker background.
    setRowGrandTotalText(QStringLiteral("  Totales Generales"));
    setColumnGrandTotalText(QStringLiteral("                    Totales Generales"));
    onCustomDrawRowHeader = PintarCabeceraFila;
}

// Takes the layout in the engine's own order, with the same four values per field that
// AplicarCampo accepts, so a saved list can be applied again field by field.
QList<TCampoVista> TDBPivotGrid::CamposVista() const {
    QList<TCampoVista> r;
    for (const pivot::LayoutEntry &e : engine().layout()) r.append({e.name, e.area, e.areaIndex, e.visible});
    return r;
}

// Returns false and changes nothing when the grid has no field of that name, as can happen with a
// list saved from another layout. Inside a batch, true means queued, not yet applied, and the
// OcultarDatos of the last queued field decides for the whole batch.
bool TDBPivotGrid::AplicarCampo(const QString &Nombre, int Area, int AreaIndex, bool Visible, bool OcultarDatos) {
    if (!field(Nombre)) return false;
    pivot::LayoutEntry e{Nombre, Area, AreaIndex, Visible};
    if (lote_ > 0) {
        pendientes_.push_back(e);
        ocultarDatos_ = OcultarDatos;
        return true;
    }
    engine().applyLayout({e}, OcultarDatos);
    return true;
}

// Batches may nest: the counter rises with each call, and the queue is cleared by the outermost
// one alone, so an inner call keeps what is already queued.
void TDBPivotGrid::ComenzarCambios() {
    if (lote_++ == 0) pendientes_.clear();
}

void TDBPivotGrid::TerminarCambios() {
    // An end without a beginning is ignored, and an inner end just lowers the counter. With two
    // nested beginnings the first end goes from 2 to 1 and returns; the second reaches 0 and
    // applies the queue.
    if (lote_ == 0 || --lote_ > 0) return;
    std::vector<pivot::LayoutEntry> filas;
    // The swap empties the member before the engine runs, so the batch is not left queued if
    // applyLayout throws.
    filas.swap(pendientes_);
    if (!filas.empty()) engine().applyLayout(filas, ocultarDatos_);
}

void TDBPivotGrid::CargarDesde(TqvIBQuery &Consulta) {
    std::shared_ptr<pivot::ColumnStore> almacen;
    // The facts of the last selection go first: their memory serves the new ones.
    Vaciar();
    // The store is built while the statement is being read and is handed to the grid afterwards.
    // If the reading throws, setStore is not reached and the grid stays empty, because the old
    // facts are already gone.
    Consulta.AbrirSecuencial([&almacen](fb::Statement &st) { almacen = pivot::ColumnStore::fromStatement(st); });
    setStore(almacen);
}

void TDBPivotGrid::Vaciar() { setStore(nullptr); }

// Expanded headers and the grand total row get the darker blue, the rest the lighter one. The
// total is recognised by its text, which must match the one set in the grid's constructor.
void PintarCabeceraFila(pivot::HeaderDraw &h) {
    h.background =
        (h.expanded || h.text == QLatin1String("  Totales Generales")) ? QColor(215, 226, 244) : QColor(232, 239, 249);
}

// ================================================================ views

TVistasAnalitica::TVistasAnalitica(TDBPivotGrid *Rejilla, const QString &TituloDetalle, QWidget *parent)
    : QTabWidget(parent), PivotGridSummaryDataSet(Rejilla), PivotGridDrillDownDataSet(Rejilla), rejilla_(Rejilla) {
    setObjectName(QStringLiteral("Grid"));
    setTabPosition(QTabWidget::North);
    QFont letra(QStringLiteral("Verdana"), 8);
    PivotGridSummaryDataSet.setName(QStringLiteral("PivotGridSummaryDataSet"));
    PivotGridDrillDownDataSet.setName(QStringLiteral("PivotGridDrillDownDataSet"));
    dsSummary.setDataSet(&PivotGridSummaryDataSet);
    dsSummary.setAutoEdit(false);
    dsDrillDown.setDataSet(&PivotGridDrillDownDataSet);
    dsDrillDown.setAutoEdit(false);
    // Both tables are built alike: read-only, with a footer whose sums AsignarTotalesColumnas
    // recalculates when the table asks for them.
    auto tabla = [&](const char *nombre, db::DataSource *ds) {
        auto *g = new ui::DBGrid(this);
        g->setObjectName(QLatin1String(nombre));
        g->setFont(letra);
        g->gridReadOnly = true;
        g->allowInsert = false;
        g->allowDelete = false;
        g->setDataSource(ds);
        g->setShowFooter(true);
        g->onUpdateFooter = [this](ui::DBGrid &v) { AsignarTotalesColumnas(&v); };
        return g;
    };
    SummaryTableView = tabla("SummaryTableView", &dsSummary);
    SummaryChartView = new pivot::PivotChart(this);
    SummaryChartView->setObjectName(QStringLiteral("SummaryChartView"));
    SummaryChartView->setDataSet(&PivotGridSummaryDataSet);
    DrillDownTableView = tabla("DrillDownTableView", &dsDrillDown);
    // The summary, the chart and the rows keep room for a pie that reads, its legend
    // beside it: the splitter may not squeeze them below it.
    setMinimumHeight(300);
    // The order of the tabs is a rule: their indexes 0, 1 and 2 are the Tag values that
    // NivelCambiado and PedirReconstruccion test.
    addTab(SummaryTableView, QStringLiteral(" Resumen Datos "));
    addTab(SummaryChartView, QStringLiteral(" Cuadro Resumen "));
    addTab(DrillDownTableView, TituloDetalle);
    espera_ = new QLabel(QStringLiteral("Espere por Favor..."), this);
    espera_->setObjectName(QStringLiteral("LabelEspera"));
    espera_->setAlignment(Qt::AlignCenter);
    espera_->setStyleSheet(QStringLiteral("background: rgba(255,255,255,220); font: bold 11pt; color: #404040"));
    espera_->hide();

    // The datasets tell when they have new rows; the view of the shown tab follows afterwards.
    PivotGridSummaryDataSet.onRebuilt = [this] { PedirReconstruccion(currentIndex()); };
    PivotGridDrillDownDataSet.onRebuilt = [this] { PedirReconstruccion(currentIndex()); };
    // Connected after the tabs are added, because QTabWidget already emits currentChanged for the
    // first one. The starting state is set by the next line instead: tab 0 with the summary
    // synchronized.
    connect(this, &QTabWidget::currentChanged, this, &TVistasAnalitica::NivelCambiado);
    PivotGridSummaryDataSet.setSynchronized(true);
}

// setCurrentIndex emits no signal when the tab is already current, so the handler is called
// directly in that case to refresh the view.
void TVistasAnalitica::ActivarNivel(int Tag) {
    if (Tag == currentIndex())
        NivelCambiado(Tag);
    else
        setCurrentIndex(Tag);
}

// Tabs 0 and 1 share the summary dataset. Going from 0 to 1 leaves it synchronized, so the rebuild
// is requested here; coming back from 2 it is switched on again and its onRebuilt makes the
// request. Going from 1 to 2 requests nothing here, turns the drill-down on and the summary off.
void TVistasAnalitica::NivelCambiado(int Tag) {
    if (Tag != 2 && PivotGridSummaryDataSet.synchronized()) PedirReconstruccion(Tag);
    PivotGridDrillDownDataSet.setSynchronized(Tag == 2);
    PivotGridSummaryDataSet.setSynchronized(Tag != 2);
}

// The rebuild is queued, so it runs once the caller has returned to the event loop and not in the
// middle of a dataset's notification. Tag is fixed at the time of the request, and an index
// outside 0 to 2, such as the -1 of a tab widget with no current page, does nothing. Qt drops the
// call if this widget is destroyed first.
void TVistasAnalitica::PedirReconstruccion(int Tag) {
    QMetaObject::invokeMethod(
        this,
        [this, Tag] {
            switch (Tag) {
                case 0:
                    ConstruirResumen();
                    break;
                case 1:
                    ConstruirGrafico();
                    break;
                case 2:
                    ConstruirDetalle();
                    break;
                default:
                    break;
            }
        },
        Qt::QueuedConnection);
}

// Queued as well, so the widths are measured after the method that rebuilt the columns has
// finished.
void TVistasAnalitica::PedirMejorAjuste(ui::DBGrid *Vista) {
    QMetaObject::invokeMethod(
        this, [this, Vista] { MejorAjuste(Vista); }, Qt::QueuedConnection);
}

void TVistasAnalitica::Ocupado(bool On) {
    if (On) {
        espera_->setGeometry(rect());
        espera_->raise();
        espera_->show();
        // repaint() draws at once. A normal update would wait for the event loop, which does not
        // run while the columns are being built, and the notice would be hidden before it was
        // painted.
        espera_->repaint();
    } else {
        espera_->hide();
    }
}

void TVistasAnalitica::ConstruirResumen() {
    Ocupado(true);
    // Painting is held back while the columns are replaced. The footer comes after them, since its
    // sums go under existing columns.
    SummaryTableView->setUpdatesEnabled(false);
    SummaryTableView->setDefaultColumns();
    SummaryTableView->setUpdatesEnabled(true);
    SummaryTableView->updateFooter();
    Ocupado(false);
    PedirMejorAjuste(SummaryTableView);
}

void TVistasAnalitica::ConstruirGrafico() {
    pivot::PivotChart &g = *SummaryChartView;
    g.setUpdatesEnabled(false);
    // Without this, the series and groups of the previous build would remain beside the new ones.
    // Data fields become series and the remaining origins become groups, and the chart is rebuilt
    // once when all are in.
    g.clear();
    for (const auto &o : PivotGridSummaryDataSet.origins()) {
        if (o.role == pivot::SummaryDataSet::Role::Data)
            g.addSeries(o.fieldName);
        else
            g.addDataGroup(o.fieldName);
    }
    g.rebuild();
    g.setUpdatesEnabled(true);
}

void TVistasAnalitica::ConstruirDetalle() {
    Ocupado(true);
    DrillDownTableView->setUpdatesEnabled(false);
    DrillDownTableView->setDefaultColumns();
    DrillDownTableView->setUpdatesEnabled(true);
    // The totals are set directly here, after the new columns exist; a field without a column
    // would be skipped.
    AsignarTotalesColumnas(DrillDownTableView);
    Ocupado(false);
    PedirMejorAjuste(DrillDownTableView);
}

void TVistasAnalitica::AsignarTotalesColumnas(ui::DBGrid *Vista) {
    db::DataSet *ds = Vista->dataSet();
    if (!ds || !ds->active()) return;
    // A sum under the column of each numeric data field of the grid; a field without a column is skipped.
    std::vector<std::pair<db::Field *, double>> sumas;
    for (const pivot::Field *f : rejilla_->engine().areaFields(pivot::Area::Data, true)) {
        // The two datasets name their fields differently: the summary uses the pivot field's name,
        // the drill-down the column of the query.
        db::Field *campo = ds->findField(Vista == SummaryTableView ? f->name() : f->column());
        if (!campo || !db::isNumericType(campo->dataType())) continue;
        if (Vista->columnOf(campo->fieldName()) < 0) continue;
        sumas.emplace_back(campo, 0.0);
    }
    if (sumas.empty()) return;
    // One walk for every sum: the grid is told once, not once per field.
    {
        // Summing moves the dataset's cursor through all its rows, so the position is saved and
        // then restored if still valid. The guard is declared in this block and outlives the
        // return to the bookmark, so the controls stay disabled during both the walk and the jump
        // back.
        const db::Bookmark marca = ds->getBookmark();
        db::ControlsDisabled quieta(*ds);
        // Null values add nothing, so a column holding nothing but nulls, or a dataset without
        // rows, shows a sum of zero.
        for (ds->first(); !ds->eof(); ds->next())
            for (auto &[campo, suma] : sumas)
                if (!campo->isNull()) suma += campo->asFloat();
        if (marca && ds->bookmarkValid(marca)) ds->gotoBookmark(marca);
    }
    for (const auto &[campo, suma] : sumas)
        Vista->setFooterText(campo->fieldName(), sys::formatFloat(QStringLiteral("#,##0.00"), suma));
}

// Sets column widths in characters from the titles and a sample of the rows, then replaces the
// columns and refreshes the footer. An inactive dataset leaves the view as it is.
void TVistasAnalitica::MejorAjuste(ui::DBGrid *Vista) {
    db::DataSet *ds = Vista->dataSet();
    if (!ds || !ds->active()) return;
    QList<ui::GridColumn> cols = Vista->columns();
    std::vector<int> anchos(size_t(cols.size()), 4);
    for (int i = 0; i < cols.size(); ++i) anchos[size_t(i)] = std::max(4, int(cols[i].title.size()) + 2);
    // At most the first 500 cached rows are measured, which bounds the cost on a long detail;
    // longer texts further down do not widen a column.
    const int muestra = std::min(ds->cachedCount(), 500);
    for (int r = 0; r < muestra; ++r)
        ds->readRow(r, [&] {
            for (int i = 0; i < cols.size(); ++i)
                if (db::Field *f = ds->findField(cols[i].fieldName))
                    anchos[size_t(i)] = std::max(anchos[size_t(i)], int(f->displayText().size()) + 2);
        });
    for (int i = 0; i < cols.size(); ++i) {
        // A title of 7 characters gives 9, and a value of 12 characters raises it to 14; a text of
        // 100 is cut to 60. The minimum below is applied after this limit and may exceed it.
        int w = std::min(anchos[size_t(i)], 60);
        // Every column but the first at least as wide as its kind asks (texts 200 pixels, the others 120).
        if (i > 0) {
            // A column whose field is not found is treated like a non-text one and gets the 120
            // pixel minimum.
            db::Field *f = ds->findField(cols[i].fieldName);
            const int minimo = Vista->pixelsToChars(f && db::isTextType(f->dataType()) ? 200 : 120);
            w = std::max(w, minimo);
        }
        cols[i].width = w;
    }
    Vista->setColumns(cols);
    Vista->updateFooter();
}

// ================================================================ splitter

void ColoresModo(int Modo, QColor &Desde, QColor &Hasta) {
    switch (Modo) {
        case 1:
            Desde = QColor(250, 192, 86);
            Hasta = QColor(255, 128, 0);
            break;
        case 2:
            Desde = QColor(200, 239, 175);
            Hasta = QColor(0, 128, 0);
            break;
        // Mode 0 and any number other than 1 or 2 get the blue pair, so both colours are set
        // whatever the mode.
        default:
            Desde = QColor(118, 134, 183);
            Hasta = QColor(9, 61, 160);
            break;
    }
}

namespace {

// The handle reads the splitter's colours each time it paints and keeps no copy, so after a change
// of mode a repaint is enough.
class AsaSplitter : public QSplitterHandle {
public:
    AsaSplitter(Qt::Orientation o, TSplitterAnalitica *s) : QSplitterHandle(o, s), s_(s) {}

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        QLinearGradient g(rect().topLeft(), rect().bottomLeft());
        g.setColorAt(0, s_->Desde);
        g.setColorAt(1, s_->Hasta);
        p.fillRect(rect(), g);
        p.setPen(QColor(255, 255, 255, 160));
        const int cx = width() / 2, cy = height() / 2;
        // Five dots, 4 pixels apart, around the centre: for a width of 800 they fall at 392, 396,
        // 400, 404 and 408.
        for (int i = -2; i <= 2; ++i) p.drawPoint(cx + i * 4, cy);
    }

private:
    TSplitterAnalitica *s_;
};

}  // namespace

TSplitterAnalitica::TSplitterAnalitica(QWidget *parent) : QSplitter(Qt::Vertical, parent) {
    setObjectName(QStringLiteral("JvOutlookSplitter1"));
    setHandleWidth(8);
    // Sets the colours before any handle exists; the loop in AplicarModo has nothing to repaint
    // yet.
    AplicarModo(0);
}

// QSplitter calls this itself when it needs a handle, and takes ownership of the result.
QSplitterHandle *TSplitterAnalitica::createHandle() { return new AsaSplitter(orientation(), this); }

void TSplitterAnalitica::AplicarModo(int Modo) {
    ColoresModo(Modo, Desde, Hasta);
    for (int i = 0; i < count(); ++i)
        if (QSplitterHandle *h = handle(i)) h->update();
}

// ================================================================ export

void ExportarRejilla(TDBPivotGrid &Rejilla, int Tag, int AreasVisibles, QWidget *Padre, const QString &Titulo) {
    pivot::ExportFormat formato;
    QString filtro;
    // Tags 1 and 5 both produce an Excel workbook. An unknown tag returns before the user is asked
    // for a file.
    switch (Tag) {
        case 1:
        case 5:
            formato = pivot::ExportFormat::Xlsx;
            filtro = QStringLiteral("Libro de Excel (*.xlsx)");
            break;
        case 3:
            formato = pivot::ExportFormat::Html;
            filtro = QStringLiteral("Página HTML (*.html)");
            break;
        case 2:
            formato = pivot::ExportFormat::Text;
            filtro = QStringLiteral("Texto (*.txt)");
            break;
        case 4:
            formato = pivot::ExportFormat::Xml;
            filtro = QStringLiteral("Documento XML (*.xml)");
            break;
        default:
            return;
    }
    const rpt::FileChoice eleccion = rpt::askFile(Padre, QStringLiteral("Guardar como"), {filtro}, 0, {}, true);
    if (eleccion.path.isEmpty()) return;
    // The file is named by what it holds: an Excel workbook of today is ".xlsx"
    // (a name typed as ".xls" becomes ".xlsx", not ".xls.xlsx"), a page ".html"
    // or ".htm".
    QString ruta = eleccion.path;
    // The suffix is what follows the last dot. For HTML, "informe.htm" is kept and "informe"
    // becomes "informe.html"; for text, "datos.norte" becomes "datos.norte.txt", because "norte"
    // is not the expected extension.
    const QString sufijo = QFileInfo(ruta).suffix();
    if (formato == pivot::ExportFormat::Xlsx) {
        ruta = NombreFicheroExcel(ruta);
    } else if (!(formato == pivot::ExportFormat::Html &&
                 sufijo.compare(QLatin1String("htm"), Qt::CaseInsensitive) == 0)) {
        const QString extension = pivot::exportExtension(formato);
        if (sufijo.compare(extension, Qt::CaseInsensitive) != 0) ruta += QLatin1Char('.') + extension;
    }
    try {
        // The guard belongs to the try block, so it is gone before either handler opens its
        // message.
        pivot::HeaderAreasGuard areas(Rejilla, AreasVisibles);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        pivot::exportGrid(Rejilla, formato, ruta, Titulo);
        QApplication::restoreOverrideCursor();
    } catch (const pivot::ExportError &e) {
        // The wait cursor is removed before the message, or it would stay over the dialog while
        // the user reads it.
        QApplication::restoreOverrideCursor();
        MostrarDialogo(QStringLiteral("Error"), QStringLiteral("No se ha podido exportar el listado.\n") + e.message(),
                       3, 1);
    } catch (const std::exception &e) {
        QApplication::restoreOverrideCursor();
        MostrarDialogo(QStringLiteral("Error"),
                       QStringLiteral("No se ha podido exportar el listado.\n") + QString::fromStdString(e.what()), 3,
                       1);
    }
}

// ================================================================ printing

TImpresionRejilla::TImpresionRejilla(TDBPivotGrid &Rejilla, const QString &Titulo) : rejilla_(Rejilla) {
    // Ajustes is shared by the page setup, the options, the preview and the printing, so what is
    // changed in one dialog applies to the next output of this object.
    Ajustes.title = Titulo;
    Ajustes.shading = true;
}

void TImpresionRejilla::ConfigurarPagina(QWidget *Padre) { pivot::pageSetupDialog(Padre, Ajustes); }

void TImpresionRejilla::OpcionesImpresion(QWidget *Padre) { pivot::printOptionsDialog(Padre, Ajustes); }

void TImpresionRejilla::VistaPrevia(bool Modal) {
    try {
        pivot::showPrintPreview(rejilla_, Ajustes, Modal);
    } catch (const rpt::Error &e) {
        MostrarDialogo(QStringLiteral("Error"), e.message(), 3, 1);
    }
}

void TImpresionRejilla::Imprimir(QWidget *Padre) {
    const QStringList impresoras = sys::printerNames();
    // Without a printer the user gets a message and the dialog is not built.
    if (impresoras.isEmpty()) {
        MostrarMensaje(QStringLiteral("Imprimir Documento"),
                       QStringLiteral("No hay ninguna impresora instalada en este equipo."));
        return;
    }
    ui::Modal<QDialog> dModal(Padre);
    QDialog &d = *dModal;
    d.setObjectName(QStringLiteral("DialogoImprimir"));
    d.setWindowTitle(QStringLiteral("Imprimir Documento"));
    auto *capa = new QVBoxLayout(&d);
    auto *form = new QFormLayout;
    auto *lista = new QComboBox(&d);
    lista->setObjectName(QStringLiteral("ComboImpresora"));
    lista->addItems(impresoras);
    const int defecto = impresoras.indexOf(sys::defaultPrinterName());
    // indexOf gives -1 when the default printer is not in the list; the combo box then stays on
    // its first entry.
    if (defecto >= 0) lista->setCurrentIndex(defecto);
    auto *copias = new QSpinBox(&d);
    copias->setObjectName(QStringLiteral("EditCopias"));
    copias->setRange(1, 99);
    form->addRow(QStringLiteral("Impresora:"), lista);
    form->addRow(QStringLiteral("Copias:"), copias);
    capa->addLayout(form);
    pivot::addDialogButtons(d, capa, QStringLiteral("Imprimir"));
    if (dModal.exec() != QDialog::Accepted) return;
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Copies are printed by repeating the whole job: 3 copies make three calls. An error in
        // the second stops the loop, with the first already printed.
        for (int i = 0; i < copias->value(); ++i) pivot::printGrid(rejilla_, Ajustes, lista->currentText());
        QApplication::restoreOverrideCursor();
    } catch (const rpt::Error &e) {
        QApplication::restoreOverrideCursor();
        MostrarDialogo(QStringLiteral("Error"), e.message(), 3, 1);
    }
}

void InstalarCambioModo(QWidget *Ventana, TSplitterAnalitica *Splitter) {
    for (const char *tecla : {"Ctrl+W", "Ctrl+F8"}) {
        auto *atajo = new QShortcut(QKeySequence(QLatin1String(tecla)), Ventana);
        // The keys act while the focus is in Ventana or one of its children, so several windows
        // can install the same shortcut without clashing.
        atajo->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(atajo, &QShortcut::activated, Splitter, [Splitter] {
            if (!DatosSesion) return;
            // The mode cycles 0, 1, 2 and back to 0. It is stored in the session, but the repaint
            // reaches just the splitter given here.
            DatosSesion->Modo = (DatosSesion->Modo + 1) % 3;
            Splitter->AplicarModo(DatosSesion->Modo);
        });
    }
}

TqvBoton *CrearBotonAnalitica(QWidget *padre, const char *nombre, const QString &texto, const QString &pista,
                              const QString &icono) {
    auto *b = new TqvBoton(padre);
    b->setObjectName(QLatin1String(nombre));
    b->SetStyle(bsModern);
    b->SetCaption(texto);
    b->setToolTip(pista);
    // With an empty icon name the button keeps its caption alone.
    if (!icono.isEmpty()) b->SetGlyph(rpt::toolIcon(icono).pixmap(22, 22).toImage());
    b->SetAutoSize(true);
    b->setMinimumHeight(30);
    // As wide as its caption needs, whatever it says later: the layout gives way elsewhere.
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

}  // namespace analitica
