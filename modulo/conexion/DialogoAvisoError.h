// The error dialog: a short text and details that fold away.
#pragma once

#include "modulo/conexion/DialogosBase.h"

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;

class TFormDialogoAvisoError : public TDialogoModal {
    Q_OBJECT
public:
    explicit TFormDialogoAvisoError(QWidget *parent = nullptr);

    QFrame *PanelControles;
    QLabel *Imagen;
    QLabel *LabelMensajeCorto;
    QTextEdit *MemoMensajeLargo;
    QFrame *PanelBotones;
    QPushButton *BotonAceptar;
    QPushButton *BotonDetalles;

    void SetMensajeCorto(const QString &t) { fMensajeCorto = t; }
    void SetMensajeLargo(const QString &t) { fMensajeLargo = t; }
    bool Detalles() const { return fDetalles; }

    static constexpr int kAltoExpandido = 300;
    static constexpr int kAltoPlegado = 135;

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;

private:
    void BotonDetallesClick();
    void Ajustar();

    QString fMensajeCorto;
    QString fMensajeLargo;
    bool fDetalles = false;
};
