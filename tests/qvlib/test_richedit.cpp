// The rich-text editor's default style per user: read on opening, applied with
// "Aplicar", saved with "Guardar Letra por Defecto"; the help of each program.
#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvPerfil.h"
#include "qvlib/qvServicios.h"
#include "qvlib/wwRichEditForm.h"
#include "tests/fixture/fixture.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>
#include <QToolButton>

#include <gtest/gtest.h>

namespace {

// Drives the rich-text dialog through its own widgets and follows a style between the ini files of
// the install folder, the toolbar, the default boxes and the editor. Tests plant ini keys with
// escribir before calling Preparar, because that is where the form picks its style file and reads
// it; leer then shows what a save left on disk. Program profile, services and dialog script are
// process-wide, so the fixture resets them around each test. The remaining tests cover colour
// text, the caption, the help and how the buttons close the dialog.
class RichEditTest : public tarvo::test::TarvoTest {
protected:
    void SetUp() override {
        TarvoTest::SetUp();
        qv::RestablecerServicios();
        qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
        ui::DialogService::instance().setScript({});
        ui::DialogService::instance().clearRecord();
    }
    void TearDown() override {
        // The help test switches the profile and can stop half-way at an ASSERT, so the reset
        // belongs here and not at the end of that test.
        qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
        ui::DialogService::instance().clearScript();
        TarvoTest::TearDown();
    }
    static void escribir(const QString &fichero, const QString &seccion, const QList<QPair<QString, QString>> &claves) {
        sys::IniFile ini(sys::installFile(fichero));
        for (const auto &c : claves) ini.writeString(seccion, c.first, c.second);
    }
    // The "?" comes back when the key is absent, which keeps a key that was not saved apart from
    // one saved empty.
    static QString leer(const QString &fichero, const QString &clave) {
        return sys::IniFile(sys::installFile(fichero))
            .readString(QStringLiteral("ConfiguracionRTF"), clave, QStringLiteral("?"));
    }
};

TEST_F(RichEditTest, WithoutAUserFileTheDefaultStyleFileIsAppliedOnOpening) {
    // No UsuarioRTF.ini is planted, so the form falls back to the file without a user in its name.
    // fsItalic is missing here, and a missing flag has to read as off.
    escribir(QStringLiteral("EscritorioKLSQL.ini"), QStringLiteral("ConfiguracionRTF"),
             {{"Font", "Courier New"}, {"Size", "14"}, {"Color", "clRed"}, {"fsBold", "1"}, {"fsUnderline", "1"}});
    TwwRichEditForm f;
    f.EstablecerRTF("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Nota\\par}");
    f.Preparar();
    EXPECT_EQ(f.FicheroEstilo(), sys::installFile(QStringLiteral("EscritorioKLSQL.ini")));
    // These look at the font of the widget, not at the text loaded above, which brings its own
    // Arial at 10 points (\fs20 counts half points).
    EXPECT_EQ(f.Editor->font().family(), QStringLiteral("Courier New"));
    EXPECT_EQ(f.Editor->font().pointSize(), 14);
    EXPECT_TRUE(f.Editor->font().bold());
    EXPECT_FALSE(f.Editor->font().italic());
    EXPECT_TRUE(f.Editor->font().underline());
    EXPECT_EQ(f.Editor->palette().color(QPalette::Text), QColor(255, 0, 0));
    EXPECT_EQ(f.FontNameComboDefecto->currentText(), QStringLiteral("Courier New"));
    EXPECT_EQ(f.FontSizeComboDefecto->currentText(), QStringLiteral("14"));
    // characterCount includes the closing paragraph separator: "Nota" counts 5, so the last
    // position is 4.
    EXPECT_EQ(f.Editor->textCursor().position(), f.Editor->document()->characterCount() - 1);  // caret at the end
}

// The style file name is EscritorioKLSQL plus the Usuario value plus .ini, here
// EscritorioKLSQLMGARCIA.ini. ArticuloNuevo decides whether that style reaches the editor, and the
// match is exact: "si" in lower case counts as a no.
TEST_F(RichEditTest, TheUserFileChoosesTheStyleFileAndArticuloNuevoCanKeepTheEditorsFont) {
    struct Caso {
        const char *articuloNuevo;
        bool aplicado;
    } casos[] = {{"SI", true}, {"NO", false}, {"si", false}};
    escribir(QStringLiteral("EscritorioKLSQLMGARCIA.ini"), QStringLiteral("ConfiguracionRTF"),
             {{"Font", "Courier New"}, {"Size", "16"}, {"Color", "$00008000"}, {"fsItalic", "1"}});
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.articuloNuevo);
        escribir(QStringLiteral("UsuarioRTF.ini"), QStringLiteral("RTF"),
                 {{"Usuario", "MGARCIA"}, {"ArticuloNuevo", QLatin1String(c.articuloNuevo)}});
        TwwRichEditForm f;
        // An upright 11-point font set before Preparar tells the two outcomes apart: 16 and italic
        // when the style is applied, 11 and upright when the editor keeps its own.
        QFont propia(QStringLiteral("DejaVu Sans"));
        propia.setPointSize(11);
        f.Editor->setFont(propia);
        f.Preparar();
        EXPECT_EQ(f.FicheroEstilo(), sys::installFile(QStringLiteral("EscritorioKLSQLMGARCIA.ini")));
        EXPECT_EQ(f.Editor->font().pointSize(), c.aplicado ? 16 : 11);
        EXPECT_EQ(f.Editor->font().italic(), c.aplicado);
        // The default boxes show the stored style in every case.
        EXPECT_EQ(f.FontNameComboDefecto->currentText(), QStringLiteral("Courier New"));
        EXPECT_EQ(f.FontSizeComboDefecto->currentText(), QStringLiteral("16"));
    }
}

TEST_F(RichEditTest, SavingWritesTheToolbarStyleAndAplicarGivesItToTheSelection) {
    escribir(QStringLiteral("UsuarioRTF.ini"), QStringLiteral("RTF"), {{"Usuario", "ANA"}});
    TwwRichEditForm f;
    // "primero" takes positions 0 to 7 and "segundo" 8 to 15; the selections below depend on these
    // numbers.
    f.Editor->setPlainText(QStringLiteral("primero segundo"));
    f.Preparar();
    // The first word in blue; the toolbar shows Courier New 20 with bold alone down.
    QTextCursor c = f.Editor->textCursor();
    c.setPosition(0);
    c.setPosition(7, QTextCursor::KeepAnchor);
    QTextCharFormat azul;
    azul.setForeground(QColor(0, 0, 255));
    c.mergeCharFormat(azul);
    // textCursor gave a copy, so the selection reaches the editor only when the cursor is set
    // back.
    f.Editor->setTextCursor(c);
    f.FontNameCombo->setCurrentText(QStringLiteral("Courier New"));
    f.FontSizeCombo->setCurrentText(QStringLiteral("20"));
    f.BoldButton->setChecked(true);
    f.ItalicButton->setChecked(false);
    f.UnderlineButton->setChecked(false);
    f.BotonGuardarDefecto->click();
    const QString fichero = QStringLiteral("EscritorioKLSQLANA.ini");
    EXPECT_EQ(leer(fichero, QStringLiteral("Font")), QStringLiteral("Courier New"));
    EXPECT_EQ(leer(fichero, QStringLiteral("Size")), QStringLiteral("20"));
    // The test sets blue nowhere but on the selected word, so the saved colour has to come from
    // the text.
    EXPECT_EQ(leer(fichero, QStringLiteral("Color")), QStringLiteral("clBlue"));
    EXPECT_EQ(leer(fichero, QStringLiteral("fsBold")), QStringLiteral("1"));
    EXPECT_EQ(leer(fichero, QStringLiteral("fsItalic")), QStringLiteral("0"));
    EXPECT_EQ(leer(fichero, QStringLiteral("fsUnderline")), QStringLiteral("0"));
    EXPECT_EQ(f.FontNameComboDefecto->currentText(), QStringLiteral("Courier New"));

    // "Aplicar" on the second word, with the bold button up.
    c.setPosition(8);
    c.setPosition(15, QTextCursor::KeepAnchor);
    f.Editor->setTextCursor(c);
    // The button goes up after the save, so the bold expected below has to come from the stored
    // style, not from the toolbar.
    f.BoldButton->setChecked(false);
    f.BotonAplicar->click();
    QTextCursor mira(f.Editor->document());
    // charFormat describes the character before the position: 12 reads the "u" of "segundo", and 3
    // further down the "i" of "primero".
    mira.setPosition(12);
    const QTextCharFormat aplicado = mira.charFormat();
    EXPECT_EQ(aplicado.fontFamilies().toStringList().value(0), QStringLiteral("Courier New"));
    EXPECT_EQ(aplicado.fontPointSize(), 20);
    EXPECT_EQ(aplicado.foreground().color(), QColor(0, 0, 255));
    EXPECT_TRUE(aplicado.fontWeight() >= QFont::Bold);
    EXPECT_FALSE(aplicado.fontItalic());
    // The first word kept its own size.
    mira.setPosition(3);
    EXPECT_NE(mira.charFormat().fontPointSize(), 20);

    // A new dialog of the same user starts from what was saved.
    TwwRichEditForm otro;
    otro.Preparar();
    EXPECT_EQ(otro.Editor->font().pointSize(), 20);
    EXPECT_TRUE(otro.Editor->font().bold());
    EXPECT_EQ(otro.Editor->palette().color(QPalette::Text), QColor(0, 0, 255));
}

TEST_F(RichEditTest, ASizeThatIsNotANumberStopsTheOpening) {
    escribir(QStringLiteral("EscritorioKLSQL.ini"), QStringLiteral("ConfiguracionRTF"), {{"Size", "grande"}});
    TwwRichEditForm f;
    // The error leaves Preparar instead of being replaced by a default size; any exception type
    // will do.
    EXPECT_ANY_THROW(f.Preparar());
}

TEST_F(RichEditTest, ColoursAreWrittenByNameOrNumber) {
    // The number form puts blue first and red last: 0x12, 0x34, 0x56 for red, green and blue
    // become $00563412.
    struct Caso {
        QColor color;
        const char *texto;
    } casos[] = {{Qt::black, "clBlack"},
                 {QColor(255, 0, 0), "clRed"},
                 {QColor(0, 0, 128), "clNavy"},
                 {QColor(0x12, 0x34, 0x56), "$00563412"}};
    for (const Caso &c : casos) {
        EXPECT_EQ(ColorATexto(c.color), QLatin1String(c.texto));
        EXPECT_EQ(TextoAColor(QLatin1String(c.texto)), c.color);
    }
    // Plain decimal is read too: 255 fills the lowest byte, which is red. An unknown name gives
    // black rather than an error.
    EXPECT_EQ(TextoAColor(QStringLiteral("255")), QColor(255, 0, 0));
    EXPECT_EQ(TextoAColor(QStringLiteral("clNoExiste")), QColor(Qt::black));
}

// The programs speak Spanish: so does the editor's caption.
TEST_F(RichEditTest, TheCaptionIsSpanish) {
    TwwRichEditForm f;
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Editar texto enriquecido"));
}

TEST_F(RichEditTest, HelpTextDependsOnTheProgramAndTheButtonsCloseAsTheySay) {
    for (auto perfil : {qv::PerfilPrograma::Modulo, qv::PerfilPrograma::Analitica}) {
        qv::EstablecerPerfilPrograma(perfil);
        ui::DialogService::instance().clearRecord();
        TwwRichEditForm f;
        f.BotonAyuda->click();
        const auto &r = ui::DialogService::instance().record();
        ASSERT_EQ(r.size(), 1);
        if (perfil == qv::PerfilPrograma::Analitica)
            EXPECT_TRUE(r[0].text.startsWith(QStringLiteral("\r\n  Guardar Letra por Defecto \r\n")))
                << r[0].text.toStdString();
        else
            EXPECT_TRUE(r[0].text.startsWith(QStringLiteral("\r\n  DESCRIPCIÓN del ARTÍCULO \r\n")))
                << r[0].text.toStdString();
        EXPECT_TRUE(r[0].text.endsWith(QStringLiteral("se guarda en EscritorioKLSQLUSUARIO.ini")));
    }
    qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
    TwwRichEditForm f;
    int preguntas = 0;
    bool dejar = false;
    // Returning false keeps the dialog open. Both variables are captured by reference, so the test
    // can change the answer between two attempts on the same form.
    f.OnSaveAndExit = [&](TwwRichEditForm &) {
        ++preguntas;
        return dejar;
    };
    f.show();
    f.BotonAceptar->click();
    EXPECT_EQ(preguntas, 1);
    EXPECT_TRUE(f.isVisible());  // vetoed
    dejar = true;
    // Now the answer is yes, and this time the menu action is used. A QDialog starts with the
    // result Rejected, so Accepted shows that the close went through.
    f.GuardarySalir1->trigger();
    EXPECT_EQ(f.result(), QDialog::Accepted);
    TwwRichEditForm g;
    g.show();
    g.BotonCancelar->click();
    EXPECT_EQ(g.result(), QDialog::Rejected);
}

}  // namespace
