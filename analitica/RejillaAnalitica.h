// What both analysis windows share: their pivot grid (with the saved views'
// interface), the views under it (summary table, chart and the rows behind the
// focused cell), the row-header colours, the exports and the printing.
#pragma once

#include "analitica/VistasFavoritos.h"
#include "plataforma/datos/datasource.h"
#include "plataforma/pivote/chart.h"
#include "plataforma/pivote/datasets.h"
#include "plataforma/pivote/grid.h"
#include "plataforma/pivote/print.h"

#include <QLabel>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTabWidget>

#include <functional>
#include <vector>

class TqvBoton;
class TqvIBQuery;

namespace ui {
class DBGrid;
}

namespace analitica {

class TDBPivotGrid : public pivot::PivotGrid, public IVistaPivote {
    Q_OBJECT
public:
    explicit TDBPivotGrid(QWidget *parent = nullptr);

    // The saved views' interface.
    QList<TCampoVista> CamposVista() const override;
    bool AplicarCampo(const QString &Nombre, int Area, int AreaIndex, bool Visible, bool OcultarDatos) override;
    void ComenzarCambios() override;
    void TerminarCambios() override;
    int AnchoTotalFilas() const override { return rowGrandTotalWidth(); }
    void EstablecerAnchoTotalFilas(int Ancho) override { setRowGrandTotalWidth(Ancho); }
    void MostrarTitulo(const QString &Titulo) override {
        if (OnMostrarTitulo) OnMostrarTitulo(Titulo);
    }
    std::function<void(const QString &)> OnMostrarTitulo;

    // Reads the analysis query once, forward, into the grid's column store.
    void CargarDesde(TqvIBQuery &Consulta);
    // Drops the facts (before a new selection is read).
    void Vaciar();

private:
    std::vector<pivot::LayoutEntry> pendientes_;
    int lote_ = 0;
    bool ocultarDatos_ = true;
};

// Row headers: an open member and the grand total stand out.
void PintarCabeceraFila(pivot::HeaderDraw &h);

// The views under the grid, one tab each (tags 0 summary, 1 chart, 2 detail).
// The summary follows the grid while its tabs are shown, the detail only while
// its own is; each view is rebuilt after the events that changed it.
class TVistasAnalitica : public QTabWidget {
    Q_OBJECT
public:
    TVistasAnalitica(TDBPivotGrid *Rejilla, const QString &TituloDetalle, QWidget *parent = nullptr);

    pivot::SummaryDataSet PivotGridSummaryDataSet;
    pivot::DrillDownDataSet PivotGridDrillDownDataSet;
    db::DataSource dsSummary, dsDrillDown;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    ui::DBGrid *SummaryTableView;
    pivot::PivotChart *SummaryChartView;
    ui::DBGrid *DrillDownTableView;

public:
    void ConstruirResumen();
    void ConstruirGrafico();
    void ConstruirDetalle();
    void AsignarTotalesColumnas(ui::DBGrid *Vista);
    // The deferred rebuild of the view of a tag, and the deferred best fit.
    void PedirReconstruccion(int Tag);
    void PedirMejorAjuste(ui::DBGrid *Vista);
    void MejorAjuste(ui::DBGrid *Vista);
    // Makes a tab active by its tag.
    void ActivarNivel(int Tag);

private:
    void NivelCambiado(int Tag);
    void Ocupado(bool On);
    TDBPivotGrid *rejilla_;
    QLabel *espera_;
};

// The splitter between the grid and the views, with the gradient of a colour mode (0 to 2).
class TSplitterAnalitica : public QSplitter {
    Q_OBJECT
public:
    explicit TSplitterAnalitica(QWidget *parent = nullptr);
    void AplicarModo(int Modo);
    QColor Desde, Hasta;

protected:
    QSplitterHandle *createHandle() override;
};
// The colours of a mode.
void ColoresModo(int Modo, QColor &Desde, QColor &Hasta);

// Ctrl+W and Ctrl+F8 within Ventana: the session's next colour mode (0 to 2), on the splitter.
void InstalarCambioModo(QWidget *Ventana, TSplitterAnalitica *Splitter);

// A button of an analysis window: modern style, its caption sized, an icon of
// the report layer's set by name (none when empty).
TqvBoton *CrearBotonAnalitica(QWidget *Padre, const char *Nombre, const QString &Texto, const QString &Pista,
                              const QString &Icono);

// Export of the grid in the format of an export entry's tag (5 and 1 Excel,
// 3 HTML, 2 text, 4 XML): the save dialog, then the file with only the header
// areas of AreasVisibles, under the analysis' Titulo (the sheet's name, the
// page's title); the grid's header areas come back in every case.
// Every Excel entry writes the current format, named ".xlsx" (kExcelAntiguo is
// the caption of the entry that the older format's users look for).
void ExportarRejilla(TDBPivotGrid &Rejilla, int Tag, int AreasVisibles, QWidget *Padre, const QString &Titulo);
inline const QString kExcelAntiguo = QStringLiteral("Excel 97-2003 (se guarda como .xlsx)");
inline const QString kExcelAntiguoResumen = QStringLiteral("Excel 97-2003 Resumen Datos (se guarda como .xlsx)");

// Printing of a window's grid: A4, margins 12.7 mm, header and footer 6.35 mm, grey shading.
class TImpresionRejilla {
public:
    explicit TImpresionRejilla(TDBPivotGrid &Rejilla, const QString &Titulo);
    pivot::PrintSettings Ajustes;
    void ConfigurarPagina(QWidget *Padre);
    void OpcionesImpresion(QWidget *Padre);
    void VistaPrevia(bool Modal);
    // The printer's dialog, then the print.
    void Imprimir(QWidget *Padre);

private:
    TDBPivotGrid &rejilla_;
};

}  // namespace analitica
