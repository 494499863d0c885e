// TarvoModulo on a demo database, driven through the window script: each query
// window opened from its menu item (the due dates also from the side bar),
// its selection applied, its total read and its screenshot taken.
#include "tests/fixture/fixture.h"

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

class GuionConsultas : public tarvo::test::TarvoTest {
protected:
    QString bd() const { return home() + QStringLiteral("/demo/KELVO.FDB"); }

    int kelvo(const QStringList &args, const QStringList &guion, QString *salida = nullptr, QString *errores = nullptr) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("TARVO_HOME"), home());
        env.insert(QStringLiteral("KELVO_CLAVE"), QLatin1String(tarvo::test::kPassword));
        env.insert(QStringLiteral("TARVO_DIALOG_LOG"), home() + QStringLiteral("/dialogos.log"));
        env.remove(QStringLiteral("TARVO_CAPTURA_VENTANA"));
        if (!guion.isEmpty()) {
            QFile f(home() + QStringLiteral("/guion.txt"));
            EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write((guion.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
            env.insert(QStringLiteral("TARVO_UI_SCRIPT"), f.fileName());
        }
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(KELVO_BIN), args);
        if (!p.waitForFinished(120000)) {
            p.kill();
            p.waitForFinished();
            ADD_FAILURE() << "kelvo no termina";
            return -1;
        }
        if (salida) *salida = QString::fromUtf8(p.readAllStandardOutput());
        if (errores) *errores = QString::fromUtf8(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

TEST_F(GuionConsultas, CadaVentanaSeAbreSeleccionaYSeCaptura) {
    ASSERT_EQ(kelvo({QStringLiteral("demo"), bd()}, {}), 0);
    struct Ventana {
        const char *abrir, *nombre, *captura;
        bool total;
    };
    const Ventana ventanas[] = {
        {"lateral Vencimientos", "FormConsultasVencimientosClientes", "vencimientos", false},
        {"menu Consultas/Clientes/Clientes y Vencimientos", "FormConsultasClientesVencimientos", "clientes_vencimientos",
         true},
        {"menu Consultas/Clientes/Clientes General", "FormConsultasClientesGeneral", "clientes_general", true},
        {"menu Consultas/Clientes/Clientes y Conceptos", "FormConsultasClientesConceptos", "clientes_conceptos", true},
        {"menu Consultas/Conceptos", "FormConsultasConceptosClientes", "conceptos", false},
        {"menu Consultas/Vencimientos/Planning Anual", "FormConsultasVencimientosPlanning", "planning", false},
        {"menu Consultas/Vencimientos/Vencimientos General", "FormConsultasVencimientosClientes", "vencimientos_menu",
         false},
    };
    QStringList guion;
    QStringList esperado;
    for (const Ventana &v : ventanas) {
        const QString nombre = QLatin1String(v.nombre);
        guion << QLatin1String(v.abrir) << QStringLiteral("espera ") + nombre
              << QStringLiteral("pulsa %1/SpeedButtonSeleccionConsulta").arg(nombre)
              << QStringLiteral("captura %1/%2.png").arg(home(), QLatin1String(v.captura));
        if (v.total) {
            guion << QStringLiteral("valor %1/EditTotalImportes").arg(nombre);
            esperado << QStringLiteral("%1/EditTotalImportes").arg(nombre);
        }
    }
    // The due dates of one month, confirmed and listed again.
    guion << QStringLiteral("marca FormConsultasVencimientosClientes/suiCheckBoxFechasVenciTodas 0")
          << QStringLiteral("pulsa FormConsultasVencimientosClientes/BotonConfirmar")
          << QStringLiteral("espera FormConfirmarVencimientos")
          << QStringLiteral("pulsa FormConfirmarVencimientos/BotonConfirmar")
          << QStringLiteral("pulsa FormConsultasVencimientosClientes/SpeedButtonCerrar") << QStringLiteral("salir");
    QString salida, errores;
    EXPECT_EQ(kelvo({QStringLiteral("lanzar"), bd()}, guion, &salida, &errores), 0) << errores.toStdString();
    EXPECT_FALSE(errores.contains(QStringLiteral("TARVO_UI_SCRIPT"))) << errores.toStdString();
    const QStringList lineas = salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lineas.size(), esperado.size()) << salida.toStdString();
    for (int i = 0; i < lineas.size(); ++i) {
        EXPECT_TRUE(lineas[i].startsWith(esperado[i] + QLatin1Char('\t'))) << lineas[i].toStdString();
        EXPECT_TRUE(lineas[i].endsWith(QStringLiteral(" €"))) << lineas[i].toStdString();
    }
    for (const Ventana &v : ventanas) {
        const QImage imagen(home() + QStringLiteral("/%1.png").arg(QLatin1String(v.captura)));
        EXPECT_FALSE(imagen.isNull()) << v.captura;
    }
    QFile log(home() + QStringLiteral("/dialogos.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QString dialogos = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(dialogos.contains(QStringLiteral("Proceso Terminado"))) << dialogos.toStdString();
    EXPECT_FALSE(dialogos.contains(QStringLiteral("Error en"))) << dialogos.toStdString();
}

}  // namespace
