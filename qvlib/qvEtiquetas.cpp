/*
 * Holds what the controls share: label highlighting, two key rules and the painting of a titled
 * frame. A control calls Entrar when it gains the focus and Salir when it loses it; between the
 * two, each label's former look waits in its Guardado. The key rules return true when the caller
 * must not pass the event on.
 */
#include "qvlib/qvEtiquetas.h"

#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/fieldlink.h"
#include "plataforma/ui/keys.h"

#include <QKeyEvent>

#include <QLabel>
#include <QPainter>
#include <QWidget>

namespace qv {

// Wraps the link's earlier labelText, copied into the lambda before it is replaced. The label is
// looked up at each call, so one set later counts too; without a label or text the earlier
// function answers.
void ConEtiquetas::NombrarPorEtiqueta(ui::FieldLink &Enlace) {
    Enlace.labelText = [this, propio = Enlace.labelText] {
        if (const QLabel *l = Etiqueta1()) {
            const QString t = ui::captionAsRead(l->text());
            if (!t.isEmpty()) return t;
        }
        return propio ? propio() : QString();
    };
}

void EtiquetasResaltadas::SetEtiqueta1(QLabel *l) {
    e1_ = l;
    if (l) QObject::connect(l, &QObject::destroyed, &contexto_, [this, l] { olvidar(l); });
}

void EtiquetasResaltadas::SetEtiqueta2(QLabel *l) {
    e2_ = l;
    if (l) QObject::connect(l, &QObject::destroyed, &contexto_, [this, l] { olvidar(l); });
}

void EtiquetasResaltadas::olvidar(QLabel *l) {
    // A label destroyed: its link goes, and with no label left the highlight is off.
    if (e1_ == l || e1_.isNull()) e1_ = nullptr;
    // QPointer already reads null when destroyed is emitted, so null counts as a match. A label
    // replaced earlier matches neither test, and its end leaves the new one in place.
    if (e2_ == l || e2_.isNull()) e2_ = nullptr;
    if (!e1_ && !e2_) activa_ = false;
}

// Calls have to alternate with Salir: a second one in a row would record red and bold as the
// label's own look.
void EtiquetasResaltadas::Entrar() {
    if (!activa_) return;
    auto uno = [this](QLabel *l, Guardado &g) {
        if (!l) return;
        g.color = l->palette().color(QPalette::WindowText);
        g.font = l->font();
        g.valido = true;
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        if (modo_ != Modo::SoloNegrita) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, Qt::red);
            l->setPalette(p);
        }
    };
    uno(e1_, g1_);
    uno(e2_, g2_);
}

void EtiquetasResaltadas::Salir() {
    auto uno = [this](QLabel *l, Guardado &g) {
        // Tests valido and not activa_, so a highlight switched off while the control has the
        // focus is still undone.
        if (!l || !g.valido) return;
        if (modo_ == Modo::ColorYEstilo) {
            l->setFont(g.font);
        } else {
            // Only the bold is taken off here, so a label that was bold beforehand ends up plain;
            // ColorYEstilo gives back the saved font instead.
            QFont f = l->font();
            f.setBold(false);
            l->setFont(f);
        }
        if (modo_ != Modo::SoloNegrita) {
            QPalette p = l->palette();
            p.setColor(QPalette::WindowText, g.color);
            l->setPalette(p);
        }
        g.valido = false;
    };
    uno(e1_, g1_);
    uno(e2_, g2_);
}

int AlturaTitulo(const QWidget &w) { return w.fontMetrics().height(); }

namespace {
constexpr int kSangriaTitulo = 8;
}  // namespace

QRect CajaTituloMarco(const QWidget &w, const QString &titulo) {
    QString t = titulo;
    t.remove('&');
    QRect caja(kSangriaTitulo, 0, w.fontMetrics().horizontalAdvance(t), AlturaTitulo(w));
    // In a control 200 wide the box then ends at 192 instead of starting at 8.
    if (w.layoutDirection() == Qt::RightToLeft) caja.moveRight(w.width() - kSangriaTitulo);
    return caja;
}

void PintarMarco(QWidget &w, QPainter &p, const QColor &borde, const QString &titulo) {
    const int h = AlturaTitulo(w);
    const QColor fondo = w.palette().color(w.backgroundRole());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(borde);
    p.setBrush(fondo);
    // The border runs through the middle of the caption: height 16 gives top 7. The half-pixel
    // offsets centre the one-pixel line on whole pixels.
    const int top = h / 2 - 1;
    p.drawRoundedRect(QRectF(0.5, top + 0.5, w.width() - 1, w.height() - top - 1), 5, 5);
    if (titulo.isEmpty()) return;
    QString t = titulo;
    t.remove('&');
    const QRect caja = CajaTituloMarco(w, titulo);
    p.setRenderHint(QPainter::Antialiasing, false);
    // Painted after the frame and before the text, to break the border line behind the caption.
    p.fillRect(caja, fondo);
    p.setPen(w.palette().color(QPalette::WindowText));
    p.drawText(caja, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, t);
}

}  // namespace qv

namespace qv {

bool TeclaEnterComoTab(QWidget &control, QKeyEvent *e, bool enterToTab, const TqvEventoTecla &onKeyDown) {
    int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Enter was recognised before the handler runs, so clearing the key does not stop the focus
    // from moving; for other keys it makes the result true.
    if (onKeyDown) onKeyDown(control, key, mods);
    if (enterToTab && enter) {
        e->accept();
        ui::focusNext(&control, true);
        return true;
    }
    return key == 0;
}

bool TeclaEnterYFlechas(QWidget &control, QKeyEvent *e, bool enterToTab, const TqvEventoTecla &onKeyDown,
                        const std::function<void()> &abajo) {
    int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    const bool mueve = enterToTab && (enter || key == Qt::Key_Down || key == Qt::Key_Up);
    if (onKeyDown) onKeyDown(control, key, mods);
    if (!mueve) return key == 0;
    e->accept();
    // Reads the event's key again because the handler may have changed the local copy.
    if (e->key() == Qt::Key_Down && abajo)
        abajo();
    else
        ui::focusNext(&control, e->key() != Qt::Key_Up);
    return true;
}

}  // namespace qv
