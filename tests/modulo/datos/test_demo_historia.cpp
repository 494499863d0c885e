// The demo group's contracts with a history: made once through the data model
// on a fresh demo database, then checked for what the later windows list.
#include "modulo/datos/DemoContratos.h"
#include "modulo/facturacion/DemoContratosHistoria.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <gtest/gtest.h>

namespace {

class DemoHistoriaTest : public DatosComunesPrueba {};

TEST_F(DemoHistoriaTest, DosEmpresasConPeriodosDeTresAniosYLosEstadosQueListanLasVentanas) {
    const int primeros = CrearContratosDemo(*comunes_);
    const int hechos = CrearContratosDemoHistoria(*comunes_);
    EXPECT_EQ(EmpresaActiva, 1);
    const int y = QDate::currentDate().year();
    const QString porEmpresa =
        "SELECT COUNT(*) FROM CONTRATOSCABECERA C JOIN CONTRATOSTIPOS T ON "
        "T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS WHERE T.EMPRESA = %1";
    EXPECT_GE(primeros + hechos, 40);
    EXPECT_EQ(contar(porEmpresa.arg(1)) + contar(porEmpresa.arg(2)), primeros + hechos);
    EXPECT_GE(contar(porEmpresa.arg(2)), 10);

    // Every periodicity code and billing mode, with and without price per receipt.
    for (int codigo : {12, 6, 4, 3, 2, 105, 1, 104, 102, 103, 106, 107})
        EXPECT_GT(contar(QString("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE TIPOVENCIMIENTOS = %1").arg(codigo)), 0)
            << codigo;
    for (int modo : {0, 1, 2})
        EXPECT_GT(contar(QString("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE DETALLARALBARANSN = %1").arg(modo)), 0)
            << modo;
    EXPECT_GT(contar("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE TOTALPORVENCIMIENTOSN = 1"), 0);

    // Periods labelled from three years back to the current one, renewed through
    // the record rules: each follows the one before without gap.
    for (int anio = y - 3; anio <= y; ++anio)
        EXPECT_GT(contar(QString("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE ANIO = %1").arg(anio)), 0) << anio;
    EXPECT_EQ(contar("SELECT COUNT(*) FROM CONTRATOSFICHA A JOIN CONTRATOSFICHA B ON B.IDCONTRATOSCABECERA = "
                     "A.IDCONTRATOSCABECERA AND B.ANIO > A.ANIO AND NOT EXISTS (SELECT 1 FROM CONTRATOSFICHA M "
                     "WHERE M.IDCONTRATOSCABECERA = A.IDCONTRATOSCABECERA AND M.ANIO > A.ANIO AND M.ANIO < B.ANIO) "
                     "WHERE B.FECHAINICIO <> A.FECHAFIN + 1"),
              0);
    // Every period has its lines and due dates adding up as the rules make them.
    EXPECT_EQ(contar("SELECT COUNT(*) FROM CONTRATOSFICHA F WHERE NOT EXISTS (SELECT 1 FROM CONTRATOSVENCIMIENTOS V "
                     "WHERE V.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA)"),
              0);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM CONTRATOSFICHA F WHERE ABS(F.TOTALALBARAN - (SELECT SUM(L.IMPORTELINEA) "
                     "FROM CONTRATOSLINEASALBARAN L WHERE L.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA)) > 0.005"),
              0);
    // Renewed with increments: a later period of H1-001 is worth more than its first.
    EXPECT_GT(valor("SELECT MAX(F.TOTALALBARAN) - MIN(F.TOTALALBARAN) FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C "
                    "ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = 'H1-001'")
                  .toDouble(),
              1);

    // Some contracts with periods up to last year and none of this one.
    EXPECT_GE(contar(QString("SELECT COUNT(*) FROM CONTRATOSCABECERA C WHERE C.BORRADO = 0 AND C.CANCELADO = 0 AND "
                             "(SELECT MAX(ANIO) FROM CONTRATOSFICHA F WHERE F.IDCONTRATOSCABECERA = "
                             "C.IDCONTRATOSCABECERA) = %1")
                         .arg(y - 1)),
              3);

    // The cancelled contract: header, the period that holds the date, and due
    // dates after it gone.
    const QVariantMap c = [&] {
        QVariantMap m;
        m["cancelado"] = valor("SELECT CANCELADO FROM CONTRATOSCABECERA WHERE CODIGO = 'H1-015'");
        m["fecha"] = valor("SELECT FECHACANCELACION FROM CONTRATOSCABECERA WHERE CODIGO = 'H1-015'");
        return m;
    }();
    EXPECT_EQ(c["cancelado"].toInt(), 1);
    const QString deH15 =
        " FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = "
        "F.IDCONTRATOSCABECERA WHERE C.CODIGO = 'H1-015'";
    EXPECT_EQ(contar("SELECT COUNT(*)" + deH15 +
                     " AND F.CANCELACION_EN_PERIODO = 1 AND F.FECHA_CANCELACION = "
                     "C.FECHACANCELACION AND F.CANCELADO_CAUSA <> ''"),
              1);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = "
                     "V.IDCONTRATOSFICHA JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA "
                     "WHERE C.CODIGO = 'H1-015' AND V.FECHAVENCIMIENTO > C.FECHACANCELACION"),
              0);

    // Owed CPI of both options, with the numbers the increment gives: a monthly
    // fee of 100 per receipt raised 3 % with two due dates billed, and a
    // quarterly 2,400 a year raised 2.5 % with one billed.
    struct Ipc {
        const char *codigo;
        int opcion;
        double pendiente, aplicado, total, vencimiento;
    };
    for (const Ipc &x : {Ipc{"H1-013", 1, 6, 30, 103, 103}, Ipc{"H1-014", 2, 15, 45, 2460, 615}}) {
        SCOPED_TRACE(x.codigo);
        const QString f = QString(
                              " FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = "
                              "F.IDCONTRATOSCABECERA WHERE C.CODIGO = '%1' AND F.ANIO = %2")
                              .arg(x.codigo)
                              .arg(y);
        EXPECT_EQ(contar("SELECT F.IPC_OPCIONCOBROPENDIENTE" + f), x.opcion);
        EXPECT_EQ(contar("SELECT F.IPC_APLICADOSN" + f), 1);
        EXPECT_NEAR(valor("SELECT F.IPC_IMPORTEPENDIENTE" + f).toDouble(), x.pendiente, 1e-6);
        EXPECT_NEAR(valor("SELECT F.IPC_IMPORTEAPLICADO" + f).toDouble(), x.aplicado, 1e-6);
        EXPECT_NEAR(valor("SELECT F.TOTALALBARAN" + f).toDouble(), x.total, 1e-6);
        EXPECT_NEAR(valor("SELECT SUM(L.IMPORTELINEA) FROM CONTRATOSLINEASALBARAN L WHERE L.IDCONTRATOSFICHA = "
                          "(SELECT F.IDCONTRATOSFICHA" +
                          f + ")")
                        .toDouble(),
                    x.total, 1e-6);
        EXPECT_EQ(contar("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V WHERE V.IDCONTRATOSFICHA = (SELECT "
                         "F.IDCONTRATOSFICHA" +
                         f + ") AND ABS(V.IMPORTE - " + QString::number(x.vencimiento) + ") > 0.000001"),
                  0);
    }

    // Two routes with their addresses in order along them, one with a vacation
    // address in force today.
    for (int ruta : {1, 2}) {
        const int n = contar(QString("SELECT COUNT(*) FROM CONTRATOSENVIOS WHERE IDRUTA = %1").arg(ruta));
        EXPECT_GE(n, 3) << ruta;
        EXPECT_EQ(contar(QString("SELECT COUNT(DISTINCT ORDEN) FROM CONTRATOSENVIOS WHERE IDRUTA = %1").arg(ruta)), n);
        EXPECT_EQ(contar(QString("SELECT MAX(ORDEN) FROM CONTRATOSENVIOS WHERE IDRUTA = %1").arg(ruta)), n);
        EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM CONTRATOSENVIOS WHERE IDRUTA = %1 AND "
                                 "IDFORMADISTRIBUCION IS NULL")
                             .arg(ruta)),
                  0);
    }
    EXPECT_EQ(contar("SELECT COUNT(*) FROM CONTRATOSENVIOS WHERE APLICARVACACIONESSN = 1 AND IDRUTA IS NOT NULL AND "
                     "DIRECCIONVACACIONES <> '' AND CAST('TODAY' AS DATE) BETWEEN FECHAINICIOVACACIONES AND "
                     "FECHAFINVACACIONES"),
              1);

    // The first due dates of a few contracts billed, with their delivery notes.
    for (const char *codigo : {"H1-001", "H1-003", "H1-016", "H2-001", "H2-014"}) {
        SCOPED_TRACE(codigo);
        const QString v = QString(
                              " FROM CONTRATOSVENCIMIENTOS V JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = "
                              "V.IDCONTRATOSFICHA JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = "
                              "F.IDCONTRATOSCABECERA WHERE C.CODIGO = '%1'")
                              .arg(codigo);
        EXPECT_EQ(contar("SELECT COUNT(*)" + v + " AND V.FACTURADO = 1"), 1);
        EXPECT_EQ(valor("SELECT MIN(V.FECHAVENCIMIENTO)" + v).toDateTime(),
                  valor("SELECT V.FECHAVENCIMIENTO" + v + " AND V.FACTURADO = 1").toDateTime());
        EXPECT_GT(contar("SELECT COUNT(*) FROM ALBARANESVENTA A WHERE A.IDALBARANESVENTA = (SELECT V.IDALBARAN" + v +
                         " AND V.FACTURADO = 1)"),
                  0);
    }
    // The second company's contracts bill on its own series.
    EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA "
                             "= F.IDCONTRATOSCABECERA JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = "
                             "C.IDCONTRATOSTIPOS WHERE T.EMPRESA = 2 AND F.IDSERIE <> 7")),
              0);
    // The navigation list is the first company's again.
    comunes_->CargarContratosCabecera();
    EXPECT_EQ(comunes_->RxContratosCabecera.recordCount(), contar(porEmpresa.arg(1)));
}

}  // namespace
