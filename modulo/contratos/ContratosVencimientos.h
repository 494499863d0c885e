// The inner tab "Vencimientos" of the contract window: the due dates of the
// period shown, their automatic generation from the period's total and
// periodicity, the check that they add up to the total (with the offer to see
// or correct a difference), their deletion, and the billing of one due date:
// marking it billed, making its delivery note, unmarking it and showing the
// note.
#pragma once

#include "modulo/contratos/MantenimientoContratos.h"

#include <QWidget>

class QGridLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QToolButton;
class TqvDBComboBox;
class TqvDBEdit;
class TqvDBGrid;

namespace ui {
class DBCheckBox;
}

// Whole cents of an amount (half away from zero), so that amounts compare exactly.
long long CentimosDe(double Importe);

class TPestanaVencimientos : public QWidget {
    Q_OBJECT
public:
    // Padre is where the part goes in the window (made there, not moved in after).
    explicit TPestanaVencimientos(TFormMantenimientoContratos &Ventana, QWidget *Padre = nullptr);
    ~TPestanaVencimientos() override;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvDBGrid *qvDBGridVencimientosFicha = nullptr;
    TqvDBEdit *qvDBEditTotalVencimientos = nullptr;
    TqvDBComboBox *qvDBComboBoxPeriodicidadVenci = nullptr;
    QLineEdit *EditNumeroVencimientos = nullptr;
    ui::DBCheckBox *qvDBCheckBoxPrecioReciboVenci = nullptr;
    QToolButton *BotonAyudaTotalAlbaran = nullptr;
    QPushButton *BotonCrearVencimientos = nullptr;
    QPushButton *btnRecalcularDiferencia = nullptr;
    QPushButton *BotonFacturarVenci = nullptr;
    QPushButton *BotonVerAlbaran = nullptr;

public:
    // The grid whose due date F8 deletes (the window's function keys ask).
    bool BorraLineaConF8(const QObject *Control) const;

    // ---- operations
    void BotonVencimientosClick();
    void ComprobarTotalesVencimientos(bool Preguntar, bool Corregir);
    void btnRecalcularDiferenciaClick();
    void EliminarVencimiento();
    void BotonAyudaTotalAlbaranClick();
    void qvDBEditVenciChangeChange();
    void BotonFacturarVenciClick();
    void BotonVerAlbaranClick();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The layout: the grid, then the side panel in tab order.
    void ConstruirRejilla(QHBoxLayout *raiz);
    void ConstruirLado(QHBoxLayout *raiz);
    void ConstruirDatosPeriodo(QWidget *lado, QGridLayout *g);
    void ConstruirBotones(QWidget *lado, QGridLayout *g);
    // The controls' fields, once the data module exists.
    void EnlazarDatos();
    // The handlers, after the bindings.
    void ConectarEventos();

    void RefrescarVencimientos();
    // The sums and counts of due dates when no stored period is shown (a new contract).
    void LimpiarTotales();
    TFormMantenimientoContratos &v_;
    TVigiaCampo vigiaId_, vigiaFacturado_;
    bool comprobando_ = false;
};
