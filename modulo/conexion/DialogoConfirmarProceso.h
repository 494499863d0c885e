// The confirmation dialog: whether to go on with a process.
#pragma once

#include "modulo/conexion/DialogosBase.h"

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

class TFormConfirmarProceso : public TDialogoModal {
    Q_OBJECT
public:
    explicit TFormConfirmarProceso(QWidget *parent = nullptr);

    // The question, and each button's caption and whether it is offered.
    void SetMensaje(const QString &Texto);
    void SetBotonAceptar(const QString &Texto, bool Visible);
    void SetBotonCancelar(const QString &Texto, bool Visible);

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QFrame *PanelFondo;
    QLabel *LabelMensaje;
    QLabel *Imagen;
    QTextEdit *Memo;  // never shown in this system
    QFrame *PanelBotones;
    QPushButton *BotonAceptar;
    QPushButton *BotonCancelar;
    QLabel *LabelOculta;

protected:
    void showEvent(QShowEvent *e) override;
};
