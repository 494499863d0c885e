/*
 * Shows the application's tooltips in one shared, self-drawn window. An application-wide event
 * filter catches a tooltip request, reads the widget's text, has the window measure it, places the
 * rectangle below the cursor and shows it; input events or a timer hide it again. InstalarMiHint
 * must run first, since it creates the filter and sets the palette colour that painting reads.
 * Measuring, enlarging and painting depend on the same margins, so they have to change together.
 */
#include "modulo/conexion/MiHint.h"

#include "modulo/conexion/DialogosImagenes.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QToolTip>

namespace {
constexpr int kBanda = 18;
// Counted from the same 2-pixel inset as the band: the band covers x 2 to 19 and text starts at
// 22, so this must stay above kBanda.
constexpr int kMargenTexto = 20;
constexpr int kArribaTexto = 5;
constexpr int kFlags = Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop;
}  // namespace

TMiHintWindow::TMiHintWindow(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName(QStringLiteral("MiHintWindow"));
    // If showing the hint activated it, the window losing activation would send WindowDeactivate
    // through the filter, which hides the hint.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QFont f(QStringLiteral("Verdana"));
    f.setPointSize(8);
    setFont(f);
}

QRect TMiHintWindow::CalcHintRect(int maxAncho, const QString &texto) const {
    // The zero height sets no limit on the lines. A text measuring 100x13 gives 106x15 here and
    // 134x29 after ActivateHint; RectTexto then leaves 112x22, enough to draw it without wrapping
    // again.
    QRect r = fontMetrics().boundingRect(QRect(0, 0, maxAncho, 0), kFlags, texto);
    r.setRight(r.right() + 6);
    r.setBottom(r.bottom() + 2);
    return QRect(0, 0, r.width(), r.height());
}

void TMiHintWindow::ActivateHint(QRect rect, const QString &texto) {
    texto_ = texto;
    rect.setBottom(rect.bottom() + 14);
    rect.setRight(rect.right() + 28);
    const QScreen *s = QGuiApplication::screenAt(rect.topLeft());
    if (!s) s = QGuiApplication::primaryScreen();
    if (s) {
        const QRect escritorio = s->virtualGeometry();
        // QRect::bottom() is inclusive, hence the + 1: with a desktop bottom of 1079, a hint 29
        // high moves to top 1051 and ends exactly at 1079.
        if (rect.bottom() > escritorio.bottom()) rect.moveTop(escritorio.bottom() + 1 - rect.height());
        if (rect.right() > escritorio.right()) rect.moveLeft(escritorio.right() + 1 - rect.width());
        // Checked last so that a hint wider than the desktop keeps the start of its lines visible.
        if (rect.left() < escritorio.left()) rect.moveLeft(escritorio.left());
    }
    setGeometry(rect);
    // Built after setGeometry because it uses the new width and height.
    QPainterPath forma;
    forma.addRoundedRect(QRectF(QRect(QPoint(-1, -1), QPoint(width() + 1, height() + 1))), 2.5, 2.5);
    setMask(QRegion(forma.toFillPolygon().toPolygon()));
    show();
    raise();
    update();
}

QRect TMiHintWindow::RectTexto() const { return rect().adjusted(2 + kMargenTexto, 2 + kArribaTexto, 0, 0); }

QRect TMiHintWindow::RectBanda() const {
    const QRect r = rect().adjusted(2, 2, 0, 0);
    return QRect(r.left(), r.top(), kBanda, r.height());
}

void TMiHintWindow::paintEvent(QPaintEvent *) {
    QPainter g(this);
    g.setRenderHint(QPainter::Antialiasing);
    const QRect r = rect().adjusted(2, 2, 0, 0);

    g.setPen(QPen(Qt::black, 5));
    g.setBrush(Qt::NoBrush);
    g.drawRoundedRect(rect(), 5, 5);

    g.setPen(QPen(Qt::black, 1));
    g.setBrush(QToolTip::palette().color(QPalette::ToolTipBase));
    // Painted over the thick outline, covering its inner part, so the order matters.
    g.drawRoundedRect(QRect(QPoint(0, 0), r.bottomRight()), 5, 5);

    const QRect banda = RectBanda();
    g.setBrush(QColor(192, 192, 192));
    g.drawRoundedRect(banda, 3, 3);
    const QPixmap &flecha = ImagenFlecha();
    g.drawPixmap(banda.left() + 3, banda.top() + (banda.height() - flecha.height()) / 2 - 2, flecha);

    g.setPen(Qt::black);
    g.drawText(RectTexto(), kFlags, texto_);
}

namespace {

// Takes the tooltip events of the whole application and hides the hint when
// the mouse or the keyboard moves on.
class FiltroHint : public QObject {
public:
    explicit FiltroHint(QObject *parent) : QObject(parent) {
        temporizador_.setSingleShot(true);
        temporizador_.setInterval(2500);
        connect(&temporizador_, &QTimer::timeout, this, [this] { Ocultar(); });
    }

    // The window has no parent, so the filter owns it.
    ~FiltroHint() override { delete ventana_; }

    TMiHintWindow *Ventana() {
        if (!ventana_) ventana_ = new TMiHintWindow;
        return ventana_;
    }

    void Ocultar() {
        if (ventana_) ventana_->hide();
    }

protected:
    bool eventFilter(QObject *o, QEvent *e) override {
        switch (e->type()) {
            case QEvent::ToolTip: {
                auto *w = qobject_cast<QWidget *>(o);
                if (!w) break;
                const QString texto = w->toolTip();
                if (texto.isEmpty()) {
                    Ocultar();
                    // Ends the event here, so the widget's own tooltip handling does not run.
                    return true;
                }
                const auto *h = static_cast<QHelpEvent *>(e);
                TMiHintWindow *v = Ventana();
                QRect r = v->CalcHintRect(300, texto);
                r.moveTopLeft(h->globalPos() + QPoint(0, 20));
                v->ActivateHint(r, texto);
                // Restarts a running countdown, giving each new hint its full 2.5 seconds.
                temporizador_.start();
                return true;
            }
            case QEvent::Leave:
            case QEvent::MouseButtonPress:
            case QEvent::KeyPress:
            case QEvent::Wheel:
            case QEvent::WindowDeactivate:
                // The event still goes on to its receiver; only the hint is affected.
                if (o != ventana_) Ocultar();
                break;
            default:
                break;
        }
        return QObject::eventFilter(o, e);
    }

private:
    QPointer<TMiHintWindow> ventana_;
    QTimer temporizador_;
};

QPointer<FiltroHint> filtro;

}  // namespace

void InstalarMiHint(QApplication *app) {
    QPalette p = QToolTip::palette();
    p.setColor(QPalette::ToolTipBase, ColorHint());
    p.setColor(QPalette::ToolTipText, Qt::black);
    QToolTip::setPalette(p);
    // A repeated call renews the palette but adds no second filter.
    if (!filtro) {
        filtro = new FiltroHint(app);
        app->installEventFilter(filtro);
    }
}

// Creates the window if no tooltip has needed it yet.
TMiHintWindow *MiHintActivo() { return filtro ? filtro->Ventana() : nullptr; }
