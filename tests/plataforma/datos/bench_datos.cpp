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

void makeTable(fb::Database &db, const QString &name, int rows)
{
    db.executeImmediate(QString("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, NOMBRE VARCHAR(60), "
                                "IMPORTE DOUBLE PRECISION, FECHA TIMESTAMP)")
                            .arg(name));
    db.executeImmediate(QString("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= %2) DO BEGIN "
                                "INSERT INTO %1 VALUES (:I, 'Registro de prueba ' || :I, :I * 1.25, "
                                "CAST('01.01.2024' AS TIMESTAMP) + MOD(:I, 365)); I = I + 1; END END")
                            .arg(name)
                            .arg(rows));
}

// Best of several runs: open, read the fields of the first 100 rows, close.
double firstRowsMs(fb::Database &db, fb::Transaction &tr, const QString &table)
{
    std::vector<double> times;
    for (int run = 0; run < 7; ++run) {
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
        times.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        if (chars == 0) std::fprintf(stderr, "no se leyó nada de %s\n", qPrintable(table));
    }
    std::sort(times.begin(), times.end());
    return times.front();
}

}  // namespace

int main(int argc, char **argv)
{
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
        firstRowsMs(db, tr, "FILAS_100000");  // warm the cache of both
        firstRowsMs(db, tr, "FILAS_1000");
        const double small = firstRowsMs(db, tr, "FILAS_1000");
        const double big = firstRowsMs(db, tr, "FILAS_100000");
        const double ratio = small > 0 ? big / small : 0;
        std::printf("1.000 filas:   %.3f ms\n100.000 filas: %.3f ms\nrelación:      %.2f (objetivo < 1,5)\n",
                    small, big, ratio);
        tr.commit();
        db.detach();
        return ratio < 1.5 ? 0 : 2;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "error: %s\n", e.what());
        return 1;
    }
}
