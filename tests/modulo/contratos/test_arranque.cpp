// TarvoModulo started as the host starts it, end to end.
#include "tests/fixture/fixture.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

class ArranqueTest : public tarvo::test::DatabaseTest {
protected:
    bool withDemo() const override { return true; }

    // Runs a program with the dialog log and the window capture set.
    int run(const QString &program, const QStringList &args) {
        db().detach();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TARVO_HOME"), home());
        env.insert(QStringLiteral("TARVO_DIALOG_LOG"), log());
        env.insert(QStringLiteral("TARVO_CAPTURA_VENTANA"), capture());
        env.insert(QStringLiteral("KELVO_CLAVE"), QLatin1String(tarvo::test::kPassword));
        p.setProcessEnvironment(env);
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
        return p.exitCode();
    }
    QString log() const { return home() + QStringLiteral("/dialogos.log"); }
    QString capture() const { return home() + QStringLiteral("/principal.png"); }
    static QString readAll(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

}  // namespace

TEST_F(ArranqueTest, WithoutParametersRefusesAndTouchesNoDatabase) {
    EXPECT_EQ(run(QStringLiteral(TARVO_MODULO_BIN), {}), 0);
    EXPECT_EQ(readAll(log()),
              QStringLiteral("message\tNo se puede ejecutar\tEsta aplicación sólo puede ejecutarse desde Kelvo "
                             "SQL.\tClose\n"));
    EXPECT_FALSE(QFile::exists(capture()));
}

TEST_F(ArranqueTest, KelvoLanzarOpensTheMainWindowWithItsCaption) {
    EXPECT_EQ(run(QStringLiteral(KELVO_BIN), {QStringLiteral("lanzar"), fresh().path()}), 0);
    EXPECT_EQ(readAll(log()), QString());  // no notice: the start connected
    const QString caption = readAll(capture() + QStringLiteral(".txt"));
    EXPECT_TRUE(caption.startsWith(QStringLiteral("  Tarvo   "))) << caption.toStdString();
    EXPECT_TRUE(caption.contains(QStringLiteral("    Usuario: SYSDBA    Versión: "))) << caption.toStdString();
    EXPECT_FALSE(QImage(capture()).isNull());
}

TEST_F(ArranqueTest, UnreachableDatabaseGivesOneNoticeAndTheWindowStillOpens) {
    const QStringList args{QStringLiteral("1"), QStringLiteral("1"), home() + QStringLiteral("/no/existe.fdb"),
                           QStringLiteral("1"), QStringLiteral("SYSDBA"), QString(), QStringLiteral("0")};
    EXPECT_EQ(run(QStringLiteral(TARVO_MODULO_BIN), args), 0);
    const QStringList lines = readAll(log()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(
        QStringLiteral("notice\tAviso\tError al Abrir las Tablas y cargar el Almacen por defecto:\\n")))
        << lines[0].toStdString();
    EXPECT_EQ(readAll(capture() + QStringLiteral(".txt")), QStringLiteral("Tarvo"));
}

TEST_F(ArranqueTest, NonIntegerParameterRefusesToStart) {
    const QStringList args{QStringLiteral("uno"), QStringLiteral("1"), fresh().path(), QStringLiteral("1"),
                           QStringLiteral("SYSDBA"), QString(), QStringLiteral("0")};
    EXPECT_EQ(run(QStringLiteral(TARVO_MODULO_BIN), args), 0);
    const QString text = readAll(log());
    EXPECT_TRUE(text.startsWith(QStringLiteral("message\tNo se puede ejecutar\tEl parámetro 1 ('uno')")))
        << text.toStdString();
    EXPECT_FALSE(QFile::exists(capture()));
}
