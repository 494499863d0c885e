// The billing run of TarvoModulo driven through the window script, where it
// meets others: two programs billing the same due dates at once, another
// user changing the amounts it is about to bill, and the connection to the
// database lost in the middle of a run (its attachment ended by the engine, or
// the server killed).
#include "tests/fixture/fixture.h"
#include "tests/fixture/guion.h"
#include "tests/fixture/programa.h"
#include "tests/modulo/consultas/vencimientos_masa.h"

#include "anfitrion/Lanzador.h"
#include "plataforma/sistema/codepage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using tarvo::test::ServidorPruebas;

// The run from the side bar over every due date of the first company.
const QStringList kGuionFacturar{QStringLiteral("lateral Facturar"),
                                 QStringLiteral("espera FormMantenimientoGenerarAlbaranes"),
                                 QStringLiteral("marca CheckBoxFechasVenciTodas 1"),
                                 QStringLiteral("pulsa SpeedButtonSeleccionConsulta"),
                                 QStringLiteral("pulsa BotonExportar"),
                                 QStringLiteral("espera FormListaFacturarVencimientos 60"),
                                 QStringLiteral("pulsa SpeedButton1"),
                                 QStringLiteral("pulsa BitBtnAceptar"),
                                 QStringLiteral("salir")};

// The due dates of the company the host starts in, not billed yet.
const QString kPendientes = QStringLiteral(
    "SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V "
    "JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA "
    "JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA "
    "JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS "
    "WHERE V.FACTURADO = 0 AND C.BORRADO = 0 AND T.EMPRESA = (SELECT MIN(IDEMPRESAS) FROM EMPRESAS)");

// TarvoModulo started as the host starts it, billing with OK to every dialog.
class Programa : public tarvo::test::ProgramaModulo {
public:
    Programa() : ProgramaModulo(QStringLiteral(TARVO_MODULO_BIN)) {}
    void arrancar(const QString &casa, const QStringList &parametros, const QProcessEnvironment &entorno = {}) {
        ProgramaModulo::arrancar(casa, parametros, kGuionFacturar, entorno);
    }
    // The dialogs of the billing run: its questions and its closing message.
    QStringList dialogosDelProceso() const {
        return dialogosTitulados({QStringLiteral("Proceso Terminado"), QString::fromUtf8("Error al crear el albarán")});
    }
};

class FacturacionConcurrenteTest : public tarvo::test::TarvoTest {
protected:
    // A value of the database, read on an attachment of its own.
    QVariant valor(const QString &bd, const QString &sql, const QString &usuario = QLatin1String(tarvo::test::kUser),
                   const QString &clave = QLatin1String(tarvo::test::kPassword)) {
        return tarvo::test::ValorEnBase(bd, sql, usuario, clave);
    }
    int contar(const QString &bd, const QString &sql) { return valor(bd, sql).toInt(); }

    // `kelvo demo` on a path (a file or a server's), with those credentials.
    void crearDemo(const QString &bd, const QProcessEnvironment &credenciales = {}) {
        tarvo::test::CrearDemoKelvo(QStringLiteral(KELVO_BIN), bd, home() + QStringLiteral("/demo-casa"), credenciales);
    }

    QStringList parametros(const QString &bd, int IdUsuario, const QString &usuario = QLatin1String(tarvo::test::kUser),
                           const QString &clave = QLatin1String(tarvo::test::kPassword)) {
        return tarvo::test::ParametrosModulo(bd, IdUsuario, usuario, clave);
    }

    // Every due date billed has its note, every note of the runs bills one due date.
    void comprobarSinNadaAMedias(const QString &bd, int pendientesAntes, int ultimaAntes, const QString &usuario,
                                 const QString &clave) {
        EXPECT_EQ(valor(bd,
                        QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA A WHERE A.IDALBARANESVENTA > %1 AND "
                                       "(SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V WHERE V.IDALBARAN = "
                                       "A.IDALBARANESVENTA) <> 1")
                            .arg(ultimaAntes),
                        usuario, clave)
                      .toInt(),
                  0);
        EXPECT_EQ(valor(bd,
                        QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V WHERE V.IDALBARAN > %1 AND "
                                       "(V.FACTURADO <> 1 OR NOT EXISTS (SELECT 1 FROM LINEASALBARANVENTA L WHERE "
                                       "L.ALBARANVENTA = V.IDALBARAN))")
                            .arg(ultimaAntes),
                        usuario, clave)
                      .toInt(),
                  0);
        // No due date marked billed without its note.
        EXPECT_EQ(
            pendientesAntes - valor(bd, kPendientes, usuario, clave).toInt(),
            valor(bd,
                  QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA WHERE IDALBARANESVENTA > %1").arg(ultimaAntes),
                  usuario, clave)
                .toInt());
    }
};

// The counts of a closing message: due dates marked, billed by the run and
// found billed by another user (a run that billed every marked due date says no number).
struct TCierre {
    int marcados = 0, facturados = 0, deOtro = 0;
};
TCierre LeerCierre(const QString &cierre, int siNoDice) {
    static const QRegularExpression cuenta(QStringLiteral("Este proceso ha facturado (\\d+) de (\\d+) vencimiento"));
    static const QRegularExpression otros(QStringLiteral("(\\d+) ya los había facturado otro usuario"));
    TCierre c;
    const QRegularExpressionMatch m = cuenta.match(cierre);
    c.facturados = m.hasMatch() ? m.captured(1).toInt() : siNoDice;
    c.marcados = m.hasMatch() ? m.captured(2).toInt() : siNoDice;
    const QRegularExpressionMatch o = otros.match(cierre);
    c.deOtro = o.hasMatch() ? o.captured(1).toInt() : 0;
    return c;
}
int FacturadosSegunElCierre(const QString &cierre, int siNoDice) { return LeerCierre(cierre, siNoDice).facturados; }

}  // namespace

// Two programs bill the same due dates at once, round after round on a fresh
// copy of the demo: each waits the moment the other numbers a note in the
// series, none fails, and every due date is billed exactly once, by one of
// them; the other lists it as billed by another user.
TEST_F(FacturacionConcurrenteTest, DosProgramasFacturanLosMismosVencimientosCadaUnoUnaVez) {
    const QString original = home() + QStringLiteral("/demo/KELVO.FDB");
    crearDemo(original);
    const int pendientes = contar(original, kPendientes);
    ASSERT_GT(pendientes, 100);
    for (int ronda = 1; ronda <= 2; ++ronda) {
        SCOPED_TRACE(ronda);
        const QString carpeta = home() + QStringLiteral("/ronda%1").arg(ronda);
        const QString bd = tarvo::test::CopiarBase(original, carpeta);
        const int ultimaAntes =
            contar(bd, QStringLiteral("SELECT COALESCE(MAX(IDALBARANESVENTA), 0) FROM ALBARANESVENTA"));
        Programa a, b;
        a.arrancar(carpeta + QStringLiteral("/a"), parametros(bd, 2));
        b.arrancar(carpeta + QStringLiteral("/b"), parametros(bd, 3));
        EXPECT_EQ(a.esperar(), 0) << a.errores().toStdString();
        EXPECT_EQ(b.esperar(), 0) << b.errores().toStdString();

        EXPECT_EQ(contar(bd, kPendientes), 0);
        const QString nuevas = QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA WHERE IDALBARANESVENTA > %1 %2");
        EXPECT_EQ(contar(bd, nuevas.arg(ultimaAntes).arg(QString())), pendientes);
        comprobarSinNadaAMedias(bd, pendientes, ultimaAntes, QLatin1String(tarvo::test::kUser),
                                QLatin1String(tarvo::test::kPassword));
        // Neither was asked about a failure; each closing message counts what it
        // billed, and what the other had billed of its list; they met on the same due dates.
        int total = 0, encontradas = 0;
        for (const auto &[p, usuario] : {std::pair<Programa *, int>{&a, 2}, {&b, 3}}) {
            SCOPED_TRACE(usuario);
            const int suyas =
                contar(bd, nuevas.arg(ultimaAntes).arg(QStringLiteral("AND USUARIOALTA = %1").arg(usuario)));
            const QStringList d = p->dialogosDelProceso();
            ASSERT_EQ(d.size(), 1) << d.join(QLatin1Char('\n')).toStdString();
            EXPECT_TRUE(d[0].startsWith(QString::fromUtf8("Proceso Terminado: Proceso de facturación terminado")))
                << d[0].toStdString();
            EXPECT_FALSE(d[0].contains(QStringLiteral("No se han facturado"))) << d[0].toStdString();
            const TCierre c = LeerCierre(d[0], suyas);
            EXPECT_EQ(c.facturados, suyas) << d[0].toStdString();
            EXPECT_EQ(c.facturados + c.deOtro, c.marcados) << d[0].toStdString();
            total += suyas;
            encontradas += c.deOtro;
        }
        EXPECT_GT(encontradas, 0) << "los dos procesos no han coincidido";
        EXPECT_EQ(total, pendientes);
    }
}

// Another user changes amounts while a run bills, round after round: each
// change lands on a due date that the run is about to bill (saved as the
// contract window saves it: only while it is not billed). Whatever way each
// race goes, every note bills the amount its due date holds, and the warnings
// file names under its own heading exactly the due dates changed after the list
// was loaded that the run billed, each with its note.
TEST_F(FacturacionConcurrenteTest, LosImportesQueOtroCambiaDuranteElProcesoSeFacturanComoEstan) {
    const QString original = home() + QStringLiteral("/demo/KELVO.FDB");
    crearDemo(original);
    tarvo::test::CrearVencimientosEnMasa(original, 1200);
    // The mass contracts' due dates and their notes.
    const QString masa = QStringLiteral(
        "FROM CONTRATOSVENCIMIENTOS V JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA "
        "JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA "
        "JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS ");
    int coincidencias = 0;
    for (int ronda = 1; ronda <= 2; ++ronda) {
        SCOPED_TRACE(ronda);
        const QString carpeta = home() + QStringLiteral("/importes%1").arg(ronda);
        const QString bd = tarvo::test::CopiarBase(original, carpeta);
        const int ultimaAntes =
            contar(bd, QStringLiteral("SELECT COALESCE(MAX(IDALBARANESVENTA), 0) FROM ALBARANESVENTA"));
        Programa p;
        p.arrancar(carpeta + QStringLiteral("/a"), parametros(bd, 2));

        // The other user, once the run bills (its list is loaded by then).
        fb::Database otro;
        otro.setPath(bd);
        otro.attach(QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword));
        const auto leer = [&otro](const QString &sql) {
            fb::Transaction t(&otro);
            fb::Statement q(&otro, &t);
            q.prepare(sql);
            q.open();
            const QVariant v = q.fetch() ? q.value(0) : QVariant();
            q.close();
            t.commit();
            return v;
        };
        const QString nuevas =
            QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA WHERE IDALBARANESVENTA > %1").arg(ultimaAntes);
        for (int i = 0; i < 6000 && leer(nuevas).toInt() < 20; ++i) QThread::msleep(20);
        ASSERT_GE(leer(nuevas).toInt(), 20) << "el proceso no ha empezado";
        QSet<int> cambiados;
        for (int intento = 0; intento < 400 && cambiados.size() < 40; ++intento) {
            // A few due dates past the last one billed of the mass contracts.
            const QString ultimo = leer(QStringLiteral("SELECT MAX(C.CODIGO) ") + masa +
                                        QStringLiteral("WHERE T.CODIGO = 'VOL' AND V.IDALBARAN > %1").arg(ultimaAntes))
                                       .toString();
            const QVariant id =
                leer(QStringLiteral("SELECT FIRST 1 SKIP %1 V.IDCONTRATOSVENCIMIENTOS ").arg(intento % 4) + masa +
                     QStringLiteral("WHERE T.CODIGO = 'VOL' AND V.FACTURADO = 0 AND C.CODIGO > '%1' "
                                    "ORDER BY C.CODIGO, V.FECHAVENCIMIENTO")
                         .arg(ultimo));
            if (id.isNull()) break;  // the run has billed them all
            fb::Transaction t(&otro);
            try {
                fb::Statement u(&otro, &t);
                u.prepare(QStringLiteral("UPDATE CONTRATOSVENCIMIENTOS SET IMPORTE = IMPORTE + 0.5 "
                                         "WHERE IDCONTRATOSVENCIMIENTOS = %1 AND FACTURADO = 0")
                              .arg(id.toInt()));
                u.execute();
                const bool hecho = u.rowsAffected() == 1;
                t.commit();
                if (hecho) cambiados.insert(id.toInt());
            } catch (const fb::Error &) {
                // The run holds it right now: this change is not made.
                if (t.isActive()) t.rollback();
            }
            QThread::msleep(5);
        }
        otro.detach();
        EXPECT_EQ(p.esperar(), 0) << p.errores().toStdString();

        // Every note of the mass contracts bills what its due date holds.
        EXPECT_EQ(contar(bd, QStringLiteral("SELECT COUNT(*) ") + masa +
                                 QStringLiteral("JOIN ALBARANESVENTA A ON A.IDALBARANESVENTA = V.IDALBARAN "
                                                "WHERE T.CODIGO = 'VOL' AND A.IDALBARANESVENTA > %1 AND "
                                                "ABS(A.BASEIMPONIBLE - V.IMPORTE) >= 0.005")
                                     .arg(ultimaAntes)),
                  0);
        // The changed ones this run billed, and no other, under their heading, each with its note.
        const QStringList f = p.incidencias();
        const QString cabecera = QString::fromUtf8(
            "-- VENCIMIENTOS CUYO IMPORTE HA CAMBIADO DESDE QUE SE CARGÓ LA LISTA "
            "(FACTURADOS CON SU IMPORTE ACTUAL) --");
        QStringList enFichero;
        for (const QString &l : f)
            if (l.startsWith(QStringLiteral("IMPORTE CAMBIADO -- "))) enFichero << l;
        QStringList esperadas;
        for (int id : cambiados) {
            const QString albaran =
                valor(bd, QStringLiteral("SELECT S.CODIGO || '/' || A.NUMERO FROM CONTRATOSVENCIMIENTOS V "
                                         "JOIN ALBARANESVENTA A ON A.IDALBARANESVENTA = V.IDALBARAN "
                                         "JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = A.SERIEDOCUMENTO "
                                         "WHERE V.IDCONTRATOSVENCIMIENTOS = %1 AND V.IDALBARAN > %2")
                              .arg(id)
                              .arg(ultimaAntes))
                    .toString();
            // Not billed: the run met it held by the change, and says so as a failure.
            if (!albaran.isEmpty()) esperadas << albaran;
        }
        ASSERT_EQ(enFichero.size(), esperadas.size()) << f.join(QLatin1Char('\n')).toStdString();
        for (const QString &albaran : esperadas)
            EXPECT_EQ(std::count_if(enFichero.cbegin(), enFichero.cend(),
                                    [&](const QString &l) { return l.endsWith(QStringLiteral(" Alb.: ") + albaran); }),
                      1)
                << albaran.toStdString();
        if (!esperadas.isEmpty()) {
            EXPECT_TRUE(f.contains(cabecera)) << f.join(QLatin1Char('\n')).toStdString();
            const QStringList d = p.dialogosDelProceso();
            ASSERT_FALSE(d.isEmpty());
            EXPECT_TRUE(d.last().contains(
                QStringLiteral("El importe de %1 vencimiento(s) había cambiado").arg(esperadas.size())))
                << d.last().toStdString();
        }
        coincidencias += esperadas.size();
    }
    EXPECT_GT(coincidencias, 0) << "ningún cambio ha llegado antes de facturarse";
}

namespace {

// The connection lost in the middle of a run: the attachment ended by the engine
// (the database can be read again at once) or the server killed (it cannot).
class ConexionPerdidaTest : public FacturacionConcurrenteTest, public ::testing::WithParamInterface<bool> {
protected:
    bool servidor() const { return GetParam(); }
};

}  // namespace

TEST_P(ConexionPerdidaTest, ElProcesoSeDetieneConUnMensajeYElVencimientoEnCursoComoQuedo) {
    std::unique_ptr<tarvo::test::ServidorPropio> propio;
    ServidorPruebas srv;
    QString usuario = QLatin1String(tarvo::test::kUser), clave = QLatin1String(tarvo::test::kPassword);
    // The server's database files live in a folder of their own, read by the
    // embedded engine once the server is gone.
    const QString fichero = home() + QStringLiteral("/datos/KELVO.FDB");
    QDir().mkpath(home() + QStringLiteral("/datos"));
    QString bd = fichero;
    if (servidor()) {
        propio = std::make_unique<tarvo::test::ServidorPropio>();
        QString motivo;
        bool sinServidor = false;
        if (!propio->arrancar(srv, &motivo, &sinServidor)) {
            if (sinServidor) GTEST_SKIP() << motivo.toStdString();
            FAIL() << motivo.toStdString();
        }
        bd = srv.ruta(fichero);
        usuario = srv.usuario;
        clave = srv.clave;
    }
    QProcessEnvironment credenciales;
    credenciales.insert(QStringLiteral("KELVO_USUARIO"), usuario);
    credenciales.insert(QStringLiteral("KELVO_CLAVE"), clave);
    crearDemo(bd, credenciales);
    // Enough due dates for the run to take a while, on a fast machine too.
    tarvo::test::CrearVencimientosEnMasa(bd, 8000, usuario, clave);
    const int marcados = valor(bd, kPendientes, usuario, clave).toInt();
    const int ultimaAntes =
        valor(bd, QStringLiteral("SELECT COALESCE(MAX(IDALBARANESVENTA), 0) FROM ALBARANESVENTA"), usuario, clave)
            .toInt();

    // The connection that ends the program's is made before the run starts, so
    // that it acts at once once the run is under way.
    fb::Database verdugo;
    if (!servidor()) {
        verdugo.setPath(bd);
        verdugo.attach(usuario, clave);
    }
    Programa p;
    p.arrancar(home() + QStringLiteral("/casa"), parametros(bd, 2, usuario, clave), credenciales);
    // Under way: some notes made.
    QElapsedTimer t;
    t.start();
    int hechas = 0;
    while (t.elapsed() < 120000) {
        try {
            hechas =
                valor(
                    bd,
                    QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA WHERE IDALBARANESVENTA > %1").arg(ultimaAntes),
                    usuario, clave)
                    .toInt();
        } catch (const fb::Error &) {
        }
        if (hechas >= 40) break;
        QThread::msleep(20);
    }
    ASSERT_GE(hechas, 40) << "el proceso no ha empezado";
    ASSERT_LT(hechas, marcados - 100) << "el proceso ha terminado antes de perder la conexión";
    if (servidor()) {
        ASSERT_TRUE(propio->matar());
    } else {
        ASSERT_TRUE(tarvo::test::CortarLasDemasConexiones(verdugo));
        verdugo.detach();
    }
    EXPECT_EQ(p.esperar(), 0) << p.errores().toStdString();

    // One message, which names the lost connection; no question per due date.
    const QStringList d = p.dialogosDelProceso();
    ASSERT_EQ(d.size(), 1) << d.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(d[0].startsWith(QStringLiteral("Proceso Terminado: Se ha perdido la conexión con la base de datos")))
        << d[0].toStdString();
    EXPECT_TRUE(d[0].contains(QStringLiteral("No se han intentado "))) << d[0].toStdString();

    // What the database holds (read by the embedded engine once the server is gone).
    const QString leida = servidor() ? fichero : bd;
    const int facturadas =
        valor(leida, QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA WHERE IDALBARANESVENTA > %1").arg(ultimaAntes),
              QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword))
            .toInt();
    comprobarSinNadaAMedias(leida, marcados, ultimaAntes, QLatin1String(tarvo::test::kUser),
                            QLatin1String(tarvo::test::kPassword));
    const int contadas = FacturadosSegunElCierre(d[0], -1);
    const QStringList f = p.incidencias();
    const int seccion = f.indexOf(
        QStringLiteral("-- VENCIMIENTO QUE SE ESTABA FACTURANDO AL PERDERSE LA CONEXIÓN CON LA BASE DE DATOS --"));
    ASSERT_GE(seccion, 0) << f.join(QLatin1Char('\n')).toStdString();
    ASSERT_LT(seccion + 1, f.size());
    const QString enCurso = f[seccion + 1];
    if (servidor()) {
        // It cannot be read: not confirmed, and not counted; the database has it or not.
        EXPECT_TRUE(enCurso.startsWith(QStringLiteral("SIN CONFIRMAR -- Vto.: "))) << enCurso.toStdString();
        EXPECT_TRUE(d[0].contains(QStringLiteral("queda sin confirmar"))) << d[0].toStdString();
        EXPECT_TRUE(facturadas == contadas || facturadas == contadas + 1) << facturadas << " " << contadas;
    } else {
        // Read again: counted when it stands billed, as the database has it.
        EXPECT_EQ(contadas, facturadas) << d[0].toStdString();
        EXPECT_TRUE(enCurso.startsWith(QStringLiteral("FACTURADO -- Vto.: ")) ||
                    enCurso.startsWith(QStringLiteral("NO FACTURADO -- Vto.: ")))
            << enCurso.toStdString();
    }
    EXPECT_TRUE(
        f.last().startsWith(QStringLiteral("-- PROCESO DETENIDO AL PERDERSE LA CONEXIÓN CON LA BASE DE DATOS: ")))
        << f.last().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Motor, ConexionPerdidaTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return i.param ? std::string("Servidor") : std::string("Embebido");
                         });
