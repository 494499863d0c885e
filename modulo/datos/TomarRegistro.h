// A record that another user's unit holds for the moments of its work (a
// contract being renewed, a period whose owed CPI is being billed), taken on
// the caller's no-wait transaction. The locking statement is tried again while
// the other transaction holds the row, so that the caller waits holding
// nothing of its own and then reads the row as the other unit left it; after
// the time allowed the lock conflict goes on to the caller.
#pragma once

#include "plataforma/fb/fb.h"

#include <QVariant>
#include <QVector>

#include <functional>

struct TEsperaRegistro {
    // How long another unit may hold the row.
    int Milisegundos = 10000;
    // Called between the tries (a run keeps its window painted).
    std::function<void()> AlEsperar;
};

struct TRegistroTomado {
    bool Existe = false;     // the row was there
    bool Esperado = false;   // another transaction held it first
    QVector<QVariant> Fila;  // its columns, when it exists
};

// Runs Bloqueo, a SELECT ... WITH LOCK of one row with its parameters set,
// until no other transaction holds that row.
TRegistroTomado TomarRegistro(fb::Statement &Bloqueo, const TEsperaRegistro &Espera = {});
