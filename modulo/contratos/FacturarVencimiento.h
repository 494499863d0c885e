// "Facturar Vencimiento": how one due date is billed from the contract
// window: only marked as billed, or marked and its delivery note made, dated
// with the due date or with another date.
#pragma once

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QDate;
class QPushButton;
class QRadioButton;

class TFormFacturarVencimiento : public QDialog {
    Q_OBJECT
public:
    explicit TFormFacturarVencimiento(QWidget *parent = nullptr);

    // The date offered for the delivery note, and the one confirmed.
    void EstablecerFecha(const QDate &Fecha);
    QDate Fecha() const;
    // Only mark it billed (chosen, or the only choice left).
    bool SoloMarcarFacturado() const;
    // The due date takes the note's date.
    bool CambiarFecha() const;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QRadioButton *rbMarcarFacturado = nullptr;
    QRadioButton *rbMarcaryAlbaranar = nullptr;
    QCheckBox *CheckBoxCambiarFecha = nullptr;
    QDateEdit *DateTimePickerVenciDia = nullptr;
    QPushButton *BotonAceptar = nullptr;
    QPushButton *BotonCancelar = nullptr;

public:
    // Only marking is offered (the due date still has its delivery note).
    void SoloMarcar();
};
