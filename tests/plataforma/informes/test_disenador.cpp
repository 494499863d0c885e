// The designer: placing, moving, aligning, undoing, set-up dialogs, preview
// with live data, saving and leaving.
#include "ayudantes.h"
#include "plataforma/informes/designer.h"
#include "plataforma/informes/designerdialogs.h"
#include "plataforma/informes/designerscene.h"
#include "plataforma/informes/storage.h"
#include "plataforma/ui/dialogservice.h"
#include "plataforma/ui/uiscript.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QDir>
#include <QGraphicsView>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

#include <gtest/gtest.h>

using namespace rpt;
using namespace rpt::test;

namespace {

// The contracts of a demo company: customer, contract, period fee.
void contracts(db::MemoryDataSet &t) {
    fillTable(t, "qContratosCabecera", {"CLIENTE:s", "CONTRATO:s", "DESCRIPCION:s", "FECHAFIRMA:d", "IMPORTE:f"},
              {{"Áreas Verdes Ibéricas, S.L.", "C-2024/001", "Mantenimiento de jardines", QDate(2024, 1, 15), 1450.0},
               {"Áreas Verdes Ibéricas, S.L.", "C-2024/007", "Poda anual", QDate(2024, 3, 1), 380.5},
               {"Climatización Muñoz", "C-2023/112", "Revisión de calderas", QDate(2023, 10, 2), 225.0},
               {"Climatización Muñoz", "C-2024/020", "Contrato de averías 24 h", QDate(2024, 2, 10), 990.0},
               {"Comunidad Río Ebro 12", "C-2022/045", "Ascensores: revisión mensual", QDate(2022, 6, 30), 2140.75}});
}

// A listing as a user would design it: title, column heads, groups with sums.
Report demoTemplate() {
    Report r;
    r.name = "Contratos por cliente";
    r.mainDataSet = "qContratosCabecera";
    const double w = r.page.printableWidth();
    Band &ph = r.ensureBand(BandKind::PageHeader);
    ph.height = 16;
    Element title = label("Contratos por cliente", 0, 1, 120, 8);
    title.font.size = 14;
    title.font.bold = true;
    title.color = QColor(0x1f, 0x3a, 0x5f);
    ph.elements.push_back(title);
    Element company = expression("EMPRESA", w - 80, 2, 80, 5);
    company.hAlign = HAlign::Right;
    ph.elements.push_back(company);
    Element date = expression("'Fecha: ' + FECHA", w - 80, 7, 80, 5);
    date.hAlign = HAlign::Right;
    ph.elements.push_back(date);
    Element rule;
    rule.kind = ElementKind::Line;
    rule.rect = QRectF(0, 14, w, 0);
    rule.penWidth = 0.4;
    ph.elements.push_back(rule);
    Band &ch = r.ensureBand(BandKind::ColumnHeader);
    ch.height = 7;
    ch.background = QColor(0xe8, 0xee, 0xf5);
    for (auto [text, x, wd] :
         {std::tuple{"Contrato", 2.0, 28.0}, {"Descripción", 32.0, 80.0}, {"Firma", 114.0, 24.0}}) {
        Element l = label(text, x, 1, wd, 5);
        l.font.bold = true;
        ch.elements.push_back(l);
    }
    Element h = label("Importe", w - 32, 1, 30, 5);
    h.font.bold = true;
    h.hAlign = HAlign::Right;
    ch.elements.push_back(h);
    Group g;
    g.name = "Cliente";
    g.key = "qContratosCabecera.CLIENTE";
    r.groups.push_back(g);
    Band &gh = r.ensureBand(BandKind::GroupHeader, "Cliente");
    gh.height = 8;
    Element cust = field("qContratosCabecera", "CLIENTE", 0, 2, 120, 5);
    cust.font.bold = true;
    cust.font.size = 10;
    gh.elements.push_back(cust);
    Band &d = r.ensureBand(BandKind::Detail);
    d.height = 5;
    d.elements.push_back(field("qContratosCabecera", "CONTRATO", 2, 0, 28, 5));
    d.elements.push_back(field("qContratosCabecera", "DESCRIPCION", 32, 0, 80, 5));
    d.elements.push_back(field("qContratosCabecera", "FECHAFIRMA", 114, 0, 24, 5));
    Element imp = field("qContratosCabecera", "IMPORTE", w - 32, 0, 30, 5);
    imp.format = "#,##0.00 €";
    imp.hAlign = HAlign::Right;
    d.elements.push_back(imp);
    Band &gf = r.ensureBand(BandKind::GroupFooter, "Cliente");
    gf.height = 8;
    Element sum = expression(
        "'Total ' + qContratosCabecera.CLIENTE + ': ' + FORMATONUMERO('#,##0.00 €', SUMA(qContratosCabecera.IMPORTE))",
        40, 1, w - 42, 5);
    sum.hAlign = HAlign::Right;
    sum.font.italic = true;
    gf.elements.push_back(sum);
    Band &s = r.ensureBand(BandKind::Summary);
    s.height = 10;
    Element total = expression("'Total general: ' + FORMATONUMERO('#,##0.00 €', SUMA(qContratosCabecera.IMPORTE))", 40,
                               2, w - 42, 6);
    total.hAlign = HAlign::Right;
    total.font.bold = true;
    s.elements.push_back(total);
    Band &pf = r.ensureBand(BandKind::PageFooter);
    pf.height = 8;
    Element pages = expression("'Página ' + PAGINA + ' de ' + PAGINAS", w - 50, 2, 50, 5);
    pages.hAlign = HAlign::Right;
    pages.font.size = 8;
    pf.elements.push_back(pages);
    return r;
}

class Designer : public ::testing::Test {
protected:
    void SetUp() override {
        contracts(data_);
        options_.bindings.setMain("qContratosCabecera", &data_);
        options_.context.company = "Mantenimientos Demo, S.A.";
        ui::DialogService::instance().setScript({});
        ui::DialogService::instance().clearRecord();
    }
    void TearDown() override {
        setDesignerHook({});
        ui::DialogService::instance().clearScript();
    }
    // Runs the designer with the hook driving it; returns editReport's result.
    bool run(Report &r, std::function<void(DesignerWindow &)> drive) {
        setDesignerHook([drive](DesignerWindow &w) {
            drive(w);
            if (w.isVisible()) w.reject();
        });
        return editReport(r, options_);
    }
    static int bandIndex(const Report &r, BandKind k) {
        for (size_t i = 0; i < r.bands.size(); ++i)
            if (r.bands[i].kind == k) return static_cast<int>(i);
        return -1;
    }
    db::MemoryDataSet data_;
    DesignerOptions options_;
};

}  // namespace

TEST_F(Designer, DroppedFieldsUndoRedoAndSave) {
    Report r = demoTemplate();
    const int detail = bandIndex(r, BandKind::Detail);
    const size_t before = r.bands[static_cast<size_t>(detail)].elements.size();
    const bool saved = run(r, [&](DesignerWindow &w) {
        EXPECT_EQ(w.objectName(), "EditorInformes");
        EXPECT_EQ(w.windowTitle(), "Edición Listado - Contratos por cliente");
        // The tree offers the type's datasets with their fields, and the system values.
        QTreeWidget *t = w.dataTree();
        ASSERT_EQ(t->topLevelItemCount(), 2);
        EXPECT_EQ(t->topLevelItem(0)->text(0), "qContratosCabecera  (principal)");
        EXPECT_EQ(t->topLevelItem(0)->childCount(), 5);
        EXPECT_EQ(t->topLevelItem(1)->text(0), "Valores del sistema");
        const int at = w.dropField(detail, "qContratosCabecera", "IMPORTE", QPointF(150.3, 0.4));
        const Element &e = w.report().bands[static_cast<size_t>(detail)].elements[static_cast<size_t>(at)];
        EXPECT_EQ(e.kind, ElementKind::Field);
        EXPECT_EQ(e.hAlign, HAlign::Right);    // a number
        EXPECT_DOUBLE_EQ(e.rect.left(), 150);  // on the 1 mm grid
        EXPECT_DOUBLE_EQ(e.rect.top(), 0);
        EXPECT_TRUE(w.modified());
        EXPECT_TRUE(w.windowTitle().endsWith(" *"));
        w.undo();
        EXPECT_EQ(w.report().bands[static_cast<size_t>(detail)].elements.size(), before);
        EXPECT_FALSE(w.modified());
        w.redo();
        EXPECT_EQ(w.report().bands[static_cast<size_t>(detail)].elements.size(), before + 1);
        w.dropField(detail, "=", "'Página ' + PAGINA + ' de ' + PAGINAS", QPointF(0, 0));
        EXPECT_TRUE(w.save());
    });
    EXPECT_TRUE(saved);
    ASSERT_EQ(r.bands[static_cast<size_t>(detail)].elements.size(), before + 2);
    EXPECT_EQ(r.bands[static_cast<size_t>(detail)].elements.back().kind, ElementKind::Expression);
    EXPECT_NO_THROW(loadReport(saveReport(r)));
}

TEST_F(Designer, LeavingWithChangesAsks) {
    Report r = demoTemplate();
    const QByteArray original = saveReport(r);
    ui::DialogService::instance().setScript({ui::Answer::Cancel, ui::Answer::No});
    const bool saved = run(r, [&](DesignerWindow &w) {
        w.addBand(BandKind::Title);
        w.reject();  // Cancel: stays
        EXPECT_TRUE(w.isVisible());
        w.reject();  // No: leaves without saving
    });
    EXPECT_FALSE(saved);
    EXPECT_EQ(saveReport(r), original);
    ASSERT_EQ(ui::DialogService::instance().record().size(), 2);
    EXPECT_EQ(ui::DialogService::instance().record()[0].text, "¿Desea guardar los cambios de la plantilla?");
}

TEST_F(Designer, InvalidExpressionsAreNotSaved) {
    Report r = demoTemplate();
    const bool saved = run(r, [&](DesignerWindow &w) {
        Element bad = expression("SUMA(qContratosCabecera.IMPORTE", 0, 0);
        bad.name = "Roto";
        w.addElement(bandIndex(w.report(), BandKind::Summary), bad);
        EXPECT_FALSE(w.save());
        ASSERT_FALSE(ui::DialogService::instance().record().isEmpty());
        EXPECT_TRUE(ui::DialogService::instance().record().back().text.contains("«Roto»"));
        ui::DialogService::instance().setScript({ui::Answer::No});
    });
    EXPECT_FALSE(saved);
}

TEST_F(Designer, AlignSnapAndMoveWithTheMouse) {
    Report r = demoTemplate();
    run(r, [&](DesignerWindow &w) {
        const int ch = bandIndex(w.report(), BandKind::ColumnHeader);
        w.select({{ch, 0}, {ch, 1}, {ch, 2}});
        w.align(DesignerWindow::Align::Top);
        w.align(DesignerWindow::Align::SameHeight);
        const auto &els = w.report().bands[static_cast<size_t>(ch)].elements;
        EXPECT_DOUBLE_EQ(els[1].rect.top(), els[0].rect.top());
        EXPECT_DOUBLE_EQ(els[2].rect.height(), els[0].rect.height());
        EXPECT_EQ(w.undoStack()->count(), 2);
        // Drag the first label 10 mm to the right and into the next band.
        w.setSnap(2);
        const int detail = bandIndex(w.report(), BandKind::Detail);
        const size_t detailCount = w.report().bands[static_cast<size_t>(detail)].elements.size();
        w.select({});
        QApplication::processEvents();
        auto *scene = static_cast<DesignerScene *>(w.view()->scene());
        ElementItem *item = scene->elementItem(ch, 0);
        ASSERT_TRUE(item);
        QWidget *vp = w.view()->viewport();
        const QPoint from = w.view()->mapFromScene(item->mapToScene(QPointF(3, 2.5)));
        BandItem *target = scene->bandItem(detail);
        const QPoint to =
            w.view()->mapFromScene(QPointF(item->mapToScene(QPointF(3, 2.5)).x() + 10, target->bodyTop() + 1.5));
        QTest::mousePress(vp, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 5; ++i) {
            QMouseEvent move(QEvent::MouseMove, from + (to - from) * i / 5, vp->mapToGlobal(from + (to - from) * i / 5),
                             Qt::NoButton, Qt::LeftButton, {});
            QApplication::sendEvent(vp, &move);
        }
        QTest::mouseRelease(vp, Qt::LeftButton, {}, to);
        const auto &moved = w.report().bands[static_cast<size_t>(detail)].elements;
        ASSERT_EQ(moved.size(), detailCount + 1);
        EXPECT_EQ(moved.back().text, "Contrato");
        EXPECT_NEAR(moved.back().rect.left(), 12, 0.01);  // 2 + 10, on the 2 mm grid
        EXPECT_NEAR(std::fmod(moved.back().rect.top(), 2.0), 0, 0.01);
        w.undo();
        EXPECT_EQ(w.report().bands[static_cast<size_t>(detail)].elements.size(), detailCount);
        ui::DialogService::instance().setScript({ui::Answer::No});
    });
}

TEST_F(Designer, ToolsPlaceElementsAndPropertiesEditThem) {
    Report r = newListing("Libre");
    run(r, [&](DesignerWindow &w) {
        const int detail = bandIndex(w.report(), BandKind::Detail);
        w.setTool(int(ElementKind::Label));
        const int at = w.placeTool(detail, QRectF(5.2, 0.9, 0, 0));
        EXPECT_EQ(w.tool(), -1);  // back to selecting
        EXPECT_EQ(w.report().bands[static_cast<size_t>(detail)].elements[static_cast<size_t>(at)].name, "Texto1");
        // The property editor shows the element; a new text is applied and can be undone.
        auto *text = qobject_cast<QLineEdit *>(w.properties()->editor("Texto"));
        ASSERT_TRUE(text);
        text->setText("Importe €");
        emit text->editingFinished();
        EXPECT_EQ(w.report().bands[static_cast<size_t>(detail)].elements[static_cast<size_t>(at)].text, "Importe €");
        auto *bold = w.properties()->findChild<QCheckBox *>("PropNegrita");
        ASSERT_TRUE(bold);
        bold->setChecked(true);
        EXPECT_TRUE(w.report().bands[static_cast<size_t>(detail)].elements[static_cast<size_t>(at)].font.bold);
        w.undo();
        w.undo();
        EXPECT_EQ(w.report().bands[static_cast<size_t>(detail)].elements[static_cast<size_t>(at)].text, "Texto");
        // A band selected: its height.
        w.select({});
        w.selectBand(detail);
        auto *height = qobject_cast<QDoubleSpinBox *>(w.properties()->editor("Alto"));
        ASSERT_TRUE(height);
        height->setValue(12);
        emit height->editingFinished();
        EXPECT_DOUBLE_EQ(w.report().bands[static_cast<size_t>(detail)].height, 12);
        ui::DialogService::instance().setScript({ui::Answer::No});
    });
}

// Choosing another dataset for a field offers that dataset's fields in "Campo".
TEST_F(Designer, ChoosingTheDataRefillsTheFields) {
    db::MemoryDataSet clientes;
    fillTable(clientes, "qClientes", {"CODIGOCLIENTE:s", "NOMBRECLIENTE:s"}, {{QString("C1"), QString("Uno")}});
    options_.bindings.add("qClientes", &clientes);
    Report r = newListing("Libre");
    run(r, [&](DesignerWindow &w) {
        const int detail = bandIndex(w.report(), BandKind::Detail);
        w.setTool(int(ElementKind::Field));
        w.placeTool(detail, QRectF(5, 1, 0, 0));
        auto *datos = w.properties()->findChild<QComboBox *>("PropDatos");
        auto *campo = w.properties()->findChild<QComboBox *>("PropCampo");
        ASSERT_TRUE(datos && campo);
        const int i = datos->findText("qClientes");
        ASSERT_GE(i, 0);
        datos->setCurrentIndex(i);
        emit datos->activated(i);
        QStringList ofrecidos;
        for (int k = 0; k < campo->count(); ++k) ofrecidos << campo->itemText(k);
        EXPECT_EQ(ofrecidos, (QStringList{"CODIGOCLIENTE", "NOMBRECLIENTE"}));
        ui::DialogService::instance().setScript({ui::Answer::No});
    });
}

TEST_F(Designer, GroupAndPageDialogs) {
    Report r = demoTemplate();
    GroupsDialog g(nullptr, r);
    g.findChild<QPushButton *>("BotonAnadir")->click();
    g.findChild<QLineEdit *>("EditNombre")->setText("Contrato");
    g.findChild<QLineEdit *>("EditClave")->setText("qContratosCabecera.CONTRATO");
    g.findChild<QCheckBox *>("CheckJuntos")->setChecked(true);
    g.findChild<QCheckBox *>("CheckPie")->setChecked(false);
    g.findChild<QPushButton *>("BotonSubir")->click();  // stores the row and makes it the outer group
    const Report out = g.result();
    ASSERT_EQ(out.groups.size(), 2u);
    EXPECT_EQ(out.groups[0].name, "Contrato");
    EXPECT_TRUE(out.groups[0].keepTogether);
    EXPECT_TRUE(out.band(BandKind::GroupHeader, "Contrato"));
    EXPECT_FALSE(out.band(BandKind::GroupFooter, "Contrato"));
    EXPECT_EQ(out.band(BandKind::GroupFooter, "Cliente")->elements.size(), 1u);  // kept with its elements
    // A key that is not an expression is refused.
    g.findChild<QLineEdit *>("EditClave")->setText("qContratosCabecera.(");
    g.findChild<QPushButton *>("BotonBajar")->click();
    EXPECT_THROW(g.result(), Error);

    PageSetupDialog p(nullptr, r.page);
    p.findChild<QComboBox *>("ComboOrientacion")->setCurrentIndex(1);
    p.findChild<QSpinBox *>("SpinColumnas")->setValue(3);
    p.findChild<QSpinBox *>("SpinPrimera")->setValue(4);
    const Page page = p.page();
    EXPECT_DOUBLE_EQ(page.width, 297);
    EXPECT_DOUBLE_EQ(page.height, 210);
    EXPECT_EQ(page.columns.count, 3);
    EXPECT_EQ(page.columns.firstPosition, 4);
}

// The lists of the groups and sub-details dialogs: a row keeps its data and its
// bands through moves and renames, an edit is kept when another row is chosen or
// the row is moved, a removed row's edit is dropped, and the selection follows.
TEST_F(Designer, GroupAndSubDetailListsEditTheirRows) {
    struct Case {
        bool groups;
        const char *steps;  // add remove up down select:N name:TEXT
        const char *rows;   // the list afterwards, name=key, as the dialog gives it
        int current;
    };
    const Case cases[] = {
        {true, "", "A=T.A B=T.B C=T.C", 0},
        {true, "down", "B=T.B A=T.A C=T.C", 1},
        {true, "up", "A=T.A B=T.B C=T.C", 0},
        {true, "select:2 down", "A=T.A B=T.B C=T.C", 2},
        {true, "select:2 up up", "C=T.C A=T.A B=T.B", 0},
        {true, "select:1 remove", "A=T.A C=T.C", 1},
        {true, "select:2 remove", "A=T.A B=T.B", 1},
        {true, "name:X down", "B=T.B X=T.A C=T.C", 1},
        {true, "name:X select:2", "X=T.A B=T.B C=T.C", 2},
        {true, "name:X remove", "B=T.B C=T.C", 0},
        {true, "select:1 name:X up select:2 up", "X=T.B C=T.C A=T.A", 1},
        {true, "add", "A=T.A B=T.B C=T.C Grupo4=", 3},
        {true, "name:grupo4 add", "grupo4=T.A B=T.B C=T.C Grupo5=", 3},
        {true, "remove remove remove add", "Grupo1=", 0},
        {false, "", "A=T.A B=T.B C=T.C", 0},
        {false, "select:1 remove", "A=T.A C=T.C", 1},
        {false, "name:X select:1", "X=T.A B=T.B C=T.C", 1},
        {false, "name:X remove add", "B=T.B C=T.C Subdetalle3=", 2},
    };
    // Three rows, A to C, keyed T.A to T.C; their bands are 11 to 13 mm high.
    Report r;
    for (int i = 0; i < 3; ++i) {
        const QString n(QChar('A' + i));
        Group g;
        g.name = n;
        g.key = "T." + n;
        r.groups.push_back(g);
        r.ensureBand(BandKind::GroupHeader, n).height = 11 + i;
        SubDetail sd;
        sd.name = n;
        sd.dataSet = "T." + n;
        r.subDetails.push_back(sd);
        r.ensureBand(BandKind::SubDetail, n).height = 11 + i;
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.groups ? "Grupos: " : "Subdetalles: ") + c.steps);
        std::unique_ptr<QDialog> d;
        if (c.groups)
            d = std::make_unique<GroupsDialog>(nullptr, r);
        else
            d = std::make_unique<SubDetailsDialog>(nullptr, r, QStringList{"T.A", "T.B", "T.C"});
        auto *list = d->findChild<QListWidget *>(c.groups ? "ListaGrupos" : "ListaSubdetalles");
        auto *name = d->findChild<QLineEdit *>("EditNombre");
        ASSERT_TRUE(list && name);
        auto key = [&] {
            return c.groups ? d->findChild<QLineEdit *>("EditClave")->text()
                            : d->findChild<QComboBox *>("ComboDatos")->currentText();
        };
        for (const QString &step : QString(c.steps).split(' ', Qt::SkipEmptyParts)) {
            static const QHash<QString, QString> buttons{
                {"add", "BotonAnadir"}, {"remove", "BotonQuitar"}, {"up", "BotonSubir"}, {"down", "BotonBajar"}};
            if (step.startsWith("select:"))
                list->setCurrentRow(step.mid(7).toInt());
            else if (step.startsWith("name:"))
                name->setText(step.mid(5));
            else {
                auto *b = d->findChild<QPushButton *>(buttons.value(step));
                ASSERT_TRUE(b) << step.toStdString();
                b->click();
            }
        }
        QStringList names, keys;
        for (const QString &row : QString(c.rows).split(' ')) {
            names << row.section('=', 0, 0);
            keys << row.section('=', 1);
        }
        QStringList shown;
        for (int i = 0; i < list->count(); ++i) shown << list->item(i)->text();
        EXPECT_EQ(shown, names);
        ASSERT_EQ(list->currentRow(), c.current);
        EXPECT_TRUE(name->isEnabled());
        EXPECT_EQ(name->text(), names[c.current]);
        EXPECT_EQ(key(), keys[c.current]);
        if (keys.contains(QString())) continue;  // a new row has no key yet: no result to take
        const Report out = c.groups ? static_cast<GroupsDialog *>(d.get())->result()
                                    : static_cast<SubDetailsDialog *>(d.get())->result();
        QStringList got;
        if (c.groups)
            for (const Group &g : out.groups) got << g.name + "=" + g.key;
        else
            for (const SubDetail &sd : out.subDetails) got << sd.name + "=" + sd.dataSet;
        EXPECT_EQ(got.join(' '), QString(c.rows));
        for (int i = 0; i < names.size(); ++i) {
            const Band *b = out.band(c.groups ? BandKind::GroupHeader : BandKind::SubDetail, names[i]);
            ASSERT_TRUE(b) << names[i].toStdString();
            EXPECT_DOUBLE_EQ(b->height, 11 + (keys[i].back().unicode() - 'A'));  // the row's own band came along
        }
    }
}

TEST_F(Designer, PreviewWithLiveDataAndScreenshots) {
    Report r = demoTemplate();
    const QString dir = QStringLiteral(TARVO_BUILD_DIR) + "/capturas";
    QDir().mkpath(dir);
    run(r, [&](DesignerWindow &w) {
        w.showNormal();
        w.resize(1400, 900);
        QApplication::processEvents();
        w.fitWidth();
        w.selectBand(bandIndex(w.report(), BandKind::Detail));
        w.select({{bandIndex(w.report(), BandKind::Detail), 3}});
        QApplication::processEvents();
        EXPECT_TRUE(w.grab().save(dir + "/disenador.png"));
        w.preview();
        PreviewWindow *p = w.lastPreview();
        ASSERT_TRUE(p);
        const QStringList lines = p->document().pageLines(0);
        EXPECT_TRUE(lines.contains("Total Climatización Muñoz: 1.215,00 €")) << lines.join("\n").toStdString();
        EXPECT_TRUE(lines.contains("Total general: 5.186,25 €"));
        p->showNormal();
        p->resize(1100, 820);
        p->fitWidth();
        QApplication::processEvents();
        EXPECT_TRUE(p->grab().save(dir + "/vista_previa_disenador.png"));
        p->close();
    });
}

TEST_F(Designer, WindowScriptDrivesDesignerAndPreview) {
    Report r = demoTemplate();
    r.page.height = 120;  // two pages
    QStringList out;
    std::unique_ptr<ui::UiScript> script;
    QString failure;
    setDesignerHook([&](DesignerWindow &w) {
        ui::UiScriptHooks hooks;
        hooks.output = [&](const QString &line) { out << line; };
        hooks.fail = [&](int) {
            failure = script->failure();
            w.reject();
        };
        script = std::make_unique<ui::UiScript>(&w, hooks);
        ASSERT_TRUE(script->setLines({
            "pulsa AccionVistaPrevia",
            "espera QRStandardPreview",
            "pulsa QRStandardPreview/BotonUltima",
            "valor QRStandardPreview/EstadoPagina",
            "pulsa QRStandardPreview/BotonCerrar",
            "menu Informe/Grupos...",
            "marca Grupos/CheckJuntos 1",
            "pulsa Grupos/BotonAceptar",
            "pulsa AccionGuardar",
        }));
        script->start();
    });
    const bool saved = editReport(r, options_);
    EXPECT_TRUE(failure.isEmpty()) << failure.toStdString();
    EXPECT_TRUE(saved);
    EXPECT_EQ(out, QStringList({"QRStandardPreview/EstadoPagina\tPágina 2 de 2"}));
    ASSERT_EQ(r.groups.size(), 1u);
    EXPECT_TRUE(r.groups[0].keepTogether);
}
