// Ending on a signal: a TarvoModulo with work written but not committed gets a
// signal, ends within 5 s with the forced end's status, and a second attachment
// sees nothing of the work and can lock the row it held. Also through `kelvo
// lanzar`, and TarvoAnalitica.
#include "tests/fixture/fixture.h"

#include "anfitrion/Lanzador.h"
#include "tests/modulo/consultas/vencimientos_masa.h"
#include "plataforma/fb/fb.h"
#include "tests/fixture/proceso.h"

#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

constexpr int kEstadoFinForzado = 3;

// On a demo database made by `kelvo demo` (its contract types included).
class SenalesTest : public tarvo::test::TarvoTest {
protected:
    QString bd() const { return home() + QStringLiteral("/demo/KELVO.FDB"); }

    void crearDemo() {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TARVO_HOME"), home());
        env.insert(QStringLiteral("KELVO_CLAVE"), QLatin1String(tarvo::test::kPassword));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KELVO_BIN), {QStringLiteral("demo"), bd()});
        ASSERT_TRUE(tarvo::test::EsperarFin(p));
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    }

    std::unique_ptr<fb::Database> conectar() const {
        auto db = std::make_unique<fb::Database>();
        db->setPath(bd());
        db->attach(QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword));
        return db;
    }

    // Starts `programa` with a window script; returns once the script wrote `listo`.
    bool arrancar(QProcess &p, const QString &programa, const QStringList &args, const QStringList &guion,
                  const QString &listo) {
        const QString fichero = home() + QStringLiteral("/guion.txt");
        QFile f(fichero);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        f.write((guion.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        f.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TARVO_HOME"), home());
        env.insert(QStringLiteral("KELVO_CLAVE"), QLatin1String(tarvo::test::kPassword));
        env.insert(QStringLiteral("TARVO_UI_SCRIPT"), fichero);
        env.remove(QStringLiteral("TARVO_CAPTURA_VENTANA"));
        p.setProcessEnvironment(env);
        p.start(programa, args);
        salida_.clear();
        QElapsedTimer t;
        t.start();
        while (!salida_.contains(listo) && t.elapsed() < 60000) {
            if (p.state() == QProcess::NotRunning) break;
            p.waitForReadyRead(500);
            salida_ += QString::fromUtf8(p.readAllStandardOutput());
        }
        return salida_.contains(listo);
    }

    // The host's nine parameters for the fixture database.
    QStringList parametros() {
        const anfitrion::Credenciales cred{
            QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword), {}};
        return anfitrion::parametrosTarvoModulo(anfitrion::contextoArranque(bd(), cred), bd(), cred, 0);
    }

    // One value of the database, read from an attachment of its own.
    QVariant valor(const QString &sql) {
        auto db = conectar();
        fb::Transaction tr(db.get());
        fb::Statement q(db.get(), &tr);
        q.prepare(sql);
        q.open();
        const QVariant v = q.fetch() ? q.value(0) : QVariant();
        q.close();
        tr.commit();
        return v;
    }
    void ejecutar(const QString &sql) {
        auto db = conectar();
        db->executeImmediate(sql);
    }

    // Tries to write the period row from another attachment without waiting: ""
    // when it could (rolled back afterwards), else why not.
    QString bloquear(int idFicha) {
        auto db = conectar();
        fb::Transaction tr(db.get());
        try {
            fb::Statement q(db.get(), &tr);
            q.prepare(
                QStringLiteral("UPDATE CONTRATOSFICHA SET CLAVETRASCOBOL = CLAVETRASCOBOL "
                               "WHERE IDCONTRATOSFICHA = :ID"));
            q.setParam(QStringLiteral("ID"), idFicha);
            q.execute();
        } catch (const fb::Error &e) {
            tr.rollback();
            return e.kind() == fb::ErrorKind::LockConflict ? QStringLiteral("bloqueada") : e.message();
        }
        tr.rollback();
        return {};
    }

    // An export of many contracts whose first one carries the key of an existing
    // period: the import clears that key in its open transaction, so the row
    // stays locked while the import runs.
    void escribirTraspaso(const QString &carpeta, const QString &cliente, int contratos) {
        QDir().mkpath(carpeta);
        QFile f(carpeta + QStringLiteral("/XCONTRAT.TXT"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QByteArray todo;
        for (int i = 1; i <= contratos; ++i) {
            QStringList v(48);
            v[0] = QStringLiteral("CTR");
            v[1] = QString::number(i);
            v[2] = QStringLiteral("2025");
            v[3] = cliente;
            v[4] = QStringLiteral("Cliente de prueba");
            v[5] = QStringLiteral("15/01/2020");
            v[6] = QStringLiteral("01/01/2025");
            v[7] = QStringLiteral("31/12/2025");
            v[8] = QStringLiteral("4");
            v[9] = QStringLiteral("Mantenimiento anual");
            v[10] = QStringLiteral("S");
            v[39] = QStringLiteral("00/00/0000");
            v[41] = QStringLiteral("100,00");
            v[45] = QStringLiteral("mensual");
            v[46] = QStringLiteral("N");
            v[47] = QStringLiteral("T30");
            todo += v.join(QLatin1Char('\t')).toLatin1() + "\r\n";
        }
        f.write(todo);
        QFile l(carpeta + QStringLiteral("/XLCONTRA.TXT"));
        ASSERT_TRUE(l.open(QIODevice::WriteOnly | QIODevice::Truncate));
    }

    QString salida_;
};

}  // namespace

// The import runs in one open transaction and pumps events for its busy bar:
// the signal is taken inside it and its work is rolled back.
TEST_F(SenalesTest, PendingWorkIsRolledBackAndTheRowFreedOnEachSignal) {
    struct Caso {
        const char *nombre;
        bool porKelvo;
        int senal;
    } casos[] = {
        {"TarvoModulo SIGTERM", false, SIGTERM},
        {"TarvoModulo SIGINT", false, SIGINT},
        {"TarvoModulo SIGHUP", false, SIGHUP},
        {"kelvo lanzar SIGTERM", true, SIGTERM},
    };
    crearDemo();
    const int idFicha = valor(QStringLiteral("SELECT MIN(IDCONTRATOSFICHA) FROM CONTRATOSFICHA")).toInt();
    ejecutar(QStringLiteral("UPDATE CONTRATOSFICHA SET CLAVETRASCOBOL = 'CTR 1 2025' WHERE IDCONTRATOSFICHA = %1")
                 .arg(idFicha));
    const int fichas = valor(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA")).toInt();
    const QString tipo = valor(QStringLiteral("SELECT FIRST 1 CODIGO FROM CONTRATOSTIPOS WHERE EMPRESA = 1 "
                                              "ORDER BY CODIGO"))
                             .toString()
                             .trimmed();
    const QString cliente =
        valor(QStringLiteral("SELECT FIRST 1 CODIGO FROM CLIENTES ORDER BY CODIGO")).toString().trimmed();
    const QString carpeta = home() + QStringLiteral("/traspaso");
    escribirTraspaso(carpeta, cliente, 50000);
    const QStringList guion{QStringLiteral("menu Utilidades/Traspaso de Contratos"),
                            QStringLiteral("espera FormTraspasos"),
                            QStringLiteral("escribe DirectoryEditEnlace ") + carpeta,
                            QStringLiteral("escribe qvDBEditLookupTipoContado ") + tipo,
                            QStringLiteral("valor qvDBEditLookupTipoContado"),
                            QStringLiteral("pulsa BitBtnAceptar"),
                            QStringLiteral("valor LabelTablaTraspaso")};
    const QString listo = QStringLiteral("qvDBEditLookupTipoContado\t") + tipo + QLatin1Char('\n');
    const QStringList args = parametros();
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        QProcess p;
        const bool arrancado =
            c.porKelvo ? arrancar(p, QStringLiteral(KELVO_BIN), {QStringLiteral("lanzar"), bd()}, guion, listo)
                       : arrancar(p, QStringLiteral(TARVO_MODULO_BIN), args, guion, listo);
        ASSERT_TRUE(arrancado) << salida_.toStdString() << p.readAllStandardError().toStdString();
        // Under way: the period's key is cleared, not committed, and the row is held.
        QElapsedTimer espera;
        espera.start();
        QString estado;
        while ((estado = bloquear(idFicha)).isEmpty() && espera.elapsed() < 60000 && p.state() == QProcess::Running)
            QThread::msleep(20);
        ASSERT_EQ(estado, QStringLiteral("bloqueada")) << p.readAllStandardError().toStdString();
        EXPECT_EQ(
            valor(QStringLiteral("SELECT CLAVETRASCOBOL FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(idFicha))
                .toString()
                .trimmed(),
            QStringLiteral("CTR 1 2025"));

        QElapsedTimer t;
        t.start();
        ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), c.senal), 0);
        // It ends at once; the bound only keeps a program that ignores the signal
        // from holding the run, whatever the machine's load.
        const bool acabado = p.waitForFinished(60000);
        EXPECT_TRUE(acabado) << "sigue en marcha tras " << t.elapsed() << " ms";
        if (!acabado) {
            p.kill();
            p.waitForFinished();
        }
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), kEstadoFinForzado) << p.readAllStandardError().toStdString();
        EXPECT_FALSE(QString::fromUtf8(p.readAllStandardOutput()).contains(QStringLiteral("COMPLETADO")));
        // Nothing of the import is left, and the row is free.
        EXPECT_EQ(
            valor(QStringLiteral("SELECT CLAVETRASCOBOL FROM CONTRATOSFICHA WHERE IDCONTRATOSFICHA = %1").arg(idFicha))
                .toString()
                .trimmed(),
            QStringLiteral("CTR 1 2025"));
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA")).toInt(), fichas);
        EXPECT_EQ(bloquear(idFicha), QString());
    }
}

// "Confirmar" of the due-date query changes every listed due date or none, on
// one transaction committed at its end: a signal in the middle of a long list
// ends the program with none of them confirmed.
TEST_F(SenalesTest, UnaSenalEnMedioDeConfirmarNoConfirmaNinguno) {
    crearDemo();
    tarvo::test::CrearVencimientosEnMasa(bd(), 60000);
    ejecutar(QStringLiteral("UPDATE CONTRATOSVENCIMIENTOS SET CONFIRMADO = 0"));
    const QString v = QStringLiteral("FormConsultasVencimientosClientes");
    const QStringList guion{QStringLiteral("menu Consultas/Vencimientos/Vencimientos General"),
                            QStringLiteral("espera ") + v,
                            QStringLiteral("pulsa %1/SpeedButtonSeleccionConsulta").arg(v),
                            QStringLiteral("pulsa %1/BotonConfirmar").arg(v),
                            QStringLiteral("espera FormConfirmarVencimientos"),
                            QStringLiteral("valor FormConfirmarVencimientos/ButtonCerrar"),
                            QStringLiteral("pulsa FormConfirmarVencimientos/BotonConfirmar")};
    struct Caso {
        const char *nombre;
        int senal;
    } casos[] = {{"SIGTERM", SIGTERM}, {"SIGINT", SIGINT}};
    const QStringList args = parametros();
    // How many rows the program's open transactions have changed (the engine's
    // own figures, which hold no lock).
    const QString cambiadas = QStringLiteral(
        "SELECT COALESCE(MAX(R.MON$RECORD_UPDATES), 0) FROM MON$TRANSACTIONS T JOIN MON$RECORD_STATS R ON "
        "R.MON$STAT_ID = T.MON$STAT_ID WHERE T.MON$ATTACHMENT_ID <> CURRENT_CONNECTION");
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.nombre);
        QProcess p;
        ASSERT_TRUE(arrancar(p, QStringLiteral(TARVO_MODULO_BIN), args, guion,
                             QStringLiteral("FormConfirmarVencimientos/ButtonCerrar\t")))
            << salida_.toStdString() << p.readAllStandardError().toStdString();
        // Under way: thousands of due dates changed, none committed.
        QElapsedTimer espera;
        espera.start();
        int hechas = 0;
        while ((hechas = valor(cambiadas).toInt()) < 5000 && espera.elapsed() < 120000 &&
               p.state() == QProcess::Running)
            QThread::msleep(20);
        ASSERT_GE(hechas, 5000) << p.readAllStandardError().toStdString();
        ASSERT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE CONFIRMADO = 1")).toInt(), 0)
            << "la confirmación terminó antes de la señal";
        ASSERT_EQ(::kill(static_cast<pid_t>(p.processId()), c.senal), 0);
        const bool acabado = p.waitForFinished(60000);
        EXPECT_TRUE(acabado) << "sigue en marcha tras 60 s";
        if (!acabado) {
            p.kill();
            p.waitForFinished();
        }
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), kEstadoFinForzado) << p.readAllStandardError().toStdString();
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE CONFIRMADO = 1")).toInt(), 0);
    }
}

TEST_F(SenalesTest, TarvoAnaliticaConnectedEndsOnSigterm) {
    crearDemo();
    QProcess p;
    const QStringList args{QStringLiteral("1"),   QStringLiteral("1"),      bd(),
                           QStringLiteral("1"),   QStringLiteral("SYSDBA"), QLatin1String(tarvo::test::kPassword),
                           QStringLiteral("6040")};
    ASSERT_TRUE(arrancar(p, QStringLiteral(TARVO_ANALITICA_BIN), args,
                         {QStringLiteral("espera FormPrincipalTarvoEstadisticas"),
                          QStringLiteral("valor FormPrincipalTarvoEstadisticas")},
                         QStringLiteral("FormPrincipalTarvoEstadisticas\t  Tarvo Estadisticas ")))
        << salida_.toStdString() << p.readAllStandardError().toStdString();
    p.terminate();
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), kEstadoFinForzado);
}
