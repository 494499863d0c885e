// The lookups of the contract window as a clerk uses them, with keys and
// clicks on the real widgets: the article search opened from the concept
// grid's cell (F2 by code, F4 by name) and a row picked with Enter or with
// "Aceptar" leaves the line with that article, and the contract stores it; a
// customer code that names no customer is told on leaving the field.
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/ContratosConceptos.h"
#include "plataforma/ui/navigator.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvScan.h"
#include "tests/modulo/contratos/contratos_prueba.h"
#include "tests/fixture/controles.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using tarvo::test::Control;

namespace {

class BusquedasContratoTest : public ContratosVentanaTest {
protected:
    void TearDown() override {
        sondeo_.stop();
        ContratosVentanaTest::TearDown();
    }
    // Once a search window is up and its own event loop has run a few rounds (as
    // it does while a clerk reads the list), `elegir` picks in it; a window that
    // stays open afterwards is closed, so that no test waits for ever.
    void alAbrirseLaBusqueda(std::function<void(TqvScan &)> elegir) {
        elegir_ = std::move(elegir);
        abiertas_ = 0;
        rondas_ = 0;
        sondeo_.setInterval(5);
        QObject::disconnect(&sondeo_, nullptr, nullptr, nullptr);
        QObject::connect(&sondeo_, &QTimer::timeout, [this] {
            auto *s = qobject_cast<TqvScan *>(QApplication::activeModalWidget());
            if (!s || !s->isVisible()) return;
            if (++rondas_ == kRondasAntesDeElegir) {
                ++abiertas_;
                elegir_(*s);
                return;
            }
            if (rondas_ > 400) s->reject();
        });
        sondeo_.start();
    }
    int abiertas_ = 0;

private:
    static constexpr int kRondasAntesDeElegir = 5;
    int rondas_ = 0;
    QTimer sondeo_;
    std::function<void(TqvScan &)> elegir_;
};

// How the clerk picks the listed row.
enum class Forma { Intro, BotonAceptar };

struct CasoArticulo {
    const char *nombre;
    const char *tecleado;  // typed in the cell before the key
    Qt::Key tecla;         // F2 by code, F4 by name
    Forma forma;
    const char *codigo;  // the article the line ends with
    int id;
};

void PrintTo(const CasoArticulo &c, std::ostream *os) { *os << c.nombre; }

class ArticuloEnRejillaTest : public BusquedasContratoTest, public ::testing::WithParamInterface<CasoArticulo> {};

// The concept line keeps the article picked in the search window opened from
// its cell and the contract stores it: the cell's editor, which the search
// window takes the focus from, is still the one the row is copied into.
TEST_P(ArticuloEnRejillaTest, LaLineaGuardaElArticuloElegido) {
    const CasoArticulo &c = GetParam();
    TFormMantenimientoContratos *w = abrir();
    irA(QStringLiteral("DEMO-007"));
    modificar();
    const int periodo = per("IDCONTRATOSFICHA").asInteger();
    const QString cuenta = QStringLiteral(
                               "SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1 AND "
                               "IDARTICULO = %2")
                               .arg(periodo)
                               .arg(c.id);
    const int antes = valor(cuenta).toInt();
    TqvDBGrid *g = Control<TqvDBGrid>(w, "TabSheetDatos/qvDBGridLineasContrato");
    db::DataSet &l = comunes_->tLineasAlbaran;
    l.append();
    g->setFocus();
    g->setCurrentColumn(g->columnOf(QStringLiteral("CODIGOARTICULO")));
    ASSERT_TRUE(g->editorOpen());
    QPointer<TqvDBEditLookup> celda = Control<TPestanaConceptos>(w, "TabSheetDatos")->qvDBEditLookupCodigoArticulo;
    ASSERT_TRUE(celda);
    celda->setFocus();
    QTest::keyClicks(celda, QString::fromUtf8(c.tecleado));
    QString listado;
    alAbrirseLaBusqueda([&](TqvScan &s) {
        for (s.qvQueryScan.first(); s.qvQueryScan.active() && !s.qvQueryScan.eof(); s.qvQueryScan.next())
            listado += s.qvQueryScan.field(0)->asString() + QLatin1Char(' ');
        s.qvQueryScan.first();
        if (c.forma == Forma::Intro)
            QTest::keyClick(s.qvDBGridScan, Qt::Key_Return);
        else
            QTest::mouseClick(Control<QAbstractButton>(s, "BitBtnAceptar"), Qt::LeftButton);
    });
    QTest::keyClick(celda, c.tecla);
    EXPECT_EQ(abiertas_, 1);
    EXPECT_EQ(listado.trimmed(), QString::fromUtf8(c.codigo));
    ASSERT_TRUE(celda) << "el editor de la celda se destruyó con la ventana de búsqueda abierta";
    EXPECT_EQ(celda->text(), QString::fromUtf8(c.codigo));
    EXPECT_EQ(l.state(), db::State::Insert);
    EXPECT_EQ(l.fieldByName(QStringLiteral("CODIGOARTICULO")).asString(), QString::fromUtf8(c.codigo));
    EXPECT_EQ(l.fieldByName(QStringLiteral("IDARTICULO")).asInteger(), c.id);
    EXPECT_GT(l.fieldByName(QStringLiteral("IMPORTELINEA")).asFloat(), 0);
    // The contract's Post stores the line with it.
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);
    EXPECT_EQ(valor(cuenta).toInt(), antes + 1) << dialogos().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Formas, ArticuloEnRejillaTest,
    ::testing::Values(CasoArticulo{"CodigoConIntro", "SEG-CC", Qt::Key_F2, Forma::Intro, "SEG-CCTV", 8},
                      CasoArticulo{"CodigoConAceptar", "HOST", Qt::Key_F2, Forma::BotonAceptar, "HOSTING", 15},
                      CasoArticulo{"NombreConIntro", "Limpieza de cr", Qt::Key_F4, Forma::Intro, "LIMP-CRIS", 10},
                      CasoArticulo{"NombreConAceptar", "Bono de", Qt::Key_F4, Forma::BotonAceptar, "BONO-10H", 20}),
    [](const ::testing::TestParamInfo<CasoArticulo> &i) { return std::string(i.param.nombre); });

struct CasoCliente {
    const char *nombre;
    const char *codigo;
    bool existe;
};
void PrintTo(const CasoCliente &c, std::ostream *os) { *os << c.nombre; }

class ClienteAlSalirTest : public BusquedasContratoTest, public ::testing::WithParamInterface<CasoCliente> {};

// A code typed in the customer field and left with Tab: one that names no
// customer is told at once, and the focus stays in the field for the clerk to
// mend it, the contract's customer untouched; one that names a customer takes
// it without a word.
TEST_P(ClienteAlSalirTest, UnCodigoSinClienteSeDiceAlSalirDelCampo) {
    const CasoCliente &c = GetParam();
    TFormMantenimientoContratos *w = abrir();
    irA(QStringLiteral("DEMO-002"));
    modificar();
    const QVariant antes = cab("IDCLIENTE").value();
    const QVariant suyo = valor(QStringLiteral("SELECT IDCLIENTES FROM CLIENTES WHERE CODIGO = '%1'").arg(c.codigo));
    ASSERT_EQ(suyo.isNull(), !c.existe);
    ASSERT_NE(suyo, antes);
    TqvDBEditLookup *cliente = Control<TqvDBEditLookup>(w, "qvDBEditLookupCliente");
    ui::DialogService::instance().setScript({});
    ui::DialogService::instance().clearRecord();
    cliente->setFocus();
    QTRY_VERIFY_WITH_TIMEOUT(cliente->hasFocus(), 10000);
    // The code selected from the keyboard (Ctrl+A adds a record in this window).
    QTest::keyClick(cliente, Qt::Key_End);
    QTest::keyClick(cliente, Qt::Key_Home, Qt::ShiftModifier);
    QTest::keyClicks(cliente, QString::fromLatin1(c.codigo));
    QTest::keyClick(cliente, Qt::Key_Tab);
    QApplication::processEvents();
    const QString aviso = QStringLiteral("Aviso | No existe ningún cliente con el código «%1».").arg(c.codigo);
    if (c.existe) {
        EXPECT_FALSE(dialogos().contains(aviso)) << dialogos().join('\n').toStdString();
        EXPECT_EQ(cab("IDCLIENTE").value(), suyo);
        EXPECT_FALSE(cliente->hasFocus());
    } else {
        EXPECT_EQ(dialogos(), QStringList{aviso});
        EXPECT_EQ(cab("IDCLIENTE").value(), antes);
        QTRY_VERIFY_WITH_TIMEOUT(cliente->hasFocus(), 10000);
        EXPECT_EQ(cliente->text(), QString::fromLatin1(c.codigo));
    }
}

INSTANTIATE_TEST_SUITE_P(Codigos, ClienteAlSalirTest,
                         ::testing::Values(CasoCliente{"Inexistente", "99999", false},
                                           CasoCliente{"Existente", "00007", true}),
                         [](const ::testing::TestParamInfo<CasoCliente> &i) { return std::string(i.param.nombre); });

}  // namespace
