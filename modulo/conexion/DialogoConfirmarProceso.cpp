/*
 * Asks whether to go on with a process, using a centred question, a picture and two buttons whose
 * captions and visibility the caller sets. The constructor gives each control a fixed place, and
 * showEvent then adjusts that layout by removing the memo and raising the picture. The clicks are
 * wired to accept and reject by the shared button helper, and the base class turns the result into
 * an answer.
 */
#include "modulo/conexion/DialogoConfirmarProceso.h"

#include "modulo/conexion/DialogosImagenes.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace {
constexpr int kAncho = 502;
constexpr int kAlto = 275;
constexpr int kAltoBotones = 53;
}  // namespace

TFormConfirmarProceso::TFormConfirmarProceso(QWidget *parent) : TDialogoModal(parent) {
    setObjectName(QStringLiteral("FormConfirmarProceso"));
    setFixedSize(kAncho, kAlto);
    QPalette p = palette();
    // The colour goes into the dialog's palette, from which child widgets without a colour of
    // their own inherit it.
    p.setColor(QPalette::Window, QColor(239, 235, 222));
    setPalette(p);
    setAutoFillBackground(true);

    PanelFondo = new QFrame(this);
    PanelFondo->setObjectName(QStringLiteral("PanelFondo"));
    PanelFondo->setGeometry(0, 0, kAncho, kAlto - kAltoBotones);

    LabelMensaje = new QLabel(PanelFondo);
    LabelMensaje->setObjectName(QStringLiteral("LabelMensaje"));
    // The question is shown literally; left to detect the format, the label could take a text with
    // tags for rich text.
    LabelMensaje->setTextFormat(Qt::PlainText);
    LabelMensaje->setWordWrap(true);
    LabelMensaje->setAlignment(Qt::AlignCenter);
    LabelMensaje->setGeometry(kAncho - 10 - 387, 20, 387, 145);

    Imagen = new QLabel(PanelFondo);
    Imagen->setObjectName(QStringLiteral("Imagen"));
    Imagen->setGeometry(30, 60, 44, 43);
    Imagen->setPixmap(ImagenConfirmarProceso());

    Memo = new QTextEdit(PanelFondo);
    Memo->setObjectName(QStringLiteral("Memo"));
    Memo->setReadOnly(true);
    Memo->setGeometry(10, 170, kAncho - 20, 40);

    PanelBotones = new QFrame(this);
    PanelBotones->setObjectName(QStringLiteral("PanelBotones"));
    PanelBotones->setGeometry(0, kAlto - kAltoBotones, kAncho, kAltoBotones);

    TOpcionesAceptarCancelar botones;
    botones.Prefijo = "Boton";
    botones.AceptarPorDefecto = true;
    // The pair sits around the middle, 251, with 10 pixels on each side: Aceptar covers 81 to 240
    // and Cancelar starts at 261. Cancelar does not take Enter when focused, so Enter there still
    // goes to the default, Aceptar.
    BotonesAceptarCancelarFijos(this, PanelBotones, BotonAceptar, QRect(kAncho / 2 - 10 - 160, 12, 160, 30),
                                BotonCancelar, QRect(kAncho / 2 + 10, 12, 160, 30), botones);
    LabelOculta = new QLabel(PanelBotones);
    LabelOculta->setObjectName(QStringLiteral("LabelOculta"));
    LabelOculta->hide();
}

void TFormConfirmarProceso::showEvent(QShowEvent *e) {
    Memo->resize(Memo->width(), 0);
    Memo->hide();
    // Replaces the designed y of 60. The value is absolute, so repeated showings do not push the
    // picture further up.
    Imagen->move(Imagen->x(), 25);
    TDialogoModal::showEvent(e);
}

void TFormConfirmarProceso::SetMensaje(const QString &Texto) { LabelMensaje->setText(Texto); }

// A hidden button leaves its place empty, since there is no layout to move the other one.
void TFormConfirmarProceso::SetBotonAceptar(const QString &Texto, bool Visible) {
    BotonAceptar->setText(Texto);
    BotonAceptar->setVisible(Visible);
}

// Hiding Cancelar removes only the button: Escape and the close box still end the dialog without
// accepting.
void TFormConfirmarProceso::SetBotonCancelar(const QString &Texto, bool Visible) {
    BotonCancelar->setText(Texto);
    BotonCancelar->setVisible(Visible);
}
