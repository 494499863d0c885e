// A grouped listing of 10,000 rows (group header and footer with sums, page
// header and footer with "Página N de M") prepared and written to PDF, against
// fetching the same rows through the same dataset; and 2,400 labels, 3 across,
// to PDF. Then the real listing preview of TarvoModulo's due-date query over
// 10,000 due dates (print dialog to "Pantalla") against the engine alone on the
// same rows. Run by hand: bench_informes [folder] (the folder keeps the two PDFs).
// Goals: the listing within 2 times the fetch; the preview within 2 times the engine.
// Each side of a ratio is the best of its rounds (the two sides taking turns);
// the median of the rounds' own ratios is printed beside it.
#include "modulo/conexion/Mensajes.h"
#include "plataforma/datos/query.h"
#include "plataforma/informes/engine.h"
#include "plataforma/informes/output.h"
#include "plataforma/ui/application.h"
#include "tests/fixture/escala.h"
#include "tests/plataforma/informes/bench_vista_listado.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 10000;
constexpr int kLabels = 2400;
// Rounds of the fetch and of the listing, taking turns.
constexpr int kRondasListado = 11;
// Rounds of the real preview and of the engine, taking turns.
constexpr int kRondasVista = 9;

void makeTable(fb::Database &db) {
    db.executeImmediate(
        "CREATE TABLE CONTRATOS_BENCH (ID INTEGER NOT NULL PRIMARY KEY, CLIENTE VARCHAR(60), "
        "CONCEPTO VARCHAR(80), FECHA TIMESTAMP, IMPORTE DOUBLE PRECISION)");
    db.executeImmediate(
        QString("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                "INSERT INTO CONTRATOS_BENCH VALUES (:I, 'Cliente número ' || LPAD(MOD(:I, 200), 3, '0') || ', S.L.', "
                "'Mantenimiento de la instalación ' || :I, CAST('01.01.2024' AS TIMESTAMP) + MOD(:I, 365), "
                "MOD(:I * 37, 1000) + 0.25); I = I + 1; END END")
            .arg(kRows));
}

void openQuery(db::Query &q, fb::Database &db, fb::Transaction &tr) {
    q.close();
    q.setDatabase(&db);
    q.setTransaction(&tr);
    q.setName("qContratos");
    q.sql().setText("SELECT ID, CLIENTE, CONCEPTO, FECHA, IMPORTE FROM CONTRATOS_BENCH ORDER BY CLIENTE, ID");
    q.open();
}

rpt::Element text(rpt::ElementKind kind, const QString &t, double x, double w, rpt::HAlign a = rpt::HAlign::Left) {
    rpt::Element e;
    e.kind = kind;
    if (kind == rpt::ElementKind::Field) {
        e.dataSet = "qContratos";
        e.field = t;
    } else {
        e.text = t;
    }
    e.rect = QRectF(x, 0.5, w, 4.5);
    e.hAlign = a;
    return e;
}

rpt::Report listing() {
    using namespace rpt;
    Report r;
    r.name = "Contratos por cliente";
    const double w = r.page.printableWidth();
    Band &ph = r.ensureBand(BandKind::PageHeader);
    ph.height = 10;
    Element title = text(ElementKind::Label, "Contratos por cliente", 0, 120);
    title.font.size = 13;
    title.font.bold = true;
    title.rect.setHeight(7);
    ph.elements.push_back(title);
    ph.elements.push_back(text(ElementKind::Expression, "FECHA", w - 40, 40, HAlign::Right));
    Group g{"Cliente", "qContratos.CLIENTE"};
    r.groups.push_back(g);
    Band &gh = r.ensureBand(BandKind::GroupHeader, "Cliente");
    gh.height = 7;
    Element cust = text(ElementKind::Field, "CLIENTE", 0, 120);
    cust.font.bold = true;
    gh.elements.push_back(cust);
    Band &d = r.ensureBand(BandKind::Detail);
    d.height = 4.5;
    d.elements.push_back(text(ElementKind::Field, "ID", 0, 15, HAlign::Right));
    d.elements.push_back(text(ElementKind::Field, "CONCEPTO", 18, 95));
    d.elements.push_back(text(ElementKind::Field, "FECHA", 115, 25));
    Element imp = text(ElementKind::Field, "IMPORTE", w - 30, 30, HAlign::Right);
    imp.format = "#,##0.00 €";
    d.elements.push_back(imp);
    Band &gf = r.ensureBand(BandKind::GroupFooter, "Cliente");
    gf.height = 7;
    gf.elements.push_back(
        text(ElementKind::Expression,
             "'Total ' + CUENTA() + ' contratos: ' + FORMATONUMERO('#,##0.00 €', SUMA(qContratos.IMPORTE))", 40, w - 40,
             HAlign::Right));
    Band &s = r.ensureBand(BandKind::Summary);
    s.elements.push_back(text(ElementKind::Expression,
                              "'Total general: ' + FORMATONUMERO('#,##0.00 €', SUMA(qContratos.IMPORTE))", 40, w - 40,
                              HAlign::Right));
    Band &pf = r.ensureBand(BandKind::PageFooter);
    pf.height = 8;
    pf.elements.push_back(
        text(ElementKind::Expression, "'Página ' + PAGINA + ' de ' + PAGINAS", w - 50, 50, HAlign::Right));
    return r;
}

rpt::Report labels() {
    using namespace rpt;
    Report r;
    r.page.columns.count = 3;
    r.page.columns.gap = 2;
    Band &d = r.ensureBand(BandKind::Detail);
    d.height = 34;
    d.elements.push_back(text(ElementKind::Field, "CLIENTE", 3, 58));
    Element c = text(ElementKind::Field, "CONCEPTO", 3, 58);
    c.rect.moveTop(6);
    c.wordWrap = true;
    c.rect.setHeight(10);
    d.elements.push_back(c);
    Element n = text(ElementKind::Expression, "'Ref. ' + qContratos.ID", 3, 58);
    n.rect.moveTop(18);
    d.elements.push_back(n);
    return r;
}

double best(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.front();
}

// The median of each round's own ratio a / b: both of a round meet the same
// load of the machine, which the best of each side alone does not see.
double medianRatio(const std::vector<double> &a, const std::vector<double> &b) {
    std::vector<double> r;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (b[i] > 0) r.push_back(a[i] / b[i]);
    if (r.empty()) return 0;
    std::nth_element(r.begin(), r.begin() + r.size() / 2, r.end());
    return r[r.size() / 2];
}

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir casa;
    qputenv("TARVO_HOME", QFile::encodeName(casa.path()));
    ui::Application app(argc, argv);
    InstalarDialogos();
    try {
        fb::setupEmbedded();
        QTemporaryDir dir;
        if (!dir.isValid()) {
            std::fprintf(stderr, "no se puede crear la carpeta temporal\n");
            return 1;
        }
        const QString keep = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
        if (!keep.isEmpty() && !QDir().mkpath(keep)) {
            std::fprintf(stderr, "no se puede crear la carpeta %s\n", argv[1]);
            return 1;
        }
        auto out = [&](const char *name) {
            return keep.isEmpty() ? dir.filePath(name) : keep + QLatin1Char('/') + name;
        };
        fb::Database db;
        db.setPath(dir.filePath("bench.fdb"));
        db.create("SYSDBA", "masterkey");
        makeTable(db);
        fb::Transaction tr(&db);
        tr.start();
        db::Query q;

        // Fetching (open and read every field of every row) and the listing (open,
        // prepare with two passes for the page count, write the PDF) take turns,
        // so that both meet the same load of the machine; the best of each counts.
        std::vector<double> fetch, report, label, prepared, labelPrepared;
        qsizetype chars = 0;
        const rpt::Report tpl = listing();
        int pages = 0;
        qint64 bytes = 0;
        // The database pages the best fetch and the best listing fetched.
        long long fetchPages = 0, reportPages = 0;
        for (int run = 0; run < kRondasListado; ++run) {
            const long long p0 = tarvo::test::PaginasLeidas(db);
            QElapsedTimer t;
            t.start();
            chars = 0;
            openQuery(q, db, tr);
            for (q.first(); !q.eof(); q.next())
                for (db::Field *f : q.fields()) chars += f->displayText().size();
            fetch.push_back(t.nsecsElapsed() / 1e6);
            const long long p1 = tarvo::test::PaginasLeidas(db);

            t.restart();
            openQuery(q, db, tr);
            rpt::Bindings b;
            b.setMain("qContratos", &q);
            const auto doc = rpt::prepare(tpl, b);
            prepared.push_back(t.nsecsElapsed() / 1e6);
            rpt::writePdf(*doc, out("listado.pdf"));
            report.push_back(t.nsecsElapsed() / 1e6);
            const long long p2 = tarvo::test::PaginasLeidas(db);
            if (fetch.back() <= best(fetch)) fetchPages = p1 - p0;
            if (report.back() <= best(report)) reportPages = p2 - p1;
            pages = doc->pageCount();
            bytes = QFileInfo(out("listado.pdf")).size();
        }
        // The labels: the first 2,400 rows, 3 across.
        const rpt::Report lab = labels();
        int labelPages = 0;
        openQuery(q, db, tr);
        q.onFilterRecord = [](db::DataSet &ds, bool &accept) { accept = ds.fieldByName("ID").asInteger() <= kLabels; };
        q.setFiltered(true);
        for (int run = 0; run < 5; ++run) {
            QElapsedTimer t;
            t.start();
            rpt::Bindings b;
            b.setMain("qContratos", &q);
            const auto doc = rpt::prepare(lab, b);
            labelPrepared.push_back(t.nsecsElapsed() / 1e6);
            rpt::writePdf(*doc, out("etiquetas.pdf"));
            label.push_back(t.nsecsElapsed() / 1e6);
            labelPages = doc->pageCount();
        }
        q.close();
        tr.commit();
        db.detach();
        const double f = best(fetch), r = best(report), l = best(label);
        std::printf("lectura de %d filas:          %9.1f ms (%lld caracteres; %lld páginas de la base leídas)\n", kRows,
                    f, static_cast<long long>(chars), fetchPages);
        std::printf(
            "listado agrupado a PDF:       %9.1f ms (%d páginas, %lld bytes; preparado en %.1f ms; %lld páginas "
            "de la base leídas)\n",
            r, pages, static_cast<long long>(bytes), best(prepared), reportPages);
        std::printf("%d etiquetas, 3 por fila, PDF: %7.1f ms (%d páginas; preparadas en %.1f ms)\n", kLabels, l,
                    labelPages, best(labelPrepared));
        std::printf("proporción (informe / lectura): %.2f (mejor de %d)\n", f > 0 ? r / f : 0.0, kRondasListado);
        std::printf("proporción de cada ronda, la mediana: %.2f\n", medianRatio(report, fetch));
        std::fflush(stdout);

        // Enough rounds that the best of each is the machine's quiet moment, not
        // a lucky or unlucky one: a short run of three once read over its goal.
        const MedidaVistaListado v = MedirVistaListado(kRows, kRondasVista);
        std::printf(
            "vista previa real de %d filas: %9.1f ms (%d páginas; %lld páginas de la base leídas); el motor "
            "solo: %.1f ms (%lld páginas de la base; mejor de %d)\n",
            v.filas, v.vista, v.paginas, v.paginasLeidasVista, v.motor, v.paginasLeidasMotor, kRondasVista);
        std::printf("proporción (vista previa / motor): %.2f\n", v.motor > 0 ? v.vista / v.motor : 0.0);
        std::printf("proporción de cada ronda, la mediana: %.2f\n", v.proporcionMediana);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
