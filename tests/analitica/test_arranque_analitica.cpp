// TarvoAnalitica started as TarvoModulo starts it: its dialogs go through the
// dialog script and log, and its caption comes from its own version information.
#include "tests/fixture/fixture.h"

#include "plataforma/fb/fb.h"
#include "plataforma/sistema/version.h"
#include "tests/fixture/proceso.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// Runs the TarvoAnalitica binary as a child process and judges it from outside, by its exit code,
// its dialog log, the picture of its window and the text file beside that picture. run hands the
// child the paths of these files through its environment, and a test then reads them back with
// readAll. The paths lie under home() and stay the same within a test, so a second run finds what
// the first one left. The company name for the expected caption is read from the database before
// the child starts.
class ArranqueAnaliticaTest : public tarvo::test::DatabaseTest {
protected:
    bool withDemo() const override { return true; }

    // The default script is a null QByteArray and means no answers file; the variable is then
    // removed, so one inherited from the calling environment cannot answer the child's dialogs.
    int run(const QStringList &args, const QByteArray &script = {}) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TARVO_HOME"), home());
        env.insert(QStringLiteral("TARVO_DIALOG_LOG"), log());
        env.insert(QStringLiteral("TARVO_CAPTURA_VENTANA"), capture());
        env.remove(QStringLiteral("TARVO_DIALOG_SCRIPT"));
        if (!script.isNull()) {
            const QString ruta = home() + QStringLiteral("/respuestas.txt");
            // The file object ends with this block, which flushes and closes it before the child
            // starts and reads the answers.
            QFile f(ruta);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(script);
            env.insert(QStringLiteral("TARVO_DIALOG_SCRIPT"), ruta);
        }
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TARVO_ANALITICA_BIN), args);
        EXPECT_TRUE(tarvo::test::EsperarFin(p));
        return p.exitCode();
    }
    QString log() const { return home() + QStringLiteral("/dialogos.log"); }
    QString capture() const { return home() + QStringLiteral("/analitica.png"); }
    // A file that cannot be opened reads as a null string, which compares equal to an empty one: a
    // log never written counts as no messages.
    static QString readAll(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    QString empresa(int id) {
        fb::Transaction t(&db());
        t.start();
        fb::Statement q(&db(), &t);
        q.prepare(QStringLiteral("SELECT NOMBRE FROM EMPRESAS WHERE IDEMPRESAS = :ID"));
        q.setParam(QStringLiteral("ID"), id);
        q.open();
        const QString n = q.fetch() ? q.value(0).toString() : QString();
        q.close();
        t.commit();
        return n;
    }
    // The child takes these by position: the database path is third, user and password fifth and
    // sixth, and the code of the analysis to open is last.
    QStringList parametros(const QString &ruta) const {
        return {QStringLiteral("1"),   QStringLiteral("1"),      ruta,
                QStringLiteral("1"),   QStringLiteral("SYSDBA"), QLatin1String(tarvo::test::kPassword),
                QStringLiteral("6040")};
    }
};

}  // namespace

TEST_F(ArranqueAnaliticaTest, WithoutParametersTheMessageGoesThroughTheLogAndNothingConnects) {
    // Missing parameters also end with exit code 0, so the logged message is what tells this case
    // apart.
    EXPECT_EQ(run({}), 0);
    EXPECT_EQ(readAll(log()), QStringLiteral("message\tTarvoAnalitica\tError, faltan parametros de entrada\tClose\n"));
    EXPECT_EQ(readAll(capture() + QStringLiteral(".txt")), QStringLiteral("Tarvo Estadisticas"));
}

TEST_F(ArranqueAnaliticaTest, ConnectedItShowsItsCaptionWithItsOwnVersionInformation) {
    const QString nombre = empresa(1);
    ASSERT_FALSE(nombre.isEmpty());
    // Lets go of the test's attachment before the child opens the same file and updates its
    // schema.
    db().detach();
    EXPECT_EQ(run(parametros(fresh().path())), 0);
    // Connected, the analytics schema brought up to date once, and the version keys exist.
    EXPECT_EQ(readAll(log()),
              QStringLiteral("message\tTarvoAnalitica\tLa base de datos ha sido actualizada correctamente.\tClose\n"));
    // Both runs write to the same path; with the old log gone, an empty read speaks for the second
    // run.
    QFile::remove(log());
    EXPECT_EQ(run(parametros(fresh().path())), 0);
    EXPECT_EQ(readAll(log()), QString());  // the next start finds the schema in place: no message
    const sys::VersionInfo &v = sys::versionInfo();
    EXPECT_EQ(readAll(capture() + QStringLiteral(".txt")), QStringLiteral("  Tarvo Estadisticas ") + nombre +
                                                               QStringLiteral("    Usuario: SYSDBA    Versión: ") +
                                                               v.fileVersion + QStringLiteral(" - ") + v.comments);
    EXPECT_FALSE(QImage(capture()).isNull());
}

// The failure is told once, through the script's answer, and the window still opens.
TEST_F(ArranqueAnaliticaTest, AnUnreachableDatabaseIsToldOnceAndTheScriptAnswersIt) {
    // One answer is enough because one dialog is expected; a second message would add a line to
    // the log and fail the size check.
    EXPECT_EQ(run(parametros(home() + QStringLiteral("/no/existe.fdb")), "Cancel\n"), 0);
    const QStringList lines = readAll(log()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("message\tError\tError al Abrir la Base de Datos: ") + home() +
                                    QStringLiteral("/no/existe.fdb\t")))
        << lines[0].toStdString();
    EXPECT_TRUE(lines[0].endsWith(QStringLiteral("\tCancel"))) << lines[0].toStdString();
    EXPECT_TRUE(QFile::exists(capture()));
}
