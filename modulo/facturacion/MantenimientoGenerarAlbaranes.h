// "Vencimientos a Albaranar": the first step of the billing run. The user sets
// ranges and options, "Aplicar Selección" rewrites and opens the shared query
// qGenerarAlbaranesLista of DatosComunes, and "Vista Previa - Facturación"
// loads the due dates found into the modal list from which the delivery notes
// are made. The window itself writes nothing to the database.
#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <utility>
#include <vector>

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

// The window's settings, as the selection reads them.
struct TSeleccionVencimientos {
    bool TodasFechas = false;
    bool Dia = false;  // "Día": only FechaDia; else "Otros": Desde to Hasta
    QDate FechaDia, Desde, Hasta;
    struct TRango {
        bool Todos = true;
        QString Desde, Hasta;
    };
    TRango FormasPago, Clientes, Series, Tipos, Contratos;
    bool TodosImportes = true;
    QString ImporteDesde = QStringLiteral("0"), ImporteHasta = QStringLiteral("9999999");
    bool TodosPeriodos = true;
    QString PeriodoDesde = QStringLiteral("1899"), PeriodoHasta = QStringLiteral("2099");
    int Orden = 1;  // 0 by due date, 1 by type and code, 2 by town
    bool FiltrarLocalidad = false;  // the town edit is enabled
    QString Localidad;
};

// The selection's text and bound values, with the fields whose text did not
// convert ("Campo Erroneo" messages, in order): they add no condition.
struct TConsultaVencimientos {
    QStringList Lineas;
    std::vector<std::pair<QString, QVariant>> Parametros;
    QStringList Errores;
};
TConsultaVencimientos ConsultaVencimientos(const TSeleccionVencimientos &Seleccion);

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
