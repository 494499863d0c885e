// Billing one due date from the contract window, unbilling it, the delivery
// note viewer, the cancellation and its withdrawal, the invoice text and the
// colouring of the distribution-address list.
#include "modulo/contratos/CancelarContratosFechas.h"
#include "modulo/contratos/ContratosCabecera.h"
#include "modulo/contratos/ContratosConceptos.h"
#include "modulo/contratos/ContratosDirecciones.h"
#include "modulo/contratos/ContratosListaEnvios.h"
#include "modulo/contratos/ContratosVencimientos.h"
#include "modulo/contratos/FacturarVencimiento.h"
#include "modulo/contratos/MostrarDatosContrato.h"
#include "modulo/contratos/MostrarTextoFactura.h"
#include "plataforma/ui/navigator.h"
#include "plataforma/ui/pages.h"
#include "qvlib/qvButton.h"
#include "qvlib/qvRadioGroup.h"
#include "tests/fixture/fallos.h"
#include "tests/modulo/contratos/contratos_prueba.h"
#include "tests/fixture/controles.h"
#include "tests/modulo/datos/interior_datoscomunes.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QPlainTextEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

#include <functional>

using tarvo::test::Control;

using ui::Answer;
using ui::DialogService;

namespace {

// The tests work through the contract window: they put it on a demo contract, queue dialog answers
// with Modal, call the tab's own click handler and compare the datasets on screen with what SQL
// reads. Since handlers act on the current row, a test keeps the ids it needs and locates them
// again after an operation.
class FacturarTest : public ContratosVentanaTest {
protected:
    // Delivery notes are counted without any filter, so the tests compare with an earlier count
    // instead of a fixed number.
    int notas() { return contar(QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA")); }
    // The reference is to the field of the dataset, not to a copy of its value. What it reads
    // follows the cursor, so a value needed after a move or a refresh must be kept first.
    db::Field &ven(const char *n) { return comunes_->tVencimientos.fieldByName(QLatin1String(n)); }
    // The window on DEMO-002 in edit, on its tab "Vencimientos", on its first due date.
    void alPrimerVencimiento() {
        // The order matters: the contract must be on screen before it is put in edit, and billing
        // does nothing outside edit, as another test here shows.
        w = abrir();
        irA(QStringLiteral("DEMO-002"));
        modificar();
        w->SeleccionarPestanaDatos(Control<TPestanaVencimientos>(w, "TabSheetVencimientos"));
        comunes_->tVencimientos.first();
        // The starting row must be unbilled, because the same button bills or unbills depending on
        // it. A fatal assertion in a helper leaves the helper alone, not the test that called it.
        ASSERT_EQ(ven("FACTURADO").asInteger(), 0);
    }
    // "Generar Texto" in the invoice-text dialog, then "Cancelar": the text it proposed.
    QString textoGenerado() {
        QString generado;
        Modal([&](QDialog &d) {
            d.show();
            Pulsar(d, "BotonGenerarTexto");
            // The text has to be read between the two buttons, since cancelling the dialog puts
            // the former text back in the field.
            generado = per("TEXTOFACTURA").asString();
            return Pulsar(d, "BotonCancelar");
        });
        Control<TPestanaConceptos>(w, "TabSheetDatos")->BotonTextoFacturaClick();
        return generado;
    }
    // Null until a test or its SetUp calls abrir, so the helpers that use it need the window
    // opened first.
    TFormMantenimientoContratos *w = nullptr;
};

TEST_F(FacturarTest, FacturarUnVencimientoCreaSuAlbaranConLaFechaDelVencimientoOLaElegida) {
    alPrimerVencimiento();
    const int antes = notas();
    // The date and the id are taken before anything is billed, while the cursor is surely on this
    // due date. The id then serves to find the row again and to ask the database for it.
    const QDate fecha = ven("FECHAVENCIMIENTO").asDate();
    const int id = ven("IDCONTRATOSVENCIMIENTOS").asInteger();
    // The dialog opens on "only mark" with today's date; cancelling changes nothing.
    Modal([&](QDialog &d) {
        auto &f = static_cast<TFormFacturarVencimiento &>(d);
        EXPECT_TRUE(Control<QRadioButton>(f, "rbMarcarFacturado")->isChecked());
        EXPECT_FALSE(Control<QCheckBox>(f, "CheckBoxCambiarFecha")->isChecked());
        EXPECT_EQ(Control<QDateEdit>(f, "DateTimePickerVenciDia")->date(), Ahora().date());
        return Pulsar(d, "BotonCancelar");
    });
    Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->BotonFacturarVenciClick();
    EXPECT_EQ(notas(), antes);
    EXPECT_EQ(
        contar(
            QStringLiteral("SELECT FACTURADO FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = %1").arg(id)),
        0);
    // With the note, dated on the due date whatever the picker says.
    comunes_->tVencimientos.locate(QStringLiteral("IDCONTRATOSVENCIMIENTOS"), id);
    Modal([&](QDialog &d) {
        auto &f = static_cast<TFormFacturarVencimiento &>(d);
        Control<QRadioButton>(f, "rbMarcaryAlbaranar")->setChecked(true);
        // The picker gets a date on purpose while the change-date box stays unticked. The note
        // must ignore 05/05/2024 and carry the due date's own date.
        Control<QDateEdit>(f, "DateTimePickerVenciDia")->setDate(QDate(2024, 5, 5));
        return Pulsar(d, "BotonAceptar");
    });
    Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->BotonFacturarVenciClick();
    ASSERT_EQ(notas(), antes + 1) << dialogos().join('\n').toStdString();
    // The text is filled in two steps. QString::arg replaces the lowest marker present, so the id
    // goes into %1 now and leaves %2 as the lowest, which the later arg fills with the wanted
    // column.
    const QString delVencimiento = QStringLiteral(
                                       "SELECT %2 FROM ALBARANESVENTA A JOIN CONTRATOSVENCIMIENTOS V ON V.IDALBARAN = "
                                       "A.IDALBARANESVENTA WHERE V.IDCONTRATOSVENCIMIENTOS = %1")
                                       .arg(id);
    EXPECT_EQ(valor(delVencimiento.arg(QStringLiteral("A.FECHAALBARAN"))).toDateTime().date(), fecha);
    EXPECT_EQ(
        contar(
            QStringLiteral("SELECT FACTURADO FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = %1").arg(id)),
        1);
    EXPECT_TRUE(Control<QPushButton>(w, "TabSheetVencimientos/BotonVerAlbaran")->isEnabled());
    // The button's caption follows the state of the current row: once billed, the same button
    // offers the opposite operation.
    EXPECT_EQ(Control<QPushButton>(w, "TabSheetVencimientos/BotonFacturarVenci")->text(),
              QStringLiteral("Desfacturar Vencimiento"));
    // The next due date with the date changed.
    comunes_->tVencimientos.locate(QStringLiteral("IDCONTRATOSVENCIMIENTOS"), id);
    // The cursor is first put back on the billed row, so that next surely lands on the due date
    // that follows it.
    comunes_->tVencimientos.next();
    const int otro = ven("IDCONTRATOSVENCIMIENTOS").asInteger();
    Modal([&](QDialog &d) {
        auto &f = static_cast<TFormFacturarVencimiento &>(d);
        Control<QRadioButton>(f, "rbMarcaryAlbaranar")->setChecked(true);
        Control<QCheckBox>(f, "CheckBoxCambiarFecha")->setChecked(true);
        // The same date as before, now with the box ticked: this time the note must take
        // 05/05/2024 instead of the due date.
        Control<QDateEdit>(f, "DateTimePickerVenciDia")->setDate(QDate(2024, 5, 5));
        return Pulsar(d, "BotonAceptar");
    });
    Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->BotonFacturarVenciClick();
    const QString delOtro =
        QStringLiteral(
            "SELECT A.FECHAALBARAN FROM ALBARANESVENTA A JOIN CONTRATOSVENCIMIENTOS V ON V.IDALBARAN = "
            "A.IDALBARANESVENTA WHERE V.IDCONTRATOSVENCIMIENTOS = %1")
            .arg(otro);
    EXPECT_EQ(valor(delOtro).toDateTime().date(), QDate(2024, 5, 5));
}

TEST_F(FacturarTest, DesfacturarConservaElAlbaranYVolverAFacturarSoloMarca) {
    alPrimerVencimiento();
    const int id = ven("IDCONTRATOSVENCIMIENTOS").asInteger();
    Modal([&](QDialog &d) {
        Control<QRadioButton>(d, "rbMarcaryAlbaranar")->setChecked(true);
        return Pulsar(d, "BotonAceptar");
    });
    Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->BotonFacturarVenciClick();
    const int conAlbaran = notas();
    // The note's id is kept as the reference for the rest of the test: unbilling must leave this
    // same link on the due date.
    const QVariant albaran =
        valor(QStringLiteral("SELECT IDALBARAN FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = %1").arg(id));
    ASSERT_FALSE(albaran.isNull());
    // Unbilling asks with the note's warning and keeps the link.
    DialogService::instance().clearRecord();
    DialogService::instance().setScript({Answer::OK});
    Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->BotonFacturarVenciClick();
    ASSERT_EQ(DialogService::instance().record().size(), 1);
    // The start of the text is what tells this question from the one for a due date without a
    // note.
    EXPECT_TRUE(DialogService::instance().record().first().text.startsWith(
        QStringLiteral("El vencimiento ya tiene un Albarán")));
    EXPECT_EQ(
        contar(
            QStringLiteral("SELECT FACTURADO FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = %1").arg(id)),
        0);
    EXPECT_EQ(
        valor(QStringLiteral("SELECT IDALBARAN FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = %1").arg(id)),
        albaran);
    EXPECT_TRUE(Control<QPushButton>(w, "TabSheetVencimientos/BotonVerAlbaran")->isEnabled());
    // Billing it again cannot make a second note.
    bool ofrecido = true;
    // The flag starts as true, so a dialog that never opened would fail the later check instead of
    // passing it unnoticed.
    Modal([&](QDialog &d) {
        auto &f = static_cast<TFormFacturarVencimiento &>(d);
        ofrecido = Control<QRadioButton>(f, "rbMarcaryAlbaranar")->isEnabled();
        // In Qt a disabled radio button can still be checked from code. The test does so to prove
        // that the form makes no second note even when that choice is set, not merely that the
        // option is greyed out.
        Control<QRadioButton>(f, "rbMarcaryAlbaranar")->setChecked(true);
        return Pulsar(d, "BotonAceptar");
    });
    Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->BotonFacturarVenciClick();
    EXPECT_FALSE(ofrecido);
    EXPECT_EQ(notas(), conAlbaran);
    EXPECT_EQ(
        contar(
            QStringLiteral("SELECT FACTURADO FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = %1").arg(id)),
        1);
}

// The window shows the due date billed without a note; meanwhile another user
// unbilled it and a billing run billed it with a note. "Desfacturar" then
// leaves it as it is (billed, with that note) and says so.
TEST_F(FacturarTest, DesfacturarLoQueOtroUsuarioFacturoConSuAlbaranNoLoToca) {
    alPrimerVencimiento();
    const int id = ven("IDCONTRATOSVENCIMIENTOS").asInteger();
    Modal([&](QDialog &d) {
        Control<QRadioButton>(d, "rbMarcarFacturado")->setChecked(true);
        return Pulsar(d, "BotonAceptar");
    });
    Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->BotonFacturarVenciClick();
    ASSERT_EQ(ven("FACTURADO").asInteger(), 1);
    // Both conditions are the starting point of the conflict: the window must believe the due date
    // is billed and has no note.
    ASSERT_TRUE(ven("IDALBARAN").isNull());
    // That mark stored, as the contract's "Grabar" stores it.
    DatosSesion->IBTransaccion.commitRetaining();
    // Any existing note serves to play the other user's, because the test checks the link and not
    // the note's contents.
    const QVariant nota = valor(QStringLiteral("SELECT FIRST 1 IDALBARANESVENTA FROM ALBARANESVENTA ORDER BY 1"));
    ASSERT_FALSE(nota.isNull());
    // The change goes straight to the database, so the window's dataset still holds a null
    // IDALBARAN. FACTURADO stays at 1 on both sides, so a comparison of that column alone would
    // not notice the other user's work.
    db().executeImmediate(QStringLiteral("UPDATE CONTRATOSVENCIMIENTOS SET IDALBARAN = %1 WHERE "
                                         "IDCONTRATOSVENCIMIENTOS = %2")
                              .arg(nota.toInt())
                              .arg(id));
    DialogService::instance().clearRecord();
    // Two answers are scripted: one for the question about unbilling and one for the notice that
    // nothing was changed.
    DialogService::instance().setScript({Answer::OK, Answer::OK});
    Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->BotonFacturarVenciClick();
    const auto &vistos = DialogService::instance().record();
    ASSERT_EQ(vistos.size(), 2);
    EXPECT_EQ(vistos[1].text, QStringLiteral("Otro usuario ha facturado, desfacturado o borrado el vencimiento desde "
                                             "que se leyó: no se ha cambiado."));
    EXPECT_EQ(
        contar(
            QStringLiteral("SELECT FACTURADO FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = %1").arg(id)),
        1);
    EXPECT_EQ(
        valor(QStringLiteral("SELECT IDALBARAN FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSVENCIMIENTOS = %1").arg(id)),
        nota);
    // The tab shows what that user left.
    EXPECT_EQ(ven("IDALBARAN").asInteger(), nota.toInt());
}

TEST_F(FacturarTest, FueraDeEdicionNoSeFacturaYSinAlbaranNoHayNadaQueVer) {
    w = abrir();
    irA(QStringLiteral("DEMO-002"));
    w->SeleccionarPestanaDatos(Control<TPestanaVencimientos>(w, "TabSheetVencimientos"));
    // The window was not put in edit, so this click must open no dialog and leave no message. The
    // single message counted below then belongs to the note button.
    Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->BotonFacturarVenciClick();
    EXPECT_TRUE(modales_.isEmpty());
    EXPECT_FALSE(Control<QPushButton>(w, "TabSheetVencimientos/BotonVerAlbaran")->isEnabled());
    Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->BotonVerAlbaranClick();
    ASSERT_EQ(DialogService::instance().record().size(), 1);
    EXPECT_EQ(DialogService::instance().record().first().title, QStringLiteral("No hay Albaran"));
    // A billed one shows its note, with the note's queries open only meanwhile.
    irA(QStringLiteral("DEMO-001"));
    w->SeleccionarPestanaDatos(Control<TPestanaVencimientos>(w, "TabSheetVencimientos"));
    comunes_->tVencimientos.first();
    bool abiertas = false;
    // The state of the queries is caught inside the dialog's handler, because by the time the
    // click returns they are closed again and could not be seen open.
    Modal([&](QDialog &) {
        abiertas =
            Interior::qCabeceraAlbaranVenta(*comunes_).active() && !Interior::qLineasAlbaranVenta(*comunes_).isEmpty();
        return int(QDialog::Accepted);
    });
    Control<TPestanaVencimientos>(w, "TabSheetVencimientos")->BotonVerAlbaranClick();
    // QList::value gives an empty string when the list has no such element, so a dialog that never
    // opened fails the comparison instead of breaking the access.
    EXPECT_EQ(modales_.value(0), QStringLiteral("FormVerAlbaran"));
    EXPECT_TRUE(abiertas);
    EXPECT_FALSE(Interior::qCabeceraAlbaranVenta(*comunes_).active());
}

// Cancelling goes through up to three dialogs: the contract's data, the dates and the
// recalculation. The later two open from a button inside the first, so a test queues the answers
// in that order and then opens the contract's data once.
class CancelacionTest : public FacturarTest {
protected:
    // Gives a subquery in brackets and not an id, so it can be joined after an equals sign in a
    // larger statement. The code is put between quotes as it comes, which suits the fixed codes
    // the tests pass.
    QString idContrato(const char *codigo) {
        return QStringLiteral("(SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = '%1')")
            .arg(QLatin1String(codigo));
    }
    // Answers the date dialog with an item (and a date for the third) and a cause.
    void fechas(int item, const QDate &fecha, const QString &causa) {
        // Captured by copy, because the dialog opens after this function has returned.
        Modal([=](QDialog &d) {
            auto &f = static_cast<TFormCancelarContratosFechas &>(d);
            f.show();
            // In these tests item 0 cancels as of today, item 1 at the next period and item 2 on
            // the date of the picker. With the first two the date passed in is of no consequence.
            Control<TqvRadioGroup>(f, "RadioGroupFecha")->setItemIndex(item);
            Control<QDateEdit>(f, "DateTimePickerFecha")->setDate(fecha);
            Control<QPlainTextEdit>(f, "MemoCausa")->setPlainText(causa);
            // In this dialog the button named BotonCancelar carries out the cancellation of the
            // contract; leaving without cancelling is BotonSalir.
            const int r = Pulsar(d, "BotonCancelar");
            f.hide();
            return r;
        });
    }
};

TEST_F(CancelacionTest, CancelarProrrateaLosVencimientosYMarcaElPeriodoYDescancelarQuitaLaMarca) {
    w = abrir();
    irA(QStringLiteral("DEMO-002"));
    modificar();
    // Quarterly from 15/03/2024: due dates on the 15th of March, June, September and December.
    // The dialogs come in this order: the contract's data, the dates, the recalculation.
    Modal([&](QDialog &d) {
        auto &m = static_cast<TFormMostrarDatos &>(d);
        m.show();
        // The dates and the recalculation run inside this call. When it returns, this first dialog
        // is still open and already shows the contract as cancelled, which the next two checks
        // rely on.
        m.BotonCancelarClick();
        EXPECT_EQ(Control<QAbstractButton>(m, "BotonCancelar")->text(), QStringLiteral("DesCancelar"));
        // isVisibleTo asks whether the panel would show along with the dialog, so the answer does
        // not depend on whether the dialog itself is on screen.
        EXPECT_TRUE(Control<QWidget>(m, "PanelCancelado")->isVisibleTo(&m));
        return Pulsar(d, "BotonCerrar");
    });
    // Item 2 takes the given date. 30/07/2024 falls between the due dates of 15 June and 15
    // September, so one quarter is cut in two and the later ones lie wholly after the
    // cancellation.
    fechas(2, QDate(2024, 7, 30), QStringLiteral("Cierre del local"));
    Modal([&](QDialog &d) { return Pulsar(d, "BotonAceptar"); });
    Control<TCabeceraContrato>(w, "PanelCabecera")->BotonVerDatosClick();
    EXPECT_EQ(modales_, QStringList({QStringLiteral("FormMostrarDatos"), QStringLiteral("FormCancelarContratosFechas"),
                                     QStringLiteral("FormCancelarContrato")}));
    EXPECT_EQ(contar("SELECT CANCELADO FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'"), 1);
    EXPECT_EQ(valor("SELECT FECHACANCELACION FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'").toDateTime().date(),
              QDate(2024, 7, 30));
    // Kept without a closing condition so that the checks below can append theirs with AND. Due
    // dates hang from the period, hence the join to reach the contract.
    const QString venc =
        "SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = "
        "V.IDCONTRATOSFICHA WHERE F.IDCONTRATOSCABECERA = " +
        idContrato("DEMO-002");
    // The two after the date go; the one of June is replaced by its prorated share.
    EXPECT_EQ(contar(venc), 2) << dialogos().join('\n').toStdString();
    // Of the four due dates, those of September and December go and June's gives way to a
    // generated one, while March's stays: 4 - 2 - 1 + 1 = 2.
    EXPECT_EQ(contar(venc + " AND V.FECHAVENCIMIENTO > '2024-07-30'"), 0);
    EXPECT_EQ(contar(venc + " AND V.OBSERVACIONES LIKE 'Este vencimiento ha sido generado%'"), 1);
    // The marker stands for a column, so the same text reads the mark and its cause. With a plain
    // column contar gives that column's value rather than a number of rows.
    const QString periodo = "SELECT %1 FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = " + idContrato("DEMO-002");
    EXPECT_EQ(contar(periodo.arg("CANCELACION_EN_PERIODO")), 1);
    EXPECT_EQ(valor(periodo.arg("CANCELADO_CAUSA")).toString(), QStringLiteral("Cierre del local"));
    EXPECT_TRUE(Control<QLabel>(w, "LabelCanceladoPeriodo")->isVisibleTo(w));
    // No later periods: no warning.
    EXPECT_FALSE(dialogos().join('\n').contains(QStringLiteral("Incongruencias")));

    // Withdrawing clears the mark and the date; the due dates stay as the cancellation left them.
    modificar();
    // One answer is queued this time, since withdrawing a cancellation asks for neither dates nor
    // recalculation.
    Modal([&](QDialog &d) {
        auto &m = static_cast<TFormMostrarDatos &>(d);
        m.show();
        m.BotonCancelarClick();
        EXPECT_EQ(Control<QAbstractButton>(m, "BotonCancelar")->text(), QStringLiteral("Cancelar"));
        return Pulsar(d, "BotonCerrar");
    });
    Control<TCabeceraContrato>(w, "PanelCabecera")->BotonVerDatosClick();
    EXPECT_EQ(contar("SELECT CANCELADO FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'"), 0);
    EXPECT_TRUE(valor("SELECT FECHACANCELACION FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'").isNull());
    EXPECT_EQ(contar(periodo.arg("CANCELACION_EN_PERIODO")), 0);
    // Withdrawing does not rebuild the schedule: the two due dates left by the proration are still
    // the only ones.
    EXPECT_EQ(contar(venc), 2);
    EXPECT_FALSE(Control<QLabel>(w, "LabelCanceladoPeriodo")->isVisibleTo(w));
}

TEST_F(CancelacionTest, SalirDelDialogoDeFechasNoCancelaYSinPeriodoEnCursoNoSeCancelaEnElProximo) {
    w = abrir();
    irA(QStringLiteral("DEMO-004"));
    modificar();
    Modal([&](QDialog &d) {
        static_cast<TFormMostrarDatos &>(d).BotonCancelarClick();
        return int(QDialog::Accepted);
    });
    // Leaving the dates dialog ends the operation, so no answer is queued for a recalculation.
    Modal([&](QDialog &d) { return Pulsar(d, "BotonSalir"); });
    Control<TCabeceraContrato>(w, "PanelCabecera")->BotonVerDatosClick();
    EXPECT_EQ(cab("CANCELADO").asInteger(), 0);
    EXPECT_TRUE(cab("FECHACANCELACION").isNull());

    // Years later no period holds today: " Cancelar próximo periodo" is refused and the dialog stays.
    comunes_->Reloj = [] { return QDateTime(QDate(2030, 1, 1), QTime(9, 0)); };
    modales_.clear();
    DialogService::instance().clearRecord();
    // Starts as false so that the check at the end fails if the handler never reached the refusal.
    bool abierto = false;
    Modal([&](QDialog &d) {
        static_cast<TFormMostrarDatos &>(d).BotonCancelarClick();
        return int(QDialog::Accepted);
    });
    Modal([&](QDialog &d) {
        auto &f = static_cast<TFormCancelarContratosFechas &>(d);
        f.show();
        Control<TqvRadioGroup>(f, "RadioGroupFecha")->setItemIndex(1);
        // The result of this press is not used. The state of the dialog is what matters, and it is
        // read on the next line: anything but Accepted means that it was not closed as a
        // cancellation.
        Pulsar(d, "BotonCancelar");
        abierto = f.result() != QDialog::Accepted;
        // Another choice then.
        Control<TqvRadioGroup>(f, "RadioGroupFecha")->setItemIndex(0);
        // Item 0 takes today's date from the clock set above, which is why the header ends up with
        // 01/01/2030.
        const int r = Pulsar(d, "BotonCancelar");
        f.hide();
        return r;
    });
    Modal([&](QDialog &d) { return Pulsar(d, "BotonCancelar"); });
    Control<TCabeceraContrato>(w, "PanelCabecera")->BotonVerDatosClick();
    EXPECT_TRUE(abierto);
    ASSERT_FALSE(DialogService::instance().record().isEmpty());
    EXPECT_EQ(DialogService::instance().record().first().title, QStringLiteral("Cancelar próximo periodo"));
    // This reads the header in the window, not in the database: the cancellation is already
    // written in its fields though the record is still pending.
    EXPECT_EQ(cab("CANCELADO").asInteger(), 1);
    EXPECT_EQ(cab("FECHACANCELACION").asDate(), QDate(2030, 1, 1));
    // Declining the recalculation keeps the header unsaved, in edit.
    EXPECT_EQ(comunes_->tContratosCabecera.state(), db::State::Edit);
    // The date lies in no period: the later-period warning names 0.
    EXPECT_TRUE(dialogos().join('\n').contains(QStringLiteral("Incongruencias en la cancelación")));
}

TEST_F(CancelacionTest, FueraDeEdicionElBotonNoCambiaNada) {
    w = abrir();
    irA(QStringLiteral("DEMO-004"));
    Modal([&](QDialog &d) {
        static_cast<TFormMostrarDatos &>(d).BotonCancelarClick();
        return int(QDialog::Accepted);
    });
    Control<TCabeceraContrato>(w, "PanelCabecera")->BotonVerDatosClick();
    // One dialog, the contract's data, means the dates were never asked for.
    EXPECT_EQ(modales_.size(), 1);
    EXPECT_EQ(cab("CANCELADO").asInteger(), 0);
}

namespace {

// The cancellation of DEMO-002 on 30/07/2024 with the dialogs answered (the
// recalculation accepted or declined); Entre runs while the date dialog is
// open, after the contract's periods were read.
class CancelacionUnidadTest : public CancelacionTest {
protected:
    // Leaves DEMO-002 on screen and in edit before each test, and counts its due dates while
    // nothing has been cancelled. That count is what sinNadaGuardado compares with.
    void SetUp() override {
        CancelacionTest::SetUp();
        w = abrir();
        irA(QStringLiteral("DEMO-002"));
        modificar();
        vencimientos_ = contar(venc());
    }
    QString venc() {
        return QStringLiteral(
                   "SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V JOIN CONTRATOSFICHA F ON "
                   "F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA WHERE F.IDCONTRATOSCABECERA = ") +
               idContrato("DEMO-002");
    }
    // Takes an expression as well as a column name, which lets the checks ask for a SUM or a MAX
    // over the periods of the contract.
    QString periodo(const char *columna) {
        return QStringLiteral("SELECT %1 FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = ")
                   .arg(QLatin1String(columna)) +
               idContrato("DEMO-002");
    }
    void cancelar(bool Prorratear, const std::function<void()> &Entre = {}) {
        // The handlers may refer to w because the window's button is pressed at the end of this
        // same function, after the three answers are queued. BotonCancelarClick opens the other
        // two dialogs from within this one.
        Modal([&](QDialog &d) {
            static_cast<TFormMostrarDatos &>(d).BotonCancelarClick();
            return Pulsar(d, "BotonCerrar");
        });
        Modal([=](QDialog &d) {
            // An empty std::function tests as false, so a caller with no interference passes
            // nothing. It runs before the date is confirmed, which places the other user's change
            // between the reading of the periods and the write.
            if (Entre) Entre();
            auto &f = static_cast<TFormCancelarContratosFechas &>(d);
            Control<TqvRadioGroup>(f, "RadioGroupFecha")->setItemIndex(2);
            Control<QDateEdit>(f, "DateTimePickerFecha")->setDate(QDate(2024, 7, 30));
            Control<QPlainTextEdit>(f, "MemoCausa")->setPlainText(QStringLiteral("Cierre del local"));
            return Pulsar(d, "BotonCancelar");
        });
        // Here BotonCancelar declines the recalculation and does not stop the cancellation itself,
        // so both values of Prorratear go on to store it.
        Modal([=](QDialog &d) { return Pulsar(d, Prorratear ? "BotonAceptar" : "BotonCancelar"); });
        Control<TCabeceraContrato>(w, "PanelCabecera")->BotonVerDatosClick();
    }
    // Nothing of a cancellation stored: the header as read, in edit; the due
    // dates as they were; no mark but the other user's (Causa, when there is).
    void sinNadaGuardado(const QString &Causa) {
        EXPECT_EQ(contar("SELECT CANCELADO FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'"), 0);
        EXPECT_TRUE(valor("SELECT FECHACANCELACION FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'").isNull());
        EXPECT_EQ(contar(venc()), vencimientos_);
        // COALESCE counts a null mark as 0. The sum is then 0 with no mark at all, or 1 when just
        // the other user's is there.
        EXPECT_EQ(contar(periodo("SUM(COALESCE(CANCELACION_EN_PERIODO, 0))")), Causa.isEmpty() ? 0 : 1);
        if (!Causa.isEmpty()) {
            // MAX skips nulls, so periods without a cause do not hide the one that has it.
            EXPECT_EQ(valor(periodo("MAX(CANCELADO_CAUSA)")).toString(), Causa);
        }
        // Besides the database, the window must be back where it was: still in edit, with the
        // cancellation's values taken out of its fields, so that a later save cannot store them.
        EXPECT_EQ(comunes_->tContratosCabecera.state(), db::State::Edit);
        EXPECT_EQ(cab("CANCELADO").asInteger(), 0);
        EXPECT_TRUE(cab("FECHACANCELACION").isNull());
    }
    int vencimientos_ = 0;
};

}  // namespace

// Another user cancels the same contract while this one's dialogs are open:
// their mark stays, and this cancellation stores nothing (neither the header
// nor the proration) and says why; asked again, it goes over the mark it now read.
TEST_F(CancelacionUnidadTest, OtroUsuarioMarcaElPeriodoEntreLaLecturaYLaEscrituraYNoSeGuardaNada) {
    // Both ways are tried because the recalculation adds writes to the due dates; with it or
    // without it the conflict must leave nothing behind.
    for (const bool prorratear : {true, false}) {
        SCOPED_TRACE(prorratear ? "con prorrateo" : "sin prorrateo");
        DialogService::instance().clearRecord();
        DialogService::instance().setScript({Answer::OK});
        // The statement runs while the dates dialog is open, so the period's mark read beforehand
        // is out of date when this cancellation comes to write its own.
        cancelar(prorratear, [&] {
            ejecutar(QStringLiteral("UPDATE CONTRATOSFICHA SET CANCELACION_EN_PERIODO = 1, CANCELADO_CAUSA = "
                                    "'Baja pedida por teléfono' WHERE IDCONTRATOSCABECERA = ") +
                     idContrato("DEMO-002"));
        });
        const QString vistos = dialogos().join('\n');
        EXPECT_TRUE(vistos.contains(QStringLiteral("No se ha cancelado el contrato"))) << vistos.toStdString();
        EXPECT_TRUE(vistos.contains(QStringLiteral("Otro usuario ha cambiado la cancelación del periodo 2024")))
            << vistos.toStdString();
        sinNadaGuardado(QString::fromUtf8("Baja pedida por teléfono"));
        // Clears the other user's mark before the next pass, which must start, like the first,
        // from a contract without one.
        ejecutar(QStringLiteral("UPDATE CONTRATOSFICHA SET CANCELACION_EN_PERIODO = 0, CANCELADO_CAUSA = NULL "
                                "WHERE IDCONTRATOSCABECERA = ") +
                 idContrato("DEMO-002"));
    }
    // With the mark read as it stands, the cancellation is stored whole.
    ejecutar(QStringLiteral("UPDATE CONTRATOSFICHA SET CANCELACION_EN_PERIODO = 1, CANCELADO_CAUSA = "
                            "'Baja pedida por teléfono' WHERE IDCONTRATOSCABECERA = ") +
             idContrato("DEMO-002"));
    DialogService::instance().clearRecord();
    // No function is passed, so nothing changes between the reading and the write. A mark that was
    // there from the start is no conflict, and this cancellation may replace it.
    cancelar(true);
    EXPECT_EQ(contar("SELECT CANCELADO FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'"), 1)
        << dialogos().join('\n').toStdString();
    EXPECT_EQ(valor(periodo("MAX(CANCELADO_CAUSA)")).toString(), QStringLiteral("Cierre del local"));
    // The same two due dates as in a cancellation without any interference: March's and the
    // prorated one.
    EXPECT_EQ(contar(venc()), 2);
}

// The withdrawal after another user changed the mark: neither the mark nor
// the header's date goes, and the user is told.
TEST_F(CancelacionUnidadTest, DescancelarTrasElCambioDeOtroUsuarioNoQuitaNada) {
    cancelar(true);
    ASSERT_EQ(contar("SELECT CANCELADO FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'"), 1);
    // The completed cancellation was stored, so the contract has to be put in edit again before it
    // can be withdrawn.
    modificar();
    DialogService::instance().clearRecord();
    DialogService::instance().setScript({Answer::OK});
    Modal([&](QDialog &d) {
        // The dialog shows the mark; then the other user changes it.
        d.show();
        // Just the cause changes while the mark stays at 1. The withdrawal must therefore compare
        // the cause too; looking at the mark alone it would find nothing new.
        ejecutar(QStringLiteral("UPDATE CONTRATOSFICHA SET CANCELADO_CAUSA = 'Otra causa' WHERE "
                                "CANCELACION_EN_PERIODO = 1 AND IDCONTRATOSCABECERA = ") +
                 idContrato("DEMO-002"));
        static_cast<TFormMostrarDatos &>(d).BotonCancelarClick();
        return Pulsar(d, "BotonCerrar");
    });
    Control<TCabeceraContrato>(w, "PanelCabecera")->BotonVerDatosClick();
    const QString vistos = dialogos().join('\n');
    EXPECT_TRUE(vistos.contains(QStringLiteral("No se ha deshecho la cancelación del contrato")))
        << vistos.toStdString();
    // The other user's mark is still there, and the checks that follow show that the header kept
    // its date both in the database and in the window.
    EXPECT_EQ(contar(periodo("SUM(COALESCE(CANCELACION_EN_PERIODO, 0))")), 1);
    EXPECT_EQ(valor("SELECT FECHACANCELACION FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'").toDateTime().date(),
              QDate(2024, 7, 30));
    EXPECT_EQ(cab("CANCELADO").asInteger(), 1);
    EXPECT_EQ(cab("FECHACANCELACION").asDate(), QDate(2024, 7, 30));
}

// The fault table on the cancellation's store: the header's write meets each
// fault; nothing of the cancellation is stored (no mark, no proration), and the
// user reads why once, in Spanish.
class FallosCancelacion : public tarvo::test::ConFallos<CancelacionUnidadTest> {};

TEST_P(FallosCancelacion, AlGuardarLaCancelacion) {
    // The fault is set on the header's table, and before cancelling, so that it is in place when
    // the cancellation writes there.
    auto fallo = provocar(QStringLiteral("CONTRATOSCABECERA"));
    DialogService::instance().setScript({Answer::OK, Answer::OK, Answer::OK});
    cancelar(true);
    // The fault is ended before the checks, which themselves read the table it was set on.
    terminar(*fallo);
    comprobar(0);
    const QString vistos = dialogos().join('\n');
    EXPECT_TRUE(vistos.contains(QStringLiteral("No se ha cancelado el contrato"))) << vistos.toStdString();
    // An empty cause means that no mark of any kind is expected, since nobody else took part here.
    sinNadaGuardado(QString());
}

// The period, a concept line and a shipping address typed and not stored yet go
// into the cancellation with the header, and are written; the fault meets the
// period's mark after them and undoes the whole unit in the database, so the
// window does not show them as stored: each is in edit again with what was
// typed, and the database still holds what it held.
TEST_P(FallosCancelacion, LasFilasQueLaUnidadDeshizoSiguenPendientes) {
    // Ties each dataset to its table and key, so the same steps and checks serve for the concept
    // lines and the addresses. It holds a reference: the dataset edited is the window's own.
    struct Lista {
        db::DataSet &d;
        const char *tabla, *clave;
    } listas[] = {{comunes_->tLineasAlbaran, "CONTRATOSLINEASALBARAN", "IDCONTRATOSLINEASALBARAN"},
                  {comunes_->tEnvios, "CONTRATOSENVIOS", "IDENVIOS"}};
    // Reads the stored remark of the row the dataset is on. The window's field would show the
    // typed text even if it had never been written, so the question goes to the database.
    const auto guardadas = [&](const Lista &l) {
        return valor(QStringLiteral("SELECT OBSERVACIONES FROM %1 WHERE %2 = %3")
                         .arg(QLatin1String(l.tabla), QLatin1String(l.clave),
                              l.d.fieldByName(QLatin1String(l.clave)).asString()))
            .toString();
    };
    for (Lista &l : listas) {
        // The addresses' tab opens its list.
        if (!l.d.active()) l.d.open();
        ASSERT_FALSE(l.d.isEmpty()) << l.tabla;
        // The row is put in edit and deliberately not posted, because the test needs it pending
        // when the cancellation starts.
        l.d.edit();
        l.d.fieldByName(QStringLiteral("OBSERVACIONES")).setValue(QStringLiteral("Tecleado antes de cancelar"));
    }
    // The period's id is kept now, so the query for its stored text does not depend on where the
    // cursor ends up.
    const QString periodo = per("IDCONTRATOSFICHA").asString();
    const QString textoGuardado =
        QStringLiteral("SELECT TEXTOFACTURA FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = ") + periodo;
    // modificar has already put the period in edit, so its text can be typed with no further call.
    ASSERT_EQ(comunes_->tContratosFicha.state(), db::State::Edit);
    per("TEXTOFACTURA").setValue(QStringLiteral("Texto tecleado antes de cancelar"));
    // The period's own store is its first write, the mark the second.
    auto fallo = provocar(QStringLiteral("CONTRATOSFICHA"), 2);
    DialogService::instance().setScript({Answer::OK, Answer::OK, Answer::OK});
    cancelar(true);
    terminar(*fallo);
    sinNadaGuardado(QString());
    // A post that succeeded and was then undone could leave the row in browse, looking saved.
    // Being in edit with the typed text still there lets the user store it again.
    EXPECT_EQ(comunes_->tContratosFicha.state(), db::State::Edit);
    EXPECT_EQ(per("TEXTOFACTURA").asString(), QStringLiteral("Texto tecleado antes de cancelar"));
    // The other half of the rule: the typed text is in the window and not in the database, so the
    // period's first write was undone along with the mark.
    EXPECT_NE(valor(textoGuardado).toString(), QStringLiteral("Texto tecleado antes de cancelar"));
    for (Lista &l : listas) {
        SCOPED_TRACE(l.tabla);
        EXPECT_EQ(l.d.state(), db::State::Edit);
        EXPECT_EQ(l.d.fieldByName(QStringLiteral("OBSERVACIONES")).asString(),
                  QStringLiteral("Tecleado antes de cancelar"));
        EXPECT_NE(guardadas(l), QStringLiteral("Tecleado antes de cancelar"));
    }
}

// A TEST_P runs only for the values it is instantiated with; this line gives both tests above
// their list of faults.
TARVO_CASOS_FALLOS(FallosCancelacion);

TEST_F(FacturarTest, ElTextoAutomaticoDeLaFacturaUsaSaltosDeLineaDeWindows) {
    // With an empty third argument the text has no list headed by "Compuesto por", and the line
    // breaks around its place remain.
    EXPECT_EQ(TextoFacturaAutomatico(QStringLiteral("C1"), QStringLiteral("Nombre"), {}, QStringLiteral("01/01/2024"),
                                     QStringLiteral("31/12/2024")),
              QStringLiteral("C1 . Nombre  \r\n-  -\r\n\r\n\r\n - Periodo: Del 01/01/2024 al 31/12/2024"));
    w = abrir();
    irA(QStringLiteral("DEMO-001"));
    modificar();
    const QString inicial = per("TEXTOFACTURA").asString();
    const QString generado = textoGenerado();
    EXPECT_TRUE(
        generado.startsWith(QStringLiteral("DEMO-001 . Mantenimiento de calderas y climatización  \r\n-  -\r\n"
                                           "Compuesto por: \r\n 2  ")))
        << generado.toStdString();
    EXPECT_TRUE(generado.endsWith(QStringLiteral("\r\n\r\n - Periodo: Del 15/03/2024 al 14/03/2025")))
        << generado.toStdString();
    // Equal counts of the pair, of line feeds and of carriage returns mean that neither character
    // appears alone anywhere in the text.
    EXPECT_EQ(generado.count(QStringLiteral("\r\n")), generado.count(QLatin1Char('\n')));
    EXPECT_EQ(generado.count(QStringLiteral("\r\n")), generado.count(QLatin1Char('\r')));
    // "&Cancelar" brings back the text shown at opening.
    EXPECT_EQ(per("TEXTOFACTURA").asString(), inicial);
}

// Made of the lines' names, each as long as the column itself, the proposal takes
// what the column holds instead of being refused.
TEST_F(FacturarTest, ElTextoAutomaticoMasLargoQueSuColumnaTomaLoQueCabe) {
    // One such name already fills the 1024 characters of the column, so with the contract's
    // heading before it the proposal is certain to be too long.
    ejecutar(QStringLiteral("UPDATE CONTRATOSLINEASALBARAN SET NOMBREARTICULO = '%1' WHERE IDCONTRATOSFICHA IN "
                            "(SELECT F.IDCONTRATOSFICHA FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
                            "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = 'DEMO-001')")
                 .arg(QString(1024, QLatin1Char('x'))));
    // The window is opened after the update, so the lines it reads already have the long names.
    w = abrir();
    irA(QStringLiteral("DEMO-001"));
    modificar();
    DialogService::instance().clearRecord();
    const QString generado = textoGenerado();
    EXPECT_TRUE(dialogos().isEmpty()) << dialogos().join('\n').toStdString();
    // Exactly 1024: the text is cut at the column's length and not dropped or shortened further.
    // The next check shows that the cut falls at the end, with the heading and the first line's
    // quantity whole.
    EXPECT_EQ(generado.size(), 1024);
    EXPECT_TRUE(
        generado.startsWith(QStringLiteral("DEMO-001 . Mantenimiento de calderas y climatización  \r\n-  -\r\n"
                                           "Compuesto por: \r\n 2  xxx")))
        << generado.left(120).toStdString();
}

// A cause longer than its column is refused with its message before the line is
// marked: the concept stays as it was, not cancelled without its cause.
TEST_F(FacturarTest, UnaCausaMasLargaQueSuColumnaNoCancelaElConcepto) {
    w = abrir();
    irA(QStringLiteral("DEMO-001"));
    modificar();
    db::DataSet &l = comunes_->tLineasAlbaran;
    l.first();
    ASSERT_EQ(l.fieldByName("CANCELADOSN").asInteger(), 0);
    // Kept to check later that the refusal left the cursor on the same concept; otherwise the
    // checks on the mark could be reading another row.
    const int id = l.fieldByName("IDCONTRATOSLINEASALBARAN").asInteger();
    DialogService::instance().clearRecord();
    Modal([&](QDialog &d) {
        auto &f = static_cast<TFormCancelarContratosFechas &>(d);
        f.show();
        // One character over the limit of 1024, the shortest cause that has to be refused.
        Control<QPlainTextEdit>(f, "MemoCausa")->setPlainText(QString(1025, QLatin1Char('c')));
        return Pulsar(d, "BotonCancelar");
    });
    ui::guard([&] { Control<TPestanaConceptos>(w, "TabSheetDatos")->MenuCancelarConceptoClick(); });
    EXPECT_TRUE(
        dialogos().join('\n').contains(QStringLiteral("admite como máximo 1024 caracteres: el texto tiene 1025.")))
        << dialogos().join('\n').toStdString();
    // The concept must be untouched in the window, and the query after these checks says the same
    // of the stored row.
    EXPECT_EQ(l.fieldByName("IDCONTRATOSLINEASALBARAN").asInteger(), id);
    EXPECT_EQ(l.fieldByName("CANCELADOSN").asInteger(), 0);
    EXPECT_TRUE(l.fieldByName("FECHACANCELACION").isNull());
    EXPECT_EQ(
        valor(QString("SELECT CANCELADOSN FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSLINEASALBARAN = %1").arg(id))
            .toInt(),
        0);
}

TEST(MarcaDireccionEnvio, EnLosBordesDeLaVentana) {
    const QDate d(2024, 5, 21), h(2024, 5, 31);
    // Turns plain dates into the nullable values the function takes: an invalid QDate, written as
    // {}, becomes a null QVariant, as an empty column would be.
    auto marca = [&](QVariant cancelacion, int vac, QDate s, QDate e, QDate desde, QDate hasta) {
        return MarcaDireccionEnvio(cancelacion, vac, s.isValid() ? QVariant(QDateTime(s, QTime())) : QVariant(),
                                   e.isValid() ? QVariant(QDateTime(e, QTime())) : QVariant(), desde, hasta);
    };
    const QVariant nada;
    // The window runs from 21 to 31 May. A cancellation on its last day gives no mark, and one on
    // the 30th does, so the end date itself is left out.
    EXPECT_EQ(marca(QDateTime(h, QTime()), 0, {}, {}, d, h), TMarcaEnvio::Ninguna);
    EXPECT_EQ(marca(QDateTime(h.addDays(-1), QTime()), 0, {}, {}, d, h), TMarcaEnvio::Cancelado);
    // A vacation that ended on the 20th, the day before the window starts, still counts. In the
    // next case the window starts on the 22nd, two days later, and the mark is gone.
    EXPECT_EQ(marca(nada, 1, QDate(2024, 5, 10), QDate(2024, 5, 20), d, h), TMarcaEnvio::Vacaciones);
    EXPECT_EQ(marca(nada, 1, QDate(2024, 5, 10), QDate(2024, 5, 20), QDate(2024, 5, 22), h), TMarcaEnvio::Ninguna);
    // A vacation from the 1st to the 30th covers the start of the window and is marked; the same
    // dates with the flag at 0 are ignored.
    EXPECT_EQ(marca(nada, 1, QDate(2024, 5, 1), QDate(2024, 5, 30), d, h), TMarcaEnvio::Vacaciones);
    EXPECT_EQ(marca(nada, 0, QDate(2024, 5, 1), QDate(2024, 5, 30), d, h), TMarcaEnvio::Ninguna);
    // A vacation that begins on the window's last day is not marked, the same treatment as for the
    // cancellation.
    EXPECT_EQ(marca(nada, 1, QDate(2024, 5, 31), QDate(2024, 6, 10), d, h), TMarcaEnvio::Ninguna);
}

TEST_F(FacturarTest, LaListaDeEnviosColoreaEnLaVentanaYAbreLaDireccionEnSuContrato) {
    w = abrir();
    irA(QStringLiteral("DEMO-003"));
    modificar();
    db::DataSet &e = comunes_->tEnvios;
    // Reopened with DEMO-003 on screen, so that the first row is an address of that contract.
    e.close();
    e.open();
    e.first();
    e.edit();
    e.fieldByName(QStringLiteral("APLICARVACACIONESSN")).setValue(1);
    e.fieldByName(QStringLiteral("FECHAINICIOVACACIONES")).setValue(QDateTime(QDate(2024, 3, 1), QTime()));
    e.fieldByName(QStringLiteral("FECHAFINVACACIONES")).setValue(QDateTime(QDate(2024, 3, 14), QTime()));
    e.post();
    const QVariant envio = e.fieldByName(QStringLiteral("IDENVIOS")).value();
    // The contract is saved through the window's navigator before changing page, so the list of
    // addresses is read with the vacation already stored.
    Control<ui::DBNavigator>(w, "wwDBNavegador")->click(ui::DBNavigator::Post);
    ASSERT_TRUE(Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<TPestanaEnvios>(w, "TabSheetEnvios")));
    TPestanaEnvios *p = Control<TPestanaEnvios>(w, "TabSheetEnvios");
    db::DataSet &l = comunes_->qListaEnvios;
    ASSERT_TRUE(l.active());
    // The colour is worked out from the row the list is on, so each use needs a locate before it.
    // A background left unset is an invalid QColor, which stands for no colour.
    auto fondo = [&] {
        ui::CellStyle estilo;
        p->qvDBGridConsultaCalcCellColors(*Control<TqvDBGrid>(p, "qvDBGridConsulta"), nullptr, -5, false, estilo);
        return estilo.background;
    };
    ASSERT_TRUE(l.locate(QStringLiteral("IDENVIOS"), envio));
    // Its vacation ends the day before "Desde" (15/03/2024).
    EXPECT_EQ(fondo(), QColor(192, 220, 192));
    Control<QDateEdit>(p, "DateTimePickerFechaConsultaDesde")->setDate(QDate(2024, 3, 16));
    // The list is positioned again after the change of date, since the colour must be asked for
    // this address. Its vacation ended on the 14th, now two days before the start, so no colour is
    // expected.
    ASSERT_TRUE(l.locate(QStringLiteral("IDENVIOS"), envio));
    EXPECT_FALSE(fondo().isValid());
    // A double click takes the window to the address in its contract.
    irA(QStringLiteral("DEMO-001"));
    ASSERT_TRUE(Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<TPestanaEnvios>(w, "TabSheetEnvios")));
    ASSERT_TRUE(l.locate(QStringLiteral("IDENVIOS"), envio));
    // The window is on DEMO-001 at this point, so reaching the address requires changing the
    // contract, the page and the inner tab, which the checks below follow one by one.
    p->qvDBGridConsultaDblClick();
    EXPECT_EQ(Control<ui::TabPages>(w, "PageControl")->currentWidget(), Control<QWidget>(w, "TabSheetFicha"));
    EXPECT_EQ(cab("CODIGO").asString(), QStringLiteral("DEMO-003"));
    EXPECT_EQ(Control<ui::TabPages>(w, "PageControlDatos")->currentWidget(),
              static_cast<QWidget *>(Control<TPestanaDireccionesEnvio>(w, "TabSheetDirecciones")));
    EXPECT_EQ(e.fieldByName(QStringLiteral("IDENVIOS")).value(), envio);
    // When the address cannot be shown, the double click says why.
    irA(QStringLiteral("DEMO-001"));
    ASSERT_TRUE(Control<ui::TabPages>(w, "PageControl")->setActivePage(Control<TPestanaEnvios>(w, "TabSheetEnvios")));
    ASSERT_TRUE(l.locate(QStringLiteral("IDENVIOS"), envio));
    {
        // Makes the opening of the addresses fail on demand: the handler throws before the dataset
        // opens, in the middle of the move to the other contract.
        const db::Connection falla =
            e.beforeOpen.connect([](db::DataSet &) { throw std::runtime_error("Las direcciones no se pueden leer."); });
        DialogService::instance().clearRecord();
        // The signal is emitted instead of calling the handler, so the error takes the same path
        // as with a real double click. The index can be empty because the address comes from the
        // list's current row.
        emit Control<TqvDBGrid>(p, "qvDBGridConsulta")->doubleClicked(QModelIndex());
    }
    ASSERT_EQ(DialogService::instance().record().size(), 1);
    EXPECT_TRUE(
        DialogService::instance().record().first().text.contains(QStringLiteral("Las direcciones no se pueden leer.")));
}

}  // namespace
