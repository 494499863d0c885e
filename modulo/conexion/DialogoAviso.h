// The message dialog: a picture, the text and OK (Cancel when asked for).
#pragma once

#include "modulo/conexion/DialogosBase.h"

#include <QList>
#include <QPixmap>

class QFrame;
class QLabel;
class QPushButton;
class QTextEdit;
class QWheelEvent;

class TFormDialogoAviso : public TDialogoModal {
    Q_OBJECT
public:
    explicit TFormDialogoAviso(QWidget *parent = nullptr);

    QFrame *PanelFondo;
    QLabel *Imagen;
    QTextEdit *MemoMensaje;
    QFrame *PanelBotones;
    QPushButton *BotonAceptar;
    QPushButton *BotonCancelar;
    QList<QPixmap> ImageList1;

    int IndiceImagen() const { return IndiceImagen_; }
    void SetIndiceImagen(int i) { IndiceImagen_ = i; }

    // The memo's text; any style of line break.
    void SetTexto(const QString &texto);

protected:
    void showEvent(QShowEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void DesplazarMemo(int angulo);

    int IndiceImagen_ = 0;
    QPoint posicionAceptar_;
};
