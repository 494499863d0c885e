// The error dialog: a short text and details that fold away. TarvoAnalitica's
// build of it has a Cancel button besides OK, folds to a slightly taller window,
// keeps the memo's height and ignores Escape.
#pragma once

#include "modulo/conexion/DialogosBase.h"
#include "qvlib/qvPerfil.h"

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;
class QKeyEvent;

class TFormDialogoAvisoError : public TDialogoModal {
    Q_OBJECT
public:
    explicit TFormDialogoAvisoError(QWidget *parent = nullptr, qv::PerfilPrograma perfil = qv::PerfilActual());

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QFrame *PanelControles;
    QLabel *Imagen;
    QLabel *LabelMensajeCorto;
    QTextEdit *MemoMensajeLargo;
    QFrame *PanelBotones;
    QPushButton *BotonAceptar;
    QPushButton *BotonDetalles;
    QPushButton *BotonCancelar;  // TarvoAnalitica's build only; null otherwise

public:
    void SetMensajeCorto(const QString &t) { fMensajeCorto = t; }
    void SetMensajeLargo(const QString &t) { fMensajeLargo = t; }
    bool Detalles() const { return fDetalles; }

    static constexpr int kAltoExpandido = 300;
    static constexpr int kAltoPlegado = 135;
    static constexpr int kAltoPlegadoAnalitica = 140;
    static constexpr int kAltoMemoDiseno = 180;

protected:
    void showEvent(QShowEvent *e) override;
    void resizeEvent(QResizeEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;

private:
    void BotonDetallesClick();
    void Ajustar();

    const bool analitica_;
    QString fMensajeCorto;
    QString fMensajeLargo;
    bool fDetalles = false;
};
