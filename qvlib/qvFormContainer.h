// The panel of a main window inside which the child windows are shown embedded,
// one at a time, as frameless children. It keeps the order in which they were
// last shown, so that closing the current one can bring back the one before it.
//
// The container never owns the windows' lifetime in the sense of deciding when
// they go (their opener does), but it holds them as children, so they go with it.
// A window destroyed by any other means leaves the container's lists at once.
#pragma once

#include <QColor>
#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <stdexcept>
#include <utility>

// Placement of a shown window inside the container, by the codes the windows
// keep in their alignment setting. Any other code places as the default does.
enum TqvAlineacionForm {
    afDefecto = 0,  // the window's own size, at the container's top left
    afCentro = 2,   // its own size, centred (and kept centred when the container resizes)
    afCliente = 3,  // the whole container
};
TqvAlineacionForm AlineacionDeCodigo(int codigo);

// Where a window goes in a container of `area` with the given
// placement; `propia` is the window's own geometry.
QRect GeometriaEmbebida(TqvAlineacionForm a, const QSize &area, const QRect &propia);

// The transition effects and background options of the embedding are not
// offered: no caller uses them. These stand for "none".
struct TqvTransicion {};
struct TqvOpcionesFondo {};

class TqvFormContainer : public QWidget {
    Q_OBJECT
public:
    explicit TqvFormContainer(QWidget *parent = nullptr);
    ~TqvFormContainer() override;

    // The shown windows, least recent first, most recent last; each at most once.
    QList<QWidget *> FormsOrder() const;

    // Moves AForm to the end of FormsOrder and shows it embedded with the given
    // placement, hiding the window shown before (destroying it, and taking it out
    // of the lists, when DestroyCurrent). A window that was hidden so comes back
    // with the geometry it had, while the container keeps the size it had then.
    // Then focuses AForm unless the focus is already in it.
    void ShowFormEx(QWidget *AForm, bool DestroyCurrent = false, const TqvTransicion *Transition = nullptr,
                    const TqvOpcionesFondo *BackgrOptions = nullptr, int Align = afCliente);
    // As ShowFormEx with the default placement and without focusing.
    void ShowForm(QWidget *AForm, bool DestroyCurrent = false);
    // Takes F out of FormsOrder and destroys it (at once).
    void DestroyForm(QWidget *F);
    // The most recently shown window still held, or null.
    QWidget *LastForm() const;

    // Takes a window in as a hidden frameless child (it is not shown yet).
    void AdoptForm(QWidget *form);
    // Creates a window of class T inside the container.
    template <class T, class... Args>
    T *CreateForm(Args &&...args) {
        T *f = new T(std::forward<Args>(args)...);
        AdoptForm(f);
        return f;
    }
    // Every window the container holds, in the order they came in.
    QList<QWidget *> Forms() const;
    int FormCount() const { return static_cast<int>(Forms().size()); }
    // Position of form among Forms(); raises std::out_of_range when not held.
    int IndexOf(QWidget *form) const;
    bool Holds(QWidget *form) const;
    // The window shown now, or null.
    QWidget *ActiveForm() const { return activo_; }
    // Destroys every window, newest first.
    void DestroyAll();

    // Background picture, drawn stretched over the container behind the windows.
    void SetBackground(const QPixmap &picture);
    void SetColor(const QColor &c);

signals:
    // A window left the container, by DestroyForm or by any other means. The
    // pointer is for comparison only: the window may be half destroyed.
    void formRemoved(QObject *form);

protected:
    void paintEvent(QPaintEvent *) override;
    void resizeEvent(QResizeEvent *) override;
    void childEvent(QChildEvent *event) override;

private:
    struct Held {
        QWidget *form = nullptr;  // compared only: a destroyed window leaves through childEvent
        TqvAlineacionForm alineacion = afDefecto;
        QRect propia;  // geometry the window had when it came in
        // Where the window was when another one took its place, and the size the
        // container had then: it comes back exactly there.
        QRect alOcultar;
        QSize areaAlOcultar;
        QPointer<QWidget> ultimoFoco;  // the control of the window that had the focus last
    };
    Held *Buscar(QWidget *form);
    const Held *Buscar(QWidget *form) const;
    bool Quitar(QObject *form);
    void Colocar(Held &h);
    void Mostrar(QWidget *AForm, bool DestroyCurrent, int Align, bool enfocar);

    QList<Held> held_;
    QList<QWidget *> order_;
    QWidget *activo_ = nullptr;
    QPixmap fondo_;
    QColor color_;
};
