// The text-request dialog: a message and one line of text.
#pragma once

#include "modulo/conexion/DialogosBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TFormDialogoPeticionDatos : public TDialogoModal {
    Q_OBJECT
public:
    explicit TFormDialogoPeticionDatos(QWidget *parent = nullptr);

    QLabel *lblMensaje;
    QLineEdit *edtPeticionDatos;
    QPushButton *BotonAceptar;
    QPushButton *BotonCancelar;

protected:
    void showEvent(QShowEvent *e) override;
};
