// Shared set-up of the lookup edit and search window tests: the demo host
// database, its default transaction, scripted dialogs, a window holding the
// edit, and a runner that drives the search window instead of a person.
#pragma once

#include "plataforma/datos/query.h"
#include "plataforma/ui/dialogservice.h"
#include "qvlib/qvDBEditLookupSrc.h"
#include "qvlib/qvPerfil.h"
#include "qvlib/qvRxMemoryData.h"
#include "qvlib/qvScan.h"
#include "qvlib/qvServicios.h"
#include "tests/fixture/fixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

namespace busquedas {

class BusquedasTest : public tarvo::test::DatabaseTest {
protected:
    bool withDemo() const override { return true; }

    void SetUp() override {
        DatabaseTest::SetUp();
        qv::RestablecerServicios();
        qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
        ui::DialogService::instance().setScript({});
        ui::DialogService::instance().clearRecord();
        tr_ = std::make_unique<fb::Transaction>(&db());
        tr_->start();
        db::setDefaultTransaction(&db(), tr_.get());
        ventana_ = std::make_unique<QWidget>();
        auto *l = new QVBoxLayout(ventana_.get());
        edit_ = new TqvDBEditLookup(ventana_.get());
        edit_->setObjectName("EditZona");
        otro_ = new QLineEdit(ventana_.get());
        l->addWidget(edit_);
        l->addWidget(otro_);
        edit_->SetDataBase(&db());
        edit_->SetSQL({"SELECT Z.CODIGO,", "Z.NOMBRE, Z.IDZONAS", "FROM ZONAS Z"});
        edit_->SetFormatoCampos({"CODIGO@4@Código", "NOMBRE@40@Nombre"});
        edit_->Caption_Ventana = "Seleccione una Zona";
    }

    void TearDown() override {
        InstalarEjecutorScan({});
        ventana_.reset();
        db::setDefaultTransaction(&db(), nullptr);
        try {
            if (tr_ && tr_->isActive()) tr_->rollback();
        } catch (...) {
        }
        tr_.reset();
        ui::DialogService::instance().setScript({});
        qv::RestablecerServicios();
        qv::EstablecerPerfilPrograma(qv::PerfilPrograma::Modulo);
        DatabaseTest::TearDown();
    }

    void mostrar() {
        ventana_->show();
        QApplication::setActiveWindow(ventana_.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(ventana_.get()));
    }

    // Types into the edit with the focus in it, then moves the focus on.
    void teclearYSalir(const QString &texto) {
        // A search window that just closed may leave no active window offscreen.
        QApplication::setActiveWindow(ventana_.get());
        edit_->setFocus();
        QCoreApplication::processEvents();
        ASSERT_TRUE(edit_->hasFocus());
        edit_->selectAll();
        if (texto.isEmpty())
            QTest::keyClick(edit_, Qt::Key_Delete);
        else
            QTest::keyClicks(edit_, texto);
        otro_->setFocus();
        QCoreApplication::processEvents();
    }

    // The search window is driven by accion instead of a person; the result is
    // what the window ended with (Accepted when it closed with OK).
    int veces_ = 0;
    void conVentana(std::function<void(TqvScan &)> accion) {
        InstalarEjecutorScan([this, accion](QDialog &d) {
            ++veces_;
            auto &scan = dynamic_cast<TqvScan &>(d);
            d.show();
            QCoreApplication::processEvents();
            accion(scan);
            QCoreApplication::processEvents();
            const int r = d.result();
            d.hide();
            return r;
        });
    }

    static QStringList mensajes() {
        QStringList r;
        for (const ui::ShownDialog &d : ui::DialogService::instance().record()) r << d.text;
        return r;
    }

    fb::Transaction &tr() { return *tr_; }

    std::unique_ptr<QWidget> ventana_;
    TqvDBEditLookup *edit_ = nullptr;
    QLineEdit *otro_ = nullptr;

private:
    std::unique_ptr<fb::Transaction> tr_;
};

// A memory table with one code field, linked to the edit.
struct TablaEnlazada {
    TqvRxMemoryData tabla;
    db::DataSource fuente{&tabla};
    explicit TablaEnlazada(const QString &valorInicial) {
        tabla.addField("ZONA", db::FieldType::String, db::FieldKind::Data, 10);
        tabla.open();
        tabla.append();
        tabla.fieldByName("ZONA").setValue(valorInicial);
        tabla.post();
    }
    QString valor() const { return tabla.fieldByName("ZONA").asString(); }
};

}  // namespace busquedas
