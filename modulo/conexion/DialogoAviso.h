// The message dialog: a picture, the text and OK (Cancel when asked for).
// TarvoAnalitica's build of it always shows OK and Cancel, keeps its design
// picture and leaves keys, wheel and focus to the platform.
#pragma once

#include "modulo/conexion/DialogosBase.h"
#include "qvlib/qvPerfil.h"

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
    explicit TFormDialogoAviso(QWidget *parent = nullptr, qv::PerfilPrograma perfil = qv::PerfilActual());

private:
    // The controls, by their design names: tests and the window script find them by object name.
    QFrame *PanelFondo;
    QLabel *Imagen;
    QTextEdit *MemoMensaje;
    QFrame *PanelBotones;
    QPushButton *BotonAceptar;
    QPushButton *BotonCancelar;

public:
    QList<QPixmap> ImageList1;

    int IndiceImagen() const { return IndiceImagen_; }
    void SetIndiceImagen(int i) { IndiceImagen_ = i; }

    // The memo's text; any style of line break.
    void SetTexto(const QString &texto);
    // The buttons' captions, and whether "Cancelar" is offered.
    void SetTextoBotones(const QString &Aceptar, const QString &Cancelar);
    void SetCancelarVisible(bool Visible);

protected:
    void showEvent(QShowEvent *e) override;
    void wheelEvent(QWheelEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void DesplazarMemo(int angulo);

    const bool analitica_;
    int IndiceImagen_ = 0;
    QPoint posicionAceptar_;
};
