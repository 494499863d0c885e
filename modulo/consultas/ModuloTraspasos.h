// The data module of the import of contracts from the older product. Its
// statements run on a transaction of its own over the session's host
// connection, one that waits on locks: the import must not fail because a
// user is editing a contract at the same moment.
#pragma once

#include "plataforma/fb/fb.h"

class TDatosSesion;

class TDatosTraspasos {
public:
    // Binds the transaction to the host connection of Sesion (the global
    // DatosSesion when none is given).
    explicit TDatosTraspasos(TDatosSesion *Sesion = nullptr);
    ~TDatosTraspasos();
    TDatosTraspasos(const TDatosTraspasos &) = delete;
    TDatosTraspasos &operator=(const TDatosTraspasos &) = delete;

    fb::Transaction IBTransaccionTraspasos;
};

extern TDatosTraspasos *DatosTraspasos;
