/*
 * Checks a hint window that stays inside the desktop, wraps long text beside a side band and
 * replaces the application's own tooltips. The first two tests drive a window directly, with
 * CalcHintRect measuring the text and ActivateHint showing it. The third installs it and sends
 * events to a label, so it follows the path a real hint takes. A QApplication must already exist.
 */
#include "modulo/conexion/MiHint.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QLabel>
#include <QScreen>
#include <QToolTip>

#include <gtest/gtest.h>

namespace {

TEST(MiHint, SeQuedaEnteraEnElEscritorio) {
    TMiHintWindow h;
    const QRect escritorio = QGuiApplication::primaryScreen()->virtualGeometry();
    struct Caso {
        QPoint origen;
    };
    // The window grows from 120 by 30 to 148 by 44, so the first origin overflows at the corner
    // and the second starts 40 pixels too far left. The origin that fits must come last, because
    // the position check after the loop reads it.
    for (const QPoint origen :
         {escritorio.bottomRight() - QPoint(10, 5), QPoint(escritorio.left() - 40, 100), QPoint(100, 100)}) {
        h.ActivateHint(QRect(origen, QSize(120, 30)), QStringLiteral("Código del contrato"));
        EXPECT_EQ(h.size(), QSize(120 + 28, 30 + 14));
        EXPECT_TRUE(escritorio.contains(h.geometry())) << origen.x() << "," << origen.y();
        EXPECT_TRUE(h.isVisible());
    }
    EXPECT_EQ(h.pos(), QPoint(100, 100));  // nothing moves when it fits
}

TEST(MiHint, TextoLargoSeCortaYNoPisaLaBanda) {
    TMiHintWindow h;
    const QString largo = QStringLiteral(
        "Pulse F2 para buscar el cliente por su código, su nombre comercial o su razón social; "
        "los clientes dados de baja no aparecen en la búsqueda.");
    const QRect r = h.CalcHintRect(300, largo);
    EXPECT_LE(r.width(), 306);
    // More than two line heights means that the text really wrapped.
    EXPECT_GT(r.height(), 2 * h.fontMetrics().height());
    h.ActivateHint(r.translated(50, 50), largo);
    EXPECT_GE(h.RectTexto().left(), h.RectBanda().right() + 1);
    EXPECT_EQ(h.RectBanda().width(), 18);
    // The wrapped text fits in the text area.
    const QRect necesario =
        h.fontMetrics().boundingRect(QRect(QPoint(0, 0), h.RectTexto().size()), Qt::TextWordWrap, largo);
    EXPECT_LE(necesario.width(), h.RectTexto().width());
    EXPECT_LE(necesario.height(), h.RectTexto().height());
    EXPECT_FALSE(h.grab().isNull());
}

TEST(MiHint, InstaladaMuestraLasSugerenciasDeLaAplicacion) {
    InstalarMiHint(qobject_cast<QApplication *>(QCoreApplication::instance()));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(168, 226, 255));
    QLabel etiqueta(QStringLiteral("Cliente"));
    etiqueta.setToolTip(QStringLiteral("Código del cliente"));
    etiqueta.show();
    // Sending the event directly avoids waiting for the hover delay.
    QHelpEvent e(QEvent::ToolTip, QPoint(5, 5), etiqueta.mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(&etiqueta, &e);
    TMiHintWindow *h = MiHintActivo();
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->isVisible());
    EXPECT_EQ(h->Texto(), "Código del cliente");
    // Qt's own tooltip must stay hidden, or two hints would show.
    EXPECT_FALSE(QToolTip::isVisible());
    QMouseEvent clic(QEvent::MouseButtonPress, QPointF(5, 5), etiqueta.mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&etiqueta, &clic);
    EXPECT_FALSE(h->isVisible());
}

}  // namespace
