// The stored format: round trip, refusal of foreign, newer and hostile blobs.
#include "ayudantes.h"
#include "plataforma/informes/storage.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace rpt;
using namespace rpt::test;

namespace {

Report sample() {
    Report r = newListing("Contratos por cliente");
    r.mainDataSet = "qContratos";
    r.description = "Prueba <con> & marcas";
    r.page.applyPaper("A4", Orientation::Landscape);
    r.page.columns.count = 3;
    r.page.columns.gap = 2.5;
    r.page.columns.order = ColumnOrder::Down;
    r.page.columns.firstPosition = 4;
    Group g;
    g.name = "Cliente";
    g.key = "qContratos.CLIENTE";
    g.keepTogether = true;
    g.repeatHeader = true;
    r.groups.push_back(g);
    SubDetail s;
    s.name = "Lineas";
    s.dataSet = "qLineas";
    s.masterFields = "ID";
    s.detailFields = "IDCAB";
    r.subDetails.push_back(s);
    Band &h = r.ensureBand(BandKind::GroupHeader, "Cliente");
    Element f = field("qContratos", "NOMBRE", 0, 1, 60, 5);
    f.font.bold = true;
    f.font.size = 11.5;
    f.color = QColor(10, 20, 30);
    f.hAlign = HAlign::Right;
    f.suppressRepeated = true;
    f.visibleIf = "qContratos.IMPORTE > 0";
    h.elements.push_back(f);
    Band &sub = r.ensureBand(BandKind::SubDetail, "Lineas");
    Element m;
    m.kind = ElementKind::Memo;
    m.text = "Línea {qLineas.CONCEPTO}\nsegunda línea €";
    m.rect = QRectF(5, 0, 100, 4);
    m.stretch = true;
    sub.elements.push_back(m);
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer b(&png);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    Element pic;
    pic.kind = ElementKind::Image;
    pic.imageData = png;
    pic.scale = ImageScale::Stretch;
    pic.rect = QRectF(150, 0, 20, 10);
    r.ensureBand(BandKind::Title).elements.push_back(pic);
    Element line;
    line.kind = ElementKind::Line;
    line.line = LineDirection::Vertical;
    line.penWidth = 0.5;
    line.rect = QRectF(1, 0, 0, 8);
    r.ensureBand(BandKind::GroupFooter, "Cliente").elements.push_back(line);
    return r;
}

}  // namespace

TEST(Storage, RoundTripKeepsEverything) {
    const Report r = sample();
    const QByteArray blob = saveReport(r);
    EXPECT_TRUE(isOurTemplate(blob));
    const Report back = loadReport(blob);
    EXPECT_EQ(saveReport(back), blob);  // nothing lost, nothing added
    EXPECT_EQ(back.name, r.name);
    EXPECT_EQ(back.description, r.description);
    EXPECT_EQ(back.page.width, 297);
    EXPECT_EQ(back.page.columns.count, 3);
    EXPECT_EQ(back.page.columns.order, ColumnOrder::Down);
    EXPECT_EQ(back.page.columns.firstPosition, 4);
    ASSERT_EQ(back.groups.size(), 1u);
    EXPECT_TRUE(back.groups[0].keepTogether);
    const Band *h = back.band(BandKind::GroupHeader, "Cliente");
    ASSERT_TRUE(h);
    ASSERT_EQ(h->elements.size(), 1u);
    const Element &f = h->elements[0];
    EXPECT_EQ(f.font.size, 11.5);
    EXPECT_TRUE(f.font.bold);
    EXPECT_EQ(f.color, QColor(10, 20, 30));
    EXPECT_EQ(f.hAlign, HAlign::Right);
    EXPECT_TRUE(f.suppressRepeated);
    EXPECT_EQ(f.visibleIf, "qContratos.IMPORTE > 0");
    const Band *sub = back.band(BandKind::SubDetail, "Lineas");
    ASSERT_TRUE(sub);
    EXPECT_EQ(sub->elements[0].text, "Línea {qLineas.CONCEPTO}\nsegunda línea €");
    EXPECT_EQ(back.band(BandKind::Title)->elements[0].imageData, r.band(BandKind::Title)->elements[0].imageData);
}

// A blob that is not ours is the older generator's only when it is its
// designer's component stream; anything else is no template at all, and says so.
TEST(Storage, ForeignBlobsAreOlderGeneratorsOnlyWhenTheyAre) {
    const struct {
        QByteArray blob;
        bool older;
    } blobs[] = {
        {QByteArray("TPF0\x0bTQuickRep\x08QRReport1", 26), true},
        {QByteArray("object QRReport1: TQuickRep\r\n  Left = 0\r\nend\r\n"), true},
        {QByteArray("\x00\x01\x02\x03 binario", 12), false},
        {QByteArray("PK\x03\x04\x14\x00\x00\x00", 8), false},
        {QByteArray("<?xml version=\"1.0\"?><report><band/></report>"), false},
        {QByteArray("<informe version=\"1\"></informe>"), false},  // without our marker
        {QByteArray("objeto de texto cualquiera"), false},
    };
    for (const auto &b : blobs) {
        SCOPED_TRACE(b.blob.toHex().toStdString());
        EXPECT_FALSE(isOurTemplate(b.blob));
        EXPECT_EQ(isOlderGeneratorTemplate(b.blob), b.older);
        try {
            loadReport(b.blob);
            ADD_FAILURE() << "se aceptó";
        } catch (const Error &e) {
            EXPECT_EQ(e.kind(), b.older ? Error::Kind::OldGenerator : Error::Kind::Invalid);
            EXPECT_EQ(e.message().contains("generador de informes anterior y este programa no la puede abrir"), b.older)
                << e.message().toStdString();
            if (!b.older) {
                EXPECT_TRUE(e.message().startsWith("El contenido no es una plantilla de informe"))
                    << e.message().toStdString();
            }
        }
    }
    EXPECT_TRUE(isEmptyTemplate(QByteArray()));
    EXPECT_TRUE(isEmptyTemplate("  \n"));

    // A file of garbage named as a template is refused by its name.
    QTemporaryDir dir;
    const QString path = dir.filePath("Basura.QR2");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("\x89\x00\xff\x13", 4) + " no soy una plantilla");
    f.close();
    try {
        readReportFile(path);
        ADD_FAILURE() << "se aceptó";
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Error::Kind::Invalid);
        EXPECT_EQ(e.message(),
                  "El fichero Basura.QR2 no es una plantilla de informe: no lo ha hecho este programa ni "
                  "un generador de informes anterior.");
    }
}

TEST(Storage, NewerVersionsAndHostileFilesAreRefused) {
    QByteArray newer = saveReport(sample());
    newer.replace("version=\"1\"", "version=\"7\"");
    try {
        loadReport(newer);
        ADD_FAILURE();
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Error::Kind::NewerVersion);
        EXPECT_TRUE(e.message().contains("más moderna"));
    }
    // A document type definition (entity expansion) is never read.
    const QByteArray dtd =
        "<?xml version=\"1.0\"?><!DOCTYPE informe [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;\">]>"
        "<informe generador=\"TarvoInformes\" version=\"1\" nombre=\"&b;\"></informe>";
    EXPECT_THROW(loadReport(dtd), Error);
    // Counts and sizes beyond the limits.
    StorageLimits tight;
    tight.maxElements = 3;
    try {
        loadReport(saveReport(sample()), tight);
        ADD_FAILURE();
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Error::Kind::TooLarge);
    }
    tight = StorageLimits();
    tight.maxBytes = 100;
    EXPECT_THROW(loadReport(saveReport(sample()), tight), Error);
    // Damaged values: a band kind or a number that means nothing.
    QByteArray bad = saveReport(sample());
    bad.replace("tipo=\"detalle\"", "tipo=\"inventada\"");
    try {
        loadReport(bad);
        ADD_FAILURE();
    } catch (const Error &e) {
        EXPECT_EQ(e.kind(), Error::Kind::Invalid);
    }
    QByteArray nan = saveReport(sample());
    nan.replace("alto=\"12\"", "alto=\"nan\"");
    EXPECT_THROW(loadReport(nan), Error);
    // A picture whose header claims an enormous size is refused before decoding.
    QByteArray huge = "\x89PNG\r\n\x1a\n";
    huge += QByteArray("\x00\x00\x00\x0dIHDR\x00\x01\x00\x00\x00\x01\x00\x00\x08\x02\x00\x00\x00\x00\x00\x00\x00", 25);
    QByteArray withPic = saveReport(sample());
    const int at = withPic.indexOf("<imagen>") + 8;
    const int end = withPic.indexOf("</imagen>");
    withPic.replace(at, end - at, huge.toBase64());
    EXPECT_THROW(loadReport(withPic), Error);
}

TEST(Storage, FilesAreWrittenWholeAndReadWithLimits) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ListadoContratos.qr2");
    writeReportFile(path, sample());
    EXPECT_EQ(readReportFile(path).name, "Contratos por cliente");
    StorageLimits tight;
    tight.maxBytes = 64;
    EXPECT_THROW(readReportFile(path, tight), Error);
    EXPECT_THROW(readReportFile(dir.filePath("no-existe.qr2")), Error);
    EXPECT_THROW(writeReportFile(dir.filePath("no/existe/x.qr2"), sample()), Error);
}

TEST(Storage, ValidationNamesTheFault) {
    Report r = sample();
    Band b;
    b.kind = BandKind::GroupHeader;
    b.group = "Inexistente";
    r.bands.push_back(b);
    try {
        r.validate();
        ADD_FAILURE();
    } catch (const Error &e) {
        EXPECT_TRUE(e.message().contains("Inexistente"));
    }
}
