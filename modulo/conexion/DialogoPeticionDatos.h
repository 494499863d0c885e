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

    // The request's caption, and the text given (the one it starts with).
    void SetMensaje(const QString &Texto);
    void SetTexto(const QString &Texto);
    QString Texto() const;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QLabel *lblMensaje;
    QLineEdit *edtPeticionDatos;
    QPushButton *BotonAceptar;
    QPushButton *BotonCancelar;

protected:
    void showEvent(QShowEvent *e) override;
};
