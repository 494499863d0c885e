// Base of the tests of the main window over a fresh demo database: the data
// modules made as the program makes them, the window registry emptied, and the
// main window made; the test starts it with the host's parameters for a user
// and connection, or as the administrator on the demo contracts.
#pragma once

#include "modulo/conexion/RegistroVentanas.h"
#include "modulo/programa/principal.h"
#include "modulo/datos/DemoContratos.h"
#include "tests/modulo/datos/modulosdatos_prueba.h"

#include <QApplication>
#include <QTest>

#include <memory>

class PrincipalPrueba : public ModulosDatosPrueba {
protected:
    void SetUp() override {
        ModulosDatosPrueba::SetUp();
        RegistroVentanas::instancia().Vaciar();
        crearSesion();
        crearComunes();
        registrarVentanas();
        principal_ = std::make_unique<TFormPrincipalFacturacion>();
    }
    void TearDown() override {
        principal_.reset();
        QApplication::processEvents();
        RegistroVentanas::instancia().Vaciar();
        ModulosDatosPrueba::TearDown();
    }
    // What the test registers before the main window is made.
    virtual void registrarVentanas() {}

    // The host's first seven start parameters: company 1 of group 1 on the fresh
    // database for that user and connection, with the fixture's password.
    QStringList parametros(int usuario, const QString &conexion) {
        return {QStringLiteral("1"),
                QStringLiteral("1"),
                fresh().path(),
                QString::number(usuario),
                conexion,
                QLatin1String(tarvo::test::kPassword),
                QString()};
    }
    // The start with all nine, the last ones empty.
    bool arrancar(int usuario, const QString &conexion) {
        return principal_->FormCreate(parametros(usuario, conexion) << QString() << QString());
    }
    // Started as the administrator and shown, with the demo contracts made and committed.
    void arrancarConContratosDemo() {
        ASSERT_TRUE(arrancar(1, QStringLiteral("SYSDBA")));
        principal_->show();
        ASSERT_GE(CrearContratosDemo(*comunes_), 3);
        DatosSesion->IBTransaccion.commitRetaining();
        ui::DialogService::instance().clearRecord();
    }
    // The same, with the main window shown at Ancho x Alto and active, as a clerk finds it.
    void arrancarActivaConContratosDemo(int Ancho, int Alto) {
        arrancarConContratosDemo();
        principal_->showNormal();
        principal_->resize(Ancho, Alto);
        QApplication::setActiveWindow(principal_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(principal_.get()));
    }

    std::unique_ptr<TFormPrincipalFacturacion> principal_;
};
