// The contract import against the bare inserts of the same rows, in one run.
//
// A fresh demo database receives 1,000 contracts and another one 10,000 (each
// with three concept lines, one address and four due dates), through the import
// exactly as the transfer dialog runs it, committed at the end. The rows that
// the larger import stored are then written as an isql script of plain INSERTs
// with their values and run with isql-fb on a third fresh copy, in one
// transaction. Printed: both import rates (the rate must not fall with the
// size), the script's time and the ratio import / inserts (goal: at most 3).
// The three runs take turns, three rounds, each one's best counted, the pages
// its attachment fetched printed beside each time.
//
//   build/bin/bench_traspasos [contratos]      (10000 by default)
#include "plataforma/sistema/codepage.h"
#include "tests/fixture/fixture.h"
#include "tests/modulo/consultas/traspaso_medida.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

using tarvo::test::FreshDatabase;

constexpr int kRondas = 3;

using tarvo::test::kTipoTraspaso;
using tarvo::test::kVencimientosPorContratoTraspaso;

QString literal(const fb::Database &db, const QVariant &v) {
    if (v.isNull()) return QStringLiteral("NULL");
    switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::Short:
            return QString::number(v.toLongLong());
        case QMetaType::Double:
            return QString::number(v.toDouble(), 'g', 17);
        case QMetaType::QDateTime:
            return QLatin1Char('\'') + v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")) +
                   QLatin1Char('\'');
        case QMetaType::QDate:
            return QLatin1Char('\'') + v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char('\'');
        case QMetaType::QTime:
            return QLatin1Char('\'') + v.toTime().toString(QStringLiteral("HH:mm:ss.zzz")) + QLatin1Char('\'');
        default:
            Q_UNUSED(db);
            return QLatin1Char('\'') + v.toString().replace(QLatin1Char('\''), QStringLiteral("''")) +
                   QLatin1Char('\'');
    }
}

// The rows that the import stored, as plain INSERTs (computed columns left out).
QByteArray guion(const FreshDatabase &base, long long &filas) {
    auto db = base.attach();
    fb::Transaction tr(db.get());
    tr.start();
    const QString fichas = QStringLiteral(
                               "SELECT F.IDCONTRATOSFICHA FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
                               "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.IDCONTRATOSTIPOS = %1")
                               .arg(kTipoTraspaso);
    const struct {
        const char *tabla, *donde, *orden;
    } tablas[] = {{"CONTRATOSCABECERA", "IDCONTRATOSTIPOS = 900", "IDCONTRATOSCABECERA"},
                  {"CONTRATOSFICHA", "IDCONTRATOSFICHA IN (%1)", "IDCONTRATOSFICHA"},
                  {"CONTRATOSLINEASALBARAN", "IDCONTRATOSFICHA IN (%1)", "IDCONTRATOSLINEASALBARAN"},
                  {"CONTRATOSENVIOS", "IDCONTRATOSFICHA IN (%1)", "IDENVIOS"},
                  {"CONTRATOSVENCIMIENTOS", "IDCONTRATOSFICHA IN (%1)", "IDCONTRATOSVENCIMIENTOS"}};
    QByteArray salida = "SET AUTODDL OFF;\n";
    filas = 0;
    for (const auto &t : tablas) {
        QStringList columnas;
        {
            fb::Statement q(db.get(), &tr);
            q.prepare(QStringLiteral("SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
                                     "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = '%1' AND "
                                     "F.RDB$COMPUTED_BLR IS NULL ORDER BY RF.RDB$FIELD_POSITION")
                          .arg(QLatin1String(t.tabla)));
            q.open();
            while (q.fetch()) columnas << q.value(0).toString();
        }
        const QString cabeza = QStringLiteral("INSERT INTO %1 (%2) VALUES (")
                                   .arg(QLatin1String(t.tabla), columnas.join(QStringLiteral(", ")));
        fb::Statement q(db.get(), &tr);
        q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                      .arg(columnas.join(QStringLiteral(", ")), QLatin1String(t.tabla),
                           QString::fromLatin1(t.donde).replace(QStringLiteral("%1"), fichas), QLatin1String(t.orden)));
        q.open();
        while (q.fetch()) {
            QStringList valores;
            for (int i = 0; i < q.columnCount(); ++i) valores << literal(*db, q.value(i));
            salida += sys::toWindows1252(cabeza + valores.join(QStringLiteral(", ")) + QStringLiteral(");\n"));
            ++filas;
        }
    }
    tr.commit();
    db->detach();
    salida += "COMMIT;\n";
    return salida;
}

// The script inserted every due date of the import.
void comprobarGuion(const FreshDatabase &destino, int contratos) {
    auto db = destino.attach();
    fb::Transaction tr(db.get());
    tr.start();
    {
        fb::Statement q(db.get(), &tr);
        q.prepare(
            QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE OBSERVACIONES = "
                           "'Traspasado desde Kelvo'"));
        q.open();
        q.fetch();
        if (q.value(0).toLongLong() != static_cast<long long>(contratos) * kVencimientosPorContratoTraspaso)
            throw std::runtime_error("el guion de isql no insertó todos los vencimientos");
        q.close();
    }
    tr.commit();
    db->detach();
}

}  // namespace

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int contratos = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int pequeno = std::max(1, contratos / 10);
    QTemporaryDir casa;
    qputenv("TARVO_HOME", QFile::encodeName(casa.path()));
    fb::setupEmbedded();
    try {
        QTemporaryDir carpetaPequena, carpeta;
        tarvo::test::EscribirFicherosTraspaso(carpetaPequena.path(), pequeno);
        tarvo::test::EscribirFicherosTraspaso(carpeta.path(), contratos);

        const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
        if (isql.isEmpty()) throw std::runtime_error("isql-fb no está instalado");

        // The small import, the large one and the script by turns, each one's
        // best round counted: a change in the machine's load between them
        // weighs on all, not on one of them alone.
        double msPequeno = 1e300, ms = 1e300, msIsql = 1e300;
        long long pagPequeno = 0, pag = 0, pagIsql = 0, filas = 0;
        QString script;
        for (int ronda = 1; ronda <= kRondas; ++ronda) {
            long long pp = 0, pg = 0, pi = 0;
            FreshDatabase basePequena(true);
            tarvo::test::PrepararDestinoTraspaso(basePequena.path());
            const double p1 = tarvo::test::TraspasarComoElDialogo(basePequena.path(), carpetaPequena.path(), &pp);

            FreshDatabase base(true);
            tarvo::test::PrepararDestinoTraspaso(base.path());
            const double p2 = tarvo::test::TraspasarComoElDialogo(base.path(), carpeta.path(), &pg);

            if (script.isEmpty()) {
                // The script's last statement before its commit tells the pages
                // its own attachment fetched.
                const QByteArray sql =
                    guion(base, filas)
                        .replace("COMMIT;\n",
                                 "SELECT 'PAGINAS', I.MON$PAGE_FETCHES FROM MON$IO_STATS I JOIN MON$ATTACHMENTS A "
                                 "ON A.MON$STAT_ID = I.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION;\n"
                                 "COMMIT;\n");
                QFile f(carpeta.filePath(QStringLiteral("inserciones.sql")));
                if (!f.open(QIODevice::WriteOnly) || f.write(sql) != sql.size())
                    throw std::runtime_error("no se puede escribir el guion de isql");
                script = f.fileName();
            }
            FreshDatabase destino(true);
            tarvo::test::PrepararDestinoTraspaso(destino.path());
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QElapsedTimer t;
            t.start();
            p.start(isql, {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"),
                           QLatin1String(tarvo::test::kUser), QStringLiteral("-password"),
                           QLatin1String(tarvo::test::kPassword), QStringLiteral("-i"), script, destino.path()});
            p.waitForFinished(-1);
            const double p3 = double(t.nsecsElapsed()) / 1e6;
            if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
                throw std::runtime_error("isql-fb no pudo ejecutar el guion");
            for (const QByteArray &l : p.readAllStandardOutput().split('\n')) {
                const QList<QByteArray> partes = l.simplified().split(' ');
                if (partes.size() == 2 && partes[0] == "PAGINAS") pi = partes[1].toLongLong();
            }
            comprobarGuion(destino, contratos);
            std::printf(
                "ronda %d: traspaso de %d %.1f ms (%lld páginas), de %d %.1f ms (%lld páginas), "
                "inserciones directas %.1f ms (%lld páginas)\n",
                ronda, pequeno, p1, pp, contratos, p2, pg, p3, pi);
            std::fflush(stdout);
            if (p1 < msPequeno) msPequeno = p1, pagPequeno = pp;
            if (p2 < ms) ms = p2, pag = pg;
            if (p3 < msIsql) msIsql = p3, pagIsql = pi;
        }

        const double ritmoPequeno = pequeno / (msPequeno / 1000.0);
        const double ritmo = contratos / (ms / 1000.0);
        std::printf("contratos: %d, con %d vencimientos cada uno; filas insertadas: %lld\n", contratos,
                    kVencimientosPorContratoTraspaso, filas);
        std::printf("traspaso de %d contratos: %.1f ms (%.0f contratos/s, %lld páginas; la mejor de %d rondas)\n",
                    pequeno, msPequeno, ritmoPequeno, pagPequeno, kRondas);
        std::printf("traspaso de %d contratos: %.1f ms (%.0f contratos/s, %lld páginas; la mejor de %d rondas)\n",
                    contratos, ms, ritmo, pag, kRondas);
        std::printf("ritmo (%d / %d): %.2f\n", contratos, pequeno, ritmo / ritmoPequeno);
        std::printf("inserciones directas (isql-fb, una transacción): %.1f ms (%lld páginas; la mejor de %d rondas)\n",
                    msIsql, pagIsql, kRondas);
        std::printf("proporción (traspaso / inserciones directas): %.2f\n", ms / msIsql);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_traspasos: %s\n", e.what());
        return 1;
    }
}
