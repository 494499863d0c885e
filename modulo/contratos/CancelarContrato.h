// "Recalcular Vencimientos": whether the unbilled due dates after a
// cancellation are deleted and the last one prorated, and the remark of the
// prorated one.
#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

class TFormCancelarContrato : public QDialog {
    Q_OBJECT
public:
    explicit TFormCancelarContrato(QWidget *parent = nullptr);

    // The remarks typed.
    QString Observaciones() const;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QLineEdit *EditObservaciones = nullptr;
    QPushButton *BotonAceptar = nullptr;
    QPushButton *BotonCancelar = nullptr;
};
