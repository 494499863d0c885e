// The preview window.
#include "ayudantes.h"
#include "plataforma/informes/engine.h"
#include "plataforma/informes/preview.h"
#include "plataforma/informes/progress.h"
#include "plataforma/ui/stallmeter.h"
#include "plataforma/ui/dialogservice.h"
#include "tests/fixture/respuesta.h"

#include <QApplication>
#include <QFile>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace rpt;
using namespace rpt::test;

namespace {

// Builds 150 rows that prepare() lays out on three pages, a count the tests below rely on. The
// data set, the report and the bindings are locals that die on return, so the returned document
// has to stand on its own when a window shows it later.
std::shared_ptr<Document> threePages() {
    db::MemoryDataSet t;
    std::vector<QVariantList> rows;
    for (int i = 1; i <= 150; ++i) rows.push_back({QString("Contrato %1 de mantenimiento").arg(i), i * 12.5});
    fillTable(t, "q", {"NOMBRE:s", "IMPORTE:f"}, rows);
    Report r = newListing("Contratos");
    Band &d = r.ensureBand(BandKind::Detail);
    d.elements.push_back(field("q", "NOMBRE", 0, 0, 100));
    Element imp = expression("FORMATONUMERO('#,##0.00 €', q.IMPORTE)", 120, 0, 40);
    imp.hAlign = HAlign::Right;
    d.elements.push_back(imp);
    Bindings b;
    // Only the address of the data set is handed over, so t has to stay alive until prepare() has
    // returned.
    b.setMain("q", &t);
    return prepare(r, b);
}

class Preview : public ::testing::Test {
protected:
    // The dialog service is one instance shared by the whole process. Clearing its record here
    // lets each test index record() from 0, and the temporary home keeps settings apart from the
    // user's own.
    void SetUp() override {
        qputenv("TARVO_HOME", home_.path().toUtf8());
        ui::DialogService::instance().setScript({});
        ui::DialogService::instance().clearRecord();
    }
    void TearDown() override {
        ui::DialogService::instance().clearScript();
        qunsetenv("TARVO_HOME");
    }
    QTemporaryDir home_;
};

}  // namespace

TEST_F(Preview, OutlivesItsCallerAndNavigates) {
    // A QPointer turns null by itself when the window is destroyed, which is what the last check
    // of this test looks at.
    QPointer<PreviewWindow> w;
    int hooked = 0;
    // Setting the hook gives back the former one. The lambda holds a reference to the local
    // counter, so it must not stay installed once this test has returned.
    auto old = setPreviewHook([&](PreviewWindow &) { ++hooked; });
    {
        auto doc = threePages();
        w = showPreview(doc);
    }  // the caller's reference is gone: the window keeps the document
    // Put back before the first ASSERT, because a failed ASSERT leaves the function at once and
    // would skip a later restore.
    setPreviewHook(old);
    ASSERT_TRUE(w);
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(w->objectName(), "QRStandardPreview");
    EXPECT_EQ(w->windowTitle(), "Previsualización de la impresión");
    ASSERT_EQ(w->document().pageCount(), 3);
    // The button names do not match the modes word for word: BotonZoomCompleta goes with FitWidth,
    // while BotonZoomEncuadre further down selects FitPage.
    EXPECT_EQ(w->zoomMode(), PreviewWindow::Zoom::FitWidth);
    EXPECT_TRUE(w->button("BotonZoomCompleta")->isChecked());
    EXPECT_FALSE(w->button("BotonAnterior")->isEnabled());
    QTest::mouseClick(w->button("BotonUltima"), Qt::LeftButton);
    // currentPage() counts from 0 and the label from 1, so index 2 of a three-page document reads
    // "Página 3 de 3".
    EXPECT_EQ(w->currentPage(), 2);
    EXPECT_FALSE(w->button("BotonSiguiente")->isEnabled());
    EXPECT_EQ(w->findChild<QLabel *>("EstadoPagina")->text(), "Página 3 de 3");
    QTest::mouseClick(w->button("BotonZoom100"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(w->zoomFactor(), 1.0);
    QTest::mouseClick(w->button("BotonZoomEncuadre"), Qt::LeftButton);
    EXPECT_EQ(w->zoomMode(), PreviewWindow::Zoom::FitPage);
    EXPECT_FALSE(w->button("BotonEnviarEMail")->isVisible());  // no e-mail hook
    const QStringList hints = {"Zoom para encuadre",
                               "Zoom al 100%",
                               "Zoom a pantalla Completa",
                               "Primera página",
                               "Página anterior",
                               "Página siguiente",
                               "Ultima página",
                               "Opciones de impresión",
                               "Imprimir",
                               "Guardar",
                               "Cargar",
                               "Enviar por e-mail"};
    QStringList seen;
    // Only the presence of each expected hint is checked, so a further button with a tooltip of
    // its own does not break the test.
    for (QToolButton *b : w->findChildren<QToolButton *>())
        if (!b->toolTip().isEmpty()) seen << b->toolTip();
    for (const QString &h : hints) EXPECT_TRUE(seen.contains(h)) << h.toStdString();
    w->close();
    QApplication::processEvents();
    // The window is deleted through a deferred delete, which processEvents() does not necessarily
    // carry out outside a running event loop. Sending that event type explicitly makes the
    // deletion happen before the pointer is checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
}

TEST_F(Preview, RightsAreAskedAtEveryClick) {
    bool mayPrint = false, maySave = false, maySend = true;
    PreviewOptions o;
    // The lambda reads the three flags by reference, so changing one of them after the window is
    // open alters the answer at the next click.
    o.rights = [&] { return PreviewRights{mayPrint, maySave, maySend}; };
    int mails = 0;
    o.sendMail = [&](PreviewWindow &) { ++mails; };
    auto *w = showPreview(threePages(), o);
    EXPECT_TRUE(w->button("BotonImprimir")->isEnabled());  // enabled; the click says no
    w->printClicked();
    w->saveClicked();
    w->mailClicked();
    // rec refers to the live record and not to a copy: the fourth warning further down shows up in
    // it without asking again.
    const auto &rec = ui::DialogService::instance().record();
    ASSERT_EQ(rec.size(), 3);
    EXPECT_EQ(ui::normalizeLineBreaks(rec[0].text),
              "No tiene permisos para imprimir el informe.\nConsulte con su Administrador de Kelvo SQL");
    EXPECT_EQ(ui::normalizeLineBreaks(rec[1].text),
              "No tiene permisos para guardar/enviar el informe.\nConsulte con su Administrador de Kelvo SQL");
    // Sending needs the right to save as well. Here maySend is true but maySave is false, so the
    // click gives the save warning and the mail hook is not called.
    EXPECT_EQ(rec[2].text, rec[1].text);
    EXPECT_EQ(mails, 0);
    maySave = true;
    w->mailClicked();
    EXPECT_EQ(mails, 1);
    // Saving allowed, sending not: the same warning, nothing sent.
    maySend = false;
    w->mailClicked();
    EXPECT_EQ(mails, 1);
    ASSERT_EQ(rec.size(), 4);
    EXPECT_EQ(rec[3].text, rec[1].text);
    w->close();
}

TEST_F(Preview, SaveOffersEveryFormatAndRemembersTheExport) {
    const QString target = home_.filePath("salida.pdf");
    ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(target)});
    PreviewOptions o;
    // A name in a different folder from the target, so that the later check on fileName proves the
    // export replaced it.
    o.fileName = "/otra/carpeta/Contratos.pdf";
    auto *w = showPreview(threePages(), o);
    w->saveClicked();
    ASSERT_EQ(ui::DialogService::instance().record().size(), 1);
    const auto &d = ui::DialogService::instance().record()[0];
    EXPECT_EQ(d.title, "Guardar Informe");
    // Existence alone would also accept an empty or barely started file; the threshold asks for
    // real content.
    EXPECT_TRUE(QFileInfo(target).size() > 1000);
    EXPECT_EQ(w->options().fileName, target);
    // Our own prepared file, loaded back by "Cargar".
    // A name without extension takes the preselected format (HTML by default).
    ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(home_.filePath("sin"))});
    w->saveClicked();
    EXPECT_TRUE(QFile::exists(home_.filePath("sin.htm")));
    const QString qrp = home_.filePath("copia");
    ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(qrp + ".QRP")});
    // The earlier exports left their names in the options. Emptying the name first makes it
    // visible whether saving the prepared format writes one.
    w->setFileName({});
    w->saveClicked();
    ASSERT_TRUE(QFile::exists(qrp + ".QRP"));
    EXPECT_TRUE(w->options().fileName.isEmpty());  // the prepared format does not change the name
    ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(qrp + ".QRP")});
    // Moving away from the first page gives the check after loading its meaning: index 0 can then
    // only come from the load going back to the start.
    w->lastPage();
    w->loadClicked();
    EXPECT_EQ(w->currentPage(), 0);
    EXPECT_EQ(w->document().pageCount(), 3);
    // A cancelled dialog writes nothing.
    ui::DialogService::instance().setScript({ui::Answer::Cancel});
    w->saveClicked();
    w->close();
}

TEST_F(Preview, SaveListsEachFormatOnce) {
    ui::DialogService::instance().setScript({ui::Answer::Cancel});
    auto *w = showPreview(threePages());
    w->saveClicked();
    ASSERT_EQ(ui::DialogService::instance().record().size(), 1);
    // The recorded text of a save dialog is its filter list, joined with the ";;" that Qt file
    // dialogs use between filters.
    const QStringList filters = ui::DialogService::instance().record()[0].text.split(";;");
    for (const QString &f : filters) EXPECT_EQ(filters.count(f), 1) << f.toStdString();
    EXPECT_TRUE(filters.contains("Imagen PNG (*.png)"));
    EXPECT_TRUE(filters.contains("Dibujo SVG (*.svg)"));
    // The metafile row of the settings writes an SVG, as the one entry of the dialog does.
    const QString target = home_.filePath("dibujo.svg");
    ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(target)});
    w->saveClicked();
    EXPECT_TRUE(QFile::exists(target));
    w->close();
}

// Page Down and Page Up on the page turn pages, although the page lies in a scroll area.
TEST_F(Preview, PageKeysTurnPagesFromThePage) {
    auto *w = showPreview(threePages());
    QWidget *pagina = w->findChild<QWidget *>("Pagina");
    ASSERT_NE(pagina, nullptr);
    // The keys are sent to the page widget itself, inside the scroll area, since that is where a
    // scroll area could take Page Down for scrolling.
    pagina->setFocus();
    QTest::keyClick(pagina, Qt::Key_PageDown);
    EXPECT_EQ(w->currentPage(), 1);
    QTest::keyClick(pagina, Qt::Key_PageDown);
    EXPECT_EQ(w->currentPage(), 2);
    QTest::keyClick(pagina, Qt::Key_PageUp);
    EXPECT_EQ(w->currentPage(), 1);
    w->close();
}

TEST_F(Preview, DocumentManagementExportsAndCloses) {
    PreviewOptions o;
    o.documentManagement = true;
    o.fileName = home_.filePath("gestion.pdf");
    // No button is pressed in this test: with documentManagement set, the window exports to
    // fileName and closes by itself. The QPointer is needed because the window may already be
    // destroyed when it is looked at.
    QPointer<PreviewWindow> w = showPreview(threePages(), o);
    // Waits with the event loop running until the window is gone or hidden. The null test comes
    // first so that a deleted window is not dereferenced.
    QTRY_VERIFY(!w || !w->isVisible());
    EXPECT_TRUE(QFileInfo(o.fileName).size() > 1000);
}

TEST_F(Preview, Screenshot) {
    // A picture of the window for the eye, under build/capturas.
    PreviewOptions o;
    // An empty hook is enough to bring the e-mail button into the picture, as the button stays
    // hidden without one.
    o.sendMail = [](PreviewWindow &) {};
    auto *w = showPreview(threePages(), o);
    w->showNormal();
    w->resize(1100, 800);
    // Fitting comes after the resize so that the zoom is worked out for the final width; the
    // events are then processed before the grab.
    w->fitWidth();
    QApplication::processEvents();
    const QString dir = QStringLiteral(TARVO_BUILD_DIR) + "/capturas";
    QDir().mkpath(dir);
    const QImage shot = w->grab().toImage();
    EXPECT_TRUE(shot.save(dir + "/vista_previa.png"));
    w->close();
}

namespace {

// A long listing as the engine would leave it: 55 lines a page of a name, a
// date and an amount.
std::shared_ptr<Document> longDocument(int pages) {
    auto doc = std::make_shared<Document>();
    doc->title = QStringLiteral("Largo");
    // Registers one font in the document, so that the index 0 given to each item below has an
    // entry to point to.
    doc->fontIndex(Font{});
    int row = 0;
    for (int p = 0; p < pages; ++p) {
        DocPage page;
        for (int l = 0; l < 55; ++l) {
            ++row;
            // Lines are 4.5 apart, from 20 for the first to 20 + 54 * 4.5 = 263 for the last. Each
            // rectangle runs from y - 3.5 to y + 1, so it is as high as the pitch and neighbouring
            // lines touch without overlapping.
            const double y = 20 + l * 4.5;
            auto add = [&](double x, const QString &s) {
                Item it;
                it.kind = ItemKind::Text;
                it.font = 0;
                it.rect = QRectF(x, y - 3.5, 60, 4.5);
                it.origin = QPointF(x, y);
                it.text = s;
                page.items.push_back(std::move(it));
            };
            add(10, QStringLiteral("Fila %1 de mantenimiento").arg(row));
            add(110, QStringLiteral("16/12/2026"));
            add(160, QStringLiteral("%1,50 €").arg(row));
        }
        // The page is moved because it holds 165 items, three for each of its 55 lines; 2500 pages
        // make 412500 of them.
        doc->pages.push_back(std::move(page));
    }
    return doc;
}

// Whether the busy bar of the window showed while the action ran.
class BusyBarWatch {
public:
    // Looks for a visible bar every 10 ms. The timer fires only while events are being processed,
    // so seen also tells that the loop was running during the action. The window is held as a
    // plain pointer and must outlive the ticks.
    explicit BusyBarWatch(PreviewWindow *w) {
        QObject::connect(&timer_, &QTimer::timeout, [this, w] {
            if (auto *bar = w->findChild<QWidget *>("BarraEspera"); bar && bar->isVisible()) seen = true;
        });
        timer_.start(10);
    }
    bool seen = false;

private:
    QTimer timer_;
};

}  // namespace

// Saving a long document writes it off the GUI thread: the window goes on
// answering and shows its busy bar meanwhile; the file is
// whole.
TEST_F(Preview, SavingALongDocumentKeepsTheWindowAnswering) {
    const auto doc = longDocument(2500);
    auto *w = showPreview(doc);
    QApplication::processEvents();
    const QString target = home_.filePath("largo.pdf");
    ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(target)});
    BusyBarWatch watch(w);
    ui::StallMeter meter;
    meter.start();
    QApplication::processEvents();
    // Throws away the stall gathered while the window was opening, so that the next reading covers
    // the save alone.
    meter.takeLongest();
    QElapsedTimer took;
    took.start();
    // Returns only when the file is finished, although events keep being handled meanwhile; the
    // checks below can therefore read the result straight away.
    w->saveClicked();
    const qint64 held = meter.takeLongest();
    const qint64 elapsed = took.restart();
    EXPECT_TRUE(tarvo::test::RespondioDurante(held, elapsed));
    // A quick save may end before the bar is due: one of 300 ms passes without it, one of 500 ms
    // has to have shown it.
    if (elapsed > 400) {
        EXPECT_TRUE(watch.seen) << "sin barra de espera en " << elapsed << " ms";
    }
    EXPECT_FALSE(w->findChild<QWidget *>("BarraEspera")->isVisible());
    EXPECT_EQ(w->savedFile(), target);
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    EXPECT_TRUE(pdf.startsWith("%PDF"));
    EXPECT_TRUE(pdf.trimmed().endsWith("%%EOF"));
    // The page count in the PDF's page tree shows that all the pages were written, beyond a valid
    // start and end of the file.
    EXPECT_TRUE(pdf.contains("/Count 2500"));
    // Our own prepared file, saved and loaded back ("Cargar"), the same way.
    const QString qrp = home_.filePath("largo.QRP");
    // Two answers, used in order: the first for the save dialog, the second for the load dialog
    // that follows.
    ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(qrp), ui::ScriptedAnswer::typed(qrp)});
    meter.takeLongest();
    took.restart();
    w->saveClicked();
    EXPECT_TRUE(tarvo::test::RespondioDurante(meter.takeLongest(), took.restart()))
        << "al guardar el informe preparado";
    ASSERT_TRUE(QFile::exists(qrp));
    w->lastPage();
    w->loadClicked();
    EXPECT_TRUE(tarvo::test::RespondioDurante(meter.takeLongest(), took.restart())) << "al cargarlo";
    EXPECT_EQ(w->document().pageCount(), 2500);
    EXPECT_EQ(w->currentPage(), 0);
    // A failure off the thread is told on it, as before.
    ui::DialogService::instance().setScript(
        {ui::ScriptedAnswer::typed(home_.filePath("no/existe/x.pdf")), ui::Answer::OK});
    // With the record emptied, entry 0 is the save dialog and entry 1 the error message, which
    // takes the scripted OK.
    ui::DialogService::instance().clearRecord();
    w->saveClicked();
    ASSERT_EQ(ui::DialogService::instance().record().size(), 2);
    EXPECT_TRUE(ui::DialogService::instance().record()[1].text.contains("No se puede grabar"))
        << ui::DialogService::instance().record()[1].text.toStdString();
    w->close();
}

// The labels of a mailing as the demo's sheet lays them out (3 × 8 of 70 × 37
// mm, six lines each), 460 pages of them, prepared with the progress window and
// shown, then saved: the window answers through every step.
TEST_F(Preview, LabelsPreviewAndItsSaveKeepTheWindowAnswering) {
    db::MemoryDataSet t;
    std::vector<QVariantList> rows;
    // 460 pages of 24 labels are 11040 rows. Numbers are padded with zeros: row 7 gives "28007
    // Madrid" and "Contrato 000007".
    for (int i = 1; i <= 460 * 24; ++i)
        rows.push_back({QStringLiteral("Cliente %1, S.L.").arg(i), QStringLiteral("Persona de contacto %1").arg(i),
                        QStringLiteral("Calle Mayor, %1").arg(i),
                        QStringLiteral("28%1 Madrid").arg(i % 1000, 3, 10, QLatin1Char('0')), QStringLiteral("Madrid"),
                        QStringLiteral("Contrato %1").arg(i, 6, 10, QLatin1Char('0'))});
    fillTable(t, "RxEtiquetas", {"NOMBRE:s", "CONTACTO:s", "DIRECCION:s", "POBLACION:s", "PROVINCIA:s", "CONTRATO:s"},
              rows);
    Report r;
    r.mainDataSet = "RxEtiquetas";
    r.page.marginLeft = r.page.marginRight = 0;
    // Eight labels of 37 make 296, and the two margins of 0.5 bring it to 297, the height of an A4
    // sheet. Larger margins or a higher band would leave room for only seven rows and change the
    // page count checked below.
    r.page.marginTop = r.page.marginBottom = 0.5;
    r.page.columns.count = 3;
    r.page.columns.width = 70;
    r.page.columns.gap = 0;
    Band &d = r.ensureBand(BandKind::Detail);
    d.height = 37;
    const char *fields[] = {"NOMBRE", "CONTACTO", "DIRECCION", "POBLACION", "PROVINCIA", "CONTRATO"};
    for (int i = 0; i < 6; ++i) {
        // The sixth line starts at 5 + 5.2 * 5 = 31 and ends at 35.5, still inside the band height
        // of 37.
        Element e = field("RxEtiquetas", fields[i], 6, 5 + 5.2 * i, 60, 4.5);
        e.font.size = i == 0 ? 9.5 : i == 5 ? 6.5 : 8.5;
        e.font.bold = i == 0;
        d.elements.push_back(e);
    }
    Bindings b;
    b.setMain("RxEtiquetas", &t);
    // Created before preparing starts, so its first reading covers both the preparation and the
    // showing of the window; the second covers the save.
    tarvo::test::MedidaRespuesta medida;
    ProgressOptions po;
    po.show = true;
    const auto doc = prepareWithProgress(r, b, {}, po);
    ASSERT_TRUE(doc);
    ASSERT_EQ(doc->pageCount(), 460);
    auto *w = showPreview(doc);
    // Lets the new window handle its pending events before the reading, so that their cost counts
    // too.
    QApplication::processEvents();
    // Preparing lets the window repaint between pages (how long a page holds it
    // on a quiet machine is bench_ventanas' measure).
    EXPECT_TRUE(medida.tomar()) << "al preparar y mostrar";
    const QString target = home_.filePath("etiquetas.pdf");
    ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(target)});
    w->saveClicked();
    EXPECT_TRUE(medida.tomar()) << "al guardar";
    EXPECT_GT(QFileInfo(target).size(), 10000);
    w->close();
}
