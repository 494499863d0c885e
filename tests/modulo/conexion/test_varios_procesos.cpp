// Registry value of the help browser, help and manual with stand-in programs on a
// private PATH, running programs, version information and the end of the run.
#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/Varios.h"
#include "plataforma/sistema/inifile.h"
#include "plataforma/sistema/process.h"
#include "plataforma/sistema/registry.h"
#include "plataforma/sistema/version.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvPerfil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <unistd.h>

namespace {

// An installation folder with a blank and an accent in its name, and a private PATH
// that holds only the stand-in programs the test writes.
class InstalacionTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(base_.isValid());
        home_ = base_.filePath(QStringLiteral("Mi Instalación"));
        bin_ = base_.filePath(QStringLiteral("bin"));
        ASSERT_TRUE(QDir().mkpath(home_));
        ASSERT_TRUE(QDir().mkpath(bin_));
        oldHome_ = qgetenv("TARVO_HOME");
        oldPath_ = qgetenv("PATH");
        qputenv("TARVO_HOME", home_.toLocal8Bit());
        qputenv("PATH", bin_.toLocal8Bit());
        ui::DialogService::instance().setScript({});
        ui::DialogService::instance().clearRecord();
    }
    void TearDown() override {
        qputenv("TARVO_HOME", oldHome_);
        qputenv("PATH", oldPath_);
        ui::DialogService::instance().clearScript();
        ui::DialogService::instance().clearRecord();
    }

    // A program that writes its working folder and then each argument on a line of
    // `salida` (through a temporary file, so the file appears complete).
    QString suplente(const QString &nombre, const QString &salida, const QString &extra = {}) {
        const QString ruta = QDir(bin_).filePath(nombre);
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // The output goes to a temporary name and is then moved, because the tests take the
        // existence of the final file as the sign that it is complete.
        const QString tmp = salida + QStringLiteral(".tmp");
        // The extra text goes ahead of the commands, so it can install a trap before they run. The
        // three values are replaced in a single pass, so a percent sign inside a path is not taken
        // for another place. Without arguments printf still writes one empty line.
        f.write(QStringLiteral("#!/bin/sh\n%1{ pwd; printf '%s\\n' \"$@\"; } > '%2'\n/bin/mv '%2' '%3'\n")
                    .arg(extra, tmp, salida)
                    .toLocal8Bit());
        // The script must be closed before anyone runs it, since Linux refuses to execute a file
        // that is open for writing.
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return ruta;
    }
    QString salida(const char *nombre) const { return base_.filePath(QString::fromLatin1(nombre)); }

    // The lines a stand-in wrote, waiting for them a while (it runs on its own).
    static QStringList esperarLineas(const QString &fichero, int ms = 10000) {
        // The file is looked for every 20 ms until the time runs out. After that the open fails
        // and an empty list is returned, which callers must check before they index it.
        QDeadlineTimer plazo(ms);
        while (!QFileInfo::exists(fichero) && !plazo.hasExpired()) QThread::msleep(20);
        QFile f(fichero);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList l = QString::fromLocal8Bit(f.readAll()).split(u'\n');
        // The final line break leaves an empty piece after the split. Just that one is removed, so
        // an empty argument before it still counts as a line.
        if (!l.isEmpty() && l.last().isEmpty()) l.removeLast();
        return l;
    }
    // A help page of the installation.
    void crearPagina(const QString &pagina) {
        // The page goes under the folder that TARVO_HOME names, where MostrarAyuda looks for it. A
        // page name may include subfolders, since its whole parent path is created.
        const QString ruta = QDir(home_).filePath(QStringLiteral("Ayuda/Ayuda Tarvo/") + pagina);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(ruta).absolutePath()));
        QFile f(ruta);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html></html>\n");
    }
    // Settings are written to Tarvo.ini in the private installation folder, so the code under test
    // reads them and no real configuration is touched.
    void ponerAjuste(const QString &seccion, const QString &clave, const QString &valor) {
        sys::IniFile ini(QDir(home_).filePath(QStringLiteral("Tarvo.ini")));
        ASSERT_TRUE(ini.writeString(seccion, clave, valor));
    }

    QTemporaryDir base_;
    QString home_, bin_;
    QByteArray oldHome_, oldPath_;
};

// ---------------------------------------------------------------- registry

TEST_F(InstalacionTest, RegistroLeeYEscribeEnterosYTextos) {
    const QString clave = "\\Software\\Norvane\\Kelvo SQL";
    EXPECT_TRUE(LeerRegistro(clave, "Navegador").isNull());
    // The last argument chooses how the value is stored: 3 as an integer and 1 as a text. Any test
    // that reads the browser choice depends on kind 3.
    EscribirRegistro(clave, "Navegador", 1, 3);
    EscribirRegistro(clave, "Ruta", "C:\\Kelvo", 1);
    EscribirRegistro(clave, "Otro", 7, 2);  // no such kind: nothing written
    EXPECT_EQ(LeerRegistro(clave, "Navegador"), QVariant(1));
    // Comparing two QVariants may convert between number types, so the stored type is checked
    // separately.
    EXPECT_EQ(LeerRegistro(clave, "Navegador").typeId(), QMetaType::Int);
    EXPECT_EQ(LeerRegistro(clave, "Ruta"), QVariant(QStringLiteral("C:\\Kelvo")));
    EXPECT_TRUE(LeerRegistro(clave, "Otro").isNull());
    // A key that does not exist reads as null, the same as a missing value under an existing key.
    EXPECT_TRUE(LeerRegistro("\\Software\\Nadie", "Navegador").isNull());
}

// ---------------------------------------------------------------- help

TEST_F(InstalacionTest, AyudaSinNavegadorLoCreaACeroYAbreIExplore) {
    // Both browsers are configured, so the one that leaves an output file shows which was chosen.
    // The registry has no value yet, and that is the case being tested.
    suplente("iexplore-suplente", salida("iexplore"));
    suplente("netscape-suplente", salida("netscape"));
    ponerAjuste("Navegadores", "IExplore", QDir(bin_).filePath("iexplore-suplente"));
    ponerAjuste("Navegadores", "NetScape", QDir(bin_).filePath("netscape-suplente"));

    crearPagina("mantenimientodecontratos.htm");
    MostrarAyuda("mantenimientodecontratos.htm");

    // MostrarAyuda has not just assumed 0 for the missing value: it has also written it, so the
    // next call finds it.
    const QVariant navegador = LeerRegistro("\\Software\\Norvane\\Kelvo SQL", "Navegador");
    EXPECT_EQ(navegador, QVariant(0));
    // The value is read again straight from the registry class, to see that it was stored as an
    // integer and not as the text "0".
    sys::Registry r;
    ASSERT_TRUE(r.openKey("Software\\Norvane\\Kelvo SQL", false));
    EXPECT_EQ(r.valueType("Navegador"), sys::Registry::Type::Integer);

    const QStringList l = esperarLineas(salida("iexplore"));
    ASSERT_EQ(l.size(), 2);
    EXPECT_EQ(l[1], QDir(home_).filePath("Ayuda/Ayuda Tarvo/mantenimientodecontratos.htm"));
    // By now the chosen browser has finished, so a missing file here means that the other was not
    // started along with it.
    EXPECT_FALSE(QFileInfo::exists(salida("netscape")));
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());
}

TEST_F(InstalacionTest, AyudaConNavegadorUnoAbreNetScape) {
    suplente("iexplore-suplente", salida("iexplore"));
    suplente("netscape-suplente", salida("netscape"));
    ponerAjuste("Navegadores", "IExplore", QDir(bin_).filePath("iexplore-suplente"));
    ponerAjuste("Navegadores", "NetScape", QDir(bin_).filePath("netscape-suplente") + " --nueva %u");
    EscribirRegistro("\\Software\\Norvane\\Kelvo SQL", "Navegador", 1, 3);

    crearPagina("default.htm");
    MostrarAyuda("default.htm");

    const QStringList l = esperarLineas(salida("netscape"));
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[1], "--nueva");
    EXPECT_EQ(l[2], QDir(home_).filePath("Ayuda/Ayuda Tarvo/default.htm"));
    EXPECT_FALSE(QFileInfo::exists(salida("iexplore")));
}

TEST_F(InstalacionTest, AyudaSinProgramaConfiguradoUsaElNavegadorDelEscritorio) {
    // Neither browser set: the desktop's default, here the stand-in xdg-open.
    suplente("xdg-open", salida("escritorio"));
    // The value 2 selects neither of the two browsers, and no program is configured for them
    // either, so the page goes to the desktop.
    EscribirRegistro("\\Software\\Norvane\\Kelvo SQL", "Navegador", 2, 3);
    crearPagina("utilidades.htm");
    MostrarAyuda("utilidades.htm");
    const QStringList l = esperarLineas(salida("escritorio"));
    ASSERT_FALSE(l.isEmpty());
    // Just the ending is compared, so the test holds whether the desktop receives a plain path or
    // a file URL.
    EXPECT_TRUE(l.last().endsWith("Ayuda/Ayuda Tarvo/utilidades.htm")) << l.last().toStdString();
}

// ---------------------------------------------------------------- documents

// A document that the desktop has no program for (its xdg-open ends without
// success) is told through the dialog service with the file's full path; one
// that opens is not.
TEST_F(InstalacionTest, UnDocumentoQueElEscritorioNoAbreDiceDondeEstaElFichero) {
    InstalarDialogos();
    const QString fichero = QDir(home_).filePath(QStringLiteral("Incidencias_Facturación_Albaranes_Venta.txt"));
    QFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    struct Caso {
        const char *nombre;
        int salidaXdg;  // xdg-open's exit status
        bool aviso;
    } casos[] = {{"sin programa para el fichero", 3, true}, {"abierto", 0, false}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        ui::DialogService::instance().setScript({});
        ui::DialogService::instance().clearRecord();
        const QString hecho = salida("escritorio");
        // The file left by the previous row has to go, or the wait below would end at once with
        // old output.
        QFile::remove(hecho);
        suplente("xdg-open", hecho, QStringLiteral("trap 'exit %1' EXIT\n").arg(c.salidaXdg));
        // The call does not wait for the program, so a failure is known later, through the event
        // loop. That is why the dialog record cannot be checked right after this line.
        EjecutarYEsperar(fichero, {}, false);
        ASSERT_FALSE(esperarLineas(hecho).isEmpty());
        // Until the watched xdg-open has ended and its end has been seen.
        QDeadlineTimer plazo(30000);
        // The watched xdg-open is a QProcess whose parent is the application object. It disappears
        // from the children once its end has been handled, so an empty list means that any warning
        // has already been shown.
        while (!QCoreApplication::instance()->findChildren<QProcess *>(Qt::FindDirectChildrenOnly).isEmpty() &&
               !plazo.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            // A deferred deletion is not carried out by processEvents() when no event loop is
            // running, so it is sent explicitly. Without this the process object would stay in the
            // list until the time ran out.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        ASSERT_FALSE(plazo.hasExpired());
        const QList<ui::ShownDialog> r = ui::DialogService::instance().record();
        if (!c.aviso) {
            // value(0) gives an empty dialog when the list has none, so building the message
            // cannot read past the end.
            EXPECT_TRUE(r.isEmpty()) << r.value(0).text.toStdString();
            continue;
        }
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r[0].title, QStringLiteral("Aviso"));
        EXPECT_EQ(r[0].text, TextoDocumentoNoAbierto(fichero));
        EXPECT_TRUE(r[0].text.endsWith(QStringLiteral("El fichero está en:\r\n") + fichero)) << r[0].text.toStdString();
    }
}

// ---------------------------------------------------------------- manual

TEST_F(InstalacionTest, ManualSeAbreEnSuDestinoSinInterprete) {
    // No viewer is configured here: AbrirManualPDF finds evince through the private PATH.
    suplente("evince", salida("visor"));
    ASSERT_TRUE(QDir(home_).mkpath("Manuales"));
    const QString manual = QDir(home_).filePath("Manuales/M24_Tarvo_CONTRATOS_Y_SUSCRIPCIONES.pdf");
    QFile f(manual);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
    f.close();

    AbrirManualPDF("MantenimientoContratos", RutaManualTarvo);
    QStringList l = esperarLineas(salida("visor"));
    ASSERT_EQ(l.size(), 3);
    // The destination travels inside a single option and the file follows as its own argument, so
    // the viewer receives two arguments after the folder line.
    EXPECT_EQ(l[1], "--named-dest=MantenimientoContratos");
    EXPECT_EQ(l[2], manual);

    // Whatever a destination holds reaches the viewer as one argument: no command
    // interpreter reads it.
    QFile::remove(salida("visor"));
    // The destination below closes a quote and adds a touch command for this path. As an argument
    // it is plain text, and it must arrive with its quotes and semicolons unchanged.
    const QString marca = base_.filePath("marca");
    AbrirManualPDF("X\"; touch '" + marca + "'; echo \"", RutaManualTarvo);
    l = esperarLineas(salida("visor"));
    ASSERT_EQ(l.size(), 3);
    EXPECT_EQ(l[1], "--named-dest=X\"; touch '" + marca + "'; echo \"");
    EXPECT_FALSE(QFileInfo::exists(marca));
}

// Help that is not installed: nothing is started, and the user learns which
// file is missing, by its path.
TEST_F(InstalacionTest, SinFicheroDeAyudaNoSeAbreNadaYSeDiceCualFalta) {
    // The programs are present and configured although the files are missing, so a missing output
    // file can be blamed on nothing but the decision not to start them.
    suplente("evince", salida("visor"));
    suplente("iexplore-suplente", salida("iexplore"));
    ponerAjuste("Navegadores", "IExplore", QDir(bin_).filePath("iexplore-suplente"));
    const struct {
        const char *nombre;
        std::function<void()> pedir;
        QString fichero;
        QString programa;
    } casos[] = {
        {"manual", [] { AbrirManualPDF("FacturacionGlobal", RutaManualTarvo); },
         QDir(home_).filePath("Manuales/M24_Tarvo_CONTRATOS_Y_SUSCRIPCIONES.pdf"), salida("visor")},
        {"página de ayuda", [] { MostrarAyuda("default.htm"); }, QDir(home_).filePath("Ayuda/Ayuda Tarvo/default.htm"),
         salida("iexplore")},
    };
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        ui::DialogService::instance().clearRecord();
        c.pedir();
        // A program started by mistake would run on its own, so it gets 300 ms to leave its file
        // before the check that there is none.
        QThread::msleep(300);
        EXPECT_FALSE(QFileInfo::exists(c.programa));
        const auto mostrados = ui::DialogService::instance().record();
        ASSERT_EQ(mostrados.size(), 1);
        EXPECT_EQ(mostrados[0].kind, ui::DialogKind::Error);
        // The path goes in the details of the dialog, written with the separators of the platform.
        EXPECT_EQ(mostrados[0].details,
                  QStringLiteral("No se encuentra el fichero de Ayuda ") + QDir::toNativeSeparators(c.fichero));
    }
}

// ---------------------------------------------------------------- running programs

TEST_F(InstalacionTest, EjecutarComandoPasaLosArgumentosTalCualYLeeLaSalida) {
    // The script prints its folder, its arguments in brackets and a line on the error output. The
    // brackets show where one argument ends, so "uno dos" split in two would be seen.
    const QString ruta = QDir(bin_).filePath("eco");
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("#!/bin/sh\npwd\nprintf '[%s]\\n' \"$@\"\necho aviso >&2\n");
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    QString s;
    // The program is given by its bare name and found through PATH, while home_ is just its
    // working folder.
    EjecutarComando("eco", {"uno dos", "a;b", "$HOME", "\"c\""}, home_, s);
    // "$HOME" and "a;b" come back unchanged, which shows that no shell expanded them. The text
    // written to the error output is collected too, after the normal output.
    EXPECT_EQ(s, home_ + "\n[uno dos]\n[a;b]\n[$HOME]\n[\"c\"]\naviso\n");

    s = "previo";
    // A program that cannot be started empties the result, so the text of an earlier run is not
    // mistaken for its output.
    EjecutarComando("no-existe-este-programa", {}, home_, s);
    EXPECT_TRUE(s.isEmpty());
}

TEST_F(InstalacionTest, EjecutarYEsperarAtiendeLasVentanasHastaElFinal) {
    const QString ruta = QDir(bin_).filePath("lento");
    const QString hecho = base_.filePath("hecho");
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The pause of 1.2 seconds is long enough for a timer of 100 ms to fire several times while
    // the caller waits.
    f.write(QStringLiteral("#!/bin/sh\n/bin/sleep 1.2\nprintf '%s\\n' \"$@\" > '%1'\n").arg(hecho).toLocal8Bit());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The timer lives in this same thread, so it can tick during the call only if EjecutarYEsperar
    // processes events while it waits. One tick is enough as proof and does not depend on the load
    // of the machine.
    int latidos = 0;
    QTimer t;
    QObject::connect(&t, &QTimer::timeout, [&] { ++latidos; });
    t.start(100);
    EjecutarYEsperar("lento", {"con blanco"}, true);
    t.stop();
    // There is no waiting loop here on purpose: the file must already exist when the call returns,
    // because its last argument asked to wait.
    ASSERT_TRUE(QFileInfo::exists(hecho));
    EXPECT_GE(latidos, 1);  // the windows were kept alive while it ran
    QFile h(hecho);
    ASSERT_TRUE(h.open(QIODevice::ReadOnly));
    EXPECT_EQ(h.readAll(), "con blanco\n");

    // Something that does not start is not reported.
    EjecutarYEsperar(base_.filePath("no-existe.xlsx"), {}, true);
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());
}

// ---------------------------------------------------------------- the environment of a program started

// The passwords of ours that a test puts in its own environment, and takes out again.
class ConClaves {
public:
    // Each password variable gets a value that includes its own name, so a leak would show which
    // one got through. The extra variable is not secret and shows that the rest of the environment
    // is still passed on.
    ConClaves() {
        for (const QString &n : sys::secretVariables()) {
            antes_.insert(n, qgetenv(n.toLatin1().constData()));
            qputenv(n.toLatin1().constData(), (QStringLiteral("secreto de ") + n).toUtf8());
        }
        qputenv("TARVO_PRUEBA_VISIBLE", "sigue");
    }
    ~ConClaves() {
        for (auto it = antes_.begin(); it != antes_.end(); ++it) {
            // qgetenv gives a null array for a variable that was not set and an empty one for a
            // variable set to nothing. The first is removed and the second is put back, so the
            // environment ends as it was.
            if (it.value().isNull())
                qunsetenv(it.key().toLatin1().constData());
            else
                qputenv(it.key().toLatin1().constData(), it.value());
        }
        qunsetenv("TARVO_PRUEBA_VISIBLE");
    }

private:
    QMap<QString, QByteArray> antes_;
};

// A stand-in that writes its whole environment, one VARIABLE=value a line.
QString suplenteEntorno(const QString &ruta, const QString &salida) {
    QFile f(ruta);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\n/usr/bin/env > '%1.tmp'\n/bin/mv '%1.tmp' '%1'\n").arg(salida).toLocal8Bit());
    f.close();
    f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return ruta;
}

// The lines of ours (the passwords and the test's own mark) in what a stand-in
// wrote, in order, as one text.
std::string variablesPropias(const QStringList &lineas) {
    QStringList nombres = sys::secretVariables();
    nombres << QStringLiteral("TARVO_PRUEBA_VISIBLE");
    QStringList v;
    for (const QString &l : lineas) {
        // The name is what comes before the first equals sign, so a value that contains more of
        // them does not confuse the comparison.
        if (nombres.contains(l.section(u'=', 0, 0))) v << l;
    }
    // The order in which env lists the variables is not fixed, so the lines are sorted before they
    // are joined and compared with one expected text.
    v.sort();
    return v.join(u' ').toStdString();
}

// Whichever way a program is started (waited for or not, its output read, a
// browser, the PDF viewer, the program of a document), it gets our environment
// without any password of ours; one given its own by name gets that one alone.
TEST_F(InstalacionTest, NingunProgramaIniciadoRecibeNuestrasClaves) {
    // The object must live until the end of the test, since its destructor takes the passwords out
    // of the environment again.
    const ConClaves claves;
    // The mark has to arrive in every case. An empty environment would also be free of passwords,
    // and this tells the two apart.
    const std::string visible = "TARVO_PRUEBA_VISIBLE=sigue";
    const std::string conLaSuya = "TARVO_CLAVE_CONEXION=la suya TARVO_PRUEBA_VISIBLE=sigue";
    crearPagina("default.htm");
    // The manual must exist, as the help page and the document must, because AbrirManualPDF starts
    // no viewer for a missing file.
    ASSERT_TRUE(QDir(home_).mkpath("Manuales"));
    QFile manual(QDir(home_).filePath("Manuales/M24_Tarvo_CONTRATOS_Y_SUSCRIPCIONES.pdf"));
    ASSERT_TRUE(manual.open(QIODevice::WriteOnly));
    manual.write("%PDF-1.4\n");
    manual.close();
    const QString documento = QDir(home_).filePath("nota.txt");
    QFile nota(documento);
    ASSERT_TRUE(nota.open(QIODevice::WriteOnly));
    nota.close();

    const struct {
        const char *nombre;
        std::function<void(const QString &programa)> iniciar;
        std::string esperadas;
    } casos[] = {
        {"sin esperar", [](const QString &p) { EjecutarYEsperar(p, {}, false); }, visible},
        {"esperando", [](const QString &p) { EjecutarYEsperar(p, {}, true); }, visible},
        {"leyendo su salida",
         [this](const QString &p) {
             QString s;
             EjecutarComando(p, {}, home_, s);
         },
         visible},
        {"navegador",
         [this](const QString &p) {
             // The setting is written inside the row because the path of the program is not known
             // until the loop creates it.
             ponerAjuste("Navegadores", "IExplore", p);
             MostrarAyuda("default.htm");
         },
         visible},
        {"visor de PDF",
         [this](const QString &p) {
             ponerAjuste("VisorPDF", "Programa", p);
             AbrirManualPDF("Inicio", RutaManualTarvo);
         },
         visible},
        {"programa del documento",
         [this, documento](const QString &p) {
             // A document is opened with the program set for its extension, here txt, instead of
             // the desktop's default.
             ponerAjuste("Documentos", "txt", p);
             EjecutarYEsperar(documento, {}, true);
         },
         visible},
        {"con su propia clave",
         [](const QString &p) {
             // Here the caller passes the variable by name. The program must get the value given,
             // "la suya", and not the one that ConClaves left in our environment.
             sys::startDetached(p, {}, {},
                                {{QString::fromLatin1(sys::kConnectionPasswordVariable), QStringLiteral("la suya")}});
         },
         conLaSuya},
    };
    int n = 0;
    for (const auto &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The number is used here and increased on the next line, so a row has its own script and
        // output, such as entorno0 for both. A slow program from an earlier row cannot then
        // satisfy a later one.
        const QString fichero = salida("entorno") + QString::number(n);
        const QString programa = suplenteEntorno(QDir(bin_).filePath(QStringLiteral("entorno%1").arg(n++)), fichero);
        c.iniciar(programa);
        const QStringList lineas = esperarLineas(fichero);
        ASSERT_FALSE(lineas.isEmpty());
        EXPECT_EQ(variablesPropias(lineas), c.esperadas);
    }
}

// Once read, the passwords leave the program's own environment: what the
// desktop starts for it (the default application of a file) inherits none.
TEST_F(InstalacionTest, LasClavesSalenDelEntornoDelPrograma) {
    const ConClaves claves;
    // This takes the variables out of our own process, unlike the previous test, where they stay
    // and are withheld from the program started. ConClaves puts the earlier values back at the
    // end.
    sys::dropSecretsFromEnvironment();
    for (const QString &n : sys::secretVariables())
        EXPECT_FALSE(qEnvironmentVariableIsSet(n.toLatin1().constData())) << n.toStdString();
    suplenteEntorno(QDir(bin_).filePath("xdg-open"), salida("escritorio"));
    const QString documento = QDir(home_).filePath("nota.odt");
    QFile f(documento);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    ASSERT_TRUE(sys::startDocument(documento));
    const QStringList lineas = esperarLineas(salida("escritorio"));
    ASSERT_FALSE(lineas.isEmpty());
    EXPECT_EQ(variablesPropias(lineas), "TARVO_PRUEBA_VISIBLE=sigue");
}

// ---------------------------------------------------------------- version information

TEST_F(InstalacionTest, InformacionDeVersionDelPrograma) {
    const QString programa = QCoreApplication::applicationFilePath();
    // The text starts with a value of its own so that a call that writes nothing would be noticed.
    QString v = "x";
    LeerInfoVersion(programa, "FileVersion", v);
    EXPECT_EQ(v, sys::versionInfo().fileVersion);
    EXPECT_FALSE(v.isEmpty());
    LeerInfoVersion(programa, "Comments", v);
    EXPECT_EQ(v, sys::versionInfo().comments);
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());

    // Two different failures follow: an unknown entry in our own executable, and a file other than
    // our executable, which is not even created. Both empty the text, but each has its own
    // message, checked in that order below.
    LeerInfoVersion(programa, "NoHay", v);
    EXPECT_TRUE(v.isEmpty());
    LeerInfoVersion(base_.filePath("otro.exe"), "FileVersion", v);
    EXPECT_TRUE(v.isEmpty());
    const auto &rec = ui::DialogService::instance().record();
    ASSERT_EQ(rec.size(), 2);
    EXPECT_EQ(rec[0].text, "No existe esa información en este ejecutable 1814");
    EXPECT_EQ(rec[1].text, "Lo siento, no hay VersionInfo disponible en este ejecutable. 1813");
}

TEST_F(InstalacionTest, InformacionDeVersionEnTarvoAnalitica) {
    // The profile is global to the process. Under this one a file without version information is
    // passed over in silence, and the message for an unknown entry includes its name.
    qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Analitica);
    QString v = "x";
    LeerInfoVersion(base_.filePath("otro.exe"), "FileVersion", v);
    EXPECT_TRUE(v.isEmpty());
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());
    LeerInfoVersion(QCoreApplication::applicationFilePath(), "NoHay", v);
    EXPECT_TRUE(v.isEmpty());
    // The profile is restored before the ASSERT below, which would leave the function on failure
    // and pass the wrong profile on to later tests.
    qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
    const auto &rec = ui::DialogService::instance().record();
    ASSERT_EQ(rec.size(), 1);
    EXPECT_EQ(rec[0].text, "No existe NoHay en este ejecutable 1814");
}

// ---------------------------------------------------------------- end of the run

class TerminarProcesoTest : public ::testing::Test {
protected:
    // The cleanups and the exit function hold references to local variables of the test. They are
    // removed here, because a later TerminarProceso would otherwise call them after those
    // variables are gone.
    void TearDown() override {
        for (int id : ids_) QuitarLimpiezaTerminacion(id);
        EstablecerSalidaTerminacion(nullptr);
    }
    // The identifier is kept so that TearDown can withdraw the cleanups that no test has run.
    void registrar(std::function<void()> f) { ids_ << RegistrarLimpiezaTerminacion(std::move(f)); }
    static QString propio() { return QFileInfo(QCoreApplication::applicationFilePath()).fileName(); }

    QList<int> ids_;
};

TEST_F(TerminarProcesoTest, DeshaceCierraYTerminaConEstadoDeError) {
    QStringList pasos;
    // The exit function is replaced by one that takes note of the code. Without it the call would
    // end the test program itself.
    EstablecerSalidaTerminacion([&](int codigo) { pasos << QStringLiteral("salida %1").arg(codigo); });

    // The name is compared without its folder, without the .EXE ending and without regard to case,
    // so these three forms all mean the running program.
    const QString nombres[] = {propio(), propio().toUpper() + ".EXE", QCoreApplication::applicationFilePath()};
    for (const QString &n : nombres) {
        pasos.clear();
        // Cleanups run in the reverse order of their registration, so the database, registered
        // last, is closed first. The one in the middle throws, and the forms must still be reached
        // after it, followed by the exit.
        registrar([&] { pasos << "formularios"; });
        registrar([&] { throw std::runtime_error("falla"); });
        registrar([&] { pasos << "deshacer y cerrar la base de datos"; });
        EXPECT_TRUE(TerminarProceso(n)) << n.toStdString();
        EXPECT_EQ(pasos, QStringList({"deshacer y cerrar la base de datos", "formularios",
                                      QStringLiteral("salida %1").arg(CodigoSalidaTerminarProceso)}));
    }
    // Callers that look at the exit status must see this end as a failure, so the code may not be
    // zero.
    EXPECT_NE(CodigoSalidaTerminarProceso, 0);
    // Each cleanup runs once: a further end finds none left.
    pasos.clear();
    EXPECT_TRUE(TerminarProceso(propio()));
    EXPECT_EQ(pasos, QStringList({QStringLiteral("salida %1").arg(CodigoSalidaTerminarProceso)}));
}

// An unknown or empty name must return false before anything happens: the same flag is set by the
// cleanup and by the exit function, so it reveals either.
TEST_F(TerminarProcesoTest, OtroNombreNoTerminaNada) {
    bool llamado = false;
    registrar([&] { llamado = true; });
    EstablecerSalidaTerminacion([&](int) { llamado = true; });
    EXPECT_FALSE(TerminarProceso("NoCoincideConNada.exe"));
    EXPECT_FALSE(TerminarProceso(""));
    EXPECT_FALSE(llamado);
}

TEST_F(TerminarProcesoTest, OtrasInstanciasDelProgramaSiguenVivas) {
    // Another process of the same program file name, as another user's run would be.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // A copy of sleep under our own file name stands for another instance. A search of the
    // system's processes by name would find it and end it.
    const QString copia = dir.filePath(propio());
    ASSERT_TRUE(QFile::copy("/bin/sleep", copia));
    QFile::setPermissions(copia, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    qint64 pid = 0;
    ASSERT_TRUE(QProcess::startDetached(copia, {"30"}, QString(), &pid));
    // The short wait lets the copy get going before the call that must leave it alone.
    QThread::msleep(200);

    int codigo = 0;
    EstablecerSalidaTerminacion([&](int c) { codigo = c; });
    EXPECT_TRUE(TerminarProceso(propio()));
    EXPECT_EQ(codigo, CodigoSalidaTerminarProceso);
    QThread::msleep(200);
    // Signal 0 is not delivered: kill just reports whether the process exists. The copy is then
    // ended for real, so it does not outlive the test for the rest of its 30 seconds.
    EXPECT_EQ(::kill(pid_t(pid), 0), 0) << "the other instance was ended";
    ::kill(pid_t(pid), SIGKILL);
}

TEST(TerminarProcesoMuerte, ElProcesoTerminaConElCodigoTrasLaLimpieza) {
    // In this style the test binary is started again for the child and does not go on from a bare
    // fork, which is unreliable once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const QString propio = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // No exit function is replaced here, so the real end of the process is tested in a child. The
    // pattern is anchored at the end: if TerminarProceso returned, "siguio" would follow the
    // cleanup's line and the match would fail.
    EXPECT_EXIT(
        {
            RegistrarLimpiezaTerminacion([] { std::fputs("limpieza hecha\n", stderr); });
            TerminarProceso(propio);
            std::fputs("siguio\n", stderr);
        },
        ::testing::ExitedWithCode(CodigoSalidaTerminarProceso), "limpieza hecha\n$");
}

}  // namespace
