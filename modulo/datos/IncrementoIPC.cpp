#include "modulo/datos/IncrementoIPC.h"

#include "modulo/conexion/Mensajes.h"
#include "modulo/datos/MotorFacturacion.h"
#include "modulo/datos/CondicionesContrato.h"

#include "plataforma/datos/query.h"
#include "plataforma/sistema/format.h"
#include "plataforma/ui/silentabort.h"
#include "qvlib/qvServicios.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace {

[[noreturn]] void Fallar(const QString &Texto) { throw std::runtime_error(Texto.toStdString()); }

enum Clave {
    kReclamar,
    kPrimerPeriodo,
    kPeriodos,
    kPeriodosNuevos,
    kSubir,
    kSubidos,
    kAnotar,
    kSumaVencimientos,
    kSumaLineas,
    kCuentaLineas,
    kTotalPeriodo,
    kLineas,
    kLinea,
    kUltimoVencimiento
};

// The contract's periods, with the first one left out or not. Each period's due
// dates are then reached by their period's key: "+ 0" keeps the engine off the
// index of the due dates' date, which would walk every due date of the
// database from the first day of the CPI year on for each contract.
const char *const kSqlPeriodos =
    "SELECT IDCONTRATOSFICHA, ANIO FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = :PARIDCONTRATOSCABECERA\n"
    "ORDER BY ANIO, IDCONTRATOSFICHA";
const char *const kSqlPeriodosNuevos =
    "SELECT IDCONTRATOSFICHA, ANIO FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = :PARIDCONTRATOSCABECERA\n"
    "  AND ANIO > :PARANIO\n"
    "ORDER BY ANIO, IDCONTRATOSFICHA";
const char *const kSqlSubir =
    "UPDATE CONTRATOSVENCIMIENTOS SET IMPORTE = IMPORTE + :PARIMPORTE\n"
    "WHERE IDCONTRATOSFICHA = :PARIDCONTRATOSFICHA AND FECHAVENCIMIENTO + 0 >= :PARFECHAVENCIMIENTO";
// The due dates the raise just took, held by it until the commit: those
// billed already and the first still to bill.
const char *const kSqlSubidos =
    "SELECT COUNT(*), SUM(FACTURADO), MIN(CASE WHEN FACTURADO = 0 THEN FECHAVENCIMIENTO END)\n"
    "FROM CONTRATOSVENCIMIENTOS\n"
    "WHERE IDCONTRATOSFICHA = :PARIDCONTRATOSFICHA AND FECHAVENCIMIENTO + 0 >= :PARFECHAVENCIMIENTO";

}  // namespace

std::optional<double> LeerValorIPC(const QString &Texto) {
    QString t = Texto.trimmed();
    const int punto = t.indexOf(QLatin1Char('.'));
    if (punto >= 0) t[punto] = QLatin1Char(',');
    return sys::parseSpanishNumber(t);
}

QString MotivoValorIPCNoValido(const QString &Texto) {
    const std::optional<double> valor = LeerValorIPC(Texto);
    if (!valor)
        return QStringLiteral(
                   "El «Incremento del IPC» indicado (\"%1\") no es un número: indíquelo con un número "
                   "(por ejemplo 2,5).")
            .arg(Texto.trimmed());
    if (*valor < 0)
        return QStringLiteral(
                   "El «Incremento del IPC» no puede ser negativo (%1): el IPC sube las cuotas. Indique 0 o "
                   "un incremento mayor.")
            .arg(Texto.trimmed());
    return {};
}

namespace {

// The due dates of a year among which the rise is shared: a period longer
// than a year has one due date, which takes it whole, owed when billed.
int VencimientosAnioIPC(int TipoVencimientos) {
    return TipoVencimientos >= 1 && TipoVencimientos <= 12 ? TipoVencimientos : 1;
}

// The increase of the yearly amount on the proposal, shared among the year's
// due dates: the billed ones' part is owed, the others' raises the fees to bill.
void RepartirIncremento(TPropuestaIPC &p, double Incremento, int n, int b) {
    p.TotalNuevo = p.Total + Incremento;
    p.PorVencimiento = Incremento / n;
    p.Incremento = (n - b) * p.PorVencimiento;
    p.Pendiente = b * p.PorVencimiento;
}

}  // namespace

TPropuestaIPC CalcularPropuestaIPC(double TotalAlbaran, int TotalPorVencimientoSN, int TipoVencimientos,
                                   bool EsPorcentaje, double Valor, int Facturados) {
    TPropuestaIPC p;
    // A per-due-date total of a period of due dates within the year is the
    // amount of one due date: the year's is that many times it.
    p.Total = TotalAlbaran;
    if (TotalPorVencimientoSN != 0 && TipoVencimientos <= 100) p.Total = TotalAlbaran * TipoVencimientos;
    const double nuevo = EsPorcentaje ? p.Total + p.Total * Valor / 100 : p.Total + Valor;
    const double incremento = nuevo - p.Total;
    if (EsPorcentaje)
        p.Porcentaje = Valor;
    else
        p.Porcentaje = p.Total != 0 ? incremento / p.Total * 100 : 0;
    const int n = VencimientosAnioIPC(TipoVencimientos);
    RepartirIncremento(p, incremento, n, std::clamp(Facturados, 0, n));
    p.TotalNuevo = nuevo;
    return p;
}

TPropuestaIPC CorregirPropuestaIPC(const TPropuestaIPC &Actual, int TipoVencimientos, int Facturados, bool EsPorcentaje,
                                   TDatoPropuestaIPC Dato, double Valor) {
    const int n = VencimientosAnioIPC(TipoVencimientos);
    const int b = std::clamp(Facturados, 0, n);
    TPropuestaIPC p = Actual;
    // The increase as the two parts have it: the typed amount may stand in
    // Actual already, and none of the others is read but from them.
    double incremento = Actual.Incremento + Actual.Pendiente;
    switch (Dato) {
        case TDatoPropuestaIPC::Total:
            p.Total = Valor;
            // The CPI's percentage stays; an amount of CPI is added as it was.
            if (EsPorcentaje) incremento = Valor * Actual.Porcentaje / 100;
            break;
        case TDatoPropuestaIPC::Porcentaje:
            incremento = p.Total * Valor / 100;
            break;
        case TDatoPropuestaIPC::TotalNuevo:
            incremento = Valor - p.Total;
            break;
        case TDatoPropuestaIPC::Incremento:
            if (n == b) {
                if (Valor != 0)
                    Fallar(
                        QStringLiteral("Todas las cuotas del año de este contrato están ya facturadas: no queda "
                                       "incremento neto que aplicar (solo puede ser 0)."));
            } else {
                incremento = Valor / (n - b) * n;
            }
            break;
        case TDatoPropuestaIPC::Pendiente:
            if (b == 0) {
                if (Valor != 0)
                    Fallar(
                        QStringLiteral("Este contrato no tiene cuotas del año facturadas: el importe de las cuotas "
                                       "ya facturadas solo puede ser 0."));
            } else {
                incremento = Valor / b * n;
            }
            break;
    }
    RepartirIncremento(p, incremento, n, b);
    if (Dato == TDatoPropuestaIPC::Porcentaje)
        p.Porcentaje = Valor;
    else if (!(Dato == TDatoPropuestaIPC::Total && EsPorcentaje))
        p.Porcentaje = p.Total != 0 ? incremento / p.Total * 100 : 0;
    return p;
}

TConsultaVencimientos ConsultaIncrementoIPC(const TSeleccionIncrementoIPC &s) {
    TConsultaVencimientos c;
    QStringList &l = c.Lineas;
    l << QStringLiteral("SELECT T.CODIGO AS CODIGOTIPOCONTRATO, T.NOMBRE AS NOMBRETIPOCONTRATO,")
      << QStringLiteral("  C.IDCONTRATOSCABECERA, C.IDCONTRATOSTIPOS, C.IDCLIENTE, C.CODIGO, C.NOMBRE, C.FECHAFIRMA,")
      << QStringLiteral(
             "  C.FECHACANCELACION, C.CANCELADO, C.BORRADO, C.OBSERVACIONES, C.FECHAALTA, C.FECHAMODIFICACION,")
      << QStringLiteral("  C.USUARIOALTA, C.USUARIOMODIFICACION,")
      << QStringLiteral(
             "  CL.NOMBRE AS NOMBRECLIENTE, CL.CODIGO AS CODIGOCLIENTE, CL.RAZONSOCIAL AS RAZONSOCIALCLIENTE,")
      << QStringLiteral("  CL.DIRECCION AS DIRECCIONCLIENTE, CL.LOCALIDAD AS LOCALIDADCLIENTE,")
      << QStringLiteral("  CL.CODIGOPOSTAL AS CODIGOPOSTALCLIENTE, CL.PROVINCIA AS PROVINCIACLIENTE,")
      << QStringLiteral("  CL.TELEFONO1 AS TELEFONOCLIENTE, CL.NIF AS NIFCLIENTES,")
      << QStringLiteral("  F.TOTALALBARAN, F.TOTALPORVENCIMIENTOSN, F.TIPOVENCIMIENTOS,")
      // The contract's due dates by its periods ("+ 0": not every due date of the
      // year by the date's index, for each contract).
      << QStringLiteral("  (SELECT COUNT(*) FROM CONTRATOSFICHA F3")
      << QStringLiteral("     INNER JOIN CONTRATOSVENCIMIENTOS V ON V.IDCONTRATOSFICHA = F3.IDCONTRATOSFICHA")
      << QStringLiteral("   WHERE F3.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA AND V.FACTURADO = 1")
      << QStringLiteral(
             "     AND V.FECHAVENCIMIENTO + 0 >= :INICIO AND V.FECHAVENCIMIENTO + 0 < :FIN) AS FACTURADOSANIO")
      << QStringLiteral("FROM CONTRATOSCABECERA C")
      << QStringLiteral("  INNER JOIN CLIENTES CL ON CL.IDCLIENTES = C.IDCLIENTE")
      << QStringLiteral("  INNER JOIN CONTRATOSTIPOS T ON T.IDCONTRATOSTIPOS = C.IDCONTRATOSTIPOS")
      << QStringLiteral(
             "  INNER JOIN CONTRATOSFICHA F ON F.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA AND F.ANIO = "
             ":PARANIOACUTAL")
      << QStringLiteral("WHERE T.EMPRESA = :EMPRESA AND C.BORRADO = 0 AND C.CANCELADO = 0")
      << QStringLiteral("  AND F.IPC_APLICADOSN = 0 AND F.IPC_NOAPLICARLOSN = 0")
      << QStringLiteral(
             "  AND EXISTS (SELECT 1 FROM CONTRATOSFICHA F2 WHERE F2.IDCONTRATOSCABECERA = C.IDCONTRATOSCABECERA")
      << QStringLiteral("              AND F2.ANIO = :PARANIOANTERIOR)");
    // The CPI year by whole days: its first instant to before the next year's.
    c.Parametros.emplace_back(QStringLiteral("INICIO"), QDateTime(QDate(s.Anio, 1, 1), QTime(0, 0)));
    c.Parametros.emplace_back(QStringLiteral("FIN"), QDateTime(QDate(s.Anio + 1, 1, 1), QTime(0, 0)));
    c.Parametros.emplace_back(QStringLiteral("PARANIOACUTAL"), s.Anio);
    c.Parametros.emplace_back(QStringLiteral("PARANIOANTERIOR"), s.Anio - 1);
    if (s.ConVencimientoFacturado)
        l << QStringLiteral(
            "  AND EXISTS (SELECT 1 FROM CONTRATOSVENCIMIENTOS V2 WHERE V2.IDCONTRATOSFICHA = "
            "F.IDCONTRATOSFICHA AND V2.FACTURADO = 1)");
    CondicionRango(c, s.Tipos, QStringLiteral("T.CODIGO"), QStringLiteral("PARTIPO"));
    CondicionRango(c, s.Contratos, QStringLiteral("C.CODIGO"), QStringLiteral("PARCONTRATO"));
    CondicionDias(c, s.TodasFirmas, s.FirmaDesde, s.FirmaHasta, QStringLiteral("C.FECHAFIRMA"),
                  QStringLiteral("PARFIRMA"));
    if (s.Periodicidad != 0)
        AnadirCondicion(c, QStringLiteral("AND(F.TIPOVENCIMIENTOS = :PARTIPOVENCIMIENTOS)"),
                        QStringLiteral("PARTIPOVENCIMIENTOS"), s.Periodicidad);
    l << (s.OrdenarPorNombre ? QStringLiteral("ORDER BY C.NOMBRE") : QStringLiteral("ORDER BY C.CODIGO"));
    return c;
}

std::vector<TContratoIPC> CargarPropuestaIPC(fb::Database &Base, int Empresa, int Anio, bool EsPorcentaje,
                                             double Valor) {
    TSeleccionIncrementoIPC s;
    s.Anio = Anio;
    const TConsultaVencimientos c = ConsultaIncrementoIPC(s);
    std::vector<TContratoIPC> v;
    fb::Transaction t(&Base);
    t.start();
    {
        fb::Statement q(&Base, &t);
        q.prepare(c.Lineas.join(QLatin1Char('\n')));
        q.setParam(QStringLiteral("EMPRESA"), Empresa);
        for (const auto &[nombre, valor] : c.Parametros) q.setParam(nombre, valor);
        q.open();
        while (q.fetch()) {
            TContratoIPC x;
            x.IdContrato = q.value(QStringLiteral("IDCONTRATOSCABECERA")).toInt();
            x.Codigo = q.value(QStringLiteral("CODIGO")).toString();
            x.Nombre = q.value(QStringLiteral("NOMBRE")).toString();
            x.Propuesta = CalcularPropuestaIPC(q.value(QStringLiteral("TOTALALBARAN")).toDouble(),
                                               q.value(QStringLiteral("TOTALPORVENCIMIENTOSN")).toInt(),
                                               q.value(QStringLiteral("TIPOVENCIMIENTOS")).toInt(), EsPorcentaje, Valor,
                                               q.value(QStringLiteral("FACTURADOSANIO")).toInt());
            v.push_back(std::move(x));
        }
        q.close();
    }
    t.commit();
    return v;
}

TAplicacionIPC::TAplicacionIPC(fb::Database &Base) : db_(Base), tr_(&Base) {}

TAplicacionIPC::~TAplicacionIPC() {
    sentencias_.clear();
    try {
        if (tr_.isActive()) tr_.rollback();
    } catch (...) {
        // An application left open ends here without a commit: nothing of it is kept.
    }
}

fb::Statement &TAplicacionIPC::Sentencia(int Clave, const char *Sql) { return sentencias_.get(Clave, Sql); }

TResultadoIPC TAplicacionIPC::Aplicar(const std::vector<TContratoIPC> &Contratos, const TOpcionesIPC &Opciones) {
    TResultadoIPC r;
    // A second start while a run goes on would raise the same due dates again.
    if (aplicando_) return r;
    aplicando_ = true;
    struct TFin {
        bool &b;
        ~TFin() { b = false; }
    } fin{aplicando_};
    TOpcionesIPC o = Opciones;
    if (!o.Aplicado.isValid()) o.Aplicado = QDateTime::currentDateTime();
    const auto conAlgo = [](const TContratoIPC &c) { return c.Propuesta.Incremento > 0 || c.Propuesta.Pendiente > 0; };
    r.Marcados = static_cast<int>(std::count_if(Contratos.begin(), Contratos.end(), conAlgo));
    r.SinIncremento = static_cast<int>(Contratos.size()) - r.Marcados;

    int intentados = 0;
    for (const TContratoIPC &c : Contratos) {
        if (conAlgo(c)) {
            ++intentados;
            try {
                // The contract's statements touch the database only: a window that
                // shows its busy bar makes them on a worker thread and repaints.
                Efecto e = Efecto::Omitido;
                db::runLongCall([&] { e = AplicarContrato(c, o); });
                if (e == Efecto::Aplicado)
                    ++r.Aplicados;
                else if (e == Efecto::SinVencimientos)
                    r.SinVencimientos << c.Codigo + QStringLiteral(" - ") + c.Nombre + UltimoVencimiento();
                else
                    ++r.Omitidos;
            } catch (const ui::SilentAbort &) {
                throw;
            } catch (...) {
                const TParadaProceso parada = ParadaDe(std::current_exception());
                if (parada == TParadaProceso::ConexionPerdida) {
                    // Nothing more can be applied: the run ends at this contract.
                    r.ConexionPerdida = true;
                    r.NoIntentados = r.Marcados - intentados;
                    ResolverEnVuelo(c, o, r);
                    break;
                }
                QString motivo = qv::TextoError(std::current_exception());
                motivo.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
                r.Fallos << c.Codigo + QStringLiteral(" - ") + c.Nombre + QStringLiteral(": ") + motivo;
                if (parada == TParadaProceso::DiscoLleno) {
                    // The connection stays and the contract went back; nothing after it can be stored.
                    r.DiscoLleno = true;
                    r.NoIntentados = r.Marcados - intentados;
                    break;
                }
            }
        }
        if (DespuesDeCadaContrato) DespuesDeCadaContrato();
    }
    return r;
}

TAplicacionIPC::Efecto TAplicacionIPC::AplicarContrato(const TContratoIPC &c, const TOpcionesIPC &o) {
    if (tr_.isActive()) tr_.rollback();
    fb::TransactionParams p = tr_.params();
    p.wait = SegundosEsperaBloqueo > 0;
    p.lockTimeout = SegundosEsperaBloqueo;
    tr_.setParams(p);
    tr_.start();
    try {
        if (!Reclamar(c, o)) {
            tr_.rollback();
            return Efecto::Omitido;
        }
        try {
            const TSubida subida = SubirVencimientos(c, o);
            // Nothing raised, nothing written: the claim goes back with the rest.
            if (subida.Anios.empty()) {
                ultimoVencimiento_ = LeerUltimoVencimiento(c);
                tr_.rollback();
                return Efecto::SinVencimientos;
            }
            Anotar(c, o, subida);
        } catch (const fb::Error &x) {
            if (x.kind() != fb::ErrorKind::LockConflict) throw;
            Fallar(
                QStringLiteral("Otro usuario tiene en uso un vencimiento, un periodo o una línea de concepto de "
                               "este contrato: no se le ha aplicado el IPC. Inténtelo de nuevo."));
        }
        tr_.commit();
        return Efecto::Aplicado;
    } catch (...) {
        try {
            if (tr_.isActive()) tr_.rollback();
        } catch (...) {
            // The first error goes on below; a lost connection takes the transaction with it.
        }
        throw;
    }
}

bool TAplicacionIPC::Reclamar(const TContratoIPC &c, const TOpcionesIPC &o) {
    // The period of the CPI year goes from not raised to raised once, whoever
    // applies it. Another user's unit on it is waited for; once it ends, the
    // engine refuses this update as a conflict, and the claim read again finds
    // the period raised by that user (or free, when they gave up).
    fb::Statement &reclamar = Sentencia(kReclamar,
                                        "UPDATE CONTRATOSFICHA SET IPC_APLICADOSN = 1\n"
                                        "WHERE IDCONTRATOSCABECERA = :CONTRATO AND ANIO = :ANIO\n"
                                        "  AND IPC_APLICADOSN = 0 AND IPC_NOAPLICARLOSN = 0");
    for (int intento = 1;; ++intento) {
        try {
            reclamar.setParam(QStringLiteral("CONTRATO"), c.IdContrato);
            reclamar.setParam(QStringLiteral("ANIO"), o.Anio);
            reclamar.execute();
            return reclamar.rowsAffected() == 1;
        } catch (const fb::Error &x) {
            if (x.kind() != fb::ErrorKind::LockConflict) throw;
            if (intento == 3)
                Fallar(QStringLiteral("Otro usuario tiene en uso el periodo %1 de este contrato: no se le ha aplicado "
                                      "el IPC. Inténtelo de nuevo.")
                           .arg(o.Anio));
        }
    }
}

TAplicacionIPC::TSubida TAplicacionIPC::SubirVencimientos(const TContratoIPC &c, const TOpcionesIPC &o) {
    const QDateTime inicio(QDate(o.Anio, 1, 1), QTime(0, 0));
    int primero = 0;
    if (o.NoAplicarContratosNuevos) {
        fb::Statement &q = Sentencia(kPrimerPeriodo,
                                     "SELECT FIRST 1 ANIO FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = :C "
                                     "ORDER BY ANIO");
        q.setParam(QStringLiteral("C"), c.IdContrato);
        q.open();
        if (q.fetch()) primero = q.value(0).toInt();
        q.close();
    }
    // The due dates of the contract from the first day of the CPI year on,
    // period by period; the periods whose due dates were raised, as they
    // are (not taken as consecutive years).
    std::vector<std::pair<int, int>> periodos;
    {
        fb::Statement &q = o.NoAplicarContratosNuevos ? Sentencia(kPeriodosNuevos, kSqlPeriodosNuevos)
                                                      : Sentencia(kPeriodos, kSqlPeriodos);
        q.setParam(QStringLiteral("PARIDCONTRATOSCABECERA"), c.IdContrato);
        if (o.NoAplicarContratosNuevos) q.setParam(QStringLiteral("PARANIO"), primero);
        q.open();
        while (q.fetch()) periodos.emplace_back(q.value(0).toInt(), q.value(1).toInt());
        q.close();
    }
    TSubida r;
    QDate primeraPendiente;
    fb::Statement &subir = Sentencia(kSubir, kSqlSubir);
    fb::Statement &subidos = Sentencia(kSubidos, kSqlSubidos);
    for (const auto &[periodo, anio] : periodos) {
        subir.setParam(QStringLiteral("PARIMPORTE"), c.Propuesta.PorVencimiento);
        subir.setParam(QStringLiteral("PARIDCONTRATOSFICHA"), periodo);
        subir.setParam(QStringLiteral("PARFECHAVENCIMIENTO"), inicio);
        subir.execute();
        if (subir.rowsAffected() <= 0) continue;
        if (r.Anios.empty() || r.Anios.back() != anio) r.Anios.push_back(anio);
        // Billed before or after the proposal was read, whatever its period's
        // label: each raised one that was billed owes its rise.
        subidos.setParam(QStringLiteral("PARIDCONTRATOSFICHA"), periodo);
        subidos.setParam(QStringLiteral("PARFECHAVENCIMIENTO"), inicio);
        subidos.open();
        if (subidos.fetch()) {
            r.Facturados += subidos.value(1).toInt();
            const QDate d = subidos.value(2).toDate();
            if (d.isValid() && (!primeraPendiente.isValid() || d < primeraPendiente)) {
                primeraPendiente = d;
                r.AnioPendiente = anio;
            }
        }
        subidos.close();
    }
    return r;
}

void TAplicacionIPC::Anotar(const TContratoIPC &c, const TOpcionesIPC &o, const TSubida &subida) {
    const TPropuestaIPC &x = c.Propuesta;
    if (x.Total == 0)
        Fallar(QStringLiteral("El contrato no tiene importe anual: no se puede expresar el incremento en porcentaje."));
    const double porcentajeImporte = (x.TotalNuevo - x.Total) / x.Total * 100;
    // The owed part is the rise the billed due dates got, as many as there
    // are now; the rest of the increase raises what is still to bill.
    const double pendiente = subida.Facturados * x.PorVencimiento;
    const double aplicado = std::max(0.0, x.Incremento + x.Pendiente - pendiente);
    // It waits in the period of the first raised due date still to bill, which
    // bills it with the next note (option 1); with none left, in the first raised.
    const std::vector<int> &anios = subida.Anios;
    const int anioPendiente = subida.AnioPendiente ? subida.AnioPendiente : anios.front();
    fb::Statement &anotar = Sentencia(kAnotar,
                                      "UPDATE CONTRATOSFICHA SET IPC_INCREMENTOPORCENTAJE = :PORCENTAJE,\n"
                                      "  IPC_INCREMENTOIMPORTE = :IMPORTE, IPC_FECHAAPLICADO = :FECHA,\n"
                                      "  IPC_IMPORTEAPLICADO = :APLICADO, IPC_IMPORTEPENDIENTE = :PENDIENTE,\n"
                                      "  IPC_IMPORTEPENDIENTECOBRADO = 0, IPC_OPCIONCOBROPENDIENTE = :OPCION,\n"
                                      "  IPC_APLICADOSN = 1\n"
                                      "WHERE IDCONTRATOSCABECERA = :CONTRATO AND ANIO = :ANIO");
    for (size_t i = 0; i < anios.size(); ++i) {
        const bool primeroRaised = i == 0;
        const bool debe = anios[i] == anioPendiente;
        // The first period's percentage is the proposal's (the CPI value, or what
        // the user typed over it).
        anotar.setParam(QStringLiteral("PORCENTAJE"),
                        primeroRaised && o.EsPorcentaje ? x.Porcentaje : porcentajeImporte);
        anotar.setParam(QStringLiteral("IMPORTE"), x.TotalNuevo - x.Total);
        anotar.setParam(QStringLiteral("FECHA"), o.Aplicado);
        anotar.setParam(QStringLiteral("APLICADO"), aplicado);
        anotar.setParam(QStringLiteral("PENDIENTE"), debe ? pendiente : 0.0);
        anotar.setParam(QStringLiteral("OPCION"), debe ? c.OpcionPendiente : 0);
        anotar.setParam(QStringLiteral("CONTRATO"), c.IdContrato);
        anotar.setParam(QStringLiteral("ANIO"), anios[i]);
        anotar.execute();
        RecalcularLineas(c.IdContrato, anios[i], o.Modo);
    }
}

QDate TAplicacionIPC::LeerUltimoVencimiento(const TContratoIPC &c) {
    fb::Statement &q = Sentencia(kUltimoVencimiento,
                                 "SELECT MAX(V.FECHAVENCIMIENTO) FROM CONTRATOSFICHA F\n"
                                 "  INNER JOIN CONTRATOSVENCIMIENTOS V ON V.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA\n"
                                 "WHERE F.IDCONTRATOSCABECERA = :C");
    q.setParam(QStringLiteral("C"), c.IdContrato);
    q.open();
    const QDate d = q.fetch() ? q.value(0).toDate() : QDate();
    q.close();
    return d;
}

QString TAplicacionIPC::UltimoVencimiento() const {
    // Why nothing was raised: a period labelled with the CPI year can lie wholly
    // before it (one of eight months), or the contract has no due dates at all.
    if (!ultimoVencimiento_.isValid()) return QStringLiteral(" (no tiene ningún vencimiento)");
    return QStringLiteral(" (su último vencimiento es del %1)").arg(sys::formatDate(ultimoVencimiento_));
}

void TAplicacionIPC::ResolverEnVuelo(const TContratoIPC &c, const TOpcionesIPC &o, TResultadoIPC &r) {
    // Its commit may have reached the database while the answer was lost: what
    // stands is read on a connection of its own, when there is one to be had.
    // This run's own application bears its moment on one of the contract's periods.
    const QString contrato = c.Codigo + QStringLiteral(" - ") + c.Nombre;
    const QString enVuelo =
        QStringLiteral("El contrato que se estaba incrementando (") + contrato + QStringLiteral(") ");
    int nuestros = -1, aplicado = 0;
    try {
        if (ConectarAparte) {
            std::unique_ptr<fb::Database> aparte = ConectarAparte();
            const QVector<QVariant> fila = LeerFila(
                *aparte,
                QStringLiteral(
                    "SELECT (SELECT COUNT(*) FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = :C AND "
                    "IPC_APLICADOSN = 1 AND IPC_FECHAAPLICADO = :FECHA),\n"
                    "  (SELECT MAX(IPC_APLICADOSN) FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = :C AND ANIO = :A)\n"
                    "FROM RDB$DATABASE"),
                {{QStringLiteral("C"), c.IdContrato},
                 {QStringLiteral("FECHA"), o.Aplicado},
                 {QStringLiteral("A"), o.Anio}});
            aparte->detach();
            nuestros = fila.isEmpty() ? -1 : fila.value(0).toInt();
            aplicado = fila.value(1).toInt();
        }
    } catch (const ui::SilentAbort &) {
        throw;
    } catch (...) {
        // Not readable now (the server is gone): it stays unconfirmed.
        nuestros = -1;
    }
    if (nuestros < 0) {
        r.EnVuelo = enVuelo + QStringLiteral(
                                  "queda sin confirmar: no se sabe si quedó con el IPC aplicado. "
                                  "Compruébelo cuando la base de datos vuelva a estar disponible.");
    } else if (nuestros > 0) {
        ++r.Aplicados;
        r.EnVuelo = enVuelo + QStringLiteral("quedó con el IPC aplicado.");
    } else if (aplicado == 1) {
        ++r.Omitidos;
        r.EnVuelo = enVuelo + QStringLiteral("ya lo tenía aplicado por otro usuario.");
    } else {
        r.EnVuelo = enVuelo + QStringLiteral("no quedó con el IPC aplicado.");
    }
}

QString TextoFinIncrementoIPC(const TResultadoIPC &r, int Anio) {
    const QString salto = QStringLiteral("\n\r");
    const QString proceso = QStringLiteral("incremento del IPC");
    QString t = r.ConexionPerdida
                    ? salto + TextoProcesoDetenido(TParadaProceso::ConexionPerdida, proceso) + salto + salto + r.EnVuelo
                : r.DiscoLleno ? salto + TextoProcesoDetenido(TParadaProceso::DiscoLleno, proceso)
                               : salto + QStringLiteral("Proceso Incremento IPC Finalizado");
    // How many were raised is said in every case, none included.
    if (r.Marcados == 0)
        t += salto + salto + QStringLiteral("No se ha aplicado el IPC a ningún contrato.");
    else if (r.ConexionPerdida || r.DiscoLleno || r.Aplicados != r.Marcados)
        t += salto + salto +
             QStringLiteral("Este proceso ha aplicado el IPC a %1 de %2 contrato(s) marcado(s).")
                 .arg(r.Aplicados)
                 .arg(r.Marcados);
    else
        t += salto + salto + QStringLiteral("Se ha aplicado el IPC a %1 contrato(s).").arg(r.Aplicados);
    if (r.SinIncremento > 0)
        t +=
            salto + salto +
            QStringLiteral("%1 contrato(s) marcado(s) no tenían incremento que aplicar (0 o menos) y no se han tocado.")
                .arg(r.SinIncremento);
    if (r.Omitidos > 0)
        t += salto + salto +
             QStringLiteral("%1 contrato(s) ya tenían el IPC aplicado (aplicado por otro usuario) y no se han tocado.")
                 .arg(r.Omitidos);
    if (!r.SinVencimientos.isEmpty())
        t += salto + salto +
             QStringLiteral(
                 "%1 contrato(s) no tienen vencimientos desde el 01/01/%2: no se les ha aplicado el IPC y "
                 "siguen como estaban; se les podrá aplicar cuando tengan vencimientos de %2 (al "
                 "renovarlos):")
                 .arg(r.SinVencimientos.size())
                 .arg(Anio) +
             salto + r.SinVencimientos.join(salto);
    if (!r.Fallos.isEmpty())
        t +=
            salto + salto +
            QStringLiteral("No se ha aplicado el IPC a %1 contrato(s), que siguen como estaban:").arg(r.Fallos.size()) +
            salto + r.Fallos.join(salto);
    if (r.NoIntentados > 0)
        t += salto + salto + QStringLiteral("No se han intentado %1 contrato(s) marcado(s).").arg(r.NoIntentados);
    return t;
}

void TAplicacionIPC::RecalcularLineas(int IdContrato, int Anio, int Modo) {
    double v = 0;
    int periodo = 0, totalPorVencimiento = 0, tipo = 0;
    {
        fb::Statement &q = Sentencia(kSumaVencimientos,
                                     "SELECT F.IDCONTRATOSFICHA, F.TOTALPORVENCIMIENTOSN, F.TIPOVENCIMIENTOS,\n"
                                     "  (SELECT SUM(V.IMPORTE) FROM CONTRATOSVENCIMIENTOS V\n"
                                     "   WHERE V.IDCONTRATOSFICHA = F.IDCONTRATOSFICHA)\n"
                                     "FROM CONTRATOSFICHA F WHERE F.IDCONTRATOSCABECERA = :C AND F.ANIO = :A");
        q.setParam(QStringLiteral("C"), IdContrato);
        q.setParam(QStringLiteral("A"), Anio);
        q.open();
        // A period without due dates has no sum to take: it keeps its total and lines.
        if (q.fetch() && !q.value(3).isNull()) {
            periodo = q.value(0).toInt();
            totalPorVencimiento = q.value(1).toInt();
            tipo = q.value(2).toInt();
            v = q.value(3).toDouble();
        }
        q.close();
    }
    if (periodo == 0) return;
    double s = 0;
    {
        fb::Statement &q = Sentencia(kSumaLineas,
                                     "SELECT COALESCE(SUM(IMPORTELINEA), 0) FROM CONTRATOSLINEASALBARAN "
                                     "WHERE IDCONTRATOSFICHA = :P");
        q.setParam(QStringLiteral("P"), periodo);
        q.open();
        if (q.fetch()) s = q.value(0).toDouble();
        q.close();
    }
    int conImporte = 0;
    {
        fb::Statement &q = Sentencia(kCuentaLineas,
                                     "SELECT COUNT(*) FROM CONTRATOSLINEASALBARAN WHERE IMPORTELINEA <> 0 AND "
                                     "IDCONTRATOSFICHA = :P");
        q.setParam(QStringLiteral("P"), periodo);
        q.open();
        if (q.fetch()) conImporte = q.value(0).toInt();
        q.close();
    }
    // A per-due-date total is the amount of one due date of the period.
    double total = v;
    if (totalPorVencimiento == 1 && tipo <= 100) {
        if (tipo == 0)
            Fallar(QStringLiteral("El periodo %1 tiene la periodicidad 0: no se puede calcular su total por "
                                  "vencimiento.")
                       .arg(Anio));
        total = v / tipo;
    }
    {
        fb::Statement &u =
            Sentencia(kTotalPeriodo, "UPDATE CONTRATOSFICHA SET TOTALALBARAN = :T WHERE IDCONTRATOSFICHA = :P");
        u.setParam(QStringLiteral("T"), total);
        u.setParam(QStringLiteral("P"), periodo);
        u.execute();
    }
    if (conImporte == 0) return;
    if (Modo == 0 && s == 0)
        Fallar(QStringLiteral("Las líneas de concepto del periodo %1 suman 0: no se puede repartir el incremento en "
                              "proporción.")
                   .arg(Anio));

    struct TLinea {
        int Id;
        double Cantidad, Descuento, Importe;
    };
    std::vector<TLinea> lineas;
    {
        fb::Statement &q = Sentencia(kLineas,
                                     "SELECT IDCONTRATOSLINEASALBARAN, CANTIDAD, DESCUENTO, IMPORTELINEA\n"
                                     "FROM CONTRATOSLINEASALBARAN WHERE IMPORTELINEA <> 0 AND IDCONTRATOSFICHA = :P\n"
                                     "ORDER BY NUMEROLINEA, IDCONTRATOSLINEASALBARAN");
        q.setParam(QStringLiteral("P"), periodo);
        q.open();
        while (q.fetch())
            lineas.push_back({q.value(0).toInt(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()});
        q.close();
    }
    fb::Statement &u = Sentencia(kLinea,
                                 "UPDATE CONTRATOSLINEASALBARAN SET PRECIO = :PRECIO, IMPORTELINEA = :IMPORTE\n"
                                 "WHERE IDCONTRATOSLINEASALBARAN = :ID");
    for (const TLinea &l : lineas) {
        const double nuevo = Modo == 0 ? l.Importe * total / s : l.Importe + (total - s) / conImporte;
        if (l.Cantidad == 0)
            Fallar(QStringLiteral("Una línea de concepto del periodo %1 tiene cantidad 0: no se puede calcular su "
                                  "precio.")
                       .arg(Anio));
        const double bruto = l.Descuento != 100 ? nuevo / ((100 - l.Descuento) / 100) : nuevo;
        u.setParam(QStringLiteral("PRECIO"), bruto / l.Cantidad);
        u.setParam(QStringLiteral("IMPORTE"), nuevo);
        u.setParam(QStringLiteral("ID"), l.Id);
        u.execute();
    }
}
