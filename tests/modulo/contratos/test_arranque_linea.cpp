// TarvoModulo started with each shape of the host's command line, end to end:
// what it shows, its caption, the administrator password it compares with, and
// the forced end after the third wrong password.
#include "tests/fixture/fixture.h"

#include "anfitrion/Anfitrion.h"
#include "anfitrion/Lanzador.h"
#include "plataforma/fb/fb.h"
#include "plataforma/sistema/version.h"
#include "tests/fixture/proceso.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

using tarvo::test::kPassword;
using tarvo::test::kUser;

namespace {

// Starts the module or the host's launcher and compares the exit status, the dialogs and the
// caption with what that command line should give. contexto() obtains the start data from the
// host's code, parametros() turns them into the first seven arguments, and captionDe() works out
// the caption to expect from the same data. run() clears the earlier outputs itself, so a test can
// call it several times on one database and see how one start affects the next.
class LineaTest : public tarvo::test::DatabaseTest {
protected:
    bool withDemo() const override { return true; }

    // What one run left: codigo stays at -1 unless the program ended normally, and dialogos is the
    // whole log, one line for each dialog.
    struct Salida {
        int codigo = -1;
        QString dialogos;
        QString titulo;  // empty when no window was shown
    };

    // Each entry of `script` answers one dialog: "text:" and what is typed, or the button's name,
    // such as "OK". The answers are used in order. Without entries the script file is still
    // written, but empty.
    Salida run(const QStringList &args, const QStringList &script = {},
               const QString &programa = QStringLiteral(TARVO_MODULO_BIN)) {
        // A run that shows nothing writes no files. Outputs left by an earlier run would then be
        // taken for its own.
        QFile::remove(log());
        QFile::remove(capture());
        QFile::remove(capture() + QStringLiteral(".txt"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TARVO_HOME"), home());
        env.insert(QStringLiteral("TARVO_DIALOG_LOG"), log());
        env.insert(QStringLiteral("TARVO_CAPTURA_VENTANA"), capture());
        const QString ruta = home() + QStringLiteral("/respuestas.txt");
        QFile f(ruta);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        for (const QString &l : script) f.write((l + QLatin1Char('\n')).toUtf8());
        // Closed before the start, so that the child finds the answers already written.
        f.close();
        env.insert(QStringLiteral("TARVO_DIALOG_SCRIPT"), ruta);
        // The launcher gets only the path on its command line, so the user and password reach it
        // through the environment.
        env.insert(QStringLiteral("KELVO_USUARIO"), QLatin1String(kUser));
        env.insert(QStringLiteral("KELVO_CLAVE"), QLatin1String(kPassword));
        // A value inherited from whoever runs the tests must not decide which password the gate
        // compares with.
        env.remove(QStringLiteral("KELVO_CLAVE_ADMINISTRADOR"));
        p.setProcessEnvironment(env);
        p.start(programa, args);
        EXPECT_TRUE(tarvo::test::EsperarFin(p));
        Salida s;
        // QProcess gives a meaningful exit code only after a normal end. A crash becomes -1, which
        // matches none of the statuses the tests expect (0, 2 and 3).
        s.codigo = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        s.dialogos = readAll(log());
        s.titulo = readAll(capture() + QStringLiteral(".txt"));
        return s;
    }
    // Sets the installation's administrator password as the installer does.
    void establecerClave(const QString &clave) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // The same home as in run(), so that later runs find the password stored here.
        env.insert(QStringLiteral("TARVO_HOME"), home());
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TARVO_MODULO_BIN), {QStringLiteral("--establecer-clave-administrador")});
        // A failed ASSERT returns from this method only; the test that called it goes on.
        ASSERT_TRUE(p.waitForStarted());
        p.write((clave + QLatin1Char('\n')).toUtf8());
        // The password goes in through standard input, ended by its line break; closing the
        // channel tells the program that no more is coming.
        p.closeWriteChannel();
        ASSERT_TRUE(p.waitForFinished(30000));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }
    QString log() const { return home() + QStringLiteral("/dialogos.log"); }
    QString capture() const { return home() + QStringLiteral("/principal.png"); }
    static QString readAll(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    // Returns the first column of the first row, or -1 when there is no row, which cannot be
    // mistaken for a count of zero.
    static int contar(const QString &ruta, const QString &sql) {
        fb::Database db;
        db.setPath(ruta);
        db.attach(QLatin1String(kUser), QLatin1String(kPassword));
        int n = -1;
        {
            // The inner block destroys the statement and the transaction before the database they
            // use is detached.
            fb::Transaction tr(&db);
            tr.start();
            fb::Statement q(&db, &tr);
            q.prepare(sql);
            q.open();
            if (q.fetch()) n = q.value(0).toInt();
            q.close();
            tr.commit();
        }
        db.detach();
        return n;
    }
    // A host database with its demo company but without the module yet.
    QString baseSinModulo() {
        const QString ruta = home() + QStringLiteral("/nueva/KELVO.FDB");
        QDir().mkpath(home() + QStringLiteral("/nueva"));
        anfitrion::crearBaseDatos(ruta, QLatin1String(kUser), QLatin1String(kPassword));
        anfitrion::cargarDemo(ruta, QLatin1String(kUser), QLatin1String(kPassword));
        return ruta;
    }
    // The order is fixed, since the program knows its parameters by position: company, group,
    // path, user number, user name, password and a seventh that can be any text. The eighth and
    // ninth are added by the tests.
    QStringList parametros(const QString &ruta, const anfitrion::ContextoArranque &c) const {
        return {QString::number(c.empresa),
                QString::number(c.grupoEmpresas),
                ruta,
                QString::number(c.usuario),
                c.nombreUsuario,
                QLatin1String(kPassword),
                QStringLiteral("cualquier texto")};
    }
    // Asks the host's own code for the company and user, so that the tests follow the demo data
    // instead of repeating its numbers.
    anfitrion::ContextoArranque contexto(const QString &ruta) {
        anfitrion::Credenciales cred;
        cred.usuario = QLatin1String(kUser);
        cred.clave = QLatin1String(kPassword);
        return anfitrion::contextoArranque(ruta, cred);
    }
    // Builds the caption independently of the window: the company's name is read from the database
    // and the version from this process. If the company is not found the name stays empty and the
    // comparison fails.
    QString captionDe(const QString &ruta, const anfitrion::ContextoArranque &c) {
        fb::Database db;
        db.setPath(ruta);
        db.attach(QLatin1String(kUser), QLatin1String(kPassword));
        QString nombre;
        {
            fb::Transaction tr(&db);
            tr.start();
            fb::Statement q(&db, &tr);
            q.prepare(QStringLiteral("SELECT NOMBRE FROM EMPRESAS WHERE IDEMPRESAS = :ID"));
            q.setParam(QStringLiteral("ID"), c.empresa);
            q.open();
            if (q.fetch()) nombre = q.value(0).toString();
            q.close();
            tr.commit();
        }
        db.detach();
        const sys::VersionInfo &v = sys::versionInfo();
        return QStringLiteral("  Tarvo   ") + nombre + QStringLiteral("    Usuario: ") + c.nombreUsuario +
               QStringLiteral("    Versión: ") + v.fileVersion + QStringLiteral(" - ") + v.comments;
    }
};

}  // namespace

// Seven parameters (the seventh any text) or an empty eighth and ninth: connected,
// no dialog, and the caption with its exact blanks.
TEST_F(LineaTest, SevenOrNineWithEmptyEndsConnectAndShowTheExactCaption) {
    // run() does not detach the fixture's connection here, so the tests that use the fixture's
    // database do it before the first start.
    db().detach();
    const QString ruta = fresh().path();
    const anfitrion::ContextoArranque c = contexto(ruta);
    const QString esperado = captionDe(ruta, c);
    // The expected caption is computed, so a fixed fragment is checked first: a wrong user or
    // wrong blanks in the computed text would show here.
    ASSERT_TRUE(esperado.contains(QStringLiteral("    Usuario: SYSDBA    Versión: ")));
    const QStringList siete = parametros(ruta, c);
    // The four lines have seven, eight, nine and nine parameters. The last one brings "0" as its
    // eighth, which must change nothing.
    for (const QStringList &args : {siete, siete + QStringList{QString()}, siete + QStringList{QString(), QString()},
                                    siete + QStringList{QStringLiteral("0"), QString()}}) {
        SCOPED_TRACE(args.size());
        const Salida s = run(args);
        EXPECT_EQ(s.codigo, 0);
        EXPECT_EQ(s.dialogos, QString());
        EXPECT_EQ(s.titulo, esperado);
    }
}

// The host's launcher on the demo database: connected, no dialog, the exact caption.
TEST_F(LineaTest, KelvoLanzarConnectsAndShowsTheExactCaption) {
    db().detach();
    const QString ruta = fresh().path();
    const Salida s = run({QStringLiteral("lanzar"), ruta}, {}, QStringLiteral(KELVO_BIN));
    EXPECT_EQ(s.codigo, 0);
    EXPECT_EQ(s.dialogos, QString());
    EXPECT_EQ(s.titulo, captionDe(ruta, contexto(ruta)));
}

// With the ninth parameter empty the gate compares with the installation's setting;
// a non-empty ninth replaces it.
TEST_F(LineaTest, AnEmptyNinthUsesTheInstallationPasswordAndAGivenOneReplacesIt) {
    // Stored before the first run, since both runs below depend on it: one must refuse this
    // password and the other accept it.
    establecerClave(QStringLiteral("de la instalación"));
    const QString ruta = baseSinModulo();
    const anfitrion::ContextoArranque c = contexto(ruta);
    const QStringList conNovena = parametros(ruta, c) + QStringList{QString(), QStringLiteral("de la línea")};

    // The installation's password is no good once the command line brings one:
    // three refusals end the run with its forced-end status and nothing applied.
    const Salida rechazo = run(conNovena, {QStringLiteral("text:de la instalación"), QStringLiteral("OK"),
                                           QStringLiteral("text:de la instalación"), QStringLiteral("OK"),
                                           QStringLiteral("text:de la instalación"), QStringLiteral("OK")});
    // Status 3 marks the forced end, apart from the 2 of a refused command line.
    EXPECT_EQ(rechazo.codigo, 3);
    // Each attempt uses two answers, the password and the OK of the error dialog, so the six
    // entries cover exactly three attempts.
    EXPECT_EQ(rechazo.dialogos.count(QStringLiteral("LA CLAVE INTRODUCIDA ES INCORRECTA.")), 3);
    // The forced end must not also be reported as a failure to open the tables, which is the
    // notice an unreachable database gives.
    EXPECT_FALSE(rechazo.dialogos.contains(QStringLiteral("Error al Abrir las Tablas")));
    EXPECT_FALSE(rechazo.dialogos.contains(QStringLiteral("de la instalación")));  // never logged
    EXPECT_EQ(rechazo.titulo, QString());
    // Zero, not -1: the query worked and found no marker, so the next run starts from a database
    // with no batch applied.
    EXPECT_EQ(contar(ruta, QStringLiteral("SELECT COUNT(*) FROM BDKL WHERE NAME STARTING WITH 'Tarvo'")), 0);

    // An empty ninth: the installation's password opens the five batches.
    QStringList cinco;
    // The password is right each time, so there is one answer for each batch and no error dialog
    // to close.
    for (int i = 0; i < 5; ++i) cinco << QStringLiteral("text:de la instalación");
    // The same database as the refused run, which shows that the refusal did not prevent a later
    // start.
    const Salida acepta = run(parametros(ruta, c) + QStringList{QString(), QString()}, cinco);
    EXPECT_EQ(acepta.codigo, 0);
    EXPECT_EQ(acepta.dialogos.count(QStringLiteral("Necesaria Clave de Administrador")), 5)
        << acepta.dialogos.toStdString();
    EXPECT_FALSE(acepta.dialogos.contains(QStringLiteral("INCORRECTA")));
    EXPECT_EQ(acepta.titulo, captionDe(ruta, c));
    EXPECT_EQ(contar(ruta, QStringLiteral("SELECT COUNT(*) FROM BDKL WHERE NAME STARTING WITH 'Tarvo' "
                                          "AND OBJID IS NOT NULL")),
              5);
}

// A parameter that is not an integer: refused before anything connects.
TEST_F(LineaTest, ANonIntegerIsRefusedAndNothingConnects) {
    db().detach();
    const QString ruta = fresh().path();
    const anfitrion::ContextoArranque c = contexto(ruta);
    struct Caso {
        int posicion;
        QString valor;
    } casos[] = {
        {1, QStringLiteral("uno")}, {2, QStringLiteral("2b")}, {4, QStringLiteral("")}, {8, QStringLiteral("8.5")}};
    // The cases are a word, a number with a letter after it, an empty text and a decimal number.
    // None is accepted in part: "2b" is not taken as 2.
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.posicion);
        // All nine parameters are given, so that the eighth exists and the refusal cannot come
        // from their number.
        QStringList args = parametros(ruta, c) + QStringList{QString(), QString()};
        // Positions count from one, as in the dialog's text, and the list from zero.
        args[k.posicion - 1] = k.valor;
        const Salida s = run(args);
        EXPECT_EQ(s.codigo, 2);
        // The value is quoted as it was received, so the empty one appears as ('').
        EXPECT_TRUE(s.dialogos.startsWith(
            QStringLiteral("message\tNo se puede ejecutar\tEl parámetro %1 ('%2')").arg(k.posicion).arg(k.valor)))
            << s.dialogos.toStdString();
        EXPECT_EQ(s.dialogos.count(QLatin1Char('\n')), 1);
        // No caption was written, so the main window was not shown.
        EXPECT_EQ(s.titulo, QString());
    }
}
