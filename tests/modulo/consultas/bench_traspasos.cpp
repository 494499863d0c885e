// The contract import against the bare inserts of the same rows, in one run.
//
// A fresh demo database receives 1,000 contracts and another one 10,000 (each
// with three concept lines, one address and four due dates), through the import
// exactly as the transfer dialog runs it, committed at the end. The rows that
// the larger import stored are then written as an isql script of plain INSERTs
// with their values and run with isql-fb on a third fresh copy, in one
// transaction. Printed: both import rates (the rate must not fall with the
// size), the script's time and the ratio import / inserts (goal: at most 3).
//
//   build/bin/bench_traspasos [contratos]      (10000 by default)
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/consultas/ModuloTraspasos.h"
#include "plataforma/sistema/codepage.h"
#include "tests/fixture/fixture.h"
#include "tests/modulo/conexion/contexto_prueba.h"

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

constexpr int kTipo = 900;
constexpr int kVencimientosPorContrato = 4;

void ejecutar(fb::Database &db, const QString &sql) { db.executeImmediate(sql); }

// The contract type that receives the import and the distribution form it names.
void prepararDestino(const FreshDatabase &base)
{
    auto db = base.attach();
    ejecutar(*db, QStringLiteral(
        "INSERT INTO CONTRATOSTIPOS (IDCONTRATOSTIPOS, CODIGO, NOMBRE, IDSERIEALBARAN, EMPRESA, "
        "IDARTICULOPRINCIPAL, IDALMACENFICHA, REFERENCIAALBARAN, TIPOVENCIMIENTOS, TOTALPORVENCIMIENTOSN, "
        "DETALLARALBARANSN, TEXTOFACTURA) VALUES (900, 'KV', 'Contado Kelvo', 1, 1, 1, 2, 'REF-KV', 1, 1, 1, "
        "'Texto del tipo')"));
    ejecutar(*db, QStringLiteral("INSERT INTO CONTRATOSFORMADISTRIBUCION (IDCONTRATOSFORMADISTRIBUCION, NOMBRE, "
                                 "CODIGO, EMPRESA) VALUES (900, 'Mensajero', 'MSJ', 1)"));
    db->detach();
}

// The two export files of the older product, in Windows-1252 with CR LF.
void escribirFicheros(const QString &carpeta, int contratos)
{
    QFile c(carpeta + QStringLiteral("/XCONTRAT.TXT"));
    QFile v(carpeta + QStringLiteral("/XLCONTRA.TXT"));
    if (!c.open(QIODevice::WriteOnly) || !v.open(QIODevice::WriteOnly))
        throw std::runtime_error("no se pueden escribir los ficheros del traspaso");
    const QStringList clientes{"00001", "00002", "00003", "00004", "00005", "00006", "00007", "00008"};
    const QStringList articulos{"MANT-ASC", "MANT-CLIMA", "MANT-CAL", "NOEXISTE"};
    for (int i = 1; i <= contratos; ++i) {
        QStringList r(48);
        const QString numero = QString::number(100000 + i);
        r[0] = QStringLiteral("CTR");
        r[1] = numero;
        r[2] = QStringLiteral("2025");
        r[3] = clientes[i % clientes.size()] + QStringLiteral(".1");
        r[4] = QStringLiteral("Cliente de mantenimiento nº %1").arg(i);
        r[5] = QStringLiteral("15/01/2020");
        r[6] = QStringLiteral("01/01/2025");
        r[7] = QStringLiteral("31/12/2025");
        r[8] = QStringLiteral("4");
        r[9] = QStringLiteral("Mantenimiento anual del contrato %1").arg(numero);
        r[10] = i % 2 ? QStringLiteral("S") : QStringLiteral("N");
        for (int n = 0; n < 3; ++n) {
            r[11 + 3 * n] = articulos[(i + n) % articulos.size()];
            r[12 + 3 * n] = QStringLiteral("Revisión periódica %1").arg(n + 1);
            r[13 + 3 * n] = QStringLiteral("%1,%2").arg(100 + i % 900).arg(n * 25);
        }
        r[38] = QStringLiteral("0049");
        r[39] = QStringLiteral("00/00/0000");
        r[40] = QString();
        r[41] = QStringLiteral("%1,50").arg(1000 + i % 5000);
        r[42] = QStringLiteral("Observaciones del contrato %1").arg(numero);
        r[43] = QStringLiteral("MANT-CAL");
        r[44] = QStringLiteral("MSJ");
        r[45] = QStringLiteral("mensual");
        r[46] = QStringLiteral("N");
        r[47] = QStringLiteral("T30");
        c.write(sys::toWindows1252(r.join(QLatin1Char('\t'))) + "\r\n");
        for (int k = 0; k < kVencimientosPorContrato; ++k) {
            const QStringList vto{QStringLiteral("CTR"), numero, QStringLiteral("2025"),
                                  QDate(2025, 1 + 3 * k, 1).toString(QStringLiteral("dd/MM/yyyy")),
                                  QStringLiteral("%1,13").arg(250 + i % 700), k == 0 ? QStringLiteral("10") : "0"};
            v.write(sys::toWindows1252(vto.join(QLatin1Char('\t'))) + "\r\n");
        }
    }
}

// One import as the transfer dialog runs it; its time in milliseconds.
double traspasar(const FreshDatabase &base, const QString &carpeta)
{
    tarvo::test::FijarContextoPrueba(base.path());
    auto sesion = std::make_unique<TDatosSesion>();
    sesion->TerminarPrograma = [] {};
    DatosSesion = sesion.get();
    sesion->AbrirBaseDeDatos(RutaBaseDatos, NombreUsuario, Password);
    double ms = 0;
    {
        TDatosTraspasos datos(sesion.get());
        DatosTraspasos = &datos;
        datos.RutaEnlace = carpeta;
        datos.IdTipoContado = kTipo;
        QElapsedTimer t;
        t.start();
        datos.TraspasarContratos();
        if (datos.IBTransaccionTraspasos.isActive())
            datos.IBTransaccionTraspasos.commit();
        ms = double(t.nsecsElapsed()) / 1e6;
        DatosTraspasos = nullptr;
    }
    for (const char *log : {"/ErrorContratos.Log", "/ErrorVtos.Log"})
        if (QFile::exists(carpeta + QLatin1String(log)))
            throw std::runtime_error(std::string("el traspaso dejó errores en ") + log);
    sesion.reset();
    DatosSesion = nullptr;
    return ms;
}

QString literal(const fb::Database &db, const QVariant &v)
{
    if (v.isNull())
        return QStringLiteral("NULL");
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
QByteArray guion(const FreshDatabase &base, long long &filas)
{
    auto db = base.attach();
    fb::Transaction tr(db.get());
    tr.start();
    const QString fichas = QStringLiteral(
        "SELECT F.IDCONTRATOSFICHA FROM CONTRATOSFICHA F JOIN CONTRATOSCABECERA C ON "
        "C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA WHERE C.IDCONTRATOSTIPOS = %1").arg(kTipo);
    const struct { const char *tabla, *donde, *orden; } tablas[] = {
        {"CONTRATOSCABECERA", "IDCONTRATOSTIPOS = 900", "IDCONTRATOSCABECERA"},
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
            q.prepare(QStringLiteral(
                "SELECT TRIM(RF.RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS RF JOIN RDB$FIELDS F ON "
                "F.RDB$FIELD_NAME = RF.RDB$FIELD_SOURCE WHERE RF.RDB$RELATION_NAME = '%1' AND "
                "F.RDB$COMPUTED_BLR IS NULL ORDER BY RF.RDB$FIELD_POSITION").arg(QLatin1String(t.tabla)));
            q.open();
            while (q.fetch())
                columnas << q.value(0).toString();
        }
        const QString cabeza = QStringLiteral("INSERT INTO %1 (%2) VALUES (").arg(QLatin1String(t.tabla),
                                                                                columnas.join(QStringLiteral(", ")));
        fb::Statement q(db.get(), &tr);
        q.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 ORDER BY %4")
                      .arg(columnas.join(QStringLiteral(", ")), QLatin1String(t.tabla),
                           QString::fromLatin1(t.donde).replace(QStringLiteral("%1"), fichas),
                           QLatin1String(t.orden)));
        q.open();
        while (q.fetch()) {
            QStringList valores;
            for (int i = 0; i < q.columnCount(); ++i)
                valores << literal(*db, q.value(i));
            salida += sys::toWindows1252(cabeza + valores.join(QStringLiteral(", ")) + QStringLiteral(");\n"));
            ++filas;
        }
    }
    tr.commit();
    db->detach();
    salida += "COMMIT;\n";
    return salida;
}

}  // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int contratos = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int pequeno = std::max(1, contratos / 10);
    QTemporaryDir casa;
    qputenv("TARVO_HOME", QFile::encodeName(casa.path()));
    fb::setupEmbedded();
    try {
        QTemporaryDir carpetaPequena, carpeta;
        escribirFicheros(carpetaPequena.path(), pequeno);
        escribirFicheros(carpeta.path(), contratos);

        FreshDatabase basePequena(true);
        prepararDestino(basePequena);
        const double msPequeno = traspasar(basePequena, carpetaPequena.path());

        FreshDatabase base(true);
        prepararDestino(base);
        const double ms = traspasar(base, carpeta.path());

        long long filas = 0;
        const QByteArray sql = guion(base, filas);
        FreshDatabase destino(true);
        prepararDestino(destino);
        QFile script(carpeta.filePath(QStringLiteral("inserciones.sql")));
        if (!script.open(QIODevice::WriteOnly) || script.write(sql) != sql.size())
            throw std::runtime_error("no se puede escribir el guion de isql");
        script.close();

        const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
        if (isql.isEmpty())
            throw std::runtime_error("isql-fb no está instalado");
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QElapsedTimer t;
        t.start();
        p.start(isql, {QStringLiteral("-q"), QStringLiteral("-bail"), QStringLiteral("-user"),
                       QLatin1String(tarvo::test::kUser), QStringLiteral("-password"),
                       QLatin1String(tarvo::test::kPassword), QStringLiteral("-i"), script.fileName(),
                       destino.path()});
        p.waitForFinished(-1);
        const double msIsql = double(t.nsecsElapsed()) / 1e6;
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            throw std::runtime_error("isql-fb no pudo ejecutar el guion");
        {
            auto db = destino.attach();
            fb::Transaction tr(db.get());
            tr.start();
            fb::Statement q(db.get(), &tr);
            q.prepare(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE OBSERVACIONES = "
                                     "'Traspasado desde Kelvo'"));
            q.open();
            q.fetch();
            if (q.value(0).toLongLong() != static_cast<long long>(contratos) * kVencimientosPorContrato)
                throw std::runtime_error("el guion de isql no insertó todos los vencimientos");
            q.close();
            tr.commit();
            db->detach();
        }

        const double ritmoPequeno = pequeno / (msPequeno / 1000.0);
        const double ritmo = contratos / (ms / 1000.0);
        std::printf("contratos: %d, con %d vencimientos cada uno; filas insertadas: %lld\n", contratos,
                    kVencimientosPorContrato, filas);
        std::printf("traspaso de %d contratos: %.1f ms (%.0f contratos/s)\n", pequeno, msPequeno, ritmoPequeno);
        std::printf("traspaso de %d contratos: %.1f ms (%.0f contratos/s)\n", contratos, ms, ritmo);
        std::printf("ritmo (%d / %d): %.2f\n", contratos, pequeno, ritmo / ritmoPequeno);
        std::printf("inserciones directas (isql-fb, una transacción): %.1f ms\n", msIsql);
        std::printf("proporción (traspaso / inserciones directas): %.2f\n", ms / msIsql);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_traspasos: %s\n", e.what());
        return 1;
    }
}
