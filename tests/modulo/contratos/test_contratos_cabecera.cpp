// The contract window's header and periods: a new contract with its first
// period from the type, the type and customer choices, deleting periods and
// contracts, the list modes.
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/ContratosConceptos.h"
#include "plataforma/ui/navigator.h"
#include "plataforma/ui/pages.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvRadioGroup.h"
#include "qvlib/qvBoton.h"
#include "qvlib/qvDBEdit.h"
#include "qvlib/qvScan.h"
#include "tests/modulo/contratos/contratos_prueba.h"
#include "tests/fixture/controles.h"

#include <QTimer>

#include <gtest/gtest.h>

using tarvo::test::Control;

using ui::Answer;
using ui::DialogService;

namespace {

// Drives the contract window through its own controls, then checks the result twice: in the open
// data sets, where a new period lives until it is stored, and with SQL for what reached the
// database. A test opens the window, moves to a contract or begins one, acts, and compares.
// Questions are answered by a script set beforehand, and the dialogs shown are kept in a record
// that lasts until cleared, so a test that counts dialogs depends on when it was last cleared.
class CabeceraContratoTest : public ContratosVentanaTest {
protected:
    // A new contract of the type, code and customer given, through the window.
    void nuevo(TFormMantenimientoContratos *w, const QString &tipo, const QString &codigo, const QString &cliente) {
        // The order of the steps matters. The type goes before the code because changing the type
        // empties the code, and the customer goes last because that choice stores the header,
        // which needs its code and name by then.
        Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Insert);
        // A failed ASSERT leaves only this helper and not the test, so the callers check the state
        // of the data sets again once it returns.
        ASSERT_EQ(comunes_->tContratosCabecera.state(), db::State::Insert);
        elegir(Control<TqvDBEditLookup>(w, "qvDBEditLookupTipoContrato"), tipo);
        cab("CODIGO").setValue(codigo);
        cab("NOMBRE").setValue(QStringLiteral("Contrato ") + codigo);
        elegir(Control<TqvDBEditLookup>(w, "qvDBEditLookupCliente"), cliente);
    }
};

// Takes one contract per periodicity through the whole path: type defaults into the unsaved
// period, the customer's own values on top, then Post and the end date read back from the table.
TEST_F(CabeceraContratoTest, UnContratoNuevoTomaDelTipoSuPrimerPeriodo) {
    struct Caso {
        int periodicidad;
        QDate fin;
    };
    // The start is compared with the clock but the end dates are literals, so the cases hold only
    // while Ahora() gives the fixed day they were worked out from. With a start on 15 March 2024,
    // periodicity 12 ends on 2025-03-14, the day before the anniversary.
    const QDate hoy = Ahora().date();
    // A periodicity above 100 is not a plain number of months: 105 ends in November 2024, before
    // 12 does, and 106 ends in 2028.
    const Caso casos[] = {
        {104, QDate(2025, 9, 14)}, {105, QDate(2024, 11, 14)}, {106, QDate(2028, 3, 14)}, {12, QDate(2025, 3, 14)}};
    // The number goes into both codes, so 104 gives type P104 and contract N-104, and the SQL by
    // code further down finds just the contract of its own round.
    for (const Caso &c : casos) crearTipo(QStringLiteral("P%1").arg(c.periodicidad), c.periodicidad);
    TFormMantenimientoContratos *w = abrir();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.periodicidad);
        nuevo(w, QStringLiteral("P%1").arg(c.periodicidad), QStringLiteral("N-%1").arg(c.periodicidad),
              QStringLiteral("00002"));
        // Edit here means that the customer step has already stored the header and gone on editing
        // it, while the period is still an insert. That is why the period's values are read from
        // the data set until Post.
        ASSERT_EQ(comunes_->tContratosCabecera.state(), db::State::Edit) << dialogos().join('\n').toStdString();
        ASSERT_EQ(comunes_->tContratosFicha.state(), db::State::Insert);
        EXPECT_EQ(per("FECHAINICIO").asDate(), hoy);
        EXPECT_EQ(per("FECHAFIN").asDate(), c.fin);
        EXPECT_EQ(per("ANIO").asInteger(), 2024);
        EXPECT_EQ(per("TIPOVENCIMIENTOS").asInteger(), c.periodicidad);
        EXPECT_EQ(per("IDSERIE").asInteger(), 1);
        EXPECT_EQ(per("REFERENCIAALBARAN").asString(), QStringLiteral("REF-P%1").arg(c.periodicidad));
        EXPECT_EQ(per("IDARTICULOPRINCIPAL").asInteger(), 3);
        EXPECT_EQ(per("FORMACONTRATO").asInteger(), 0);
        // The customer's payment method, portfolio and agent.
        EXPECT_EQ(per("IDFORMAPAGO").value(), valor("SELECT FORMAPAGO FROM CLIENTES WHERE CODIGO = '00002'"));
        EXPECT_EQ(per("IDCARTERA").value(), valor("SELECT CARTERA FROM CLIENTES WHERE CODIGO = '00002'"));
        EXPECT_EQ(per("IDAGENTESVENTA").value(), valor("SELECT AGENTEVENTA FROM CLIENTES WHERE CODIGO = '00002'"));
        Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);
        EXPECT_EQ(comunes_->RxContratosCabecera.state(), db::State::Browse);
        // The end date is read back as a date with a time, and only its day is compared.
        EXPECT_EQ(valor(QStringLiteral("SELECT F.FECHAFIN FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
                                       "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = 'N-%1'")
                            .arg(c.periodicidad))
                      .toDateTime()
                      .date(),
                  c.fin);
    }
    // The record is not cleared between rounds, so a single message in any of the four contracts
    // makes this fail.
    EXPECT_TRUE(dialogos().isEmpty()) << dialogos().join('\n').toStdString();
}

TEST_F(CabeceraContratoTest, UnTipoSinSerieNoDejaUnaSerieInexistenteEnElPeriodo) {
    // A type whose series is gone: the period's series stays empty, not 0.
    crearTipo(QStringLiteral("SINS"), 12, 999);
    TFormMantenimientoContratos *w = abrir();
    nuevo(w, QStringLiteral("SINS"), QStringLiteral("N-S"), QStringLiteral("00001"));
    ASSERT_EQ(comunes_->tContratosFicha.state(), db::State::Insert);
    // The defaults are copied from the type as they stand: the id 999 is kept although no such
    // series exists.
    EXPECT_EQ(Control<TCabeceraContrato>(w, "PanelCabecera")->DefectosTipo.IdSerieAlbaran, 999);
    // Puts the default at 0 by hand and starts the period again, so that the new row is filled
    // from a type without a series. Entering the series lookup is the moment when a 0 could be
    // written into the row.
    Control<TCabeceraContrato>(w, "PanelCabecera")->DefectosTipo.IdSerieAlbaran = 0;
    comunes_->tContratosFicha.cancel();
    comunes_->tContratosFicha.append();
    per("FECHAINICIO").setValue(Ahora());
    Control<TCabeceraContrato>(w, "PanelCabecera")->qvDBEditLookupSerieAlbaranEnter();
    // Asking for null, and not for the integer value, is what tells an empty series from a stored
    // 0.
    EXPECT_TRUE(per("IDSERIE").isNull());
    // Choosing a series makes the period storable.
    elegir(Control<TqvDBEditLookup>(w, "TabSheetDatos/qvDBEditLookupSerieAlbaran"), QStringLiteral("ALB"));
    EXPECT_EQ(per("IDSERIE").asInteger(), 1);
}

// The code belongs to the type it was typed under. Choosing TA again over TA keeps C-1; going from
// TA to TB empties it and loads the defaults of TB, whose periodicity is 4.
TEST_F(CabeceraContratoTest, OtroTipoAlCrearBorraElCodigoYElMismoLoConserva) {
    crearTipo(QStringLiteral("TA"), 12);
    crearTipo(QStringLiteral("TB"), 4);
    TFormMantenimientoContratos *w = abrir();
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Insert);
    elegir(Control<TqvDBEditLookup>(w, "qvDBEditLookupTipoContrato"), QStringLiteral("TA"));
    cab("CODIGO").setValue(QStringLiteral("C-1"));
    elegir(Control<TqvDBEditLookup>(w, "qvDBEditLookupTipoContrato"), QStringLiteral("TA"));
    EXPECT_EQ(cab("CODIGO").asString(), QStringLiteral("C-1"));
    elegir(Control<TqvDBEditLookup>(w, "qvDBEditLookupTipoContrato"), QStringLiteral("TB"));
    EXPECT_TRUE(cab("CODIGO").isNull());
    EXPECT_EQ(cab("CODIGOTIPOCONTRATO").asString(), QStringLiteral("TB"));
    EXPECT_EQ(Control<TCabeceraContrato>(w, "PanelCabecera")->DefectosTipo.TipoVencimientos, 4);
    // No customer was chosen, so the header is still a plain insert and Cancel drops it without
    // leaving an edit open behind the test.
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Cancel);
}

// Another customer brings its own payment method, portfolio and agent into the period, and nothing
// else. The fields that came from the type, or that the clerk may have changed since, must not be
// filled again.
TEST_F(CabeceraContratoTest, OtroClienteEnUnContratoCambiaSoloFormaDePagoCarteraYAgenteDelPeriodo) {
    TFormMantenimientoContratos *w = abrir();
    irA(QStringLiteral("DEMO-002"));
    modificar();
    const QStringList intactos = {"TIPOVENCIMIENTOS",    "TOTALALBARAN", "IDSERIE",
                                  "REFERENCIAALBARAN",   "FECHAINICIO",  "FECHAFIN",
                                  "IDARTICULOPRINCIPAL", "TEXTOFACTURA"};
    // The values are taken before the customer is chosen, in the order of the names, so that
    // position i in both lists is the same field when they are compared afterwards.
    QVariantList antes;
    for (const QString &n : intactos) antes << comunes_->tContratosFicha.fieldByName(n).value();
    elegir(Control<TqvDBEditLookup>(w, "qvDBEditLookupCliente"), QStringLiteral("00007"));
    EXPECT_EQ(cab("IDCLIENTE").asInteger(), valor("SELECT IDCLIENTES FROM CLIENTES WHERE CODIGO = '00007'").toInt());
    EXPECT_EQ(cab("NOMBRECLIENTE").value(), valor("SELECT NOMBRE FROM CLIENTES WHERE CODIGO = '00007'"));
    EXPECT_EQ(per("IDFORMAPAGO").value(), valor("SELECT FORMAPAGO FROM CLIENTES WHERE CODIGO = '00007'"));
    EXPECT_EQ(per("IDCARTERA").value(), valor("SELECT CARTERA FROM CLIENTES WHERE CODIGO = '00007'"));
    EXPECT_EQ(per("IDAGENTESVENTA").value(), valor("SELECT AGENTEVENTA FROM CLIENTES WHERE CODIGO = '00007'"));
    for (int i = 0; i < intactos.size(); ++i)
        EXPECT_EQ(comunes_->tContratosFicha.fieldByName(intactos[i]).value(), antes[i]) << intactos[i].toStdString();
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);
    // The join goes through the stored customer id, so it gives 1 only if Post wrote the new
    // customer and not just the name shown in the window.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM CONTRATOSCABECERA C JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE "
                     "WHERE C.CODIGO = 'DEMO-002' AND CL.CODIGO = '00007'"),
              1);
}

// Covers both ends of deleting a period: with one period left it is refused, and with two the
// current one goes together with its due dates, and the window falls back to the one that remains.
TEST_F(CabeceraContratoTest, ElUltimoPeriodoNoSeBorraYOtroSeBorraConSusVencimientos) {
    TFormMantenimientoContratos *w = abrir();
    irA(QStringLiteral("DEMO-002"));
    const QString contrato =
        QStringLiteral("(SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002')");
    modificar();
    DialogService::instance().setScript({Answer::OK});
    Control<TCabeceraContrato>(w, "PanelCabecera")->BotonAnioBorrarClick();
    // Two dialogs for one scripted answer: the OK goes to the question, and the refusal comes
    // after it as a message. The last period is therefore found out only once the clerk has
    // confirmed.
    ASSERT_EQ(DialogService::instance().record().size(), 2) << dialogos().join('\n').toStdString();
    EXPECT_EQ(DialogService::instance().record().at(1).text, QStringLiteral("Último periodo"));
    EXPECT_EQ(
        DialogService::instance().record().at(1).details,
        QStringLiteral("No se puede borrar este Año por ser el último del contrato, tendría que borrar el contrato"));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = " + contrato), 1);

    // A new period follows the latest one, with its lines and addresses.
    Control<TCabeceraContrato>(w, "PanelCabecera")->BotonAnioNuevoClick();
    // The new period is already in the table while the contract is still being edited, which is
    // also why its data set is in Edit and not in Insert.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = " + contrato), 2);
    EXPECT_EQ(per("ANIO").asInteger(), 2025);
    EXPECT_EQ(comunes_->tContratosFicha.state(), db::State::Edit);
    // The new period gets due dates, then goes.
    comunes_->tVencimientos.close();
    // The due dates are opened again after the change of period so that the appended row belongs
    // to the new one; the count by its id below confirms it.
    comunes_->tVencimientos.open();
    comunes_->tVencimientos.append();
    comunes_->tVencimientos.fieldByName(QStringLiteral("IMPORTE")).setValue(10);
    comunes_->tVencimientos.fieldByName(QStringLiteral("FECHAVENCIMIENTO")).setValue(per("FECHAINICIO").value());
    comunes_->tVencimientos.post();
    // The id is kept now because after the deletion the period's data set stands on another row,
    // and the due dates could no longer be looked up by it.
    const int periodo = per("IDCONTRATOSFICHA").asInteger();
    ASSERT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1").arg(periodo)),
        1);
    DialogService::instance().clearRecord();
    DialogService::instance().setScript({Answer::OK});
    Control<TCabeceraContrato>(w, "PanelCabecera")->BotonAnioBorrarClick();
    // Due dates that are not billed bring no second question: one dialog is enough to delete the
    // period and them.
    EXPECT_EQ(DialogService::instance().record().size(), 1) << dialogos().join('\n').toStdString();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = " + contrato), 1);
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1").arg(periodo)),
        0);
    EXPECT_EQ(per("ANIO").asInteger(), 2024);
}

TEST_F(CabeceraContratoTest, BorrarUnPeriodoConVencimientosFacturadosPreguntaYNoDejaNadaAMedias) {
    TFormMantenimientoContratos *w = abrir();
    irA(QStringLiteral("DEMO-001"));
    modificar();
    Control<TCabeceraContrato>(w, "PanelCabecera")->BotonAnioNuevoClick();
    const int nuevo = per("IDCONTRATOSFICHA").asInteger();
    // The row goes in by SQL with FACTURADO at 1, since a billed due date is what makes the
    // deletion ask a second time.
    ejecutar(QStringLiteral("INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, IMPORTE, "
                            "FECHAVENCIMIENTO, FACTURADO, ANIO) VALUES (GEN_ID(GENIDCONTRATOSVENCIMIENTOS, 1), %1, 5, "
                            "'2025-03-15', 1, 2025)")
                 .arg(nuevo));
    // Declining the second question leaves everything.
    DialogService::instance().setScript({Answer::OK, Answer::Cancel});
    Control<TCabeceraContrato>(w, "PanelCabecera")->BotonAnioBorrarClick();
    ASSERT_EQ(DialogService::instance().record().size(), 2);
    EXPECT_EQ(DialogService::instance().record().at(1).title, QStringLiteral("Borrar"));
    // The due date and its period must both still be there. Had the due dates been deleted before
    // the second question, the first count would be 0 and the period would be left without them.
    EXPECT_EQ(
        contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1").arg(nuevo)), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(nuevo)), 1);
}

// Deleting from the navigator only sets BORRADO: the row can still be read by its code, while the
// navigation loses one record and moves to another contract. The first round, answered with
// Cancel, shows that the mark waits for the answer.
TEST_F(CabeceraContratoTest, BorrarUnContratoLoMarcaYLoQuitaDeLaNavegacion) {
    TFormMantenimientoContratos *w = abrir();
    irA(QStringLiteral("DEMO-004"));
    const int antes = comunes_->RxContratosCabecera.recordCount();
    DialogService::instance().setScript({Answer::Cancel});
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Delete);
    EXPECT_EQ(contar("SELECT BORRADO FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-004'"), 0);
    DialogService::instance().setScript({Answer::OK});
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Delete);
    EXPECT_EQ(contar("SELECT BORRADO FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-004'"), 1);
    EXPECT_EQ(comunes_->RxContratosCabecera.recordCount(), antes - 1);
    EXPECT_NE(cab("CODIGO").asString(), QStringLiteral("DEMO-004"));
}

// The question before marking a contract deleted tells how many of its due dates
// are billed, over all its periods; without any it is the plain question.
TEST_F(CabeceraContratoTest, BorrarUnContratoConVencimientosFacturadosLoDiceEnLaPregunta) {
    TFormMantenimientoContratos *w = abrir();
    irA(QStringLiteral("DEMO-004"));
    const int contrato = cab("IDCONTRATOSCABECERA").asInteger();
    const QString sinFacturar = QStringLiteral(
        "\n¿Desea Eliminar el contrato?\n\nNota: Se marcará el contrato como "
        "borrado.\nPara borrarlo definitivamente vaya en Utilidades a Borrar "
        "Contratos");
    const QString periodos =
        QStringLiteral("SELECT IDCONTRATOSFICHA FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1").arg(contrato);
    // Clears the billed mark in all the periods of the contract, so that the case of 0 holds
    // whatever the demo data brings.
    ejecutar(
        QStringLiteral("UPDATE CONTRATOSVENCIMIENTOS SET FACTURADO = 0 WHERE IDCONTRATOSFICHA IN (%1)").arg(periodos));
    // The order of the cases counts, because the rows added for the second one stay in the table.
    // With 2 first, the case of 0 would still find two billed due dates.
    struct Caso {
        int facturados;
        QString texto;
    } casos[] = {
        {0, sinFacturar},
        {2, QStringLiteral("\n¿Desea Eliminar el contrato?\n\nAtención: el contrato tiene 2 vencimiento(s) "
                           "facturado(s); sus albaranes no se borran.\n\nNota: Se marcará el contrato como borrado.\n"
                           "Para borrarlo definitivamente vaya en Utilidades a Borrar Contratos")},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.facturados);
        if (c.facturados > 0) {
            // Two due dates of its first period, billed.
            const int periodo = contar(QStringLiteral("SELECT MIN(IDCONTRATOSFICHA) FROM CONTRATOSFICHA WHERE "
                                                      "IDCONTRATOSCABECERA = %1")
                                           .arg(contrato));
            for (const char *fecha : {"2025-03-15", "2025-04-15"})
                ejecutar(QStringLiteral("INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, "
                                        "IMPORTE, FECHAVENCIMIENTO, FACTURADO, ANIO) VALUES "
                                        "(GEN_ID(GENIDCONTRATOSVENCIMIENTOS, 1), %1, 5, '%2', 1, 2025)")
                             .arg(periodo)
                             .arg(QLatin1String(fecha)));
        }
        // The second round needs the window on the same contract, which holds because the first
        // deletion was cancelled.
        ASSERT_EQ(cab("IDCONTRATOSCABECERA").asInteger(), contrato);
        DialogService::instance().clearRecord();
        DialogService::instance().setScript({Answer::Cancel});
        Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Delete);
        ASSERT_EQ(DialogService::instance().record().size(), 1);
        // The whole text is compared, line breaks included: the warning has its own paragraph
        // between the question and the note, and without billed due dates that paragraph is gone
        // altogether.
        EXPECT_EQ(DialogService::instance().record().first().text, c.texto);
        EXPECT_EQ(
            contar(
                QStringLiteral("SELECT BORRADO FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = %1").arg(contrato)),
            0);
    }
}

// Follows the list in its periods mode: the data set and the grid are exchanged together, the
// colour depends on the period of the row, and a double click opens that very period and not just
// its contract.
TEST_F(CabeceraContratoTest, LaListaDePeriodosColoreaSoloElPrimerPeriodoYAbreElPeriodoPulsado) {
    TFormMantenimientoContratos *w = abrir();
    irA(QStringLiteral("DEMO-003"));
    modificar();
    Control<TCabeceraContrato>(w, "PanelCabecera")->BotonAnioNuevoClick();
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);
    ASSERT_TRUE(Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<QWidget>(w, "TabSheetLista")));
    Control<TqvRadioGroup>(w, "RadioGroupModoLista")->setItemIndex(1);
    // The handler is called after the index is set because it is what exchanges the list; the next
    // checks look at both halves, the data set and the grid.
    w->RadioGroupModoListaClick();
    db::DataSet &q = comunes_->qContratosAnios;
    ASSERT_TRUE(q.active());
    EXPECT_EQ(w->DataSetLista(), &q);
    EXPECT_EQ(w->RejillaLista, Control<TqvDBGrid>(w, "qvDBGridContratosAnios"));
    // Both periods of DEMO-003: only the first one (its year is the signature's) is coloured.
    ASSERT_TRUE(q.locate(QStringLiteral("CODIGO;ANIO"), QVariantList{QStringLiteral("DEMO-003"), 2025}));
    // recNo counts from 1 and readRow from 0, so record 1 is row 0.
    const int fila2025 = q.recNo() - 1;
    ASSERT_TRUE(q.locate(QStringLiteral("CODIGO;ANIO"), QVariantList{QStringLiteral("DEMO-003"), 2024}));
    const int fila2024 = q.recNo() - 1;
    // Asks the window's colour handler about a row while readRow has the data set on it. The row
    // number passed is 100 away from the real one, so the colour has to come from the record and
    // not from the position in the grid.
    auto color = [&](int fila) {
        ui::CellStyle e;
        QColor c;
        q.readRow(fila, [&] {
            w->qvDBGridListaCalcCellColors(*Control<TqvDBGrid>(w, "qvDBGridContratosAnios"),
                                           q.findField(QStringLiteral("CODIGOTIPOCONTRATO")), fila + 100, false, e);
        });
        return e.background;
    };
    EXPECT_EQ(color(fila2024), QColor(248, 194, 135));
    // An invalid colour means that the handler left the background alone.
    EXPECT_FALSE(color(fila2025).isValid());
    // A double click opens the period of the row.
    ASSERT_TRUE(q.locate(QStringLiteral("CODIGO;ANIO"), QVariantList{QStringLiteral("DEMO-003"), 2024}));
    // The double click acts on the current row of the data set, so the locate before it stands for
    // the clerk's click on the 2024 row. The period last added was 2025, so finding 2024 in the
    // window shows that the period was changed too.
    w->RejillaDobleClick();
    EXPECT_EQ(Control<ui::TabPages>(w, "PageControl")->currentWidget(), Control<QWidget>(w, "TabSheetFicha"));
    EXPECT_EQ(cab("CODIGO").asString(), QStringLiteral("DEMO-003"));
    EXPECT_EQ(per("ANIO").asInteger(), 2024);
    // Back to the contracts list.
    ASSERT_TRUE(Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<QWidget>(w, "TabSheetLista")));
    Control<TqvRadioGroup>(w, "RadioGroupModoLista")->setItemIndex(0);
    w->RadioGroupModoListaClick();
    EXPECT_EQ(w->DataSetLista(), &comunes_->qContratosCabecera);
}

// CambioControl is called directly, without moving the focus, and relabels the same buttons for
// each control. The sequence matters: a control with fewer keys must clear what the one before it
// left, as the product line lookup does after the customer.
TEST_F(CabeceraContratoTest, LasTeclasDeFuncionSiguenAlControl) {
    TFormMantenimientoContratos *w = abrir();
    w->CambioControl(Control<TqvDBEditLookup>(w, "qvDBEditLookupTipoContrato"));
    EXPECT_EQ(Control<TqvBoton>(w, "T1")->Caption(), QStringLiteral("F2 Búsqueda por Código"));
    EXPECT_TRUE(Control<TqvBoton>(w, "T2")->Caption().isEmpty());
    w->CambioControl(Control<TqvDBEditLookup>(w, "qvDBEditLookupCliente"));
    EXPECT_EQ(Control<TqvBoton>(w, "T2")->Caption(), QStringLiteral("F4 Búsqueda por Nombre"));
    EXPECT_EQ(Control<TqvBoton>(w, "T2")->Teclas(), QStringLiteral("{F4}"));
    w->CambioControl(Control<TqvDBEditLookup>(w, "qvDBEditLookupLineaProducto"));
    EXPECT_TRUE(Control<TqvBoton>(w, "T1")->Caption().isEmpty());
    w->CambioControl(Control<TqvDBGrid>(w, "TabSheetDatos/qvDBGridLineasContrato"));
    EXPECT_EQ(Control<TqvBoton>(w, "T1")->Caption(), QStringLiteral("F8 Borrar Linea"));
    // The button also keeps the control its key is meant for, so that pressing it acts on the grid
    // of lines.
    EXPECT_EQ(Control<TqvBoton>(w, "T1")->Control(), Control<TqvDBGrid>(w, "TabSheetDatos/qvDBGridLineasContrato"));
    w->CambioControl(Control<TqvDBEdit>(w, "qvDBEditCodigo"));
    EXPECT_FALSE(Control<TqvBoton>(w, "T1")->isEnabled());
}

TEST_F(CabeceraContratoTest, LaListaDePeriodosMideSegunCuantosHay) {
    TFormMantenimientoContratos *w = abrir();
    irA(QStringLiteral("DEMO-001"));
    Control<TCabeceraContrato>(w, "PanelCabecera")->qvBotonListaAniosClick();
    EXPECT_TRUE(Control<QWidget>(w, "PanelListaAnios")->isVisible());
    // The design's 66 pixels at least, more where the grid's column asks for it.
    const int sinBarra = Control<QWidget>(w, "PanelListaAnios")->width();
    EXPECT_GE(sinBarra, 66);
    Control<TCabeceraContrato>(w, "PanelCabecera")->qvBotonListaAniosClick();
    EXPECT_FALSE(Control<QWidget>(w, "PanelListaAnios")->isVisible());
    modificar();
    // The list is closed while the ten periods are added, and its width is looked at after it is
    // opened again.
    for (int i = 0; i < 10; ++i) Control<TCabeceraContrato>(w, "PanelCabecera")->BotonAnioNuevoClick();
    Control<TCabeceraContrato>(w, "PanelCabecera")->qvBotonListaAniosClick();
    // With eleven periods the scroll bar comes, and room for it.
    EXPECT_GE(Control<QWidget>(w, "PanelListaAnios")->width(), std::max(86, sinBarra + 1));
}

TEST_F(CabeceraContratoTest, LaBusquedaDeContratosNoActuaMientrasSeEdita) {
    TFormMantenimientoContratos *w = abrir();
    irA(QStringLiteral("DEMO-001"));
    modificar();
    int ventanas = 0;
    // Takes the place of running the search window: it counts the call and answers as if it had
    // been closed without a choice, so no modal window stops the test.
    InstalarEjecutorScan([&](QDialog &) {
        ++ventanas;
        return int(QDialog::Rejected);
    });
    Control<TCabeceraContrato>(w, "PanelCabecera")->BotonBuscarContratoClick();
    EXPECT_EQ(ventanas, 0);
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Cancel);
    Control<TCabeceraContrato>(w, "PanelCabecera")->BotonBuscarContratoClick();
    EXPECT_EQ(ventanas, 1);
    // The function installed holds a reference to the local counter, so it has to be taken out
    // before the test ends.
    InstalarEjecutorScan(nullptr);
    // Confirming a contract there moves the window to it.
    elegir(Control<TqvDBEditLookup>(w, "qvDBEditLookupBuscarContrato"), QStringLiteral("00006"));
    EXPECT_EQ(cab("CODIGOCLIENTE").asString(), QStringLiteral("00006"));
}

}  // namespace

namespace {

// Printing the contract form while the contract is being edited asks first:
// "Cancelar" prints nothing and leaves the edit pending, so that the window's
// own cancel later drops it whole; "Aceptar" stores it and then prints.
TEST_F(CabeceraContratoTest, ImprimirElContratoEnEdicionPreguntaSiGrabarAntes) {
    crearInformes();
    // Puts a contract form in the table, so that there is one to print when the question is
    // accepted.
    ejecutar(
        QStringLiteral("INSERT INTO FORMULARIOS (IDFORMULARIOS, NOMBRE, TIPOFORMULARIO, FORMULARIO, EMPRESA, "
                       "GENERADOR) VALUES (900, 'Contrato de prueba', 6000, 'x', 1, 2)"));
    // The cancelled case goes first and leaves the stored text as it was, so the second round
    // starts from the same contract data.
    struct Caso {
        Answer respuesta;
        bool grabado;
        const char *texto;
    } casos[] = {{Answer::Cancel, false, "Texto cancelado"}, {Answer::OK, true, "Texto grabado"}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.texto);
        TFormMantenimientoContratos *w = abrir();
        irA(QStringLiteral("DEMO-002"));
        modificar();
        const int periodo = per("IDCONTRATOSFICHA").asInteger();
        const QString sql =
            QStringLiteral("SELECT TEXTOFACTURA FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(periodo);
        const QString antes = valor(sql).toString();
        per("TEXTOFACTURA").setValue(QString::fromUtf8(c.texto));
        // The print dialog, when it opens, is closed by its close box.
        QStringList abiertas;
        QTimer sondeo;
        sondeo.setInterval(5);
        // The print dialog is modal and keeps the call below from returning, so only a timer
        // running inside its event loop can close it. The name is noted before closing, which
        // later shows whether a dialog was opened and which one.
        QObject::connect(&sondeo, &QTimer::timeout, [&] {
            if (QWidget *m = QApplication::activeModalWidget()) {
                abiertas << m->objectName();
                m->close();
            }
        });
        sondeo.start();
        DialogService::instance().clearRecord();
        DialogService::instance().setScript({c.respuesta});
        w->ImprimirFormularioContrato();
        sondeo.stop();
        const auto &r = DialogService::instance().record();
        ASSERT_FALSE(r.isEmpty());
        // Only the first dialog is checked, because accepting may bring others after it.
        EXPECT_EQ(r.first().title, QStringLiteral("Imprimir Contrato"));
        EXPECT_EQ(r.first().text,
                  QStringLiteral("El contrato tiene cambios sin grabar.\n¿Desea grabarlos antes de imprimir?"));
        QStringList vistos;
        for (const ui::ShownDialog &d : r) vistos << d.title + QStringLiteral(": ") + d.text;
        EXPECT_EQ(abiertas, c.grabado ? QStringList{QStringLiteral("FormImprimirFormulario")} : QStringList{})
            << vistos.join('\n').toStdString();
        // Cancelling the question must leave the edit pending, not undo it; storing must leave
        // nothing pending.
        EXPECT_EQ(w->RegistroPendiente(), !c.grabado);
        if (!c.grabado) Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Cancel);
        // Read once the navigator's Cancel has run in the first round: the old text must still be
        // there, so the declined print did not store part of the edit. Both sides are trimmed so
        // that padding does not count.
        EXPECT_EQ(valor(sql).toString().trimmed(), c.grabado ? QString::fromUtf8(c.texto) : antes.trimmed());
    }
}

}  // namespace
