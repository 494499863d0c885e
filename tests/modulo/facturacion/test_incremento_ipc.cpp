// The yearly CPI increase: the proposal of one contract without a database,
// then its application on fresh demo databases, checked in the contract tables.
#include "modulo/datos/DemoContratos.h"
#include "modulo/datos/AlbaranesIPC.h"
#include "modulo/facturacion/ConsultasGeneracionAlbaranesIPC.h"
#include "modulo/facturacion/ConsultasIncrementoIPC.h"
#include "modulo/datos/IncrementoIPC.h"
#include "modulo/facturacion/VentanaRenovacionEIPC.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvButton.h"
#include "qvlib/DistBar.h"
#include "qvlib/qvDBGrid.h"
#include "qvlib/qvPanelEspera.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTimer>
#include <QTest>
#include <QApplication>
#include "tests/fixture/programa.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"
#include "tests/fixture/controles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

using tarvo::test::Control;

namespace {

long long cts(double v) { return std::llround(v * 100); }

}  // namespace

TEST(PropuestaIPC, ImportesDelAnioYPartePendiente) {
    struct Caso {
        const char *nombre;
        double total;
        int porVencimiento, tipo;
        bool porcentaje;
        double valor;
        int facturados;
        double viejo, nuevo, pct, incremento, pendiente, porVto;
    } casos[] = {
        // A monthly per-due-date total of 100, January billed, 3 %.
        {"mensual", 100, 1, 12, true, 3, 1, 1200, 1236, 3, 33, 3, 3},
        // 50 more on a yearly whole-period total of 600 whose due date is billed.
        {"anual", 600, 0, 1, false, 50, 1, 600, 650, 50.0 / 600 * 100, 0, 50, 50},
        // A periodicity code of 0 shares among one due date.
        {"codigo0", 300, 0, 0, true, 10, 0, 300, 330, 10, 30, 0, 30},
        // A two-year period: its one due date takes the rise, owed once billed.
        {"bienal", 1000, 0, 102, true, 2, 1, 1000, 1020, 2, 0, 20, 20},
        // More billed due dates than the year's share: never a negative rise.
        {"solapado", 10, 1, 4, true, 10, 6, 40, 44, 10, 0, 4, 1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const TPropuestaIPC p =
            CalcularPropuestaIPC(c.total, c.porVencimiento, c.tipo, c.porcentaje, c.valor, c.facturados);
        EXPECT_DOUBLE_EQ(p.Total, c.viejo);
        EXPECT_DOUBLE_EQ(p.TotalNuevo, c.nuevo);
        EXPECT_NEAR(p.Porcentaje, c.pct, 1e-9);
        EXPECT_NEAR(p.Incremento, c.incremento, 1e-9);
        EXPECT_NEAR(p.Pendiente, c.pendiente, 1e-9);
        EXPECT_NEAR(p.PorVencimiento, c.porVto, 1e-9);
        EXPECT_NEAR(p.Incremento + p.Pendiente, p.TotalNuevo - p.Total, 1e-9);
    }
    EXPECT_EQ(LeerValorIPC("2.5"), 2.5);
    EXPECT_EQ(LeerValorIPC("2,5"), 2.5);
    EXPECT_EQ(LeerValorIPC(" 3 "), 3.0);
    EXPECT_FALSE(LeerValorIPC("1.000,5"));
    EXPECT_FALSE(LeerValorIPC(""));
    EXPECT_FALSE(LeerValorIPC("tres"));
}

// A clerk types one amount of a row: the rest follows, shared among the
// year's due dates as the load shares it.
TEST(PropuestaIPC, LoTecleadoEnUnImporteLlevaConsigoElRestoDeLaFila) {
    // Monthly, 100 a due date (1,200 a year), January billed, 3 %: 36 more, 3 a due date.
    const TPropuestaIPC mensual = CalcularPropuestaIPC(100, 1, 12, true, 3, 1);
    // Yearly (600), its due date billed, 50 added: all of it owed.
    const TPropuestaIPC anual = CalcularPropuestaIPC(600, 0, 1, false, 50, 1);
    // Quarterly (4 x 10), none billed, 4 added.
    const TPropuestaIPC trimestral = CalcularPropuestaIPC(10, 1, 4, false, 4, 0);
    using D = TDatoPropuestaIPC;
    struct Caso {
        const char *nombre;
        const TPropuestaIPC &antes;
        int tipo, facturados;
        bool porcentaje;
        D dato;
        double valor;
        double viejo, nuevo, pct, incremento, pendiente, porVto;
    } casos[] = {
        {"nuevo", mensual, 12, 1, true, D::TotalNuevo, 1260, 1200, 1260, 5, 55, 5, 5},
        {"porcentaje", mensual, 12, 1, true, D::Porcentaje, 2, 1200, 1224, 2, 22, 2, 2},
        {"neto", mensual, 12, 1, true, D::Incremento, 44, 1200, 1248, 4, 44, 4, 4},
        {"pendiente", mensual, 12, 1, true, D::Pendiente, 6, 1200, 1272, 6, 66, 6, 6},
        // The old amount keeps the CPI's percentage, or its amount.
        {"viejoPorcentaje", mensual, 12, 1, true, D::Total, 1000, 1000, 1030, 3, 27.5, 2.5, 2.5},
        {"viejoImporte", trimestral, 4, 0, false, D::Total, 80, 80, 84, 5, 4, 0, 1},
        {"nuevoImporte", anual, 1, 1, false, D::TotalNuevo, 630, 600, 630, 5, 0, 30, 30},
        // Every fee billed: a net rise of 0 stands.
        {"netoCero", anual, 1, 1, false, D::Incremento, 0, 600, 650, 50.0 / 600 * 100, 0, 50, 50},
        // Lowered below the old amount: a negative rise, which the application leaves out.
        {"bajada", trimestral, 4, 0, false, D::TotalNuevo, 36, 40, 36, -10, -4, 0, -1},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        const TPropuestaIPC p = CorregirPropuestaIPC(c.antes, c.tipo, c.facturados, c.porcentaje, c.dato, c.valor);
        EXPECT_NEAR(p.Total, c.viejo, 1e-9);
        EXPECT_NEAR(p.TotalNuevo, c.nuevo, 1e-9);
        EXPECT_NEAR(p.Porcentaje, c.pct, 1e-9);
        EXPECT_NEAR(p.Incremento, c.incremento, 1e-9);
        EXPECT_NEAR(p.Pendiente, c.pendiente, 1e-9);
        EXPECT_NEAR(p.PorVencimiento, c.porVto, 1e-9);
        EXPECT_NEAR(p.Incremento + p.Pendiente, p.TotalNuevo - p.Total, 1e-9);
    }
    // A net rise with every fee billed, an owed part with none billed: refused, with why.
    for (const auto &[antes, tipo, facturados, dato, motivo] :
         {std::tuple{anual, 1, 1, D::Incremento, "ya facturadas"},
          std::tuple{trimestral, 4, 0, D::Pendiente, "no tiene"}}) {
        try {
            CorregirPropuestaIPC(antes, tipo, facturados, false, dato, 5);
            ADD_FAILURE() << motivo;
        } catch (const std::exception &e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(motivo))) << e.what();
        }
    }
}

namespace {

constexpr int kAnio = 2030;

class IncrementoIPCTest : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        ASSERT_GE(CrearContratosDemo(*comunes_), 8);
        DatosSesion->IBTransaccion.commitRetaining();
    }

    int contrato(const QString &codigo) {
        return contar(QString("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = '%1'").arg(codigo));
    }
    int periodo(const QString &codigo, int anio) {
        return contar(
            QString("SELECT IDCONTRATOSFICHA FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1 AND ANIO = %2")
                .arg(contrato(codigo))
                .arg(anio));
    }
    // The contract's period becomes a monthly one of the CPI year with twelve
    // due dates of the lines' sum (a per-due-date total), the first ones
    // billed, and a period of the year before is added.
    TContratoIPC mensual(const QString &codigo, const std::vector<double> &lineas, int facturados,
                         bool porcentaje = true, double valor = 3) {
        const int c = contrato(codigo);
        const int p =
            contar(QString("SELECT FIRST 1 IDCONTRATOSFICHA FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1 "
                           "ORDER BY ANIO")
                       .arg(c));
        double suma = 0;
        for (double l : lineas) suma += l;
        ejecutar(QString("DELETE FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1").arg(p));
        ejecutar(QString("DELETE FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1").arg(p));
        ejecutar(QString("UPDATE CONTRATOSFICHA SET ANIO = %1, FECHAINICIO = '%1-01-01', FECHAFIN = '%1-12-31', "
                         "TOTALPORVENCIMIENTOSN = 1, TIPOVENCIMIENTOS = 12, TOTALALBARAN = %2, IPC_APLICADOSN = 0, "
                         "IPC_NOAPLICARLOSN = 0 WHERE IDCONTRATOSFICHA = %3")
                     .arg(kAnio)
                     .arg(suma)
                     .arg(p));
        for (int m = 1; m <= 12; ++m)
            ejecutar(
                QString("INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, IMPORTE, "
                        "FECHAVENCIMIENTO, FACTURADO, ANIO) VALUES (GEN_ID(GENIDCONTRATOSVENCIMIENTOS, 1), %1, %2, "
                        "'%3-%4-15', %5, %3)")
                    .arg(p)
                    .arg(suma)
                    .arg(kAnio)
                    .arg(m)
                    .arg(m <= facturados ? 1 : 0));
        int n = 0;
        for (double l : lineas)
            ejecutar(
                QString("INSERT INTO CONTRATOSLINEASALBARAN (IDCONTRATOSLINEASALBARAN, IDCONTRATOSFICHA, IDARTICULO, "
                        "NOMBREARTICULO, NUMEROLINEA, CANTIDAD, PRECIO, DESCUENTO, IMPORTELINEA, ANIO) VALUES "
                        "(GEN_ID(GENIDCONTRATOSLINEASALBARAN, 1), %1, 3, 'Concepto %2', %2, 1, %3, 0, %3, %4)")
                    .arg(p)
                    .arg(++n)
                    .arg(l)
                    .arg(kAnio));
        ejecutar(
            QString("INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, FECHAFIN, "
                    "IDSERIE, TOTALALBARAN) VALUES (%1, GEN_ID(GENIDCONTRATOSFICHA, 1), %2, '%2-01-01', '%2-12-31', "
                    "1, %3)")
                .arg(c)
                .arg(kAnio - 1)
                .arg(suma));
        TContratoIPC x;
        x.IdContrato = c;
        x.Codigo = codigo;
        x.Nombre = QStringLiteral("Contrato ") + codigo;
        x.Propuesta = CalcularPropuestaIPC(suma, 1, 12, porcentaje, valor, facturados);
        return x;
    }
    // The contract takes the proposal as the window loads it; false when it
    // is not in the list.
    bool conPropuestaCargada(TContratoIPC &c) {
        for (const TContratoIPC &p : CargarPropuestaIPC(db(), 1, kAnio, true, 3))
            if (p.IdContrato == c.IdContrato) {
                c.Propuesta = p.Propuesta;
                return true;
            }
        return false;
    }
    TOpcionesIPC opciones(int modo = 0) {
        TOpcionesIPC o;
        o.Anio = kAnio;
        o.Modo = modo;
        o.Aplicado = QDateTime(QDate(kAnio, 1, 20), QTime(10, 0));
        return o;
    }
    std::vector<double> importes(const QString &codigo) {
        std::vector<double> v;
        fb::Transaction t(&db());
        t.start();
        {
            fb::Statement s(&db(), &t);
            s.prepare(QString("SELECT IMPORTE FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1 ORDER BY "
                              "FECHAVENCIMIENTO")
                          .arg(periodo(codigo, kAnio)));
            s.open();
            while (s.fetch()) v.push_back(s.value(0).toDouble());
        }
        t.commit();
        return v;
    }
    std::vector<std::pair<double, double>> lineas(const QString &codigo) {
        std::vector<std::pair<double, double>> v;
        fb::Transaction t(&db());
        t.start();
        {
            fb::Statement s(&db(), &t);
            s.prepare(QString("SELECT PRECIO, IMPORTELINEA FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = %1 "
                              "ORDER BY NUMEROLINEA")
                          .arg(periodo(codigo, kAnio)));
            s.open();
            while (s.fetch()) v.emplace_back(s.value(0).toDouble(), s.value(1).toDouble());
        }
        t.commit();
        return v;
    }
    QVariant ipc(const QString &codigo, const char *columna) {
        return valor(QString("SELECT %1 FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %2")
                         .arg(QLatin1String(columna))
                         .arg(periodo(codigo, kAnio)));
    }
};

}  // namespace

TEST_F(IncrementoIPCTest, UnPorcentajeSubeVencimientosLineasYAnotaElIpcUnaSolaVez) {
    std::vector<TContratoIPC> c{mensual("DEMO-001", {100}, 1)};
    TAplicacionIPC a(db());
    const TResultadoIPC r = a.Aplicar(c, opciones());
    EXPECT_EQ(r.Aplicados, 1);
    EXPECT_TRUE(r.Fallos.isEmpty()) << r.Fallos.join("\n").toStdString();
    // Every due date of the year, the billed January too.
    const std::vector<double> v = importes("DEMO-001");
    ASSERT_EQ(v.size(), 12u);
    for (double x : v) EXPECT_EQ(cts(x), 10300);
    EXPECT_EQ(cts(ipc("DEMO-001", "TOTALALBARAN").toDouble()), 10300);
    const auto l = lineas("DEMO-001");
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(cts(l[0].first), 10300);
    EXPECT_EQ(cts(l[0].second), 10300);
    EXPECT_EQ(cts(ipc("DEMO-001", "IPC_IMPORTEAPLICADO").toDouble()), 3300);
    EXPECT_EQ(cts(ipc("DEMO-001", "IPC_IMPORTEPENDIENTE").toDouble()), 300);
    EXPECT_EQ(cts(ipc("DEMO-001", "IPC_INCREMENTOPORCENTAJE").toDouble()), 300);
    EXPECT_EQ(cts(ipc("DEMO-001", "IPC_INCREMENTOIMPORTE").toDouble()), 3600);
    EXPECT_EQ(ipc("DEMO-001", "IPC_APLICADOSN").toInt(), 1);
    EXPECT_EQ(ipc("DEMO-001", "IPC_FECHAAPLICADO").toDateTime(), QDateTime(QDate(kAnio, 1, 20), QTime(10, 0)));
    // The period of the year before is not touched.
    EXPECT_EQ(valor(QString("SELECT IPC_APLICADOSN FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1")
                        .arg(periodo("DEMO-001", kAnio - 1)))
                  .toInt(),
              0);

    // Applied twice (a stale proposal, a second click): nothing changes.
    const TResultadoIPC otra = a.Aplicar(c, opciones());
    EXPECT_EQ(otra.Aplicados, 0);
    EXPECT_EQ(otra.Omitidos, 1);
    for (double x : importes("DEMO-001")) EXPECT_EQ(cts(x), 10300);
    EXPECT_EQ(cts(lineas("DEMO-001")[0].first), 10300);
}

TEST_F(IncrementoIPCTest, ModoUnoProporcionalYModoDosAPartesIgualesSinRedondear) {
    std::vector<TContratoIPC> uno{mensual("DEMO-001", {60, 40}, 0)};
    std::vector<TContratoIPC> dos{mensual("DEMO-004", {60, 40}, 0)};
    TAplicacionIPC a(db());
    EXPECT_EQ(a.Aplicar(uno, opciones(0)).Aplicados, 1);
    EXPECT_EQ(a.Aplicar(dos, opciones(1)).Aplicados, 1);
    const auto l1 = lineas("DEMO-001");
    const auto l2 = lineas("DEMO-004");
    ASSERT_EQ(l1.size(), 2u);
    ASSERT_EQ(l2.size(), 2u);
    EXPECT_NEAR(l1[0].second, 61.80, 1e-9);
    EXPECT_NEAR(l1[1].second, 41.20, 1e-9);
    EXPECT_NEAR(l2[0].second, 61.50, 1e-9);
    EXPECT_NEAR(l2[1].second, 41.50, 1e-9);
    EXPECT_EQ(cts(ipc("DEMO-004", "IPC_IMPORTEPENDIENTE").toDouble()), 0);
    // An amount added to the year: the percentage follows from the totals.
    std::vector<TContratoIPC> importe{mensual("DEMO-002", {100}, 2, false, 120)};
    TOpcionesIPC o = opciones();
    o.EsPorcentaje = false;
    EXPECT_EQ(a.Aplicar(importe, o).Aplicados, 1);
    for (double x : importes("DEMO-002")) EXPECT_EQ(cts(x), 11000);
    EXPECT_EQ(cts(ipc("DEMO-002", "IPC_INCREMENTOPORCENTAJE").toDouble()), 1000);
    EXPECT_EQ(cts(ipc("DEMO-002", "IPC_IMPORTEPENDIENTE").toDouble()), 2000);
}

TEST_F(IncrementoIPCTest, UnContratoQueFallaQuedaSinSubirYLosDemasSeSuben) {
    std::vector<TContratoIPC> c{mensual("DEMO-001", {100}, 0), mensual("DEMO-004", {100}, 0),
                                mensual("DEMO-002", {100}, 0)};
    // The host refuses the line update of DEMO-004.
    ejecutar("CREATE EXCEPTION EXCPRUEBAIPC 'Linea bloqueada'");
    ejecutar(QString("CREATE TRIGGER TRPRUEBAIPC FOR CONTRATOSLINEASALBARAN BEFORE UPDATE AS BEGIN IF "
                     "(NEW.IDCONTRATOSFICHA = %1) THEN EXCEPTION EXCPRUEBAIPC; END")
                 .arg(periodo("DEMO-004", kAnio)));
    // And DEMO-002's period has a periodicity of 0 with a per-due-date total.
    ejecutar(QString("UPDATE CONTRATOSFICHA SET TIPOVENCIMIENTOS = 0 WHERE IDCONTRATOSFICHA = %1")
                 .arg(periodo("DEMO-002", kAnio)));
    TAplicacionIPC a(db());
    int pasos = 0;
    a.DespuesDeCadaContrato = [&] {
        ++pasos;
        // A second start from inside the run does nothing.
        EXPECT_TRUE(a.Aplicando());
        EXPECT_EQ(a.Aplicar(c, opciones()).Aplicados, 0);
    };
    const TResultadoIPC r = a.Aplicar(c, opciones());
    EXPECT_EQ(pasos, 3);
    EXPECT_EQ(r.Aplicados, 1);
    ASSERT_EQ(r.Fallos.size(), 2);
    EXPECT_TRUE(r.Fallos[0].startsWith("DEMO-004 - ")) << r.Fallos[0].toStdString();
    EXPECT_TRUE(r.Fallos[0].contains("Linea bloqueada")) << r.Fallos[0].toStdString();
    EXPECT_TRUE(r.Fallos[1].contains("periodicidad 0")) << r.Fallos[1].toStdString();
    for (double x : importes("DEMO-001")) EXPECT_EQ(cts(x), 10300);
    for (const char *k : {"DEMO-004", "DEMO-002"}) {
        SCOPED_TRACE(k);
        for (double x : importes(k)) EXPECT_EQ(cts(x), 10000);
        EXPECT_EQ(ipc(k, "IPC_APLICADOSN").toInt(), 0);
        EXPECT_TRUE(ipc(k, "IPC_FECHAAPLICADO").isNull());
        EXPECT_EQ(cts(lineas(k)[0].first), 10000);
    }
    // Once mended, the next application raises it once.
    ejecutar("DROP TRIGGER TRPRUEBAIPC");
    EXPECT_EQ(a.Aplicar(c, opciones()).Aplicados, 1);
    for (double x : importes("DEMO-004")) EXPECT_EQ(cts(x), 10300);
    for (double x : importes("DEMO-001")) EXPECT_EQ(cts(x), 10300);
}

TEST_F(IncrementoIPCTest, LosAniosConHuecosSeRecorrenComoSonYSinContratosNuevos) {
    TContratoIPC c = mensual("DEMO-001", {100}, 0);
    // A later period two years on (a gap), with one due date.
    ejecutar(QString("INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, FECHAFIN, "
                     "IDSERIE, TOTALALBARAN, TOTALPORVENCIMIENTOSN, TIPOVENCIMIENTOS) VALUES (%1, "
                     "GEN_ID(GENIDCONTRATOSFICHA, 1), %2, '%2-01-01', '%2-12-31', 1, 500, 0, 1)")
                 .arg(c.IdContrato)
                 .arg(kAnio + 2));
    ejecutar(QString("INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, IMPORTE, "
                     "FECHAVENCIMIENTO, FACTURADO, ANIO) VALUES (GEN_ID(GENIDCONTRATOSVENCIMIENTOS, 1), %1, 500, "
                     "'%2-03-01', 0, %2)")
                 .arg(periodo("DEMO-001", kAnio + 2))
                 .arg(kAnio + 2));
    TAplicacionIPC a(db());
    EXPECT_EQ(a.Aplicar({c}, opciones()).Aplicados, 1);
    const QString tardio =
        QString("SELECT %2 FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(periodo("DEMO-001", kAnio + 2));
    EXPECT_EQ(valor(tardio.arg("IPC_APLICADOSN")).toInt(), 1);
    EXPECT_EQ(cts(valor(tardio.arg("IPC_IMPORTEPENDIENTE")).toDouble()), 0);
    EXPECT_EQ(cts(valor(tardio.arg("TOTALALBARAN")).toDouble()), 50300);

    // With the first period left out, a contract that starts the year before
    // keeps that period's due dates dated in the CPI year as they are; those
    // of its period of the CPI year rise.
    TContratoIPC n = mensual("DEMO-004", {100}, 0);
    ejecutar(QString("DELETE FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(periodo("DEMO-004", kAnio - 1)));
    ejecutar(QString("UPDATE CONTRATOSFICHA SET ANIO = %1 - 1 WHERE IDCONTRATOSFICHA = %2")
                 .arg(kAnio)
                 .arg(periodo("DEMO-004", kAnio)));
    ejecutar(
        QString("INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, FECHAFIN, "
                "IDSERIE, TOTALALBARAN) VALUES (%1, GEN_ID(GENIDCONTRATOSFICHA, 1), %2, '%2-06-01', '%2-12-31', 1, "
                "0)")
            .arg(n.IdContrato)
            .arg(kAnio));
    ejecutar(QString("INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, IMPORTE, "
                     "FECHAVENCIMIENTO, FACTURADO, ANIO) VALUES (GEN_ID(GENIDCONTRATOSVENCIMIENTOS, 1), %1, 100, "
                     "'%2-06-15', 0, %2)")
                 .arg(periodo("DEMO-004", kAnio))
                 .arg(kAnio));
    TOpcionesIPC o = opciones();
    o.NoAplicarContratosNuevos = true;
    EXPECT_EQ(a.Aplicar({n}, o).Aplicados, 1);
    EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1 AND "
                             "IMPORTE <> 100")
                         .arg(periodo("DEMO-004", kAnio - 1))),
              0);
    EXPECT_EQ(importes("DEMO-004"), std::vector<double>{103});
    EXPECT_EQ(valor(QString("SELECT IPC_APLICADOSN FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1")
                        .arg(periodo("DEMO-004", kAnio)))
                  .toInt(),
              1);
    EXPECT_EQ(valor(QString("SELECT IPC_APLICADOSN FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1")
                        .arg(periodo("DEMO-004", kAnio - 1)))
                  .toInt(),
              0);
}

// A contract with no due dates from the CPI year on (none left at all, or a
// period labelled with the year whose due dates lie before it, as one of eight
// months can): nothing is raised, so nothing is written, in either mode; its
// period stays a candidate, and the closing message names it with its last due
// date, and says when it can be raised.
TEST_F(IncrementoIPCTest, UnContratoSinVencimientosDelAnioQuedaComoEstaba) {
    struct Caso {
        const char *codigo;
        int modo;
        bool antesDelAnio;  // its due dates moved a year back, not deleted
        const char *motivo;
    } casos[] = {{"DEMO-001", 0, false, " (no tiene ningún vencimiento)"},
                 {"DEMO-004", 1, true, " (su último vencimiento es del 15/12/2029)"}};
    const QString kPeriodo = QStringLiteral(
        "SELECT TOTALALBARAN, IPC_APLICADOSN, IPC_IMPORTEAPLICADO, IPC_IMPORTEPENDIENTE, IPC_INCREMENTOPORCENTAJE, "
        "IPC_INCREMENTOIMPORTE, IPC_FECHAAPLICADO, IPC_OPCIONCOBROPENDIENTE FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA "
        "= %1");
    TAplicacionIPC a(db());
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.codigo);
        TContratoIPC c = mensual(k.codigo, {60, 40}, 0);
        c.OpcionPendiente = 1;
        const int p = periodo(k.codigo, kAnio);
        if (k.antesDelAnio)
            ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET FECHAVENCIMIENTO = FECHAVENCIMIENTO - 365 WHERE "
                             "IDCONTRATOSFICHA = %1")
                         .arg(p));
        else
            ejecutar(QString("DELETE FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1").arg(p));
        const auto antes = consultar(kPeriodo.arg(p));
        const auto lineasAntes = lineas(k.codigo);
        const TResultadoIPC r = a.Aplicar({c}, opciones(k.modo));
        EXPECT_EQ(r.Aplicados, 0);
        EXPECT_TRUE(r.Fallos.isEmpty()) << r.Fallos.join("\n").toStdString();
        EXPECT_EQ(r.SinVencimientos,
                  QStringList{QString(k.codigo) + " - Contrato " + k.codigo + QString::fromUtf8(k.motivo)});
        EXPECT_EQ(consultar(kPeriodo.arg(p)), antes);
        EXPECT_EQ(lineas(k.codigo), lineasAntes);
        EXPECT_EQ(ipc(k.codigo, "IPC_APLICADOSN").toInt(), 0);
        const QString texto = TextoFinIncrementoIPC(r, kAnio);
        EXPECT_TRUE(texto.contains("1 contrato(s) no tienen vencimientos desde el 01/01/2030")) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QString(k.codigo) + " - Contrato ")) << texto.toStdString();
        EXPECT_TRUE(texto.contains("ha aplicado el IPC a 0 de 1 contrato(s)")) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QString::fromUtf8("se les podrá aplicar cuando tengan vencimientos de 2030")))
            << texto.toStdString();
    }
    EXPECT_EQ(CargarPropuestaIPC(db(), 1, kAnio, true, 3).size(), 2u);
}

namespace {

// What the application touches, chosen by the statements it used to run for
// each contract: every due date of the contract from the first day of the CPI
// year on, in whatever period (with the first period left out, in the periods
// after it), and the labels of the periods of those due dates.
const char *const kSubidosAntes =
    "SELECT V.IDCONTRATOSVENCIMIENTOS FROM CONTRATOSVENCIMIENTOS V\n"
    "WHERE V.IDCONTRATOSFICHA IN (SELECT F.IDCONTRATOSFICHA FROM CONTRATOSFICHA F\n"
    "                             WHERE F.IDCONTRATOSCABECERA = %1 %2)\n"
    "  AND V.FECHAVENCIMIENTO >= '%3-01-01'";
const char *const kAniosAntes =
    "SELECT F.ANIO FROM CONTRATOSVENCIMIENTOS V\n"
    "  INNER JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA\n"
    "WHERE V.FECHAVENCIMIENTO >= '%3-01-01' AND F.IDCONTRATOSCABECERA = %1 %2\n"
    "GROUP BY F.ANIO ORDER BY F.ANIO";

}  // namespace

TEST_F(IncrementoIPCTest, CadaContratoSubeYAnotaLasFilasQueElegianLasSentenciasDeAntes) {
    const auto vencimiento = [&](int periodo, const QString &fecha, const char *importe = "100") {
        ejecutar(
            QString("INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, IMPORTE, "
                    "FECHAVENCIMIENTO, FACTURADO, ANIO) VALUES (GEN_ID(GENIDCONTRATOSVENCIMIENTOS, 1), %1, %2, %3, "
                    "0, %4)")
                .arg(periodo)
                .arg(QLatin1String(importe))
                .arg(fecha)
                .arg(kAnio));
    };
    const auto nuevoPeriodo = [&](int contrato, int anio) {
        ejecutar(
            QString("INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, FECHAFIN, "
                    "IDSERIE, TOTALALBARAN, TOTALPORVENCIMIENTOSN, TIPOVENCIMIENTOS) VALUES (%1, "
                    "GEN_ID(GENIDCONTRATOSFICHA, 1), %2, '%2-01-01', '%2-12-31', 1, 200, 0, 2)")
                .arg(contrato)
                .arg(anio));
        return contar("SELECT GEN_ID(GENIDCONTRATOSFICHA, 0) FROM RDB$DATABASE");
    };
    // A: later periods, two of them with one label, one with a due date of
    // the year before, a due date without a date and one on the first instant
    // of the year; its concept line of the later period.
    TContratoIPC a = mensual("DEMO-001", {60, 40}, 1);
    const int a1 = nuevoPeriodo(a.IdContrato, kAnio + 1);
    vencimiento(a1, QString("'%1-02-01'").arg(kAnio + 1));
    vencimiento(a1, "NULL");
    const int a2 = nuevoPeriodo(a.IdContrato, kAnio + 1);
    vencimiento(a2, QString("'%1-08-01'").arg(kAnio + 1));
    const int a3 = nuevoPeriodo(a.IdContrato, kAnio + 3);
    vencimiento(a3, QString("'%1-12-15'").arg(kAnio - 1));
    vencimiento(a3, QString("'%1-01-01 00:00:00'").arg(kAnio));
    ejecutar(QString("INSERT INTO CONTRATOSLINEASALBARAN (IDCONTRATOSLINEASALBARAN, IDCONTRATOSFICHA, IDARTICULO, "
                     "NOMBREARTICULO, NUMEROLINEA, CANTIDAD, PRECIO, DESCUENTO, IMPORTELINEA, ANIO) VALUES "
                     "(GEN_ID(GENIDCONTRATOSLINEASALBARAN, 1), %1, 3, 'Concepto', 1, 1, 200, 0, 200, %2)")
                 .arg(a1)
                 .arg(kAnio + 1));
    // B and C: the period of the year before holds a due date of each year;
    // C is applied with the first period left out.
    TContratoIPC b = mensual("DEMO-004", {100}, 0);
    TContratoIPC c = mensual("DEMO-002", {100}, 2);
    for (const TContratoIPC *x : {&b, &c}) {
        const int anterior =
            contar(QString("SELECT IDCONTRATOSFICHA FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1 "
                           "AND ANIO = %2")
                       .arg(x->IdContrato)
                       .arg(kAnio - 1));
        vencimiento(anterior, QString("'%1-12-15'").arg(kAnio - 1));
        vencimiento(anterior, QString("'%1-02-10'").arg(kAnio));
    }
    // D: every due date of its period dated the year before: nothing rises,
    // and nothing of it is written.
    TContratoIPC d = mensual("DEMO-005", {100}, 0);
    ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET FECHAVENCIMIENTO = DATEADD(-1 YEAR TO FECHAVENCIMIENTO) WHERE "
                     "IDCONTRATOSFICHA = %1")
                 .arg(periodo("DEMO-005", kAnio)));
    // E, left out of the run, has due dates of the same days.
    mensual("DEMO-006", {100}, 0);

    struct TCaso {
        const TContratoIPC *contrato;
        bool sinPrimero;
    };
    const TCaso casos[] = {{&a, false}, {&b, false}, {&d, false}, {&c, true}};
    // The rows as they were, and what the statements of before choose.
    const auto tabla = [&](const QString &sql) {
        std::map<int, QVector<QVariant>> filas;
        fb::Transaction t(&db());
        t.start();
        {
            fb::Statement s(&db(), &t);
            s.prepare(sql);
            s.open();
            while (s.fetch()) filas[s.value(0).toInt()] = s.row();
        }
        t.commit();
        return filas;
    };
    const QString kVencimientos = QStringLiteral(
        "SELECT IDCONTRATOSVENCIMIENTOS, IMPORTE, FECHAVENCIMIENTO, FACTURADO, IDCONTRATOSFICHA FROM "
        "CONTRATOSVENCIMIENTOS");
    const QString kPeriodos = QStringLiteral(
        "SELECT IDCONTRATOSFICHA, IDCONTRATOSCABECERA, ANIO, TOTALALBARAN, IPC_APLICADOSN, IPC_FECHAAPLICADO,\n"
        "  IPC_IMPORTEPENDIENTE, IPC_OPCIONCOBROPENDIENTE FROM CONTRATOSFICHA");
    const QString kLineas = QStringLiteral(
        "SELECT IDCONTRATOSLINEASALBARAN, PRECIO, IMPORTELINEA, IDCONTRATOSFICHA FROM CONTRATOSLINEASALBARAN");
    const auto vencimientosAntes = tabla(kVencimientos);
    const auto periodosAntes = tabla(kPeriodos);
    const auto lineasAntes = tabla(kLineas);
    std::map<int, double> subida;            // due date -> its rise
    std::set<std::pair<int, int>> anotados;  // (contract, period label)
    for (const TCaso &k : casos) {
        const int id = k.contrato->IdContrato;
        const QString primero = k.sinPrimero ? QString("AND F.ANIO > %1")
                                                   .arg(contar(QString("SELECT FIRST 1 ANIO FROM CONTRATOSFICHA WHERE "
                                                                       "IDCONTRATOSCABECERA = %1 ORDER BY ANIO")
                                                                   .arg(id)))
                                             : QString();
        for (const auto &[v, fila] : tabla(QString(kSubidosAntes).arg(id).arg(primero).arg(kAnio)))
            subida[v] = k.contrato->Propuesta.PorVencimiento;
        const auto anios = tabla(QString(kAniosAntes).arg(id).arg(primero).arg(kAnio));
        for (const auto &[anio, fila] : anios) anotados.insert({id, anio});
    }
    // Every kind is there: due dates raised in later periods and in the year
    // before, a contract with none raised, and one whose first period stays.
    EXPECT_TRUE(anotados.count({a.IdContrato, kAnio + 1}));
    EXPECT_TRUE(anotados.count({a.IdContrato, kAnio + 3}));
    EXPECT_TRUE(anotados.count({b.IdContrato, kAnio - 1}));
    EXPECT_FALSE(anotados.count({c.IdContrato, kAnio - 1}));
    EXPECT_FALSE(anotados.count({d.IdContrato, kAnio}));

    TAplicacionIPC aplicacion(db());
    const TResultadoIPC r = aplicacion.Aplicar({a, b, d}, opciones(0));
    EXPECT_EQ(r.Aplicados, 2);
    ASSERT_EQ(r.SinVencimientos.size(), 1);
    EXPECT_TRUE(r.SinVencimientos[0].startsWith("DEMO-005 - Contrato DEMO-005 ("))
        << r.SinVencimientos[0].toStdString();
    TOpcionesIPC o = opciones(1);
    o.NoAplicarContratosNuevos = true;
    EXPECT_EQ(aplicacion.Aplicar({c}, o).Aplicados, 1);

    // Row for row: the due dates chosen rose by their contract's rise, no other
    // moved; the periods chosen were marked and recomputed, and only their lines.
    const auto vencimientosDespues = tabla(kVencimientos);
    ASSERT_EQ(vencimientosDespues.size(), vencimientosAntes.size());
    for (const auto &[v, antes] : vencimientosAntes) {
        SCOPED_TRACE(v);
        const QVector<QVariant> &despues = vencimientosDespues.at(v);
        const auto s = subida.find(v);
        EXPECT_EQ(cts(despues[1].toDouble()), cts(antes[1].toDouble() + (s == subida.end() ? 0 : s->second)));
        for (int i = 2; i < antes.size(); ++i) EXPECT_EQ(despues[i], antes[i]);
    }
    const auto periodosDespues = tabla(kPeriodos);
    std::set<int> recalculados;
    for (const auto &[p, antes] : periodosAntes) {
        SCOPED_TRACE(p);
        const QVector<QVariant> &despues = periodosDespues.at(p);
        if (anotados.count({antes[1].toInt(), antes[2].toInt()})) {
            recalculados.insert(p);
            EXPECT_EQ(despues[4].toInt(), 1);
            EXPECT_EQ(despues[5].toDateTime(), QDateTime(QDate(kAnio, 1, 20), QTime(10, 0)));
        } else {
            EXPECT_EQ(despues, antes);
        }
    }
    EXPECT_EQ(recalculados.size(), anotados.size() + 1);  // two periods of A share a label
    const auto lineasDespues = tabla(kLineas);
    for (const auto &[l, antes] : lineasAntes) {
        if (!recalculados.count(antes[3].toInt())) {
            EXPECT_EQ(lineasDespues.at(l), antes) << l;
        }
    }
}

TEST_F(IncrementoIPCTest, ElIpcAtrasadoSeFacturaUnaVezEnSuAlbaranConLaReglaDeLaSerie) {
    const int general = contar(
        "SELECT FIRST 1 F.IDCONTRATOSFICHA FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
        "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = 'DEMO-002'");
    const int inversion = contar(
        "SELECT FIRST 1 F.IDCONTRATOSFICHA FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
        "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = 'DEMO-004'");
    const int otraOpcion = contar(
        "SELECT FIRST 1 F.IDCONTRATOSFICHA FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
        "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = 'DEMO-006'");
    ejecutar(QString("UPDATE CONTRATOSFICHA SET IPC_OPCIONCOBROPENDIENTE = 2, IPC_IMPORTEPENDIENTE = 12.34, "
                     "IPC_FECHAAPLICADO = '2027-01-20 10:00:00', IDAGENTESVENTA = 2 WHERE IDCONTRATOSFICHA = %1")
                 .arg(general));
    ejecutar(QString("UPDATE CONTRATOSFICHA SET IPC_OPCIONCOBROPENDIENTE = 2, IPC_IMPORTEPENDIENTE = 3, "
                     "IPC_FECHAAPLICADO = '2027-01-20', IDSERIE = 3 WHERE IDCONTRATOSFICHA = %1")
                 .arg(inversion));
    ejecutar(QString("UPDATE CONTRATOSFICHA SET IPC_OPCIONCOBROPENDIENTE = 1, IPC_IMPORTEPENDIENTE = 5, "
                     "IPC_FECHAAPLICADO = '2027-01-20' WHERE IDCONTRATOSFICHA = %1")
                 .arg(otraOpcion));
    const int albaranes = contar("SELECT COUNT(*) FROM ALBARANESVENTA");
    // The host refuses a line of 7 (used at the end).
    ejecutar("CREATE EXCEPTION EXCPRUEBAIPC 'Linea rechazada'");
    ejecutar(
        "CREATE TRIGGER TRPRUEBAIPC FOR LINEASALBARANVENTA BEFORE INSERT AS BEGIN IF (NEW.PRECIO = 7) THEN "
        "EXCEPTION EXCPRUEBAIPC; END");

    TAlbaranesIPC g(comunes_->Motor());
    int pasos = 0;
    g.DespuesDeCadaAlbaran = [&] {
        ++pasos;
        EXPECT_TRUE(g.Generando());
        EXPECT_EQ(g.Generar({general, inversion}).Facturados, 0);
    };
    const TResultadoAlbaranesIPC r = g.Generar({general, inversion, otraOpcion});
    EXPECT_EQ(pasos, 3);
    EXPECT_EQ(r.Facturados, 2);
    ASSERT_EQ(r.Albaranes.size(), 2u);
    ASSERT_EQ(r.Fallos.size(), 1);
    EXPECT_TRUE(r.Fallos[0].contains(QString::fromUtf8("ya no tiene IPC pendiente de cobrar en un albarán propio")))
        << r.Fallos[0].toStdString();
    EXPECT_TRUE(r.DeOtroUsuario.isEmpty());
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes + 2);

    struct Caso {
        int periodo, albaran;
        long long importe;
        int iva;
        double pctIva;
        int isp;
    };
    for (const Caso &c :
         {Caso{general, r.Albaranes[0], 1234, -1, -1, 0}, Caso{inversion, r.Albaranes[1], 300, 5, 0, 1}}) {
        SCOPED_TRACE(c.periodo);
        EXPECT_EQ(
            valor(QString("SELECT REFERENCIAALBARAN FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1").arg(c.albaran))
                .toString(),
            "IPC 20/01/2027");
        EXPECT_EQ(
            contar(QString("SELECT ISP_DOC_ACOGIDO_SN FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1").arg(c.albaran)),
            c.isp);
        EXPECT_EQ(contar(QString("SELECT COUNT(*) FROM LINEASALBARANVENTA WHERE ALBARANVENTA = %1").arg(c.albaran)), 1);
        const QString linea = QString("SELECT %2 FROM LINEASALBARANVENTA WHERE ALBARANVENTA = %1").arg(c.albaran);
        EXPECT_EQ(valor(linea.arg("NOMBREARTICULO")).toString(), "IPC atrasado desde: 20/01/2027");
        EXPECT_EQ(cts(valor(linea.arg("PRECIO")).toDouble()), c.importe);
        EXPECT_DOUBLE_EQ(valor(linea.arg("CANTIDADSTOCK1")).toDouble(), 1);
        if (c.iva >= 0) {
            EXPECT_EQ(valor(linea.arg("IVA")).toInt(), c.iva);
            EXPECT_DOUBLE_EQ(valor(linea.arg("PORCENTAJEIVA")).toDouble(), c.pctIva);
        }
        EXPECT_EQ(
            cts(valor(QString("SELECT BASEIMPONIBLE FROM ALBARANESVENTA WHERE IDALBARANESVENTA = %1").arg(c.albaran))
                    .toDouble()),
            c.importe);
        const QString periodo = QString("SELECT %2 FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(c.periodo);
        EXPECT_DOUBLE_EQ(valor(periodo.arg("IPC_IMPORTEPENDIENTE")).toDouble(), 0);
        EXPECT_EQ(cts(valor(periodo.arg("IPC_IMPORTEPENDIENTECOBRADO")).toDouble()), c.importe);
    }
    EXPECT_EQ(
        contar(QString("SELECT AGENTEVENTA FROM AGENTESALBARANESVENTA WHERE ALBARANVENTA = %1").arg(r.Albaranes[0])),
        2);
    EXPECT_DOUBLE_EQ(
        valor(QString("SELECT IPC_IMPORTEPENDIENTE FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(otraOpcion))
            .toDouble(),
        5);

    // A second generation from the same list bills nothing again: both were billed, no failure.
    const TResultadoAlbaranesIPC otra = g.Generar({general, inversion});
    EXPECT_EQ(otra.Facturados, 0);
    EXPECT_TRUE(otra.Fallos.isEmpty()) << otra.Fallos.join('\n').toStdString();
    EXPECT_EQ(otra.DeOtroUsuario.size(), 2);
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes + 2);

    // A failing line leaves no note and the owed amount as it was.
    ejecutar(QString("UPDATE CONTRATOSFICHA SET IPC_IMPORTEPENDIENTE = 7 WHERE IDCONTRATOSFICHA = %1").arg(general));
    const TResultadoAlbaranesIPC fallo = g.Generar({general});
    EXPECT_EQ(fallo.Facturados, 0);
    ASSERT_EQ(fallo.Fallos.size(), 1);
    EXPECT_TRUE(fallo.Fallos[0].contains("Linea rechazada")) << fallo.Fallos[0].toStdString();
    // The contract and period it concerns, the trigger's reason in one line, and no SQL.
    const QString codigo = valor(QString("SELECT C.CODIGO FROM CONTRATOSCABECERA C JOIN CONTRATOSFICHA F ON "
                                         "F.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA WHERE F.IDCONTRATOSFICHA = %1")
                                     .arg(general))
                               .toString();
    EXPECT_TRUE(fallo.Fallos[0].startsWith("Contrato " + codigo + " - ")) << fallo.Fallos[0].toStdString();
    for (const char *sql : {"INSERT INTO", "SELECT ", "\n"})
        EXPECT_FALSE(fallo.Fallos[0].contains(sql)) << fallo.Fallos[0].toStdString();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes + 2);
    EXPECT_DOUBLE_EQ(
        valor(QString("SELECT IPC_IMPORTEPENDIENTE FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(general))
            .toDouble(),
        7);
}

// Another user generating the same owed-CPI note at the same moment: their
// note holds the period, with its owed amount cleared and not yet committed,
// when this one reaches it; it ends while this one waits, or holds on.
TEST_F(IncrementoIPCTest, ElIpcAtrasadoQueFacturaOtroUsuarioALaVezSeFacturaUnaVez) {
    struct Caso {
        const char *nombre;
        enum { Confirma, Deshace, NoSuelta } otro;
        bool facturado, deOtro;
        const char *error;  // what a failure says
    } casos[] = {
        {"el otro lo factura", Caso::Confirma, false, true, ""},
        {"el otro se echa atras", Caso::Deshace, true, false, ""},
        {"el otro no lo suelta", Caso::NoSuelta, false, false, "Otro usuario tiene en uso el periodo"},
    };
    const char *codigos[] = {"DEMO-001", "DEMO-002", "DEMO-003"};
    for (size_t k = 0; k < std::size(casos); ++k) {
        const Caso &c = casos[k];
        SCOPED_TRACE(c.nombre);
        const int p = contar(QString("SELECT FIRST 1 F.IDCONTRATOSFICHA FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C "
                                     "ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = '%1'")
                                 .arg(codigos[k]));
        ejecutar(
            QString("UPDATE CONTRATOSFICHA SET IPC_OPCIONCOBROPENDIENTE = 2, IPC_IMPORTEPENDIENTE = 4.5, "
                    "IPC_IMPORTEPENDIENTECOBRADO = 0, IPC_FECHAAPLICADO = '2027-01-20' WHERE IDCONTRATOSFICHA = %1")
                .arg(p));
        const int albaranes = contar("SELECT COUNT(*) FROM ALBARANESVENTA");

        fb::Transaction otro(&db());
        otro.start();
        {
            fb::Statement s(&db(), &otro);
            s.prepare(QString("UPDATE CONTRATOSFICHA SET IPC_IMPORTEPENDIENTE = 0, IPC_IMPORTEPENDIENTECOBRADO = 4.5 "
                              "WHERE IDCONTRATOSFICHA = %1")
                          .arg(p));
            s.execute();
        }
        TAlbaranesIPC g(comunes_->Motor());
        g.Espera.Milisegundos = c.otro == Caso::NoSuelta ? 0 : 60000;
        int esperas = 0;
        g.Espera.AlEsperar = [&] {
            if (++esperas > 1 || !otro.isActive()) return;
            if (c.otro == Caso::Confirma) otro.commit();
            if (c.otro == Caso::Deshace) otro.rollback();
        };
        const TResultadoAlbaranesIPC r = g.Generar({p});
        if (otro.isActive()) otro.rollback();

        if (c.otro != Caso::NoSuelta) {
            EXPECT_GE(esperas, 1);
        }
        EXPECT_EQ(r.Facturados, c.facturado ? 1 : 0);
        EXPECT_EQ(r.DeOtroUsuario.size(), c.deOtro ? 1 : 0);
        EXPECT_EQ(r.Fallos.size(), *c.error ? 1 : 0);
        if (*c.error) {
            ASSERT_EQ(r.Fallos.size(), 1);
            EXPECT_TRUE(r.Fallos[0].contains(QString::fromUtf8(c.error))) << r.Fallos[0].toStdString();
            EXPECT_FALSE(r.Fallos[0].contains("conflict")) << r.Fallos[0].toStdString();
        }
        // Billed once in all: by the other user or by this one; not at all while the other holds on.
        EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes + (c.facturado ? 1 : 0));
        EXPECT_DOUBLE_EQ(
            valor(QString("SELECT IPC_IMPORTEPENDIENTE FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(p))
                .toDouble(),
            c.otro == Caso::NoSuelta ? 4.5 : 0);
    }
}

// Another user changes the owed amount (still owed) while this note waits for
// the period: the note is not made, the amount stays as that user left it, and
// nothing of the unit stays held, so that the next generation bills the new amount.
TEST_F(IncrementoIPCTest, ElIpcAtrasadoQueOtroUsuarioCambiaMientrasEsperaNoSeFacturaYNoQuedaTomado) {
    const int p = contar(
        "SELECT FIRST 1 F.IDCONTRATOSFICHA FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C "
        "ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = 'DEMO-002'");
    ejecutar(QString("UPDATE CONTRATOSFICHA SET IPC_OPCIONCOBROPENDIENTE = 2, IPC_IMPORTEPENDIENTE = 4.5, "
                     "IPC_IMPORTEPENDIENTECOBRADO = 0, IPC_FECHAAPLICADO = '2027-01-20' WHERE IDCONTRATOSFICHA = %1")
                 .arg(p));
    const int albaranes = contar("SELECT COUNT(*) FROM ALBARANESVENTA");
    const QString pendiente =
        QString("SELECT IPC_IMPORTEPENDIENTE FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(p);

    fb::Transaction otro(&db());
    otro.start();
    {
        fb::Statement s(&db(), &otro);
        s.prepare(QString("UPDATE CONTRATOSFICHA SET IPC_IMPORTEPENDIENTE = 3 WHERE IDCONTRATOSFICHA = %1").arg(p));
        s.execute();
    }
    TAlbaranesIPC g(comunes_->Motor());
    g.Espera.Milisegundos = 60000;
    int esperas = 0;
    g.Espera.AlEsperar = [&] {
        ++esperas;
        if (otro.isActive()) otro.commit();
    };
    const TResultadoAlbaranesIPC r = g.Generar({p});
    if (otro.isActive()) otro.rollback();

    EXPECT_GE(esperas, 1);
    EXPECT_EQ(r.Facturados, 0);
    EXPECT_TRUE(r.DeOtroUsuario.isEmpty());
    ASSERT_EQ(r.Fallos.size(), 1);
    EXPECT_TRUE(r.Fallos[0].contains(QString::fromUtf8("ha cambiado mientras se facturaba")))
        << r.Fallos[0].toStdString();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes);
    EXPECT_DOUBLE_EQ(valor(pendiente).toDouble(), 3);
    // Nothing held: another user takes the period at once, without waiting.
    {
        fb::Transaction tercero(&db());
        tercero.start();
        fb::Statement s(&db(), &tercero);
        s.prepare(
            QString("SELECT IPC_IMPORTEPENDIENTE FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1 WITH LOCK").arg(p));
        EXPECT_NO_THROW({
            s.open();
            EXPECT_TRUE(s.fetch());
            s.close();
        });
        tercero.rollback();
    }

    // And the next generation bills the amount as it is now.
    TAlbaranesIPC h(comunes_->Motor());
    h.Espera.Milisegundos = 0;
    const TResultadoAlbaranesIPC otra = h.Generar({p});
    EXPECT_EQ(otra.Facturados, 1) << otra.Fallos.join('\n').toStdString();
    ASSERT_EQ(otra.Albaranes.size(), 1u);
    EXPECT_EQ(cts(valor(QString("SELECT PRECIO FROM LINEASALBARANVENTA WHERE ALBARANVENTA = %1").arg(otra.Albaranes[0]))
                      .toDouble()),
              300);
    EXPECT_DOUBLE_EQ(valor(pendiente).toDouble(), 0);
}

// The CPI value is a number, and not a negative one (the increase raises the
// fees): anything else is refused naming the field, and the dialog stays open.
TEST(VentanaRenovacionEIPC, ElValorDelIpcDebeSerUnNumeroNoNegativoYLaEleccionSeLeeAlCerrar) {
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK, ui::Answer::OK, ui::Answer::OK});
    ui::DialogService::instance().clearRecord();
    TFormIndicarIncrementoIPC d;
    d.show();
    Control<QSpinBox>(d, "RxSpinAnioActual")->setValue(2025);
    EXPECT_EQ(Control<QLabel>(d, "Label1")->text(),
              QString::fromUtf8("(Solo los que existan en 2024 que han sido renovados)\n Deben estan "
                                "YA Renovados en 2025"));
    const struct {
        const char *valor, *motivo;
    } malos[] = {{"", "no es un número"},
                 {"tres", "(\"tres\") no es un número"},
                 {"-3", "no puede ser negativo (-3)"},
                 {"-0,5", "no puede ser negativo (-0,5)"}};
    for (const auto &m : malos) {
        SCOPED_TRACE(m.valor);
        Control<QLineEdit>(d, "qvDBEditIPC")->selectAll();
        QTest::keyClick(Control<QLineEdit>(d, "qvDBEditIPC"), Qt::Key_Delete);
        QTest::keyClicks(Control<QLineEdit>(d, "qvDBEditIPC"), QString::fromUtf8(m.valor));
        QTest::mouseClick(Control<QPushButton>(d, "btnRenovar"), Qt::LeftButton);
        EXPECT_FALSE(d.Aceptado);
        ASSERT_FALSE(ui::DialogService::instance().record().isEmpty());
        const QString texto = ui::DialogService::instance().record().last().text;
        EXPECT_TRUE(texto.contains(QString::fromUtf8("«Incremento del IPC»"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QString::fromUtf8(m.motivo))) << texto.toStdString();
    }
    EXPECT_EQ(ui::DialogService::instance().record().size(), 4);
    Control<QLineEdit>(d, "qvDBEditIPC")->setText("2.5");
    d.btnRenovarClick();
    EXPECT_TRUE(d.Aceptado);
    ui::DialogService::instance().clearScript();

    TFormVentanaRenovacionEIPC w;
    w.FormShow();
    EXPECT_TRUE(w.Eleccion().Cancelado);
    w.BotonIncrementoClick();
    w.ValorIndicado(2027, 1, "25");
    EXPECT_EQ(Control<QLabel>(w, "LabelIncrementoIPCIndicado")->text(), QString::fromUtf8("IMPORTE 25 €"));
    EXPECT_TRUE(Control<TqvButton>(w, "qvButtonModo1")->isEnabled());
    EXPECT_FALSE(Control<QPushButton>(w, "BitBtnIniciarIPC")->isEnabled());
    w.qvButtonModo2Click();
    EXPECT_TRUE(Control<QPushButton>(w, "BitBtnIniciarIPC")->isEnabled());
    // A second value keeps the mode.
    w.ValorIndicado(2027, 0, "3");
    w.BitBtnIniciarIPCClick();
    const EleccionRenovacionEIPC e = w.Eleccion();
    EXPECT_EQ(e.Resultado, 2);
    EXPECT_FALSE(e.Cancelado);
    EXPECT_EQ(e.AnioIPC, 2027);
    EXPECT_EQ(e.TipoIPC, 0);
    EXPECT_EQ(e.ModoIPC, 1);
    EXPECT_EQ(e.ValorIPC, "3");
    // The renewal start after filling the CPI page starts the renewal only.
    TFormVentanaRenovacionEIPC r;
    r.FormShow();
    r.ValorIndicado(2027, 0, "3");
    Control<QSpinBox>(r, "RxSpinAnioActual")->setValue(2027);
    r.btnRenovarClick();
    EXPECT_EQ(r.Eleccion().Resultado, 1);
    EXPECT_EQ(r.Eleccion().AnioRenovacion, 2027);
}

TEST_F(IncrementoIPCTest, LaPropuestaListaLosContratosARenovarConSuPartePendiente) {
    mensual("DEMO-001", {100}, 1);
    mensual("DEMO-004", {100}, 0);
    mensual("DEMO-002", {100}, 0);
    mensual("DEMO-007", {100}, 0);
    // Without a period of the year before; already raised; cancelled.
    ejecutar(QString("DELETE FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(periodo("DEMO-004", kAnio - 1)));
    ejecutar(QString("UPDATE CONTRATOSFICHA SET IPC_APLICADOSN = 1 WHERE IDCONTRATOSFICHA = %1")
                 .arg(periodo("DEMO-002", kAnio)));
    ejecutar("UPDATE CONTRATOSCABECERA SET CANCELADO = 1 WHERE CODIGO = 'DEMO-007'");
    std::vector<TContratoIPC> p = CargarPropuestaIPC(db(), 1, kAnio, true, 3);
    ASSERT_EQ(p.size(), 1u);
    EXPECT_EQ(p[0].Codigo, "DEMO-001");
    EXPECT_DOUBLE_EQ(p[0].Propuesta.Total, 1200);
    EXPECT_NEAR(p[0].Propuesta.Incremento, 33, 1e-9);
    EXPECT_NEAR(p[0].Propuesta.Pendiente, 3, 1e-9);
    // Applied, it leaves the proposal.
    TAplicacionIPC a(db());
    EXPECT_EQ(a.Aplicar(p, opciones()).Aplicados, 1);
    EXPECT_TRUE(CargarPropuestaIPC(db(), 1, kAnio, true, 3).empty());
}

namespace {

// The dialogs the window showed, title and text.
QStringList Dialogos() {
    QStringList v;
    for (const auto &d : ui::DialogService::instance().record()) v << d.title + ": " + d.text;
    return v;
}

}  // namespace

TEST_F(IncrementoIPCTest, LaVentanaDePropuestaDejaMarcarYElegirYAplicaLoQueSeVe) {
    mensual("DEMO-001", {60, 40}, 1);
    mensual("DEMO-004", {100}, 0);
    mensual("DEMO-002", {100}, 2);
    TFormConsultasIncrementoIPC w;
    w.EstablecerIPC(kAnio - 1, 0, "3", 0);
    w.resize(1200, 800);
    w.show();
    db::DataSet &rx = comunes_->RxConsultasIncrementoIPC;
    ASSERT_TRUE(rx.active());
    ASSERT_EQ(rx.recordCount(), 3);
    EXPECT_EQ(Control<QLabel>(w, "LabelIncrementoAnio")->text(), QString::number(kAnio));
    EXPECT_EQ(Control<QLabel>(w, "LabelIncrementoIPC")->text(), "PORCENTAJE 3 %");
    EXPECT_EQ(Control<QLineEdit>(w, "qvDBEditTotalContratos")->text(), "3");
    // 33 + 36 + 30 to raise, 3 + 6 owed by the billed fees.
    EXPECT_EQ(Control<QLineEdit>(w, "qvDBEditImpInc")->text(), QString::fromUtf8("99,00 €"));
    EXPECT_EQ(Control<QLineEdit>(w, "qvDBEditSinInc")->text(), QString::fromUtf8("9,00 €"));
    EXPECT_EQ(Control<QLineEdit>(w, "qvDBEditTotalIncIPC")->text(), QString::fromUtf8("108,00 €"));
    EXPECT_EQ(Control<QLabel>(w, "LabelNoCobrar")->text(), "No Cobrar (3)");
    // Every column takes typing.
    for (int c = 0; c < Control<TqvDBGrid>(w, "qvDBGridConsulta")->columns().size(); ++c)
        EXPECT_TRUE(Control<TqvDBGrid>(w, "qvDBGridConsulta")->cellEditable(c))
            << Control<TqvDBGrid>(w, "qvDBGridConsulta")->columns()[c].fieldName.toStdString();
    EXPECT_EQ(rx.fieldByName("OPCIONPENDIENTEIPC").displayText(), "1 - NO Cobrar");

    const auto fila = [&](const char *codigo) {
        EXPECT_TRUE(rx.locate("CODIGO", QString::fromLatin1(codigo))) << codigo;
    };
    // The owed part of DEMO-002 with its next due date: the sums follow.
    fila("DEMO-002");
    rx.edit();
    rx.fieldByName("OPCIONPENDIENTEIPC").setValue(1);
    rx.post();
    EXPECT_EQ(Control<QLabel>(w, "LabelNoCobrar")->text(), "No Cobrar (2)");
    EXPECT_EQ(Control<QLabel>(w, "LabelSiCobrar")->text(), "Si Cobrar (Siguiente Recibo) (1)");
    EXPECT_EQ(Control<QLineEdit>(w, "qvDBEditSiCobrar")->text(), QString::fromUtf8("6,00 €"));
    // The filter "2 - SI Cobrar": unmarking and "Aplicar" reach only the row shown.
    Control<QToolButton>(w, "fcShapeBtn2")->click();
    EXPECT_EQ(rx.recordCount(), 1);
    Control<QToolButton>(w, "SpeedButton3")->click();
    Control<QComboBox>(w, "qvDBComboBoxOpcionAplicarTodos")->setCurrentIndex(2);
    Control<QToolButton>(w, "SpeedButton4")->click();
    EXPECT_EQ(rx.recordCount(), 0);  // it left the view with its new option
    EXPECT_EQ(Control<QLabel>(w, "LabelGAlb")->text(), QString::fromUtf8("Si Cobrar (Generar Albarán IPC) (1)"));
    EXPECT_EQ(Control<QLineEdit>(w, "qvDBEditGAlb")->text(), QString::fromUtf8("6,00 €"));
    EXPECT_EQ(Control<QLineEdit>(w, "qvDBEditNoCobrar")->text(), QString::fromUtf8("3,00 €"));
    Control<QToolButton>(w, "fcShapeBtn3")->click();
    Control<QAbstractButton>(w, "SpeedButton2")->click();
    Control<QToolButton>(w, "fcShapeBtnTodos")->click();
    EXPECT_EQ(rx.recordCount(), 3);
    fila("DEMO-004");
    rx.edit();
    rx.fieldByName("SELECCIONAR").setValue(0);
    rx.post();

    // Applied: the marked rows only; the proposal empties.
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    ui::DialogService::instance().clearRecord();
    Control<QToolButton>(w, "SpeedButtonRenovar")->click();
    EXPECT_FALSE(rx.active());
    ASSERT_EQ(Dialogos().size(), 2);
    EXPECT_TRUE(Dialogos()[1].contains("Proceso Incremento IPC Finalizado")) << Dialogos()[1].toStdString();
    EXPECT_EQ(ipc("DEMO-001", "IPC_APLICADOSN").toInt(), 1);
    EXPECT_EQ(cts(ipc("DEMO-001", "IPC_IMPORTEPENDIENTE").toDouble()), 300);
    EXPECT_EQ(ipc("DEMO-001", "IPC_OPCIONCOBROPENDIENTE").toInt(), 0);
    EXPECT_EQ(ipc("DEMO-002", "IPC_APLICADOSN").toInt(), 1);
    EXPECT_EQ(cts(ipc("DEMO-002", "IPC_IMPORTEPENDIENTE").toDouble()), 600);
    EXPECT_EQ(ipc("DEMO-002", "IPC_OPCIONCOBROPENDIENTE").toInt(), 2);
    EXPECT_EQ(ipc("DEMO-004", "IPC_APLICADOSN").toInt(), 0);
    EXPECT_EQ(cts(lineas("DEMO-001")[0].second), 6180);

    // The next load lists only DEMO-004; a contract that fails is named at the end.
    Control<QToolButton>(w, "SpeedButtonSeleccionConsulta")->click();
    ASSERT_EQ(rx.recordCount(), 1);
    EXPECT_EQ(rx.fieldByName("CODIGO").asString(), "DEMO-004");
    ejecutar("CREATE EXCEPTION EXCPRUEBAIPC 'Linea bloqueada'");
    ejecutar(QString("CREATE TRIGGER TRPRUEBAIPC FOR CONTRATOSLINEASALBARAN BEFORE UPDATE AS BEGIN IF "
                     "(NEW.IDCONTRATOSFICHA = %1) THEN EXCEPTION EXCPRUEBAIPC; END")
                 .arg(periodo("DEMO-004", kAnio)));
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    ui::DialogService::instance().clearRecord();
    Control<QToolButton>(w, "SpeedButtonRenovar")->click();
    ASSERT_EQ(Dialogos().size(), 2);
    EXPECT_TRUE(Dialogos()[1].contains("DEMO-004 - ")) << Dialogos()[1].toStdString();
    EXPECT_TRUE(Dialogos()[1].contains("Linea bloqueada")) << Dialogos()[1].toStdString();
    EXPECT_EQ(ipc("DEMO-004", "IPC_APLICADOSN").toInt(), 0);
    ui::DialogService::instance().clearScript();
    ejecutar("DROP TRIGGER TRPRUEBAIPC");

    // "Con Vencimiento Ya Facturado " only with "Anual".
    Control<QComboBox>(w, "ComboBoxTipoVecimientos")
        ->setCurrentIndex(Control<QComboBox>(w, "ComboBoxTipoVecimientos")->findText("Anual"));
    EXPECT_TRUE(Control<QCheckBox>(w, "CheckBoxVencimientoYaFacturado")->isVisible());
    Control<QCheckBox>(w, "CheckBoxVencimientoYaFacturado")->setChecked(true);
    Control<QComboBox>(w, "ComboBoxTipoVecimientos")
        ->setCurrentIndex(Control<QComboBox>(w, "ComboBoxTipoVecimientos")->findText("Mensual"));
    EXPECT_FALSE(Control<QCheckBox>(w, "CheckBoxVencimientoYaFacturado")->isVisible());
    EXPECT_FALSE(Control<QCheckBox>(w, "CheckBoxVencimientoYaFacturado")->isChecked());
}

// A clerk corrects amounts of the proposal in its grid, typing as a user
// would: the row follows what was typed, the sums with it, and the
// application writes what the rows hold; a value a row cannot take is refused
// with why, and the row keeps its amounts.
TEST_F(IncrementoIPCTest, LosImportesTecleadosEnLaPropuestaSonLosQueSeAplican) {
    mensual("DEMO-001", {100}, 1);
    mensual("DEMO-004", {60, 40}, 0);
    mensual("DEMO-002", {100}, 12);
    TFormConsultasIncrementoIPC w;
    w.EstablecerIPC(kAnio - 1, 0, "3", 0);
    w.resize(1200, 800);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    db::DataSet &rx = comunes_->RxConsultasIncrementoIPC;
    ASSERT_EQ(rx.recordCount(), 3);
    // 33 + 36 + 0 to raise, 3 + 0 + 36 owed.
    EXPECT_EQ(Control<QLineEdit>(w, "qvDBEditImpInc")->text(), QString::fromUtf8("69,00 €"));
    EXPECT_EQ(Control<QLineEdit>(w, "qvDBEditSinInc")->text(), QString::fromUtf8("39,00 €"));
    ui::DBGrid &g = *Control<TqvDBGrid>(w, "qvDBGridConsulta");
    ui::DialogService::instance().clearRecord();
    // Into a cell of a row: the first key opens its editor over the old text.
    const auto teclear = [&](const char *codigo, const char *campo, const QString &texto, bool acepta = true) {
        ASSERT_TRUE(rx.locate("CODIGO", QString::fromLatin1(codigo))) << codigo;
        g.setFocus();
        g.setCurrentColumn(g.columnOf(QString::fromLatin1(campo)));
        QTest::keyClicks(&g, texto.left(1));
        ASSERT_TRUE(g.editorOpen()) << campo;
        QTest::keyClicks(QApplication::focusWidget(), texto.mid(1));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        if (!acepta) {
            // Refused: the editor stays with the text; the user gives up on it.
            EXPECT_TRUE(g.editorOpen()) << campo;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
            if (rx.isEditing()) rx.cancel();
        }
        QCoreApplication::processEvents();
        EXPECT_FALSE(rx.isEditing()) << campo;
    };
    const auto importe = [&](const char *codigo, const char *campo) {
        EXPECT_TRUE(rx.locate("CODIGO", QString::fromLatin1(codigo))) << codigo;
        return rx.fieldByName(QString::fromLatin1(campo)).asFloat();
    };
    // A new yearly amount of 1,260: 60 more, 5 a due date, one of them billed.
    teclear("DEMO-001", "TOTALALBARANNUEVO", "1260");
    EXPECT_NEAR(importe("DEMO-001", "TOTALINCREMENTOIPC"), 55, 1e-9);
    EXPECT_NEAR(importe("DEMO-001", "TOTALPENDIENTEIPC"), 5, 1e-9);
    EXPECT_NEAR(importe("DEMO-001", "SUMAIPCVENCIMIENTO"), 5, 1e-9);
    EXPECT_NEAR(importe("DEMO-001", "PORCENTAJEINCIPC"), 5, 1e-9);
    EXPECT_EQ(Control<QLineEdit>(w, "qvDBEditImpInc")->text(), QString::fromUtf8("91,00 €"));
    EXPECT_EQ(Control<QLineEdit>(w, "qvDBEditSinInc")->text(), QString::fromUtf8("41,00 €"));
    EXPECT_EQ(g.footerText("TOTALPENDIENTEIPC"), "41,00");
    // 2 % instead of 3: 24 more.
    teclear("DEMO-004", "PORCENTAJEINCIPC", "2");
    EXPECT_NEAR(importe("DEMO-004", "TOTALALBARANNUEVO"), 1224, 1e-9);
    EXPECT_NEAR(importe("DEMO-004", "TOTALINCREMENTOIPC"), 24, 1e-9);
    EXPECT_EQ(Control<QLineEdit>(w, "qvDBEditImpInc")->text(), QString::fromUtf8("79,00 €"));
    EXPECT_EQ(Control<QLineEdit>(w, "qvDBEditTotalIncIPC")->text(), QString::fromUtf8("120,00 €"));
    // Every fee of DEMO-002 billed: no net rise to give it.
    ui::DialogService::instance().setScript({ui::Answer::OK});
    teclear("DEMO-002", "TOTALINCREMENTOIPC", "5", false);
    ASSERT_EQ(Dialogos().size(), 1);
    EXPECT_TRUE(Dialogos()[0].contains("ya facturadas")) << Dialogos()[0].toStdString();
    EXPECT_NEAR(importe("DEMO-002", "TOTALINCREMENTOIPC"), 0, 1e-9);
    EXPECT_NEAR(importe("DEMO-002", "TOTALPENDIENTEIPC"), 36, 1e-9);
    EXPECT_EQ(Control<QLineEdit>(w, "qvDBEditImpInc")->text(), QString::fromUtf8("79,00 €"));

    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    ui::DialogService::instance().clearRecord();
    Control<QToolButton>(w, "SpeedButtonRenovar")->click();
    ASSERT_EQ(Dialogos().size(), 2);
    EXPECT_FALSE(Dialogos()[1].contains("No se ha aplicado")) << Dialogos()[1].toStdString();
    struct Caso {
        const char *codigo;
        long long vencimiento, aplicado, pendiente, porcentaje, incremento;
        std::vector<long long> lineas;
    } casos[] = {{"DEMO-001", 10500, 5500, 500, 500, 6000, {10500}},
                 {"DEMO-004", 10200, 2400, 0, 200, 2400, {6120, 4080}},
                 {"DEMO-002", 10300, 0, 3600, 300, 3600, {10300}}};
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.codigo);
        for (double x : importes(c.codigo)) EXPECT_EQ(cts(x), c.vencimiento);
        EXPECT_EQ(cts(ipc(c.codigo, "TOTALALBARAN").toDouble()), c.vencimiento);
        EXPECT_EQ(cts(ipc(c.codigo, "IPC_IMPORTEAPLICADO").toDouble()), c.aplicado);
        EXPECT_EQ(cts(ipc(c.codigo, "IPC_IMPORTEPENDIENTE").toDouble()), c.pendiente);
        EXPECT_EQ(cts(ipc(c.codigo, "IPC_INCREMENTOPORCENTAJE").toDouble()), c.porcentaje);
        EXPECT_EQ(cts(ipc(c.codigo, "IPC_INCREMENTOIMPORTE").toDouble()), c.incremento);
        std::vector<long long> l;
        for (const auto &[precio, linea] : lineas(c.codigo)) l.push_back(cts(linea));
        EXPECT_EQ(l, c.lineas);
    }
    ui::DialogService::instance().clearScript();
}

namespace {

// Another user applying the CPI to a contract: the claim of its period of the
// CPI year made in a unit of theirs, committed by Confirmar.
class TOtroUsuarioAplicando {
public:
    TOtroUsuarioAplicando(fb::Database &Base, int Periodo) : tr_(&Base) {
        tr_.start();
        fb::Statement s(&Base, &tr_);
        s.prepare(QString("UPDATE CONTRATOSFICHA SET IPC_APLICADOSN = 1 WHERE IDCONTRATOSFICHA = %1").arg(Periodo));
        s.execute();
    }
    ~TOtroUsuarioAplicando() {
        if (tr_.isActive()) tr_.rollback();
    }
    void Confirmar() {
        if (tr_.isActive()) tr_.commit();
    }
    bool Confirmado() const { return !tr_.isActive(); }

private:
    fb::Transaction tr_;
};

}  // namespace

// Two users apply the same contract: the run waits for the other's unit and,
// once it is committed, finds the contract raised by them and says so in
// Spanish; nothing of it is written twice, the other contracts are raised.
TEST_F(IncrementoIPCTest, UnContratoQueAplicaOtroUsuarioALaVezSeDiceAplicadoPorEl) {
    mensual("DEMO-001", {100}, 0);
    mensual("DEMO-004", {100}, 0);
    mensual("DEMO-002", {100}, 0);
    TFormConsultasIncrementoIPC w;
    w.EstablecerIPC(kAnio - 1, 0, "3", 0);
    w.show();
    ASSERT_EQ(comunes_->RxConsultasIncrementoIPC.recordCount(), 3);
    TOtroUsuarioAplicando otro(db(), periodo("DEMO-004", kAnio));
    // Committed once the run's claim is seen waiting for it (its statement under
    // way on the program's attachment, not on this one).
    bool esperaba = false;
    QTimer muestra;
    muestra.setInterval(1);
    QObject::connect(&muestra, &QTimer::timeout, [&] {
        if (otro.Confirmado()) return;
        if (contar(
                "SELECT COUNT(*) FROM MON$STATEMENTS S WHERE S.MON$STATE = 1 AND S.MON$ATTACHMENT_ID <> "
                "CURRENT_CONNECTION AND S.MON$SQL_TEXT STARTING WITH 'UPDATE CONTRATOSFICHA SET IPC_APLICADOSN = 1'") >
            0) {
            esperaba = true;
            otro.Confirmar();
        }
    });
    muestra.start();
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    ui::DialogService::instance().clearRecord();
    Control<QToolButton>(w, "SpeedButtonRenovar")->click();
    muestra.stop();
    EXPECT_TRUE(esperaba);
    ASSERT_EQ(Dialogos().size(), 2);
    const QString cierre = Dialogos()[1];
    EXPECT_TRUE(cierre.contains("ha aplicado el IPC a 2 de 3 contrato(s)")) << cierre.toStdString();
    EXPECT_TRUE(cierre.contains("1 contrato(s) ya tenían el IPC aplicado (aplicado por otro usuario)"))
        << cierre.toStdString();
    for (const char *ingles : {"No se ha aplicado", "conflict", "deadlock", "update"})
        EXPECT_FALSE(cierre.contains(QString::fromLatin1(ingles), Qt::CaseInsensitive)) << cierre.toStdString();
    for (double x : importes("DEMO-004")) EXPECT_EQ(cts(x), 10000);
    for (const char *k : {"DEMO-001", "DEMO-002"})
        for (double x : importes(k)) EXPECT_EQ(cts(x), 10300) << k;
    ui::DialogService::instance().clearScript();
}

// The connection lost in the middle of a run: it stops at the contract it was
// applying, which is read again on a connection of its own when there is one;
// one message says what was stored and what was not tried.
TEST_F(IncrementoIPCTest, AlPerderseLaConexionLaAplicacionSeDetieneYDiceLoGuardado) {
    struct Caso {
        const char *nombre;
        bool releida;
        std::vector<const char *> codigos;
        const char *enVuelo;
    } casos[] = {{"releida", true, {"DEMO-001", "DEMO-004", "DEMO-002"}, "no quedó con el IPC aplicado"},
                 {"sinLeer", false, {"DEMO-005", "DEMO-006", "DEMO-007"}, "queda sin confirmar"}};
    const auto conectar = [&] {
        auto d = std::make_unique<fb::Database>();
        d->setPath(fresh().path());
        d->attach(QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword));
        return d;
    };
    for (const Caso &k : casos) {
        SCOPED_TRACE(k.nombre);
        std::vector<TContratoIPC> c;
        for (const char *codigo : k.codigos) c.push_back(mensual(codigo, {100}, 0));
        std::unique_ptr<fb::Database> propia = conectar();
        const qlonglong conexion = tarvo::test::IdConexion(*propia);
        TResultadoIPC r;
        int pasos = 0;
        {
            TAplicacionIPC a(*propia);
            if (k.releida) a.ConectarAparte = conectar;
            // After the first contract, the engine ends the run's attachment.
            a.DespuesDeCadaContrato = [&] {
                if (++pasos == 1)
                    ejecutar(QString("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = %1").arg(conexion));
            };
            r = a.Aplicar(c, opciones());
        }
        EXPECT_EQ(pasos, 1);
        EXPECT_TRUE(r.ConexionPerdida);
        EXPECT_EQ(r.Aplicados, 1);
        EXPECT_EQ(r.NoIntentados, 1);
        EXPECT_TRUE(r.Fallos.isEmpty()) << r.Fallos.join("\n").toStdString();
        EXPECT_TRUE(r.EnVuelo.contains(QString::fromLatin1(k.codigos[1]))) << r.EnVuelo.toStdString();
        EXPECT_TRUE(r.EnVuelo.contains(QString::fromUtf8(k.enVuelo))) << r.EnVuelo.toStdString();
        const QString texto = TextoFinIncrementoIPC(r, kAnio);
        EXPECT_TRUE(texto.startsWith(QString::fromUtf8("\n\rSe ha perdido la conexión con la base de datos")))
            << texto.toStdString();
        EXPECT_TRUE(texto.contains("ha aplicado el IPC a 1 de 3 contrato(s)")) << texto.toStdString();
        EXPECT_TRUE(texto.contains("No se han intentado 1 contrato(s)")) << texto.toStdString();
        EXPECT_FALSE(texto.contains("connection", Qt::CaseInsensitive)) << texto.toStdString();
        EXPECT_EQ(ipc(k.codigos[0], "IPC_APLICADOSN").toInt(), 1);
        for (const char *codigo : {k.codigos[1], k.codigos[2]}) {
            EXPECT_EQ(ipc(codigo, "IPC_APLICADOSN").toInt(), 0) << codigo;
            for (double x : importes(codigo)) EXPECT_EQ(cts(x), 10000) << codigo;
        }
        try {
            propia->detach();
        } catch (const fb::Error &) {
            // Its attachment is gone already.
        }
    }
}

// The lists take the customer's texts as long as the customer's columns hold them:
// none of them is refused or cut on the way into the list.
TEST_F(IncrementoIPCTest, LosTextosLargosDelClienteLleganEnterosALaPropuesta) {
    mensual("DEMO-001", {100}, 0);
    const QString nombre = QString(128, QLatin1Char('N')), direccion = QString(1024, QLatin1Char('D'));
    const QString localidad = QString(128, QLatin1Char('L')), provincia = QString(128, QLatin1Char('P'));
    ejecutar(QString("UPDATE CLIENTES SET NOMBRE = '%1', RAZONSOCIAL = '%1', DIRECCION = '%2', LOCALIDAD = '%3', "
                     "PROVINCIA = '%4' WHERE IDCLIENTES = (SELECT IDCLIENTE FROM CONTRATOSCABECERA WHERE CODIGO = "
                     "'DEMO-001')")
                 .arg(nombre, direccion, localidad, provincia));
    TFormConsultasIncrementoIPC w;
    w.EstablecerIPC(kAnio - 1, 0, "3", 0);
    w.show();
    db::DataSet &rx = comunes_->RxConsultasIncrementoIPC;
    ASSERT_TRUE(rx.active());
    ASSERT_TRUE(rx.locate("CODIGO", "DEMO-001"));
    EXPECT_EQ(rx.fieldByName("NOMBRECLIENTE").asString(), nombre);
    EXPECT_EQ(rx.fieldByName("RAZONSOCIALCLIENTE").asString(), nombre);
    EXPECT_EQ(rx.fieldByName("DIRECCIONCLIENTE").asString(), direccion);
    EXPECT_EQ(rx.fieldByName("LOCALIDADCLIENTE").asString(), localidad);
    EXPECT_EQ(rx.fieldByName("PROVINCIACLIENTE").asString(), provincia);
    EXPECT_TRUE(ui::DialogService::instance().record().isEmpty());
}

TEST_F(IncrementoIPCTest, LaVentanaDeAlbaranesIpcFacturaLasFilasMarcadasYLasQuitaDeLaLista) {
    const auto primerPeriodo = [&](const char *codigo) {
        return contar(QString("SELECT FIRST 1 F.IDCONTRATOSFICHA FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
                              "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.CODIGO = '%1' ORDER BY F.ANIO")
                          .arg(QLatin1String(codigo)));
    };
    struct Caso {
        const char *codigo;
        int opcion;
        double importe;
        int borrado;
    } casos[] = {{"DEMO-002", 2, 12.34, 0},
                 {"DEMO-004", 2, 3, 0},
                 {"DEMO-005", 2, 8, 0},
                 // Never listed: another option, nothing owed, deleted.
                 {"DEMO-006", 1, 5, 0},
                 {"DEMO-007", 2, 0, 0},
                 {"DEMO-008", 2, 4, 1}};
    for (const Caso &c : casos) {
        ejecutar(QString("UPDATE CONTRATOSFICHA SET IPC_OPCIONCOBROPENDIENTE = %1, IPC_IMPORTEPENDIENTE = %2, "
                         "IPC_FECHAAPLICADO = '2027-01-20' WHERE IDCONTRATOSFICHA = %3")
                     .arg(c.opcion)
                     .arg(c.importe)
                     .arg(primerPeriodo(c.codigo)));
        ejecutar(QString("UPDATE CONTRATOSCABECERA SET BORRADO = %1 WHERE CODIGO = '%2'")
                     .arg(c.borrado)
                     .arg(QLatin1String(c.codigo)));
    }
    const int albaranes = contar("SELECT COUNT(*) FROM ALBARANESVENTA");
    TFormConsultasGeneracionAlbaranesIPC w;
    w.show();
    db::DataSet &rx = comunes_->RxConsultasGeneracionAlbaranesIPC;
    ASSERT_TRUE(rx.active());
    QStringList codigos;
    for (rx.first(); !rx.eof(); rx.next()) codigos << rx.fieldByName("CODIGO").asString();
    codigos.sort();
    EXPECT_EQ(codigos, (QStringList{"DEMO-002", "DEMO-004", "DEMO-005"}));
    EXPECT_EQ(cts(w.SumaPendienteCobro), 1234 + 300 + 800);
    for (int c = 0; c < Control<TqvDBGrid>(w, "qvDBGridConsulta")->columns().size(); ++c)
        EXPECT_EQ(Control<TqvDBGrid>(w, "qvDBGridConsulta")->cellEditable(c), c == 0) << c;

    // Only DEMO-004 marked; the list's copy of the amount is not what is billed.
    Control<QToolButton>(w, "SpeedButton3")->click();
    ASSERT_TRUE(rx.locate("CODIGO", QStringLiteral("DEMO-004")));
    rx.edit();
    rx.fieldByName("SELECCIONAR").setValue(1);
    rx.fieldByName("IPC_IMPORTEPENDIENTE").setValue(999);
    rx.post();
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    ui::DialogService::instance().clearRecord();
    Control<QToolButton>(w, "SpeedButtonRenovar")->click();
    ASSERT_EQ(Dialogos().size(), 2);
    EXPECT_TRUE(Dialogos()[1].contains(QString::fromUtf8("Proceso Generación Albaranes Finalizado")));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes + 1);
    const int nota = contar("SELECT MAX(IDALBARANESVENTA) FROM ALBARANESVENTA");
    EXPECT_EQ(
        valor(QString("SELECT NOMBREARTICULO FROM LINEASALBARANVENTA WHERE ALBARANVENTA = %1").arg(nota)).toString(),
        "IPC atrasado desde: 20/01/2027");
    EXPECT_EQ(cts(valor(QString("SELECT PRECIO FROM LINEASALBARANVENTA WHERE ALBARANVENTA = %1").arg(nota)).toDouble()),
              300);
    EXPECT_EQ(cts(valor(QString("SELECT IPC_IMPORTEPENDIENTECOBRADO FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1")
                            .arg(primerPeriodo("DEMO-004")))
                      .toDouble()),
              300);
    // Reloaded: the billed period has left the list, the others stay, marked again.
    EXPECT_EQ(rx.recordCount(), 2);
    EXPECT_FALSE(rx.locate("CODIGO", QStringLiteral("DEMO-004")));
    EXPECT_EQ(cts(w.SumaPendienteCobro), 1234 + 800);

    // With nothing marked nothing is asked nor billed: the button says that nothing is marked.
    Control<QToolButton>(w, "SpeedButton3")->click();
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    ui::DialogService::instance().clearRecord();
    Control<QToolButton>(w, "SpeedButtonRenovar")->click();
    ASSERT_EQ(Dialogos().size(), 1);
    EXPECT_TRUE(Dialogos()[0].contains(QString::fromUtf8("No hay ningún contrato marcado")))
        << Dialogos()[0].toStdString();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes + 1);
    EXPECT_EQ(rx.recordCount(), 2);
    ui::DialogService::instance().clearScript();
}

namespace {

// A row of CONTRATOSFICHA held by another user (an update not committed on the
// test's own attachment) until Soltar: a unit that needs it waits for it.
class TFichaRetenida {
public:
    TFichaRetenida(fb::Database &Base, int Periodo) : tr_(&Base) {
        tr_.start();
        fb::Statement s(&Base, &tr_);
        s.prepare(
            QString("UPDATE CONTRATOSFICHA SET TOTALALBARAN = TOTALALBARAN WHERE IDCONTRATOSFICHA = %1").arg(Periodo));
        s.execute();
    }
    ~TFichaRetenida() { Soltar(); }
    void Soltar() {
        if (tr_.isActive()) tr_.rollback();
    }
    bool Retenida() const { return tr_.isActive(); }

private:
    fb::Transaction tr_;
};

// What a window's wait panel shows at every pass of the event loop while the
// run of that Texto goes on ("texto | cuenta", and "quieta" when its bar does
// not move; the loads of the window before and after it are not looked at).
// Once the count has read Suelta for a good while, the unit after it is waiting
// for the held row, and the row is let go. A run that waited for the row on the
// GUI thread would let no pass of the loop through meanwhile, and would fail on it.
QStringList MuestrearEspera(TqvPanelEspera &Panel, TFichaRetenida &Retenida, const QString &Texto,
                            const QString &Suelta, const std::function<void()> &Ejecutar) {
    QStringList vistos;
    QElapsedTimer desde;
    QTimer muestra;
    muestra.setInterval(1);
    QObject::connect(&muestra, &QTimer::timeout, [&] {
        if (!Panel.isVisible() || Panel.LabelEspera->text() != Texto) return;
        const QString cuenta = Control<QLabel>(Panel, "LabelContador")->isVisible()
                                   ? Control<QLabel>(Panel, "LabelContador")->text()
                                   : QString();
        const QString visto =
            Panel.LabelEspera->text() + " | " + cuenta +
            (Control<TDistractBar>(Panel, "BarraDeProgreso")->Animated() ? QString() : QStringLiteral(" quieta"));
        if (vistos.isEmpty() || vistos.last() != visto) vistos << visto;
        if (cuenta != Suelta) return;
        if (!desde.isValid()) desde.start();
        if (desde.elapsed() > 500) Retenida.Soltar();
    });
    muestra.start();
    Ejecutar();
    muestra.stop();
    return vistos;
}

// The row let go while the run waited for it, and every sample the run's text
// with its count of 3, the bar moving; the count of the unit that waited among them.
void ComprobarEspera(const QStringList &Vistos, const TFichaRetenida &Retenida, const QString &Texto) {
    EXPECT_FALSE(Retenida.Retenida()) << Vistos.join("\n").toStdString();
    ASSERT_FALSE(Vistos.isEmpty());
    const QRegularExpression forma("^" + QRegularExpression::escape(Texto) + " \\| [0-3] de 3$");
    for (const QString &v : Vistos) EXPECT_TRUE(forma.match(v).hasMatch()) << v.toStdString();
    EXPECT_TRUE(Vistos.contains(Texto + " | 2 de 3")) << Vistos.join("\n").toStdString();
}

}  // namespace

TEST_F(IncrementoIPCTest, LaAplicacionMuestraLaBarraYLaCuentaYNoDetieneLaVentanaMientrasEspera) {
    mensual("DEMO-001", {100}, 0);
    mensual("DEMO-002", {100}, 0);
    mensual("DEMO-004", {100}, 0);
    TFormConsultasIncrementoIPC w;
    w.EstablecerIPC(kAnio - 1, 0, "3", 0);
    w.resize(1200, 800);
    w.show();
    ASSERT_EQ(comunes_->RxConsultasIncrementoIPC.recordCount(), 3);
    // Another user holds the period of DEMO-004, the last contract of the run.
    TFichaRetenida retenida(db(), periodo("DEMO-004", kAnio));
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    ui::DialogService::instance().clearRecord();
    const QStringList vistos =
        MuestrearEspera(*Control<TqvPanelEspera>(w, "PanelEspera"), retenida, "Incrementando IPC ...", "2 de 3",
                        [&] { Control<QToolButton>(w, "SpeedButtonRenovar")->click(); });
    // The bar moved all along with how far the run was, and went with the run.
    ComprobarEspera(vistos, retenida, "Incrementando IPC ...");
    EXPECT_FALSE(Control<TqvPanelEspera>(w, "PanelEspera")->isVisible());
    EXPECT_FALSE(Control<TqvPanelEspera>(w, "PanelEspera")->BarraDeProgreso->Animated());
    EXPECT_TRUE(Control<QToolButton>(w, "SpeedButtonRenovar")->isEnabled());
    // Every contract was raised, the one that waited too.
    ASSERT_EQ(Dialogos().size(), 2);
    EXPECT_FALSE(Dialogos()[1].contains("No se ha aplicado")) << Dialogos()[1].toStdString();
    for (const char *k : {"DEMO-001", "DEMO-002", "DEMO-004"}) EXPECT_EQ(ipc(k, "IPC_APLICADOSN").toInt(), 1) << k;
    // Afterwards the panel is the window's own again, without a count.
    Control<QToolButton>(w, "SpeedButtonSeleccionConsulta")->click();
    EXPECT_EQ(Control<TqvPanelEspera>(w, "PanelEspera")->LabelEspera->text(), "Cargando Datos...");
    EXPECT_FALSE(Control<TqvPanelEspera>(w, "PanelEspera")
                     ->LabelContador->isVisibleTo(Control<TqvPanelEspera>(w, "PanelEspera")));
    ui::DialogService::instance().clearScript();
}

TEST_F(IncrementoIPCTest, LosAlbaranesIpcMuestranLaBarraYLaCuentaYNoDetienenLaVentanaMientrasEsperan) {
    for (const char *codigo : {"DEMO-002", "DEMO-004", "DEMO-005"})
        ejecutar(QString("UPDATE CONTRATOSFICHA SET IPC_OPCIONCOBROPENDIENTE = 2, IPC_IMPORTEPENDIENTE = 5, "
                         "IPC_FECHAAPLICADO = '2027-01-20' WHERE IDCONTRATOSCABECERA = %1")
                     .arg(contrato(codigo)));
    // The notes wait for a row another user holds, as the programs' engine does.
    comunes_->Motor().SegundosEsperaBloqueo = 5;
    TFormConsultasGeneracionAlbaranesIPC w;
    w.show();
    db::DataSet &rx = comunes_->RxConsultasGeneracionAlbaranesIPC;
    ASSERT_EQ(rx.recordCount(), 3);
    rx.last();
    TFichaRetenida retenida(db(), rx.fieldByName("IDCONTRATOSFICHA").asInteger());
    const int albaranes = contar("SELECT COUNT(*) FROM ALBARANESVENTA");
    ui::DialogService::instance().setScript({ui::Answer::OK, ui::Answer::OK});
    ui::DialogService::instance().clearRecord();
    const QStringList vistos =
        MuestrearEspera(*Control<TqvPanelEspera>(w, "PanelEspera"), retenida, "Generando Albaranes IPC ...", "2 de 3",
                        [&] { Control<QToolButton>(w, "SpeedButtonRenovar")->click(); });
    ComprobarEspera(vistos, retenida, "Generando Albaranes IPC ...");
    EXPECT_FALSE(Control<TqvPanelEspera>(w, "PanelEspera")->BarraDeProgreso->Animated());
    ASSERT_EQ(Dialogos().size(), 2);
    EXPECT_FALSE(Dialogos()[1].contains("No se han generado")) << Dialogos()[1].toStdString();
    EXPECT_EQ(contar("SELECT COUNT(*) FROM ALBARANESVENTA"), albaranes + 3);
    EXPECT_EQ(rx.recordCount(), 0);
    ui::DialogService::instance().clearScript();
}

// Every raised due date that was billed owes its rise, whatever its period's
// label and whenever it was billed: a due date of the CPI year in the period
// of the year before, billed before the proposal, and one of the period of the
// year billed by another user between the proposal and the application. The
// owed part waits in the period whose next due date bills it (option 1).
TEST_F(IncrementoIPCTest, CadaVencimientoSubidoYaFacturadoCuentaEnLaParteDebida) {
    TContratoIPC c = mensual("DEMO-001", {100}, 0);
    const int anterior = periodo("DEMO-001", kAnio - 1);
    ejecutar(QString("INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, IMPORTE, "
                     "FECHAVENCIMIENTO, FACTURADO, ANIO) VALUES (GEN_ID(GENIDCONTRATOSVENCIMIENTOS, 1), %1, 100, "
                     "'%2-01-01', 1, %3)")
                 .arg(anterior)
                 .arg(kAnio)
                 .arg(kAnio - 1));
    // The proposal as the window loads it: one billed due date of the year.
    ASSERT_TRUE(conPropuestaCargada(c));
    ASSERT_EQ(cts(c.Propuesta.Pendiente), 300);
    c.OpcionPendiente = 1;
    // Another user bills January of the CPI year's period meanwhile.
    ejecutar(QString("UPDATE CONTRATOSVENCIMIENTOS SET FACTURADO = 1 WHERE IDCONTRATOSFICHA = %1 AND "
                     "FECHAVENCIMIENTO = '%2-01-15'")
                 .arg(periodo("DEMO-001", kAnio))
                 .arg(kAnio));
    TAplicacionIPC a(db());
    const TResultadoIPC r = a.Aplicar({c}, opciones());
    ASSERT_EQ(r.Aplicados, 1) << r.Fallos.join("\n").toStdString();
    // Two billed due dates were raised by 3 each: 6 owed, in all of the contract.
    const QString deContrato = QString("FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1").arg(c.IdContrato);
    const QString subidosFacturados =
        QString(
            "SELECT SUM(V.IMPORTE - 100) FROM CONTRATOSVENCIMIENTOS V JOIN CONTRATOSFICHA F ON "
            "F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA WHERE F.IDCONTRATOSCABECERA = %1 AND V.FACTURADO = 1")
            .arg(c.IdContrato);
    EXPECT_EQ(cts(valor(subidosFacturados).toDouble()), 600);
    EXPECT_EQ(cts(valor("SELECT SUM(IPC_IMPORTEPENDIENTE) " + deContrato).toDouble()), 600);
    EXPECT_EQ(cts(ipc("DEMO-001", "IPC_IMPORTEPENDIENTE").toDouble()), 600);
    EXPECT_EQ(ipc("DEMO-001", "IPC_OPCIONCOBROPENDIENTE").toInt(), 1);
    EXPECT_EQ(cts(ipc("DEMO-001", "IPC_IMPORTEAPLICADO").toDouble()), 3000);
    // The period that holds it has a raised due date still to bill.
    EXPECT_GT(contar(QString("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1 AND FACTURADO = 0")
                         .arg(periodo("DEMO-001", kAnio))),
              0);
    EXPECT_EQ(
        cts(valor(QString("SELECT IPC_IMPORTEPENDIENTE FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(anterior))
                .toDouble()),
        0);
}

// The same with the other user in a program of their own: once the proposal
// is loaded, TarvoModulo bills the first due date of DEMO-001's period of the
// CPI year from the contract window ("Facturar Vencimiento", only marked) and
// ends; the increase then raises it with the rest, and every raised due date
// that stands billed counts in the owed part: nothing raised goes unbilled.
TEST_F(IncrementoIPCTest, ElVencimientoQueOtroProgramaFacturaTrasLaPropuestaCuentaEnLaParteDebida) {
    TContratoIPC c = mensual("DEMO-001", {100}, 0);
    ASSERT_TRUE(conPropuestaCargada(c));
    c.OpcionPendiente = 1;
    const QString facturados = QString(
                                   "SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = %1 AND "
                                   "FACTURADO = 1")
                                   .arg(periodo("DEMO-001", kAnio));
    ASSERT_EQ(contar(facturados), 0);
    const tarvo::test::TOtroUsuario otro = tarvo::test::ComoOtroUsuario(
        QStringLiteral(TARVO_MODULO_BIN), home() + QStringLiteral("/otro"), fresh().path(), 3,
        {QStringLiteral("espera FormMantenimientoContratos"), QStringLiteral("pulsa TabSheetVencimientos"),
         QStringLiteral("pulsa wwDBNavegador/Edit"), QStringLiteral("fila qvDBGridVencimientosFicha 1"),
         QStringLiteral("pulsa BotonFacturarVenci"), QStringLiteral("espera FormFacturarVencimiento"),
         QStringLiteral("pulsa FormFacturarVencimiento/BotonAceptar"), QStringLiteral("pulsa wwDBNavegador/Post"),
         QStringLiteral("salir")},
        {}, c.IdContrato);
    ASSERT_EQ(otro.Estado, 0) << otro.Errores.toStdString() << "\n" << otro.Textos().toStdString();
    ASSERT_EQ(contar(facturados), 1) << otro.Textos().toStdString();

    TAplicacionIPC a(db());
    const TResultadoIPC r = a.Aplicar({c}, opciones());
    ASSERT_EQ(r.Aplicados, 1) << r.Fallos.join("\n").toStdString();
    // Every due date of the year raised by 3; the billed one owed.
    for (double v : importes("DEMO-001")) EXPECT_EQ(cts(v), 10300);
    EXPECT_EQ(cts(valor(QString("SELECT SUM(IPC_IMPORTEPENDIENTE) FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = %1")
                            .arg(c.IdContrato))
                      .toDouble()),
              300);
    EXPECT_EQ(ipc("DEMO-001", "IPC_OPCIONCOBROPENDIENTE").toInt(), 1);
}
