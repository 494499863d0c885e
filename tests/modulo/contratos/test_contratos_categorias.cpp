// The statistics categories with their quick add, the contract-type window's
// lookups (a new type is saved from the window) and the library's maintenance form.
#include "modulo/contratos/AltaRapidaCatEstadisticas.h"
#include "modulo/contratos/MantenimientoCategoriasEstadisticas.h"
#include "modulo/contratos/MantenimientoTiposContratos.h"
#include "modulo/contratos/qvForm.h"
#include "plataforma/ui/navigator.h"
#include "plataforma/ui/pages.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvDBGrid.h"
#include "tests/modulo/contratos/contratos_prueba.h"
#include "tests/fixture/controles.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using tarvo::test::Control;

using ui::Answer;
using ui::DialogService;

namespace {

// Each test opens a real form over the datasets reached through comunes_, queues the answer to a
// dialog with Modal, and only then calls the click that opens that dialog. Results are checked on
// two sides: what the form or the recorded messages show, and what SQL counts say is stored. A
// test that clicks before queuing has no answer ready for the dialog.
class CategoriasTest : public ContratosVentanaTest {
protected:
    // The product lines are reopened before the form is built, because that is the list it starts
    // on. The caller gets a plain pointer for its checks while categorias_ keeps the ownership, so
    // nobody else may delete it.
    TFormCategoriasEstadisticas *abrirCategorias() {
        comunes_->ReabrirLineasProducto();
        auto *w = new TFormCategoriasEstadisticas;
        categorias_.reset(w);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // The forms go first, since their grids point at datasets of the base fixture, whose own
    // teardown follows.
    void TearDown() override {
        categorias_.reset();
        tipos_.reset();
        ContratosVentanaTest::TearDown();
    }
    // Answers the quick add with a code and a name.
    void alta(const QString &codigo, const QString &nombre, QString *titulo = nullptr) {
        // The handler runs later, when BotonAnadirClick opens the dialog and this function has
        // already returned. That is why codigo, nombre and the pointer are captured by copy. A
        // variable passed as titulo must still exist at that click.
        Modal([=](QDialog &d) {
            auto &a = static_cast<TFormAltaRapidaCatEstadisticas &>(d);
            a.show();
            if (titulo) *titulo = Control<QLabel>(a, "LabelTitulo")->text();
            Control<TqvDBEdit>(a, "EditCodigo")->setText(codigo);
            Control<TqvDBEdit>(a, "EditNombre")->setText(nombre);
            // What the button press returned is kept before hiding the dialog and handed back as
            // the answer, so hiding does not decide the result.
            const int r = Pulsar(d, "BotonInsertar");
            a.hide();
            return r;
        });
    }
    int elementos(int n) {
        // Zero stands for the product lines, which have a table of their own; another number is
        // put into the table name, so elementos(2) counts CONTRATOS_CESTADISTICA2. Both counts
        // cover company 1.
        return contar(n == 0
                          ? QStringLiteral("SELECT COUNT(*) FROM CONTRATOSLINEAPRODUCTO WHERE EMPRESA = 1")
                          : QStringLiteral("SELECT COUNT(*) FROM CONTRATOS_CESTADISTICA%1 WHERE EMPRESA = 1").arg(n));
    }
    std::unique_ptr<TFormCategoriasEstadisticas> categorias_;
    // Held as a plain QWidget because two unrelated uses share it: the contract-type window in one
    // test and the library's form in another.
    std::unique_ptr<QWidget> tipos_;
};

TEST_F(CategoriasTest, SeAbreEnLasLineasDeProductoYElAltaRapidaVaALaListaMostrada) {
    TFormCategoriasEstadisticas *w = abrirCategorias();
    EXPECT_EQ(Control<QLabel>(w, "LabelCategoria")->text(), QStringLiteral("Lineas de Producto"));
    EXPECT_EQ(Control<TqvDBGrid>(w, "qvDBGridElementos")->dataSet(), &comunes_->tLineasProductoCat);
    for (QPushButton *b : {Control<QPushButton>(w, "BotonAnadir"), Control<QPushButton>(w, "BotonEliminar"),
                           Control<QPushButton>(w, "BotonModificar")})
        EXPECT_TRUE(b->isEnabled());
    // Moving with the keyboard to the third list shows that list, and the quick add goes there.
    Control<TqvDBGrid>(w, "qvDBGridCategorias")->setFocus();
    w->rxCategorias.last();
    // The grid may change its list after the cursor has moved, so the test waits for it. Reading
    // the label or adding at once could still meet the previous list.
    EXPECT_TRUE(
        esperar([&] { return Control<TqvDBGrid>(w, "qvDBGridElementos")->dataSet() == &comunes_->tCEstadistica2; }));
    EXPECT_EQ(Control<QLabel>(w, "LabelCategoria")->text(), QStringLiteral("Categoría Estadistica 2"));
    // Both neighbouring lists are counted, so an element stored in list 1 instead of list 2 would
    // show in the checks after the click.
    const int antes1 = elementos(1), antes2 = elementos(2);
    QString titulo;
    alta(QStringLiteral("ZONA-N"), QStringLiteral("Zona norte"), &titulo);
    w->BotonAnadirClick();
    EXPECT_EQ(titulo, QStringLiteral("Alta rápida de Categoría Estadistica 2"));
    EXPECT_EQ(elementos(2), antes2 + 1);
    EXPECT_EQ(elementos(1), antes1);
    // A cancelled quick add still reloads the list.
    Modal([](QDialog &d) { return Pulsar(d, "BotonCancelar"); });
    w->BotonAnadirClick();
    EXPECT_EQ(elementos(2), antes2 + 1);
}

TEST_F(CategoriasTest, UnCodigoVacioORepetidoSeRechazaYElDialogoSigueAbierto) {
    TFormCategoriasEstadisticas *w = abrirCategorias();
    // LP-A is stored first so that the third case below is a true duplicate, and the count taken
    // next already includes it.
    alta(QStringLiteral("LP-A"), QStringLiteral("Línea A"));
    w->BotonAnadirClick();
    const int antes = elementos(0);
    // Also a code or a name longer than the list's columns (10 and 35), which the edits take.
    for (const auto &[codigo, nombre] :
         {std::pair{QString(), QStringLiteral("Otra")}, std::pair{QStringLiteral("  "), QStringLiteral("Otra")},
          std::pair{QStringLiteral("LP-A"), QStringLiteral("Otra")},
          std::pair{QStringLiteral("LP-12345678"), QStringLiteral("Otra")},
          std::pair{QStringLiteral("LP-B"), QString(36, QLatin1Char('n'))}}) {
        // The record is emptied on each pass, so the single message expected below belongs to this
        // case. The code case LP-12345678 has 11 characters and the name case 36, each one over
        // its limit.
        DialogService::instance().clearRecord();
        int resultado = -1;
        // Capturing by reference works here because the dialog opens inside this same pass, while
        // codigo, nombre and resultado are alive. The result is also kept outside to check that
        // the insert button did not accept the dialog.
        Modal([&](QDialog &d) {
            auto &a = static_cast<TFormAltaRapidaCatEstadisticas &>(d);
            Control<TqvDBEdit>(a, "EditCodigo")->setText(codigo);
            Control<TqvDBEdit>(a, "EditNombre")->setText(nombre);
            resultado = Pulsar(d, "BotonInsertar");
            return resultado;
        });
        w->BotonAnadirClick();
        EXPECT_NE(resultado, int(QDialog::Accepted)) << codigo.toStdString();
        EXPECT_EQ(DialogService::instance().record().size(), 1) << codigo.toStdString();
        EXPECT_EQ(elementos(0), antes) << codigo.toStdString();
        // A refusal must also leave the dataset out of edit; a half-made row left pending would
        // disturb the next case.
        EXPECT_FALSE(comunes_->tLineasProductoCat.isEditing()) << codigo.toStdString();
    }
    EXPECT_TRUE(dialogos().join('\n').contains(QStringLiteral("admite como máximo 35 caracteres: el texto tiene 36.")))
        << dialogos().join('\n').toStdString();
}

TEST_F(CategoriasTest, UnElementoEnUsoNoSeBorraYUnaListaVaciaNoHaceNada) {
    TFormCategoriasEstadisticas *w = abrirCategorias();
    // Category 1 is empty: deleting asks nothing and does nothing.
    w->rxCategorias.locate(QStringLiteral("Nombre"), QStringLiteral("Categoría Estadistica 1"));
    esperar([&] { return Control<TqvDBGrid>(w, "qvDBGridElementos")->dataSet() == &comunes_->tCEstadistica1; });
    DialogService::instance().clearRecord();
    w->BotonEliminarClick();
    EXPECT_TRUE(DialogService::instance().record().isEmpty());
    alta(QStringLiteral("C1-USO"), QStringLiteral("En uso"));
    w->BotonAnadirClick();
    alta(QStringLiteral("C1-LIBRE"), QStringLiteral("Libre"));
    w->BotonAnadirClick();
    // The generated id is read back by code, because the delivery line refers to the element by id
    // and the test cannot know it beforehand.
    const int usado =
        valor(QStringLiteral("SELECT IDCESTADISTICA1 FROM CONTRATOS_CESTADISTICA1 WHERE CODIGO = 'C1-USO'")).toInt();
    ejecutar(QStringLiteral("UPDATE CONTRATOSLINEASALBARAN SET CESTADISTICA1 = %1 WHERE NUMEROLINEA = 1").arg(usado));
    db::DataSet &t = comunes_->tCEstadistica1;
    // Deleting acts on the current row, so the cursor is placed on the wanted element before each
    // attempt.
    ASSERT_TRUE(t.locate(QStringLiteral("CODIGO"), QStringLiteral("C1-USO")));
    DialogService::instance().clearRecord();
    // The OK answers the question, which is record 0. The refusal is record 1, and the count stays
    // at 2 because the element is used by a delivery line.
    DialogService::instance().setScript({Answer::OK});
    ui::guard([&] { w->BotonEliminarClick(); });
    EXPECT_EQ(elementos(1), 2);
    ASSERT_EQ(DialogService::instance().record().size(), 2) << dialogos().join('\n').toStdString();
    EXPECT_EQ(DialogService::instance().record().at(1).title, QStringLiteral("Elemento en uso"));
    // The free one goes, after the question.
    ASSERT_TRUE(t.locate(QStringLiteral("CODIGO"), QStringLiteral("C1-LIBRE")));
    DialogService::instance().setScript({Answer::Cancel});
    w->BotonEliminarClick();
    EXPECT_EQ(elementos(1), 2);
    // The cursor is placed again after the declined deletion, so the accepted one takes C1-LIBRE
    // and the count goes from 2 to 1.
    ASSERT_TRUE(t.locate(QStringLiteral("CODIGO"), QStringLiteral("C1-LIBRE")));
    DialogService::instance().setScript({Answer::OK});
    w->BotonEliminarClick();
    EXPECT_EQ(elementos(1), 1);
}

TEST_F(CategoriasTest, UnTipoNuevoSeGuardaConSuSerieArticuloYAlmacenElegidos) {
    comunes_->ReabrirTiposContratos();
    auto *w = new TFormMantenimientoTiposContratos;
    tipos_.reset(w);
    w->show();
    QApplication::processEvents();
    const int antes = contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSTIPOS WHERE EMPRESA = 1"));
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Insert);
    db::DataSet &t = comunes_->tTiposContratos;
    // The fields set next need a dataset in insert. Stopping here separates a navigator that did
    // not insert from a lookup that did not choose.
    ASSERT_EQ(t.state(), db::State::Insert);
    t.fieldByName(QStringLiteral("CODIGO")).setValue(QStringLiteral("NUEVO"));
    t.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Tipo nuevo"));
    elegir(Control<TqvDBEditLookup>(w, "qvDBEditSerie"), QStringLiteral("ALB"));
    elegir(Control<TqvDBEditLookup>(w, "qvDBEditArticulo"), QStringLiteral("MANT-ASC"));
    // The warehouse code comes from the database, the lowest one with STOCKDISPONIBLE = 1, so the
    // test names no fixed warehouse. For the same reason its id is checked below just for not
    // being null.
    elegir(Control<TqvDBEditLookup>(w, "qvDBEditAlmacen"),
           valor(QStringLiteral("SELECT FIRST 1 CODIGO FROM ALMACENES WHERE STOCKDISPONIBLE = 1 "
                                "ORDER BY CODIGO"))
               .toString());
    // The lookups are chosen by code but store ids: ALB gives 1 and MANT-ASC gives 2. TEXTOFACTURA
    // is filled too, though the test never typed it.
    EXPECT_EQ(t.fieldByName(QStringLiteral("IDSERIEALBARAN")).asInteger(), 1);
    EXPECT_EQ(t.fieldByName(QStringLiteral("IDARTICULOPRINCIPAL")).asInteger(), 2);
    EXPECT_EQ(t.fieldByName(QStringLiteral("TEXTOFACTURA")).asString(), QStringLiteral("Mantenimiento de ascensores"));
    EXPECT_FALSE(t.fieldByName(QStringLiteral("IDALMACENFICHA")).isNull());
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);
    // Browse shows that the post was accepted; otherwise the messages are printed with the
    // failure.
    EXPECT_EQ(t.state(), db::State::Browse) << dialogos().join('\n').toStdString();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSTIPOS WHERE EMPRESA = 1")), antes + 1);
    // Choosing while only browsing changes nothing.
    elegir(Control<TqvDBEditLookup>(w, "qvDBEditArticulo"), QStringLiteral("CUOTA-SERV"));
    EXPECT_EQ(t.fieldByName(QStringLiteral("IDARTICULOPRINCIPAL")).asInteger(), 2);
}

TEST_F(CategoriasTest, ElFormularioDeLaBibliotecaBorraSinPreguntarYPideConfirmarLaOrdenacion) {
    comunes_->ReabrirTiposContratos();
    auto *w = new TFormMantenimiento;
    tipos_.reset(w);
    TDatosComunes &d = *comunes_;
    // The library's form is used directly here, so the test itself hands it the key field, the
    // datasets, the refresh function and the list grid. This is done before show, so the form has
    // them when it appears.
    w->CampoClave = QStringLiteral("IDCONTRATOSTIPOS");
    w->DataSetMaestro = &d.tTiposContratos;
    w->FuenteLista = &d.dsTiposContratosQuery;
    w->FuenteFicha = &d.dsTiposContratos;
    w->RefrescarLista = RefrescoListaTiposContratos;
    w->RejillaLista = Control<TqvDBGrid>(w, "qvDBGridLista");
    w->show();
    QApplication::processEvents();
    EXPECT_EQ(Control<ui::TabPages>(w, "PageControl")->tabText(0), QStringLiteral("&Lista"));
    EXPECT_EQ(Control<QPushButton>(w, "BotonAsc")->text(), QStringLiteral("&Asc."));
    crearTipo(QStringLiteral("BORRAR"), 12);
    // The type was created outside this dataset, which is reopened so that locate can find the new
    // row.
    d.ReabrirTiposContratos();
    ASSERT_TRUE(d.tTiposContratos.locate(QStringLiteral("CODIGO"), QStringLiteral("BORRAR")));
    DialogService::instance().clearRecord();
    // No answer is scripted, and an empty record together with a count of 0 shows that the row
    // went without a question.
    w->EliminarRegistro();
    EXPECT_TRUE(DialogService::instance().record().isEmpty());
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSTIPOS WHERE CODIGO = 'BORRAR'")), 0);
    ASSERT_TRUE(Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<QWidget>(w, "TabSheetLista")));
    // Declining is enough for this check, because the question is recorded whatever the answer.
    // Its text names the column by its title, Nombre, and not by the field NOMBRE that was passed
    // in.
    DialogService::instance().setScript({Answer::Cancel});
    w->TituloClick(QStringLiteral("NOMBRE"));
    ASSERT_EQ(DialogService::instance().record().size(), 1);
    EXPECT_EQ(DialogService::instance().record().first().title, QStringLiteral("Confirmar Ordenación"));
    EXPECT_EQ(DialogService::instance().record().first().text,
              QStringLiteral("\n¿ Desea Ordenar por el campo: Nombre Ascendentemente ?"));
}

}  // namespace
