// The RTF that the notes are stored in: what we write reads back the same, and
// RTF made by other editors reads with its formatting.
#include "plataforma/sistema/rtf.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <gtest/gtest.h>

namespace {

// Checks the RTF reader and writer by flattening a QTextDocument into runs of equally formatted
// text. Contenido walks the document into paragraphs of Trozo, and Describir turns those into one
// line of text, so a mismatch prints something readable. Two tests go round, from a document
// through documentToRtf and rtfToDocument to a second document; the others start from hand-written
// bytes. LecturaRtf runs one short RTF for each row of its table of edge cases.
struct Trozo {
    QString texto, fuente;
    double puntos;
    QColor color;
    bool negrita, cursiva, subrayado;
    bool operator==(const Trozo &) const = default;
};

// A paragraph without text still adds an empty list, so the size of the result is the number of
// paragraphs.
QList<QList<Trozo>> Contenido(const QTextDocument &doc) {
    QList<QList<Trozo>> parrafos;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QList<Trozo> p;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // Unset attributes come out as plain values: no family gives an empty name, no size
            // gives 0 and no foreground gives black, the same as a run set to black.
            p << Trozo{it.fragment().text(),
                       f.fontFamilies().toStringList().value(0),
                       f.fontPointSize(),
                       f.foreground().color(),
                       f.fontWeight() >= QFont::Bold,
                       f.fontItalic(),
                       f.fontUnderline()};
        }
        parrafos << p;
    }
    return parrafos;
}

// A run looks like [Hola |Arial|10|#000000|000], the last three digits being bold, italic and
// underline. Paragraphs are joined with " / ", so an empty last one shows as a trailing separator.
std::string Describir(const QList<QList<Trozo>> &c) {
    QStringList r;
    for (const auto &p : c) {
        QStringList t;
        for (const Trozo &x : p)
            t << QStringLiteral("[%1|%2|%3|%4|%5%6%7]")
                     .arg(x.texto, x.fuente)
                     .arg(x.puntos)
                     .arg(x.color.name())
                     .arg(x.negrita)
                     .arg(x.cursiva)
                     .arg(x.subrayado);
        r << t.join(QString());
    }
    return r.join(QStringLiteral(" / ")).toStdString();
}

TEST(Rtf, WhatIsWrittenReadsBackWithItsFormattingAndCharacters) {
    QTextDocument doc;
    QTextCursor c(&doc);
    // Sets all the attributes that Trozo holds, so that no run inherits one from the run before.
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
    // Braces and backslash are RTF syntax and have to be escaped; the accents and the euro sign
    // lie outside ASCII.
    poner(QStringLiteral("Revisión técnica {año} \\ 50 €"), QStringLiteral("Tahoma"), 9, Qt::black, false, false,
          false);
    // Starts with a space, which a reader would swallow as the end of a control word if the writer
    // emitted just one.
    poner(QStringLiteral(" urgente"), QStringLiteral("Tahoma"), 12, QColor(200, 10, 30), true, false, false);
    c.insertBlock();
    // RTF sizes count half points, so 10.5 is 21 and must not be rounded to a whole point.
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
    // The mark of the last paragraph adds no empty one.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Hola negrita y roja.\nMañana verde €"));
    // Fatal, since c[0] and c[1] are indexed below.
    ASSERT_EQ(c.size(), 2);
    const QColor negro(Qt::black);
    const QList<Trozo> primero{
        {QStringLiteral("Hola "), QStringLiteral("Arial"), 10, negro, false, false, false},
        {QStringLiteral("negrita"), QStringLiteral("Arial"), 10, negro, true, false, false},
        {QStringLiteral(" y "), QStringLiteral("Arial"), 10, negro, false, false, false},
        {QStringLiteral("roja"), QStringLiteral("Arial"), 10, QColor(255, 0, 0), false, true, false},
        {QStringLiteral("."), QStringLiteral("Arial"), 10, negro, false, false, false}};
    EXPECT_EQ(Describir({c[0]}), Describir({primero}));
    const QString tnr = QStringLiteral("Times New Roman");
    // \f1 and \fs28 (14 points) carry on until changed, while \cf2 ends with the braces round
    // "verde".
    const QList<Trozo> segundo{{QStringLiteral("Mañana"), tnr, 14, negro, false, false, true},
                               {QStringLiteral(" "), tnr, 14, negro, false, false, false},
                               {QStringLiteral("verde"), tnr, 14, QColor(0, 128, 0), false, false, false},
                               {QStringLiteral(" €"), tnr, 14, negro, false, false, false}};
    EXPECT_EQ(Describir({c[1]}), Describir({segundo}));
}

struct CasoLectura {
    // Becomes part of the test's name, where gtest takes only letters, digits and underscores, and
    // no repeats.
    const char *nombre;
    QByteArray rtf;
    QString texto;   // the document's plain text
    QString fuente;  // of the first fragment ("" to leave it unchecked)
    double puntos;   // of the first fragment (0 to leave it unchecked)
};

class LecturaRtf : public ::testing::TestWithParam<CasoLectura> {};

TEST_P(LecturaRtf, LeeLoQueEsDelDocumentoYNadaMas) {
    const CasoLectura &c = GetParam();
    QTextDocument doc;
    sys::rtfToDocument(c.rtf, doc);
    EXPECT_EQ(doc.toPlainText(), c.texto) << c.rtf.toStdString();
    const auto contenido = Contenido(doc);
    ASSERT_FALSE(contenido.isEmpty());
    if (!c.fuente.isEmpty()) {
        // A first paragraph with no runs has nothing to index; a row like solo_par leaves font and
        // size unchecked.
        ASSERT_FALSE(contenido[0].isEmpty());
        EXPECT_EQ(contenido[0][0].fuente, c.fuente);
    }
    if (c.puntos > 0) {
        ASSERT_FALSE(contenido[0].isEmpty());
        EXPECT_DOUBLE_EQ(contenido[0][0].puntos, c.puntos);
    }
}

// Leaves the outer brace open: the row that uses it adds its body and the closing brace.
const QByteArray kFuentes =
    "{\\rtf1{\\fonttbl{\\f0\\froman{\\*\\panose 02020603050405020304}Liberation Serif"
    "{\\*\\falt Times New Roman};}}";

INSTANTIATE_TEST_SUITE_P(
    Casos, LecturaRtf,
    ::testing::Values(
        // The alternative name and the panose digits are no part of the font's name.
        CasoLectura{"falt_y_panose", kFuentes + "\\f0 Hola}", "Hola", "Liberation Serif", 0},
        CasoLectura{"falt_sin_asterisco", "{\\rtf1{\\fonttbl{\\f0 Arial{\\falt Helvetica};}}\\f0 x}", "x", "Arial", 0},
        // Binary data is skipped by its count, braces and backslashes included.
        CasoLectura{"bin",
                    QByteArray("{\\rtf1 a{\\*\\blipuid x}\\bin5 {}\\\x01\x00"
                               "b\\par c}",
                               41),
                    "ab\nc", "", 0},
        CasoLectura{"bin_que_pasa_del_final", "{\\rtf1 a\\bin99 xyz}", "a", "", 0},
        CasoLectura{"bin_tras_u", "{\\rtf1\\uc1 \\u8364\\bin2 ??b}", "€b", "", 0},
        // \u out of range names no character: its stand-in stays; NUL adds nothing.
        CasoLectura{"u_fuera_de_rango", "{\\rtf1 a\\u70000?b\\u-40000*c}", "a?b*c", "", 0},
        CasoLectura{"u_enorme", "{\\rtf1 a\\u99999999999999999999?b}", "a?b", "", 0},
        CasoLectura{"u_cero", "{\\rtf1 a\\u0?b}", "ab", "", 0},
        CasoLectura{"u_negativo", "{\\rtf1 \\u-3913?}", QString(QChar(0xF0B7)), "", 0},
        CasoLectura{"par_de_suplentes", "{\\rtf1 \\u-10179?\\u-8704?!}", QStringLiteral("😀!"), "", 0},
        CasoLectura{"suplente_solo", "{\\rtf1 a\\u-10179?b}", QStringLiteral("a\uFFFDb"), "", 0},
        CasoLectura{"nul",
                    QByteArray("{\\rtf1 a\x00"
                               "b\\'00c}",
                               16),
                    "abc", "", 0},
        // Sizes: none, zero or negative is the default; a huge one is held at 1638 points.
        CasoLectura{"fs_normal", "{\\rtf1\\fs21 a}", "a", "", 10.5},
        CasoLectura{"fs_cero", "{\\rtf1\\fs0 a}", "a", "", 12},
        CasoLectura{"fs_negativo", "{\\rtf1\\fs-20 a}", "a", "", 12},
        CasoLectura{"fs_enorme", "{\\rtf1\\fs99999999999 a}", "a", "", 1638},
        // The document ends at its closing brace.
        CasoLectura{"texto_tras_la_llave", "{\\rtf1 dentro}fuera{\\b otra}", "dentro", "", 0},
        CasoLectura{"blancos_antes", "  \r\n{\\rtf1 a}", "a", "", 0},
        // Paragraph marks: the last adds no paragraph, two in a row leave an empty one.
        CasoLectura{"par_final", "{\\rtf1 a\\par}", "a", "", 0},
        CasoLectura{"par_final_con_formato", "{\\rtf1 a\\par\\pard\\plain }", "a", "", 0},
        CasoLectura{"dos_par_finales", "{\\rtf1 a\\par\\par}", "a\n", "", 0},
        CasoLectura{"par_entre_textos", "{\\rtf1 a\\par b}", "a\nb", "", 0},
        CasoLectura{"solo_par", "{\\rtf1\\par}", "", "", 0},
        CasoLectura{"barra_salto", "{\\rtf1 a\\\nb\\\n}", "a\nb", "", 0}),
    [](const ::testing::TestParamInfo<CasoLectura> &i) { return std::string(i.param.nombre); });

TEST(Rtf, AnEmptyDocumentAndAnEmptyLastParagraphReadBack) {
    for (const QString &texto : {QString(), QStringLiteral("a\n"), QStringLiteral("\n\nb")}) {
        QTextDocument doc;
        doc.setPlainText(texto);
        QTextDocument leido;
        sys::rtfToDocument(sys::documentToRtf(doc), leido);
        EXPECT_EQ(leido.toPlainText(), texto);
        // A final \par adds no paragraph on reading, so an empty last paragraph is easily lost on
        // the way: "a\n" has two blocks and must not come back with one.
        EXPECT_EQ(leido.blockCount(), doc.blockCount());
    }
}

TEST(Rtf, TextThatIsNotRtfIsPlainText) {
    QTextDocument doc;
    // With no RTF opening, the braces and the trailing backslash are ordinary text and stay.
    sys::rtfToDocument(QByteArray("Nota {sin} formato\\"), doc);
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("Nota {sin} formato\\"));
    EXPECT_FALSE(sys::looksLikeRtf("Nota"));
    EXPECT_TRUE(sys::looksLikeRtf("  \r\n{\\rtf1}"));
}

}  // namespace
