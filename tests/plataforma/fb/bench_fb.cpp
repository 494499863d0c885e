// Fetches 100,000 rows of ten columns through our Firebird layer and the same
// query through isql-fb, in one run, and prints the ratio (goal: ours <= isql).
#include "plataforma/fb/fb.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>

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

    QElapsedTimer t;
    t.start();
    fb::Transaction tr(&db);
    fb::Statement q(&db, &tr);
    q.prepare(sql);
    q.open();
    long long n = 0, chars = 0;
    while (q.fetch()) {
        const QVector<QVariant> r = q.row();
        chars += r.at(1).toString().size();
        ++n;
    }
    q.close();
    tr.commit();
    const double ours = double(t.nsecsElapsed()) / 1e6;
    db.detach();

    const QString isql = QStandardPaths::findExecutable(QStringLiteral("isql-fb"));
    if (isql.isEmpty()) {
        std::printf("plataforma/fb: %lld filas en %.1f ms; isql-fb no está instalado\n", n, ours);
        return 0;
    }
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    t.restart();
    p.start(isql, {QStringLiteral("-q"), QStringLiteral("-user"), QStringLiteral("SYSDBA"), path});
    p.waitForStarted();
    p.write((sql + QStringLiteral(";\n")).toUtf8());
    p.closeWriteChannel();
    p.waitForFinished(-1);
    const double theirs = double(t.nsecsElapsed()) / 1e6;
    std::printf("filas: %lld (%lld caracteres leídos)\n", n, chars);
    std::printf("plataforma/fb: %.1f ms\nisql-fb:       %.1f ms\nproporción (nuestra / isql-fb): %.2f\n", ours, theirs,
                ours / theirs);
    return 0;
}
