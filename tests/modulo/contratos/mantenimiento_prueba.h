// Base of the maintenance-window tests: a fresh demo database with the data
// module connected for company 1, user 2, three contract types of our own, and
// the window under test destroyed before the data module goes.
#pragma once

#include "modulo/contratos/Mantenimiento.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <QApplication>
#include <QWidget>

#include <memory>

class MantenimientoBDTest : public DatosComunesPrueba {
protected:
    void SetUp() override {
        DatosComunesPrueba::SetUp();
        IdFiltroActivo = 0;
        db::DataSet &t = comunes_->tTiposContratos;
        if (!t.active()) t.open();
        for (auto [codigo, nombre] : {std::pair{"BBB", "Beta"}, std::pair{"AAA", "Zeta"}, std::pair{"CCC", "Alfa"}})
            crearTipo(QLatin1String(codigo), QLatin1String(nombre));
    }
    void TearDown() override {
        ventana_.reset();
        QApplication::processEvents();
        DatosComunesPrueba::TearDown();
    }

    void crearTipo(const QString &codigo, const QString &nombre) {
        db::DataSet &t = comunes_->tTiposContratos;
        t.append();
        t.fieldByName(QStringLiteral("CODIGO")).setValue(codigo);
        t.fieldByName(QStringLiteral("NOMBRE")).setValue(nombre);
        t.fieldByName(QStringLiteral("IDSERIEALBARAN")).setValue(1);
        t.fieldByName(QStringLiteral("IDARTICULOPRINCIPAL")).setValue(3);
        t.fieldByName(QStringLiteral("IDALMACENFICHA")).setValue(ContextoDeLaSesion().AlmacenDefecto);
        t.post();
        comunes_->tTiposContratos.Commit(false);
    }

    // Shows the window as the main window does: its record dataset reopened first.
    template <class T>
    T *abrir() {
        comunes_->ReabrirTiposContratos();
        comunes_->ReabrirFormasDistribucion();
        auto *w = new T;
        ventana_.reset(w);
        w->resize(1000, 700);
        w->show();
        QApplication::processEvents();
        return w;
    }

    QString codigoLista() const { return comunes_->qTiposContratos.fieldByName(QStringLiteral("CODIGO")).asString(); }
    QString codigoFicha() const { return comunes_->tTiposContratos.fieldByName(QStringLiteral("CODIGO")).asString(); }

    std::unique_ptr<QWidget> ventana_;
};
