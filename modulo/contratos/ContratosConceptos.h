// The inner tab "Datos" of the contract window: the billing settings of the
// period shown and its concept lines (the billable items), with the article
// and price of each line, its order, deletion and cancellation, the three
// billing modes (one global text, every concept in detail, only the marked
// concepts shown and the rest grouped) and the period's technical notes.
#pragma once

#include "plataforma/datos/datasource.h"

#include <QWidget>

class QAction;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QVBoxLayout;
class QToolButton;
class TDBRichEdit;
class TDBText;
class TqvDBComboBox;
class TqvDBDateTimePicker;
class TqvDBEdit;
class TqvDBEditLookup;
class TqvDBGrid;
class TqvDBRadioGroup;
class TFormMantenimientoContratos;

namespace ui {
class DBCheckBox;
class DBGrid;
class TabPages;
struct CellStyle;
}  // namespace ui
namespace db {
class Field;
}

// A line's amount: price times quantity less the discount percent of it, in
// double precision, not rounded.
double ImporteLineaConcepto(double Precio, double Cantidad, double Descuento);

class QBoxLayout;

class TPestanaConceptos : public QWidget {
    Q_OBJECT
public:
    // Padre is where the part goes in the window (made there, not moved in after).
    explicit TPestanaConceptos(TFormMantenimientoContratos &Ventana, QWidget *Padre = nullptr);
    ~TPestanaConceptos() override;
    // The billing and delivery-note groups beside the period where Ancho holds
    // the three, under each other beside it where it does not.
    void AcomodarGrupos(int Ancho);
    QBoxLayout *FilaGrupos = nullptr;
    int AnchoGruposEnFila = 0;  // what the two groups ask for side by side
    // The delivery note's fields in four lines, or in three when the groups stand one under another.
    void ColocarAlbaran(bool Compacto);
    QGridLayout *RejillaAlbaran = nullptr;
    QLabel *EtiquetasAlbaran[4] = {};
    // The hidden billing's side panel beside the grid where the grid keeps its
    // amounts in sight beside it, under the grid where it does not.
    void AcomodarPanelOculto();
    void ColocarPanelOculto(bool Debajo);
    QBoxLayout *FilaConceptos = nullptr;    // the grid and the side panel
    QBoxLayout *CapaPanelOculto = nullptr;  // the side panel's parts
    QWidget *TotalesPanelOculto = nullptr;  // "Mostrado:" and "Resto:", in the panel or on the tabs' line
    QLabel *EtiquetasTotalesOculto[2] = {};
    QHBoxLayout *EsquinaConceptos = nullptr;  // beside the concept tabs
    // The sums one under another, or in a row.
    void ColocarTotalesOculto(bool EnFila);
    bool PanelOcultoDebajo = false;
    int AnchoFicha = 0;  // the record's width, as AcomodarGrupos last had it

private:
    // The controls, by their design names: tests and the window script find them by object name.
    // ---- period fields
    TqvDBDateTimePicker *DateTimePickerFechaInicio = nullptr, *DateTimePickerFechaFin = nullptr;
    TqvDBComboBox *qvDBComboBoxPeriodicidad = nullptr;
    ui::DBCheckBox *qvDBCheckBoxPrecioRecibo = nullptr;
    TqvDBEdit *qvDBEditHorasContratadas = nullptr, *qvDBEditHorasConsumidas = nullptr;
    TDBText *DBTextIPC = nullptr;
    ui::DBCheckBox *qvDBCheckBoxNoAplicarIPC = nullptr;
    QLabel *Label18 = nullptr;
    QPushButton *BotonMasDatosFicha = nullptr;
    TqvDBEdit *qvDBEditTotalAlbaran = nullptr;
    QLineEdit *SumaVenciDatos = nullptr;
    TqvDBRadioGroup *RadioGroupAlFacturar = nullptr;
    QToolButton *qvBotonAyudaConfirmacion = nullptr;
    QWidget *PanelDetallarConcepto = nullptr;
    TqvDBComboBox *qvDBComboBoxProrrateo = nullptr, *qvDBComboBoxFormatoFecha = nullptr;
    QToolButton *qvBoton3 = nullptr, *qvBoton2 = nullptr;
    QWidget *PanelArticuloPrincipal = nullptr;
    TqvDBEditLookup *qvDBEditLookupArticuloPrincipal = nullptr;
    TqvDBEdit *qvDBEditNombreArticuloPrincipal = nullptr;
    TqvDBEdit *qvDBEditTextoFactura = nullptr;
    QPushButton *BotonTextoFactura = nullptr;
    TqvDBComboBox *qvDBComboBoxFormatoFecha2 = nullptr;
    QToolButton *qvBoton5 = nullptr;
    TqvDBEdit *qvDBEditReferencia = nullptr;
    TqvDBEditLookup *qvDBEditLookupSerieAlbaran = nullptr;
    TqvDBEdit *qvDBEditNombreSerie = nullptr;
    TqvDBEditLookup *qvDBEditLookupFormaPago = nullptr;
    TqvDBEdit *qvDBEditNombreFormaPago = nullptr, *qvDBEditNombreCartera = nullptr;

    // ---- concept lines
    ui::TabPages *PageControlConceptos = nullptr;
    TqvDBGrid *qvDBGridLineasContrato = nullptr;
    QMenu *PopupMenuConceptos = nullptr;
    QAction *SubirLineaConcepto = nullptr, *BajarLineaConcepto = nullptr, *EliminarLineaConcepto = nullptr,
            *MenuCancelarConcepto = nullptr;
    // Hidden billing.
    QWidget *PanelOculto = nullptr;  // the side panel with its header and totals
    QLabel *LabelMostrarAlFacturar = nullptr;
    QTableWidget *PanelRellenarConceptos = nullptr;
    QLabel *LabelMostrado = nullptr, *LabelResto = nullptr;
    // Technical notes.
    QLabel *Label19 = nullptr;
    TDBRichEdit *wwDBRichEdit1 = nullptr;

public:
    bool NotasEnEdicion = false;  // the technical notes are being typed
    // What the window and the other tabs ask of these controls.
    void MostrarSumaVencimientos(const QString &Texto);  // "Venci:", the sum of the due dates
    void EnfocarSerieAlbaran();
    // The lookups whose search also goes by name (F4), and the grid whose line F8 deletes.
    bool BuscaPorNombre(const QObject *Control) const;
    bool BorraLineaConF8(const QObject *Control) const;

    // The in-cell editors of the grid (alive while their cell is edited).
    TqvDBEditLookup *qvDBEditLookupCodigoArticulo = nullptr;
    TqvDBEditLookup *qvDBEditLookupCodigoAlmacen = nullptr;

    // ---- operations
    void MostrarFacturacionOculta();
    void CalcularImportesFacturacionOculta();
    void RadioGroupAlFacturarChange();
    void qvDBGridLineasContratoColEnter(int Columna);
    // Keys of the grid; true when used.
    bool qvDBGridLineasContratoKeyDown(int Tecla, Qt::KeyboardModifiers Modificadores);
    void qvDBEditLookupCodigoArticuloConfirmarCambios(TqvDBEditLookup *Busqueda);
    void qvDBEditLookupCodigoArticuloExit(TqvDBEditLookup *Busqueda);
    void qvDBEditCantidadExit();
    void SubirConcepto();
    void BajarConcepto();
    void EliminarConcepto();
    void MenuCancelarConceptoClick();
    void PopupMenuConceptosPopup();
    void EditarNombreArticulo();
    void qvDBEditLookupArticuloPrincipalConfirmarCambios();
    void qvDBEditLookupSerieAlbaranConfirmarCambios();
    void qvDBEditLookupFormaPagoConfirmarCambios(TqvDBEditLookup *Busqueda);
    void qvDBEditLookupFormaPagoExit();
    void BotonTextoFacturaClick();
    void BotonMasDatosFichaClick();
    void AyudaModosFacturacion();
    void AyudaFormatoFecha();
    void AyudaProrrateo();
    void wwDBRichEdit1Enter();
    void wwDBRichEdit1Exit();
    void Label19Click();

    db::DataSource dsLineasAlbaranOculto;
    // The period's total, which a line's save or delete rewrites after the
    // line's own events: "Resto:" follows it.
    db::DataSource dsFichaOculto;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The layout, group by group in tab order, then the tabs under the groups and the grid's menu.
    void ConstruirPeriodo(QHBoxLayout *Arriba);
    void ConstruirFechasPeriodo(QWidget *Grupo, QGridLayout *gp);
    void ConstruirIpcPeriodo(QWidget *Grupo, QGridLayout *gp);
    void ConstruirFacturacion(QHBoxLayout *Arriba);
    void ConstruirDetallarConcepto(QWidget *Grupo, QGridLayout *gf);
    void ConstruirArticuloPrincipal(QWidget *Grupo, QGridLayout *gf);
    void ConstruirAlbaran();
    void ConstruirPaginas(QVBoxLayout *Raiz);
    void ConstruirRejillaConceptos(QWidget *Pagina);
    void ConstruirPanelOculto(QWidget *Pagina);
    void ConstruirNotasTecnicas();
    void ConstruirMenuConceptos();
    // The controls' fields, once the data module exists.
    void EnlazarDatos();
    void EnlazarFicha();
    void EnlazarLineas();
    // The grid's in-cell editors, made as each cell is edited.
    void ConstruirEditoresRejilla();
    TqvDBEditLookup *EditorArticulo(QWidget *Padre);
    TqvDBEditLookup *EditorAlmacen(QWidget *Padre);
    // The handlers, after the bindings.
    void ConectarRejilla();
    void ConectarControles();
    void ConectarBusquedas();
    void ConectarBotones();

    // What the grid's shown columns up to that field ask for, the name at its least.
    int AnchoColumnasHasta(const QString &Campo) const;
    // The columns kept in sight beside the name: up to the warehouse where
    // Sitio holds them, up to the amount where it does not.
    void AjustarColumnaNombre(int Sitio);
    QString ColumnaVistaTrasNombre = QStringLiteral("CODIGOALMACEN");

    void PintarCelda(ui::DBGrid &g, db::Field *Campo, int Fila, bool Resaltado, ui::CellStyle &Estilo);
    void RellenarPanelOculto();
    void MoverConcepto(bool Subir);
    TFormMantenimientoContratos &v_;
    db::Connections escuchas_;  // on the data module's concept lines
};
