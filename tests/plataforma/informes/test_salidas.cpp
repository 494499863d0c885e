// Outputs: PDF read back by a real reader, our own prepared file, pictures,
// exports, printers.
#include "ayudantes.h"
#include "plataforma/informes/engine.h"
#include "plataforma/informes/output.h"
#include "tests/qvlib/lector_xlsx.h"

#include <QFile>
#include <QImage>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace rpt;
using namespace rpt::test;

namespace {

// The data set is local and gone on return, so the document must hold its texts by itself. Three
// rows fit one page, which the tests below count on.
std::shared_ptr<Document> sampleDocument() {
    db::MemoryDataSet t;
    fillTable(t, "q", {"NOMBRE:s", "IMPORTE:f"},
              {{"Peñalver Muñoz, José", 1234.5}, {"Ibáñez & Hijos «Cía»", 99.99}, {"Último cliente", 0.5}});
    Report r = newListing("Clientes con acentos: áéíóú ñ Ü");
    Band &d = r.ensureBand(BandKind::Detail);
    d.elements.push_back(field("q", "NOMBRE", 0, 0, 90));
    // The expression yields the finished text, 1234.5 as "1.234,50 €"; the exports have only that
    // text to start from.
    Element imp = expression("FORMATONUMERO('#,##0.00 €', q.IMPORTE)", 100, 0, 40);
    imp.hAlign = HAlign::Right;
    d.elements.push_back(imp);
    Element box;
    box.kind = ElementKind::Rectangle;
    // One frame around the whole row: it spans the name (0 to 90) and the amount (100 to 140).
    box.rect = QRectF(0, 0, 150, 5);
    box.penWidth = 0.1;
    d.elements.push_back(box);
    Bindings b;
    b.setMain("q", &t);
    return prepare(r, b);
}

}  // namespace

TEST(Outputs, PdfTextReadsBackWithAccentsAndEuro) {
    if (!havePdfToText()) GTEST_SKIP() << "pdftotext no está instalado";
    QTemporaryDir dir;
    const QString path = dir.filePath("informe.pdf");
    writePdf(*sampleDocument(), path);
    const QString text = pdfText(path);
    // "Página 1 de 1" also shows that the total of pages was filled in before the document was
    // written.
    for (const char *s : {"Clientes con acentos: áéíóú ñ Ü", "Peñalver Muñoz, José", "1.234,50 €",
                          "Ibáñez & Hijos «Cía»", "99,99 €", "Último cliente", "Página 1 de 1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
}

TEST(Outputs, PdfFailureLeavesNoFile) {
    QTemporaryDir dir;
    // The folder does not exist, so the file cannot be opened; the failure must come as our Error
    // and not pass in silence.
    EXPECT_THROW(writePdf(*sampleDocument(), dir.filePath("no/existe/x.pdf")), Error);
    // A document without pages is refused, and before anything is left on disk under that name.
    Document empty;
    EXPECT_THROW(writePdf(empty, dir.filePath("vacio.pdf")), Error);
    EXPECT_FALSE(QFile::exists(dir.filePath("vacio.pdf")));
}

TEST(Outputs, PreparedFileRoundTripAndRefusals) {
    QTemporaryDir dir;
    const auto doc = sampleDocument();
    const QString path = dir.filePath("informe.QRP");
    doc->save(path);
    const auto back = Document::load(path);
    ASSERT_EQ(back->pageCount(), doc->pageCount());
    EXPECT_EQ(back->pageLines(0), doc->pageLines(0));
    // Equal bytes say more than equal lines: whatever the format stores survives the reading and
    // is written again in the same way.
    EXPECT_EQ(back->toBytes(), doc->toBytes());
    // Not ours, damaged, or cut short: refused with a message.
    EXPECT_THROW(Document::fromBytes("no es un informe"), Error);
    QByteArray cut = doc->toBytes();
    // Takes away the last half, so that the start is still that of a good file and only the rest
    // is missing.
    cut.chop(cut.size() / 2);
    EXPECT_THROW(Document::fromBytes(cut), Error);
    QByteArray bomb = doc->toBytes();
    bomb[12] = char(0x7f);  // the packed size claims gigabytes
    EXPECT_THROW(Document::fromBytes(bomb), Error);
}

TEST(Outputs, PicturesAndDrawingsOnePerPage) {
    QTemporaryDir dir;
    auto doc = sampleDocument();
    doc->pages.push_back(doc->pages.front());  // two pages
    // Asked for a GIF, it writes PNG and changes the extension to match. The first page keeps the
    // plain name and the second adds "_2", so a report of one page gets the very name asked for.
    const QStringList png = exportDocument(*doc, dir.filePath("pagina.gif"), ExportFormat::Gif);
    ASSERT_EQ(png.size(), 2);
    EXPECT_TRUE(png[0].endsWith("pagina.png"));
    EXPECT_TRUE(png[1].endsWith("pagina_2.png"));
    QImage img(png[0]);
    ASSERT_FALSE(img.isNull());
    // An A4 page is 210 mm wide: at 150 dots per inch, 210 * 150 / 25.4 is 1240 dots, give or take
    // the rounding.
    EXPECT_NEAR(img.width(), 210 * 150 / 25.4, 2);
    // Ink where the text is, paper elsewhere.
    int dark = 0;
    // Only the top quarter is searched, where the title and the three rows are. Each dot darker
    // than mid grey adds one.
    for (int y = 0; y < img.height() / 4; ++y)
        for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 128;
    EXPECT_GT(dark, 100);
    // A dot just inside the bottom right corner, where nothing is printed: the paper must be
    // opaque white, not transparent or black.
    EXPECT_EQ(img.pixel(img.width() - 2, img.height() - 2), qRgb(255, 255, 255));
    const QStringList jpg = exportDocument(*doc, dir.filePath("p.jpg"), ExportFormat::Jpeg);
    EXPECT_FALSE(QImage(jpg[1]).isNull());
    // The metafile formats come out as SVG, again one file for each page.
    const QStringList svg = exportDocument(*doc, dir.filePath("p.emf"), ExportFormat::Emf);
    ASSERT_EQ(svg.size(), 2);
    QFile f(svg[0]);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("<svg"));
}

// The SVG drawing keeps its texts as texts, where the page has them (in its
// pixels of 96 to the inch), so that they can be found and copied; a page of
// texts holds no outlines.
TEST(Outputs, SvgWritesTextsAsTexts) {
    const auto doc = sampleDocument();
    QTemporaryDir dir;
    const QStringList files = exportDocument(*doc, dir.filePath("p.svg"), ExportFormat::Emf);
    ASSERT_EQ(files.size(), 1);
    QFile f(files.front());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray svg = f.readAll();
    // Texts kept as texts take little room; outlines for each letter or an embedded font would
    // swell the file.
    EXPECT_LT(svg.size(), 60 * 1024);
    QXmlStreamReader x(svg);
    QMap<QString, QPointF> texts;
    int paths = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) continue;
        if (x.name() == QLatin1String("path")) ++paths;
        if (x.name() == QLatin1String("text")) {
            // The place is read before readElementText, which moves the reader on to the end of
            // the element and leaves its attributes behind.
            const QPointF at(x.attributes().value("x").toDouble(), x.attributes().value("y").toDouble());
            texts.insert(x.readElementText(), at);
        }
    }
    // The loop also ends on malformed XML, so the counts below mean something only after this
    // check.
    ASSERT_FALSE(x.hasError()) << x.errorString().toStdString();
    EXPECT_EQ(paths, 0);
    for (const Item &it : doc->pages.front().items) {
        if (it.kind != ItemKind::Text) continue;
        SCOPED_TRACE(it.text.toStdString());
        ASSERT_TRUE(texts.contains(it.text));
        // Millimetres to pixels: 25.4 mm are 96 pixels. Half a pixel of tolerance is about 0.13
        // mm, enough for rounded coordinates and too little for a text out of place.
        EXPECT_NEAR(texts[it.text].x(), it.origin.x() * 96 / 25.4, 0.5);
        EXPECT_NEAR(texts[it.text].y(), it.origin.y() * 96 / 25.4, 0.5);
    }
}

TEST(Outputs, TextHtmlRtfAndSpreadsheetHoldTheTexts) {
    QTemporaryDir dir;
    const auto doc = sampleDocument();
    auto read = [](const QString &p) {
        QFile f(p);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const QString txt =
        QString::fromUtf8(read(exportDocument(*doc, dir.filePath("a.txt"), ExportFormat::Text).front()));
    // One or more spaces between name and amount: how many depends on the padding that keeps the
    // columns, which another test checks.
    EXPECT_TRUE(txt.contains(QRegularExpression("Peñalver Muñoz, José +1.234,50 €"))) << txt.toStdString();
    const QString html =
        QString::fromUtf8(read(exportDocument(*doc, dir.filePath("a.htm"), ExportFormat::Html).front()));
    // The ampersand must be escaped, while accents and quotes stay as they are, since the page
    // declares itself UTF-8.
    EXPECT_TRUE(html.contains("Ibáñez &amp; Hijos «Cía»"));
    EXPECT_TRUE(html.contains("<meta charset=\"utf-8\">"));
    const QByteArray rtf = read(exportDocument(*doc, dir.filePath("a.rtf"), ExportFormat::Rtf).front());
    EXPECT_TRUE(rtf.startsWith("{\\rtf1"));
    // RTF writes a character outside ASCII as its decimal code and a substitute for old readers: ñ
    // is U+00F1, 241, and the euro sign below is U+20AC, 8364.
    EXPECT_TRUE(rtf.contains("Pe\\u241?alver"));
    EXPECT_TRUE(rtf.contains("\\u8364?"));
    const QStringList xlsx = exportDocument(*doc, dir.filePath("a.xls"), ExportFormat::Spreadsheet);
    ASSERT_EQ(xlsx.size(), 1);
    // The old extension is replaced, since what is written is the newer format: a zip package,
    // whose first bytes are "PK".
    EXPECT_TRUE(xlsx[0].endsWith("a.xlsx"));
    EXPECT_TRUE(read(xlsx[0]).startsWith("PK"));
}

// The text and RTF exports keep the columns: each text where the page has it,
// names from the left, amounts ending where their right-aligned boxes end,
// titles centred.
TEST(Outputs, TextAndRtfKeepTheColumns) {
    db::MemoryDataSet t;
    fillTable(t, "q", {"NOMBRE:s", "IMPORTE:f", "CODIGO:s"},
              {{"Ana", 5.0, "A-1"}, {"Peñalver Muñoz, José María", 1234567.5, "B-22"}, {"Ibáñez", 99.99, "C-333"}});
    Report r;
    Band &title = r.ensureBand(BandKind::Title);
    // As wide as the printable area, so that centring it in its box centres it on the page.
    Element head = label("Importes por cliente", 0, 0, r.page.printableWidth());
    head.hAlign = HAlign::Center;
    title.elements.push_back(head);
    Band &d = r.ensureBand(BandKind::Detail);
    d.elements.push_back(field("q", "NOMBRE", 0, 0, 80));
    d.elements.push_back(amount("q", "IMPORTE", 90, 0, 40));
    d.elements.push_back(field("q", "CODIGO", 140, 0, 30));
    Bindings b;
    b.setMain("q", &t);
    const auto doc = prepare(r, b);
    QTemporaryDir dir;
    QFile txtFile(exportDocument(*doc, dir.filePath("c.txt"), ExportFormat::Text).front());
    ASSERT_TRUE(txtFile.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(txtFile.readAll()).split('\n', Qt::SkipEmptyParts);
    // The title and three rows; blank lines were dropped in the split.
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString();
    // The title in the middle of the line.
    const int titleAt = int(lines[0].indexOf("Importes por cliente"));
    EXPECT_GT(titleAt, 20) << lines[0].toStdString();
    const QStringList names = {"Ana", "Peñalver Muñoz, José María", "Ibáñez"};
    const QStringList amounts = {"5,00 €", "1.234.567,50 €", "99,99 €"};
    const QStringList codes = {"A-1", "B-22", "C-333"};
    // Sets, so that a column shared by the three rows leaves one value in each and a row out of
    // line adds a second.
    QSet<qsizetype> amountEnds, codeStarts;
    for (int i = 0; i < 3; ++i) {
        const QString &l = lines[i + 1];
        SCOPED_TRACE(l.toStdString());
        EXPECT_TRUE(l.startsWith(names[i]));
        const qsizetype a = l.indexOf(amounts[i]);
        // Also fails when the amount is missing, as indexOf then gives -1.
        ASSERT_GT(a, names[i].size());
        // Where the amount ends, not where it starts: "5,00 €" and "1.234.567,50 €" differ in
        // length but must line up on the right.
        amountEnds.insert(a + amounts[i].size());
        codeStarts.insert(l.indexOf(codes[i]));
        EXPECT_GT(l.indexOf(codes[i]), a + amounts[i].size());
    }
    EXPECT_EQ(amountEnds.size(), 1);  // the amounts end in one column
    EXPECT_EQ(codeStarts.size(), 1);  // the codes start in one column

    QFile rtfFile(exportDocument(*doc, dir.filePath("c.rtf"), ExportFormat::Rtf).front());
    ASSERT_TRUE(rtfFile.open(QIODevice::ReadOnly));
    // The file should hold ASCII only, accents being escaped, so Latin-1 maps each byte to one
    // character and hides nothing.
    const QString rtf = QString::fromLatin1(rtfFile.readAll());
    // Each row: the name at the margin, a right tab for the amount, a left tab for the code.
    const QRegularExpression row(
        "\\\\pard\\\\plain\\\\f0\\\\fs18\\\\tqr\\\\tx(\\d+)\\\\tx(\\d+) (.+?)\\\\tab (.+?)\\\\tab (.+?)\\\\par\n");
    // Captures 1 and 2 are the tab positions, 3 to 5 the name, the amount and the code. The same
    // tabs in every row are what makes columns of them.
    QSet<QString> rightTabs, leftTabs;
    int rows = 0;
    for (auto m = row.globalMatch(rtf); m.hasNext();) {
        const auto one = m.next();
        rightTabs.insert(one.captured(1));
        leftTabs.insert(one.captured(2));
        EXPECT_TRUE(one.captured(5).startsWith(codes[rows])) << one.captured(0).toStdString();
        ++rows;
    }
    EXPECT_EQ(rows, 3) << rtf.toStdString();
    EXPECT_EQ(rightTabs.size(), 1);
    EXPECT_EQ(leftTabs.size(), 1);
    // Tabs are in twips, 1440 to the inch: 90 mm are 5102. The box goes from 90 to 130 mm, so a
    // tab at its left edge would not pass. With no row matched, value(0) is empty and reads as 0,
    // which fails instead of crashing.
    EXPECT_GT(rightTabs.values().value(0).toInt(), 90 * 1440 / 25.4);  // the amount's box ends past 90 mm
    EXPECT_TRUE(rtf.contains("\\tqc\\tx")) << "el título centrado";
}

// Two pages of a listing, each with its page header; the workbook holds the
// header once, the amounts as numbers and the dates as dates, codes as texts.
TEST(Outputs, SpreadsheetWritesNumbersDatesAndTheHeaderOnce) {
    // Text y is a baseline: the box starts 4 mm above it and ends 1 mm below. The x values 10, 50
    // and 90 become columns A, B and C.
    auto texto = [](double x, double y, const QString &t) {
        Item it;
        it.kind = ItemKind::Text;
        it.rect = QRectF(x, y - 4, 30, 5);
        it.origin = QPointF(x, y);
        it.text = t;
        return it;
    };
    Document doc;
    for (int pagina = 0; pagina < 2; ++pagina) {
        DocPage p;
        // The same text at the same place on both pages is what makes it a header; the second line
        // changes from page to page and so is data.
        p.items.push_back(texto(10, 10, "Listado de Vencimientos"));
        p.items.push_back(texto(10, 20, pagina == 0 ? "007" : "008"));
        p.items.push_back(texto(50, 20, pagina == 0 ? "1.234,50" : "1584"));
        p.items.push_back(texto(90, 20, pagina == 0 ? "16/12/2026" : "01/01/2027"));
        doc.pages.push_back(p);
    }
    QTemporaryDir dir;
    const QStringList escrito = exportDocument(doc, dir.filePath("v.xlsx"), ExportFormat::Spreadsheet);
    ASSERT_EQ(escrito.size(), 1);
    const xlsxtest::Libro x(escrito[0]);
    ASSERT_TRUE(x.valido());
    EXPECT_EQ(x.texto("A1"), "Listado de Vencimientos");
    EXPECT_EQ(x.texto("A2"), "007");
    // A leading zero marks a code: as a number it would turn into 7.
    EXPECT_TRUE(x.esCadena("A2"));
    EXPECT_FALSE(x.esCadena("B2"));
    EXPECT_DOUBLE_EQ(x.numero("B2"), 1234.5);
    // Either way of storing the format will do: its code written out, or the number of the
    // equivalent built-in one.
    EXPECT_TRUE(x.formato("B2") == "#,##0.00" || x.formato("B2") == "#4") << x.formato("B2").toStdString();
    EXPECT_FALSE(x.esCadena("C2"));
    // A spreadsheet date is the count of days since 30/12/1899, so 16/12/2026 is 46372; the format
    // is what makes it show as a date.
    EXPECT_DOUBLE_EQ(x.numero("C2"), QDate(2026, 12, 16).toJulianDay() - QDate(1899, 12, 30).toJulianDay());
    EXPECT_EQ(x.formato("C2"), "dd/mm/yyyy");
    // The second page's header is not written again: its line follows at once.
    EXPECT_EQ(x.texto("A3"), "008");
    EXPECT_DOUBLE_EQ(x.numero("B3"), 1584);
    // Three rows in all: the header, the line of page one and that of page two.
    EXPECT_FALSE(x.existe("A4"));
}

// A listing the engine made over several pages: its page header at the top
// once, every row once and in order, its footer ("Usuario", "Página N de M")
// not at all (a book of one sheet has no pages); a year as printed, the amounts as numbers that show
// their euro sign (so that they add up), the dates as dates. The same from the
// prepared file read back.
TEST(Outputs, SpreadsheetOfAListingOverPages) {
    db::MemoryDataSet t;
    std::vector<QVariantList> rows;
    // Every value follows from i, so a cell can be checked by its row alone. The first row is
    // 2021, 1001.5 and 2 January 2024.
    for (int i = 1; i <= 150; ++i)
        rows.push_back({QString("Cuota %1").arg(i), 2020 + i % 5, 1000 + i + 0.5, QDate(2024, 1, 1).addDays(i)});
    fillTable(t, "q", {"NOMBRE:s", "ANIO:i", "IMPORTE:f", "FECHA:d"}, rows);
    Report r;
    r.name = "Cuotas";
    Band &h = r.ensureBand(BandKind::PageHeader);
    h.height = 10;
    h.elements.push_back(label("Listado de cuotas", 0, 0, 80));
    Band &d = r.ensureBand(BandKind::Detail);
    d.height = 5;
    d.elements.push_back(field("q", "NOMBRE", 0, 0, 30));
    d.elements.push_back(field("q", "ANIO", 30, 0, 20));
    d.elements.push_back(amount("q", "IMPORTE", 70, 0, 30));
    d.elements.push_back(field("q", "FECHA", 110, 0, 30));
    Band &f = r.ensureBand(BandKind::PageFooter);
    f.height = 8;
    f.elements.push_back(expression("'Usuario: ' + USUARIO", 0, 1, 60));
    f.elements.push_back(expression("'Página ' + PAGINA + ' de ' + PAGINAS", 110, 1, 60));
    PrintContext c;
    // USUARIO prints this in the footer, so a footer that slipped into the workbook would start
    // with "Usuario" and be counted below.
    c.user = "ana";
    const auto doc = prepare(
        r,
        [&] {
            Bindings b;
            b.setMain("q", &t);
            return b;
        }(),
        c);
    // 150 rows of 5 mm are 750 mm, more than two A4 sheets hold. Without several pages the test
    // would prove nothing about repeated headers.
    ASSERT_GE(doc->pageCount(), 3);
    QTemporaryDir dir;
    doc->save(dir.filePath("cuotas.QRP"));
    const auto back = Document::load(dir.filePath("cuotas.QRP"));
    // The second round writes over the same workbook, this time from the file read back: what the
    // export needs to know of bands and values must have been saved with it.
    for (const auto &written : {doc, back}) {
        const QStringList files = exportDocument(*written, dir.filePath("cuotas.xlsx"), ExportFormat::Spreadsheet);
        const xlsxtest::Libro x(files.front());
        ASSERT_TRUE(x.valido());
        int headers = 0, footers = 0, data = 0;
        for (const QString &cell : x.cadenas()) {
            // The comparison counts as 0 or 1. The header is on three pages or more, yet one cell
            // may hold it.
            headers += cell == "Listado de cuotas";
            footers += cell.startsWith("Usuario") || cell.startsWith("Página");
        }
        EXPECT_EQ(headers, 1);
        EXPECT_EQ(footers, 0);
        // Row 1 the header; then every row in order, the last row the last.
        EXPECT_EQ(x.texto("A1"), "Listado de cuotas");
        for (int i = 1; i <= 150; ++i) {
            const QString row = QString::number(i + 1);
            // Row i of the data is row i + 1 of the sheet. An ASSERT, as one row out of place
            // would shift all those after it.
            ASSERT_EQ(x.texto("A" + row), QString("Cuota %1").arg(i)) << "fila " << i + 1;
            ++data;
        }
        EXPECT_EQ(data, 150);
        // The header and 150 rows: no blank line where a page ended.
        EXPECT_EQ(x.filas(), 151);
        EXPECT_EQ(x.nombreHoja(), "Cuotas");
        // 2021 is shown as 2021, not 2.021.
        EXPECT_FALSE(x.esCadena("B2"));
        EXPECT_DOUBLE_EQ(x.numero("B2"), 2021);
        EXPECT_TRUE(x.formato("B2") == "0" || x.formato("B2") == "#1") << x.formato("B2").toStdString();
        // 1.001,50 € is a number, shown with its sign.
        EXPECT_FALSE(x.esCadena("C2"));
        EXPECT_DOUBLE_EQ(x.numero("C2"), 1001.5);
        EXPECT_EQ(x.formato("C2"), "#,##0.00 \"€\"");
        EXPECT_EQ(x.formato("D2"), "dd/mm/yyyy");
    }
}

// A listing as the demo templates make them, over pages: in the workbook each
// total stands in its amount's column (its box a margin wider than theirs),
// each value whole in one cell (a name cut on the page to its box, an address
// wrapped in three lines), no page furniture (the footer, the page's number in
// the header), the sheet named after the report. The same from the prepared
// file read back. On the page the cut name ends in "…".
TEST(Outputs, SpreadsheetHoldsWholeValuesAndTotalsInTheirColumns) {
    db::MemoryDataSet t;
    std::vector<QVariantList> rows;
    // Too long for its box of 38 mm: on the page it is cut, and in the workbook it must be whole.
    const QString largo = "Mantenimiento integral del hotel Miramar y sus jardines";
    const QString direccion = "COMUNIDAD DE PROPIETARIOS AV. DEL PUERTO 45";
    double suma = 0;
    for (int i = 1; i <= 120; ++i) {
        // Every seventh name is the long one and every fifth address the one that wraps, so row 35
        // has both and most rows have neither.
        rows.push_back({i % 7 == 0 ? largo : QString("Cuota %1").arg(i),
                        i % 5 == 0 ? direccion : QString("Calle %1").arg(i), 1000.0 * i + 0.25});
        // Adds up to 7260030. Quarters and whole numbers are exact in a double, so the order of
        // adding changes nothing.
        suma += 1000.0 * i + 0.25;
    }
    fillTable(t, "q", {"NOMBRE:s", "DIRECCION:s", "IMPORTE:f"}, rows);
    Report r;
    r.name = "Vencimientos por fecha";
    Band &h = r.ensureBand(BandKind::PageHeader);
    h.height = 10;
    h.elements.push_back(label("Vencimientos", 0, 0, 80));
    // Part of the page header but different on each page: it must be left out while
    // "Vencimientos", beside it, is kept.
    Element numero = expression("'Página ' + PAGINA", 140, 0, 40);
    numero.hAlign = HAlign::Right;
    h.elements.push_back(numero);
    // Both bands exist before ch and d refer to them, so neither reference is held while another
    // band is being made.
    r.ensureBand(BandKind::ColumnHeader);
    r.ensureBand(BandKind::Detail);
    Band &ch = *r.band(BandKind::ColumnHeader);
    ch.height = 6;
    ch.elements.push_back(label("Nombre", 1, 0, 38));
    ch.elements.push_back(label("Dirección", 41, 0, 38));
    Element importe = label("Importe", 81, 0, 38);
    importe.hAlign = HAlign::Right;
    ch.elements.push_back(importe);
    Band &d = *r.band(BandKind::Detail);
    d.height = 5;
    d.elements.push_back(field("q", "NOMBRE", 1, 0, 38));
    Element domicilio = field("q", "DIRECCION", 41, 0, 38);
    // The address takes as many lines as it needs and the row grows with it. Each line is a text
    // of its own on the page, and the export has to join them again in one cell.
    domicilio.wordWrap = domicilio.stretch = true;
    d.elements.push_back(domicilio);
    d.elements.push_back(amount("q", "IMPORTE", 81, 0, 38));
    Band &sum = r.ensureBand(BandKind::Summary);
    sum.height = 6;
    sum.elements.push_back(expression("'Total registros: ' + TEXTO(CUENTA())", 0, 0, 60));
    // This box goes from 80 to 119.5 and those of the amounts from 81 to 119: near enough to be
    // the same column, but not equal, so matching edges exactly would put the total elsewhere.
    Element total = expression("FORMATONUMERO('#,##0.00', SUMA(q.IMPORTE)) + ' €'", 80, 0, 39.5);
    total.hAlign = HAlign::Right;
    sum.elements.push_back(total);
    Band &f = r.ensureBand(BandKind::PageFooter);
    f.height = 8;
    f.elements.push_back(expression("'Usuario: ' + USUARIO", 0, 1, 60));
    f.elements.push_back(expression("'Página ' + PAGINA + ' de ' + PAGINAS", 110, 1, 60));
    PrintContext c;
    c.user = "ana";
    Bindings b;
    b.setMain("q", &t);
    const auto doc = prepare(r, b, c);
    ASSERT_GE(doc->pageCount(), 2);
    // On the page: the long name cut to its box, and marked so.
    QStringList cortados;
    for (const QString &texto : doc->pageTexts(0))
        if (texto.startsWith("Mantenimiento")) cortados << texto;
    // Row 7 is the first with the long name and falls on the first page; an empty list would let
    // the loop below pass without checking anything.
    ASSERT_FALSE(cortados.isEmpty());
    for (const QString &texto : cortados) {
        EXPECT_NE(texto, largo);
        EXPECT_TRUE(texto.endsWith(QString::fromUtf8("…"))) << texto.toStdString();
    }
    QTemporaryDir dir;
    doc->save(dir.filePath("v.QRP"));
    const auto back = Document::load(dir.filePath("v.QRP"));
    for (const auto &written : {doc, back}) {
        const xlsxtest::Libro x(exportDocument(*written, dir.filePath("v.xlsx"), ExportFormat::Spreadsheet).front());
        ASSERT_TRUE(x.valido());
        EXPECT_EQ(x.nombreHoja(), "Vencimientos por fecha");
        for (const QString &cell : x.cadenas()) {
            EXPECT_FALSE(cell.startsWith("Página") || cell.startsWith("Usuario")) << cell.toStdString();
            EXPECT_FALSE(cell.endsWith(QString::fromUtf8("…"))) << cell.toStdString();
            // These words start a cell only when a wrapped line of the address was left as a row
            // of its own.
            EXPECT_FALSE(cell.startsWith("PROPIETARIOS") || cell.startsWith("PUERTO")) << cell.toStdString();
        }
        // The header, the column headings, each row, the total: one row each.
        EXPECT_EQ(x.texto("A1"), "Vencimientos");
        EXPECT_EQ(x.texto("A2"), "Nombre");
        EXPECT_EQ(x.texto("B2"), "Dirección");
        EXPECT_EQ(x.texto("C2"), "Importe");
        for (int i = 1; i <= 120; ++i) {
            // Two rows of headings come first: data row 1 is sheet row 3 and data row 120 is sheet
            // row 122, which leaves 123 for the total.
            const QString fila = QString::number(i + 2);
            SCOPED_TRACE(fila.toStdString());
            // The page shows this name cut, and so does the saved file's page; the whole value
            // must travel beside the printed text, also through saving and loading.
            ASSERT_EQ(x.texto("A" + fila), i % 7 == 0 ? largo : QString("Cuota %1").arg(i));
            ASSERT_EQ(x.texto("B" + fila), i % 5 == 0 ? direccion : QString("Calle %1").arg(i));
            ASSERT_DOUBLE_EQ(x.numero("C" + fila), 1000.0 * i + 0.25);
        }
        EXPECT_EQ(x.texto("A123"), "Total registros: 120");
        EXPECT_FALSE(x.esCadena("C123"));
        // The total is a number in the column of the amounts, equal to their sum, and not the text
        // "7.260.030,00 €".
        EXPECT_DOUBLE_EQ(x.numero("C123"), suma);
        EXPECT_EQ(x.filas(), 123);
        // A fourth column would mean that the wider box of the total had opened one for itself.
        EXPECT_EQ(x.columnas(), 3);
    }
}

// The RTF export writes each text in its size and weight: the 8 pt rows, the
// 14 pt bold title.
TEST(Outputs, RtfKeepsEachTextsSize) {
    db::MemoryDataSet t;
    fillTable(t, "q", {"NOMBRE:s", "IMPORTE:f"}, {{"Ana", 5.0}, {"Benito", 7.5}});
    Report r;
    Band &title = r.ensureBand(BandKind::Title);
    Element head = label("Vencimientos", 0, 0, 120, 8);
    head.font.size = 14;
    head.font.bold = true;
    title.elements.push_back(head);
    Band &d = r.ensureBand(BandKind::Detail);
    Element nombre = field("q", "NOMBRE", 0, 0, 60);
    nombre.font.size = 8;
    d.elements.push_back(nombre);
    Element imp = amount("q", "IMPORTE", 70, 0, 30);
    // Smaller than the name beside it, so that one row has two sizes and the export cannot give a
    // single size to the paragraph.
    imp.font.size = 7;
    d.elements.push_back(imp);
    Bindings b;
    b.setMain("q", &t);
    const auto doc = prepare(r, b);
    QTemporaryDir dir;
    QFile f(exportDocument(*doc, dir.filePath("s.rtf"), ExportFormat::Rtf).front());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString rtf = QString::fromLatin1(f.readAll());
    // RTF sizes are in half points: 14 pt is fs28, the 8 pt of the names fs16 and the 7 pt of the
    // amounts fs14. The paragraph takes the size of its first text, and one that differs goes in a
    // group of its own.
    EXPECT_TRUE(rtf.contains(QRegularExpression("\\\\pard\\\\plain\\\\f0\\\\fs28 \\{\\\\b Vencimientos\\}\\\\par")))
        << rtf.toStdString();
    for (const char *nombre : {"Ana", "Benito"})
        EXPECT_TRUE(
            rtf.contains(QRegularExpression(QString("\\\\pard\\\\plain\\\\f0\\\\fs16\\\\tqr\\\\tx\\d+ %1\\\\tab "
                                                    "\\{\\\\fs14 [0-9,]+ \\\\u8364\\?\\}\\\\par")
                                                .arg(nombre))))
            << nombre << "\n"
            << rtf.toStdString();
    // fs18, 9 pt, is what texts with no size set get in the test of the columns; here each has its
    // own, so it must not appear.
    EXPECT_FALSE(rtf.contains("\\fs18"));
}

// Each text of a cell as a number (with the format that shows it as printed)
// or as the text it is.
TEST(Outputs, SpreadsheetCellsShowWhatTheReportPrinted) {
    struct Case {
        const char *text;
        bool number;
        double value;
        const char *format;  // the format code, or the built-in one's number
        const char *builtIn;
    };
    // Numbers are read the Spanish way: the dot groups thousands, the comma starts the decimals.
    // "1.234" is 1234, but "1.5" is no group of three and stays a text, as do a leading zero and
    // two euro signs. The format keeps the decimals, the grouping and the place of the sign as
    // printed: "1234,5" has one decimal and no dot, hence "0.0".
    const std::vector<Case> cases = {
        {"2023", true, 2023, "0", "#1"},
        {"1.234", true, 1234, "#,##0", "#3"},
        {"1234,5", true, 1234.5, "0.0", ""},
        {"1.234,50", true, 1234.5, "#,##0.00", "#4"},
        {"-1.234,50 €", true, -1234.5, "#,##0.00 \"€\"", ""},
        {"12,00€", true, 12, "0.00\"€\"", ""},
        {"€ 7,25", true, 7.25, "\"€\" 0.00", ""},
        {"0,5", true, 0.5, "0.0", ""},
        {"007", false, 0, "", ""},
        {"1.5", false, 0, "", ""},
        {"€ 7,25 €", false, 0, "", ""},
        {"12 euros", false, 0, "", ""},
    };
    Document doc;
    DocPage p;
    for (size_t i = 0; i < cases.size(); ++i) {
        Item it;
        it.kind = ItemKind::Text;
        // Baselines 6 mm apart and boxes 5 mm high: no two overlap, so case i stands alone in row
        // i + 1 of column A.
        it.rect = QRectF(10, 10 + 6 * double(i) - 4, 30, 5);
        it.origin = QPointF(10, 10 + 6 * double(i));
        it.text = QString::fromUtf8(cases[i].text);
        p.items.push_back(it);
    }
    doc.pages.push_back(p);
    QTemporaryDir dir;
    const xlsxtest::Libro x(exportDocument(doc, dir.filePath("celdas.xlsx"), ExportFormat::Spreadsheet).front());
    ASSERT_TRUE(x.valido());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case &c = cases[i];
        const QString ref = QString("A%1").arg(i + 1);
        SCOPED_TRACE(c.text);
        EXPECT_EQ(!x.esCadena(ref), c.number);
        if (c.number) {
            EXPECT_DOUBLE_EQ(x.numero(ref), c.value);
            EXPECT_TRUE(x.formato(ref) == QString::fromUtf8(c.format) || x.formato(ref) == QString::fromUtf8(c.builtIn))
                << x.formato(ref).toStdString();
        } else {
            // A text must come through unchanged, character by character.
            EXPECT_EQ(x.texto(ref), QString::fromUtf8(c.text));
        }
    }
}

TEST(Outputs, FormatTableFollowsTheSettingsIndex) {
    EXPECT_EQ(formatForIndex(0), ExportFormat::Prepared);
    EXPECT_EQ(formatForIndex(1), ExportFormat::Html);
    EXPECT_EQ(formatForIndex(2), ExportFormat::Pdf);
    EXPECT_EQ(formatForIndex(10), ExportFormat::Wmf);
    // 11 and -1 are outside the table: a setting out of range gives a PDF instead of an error.
    EXPECT_EQ(formatForIndex(11), ExportFormat::Pdf);
    EXPECT_EQ(formatForIndex(-1), ExportFormat::Pdf);
    ExportFormat f;
    // The extension may come with its dot or without, in capitals or not; an unknown one returns
    // false.
    ASSERT_TRUE(formatForExtension(".QRP", &f));
    EXPECT_EQ(f, ExportFormat::Prepared);
    ASSERT_TRUE(formatForExtension("PDF", &f));
    EXPECT_EQ(f, ExportFormat::Pdf);
    EXPECT_FALSE(formatForExtension("exe", &f));
}

TEST(Outputs, PrintingWithoutThatPrinterIsAClearError) {
    const auto doc = sampleDocument();
    PrintOptions o;
    // A printer asked for by name must not be replaced by the default one: the user would look for
    // the paper in the wrong place.
    o.printer = "Impresora que no existe 123";
    o.copies = 2;
    try {
        printDocument(*doc, o);
        ADD_FAILURE() << "se imprimió en una impresora inexistente";
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Error::Kind::NoPrinter);
        EXPECT_TRUE(e.message().contains("No se ha impreso nada"));
    }
    // Only where there is no printer at all: with one installed, default options would really
    // print.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        try {
            printDocument(*doc, PrintOptions{});
            ADD_FAILURE();
        } catch (const Error &e) {
            EXPECT_EQ(e.message(), "No hay ninguna impresora instalada en este equipo.\nNo se ha impreso nada.");
        }
    }
}
