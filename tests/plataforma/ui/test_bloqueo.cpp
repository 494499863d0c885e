// The window script's measures over a small window whose buttons hold the
// thread, pump events while they work, start an idle wait, or touch a large
// block and let it go again: `bloqueo`, the longest time the GUI thread went
// without processing events since the previous `bloqueo`, and `memoria`, the
// program's resident peak in MB.
#include "plataforma/ui/uiscript.h"
#include "tests/fixture/respuesta.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr size_t kBloque = 96u << 20;

struct Ventana {
    QWidget win;
    QLabel *tarde;
    QStringList salida;
    QList<int> fallos;
    std::vector<char> bloque;

    Ventana() {
        win.setObjectName(QStringLiteral("FormPrueba"));
        auto *lay = new QVBoxLayout(&win);
        auto boton = [&](const char *name, auto accion) {
            auto *b = new QPushButton(QString::fromLatin1(name), &win);
            b->setObjectName(QString::fromLatin1(name));
            lay->addWidget(b);
            QObject::connect(b, &QPushButton::clicked, accion);
        };
        // Holds the GUI thread for a second, as a long run that never pumps.
        boton("BotonDormir", [] { QThread::msleep(1000); });
        // Works as long, pumping events every few ms, as a busy bar's run does.
        boton("BotonBombear", [] {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 1000) {
                QThread::msleep(3);
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            }
        });
        tarde = new QLabel(QStringLiteral("por fin"), &win);
        tarde->setObjectName(QStringLiteral("LabelTarde"));
        lay->addWidget(tarde);
        tarde->hide();
        boton("BotonMostrarTarde", [this] { QTimer::singleShot(400, tarde, [this] { tarde->show(); }); });
        // A run in a modal window of its own, started by its timer once shown and
        // closing it at its end: the script's next steps run inside it meanwhile.
        boton("BotonTrabajoModal", [this] {
            QDialog d(&win);
            d.setObjectName(QStringLiteral("FormTrabajo"));
            QTimer::singleShot(50, &d, [&d] {
                QThread::msleep(600);
                d.accept();
            });
            d.exec();
        });
        // Every page written, so that it is resident.
        boton("BotonTocar", [this] { bloque.assign(kBloque, 1); });
        boton("BotonSoltar", [this] { std::vector<char>().swap(bloque); });
        win.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&win));
    }

    ui::UiScriptHooks hooks() {
        ui::UiScriptHooks h;
        h.output = [this](const QString &l) { salida << l; };
        h.fail = [this](int status) { fallos << status; };
        return h;
    }

    // The N of every line the measure printed ("bloqueo\tN", "memoria\tN"), in order.
    QList<int> valores(const char *medida) const {
        QList<int> out;
        for (const QString &l : salida) {
            EXPECT_TRUE(l.startsWith(QLatin1String(medida) + QLatin1Char('\t'))) << l.toStdString();
            bool ok = false;
            out << l.section(QLatin1Char('\t'), 1).toInt(&ok);
            EXPECT_TRUE(ok) << l.toStdString();
        }
        return out;
    }
    QList<int> bloqueos() const { return valores("bloqueo"); }
};

}  // namespace

// Both measures take no argument; a comment after them is no argument.
TEST(Bloqueo, TheMeasuresParseAloneAndRefuseArguments) {
    struct Caso {
        const char *comando, *conComentario, *conArgumento;
    } casos[] = {{"bloqueo", "bloqueo  # medida", "bloqueo 250"}, {"memoria", "memoria  # pico", "memoria 600"}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.comando);
        ui::UiScriptStep s;
        QString why;
        ASSERT_TRUE(ui::UiScript::parseLine(QLatin1String(c.conComentario), 3, s, why));
        EXPECT_EQ(s.command, QLatin1String(c.comando));
        EXPECT_TRUE(s.args.isEmpty());
        EXPECT_FALSE(ui::UiScript::parseLine(QLatin1String(c.conArgumento), 1, s, why));
    }
}

TEST(Bloqueo, MeasuresTheLongestHoldSinceThePreviousOne) {
    Ventana v;
    ui::UiScript s(&v.win, v.hooks());
    s.setLines({
        QStringLiteral("bloqueo"),
        QStringLiteral("pulsa BotonDormir"),
        QStringLiteral("bloqueo"),
        // The second read starts afresh: the sleep is not counted again.
        QStringLiteral("pulsa BotonMostrarTarde"),
        QStringLiteral("espera LabelTarde 5"),
        QStringLiteral("bloqueo"),
        QStringLiteral("pulsa BotonBombear"),
        QStringLiteral("bloqueo"),
    });
    s.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.isDone(); }, 20000));
    ASSERT_TRUE(v.fallos.isEmpty()) << s.failure().toStdString();
    const QList<int> n = v.bloqueos();
    ASSERT_EQ(n.size(), 4);
    EXPECT_LT(n[0], 150);
    EXPECT_GE(n[1], 990);
    EXPECT_LT(n[1], 1600);
    EXPECT_LT(n[2], 150);  // a 400 ms idle wait
    EXPECT_LT(n[3], 150);  // a second of work that pumps events
}

// `transcurrido` gives the span that the next `bloqueo` closes: a test judges the
// hold against it, the same on a quiet machine and a loaded one.
TEST(Bloqueo, TranscurridoIsTheSpanTheNextHoldCloses) {
    Ventana v;
    ui::UiScript s(&v.win, v.hooks());
    s.setLines({
        QStringLiteral("bloqueo"),
        QStringLiteral("pulsa BotonDormir"),
        QStringLiteral("transcurrido"),
        QStringLiteral("bloqueo"),
        // Afresh after each hold: an idle wait is its own span.
        QStringLiteral("pulsa BotonMostrarTarde"),
        QStringLiteral("espera LabelTarde 5"),
        QStringLiteral("transcurrido"),
        QStringLiteral("bloqueo"),
    });
    s.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.isDone(); }, 20000));
    ASSERT_TRUE(v.fallos.isEmpty()) << s.failure().toStdString();
    ASSERT_EQ(v.salida.size(), 5) << v.salida.join(QLatin1Char('\n')).toStdString();
    const auto numero = [&](int i, const char *medida) {
        EXPECT_TRUE(v.salida[i].startsWith(QLatin1String(medida) + QLatin1Char('\t'))) << v.salida[i].toStdString();
        return v.salida[i].section(QLatin1Char('\t'), 1).toLongLong();
    };
    const qint64 sueno = numero(2, "bloqueo"), lapso = numero(1, "transcurrido");
    EXPECT_GE(lapso, 990);
    EXPECT_GE(lapso + 50, sueno);  // the span holds its hold
    EXPECT_FALSE(tarvo::test::RespondioDurante(sueno, lapso));
    const qint64 espera = numero(3, "transcurrido"), hueco = numero(4, "bloqueo");
    EXPECT_GE(espera, 390);  // the 400 ms wait, without the earlier second
    EXPECT_TRUE(tarvo::test::RespondioDurante(hueco, espera));
}

TEST(Bloqueo, GoesToStandardOutputWithoutAnOutputHook) {
    Ventana v;
    ui::UiScriptHooks h = v.hooks();
    h.output = nullptr;
    ui::UiScript s(&v.win, h);
    s.setLines({QStringLiteral("bloqueo")});
    testing::internal::CaptureStdout();
    s.start();
    const bool done = QTest::qWaitFor([&] { return s.isDone(); }, 5000);
    const std::string out = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(done);
    const QString line = QString::fromStdString(out).trimmed();
    EXPECT_TRUE(line.startsWith(QStringLiteral("bloqueo\t"))) << out;
    bool ok = false;
    line.section(QLatin1Char('\t'), 1).toInt(&ok);
    EXPECT_TRUE(ok) << out;
}

// The hold of a run whose own modal window lets the next steps run inside it is
// read once that window has gone; a window that stays is a failed step.
TEST(Bloqueo, DesapareceWaitsForTheEndOfARunInItsOwnWindow) {
    Ventana v;
    ui::UiScript s(&v.win, v.hooks());
    s.setLines({
        QStringLiteral("bloqueo"),
        QStringLiteral("pulsa BotonTrabajoModal"),
        QStringLiteral("desaparece FormTrabajo 20"),
        QStringLiteral("bloqueo"),
    });
    s.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.isDone(); }, 30000));
    ASSERT_TRUE(v.fallos.isEmpty()) << s.failure().toStdString();
    const QList<int> n = v.bloqueos();
    ASSERT_EQ(n.size(), 2);
    EXPECT_GE(n[1], 590);

    ui::UiScriptStep paso;
    QString why;
    ASSERT_TRUE(ui::UiScript::parseLine(QStringLiteral("desaparece FormTrabajo 0,5"), 1, paso, why))
        << why.toStdString();
    EXPECT_EQ(paso.args, (QStringList{QStringLiteral("FormTrabajo"), QStringLiteral("0,5")}));
    EXPECT_FALSE(ui::UiScript::parseLine(QStringLiteral("desaparece FormTrabajo pronto"), 1, paso, why));

    v.tarde->show();
    ui::UiScript queda(&v.win, v.hooks());
    queda.setLines({QStringLiteral("desaparece LabelTarde 0,2")});
    queda.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return queda.isDone(); }, 10000));
    EXPECT_EQ(v.fallos, QList<int>{ui::kUiScriptFailureStatus});
    EXPECT_EQ(queda.failure(), QStringLiteral("TARVO_UI_SCRIPT: line 1: LabelTarde no desaparece"));
}

TEST(MemoriaGuion, GivesThePeakThatStaysAfterTheBlockIsFreed) {
    Ventana v;
    ui::UiScript s(&v.win, v.hooks());
    s.setLines({
        QStringLiteral("memoria"),
        QStringLiteral("pulsa BotonTocar"),
        QStringLiteral("memoria"),
        QStringLiteral("pulsa BotonSoltar"),
        QStringLiteral("memoria"),
    });
    s.start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.isDone(); }, 20000));
    ASSERT_TRUE(v.fallos.isEmpty()) << s.failure().toStdString();
    const QList<int> mb = v.valores("memoria");
    ASSERT_EQ(mb.size(), 3);
    EXPECT_GT(mb[0], 0);
    // The block was resident while the button ran: the peak holds it, freed or not.
    EXPECT_GE(mb[1], mb[0] + int(kBloque >> 20) - 4);
    // The kernel counts each thread's resident pages in batches: the peak it
    // reports may read a little lower later, but never without the block.
    EXPECT_GE(mb[2], mb[0] + int(kBloque >> 20) - 4);
}
