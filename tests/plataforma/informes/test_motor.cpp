// The engine: rows, groups, sums, labels in columns, sub-details, pages.
#include "ayudantes.h"
#include "plataforma/informes/engine.h"
#include "plataforma/informes/richtext.h"

#include <gtest/gtest.h>

using namespace rpt;
using namespace rpt::test;

namespace {

// Placed 1 mm down and 5 mm high, it fits the 10 mm footers used below. PAGINAS makes even the
// first page depend on the final page count, so finding "Página 1 de 2" there proves the count was
// right.
Element footerPages(double width) {
    Element e = expression("'Página ' + PAGINA + ' de ' + PAGINAS", 0, 1, width, 5);
    e.hAlign = HAlign::Right;
    return e;
}

// CLIENTE, IMPORTE: three customers, seven rows in customer order.
void customers(db::MemoryDataSet &t) {
    // The rows come sorted by customer because a group breaks when its key changes from one row to
    // the next. The sums are 30.50, 1,235.00 and 12.00, in all 1,277.50. ID equals the row number,
    // so a printed ID tells which row was read.
    fillTable(t, "qVentas", {"CLIENTE:s", "IMPORTE:f", "ID:i"},
              {{"Álvarez", 10.5, 1},
               {"Álvarez", 20.0, 2},
               {"Benítez", 1000.0, 3},
               {"Benítez", 234.25, 4},
               {"Benítez", 0.75, 5},
               {"Cano", 5.0, 6},
               {"Cano", 7.0, 7}});
}

// The group's name, "Cliente", is what ties its header and footer bands to it; its key is the
// expression whose change closes one group and opens the next.
Report groupedReport() {
    Report r;
    r.name = "Ventas";
    r.mainDataSet = "qVentas";
    Group g;
    g.name = "Cliente";
    g.key = "qVentas.CLIENTE";
    r.groups.push_back(g);
    r.ensureBand(BandKind::GroupHeader, "Cliente").elements.push_back(field("qVentas", "CLIENTE", 0, 0));
    // Each band is filled before the next ensureBand(), which may move the bands already in the
    // report and leave an older reference dangling.
    Band &d = r.ensureBand(BandKind::Detail);
    d.height = 5;
    Element imp = expression("qVentas.IMPORTE", 100, 0);
    imp.format = "#,##0.00";
    d.elements.push_back(imp);
    Band &gf = r.ensureBand(BandKind::GroupFooter, "Cliente");
    // SUMA and CUENTA take their range from the band they stand in: here the rows of the group, in
    // the summary below all the rows of the report.
    Element tot = expression(
        "'Total ' + qVentas.CLIENTE + ': ' + FORMATONUMERO('#,##0.00', SUMA(qVentas.IMPORTE)) + ' (' + CUENTA() + ')'",
        0, 0, 150);
    gf.elements.push_back(tot);
    Band &s = r.ensureBand(BandKind::Summary);
    s.elements.push_back(expression("'Total general: ' + FORMATONUMERO('#,##0.00', SUMA(qVentas.IMPORTE))", 0, 0, 150));
    // The extremes are joined without a format, so 1000 prints without the thousands point that
    // FORMATONUMERO would add. It sits 5 mm down to form a line of its own under the grand total.
    s.elements.push_back(
        expression("'Media: ' + FORMATONUMERO('0.00', MEDIA(qVentas.IMPORTE)) + ' Máximo: ' + MAXIMO(qVentas.IMPORTE) "
                   "+ ' Mínimo: ' + MINIMO(qVentas.IMPORTE)",
                   0, 5, 150));
    return r;
}

// The dataset goes in by address and prepare() walks it, so it must stay alive until prepare()
// returns. The name is the one the expressions use as qualifier.
Bindings bind(db::DataSet &main, const QString &name) {
    Bindings b;
    b.setMain(name, &main);
    return b;
}

}  // namespace

TEST(Engine, LabelsInColumnsFillTwoPages) {
    // 25 labels, 3 across and 8 rows a page: 24 on the first page, one on the second.
    db::MemoryDataSet t;
    std::vector<QVariantList> rows;
    for (int i = 1; i <= 25; ++i) rows.push_back({QString("Etiqueta %1").arg(i)});
    fillTable(t, "RxEtiquetas", {"NOMBRE:s"}, rows);
    Report r;
    r.mainDataSet = "RxEtiquetas";
    r.page.columns.count = 3;
    r.page.columns.gap = 3;
    Band &d = r.ensureBand(BandKind::Detail);
    // Eight rows of 33 mm take 264 mm, and a ninth does not fit between the margins above a 10 mm
    // footer. Changing this height or the footer's changes the 24 expected below.
    d.height = 33;
    d.elements.push_back(field("RxEtiquetas", "NOMBRE", 2, 2, 55));
    Band &f = r.ensureBand(BandKind::PageFooter);
    f.height = 10;
    f.elements.push_back(footerPages(r.page.printableWidth()));

    const auto doc = prepare(r, bind(t, "RxEtiquetas"));
    ASSERT_EQ(doc->pageCount(), 2);
    int first = 0;
    // Counts the labels alone; the footer's text is on the page too.
    for (const QString &s : doc->pageTexts(0)) first += s.startsWith("Etiqueta") ? 1 : 0;
    EXPECT_EQ(first, 24);
    const auto last = doc->findText(1, "Etiqueta 25");
    ASSERT_EQ(last.size(), 1u);
    // Label 25 = 3 × 8 + 1 opens the second page. The 2 mm added here and below are the field's
    // own offset inside its label.
    EXPECT_NEAR(last[0]->rect.left(), r.page.marginLeft + 2, 0.01);  // top left cell
    EXPECT_NEAR(last[0]->rect.top(), r.page.marginTop + 2, 0.01);
    EXPECT_EQ(doc->findText(1, "Página 2 de 2").size(), 1u);
    EXPECT_EQ(doc->findText(0, "Página 1 de 2").size(), 1u);
    // Across: the second label sits beside the first, the fourth below it.
    const auto e1 = doc->findText(0, "Etiqueta 1"), e2 = doc->findText(0, "Etiqueta 2"),
               e4 = doc->findText(0, "Etiqueta 4");
    // The first elements are read next, so an empty search has to stop the test here.
    ASSERT_TRUE(!e1.empty() && !e2.empty() && !e4.empty());
    // From one column to the next there is a column's width plus the 3 mm gap.
    EXPECT_NEAR(e2[0]->rect.left() - e1[0]->rect.left(), r.page.columnWidth() + 3, 0.01);
    EXPECT_NEAR(e4[0]->rect.top() - e1[0]->rect.top(), 33, 0.01);
    EXPECT_NEAR(e4[0]->rect.left(), e1[0]->rect.left(), 0.01);
}

TEST(Engine, PageCountMatchesWhenTextsOverhangTheirBand) {
    // Fields drawn past the bottom of a 4.5 mm band make every row 5 mm tall: the
    // pass that counts the pages must see the same height as the one that places them.
    db::MemoryDataSet t;
    std::vector<QVariantList> rows;
    // Enough rows for a difference in height to show: 600 rows make 2,700 mm at 4.5 mm and 3,000
    // mm at 5 mm, about a page more.
    for (int i = 1; i <= 600; ++i) rows.push_back({QString("Fila %1").arg(i)});
    fillTable(t, "qFilas", {"NOMBRE:s"}, rows);
    Report r;
    r.mainDataSet = "qFilas";
    Band &d = r.ensureBand(BandKind::Detail);
    d.height = 4.5;
    // Starts at 0.5 mm and is 4.5 mm high, so it ends at 5 mm, half a millimetre below its band.
    d.elements.push_back(field("qFilas", "NOMBRE", 0, 0.5, 60, 4.5));
    Band &f = r.ensureBand(BandKind::PageFooter);
    f.height = 10;
    f.elements.push_back(footerPages(r.page.printableWidth()));
    const auto doc = prepare(r, bind(t, "qFilas"));
    const int n = doc->pageCount();
    // On a single page both passes would agree whatever height they used.
    ASSERT_GT(n, 1);
    // The total is looked for on each page, as a wrong count would show in the footers and not in
    // pageCount() itself.
    for (int pg = 0; pg < n; ++pg)
        EXPECT_EQ(doc->findText(pg, QString("Página %1 de %2").arg(pg + 1).arg(n)).size(), 1u) << "página " << pg + 1;
    const auto a = doc->findText(0, "Fila 1"), b = doc->findText(0, "Fila 2");
    ASSERT_TRUE(!a.empty() && !b.empty());
    // Confirms that the overhang does count in the row's height; otherwise the rows would be 4.5
    // mm apart.
    EXPECT_NEAR(b[0]->rect.top() - a[0]->rect.top(), 5, 0.01);
}

TEST(Engine, LabelsDownAndFromAPartlyUsedSheet) {
    db::MemoryDataSet t;
    std::vector<QVariantList> rows;
    for (int i = 1; i <= 5; ++i) rows.push_back({QString("E%1").arg(i)});
    fillTable(t, "RxEtiquetas", {"NOMBRE:s"}, rows);
    Report r;
    r.page.columns.count = 2;
    r.page.columns.order = ColumnOrder::Down;
    r.page.marginTop = r.page.marginBottom = 0;
    // With no margins the 100 mm are all body: four labels of 25 mm a column, eight a sheet.
    r.page.height = 100;
    Band &d = r.ensureBand(BandKind::Detail);
    d.height = 25;  // four a column
    d.elements.push_back(field("RxEtiquetas", "NOMBRE", 0, 0));
    auto doc = prepare(r, bind(t, "RxEtiquetas"));
    ASSERT_EQ(doc->pageCount(), 1);
    // Filling downwards, the fifth label opens the second column. No gap was set, so that column
    // starts exactly one column's width further on.
    EXPECT_NEAR(doc->findText(0, "E5")[0]->rect.left(), r.page.marginLeft + r.page.columnWidth(), 0.01);
    EXPECT_NEAR(doc->findText(0, "E5")[0]->rect.top(), 0, 0.01);
    // Fourth in its column: 3 × 25 = 75 mm.
    EXPECT_NEAR(doc->findText(0, "E4")[0]->rect.top(), 75, 0.01);
    // Starting at the sixth cell: E1 at the second cell of the second column.
    r.page.columns.firstPosition = 6;
    doc = prepare(r, bind(t, "RxEtiquetas"));
    EXPECT_NEAR(doc->findText(0, "E1")[0]->rect.left(), r.page.marginLeft + r.page.columnWidth(), 0.01);
    EXPECT_NEAR(doc->findText(0, "E1")[0]->rect.top(), 25, 0.01);
    EXPECT_EQ(doc->pageCount(), 2);  // E4 and E5 go on the next sheet
}

TEST(Engine, GroupFootersAndSummarySums) {
    db::MemoryDataSet t;
    customers(t);
    // A footer prints once the next customer has been found, yet it must still speak of the group
    // just ended: "Total Álvarez", not Benítez.
    const auto doc = prepare(groupedReport(), bind(t, "qVentas"));
    ASSERT_EQ(doc->pageCount(), 1);
    const QStringList lines = doc->pageLines(0);
    // The average is 1,277.50 / 7 = 182.50. The detail amounts carry the element's format
    // (1.000,00) and the maximum does not (1000).
    const QStringList expected = {"Álvarez",
                                  "10,50",
                                  "20,00",
                                  "Total Álvarez: 30,50 (2)",
                                  "Benítez",
                                  "1.000,00",
                                  "234,25",
                                  "0,75",
                                  "Total Benítez: 1.235,00 (3)",
                                  "Cano",
                                  "5,00",
                                  "7,00",
                                  "Total Cano: 12,00 (2)",
                                  "Total general: 1.277,50",
                                  "Media: 182,50 Máximo: 1000 Mínimo: 0,75"};
    EXPECT_EQ(lines, expected);
}

TEST(Engine, NestedGroupsBreakInnerWithOuter) {
    db::MemoryDataSet t;
    // Customer B ends Norte and begins Sur. Its key does not change between rows 3 and 4, so its
    // group closes there just because the outer one does.
    fillTable(t, "q", {"ZONA:s", "CLIENTE:s", "N:i"},
              {{"Norte", "A", 1}, {"Norte", "A", 2}, {"Norte", "B", 3}, {"Sur", "B", 4}});
    Report r;
    Group zona{"Zona", "q.ZONA"}, cli{"Cliente", "q.CLIENTE"};
    // The order is the nesting: the outer group first.
    r.groups = {zona, cli};
    r.ensureBand(BandKind::GroupHeader, "Zona").elements.push_back(expression("'Z ' + q.ZONA", 0, 0));
    r.ensureBand(BandKind::GroupHeader, "Cliente").elements.push_back(expression("'C ' + q.CLIENTE", 0, 0));
    r.ensureBand(BandKind::Detail).elements.push_back(field("q", "N", 0, 0));
    r.ensureBand(BandKind::GroupFooter, "Cliente").elements.push_back(expression("'fc ' + SUMA(q.N)", 0, 0));
    // The second argument 'INFORME' widens the sum from the group to the report, as a running
    // total: 6 after Norte, 6 + 4 = 10 after Sur.
    r.ensureBand(BandKind::GroupFooter, "Zona")
        .elements.push_back(expression("'fz ' + SUMA(q.N) + ' ' + SUMA(q.N, 'INFORME')", 0, 0));
    const auto doc = prepare(r, bind(t, "q"));
    // Headers go from the outer group to the inner one and footers the other way round, so "fc"
    // comes before "fz".
    EXPECT_EQ(doc->pageLines(0), QStringList({"Z Norte", "C A", "1", "2", "fc 3", "C B", "3", "fc 3", "fz 6 6", "Z Sur",
                                              "C B", "4", "fc 4", "fz 4 10"}));
}

TEST(Engine, PositionAndFilterOfTheMainDatasetAreKept) {
    db::MemoryDataSet t;
    customers(t);
    // Leaves out ID 5 (0.75) and ID 6 (5.0); the expected rows are 1, 2, 3, 4 and 7.
    t.onFilterRecord = [](db::DataSet &ds, bool &accept) { accept = ds.fieldByName("IMPORTE").asFloat() >= 7; };
    t.setFiltered(true);
    // Goes to the third row, away from both ends, so that neither a rewind nor a walk to the end
    // could pass for the position being restored.
    t.first();
    t.next();
    t.next();
    const int where = t.recNo();
    // Noted besides the record number, so that the same number over different content would be
    // caught.
    const QString whose = t.fieldByName("ID").asString();
    Report r;
    r.ensureBand(BandKind::Detail).elements.push_back(field("qVentas", "ID", 0, 0));
    const auto doc = prepare(r, bind(t, "qVentas"));
    EXPECT_EQ(doc->pageLines(0), QStringList({"1", "2", "3", "4", "7"}));
    EXPECT_EQ(t.recNo(), where);
    EXPECT_EQ(t.fieldByName("ID").asString(), whose);
    EXPECT_TRUE(t.filtered());
}

TEST(Engine, OnlyTheCurrentRowForAForm) {
    db::MemoryDataSet t;
    customers(t);
    t.setRecNo(4);
    Report r;
    r.ensureBand(BandKind::Detail).elements.push_back(field("qVentas", "ID", 0, 0));
    Bindings b = bind(t, "qVentas");
    // Without this the whole dataset would be printed, as in the other cases. Row 4 has ID 4, so
    // one line "4" shows the right row was taken, and the position stays there.
    b.setMainRows(Bindings::MainRows::Current);
    EXPECT_EQ(prepare(r, b)->pageLines(0), QStringList({"4"}));
    EXPECT_EQ(t.recNo(), 4);
}

TEST(Engine, WithoutMainDatasetBandsPrintOnce) {
    db::MemoryDataSet empresa;
    // Two companies on purpose: the title reads the first row, and the detail must not print once
    // for each.
    fillTable(empresa, "qEmpresas", {"NOMBRE:s"}, {{"Demo S.L."}, {"Otra"}});
    Report r;
    r.ensureBand(BandKind::Title).elements.push_back(expression("'Título ' + qEmpresas.NOMBRE", 0, 0));
    r.ensureBand(BandKind::Detail).elements.push_back(label("detalle", 0, 0));
    r.ensureBand(BandKind::Summary).elements.push_back(expression("'Resumen ' + EMPRESA + ' ' + USUARIO", 0, 0, 80));
    Bindings b;
    // Added by name but not set as main, so expressions can read it while no band walks it.
    b.add("qEmpresas", &empresa);
    PrintContext c;
    // Differs from the dataset's "Demo S.L." to show that EMPRESA comes from the print context and
    // not from qEmpresas.
    c.company = "Demo";
    c.user = "ana";
    EXPECT_EQ(prepare(r, b, c)->pageLines(0), QStringList({"Título Demo S.L.", "detalle", "Resumen Demo ana"}));
}

TEST(Engine, SubDetailRowsFollowTheirMaster) {
    db::MemoryDataSet cab, lin;
    fillTable(cab, "qCab", {"ID:i", "NOMBRE:s"}, {{1, "Uno"}, {2, "Dos"}, {3, "Tres"}});
    // The lines of master 1 are rows 1 and 3, with one of master 2 between them: matching cannot
    // stop at the first row of another master.
    fillTable(lin, "qLin", {"IDCAB:i", "CONCEPTO:s", "IMPORTE:f"},
              {{1, "a", 1.0}, {2, "b", 2.0}, {1, "c", 3.0}, {3, "d", 4.0}, {3, "e", 5.0}});
    // Parked on a row that is neither first nor last, to see below that it is still there.
    lin.setRecNo(2);
    Report r;
    r.ensureBand(BandKind::Detail).elements.push_back(field("qCab", "NOMBRE", 0, 0));
    // The last two names are the linked fields: ID in the master, IDCAB in the lines.
    SubDetail s{"Lineas", "qLin", "ID", "IDCAB"};
    r.subDetails.push_back(s);
    // LINEA starts again at 1 under each master, and so does the footer's sum: 1 + 3 = 4, then 2,
    // then 4 + 5 = 9.
    r.ensureBand(BandKind::SubDetail, "Lineas").elements.push_back(expression("LINEA + '. ' + qLin.CONCEPTO", 5, 0));
    r.ensureBand(BandKind::SubDetailFooter, "Lineas")
        .elements.push_back(expression("'suma ' + SUMA(qLin.IMPORTE)", 5, 0));
    Bindings b = bind(cab, "qCab");
    b.add("qLin", &lin);
    const auto doc = prepare(r, b);
    EXPECT_EQ(doc->pageLines(0), QStringList({"Uno", "1. a", "2. c", "suma 4", "Dos", "1. b", "suma 2", "Tres", "1. d",
                                              "2. e", "suma 9"}));
    EXPECT_EQ(lin.recNo(), 2);  // the sub-detail is read without moving it
}

TEST(Engine, GroupKeptTogetherStartsANewPage) {
    db::MemoryDataSet t;
    std::vector<QVariantList> rows;
    for (int i = 0; i < 6; ++i) rows.push_back({"A", i});
    for (int i = 0; i < 6; ++i) rows.push_back({"B", i});
    fillTable(t, "q", {"G:s", "N:i"}, rows);
    Report r;
    r.page.height = 100;
    r.page.marginTop = r.page.marginBottom = 0;
    Group g{"G", "q.G"};
    g.keepTogether = true;
    // With repetition off, the "Grupo B" that heads the second page can be nothing but the group's
    // own header, moved along with its rows.
    g.repeatHeader = false;
    r.groups.push_back(g);
    r.ensureBand(BandKind::GroupHeader, "G").elements.push_back(expression("'Grupo ' + q.G", 0, 0));
    r.ensureBand(BandKind::Detail).elements.push_back(expression("q.G + q.N", 0, 0));
    // ensureBand() gives back the band made above, so the height goes to that same band.
    r.ensureBand(BandKind::Detail).height = 10;
    r.ensureBand(BandKind::GroupHeader, "G").height = 10;
    // Group A fills 70 mm; B needs 70 more: it moves whole to page 2.
    auto doc = prepare(r, bind(t, "q"));
    ASSERT_EQ(doc->pageCount(), 2);
    EXPECT_EQ(doc->pageLines(1).first(), "Grupo B");
    // The header and its six rows, none left behind in the 30 mm free on the first page.
    EXPECT_EQ(doc->pageLines(1).size(), 7);
    // A group longer than a page is split, only once moved.
    rows.clear();
    for (int i = 0; i < 3; ++i) rows.push_back({"A", i});
    // Group B now takes 10 + 150 = 160 mm on a page of 100. It leaves the 60 mm free after group A
    // unused, then goes on with the header and nine rows, and then the repeated header and the
    // last six, B9 to B14.
    for (int i = 0; i < 15; ++i) rows.push_back({"B", i});
    db::MemoryDataSet t2;
    fillTable(t2, "q", {"G:s", "N:i"}, rows);
    r.groups[0].repeatHeader = true;
    doc = prepare(r, bind(t2, "q"));
    ASSERT_EQ(doc->pageCount(), 3);
    // Group A alone: its header and three rows.
    EXPECT_EQ(doc->pageLines(0).size(), 4);
    EXPECT_EQ(doc->pageLines(1).first(), "Grupo B");
    EXPECT_EQ(doc->pageLines(2).first(), "Grupo B");  // the repeated header
    EXPECT_EQ(doc->pageLines(2).last(), "B14");
}

TEST(Engine, StretchingMemoGrowsItsBand) {
    db::MemoryDataSet t;
    fillTable(t, "q", {"TEXTO:s"}, {{"uno dos tres cuatro cinco seis siete ocho nueve diez once doce"}, {"corto"}});
    Report r;
    Band &d = r.ensureBand(BandKind::Detail);
    d.height = 5;
    Element m;
    m.kind = ElementKind::Memo;
    m.text = "Nota: {q.TEXTO}";
    // At 25 mm wide the first row's text has to wrap into several lines, while "Nota: corto" stays
    // in one.
    m.rect = QRectF(0, 0, 25, 5);
    m.stretch = true;
    d.elements.push_back(m);
    const auto doc = prepare(r, bind(t, "q"));
    const QStringList texts = doc->pageTexts(0);
    // A wrapped memo gives a separate text for each line, so two rows give more than two texts.
    ASSERT_GT(texts.size(), 3);
    EXPECT_TRUE(texts.first().startsWith("Nota: uno"));
    const auto shortOne = doc->findText(0, "Nota: corto");
    ASSERT_EQ(shortOne.size(), 1u);
    // Without growth the second row would start 5 mm below the margin; asking for more than 10 mm
    // requires the first band to have at least doubled.
    EXPECT_GT(shortOne[0]->rect.top(), r.page.marginTop + 5 * 2);  // pushed down by the grown band
}

// A growing memo taller than a page goes on over the pages that follow, under
// their headers and above their footers: every character of it is printed, in
// order, and the row after it follows its last line.
TEST(Engine, BandTallerThanAPageGoesOnOverThePages) {
    QString text;
    for (int i = 0; text.size() < 10000; ++i)
        text += QStringLiteral("palabra%1 ").arg(i % 1000, 3, 10, QLatin1Char('0'));
    // A numbered word takes 11 characters, so 909 of them make 9,999 and the cut leaves a lone "p"
    // at the end. The numbers run from 000 to 908 without repeating, so a line lost, doubled or
    // out of place changes the text compared later.
    text.truncate(10000);
    ASSERT_EQ(text.size(), 10000);
    db::MemoryDataSet t;
    // The field is declared 10,000 characters long to hold the whole text. The short rows on
    // either side show where the long one begins and ends.
    fillTable(t, "q", {"ID:i", "TEXTO:s10000"}, {{1, "antes"}, {2, text}, {3, "después"}});
    Report r;
    r.mainDataSet = "q";
    Band &h = r.ensureBand(BandKind::PageHeader);
    h.height = 8;
    h.elements.push_back(label("Cabecera de página", 0, 0, 80));
    Band &d = r.ensureBand(BandKind::Detail);
    d.height = 6;
    d.elements.push_back(field("q", "ID", 0, 0, 10));
    Element m;
    m.kind = ElementKind::Memo;
    m.rect = QRectF(15, 0, 100, 6);
    m.text = "{q.TEXTO}";
    m.stretch = true;
    m.frame = true;
    d.elements.push_back(m);
    // A line of no width that stretches with the band: it has to be cut at the page ends like the
    // memo.
    Element side;
    side.kind = ElementKind::Line;
    side.line = LineDirection::Vertical;
    side.rect = QRectF(120, 0, 0, 6);
    side.stretch = true;
    d.elements.push_back(side);
    Band &f = r.ensureBand(BandKind::PageFooter);
    f.height = 10;
    f.elements.push_back(footerPages(r.page.printableWidth()));

    // The order matters: the second round removes the first row for good, so the round that needs
    // it goes first.
    for (const bool fromFreshPage : {false, true}) {
        SCOPED_TRACE(fromFreshPage ? "en página nueva" : "tras otra fila");
        // The comma puts both calls under the if; first() is needed so that remove() takes the
        // "antes" row.
        if (fromFreshPage) t.first(), t.remove();  // the memo's row comes first
        const auto doc = prepare(r, bind(t, "q"));
        const int n = doc->pageCount();
        // Three pages at least, so that there is one in the middle where the memo neither starts
        // nor ends.
        ASSERT_GE(n, 3);
        // The header's own height: the bands added after it may have moved it.
        const double bodyTop = r.page.marginTop + r.band(BandKind::PageHeader)->height;
        // The footer was the last band added, so f still refers to it.
        const double bodyBottom = r.page.height - r.page.marginBottom - f.height;
        struct Line {
            int page;
            double top;
            QString text;
        };
        std::vector<Line> memo;
        for (int pg = 0; pg < n; ++pg) {
            EXPECT_EQ(doc->findText(pg, QString("Página %1 de %2").arg(pg + 1).arg(n)).size(), 1u)
                << "página " << pg + 1;
            EXPECT_EQ(doc->findText(pg, "Cabecera de página").size(), 1u) << "página " << pg + 1;
            for (const Item &it : doc->pages[size_t(pg)].items) {
                // Tells the memo from the ID column by its left edge on the sheet, margin
                // included. Moving the columns or the left margin means adjusting these bounds.
                const bool inMemo = it.rect.left() > 10 && it.rect.left() < 120;
                if (it.kind == ItemKind::Text && inMemo) memo.push_back({pg, it.rect.top(), it.text});
                // The memo, its frame and its side line stay between the headers and the footer.
                if (inMemo || it.kind == ItemKind::Line) {
                    // The small tolerance absorbs rounding in the sums of heights; a real overlap
                    // with header or footer is far larger.
                    EXPECT_GE(it.rect.top(), bodyTop - 1e-6) << "página " << pg + 1 << ": " << it.text.toStdString();
                    EXPECT_LE(it.rect.bottom(), bodyBottom + 1e-6)
                        << "página " << pg + 1 << ": " << it.text.toStdString();
                }
            }
        }
        // Every line in order: on a later page, or lower on the same one.
        for (size_t i = 1; i < memo.size(); ++i)
            EXPECT_TRUE(memo[i].page > memo[i - 1].page || memo[i].top > memo[i - 1].top) << memo[i].text.toStdString();
        // front(), back() and the loop below, which leaves out the last entry, need a list that is
        // not empty.
        ASSERT_GE(memo.size(), 3u);
        // The lines were broken at blanks: joined again they are the whole text.
        EXPECT_TRUE(memo.front().text == "antes" || (fromFreshPage && memo.front().text.startsWith("palabra000 ")))
            << memo.front().text.toStdString();
        EXPECT_EQ(memo.back().text, "después");
        QStringList lines;
        // Leaves out the neighbouring rows: "después" is last in both rounds and "antes" is first
        // just in the round that keeps it.
        for (size_t i = fromFreshPage ? 0 : 1; i + 1 < memo.size(); ++i) lines << memo[i].text;
        EXPECT_EQ(lines.join(' ').simplified(), text.simplified());
        // Compares the count of characters other than blanks, joining the lines with nothing
        // between them, so a character dropped at a line break is seen whatever happened to the
        // blank there.
        EXPECT_EQ(lines.join(QString()).remove(' ').size(), QString(text).remove(' ').size());
        // The following row must share the page where the memo ends; were it pushed to a page of
        // its own, it would not follow the last line.
        EXPECT_EQ(memo.back().page, n - 1);
        const auto after = doc->findText(n - 1, "3");
        ASSERT_EQ(after.size(), 1u);
        EXPECT_NEAR(after[0]->rect.top(), memo.back().top, 0.51);  // the frame's padding
        if (!fromFreshPage) {
            // It starts under the row before it, on the first page.
            EXPECT_EQ(doc->findText(0, "2").size(), 1u);
            // The first entry is "antes", so this is the memo's first line: a long band starts in
            // the space left and does not wait for a new page.
            EXPECT_EQ(memo[1].page, 0);
        }
    }

    // A band drawn taller than a page, without growing: what lies below the
    // page's end goes to the next one too.
    Report tall;
    // The body is 100 - 10 - 10 = 80 mm, so a band of 150 mm needs two pages, and a label 140 mm
    // down falls 60 mm past the end of the first.
    tall.page.height = 100;
    tall.page.marginTop = tall.page.marginBottom = 10;
    Band &b = tall.ensureBand(BandKind::Summary);
    b.height = 150;
    b.elements.push_back(label("arriba", 0, 0));
    b.elements.push_back(label("abajo", 0, 140));
    const auto doc = prepare(tall, Bindings());
    ASSERT_EQ(doc->pageCount(), 2);
    EXPECT_EQ(doc->findText(0, "arriba").size(), 1u);
    const auto below = doc->findText(1, "abajo");
    ASSERT_EQ(below.size(), 1u);
    // The bottom margin begins at 100 - 10 = 90 mm.
    EXPECT_LE(below[0]->rect.bottom(), 90 + 1e-6);
}

// A growing rich text taller than a page goes on over the pages too: each page
// shows the next part of it, broken between two of its lines, one part after
// the other with nothing left out.
TEST(Engine, RichTextTallerThanAPageGoesOnOverThePages) {
    QStringList paragraphs;
    for (int i = 1; i <= 300; ++i)
        paragraphs << QStringLiteral("Párrafo %1 de la nota larga del contrato.").arg(i, 3, 10, QLatin1Char('0'));
    Report r;
    Band &h = r.ensureBand(BandKind::PageHeader);
    h.height = 8;
    h.elements.push_back(label("Cabecera", 0, 0, 80));
    Band &s = r.ensureBand(BandKind::Summary);
    s.height = 10;
    s.elements.push_back(label("Antes de la nota", 0, 0, 80));
    Element rich;
    rich.kind = ElementKind::RichText;
    rich.text = paragraphs.join('\n');
    // Starts 6 mm down, under the label, so the first part has less room than those that follow
    // and the parts cannot all be equal.
    rich.rect = QRectF(0, 6, 120, 4);
    rich.stretch = true;
    s.elements.push_back(rich);
    Band &f = r.ensureBand(BandKind::PageFooter);
    f.height = 10;
    f.elements.push_back(footerPages(r.page.printableWidth()));
    const auto doc = prepare(r, Bindings());
    const int n = doc->pageCount();
    ASSERT_GE(n, 3);
    const double bodyBottom = r.page.height - r.page.marginBottom - f.height;
    // Points at items inside doc, which therefore has to outlive this list and stay unchanged.
    std::vector<const Item *> parts;
    for (int pg = 0; pg < n; ++pg) {
        EXPECT_EQ(doc->findText(pg, QString("Página %1 de %2").arg(pg + 1).arg(n)).size(), 1u);
        for (const Item &it : doc->pages[size_t(pg)].items) {
            if (it.kind != ItemKind::RichText) continue;
            EXPECT_LE(it.rect.bottom(), bodyBottom + 1e-6) << "página " << pg + 1;
            EXPECT_GE(it.rect.top(), r.page.marginTop + r.band(BandKind::PageHeader)->height - 1e-6)
                << "página " << pg + 1;
            parts.push_back(&it);
        }
    }
    // One part a page and none skipped, so the index of a part is also that of its page.
    ASSERT_EQ(int(parts.size()), n);
    const QString html = parts.front()->text;
    // Measured at 120 mm, the width of the element: another width would wrap the text differently
    // and give another height.
    const double whole = richTextHeight(html, 120);
    double shown = 0;
    for (size_t i = 0; i < parts.size(); ++i) {
        SCOPED_TRACE(i);
        // Each part starts where the one before ended, at the end of a line.
        EXPECT_NEAR(parts[i]->from, shown, 1e-6);
        if (i > 0) {
            // Asks for the last line break from the start of the text within the height shown so
            // far. Getting that same height back means the cut fell between two lines and not
            // through one.
            EXPECT_NEAR(richTextBreak(html, 120, 0, shown), shown, 1e-6);
        }
        shown += parts[i]->rect.height();
    }
    // Nothing is left after the last part. The tolerance is wider because it compares a sum of
    // many heights with a single measurement.
    EXPECT_NEAR(shown, whole, 1e-3);
    // The prepared file keeps where each part starts.
    const auto back = Document::fromBytes(doc->toBytes());
    for (int pg = 0; pg < n; ++pg)
        for (size_t k = 0; k < back->pages[size_t(pg)].items.size(); ++k)
            EXPECT_EQ(back->pages[size_t(pg)].items[k].from, doc->pages[size_t(pg)].items[k].from);
}

TEST(Engine, FieldsShowTheirDisplayTextAndRepeatsAreSuppressed) {
    db::MemoryDataSet t;
    customers(t);
    // The handler writes a decimal point and brackets, which the engine's own format would not, so
    // the lines expected below show that the field's display text is what gets printed.
    t.fieldByName("IMPORTE").onGetText = [](db::Field &f, QString &text, bool) {
        text = QString("[%1]").arg(f.asFloat(), 0, 'f', 1);
    };
    Report r;
    Band &d = r.ensureBand(BandKind::Detail);
    Element c = field("qVentas", "CLIENTE", 0, 0);
    // The second row of a customer leaves the name out, and its line begins with the amount.
    c.suppressRepeated = true;
    d.elements.push_back(c);
    d.elements.push_back(field("qVentas", "IMPORTE", 50, 0));
    Element hidden = label("oculto", 100, 0);
    // Judged for each row on the field's number and not on its "[1000.0]" text: 10.5 and 20 hide
    // the label, 1000 and 234.25 show it.
    hidden.visibleIf = "qVentas.IMPORTE > 100";
    d.elements.push_back(hidden);
    const auto doc = prepare(r, bind(t, "qVentas"));
    const QStringList lines = doc->pageLines(0);
    EXPECT_EQ(lines.mid(0, 4), QStringList({"Álvarez [10.5]", "[20.0]", "Benítez [1000.0] oculto", "[234.3] oculto"}));
}

TEST(Engine, FaultsAreReportedWithTheirPlace) {
    db::MemoryDataSet t;
    customers(t);
    Report r;
    Element bad = expression("qVentas.NOEXISTE + 1", 0, 0);
    // The element's name is what the message quotes; with the band and the unknown field it lets
    // the user find the fault in the template.
    bad.name = "Total";
    r.ensureBand(BandKind::Detail).elements.push_back(bad);
    try {
        prepare(r, bind(t, "qVentas"));
        ADD_FAILURE();
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains("«Total»")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("Detalle"));
        EXPECT_TRUE(e.message().contains("NOEXISTE"));
    }
    // A dataset being edited is not walked (walking would store or drop the edit).
    r.ensureBand(BandKind::Detail).elements.clear();
    // The faulty element has been cleared first, so the refusal can come from nothing but the
    // pending edit.
    t.edit();
    EXPECT_THROW(prepare(r, bind(t, "qVentas")), Error);
    // Ends the edit, so that it cannot be the cause of the next refusal.
    t.cancel();
    // A template walking a dataset that the type does not offer.
    r.mainDataSet = "qOtro";
    Bindings b;
    // The bindings offer qVentas alone, while the template asks to walk qOtro.
    b.add("qVentas", &t);
    EXPECT_THROW(prepare(r, b), Error);
}

TEST(Engine, TheHookSeesEveryDocument) {
    int seen = 0;
    QString name;
    // The hook is shared by the whole program and this one refers to local variables. The former
    // one is kept and put back below, before those variables end.
    auto old = setPreparedHook([&](const Document &d, const Report &r) {
        ++seen;
        name = r.name + "/" + QString::number(d.pageCount());
    });
    db::MemoryDataSet t;
    customers(t);
    prepare(groupedReport(), bind(t, "qVentas"));
    setPreparedHook(old);
    // A document prepared in two passes, to know its page count, still reaches the hook once,
    // already with its final number of pages.
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(name, "Ventas/1");
}

TEST(Engine, ClosedMainDatasetIsOpenedAndClosedAgain) {
    db::MemoryDataSet t;
    t.setName("q");
    // The field is defined but the dataset is not opened: prepare() has to open it and then leave
    // it closed, as it found it.
    t.addField("N", db::FieldType::Integer);
    Report r;
    r.ensureBand(BandKind::Detail).elements.push_back(field("q", "N", 0, 0));
    r.ensureBand(BandKind::Summary).elements.push_back(expression("'filas ' + CUENTA()", 0, 0));
    const auto doc = prepare(r, bind(t, "q"));
    EXPECT_FALSE(t.active());
    // With no rows there is no detail line, yet the summary still prints and CUENTA() gives 0.
    EXPECT_EQ(doc->pageLines(0), QStringList({"filas 0"}));
}
