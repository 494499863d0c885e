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
