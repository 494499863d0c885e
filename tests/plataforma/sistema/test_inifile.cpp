/*
 * Exercises sys::IniFile against real files in a temporary folder, comparing both the values it
 * reads and the exact bytes it leaves on disk. Most tests write a file, open it, change it through
 * the object and then read it again, either raw or with a second object so that the answer cannot
 * come from memory. By default a write reaches the disk at once; in buffered mode it waits for
 * updateFile or for the object's end. Files are Windows-1252, and a rewrite gives every line a
 * CRLF end.
 */
#include "plataforma/sistema/codepage.h"
#include "plataforma/sistema/inifile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// GoogleTest builds a new fixture for each test, so each has its own empty folder, which
// QTemporaryDir removes afterwards.
class IniFileTest : public ::testing::Test {
protected:
    QString path(const QString &name = QStringLiteral("prueba.ini")) const { return dir_.filePath(name); }

    // The QFile closes on return, so the bytes are on disk before an IniFile opens them. A failed
    // ASSERT here leaves only this helper, not the test that called it.
    void writeBytes(const QByteArray &bytes, const QString &name = QStringLiteral("prueba.ini")) const {
        QFile f(path(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A file that cannot be opened gives the same result as an empty one, so tests that care about
    // existence ask QFile::exists.
    QByteArray readBytes(const QString &name = QStringLiteral("prueba.ini")) const {
        QFile f(path(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir dir_;
};

// A file as a person or Windows would leave it: LF-only line ends, a comment, blanks
// around '=', keys outside sections, a line without '=', quotes and semicolons in values.
const QByteArray kHandWritten =
    "suelta=fuera de seccion\n"
    "; Rejillas de Tarvo\n"
    "[Rejilla Contratos]\n"
    "  Ancho = 120  \n"
    "Titulo=\"Contratos; vigentes\" \\n 'a'\n"
    "linea sin igual\n"
    "Vacio=\n"
    "\n"
    "[OTRA]\n"
    "ancho=7\n"
    "Texto=Espa\xf1"
    "a \x80\n";

TEST_F(IniFileTest, ReadsKeysWithoutRegardToCaseAndValuesVerbatim) {
    writeBytes(kHandWritten);
    const sys::IniFile ini(path());
    EXPECT_EQ(ini.readString("rejilla contratos", "ANCHO"), "120");
    EXPECT_EQ(ini.readInteger("REJILLA CONTRATOS", "ancho", -1), 120);
    EXPECT_EQ(ini.readString("Rejilla Contratos", "Titulo"), "\"Contratos; vigentes\" \\n 'a'");
    EXPECT_EQ(ini.readString("otra", "Texto"), QString::fromUtf8("España €"));
    EXPECT_TRUE(ini.valueExists("Rejilla Contratos", "vacio"));
    EXPECT_EQ(ini.readString("Rejilla Contratos", "Vacio", "x"), "");
    // Not keys: a line without '=', a key before any section, a comment.
    EXPECT_FALSE(ini.valueExists("Rejilla Contratos", "linea sin igual"));
    EXPECT_EQ(ini.readString("", "suelta", "nada"), "nada");
    // Names come in file order and with the file's own spelling, without the blanks that
    // surrounded them.
    EXPECT_EQ(ini.readSection("Rejilla Contratos"), QStringList({"Ancho", "Titulo", "Vacio"}));
    EXPECT_EQ(ini.readSections(), QStringList({"Rejilla Contratos", "OTRA"}));
    EXPECT_TRUE(ini.sectionExists("otra"));
    EXPECT_FALSE(ini.sectionExists("Otra Mas"));
    EXPECT_EQ(ini.readString("Otra", "Falta", "por defecto"), "por defecto");
}

// The replaced line keeps the key as the file spells it, "Ancho" and not "ANCHO", and loses its
// indentation and the blanks around '='. The comment, the loose key and the line without '=' stay
// where they were.
TEST_F(IniFileTest, RewriteKeepsEveryOtherLineAndWritesWindowsText) {
    writeBytes(kHandWritten);
    sys::IniFile ini(path());
    ASSERT_TRUE(ini.writeString("REJILLA CONTRATOS", "ANCHO", "95"));  // replaced in place
    ASSERT_TRUE(ini.writeString("rejilla contratos", "Nueva", "ñ"));   // before the blank line
    ASSERT_TRUE(ini.writeInteger("Columnas", "Total", -3));            // new section at the end
    const QByteArray expected =
        "suelta=fuera de seccion\r\n"
        "; Rejillas de Tarvo\r\n"
        "[Rejilla Contratos]\r\n"
        "Ancho=95\r\n"
        "Titulo=\"Contratos; vigentes\" \\n 'a'\r\n"
        "linea sin igual\r\n"
        "Vacio=\r\n"
        "Nueva=\xf1\r\n"
        "\r\n"
        "[OTRA]\r\n"
        "ancho=7\r\n"
        "Texto=Espa\xf1"
        "a \x80\r\n"
        "[Columnas]\r\n"
        "Total=-3\r\n";
    EXPECT_EQ(readBytes(), expected);
}

TEST_F(IniFileTest, MissingFileReadsEmptyAndTheFirstWriteCreatesIt) {
    sys::IniFile ini(path("nuevo.ini"));
    EXPECT_TRUE(ini.readSections().isEmpty());
    EXPECT_EQ(ini.readInteger("A", "b", 42), 42);
    // Reading alone must not create the file.
    EXPECT_FALSE(QFile::exists(path("nuevo.ini")));
    ASSERT_TRUE(ini.writeBool("Opciones", "Activo", true));
    EXPECT_EQ(readBytes("nuevo.ini"), QByteArray("[Opciones]\r\nActivo=1\r\n"));
    EXPECT_TRUE(sys::IniFile(path("nuevo.ini")).readBool("opciones", "activo"));
}

TEST_F(IniFileTest, WriteIntoAMissingFolderReportsFailure) {
    sys::IniFile ini(path("no/existe/x.ini"));
    EXPECT_FALSE(ini.writeString("A", "b", "c"));
    EXPECT_EQ(ini.readString("A", "b"), "c");  // kept in memory
}

TEST_F(IniFileTest, WriteToAReadOnlyFileReportsFailure) {
    if (::geteuid() == 0) GTEST_SKIP() << "file permissions do not bind the superuser";
    writeBytes("[A]\r\nb=1\r\n");
    QFile::setPermissions(path(), QFileDevice::ReadOwner);
    // The folder is locked too, because replacing a file by renaming another over it needs write
    // permission on the folder, not on the file.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    sys::IniFile ini(path());
    EXPECT_FALSE(ini.writeString("A", "b", "2"));
    // Write permission on the folder is given back so that QTemporaryDir can delete what is
    // inside.
    QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readBytes(), QByteArray("[A]\r\nb=1\r\n"));
}

// The default -99 appears nowhere in the file, so getting it proves the text was not taken as an
// integer. "$1F" and "0x10" are both hexadecimal, 31 and 16, while "1.5" is refused and not cut to
// 1.
TEST_F(IniFileTest, IntegersAndBooleans) {
    writeBytes("[N]\nd=12\nneg= -3 \nhex=$1F\nhex2=0x10\ntexto=abc\nvacio=\ndec=1.5\nno=0\nverdad=true\n");
    const sys::IniFile ini(path());
    const struct {
        const char *key;
        int expected;
    } cases[] = {{"d", 12},      {"neg", -3},  {"hex", 31},    {"hex2", 16}, {"texto", -99},
                 {"vacio", -99}, {"dec", -99}, {"falta", -99}, {"no", 0}};
    for (const auto &c : cases) EXPECT_EQ(ini.readInteger("N", c.key, -99), c.expected) << c.key;
    EXPECT_TRUE(ini.readBool("N", "d"));
    EXPECT_FALSE(ini.readBool("N", "no", true));
    EXPECT_TRUE(ini.readBool("N", "verdad", true));  // not an integer: the default
    EXPECT_FALSE(ini.readBool("N", "verdad", false));
}

// [A] and [a] form one section with [B] between them, so lookups and deletions must cover both
// blocks.
TEST_F(IniFileTest, SectionsOfTheSameNameReadAsOne) {
    writeBytes("[A]\nx=1\n[B]\nx=2\n[a]\ny=3\nX=4\n");
    sys::IniFile ini(path());
    EXPECT_EQ(ini.readString("A", "x"), "1");  // the first occurrence wins
    EXPECT_EQ(ini.readString("A", "y"), "3");
    EXPECT_EQ(ini.readSection("a"), QStringList({"x", "y"}));
    EXPECT_EQ(ini.readSections(), QStringList({"A", "B"}));

    // Both x=1 and X=4 must go; if only the first went, the key would reappear with the value 4.
    ASSERT_TRUE(ini.deleteKey("A", "X"));  // every line of the key goes
    EXPECT_FALSE(ini.valueExists("A", "x"));
    EXPECT_EQ(ini.readString("B", "x"), "2");

    ASSERT_TRUE(ini.eraseSection("a"));
    EXPECT_FALSE(ini.sectionExists("A"));
    EXPECT_EQ(readBytes(), QByteArray("[B]\r\nx=2\r\n"));
}

// Having nothing to remove counts as success. The bare LF proves the file was left alone, since a
// rewrite would have made it CRLF.
TEST_F(IniFileTest, EraseAndDeleteOfMissingThingsChangeNothing) {
    writeBytes("[A]\nx=1\n");
    sys::IniFile ini(path());
    EXPECT_TRUE(ini.eraseSection("Z"));
    EXPECT_TRUE(ini.deleteKey("A", "z"));
    EXPECT_EQ(readBytes(), QByteArray("[A]\nx=1\n"));  // not even rewritten
}

TEST_F(IniFileTest, AddSectionCreatesAnEmptyOne) {
    sys::IniFile ini(path());
    ASSERT_TRUE(ini.addSection("Vacia"));
    // The name differs only in case, so this succeeds without adding a second header.
    ASSERT_TRUE(ini.addSection("VACIA"));
    EXPECT_TRUE(sys::IniFile(path()).sectionExists("vacia"));
    EXPECT_EQ(readBytes(), QByteArray("[Vacia]\r\n"));
}

// Each line break becomes one blank, with CRLF counted as a single break, so "[B]" stays within
// the value's line.
TEST_F(IniFileTest, ALineBreakInAValueCannotStartANewSection) {
    sys::IniFile ini(path());
    ASSERT_TRUE(ini.writeString("A", "filtro", "uno\r\n[B]\nclave=2"));
    const sys::IniFile again(path());
    EXPECT_EQ(again.readSections(), QStringList({"A"}));
    EXPECT_EQ(again.readString("A", "filtro"), "uno [B] clave=2");
}

// A '=' in a key would move the split between key and value, a leading ';' would turn the line
// into a comment, and a ']' would end the header early. A refused write does not create the file
// either.
TEST_F(IniFileTest, NamesTheFileCannotHoldAreRefused) {
    sys::IniFile ini(path());
    EXPECT_FALSE(ini.writeString("A", "a=b", "1"));
    EXPECT_FALSE(ini.writeString("A", "", "1"));
    EXPECT_FALSE(ini.writeString("A", ";comentario", "1"));
    EXPECT_FALSE(ini.writeString("A]", "k", "1"));
    EXPECT_FALSE(ini.writeString("", "k", "1"));
    EXPECT_FALSE(QFile::exists(path()));
}

// Both objects are made before anything is written, so each write must start from what the file
// holds by then. If second wrote only what it saw when it was made, "uno" would be lost.
TEST_F(IniFileTest, TwoObjectsOnOneFileDoNotUndoEachOther) {
    sys::IniFile first(path());
    sys::IniFile second(path());
    ASSERT_TRUE(first.writeString("A", "uno", "1"));
    ASSERT_TRUE(second.writeString("A", "dos", "2"));
    ASSERT_TRUE(first.writeString("B", "tres", "3"));
    const sys::IniFile check(path());
    EXPECT_EQ(check.readString("A", "uno"), "1");
    EXPECT_EQ(check.readString("A", "dos"), "2");
    EXPECT_EQ(check.readString("B", "tres"), "3");
    EXPECT_EQ(second.readString("B", "tres"), "3");  // reads see the other's write
}

// The inner block ends the object's life before the last check, with "y" still unsaved at that
// point.
TEST_F(IniFileTest, BufferedWritesWaitForUpdateFile) {
    {
        sys::IniFile ini(path(), sys::IniFile::Mode::Buffered);
        ASSERT_TRUE(ini.writeString("A", "x", "1"));
        EXPECT_FALSE(QFile::exists(path()));
        ASSERT_TRUE(ini.updateFile());
        EXPECT_EQ(readBytes(), QByteArray("[A]\r\nx=1\r\n"));
        ASSERT_TRUE(ini.writeString("A", "y", "2"));
        EXPECT_EQ(readBytes(), QByteArray("[A]\r\nx=1\r\n"));
    }  // pending changes are written when the object goes
    EXPECT_EQ(readBytes(), QByteArray("[A]\r\nx=1\r\ny=2\r\n"));
}

TEST_F(IniFileTest, EverySpanishCharacterSurvivesTheRoundTrip) {
    const QString text = QString::fromUtf8("áéíóúüñÁÉÍÓÚÜÑ¿¡ºª€çÇ·");
    {
        sys::IniFile ini(path());
        ASSERT_TRUE(ini.writeString(QString::fromUtf8("Sección"), QString::fromUtf8("Año"), text));
    }
    // Section and key names are encoded like values: 'ó' becomes the single byte 0xF3 and 'ñ'
    // 0xF1.
    EXPECT_EQ(readBytes(), QByteArray("[Secci\xf3n]\r\nA\xf1o=") + sys::toWindows1252(text) + "\r\n");
    const sys::IniFile again(path());
    // Ignoring case must work for accented letters as well, so "AÑO" has to find "Año".
    EXPECT_EQ(again.readString(QString::fromUtf8("SECCIÓN"), QString::fromUtf8("AÑO")), text);
}

TEST_F(IniFileTest, ReloadDropsUnsavedChanges) {
    writeBytes("[A]\nx=1\n");
    // Buffered mode is needed here: in the default mode the write would already be in the file and
    // reload would read 2.
    sys::IniFile ini(path(), sys::IniFile::Mode::Buffered);
    ini.writeString("A", "x", "2");
    ini.reload();
    EXPECT_EQ(ini.readString("A", "x"), "1");
}

}  // namespace
