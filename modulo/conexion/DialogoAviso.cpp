/*
 * Shows a message with a picture and one or two buttons, in one of two behaviours that the profile
 * fixes at construction. Callers set text, captions, picture index and Cancel's visibility first;
 * showEvent then settles the picture, OK's place and the focus, and passes on to the base, which
 * centres the window. Outside the Analitica profile the memo takes neither focus nor text
 * interaction, so wheel turns over the dialog or the memo both end in DesplazarMemo.
 */
#include "modulo/conexion/DialogoAviso.h"

#include "modulo/conexion/DialogosImagenes.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QWheelEvent>

namespace {
constexpr int kAncho = 555;
constexpr int kAlto = 292;
constexpr int kBorde = 5;
constexpr int kAltoBotones = 55;
constexpr int kAnchoBoton = 90;
constexpr int kAltoBoton = 28;
}  // namespace

TFormDialogoAviso::TFormDialogoAviso(QWidget *parent, qv::PerfilPrograma perfil)
    : TDialogoModal(parent), analitica_(perfil == qv::PerfilPrograma::Analitica) {
    setObjectName(QStringLiteral("FormDialogoAviso"));
    setFixedSize(kAncho, kAlto);

    PanelFondo = new QFrame(this);
    PanelFondo->setObjectName(QStringLiteral("PanelFondo"));
    PanelFondo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    PanelFondo->setGeometry(0, 0, kAncho, kAlto);
    // The area inside the frame: 5 + 2 pixels off each side leave 541 x 278 starting at (7, 7).
    // The other places are counted from it.
    const QRect dentro(kBorde + 2, kBorde + 2, kAncho - 2 * (kBorde + 2), kAlto - 2 * (kBorde + 2));

    Imagen = new QLabel(PanelFondo);
    Imagen->setObjectName(QStringLiteral("Imagen"));
    Imagen->setAttribute(Qt::WA_TranslucentBackground);
    Imagen->setGeometry(dentro.left() + 4, dentro.top() + 4, 48, 48);

    PanelBotones = new QFrame(PanelFondo);
    PanelBotones->setObjectName(QStringLiteral("PanelBotones"));
    PanelBotones->setGeometry(dentro.left(), dentro.bottom() + 1 - kAltoBotones, dentro.width(), kAltoBotones);

    MemoMensaje = new QTextEdit(PanelFondo);
    MemoMensaje->setObjectName(QStringLiteral("MemoMensaje"));
    MemoMensaje->setReadOnly(true);
    MemoMensaje->setFrameShape(QFrame::NoFrame);
    if (!analitica_) {
        MemoMensaje->setFocusPolicy(Qt::NoFocus);  // the focus stays on the buttons
        MemoMensaje->setTextInteractionFlags(Qt::NoTextInteraction);
    }
    MemoMensaje->viewport()->setAutoFillBackground(false);
    MemoMensaje->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; }"));
    // QRect::right() is the last pixel inside, hence the + 1: 547 + 1 - 476 puts the memo at x =
    // 72, clear of the picture, which ends at 58.
    MemoMensaje->setGeometry(dentro.right() + 1 - 476, dentro.top(), 476, PanelBotones->y() - dentro.top());
    // Wheel events over the text reach the memo's viewport and not the dialog, so wheelEvent alone
    // would miss them.
    if (!analitica_) MemoMensaje->viewport()->installEventFilter(this);

    const QRect sitioCancelar(PanelBotones->width() - 12 - kAnchoBoton, (kAltoBotones - kAltoBoton) / 2, kAnchoBoton,
                              kAltoBoton);
    TOpcionesAceptarCancelar botones;
    botones.Prefijo = "Boton";
    botones.AceptarPorDefecto = true;
    botones.CancelarConEnterAlFoco = true;
    botones.CancelarPrimero = true;
    BotonesAceptarCancelarFijos(this, PanelBotones, BotonAceptar, sitioCancelar.translated(-10 - kAnchoBoton, 0),
                                BotonCancelar, sitioCancelar, botones);
    BotonCancelar->setVisible(analitica_);
    // Kept because showEvent may move OK from x = 339 to Cancel's 439; a later showing with both
    // buttons needs the first place back.
    posicionAceptar_ = BotonAceptar->pos();

    ImageList1 = ImagenesDialogoAviso();
    if (analitica_) Imagen->setPixmap(ImageList1.value(0));
}

void TFormDialogoAviso::SetTexto(const QString &texto) { MemoMensaje->setPlainText(ui::normalizeLineBreaks(texto)); }

void TFormDialogoAviso::showEvent(QShowEvent *e) {
    if (analitica_) {
        // Both buttons where they were designed, the design picture, no focus rule.
        BotonCancelar->show();
        TDialogoModal::showEvent(e);
        return;
    }
    // Alone, OK takes Cancel's place at the right.
    BotonAceptar->move(BotonCancelar->isHidden() ? BotonCancelar->pos() : posicionAceptar_);
    // An index outside the list leaves the label's picture as it was, so a reused dialog keeps the
    // one from its previous showing.
    if (IndiceImagen_ >= 0 && IndiceImagen_ < ImageList1.size()) Imagen->setPixmap(ImageList1.at(IndiceImagen_));
    // Cancel is made first and takes Enter when focused; with the focus here, Enter answers OK.
    BotonAceptar->setFocus();
    TDialogoModal::showEvent(e);
}

// Only the sign of the angle counts: -120 and -240 both move one line down. Zero, as a purely
// horizontal wheel gives, moves nothing.
void TFormDialogoAviso::DesplazarMemo(int angulo) {
    if (angulo == 0) return;
    MemoMensaje->verticalScrollBar()->triggerAction(angulo < 0 ? QAbstractSlider::SliderSingleStepAdd
                                                               : QAbstractSlider::SliderSingleStepSub);
}

void TFormDialogoAviso::wheelEvent(QWheelEvent *e) {
    if (analitica_) {
        TDialogoModal::wheelEvent(e);
        return;
    }
    DesplazarMemo(e->angleDelta().y());
    e->accept();
}

bool TFormDialogoAviso::eventFilter(QObject *o, QEvent *e) {
    // Over the memo too, one line per wheel step.
    if (o == MemoMensaje->viewport() && e->type() == QEvent::Wheel) {
        DesplazarMemo(static_cast<QWheelEvent *>(e)->angleDelta().y());
        // Stops the event here; passed on, the memo would scroll a second time by its own rule.
        return true;
    }
    return TDialogoModal::eventFilter(o, e);
}

void TFormDialogoAviso::SetTextoBotones(const QString &Aceptar, const QString &Cancelar) {
    BotonAceptar->setText(Aceptar);
    BotonCancelar->setText(Cancelar);
}

// Call it before showing: OK's place is worked out in showEvent. Under Analitica showEvent shows
// Cancel again whatever was set here.
void TFormDialogoAviso::SetCancelarVisible(bool Visible) { BotonCancelar->setVisible(Visible); }
