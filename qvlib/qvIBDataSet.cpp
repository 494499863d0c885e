/*
 * Ties the life of a dataset (open, insert, edit, post, delete, scroll, close) to its database
 * transaction, so that work is committed or rolled back at the points its options choose. Each
 * dataset step does its own work and fires the form's event of the same name. modificado_ records
 * that work may be pending: confirmar and Rollback do nothing while it is off. estadoAnterior_ (1
 * insert, 2 edit) and the bookmarks of the last posted rows tell Rollback how to bring the cache
 * back in line with the database.
 */
#include "qvlib/qvIBDataSet.h"

#include "plataforma/ui/silentabort.h"
#include "qvlib/qvPaqueteXML.h"
#include "qvlib/qvPerfil.h"

#include <QDateTime>

TqvIBDataSet::TqvIBDataSet() {
    setBufferChunks(100);
    // Every save stamps them: another user's earlier save is no conflict.
    unverifiedFields() = {QStringLiteral("USUARIOMODIFICACION"), QStringLiteral("FECHAMODIFICACION")};
    // The base class's hooks are taken up by the steps here. Handlers from outside go into this
    // class's own events of the same names, which the steps fire, so assigning a base hook
    // elsewhere would switch its step off.
    db::DataSet::beforeOpen = [this](db::DataSet &) { pasoAntesDeAbrir(); };
    db::DataSet::afterOpen = [this](db::DataSet &) { pasoDespuesDeAbrir(); };
    db::DataSet::afterClose = [this](db::DataSet &) { pasoDespuesDeCerrar(); };
    db::DataSet::beforeInsert = [this](db::DataSet &) { pasoAntesDeInsertar(); };
    db::DataSet::afterInsert = [this](db::DataSet &) { pasoDespuesDeInsertar(); };
    db::DataSet::beforeEdit = [this](db::DataSet &) { pasoAntesDeEditar(); };
    db::DataSet::afterEdit = [this](db::DataSet &) { pasoDespuesDeEditar(); };
    db::DataSet::beforeCancel = [this](db::DataSet &) { pasoAntesDeCancelar(); };
    db::DataSet::beforeDelete = [this](db::DataSet &) { pasoAntesDeBorrar(); };
    db::DataSet::afterDelete = [this](db::DataSet &) { pasoDespuesDeBorrar(); };
    db::DataSet::beforeScroll = [this](db::DataSet &) { pasoAntesDeMover(); };
}

TqvIBDataSet::~TqvIBDataSet() = default;

// ---------------------------------------------------------------- commit and rollback

TqvIBDataSet::ResultadoCommit TqvIBDataSet::confirmar(bool aviso, std::exception_ptr *error) {
    fb::Transaction *tr = effectiveTransaction();
    // Nothing to commit counts as done: Commit gives true with no active transaction, no flagged
    // change, or ControlTransacciones off.
    if (!tr || !tr->isActive() || !modificado_ || !ControlTransacciones) return ResultadoCommit::Hecho;
    // An empty TextoAvisoCommit asks nothing and commits. Answering no undoes the work at once,
    // without the rollback question.
    if (aviso && !TextoAvisoCommit.isEmpty() && !qv::PreguntarSiNo(TextoAvisoCommit)) {
        Rollback(false);
        return ResultadoCommit::Rechazado;
    }
    try {
        // A retaining commit keeps the transaction's context open, so the dataset can go on
        // working in it.
        db::runLongCall([tr] { tr->commitRetaining(); });
    } catch (...) {
        // The changes stay pending on the transaction and flagged here.
        if (error) *error = std::current_exception();
        return ResultadoCommit::Fallido;
    }
    qv::RecortarMemoriaProceso();
    modificado_ = false;
    return ResultadoCommit::Hecho;
}

bool TqvIBDataSet::Commit(bool Aviso) { return confirmar(Aviso, nullptr) == ResultadoCommit::Hecho; }

void TqvIBDataSet::commitAutomatico(bool aviso) {
    std::exception_ptr error;
    // A refused commit also returns quietly here: its rollback is already done and the calling
    // step goes on. Only a failure stops it.
    if (confirmar(aviso, &error) != ResultadoCommit::Fallido) return;
    // A record must not look saved when it is not: the user is told, and the
    // flag that stays on makes the next commit try again.
    qv::InformarErrorBaseDatos(error);
    throw ui::SilentAbort();
}

bool TqvIBDataSet::Rollback(bool Aviso) {
    fb::Transaction *tr = effectiveTransaction();
    if (!tr || !tr->isActive() || !modificado_ || !ControlTransacciones) return false;
    if (Aviso && !TextoAvisoRollback.isEmpty() && !qv::PreguntarSiNo(TextoAvisoRollback)) return false;
    try {
        tr->rollbackRetaining();
        qv::RecortarMemoriaProceso();
        // Cleared before the cache is put right: moving to the undone row may run
        // pasoAntesDeMover, whose commit on scroll must find nothing pending.
        modificado_ = false;
        if (estadoAnterior_ == 1) {
            quitarFilaDeshecha();
            // Taking the row out of the cache changed nothing in the database.
            modificado_ = false;
        } else if (estadoAnterior_ == 2) {
            releerRegistro();
        }
    } catch (const ui::SilentAbort &) {
        // A step run while the row is taken out may abort after telling the user. That abort goes
        // on to the caller, while other errors just give false.
        throw;
    } catch (...) {
        return false;
    }
    return true;
}

void TqvIBDataSet::quitarFilaDeshecha() {
    if (!active() || isEmpty()) return;
    // The user may have moved since the post, so the inserted row is sought by its bookmark. If
    // that is no longer valid, no other row is removed in its place.
    if (filaInsertada_ && getBookmark() != filaInsertada_) {
        if (!bookmarkValid(filaInsertada_)) return;
        gotoBookmark(filaInsertada_);
    }
    // The row is gone from the database with the rollback; the delete only
    // takes it out of the cache, with the delete steps and events.
    quitandoFilaDeshecha_ = true;
    try {
        remove();
    } catch (...) {
        quitandoFilaDeshecha_ = false;
        throw;
    }
    quitandoFilaDeshecha_ = false;
    filaInsertada_ = 0;
}

void TqvIBDataSet::releerRegistro() {
    // The rolled-back edit must not stay on screen: read the row again.
    if (!active() || isEmpty() || isEditing()) return;
    const db::Bookmark actual = getBookmark();
    // For example, with row A edited and row B current, this goes to A, reads it again and returns
    // to B. If A is current or its bookmark is no longer valid, the current row is read again.
    const bool volver = filaEditada_ && actual != filaEditada_ && bookmarkValid(filaEditada_);
    if (volver) gotoBookmark(filaEditada_);
    refresh();
    if (volver && bookmarkValid(actual)) gotoBookmark(actual);
}

void TqvIBDataSet::Borrado() {
    modificado_ = true;
    if (CommitOnDelete && ControlTransacciones) commitAutomatico(false);
}

bool TqvIBDataSet::ExistenCamposAuditoria() const {
    try {
        for (db::Field *f : fields())
            if (f->fieldName() == QLatin1String("USUARIOALTA") ||
                f->fieldName() == QLatin1String("USUARIOMODIFICACION"))
                return true;
    } catch (...) {
        // Fields that cannot be listed have no audit fields to fill.
    }
    return false;
}

void TqvIBDataSet::GuardarXML(const QString &NombreFichero) {
    qv::EscribirPaqueteXML(*this, NombreFichero, qv::VarianteXML::Edicion);
}

TqvCampo *TqvIBDataSet::GetqvCampo(const db::Field *Campo) const { return campos_.Get(Campo); }

void TqvIBDataSet::SetqvCampo(const db::Field *Campo, int Tipo, int AccesoVisualizacion,
                              const QString &TextoNoAccesoVisualizacion, double CambioMoneda, int Decimales,
                              bool SeparadorMiles, const QString &TextoFijoAnterior, const QString &TextoFijoPosterior,
                              bool GetText) {
    campos_.Set(Campo, Tipo, AccesoVisualizacion, TextoNoAccesoVisualizacion, CambioMoneda, Decimales, SeparadorMiles,
                TextoFijoAnterior, TextoFijoPosterior, GetText);
}

// ---------------------------------------------------------------- dataset steps

void TqvIBDataSet::pasoAntesDeAbrir() {
    cursor_.poner();
    try {
        campos_.ConstruirSiPrimeraVez(*this);
        ComenzarTransaccion();
    } catch (const ui::SilentAbort &) {
        cursor_.quitar();
        throw;
    } catch (...) {
        cursor_.quitar();
        // Other preparation errors are only shown: the form's event still fires and the open goes
        // on, without the wait cursor.
        qv::MostrarMensajeSimple(qv::TextoError(std::current_exception()));
    }
    try {
        fire(beforeOpen);
    } catch (...) {
        cursor_.quitar();
        throw;
    }
}

void TqvIBDataSet::pasoDespuesDeAbrir() {
    campos_.EngancharCampos(*this);
    try {
        fire(afterOpen);
    } catch (...) {
        cursor_.quitar();
        throw;
    }
    // The cursor set before opening lasts through the form's event. Clearing modificado_ further
    // down means that whatever that event did is not flagged as pending.
    cursor_.quitar();
    ComenzarTransaccion();
    modificado_ = false;
    qv::RecortarMemoriaProceso();
}

void TqvIBDataSet::pasoDespuesDeCerrar() {
    unprepare();
    fire(afterClose);
    fb::Transaction *tr = effectiveTransaction();
    // Unlike confirmar, closing commits without looking at modificado_ and without asking. The
    // form's event has run by now, so its changes in this transaction are included.
    if (tr && tr->isActive() && ControlTransacciones) {
        try {
            db::runLongCall([tr] { tr->commitRetaining(); });
        } catch (...) {
            qv::InformarErrorBaseDatos(std::current_exception());
            throw ui::SilentAbort();
        }
        modificado_ = false;
        qv::RecortarMemoriaProceso();
    }
}

void TqvIBDataSet::internalClose() {
    // Also reached when an open fails after its before-open step.
    cursor_.quitar();
    db::EditableDataSet::internalClose();
}

void TqvIBDataSet::pasoAntesDeInsertar() {
    // Flagged before any post, so that Rollback gets past its check while the new row is still
    // being filled in.
    if (ControlTransacciones && CommitOnPost) modificado_ = true;
    fire(beforeInsert);
}

void TqvIBDataSet::pasoDespuesDeInsertar() {
    estadoAnterior_ = 1;
    // The new row has no posted bookmark until doAfterPost; one left from an earlier insert would
    // make a rollback remove the wrong row.
    filaInsertada_ = 0;
    fire(afterInsert);
}

void TqvIBDataSet::pasoAntesDeEditar() {
    modificado_ = true;
    // Earlier posted work is committed before the edit starts.
    if (ControlTransacciones && CommitOnPost) commitAutomatico(false);
    fire(beforeEdit);
}

void TqvIBDataSet::pasoDespuesDeEditar() {
    estadoAnterior_ = 2;
    fire(afterEdit);
}

void TqvIBDataSet::doOnNewRecord() {
    // Float fields start at 0 unless they have a value already; the form's own
    // new-record event comes after and may change them.
    for (db::Field *f : fields()) {
        if (f->fieldKind() != db::FieldKind::Data || f->dataType() != db::FieldType::Float || !f->isNull()) continue;
        if (f->readOnly())
            f->setRawValue(0.0);
        else
            f->setValue(0.0);
    }
    db::EditableDataSet::doOnNewRecord();
}

void TqvIBDataSet::doBeforePost() {
    modificado_ = true;
    ComenzarTransaccion();
    if (qv::EsAnalitica()) {
        // TarvoAnalitica stores an empty text as NULL.
        for (db::Field *f : fields())
            if (f->fieldKind() == db::FieldKind::Data && f->dataType() == db::FieldType::String && !f->isNull() &&
                f->asString().isEmpty())
                f->setRawValue(QVariant());
    }
    // Noted while the state still says which operation this is, because doAfterPost and Rollback
    // need it once the post is over.
    estadoAnterior_ = state() == db::State::Insert ? 1 : state() == db::State::Edit ? 2 : 0;
    if (ControlAuditoria && ExistenCamposAuditoria()) {
        const QDateTime ahora = QDateTime::currentDateTime();
        if (state() == db::State::Insert) {
            fieldByName(QStringLiteral("UsuarioAlta")).setValue(IdUsuarioActivo);
            fieldByName(QStringLiteral("FechaAlta")).setValue(ahora);
        } else if (state() == db::State::Edit) {
            fieldByName(QStringLiteral("UsuarioModificacion")).setValue(IdUsuarioActivo);
            fieldByName(QStringLiteral("FechaModificacion")).setValue(ahora);
        }
    }
    db::EditableDataSet::doBeforePost();
}

void TqvIBDataSet::doAfterPost() {
    if (estadoAnterior_ == 1)
        filaInsertada_ = getBookmark();
    else if (estadoAnterior_ == 2)
        filaEditada_ = getBookmark();
    // The bookmark must be taken first: refusing this commit rolls back at once, and that looks
    // for the posted row by it. A failed commit skips the base step below.
    if (ControlTransacciones && CommitOnPost) commitAutomatico(AvisoCommit);
    db::EditableDataSet::doAfterPost();
}

void TqvIBDataSet::pasoAntesDeCancelar() {
    modificado_ = false;
    fire(beforeCancel);
}

void TqvIBDataSet::pasoAntesDeBorrar() {
    const db::State s = state();
    if (s == db::State::Edit || s == db::State::Insert || s == db::State::SetKey) cancel();
    estoyEnBorrado_ = true;
    // Set after cancel(), whose before-cancel step clears the flag; otherwise the commit below
    // would be skipped.
    modificado_ = true;
    try {
        // Pending work is committed before the delete.
        if (ControlTransacciones) commitAutomatico(false);
        fire(beforeDelete);
    } catch (...) {
        estoyEnBorrado_ = false;
        throw;
    }
}

void TqvIBDataSet::internalDelete(const db::Row &row) {
    // The rollback already undid this row's insert, so no delete is sent to the database.
    if (quitandoFilaDeshecha_) return;
    try {
        db::EditableDataSet::internalDelete(row);
    } catch (...) {
        // A delete that failed must not leave the commit on scroll switched off.
        estoyEnBorrado_ = false;
        throw;
    }
}

void TqvIBDataSet::pasoDespuesDeBorrar() {
    // Cleared first, since the commit in Borrado may throw and would leave commit on scroll
    // switched off.
    estoyEnBorrado_ = false;
    Borrado();
    fire(afterDelete);
}

void TqvIBDataSet::pasoAntesDeMover() {
    fire(beforeScroll);
    if (CommitOnScroll && ControlTransacciones && !estoyEnBorrado_) commitAutomatico(AvisoCommit);
}
