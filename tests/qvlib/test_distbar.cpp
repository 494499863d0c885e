/*
 * Checks the bar patterns, the caption shift and the geometry on their own first, and then the
 * same pieces working inside TDistractBar. A pattern is run by calling InitProcess once on a
 * TDBBarras and Process for each step, and the bits of Mask are compared after the steps; the
 * caption tests feed the shift from PasoTexto into the next call. Most control tests call Tick by
 * hand, so they count steps and do not depend on time, while one pumps events against a clock. The
 * painting test samples pixels at positions worked out with TramoDeBarra.
 */
#include "qvlib/DistBar.h"

#include "botones_comun.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Turns the lit bars into their indexes joined by spaces, so a failed comparison can be read:
// three bars with mask 0b101 give "0 2", and a dark row gives an empty string.
QString Encendidas(const TDBBarras &b) {
    QStringList out;
    for (int i = 0; i < b.Count; ++i)
        if (b.Get(i)) out << QString::number(i);
    return out.join(' ');
}

// The lit bars after each of the first steps of a pattern.
QStringList Secuencia(TDBAnimProcessType p, int n, int pasos) {
    TDBBarras b{n, 0};
    auto proceso = CrearProcesoAnimacion(p);
    proceso->InitProcess(b);
    QStringList out;
    for (int k = 0; k < pasos; ++k) {
        // The state is recorded after the step, so the first entry is the result of the first
        // Process and not what InitProcess left.
        proceso->Process(b);
        out << Encendidas(b);
    }
    return out;
}

// One pattern with the lit bars expected after each step. The length of esperado also sets how
// many steps are run.
struct CasoPatron {
    const char *nombre;
    TDBAnimProcessType patron;
    int barras;
    QStringList esperado;
};

class Patrones : public ::testing::TestWithParam<CasoPatron> {};

TEST_P(Patrones, SiguenSuSecuencia) {
    const CasoPatron &c = GetParam();
    EXPECT_EQ(Secuencia(c.patron, c.barras, static_cast<int>(c.esperado.size())), c.esperado);
}

// Most lists run past one full cycle to pin down how it restarts. Bounce does not repeat the end
// bars (3, 4, 3), and with one bar it stays on 0. Double lights bars k and n-1-k at step k: with 5
// bars they meet on bar 2, and "0 4" appears twice in a row where one cycle ends and the next
// begins. The fills include a fully dark step, the empty string.
INSTANTIATE_TEST_SUITE_P(
    DistBar, Patrones,
    ::testing::Values(CasoPatron{"ToLeft", apToLeft, 5, {"0", "1", "2", "3", "4", "0", "1"}},
                      CasoPatron{"ToRight", apToRight, 5, {"4", "3", "2", "1", "0", "4", "3"}},
                      CasoPatron{"Bounce", apBounce, 5, {"0", "1", "2", "3", "4", "3", "2", "1", "0", "1", "2"}},
                      CasoPatron{"BounceUnaBarra", apBounce, 1, {"0", "0", "0"}},
                      CasoPatron{"Double", apDouble, 5, {"0 4", "1 3", "2", "1 3", "0 4", "0 4", "1 3"}},
                      CasoPatron{"DoublePar", apDouble, 4, {"0 3", "1 2", "1 2", "0 3", "0 3"}},
                      CasoPatron{"FillLeft", apFillLeft, 3, {"0", "0 1", "0 1 2", "1 2", "2", "", "0", "0 1"}},
                      CasoPatron{"FillRight", apFillRight, 3, {"2", "1 2", "0 1 2", "0 1", "0", "", "2"}},
                      // Fills forwards, empties backwards, fills backwards, empties forwards.
                      CasoPatron{"FillBounce",
                                 apFillBounce,
                                 3,
                                 {"0", "0 1", "0 1 2", "0 1", "0", "", "2", "1 2", "0 1 2", "1 2", "2", "", "0"}},
                      // Past the 32nd bar nothing can be lit; the pattern still walks through.
                      CasoPatron{"ToLeftMasAllaDe32", apToLeft, 34, {"0", "1", "2"}}),
    [](const auto &info) { return std::string(info.param.nombre); });

TEST(DistBarPatron, MasAllaDeLaBarra32NadaSeEnciende) {
    TDBBarras b{40, 0};
    auto p = CrearProcesoAnimacion(apToLeft);
    p->InitProcess(b);
    for (int k = 0; k < 40; ++k) {
        p->Process(b);
        // Mask has 32 bits, so steps 32 to 39 light nothing. The split also keeps the expected
        // value defined, since shifting a 32-bit 1 by 32 or more is undefined in C++.
        if (k < 32)
            EXPECT_EQ(b.Mask, std::uint32_t{1} << k) << k;
        else
            EXPECT_EQ(b.Mask, 0u) << k;
    }
    // Set and Get have to ignore index 35 as well. If the shift count wrapped at 32, this would
    // light bar 3 instead.
    b.Set(35, true);
    EXPECT_EQ(b.Mask, 0u);
    EXPECT_FALSE(b.Get(35));
}

TEST(DistBarPatron, ElFinalApagaTodas) {
    for (TDBAnimProcessType p : {apToLeft, apBounce, apDouble, apRandom, apFillLeft, apFillBounce}) {
        TDBBarras b{8, 0};
        auto proceso = CrearProcesoAnimacion(p);
        proceso->InitProcess(b);
        for (int k = 0; k < 5; ++k) proceso->Process(b);
        // Forces a bar on before the end: a pattern may be dark after five steps, as apRandom can
        // be, and the check below would then prove nothing.
        b.Mask |= 1;
        proceso->EndProcess(b);
        EXPECT_EQ(b.Mask, 0u) << p;
    }
    // There is no pattern object for apNone, so a caller must test the pointer before using it.
    EXPECT_EQ(CrearProcesoAnimacion(apNone), nullptr);
}

// For n bars below 32 the limit is 2^n - 1, for example 7 for 3 bars. From 32 on it stays at all
// bits set, because that power no longer fits in 32 bits.
TEST(DistBarAleatorio, MascaraMaximaSinDesbordarse) {
    EXPECT_EQ(TDBAProcessRandom::MaximaMascara(1), 1u);
    EXPECT_EQ(TDBAProcessRandom::MaximaMascara(3), 7u);
    EXPECT_EQ(TDBAProcessRandom::MaximaMascara(31), 0x7FFFFFFFu);
    EXPECT_EQ(TDBAProcessRandom::MaximaMascara(32), 0xFFFFFFFFu);
    EXPECT_EQ(TDBAProcessRandom::MaximaMascara(33), 0xFFFFFFFFu);
    EXPECT_EQ(TDBAProcessRandom::MaximaMascara(64), 0xFFFFFFFFu);
    EXPECT_EQ(TDBAProcessRandom::MaximaMascara(200), 0xFFFFFFFFu);
}

TEST(DistBarAleatorio, PocasBarrasDanTodasLasMascarasYNingunaMas) {
    TDBBarras b{3, 0};
    TDBAProcessRandom p(12345);
    p.InitProcess(b);
    QSet<std::uint32_t> vistas;
    for (int k = 0; k < 500; ++k) {
        // Three bars have 8 masks, 0 to 7, with the dark one included. In 500 steps each is
        // expected to turn up, and the fixed seed makes every run of the test draw the same ones.
        p.Process(b);
        ASSERT_LE(b.Mask, 7u);
        vistas.insert(b.Mask);
    }
    EXPECT_EQ(vistas.size(), 8);
}

TEST(DistBarAleatorio, DesdeTreintaYDosBarrasUsaLos32Bits) {
    for (int n : {32, 33, 40, 64, 100}) {
        TDBBarras b{n, 0};
        TDBAProcessRandom p(99);
        p.InitProcess(b);
        // The two flags together show that bit 31 really varies: a limit that lost the top bit
        // would leave alta false.
        bool alta = false, sinAlta = false;
        QSet<std::uint32_t> vistas;
        for (int k = 0; k < 200; ++k) {
            p.Process(b);
            (b.Mask & 0x80000000u ? alta : sinAlta) = true;
            vistas.insert(b.Mask);
        }
        EXPECT_TRUE(alta) << n;
        EXPECT_TRUE(sinAlta) << n;
        // Among 2^32 masks, 200 draws should hardly ever repeat; the bound of 190 leaves room for
        // a few. A sequence stuck on a small range would fall below it.
        EXPECT_GT(vistas.size(), 190) << n;
    }
}

TEST(DistBarAleatorio, UnaSemillaRepiteLaSecuencia) {
    auto secuencia = [](std::uint64_t semilla) {
        TDBBarras b{20, 0};
        // Each call builds a new object, so equal sequences can come only from the seed and not
        // from state shared between objects.
        TDBAProcessRandom p(semilla);
        p.InitProcess(b);
        QList<std::uint32_t> out;
        for (int k = 0; k < 10; ++k) {
            p.Process(b);
            out << b.Mask;
        }
        return out;
    };
    EXPECT_EQ(secuencia(7), secuencia(7));
    EXPECT_NE(secuencia(7), secuencia(8));
}

// ---------------------------------------------------------------- caption

// What the bars show, '_' for a bar without character.
QString Barras(const QString &caption, int s, int n) {
    QString out;
    for (int i = 0; i < n; ++i) {
        // A null character means that no letter of the caption falls on this bar. With "abc",
        // shift 1 and five bars the result is "_abc_".
        const QChar c = CaracterDeBarra(caption, i, s, n);
        out += c.isNull() ? QChar('_') : c;
    }
    return out;
}

// Returns the view before any step and then one for each step, so pasos + 1 entries.
QStringList PasosTexto(TDBTextAnimType anim, const QString &caption, int n, int pasos) {
    int s = 0;
    // The direction is kept outside the loop because the shift alone does not give it: a bouncing
    // caption passes shift 1 both going and coming back.
    bool adelante = true;
    QStringList out{Barras(caption, s, n)};
    for (int k = 0; k < pasos; ++k) {
        s = PasoTexto(anim, s, n, static_cast<int>(caption.size()), adelante);
        // Checked at each step, so a call whose returned list is dropped still tests that the
        // shift never goes below zero.
        EXPECT_GE(s, 0);
        out << Barras(caption, s, n);
    }
    return out;
}

TEST(DistBarTexto, HaciaLaIzquierdaRecorreYVuelveAEntrar) {
    // The shift grows by one per step and wraps at the number of bars. At shift 3 the letter on
    // bar 0 is number (0 - 3) mod 5 = 2, so the bars read "c__ab"; the fifth step is back at shift
    // 0.
    EXPECT_EQ(PasosTexto(taToLeft, "abc", 5, 6),
              (QStringList{"abc__", "_abc_", "__abc", "c__ab", "bc__a", "abc__", "_abc_"}));
}

TEST(DistBarTexto, HaciaLaDerecha) {
    // The shift goes down here and wraps from 0 to 4, which puts "b" on bar 0 and "a" on the last
    // bar.
    EXPECT_EQ(PasosTexto(taToRight, "abc", 5, 3), (QStringList{"abc__", "bc__a", "c__ab", "__abc"}));
}

TEST(DistBarTexto, RebotaSinSalirseDeLasBarras) {
    // Five bars and three letters leave shifts 0 to 2, so the caption turns at 2 and at 0 and no
    // letter wraps round to the other end.
    EXPECT_EQ(PasosTexto(taBounce, "abc", 5, 8),
              (QStringList{"abc__", "_abc_", "__abc", "_abc_", "abc__", "_abc_", "__abc", "_abc_", "abc__"}));
    // A caption as long as the bar never goes below shift 0.
    PasosTexto(taBounce, "abcdef", 4, 10);
}

TEST(DistBarTexto, SinAnimacionElDesplazamientoNoCambia) {
    bool adelante = true;
    EXPECT_EQ(PasoTexto(taNone, 2, 5, 3, adelante), 2);
}

// ---------------------------------------------------------------- geometry and colours

TEST(DistBarGeometria, BarrasIgualesCentradasConSuMargen) {
    struct Caso {
        int i, n, largo, espacio, inicio, tamano;
    };
    // The size is (largo - (n-1) * espacio) / n rounded down, and half of what is left over
    // becomes the margin. For 10 bars in 150 with spacing 3: 123 / 10 gives 12, the bars and gaps
    // take 147, the margin is 1, and bar 9 starts at 1 + 9 * 15 = 136.
    for (const Caso &c : {Caso{0, 10, 150, 3, 1, 12}, Caso{9, 10, 150, 3, 136, 12}, Caso{0, 1, 150, 3, 0, 150},
                          Caso{2, 4, 20, 0, 10, 5}, Caso{1, 3, 20, 2, 7, 5}, Caso{2, 4, 25, 1, 13, 5}}) {
        const TDBTramo t = TramoDeBarra(c.i, c.n, c.largo, c.espacio);
        EXPECT_EQ(t.inicio, c.inicio) << c.i << "/" << c.n;
        EXPECT_EQ(t.tamano, c.tamano) << c.i << "/" << c.n;
    }
}

TEST(DistBarGeometria, MezclaDeColoresTruncada) {
    // Fractions are cut off and not rounded: 255 * 0.5 = 127.5 gives 127, and 11 * 0.5 = 5.5 gives
    // 5.
    EXPECT_EQ(MezclarColor(QColor(0, 0, 0), QColor(255, 100, 11), 0.5), QColor(127, 50, 5));
    // Here the red goes down, from 200 to 100, so the difference between the colours is negative.
    EXPECT_EQ(MezclarColor(QColor(200, 10, 0), QColor(100, 10, 0), 0.5), QColor(150, 10, 0));
    EXPECT_EQ(MezclarColor(QColor(1, 2, 3), QColor(200, 100, 50), 0.0), QColor(1, 2, 3));
    EXPECT_EQ(MezclarColor(QColor(1, 2, 3), QColor(200, 100, 50), 1.0), QColor(200, 100, 50));
}

// ---------------------------------------------------------------- the control

TEST(DistBarControl, ValoresInvalidosSeRechazanYConservanElAnterior) {
    TDistractBar bar;
    // Known valid values first, so that each rejected call has something to leave in place.
    bar.SetBarCount(7);
    bar.SetBarSpacing(2);
    bar.SetBarBorderWidth(2);
    bar.SetTextSkip(1);
    bar.SetAnimProcessSkip(1);
    bar.SetAnimTextSkip(1);
    struct Caso {
        std::function<void()> poner;
        std::function<int()> leer;
        const char *mensaje;
        int antes;
    };
    const QList<Caso> casos{
        {[&] { bar.SetBarCount(0); }, [&] { return bar.BarCount(); }, "Invalid count", 7},
        {[&] { bar.SetBarSpacing(-1); }, [&] { return bar.BarSpacing(); }, "Invalid width", 2},
        {[&] { bar.SetBarBorderWidth(0); }, [&] { return bar.BarBorderWidth(); }, "Invalid width", 2},
        {[&] { bar.SetTextSkip(-1); }, [&] { return bar.TextSkip(); }, "Invalid value", 1},
        {[&] { bar.SetAnimProcessSkip(-1); }, [&] { return bar.AnimProcessSkip(); }, "Invalid value", 1},
        {[&] { bar.SetAnimTextSkip(-2); }, [&] { return bar.AnimTextSkip(); }, "Invalid value", 1},
    };
    for (const Caso &c : casos) {
        try {
            // The setter has to check before it stores: it throws with the exact text, and the
            // value read afterwards is still the earlier one.
            c.poner();
            ADD_FAILURE() << "no error: " << c.mensaje;
        } catch (const std::invalid_argument &e) {
            EXPECT_STREQ(e.what(), c.mensaje);
        }
        EXPECT_EQ(c.leer(), c.antes) << c.mensaje;
    }
}

TEST(DistBarControl, LosSaltosEspacianLosPasos) {
    TDistractBar bar;
    bar.SetBarCount(5);
    bar.SetProcess(apToLeft);
    bar.SetCaption("ab");
    bar.SetTextAnim(taToLeft);
    // A skip is the number of ticks left out between steps, so 2 means a step on ticks 3 and 6,
    // and 1 means a step on ticks 2, 4 and 6.
    bar.SetAnimProcessSkip(2);
    bar.SetAnimTextSkip(1);
    bar.SetAnimated(true);
    QStringList luces;
    QList<int> desplazamientos;
    int avisos = 0;
    bar.OnAnimate = [&] { ++avisos; };
    for (int k = 0; k < 7; ++k) {
        bar.Tick();
        // The control's mask is copied into a TDBBarras so that Encendidas can read it like a bare
        // pattern.
        TDBBarras b{bar.BarCount(), bar.EnableMask()};
        luces << Encendidas(b);
        desplazamientos << bar.TextSkip();
    }
    // The pattern steps on every third tick, the caption on every second.
    EXPECT_EQ(luces, (QStringList{"", "", "0", "0", "0", "1", "1"}));
    EXPECT_EQ(desplazamientos, (QList<int>{0, 1, 1, 2, 2, 3, 3}));
    // OnAnimate runs on every tick, including ticks 1 and 5, where neither the pattern nor the
    // caption moves.
    EXPECT_EQ(avisos, 7);
    bar.SetAnimated(false);
}

TEST(DistBarControl, ApagarLaAnimacionDejaTodoOscuro) {
    TDistractBar bar;
    bar.SetProcess(apFillLeft);
    bar.SetAnimated(true);
    for (int k = 0; k < 4; ++k) bar.Tick();
    // Some bars must be lit before the stop, or the dark mask after it would say nothing.
    EXPECT_NE(bar.EnableMask(), 0u);
    bar.SetAnimated(false);
    EXPECT_EQ(bar.EnableMask(), 0u);
    // Stopped, a tick does nothing.
    bar.Tick();
    EXPECT_EQ(bar.EnableMask(), 0u);
}

TEST(DistBarControl, CambiarElNumeroDeBarrasReiniciaElPatron) {
    TDistractBar bar;
    bar.SetProcess(apToRight);
    bar.SetAnimated(true);
    bar.Tick();
    // apToRight starts at the last bar, and with the default count that is index 9.
    EXPECT_TRUE(bar.GetBarEnabled(9));
    bar.SetBarCount(4);
    bar.Tick();
    // With four bars the pattern starts again at its last one, index 3, so the mask is 8. Without
    // the restart it would go on from a position that belonged to the old count.
    EXPECT_EQ(bar.EnableMask(), 1u << 3);
    EXPECT_FALSE(bar.GetBarEnabled(9));
    bar.SetBarEnabled(9, true);  // outside the bars: ignored
    EXPECT_EQ(bar.EnableMask(), 1u << 3);
    bar.SetAnimated(false);
}

TEST(DistBarControl, CambiarLaAnimacionDelTextoLaDevuelveAlPrincipio) {
    TDistractBar bar;
    // A shift other than 0 is needed to see the reset. It matters because a shift reached under
    // one animation need not be in range for another.
    bar.SetTextSkip(3);
    bar.SetTextAnim(taBounce);
    EXPECT_EQ(bar.TextSkip(), 0);
}

// Counts the paints a widget gets.
class ContadorPintadas : public QObject {
public:
    int pintadas = 0;
    bool eventFilter(QObject *, QEvent *e) override {
        if (e->type() == QEvent::Paint) ++pintadas;
        // Returning false passes the event on, so the widget still paints while being counted.
        return false;
    }
};

TEST(DistBarControl, SeMueveDuranteUnTrabajoLargoQueBombeaEventos) {
    TDistractBar bar;
    bar.SetInterval(20);
    bar.SetProcess(apBounce);
    bar.show();
    // A window that is not exposed gets no paint events, so counting has to wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
    ContadorPintadas contador;
    bar.installEventFilter(&contador);
    int ticks = 0;
    // Starts true so that the final false proves two things: the hook ran, and the nested call to
    // BombearEventos was refused.
    bool reentrada = true;
    bar.OnAnimate = [&] {
        ++ticks;
        // The hook does not nest inside itself.
        reentrada = TDistractBar::BombearEventos();
    };
    bar.SetAnimated(true);

    // A run that never lets the loop turn: the bar does not move (nothing
    // paints behind the GUI thread's back).
    QElapsedTimer t;
    // The wait spans seven whole 20 ms intervals, so steps do fall due; none is delivered while no
    // events are processed.
    t.start();
    while (t.elapsed() < 150) {
    }
    EXPECT_EQ(ticks, 0);

    // A run that calls the hook as it goes.
    t.restart();
    while (t.elapsed() < 400) TDistractBar::BombearEventos();
    // 400 ms have room for about 20 ticks of 20 ms. Asking for 5 ticks and 3 paints leaves slack
    // for a slow machine and for paints that are merged.
    EXPECT_GE(ticks, 5);
    EXPECT_GE(contador.pintadas, 3);
    EXPECT_FALSE(reentrada);
    bar.SetAnimated(false);
    // The counter is a local declared after the bar and is destroyed before it, so it is detached
    // first.
    bar.removeEventFilter(&contador);
}

TEST(DistBarControl, PintaLasBarrasEncendidasYApagadas) {
    TDistractBar bar;
    bar.resize(220, 24);
    bar.SetBarCount(8);
    bar.SetCaption("TARVO");
    // Bits 0, 2 and 5 are set, so lit and dark bars are both sampled.
    bar.SetEnableMask(0b00100101);
    bar.SetBackGroundColor(QColor(240, 240, 240));
    const QImage img = botones::Guardar(&bar, "distbar_horizontal");
    const int y = img.height() - 4;
    for (int i = 0; i < 8; ++i) {
        // The spacing 3 must match the control's own, which this test leaves at its default. With
        // it each bar is 24 wide and bar i starts at 3 + 27 * i.
        const TDBTramo t = TramoDeBarra(i, 8, 220, 3);
        // Near the bottom of the bar, away from the caption and the outline.
        const QColor c = img.pixelColor(t.inicio + 2, y);
        EXPECT_EQ(c, bar.GetBarEnabled(i) ? bar.BarColorOn() : bar.BarColorOff()) << i;
    }
    // The gap between two bars is background.
    EXPECT_EQ(img.pixelColor(TramoDeBarra(1, 8, 220, 3).inicio - 1, y), QColor(240, 240, 240));
    // Lines and the caption are black.
    EXPECT_EQ(img.pixelColor(TramoDeBarra(0, 8, 220, 3).inicio, y), QColor(Qt::black));

    TDistractBar degradado;
    degradado.resize(30, 160);
    degradado.SetOrientation(boVertical);
    degradado.SetBarCount(6);
    degradado.SetOptions(doDrawLine | doColorOnUseEnd | doColorOffUseEnd | doBar3d);
    degradado.SetBarColorOn(QColor(255, 255, 0));
    degradado.SetBarColorOnEnd(QColor(255, 0, 0));
    degradado.SetBarColorOffEnd(QColor(0, 0, 128));
    // Bits 3 to 5 are set, so the last bar is lit and the first is dark: one sample for each
    // gradient.
    degradado.SetEnableMask(0b111000);
    const QImage v = botones::Guardar(&degradado, "distbar_vertical");
    const TDBTramo ultima = TramoDeBarra(5, 6, 160, 3);
    EXPECT_EQ(v.pixelColor(10, ultima.inicio + 3), QColor(255, 0, 0));  // lit, at its end colour
    const TDBTramo primera = TramoDeBarra(0, 6, 160, 3);
    // Bar i of n takes the share (i + 1) / n of the way to the end colour. The first of six is
    // therefore at 1/6 and not at the plain start colour, and the last is exactly at the end
    // colour.
    EXPECT_EQ(v.pixelColor(10, primera.inicio + 3), MezclarColor(QColor(0, 128, 0), QColor(0, 0, 128), 1.0 / 6));
    // The 3-D shadow runs down the right side.
    EXPECT_EQ(v.pixelColor(29, primera.inicio + 5), QColor(Qt::black));
}

}  // namespace

TEST(DistBarControl, PonerOtraVezElMismoValorNoReiniciaNada) {
    TDistractBar bar;
    bar.SetProcess(apFillLeft);
    // A twin that gets the same ticks but none of the repeated calls, so its mask shows where an
    // undisturbed pattern would be.
    TDistractBar referencia;
    referencia.SetProcess(apFillLeft);
    bar.SetAnimated(true);
    referencia.SetAnimated(true);
    for (int k = 0; k < 3; ++k) {
        bar.Tick();
        referencia.Tick();
    }
    // Two dark masks would compare equal even after a reset.
    ASSERT_NE(bar.EnableMask(), 0u);
    bar.SetAnimated(true);  // already on: the pattern goes on where it was
    bar.SetProcess(apFillLeft);
    EXPECT_EQ(bar.EnableMask(), referencia.EnableMask());
    // One more step for both: a restart that left the mask alone would show only here.
    bar.Tick();
    referencia.Tick();
    EXPECT_EQ(bar.EnableMask(), referencia.EnableMask());
    bar.SetAnimated(false);
    // Switching off twice must be as harmless as switching on twice.
    bar.SetAnimated(false);
    EXPECT_EQ(bar.EnableMask(), 0u);
    EXPECT_FALSE(bar.Animated());
    referencia.SetAnimated(false);
}
