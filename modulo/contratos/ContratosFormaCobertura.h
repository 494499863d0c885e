// The inner tab "Forma / Cobertura" of the contract window: how the period
// covers the customer's work orders (integral, hours or vouchers, cases,
// coverage percentages or mixed) and its quantities, within the forms and the
// permitted values that the contract type allows.
#pragma once

#include <QWidget>

class QComboBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QRadioButton;
class QToolButton;
class QVBoxLayout;
class TqvDBComboBox;
class TqvDBEdit;
class TFormMantenimientoContratos;

namespace ui {
class DBCheckBox;
}

// The values of a permitted-value list ("10|20|30"), empty ones dropped.
QStringList ValoresPermitidos(const QString &Lista);

class TPestanaFormaCobertura : public QWidget {
    Q_OBJECT
public:
    // Padre is where the part goes in the window (made there, not moved in after).
    explicit TPestanaFormaCobertura(TFormMantenimientoContratos &Ventana, QWidget *Padre = nullptr);

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QGroupBox *PanelFormaContrato = nullptr;
    QRadioButton *rbIntegral = nullptr, *rbPorHoras = nullptr, *rbPorCasos = nullptr, *rbPorCobertura = nullptr,
                 *rbMixto = nullptr;
    TqvDBComboBox *ComboBoxPorHoras = nullptr;
    ui::DBCheckBox *CheckBoxCobrarMateriales = nullptr;  // of the integral form
    TqvDBEdit *qvDBEditAvisarConsumido = nullptr;
    QToolButton *qvBoton4 = nullptr;

    QWidget *PanelPorHoras = nullptr, *PanelPorCasos = nullptr, *PanelPorCobertura = nullptr, *PanelMixto = nullptr;
    // Hours panel.
    QLabel *LabelHorasContratadas = nullptr, *LabelHorasConsumidas = nullptr, *LabelBonoEquivale = nullptr,
           *LabelEjemploBono = nullptr;
    TqvDBEdit *qvDBEditHorasContratadas = nullptr, *qvDBEditBonoEquivale = nullptr, *qvDBEditHorasConsumidas = nullptr;
    ui::DBCheckBox *CheckBoxCobrarMaterialesHoras = nullptr;
    QComboBox *ComboBoxHorasContratadas = nullptr;
    // Cases panel.
    TqvDBEdit *qvDBEditCasosContratados = nullptr, *qvDBEditCasosConsumidos = nullptr;
    ui::DBCheckBox *CheckBoxCobrarMaterialesCasos = nullptr;
    QComboBox *ComboBoxCasosContratados = nullptr;
    // Coverage panel.
    TqvDBEdit *qvDBEditCoberturaHO = nullptr, *qvDBEditCoberturaDE = nullptr, *qvDBEditCoberturaDI = nullptr,
              *qvDBEditCoberturaMA = nullptr;
    QComboBox *ComboBoxCoberturaHO = nullptr, *ComboBoxCoberturaDE = nullptr, *ComboBoxCoberturaDI = nullptr,
              *ComboBoxCoberturaMA = nullptr;
    // Mixed panel.
    TqvDBEdit *qvDBEditHorasContratadas1 = nullptr, *qvDBEditBonoEquivale1 = nullptr,
              *qvDBEditHorasConsumidas1 = nullptr, *qvDBEditCasosContratados1 = nullptr,
              *qvDBEditCasosConsumidos1 = nullptr;
    ui::DBCheckBox *CheckBoxCobrarMaterialesMixto = nullptr;
    QComboBox *ComboBoxHorasContratadas1 = nullptr, *ComboBoxCasosContratados1 = nullptr;

public:
    // ---- operations
    void ConfigurarFormaContrato();
    void MostrarFormaContrato();
    // A form chosen with the mouse: Forma is the radio button's tag.
    bool rbIntegralMouseDown(int Forma);
    void rbClick(int Forma);
    void rbIntegralMouseUp(int Forma);
    void ComboBoxPorHorasChange();
    void ComboBoxPorHorasCloseUp();
    void ValorElegido(QComboBox *Combo);
    void qvBoton4Click();
    // Only permitted values may be given (the quantity edits cannot be typed in).
    bool SoloValoresPermitidos() const { return soloPermitidos_; }

    std::function<void(QDialog &)> mostrarAyudaRapida;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The layout: the forms, then one panel per form in tab order.
    void ConstruirFormaContrato(QHBoxLayout *raiz);
    void ConstruirPaneles(QHBoxLayout *raiz);
    void ConstruirPanelHoras(QVBoxLayout *paneles);
    void ConstruirPanelCasos(QVBoxLayout *paneles);
    void ConstruirPanelCobertura(QVBoxLayout *paneles);
    void ConstruirPanelMixto(QVBoxLayout *paneles);
    // The controls' fields, once the data module exists.
    void EnlazarDatos();
    // The handlers, after the bindings.
    void ConectarEventos();

    void OcultarPaneles();
    void MostrarPanel(int Forma, int TipoHoras);
    void MostrarHorasOBonos(bool Bonos);
    QRadioButton *Radio(int Forma) const;
    QList<TqvDBEdit *> EditsCantidad() const;
    TFormMantenimientoContratos &v_;
    bool soloPermitidos_ = false;
};
