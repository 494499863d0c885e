// Base of TarvoAnalitica's data tests: a fresh demo database with the demo
// contracts made through the contract data model, then TarvoAnalitica's own
// session and data module connected to it in the program's profile.
#pragma once

#include "analitica/ModuloDatos.h"
#include "analitica/ModuloSesion.h"
#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/DemoContratos.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvPerfil.h"
#include "tests/fixture/fixture.h"
#include "tests/modulo/conexion/contexto_prueba.h"

#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

// Two choices of a selection dialog alike: their "Todos", their texts and the state.
template <class Seleccion>
void EsperarMismaSeleccion(const Seleccion &Leida, const Seleccion &Esperada) {
    EXPECT_EQ(Leida.Todos, Esperada.Todos);
    EXPECT_EQ(Leida.Textos, Esperada.Textos);
    EXPECT_EQ(Leida.EstadoTodos, Esperada.EstadoTodos);
    EXPECT_EQ(Leida.SoloCancelados, Esperada.SoloCancelados);
}

// SetUp works in two stages on one fresh database: in the Modulo profile a short-lived module
// session makes the demo contracts, then in the Analitica profile sesion_ and datos_ open the same
// database for the test. The globals DatosSesion and Datos point to objects the fixture owns, so
// TearDown clears each pointer before it frees the object.
class AnaliticaPrueba : public tarvo::test::DatabaseTest {
protected:
    bool withDemo() const override { return true; }
    // Whether the analytics schema is put in place before the test body.
    virtual bool conEsquema() const { return true; }

    void SetUp() override {
        tarvo::test::DatabaseTest::SetUp();
        qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
        tarvo::test::FijarContextoPrueba(fresh().path());
        ui::DialogService::instance().setScript({});
        {
            auto sesionModulo = std::make_unique<::TDatosSesion>();
            // An empty handler keeps the test process running if the session calls
            // TerminarPrograma while the contracts are made.
            sesionModulo->TerminarPrograma = [] {};
            ::DatosSesion = sesionModulo.get();
            auto comunes = std::make_unique<TDatosComunes>();
            DatosComunes = comunes.get();
            comunes->AbrirTablasComunes();
            contratos_ = CrearContratosDemo(*comunes);
            // The data module goes first, while ::DatosSesion still points to a living session;
            // the session itself is freed only at the end of this block, after its own pointer is
            // cleared.
            DatosComunes = nullptr;
            comunes.reset();
            ::DatosSesion = nullptr;
        }
        ReiniciarContexto();
        qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Analitica);
        ui::DialogService::instance().clearRecord();
        // A failed ASSERT leaves SetUp here; googletest then skips the test body but still runs
        // TearDown, where resetting the still empty sesion_ and datos_ does nothing.
        ASSERT_TRUE(registros_.isValid());
        sesion_ = std::make_unique<analitica::TDatosSesion>();
        sesion_->CarpetaRegistros = registros_.path();
        analitica::DatosSesion = sesion_.get();
        ASSERT_TRUE(sesion_->AbrirBaseDeDatos(fresh().path(), QLatin1String(tarvo::test::kUser), false,
                                              QLatin1String(tarvo::test::kPassword)));
        datos_ = std::make_unique<analitica::TDatos>(*sesion_);
        analitica::Datos = datos_.get();
        if (conEsquema()) {
            sesion_->ActualizarBD();
            ASSERT_TRUE(sesion_->ErroresActualizacion().isEmpty())
                << sesion_->ErroresActualizacion().join("\n").toStdString();
            // Drops the dialogs recorded during the update, so that a test sees only those of its
            // own steps.
            ui::DialogService::instance().clearRecord();
        }
    }
    void TearDown() override {
        analitica::Datos = nullptr;
        // datos_ was built on *sesion_, so it is freed before the session.
        datos_.reset();
        analitica::DatosSesion = nullptr;
        sesion_.reset();
        ui::DialogService::instance().clearScript();
        ReiniciarContexto();
        qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
        tarvo::test::DatabaseTest::TearDown();
    }

    // Another user's statements and reads, committed at once.
    void ejecutar(const QString &sql) { db().executeImmediate(sql); }
    QList<QVariantList> filas(const QString &sql) {
        fb::Transaction t(&db());
        t.start();
        QList<QVariantList> r;
        {
            // The block ends the statement before the commit of the transaction it runs in.
            fb::Statement s(&db(), &t);
            s.prepare(sql);
            s.open();
            while (s.fetch()) {
                QVariantList f;
                for (int i = 0; i < s.columnCount(); ++i) f << s.value(i);
                r << f;
            }
            s.close();
        }
        t.commit();
        return r;
    }
    QVariant valor(const QString &sql) {
        const auto r = filas(sql);
        // No row gives an invalid QVariant, so contar returns 0 for an empty result as well as for
        // a zero.
        return r.isEmpty() ? QVariant() : r.first().value(0);
    }
    int contar(const QString &sql) { return valor(sql).toInt(); }

    QString registro() const {
        return QDir(registros_.path()).filePath(QLatin1String(analitica::kRegistroActualizacion));
    }

    int contratos_ = 0;
    QTemporaryDir registros_;
    std::unique_ptr<analitica::TDatosSesion> sesion_;
    std::unique_ptr<analitica::TDatos> datos_;
};
