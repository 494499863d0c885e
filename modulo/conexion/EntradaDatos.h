// The text-entry dialog that asks for the administrator password: what is
// typed is masked, and the upgrade notice can be shown above the prompt.
#pragma once

#include "modulo/conexion/DialogosBase.h"

class QLabel;
class QLineEdit;
class QPushButton;

class TFormEntradaDatos : public TDialogoModal {
    Q_OBJECT
public:
    explicit TFormEntradaDatos(QWidget *parent = nullptr);

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QLabel *LabelTexto;
    QLabel *LabelCaption;
    QLineEdit *qvDBEditTexto;
    QPushButton *BitBtnAceptar;
    QPushButton *BitBtnCancelar;

public:
    // The request's caption, and the text given (the one it starts with).
    void SetCaption(const QString &Texto);
    void SetTexto(const QString &Texto);
    QString Texto() const;
    // Shows or hides the upgrade notice; the window is 235 or 190 high.
    void SetAvisoVisible(bool visible);

    static constexpr int kAltoSinAviso = 190;
    static constexpr int kAltoConAviso = 235;

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;
};

// Shows the dialog through the dialog service as a secret text request:
// caption, prompt, notice (Modo 1) or not (Modo 0), initial text. The typed
// text is in the result when it ends with OK; it is never logged.
ui::DialogResult EjecutarEntradaDatos(const QString &Titulo, const QString &Etiqueta, int Modo,
                                      const QString &TextoInicial);
