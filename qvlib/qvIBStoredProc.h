// TqvIBStoredProc: a stored procedure run in two steps, Preparar and Ejecutar,
// which commit (retaining) its transaction before the call is prepared and as
// soon as it has executed, so that every run first makes the work pending on
// the shared transaction permanent.
//
// Parameters are kept here by name, inputs and outputs alike: callers may set
// inputs before Preparar (the prepare keeps them) and read the outputs after
// Ejecutar (the values stay readable after the procedure is unprepared).
#pragma once

#include "plataforma/datos/params.h"
#include "plataforma/fb/fb.h"

#include <QString>

#include <memory>

class TqvIBStoredProc {
public:
    TqvIBStoredProc();
    ~TqvIBStoredProc();
    TqvIBStoredProc(const TqvIBStoredProc &) = delete;
    TqvIBStoredProc &operator=(const TqvIBStoredProc &) = delete;

    fb::Database *database() const { return db_; }
    // Also takes the database's default transaction when none is set.
    void setDatabase(fb::Database *db);
    fb::Transaction *transaction() const { return tr_; }
    void setTransaction(fb::Transaction *tr);
    const QString &StoredProcName() const { return nombre_; }
    void setStoredProcName(const QString &nombre);

    // Inputs and outputs by name (case ignored). Before the first prepare an
    // unknown name is added; once prepared only the procedure's own names exist.
    db::Params &params() { return params_; }
    db::Param &paramByName(const QString &name);

    // Commit-retaining of the transaction when it is active, then the prepare;
    // the prepare is done even when the commit failed, and the commit's error
    // then goes on to the caller.
    void Preparar();
    // Runs the prepared procedure under the SQL-wait cursor and commits
    // (retaining) its transaction when it is active. Whatever happens, the
    // procedure is unprepared and the cursor given back; an error goes on to
    // the caller and nothing is committed after a failed execution.
    void Ejecutar();
    bool prepared() const;

    int bufferChunks() const { return bufferChunks_; }
    void setBufferChunks(int n) { bufferChunks_ = n > 0 ? n : 1; }

private:
    fb::Transaction *transaccion() const;
    void prepararLlamada();

    fb::Database *db_ = nullptr;
    fb::Transaction *tr_ = nullptr;
    QString nombre_;
    db::Params params_;
    std::unique_ptr<fb::StoredProc> proc_;
    int bufferChunks_ = 100;
};
