// Base of the contract-window tests: a fresh demo database with the data
// module connected for company 1, user 2, a fixed clock, the demo contracts,
// and the contract window shown as the main window's container shows it.
// Dialogs of the window are answered by the test through Modal().
#pragma once

#include "modulo/contratos/ContratosComun.h"
#include "modulo/contratos/MantenimientoContratos.h"
#include "modulo/datos/DemoContratos.h"
#include "tests/modulo/datos/datoscomunes_prueba.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>

#include <functional>
#include <memory>

class ContratosVentanaTest : public DatosComunesPrueba {
protected:
    // The day the tests run on.
    static QDateTime Ahora() { return QDateTime(QDate(2024, 3, 15), QTime(10, 30)); }

    void SetUp() override {
        DatosComunesPrueba::SetUp();
        comunes_->Reloj = [] { return Ahora(); };
        comunes_->AbrirFicheroIncidencias = nullptr;
        IdFiltroActivo = 0;
        if (conDemo()) CrearContratosDemo(*comunes_);
        comunes_->CerrarTablas();
        EjecutorDialogosContratos() = [this](QDialog &d) {
            modales_ << d.objectName();
            if (modales_.size() > 40) return int(QDialog::Rejected);
            if (!respuestas_.isEmpty()) {
                auto r = respuestas_.takeFirst();
                return r(d);
            }
            return int(QDialog::Rejected);
        };
        ui::DialogService::instance().clearRecord();
    }
    void TearDown() override {
        ventana_.reset();
        QApplication::processEvents();
        EjecutorDialogosContratos() = nullptr;
        DatosComunesPrueba::TearDown();
    }
    virtual bool conDemo() const { return true; }

    // Opens the window and waits for its start sequence.
    TFormMantenimientoContratos *abrir() {
        comunes_->ReabrirContratos();
        auto *w = new TFormMantenimientoContratos;
        ventana_.reset(w);
        w->resize(1280, 860);
        w->show();
        esperar([w] { return w->Inicializada(); });
        return w;
    }
    template <class F>
    static bool esperar(F condicion, int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!condicion()) {
            if (t.elapsed() > ms) return false;
            QApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    // Answers the next modal dialog of the window: the action gets it and
    // returns its result (clicking one of its buttons does that).
    void Modal(std::function<int(QDialog &)> r) { respuestas_ << std::move(r); }
    static int Pulsar(QDialog &d, const char *boton) {
        auto *b = d.findChild<QAbstractButton *>(QLatin1String(boton));
        if (!b) ADD_FAILURE() << "sin botón " << boton << " en " << d.objectName().toStdString();
        else b->click();
        return d.result();
    }

    // Puts the contract of that code on screen, in browse.
    void irA(const QString &codigo) {
        const QVariant id = valor(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = '%1'")
                                      .arg(codigo));
        ASSERT_FALSE(id.isNull()) << codigo.toStdString();
        ASSERT_TRUE(comunes_->RxContratosCabecera.locate(QStringLiteral("IDCONTRATOSCABECERA"), id));
        QApplication::processEvents();
        ASSERT_EQ(comunes_->tContratosCabecera.fieldByName(QStringLiteral("CODIGO")).asString(), codigo);
    }
    void modificar() {
        comunes_->RxContratosCabecera.edit();
        ASSERT_EQ(comunes_->tContratosCabecera.state(), db::State::Edit);
    }
    db::Field &cab(const char *n) { return comunes_->tContratosCabecera.fieldByName(QLatin1String(n)); }
    db::Field &per(const char *n) { return comunes_->tContratosFicha.fieldByName(QLatin1String(n)); }

    static QStringList dialogos() {
        QStringList r;
        for (const ui::ShownDialog &d : ui::DialogService::instance().record())
            r << d.title + QStringLiteral(" | ") + d.text;
        return r;
    }

    QStringList modales_;
    QList<std::function<int(QDialog &)>> respuestas_;
    std::unique_ptr<TFormMantenimientoContratos> ventana_;
};
