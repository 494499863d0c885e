// The CPI increase of TarvoModulo driven through the window script, where it
// meets others: two programs applying it to the same contracts at once, and
// the connection to the database lost in the middle of a run (its attachment
// ended by the engine, or the server killed).
#include "tests/fixture/escala.h"
#include "tests/fixture/fixture.h"
#include "tests/fixture/guion.h"
#include "tests/fixture/programa.h"

#include "modulo/datos/IncrementoIPC.h"
#include "plataforma/fb/fb.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <set>

namespace {

using tarvo::test::ServidorPruebas;

const int kAnio = QDate::currentDate().year();

// From the side bar to the CPI of the current year applied: 3 % in mode 1, the
// proposal as it loads, OK to every question.
const QStringList kGuionIPC{QStringLiteral("lateral Renovación e IPC"),
                            QStringLiteral("espera FormVentanaRenovacionEIPC"),
                            QStringLiteral("pulsa BotonIncremento"),
                            QStringLiteral("pulsa qvButton1"),
                            QStringLiteral("espera FormIndicarIncrementoIPC"),
                            QStringLiteral("escribe qvDBEditIPC 3"),
                            QStringLiteral("pulsa FormIndicarIncrementoIPC/btnRenovar"),
                            QStringLiteral("pulsa qvButtonModo1"),
                            QStringLiteral("pulsa BitBtnIniciarIPC"),
                            QStringLiteral("espera FormConsultasIncrementoIPC 120"),
                            QStringLiteral("pulsa SpeedButtonRenovar"),
                            QStringLiteral("salir")};

const QString kTituloCierre = QStringLiteral("Proceso Incremento IPC Finalizado");

// The periods of the CPI year raised, and those raised at one moment (one run's).
const QString kSubidos = QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE ANIO = %1 AND IPC_APLICADOSN = 1");

// The base to reach with a user and password.
struct TBase {
    QString ruta, usuario = QLatin1String(tarvo::test::kUser), clave = QLatin1String(tarvo::test::kPassword);
};

std::unique_ptr<fb::Database> Conectar(const TBase &b) {
    auto d = std::make_unique<fb::Database>();
    d->setPath(b.ruta);
    d->attach(b.usuario, b.clave);
    return d;
}

template <class F>
void Leer(fb::Database &db, const QString &sql, F porFila) {
    fb::Transaction t(&db);
    t.start();
    {
        fb::Statement s(&db, &t);
        s.prepare(sql);
        s.open();
        while (s.fetch()) porFila(s);
        s.close();
    }
    t.commit();
}

// The CPI proposal of the host's first company for the year, and every due
// date as it stood. After any number of runs, a due date of a contract of the
// proposal dated from 1 January of the year on has risen once by its
// contract's rise when that contract's period of the year stands raised, and
// not at all otherwise; no other due date has moved.
class TFotoIPC {
public:
    explicit TFotoIPC(const TBase &b) {
        auto db = Conectar(b);
        int empresa = 0;
        Leer(*db, QStringLiteral("SELECT MIN(IDEMPRESAS) FROM EMPRESAS"),
             [&](fb::Statement &s) { empresa = s.value(0).toInt(); });
        for (const TContratoIPC &c : CargarPropuestaIPC(*db, empresa, kAnio, true, 3))
            if (c.Propuesta.Incremento > 0 || c.Propuesta.Pendiente > 0)
                subida_[c.IdContrato] = c.Propuesta.PorVencimiento;
        vencimientos_ = Vencimientos(*db);
        db->detach();
    }
    int ConAlgo() const { return static_cast<int>(subida_.size()); }

    // The contracts raised; every due date checked as said above.
    int Comprobar(const TBase &b) const {
        auto db = Conectar(b);
        std::set<int> subidos;
        Leer(*db, kSubidos.arg(kAnio).replace(QStringLiteral("COUNT(*)"), QStringLiteral("IDCONTRATOSCABECERA")),
             [&](fb::Statement &s) { subidos.insert(s.value(0).toInt()); });
        const auto despues = Vencimientos(*db);
        db->detach();
        EXPECT_EQ(despues.size(), vencimientos_.size());
        const QDateTime inicio(QDate(kAnio, 1, 1), QTime(0, 0));
        int mal = 0;
        for (const auto &[id, antes] : vencimientos_) {
            const auto d = despues.find(id);
            if (d == despues.end()) continue;
            const auto s = subida_.find(antes.contrato);
            const bool sube =
                s != subida_.end() && subidos.count(antes.contrato) && antes.fecha.isValid() && antes.fecha >= inicio;
            const long long esperado = std::llround((antes.importe + (sube ? s->second : 0)) * 100);
            if (std::llround(d->second.importe * 100) != esperado && ++mal <= 5)
                ADD_FAILURE() << "vencimiento " << id << " del contrato " << antes.contrato << ": " << d->second.importe
                              << " en vez de " << esperado / 100.0;
        }
        EXPECT_EQ(mal, 0);
        int nuestros = 0;
        for (int c : subidos) nuestros += subida_.count(c) ? 1 : 0;
        return nuestros;
    }

private:
    struct TVencimiento {
        double importe = 0;
        QDateTime fecha;
        int contrato = 0;
    };
    static std::map<int, TVencimiento> Vencimientos(fb::Database &db) {
        std::map<int, TVencimiento> v;
        Leer(db,
             QStringLiteral(
                 "SELECT V.IDCONTRATOSVENCIMIENTOS, V.IMPORTE, V.FECHAVENCIMIENTO, F.IDCONTRATOSCABECERA "
                 "FROM CONTRATOSVENCIMIENTOS V JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA"),
             [&](fb::Statement &s) {
                 v[s.value(0).toInt()] = {s.value(1).toDouble(), s.value(2).toDateTime(), s.value(3).toInt()};
             });
        return v;
    }
    std::map<int, double> subida_;  // contract -> the rise of each of its due dates
    std::map<int, TVencimiento> vencimientos_;
};

// The counts of a closing message: contracts marked and applied by the run and
// found applied by another user (a run that applied every marked contract says no number).
struct TCierre {
    bool cuenta = false;
    int aplicados = 0, marcados = 0, deOtro = 0, sinIntentar = 0;
};
TCierre LeerCierre(const QString &cierre) {
    static const QRegularExpression cuenta(
        QStringLiteral("Este proceso ha aplicado el IPC a (\\d+) de (\\d+) contrato"));
    static const QRegularExpression otros(
        QStringLiteral("(\\d+) contrato\\(s\\) ya tenían el IPC aplicado \\(aplicado por otro usuario\\)"));
    static const QRegularExpression resto(QStringLiteral("No se han intentado (\\d+) contrato"));
    TCierre c;
    const QRegularExpressionMatch m = cuenta.match(cierre);
    c.cuenta = m.hasMatch();
    c.aplicados = m.captured(1).toInt();
    c.marcados = m.captured(2).toInt();
    c.deOtro = otros.match(cierre).captured(1).toInt();
    c.sinIntentar = resto.match(cierre).captured(1).toInt();
    return c;
}

// Words of the engine's own messages, which the user never reads.
void SinTextoDelMotor(const QList<QPair<QString, QString>> &Dialogos) {
    for (const auto &[titulo, texto] : Dialogos)
        for (const char *ingles : {"connection", "deadlock", "conflict", "Error writing", "Error reading"})
            EXPECT_FALSE(texto.contains(QLatin1String(ingles), Qt::CaseInsensitive))
                << titulo.toStdString() << ": " << texto.toStdString();
}

class Programa : public tarvo::test::ProgramaModulo {
public:
    Programa() : ProgramaModulo(QStringLiteral(TARVO_MODULO_BIN)) {}
    void arrancar(const QString &casa, const TBase &b, int IdUsuario, const QProcessEnvironment &entorno = {}) {
        ProgramaModulo::arrancar(casa, tarvo::test::ParametrosModulo(b.ruta, IdUsuario, b.usuario, b.clave), kGuionIPC,
                                 entorno);
    }
    QStringList cierres() const { return dialogosTitulados({kTituloCierre}); }
};

class IpcConcurrenteTest : public tarvo::test::TarvoTest {
protected:
    // The demo made by `kelvo demo` at Ruta (a file), its contracts copied Copias times.
    void crearBase(const QString &ruta, int copias) {
        QDir().mkpath(QFileInfo(ruta).absolutePath());
        tarvo::test::CrearDemoKelvo(QStringLiteral(KELVO_BIN), ruta, home() + QStringLiteral("/demo-casa"));
        if (HasFatalFailure()) return;
        tarvo::test::CopiarContratos(ruta, tarvo::test::TEscala{copias, 0});
    }
};

}  // namespace

// Two programs apply the CPI to the same contracts at once, round after round
// on a fresh copy: where they meet, one waits for the other's contract and is
// told in Spanish that the other user applied it; none fails, and every
// contract is raised exactly once, by one of them.
TEST_F(IpcConcurrenteTest, DosProgramasAplicanElIpcACadaContratoUnaVez) {
    const QString original = home() + QStringLiteral("/demo/KELVO.FDB");
    crearBase(original, 60);
    for (int ronda = 1; ronda <= 2; ++ronda) {
        SCOPED_TRACE(ronda);
        const QString carpeta = home() + QStringLiteral("/ronda%1").arg(ronda);
        const TBase bd{tarvo::test::CopiarBase(original, carpeta)};
        const TFotoIPC foto(bd);
        ASSERT_GT(foto.ConAlgo(), 300);

        const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
        Programa a, b;
        a.arrancar(carpeta + QStringLiteral("/a"), bd, 2);
        b.arrancar(carpeta + QStringLiteral("/b"), bd, 3);
        EXPECT_EQ(a.esperar(), 0) << a.errores().toStdString();
        EXPECT_EQ(b.esperar(), 0) << b.errores().toStdString();

        // Every contract raised once, by one of the two.
        EXPECT_EQ(foto.Comprobar(bd), foto.ConAlgo());
        // Each says what it applied and what the other had; they met.
        int deOtro = 0;
        std::multiset<int> dichos;
        for (const Programa *p : {&a, &b}) {
            SinTextoDelMotor(p->dialogos());
            const QStringList d = p->cierres();
            ASSERT_EQ(d.size(), 1) << d.join(QLatin1Char('\n')).toStdString();
            EXPECT_FALSE(d[0].contains(QStringLiteral("No se ha aplicado"))) << d[0].toStdString();
            const TCierre c = LeerCierre(d[0]);
            if (c.cuenta) {
                EXPECT_EQ(c.aplicados + c.deOtro, c.marcados) << d[0].toStdString();
                dichos.insert(c.aplicados);
            }
            deOtro += c.deOtro;
        }
        EXPECT_GT(deOtro, 0) << "los dos procesos no han coincidido";
        // The applications of each run bear its own moment: each count told is one of them.
        std::multiset<int> porRun;
        auto db = Conectar(bd);
        Leer(*db,
             QStringLiteral("SELECT COUNT(DISTINCT IDCONTRATOSCABECERA) FROM CONTRATOSFICHA WHERE IPC_APLICADOSN = 1 "
                            "AND IPC_FECHAAPLICADO >= '%1' GROUP BY IPC_FECHAAPLICADO")
                 .arg(antes.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))),
             [&](fb::Statement &s) { porRun.insert(s.value(0).toInt()); });
        db->detach();
        QStringList vistos;
        for (int n : porRun) vistos << QString::number(n);
        // A run the other took every contract from says it raised none, and has no moment of its own.
        for (int n : dichos) {
            if (n > 0) {
                EXPECT_TRUE(porRun.count(n)) << n << " " << vistos.join(' ').toStdString();
            }
        }
    }
}

namespace {

// The connection lost in the middle of a run: the attachment ended by the engine
// (the database can be read again at once) or the server killed (it cannot).
class IpcConexionPerdidaTest : public IpcConcurrenteTest, public ::testing::WithParamInterface<bool> {
protected:
    bool servidor() const { return GetParam(); }
};

}  // namespace

TEST_P(IpcConexionPerdidaTest, LaAplicacionSeDetieneConUnMensajeQueDiceLoGuardado) {
    // The database file lives in a folder of its own, served by a server of the
    // test's own or reached by the embedded engine, which reads it once the server is gone.
    const QString fichero = home() + QStringLiteral("/datos/KELVO.FDB");
    crearBase(fichero, 100);
    const TBase local{fichero};
    const TFotoIPC foto(local);
    ASSERT_GT(foto.ConAlgo(), 400);
    std::unique_ptr<tarvo::test::ServidorPropio> propio;
    ServidorPruebas srv;
    TBase bd = local;
    if (servidor()) {
        propio = std::make_unique<tarvo::test::ServidorPropio>();
        QString motivo;
        bool sinServidor = false;
        if (!propio->arrancar(srv, &motivo, &sinServidor)) {
            if (sinServidor) GTEST_SKIP() << motivo.toStdString();
            FAIL() << motivo.toStdString();
        }
        bd = TBase{srv.ruta(fichero), srv.usuario, srv.clave};
    }
    QProcessEnvironment credenciales;
    credenciales.insert(QStringLiteral("KELVO_USUARIO"), bd.usuario);
    credenciales.insert(QStringLiteral("KELVO_CLAVE"), bd.clave);

    // The demo raised some already.
    const int antes = tarvo::test::ValorEnBase(bd.ruta, kSubidos.arg(kAnio), bd.usuario, bd.clave).toInt();
    // The connection that ends the program's is made before the run starts, so
    // that it acts at once once the run is under way.
    std::unique_ptr<fb::Database> verdugo;
    if (!servidor()) verdugo = Conectar(bd);
    Programa p;
    p.arrancar(home() + QStringLiteral("/casa"), bd, 2, credenciales);
    // Under way: some contracts raised.
    QElapsedTimer t;
    t.start();
    int subidos = 0;
    while (t.elapsed() < 240000) {
        try {
            subidos = tarvo::test::ValorEnBase(bd.ruta, kSubidos.arg(kAnio), bd.usuario, bd.clave).toInt() - antes;
        } catch (const fb::Error &) {
        }
        if (subidos >= 40) break;
        QThread::msleep(20);
    }
    ASSERT_GE(subidos, 40) << "la aplicación no ha empezado";
    ASSERT_LT(subidos, foto.ConAlgo() - 100) << "la aplicación ha terminado antes de perder la conexión";
    if (servidor()) {
        ASSERT_TRUE(propio->matar());
    } else {
        ASSERT_TRUE(tarvo::test::CortarLasDemasConexiones(*verdugo));
        verdugo->detach();
    }
    EXPECT_EQ(p.esperar(), 0) << p.errores().toStdString();

    // The question, then one message, which names the lost connection; no other.
    const QList<QPair<QString, QString>> dialogos = p.dialogos();
    SinTextoDelMotor(dialogos);
    QStringList vistos;
    for (const auto &[titulo, texto] : dialogos) vistos << titulo + QStringLiteral(": ") + texto;
    ASSERT_EQ(dialogos.size(), 2) << vistos.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(dialogos[1].first, kTituloCierre);
    const QString cierre = dialogos[1].second;
    EXPECT_TRUE(cierre.contains(QStringLiteral("Se ha perdido la conexión con la base de datos")))
        << cierre.toStdString();
    const TCierre c = LeerCierre(cierre);
    ASSERT_TRUE(c.cuenta) << cierre.toStdString() << "\n"
                          << subidos << " " << foto.ConAlgo() << " " << foto.Comprobar(local);
    EXPECT_GT(c.sinIntentar, 0) << cierre.toStdString();
    EXPECT_LE(c.aplicados + c.deOtro + c.sinIntentar, c.marcados) << cierre.toStdString();

    // What the database holds (read by the embedded engine once the server is gone):
    // no contract half raised, and as many raised as the message says.
    const int guardados = foto.Comprobar(local);
    if (servidor()) {
        // The contract in flight cannot be read: not counted, and the database has it or not.
        EXPECT_TRUE(cierre.contains(QStringLiteral("queda sin confirmar"))) << cierre.toStdString();
        EXPECT_TRUE(guardados == c.aplicados || guardados == c.aplicados + 1) << guardados << " " << c.aplicados;
        EXPECT_EQ(c.aplicados + c.sinIntentar + 1, c.marcados) << cierre.toStdString();
    } else {
        EXPECT_EQ(guardados, c.aplicados) << cierre.toStdString();
        EXPECT_FALSE(cierre.contains(QStringLiteral("queda sin confirmar"))) << cierre.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Motor, IpcConexionPerdidaTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool> &i) {
                             return i.param ? std::string("Servidor") : std::string("Embebido");
                         });
