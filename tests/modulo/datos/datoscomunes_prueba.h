// Base of the data-model tests: a fresh demo database with DatosSesion and
// DatosComunes connected for company 1, user 2, as the start-up leaves them.
#pragma once

#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/dialogservice.h"
#include "tests/fixture/fixture.h"

#include <memory>

class DatosComunesPrueba : public tarvo::test::DatabaseTest {
protected:
    bool withDemo() const override { return true; }

    void SetUp() override {
        tarvo::test::DatabaseTest::SetUp();
        ReiniciarContexto();
        EmpresaActiva = 1;
        GrupoEmpresasActivo = 1;
        UsuarioActivo = 2;
        RutaBaseDatos = fresh().path();
        NombreUsuario = QLatin1String(tarvo::test::kUser);
        Password = QLatin1String(tarvo::test::kPassword);
        PasswordSYSDBA = QStringLiteral("clave");
        ui::DialogService::instance().setScript({});
        ui::DialogService::instance().clearRecord();
        sesion_ = std::make_unique<TDatosSesion>();
        sesion_->TerminarPrograma = [] {};
        DatosSesion = sesion_.get();
        comunes_ = std::make_unique<TDatosComunes>();
        DatosComunes = comunes_.get();
        comunes_->AbrirTablasComunes();
    }
    void TearDown() override {
        DatosComunes = nullptr;
        comunes_.reset();
        DatosSesion = nullptr;
        sesion_.reset();
        ui::DialogService::instance().clearScript();
        ReiniciarContexto();
        tarvo::test::DatabaseTest::TearDown();
    }

    // Statements of another user of the database, committed at once.
    void ejecutar(const QString &sql) { db().executeImmediate(sql); }
    QVariant valor(const QString &sql) {
        fb::Transaction t(&db());
        t.start();
        QVariant v;
        {
            fb::Statement s(&db(), &t);
            s.prepare(sql);
            s.open();
            if (s.fetch()) v = s.value(0);
            s.close();
        }
        t.commit();
        return v;
    }
    int contar(const QString &sql) { return valor(sql).toInt(); }

    std::unique_ptr<TDatosSesion> sesion_;
    std::unique_ptr<TDatosComunes> comunes_;
};
