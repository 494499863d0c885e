/*
 * Checks the conversion between Windows-1252 bytes and QString in both directions, and the lookup
 * that turns a Firebird character set name into a QTextCodec. The lookup is compared with Qt's own
 * codecs by name and then used to decode bytes where the encodings disagree. The tests share no
 * state.
 */
#include "plataforma/sistema/codepage.h"

#include <QTextCodec>

#include <gtest/gtest.h>

namespace {

// Byte 0 is included, so the length must come from the QByteArray and not from a terminator. Five
// byte values have no character in Windows-1252 (0x81 is one), yet each must still give one QChar
// and come back unchanged.
TEST(Windows1252, EveryByteSurvivesTheRoundTrip) {
    QByteArray all;
    for (int i = 0; i < 256; ++i) all.append(char(i));
    const QString text = sys::fromWindows1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(sys::toWindows1252(text), all);
}

TEST(Windows1252, TheCharactersThatDifferFromLatin1) {
    EXPECT_EQ(sys::fromWindows1252("\x80"), QString::fromUtf8("€"));
    EXPECT_EQ(sys::fromWindows1252("\x9c"), QString::fromUtf8("œ"));
    // The literal is split because a hex escape takes in every hex digit that follows: "\x93a"
    // would be read as one escape.
    EXPECT_EQ(sys::fromWindows1252("\x93"
                                   "a\x94"),
              QString::fromUtf8("“a”"));
    EXPECT_EQ(sys::fromWindows1252("Espa\xf1"
                                   "a \xd1"),
              QString::fromUtf8("España Ñ"));
    EXPECT_EQ(sys::toWindows1252(QString::fromUtf8("€ñ")), QByteArray("\x80\xf1"));
    EXPECT_EQ(sys::toWindows1252(QString::fromUtf8("łж")), QByteArray("??"));  // not in the code page
}

TEST(CodecFor, FirebirdCharacterSetNames) {
    const struct {
        const char *name;
        const char *codec;  // nullptr: none
    } cases[] = {
        {"NONE", "windows-1252"},    {"", "windows-1252"},         {"ASCII", "windows-1252"},
        {"WIN1252", "windows-1252"}, {"win_1252", "windows-1252"}, {"ISO8859_1", "ISO-8859-1"},
        {"iso8859_1", "ISO-8859-1"}, {"LATIN1", "ISO-8859-1"},     {"ISO8859_15", "ISO-8859-15"},
        {"UTF8", "UTF-8"},           {"utf-8", "UTF-8"},           {"UNICODE_FSS", "UTF-8"},
        {"WIN1250", "windows-1250"}, {"OCTETS", nullptr},          {"KLINGON", nullptr},
    };
    for (const auto &c : cases) {
        QTextCodec *codec = sys::codecFor(QString::fromLatin1(c.name));
        if (!c.codec) {
            EXPECT_EQ(codec, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(codec, nullptr) << c.name;
        // Pointers are compared, so codecFor must return the very object Qt returns for that name.
        EXPECT_EQ(codec, QTextCodec::codecForName(c.codec)) << c.name;
    }
}

TEST(CodecFor, Iso8859And1252DifferWhereTheyShould) {
    const QByteArray euro("\x80");
    EXPECT_EQ(sys::codecFor("NONE")->toUnicode(euro), QString::fromUtf8("€"));
    EXPECT_EQ(sys::codecFor("ISO8859_1")->toUnicode(euro), QString(QChar(0x80)));
    EXPECT_EQ(sys::codecFor("UTF8")->toUnicode("a\xc3\xb1o"), QString::fromUtf8("año"));
}

}  // namespace
