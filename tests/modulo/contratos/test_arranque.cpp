// TarvoModulo started as the host starts it, end to end.
#include "tests/fixture/fixture.h"

#include "anfitrion/Anfitrion.h"
#include "plataforma/fb/fb.h"
#include "tests/fixture/proceso.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// Runs the built programs as child processes and judges them by what they leave behind: exit
// status, dialog log, window capture and database contents. run() sets the child's environment and
// waits for its end; the test then reads log() and capture(). Both keep fixed paths under home(),
// so a test that runs a program more than once has to remove the log in between.
class ArranqueTest : public tarvo::test::DatabaseTest {
protected:
    bool withDemo() const override { return true; }

    // Runs a program with the dialog log and the window capture set.
    int run(const QString &program, const QStringList &args, const QStringList &extraEnv = {}) {
        // Drops the fixture's own connection, so that this process does not hold it while the
        // child works.
        db().detach();
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each entry is NAME=VALUE, cut at the first equals sign only: "A=b=c" sets A to "b=c".
        for (const QString &kv : extraEnv)
            env.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        // The fixed settings go in after the extra ones, so they win over an extra entry of the
        // same name.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TARVO_HOME"), home());
        env.insert(QStringLiteral("TARVO_DIALOG_LOG"), log());
        env.insert(QStringLiteral("TARVO_CAPTURA_VENTANA"), capture());
        env.insert(QStringLiteral("KELVO_CLAVE"), QLatin1String(tarvo::test::kPassword));
        p.setProcessEnvironment(env);
        p.start(program, args);
        EXPECT_TRUE(tarvo::test::EsperarFin(p)) << program.toStdString();
        return p.exitCode();
    }
    QString log() const { return home() + QStringLiteral("/dialogos.log"); }
    QString capture() const { return home() + QStringLiteral("/principal.png"); }
    // A file that cannot be opened reads as an empty string, so a missing log and an empty one
    // look the same to the tests.
    static QString readAll(const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

}  // namespace

// A start the window refuses says why once, opens nothing and ends with a status
// that is not success, so that whoever started it learns that it did not run.
TEST_F(ArranqueTest, ARefusedStartSaysWhyAndEndsWithAFailureStatus) {
    const QString ruta = fresh().path();
    // The first four cases fail on the number of parameters. The last brings seven, enough to pass
    // that check, so its refusal comes from "uno" not being a number.
    struct Caso {
        const char *nombre;
        QStringList args;
        QString texto;  // the dialog's text, from its start
    } casos[] = {
        {"sin parámetros", {}, QStringLiteral("Esta aplicación sólo puede ejecutarse desde Kelvo SQL.\tClose\n")},
        {"uno",
         {QStringLiteral("1")},
         QStringLiteral("Faltan parámetros de entrada: se han recibido 1 y se necesitan al menos 6 (empresa, grupo de "
                        "empresas, base de datos, usuario, nombre de usuario y clave).")},
        {"tres",
         {QStringLiteral("1"), QStringLiteral("1"), ruta},
         QStringLiteral("Faltan parámetros de entrada: se han recibido 3 y se necesitan al menos 6")},
        {"cinco",
         {QStringLiteral("1"), QStringLiteral("1"), ruta, QStringLiteral("1"), QStringLiteral("SYSDBA")},
         QStringLiteral("Faltan parámetros de entrada: se han recibido 5 y se necesitan al menos 6")},
        {"no numérico",
         {QStringLiteral("uno"), QStringLiteral("1"), ruta, QStringLiteral("1"), QStringLiteral("SYSDBA"), QString(),
          QStringLiteral("0")},
         QStringLiteral("El parámetro 1 ('uno')")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        // The line count below is for one run, so each case starts without a log.
        QFile::remove(log());
        EXPECT_EQ(run(QStringLiteral(TARVO_MODULO_BIN), c.args), 2);
        const QString texto = readAll(log());
        // A log line holds the kind of dialog, its title and its text, separated by tabs; the
        // comparison fixes the first two and the start of the third.
        EXPECT_TRUE(texto.startsWith(QStringLiteral("message\tNo se puede ejecutar\t") + c.texto))
            << texto.toStdString();
        // Breaks inside a text are logged as \n, so one real line break means exactly one dialog.
        EXPECT_EQ(texto.count(QLatin1Char('\n')), 1) << texto.toStdString();
        EXPECT_FALSE(QFile::exists(capture()));
    }
}

namespace {

// Pixels of `img` inside `zona` within a small distance of `color`.
int Contar(const QImage &img, const QRect &zona, const QColor &color) {
    int n = 0;
    // Zones may reach past the image: the one that starts at x = 189 with the full width ends 189
    // pixels beyond the right edge. Clipping keeps pixelColor within range.
    const QRect r = zona.intersected(img.rect());
    // right() and bottom() are the last pixels inside, hence <=. An empty intersection has them
    // before left() and top(), so nothing is counted.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // The distance is the sum of the three channel differences. Against (44, 150, 200),
            // the colour (48, 154, 204) is at 12 and counts; (49, 154, 204) is at 13 and does not.
            if (std::abs(c.red() - color.red()) + std::abs(c.green() - color.green()) +
                    std::abs(c.blue() - color.blue()) <=
                12)
                ++n;
        }
    return n;
}

}  // namespace

TEST_F(ArranqueTest, KelvoLanzarOpensTheMainWindowWithItsCaptionSideBarAndMenus) {
    EXPECT_EQ(run(QStringLiteral(KELVO_BIN), {QStringLiteral("lanzar"), fresh().path()}), 0);
    EXPECT_EQ(readAll(log()), QString());  // no notice: the start connected
    // The caption is left in a text file beside the image, with ".txt" added to the image's name.
    const QString caption = readAll(capture() + QStringLiteral(".txt"));
    EXPECT_TRUE(caption.startsWith(QStringLiteral("  Tarvo   "))) << caption.toStdString();
    EXPECT_TRUE(caption.contains(QStringLiteral("    Usuario: SYSDBA    Versión: "))) << caption.toStdString();
    const QImage img(capture());
    ASSERT_FALSE(img.isNull());
    // Kept beside the build for whoever wants to look at it.
    QDir().mkpath(QStringLiteral(TARVO_ARTEFACTOS));
    const QString copia = QStringLiteral(TARVO_ARTEFACTOS "/principal.png");
    // QFile::copy does not overwrite, so a copy kept from an earlier run would make the next one
    // fail.
    QFile::remove(copia);
    EXPECT_TRUE(QFile::copy(capture(), copia));

    // Shown maximised: the whole screen of the platform, not a default size.
    EXPECT_GE(img.width(), 640);
    EXPECT_GE(img.height(), 480);
    // The menu bar along the top, the side bar on the left (its blue, its
    // yellow analytics button) and the container's blue to the right of it.
    const int alto = img.height();
    // Asks for more than five full rows of the menu's colour among the top twenty, which leaves
    // room for the menu texts.
    EXPECT_GT(Contar(img, QRect(0, 0, img.width(), 20), QColor(0xd3, 0xe4, 0xf0)), img.width() * 5);
    // A quarter of the bar's area is enough, as buttons cover part of it: at a height of 600, more
    // than 28350 pixels.
    EXPECT_GT(Contar(img, QRect(0, 20, 189, alto - 40), QColor(44, 150, 200)), 189 * alto / 4);
    EXPECT_GT(Contar(img, QRect(0, 20, 189, alto / 2), QColor(0xf2, 0xc9, 0x4c)), 1000);
    EXPECT_EQ(Contar(img, QRect(189, 20, img.width(), alto - 40), QColor(0xf2, 0xc9, 0x4c)), 0);
    // Starts eleven pixels past the side bar and asks for nine tenths of the area: for an 800 ×
    // 600 image, more than 302400 of 336000 pixels.
    EXPECT_GT(Contar(img, QRect(200, 20, img.width() - 200, alto - 40), QColor(44, 150, 200)),
              (img.width() - 200) * (alto - 40) * 9 / 10);
}

TEST_F(ArranqueTest, UnreachableDatabaseGivesOneNoticeAndTheWindowStillOpens) {
    const QStringList args{QStringLiteral("1"), QStringLiteral("1"),      home() + QStringLiteral("/no/existe.fdb"),
                           QStringLiteral("1"), QStringLiteral("SYSDBA"), QString(),
                           QStringLiteral("0")};
    EXPECT_EQ(run(QStringLiteral(TARVO_MODULO_BIN), args), 0);
    // The empty piece after the last line break is skipped, so the number of lines is the number
    // of dialogs.
    const QStringList lines = readAll(log()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].startsWith(
        QStringLiteral("notice\tAviso\tError al Abrir las Tablas y cargar el Almacen por defecto:\\n")))
        << lines[0].toStdString();
    // Without a connection the caption has no company, user or version.
    EXPECT_EQ(readAll(capture() + QStringLiteral(".txt")), QStringLiteral("Tarvo"));
}

// A host database without the module: the first start asks for the administrator
// password before each batch and brings the database to all five markers.
TEST_F(ArranqueTest, FirstStartOnANewHostDatabaseRunsTheFiveBatches) {
    const QString ruta = home() + QStringLiteral("/nueva/KELVO.FDB");
    QDir().mkpath(home() + QStringLiteral("/nueva"));
    anfitrion::crearBaseDatos(ruta, QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword));
    anfitrion::cargarDemo(ruta, QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword));
    const QString script = home() + QStringLiteral("/respuestas.txt");
    {
        // The braces close the file, and so write it out, before the child reads it.
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // One answer for each of the five batches, equal to the administrator password given in
        // the environment below.
        for (int i = 0; i < 5; ++i) f.write("text:clave de prueba\n");
    }
    EXPECT_EQ(run(QStringLiteral(KELVO_BIN), {QStringLiteral("lanzar"), ruta},
                  {QStringLiteral("TARVO_DIALOG_SCRIPT=") + script,
                   QStringLiteral("KELVO_CLAVE_ADMINISTRADOR=clave de prueba")}),
              0);
    const QString shown = readAll(log());
    EXPECT_EQ(shown.count(QStringLiteral("Necesaria Clave de Administrador")), 5) << shown.toStdString();
    EXPECT_FALSE(shown.contains(QStringLiteral("clave de prueba")));  // the password is never logged
    EXPECT_FALSE(shown.contains(QStringLiteral("INCOMPLETA")));

    fb::Database db;
    db.setPath(ruta);
    db.attach(QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword));
    fb::Transaction tr(&db);
    fb::Statement q(&db, &tr);
    // A marker whose OBJID is null is not counted, so five means five completed rows.
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM BDKL WHERE NAME STARTING WITH 'Tarvo' AND OBJID IS NOT NULL"));
    q.open();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0).toInt(), 5);
    q.close();
    // Names are unique among the relations, so a count of five means that each of the five tables
    // exists.
    q.prepare(
        QStringLiteral("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME IN "
                       "('CONTRATOSCABECERA', 'CONTRATOSFICHA', 'CONTRATOSLINEASALBARAN', "
                       "'CONTRATOSVENCIMIENTOS', 'CONTRATOSENVIOS')"));
    q.open();
    ASSERT_TRUE(q.fetch());
    EXPECT_EQ(q.value(0).toInt(), 5);
    q.close();
    tr.commit();
    db.detach();
}
