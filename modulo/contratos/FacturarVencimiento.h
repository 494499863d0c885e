// "Facturar Vencimiento": how one due date is billed from the contract
// window: only marked as billed, or marked and its delivery note made, dated
// with the due date or with another date.
#pragma once

#include <QDialog>

class QCheckBox;
class QDateEdit;
class QPushButton;
class QRadioButton;

class TFormFacturarVencimiento : public QDialog {
    Q_OBJECT
public:
    explicit TFormFacturarVencimiento(QWidget *parent = nullptr);

    QRadioButton *rbMarcarFacturado = nullptr;
    QRadioButton *rbMarcaryAlbaranar = nullptr;
    QCheckBox *CheckBoxCambiarFecha = nullptr;
    QDateEdit *DateTimePickerVenciDia = nullptr;
    QPushButton *BotonAceptar = nullptr;
    QPushButton *BotonCancelar = nullptr;

    // Only marking is offered (the due date still has its delivery note).
    void SoloMarcar();
};
