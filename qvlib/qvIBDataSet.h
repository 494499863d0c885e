// TqvIBDataSet: the editable dataset of both programs.
//
// Over db::EditableDataSet it adds a transaction policy that the dataset
// applies by itself, a modified flag, audit stamps, zero defaults for the float
// fields of a new record, the SQL-wait cursor while it opens, and the display
// records of its fields. Every commit and rollback is the retaining kind: the
// transaction's context and open cursors survive them.
//
// Policy (ControlTransacciones off: nothing happens on its own):
//   post    commit after it (CommitOnPost), asking TextoAvisoCommit when
//           AvisoCommit is on; No rolls back and removes an inserted row, or
//           reads an edited row again
//   edit    commit before it starts (CommitOnPost)
//   delete  commit of the pending work before it, and after it (CommitOnDelete)
//   scroll  commit before the cursor moves (CommitOnScroll), asking as a post
//           does; not while a delete moves the cursor
//   close   commit, whether or not anything changed
// A failed automatic commit is reported through the database-error routine,
// the modified flag stays on (the next commit tries again) and the current
// action ends with the silent abort.
//
// Events: the members below hide those of db::DataSet of the same names, which
// this class uses for its own steps; set them through a TqvIBDataSet. The
// post and new-record events (beforePost, afterPost, onNewRecord) are the base
// ones.
#pragma once

#include "plataforma/datos/query.h"
#include "qvlib/qvListaCampos.h"
#include "qvlib/qvServicios.h"

#include <QString>

class TqvIBDataSet : public db::EditableDataSet {
public:
    TqvIBDataSet();
    ~TqvIBDataSet() override;

    // The form's own events (see above).
    db::DataSetEvent beforeOpen, afterOpen, afterClose;
    db::DataSetEvent beforeInsert, afterInsert, beforeEdit, afterEdit;
    db::DataSetEvent beforeCancel, beforeDelete, afterDelete, beforeScroll;

    // Policy.
    bool ControlTransacciones = false;
    bool CommitOnPost = false;
    bool CommitOnDelete = false;
    bool CommitOnScroll = false;
    bool AvisoCommit = false;
    QString TextoAvisoCommit;
    QString TextoAvisoRollback;
    bool ControlAuditoria = false;
    int IdUsuarioActivo = -1;

    // Commits this dataset's pending changes (retaining). True when there was
    // nothing to do or the commit succeeded; false when the question was
    // declined (the work is then rolled back) or the commit failed (the
    // changes stay pending and flagged).
    bool Commit(bool Aviso);
    // Undoes them (retaining); after an insert the inserted row leaves the
    // dataset, after an edit the record is read again. True when rolled back.
    bool Rollback(bool Aviso);
    void EstadoModificado() { modificado_ = true; }
    bool GetEstadoModificado() const { return modificado_; }
    void SetEstadoModificado(bool Estado) { modificado_ = Estado; }
    // The after-delete commit: flags the change, commits when CommitOnDelete
    // and ControlTransacciones are on.
    void Borrado();
    // A hook the steps call around opens and posts; nothing to do.
    void ComenzarTransaccion() {}
    // Whether a field is named exactly USUARIOALTA or USUARIOMODIFICACION.
    bool ExistenCamposAuditoria() const;
    bool EsCampoValido(const QString &NombreCampo) const { return findField(NombreCampo) != nullptr; }
    void GuardarXML(const QString &NombreFichero);

    // What the last change was: 0 none, 1 an insert, 2 an edit.
    int EstadoAnterior() const { return estadoAnterior_; }

    TqvCampo *GetqvCampo(const db::Field *Campo) const;
    void SetqvCampo(const db::Field *Campo, int Tipo, int AccesoVisualizacion,
                    const QString &TextoNoAccesoVisualizacion, double CambioMoneda, int Decimales, bool SeparadorMiles,
                    const QString &TextoFijoAnterior, const QString &TextoFijoPosterior, bool GetText);
    TqvListaCampos *ListaCampos() const { return campos_.Lista(); }
    TListaAccesoCampos *ListaAccesos() const { return campos_.Accesos(); }

protected:
    void internalClose() override;
    void internalDelete(const db::Row &row) override;
    void doBeforePost() override;
    void doAfterPost() override;
    void doOnNewRecord() override;

private:
    enum class ResultadoCommit { Hecho, Rechazado, Fallido };
    ResultadoCommit confirmar(bool aviso, std::exception_ptr *error);
    // The automatic commits: a failure is reported and ends the action.
    void commitAutomatico(bool aviso);
    void quitarFilaDeshecha();
    void releerRegistro();

    void pasoAntesDeAbrir();
    void pasoDespuesDeAbrir();
    void pasoDespuesDeCerrar();
    void pasoAntesDeInsertar();
    void pasoDespuesDeInsertar();
    void pasoAntesDeEditar();
    void pasoDespuesDeEditar();
    void pasoAntesDeCancelar();
    void pasoAntesDeBorrar();
    void pasoDespuesDeBorrar();
    void pasoAntesDeMover();

    qv::RegistrosCampos campos_;
    qv::CursorOperacion cursor_;
    bool modificado_ = false;
    bool estoyEnBorrado_ = false;
    int estadoAnterior_ = 0;
    bool quitandoFilaDeshecha_ = false;
    db::Bookmark filaInsertada_ = 0;
    db::Bookmark filaEditada_ = 0;
};
