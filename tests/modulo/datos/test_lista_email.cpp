// The preview's settings file and the e-mail of a report: defaults whether the
// file exists or not, printing and sending only once it exists, and the mail
// program started only after the PDF is there, without our passwords.
#include "modulo/datos/ListaDireccionesEMail.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/paths.h"
#include "plataforma/sistema/process.h"
#include "plataforma/ui/dialogservice.h"
#include "tests/fixture/fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

class ListaEMail : public tarvo::test::TarvoTest {
protected:
    QString enCasa(const QString &n) const { return QDir(home()).filePath(n); }
    void escribir(const QString &ruta, const QByteArray &b) {
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(b);
    }
    // The mail program copies its attachment where the test can see it.
    void programaQueCopia() {
        sys::IniFile ini(sys::installFile("Tarvo.ini"));
        ini.writeString("Correo", "Programa", QStringLiteral("cp %a \"%1\"").arg(enCasa("enviado.pdf")));
    }
};

TEST_F(ListaEMail, ValoresPorDefectoConYSinFichero) {
    ASSERT_FALSE(QFile::exists(RutaListaDireccionesEMail()));
    TPreferenciasPrevisualizacion p = LeerPreferenciasPrevisualizacion();
    EXPECT_TRUE(p.PuedeImprimir);
    EXPECT_TRUE(p.PuedeGuardar);
    EXPECT_EQ(p.IndiceFiltroQRDefecto, 1);
    EXPECT_EQ(p.MostrarImprimir, 1);
    EXPECT_EQ(p.GestionDocumental, 0);
    // The same rule when the file exists without the keys.
    escribir(RutaListaDireccionesEMail(), "[Configuracion]\r\nAjustarPantalla=1\r\n");
    p = LeerPreferenciasPrevisualizacion();
    EXPECT_TRUE(p.PuedeImprimir);
    EXPECT_TRUE(p.PuedeGuardar);
    EXPECT_EQ(p.AjustarPantalla, 1);
    escribir(RutaListaDireccionesEMail(), "[Configuracion]\r\nPuedeImprimir=0\r\nOtra=x\r\n");
    EXPECT_FALSE(LeerPreferenciasPrevisualizacion().PuedeImprimir);

    // The print dialogs write their keys one by one; other keys stay.
    EscribirSalidaEMail("/tmp/x.pdf", 0);
    EscribirSalidaPantalla(0);
    const sys::IniFile ini(RutaListaDireccionesEMail());
    EXPECT_EQ(ini.readString("Configuracion", "NombreArchivo"), "/tmp/x.pdf");
    EXPECT_EQ(ini.readString("Configuracion", "IndiceFiltroQRDefecto"), "0");
    EXPECT_TRUE(ini.valueExists("Configuracion", "AsuntoEMail"));
    EXPECT_EQ(ini.readString("Configuracion", "Otra"), "x");
}

// The output a print dialog chose, in a settings file that cannot be written:
// the notice says so, with the file and why.
TEST_F(ListaEMail, LaSalidaQueNoSePuedeGuardarSeAvisa) {
    const struct {
        const char *nombre;
        std::function<void()> escribir;
        const char *ajuste;
    } casos[] = {
        {"pantalla", [] { EscribirSalidaPantalla(0); }, "la salida elegida para el informe"},
        {"correo", [] { EscribirSalidaEMail("/tmp/x.pdf", 2); },
         "el fichero y la salida por correo elegidos para el informe"},
    };
    const QByteArray casa = qgetenv("TARVO_HOME");
    auto &dialogos = ui::DialogService::instance();
    dialogos.setScript({});
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The installation folder lies under a plain file: no write there succeeds, not even as root.
        QTemporaryDir tmp;
        escribir(tmp.filePath("fichero"), "");
        qputenv("TARVO_HOME", QFile::encodeName(tmp.filePath("fichero/instalacion")));
        dialogos.clearRecord();
        c.escribir();
        qputenv("TARVO_HOME", casa);
        EXPECT_EQ(dialogos.record().size(), 1);
        if (dialogos.record().isEmpty()) continue;
        const ui::ShownDialog &d = dialogos.record()[0];
        EXPECT_EQ(d.kind, ui::DialogKind::Notice);
        EXPECT_EQ(d.title, "Aviso");
        EXPECT_TRUE(d.text.startsWith(QStringLiteral("No se ha podido guardar %1.").arg(QString::fromUtf8(c.ajuste))))
            << d.text.toStdString();
        EXPECT_TRUE(d.text.contains("fichero/instalacion/ListaDireccionesEMail.ini")) << d.text.toStdString();
        EXPECT_TRUE(d.text.contains("una parte de la ruta no es una carpeta")) << d.text.toStdString();
    }
    dialogos.clearScript();
}

TEST_F(ListaEMail, ExtensionesYAdjunto) {
    EXPECT_EQ(ExtensionIndiceExportacion(0), ".QRP");
    EXPECT_EQ(ExtensionIndiceExportacion(2), ".pdf");
    EXPECT_EQ(ExtensionIndiceExportacion(10), ".wmf");
    EXPECT_EQ(ExtensionIndiceExportacion(11), ".pdf");
    EXPECT_EQ(ExtensionIndiceExportacion(-1), ".pdf");
    EXPECT_EQ(FicheroAdjuntoEMail("Contratos/2025"), QDir(sys::installFolder()).filePath("Contratos-2025.pdf"));
    EXPECT_EQ(FicheroAdjuntoEMail(""), QDir(sys::installFolder()).filePath("Plantilla.pdf"));
}

TEST_F(ListaEMail, SinPdfEscritoNoSeIniciaElCorreo) {
    programaQueCopia();
    // The dialog named the file with the kit's extension, and an old PDF of that name is there.
    EscribirSalidaEMail(enCasa("Listado.QRP"), 0);
    escribir(enCasa("Listado.pdf"), "informe viejo");
    // The export fails: nothing is started, and the old file is not left to be sent.
    EXPECT_THROW(EnviarInformePorEMail([](const QString &) { throw std::runtime_error("sin impresora"); }),
                 std::runtime_error);
    EXPECT_FALSE(QFile::exists(enCasa("Listado.pdf")));
    // An export that writes nothing is no attachment either.
    EXPECT_THROW(EnviarInformePorEMail([](const QString &) {}), std::runtime_error);
    // Without the right to save, nothing is written.
    sys::IniFile(RutaListaDireccionesEMail()).writeBool("Configuracion", "PuedeGuardar", false);
    bool escrito = false;
    EXPECT_THROW(EnviarInformePorEMail([&](const QString &) { escrito = true; }), std::runtime_error);
    EXPECT_FALSE(escrito);
    EXPECT_FALSE(QFile::exists(enCasa("enviado.pdf")));
}

TEST_F(ListaEMail, ConPdfEscritoSeEnviaYSeAnota) {
    programaQueCopia();
    EscribirSalidaEMail(enCasa("Listado.QRP"), 0);
    const QString adjunto = EnviarInformePorEMail([this](const QString &ruta) { escribir(ruta, "%PDF-1.4 nuevo"); });
    EXPECT_EQ(adjunto, enCasa("Listado.pdf"));
    EXPECT_EQ(sys::IniFile(RutaListaDireccionesEMail()).readString("Configuracion", "RutaAdjunto"), adjunto);
    ASSERT_TRUE(QTest::qWaitFor([this] { return QFile::exists(enCasa("enviado.pdf")); }, 10000));
    QFile f(enCasa("enviado.pdf"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo(f).size() > 0; }, 10000));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "%PDF-1.4 nuevo");
}

// Printing and sending wait for the file: until the administrator makes it,
// both are refused; saving takes the defaults. With the file, its keys rule.
TEST_F(ListaEMail, SinElFicheroNoSeImprimeNiSeEnvia) {
    const struct {
        const char *nombre;
        const char *contenido;  // null: no file
        bool imprimir, guardar, enviar;
    } casos[] = {
        {"sin fichero", nullptr, false, true, false},
        {"fichero sin las claves", "[Configuracion]\r\nAjustarPantalla=1\r\n", true, true, true},
        {"sin imprimir", "[Configuracion]\r\nPuedeImprimir=0\r\n", false, true, true},
        {"sin guardar", "[Configuracion]\r\nPuedeGuardar=0\r\n", true, false, false},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        QFile::remove(RutaListaDireccionesEMail());
        if (c.contenido) escribir(RutaListaDireccionesEMail(), c.contenido);
        const rpt::PreviewRights r = DerechosPrevisualizacion();
        EXPECT_EQ(r.canPrint, c.imprimir);
        EXPECT_EQ(r.canSave, c.guardar);
        EXPECT_EQ(r.canSend, c.enviar);
    }
    // Sending without the file writes and starts nothing, and says why.
    programaQueCopia();
    QFile::remove(RutaListaDireccionesEMail());
    bool escrito = false;
    try {
        EnviarInformePorEMail([&](const QString &) { escrito = true; }, [] { return QStringLiteral("/tmp/no.pdf"); });
        ADD_FAILURE() << "sent";
    } catch (const std::runtime_error &e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), TextoSinPermisoGuardar());
    }
    EXPECT_FALSE(escrito);
    EXPECT_FALSE(QFile::exists(RutaListaDireccionesEMail()));
    EXPECT_FALSE(QFile::exists(enCasa("enviado.pdf")));
}

// The mail program gets our environment without the host's passwords nor the
// analytics' one: it is shown what it writes of its environment.
TEST_F(ListaEMail, ElProgramaDeCorreoNoRecibeNingunaClave) {
    QMap<QString, QByteArray> antes;
    for (const QString &n : sys::secretVariables()) {
        antes.insert(n, qgetenv(n.toLatin1().constData()));
        qputenv(n.toLatin1().constData(), "secreto");
    }
    const QString entorno = enCasa("entorno.txt");
    const QString programa = enCasa("correo");
    escribir(programa, QStringLiteral("#!/bin/sh\nenv > '%1.tmp'\nmv '%1.tmp' '%1'\n").arg(entorno).toLocal8Bit());
    QFile::setPermissions(programa, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    sys::IniFile(sys::installFile("Tarvo.ini")).writeString("Correo", "Programa", programa);
    EscribirSalidaEMail(enCasa("Listado.QRP"), 0);
    EnviarInformePorEMail([this](const QString &ruta) { escribir(ruta, "%PDF-1.4"); });
    const bool llego = QTest::qWaitFor([&] { return QFile::exists(entorno); }, 10000);
    for (auto it = antes.begin(); it != antes.end(); ++it) {
        if (it.value().isNull())
            qunsetenv(it.key().toLatin1().constData());
        else
            qputenv(it.key().toLatin1().constData(), it.value());
    }
    ASSERT_TRUE(llego);
    QFile f(entorno);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QStringList lineas = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'));
    EXPECT_TRUE(lineas.contains(QStringLiteral("TARVO_HOME=") + qEnvironmentVariable("TARVO_HOME")));
    for (const QString &n : sys::secretVariables()) {
        for (const QString &l : lineas) EXPECT_FALSE(l.startsWith(n + QLatin1Char('='))) << l.toStdString();
    }
}

TEST_F(ListaEMail, ProgramaDeCorreo) {
    // The setting, with its markers.
    sys::IniFile ini(sys::installFile("Tarvo.ini"));
    ini.writeString("Correo", "Programa", "correo --asunto %s");
    sys::MailCommand c = sys::mailProgramCommand("Asunto con blancos", "/tmp/a b.pdf", home());
    EXPECT_EQ(c.arguments, (QStringList{"correo", "--asunto", "Asunto con blancos", "/tmp/a b.pdf"}));
    // Without it, the host's program in its folder, started there without arguments.
    ini.deleteKey("Correo", "Programa");
    escribir(enCasa("Kelvo_GestorEmails"), "#!/bin/true\n");
    QFile::setPermissions(enCasa("Kelvo_GestorEmails"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    c = sys::mailProgramCommand("S", "/tmp/a.pdf", home());
    EXPECT_EQ(c.arguments, QStringList{QFileInfo(enCasa("Kelvo_GestorEmails")).absoluteFilePath()});
    EXPECT_EQ(c.workingDir, QFileInfo(home()).absoluteFilePath());
    // Else the desktop's mail client.
    QFile::remove(enCasa("Kelvo_GestorEmails"));
    c = sys::mailProgramCommand("S", "/tmp/a.pdf", home());
    if (!sys::findProgram("xdg-email").isEmpty()) {
        EXPECT_EQ(c.arguments.mid(1), (QStringList{"--subject", "S", "--attach", "/tmp/a.pdf"}));
    }
}

}  // namespace
