// The window script's `memoria`: the program's resident peak in MB, over a small
// window whose button touches a large block and lets it go again.
#include "plataforma/ui/uiscript.h"

#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <vector>

namespace {

// 96 times 2^20 bytes, that is 96 MB; the checks shift it back by 20 to compare it with the
// printed figures.
constexpr size_t kBloque = 96u << 20;

struct Ventana {
    QWidget win;
    QStringList salida;
    QList<int> fallos;
    std::vector<char> bloque;

    Ventana()
    {
        win.setObjectName(QStringLiteral("FormPrueba"));
        auto *lay = new QVBoxLayout(&win);
        auto boton = [&](const char *name, auto accion) {
            auto *b = new QPushButton(QString::fromLatin1(name), &win);
            b->setObjectName(QString::fromLatin1(name));
            lay->addWidget(b);
            QObject::connect(b, &QPushButton::clicked, accion);
        };
        // Every page written, so that it is resident.
        boton("BotonTocar", [this] { bloque.assign(kBloque, 1); });
        // Swapping with an empty temporary frees the storage; clear() would keep the capacity, and
        // the block with it.
        boton("BotonSoltar", [this] { std::vector<char>().swap(bloque); });
        win.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&win));
    }

    // The hooks hold this window's address, so it must outlive the script that uses them; the test
    // declares it first for that reason.
    ui::UiScriptHooks hooks()
    {
        ui::UiScriptHooks h;
        h.output = [this](const QString &l) { salida << l; };
        h.fail = [this](int status) { fallos << status; };
        return h;
    }

    // A line "memoria", tab, 60 gives 60. A wrong prefix or a figure that is no integer fails the
    // test but does not stop the loop.
    QList<int> memorias() const
    {
        QList<int> out;
        for (const QString &l : salida) {
            EXPECT_TRUE(l.startsWith(QStringLiteral("memoria\t"))) << l.toStdString();
            bool ok = false;
            out << l.section(QLatin1Char('\t'), 1).toInt(&ok);
            EXPECT_TRUE(ok) << l.toStdString();
        }
        return out;
    }
};

}  // namespace

TEST(MemoriaGuion, ParsesAloneAndRefusesArguments)
{
    ui::UiScriptStep s;
    QString why;
    ASSERT_TRUE(ui::UiScript::parseLine(QStringLiteral("memoria  # pico"), 2, s, why));
    EXPECT_EQ(s.command, QStringLiteral("memoria"));
    EXPECT_TRUE(s.args.isEmpty());
    EXPECT_FALSE(ui::UiScript::parseLine(QStringLiteral("memoria 600"), 1, s, why));
}

TEST(MemoriaGuion, GivesThePeakThatStaysAfterTheBlockIsFreed)
{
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
    // The wait runs the event loop, which the script needs to go through its steps.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.isDone(); }, 20000));
    ASSERT_TRUE(v.fallos.isEmpty()) << s.failure().toStdString();
    const QList<int> mb = v.memorias();
    ASSERT_EQ(mb.size(), 3);
    // The first figure is the baseline. With 60 here, the next one must reach 60 + 96 - 4 = 152:
    // the 4 MB are slack, small beside the block, so a peak that missed it could not pass.
    EXPECT_GT(mb[0], 0);
    // The block was resident while the button ran: the peak holds it, freed or not.
    EXPECT_GE(mb[1], mb[0] + int(kBloque >> 20) - 4);
    EXPECT_GE(mb[2], mb[1]);
}
