#include "modulo/facturacion/RenovacionContratos.h"

#include "modulo/conexion/ModuloSesion.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/silentabort.h"

namespace {

QDateTime Dia(const QDate &d) { return QDateTime(d, QTime(0, 0)); }

// A contract in force before the year, by the periodicity of that period.
const char *const kExistiaAntes[] = {
    "(CF.ANIO = :PARANIOANTERIOR) AND (CF.TIPOVENCIMIENTOS <> 102) AND (CF.TIPOVENCIMIENTOS <> 103) AND "
    "(CF.TIPOVENCIMIENTOS <> 106) AND (CF.TIPOVENCIMIENTOS <> 107)",
    "(CF.ANIO = :PARANIOANTERIOR - 1) AND (CF.TIPOVENCIMIENTOS = 102)",
    "(CF.ANIO = :PARANIOANTERIOR - 2) AND (CF.TIPOVENCIMIENTOS = 103)",
    "(CF.ANIO = :PARANIOANTERIOR - 3) AND (CF.TIPOVENCIMIENTOS = 106)",
    "(CF.ANIO = :PARANIOANTERIOR - 4) AND (CF.TIPOVENCIMIENTOS = 107)",
};

}  // namespace

TConsultaVencimientos ConsultaRenovacion(const TSeleccionRenovacion &s) {
    TConsultaVencimientos c;
    QStringList &l = c.Lineas;
    l << QStringLiteral("SELECT CONTRATOSCABECERA.IDCLIENTE, CONTRATOSCABECERA.IDCONTRATOSCABECERA,")
      << QStringLiteral("  CONTRATOSCABECERA.IDCONTRATOSTIPOS, CONTRATOSCABECERA.CODIGO, CONTRATOSCABECERA.NOMBRE,")
      << QStringLiteral("  CONTRATOSCABECERA.FECHACANCELACION, CONTRATOSCABECERA.FECHAFIRMA, CONTRATOSCABECERA.OBSERVACIONES,")
      << QStringLiteral("  CONTRATOSCABECERA.FECHAALTA, CONTRATOSCABECERA.FECHAMODIFICACION, CONTRATOSCABECERA.CANCELADO,")
      << QStringLiteral("  CONTRATOSCABECERA.BORRADO, CONTRATOSCABECERA.USUARIOALTA, CONTRATOSCABECERA.USUARIOMODIFICACION,")
      << QStringLiteral("  CLIENTES.NOMBRE AS NOMBRECLIENTE, CLIENTES.CODIGO AS CODIGOCLIENTE,")
      << QStringLiteral("  CLIENTES.RAZONSOCIAL AS RAZONSOCIALCLIENTE, CLIENTES.DIRECCION AS DIRECCIONCLIENTE,")
      << QStringLiteral("  CLIENTES.LOCALIDAD AS LOCALIDADCLIENTE, CLIENTES.CODIGOPOSTAL AS CODIGOPOSTALCLIENTE,")
      << QStringLiteral("  CLIENTES.PROVINCIA AS PROVINCIACLIENTE, CLIENTES.TELEFONO1 AS TELEFONOCLIENTE,")
      << QStringLiteral("  CLIENTES.NIF AS NIFCLIENTES, CONTRATOSTIPOS.CODIGO AS CODIGOTIPOCONTRATO,")
      << QStringLiteral("  CONTRATOSTIPOS.NOMBRE AS NOMBRETIPOCONTRATO")
      << QStringLiteral("FROM CONTRATOSCABECERA CONTRATOSCABECERA")
      << QStringLiteral("INNER JOIN CLIENTES ON (CLIENTES.IDCLIENTES = CONTRATOSCABECERA.IDCLIENTE)")
      << QStringLiteral("INNER JOIN CONTRATOSTIPOS ON (CONTRATOSTIPOS.IDCONTRATOSTIPOS = CONTRATOSCABECERA.IDCONTRATOSTIPOS)")
      << QStringLiteral("WHERE (CONTRATOSTIPOS.EMPRESA = :EMPRESA)");
    QStringList alternativas;
    for (const char *w : kExistiaAntes)
        alternativas << QStringLiteral("(CONTRATOSCABECERA.IDCONTRATOSCABECERA IN(SELECT CCC.IDCONTRATOSCABECERA FROM "
                                       "CONTRATOSCABECERA CCC LEFT OUTER JOIN CONTRATOSFICHA CF ON "
                                       "(CF.IDCONTRATOSCABECERA = CCC.IDCONTRATOSCABECERA) WHERE ") +
                            QLatin1String(w) + QStringLiteral("))");
    l << QStringLiteral("  AND (") + alternativas.join(QStringLiteral(" OR ")) + QStringLiteral(")");
    l << QStringLiteral("  AND (CONTRATOSCABECERA.IDCONTRATOSCABECERA NOT IN(SELECT CCC.IDCONTRATOSCABECERA FROM "
                        "CONTRATOSCABECERA CCC LEFT OUTER JOIN CONTRATOSFICHA CF ON (CF.IDCONTRATOSCABECERA = "
                        "CCC.IDCONTRATOSCABECERA) WHERE (CF.ANIO = :PARANIOACTUAL)))")
      << QStringLiteral("  AND (CONTRATOSCABECERA.BORRADO = 0)");
    c.Parametros.emplace_back(QStringLiteral("PARANIOACTUAL"), s.Anio);
    c.Parametros.emplace_back(QStringLiteral("PARANIOANTERIOR"), s.Anio - 1);

    const auto condicion = [&c](const QString &Texto, const QString &Parametro, const QVariant &Valor) {
        c.Lineas << Texto;
        c.Parametros.emplace_back(Parametro, Valor);
    };
    const auto rango = [&](const TSeleccionVencimientos::TRango &r, const char *Columna, const char *Parametro) {
        if (r.Todos) return;
        const QString col = QLatin1String(Columna), par = QLatin1String(Parametro);
        if (!r.Desde.isEmpty())
            condicion(QStringLiteral("AND(%1 >= :%2DESDE)").arg(col, par), par + QStringLiteral("DESDE"), r.Desde);
        if (!r.Hasta.isEmpty())
            condicion(QStringLiteral("AND(%1 <= :%2HASTA)").arg(col, par), par + QStringLiteral("HASTA"), r.Hasta);
    };
    rango(s.Tipos, "CONTRATOSTIPOS.CODIGO", "PARTIPO");
    rango(s.Contratos, "CONTRATOSCABECERA.CODIGO", "PARCONTRATO");
    // Whole days: from the first instant of the first day to before the day after the last.
    const QDate minimo(1899, 12, 30), maximo(2099, 12, 30);
    if (!s.TodasFirmas) {
        if (s.FirmaDesde != minimo)
            condicion(QStringLiteral("AND(CONTRATOSCABECERA.FECHAFIRMA >= :PARFIRMADESDE)"),
                      QStringLiteral("PARFIRMADESDE"), Dia(s.FirmaDesde));
        if (s.FirmaHasta != maximo)
            condicion(QStringLiteral("AND(CONTRATOSCABECERA.FECHAFIRMA < :PARFIRMAHASTA)"),
                      QStringLiteral("PARFIRMAHASTA"), Dia(s.FirmaHasta.addDays(1)));
    }
    if (!s.TodasCancelaciones) {
        if (s.CancelDesde != minimo)
            condicion(QStringLiteral("AND((CONTRATOSCABECERA.FECHACANCELACION >= :PARCANCELDESDE) OR "
                                     "(CONTRATOSCABECERA.FECHACANCELACION IS NULL))"),
                      QStringLiteral("PARCANCELDESDE"), Dia(s.CancelDesde));
        if (s.CancelHasta != maximo)
            condicion(QStringLiteral("AND((CONTRATOSCABECERA.FECHACANCELACION < :PARCANCELHASTA) OR "
                                     "(CONTRATOSCABECERA.FECHACANCELACION IS NULL))"),
                      QStringLiteral("PARCANCELHASTA"), Dia(s.CancelHasta.addDays(1)));
    }
    if (!s.TodosCancelados)
        l << (s.SoloCancelados ? QStringLiteral("AND(CONTRATOSCABECERA.CANCELADO = 1)")
                               : QStringLiteral("AND(CONTRATOSCABECERA.CANCELADO = 0)"));
    l << (s.OrdenarPorNombre ? QStringLiteral("ORDER BY CONTRATOSTIPOS.CODIGO,CONTRATOSCABECERA.NOMBRE")
                             : QStringLiteral("ORDER BY CONTRATOSTIPOS.CODIGO,CONTRATOSCABECERA.CODIGO"));
    return c;
}

QString RenovarContratos(const std::vector<int> &Contratos, const TOpcionesRenovacion &o,
                         const std::function<void(int, const QString &)> &Progreso) {
    TDatosComunes &d = *DatosComunes;
    fb::Database &base = DatosSesion->BaseDatosKelvo;
    {
        struct TCargando {
            bool &b;
            explicit TCargando(bool &x) : b(x) { b = true; }
            ~TCargando() { b = false; }
        } cargando(d.CargandoContratosSN);
        db::DataSet &rx = d.RxContratosCabecera;
        rx.close();
        rx.open();
        for (int id : Contratos) {
            rx.append();
            rx.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).setValue(id);
            rx.post();
        }
    }
    // This run's incidents only.
    d.ErroresRenovacion.clear();
    QString incidencias;

    int hechos = 0;
    for (int id : Contratos) {
        // What the contract is now: its name, and whether it already has the
        // year's period (renewed meanwhile by another user or window).
        QString codigo, nombre;
        bool yaRenovado = false;
        {
            fb::Transaction t(&base);
            t.start();
            fb::Statement q(&base, &t);
            q.prepare(QStringLiteral("SELECT C.CODIGO, C.NOMBRE, (SELECT COUNT(*) FROM CONTRATOSFICHA F WHERE "
                                     "F.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA AND F.ANIO = :ANIO) FROM "
                                     "CONTRATOSCABECERA C WHERE C.IDCONTRATOSCABECERA = :ID"));
            q.setParam(0, o.Anio);
            q.setParam(1, id);
            q.open();
            if (q.fetch()) {
                codigo = q.value(0).toString();
                nombre = q.value(1).toString();
                yaRenovado = q.value(2).toInt() > 0;
            }
            q.close();
            t.commit();
        }
        if (yaRenovado) {
            d.ErroresRenovacion += QStringLiteral("Contrato %1 - %2: ya tiene el periodo del año %3; no se renueva "
                                                  "otra vez.\r\n")
                                       .arg(codigo, nombre)
                                       .arg(o.Anio);
        } else if (d.RxContratosCabecera.locate(QStringLiteral("IDCONTRATOSCABECERA"), id)) {
            try {
                d.RenovarContrato(id, o.IdSerieNueva, o.ReferenciaNueva, o.CambiarSerie, o.CambiarReferencia, 0, 0,
                                  false, 0, QString());
            } catch (const ui::SilentAbort &) {
                throw;
            } catch (...) {
                // One incident per contract that could not be renewed; the next goes on.
                d.ErroresRenovacion += QStringLiteral("Contrato %1 - %2: %3\r\n")
                                           .arg(codigo, nombre, ui::exceptionText(std::current_exception()));
            }
        }
        ++hechos;
        if (Progreso) Progreso(hechos, nombre);
    }
    incidencias = d.ErroresRenovacion;
    return incidencias;
}
