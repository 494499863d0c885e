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
    QLineEdit *EditObservaciones = nullptr;
    QPushButton *BotonAceptar = nullptr;
    QPushButton *BotonCancelar = nullptr;
};
