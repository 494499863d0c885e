/*
 * Shows an error as a bold short text with a longer one below that a button folds away. The
 * message setters only store their strings; showEvent copies them into the controls, so they must
 * be called before the dialog is shown. Ajustar turns fDetalles into a window height, and the
 * resize that follows makes resizeEvent lay out the two panels again. The profile decides whether
 * there is a Cancel button, how tall the memo and the folded window are, and what Escape does.
 */
#include "modulo/conexion/DialogoAvisoError.h"

#include "modulo/conexion/DialogosImagenes.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>

namespace {
constexpr int kAncho = 560;
constexpr int kAltoBotones = 45;
constexpr int kAltoMemo = 150;
}  // namespace

TFormDialogoAvisoError::TFormDialogoAvisoError(QWidget *parent, qv::PerfilPrograma perfil)
    : TDialogoModal(parent), BotonCancelar(nullptr), analitica_(perfil == qv::PerfilPrograma::Analitica) {
    setObjectName(QStringLiteral("FormDialogoAvisoError"));
    // A provisional height, replaced by Ajustar at each showing. Qt holds back the resize event of
    // a widget not yet shown, so resizeEvent does not run before the panels it uses exist.
    setFixedSize(kAncho, 463);

    PanelControles = new QFrame(this);
    PanelControles->setObjectName(QStringLiteral("PanelControles"));

    Imagen = new QLabel(PanelControles);
    Imagen->setObjectName(QStringLiteral("Imagen"));
    Imagen->setGeometry(10, 10, 32, 33);
    Imagen->setPixmap(ImagenDialogoError());
    Imagen->hide();

    LabelMensajeCorto = new QLabel(PanelControles);
    LabelMensajeCorto->setObjectName(QStringLiteral("LabelMensajeCorto"));
    LabelMensajeCorto->setGeometry(52, 10, kAncho - 62, 40);
    LabelMensajeCorto->setWordWrap(true);
    // Keeps an error text that contains characters such as < from being read as markup.
    LabelMensajeCorto->setTextFormat(Qt::PlainText);
    QFont negrita = LabelMensajeCorto->font();
    negrita.setBold(true);
    LabelMensajeCorto->setFont(negrita);

    MemoMensajeLargo = new QTextEdit(PanelControles);
    MemoMensajeLargo->setObjectName(QStringLiteral("MemoMensajeLargo"));
    MemoMensajeLargo->setReadOnly(true);
    MemoMensajeLargo->setGeometry(10, 60, kAncho - 20, analitica_ ? kAltoMemoDiseno : kAltoMemo);
    QPalette p = MemoMensajeLargo->palette();
    // Background and text colour are taken from the tooltip as a pair; changing just one could
    // leave the text unreadable.
    p.setColor(QPalette::Base, palette().color(QPalette::ToolTipBase));
    p.setColor(QPalette::Text, palette().color(QPalette::ToolTipText));
    MemoMensajeLargo->setPalette(p);

    PanelBotones = new QFrame(this);
    PanelBotones->setObjectName(QStringLiteral("PanelBotones"));

    BotonDetalles = new QPushButton(PanelBotones);
    BotonDetalles->setObjectName(QStringLiteral("BotonDetalles"));
    BotonDetalles->setGeometry(10, 8, 110, 28);
    // With this off, Enter on the focused details button goes to the default button, Aceptar,
    // instead of folding the window.
    BotonDetalles->setAutoDefault(false);
    // TarvoModulo's error can only be acknowledged; TarvoAnalitica's pair puts Aceptar left of Cancelar.
    const QRect derecha(kAncho - 10 - 90, 8, 90, 28);
    TOpcionesAceptarCancelar botones;
    botones.Prefijo = "Boton";
    botones.AceptarPorDefecto = true;
    botones.SinCancelar = !analitica_;
    // With two buttons Cancelar keeps the right place at x = 460 and Aceptar goes 100 further
    // left, to 360; alone, Aceptar takes 460.
    const QRect sitioAceptar = analitica_ ? derecha.translated(-10 - 90, 0) : derecha;
    BotonesAceptarCancelarFijos(this, PanelBotones, BotonAceptar, sitioAceptar, BotonCancelar, derecha, botones);

    connect(BotonDetalles, &QPushButton::clicked, this, [this] { BotonDetallesClick(); });
}

void TFormDialogoAvisoError::showEvent(QShowEvent *e) {
    fDetalles = true;
    // Must come before the base's showEvent, which centres the window by its current size. Each
    // showing starts unfolded, however the last one was left.
    Ajustar();
    LabelMensajeCorto->setText(fMensajeCorto);
    MemoMensajeLargo->clear();
    MemoMensajeLargo->setPlainText(ui::normalizeLineBreaks(fMensajeLargo));
    Imagen->show();
    TDialogoModal::showEvent(e);
}

void TFormDialogoAvisoError::BotonDetallesClick() {
    fDetalles = !fDetalles;
    Ajustar();
}

// Folding or unfolding changes the height only; the window is not centred again. Unfolded, the
// controls' panel is 300 - 45 = 255 tall, and the memo, from y = 60, ends at 210, or at 240 under
// Analitica.
void TFormDialogoAvisoError::Ajustar() {
    if (fDetalles) {
        setFixedSize(kAncho, kAltoExpandido);
        if (!analitica_) MemoMensajeLargo->resize(MemoMensajeLargo->width(), kAltoMemo);
        MemoMensajeLargo->show();
        BotonDetalles->setText(QStringLiteral("<< D&etalles"));
    } else {
        setFixedSize(kAncho, analitica_ ? kAltoPlegadoAnalitica : kAltoPlegado);
        MemoMensajeLargo->hide();
        BotonDetalles->setText(QStringLiteral(">> D&etalles"));
    }
    // Takes the focus back from the details button after each click, so Enter acknowledges the
    // error.
    BotonAceptar->setFocus();
}

void TFormDialogoAvisoError::resizeEvent(QResizeEvent *e) {
    // The button panel sticks to the bottom edge: at a height of 135 it starts at y = 90, which
    // still leaves room for the short text, ending at 50.
    PanelBotones->setGeometry(0, height() - kAltoBotones, width(), kAltoBotones);
    PanelControles->setGeometry(0, 0, width(), height() - kAltoBotones);
    TDialogoModal::resizeEvent(e);
}

void TFormDialogoAvisoError::keyPressEvent(QKeyEvent *e) {
    // TarvoAnalitica's error dialog ends only by its buttons or the close box.
    if (analitica_ && e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        // Accepted without calling the base, because QDialog answers a plain Escape by rejecting
        // the dialog.
        e->accept();
        return;
    }
    TDialogoModal::keyPressEvent(e);
}
