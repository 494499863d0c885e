/*
 * Turns the user's selection into the text and bound values of the query that lists unbilled due
 * dates; nothing is run here. The fixed select, which ends inside its WHERE, comes first, each
 * restricting choice then adds an AND line with its value, and the ordering closes the text. A
 * period or amount that cannot be used adds a message to Errores instead of a condition, so the
 * result is wider than what was asked and Errores has to be looked at before using it. The
 * :EMPRESA marker of the fixed part gets no value in this code.
 */
#include "modulo/datos/ConsultaVencimientos.h"

#include "plataforma/sistema/format.h"
#include "qvlib/qvScan.h"

#include <QDateTime>

#include <cmath>
#include <optional>

namespace {

// The fixed part of the selection: every column of the billing list, by name.
const char *const kSelect =
    "SELECT\n"
    "  extract (year from CONTRATOSVENCIMIENTOS.fechavencimiento)\n"
    "    as aniovencimiento,\n"
    "  CONTRATOSCABECERA.CODIGO AS CODIGOCONTRATO,\n"
    "  CONTRATOSCABECERA.NOMBRE AS NOMBRECONTRATO,\n"
    "  CLIENTES.CODIGO AS CODIGOCLIENTE,\n"
    "  CLIENTES.NOMBRE AS NOMBRECLIENTE,\n"
    "  CLIENTES.RAZONSOCIAL,\n"
    "  CLIENTES.DIRECCION,\n"
    "  UPPER(CLIENTES.LOCALIDAD) AS LOCALIDAD,\n"
    "  CLIENTES.CODIGOPOSTAL,\n"
    "  CLIENTES.PROVINCIA,\n"
    "  CLIENTES.NIF,\n"
    "  CLIENTES.REGIMENIVA,\n"
    "  CONTRATOSFICHA.REFERENCIAALBARAN,\n"
    "  CONTRATOSFICHA.IDALMACENFICHA,\n"
    "  CONTRATOSFICHA.IDSERIE,\n"
    "  CONTRATOSFICHA.IDARTICULOPRINCIPAL,\n"
    "  CONTRATOSFICHA.TEXTOFACTURA,\n"
    "  CONTRATOSFICHA.IDFORMAPAGO,\n"
    "  CONTRATOSFICHA.IDCARTERA,\n"
    "  CONTRATOSFICHA.IDAGENTESVENTA,\n"
    "  CONTRATOSFICHA.TOTALPORVENCIMIENTOSN,\n"
    "  CONTRATOSFICHA.DETALLARALBARANSN,\n"
    "  CONTRATOSFICHA.TIPOVENCIMIENTOS,\n"
    "  CONTRATOSFICHA.TIPOFORMATOFECHA,\n"
    "  CONTRATOSVENCIMIENTOS.IDCONTRATOSVENCIMIENTOS,\n"
    "  CONTRATOSVENCIMIENTOS.IDCONTRATOSFICHA,\n"
    "  CONTRATOSVENCIMIENTOS.IDALBARAN,\n"
    "  CONTRATOSVENCIMIENTOS.IMPORTE,\n"
    "  CONTRATOSVENCIMIENTOS.FECHAVENCIMIENTO,\n"
    "  CONTRATOSVENCIMIENTOS.FACTURADO,\n"
    "  CONTRATOSVENCIMIENTOS.CONFIRMADO,\n"
    "  CONTRATOSVENCIMIENTOS.ANIO AS PERIODOCONTRATO,\n"
    "  CONTRATOSVENCIMIENTOS.OBSERVACIONES,\n"
    "  CONTRATOSCABECERA.IDCONTRATOSCABECERA,\n"
    "  CONTRATOSCABECERA.IDCLIENTE,\n"
    "  CONTRATOSTIPOS.IDCONTRATOSTIPOS,\n"
    "  CONTRATOSTIPOS.CODIGO AS TIPOCONTRATO,\n"
    "  ARTICULOS1.IVA AS IDIVAARTICULOPRINCIPAL,\n"
    "  TABLAIVA1.PORCENTAJEIVA AS PORCENIVAARTICULOPRIN,\n"
    "  TABLAIVA1.PORCENTAJERECARGO AS PORCENRECARGOARTICULOPRIN,\n"
    "  CONTRATOSTIPOS.IDARTICULOPRINCIPAL as IDARTICULOTIPO,\n"
    "  CONTRATOSTIPOS.TEXTOFACTURA AS TEXTOFACTURATIPO,\n"
    "  CONTRATOSTIPOS.IDALMACENFICHA AS IDALMACENTIPO,\n"
    "  ARTICULOS2.IVA AS IDIVAARTICULOTIPO,\n"
    "  TABLAIVA2.PORCENTAJEIVA AS PORCENIVAARTICULOTIPO,\n"
    "  TABLAIVA2.PORCENTAJERECARGO AS PORCENRECARGOARTICULOTIPO,\n"
    "  clientes.telefono1,\n"
    "  clientes.telefono2,\n"
    "  clientes.fax,\n"
    // The agent's code and name cut to the 35 characters of a name: a full
    // name with its code does not fit, and the cast alone would refuse it.
    "  CAST(SUBSTRING(agentesventa.codigo || ' ' || agentesventa.nombre FROM 1 FOR 35) AS VARCHAR(35)) as "
    "nombrevendedor,\n"
    "  contratoscabecera.observaciones as obscabecera,\n"
    "  contratoscabecera.fechafirma \n"
    // The period, the due date and the type are inner joins: the conditions
    // below drop the rows without them anyway, and so the engine may start from
    // the due dates of the chosen days instead of every contract.
    "FROM CONTRATOSCABECERA\n"
    "INNER JOIN CONTRATOSFICHA\n"
    "  ON (CONTRATOSFICHA.IDCONTRATOSCABECERA = CONTRATOSCABECERA.IDCONTRATOSCABECERA)\n"
    "INNER JOIN CONTRATOSVENCIMIENTOS\n"
    "  ON (CONTRATOSVENCIMIENTOS.IDCONTRATOSFICHA = CONTRATOSFICHA.IDCONTRATOSFICHA)\n"
    "LEFT OUTER JOIN CLIENTES\n"
    "  ON (CLIENTES.IDCLIENTES = CONTRATOSCABECERA.IDCLIENTE)\n"
    "LEFT OUTER JOIN AGENTESVENTA\n"
    "  ON (AGENTESVENTA.IDAGENTESVENTA = CLIENTES.AGENTEVENTA)\n"
    "INNER JOIN CONTRATOSTIPOS\n"
    "  ON (CONTRATOSTIPOS.IDCONTRATOSTIPOS = CONTRATOSCABECERA.IDCONTRATOSTIPOS)\n"
    "LEFT OUTER JOIN SeriesDocumentos\n"
    "  ON (SeriesDocumentos.IdSeriesDocumentos = CONTRATOSFICHA.IDSERIE)\n"
    "LEFT OUTER JOIN FormasPago\n"
    "  ON (FormasPago.IDFORMASPAGO = CONTRATOSFICHA.IDFORMAPAGO)\n"
    "LEFT OUTER JOIN ARTICULOS ARTICULOS1\n"
    "  ON (ARTICULOS1.IDARTICULOS = CONTRATOSFICHA.IDARTICULOPRINCIPAL)\n"
    "LEFT OUTER JOIN ARTICULOS ARTICULOS2\n"
    "  ON (ARTICULOS2.IDARTICULOS = CONTRATOSTIPOS.IDARTICULOPRINCIPAL)\n"
    "LEFT OUTER JOIN TABLAIVA TABLAIVA1\n"
    "  ON (TABLAIVA1.IDTABLAIVA = ARTICULOS1.IVA)\n"
    "LEFT OUTER JOIN TABLAIVA TABLAIVA2\n"
    "  ON (TABLAIVA2.IDTABLAIVA = ARTICULOS2.IVA)\n"
    "WHERE (CONTRATOSCABECERA.BORRADO = 0) AND (CONTRATOSTIPOS.EMPRESA = :EMPRESA)\n"
    "AND (CONTRATOSVENCIMIENTOS.IDCONTRATOSVENCIMIENTOS IS NOT NULL)\n"
    "AND(CONTRATOSVENCIMIENTOS.FACTURADO = 0)";

// Midnight at the start of the day, so that a bound is compared with stored dates that may carry a
// time.
QDateTime Dia(const QDate &d) { return QDateTime(d, QTime(0, 0)); }

}  // namespace

TConsultaVencimientos ConsultaVencimientos(const TSeleccionVencimientos &s) {
    TConsultaVencimientos c;
    // One element per line of SQL. The last one is already a condition of the WHERE, which is why
    // each line added later can begin with AND.
    c.Lineas = QString::fromUtf8(kSelect).split(QLatin1Char('\n'));
    // Writes the marker and stores its value under the same name, so the two cannot drift apart.
    // "CLIENTES.CODIGO >=" with PARCLIENTEDESDE gives AND(CLIENTES.CODIGO >= :PARCLIENTEDESDE).
    const auto condicion = [&c](const QString &Texto, const QString &Parametro, const QVariant &Valor) {
        c.Lineas << QStringLiteral("AND(%1 :%2)").arg(Texto, Parametro);
        c.Parametros.emplace_back(Parametro, Valor);
    };
    // A code range compares the codes as text; an empty end restricts nothing.
    const auto rango = [&](const TSeleccionVencimientos::TRango &r, const char *Columna, const char *Parametro) {
        if (r.Todos) return;
        // Being text, a range from "1" to "5" lets "10" in, since it sorts between them, but
        // leaves "50" out, since it sorts after "5".
        if (!r.Desde.isEmpty())
            condicion(QLatin1String(Columna) + QStringLiteral(" >="),
                      QLatin1String(Parametro) + QStringLiteral("DESDE"), r.Desde);
        if (!r.Hasta.isEmpty())
            condicion(QLatin1String(Columna) + QStringLiteral(" <="),
                      QLatin1String(Parametro) + QStringLiteral("HASTA"), r.Hasta);
    };
    rango(s.Clientes, "CLIENTES.CODIGO", "PARCLIENTE");
    rango(s.Tipos, "CONTRATOSTIPOS.CODIGO", "PARTIPO");
    rango(s.Contratos, "CONTRATOSCABECERA.CODIGO", "PARCONTRATO");

    // Periods and amounts are numbers the Spanish way; the initial texts mean no bound.
    if (!s.TodosPeriodos) {
        const auto periodo = [&](const QString &Texto, const char *Inicial, const char *Operador, const char *Parametro,
                                 const char *Campo) {
            // Compared as text and for its own end only: 1899 leaves the lower end open, but typed
            // as the upper end it is a real bound.
            if (Texto == QLatin1String(Inicial)) return;
            const std::optional<double> n = sys::parseSpanishNumber(Texto);
            // Refuses what is not a number, what has a fraction and what lies beyond 32767 either
            // way. 2024,5 fails because its floor is 2024. The empty result is tested first, since
            // the other two tests read the number.
            if (!n || *n != std::floor(*n) || std::fabs(*n) > 32767) {
                // Only this bound is left out; the remaining fields are still checked, so one pass
                // gathers the messages for all of them.
                c.Errores << QStringLiteral("El campo %1 es incorrecto").arg(QLatin1String(Campo));
                return;
            }
            // The checks above make the conversion to int exact: no fraction is lost and no value
            // overflows.
            condicion(QStringLiteral("CONTRATOSFICHA.ANIO ") + QLatin1String(Operador), QLatin1String(Parametro),
                      static_cast<int>(*n));
        };
        periodo(s.PeriodoDesde, "1899", ">=", "PARPERIODODESDE", "Periodo Desde");
        periodo(s.PeriodoHasta, "2099", "<=", "PARPERIODOHASTA", "Periodo Hasta");
    }

    // Due dates are compared by whole days: from the first instant of the
    // first day to before the day after the last.
    if (!s.TodasFechas) {
        // A single day serves as both ends; the two-date range is then ignored.
        const QDate desde = s.Dia ? s.FechaDia : s.Desde;
        const QDate hasta = s.Dia ? s.FechaDia : s.Hasta;
        condicion(QStringLiteral("CONTRATOSVENCIMIENTOS.FECHAVENCIMIENTO >="), QStringLiteral("PARVENCIDESDE"),
                  Dia(desde));
        // For the single day 15/03/2024 the pair reads >= 15/03 00:00 and < 16/03 00:00, so a due
        // date stored that day at 17:30 is listed. No date counts as open here: both ends are
        // added whenever dates restrict.
        condicion(QStringLiteral("CONTRATOSVENCIMIENTOS.FECHAVENCIMIENTO <"), QStringLiteral("PARVENCIHASTA"),
                  Dia(hasta.addDays(1)));
    }

    if (!s.TodosImportes) {
        const auto importe = [&](const QString &Texto, const char *Inicial, const char *Operador, const char *Parametro,
                                 const char *Campo) {
            // An untouched text sets no bound at all: with "0" left as the lower end negative
            // amounts stay in the list, and with "9999999" as the upper end larger ones do.
            if (Texto == QLatin1String(Inicial)) return;
            const std::optional<double> n = sys::parseSpanishNumber(Texto);
            // Fractions are welcome here and no range is imposed, unlike the periods; the number
            // is bound as a double.
            if (!n) {
                c.Errores << QStringLiteral("El campo %1 es incorrecto").arg(QLatin1String(Campo));
                return;
            }
            condicion(QStringLiteral("CONTRATOSVENCIMIENTOS.IMPORTE ") + QLatin1String(Operador),
                      QLatin1String(Parametro), *n);
        };
        importe(s.ImporteDesde, "0", ">=", "PARIMPORTEDESDE", "Importe Desde");
        importe(s.ImporteHasta, "9999999", "<=", "PARIMPORTEHASTA", "Importe Hasta");
    }

    rango(s.FormasPago, "FormasPago.CODIGO", "PARFORMAPAGO");
    rango(s.Series, "SeriesDocumentos.CODIGO", "PARSERIE");

    // An empty text must not get through: its pattern would be just "%%", which matches any
    // locality but drops the customers whose locality is null. Otherwise the text is searched
    // anywhere in the name, with column and text folded alike so that they can match.
    if (s.FiltrarLocalidad && !s.Localidad.isEmpty())
        // Without regard to case or accents, which upper() alone misses on the host's text.
        condicion(qvsql::Plegado(QStringLiteral("CLIENTES.LOCALIDAD")) + QStringLiteral(" LIKE"),
                  QStringLiteral("PARLOCALIDAD"),
                  QStringLiteral("%") + qvsql::TextoPlegado(s.Localidad) + QStringLiteral("%"));

    // Has to come after the last condition, because an AND line placed behind ORDER BY would not
    // be valid SQL.
    switch (s.Orden) {
        case 0:
            c.Lineas << QStringLiteral("ORDER BY CONTRATOSVENCIMIENTOS.FECHAVENCIMIENTO");
            break;
        // Sorts by the column as stored, not by the upper-case LOCALIDAD of the select, so
        // spellings of one town that differ in case may be kept apart, depending on the collation.
        case 2:
            c.Lineas << QStringLiteral(
                "ORDER BY clientes.localidad,CONTRATOSVENCIMIENTOS.FECHAVENCIMIENTO,"
                "CONTRATOSTIPOS.CODIGO,CONTRATOSCABECERA.CODIGO,CONTRATOSFICHA.ANIO");
            break;
        // Takes 1 and any value not listed, so the rows have a defined order whatever Orden holds.
        default:
            c.Lineas << QStringLiteral(
                "ORDER BY CONTRATOSTIPOS.CODIGO,CONTRATOSCABECERA.CODIGO,CONTRATOSFICHA.ANIO,"
                "CONTRATOSVENCIMIENTOS.FECHAVENCIMIENTO");
            break;
    }
    // Returned even when Errores has entries; the conditions that were accepted are already in it.
    return c;
}
