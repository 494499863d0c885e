// Opening a query and showing its first 100 rows should cost the same whether
// the table holds 1,000 rows or 100,000, since rows are read on demand.
// Run by hand: bench_datos. Prints both times and their ratio (goal: below 1.5).
#include "plataforma/datos/query.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

void makeTable(fb::Database &db, const QString &name, int rows) {
    db.executeImmediate(QString("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(60), "
                                "IMPORTE DOUBLE PRECISION, FECHA TIMESTAMP)")
                            .arg(name));
    db.executeImmediate(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %2) DO BEGIN "
                                "INSERT INTO %1 VALUES (:I, 'Registro de prueba ' || :I, :I * 1.25, "
                                "CAST('01.01.2024' AS TIMESTAMP) + MOD(:I, 365)); I = I + 1; END END")
                            .arg(name)
                            .arg(rows));
}

// Pages this attachment has fetched so far, read in a snapshot of its own.
long long pagesFetched(fb::Database &db) {
    fb::Transaction tr(&db);
    tr.start();
    long long n = 0;
    {
        fb::Statement q(&db, &tr);
        q.prepare(
            "SELECT I.MON$PAGE_FETCHES FROM MON$IO_STATS I JOIN MON$ATTACHMENTS A ON "
            "A.MON$STAT_ID = I.MON$STAT_ID WHERE A.MON$ATTACHMENT_ID = CURRENT_CONNECTION");
        q.open();
        if (q.fetch()) n = q.value(0).toLongLong();
        q.close();
    }
    tr.commit();
    return n;
}

struct Run {
    double ms = 1e300;
    long long pages = 0;
};

// One run: open, read the fields of the first 100 rows, close; the pages the
// attachment fetched meanwhile.
Run firstRows(fb::Database &db, fb::Transaction &tr, const QString &table) {
    const long long before = pagesFetched(db);
    db::Query q;
    q.setDatabase(&db);
    q.setTransaction(&tr);
    q.sql().setText(QString("SELECT ID, NOMBRE, IMPORTE, FECHA FROM %1").arg(table));
    QElapsedTimer timer;
    timer.start();
    q.open();
    qsizetype chars = 0;
    for (int i = 0; i < 100 && !q.eof(); ++i, q.next())
        for (db::Field *f : q.fields()) chars += f->displayText().size();
    q.close();
    Run r;
    r.ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    r.pages = pagesFetched(db) - before;
    if (chars == 0) std::fprintf(stderr, "no se leyó nada de %s\n", qPrintable(table));
    return r;
}

}  // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    try {
        fb::setupEmbedded();
        QTemporaryDir dir;
        if (!dir.isValid()) {
            std::fprintf(stderr, "no se puede crear la carpeta temporal\n");
            return 1;
        }
        fb::Database db;
        db.setPath(dir.filePath("bench.fdb"));
        db.create("SYSDBA", "masterkey");
        makeTable(db, "FILAS_1000", 1000);
        makeTable(db, "FILAS_100000", 100000);
        fb::Transaction tr(&db);
        tr.start();
        firstRows(db, tr, "FILAS_100000");  // warm the cache of both
        firstRows(db, tr, "FILAS_1000");
        // The two tables by turns (small, large, small, large...), each one's
        // best run counted: a change in the machine's load weighs on both.
        Run small, big;
        for (int run = 0; run < 7; ++run) {
            const Run a = firstRows(db, tr, "FILAS_1000");
            const Run b = firstRows(db, tr, "FILAS_100000");
            if (a.ms < small.ms) small = a;
            if (b.ms < big.ms) big = b;
        }
        const double ratio = small.ms > 0 ? big.ms / small.ms : 0;
        std::printf(
            "1.000 filas:   %.3f ms (%lld páginas)\n100.000 filas: %.3f ms (%lld páginas)\n"
            "relación:      %.2f (objetivo < 1,5; la mejor de 7 rondas alternas)\n",
            small.ms, small.pages, big.ms, big.pages, ratio);
        tr.commit();
        db.detach();
        return ratio < 1.5 ? 0 : 2;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
