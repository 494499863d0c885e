// The saved-search-filter maintenance window: its list, the marks that only the
// filter's creator may change, the default mark following the private one; and the
// base form's search button going through the filter dialog to the list.
#include "modulo/contratos/DialogoFiltrar.h"
#include "modulo/contratos/MantenimientoFiltrosBusquedas.h"
#include "modulo/contratos/MantenimientoTiposContratos.h"
#include "plataforma/ui/dbcontrols.h"
#include "plataforma/ui/navigator.h"
#include "qvlib/qvDBEdit.h"
#include "tests/modulo/contratos/mantenimiento_prueba.h"
#include "tests/fixture/controles.h"

#include <QLineEdit>
#include <QListWidget>
#include <QToolButton>

#include <gtest/gtest.h>

using tarvo::test::Control;

namespace {

// Checks the saved-filter window and the way from a search button through the filter dialog to the
// list. Setup adds three filters on the same query: 501 created by user 2, and 502 and 503 created
// by user 3, the last one private. Both datasets are reopened afterwards so that they hold the new
// rows. The expectations take user 2 as the current one. Teardown empties the dialog function and
// the list routines, which are shared and would otherwise reach later tests.
class MantenimientoFiltrosTest : public MantenimientoBDTest {
protected:
    void SetUp() override {
        MantenimientoBDTest::SetUp();
        // The doubled quotes store the clause as AND T.CODIGO = 'BBB'. Each `arg` call fills the
        // lowest marker left, so the values go in as id, name, private, default and creator.
        const QString alta = QStringLiteral(
            "INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, NOMBREFILTRO, NOMBREQUERY, CLAUSULAWHERE, PRIVADO, "
            "FILTRODEFECTO, USUARIOALTA) VALUES (%1, '%2', 'qTiposContratos', 'AND T.CODIGO = ''BBB''', %3, %4, %5)");
        ejecutar(alta.arg(501).arg("Propio").arg(0).arg(1).arg(2));
        ejecutar(alta.arg(502).arg("Ajeno").arg(0).arg(0).arg(3));
        ejecutar(alta.arg(503).arg("Privado ajeno").arg(1).arg(0).arg(3));
        comunes_->ReabrirFiltrosBusquedas();
        comunes_->ReabrirListaFiltrosBusquedas();
    }
    void TearDown() override {
        EstablecerDialogoFiltrar({});
        RutinasListasMantenimiento() = {};
        MantenimientoBDTest::TearDown();
    }
    // A failed `locate` ends only this helper, because a fatal assertion returns from the function
    // it is in; the test goes on with the failure noted.
    void ir(int id) { ASSERT_TRUE(comunes_->tFiltrosBusquedas.locate("IDFILTROSBUSQUEDAS", id)) << id; }
};

TEST_F(MantenimientoFiltrosTest, ListaYCasillasSoloParaElCreador) {
    auto *w = abrir<TFormMantenimientoFiltrosBusquedas>();
    EXPECT_FALSE(Control<ui::DBNavigator>(w, "wwDBNavegador")->button(ui::DBNavigator::Insert)->isVisibleTo(w));
    QStringList titulos;
    // Each entry of `selected()` is split by tabs, and its third field is the column title.
    for (const QString &l : Control<TqvDBGrid>(w, "qvDBGridLista")->selected()) titulos << l.section('\t', 2, 2);
    EXPECT_EQ(titulos, QStringList({"Nombre", "Actua Sobre", "Privado", "Filtro por Defecto", "Observaciones",
                                    "Usuario Alta", "Fecha Alta", "Fecha Modificacion"}));
    // The other user's private filter is not there.
    EXPECT_FALSE(comunes_->tFiltrosBusquedas.locate("IDFILTROSBUSQUEDAS", 503));
    struct Caso {
        int id;
        bool activas;
    };
    // Going back to 501 after 502 shows that the boxes are enabled again, not just switched off
    // once.
    for (const Caso c : {Caso{501, true}, Caso{502, false}, Caso{501, true}}) {
        ir(c.id);
        EXPECT_EQ(Control<ui::DBCheckBox>(w, "DBCheckBoxPrivado")->isEnabled(), c.activas) << c.id;
        EXPECT_EQ(Control<ui::DBCheckBox>(w, "DBCheckBoxActivo")->isEnabled(), c.activas) << c.id;
    }
}

// Leaving the default box copies the private mark into it, whatever was set there: private 0 with
// default 1 ends as 0, and private 1 with default 0 ends as 1.
TEST_F(MantenimientoFiltrosTest, SalirDeFiltroActivoCopiaFiltroPrivado) {
    auto *w = abrir<TFormMantenimientoFiltrosBusquedas>();
    ir(501);
    db::DataSet &t = comunes_->tFiltrosBusquedas;
    struct Caso {
        int privado, activo, esperado;
    };
    for (const Caso c : {Caso{0, 1, 0}, Caso{1, 0, 1}, Caso{1, 1, 1}}) {
        if (!t.isEditing()) t.edit();
        t.fieldByName("PRIVADO").setValue(c.privado);
        t.fieldByName("FILTRODEFECTO").setValue(c.activo);
        w->CheckBoxActivoExit();
        EXPECT_EQ(t.fieldByName("FILTRODEFECTO").asInteger(), c.esperado) << c.privado << c.activo;
        EXPECT_EQ(Control<ui::DBCheckBox>(w, "DBCheckBoxActivo")->isChecked(), c.esperado == 1)
            << c.privado << c.activo;
    }
    // Drops the edits, so the dataset is not left in edit mode with test values.
    t.cancel();
}

// The replacement works a real `TFormDialogoFiltrar` without showing it: it loads the data, picks
// the field, types "c*" and reads the result back. Only CCC may remain in the list, so the
// asterisk has to act as a wildcard and the lower case must not matter.
TEST_F(MantenimientoFiltrosTest, BuscarEnUnaVentanaFiltraSuLista) {
    InstalarDialogosFiltro();
    EstablecerDialogoFiltrar([](TDatosFiltro &Datos) {
        TFormDialogoFiltrar d;
        d.Cargar(Datos);
        const auto items = d.ListBoxOrigenCampos->findItems("Código", Qt::MatchExactly);
        if (items.isEmpty()) return false;
        d.ListBoxOrigenCampos->setCurrentItem(items.first());
        d.ListBoxOrigenCamposClick();
        d.EditInformacion->setText("c*");
        d.SpeedButtonSeleccionarTxtClick();
        d.Leer(Datos);
        return true;
    });
    auto *w = abrir<TFormMantenimientoTiposContratos>();
    w->IrALista();
    QApplication::processEvents();
    Control<TqvDBGrid>(w, "qvDBGridLista")
        ->setCurrentColumn(Control<TqvDBGrid>(w, "qvDBGridLista")->columnOf("CODIGO"));
    // Cleared once the window is open, so the check below sees only dialogs raised by the search.
    ui::DialogService::instance().clearRecord();
    w->BotonBuscarClick();
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
    db::DataSet &l = comunes_->qTiposContratos;
    ASSERT_TRUE(l.active());
    QStringList codigos;
    for (l.first(); !l.eof(); l.next()) codigos << l.fieldByName("CODIGO").asString();
    EXPECT_EQ(codigos, QStringList({"CCC"}));
}

}  // namespace
