// The fact load written as one set-based INSERT ... SELECT: every due date not
// returned shares its amount among its period's lines (base + base * the
// percentage of its difference to T / n), summed by line, year and month; the
// counter on each period's lowest line number; the account from the first of
// the customer's, its VAT regime's, the billing article's, the activity and
// series', the family's and activity's, the company's. The benchmark measures
// the load procedure against it; the tests check that both leave the same rows.
#pragma once

#include "analitica/ModuloSesion.h"

#include <QMap>
#include <QString>
#include <QStringList>

namespace prueba_analitica {

// Declared ahead because SqlHechosConjunto calls it before its definition. Valores are the
// finished "expression AS column" texts and PorLineaYAnio the select grouped by line and due year,
// which it wraps under the alias M. An expression may therefore name only M's columns or the
// aliases that its joins define.
inline QString SelectHechosConjunto(const QStringList &Valores, const QString &PorLineaYAnio);

// The statement for the period years Desde..Hasta (after the same DELETE as the procedure's).
inline QString SqlHechosConjunto(int Desde, int Hasta) {
    QStringList meses;
    // Turns the months into twelve columns of one row: a part goes to the column of its due month
    // and counts 0 in the other eleven. A part due in March feeds M3 only.
    for (int m = 1; m <= 12; ++m) meses << QStringLiteral("SUM(IIF(P.MES = %1, P.PARTE, 0)) AS M%1").arg(m);
    // Per line and due date: n, the two totals of the difference and the base.
    const QString porVencimiento =
        QStringLiteral(
            "SELECT L.IDCONTRATOSLINEASALBARAN, L.IDCONTRATOSFICHA, L.IDARTICULO, L.CANTIDAD, L.ORDEN, L.DETALLAR, "
            "EXTRACT(YEAR FROM V.FECHAVENCIMIENTO) AS ANIOVTO, EXTRACT(MONTH FROM V.FECHAVENCIMIENTO) AS MES, "
            "COALESCE(V.IMPORTE, 0) AS A, COALESCE(L.IMPORTELINEA, 0) / IIF(V.N = 0 OR F.TOTALPORVENCIMIENTOSN = 1, 1, "
            "V.N) AS BASE, "
            "IIF(V.N = 0 OR F.TOTALPORVENCIMIENTOSN = 1, 1, V.N) AS NP, "
            "IIF(COALESCE(F.TOTALALBARAN, 0) = 0, 1, F.TOTALALBARAN) AS TT, "
            "IIF(COALESCE(F.TOTALALBARAN, 0) = 0 AND V.ORDENVTO = 1, 0, IIF(COALESCE(F.TOTALALBARAN, 0) = 0, 1, "
            "F.TOTALALBARAN)) AS TD "
            "FROM (SELECT LL.IDCONTRATOSLINEASALBARAN, LL.IDCONTRATOSFICHA, LL.IDARTICULO, LL.CANTIDAD, "
            "LL.IMPORTELINEA, "
            "  COALESCE(LL.DETALLARENFACTURASN, 0) AS DETALLAR, ROW_NUMBER() OVER (PARTITION BY LL.IDCONTRATOSFICHA "
            "  ORDER BY LL.NUMEROLINEA NULLS LAST, LL.IDCONTRATOSLINEASALBARAN) AS ORDEN FROM CONTRATOSLINEASALBARAN "
            "LL) L "
            "JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = L.IDCONTRATOSFICHA "
            "JOIN (SELECT VV.IDCONTRATOSFICHA, VV.FECHAVENCIMIENTO, VV.IMPORTE, COUNT(*) OVER (PARTITION BY "
            "VV.IDCONTRATOSFICHA) AS N, "
            "  ROW_NUMBER() OVER (PARTITION BY VV.IDCONTRATOSFICHA ORDER BY VV.FECHAVENCIMIENTO, "
            "VV.IDCONTRATOSVENCIMIENTOS) AS ORDENVTO "
            "  FROM CONTRATOSVENCIMIENTOS VV WHERE VV.DEVUELTO = 0) V ON V.IDCONTRATOSFICHA = L.IDCONTRATOSFICHA "
            "WHERE F.ANIO BETWEEN %1 AND %2")
            .arg(Desde)
            .arg(Hasta);
    // PARTE corrects BASE by how far the due amount departs from an even share. A 300 line in a
    // 1200 period with three due dates has BASE 100 and an even share of 400; a due date of 500 is
    // 25 % above it, so PARTE is 125. With a zero total the divisor becomes 1, and TD is 0 on the
    // first due date only: if the amounts are zero too, the first takes BASE and the others 0. Y
    // is a window count over the grouped rows, so it gives the line's number of due years, not of
    // due dates.
    const QString porLineaYAnio =
        QStringLiteral(
            "SELECT P.IDCONTRATOSLINEASALBARAN, P.IDCONTRATOSFICHA, P.IDARTICULO, P.CANTIDAD, P.ORDEN, P.DETALLAR, "
            "P.ANIOVTO, COUNT(*) OVER (PARTITION BY P.IDCONTRATOSLINEASALBARAN) AS Y, %1 FROM (SELECT Q.*, "
            "Q.BASE + Q.BASE * ((Q.A - Q.TD / Q.NP) / (Q.TT / Q.NP) * 100) / 100 AS PARTE FROM (%2) Q) P "
            "GROUP BY P.IDCONTRATOSLINEASALBARAN, P.IDCONTRATOSFICHA, P.IDARTICULO, P.CANTIDAD, P.ORDEN, P.DETALLAR, "
            "P.ANIOVTO")
            .arg(meses.join(QStringLiteral(", ")), porVencimiento);
    // NULLIF turns an empty account into NULL so that COALESCE goes on to the next source; without
    // it a blank would win. The order is the rule: the row for activity, series and family comes
    // before the one whose FAMILIA is NULL, and '7000000000' is used when no source has an
    // account. FIRST 1 keeps each subselect to a single value. AF is the article billed, which may
    // be the period's main article instead of the line's own, and FAF and ACF are reached through
    // AF, not through A.
    const QString cuenta = QStringLiteral(
        "COALESCE(NULLIF(CL.CTA_ESPECIFICA_VTAS_CUENTA, ''), NULLIF(RI.CTA_ESPECIFICA_VTAS_CUENTA, ''), "
        "NULLIF(AF.CUENTACONTABLE, ''), NULLIF((SELECT FIRST 1 S.CUENTAVENTAS FROM ACTIVIDADSERIE S WHERE S.ACTIVIDAD "
        "= "
        "FAF.ACTIVIDAD AND S.SERIE = F.IDSERIE AND S.FAMILIA = AF.FAMILIA), ''), NULLIF((SELECT FIRST 1 S.CUENTAVENTAS "
        "FROM "
        "ACTIVIDADSERIE S WHERE S.ACTIVIDAD = FAF.ACTIVIDAD AND S.SERIE = F.IDSERIE AND S.FAMILIA IS NULL), ''), "
        "NULLIF(FAF.CUENTAVENTAS, ''), NULLIF(ACF.CUENTAVENTAS, ''), NULLIF(E.CUENTAVENTAS, ''), '7000000000')");
    // Each fact column from the joined rows, in the table's order.
    QMap<QString, QString> origen = {
        {QStringLiteral("TIEMPO_PERIODO_ANIO"), QStringLiteral("F.ANIO")},
        {QStringLiteral("TIEMPO_VTO_ANIO"), QStringLiteral("M.ANIOVTO")},
        {QStringLiteral("GEOGRAFIA_PAIS"), QStringLiteral("SUBSTRING(CL.PAIS FROM 1 FOR 25)")},
        {QStringLiteral("GEOGRAFIA_COMUNIDAD"), QStringLiteral("PR.COMUNIDAD")},
        {QStringLiteral("GEOGRAFIA_PROVINCIA"), QStringLiteral("SUBSTRING(CL.PROVINCIA FROM 1 FOR 25)")},
        {QStringLiteral("GEOGRAFIA_CODPOSTAL"), QStringLiteral("CL.CODIGOPOSTAL")},
        {QStringLiteral("CONTRATO_CODIGO"), QStringLiteral("C.CODIGO")},
        {QStringLiteral("CONTRATO_NOMBRE"), QStringLiteral("C.NOMBRE")},
        {QStringLiteral("CONTRATO_FORMA"),
         QStringLiteral(
             "CASE F.FORMACONTRATO WHEN 0 THEN 'INTEGRAL' WHEN 1 THEN IIF(F.HORAS_TIPOCONTRATO = 0, 'POR HORAS', "
             "'POR BONOS/PUNTOS') WHEN 2 THEN 'POR CASOS' WHEN 3 THEN 'COBERTURA' WHEN 4 THEN 'MIXTO' ELSE '' END")},
        {QStringLiteral("CONTRATO_CANCELADO"), QStringLiteral("COALESCE(F.CANCELACION_EN_PERIODO, 0)")},
        {QStringLiteral("CONTRATO_CANCELADO_TEXTO"),
         QStringLiteral("IIF(COALESCE(F.CANCELACION_EN_PERIODO, 0) = 0, 'NO CANCELADO', 'SI CANCELADO')")},
        {QStringLiteral("CONTRATO_IDEMPRESA"), QStringLiteral("T.EMPRESA")},
        {QStringLiteral("CONCEPTO_CODIGO"), QStringLiteral("A.CODIGO")},
        {QStringLiteral("CONCEPTO_NOMBRE"), QStringLiteral("A.NOMBRE")},
        {QStringLiteral("CLIENTE_CODIGO"), QStringLiteral("CL.CODIGO")},
        {QStringLiteral("CLIENTE_NOMBRE"), QStringLiteral("SUBSTRING(CL.NOMBRE FROM 1 FOR 50)")},
        {QStringLiteral("CONTABLE_CODFACTURACION"), QStringLiteral("AF.CODIGO")},
        {QStringLiteral("CONTABLE_CUENTA"), cuenta},
        {QStringLiteral("HECHO_NUMLICENCIAS"), QStringLiteral("COALESCE(M.CANTIDAD, 0) / M.Y")},
        {QStringLiteral("HECHO_CONTADOR"), QStringLiteral("IIF(M.ORDEN = 1, 1, 0)")},
    };
    // Column prefix to join alias, for the dimensions that fill a code and a name column. Each
    // alias has to exist in SelectHechosConjunto with CODIGO and NOMBRE. The family and activity
    // here are FA and AC, those of the line's own article, so they can differ from the ones that
    // decide the account.
    const QMap<QString, QString> codigoNombre = {{QStringLiteral("GEOGRAFIA_ZONA"), QStringLiteral("Z")},
                                                 {QStringLiteral("CONTRATO_TIPO"), QStringLiteral("T")},
                                                 {QStringLiteral("CONTRATO_LINPRODUCTO"), QStringLiteral("LP")},
                                                 {QStringLiteral("CONTRATO_RESPONSABLE"), QStringLiteral("AR")},
                                                 {QStringLiteral("CONTRATO_AGENTEVENTA"), QStringLiteral("AV")},
                                                 {QStringLiteral("CONTRATO_FORMAPAGO"), QStringLiteral("FP")},
                                                 {QStringLiteral("CONTRATO_ALMACEN"), QStringLiteral("AL")},
                                                 {QStringLiteral("CONCEPTO_ACTIVIDAD"), QStringLiteral("AC")},
                                                 {QStringLiteral("CONCEPTO_FAMILIA"), QStringLiteral("FA")},
                                                 {QStringLiteral("CONCEPTO_GRUPO"), QStringLiteral("GF")},
                                                 {QStringLiteral("CONCEPTO_MARCA"), QStringLiteral("MA")},
                                                 {QStringLiteral("CONCEPTO_GAMA"), QStringLiteral("GA")},
                                                 {QStringLiteral("CLIENTE_RESPONSABLE"), QStringLiteral("CR")},
                                                 {QStringLiteral("CLIENTE_AGENTEVENTA"), QStringLiteral("CA")},
                                                 {QStringLiteral("CLIENTE_GRUPO"), QStringLiteral("GC")},
                                                 {QStringLiteral("CLIENTE_SUBGRUPO"), QStringLiteral("SG")},
                                                 {QStringLiteral("CLIENTE_TIPO"), QStringLiteral("TC")}};
    for (auto it = codigoNombre.cbegin(); it != codigoNombre.cend(); ++it) {
        // GEOGRAFIA_ZONA, for instance, gives GEOGRAFIA_ZONA_COD from Z.CODIGO and
        // GEOGRAFIA_ZONA_NOM from Z.NOMBRE.
        origen[it.key() + QStringLiteral("_COD")] = it.value() + QStringLiteral(".CODIGO");
        origen[it.key() + QStringLiteral("_NOM")] = it.value() + QStringLiteral(".NOMBRE");
    }
    // Month m sits at index m - 1; the half-year and quarter slices below depend on that order.
    QStringList todos;
    for (int m = 1; m <= 12; ++m) {
        // The fact column has a two-digit month and the inner alias does not: HECHO_MES03 reads
        // M.M3.
        origen[QStringLiteral("HECHO_MES%1").arg(m, 2, 10, QLatin1Char('0'))] = QStringLiteral("M.M%1").arg(m);
        todos << QStringLiteral("M.M%1").arg(m);
    }
    // A plain sum is enough because no month is NULL: the amounts are coalesced and a month
    // without due dates is 0. One NULL term would make the whole total NULL.
    origen[QStringLiteral("HECHO_IMPCONCEPTO")] = todos.join(QLatin1Char('+'));
    origen[QStringLiteral("HECHO_SEMESTRE1")] = todos.mid(0, 6).join(QLatin1Char('+'));
    origen[QStringLiteral("HECHO_SEMESTRE2")] = todos.mid(6, 6).join(QLatin1Char('+'));
    // Quarter t + 1 starts at index 3t: t = 1 takes M4, M5 and M6 for HECHO_TRIMESTRE2.
    for (int t = 0; t < 4; ++t)
        origen[QStringLiteral("HECHO_TRIMESTRE%1").arg(t + 1)] = todos.mid(t * 3, 3).join(QLatin1Char('+'));
    // The account is worked out once per row, in the inner select; its prefixes outside.
    origen[QStringLiteral("CONTABLE_CUENTAMAYOR3")] = QStringLiteral("NULL");
    origen[QStringLiteral("CONTABLE_CUENTAMAYOR5")] = QStringLiteral("NULL");
    // Three lists filled in step, one entry per table column: the target names, the inner values
    // and the outer values. INSERT pairs its columns with the select by position, so an entry
    // added to one list must be added to the others.
    QStringList columnas, valores, fuera;
    for (const auto &c : analitica::ColumnasTablaHechos()) {
        columnas << c.first;
        // A table column with no entry in origen is loaded as NULL without any error, so a new
        // fact column needs its source added above.
        valores << origen.value(c.first, QStringLiteral("NULL")) + QStringLiteral(" AS ") + c.first;
        // The outer select cuts the prefixes from the account already worked out, and passes the
        // rest through by name. The default '7000000000' gives '700' and '70000'.
        fuera << (c.first == QLatin1String("CONTABLE_CUENTAMAYOR3")
                      ? QStringLiteral("SUBSTRING(X.CONTABLE_CUENTA FROM 1 FOR 3)")
                  : c.first == QLatin1String("CONTABLE_CUENTAMAYOR5")
                      ? QStringLiteral("SUBSTRING(X.CONTABLE_CUENTA FROM 1 FOR 5)")
                      : QStringLiteral("X.") + c.first);
    }
    // The three texts go in with one arg call, which replaces the markers in a single pass and
    // does not look for markers inside the inserted SQL.
    return QStringLiteral("INSERT INTO OLAP_CONTRATOS_CONCEPTOS (%1) SELECT %2 FROM (%3) X")
        .arg(columnas.join(QStringLiteral(", ")), fuera.join(QStringLiteral(", ")),
             SelectHechosConjunto(valores, porLineaYAnio));
}

// The inner select of the statement above: the fact columns as named values.
inline QString SelectHechosConjunto(const QStringList &Valores, const QString &PorLineaYAnio) {
    // The inner joins drop a line whose period, contract, type, customer or article is missing;
    // the left joins keep it with NULLs. The community is looked up over the distinct provinces,
    // and the join uses a key because NULL never equals NULL: a missing province becomes 'N' and
    // any other gets a 'V' in front, so the two cannot collide. AF is the period's main article
    // when DETALLARALBARANSN is 0, or when it is 2 and the line is not marked for detail;
    // otherwise it is the line's article.
    return QStringLiteral(
               "SELECT %1 FROM (%2) M "
               "JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = M.IDCONTRATOSFICHA "
               "JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA "
               "JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS JOIN CLIENTES CL ON CL.IDCLIENTES = "
               "C.IDCLIENTE "
               "JOIN ARTICULOS A ON A.IDARTICULOS = M.IDARTICULO "
               "JOIN (SELECT D.CLAVE, F_BUSCARCOMUNIDAD(D.PROVINCIA) AS COMUNIDAD FROM (SELECT DISTINCT PROVINCIA, "
               "  IIF(PROVINCIA IS NULL, 'N', 'V' || PROVINCIA) AS CLAVE FROM CLIENTES) D) PR "
               "  ON PR.CLAVE = IIF(CL.PROVINCIA IS NULL, 'N', 'V' || CL.PROVINCIA) "
               "LEFT JOIN CONTRATOSLINEAPRODUCTO LP ON LP.IDCONTRATOSLINEAPRODUCTO = C.IDCONTRATOSLINEAPRODUCTO "
               "LEFT JOIN ZONAS Z ON Z.IDZONAS = CL.ZONA "
               "LEFT JOIN AGENTESVENTA AR ON AR.IDAGENTESVENTA = F.IDAGENTESVENTARESPONSABLECNT "
               "LEFT JOIN AGENTESVENTA AV ON AV.IDAGENTESVENTA = F.IDAGENTESVENTA "
               "LEFT JOIN FORMASPAGO FP ON FP.IDFORMASPAGO = F.IDFORMAPAGO LEFT JOIN ALMACENES AL ON AL.IDALMACENES = "
               "F.IDALMACENFICHA "
               "LEFT JOIN FAMILIASARTICULOS FA ON FA.IDFAMILIASARTICULOS = A.FAMILIA "
               "LEFT JOIN ACTIVIDADESARTICULOS AC ON AC.IDACTIVIDADESARTICULOS = FA.ACTIVIDAD "
               "LEFT JOIN GRUPOSFAMILIAS GF ON GF.IDGRUPOSFAMILIAS = FA.GRUPOFAMILIA LEFT JOIN MARCAS MA ON "
               "MA.IDMARCAS = A.MARCA "
               "LEFT JOIN GAMAS GA ON GA.IDGAMAS = A.GAMA LEFT JOIN AGENTESVENTA CR ON CR.IDAGENTESVENTA = "
               "CL.AGENTE_RESPONSABLECTA "
               "LEFT JOIN AGENTESVENTA CA ON CA.IDAGENTESVENTA = CL.AGENTEVENTA "
               "LEFT JOIN GRUPOSCLIENTES GC ON GC.IDGRUPOSCLIENTES = CL.GRUPOCLIENTES "
               "LEFT JOIN SUBGRUPOSCLIENTES SG ON SG.IDSUBGRUPOSCLIENTES = CL.SUBGRUPOCLIENTES "
               "LEFT JOIN TIPOSCLIENTES TC ON TC.IDTIPOSCLIENTES = CL.TIPOCLIENTE "
               "LEFT JOIN REGIMENESIVA RI ON RI.IDREGIMENESIVA = CL.REGIMENIVA "
               "LEFT JOIN ARTICULOS AF ON AF.IDARTICULOS = IIF(F.DETALLARALBARANSN = 0 OR (F.DETALLARALBARANSN = 2 AND "
               "  M.DETALLAR = 0), F.IDARTICULOPRINCIPAL, M.IDARTICULO) "
               "LEFT JOIN FAMILIASARTICULOS FAF ON FAF.IDFAMILIASARTICULOS = AF.FAMILIA "
               "LEFT JOIN ACTIVIDADESARTICULOS ACF ON ACF.IDACTIVIDADESARTICULOS = FAF.ACTIVIDAD "
               "LEFT JOIN EMPRESAS E ON E.IDEMPRESAS = T.EMPRESA")
        .arg(Valores.join(QStringLiteral(", ")), PorLineaYAnio);
}

}  // namespace prueba_analitica
