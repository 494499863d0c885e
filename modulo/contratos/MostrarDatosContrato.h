// "Datos Cabecera Contrato": the customer's data, the signature date and
// remarks of the contract shown, and its cancellation: cancelling it (date,
// cause, the proration of the unbilled due dates, the mark of the period that
// holds the date) or withdrawing the cancellation.
#pragma once

#include "modulo/datos/ModuloDatosComunes.h"

#include <QDateTime>
#include <QDialog>

#include <vector>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;
class TqvButton;
class TDBText;
namespace db {
class DataSource;
}

class TFormMostrarDatos : public QDialog {
    Q_OBJECT
public:
    explicit TFormMostrarDatos(QWidget *parent = nullptr);
    ~TFormMostrarDatos() override;

    void BotonCancelarClick();

protected:
    void showEvent(QShowEvent *e) override;

private:
    // The controls, by their design names: tests and the window script find them by object name.
    TqvButton *BotonCancelar = nullptr;
    QPushButton *BotonCerrar = nullptr;
    QWidget *PanelCancelado = nullptr;

    // The layout, part by part, then the handlers.
    void CrearCliente(QVBoxLayout *raiz, db::DataSource *c);
    void CrearContrato(QVBoxLayout *raiz, db::DataSource *c);
    void CrearCancelacion(QVBoxLayout *raiz, db::DataSource *c);
    void CrearBotones(QVBoxLayout *raiz);
    void ConectarManejadores();

    // Releer opens the cancelled period's query again.
    void MostrarEstado(bool Cancelado, bool Releer = true);
    void Cancelar();
    void DesCancelar();
    // The periods' cancellation marks as this dialog showed them (read when it
    // is shown, and again after each change it stores): what a cancellation or
    // a withdrawal writes over.
    void LeerMarcas();
    std::vector<TDatosComunes::TMarcaPeriodo> marcas_;
    bool marcasLeidas_ = false;
};
