// "Consultas Direcciones Envio": the shipping addresses of the contract periods
// current in a date window, for a mailing, over qConsultasDistribucion of the
// contract data module. It lists them, prints them as a listing (type 6110) or
// as address labels (6120, with the vacation address where the holiday covers
// the window) and exports them to Excel; it changes nothing in the database.
#pragma once

#include "modulo/consultas/ConsultaBase.h"

#include <QDateTime>

class QDateTimeEdit;
class QListWidget;
class QSpinBox;
class TqvDBDateTimePicker;

// The installation's setting (Tarvo.ini, [Exportacion] NifExcelRestringido):
// the company tax id whose Excel export offers only the address columns. Empty:
// no company is restricted.
QString NifExcelRestringido();
// The seven columns that company exports.
const QStringList &CamposExcelRestringido();

class TFormConsultasDistribucion : public TFormConsultaBase {
    Q_OBJECT
public:
    explicit TFormConsultasDistribucion(QWidget *parent = nullptr);

    // "Listado" and "Excel" of this window.
    void ListadoClick();
    void ExcelClick();

    // The date window the query and the labels use.
    QDateTime FechaDesde() const;
    QDateTime FechaHasta() const;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QRadioButton *suiRadioButtonConsultaDia = nullptr, *suiRadioButtonConsultaDesde = nullptr;
    TqvDBDateTimePicker *DateTimePickerDiaImpresion = nullptr, *DateTimePickerConsultaDesde = nullptr,
                        *DateTimePickerConsultaHasta = nullptr;
    QCheckBox *CheckBoxDistribucionTodos = nullptr;
    QRadioButton *suiRadioButtonDistriDesdeHasta = nullptr, *suiRadioButtonDistriTres = nullptr;
    TqvDBEditLookup *qvDBEditLookupDistriDesde = nullptr, *qvDBEditLookupDistriHasta = nullptr;
    QLineEdit *EditDistri1 = nullptr, *EditDistri2 = nullptr, *EditDistri3 = nullptr;
    QCheckBox *CheckBoxCodPostalTodos = nullptr;
    QLineEdit *EditCodPostalDesde = nullptr, *EditCodPostalHasta = nullptr;
    QRadioButton *RadioButtonListadoNormal = nullptr, *RadioButtonEtiquetas = nullptr;
    QSpinBox *RxSpinEditEtiquetasCopias = nullptr;
    QCheckBox *CheckBoxCancelacionTodas = nullptr;
    TqvDBDateTimePicker *DateTimePickerCancelDesde = nullptr, *DateTimePickerCancelHasta = nullptr;
    QListWidget *ListBoxOrdenadoPor = nullptr;

protected:
    void ConstruirSQL(TConstructorSQL &B) override;
    int TipoListado() const override;

private:
    // The constructor's steps: the layout, the "Todos" boxes, the actions, the colours.
    void ConstruirDisposicion();
    void CrearGrupoFechas(QWidget *p, const QDateTime &manana);
    void CrearGrupoFormas(QWidget *p);
    void CrearGrupoCodPostal(QWidget *p);
    void CrearGrupoTipoListado(QWidget *p);
    void CrearGrupoCancelacion(QWidget *p, const QDateTime &manana);
    void CrearPestanasFijas();
    void ConectarCasillasTodos();
    void ConectarListadoExcel();
    void ColorearFilas();

    void MarcarFormas();
    void ElegirModoFormas();
};

// Registers the route window and the address query in the main window's registry.
void RegistrarDistribucion();
