/*
 * Builds the four data modules one after another, publishing a plain global pointer to each, and
 * takes them down in the mirror order; the unique_ptr members own them, the globals just point.
 */
#include "modulo/programa/ModulosPrograma.h"

#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/VariosRutinas.h"
#include "modulo/consultas/ModuloTraspasos.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/ModuloDatosInformes.h"

TModulosPrograma::TModulosPrograma() {
    sesion_ = std::make_unique<TDatosSesion>();
    DatosSesion = sesion_.get();
    comunes_ = std::make_unique<TDatosComunes>();
    DatosComunes = comunes_.get();
    informes_ = std::make_unique<TDatosInformes>();
    DatosInformes = informes_.get();
    // The import module receives the session's pointer, so the session has to exist before it.
    traspasos_ = std::make_unique<TDatosTraspasos>(sesion_.get());
    DatosTraspasos = traspasos_.get();
    // A forced end undoes the import's own transaction too, before the session closes
    // the database (a close would commit it).
    limpiezaTraspasos_ = RegistrarLimpiezaTerminacion([t = traspasos_.get()] {
        if (t->IBTransaccionTraspasos.isActive()) t->IBTransaccionTraspasos.rollback();
    });
}

TModulosPrograma::~TModulosPrograma() {
    DatosTraspasos = nullptr;
    // The registered clean-up goes before the module, since its lambda holds the module's raw
    // pointer.
    QuitarLimpiezaTerminacion(limpiezaTraspasos_);
    traspasos_.reset();
    DatosInformes = nullptr;
    informes_.reset();
    DatosComunes = nullptr;
    comunes_.reset();
    DatosSesion = nullptr;
    sesion_.reset();
}
