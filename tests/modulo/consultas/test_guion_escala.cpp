// The window scripts of tests/guiones on a demo database grown towards a firm's
// size: its current shipping addresses copied three hundred times (some 7,500
// of them, 1,200 on form FURG) and 40,000 more due dates on 10,000 one-period
// contracts. Each action of each script lets the event loop run: the script's
// `bloqueo` after it, the longest time it did not, stays short.
#include "tests/fixture/fixture.h"
#include "tests/fixture/guion.h"
#include "tests/modulo/consultas/direcciones_masa.h"
#include "tests/modulo/consultas/vencimientos_masa.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

class VentanasAEscala : public tarvo::test::TarvoTest {
protected:
    QString bd() const { return home() + QStringLiteral("/demo/KELVO.FDB"); }

    static QStringList Lineas(const QString &Fichero) {
        QFile f(QStringLiteral(TARVO_GUIONES "/") + Fichero);
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Runs a script with its answers (when it has them); its output lines.
    QStringList Ejecutar(const QString &Nombre) {
        const QStringList guion = Lineas(Nombre + QStringLiteral(".guion"));
        EXPECT_FALSE(guion.isEmpty()) << Nombre.toStdString();
        QStringList respuestas = Lineas(Nombre + QStringLiteral(".respuestas"));
        respuestas.replaceInStrings(QStringLiteral("%HOME%"), home());
        const tarvo::test::ResultadoPrograma r = tarvo::test::EjecutarConGuion(
            QStringLiteral(KELVO_BIN), {QStringLiteral("lanzar"), bd()}, home(), guion, respuestas, {}, 300000);
        EXPECT_EQ(r.estado, 0) << Nombre.toStdString() << "\n" << r.errores.toStdString();
        EXPECT_FALSE(r.errores.contains(QStringLiteral("TARVO_UI_SCRIPT"))) << r.errores.toStdString();
        return r.salida.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // Each bloqueo, in order, named by the action before it, short on any
    // machine, however loaded (the 250 ms of a quiet one are bench_ventanas'
    // measure); an empty name is measured but not judged here.
    static void Comprobar(const QStringList &Salida, const QStringList &Acciones) {
        QList<int> bloqueos;
        for (const QString &l : Salida)
            if (l.startsWith(QStringLiteral("bloqueo\t"))) bloqueos << l.section(QLatin1Char('\t'), 1).toInt();
        ASSERT_EQ(bloqueos.size(), Acciones.size()) << Salida.join('\n').toStdString();
        for (int i = 0; i < bloqueos.size(); ++i) {
            if (!Acciones[i].isEmpty()) {
                EXPECT_LE(bloqueos[i], 3000) << Acciones[i].toStdString();
            }
        }
    }

    static QString Valor(const QStringList &Salida, const QString &Control, int Cual = 0) {
        int n = 0;
        for (const QString &l : Salida)
            if (l.startsWith(Control + QLatin1Char('\t')) && n++ == Cual) return l.section(QLatin1Char('\t'), 1);
        return {};
    }

    QVariant ValorBd(const QString &Sql) { return tarvo::test::ValorEnBase(bd(), Sql, -1); }
};

}  // namespace

TEST_F(VentanasAEscala, NingunaAccionDetieneLaVentana) {
    ASSERT_EQ(tarvo::test::EjecutarConGuion(QStringLiteral(KELVO_BIN), {QStringLiteral("demo"), bd()}, home()).estado,
              0);
    tarvo::test::CrearDireccionesEnMasa(bd(), 300);
    tarvo::test::CrearVencimientosEnMasa(bd(), 40000);
    const QString actuales = QStringLiteral(
        "SELECT COUNT(*) FROM CONTRATOSENVIOS E JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = E.IDCONTRATOSFICHA "
        "JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA JOIN CONTRATOSTIPOS T ON "
        "T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS LEFT JOIN CONTRATOSFORMADISTRIBUCION D ON "
        "D.IDCONTRATOSFORMADISTRIBUCION = E.IDFORMADISTRIBUCION WHERE T.EMPRESA = 1 AND C.BORRADO = 0 AND "
        "F.FECHAINICIO <= 'TODAY' AND F.FECHAFIN >= 'TODAY'");
    const int enFurgoneta = ValorBd(actuales + QStringLiteral(" AND D.CODIGO = 'FURG'")).toInt();
    ASSERT_GT(ValorBd(actuales).toInt(), 5000);
    ASSERT_GT(enFurgoneta, 1000);

    {
        SCOPED_TRACE("distribucion");
        const QStringList salida = Ejecutar(QStringLiteral("distribucion"));
        Comprobar(salida,
                  {"inicio", "abrir", "Selección", "Renumerar", "Mover a Posición", "GUARDAR", "ruta", "abrir la ficha",
                   "aceptar la ficha", "abrir Añadir Dirección", "Marcar Todos", "aceptar Añadir Dirección"});
        EXPECT_EQ(Valor(salida, QStringLiteral("qvDBEditTotalIncIPC")).toInt(), enFurgoneta);
        // Saved: the FURG addresses numbered 1..n once each, the moved one first.
        EXPECT_EQ(ValorBd(QStringLiteral("SELECT COUNT(DISTINCT E.ORDEN) FROM CONTRATOSENVIOS E JOIN "
                                         "CONTRATOSFORMADISTRIBUCION D ON D.IDCONTRATOSFORMADISTRIBUCION = "
                                         "E.IDFORMADISTRIBUCION WHERE D.CODIGO = 'FURG' AND E.ORDEN BETWEEN 1 AND %1")
                              .arg(enFurgoneta))
                      .toInt(),
                  enFurgoneta);
        // After "Añadir Dirección" with every address marked, all of them show on FURG and R01.
        EXPECT_EQ(Valor(salida, QStringLiteral("qvDBEditTotalIncIPC"), 2).toInt(), ValorBd(actuales).toInt());
    }
    {
        SCOPED_TRACE("contratos");
        const QStringList salida = Ejecutar(QStringLiteral("contratos_anios"));
        Comprobar(salida, {"", "abrir la ventana", "la lista", "Todos los Años"});
        EXPECT_EQ(
            Valor(salida, QStringLiteral("StaticTextLista")).toInt(),
            ValorBd(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSCABECERA C JOIN CONTRATOSTIPOS T ON "
                                   "T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS WHERE T.EMPRESA = 1 AND C.BORRADO = 0"))
                .toInt());
        EXPECT_EQ(
            Valor(salida, QStringLiteral("StaticTextLista"), 1).toInt(),
            ValorBd(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
                                   "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA JOIN CONTRATOSTIPOS T ON "
                                   "T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS WHERE T.EMPRESA = 1 AND C.BORRADO = 0"))
                .toInt());
    }
    {
        SCOPED_TRACE("excel");
        const QStringList salida = Ejecutar(QStringLiteral("excel_consulta"));
        Comprobar(salida, {"", "abrir el selector", "exportar"});
        QFile libro(home() + QStringLiteral("/vencimientos.xlsx"));
        EXPECT_TRUE(libro.exists());
        EXPECT_GT(libro.size(), 100000);
    }
}
