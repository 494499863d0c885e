// The administrator's purge and restore of deleted contracts and the list of
// cancelled contracts with later periods, opened through the main window's items
// over a fresh demo database with its demo contracts.
#include "modulo/contratos/BorrarContratos.h"
#include "modulo/contratos/IncongruenciasCancelacion.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvFormContainer.h"
#include "tests/fixture/controles.h"
#include "tests/modulo/contratos/principal_prueba.h"

#include <QAction>
#include <QCoreApplication>
#include <QCheckBox>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using tarvo::test::Control;
using ui::Answer;
using ui::DialogService;

namespace {

// Opens the real main window with the demo contracts, and prepares the data with direct SQL, as
// another user or an earlier session would have left it.
class DepuracionTest : public PrincipalPrueba {
protected:
    void SetUp() override {
        // The base class goes first, because the next line already uses the main window.
        PrincipalPrueba::SetUp();
        principal_->resize(1100, 700);
        arrancarConContratosDemo();
    }
    // Registers the two windows that these tests open through the main window's menu.
    void registrarVentanas() override {
        RegistrarBorrarContratos();
        RegistrarIncongruenciasCancelacion();
    }

    // Identifiers of the stored contracts, marked as deleted or not, in ascending order, so
    // ids[0], ids[1] and so on name the same contracts throughout a test.
    QList<int> contratos() {
        QList<int> r;
        for (const QVector<QVariant> &f :
             consultar(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA ORDER BY 1")))
            r << f.value(0).toInt();
        return r;
    }
    // Rows of a contract's periods and of what hangs from them.
    struct Cuenta {
        // The order of these members is the order of the counts in cuenta() and of the literal
        // with five zeros; a new table has to be added in the same position in each.
        int cabeceras, periodos, lineas, vencimientos, envios;
        // Compares every member, so one comparison covers the header and its four kinds of
        // dependent rows.
        bool operator==(const Cuenta &) const = default;
    };
    // The argument is the end of an SQL condition, not an identifier: "= 5" counts one contract,
    // "<> 5" the others and "IS NOT NULL" the whole database.
    Cuenta cuenta(const QString &contratos) {
        // Lines, due dates and shipments are tied to a period and not to the contract, so their
        // condition goes through the periods of the contracts chosen.
        const QString fichas = QStringLiteral(
                                   " WHERE IDCONTRATOSFICHA IN (SELECT IDCONTRATOSFICHA FROM CONTRATOSFICHA "
                                   "WHERE IDCONTRATOSCABECERA %1)")
                                   .arg(contratos);
        return {contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA ") + contratos),
                contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA ") + contratos),
                contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN") + fichas),
                contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS") + fichas),
                contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSENVIOS") + fichas)};
    }
    // Adds a shipment to one period of the contract, taking the client from its header. The id
    // must not be in use, and a contract without periods gets no row, since the insert is fed by a
    // select.
    void anadirEnvio(int contrato, int id) {
        db().executeImmediate(
            QStringLiteral("INSERT INTO CONTRATOSENVIOS (IDENVIOS, IDCONTRATOSFICHA, IDCLIENTE) SELECT FIRST 1 %1, "
                           "F.IDCONTRATOSFICHA, "
                           "C.IDCLIENTE FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = "
                           "F.IDCONTRATOSCABECERA WHERE C.IDCONTRATOSCABECERA = %2")
                .arg(id)
                .arg(contrato));
    }
    // Opens the purge window by its menu item, as a user would. The result is null when the active
    // form is of another class, so the tests assert it before using it.
    TFormBorrarContratos *abrirBorrar() {
        principal_->AccionMenu(QStringLiteral("Utilidades/Borrar Contratos"))->trigger();
        return qobject_cast<TFormBorrarContratos *>(principal_->FormContainer()->ActiveForm());
    }
    // Collects a column as the user sees it, using the display text and not the stored value. It
    // moves the cursor through the whole dataset and leaves it on the first row.
    static QStringList codigos(db::DataSet &d, const QString &campo) {
        QStringList r;
        d.first();
        while (!d.eof()) {
            r << d.fieldByName(campo).displayText();
            d.next();
        }
        d.first();
        return r;
    }
};

// Marks a single contract and checks what its row shows, then moves it to another company and
// checks that an empty list leaves both buttons without effect.
TEST_F(DepuracionTest, TheListShowsOnlyTheMarkedContractsOfTheCompanyWithTheirTexts) {
    const QList<int> ids = contratos();
    ASSERT_GE(ids.size(), 3);
    // User 2 exists in the demo data and 777 does not, so one update covers both the name found
    // and the name missing.
    db().executeImmediate(QStringLiteral("UPDATE CONTRATOSCABECERA SET BORRADO = 1, CANCELADO = 1, USUARIOALTA = 2, "
                                         "USUARIOMODIFICACION = 777 WHERE IDCONTRATOSCABECERA = %1")
                              .arg(ids[0]));
    TFormBorrarContratos *w = abrirBorrar();
    ASSERT_NE(w, nullptr) << dialogos().join('\n').toStdString();
    db::DataSet &q = w->qListaBorrados;
    ASSERT_TRUE(q.active());
    // One row among three or more contracts: those without the mark are left out.
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).asInteger(), ids[0]);
    EXPECT_EQ(q.fieldByName(QStringLiteral("CANCELADO")).displayText(), QStringLiteral("Si"));
    const QString usuario2 = valor(QStringLiteral("SELECT USUARIO FROM USUARIOS WHERE IDUSUARIOS = 2")).toString();
    // An empty name here would make the comparison below pass without any name having been looked
    // up.
    ASSERT_FALSE(usuario2.isEmpty());
    EXPECT_EQ(q.fieldByName(QStringLiteral("USUARIOALTA")).displayText(), usuario2);
    EXPECT_EQ(q.fieldByName(QStringLiteral("USUARIOMODIFICACION")).displayText(), QString());  // no such user
    EXPECT_TRUE(Control<QCheckBox>(w, "CheckBoxPreguntar")->isChecked());

    // Moved to a type of another company, the contract leaves the list.
    db().executeImmediate(
        QStringLiteral("UPDATE CONTRATOSTIPOS SET EMPRESA = 2 WHERE IDCONTRATOSTIPOS = "
                       "(SELECT IDCONTRATOSTIPOS FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = %1)")
            .arg(ids[0]));
    // Showing the form again reads the list, which is how it learns of the change just made behind
    // it.
    w->FormShow();
    EXPECT_EQ(q.recordCount(), 0);
    // With nothing listed both buttons change nothing and ask nothing.
    const Cuenta todo = cuenta(QStringLiteral("IS NOT NULL"));
    Control<QPushButton>(w, "BotonEliminar")->click();
    Control<QPushButton>(w, "BotonRestaurar")->click();
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
    EXPECT_EQ(cuenta(QStringLiteral("IS NOT NULL")), todo);
    // The mark must also still be there: a restore would not alter the counts of rows.
    EXPECT_EQ(
        contar(QStringLiteral("SELECT BORRADO FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = %1").arg(ids[0])), 1);
}

// Purges one contract and compares the row counts of that contract and of the others before and
// after, so a deletion that falls short or goes too far is noticed in either count.
TEST_F(DepuracionTest, DeletingRemovesTheWholeContractAndKeepsTheRest) {
    const QList<int> ids = contratos();
    ASSERT_GE(ids.size(), 3);
    const int victima = ids[1];
    // Both the victim and another contract get a shipment, so the test sees that the first is
    // deleted and the second kept.
    anadirEnvio(victima, 900001);
    anadirEnvio(ids[0], 900002);
    db().executeImmediate(
        QStringLiteral("UPDATE CONTRATOSCABECERA SET BORRADO = 1 WHERE IDCONTRATOSCABECERA = %1").arg(victima));
    const QString deVictima = QStringLiteral("= %1").arg(victima);
    const QString delResto = QStringLiteral("<> %1").arg(victima);
    const Cuenta antes = cuenta(deVictima);
    ASSERT_EQ(antes.cabeceras, 1);
    // Each table must hold something of the victim beforehand; a count that was already 0 would
    // prove nothing about the deletion.
    ASSERT_GT(antes.periodos, 0);
    ASSERT_GT(antes.lineas, 0);
    ASSERT_GT(antes.vencimientos, 0);
    ASSERT_GT(antes.envios, 0);
    const Cuenta resto = cuenta(delResto);

    TFormBorrarContratos *w = abrirBorrar();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->qListaBorrados.recordCount(), 1);

    // Asked first: Cancel keeps it, OK deletes it.
    DialogService::instance().setScript({Answer::Cancel});
    Control<QPushButton>(w, "BotonEliminar")->click();
    EXPECT_EQ(cuenta(deVictima), antes);
    EXPECT_EQ(dialogos(), QStringList{QStringLiteral("¿Eliminar? | ¿Desea eliminar el contrato para siempre?")});
    DialogService::instance().setScript({Answer::OK});
    Control<QPushButton>(w, "BotonEliminar")->click();
    // Committed for everyone by the reload of the list.
    EXPECT_EQ(cuenta(deVictima), (Cuenta{0, 0, 0, 0, 0}));
    EXPECT_EQ(cuenta(delResto), resto);
    EXPECT_EQ(w->qListaBorrados.recordCount(), 0);
}

// Turns the question off and deletes two contracts: the first goes at once, and the second fails
// because another transaction holds its due dates.
TEST_F(DepuracionTest, WithoutTheQuestionAClickDeletesAtOnceAndAFailureIsReportedAndUndone) {
    const QList<int> ids = contratos();
    ASSERT_GE(ids.size(), 3);
    db().executeImmediate(
        QStringLiteral("UPDATE CONTRATOSCABECERA SET BORRADO = 1 WHERE IDCONTRATOSCABECERA IN (%1, %2)")
            .arg(ids[0])
            .arg(ids[2]));
    // Another user holds a due date of the second one (an edit not yet
    // committed), so its deletion fails as a whole.
    fb::Transaction otro(&db());
    otro.start();
    fb::Statement bloqueo(&db(), &otro);
    // Setting the amount to itself changes no value but still writes the rows, and Firebird then
    // keeps other transactions from changing or deleting them until this one ends.
    bloqueo.prepare(QStringLiteral("UPDATE CONTRATOSVENCIMIENTOS SET IMPORTE = IMPORTE WHERE IDCONTRATOSFICHA IN "
                                   "(SELECT IDCONTRATOSFICHA FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1)")
                        .arg(ids[2]));
    bloqueo.execute();
    // Taken while the rows are held: the update has not altered how many there are, so this is
    // what must remain after the failed deletion.
    const Cuenta retenido = cuenta(QStringLiteral("= %1").arg(ids[2]));
    TFormBorrarContratos *w = abrirBorrar();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->qListaBorrados.recordCount(), 2);
    Control<QCheckBox>(w, "CheckBoxPreguntar")->setChecked(false);
    // The button acts on the current row, so the contract that is free to be deleted has to be
    // selected first.
    ASSERT_TRUE(w->qListaBorrados.locate(QStringLiteral("IDCONTRATOSCABECERA"), ids[0]));
    Control<QPushButton>(w, "BotonEliminar")->click();
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
    EXPECT_EQ(cuenta(QStringLiteral("= %1").arg(ids[0])).cabeceras, 0);
    // Only the held contract is left in the list, so the next click falls on it.
    ASSERT_EQ(w->qListaBorrados.recordCount(), 1);

    // This answer is for the error message; with the box unchecked no question is asked.
    DialogService::instance().setScript({Answer::OK});
    Control<QPushButton>(w, "BotonEliminar")->click();
    const QStringList vistos = dialogos();
    ASSERT_EQ(vistos.size(), 1);
    // Only the beginning is compared, because the text of the database error comes after it.
    EXPECT_TRUE(
        vistos[0].startsWith(QStringLiteral("Error al Borrar | Ocurrió un error al borrar el contrato, vuelva a "
                                            "entrar y compruebe el estado del contrato. Error: ")))
        << vistos[0].toStdString();
    // Nothing of it went: header, periods, lines and due dates all stay.
    DatosSesion->IBTransaccion.commitRetaining();
    EXPECT_EQ(cuenta(QStringLiteral("= %1").arg(ids[2])), retenido);
    EXPECT_EQ(w->qListaBorrados.recordCount(), 1);
    // Releases the held due dates; until here the transaction had to stay open for the deletion to
    // fail.
    otro.rollback();
}

// Restoring asks nothing: it sets the mark back to 0, leaves the contract's rows as they were and
// takes it out of the list.
TEST_F(DepuracionTest, RestoringPutsTheContractBackInTheLists) {
    const QList<int> ids = contratos();
    ASSERT_GE(ids.size(), 2);
    db().executeImmediate(
        QStringLiteral("UPDATE CONTRATOSCABECERA SET BORRADO = 1 WHERE IDCONTRATOSCABECERA = %1").arg(ids[1]));
    const Cuenta antes = cuenta(QStringLiteral("= %1").arg(ids[1]));
    TFormBorrarContratos *w = abrirBorrar();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->qListaBorrados.recordCount(), 1);
    Control<QPushButton>(w, "BotonRestaurar")->click();
    EXPECT_TRUE(DialogService::instance().record().isEmpty()) << dialogos().join('\n').toStdString();
    EXPECT_EQ(
        contar(QStringLiteral("SELECT BORRADO FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = %1").arg(ids[1])), 0);
    EXPECT_EQ(cuenta(QStringLiteral("= %1").arg(ids[1])), antes);
    EXPECT_EQ(w->qListaBorrados.recordCount(), 0);
    Control<QPushButton>(w, "BotonCerrar")->click();
    // Gives the event loop a turn, so that events queued by the closing are handled before the
    // active form is looked at.
    QCoreApplication::processEvents();
    // The cast gives null both when no form is active and when the active one is of another class;
    // either way the purge window is no longer in front.
    EXPECT_EQ(qobject_cast<TFormBorrarContratos *>(principal_->FormContainer()->ActiveForm()), nullptr);
}

// The list was read; meanwhile another user restored the contract (it is in
// use again) or purged it. Neither button then touches it: the window says so
// and reads the list again. Each button against each change of the other user.
TEST_F(DepuracionTest, UnContratoQueOtroUsuarioRestauroOEliminoNoSeTocaYSeDice) {
    const QList<int> ids = contratos();
    ASSERT_GE(ids.size(), 4);
    // One clash between two users: the button pressed here and the statement the other one has run
    // in the meantime, with %1 standing for the contract.
    struct Caso {
        const char *nombre;
        bool eliminar;  // this user's button: "Eliminar" or "Restaurar"
        const char *otro;
    };
    const Caso casos[] = {
        {"eliminar el restaurado", true, "UPDATE CONTRATOSCABECERA SET BORRADO = 0 WHERE IDCONTRATOSCABECERA = %1"},
        {"eliminar el eliminado", true, "DELETE FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = %1"},
        {"restaurar el eliminado", false, "DELETE FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = %1"},
        {"eliminar el de otra empresa", true,
         "UPDATE CONTRATOSCABECERA SET IDCONTRATOSTIPOS = 902 WHERE IDCONTRATOSCABECERA = %1"},
    };
    // A type of the second company, for the contract another user moves there.
    db().executeImmediate(
        QStringLiteral("INSERT INTO CONTRATOSTIPOS (IDCONTRATOSTIPOS, EMPRESA, CODIGO, NOMBRE, "
                       "IDSERIEALBARAN, IDARTICULOPRINCIPAL, IDALMACENFICHA) VALUES (902, 2, 'ZZ2', "
                       "'Pruebas', 1, 1, 1)"));
    // Each case takes the next contract, so one deleted or moved in an earlier round is not used
    // again.
    int n = 0;
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const int id = ids[n++];
        // The order matters: the contract is marked, the window reads it into its list, and only
        // then does the other user change it. With the change made earlier the row would not be
        // listed and there would be nothing to test.
        db().executeImmediate(
            QStringLiteral("UPDATE CONTRATOSCABECERA SET BORRADO = 1 WHERE IDCONTRATOSCABECERA = %1").arg(id));
        TFormBorrarContratos *w = abrirBorrar();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(w->qListaBorrados.locate(QStringLiteral("IDCONTRATOSCABECERA"), id));
        db().executeImmediate(QString::fromLatin1(c.otro).arg(id));
        // Counted after the other user's change and before the click, so any later difference
        // comes from the button.
        const Cuenta despuesDelOtro = cuenta(QStringLiteral("= %1").arg(id));
        DialogService::instance().clearRecord();
        // Two answers cover the longest path, the question before deleting and then the notice;
        // restoring asks no question.
        DialogService::instance().setScript({Answer::OK, Answer::OK});
        (c.eliminar ? Control<QPushButton>(w, "BotonEliminar") : Control<QPushButton>(w, "BotonRestaurar"))->click();
        // Makes permanent anything the click may have left pending, so that the count below would
        // reveal it.
        DatosSesion->IBTransaccion.commitRetaining();
        // What the other user left stands: restored with all its rows, or gone.
        EXPECT_EQ(cuenta(QStringLiteral("= %1").arg(id)), despuesDelOtro);
        const QStringList vistos = dialogos();
        // The notice is searched for among the messages and not compared with the whole list,
        // because the delete button also leaves its question there.
        EXPECT_TRUE(vistos.contains(QStringLiteral(
            "Aviso | Otro usuario ha restaurado, eliminado o pasado a otra empresa el contrato desde que se cargó la "
            "lista: no se ha cambiado nada. La lista se lee de nuevo.")))
            << vistos.join('\n').toStdString();
        EXPECT_FALSE(w->qListaBorrados.locate(QStringLiteral("IDCONTRATOSCABECERA"), id));
        // Closing the window lets the next round open it anew, with a list read after its own
        // contract is marked.
        Control<QPushButton>(w, "BotonCerrar")->click();
        QCoreApplication::processEvents();
    }
}

// Builds three cancelled contracts of which only the first has periods after a marked one, and
// checks the rows, their order and their texts.
TEST_F(DepuracionTest, TheIncongruenceListShowsCancelledContractsWithLaterPeriods) {
    const QList<int> ids = contratos();
    ASSERT_GE(ids.size(), 3);
    // The years are relative to today because the marks below look for the demo periods under the
    // current year.
    const int anio = QDate::currentDate().year();
    // Contract A: cancelled in its first period, with two later ones; a name
    // longer than its column. Contract B: cancelled in its last period. Contract
    // C: cancelled without a marked period.
    auto periodoMas = [&](int contrato, int idNuevo, int anioNuevo) {
        db().executeImmediate(
            QStringLiteral(
                "INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, FECHAFIN, "
                "IDSERIE) "
                "SELECT FIRST 1 IDCONTRATOSCABECERA, %1, %2, FECHAINICIO, FECHAFIN, IDSERIE FROM CONTRATOSFICHA "
                "WHERE IDCONTRATOSCABECERA = %3")
                .arg(idNuevo)
                .arg(anioNuevo)
                .arg(contrato));
    };
    periodoMas(ids[0], 800001, anio + 1);
    periodoMas(ids[0], 800002, anio + 2);
    // The added period is earlier than the marked one, so the contract has two periods and still
    // none after its cancellation.
    periodoMas(ids[1], 800003, anio - 1);
    // The name has 54 characters and the list is expected to keep the first 35, "Contrato de
    // nombre muy largo que no".
    const QString largo = QStringLiteral("Contrato de nombre muy largo que no cabe en su columna");
    db().executeImmediate(QStringLiteral("UPDATE CONTRATOSCABECERA SET CANCELADO = 1, FECHACANCELACION = '2024-03-15', "
                                         "NOMBRE = '%1' WHERE IDCONTRATOSCABECERA = %2")
                              .arg(largo)
                              .arg(ids[0]));
    db().executeImmediate(
        QStringLiteral("UPDATE CONTRATOSCABECERA SET CANCELADO = 1 WHERE IDCONTRATOSCABECERA IN (%1, %2)")
            .arg(ids[1])
            .arg(ids[2]));
    // Marks the current and the next year in the first contract and the current year in the
    // second. The third gets no mark. QString::arg replaces both places of %2, so the current year
    // is passed once.
    db().executeImmediate(QStringLiteral("UPDATE CONTRATOSFICHA SET CANCELACION_EN_PERIODO = 1 WHERE "
                                         "(IDCONTRATOSCABECERA = %1 AND ANIO IN (%2, %3)) OR "
                                         "(IDCONTRATOSCABECERA = %4 AND ANIO = %2)")
                              .arg(ids[0])
                              .arg(anio)
                              .arg(anio + 1)
                              .arg(ids[1]));

    principal_->AccionMenu(QStringLiteral("Utilidades/Detectar incongruencias en la cancelación"))->trigger();
    auto *w = qobject_cast<TFormIncongruenciasCancelacion *>(principal_->FormContainer()->ActiveForm());
    ASSERT_NE(w, nullptr) << dialogos().join('\n').toStdString();
    db::DataSet &rx = w->rxIncongruenciasCancelacion;
    // Both rows belong to the first contract, one for each marked period, this year and the next,
    // since its last period is two years ahead. The second contract's mark is on its last period
    // and the third has none.
    ASSERT_EQ(rx.recordCount(), 2);
    const QString codigo =
        valor(QStringLiteral("SELECT CODIGO FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = %1").arg(ids[0]))
            .toString()
            .trimmed();
    EXPECT_EQ(codigos(rx, QStringLiteral("CodContrato")), (QStringList{codigo, codigo}));
    EXPECT_EQ(codigos(rx, QStringLiteral("NombreContrato")), (QStringList{largo.left(35), largo.left(35)}));
    // The latest cancelled period first.
    EXPECT_EQ(codigos(rx, QStringLiteral("PeriodoCancelacion")),
              (QStringList{QString::number(anio + 1), QString::number(anio)}));
    // Both rows show the same last period, because it is the maximum of the contract and does not
    // depend on the marked period.
    EXPECT_EQ(codigos(rx, QStringLiteral("PeriodoMaximoGenerado")),
              (QStringList{QString::number(anio + 2), QString::number(anio + 2)}));
    // value(0) gives an empty text if the list has no rows, so the check fails instead of reading
    // outside the list.
    EXPECT_EQ(codigos(rx, QStringLiteral("FechaCancelacion")).value(0), QStringLiteral("15/03/2024"));
    EXPECT_EQ(rx.recNo(), 1);
}

}  // namespace
