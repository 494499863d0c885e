// The quick-help window: lines in the colour and style chosen before each,
// links that open, Esc that closes.
#include "modulo/contratos/AyudaRapida.h"
#include "tests/fixture/controles.h"

#include <QLabel>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>

#include <gtest/gtest.h>

using tarvo::test::Control;

namespace {

// Drives a real TFormAyudaRapida through its public calls and checks what ends up in its text
// browser. Lineas flattens the rendered document into lists of Tramo, one list per text block, so
// the tests compare the text, colour, weight, underline and link the reader gets, not the calls
// made. Each test builds its own window, so no lines or style carry over from one to the next.
struct Tramo {
    QString texto;
    QColor color;
    bool negrita, subrayado;
    QString enlace;
};

// Every fragment of every line, in order; an empty line gives no fragment.
QList<QList<Tramo>> Lineas(const TFormAyudaRapida &a) {
    QList<QList<Tramo>> r;
    for (QTextBlock b = Control<QTextBrowser>(a, "TextoAyuda")->document()->begin(); b.isValid(); b = b.next()) {
        QList<Tramo> linea;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat c = f.charFormat();
            // An empty enlace marks plain text; the href is read only from anchor fragments.
            linea.append({f.text(), c.foreground().color(), c.fontWeight() == QFont::Bold, c.fontUnderline(),
                          c.isAnchor() ? c.anchorHref() : QString()});
        }
        // Appended even when the block had no fragments, so an index in the result is also the
        // line number in the window.
        r.append(linea);
    }
    return r;
}

}  // namespace

TEST(AyudaRapida, DesignValuesAndTheTitleSetByTheCaller) {
    TFormAyudaRapida a;
    EXPECT_EQ(a.windowTitle(), QStringLiteral("Pantalla de Ayuda"));
    EXPECT_EQ(Control<QLabel>(a, "PanelTitulo")->text(), QStringLiteral("Ayuda Rapida"));
    EXPECT_EQ(a.size(), QSize(512, 570));
    EXPECT_TRUE(Control<QTextBrowser>(a, "TextoAyuda")->isReadOnly());
    EXPECT_EQ(Control<QTextBrowser>(a, "TextoAyuda")->font().family(), QStringLiteral("Verdana"));
    a.EstablecerTitulo(QStringLiteral("Importe Pendiente Cobro IPC"));
    // Resized after the title is set, so both title checks also cover the layout being redone at
    // another size.
    a.resize(700, 400);
    EXPECT_EQ(a.windowTitle(), QStringLiteral("Importe Pendiente Cobro IPC"));
    EXPECT_EQ(Control<QLabel>(a, "PanelTitulo")->text(), QStringLiteral("Importe Pendiente Cobro IPC"));
}

TEST(AyudaRapida, EachLineKeepsTheColourAndStyleChosenBeforeIt) {
    TFormAyudaRapida a;
    a.AnadirLinea();
    a.AnadirLinea(QStringLiteral("Tenemos 3 opciones:"));
    a.AnadirEncabezado(QStringLiteral("1 - NO Cobrar:"));
    // Follows a heading on purpose: the heading's blue, bold and underline must not run on into
    // this line, expected black and plain.
    a.AnadirLinea(QStringLiteral("  No Cobraremos el IPC"));
    a.EstiloTexto(QColor(200, 0, 0), true, false);
    a.AnadirLinea(QStringLiteral("Aviso"));
    const QList<QList<Tramo>> l = Lineas(a);
    // Fatal, because the table below indexes l up to 4.
    ASSERT_EQ(l.size(), 5);
    EXPECT_TRUE(l[0].isEmpty());
    struct Caso {
        int linea;
        QString texto;
        QColor color;
        bool negrita, subrayado;
    } casos[] = {
        {1, QStringLiteral("Tenemos 3 opciones:"), Qt::black, false, false},
        {2, QStringLiteral("1 - NO Cobrar:"), QColor(0, 0, 255), true, true},
        {3, QStringLiteral("  No Cobraremos el IPC"), Qt::black, false, false},
        {4, QStringLiteral("Aviso"), QColor(200, 0, 0), true, false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.linea);
        ASSERT_EQ(l[c.linea].size(), 1);
        const Tramo &t = l[c.linea].first();
        EXPECT_EQ(t.texto, c.texto);
        EXPECT_EQ(t.color, c.color);
        EXPECT_EQ(t.negrita, c.negrita);
        EXPECT_EQ(t.subrayado, c.subrayado);
    }
    // The leading newline is the empty first line: five blocks joined by four newlines.
    EXPECT_EQ(Control<QTextBrowser>(a, "TextoAyuda")->toPlainText(),
              QStringLiteral("\nTenemos 3 opciones:\n1 - NO Cobrar:\n  No Cobraremos el IPC\nAviso"));
}

TEST(AyudaRapida, AnAddressInALineBecomesALinkThatOpensWhenClicked) {
    TFormAyudaRapida a;
    QList<QUrl> abiertos;
    // Replaces the opener with a recorder, so the click below is seen here and no browser starts.
    a.abrirEnlace = [&abiertos](const QUrl &u) { abiertos << u; };
    a.AnadirLinea(QStringLiteral("Más en www.kelvo.es/ayuda y https://kelvo.es/x?y=1 hoy"));
    const QList<QList<Tramo>> l = Lineas(a);
    ASSERT_EQ(l.size(), 1);
    QStringList enlaces, textos;
    for (const Tramo &t : l[0]) {
        textos << t.texto;
        if (!t.enlace.isEmpty()) enlaces << t.enlace;
    }
    EXPECT_EQ(textos.join(QString()), QStringLiteral("Más en www.kelvo.es/ayuda y https://kelvo.es/x?y=1 hoy"));
    EXPECT_EQ(enlaces,
              (QStringList{QStringLiteral("http://www.kelvo.es/ayuda"), QStringLiteral("https://kelvo.es/x?y=1")}));
    // Emits the browser's own signal, so the test needs no pixel position for the link.
    emit Control<QTextBrowser>(a, "TextoAyuda")->anchorClicked(QUrl(enlaces[1]));
    EXPECT_EQ(abiertos, QList<QUrl>{QUrl(QStringLiteral("https://kelvo.es/x?y=1"))});
}

TEST(AyudaRapida, EscClosesItAndItIsCentredOnTheScreen) {
    TFormAyudaRapida a;
    a.AnadirLinea(QStringLiteral("texto"));
    a.show();
    // The frame geometry is dependable only once the window system has shown the window.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&a));
    const QRect pantalla = a.screen()->availableGeometry();
    // Allows 4 pixels, horizontal and vertical offsets added, for rounding and frame margins.
    EXPECT_LE((a.frameGeometry().center() - pantalla.center()).manhattanLength(), 4);
    // Sent to the text browser, not the dialog, so Esc must work from inside the text too.
    QTest::keyClick(Control<QTextBrowser>(a, "TextoAyuda"), Qt::Key_Escape);
    EXPECT_FALSE(a.isVisible());
    EXPECT_EQ(a.result(), QDialog::Rejected);
}
