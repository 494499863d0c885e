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

// MON$IO_STATS holds rows for several kinds of object, so the join on MON$STAT_ID and the filter
// on CURRENT_CONNECTION narrow it to the one row of the attachment that runs the query. Each path
// must therefore ask through its own attachment.
const char *const kPaginas =
    "SELECT I.MON$PAGE_FETCHES FROM MON$IO_STATS I JOIN MON$ATTACHMENTS A ON A.MON$STAT_ID = I.MON$STAT_ID "
    "WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION";

// Pages this attachment has fetched so far, read in a snapshot of its own.
long long paginas(fb::Database &db) {
    // Monitoring tables keep showing the same picture until the transaction ends. Two counts taken
    // inside one transaction would subtract to zero, so each call starts and ends its own.
    fb::Transaction tr(&db);
    long long n = 0;
    {
        // The inner scope destroys the statement before the commit, while its transaction is still
        // active.
        fb::Statement q(&db, &tr);
        q.prepare(QString::fromLatin1(kPaginas));
        q.open();
        if (q.fetch()) n = q.value(0).toLongLong();
        q.close();
    }
    tr.commit();
    return n;
}

// Our layer: each row read as the datasets read it, every column a value.
double nuestra(fb::Database &db, const QString &sql, long long &n, long long &chars, long long &pags) {
    // Counted before the clock starts, and again after the time is taken, so the monitoring
    // queries cost no measured time. Some of their own page fetches may still land in the
    // difference.
    const long long antes = paginas(db);
    QElapsedTimer t;
    t.start();
    fb::Transaction tr(&db);
    fb::Statement q(&db, &tr);
    q.prepare(sql);
    q.open();
    n = chars = 0;
    // One row of values, sized once from the prepared statement and overwritten by each readRow,
    // so the loop allocates no row container.
    QVector<QVariant> r(q.columnCount());
    while (q.fetch()) {
        q.readRow(r.data());
        // Column 1 is NOMBRE. Its length is summed in QString units, whereas the direct loop sums
        // bytes, so an accented letter can make the two totals differ.
        chars += r.at(1).toString().size();
        ++n;
    }
    q.close();
    tr.commit();
    const double ms = double(t.nsecsElapsed()) / 1e6;
    pags = paginas(db) - antes;
    return ms;
}

// Where one column lies in the message buffer. It is filled once before the loop, so no metadata
// call is made per row.
struct Columna {
    unsigned tipo, offset, nullOffset, longitud;
    int escala;
};

// The same count through the client API alone.
long long paginasDirecto(IAttachment *att, ThrowStatusWrapper &st) {
    ITransaction *tra = att->startTransaction(&st, 0, nullptr);
    // Length 0 tells the client that the SQL text ends at its null character.
    IStatement *stmt = att->prepare(&st, tra, 0, kPaginas, 3, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *meta = stmt->getOutputMetadata(&st);
    std::vector<unsigned char> buf(meta->getMessageLength(&st));
    IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
    long long n = 0;
    // The null indicator is a short that is nonzero for NULL. With no row or a NULL, n stays 0.
    if (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK &&
        !*reinterpret_cast<const ISC_SHORT *>(buf.data() + meta->getNullOffset(&st, 0)))
        std::memcpy(&n, buf.data() + meta->getOffset(&st, 0), sizeof n);
    // The cursor goes first, then its statement, then the transaction both were using. Successful
    // close, free and commit calls also release their interfaces, so only the metadata needs an
    // explicit release.
    rs->close(&st);
    stmt->free(&st);
    meta->release();
    tra->commit(&st);
    return n;
}

// The client API alone: a message buffer per row, each column copied into a
// plain value of its kind (integers, doubles, a string of the text, the date's day).
double bucleDirecto(const QString &ruta, const QString &sql, long long &n, long long &chars, long long &pags) {
    IMaster *master = fb_get_master_interface();
    // This wrapper turns an error status into a C++ exception, which is why the calls below are
    // not checked one by one.
    ThrowStatusWrapper st(master->getStatus());
    IProvider *prov = master->getDispatcher();
    IXpbBuilder *dpb = master->getUtilInterface()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(&st, isc_dpb_user_name, "SYSDBA");
    dpb->insertString(&st, isc_dpb_password, "bench");
    // Kept in a named variable because attachDatabase receives a pointer into its bytes.
    const QByteArray r = QFile::encodeName(ruta);
    QElapsedTimer t;
    double ms = 0;
    IAttachment *att = prov->attachDatabase(&st, r.constData(), dpb->getBufferLength(&st), dpb->getBuffer(&st));
    dpb->dispose();
    const long long antes = paginasDirecto(att, st);
    // The clock starts after attaching, since the other path also works on an open attachment.
    // Both timings run from starting the transaction to the end of its commit.
    t.start();
    ITransaction *tra = att->startTransaction(&st, 0, nullptr);
    const QByteArray s = sql.toUtf8();
    IStatement *stmt = att->prepare(&st, tra, 0, s.constData(), 1, IStatement::PREPARE_PREFETCH_METADATA);
    IMessageMetadata *meta = stmt->getOutputMetadata(&st);
    std::vector<Columna> cols(meta->getCount(&st));
    // The low bit of a client type code marks a nullable column. Clearing it lets the switch match
    // the plain constants: 497 becomes 496, which is SQL_LONG.
    for (unsigned i = 0; i < cols.size(); ++i)
        cols[i] = {meta->getType(&st, i) & ~1u, meta->getOffset(&st, i), meta->getNullOffset(&st, i),
                   meta->getLength(&st, i), meta->getScale(&st, i)};
    std::vector<unsigned char> buf(meta->getMessageLength(&st));
    IResultSet *rs = stmt->openCursor(&st, tra, nullptr, nullptr, meta, 0);
    n = chars = 0;
    // Both sums are tested after the loop, so the compiler cannot drop the column reads as dead
    // work.
    long long enteros = 0;
    double reales = 0;
    std::string texto;
    while (rs->fetchNext(&st, buf.data()) == IStatus::RESULT_OK) {
        for (unsigned i = 0; i < cols.size(); ++i) {
            const Columna &c = cols[i];
            // A NULL column adds nothing, and its data bytes are not looked at.
            if (*reinterpret_cast<const ISC_SHORT *>(buf.data() + c.nullOffset)) continue;
            const unsigned char *p = buf.data() + c.offset;
            switch (c.tipo) {
                case SQL_SHORT: {
                    ISC_SHORT v;
                    // The buffer is raw bytes, so values are copied out rather than read through a
                    // cast pointer, which avoids alignment and aliasing trouble.
                    std::memcpy(&v, p, 2);
                    enteros += v;
                    break;
                }
                case SQL_LONG: {
                    ISC_LONG v;
                    std::memcpy(&v, p, 4);
                    enteros += v;
                    break;
                }
                case SQL_INT64: {
                    ISC_INT64 v;
                    std::memcpy(&v, p, 8);
                    enteros += v;
                    break;
                }
                case SQL_FLOAT: {
                    float v;
                    std::memcpy(&v, p, 4);
                    reales += v;
                    break;
                }
                case SQL_DOUBLE: {
                    double v;
                    std::memcpy(&v, p, 8);
                    reales += v;
                    break;
                }
                case SQL_TYPE_DATE: {
                    ISC_DATE v;
                    std::memcpy(&v, p, 4);
                    enteros += v;
                    break;
                }
                case SQL_TIMESTAMP: {
                    ISC_TIMESTAMP v;
                    std::memcpy(&v, p, 8);
                    enteros += v.timestamp_date;
                    break;
                }
                case SQL_TEXT: {
                    // CHAR values arrive padded with blanks to the full column length. A six-byte
                    // field holding C7 and four blanks is cut to length 2.
                    unsigned len = c.longitud;
                    while (len > 0 && p[len - 1] == ' ') --len;
                    texto.assign(reinterpret_cast<const char *>(p), len);
                    if (i == 1) chars += (long long)texto.size();
                    break;
                }
                case SQL_VARYING: {
                    // A VARCHAR starts with a two-byte length, and its text follows at p + 2
                    // without padding.
                    ISC_USHORT len;
                    std::memcpy(&len, p, 2);
                    texto.assign(reinterpret_cast<const char *>(p + 2), len);
                    if (i == 1) chars += (long long)texto.size();
                    break;
                }
                default:
                    break;
            }
        }
        ++n;
    }
    rs->close(&st);
    stmt->free(&st);
    meta->release();
    tra->commit(&st);
    // Read after the commit, as in nuestra, so both times cover the same steps.
    ms = double(t.nsecsElapsed()) / 1e6;
    pags = paginasDirecto(att, st) - antes;
    att->detach(&st);
    prov->release();
    if (enteros == 42 && reales == 42) std::printf(" ");  // the values are used
    return ms;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    // Declared before the database object, so it is destroyed, and its directory removed, after
    // that object is gone.
    QTemporaryDir dir;
    const QString path = dir.path() + QStringLiteral("/bench.fdb");
    fb::Database db;
    db.setPath(path);
    db.create(QStringLiteral("SYSDBA"), QStringLiteral("bench"));
    db.executeImmediate(
        QStringLiteral("CREATE TABLE FILAS (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(40), CIUDAD VARCHAR(30), "
                       "IMPORTE NUMERIC(15,2), CANTIDAD DOUBLE PRECISION, FECHA DATE, CODIGO CHAR(6), NUMERO INTEGER, "
                       "PORCENTAJE NUMERIC(5,2), NOTA VARCHAR(60))"));
    // One block fills the table inside the server, without a round trip per row. The values stay
    // within their columns: MOD(I, 99999) gives at most 99998, so C99998 just fits CHAR(6), and
    // dates repeat every 365 rows.
    db.executeImmediate(
        QStringLiteral("EXECUTE BLOCK AS DECLARE VARIABLE I INTEGER = 1; BEGIN WHILE (I <= %1) DO BEGIN "
                       "INSERT INTO FILAS VALUES (:I, 'Cliente número ' || :I, 'Valencia', :I * 1.25, :I / 3.0, "
                       "CAST('2024-01-01' AS DATE) + MOD(:I, 365), 'C' || MOD(:I, 99999), MOD(:I, 1000), 21, "
                       "'Mantenimiento anual de equipos'); I = I + 1; END END")
            .arg(rows));
    // Column order matters: both paths measure the text at index 1, which is NOMBRE.
    const QString sql = QStringLiteral("SELECT * FROM FILAS");

    // Both paths fifteen times, alternating (which goes first alternating as
    // well), each one's best time counted: one run on a busy machine says
    // little. The pages each round fetched are printed beside its time, so
    // that a round that read more is seen.
    long long n = 0, chars = 0, nDirecto = 0, charsDirecto = 0, pagsOurs = 0, pagsBare = 0;
    // Starts above any real time, so the first round always replaces it.
    double ours = 1e300, bare = 1e300;
    for (int vuelta = 0; vuelta < 15; ++vuelta) {
        long long p1 = 0, p2 = 0;
        double a = 0, b = 0;
        if (vuelta % 2 == 0) {
            a = nuestra(db, sql, n, chars, p1);
            b = bucleDirecto(path, sql, nDirecto, charsDirecto, p2);
        } else {
            b = bucleDirecto(path, sql, nDirecto, charsDirecto, p2);
            a = nuestra(db, sql, n, chars, p1);
        }
        std::printf("ronda %d: plataforma/fb %.1f ms (%lld páginas), bucle directo %.1f ms (%lld páginas)\n",
                    vuelta + 1, a, p1, b, p2);
        // The page count is kept with the best time, so the summary shows the pages of that same
        // round.
        if (a < ours) ours = a, pagsOurs = p1;
        if (b < bare) bare = b, pagsBare = p2;
    }
    db.detach();
    // Row and character counts are reset on each call, so these are the last round's figures, not
    // totals over fifteen.
    std::printf("filas: %lld (%lld caracteres leídos; bucle directo: %lld filas, %lld bytes)\n", n, chars, nDirecto,
                charsDirecto);
    std::printf("plataforma/fb:  %.1f ms (%lld páginas)\nbucle directo:  %.1f ms (%lld páginas)\n", ours, pagsOurs,
                bare, pagsBare);

    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (!isql.isEmpty()) {
        QProcess p;
        // Rows are discarded by the system, so no pipe has to be drained while isql runs.
        p.setStandardOutputFile(QProcess::nullDevice());
        QElapsedTimer t;
        t.start();
        p.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), path});
        p.waitForStarted();
        p.write((sql + QStringLiteral(";\n")).toUtf8());
        // Closing its input tells isql that no more statements will come, so it exits after the
        // query and the unlimited wait below can end.
        p.closeWriteChannel();
        p.waitForFinished(-1);
        // One run, including process start, attaching and formatting the rows as text. The ratio
        // sets our best round against it: 80 ms against 100 ms prints 0.80.
        const double theirs = double(t.nsecsElapsed()) / 1e6;
        std::printf("isql-fb:        %.1f ms\nproporción (nuestra / isql-fb): %.2f\n", theirs, ours / theirs);
    } else {
        std::printf("isql-fb no está instalado\n");
    }
    std::printf("proporción (nuestra / bucle directo): %.2f\n", ours / bare);
    return 0;
}
