// The record rules and display texts that do not need a database.
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/TiposListado.h"

#include "modulo/conexion/Varios.h"
#include "plataforma/datos/dataset.h"
#include "plataforma/sistema/codepage.h"

#include <QDateTime>

TPeriodoContrato CalcularPrimerPeriodo(const QDate &Hoy) {
    TPeriodoContrato p;
    p.Anio = Hoy.year();
    p.FechaInicio = Hoy;
    p.FechaFin = Hoy.addYears(1).addDays(-1);
    return p;
}

TPeriodoContrato CalcularPeriodoSiguiente(int TipoVencimientos, int AnioUltimo, const QDate &FinUltimo) {
    TPeriodoContrato p;
    p.FechaInicio = FinUltimo.addDays(1);
    // QDate::addMonths and addYears take the last day of a shorter month.
    switch (TipoVencimientos) {
        case 102:
            p.Anio = AnioUltimo + 2;
            p.FechaFin = p.FechaInicio.addYears(2).addDays(-1);
            break;
        case 103:
            p.Anio = AnioUltimo + 3;
            p.FechaFin = p.FechaInicio.addYears(3).addDays(-1);
            break;
        case 106:
            p.Anio = AnioUltimo + 4;
            p.FechaFin = p.FechaInicio.addYears(4).addDays(-1);
            break;
        case 107:
            p.Anio = AnioUltimo + 5;
            p.FechaFin = p.FechaInicio.addYears(5).addDays(-1);
            break;
        case 104:
            p.Anio = AnioUltimo + 1;
            p.FechaFin = p.FechaInicio.addMonths(18).addDays(-1);
            break;
        case 105:
            p.Anio = AnioUltimo + 1;
            p.FechaFin = p.FechaInicio.addMonths(8).addDays(-1);
            break;
        default:
            p.Anio = AnioUltimo + 1;
            p.FechaFin = p.FechaInicio.addYears(1).addDays(-1);
            break;
    }
    return p;
}

QString NombreMesVencimiento(const QVariant &Fecha) {
    static const char *const kMeses[] = {"Enero", "Febrero", "Marzo",      "Abril",   "Mayo",      "Junio",
                                         "Julio", "Agosto",  "Septiembre", "Octubre", "Noviembre", "Diciembre"};
    if (Fecha.isNull()) return QString();
    const QDate d = Fecha.toDateTime().date();
    if (!d.isValid()) return QString();
    return QString::fromLatin1(kMeses[d.month() - 1]);
}

QString TextoEstadoAlbaran(const QString &Estado, const QString &TextoFactura, bool Visor) {
    if (Estado == QLatin1String("A")) return QStringLiteral("Abierto y Pte. Facturar(A)");
    if (Estado == QLatin1String("C")) return QStringLiteral("Cerrado y Pte. Facturar(C)");
    if (Estado == QLatin1String("P")) return QStringLiteral("Pte. Facturar (P)");
    if (Estado == QLatin1String("F"))
        return (Visor ? QStringLiteral("(F)Facturado: ") : QStringLiteral("Facturado: ")) + TextoFactura;
    if (Estado == QLatin1String("X")) return QStringLiteral("Cancelado (X)");
    return QStringLiteral("No Asignado");
}

QString TextoTipoListado(int TipoListado) { return TipoListadoOLibre(TipoListado).NombreRegistro; }

QString TextoTipoFacturacion(const QVariant &DetallarAlbaranSN) {
    const int v = DetallarAlbaranSN.isNull() ? 0 : DetallarAlbaranSN.toInt();
    if (v == 1) return QStringLiteral("Detallar Conceptos");
    if (v == 2) return QStringLiteral("Facturación Oculta (modo mixto)");
    return QStringLiteral("Agrupar en un Texto Global");
}

QString TextoNombreTablaActuacion(const QString &NombreQuery) {
    if (NombreQuery.size() < 2) return QString();
    return NombreQuery.mid(1);
}

QString TextoSiNo(const QVariant &Valor) {
    return (!Valor.isNull() && Valor.toInt() == 1) ? QStringLiteral("Si") : QStringLiteral("No");
}

bool EnRangoBytes(const QString &Valor, const QString &Desde, const QString &Hasta) {
    // QByteArray compares as unsigned bytes, as the host's single-byte text is.
    // An empty bound is no bound, as in the query windows (an empty "Hasta" let
    // nothing but empty values through).
    const QByteArray v = sys::toWindows1252(Valor);
    return !(v < sys::toWindows1252(Desde)) && (Hasta.isEmpty() || !(sys::toWindows1252(Hasta) < v));
}

bool AceptarOpcionPendienteIPC(int Filtro, const QVariant &OpcionPendiente) {
    if (Filtro == -1) return true;
    return !OpcionPendiente.isNull() && OpcionPendiente.toInt() == Filtro;
}

bool AceptarDireccionDistribucion(const TFiltroDistribucion &S, db::DataSet &Direcciones) {
    auto texto = [&](const char *campo) { return Direcciones.fieldByName(QLatin1String(campo)).asString(); };
    if (!S.TiposDistribucionTodos &&
        Direcciones.fieldByName(QStringLiteral("IDFORMADISTRIBUCION")).asInteger() != S.IdFormaDistribucion)
        return false;
    if (!S.ClientesTodos && !EnRangoBytes(texto("CODIGOCLIENTE"), S.ClienteDesde, S.ClienteHasta)) return false;
    if (!S.ZonasTodos && !EnRangoBytes(texto("CODIGOZONACLIENTE"), S.ZonaDesde, S.ZonaHasta)) return false;
    if (!S.TiposTodos && !EnRangoBytes(texto("CODIGOTIPOCONTRATO"), S.TipoDesde, S.TipoHasta)) return false;
    if (!S.CodPostalesTodos && !EnRangoBytes(texto("CODPOSTAL"), S.CodPostalDesde, S.CodPostalHasta)) return false;
    if (!S.ProvinciasTodos && !EnRangoBytes(texto("PROVINCIA"), S.ProvinciaDesde, S.ProvinciaHasta)) return false;
    if (!S.ZonasDirTodos && !EnRangoBytes(texto("CODIGOZONADIRECCION"), S.ZonaDirDesde, S.ZonaDirHasta)) return false;
    if (S.IdRuta != 0 && Direcciones.fieldByName(QStringLiteral("IDRUTA")).asInteger() != S.IdRuta) return false;
    return true;
}

// ---------------------------------------------------------------- the record rules in the events

#include "modulo/conexion/Mensajes.h"
#include "modulo/conexion/ModuloSesion.h"
#include "plataforma/ui/silentabort.h"

#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace {

QDateTime Ahora() { return QDateTime::currentDateTime(); }

void ActivarAuditoriaDe(TqvIBDataSet &t, int Usuario) {
    t.ControlAuditoria = true;
    t.IdUsuarioActivo = Usuario;
}

void AltaAuditoria(db::DataSet &d, int Usuario) {
    d.fieldByName(QStringLiteral("USUARIOALTA")).setValue(Usuario);
    d.fieldByName(QStringLiteral("FECHAALTA")).setValue(Ahora());
}

// The silent refusal: the pending record goes and the action ends without a message.
[[noreturn]] void Rechazar(db::DataSet &d) {
    d.cancel();
    throw ui::SilentAbort();
}

bool EnEdicion(const db::DataSet &d) { return d.state() == db::State::Edit; }
bool Editando(const db::DataSet &d) {
    return d.state() == db::State::Edit || d.state() == db::State::Insert || d.state() == db::State::SetKey;
}

void SoloFechaDe(db::Field &f) {
    if (!f.isNull()) f.setValue(QDateTime(f.asDateTime().date(), QTime(0, 0)));
}

}  // namespace

void TDatosComunes::SellarAuditoria(TqvIBDataSet &t) {
    if (t.state() == db::State::Insert) {
        db::Field &alta = t.fieldByName(QStringLiteral("USUARIOALTA"));
        if (alta.isNull() || alta.asInteger() != contexto_.Usuario) alta.setValue(contexto_.Usuario);
    } else if (t.state() == db::State::Edit) {
        t.fieldByName(QStringLiteral("USUARIOMODIFICACION")).setValue(contexto_.Usuario);
        t.fieldByName(QStringLiteral("FECHAMODIFICACION")).setValue(Ahora());
    }
}

bool TDatosComunes::GrabarOCancelar(db::DataSet &d) {
    if (!Editando(d)) return false;
    try {
        d.post();
        return true;
    } catch (...) {
        // The record cannot stay in edit where this is used (its dataset leaves
        // it), but the user learns that what was typed was not stored.
        InformarSinAbortar(std::current_exception());
        try {
            d.cancel();
        } catch (...) {
            // Told above: the record goes in any case.
        }
        return false;
    }
}

void TDatosComunes::GrabarConservando(db::DataSet &d) {
    if (!Editando(d)) return;
    try {
        d.post();
    } catch (const ui::SilentAbort &) {
        throw;
    } catch (...) {
        // Inside a unit its caller tells the failure, once, with what it undid.
        if (enUnidadContrato_) throw;
        TratarErrorBaseDatos(std::current_exception());
    }
}

void TDatosComunes::InformarSinAbortar(std::exception_ptr Error) {
    try {
        TratarErrorBaseDatos(Error);
    } catch (...) {
        // The report's own silent abort: the caller decides how to go on.
    }
}

void TDatosComunes::GrabarContrato() {
    if (Editando(RxContratosCabecera)) {
        RxContratosCabecera.post();
        return;
    }
    GrabarCabeceraYPeriodo();
}

void TDatosComunes::GrabarCabeceraYPeriodo() {
    GrabarDetallesPeriodo();
    const bool periodo = tContratosFicha.active() && EnEdicion(tContratosFicha);
    if (EnEdicion(tContratosCabecera) && periodo) {
        GrabarCabeceraConPeriodo();
    } else if (Editando(tContratosCabecera)) {
        // A new header stores alone (its post appends the first period), and a
        // header edit stores a new period after itself.
        GrabarConservando(tContratosCabecera);
    } else if (periodo) {
        GrabarConservando(tContratosFicha);
    }
}

void TDatosComunes::GrabarDetallesPeriodo() {
    for (TqvIBDataSet *t : {&tLineasAlbaran, &tVencimientos, &tEnvios}) {
        if (!t->active() || !Editando(*t)) continue;
        try {
            GrabarConservando(*t);
        } catch (const ui::SilentAbort &) {
            // A row its rule refused and dropped does not stop the contract's store;
            // one that stays in edit has been told why.
            if (Editando(*t)) throw;
        }
    }
}

namespace {

// The header's and the period's own commits are held while both are written:
// one commit ends the two.
class CommitsRetenidos {
public:
    explicit CommitsRetenidos(std::initializer_list<TqvIBDataSet *> DataSets) {
        for (TqvIBDataSet *t : DataSets) {
            antes_.emplace_back(t, t->ControlTransacciones);
            t->ControlTransacciones = false;
        }
    }
    ~CommitsRetenidos() { Devolver(); }
    void Devolver() {
        for (auto &[t, valor] : antes_) t->ControlTransacciones = valor;
        antes_.clear();
    }
    CommitsRetenidos(const CommitsRetenidos &) = delete;
    CommitsRetenidos &operator=(const CommitsRetenidos &) = delete;

private:
    std::vector<std::pair<TqvIBDataSet *, bool>> antes_;
};

// What the period and its lists wrote inside a unit, so that after the rollback
// to its savepoint each shows again what the database holds: the row the user
// had in edit (posted in the unit) is in edit again, with what was typed or, when
// nothing was, over the row as it is stored now; a dataset that wrote any other
// row (a new one among them) is read again.
class FilasDeLaUnidad {
public:
    // In the order they are put back: the period before its lists, which read it.
    explicit FilasDeLaUnidad(std::initializer_list<TqvIBDataSet *> DataSets) {
        for (TqvIBDataSet *d : DataSets) {
            auto s = std::make_unique<Seguido>();
            s->d = d;
            s->estado = d->state();
            s->leida = d->editOriginalValues();
            s->tecleada = d->state() == db::State::Edit && d->valuesChanged();
            s->fila = d->recNo();
            Seguido *x = s.get();
            // Counted as they start: a handler after the write may fail (a copy of
            // the lines), and a write that fails leaves its row in edit.
            conexiones_ += d->beforePost.connect([x](db::DataSet &) { ++x->escritas; });
            conexiones_ += d->beforeDelete.connect([x](db::DataSet &) { x->otras = true; });
            seguidos_.push_back(std::move(s));
        }
    }
    // After the rollback: nothing of what the unit wrote shows as stored.
    void Deshechas() {
        conexiones_.disconnect();
        for (const auto &s : seguidos_) {
            if (s->escritas == 0 && !s->otras) continue;
            // Put back already, by a unit inside this one.
            if (s->d->isEditing() && s->d->state() == s->estado && s->d->recNo() == s->fila) continue;
            if (Reanudar(*s)) continue;
            Releer(*s->d);
        }
    }

private:
    struct Seguido {
        TqvIBDataSet *d = nullptr;
        db::State estado = db::State::Inactive;
        QVector<QVariant> leida;
        bool tecleada = false;
        int fila = 0;
        int escritas = 0;
        bool otras = false;
    };
    // Its one write was the post of the row it had in edit, and it is still on it.
    static bool Reanudar(Seguido &s) {
        TqvIBDataSet &d = *s.d;
        if (s.otras || s.escritas != 1 || s.estado != db::State::Edit) return false;
        if (d.state() != db::State::Browse || d.recNo() != s.fila) return false;
        if (!s.tecleada) {
            // Nothing typed to keep: what the post stamped goes, and another
            // user's change meanwhile is what the next edit starts from.
            try {
                d.refreshRecord();
                d.edit();
                return true;
            } catch (...) {
                // Not read (the connection lost): the edit as it was posted, below.
            }
        }
        return d.resumeEdit(s.leida);
    }
    static void Releer(TqvIBDataSet &d) {
        try {
            if (d.isEditing()) d.cancel();
            d.close();
            d.open();
        } catch (...) {
            // The database cannot be read (the connection lost): the unit's own
            // failure is what the user learns, and the list stays closed.
        }
    }
    std::vector<std::unique_ptr<Seguido>> seguidos_;  // the listeners point at them
    db::Connections conexiones_;
};

}  // namespace

void TDatosComunes::GrabarCabeceraConPeriodo() {
    // One savepoint holds the two writes: a failure of either undoes the other's,
    // and the header gets its edit back, so that the contract is stored whole or
    // not at all (a "Cancelar" then gives back what is stored).
    fb::Transaction &tr = TransaccionContrato();
    tr.ensureStarted();
    const bool confirmar = tContratosCabecera.ControlTransacciones;
    const QVector<QVariant> leida = tContratosCabecera.editOriginalValues();
    CommitsRetenidos retenidos({&tContratosCabecera, &tContratosFicha});
    FilasDeLaUnidad filas({&tContratosFicha});
    std::exception_ptr error;
    try {
        base_->executeImmediate(QStringLiteral("SAVEPOINT GRABARCONTRATO"), tr);
        GrabandoContratoSN = true;
        tContratosCabecera.post();
        GrabandoContratoSN = false;
        tContratosFicha.post();
        base_->executeImmediate(QStringLiteral("RELEASE SAVEPOINT GRABARCONTRATO ONLY"), tr);
    } catch (...) {
        GrabandoContratoSN = false;
        error = std::current_exception();
    }
    if (error) {
        try {
            base_->executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT GRABARCONTRATO"), tr);
        } catch (...) {
            // Only when the transaction itself is gone, and its writes with it: what the user
            // learns is the store's own failure.
        }
        if (tContratosCabecera.state() == db::State::Browse) tContratosCabecera.resumeEdit(leida);
        filas.Deshechas();
        retenidos.Devolver();
        if (enUnidadContrato_) std::rethrow_exception(error);
        // Told once both are back in edit (a silent abort has been told already).
        TratarErrorBaseDatos(error);
        throw ui::SilentAbort();
    }
    retenidos.Devolver();
    // On a unit's own transaction (a renewal) its owner commits.
    if (!confirmar) return;
    try {
        tr.commitRetaining();
    } catch (...) {
        // Both stay flagged, so the next commit tries again.
        TratarErrorBaseDatos(std::current_exception());
        throw ui::SilentAbort();
    }
    tContratosCabecera.SetEstadoModificado(false);
    tContratosFicha.SetEstadoModificado(false);
}

void TDatosComunes::EnUnidadContrato(const std::function<void()> &Pasos) {
    fb::Transaction &tr = TransaccionContrato();
    tr.ensureStarted();
    const bool editada = tContratosCabecera.state() == db::State::Edit;
    const QVector<QVariant> leida = tContratosCabecera.editOriginalValues();
    CommitsRetenidos retenidos({&tContratosCabecera, &tContratosFicha, &tLineasAlbaran, &tVencimientos, &tEnvios});
    FilasDeLaUnidad filas({&tContratosFicha, &tLineasAlbaran, &tVencimientos, &tEnvios});
    enUnidadContrato_ = true;
    try {
        base_->executeImmediate(QStringLiteral("SAVEPOINT UNIDADCONTRATO"), tr);
        Pasos();
        // The commit ends the savepoint too; while it has not, a failure can still undo the unit.
        tr.commitRetaining();
    } catch (...) {
        enUnidadContrato_ = false;
        const std::exception_ptr error = std::current_exception();
        try {
            base_->executeImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT UNIDADCONTRATO"), tr);
        } catch (...) {
            // Only when the transaction itself is gone, and the unit's writes with it.
        }
        if (editada && tContratosCabecera.state() == db::State::Browse) tContratosCabecera.resumeEdit(leida);
        filas.Deshechas();
        std::rethrow_exception(error);
    }
    enUnidadContrato_ = false;
}

bool TDatosComunes::CambiosSinGrabar(db::DataSet &DataSet) {
    if (!DataSet.active() || !Editando(DataSet)) return false;
    try {
        // What a control holds and has not written yet is typed too.
        DataSet.updateRecord();
    } catch (...) {
        return true;  // a text its field refuses: typed, and not stored
    }
    return DataSet.valuesChanged() || DataSet.changedByAnother();
}

bool TDatosComunes::CambiosContratoSinGrabar() {
    for (db::DataSet *t : std::initializer_list<db::DataSet *>{&tContratosCabecera, &tContratosFicha, &tLineasAlbaran,
                                                               &tVencimientos, &tEnvios})
        if (CambiosSinGrabar(*t)) return true;
    return false;
}

bool TDatosComunes::ContratoCambiadoPorOtroUsuario() const {
    for (const db::DataSet *t : std::initializer_list<const db::DataSet *>{&tContratosCabecera, &tContratosFicha,
                                                                           &tLineasAlbaran, &tVencimientos, &tEnvios})
        if (t->active() && Editando(*t) && t->changedByAnother()) return true;
    return false;
}

QString TDatosComunes::TextoCambiadoPorOtroUsuario() {
    return QStringLiteral(
        "Otro usuario ha modificado el registro mientras usted lo editaba: si graba sus cambios, "
        "sustituirán a los de ese usuario.");
}

QString TDatosComunes::TextoBorradoPorOtroUsuario(bool SeRecrea) {
    return SeRecrea ? QStringLiteral(
                          "Otro usuario ha borrado el registro mientras usted lo editaba: si graba sus "
                          "cambios, se guardará de nuevo con ellos.")
                    : QStringLiteral(
                          "Otro usuario ha borrado el registro mientras usted lo editaba: sus cambios no "
                          "se pueden grabar.");
}

bool TDatosComunes::GrabarPeriodo() {
    if (!Editando(tContratosFicha)) return true;
    try {
        // Its lists' rows being typed first, while the period is still in edit as
        // their rules ask: the period's close afterwards would drop them unsaid.
        GrabarDetallesPeriodo();
        tContratosFicha.post();
        return true;
    } catch (const ui::SilentAbort &) {
        return false;
    } catch (...) {
        // The user's changes stay in the record, and the user learns why they
        // were not stored.
        InformarSinAbortar(std::current_exception());
        return false;
    }
}

int TDatosComunes::SiguienteNumero(const QString &Sql, int IdPeriodo) {
    try {
        fb::Statement s(base_, &TransaccionContrato());
        TransaccionContrato().ensureStarted();
        s.prepare(Sql);
        s.setParam(QStringLiteral("ID"), IdPeriodo);
        s.open();
        int n = 1;
        if (s.fetch() && !s.isNull(0)) n = s.value(0).toInt() + 1;
        s.close();
        return n;
    } catch (...) {
        // Only the proposed number of a new row, which the user sees and may change; the row's own
        // store tells what is wrong with the database.
        return 99;
    }
}

fb::Transaction &TDatosComunes::TransaccionContrato() const {
    return transaccionContrato_ ? *transaccionContrato_ : DatosSesion->IBTransaccion;
}

void TDatosComunes::CambiarTransaccionContrato(fb::Transaction *Transaccion) {
    // Details first: a period's close closes its lists as well.
    for (db::DataSet *d : std::initializer_list<db::DataSet *>{&tVencimientos, &tLineasAlbaran, &tEnvios,
                                                               &tContratosFicha, &tContratosCabecera}) {
        try {
            d->close();
        } catch (...) {
            try {
                if (Editando(*d)) d->cancel();
                d->close();
            } catch (...) {
                // On the way back nothing may stay on the ended transaction.
                if (Transaccion) throw;
            }
        }
    }
    TqvIBDataSet *const cadena[] = {&tContratosCabecera, &tContratosFicha, &tLineasAlbaran, &tVencimientos, &tEnvios};
    if (Transaccion && !transaccionContrato_) {
        controlAntesDeCambiar_.clear();
        for (TqvIBDataSet *t : cadena) {
            controlAntesDeCambiar_.emplace_back(t, t->ControlTransacciones);
            t->ControlTransacciones = false;
        }
    }
    fb::Transaction *destino = Transaccion ? Transaccion : &DatosSesion->IBTransaccion;
    for (TqvIBDataSet *t : cadena) t->setTransaction(destino);
    IBSQLVencimientos.setTransaction(destino);
    transaccionContrato_ = Transaccion;
    if (!Transaccion) {
        for (auto &[t, valor] : controlAntesDeCambiar_) t->ControlTransacciones = valor;
        controlAntesDeCambiar_.clear();
    }
}

void TDatosComunes::ConectarReglasCadena() {
    // ---- navigation list
    RxContratosCabecera.afterInsert = [this](db::DataSet &) {
        if (CargandoContratosSN) return;
        if (!tContratosCabecera.active()) tContratosCabecera.open();
        tContratosCabecera.append();
        try {
            tContratosFicha.close();
        } catch (...) {
            try {
                tContratosFicha.cancel();
            } catch (...) {
                // The period is closed even when its statement fails to close; its edit was stored (or the
                // insert stopped) when the list row was posted.
            }
        }
        qListaAnios.close();
    };
    // A contract that cannot be stored is told and stays in edit with what was
    // typed, the list row with it, so that the user corrects, retries or cancels.
    RxContratosCabecera.afterEdit = [this](db::DataSet &) {
        if (CargandoContratosSN) return;
        GrabarCabeceraYPeriodo();
        tContratosCabecera.edit();
        if (tContratosFicha.active()) tContratosFicha.edit();
    };
    RxContratosCabecera.beforePost = [this](db::DataSet &d) {
        if (CargandoContratosSN) return;
        // The header stores the period of an edit with itself; a period whose
        // earlier store failed is stored now.
        GrabarCabeceraYPeriodo();
        d.fieldByName(QStringLiteral("IDCONTRATOSCABECERA"))
            .setValue(tContratosCabecera.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).value());
    };
    RxContratosCabecera.beforeCancel = [this](db::DataSet &) {
        if (CargandoContratosSN) return;
        // As "Grabar" stores the rows being edited in the period's lists, "Cancelar" drops them.
        for (TqvIBDataSet *t : {&tLineasAlbaran, &tVencimientos, &tEnvios})
            if (t->active() && Editando(*t)) t->cancel();
        if (Editando(tContratosCabecera)) tContratosCabecera.cancel();
        if (Editando(tContratosFicha)) tContratosFicha.cancel();
    };
    RxContratosCabecera.beforeDelete = [this](db::DataSet &) {
        if (CargandoContratosSN) return;
        ListaContratosAntesDeBorrar();
    };

    // ---- header
    tContratosCabecera.beforeOpen = [this](db::DataSet &) {
        if (!ContratoFijadoSN && RxContratosCabecera.active() && !RxContratosCabecera.isEmpty())
            tContratosCabecera.paramByName(QStringLiteral("ParIdContrato"))
                .setValue(RxContratosCabecera.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).value());
    };
    tContratosCabecera.afterOpen = [this](db::DataSet &) { CabeceraDespuesDeAbrir(); };
    tContratosCabecera.onNewRecord = [this](db::DataSet &d) {
        AltaAuditoria(d, contexto_.Usuario);
        d.fieldByName(QStringLiteral("FECHAFIRMA")).setValue(Reloj());
        d.fieldByName(QStringLiteral("BORRADO")).setValue(0);
        d.fieldByName(QStringLiteral("CANCELADO")).setValue(0);
    };
    tContratosCabecera.beforePost = [this](db::DataSet &d) {
        SellarAuditoria(tContratosCabecera);
        SoloFechaDe(d.fieldByName(QStringLiteral("FECHAFIRMA")));
        db::Field &cancelacion = d.fieldByName(QStringLiteral("FECHACANCELACION"));
        if (!cancelacion.isNull() && cancelacion.asDateTime().date() < QDate(1900, 1, 1))
            cancelacion.clear();
        else
            SoloFechaDe(cancelacion);
    };
    tContratosCabecera.afterPost = [this](db::DataSet &) { CabeceraDespuesDeGrabar(); };

    // ---- period list
    qListaAnios.beforeOpen = [this](db::DataSet &) {
        if (tContratosCabecera.active())
            qListaAnios.paramByName(QStringLiteral("PARIDCONTRATOSCABECERA"))
                .setValue(tContratosCabecera.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).value());
    };
    qListaAnios.afterScroll = [this](db::DataSet &) {
        if (!CambiandoPeriodoSN) ListaAniosDespuesDeDesplazar();
    };

    // ---- period
    tContratosFicha.beforeOpen = [this](db::DataSet &) {
        QVariant id = 0;
        if (qListaAnios.active() && !qListaAnios.isEmpty())
            id = qListaAnios.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value();
        tContratosFicha.paramByName(QStringLiteral("PARIDCONTRATOSFICHA")).setValue(id);
        AplicarFormatosCampos(tContratosFicha);
    };
    tContratosFicha.afterOpen = [this](db::DataSet &) {
        tLineasAlbaran.close();
        tLineasAlbaran.open();
    };
    tContratosFicha.afterClose = [this](db::DataSet &) {
        // A period insert cannot outlive the close: nothing is left to copy.
        CopiandoPeriodoSN = false;
        IdPeriodoAnterior = 0;
        tLineasAlbaran.close();
        tVencimientos.close();
        tEnvios.close();
    };
    tContratosFicha.onNewRecord = [this](db::DataSet &) { FichaNuevoRegistro(); };
    tContratosFicha.beforePost = [this](db::DataSet &d) {
        SellarAuditoria(tContratosFicha);
        SoloFechaDe(d.fieldByName(QStringLiteral("FECHAINICIO")));
        SoloFechaDe(d.fieldByName(QStringLiteral("FECHAFIN")));
        ComprobarFechasPeriodo();
    };
    tContratosFicha.afterPost = [this](db::DataSet &) { FichaDespuesDeGrabar(); };
    tContratosFicha.beforeCancel = [this](db::DataSet &d) {
        // An abandoned new period must not leave the copy mode on: it lets
        // lines and due dates through without their guards.
        if (d.state() == db::State::Insert) {
            CopiandoPeriodoSN = false;
            IdPeriodoAnterior = 0;
        }
    };
    tContratosFicha.onCalcFields = [this](db::DataSet &d) {
        const db::Field &banco = d.fieldByName(QStringLiteral("IDBANCO"));
        if (banco.isNull() || !base_) return;
        try {
            fb::Statement s(base_, &TransaccionContrato());
            TransaccionContrato().ensureStarted();
            s.prepare(
                QStringLiteral("SELECT CODIGOBANCO, NOMBRE, CODIGOSUCURSAL, DC, NUMEROCUENTA\n"
                               "FROM DOMICILIOSCOBRO WHERE IDDOMICILIOSCOBRO = :ID"));
            s.setParam(QStringLiteral("ID"), banco.value());
            s.open();
            if (s.fetch()) {
                const QString codigo = s.value(0).toString();
                d.fieldByName(QStringLiteral("BancoCodigo")).setValue(codigo);
                d.fieldByName(QStringLiteral("BancoNombre")).setValue(s.value(1).toString());
                d.fieldByName(QStringLiteral("BancoCuenta"))
                    .setValue(
                        QStringList{codigo, s.value(2).toString(), s.value(3).toString(), s.value(4).toString()}.join(
                            QLatin1Char(' ')));
            }
            s.close();
        } catch (...) {
            // A bank that cannot be read shows empty columns.
        }
    };

    // ---- the period's lists: a clerk types in them only while the period is
    // edited. Their rows' posts refuse a change made outside it, and a grid
    // that took the typing would drop it without a word.
    auto listasSiguenPeriodo = [this](db::DataSource &) {
        const bool editando = Editando(tContratosFicha);
        for (db::DataSource *f : {&dsLineasAlbaran, &dsVencimientos}) f->setAutoEdit(editando);
    };
    dsContratosFicha.onStateChange = listasSiguenPeriodo;
    listasSiguenPeriodo(dsContratosFicha);

    // ---- concept lines
    tLineasAlbaran.beforeOpen = [this](db::DataSet &) {
        if (tContratosFicha.active())
            tLineasAlbaran.paramByName(QStringLiteral("PARIDCONTRATOSFICHA"))
                .setValue(tContratosFicha.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value());
        AplicarFormatosCampos(tLineasAlbaran);
    };
    auto periodoPrimero = [this](db::DataSet &) {
        if (tContratosFicha.state() == db::State::Insert) {
            tContratosFicha.post();
            tContratosFicha.edit();
        }
    };
    tLineasAlbaran.beforeInsert = periodoPrimero;
    tLineasAlbaran.onNewRecord = [this](db::DataSet &) { LineasNuevoRegistro(); };
    tLineasAlbaran.beforePost = [this](db::DataSet &) { LineasAntesDeGrabar(); };
    tLineasAlbaran.afterPost = [this](db::DataSet &) {
        if (!CopiandoPeriodoSN) RecalcularTotalPeriodo();
    };
    tLineasAlbaran.afterDelete = [this](db::DataSet &) { RecalcularTotalPeriodo(); };

    // ---- due dates
    tVencimientos.beforeOpen = [this](db::DataSet &) {
        if (tContratosFicha.active())
            tVencimientos.paramByName(QStringLiteral("PARIDCONTRATOSFICHA"))
                .setValue(tContratosFicha.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value());
        AplicarFormatosCampos(tVencimientos);
    };
    tVencimientos.beforeInsert = periodoPrimero;
    tVencimientos.onNewRecord = [this](db::DataSet &d) {
        if (!Editando(tContratosFicha)) Rechazar(d);
        d.fieldByName(QStringLiteral("ANIO")).setValue(tContratosFicha.fieldByName(QStringLiteral("ANIO")).value());
        d.fieldByName(QStringLiteral("IDCONTRATOSFICHA"))
            .setValue(tContratosFicha.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value());
        // FACTURADO is read-only for the user; the new record still starts unbilled.
        d.fieldByName(QStringLiteral("FACTURADO")).setRawValue(0);
        for (const char *n : {"CONFIRMADO", "DEVUELTO"}) d.fieldByName(QLatin1String(n)).setValue(0);
        AltaAuditoria(d, contexto_.Usuario);
    };
    tVencimientos.beforePost = [this](db::DataSet &) { VencimientosAntesDeGrabar(); };
    tVencimientos.beforeDelete = [](db::DataSet &d) {
        if (d.fieldByName(QStringLiteral("FACTURADO")).asInteger() == 1) {
            MostrarDialogo(QStringLiteral("Esta Facturado"),
                           QStringLiteral("No se puede borrar un vencimiento que esta facturado, si desea borrarlo "
                                          "debe de desfacturarlo primero"),
                           2, 1);
            Rechazar(d);
        }
    };

    // ---- shipping addresses
    tEnvios.beforeOpen = [this](db::DataSet &) {
        if (tContratosFicha.active())
            tEnvios.paramByName(QStringLiteral("PARIDCONTRATOS"))
                .setValue(tContratosFicha.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value());
    };
    tEnvios.onNewRecord = [this](db::DataSet &) { EnviosNuevoRegistro(); };
    tEnvios.beforePost = [this](db::DataSet &) { SellarAuditoria(tEnvios); };
    tEnvio.beforePost = [this](db::DataSet &) { SellarAuditoria(tEnvio); };

    qListaVencimientos.beforeOpen = [this](db::DataSet &) {
        if (RxContratosCabecera.active() && !RxContratosCabecera.isEmpty())
            qListaVencimientos.paramByName(QStringLiteral("PARIDCONTRATOSCABECERA"))
                .setValue(RxContratosCabecera.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).value());
        AplicarFormatosCampos(qListaVencimientos);
    };

    for (TqvIBDataSet *t :
         {&tContratosCabecera, &tContratosFicha, &tEnvios, &tEnvio, &tTiposContratos, &tFormasDistribucion,
          &tLineasProducto, &tLineasProductoCat, &tCEstadistica1, &tCEstadistica2})
        t->ControlAuditoria = true;
}

void TDatosComunes::CabeceraDespuesDeAbrir() {
    // A period edit that cannot be stored is reported and kept, with the list
    // on it, as long as the period belongs to the contract now on screen.
    QVariant editado;
    bool pendiente = false;
    if (Editando(tContratosFicha)) {
        editado = tContratosFicha.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value();
        pendiente = !GrabarPeriodo();
    }
    CambiandoPeriodoSN = true;
    try {
        qListaAnios.close();
        qListaAnios.open();
        if (pendiente && !(editado.isValid() && !editado.isNull() &&
                           qListaAnios.locate(QStringLiteral("IDCONTRATOSFICHA"), editado))) {
            pendiente = false;
            if (Editando(tContratosFicha)) tContratosFicha.cancel();
        }
        if (!pendiente && !qListaAnios.locate(QStringLiteral("ANIO"), Hoy().year())) qListaAnios.first();
    } catch (...) {
        CambiandoPeriodoSN = false;
        throw;
    }
    CambiandoPeriodoSN = false;
    if (pendiente) return;
    tContratosFicha.close();
    tContratosFicha.open();
}

void TDatosComunes::ListaAniosDespuesDeDesplazar() {
    // A period that cannot be stored keeps its edit and the list goes back to
    // it, so that the screen shows what is being edited.
    if (Editando(tContratosFicha)) {
        const QVariant editado = tContratosFicha.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value();
        if (!GrabarPeriodo()) {
            CambiandoPeriodoSN = true;
            try {
                if (!editado.isNull()) qListaAnios.locate(QStringLiteral("IDCONTRATOSFICHA"), editado);
            } catch (...) {
                // The period keeps its edit, told above; only the list stays elsewhere.
            }
            CambiandoPeriodoSN = false;
            return;
        }
    }
    tContratosFicha.close();
    tContratosFicha.open();
    if (EnEdicion(tContratosCabecera)) {
        try {
            tContratosFicha.edit();
        } catch (...) {
            // The period shows what is stored; the user's first change starts the edit again.
        }
    }
}

void TDatosComunes::CabeceraDespuesDeGrabar() {
    if (tContratosCabecera.EstadoAnterior() == 1) {
        if (!tContratosFicha.active()) tContratosFicha.open();
        tContratosFicha.append();
    } else if (tContratosCabecera.EstadoAnterior() == 2 && !GrabandoContratoSN) {
        GrabarConservando(tContratosFicha);
    }
}

void TDatosComunes::FichaNuevoRegistro() {
    db::DataSet &f = tContratosFicha;
    auto campo = [&](const char *n) -> db::Field & { return f.fieldByName(QLatin1String(n)); };
    const QVariant idCabecera = tContratosCabecera.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).value();
    fb::Statement s(base_, &TransaccionContrato());
    TransaccionContrato().ensureStarted();
    s.prepare(
        QStringLiteral("SELECT FIRST 1 * FROM CONTRATOSFICHA WHERE IDCONTRATOSCABECERA = :ID\n"
                       "ORDER BY ANIO DESC"));
    s.setParam(QStringLiteral("ID"), idCabecera);
    s.open();
    const bool hay = s.fetch();
    auto ultimo = [&](const char *n) { return s.value(QLatin1String(n)); };
    auto cero = [&](const char *n) {
        const QVariant v = ultimo(n);
        return v.isNull() ? QVariant(0) : v;
    };
    if (!hay) {
        CopiandoPeriodoSN = false;
        IdPeriodoAnterior = 0;
        const TPeriodoContrato p = CalcularPrimerPeriodo(Hoy());
        campo("ANIO").setValue(p.Anio);
        campo("FECHAINICIO").setValue(QDateTime(p.FechaInicio, QTime(0, 0)));
        campo("FECHAFIN").setValue(QDateTime(p.FechaFin, QTime(0, 0)));
        campo("DETALLARALBARANSN").setValue(0);
        campo("TOTALPORVENCIMIENTOSN").setValue(1);
        campo("TIPOVENCIMIENTOS").setValue(12);
        campo("REFERENCIAALBARAN").setValue(QStringLiteral("CONTRATOS"));
        campo("TIPOFORMATOFECHA").setValue(1);
        for (const char *n : {"TIPODEPRORRATEO", "FORMACONTRATO", "HORAS_TIPOCONTRATO", "AVISAR_PORCEN_CONSUMIDO",
                              "HORAS_COBRARMATERIALES", "CASOS_COBRARMATERIALES"})
            campo(n).setValue(0);
        campo("HORAS_BONOEQUIVALE").setValue(1);
    } else {
        CopiandoPeriodoSN = true;
        IdPeriodoAnterior = ultimo("IDCONTRATOSFICHA").toInt();
        const int tipo = cero("TIPOVENCIMIENTOS").toInt();
        campo("TIPOVENCIMIENTOS").setValue(tipo);
        const TPeriodoContrato p =
            CalcularPeriodoSiguiente(tipo, ultimo("ANIO").toInt(), ultimo("FECHAFIN").toDateTime().date());
        campo("ANIO").setValue(p.Anio);
        campo("FECHAINICIO").setValue(QDateTime(p.FechaInicio, QTime(0, 0)));
        campo("FECHAFIN").setValue(QDateTime(p.FechaFin, QTime(0, 0)));
        for (const char *n :
             {"DETALLARALBARANSN", "TOTALPORVENCIMIENTOSN", "TIPOFORMATOFECHA", "TIPODEPRORRATEO", "FORMACONTRATO",
              "HORAS_TIPOCONTRATO", "HORAS_COBRARMATERIALES", "CASOS_COBRARMATERIALES"})
            campo(n).setValue(cero(n));
        for (const char *n :
             {"IDSERIE", "IDFORMAPAGO", "IDBANCO", "IDCARTERA", "IDAGENTESVENTA", "IDARTICULOPRINCIPAL"})
            if (!ultimo(n).isNull()) campo(n).setValue(ultimo(n));
        for (const char *n : {"TEXTOFACTURA", "REFERENCIAALBARAN", "OBSERVACIONES", "NOTASTECNICAS_RTF"})
            campo(n).setValue(ultimo(n).isNull() ? QVariant() : QVariant(ultimo(n).toString()));
        for (const char *n : {"LOGOTIPOCONTRATO", "TOTALALBARAN", "HORAS_BONOEQUIVALE"}) campo(n).setValue(ultimo(n));
        campo("AVISAR_PORCEN_CONSUMIDO").setValue(0);
    }
    s.close();
    campo("IDCONTRATOSCABECERA").setValue(idCabecera);
    campo("IDALMACENFICHA").setValue(contexto_.AlmacenDefecto);
    AltaAuditoria(f, contexto_.Usuario);
    campo("IPC_NOAPLICARLOSN").setValue(0);
}

void TDatosComunes::ComprobarFechasPeriodo() {
    db::DataSet &f = tContratosFicha;
    const db::Field &inicio = f.fieldByName(QStringLiteral("FECHAINICIO"));
    const db::Field &fin = f.fieldByName(QStringLiteral("FECHAFIN"));
    // A missing date is the engine's to refuse; dates left as they were stand as stored.
    if (inicio.isNull() || fin.isNull()) return;
    if (f.state() != db::State::Insert && inicio.value() == inicio.oldValue() && fin.value() == fin.oldValue()) return;
    const QDate desde = inicio.asDate(), hasta = fin.asDate();
    auto texto = [](const QDate &d) { return d.toString(QStringLiteral("dd/MM/yyyy")); };
    const QString anio = f.fieldByName(QStringLiteral("ANIO")).asString();
    if (hasta < desde)
        throw std::runtime_error(QStringLiteral("La «Fecha Fin» (%1) del periodo %2 es anterior a su «Fecha Inicio» "
                                                "(%3): corrija una de las dos.")
                                     .arg(texto(hasta), anio, texto(desde))
                                     .toStdString());
    fb::Statement s(base_, &TransaccionContrato());
    TransaccionContrato().ensureStarted();
    s.prepare(
        QStringLiteral("SELECT FIRST 1 ANIO, FECHAINICIO, FECHAFIN FROM CONTRATOSFICHA\n"
                       "WHERE IDCONTRATOSCABECERA = :CONTRATO AND IDCONTRATOSFICHA <> :PERIODO\n"
                       "  AND FECHAINICIO <= :HASTA AND FECHAFIN >= :DESDE\n"
                       "ORDER BY FECHAINICIO"));
    s.setParam(QStringLiteral("CONTRATO"), f.fieldByName(QStringLiteral("IDCONTRATOSCABECERA")).value());
    const QVariant periodo = f.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value();
    s.setParam(QStringLiteral("PERIODO"), periodo.isNull() ? QVariant(0) : periodo);
    s.setParam(QStringLiteral("HASTA"), QDateTime(hasta, QTime(0, 0)));
    s.setParam(QStringLiteral("DESDE"), QDateTime(desde, QTime(0, 0)));
    s.open();
    if (!s.fetch()) {
        s.close();
        return;
    }
    const QString otro = s.value(0).toString();
    const QDate otroDesde = s.value(1).toDateTime().date(), otroHasta = s.value(2).toDateTime().date();
    s.close();
    throw std::runtime_error(QStringLiteral("El periodo %1 (del %2 al %3) se solapa con el periodo %4 del contrato "
                                            "(del %5 al %6): su «Fecha Inicio» y su «Fecha Fin» no pueden caer dentro "
                                            "de otro periodo.")
                                 .arg(anio, texto(desde), texto(hasta), otro, texto(otroDesde), texto(otroHasta))
                                 .toStdString());
}

void TDatosComunes::FichaDespuesDeGrabar() {
    if (tContratosFicha.EstadoAnterior() != 1) return;
    if (CopiandoPeriodoSN) {
        try {
            CopiarLineasYEnvios();
        } catch (...) {
            CopiandoPeriodoSN = false;
            throw;
        }
        CopiandoPeriodoSN = false;
    } else {
        PrimeraDireccionDesdeCliente();
    }
}

void TDatosComunes::CopiarLineasYEnvios() {
    fb::Transaction &tr = TransaccionContrato();
    tr.ensureStarted();
    {
        fb::Statement s(base_, &tr);
        s.prepare(
            QStringLiteral("SELECT IDARTICULO, NOMBREARTICULO, NUMEROLINEA, CANTIDAD, PRECIO, DESCUENTO,\n"
                           "  IMPORTELINEA, OBSERVACIONES, IDALMACENLINEA\n"
                           "FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = :ID ORDER BY NUMEROLINEA"));
        s.setParam(QStringLiteral("ID"), IdPeriodoAnterior);
        s.open();
        std::vector<QVector<QVariant>> lineas;
        while (s.fetch()) lineas.push_back(s.row());
        s.close();
        GrabarOCancelar(tLineasAlbaran);
        // The lines still shown are the previous period's: the copies go to the new one.
        ReabrirEnPeriodo(tLineasAlbaran);
        for (const QVector<QVariant> &l : lineas) {
            tLineasAlbaran.append();
            for (int i = 0; i < s.columnCount(); ++i) tLineasAlbaran.fieldByName(s.column(i).alias).setValue(l[i]);
            tLineasAlbaran.post();
        }
    }
    {
        fb::Statement s(base_, &tr);
        // Sorted on the period's few rows, not by walking the position's index over the table.
        s.prepare(
            QStringLiteral("SELECT * FROM CONTRATOSENVIOS WHERE IDCONTRATOSFICHA = :ID ORDER BY ORDEN, IDENVIOS"));
        s.setParam(QStringLiteral("ID"), IdPeriodoAnterior);
        s.open();
        std::vector<QVector<QVariant>> envios;
        while (s.fetch()) envios.push_back(s.row());
        auto col = [&](const QVector<QVariant> &r, const char *n) { return r[s.columnIndex(QLatin1String(n))]; };
        GrabarOCancelar(tEnvios);
        ReabrirEnPeriodo(tEnvios);
        for (const QVector<QVariant> &r : envios) {
            tEnvios.append();
            for (const char *n : {"IDCLIENTE", "IDFORMADISTRIBUCION"})
                if (!col(r, n).isNull()) tEnvios.fieldByName(QLatin1String(n)).setValue(col(r, n));
            tEnvios.fieldByName(QStringLiteral("APLICARVACACIONESSN")).setValue(0);
            for (const char *n : {"FECHAINICIOVACACIONES", "FECHAFINVACACIONES"}) {
                const QVariant v = col(r, n);
                tEnvios.fieldByName(QLatin1String(n))
                    .setValue(v.isNull() ? QVariant() : QVariant(v.toDateTime().addYears(1)));
            }
            for (const char *n : {"OBSERVACIONES",           "LOGOTIPOENVIO",       "EMAILNORMAL",
                                  "EMAILVACACIONES",         "NIFDIRECCION",        "ORDEN",
                                  "OBSERVACIONESVACACIONES", "NOMBREDIRECCION",     "PERSONACONTACTO",
                                  "DIRECCIONNORMAL",         "DIRECCIONVACACIONES", "LOCALIDADNORMAL",
                                  "LOCALIDADVACACIONES",     "CODIGOPOSTALNORMAL",  "CODIGOPOSTALVACACIONES",
                                  "PROVINCIANORMAL",         "PROVINCIAVACACIONES", "TELEFONONORMAL",
                                  "TELEFONOVACACIONES",      "PAISNORMAL",          "PAISVACACIONES"})
                tEnvios.fieldByName(QLatin1String(n)).setValue(col(r, n));
            tEnvios.post();
        }
        s.close();
    }
}

void TDatosComunes::ReabrirEnPeriodo(db::DataSet &Detalle) {
    // A detail opened before the period was inserted still holds the previous
    // period's rows; reopened, its parameter takes the period just written.
    Detalle.close();
    Detalle.open();
}

void TDatosComunes::PrimeraDireccionDesdeCliente() {
    try {
        ReabrirEnPeriodo(tEnvios);
        tEnvios.append();
        auto e = [&](const char *n) -> db::Field & { return tEnvios.fieldByName(QLatin1String(n)); };
        auto c = [&](const char *n) { return tContratosCabecera.fieldByName(QLatin1String(n)).value(); };
        // The address starts as a copy of the customer's data to be edited, and some of the
        // customer's columns are wider than the address's (its name of 128 as the contact of
        // 50, its address of 1024): the address takes what fits, the customer keeps it whole.
        auto copia = [&](const char *n, const QVariant &v) {
            db::Field &f = e(n);
            f.setValue(v.isNull() || f.size() <= 0 ? v : QVariant(v.toString().left(f.size())));
        };
        e("IDCONTRATOSFICHA").setValue(tContratosFicha.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value());
        e("IDCLIENTE").setValue(c("IDCLIENTE"));
        e("NOMBRECLIENTE").setValue(c("NOMBRECLIENTE"));
        e("CODIGOCLIENTE").setValue(c("CODIGOCLIENTE"));
        const QString nombre = c("NOMBRECLIENTE").toString();
        const QString razon = c("RAZONSOCIALCLIENTE").toString();
        if (!razon.isEmpty() && razon != nombre) {
            copia("NOMBREDIRECCION", razon);
            copia("PERSONACONTACTO", nombre);
        } else {
            copia("NOMBREDIRECCION", nombre);
        }
        copia("NIFDIRECCION", c("NIFCLIENTES"));
        QueryDireccionesEnvio.close();
        QueryDireccionesEnvio.paramByName(QStringLiteral("PARCLIENTE")).setValue(c("IDCLIENTE"));
        QueryDireccionesEnvio.open();
        auto q = [&](const char *n) { return QueryDireccionesEnvio.fieldByName(QLatin1String(n)).value(); };
        // Each address field from the customer's own data, or from its main
        // shipping address when it has one.
        struct TOrigen {
            const char *Destino, *DelCliente, *DeLaDireccion;
        };
        static const TOrigen kOrigenes[] = {{"DIRECCIONNORMAL", "DIRECCIONCLIENTE", "DIRECCION"},
                                            {"LOCALIDADNORMAL", "LOCALIDADCLIENTE", "LOCALIDAD"},
                                            {"CODIGOPOSTALNORMAL", "CODIGOPOSTALCLIENTE", "CODIGOPOSTAL"},
                                            {"PROVINCIANORMAL", "PROVINCIACLIENTE", "PROVINCIA"},
                                            {"PAISNORMAL", "PAISCLIENTE", "PAIS"},
                                            {"TELEFONONORMAL", "TELEFONOCLIENTE", "TELEFONO1"}};
        const bool delCliente = QueryDireccionesEnvio.fieldByName(QStringLiteral("IDDIRECCIONESENVIO")).isNull();
        for (const TOrigen &o : kOrigenes) copia(o.Destino, q(delCliente ? o.DelCliente : o.DeLaDireccion));
        tEnvios.post();
        QueryDireccionesEnvio.close();
    } catch (const ui::SilentAbort &) {
        throw;
    } catch (...) {
        MostrarMensaje(QString(), qv::TextoError(std::current_exception()));
        try {
            if (Editando(tEnvios)) tEnvios.cancel();
            tEnvios.close();
            QueryDireccionesEnvio.close();
        } catch (...) {
            // Cleaning up after the failure told above.
        }
    }
}

void TDatosComunes::LineasNuevoRegistro() {
    db::DataSet &l = tLineasAlbaran;
    auto f = [&](const char *n) { return tContratosFicha.fieldByName(QLatin1String(n)).value(); };
    if (CopiandoPeriodoSN) {
        l.fieldByName(QStringLiteral("ANIO")).setValue(f("ANIO"));
        l.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).setValue(f("IDCONTRATOSFICHA"));
        AltaAuditoria(l, contexto_.Usuario);
        return;
    }
    if (!EnEdicion(tContratosFicha)) Rechazar(l);
    l.fieldByName(QStringLiteral("ANIO")).setValue(f("ANIO"));
    l.fieldByName(QStringLiteral("IDALMACENLINEA")).setValue(f("IDALMACENFICHA"));
    // Its code as the grid shows it, from the period that gives it.
    l.fieldByName(QStringLiteral("CODIGOALMACEN")).setValue(f("CODIGOALMACEN"));
    l.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).setValue(f("IDCONTRATOSFICHA"));
    AltaAuditoria(l, contexto_.Usuario);
    l.fieldByName(QStringLiteral("CANTIDAD")).setValue(1);
    l.fieldByName(QStringLiteral("NUMEROLINEA"))
        .setValue(SiguienteNumero(
            QStringLiteral("SELECT MAX(NUMEROLINEA) FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = :ID"),
            f("IDCONTRATOSFICHA").toInt()));
}

void TDatosComunes::LineasAntesDeGrabar() {
    if (EnEdicion(tContratosFicha)) {
        SellarAuditoria(tLineasAlbaran);
        return;
    }
    if (!CopiandoPeriodoSN) Rechazar(tLineasAlbaran);
}

void TDatosComunes::RecalcularTotalPeriodo() {
    if (!tContratosFicha.active() || tContratosFicha.isEmpty()) return;
    const QVariant id = tContratosFicha.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value();
    fb::Statement s(base_, &TransaccionContrato());
    TransaccionContrato().ensureStarted();
    s.prepare(QStringLiteral("SELECT SUM(IMPORTELINEA) FROM CONTRATOSLINEASALBARAN WHERE IDCONTRATOSFICHA = :ID"));
    s.setParam(QStringLiteral("ID"), id);
    s.open();
    double total = 0;
    if (s.fetch() && !s.isNull(0)) total = s.value(0).toDouble();
    s.close();
    if (EnEdicion(tContratosFicha)) {
        tContratosFicha.fieldByName(QStringLiteral("TOTALALBARAN")).setValue(total);
        return;
    }
    tContratosFicha.edit();
    tContratosFicha.fieldByName(QStringLiteral("TOTALALBARAN")).setValue(total);
    tContratosFicha.post();
}

void TDatosComunes::VencimientosAntesDeGrabar() {
    db::DataSet &v = tVencimientos;
    const db::Field &fecha = v.fieldByName(QStringLiteral("FECHAVENCIMIENTO"));
    const db::Field &importe = v.fieldByName(QStringLiteral("IMPORTE"));
    const bool aceptado = EnEdicion(tContratosFicha) && !fecha.isNull() && !fecha.asString().isEmpty() &&
                          !importe.isNull() && importe.asFloat() != 0;
    if (!aceptado) {
        if (CopiandoPeriodoSN) return;
        Rechazar(v);
    }
    if (v.fieldByName(QStringLiteral("FACTURADO")).asInteger() != 0) {
        MostrarDialogo(QStringLiteral("Esta Facturado"),
                       QStringLiteral("No se puede modificar un vencimiento que esta facturado, si desea modificarlo "
                                      "debe de desfacturarlo primero"),
                       2, 1);
        Rechazar(v);
    }
    SellarAuditoria(tVencimientos);
    SoloFechaDe(v.fieldByName(QStringLiteral("FECHAVENCIMIENTO")));
}

void TDatosComunes::EnviosNuevoRegistro() {
    db::DataSet &e = tEnvios;
    const QVariant periodo = tContratosFicha.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).value();
    e.fieldByName(QStringLiteral("IDCONTRATOSFICHA")).setValue(periodo);
    // The labels' period comes from the address.
    e.fieldByName(QStringLiteral("ANIO")).setValue(tContratosFicha.fieldByName(QStringLiteral("ANIO")).value());
    e.fieldByName(QStringLiteral("IDCLIENTE"))
        .setValue(tContratosCabecera.fieldByName(QStringLiteral("IDCLIENTE")).value());
    e.fieldByName(QStringLiteral("APLICARVACACIONESSN")).setValue(0);
    AltaAuditoria(e, contexto_.Usuario);
    e.fieldByName(QStringLiteral("ENVIARSN")).setValue(1);
    e.fieldByName(QStringLiteral("ORDEN"))
        .setValue(SiguienteNumero(QStringLiteral("SELECT MAX(ORDEN) FROM CONTRATOSENVIOS WHERE IDCONTRATOSFICHA = :ID"),
                                  periodo.toInt()));
}

void TDatosComunes::ListaContratosAntesDeBorrar() {
    // The row leaves the navigation list only when the mark was stored: a
    // contract whose mark failed is still there for the user to check.
    try {
        if (!Editando(tContratosCabecera)) tContratosCabecera.edit();
        tContratosCabecera.fieldByName(QStringLiteral("BORRADO")).setValue(1);
        tContratosCabecera.post();
    } catch (...) {
        try {
            if (Editando(tContratosCabecera)) tContratosCabecera.cancel();
        } catch (...) {
            // Cleaning up after the failure told below.
        }
        MostrarDialogo(QStringLiteral("Error al Borrar"),
                       QStringLiteral("Se produjo un error al marcar el contrato como borrado vuelva a entrar en "
                                      "Contratos y compruebe su estado"),
                       3, 1);
        throw ui::SilentAbort();
    }
}

void TDatosComunes::ConectarReglasTablas() {
    // The product lines' stamp goes with their code check, below.
    for (TqvIBDataSet *t : {&tTiposContratos, &tFormasDistribucion})
        t->beforePost = [this, t](db::DataSet &) { SellarAuditoria(*t); };
    tTiposContratos.onNewRecord = [this](db::DataSet &d) {
        ActivarAuditoriaDe(tTiposContratos, contexto_.Usuario);
        d.fieldByName(QStringLiteral("FECHAALTA")).setValue(Ahora());
        d.fieldByName(QStringLiteral("DETALLARALBARANSN")).setValue(1);
        d.fieldByName(QStringLiteral("TOTALPORVENCIMIENTOSN")).setValue(1);
        d.fieldByName(QStringLiteral("TIPOVENCIMIENTOS")).setValue(12);
        for (const char *n : {"INTEGRAL_SN", "PORHORAS_SN", "PORCASOS_SN", "PORCOBERTURA_SN", "MIXTO_SN",
                              "SOLOVALORESPERMITIDOS_SN", "AVISAR_PORCEN_CONSUMIDO"})
            d.fieldByName(QLatin1String(n)).setValue(0);
        AsignarEmpresa(&d, contexto_);
    };
    for (TqvIBDataSet *t : {&tFormasDistribucion, &tLineasProducto, &tLineasProductoCat})
        t->onNewRecord = [this, t](db::DataSet &d) {
            ActivarAuditoriaDe(*t, contexto_.Usuario);
            d.fieldByName(QStringLiteral("FECHAALTA")).setValue(Ahora());
            AsignarEmpresa(&d, contexto_);
        };
    for (TqvIBDataSet *t : {&tCEstadistica1, &tCEstadistica2, &tFormularios})
        t->onNewRecord = [this](db::DataSet &d) { AsignarEmpresa(&d, contexto_); };
    tListados.onNewRecord = [this](db::DataSet &d) {
        d.fieldByName(QStringLiteral("PRIVADO")).setValue(0);
        AsignarGrupoEmpresas(&d, contexto_);
    };
    tFiltrosBusquedas.onNewRecord = [](db::DataSet &d) { d.fieldByName(QStringLiteral("PRIVADO")).setValue(0); };
    ConectarNombresPlantillas();

    // Product lines and statistics categories: a code is required and unique
    // within the company, and one still in use is not deleted, so that no
    // contract or concept line is left pointing at nothing.
    struct TCategoria {
        TqvIBDataSet *tabla;
        const char *nombreTabla, *clave, *usoTabla, *usoColumna;
        bool audita;  // the user and date of each change, once the code passes
    };
    const TCategoria categorias[] = {{&tLineasProducto, "CONTRATOSLINEAPRODUCTO", "IDCONTRATOSLINEAPRODUCTO",
                                      "CONTRATOSCABECERA", "IDCONTRATOSLINEAPRODUCTO", true},
                                     {&tLineasProductoCat, "CONTRATOSLINEAPRODUCTO", "IDCONTRATOSLINEAPRODUCTO",
                                      "CONTRATOSCABECERA", "IDCONTRATOSLINEAPRODUCTO", true},
                                     {&tCEstadistica1, "CONTRATOS_CESTADISTICA1", "IDCESTADISTICA1",
                                      "CONTRATOSLINEASALBARAN", "CESTADISTICA1", false},
                                     {&tCEstadistica2, "CONTRATOS_CESTADISTICA2", "IDCESTADISTICA2",
                                      "CONTRATOSLINEASALBARAN", "CESTADISTICA2", false}};
    for (const TCategoria &c : categorias) {
        auto contar = [this](const QString &sql, std::initializer_list<std::pair<const char *, QVariant>> valores) {
            fb::Statement s(base_, &DatosSesion->IBTransaccion);
            DatosSesion->IBTransaccion.ensureStarted();
            s.prepare(sql);
            for (const auto &[nombre, valor] : valores) s.setParam(QLatin1String(nombre), valor);
            s.open();
            const int n = s.fetch() ? s.value(0).toInt() : 0;
            s.close();
            return n;
        };
        c.tabla->beforePost = [this, c, contar](db::DataSet &d) {
            const QString codigo = d.fieldByName(QStringLiteral("CODIGO")).asString().trimmed();
            if (codigo.isEmpty()) {
                MostrarDialogo(QStringLiteral("Código vacío"), QStringLiteral("El elemento debe tener un código."), 4,
                               1);
                throw ui::SilentAbort();
            }
            const QVariant id = d.fieldByName(QLatin1String(c.clave)).value();
            if (contar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE CODIGO = :CODIGO AND EMPRESA = %2 AND %3 IS "
                                      "DISTINCT FROM :ID")
                           .arg(QLatin1String(c.nombreTabla))
                           .arg(contexto_.Empresa)
                           .arg(QLatin1String(c.clave)),
                       {{"CODIGO", codigo}, {"ID", id}}) > 0) {
                MostrarDialogo(QStringLiteral("Código repetido"),
                               QStringLiteral("Ya existe un elemento con el código ") + codigo + QStringLiteral("."), 4,
                               1);
                throw ui::SilentAbort();
            }
            if (c.audita) SellarAuditoria(*c.tabla);
        };
        c.tabla->beforeDelete = [c, contar](db::DataSet &d) {
            const QVariant id = d.fieldByName(QLatin1String(c.clave)).value();
            const int usos = contar(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2 = :ID")
                                        .arg(QLatin1String(c.usoTabla), QLatin1String(c.usoColumna)),
                                    {{"ID", id}});
            if (usos > 0) {
                MostrarDialogo(QStringLiteral("Elemento en uso"),
                               QStringLiteral("No se puede eliminar ") +
                                   d.fieldByName(QStringLiteral("CODIGO")).asString() +
                                   QStringLiteral(": lo usan %1 %2.")
                                       .arg(usos)
                                       .arg(QLatin1String(c.usoTabla) == QLatin1String("CONTRATOSCABECERA")
                                                ? QStringLiteral("contratos")
                                                : QStringLiteral("líneas de contrato")),
                               4, 1);
                throw ui::SilentAbort();
            }
        };
    }

    // Company and group parameters at every open.
    for (TqvIBDataSet *t : {&tTiposContratos, &tFormasDistribucion, &tFormularios, &tListados, &tLineasProducto,
                            &tLineasProductoCat, &tCEstadistica1, &tCEstadistica2})
        t->beforeOpen = [this](db::DataSet &d) { AsignarParametrosEmpresa(&d, contexto_); };
    for (TqvIBQuery *q : {&qEmpresas, &qTiposContratos, &qFormasDistribucion, &qListaEnvios})
        q->beforeOpen = [this](db::DataSet &d) { AsignarParametrosEmpresa(&d, contexto_); };
    for (TqvIBQuery *q :
         {&qContratosCabecera, &qContratosAnios, &qConsultasClientes, &qConsultasClientesConceptos,
          &qConsultasConceptosClientes, &qVenciPlanningAnual, &qConsultasRenovacion, &qDIRECCIONENVIOCLIENTE,
          &qPeriodoCancelado, &qFechaPeriodoProximo, &qIncongruenciasCancelacion, &qConsultasIncrementoIPC,
          &qConsultasGeneracionAlbaranesIPC, &qConsultasVencimientos, &qConsultasDistribucion, &qGenerarAlbaranesLista,
          &qConsultasClientesVenci, &qFechaUltFacturado})
        q->beforeOpen = [this](db::DataSet &d) {
            AsignarParametrosEmpresa(&d, contexto_);
            AplicarFormatosCampos(d);
        };
    // The period that holds today, by the module's clock.
    qFechaPeriodoProximo.beforeOpen = [this](db::DataSet &d) {
        AsignarParametrosEmpresa(&d, contexto_);
        qFechaPeriodoProximo.paramByName(QStringLiteral("HOY")).setValue(QDateTime(Hoy(), QTime(0, 0)));
    };
    // The delivery-note viewer's queries take the company's decimals too.
    for (TqvIBQuery *q : {&qCabeceraAlbaranVenta, &qLineasAlbaranVenta})
        q->beforeOpen = [this](db::DataSet &d) { AplicarFormatosCampos(d); };
    for (TqvIBDataSet *t : {&tFiltrosBusquedas, &tFormularios, &tListados})
        t->afterOpen = [this, t](db::DataSet &) { ActivarAuditoriaDe(*t, contexto_.Usuario); };
    tFiltrosBusquedas.beforeOpen = [this](db::DataSet &) {
        tFiltrosBusquedas.paramByName(QStringLiteral("Usuario")).setValue(contexto_.Usuario);
    };
    qFiltrosBusquedas.beforeOpen = [this](db::DataSet &) {
        qFiltrosBusquedas.paramByName(QStringLiteral("UsuarioActual")).setValue(contexto_.Usuario);
    };

    // qConsulta stays a plain query: the lookups and updates that callers run
    // through it must never post, drop or reopen the period record, which the
    // period list's own handlers drive.

    RxConsultasIncrementoIPC.onFilterRecord = [this](db::DataSet &d, bool &a) {
        RxConsultasIncrementoIPCFilterRecord(d, a);
    };
    RxConsultasGeneracionAlbaranesIPC.onFilterRecord = [this](db::DataSet &d, bool &a) {
        RxConsultasIncrementoIPCFilterRecord(d, a);
    };
    RxDireccionesRutaOrden.onFilterRecord = [this](db::DataSet &d, bool &a) {
        RxDireccionesRutaOrdenFilterRecord(d, a);
    };
}

void TDatosComunes::ConectarNombresPlantillas() {
    // A template is chosen by its name in every print dialog: two of one type
    // under one name, within the company group (listings) or the company
    // (forms), could not be told apart.
    struct TPlantilla {
        TqvIBDataSet *tabla;
        const char *nombreTabla, *clave, *tipo, *ambito, *clase;
        std::function<int()> valorAmbito;
        std::function<QString(int)> nombreTipo;
    };
    const TPlantilla plantillas[] = {
        {&tListados, "LISTADOS", "IDLISTADOS", "TIPOLISTADO", "GRUPOEMPRESAS", "listado",
         [this] { return contexto_.GrupoEmpresas; }, [](int Tipo) { return TextoTipoListado(Tipo); }},
        {&tFormularios, "FORMULARIOS", "IDFORMULARIOS", "TIPOFORMULARIO", "EMPRESA", "formulario",
         [this] { return contexto_.Empresa; }, [](int) { return QStringLiteral("Libre"); }}};
    for (const TPlantilla &p : plantillas) {
        p.tabla->beforePost = [this, p](db::DataSet &d) {
            const QString nombre = d.fieldByName(QStringLiteral("NOMBRE")).asString().trimmed();
            const int tipo = d.fieldByName(QLatin1String(p.tipo)).asInteger();
            if (!nombre.isEmpty()) {
                fb::Transaction &tr = DatosSesion->IBTransaccion;
                tr.ensureStarted();
                fb::Statement s(base_, &tr);
                s.prepare(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE UPPER(TRIM(NOMBRE)) = UPPER(:NOMBRE) AND "
                                         "%2 = :TIPO AND %3 = :AMBITO AND %4 IS DISTINCT FROM :ID")
                              .arg(QLatin1String(p.nombreTabla), QLatin1String(p.tipo), QLatin1String(p.ambito),
                                   QLatin1String(p.clave)));
                s.setParam(QStringLiteral("NOMBRE"), nombre);
                s.setParam(QStringLiteral("TIPO"), tipo);
                // The record's own group or company; the active one for a new record without it.
                const db::Field &ambito = d.fieldByName(QLatin1String(p.ambito));
                s.setParam(QStringLiteral("AMBITO"), ambito.isNull() ? QVariant(p.valorAmbito()) : ambito.value());
                s.setParam(QStringLiteral("ID"), d.fieldByName(QLatin1String(p.clave)).value());
                s.open();
                const bool repetido = s.fetch() && s.value(0).toInt() > 0;
                s.close();
                if (repetido) {
                    MostrarDialogo(QStringLiteral("Nombre repetido"),
                                   QStringLiteral("Ya existe un %1 «%2» del tipo «%3». Elija otro nombre para este %1.")
                                       .arg(QLatin1String(p.clase), nombre, p.nombreTipo(tipo)),
                                   4, 1);
                    throw ui::SilentAbort();
                }
            }
        };
    }
}

void TDatosComunes::RxConsultasIncrementoIPCFilterRecord(db::DataSet &DataSet, bool &Accept) {
    const db::Field *f = DataSet.findField(QStringLiteral("OPCIONPENDIENTEIPC"));
    Accept = AceptarOpcionPendienteIPC(FiltroOpcionPendienteIPC, f ? f->value() : QVariant());
    if (!f && FiltroOpcionPendienteIPC != -1) Accept = true;  // the owed-CPI list has no option to filter by
}

void TDatosComunes::RxDireccionesRutaOrdenFilterRecord(db::DataSet &DataSet, bool &Accept) {
    Accept = AceptarDireccionDistribucion(FiltroDistribucion, DataSet);
}
