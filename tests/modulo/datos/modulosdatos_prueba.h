// Base of the tests over the program's data modules: a fresh demo database,
// the working context and the dialog service fresh, the data modules the test
// makes (DatosSesion, DatosComunes, DatosInformes) destroyed after it in the
// reverse order, and another user's statements and reads on the database.
#pragma once

#include "modulo/conexion/ModuloSesion.h"
#include "modulo/conexion/Varios.h"
#include "modulo/datos/ModuloDatosComunes.h"
#include "modulo/datos/ModuloDatosInformes.h"
#include "plataforma/ui/dialogservice.h"
#include "tests/fixture/fixture.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>

class ModulosDatosPrueba : public tarvo::test::DatabaseTest {
protected:
    bool withDemo() const override { return true; }

    void SetUp() override {
        tarvo::test::DatabaseTest::SetUp();
        ReiniciarContexto();
        ui::DialogService::instance().setScript({});
        ui::DialogService::instance().clearRecord();
    }
    void TearDown() override {
        cerrarModulos();
        ui::DialogService::instance().clearScript();
        ReiniciarContexto();
        tarvo::test::DatabaseTest::TearDown();
    }

    // The data modules as the program makes them, not connected yet; a session
    // that would end the program does nothing here.
    void crearSesion() {
        sesion_ = std::make_unique<TDatosSesion>();
        sesion_->TerminarPrograma = [] {};
        DatosSesion = sesion_.get();
    }
    void crearComunes() {
        comunes_ = std::make_unique<TDatosComunes>();
        DatosComunes = comunes_.get();
    }
    void crearInformes() {
        informes_ = std::make_unique<TDatosInformes>();
        DatosInformes = informes_.get();
    }
    void cerrarModulos() {
        DatosInformes = nullptr;
        informes_.reset();
        DatosComunes = nullptr;
        comunes_.reset();
        DatosSesion = nullptr;
        sesion_.reset();
    }

    // Statements and reads of another user of the database, committed at once.
    void ejecutar(const QString &sql) { db().executeImmediate(sql); }
    QVariant valor(const QString &sql) {
        QVariant v;
        leer(
            sql, [&v](fb::Statement &s) { v = s.value(0); }, false);
        return v;
    }
    int contar(const QString &sql) { return valor(sql).toInt(); }
    QList<QVector<QVariant>> consultar(const QString &sql) {
        QList<QVector<QVariant>> filas;
        leer(sql, [&filas](fb::Statement &s) { filas.append(s.row()); });
        return filas;
    }
    // Rows by their columns' names (upper case); the first one alone.
    QList<QVariantMap> filas(const QString &sql) {
        QList<QVariantMap> v;
        leer(sql, [&v](fb::Statement &s) { v << porNombre(s); });
        return v;
    }
    QVariantMap fila(const QString &sql) {
        QVariantMap m;
        leer(
            sql, [&m](fb::Statement &s) { m = porNombre(s); }, false);
        return m;
    }

    // The dialogs shown so far, each as "title | text".
    static QStringList dialogos() {
        QStringList r;
        for (const ui::ShownDialog &d : ui::DialogService::instance().record())
            r << d.title + QStringLiteral(" | ") + d.text;
        return r;
    }

    std::unique_ptr<TDatosSesion> sesion_;
    std::unique_ptr<TDatosComunes> comunes_;
    std::unique_ptr<TDatosInformes> informes_;

private:
    // Runs the query in a transaction of its own, each row (or the first alone) to porFila.
    template <class F>
    void leer(const QString &sql, F porFila, bool todas = true) {
        fb::Transaction t(&db());
        t.start();
        {
            fb::Statement s(&db(), &t);
            s.prepare(sql);
            s.open();
            while (s.fetch()) {
                porFila(s);
                if (!todas) break;
            }
            s.close();
        }
        t.commit();
    }
    static QVariantMap porNombre(fb::Statement &s) {
        QVariantMap m;
        for (int i = 0; i < s.columnCount(); ++i) m.insert(s.column(i).alias.toUpper(), s.value(i));
        return m;
    }
};
