// The query, billing, CPI and distribution datasets: design statements that
// their windows rewrite before opening, and the memory lists they fill.
#include "modulo/datos/ModuloDatosComunes.h"

#include "modulo/conexion/Varios.h"

namespace {

// Gives a query its object name and its design statement in one step. No open is asked for here,
// so a mistyped table or column in one of these texts only shows when a window opens the query,
// not when the module is built.
void Texto(TqvIBQuery &q, const char *nombre, const QString &sql) {
    q.setName(QLatin1String(nombre));
    // The whole text is replaced, so calling this again for the same query leaves nothing of the
    // earlier statement.
    q.sql().setText(sql);
}

// Restriction of every query window: the working company, contracts not deleted.
const char *const kEmpresaNoBorrado = "T.EMPRESA = :EMPRESA AND C.BORRADO = 0";

// The customer's columns carry aliases because the contract brings its own CODIGO and NOMBRE
// unrenamed into the same select. The fragment expects CLIENTES to be joined as CL. The aliases
// are also field names elsewhere: CabeceraDeIPC looks up RAZONSOCIALCLIENTE, DIRECCIONCLIENTE and
// NIFCLIENTES (plural) in the memory list, so renaming one here means renaming it in ipcComunes
// and in that method too.
const char *const kClienteColumnas =
    "CL.NOMBRE AS NOMBRECLIENTE, CL.CODIGO AS CODIGOCLIENTE, CL.RAZONSOCIAL AS RAZONSOCIALCLIENTE,\n"
    "  CL.DIRECCION AS DIRECCIONCLIENTE, CL.LOCALIDAD AS LOCALIDADCLIENTE, CL.CODIGOPOSTAL AS CODIGOPOSTALCLIENTE,\n"
    "  CL.PROVINCIA AS PROVINCIACLIENTE, CL.TELEFONO1 AS TELEFONOCLIENTE, CL.NIF AS NIFCLIENTES";

// The contract keeps the plain names, so in a result built with this fragment CODIGO, NOMBRE and
// OBSERVACIONES belong to the contract, never to the customer or the type. It expects
// CONTRATOSCABECERA to be joined as C, and has no comma at either end: whoever joins it to other
// columns supplies the separators.
const char *const kCabeceraColumnas =
    "C.IDCONTRATOSCABECERA, C.IDCONTRATOSTIPOS, C.IDCLIENTE, C.CODIGO, C.NOMBRE, C.FECHAFIRMA,\n"
    "  C.FECHACANCELACION, C.CANCELADO, C.BORRADO, C.OBSERVACIONES, C.FECHAALTA, C.FECHAMODIFICACION,\n"
    "  C.USUARIOALTA, C.USUARIOMODIFICACION";

// Turns a literal into a QString so that the pieces of a statement can be joined with +, which two
// character pointers do not allow. Reading it as UTF-8 keeps accented letters intact if a text has
// them.
QString L(const char *s) { return QString::fromUtf8(s); }

// The head of the contract lists of the planning, renewal and CPI windows: the
// type, the contract and its customer.
QString SelectTipoCabeceraCliente() {
    // Stops right after the last customer column, without comma or FROM. A caller with more
    // columns therefore starts its own text with a comma, as qVenciPlanningAnual does with ",
    // F.ANIO", and one without starts with a line break and FROM, as qConsultasRenovacion does.
    // The FROM part has to define the aliases T, C and CL.
    return L("SELECT T.CODIGO AS CODIGOTIPOCONTRATO, T.NOMBRE AS NOMBRETIPOCONTRATO, ") + L(kCabeceraColumnas) +
           L(",\n  ") + L(kClienteColumnas);
}

// The customer and the type of the contract C.
const char *const kClienteYTipo =
    "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE\n"
    "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n";

}  // namespace

// Sets the statements of the customer, article, due-date, planning, distribution and renewal
// windows, plus the check on cancellations. Values such as the company and the years stay as named
// parameters, to be bound before each open. Since the windows rewrite these texts, the aliases C,
// F, V, L, T and CL are part of the contract with them: a condition added by a window stops
// working if its alias changes here.
void TDatosComunes::DisenarConsultas() {
    // One row per contract and period, not per contract: a contract with periods 2023 and 2024
    // appears twice, each with its own Periodo and Importe. The left join keeps a contract that
    // has no period yet, as a single row with both of them null.
    Texto(qConsultasClientes, "qConsultasClientes",
          L("SELECT ") + L(kClienteColumnas) + L(",\n  ") + L(kCabeceraColumnas) +
              L(",\n  T.CODIGO AS CodigoTipoContrato, T.NOMBRE AS NombreTipoContrato,\n"
                "  F.ANIO AS Periodo, F.TOTALALBARAN AS Importe\n"
                "FROM CONTRATOSCABECERA C\n"
                "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE\n"
                "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
                "  LEFT JOIN CONTRATOSFICHA F ON F.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA\n"
                "WHERE ") +
              L(kEmpresaNoBorrado) + L("\nORDER BY CL.CODIGO"));
    // One row per article line of a period. Importe is the total of the whole period, repeated on
    // each of its lines, so adding it up over the rows counts it several times: a period of 300
    // with three lines would add up to 900. The inner joins leave out a line whose article is no
    // longer in ARTICULOS.
    Texto(qConsultasClientesConceptos, "qConsultasClientesConceptos",
          L("SELECT L.IDCONTRATOSLINEASALBARAN, L.IDCONTRATOSFICHA, L.IDARTICULO, L.NOMBREARTICULO, L.CANTIDAD,\n"
            "  L.PRECIO, L.ANIO, L.IDALMACENLINEA, A.CODIGO AS CODIGOARTICULO, ") +
              L(kClienteColumnas) + L(",\n  ") + L(kCabeceraColumnas) +
              L(",\n  T.CODIGO AS CODIGOTIPOCONTRATO, T.NOMBRE AS NOMBRETIPOCONTRATO, F.TOTALALBARAN AS Importe\n"
                "FROM CONTRATOSLINEASALBARAN L\n"
                "  INNER JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = L.IDCONTRATOSFICHA\n"
                "  INNER JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
                "  INNER JOIN ARTICULOS A ON A.IDARTICULOS = L.IDARTICULO\n"
                "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE\n"
                "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
                "WHERE ") +
              L(kEmpresaNoBorrado));
    // The same lines seen from the article. The joins are left ones, but the conditions undo most
    // of that: a contract without periods or without lines has a null L.IDARTICULO and drops out,
    // and a contract without a type fails T.EMPRESA. A line whose article row is gone does stay,
    // with a null CodigoArticulo. Ordering by article, then year, then customer keeps the rows of
    // an article together for grouping.
    Texto(qConsultasConceptosClientes, "qConsultasConceptosClientes",
          L("SELECT A.CODIGO AS CodigoArticulo, L.NOMBREARTICULO, CL.CODIGO AS CodigoCliente,\n"
            "  CL.NOMBRE AS NombreCliente, CL.NIF AS NifCliente, F.ANIO AS CONTRATOANIO, L.IMPORTELINEA,\n"
            "  L.OBSERVACIONES, A.NOMBRE AS NOMBREARTICULOKELVO, C.IDCLIENTE, L.IDARTICULO,\n"
            "  L.IDCONTRATOSLINEASALBARAN, L.IDCONTRATOSFICHA, L.NUMEROLINEA, L.CANTIDAD, L.PRECIO, L.DESCUENTO,\n"
            "  L.ANIO, C.IDCONTRATOSCABECERA, L.IDALMACENLINEA\n"
            "FROM CONTRATOSCABECERA C\n"
            "  LEFT JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
            "  LEFT JOIN CONTRATOSFICHA F ON F.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA\n"
            "  LEFT JOIN CONTRATOSLINEASALBARAN L ON L.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA\n"
            "  LEFT JOIN ARTICULOS A ON A.IDARTICULOS = L.IDARTICULO\n"
            "  LEFT JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE\n"
            "WHERE ") +
              L(kEmpresaNoBorrado) +
              L(" AND L.IDARTICULO IS NOT NULL\n"
                "ORDER BY A.CODIGO, F.ANIO, C.IDCLIENTE"));
    // Shared by the two due-date queries below, which must define V, C, CL and T. It carries two
    // different years: ANIOVENCIMIENTO comes from the due date itself, PERIODOCONTRATO from the
    // year stored with it. A due date of 10 January 2025 that belongs to period 2024 gives 2025
    // and 2024, so a filter by year has to pick the right one.
    const QString vencimientoColumnas =
        L("EXTRACT(YEAR FROM V.FECHAVENCIMIENTO) AS ANIOVENCIMIENTO, C.CODIGO AS CODIGOCONTRATO,\n"
          "  C.NOMBRE AS NOMBRECONTRATO, V.FECHAVENCIMIENTO, V.IMPORTE, V.FACTURADO, V.CONFIRMADO,\n"
          "  V.ANIO AS PERIODOCONTRATO, CL.CODIGO AS CODIGOCLIENTE, CL.NOMBRE AS NOMBRECLIENTE,\n"
          "  V.IDCONTRATOSVENCIMIENTOS, V.IDCONTRATOSFICHA, V.IDALBARAN, V.OBSERVACIONES, C.IDCONTRATOSCABECERA,\n"
          "  C.IDCLIENTE, C.IDCONTRATOSTIPOS, T.CODIGO AS TIPOCONTRATO");
    // Payment method and series are those of the period, not of the customer, and may be null
    // without losing the due date. The test on V.IDCONTRATOSVENCIMIENTOS removes the rows that the
    // left joins make for contracts without periods and for periods without due dates; without it
    // they would show as lines with no date or amount.
    Texto(qConsultasVencimientos, "qConsultasVencimientos",
          L("SELECT ") + vencimientoColumnas +
              L(", F.FECHAINICIO, F.FECHAFIN,\n  FP.CODIGO AS CODIGOFORMAPAGO, FP.NOMBRE AS NOMBREFORMAPAGO,\n"
                "  S.CODIGO AS CODIGOSERIEALBARAN, C.CANCELADO\n"
                "FROM CONTRATOSCABECERA C\n"
                "  LEFT JOIN CONTRATOSFICHA F ON F.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA\n"
                "  LEFT JOIN CONTRATOSVENCIMIENTOS V ON V.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA\n"
                "  LEFT JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE\n"
                "  LEFT JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
                "  LEFT JOIN FORMASPAGO FP ON FP.IDFORMASPAGO = F.IDFORMAPAGO\n"
                "  LEFT JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = F.IDSERIE\n"
                "WHERE ") +
              L(kEmpresaNoBorrado) +
              L(" AND V.IDCONTRATOSVENCIMIENTOS IS NOT NULL\n"
                "ORDER BY CL.CODIGO, V.ANIO"));
    // Gives the same rows in the same order as qConsultasVencimientos, without the period's dates,
    // payment method, series and cancelled mark. A change to the joins or to the restriction of
    // one should normally be carried to the other, or the two windows will disagree on what is
    // due.
    Texto(qConsultasClientesVenci, "qConsultasClientesVenci",
          L("SELECT ") + vencimientoColumnas +
              L("\nFROM CONTRATOSCABECERA C\n"
                "  LEFT JOIN CONTRATOSFICHA F ON F.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA\n"
                "  LEFT JOIN CONTRATOSVENCIMIENTOS V ON V.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA\n"
                "  LEFT JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE\n"
                "  LEFT JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
                "WHERE ") +
              L(kEmpresaNoBorrado) +
              L(" AND V.IDCONTRATOSVENCIMIENTOS IS NOT NULL\n"
                "ORDER BY CL.CODIGO, V.ANIO"));
    // The month is a calculated field: it is worked out for each row on the client side, so SQL
    // conditions and ORDER BY cannot name it. qGenerarAlbaranesLista is included although its
    // statement is only set in DisenarFacturacion, as adding the field does not need the text.
    // DefinirVencimientosFacturar later skips this field when it copies that query's columns.
    for (TqvIBQuery *q : {&qConsultasVencimientos, &qConsultasClientesVenci, &qGenerarAlbaranesLista})
        q->addField(QStringLiteral("MesVencimiento"), db::FieldType::String, db::FieldKind::Calculated, 15);
    // A row for each period of a contract, or one row with a null ANIO when it has none, so
    // contracts still waiting for their first period remain visible. A window that adds a
    // condition on F.ANIO loses those rows unless it also allows for null.
    Texto(qVenciPlanningAnual, "qVenciPlanningAnual",
          SelectTipoCabeceraCliente() +
              L(", F.ANIO\n"
                "FROM CONTRATOSCABECERA C\n"
                "  LEFT JOIN CONTRATOSFICHA F ON F.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA\n"
                "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE\n"
                "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
                "WHERE ") +
              L(kEmpresaNoBorrado) + L("\nORDER BY CL.CODIGO"));
    // Shipments whose period covers one given day, both ends included. With PARFECHAHASTA at
    // 15/03/2024, a period from 01/01/2024 to 31/12/2024 is listed and one that ended on
    // 14/03/2024 is not. Although the period, the contract and the type are left joins, the
    // conditions read all three, so a shipment without them is left out. Only the form of
    // distribution can really be missing.
    Texto(qConsultasDistribucion, "qConsultasDistribucion",
          L("SELECT E.*, CL.NOMBRE AS NOMBRECLIENTE, CL.CODIGO AS CODIGOCLIENTE,\n"
            "  FD.NOMBRE AS NOMBREFORMADISTRIBUCION, FD.CODIGO AS CODIGOFORMADISTRIBUCION,\n"
            "  C.CODIGO AS CodigoContrato, C.NOMBRE AS NombreContrato, C.FECHAFIRMA, C.FECHACANCELACION,\n"
            "  F.FECHAINICIO, F.FECHAFIN, C.IDCONTRATOSCABECERA, C.IDCONTRATOSTIPOS\n"
            "FROM CONTRATOSENVIOS E\n"
            "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = E.IDCLIENTE\n"
            "  LEFT JOIN CONTRATOSFORMADISTRIBUCION FD ON FD.IDCONTRATOSFORMADISTRIBUCION = E.IDFORMADISTRIBUCION\n"
            "  LEFT JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = E.IDCONTRATOSFICHA\n"
            "  LEFT JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
            "  LEFT JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
            "WHERE ") +
              L(kEmpresaNoBorrado) +
              L(" AND CAST(F.FECHAINICIO AS DATE) <= :PARFECHAHASTA\n"
                "  AND :PARFECHAHASTA <= CAST(F.FECHAFIN AS DATE)\n"
                "ORDER BY C.IDCONTRATOSTIPOS, C.CODIGO, CL.CODIGO"));
    // Also calculated for each row, not taken from a column of the statement, so a window that
    // wants to filter or sort by postal code in SQL has to use the table's own column.
    qConsultasDistribucion.addField(QStringLiteral("CODIGOPOSTAL"), db::FieldType::String, db::FieldKind::Calculated,
                                    11);
    // The period to look for depends on its due-date type. With PARANIOANTERIOR = 2024, a type 102
    // period must be that of 2023, a 103 that of 2022, a 106 that of 2021, a 107 that of 2020, and
    // a period of another type that of 2024. A contract that already has a period for
    // PARANIOACTUAL is left out, so renewing it takes it off the list. EXISTS, unlike a join,
    // lists a contract once even if two of its periods match.
    Texto(qConsultasRenovacion, "qConsultasRenovacion",
          SelectTipoCabeceraCliente() +
              L("\nFROM CONTRATOSCABECERA C\n"
                "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE\n"
                "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
                "WHERE ") +
              L(kEmpresaNoBorrado) +
              L("\n  AND EXISTS (SELECT 1 FROM CONTRATOSFICHA F WHERE F.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA\n"
                "    AND ((F.ANIO = :PARANIOANTERIOR AND F.TIPOVENCIMIENTOS NOT IN (102, 103, 106, 107))\n"
                "      OR (F.ANIO = :PARANIOANTERIOR - 1 AND F.TIPOVENCIMIENTOS = 102)\n"
                "      OR (F.ANIO = :PARANIOANTERIOR - 2 AND F.TIPOVENCIMIENTOS = 103)\n"
                "      OR (F.ANIO = :PARANIOANTERIOR - 3 AND F.TIPOVENCIMIENTOS = 106)\n"
                "      OR (F.ANIO = :PARANIOANTERIOR - 4 AND F.TIPOVENCIMIENTOS = 107)))\n"
                "  AND NOT EXISTS (SELECT 1 FROM CONTRATOSFICHA F2\n"
                "    WHERE F2.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA AND F2.ANIO = :PARANIOACTUAL)\n"
                "ORDER BY C.CODIGO"));

    // Cancelled contracts with a period marked cancelled before their latest
    // one: every contract of the database, of any company and deleted ones
    // included, since the check is about the data itself.
    Texto(qIncongruenciasCancelacion, "qIncongruenciasCancelacion",
          L("SELECT C.IDCONTRATOSCABECERA, C.CODIGO, C.NOMBRE, CL.NOMBRE AS NOMBRECLIENTE, C.FECHACANCELACION,\n"
            "  F.ANIO AS ANIOCANCELACION\n"
            "FROM CONTRATOSCABECERA C\n"
            "  LEFT JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE\n"
            "  INNER JOIN CONTRATOSFICHA F ON F.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA\n"
            "WHERE C.CANCELADO = 1 AND F.CANCELACION_EN_PERIODO = 1\n"
            "  AND F.ANIO < (SELECT MAX(F2.ANIO) FROM CONTRATOSFICHA F2\n"
            "    WHERE F2.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA)\n"
            "ORDER BY F.ANIO DESC, C.CODIGO"));
}

// Sets the statements and procedures for billing, CPI notes and remittances. The two updates that
// mark due dates carry the expected earlier state in their WHERE. When it no longer holds they
// change zero rows and raise no error, so the caller learns of it only from the number of rows
// affected. IS NOT DISTINCT FROM lets a null note match a null parameter, which a plain = would
// never do.
void TDatosComunes::DisenarFacturacion() {
    // The source of the billing list. DefinirVencimientosFacturar copies its columns into
    // RxVencimientosFacturar, where CabeceraDeLista reads the header by name, so RAZONSOCIAL,
    // DIRECCION and NIF go without the CLIENTE suffix used elsewhere. The main article, its VAT
    // and the invoice text come twice, from the period and from the contract type, and left joins
    // keep a due date that lacks either article. Beware of the agents: IDAGENTESVENTA is the
    // period's, while nombrevendedor is built from the customer's. As designed here, billed and
    // unbilled due dates both come out.
    Texto(qGenerarAlbaranesLista, "qGenerarAlbaranesLista",
          L("SELECT F.TIPOFORMATOFECHA, C.CODIGO AS CODIGOCONTRATO, C.NOMBRE AS NOMBRECONTRATO,\n"
            "  EXTRACT(YEAR FROM V.FECHAVENCIMIENTO) AS ANIOVENCIMIENTO, V.FECHAVENCIMIENTO, V.IMPORTE,\n"
            "  V.FACTURADO, V.CONFIRMADO, V.ANIO AS PERIODOCONTRATO, CL.CODIGO AS CODIGOCLIENTE,\n"
            "  CL.NOMBRE AS NOMBRECLIENTE, V.IDCONTRATOSVENCIMIENTOS, V.IDCONTRATOSFICHA, V.IDALBARAN,\n"
            "  V.OBSERVACIONES, C.IDCONTRATOSCABECERA, C.IDCLIENTE, C.IDCONTRATOSTIPOS, T.CODIGO AS TIPOCONTRATO,\n"
            "  CL.RAZONSOCIAL, CL.DIRECCION, CL.LOCALIDAD, CL.CODIGOPOSTAL, CL.PROVINCIA, CL.NIF, CL.REGIMENIVA,\n"
            "  F.IDSERIE, F.IDFORMAPAGO, F.IDCARTERA, F.IDAGENTESVENTA, F.REFERENCIAALBARAN, F.IDALMACENFICHA,\n"
            "  F.IDARTICULOPRINCIPAL, F.TEXTOFACTURA, F.TOTALPORVENCIMIENTOSN, F.DETALLARALBARANSN,\n"
            "  A.IVA AS IDIVAARTICULOPRINCIPAL, I.PORCENTAJEIVA AS PORCENIVAARTICULOPRIN,\n"
            "  I.PORCENTAJERECARGO AS PORCENRECARGOARTICULOPRIN, T.IDARTICULOPRINCIPAL AS IDARTICULOTIPO,\n"
            "  T.TEXTOFACTURA AS TEXTOFACTURATIPO, T.IDALMACENFICHA AS IDALMACENTIPO, ART.IVA AS IDIVAARTICULOTIPO,\n"
            "  IVT.PORCENTAJEIVA AS PORCENIVAARTICULOTIPO, IVT.PORCENTAJERECARGO AS PORCENRECARGOARTICULOTIPO,\n"
            "  F.TIPOVENCIMIENTOS, CL.TELEFONO1, CL.TELEFONO2, CL.FAX,\n"
            "  CAST(SUBSTRING(AG.CODIGO || ' ' || AG.NOMBRE FROM 1 FOR 35) AS VARCHAR(35)) AS nombrevendedor,\n"
            "  C.OBSERVACIONES AS obscabecera, C.FECHAFIRMA\n"
            "FROM CONTRATOSVENCIMIENTOS V\n"
            "  INNER JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA\n"
            "  INNER JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
            "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE\n"
            "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
            "  LEFT JOIN AGENTESVENTA AG ON AG.IDAGENTESVENTA = CL.AGENTEVENTA\n"
            "  LEFT JOIN ARTICULOS A ON A.IDARTICULOS = F.IDARTICULOPRINCIPAL\n"
            "  LEFT JOIN TABLAIVA I ON I.IDTABLAIVA = A.IVA\n"
            "  LEFT JOIN ARTICULOS ART ON ART.IDARTICULOS = T.IDARTICULOPRINCIPAL\n"
            "  LEFT JOIN TABLAIVA IVT ON IVT.IDTABLAIVA = ART.IVA\n"
            "WHERE ") +
              L(kEmpresaNoBorrado) + L("\nORDER BY V.FECHAVENCIMIENTO"));
    // "+ 0": the engine starts from the contract's periods by their index and
    // reads only their due dates, never walking every due date of the database.
    Texto(qFechaUltFacturado, "qFechaUltFacturado",
          L("SELECT MAX(V.FECHAVENCIMIENTO) AS FECHAULTFACTURADO\n"
            "FROM CONTRATOSVENCIMIENTOS V\n"
            "  INNER JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA + 0 = V.IDCONTRATOSFICHA\n"
            "WHERE F.IDCONTRATOSCABECERA = :CONTRATO AND V.FACTURADO = 1"));
    // Joins two kinds of returned collection for a customer: documents in state 'B' with a return
    // movement, and movements in state 'D' that no document points to. The NOT EXISTS stops a
    // return from being counted both as document and as movement. The ids come from two tables and
    // may coincide, so UNION ALL is needed: with UNION, document 7 and movement 7 would merge into
    // one row. The column is called IDDOCUMENTO in both cases.
    Texto(
        qDev, "qDev",
        L("SELECT D.IDDOCUMENTOSCOBRO AS IDDOCUMENTO\n"
          "FROM DOCUMENTOSCOBRO D\n"
          "  INNER JOIN MOVIMIENTOSCOBRO M ON M.IDMOVIMIENTOSCOBRO = D.MOVIMIENTODEVOLUCION\n"
          "WHERE D.ESTADO = 'B' AND M.CLIENTEORIGEN = :parcliente\n"
          "UNION ALL\n"
          "SELECT M.IDMOVIMIENTOSCOBRO\n"
          "FROM MOVIMIENTOSCOBRO M\n"
          "WHERE M.ESTADO = 'D' AND M.CLIENTEORIGEN = :parcliente\n"
          "  AND NOT EXISTS (SELECT 1 FROM DOCUMENTOSCOBRO D2 WHERE D2.MOVIMIENTODEVOLUCION = M.IDMOVIMIENTOSCOBRO)"));
    // Counts all the due dates of the period, billed or not. It gives exactly one row, with 0 for
    // a period that has none, so there is no empty result to handle.
    Texto(qTotalVencimientos, "qTotalVencimientos",
          L("SELECT COUNT(*) AS TOTALVENCIMIENTOS FROM CONTRATOSVENCIMIENTOS\n"
            "WHERE IDCONTRATOSFICHA = :PARIDCONTRATOSFICHA"));
    // The period's start and end repeat on each row, and the first row holds the earliest due
    // date. The inner join means that a period without due dates gives no rows at all, so its
    // start and end cannot be read from here either.
    Texto(qFechaVencimientos, "qFechaVencimientos",
          L("SELECT CONTRATOSFICHA.FECHAINICIO, CONTRATOSFICHA.FECHAFIN,\n"
            "  CONTRATOSVENCIMIENTOS.IDCONTRATOSVENCIMIENTOS, CONTRATOSVENCIMIENTOS.IDCONTRATOSFICHA,\n"
            "  CONTRATOSVENCIMIENTOS.FECHAVENCIMIENTO\n"
            "FROM CONTRATOSFICHA\n"
            "  INNER JOIN CONTRATOSVENCIMIENTOS ON CONTRATOSVENCIMIENTOS.IDCONTRATOSFICHA = "
            "CONTRATOSFICHA.IDCONTRATOSFICHA\n"
            "WHERE CONTRATOSFICHA.IDCONTRATOSFICHA = :PARID\n"
            "ORDER BY CONTRATOSVENCIMIENTOS.FECHAVENCIMIENTO ASC"));
    // Climbs from a period to its contract type for the type's main article, warehouse, invoice
    // text and VAT. The left joins keep the row when the type has no article: the VAT columns are
    // then null, while the warehouse and the text can still be used.
    Texto(qDatosTipoContrato, "qDatosTipoContrato",
          L("SELECT T.IDARTICULOPRINCIPAL, T.IDALMACENFICHA, T.TEXTOFACTURA, A.IVA, I.PORCENTAJEIVA,\n"
            "  I.PORCENTAJERECARGO\n"
            "FROM CONTRATOSFICHA F\n"
            "  INNER JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
            "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
            "  LEFT JOIN ARTICULOS A ON A.IDARTICULOS = T.IDARTICULOPRINCIPAL\n"
            "  LEFT JOIN TABLAIVA I ON I.IDTABLAIVA = A.IVA\n"
            "WHERE F.IDCONTRATOSFICHA = :PARIDCONTRATOSFICHA"));
    // Finds the contract behind a note by way of the due date that carries its id. A note that no
    // due date points to still gives its row, with null contract columns, and one shared by
    // several due dates gives a row for each. Series and number are joined as in A/125; a missing
    // series makes the whole text null, as joining with null does in SQL.
    Texto(qDatosAlbaranVenta, "qDatosAlbaranVenta",
          L("SELECT AV.IDALBARANESVENTA, S.CODIGO || '/' || AV.NUMERO AS ALBARANVENTA,\n"
            "  AV.NOMBRECLIENTE AS CLIENTE_NOMBRE, C.NOMBRE AS CONTRATO_NOMBRE, C.CODIGO AS CONTRATO_CODIGO\n"
            "FROM ALBARANESVENTA AV\n"
            "  LEFT JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = AV.SERIEDOCUMENTO\n"
            "  LEFT JOIN CONTRATOSVENCIMIENTOS V ON V.IDALBARAN = AV.IDALBARANESVENTA\n"
            "  LEFT JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = V.IDCONTRATOSFICHA\n"
            "  LEFT JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
            "WHERE AV.IDALBARANESVENTA = :PARIDALBARANESVENTA"));
    // Only from the state the window read: a due date another user billed, or
    // unbilled, meanwhile is left as that user left it.
    IBSQLFacturarVenci.SetSQL(
        L("UPDATE CONTRATOSVENCIMIENTOS SET FACTURADO = :PARVALOR\n"
          "WHERE IDCONTRATOSVENCIMIENTOS = :PARIDCONTRATOSVENCIMIENTOS\n"
          "  AND COALESCE(FACTURADO, 0) = :PARANTES AND IDALBARAN IS NOT DISTINCT FROM :PARALBARAN"));
    // It gets a name and no statement, so whoever uses it has to set its text before opening it.
    qConsulta.setName(QStringLiteral("qConsulta"));

    // The procedures receive only their database names here. Each name must match the procedure in
    // the database to the letter, since nothing compares them while the module is built and a
    // mismatch shows when the procedure is first used.
    sInsertarCabeceraAlbaran.setStoredProcName(QStringLiteral("PRINSERTARALBARANVENTA"));
    sInsertarLineaAlbaran.setStoredProcName(QStringLiteral("PRINSERTARLINEAALBARANVENTA"));
    sRecalcularAlbaran.setStoredProcName(QStringLiteral("PRCALCULOALBARANLINEASVENTA"));
    sBorrarAlbaran.setStoredProcName(QStringLiteral("PRBORRARALBARANVENTA"));
    // A note is linked to a due date that nobody billed meanwhile, never over another's.
    IBSQLVENCIMIENTOSIDALBARAN.SetSQL(
        L("UPDATE CONTRATOSVENCIMIENTOS SET IDALBARAN = :PARIDALBARAN, FACTURADO = 1\n"
          "WHERE IDCONTRATOSVENCIMIENTOS = :PARIDCONTRATOSVENCIMIENTOS\n"
          "  AND COALESCE(FACTURADO, 0) = 0 AND IDALBARAN IS NULL"));
    // Keyed by the series of the document, whatever its name suggests: the reverse-charge regime
    // hangs from the series. With the left join, a series that has no such regime still gives a
    // row, with null CODIGOIVA and TIPOIVAFIJO. An empty result therefore means that the series
    // does not exist, and a null regime that it has none.
    Texto(qClienteSujetoPasivo, "qClienteSujetoPasivo",
          L("SELECT S.IDSERIESDOCUMENTOS, S.REGIMENIVA_SUJETO_PASIVO_ID, R.CODIGO AS CODIGOIVA,\n"
            "  R.NOMBRE AS NOMBREIVA, R.TIPOIVAFIJO\n"
            "FROM SERIESDOCUMENTOS S\n"
            "  LEFT JOIN REGIMENESIVA R ON R.IDREGIMENESIVA = S.REGIMENIVA_SUJETO_PASIVO_ID\n"
            "WHERE S.IDSERIESDOCUMENTOS = :IDSERIESDOCUMENTOS\n"
            "ORDER BY S.EJERCICIO DESC, S.CODIGO"));
    // Only the address marked as the main one. A customer without such a mark gives no rows, which
    // the reader has to tell apart from an address with empty columns.
    Texto(qDIRECCIONENVIOCLIENTE, "qDIRECCIONENVIOCLIENTE",
          L("SELECT D.* FROM DIRECCIONESENVIO D WHERE D.CLIENTE = :PARCLIENTE AND D.PRINCIPALSN = 1"));
    // The note with the codes and names behind its ids. The VAT regime is the one inner join, so a
    // note without a valid regime is not found at all; a missing user, series, agent, portfolio or
    // payment method only leaves its columns null. The aliases must stay distinct from the columns
    // that AV.* brings, or a lookup by name could meet the wrong one.
    Texto(qCabeceraAlbaranVenta, "qCabeceraAlbaranVenta",
          L("SELECT AV.*, UA.USUARIO AS UsuarioAltaNombre, UM.USUARIO AS UsuarioModificacionNombre,\n"
            "  S.CODIGO AS CodigoSerie, CL.CODIGO AS CodigoCliente, ASU.NOMBRE AS Asunto,\n"
            "  R.CODIGO AS CodigoRegimenIva, R.NOMBRE AS NombreRegimenIva, R.TIPOIVAFIJO AS TipoIvaFijo,\n"
            "  CA.CODIGO AS CodigoCartera, CA.NOMBRE AS NombreCartera, AG.CODIGO AS CodigoAgente,\n"
            "  AG.NOMBRE AS NombreAgente, FP.CODIGO AS CodigoFormaPago, FP.NOMBRE AS NombreFormaPago\n"
            "FROM ALBARANESVENTA AV\n"
            "  INNER JOIN REGIMENESIVA R ON R.IDREGIMENESIVA = AV.REGIMENIVA\n"
            "  LEFT JOIN USUARIOS UA ON UA.IDUSUARIOS = AV.USUARIOALTA\n"
            "  LEFT JOIN USUARIOS UM ON UM.IDUSUARIOS = AV.USUARIOMODIFICACION\n"
            "  LEFT JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = AV.SERIEDOCUMENTO\n"
            "  LEFT JOIN FORMASPAGO FP ON FP.IDFORMASPAGO = AV.FORMAPAGO\n"
            "  LEFT JOIN CLIENTES CL ON CL.IDCLIENTES = AV.CLIENTE\n"
            "  LEFT JOIN ASUNTOS ASU ON ASU.IDASUNTOS = AV.ASUNTO\n"
            "  LEFT JOIN CARTERAS CA ON CA.IDCARTERAS = AV.CARTERA\n"
            "  LEFT JOIN AGENTESVENTA AG ON AG.IDAGENTESVENTA = AV.AGENTEVENTA\n"
            "WHERE AV.IDALBARANESVENTA = :ParIdAlbaran"));
    // These two amounts have no column in the statement: as calculated fields they are worked out
    // whenever a row is read, and they cannot be written back to the note.
    qCabeceraAlbaranVenta.addField(QStringLiteral("ImporteLineas"), db::FieldType::Float, db::FieldKind::Calculated);
    qCabeceraAlbaranVenta.addField(QStringLiteral("TotalIVAconRecargo"), db::FieldType::Float,
                                   db::FieldKind::Calculated);
    // The customer and series codes belong to the note and repeat on each line. The left join to
    // the article keeps lines that have no article in the catalogue, with a null CodigoArticulo.
    Texto(qLineasAlbaranVenta, "qLineasAlbaranVenta",
          L("SELECT L.*, A.CODIGO AS CodigoArticulo, CL.CODIGO AS CODIGOCLIENTE, S.CODIGO AS CODIGOSERIE\n"
            "FROM LINEASALBARANVENTA L\n"
            "  INNER JOIN ALBARANESVENTA AV ON AV.IDALBARANESVENTA = L.ALBARANVENTA\n"
            "  LEFT JOIN SERIESDOCUMENTOS S ON S.IDSERIESDOCUMENTOS = AV.SERIEDOCUMENTO\n"
            "  LEFT JOIN ARTICULOS A ON A.IDARTICULOS = L.ARTICULO\n"
            "  LEFT JOIN CLIENTES CL ON CL.IDCLIENTES = AV.CLIENTE\n"
            "WHERE L.ALBARANVENTA = :ParIdAlbaran"));

    // CPI.
    Texto(qConsultasIncrementoIPC, "qConsultasIncrementoIPC",
          SelectTipoCabeceraCliente() +
              L(",\n  F.TOTALALBARAN, F.TOTALPORVENCIMIENTOSN, F.TIPOVENCIMIENTOS\n"
                "FROM CONTRATOSCABECERA C\n"
                "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE\n"
                "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
                "  INNER JOIN CONTRATOSFICHA F ON F.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA\n"
                "    AND F.ANIO = :PARANIOACUTAL\n"
                "WHERE ") +
              L(kEmpresaNoBorrado) +
              L("\n  AND EXISTS (SELECT 1 FROM CONTRATOSFICHA F2\n"
                "    WHERE F2.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA AND F2.ANIO = :PARANIOANTERIOR)\n"
                "ORDER BY T.CODIGO, C.CODIGO"));
    // Periods with a CPI amount still to settle and option 2 for settling it. The amount may be
    // negative: -12.50 is listed, while 0 and null are not. Here the article and its VAT come from
    // the contract type through inner joins, so a contract whose type has no main article, or
    // whose article has no VAT entry, does not appear, unlike in the billing list. Two warehouses
    // are read: the type's as CodigoTipoIdAlmacen and the period's as IDALMACENFICHA, the one the
    // header uses.
    Texto(qConsultasGeneracionAlbaranesIPC, "qConsultasGeneracionAlbaranesIPC",
          SelectTipoCabeceraCliente() +
              L(",\n  F.TOTALALBARAN, F.IPC_IMPORTEPENDIENTE, F.IDCONTRATOSFICHA,\n"
                "  T.IDARTICULOPRINCIPAL AS CodigoTipoIdArticulo, T.IDALMACENFICHA AS CodigoTipoIdAlmacen,\n"
                "  I.IDTABLAIVA AS IVA_ID, I.PORCENTAJEIVA AS IVA_PORCENTAJEIVA,\n"
                "  I.PORCENTAJERECARGO AS IVA_PORCENTAJERECARGO, F.IPC_FECHAAPLICADO, F.IDALMACENFICHA, F.IDSERIE,\n"
                "  F.IDFORMAPAGO, CL.REGIMENIVA, F.IDCARTERA, F.IDAGENTESVENTA\n"
                "FROM CONTRATOSFICHA F\n"
                "  INNER JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
                "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE\n"
                "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
                "  INNER JOIN ARTICULOS A ON A.IDARTICULOS = T.IDARTICULOPRINCIPAL\n"
                "  INNER JOIN TABLAIVA I ON I.IDTABLAIVA = A.IVA\n"
                "WHERE ") +
              L(kEmpresaNoBorrado) +
              L(" AND F.IPC_IMPORTEPENDIENTE <> 0 AND F.IPC_OPCIONCOBROPENDIENTE = 2\n"
                "ORDER BY T.CODIGO, C.CODIGO"));

    // Remittances.
    sInsertarRemesa.setStoredProcName(QStringLiteral("PRINSERTARREMESAS"));
    // As with the note procedures above, only the names are fixed here, and they have to exist in
    // the database as written.
    sInsertarDocumentoCobro.setStoredProcName(QStringLiteral("PRINSERTARDOCUMENTOSCOBRO"));
    sObtenerNumeroDocumentoCobro.setStoredProcName(QStringLiteral("PROBTENERNUMERODOCUMENTOCOBRO"));
    // Deletes all the documents of a remittance in one go. A null parameter matches nothing, since
    // a comparison with null is not true in SQL, so it deletes no rows and raises no error.
    IBSQLBORRARDOCUMENTOSCOBRO.SetSQL(L("DELETE FROM DOCUMENTOSCOBRO WHERE REMESA = :PARIDREMESA"));
}

// Prepares the ordered list of shipping addresses and the statements that save what the user
// changes in it: one for the shipment, another for the customer's zone.
void TDatosComunes::DisenarDistribucion() {
    // The period must cover the whole range asked for, not just touch it. For 01/03/2024 to
    // 31/03/2024, a period of the full year 2024 is listed and one starting on 15/03/2024 is not.
    // The year comes under two names because the memory lists differ: RxDireccionesRutaOrden has
    // PERIODO and RxEtiquetas has ANIO. There are also two zones, the address's own (ZD) and the
    // customer's (ZC), and either may be null.
    Texto(
        qDireccionesRutaOrden, "qDireccionesRutaOrden",
        L("SELECT E.*, ZD.CODIGO AS CODIGOZONADIR, ZD.NOMBRE AS NOMBREZONADIR,\n"
          "  CL.CODIGO AS CODIGOCLIENTE, CL.NOMBRE AS NOMBRECLIENTE, ZC.IDZONAS AS IDZONACLIENTE,\n"
          "  ZC.CODIGO AS CODIGOZONACLIENTE, ZC.NOMBRE AS NOMBREZONACLIENTE,\n"
          "  FD.CODIGO AS CODIGOFORMADISTRIBUCION, FD.NOMBRE AS NOMBREFORMADISTRIBUCION,\n"
          "  F.ANIO AS PERIODO, F.ANIO, F.FECHAINICIO, F.FECHAFIN, C.IDCONTRATOSCABECERA, C.CODIGO AS CODIGOCONTRATO,\n"
          "  C.NOMBRE AS NOMBRECONTRATO, C.FECHAFIRMA, C.FECHACANCELACION, T.IDCONTRATOSTIPOS,\n"
          "  T.CODIGO AS CODIGOTIPOCONTRATO, T.NOMBRE AS NOMBRETIPOCONTRATO\n"
          "FROM CONTRATOSENVIOS E\n"
          "  LEFT JOIN ZONAS ZD ON ZD.IDZONAS = E.IDZONA\n"
          "  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = E.IDCLIENTE\n"
          "  LEFT JOIN ZONAS ZC ON ZC.IDZONAS = CL.ZONA\n"
          "  LEFT JOIN CONTRATOSFORMADISTRIBUCION FD ON FD.IDCONTRATOSFORMADISTRIBUCION = E.IDFORMADISTRIBUCION\n"
          "  INNER JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA = E.IDCONTRATOSFICHA\n"
          "  INNER JOIN CONTRATOSCABECERA C ON C.IDCONTRATOSCABECERA = F.IDCONTRATOSCABECERA\n"
          "  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS\n"
          "WHERE ") +
            L(kEmpresaNoBorrado) +
            L(" AND F.FECHAINICIO <= :FECHAINICIO AND :FECHAFIN <= F.FECHAFIN\n"
              "ORDER BY E.ORDEN"));
    // contexto_ is read through this at each open, not copied now, so the query follows the
    // context in force at that moment. The two dates remain for the caller to bind.
    qDireccionesRutaOrden.beforeOpen = [this](db::DataSet &d) { AsignarParametrosEmpresa(&d, contexto_); };
    // All five columns are written each time. A caller that changes only the order still has to
    // bind the other four with their current values, or it overwrites them with whatever the
    // parameters hold.
    IBSQLUpdateDireccionesRutaOrden.SetSQL(
        L("UPDATE CONTRATOSENVIOS SET ENVIARSN = :ENVIARSN, ORDEN = :ORDEN,\n"
          "  IDFORMADISTRIBUCION = :IDFORMADISTRIBUCION, IDRUTA = :IDRUTA, OBSERVACIONES = :OBSERVACIONES\n"
          "WHERE IDENVIOS = :IDENVIOS"));
    // From the zone the card read: another user's change meanwhile is not written over.
    IBSQLUpdateCliente.SetSQL(
        L("UPDATE CLIENTES SET ZONA = :ZONA WHERE IDCLIENTES = :IDCLIENTES AND COALESCE(ZONA, 0) = :ZONAANTES"));
}

namespace {

// One column of a memory list. The size counts for texts and is 0 for the other types. titulo may
// be left out, and Definir then leaves the field's label as it is.
struct TDef {
    const char *nombre;
    db::FieldType tipo;
    int tamano;
    const char *titulo = nullptr;  // what the report designer and the exports show
};

// Adds columns to a memory list and removes none, which is what allows two calls in a row on the
// same list: first the shared columns, then its own. For the same reason, repeating a call with
// the same columns would declare them twice.
void Definir(TqvRxMemoryData &m, const char *nombre, std::initializer_list<TDef> defs) {
    m.setName(QLatin1String(nombre));
    for (const TDef &d : defs) {
        // Each column is declared twice over: the definition describes what the list stores and
        // the field is how the code reaches it. Both need the same name, type and size to refer to
        // the same data.
        m.addFieldDef(QLatin1String(d.nombre), d.tipo, d.tamano);
        db::Field *f = m.addField(QLatin1String(d.nombre), d.tipo, db::FieldKind::Data, d.tamano);
        // Titles go through UTF-8 because some have accents, such as "Teléfono"; the column names
        // are plain ASCII, for which Latin-1 is enough.
        if (d.titulo) f->setDisplayLabel(QString::fromUtf8(d.titulo));
    }
}

using F = db::FieldType;

}  // namespace

// Builds the five memory lists, all but one of them completely. RxVencimientosFacturar only gets
// its name and its open hook, and waits for DefinirVencimientosFacturar. It is meant to run once,
// because Definir adds columns without looking at those already there.
void TDatosComunes::DisenarListasMemoria() {
    // The columns common to both CPI lists: what SelectTipoCabeceraCliente returns, plus
    // TOTALALBARAN, which both queries add, and SELECCIONAR, which exists only in memory. A column
    // added to that select has to be added here as well to reach the lists.
    const std::initializer_list<TDef> ipcComunes = {
        {"SELECCIONAR", F::Integer, 0},
        {"CODIGOTIPOCONTRATO", F::String, 10},
        {"NOMBRETIPOCONTRATO", F::String, 35},
        {"NOMBRE", F::String, 128},
        {"FECHAFIRMA", F::DateTime, 0},
        {"FECHACANCELACION", F::DateTime, 0},
        // The customer's texts as wide as the customer's columns: the lists are copied from the queries.
        {"CANCELADO", F::SmallInt, 0},
        {"CODIGOCLIENTE", F::String, 7},
        {"NOMBRECLIENTE", F::String, 128},
        {"CODIGO", F::String, 10},
        {"NIFCLIENTES", F::String, 12},
        {"RAZONSOCIALCLIENTE", F::String, 128},
        {"DIRECCIONCLIENTE", F::String, 1024},
        {"LOCALIDADCLIENTE", F::String, 128},
        {"CODIGOPOSTALCLIENTE", F::String, 10},
        {"PROVINCIACLIENTE", F::String, 128},
        {"TELEFONOCLIENTE", F::String, 15},
        {"OBSERVACIONES", F::String, 1024},
        {"FECHAALTA", F::DateTime, 0},
        {"FECHAMODIFICACION", F::DateTime, 0},
        {"USUARIOALTA", F::Integer, 0},
        {"USUARIOMODIFICACION", F::Integer, 0},
        {"IDCONTRATOSCABECERA", F::Integer, 0},
        {"IDCONTRATOSTIPOS", F::Integer, 0},
        {"IDCLIENTE", F::Integer, 0},
        {"BORRADO", F::SmallInt, 0},
        {"TOTALALBARAN", F::Float, 0}};
    Definir(RxConsultasIncrementoIPC, "RxConsultasIncrementoIPC", ipcComunes);
    // Second call on the same list, which adds its own columns after the shared ones. Only
    // TOTALPORVENCIMIENTOSN and TIPOVENCIMIENTOS come from qConsultasIncrementoIPC; the others
    // have no column there, so the code that fills the list has to give them their values.
    Definir(RxConsultasIncrementoIPC, "RxConsultasIncrementoIPC",
            {{"TOTALALBARANNUEVO", F::Float, 0},
             {"TOTALINCREMENTOIPC", F::Float, 0},
             {"TOTALPENDIENTEIPC", F::Float, 0},
             {"OPCIONPENDIENTEIPC", F::Integer, 0},
             {"SUMAIPCVENCIMIENTO", F::Float, 0},
             {"PORCENTAJEINCIPC", F::Float, 0},
             {"VACIO", F::String, 5},
             {"TOTALPORVENCIMIENTOSN", F::Integer, 0},
             {"TIPOVENCIMIENTOS", F::Integer, 0}});
    // The quotes make the euro sign fixed text. 1234.5 shows with its thousands grouped, two
    // decimals and the sign after it, and 0 shows as a zero with two decimals instead of a blank.
    for (const char *n : {"TOTALALBARAN", "TOTALALBARANNUEVO", "TOTALPENDIENTEIPC", "SUMAIPCVENCIMIENTO"})
        RxConsultasIncrementoIPC.fieldByName(QLatin1String(n)).setDisplayFormat(QStringLiteral("#,##0.00 '€'"));
    // The plus is fixed text as well, not the sign of the number, so an increase of 0 also shows
    // it.
    RxConsultasIncrementoIPC.fieldByName(QStringLiteral("TOTALINCREMENTOIPC"))
        .setDisplayFormat(QStringLiteral("'+' #,##0.00 '€'"));
    // The field holds the percentage itself, not a fraction: 3.2 shows as 3.20 %, and the format
    // does not multiply by 100.
    RxConsultasIncrementoIPC.fieldByName(QStringLiteral("PORCENTAJEINCIPC"))
        .setDisplayFormat(QStringLiteral("#,##0.00 '%'"));
    // Those formats are what the proposal shows: their own text event keeps the
    // shared field formatter (and the display records it reads) off them.
    for (const char *n : {"TOTALALBARAN", "TOTALALBARANNUEVO", "TOTALINCREMENTOIPC", "TOTALPENDIENTEIPC",
                          "SUMAIPCVENCIMIENTO", "PORCENTAJEINCIPC"})
        RxConsultasIncrementoIPC.fieldByName(QLatin1String(n)).onGetText = [](db::Field &f, QString &t, bool d) {
            t = f.defaultText(d);
        };

    Definir(RxConsultasGeneracionAlbaranesIPC, "RxConsultasGeneracionAlbaranesIPC", ipcComunes);
    // What the CPI note needs beyond the shared columns, under the names that
    // qConsultasGeneracionAlbaranesIPC returns. CabeceraDeIPC reads IPC_FECHAAPLICADO, IDSERIE,
    // IDFORMAPAGO, IDALMACENFICHA, IDCARTERA and REGIMENIVA from this list, not from the query, so
    // removing one of them here breaks the creation of the header.
    Definir(RxConsultasGeneracionAlbaranesIPC, "RxConsultasGeneracionAlbaranesIPC",
            {{"IPC_IMPORTEPENDIENTE", F::Float, 0},
             {"IDCONTRATOSFICHA", F::Integer, 0},
             {"CODIGOTIPOIDARTICULO", F::Integer, 0},
             {"CODIGOTIPOIDALMACEN", F::Integer, 0},
             {"IVA_ID", F::Integer, 0},
             {"IVA_PORCENTAJEIVA", F::Float, 0},
             {"IVA_PORCENTAJERECARGO", F::Float, 0},
             {"IPC_FECHAAPLICADO", F::DateTime, 0},
             {"IDALMACENFICHA", F::Integer, 0},
             {"IDSERIE", F::Integer, 0},
             {"IDFORMAPAGO", F::Integer, 0},
             {"REGIMENIVA", F::Integer, 0},
             {"IDCARTERA", F::Integer, 0},
             {"IDAGENTESVENTA", F::Integer, 0}});

    // Not all the names match those of qDireccionesRutaOrden: the address's zone is CODIGOZONADIR
    // and NOMBREZONADIR there, CODIGOZONADIRECCION and NOMBREZONADIRECCION here. A copy that pairs
    // columns by name does not carry those two, so they have to be assigned one by one.
    Definir(RxDireccionesRutaOrden, "RxDireccionesRutaOrden",
            {{"IDCONTRATOSENVIOS", F::Integer, 0},
             {"ENVIARSN", F::Integer, 0},
             {"PERIODO", F::Integer, 0},
             {"IDCONTRATOSFICHA", F::Integer, 0},
             {"IDFORMADISTRIBUCION", F::Integer, 0},
             {"CODIGOFORMADISTRIBUCION", F::String, 10},
             {"NOMBREFORMADISTRIBUCION", F::String, 35},
             {"ORDEN", F::Integer, 0},
             {"NOMBREDIRECCION", F::String, 128},
             {"NIFDIRECCION", F::String, 12},
             {"PERSONACONTACTO", F::String, 50},
             {"CODIGOZONADIRECCION", F::String, 4},
             {"NOMBREZONADIRECCION", F::String, 35},
             {"LOCALIDAD", F::String, 35},
             {"DIRECCION", F::String, 128},
             {"PROVINCIA", F::String, 25},
             {"PAIS", F::String, 25},
             {"TELEFONO", F::String, 15},
             {"CODPOSTAL", F::String, 10},
             {"EMAIL", F::String, 128},
             {"DIRECCIONVACACIONES", F::String, 128},
             {"LOCALIDADVACACIONES", F::String, 35},
             {"PROVINCIAVACACIONES", F::String, 25},
             {"PAISVACACIONES", F::String, 25},
             {"TELEFONOVACACIONES", F::String, 15},
             {"CODIGOPOSTALVACACIONES", F::String, 10},
             {"EMAILVACACIONES", F::String, 128},
             {"IDCLIENTE", F::Integer, 0},
             {"CODIGOCLIENTE", F::String, 7},
             {"NOMBRECLIENTE", F::String, 128},
             {"IDZONACLIENTE", F::Integer, 0},
             {"CODIGOZONACLIENTE", F::String, 4},
             {"NOMBREZONACLIENTE", F::String, 35},
             {"OBSERVACIONES", F::String, 1024},
             {"IDCONTRATOSCABECERA", F::Integer, 0},
             {"CODIGOCONTRATO", F::String, 10},
             {"NOMBRECONTRATO", F::String, 128},
             {"IDCONTRATOSTIPOS", F::Integer, 0},
             {"TIPOCONTRATO", F::String, 50},
             {"IDRUTA", F::Integer, 0},
             {"IDZONA", F::Integer, 0},
             {"FECHAALTA", F::DateTime, 0},
             {"USUARIOALTA", F::Integer, 0},
             {"FECHAMODIFICACION", F::DateTime, 0},
             {"USUARIOMODIFICACION", F::Integer, 0},
             {"LOGOTIPOENVIO", F::Blob, 0},
             {"APLICARVACACIONESSN", F::SmallInt, 0},
             {"FECHAINICIOVACACIONES", F::DateTime, 0},
             {"FECHAFINVACACIONES", F::DateTime, 0},
             {"FECHAFIN", F::DateTime, 0},
             {"FECHAINICIO", F::DateTime, 0},
             {"FECHACANCELACION", F::DateTime, 0},
             {"FECHAFIRMA", F::DateTime, 0},
             {"CODIGOTIPOCONTRATO", F::String, 10}});

    // Here the columns meant for the user carry a title, while the ids and the logo at the end
    // have none. The title is free text apart from the name, as with NOMBREFORMADISTRIBUCION,
    // shown as "Cod Env", so code should look fields up by name and never by title.
    Definir(RxEtiquetas, "RxEtiquetas",
            {{"ANIO", F::Integer, 0, "Periodo"},
             {"CODIGOFORMADISTRIBUCION", F::String, 10, "Cod Distri"},
             {"ORDEN", F::Integer, 0, "Orden"},
             {"NOMBREDIRECCION", F::String, 128, "Nombre Direccion"},
             {"NIFDIRECCION", F::String, 12, "Nif Direcc"},
             {"PERSONACONTACTO", F::String, 50, "Persona Contacto"},
             {"DIRECCION", F::String, 128, "Direccion"},
             {"LOCALIDAD", F::String, 35, "Localidad"},
             {"PROVINCIA", F::String, 25, "Provincia"},
             {"PAIS", F::String, 25, "Pais"},
             {"TELEFONO", F::String, 15, "Teléfono"},
             {"CODIGOPOSTAL", F::String, 10, "C.P"},
             {"EMAIL", F::String, 128, "Email"},
             {"CODIGOCLIENTE", F::String, 7, "Cod. Cliente"},
             {"NOMBRECLIENTE", F::String, 128, "Cliente"},
             {"OBSERVACIONES", F::String, 1024, "Observaciones"},
             {"FECHAALTA", F::DateTime, 0, "Fecha Alta"},
             {"USUARIOALTA", F::Integer, 0, "Usuario Alta"},
             {"FECHAMODIFICACION", F::DateTime, 0, "Fecha Modificación"},
             {"USUARIOMODIFICACION", F::Integer, 0, "Usuario Modificación"},
             {"FECHAFIRMA", F::DateTime, 0, "Fecha Firma"},
             {"FECHACANCELACION", F::DateTime, 0, "Fecha Cancelación"},
             {"FECHAINICIO", F::DateTime, 0, "Inicio Periodo"},
             {"FECHAFIN", F::DateTime, 0, "Fin Periodo"},
             {"CODIGOCONTRATO", F::String, 10, "Cod Contrato"},
             {"NOMBRECONTRATO", F::String, 128, "Noimbre Contrato"},
             {"NOMBREFORMADISTRIBUCION", F::String, 35, "Cod Env"},
             {"IDCLIENTE", F::Integer, 0},
             {"IDFORMADISTRIBUCION", F::Integer, 0},
             {"IDCONTRATOSFICHA", F::Integer, 0},
             {"IDENVIOS", F::Integer, 0},
             {"IDCONTRATOSTIPOS", F::Integer, 0},
             {"IDCONTRATOSCABECERA", F::Integer, 0},
             {"LOGOTIPOENVIO", F::Blob, 0}});

    // The billing list: its data columns follow qGenerarAlbaranesLista's, once
    // that query's fields are declared (AsignarConexion).
    RxVencimientosFacturar.setName(QStringLiteral("RxVencimientosFacturar"));
    // Formats are applied at open and not here because RxVencimientosFacturar has no fields yet at
    // this point. The hook keeps this, so the lists must not be opened once the module is gone.
    for (TqvRxMemoryData *m : {&RxVencimientosFacturar, &RxConsultasIncrementoIPC, &RxConsultasGeneracionAlbaranesIPC,
                               &RxDireccionesRutaOrden, &RxEtiquetas})
        m->beforeOpen = [this](db::DataSet &d) { AplicarFormatosCampos(d); };
}

// The billing list's fields, after the query's.
void DefinirVencimientosFacturar(TqvIBQuery &Lista, TqvRxMemoryData &Rx) {
    // Both tests are needed. The first makes a repeated call harmless, as the columns would
    // otherwise be added twice. The second waits for the query's fields: without it the list would
    // get only the extra columns below, and the first test would then stop a later call from
    // completing it.
    if (Rx.fieldCount() > 0 || Lista.fieldCount() == 0) return;
    for (db::Field *f : Lista.fields()) {
        // Leaves out the query's calculated MesVencimiento, which has no stored value to copy. The
        // list gets its own further down, and copying it here too would give two fields with the
        // same name.
        if (f->fieldKind() != db::FieldKind::Data) continue;
        // Type and size are taken from the query's field, so a row copied from the query fits
        // without cutting texts, and a column added to that statement reaches the list without
        // touching this function.
        Rx.addFieldDef(f->fieldName(), f->dataType(), f->size());
        Rx.addField(f->fieldName(), f->dataType(), db::FieldKind::Data, f->size());
    }
    // Columns that the billing query does not return, so they stay empty until the code that fills
    // the list writes them. FechaUltFacturado bears the name of the column that qFechaUltFacturado
    // gives for a contract.
    const TDef resto[] = {{"FechaUltFacturado", F::Date, 0},
                          {"pendiente", F::Integer, 0},
                          {"ProxVenciF", F::DateTime, 0},
                          {"tecnico", F::String, 4},
                          {"FormaEnvio", F::String, 25}};
    for (const TDef &d : resto) {
        Rx.addFieldDef(QLatin1String(d.nombre), d.tipo, d.tamano);
        Rx.addField(QLatin1String(d.nombre), d.tipo, db::FieldKind::Data, d.tamano);
    }
    // A calculated field gets no definition, as the list stores nothing for it. The same goes for
    // TextoTipoFacturacion below, whereas SELECCIONADO holds the user's mark and needs both.
    Rx.addField(QStringLiteral("MesVencimiento"), F::String, db::FieldKind::Calculated, 15);
    Rx.addFieldDef(QStringLiteral("SELECCIONADO"), F::Integer);
    Rx.addField(QStringLiteral("SELECCIONADO"), F::Integer);
    Rx.addField(QStringLiteral("TextoTipoFacturacion"), F::String, db::FieldKind::Calculated, 40);
    db::Field &prox = Rx.fieldByName(QStringLiteral("ProxVenciF"));
    prox.setDisplayFormat(QStringLiteral("dd/mm/yyyy HH:mm"));
    // In the mask a 9 is an optional digit and a 0 a required one: day, month and the first digit
    // of the hour may be left short, but the year needs its four digits and the minutes their two.
    // The 1 keeps the slashes and the colon in the text, and the underscore marks the places still
    // to fill.
    prox.setEditMask(QStringLiteral("!99/99/0000 90:00;1;_"));
}
