// "  Selección Direcciones Envío": the selection of the distribution list (six
// code or text ranges over customers, contracts and shipping addresses, a
// distribution form and a date window). Its callers fill it before showing it
// and read its results afterwards; it reads nothing from the list and writes
// nothing to the database. "Cancelar" leaves without results, so that a
// company without distribution forms is never locked in it.
#pragma once

#include <QDateTime>
#include <QDialog>
#include <QString>

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;
class TqvDBDateTimePicker;
class TqvDBEditLookup;

// The six ranges, the distribution form and their "Todos" flags: what the
// dialog shows and gives back, and what the route window keeps in the data
// module's filter of the list (TDatosComunes::FiltroDistribucion).
struct TSeleccionDistribucion {
    QString ClienteDesde, ClienteHasta, ZonaDesde, ZonaHasta, TipoDesde, TipoHasta;
    QString CodPostalDesde, CodPostalHasta, ProvinciaDesde, ProvinciaHasta, ZonaDirDesde, ZonaDirHasta;
    QString TipoDistribucion;  // the chosen form's name
    bool ClientesTodos = true, ZonasTodos = true, TiposTodos = true, CodPostalesTodos = true, ProvinciasTodos = true,
         ZonasDirTodos = true, TiposDistribucionTodos = false;
    int IdFormaDistribucion = 0;
};
// The list's filter as a selection, and back (the route is not part of it).
TSeleccionDistribucion SeleccionDistribucionActual();
void FijarSeleccionDistribucion(const TSeleccionDistribucion &Seleccion);

class TFormSeleccionDireccionRutaOrden : public QDialog {
    Q_OBJECT
public:
    explicit TFormSeleccionDireccionRutaOrden(QWidget *parent = nullptr);

    // Before showing: the edits, boxes and chosen form from Seleccion.
    void Cargar(const TSeleccionDistribucion &Seleccion);
    // After "   Previsualizar": what the user chose.
    const TSeleccionDistribucion &Resultado() const { return FResultado; }

    // Set by the caller, read back: the chosen distribution form, 0 for none.
    int IdFormaDistribucion = 0;
    // Leaving needs a distribution form (the add-addresses dialog turns it off).
    bool FormaDistribucionObligatoria = true;
    // True unless the dialog was left through "   Previsualizar".
    bool Cancelado = true;
    // The date window: both the chosen day with " Dia".
    QDateTime FechaInicio, FechaFin;
    bool PorDia = true;

    // The add-addresses dialog's use: only the six ranges.
    void SoloRangos();

    void btnRenovarClick();

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvDBEditLookup *qvDBEditLookupClienteDesde = nullptr, *qvDBEditLookupClienteHasta = nullptr;
    TqvDBEditLookup *qvDBEditLookupZonaDesde = nullptr, *qvDBEditLookupZonaHasta = nullptr;
    TqvDBEditLookup *qvDBEditLookupTipoDesde = nullptr, *qvDBEditLookupTipoHasta = nullptr;
    QLineEdit *EditCodPostalDesde = nullptr, *EditCodPostalHasta = nullptr;
    TqvDBEditLookup *qvDBEditLookupProvinciaDesde = nullptr, *qvDBEditLookupProvinciaHasta = nullptr;
    TqvDBEditLookup *qvDBEditLookupZonaDirDesde = nullptr, *qvDBEditLookupZonaDirHasta = nullptr;
    QCheckBox *CheckBoxClientesTodos = nullptr, *CheckBoxZonasTodos = nullptr, *CheckBoxTiposTodos = nullptr,
              *CheckBoxCodPostalesTodos = nullptr, *CheckBoxProvinciasTodos = nullptr, *CheckBoxZonasDirTodos = nullptr,
              *CheckBoxTiposDistribucionTodos = nullptr;
    QWidget *PanelDistribucion = nullptr;
    QLabel *LabelTituloDistribucion = nullptr;
    TqvDBEditLookup *qvDBEditLookupTipoDistribucion = nullptr;
    QGroupBox *suiGroupBoxFechas = nullptr;
    QRadioButton *suiRadioButtonConsultaDia = nullptr, *suiRadioButtonConsultaDesde = nullptr;
    TqvDBDateTimePicker *DateTimePickerDiaImpresion = nullptr, *DateTimePickerConsultaDesde = nullptr,
                        *DateTimePickerConsultaHasta = nullptr;
    QPushButton *btnRenovar = nullptr;
    QPushButton *BotonCancelar = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The constructor's steps: the layout, the ranges' initial state, the searches.
    struct TFilasRango;
    void ConstruirDisposicion();
    void CrearRangosContrato(TFilasRango &filas);
    void CrearRangosDireccion(TFilasRango &filas);
    void CrearPanelDistribucion(QGridLayout *rejilla, int &fila);
    QGroupBox *CrearGrupoFechas();
    QHBoxLayout *CrearBotones();
    void PrepararRangos();
    void ConectarBusquedas();

    void MarcarRango(QCheckBox *Todos, QLineEdit *Desde, QLineEdit *Hasta);
    TSeleccionDistribucion FResultado;
    bool FMostrado = false;
};
