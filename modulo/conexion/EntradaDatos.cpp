/*
 * Builds, lays out and runs a modal dialog that takes one masked line of text under a prompt, with
 * a red upgrade notice above it on request. The constructor creates the controls and leaves their
 * placing to SetAvisoVisible, which holds the geometry for both heights. EjecutarEntradaDatos
 * wraps the dialog in a request for the dialog service; its present function fills the form from
 * that request, runs it and reads the edit back after OK alone.
 */
#include "modulo/conexion/EntradaDatos.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/modal.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {
constexpr int kAncho = 319;
}

TFormEntradaDatos::TFormEntradaDatos(QWidget *parent) : TDialogoModal(parent) {
    setObjectName(QStringLiteral("FormEntradaDatos"));
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(239, 235, 222));
    setPalette(p);
    setAutoFillBackground(true);
    QFont verdana(QStringLiteral("Verdana"));
    verdana.setPointSize(8);
    setFont(verdana);

    LabelTexto = new QLabel(this);
    LabelTexto->setObjectName(QStringLiteral("LabelTexto"));
    LabelTexto->setTextFormat(Qt::PlainText);
    LabelTexto->setText(
        QStringLiteral("La Base de Datos  necesita  ser Actualizada.\n"
                       "\n"
                       "Cierren todos los Puestos de trabajo que se\n"
                       "encuentren conectados."));
    QFont aviso(QStringLiteral("Verdana"));
    // Sized in pixels, unlike the dialog's own font, because the label around it has a fixed
    // height of 68 pixels.
    aviso.setPixelSize(12);
    LabelTexto->setFont(aviso);
    QPalette rojo = LabelTexto->palette();
    rojo.setColor(QPalette::WindowText, Qt::red);
    LabelTexto->setPalette(rojo);
    LabelTexto->setGeometry(10, 8, kAncho - 20, 68);

    LabelCaption = new QLabel(this);
    LabelCaption->setObjectName(QStringLiteral("LabelCaption"));
    // Plain text makes Qt show the caller's prompt literally, even if it looks like HTML.
    LabelCaption->setTextFormat(Qt::PlainText);

    qvDBEditTexto = new QLineEdit(this);
    qvDBEditTexto->setObjectName(QStringLiteral("qvDBEditTexto"));
    qvDBEditTexto->setEchoMode(QLineEdit::Password);
    qvDBEditTexto->setFont(QFont(QStringLiteral("Tahoma")));
    qvDBEditTexto->installEventFilter(this);

    // Placed by SetAvisoVisible, as the notice above them comes and goes.
    BotonesAceptarCancelarFijos(this, this, BitBtnAceptar, QRect(), BitBtnCancelar, QRect(), {});

    // Has to come last: it dereferences the labels, the edit and both buttons, and none of those
    // pointers is set before the lines above.
    SetAvisoVisible(true);
}

void TFormEntradaDatos::SetAvisoVisible(bool visible) {
    LabelTexto->setVisible(visible);
    // With the notice the prompt sits at 82, the edit at 102 and the buttons at 189; without it
    // they move to 30, 50 and 144.
    const int alto = visible ? kAltoConAviso : kAltoSinAviso;
    const int arriba = visible ? 82 : 30;
    setFixedSize(kAncho, alto);
    LabelCaption->setGeometry(20, arriba, kAncho - 40, 18);
    qvDBEditTexto->setGeometry(20, arriba + 20, kAncho - 40, 24);
    BitBtnAceptar->setGeometry(kAncho / 2 - 10 - 100, alto - 46, 100, 30);
    BitBtnCancelar->setGeometry(kAncho / 2 + 10, alto - 46, 100, 30);
}

void TFormEntradaDatos::SetCaption(const QString &Texto) { LabelCaption->setText(Texto); }

void TFormEntradaDatos::SetTexto(const QString &Texto) { qvDBEditTexto->setText(Texto); }

QString TFormEntradaDatos::Texto() const { return qvDBEditTexto->text(); }

void TFormEntradaDatos::showEvent(QShowEvent *e) {
    TDialogoModal::showEvent(e);
    qvDBEditTexto->setFocus();
}

bool TFormEntradaDatos::eventFilter(QObject *o, QEvent *e) {
    // Enter in the edit moves on to the next control, as in every edit of the system.
    if (o == qvDBEditTexto && e->type() == QEvent::KeyPress) {
        const int k = static_cast<QKeyEvent *>(e)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            focusNextChild();
            // Returning true consumes the key, so this Enter reaches neither the edit nor the
            // dialog's own key handling.
            return true;
        }
    }
    return TDialogoModal::eventFilter(o, e);
}

ui::DialogResult EjecutarEntradaDatos(const QString &Titulo, const QString &Etiqueta, int Modo,
                                      const QString &TextoInicial) {
    ui::DialogRequest r;
    r.kind = ui::DialogKind::TextRequest;
    r.title = Titulo;
    r.text = Etiqueta;
    r.buttons = {ui::Answer::OK, ui::Answer::Cancel};
    r.buttonTexts = {QStringLiteral("&Aceptar"), QStringLiteral("&Cancelar")};
    r.initialText = TextoInicial;
    // The shared presenter set by InstalarDialogos has no form for a secret text request, so this
    // one must carry its own present function.
    r.secret = true;
    r.present = [Modo](const ui::DialogRequest &q) {
        ui::Modal<TFormEntradaDatos> fModal(q.owner);
        TFormEntradaDatos &f = *fModal;
        f.setWindowTitle(q.title);
        f.SetCaption(q.text);
        f.SetTexto(q.initialText);
        f.SetAvisoVisible(Modo == 1);
        ui::DialogResult res;
        res.answer = fModal.run([](auto &d) { return d.Ejecutar(); });
        // After Cancel the text stays empty, so what was typed does not leave the form.
        if (res.answer == ui::Answer::OK) res.text = f.Texto();
        return res;
    };
    return ui::DialogService::instance().show(r);
}
