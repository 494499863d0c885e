// The session's transaction around the billing run: while the run goes it holds
// back no collection of old row versions (the engine's oldest active and oldest
// snapshot transactions move on with the run's own transactions), and however
// the run ends the windows' datasets keep their rows and their edits and the
// transaction is read-write again.
#include "modulo/datos/DemoContratos.h"
#include "modulo/facturacion/ListaVencimientosFacturar.h"
#include "modulo/facturacion/MantenimientoGenerarAlbaranes.h"
#include "qvlib/qvIBQuery.h"
#include "tests/fixture/controles.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <QCheckBox>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

using tarvo::test::Control;

namespace {

// How the run ends.
struct TFinalCorrida {
    const char *Nombre;
    bool FallaElUltimo;  // the host refuses the last due date of the list
    // The answers to the run's dialogs: whether to go on after the failure
    // (when asked) and the closing "Proceso Terminado"; an answer that fails to
    // show leaves the run by an exception.
    QList<ui::ScriptedAnswer> Respuestas;
    bool Excepcion;
};

const TFinalCorrida kFinales[] = {
    {"Completa", false, {ui::Answer::OK}, false},
    {"UnVencimientoFalla", true, {ui::Answer::OK, ui::Answer::OK}, false},
    {"CanceladaTrasUnFallo", true, {ui::Answer::Cancel, ui::Answer::OK}, false},
    {"ElCierreFalla", false, {ui::ScriptedAnswer::failure("sin pantalla")}, true},
};

void PrintTo(const TFinalCorrida &c, std::ostream *os) { *os << c.Nombre; }

class SesionDuranteFacturacion : public DatosComunesPrueba, public ::testing::WithParamInterface<TFinalCorrida> {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        comunes_->AbrirFicheroIncidencias = [](const QString &) {};
        ASSERT_GE(CrearContratosDemo(*comunes_), 8);
        DatosSesion->IBTransaccion.commitRetaining();
        // Each due date billed records, inside its own transaction, the
        // engine's markers as it sees them then.
        ejecutar(
            "CREATE TABLE PRUEBA_MARCAS (VENCIMIENTO INTEGER, TRANSACCION INTEGER, ACTIVA INTEGER, "
            "INSTANTANEA INTEGER)");
        ejecutar("CREATE TABLE PRUEBA_RECHAZADO (VENCIMIENTO INTEGER)");
        ejecutar("CREATE EXCEPTION EXCPRUEBARECHAZO 'Vencimiento rechazado'");
        ejecutar(
            "CREATE TRIGGER TRPRUEBAMARCAS FOR CONTRATOSVENCIMIENTOS AFTER UPDATE AS BEGIN "
            "IF (OLD.FACTURADO = 0 AND NEW.FACTURADO = 1) THEN BEGIN "
            "  IF (EXISTS (SELECT 1 FROM PRUEBA_RECHAZADO R WHERE R.VENCIMIENTO = NEW.IDCONTRATOSVENCIMIENTOS)) "
            "    THEN EXCEPTION EXCPRUEBARECHAZO; "
            "  INSERT INTO PRUEBA_MARCAS SELECT NEW.IDCONTRATOSVENCIMIENTOS, CURRENT_TRANSACTION, "
            "    MON$OLDEST_ACTIVE, MON$OLDEST_SNAPSHOT FROM MON$DATABASE; "
            "END END");
    }

    // The run over every due date of the list, ended the way the case says.
    void facturarTodo(const TFinalCorrida &c, TResultadoGeneracion &Resultado) {
        auto seleccion = std::make_unique<TFormMantenimientoGenerarAlbaranes>();
        seleccion->FormShow();
        Control<QCheckBox>(seleccion, "CheckBoxFechasVenciTodas")->click();
        seleccion->SpeedButtonSeleccionConsultaClick();
        comunes_->CargarVencimientosFacturar();
        TFormListaFacturarVencimientos lista;
        lista.SpeedButton1Click();
        ASSERT_GE(comunes_->RxVencimientosFacturar.recordCount(), 3);
        if (c.FallaElUltimo) {
            db::DataSet &rx = comunes_->RxVencimientosFacturar;
            rx.last();
            ejecutar(QString("INSERT INTO PRUEBA_RECHAZADO VALUES (%1)")
                         .arg(rx.fieldByName("IDCONTRATOSVENCIMIENTOS").asInteger()));
        }
        ui::DialogService::instance().clearRecord();
        ui::DialogService::instance().setScript(c.Respuestas);
        if (c.Excepcion)
            EXPECT_THROW(lista.GenerarAlbaranes(), ui::DialogFailure);
        else
            lista.GenerarAlbaranes();
        EXPECT_FALSE(lista.Generando());
        Resultado = lista.Resultado();
    }
};

TEST_P(SesionDuranteFacturacion, NoRetieneVersionesYLasVentanasSiguenComoEstaban) {
    const TFinalCorrida &c = GetParam();
    TDatosComunes &d = *comunes_;
    fb::Transaction &sesionTr = DatosSesion->IBTransaccion;

    // A window's list read in part: one row of all the due dates.
    TqvIBQuery lista;
    lista.setDatabase(&DatosSesion->BaseDatosKelvo);
    lista.setBufferChunks(1);
    lista.sql().setLines({"SELECT IDCONTRATOSVENCIMIENTOS FROM CONTRATOSVENCIMIENTOS ORDER BY 1"});
    lista.open();
    const int vencimientos = contar("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS");
    ASSERT_LT(lista.fetchedCount(), vencimientos);
    // A contract on screen with a change not saved yet.
    d.CargarContratosCabecera();
    d.RxContratosCabecera.first();
    const int contrato = d.RxContratosCabecera.fieldByName("IDCONTRATOSCABECERA").asInteger();
    d.ReabrirContratos();
    ASSERT_EQ(d.tContratosCabecera.fieldByName("IDCONTRATOSCABECERA").asInteger(), contrato);
    d.tContratosCabecera.edit();
    d.tContratosCabecera.fieldByName("OBSERVACIONES").setValue("cambio sin grabar");
    const QString observaciones =
        QString("SELECT COALESCE(OBSERVACIONES, '') FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = %1")
            .arg(contrato);
    const QString antes = valor(observaciones).toString();

    TResultadoGeneracion r;
    facturarTodo(c, r);
    if (HasFatalFailure()) return;

    // The run's own transactions were the oldest the engine kept: by the last
    // due date both markers had passed the first one's transaction.
    const QList<QVector<QVariant>> marcas =
        consultar("SELECT TRANSACCION, ACTIVA, INSTANTANEA FROM PRUEBA_MARCAS ORDER BY TRANSACCION");
    ASSERT_GE(marcas.size(), 3);
    EXPECT_EQ(marcas.size(), r.Facturados);
    const int primera = marcas.first()[0].toInt();
    EXPECT_GT(marcas.last()[1].toInt(), primera) << "oldest active";
    EXPECT_GT(marcas.last()[2].toInt(), primera) << "oldest snapshot";
    if (c.FallaElUltimo) {
        EXPECT_EQ(r.Facturados + 1, r.Intentados);
    }

    // The session's transaction is read-write again, and writes.
    ASSERT_TRUE(sesionTr.isActive());
    EXPECT_FALSE(sesionTr.params().readOnly);
    // The list kept every row it was opened with, the contract its edit.
    lista.last();
    EXPECT_EQ(lista.recordCount(), vencimientos);
    ASSERT_TRUE(d.tContratosCabecera.isEditing());
    EXPECT_EQ(d.tContratosCabecera.fieldByName("OBSERVACIONES").asString(), "cambio sin grabar");
    EXPECT_EQ(valor(observaciones).toString(), antes);
    d.tContratosCabecera.post();
    ASSERT_TRUE(DatosSesion->ConfirmarCambios(false));
    EXPECT_EQ(valor(observaciones).toString(), "cambio sin grabar");
    EXPECT_EQ(d.tContratosCabecera.fieldByName("IDCONTRATOSCABECERA").asInteger(), contrato);
}

INSTANTIATE_TEST_SUITE_P(Finales, SesionDuranteFacturacion, ::testing::ValuesIn(kFinales),
                         [](const ::testing::TestParamInfo<TFinalCorrida> &i) { return std::string(i.param.Nombre); });

}  // namespace
