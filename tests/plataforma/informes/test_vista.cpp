// The preview window.
#include "ayudantes.h"
#include "plataforma/informes/engine.h"
#include "plataforma/informes/preview.h"
#include "plataforma/ui/dialogservice.h"

#include <QApplication>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace rpt;
using namespace rpt::test;

namespace {

std::shared_ptr<Document> threePages()
{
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
    b.setMain("q", &t);
    return prepare(r, b);
}

class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        qputenv("TARVO_HOME", home_.path().toUtf8());
        ui::DialogService::instance().setScript({});
        ui::DialogService::instance().clearRecord();
    }
    void TearDown() override
    {
        ui::DialogService::instance().clearScript();
        qunsetenv("TARVO_HOME");
    }
    QTemporaryDir home_;
};

}  // namespace

TEST_F(Preview, OutlivesItsCallerAndNavigates)
{
    QPointer<PreviewWindow> w;
    int hooked = 0;
    auto old = setPreviewHook([&](PreviewWindow &) { ++hooked; });
    {
        auto doc = threePages();
        w = showPreview(doc);
    }  // the caller's reference is gone: the window keeps the document
    setPreviewHook(old);
    ASSERT_TRUE(w);
    EXPECT_EQ(hooked, 1);
    EXPECT_EQ(w->objectName(), "QRStandardPreview");
    EXPECT_EQ(w->windowTitle(), "Previsualización de la impresión");
    ASSERT_EQ(w->document().pageCount(), 3);
    EXPECT_EQ(w->zoomMode(), PreviewWindow::Zoom::FitWidth);
    EXPECT_TRUE(w->button("BotonZoomCompleta")->isChecked());
    EXPECT_FALSE(w->button("BotonAnterior")->isEnabled());
    QTest::mouseClick(w->button("BotonUltima"), Qt::LeftButton);
    EXPECT_EQ(w->currentPage(), 2);
    EXPECT_FALSE(w->button("BotonSiguiente")->isEnabled());
    EXPECT_EQ(w->findChild<QLabel *>("EstadoPagina")->text(), "Página 3 de 3");
    QTest::mouseClick(w->button("BotonZoom100"), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(w->zoomFactor(), 1.0);
    QTest::mouseClick(w->button("BotonZoomEncuadre"), Qt::LeftButton);
    EXPECT_EQ(w->zoomMode(), PreviewWindow::Zoom::FitPage);
    EXPECT_FALSE(w->button("BotonEnviarEMail")->isVisible());  // no e-mail hook
    const QStringList hints = {"Zoom para encuadre", "Zoom al 100%", "Zoom a pantalla Completa", "Primera página",
                               "Página anterior", "Página siguiente", "Ultima página", "Opciones de impresión",
                               "Imprimir", "Guardar", "Cargar", "Enviar por e-mail"};
    QStringList seen;
    for (QToolButton *b : w->findChildren<QToolButton *>())
        if (!b->toolTip().isEmpty()) seen << b->toolTip();
    for (const QString &h : hints) EXPECT_TRUE(seen.contains(h)) << h.toStdString();
    w->close();
    QApplication::processEvents();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
}

TEST_F(Preview, RightsAreAskedAtEveryClick)
{
    bool mayPrint = false, maySave = false;
    PreviewOptions o;
    o.rights = [&] { return PreviewRights{mayPrint, maySave}; };
    int mails = 0;
    o.sendMail = [&](PreviewWindow &) { ++mails; };
    auto *w = showPreview(threePages(), o);
    EXPECT_TRUE(w->button("BotonImprimir")->isEnabled());  // enabled; the click says no
    w->printClicked();
    w->saveClicked();
    w->mailClicked();
    const auto &rec = ui::DialogService::instance().record();
    ASSERT_EQ(rec.size(), 3);
    EXPECT_EQ(ui::normalizeLineBreaks(rec[0].text), "No tiene permisos para imprimir el informe.\nConsulte con su Administrador de Kelvo SQL");
    EXPECT_EQ(ui::normalizeLineBreaks(rec[1].text), "No tiene permisos para guardar/enviar el informe.\nConsulte con su Administrador de Kelvo SQL");
    EXPECT_EQ(rec[2].text, rec[1].text);
    EXPECT_EQ(mails, 0);
    maySave = true;
    w->mailClicked();
    EXPECT_EQ(mails, 1);
    w->close();
}

TEST_F(Preview, SaveOffersEveryFormatAndRemembersTheExport)
{
    const QString target = home_.filePath("salida.pdf");
    ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(target)});
    PreviewOptions o;
    o.fileName = "/otra/carpeta/Contratos.pdf";
    auto *w = showPreview(threePages(), o);
    w->saveClicked();
    ASSERT_EQ(ui::DialogService::instance().record().size(), 1);
    const auto &d = ui::DialogService::instance().record()[0];
    EXPECT_EQ(d.title, "Guardar Informe");
    EXPECT_TRUE(QFileInfo(target).size() > 1000);
    EXPECT_EQ(w->options().fileName, target);
    // Our own prepared file, loaded back by "Cargar".
    // A name without extension takes the preselected format (HTML by default).
    ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(home_.filePath("sin"))});
    w->saveClicked();
    EXPECT_TRUE(QFile::exists(home_.filePath("sin.htm")));
    const QString qrp = home_.filePath("copia");
    ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(qrp + ".QRP")});
    w->setFileName({});
    w->saveClicked();
    ASSERT_TRUE(QFile::exists(qrp + ".QRP"));
    EXPECT_TRUE(w->options().fileName.isEmpty());  // the prepared format does not change the name
    ui::DialogService::instance().setScript({ui::ScriptedAnswer::typed(qrp + ".QRP")});
    w->lastPage();
    w->loadClicked();
    EXPECT_EQ(w->currentPage(), 0);
    EXPECT_EQ(w->document().pageCount(), 3);
    // A cancelled dialog writes nothing.
    ui::DialogService::instance().setScript({ui::Answer::Cancel});
    w->saveClicked();
    w->close();
}

TEST_F(Preview, SaveListsEachFormatOnce)
{
    ui::DialogService::instance().setScript({ui::Answer::Cancel});
    auto *w = showPreview(threePages());
    w->saveClicked();
    ASSERT_EQ(ui::DialogService::instance().record().size(), 1);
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
TEST_F(Preview, PageKeysTurnPagesFromThePage)
{
    auto *w = showPreview(threePages());
    QWidget *pagina = w->findChild<QWidget *>("Pagina");
    ASSERT_NE(pagina, nullptr);
    pagina->setFocus();
    QTest::keyClick(pagina, Qt::Key_PageDown);
    EXPECT_EQ(w->currentPage(), 1);
    QTest::keyClick(pagina, Qt::Key_PageDown);
    EXPECT_EQ(w->currentPage(), 2);
    QTest::keyClick(pagina, Qt::Key_PageUp);
    EXPECT_EQ(w->currentPage(), 1);
    w->close();
}

TEST_F(Preview, DocumentManagementExportsAndCloses)
{
    PreviewOptions o;
    o.documentManagement = true;
    o.fileName = home_.filePath("gestion.pdf");
    QPointer<PreviewWindow> w = showPreview(threePages(), o);
    QTRY_VERIFY(!w || !w->isVisible());
    EXPECT_TRUE(QFileInfo(o.fileName).size() > 1000);
}

TEST_F(Preview, Screenshot)
{
    // A picture of the window for the eye, under build/capturas.
    PreviewOptions o;
    o.sendMail = [](PreviewWindow &) {};
    auto *w = showPreview(threePages(), o);
    w->showNormal();
    w->resize(1100, 800);
    w->fitWidth();
    QApplication::processEvents();
    const QString dir = QStringLiteral(TARVO_BUILD_DIR) + "/capturas";
    QDir().mkpath(dir);
    const QImage shot = w->grab().toImage();
    EXPECT_TRUE(shot.save(dir + "/vista_previa.png"));
    w->close();
}
