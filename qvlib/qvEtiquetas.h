// Shared pieces of the qv controls: the caption labels that light up while
// their control has the focus, the Enter-as-Tab key event hook and the rounded
// frame of the radio groups and group box.
#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPointer>

#include <functional>

namespace ui {
class FieldLink;
}

class QLabel;
class QPainter;
class QWidget;
class QKeyEvent;

// Key events of the qv controls: the sender, the key (set it to 0 to stop the
// inherited handling where the control allows that) and the shift state.
using TqvEventoTecla = std::function<void(QWidget &Sender, int &Key, Qt::KeyboardModifiers Shift)>;

namespace qv {

// The Enter-as-Tab rule of the combo boxes: OnKeyDown sees every key; with
// enterToTab, Enter moves the focus on. Returns whether the event was consumed
// (Enter taken, or the handler cleared the key); otherwise the caller passes it on.
bool TeclaEnterComoTab(QWidget &control, QKeyEvent *e, bool enterToTab, const TqvEventoTecla &onKeyDown);
// The Enter-and-arrows rule of the date pickers, pictures and buttons: OnKeyDown
// sees every key; with enterToTab, Enter and ↓ move the focus on and ↑ back (↓
// runs `abajo` instead when one is given). Returns whether the event was consumed
// (moved on, or the handler cleared the key); otherwise the caller passes it on.
bool TeclaEnterYFlechas(QWidget &control, QKeyEvent *e, bool enterToTab, const TqvEventoTecla &onKeyDown,
                        const std::function<void()> &abajo = {});

// The labels Etiqueta1 and Etiqueta2 of a control and their highlighting.
class EtiquetasResaltadas {
public:
    enum class Modo {
        ColorYEstilo,       // red and bold; colour and style restored
        ColorQuitaNegrita,  // red and bold; colour restored and bold removed
        SoloNegrita         // bold added, then removed
    };
    explicit EtiquetasResaltadas(Modo m) : modo_(m) {}

    QLabel *Etiqueta1() const { return e1_; }
    QLabel *Etiqueta2() const { return e2_; }
    void SetEtiqueta1(QLabel *l);
    void SetEtiqueta2(QLabel *l);
    bool Etiqueta() const { return activa_; }
    void SetEtiqueta(bool b) { activa_ = b; }

    void Entrar();
    void Salir();

private:
    void olvidar(QLabel *l);
    struct Guardado {
        QColor color;
        QFont font;
        bool valido = false;
    };
    Modo modo_;
    QPointer<QLabel> e1_, e2_;
    Guardado g1_, g2_;
    bool activa_ = false;
    // Context of the labels' destroyed connections: they die with this object, so a
    // label outliving its edit never calls back into freed memory.
    QObject contexto_;
};

// The caption labels of a control as its users reach them, and their
// highlighting while it has the focus: the controls with labels derive from it.
class ConEtiquetas {
public:
    QLabel *Etiqueta1() const { return etiquetas_.Etiqueta1(); }
    QLabel *Etiqueta2() const { return etiquetas_.Etiqueta2(); }
    void SetEtiqueta1(QLabel *l) { etiquetas_.SetEtiqueta1(l); }
    void SetEtiqueta2(QLabel *l) { etiquetas_.SetEtiqueta2(l); }
    bool Etiqueta() const { return etiquetas_.Etiqueta(); }
    void SetEtiqueta(bool b) { etiquetas_.SetEtiqueta(b); }

protected:
    explicit ConEtiquetas(EtiquetasResaltadas::Modo m) : etiquetas_(m) {}
    // The control's field goes by the text of Etiqueta1 when it has no other
    // name: a value it refuses names it as the clerk reads it.
    void NombrarPorEtiqueta(ui::FieldLink &Enlace);
    EtiquetasResaltadas etiquetas_;
};

// The rounded frame: border from half the caption height down, the caption 8
// pixels in (from the right with right-to-left reading) on the control's colour.
void PintarMarco(QWidget &w, QPainter &p, const QColor &borde, const QString &titulo);
// Where PintarMarco writes the caption.
QRect CajaTituloMarco(const QWidget &w, const QString &titulo);
// Height of the caption ("0" in the control's font).
int AlturaTitulo(const QWidget &w);

// The tag value that the main window's skin leaves alone.
inline constexpr int kTagSinSkin = 9999;

}  // namespace qv
