// The yearly runs of TarvoModulo that two users may start at the same moment,
// driven through the window script: two programs renewing the same contracts,
// and two programs generating the same owed-CPI notes. Each contract gets its
// period once and each owed amount is billed once; the program that comes
// second says that the other had done it.
#include "anfitrion/Lanzador.h"
#include "tests/fixture/escala.h"
#include "tests/fixture/fixture.h"
#include "tests/fixture/guion.h"
#include "tests/fixture/programa.h"
#include "tests/modulo/facturacion/renovacion_prueba.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <thread>

namespace {

using tarvo::test::ResultadoPrograma;

// The contracts of the company the host starts in (its first one).
const QString kEmpresa = QStringLiteral("(SELECT MIN(IDEMPRESAS) FROM EMPRESAS)");

class RenovacionConcurrenteTest : public tarvo::test::TarvoTest {
protected:
    QVariant valor(const QString &bd, const QString &sql) { return tarvo::test::ValorEnBase(bd, sql); }
    int contar(const QString &bd, const QString &sql) { return valor(bd, sql).toInt(); }

    // The demo database with its contracts copied, made once; each round works on a copy of it.
    QString base(int copias) {
        const QString original = home() + QStringLiteral("/demo/KELVO.FDB");
        tarvo::test::CrearBaseEscala(QStringLiteral(KELVO_BIN), home() + QStringLiteral("/demo-casa"), original,
                                     tarvo::test::TEscala{copias, 0});
        return original;
    }
    // The folder of round n, with its copy of the database.
    QString ronda(const QString &original, int n) {
        const QString carpeta = home() + QStringLiteral("/ronda%1").arg(n);
        tarvo::test::CopiarBase(original, carpeta);
        return carpeta;
    }

    // Two TarvoModulo, users 2 and 3 (or started with Parametros, one list each),
    // each on its own installation folder with the same window script, started
    // together; what each printed and the dialogs each showed.
    struct TPrograma {
        int Usuario = 0;
        QString Casa;
        ResultadoPrograma Resultado;
        QStringList Dialogos;  // "title: text", titles trimmed
    };
    std::vector<TPrograma> aLaVez(const QString &bd, const QString &carpeta, const QStringList &guion,
                                  const std::vector<QStringList> &Parametros = {}) {
        std::vector<TPrograma> p(2);
        for (int i = 0; i < 2; ++i) {
            p[i].Usuario = 2 + i;
            p[i].Casa = carpeta + (i == 0 ? QStringLiteral("/a") : QStringLiteral("/b"));
            QDir().mkpath(p[i].Casa);
        }
        const std::vector<QStringList> parametros =
            Parametros.empty()
                ? std::vector<QStringList>{tarvo::test::ParametrosModulo(bd, 2), tarvo::test::ParametrosModulo(bd, 3)}
                : Parametros;
        std::vector<std::thread> hilos;
        for (int i = 0; i < 2; ++i)
            hilos.emplace_back([&, i] {
                p[i].Resultado =
                    tarvo::test::EjecutarConGuion(QStringLiteral(TARVO_MODULO_BIN), parametros[i], p[i].Casa, guion,
                                                  QStringList(50, QStringLiteral("OK")), {}, 280000);
            });
        for (std::thread &h : hilos) h.join();
        for (TPrograma &x : p) {
            QFile f(x.Casa + QStringLiteral("/dialogos.log"));
            if (!f.open(QIODevice::ReadOnly)) continue;
            for (const QString &l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                const QStringList c = l.split(QLatin1Char('\t'));
                x.Dialogos << c.value(1).trimmed() + QStringLiteral(": ") + c.value(2);
            }
        }
        return p;
    }
};

// The renewal of the year Anio from the side bar over the list of contracts not
// renewed: the steps Opciones in the options dialog before "Renovar", then Fin,
// then the program left.
QStringList GuionRenovacion(int Anio, const QStringList &Opciones, const QStringList &Fin) {
    return QStringList{QStringLiteral("lateral Renovación e IPC"),
                       QStringLiteral("espera FormVentanaRenovacionEIPC"),
                       QStringLiteral("pulsa BotonRenovacion"),
                       QStringLiteral("escribe FormVentanaRenovacionEIPC/RxSpinAnioActual %1").arg(Anio),
                       QStringLiteral("pulsa FormVentanaRenovacionEIPC/btnRenovar"),
                       QStringLiteral("espera FormConsultasRenovacion 120"),
                       QStringLiteral("pulsa SpeedButtonRenovar"),
                       QStringLiteral("espera FormRenovacionContratos")} +
           Opciones + QStringList{QStringLiteral("pulsa FormRenovacionContratos/btnRenovar")} + Fin +
           QStringList{QStringLiteral("salir")};
}

// The contracts of the first company that the not-renewed list shows for the year.
QString NoRenovados(int anio) { return SqlNoRenovados(kEmpresa, anio); }

}  // namespace

// Both programs renew the year after the current one over the same list, round
// after round on a fresh copy: every contract ends with one period of the year,
// with its lines, addresses and due dates once; the program that meets a
// contract the other renewed names it among its incidents and renews it no
// more. One contract that the database refuses is an incident of both.
TEST_F(RenovacionConcurrenteTest, DosProgramasRenuevanCadaContratoUnaVez) {
    const QString original = base(8);
    const int anio = QDate::currentDate().year() + 1;
    const QStringList guion =
        GuionRenovacion(anio, {},
                        {QStringLiteral("espera FormIncidenciasRenovacion 240"),
                         QStringLiteral("valor MemoIncidencias"), QStringLiteral("pulsa BotonCancelar")});
    // The periods of the year that the runs made.
    QString delAnio;
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const QString carpeta = ronda(original, n);
        const QString bd = carpeta + QStringLiteral("/KELVO.FDB");
        const int pendientes = contar(bd, NoRenovados(anio));
        ASSERT_GT(pendientes, 100);
        // The one whose new period the database refuses.
        const int rechazado = contar(
            bd, QString(NoRenovados(anio))
                    .replace(QStringLiteral("SELECT COUNT(*)"), QStringLiteral("SELECT MAX(C.IDCONTRATOSCABECERA)")));
        const QString codigoRechazado =
            valor(bd,
                  QStringLiteral("SELECT CODIGO FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = %1").arg(rechazado))
                .toString();
        const int ultimoPeriodo = contar(bd, QStringLiteral("SELECT MAX(IDCONTRATOSFICHA) FROM CONTRATOSFICHA"));
        delAnio = QStringLiteral(
                      "SELECT %1 FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = "
                      "F.IDCONTRATOSCABECERA WHERE F.ANIO = %2 AND F.IDCONTRATOSFICHA > ") +
                  QString::number(ultimoPeriodo) + QStringLiteral(" %3");
        tarvo::test::EjecutarEnBase(bd, QStringLiteral("CREATE EXCEPTION EXCRENOVACIONDOBLE 'Periodo rechazado'"));
        tarvo::test::EjecutarEnBase(
            bd, QStringLiteral("CREATE TRIGGER TRRENOVACIONDOBLE FOR CONTRATOSFICHA BEFORE INSERT AS BEGIN IF "
                               "(NEW.IDCONTRATOSCABECERA = %1) THEN EXCEPTION EXCRENOVACIONDOBLE; END")
                    .arg(rechazado));

        const std::vector<TPrograma> p = aLaVez(bd, carpeta, guion);

        // One period of the year for each contract but the refused one, and its
        // lines, addresses and due dates once.
        EXPECT_EQ(
            contar(bd, delAnio.arg(QStringLiteral("COUNT(DISTINCT C.IDCONTRATOSCABECERA)")).arg(anio).arg(QString())),
            pendientes - 1);
        EXPECT_EQ(contar(bd, delAnio.arg(QStringLiteral("COUNT(*)")).arg(anio).arg(QString())), pendientes - 1);
        EXPECT_EQ(contar(bd, NoRenovados(anio)), 1);
        EXPECT_EQ(
            contar(bd, QStringLiteral("SELECT COUNT(*) FROM (SELECT IDCONTRATOSCABECERA FROM CONTRATOSFICHA WHERE "
                                      "ANIO = %1 GROUP BY IDCONTRATOSCABECERA HAVING COUNT(*) > 1)")
                           .arg(anio)),
            0);
        for (const char *hijo : {"CONTRATOSLINEASALBARAN", "CONTRATOSENVIOS"}) {
            SCOPED_TRACE(hijo);
            // Each new period has what its previous period had, no more.
            EXPECT_EQ(
                contar(bd, QStringLiteral(
                               "SELECT COUNT(*) FROM CONTRATOSFICHA F WHERE F.ANIO = %1 AND "
                               "F.IDCONTRATOSFICHA > %3 AND (SELECT COUNT(*) FROM %2 X WHERE X.IDCONTRATOSFICHA = "
                               "F.IDCONTRATOSFICHA) <> (SELECT COUNT(*) FROM %2 X JOIN CONTRATOSFICHA "
                               "P ON P.IDCONTRATOSFICHA = X.IDCONTRATOSFICHA WHERE "
                               "P.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA AND P.ANIO = (SELECT "
                               "MAX(Q.ANIO) FROM CONTRATOSFICHA Q WHERE Q.IDCONTRATOSCABECERA = "
                               "F.IDCONTRATOSCABECERA AND Q.ANIO < %1))")
                               .arg(anio)
                               .arg(QLatin1String(hijo))
                               .arg(ultimoPeriodo)),
                0);
        }
        EXPECT_EQ(
            contar(bd, QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA F WHERE F.ANIO = %1 AND "
                                      "F.IDCONTRATOSFICHA > %2 AND F.TOTALALBARAN > 0 AND NOT EXISTS (SELECT 1 "
                                      "FROM CONTRATOSVENCIMIENTOS V WHERE V.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA)")
                           .arg(anio)
                           .arg(ultimoPeriodo)),
            0);

        int total = 0, encontradas = 0;
        static const QRegularExpression yaTiene(
            QString::fromUtf8("^Contrato (\\S+) - .*: ya tiene el periodo del año %1").arg(anio));
        for (const TPrograma &x : p) {
            SCOPED_TRACE(x.Usuario);
            EXPECT_EQ(x.Resultado.estado, 0) << x.Resultado.errores.toStdString();
            const int suyos = contar(bd, delAnio.arg(QStringLiteral("COUNT(*)"))
                                             .arg(anio)
                                             .arg(QStringLiteral("AND F.USUARIOALTA = %1").arg(x.Usuario)));
            total += suyos;
            // Its incidents, one a line: the refused contract, and those the other renewed.
            const QStringList salida = x.Resultado.salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            ASSERT_EQ(salida.size(), 1) << x.Resultado.salida.toStdString();
            ASSERT_TRUE(salida[0].startsWith(QStringLiteral("MemoIncidencias\t"))) << salida[0].toStdString();
            const QStringList incidencias = salida[0]
                                                .section(QLatin1Char('\t'), 1)
                                                .replace(QStringLiteral("\\r"), QString())
                                                .split(QStringLiteral("\\n"), Qt::SkipEmptyParts);
            int rechazos = 0;
            for (const QString &i : incidencias) {
                const QRegularExpressionMatch m = yaTiene.match(i);
                if (m.hasMatch()) {
                    ++encontradas;
                    // Renewed by the other program.
                    EXPECT_EQ(contar(bd, delAnio.arg(QStringLiteral("COUNT(*)"))
                                             .arg(anio)
                                             .arg(QStringLiteral("AND C.CODIGO = '%1' AND F.USUARIOALTA = %2")
                                                      .arg(m.captured(1))
                                                      .arg(5 - x.Usuario))),
                              1)
                        << i.toStdString();
                } else {
                    ++rechazos;
                    EXPECT_TRUE(i.startsWith(QStringLiteral("Error al renovar el contrato. Codigo: ") +
                                             codigoRechazado + QStringLiteral(" ")))
                        << i.toStdString();
                    EXPECT_TRUE(i.contains(QStringLiteral("Periodo rechazado"))) << i.toStdString();
                }
            }
            EXPECT_EQ(rechazos, 1) << incidencias.join(QLatin1Char('\n')).toStdString();
        }
        EXPECT_EQ(total, pendientes - 1);
        EXPECT_GT(encontradas, 0) << "los dos programas no han coincidido";
    }
}

namespace {

// The owed-CPI periods the window lists: those of the first company with an owed amount for a note of their own.
QString PendientesIpc(const QString &columnas, const QString &mas = {}) {
    return QStringLiteral(
               "SELECT %1 FROM CONTRATOSCABECERA CC JOIN CLIENTES CL ON CL.IDCLIENTES = CC.IDCLIENTE "
               "JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = CC.IDCONTRATOSTIPOS JOIN CONTRATOSFICHA F ON "
               "F.IDCONTRATOSCABECERA = CC.IDCONTRATOSCABECERA JOIN ARTICULOS A ON A.IDARTICULOS = "
               "T.IDARTICULOPRINCIPAL JOIN TABLAIVA I ON I.IDTABLAIVA = A.IVA WHERE T.EMPRESA = %2 AND "
               "CC.BORRADO = 0 AND CC.CANCELADO = 0 AND F.IPC_OPCIONCOBROPENDIENTE = 2 %3")
        .arg(columnas, kEmpresa, mas);
}

}  // namespace

// Both programs generate the owed-CPI notes of the same periods at once, round
// after round on a fresh copy: each owed amount is billed once, in one note, by
// one of them; the other's closing message counts it as billed by another user,
// never as still owed.
TEST_F(RenovacionConcurrenteTest, DosProgramasFacturanCadaIpcPendienteUnaVez) {
    const QString original = base(8);
    const int anio = QDate::currentDate().year();
    // Owed amounts of 1.25 to 7.25 on every period of the year.
    tarvo::test::EjecutarEnBase(original,
                                QStringLiteral("UPDATE CONTRATOSFICHA SET IPC_IMPORTEPENDIENTE = 1.25 + "
                                               "MOD(IDCONTRATOSFICHA, 7), IPC_IMPORTEPENDIENTECOBRADO = 0, "
                                               "IPC_OPCIONCOBROPENDIENTE = 2, IPC_FECHAAPLICADO = '%1-02-01' WHERE "
                                               "ANIO = %1")
                                    .arg(anio));
    const QStringList guion = {QStringLiteral("menu Facturación/Generar Albaranes Pte. IPC"),
                               QStringLiteral("espera FormConsultasGeneracionAlbaranesIPC 120"),
                               QStringLiteral("pulsa FormConsultasGeneracionAlbaranesIPC/SpeedButtonRenovar"),
                               QStringLiteral("salir")};
    static const QRegularExpression deOtro(
        QString::fromUtf8("El IPC pendiente de (\\d+) periodo\\(s\\) ya lo había facturado otro usuario"));
    for (int n = 1; n <= 2; ++n) {
        SCOPED_TRACE(n);
        const QString carpeta = ronda(original, n);
        const QString bd = carpeta + QStringLiteral("/KELVO.FDB");
        const int pendientes =
            contar(bd, PendientesIpc(QStringLiteral("COUNT(*)"), QStringLiteral("AND F.IPC_IMPORTEPENDIENTE <> 0")));
        ASSERT_GT(pendientes, 100);
        const int ultimaAntes =
            contar(bd, QStringLiteral("SELECT COALESCE(MAX(IDALBARANESVENTA), 0) FROM ALBARANESVENTA"));

        const std::vector<TPrograma> p = aLaVez(bd, carpeta, guion);

        // Every owed amount billed, as it was owed, in one note of its own.
        EXPECT_EQ(
            contar(bd, PendientesIpc(QStringLiteral("COUNT(*)"), QStringLiteral("AND F.IPC_IMPORTEPENDIENTE <> 0"))),
            0);
        EXPECT_EQ(contar(bd, PendientesIpc(QStringLiteral("COUNT(*)"),
                                           QStringLiteral("AND F.ANIO = %1 AND F.IPC_IMPORTEPENDIENTECOBRADO = 1.25 + "
                                                          "MOD(F.IDCONTRATOSFICHA, 7)")
                                               .arg(anio))),
                  pendientes);
        const QString nuevas = QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA WHERE IDALBARANESVENTA > %1 %2");
        EXPECT_EQ(contar(bd, nuevas.arg(ultimaAntes).arg(QString())), pendientes);
        // The notes' amounts are the owed amounts, each once.
        EXPECT_EQ(contar(bd, QStringLiteral("SELECT CAST(SUM(L.PRECIO) * 100 AS INTEGER) FROM LINEASALBARANVENTA L "
                                            "WHERE L.ALBARANVENTA > %1")
                                 .arg(ultimaAntes)),
                  contar(bd, PendientesIpc(QStringLiteral("CAST(SUM(F.IPC_IMPORTEPENDIENTECOBRADO) * 100 AS INTEGER)"),
                                           QStringLiteral("AND F.ANIO = %1").arg(anio))));

        int total = 0, encontradas = 0;
        for (const TPrograma &x : p) {
            SCOPED_TRACE(x.Usuario);
            EXPECT_EQ(x.Resultado.estado, 0) << x.Resultado.errores.toStdString();
            const int suyas =
                contar(bd, nuevas.arg(ultimaAntes).arg(QStringLiteral("AND USUARIOALTA = %1").arg(x.Usuario)));
            total += suyas;
            QStringList cierre;
            for (const QString &d : x.Dialogos)
                if (d.startsWith(QString::fromUtf8("Proceso Generación Albaranes Finalizado: "))) cierre << d;
            ASSERT_EQ(cierre.size(), 1) << x.Dialogos.join(QLatin1Char('\n')).toStdString();
            // Nothing said to be still owed, nor any engine error.
            EXPECT_FALSE(cierre[0].contains(QStringLiteral("No se han generado"))) << cierre[0].toStdString();
            const QRegularExpressionMatch m = deOtro.match(cierre[0]);
            const int otras = m.hasMatch() ? m.captured(1).toInt() : 0;
            // The periods it found billed, the other had billed.
            EXPECT_LE(otras, pendientes - suyas) << cierre[0].toStdString();
            encontradas += otras;
        }
        EXPECT_EQ(total, pendientes);
        EXPECT_GT(encontradas, 0) << "los dos programas no han coincidido";
    }
}

// Two programs renew the next year at the same time, one in each company of
// the demo, each with the series "ALB" typed into "Cambiar Por" (both companies
// have a series of that code, alike on screen): each renews its own company's
// contracts, and every period each one makes takes its own company's series,
// none the other's. The script waits for the run's own window to go, whatever
// comes after it (the end message, or the incidents that the test then reads).
TEST_F(RenovacionConcurrenteTest, CadaEmpresaRenuevaConSuPropiaSerie) {
    const QString bd = home() + QStringLiteral("/demo/KELVO.FDB");
    QDir().mkpath(home() + QStringLiteral("/demo"));
    tarvo::test::CrearDemoKelvo(QStringLiteral(KELVO_BIN), bd, home() + QStringLiteral("/demo-casa"));
    ASSERT_FALSE(HasFatalFailure());
    const int anio = QDate::currentDate().year() + 1;
    const int ultimoPeriodo = contar(bd, QStringLiteral("SELECT MAX(IDCONTRATOSFICHA) FROM CONTRATOSFICHA"));
    const QStringList guion = GuionRenovacion(
        anio,
        {QStringLiteral("marca rbSerieCambiar 1"), QStringLiteral("escribe qvDBEditLookupSerieAlbaran ALB"),
         QStringLiteral("valor LabelNombreSerieAlbaran")},
        {QStringLiteral("espera FormRenovacionesContratos"),
         QStringLiteral("desaparece FormRenovacionesContratos 240")});
    const anfitrion::Credenciales cred{QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword), {}};
    std::vector<QStringList> parametros;
    for (int empresa = 1; empresa <= 2; ++empresa) {
        anfitrion::ContextoArranque ctx = anfitrion::contextoArranque(bd, cred);
        ctx.empresa = empresa;
        ctx.grupoEmpresas =
            contar(bd, QStringLiteral("SELECT GRUPOEMPRESAS FROM EMPRESAS WHERE IDEMPRESAS = %1").arg(empresa));
        ctx.usuario = empresa + 1;
        parametros.push_back(anfitrion::parametrosTarvoModulo(ctx, bd, cred, 0));
    }
    const std::vector<TPrograma> p = aLaVez(bd, home() + QStringLiteral("/empresas"), guion, parametros);
    for (const TPrograma &x : p) {
        SCOPED_TRACE(x.Usuario);
        ASSERT_EQ(x.Resultado.estado, 0) << x.Resultado.errores.toStdString();
        // The series chosen was named, and the run ended without incidents.
        EXPECT_TRUE(x.Resultado.salida.contains(QStringLiteral("Albaranes de venta")))
            << x.Resultado.salida.toStdString();
        EXPECT_TRUE(x.Dialogos.join(u'\n').contains(QStringLiteral("Proceso Terminado.: Proceso Terminado.")))
            << x.Dialogos.join(u'\n').toStdString();
    }

    // The periods each company's program made, and those whose series is not its company's ALB.
    const QString nuevos = QStringLiteral(
                               "SELECT COUNT(*) FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
                               "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA JOIN CONTRATOSTIPOS T ON "
                               "T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS LEFT JOIN SERIESDOCUMENTOS S ON "
                               "S.IDSERIESDOCUMENTOS = F.IDSERIE WHERE F.IDCONTRATOSFICHA > %1 AND F.ANIO = %2 ")
                               .arg(ultimoPeriodo)
                               .arg(anio);
    for (int empresa = 1; empresa <= 2; ++empresa) {
        SCOPED_TRACE(empresa);
        EXPECT_GT(contar(bd, nuevos + QStringLiteral("AND T.EMPRESA = %1").arg(empresa)), 0);
        EXPECT_EQ(contar(bd, nuevos + QStringLiteral("AND T.EMPRESA = %1 AND (S.EMPRESA IS DISTINCT FROM T.EMPRESA "
                                                     "OR S.CODIGO <> 'ALB')")
                                          .arg(empresa)),
                  0);
    }
    // Nothing made twice: one period of the year per contract.
    EXPECT_EQ(contar(bd, QStringLiteral("SELECT COUNT(*) FROM (SELECT IDCONTRATOSCABECERA FROM CONTRATOSFICHA "
                                        "WHERE ANIO = %1 GROUP BY IDCONTRATOSCABECERA HAVING COUNT(*) > 1)")
                             .arg(anio)),
              0);
}
