// Benchmark of the pivot layer over the concept analysis' fact table (not a
// test): build/bin/bench_pivote [filas]
//
// First the fact load: contracts that give about [filas] facts are loaded by
// the load procedure and by one set-based INSERT ... SELECT of the same
// arithmetic, in the same run (both must leave the same facts); then the
// concept analysis' selection dialog reloads them and reads them into its grid
// while a 10 ms timer on the GUI thread records its longest wait.
//
// Fills OLAP_CONTRATOS_CONCEPTOS of a fresh database with synthetic facts
// (225,000 rows by default, the cardinalities of a large installation), then
// measures, on the statement the concept analysis runs:
//   - a plain fetch of every row, against the load into the column store;
//   - Firebird's own GROUP BY of the starting layout, against the pivot's
//     re-aggregation after each kind of layout change (move, filter, expand,
//     facts chosen), and the model reset and repaint of the grid after it.
#include "analitica/ConfiguracionPivotes.h"
#include "analitica/ModuloDatos.h"
#include "analitica/ModuloSesion.h"
#include "analitica/SeleccionDatos_AnaliticaContratos_Conceptos.h"
#include "plataforma/fb/fb.h"
#include "plataforma/pivote/grid.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvPerfil.h"
#include "tests/analitica/hechos_conjunto.h"
#include "tests/analitica/recarga_medida.h"
#include "tests/fixture/escala.h"
#include "tests/fixture/fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QCheckBox>
#include <QTableView>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

double ahoraMs(const QElapsedTimer &t) { return double(t.nsecsElapsed()) / 1e6; }

// Resident memory of the process, in MB.
double memoriaMb() {
    // The second number of statm is the resident set in pages, turned into MB with 4096-byte
    // pages: 25,600 pages give 100 MB. The result is 0 where the file cannot be opened, so the
    // difference of two readings is then 0 too.
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    const QList<QByteArray> partes = f.readAll().split(' ');
    return partes.size() > 1 ? partes[1].toDouble() * 4096.0 / (1024.0 * 1024.0) : 0;
}

QString rellenar(int filas) {
    // One block on the server: every value from the row number, spread as a real installation spreads them.
    return QStringLiteral(R"SQL(EXECUTE BLOCK AS
DECLARE VARIABLE I INTEGER = 0;
DECLARE VARIABLE CT INTEGER;
DECLARE VARIABLE CL INTEGER;
DECLARE VARIABLE AR INTEGER;
DECLARE VARIABLE PR INTEGER;
DECLARE VARIABLE AN INTEGER;
DECLARE VARIABLE IMP DOUBLE PRECISION;
BEGIN
  WHILE (I < %1) DO
  BEGIN
    AN = 2015 + MOD(I, 10);
    CT = MOD(I * 7, 9000);
    CL = MOD(CT, 4000);
    AR = MOD(I * 13, 600);
    PR = MOD(CL, 52);
    IMP = MOD(I * 37, 10000) / 10.0;
    INSERT INTO OLAP_CONTRATOS_CONCEPTOS (TIEMPO_PERIODO_ANIO, TIEMPO_VTO_ANIO, GEOGRAFIA_PAIS, GEOGRAFIA_COMUNIDAD,
      GEOGRAFIA_PROVINCIA, GEOGRAFIA_CODPOSTAL, GEOGRAFIA_ZONA_COD, GEOGRAFIA_ZONA_NOM, CONTRATO_TIPO_COD,
      CONTRATO_TIPO_NOM, CONTRATO_CODIGO, CONTRATO_NOMBRE, CONTRATO_FORMA, CONTRATO_LINPRODUCTO_COD,
      CONTRATO_LINPRODUCTO_NOM, CONTRATO_CANCELADO, CONTRATO_CANCELADO_TEXTO, CONTRATO_RESPONSABLE_COD,
      CONTRATO_RESPONSABLE_NOM, CONTRATO_AGENTEVENTA_COD, CONTRATO_AGENTEVENTA_NOM, CONTRATO_FORMAPAGO_COD,
      CONTRATO_FORMAPAGO_NOM, CONTRATO_ALMACEN_COD, CONTRATO_ALMACEN_NOM, CONTRATO_IDEMPRESA, CONCEPTO_CODIGO,
      CONCEPTO_NOMBRE, CONCEPTO_ACTIVIDAD_COD, CONCEPTO_ACTIVIDAD_NOM, CONCEPTO_FAMILIA_COD, CONCEPTO_FAMILIA_NOM,
      CONCEPTO_GRUPO_COD, CONCEPTO_GRUPO_NOM, CONCEPTO_MARCA_COD, CONCEPTO_MARCA_NOM, CONCEPTO_GAMA_COD,
      CONCEPTO_GAMA_NOM, CLIENTE_CODIGO, CLIENTE_NOMBRE, CLIENTE_RESPONSABLE_COD, CLIENTE_RESPONSABLE_NOM,
      CLIENTE_AGENTEVENTA_COD, CLIENTE_AGENTEVENTA_NOM, CLIENTE_GRUPO_COD, CLIENTE_GRUPO_NOM, CLIENTE_SUBGRUPO_COD,
      CLIENTE_SUBGRUPO_NOM, CLIENTE_TIPO_COD, CLIENTE_TIPO_NOM, CONTABLE_CODFACTURACION, CONTABLE_CUENTAMAYOR3,
      CONTABLE_CUENTAMAYOR5, CONTABLE_CUENTA, HECHO_IMPCONCEPTO, HECHO_NUMLICENCIAS, HECHO_MES01, HECHO_MES02,
      HECHO_MES03, HECHO_MES04, HECHO_MES05, HECHO_MES06, HECHO_MES07, HECHO_MES08, HECHO_MES09, HECHO_MES10,
      HECHO_MES11, HECHO_MES12, HECHO_SEMESTRE1, HECHO_SEMESTRE2, HECHO_TRIMESTRE1, HECHO_TRIMESTRE2,
      HECHO_TRIMESTRE3, HECHO_TRIMESTRE4, HECHO_CONTADOR)
    VALUES (:AN, :AN + MOD(:I, 2), CASE MOD(:CL, 40) WHEN 0 THEN 'PORTUGAL' WHEN 1 THEN 'FRANCIA' ELSE 'ESPAÑA' END,
      'Comunidad ' || MOD(:PR, 17), 'Provincia ' || :PR, LPAD(MOD(:CL * 3, 2000), 5, '0'), MOD(:CL, 20),
      'Zona ' || MOD(:CL, 20), 'T' || MOD(:CT, 12), 'Tipo de contrato ' || MOD(:CT, 12), 'C' || :CT,
      'Contrato de mantenimiento ' || :CT, CASE MOD(:CT, 5) WHEN 0 THEN 'INTEGRAL' WHEN 1 THEN 'POR HORAS'
      WHEN 2 THEN 'POR CASOS' WHEN 3 THEN 'COBERTURA' ELSE 'MIXTO' END, 'L' || MOD(:CT, 8),
      'Linea de producto ' || MOD(:CT, 8), CASE WHEN MOD(:CT, 17) = 0 THEN 1 ELSE 0 END,
      CASE WHEN MOD(:CT, 17) = 0 THEN 'SI CANCELADO' ELSE 'NO CANCELADO' END, MOD(:CT, 30), 'Responsable ' || MOD(:CT, 30),
      MOD(:CT, 29), 'Agente ' || MOD(:CT, 29), MOD(:CT, 10), 'Forma de pago ' || MOD(:CT, 10), MOD(:CT, 5),
      'Almacen ' || MOD(:CT, 5), 1, 'ART' || :AR, 'Concepto facturable numero ' || :AR, MOD(:AR, 10),
      'Actividad ' || MOD(:AR, 10), MOD(:AR, 60), 'Familia ' || MOD(:AR, 60), MOD(:AR, 12), 'Grupo ' || MOD(:AR, 12),
      MOD(:AR, 40), 'Marca ' || MOD(:AR, 40), MOD(:AR, 20), 'Gama ' || MOD(:AR, 20), LPAD(:CL, 7, '0'),
      'Cliente ' || :CL || ' S.L.', MOD(:CL, 30), 'Responsable ' || MOD(:CL, 30), MOD(:CL, 31), 'Agente ' || MOD(:CL, 31),
      MOD(:CL, 15), 'Grupo cliente ' || MOD(:CL, 15), MOD(:CL, 40), 'Subgrupo ' || MOD(:CL, 40), MOD(:CL, 8),
      'Tipo cliente ' || MOD(:CL, 8), 'ART' || MOD(:AR, 300), '70' || MOD(:AR, 3), '705' || MOD(:AR, 10),
      '70500' || MOD(:AR, 100), :IMP, MOD(:I, 5) + 1, :IMP / 12, :IMP / 12, :IMP / 12, :IMP / 12, :IMP / 12, :IMP / 12,
      :IMP / 12, :IMP / 12, :IMP / 12, :IMP / 12, :IMP / 12, :IMP / 12, :IMP / 2, :IMP / 2, :IMP / 4, :IMP / 4,
      :IMP / 4, :IMP / 4, CASE WHEN MOD(:I, 4) = 0 THEN 1 ELSE 0 END);
    I = I + 1;
  END
END)SQL")
        .arg(filas);
}

// Contracts whose load gives about Hechos facts: three lines a period (one in
// four with its lines numbered against their order), four quarterly due dates,
// one period in five with its last due date in the next year and one in seven
// billed by due dates; customers, articles and years spread over the demo's.
QString sembrarContratos(int hechos) {
    const int periodos = std::max(1, int(hechos / 3.6));
    return QStringLiteral(R"SQL(EXECUTE BLOCK AS
DECLARE I INTEGER = 0; DECLARE K INTEGER; DECLARE T INTEGER; DECLARE C INTEGER; DECLARE F INTEGER;
DECLARE A INTEGER; DECLARE AN INTEGER; DECLARE NL INTEGER;
BEGIN
  SELECT FIRST 1 IDALMACENES FROM ALMACENES ORDER BY IDALMACENES INTO :A;
  T = GEN_ID(GENIDCONTRATOSTIPOS, 1);
  INSERT INTO CONTRATOSTIPOS (IDCONTRATOSTIPOS, CODIGO, NOMBRE, IDSERIEALBARAN, EMPRESA, IDARTICULOPRINCIPAL,
    IDALMACENFICHA, TIPOVENCIMIENTOS, TOTALPORVENCIMIENTOSN, DETALLARALBARANSN, TEXTOFACTURA)
  VALUES (:T, 'BANCO', 'Mantenimiento trimestral', 1, 1, 3, :A, 4, 0, 1, 'MANTENIMIENTO');
  WHILE (I < %1) DO BEGIN
    C = GEN_ID(GENIDCONTRATOSCABECERA, 1);
    AN = 2015 + MOD(I, 10);
    INSERT INTO CONTRATOSCABECERA (IDCONTRATOSCABECERA, IDCONTRATOSTIPOS, IDCLIENTE, CODIGO, NOMBRE, FECHAFIRMA)
    VALUES (:C, :T, 1 + MOD(:I, 20), 'B' || LPAD(:I, 7, '0'), 'Contrato de mantenimiento ' || :I, '2014-12-01');
    F = GEN_ID(GENIDCONTRATOSFICHA, 1);
    INSERT INTO CONTRATOSFICHA (IDCONTRATOSCABECERA, IDCONTRATOSFICHA, ANIO, FECHAINICIO, FECHAFIN, DETALLARALBARANSN,
      IDSERIE, TOTALALBARAN, TOTALPORVENCIMIENTOSN, TIPOVENCIMIENTOS, IDAGENTESVENTA, IDARTICULOPRINCIPAL, TEXTOFACTURA,
      IDALMACENFICHA, REFERENCIAALBARAN, FORMACONTRATO, CANCELACION_EN_PERIODO)
    VALUES (:C, :F, :AN, CAST(:AN || '-01-01' AS DATE), CAST(:AN || '-12-31' AS DATE), MOD(:I, 3), 1, 1200,
      IIF(MOD(:I, 7) = 0, 1, 0), 4, 1 + MOD(:I, 3), 3, 'MANTENIMIENTO', :A, 'REF-' || :I, MOD(:I, 5), IIF(MOD(:I, 17) = 0, 1, 0));
    K = 0;
    WHILE (K < 3) DO BEGIN
      NL = IIF(MOD(:I, 4) = 0, 3 - K, K + 1);
      INSERT INTO CONTRATOSLINEASALBARAN (IDCONTRATOSLINEASALBARAN, IDCONTRATOSFICHA, IDARTICULO, NOMBREARTICULO,
        NUMEROLINEA, CANTIDAD, PRECIO, DESCUENTO, IMPORTELINEA, ANIO, IDALMACENLINEA, DETALLARENFACTURASN)
      VALUES (GEN_ID(GENIDCONTRATOSLINEASALBARAN, 1), :F, 1 + MOD(:I + :K, 5), 'Concepto ' || :K, :NL, 1 + :K,
        200 * (1 + :K), 0, 200 * (1 + :K), :AN, :A, MOD(:K, 2));
      K = K + 1;
    END
    K = 0;
    WHILE (K < 4) DO BEGIN
      INSERT INTO CONTRATOSVENCIMIENTOS (IDCONTRATOSVENCIMIENTOS, IDCONTRATOSFICHA, IMPORTE, FECHAVENCIMIENTO,
        FACTURADO, ANIO, CONFIRMADO, DEVUELTO)
      VALUES (GEN_ID(GENIDCONTRATOSVENCIMIENTOS, 1), :F, 300,
        DATEADD(3 * :K + IIF(MOD(:I, 5) = 0 AND :K = 3, 6, 0) MONTH TO CAST(:AN || '-01-15' AS DATE)), 0, :AN, 0, 0);
      K = K + 1;
    END
    I = I + 1;
  END
END)SQL")
        .arg(periodos);
}

// The statements share one transaction, and the time covers its start and commit, so a delete and
// the INSERT after it count as one load.
double ejecutarMedido(fb::Database &db, const QStringList &sentencias) {
    QElapsedTimer reloj;
    reloj.start();
    fb::Transaction tr(&db);
    tr.start();
    for (const QString &s : sentencias) db.executeImmediate(s, tr);
    tr.commit();
    return ahoraMs(reloj);
}

// A short text stands for the whole fact table, so two loads can be compared with ==. Amounts are
// rounded to two decimals, which hides the tiny differences that adding doubles in another order
// can leave.
QString resumenHechos(fb::Database &db) {
    fb::Transaction tr(&db);
    tr.start();
    QString r;
    {
        fb::Statement st(&db, &tr);
        st.prepare(QStringLiteral(
            "SELECT COUNT(*), SUM(HECHO_IMPCONCEPTO), SUM(HECHO_CONTADOR), SUM(HECHO_NUMLICENCIAS), "
            "COUNT(DISTINCT CONTABLE_CUENTA || '|' || GEOGRAFIA_COMUNIDAD) FROM OLAP_CONTRATOS_CONCEPTOS"));
        st.open();
        st.fetch();
        r = QStringLiteral("%1 filas, importe %2, contador %3, cantidad %4, %5 cuentas y comunidades")
                .arg(st.value(0).toLongLong())
                .arg(st.value(1).toDouble(), 0, 'f', 2)
                .arg(st.value(2).toLongLong())
                .arg(st.value(3).toDouble(), 0, 'f', 2)
                .arg(st.value(4).toLongLong());
        st.close();
    }
    tr.commit();
    return r;
}

int contarHechos(fb::Database &db) {
    fb::Transaction tr(&db);
    tr.start();
    int n = 0;
    {
        fb::Statement st(&db, &tr);
        st.prepare(QStringLiteral("SELECT COUNT(*) FROM OLAP_CONTRATOS_CONCEPTOS"));
        st.open();
        if (st.fetch()) n = st.value(0).toInt();
        st.close();
    }
    tr.commit();
    return n;
}

// The load procedure against the set-based statement on the same contracts, best of two rounds each.
void medirCargaDeHechos(int hechosPedidos) {
    tarvo::test::FreshDatabase base(true);
    auto db = base.attach();
    QElapsedTimer reloj;
    reloj.start();
    db->executeImmediate(sembrarContratos(hechosPedidos));
    for (const QString &s : analitica::SentenciasEsquemaAnalitica()) db->executeImmediate(s);
    std::printf("contratos para la carga de hechos en %.1f s\n", ahoraMs(reloj) / 1000);
    // Clears the years the INSERT ... SELECT is about to fill; without it the facts left by the
    // procedure would stay and be counted in the other summary.
    const QString borrar =
        QStringLiteral("DELETE FROM OLAP_CONTRATOS_CONCEPTOS WHERE TIEMPO_PERIODO_ANIO BETWEEN 1980 AND 2050");
    const QString procedimiento = QStringLiteral("EXECUTE PROCEDURE PR_CARGOLAP_CONTRATOS_CONCEPTOS(1980, 2050)");
    const QString conjunto = prueba_analitica::SqlHechosConjunto(1980, 2050);
    double carga = 1e300, insertSelect = 1e300;
    long long paginasCarga = 0, paginasConjunto = 0;
    QString resumenCarga, resumenConjunto;
    for (int vuelta = 0; vuelta < 2; ++vuelta) {
        long long p0 = tarvo::test::PaginasLeidas(*db);
        const double c = ejecutarMedido(*db, {procedimiento});
        long long p1 = tarvo::test::PaginasLeidas(*db);
        // The comma keeps both assignments under the if, so the page count belongs to the fastest
        // round and not to the last.
        if (c < carga) carga = c, paginasCarga = p1 - p0;
        resumenCarga = resumenHechos(*db);
        p0 = tarvo::test::PaginasLeidas(*db);
        const double i = ejecutarMedido(*db, {borrar, conjunto});
        p1 = tarvo::test::PaginasLeidas(*db);
        if (i < insertSelect) insertSelect = i, paginasConjunto = p1 - p0;
        resumenConjunto = resumenHechos(*db);
        std::printf("vuelta %d: carga de hechos %.0f ms, INSERT ... SELECT %.0f ms\n", vuelta + 1, c, i);
    }
    const int hechos = contarHechos(*db);
    std::printf(
        "carga de hechos: %.0f ms (%lld páginas leídas); INSERT ... SELECT: %.0f ms (%lld páginas leídas; "
        "%d hechos)\n",
        carga, paginasCarga, insertSelect, paginasConjunto, hechos);
    std::printf("carga: %s\nINSERT ... SELECT: %s\n", resumenCarga.toUtf8().constData(),
                resumenConjunto.toUtf8().constData());
    // Compares the summaries of the last round, not the facts row by row.
    std::printf("mismos hechos: %s\n", resumenCarga == resumenConjunto ? "sí" : "NO");
    // Below 1 the procedure is faster than the set-based statement: 900 ms against 1200 ms prints
    // 0.750.
    std::printf("proporción (carga de hechos / INSERT … SELECT): %.3f\n", carga / insertSelect);
    std::printf("hechos por segundo: %.0f\n", hechos / (carga / 1000));
    // The measuring connection is released before the dialog's reload works on the same database
    // through its path.
    db->detach();

    // The reload and the analysis as the user asks for them, the GUI thread watched meanwhile.
    const tarvo::test::TRecargaHechos r = tarvo::test::RecargarHechosComoElUsuario(base.path());
    if (!r.Abierta) return;
    std::printf("recarga de hechos y análisis desde el diálogo: %.1f s (%zu filas en la rejilla)\n", r.Ms / 1000,
                r.Filas);
    for (const QString &d : r.Dialogos) std::printf("diálogo: %s\n", d.toUtf8().constData());
    std::printf("hilo de la interfaz, espera más larga: %.0f ms\n", r.HuecoMs);
}

struct Medida {
    QString nombre;
    double ms = 0;
};

}  // namespace

int main(int argc, char **argv) {
    // Has to be set before QApplication is built, which picks the platform plugin; a value already
    // in the environment is kept, so the grid can also be watched on a screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    fb::setupEmbedded();
    QApplication app(argc, argv);
    // atoi gives 0 for text that is not a number, and max turns that, like any count under 1000,
    // into 1000 rows.
    const int filas = argc > 1 ? std::max(1000, atoi(argv[1])) : 225000;

    tarvo::test::ensureTemplate();
    medirCargaDeHechos(filas);
    tarvo::test::FreshDatabase base(false);
    auto db = base.attach();
    db->executeImmediate(analitica::SentenciasEsquemaAnalitica().first());
    QElapsedTimer reloj;
    reloj.start();
    db->executeImmediate(rellenar(filas));
    std::printf("tabla de hechos: %d filas x %d columnas en %.1f s\n", filas,
                int(analitica::ColumnasTablaHechos().size()), ahoraMs(reloj) / 1000);

    // The statement of the concept analysis over the whole table (every state), in its order.
    const QString select = analitica::TDatos::TextoAnaliticaConceptos() +
                           QStringLiteral("\nORDER BY TIEMPO_PERIODO_ANIO, TIEMPO_VTO_ANIO, CONTRATO_CODIGO ASC");
    // Stays open for the warm-up, the rounds and the GROUP BY, and is committed before the grid is
    // built, as the pivot then works from the column store.
    fb::Transaction tr(db.get());
    tr.start();
    auto abrir = [&](fb::Statement &st) {
        st.prepare(select);
        // The parameter is set between prepare, which makes it known, and open, which runs the
        // query. Company 1 is the one rellenar writes in each row, so the whole table is read.
        st.setParam(QStringLiteral("CONTRATO_IDEMPRESA"), 1);
        st.open();
    };
    // Once first, so that both measures find the pages in the cache.
    {
        fb::Statement st(db.get(), &tr);
        abrir(st);
        while (st.fetch()) {
        }
        st.close();
    }
    double lectura = 1e300, carga = 1e300;
    long long paginasLectura = 0, paginasCarga = 0;
    std::shared_ptr<pivot::ColumnStore> store;
    double memoriaCarga = 0;
    // A round runs the plain fetch and then the load on the same statement, and each keeps its own
    // best time, so a slow moment in one round does not decide the ratio printed at the end.
    for (int vuelta = 0; vuelta < 4; ++vuelta) {
        {
            const long long p0 = tarvo::test::PaginasLeidas(*db);
            fb::Statement st(db.get(), &tr);
            abrir(st);
            // Restarted after abrir, so prepare and open stay out of the time and only the fetches
            // count, as in the load below.
            reloj.restart();
            int n = 0;
            while (st.fetch()) ++n;
            const double ms = ahoraMs(reloj);
            st.close();
            if (ms < lectura) lectura = ms, paginasLectura = tarvo::test::PaginasLeidas(*db) - p0;
        }
        {
            // Frees the store of the round before, ahead of the first memory reading. Left alive,
            // it would be counted in antes and freed by the assignment below, and the growth would
            // come out near zero.
            store.reset();
            const double antes = memoriaMb();
            const long long p0 = tarvo::test::PaginasLeidas(*db);
            fb::Statement st(db.get(), &tr);
            abrir(st);
            reloj.restart();
            store = pivot::ColumnStore::fromStatement(st);
            const double ms = ahoraMs(reloj);
            if (ms < carga) carga = ms, paginasCarga = tarvo::test::PaginasLeidas(*db) - p0;
            // The largest growth counts, since a later round can reuse memory the process already
            // holds and show little or none.
            memoriaCarga = std::max(memoriaCarga, memoriaMb() - antes);
        }
    }
    std::printf(
        "lectura simple: %.0f ms (%lld páginas leídas); carga en columnas: %.0f ms (%lld páginas leídas; %d "
        "filas, %.1f MB en columnas, %.1f MB más de memoria residente)\n",
        lectura, paginasLectura, carga, paginasCarga, store->rowCount(),
        double(store->memoryBytes()) / (1024.0 * 1024.0), memoriaCarga);

    // Firebird's GROUP BY of the starting layout: period, due-date year and concept, fourteen facts.
    QStringList sumas;
    for (const char *h : {"HECHO_IMPCONCEPTO", "HECHO_NUMLICENCIAS"})
        sumas << QStringLiteral("SUM(%1)").arg(QLatin1String(h));
    for (int m = 1; m <= 12; ++m) sumas << QStringLiteral("SUM(HECHO_MES%1)").arg(m, 2, 10, QLatin1Char('0'));
    const QString agrupar =
        QStringLiteral(
            "SELECT TIEMPO_PERIODO_ANIO, TIEMPO_VTO_ANIO, CONCEPTO_NOMBRE, %1 FROM OLAP_CONTRATOS_CONCEPTOS "
            "WHERE (CONTRATO_IDEMPRESA = 1) "
            "GROUP BY TIEMPO_PERIODO_ANIO, TIEMPO_VTO_ANIO, CONCEPTO_NOMBRE")
            .arg(sumas.join(QStringLiteral(", ")));
    double groupBy = 1e300;
    long long paginasGroupBy = 0;
    int grupos = 0;
    for (int vuelta = 0; vuelta < 3; ++vuelta) {
        const long long p0 = tarvo::test::PaginasLeidas(*db);
        fb::Statement st(db.get(), &tr);
        // Prepare and open are inside the time here, unlike in the fetch rounds, so the sorting
        // and grouping are counted at whichever step the server does them.
        reloj.restart();
        st.prepare(agrupar);
        st.open();
        grupos = 0;
        while (st.fetch()) ++grupos;
        st.close();
        const double ms = ahoraMs(reloj);
        if (ms < groupBy) groupBy = ms, paginasGroupBy = tarvo::test::PaginasLeidas(*db) - p0;
    }
    tr.commit();
    std::printf("GROUP BY de Firebird: %.0f ms (%d grupos, %lld páginas leídas; la reagregación no lee la base)\n",
                groupBy, grupos, paginasGroupBy);

    // The concept analysis' grid, its fields as the window makes them, expanded like the GROUP BY.
    pivot::PivotGrid grid;
    analitica::ConfigurarPivoteConceptos(grid);
    grid.resize(1600, 900);
    // repaint() does nothing on a hidden widget, so the grid must be shown for the repaint times
    // to mean anything; the fixed size keeps the painted area the same from run to run.
    grid.show();
    grid.setStore(store);
    grid.expandAll(pivot::Area::Row);
    // Delivers the pending show and layout events now, so that they are not charged to the first
    // measured change.
    QCoreApplication::processEvents();
    std::printf("líneas de la rejilla: %zu (grupos de Firebird: %d)\n", grid.result()->rows().lines.size(), grupos);

    pivot::PivotEngine &motor = grid.engine();
    std::vector<Medida> medidas;
    double repintado = 0;
    // Runs the change three times and reads the engine's own time for the last calculation right
    // after each, so a change must have caused its calculation by the time cambio returns. The
    // repaint is timed apart: the body and both headers are painted at once with repaint(), since
    // update() would only queue them, and the model's reset time is added. For each change the
    // best round is kept; repintado then keeps the worst of those bests, so bests of 4, 9 and 6 ms
    // give 9.
    auto medir = [&](const QString &nombre, const std::function<void()> &cambio) {
        double mejor = 1e300, mejorRepintado = 1e300;
        for (int vuelta = 0; vuelta < 3; ++vuelta) {
            cambio();
            mejor = std::min(mejor, motor.lastComputeMs());
            reloj.restart();
            grid.view()->viewport()->repaint();
            grid.view()->horizontalHeader()->viewport()->repaint();
            grid.view()->verticalHeader()->viewport()->repaint();
            mejorRepintado = std::min(mejorRepintado, grid.model()->lastResetMs() + ahoraMs(reloj));
        }
        medidas.push_back({nombre, mejor});
        repintado = std::max(repintado, mejorRepintado);
        std::printf("  %s: %.1f ms, reinicio del modelo y repintado %.1f ms\n", nombre.toUtf8().constData(), mejor,
                    mejorRepintado);
    };
    // Turns round on each call. Three rounds take the field to the columns, back to the filter
    // area and to the columns again, so ida is false afterwards and the contract type stays among
    // the columns for the measures that follow.
    bool ida = true;
    pivot::Field *tipo = grid.field(QStringLiteral("CONTRATO_TIPO_NOM"));
    medir(QStringLiteral("mover un campo a las columnas"), [&] {
        tipo->setArea(ida ? pivot::Area::Column : pivot::Area::Filter);
        ida = !ida;
    });
    pivot::Field *provincia = grid.field(QStringLiteral("GEOGRAFIA_PROVINCIA"));
    // Each round swaps between leaving out "Provincia 7" and no filter. Starting without a filter,
    // three rounds end with the province left out, so the next measures work on the filtered
    // facts.
    medir(QStringLiteral("filtrar una provincia"), [&] {
        provincia->setFilterExcluded(
            provincia->hasFilter() ? QSet<QString>() : QSet<QString>{pivot::valueKey(QStringLiteral("Provincia 7"))});
    });
    // ida comes in false from the first measure, so the rounds expand, collapse and expand.
    medir(QStringLiteral("plegar y desplegar las filas"), [&] {
        if (ida)
            grid.collapseAll(pivot::Area::Row);
        else
            grid.expandAll(pivot::Area::Row);
        ida = !ida;
    });
    grid.expandAll(pivot::Area::Row);
    medir(QStringLiteral("elegir los hechos"), [&] {
        // The five switches are grouped because lastComputeMs tells only of the last calculation;
        // if each setVisible brought its own, the time read would cover one field instead of the
        // whole choice.
        motor.beginUpdate();
        for (const char *h : {"HECHO_SEMESTRE1", "HECHO_SEMESTRE2", "HECHO_MES01", "HECHO_MES02", "HECHO_MES03"}) {
            pivot::Field *f = grid.field(QLatin1String(h));
            f->setVisible(!f->visible());
        }
        motor.endUpdate();
    });
    double reagregacion = 0;
    // The slowest kind of change stands for them all: 12, 30, 8 and 20 ms give 30, which against a
    // GROUP BY of 600 ms prints 0.050.
    for (const Medida &m : medidas) reagregacion = std::max(reagregacion, m.ms);
    std::printf("reinicio del modelo y repintado: %.1f ms\n", repintado);
    // Takes the larger of two figures, since resident memory may not grow when the process reuses
    // pages it already holds, and memoriaMb shows no growth where statm cannot be read.
    std::printf("memoria de la carga: %.1f MB\n",
                std::max(memoriaCarga, double(store->memoryBytes()) / (1024.0 * 1024.0)));
    std::printf("proporción (reagregación / GROUP BY): %.3f\n", reagregacion / groupBy);
    std::printf("reagregación: %.1f ms\n", reagregacion);
    // A ratio near 1 means that building the columns costs little beyond fetching the rows.
    std::printf("proporción (carga / lectura): %.3f\n", carga / lectura);
    return 0;
}
