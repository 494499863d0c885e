// Contract renewal: the next period through the record rules, an optional
// increment of its total and its due dates made anew.
#include "modulo/datos/ModuloDatosComunes.h"

#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "plataforma/datos/dataset.h"
#include "plataforma/datos/query.h"
#include "plataforma/sistema/format.h"
#include "qvlib/qvServicios.h"

#include <QDateTime>

#include <cmath>
#include <stdexcept>
#include <utility>

namespace {

// Half away from zero, in units of 10^-Decimales.
long long Unidades(double Valor, double Escala) { return std::llround(Valor * Escala); }

}  // namespace

std::vector<TVencimientoRenovacion> CalcularVencimientosRenovacion(int TipoVencimientos, int TotalPorVencimientoSN,
                                                                   double Total, const QDate &Inicio, const QDate &Fin,
                                                                   int Decimales) {
    std::vector<TVencimientoRenovacion> v;
    const bool todoElTotal = TotalPorVencimientoSN == 1 || TipoVencimientos > 100;
    if (TipoVencimientos > 100) {
        v.push_back({Inicio, Total});
        return v;
    }
    if (TipoVencimientos <= 0) {
        if (todoElTotal) return v;
        throw std::domain_error("El periodo no indica cuántos vencimientos tiene al año (tipo de vencimientos " +
                                std::to_string(TipoVencimientos) + ").");
    }
    const int n = TipoVencimientos;
    for (int i = 0; i < n; ++i) {
        // Each date from the start, so that a month-end start keeps its day
        // where the month has it.
        const QDate fecha = Inicio.addMonths((12 / n) * i);
        if (fecha > Fin) break;
        v.push_back({fecha, Total});
    }
    if (todoElTotal || v.empty()) return v;

    // The due dates that fit share the whole total; counting in units of the
    // last decimal keeps the sum exact.
    const double escala = std::pow(10.0, Decimales);
    const long long total = Unidades(Total, escala);
    const long long m = static_cast<long long>(v.size());
    const long long cada = Unidades(Redondear(Decimales, Total / double(m)), escala);
    for (size_t i = 0; i + 1 < v.size(); ++i) v[i].Importe = double(cada) / escala;
    v.back().Importe = double(total - cada * (m - 1)) / escala;
    std::vector<TVencimientoRenovacion> conImporte;
    for (const TVencimientoRenovacion &x : v)
        if (Unidades(x.Importe, escala) != 0) conImporte.push_back(x);
    return conImporte;
}

std::vector<TLineaRepartida> RepartirImporteLineas(const std::vector<TLineaReparto> &Lineas, double NuevoTotal) {
    std::vector<TLineaRepartida> r(Lineas.size());
    long long suma = 0;
    std::vector<size_t> conImporte;
    for (size_t i = 0; i < Lineas.size(); ++i) {
        r[i].Importe = Lineas[i].Importe;
        r[i].Precio = 0;
        suma += Unidades(Lineas[i].Importe, 100);
        if (Lineas[i].Importe != 0) conImporte.push_back(i);
    }
    if (conImporte.empty()) return r;
    for (size_t i : conImporte)
        if (Lineas[i].Cantidad == 0)
            throw std::domain_error("La línea " + std::to_string(i + 1) +
                                    " del periodo tiene cantidad 0: no se puede calcular su precio.");

    const long long objetivo = Unidades(NuevoTotal, 100);
    const double parte = double(objetivo - suma) / double(conImporte.size());
    long long repartido = 0;
    for (size_t k = 0; k < conImporte.size(); ++k) {
        const size_t i = conImporte[k];
        const long long antes = Unidades(Lineas[i].Importe, 100);
        long long despues;
        if (k + 1 < conImporte.size()) {
            despues = std::llround(double(antes) + parte);
            repartido += despues - antes;
        } else {
            despues = antes + (objetivo - suma - repartido);
        }
        const double descuento = Lineas[i].Descuento;
        const double factor = descuento == 100 ? 1.0 : (100 - descuento) / 100;
        r[i].Cambia = true;
        r[i].Importe = double(despues) / 100;
        r[i].Precio = r[i].Importe / factor / Lineas[i].Cantidad;
    }
    return r;
}

QString ObservacionesIncrementoRenovacion(const QDate &Hoy, double Incremento) {
    return QStringLiteral("Renovación automática del ") + sys::formatDate(Hoy) +
           QStringLiteral(" con un incremento de ") + sys::formatFloat(QString(), Incremento);
}

namespace {

QDateTime Dia(const QDate &d) { return QDateTime(d, QTime(0, 0)); }

}  // namespace

void TDatosComunes::SustituirVencimientosPeriodo(const std::vector<TVencimientoRenovacion> &Plan) {
    db::DataSet &ficha = tContratosFicha;
    const QVariant periodo = ficha.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value();
    const QVariant anio = ficha.fieldByName(QStringLiteral("ANIO")).value();
    fb::Transaction &defecto = DatosSesion->IBTransaccion;
    // What the default transaction holds is stored first: the replacement
    // must not wait on, nor undo, anyone's earlier changes.
    DatosSesion->ConfirmarCambios(false);
    // The due dates and their deletion move onto a transaction of their own for
    // the call, with the dataset's own commits off; one commit stores them all.
    fb::Transaction tr(base_, defecto.params());
    tr.setAllowAutoStart(false);
    tr.setAutoStopAction(fb::EndAction::Rollback);
    tr.start();
    struct TPropia {
        TDatosComunes &d;
        fb::Transaction &defecto;
        bool control;
        TPropia(TDatosComunes &D, fb::Transaction &T, fb::Transaction &Defecto)
            : d(D), defecto(Defecto), control(D.tVencimientos.ControlTransacciones) {
            d.tVencimientos.close();
            d.tVencimientos.ControlTransacciones = false;
            d.tVencimientos.setTransaction(&T);
            d.IBSQLVencimientos.setTransaction(&T);
        }
        ~TPropia() {
            try {
                if (d.tVencimientos.isEditing()) d.tVencimientos.cancel();
            } catch (...) {
                // Putting the dataset back: a failure of the replacement goes on to the caller, who tells it.
            }
            try {
                d.tVencimientos.close();
            } catch (...) {
                // Putting the dataset back: a failure of the replacement goes on to the caller, who tells it.
            }
            d.tVencimientos.setTransaction(&defecto);
            d.tVencimientos.ControlTransacciones = control;
            d.IBSQLVencimientos.setTransaction(&defecto);
        }
    } propia(*this, tr, defecto);
    IBSQLVencimientos.ParamByName(QStringLiteral("OLD_ID"), periodo);
    IBSQLVencimientos.ExecQuery();
    db::DataSet &v = tVencimientos;
    v.open();
    for (const TVencimientoRenovacion &x : Plan) {
        v.append();
        v.fieldByName(QStringLiteral("IMPORTE")).setValue(x.Importe);
        v.fieldByName(QStringLiteral("FECHAVENCIMIENTO")).setValue(Dia(x.Fecha));
        v.fieldByName(QStringLiteral("ANIO")).setValue(anio);
        v.post();
    }
    tr.commit();
}

bool TDatosComunes::TomarContratoRenovacion(fb::Transaction &Tr, int IdContrato, int AnioRenovacion) {
    fb::Statement bloqueo(base_, &Tr);
    bloqueo.prepare(
        QStringLiteral("SELECT CODIGO, NOMBRE FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = :ID "
                       "WITH LOCK"));
    bloqueo.setParam(QStringLiteral("ID"), IdContrato);
    TRegistroTomado contrato;
    try {
        contrato = TomarRegistro(bloqueo, EsperaContratoRenovacion);
    } catch (const fb::Error &e) {
        if (e.kind() != fb::ErrorKind::LockConflict) throw;
        // Held all the while: by a renewal that does not end, or an edit of the contract.
        fb::Statement q(base_, &Tr);
        q.prepare(QStringLiteral("SELECT CODIGO, NOMBRE FROM CONTRATOSCABECERA WHERE IDCONTRATOSCABECERA = :ID"));
        q.setParam(QStringLiteral("ID"), IdContrato);
        q.open();
        const bool hay = q.fetch();
        const QString codigo = hay ? q.value(0).toString() : QString::number(IdContrato);
        const QString nombre = hay ? q.value(1).toString() : QString();
        q.close();
        ErroresRenovacion += QStringLiteral("Error al renovar el contrato. Codigo: ") + codigo +
                             QStringLiteral(" Nombre: ") + nombre +
                             QStringLiteral(
                                 " Error: Otro usuario tiene en uso el contrato; no se ha renovado. "
                                 "Inténtelo de nuevo.\r\n");
        return false;
    }
    // A contract that does not exist is told by the renewal itself.
    if (!contrato.Existe || AnioRenovacion == 0) return true;
    fb::Statement q(base_, &Tr);
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = :ID AND ANIO = :ANIO"));
    q.setParam(QStringLiteral("ID"), IdContrato);
    q.setParam(QStringLiteral("ANIO"), AnioRenovacion);
    q.open();
    const bool tiene = q.fetch() && q.value(0).toInt() > 0;
    q.close();
    if (!tiene) return true;
    ErroresRenovacion +=
        QStringLiteral("Contrato %1 - %2: ya tiene el periodo del año %3%4; no se renueva otra vez.\r\n")
            .arg(contrato.Fila.value(0).toString(), contrato.Fila.value(1).toString())
            .arg(AnioRenovacion)
            .arg(contrato.Esperado ? QStringLiteral(" (lo acaba de renovar otro usuario)") : QString());
    return false;
}

std::unordered_map<int, TDatosComunes::TCodigoNombre> TDatosComunes::CodigosNombresContratos(
    const std::vector<int> &Ids) {
    std::unordered_map<int, TCodigoNombre> r;
    fb::TransactionParams p = DatosSesion->IBTransaccion.params();
    p.readOnly = true;
    fb::Transaction tr(base_, p);
    tr.setAutoStopAction(fb::EndAction::Rollback);
    db::runLongCall([&] {
        tr.start();
        PorLotes(tr,
                 "SELECT IDCONTRATOSCABECERA, CODIGO, NOMBRE FROM CONTRATOSCABECERA\n"
                 "WHERE IDCONTRATOSCABECERA IN (%1)",
                 Ids, [&r](fb::Statement &s) {
                     r[s.value(0).toInt()] = {s.value(1).toString(), s.value(2).toString()};
                 });
        tr.commit();
    });
    return r;
}

bool TDatosComunes::RenovarContrato(int IdContrato, int IdSerie, const QString &Referencia, bool CambiarSerie,
                                    bool CambiarReferencia, int TipoIncremento, double ValorIncremento,
                                    bool IncrementoComoLinea, int IdArticulo, const QString &NombreArticulo,
                                    int AnioRenovacion) {
    // The caller positions the navigation list; the id only names the contract.
    (void)IdContrato;

    // The renewal runs on a transaction of its own, committed once at the end:
    // the commits that other components make on the shared default transaction
    // (every qv query commits it before opening) cannot store half of it.
    fb::Transaction tr(base_, DatosSesion->IBTransaccion.params());
    tr.setAllowAutoStart(false);
    tr.setAutoStopAction(fb::EndAction::Rollback);
    // Its start and its end write to the disk, and wait for it: a window that
    // shows its progress makes them on a worker thread and keeps painting.
    db::runLongCall([&] { tr.start(); });
    // The contract's datasets and statements move onto it for the call, with
    // their own commits off; they come back closed, whatever happens.
    struct TTransaccionPropia {
        TDatosComunes &d;
        TTransaccionPropia(TDatosComunes &Datos, fb::Transaction &Transaccion) : d(Datos) {
            d.CambiarTransaccionContrato(&Transaccion);
        }
        ~TTransaccionPropia() {
            try {
                d.CambiarTransaccionContrato(nullptr);
            } catch (...) {
                // Putting the datasets back: how the renewal went is in fallo.
            }
        }
    } propia(*this, tr);

    // The contract held first, before its period is read: another user who
    // renews it at the same moment waits for this renewal to end, and then
    // finds the period it made.
    if (!TomarContratoRenovacion(tr, RxContratosCabecera.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).asInteger(),
                                 AnioRenovacion)) {
        db::runLongCall([&] { tr.rollback(); });
        return false;
    }

    // 1. The contract afresh, which reopens its periods.
    tContratosCabecera.open();
    const QString codigo = tContratosCabecera.fieldByName(QStringLiteral("CODIGO")).asString();
    const QString nombre = tContratosCabecera.fieldByName(QStringLiteral("NOMBRE")).asString();

    QString fallo;
    // A lost connection or a full disk is no incident of this contract: it stops
    // the whole run, which the caller tells once.
    std::exception_ptr parada;
    auto paso = [&](const char *texto, const std::function<void()> &hacer) {
        if (!fallo.isEmpty()) return;
        try {
            hacer();
        } catch (...) {
            if (fb::stopsEveryRun(std::current_exception())) parada = std::current_exception();
            fallo = QString::fromUtf8(texto) + codigo + QStringLiteral(" Nombre: ") + nombre +
                    QStringLiteral(" Error: ") + qv::TextoError(std::current_exception());
        }
    };
    db::DataSet &ficha = tContratosFicha;
    auto campo = [&](const char *n) -> db::Field & { return ficha.fieldByName(QLatin1String(n)); };

    // 2. The new period; its rules copy the lines and addresses.
    paso("Error al renovar el contrato. Codigo: ", [&] {
        ficha.append();
        if (CambiarSerie) campo("IDSERIE").setValue(IdSerie);
        if (CambiarReferencia) campo("REFERENCIAALBARAN").setValue(Referencia);
        ficha.post();
        tLineasAlbaran.close();
        tLineasAlbaran.open();
    });

    // 3. The increment of its total.
    paso("Error al incrementar los importes. Codigo: ", [&] {
        const double total = campo("TOTALALBARAN").asFloat();
        if (TipoIncremento == 0 || !(total > 0) || ValorIncremento == 0) return;
        // Amounts are kept in whole cents, so that lines and due dates add up.
        const double incremento = Redondear(2, TipoIncremento == 1 ? ValorIncremento : total * 0.01 * ValorIncremento);
        if (incremento == 0) return;
        ficha.edit();
        campo("TOTALALBARAN").setValue(Redondear(2, total + incremento));
        ficha.post();
        const double nuevoTotal = campo("TOTALALBARAN").asFloat();
        const QVariant idPeriodo = campo("IDCONTRATOSFICHA").value();

        if (IncrementoComoLinea) {
            ficha.edit();
            db::DataSet &l = tLineasAlbaran;
            if (!l.active()) l.open();
            l.append();
            l.fieldByName(QStringLiteral("IDARTICULO")).setValue(IdArticulo);
            l.fieldByName(QStringLiteral("NOMBREARTICULO")).setValue(NombreArticulo);
            l.fieldByName(QStringLiteral("PRECIO")).setValue(incremento);
            l.fieldByName(QStringLiteral("IMPORTELINEA")).setValue(incremento);
            l.fieldByName(QStringLiteral("DESCUENTO")).setValue(0);
            l.fieldByName(QStringLiteral("OBSERVACIONES"))
                .setValue(ObservacionesIncrementoRenovacion(QDate::currentDate(), incremento));
            // Its post sets the period's total to the sum of its lines.
            l.post();
            ficha.post();
            return;
        }

        std::vector<QVariant> ids;
        std::vector<TLineaReparto> lineas;
        {
            fb::Statement s(base_, &tr);
            s.prepare(
                QStringLiteral("SELECT IDCONTRATOSLINEASALBARAN, IMPORTELINEA, CANTIDAD, DESCUENTO\n"
                               "FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = :ID\n"
                               "ORDER BY NUMEROLINEA, IDCONTRATOSLINEASALBARAN"));
            s.setParam(QStringLiteral("ID"), idPeriodo);
            s.open();
            while (s.fetch()) {
                ids.push_back(s.value(0));
                lineas.push_back({s.value(1).toDouble(), s.value(2).toDouble(), s.value(3).toDouble()});
            }
            s.close();
        }
        const std::vector<TLineaRepartida> nuevas = RepartirImporteLineas(lineas, nuevoTotal);
        fb::Statement u(base_, &tr);
        u.prepare(
            QStringLiteral("UPDATE CONTRATOSLINEASALBARAN SET PRECIO = :PRECIO, IMPORTELINEA = :IMPORTE\n"
                           "WHERE IDCONTRATOSLINEASALBARAN = :ID"));
        for (size_t i = 0; i < nuevas.size(); ++i) {
            if (!nuevas[i].Cambia) continue;
            u.setParam(QStringLiteral("PRECIO"), nuevas[i].Precio);
            u.setParam(QStringLiteral("IMPORTE"), nuevas[i].Importe);
            u.setParam(QStringLiteral("ID"), ids[i]);
            u.execute();
        }
        tLineasAlbaran.close();
        tLineasAlbaran.open();
    });

    // 4. Its due dates, made anew from its total.
    paso("Error crear los vencimientos. Codigo: ", [&] {
        const double total = campo("TOTALALBARAN").asFloat();
        if (!(total > 0)) return;
        ficha.edit();
        IBSQLVencimientos.ParamByName(QStringLiteral("OLD_ID"), campo("IDCONTRATOSFICHA").value());
        IBSQLVencimientos.ExecQuery();
        const std::vector<TVencimientoRenovacion> plan = CalcularVencimientosRenovacion(
            campo("TIPOVENCIMIENTOS").asInteger(), campo("TOTALPORVENCIMIENTOSN").asInteger(), total,
            campo("FECHAINICIO").asDate(), campo("FECHAFIN").asDate(), contexto_.DecimalesPrecio);
        db::DataSet &v = tVencimientos;
        v.close();
        v.open();
        for (const TVencimientoRenovacion &x : plan) {
            v.append();
            v.fieldByName(QStringLiteral("IMPORTE")).setValue(x.Importe);
            v.fieldByName(QStringLiteral("FECHAVENCIMIENTO")).setValue(Dia(x.Fecha));
            v.fieldByName(QStringLiteral("ANIO")).setValue(campo("ANIO").value());
            v.post();
        }
        v.close();
        ficha.post();
    });

    // 5. A contract with a cancellation date ends there: nothing due after it.
    bool fueraDePlazo = false;
    paso("Error al cancelar los vencimientos. Codigo: ", [&] {
        const db::Field &cancelacion = tContratosCabecera.fieldByName(QStringLiteral("FECHACANCELACION"));
        if (cancelacion.isNull()) return;
        const QDate fecha = cancelacion.asDate();
        if (fecha < campo("FECHAINICIO").asDate()) {
            // The new period would start after the contract ends: it is not made.
            fueraDePlazo = true;
            ErroresRenovacion += QStringLiteral(
                                     "Contrato %1 - %2: cancelado el %3, antes de empezar el periodo del "
                                     "año %4; no se renueva.\r\n")
                                     .arg(codigo, nombre, fecha.toString(QStringLiteral("dd/MM/yyyy")))
                                     .arg(campo("ANIO").asInteger());
            return;
        }
        if (fecha >= campo("FECHAFIN").asDate()) return;
        // As the cancellation on a date does: the due dates after it go, the
        // last one before it is prorated to the day.
        fb::Statement cancelar(base_, &tr);
        cancelar.prepare(QStringLiteral("EXECUTE PROCEDURE PRCONTRATOSCANCELAR(:CONTRATO, :USUARIO, :OBSERVACIONES)"));
        cancelar.setParam(QStringLiteral("CONTRATO"),
                          tContratosCabecera.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).value());
        cancelar.setParam(QStringLiteral("USUARIO"), contexto_.Usuario);
        cancelar.setParam(
            QStringLiteral("OBSERVACIONES"),
            QStringLiteral("Este vencimiento ha sido generado como resultado del prorrateo del contrato."));
        cancelar.execute();
        // The period the contract ends in says so, as a cancellation in it would.
        if (tContratosCabecera.fieldByName(QStringLiteral("CANCELADO")).asInteger() != 1) return;
        fb::Statement marcar(base_, &tr);
        marcar.prepare(
            QStringLiteral("UPDATE CONTRATOSFICHA SET CANCELACION_EN_PERIODO = 1, FECHA_CANCELACION = :FECHA\n"
                           "WHERE IDCONTRATOSFICHA = :PERIODO"));
        marcar.setParam(QStringLiteral("FECHA"), Dia(fecha));
        marcar.setParam(QStringLiteral("PERIODO"), campo("IDCONTRATOSFICHA").value());
        marcar.execute();
    });
    if (fueraDePlazo) {
        tr.rollback();
        return false;
    }

    if (fallo.isEmpty()) {
        try {
            // The commit waits for the disk: a window that shows its progress makes
            // it on a worker thread and keeps painting.
            db::runLongCall([&] { tr.commit(); });
        } catch (...) {
            if (fb::stopsEveryRun(std::current_exception())) parada = std::current_exception();
            fallo = QStringLiteral("Error al renovar el contrato. Codigo: ") + codigo + QStringLiteral(" Nombre: ") +
                    nombre + QStringLiteral(" Error: ") + qv::TextoError(std::current_exception());
        }
    }
    // Nothing of a renewal that failed stays: no period without its due dates,
    // no lines spread halfway.
    if (tr.isActive()) {
        try {
            db::runLongCall([&] { tr.rollback(); });
        } catch (...) {
            // The failure is in fallo; the engine drops what a failed rollback leaves.
        }
    }
    if (parada) std::rethrow_exception(parada);
    // One line per incident, so that those of different contracts do not run on.
    if (!fallo.isEmpty()) ErroresRenovacion += fallo + QStringLiteral("\r\n");

    // 6. The caller reopens what it shows (the contract's datasets close with
    // the renewal's transaction).
    return fallo.isEmpty();
}
