// The drawn button: a flat or raised face, or a face shaded in two gradients with
// a rounded border, with a caption and a glyph taken from a strip of images. It
// can stay down as a toggle or as one of a group, follows an action, and when
// clicked can type a key sequence into a linked control. It never takes the
// focus, so the control that had it keeps it.
#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;

enum TqvBotonStyle { bsNormal, bsEncarta, bsModern };
enum TqvBotonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TqvBotonAlignment { taLeftJustify, taRightJustify, taCenter };

// Where the glyph and the caption go, for a button of W by H with offset o (1
// while pressed in the styles that sink), a text of tw by th and a glyph of gw by gh.
struct TqvBotonPosiciones {
    QPoint glyph;
    QPoint texto;
    bool operator==(const TqvBotonPosiciones &) const = default;
};
TqvBotonPosiciones PosicionesBoton(TqvBotonLayout layout, TqvBotonAlignment alignment, int o, int tw, int th, int gw,
                                   int gh, int W, int H);

class TqvBoton : public QWidget {
    Q_OBJECT
public:
    explicit TqvBoton(QWidget *parent = nullptr);
    ~TqvBoton() override;

    QString Caption() const { return caption_; }
    void SetCaption(const QString &s);
    TqvBotonAlignment Alignment() const { return alignment_; }
    void SetAlignment(TqvBotonAlignment a);
    TqvBotonStyle Style() const { return style_; }
    void SetStyle(TqvBotonStyle s);  // a screen of 8 bits or fewer gets bsNormal
    TqvBotonLayout Layout() const { return layout_; }
    void SetLayout(TqvBotonLayout l);
    // A strip of equal images: the first for the enabled state, the second for
    // the disabled one. Setting it sets NumGlyphs to width / height.
    const QImage &Glyph() const { return glyph_; }
    void SetGlyph(const QImage &strip);
    int NumGlyphs() const { return numGlyphs_; }
    bool Down() const { return down_; }
    void SetDown(bool d);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int g);
    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool on);
    bool Flat() const { return flat_; }
    void SetFlat(bool on);
    bool Transparent() const { return transparent_; }
    QColor Color() const { return color_; }
    void SetColor(const QColor &c);
    QColor ColorWhenDown() const { return colorWhenDown_; }  // invalid: none
    void SetColorWhenDown(const QColor &c);
    QColor LightColor() const { return lightColor_; }
    QColor ShadowColor() const { return shadowColor_; }
    void SetShadowColor(const QColor &c);
    bool WordWrap() const { return wordWrap_; }
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);

    // The keys typed into Control on a click: "{TAB}", "+{TAB}", "{F2}", "{F4}",
    // "{F8}", plain characters... delivered as key events to the control.
    QString Teclas() const { return teclas_; }
    void SetTeclas(const QString &t) { teclas_ = t; }
    QWidget *Control() const { return control_; }
    void SetControl(QWidget *c);  // null means Clear()

    QAction *Action() const { return action_; }
    // The button follows the action: caption, hint, enabled, visible, its check
    // mark (for a toggle group that agrees with it), its group index (the
    // action's dynamic property "GroupIndex") and its icon when the button has
    // no glyph. A click triggers it.
    void SetAction(QAction *a);

    void SetParametros(const QString &Titulo, bool Activo, const QString &BufferTeclas, QWidget *ControlAsociado);
    // Empty caption, disabled, no keys and no control; visibility unchanged.
    void Clear();

    // Focuses the linked control and types Teclas into it when both are set,
    // then reports the click (and triggers the action).
    void Click();

    bool MouseOver() const { return over_; }
    QSize sizeHint() const override;

signals:
    void clicked();
    void mouseEntered();
    void mouseExited();
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    void keyPress(const QString &text);
    void keyUp(int key, Qt::KeyboardModifiers modifiers);

protected:
    // Bits per pixel of the screen the button is on.
    virtual int ProfundidadPantalla() const;

    void paintEvent(QPaintEvent *) override;
    void mousePressEvent(QMouseEvent *) override;
    void mouseReleaseEvent(QMouseEvent *) override;
    void enterEvent(QEnterEvent *) override;
    void leaveEvent(QEvent *) override;
    void keyPressEvent(QKeyEvent *) override;
    void keyReleaseEvent(QKeyEvent *) override;
    void changeEvent(QEvent *) override;

private:
    void Repintar();
    void AjustarTamano();
    QSize TamanoAjustado() const;
    void AccionCambiada();
    QString TextoPintado() const;
    QImage ImagenGlyph() const;

    QString caption_;
    TqvBotonAlignment alignment_ = taLeftJustify;
    TqvBotonStyle style_ = bsNormal;
    TqvBotonLayout layout_ = blGlyphLeft;
    QImage glyph_;
    int numGlyphs_ = 0;
    bool down_ = false;
    int groupIndex_ = 0;
    bool allowAllUp_ = false;
    bool flat_ = false;
    bool transparent_ = false;
    QColor color_;
    QColor colorWhenDown_;
    QColor lightColor_{Qt::white};
    QColor shadowColor_{Qt::black};
    bool wordWrap_ = false;
    bool autoSize_ = false;
    QString teclas_;
    QPointer<QWidget> control_;
    QPointer<QAction> action_;
    bool accionChecked_ = false;
    int accionGrupo_ = 0;
    bool glyphDeAccion_ = false;
    bool over_ = false;
    bool pressed_ = false;
};
