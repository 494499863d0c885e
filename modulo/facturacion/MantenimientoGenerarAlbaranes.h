// "Vencimientos a Albaranar": the first step of the billing run. The user sets
// ranges and options, "Aplicar Selección" rewrites and opens the shared query
// qGenerarAlbaranesLista of DatosComunes, and "Vista Previa - Facturación"
// loads the due dates found into the modal list from which the delivery notes
// are made. The window itself writes nothing to the database.
#pragma once

#include "modulo/datos/ConsultaVencimientos.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QVBoxLayout;
class TqvBoton;
class TqvButton;
class TqvDBDateTimePicker;
class TqvDBEditLookup;
class TqvDBGrid;
class TqvPanelEspera;
namespace ui {
class TabPages;
}

class TFormMantenimientoGenerarAlbaranes : public QWidget {
    Q_OBJECT
public:
    explicit TFormMantenimientoGenerarAlbaranes(QWidget *parent = nullptr);
    ~TFormMantenimientoGenerarAlbaranes() override;

    // Handlers.
    void FormShow();
    void SpeedButtonSeleccionConsultaClick();
    void GenerarConsultaVencimientos();
    void SpeedButtonListadoConsultaClick();
    void BotonExportarClick();
    void SpeedButtonCerrarClick();
    void qvBotonAyudaClick();
    void RadioButtonOrdenarLocalidadClick();
    void JvPageControlChange();

    // The settings of the controls.
    TSeleccionVencimientos Seleccion() const;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    // Header.
    TqvBoton *qvBotonAyuda = nullptr;
    QLabel *LabelContratosSeleccionados = nullptr;
    TqvButton *BotonExportar = nullptr;
    QPushButton *SpeedButtonSeleccionConsulta = nullptr;
    QPushButton *SpeedButtonListadoConsulta = nullptr;
    QPushButton *SpeedButtonCerrar = nullptr;
    ui::TabPages *JvPageControl = nullptr;
    QWidget *TabSheetSeleccionar = nullptr;
    QWidget *TabSheetDetalle = nullptr;

    // "Fecha Vto."
    QCheckBox *CheckBoxFechasVenciTodas = nullptr;
    QRadioButton *RadioButtonVenciDia = nullptr;
    QRadioButton *RadioButtonVenciOtros = nullptr;
    TqvDBDateTimePicker *DateTimePickerVenciDia = nullptr;
    TqvDBDateTimePicker *DateTimePickerVenciDesde = nullptr;
    TqvDBDateTimePicker *DateTimePickerVenciHasta = nullptr;
    // Ranges.
    QCheckBox *CheckBoxFormaPagoTodas = nullptr;
    TqvDBEditLookup *qvDBEditLookupFormaPagoDesde = nullptr, *qvDBEditLookupFormaPagoHasta = nullptr;
    QCheckBox *CheckBoxClientesTodos = nullptr;
    TqvDBEditLookup *qvDBEditLookupClienteDesde = nullptr, *qvDBEditLookupClienteHasta = nullptr;
    QCheckBox *CheckBoxSerieAlbaranTodas = nullptr;
    TqvDBEditLookup *qvDBEditLookupSerieAlbaranDesde = nullptr, *qvDBEditLookupSerieAlbaranHasta = nullptr;
    QCheckBox *CheckBoxImportesTodos = nullptr;
    QLineEdit *EditImporteDesde = nullptr, *EditImporteHasta = nullptr;
    QCheckBox *CheckBoxTiposTodos = nullptr;
    TqvDBEditLookup *qvDBEditLookupTipoDesde = nullptr, *qvDBEditLookupTipoHasta = nullptr;
    QCheckBox *CheckBoxContratosTodos = nullptr;
    TqvDBEditLookup *qvDBEditLookupContratoDesde = nullptr, *qvDBEditLookupContratoHasta = nullptr;
    QCheckBox *CheckBoxPeriodosTodos = nullptr;
    QLineEdit *EditPeriodoDesde = nullptr, *EditPeriodoHasta = nullptr;
    // "Ordenar por ..."
    QRadioButton *RadioButtonOrdenarFecha = nullptr;
    QRadioButton *RadioButtonOrdenarCodigo = nullptr;
    QRadioButton *RadioButtonOrdenarLocalidad = nullptr;
    QLineEdit *edLocalidad = nullptr;

    TqvDBGrid *qvDBGridConsulta = nullptr;
    // Shown while the selection opens and while the list to bill is loaded.
    TqvPanelEspera *PanelEspera = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // A "Todos" check box with the controls it turns off.
    struct TGrupoTodos {
        QCheckBox *casilla;
        std::vector<QWidget *> controles;
    };
    std::vector<TGrupoTodos> GruposTodos() const;

    // The layout, in tab order.
    void CrearCabecera(QVBoxLayout *raiz);
    void CrearPaginas(QVBoxLayout *raiz);
    void CrearSeleccionar();
    void CrearFechaVencimiento(QVBoxLayout *donde, QWidget *padre);
    void CrearRangosVencimientos(QVBoxLayout *donde, QWidget *padre);
    void CrearRangosContratos(QVBoxLayout *donde, QWidget *padre);
    void CrearOrden(QVBoxLayout *donde, QWidget *padre);
    void CrearDetalle();
    // Then the grid's data, the controls' first state and the handlers.
    void EnlazarDatos();
    void PrepararEstadoInicial();
    void ConectarManejadores();
};

// Registers the window under its class name, so that "Facturar" and
// "Facturación" open it.
void RegistrarMantenimientoGenerarAlbaranes();
