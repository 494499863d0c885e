// The contract window driven end to end through the window script, on a demo
// database made by `kelvo demo` and opened by `kelvo lanzar RUTA ID` on one
// contract: its tabs, one due date billed with its note, the contract data
// dialog, and a statistics category added through the quick add.
#include "tests/fixture/fixture.h"

#include "plataforma/fb/fb.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

class GuionContratosTest : public tarvo::test::TarvoTest {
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

    // The first column of the first row of a query on the demo database.
    QVariant valor(const QString &sql) {
        fb::Database db;
        db.setPath(bd());
        db.attach(QLatin1String(tarvo::test::kUser), QLatin1String(tarvo::test::kPassword));
        QVariant v;
        {
            fb::Transaction tr(&db);
            fb::Statement q(&db, &tr);
            q.prepare(sql);
            q.open();
            if (q.fetch()) v = q.value(0);
            q.close();
            tr.commit();
        }
        db.detach();
        return v;
    }
};

}  // namespace

TEST_F(GuionContratosTest, LaVentanaDeContratosFacturaUnVencimientoYLasCategoriasAnadenPorElAltaRapida) {
    const Resultado demo = kelvo({QStringLiteral("demo"), bd()});
    ASSERT_EQ(demo.estado, 0) << demo.errores.toStdString();
    const int id =
        valor(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = 'DEMO-002'")).toInt();
    ASSERT_GT(id, 0);
    // The first unbilled due date of the contract's latest period: the first row of the tab.
    const QString pendientes = QStringLiteral(
        "FROM CONTRATOSVENCIMIENTOS V JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA "
        "WHERE F.IDCONTRATOSCABECERA = %1 AND V.FACTURADO = 0")
                                   .arg(id);
    const int antes = valor(QStringLiteral("SELECT COUNT(*) ") + pendientes).toInt();
    ASSERT_GT(antes, 0);
    const int albaranes = valor(QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA")).toInt();

    const QStringList guion = {
        QStringLiteral("espera FormMantenimientoContratos"),
        QStringLiteral("valor qvDBEditCodigo"),
        QStringLiteral("pulsa TabSheetForma"),
        QStringLiteral("pulsa TabSheetDirecciones"),
        QStringLiteral("pulsa TabSheetVencimientos"),
        QStringLiteral("pulsa wwDBNavegador/Edit"),
        QStringLiteral("fila qvDBGridVencimientosFicha 1"),
        // The bill dialog: generate the note, dated on the due date.
        QStringLiteral("pulsa BotonFacturarVenci"),
        QStringLiteral("espera FormFacturarVencimiento"),
        QStringLiteral("marca rbMarcaryAlbaranar 1"),
        QStringLiteral("pulsa BotonAceptar"),
        QStringLiteral("valor BotonFacturarVenci"),
        QStringLiteral("pulsa wwDBNavegador/Post"),
        // The contract data dialog, closed again.
        QStringLiteral("pulsa BotonVerDatos"),
        QStringLiteral("espera FormMostrarDatos"),
        QStringLiteral("pulsa FormMostrarDatos/BotonCerrar"),
        // A statistics category through the quick add.
        QStringLiteral("menu Contratos/Categorías Estadisticas"),
        QStringLiteral("espera FormCategoriasEstadisticas"),
        QStringLiteral("pulsa BotonAnadir"),
        QStringLiteral("espera FormAltaRapidaCatEstadisticas"),
        QStringLiteral("escribe EditCodigo LP-GUION"),
        QStringLiteral("escribe EditNombre Línea por guion"),
        QStringLiteral("pulsa BotonInsertar"),
        QStringLiteral("salir")};
    const Resultado r = kelvo({QStringLiteral("lanzar"), bd(), QString::number(id)}, guion);
    EXPECT_EQ(r.estado, 0) << r.errores.toStdString();
    EXPECT_FALSE(r.errores.contains(QStringLiteral("TARVO_UI_SCRIPT"))) << r.errores.toStdString();
    EXPECT_EQ(r.salida, QStringLiteral("qvDBEditCodigo\tDEMO-002\nBotonFacturarVenci\tDesfacturar Vencimiento\n"));

    // One due date less to bill, and its own note dated on it.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) ") + pendientes).toInt(), antes - 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA")).toInt(), albaranes + 1);
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V JOIN ALBARANESVENTA A "
                                   "ON A.IDALBARANESVENTA = V.IDALBARAN JOIN CONTRATOSFICHA F "
                                   "ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA WHERE F.IDCONTRATOSCABECERA = %1 "
                                   "AND V.FACTURADO = 1 AND CAST(A.FECHAALBARAN AS DATE) = "
                                   "CAST(V.FECHAVENCIMIENTO AS DATE)")
                        .arg(id))
                  .toInt(),
              1);
    EXPECT_EQ(valor(QStringLiteral("SELECT NOMBRE FROM CONTRATOSLINEAPRODUCTO WHERE CODIGO = 'LP-GUION'")).toString().trimmed(),
              QStringLiteral("Línea por guion"));
}
