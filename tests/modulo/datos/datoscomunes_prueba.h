// Base of the data-model tests: a fresh demo database with DatosSesion and
// DatosComunes connected for company 1, user 2, as the start-up leaves them.
#pragma once

#include "tests/modulo/conexion/contexto_prueba.h"
#include "tests/modulo/datos/interior_datoscomunes.h"
#include "tests/modulo/datos/modulosdatos_prueba.h"

class DatosComunesPrueba : public ModulosDatosPrueba {
protected:
    void SetUp() override {
        ModulosDatosPrueba::SetUp();
        tarvo::test::FijarContextoPrueba(fresh().path());
        PasswordSYSDBA = QStringLiteral("clave");
        crearSesion();
        crearComunes();
        comunes_->AbrirTablasComunes();
    }

    // A statement of the session's own default transaction, made permanent at once.
    void sesion(const QString &sql) {
        fb::Transaction &tr = DatosSesion->IBTransaccion;
        tr.ensureStarted();
        {
            fb::Statement s(&DatosSesion->BaseDatosKelvo, &tr);
            s.prepare(sql);
            s.execute();
        }
        tr.commitRetaining();
    }
};
