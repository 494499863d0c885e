// The parameters dialog of the remittance generator: format, receiving bank,
// portfolio, VAT, dates, presenter codes, fixed receipt and file name. Its
// public fields are read by the generator after it closes with "Crear Remesa".
#pragma once

#include "modulo/datos/GenerarRemesa.h"

#include <QDialog>

#include <functional>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class TqvDBDateTimePicker;
class TqvDBEditLookup;

class TFormDialogoDatosPresentadorRemesa : public QDialog {
public:
    explicit TFormDialogoDatosPresentadorRemesa(QWidget *parent = nullptr);

    int IdBancoSeleccionado = 0;
    int IdCarteraSeleccionada = 0;
    int IdIvaSeleccionado = 0;
    double PorcentajeIva = 0;
    bool AplicarImporteFijo = false;
    double ImporteFijo = 0;

    // The dialog's answers as the generator takes them.
    TDatosPresentadorRemesa Datos() const;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    // Controls.
    QGroupBox *RadioGroupFormato = nullptr;
    QRadioButton *RadioDescuento = nullptr, *RadioIngreso = nullptr;
    QGroupBox *RadioGroupTipoFormato = nullptr;
    QRadioButton *RadioEstandar = nullptr, *RadioBBV = nullptr;
    TqvDBEditLookup *qvDBEditLookupBancoDestino = nullptr;
    QLineEdit *EditNombreBanco = nullptr, *EditCuentaBanco = nullptr;
    TqvDBEditLookup *qvDBEditLookupCartera = nullptr;
    QLineEdit *EditNombreCartera = nullptr;
    TqvDBEditLookup *qvDBEditLookupIva = nullptr;
    QLineEdit *EditIva = nullptr;
    TqvDBDateTimePicker *qvDBDateTimePickerFechaSoporte = nullptr, *qvDBDateTimePickerFechaCargo = nullptr;
    QLineEdit *MaskEditCodigoIne = nullptr, *MaskEditSufijo = nullptr;
    QCheckBox *CheckBoxAplicarImporteFijo = nullptr;
    QLineEdit *EditImporteFijo = nullptr;
    QPushButton *BotonAyudaAnios = nullptr;
    QLineEdit *FilenameEditRuta = nullptr;
    QPushButton *BotonAceptar = nullptr, *BitBtnCancelar = nullptr;

public:
    // Handlers.
    void FormShow();
    void BotonAceptarClick();
    void BotonAyudaAniosClick();
    void RadioGroupFormatoClick();
    void RadioGroupFormatoExit() { RadioGroupFormatoClick(); }
    void qvDBEditLookupBancoDestinoConfirmarCambios();
    void qvDBEditLookupCarteraConfirmarCambios();
    void qvDBEditLookupIvaConfirmarCambios();
    // The save dialog of the file name (the button beside it and F2).
    void ElegirFichero();

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The constructor's steps: the controls, their layout, the handlers.
    void CrearFormato();
    void CrearBusquedas();
    void CrearDatosSoporte();
    void CrearRutaYBotones();
    void ConstruirDisposicion();
    void ConectarEventos();

    QToolButton *BotonElegirRuta = nullptr;
};

// Shows the dialog modally and copies its answers; true on "Crear Remesa".
bool PedirDatosRemesaDialogo(TDatosPresentadorRemesa &Datos);
// Shows the parameters dialog; true when it closed with "Crear Remesa".
// Tests replace it with their own answers.
extern std::function<bool(TDatosPresentadorRemesa &Datos)> PedirDatosRemesa;

// The billing list's "Generar Remesa": the parameters dialog, then the
// generation (GenerarRemesaConDatos); true when the remittance and its file were made.
bool GenerarRemesa();
