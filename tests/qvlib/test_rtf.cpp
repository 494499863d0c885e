// The RTF that the notes are stored in: what we write reads back the same, and
// RTF made by other editors reads with its formatting.
#include "plataforma/sistema/rtf.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

namespace {

struct Trozo {
    QString texto, fuente;
    double puntos;
    QColor color;
    bool negrita, cursiva, subrayado;
    bool operator==(const Trozo &) const = default;
};

QList<QList<Trozo>> Contenido(const QTextDocument &doc) {
    QList<QList<Trozo>> parrafos;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QList<Trozo> p;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            p << Trozo{it.fragment().text(), f.fontFamilies().toStringList().value(0), f.fontPointSize(),
                       f.foreground().color(), f.fontWeight() >= QFont::Bold, f.fontItalic(), f.fontUnderline()};
        }
        parrafos << p;
    }
    return parrafos;
}

std::string Describir(const QList<QList<Trozo>> &c) {
    QStringList r;
    for (const auto &p : c) {
        QStringList t;
        for (const Trozo &x : p)
            t << QStringLiteral("[%1|%2|%3|%4|%5%6%7]").arg(x.texto, x.fuente).arg(x.puntos).arg(x.color.name())
                     .arg(x.negrita).arg(x.cursiva).arg(x.subrayado);
        r << t.join(QString());
    }
    return r.join(QStringLiteral(" / ")).toStdString();
}

TEST(Rtf, WhatIsWrittenReadsBackWithItsFormattingAndCharacters) {
    QTextDocument doc;
    QTextCursor c(&doc);
    auto poner = [&](const QString &texto, const QString &fuente, double pt, QColor color, bool b, bool i, bool u) {
        QTextCharFormat f;
        f.setFontFamilies({fuente});
        f.setFontPointSize(pt);
        f.setForeground(color);
        f.setFontWeight(b ? QFont::Bold : QFont::Normal);
        f.setFontItalic(i);
        f.setFontUnderline(u);
        c.insertText(texto, f);
    };
    poner(QStringLiteral("Revisión técnica {año} \\ 50 €"), QStringLiteral("Tahoma"), 9, Qt::black, false, false, false);
    poner(QStringLiteral(" urgente"), QStringLiteral("Tahoma"), 12, QColor(200, 10, 30), true, false, false);
    c.insertBlock();
    poner(QStringLiteral("Segunda línea"), QStringLiteral("Courier New"), 10.5, QColor(0, 0, 255), false, true, true);
    poner(QStringLiteral(" ☎ Ωmega"), QStringLiteral("Courier New"), 10.5, Qt::black, true, true, false);
    c.insertBlock();  // an empty paragraph at the end survives too

    const QByteArray rtf = sys::documentToRtf(doc);
    EXPECT_TRUE(sys::looksLikeRtf(rtf));
    QTextDocument leido;
    sys::rtfToDocument(rtf, leido);
    EXPECT_EQ(Describir(Contenido(leido)), Describir(Contenido(doc))) << rtf.toStdString();
    EXPECT_EQ(leido.toPlainText(), doc.toPlainText());
    // Written again, the same bytes.
    EXPECT_EQ(sys::documentToRtf(leido), rtf);
}

TEST(Rtf, ForeignRtfReadsItsSubsetAndSkipsTheRest) {
    const QByteArray rtf =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman Times New Roman;}}\r\n"
        "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green128\\blue0;}\r\n"
        "{\\*\\generator Otro editor;}{\\info{\\author Nadie}}\\viewkind4\\uc1\\pard\\lang3082\\f0\\fs20 "
        "Hola \\b negrita\\b0  y \\cf1\\i roja\\i0\\cf0 .\\par\r\n"
        "\\f1\\fs28\\ul Ma\\'f1ana\\ulnone  {\\cf2 verde} \\u8364?\\par\r\n}";
    QTextDocument doc;
    sys::rtfToDocument(rtf, doc);
    const auto c = Contenido(doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Hola negrita y roja.\nMañana verde €\n"));
    ASSERT_GE(c.size(), 2);
    const QColor negro(Qt::black);
    const QList<Trozo> primero{{QStringLiteral("Hola "), QStringLiteral("Arial"), 10, negro, false, false, false},
                               {QStringLiteral("negrita"), QStringLiteral("Arial"), 10, negro, true, false, false},
                               {QStringLiteral(" y "), QStringLiteral("Arial"), 10, negro, false, false, false},
                               {QStringLiteral("roja"), QStringLiteral("Arial"), 10, QColor(255, 0, 0), false, true, false},
                               {QStringLiteral("."), QStringLiteral("Arial"), 10, negro, false, false, false}};
    EXPECT_EQ(Describir({c[0]}), Describir({primero}));
    const QString tnr = QStringLiteral("Times New Roman");
    const QList<Trozo> segundo{{QStringLiteral("Mañana"), tnr, 14, negro, false, false, true},
                               {QStringLiteral(" "), tnr, 14, negro, false, false, false},
                               {QStringLiteral("verde"), tnr, 14, QColor(0, 128, 0), false, false, false},
                               {QStringLiteral(" €"), tnr, 14, negro, false, false, false}};
    EXPECT_EQ(Describir({c[1]}), Describir({segundo}));
}

TEST(Rtf, TextThatIsNotRtfIsPlainText) {
    QTextDocument doc;
    sys::rtfToDocument(QByteArray("Nota {sin} formato\\"), doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Nota {sin} formato\\"));
    EXPECT_FALSE(sys::looksLikeRtf("Nota"));
    EXPECT_TRUE(sys::looksLikeRtf("  \r\n{\\rtf1}"));
}

}  // namespace
