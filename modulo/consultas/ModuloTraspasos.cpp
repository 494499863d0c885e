#include "modulo/consultas/ModuloTraspasos.h"

#include "modulo/conexion/ModuloSesion.h"

TDatosTraspasos *DatosTraspasos = nullptr;

TDatosTraspasos::TDatosTraspasos(TDatosSesion *Sesion)
{
    if (!Sesion)
        Sesion = DatosSesion;
    fb::TransactionParams p;
    p.isolation = fb::Isolation::ReadCommitted;
    p.recVersion = false;
    p.wait = true;
    IBTransaccionTraspasos.setParams(p);
    IBTransaccionTraspasos.setDefaultAction(fb::EndAction::CommitRetaining);
    IBTransaccionTraspasos.setAutoStopAction(fb::EndAction::CommitRetaining);
    IBTransaccionTraspasos.setDatabase(Sesion ? &Sesion->BaseDatosKelvo : nullptr);
}

TDatosTraspasos::~TDatosTraspasos() = default;
