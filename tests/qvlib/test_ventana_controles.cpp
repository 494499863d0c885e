// A window with each control bound to the demo company's customers, rendered
// offscreen to a picture in the build tree (artefactos/ventana_controles.png)
// for a person to look at; the test checks what the controls show.
#include "plataforma/datos/fieldtext.h"
#include "plataforma/sistema/format.h"
#include "plataforma/datos/query.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/navigator.h"
#include "plataforma/ui/pages.h"
#include "qvlib/qvButton.h"
#include "qvlib/qvDBComboBox.h"
#include "qvlib/qvDBDateTimePicker.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvDBImage.h"
#include "qvlib/qvDBLookupCombo.h"
#include "qvlib/qvDBRadioGroup.h"
#include "qvlib/qvGroupBox.h"
#include "qvlib/qvPerfil.h"
#include "qvlib/qvRadioGroup.h"
#include "tests/fixture/fixture.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QGridLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Builds one window of data-bound controls over the demo company's data, checks what they show,
// then moves to the next customer and checks that they follow. The customer controls share
// dsClientes, the logo and the price decimals use dsEmpresa, and the zones query only feeds the
// lookup list. The queries work in the fixture's transaction tr_, set by preparar, so the selects
// see the updates made at the start, and TearDown rolls those back. A picture of each tab is saved
// on the way.
class VentanaControles : public tarvo::test::DatabaseTest {
protected:
    // The expected names, zone and customer order come from the demo data.
    bool withDemo() const override { return true; }
    void SetUp() override {
        DatabaseTest::SetUp();
        qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
        tr_ = std::make_unique<fb::Transaction>(&db());
    }
    void TearDown() override {
        // tr_ is empty when SetUp stopped early. The transaction was built on db(), so it has to
        // end and be destroyed before the base class runs its own tear-down.
        if (tr_ && tr_->isActive()) tr_->rollback();
        tr_.reset();
        DatabaseTest::TearDown();
    }
    void preparar(db::SqlDataSet &q) {
        q.setDatabase(&db());
        q.setTransaction(tr_.get());
    }
    std::unique_ptr<fb::Transaction> tr_;
};

QByteArray logotipo() {
    QImage img(160, 90, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient grad(0, 0, 160, 90);
    grad.setColorAt(0, QColor(30, 90, 160));
    grad.setColorAt(1, QColor(120, 200, 240));
    // A new QImage has undefined pixels; the gradient covers the whole rectangle, so none of them
    // reaches the JPG.
    p.fillRect(img.rect(), grad);
    p.setPen(Qt::white);
    QFont f = p.font();
    f.setPointSize(20);
    f.setBold(true);
    p.setFont(f);
    p.drawText(img.rect(), Qt::AlignCenter, "Kelvo");
    p.end();
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG");
    return bytes;
}

}  // namespace

TEST_F(VentanaControles, CadaControlMuestraSuCampoYLaVentanaSeDibuja) {
    {
        // These updates run before the selects are opened, so the controls get the changed rows
        // without a refresh.
        db::Query u;
        preparar(u);
        // No WHERE: the logo goes to every company, so the first one by IDEMPRESAS has it.
        u.sql().setText("UPDATE EMPRESAS SET LOGOTIPO = :LOGO");
        u.paramByName("LOGO").setDataType(db::FieldType::Blob);
        u.paramByName("LOGO").setValue(logotipo());
        u.execSQL();
        db::Query f;
        preparar(f);
        // Customer 1 must also be the first by CODIGO, as the checks look for these values in the
        // first row. The picker has to drop the time in FECHAALTA and show 05/03/2024.
        // ASCII_CHAR(10) gives the memo a second line.
        f.sql().setText(
            "UPDATE CLIENTES SET FECHAALTA = '2024-03-05 19:02:13', BLOQUEADO = 1, "
            "OBSERVACIONES = 'Revisión anual en marzo.' || ASCII_CHAR(10) || 'Llamar antes de ir.' "
            "WHERE IDCLIENTES = 1");
        f.execSQL();
    }
    db::Query clientes;
    preparar(clientes);
    clientes.sql().setText(
        "SELECT C.IDCLIENTES, C.CODIGO, C.NOMBRE, C.LOCALIDAD, C.RIESGOCONCEDIDO, C.BLOQUEADO, C.FECHAALTA, "
        "C.OBSERVACIONES, C.ZONA, C.FORMAPAGO FROM CLIENTES C ORDER BY C.CODIGO");
    clientes.open();
    db::DataSource dsClientes(&clientes);
    db::Query zonas;
    preparar(zonas);
    zonas.sql().setText("SELECT IDZONAS, NOMBRE FROM ZONAS ORDER BY NOMBRE");
    zonas.open();
    db::Query empresa;
    preparar(empresa);
    empresa.sql().setText("SELECT IDEMPRESAS, NOMBRE, LOGOTIPO, DECIMALESPRECIO FROM EMPRESAS ORDER BY IDEMPRESAS");
    empresa.open();
    db::DataSource dsEmpresa(&empresa);

    // Declared after the queries and data sources, so it and the controls in it are destroyed
    // first and do not outlive the data they are bound to.
    QWidget w;
    w.setObjectName("FormPruebaControles");
    w.setWindowTitle("Controles");
    auto *raiz = new QVBoxLayout(&w);
    auto *nav = new ui::DBNavigator;
    nav->setDataSource(&dsClientes);
    auto *aceptar = new TqvButton("&Aceptar");
    auto *arriba = new QHBoxLayout;
    arriba->addWidget(nav);
    arriba->addStretch(1);
    arriba->addWidget(aceptar);
    raiz->addLayout(arriba);

    auto *paginas = new ui::TabPages;
    raiz->addWidget(paginas, 1);
    auto *ficha = new QWidget;
    auto *lista = new QWidget;
    paginas->addTab(ficha, " &Ficha");
    paginas->addTab(lista, " &Lista");

    auto *grid = new QGridLayout(ficha);
    auto *lNombre = new QLabel("Nombre:");
    auto *nombre = new TqvDBEdit;
    nombre->setDataSource(&dsClientes);
    nombre->setDataField("NOMBRE");
    // Ties the label to the edit. Once nombre has the focus, lNombre is expected in red.
    nombre->SetEtiqueta1(lNombre);
    nombre->SetEtiqueta(true);
    auto *lRiesgo = new QLabel("Riesgo:");
    auto *riesgo = new TqvDBEdit;
    riesgo->setDataSource(&dsClientes);
    riesgo->setDataField("RIESGOCONCEDIDO");
    riesgo->SetAlignment(Qt::AlignRight);
    auto *lBloq = new QLabel("Bloqueado:");
    auto *bloqueado = new TqvDBComboBox;
    // Pairs the text shown with the value stored: a BLOQUEADO of 1 reads "Sí". The same field also
    // feeds the check box, the radio group and a grid column, which have to agree.
    bloqueado->setCodedItems({{"No", 0}, {"Sí", 1}});
    bloqueado->setDataSource(&dsClientes);
    bloqueado->setDataField("BLOQUEADO");
    auto *lZona = new QLabel("Zona:");
    auto *zona = new TqvDBLookupCombo;
    // The value of ZONA is looked up in IDZONAS, and the NOMBRE of that row is shown.
    zona->setLookupDataSet(&zonas);
    zona->setLookupField("IDZONAS");
    zona->setListField("NOMBRE");
    zona->setDataSource(&dsClientes);
    zona->setDataField("ZONA");
    auto *lAlta = new QLabel("Fecha Alta:");
    auto *alta = new TqvDBDateTimePicker;
    alta->setDataSource(&dsClientes);
    alta->setDataField("FECHAALTA");
    auto *caja = new ui::DBCheckBox("  Cliente bloqueado");
    caja->setDataSource(&dsClientes);
    caja->setDataField("BLOQUEADO");
    auto *lDec = new QLabel("Decimales precio:");
    auto *decimales = new ui::DBSpinBox;
    decimales->setDataSource(&dsEmpresa);
    decimales->setDataField("DECIMALESPRECIO");
    auto *lObs = new QLabel("Observaciones:");
    auto *obs = new ui::DBMemo;
    obs->setDataSource(&dsClientes);
    obs->setDataField("OBSERVACIONES");
    obs->setMaximumHeight(60);
    grid->addWidget(lNombre, 0, 0);
    grid->addWidget(nombre, 0, 1);
    grid->addWidget(lRiesgo, 1, 0);
    grid->addWidget(riesgo, 1, 1);
    grid->addWidget(lBloq, 2, 0);
    grid->addWidget(bloqueado, 2, 1);
    grid->addWidget(lZona, 3, 0);
    grid->addWidget(zona, 3, 1);
    grid->addWidget(lAlta, 4, 0);
    grid->addWidget(alta, 4, 1);
    grid->addWidget(caja, 5, 1);
    grid->addWidget(lDec, 6, 0);
    grid->addWidget(decimales, 6, 1);
    grid->addWidget(lObs, 7, 0);
    grid->addWidget(obs, 7, 1);

    auto *marco = new TqvGroupBox(" Empresa ");
    marco->SetBorderColor(QColor(0, 90, 160));
    auto *lm = new QVBoxLayout(marco);
    lm->setContentsMargins(10, 22, 10, 10);
    auto *logo = new TqvDBImage;
    logo->setDataSource(&dsEmpresa);
    logo->setDataField("LOGOTIPO");
    logo->setMinimumSize(170, 100);
    lm->addWidget(logo);
    auto *modo = new TqvDBRadioGroup(" Bloqueo ");
    modo->setItems({"Libre", "Bloqueado"});
    // Values match items by position: a BLOQUEADO of 1 selects index 1, "Bloqueado", and 0 selects
    // "Libre".
    modo->setValues({"0", "1"});
    modo->setDataSource(&dsClientes);
    modo->setDataField("BLOQUEADO");
    auto *mostrar = new TqvRadioGroup("  Mostrar  ");
    mostrar->setItems({"Contratos", "Todos los Años"});
    mostrar->setItemIndex(0);
    mostrar->SetBorderColor(QColor(200, 120, 0));
    auto *derecha = new QVBoxLayout;
    derecha->addWidget(marco);
    derecha->addWidget(modo);
    derecha->addWidget(mostrar);
    derecha->addStretch(1);
    grid->addLayout(derecha, 0, 2, 8, 1);

    // The list tab: the grid beside a panel that the splitter folds away.
    auto *ll = new QVBoxLayout(lista);
    auto *sep = new ui::ClickSplitter(Qt::Horizontal);
    ll->addWidget(sep);
    auto *rejilla = new TqvDBGrid;
    rejilla->setObjectName("qvDBGridLista");
    rejilla->setDataSource(&dsClientes);
    rejilla->setSelected({"CODIGO\t6\tCódigo\tT", "NOMBRE\t28\tNombre\tF\tCliente",
                          "LOCALIDAD\t14\tLocalidad\tF\tCliente", "BLOQUEADO\t8\tBloq.\tF",
                          "RIESGOCONCEDIDO\t11\tRiesgo~Concedido\tT"});
    rejilla->setControlType({"BLOQUEADO;CheckBox;1;0"});
    rejilla->setAlternateColor(QColor(253, 239, 223));
    rejilla->setShowFooter(true);
    rejilla->footerColor = QColor(255, 191, 60);
    rejilla->footerCellColor = Qt::white;
    // clientes is captured by reference, which holds because it outlives the window. readRow runs
    // the lambda with the fields set to row i and leaves the current record where it was: the
    // checks below still find the first customer in nombre.
    rejilla->onUpdateFooter = [&](ui::DBGrid &g) {
        double total = 0;
        const int n = clientes.recordCount();
        for (int i = 0; i < n; ++i)
            clientes.readRow(i, [&] { total += clientes.fieldByName("RIESGOCONCEDIDO").asFloat(); });
        g.setFooterText("RIESGOCONCEDIDO", sys::formatFloat("#,##0.00", total));
    };
    // Only this column is coloured, from 20000 inclusive: 20000 is red and bold, 19999.99 keeps
    // the normal style.
    rejilla->onCalcCellColors = [](ui::DBGrid &, db::Field *f, int, bool, ui::CellStyle &st) {
        if (f->fieldName() == "RIESGOCONCEDIDO" && f->asFloat() >= 20000) {
            st.foreground = Qt::red;
            st.font.setBold(true);
        }
    };
    // Comes after the data source and the handler are set, since the total is worked out by that
    // handler.
    rejilla->updateFooter();
    sep->addWidget(rejilla);
    auto *panel = new QLabel("Selección");
    panel->setAlignment(Qt::AlignCenter);
    sep->addWidget(panel);
    // Panels count from 0 in the order added, so 1 is the label and the grid stays.
    sep->collapsiblePanel = 1;

    w.resize(900, 560);
    w.show();
    // The focus takes effect only in an active window, and the red label depends on it; the ASSERT
    // stops the test if activation fails.
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    nombre->setFocus();

    // What each control shows of the first customer.
    EXPECT_EQ(nombre->text(), "Hotel Las Arenas");
    // Compared with the field's own display text, so the test does not fix the number format.
    EXPECT_EQ(riesgo->text(), clientes.fieldByName("RIESGOCONCEDIDO").displayText());
    EXPECT_EQ(bloqueado->currentText(), "Sí");
    EXPECT_EQ(zona->currentText(), "Valencia ciudad");
    EXPECT_EQ(alta->text(), "05/03/2024");
    EXPECT_TRUE(caja->isChecked());
    EXPECT_EQ(modo->itemIndex(), 1);
    EXPECT_TRUE(obs->toPlainText().startsWith("Revisión anual"));
    EXPECT_EQ(decimales->value(), empresa.fieldByName("DECIMALESPRECIO").asInteger());
    EXPECT_FALSE(logo->picture().isNull());
    EXPECT_EQ(lNombre->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_FALSE(rejilla->footerText("RIESGOCONCEDIDO").isEmpty());

    // The macro has to be a string literal supplied by the build, as QStringLiteral accepts
    // nothing else.
    const QString carpeta = QStringLiteral(CONTROLES_ARTEFACTOS);
    QDir().mkpath(carpeta);
    // Lets pending layout and paint events run before the window is grabbed.
    QApplication::processEvents();
    const QPixmap ficha1 = w.grab();
    ASSERT_TRUE(ficha1.save(carpeta + "/ventana_controles.png"));
    // Moving the query is enough: the controls follow through dsClientes, with no call to them.
    // The second customer is not blocked, so the radio group goes to index 0.
    clientes.next();
    EXPECT_EQ(nombre->text(), "Clínica Dental Turia");
    EXPECT_EQ(modo->itemIndex(), 0);
    ASSERT_TRUE(paginas->setActivePage(lista));
    rejilla->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(w.grab().save(carpeta + "/ventana_controles_lista.png"));
}
