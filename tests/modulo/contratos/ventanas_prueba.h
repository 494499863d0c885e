// Stand-in windows registered in place of the real ones: they count what the
// main window does to them.
#pragma once

#include "modulo/programa/principal.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QSpinBox>
#include <QWidget>

#include <stdexcept>

class VentanaPrueba : public QWidget {
    Q_OBJECT
public:
    explicit VentanaPrueba(const QString &titulo, QWidget *padre = nullptr) : QWidget(padre) {
        setWindowTitle(titulo);
        resize(300, 200);
    }
};

// A maintenance window whose record can be left pending and whose post can fail.
class MantenimientoPrueba : public QWidget, public IMantenimientoFacturacion {
    Q_OBJECT
public:
    explicit MantenimientoPrueba(const QString &titulo, int alineacion, QWidget *padre = nullptr)
        : QWidget(padre), alineacion_(alineacion) {
        setWindowTitle(titulo);
        resize(320, 180);
    }
    int Alineacion() const override { return alineacion_; }
    void GrabarRegistro(bool Grabar) override {
        ++grabados;
        if (Grabar && pendiente) {
            if (fallosAlGrabar > 0) {
                --fallosAlGrabar;
                throw std::runtime_error("El campo NOMBRE es obligatorio.");
            }
            pendiente = false;
        }
    }
    bool RegistroPendiente() const override { return pendiente; }
    // A pending record holds what the user typed unless told otherwise.
    bool CambiosPorConfirmar() override { return pendiente && tecleado; }
    void DescartarRegistro() override {
        ++descartados;
        pendiente = false;
    }
    void AyudaFicha() override { ++ayudas; }

    bool pendiente = false;
    bool tecleado = true;
    int fallosAlGrabar = 0;  // posts that fail before one succeeds
    int grabados = 0, descartados = 0, ayudas = 0;

private:
    int alineacion_;
};

// A window that keeps changes of its own until it saves them (the route
// window): asked before it is closed, it lets go or keeps the user on it.
class CambiosPrueba : public QWidget, public ICambiosSinGuardar {
    Q_OBJECT
public:
    explicit CambiosPrueba(const QString &titulo, QWidget *padre = nullptr) : QWidget(padre) {
        setWindowTitle(titulo);
        resize(300, 200);
    }
    bool HayCambiosSinGuardar() const override { return cambios; }
    bool ResolverCambiosSinGuardar() override {
        if (!cambios) return true;
        ++preguntas;
        if (sale) cambios = false;  // saved or dropped
        return sale;
    }
    bool cambios = false;
    bool sale = true;  // the user's answer lets the window go
    int preguntas = 0;
};

// The not-renewed and CPI queries: they keep what they are given in their
// controls, as the real windows do.
class ConsultaIPCPrueba : public QWidget, public IConsultasRenovacion, public IConsultasIncrementoIPC {
    Q_OBJECT
public:
    explicit ConsultaIPCPrueba(QWidget *padre = nullptr) : QWidget(padre) {
        setWindowTitle(QStringLiteral("Consultas"));
        auto *spin = new QSpinBox(this);
        spin->setObjectName(QStringLiteral("RxSpinAnioActual"));
        spin->setRange(1900, 2999);
        auto *combo = new QComboBox(this);
        combo->setObjectName(QStringLiteral("ComboBoxTipoIPC"));
        combo->addItems({QStringLiteral("PORCENTAJE"), QStringLiteral("IMPORTE")});
        auto *edit = new QLineEdit(this);
        edit->setObjectName(QStringLiteral("qvDBEditIPC"));
    }
    void EstablecerAnioActual(int Anio) override {
        findChild<QSpinBox *>(QStringLiteral("RxSpinAnioActual"))->setValue(Anio);
    }
    void EstablecerIPC(int AnioActual, int TipoIPC, const QString &ValorIPC, int Modo) override {
        EstablecerAnioActual(AnioActual);
        findChild<QComboBox *>(QStringLiteral("ComboBoxTipoIPC"))->setCurrentIndex(TipoIPC);
        findChild<QLineEdit *>(QStringLiteral("qvDBEditIPC"))->setText(ValorIPC);
        ModoIPC = Modo;
    }
    int Anio() const { return findChild<QSpinBox *>(QStringLiteral("RxSpinAnioActual"))->value(); }
    int Tipo() const { return findChild<QComboBox *>(QStringLiteral("ComboBoxTipoIPC"))->currentIndex(); }
    QString Valor() const { return findChild<QLineEdit *>(QStringLiteral("qvDBEditIPC"))->text(); }
    int ModoIPC = -1;
};

// The renewal and CPI launcher: answers as told when it is shown.
class LanzadorPrueba : public QDialog, public IVentanaRenovacionEIPC {
    Q_OBJECT
public:
    struct Respuesta {
        int resultado = 0;
        bool cancelado = true;
        int anioRenovacion = 0, anioIPC = 0, tipoIPC = 0, modoIPC = 0;
        QString valorIPC;
        bool falla = false;  // showing it fails
    };
    explicit LanzadorPrueba(const Respuesta &r) : r_(r) {}
    EleccionRenovacionEIPC Eleccion() const override {
        return {Resultado, Cancelado, AnioRenovacion, AnioIPC, TipoIPC, ModoIPC, ValorIPC};
    }
    int exec() override {
        Cancelado = true;  // as its show does
        if (r_.falla) throw std::runtime_error("No se puede mostrar la ventana.");
        Resultado = r_.resultado;
        Cancelado = r_.cancelado;
        AnioRenovacion = r_.anioRenovacion;
        AnioIPC = r_.anioIPC;
        TipoIPC = r_.tipoIPC;
        ModoIPC = r_.modoIPC;
        ValorIPC = r_.valorIPC;
        return Accepted;
    }
    int Resultado = 0;
    bool Cancelado = true;
    int AnioRenovacion = 0, AnioIPC = 0, TipoIPC = 0, ModoIPC = 0;
    QString ValorIPC;

private:
    Respuesta r_;
};

// A template maintenance window: it keeps the starting template it is given.
class PlantillasPrueba : public QWidget, public IMantenimientoPlantillas {
    Q_OBJECT
public:
    explicit PlantillasPrueba(const QString &titulo, QWidget *padre = nullptr) : QWidget(padre) {
        setWindowTitle(titulo);
        resize(400, 260);
    }
    int Alineacion() const override { return alineacion; }
    void EstablecerPlantillaInicial(int Tipo, int Id) override {
        ++inicializaciones;
        tipoInicial = Tipo;
        idInicial = Id;
    }
    int alineacion = 3;  // as the window's creation sets it
    int tipoInicial = 0, idInicial = 0, inicializaciones = 0;
};
