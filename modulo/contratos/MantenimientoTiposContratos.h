// Contract types of the active company, with the defaults that a contract of
// the type receives for its billing periods and the contract forms it allows.
#pragma once

#include "modulo/contratos/Mantenimiento.h"
#include "plataforma/datos/datasource.h"

class QCheckBox;
class QGridLayout;
class QGroupBox;
class QLineEdit;
class TqvDBEdit;
class TqvDBEditLookup;
class TqvDBComboBox;
class TqvDBRadioGroup;
class TDatosComunes;
namespace ui {
class DBCheckBox;
class DBMemo;
}  // namespace ui

class TFormMantenimientoTiposContratos : public TFormMantenimientoFacturacion {
    Q_OBJECT
public:
    explicit TFormMantenimientoTiposContratos(QWidget *parent = nullptr);
    ~TFormMantenimientoTiposContratos() override;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvDBEdit *qvDBEditCodigo = nullptr;
    TqvDBEdit *qvDBEditNombre = nullptr;
    TqvDBComboBox *qvDBComboBoxPeriodicidad = nullptr;
    ui::DBCheckBox *qvDBCheckBoxPrecioRecibo = nullptr;
    TqvDBRadioGroup *qvDBRadioGroupDetallar = nullptr;
    TqvDBEditLookup *qvDBEditArticulo = nullptr;
    TqvDBEdit *qvDBEditTexto = nullptr;
    TqvDBEditLookup *qvDBEditSerie = nullptr;
    TqvDBEdit *qvDBEditNombreSerie = nullptr;
    TqvDBEdit *qvDBEditReferencia = nullptr;
    TqvDBEditLookup *qvDBEditAlmacen = nullptr;
    TqvDBEdit *qvDBEditNombreAlmacen = nullptr;
    ui::DBMemo *qvDBMemoObservaciones = nullptr;
    // The contract forms: integral, vouchers/points, cases, coverage, mixed.
    ui::DBCheckBox *CheckIntegral = nullptr, *CheckPorHoras = nullptr, *CheckPorCasos = nullptr,
                   *CheckPorCobertura = nullptr, *CheckMixto = nullptr, *CheckSoloPermitidos = nullptr;
    TqvDBEdit *EditPorHoras = nullptr, *EditPorCasos = nullptr, *EditCoberturaHoras = nullptr,
              *EditCoberturaDesplazamiento = nullptr, *EditCoberturaDietas = nullptr,
              *EditCoberturaMateriales = nullptr, *EditMixtoHoras = nullptr, *EditMixtoCasos = nullptr;
    TqvDBEdit *EditAvisarConsumido = nullptr;
    QToolButton *BotonNotaPrecio = nullptr, *BotonNotaFacturar = nullptr, *BotonAyudaForma = nullptr;

public:
    // The allowed-value edits of a group (1 vouchers/points, 2 cases, 3 coverage, 4 mixed).
    QList<TqvDBEdit *> EditsDeGrupo(int Grupo) const;
    // Enables the group's edits (white) when Marcado, else disables them (button face).
    void ActivarGrupo(int Grupo, bool Marcado);
    // The rule for the four groups, by the displayed type's flags.
    void ActivarValoresPermitidos();

    // The chosen series, main article and warehouse go to the type being edited.
    void qvDBEditSerieConfirmarCambios();
    void qvDBEditArticuloConfirmarCambios();
    void qvDBEditAlmacenConfirmarCambios();

    void NotaPrecioRecibo();
    void NotaAlFacturar();
    void AyudaFormaContrato();
    // The quick-help window is shown through this (tests replace it).
    std::function<void(QDialog &)> mostrarAyudaRapida;

protected:
    void FormShow() override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The constructor's steps: the layout, the bindings to the common data, the handlers, the list.
    void ConstruirDisposicion();
    void CrearCabecera(QGridLayout *rejilla, int &fila);
    void CrearValoresDefecto(QGridLayout *rejilla, int &fila);
    QGroupBox *CrearFormaContrato();
    void EnlazarDatos(TDatosComunes &d);
    void ConectarEventos();
    void PrepararLista();

    db::FieldDataLink enlaceId_;
};

void RegistrarMantenimientoTiposContratos();
