/*
 * Draws the dialogs' pictures in code, so no image files are needed. Each private function paints
 * one picture on a transparent canvas; the public ones build their pixmaps at the first call and
 * return references to the same objects from then on. The confirmation and error pictures are
 * scaled from entries of the message dialog's list, so that list's order matters here too.
 */
#include "modulo/conexion/DialogosImagenes.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

namespace {

QPixmap lienzo(int w, int h) {
    QPixmap p(w, h);
    // A new pixmap's content is undefined until it is filled.
    p.fill(Qt::transparent);
    return p;
}

QPixmap signoEnCuadro(QColor fondo, QColor tinta, const QString &signo, bool circulo) {
    QPixmap p = lienzo(48, 48);
    // Declared after the pixmap, so it is destroyed first; a painter must not outlive what it
    // paints on.
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(fondo.darker(150), 2));
    g.setBrush(fondo);
    // Half of the 2-pixel outline falls outside the shape: the circle reaches from 2 to 46 and the
    // square from 3 to 45, both within the 48 pixels.
    if (circulo)
        g.drawEllipse(QRectF(3, 3, 42, 42));
    else
        g.drawRoundedRect(QRectF(4, 4, 40, 40), 5, 5);
    QFont f(QStringLiteral("Verdana"));
    // A size in pixels keeps the sign in proportion to its fixed canvas whatever the screen's
    // resolution.
    f.setPixelSize(30);
    f.setBold(true);
    g.setFont(f);
    g.setPen(tinta);
    g.drawText(QRect(0, 0, 48, 48), Qt::AlignCenter, signo);
    return p;
}

QPixmap chincheta() {
    QPixmap p = lienzo(48, 48);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(90, 90, 90), 3));
    // Drawn before the head, which then covers its upper end at (24, 22).
    g.drawLine(QPointF(24, 22), QPointF(14, 44));
    g.setPen(QPen(QColor(0, 40, 140), 2));
    g.setBrush(QColor(30, 90, 220));
    g.drawEllipse(QRectF(14, 4, 22, 22));
    g.setBrush(QColor(150, 190, 255));
    g.setPen(Qt::NoPen);
    g.drawEllipse(QRectF(19, 8, 7, 7));
    return p;
}

QPixmap aspaError() {
    QPixmap p = lienzo(48, 48);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(130, 0, 0), 2));
    g.setBrush(QColor(210, 20, 20));
    g.drawRoundedRect(QRectF(4, 4, 40, 40), 5, 5);
    // The round ends add 3 pixels, half the pen's width, to each stroke, which still stays inside
    // the red square.
    g.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap));
    g.drawLine(QPointF(15, 15), QPointF(33, 33));
    g.drawLine(QPointF(33, 15), QPointF(15, 33));
    return p;
}

QPixmap cajaConDisco() {
    QPixmap p = lienzo(48, 48);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setPen(QPen(QColor(90, 60, 20), 2));
    g.setBrush(QColor(200, 150, 80));
    g.drawRect(QRectF(4, 14, 30, 30));
    QPolygonF tapa;
    // The lid's front corners, (4, 14) and (34, 14), are those of the box's upper edge, so the two
    // join without a gap.
    tapa << QPointF(4, 14) << QPointF(12, 6) << QPointF(42, 6) << QPointF(34, 14);
    g.setBrush(QColor(230, 185, 110));
    g.drawPolygon(tapa);
    g.setPen(QPen(QColor(70, 70, 70), 1));
    g.setBrush(QColor(205, 210, 220));
    g.drawEllipse(QRectF(22, 22, 24, 24));
    g.setBrush(Qt::white);
    // The hole shares the disc's centre: 22 + 12 and 31 + 3 both give 34.
    g.drawEllipse(QRectF(31, 31, 6, 6));
    return p;
}

}  // namespace

// Positions in the list are the indexes callers use, 0 to 5: moving an entry changes the pictures
// of the message dialog and of the two scaled ones below. Being local to the function, the list is
// not built before the first call; QPixmap needs the application object to exist.
const QList<QPixmap> &ImagenesDialogoAviso() {
    static const QList<QPixmap> imagenes{
        chincheta(),
        aspaError(),
        signoEnCuadro(QColor(250, 210, 0), Qt::black, QStringLiteral("!"), false),
        signoEnCuadro(QColor(30, 90, 220), Qt::white, QStringLiteral("i"), true),
        signoEnCuadro(QColor(20, 150, 40), Qt::white, QStringLiteral("?"), true),
        cajaConDisco(),
    };
    return imagenes;
}

const QPixmap &ImagenFlecha() {
    // The lambda runs once, and its painter ends with it, before the arrow is first used.
    static const QPixmap flecha = [] {
        QPixmap p = lienzo(12, 12);
        QPainter g(&p);
        g.setRenderHint(QPainter::Antialiasing);
        g.setPen(Qt::NoPen);
        g.setBrush(Qt::black);
        QPolygonF punta;
        punta << QPointF(2, 1) << QPointF(11, 6) << QPointF(2, 11);
        g.drawPolygon(punta);
        return p;
    }();
    return flecha;
}

const QPixmap &ImagenConfirmarProceso() {
    // Entry 4 is the question mark. The size is that of the label that shows it, 44 x 43, so the
    // proportions give way by one pixel.
    static const QPixmap imagen =
        ImagenesDialogoAviso().at(4).scaled(44, 43, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return imagen;
}

const QPixmap &ImagenDialogoError() {
    // Entry 1, the white cross on red, reduced to the error dialog's 32 x 33 label.
    static const QPixmap imagen =
        ImagenesDialogoAviso().at(1).scaled(32, 33, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return imagen;
}
