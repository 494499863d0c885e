// Fetches 100,000 rows of ten columns through our Firebird layer, through a
// bare loop over the client's IResultSet::fetchNext that reads the same columns
// into plain values (the physical limit), and through isql-fb, in one run.
// Prints both ratios (goals: ours <= isql-fb, ours / bare loop <= 1.15).
#include "plataforma/fb/fb.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace Firebird;

namespace {

// Our layer: each row read as the datasets read it, every column a value.
double nuestra(fb::Database &db, const QString &sql, long long &n, long long &chars) {
    QElapsedTimer t;
    t.start();
    fb::Transaction tr(&db);
    fb::Statement q(&db, &tr);
    q.prepare(sql);
    q.open();
    n = chars = 0;
    while (q.fetch()) {
        const QVector<QVariant> r = q.row();
        chars += r.at(1).toString().size();
        ++n;
    }
    q.close();
    tr.commit();
    return double(t.nsecsElapsed()) / 1e6;
}

struct Columna {
    unsigned tipo, offset, nullOffset, longitud;
    int escala;
};

// The client API alone: a message buffer per row, each column copied into a
// plain value of its kind (integers, doubles, a string of the text, the date's day).
double bucleDirecto(const QString &ruta, const QString &sql, long long &n, long long &chars) {
    IMaster *master = fb_get_master_interface();
    ThrowStatusWrapper st(master->getStatus());
    IProvider *prov = master->getDispatcher();
    IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_password, "bench");
    const QByteArray r = QFile::encodeName(ruta);
    QElapsedTimer t;
    double ms = 0;
    IAttachment *att = prov->attachDatabase(&st, r.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    t.start();
    ITransaction *tra = att->startTransaction(&st, 0, nullptr);
    const QByteArray s = sql.toUtf8();
    IStatement *stmt = att->prepare(&st, tra, 0, s.constData(), 1, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *meta = stmt->getOutputMetadata(&st);
    std::vector<Columna> cols(meta->getCount(&st));
    for (unsigned i = 0; i < cols.size(); ++i)
        cols[i] = {meta->getType(&st, i) & ~1u, meta->getOffset(&st, i), meta->getNullOffset(&st, i),
                   meta->getLength(&st, i), meta->getScale(&st, i)};
    std::vector<unsigned char> buf(meta->getMessageLength(&st));
    IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
    n = chars = 0;
    long long enteros = 0;
    double reales = 0;
    std::string texto;
    while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
        for (unsigned i = 0; i < cols.size(); ++i) {
            const Columna &c = cols[i];
            if (*reinterpret_cast<const ISC_SHORT *>(buf.data() + c.nullOffset)) continue;
            const unsigned char *p = buf.data() + c.offset;
            switch (c.tipo) {
                case SQL_SHORT: { ISC_SHORT v; std::memcpy(&v, p, 2); enteros += v; break; }
                case SQL_LONG: { ISC_LONG v; std::memcpy(&v, p, 4); enteros += v; break; }
                case SQL_INT64: { ISC_INT64 v; std::memcpy(&v, p, 8); enteros += v; break; }
                case SQL_FLOAT: { float v; std::memcpy(&v, p, 4); reales += v; break; }
                case SQL_DOUBLE: { double v; std::memcpy(&v, p, 8); reales += v; break; }
                case SQL_TYPE_DATE: { ISC_DATE v; std::memcpy(&v, p, 4); enteros += v; break; }
                case SQL_TIMESTAMP: { ISC_TIMESTAMP v; std::memcpy(&v, p, 8); enteros += v.timestamp_date; break; }
                case SQL_TEXT: {
                    unsigned len = c.longitud;
                    while (len > 0 && p[len - 1] == ' ') --len;
                    texto.assign(reinterpret_cast<const char *>(p), len);
                    if (i == 1) chars += (long long)texto.size();
                    break;
                }
                case SQL_VARYING: {
                    ISC_USHORT len;
                    std::memcpy(&len, p, 2);
                    texto.assign(reinterpret_cast<const char *>(p + 2), len);
                    if (i == 1) chars += (long long)texto.size();
                    break;
                }
                default: break;
            }
        }
        ++n;
    }
    rs->close(&st);
    stmt->free(&st);
    meta->release();
    tra->commit(&st);
    ms = double(t.nsecsElapsed()) / 1e6;
    att->detach(&st);
    prov->release();
    if (enteros == 42 && reales == 42) std::printf(" ");  // the values are used
    return ms;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/bench.fdb");
    fb::Database db;
    db.setPath(path);
    db.create(QStringLiteral("SYSDBA"), QStringLiteral("bench"));
    db.executeImmediate(QStringLiteral(
        "CREATE TABLE FILAS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40), CIUDAD VARCHAR(30), "
        "IMPORTE NUMERIC(15,2), CANTIDAD DOUBLE PRECISION, FECHA DATE, CODIGO CHAR(6), NUMERO INTEGER, "
        "PORCENTAJE NUMERIC(5,2), NOTA VARCHAR(60))"));
    db.executeImmediate(QStringLiteral(
        "EXECUTE BLOCK AS DECLARE VARIABLE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
        "INSERT INTO FILAS VALUES (:I, 'Cliente número ' || :I, 'Valencia', :I * 1.25, :I / 3.0, "
        "CAST('2024-01-01' AS DATE) + MOD(:I, 365), 'C' || MOD(:I, 99999), MOD(:I, 1000), 21, "
        "'Mantenimiento anual de equipos'); I = I + 1; END END").arg(rows));
    const QString sql = QStringLiteral("SELECT * FROM FILAS");

    // Both paths five times, alternating, each one's best time counted: one
    // run on a busy machine says little.
    long long n = 0, chars = 0, nDirecto = 0, charsDirecto = 0;
    double ours = 1e300, bare = 1e300;
    for (int vuelta = 0; vuelta < 5; ++vuelta) {
        ours = std::min(ours, nuestra(db, sql, n, chars));
        bare = std::min(bare, bucleDirecto(path, sql, nDirecto, charsDirecto));
    }
    db.detach();
    std::printf("filas: %lld (%lld caracteres leídos; bucle directo: %lld filas, %lld bytes)\n", n, chars, nDirecto,
                charsDirecto);
    std::printf("plataforma/fb:  %.1f ms\nbucle directo:  %.1f ms\n", ours, bare);

    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (!isql.isEmpty()) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), path});
        p.waitForStarted();
        p.write((sql + QStringLiteral(";\n")).toUtf8());
        p.closeWriteChannel();
        p.waitForFinished(-1);
        const double theirs = double(t.nsecsElapsed()) / 1e6;
        std::printf("isql-fb:        %.1f ms\nproporción (nuestra / isql-fb): %.2f\n", theirs, ours / theirs);
    } else {
        std::printf("isql-fb no está instalado\n");
    }
    std::printf("proporción (nuestra / bucle directo): %.2f\n", ours / bare);
    return 0;
}
