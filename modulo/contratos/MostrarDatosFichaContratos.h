// "Datos Ficha Periodo": the billing and CPI data of the period shown (bank,
// payment method, agents, warehouse, logo, remarks, technical notes, CPI). It
// edits the period in place: the contract window's post or cancel keeps or
// drops what was changed here.
#pragma once

#include <QDialog>

class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;
class TDBRichEdit;
class TqvDBComboBox;
class TqvDBEditLookup;
class TqvDBImage;
namespace ui {
class DBCheckBox;
class DBMemo;
}  // namespace ui

class TFormMostrarDatosFicha : public QDialog {
    Q_OBJECT
public:
    explicit TFormMostrarDatosFicha(QWidget *parent = nullptr);
    ~TFormMostrarDatosFicha() override;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvDBEditLookup *qvDBEditLookupBanco = nullptr;
    TqvDBEditLookup *qvDBEditLookupFormaPago = nullptr;
    TqvDBEditLookup *qvDBEditLookupAgente = nullptr;
    TqvDBEditLookup *qvDBEditLookupAlmacen = nullptr;
    TqvDBEditLookup *qvDBEditLookupResponsable = nullptr;
    TqvDBImage *qvDBImageLogotipo = nullptr;
    ui::DBMemo *MemoObservaciones = nullptr;
    TDBRichEdit *RichEditNotasTecnicas = nullptr;
    ui::DBCheckBox *CheckBoxIPCAplicado = nullptr;
    TqvDBComboBox *qvDBComboBoxOpcionCobro = nullptr;
    QToolButton *BotonAyudaOpcionCobro = nullptr;
    QPushButton *BotonCerrar = nullptr;
    QLabel *LabelEditarRTF = nullptr;  // the link that opens the notes' editor

    void BancoConfirmarCambios();

public:
    void BancoSalir();
    void AgenteConfirmarCambios(TqvDBEditLookup *Busqueda, const char *Id, const char *Codigo, const char *Nombre);
    void AgenteSalir(TqvDBEditLookup *Busqueda, const char *Id, const char *Codigo, const char *Nombre);
    void AlmacenConfirmarCambios();
    void FormaPagoConfirmarCambios();
    void AyudaOpcionCobro();
    void EditarNotas();
    // The quick-help window is shown through this (tests replace it).
    std::function<void(QDialog &)> mostrarAyudaRapida;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The layout, box by box in tab order.
    void ConstruirFactura(QVBoxLayout *raiz);
    void ConstruirBusquedas(QWidget *factura, QGridLayout *g);
    void ConstruirNotas(QWidget *factura, QGridLayout *g);
    void ConstruirIPC(QVBoxLayout *raiz);
    void ConstruirBotonCerrar(QVBoxLayout *raiz);
    // The controls' fields, once the data module exists.
    void EnlazarDatos();
    // The handlers, after the bindings.
    void ConectarBusquedas();
    void ConectarBotones();
};
