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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>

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
        comunes_->CerrarTablas();
        EjecutorDialogosContratos() = [this](QDialog &d) {
            modales_ << d.objectName();
            if (modales_.size() > 40) return int(QDialog::Rejected);
            if (!respuestas_.isEmpty()) {
                auto r = respuestas_.takeFirst();
                return r(d);
            }
            ADD_FAILURE() << "diálogo sin respuesta: " << d.objectName().toStdString();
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
    // The demo contracts are made once per test run (the template folder is
    // made anew at the start of each), on a database of their own beside the
    // fixture's templates; every test starts from a copy of it.
    QString templateFolder() const override {
        static QString hecha;
        if (!hecha.isEmpty()) return hecha;
        const QString raiz = tarvo::test::ensureTemplate();
        const QString destino = raiz + QStringLiteral("/contratos-demo");
        QLockFile cerrojo(raiz + QStringLiteral("/.bloqueo-contratos"));
        cerrojo.setStaleLockTime(0);
        if (!cerrojo.lock()) throw fb::Error(QStringLiteral("No se puede bloquear la plantilla de contratos"));
        const QFileInfo hecho(destino + QStringLiteral("/hecha"));
        if (!hecho.exists() || hecho.lastModified() < QFileInfo(raiz + QStringLiteral("/demo")).lastModified()) {
            tarvo::test::FreshDatabase base(true);
            tarvo::test::FijarContextoPrueba(base.path());
            ui::DialogService::instance().setScript({});
            {
                TDatosSesion sesion;
                sesion.TerminarPrograma = [] {};
                DatosSesion = &sesion;
                {
                    TDatosComunes comunes;
                    DatosComunes = &comunes;
                    comunes.Reloj = [] { return Ahora(); };
                    comunes.AbrirFicheroIncidencias = nullptr;
                    comunes.AbrirTablasComunes();
                    CrearContratosDemo(comunes);
                    comunes.CerrarTablas();
                    DatosComunes = nullptr;
                }
                DatosSesion = nullptr;
            }
            const QString obra = destino + QStringLiteral(".nueva");
            QDir(obra).removeRecursively();
            QDir().mkpath(obra);
            base.copyTo(obra);
            QFile marca(obra + QStringLiteral("/hecha"));
            marca.open(QIODevice::WriteOnly);
            marca.close();
            QDir(destino).removeRecursively();
            if (!QDir().rename(obra, destino))
                throw fb::Error(QStringLiteral("No se puede dejar la plantilla de contratos"));
        }
        hecha = destino;
        return hecha;
    }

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
        if (!b)
            ADD_FAILURE() << "sin botón " << boton << " en " << d.objectName().toStdString();
        else
            b->click();
        return d.result();
    }

    // Puts the contract of that code on screen, in browse.
    void irA(const QString &codigo) {
        const QVariant id =
            valor(QStringLiteral("SELECT IDCONTRATOSCABECERA FROM CONTRATOSCABECERA WHERE CODIGO = '%1'").arg(codigo));
        ASSERT_FALSE(id.isNull()) << codigo.toStdString();
        ASSERT_TRUE(comunes_->RxContratosCabecera.locate(QStringLiteral("IDCONTRATOSCABECERA"), id));
        QApplication::processEvents();
        ASSERT_EQ(comunes_->tContratosCabecera.fieldByName(QStringLiteral("CODIGO")).asString(), codigo);
    }
    void modificar() {
        comunes_->RxContratosCabecera.edit();
        ASSERT_EQ(comunes_->tContratosCabecera.state(), db::State::Edit);
    }
    // A contract type of our own with that periodicity (series, article and
    // warehouse of the demo); returns its id.
    int crearTipo(const QString &codigo, int periodicidad, QVariant serie = 1) {
        db::DataSet &t = comunes_->tTiposContratos;
        if (!t.active()) t.open();
        t.append();
        t.fieldByName(QStringLiteral("CODIGO")).setValue(codigo);
        t.fieldByName(QStringLiteral("NOMBRE")).setValue(QStringLiteral("Tipo ") + codigo);
        t.fieldByName(QStringLiteral("IDSERIEALBARAN")).setValue(serie);
        t.fieldByName(QStringLiteral("IDARTICULOPRINCIPAL")).setValue(3);
        t.fieldByName(QStringLiteral("IDALMACENFICHA")).setValue(ContextoDeLaSesion().AlmacenDefecto);
        t.fieldByName(QStringLiteral("TIPOVENCIMIENTOS")).setValue(periodicidad);
        t.fieldByName(QStringLiteral("REFERENCIAALBARAN")).setValue(QStringLiteral("REF-") + codigo);
        t.post();
        const int id = t.fieldByName(QStringLiteral("IDCONTRATOSTIPOS")).asInteger();
        t.close();
        return id;
    }
    // Chooses a code in a lookup edit as typing it and leaving the edit does.
    static void elegir(TCustomQvDBEditLookup *l, const QString &codigo) {
        l->DoEnter();
        l->setText(codigo);
        l->DoExit();
        QApplication::processEvents();
    }
    db::Field &cab(const char *n) { return comunes_->tContratosCabecera.fieldByName(QLatin1String(n)); }
    db::Field &per(const char *n) { return comunes_->tContratosFicha.fieldByName(QLatin1String(n)); }

    QStringList modales_;
    QList<std::function<int(QDialog &)>> respuestas_;
    std::unique_ptr<TFormMantenimientoContratos> ventana_;
};
