// The billing run driven end to end through the window script on a demo
// database made by `kelvo demo` and started by `kelvo lanzar`: side bar
// "Facturar", selection, list, "Marcar Todos", "Generar Albaranes".
#include "tests/fixture/fixture.h"

#include "plataforma/fb/fb.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

class GuionFacturacionTest : public tarvo::test::TarvoTest {
protected:
    QString bd() const { return home() + QStringLiteral("/demo/KELVO.FDB"); }

    struct Resultado {
        int estado = -1;
        QString salida, errores;
    };

    Resultado kelvo(const QStringList &args, const QStringList &guion = {}, const QStringList &respuestas = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TARVO_HOME"), home());
        env.insert(QStringLiteral("KELVO_CLAVE"), QLatin1String(tarvo::test::kPassword));
        env.insert(QStringLiteral("TARVO_DIALOG_LOG"), home() + QStringLiteral("/dialogos.log"));
        env.remove(QStringLiteral("TARVO_CAPTURA_VENTANA"));
        const auto escribir = [this](const QString &nombre, const QStringList &lineas) {
            const QString fichero = home() + QLatin1Char('/') + nombre;
            QFile f(fichero);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write((lineas.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            return fichero;
        };
        if (!guion.isEmpty()) env.insert(QStringLiteral("TARVO_UI_SCRIPT"), escribir(QStringLiteral("guion.txt"), guion));
        if (!respuestas.isEmpty())
            env.insert(QStringLiteral("TARVO_DIALOG_SCRIPT"), escribir(QStringLiteral("respuestas.txt"), respuestas));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KELVO_BIN), args);
        Resultado r;
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "kelvo " << args.join(u' ').toStdString() << " no termina";
            return r;
        }
        r.estado = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.salida = QString::fromUtf8(p.readAllStandardOutput());
        r.errores = QString::fromUtf8(p.readAllStandardError());
        return r;
    }

    int contar(const QString &sql) {
        fb::Database db;
        db.setPath(bd());
        db.attach(QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword));
        int n = 0;
        {
            fb::Transaction tr(&db);
            fb::Statement q(&db, &tr);
            q.prepare(sql);
            q.open();
            if (q.fetch()) n = q.value(0).toInt();
            q.close();
            tr.commit();
        }
        db.detach();
        return n;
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

    const QStringList guion = {
        QStringLiteral("lateral Facturar"),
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
    EXPECT_EQ(r.salida, QStringLiteral("LabelContratosSeleccionados\t%1 Contrato(s) seleccionado(s)\n").arg(pendientes));

    // Every due date of that company became a note with its lines.
    EXPECT_EQ(contar(kPendientesEmpresa), 0);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA")), albaranes + pendientes);
    EXPECT_EQ(contar(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V WHERE V.FACTURADO = 1 AND NOT EXISTS "
                                    "(SELECT 1 FROM LINEASALBARANVENTA L WHERE L.ALBARANVENTA = V.IDALBARAN)")),
              0);
    QFile log(home() + QStringLiteral("/dialogos.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QString::fromUtf8("Proceso de facturación terminado")));
}
