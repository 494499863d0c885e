// The preparation with its progress window: the pages counted as they go,
// "Cancelar" stopping it with nothing prepared, and the engine's own stop.
#include "plataforma/informes/informes.h"
#include "tests/plataforma/informes/ayudantes.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace rpt;
using namespace rpt::test;

namespace {

// Rows enough for some pages at 40 lines a page.
void rows(db::MemoryDataSet &t, int n) {
    std::vector<QVariantList> v;
    for (int i = 1; i <= n; ++i) v.push_back({i, QStringLiteral("Fila %1").arg(i)});
    fillTable(t, "qFilas", {"ID:i", "NOMBRE:s"}, v);
}

// With pageCount the footer prints PAGINAS, the total, which is known only once all the pages have
// been laid out: that is what brings the counting pass before the real one.
Report listing(bool pageCount) {
    Report r;
    r.name = "Filas";
    Band &d = r.ensureBand(BandKind::Detail);
    d.height = 6;
    d.elements.push_back(field("qFilas", "NOMBRE", 0, 0));
    if (pageCount)
        r.ensureBand(BandKind::PageFooter)
            .elements.push_back(expression("'Página ' + PAGINA + ' de ' + PAGINAS", 0, 0));
    return r;
}

// The data set goes in by its address: it must outlive the call that prepares. The name has to be
// the one the listing's field uses.
Bindings bind(db::DataSet &t) {
    Bindings b;
    b.setMain("qFilas", &t);
    return b;
}

// Sets both hooks for the life of a test and puts the former ones back in the destructor, also
// when an ASSERT leaves the test early. The hooks hold this object's address, so it must stay
// where it was made.
struct Ganchos {
    int preparados = 0;
    QStringList textos;
    PreparedHook anteriorPreparado;
    ProgressHook anteriorProgreso;
    explicit Ganchos(std::function<void(ProgressWindow &)> alMostrar) {
        anteriorPreparado = setPreparedHook([this](const Document &, const Report &) { ++preparados; });
        anteriorProgreso = setProgressHook([this, alMostrar](ProgressWindow &w) {
            // The text is noted before alMostrar runs, so that a callback reading textos.size()
            // already counts its own round.
            textos << w.LabelPaginas->text();
            EXPECT_TRUE(w.isVisible());
            // Either our window is the modal one or none is; another window being modal would be
            // wrong.
            EXPECT_EQ(QApplication::activeModalWidget() == &w || QApplication::activeModalWidget() == nullptr, true);
            alMostrar(w);
        });
    }
    ~Ganchos() {
        setPreparedHook(anteriorPreparado);
        setProgressHook(anteriorProgreso);
    }
};

}  // namespace

TEST(Progress, PagesAreShownAsTheyGoAndTheDocumentIsWhole) {
    db::MemoryDataSet t;
    rows(t, 400);
    // Preparing walks the rows; the check at the end wants the cursor back on this one.
    t.setRecNo(7);
    Ganchos g([](ProgressWindow &) {});
    const auto doc = prepareWithProgress(listing(true), bind(t), {}, {true, nullptr, 0});
    ASSERT_TRUE(doc);
    EXPECT_EQ(g.preparados, 1);
    EXPECT_GT(doc->pageCount(), 5);
    // Shown at once (no delay asked): the counting pass of "Página N de M" first.
    ASSERT_FALSE(g.textos.isEmpty());
    EXPECT_EQ(g.textos.first(), QStringLiteral("Contando páginas: 1"));
    // Later rounds show later pages, the pass of the pages after the counting one.
    for (qsizetype i = 1; i < g.textos.size(); ++i) {
        // Counting may go on or give way to preparing, but preparing never goes back to counting.
        const bool antes = g.textos[i - 1].startsWith(QStringLiteral("Contando"));
        const bool ahora = g.textos[i].startsWith(QStringLiteral("Contando"));
        EXPECT_TRUE(antes || !ahora) << g.textos.join(" | ").toStdString();
        if (antes == ahora) {
            // The number is what follows the last space: "Contando páginas: 12" gives 12. Two
            // rounds may show the same page, hence not strictly greater.
            EXPECT_GE(g.textos[i].section(' ', -1).toInt(), g.textos[i - 1].section(' ', -1).toInt());
        }
    }
    EXPECT_EQ(t.recNo(), 7);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // the window is gone
}

TEST(Progress, CancelStopsWithNothingPrepared) {
    db::MemoryDataSet t;
    rows(t, 2000);
    t.setRecNo(3);
    int pulsado = 0;
    // Clicks in the first round only. Were the engine to go on, another text would be added to
    // textos and the comparison below would fail.
    Ganchos g([&](ProgressWindow &w) {
        if (!w.cancelled()) {
            w.BotonCancelar->click();
            pulsado = int(g.textos.size());
        }
    });
    const auto doc = prepareWithProgress(listing(false), bind(t), {}, {true, nullptr, 0});
    EXPECT_FALSE(doc);
    EXPECT_EQ(g.preparados, 0);
    // It stopped at the click: no later round of the window.
    EXPECT_EQ(pulsado, 1);
    // Without PAGINAS in the listing there is no counting pass, so the first text is already that
    // of the prepared pages.
    EXPECT_EQ(g.textos, QStringList{QStringLiteral("Páginas preparadas: 1")});
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(Progress, WithoutTheWindowNothingShowsAndAllIsPrepared) {
    db::MemoryDataSet t;
    rows(t, 400);
    Ganchos g([](ProgressWindow &) { ADD_FAILURE() << "no window was asked for"; });
    const auto doc = prepareWithProgress(listing(false), bind(t), {}, {false, nullptr, 0});
    ASSERT_TRUE(doc);
    EXPECT_EQ(g.preparados, 1);
    EXPECT_TRUE(g.textos.isEmpty());
}

TEST(Progress, TheEngineStopsWhenTheCallerSaysSo) {
    db::MemoryDataSet t;
    rows(t, 400);
    t.setRecNo(5);
    PrepareOptions o;
    QList<int> paginas;
    // Says yes at pages 1 and 2 and no at 3, so 3 must be the last number reported.
    o.progress = [&](const PrepareProgress &p) {
        paginas << p.pages;
        return p.pages < 3;
    };
    // Caught by hand, as the kind of the error matters: a stop asked for must be told from a
    // failure.
    try {
        prepare(listing(false), bind(t), {}, o);
        ADD_FAILURE() << "prepare did not stop";
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Error::Kind::Cancelled);
    }
    EXPECT_EQ(paginas.last(), 3);
    // The cursor is put back too when the preparation ends by an exception.
    EXPECT_EQ(t.recNo(), 5);
}
