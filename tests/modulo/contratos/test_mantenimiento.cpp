// The maintenance base form over the contract-type and distribution-form
// windows: both tabs on one record, storing on leaving the record, confirmed
// deletion, the record count, ordering, saved default filters and closing.
#include "modulo/contratos/MantenimientoFormaDistribucion.h"
#include "modulo/contratos/MantenimientoTiposContratos.h"
#include "modulo/contratos/qvForm.h"
#include "plataforma/ui/navigator.h"
#include "plataforma/ui/pages.h"
#include "qvlib/qvDBComboBox.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvDBRadioGroup.h"
#include "qvlib/qvFormContainer.h"
#include "qvlib/qvDBLookupCombo.h"
#include "qvlib/qvPanelEspera.h"
#include "tests/modulo/contratos/mantenimiento_prueba.h"
#include "tests/modulo/contratos/principal_prueba.h"
#include "tests/fixture/controles.h"

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QToolTip>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QPushButton>

#include <gtest/gtest.h>

using tarvo::test::Control;

using ui::Answer;
using ui::DialogService;

namespace {

// Opens the contract-type window for each test. The record tab works on tTiposContratos and the
// list tab on qTiposContratos, two data sets with their own cursors; changing tab is what stores a
// pending record and brings one cursor to the other's record, so the tests switch tabs through
// aLista() and aFicha().
class BaseMantenimientoTest : public MantenimientoBDTest {
protected:
    TFormMantenimientoTiposContratos *w = nullptr;
    // The base goes first, since the window is opened on the data it prepares.
    void SetUp() override {
        MantenimientoBDTest::SetUp();
        w = abrir<TFormMantenimientoTiposContratos>();
    }
    // An ASSERT in a helper leaves only the helper: when the page change is refused the failure is
    // recorded, but the calling test goes on.
    void aLista() {
        ASSERT_TRUE(Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<QWidget>(w, "TabSheetLista")));
    }
    void aFicha() {
        ASSERT_TRUE(Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<QWidget>(w, "TabSheetFicha")));
    }
    // Counts with a query of its own instead of through the window's data sets, so it can be
    // compared with what the window shows.
    int tiposEnBase() { return contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSTIPOS WHERE EMPRESA = 1")); }
};

TEST_F(BaseMantenimientoTest, StartsOnTheRecordTabAndTheListShowsTheBareRecordCount) {
    EXPECT_EQ(Control<ui::TabPages>(w, "PageControl")->currentWidget(), Control<QWidget>(w, "TabSheetFicha"));
    EXPECT_TRUE(w->FormularioMostrado);
    EXPECT_TRUE(Control<QLabel>(w, "StaticTextLista")->isHidden());
    aLista();
    // PaginaActual is 1 on the list and 2 on the record, whatever the position of the tabs.
    EXPECT_EQ(w->PaginaActual, 1);
    EXPECT_FALSE(Control<QLabel>(w, "StaticTextLista")->isHidden());
    EXPECT_EQ(Control<QLabel>(w, "StaticTextLista")->text(), QString::number(tiposEnBase()));
    // One navigator serves both tabs. It has to change its source with the page, or its buttons
    // would act on the data set that is out of sight.
    EXPECT_EQ(Control<ui::DBNavigator>(w, "wwDBNavegador")->dataSource(), &comunes_->dsTiposContratosQuery);
    aFicha();
    EXPECT_EQ(w->PaginaActual, 2);
    EXPECT_TRUE(Control<QLabel>(w, "StaticTextLista")->isHidden());
    EXPECT_EQ(Control<ui::DBNavigator>(w, "wwDBNavegador")->dataSource(), &comunes_->dsTiposContratos);
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
}

TEST_F(BaseMantenimientoTest, BothTabsStayOnTheSameRecord) {
    // The record last shown is the row the list shows.
    ASSERT_TRUE(comunes_->tTiposContratos.locate(QStringLiteral("CODIGO"), QStringLiteral("CCC")));
    aLista();
    EXPECT_EQ(codigoLista(), QStringLiteral("CCC"));
    // The row chosen in the list is the record shown.
    ASSERT_TRUE(comunes_->qTiposContratos.locate(QStringLiteral("CODIGO"), QStringLiteral("BBB")));
    // The opposite direction: here the list's cursor was moved, and the record must follow it.
    aFicha();
    EXPECT_EQ(codigoFicha(), QStringLiteral("BBB"));
    EXPECT_EQ(Control<TqvDBEdit>(w, "qvDBEditCodigo")->text(), QStringLiteral("BBB"));
    // Double-clicking a row opens the record tab on it.
    aLista();
    ASSERT_TRUE(comunes_->qTiposContratos.locate(QStringLiteral("CODIGO"), QStringLiteral("AAA")));
    // Calls the double-click handler directly; the row it opens is the one under the list's
    // cursor, not a mouse position.
    w->RejillaDobleClick();
    EXPECT_EQ(Control<ui::TabPages>(w, "PageControl")->currentWidget(), Control<QWidget>(w, "TabSheetFicha"));
    EXPECT_EQ(codigoFicha(), QStringLiteral("AAA"));
}

TEST_F(BaseMantenimientoTest, LeavingTheRecordStoresANewAndAnEditedRecord) {
    const int antes = tiposEnBase();
    w->AnadirRegistro();
    ASSERT_EQ(comunes_->tTiposContratos.state(), db::State::Insert);
    db::DataSet &t = comunes_->tTiposContratos;
    t.fieldByName(QStringLiteral("CODIGO")).setValue(QStringLiteral("NUEVO"));
    t.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Tipo nuevo"));
    // Series, main article and store are filled in besides code and name. The closing test further
    // down gives only a code, and its record cannot be stored.
    t.fieldByName(QStringLiteral("IDSERIEALBARAN")).setValue(1);
    t.fieldByName(QStringLiteral("IDARTICULOPRINCIPAL")).setValue(3);
    t.fieldByName(QStringLiteral("IDALMACENFICHA")).setValue(ContextoDeLaSesion().AlmacenDefecto);
    // Nothing posts explicitly: entering the list is what stores the record.
    aLista();
    EXPECT_EQ(t.state(), db::State::Browse);
    // Committed: another user of the database sees it.
    EXPECT_EQ(tiposEnBase(), antes + 1);
    // The new row is also the current one, so the list was both read again and positioned on it.
    EXPECT_EQ(codigoLista(), QStringLiteral("NUEVO"));
    EXPECT_EQ(Control<QLabel>(w, "StaticTextLista")->text(), QString::number(antes + 1));

    aFicha();
    // Editing starts only after returning to the record tab, which must have come back to NUEVO
    // for the change to land on it.
    w->ModificarRegistro();
    ASSERT_EQ(t.state(), db::State::Edit);
    t.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Cambiado"));
    aLista();
    // Read from the table itself, so a name changed only in the window's data set would not pass.
    EXPECT_EQ(valor(QStringLiteral("SELECT NOMBRE FROM CONTRATOSTIPOS WHERE CODIGO = 'NUEVO'")).toString(),
              QStringLiteral("Cambiado"));
}

TEST_F(BaseMantenimientoTest, ANewTypeStartsWithItsDefaults) {
    w->AnadirRegistro();
    // Lets pending events run, so that the controls show the defaults before they are read.
    QApplication::processEvents();
    EXPECT_EQ(Control<TqvDBComboBox>(w, "qvDBComboBoxPeriodicidad")->currentText(), QStringLiteral("Mensual"));
    EXPECT_TRUE(Control<ui::DBCheckBox>(w, "qvDBCheckBoxPrecioRecibo")->isChecked());
    EXPECT_EQ(Control<TqvDBRadioGroup>(w, "qvDBRadioGroupDetallar")->itemIndex(), 1);
    // A new type has none of its contract forms marked, and the edits with the allowed values
    // follow those marks, so all four groups below must be disabled.
    for (QCheckBox *c : {static_cast<QCheckBox *>(Control<ui::DBCheckBox>(w, "CheckIntegral")),
                         static_cast<QCheckBox *>(Control<ui::DBCheckBox>(w, "CheckPorHoras")),
                         static_cast<QCheckBox *>(Control<ui::DBCheckBox>(w, "CheckPorCasos")),
                         static_cast<QCheckBox *>(Control<ui::DBCheckBox>(w, "CheckPorCobertura")),
                         static_cast<QCheckBox *>(Control<ui::DBCheckBox>(w, "CheckMixto")),
                         static_cast<QCheckBox *>(Control<ui::DBCheckBox>(w, "CheckSoloPermitidos"))})
        EXPECT_FALSE(c->isChecked()) << c->objectName().toStdString();
    for (int grupo = 1; grupo <= 4; ++grupo)
        for (TqvDBEdit *e : w->EditsDeGrupo(grupo)) EXPECT_FALSE(e->isEnabled()) << e->objectName().toStdString();
    // The type is incomplete; it is dropped so that no insert is left pending when the window
    // goes.
    w->DescartarRegistro();
}

// One answer to the question and its outcome. The name becomes part of the test's name, where
// googletest takes only letters, digits and underscores.
struct CasoBorrado {
    const char *nombre;
    Answer respuesta;
    bool borrado;
};

// BaseMantenimientoTest has no parameter, so WithParamInterface adds it here without touching the
// fixture's other tests.
class BorradoTest : public BaseMantenimientoTest, public ::testing::WithParamInterface<CasoBorrado> {};

TEST_P(BorradoTest, DeletingAsksFirstAndTheNavigatorNeverDeletesByItself) {
    const CasoBorrado &c = GetParam();
    ASSERT_TRUE(comunes_->tTiposContratos.locate(QStringLiteral("CODIGO"), QStringLiteral("BBB")));
    const int antes = tiposEnBase();
    // The answer has to be in place before the click, because the question is asked and answered
    // inside it.
    DialogService::instance().setScript({c.respuesta});
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Delete);
    // Exactly one dialog: a confirmation by the navigator on top of the window's own would make it
    // two.
    ASSERT_EQ(DialogService::instance().record().size(), 1) << dialogos().join('\n').toStdString();
    const ui::ShownDialog &d = DialogService::instance().record().first();
    EXPECT_EQ(d.title, QStringLiteral("  Aviso"));
    // The text carries 18 leading blanks, which count in the comparison.
    EXPECT_EQ(d.text, QString(18, QLatin1Char(' ')) + QStringLiteral("¿Desea Eliminar el registro?"));
    // With OK the count falls by one and no BBB is left; with Cancel the count stays and BBB is
    // still there once. The second check shows that the right row went, not just any row.
    EXPECT_EQ(tiposEnBase(), c.borrado ? antes - 1 : antes);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSTIPOS WHERE CODIGO = 'BBB'")), c.borrado ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Respuestas, BorradoTest,
                         ::testing::Values(CasoBorrado{"Aceptar", Answer::OK, true},
                                           CasoBorrado{"Cancelar", Answer::Cancel, false}),
                         [](const auto &i) { return std::string(i.param.nombre); });

TEST_F(BaseMantenimientoTest, DeletingOnTheListTabDeletesTheRowShownThere) {
    ASSERT_TRUE(comunes_->tTiposContratos.locate(QStringLiteral("CODIGO"), QStringLiteral("BBB")));
    aLista();
    // Only the list's cursor moves to CCC while the record's table was left on BBB. The two differ
    // on purpose, so that the delete shows which one it follows.
    ASSERT_TRUE(comunes_->qTiposContratos.locate(QStringLiteral("CODIGO"), QStringLiteral("CCC")));
    const int antes = tiposEnBase();
    DialogService::instance().setScript({Answer::OK});
    w->EliminarRegistro();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSTIPOS WHERE CODIGO = 'CCC'")), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSTIPOS WHERE CODIGO = 'BBB'")), 1);
    EXPECT_EQ(Control<QLabel>(w, "StaticTextLista")->text(), QString::number(antes - 1));
    // The row is gone from the open list too, not only from the table.
    EXPECT_FALSE(comunes_->qTiposContratos.locate(QStringLiteral("CODIGO"), QStringLiteral("CCC")));
}

TEST_F(BaseMantenimientoTest, ARefusedDeleteShowsItsNoticeAndKeepsTheRecord) {
    ejecutar(QStringLiteral("CREATE EXCEPTION E_PRUEBA_TIPO 'Tipo en uso'"));
    // The server itself refuses the delete, and only for AAA, so the failure reaches the window as
    // a database error would in use.
    ejecutar(
        QStringLiteral("CREATE TRIGGER T_PRUEBA_TIPO FOR CONTRATOSTIPOS BEFORE DELETE AS BEGIN "
                       "IF (OLD.CODIGO = 'AAA') THEN EXCEPTION E_PRUEBA_TIPO; END"));
    ASSERT_TRUE(comunes_->tTiposContratos.locate(QStringLiteral("CODIGO"), QStringLiteral("AAA")));
    // The first answer confirms the delete, the second closes the notice of its failure.
    DialogService::instance().setScript({Answer::OK, Answer::OK});
    w->EliminarRegistro();
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSTIPOS WHERE CODIGO = 'AAA'")), 1);
    // Stops here with fewer than two dialogs, since the next line reads the one at index 1; index
    // 0 is the question.
    ASSERT_GE(DialogService::instance().record().size(), 2) << dialogos().join('\n').toStdString();
    const ui::ShownDialog &d = DialogService::instance().record().at(1);
    EXPECT_EQ(d.text, QStringLiteral("No se puede borrar el registro"));
    EXPECT_TRUE(
        d.details.startsWith(QStringLiteral("Error al borrar el registro, probablemente tenga documentos "
                                            "enlazados borre primero estos. Error:")))
        << d.details.toStdString();
    // The notice ends with the server's own message. Only its fixed beginning and the exception's
    // text are compared, as what lies between them depends on the server.
    EXPECT_TRUE(d.details.contains(QStringLiteral("Tipo en uso"))) << d.details.toStdString();
}

TEST_F(BaseMantenimientoTest, OrderingByAColumnShowsItInTheLabel) {
    aLista();
    // The design order has two columns: no single field to name.
    EXPECT_EQ(Control<QLabel>(w, "LabelCampodeOrdenacion")->text(), QString());
    // The order buttons sort by the grid's current column, so it is chosen before they are used.
    Control<TqvDBGrid>(w, "qvDBGridLista")
        ->setCurrentColumn(Control<TqvDBGrid>(w, "qvDBGridLista")->columnOf(QStringLiteral("NOMBRE")));
    w->BotonAscClick();
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
    EXPECT_EQ(Control<QLabel>(w, "LabelCampodeOrdenacion")->text(), QStringLiteral("Nombre Ascendente"));
    // The reopened list is not necessarily on its first row; going there shows which name the
    // order puts on top.
    comunes_->qTiposContratos.first();
    EXPECT_EQ(comunes_->qTiposContratos.fieldByName(QStringLiteral("NOMBRE")).asString(), QStringLiteral("Alfa"));
    w->BotonDescClick();
    EXPECT_EQ(Control<QLabel>(w, "LabelCampodeOrdenacion")->text(), QStringLiteral("Nombre Descendente"));
    comunes_->qTiposContratos.first();
    EXPECT_EQ(comunes_->qTiposContratos.fieldByName(QStringLiteral("NOMBRE")).asString(), QStringLiteral("Zeta"));
    // A title click orders ascending by that column and keeps the current row.
    ASSERT_TRUE(comunes_->qTiposContratos.locate(QStringLiteral("CODIGO"), QStringLiteral("BBB")));
    // The handler takes the field's name, while the label shows the column's title: CODIGO goes in
    // and "Código" comes out.
    w->TituloRejillaClick(QStringLiteral("CODIGO"));
    EXPECT_EQ(Control<QLabel>(w, "LabelCampodeOrdenacion")->text(), QStringLiteral("Código Ascendente"));
    EXPECT_EQ(codigoLista(), QStringLiteral("BBB"));
}

// The server sorts the whole list before its first row: the reopening and the
// search for the record run under the wait panel, its long calls off the GUI
// thread, so that the window keeps repainting and input waits for the end.
TEST_F(BaseMantenimientoTest, OrderingButtonsReopenTheListUnderTheWaitPanel) {
    aLista();
    Control<TqvDBGrid>(w, "qvDBGridLista")
        ->setCurrentColumn(Control<TqvDBGrid>(w, "qvDBGridLista")->columnOf(QStringLiteral("NOMBRE")));
    // The row the list must still be on after each reopening.
    ASSERT_TRUE(comunes_->qTiposContratos.locate(QStringLiteral("CODIGO"), QStringLiteral("BBB")));
    TqvIBQuery &lista = comunes_->qTiposContratos;
    QStringList vistas;
    // Runs at the moment the list is about to reopen, the only time the panel's state can be seen:
    // by the end of the click it is hidden again.
    const db::Connection escucha = lista.beforeOpen.connect([&](db::DataSet &) {
        bool fuera = false;
        // A probe call made the way the real ones are, noting whether it runs outside the GUI
        // thread. The flag is read right after, so this relies on runLongCall() returning only
        // once the call has ended.
        db::runLongCall([&] { fuera = QThread::currentThread() != QCoreApplication::instance()->thread(); });
        vistas << QStringLiteral("%1 %2").arg(
            Control<TqvPanelEspera>(w, "PanelEspera")->isVisible() ? "panel" : "sin panel",
            fuera ? "en segundo plano" : "en la ventana");
    });
    // A button, the label it must leave and the name that must then come first.
    struct Caso {
        QPushButton *Boton;
        const char *Etiqueta;
        const char *Primero;
    };
    for (const Caso &c : {Caso{Control<QPushButton>(w, "BotonDesc"), "Nombre Descendente", "Zeta"},
                          Caso{Control<QPushButton>(w, "BotonAsc"), "Nombre Ascendente", "Alfa"}}) {
        // Emptied on each pass, so that the text compared below belongs to a single click.
        vistas.clear();
        QTest::mouseClick(c.Boton, Qt::LeftButton);
        // The joined text also counts the openings: a second one would add " | " and another
        // entry, and the comparison would fail.
        EXPECT_EQ(vistas.join(QStringLiteral(" | ")).toStdString(), "panel en segundo plano") << c.Etiqueta;
        EXPECT_FALSE(Control<TqvPanelEspera>(w, "PanelEspera")->isVisible());
        EXPECT_EQ(Control<QLabel>(w, "LabelCampodeOrdenacion")->text(), QString::fromUtf8(c.Etiqueta));
        // Still on the record it was on, among the rows in their new order.
        EXPECT_EQ(codigoLista(), QStringLiteral("BBB")) << c.Etiqueta;
        lista.first();
        EXPECT_EQ(lista.fieldByName(QStringLiteral("NOMBRE")).asString(), QString::fromUtf8(c.Primero));
        // Looking at the first row moved the cursor; it goes back to BBB so that the next pass
        // starts from the same record.
        ASSERT_TRUE(lista.locate(QStringLiteral("CODIGO"), QStringLiteral("BBB")));
    }
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
}

TEST_F(BaseMantenimientoTest, TheUsersDefaultSavedFilterIsAppliedOnEnteringTheList) {
    // The placeholders are id, name, clause, private mark and user. Each arg() fills the lowest
    // one left, so the calls must keep that order. The clause goes inside an SQL literal, hence
    // its doubled quotes: ''CCC'' is stored as 'CCC'.
    const QString alta = QStringLiteral(
        "INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, NOMBREFILTRO, NOMBREQUERY, CLAUSULAWHERE, PRIVADO, "
        "FILTRODEFECTO, USUARIOALTA) VALUES (%1, '%2', 'qTiposContratos', '%3', %4, 1, %5)");
    // Another user's default, a later one of ours by name, and ours.
    ejecutar(alta.arg(9001).arg(QStringLiteral("Ajeno")).arg(QStringLiteral("AND T.CODIGO = ''CCC''")).arg(0).arg(7));
    ejecutar(
        alta.arg(9002).arg(QStringLiteral("Zsegundo")).arg(QStringLiteral("AND T.CODIGO = ''AAA''")).arg(1).arg(2));
    // Both this and the one before are defaults of user 2. "Mio" has the higher id and is inserted
    // last, so it can win only by coming before "Zsegundo" in name order.
    ejecutar(alta.arg(9003).arg(QStringLiteral("Mio")).arg(QStringLiteral("AND T.CODIGO = ''BBB''")).arg(1).arg(2));
    TqvIBQuery &lista = comunes_->qTiposContratos;
    QStringList abiertas;
    {
        // Each opening adds its SQL: the number of entries tells how often the list was opened,
        // and the text with which filter.
        const db::Connection escucha = lista.afterOpen.connect([&](db::DataSet &) { abiertas << lista.sql().text(); });
        aLista();
    }
    // The list opens once, already filtered: not unfiltered first.
    ASSERT_EQ(abiertas.size(), 1) << abiertas.join(QStringLiteral("\n---\n")).toStdString();
    EXPECT_TRUE(abiertas.first().contains(QStringLiteral("BBB")));
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
    // This variable is shared by the maintenance windows and is what a later entry into the list
    // goes by.
    EXPECT_EQ(IdFiltroActivo, 9003);
    EXPECT_EQ(Control<TqvDBLookupCombo>(w, "qvDBLookupComboFiltro")->currentText(), QStringLiteral("Mio"));
    EXPECT_EQ(comunes_->qTiposContratos.recordCount(), 1);
    EXPECT_EQ(codigoLista(), QStringLiteral("BBB"));
    EXPECT_EQ(Control<QLabel>(w, "StaticTextLista")->text(), QStringLiteral("1"));

    // "Inicial" shows every row again but keeps the active filter for the next entry.
    w->BotonInicialClick();
    EXPECT_EQ(comunes_->qTiposContratos.recordCount(), tiposEnBase());
    EXPECT_EQ(IdFiltroActivo, 9003);
    aFicha();
    // Entering again applies filter 9003 once more, so the single row of BBB is back although
    // "Inicial" had shown them all.
    aLista();
    EXPECT_EQ(comunes_->qTiposContratos.recordCount(), 1);
}

TEST_F(BaseMantenimientoTest, AnActiveFilterOfAnotherListIsNotApplied) {
    IdFiltroActivo = 4242;  // from another maintenance window; this list has no saved filter
    aLista();
    // Searched for among all the dialogs shown, without depending on their number or order.
    EXPECT_TRUE(dialogos().join('\n').contains(QStringLiteral("El formato no era el esperado")))
        << dialogos().join('\n').toStdString();
    // The id is cleared, so the next entry does not try the same foreign filter again.
    EXPECT_EQ(IdFiltroActivo, 0);
    EXPECT_EQ(comunes_->qTiposContratos.recordCount(), tiposEnBase());
}

TEST_F(BaseMantenimientoTest, ClosingIsRefusedWhileTheRecordCannotBeStored) {
    w->AnadirRegistro();
    // Only the code is given, so the record cannot be stored and the closing has something to
    // refuse.
    comunes_->tTiposContratos.fieldByName(QStringLiteral("CODIGO")).setValue(QStringLiteral("SINSERIE"));
    // More answers than the one notice checked below, because the failed store may show its own
    // dialogs first; that is also why the last one is read.
    DialogService::instance().setScript({Answer::OK, Answer::OK, Answer::OK});
    w->CerrarFormulario();
    QApplication::processEvents();
    // The insert is still pending, so what the user typed is not lost by the refused closing.
    EXPECT_TRUE(w->RegistroPendiente());
    ASSERT_FALSE(DialogService::instance().record().isEmpty());
    const ui::ShownDialog &d = DialogService::instance().record().last();
    EXPECT_EQ(d.title, QStringLiteral("Aviso"));
    EXPECT_EQ(d.text, QStringLiteral("El formulario no puede cerrarse sin confirmar o rechazar los cambios ..."));
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSTIPOS WHERE CODIGO = 'SINSERIE'")), 0);
    // Gives up the record that blocks the closing, so that the window can go at the end of the
    // test.
    w->DescartarRegistro();
}

TEST_F(BaseMantenimientoTest, OnlyAnOverriddenCambioControlCanBeCalled) {
    // The base form's version throws; a window that needs the call has to override it.
    EXPECT_THROW(w->CambioControl(Control<ui::TabPages>(w, "PageControl")), std::logic_error);
    // Entering the list calls it and ignores the failure.
    aLista();
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
}

TEST_F(BaseMantenimientoTest, AllowedValueEditsFollowTheirContractForm) {
    ASSERT_TRUE(comunes_->tTiposContratos.locate(QStringLiteral("CODIGO"), QStringLiteral("BBB")));
    w->ModificarRegistro();
    // Setting the field does not go through the check box, so the edits are brought up to date by
    // the explicit call that follows.
    comunes_->tTiposContratos.fieldByName(QStringLiteral("PORCOBERTURA_SN")).setValue(1);
    w->ActivarValoresPermitidos();
    for (TqvDBEdit *e : w->EditsDeGrupo(3)) EXPECT_TRUE(e->isEnabled()) << e->objectName().toStdString();
    // Belongs to another contract form, whose mark is not set: turning on group 3 must not turn on
    // the rest.
    EXPECT_FALSE(Control<TqvDBEdit>(w, "EditPorHoras")->isEnabled());
    // Switches the group directly, whatever the record says: PORCOBERTURA_SN is still 1 when the
    // edits go off.
    w->ActivarGrupo(3, false);
    for (TqvDBEdit *e : w->EditsDeGrupo(3)) EXPECT_FALSE(e->isEnabled());
    w->DescartarRegistro();
}

TEST_F(BaseMantenimientoTest, TheHelpNotesShowTheirTexts) {
    // One answer for each note, as both are dialogs that have to be closed.
    DialogService::instance().setScript({Answer::OK, Answer::OK});
    w->NotaPrecioRecibo();
    w->NotaAlFacturar();
    ASSERT_EQ(DialogService::instance().record().size(), 2);
    EXPECT_EQ(DialogService::instance().record().at(0).title, QStringLiteral("Nota"));
    EXPECT_TRUE(DialogService::instance().record().at(0).text.startsWith(
        QStringLiteral("Si esta marcado \"Precio por Recibo\" a cada vencimiento")));
    EXPECT_TRUE(DialogService::instance().record().at(1).text.startsWith(
        QStringLiteral("Si no se detalla el albarán aparecerá una linea")));
}

TEST_F(BaseMantenimientoTest, AllowedValueEditsTakeOnlyDigitsCommasAndBars) {
    ASSERT_TRUE(comunes_->tTiposContratos.locate(QStringLiteral("CODIGO"), QStringLiteral("BBB")));
    w->ModificarRegistro();
    // The edit is enabled only while its contract form is marked; disabled, it would take no keys
    // at all and the test would say nothing about the filter.
    comunes_->tTiposContratos.fieldByName(QStringLiteral("PORHORAS_SN")).setValue(1);
    w->ActivarValoresPermitidos();
    ASSERT_TRUE(Control<TqvDBEdit>(w, "EditPorHoras")->isEnabled());
    Control<TqvDBEdit>(w, "EditPorHoras")->setFocus();
    // Key by key: 1 stays, a is dropped, 0 stays, the point and the blank are dropped, the bar and
    // 2 stay, x is dropped, the comma and 5 stay. That leaves 10|2,5.
    QTest::keyClicks(Control<TqvDBEdit>(w, "EditPorHoras"), QStringLiteral("1a0. |2x,5"));
    EXPECT_EQ(Control<TqvDBEdit>(w, "EditPorHoras")->text(), QStringLiteral("10|2,5"));
    // Backspace is not among the accepted characters but must still work; it removes the final 5.
    QTest::keyClick(Control<TqvDBEdit>(w, "EditPorHoras"), Qt::Key_Backspace);
    EXPECT_EQ(Control<TqvDBEdit>(w, "EditPorHoras")->text(), QStringLiteral("10|2,"));
    w->DescartarRegistro();
}

TEST_F(BaseMantenimientoTest, TheSavedFilterBoxAppliesNothingInTheTypeWindow) {
    // Saved with FILTRODEFECTO 0, so entering the list does not apply it and any change would have
    // to come from the box.
    ejecutar(
        QStringLiteral("INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, NOMBREFILTRO, NOMBREQUERY, "
                       "CLAUSULAWHERE, PRIVADO, FILTRODEFECTO, USUARIOALTA) VALUES (9101, 'Solo B', "
                       "'qTiposContratos', 'AND T.CODIGO = ''BBB''', 0, 0, 2)"));
    aLista();
    const QStringList antes = comunes_->qTiposContratos.sql().lines();
    w->ComboFiltroEntrar();
    Control<TqvDBLookupCombo>(w, "qvDBLookupComboFiltro")->setCurrentKey(9101);
    // Makes sure the filter is really chosen in the box; with nothing chosen, the checks below
    // would pass for the wrong reason.
    ASSERT_EQ(Control<TqvDBLookupCombo>(w, "qvDBLookupComboFiltro")->currentText(), QStringLiteral("Solo B"));
    Control<TqvDBLookupCombo>(w, "qvDBLookupComboFiltro")
        ->OnCloseUp(*Control<TqvDBLookupCombo>(w, "qvDBLookupComboFiltro"), true);
    EXPECT_EQ(comunes_->qTiposContratos.sql().lines(), antes);
    EXPECT_EQ(IdFiltroActivo, 0);
    EXPECT_EQ(comunes_->qTiposContratos.recordCount(), tiposEnBase());
}

TEST_F(BaseMantenimientoTest, SearchingShowsTheSavedFilterWithTheAcceptedConditions) {
    ejecutar(
        QStringLiteral("INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, NOMBREFILTRO, NOMBREQUERY, "
                       "CLAUSULAWHERE, PRIVADO, FILTRODEFECTO, USUARIOALTA) VALUES (9201, 'Guardado', "
                       "'qTiposContratos', 'AND T.CODIGO = ''CCC''', 0, 0, 2)"));
    aLista();
    int llamadas = 0;
    // Takes the place of the search dialog and returns the conditions as if the user had accepted
    // them. It captures locals by reference, so it must not outlive this test.
    RutinasListasMantenimiento().FiltrarRejilla = [&](TqvDBGrid *g, const QString &parametro, int) {
        ++llamadas;
        EXPECT_EQ(g, Control<TqvDBGrid>(w, "qvDBGridLista"));
        EXPECT_TRUE(parametro.isEmpty());
        // The same text as the stored clause of filter 9201 once its doubled quotes are read by
        // SQL; this match is what lets the box show "Guardado".
        return QStringLiteral("AND T.CODIGO = 'CCC'");
    };
    w->BotonBuscarClick();
    // The routines are shared by the whole program. They are emptied before the checks, so that no
    // later test calls a lambda whose captured variables are gone.
    RutinasListasMantenimiento() = {};
    EXPECT_EQ(llamadas, 1);
    EXPECT_EQ(Control<TqvDBLookupCombo>(w, "qvDBLookupComboFiltro")->currentText(), QStringLiteral("Guardado"));
}

// Unlike BaseMantenimientoTest it opens no window in its setup; the test opens the one it needs.
class FormaDistribucionTest : public MantenimientoBDTest {};

TEST_F(FormaDistribucionTest, ListsTheCompanysFormsOrderedByCode) {
    auto *f = abrir<TFormMantenimientoFormaDistribucion>();
    ASSERT_TRUE(Control<ui::TabPages>(f, "PageControl")->setActivePage(Control<QWidget>(f, "TabSheetLista")));
    // Ordered by one column: the list's title for it, without a direction.
    const int codigo = Control<TqvDBGrid>(f, "qvDBGridLista")->columnOf(QStringLiteral("CODIGO"));
    // The index is used with at() just below, which needs a column that exists.
    ASSERT_GE(codigo, 0);
    EXPECT_EQ(Control<QLabel>(f, "LabelCampodeOrdenacion")->text(),
              Control<TqvDBGrid>(f, "qvDBGridLista")->columns().at(codigo).title);
    // The comparison above would also hold if both title and label were empty; this rules that
    // out.
    EXPECT_FALSE(Control<QLabel>(f, "LabelCampodeOrdenacion")->text().isEmpty());
    EXPECT_EQ(
        Control<QLabel>(f, "StaticTextLista")->text(),
        QString::number(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFORMADISTRIBUCION WHERE EMPRESA = 1"))));
    ASSERT_TRUE(Control<ui::TabPages>(f, "PageControl")->setActivePage(Control<QWidget>(f, "TabSheetFicha")));
    f->AnadirRegistro();
    comunes_->tFormasDistribucion.fieldByName(QStringLiteral("CODIGO")).setValue(QStringLiteral("ZZ"));
    comunes_->tFormasDistribucion.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Mensajero"));
    // Changing to the list stores the new form, as in the type window; here code and name are
    // enough.
    ASSERT_TRUE(Control<ui::TabPages>(f, "PageControl")->setActivePage(Control<QWidget>(f, "TabSheetLista")));
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFORMADISTRIBUCION WHERE CODIGO = 'ZZ' AND EMPRESA = 1")),
        1);
    // The list is left on the form just added.
    EXPECT_EQ(comunes_->qFormasDistribucion.fieldByName(QStringLiteral("CODIGO")).asString(), QStringLiteral("ZZ"));
}

// The windows opened from the main window's menu, inside its container.
class VentanasPrincipalTest : public PrincipalPrueba {
protected:
    void SetUp() override {
        PrincipalPrueba::SetUp();
        // The active filter is a global that outlives each test; one left by an earlier test would
        // be tried on the list of this one.
        IdFiltroActivo = 0;
        principal_->resize(1100, 800);
    }
    // Hides the base's method of the same name to start the main window with user 2 and the test
    // user's name.
    bool arrancar() { return PrincipalPrueba::arrancar(2, QLatin1String(tarvo::test::kUser)); }
    // Gives null when there is no action of that name, so callers check it before use.
    QAction *accion(const char *nombre) const { return principal_->findChild<QAction *>(QLatin1String(nombre)); }
};

TEST_F(VentanasPrincipalTest, TheContractTypeItemOpensItsWindowInsideTheContainer) {
    ASSERT_TRUE(arrancar());
    principal_->show();
    QAction *tipos = accion("ActionMantenimientoTiposContratos");
    ASSERT_TRUE(tipos);
    EXPECT_FALSE(tipos->isEnabled());  // nothing registered yet
    // Registering a window enables its menu item at once, with the main window already on screen.
    RegistrarMantenimientoTiposContratos();
    RegistrarMantenimientoFormaDistribucion();
    EXPECT_TRUE(tipos->isEnabled());
    tipos->trigger();
    QApplication::processEvents();
    auto *w = qobject_cast<TFormMantenimientoTiposContratos *>(principal_->FormContainer()->ActiveForm());
    ASSERT_TRUE(w);
    // The registry and the container must refer to the same window, not to two of the same class.
    EXPECT_EQ(RegistroVentanas::instancia().Ranura(clases::MantenimientoTiposContratos), w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->Alineacion(), 0);
    EXPECT_EQ(Control<ui::TabPages>(w, "PageControl")->currentWidget(), Control<QWidget>(w, "TabSheetFicha"));
    EXPECT_TRUE(comunes_->tTiposContratos.active());  // reopened by the opening
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << DialogService::instance().record().size();

    // A new type from the window shows its defaults.
    w->AnadirRegistro();
    QApplication::processEvents();
    EXPECT_EQ(Control<TqvDBComboBox>(w, "qvDBComboBoxPeriodicidad")->currentText(), QStringLiteral("Mensual"));
    // The company is not entered by the test; the new record gets it by itself.
    EXPECT_EQ(comunes_->tTiposContratos.fieldByName(QStringLiteral("EMPRESA")).asInteger(), 1);
    w->DescartarRegistro();

    // "Cerrar Formulario" takes it out of the container.
    QPointer<QWidget> cerrada(w);
    w->CerrarFormulario();
    QApplication::processEvents();
    EXPECT_TRUE(cerrada.isNull());

    // The distribution-form item opens its own window.
    QAction *formas = accion("ActionMantenimientoFormasDistribucion");
    ASSERT_TRUE(formas);
    // Enabled since its registration above, together with the contract-type window's.
    EXPECT_TRUE(formas->isEnabled());
    formas->trigger();
    QApplication::processEvents();
    // The container's active form is now the distribution window, the type window having been
    // closed before.
    EXPECT_TRUE(qobject_cast<TFormMantenimientoFormaDistribucion *>(principal_->FormContainer()->ActiveForm()));
}

}  // namespace

namespace {

// The library's own maintenance form over the contract types, configured as a
// derived form's creation would.
class FormularioBibliotecaTest : public MantenimientoBDTest {
protected:
    // Builds the plain library form. The data is reopened first, and key, data sets, sources,
    // refresh routine and grid are all assigned before show(), so that the form is never on screen
    // half configured.
    TFormMantenimiento *abrirBiblioteca() {
        comunes_->ReabrirTiposContratos();
        auto *f = new TFormMantenimiento;
        // ventana_ takes ownership at once, so the pointer returned is only borrowed and must not
        // be deleted by the test.
        ventana_.reset(f);
        TDatosComunes &d = *comunes_;
        f->CampoClave = QStringLiteral("IDCONTRATOSTIPOS");
        f->DataSetMaestro = &d.tTiposContratos;
        f->FuenteLista = &d.dsTiposContratosQuery;
        f->FuenteFicha = &d.dsTiposContratos;
        f->RefrescarLista = RefrescoListaTiposContratos;
        f->RejillaLista = Control<TqvDBGrid>(f, "qvDBGridLista");
        f->resize(1000, 700);
        f->show();
        QApplication::processEvents();
        return f;
    }
    // A choice in the box's open list, as a click on the item makes it.
    static void elegir(TqvDBLookupCombo *c, const QString &nombre) {
        c->showPopup();
        const int i = c->findText(nombre);
        ASSERT_GE(i, 0) << nombre.toStdString();
        c->setCurrentIndex(i);
        emit c->activated(i);
        c->hidePopup();
        QApplication::processEvents();
    }
    int tiposEnBase() { return contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSTIPOS WHERE EMPRESA = 1")); }
};

TEST_F(FormularioBibliotecaTest, LaCajaDeFiltrosGuardadosRechazaNombresYSoloAplicaOtraEleccion) {
    // Same placeholders as before without the private mark and the user: these filters are public,
    // belong to user 2 and are not defaults, so the list opens with every row.
    const QString alta = QStringLiteral(
        "INSERT INTO FILTROSBUSQUEDAS (IDFILTROSBUSQUEDAS, NOMBREFILTRO, NOMBREQUERY, CLAUSULAWHERE, PRIVADO, "
        "FILTRODEFECTO, USUARIOALTA) VALUES (%1, '%2', 'qTiposContratos', '%3', 0, 0, 2)");
    ejecutar(alta.arg(9301).arg(QStringLiteral("Solo B")).arg(QStringLiteral("AND T.CODIGO = ''BBB''")));
    ejecutar(alta.arg(9302).arg(QStringLiteral("Solo C")).arg(QStringLiteral("AND T.CODIGO = ''CCC''")));
    TFormMantenimiento *w = abrirBiblioteca();
    ASSERT_TRUE(Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<QWidget>(w, "TabSheetLista")));
    TqvDBLookupCombo *c = Control<TqvDBLookupCombo>(w, "qvDBLookupComboFiltro");
    db::DataSet &lista = comunes_->qTiposContratos;
    const int todos = tiposEnBase();
    ASSERT_EQ(lista.recordCount(), todos);
    ASSERT_NE(c->lineEdit(), nullptr);  // a name can be typed

    // A name that is no saved filter is refused with its message.
    DialogService::instance().clearRecord();
    DialogService::instance().setScript({Answer::OK});
    c->setEditText(QStringLiteral("No hay tal"));
    // Setting the text from code does not count as finished editing, so the signal that Enter or
    // leaving the field would give is sent by hand.
    emit c->lineEdit()->editingFinished();
    ASSERT_EQ(DialogService::instance().record().size(), 1);
    EXPECT_EQ(DialogService::instance().record().first().text, QStringLiteral("Filtro: No hay tal\n     ¡No Existe!"));
    // The refused name is also removed from the box, and the rows stay as they were.
    EXPECT_EQ(c->currentText(), QString());
    EXPECT_EQ(lista.recordCount(), todos);

    // Dropping down: the list in the hint colour, the current filter's name as its hint;
    // closed again without another choice, nothing is applied.
    c->setCurrentKey(9301);
    c->showPopup();
    EXPECT_EQ(c->view()->palette().color(QPalette::Base),
              QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase));
    EXPECT_EQ(c->view()->toolTip(), QStringLiteral("Solo B"));
    c->hidePopup();
    QApplication::processEvents();
    // Opening and closing the list on the same choice neither filters nor sets the active filter,
    // although the box shows "Solo B".
    EXPECT_EQ(lista.recordCount(), todos);
    EXPECT_EQ(IdFiltroActivo, 0);

    // Another choice in the list is applied and made the active filter.
    elegir(c, QStringLiteral("Solo C"));
    EXPECT_EQ(lista.recordCount(), 1);
    EXPECT_EQ(codigoLista(), QStringLiteral("CCC"));
    EXPECT_EQ(IdFiltroActivo, 9302);
    EXPECT_EQ(c->currentText(), QStringLiteral("Solo C"));

    // Leaving the box empty keeps the list as it is.
    c->setEditText(QString());
    // The focus loss is sent straight to the box, so the result does not depend on the window
    // having the focus during the test.
    QFocusEvent sale(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(c, &sale);
    EXPECT_EQ(lista.recordCount(), 1);

    // A double click drops the list.
    ASSERT_FALSE(c->view()->isVisible());
    // Aimed at the line edit, which covers the box's text and is where a user's double click
    // lands.
    QTest::mouseDClick(c->lineEdit(), Qt::LeftButton);
    EXPECT_TRUE(c->view()->isVisible());
    c->hidePopup();
    QApplication::processEvents();

    // A filter saved for another list is not applied.
    const QString nombre = lista.name();
    // Saved filters are tied to the list by its data set's name. With another name, the filters
    // stored for qTiposContratos become foreign without a second window being needed.
    lista.setName(QStringLiteral("qOtraLista"));
    DialogService::instance().clearRecord();
    DialogService::instance().setScript({Answer::OK});
    elegir(c, QStringLiteral("Solo B"));
    // The name is restored before the checks, since an ASSERT that fails would leave the test with
    // the wrong name in place.
    lista.setName(nombre);
    ASSERT_EQ(DialogService::instance().record().size(), 1);
    EXPECT_EQ(DialogService::instance().record().first().text, QStringLiteral("El formato no era el esperado"));
    // One row alone would not tell the filters apart, as "Solo B" also gives one; the code CCC
    // below shows that the earlier filter is still the one applied.
    EXPECT_EQ(lista.recordCount(), 1);
    EXPECT_EQ(codigoLista(), QStringLiteral("CCC"));
}

}  // namespace
