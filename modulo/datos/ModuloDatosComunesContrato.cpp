// The data work of the contract window and its tabs: moving a concept line or
// a shipping address, the price of an article, the cancellation of a contract
// and of its periods, the counts that guard a period's removal and the marks of
// a due date. The windows call these instead of driving the module's
// procedures and queries.
#include "modulo/datos/ModuloDatosComunes.h"

#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"

#include <utility>

namespace {

// As the windows read it: a key being set is an edit too.
bool EnEdicion(const db::DataSet &DataSet) {
    const db::State e = DataSet.state();
    return e == db::State::Edit || e == db::State::Insert || e == db::State::SetKey;
}

}  // namespace

// Contract key taken from the current row of the header dataset. The cancellation methods below
// all use it, so they act on whichever contract the header stands on when they are called.
QVariant TDatosComunes::IdContratoEnPantalla() const {
    return tContratosCabecera.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).value();
}

// The state looked at is that of RxContratosCabecera, not of tContratosCabecera, which supplies
// the key and the cancellation fields. The two datasets have separate states, and
// CancelarContratoEnFecha posts each one by its own.
bool TDatosComunes::ContratoEnModificacion() const { return EnEdicion(RxContratosCabecera); }

// ---------------------------------------------------------------- moving rows

void TDatosComunes::MoverFila(TqvIBDataSet &Lista, const QString &Clave, TqvIBStoredProc &Procedimiento) {
    // The list is closed and opened again further down, so a row still being edited stops the
    // move. A closed or empty list has no current row to take a key from.
    if (EnEdicion(Lista) || !Lista.active() || Lista.isEmpty()) return;
    // The key is kept in a local because the list is closed before it is needed again to find the
    // row.
    const QVariant id = Lista.fieldByName(Clave).value();
    Procedimiento.paramByName(QStringLiteral("ParIdLinea")).setValue(id);
    // The procedure renumbers the stored rows: what the session holds goes first.
    DatosSesion->ConfirmarCambios(false);
    Procedimiento.Preparar();
    Procedimiento.Ejecutar();
    // The new order is in the stored rows, not in the open list, so the list is read again.
    // Reopening loses the position, and locating the same key leaves the cursor on the row that
    // moved, ready for another step in the same direction.
    Lista.close();
    Lista.open();
    Lista.locate(Clave, id);
}

// Up and down differ only in the stored procedure handed to MoverFila; the list and its key are
// the same for both.
void TDatosComunes::MoverLineaConcepto(bool Subir) {
    MoverFila(tLineasAlbaran, QStringLiteral("IDCONTRATOSLINEASALBARAN"), Subir ? sSubirConcepto : sBajarConcepto);
}

void TDatosComunes::MoverDireccionEnvio(bool Subir) {
    MoverFila(tEnvios, QStringLiteral("IDENVIOS"), Subir ? sSubirEnvio : sBajarEnvio);
}

// ---------------------------------------------------------------- price of an article

TDatosComunes::TPrecioVenta TDatosComunes::BuscarPrecioVenta(const QVariant &IdCliente, const QVariant &IdArticulo,
                                                             double Cantidad, const QDateTime &Fecha) {
    // Inputs and results share the procedure's parameter list: the four inputs are set first, and
    // the three results hold this article's price only once Ejecutar has run.
    TqvIBStoredProc &p = sBuscarPrecioVenta;
    p.paramByName(QStringLiteral("PARCLIENTE")).setValue(IdCliente);
    p.paramByName(QStringLiteral("PARARTICULO")).setValue(IdArticulo);
    p.paramByName(QStringLiteral("PARCANTIDAD")).setValue(Cantidad);
    p.paramByName(QStringLiteral("PARFECHA")).setValue(Fecha);
    p.Preparar();
    p.Ejecutar();
    TPrecioVenta r;
    r.Precio = p.paramByName(QStringLiteral("PARPRECIOVENTA")).asFloat();
    r.Descuento = p.paramByName(QStringLiteral("PARDESCUENTO")).asFloat();
    r.Texto = p.paramByName(QStringLiteral("PARTEXTOAPLICARPRECIO")).value().toString();
    return r;
}

bool TDatosComunes::CambiarArticuloLinea(const QVariant &IdArticulo, const QVariant &Codigo, const QVariant &Nombre) {
    db::DataSet &l = tLineasAlbaran;
    if (!EnEdicion(l)) return false;
    // The article the line already has, checked again as the clerk passes the
    // cell: its price and discount, maybe agreed with the customer, stay.
    db::Field &actual = l.fieldByName(QStringLiteral("IDARTICULO"));
    // Only a line in Edit can take this exit. With article 15 on a stored line, passing the cell
    // with 15 again returns false and touches nothing, while choosing 20 goes on to a new price. A
    // line in Insert goes on even when the value is the same, since it has no agreed price to
    // protect yet.
    if (l.state() == db::State::Edit && db::sameValue(actual.value(), IdArticulo)) return false;
    // Another article chosen, on a new line or on one already there: the line
    // becomes that article, with the price the host proposes for it.
    actual.setValue(IdArticulo);
    // The price is asked for the header's customer, the quantity the line holds at this moment and
    // the current time. A quantity changed afterwards does not reprice the line here.
    const TPrecioVenta precio =
        BuscarPrecioVenta(tContratosCabecera.fieldByName(QStringLiteral("IDCLIENTE")).value(), IdArticulo,
                          l.fieldByName(QStringLiteral("CANTIDAD")).asFloat(), Reloj());
    l.fieldByName(QStringLiteral("PRECIO")).setValue(precio.Precio);
    l.fieldByName(QStringLiteral("DESCUENTO")).setValue(precio.Descuento);
    l.fieldByName(QStringLiteral("CODIGOARTICULO")).setValue(Codigo);
    l.fieldByName(QStringLiteral("NOMBREARTICULO")).setValue(Nombre);
    return true;
}

// ---------------------------------------------------------------- small reads

QVariant TDatosComunes::ValorConsulta(const QString &Sql, const std::vector<std::pair<QString, QVariant>> &Parametros) {
    // One query object serves every call, so it is closed before its text is replaced and again
    // before returning. The parameters can be set only after the new text is in place, because
    // their names come from it.
    TqvIBQuery &q = qConsulta;
    q.close();
    q.sql().setText(Sql);
    for (const auto &[nombre, valor] : Parametros) q.paramByName(nombre).setValue(valor);
    q.open();
    // The value is copied out before the query closes. No row gives a null QVariant, which the
    // counting methods below turn into 0 through toInt, while UltimoAnioContrato passes the null
    // on.
    const QVariant v = q.isEmpty() || q.fields().empty() ? QVariant() : q.field(0)->value();
    q.close();
    return v;
}

// Runs a select in the session's transaction, starting it if needed, and never commits it, so it
// can be used in the middle of a larger piece of work. Fila is called once per row before this
// returns, which is why the callers' lambdas may capture their locals by reference. With no rows
// it is not called at all, and the caller's initial value stands.
void TDatosComunes::LeerEnSesion(const QString &Sql, const std::vector<std::pair<QString, QVariant>> &Parametros,
                                 const std::function<void(fb::Statement &)> &Fila) {
    fb::Transaction &tr = DatosSesion->IBTransaccion;
    tr.ensureStarted();
    fb::Statement s(&DatosSesion->BaseDatosKelvo, &tr);
    s.prepare(Sql);
    for (const auto &[nombre, valor] : Parametros) s.setParam(nombre, valor);
    s.open();
    while (s.fetch()) Fila(s);
    s.close();
}

// Adds up only the lines marked to be detailed on the invoice. With lines of 100 and 25 marked and
// one of 50 unmarked, the result is 125. With none marked, SUM gives null, which reads as 0.
double TDatosComunes::SumaLineasDetalladas(const QVariant &IdPeriodo) {
    double suma = 0;
    LeerEnSesion(QStringLiteral("SELECT SUM(IMPORTELINEA) AS SUMADETALLE FROM CONTRATOSLINEASALBARAN\n"
                                "WHERE IDCONTRATOSFICHA = :PARIDCONTRATOSFICHA AND DETALLARENFACTURASN = 1"),
                 {{QStringLiteral("PARIDCONTRATOSFICHA"), IdPeriodo}},
                 [&](fb::Statement &s) { suma = s.value(0).toDouble(); });
    return suma;
}

TDatosComunes::TTotalesVencimientos TDatosComunes::TotalesVencimientosPeriodo(int IdPeriodo) {
    TTotalesVencimientos t;
    LeerEnSesion(QStringLiteral("SELECT SUM(IMPORTE) AS SUMA, COUNT(*) AS NUMERO FROM CONTRATOSVENCIMIENTOS\n"
                                "WHERE IDCONTRATOSFICHA = :ID"),
                 {{QStringLiteral("ID"), IdPeriodo}}, [&](fb::Statement &s) {
                     // An aggregate without grouping returns one row even for a period with no due
                     // dates. COUNT is then 0 but SUM is null, hence the test.
                     t.Suma = s.isNull(0) ? 0 : s.value(0).toDouble();
                     t.Numero = s.value(1).toInt();
                 });
    return t;
}

std::vector<TDatosComunes::TLineaTextoFactura> TDatosComunes::LineasTextoFactura(const QVariant &IdPeriodo) {
    std::vector<TLineaTextoFactura> lineas;
    LeerEnSesion(QStringLiteral("SELECT NOMBREARTICULO, CANTIDAD FROM CONTRATOSLINEASALBARAN\n"
                                "WHERE IDCONTRATOSFICHA = :ID ORDER BY NUMEROLINEA"),
                 {{QStringLiteral("ID"), IdPeriodo}}, [&](fb::Statement &s) {
                     // A line without a quantity is kept with 0 rather than dropped, so the text
                     // still lists its article in line order.
                     lineas.push_back({s.value(0).toString(), s.isNull(1) ? 0 : s.value(1).toDouble()});
                 });
    return lineas;
}

bool TDatosComunes::AlbaranExiste(int IdAlbaran) {
    // Zero, a negative number or the lack of a session answers false without going to the
    // database.
    if (!DatosSesion || IdAlbaran <= 0) return false;
    bool hay = false;
    LeerEnSesion(QStringLiteral("SELECT COUNT(*) FROM ALBARANESVENTA WHERE IDALBARANESVENTA = :ID"),
                 {{QStringLiteral("ID"), IdAlbaran}}, [&](fb::Statement &s) { hay = s.value(0).toInt() > 0; });
    return hay;
}

int TDatosComunes::VencimientosFacturadosContrato(const QVariant &IdContrato) {
    // Without a session or a contract key there is nothing to count, so the answer is 0 and no
    // query is run.
    if (!DatosSesion || IdContrato.isNull()) return 0;
    int n = 0;
    // "+ 0": the engine starts from the contract's periods by their index and
    // reads only their due dates, never walking every due date of the database.
    LeerEnSesion(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS V\n"
                                "  INNER JOIN CONTRATOSFICHA F ON F.IDCONTRATOSFICHA + 0 = V.IDCONTRATOSFICHA\n"
                                "WHERE F.IDCONTRATOSCABECERA = :ID AND V.FACTURADO = 1"),
                 {{QStringLiteral("ID"), IdContrato}}, [&](fb::Statement &s) { n = s.value(0).toInt(); });
    return n;
}

int TDatosComunes::PeriodosContrato(const QVariant &IdContrato) {
    return ValorConsulta(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = :ID"),
                         {{QStringLiteral("ID"), IdContrato}})
        .toInt();
}

// Counts only the due dates of one period that are already invoiced; those still pending do not
// add to the result.
int TDatosComunes::VencimientosFacturadosPeriodo(const QVariant &IdPeriodo) {
    return ValorConsulta(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSVENCIMIENTOS WHERE IDCONTRATOSFICHA = :ID AND "
                                        "FACTURADO = 1"),
                         {{QStringLiteral("ID"), IdPeriodo}})
        .toInt();
}

// MAX over no rows is null, so a contract without periods gives a null value and not year 0.
// Callers have to test for that before doing arithmetic with it.
QVariant TDatosComunes::UltimoAnioContrato(const QVariant &IdContrato) {
    return ValorConsulta(QStringLiteral("SELECT MAX(F.ANIO) AS MAXIMO FROM CONTRATOSFICHA F WHERE "
                                        "F.IDCONTRATOSCABECERA = :IDCONTRATOSCABECERA"),
                         {{QStringLiteral("IDCONTRATOSCABECERA"), IdContrato}});
}

// ---------------------------------------------------------------- cancellation

bool TDatosComunes::AbrirPeriodoCancelado() {
    // On true the query is left open on the contract's data for the caller to read. On false it is
    // not touched, so its contents must not be used.
    db::DataSet &c = tContratosCabecera;
    const bool cancelado = c.active() && !c.isEmpty() && c.fieldByName(QStringLiteral("CANCELADO")).asInteger() == 1;
    if (!cancelado) return false;
    qPeriodoCancelado.close();
    qPeriodoCancelado.paramByName(QStringLiteral("IDCONTRATOSCABECERA")).setValue(IdContratoEnPantalla());
    qPeriodoCancelado.open();
    return true;
}

QVariant TDatosComunes::FechaProximoPeriodo() {
    TqvIBQuery &q = qFechaPeriodoProximo;
    q.close();
    q.paramByName(QStringLiteral("IDCONTRATOSCABECERA")).setValue(IdContratoEnPantalla());
    q.open();
    // The date is copied before the query closes; a null value means the query found no row for
    // this contract.
    const QVariant fin = q.isEmpty() ? QVariant() : q.fieldByName(QStringLiteral("FECHAFINMASUNO")).value();
    q.close();
    return fin;
}

TDatosComunes::TPeriodoDeFecha TDatosComunes::PeriodoDeFecha(const QVariant &IdContrato, const QDate &Fecha) {
    // Read without a commit: a cancellation asks it inside its unit.
    TPeriodoDeFecha r;
    // Both ends count and the times are dropped: a period from 1 January to 31 December still
    // contains 31 December, whatever hour FECHAFIN carries. If periods overlap, the one with the
    // lowest ANIO wins. If none contains the date, the result keeps its initial values, and the
    // callers take an IdPeriodo of 0 as no period.
    LeerEnSesion(QStringLiteral("SELECT FIRST 1 IDCONTRATOSFICHA, ANIO FROM CONTRATOSFICHA\n"
                                "WHERE IDCONTRATOSCABECERA = :ID AND CAST(FECHAINICIO AS DATE) <= :FECHA\n"
                                "  AND CAST(FECHAFIN AS DATE) >= :FECHA\n"
                                "ORDER BY ANIO"),
                 {{QStringLiteral("ID"), IdContrato}, {QStringLiteral("FECHA"), QDateTime(Fecha, QTime(0, 0))}},
                 [&](fb::Statement &s) {
                     r = {s.value(0).toInt(), s.value(1).toInt()};
                 });
    return r;
}

// The comparison is strict: with Anio 2024, a period of 2024 does not count and one of 2025 does.
bool TDatosComunes::HayPeriodosPosteriores(const QVariant &IdContrato, int Anio) {
    int n = 0;
    LeerEnSesion(QStringLiteral("SELECT COUNT(*) FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = :ID AND ANIO > :ANIO"),
                 {{QStringLiteral("ID"), IdContrato}, {QStringLiteral("ANIO"), Anio}},
                 [&](fb::Statement &s) { n = s.value(0).toInt(); });
    return n > 0;
}

// Takes a picture of the cancellation marks of every period of the contract. It has the form that
// the cancellation methods receive as Leidas, to be compared later with what is stored. A null
// CANCELACION_EN_PERIODO is read as 0.
std::vector<TDatosComunes::TMarcaPeriodo> TDatosComunes::LeerMarcasPeriodos() {
    std::vector<TMarcaPeriodo> marcas;
    LeerEnSesion(QStringLiteral("SELECT IDCONTRATOSFICHA, COALESCE(CANCELACION_EN_PERIODO, 0), FECHA_CANCELACION,\n"
                                "  CANCELADO_CAUSA\n"
                                "FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = :ID"),
                 {{QStringLiteral("ID"), IdContratoEnPantalla()}}, [&](fb::Statement &s) {
                     marcas.push_back({s.value(0).toInt(), s.value(1).toInt(), s.value(2), s.value(3)});
                 });
    return marcas;
}

bool TDatosComunes::MarcarPeriodoCancelado(int IdPeriodo, bool Cancelado, const QVariant &Fecha, const QVariant &Causa,
                                           const TMarcaPeriodo &Leida) {
    // The new values go with the ones read earlier, passed as the OLD_ parameters. The result is
    // whether any row took the change; MarcarPeriodo treats false as a sign that someone else
    // changed or deleted the period.
    TSentenciaSQL &s = IBSQLUpdateAnioCancelado;
    s.ParamByName(QStringLiteral("CANCELACION_EN_PERIODO"), Cancelado ? 1 : 0);
    s.ParamByName(QStringLiteral("FECHA_CANCELACION"), Fecha);
    s.ParamByName(QStringLiteral("CANCELADO_CAUSA"), Causa);
    s.ParamByName(QStringLiteral("IDCONTRATOSFICHA"), IdPeriodo);
    s.ParamByName(QStringLiteral("OLD_CANCELACION_EN_PERIODO"), Leida.Cancelado);
    s.ParamByName(QStringLiteral("OLD_FECHA_CANCELACION"), Leida.Fecha);
    s.ParamByName(QStringLiteral("OLD_CANCELADO_CAUSA"), Leida.Causa);
    s.ExecQuery();
    return s.FilasAfectadas() > 0;
}

bool TDatosComunes::MarcarPeriodoCancelado(int IdPeriodo, bool Cancelado, const QVariant &Fecha,
                                           const QVariant &Causa) {
    // For callers that have no earlier reading: a default mark stands in for the old values.
    return MarcarPeriodoCancelado(IdPeriodo, Cancelado, Fecha, Causa, TMarcaPeriodo{});
}

void TDatosComunes::MarcarPeriodo(int IdPeriodo, int Anio, const TMarcaPeriodo &Nueva,
                                  const std::vector<TMarcaPeriodo> &Leidas) {
    // A period missing from Leidas keeps the default mark as its old values. Anio serves only for
    // the message. The error leaves through the unit's lambda, so the calling method reaches its
    // catch block and puts the header fields back.
    TMarcaPeriodo leida;
    for (const TMarcaPeriodo &m : Leidas)
        if (m.IdPeriodo == IdPeriodo) leida = m;
    if (!MarcarPeriodoCancelado(IdPeriodo, Nueva.Cancelado == 1, Nueva.Fecha, Nueva.Causa, leida))
        throw db::Error(QStringLiteral("Otro usuario ha cambiado la cancelación del periodo %1 del contrato (o lo ha "
                                       "borrado) desde que se leyó.")
                            .arg(Anio));
}

TDatosComunes::TPeriodoCancelacion TDatosComunes::CancelarContratoEnFecha(const TCancelacion &C,
                                                                          const std::vector<TMarcaPeriodo> &Leidas) {
    db::DataSet &c = tContratosCabecera;
    db::Field &cancelado = c.fieldByName(QStringLiteral("CANCELADO"));
    db::Field &fecha = c.fieldByName(QStringLiteral("FECHACANCELACION"));
    // Saved before the field is overwritten, since the catch block needs it to restore the header.
    const QVariant fechaAntes = fecha.value();
    cancelado.setValue(1);
    fecha.setValue(C.Fecha);
    TPeriodoCancelacion r;
    try {
        EnUnidadContrato([&] {
            if (C.Prorratear) {
                // The header is stored as the contract's "Grabar" stores it (a new one is left as it is).
                if (RxContratosCabecera.state() == db::State::Edit) RxContratosCabecera.post();
                // Both header datasets are posted before the procedure runs in the contract's
                // transaction, so that it works on the stored cancellation and not on values held
                // only on screen.
                if (c.state() == db::State::Edit) c.post();
                fb::Statement p(base_, &TransaccionContrato());
                p.prepare(QStringLiteral("EXECUTE PROCEDURE PRCONTRATOSCANCELAR(:CONTRATO, :USUARIO, :OBSERVACIONES)"));
                p.setParam(QStringLiteral("CONTRATO"), IdContratoEnPantalla());
                p.setParam(QStringLiteral("USUARIO"), UsuarioActivo);
                p.setParam(QStringLiteral("OBSERVACIONES"), C.Observaciones);
                p.execute();
            }
            // The period is looked up after the optional procedure, so it reflects whatever that
            // left stored. Its year also decides which periods count as later ones in the result.
            const TPeriodoDeFecha periodo = PeriodoDeFecha(IdContratoEnPantalla(), C.Fecha.date());
            r.Anio = periodo.Anio;
            r.Posteriores = HayPeriodosPosteriores(IdContratoEnPantalla(), periodo.Anio);
            // The period is marked only if one contains the date and the header still holds the
            // cancellation at this point. Otherwise the header is cancelled with no period marked,
            // and the result still goes back to the caller.
            if (periodo.IdPeriodo != 0 && !fecha.isNull() && cancelado.asInteger() == 1)
                MarcarPeriodo(periodo.IdPeriodo, periodo.Anio, {periodo.IdPeriodo, 1, fecha.value(), QVariant(C.Causa)},
                              Leidas);
        });
    } catch (...) {
        // Nothing of it stored: the header shows what it held before.
        if (EnEdicion(c)) {
            // The flag goes back to a fixed 0 and not to a saved value, so this method is meant
            // for a contract that was not cancelled on entry.
            cancelado.setValue(0);
            fecha.setValue(fechaAntes);
        }
        throw;
    }
    // Only this path has posted the header, so only here is its modified mark removed and the list
    // of due dates read again. Without Prorratea the header keeps the new values unposted, for a
    // later save to store.
    if (C.Prorratear) {
        tContratosCabecera.SetEstadoModificado(false);
        try {
            tVencimientos.close();
        } catch (...) {
            // A close that fails is retried once the pending edit has been dropped; the reopening
            // below needs the dataset closed.
            tVencimientos.cancel();
            tVencimientos.close();
        }
        tVencimientos.open();
    }
    return r;
}

void TDatosComunes::DescancelarContrato(const std::vector<TMarcaPeriodo> &Leidas) {
    db::DataSet &c = tContratosCabecera;
    db::Field &fecha = c.fieldByName(QStringLiteral("FECHACANCELACION"));
    // On entry the header must still hold the cancellation date: it is what finds the period to
    // unmark, and it is what gets restored if something fails.
    const QVariant fechaAntes = fecha.value();
    try {
        EnUnidadContrato([&] {
            if (!fecha.isNull()) {
                const TPeriodoDeFecha periodo = PeriodoDeFecha(IdContratoEnPantalla(), fecha.asDate());
                if (periodo.IdPeriodo != 0)
                    MarcarPeriodo(periodo.IdPeriodo, periodo.Anio,
                                  {periodo.IdPeriodo, 0, QVariant(), QVariant(QString())}, Leidas);
            }
            // The date is cleared only after the period has been looked up with it, and the header
            // is posted last, inside the same unit. CANCELADO is not set to 0 here: the caller
            // does that beforehand, which is why the failure path returns it to 1.
            fecha.clear();
            c.post();
        });
        tContratosCabecera.SetEstadoModificado(false);
    } catch (...) {
        if (EnEdicion(c)) {
            c.fieldByName(QStringLiteral("CANCELADO")).setValue(1);
            fecha.setValue(fechaAntes);
        }
        throw;
    }
}

// ---------------------------------------------------------------- a customer's zone

bool TDatosComunes::CambiarZonaCliente(int IdCliente, const QVariant &IdZona, int IdZonaAntes) {
    TSentenciaSQL &s = IBSQLUpdateCliente;
    // This statement has its own transaction handling: it is started if idle and committed at
    // once, keeping its context open. The row count is taken before the commit, and an error in
    // the execution skips the commit.
    fb::Transaction *tr = s.transaction();
    if (tr && !tr->isActive()) tr->start();
    s.ParamByName(QStringLiteral("ZONA"), IdZona);
    s.ParamByName(QStringLiteral("IDCLIENTES"), IdCliente);
    // The zone the caller saw before goes along with the new one; false tells the caller that no
    // customer row was changed.
    s.ParamByName(QStringLiteral("ZONAANTES"), IdZonaAntes);
    s.ExecQuery();
    const bool cambiada = s.FilasAfectadas() > 0;
    if (tr && tr->isActive()) tr->commitRetaining();
    return cambiada;
}

// ---------------------------------------------------------------- due dates and their notes

bool TDatosComunes::MarcarVencimientoFacturado(const QVariant &IdVencimiento, bool Facturado,
                                               const QVariant &IdAlbaran) {
    TSentenciaSQL &s = IBSQLFacturarVenci;
    s.ParamByName(QStringLiteral("PARIDCONTRATOSVENCIMIENTOS"), IdVencimiento);
    s.ParamByName(QStringLiteral("PARVALOR"), Facturado ? 1 : 0);
    // The expected earlier value is the opposite of the new one. Marking as invoiced sends
    // PARVALOR 1 and PARANTES 0, and unmarking sends 0 and 1. False means no row changed, and
    // nothing is committed here.
    s.ParamByName(QStringLiteral("PARANTES"), Facturado ? 0 : 1);
    s.ParamByName(QStringLiteral("PARALBARAN"), IdAlbaran);
    s.ExecQuery();
    return s.FilasAfectadas() > 0;
}

void TDatosComunes::AbrirAlbaranVenta(const QVariant &IdAlbaran) {
    // Header and lines are reopened with the same key so that they show the same delivery note.
    // Both stay open until AbrirAlbaranVenta is called again or CerrarAlbaranVenta closes them.
    for (TqvIBQuery *q : {&qCabeceraAlbaranVenta, &qLineasAlbaranVenta}) {
        q->close();
        q->paramByName(QStringLiteral("ParIdAlbaran")).setValue(IdAlbaran);
        q->open();
    }
}

void TDatosComunes::CerrarAlbaranVenta() {
    qCabeceraAlbaranVenta.close();
    qLineasAlbaranVenta.close();
}
