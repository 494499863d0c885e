/*
 * Draws a button by hand and turns mouse input into a down state, typed keys, a clicked signal and
 * an action trigger. Measuring and painting both take the caption from TextoPintado and the image
 * from ImagenGlyph, so the fitted size and the drawing agree on the content. A press changes the
 * down state through SetDown, which also releases the other buttons of the group, and a release
 * inside the face runs Click. A linked action reports back through AccionCambiada, which remembers
 * the action's last check mark and group index to tell its changes from those made on the button.
 */
#include "qvlib/qvBoton.h"

#include "plataforma/ui/keys.h"
#include "plataforma/ui/silentabort.h"

#include <QAction>
#include <QApplication>
#include <QEnterEvent>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

#include <algorithm>

// Side by side, glyph and caption are centred vertically each on its own, and horizontally as one
// block. For W=100, H=23, a 40x13 text and a 16x16 glyph on the left, centred with o=0:
// c=(100-40-16)/2=22, so the glyph goes to (22,3) and the text to (38,5). Nothing is clamped:
// content wider than the button gives negative positions.
TqvBotonPosiciones PosicionesBoton(TqvBotonLayout layout, TqvBotonAlignment alignment, int o, int tw, int th, int gw,
                                   int gh, int W, int H) {
    TqvBotonPosiciones p;
    if (layout == blGlyphLeft || layout == blGlyphRight) {
        p.glyph.setY(o + (H - gh) / 2);
        p.texto.setY(o + (H - th) / 2);
        const int c = (W - tw - gw) / 2;
        if (layout == blGlyphLeft) {
            switch (alignment) {
                case taLeftJustify:
                    p.glyph.setX(o + 4);
                    p.texto.setX(o + 4 + gw);
                    break;
                case taRightJustify:
                    // The text is placed from the right edge first and the glyph is hung on its
                    // left: with W=100, tw=40, gw=16 and o=0 the text starts at 56 and the glyph
                    // at 40.
                    p.texto.setX(W - tw - 4 + o);
                    p.glyph.setX(p.texto.x() - gw);
                    break;
                case taCenter:
                    p.glyph.setX(o + c);
                    p.texto.setX(o + c + gw);
                    break;
            }
        } else {
            switch (alignment) {
                case taLeftJustify:
                    p.texto.setX(o + 4);
                    p.glyph.setX(o + tw + 4);
                    break;
                case taRightJustify:
                    p.texto.setX(W + o - tw - gw - 4);
                    p.glyph.setX(W + o - gw - 4);
                    break;
                case taCenter:
                    p.texto.setX(o + c);
                    p.glyph.setX(o + c + tw);
                    break;
            }
        }
        return p;
    }
    if (layout == blGlyphTop) {
        // Stacked, the two are centred vertically as one block: H=60, th=13 and gh=16 give t=15,
        // so the glyph starts at 15 and the text at 31.
        const int t = (H - th - gh) / 2;
        p.glyph.setY(o + t);
        p.texto.setY(o + t + gh);
    } else {
        p.texto.setY(o + (H - th - gh) / 2);
        p.glyph.setY(p.texto.y() + th);
    }
    // Horizontally the stacked parts are aligned independently, each by its own width.
    switch (alignment) {
        case taLeftJustify:
            p.glyph.setX(o + 4);
            p.texto.setX(o + 4);
            break;
        case taRightJustify:
            p.texto.setX(W + o - tw - 4);
            p.glyph.setX(W + o - gw - 4);
            break;
        case taCenter:
            p.texto.setX(o + (W - tw) / 2);
            p.glyph.setX(o + (W - gw) / 2);
            break;
    }
    return p;
}

TqvBoton::TqvBoton(QWidget *parent) : QWidget(parent) {
    // A click must leave the focus where it was: the linked control gets it.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
    color_ = palette().color(QPalette::Button);
    resize(100, 23);
}

TqvBoton::~TqvBoton() = default;

// With AutoSize the layouts get the size the caption and glyph need, as the button takes for itself.
QSize TqvBoton::sizeHint() const { return autoSize_ ? TamanoAjustado() : QSize(100, 23); }

void TqvBoton::Repintar() {
    // Invalidating is enough either way; a transparent button lets its parent
    // paint what is behind it.
    update();
}

void TqvBoton::SetCaption(const QString &s) {
    caption_ = s;
    AjustarTamano();
    Repintar();
}

void TqvBoton::SetAlignment(TqvBotonAlignment a) {
    alignment_ = a;
    AjustarTamano();
    Repintar();
}

// Without a screen the answer is 32, which keeps SetStyle from falling back to bsNormal.
int TqvBoton::ProfundidadPantalla() const {
    const QScreen *s = screen();
    if (!s) s = QGuiApplication::primaryScreen();
    return s ? s->depth() : 32;
}

void TqvBoton::SetStyle(TqvBotonStyle s) {
    // Gradients on a palette screen come out as bands of dither.
    if (ProfundidadPantalla() <= 8) s = bsNormal;
    style_ = s;
    // The alignment is overwritten, not masked: leaving bsModern later keeps taCenter, and a
    // SetAlignment made after this call still wins.
    if (s == bsModern) alignment_ = taCenter;
    Repintar();
}

void TqvBoton::SetLayout(TqvBotonLayout l) {
    layout_ = l;
    AjustarTamano();
    Repintar();
}

void TqvBoton::SetGlyph(const QImage &strip) {
    glyph_ = strip;
    glyphDeAccion_ = false;
    // The images are taken to be square: a 32x16 strip holds two and a 16x16 one holds one. A
    // strip narrower than it is high counts as zero images and is not drawn.
    numGlyphs_ = (strip.isNull() || strip.height() == 0) ? 0 : strip.width() / strip.height();
    AjustarTamano();
    Repintar();
}

// Going down in a non-zero group releases the siblings that are down. Only direct children of the
// same parent are searched, so equal indexes under different parents do not affect each other.
// AllowAllUp is not checked here but in mousePressEvent, so SetDown(false) can leave a group with
// no button down.
void TqvBoton::SetDown(bool d) {
    if (d && groupIndex_ != 0 && parentWidget()) {
        for (TqvBoton *b : parentWidget()->findChildren<TqvBoton *>(Qt::FindDirectChildrenOnly)) {
            if (b != this && b->groupIndex_ == groupIndex_ && b->down_) {
                b->down_ = false;
                b->Repintar();
            }
        }
    }
    down_ = d;
    Repintar();
}

void TqvBoton::SetGroupIndex(int g) {
    groupIndex_ = g;
    Repintar();
}

void TqvBoton::SetAllowAllUp(bool on) {
    allowAllUp_ = on;
    Repintar();
}

void TqvBoton::SetFlat(bool on) {
    flat_ = on;
    Repintar();
}

void TqvBoton::SetColor(const QColor &c) {
    color_ = c;
    Repintar();
}
void TqvBoton::SetColorWhenDown(const QColor &c) {
    colorWhenDown_ = c;
    Repintar();
}
void TqvBoton::SetShadowColor(const QColor &c) {
    shadowColor_ = c;
    Repintar();
}

void TqvBoton::SetAutoSize(bool on) {
    autoSize_ = on;
    AjustarTamano();
    Repintar();
}

void TqvBoton::SetControl(QWidget *c) {
    if (!c) {
        Clear();
        return;
    }
    control_ = c;
}

void TqvBoton::SetParametros(const QString &Titulo, bool Activo, const QString &BufferTeclas,
                             QWidget *ControlAsociado) {
    SetCaption(Titulo);
    setEnabled(Activo);
    setVisible(Activo);
    teclas_ = BufferTeclas;
    // A null control ends in Clear, which wipes the caption, the enabled state and the keys set
    // just above; only the visibility survives.
    SetControl(ControlAsociado);
}

void TqvBoton::Clear() {
    SetCaption(QString());
    setEnabled(false);
    teclas_.clear();
    control_ = nullptr;
}

void TqvBoton::Click() {
    // The typed keys and the clicked signal can run handlers that delete this button, so self is
    // checked after each before a member is used again.
    QPointer<TqvBoton> self(this);
    if (!teclas_.isEmpty() && control_) {
        QWidget *c = control_;
        if (c->isVisible() && c->isEnabled()) c->setFocus(Qt::OtherFocusReason);
        // The keys go where the focus landed when that is inside the control (a
        // focus proxy, an inner editor), else to the control itself, which may
        // be a hidden one that serves only for its search.
        QWidget *destino = QApplication::focusWidget();
        if (!destino || (destino != c && !c->isAncestorOf(destino))) destino = c;
        ui::sendKeys(destino, teclas_);
        if (!self) return;
    }
    emit clicked();
    if (self && action_) action_->trigger();
}

void TqvBoton::SetAction(QAction *a) {
    if (action_) disconnect(action_, nullptr, this, nullptr);
    // Only an icon that came from the previous action is dropped; a glyph given through SetGlyph
    // stays.
    if (glyphDeAccion_) {
        glyph_ = QImage();
        numGlyphs_ = 0;
        glyphDeAccion_ = false;
    }
    action_ = a;
    if (!a) return;
    connect(a, &QAction::changed, this, [this] { AccionCambiada(); });
    connect(a, &QObject::destroyed, this, [this] { action_ = nullptr; });
    // Linking applies the action's values as they are.
    accionChecked_ = a->isChecked();
    // An action without the property yields 0, so linking replaces the button's own group index
    // even then. Storing the check mark and the group here first makes AccionCambiada see no
    // change in either.
    accionGrupo_ = a->property("GroupIndex").toInt();
    groupIndex_ = accionGrupo_;
    // AllowAllUp has to be set before linking for the action's check mark to be taken over here.
    if (groupIndex_ != 0 && allowAllUp_) SetDown(accionChecked_);
    AccionCambiada();
}

// The changed signal does not say what changed, so each value is looked at again.
void TqvBoton::AccionCambiada() {
    if (!action_) return;
    QAction *a = action_;
    if (caption_ != a->text()) SetCaption(a->text());
    // An action without a hint of its own reports its text without the mnemonic mark. Such a hint
    // would only repeat the caption, so "&Abrir" with hint "Abrir" shows none.
    setToolTip(a->toolTip() == a->text().remove('&') ? QString() : a->toolTip());
    setEnabled(a->isEnabled());
    setVisible(a->isVisible());

    const int grupo = a->property("GroupIndex").toInt();
    if (grupo != accionGrupo_) {
        // The button follows while it still has the action's old index or none. If the action goes
        // from 2 to 3, a button at 2 or 0 moves to 3 and one set to 5 stays there.
        if (groupIndex_ == accionGrupo_ || groupIndex_ == 0) SetGroupIndex(grupo);
        accionGrupo_ = grupo;
    }
    const bool checked = a->isChecked();
    if (checked != accionChecked_) {
        // A toggle group follows the check mark only while the two agree.
        if (groupIndex_ != 0 && allowAllUp_ && down_ == accionChecked_) SetDown(checked);
        // Remembered even when the button did not follow. On a click the press has already put the
        // toggle down when the action becomes checked, so down_ (true) differs from the old mark
        // (false), SetDown is skipped, and from here on the two agree again.
        accionChecked_ = checked;
    }

    if ((glyph_.isNull() || glyphDeAccion_) && !a->icon().isNull()) {
        const QList<QSize> tamanos = a->icon().availableSizes();
        // An icon that lists no sizes is drawn at 16x16.
        const QSize tam = tamanos.isEmpty() ? QSize(16, 16) : tamanos.first();
        QImage img(tam, QImage::Format_RGB32);
        img.fill(QColor(255, 0, 255));  // fuchsia: the transparent colour of the strip
        {
            // The inner block ends the painter before the image is copied into glyph_.
            QPainter p(&img);
            a->icon().paint(&p, QRect(QPoint(0, 0), tam));
        }
        glyph_ = img;
        numGlyphs_ = img.width() / img.height();
        glyphDeAccion_ = true;
        AjustarTamano();
        Repintar();
    }
}

// The space separates the caption from the glyph: in front for blGlyphLeft, behind for the other
// layouts. An empty caption would become a lone space and is cleared, so that a glyph alone is not
// pushed aside.
QString TqvBoton::TextoPintado() const {
    QString t = caption_;
    if (numGlyphs_ > 0 && !glyph_.isNull()) t = layout_ == blGlyphLeft ? ' ' + t : t + ' ';
    if (t == QLatin1String(" ")) t.clear();
    return t;
}

QImage TqvBoton::ImagenGlyph() const {
    if (numGlyphs_ <= 0 || glyph_.isNull()) return {};
    const int gw = glyph_.width() / numGlyphs_;
    // A disabled button takes the second image when there is one: in a 32x16 strip the copy starts
    // at x=16. With a single image both states look the same.
    const int indice = (!isEnabled() && numGlyphs_ >= 2) ? 1 : 0;
    QImage img = glyph_.copy(indice * gw, 0, gw, glyph_.height());
    if (!img.hasAlphaChannel()) {
        // The colour of the bottom-left pixel is the transparent one.
        const QRgb fondo = img.pixel(0, img.height() - 1);
        img = img.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < img.height(); ++y) {
            auto *fila = reinterpret_cast<QRgb *>(img.scanLine(y));
            // Pixels of the background colour become transparent wherever they are, inside the
            // drawing too. The alpha byte is forced on both sides so that only the colour is
            // compared.
            for (int x = 0; x < img.width(); ++x)
                if ((fila[x] | 0xFF000000u) == (fondo | 0xFF000000u)) fila[x] = 0;
        }
    }
    return img;
}

// The 8 added to the width are the 4-pixel margins PosicionesBoton leaves at each side. A 40x13
// text with a 16x16 glyph needs 64x22 side by side and 48x35 stacked. Wrapped text is measured
// inside the present width, which is kept, so only the height follows.
QSize TqvBoton::TamanoAjustado() const {
    const QString t = TextoPintado();
    const QImage g = ImagenGlyph();
    const QFontMetrics fm(font());
    const int flags = Qt::TextShowMnemonic | (wordWrap_ ? Qt::TextWordWrap : 0);
    const QRect tr = fm.boundingRect(QRect(0, 0, wordWrap_ ? std::max(1, width() - 8) : 10000, 10000), flags, t);
    const int gw = g.width(), gh = g.height();
    int w, h;
    if (layout_ == blGlyphLeft || layout_ == blGlyphRight) {
        w = tr.width() + gw + 8;
        h = std::max(tr.height(), gh) + 6;
    } else {
        w = std::max(tr.width(), gw) + 8;
        h = tr.height() + gh + 6;
    }
    if (wordWrap_) w = width();
    return {w, h};
}

void TqvBoton::AjustarTamano() {
    if (!autoSize_) return;
    const QSize s = TamanoAjustado();
    // The right edge has to be read before resizing, since a right-justified button keeps it: at
    // x=100 and 100 wide, shrinking to 64 moves it to x=136.
    const int derecha = x() + width();
    resize(s);
    if (alignment_ == taRightJustify) move(derecha - s.width(), y());
    updateGeometry();
}

void TqvBoton::paintEvent(QPaintEvent *) {
    QPainter p(this);
    const int W = width(), H = height();
    // The content shifts one pixel while down in these two styles; bsEncarta shows the state with
    // bold text instead.
    const int o = (down_ && (style_ == bsNormal || style_ == bsModern)) ? 1 : 0;
    const QColor cara = (down_ && colorWhenDown_.isValid()) ? colorWhenDown_ : color_;

    if (!transparent_) {
        if (style_ == bsModern) {
            // Paints 32 bands from one colour to the other. Each is one pixel higher than the
            // whole-number step, so rounding leaves no gaps: a span of 100 gives bands 4 high that
            // start 3 or 4 apart. The last would start at the end of the span, so the cut at abajo
            // drops it.
            auto degradado = [&](int arriba, int abajo, const QColor &desde, const QColor &hasta) {
                const int tramo = abajo - arriba;
                if (tramo <= 0) return;
                const int alto = tramo / 31 + 1;
                double r = desde.red(), g = desde.green(), b = desde.blue();
                const double dr = (hasta.red() - desde.red()) / 31.0;
                const double dg = (hasta.green() - desde.green()) / 31.0;
                const double db = (hasta.blue() - desde.blue()) / 31.0;
                for (int i = 0; i < 32; ++i) {
                    const int y0 = arriba + i * tramo / 31;
                    const int y1 = std::min(y0 + alto, abajo);
                    if (y1 > y0) p.fillRect(QRect(2, y0, W - 4, y1 - y0), QColor(int(r), int(g), int(b)));
                    r += dr;
                    g += dg;
                    b += db;
                }
            };
            // The face is light at the top, reaches its own colour at a quarter of the height and
            // lightens again to the bottom; o lowers that seam by one pixel while down.
            degradado(2, H / 4 + o, lightColor_, cara);
            degradado(H / 4 + o, H - 1, cara, lightColor_);
        } else {
            p.fillRect(rect(), cara);
        }
    }

    if (style_ == bsModern) {
        p.setBrush(Qt::NoBrush);
        p.setPen(down_ ? shadowColor_ : cara);
        p.drawRect(QRect(1, 1, W - 3, H - 3));
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(shadowColor_);
        p.drawRoundedRect(QRect(0, 0, W - 1, H - 1), 3, 3);
    } else if (isEnabled() && (!flat_ || over_ || down_)) {
        // Swapping the light and dark edges makes the raised border look sunken.
        const QColor claro = down_ ? shadowColor_ : lightColor_;
        const QColor oscuro = down_ ? lightColor_ : shadowColor_;
        p.setPen(claro);
        p.drawLine(0, 0, W - 1, 0);
        p.drawLine(0, 0, 0, H - 1);
        p.setPen(oscuro);
        p.drawLine(W - 1, 0, W - 1, H - 1);
        p.drawLine(0, H - 1, W - 1, H - 1);
    }

    const QString texto = TextoPintado();
    QFont f = font();
    if (style_ == bsEncarta && down_) f.setBold(true);
    p.setFont(f);
    const QFontMetrics fm(f);
    const int flags = Qt::TextShowMnemonic | (wordWrap_ ? Qt::TextWordWrap : 0);
    const QRect medida = fm.boundingRect(QRect(0, 0, wordWrap_ ? std::max(1, W - 8) : 10000, 10000), flags, texto);
    // An empty caption counts as 0 by 0, so a glyph alone is centred in the face.
    const int tw = texto.isEmpty() ? 0 : medida.width();
    const int th = texto.isEmpty() ? 0 : medida.height();
    const QImage g = ImagenGlyph();
    const TqvBotonPosiciones pos = PosicionesBoton(layout_, alignment_, o, tw, th, g.width(), g.height(), W, H);

    if (!g.isNull()) p.drawImage(pos.glyph, g);
    if (!texto.isEmpty()) {
        p.save();
        // Keeps a caption larger than the button from painting over the border.
        p.setClipRect(rect().adjusted(1, 1, -1, -1));
        p.setPen(isEnabled() ? palette().color(QPalette::WindowText) : QColor(Qt::gray));
        p.drawText(QRect(pos.texto, QSize(tw, th)), flags, texto);
        p.restore();
    }
}

void TqvBoton::mousePressEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(e);
        return;
    }
    pressed_ = true;
    // Outside a group the button sinks while held. In a group an up button goes down and stays
    // down; pressing it again raises it only with AllowAllUp.
    if (groupIndex_ == 0 || !down_)
        SetDown(true);
    else if (allowAllUp_)
        SetDown(false);
}

void TqvBoton::mouseReleaseEvent(QMouseEvent *e) {
    if (e->button() != Qt::LeftButton || !pressed_) {
        QWidget::mouseReleaseEvent(e);
        return;
    }
    pressed_ = false;
    // The button comes up before Click runs, and also when the release falls outside, which counts
    // as no click. A grouped button keeps the state the press gave it.
    if (groupIndex_ == 0) SetDown(false);
    // Click comes last because its handlers may delete the button.
    if (rect().contains(e->position().toPoint())) ui::guard([this] { Click(); });
}

void TqvBoton::enterEvent(QEnterEvent *e) {
    over_ = true;
    Repintar();
    emit mouseEntered();
    QWidget::enterEvent(e);
}

void TqvBoton::leaveEvent(QEvent *e) {
    over_ = false;
    Repintar();
    emit mouseExited();
    QWidget::leaveEvent(e);
}

// The event is not passed to the base class, which would ignore it, so it stays accepted and does
// not go on to the parent. Keys without text, such as the arrows, give only keyDown.
void TqvBoton::keyPressEvent(QKeyEvent *e) {
    emit keyDown(e->key(), e->modifiers());
    if (!e->text().isEmpty()) emit keyPress(e->text());
}

void TqvBoton::keyReleaseEvent(QKeyEvent *e) { emit keyUp(e->key(), e->modifiers()); }

void TqvBoton::changeEvent(QEvent *e) {
    // The enabled state selects the image of the strip and the font changes the text's measure, so
    // both can alter the fitted size.
    if (e->type() == QEvent::EnabledChange || e->type() == QEvent::FontChange) {
        AjustarTamano();
        Repintar();
    }
    QWidget::changeEvent(e);
}
