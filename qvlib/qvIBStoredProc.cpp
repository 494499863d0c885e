/*
 * Runs a procedure as commit, prepare, execute, commit, while the parameter list outlives each
 * prepared procedure. A new database, transaction or name drops proc_, and Ejecutar drops it after
 * every run, so each run prepares afresh. Calling Preparar first is optional, since Ejecutar
 * prepares when nothing is ready.
 */
#include "qvlib/qvIBStoredProc.h"

#include "plataforma/datos/query.h"
#include "qvlib/qvServicios.h"

namespace {

// Fills in a column with just the type and scale, so that a parameter gets the same mapping as a
// result column.
db::FieldType tipoParametro(fb::FieldType t, int scale) {
    fb::Column c;
    c.type = t;
    c.scale = scale;
    return db::fieldTypeOf(c);
}

}  // namespace

TqvIBStoredProc::TqvIBStoredProc() = default;

TqvIBStoredProc::~TqvIBStoredProc() = default;

void TqvIBStoredProc::setDatabase(fb::Database *db) {
    if (db == db_) return;
    proc_.reset();
    db_ = db;
    if (!tr_) tr_ = db::defaultTransaction(db);
}

void TqvIBStoredProc::setTransaction(fb::Transaction *tr) {
    if (tr == tr_) return;
    proc_.reset();
    tr_ = tr;
}

void TqvIBStoredProc::setStoredProcName(const QString &nombre) {
    if (nombre == nombre_) return;
    proc_.reset();
    // Values given under the former name are dropped, so the name must be set before the inputs.
    params_.clear();
    nombre_ = nombre;
}

fb::Transaction *TqvIBStoredProc::transaccion() const { return tr_ ? tr_ : db::defaultTransaction(db_); }

db::Param &TqvIBStoredProc::paramByName(const QString &name) {
    if (db::Param *p = params_.findParam(name)) return *p;
    if (prepared()) return params_.paramByName(name);  // raises: no such parameter
    return params_.add(name.toUpper());
}

bool TqvIBStoredProc::prepared() const { return proc_ && proc_->isPrepared(); }

void TqvIBStoredProc::prepararLlamada() {
    if (!db_) throw db::Error(QStringLiteral("%1: No hay base de datos asignada").arg(nombre_));
    fb::Transaction *tr = transaccion();
    if (!tr) throw db::Error(QStringLiteral("%1: No hay transacción asignada").arg(nombre_));
    tr->ensureStarted();
    // The new procedure stays local until the last line: a failed prepare or an unknown parameter
    // leaves proc_ as it was.
    auto p = std::make_unique<fb::StoredProc>(db_, tr);
    p->setName(nombre_);
    p->prepare();
    QStringList nombres;
    for (const fb::ProcParam &pp : p->inputs()) nombres << pp.name;
    for (const fb::ProcParam &pp : p->outputs()) nombres << pp.name;
    // A value set under a name the procedure does not have would be lost unseen.
    for (int i = 0; i < params_.count(); ++i)
        if (params_[i].bound() && !nombres.contains(params_[i].name(), Qt::CaseInsensitive))
            throw db::Error(QStringLiteral("%1: Parámetro %2 no encontrado").arg(nombre_, params_[i].name()));
    // Types are set after the rebuild, once every input and output has its entry.
    params_.rebuild(nombres);
    for (const fb::ProcParam &pp : p->inputs())
        params_.paramByName(pp.name).setDataType(tipoParametro(pp.type, pp.scale));
    for (const fb::ProcParam &pp : p->outputs())
        params_.paramByName(pp.name).setDataType(tipoParametro(pp.type, pp.scale));
    proc_ = std::move(p);
}

void TqvIBStoredProc::Preparar() {
    std::exception_ptr errorCommit;
    fb::Transaction *tr = transaccion();
    if (tr && tr->isActive()) {
        try {
            db::runLongCall([tr] { tr->commitRetaining(); });
        } catch (...) {
            // Held until the prepare is done. If the prepare fails too, its error is the one the
            // caller gets and this one is dropped.
            errorCommit = std::current_exception();
        }
    }
    prepararLlamada();
    if (errorCommit) std::rethrow_exception(errorCommit);
}

void TqvIBStoredProc::Ejecutar() {
    qv::CursorEspera cursor;
    // Holds a reference to proc_, so it also cleans up a procedure prepared below. Being declared
    // after the cursor, it is destroyed first, and the unprepare still runs under the wait cursor.
    struct Despreparar {
        std::unique_ptr<fb::StoredProc> &p;
        ~Despreparar() {
            try {
                if (p) p->unprepare();
            } catch (...) {
                // A destructor's cleanup: the call's own error, if any, is the one raised.
            }
            p.reset();
        }
    } despreparar{proc_};
    if (!prepared()) prepararLlamada();
    for (const fb::ProcParam &pp : proc_->inputs()) proc_->setParam(pp.name, params_.paramByName(pp.name).value());
    proc_->execute();
    // Outputs into the list before the procedure goes away.
    for (const fb::ProcParam &pp : proc_->outputs()) {
        db::Param &p = params_.paramByName(pp.name);
        // prepararLlamada reads the bound flag to find values the caller set, so storing an output
        // must leave it unchanged.
        const bool b = p.bound();
        p.setValue(proc_->output(pp.name));
        p.setBound(b);
    }
    fb::Transaction *tr = transaccion();
    // Reached only after a successful execute. The outputs are already stored, so they stay
    // readable even if this commit throws.
    if (tr && tr->isActive()) db::runLongCall([tr] { tr->commitRetaining(); });
    qv::RecortarMemoriaProceso();
}
