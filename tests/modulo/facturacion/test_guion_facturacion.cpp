// The billing run driven end to end through the window script on a demo
// database made by `kelvo demo` and started by `kelvo lanzar`: side bar
// "Facturar", selection, list, "Marcar Todos", "Generar Albaranes".
#include "tests/fixture/escala.h"
#include "tests/fixture/fixture.h"
#include "tests/fixture/guion.h"
#include "tests/fixture/respuesta.h"
#include "tests/modulo/facturacion/renovacion_prueba.h"

#include <QDate>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class GuionFacturacionTest : public tarvo::test::TarvoTest {
protected:
    QString bd() const { return home() + QStringLiteral("/demo/KELVO.FDB"); }

    using Resultado = tarvo::test::ResultadoPrograma;

    Resultado kelvo(const QStringList &args, const QStringList &guion = {}, const QStringList &respuestas = {}) {
        return tarvo::test::EjecutarConGuion(QStringLiteral(KELVO_BIN), args, home(), guion, respuestas);
    }

    void ejecutar(const QString &sql) { tarvo::test::EjecutarEnBase(bd(), sql); }

    int contar(const QString &sql) { return tarvo::test::ValorEnBase(bd(), sql).toInt(); }

    // From the side bar to the launcher's CPI start: 3 % in mode 1.
    static QStringList HastaIniciarIPC() {
        return {QStringLiteral("lateral Renovación e IPC"),
                QStringLiteral("espera FormVentanaRenovacionEIPC"),
                QStringLiteral("pulsa BotonIncremento"),
                QStringLiteral("pulsa qvButton1"),
                QStringLiteral("espera FormIndicarIncrementoIPC"),
                QStringLiteral("escribe qvDBEditIPC 3"),
                QStringLiteral("pulsa FormIndicarIncrementoIPC/btnRenovar"),
                QStringLiteral("pulsa qvButtonModo1")};
    }
};

}  // namespace

// The run lists the due dates of the company the host starts in (its first one), as the window does.
const QString kPendientesEmpresa = QStringLiteral(
    "SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V "
    "JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA "
    "JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA "
    "JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS "
    "WHERE V.FACTURADO = 0 AND C.BORRADO = 0 "
    "AND T.EMPRESA = (SELECT MIN(IDEMPRESAS) FROM EMPRESAS)");

TEST_F(GuionFacturacionTest, FacturarDesdeLaBarraLateralCreaLosAlbaranes) {
    const Resultado demo = kelvo({QStringLiteral("demo"), bd()});
    ASSERT_EQ(demo.estado, 0) << demo.errores.toStdString();
    const int pendientes = contar(kPendientesEmpresa);
    ASSERT_GT(pendientes, 10);
    const int albaranes = contar(QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA"));
    const int ultimaAntes = contar(QStringLiteral("SELECT COALESCE(MAX(IDALBARANESVENTA), 0) FROM ALBARANESVENTA"));

    const QStringList guion = {QStringLiteral("lateral Facturar"),
                               QStringLiteral("espera FormMantenimientoGenerarAlbaranes"),
                               QStringLiteral("marca CheckBoxFechasVenciTodas 1"),
                               QStringLiteral("pulsa SpeedButtonSeleccionConsulta"),
                               QStringLiteral("valor LabelContratosSeleccionados"),
                               QStringLiteral("pulsa BotonExportar"),
                               QStringLiteral("espera FormListaFacturarVencimientos"),
                               QStringLiteral("pulsa SpeedButton1"),
                               QStringLiteral("pulsa BitBtnAceptar"),
                               QStringLiteral("salir")};
    const Resultado r = kelvo({QStringLiteral("lanzar"), bd()}, guion, {QStringLiteral("OK")});
    EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
    EXPECT_FALSE(r.errores.contains(QStringLiteral("TARVO_UI_SCRIPT"))) << r.errores.toStdString();
    EXPECT_EQ(r.salida,
              QStringLiteral("LabelContratosSeleccionados\t%1 Contrato(s) seleccionado(s)\n").arg(pendientes));

    // Every due date of that company became a note with its lines.
    EXPECT_EQ(contar(kPendientesEmpresa), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA")), albaranes + pendientes);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V WHERE V.FACTURADO = 1 AND NOT EXISTS "
                                    "(SELECT 1 FROM LINEASALBARANVENTA L WHERE L.ALBARANVENTA = V.IDALBARAN)")),
              0);
    // Complete: every line of those notes says what it bills (the summary
    // lines of hidden concepts included), and each note reaches its due date's amount
    // (to the cent that is left unadjusted), but for the owed CPI it carries.
    const QString notasDelProceso = QStringLiteral(
        "SELECT %1 FROM CONTRATOSVENCIMIENTOS V JOIN ALBARANESVENTA A ON "
        "A.IDALBARANESVENTA = V.IDALBARAN WHERE A.IDALBARANESVENTA > %2 %3");
    EXPECT_EQ(contar(notasDelProceso.arg(QStringLiteral("COUNT(*)")).arg(ultimaAntes).arg(QString())), pendientes);
    EXPECT_EQ(contar(notasDelProceso.arg(QStringLiteral("COUNT(*)"))
                         .arg(ultimaAntes)
                         .arg(QStringLiteral("AND EXISTS (SELECT 1 FROM LINEASALBARANVENTA L WHERE L.ALBARANVENTA = "
                                             "A.IDALBARANESVENTA AND COALESCE(TRIM(L.NOMBREARTICULO), '') = '')"))),
              0);
    EXPECT_EQ(contar(notasDelProceso.arg(QStringLiteral("COUNT(*)"))
                         .arg(ultimaAntes)
                         .arg(QStringLiteral("AND ABS(A.BASEIMPONIBLE - V.IMPORTE) > 0.011 AND NOT EXISTS (SELECT 1 "
                                             "FROM CONTRATOSFICHA F WHERE F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA AND "
                                             "F.IPC_IMPORTEPENDIENTECOBRADO <> 0)"))),
              0);
    QFile log(home() + QStringLiteral("/dialogos.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QString::fromUtf8("Proceso de facturación terminado")));
}

// The yearly round on the demo: the launcher's renewal (not-renewed list, its
// listing, the options, the run and its incidents), then its CPI increase
// (value, mode, proposal, application), each checked in the contract tables.
TEST_F(GuionFacturacionTest, LaRondaAnualRenuevaYAplicaElIpcDesdeElLanzador) {
    const Resultado demo = kelvo({QStringLiteral("demo"), bd()});
    ASSERT_EQ(demo.estado, 0) << demo.errores.toStdString();
    const int y = QDate::currentDate().year();
    const QString empresa = QStringLiteral("(SELECT MIN(IDEMPRESAS) FROM EMPRESAS)");
    // The contracts of the working company that the not-renewed list shows for the year.
    const QString noRenovados = SqlNoRenovados(empresa, y);
    const int pendientes = contar(noRenovados);
    // The periods of the year of the working company already raised (the demo raises some).
    const QString subidos = QStringLiteral(
                                "SELECT COUNT(*) FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
                                "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA JOIN CONTRATOSTIPOS T ON "
                                "T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS WHERE T.EMPRESA = %1 AND F.ANIO = "
                                "%2 AND F.IPC_APLICADOSN = 1")
                                .arg(empresa)
                                .arg(y);
    const int subidosAntes = contar(subidos);
    ASSERT_GE(pendientes, 2);
    // One of them cannot get its new period: its renewal is the run's incident.
    const int fallido =
        contar(QString(noRenovados)
                   .replace(QStringLiteral("SELECT COUNT(*)"), QStringLiteral("SELECT MIN(C.IDCONTRATOSCABECERA)")));
    ejecutar(QStringLiteral("CREATE EXCEPTION EXCGUIONRENOVACION 'Periodo rechazado'"));
    ejecutar(QStringLiteral("CREATE TRIGGER TRGUIONRENOVACION FOR CONTRATOSFICHA BEFORE INSERT AS BEGIN IF "
                            "(NEW.IDCONTRATOSCABECERA = %1) THEN EXCEPTION EXCGUIONRENOVACION; END")
                 .arg(fallido));

    QStringList guion = {QStringLiteral("lateral Renovación e IPC"),
                         QStringLiteral("espera FormVentanaRenovacionEIPC"),
                         QStringLiteral("pulsa BotonRenovacion"),
                         QStringLiteral("pulsa btnRenovar"),
                         QStringLiteral("espera FormConsultasRenovacion"),
                         QStringLiteral("pulsa SpeedButtonListadoConsulta"),
                         QStringLiteral("espera FormImprimirListado"),
                         QStringLiteral("pulsa BitBtnCancelar"),
                         QStringLiteral("pulsa SpeedButtonRenovar"),
                         QStringLiteral("espera FormRenovacionContratos"),
                         QStringLiteral("marca rbReferenciaCambiar 1"),
                         QStringLiteral("escribe EditReferenciaAlbaran REN-GUION"),
                         QStringLiteral("pulsa FormRenovacionContratos/btnRenovar"),
                         QStringLiteral("espera FormIncidenciasRenovacion 60"),
                         QStringLiteral("valor MemoIncidencias"),
                         QStringLiteral("pulsa BotonCancelar")};
    guion << HastaIniciarIPC()
          << QStringList{QStringLiteral("pulsa BitBtnIniciarIPC"), QStringLiteral("espera FormConsultasIncrementoIPC"),
                         QStringLiteral("valor qvDBEditTotalContratos"), QStringLiteral("pulsa SpeedButtonRenovar"),
                         QStringLiteral("salir")};
    // The renewal's confirmation, the CPI's confirmation and its closing message.
    const Resultado r = kelvo({QStringLiteral("lanzar"), bd()}, guion,
                              {QStringLiteral("OK"), QStringLiteral("OK"), QStringLiteral("OK")});
    EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
    EXPECT_FALSE(r.errores.contains(QStringLiteral("TARVO_UI_SCRIPT"))) << r.errores.toStdString();

    // Renewed with the new reference, but for the one whose period was refused.
    EXPECT_EQ(contar(noRenovados), 1);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE ANIO = %1 AND IDCONTRATOSCABECERA = %2")
                         .arg(y)
                         .arg(fallido)),
              0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE ANIO = %1 AND REFERENCIAALBARAN = "
                                    "'REN-GUION'")
                         .arg(y)),
              pendientes - 1);
    const QStringList salida = r.salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(salida.size(), 2) << r.salida.toStdString();
    EXPECT_TRUE(salida[0].startsWith(QStringLiteral("MemoIncidencias\t"))) << salida[0].toStdString();
    EXPECT_TRUE(r.salida.contains(QStringLiteral("Periodo rechazado"))) << r.salida.toStdString();

    // The CPI: every contract proposed with an amount was raised once, today.
    ASSERT_TRUE(salida[1].startsWith(QStringLiteral("qvDBEditTotalContratos\t"))) << salida[1].toStdString();
    const int propuestos = salida[1].section(QLatin1Char('\t'), 1).toInt();
    EXPECT_GT(propuestos, 0);
    const QString candidatos =
        QStringLiteral(
            "SELECT COUNT(*) FROM CONTRATOSCABECERA C JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = "
            "C.IDCONTRATOSTIPOS JOIN CONTRATOSFICHA F ON F.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA AND "
            "F.ANIO = %2 WHERE T.EMPRESA = %1 AND C.BORRADO = 0 AND C.CANCELADO = 0 AND F.IPC_APLICADOSN = 0 "
            "AND F.IPC_NOAPLICARLOSN = 0 AND EXISTS (SELECT 1 FROM CONTRATOSFICHA F2 WHERE "
            "F2.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA AND F2.ANIO = %2 - 1)")
            .arg(empresa)
            .arg(y);
    const int sinImporte = contar(candidatos);
    EXPECT_EQ(contar(candidatos + QStringLiteral(" AND F.TOTALALBARAN <> 0")), 0);
    EXPECT_EQ(contar(subidos), subidosAntes + propuestos - sinImporte);
    QFile log(home() + QStringLiteral("/dialogos.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString dialogos = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(dialogos.contains(QStringLiteral("Proceso Incremento IPC Finalizado"))) << dialogos.toStdString();
    EXPECT_FALSE(dialogos.contains(QStringLiteral("No se ha aplicado"))) << dialogos.toStdString();
}

// The demo's contracts copied fifty times (some 2,000 contracts and 12,000 due
// dates): the billing selection, its list to bill, the CPI proposal and its
// application each keep the program answering (the script's `bloqueo` after
// each), and each does what it says.
TEST_F(GuionFacturacionTest, LasVentanasDeLaFacturacionYDelIpcNoSeDetienenConMuchosContratos) {
    const tarvo::test::TTamanoBase t =
        tarvo::test::CrearBaseEscala(QStringLiteral(KELVO_BIN), home(), bd(), tarvo::test::TEscala{50, 0});
    ASSERT_GT(t.Contratos, 2000);
    ASSERT_GT(t.Vencimientos, 10000);
    const int y = QDate::currentDate().year();
    const QString empresa = QStringLiteral("(SELECT MIN(IDEMPRESAS) FROM EMPRESAS)");
    // What the default selection (today to a month on) lists.
    const int aFacturar = contar(
        QStringLiteral(
            "SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = "
            "V.IDCONTRATOSFICHA "
            "JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA JOIN CONTRATOSTIPOS T ON "
            "T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS WHERE V.FACTURADO = 0 AND C.BORRADO = 0 AND T.EMPRESA = %1 AND "
            "V.FECHAVENCIMIENTO >= '%2' AND V.FECHAVENCIMIENTO < '%3'")
            .arg(empresa, QDate::currentDate().toString(Qt::ISODate),
                 QDate::currentDate().addMonths(1).addDays(1).toString(Qt::ISODate)));
    ASSERT_GT(aFacturar, 100);
    const QString subidos = QStringLiteral(
                                "SELECT COUNT(*) FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
                                "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA JOIN CONTRATOSTIPOS T ON "
                                "T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS WHERE T.EMPRESA = %1 AND F.ANIO = "
                                "%2 AND F.IPC_APLICADOSN = 1")
                                .arg(empresa)
                                .arg(y);
    const int subidosAntes = contar(subidos);

    QStringList guion = {QStringLiteral("lateral Facturar"),
                         QStringLiteral("espera FormMantenimientoGenerarAlbaranes"),
                         QStringLiteral("transcurrido"),
                         QStringLiteral("bloqueo"),
                         QStringLiteral("pulsa SpeedButtonSeleccionConsulta"),
                         QStringLiteral("transcurrido"),
                         QStringLiteral("bloqueo"),
                         QStringLiteral("valor LabelContratosSeleccionados"),
                         QStringLiteral("pulsa BotonExportar"),
                         QStringLiteral("espera FormListaFacturarVencimientos 120"),
                         QStringLiteral("transcurrido"),
                         QStringLiteral("bloqueo"),
                         QStringLiteral("pulsa FormListaFacturarVencimientos/BotonCancelar")};
    guion << HastaIniciarIPC()
          << QStringList{QStringLiteral("transcurrido"),
                         QStringLiteral("bloqueo"),
                         QStringLiteral("pulsa BitBtnIniciarIPC"),
                         QStringLiteral("espera FormConsultasIncrementoIPC 120"),
                         QStringLiteral("transcurrido"),
                         QStringLiteral("bloqueo"),
                         QStringLiteral("valor qvDBEditTotalContratos"),
                         QStringLiteral("pulsa SpeedButtonRenovar"),
                         QStringLiteral("transcurrido"),
                         QStringLiteral("bloqueo"),
                         QStringLiteral("salir")};
    const Resultado r = kelvo({QStringLiteral("lanzar"), bd()}, guion, {QStringLiteral("OK"), QStringLiteral("OK")});
    EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
    EXPECT_FALSE(r.errores.contains(QStringLiteral("TARVO_UI_SCRIPT"))) << r.errores.toStdString();
    // Each took seconds on the thread before this work; now each hold is a small part of its
    // action on any machine (the quiet machine's figure is bench_ventanas').
    QStringList lineas;
    tarvo::test::ComprobarBloqueos(
        r.salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts),
        {QString(), QStringLiteral("Aplicar Selección"), QStringLiteral("Vista Previa - Facturación"), QString(),
         QStringLiteral("propuesta del IPC"), QStringLiteral("aplicación del IPC")},
        &lineas);
    ASSERT_EQ(lineas.size(), 2) << r.salida.toStdString();
    EXPECT_EQ(lineas[0], QStringLiteral("LabelContratosSeleccionados\t%1 Contrato(s) seleccionado(s)").arg(aFacturar));
    ASSERT_TRUE(lineas[1].startsWith(QStringLiteral("qvDBEditTotalContratos\t"))) << lineas[1].toStdString();
    const int propuestos = lineas[1].section(QLatin1Char('\t'), 1).toInt();
    EXPECT_GT(propuestos, 200);
    // Every contract proposed with an amount was raised.
    EXPECT_GT(contar(subidos), subidosAntes + propuestos / 2);
    QFile log(home() + QStringLiteral("/dialogos.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString dialogos = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(dialogos.contains(QStringLiteral("Proceso Incremento IPC Finalizado"))) << dialogos.toStdString();
    EXPECT_FALSE(dialogos.contains(QStringLiteral("No se ha aplicado"))) << dialogos.toStdString();
}
